#pragma once
// The options sheet's "Graphic Editor" page (CFBDPPOption): the diagram font, the grid width and the diagram
// colours of the graphic settings record. Its state and rules are graphopt::CGraphOptionsState
// (languages/GraphOptions.h); the page shows them and, on OK (TransferDataFromWindow), writes the record and
// calls its notification, which stores the record and has the frame hand it to every open graphic editor
// (WM_APP_APPLYGRAPHOPTIONS). Cancel changes nothing.
#include <functional>
#include <memory>

#include <wx/panel.h>

#include "Dravonix/languages/GraphOptions.h"

class wxChoice;
class wxColourPickerCtrl;
class wxListBox;
class wxTextCtrl;

class CFBDPPOption : public wxPanel {
public:
    // settings: the record the page edits (not owned; null is a program error and the page shows nothing);
    // notify: called after OK wrote the record.
    CFBDPPOption(wxWindow* parent, CGraphicSettings* settings, std::function<void(CGraphicSettings&)> notify);
    ~CFBDPPOption() override;
    bool TransferDataFromWindow() override;

    graphopt::CGraphOptionsState* State() { return m_state.get(); }
    wxChoice* FaceChoice() const { return m_faces; }
    wxChoice* SizeChoice() const { return m_sizes; }
    wxTextCtrl* GridWidthEdit() const { return m_grid; }
    wxListBox* ColorList() const { return m_colors; }
    wxColourPickerCtrl* Picker() const { return m_picker; }

    // The options sheet's page factory: the page on a record of its own, loaded from the application's
    // profile; OK saves it there and the frame broadcasts it.
    static void Register();
    // Test hook: a refusal's text instead of the message box.
    static std::function<void(const wxString&)> s_messageHook;

private:
    CGraphicSettings* m_settings;
    std::shared_ptr<CGraphicSettings> m_owned;
    std::function<void(CGraphicSettings&)> m_notify;
    std::unique_ptr<graphopt::CGraphOptionsState> m_state;
    wxChoice* m_faces = nullptr;
    wxChoice* m_sizes = nullptr;
    wxTextCtrl* m_grid = nullptr;
    wxListBox* m_colors = nullptr;
    wxColourPickerCtrl* m_picker = nullptr;
};
