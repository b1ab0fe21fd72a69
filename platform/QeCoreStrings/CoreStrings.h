#pragma once
// The numbered-message catalogue. Programs do not link it: they load it by name ("QeCoreStrings.dll")
// and read its texts with LoadResString / FormatResString (QeLexicon). Every text is a printf format
// whose conversions take the arguments its callers pass, in their order.
#include <cstddef>

#include "QeBase/ResourceString.h"

// The whole table, for tools and tests that check it; extern "C" so it can be found with dlsym.
extern "C" const qe::ResourceStringEntry* QeCoreStringsTable(std::size_t* count);
