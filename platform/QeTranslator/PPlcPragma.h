#pragma once
// Pragma texts the compiler puts into generated code to tie it to the source: a line reference
// ("__LINE_12", 1-based, a plain identifier that can stand as an IL label) and a network descriptor of
// graphic bodies ("5$"). The descriptor is the network identity that view breakpoints, the step handler,
// build-message locations and cross-reference positions share: "5$" alone, or followed by an object
// identity ("5$FB:Motor1", "5$ACT:Fill"), also behind a marker ("^5$F:2").
#include <string>
#include <string_view>

class CPPlcPragma {
public:
    static std::wstring MkPragmaLineRef(int line);
    static bool ContainsPragmaLineRef(std::wstring_view text);
    // The line of the first line reference in the text; -1 when there is none.
    static int GetLineFromPragmaLineRef(std::wstring_view text);
    // "<network>$"; a negative network counts as 0.
    static std::wstring MkPragmaGraphDescFromInt(int network);
    // The number right before the text's first '$' when that '$' is not the first character: "3$FB:T1" 3,
    // "^3$" 3; -1 for "$3", for no '$', for no digits before it and for a number beyond 32 bits.
    static int GetNetworkFromPragmaGraphDesc(std::wstring_view text);

    static constexpr const wchar_t* LinePrefix = L"__LINE_";
};
