#pragma once
// The combo box of an operator page (type bit 0x8000), editing a CPageCodeComboBox (model kind 20): a one-line
// field showing the text of an enumeration element chosen by a variable, with a drop-down button at its right
// end. "Format" names the enumeration. Its width is a whole number of character cells, as the edit box's.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjCells.h"

namespace skevora {

class CPageComboBox : public CPageObjCells {
public:
    CPageComboBox();
    ~CPageComboBox() override;

    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    bool CanEditWhenBrowse(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void Draw(CDC* dc) override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CRect GetRect() override;

    // The first element's text of the enumeration padded to the number of chars; '#' x number of chars when
    // the format names no enumeration with a usable element.
    std::wstring InitEditDisplay();
    // The bevels around a rectangle; answer the outer rectangle.
    CRect DrawRaisedRect(CDC* dc, const CRect& rect, COLORREF colour, bool transparent);
    CRect DrawSunkenRect(CDC* dc, const CRect& rect, COLORREF colour, bool transparent);
    void DrawFocusRect(CDC* dc);

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    std::wstring m_format;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0;
    COLORREF m_selForeColour = 0;
    COLORREF m_selBackColour = 0;
    COLORREF m_borderColour = 0;
    std::wstring m_access, m_variable, m_visible, m_refresh, m_selectable;
    std::wstring m_onChange;
};

} // namespace skevora
