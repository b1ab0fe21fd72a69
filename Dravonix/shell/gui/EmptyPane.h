#pragma once
// The look of a pane whose content is not built yet or has nothing to show: the window colour of the theme and
// one grey line of text in the middle ("No project open"). Header-only, so that the panes of every subsystem
// (tree, debug windows, shell) look alike without a library between them.
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class CEmptyPane : public wxPanel {
public:
    CEmptyPane(wxWindow* parent, wxWindowID id, const wxString& hint, const wxString& name = "emptyPane")
        : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, name)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        m_hint = new wxStaticText(this, wxID_ANY, hint, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
        m_hint->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->AddStretchSpacer();
        sizer->Add(m_hint, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 8);
        sizer->AddStretchSpacer();
        SetSizer(sizer);
    }
    void SetHint(const wxString& hint)
    {
        m_hint->SetLabel(hint);
        Layout();
    }
    wxString GetHint() const { return m_hint->GetLabel(); }

private:
    wxStaticText* m_hint = nullptr;
};
