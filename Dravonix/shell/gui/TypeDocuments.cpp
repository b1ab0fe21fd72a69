/*
 * Opens, edits, saves and closes the five kinds of type definition, each as a document with one
 * shared view class. A document's kind picks the data object in DoOpenDocument, and the hint sent
 * at the end of the load makes the view build its grid over that data. Saving goes through the
 * data object, which can have the document swap the project's definition by ReplaceDefinition. The
 * data is shared between document and grid window, because the window is destroyed later; both
 * sides clear their pointers when one goes. The main frame is told by window messages about saves
 * and about some of the closes.
 */
#include "Dravonix/shell/gui/TypeDocuments.h"

#include <wx/app.h>

#include "Dravonix/decl/gui/TypeGridView.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"

// Abstract, so wx cannot create it by its class info; the five concrete classes below can be
// created that way.
wxIMPLEMENT_ABSTRACT_CLASS(CTypeDoc, CDocumentRO);
wxIMPLEMENT_DYNAMIC_CLASS(CStructDoc, CTypeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CEnumDoc, CTypeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CSubrangeDoc, CTypeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CTypeDefDoc, CTypeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CMethodPrototypeDoc, CTypeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CTypeDocView, wxView);

namespace {
constexpr int kCmdVarInsert = 33124, kCmdVarDelete = 33125;

CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The project is read-only or in the debug state (nothing is saved, nothing asked).
bool ProjectLocked()
{
    CMainFrame* frame = Frame();
    CPrjManager* prj = frame ? frame->GetPrjManager() : nullptr;
    // No frame or no project manager also counts as locked, so nothing is saved without a project
    // to save to.
    return !prj || prj->IsReadOnly() || prj->GetDebugState();
}

// The name serves the trace line in DoSaveDocument. The default branch stands for the method
// prototype.
const wchar_t* DocClassName(TypeEditorKind kind)
{
    switch (kind) {
    case TypeEditorKind::Struct:
        return L"CStructDoc";
    case TypeEditorKind::Enum:
        return L"CEnumDoc";
    case TypeEditorKind::Subrange:
        return L"CSubrangeDoc";
    case TypeEditorKind::TypeDef:
        return L"CTypeDefDoc";
    default:
        return L"CMethodPrototypeDoc";
    }
}

// The type grid as the frame's broadcasts reach it: a renamed definition refreshes the title and, for a
// prototype, its result rows. The window is destroyed after its document: it keeps the data alive until then
// (events the grid posted may still read it) and forgets the document when the view closes.
class CTypeEditorWindow : public CTypeGridView, public IFrameMessageWindow {
public:
    CTypeEditorWindow(wxWindow* parent, CTypeDoc& doc)
        : CTypeGridView(parent, doc.GetTypeData()), m_doc(&doc), m_data(doc.ShareTypeData())
    {
    }
    void Forget() { m_doc = nullptr; }
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        // For this message lParam carries the renamed object. Other messages, and any that arrive
        // after Forget, are answered with 0.
        if (message != WM_APP_DEFRENAMED || !m_doc)
            return 0;
        m_doc->UpdateTitle();
        // OnObjectChanged is true only for a prototype whose rows are affected, so the other kinds
        // refresh the title without a grid update.
        if (m_doc->OnObjectChanged(reinterpret_cast<CPlcObject*>(lParam)))
            Grid().Update(-1, -1);
        return 0;
    }

private:
    CTypeDoc* m_doc;
    std::shared_ptr<CTypeGridData> m_data;
};
} // namespace

// ---- the document

CTypeDoc::~CTypeDoc()
{
    // The grid window may still hold the data, so its pointer back to this document is cleared
    // before the document disappears.
    if (m_data)
        m_data->SetOwner(nullptr);
}

bool CTypeDoc::IsTypeReadOnly() const
{
    return IsReadOnly() || ProjectLocked();
}

void CTypeDoc::SetTypeModified(bool modified)
{
    if (modified)
        SetModifiedFlag(true);
    else {
        // Clearing goes directly to CPseudoDocument, so the title has to be refreshed here by
        // hand.
        CPseudoDocument::Modify(false);
        UpdateTitle();
    }
}

void CTypeDoc::UpdateTypeViews(int hint, void* object)
{
    // The hint can live on the stack, since UpdateAllViews calls the views before it returns; a
    // view must not keep its address. A null sender means that no view is left out.
    CDocHint update(hint, object);
    UpdateAllViews(nullptr, &update);
}

