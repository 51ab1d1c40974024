// Pictures read back from files: binary PNM files (what Ghostscript, pdftoppm and pdfimages
// write), and the Ghostscript command line that renders a PDF page for the comparisons.
#pragma once

#include "render/software_raster.h"

#include <string>

// A binary PGM (P5) or PPM (P6) file's bytes, 255 levels, as a raster: grey g as the colour
// g g g, a PPM's red in the low byte as in a COLORREF. An empty raster when they are not one.
Raster read_pnm(const std::string& bytes);

// The shell command with which Ghostscript renders page page (1-based) of the PDF at x_dpi by
// y_dpi into a PGM file at out. Every comparison with the software raster's pages renders this
// one way: without smoothing (text and graphics alpha bits 1), filling the pixels whose centres
// a shape covers (fill adjust 0, not PostScript's any part of a pixel), as the software raster
// and the stretch comparisons sample, and without its glyph cache, whose glyphs are placed only
// to the nearest dot (poppler's pdftoppm does the same and has no switch for it), where drawn
// afresh they land exactly.
std::string ghostscript_page_command(const std::string& pdf, int page, double x_dpi, double y_dpi,
                                     const std::string& out);
