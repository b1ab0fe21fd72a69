#pragma once
// "Custom tools", the options sheet's page of the external tools: the tools' menu texts in a list, and the
// selected tool's command (with "..." to browse), arguments and menu text; Add, Delete and Modify edit a copy
// of the list that OK hands to the manager (saved and read again) and Cancel drops.
#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "Dravonix/shell/core/ToolsManager.h"

class wxListBox;
class wxTextCtrl;

class CToolsPPOption : public wxPanel {
public:
    CToolsPPOption(wxWindow* parent, CToolsManager& manager);

    // OK of the sheet: the list becomes the manager's, saved to the profile and read again.
    void Apply(qe::Profile& profile);
    // Cancel of the sheet: the manager reads its list again (nothing of the page's edits stays).
    void Discard(qe::Profile& profile);

    const std::vector<tools::ToolRecord>& Edited() const { return m_edited; }
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnSelect();
    // Test hook: shown instead of the warning box.
    std::function<void(const std::wstring&)> m_warnHook;

private:
    void Fill(int select);
    tools::ToolRecord FieldsTool() const;
    bool Warn(unsigned error);

    CToolsManager& m_manager;
    std::vector<tools::ToolRecord> m_edited;
    std::wstring m_interface; // of the item selected last
    wxListBox* m_list;
    wxTextCtrl* m_command;
    wxTextCtrl* m_args;
    wxTextCtrl* m_menuName;
};
