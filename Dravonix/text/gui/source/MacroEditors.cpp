/*
 * Edits a macro's body and parameters together, with a parameter grid in the upper pane and the
 * source text in the lower. Opening copies both out of the macro into a text buffer and a working
 * list, then sends hints that make the view fill the grid. The grid reads and writes cells through
 * the document, which marks itself modified, and Save puts both parts back into the macro. The
 * view sends Copy, Cut and Paste to the grid only while that has the focus. Locking depends on the
 * document, the project manager and its debug state.
 */
#include "text/gui/source/MacroEditors.h"

#include <cwctype>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeSyntax/SourceRef.h"
#include "QeBase/ProgramError.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"
#include "text/core/SourceLogic.h"
#include "text/core/TextCommands.h"
#include "text/model/ILPrintManager.h"

wxIMPLEMENT_ABSTRACT_CLASS(CMacroDocument, CSourceDocument);
// The dynamic classes can be created from their class info, as document templates do; the abstract
// bases only take part in type checks.
wxIMPLEMENT_DYNAMIC_CLASS(CMacroILDoc, CMacroDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CMacroSTDoc, CMacroDocument);
wxIMPLEMENT_ABSTRACT_CLASS(CMacroView, CSourceView);
wxIMPLEMENT_DYNAMIC_CLASS(CMacroILView, CMacroView);
wxIMPLEMENT_DYNAMIC_CLASS(CMacroSTView, CMacroView);

namespace {
// Hints the view answers itself: the first rebuilds the parameter grid, the second only updates
// it.
constexpr int kHintSetUp = 1, kHintRedraw = 8;
constexpr unsigned kObjMacro = 0x800;
const wchar_t* const kReadOnlyInsert = L"Unable to insert a new variable\nin a read-only module";
const wchar_t* const kCannotAdd = L"Cannot add a new variable";
const wchar_t* const kCannotDelete = L"Unable to delete the selected variable";

// Null without an application or when the top window is of another class, so callers need a way to
// go on without a frame.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

std::function<void(const std::wstring&)>& ErrorHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

// The hook goes before the message box. With neither a hook nor a main frame the text is dropped.
void ShowError(const std::wstring& text)
{
    if (ErrorHook())
        ErrorHook()(text);
    else if (CMainFrame* frame = Frame())
        frame->AskBox(text, qe::shell::kMbOk | qe::shell::kMbIconError);
}

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix)
{
    // An empty suffix matches nothing. For "Foo.$$macil$$" and ".$$MACIL$$" the lengths are 13 and
    // 10, so the comparison starts at index 3 and succeeds whatever the case.
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::towlower(text[text.size() - suffix.size() + i]) != std::towlower(suffix[i]))
            return false;
    return true;
}

void Trace(const std::wstring& text)
{
    AltTraceIn0(2, (L"Entering " + text).c_str());
}
} // namespace

// ---- CMacroDocument

CMacroDocument::CMacroDocument() = default;
CMacroDocument::~CMacroDocument() = default;

// The hook is shared by all macro documents; setting an empty function brings the message box
// back.
void CMacroDocument::SetErrorHook(std::function<void(const std::wstring&)> hook)
{
    ErrorHook() = std::move(hook);
}

// Null both without an object and for an object that is no macro, so one check by the caller
// covers both.
CPlcMacro* CMacroDocument::GetMacro() const
{
    return dynamic_cast<CPlcMacro*>(GetPLCObject());
}

int CMacroDocument::GetSourceLanguage() const
{
    const CPlcMacro* macro = GetMacro();
    if (!macro)
        return kSourcePlain;
    return macro->GetLanguage() == TYSRC_IL ? kSourceIL : macro->GetLanguage() == TYSRC_ST ? kSourceST : kSourcePlain;
}

bool CMacroDocument::DoOpenDocument(const wxString& file)
{
    // The suffix is tested before anything is opened, so an IL document refuses an ST macro's name
    // and the other way round.
    if (!EndsWithIgnoringCase(file.ToStdWstring(), GetSuffix()))
        return false;
    // Called by class name, so any version of this step in CSourceDocument is passed over; the
    // body is loaded below from the macro.
    if (!CPOUDocument::DoOpenDocument(file))
        return false;
    CPlcMacro* macro = GetMacro();
    if (!macro || macro->GetObjType() != kObjMacro)
        return false;
    Buffer().ClearAll();
    Buffer().LoadFromString(macro->GetSourceText());
    // Filling the buffer is no edit by the user, so its flag is cleared after the load.
    Buffer().SetModified(false);
    // The working list must be filled before the set-up hint below, because the grid then asks the
    // document for its row count.
    m_params.Load(*macro);
    CDocHint loaded(kHintDocLoaded, nullptr);
    UpdateAllViews(nullptr, &loaded);
    CDocHint setUp(kHintSetUp, nullptr);
    UpdateAllViews(nullptr, &setUp);
    return true;
}

