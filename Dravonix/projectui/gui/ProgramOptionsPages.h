#pragma once
// The two pages of the program options that belong to the sheet itself: "General" (autosave, ports, tooltips,
// the fonts of the tool and output windows, the colour theme, the reset of the bar layout) and "Merge" (the
// import merge rules). Their values live in prgopt:: (Dravonix/projectui/core/ProgramOptions.h).
#include <string>
#include <vector>

#include <wx/panel.h>

#include "Dravonix/projectui/core/ProgramOptions.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;
class wxButton;

class CPPGeneralOption : public wxPanel {
public:
    // `dark`: the theme the sheet opens with.
    CPPGeneralOption(wxWindow* parent, bool dark);
    bool TransferDataFromWindow() override;
    const prgopt::CGeneralValues& Values() const { return m_values; }
    // The theme entry the page holds (0 standard, 1 dark).
    int HeldTheme() const { return m_heldTheme; }
    bool ThemeChanged() const { return m_heldTheme != m_initialTheme; }
    // "Reset bars positions": asks, then deletes the stored layout and its files and tells the main frame.
    void OnResetBars();
    // The font faces the lists offer ("- Use system font -" first in the tool list).
    const std::vector<std::wstring>& ToolFaces() const { return m_toolFaces; }
    const std::vector<std::wstring>& OutputFaces() const { return m_outFaces; }

private:
    void OnTheme();
    prgopt::CGeneralValues m_values;
    std::vector<std::wstring> m_toolFaces, m_outFaces;
    int m_initialTheme = 0, m_heldTheme = 0;
    wxCheckBox *m_autosave, *m_useLastPort, *m_tooltip, *m_autoDeclare;
    wxTextCtrl *m_interval, *m_versions;
    wxChoice *m_toolFont, *m_toolSize, *m_outFont, *m_outSize, *m_theme;
};

class CPrjPPMerge : public wxPanel {
public:
    explicit CPrjPPMerge(wxWindow* parent);
    // Only a page the user opened takes its values.
    void SetVisited() { m_visited = true; }
    bool Visited() const { return m_visited; }
    bool TransferDataFromWindow() override;
    void EnableCombos();

private:
    prgopt::CMergeValues m_loaded;
    bool m_visited = false;
    wxCheckBox* m_enabled;
    wxChoice* m_combos[5];
};
