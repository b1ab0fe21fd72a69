#pragma once
// Text on the process clipboard under a format (the GUI mirrors it to the desktop). Holds no state. Nothing
// here empties the clipboard: our own Paste reads what our Copy left there.
#include <string>

#include "os/Clipboard.h"

namespace skevora {

class CPageClipboardData {
public:
    CPageClipboardData() = default;
    ~CPageClipboardData() = default;

    // The clipboard holds data of that format.
    bool CanPasteClipboard(qe::ClipFormat format) const;
    // Replaces the clipboard's content by the text (with its terminator) under the format; false for null text.
    bool CopyDataToClipboard(const wchar_t* text, qe::ClipFormat format);
    // The text of that format; empty when absent or not text.
    std::wstring GetDataFromClipboard(qe::ClipFormat format) const;
};

} // namespace skevora
