#include "Dravonix/shell/gui/ChildFrames.h"

#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/languages/gui/SFCDocLink.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcObject.h"

#include <wx/weakref.h>

namespace {
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

bool IsPouExtension(const wxString& extension)
{
    for (const char* pou : {"$$IL$$", "$$ST$$", "$$FBD$$", "$$LD$$", "$$SFC$$", "$$LD2$$"})
        if (extension.IsSameAs(pou, false))
            return true;
    return false;
}
} // namespace

// ---- CMDIChildImpl

CMDIChildImpl::CMDIChildImpl(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
{
    // Made in two steps so that the window, realised while it is made, is already this class (below).
    Create(doc, view, parent, wxID_ANY, doc ? doc->GetUserReadableName() : wxString());
}

#ifdef __WXGTK__
void CMDIChildImpl::GTKHandleRealized()
{
    // A tab's child frame is a plain child window: the top-level window's handling (decorations, the resize
    // grip) took its widget for a GtkWindow, and GTK warned of the invalid cast at every editor opened.
    wxWindow::GTKHandleRealized();
}
#endif

bool CMDIChildImpl::Show(bool show)
{
    // The child is the parent's active one from its creation on when it is the first.
    wxAuiMDIParentFrame* parent = GetMDIParentFrame();
    if (show && parent && (!parent->GetActiveChild() || parent->GetActiveChild() == this)) {
        Maximize(true);
        m_openedMaximised = IsMaximized();
    }
    return EditorChildBase::Show(show);
}

wxString EditorHelpTopic(const wxString& extension)
{
    static const std::pair<const char*, const char*> kTopics[] = {
        {"$$ST$$", "STEditor"},         {"$$MACST$$", "STEditor"},       {"$$IL$$", "ILEditor"},
        {"$$MACIL$$", "ILEditor"},      {"$$FBD$$", "FBDEditor"},        {"$$LD$$", "LDEditor"},
        {"$$LD2$$", "LD2Editor"},       {"$$SFC$$", "SFCEditor"},        {"$$VARS$$", "GlobalVariables"},
        {"$$STRUCT$$", "DataTypes"},    {"$$ENUM$$", "DataTypes"},       {"$$SUBRANGE$$", "DataTypes"},
        {"$$TYPEDEF$$", "DataTypes"},   {"$$MTHDPROT$$", "DataTypes"},   {"$$RESOURCES$$", "Project"},
    };
    for (const auto& [suffix, topic] : kTopics)
        if (extension.IsSameAs(suffix, false))
            return topic;
    // Plain text files, whatever their extension; an SFC code document names its language's suffix above.
    return extension.StartsWith("$$") ? wxString() : wxString("TextEditor");
}

wxString CMDIChildImpl::GetHelpTextAtPoint(const wxPoint& point, wxHelpEvent::Origin origin) const
{
    const wxString own = EditorChildBase::GetHelpTextAtPoint(point, origin);
    if (!own.empty())
        return own;
    wxDocument* doc = GetDocument();
    const wxDocTemplate* docTemplate = doc ? doc->GetDocumentTemplate() : nullptr;
    return docTemplate ? EditorHelpTopic(docTemplate->GetDefaultExtension()) : wxString();
}

// ---- CPOUChild

CPOUChild::CPOUChild(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent) : CMDIChildImpl(doc, view, parent)
{
    Bind(wxEVT_ACTIVATE, &CPOUChild::OnActivate, this);
}

bool CPOUChild::Show(bool show)
{
    const bool shown = CMDIChildImpl::Show(show);
    // The tab was activated while it was being made, before this child listened.
    if (show && GetMDIParentFrame() && GetMDIParentFrame()->GetActiveChild() == this)
        Activated();
    return shown;
}

void CPOUChild::OnActivate(wxActivateEvent& event)
{
    event.Skip(); // the document framework activates the view
    if (event.GetActive())
        Activated();
    else
        Deactivated();
}

void CPOUChild::Activated()
{
    CMainFrame* frame = Frame();
    if (m_closing || !frame)
        return;
    // The POU's variables view over its document's variables data; the action or transition code of a chart shows
    // the chart's, and a POU without data shows the slot naming where its variables are. The child is shown before its
    // document found its object: a slot made then gives way to the view once the data is there.
    auto* doc = dynamic_cast<CPOUDocument*>(GetDocument());
    CPLCVarsDocument* data = doc ? doc->GetVarsData() : nullptr;
    // A chart's action or transition code shows the variables of the chart (of the outermost chart when nested).
    CPOUDocument* owner = doc;
    while (owner && !data) {
        auto* link = dynamic_cast<CSFCCodeTemplateLink*>(owner->GetDocumentTemplate());
        owner = link ? dynamic_cast<CPOUDocument*>(link->GetChartDocument()) : nullptr;
        data = owner ? owner->GetVarsData() : nullptr;
    }
    if (m_localVars && data && !dynamic_cast<CPLCVarsView*>(m_localVars)) {
        if (frame->GetLocalVarsView() == m_localVars)
            frame->ParkLocalVarsPane();
        wxWindow* slot = m_localVars;
        m_localVars = nullptr;
        slot->Destroy();
    }
    if (!m_localVars) {
        wxWindow* made = nullptr;
        if (data) {
            auto* view = new CPLCVarsView(this, data, frame->GetPrjManager());
            owner->AttachVarsView(view);
            // The document can go before the view: closing an editor deletes its document, and the view, a child
            // of this frame, is destroyed with the frame after it.
            view->Bind(wxEVT_DESTROY, [owner = wxWeakRef<CPOUDocument>(owner), view](wxWindowDestroyEvent& e) {
                e.Skip();
                if (e.GetWindow() == view && owner)
                    owner->DetachVarsView(view);
            });
            made = view;
        } else {
            made = new CEmptyPane(this, wxID_ANY, "The local variables are edited here", "localVariables");
        }
        made->Hide();
        made->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            e.Skip();
            if (e.GetWindow() == m_localVars)
                m_localVars = nullptr;
        });
        m_localVars = made;
    }
    if (auto* slot = dynamic_cast<CEmptyPane*>(m_localVars))
        if (CPlcObject* object = doc ? doc->GetPLCObject() : nullptr)
            slot->SetHint(wxString::Format("The local variables of %s are edited here", wxString(object->GetName())));
    frame->ShowLocalVarsView(m_localVars);
    m_live = frame->GetPrjManager() && frame->GetPrjManager()->GetLiveDebugState();
}

