#pragma once
// Questions about graphic bodies that callers outside the editors ask: the library export (does a body
// use expressions) and the source writer (a body in the other form).
#include <string>

class CPlcProgram;

namespace utils {

class CPlcUtils {
public:
    // kind 1: the FBD body has an expression element; kind 0: an SFC transition condition is an
    // expression. Any other kind, a body that does not read, or no program: false.
    static bool ContainsExpressions(const CPlcProgram* program, int kind);
    // The FBD, LD or SFC body rewritten in the text form (xml false) or the XML form. False, with out
    // untouched, for other languages and for a body that does not read (it is then kept as stored).
    static bool ConvertGraphicBody(int language, const std::wstring& body, bool xml, std::wstring& out);
};

} // namespace utils
