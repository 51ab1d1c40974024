// The databases a query searches as one: local folders, and databases served by Xapian's remote
// backend (xapian-tcpsrv on a port, xapian-progsrv over ssh).
#pragma once

#include <xapian.h>

#include <string>
#include <vector>

// What the query searches: every database given, and the combined one over them. Xapian
// numbers the combined documents in turn: document d of the combined database is document
// (d - 1) / n + 1 of shard (d - 1) % n.
struct SearchDatabases {
    Xapian::Database all;
    std::vector<std::string> names;    // as given
    std::vector<std::string> archives; // each one's archive folder, from its metadata
};

// Opens each of names: "tcp://HOST:PORT" (xapian-tcpsrv), "ssh://[USER@]HOST/PATH" (the
// program in PISAREL_SEARCH_SSH, ssh by default, running xapian-progsrv PATH on HOST), or the
// path of a database's folder. false with error set ("NAME: reason") when one cannot be opened.
bool open_search_databases(const std::vector<std::string>& names, SearchDatabases* databases,
                           std::string* error);

// The shard of a combined document, and the document's number in it.
size_t shard_of(const SearchDatabases& databases, Xapian::docid document);
