// The converter tests' shared helpers.
#include "convert_support.h"

#include "support/picture_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

// Sets up a small input tree, runs the converter on it through the shell, and turns what comes out
// into values that tests can compare. Folders become sorted pairs of relative path and content,
// while PGM, PNG and rendered PDF pages become rasters. SetUp must have filled the folder before
// convert runs, because convert changes into it and its arguments name paths relative to it.
std::vector<std::pair<std::string, std::string>> files_under(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(
                {entry.path().lexically_relative(root).string(), read_file(entry.path().string())});
    // Directory iteration has no specified order, so without sorting two equal trees could compare
    // unequal.
    std::sort(files.begin(), files.end());
    return files;
}

// Quoted so that a path with spaces stays one shell word; without PISAREL_CONVERT the shell looks
// the name up in PATH.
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

// The arguments reach the shell unquoted, so they split into words there.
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
    // Multiplying copies the grey level into three bytes: 0x80 becomes 0x808080.
    for (size_t i = 0; i < raster.pixels.size(); ++i)
        raster.pixels[i] = grey[i] * 0x010101u;
    return raster;
}

} // namespace

Raster read_pgm(const std::string& path) {
    return read_pnm(read_file(path));
}

// Asks libpng for 8-bit grey whatever the file stores; a failed read gives a 0 by 0 raster.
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
    run_command(ghostscript_page_command(pdf, page, x_dpi, y_dpi, out));
    return read_pgm(out);
}
