#pragma once
// Resizable dialogs: controls registered by numeric id with a triple (see QeBase/ResizeLayout.h) follow
// the dialog's size; the size the dialog was laid out at is its minimum; the last size is remembered in the
// application profile under the dialog's template id.
#include <vector>

#include "QeBase/ResizeLayout.h"

class wxWindow;

namespace qe {
class Profile;
}

class CGFResizeDialogHelper {
public:
    // Takes the dialog's present client size as the layout size and minimum. `templateId` names the dialog
    // in the profile.
    void Init(wxWindow* dialog, int templateId);
    // False when the dialog has no control with the id.
    bool AddCtrl(int id, int a, int b, int c);
    // Lays the controls out for the present size (call from the size event).
    void OnSize();
    // The smallest size the user may give the dialog (window size).
    qe::CSize GetMinMaxInfo() const;
    // Reads the remembered size and applies it, or remembers the present size. The profile is the
    // application's unless one is given.
    void ReadWriteToINI(bool read, qe::Profile* profile = nullptr);

private:
    struct Control {
        wxWindow* window;
        qe::ResizeRule rule;
        qe::CRect original;
    };
    wxWindow* m_dialog = nullptr;
    int m_templateId = 0;
    qe::CSize m_initialClient;
    qe::CSize m_minimumWindow;
    std::vector<Control> m_controls;
};
