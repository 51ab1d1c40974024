// The converter's text writer on arbitrary documents: the bytes loaded as the converter loads
// them, written as UTF-8, and the text compared with what the markup walk the renderer draws by
// gives, glyph by glyph through the fonts' Unicode table and the plain encoder. The writer's
// pair table and its sixteen-glyph vector path must give exactly that.
//
// Input: a mode byte, then the document's bytes. Mode bit 0: CR LF line ends; bit 1: tabs as
// the spaces to the next stop; bit 2: written while loading from a file, as the converter does,
// else from a list loaded first; bit 3: into a file, else into a memory stream (which takes
// the text through stdio).
#include "convert/txt/convert_txt.h"
#include "document/line_list.h"
#include "document/test_knobs.h"
#include "document/document_loader.h"
#include "fuzz_support.h"
#include "render/cp866_unicode.h"
#include "render/line_markup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string model_text(const LineList& list, bool crlf, bool expand_tabs) {
    std::string text;
    for (const LineNode* node = list.head; node; node = node->next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(node->text);
        LineWalk walk = start_line_walk(bytes, std::strlen(node->text));
        LineRun run;
        while (next_line_run(&walk, &run)) {
            if (!run.glyphs) {
                const int32_t spaces = run.end_column - run.column;
                fuzz_check(spaces >= 1 && spaces <= TAB_COLUMNS &&
                               run.end_column % TAB_COLUMNS == 0,
                           "a tab that does not end at the next stop");
                text += expand_tabs ? std::string(static_cast<size_t>(spaces), ' ') : "\t";
                continue;
            }
            for (size_t k = 0; k < run.count; ++k) {
                unsigned char utf8[3];
                size_t length = utf8_encode(CP866_UNICODE[run.glyphs[k]], utf8);
                text.append(reinterpret_cast<const char*>(utf8), length);
            }
        }
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}

// Everything the stream holds, read back from its start.
std::string read_back(FILE* file) {
    std::string text;
    fuzz_check(std::fseek(file, 0, SEEK_SET) == 0, "the text file does not seek");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const bool crlf = mode & 1, expand_tabs = mode & 2, while_loading = mode & 4,
               into_file = mode & 8;
    const char* bytes = reinterpret_cast<const char*>(data + 1);

    LineList model{nullptr};
    fuzz_check(load_document_bytes(&model, bytes, size - 1, 0) == LOAD_COMPLETE,
               "the document did not load");
    const std::string expected = model_text(model, crlf, expand_tabs);

    char* memory = nullptr;
    size_t memory_size = 0;
    FILE* out = into_file ? std::fopen(write_fuzz_file("text.txt", nullptr, 0).c_str(), "w+b")
                          : open_memstream(&memory, &memory_size);
    fuzz_check(out != nullptr, "no stream for the text");
    LineList document{nullptr};
    bool written;
    if (while_loading) {
        std::string path = write_fuzz_file("document.psr", data + 1, size - 1);
        LoadResult loaded = LOAD_NOT_OPENED;
        written =
            write_text_while_loading(out, &document, path.c_str(), crlf, expand_tabs, &loaded);
        fuzz_check(loaded == LOAD_COMPLETE, "the document did not load while written");
    } else {
        written = write_text(out, &model, crlf, expand_tabs);
    }
    fuzz_check(written, "writing the text failed");

    std::string text;
    if (into_file) {
        text = read_back(out);
        std::fclose(out);
    } else {
        std::fclose(out);
        text.assign(memory, memory_size);
        std::free(memory);
    }
    fuzz_check(text == expected, "the text differs from the markup walk's");

    free_lines(&document);
    free_lines(&model);
    fuzz_check(document_blocks_in_use() == 0, "storage blocks left after the text");
    return 0;
}
