// The source views' cross-reference query (apart: the tree's frame request record comes with the tree's
// headers).
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcObject.h"
#include "text/gui/source/SourceEditors.h"

#include <wx/app.h>

void CSourceEditWnd::QueryReference(const std::wstring& name, bool force)
{
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    if (!manager || name.empty())
        return;
    // Automatic queries only when the project asks for them; the command forces one.
    if (!manager->GetAutoQueryReferenceEnable() && !force)
        return;
    CPlcObject* scope = ScopeObject();
    CPlcObject* found = manager->FindObj(name.c_str(), nullptr, scope, 0xFFEFFEFF, false);
    if (!found)
        return;
    TreeFrameRequest request{found->GetName(), scope ? scope->GetName() : std::wstring(), scope};
    frame->OnWindowMessage(tree::WM_SHOW_XREF, reinterpret_cast<qe::WPARAM>(&request), 0);
}
