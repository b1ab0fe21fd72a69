/*
 * Ties an editor's document to the PLC object or module behind its pseudo path, and keeps titles,
 * views and the main frame in step with its state. Opening resolves the object first; a POU then
 * loads its variables with a snapshot, which a save renews and a discard puts back. Closing runs
 * from the owned objects' documents to the document's own save question, then to the closing
 * messages around the real close. The rest builds the two-row splitter child and answers its
 * position messages. The main frame is looked up afresh for each use, so most paths also have a
 * course without one.
 */
#include "Dravonix/shell/gui/DocumentBases.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/splitter.h>

#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/shell/core/ChildFrameRules.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDocumentRO, qe::shell::CPseudoDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CPOUDocument, CDocumentRO);

namespace {
// Null while there is no application object or when the top window is of another class; callers
// test the result.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}
} // namespace

// ---- CDocumentRO

void CDocumentRO::SetReadOnly(bool readOnly)
{
    // The lock wins over the argument: locked, SetReadOnly(false) still leaves true. SetLocked
    // alone changes neither this flag nor the views, so the lock shows in IsReadOnly only after
    // the next call here.
    m_readOnly = m_locked || readOnly;
    unsigned char value = m_readOnly ? 1 : 0;
    // The hint and its byte live on this stack frame, so a view has to read the value during the
    // update and must not keep the pointer.
    CDocHint hint(kHintReadOnly, &value);
    UpdateAllViews(nullptr, &hint);
}

void CDocumentRO::SetModifiedFlag(bool modified)
{
    // Only the step from clean to modified gets past here with true, so repeated edits send
    // WM_DOC_MODIFIED once. Clearing the flag runs through each time and refreshes the titles.
    if (modified && IsModified())
        return;
    // The call must name the base: this class's Modify forwards to SetModifiedFlag, and an
    // unqualified call would recurse.
    qe::shell::CPseudoDocument::Modify(modified);
    UpdateTitle();
    if (modified)
        SendFrameMessage(WM_DOC_MODIFIED, 0, 1);
}

void CDocumentRO::SendFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(message, wParam, lParam);
}

std::wstring CDocumentRO::FrameLabel() const
{
    return BuildTitle() + (IsModified() ? L" *" : L"");
}

void CDocumentRO::UpdateTitle()
{
    // The document takes the bare title, while the frames of its views take the label with the
    // mark: "Pump" here, "Pump *" there once modified.
    SetTitle(BuildTitle());
    const std::wstring label = FrameLabel();
    for (wxObject* item : GetViews())
        if (wxWindow* frame = static_cast<wxView*>(item)->GetFrame())
            frame->SetLabel(label);
}

bool CDocumentRO::DoOpenDocument(const wxString& file)
{
    // An object wins over a module, and the module is looked up only when no object matches. After
    // a successful open exactly one of the two pointers is set.
    CMainFrame* frame = Frame();
    m_object = frame ? frame->ObjectOfDocPath(file.ToStdWstring()) : nullptr;
    // The global variables of a module are named by the module.
    m_module = frame && !m_object ? frame->DocPaths().ResolveModule(file.ToStdWstring()) : nullptr;
    if (!m_object && !m_module)
        return false;
    m_plainTitle = m_object ? m_object->GetName() : L"Global variables";
    SetTitle(BuildTitle());
    return true;
}

// ---- CPOUDocument

bool CPOUDocument::DoOpenDocument(const wxString& file)
{
    // The base has to run first: it fills m_object, from which the POU is taken below. For a
    // global variables document that pointer is null, the cast gives null and no variables data is
    // made.
    if (!CDocumentRO::DoOpenDocument(file))
        return false;
    // The variables data of the POU, with the snapshot a discard puts back. An SFC action's or transition's
    // document shows its chart's variables: it gets none of its own.
    CMainFrame* frame = Frame();
    auto* pou = dynamic_cast<CPlcProgram*>(m_object);
    if (frame && pou && !pou->HasSFCParent()) {
        m_vars = std::make_unique<CPLCVarsDocument>(frame->GetPrjManager(), &frame->Services());
        m_vars->SetOwner(this);
        // A failed load only drops the variables data. The document still opens, and GetVarsData
        // then answers null.
        if (!m_vars->LoadFromPOU(pou, true))
            m_vars.reset();
    }
    // The child frame was made before the document found its object: its local-variables pane follows now.
    for (wxObject* item : GetViews())
        if (auto* child = dynamic_cast<CPOUChild*>(static_cast<wxView*>(item)->GetFrame()))
            child->LocalVarsDataReady();
    return true;
}

