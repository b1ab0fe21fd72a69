#pragma once
// The library's own texts: the display names of the controls' properties (19000-19133) and the edit box's
// message, looked up in this library's string table and passed through the dictionary ("DICTIONARY") when one
// is registered.
#include <functional>
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace skevora {

// This library's module handle for the resource lookups.
void* ScreenWidgetsModule();
// The string of that id, translated when the dictionary has a translation; empty for an unknown id.
std::wstring LoadTranslatedString(unsigned id);
// The string used as a printf format ("%s" takes wide strings); the text itself when the arguments do not fit.
template <typename... Args> std::wstring FormatTranslatedString(unsigned id, const Args&... args)
{
    const std::wstring format = LoadTranslatedString(id);
    try {
        return fmt::sprintf(std::wstring_view(format), args...);
    } catch (const std::exception&) {
        return format;
    }
}

// Messages the page objects show the user (the edit box's 19048): the designer installs its dialog service;
// without one a message is traced and answered with 0.
enum class MessageIcon { Information, Exclamation, Error, Question };
using MessageCallback = std::function<int(const std::wstring& text, MessageIcon icon)>;
// Installs the callback (an empty one removes it); answers the one installed before.
MessageCallback SetMessageCallback(MessageCallback callback);
int ShowMessage(const std::wstring& text, MessageIcon icon);

} // namespace skevora
