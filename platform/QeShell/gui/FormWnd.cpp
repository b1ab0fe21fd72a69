/*
 * Creates a form's panel, has the deriving form fill it, then translates the window with its
 * controls in place.
 */
#include "QeShell/gui/FormWnd.h"

#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"

namespace qe::shell {
bool CQeFormWnd::Create(wxWindow* parent, wxWindowID id)
{
    // Template 12 gives the window name "form12"; a failed creation returns before CreateControls
    // runs.
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                         wxString::Format("form%d", m_templateId)))
        return false;
    CreateControls();
    Translate();
    return true;
}

void CQeFormWnd::Translate()
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        TranslateWindow(*dictionary, this);
}
} // namespace qe::shell
