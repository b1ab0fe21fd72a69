#pragma once
// Small text rules shared by the project store.
#include <string>
#include <string_view>

namespace qe::store {
// Extensions and file names compare without regard to letter case.
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
} // namespace qe::store
