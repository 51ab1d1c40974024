// The run's planning: the inputs, the output plan, the fonts and the jobs.
#include "convert/convert_run.h"

#include "convert/convert_fonts.h"
#include "convert/progress.h"

std::string plan_run(ConvertRun* run) {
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

bool writes_standard_output(const ConvertRun& run) {
    return run.jobs.size() == 1 && run.jobs[0].output == "-";
}

void end_run(ConvertRun* run) {
    free_fonts(&run->fonts);
}