bool CTypeDoc::ReplaceDefinition(CPlcObject* oldDefinition, CPlcObject* newDefinition)
{
    CMainFrame* frame = Frame();
    if (!frame || !frame->Services().ReplaceDefinition(oldDefinition, newDefinition))
        return false;
    // Only after the frame has replaced the definition does the document point to the new one; on
    // failure it stays with the old.
    SetPLCObject(newDefinition);
    return true;
}

bool CTypeDoc::DoOpenDocument(const wxString& file)
{
    // The base has to run first, because the cases below work on m_object and give up if it is
    // null.
    if (!CDocumentRO::DoOpenDocument(file))
        return false;
    CMainFrame* frame = Frame();
    if (!frame || !m_object)
        return false;
    CPrjManager* manager = frame->GetPrjManager();
    CFrameServicesIntf* services = &frame->Services();
    int hint = 0;
    switch (m_kind) {
    case TypeEditorKind::Struct: {
        auto data = std::make_unique<CStructDocument>(manager, services);
        // The new data sits in a local until it has accepted the object. A failure returns false
        // and leaves m_data untouched, and the same pattern holds for each kind.
        if (!data->TakeWorkingCopy(dynamic_cast<CPlcStruct*>(m_object)))
            return false;
        m_data = std::move(data);
        hint = TYPEHINT_OPEN_STRUCT;
        break;
    }
    case TypeEditorKind::Enum: {
        auto data = std::make_unique<CEnumDocument>(manager, services);
        if (!data->TakeWorkingCopy(dynamic_cast<CPlcEnum*>(m_object)))
            return false;
        m_data = std::move(data);
        hint = TYPEHINT_OPEN_ENUM;
        break;
    }
    case TypeEditorKind::Subrange:
    case TypeEditorKind::TypeDef: {
        const bool subrange = m_kind == TypeEditorKind::Subrange;
        // Subrange and type definition share a base class and go through Attach, which takes the
        // general object. The exact type is therefore checked here first, so that a mismatched
        // object never reaches it.
        std::unique_ptr<COneRowTypeData> data;
        if (subrange)
            data = std::make_unique<CSubrangeDocument>(manager, services);
        else
            data = std::make_unique<CTypeDefDocument>(manager, services);
        const bool fits = subrange ? dynamic_cast<CPlcSubrange*>(m_object) != nullptr
                                   : dynamic_cast<CPlcTypeDef*>(m_object) != nullptr;
        if (!fits || !data->Attach(m_object))
            return false;
        m_data = std::move(data);
        hint = subrange ? TYPEHINT_OPEN_SUBRANGE : TYPEHINT_OPEN_TYPEDEF;
        break;
    }
    case TypeEditorKind::MethodPrototype: {
        auto data = std::make_unique<CMethodPrototypeData>(manager, services);
        if (!data->TakeWorkingCopy(dynamic_cast<CPlcMethodPrototype*>(m_object)))
            return false;
        m_data = std::move(data);
        hint = TYPEHINT_OPEN_PROTOTYPE;
        break;
    }
    }
    // The order matters: the data must be in m_data and know its owner before the hint goes out,
    // because the view builds its grid on that hint and asks the document for its data.
    m_data->SetOwner(this);
    UpdateTitle();
    UpdateTypeViews(hint, m_data.get());
    return true;
}

std::wstring CTypeDoc::BuildTitle() const
{
    // A prototype's title comes from its data once loaded. Before that, and for the other kinds,
    // it is the object's name, or a general caption from the string table while there is no
    // object.
    if (m_kind == TypeEditorKind::MethodPrototype)
        if (auto* data = dynamic_cast<CMethodPrototypeData*>(m_data.get()))
            return data->Title();
    if (!m_object)
        return TypeString(m_kind == TypeEditorKind::Subrange ? typestr::kSubrangeDefs : typestr::kTypeDefs);
    return m_object->GetName();
}

std::wstring CTypeDoc::GetDocDescription() const
{
    switch (m_kind) {
    case TypeEditorKind::Subrange:
        return TypeString(typestr::kSubrangeDefs);
    case TypeEditorKind::TypeDef:
        // The caption depends on loaded data, so a type definition document without it falls back
        // to the general text.
        if (auto* data = dynamic_cast<CTypeDefDocument*>(m_data.get()))
            return data->Caption();
        return TypeString(typestr::kTypeDefs);
    default:
        return m_object ? m_object->TypeName() : BuildTitle();
    }
}

