// What the converter's tests share: running a command, and reading back the
// pictures the converter and poppler write.
#pragma once

#include "convert/convert_options.h"
#include "convert/convert_pages.h"
#include "convert/png/convert_png.h"
#include "convert/txt/convert_txt.h"
#include "render/software_raster.h"
#include "support/page_compare.h"
#include "support/run_command.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Every regular file under root, by its path relative to root, with its bytes; none when root
// is missing.
std::vector<std::pair<std::string, std::string>> files_under(const std::string& root);

// The converter built beside the tests (PISAREL_CONVERT), quoted for the shell.
std::string converter();

// Letter paper at 200 dpi with uneven margins and screen scale: the options LETTER_ARGUMENTS
// give.
constexpr const char* LETTER_ARGUMENTS =
    "--paper letter --dpi 200 --margins 10,20,30,5 --screen-ppmm 4,2";
ConvertOptions letter_options();

// A binary PGM file (what pdftoppm -gray and Ghostscript write, read_pnm) or a PNG as a raster,
// grey g as the colour g g g; an empty raster when the file cannot be read.
Raster read_pgm(const std::string& path);
Raster read_png(const std::string& path);

// Page page (1-based) of a PDF as Ghostscript renders it at x_dpi by y_dpi
// (ghostscript_page_command).
Raster render_pdf_page(const std::string& pdf, int page, double x_dpi, double y_dpi);

// A folder of small documents, in/a.psr, in/B.TXT, in/sub/c.Psr, in/sub/deeper/d.txt (and
// in/sub/notes.doc, not offered), and the converter run in it.
class ConverterFolder : public ::testing::Test {
  protected:
    TempFolder folder;
    std::string in(const std::string& name) const { return folder / ("in/" + name); }
    std::string out(const std::string& name) const { return folder / ("out/" + name); }
    void SetUp() override;
    // Runs the converter with arguments (shell words) in the folder.
    CommandResult convert(const std::string& arguments) const;
};
