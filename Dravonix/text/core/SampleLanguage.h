#pragma once
// A small colouring language for tests and benchmarks: "(*" ... "*)" comments across lines (colour 9, cookie
// bit 0x01), the keywords IF, THEN, ELSE, END_IF (colour 8), numbers (colour 13) and "!" (colour 12, which
// the colour table always paints red).
#include <vector>

#include "text/core/Language.h"

class CSampleLanguage : public CLanguage {
public:
    unsigned ParseLine(unsigned cookie, int line, const std::wstring& text, TEXTBLOCK* blocks, int& count) override;
    // Lines ParseLine was asked about, in order (tests check that painting needs no more).
    std::vector<int> parsedLines;
    bool recordLines = false;
};
