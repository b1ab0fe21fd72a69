#pragma once
// Pragma texts the compiler puts into generated code to tie it to the source: a line reference
// ("__LINE_12", 1-based) and a network descriptor of graphic bodies ("__NET_5"). Both are plain
// identifiers, so they can stand as IL labels and as code references of PLC links.
#include <string>
#include <string_view>

class CPPlcPragma {
public:
    static std::wstring MkPragmaLineRef(int line);
    static bool ContainsPragmaLineRef(std::wstring_view text);
    // The line of the first line reference in the text; -1 when there is none.
    static int GetLineFromPragmaLineRef(std::wstring_view text);
    static std::wstring MkPragmaGraphDescFromInt(int network);
    // The network of the first descriptor in the text; -1 when there is none.
    static int GetNetworkFromPragmaGraphDesc(std::wstring_view text);

    static constexpr const wchar_t* LinePrefix = L"__LINE_";
    static constexpr const wchar_t* NetworkPrefix = L"__NET_";
};
