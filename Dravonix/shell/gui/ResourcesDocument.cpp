/*
 * Keeps the project's resources element open as a wx document that stands in front of the
 * framework's own document. OpenResourcesDocument finds or creates the template, makes the
 * document and loads it. DoOpenDocument then hands the element to the application object, and the
 * framework's change callback leads back into Modify. Saving goes the other way: the framework's
 * XML is parsed and stored in the workspace. The framework document belongs to the application, so
 * a comparison of its path with this document's file name decides whether it is ours to clear or
 * close. The window is separate and is made on demand by ShowWindow.
 */
#include "Dravonix/shell/gui/ResourcesDocument.h"

#include <pugixml.hpp>
#include <wx/treectrl.h>

#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/core/FrameworkDoc.h"
#include "QeShell/gui/FrameworkApp.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDRFrameworkDoc, qe::shell::CFrameworkDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CDRFrameworkView, qe::shell::CFrameworkView);

namespace {
constexpr const char* kExtension = "$$RESOURCES$$";

// Null before the application object exists, without a top window, or when the top window is of
// another class; each caller tests the result.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

qe::shell::CQeFrameworkApp* App()
{
    return qe::shell::CQeFrameworkApp::Get();
}

// The application holds this document, so it may be null or belong to another path. Callers that
// change or close it compare GetPathName with their own file name first.
qe::shell::CFrameworkDoc* FrameworkDoc()
{
    return App() ? App()->GetFrameworkDocBase() : nullptr;
}

// A project that is read-only or in debug mode is not changed.
bool ProjectLocked()
{
    // Without a frame or a project manager the answer is locked, so Save stops before it touches a
    // project that is not there.
    CMainFrame* frame = Frame();
    CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
    return !prj || prj->IsReadOnly();
}
} // namespace

bool CDRFrameworkDoc::OnCreate(const wxString&, long)
{
    // The wx default would ask the template for a view here. Returning true without one lets the
    // document exist with no window.
    return true;
}

bool CDRFrameworkDoc::DoOpenDocument(const wxString& path)
{
    // The base class's Modify is named on purpose: the override would also reset the framework
    // document and the title, before this document has loaded anything.
    wxDocument::Modify(false);
    CMainFrame* frame = Frame();
    CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
    if (!prj || !prj->IsOpen() || !prj->GetWorkspace().HasResourcesPCN() || !App()) {
        ProgramError("DRFrameworkDoc", __LINE__, L"the project has no resources element");
        return false;
    }
    // One framework document at a time: the start page gives way to the project's resources.
    wxDocManager* manager = GetDocumentManager();
    // GetDocumentsVector returns a copy, so closing documents inside the loop does not disturb the
    // iteration. This document is already in the manager's list and has to be skipped.
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (doc != this && dynamic_cast<qe::shell::CFrameworkDocument*>(doc))
            manager->CloseDocument(doc, true);
    qe::shell::CFrameworkDoc* framework =
        App()->OpenFrameworkDoc(prj->GetWorkspace().GetResourcesPCN(), path.ToStdWstring());
    if (!framework)
        return false;
    // The callback captures this document by pointer, so it must be removed before the document
    // dies; CloseFramework does that.
    framework->SetModifiedCallback([this](bool modified) { Modify(modified); });
    TitleFromFramework();
    // Fired last, when the framework document, its callback and the title are in place for
    // extensions that react to the load.
    App()->GetExtensionMng().FireOnLoad(path.ToStdWstring());
    return true;
}

bool CDRFrameworkDoc::OnOpenDocument(const wxString& path)
{
    // The title is the framework's ("Resources"), not the project file's name.
    if (!qe::shell::CFrameworkDocument::OnOpenDocument(path))
        return false;
    TitleFromFramework();
    return true;
}

