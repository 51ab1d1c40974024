// Remote databases are named as URLs; the parts of one become the arguments of a connection, or
// of a program that Xapian runs with them split at spaces, and that ssh then hands to a shell on
// the host: so a host or path is taken only when it holds nothing a shell or the split would
// read otherwise.
#include "search_command/query_databases.h"

#include "search_command/index_record.h"

#include <cstdlib>

namespace {

// Letters, digits and the punctuation of plain host names and paths.
bool plain_word(const std::string& text) {
    if (text.empty() || text[0] == '-') return false;
    for (unsigned char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-' || c == '/' || c == '@' || c == '+' || c == ',' ||
              c == ':' || c == '=' || c >= 0x80))
            return false;
    return true;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool open_one(const std::string& name, Xapian::Database* db, std::string* error) {
    if (starts_with(name, "tcp://")) {
        std::string rest = name.substr(6);
        while (!rest.empty() && rest.back() == '/')
            rest.pop_back();
        size_t colon = rest.rfind(':');
        char* end = nullptr;
        long port =
            colon == std::string::npos ? 0 : std::strtol(rest.c_str() + colon + 1, &end, 10);
        std::string host = rest.substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        if (host.empty() || port <= 0 || port > 65535 || *end) {
            *error = name + ": a remote database is tcp://HOST:PORT";
            return false;
        }
        *db = Xapian::Remote::open(host, static_cast<unsigned>(port));
        return true;
    }
    if (starts_with(name, "ssh://")) {
        std::string rest = name.substr(6);
        size_t slash = rest.find('/');
        std::string host = rest.substr(0, slash);
        std::string path = slash == std::string::npos ? "" : rest.substr(slash);
        if (!plain_word(host) || path.size() < 2 || !plain_word(path)) {
            *error = name + ": a database over ssh is ssh://[USER@]HOST/PATH, without spaces "
                            "or shell characters";
            return false;
        }
        // ssh takes a port as an option of its own.
        std::string port;
        size_t colon = host.find(':', host.find('@') + 1);
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host.erase(colon);
            if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
                *error = name + ": the port after the host is a number";
                return false;
            }
            port = "-p " + port + " ";
        }
        const char* program = std::getenv("PISAREL_SEARCH_SSH");
        *db = Xapian::Remote::open(program && *program ? program : "ssh",
                                   port + host + " xapian-progsrv " + path);
        return true;
    }
    *db = Xapian::Database(name);
    return true;
}

} // namespace

bool open_search_databases(const std::vector<std::string>& names, SearchDatabases* databases,
                           std::string* error) {
    *databases = SearchDatabases{};
    for (const std::string& name : names) {
        Xapian::Database db;
        try {
            if (!open_one(name, &db, error)) return false;
            databases->archives.push_back(db.get_metadata(ARCHIVE_KEY));
        } catch (const Xapian::Error& e) {
            *error = name + ": " + e.get_description();
            return false;
        }
        databases->all.add_database(db);
        databases->names.push_back(name);
    }
    return true;
}

size_t shard_of(const SearchDatabases& databases, Xapian::docid document) {
    return (document - 1) % databases.names.size();
}
