// The terms of a query that a found file holds, the terms its prefix* stands for among them.
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

// The prefixes of the query's prefix* parts.
std::vector<std::string> wildcard_prefixes(const Xapian::Query& query);

// The terms of the query in document: its plain terms that match (Xapian's own list), and the
// document's terms that start with one of prefixes.
std::vector<std::string> matching_terms(const Xapian::Enquire& enquire,
                                        const Xapian::MSetIterator& item,
                                        const Xapian::Database& db,
                                        const std::vector<std::string>& prefixes);
