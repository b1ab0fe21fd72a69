#pragma once
// Names of the platform layer (members, ProgIDs, profile sections and keys) compare without case.
#include <cwctype>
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
} // namespace qe
