/*
 * Shows the rows of a user type (struct, enum, subrange, type definition or method prototype) in a
 * cell grid and turns keys, menu commands, cell buttons and data hints into changes of that data.
 * The data object holds the rows and does the actual inserting, deleting and pasting; the view
 * asks it, then brings the grid into line with it. That order matters: the grid's row count has to
 * be synchronized before the cursor can move to a new row. Read-only and row-command checks come
 * before changes, and dialogs can be replaced by static hooks that supply the answers.
 */
#include "Dravonix/decl/gui/TypeGridView.h"

#include "Dravonix/tree/gui/DlgObjBrowser.h"

#include <algorithm>
#include <sstream>

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include "Dravonix/decl/gui/GridViewSupport.h"
#include "Dravonix/decl/gui/OrderDialogs.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"

// Fills dims only after every check has passed, so a refused text leaves it untouched. The text
// "2, 3" gives the sizes 2 and 3; an empty text is accepted and gives no array sizes. old and dims
// must be different objects, because dims is cleared before old is read again for the string
// length.
bool ParseDimensions(const std::wstring& text, const CVarDims& old, CVarDims& dims)
{
    std::wstring spaced = text;
    std::replace(spaced.begin(), spaced.end(), L',', L' ');
    std::wistringstream in(spaced);
    std::vector<int> sizes;
    int size = 0;
    while (in >> size) {
        // Zero and negative sizes refuse the whole text, not just the one number.
        if (size <= 0)
            return false;
        sizes.push_back(size);
    }
    // Reading also stops at a character that is no number, as in "2; 3". The end of the text has
    // not been reached then, and the input is refused.
    if (!in.eof())
        return false;
    // A string's length takes the first dimension slot, so array sizes start at index 1 and one
    // fewer fits. For a string, "2, 3" is stored at indexes 1 and 2; otherwise at 0 and 1.
    const int first = old.IsString() ? 1 : 0;
    if (int(sizes.size()) > CVarDims::MaxDims - first)
        return false;
    dims = CVarDims();
    if (old.IsString())
        dims.SetStringLen(old.GetStringLen());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        dims.Set(first + int(i), sizes[i]);
    return true;
}

// chosen goes in as the current type name and comes back as the picked one. Cancelling the dialog
// leaves it as it was.
bool ChooseTypeName(wxWindow* parent, CPrjManager* manager, unsigned kinds, std::wstring& chosen)
{
    if (CTypeGridView::s_choiceHook)
        return CTypeGridView::s_choiceHook(L"Type", chosen);
    // The object browser over the kinds asked for: elementary types, user types, function blocks.
    unsigned allowed = 0;
    if (kinds & PLCOBJ_BASETYPE)
        allowed |= BROWSE_BASIC_TYPES;
    // These four kinds share one browser flag, so asking for enums alone sends the same flag as
    // asking for all four.
    if (kinds & (PLCOBJ_STRUCT | PLCOBJ_ENUM | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF))
        allowed |= BROWSE_USER_TYPES;
    if (kinds & PLCOBJ_FUNCTIONBLOCK)
        allowed |= BROWSE_FUNCTION_BLOCKS;
    if (kinds & PLCOBJ_INTERFACE)
        allowed |= BROWSE_INTERFACES;
    // An empty name counts as elementary, so a row that has no type yet is treated like one with a
    // basic type.
    const bool elementary = CPlcType::GetTypeFromName(chosen) != 0 || chosen.empty();
    CDlgObjBrowser dialog(parent, manager, BROWSE_PICK, allowed, elementary ? unsigned(BROWSE_BASIC_TYPES) : allowed);
    if (dialog.DoModal() != wxID_OK || !dialog.SelectedObject)
        return false;
    chosen = dialog.SelectedObject->GetName();
    return !chosen.empty();
}


// The sizer has to be set before InitGrid, which adds the grid window to it.
CTypeGridView::CTypeGridView(wxWindow* parent, CTypeGridData* data) : wxPanel(parent, wxID_ANY), m_data(data)
{
    SetName("typeEditorView");
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Bind(wxEVT_MENU, &CTypeGridView::OnCommand, this);
    InitGrid();
}

CTypeGridView::~CTypeGridView()
{
    // The grid holds a pointer to this view and is destroyed only after this body, so the pointer
    // is cleared first to keep it from calling a view that is going away.
    if (m_grid)
        m_grid->SetViewIntf(nullptr);
}

