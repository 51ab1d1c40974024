// pisarel-search index and query as a person runs them on a small archive: what a query finds
// (stems, case, markup, hidden lines, phrases, AND, OR, NOT, prefix*), the lines it shows, the
// runs after files are added, changed and removed, and the runs stopped half way.
#include "search/index_support.h"
#include "search/search_model.h"

#include <xapian.h>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Договор поставки in a.psr, with a hidden line and an underlined name; "До<font 1>говора"
// split by markup in b.psr, with its words across a line end; c.txt has the words apart and
// English ones.
class SmallArchive : public IndexedArchive {
  protected:
    void SetUp() override {
        IndexedArchive::SetUp();
        write_document("a.psr", cp866("     Договор поставки № 17\r\n") + "\xFF\xE8" +
                                    cp866("скрытая заметка о неустойке\r\n") +
                                    cp866("подписан сторонами. Поставщик: ООО ") + "\xFF_" +
                                    cp866("Ромашка") + "\xFF.\r\n");
        write_document("sub/b.PSR", cp866("До") +
                                        "\xFF"
                                        "1" +
                                        cp866("говора аренды\r\n") +
                                        cp866("и поставки оборудования\r\n"));
        write_document("sub/c.txt", cp866("Contracts and deliveries.\r\nПоставки по договору\r\n"
                                          "Выставлен счёт\r\n"));
        write_document("d.psr", cp866("ничего общего\r\n"));
        write_document("notes.doc", cp866("договор не документ архива\r\n"));
    }
};

using Found = std::set<std::string>;

TEST_F(SmallArchive, QueriesFindTheFilesAReaderWould) {
    SearchRun run = index("-q");
    ASSERT_EQ(run.status, 0) << run.err;
    const Found A = {"archive/a.psr"}, B = {"sub/b.PSR"}, C = {"sub/c.txt"};
    const Found ABC = {"archive/a.psr", "sub/b.PSR", "sub/c.txt"};
    struct Case {
        const char* query;
        Found files;
    } cases[] = {
        {"договор", ABC},  // договор, До-говора split by markup, договору
        {"договора", ABC}, // any form finds the others
        {"ДОГОВОРУ", ABC}, // case-blind
        {"ромашка", A},    // underlined
        {"17", A},
        {"неустойке", {}},            // only in a hidden line
        {"документ", {}},             // only in a file that is not a document
        {"\"договор поставки\"", A},  // the words in turn
        {"\"договору поставки\"", A}, // in any of their forms
        {"\"аренды и поставки\"", B}, // across a line end
        {"договор аренды", B},        // every word, by default
        {"договор AND поставки", ABC},
        {"аренды OR ромашка", {"archive/a.psr", "sub/b.PSR"}},
        {"договор NOT аренда", {"archive/a.psr", "sub/c.txt"}},
        {"догов*", ABC},
        {"постав* NOT договор", {}},
        {"счета", C}, // ё and е alike in stems
        {"СЧЁТА", C},
        {"contract", C},
        {"delivery", C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query(c.query), c.files) << c.query;
}

// The code points of text before the first occurrence of word.
int code_points_before(const std::string& text, const std::string& word) {
    std::string head = text.substr(0, text.find(word));
    int count = 0;
    for (unsigned char c : head)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

TEST_F(SmallArchive, LinesAreTheFilesOwnWithTheMatchMarked) {
    ASSERT_EQ(index("-q").status, 0);
    // Line 3 of the file, the viewer's line 1 (the hidden line 2 is not one of its lines), as a
    // reader sees it: without its markup.
    const std::string text = "подписан сторонами. Поставщик: ООО Ромашка";
    int start = code_points_before(text, "Ромашка");
    SearchRun run = run_search(folder.path, "query --db db --json ромашка");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"path\":\"" + archive() +
                           "/a.psr\",\"rank\":1,\"percent\":100,\"lines\":[{\"line\":3,"
                           "\"view_line\":1,\"text\":\"" +
                           text + "\",\"matches\":[{\"start\":" + std::to_string(start) +
                           ",\"end\":" + std::to_string(start + 7) + "}]}]}\n");

    // As text: the file, then each line with its number; the match coloured when asked.
    run = run_search(folder.path, "query --db db --color always '\"договор поставки\"'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "\033[35m" + archive() +
                           "/a.psr\033[0m\n\033[32m1\033[0m:     "
                           "\033[1;31mДоговор\033[0m \033[1;31mпоставки\033[0m № 17\n\n");
    run = run_search(folder.path, "query --db db '\"договор поставки\"'");
    EXPECT_EQ(run.out, archive() + "/a.psr\n1:     Договор поставки № 17\n\n");

    // -n: the best files only; --lines: how many lines of each.
    run = run_search(folder.path, "query --db db --json -n 2 --lines 1 договор");
    EXPECT_EQ(found_files(run.out).size(), 2u);
    EXPECT_EQ(run.out.find("},{\"line\""), std::string::npos) << run.out;

    // Nothing found is status 1, a database that is not there 2.
    EXPECT_EQ(run_search(folder.path, "query --db db неустойке").status, 1);
    run = run_search(folder.path, "query --db missing договор");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing"), std::string::npos) << run.err;
}

TEST_F(SmallArchive, AFileChangedSinceItWasIndexedShowsNoStaleLines) {
    ASSERT_EQ(index("-q").status, 0);
    write_document("a.psr", cp866("другой текст\r\nДоговор поставки\r\n"));
    SearchRun run = run_search(folder.path, "query --db db --json ромашка");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"problem\":\"changed since it was indexed\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"text\":null"), std::string::npos) << run.out;
}

