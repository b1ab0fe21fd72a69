#pragma once
// Numbered messages of a resource module (the catalogue "QeCoreStrings.dll" and the like), translated
// through the registered dictionary.
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

// Loads a resource module by the name the system stores ("QeCoreStrings.dll" -> libQeCoreStrings.so
// beside the executable). Returns the module handle for LoadResString, or null with the loader's
// reason in *error. Free it with FreeResourceModule.
void* LoadResourceModule(const std::wstring& storedName, std::wstring* error = nullptr);
void FreeResourceModule(void* module);

// The text of the message in the module, translated when the dictionary has a translation (message
// 20237 is a default name and stays as it is). A null module gives an empty text.
std::wstring LoadResString(unsigned number, void* module);

namespace qe::detail {
void ReportResFormatError(unsigned number, const std::wstring& format, const char* what);
}

// LoadResString used as a printf format ("%s" takes wide strings). A text whose conversions do not fit
// the arguments is reported as a program error and returned unformatted.
template <typename... Args> std::wstring FormatResString(unsigned number, void* module, const Args&... args)
{
    std::wstring format = LoadResString(number, module);
    try {
        return fmt::sprintf(std::wstring_view(format), args...);
    } catch (const std::exception& e) {
        qe::detail::ReportResFormatError(number, format, e.what());
        return format;
    }
}
