// The run's planning: the inputs, the output plan, the fonts and the jobs.
#include "convert/convert_run.h"

#include "convert/convert_fonts.h"
#include "convert/progress.h"

#include <new>

namespace {

std::string plan_inputs(ConvertRun* run) {
    std::string error = read_input_list(&run->request);
    if (error.empty()) error = check_standard_input(run->request);
    if (error.empty()) error = plan_outputs(run->request, &run->outputs);
    if (!error.empty()) return error;
    Failure fonts = load_converter_fonts(&run->fonts, run->request.fonts_folder);
    if (fonts.kind == FAILED_FOR_MEMORY) return OUT_OF_MEMORY;
    if (fonts.kind != NOT_FAILED) return fonts.text;
    run->jobs = find_jobs(run->request, run->outputs);
    return "";
}

} // namespace

std::string plan_run(ConvertRun* run) {
    // A list of inputs without end (yes | pisarel-convert --files-from -) runs out of memory
    // here, before any job began: a usage error, not an abort.
    try {
        return plan_inputs(run);
    } catch (const std::bad_alloc&) {
        size_t inputs = run->request.inputs.size();
        run->request.inputs.clear();
        run->request.inputs.shrink_to_fit();
        run->jobs.clear();
        run->jobs.shrink_to_fit();
        return std::string(OUT_OF_MEMORY) + " for the list of inputs (" + std::to_string(inputs) +
               " names)";
    }
}

bool writes_standard_output(const ConvertRun& run) {
    return run.jobs.size() == 1 && run.jobs[0].output == "-";
}

void end_run(ConvertRun* run) {
    free_fonts(&run->fonts);
}