// Without a main frame or a project manager only the document's own read-only state counts.
bool CMacroDocument::IsLocked() const
{
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    return IsReadOnly() || (manager && (manager->IsReadOnly() || manager->GetDebugState()));
}

bool CMacroDocument::Save()
{
    Trace(L"CMacroDocument::OnFileSave");
    CPlcMacro* macro = GetMacro();
    if (!macro) {
        ProgramError("MacroDoc", 282);
        return false;
    }
    // Nothing to write counts as success, and then neither the frame nor the views are told of a
    // save.
    if (!IsModified())
        return true;
    // Body and parameters go into the macro in one step, before the frame is handed the macro and
    // the views get their hint, so those find the new contents.
    m_params.Store(*macro, JoinSourceLines(Buffer()));
    Buffer().SetModified(false);
    SetModifiedFlag(false);
    if (CMainFrame* frame = Frame())
        frame->OnWindowMessage(WM_POU_SAVED, 1, reinterpret_cast<qe::LPARAM>(macro));
    CDocHint hint(kHintSaved, nullptr);
    UpdateAllViews(nullptr, &hint);
    return true;
}

// False stops the closing. Cancel gives false, Yes gives the result of Save, and No drops the
// changes and gives true. Without a main frame nobody can be asked, and the answer is taken as No.
bool CMacroDocument::OnSaveModified()
{
    if (!IsModified())
        return true;
    CPlcMacro* macro = GetMacro();
    if (!IsLocked()) {
        if (!macro) {
            ProgramError("MacroDoc", 250);
            return true;
        }
        CMainFrame* frame = Frame();
        const int answer = frame ? frame->AskBox(L"Save changes to '" + macro->GetName() + L"' ?",
                                                 qe::shell::kMbYesNoCancel | qe::shell::kMbIconQuestion)
                                 : qe::shell::kIdNo;
        if (answer == qe::shell::kIdCancel)
            return false;
        if (answer == qe::shell::kIdYes)
            return Save();
    }
    // No, or a project that keeps no changes: the working copy goes with the editor.
    Buffer().SetModified(false);
    // Called by class name, so a Modify further down the class hierarchy does not run here.
    CPseudoDocument::Modify(false);
    return true;
}

CPlcVar* CMacroDocument::AddParameter(bool fromClipboard)
{
    CPlcMacro* macro = GetMacro();
    if (!macro)
        return nullptr;
    const CPlcVar* from = nullptr;
    std::wstring name;
    if (fromClipboard) {
        // Only a variable copied in this program, still alive: a foreign or stale handle adds nothing.
        const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
        const std::optional<qe::Handle32> handle =
            data ? data->GetHandle(qe::RegisterClipboardFormat(kClpPlcObj)) : std::nullopt;
        from = handle ? CVarCopyList::ResolveVar(*handle) : nullptr;
        if (!from)
            return nullptr;
        // The name has to be free in the macro and in the working list. If "Speed" comes back from
        // the first check but the list holds "Speed" and "Speed_1", the loop tries "Speed_1" and
        // ends with "Speed_2". Suffixes are put on the copied name, so they do not pile up.
        name = from->GetName();
        if (CMainFrame* frame = Frame())
            name = frame->Services().MakeUniqueName(name, macro);
        // The working list is the macro's until it is stored: its names count too.
        for (int suffix = 1; m_params.Find(name) >= 0; ++suffix)
            name = from->GetName() + L"_" + std::to_wstring(suffix);
    }
    CPlcVar* added = m_params.Add(from, name);
    Modify(true);
    return added;
}

// A row that cannot be deleted leaves the modified state as it was.
bool CMacroDocument::DeleteParameter(int row)
{
    if (!m_params.Delete(row))
        return false;
    Modify(true);
    return true;
}

