/*
 * Paints docking panes, document tabs and toolbars in the colours of a scheme by way of wxAUI art
 * objects. The dock art only sets colours once in its constructor, while the tab and toolbar arts
 * keep their own copy of the scheme and choose colours at each draw call. They can therefore be
 * cloned and can outlive the scheme they were made from. A toolbar may bring its own colours, and
 * where one of these is unset the scheme's colour is used.
 */
#include "Dravonix/shell/gui/ThemeArts.h"

#include <wx/aui/auibook.h>
#include <wx/dc.h>
#include <wx/settings.h>

using theme::ColourScheme;

wxColour ToWx(theme::Colour colour)
{
    return wxColour(static_cast<unsigned char>(theme::Red(colour)), static_cast<unsigned char>(theme::Green(colour)),
                    static_cast<unsigned char>(theme::Blue(colour)));
}

CCustomDockArt::CCustomDockArt(const ColourScheme& scheme)
{
    const wxColour background = ToWx(scheme.commandBarBackground);
    SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, background);
    SetColour(wxAUI_DOCKART_SASH_COLOUR, background);
    SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, background);
    // Caption and gradient colour are set to the same value, and the gradient type is set to none
    // below, so captions come out as one flat colour.
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, ToWx(scheme.paneBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, ToWx(scheme.paneBackground));
    SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, ToWx(scheme.paneSelected));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, ToWx(scheme.paneSelected));
    SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, ToWx(scheme.paneSelectedText));
    SetColour(wxAUI_DOCKART_BORDER_COLOUR, ToWx(scheme.menuBorder));
    SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_NONE);
}

CCustomTabArt::CCustomTabArt(const ColourScheme& scheme) : m_scheme(scheme)
{
    // This is the resting colour, used behind the tabs; DrawTab changes it for a moment and puts
    // it back.
    SetColour(ToWx(scheme.tabSplitterBackground));
    SetActiveColour(*wxWHITE);
}

void CCustomTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                            int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent)
{
    // Unselected tabs on the tab colour, the selected one white; the base draws text, icon and button.
    SetColour(page.active ? ToWx(m_scheme.tabSplitterBackground) : ToWx(m_scheme.tabBackground));
    wxAuiGenericTabArt::DrawTab(dc, wnd, page, inRect, closeButtonState, outTabRect, outButtonRect, xExtent);
    SetColour(ToWx(m_scheme.tabSplitterBackground));
    if (outTabRect) {
        // The base has filled in the rectangle by now, so the top line follows the real tab size.
        // It goes over the base's drawing and would be covered if drawn earlier.
        const wxRect& tab = *outTabRect;
        dc.SetPen(wxPen(page.active ? *wxWHITE : ToWx(m_scheme.paneSelected)));
        dc.DrawLine(tab.GetLeft() + 1, tab.GetTop(), tab.GetRight(), tab.GetTop());
    }
}

CCustomToolBarArt::CCustomToolBarArt(const ColourScheme& scheme, const theme::ToolbarColours* bar)
    : m_scheme(scheme), m_hasBar(bar != nullptr)
{
    // Copied only when given; m_bar is read only while m_hasBar is true.
    if (bar)
        m_bar = *bar;
}

wxColour CCustomToolBarArt::Background() const
{
    // The unset value is tested before the cast, because it stands for no colour and must not be
    // painted as one.
    return m_hasBar && m_bar.back != theme::kNoColour ? ToWx(static_cast<theme::Colour>(m_bar.back))
                                                      : ToWx(m_scheme.commandBarBackground);
}

void CCustomToolBarArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Background()));
    dc.DrawRectangle(rect);
}

void CCustomToolBarArt::DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect)
{
    DrawBackground(dc, wnd, rect);
}

void CCustomToolBarArt::DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item, const wxRect& rect)
{
    // Pressed and checked count as the same look and win over hover. A checked button under the
    // pointer takes the bar's selected colour, and without that the bar's hover colour if it has
    // one. With neither, it keeps the scheme's checked fill. A disabled button gets no fill.
    const int state = item.GetState();
    const bool hot = (state & wxAUI_BUTTON_STATE_HOVER) != 0;
    const bool pressed = (state & (wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_CHECKED)) != 0;
    if (!(state & wxAUI_BUTTON_STATE_DISABLED) && (hot || pressed)) {
        wxColour fill = pressed ? ToWx(m_scheme.checkedFill) : ToWx(m_scheme.menuSelected);
        if (m_hasBar && pressed && m_bar.selected != theme::kNoColour)
            fill = ToWx(static_cast<theme::Colour>(m_bar.selected));
        else if (m_hasBar && hot && m_bar.hover != theme::kNoColour)
            fill = ToWx(static_cast<theme::Colour>(m_bar.hover));
        // A value below 100 darkens, so the border is a darker shade of the fill.
        dc.SetPen(wxPen(fill.ChangeLightness(80)));
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(rect);
    }
    // The image (and label) as the base draws them, over our fill.
    wxBitmap bitmap = item.GetBitmapFor(wnd);
    if (state & wxAUI_BUTTON_STATE_DISABLED) {
        const wxBitmap disabled = item.GetDisabledBitmapFor(wnd);
        // The item's own disabled image comes first, then a greyed copy of the normal one. An
        // invalid bitmap stays invalid and is not drawn.
        bitmap = disabled.IsOk() ? disabled : bitmap.IsOk() ? bitmap.ConvertToDisabled() : bitmap;
    }
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, rect.x + (rect.width - bitmap.GetLogicalWidth()) / 2,
                      rect.y + (rect.height - bitmap.GetLogicalHeight()) / 2, true);
    if (pressed && m_hasBar && m_bar.underline && !item.GetLabel().empty()) {
        const int width = dc.GetTextExtent(item.GetLabel()).x;
        const wxColour line = m_bar.selectedText != theme::kNoColour
                                  ? ToWx(static_cast<theme::Colour>(m_bar.selectedText))
                                  : ToWx(m_scheme.menuSelected);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(line));
        // The line is as wide as the label and centred. In a button from y 0 with height 30 the
        // bottom is 29, so the line covers rows 23 and 24.
        dc.DrawRectangle(rect.x + (rect.width - width) / 2, rect.GetBottom() - 6, width, 2);
    }
}
