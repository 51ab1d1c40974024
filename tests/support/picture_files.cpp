// Reading PNM files, and rendering PDF pages with Ghostscript.
#include "support/picture_files.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

Raster read_pnm(const std::string& bytes) {
    Raster raster{0, 0, {}};
    // The header reader moves this position along, so each call takes up where the one before
    // stopped.
    size_t at = 0;
    // A header word; comments (Ghostscript writes one after the magic number) are skipped.
    auto header_word = [&]() {
        std::string word;
        while (at < bytes.size()) {
            char c = bytes[at];
            if (c == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                // Stops on the whitespace after a word without passing it; the start of the pixel
                // data is counted from there.
                if (!word.empty()) break;
                ++at;
            } else {
                word += c;
                ++at;
            }
        }
        return word;
    };
    std::string kind = header_word();
    int width = std::atoi(header_word().c_str());
    int height = std::atoi(header_word().c_str());
    int maximum = std::atoi(header_word().c_str());
    // Skipping more than one would eat pixels, since a sample may have the value of a space or
    // line feed.
    size_t start = at + 1; // one whitespace byte ends the header
    int channels = kind == "P6" ? 3 : kind == "P5" ? 1 : 0;
    // A missing or unreadable number comes out of atoi as 0 and is refused here. The size is
    // worked out in size_t, so large dimensions do not overflow int.
    if (channels == 0 || maximum != 255 || width <= 0 || height <= 0 ||
        bytes.size() < start + size_t(width) * size_t(height) * size_t(channels))
        return raster;
    raster = make_raster(width, height, 0);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    for (size_t i = 0; i < raster.pixels.size(); ++i) {
        const unsigned char* p = data + i * size_t(channels);
        uint32_t r = p[0], g = channels == 3 ? p[1] : p[0], b = channels == 3 ? p[2] : p[0];
        // Red goes lowest: the PPM bytes 10 20 30 in hex become 0x302010.
        raster.pixels[i] = r | g << 8 | b << 16;
    }
    return raster;
}

std::string ghostscript_page_command(const std::string& pdf, int page, double x_dpi, double y_dpi,
                                     const std::string& out) {
    char resolution[64];
    std::snprintf(resolution, sizeof resolution, "-r%.6fx%.6f", x_dpi, y_dpi);
    std::string number = std::to_string(page);
    // The fill adjustment is given with -c ahead of -f, so it is in force before the PDF is drawn.
    return "gs -q -dNOPAUSE -dBATCH -dSAFER -dNOCACHE -sDEVICE=pgmraw -dTextAlphaBits=1 "
           "-dGraphicsAlphaBits=1 " +
           std::string(resolution) + " -dFirstPage=" + number + " -dLastPage=" + number +
           " -sOutputFile='" + out + "' -c '0 0 .setfilladjust2' -f '" + pdf + "'";
}
