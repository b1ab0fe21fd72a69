#pragma once
// The base of the controls the operator steps through in the selection order (edit box, text box, button,
// check box, combo box): a page object with the property "Selection order", kept apart from the z-order and
// saved in the model's ORDER. The designer recognises selectable objects by this base.
//
// Also here: how a control follows its page's colours. When the page's background (text) colour changes, a
// control that still had the page's old colour takes the new one.
#include <cstdint>
#include <optional>

#include "QeScreenWidgets/PageObj.h"

namespace skevora {

class CPageObjSelectable : public CPageObj {
public:
    CPageObjSelectable() = default;
    ~CPageObjSelectable() override = default;

    // "Selection order" takes a whole number (decimal, "0x" hexadecimal, leading-zero octal, leading blanks);
    // anything after the number refuses the text. The view renumbers the following objects first.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;

    std::int32_t GetSelectionOrder() const { return m_selectionOrder; }
    void SetSelectionOrder(std::int32_t order) { m_selectionOrder = order; }

protected:
    std::int32_t m_selectionOrder = 0;
};

// The page's colours as its frame object shows them (the page frame implements this).
class CPageColours {
public:
    virtual COLORREF GetBkgndColor() = 0;
    virtual COLORREF GetTextColor() = 0;

protected:
    ~CPageColours() = default;
};

// Remembers the page's colours before a change of its properties and tells afterwards which colours a
// control takes over.
class CPageColourFollower {
public:
    // Before the change: the page model's colours when the parent is the page frame.
    void Remember(CPageObj* parent);
    // After the change: each colour the page changed and the control's model still had as the old page
    // colour becomes the frame's new colour; true when one did.
    bool Follow(CPageObj* parent, std::uint32_t modelBackground, std::uint32_t modelText, COLORREF& background,
                COLORREF& text);

private:
    bool m_known = false;
    std::uint32_t m_background = 0;
    std::uint32_t m_text = 0;
};

// The sample text an enumeration shows in the editor: of the elements in the current language the first of
// value 0, else the one of the smallest value (the first of equal ones); its text, or the string resource it
// names. Nothing when no element has a text.
std::optional<std::wstring> EnumSampleText(CPageObjIntf& view, const CPageEnum& enumeration);

} // namespace skevora
