// Runs as scripts and engines drive them: a stopped batch resumed, quiet runs, standard
// input, lists of inputs with their paths kept, an archive split by GNU parallel, the workers
// the CPUs allow, and Ctrl+C or SIGTERM in the middle.
#include "convert_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Run : public ConverterFolder {};

// The converter's lines but its summary, sorted: what went wrong, whatever the order of runs.
std::vector<std::string> error_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream text(err);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("pisarel-convert: ", 0) == 0 &&
            line.find(" converted to ") == std::string::npos)
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(Run, SkipExistingResumesAStoppedBatch) {
    fs::create_directories(out("sub"));
    write_file(out("a.txt"), "from the stopped run");
    write_file(out("sub/c.txt"), "from the stopped run");
    CommandResult result = convert("--to txt --skip-existing -r in -o out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("2 of 4 files converted to txt, 2 skipped, 0 failed"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(out("a.txt")), "from the stopped run");
    EXPECT_EQ(read_file(out("sub/deeper/d.txt")), "fourth\n");
    // A failure is still one: an existing output that is not a file is not "done".
    fs::remove(out("B.txt"));
    fs::create_directories(out("B.txt"));
    CommandResult failed = convert("--to txt --skip-existing -r in -o out");
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("out/B.txt: not a regular file"), std::string::npos) << failed.err;
}

TEST_F(Run, QuietSaysOnlyWhatWentWrong) {
    CommandResult good = convert("-q --to txt -r in -o out");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    CommandResult bad = convert("--quiet --to txt in/missing.psr in/a.psr -o out2");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "pisarel-convert: in/missing.psr: No such file or directory\n");
}

// "-" reads standard input, redirected from a file or from a pipe, and without -o writes
// standard output; the copy a pipe's bytes need stays nowhere.
TEST_F(Run, StandardInputAsTheInput) {
    fs::create_directories(folder / "tmp");
    std::string tmp = "TMPDIR='" + folder / "tmp" + "' ";
    struct Case {
        const char* command; // run in the folder, with the converter as $C
        const char* out;     // the start of standard output
        const char* file;    // or of the file written
    } cases[] = {
        {"$C --to txt - < in/a.psr", "first\n", ""},
        {"cat in/a.psr | $C --to txt -", "first\n", ""},
        {"cat in/a.psr | $C --to txt - -o out/a.txt", "", "out/a.txt"},
        {"cat in/a.psr | $C --to pdf - | head -c 5", "%PDF-", ""},
        {"$C --to pdf - -o out/a.pdf < in/B.TXT", "", "out/a.pdf"},
    };
    for (const Case& c : cases) {
        CommandResult result = run_command("cd '" + folder.path + "' && C=" + converter() + " " +
                                           tmp + "&& export TMPDIR && " + c.command);
        EXPECT_EQ(result.status, 0) << c.command << "\n" << result.err;
        EXPECT_EQ(result.out.compare(0, std::string(c.out).size(), c.out), 0) << c.command << "\n"
                                                                              << result.out;
        if (*c.file) {
            EXPECT_TRUE(fs::exists(folder / c.file)) << c.command << "\n" << result.err;
        }
    }
    EXPECT_EQ(read_file(folder / "out/a.txt"), "first\n");
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

// Lists of inputs (one a line, NUL-separated, on standard input) and --base, whose outputs
// mirror the inputs' paths as the walk's do.
TEST_F(Run, FilesFromAndBaseGiveTheWalksOutputs) {
    CommandResult walk = convert("--to txt -r in -o walked");
    ASSERT_EQ(walk.status, 0) << walk.err;
    struct Case {
        const char* command;
    } cases[] = {
        {"printf 'in/a.psr\\nin/B.TXT\\n\\nin/sub/c.Psr\\r\\nin/sub/deeper/d.txt' > list && "
         "$C --to txt --files-from list --base in -o listed"},
        {"find in -type f ! -name '*.doc' -print0 | $C --to txt -0 --files-from - --base in -o "
         "listed"},
        {"cd in && find . -type f ! -name '*.doc' | $C --to txt --files-from - --base . -o "
         "../listed"},
        {"for f in in/a.psr in/B.TXT in/sub/c.Psr in/sub/deeper/d.txt; do $C -q --to txt --base "
         "in -o listed \"$f\" || exit; done"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "listed");
        CommandResult result =
            run_command("cd '" + folder.path + "' && C=" + converter() + " && " + c.command);
        EXPECT_EQ(result.status, 0) << c.command << "\n" << result.err;
        EXPECT_EQ(files_under(folder / "listed"), files_under(folder / "walked")) << c.command;
    }
    CommandResult outside = convert("--to txt --base in/sub in/a.psr in/sub/c.Psr -o listed2");
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.err.find("in/a.psr: not below --base in/sub"), std::string::npos)
        << outside.err;
    EXPECT_EQ(read_file(folder / "listed2/c.txt"), "third\n");
}