void CPOUChild::LocalVarsDataReady()
{
    wxAuiMDIParentFrame* parent = GetMDIParentFrame();
    if (parent && parent->GetActiveChild() == this)
        Activated();
}

void CPOUChild::Deactivated()
{
    m_live = false;
    CMainFrame* frame = Frame();
    if (!frame || !m_localVars || frame->GetLocalVarsView() != m_localVars)
        return;
    const int height = frame->GetLocalVarsPaneHeight();
    if (height != -1)
        m_savedPaneHeight = height;
    // The pane stays where it is for the next editor (it closes once no editor is left).
    frame->ParkLocalVarsPane();
    if (m_localVars)
        m_localVars->Hide();
}

std::intptr_t CPOUChild::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case WM_APP_LIVEDEBUG:
        return OnLiveDebugChanged(lParam);
    case WM_APP_SETDEBUGMARK:
    case WM_APP_GETTRIGGERPOS:
        // The editor's window answers (the first of this child's windows that takes frame messages).
        for (wxWindow* child : GetChildren())
            if (auto* editor = dynamic_cast<IFrameMessageWindow*>(child); editor && child != m_localVars)
                return editor->OnFrameMessage(message, wParam, lParam);
        return 0;
    case WM_APP_FOCUSVIEW:
        for (wxWindow* child : GetChildren())
            if (child != m_localVars) {
                child->SetFocus();
                break;
            }
        return 0;
    default:
        return 0;
    }
}

std::intptr_t CPOUChild::OnLiveDebugChanged(std::intptr_t lParam)
{
    wxAuiMDIParentFrame* parent = GetMDIParentFrame();
    m_live = parent && parent->GetActiveChild() == this && !IsIconized() && lParam == 1;
    return 1;
}

bool CPOUChild::Destroy()
{
    m_closing = true;
    if (m_localVars) {
        Deactivated();
        m_localVars->Destroy();
        m_localVars = nullptr;
    }
    return CMDIChildImpl::Destroy();
}

CPOUDocument* CPOUChild::GetPOUDocument() const
{
    auto* doc = dynamic_cast<CPOUDocument*>(GetDocument());
    if (!doc)
        ProgramError("POUChild", __LINE__, L"the child's document is no POU document");
    return doc;
}

CPlcObject* CPOUChild::GetPOUObject() const
{
    CPOUDocument* doc = GetPOUDocument();
    CPlcObject* object = doc ? doc->GetPLCObject() : nullptr;
    if (doc && !object)
        ProgramError("POUChild", __LINE__, L"the POU document has no object");
    return object;
}

// ---- CPLCVarsMDIChild

CPLCVarsMDIChild::CPLCVarsMDIChild(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CMDIChildImpl(doc, view, parent)
{}

wxDocument* CPLCVarsMDIChild::GetActiveDocument() const
{
    // The variables grid's view is the child's view; its document is the child's active one.
    wxView* view = GetView();
    return view && view->GetDocument() ? view->GetDocument() : GetDocument();
}

CMDIChildImpl* MakeEditorChild(wxDocument* doc, wxView* view)
{
    auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!parent || !doc)
        return nullptr;
    const wxString extension = doc->GetDocumentTemplate() ? doc->GetDocumentTemplate()->GetDefaultExtension() : "";
    if (IsPouExtension(extension))
        return new CPOUChild(doc, view, parent);
    if (extension.IsSameAs("$$VARS$$", false))
        return new CPLCVarsMDIChild(doc, view, parent);
    return new CMDIChildImpl(doc, view, parent);
}
