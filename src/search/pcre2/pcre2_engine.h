// Regular expressions through PCRE2, in UTF mode with Unicode properties (so \w and \b know
// Cyrillic letters), compiled with its JIT where it has one.
#pragma once

#include "search/regex_engine.h"

extern const RegexEngine PCRE2_ENGINE;