std::shared_ptr<const qe::DataObject> CMacroDocument::CopyRow(int row)
{
    CPlcVar* param = m_params.At(row);
    if (!param)
        return nullptr;
    CVarCopyList& list = CVarCopyList::ForGrid();
    // The list is emptied first, so it holds just the latest copy. AddParameter later turns the
    // handle back into that variable through CVarCopyList.
    list.Reset();
    auto* copy = static_cast<CPlcVar*>(param->CreateCopy());
    list.Add(copy);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), list.HandleOf(copy));
    data->SetText(qe::CF_UNICODETEXT, copy->GetName());
    return data;
}

int CMacroDocument::GetElemS(int row, int col, std::wstring& text)
{
    return m_params.GetCell(row, col, text) ? 1 : 0;
}

// The cell edit reports three things apart: an error to show, a change that marks the document,
// and whether the grid may take the text. Each is handled without regard to the others.
int CMacroDocument::SetElemS(int row, int col, const std::wstring& text, int)
{
    const macroedit::CellEdit edit = m_params.SetCell(row, col, text);
    if (!edit.error.empty())
        ShowError(edit.error);
    if (edit.modified)
        Modify(true);
    return edit.accepted ? 1 : 0;
}

// The column plays no part. With three parameters in an unlocked document, rows 0 to 2 can be
// edited, while -1 and 3 are refused.
int CMacroDocument::AllowEdit(int row, int)
{
    return !IsLocked() && row >= 0 && row < m_params.Count() ? 1 : 0;
}

// ---- CMacroParsView

CMacroParsView::CMacroParsView(wxWindow* parent, CMacroDocument& doc)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "macroParameters"),
      m_doc(doc), m_grid(std::make_unique<CEditGrid>(false))
{
    // Only an empty sizer for now: the grid's window is made by the first Rebuild, so the methods
    // here have to expect a grid without a window.
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

CMacroParsView::~CMacroParsView()
{
    // The grid's window is a child of this panel and goes with it; the grid object must not outlive it.
    m_grid->SetViewIntf(nullptr);
}

// The first call makes the grid's window, later calls only empty it. Either way it then gets one
// row for each parameter in the working list.
void CMacroParsView::Rebuild()
{
    if (!m_grid->GetWindow()) {
        m_grid->SetViewIntf(this);
        m_grid->AddColumn(130, 130, 0, 0, EG_TYC_TEXT, 1808, L"Par name");
        m_grid->AddColumn(300, 200, 0, 0, EG_TYC_TEXT, 1809, L"Description");
        m_grid->AddHeader();
        m_grid->AddMargin(35);
        if (!m_grid->Create(&m_doc, this))
            return;
        if (CMainFrame* frame = Frame())
            m_grid->SetDark(frame->IsDark());
        GetSizer()->Add(m_grid->GetWindow(), 1, wxEXPAND);
        // The char hook comes before normal key handling and travels up from the focused window,
        // so OnKey also sees keys pressed in the grid's child windows.
        m_grid->GetWindow()->Bind(wxEVT_CHAR_HOOK, &CMacroParsView::OnKey, this);
        m_grid->GetWindow()->SetName("macroParameterGrid");
    } else {
        m_grid->ResetContent();
    }
    m_grid->InsertRows(m_doc.GetRecordNum());
    m_grid->EnableSelection(true);
    // A window just added to the sizer has no proper size until the panel is laid out.
    Layout();
    m_grid->Update(-1, 0);
}

// Decides whether the view's Copy, Cut and Paste mean the parameters or the body. The panel itself
// having the focus counts as the grid.
bool CMacroParsView::HasGridFocus() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && m_grid->GetWindow() && (focus == this || m_grid->IsWndChild(focus));
}

void CMacroParsView::ErrorBox(const std::wstring& text)
{
    ShowError(text);
}

void CMacroParsView::OnInsert(bool fromClipboard)
{
    if (m_doc.IsLocked()) {
        ErrorBox(kReadOnlyInsert);
        return;
    }
    if (!m_grid->GetWindow())
        return;
    // A cell still being edited is stored first, while the rows are as they were when its editing
    // began.
    m_grid->StoreEditData();
    // AddParameter looks only at the process clipboard, so the desktop's contents have to be
    // brought in before it runs.
    if (fromClipboard)
        qe::ImportDesktopClipboard();
    if (!m_doc.AddParameter(fromClipboard)) {
        // Other data on the clipboard is no failure to tell about.
        if (!fromClipboard)
            ErrorBox(kCannotAdd);
        return;
    }
    // The document has appended one parameter, so the grid gets one row to match. With three
    // before, the count is now 4 and the cursor goes to row 3.
    m_grid->InsertRows(1);
    m_grid->Move(m_doc.GetRecordNum() - 1, macroedit::kColName);
    m_grid->EditMode(false);
    m_grid->Update(-1, 0);
}

