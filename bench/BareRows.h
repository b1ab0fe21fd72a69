#pragma once
// The baseline of the text view benchmarks: a bare wxWindow drawing the rows of a text buffer in a monospace
// font with wxDC::DrawText on every paint, from its top row.
#include <wx/dcclient.h>
#include <wx/wx.h>

#include "text/core/TextBuffer.h"

// The baseline: rows of the same text in a monospace font, drawn on every paint.
class BareRows : public wxWindow {
public:
    BareRows(wxWindow* parent, const CCrystalTextBuffer& buffer) : wxWindow(parent, wxID_ANY), m_buffer(buffer)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetFont(m_font);
            const int h = dc.GetCharHeight();
            const int rows = GetClientSize().y / h + 1;
            for (int i = 0; i < rows && top + i < m_buffer.GetLineCount(); ++i)
                dc.DrawText(wxString(m_buffer.GetLineText(top + i)), 60, i * h);
        });
    }
    int top = 0;

private:
    const CCrystalTextBuffer& m_buffer;
    wxFont m_font{wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)};
};
