#pragma once
// CDlgForceValue: "Force value" over one watch item: the variable's name, its value (quotes of a string value
// taken off) and Set, which writes the typed value through the watch manager. Set keeps the dialog open for the
// next value; Return writes and closes. Exit closes.
#include <functional>
#include <string>

#include <wx/dialog.h>

class CWatchManager;
class wxTextCtrl;

// The value as the edit shows it: one single quote taken off each end.
std::wstring ForceValueShown(const std::wstring& value);

class CDlgForceValue : public wxDialog {
public:
    // The caller's fields: the watch manager, the variable's name, its value text and the item's index.
    CDlgForceValue(wxWindow* parent, CWatchManager* manager, const std::wstring& name, const std::wstring& value,
                   int itemIndex);
    wxTextCtrl* ValueEdit() const { return m_value; }
    // Where the values go (tests; else the watch manager's ForceVarValue).
    void SetWriter(std::function<bool(int item, const std::wstring& value)> writer) { m_writer = std::move(writer); }

private:
    void Set(bool close);

    CWatchManager* m_manager;
    int m_itemIndex;
    wxTextCtrl* m_value = nullptr;
    std::function<bool(int, const std::wstring&)> m_writer;
};