bool CMacroParsView::CanDelete() const
{
    return !m_doc.IsLocked() && m_grid->GetWindow() && m_grid->SelectedRow() >= 0;
}

void CMacroParsView::OnDelete()
{
    // The check is repeated here, so menu, key and command callers need not make it; a locked
    // document or a missing selection ends quietly.
    if (!CanDelete())
        return;
    m_grid->EditMode(false);
    // The document's list changes first, and the grid loses its row only if that worked, which
    // keeps their row counts equal.
    if (m_doc.DeleteParameter(m_grid->SelectedRow())) {
        m_grid->DeleteRows(1);
        m_grid->Update(-1, 0);
    } else {
        ErrorBox(kCannotDelete);
    }
    // If the deletion left no row selected, the first one is taken, so that the next command has a
    // row to work on.
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() < 0)
        m_grid->Move(0, 0);
    m_grid->GetWindow()->SetFocus();
}

// The lock is not asked: parameters of a read-only macro can still be copied.
bool CMacroParsView::CanCopy() const
{
    return m_grid->GetWindow() && m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0;
}

void CMacroParsView::OnCopy()
{
    // During cell editing the clipboard commands work on the cell's text; otherwise Copy takes the
    // whole parameter.
    if (m_grid->IsEditing()) {
        m_grid->CopyEditData();
        return;
    }
    if (!CanCopy())
        return;
    if (std::shared_ptr<const qe::DataObject> data = m_doc.CopyRow(m_grid->SelectedRow()))
        qe::Clipboard::Process().SetDataObject(std::move(data));
}

void CMacroParsView::OnCut()
{
    if (m_grid->IsEditing()) {
        m_grid->CutEditData();
        return;
    }
    // The selected parameter is deleted; the clipboard stays as it is.
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0)
        OnDelete();
}

// Outside cell editing a paste adds a new parameter at the end and does not overwrite the selected
// one.
void CMacroParsView::OnPaste()
{
    if (m_grid->IsEditing()) {
        m_grid->PasteEditData();
        return;
    }
    OnInsert(true);
}

bool CMacroParsView::ShowParameter(const std::wstring& name)
{
    // The search runs in the working list, so a parameter not yet saved is found too, and the
    // index is the grid's row.
    const int row = m_doc.Params().Find(name);
    if (row < 0 || !m_grid->GetWindow())
        return false;
    m_grid->GetWindow()->SetFocus();
    m_grid->EnableSelection(true);
    m_grid->Move(row, macroedit::kColName);
    return true;
}

std::intptr_t CMacroParsView::OnFrameMessage(unsigned message, std::uintptr_t, std::intptr_t lParam)
{
    if (message != ids::WM_APP_SHOWFOUNDOBJ)
        return 0;
    // The pointer arrives as a plain integer and its type cannot be checked, so a sender of this
    // message must pass a CSourceRef or null.
    const auto* record = reinterpret_cast<const CSourceRef*>(lParam);
    if (!record || record->GetNameInfo().empty())
        return 0;
    return ShowParameter(record->GetNameInfo()) ? 2 : 0;
}

int CMacroParsView::OnContextMenu(int x, int y)
{
    wxMenu menu;
    menu.Append(ID_MACRO_VAR_INSERT, "&Insert var\tIns");
    menu.Append(ID_MACRO_VAR_DELETE, "&Delete var\tDel");
    menu.AppendSeparator();
    menu.Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    menu.Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    menu.Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    menu.Enable(ID_MACRO_VAR_INSERT, !m_doc.IsLocked());
    menu.Enable(ID_MACRO_VAR_DELETE, CanDelete());
    // Cut removes the row, so it needs the same conditions as Delete.
    menu.Enable(ID_EDIT_CUT, CanDelete());
    menu.Enable(ID_EDIT_COPY, CanCopy());
    menu.Enable(ID_EDIT_PASTE, !m_doc.IsLocked());
    // The position comes in screen coordinates and the popup wants the panel's own. The chosen id
    // is returned instead of sent as a command, so it is carried out below; a dismissed menu falls
    // to the default case.
    const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxPoint(x, y)));
    switch (chosen) {
    case ID_MACRO_VAR_INSERT: OnInsert(false); break;
    case ID_MACRO_VAR_DELETE: OnDelete(); break;
    case ID_EDIT_CUT: OnCut(); break;
    case ID_EDIT_COPY: OnCopy(); break;
    case ID_EDIT_PASTE: OnPaste(); break;
    default: break;
    }
    return 1;
}

