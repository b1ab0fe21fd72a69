#include "SkevoraStudio/shell/gui/DesignerArts.h"

#include <wx/aui/auibook.h>
#include <wx/dc.h>
#include <wx/settings.h>

namespace skevora {
namespace {
const wxColour kFrameLine(128, 128, 128);
constexpr int kTextPadding = 6;
} // namespace

wxColour ToWxColour(theme::Colour colour)
{
    return wxColour(static_cast<unsigned char>(theme::Red(colour)), static_cast<unsigned char>(theme::Green(colour)),
                    static_cast<unsigned char>(theme::Blue(colour)));
}

CDesignerTabArt::CDesignerTabArt(const DesignerStyle& style) : m_style(style)
{
    SetColour(ToWxColour(style.tabSplitterBackground));
    SetActiveColour(*wxWHITE);
}

void CDesignerTabArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWxColour(m_style.tabSplitterBackground)));
    dc.DrawRectangle(rect);
}

void CDesignerTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                              int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent)
{
    const wxSize size =
        GetTabSize(dc, wnd, page.caption, page.bitmap, page.active, closeButtonState, xExtent);
    const wxRect tab(inRect.x, inRect.y + inRect.height - size.y, size.x, size.y);
    // Inside the frame lines: white for the selected tab, the tab colour for the others.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(page.active ? *wxWHITE : ToWxColour(m_style.tabBackground)));
    dc.DrawRectangle(tab);
    dc.SetPen(wxPen(kFrameLine));
    dc.DrawLine(tab.GetLeft(), tab.GetTop(), tab.GetLeft(), tab.GetBottom() + 1);
    dc.DrawLine(tab.GetRight(), tab.GetTop(), tab.GetRight(), tab.GetBottom() + 1);
    dc.DrawLine(tab.GetLeft(), tab.GetBottom(), tab.GetRight() + 1, tab.GetBottom());
    dc.SetPen(wxPen(page.active ? *wxWHITE : ToWxColour(m_style.paneSelected)));
    dc.DrawLine(tab.GetLeft() + 1, tab.GetTop(), tab.GetRight(), tab.GetTop());

    int x = tab.x + kTextPadding;
    if (page.bitmap.IsOk()) {
        const wxBitmap bitmap = page.bitmap.GetBitmapFor(wnd);
        dc.DrawBitmap(bitmap, x, tab.y + (tab.height - bitmap.GetLogicalHeight()) / 2, true);
        x += bitmap.GetLogicalWidth() + 3;
    }
    dc.SetFont(page.active ? m_selectedFont : m_normalFont);
    dc.SetTextForeground(ToWxColour(page.active ? m_style.tabSelectedText : m_style.tabText));
    const wxSize text = dc.GetTextExtent(page.caption);
    dc.DrawText(page.caption, x, tab.y + (tab.height - text.y) / 2);

    if (closeButtonState != wxAUI_BUTTON_STATE_HIDDEN && outButtonRect) {
        const wxBitmap close = (closeButtonState == wxAUI_BUTTON_STATE_DISABLED ? m_disabledCloseBmp
                                                                                 : m_activeCloseBmp)
                                   .GetBitmapFor(wnd);
        const wxRect button(tab.GetRight() - close.GetLogicalWidth() - 3,
                            tab.y + (tab.height - close.GetLogicalHeight()) / 2, close.GetLogicalWidth(),
                            close.GetLogicalHeight());
        dc.DrawBitmap(close, button.x, button.y, true);
        *outButtonRect = button;
    }
    if (outTabRect)
        *outTabRect = tab;
}

CDesignerDockArt::CDesignerDockArt(const DesignerStyle& style)
{
    const wxColour background = ToWxColour(style.commandBarBackground);
    SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, background);
    SetColour(wxAUI_DOCKART_SASH_COLOUR, background);
    SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, background);
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, ToWxColour(style.paneBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, ToWxColour(style.paneBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, ToWxColour(style.paneSelected));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, ToWxColour(style.paneSelected));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, ToWxColour(style.paneSelectedText));
    SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_NONE);
}

} // namespace skevora
