// The browser's find over the document's lines. The lines of a storage block lie one after
// another with a NUL after each, so a stretch of them is scanned as one string the way the
// search core scans a file: the vector key scan finds the text's rarest bytes in the raw bytes,
// which in a line without markup are its visible text, and every line with markup is reached
// by its escape byte; only the lines so reached are tried whole.
#include "web/document_find.h"

#include "document/line_blocks.h"
#include "document/vector_scans.h"
#include "render/line_markup.h"

#include <algorithm>
#include <cstring>

void set_document_find(DocumentFind* find, const char* utf8, size_t length, bool match_case) {
    release_search(&find->searcher);
    SearchOptions options;
    options.case_mode = match_case ? CASE_SENSITIVE : CASE_BLIND;
    options.fixed_strings = true;
    std::string error;
    find->can_match =
        length > 0 &&
        prepare_search({std::string(utf8, length)}, options, nullptr, &find->searcher, &error) &&
        !find->searcher.patterns[0].never;
    if (find->can_match) {
        const SearchPattern& pattern = find->searcher.patterns[0];
        find->key = prepare_key_scan(pattern.key, pattern.key_fold);
    }
}

namespace {

// The visible characters of the line, and their cells when with_cells.
void line_text(DocumentFind* find, const unsigned char* bytes, size_t length, bool markup,
               bool with_cells, const char** chars, size_t* count) {
    if (with_cells) {
        visible_text(bytes, length, &find->text);
        *chars = find->text.chars.data();
        *count = find->text.chars.size();
    } else if (markup) {
        find->chars.clear();
        append_visible_chars(bytes, length, &find->chars);
        *chars = find->chars.data();
        *count = find->chars.size();
    } else {
        *chars = reinterpret_cast<const char*>(bytes);
        *count = length;
    }
}

void matches_of(DocumentFind* find, const unsigned char* bytes, size_t length, int32_t line,
                bool with_cells, std::vector<DocumentMatch>* out) {
    const bool markup = has_markup(bytes, length);
    // A visible character is always a byte of its line: without the rarest byte of the text
    // the line holds no match however its markup falls.
    if (markup && !holds_rarest_key_byte(find->key, bytes, length)) return;
    const char* chars;
    size_t count;
    line_text(find, bytes, length, markup, with_cells, &chars, &count);
    if (!find_line_matches(find->searcher, chars, count, &find->scratch, &find->found)) return;
    for (const LineMatch& match : find->found) {
        DocumentMatch found{line, match.start, match.end, 0, 0};
        if (with_cells) {
            found.column = find->text.columns[match.start];
            found.end_column = find->text.columns[match.end];
        }
        out->push_back(found);
    }
}

// The first escape byte in [from, end), or end. In the module memchr has no vectors: a scan of
// WebAssembly's own finds the 64 bytes that hold it first.
const unsigned char* find_escape(const unsigned char* from, const unsigned char* end) {
#if defined(DOCUMENT_WASM128)
    const v128_t escape = wasm_i8x16_splat(static_cast<int8_t>(MARKUP_ESCAPE));
    for (; end - from >= 64; from += 64) {
        const v128_t any =
            wasm_v128_or(wasm_v128_or(wasm_i8x16_eq(wasm_v128_load(from), escape),
                                      wasm_i8x16_eq(wasm_v128_load(from + 16), escape)),
                         wasm_v128_or(wasm_i8x16_eq(wasm_v128_load(from + 32), escape),
                                      wasm_i8x16_eq(wasm_v128_load(from + 48), escape)));
        if (wasm_v128_any_true(any)) break;
    }
#endif
    const void* e = std::memchr(from, MARKUP_ESCAPE, static_cast<size_t>(end - from));
    return e ? static_cast<const unsigned char*>(e) : end;
}

} // namespace

void line_matches(DocumentFind* find, const LineNode* node, int32_t line, bool with_cells,
                  std::vector<DocumentMatch>* out) {
    if (!find->can_match) return;
    matches_of(find, reinterpret_cast<const unsigned char*>(node->text), std::strlen(node->text),
               line, with_cells, out);
}

bool walk_matches(DocumentFind* find, FindWalk* walk, int32_t max_lines, VisitMatches visit,
                  void* context) {
    std::vector<DocumentMatch> matches;
    while (walk->node && max_lines > 0) {
        // The rest of the node's block, at most max_lines lines: their texts lie one after
        // another, so the scans run over them at once and only a line they stop in is measured.
        const LineBlock* block = block_of(walk->node);
        const uint32_t first = static_cast<uint32_t>(block->first - walk->node);
        const uint32_t count = std::min(block->count - first, static_cast<uint32_t>(max_lines));
        const uint32_t stop = first + count;
        const unsigned char* pos = reinterpret_cast<const unsigned char*>(walk->node->text);
        const unsigned char* end = reinterpret_cast<const unsigned char*>(
            stop < block->count ? block_node(block, stop)->text : block->text_end);
        const unsigned char* next_key = nullptr;
        const unsigned char* next_escape = nullptr;
        while (find->can_match && pos < end) {
            if (!next_key || next_key < pos) next_key = find_key(find->key, pos, end);
            if (!next_escape || next_escape < pos) next_escape = find_escape(pos, end);
            const unsigned char* nearest = next_key < next_escape ? next_key : next_escape;
            if (nearest >= end) break;
            const uint32_t k = line_holding(block, reinterpret_cast<const char*>(nearest));
            const LineNode* at = block_node(block, k);
            const size_t length = std::strlen(at->text);
            matches.clear();
            matches_of(find, reinterpret_cast<const unsigned char*>(at->text), length,
                       walk->line + static_cast<int32_t>(k - first), false, &matches);
            pos = reinterpret_cast<const unsigned char*>(at->text) + length + 1;
            if (!matches.empty() && !visit(context, matches)) {
                walk->line += static_cast<int32_t>(k - first) + 1;
                walk->node = at->next;
                return false;
            }
        }
        walk->line += static_cast<int32_t>(count);
        walk->node = block_node(block, stop - 1)->next;
        max_lines -= static_cast<int32_t>(count);
    }
    return true;
}