bool CPOUDocument::DoSaveDocument(const wxString& file)
{
    // The snapshot is renewed only after a successful save, so a later discard goes back to the
    // last saved state; a failed save keeps the older snapshot.
    if (!CDocumentRO::DoSaveDocument(file))
        return false;
    if (m_vars)
        m_vars->TakeWorkingCopy();
    return true;
}

void CPOUDocument::UpdateVarsViews(int hint, void* object)
{
    CDocHint update(hint, object);
    UpdateAllViews(nullptr, &update);
    // The walk goes over a copy of the list, because a view that attaches or detaches itself while
    // handling the hint would invalidate the iterators of the member.
    for (CPLCVarsView* view : std::vector<CPLCVarsView*>(m_varsViews))
        view->OnVarsHint(hint, object);
}

CPOUDocument::~CPOUDocument()
{
    // The destructor's body runs before the members are destroyed, so m_vars still exists while
    // the views let go of it. The copy allows a view to detach itself meanwhile.
    for (CPLCVarsView* view : std::vector<CPLCVarsView*>(m_varsViews))
        view->ReleaseData();
}

void CPOUDocument::AttachVarsView(CPLCVarsView* view)
{
    // Null and a view already in the list are ignored, so attaching twice does not bring a hint
    // twice.
    if (view && std::find(m_varsViews.begin(), m_varsViews.end(), view) == m_varsViews.end())
        m_varsViews.push_back(view);
}

void CPOUDocument::DetachVarsView(CPLCVarsView* view)
{
    m_varsViews.erase(std::remove(m_varsViews.begin(), m_varsViews.end(), view), m_varsViews.end());
}

void CPOUDocument::OnVarsActivePOU(const std::wstring& pouName)
{
    // The message carries a bare pointer into the caller's string, good for the length of this
    // direct call; a receiver that needs the name later has to copy it.
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(ids::WM_APP_ACTIVEPOU, 0, reinterpret_cast<qe::LPARAM>(pouName.c_str()));
}

std::wstring CPOUDocument::GetOwnerPOUName() const
{
    return m_object ? m_object->GetName() : std::wstring();
}

void CPOUDocument::DiscardVarsChanges()
{
    // Without variables data, or when the snapshot is not put back, the document keeps the object
    // it has.
    if (!m_vars || !m_vars->StoreWorkingCopy())
        return;
    // Putting the snapshot back can leave the data with another POU object, so the document's
    // pointer follows it; titles and the closing message use that pointer.
    if (m_vars->GetPOU())
        m_object = m_vars->GetPOU();
}

void CPOUDocument::SetInstancePath(const std::wstring& path)
{
    m_instancePath = path;
    UpdateTitle();
}

namespace {
CDebugSymbolTable* DebugSymbols()
{
    CMainFrame* frame = Frame();
    return frame && frame->GetPrjManager() ? frame->GetPrjManager()->GetDebugSymbolTable() : nullptr;
}
} // namespace

std::wstring CPOUDocument::BuildTitle() const
{
    // The object's current name goes before the title stored at opening, so a rename shows at the
    // next title update. Without debug symbols the raw path is appended: object "Pump" with path
    // "Main.P1" gives "Pump - Main.P1".
    std::wstring title = m_object ? m_object->GetName() : m_plainTitle;
    if (!m_instancePath.empty()) {
        const CDebugSymbolTable* symbols = DebugSymbols();
        title += L" - " + (symbols ? symbols->GetInstanceNameToView(m_instancePath) : m_instancePath);
    }
    return title;
}

std::wstring CPOUDocument::GetDocDescription() const
{
    return m_object ? m_object->GetName() + L" " + m_object->TypeName() : L"";
}

std::wstring CPOUDocument::GetFullPath() const
{
    if (const auto* program = dynamic_cast<const CPlcProgram*>(m_object))
        return program->GetFullPOUName();
    return m_object ? m_object->GetName() : L"";
}

std::wstring CPOUDocument::GetInstancePath(std::wstring* ownerPath, std::wstring* variable) const
{
    // The outputs are written only after a successful split. In the other cases they keep what the
    // caller put in, so callers should pass empty strings.
    if ((ownerPath || variable) && !m_instancePath.empty())
        if (const CDebugSymbolTable* symbols = DebugSymbols()) {
            std::wstring var, scope;
            if (symbols->SplitVarPath(m_instancePath, var, scope)) {
                if (ownerPath)
                    *ownerPath = scope;
                if (variable)
                    *variable = var;
            }
        }
    return m_instancePath;
}

std::wstring CPOUDocument::GetRootObjectName() const
{
    std::wstring name = GetFullPath();
    if (name.empty() && m_object)
        name = m_object->GetName();
    // The case is normalised before the cut, since the result serves as a key for the symbol table
    // lookups. "A/B" gives "A"; without a slash find answers npos and substr keeps the whole name.
    name = CPlcObject::CaseTransformString(name);
    return name.substr(0, name.find(L'/'));
}