void CMacroParsView::OnKey(wxKeyEvent& event)
{
    // While a cell is edited its editor needs these keys, for instance Delete for a character
    // instead of the row.
    if (m_grid->IsEditing()) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (code == WXK_DELETE && modifiers == wxMOD_NONE) {
        // With a locked document the key is used up without a message, whereas Insert below goes
        // to OnInsert, which tells the user.
        if (!m_doc.IsLocked())
            OnDelete();
        return;
    }
    if (code == WXK_INSERT && modifiers == wxMOD_NONE) {
        OnInsert(false);
        return;
    }
    // The modifiers must be Ctrl alone: Ctrl+Shift+C is passed on.
    if (modifiers == wxMOD_CONTROL && (code == 'C' || code == 'X' || code == 'V')) {
        code == 'C' ? OnCopy() : code == 'X' ? OnCut() : OnPaste();
        return;
    }
    event.Skip();
}

// ---- CMacroView

CMacroView::CMacroView()
{
    // Handlers bound here run before those in the static event tables, so the grid gets the first
    // chance at Copy, Cut and Paste, and a skipped event still reaches the tables. The casts give
    // the list a single element type.
    for (int id : {ID_MACRO_VAR_INSERT, ID_MACRO_VAR_DELETE, ID_MACRO_RECORD_INSERT, ID_MACRO_RECORD_DELETE,
                   int(ID_EDIT_COPY), int(ID_EDIT_CUT), int(ID_EDIT_PASTE)}) {
        Bind(wxEVT_MENU, &CMacroView::OnCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CMacroView::OnUpdateCommand, this, id);
    }
}

wxWindow* CMacroView::CreateViewFrame(wxDocument* document)
{
    // The rows are made now with stand-ins: the parameter grid and the body's window take their places.
    m_child = MakeSplitterChild(document, this, [](wxWindow* parent) { return new wxPanel(parent); });
    if (!m_child)
        return CSourceView::CreateViewFrame(document);
    // The splitter's parent is the child frame (its class is the shell's own).
    wxSplitterWindow* splitter = SplitterOf(m_child);
    wxWindow* child = splitter->GetParent();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter, 1, wxEXPAND);
    // CTextFileView::OnCreate adds its own sizer only to a frame without one. Setting it here
    // keeps the edit window, a child of the splitter, out of the frame's sizer.
    child->SetSizer(sizer);
    return child;
}

// Needs the child made by CreateViewFrame, which therefore has to run first. With a splitter the
// given parent is not used, because both panes must be the splitter's children.
CEditViewWnd* CMacroView::CreateEditWindow(wxWindow* parent)
{
    wxSplitterWindow* splitter = SplitterOf(m_child);
    if (!splitter)
        return CSourceView::CreateEditWindow(parent);
    CEditViewWnd* window = CSourceView::CreateEditWindow(splitter);
    wxWindow* standIn = splitter->GetWindow2();
    splitter->ReplaceWindow(standIn, window);
    standIn->Destroy();
    auto* doc = static_cast<CMacroDocument*>(GetDocument());
    m_pars = new CMacroParsView(splitter, *doc);
    standIn = splitter->GetWindow1();
    splitter->ReplaceWindow(standIn, m_pars);
    standIn->Destroy();
    return window;
}

bool CMacroView::OnCreate(wxDocument* document, long flags)
{
    // Checked before any window is made, since later steps cast the document to CMacroDocument
    // without a test.
    if (!dynamic_cast<CMacroDocument*>(document))
        return false;
    if (!CSourceView::OnCreate(document, flags))
        return false;
    if (wxSplitterWindow* splitter = SplitterOf(m_child)) {
        splitter->GetParent()->Layout();
        // The layout above gives the splitter its size first. The sash goes to half the height but
        // not below 60: a height of 500 gives 250, one of 100 gives 60 instead of 50.
        splitter->SetSashPosition(std::max(60, splitter->GetParent()->GetClientSize().y / 2));
    }
    return true;
}