bool CDRFrameworkDoc::DoSaveDocument(const wxString&)
{
    CMainFrame* frame = Frame();
    CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
    qe::shell::CFrameworkDoc* framework = FrameworkDoc();
    if (prj && prj->IsOpen() && framework) {
        // The framework gives its content as text, so it is parsed here to get an element node
        // that the workspace can take.
        pugi::xml_document xml;
        if (xml.load_string(framework->GetXml().c_str()) && xml.document_element())
            prj->GetWorkspace().SetResourcesPCN(xml.document_element());
        framework->SetModifiedFlag(false);
    }
    // Again the base's Modify, as the framework's flag has been handled above. The title is
    // rebuilt after it, because the star depends on this flag.
    wxDocument::Modify(false);
    TitleFromFramework();
    return true;
}

bool CDRFrameworkDoc::IsModified() const
{
    const qe::shell::CFrameworkDoc* framework = FrameworkDoc();
    return wxDocument::IsModified() || (framework && framework->IsModified());
}

void CDRFrameworkDoc::TitleFromFramework()
{
    // The star follows the wx flag alone and not the IsModified override. With a framework title
    // of "Resources", a changed document shows "Resources *", and the next call after a save shows
    // "Resources" again. The text goes to the document and to the frame of each view that has one.
    const qe::shell::CFrameworkDoc* framework = FrameworkDoc();
    std::wstring title = framework ? framework->GetTitle() : L"";
    if (wxDocument::IsModified())
        title += L" *";
    SetTitle(title);
    for (wxView* view : GetViewsVector())
        if (view->GetFrame())
            view->GetFrame()->SetLabel(title);
}

void CDRFrameworkDoc::Modify(bool modified)
{
    // Cleared from outside (changes dropped, the project closing): the framework's elements count as saved.
    if (!modified)
        if (qe::shell::CFrameworkDoc* framework = FrameworkDoc();
            framework && framework->GetPathName() == GetFilename())
            framework->SetModifiedFlag(false);
    // Compares with the wx flag, not with the override: that one also counts the framework's flag
    // and could make a real change look like no change, so that title and message were skipped.
    // Repeated calls with the same value end here.
    if (modified == wxDocument::IsModified())
        return;
    wxDocument::Modify(modified);
    TitleFromFramework();
    if (modified)
        if (CMainFrame* frame = Frame())
            frame->OnWindowMessage(WM_DOC_MODIFIED, 0, 1);
}

bool CDRFrameworkDoc::Save()
{
    // False also means that there was nothing to save. The frame is told only after the element is
    // stored, so that what it then writes includes it.
    if (!IsModified() || ProjectLocked())
        return false;
    const bool saved = DoSaveDocument(GetFilename());
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1, 0);
    return saved;
}

bool CDRFrameworkDoc::OnSaveModified()
{
    // With nothing to ask, the close may go on at once. Otherwise the lambda passed along clears
    // the change flags through Modify, which resets the framework document too.
    if (ProjectLocked() || !IsModified())
        return true;
    return SaveModifiedAsking(*this, GetTitle().ToStdWstring(), [this] { Modify(false); });
}

CDRFrameworkDoc::~CDRFrameworkDoc()
{
    // Covers a document deleted without OnCloseDocument, as OpenResourcesDocument does after a
    // failed open. If the framework document was closed before, the path test in CloseFramework
    // finds nothing to do.
    CloseFramework();
}

void CDRFrameworkDoc::CloseFramework()
{
    // The framework document goes with this document: the extensions get their close event.
    if (qe::shell::CFrameworkDoc* framework = FrameworkDoc(); framework && framework->GetPathName() == GetFilename()) {
        // Removed first, so that nothing done during the close can call back into a document that
        // is going away.
        framework->SetModifiedCallback(nullptr);
        App()->CloseFrameworkDoc();
    }
}

bool CDRFrameworkDoc::OnCloseDocument()
{
    // The wx part runs while the framework document still exists, since it can call Modify, which
    // looks that document up. The result of the wx part is returned unchanged.
    const bool closed = wxDocument::OnCloseDocument();
    CloseFramework();
    return closed;
}

void CDRFrameworkDoc::DestroyAllViews()
{
    // In wx a document whose last view goes is deleted by OnChangedViewList. The flag holds that
    // call back while the frames close, and without it this object could be destroyed inside its
    // own loop. The loop runs over a copy of the view list, because closing frames shortens the
    // real one.
    m_keepWithoutViews = true;
    for (wxView* view : GetViewsVector())
        if (wxWindow* frame = view->GetFrame())
            frame->Close(true);
    m_keepWithoutViews = false;
}

