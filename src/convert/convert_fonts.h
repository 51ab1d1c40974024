// The converter's fonts: the ten font files built into the program, or those of a folder.
#pragma once

#include "convert/convert_format.h"
#include "render/font_set.h"

#include <string>

// Loads the ten fonts from folder (font0.fnt ... font9.fnt), or the built-in ones when folder
// is empty. Returns what is wrong, if anything: unlike the viewer, a converter that would draw a
// missing font as blank says so.
Failure load_converter_fonts(FontSet* fonts, const std::string& folder);
