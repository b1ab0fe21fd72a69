#pragma once
// The static text of an operator page (type bit 4096), editing a CPageCodeString (model kind 5): one line whose
// content is a literal, a string-table identifier or an element of a STRINGS set. Not selectable. Its width is
// a fixed number of character cells, or the width of its text when that number is 0.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjSelectable.h"

class CPageObjFont;

namespace skevora {

class CPageStatic : public CPageObj {
public:
    CPageStatic();
    ~CPageStatic() override;

    // An empty "Text" is refused; a set reference brings the element's visibility along.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    // "Visible" is the set element's while Text is a set reference.
    bool CanEditProperty(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    bool Resize(WORD element, CPoint point) override;
    // The height follows the font, the width the text or the number of chars: always false.
    bool SetHeight(int height) override;
    bool SetWidth(int width) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void PreParentChangeProperty(CPageObj* parent) override;
    void ParentChangeProperty(CPageObj* parent) override;
    CRect GetRect() override;

    // The text shown: the set element's text, the string resource, or Text itself.
    std::wstring GetShownText();
    const std::wstring& GetText() const { return m_text; }
    std::uint16_t GetNumChars() const { return m_numChars; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    CPageObjFont* LookUpFont();
    // The element's visible text of a set reference in Text; false when Text is none or does not resolve.
    bool SetElementVisible(std::wstring& visible);

    std::wstring m_alignment = L"Right";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_select = L"FALSE";
    COLORREF m_selForeColour;
    COLORREF m_selBackColour;
    std::wstring m_appearance = L"Flat";
    std::uint16_t m_numChars = 0;
    std::wstring m_text;
    std::wstring m_font;
    std::wstring m_visible = L"TRUE";
    std::wstring m_beforeUpdate, m_afterUpdate;
    CPageObjFont* m_fontObj = nullptr;
    COLORREF m_textColour;
    COLORREF m_backColour;
    std::uint16_t m_borderPoints = 0;
    COLORREF m_borderColour;
    CPageColourFollower m_follower;
};

} // namespace skevora