bool CTypeDoc::CanSave() const
{
    return IsModified() && !ProjectLocked();
}

bool CTypeDoc::DoSaveDocument(const wxString&)
{
    AltTraceIn0(2, (std::wstring(L"Entering ") + DocClassName(m_kind) + L"::OnFileSave").c_str());
    if (!m_data || ProjectLocked())
        return false;
    // The flag is cleared only after the data has saved. A refused save returns early, so the
    // document stays marked as changed and the frame gets no message.
    if (!m_data->Save())
        return false;
    SetTypeModified(false);
    // m_object is read after the save, so if ReplaceDefinition ran in between, the message carries
    // the new definition. An enumeration sends 0 in its place.
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1,
                               m_kind == TypeEditorKind::Enum ? 0 : reinterpret_cast<qe::LPARAM>(m_object));
    return true;
}

std::wstring CTypeDoc::SaveQuestion() const
{
    switch (m_kind) {
    case TypeEditorKind::Subrange:
        return TypeString(typestr::kSaveSubranges);
    case TypeEditorKind::TypeDef:
        return TypeString(typestr::kSaveTypedefs);
    default:
        // Only this question names the definition; the subrange and type definition texts are
        // taken as they stand.
        return FormatTranslatedString(typestr::kSaveChanges, nullptr, m_object ? m_object->GetName() : std::wstring());
    }
}

void CTypeDoc::DropChanges()
{
    // The structure, enumeration and prototype edits live only in the working copy; the subrange and type
    // definition put their backup back.
    if (m_data)
        m_data->Discard();
    // Runs even when no data was loaded, so the document never stays marked as changed after its
    // edits are dropped.
    SetTypeModified(false);
}

bool CTypeDoc::OnSaveModified()
{
    if (!IsModified())
        return true;
    // A read-only project, or one in the debug state, closes without asking and drops the edits.
    if (ProjectLocked()) {
        DropChanges();
        return true;
    }
    // Without a frame there is nobody to ask, and the answer counts as No: the edits are dropped
    // and the close goes on.
    CMainFrame* frame = Frame();
    const int answer = frame ? frame->AskBox(SaveQuestion(), qe::shell::kMbYesNoCancel | qe::shell::kMbIconQuestion)
                             : qe::shell::kIdNo;
    if (answer == qe::shell::kIdCancel)
        return false;
    // The result of Save is passed on, so a failed save stops the close and keeps the edits.
    if (answer == qe::shell::kIdYes)
        return Save();
    DropChanges();
    return true;
}

bool CTypeDoc::Close()
{
    // Structures and prototypes are closed step by step here, so that the frame hears of it before
    // and after; the other kinds use the base's close.
    const bool tellFrame = m_kind == TypeEditorKind::Struct || m_kind == TypeEditorKind::MethodPrototype;
    if (!tellFrame)
        return CDocumentRO::Close();
    // Asked before the first message: if the user cancels, the frame hears nothing of a close that
    // did not happen.
    if (!OnSaveModified())
        return false;
    CMainFrame* frame = Frame();
    // Taken before the close, so both messages carry the same pointer and no member is read after
    // OnCloseDocument.
    CPlcObject* object = m_object;
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSING, 0, reinterpret_cast<qe::LPARAM>(object));
    const bool closed = OnCloseDocument();
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSED, 0, reinterpret_cast<qe::LPARAM>(object));
    return closed;
}

bool CTypeDoc::OnObjectChanged(CPlcObject* object)
{
    // The cast is null for other kinds and for a document not yet loaded, and the answer is then
    // false.
    auto* data = dynamic_cast<CMethodPrototypeData*>(m_data.get());
    return data && data->OnDefinitionRenamed(object);
}

// ---- the view

CTypeDocView::CTypeDocView()
{
    // The view handles the insert and delete commands itself, each with an update handler that
    // enables or disables its menu entry.
    Bind(wxEVT_MENU, &CTypeDocView::OnCommand, this, kCmdVarInsert);
    Bind(wxEVT_MENU, &CTypeDocView::OnCommand, this, kCmdVarDelete);
    Bind(wxEVT_UPDATE_UI, &CTypeDocView::OnUpdateCommand, this, kCmdVarInsert);
    Bind(wxEVT_UPDATE_UI, &CTypeDocView::OnUpdateCommand, this, kCmdVarDelete);
}