std::wstring CPOUDocument::GetWatchExpression(const std::wstring& name) const
{
    if (!m_object)
        return L"";
    if (m_object->GetObjType() == PLCOBJ_PROGRAM) {
        CDebugSymbolTable* symbols = DebugSymbols();
        const std::vector<CResolvedSymbol> found =
            symbols ? symbols->FindSymbol(name, GetRootObjectName()) : std::vector<CResolvedSymbol>();
        // The first match decides; an empty result or an entry without a symbol yields no
        // expression.
        if (found.empty() || !found.front().symbol)
            return L"";
        const CSymbol& symbol = *found.front().symbol;
        return symbol.scope.empty() ? symbol.Name() : symbol.path;
    }
    // A block's variable exists once per instance, so without an instance path there is nothing
    // definite to watch. With path "Main.P1" and name "Level" the text before normalising is
    // "Main.P1.Level".
    if (m_object->GetObjType() == PLCOBJ_FUNCTIONBLOCK && !m_instancePath.empty())
        return CPlcObject::CaseTransformString(m_instancePath + L"." + name);
    return L"";
}

std::vector<std::wstring> CPOUDocument::GetFuncBlockInstances() const
{
    const CDebugSymbolTable* symbols = DebugSymbols();
    if (!symbols || !m_object)
        return {};
    if (m_object->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        return symbols->GetFuncBlockInstances(GetRootObjectName());
    if (m_object->GetObjType() == PLCOBJ_METHOD) {
        // A method has no instances of its own, so its owner's are asked for. A method without an
        // owner is reported as an internal error and answered with an empty list.
        if (!m_object->GetOwner()) {
            ProgramError("POUDocument", __LINE__, L"a method without its function block");
            return {};
        }
        return symbols->GetFuncBlockInstances(CPlcObject::CaseTransformString(m_object->GetOwner()->GetName()));
    }
    return {};
}

bool CPOUDocument::CloseChildDocuments(bool discard)
{
    if (!m_object)
        return true;
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return true;
    // Candidates are gathered before any question is asked. Only direct ownership counts, and
    // another document on this same object is not a child.
    std::vector<CPOUDocument*> children;
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (auto* pou = dynamic_cast<CPOUDocument*>(doc);
            pou && pou != this && pou->m_object && pou->m_object != m_object && pou->m_object->GetOwner() == m_object)
            children.push_back(pou);
    for (CPOUDocument* child : children) {
        // All children are asked before the first close is queued, so a refusal here leaves every
        // one of them open.
        if (!discard && !child->OnSaveModified())
            return false;
        // Clearing the flag through the base sends no frame message and keeps the close queued
        // below from asking the save question again.
        child->qe::shell::CPseudoDocument::Modify(false);
    }
    // The children close once this call is over: the document manager's walk over its list (closing all
    // documents) does not expect one document to delete another under it.
    for (CPOUDocument* child : children) {
        child->m_closePending = true;
        wxTheApp->CallAfter([manager, child] {
            const auto docs = manager->GetDocumentsVector();
            // The child may be deleted before this runs, so the list is searched by address first
            // and the pointer is followed only when found. The flag then tells the child from a
            // newer document at the same address, which starts with false.
            if (std::find(docs.begin(), docs.end(), child) != docs.end() && child->m_closePending)
                manager->CloseDocument(child, true);
        });
    }
    return true;
}

bool CPOUDocument::OnSaveModified()
{
    // A clean document agrees without a question. On No the model is restored before the flag is
    // cleared, and the base call avoids a title update.
    return !IsModified() || SaveModifiedAsking(*this, BuildTitle(), [this] {
        DiscardVarsChanges();
        CPseudoDocument::Modify(false);
    });
}

bool SaveModifiedAsking(wxDocument& doc, const std::wstring& title, const std::function<void()>& dropChanges)
{
    CMainFrame* frame = Frame();
    // Without a main frame nobody can be asked and the answer counts as No: the changes are
    // dropped and the close goes on.
    const int answer = frame ? frame->AskBox(L"Save changes to " + title + L"?",
                                             qe::shell::kMbYesNoCancel | qe::shell::kMbIconQuestion)
                             : qe::shell::kIdNo;
    if (answer == qe::shell::kIdCancel)
        return false;
    // A failed save returns false like Cancel, so the caller keeps the document open and the
    // changes are not lost.
    if (answer == qe::shell::kIdYes)
        return doc.Save();
    dropChanges();
    return true;
}

bool CPOUDocument::Close()
{
    // The owned objects' documents agree first, then this one. Either refusal ends the close
    // before the frame hears of it.
    if (!CloseChildDocuments(false) || !OnSaveModified())
        return false;
    CMainFrame* frame = Frame();
    // Sent while the document still exists, and after the save question, because a discard may
    // have replaced m_object. The closed message below carries no object and goes out whatever
    // OnCloseDocument answers.
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSING, 0, reinterpret_cast<qe::LPARAM>(m_object));
    const bool closed = OnCloseDocument();
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSED, 0, 0);
    return closed;
}

