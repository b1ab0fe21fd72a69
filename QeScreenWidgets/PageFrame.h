#pragma once
// The frame object of a page window: the page itself (CPageFrame, type bit 2: an ordinary, pop-up or message
// page) or the project's frame set (CPageFrameset, type bit 1: the four bands around every page). It publishes
// the page's own properties (size, screen position, font, colours, title bar, border, events), checks and
// stores them in the page model (CPageCodeWnd or CPageCodeFrameset), and paints the background, border, title
// bar and close box as the target does. It is never selected, moved or resized with the mouse.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjList.h"
#include "QeScreenWidgets/PageObjSelectable.h"

class CPageObjFont;

namespace skevora {

class CPageFrame : public CPageObj, public CPageColours {
public:
    CPageFrame();
    ~CPageFrame() override;

    // Refused values answer false and change nothing (a message id back to 0 or already used, sizes below
    // 16, character cells below 1, names that break the rules); positions and sizes out of range are
    // corrected to the nearest allowed value.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    // "Page border" only while Appearance is "Flat".
    bool CanEditProperty(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // The screen position of a pop-up page.
    CPoint GetPosition() override { return {m_screenX, m_screenY}; }
    // The model's table is chosen at every assignment: message page, pop-up page or ordinary page.
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    // A page name: the rules of control names, not "Frame set", unique among the pages.
    bool CheckName() override;
    CSize GetDimension() override { return {m_width, m_height}; }

    COLORREF GetBkgndColor() override { return m_backColour; }
    COLORREF GetTextColor() override { return m_textColour; }
    bool IsDimModified() const { return m_dimModified; }
    void SetModifiedDim(bool modified) { m_dimModified = modified; }
    // Sets the size when it differs, marks it modified and writes the model.
    void SetDimension(int cx, int cy);
    void SetDimension(CSize size) override { SetDimension(size.cx, size.cy); }
    // Border kinds: 1 raised, 2 sunken, any other flat with the number of lines in the colour.
    void DrawBorder(CDC* dc, int kind, int left, int top, int right, int bottom, int lines, COLORREF colour);
    // The page objects of the window (not owned).
    void SetChildren(CPageObjList* children) { m_children = children; }
    const std::wstring& GetFontName() const { return m_font; }
    // The character cell without the property rows (before the first model).
    void SetCharDimDirect(int cx, int cy)
    {
        m_charDimX = cx;
        m_charDimY = cy;
    }
    int GetCharDimX() const { return m_charDimX; }
    int GetCharDimY() const { return m_charDimY; }
    std::uint16_t GetPageKind() const { return m_pageKind; }
    int GetMsgId() const { return m_msgId; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    // Stores the text through the property manager, then Update and UpdateView: true.
    bool Accept(const std::wstring& name, const std::wstring& value);
    // The hooks around a property change of the page, on every page object of the window.
    void NotifyChildren(bool before);
    // The title bar's height and the text of the caption.
    int TitleHeight(CSize grid, int margin);
    std::wstring CaptionText();
    // Glyphs of the title-bar font in the title-bar colours.
    void DrawCaption(CDC* dc, int x, int y, CSize grid);
    // A close box in the square, its cross inset by a fifth.
    void DrawCloseBox(CDC* dc, const CRect& box, int ringX, int ringY, int penWidth);
    const OBJ_PROP* ChooseTable(long& count, bool messagePage, bool popUp);

    std::wstring m_font;
    COLORREF m_backColour = 0;
    COLORREF m_textColour = 1;
    std::int32_t m_charDimX = 0;
    std::int32_t m_charDimY = 0;
    std::wstring m_titleBar = L"No";
    std::wstring m_pageBorder = L"Yes";
    std::wstring m_caption;
    std::wstring m_systemMenu = L"No";
    std::wstring m_appearance = L"Flat";
    std::wstring m_modal = L"No";
    bool m_dimModified = false;
    bool m_firstAssignment = true;
    std::uint16_t m_pageKind = 0;
    std::int32_t m_msgId = 0;
    std::int32_t m_screenX = 0;
    std::int32_t m_screenY = 0;
    std::wstring m_onLoad, m_onUnload, m_onActivate, m_onDeactivate, m_onDraw, m_onTimer, m_onAfterDraw;
    CPageObjList* m_children = nullptr;
};

class CPageFrameset : public CPageFrame {
public:
    CPageFrameset();
    ~CPageFrameset() override;

    // The bands go through the page manager (ResizeChildWnd), which may refuse them.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    // The whole screen.
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // In one of the bands (top, left, bottom, right; a band of 0 is never hit).
    bool IsPointInObj(CPoint point) override;
    void SetPosition(CPoint) override {}
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void SetDimension(CSize) override {}

    int GetTopDim() const { return m_topDim; }
    int GetBottomDim() const { return m_bottomDim; }
    int GetLeftDim() const { return m_leftDim; }
    int GetRightDim() const { return m_rightDim; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    void DrawBand(CDC* dc, const CRect& screen, int band, CSize grid);

    std::int32_t m_topDim = 0;
    std::int32_t m_bottomDim = 0;
    std::int32_t m_leftDim = 0;
    std::int32_t m_rightDim = 0;
};

} // namespace skevora
