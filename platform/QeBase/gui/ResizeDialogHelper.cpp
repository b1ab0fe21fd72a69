/*
 * Moves and stretches a dialog's controls as it is resized and carries its size through a profile.
 * Init records the starting sizes and AddCtrl each control's rectangle at that moment; OnSize
 * computes from those records, not from the present positions, so repeated resizing adds no drift.
 * Init therefore comes first, and AddCtrl before the dialog changes size.
 */
#include "QeBase/gui/ResizeDialogHelper.h"

#include <wx/display.h>
#include <wx/window.h>

#include "os/Profile.h"

using qe::CRect;
using qe::CSize;

void CGFResizeDialogHelper::Init(wxWindow* dialog, int templateId)
{
    m_dialog = dialog;
    m_templateId = templateId;
    const wxSize client = dialog->GetClientSize();
    const wxSize window = dialog->GetSize();
    m_initialClient = {client.x, client.y};
    m_minimumWindow = {window.x, window.y};
    dialog->SetMinSize(window);
    m_controls.clear();
}

bool CGFResizeDialogHelper::AddCtrl(int id, int a, int b, int c)
{
    wxWindow* control = m_dialog ? m_dialog->FindWindow(id) : nullptr;
    if (!control)
        return false;
    const wxRect r = control->GetRect();
    // Kept as edges, not as a size: a control at 10,10 of 280x140 is stored as 10,10,290,150.
    m_controls.push_back({control, {a, b, c}, CRect(r.x, r.y, r.x + r.width, r.y + r.height)});
    return true;
}

void CGFResizeDialogHelper::OnSize()
{
    if (!m_dialog)
        return;
    const wxSize client = m_dialog->GetClientSize();
    for (const Control& c : m_controls) {
        const CRect r = qe::PlaceControl(c.rule, c.original, m_initialClient, CSize(client.x, client.y));
        c.window->SetSize(r.left, r.top, r.Width(), r.Height());
    }
}

CSize CGFResizeDialogHelper::GetMinMaxInfo() const
{
    return m_minimumWindow;
}

void CGFResizeDialogHelper::ReadWriteToINI(bool read, qe::Profile* profile)
{
    if (!m_dialog)
        return;
    qe::Profile& p = profile ? *profile : qe::Profile::Application();
    if (!read) {
        const wxSize size = m_dialog->GetSize();
        qe::WriteDialogSize(p, m_templateId, CSize(size.x, size.y));
        return;
    }
    // A window on no display gives wxNOT_FOUND; display 0 then supplies the work area.
    int display = wxDisplay::GetFromWindow(m_dialog);
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    if (auto size = qe::ReadDialogSize(p, m_templateId, m_minimumWindow, CSize(work.width, work.height))) {
        m_dialog->SetSize(size->cx, size->cy);
        // Laid out directly, so the controls fit without waiting for a size event.
        OnSize();
    }
}
