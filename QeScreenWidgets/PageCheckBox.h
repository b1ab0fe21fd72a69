#pragma once
// The check box of an operator page (type bit 0x4000), editing a CPageCodeCheckBox (model kind 19): a square
// box bound to a variable, drawn with a check mark. It stays square, has no font or text, and does not follow
// colour changes of its page.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjSelectable.h"

namespace skevora {

class CPageCheckBox : public CPageObjSelectable {
public:
    CPageCheckBox();
    ~CPageCheckBox() override;

    // "XDim" and "YDim" set both sides; refused below 1 and where the box would leave the page.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // The four corners.
    bool IsBordElemResizable(WORD element) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CRect GetRect() override;

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    int m_appearanceId = -1;
    std::wstring m_appearance;
    COLORREF m_checkColour = 0;
    COLORREF m_backColour = 0;
    COLORREF m_selForeColour = 0;
    COLORREF m_selBackColour = 0;
    COLORREF m_borderColour = 0;
    std::uint16_t m_borderPoints = 0;
    std::wstring m_access, m_variable, m_visible, m_refresh, m_selectable;
    std::wstring m_onClick;
};

} // namespace skevora