// Without data the grid object exists but has no columns and is never created, which is why later
// code checks GetWindow before using it.
void CTypeGridView::InitGrid()
{
    m_grid = std::make_unique<CEditGrid>(false);
    if (!m_data)
        return;
    m_grid->SetViewIntf(this);
    const std::vector<EG_COLUMN> columns = m_data->GetColumns();
    m_grid->SetCols(columns.data(), int(columns.size()));
    m_grid->AddHeader();
    m_grid->AddMargin(35);
    // The font of the variables tables: "VarFontName" and "VarFontDim" (tenths of a point) of "Settings".
    qe::Profile& profile = qe::Profile::Application();
    // With nothing stored the font is Arial at 90, which is 9 points.
    m_grid->SetFont(profile.GetString(L"Settings", L"VarFontName", L"Arial"),
                    profile.GetInt(L"Settings", L"VarFontDim", 90));
    m_grid->Create(m_data, this);
    m_grid->InsertRows(m_data->GetRowCount());
    m_grid->EnableMultiSelection(m_data->HasRowCommands());
    m_grid->EnableSelection(true);
    if (wxGrid* window = m_grid->GetWindow()) {
        GetSizer()->Add(window, 1, wxEXPAND);
        // The char hook sees keys before the grid's normal key handling, including those typed in
        // a child such as a cell editor; OnKey therefore has to let keys through while editing.
        window->Bind(wxEVT_CHAR_HOOK, &CTypeGridView::OnKey, this);
        window->Bind(wxEVT_SIZE, &CTypeGridView::OnSize, this);
    }
    Layout();
}

void CTypeGridView::OnSize(wxSizeEvent& event)
{
    // Skipping the event lets wxGrid's own size handling run as well.
    event.Skip();
    if (m_grid && m_grid->GetWindow())
        m_grid->Size(event.GetSize().x, event.GetSize().y);
}

int CTypeGridView::Message(const std::wstring& text, long style)
{
    return declgui::AskUser(s_messageHook, text, style, this);
}

void CTypeGridView::SyncRowCount()
{
    if (m_grid && m_data)
        declgui::SyncGridRows(*m_grid, m_data->GetRowCount());
}

// For the two select hints, object must point to a std::wstring, since the cast is unchecked; null
// is ignored. A hint that is neither a selection nor a row change is shown as a message, and one
// with no text for this kind passes silently.
void CTypeGridView::OnTypeHint(int hint, void* object)
{
    if (!m_data)
        return;
    if (hint == TYPEHINT_SELECT_MEMBER || hint == TYPEHINT_SELECT_ELEMENT) {
        if (object)
            SelectByName(*static_cast<const std::wstring*>(object));
        return;
    }
    if (hint == TYPEHINT_ROWS_CHANGED) {
        SyncRowCount();
        return;
    }
    const std::wstring text = TypeHintMessage(m_data->Kind(), hint);
    if (!text.empty())
        Message(text, wxOK | wxICON_EXCLAMATION);
}

// Returns false, leaving focus and cursor alone, when there is no data or no row has the name.
bool CTypeGridView::SelectByName(const std::wstring& name)
{
    const int row = m_data ? m_data->FindRowByName(name) : -1;
    if (row < 0 || !m_grid)
        return false;
    if (wxGrid* window = m_grid->GetWindow())
        window->SetFocus();
    m_grid->Move(row, 0);
    m_grid->EnableSelection(true);
    return true;
}

// ---- commands

void CTypeGridView::AfterAdded(int added)
{
    // Insert and paste both end here with the number of rows added; zero means there is nothing to
    // show.
    if (added <= 0)
        return;
    // The grid must know the new rows before the cursor can go there. With 3 rows and 1 added, the
    // data counts 4 and the cursor moves to row 3. After a paste of several rows, only the last
    // one is opened for editing.
    SyncRowCount();
    m_grid->Move(m_data->GetRowCount() - 1, m_data->NameColumn());
    if (m_data->AllowEdit(m_data->GetRowCount() - 1, m_data->NameColumn()))
        m_grid->EditMode(true);
}

void CTypeGridView::OnInsert()
{
    if (!m_data || !m_data->HasRowCommands())
        return;
    if (IsReadOnly()) {
        Message(TypeString(m_data->Kind() == TypeEditorKind::Enum ? typestr::kReadOnlyInsertEnum
                           : m_data->Kind() == TypeEditorKind::Struct ? typestr::kReadOnlyInsert
                                                                      : 1530),
                wxOK | wxICON_ERROR);
        return;
    }
    // A pending cell edit is stored before the insert changes the rows.
    m_grid->StoreEditData();
    const int added = m_data->InsertRow();
    if (!added) {
        Message(TypeString(m_data->Kind() == TypeEditorKind::MethodPrototype ? 1531 : typestr::kCannotAddVariable),
                wxOK | wxICON_ERROR);
        return;
    }
    AfterAdded(added);
}

