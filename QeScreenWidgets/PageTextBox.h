#pragma once
// The text box of an operator page (type bit 16), editing a CPageCodeTextBox (model kind 17): a string variable
// shown on several rows of a fixed number of characters. Sized and resized on every edge and corner in whole
// character cells; its events depend on whether the target has a touch screen.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjSelectable.h"

class CPageObjFont;

namespace skevora {

class CPageTextBox : public CPageObjSelectable {
public:
    CPageTextBox();
    ~CPageTextBox() override;

    // The drop flag of the table in use; false before a table is chosen.
    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    bool Resize(WORD element, CPoint point) override;
    bool SetHeight(int height) override;
    bool SetWidth(int width) override;
    void Update() override;
    // The first model (with a view) chooses the table by the touch screen.
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void PreParentChangeProperty(CPageObj* parent) override;
    void ParentChangeProperty(CPageObj* parent) override;
    CRect GetRect() override;

    // 0 before the first model, 1 the table without touch screen, 2 with.
    int GetTableMode() const { return m_tableMode; }
    std::int32_t GetNumChars() const { return m_numChars; }
    std::int32_t GetNumRows() const { return m_numRows; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    CPageObjFont* LookUpFont();
    // Sizes the box from its characters and rows; positive anchors keep the right (bottom) edge there.
    void RecalculateAnchored(int ax, int ay);

    std::int32_t m_numChars = 5;
    std::int32_t m_numRows = 3;
    std::wstring m_showLineNumber = L"Yes";
    std::wstring m_access = L"RW";
    std::wstring m_variable = L"*";
    std::wstring m_refreshTrigger = L"FALSE";
    std::wstring m_appearance = L"Flat";
    std::wstring m_onGotFocus, m_onLostFocus, m_onClick, m_onEnter, m_onChange;
    int m_appearanceId = 0;
    std::wstring m_font;
    std::wstring m_visible = L"TRUE";
    std::wstring m_beforeUpdate, m_afterUpdate;
    CPageObjFont* m_fontObj = nullptr;
    COLORREF m_textColour;
    COLORREF m_backColour;
    std::uint16_t m_borderPoints = 0;
    COLORREF m_borderColour;
    CPageColourFollower m_follower;
    int m_tableMode = 0;
};

} // namespace skevora
