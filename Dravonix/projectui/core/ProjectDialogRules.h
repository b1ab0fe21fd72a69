#pragma once
// The checks of the project dialogs without their windows: the new project's target list in its order, the
// OK checks of new project and save as in the order the user meets them, the password rules and the target
// selection's list.
#include <string>
#include <vector>

class CCatalogQueryIntf;

namespace prjdlg {

// One entry of the new project's target list.
struct ORDERREC {
    int device = 0;       // catalogue index
    int order = 0;        // order value (2147483647: none given)
    std::wstring caption; // shown text
    std::wstring id;      // device id
};

struct CTargetList {
    std::vector<ORDERREC> entries; // in the order shown
    int selected = -1;             // index into entries
};

// The visible devices sorted by their order value (ascending; devices without one by caption, after the
// ordered ones); the selection is the last device marked default for new projects, else the preselected id,
// else the first entry.
CTargetList NewProjectTargets(const CCatalogQueryIntf* catalogue, const std::wstring& preselectedId);

// The message that refuses OK, empty when OK may close the dialog.
std::wstring NewProjectError(const std::wstring& name, const std::wstring& folder, int deviceCount, int selection);
std::wstring SaveAsError(const std::wstring& name, const std::wstring& folder);

// Surrounding blanks removed.
std::wstring Trim(const std::wstring& text);
// The password check on OK (texts already trimmed): empty, empty confirmation, different confirmation, too
// short; empty when it passes.
std::wstring PasswordError(const std::wstring& password, const std::wstring& confirmation, bool confirmMode,
                           int minimumLength);

// The select-target list: the visible devices by caption, and the current device also when it is not visible.
struct CSelTargetList {
    std::vector<int> devices;       // catalogue indices in list order
    std::vector<std::wstring> captions;
    int selected = -1;              // the current device's row, -1 when absent
};
CSelTargetList SelectTargetList(const CCatalogQueryIntf* catalogue, const std::wstring& currentId);
// "Change" is offered for a device id that is not empty and differs from the current one.
bool CanChangeTo(const std::wstring& id, const std::wstring& currentId);

} // namespace prjdlg
