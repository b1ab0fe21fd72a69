#pragma once
// The baseline of the text view benchmarks: a bare wxWindow drawing the rows of a text buffer in a monospace
// font with wxDC::DrawText, from its top row. A paint draws only the rows its update region meets, so that a
// keystroke's baseline (RefreshRow: the typed row alone) does the work the edit view does for it, one row, and a
// scroll's (Refresh) draws every row, as the view does then.
#include <algorithm>

#include <wx/dcclient.h>
#include <wx/wx.h>

#include "text/core/TextBuffer.h"

class BareRows : public wxWindow {
public:
    BareRows(wxWindow* parent, const CCrystalTextBuffer& buffer) : wxWindow(parent, wxID_ANY), m_buffer(buffer)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetFont(m_font);
            const int h = dc.GetCharHeight();
            m_rowHeight = h;
            const wxRect update = GetUpdateRegion().GetBox();
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(update);
            const int first = update.GetTop() / h;
            const int last = std::min(update.GetBottom() / h, GetClientSize().y / h);
            for (int i = first; i <= last && top + i < m_buffer.GetLineCount(); ++i)
                dc.DrawText(wxString(m_buffer.GetLineText(top + i)), 60, i * h);
        });
    }
    // Repaints the row of the buffer's line `line`, if it is in view.
    void RefreshRow(int line)
    {
        if (line >= top && m_rowHeight > 0)
            RefreshRect(wxRect(0, (line - top) * m_rowHeight, GetClientSize().x, m_rowHeight), false);
    }
    int top = 0;

private:
    const CCrystalTextBuffer& m_buffer;
    wxFont m_font{wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)};
    int m_rowHeight = 0; // known after the first paint
};
