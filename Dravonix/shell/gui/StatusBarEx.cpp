/*
 * Draws three coloured state panes as child windows placed over the fields of a wx status bar.
 * SetStates compares the new states with the stored ones and sends each changed one through
 * ShowPane, which looks up text and colours and hands them to the pane's window. PlacePanes keeps
 * the windows on their fields whenever the bar changes size.
 */
#include "Dravonix/shell/gui/StatusBarEx.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

using online::Pane;

// One state pane: its background, and its text centred in the bar's font made bold.
class CStatePane : public wxWindow {
public:
    explicit CStatePane(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        // The paint handler fills the whole pane itself, so the system need not erase it first,
        // which avoids flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        wxFont font = parent->GetFont();
        font.MakeBold();
        if (font.GetPointSize() > 1)
            font.SetPointSize(font.GetPointSize() - 1);
        SetFont(font);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(m_back));
            dc.Clear();
            dc.SetFont(GetFont());
            dc.SetTextForeground(m_fore);
            const wxSize text = dc.GetTextExtent(m_text);
            const wxSize size = GetClientSize();
            // Centres the text: 60 pixels of text in a pane 100 wide start at 20. Text wider than
            // the pane gets a negative start and is cut at both ends.
            dc.DrawText(m_text, (size.x - text.x) / 2, (size.y - text.y) / 2);
        });
    }
    void SetLook(const wxString& text, const wxColour& fore, const wxColour& back)
    {
        m_text = text;
        m_fore = fore;
        m_back = back;
        Refresh();
    }
    const wxString& Text() const { return m_text; }

private:
    wxString m_text;
    wxColour m_fore, m_back;
};

namespace {
wxColour Rgb(std::uint32_t rgb)
{
    // Red is the high byte: 0xFF8000 gives 255, 128, 0.
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
// The index is also the field's offset from kModeField, which PlacePanes relies on.
int Index(Pane pane)
{
    return pane == Pane::Mode ? 0 : pane == Pane::Code ? 1 : 2;
}
} // namespace

CStatusBarEx::CStatusBarEx(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE)
{
    // The -1 field takes the width left by the three fixed ones.
    const int widths[kFieldCount] = {-1, 140, 140, 140};
    SetFieldsCount(kFieldCount, widths);
    for (CStatePane*& window : m_windows)
        window = new CStatePane(this);
    for (Pane pane : {Pane::Mode, Pane::Code, Pane::Connection})
        ShowPane(pane, 0);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        PlacePanes();
        // Skipped so that the status bar's own size handling still runs.
        e.Skip();
    });
    PlacePanes();
}

void CStatusBarEx::PlacePanes()
{
    for (int i = 0; i < 3; ++i) {
        wxRect rect;
        if (GetFieldsCount() > kModeField + i && GetFieldRect(kModeField + i, rect))
            m_windows[i]->SetSize(rect.Deflate(1));
    }
}

void CStatusBarEx::ShowPane(Pane pane, int state)
{
    const std::optional<online::PaneLook> look = online::LookOf(pane, state);
    if (!look)
        return;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_windows[Index(pane)]->SetLook(online::TextOf(*look), Rgb(look->textRgb),
                                    look->buttonFace ? face : Rgb(look->backRgb));
}

bool CStatusBarEx::SetStates(const online::PaneStates& states)
{
    // A copy, because Set overwrites the stored states that the comparisons below need.
    const online::PaneStates before = m_panes.Shown();
    if (!m_panes.Set(states))
        return false;
    if (before.mode != states.mode)
        ShowPane(Pane::Mode, states.mode);
    if (before.code != states.code)
        ShowPane(Pane::Code, states.code);
    if (before.connection != states.connection)
        ShowPane(Pane::Connection, states.connection);
    Update();
    return true;
}

wxString CStatusBarEx::PaneText(Pane pane) const
{
    return m_windows[Index(pane)]->Text();
}
