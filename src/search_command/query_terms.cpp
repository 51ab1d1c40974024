// A wildcard query says its prefix only in its description, "Query(WILDCARD SYNONYM prefix)":
// that is read here, and the document's own term list gives what the prefix stands for in it.
// A plain term is looked up in the document's positions, which the lines need anyway, rather
// than in its term list (Xapian's list of matching terms), which would be read and inflated
// whole for every file shown.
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

QueryTerms query_terms(const Xapian::Query& query) {
    QueryTerms terms;
    terms.plain.assign(query.get_unique_terms_begin(), query.get_unique_terms_end());
    gather_prefixes(query, &terms.prefixes);
    return terms;
}

std::vector<std::string> document_terms(const Xapian::Database& db, Xapian::docid document,
                                        const QueryTerms& terms) {
    std::vector<std::string> found;
    for (const std::string& term : terms.plain)
        if (db.positionlist_begin(document, term) != db.positionlist_end(document, term))
            found.push_back(term);
    for (const std::string& prefix : terms.prefixes) {
        auto term = db.termlist_begin(document);
        for (term.skip_to(prefix); term != db.termlist_end(document); ++term) {
            const std::string& each = *term;
            if (each.compare(0, prefix.size(), prefix) != 0) break;
            if (std::find(found.begin(), found.end(), each) == found.end()) found.push_back(each);
        }
    }
    return found;
}
