// The converter tests' shared helpers.
#include "convert_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <vector>

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

CommandResult run_command(const std::string& command) {
    TempFolder folder;
    std::string err_path = folder / "stderr";
    std::string line = "( " + command + " ) </dev/null 2>" + err_path;
    CommandResult result{-1, "", ""};
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_file(err_path);
    return result;
}

std::string converter() {
    const char* path = std::getenv("PISAREL_CONVERT");
    return std::string("'") + (path ? path : "pisarel-convert") + "'";
}

void ConverterFolder::SetUp() {
    std::filesystem::create_directories(in("sub/deeper"));
    write_file(in("a.psr"), "first\n");
    write_file(in("B.TXT"), "second\n");
    write_file(in("sub/c.Psr"), "third\n");
    write_file(in("sub/deeper/d.txt"), "fourth\n");
    write_file(in("sub/notes.doc"), "not offered\n");
}

CommandResult ConverterFolder::convert(const std::string& arguments) const {
    return run_command("cd '" + folder.path + "' && " + converter() + " " + arguments);
}

ConvertOptions letter_options() {
    ConvertOptions letter = default_convert_options();
    letter.paper = find_paper("letter")->size;
    letter.dpi = 200;
    letter.margins = PageMargins{1000, 2000, 3000, 500};
    letter.screen_ppmm_x = 4;
    letter.screen_ppmm_y = 2;
    return letter;
}

namespace {

Raster grey_raster(int32_t width, int32_t height, const unsigned char* grey) {
    Raster raster = make_raster(width, height, COLOUR_WHITE);
    for (size_t i = 0; i < raster.pixels.size(); ++i)
        raster.pixels[i] = grey[i] == 0 ? COLOUR_BLACK : grey[i] == 255 ? COLOUR_WHITE : 0x808080;
    return raster;
}

} // namespace

Raster read_pgm(const std::string& path) {
    std::string data = read_file(path);
    std::istringstream header(data);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic;
    // Ghostscript writes a comment after the magic number.
    while (header >> std::ws && header.peek() == '#')
        header.ignore(1 << 20, '\n');
    header >> width >> height >> maximum;
    size_t start = static_cast<size_t>(header.tellg()) + 1;
    if (magic != "P5" || maximum != 255 || width <= 0 || height <= 0 ||
        data.size() < start + size_t(width) * size_t(height))
        return make_raster(0, 0, COLOUR_WHITE);
    return grey_raster(width, height, reinterpret_cast<const unsigned char*>(data.data() + start));
}

Raster read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return make_raster(0, 0, 0);
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr))
        return make_raster(0, 0, 0);
    return grey_raster(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height),
                       grey.data());
}

Raster render_pdf_page(const std::string& pdf, int page, double x_dpi, double y_dpi) {
    TempFolder folder;
    std::string out = folder / "page.pgm";
    char resolution[64];
    std::snprintf(resolution, sizeof resolution, "-r%.6fx%.6f", x_dpi, y_dpi);
    std::string number = std::to_string(page);
    run_command("gs -q -dNOPAUSE -dBATCH -dSAFER -dNOCACHE -sDEVICE=pgmraw -dTextAlphaBits=1 "
                "-dGraphicsAlphaBits=1 " +
                std::string(resolution) + " -dFirstPage=" + number + " -dLastPage=" + number +
                " -sOutputFile='" + out + "' -c '0 0 .setfilladjust2' -f '" + pdf + "'");
    return read_pgm(out);
}
