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
// their ratio. A peer is a program of another kind shown beside the figure, with no target.
struct Figure {
    std::string name;
    std::string measured;
    std::string floor;
    double ratio;
    double target;
    bool at_least;    // the ratio must reach the target rather than stay under it
    std::string note; // why the figure is not valid, when it is not
    // The ratio in each round, where the figure and its floor were measured in turn round by
    // round: their spread says how far one run's ratio can stray from the median's.
    std::vector<double> rounds = {};
    bool peer = false;
};

// The ratio of each round's measure to the same round's floor.
inline std::vector<double> round_ratios(const std::vector<double>& measured,
                                        const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (size_t k = 0; k < measured.size() && k < floor.size(); ++k)
        ratios.push_back(floor[k] > 0 ? measured[k] / floor[k] : 0.0);
    return ratios;
}

inline bool figure_passes(const Figure& f) {
    if (f.peer) return f.note.empty();
    return f.note.empty() && (f.at_least ? f.ratio >= f.target : f.ratio <= f.target);
}

// The widths of a table's first three columns, which each program's texts fill differently.
struct FigureColumns {
    int name;
    int measured;
    int floor;
};

// The lowest and the highest of a figure's round ratios, or a dash without rounds.
inline std::string spread_text(const Figure& f) {
    if (f.rounds.empty()) return "-";
    auto range = std::minmax_element(f.rounds.begin(), f.rounds.end());
    char text[48];
    std::snprintf(text, sizeof text, "%.2f-%.2f", *range.first, *range.second);
    return text;
}

// Prints the figures as a table; true when every one passes (a peer passes when it ran).
inline bool print_figures(const std::vector<Figure>& figures, FigureColumns columns) {
    std::printf("%-*s  %-*s  %-*s  %6s  %11s  %7s  %s\n", columns.name, "figure", columns.measured,
                "measured", columns.floor, "floor", "ratio", "rounds", "target", "result");
    bool all_pass = true;
    for (const Figure& f : figures) {
        bool pass = figure_passes(f);
        all_pass = all_pass && pass;
        char target[16];
        if (f.peer)
            std::snprintf(target, sizeof target, "%7s", "peer");
        else
            std::snprintf(target, sizeof target, "%s %4.2f", f.at_least ? ">=" : "<=", f.target);
        std::printf("%-*s  %-*s  %-*s  %6.2f  %11s  %s  %s%s%s\n", columns.name, f.name.c_str(),
                    columns.measured, f.measured.c_str(), columns.floor, f.floor.c_str(), f.ratio,
                    spread_text(f).c_str(), target,
                    f.peer ? (pass ? "-" : "FAIL") : (pass ? "pass" : "FAIL"),
                    f.note.empty() ? "" : ": ", f.note.c_str());
    }
    return all_pass;
}
