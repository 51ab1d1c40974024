// The PNG writer, on libpng.
#include "convert/png/png_file.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace {

// libpng reports its errors by a long jump back to the setjmp here, so this function owns no
// C++ objects: row is the caller's buffer of one output row.
bool write_image(png_structp png, png_infop info, FILE* file, const Raster& raster,
                 png_uint_32 scale, png_byte* row, size_t row_bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 width = static_cast<png_uint_32>(raster.width) * scale;
    png_uint_32 height = static_cast<png_uint_32>(raster.height) * scale;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < raster.height; ++y) {
        const uint32_t* pixels = raster.pixels.data() + static_cast<size_t>(y) * raster.width;
        std::fill(row, row + row_bytes, png_byte{0});
        for (png_uint_32 x = 0; x < width; ++x)
            if (pixels[x / scale] != COLOUR_BLACK)
                row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80u >> (x % 8)));
        for (png_uint_32 k = 0; k < scale; ++k)
            png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool write_png(FILE* file, const Raster& raster, int32_t scale) {
    png_uint_32 factor = static_cast<png_uint_32>(scale < 1 ? 1 : scale);
    std::vector<png_byte> row((static_cast<size_t>(raster.width) * factor + 7) / 8 + 1);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool written = info && write_image(png, info, file, raster, factor, row.data(), row.size());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written && std::fflush(file) == 0 && !std::ferror(file);
}
