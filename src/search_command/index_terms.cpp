// Terms from the visible text of each line (src/search), in UTF-8 through the fonts' table.
#include "search_command/index_terms.h"

#include "search/file_lines.h"
#include "search/visible_text.h"
#include "search_command/index_archive.h"
#include "search_command/index_stemmer.h"

void start_term_cutter(TermCutter* cutter) {
    cutter->generator.set_stemmer(russian_english_stemmer());
    // Only the stems, with positions: a form of a word finds the others, a phrase its words in
    // any of their forms, and the index holds one term a word, not two.
    cutter->generator.set_stemming_strategy(Xapian::TermGenerator::STEM_ALL);
}

Xapian::Document cut_file_terms(TermCutter* cutter, const unsigned char* bytes, size_t size,
                                const std::string& path, FileState state) {
    Xapian::Document document;
    Xapian::TermGenerator& generator = cutter->generator;
    generator.set_document(document);
    generator.set_termpos(0);
    FileRecord record{path, state, {}};
    FileLineCut cut = start_file_lines(bytes, size);
    FileLine line;
    while (next_file_line(&cut, &line, false)) {
        const char* chars = reinterpret_cast<const char*>(line.bytes);
        size_t count = line.length;
        if (has_markup(line.bytes, line.length)) {
            cutter->chars.clear();
            append_visible_chars(line.bytes, line.length, &cutter->chars);
            chars = cutter->chars.data();
            count = cutter->chars.size();
        }
        cp866_to_utf8(chars, count, &cutter->utf8);
        Xapian::termpos before = generator.get_termpos();
        generator.index_text(cutter->utf8);
        if (generator.get_termpos() != before)
            record.lines.push_back(LineStart{line.number, line.view_line, before + 1});
    }
    document.add_boolean_term(file_term(path));
    document.add_value(FILE_STATE_SLOT, encode_file_state(state));
    document.set_data(encode_file_record(record));
    return document;
}

Xapian::QueryParser index_query_parser(const Xapian::Database& db) {
    Xapian::QueryParser parser;
    parser.set_database(db);
    parser.set_stemmer(russian_english_stemmer());
    parser.set_stemming_strategy(Xapian::QueryParser::STEM_ALL);
    // Every word must be there unless the query says OR: a search for a person's name and a
    // contract number wants the files with both.
    parser.set_default_op(Xapian::Query::OP_AND);
    return parser;
}

bool cut_archive_file(TermCutter* cutter, const std::string& archive, const std::string& path,
                      Xapian::Document* document, std::string* error, uint64_t* bytes) {
    FileState state;
    if (!read_archive_file(archive + "/" + path, &cutter->file, &state, error)) return false;
    *bytes = cutter->file.size();
    *document = cut_file_terms(cutter, reinterpret_cast<const unsigned char*>(cutter->file.data()),
                               cutter->file.size(), path, state);
    return true;
}
