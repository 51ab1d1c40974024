// pisarel-convert: the command line makes the request, the request the batch of jobs, and the
// batch runs with its progress and summary.
#include "convert/batch.h"
#include "convert/convert_command_line.h"
#include "convert/convert_fonts.h"
#include "convert/interrupt.h"

#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Pages are drawn and compressed on several threads, each freeing a few hundred KiB of
    // buffers a page. With glibc's default limits every thread's heap was given back to the
    // system and faulted in again page after page, which cost a third of a PDF's time; fixed
    // limits keep that memory in the process (and leave large page pictures to mmap).
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ConvertRequest request;
    int status = EXIT_CONVERTED;
    if (!parse_command_line(argc, argv, &request, &status)) return status;
    std::string error = read_input_list(&request);
    if (!error.empty()) return usage_error(error);
    OutputPlan plan;
    error = plan_outputs(request, &plan);
    if (!error.empty()) return usage_error(error);

    Batch batch{request.format, request.options, {}, request.force, request.skip_existing, {}};
    error = load_converter_fonts(&batch.fonts, request.fonts_folder);
    if (!error.empty()) return usage_error(error);
    batch.jobs = find_jobs(request, plan);

    install_interrupt_handlers();
    bool to_stdout = batch.jobs.size() == 1 && batch.jobs[0].output == "-";
    bool bar = isatty(STDERR_FILENO) && !to_stdout;
    Progress progress = start_progress(batch.jobs, {bar, request.quiet, request.verbose});
    if (batch.format->prepare && !batch.jobs.empty()) batch.format->prepare();
    run_batch(batch, request.processes, progress);
    free_fonts(&batch.fonts);
    return report_batch(progress, batch.jobs.size(), *batch.format);
}
