// pisarel-convert: the command line makes the request, planning makes the run of jobs, the jobs
// run with their progress, and the report ends it.
#include "convert/batch.h"
#include "convert/convert_command_line.h"
#include "convert/convert_run.h"
#include "convert/interrupt.h"
#include "convert/progress.h"

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Pages are drawn and compressed on several threads, each freeing a few hundred KiB of
    // buffers a page. With glibc's default limits every thread's heap was given back to the
    // system and faulted in again page after page, which cost a third of a PDF's time; fixed
    // limits keep that memory in the process (and leave large page pictures to mmap).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A descriptor 0, 1 or 2 closed at the start would be the first a file opened takes: a
    // spool or an output would then be read as standard input or written as messages.
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard)
        if (fcntl(standard, F_GETFD) < 0 && errno == EBADF)
            return closed_standard_descriptor(standard);
    ConvertRun run{};
    int status = EXIT_CONVERTED;
    if (!parse_command_line(argc, argv, &run.request, &status)) return status;
    std::string error = plan_run(&run);
    if (!error.empty()) return usage_error(error);

    install_interrupt_handlers();
    bool bar = isatty(STDERR_FILENO) && !writes_standard_output(run);
    Progress progress = start_progress(run, bar);
    run_jobs(run, progress);
    end_run(&run);
    return report_run(progress);
}