void CDRFrameworkDoc::OnChangedViewList()
{
    if (!m_keepWithoutViews)
        qe::shell::CFrameworkDocument::OnChangedViewList();
}

void CDRFrameworkDoc::ShowWindow()
{
    wxView* view = GetFirstView();
    if (!view) {
        // Makes the view through the template, which also creates its frame. The title was last
        // set when there was no frame to label, so it is applied again for the new one.
        view = GetDocumentTemplate() ? GetDocumentTemplate()->CreateView(this, 0) : nullptr;
        if (!view)
            return;
        TitleFromFramework();
    }
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
        child->Activate();
}

bool CDRFrameworkMDIChild::Show(bool show)
{
    // Maximises when no child is active yet or when this child is the active one. A second child
    // shown beside another active one keeps its size.
    wxAuiMDIParentFrame* parent = GetMDIParentFrame();
    if (show && parent && (!parent->GetActiveChild() || parent->GetActiveChild() == this))
        Maximize(true);
    return qe::shell::CFrameworkChildFrame::Show(show);
}

void CDRFrameworkView::OnUpdate(wxView* sender, wxObject* hint)
{
    // The base fills the tree first, so an empty root afterwards means that there are no elements.
    // Only direct children are counted: 0 adds the hint line, and a later update that finds this
    // line counts 1 and adds no second one.
    qe::shell::CFrameworkView::OnUpdate(sender, hint);
    wxTreeCtrl* tree = GetTree();
    if (tree && tree->GetRootItem().IsOk() && tree->GetChildrenCount(tree->GetRootItem(), false) == 0)
        tree->AppendItem(tree->GetRootItem(), "The project has no resources yet: the HMI designer adds them");
}

qe::shell::CFrameworkChildFrame* CDRFrameworkView::MakeChildFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                                                  const wxString& title)
{
    return new CDRFrameworkMDIChild(doc, this, parent, title);
}

wxDocTemplate* CreateResourcesTemplate(wxDocManager& manager)
{
    // The template's constructor registers it with the manager, which then owns it. The class
    // infos let wx create document and view by itself, which needs the dynamic class macros at the
    // top.
    return new wxDocTemplate(&manager, "Resources", wxString("*.") + kExtension, "", kExtension, "CDRFrameworkDoc",
                             "CDRFrameworkView", CLASSINFO(CDRFrameworkDoc), CLASSINFO(CDRFrameworkView),
                             wxTEMPLATE_INVISIBLE);
}

CDRFrameworkDoc* FindResourcesDocument(wxDocManager& manager)
{
    for (wxDocument* doc : manager.GetDocumentsVector())
        if (auto* resources = dynamic_cast<CDRFrameworkDoc*>(doc))
            return resources;
    return nullptr;
}

CDRFrameworkDoc* OpenResourcesDocument(wxDocManager& manager, const std::wstring& projectPath)
{
    if (CDRFrameworkDoc* open = FindResourcesDocument(manager))
        return open;
    // Reuses a registered template, recognised by its document class, so that opening one project
    // after another does not pile up templates in the manager.
    wxDocTemplate* docTemplate = nullptr;
    for (wxDocTemplate* candidate : manager.GetTemplatesVector())
        if (candidate->GetDocClassInfo() == CLASSINFO(CDRFrameworkDoc))
            docTemplate = candidate;
    if (!docTemplate)
        docTemplate = CreateResourcesTemplate(manager);
    // CreateDocument only makes and registers the document; loading is the separate OnOpenDocument
    // call below.
    wxDocument* doc = docTemplate->CreateDocument(projectPath, wxDOC_SILENT);
    auto* resources = dynamic_cast<CDRFrameworkDoc*>(doc);
    if (!resources)
        return nullptr;
    if (!resources->OnOpenDocument(projectPath)) {
        // Creation put the document in the manager's list, so it is taken out before the delete;
        // the destructor then closes a framework document left under this path.
        manager.RemoveDocument(resources);
        delete resources;
        return nullptr;
    }
    return resources;
}
