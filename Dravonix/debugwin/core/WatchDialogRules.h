#pragma once
// The rules of the watch dialogs without their windows: which display format the value format dialog checks
// and offers for a type, the format its buttons and OK give; the index dialog's "2n - 1 tokens" rule; the
// instance bar's choice of entries and current instance. The dialogs (Dravonix/debugwin/gui) only show them.
#include <string>
#include <vector>

namespace watchdlg {
// The radio buttons of the value format dialog (their control ids).
enum class FormatButton : int {
    None = 0,
    Signed = 566,
    Unsigned = 567,
    Float = 568,
    Hexadecimal = 569,
    Binary = 570,
    Octal = 571,
    Ascii = 573,
    Utf8 = 574,
};
inline constexpr FormatButton kFormatButtons[] = {FormatButton::Signed,      FormatButton::Unsigned,
                                                  FormatButton::Float,       FormatButton::Hexadecimal,
                                                  FormatButton::Binary,      FormatButton::Octal,
                                                  FormatButton::Ascii,       FormatButton::Utf8};
// Decimals the float format takes.
inline constexpr int kMaxDecimals = 99;

struct FormatState {
    int type = 0; // _TYVAR of the item
    std::wstring format;
    FormatButton checked = FormatButton::None;
    std::wstring decimals = L"3";
    bool decimalsEnabled = false;
};

// The dialog as it opens on an item of the type with its current format.
FormatState OpenFormat(int type, const std::wstring& format);
// Whether the button can be chosen for the type.
bool IsButtonEnabled(int type, FormatButton button);
// A click on a button: the format it sets at once (nothing for a disabled button or a boolean item).
void ClickFormat(FormatState& state, FormatButton button);
// OK: with the float button the decimals (0 to 99) make the format; false with the message otherwise.
bool AcceptFormat(FormatState& state, std::wstring& message);

// The index dialog: `count` values separated by commas (blanks around them free) give true and the values.
bool ParseIndexValues(const std::wstring& text, size_t count, std::vector<std::wstring>& values);
// "Invalid index string (specify %d indexes)".
std::wstring IndexErrorText(size_t count);
// "Specify index(es) %s" with the names joined by ", ".
std::wstring IndexPromptText(const std::vector<std::wstring>& names);

// The instance bar of a POU editor.
struct InstanceChoice {
    bool shown = false;
    std::vector<std::wstring> paths; // entries, in the order given
    int selected = -1;
    bool setPath = false; // the document's instance path becomes `path`
    std::wstring path;
};
// `instances` null: the document has no symbols or instances. A block or method in local watch mode shows the
// bar; leaving the mode clears the document's instance path.
InstanceChoice ChooseInstance(bool blockOrMethod, bool show, const std::vector<std::wstring>* instances,
                              const std::wstring& currentPath);
} // namespace watchdlg
