// Small pieces every benchmark program uses: the median of its runs, a figure's text, and the
// table its figures are printed in.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string format(const char* pattern, double value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// One figure: what was measured against the floor measured in the same run, and the target of
// their ratio.
struct Figure {
    std::string name;
    std::string measured;
    std::string floor;
    double ratio;
    double target;
    bool at_least;    // the ratio must reach the target rather than stay under it
    std::string note; // why the figure is not valid, when it is not
};

inline bool figure_passes(const Figure& f) {
    return f.note.empty() && (f.at_least ? f.ratio >= f.target : f.ratio <= f.target);
}

// The widths of a table's first three columns, which each program's texts fill differently.
struct FigureColumns {
    int name;
    int measured;
    int floor;
};

// Prints the figures as a table; true when every one passes.
inline bool print_figures(const std::vector<Figure>& figures, FigureColumns columns) {
    std::printf("%-*s  %-*s  %-*s  %6s  %7s  %s\n", columns.name, "figure", columns.measured,
                "measured", columns.floor, "floor", "ratio", "target", "result");
    bool all_pass = true;
    for (const Figure& f : figures) {
        bool pass = figure_passes(f);
        all_pass = all_pass && pass;
        std::printf("%-*s  %-*s  %-*s  %6.2f  %s %4.2f  %s%s%s\n", columns.name, f.name.c_str(),
                    columns.measured, f.measured.c_str(), columns.floor, f.floor.c_str(), f.ratio,
                    f.at_least ? ">=" : "<=", f.target, pass ? "pass" : "FAIL",
                    f.note.empty() ? "" : ": ", f.note.c_str());
    }
    return all_pass;
}
