// Each position of a matching term falls in one line; a line scores by how many of the terms it
// holds, then by how many times. The words are marked by cutting the line as the index's term
// generator cuts it: runs of Unicode word characters, lower-cased and stemmed.
#include "search_command/query_lines.h"

#include "search/file_lines.h"
#include "search/visible_text.h"
#include "search_command/index_archive.h"
#include "search_command/index_stemmer.h"

#include <algorithm>

namespace {

// Picks the lines of one found document to show and marks the words in them. find_match_lines has
// score_lines turn the terms' positions into one LineScore a line, keeps the best by better, and
// puts those back in the file's order. Only then is the file read, because the index record gives
// line numbers but no text. The file is walked once beside the chosen lines, so that walk depends
// on their order. Each line's text then goes through mark_terms, whose byte ranges refer to that
// same text.
struct LineScore {
    size_t line;     // index into the record's lines
    // A term past the 64th sets no bit, but its positions still add to count and adjacent.
    uint64_t terms;  // a bit for each term (the first 64)
    size_t adjacent; // positions followed by another of the terms: the words of a phrase
    size_t count;
};

// A line with two different terms once each beats a line with one term five times. The line index
// as the last key leaves no ties, since each line has one score, so the same input gives the same
// choice.
bool better(const LineScore& a, const LineScore& b) {
    int terms_a = __builtin_popcountll(a.terms), terms_b = __builtin_popcountll(b.terms);
    if (terms_a != terms_b) return terms_a > terms_b;
    if (a.adjacent != b.adjacent) return a.adjacent > b.adjacent;
    if (a.count != b.count) return a.count > b.count;
    return a.line < b.line;
}

// The lines of the terms' positions, scored.
std::vector<LineScore> score_lines(const Xapian::Database& db, Xapian::docid document,
                                   const FileRecord& record,
                                   const std::vector<std::string>& terms) {
    std::vector<std::pair<Xapian::termpos, size_t>> positions; // and the term's index
    for (size_t t = 0; t < terms.size(); ++t)
        for (auto p = db.positionlist_begin(document, terms[t]);
             p != db.positionlist_end(document, terms[t]); ++p)
            positions.emplace_back(*p, t);
    // Sorting by position brings the positions of one line together, so comparing with
    // scores.back() is enough to start a new score, and words that are neighbours in the text are
    // neighbours here.
    std::sort(positions.begin(), positions.end());
    std::vector<LineScore> scores;
    for (size_t k = 0; k < positions.size(); ++k) {
        const LineStart* line = line_of_position(record.lines, positions[k].first);
        if (!line) continue;
        size_t index = static_cast<size_t>(line - record.lines.data());
        if (scores.empty() || scores.back().line != index)
            scores.push_back(LineScore{index, 0, 0, 0});
        LineScore& score = scores.back();
        size_t t = positions[k].second;
        if (t < 64) score.terms |= uint64_t(1) << t;
        ++score.count;
        // With one term at position 10 and another at 11, the line of position 10 gains one; the
        // same term at both gains nothing.
        if (k + 1 < positions.size() && positions[k + 1].first == positions[k].first + 1 &&
            positions[k + 1].second != t)
            ++score.adjacent;
    }
    return scores;
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>>
mark_terms(const std::string& text, const std::vector<std::string>& terms, Xapian::Stem& stemmer) {
    std::vector<std::pair<uint32_t, uint32_t>> marks;
    Xapian::Utf8Iterator at(text), end;
    std::string word;
    while (at != end) {
        if (!Xapian::Unicode::is_wordchar(*at)) {
            ++at;
            continue;
        }
        // Offsets are bytes of text, stop excluded: in "Два слова" the second word is 7 to 17, as
        // each Cyrillic letter takes two bytes. The ranges come out ascending and apart, which
        // print_found_file relies on.
        uint32_t start = static_cast<uint32_t>(at.raw() - text.data());
        word.clear();
        while (at != end && Xapian::Unicode::is_wordchar(*at)) {
            Xapian::Unicode::append_utf8(word, Xapian::Unicode::tolower(*at));
            ++at;
        }
        // An iterator that has reached the end has no place in text to point to, so the size
        // stands in for it.
        uint32_t stop = at == end ? static_cast<uint32_t>(text.size())
                                  : static_cast<uint32_t>(at.raw() - text.data());
        if (std::find(terms.begin(), terms.end(), stemmer(word)) != terms.end())
            marks.emplace_back(start, stop);
    }
    return marks;
}

FoundLines find_match_lines(const Xapian::Database& db, Xapian::docid document,
                            const FileRecord& record, const std::vector<std::string>& terms,
                            const std::string& path, size_t most) {
    FoundLines found{{}, false, ""};
    std::vector<LineScore> best = score_lines(db, document, record, terms);
    std::sort(best.begin(), best.end(), better);
    if (best.size() > most) best.resize(most);
    std::sort(best.begin(), best.end(),
              [](const LineScore& a, const LineScore& b) { return a.line < b.line; });
    for (const LineScore& score : best) {
        const LineStart& line = record.lines[score.line];
        found.lines.push_back(MatchLine{line.number, line.view_line, "", {}});
    }
    // With no lines the file is not opened, and problem stays empty.
    if (found.lines.empty()) return found;

    std::string bytes;
    FileState state{};
    if (!read_archive_file(path, &bytes, &state, &found.problem)) return found;
    // The line numbers describe the file as it was indexed. With another size or time they could
    // fall on other text, so the lines go back with their numbers alone.
    if (state.size != record.state.size || state.mtime_ns != record.state.mtime_ns) {
        found.problem = "changed since it was indexed";
        return found;
    }
    Xapian::Stem stemmer = russian_english_stemmer();
    FileLineCut cut =
        start_file_lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    FileLine file_line;
    std::string chars;
    size_t next = 0;
    while (next < found.lines.size() && next_file_line(&cut, &file_line, false)) {
        MatchLine& wanted = found.lines[next];
        if (file_line.number != wanted.number) continue;
        chars.clear();
        append_visible_chars(file_line.bytes, file_line.length, &chars);
        cp866_to_utf8(chars.data(), chars.size(), &wanted.text);
        wanted.marks = mark_terms(wanted.text, terms, stemmer);
        ++next;
    }
    // A wanted number that does not turn up leaves next short of the end.
    found.have_text = next == found.lines.size();
    if (!found.have_text) found.problem = "its lines are not where the index has them";
    return found;
}