// The summary's counts: "N new, N changed, N removed, N unchanged".
std::string counts(const SearchRun& run) {
    size_t from = run.err.find(": ", run.err.find("db"));
    return run.err.substr(from + 2, run.err.find(';') - from - 2);
}

TEST_F(SmallArchive, ALaterRunReadsOnlyWhatChanged) {
    SearchRun run = index();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(counts(run), "4 new, 0 changed, 0 removed, 0 unchanged");

    write_document("e.psr", cp866("новый договор\r\n"));
    write_document("d.psr", cp866("теперь и здесь договор\r\n"));
    std::filesystem::remove(archive() + "/sub/c.txt");
    run = index();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(counts(run), "1 new, 1 changed, 1 removed, 2 unchanged");
    EXPECT_EQ(query("договор"),
              Found({"archive/a.psr", "sub/b.PSR", "archive/d.psr", "archive/e.psr"}));
    EXPECT_EQ(query("ничего"), Found());
    EXPECT_EQ(query("contract"), Found());
    EXPECT_EQ(document_count(db()), 4u);

    run = index();
    EXPECT_EQ(counts(run), "0 new, 0 changed, 0 removed, 4 unchanged");
    EXPECT_NE(run.err.find("0.0 MB read"), std::string::npos) << run.err;

    // A new time with the same bytes is read again: the index cannot know they are the same.
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime((archive() + "/e.psr").c_str(), &times), 0);
    EXPECT_EQ(counts(index()), "0 new, 1 changed, 0 removed, 3 unchanged");
}

TEST_F(SmallArchive, AStoppedRunLeavesTheDatabaseAsItWas) {
    struct Case {
        const char* signal;
        int status;
    } cases[] = {{"TERM", 128 + 15}, {"KILL", 128 + 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        std::filesystem::remove_all(db());
        SetUp();
        for (int k = 0; k < 6; ++k)
            write_document("more/m" + std::to_string(k) + ".psr", cp866("ещё один договор\r\n"));
        std::string knob = std::string("PISAREL_TEST_STOP_AFTER=3:") + c.signal;
        // A first build stopped: no database, and nothing of the build left beside it once the
        // next run has started.
        EXPECT_EQ(index("-q -j 2", knob).status, c.status);
        EXPECT_FALSE(std::filesystem::exists(db()));
        SearchRun run = index("-q -j 2");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            EXPECT_EQ(entry.path().filename().string().find("db.building"), std::string::npos)
                << entry.path();

        // A later run stopped: the files it changed and removed are as they were.
        write_document("sub/b.PSR", cp866("изменено\r\n"));
        write_document("more/m1.psr", cp866("изменено\r\n"));
        write_document("more/m2.psr", cp866("изменено\r\n"));
        write_document("more/m3.psr", cp866("изменено\r\n"));
        std::filesystem::remove(archive() + "/d.psr");
        EXPECT_EQ(index("-q", knob).status, c.status);
        EXPECT_EQ(query("изменено"), Found());
        EXPECT_EQ(query("аренды"), Found({"sub/b.PSR"}));
        EXPECT_EQ(query("ничего"), Found({"archive/d.psr"}));
        EXPECT_EQ(document_count(db()), 10u);

        // And the next run does it all.
        run = index();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(counts(run), "0 new, 4 changed, 1 removed, 5 unchanged");
        EXPECT_EQ(query("изменено").size(), 4u);
    }
}

TEST_F(SmallArchive, ADatabaseOfAnotherProgramIsLeftAlone) {
    {
        Xapian::WritableDatabase other(db(), Xapian::DB_CREATE);
        Xapian::Document document;
        document.add_term("chosen");
        other.add_document(document);
        other.commit();
    }
    SearchRun run = index("-q");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("not an index made by pisarel-search"), std::string::npos) << run.err;
    EXPECT_EQ(document_count(db()), 1u);
}

TEST_F(SmallArchive, OnlyDocumentsAreWalkedAndLinksAreNotFollowed) {
    std::filesystem::create_directory_symlink(archive() + "/sub", archive() + "/loop");
    std::filesystem::create_symlink(archive() + "/a.psr", archive() + "/link.psr");
    write_document("UPPER.TXT", cp866("договор\r\n"));
    // A name in CP866, as a DOS archive copied byte for byte has them: not UTF-8, so JSON has
    // U+FFFD for its bytes.
    write_document(cp866("счёт") + ".psr", cp866("договор\r\n"));
    SearchRun run = index();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(counts(run), "6 new, 0 changed, 0 removed, 0 unchanged");
    EXPECT_EQ(query("договор").size(), 5u);
    EXPECT_EQ(query("договор").count("archive/\uFFFD\uFFFD\uFFFD\uFFFD.psr"), 1u);

    // An archive that is not a folder is refused before the database is touched.
    run = run_search(folder.path, "index archive/a.psr --db other");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("archive/a.psr: not a folder"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "other"));
}

} // namespace