bool CTypeGridView::CanDelete() const
{
    return CanInsert() && m_grid && m_grid->SelectedRow() >= 0;
}

bool CTypeGridView::CanCopy() const
{
    return m_data && m_data->HasRowCommands() && m_grid && m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0;
}

// Read-only state is not part of this answer: the context menu checks it separately, and OnPaste
// tells the user about it.
bool CTypeGridView::CanPaste() const
{
    return m_data && m_data->HasRowCommands() && m_data->CanPaste(m_grid && m_grid->IsEditing());
}

void CTypeGridView::OnDelete(bool copyFirst)
{
    if (!CanDelete())
        return;
    // Editing must end before the copy below, because OnCopy takes the cell's text instead of the
    // rows while a cell is being edited.
    m_grid->EditMode(false);
    // With no rows selected, the cursor row is the one deleted.
    if (m_data->GetSelectedCount() == 0)
        m_data->AddRowSelection(m_grid->SelectedRow());
    if (copyFirst) {
        // The selection is saved and put back around the copy, so the rows deleted are the rows
        // copied, whatever the copy leaves selected.
        const std::vector<int> selection = m_data->GetSelectedRows();
        OnCopy();
        m_data->ResetRowSelection();
        for (int row : selection)
            m_data->AddRowSelection(row);
    }
    bool skippedResult = false;
    const int deleted = m_data->DeleteSelectedRows(skippedResult);
    SyncRowCount();
    // The skipped-row message comes first, so a method prototype whose delete removed nothing for
    // that reason gets one message, not two.
    if (skippedResult)
        Message(TypeString(177), wxOK | wxICON_ERROR);
    else if (deleted == 0 && m_data->Kind() == TypeEditorKind::MethodPrototype)
        Message(TypeString(1533), wxOK | wxICON_ERROR);
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() < 0)
        m_grid->Move(std::min(m_grid->GetNumRows() - 1, 0), 0);
    if (wxGrid* window = m_grid->GetWindow())
        window->SetFocus();
}

void CTypeGridView::OnCopy()
{
    if (!m_data || !m_grid)
        return;
    if (m_grid->IsEditing()) {
        m_grid->CopyEditData();
        return;
    }
    if (!CanCopy())
        return;
    if (m_data->GetSelectedCount() == 0)
        m_data->AddRowSelection(m_grid->SelectedRow());
    // When the data has nothing to copy, the clipboard keeps its content.
    if (std::shared_ptr<const qe::DataObject> data = m_data->BuildCopyData())
        qe::Clipboard::Process().SetDataObject(std::move(data));
}

void CTypeGridView::OnCut()
{
    if (!m_grid)
        return;
    if (m_grid->IsEditing()) {
        m_grid->CutEditData();
        return;
    }
    // Cutting rows is a delete with a copy first. If CanDelete refuses, OnDelete returns before
    // its copy, so the clipboard is not changed either.
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0) {
        m_grid->EditMode(false);
        OnDelete(true);
    }
}

void CTypeGridView::OnPaste()
{
    if (!m_data || !m_data->HasRowCommands())
        return;
    if (IsReadOnly()) {
        Message(TypeString(m_data->Kind() == TypeEditorKind::MethodPrototype ? 1530 : typestr::kReadOnlyInsert),
                wxOK | wxICON_ERROR);
        return;
    }
    if (m_grid->IsEditing()) {
        m_grid->PasteEditData();
        return;
    }
    // The desktop clipboard is brought in first, so that the paste can also see what another
    // program copied.
    qe::ImportDesktopClipboard();
    AfterAdded(m_data->PasteFromClipboard());
}

std::wstring CTypeGridView::GetSelectedName() const
{
    std::wstring name;
    const int row = m_grid ? m_grid->SelectedRow() : -1;
    if (row >= 0 && m_data)
        m_data->GetElemS(row, m_data->NameColumn(), name);
    return name;
}

