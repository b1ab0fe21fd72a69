#pragma once
// A form: a dialog-like panel that lives inside another window (a pane, an MDI child) instead of showing as a
// dialog. It keeps the number of the template it was made from, and its texts are translated through the
// program's dictionary when it is created (after the deriving form added its controls: call Translate).
#include <wx/panel.h>

namespace qe::shell {
class CQeFormWnd : public wxPanel {
public:
    explicit CQeFormWnd(int templateId) : m_templateId(templateId) {}
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);
    int GetTemplateId() const { return m_templateId; }
    // Translates the form's texts with the global dictionary (nothing without one).
    void Translate();

protected:
    // Where a deriving form adds its controls; runs before the translation.
    virtual void CreateControls() {}

private:
    int m_templateId;
};
} // namespace qe::shell