bool CTypeDocView::OnCreate(wxDocument* doc, long)
{
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    // False tells wx that the view could not be made, either for want of a child frame or because
    // the document is not a type document.
    if (!child || !dynamic_cast<CTypeDoc*>(doc))
        return false;
    SetFrame(child);
    // The data is loaded after the view is made: the grid is built on the initial hint.
    child->Show();
    Activate(true);
    return true;
}

void CTypeDocView::OnUpdate(wxView*, wxObject* hint)
{
    auto* doc = dynamic_cast<CTypeDoc*>(GetDocument());
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    // A query rather than an update: data points to a view pointer supplied by the sender, and
    // this view writes itself there. It returns before a grid could be built.
    if (docHint && docHint->hint == kHintFocusView && docHint->data) {
        *static_cast<wxView**>(docHint->data) = this;
        return;
    }
    // The grid is made once, on the first update that finds both data and frame. Updates that come
    // earlier, while the document is still loading, end at the test below. The frame is the
    // window's parent and destroys it, so m_view does not own it.
    if (!m_view && doc && doc->GetTypeData() && GetFrame()) {
        m_view = new CTypeEditorWindow(GetFrame(), *doc);
        m_view->SetSize(GetFrame()->GetClientSize());
        GetFrame()->Layout();
    }
    if (!m_view)
        return;
    // A typed hint tells the grid what happened; any other update redraws all of it.
    if (docHint)
        m_view->OnTypeHint(docHint->hint, docHint->data);
    else
        m_view->Grid().Update(-1, -1);
}

void CTypeDocView::OnCommand(wxCommandEvent& event)
{
    if (!m_view)
        return;
    // The kind only selects the name in the trace line; anything that is not a structure is logged
    // as the enumeration frame.
    const bool structure = m_view->GetData() && m_view->GetData()->Kind() == TypeEditorKind::Struct;
    const std::wstring trace = std::wstring(L"Entering ") + (structure ? L"CStructFrame" : L"CEnumFrame") +
                               (event.GetId() == kCmdVarInsert ? L"::OnVarInsert" : L"::OnVarDelete");
    AltTraceIn0(2, trace.c_str());
    if (event.GetId() == kCmdVarInsert)
        m_view->OnInsert();
    else
        m_view->OnDelete(true);
}

void CTypeDocView::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // Only structures and enumerations have rows to insert or delete, so for the other three kinds
    // both commands stay disabled. For these two the grid decides: insert by CanInsert, delete by
    // CanDelete.
    const bool rows = m_view && m_view->GetData() &&
                      (m_view->GetData()->Kind() == TypeEditorKind::Struct || m_view->GetData()->Kind() == TypeEditorKind::Enum);
    event.Enable(rows && (event.GetId() == kCmdVarInsert ? m_view->CanInsert() : m_view->CanDelete()));
}

bool CTypeDocView::OnClose(bool deleteWindow)
{
    // The cast holds because OnUpdate is the only place that makes this window, and always as a
    // CTypeEditorWindow.
    if (m_view)
        static_cast<CTypeEditorWindow*>(m_view)->Forget();
    m_view = nullptr;
    // The frame is closed only if the wx part agreed, since the second call is skipped when the
    // first returns false.
    return wxView::OnClose(deleteWindow) && CloseViewFrame(*this, deleteWindow);
}

void RegisterTypeEditors()
{
    // All five names share one view class; what the view shows depends on the kind of the document
    // it is attached to.
    SetEditorClasses("CStructDoc", CLASSINFO(CStructDoc), CLASSINFO(CTypeDocView));
    SetEditorClasses("CEnumDoc", CLASSINFO(CEnumDoc), CLASSINFO(CTypeDocView));
    SetEditorClasses("CSubrangeDoc", CLASSINFO(CSubrangeDoc), CLASSINFO(CTypeDocView));
    SetEditorClasses("CTypeDefDoc", CLASSINFO(CTypeDefDoc), CLASSINFO(CTypeDocView));
    SetEditorClasses("CMethodPrototypeDoc", CLASSINFO(CMethodPrototypeDoc), CLASSINFO(CTypeDocView));
}