// While a cell is being edited, keys are passed on, so Delete or Ctrl+C act on its text and not on
// rows. Modifiers must match exactly: Ctrl+Shift+C is not taken as a copy.
void CTypeGridView::OnKey(wxKeyEvent& event)
{
    if (m_grid->IsEditing() || !m_data || !m_data->HasRowCommands()) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (code == WXK_DELETE && modifiers == wxMOD_NONE) {
        // The key deletes without touching the clipboard, unlike the menu command, which copies
        // first. On read-only data the key is still consumed, without a message.
        if (!IsReadOnly())
            OnDelete(false);
        return;
    }
    if (code == WXK_INSERT && (modifiers == wxMOD_NONE || modifiers == (wxMOD_CONTROL | wxMOD_SHIFT))) {
        OnInsert();
        return;
    }
    if (modifiers == wxMOD_CONTROL && (code == 'C' || code == 'X' || code == 'V')) {
        code == 'C' ? OnCopy() : code == 'X' ? OnCut() : OnPaste();
        return;
    }
    event.Skip();
}

void CTypeGridView::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TYPES_INSERT:
        OnInsert();
        break;
    case ID_TYPES_DELETE:
        OnDelete(true);
        break;
    case wxID_COPY:
        OnCopy();
        break;
    case wxID_CUT:
        OnCut();
        break;
    case wxID_PASTE:
        OnPaste();
        break;
    default:
        event.Skip();
    }
}

// ---- the grid's view interface

int CTypeGridView::OnHeaderClick(int col)
{
    if (!m_data || !m_data->SortByColumn(col))
        return 0;
    // The sort may move every row, so the whole grid is refreshed; edits confined to one row pass
    // that row instead.
    m_grid->Update(-1, -1);
    return 1;
}

int CTypeGridView::OnCellDblClick(int row, int col)
{
    if (!IsReadOnly() && m_data && m_data->AllowEdit(row, col)) {
        m_grid->EditMode(true);
        return 1;
    }
    return 0;
}

// answer is both the text first shown and the result, and stays unchanged on cancel. The hook
// receives the question but not the caption.
bool CTypeGridView::AskText(const std::wstring& caption, const std::wstring& question, std::wstring& answer)
{
    if (s_choiceHook)
        return s_choiceHook(question, answer);
    wxTextEntryDialog dialog(this, question, caption, answer);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    answer = dialog.GetValue().ToStdWstring();
    return true;
}

bool CTypeGridView::ChooseType(unsigned kinds, std::wstring& chosen)
{
    return ChooseTypeName(this, m_data->GetManager(), kinds, chosen);
}

