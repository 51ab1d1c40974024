// The terms of a query that a found file holds, the terms its prefix* stands for among them.
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

struct QueryTerms {
    std::vector<std::string> plain;    // the query's own terms
    std::vector<std::string> prefixes; // of its prefix* parts
};

QueryTerms query_terms(const Xapian::Query& query);

// The query's terms in document: those with positions there, and the document's terms that
// start with one of the prefixes.
std::vector<std::string> document_terms(const Xapian::Database& db, Xapian::docid document,
                                        const QueryTerms& terms);
