/*
 * Edits the variables of one group, or of a module's global list, as a document with its view.
 * Opening loads a CPLCVarsDocument, and the view builds its grid window on the first update that
 * finds this data, then attaches it to the document. Hints go from the document to the attached
 * windows. Saving warns them, checks the data and takes the working copy; discarding stores the
 * working copy back and refreshes the tree. A window must release the data before the document
 * frees it, which both the view's closing and the document's destructor see to.
 */
#include "Dravonix/shell/gui/GlobalVarsDocument.h"

#include <algorithm>

#include <wx/app.h>

#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeBase/ProgramError.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPLCVarsDoc, CDocumentRO);
wxIMPLEMENT_DYNAMIC_CLASS(CPLCVarsDocView, wxView);

namespace {
// Null when there is no application object or its top window is not the main frame; callers have
// to test for it.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The project is read-only or in the debug state (nothing is saved, nothing asked).
bool ProjectLocked()
{
    CMainFrame* frame = Frame();
    CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
    // Without a frame or a project manager the answer is locked, so CanSave says no and closing
    // asks nothing.
    return !prj || prj->IsReadOnly() || prj->GetDebugState();
}
} // namespace

CPLCVarsDoc::~CPLCVarsDoc()
{
    // Runs over a copy, so a window that detaches itself meanwhile cannot upset the loop. The data
    // must be released here because m_vars is destroyed right after this body.
    for (CPLCVarsView* view : std::vector<CPLCVarsView*>(m_views))
        view->ReleaseData();
}

bool CPLCVarsDoc::IsVarsReadOnly() const
{
    return IsReadOnly() || ProjectLocked();
}

bool CPLCVarsDoc::DoOpenDocument(const wxString& file)
{
    if (!CDocumentRO::DoOpenDocument(file))
        return false;
    CMainFrame* frame = Frame();
    if (!frame)
        return false;
    m_vars = std::make_unique<CPLCVarsDocument>(frame->GetPrjManager(), &frame->Services());
    m_vars->SetOwner(this);
    // The path names a group (user-folder projects) or the module whose list is shown.
    m_group = dynamic_cast<CPlcVarGroup*>(m_object);
    bool loaded = false;
    if (m_group)
        loaded = m_vars->LoadFromGroup(m_group, true);
    else if (m_module)
        loaded = m_vars->LoadFromList(&m_module->GetGlobalVars(), true);
    if (!loaded) {
        // Leaves no half-loaded data behind: saving and discarding both test m_vars.
        m_vars.reset();
        return false;
    }
    m_plainTitle = m_group ? m_group->GetName() : DeclString(1525);
    UpdateTitle();
    return true;
}

void CPLCVarsDoc::UpdateVarsViews(int hint, void* object)
{
    for (CPLCVarsView* view : std::vector<CPLCVarsView*>(m_views))
        view->OnVarsHint(hint, object);
}

void CPLCVarsDoc::AttachVarsView(CPLCVarsView* view)
{
    // A null or already attached window is ignored, so each one gets a hint once.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CPLCVarsDoc::DetachVarsView(CPLCVarsView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CPLCVarsDoc::ShowVariable(const std::wstring& name)
{
    // The hint takes a non-const pointer, hence the copy; it lives only until this call returns,
    // so a receiver must not keep the pointer.
    std::wstring copy = name;
    UpdateVarsViews(HINT_SELECT_VAR, &copy);
}

bool CPLCVarsDoc::CanSave() const
{
    return IsModified() && !ProjectLocked();
}

bool CPLCVarsDoc::DoSaveDocument(const wxString& file)
{
    if (!m_vars || !CDocumentRO::DoSaveDocument(file))
        return false;
    if (ProjectLocked())
        return false;
    // Sent before the working copy is taken, so that whatever the windows write into the data in
    // answer is part of it.
    UpdateVarsViews(HINT_ABOUT_TO_SAVE, nullptr);
    if (m_group ? m_vars->GetGroup() != m_group : m_vars->GetGlobalVars() == nullptr) {
        ProgramError("PLCVarsDoc", __LINE__, L"the variables data holds another list or group");
        return false;
    }
    m_vars->TakeWorkingCopy();
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1, 0);
    return true;
}

void CPLCVarsDoc::DiscardChanges()
{
    // The tree is refreshed only if the store succeeds, but the modified mark is cleared either
    // way.
    if (m_vars && m_vars->StoreWorkingCopy())
        if (CMainFrame* frame = Frame()) {
            if (m_group)
                frame->OnWindowMessage(ids::WM_PLCOBJ_CHANGED, 0, reinterpret_cast<qe::LPARAM>(m_group));
            else
                frame->Services().RefreshGlobalVars(); // the whole list: the tree's global variables
        }
    CPseudoDocument::Modify(false);
}

bool CPLCVarsDoc::OnSaveModified()
{
    // A read-only project, or one in the debug state, closes without asking (it never saved anything).
    if (!IsModified() || ProjectLocked())
        return true;
    return SaveModifiedAsking(*this, BuildTitle(), [this] { DiscardChanges(); });
}

bool CPLCVarsDoc::AskSaveModified()
{
    if (!IsModified() || ProjectLocked())
        return true;
    // Asks the same question as OnSaveModified but passes an empty discard action, so
    // DiscardChanges is not run from here.
    return SaveModifiedAsking(*this, BuildTitle(), [] {});
}

// ---- the view

bool CPLCVarsDocView::OnCreate(wxDocument* doc, long)
{
    auto* vars = dynamic_cast<CPLCVarsDoc*>(doc);
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child || !vars)
        return false;
    SetFrame(child);
    // The data is loaded after the view is made: the grid is built on the first update.
    child->Show();
    Activate(true);
    return true;
}

void CPLCVarsDocView::OnUpdate(wxView*, wxObject* hint)
{
    auto* doc = dynamic_cast<CPLCVarsDoc*>(GetDocument());
    // A query rather than a redraw: the view writes its own address where the hint points and
    // returns before any window is built.
    if (auto* docHint = dynamic_cast<CDocHint*>(hint); docHint && docHint->hint == kHintFocusView && docHint->data) {
        *static_cast<wxView**>(docHint->data) = this;
        return;
    }
    // Runs once, as m_view is set afterwards; an update that comes before the data is loaded
    // simply passes by.
    if (!m_view && doc && doc->GetVarsData() && GetFrame()) {
        CMainFrame* frame = Frame();
        m_view = new CPLCVarsView(GetFrame(), doc->GetVarsData(), frame ? frame->GetPrjManager() : nullptr);
        doc->AttachVarsView(m_view);
        GetFrame()->Layout();
        GetFrame()->SendSizeEvent();
    }
    if (m_view)
        m_view->Grid().Update(-1, -1);
}

bool CPLCVarsDocView::OnClose(bool deleteWindow)
{
    // The document's question first (Cancel keeps the view as it is), then the view lets go of the data.
    if (!wxView::OnClose(deleteWindow))
        return false;
    // Release comes before detaching and before the frame closes, while both the window and the
    // data still exist.
    if (auto* doc = dynamic_cast<CPLCVarsDoc*>(GetDocument()); doc && m_view) {
        m_view->ReleaseData();
        doc->DetachVarsView(m_view);
    }
    // Cleared before the frame is closed, so a late update cannot reach the old window through
    // this pointer.
    m_view = nullptr;
    return CloseViewFrame(*this, deleteWindow);
}
