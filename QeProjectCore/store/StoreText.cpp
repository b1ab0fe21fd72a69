/*
 * Compares two texts by lower-casing character pairs that differ, so "PLC" equals "plc".
 */
#include "QeProjectCore/store/StoreText.h"

#include <cwctype>

namespace qe::store {
bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    // Lower-casing works character by character, so texts of different length can never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}
} // namespace qe::store
