// The PNG writer, on libpng, into memory.
#include "convert/png/png_file.h"

#include <png.h>
#include <zlib.h>

#include <new>

namespace {

// libpng's output: appended to the caller's vector. A vector that cannot grow must not throw
// through libpng's C frames, so the failure goes back as libpng's own error.
void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "the output could not grow");
}

// libpng's errors end the writing, which its caller reports in its own words: nothing is
// printed (libpng's own handler would write "libpng error: ..." to standard error).
void end_silently(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void warn_silently(png_structp, png_const_charp) {}

void flush_nothing(png_structp) {}

// One raster row, MSB first, 1 for white; every pixel scale bits.
void pack_row(const uint32_t* pixels, int32_t width, png_uint_32 scale, unsigned char* row) {
    unsigned bits = 0, count = 0;
    for (int32_t x = 0; x < width; ++x) {
        unsigned white = pixels[x] != COLOUR_BLACK;
        for (png_uint_32 k = 0; k < scale; ++k) {
            bits = bits << 1 | white;
            if (++count == 8) {
                *row++ = static_cast<unsigned char>(bits);
                bits = count = 0;
            }
        }
    }
    if (count) *row = static_cast<unsigned char>(bits << (8 - count));
}

// Chosen by measurement, on 100 pages of Russian text at the default layout (661 x 1004
// pixels, 17 KB a page at scale 1). Rows are left unfiltered: every filter made the files
// larger, as it smears a glyph's few bits over the row. At scale 1 libpng's default (zlib
// level 6) took 363 ms for 1,745 KB; zlib's run-length strategy 53 ms for 1,872 KB; the
// filtered strategy 176 ms for 1,721 KB at level 4 and 1,750 ms for 1,592 KB at level 9. Run
// length is seven times as fast for 7 % more bytes, and compressing no longer outweighs
// drawing the page. A page scaled up repeats every row scale times, which run length cannot
// see (it matches only the previous byte; at scale 3 it made files four times as large):
// there level 4 took half the time of level 6 for 7 % more bytes.
void choose_compression(png_structp png, png_uint_32 scale) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    if (scale == 1) {
        png_set_compression_strategy(png, Z_RLE);
        png_set_compression_level(png, 1);
    } else {
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        png_set_compression_level(png, 4);
    }
}

// libpng reports its errors by a long jump back to the setjmp here, so this function owns no
// C++ objects: row is the caller's buffer of one output row.
bool write_image(png_structp png, png_infop info, const Raster& raster, const PngForm& form,
                 png_uint_32 scale, unsigned char* row, std::vector<unsigned char>* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_uint_32 width = static_cast<png_uint_32>(raster.width) * scale;
    png_uint_32 height = static_cast<png_uint_32>(raster.height) * scale;
    png_set_write_fn(png, out, append_bytes, flush_nothing);
    // libpng refuses pictures over a million pixels wide or high unless told; PNG allows more.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (form.pixels_per_metre_x > 0 && form.pixels_per_metre_y > 0)
        png_set_pHYs(png, info, form.pixels_per_metre_x, form.pixels_per_metre_y,
                     PNG_RESOLUTION_METER);
    choose_compression(png, scale);
    png_write_info(png, info);
    for (int32_t y = 0; y < raster.height; ++y) {
        pack_row(raster.pixels.data() + static_cast<size_t>(y) * raster.width, raster.width, scale,
                 row);
        for (png_uint_32 k = 0; k < scale; ++k)
            png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool encode_png(const Raster& raster, const PngForm& form, std::vector<unsigned char>* row,
                std::vector<unsigned char>* png_bytes) {
    png_uint_32 scale = static_cast<png_uint_32>(form.scale < 1 ? 1 : form.scale);
    png_bytes->clear();
    try {
        row->resize((static_cast<size_t>(raster.width) * scale + 7) / 8 + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, end_silently, warn_silently);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool written = info && write_image(png, info, raster, form, scale, row->data(), png_bytes);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
}

bool write_png(FILE* file, const Raster& raster, const PngForm& form) {
    std::vector<unsigned char> row, png;
    if (!encode_png(raster, form, &row, &png)) return false;
    return std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
}
