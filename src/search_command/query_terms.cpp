// Xapian's list of a document's matching terms leaves out those a wildcard expanded to, and a
// wildcard query says its prefix only in its description, "Query(WILDCARD SYNONYM prefix)":
// that is read here, and the document's own term list gives what the prefix stands for in it.
#include "search_command/query_terms.h"

#include <algorithm>

namespace {

void gather_prefixes(const Xapian::Query& query, std::vector<std::string>* prefixes) {
    if (query.get_type() == Xapian::Query::OP_WILDCARD) {
        std::string text = query.get_description();
        const std::string opening = "Query(WILDCARD ";
        if (text.compare(0, opening.size(), opening) != 0 || text.back() != ')') return;
        size_t space = text.find(' ', opening.size());
        if (space == std::string::npos) return;
        prefixes->push_back(text.substr(space + 1, text.size() - space - 2));
        return;
    }
    for (size_t k = 0; k < query.get_num_subqueries(); ++k)
        gather_prefixes(query.get_subquery(k), prefixes);
}

} // namespace

std::vector<std::string> wildcard_prefixes(const Xapian::Query& query) {
    std::vector<std::string> prefixes;
    gather_prefixes(query, &prefixes);
    return prefixes;
}

std::vector<std::string> matching_terms(const Xapian::Enquire& enquire,
                                        const Xapian::MSetIterator& item,
                                        const Xapian::Database& db,
                                        const std::vector<std::string>& prefixes) {
    std::vector<std::string> terms(enquire.get_matching_terms_begin(item),
                                   enquire.get_matching_terms_end(item));
    for (const std::string& prefix : prefixes) {
        auto term = db.termlist_begin(*item);
        for (term.skip_to(prefix); term != db.termlist_end(*item); ++term) {
            const std::string& found = *term;
            if (found.compare(0, prefix.size(), prefix) != 0) break;
            if (std::find(terms.begin(), terms.end(), found) == terms.end()) terms.push_back(found);
        }
    }
    return terms;
}
