// Hostile places: what is at an output path, outputs that are inputs of the same run, a walk
// over folders it may not read, and an input that turns into a FIFO while the batch runs.
#include "convert_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Places : public ConverterFolder {};

// Forced or not, an output replaces only a regular file: not a device (as root, -o /dev/null
// --force made the device a regular file), a symbolic link (/dev/stdout), a folder or a FIFO.
TEST_F(Places, AnOutputReplacesOnlyARegularFile) {
    fs::create_directories(folder / "out");
    write_file(out("target"), "kept");
    struct Case {
        const char* what;
        fs::file_type type;
    } cases[] = {
        {"device", fs::file_type::character},
        {"symlink", fs::file_type::symlink},
        {"folder", fs::file_type::directory},
        {"fifo", fs::file_type::fifo},
    };
    for (const Case& c : cases) {
        const std::string at = out("a.txt");
        fs::remove_all(at);
        std::string what = c.what;
        if (what == "device") {
            ASSERT_EQ(mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        if (what == "symlink") fs::create_symlink(out("target"), at);
        if (what == "folder") fs::create_directories(at);
        if (what == "fifo") {
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        }
        for (const char* arguments :
             {"--to txt in/a.psr -o out/a.txt", "--to txt --force in/a.psr -o out/a.txt",
              "--to txt --force in/a.psr in/B.TXT -o out"}) {
            // A folder given as -o is where the outputs go.
            if (what == "folder" &&
                std::string(arguments).find("-o out/a.txt") != std::string::npos)
                continue;
            CommandResult result = convert(arguments);
            EXPECT_EQ(result.status, 1) << c.what << ": " << arguments << "\n" << result.err;
            EXPECT_NE(result.err.find("out/a.txt: not a regular file"), std::string::npos)
                << c.what << ": " << arguments << "\n"
                << result.err;
            EXPECT_EQ(fs::symlink_status(at).type(), c.type) << c.what << ": " << arguments;
        }
        fs::remove(out("B.txt"));
    }
    EXPECT_EQ(read_file(out("target")), "kept");
    // Only what was there: no temporary stays.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        entries += entry.path().filename().string()[0] != '.';
    EXPECT_EQ(entries, 2u);
}

// No output may be an input of the same run, whether it has the input's name or is the same
// file under another one (a hard link), and --force changes nothing about it.
TEST_F(Places, NoOutputOverwritesAnInputOfTheRun) {
    write_file(in("letter.psr"), "the letter\n");
    write_file(in("letter.txt"), "the notes\n");
    CommandResult walk = convert("--to txt -r in -o in --force");
    EXPECT_EQ(walk.status, 1) << walk.err;
    EXPECT_EQ(read_file(in("letter.txt")), "the notes\n");
    EXPECT_EQ(read_file(in("B.TXT")), "second\n");
    EXPECT_NE(walk.err.find("in/letter.psr: its output in/letter.txt is the input in/letter.txt"),
              std::string::npos)
        << walk.err;

    fs::create_directories(folder / "out");
    fs::create_hard_link(in("B.TXT"), out("a.txt"));
    CommandResult linked = convert("--to txt --force in/a.psr in/B.TXT -o out");
    EXPECT_EQ(linked.status, 1) << linked.err;
    EXPECT_NE(linked.err.find("in/a.psr: its output out/a.txt is the input in/B.TXT"),
              std::string::npos)
        << linked.err;
    EXPECT_EQ(read_file(in("B.TXT")), "second\n");
    EXPECT_EQ(read_file(out("B.txt")), "second\n"); // the other input goes on
}

// Beside the inputs is fine, unless the output is of a type the walk takes: the next run of the
// same command would convert it again.
TEST_F(Places, AWalkNeverWritesWhatAWalkWouldTake) {
    struct Case {
        const char* where; // below the folder, run from there
        const char* arguments;
        int status;
        const char* written; // under the folder, "" for none
    } cases[] = {
        {"in/sub", "--to txt -r .", 1, ""},
        {"in/sub", "--to pdf -r .", 0, "in/sub/c.pdf"},
        {"", "--to txt -r in -o in/converted", 0, "in/converted/sub/c.txt"},
        {"", "--to txt -r in", 0, "sub/c.txt"},
        {"in", "--to txt -r sub -o .", 0, "in/c.txt"},
    };
    for (const Case& c : cases) {
        CommandResult result =
            run_command("cd '" + folder / c.where + "' && " + converter() + " " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.where << ": " << c.arguments << "\n" << result.err;
        if (*c.written)
            EXPECT_TRUE(fs::exists(folder / c.written)) << c.arguments << "\n" << result.err;
        else
            EXPECT_NE(result.err.find("would be an input of the walk"), std::string::npos)
                << c.arguments << "\n"
                << result.err;
    }
    EXPECT_FALSE(fs::exists(in("sub/c.txt")));
}

// Run as a user who may not read a folder: it is reported with its path, and the documents
// after it in the walk are converted all the same (the walk used to end there, exit 0).
TEST_F(Places, AnUnreadableFolderIsReportedAndTheWalkGoesOn) {
    fs::create_directories(in("locked/inside"));
    write_file(in("locked/hidden.psr"), "hidden\n");
    fs::create_directories(in("sub/locked too"));
    fs::create_directories(in("z"));
    write_file(in("z/last.psr"), "last\n");
    chmod(in("locked").c_str(), 0);
    chmod(in("sub/locked too").c_str(), 0);
    chmod(folder.path.c_str(), 0777);
    CommandResult result = run_command("cd '" + folder.path +
                                       "' && setpriv --reuid=nobody --regid=nogroup "
                                       "--clear-groups " +
                                       converter() + " --to txt -r in -o out");
    chmod(in("locked").c_str(), 0755);
    chmod(in("sub/locked too").c_str(), 0755);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("in/locked: Permission denied"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("'in/sub/locked too': Permission denied"), std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(out("z/last.txt")), "last\n");
    EXPECT_EQ(read_file(out("sub/deeper/d.txt")), "fourth\n");
    EXPECT_NE(result.err.find("5 of 7 files converted to txt, 2 failed"), std::string::npos)
        << result.err;
}

// Inputs that are a FIFO one moment and a document the next: the converter opens each
// without waiting for a writer and checks what it opened, so the batch ends (it used to check
// the name, then open it blocking, and a FIFO swapped in between hung a worker for good).
TEST_F(Places, AnInputSwappedForAFifoNeverHangsTheBatch) {
    std::string list;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "in/link" + std::to_string(i) + ".psr";
        fs::create_symlink("swapped.psr", folder / name);
        list += name + "\n";
    }
    write_file(folder / "list", list);
    write_file(in("swapped.psr"), "text\n");
    write_file(folder / "swap.py", "import os\n"
                                   "while True:\n"
                                   "    os.mkfifo('in/fifo.tmp')\n"
                                   "    os.rename('in/fifo.tmp', 'in/swapped.psr')\n"
                                   "    with open('in/file.tmp', 'w') as f: f.write('text\\n')\n"
                                   "    os.rename('in/file.tmp', 'in/swapped.psr')\n");
    CommandResult result = run_command(
        "cd '" + folder.path + "' && { python3 swap.py & swapper=$!; timeout 30 " + converter() +
        " -q --to txt -j 4 --files-from list -o out; status=$?; "
        "kill $swapper; wait $swapper 2>/dev/null; echo $status; }");
    EXPECT_NE(result.out, "124\n") << "the batch hung";
    EXPECT_TRUE(result.out == "0\n" || result.out == "1\n") << result.out << result.err;
}

} // namespace