// The README's recipe: GNU parallel splits an archive into 4 shards, each converted by its own
// run, and together they write exactly what one run over the archive writes and report the
// same failures.
TEST_F(Run, AnArchiveSplitByGnuParallelGivesTheOutputsOfOneRun) {
    for (int i = 0; i < 23; ++i) {
        std::string folder_name = "archive/part" + std::to_string(i % 5) + "/";
        fs::create_directories(folder / folder_name);
        write_file(folder / (folder_name + "doc" + std::to_string(i) + ".psr"),
                   "document " + std::to_string(i) + "\n");
    }
    mkfifo((folder / "archive/part3/broken.psr").c_str(), 0600); // not a regular file
    write_file(folder / "archive/part1/notes.doc", "not offered\n");
    write_file(folder / "archive/part2/LOUD.TXT", "offered in any letter case\n");
    CommandResult one = convert("--to pdf -r archive -o one");
    EXPECT_EQ(one.status, 1) << one.err;
    // The split runs start more than a second later: a PDF carries nothing of when it was made.
    usleep(1100000);
    // The README's command, with -type p to list the FIFO as the walk finds it.
    CommandResult split = run_command(
        "cd '" + folder.path +
        "' && find archive \\( -type f -o -type p \\) \\( -iname '*.psr' -o -iname '*.txt' "
        "\\) -print0 | parallel --will-cite -0 -X -j 4 --joblog joblog " +
        converter() + " --to pdf -j 1 --base archive -o split");
    EXPECT_EQ(split.status, 1) << split.err; // the shard with the folder failed
    EXPECT_EQ(files_under(folder / "split"), files_under(folder / "one"));
    CommandResult compared =
        run_command("cd '" + folder.path + "/one' && find . -type f -exec cmp {} ../split/{} \\;");
    EXPECT_EQ(compared.status, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.out + compared.err, "");
    EXPECT_EQ(error_lines(split.err), error_lines(one.err));
    std::string joblog = read_file(folder / "joblog");
    EXPECT_EQ(std::count(joblog.begin(), joblog.end(), '\n'), 5) << joblog; // a header, 4 runs

    // A job array's way (Slurm, a Kubernetes indexed Job): task i of 4 takes every fourth name.
    CommandResult array = run_command(
        "cd '" + folder.path +
        "' && find archive \\( -type f -o -type p \\) \\( -iname '*.psr' -o -iname '*.txt' "
        "\\) > list && for i in 0 1 2 3; do awk -v n=4 -v i=$i 'NR % n == i' list | " +
        converter() + " --to pdf --files-from - --base archive -o array; done");
    EXPECT_EQ(files_under(folder / "array"), files_under(folder / "one"));
    EXPECT_EQ(error_lines(array.err), error_lines(one.err));
}

// The default worker count is the CPUs the process may run on, not the machine's.
TEST_F(Run, DefaultWorkersAreTheCpusAllowed) {
    struct Case {
        const char* cpus;
        const char* says;
    } cases[] = {
        {"0", "4 files, 1 at a time"},
        {"0,1", "4 files, 2 at a time"},
    };
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (const Case& c : cases) {
        if (std::string(c.cpus) == "0,1" && online < 2) continue;
        CommandResult result =
            run_command("cd '" + folder.path + "' && taskset -c " + c.cpus + " " + converter() +
                        " -v --to txt -r in -o out" + c.cpus);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.cpus << "\n" << result.err;
    }
}