// The two hints for the grid end here; other hints, and all of them while there is no grid, go to
// the base view.
void CMacroView::OnUpdate(wxView* sender, wxObject* hint)
{
    if (auto* docHint = dynamic_cast<CDocHint*>(hint); docHint && m_pars) {
        if (docHint->hint == kHintSetUp) {
            m_pars->Rebuild();
            // The body's view is the one that works first.
            if (SourceWindow())
                SourceWindow()->SetFocus();
            return;
        }
        if (docHint->hint == kHintRedraw) {
            m_pars->Grid().Update(-1, 0);
            return;
        }
    }
    CSourceView::OnUpdate(sender, hint);
}

bool CMacroView::OnClose(bool deleteWindow)
{
    if (!CSourceView::OnClose(deleteWindow))
        return false;
    // Cleared only after the base has agreed to close, because a refused close leaves the editor
    // working. The panel is a child window, so it is not deleted here.
    m_pars = nullptr;
    m_child = nullptr;
    return true;
}

void CMacroView::PrepareListing(CILPrintManager& printer)
{
    CSourceView::PrepareListing(printer);
    // The first header: the parameters' names.
    auto* doc = dynamic_cast<CMacroDocument*>(GetDocument());
    if (!doc || !doc->GetMacro()) {
        ProgramError("MacroDoc", 383);
        return;
    }
    CVarsString names;
    // The names come from the working list, so the listing also shows parameter changes not yet
    // saved.
    names.SetPlcVarsList(&doc->Params().List(), true);
    printer.SetFirstHeaderText(names.GetText());
}

void CMacroView::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    const bool edit = id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE;
    // With the cursor in the body, Ctrl+C is skipped here and goes on to the text view's handler.
    if (edit && (!m_pars || !m_pars->HasGridFocus())) {
        event.Skip(); // the body's view
        return;
    }
    if (!m_pars)
        return;
    auto* doc = static_cast<CMacroDocument*>(GetDocument());
    const std::wstring child = ChildName();
    switch (id) {
    case ID_EDIT_COPY: Trace(child + L"::OnEditCopy"); m_pars->OnCopy(); break;
    case ID_EDIT_CUT: Trace(child + L"::OnEditCut"); m_pars->OnCut(); break;
    case ID_EDIT_PASTE: Trace(child + L"::OnEditPaste"); m_pars->OnPaste(); break;
    // The record commands do the same as the variable commands; falling through only adds a second
    // trace line.
    case ID_MACRO_RECORD_INSERT:
        Trace(L"CMacroChild::OnRecordInsert");
        [[fallthrough]];
    case ID_MACRO_VAR_INSERT:
        Trace(L"CMacroChild::OnVariablesInsert");
        if (doc && doc->IsLocked())
            ShowError(kReadOnlyInsert);
        else
            m_pars->OnInsert(false);
        break;
    case ID_MACRO_RECORD_DELETE:
        Trace(L"CMacroChild::OnRecordDelete");
        [[fallthrough]];
    case ID_MACRO_VAR_DELETE:
        Trace(L"CMacroChild::OnVariablesDelete");
        m_pars->OnDelete();
        break;
    default: event.Skip(); break;
    }
}

void CMacroView::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    const bool edit = id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE;
    if (edit && (!m_pars || !m_pars->HasGridFocus())) {
        event.Skip();
        return;
    }
    auto* doc = static_cast<CMacroDocument*>(GetDocument());
    const bool locked = !doc || doc->IsLocked();
    switch (id) {
    // The grid pointer needs no test here: for the three edit ids the check above has already
    // returned when it is null.
    case ID_EDIT_COPY: event.Enable(m_pars->Grid().IsEditing() || m_pars->CanCopy()); break;
    case ID_MACRO_VAR_INSERT:
    case ID_MACRO_RECORD_INSERT: event.Enable(m_pars && !locked); break;
    case ID_MACRO_VAR_DELETE:
    case ID_MACRO_RECORD_DELETE: event.Enable(m_pars && m_pars->CanDelete()); break;
    // This covers Cut and Paste with the grid focused. They stay enabled in a locked document,
    // where OnInsert shows its message and OnDelete does nothing.
    default: event.Enable(true); break;
    }
}

void RegisterMacroEditors()
{
    // Document and view must be of the same language: the document accepts only its own suffix,
    // and the ST view alone answers true to IsST.
    SetEditorClasses("CMacroILDoc", CLASSINFO(CMacroILDoc), CLASSINFO(CMacroILView));
    SetEditorClasses("CMacroSTDoc", CLASSINFO(CMacroSTDoc), CLASSINFO(CMacroSTView));
}
