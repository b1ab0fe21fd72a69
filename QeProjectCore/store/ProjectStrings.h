#pragma once
// The numbered messages of the project store, from the catalogue module "QeCoreStrings.dll" beside the
// program (loaded once, kept for the life of the process), translated through the dictionary.
#include <string>

#include "QeLexicon/ResString.h"

namespace qe::store {
// The module handle; null when the catalogue cannot be loaded (messages are then empty).
void* CoreStringsModule();
inline std::wstring LoadString(unsigned number)
{
    return LoadResString(number, CoreStringsModule());
}
template <typename... Args> std::wstring FormatString(unsigned number, const Args&... args)
{
    return FormatResString(number, CoreStringsModule(), args...);
}
} // namespace qe::store
