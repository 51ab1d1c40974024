// The loader's reference: the lines the plain loop of the C runtime keeps, modelled byte by
// byte. The loader's tests and the fuzz target check every load against it; it needs nothing
// but the standard library, so the fuzz target links it too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most bytes one fgets into a 512-byte buffer gives.
constexpr size_t FGETS_CHUNK = 511;

// What fgets into 512 bytes gives, call by call, reading bytes in text mode: CR LF becomes LF
// and a Ctrl+Z ends the text. Each chunk ends at a line feed or after FGETS_CHUNK bytes; a last
// piece with neither is left out, as no line is kept of it.
std::vector<std::string> fgets_chunks(const std::string& bytes);

// The lines the loop keeps of its chunks: each chunk read up to its first NUL (as the string
// fgets returned) that ends with its line feed and does not begin 0xFF 0xE8 (a hidden line),
// without the line feed.
std::vector<std::string> kept_lines(const std::vector<std::string>& chunks);

// kept_lines of fgets_chunks: the lines of a file holding bytes.
std::vector<std::string> model_lines(const std::string& bytes);

// The whole reading of the loader (LineReading::whole_lines): the text mode lines up to each
// line feed and the last one without, a line longer than piece bytes cut into lines of piece
// bytes (the last of them the rest), each NUL a space, a line beginning 0xFF 0xE8 hidden.
std::vector<std::string> whole_model_lines(const std::string& bytes, size_t piece);

// The lines the fgets loop drops, by cause, as the loader counts them: the last line without a
// line feed; a line of more than FGETS_CHUNK - 1 bytes; a line holding a NUL; each line under
// its first cause, and a hidden line under none.
struct ModelDropped {
    long long unterminated;
    long long long_lines;
    long long nul_lines;
};
ModelDropped model_dropped(const std::string& bytes);
