// Several databases searched as one: shards of an archive side by side, and databases served by
// Xapian's remote backend, xapian-tcpsrv on the loopback and xapian-progsrv through a stand-in
// for ssh.
#include "search/index_support.h"
#include "search/search_model.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Two archives, each indexed into a database of its own.
class TwoShards : public ::testing::Test {
  protected:
    TempFolder folder;
    void SetUp() override {
        std::filesystem::create_directories(folder / "east");
        std::filesystem::create_directories(folder / "west");
        write_file(folder / "east/a.psr", cp866("договор поставки угля\r\n"));
        write_file(folder / "east/b.psr", cp866("счёт\r\n"));
        write_file(folder / "west/c.psr", cp866("первая строка\r\nдоговор аренды\r\n"));
        ASSERT_EQ(run_search(folder.path, "index east --db east.db -q").status, 0);
        ASSERT_EQ(run_search(folder.path, "index west --db west.db -q").status, 0);
    }
};

TEST_F(TwoShards, AreSearchedAsOne) {
    SearchRun run = run_search(folder.path, "query --db east.db --db west.db --json договор");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(found_files(run.out), std::set<std::string>({"east/a.psr", "west/c.psr"}));
    // Each file's path from its own database's archive, and its lines read from there.
    EXPECT_NE(run.out.find("\"path\":\"" + folder.path + "/west/c.psr\""), std::string::npos);
    EXPECT_NE(run.out.find("{\"line\":2,\"view_line\":1,\"text\":\"договор аренды\""),
              std::string::npos)
        << run.out;
    EXPECT_EQ(found_files(run_search(folder.path, "query --db east.db --db west.db --json "
                                                  "'договор аренды'")
                              .out),
              std::set<std::string>({"west/c.psr"}));
    EXPECT_EQ(
        found_files(
            run_search(folder.path, "query --db east.db --db west.db --json -n 1 договор").out)
            .size(),
        1u);
}

// The commands of the README's code block that holds line, as a shell runs them, with
// pisarel-search the program under test.
std::string readme_commands(const std::string& line) {
    std::string readme = read_file(source_path("README.md"));
    size_t at = readme.find("\n    " + line);
    if (at == std::string::npos) return "";
    size_t start = readme.rfind("\n\n", at) + 2;
    size_t end = readme.find("\n\n", at);
    std::string commands;
    std::istringstream block(readme.substr(start, end - start));
    for (std::string text; std::getline(block, text);)
        commands += text.substr(std::min<size_t>(4, text.size())) + "\n";
    for (size_t found; (found = commands.find("pisarel-search ")) != std::string::npos;)
        commands.replace(found, 14, "\"$search\"");
    while (!commands.empty() && commands.back() == '\n')
        commands.pop_back();
    return commands;
}

// The lines of a query's plain output that are paths (the archive's are absolute), sorted.
std::set<std::string> listed_paths(const std::string& out) {
    std::set<std::string> paths;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '/') paths.insert(line);
    return paths;
}

// The README's recipe, as it stands there: one shard a folder of the archive, built by GNU
// parallel, searched as one; they find what one index of the whole archive finds.
TEST_F(TwoShards, BuiltByParallelFindWhatOneIndexFinds) {
    std::filesystem::create_directories(folder / "archive");
    std::filesystem::rename(folder / "east", folder / "archive/east");
    std::filesystem::rename(folder / "west", folder / "archive/west");
    std::string recipe = readme_commands("find archive -mindepth 1 -maxdepth 1 -type d |");
    ASSERT_NE(recipe.find("parallel"), std::string::npos) << recipe;
    SearchRun run = run_shell(folder.path, "set -e\n" + recipe);
    ASSERT_EQ(run.status, 0) << recipe << run.err;
    ASSERT_EQ(run_search(folder.path, "index archive --db whole.db -q").status, 0);
    SearchRun whole = run_search(folder.path, "query --db whole.db договор");
    EXPECT_EQ(listed_paths(run.out), listed_paths(whole.out));
    EXPECT_EQ(listed_paths(run.out),
              std::set<std::string>({folder / "archive/east/a.psr", folder / "archive/west/c.psr"}))
        << run.out;
}

// A free port on the loopback, as the system hands one out.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

// xapian-tcpsrv serving databases on a loopback port for as long as it lives. It runs in a
// process group of its own: on SIGTERM it ends its whole group, its connections' processes and
// so, in the test's group, the test and whatever runs it.
struct TcpServer {
    pid_t pid = -1;
    int port = 0;
    TcpServer(const std::vector<std::string>& databases) {
        port = free_port();
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            // Quiet: the probes for its port end their connections unanswered, which it reports.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::vector<std::string> words = {"xapian-tcpsrv", "--quiet", "--interface",
                                              "127.0.0.1",     "--port",  std::to_string(port)};
            words.insert(words.end(), databases.begin(), databases.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        for (int k = 0; k < 200 && !accepts(port); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~TcpServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

TEST_F(TwoShards, RemoteDatabasesAnswerAsLocalOnes) {
    std::string local =
        run_search(folder.path, "query --db east.db --db west.db --json договор").out;
    ASSERT_FALSE(local.empty());
    {
        TcpServer east({folder / "east.db"});
        ASSERT_TRUE(accepts(east.port));
        std::string remote = "tcp://127.0.0.1:" + std::to_string(east.port);
        SearchRun run =
            run_search(folder.path, "query --db " + remote + " --db west.db --json договор");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, local);
    }
    // xapian-progsrv as ssh would start it on the host: the stand-in drops the host name.
    write_file(folder / "ssh", "#!/bin/sh\nshift\nexec \"$@\"\n");
    chmod((folder / "ssh").c_str(), 0755);
    SearchRun run = run_search(folder.path,
                               "query --db ssh://archive-host" + folder / "east.db" +
                                   " --db west.db --json договор",
                               "PISAREL_SEARCH_SSH='" + folder / "ssh" + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, local);

    // A remote name that a shell on the host would read otherwise is refused, and nothing runs.
    const char* refused[] = {
        "ssh://host/a b", "ssh://host/db;touch x", "ssh://-oProxyCommand=x/db", "ssh://host/$(id)",
        "ssh://host",     "tcp://127.0.0.1",       "tcp://127.0.0.1:port"};
    for (const char* name : refused) {
        run = run_search(folder.path, std::string("query --db '") + name + "' договор",
                         "PISAREL_SEARCH_SSH='" + folder / "ssh" + "'");
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
}

} // namespace