// Returns 0 when nothing was changed. The column is recognized by its caption id, not its index,
// because each kind of data supplies its own columns.
int CTypeGridView::OnCellButton(int row, int col)
{
    if (IsReadOnly() || !m_data)
        return 0;
    const TypeEditorKind kind = m_data->Kind();
    const std::vector<EG_COLUMN> columns = m_data->GetColumns();
    if (col < 0 || col >= int(columns.size()))
        return 0;
    const unsigned caption = columns[std::size_t(col)].captionId;
    CPlcVar* var = m_data->CellVariable(row);
    if (caption == declstr::kColType) {
        std::wstring chosen;
        m_data->GetElemS(row, col, chosen);
        // A subrange may pick only basic types; the other kinds also get user types. Function
        // blocks are added for type definitions and for method prototype rows after the first, so
        // row 0 of a prototype is not offered them.
        unsigned kinds = PLCOBJ_BASETYPE;
        if (kind != TypeEditorKind::Subrange)
            kinds |= PLCOBJ_STRUCT | PLCOBJ_ENUM | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF;
        if (kind == TypeEditorKind::TypeDef || (kind == TypeEditorKind::MethodPrototype && row > 0))
            kinds |= PLCOBJ_FUNCTIONBLOCK;
        if (!ChooseType(kinds, chosen))
            return 0;
        // Structs, subranges and type definitions have their own setters for the type; other data
        // takes the name through the ordinary cell setter. The grid is refreshed even when the
        // type was refused.
        bool applied = false;
        if (auto* s = dynamic_cast<CStructDocument*>(m_data))
            applied = s->SetMemberType(row, chosen);
        else if (auto* r = dynamic_cast<CSubrangeDocument*>(m_data))
            applied = r->SetBaseType(chosen);
        else if (auto* t = dynamic_cast<CTypeDefDocument*>(m_data))
            applied = t->SetBaseType(chosen);
        else
            applied = m_data->SetElemS(row, col, chosen, 0) != 0;
        m_grid->Update(-1, -1);
        return applied ? 1 : 0;
    }
    if (caption == typestr::kPos) {
        auto* s = dynamic_cast<CStructDocument*>(m_data);
        if (!s)
            return 0;
        if (s->HasNamelessMember()) {
            Message(TypeString(typestr::kNamelessMembers), wxOK | wxICON_EXCLAMATION);
            return 0;
        }
        // The dialog edits a copy of the positions, applied only after OK with a real change, so
        // cancelling leaves the struct as it was. The rows are declared before the dialog because
        // it keeps working on them through a pointer.
        std::vector<CStructPosRow> rows = s->PosRows();
        CDlgPosStruct dialog(this);
        dialog.SetRows(&rows);
        if (dialog.ShowModal() != wxID_OK || !dialog.IsChanged() || !s->ApplyPosRows(rows))
            return 0;
        m_grid->Update(-1, -1);
        return 1;
    }
    if (caption == declstr::kColPin) {
        auto* p = dynamic_cast<CMethodPrototypeData*>(m_data);
        if (!p || !var)
            return 0;
        CDlgPins dialog(this, PLCOBJ_METHODPROTO, VARSEC_INPUT, var->GetName());
        // Unlike the struct positions, these are the data's own rows and not a copy, so there is
        // no apply step and the change only has to be reported.
        dialog.SetRows(&p->Rows());
        if (dialog.ShowModal() != wxID_OK || !dialog.GetResult())
            return 0;
        p->ReportChange();
        m_grid->Update(-1, -1);
        return 1;
    }
    if (caption == declstr::kColArray && var) {
        std::wstring text = var->StrDimensions();
        CVarDims dims;
        if (!AskText(L"Variable Size", L"Array sizes (for example 10, or 2, 3; empty for none):", text))
            return 0;
        // The old dimensions are passed along so that a string variable keeps its length. Entering
        // an empty text turns an array back into a single variable.
        if (!ParseDimensions(text, var->GetDims(), dims)) {
            Message(TypeString(232), wxOK | wxICON_EXCLAMATION);
            return 0;
        }
        var->SetDims(dims);
        // SetDims changes the variable directly, past the data object, so the change has to be
        // reported here.
        m_data->ReportChange();
        m_grid->Update(row, -1);
        return 1;
    }
    if (caption == declstr::kColInit && var) {
        std::wstring text = var->GetInit().GetInitString();
        if (!AskText(TypeString(declstr::kColInit), var->GetName(), text))
            return 0;
        // The cell setter decides whether the initial value is accepted, and its answer is
        // returned to the grid.
        const int answer = m_data->SetElemS(row, col, text, 0);
        m_grid->Update(row, -1);
        return answer;
    }
    return 0;
}

int CTypeGridView::OnContextMenu(int x, int y)
{
    if (!m_data || !m_data->HasRowCommands())
        return 0;
    wxMenu menu;
    menu.Append(ID_TYPES_INSERT, "&Insert\tCtrl+Shift+Ins");
    menu.Append(ID_TYPES_DELETE, "&Delete\tDel");
    menu.AppendSeparator();
    menu.Append(wxID_CUT, "Cu&t\tCtrl+X");
    menu.Append(wxID_COPY, "&Copy\tCtrl+C");
    menu.Append(wxID_PASTE, "&Paste\tCtrl+V");
    menu.AppendSeparator();
    menu.Append(33048, "Set on &multiple rows");
    menu.Enable(ID_TYPES_INSERT, CanInsert());
    menu.Enable(ID_TYPES_DELETE, CanDelete());
    // Cut follows the delete rule rather than the copy rule, because it removes the rows.
    menu.Enable(wxID_CUT, CanDelete());
    menu.Enable(wxID_COPY, CanCopy());
    menu.Enable(wxID_PASTE, CanPaste() && !IsReadOnly());
    menu.Enable(33048, false);
    // The grid gives screen coordinates, while PopupMenu expects them relative to this window. The
    // chosen command then arrives in OnCommand.
    PopupMenu(&menu, ScreenToClient(wxPoint(x, y)));
    return 1;
}

int CTypeGridView::OnEditModeChanged(int editing)
{
    // Ending an edit switches off a method prototype's multiple-set mode, so it cannot carry over
    // to the next edit. The cast gives null for other kinds and for missing data, and nothing
    // happens then.
    if (!editing)
        if (auto* p = dynamic_cast<CMethodPrototypeData*>(m_data))
            p->SetMultiSet(false);
    return 0;
}
