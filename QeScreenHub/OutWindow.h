#pragma once
// The designer's output window as the page manager sees it (no toolkit): the designer implements it and
// hands it to the page manager, which clears it and appends build and progress texts.
#include <string>

namespace qe::hmi {

class COutWindow {
public:
    virtual ~COutWindow() = default;
    // Empties the window.
    virtual void Clear() {}
    // Appends the text as it stands (line breaks included).
    virtual void AppendText(const std::wstring& text) { (void)text; }
    // Kept for the designer's own use; the page manager never calls it.
    virtual void Reserved2() {}
    // The text selected in the window.
    virtual std::wstring GetSelectedText() { return {}; }
    // Kept for the designer's own use; the page manager never calls it.
    virtual int Reserved4() { return 0; }
};

} // namespace qe::hmi