// ---- the splitter child of the macro editors

class CMDISplitterChild : public CMDIChildImpl {
public:
    CMDISplitterChild(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent) : CMDIChildImpl(doc, view, parent) {}
    wxSplitterWindow* m_splitter = nullptr;
    // Stays -1 until WM_APP_SAVESPLITTERPOS stores the sash position; WM_APP_GETSPLITTERPOS hands
    // it out as it is.
    int m_savedUpper = -1;
};

CMDISplitterChild* MakeSplitterChild(wxDocument* doc, wxView* view,
                                     const std::function<wxWindow*(wxWindow* parent)>& makeLower)
{
    // Without a fitting top window nothing is built and makeLower is not called.
    auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp->GetTopWindow());
    if (!parent)
        return nullptr;
    auto* child = new CMDISplitterChild(doc, view, parent);
    child->m_splitter = new wxSplitterWindow(child, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxSP_LIVE_UPDATE | wxSP_3DSASH, "macroSplitter");
    auto* upper = new CEmptyPane(child->m_splitter, wxID_ANY, "The macro's variables show here with their editor",
                                 "macroVariables");
    // The lower window has to be created with the splitter as its parent, as the upper one is,
    // since a splitter arranges only its own children.
    wxWindow* lower = makeLower(child->m_splitter);
    // A minimum above zero also stops the user from dragging the sash to the edge and so removing
    // a row.
    child->m_splitter->SetMinimumPaneSize(20);
    child->m_splitter->SplitHorizontally(upper, lower);
    // Height changes are shared equally: a child that grows by 100 pixels gives 50 to each row.
    child->m_splitter->SetSashGravity(0.5);
    return child;
}

wxSplitterWindow* SplitterOf(CMDISplitterChild* child)
{
    return child ? child->m_splitter : nullptr;
}

std::intptr_t SplitterChildMessage(CMDISplitterChild* child, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    if (!child || !child->m_splitter)
        return 0;
    switch (message) {
    case WM_APP_GETSPLITTERPOS:
        // A null output pointer is tolerated; the answer is the same with or without it.
        if (auto* out = reinterpret_cast<int*>(lParam))
            *out = child->m_savedUpper;
        return childframe::kSplitterPosAnswer;
    case WM_APP_SETSPLITTERPOS:
        // No value from the height rule leaves the sash where it is.
        if (const std::optional<int> height =
                childframe::SplitterRowHeight(static_cast<unsigned>(wParam), child->m_splitter->GetClientSize().y)) {
            child->m_splitter->SetSashPosition(*height);
            // Lays the rows out at once instead of at the next idle time.
            child->m_splitter->UpdateSize();
        }
        return 0;
    case WM_APP_SAVESPLITTERPOS:
        child->m_savedUpper = child->m_splitter->GetSashPosition();
        return 0;
    default:
        return 0;
    }
}

wxIMPLEMENT_DYNAMIC_CLASS(CMacroStandInView, wxView);

bool CMacroStandInView::OnCreate(wxDocument* doc, long)
{
    const wxString type = doc->GetDocumentTemplate() ? doc->GetDocumentTemplate()->GetDescription() : wxString();
    // The lambda captures the local type by reference, which holds because MakeSplitterChild runs
    // it before returning and does not keep it.
    m_child = MakeSplitterChild(doc, this, [&](wxWindow* parent) {
        return new CEmptyPane(parent, wxID_ANY, wxString::Format("The %s editor is not part of this version", type),
                              "editorStandIn");
    });
    if (!m_child)
        return false;
    SetFrame(m_child);
    m_child->Show();
    // The rows share the child's height until the editor asks for another.
    m_child->m_splitter->SetSashPosition(m_child->GetClientSize().y / 2);
    return true;
}

void CMacroStandInView::OnUpdate(wxView*, wxObject* hint)
{
    // The sender passes the address of its own view pointer and reads it after the update; null
    // means that no view answered.
    if (auto* docHint = dynamic_cast<CDocHint*>(hint); docHint && docHint->hint == kHintFocusView && docHint->data)
        *static_cast<wxView**>(docHint->data) = this;
}

bool CMacroStandInView::OnClose(bool deleteWindow)
{
    // The base asks the document to close, which may bring the save question; a refusal leaves
    // view and frame as they are.
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        // Cleared so that the view does not go on pointing to a frame already given up for
        // destruction.
        SetFrame(nullptr);
    }
    return true;
}
