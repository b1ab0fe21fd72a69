#pragma once
// Names of the platform layer (members, ProgIDs, profile sections and keys) compare without case.
#include <cwctype>
#include <string>
#include <string_view>

namespace qe {
inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

// The key under which such a name is filed.
inline std::wstring LowerCase(std::wstring_view s)
{
    std::wstring r(s);
    for (auto& c : r)
        c = static_cast<wchar_t>(std::towlower(c));
    return r;
}
} // namespace qe