// Ctrl+C (SIGINT) or SIGTERM in the middle of a batch (PDFs of ten thousand pages, which take
// a while): the workers end at once, no output
// and no temporary stays, also where outputs have temporary names (the test knob forces what
// NFS, CIFS and FAT give), and the run ends by the signal, 130 or 143 for the shell.
TEST_F(Run, AnInterruptEndsTheWorkersAndLeavesNoTemporaryFiles) {
    std::string large;
    while (large.size() < 30000000)
        large += "a line of a document that takes a while to convert\r\n";
    write_file(in("large1.psr"), large);
    write_file(in("large2.psr"), large);
    struct Case {
        const char* signal;
        const char* jobs;
        const char* status;
    } cases[] = {
        {"INT", "-j 2", "130"},
        {"TERM", "-j 2", "143"},
        {"INT", "-j 1", "130"},
        {"TERM", "-j 1", "143"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "out");
        fs::create_directories(folder / "out");
        // Signalled once a temporary is in the output folder. The shell starts a background job
        // with SIGINT ignored, which the converter keeps; env gives it back its default.
        CommandResult result = run_command(
            "cd '" + folder.path + "' && { PISAREL_TEST_NAMED_TEMPORARIES=1 env " +
            "--default-signal=INT " + converter() + " --to pdf " + c.jobs +
            " in/large1.psr in/large2.psr -o out & pid=$!; for i in $(seq 5000); do ls -A out | "
            "grep -q '^[.]' && break; sleep 0.001; done; ls -A out | grep -c '^[.]'; "
            "workers=$(pgrep -P $pid); kill -" +
            c.signal +
            " $pid; wait $pid; echo $?; for w in $workers; do kill -0 $w 2>/dev/null && echo "
            "alive; done; ls -A out | grep '^[.]'; }");
        std::string ending = std::string("\n") + c.status + "\n";
        ASSERT_GT(result.out.size(), ending.size()) << result.err;
        // Nothing after the status: no worker alive, no temporary in the folder (a document
        // whose conversion ended before the signal keeps its output).
        EXPECT_EQ(result.out.substr(result.out.size() - ending.size()), ending)
            << c.signal << " " << c.jobs << "\n"
            << result.out << result.err;
        EXPECT_NE(result.out.compare(0, 2, "0\n"), 0) << "no temporary was ever named";
        // The run's last word says how far it got, whichever file was done first.
        std::smatch stopped;
        ASSERT_TRUE(std::regex_search(
            result.err, stopped,
            std::regex("pisarel-convert: stopped: ([0-9]+) converted, ([0-9]+) not converted\n")))
            << c.signal << " " << c.jobs << "\n"
            << result.err;
        EXPECT_EQ(std::stoi(stopped[1]) + std::stoi(stopped[2]), 2) << result.err;
    }
}

// On a terminal (here the one script(1) gives), the progress bar is closed before the run
// ends by the signal: the shell's prompt does not land in the middle of a bar.
TEST_F(Run, AnInterruptClosesTheProgressLine) {
    std::string large;
    while (large.size() < 30000000)
        large += "a line of a document that takes a while to convert\r\n";
    write_file(in("large.psr"), large);
    // Signalled while the large document converts: once its output has a temporary name (the
    // test knob gives it one), which it keeps until the conversion is done.
    std::string inner = "PISAREL_TEST_NAMED_TEMPORARIES=1 env --default-signal=INT " + converter() +
                        " --to pdf in/large.psr in/a.psr -j 2 -o out & p=$!; for i in $(seq 5000); "
                        "do ls -A out 2>/dev/null | grep -q '^[.]large' && break; sleep 0.001; "
                        "done; kill -INT $p; wait $p; echo status $?";
    write_file(folder / "inner.sh", inner);
    CommandResult result =
        run_command("cd '" + folder.path + "' && script -qfec 'sh inner.sh' /dev/null");
    size_t bar = result.out.rfind("files, ");
    ASSERT_NE(bar, std::string::npos) << result.out;
    size_t status = result.out.find("status 130", bar);
    ASSERT_NE(status, std::string::npos) << result.out;
    EXPECT_NE(result.out.substr(bar, status - bar).find("\r\033[K"), std::string::npos)
        << result.out;
}

} // namespace
