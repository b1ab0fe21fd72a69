/*
 * Converts between printf-like display formats and the state of a format dialog, checks index
 * input and picks a block instance. OpenFormat builds a FormatState from an item's type and
 * format, ClickFormat rewrites the format for a chosen button, and AcceptFormat settles the
 * decimals at OK. The three share that state, so a format written by one must be recognised by
 * OpenFormat the next time. The index and instance functions are independent of it and work from
 * their arguments alone.
 */
#include "Dravonix/debugwin/core/WatchDialogRules.h"

#include <cwctype>

#include "QeBase/TokString.h"

namespace watchdlg {
namespace {
// These two types are offered just the float and hexadecimal buttons.
bool IsReal(int type)
{
    return type == 15 || type == 16;
}

std::wstring HexFormat(int type)
{
    if (type >= 2 && type <= 4)
        return L"16#%02X";
    if (type >= 5 && type <= 7)
        return L"16#%04X";
    if ((type >= 9 && type <= 13) || type == 15 || type == 20 || type == 21)
        return L"16#%08X";
    // I64 is the Microsoft length prefix for a 64-bit value; unlike the narrower formats, this one
    // is not padded with zeros.
    if (type == 16)
        return L"16#%I64X";
    return L"%g";
}

bool IsHexFormat(const std::wstring& format)
{
    // Has to list the hexadecimal strings HexFormat can give; one left out would be opened as
    // fixed point.
    return format == L"16#%02X" || format == L"16#%04X" || format == L"16#%08X" || format == L"16#%I64X";
}

bool IsDecimalNumber(const std::wstring& text, int& value)
{
    // At most three digits keeps the value to 999, so it cannot overflow; the caller checks the
    // real limit.
    if (text.empty() || text.size() > 3)
        return false;
    value = 0;
    for (wchar_t c : text) {
        if (!std::iswdigit(c))
            return false;
        value = value * 10 + (c - L'0');
    }
    return true;
}

// Sets both fields together so that the decimals can be edited exactly while Float is checked.
void SetDecimals(FormatState& state, FormatButton button)
{
    state.checked = button;
    state.decimalsEnabled = button == FormatButton::Float;
}
} // namespace

FormatState OpenFormat(int type, const std::wstring& format)
{
    FormatState state;
    state.type = type;
    state.format = format;
    // No button is checked for this type, so AcceptFormat later leaves its format as it is.
    if (type == 1)
        return state;
    if (type == 17) {
        SetDecimals(state, format == L"%UTF8" ? FormatButton::Utf8 : FormatButton::Ascii);
        return state;
    }
    // Exact matches come first. "%f" names no precision, so the default of 3 decimals stays and OK
    // turns it into "%#.3f".
    if (format == L"%d" || format == L"%ld")
        SetDecimals(state, FormatButton::Signed);
    else if (format == L"%u")
        SetDecimals(state, FormatButton::Unsigned);
    else if (format == L"%f")
        SetDecimals(state, FormatButton::Float);
    else if (format == L"2#")
        SetDecimals(state, FormatButton::Binary);
    else if (format == L"8#%o")
        SetDecimals(state, FormatButton::Octal);
    else if (IsHexFormat(format))
        SetDecimals(state, FormatButton::Hexadecimal);
    else {
        // Any other format is taken as fixed point: its decimals stand between the last "." and the last
        // character ("%#.3f" has 3, "%g" none).
        const size_t dot = format.rfind(L'.');
        // For "%#.12f" the dot is at 2 and the size is 6, so two characters from position 3 give
        // "12". In "%#.f" nothing stands between dot and last character, which gives "0".
        state.decimals = dot == std::wstring::npos || format.size() < 2 || dot + 1 >= format.size() - 1
                             ? L"0"
                             : format.substr(dot + 1, format.size() - 2 - dot);
        SetDecimals(state, FormatButton::Float);
    }
    return state;
}

bool IsButtonEnabled(int type, FormatButton button)
{
    const bool text = button == FormatButton::Ascii || button == FormatButton::Utf8;
    if (IsReal(type))
        return button == FormatButton::Float || button == FormatButton::Hexadecimal;
    if (type == 17)
        return text;
    // Other types, including 1, pass here for the integer buttons; ClickFormat refuses type 1
    // separately.
    return !text && button != FormatButton::Float;
}

void ClickFormat(FormatState& state, FormatButton button)
{
    if (!IsButtonEnabled(state.type, button) || state.type == 1)
        return;
    switch (button) {
    case FormatButton::Signed:
        state.format = L"%d";
        break;
    case FormatButton::Unsigned:
        state.format = L"%u";
        break;
    case FormatButton::Binary:
        state.format = L"2#";
        break;
    case FormatButton::Octal:
        state.format = L"8#%o";
        break;
    case FormatButton::Hexadecimal:
        state.format = HexFormat(state.type);
        break;
    case FormatButton::Float:
        // The decimals go in as typed, without a check; AcceptFormat validates them and rebuilds
        // the format. The # flag keeps the decimal point even with no decimals.
        state.format = L"%#." + (state.decimals.empty() ? std::wstring(L"0") : state.decimals) + L"f";
        break;
    case FormatButton::Ascii:
        state.format = L"%s";
        break;
    case FormatButton::Utf8:
        state.format = L"%UTF8";
        break;
    case FormatButton::None:
        // Returns before SetDecimals, so the checked button stays.
        return;
    }
    SetDecimals(state, button);
}

bool AcceptFormat(FormatState& state, std::wstring& message)
{
    // The other buttons already stored their format when clicked.
    if (state.checked != FormatButton::Float)
        return true;
    // Works on a copy, so a refused entry leaves both the typed text and the format unchanged.
    std::wstring decimals = state.decimals;
    while (!decimals.empty() && std::iswspace(decimals.back()))
        decimals.pop_back();
    while (!decimals.empty() && std::iswspace(decimals.front()))
        decimals.erase(0, 1);
    int count = 0;
    if (decimals.empty())
        decimals = L"0";
    if (!IsDecimalNumber(decimals, count) || count > kMaxDecimals) {
        message = L"The number of decimals must be between 0 and " + std::to_wstring(kMaxDecimals) + L".";
        return false;
    }
    // Going through the number drops leading zeros: "05" gives "%#.5f". Zero gives "%#.f", which
    // printf treats as precision 0 and OpenFormat reads back as "0".
    state.format = count != 0 ? L"%#." + std::to_wstring(count) + L"f" : std::wstring(L"%#.f");
    return true;
}

// The result is cleared first and filled on success alone, so a refused text leaves it empty.
bool ParseIndexValues(const std::wstring& text, size_t count, std::vector<std::wstring>& values)
{
    values.clear();
    // Without this, 2 * count - 1 below would wrap around for an unsigned zero.
    if (count == 0)
        return false;
    // Blanks and tabs separate; a comma is a token of its own.
    std::wstring spaced;
    // "1,2" becomes "1 , 2", three tokens, which is 2 * 2 - 1 for two indexes.
    for (wchar_t c : text) {
        if (c == L',')
            spaced += L" , ";
        else
            spaced += c;
    }
    CTokString tokens(spaced, L" \t\r\n");
    if (size_t(tokens.GetTokenCount()) != 2 * count - 1)
        return false;
    std::vector<std::wstring> found;
    for (int i = 0; i < tokens.GetTokenCount(); ++i) {
        const std::wstring token = tokens.GetToken(i);
        const bool comma = token == L",";
        // The token count alone would let "1 2 ," through; commas must stand at the odd positions
        // and nowhere else. The values themselves are not checked to be numbers.
        if ((i % 2 == 1) != comma)
            return false;
        if (!comma)
            found.push_back(token);
    }
    values = std::move(found);
    return true;
}

std::wstring IndexErrorText(size_t count)
{
    return L"Invalid index string (specify " + std::to_wstring(count) + L" indexes)";
}

std::wstring IndexPromptText(const std::vector<std::wstring>& names)
{
    std::wstring joined;
    for (const std::wstring& name : names)
        joined += (joined.empty() ? L"" : L", ") + name;
    return L"Specify index(es) " + joined;
}

InstanceChoice ChooseInstance(bool blockOrMethod, bool show, const std::vector<std::wstring>* instances,
                              const std::wstring& currentPath)
{
    InstanceChoice choice;
    choice.shown = blockOrMethod && show;
    if (!choice.shown) {
        // The path is still empty here, so setting it clears the document's instance path.
        choice.setPath = true;
        return choice;
    }
    if (!instances || instances->empty()) {
        // With nothing to choose from, the bar is hidden but setPath stays false, so the document
        // keeps its path.
        choice.shown = false;
        return choice;
    }
    choice.paths = *instances;
    // A document without a path takes the first instance, and setPath passes that choice on.
    if (currentPath.empty()) {
        choice.selected = 0;
        choice.setPath = true;
        choice.path = choice.paths.front();
        return choice;
    }
    // An existing path is just looked up and not set again. If it is not in the list, selected
    // stays -1; among duplicates the last match wins.
    for (size_t i = 0; i < choice.paths.size(); ++i)
        if (choice.paths[i] == currentPath)
            choice.selected = int(i);
    return choice;
}
} // namespace watchdlg
