// Storage that runs out, under an address-space limit (ulimit -v): the file it ran out for
// fails as out of memory, the batch goes on with the next, and nothing is left behind.
#include "convert_support.h"

#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// 200,000 lines of 100 bytes: 20 MB, 3,847 pages, which need more than the smallest limit
// below and take the threaded paths of both formats.
std::string large_document() {
    std::string line(90, '\xE1');
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "line " + std::to_string(i) + " " + line + "\r\n";
    return text;
}

struct MemoryCase {
    const char* format;
    int megabytes; // the address-space limit
    int jobs;
    bool must_fail; // the large document cannot fit at all
};

TEST(ConvertMemory, StorageThatRunsOutFailsOnlyItsFile) {
#if defined(PISAREL_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#endif
    TempFolder folder;
    write_file(folder / "large.psr", large_document());
    write_file(folder / "small.psr", "a line\r\n");
    // txt is written as the document loads, in a few blocks of memory, so in 60 MB it fails
    // only where its threads' heaps take the room (on one processor it has one thread and fits).
    const MemoryCase cases[] = {
        {"pdf", 60, 1, true},   {"pdf", 150, 1, false}, {"pdf", 400, 1, false},
        {"pdf", 150, 2, false}, {"txt", 60, 1, false},  {"txt", 150, 1, false},
        {"txt", 400, 1, false}, {"txt", 400, 2, false},
    };
    for (const MemoryCase& c : cases) {
        std::string name = std::string(c.format) + " in " + std::to_string(c.megabytes) +
                           " MB, -j " + std::to_string(c.jobs);
        std::string out = folder / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        CommandResult result = run_command("ulimit -v " + std::to_string(c.megabytes * 1024) +
                                           " && " + converter() + " --to " + c.format + " -j " +
                                           std::to_string(c.jobs) + " '" + (folder / "large.psr") +
                                           "' '" + (folder / "small.psr") + "' -o '" + out + "'");
        std::string large_output = out + "/large." + c.format;
        std::string small_output = out + "/small." + c.format;
        // Never an abort: exit 0 when the large document fitted, 1 when it did not.
        ASSERT_TRUE(result.status == 0 || result.status == 1) << name << ": " << result.err;
        EXPECT_EQ(result.err.find("terminate"), std::string::npos) << name << ": " << result.err;
        EXPECT_TRUE(fs::exists(small_output)) << name << ": " << result.err;
        if (c.must_fail) {
            EXPECT_EQ(result.status, 1) << name;
        }
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(out))
            files += entry.is_regular_file();
        if (result.status == 1) {
            EXPECT_NE(result.err.find("large.psr: out of memory"), std::string::npos)
                << name << ": " << result.err;
            EXPECT_NE(result.err.find("1 of 2 files converted"), std::string::npos)
                << name << ": " << result.err;
            EXPECT_FALSE(fs::exists(large_output)) << name;
            EXPECT_EQ(files, 1u) << name << ": only the small document's output is left";
        } else {
            EXPECT_TRUE(fs::exists(large_output)) << name;
            EXPECT_EQ(files, 2u) << name;
        }
    }
}

} // namespace
