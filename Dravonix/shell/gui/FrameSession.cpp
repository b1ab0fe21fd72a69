// The session a project is left in: the editors open at its close (in their tab order, the active one), the
// project tree's expanded items and the watch list go into the workspace status (".wkpx"); when the project
// opens again and its objects are read, they come back. Between two fills of the project tree (a build, a
// library reload) the expanded items are kept as well.
#include <algorithm>
#include <filesystem>

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/GlobalVarsDocument.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/core/TreeItems.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "os/Utf8.h"

namespace {
wxDocument* DocumentOf(wxWindow* page)
{
    auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(page);
    return child ? child->GetDocument() : nullptr;
}

// The editor of a document as the session keeps it; false for one it cannot open again (a chart's action code,
// the resources, a new text file not saved yet).
bool SessionEditorOf(wxDocument& doc, CSessionEditor& editor)
{
    const wxDocTemplate* docTemplate = doc.GetDocumentTemplate();
    const wxString extension = docTemplate ? docTemplate->GetDefaultExtension() : wxString();
    if (auto* vars = dynamic_cast<CPLCVarsDoc*>(&doc); vars && !vars->GetGroup() && !vars->GetPLCObject()) {
        editor = {CSessionEditor::Kind::GlobalVariables, L"", 0};
        return true;
    }
    if (auto* ro = dynamic_cast<CDocumentRO*>(&doc)) {
        const CPlcObject* object = ro->GetPLCObject();
        if (!object || object->GetName().empty() || extension == "$$RESOURCES$$")
            return false;
        editor = {CSessionEditor::Kind::Object, object->GetName(), object->GetObjType()};
        return true;
    }
    const wxString path = doc.GetFilename();
    if (extension.StartsWith("$$") || path.empty() || !wxFileExists(path))
        return false;
    editor = {CSessionEditor::Kind::File, path.ToStdWstring(), 0};
    return true;
}
} // namespace

void CMainFrame::KeepTreeExpansion()
{
    if (!m_tree || m_tree->Tree().Items().Count() == 0)
        return;
    const CTreeItems& items = m_tree->Tree().Items();
    m_treeExpanded = CWorkspaceStatus::ExpandedPaths(items);
    m_treeSelected = CWorkspaceStatus::PathOf(items, items.Selection());
}

void CMainFrame::RestoreTreeExpansion()
{
    if (!m_tree)
        return;
    CTreeItems& items = m_tree->Tree().Items();
    CWorkspaceStatus::ExpandPaths(items, m_treeExpanded);
    // The item selected before the tree was filled again stays selected (a variable inserted in a grid refills
    // it: the selection jumped to the root).
    if (const TreeItem selected = CWorkspaceStatus::FindPath(items, m_treeSelected))
        items.Select(selected);
}

void CMainFrame::CaptureSession()
{
    if (!m_workspaceStatus)
        return;
    CSession session;
    if (wxAuiNotebook* notebook = GetNotebook()) {
        // The editor worked in last: the frame's active child (its tab, the notebook's selection without one).
        const int selected = GetActiveChild() ? notebook->GetPageIndex(GetActiveChild()) : notebook->GetSelection();
        for (std::size_t i = 0; i < notebook->GetPageCount(); ++i) {
            wxDocument* doc = DocumentOf(notebook->GetPage(i));
            CSessionEditor editor;
            if (!doc || !SessionEditorOf(*doc, editor) || editor.name.size() > CSession::kMaxText ||
                session.editors.size() >= CSession::kMaxEditors)
                continue;
            if (int(i) == selected)
                session.active = int(session.editors.size());
            session.editors.push_back(std::move(editor));
        }
    }
    KeepTreeExpansion();
    session.expanded = m_treeExpanded;
    m_workspaceStatus->m_session = std::move(session);
}

void CMainFrame::RestoreSession()
{
    if (!m_sessionPending || !m_workspaceStatus || !m_prj || !m_prj->IsOpen())
        return;
    m_sessionPending = false;
    AltTraceIn0(2, L"Entering CMainFrame::RestoreSession");
    const CSession session = m_workspaceStatus->m_session;
    wxDocument* active = nullptr;
    for (std::size_t i = 0; i < session.editors.size(); ++i) {
        const CSessionEditor& editor = session.editors[i];
        wxDocument* doc = nullptr;
        switch (editor.kind) {
        case CSessionEditor::Kind::Object:
            // An object renamed or deleted since stays closed.
            if (CPlcObject* object = m_prj->FindObj(editor.name.c_str(), nullptr, nullptr, editor.type, false);
                object && object->GetObjType() == editor.type)
                doc = OpenObjectDocument(object);
            break;
        case CSessionEditor::Kind::GlobalVariables:
            doc = OpenGlobalVars();
            break;
        case CSessionEditor::Kind::File: {
            std::error_code error;
            if (std::filesystem::is_regular_file(qe::PathFromWide(editor.name), error) &&
                App().OpenDocumentFile(editor.name))
                if (wxDocManager* manager = App().GetDocManager())
                    doc = manager->GetCurrentDocument();
            break;
        }
        }
        if (doc && int(i) == session.active)
            active = doc;
    }
    // The editor worked in last in front, after the focus requests the openings posted; the tree shows where it
    // stands.
    if (active)
        CallAfter([this, active] {
            const auto documents = App().GetDocManager()->GetDocumentsVector();
            if (std::find(documents.begin(), documents.end(), active) == documents.end())
                return;
            if (wxView* view = active->GetFirstView())
                if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
                    child->Activate();
            if (auto* ro = dynamic_cast<CDocumentRO*>(active); ro && ro->GetPLCObject())
                SelectObjectInTree(ro->GetPLCObject());
        });
    // The watch list kept with the project, when the IDE is on line already.
    LoadPendingWatchList();
}

void CMainFrame::LoadPendingWatchList()
{
    if (!m_watchListPending || !m_workspaceStatus || !m_prj || !m_prj->IsOpen())
        return;
    // Its rows are resolved on the target's symbols and the target's state, which come with the connection:
    // until then the list stays pending and kept in the workspace status (loaded off line it came back empty
    // and was saved empty).
    if (!m_prj->IsConnected() || !m_prj->GetDebugSymbolTable())
        return;
    m_watchListPending = false;
    ShowPane(ids::kPaneWatch, false);
    if (m_watch && m_watch->GetList())
        m_watch->GetList()->LoadFromXml(m_workspaceStatus->m_watchListXml, false);
}
