/*
 * Draws a text as a link and opens its target on a click. Painting, hovering and clicking all take
 * their bounds from HitArea, which is worked out anew from the current text, font and client size,
 * so they agree after a resize or a new label. The hover state is kept in m_hover, and a change of
 * it causes the repaint that swaps the colour.
 */
#include "SkevoraStudio/shell/gui/HyperlinkStatic.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "os/Shell.h"

namespace skevora {

CHyperlinkStatic::CHyperlinkStatic(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position,
                                   const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator,
                "hyperlinkStatic"),
      m_text(text)
{
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Bind(wxEVT_PAINT, &CHyperlinkStatic::OnPaint, this);
    Bind(wxEVT_MOTION, &CHyperlinkStatic::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHyperlinkStatic::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CHyperlinkStatic::OnLeftDown, this);
    // Needs m_text to be set already: a default size is filled in from DoGetBestSize, which
    // measures that text.
    SetInitialSize(size);
}

void CHyperlinkStatic::SetLabel(const wxString& text)
{
    m_text = text;
    wxControl::SetLabel(text);
    Refresh();
}

wxFont CHyperlinkStatic::UnderlinedFont() const
{
    wxFont font = GetParent() ? GetParent()->GetFont() : GetFont();
    font.SetUnderlined(true);
    return font;
}

wxSize CHyperlinkStatic::TextExtent() const
{
    wxClientDC dc(const_cast<CHyperlinkStatic*>(this));
    dc.SetFont(UnderlinedFont());
    return dc.GetTextExtent(m_text);
}

wxSize CHyperlinkStatic::DoGetBestSize() const
{
    return TextExtent();
}

wxRect CHyperlinkStatic::HitArea() const
{
    const wxSize client = GetClientSize();
    const int width = std::min(TextExtent().x, client.x);
    // In a client area 200 wide, a text 80 wide gives a link from x 60 to 140. A text wider than
    // the area is limited to 200 and starts at 0.
    return wxRect((client.x - width) / 2, 0, width, client.y);
}

void CHyperlinkStatic::OnPaint(wxPaintEvent&)
{
    // Only the text: the background is the parent's.
    wxPaintDC dc(this);
    dc.SetFont(UnderlinedFont());
    dc.SetTextForeground(m_hover ? wxColour(255, 0, 0) : wxColour(0, 0, 255));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxRect area = HitArea();
    dc.DrawText(m_text, area.x, 0);
}

void CHyperlinkStatic::OnMotion(wxMouseEvent& event)
{
    const bool hover = HitArea().Contains(event.GetPosition());
    // Repaints only when the state flips, not on every mouse move.
    if (hover != m_hover) {
        m_hover = hover;
        Refresh();
    }
    event.Skip();
}

void CHyperlinkStatic::OnLeave(wxMouseEvent& event)
{
    if (m_hover) {
        m_hover = false;
        Refresh();
    }
    event.Skip();
}

void CHyperlinkStatic::OnLeftDown(wxMouseEvent& event)
{
    if (HitArea().Contains(event.GetPosition()) && !m_target.empty())
        qe::ShellExecute(L"open", m_target.ToStdWstring());
    event.Skip();
}

} // namespace skevora
