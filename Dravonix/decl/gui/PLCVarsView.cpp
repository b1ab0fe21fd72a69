#include "Dravonix/decl/gui/PLCVarsView.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "Dravonix/decl/core/MultipleVarsModel.h"
#include "Dravonix/decl/gui/MultipleVarsDialog.h"
#include "Dravonix/decl/gui/OrderDialogs.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"

namespace {
constexpr qe::COLORREF kShaded = 0xC4C4C4;
constexpr int kVkDelete = 0x2E, kVkInsert = 0x2D;
} // namespace

CPLCVarsView::CPLCVarsView(wxWindow* parent, CPLCVarsDocument* data, CPrjManager* manager)
    : wxPanel(parent, wxID_ANY), m_data(data), m_manager(manager)
{
    SetName("variablesView");
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Bind(wxEVT_MENU, &CPLCVarsView::OnCommand, this);
    InitGrid();
}

CPLCVarsView::~CPLCVarsView()
{
    if (m_grid)
        m_grid->SetViewIntf(nullptr);
}

bool CPLCVarsView::IsReadOnly() const
{
    return !m_data || (m_data->GetOwner() && m_data->GetOwner()->IsVarsReadOnly());
}

void CPLCVarsView::InitGrid()
{
    if (m_grid) {
        GetSizer()->Clear();
        m_grid.reset();
    }
    m_grid = std::make_unique<CEditGrid>(false);
    if (!m_data)
        return;
    m_grid->SetViewIntf(this);
    const std::vector<EG_COLUMN> columns = m_data->GetColumns();
    m_grid->SetCols(columns.data(), int(columns.size()));
    m_grid->AddHeader();
    m_grid->AddMargin(35);
    m_grid->Create(m_data, this);
    m_grid->InsertRows(m_data->GetRowCount());
    m_grid->EnableMultiSelection(true);
    m_grid->EnableSelection(true);
    if (wxGrid* window = m_grid->GetWindow()) {
        GetSizer()->Add(window, 1, wxEXPAND);
        window->Bind(wxEVT_CHAR_HOOK, &CPLCVarsView::OnKey, this);
        window->Bind(wxEVT_SIZE, &CPLCVarsView::OnSize, this);
    }
    Layout();
}

void CPLCVarsView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_grid && m_grid->GetWindow())
        m_grid->Size(event.GetSize().x, event.GetSize().y);
}

int CPLCVarsView::Message(const std::wstring& text, long style)
{
    if (s_messageHook) {
        const int answer = s_messageHook(text, style);
        if (answer != -1)
            return answer;
    }
    return wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style, this);
}

void CPLCVarsView::SyncRowCount()
{
    if (!m_grid || !m_data)
        return;
    const int difference = m_data->GetRowCount() - m_grid->GetNumRows();
    if (difference > 0)
        m_grid->InsertRows(difference);
    else if (difference < 0)
        m_grid->DeleteRows(-difference);
    m_grid->Update(-1, -1);
}

void CPLCVarsView::OnVarsHint(int hint, void* object)
{
    switch (hint) {
    case HINT_RELOAD:
        if (auto* data = static_cast<CPLCVarsDocument*>(object))
            m_data = data;
        InitGrid();
        break;
    case HINT_SELECT_VAR:
        if (object && m_grid) {
            const int row = m_data->FindRowByName(*static_cast<const std::wstring*>(object));
            if (row >= 0)
                m_grid->Move(row, 0);
        }
        break;
    case HINT_ROWS_CHANGED:
        SyncRowCount();
        break;
    case HINT_DUPLICATE_NAME:
        Message(DeclString(1526), wxOK | wxICON_ERROR);
        break;
    case 11:
        Message(DeclString(1527), wxOK | wxICON_ERROR);
        break;
    case 12:
        Message(DeclString(1528), wxOK | wxICON_ERROR);
        break;
    case 13:
        Message(DeclString(1488), wxOK | wxICON_ERROR);
        break;
    case 15:
        if (m_grid) {
            m_grid->InsertRows(1);
            m_grid->Move(m_grid->GetNumRows() - 1, 0);
            m_grid->EditMode(false);
        }
        break;
    case 18:
        if (m_grid) {
            const int cursor = m_grid->SelectedRow();
            m_grid->EditMode(false);
            if (m_grid->GetNumRows() > 0)
                m_grid->DeleteRows(1);
            if (m_grid->GetNumRows() > 0 && cursor >= m_grid->GetNumRows())
                m_grid->Move(m_grid->GetNumRows() - 1, 0);
        }
        break;
    case HINT_INVALID_NAME:
        Message(DeclString(1572), wxOK | wxICON_ERROR);
        break;
    case HINT_INVALID_TYPE:
        Message(DeclString(1619), wxOK | wxICON_ERROR);
        break;
    case HINT_INVALID_INIT:
        Message(DeclString(380), wxOK | wxICON_WARNING);
        break;
    case HINT_ASK_MAPPED:
    case HINT_ASK_NO_RESTART: {
        const int answer = Message(DeclString(hint == HINT_ASK_MAPPED ? declstr::kMappedToConstant
                                                                       : declstr::kRetainNoRestart),
                                   wxYES_NO | wxICON_WARNING);
        if (object)
            *static_cast<int*>(object) = answer == wxYES ? 6 : kAnswerNo;
        break;
    }
    default:
        break;
    }
}

// ---- commands

void CPLCVarsView::OnVariablesInsert()
{
    if (IsReadOnly()) {
        Message(DeclString(1530), wxOK | wxICON_ERROR);
        return;
    }
    m_grid->StoreEditData();
    if (!InsertVariable(nullptr, false, false))
        Message(DeclString(1531), wxOK | wxICON_ERROR);
}

bool CPLCVarsView::InsertVariable(CPlcObject* source, bool paste, bool validate)
{
    if (IsReadOnly()) {
        Message(DeclString(1530), wxOK | wxICON_ERROR);
        return false;
    }
    const int added = m_data->NewVariable(source, paste, validate);
    if (const unsigned id = m_data->TakePasteMessage())
        Message(DeclString(id), wxOK | wxICON_ERROR);
    if (!added)
        return false;
    SyncRowCount();
    if (m_grid->GetNumRows() > 0)
        m_grid->Move(m_grid->GetRealRow(m_grid->GetNumRows() - 1), m_grid->SelectedCol() < 0 ? 0 : m_grid->SelectedCol());
    return true;
}

bool CPLCVarsView::CanDelete() const
{
    return !IsReadOnly() && m_grid && m_grid->SelectedRow() >= 0;
}

bool CPLCVarsView::CanSetMultiple() const
{
    return !IsReadOnly() && m_data && m_data->GetSelectedCount() >= 2;
}

void CPLCVarsView::OnVariablesDelete(bool copyFirst)
{
    if (!CanDelete())
        return;
    m_grid->EditMode(false);
    if (copyFirst)
        OnCopy();
    if (m_data->GetSelectedCount() == 0) {
        m_data->ResetRowSelection();
        m_data->AddRowSelection(m_grid->SelectedRow());
    }
    bool skippedResult = false;
    const int deleted = m_data->DeleteSelectedRows(skippedResult);
    if (skippedResult)
        Message(DeclString(177), wxOK | wxICON_ERROR);
    else if (deleted == 0)
        Message(DeclString(1533), wxOK | wxICON_ERROR);
    SyncRowCount();
}

void CPLCVarsView::OnCopy()
{
    if (m_grid->IsEditing()) {
        m_grid->CopyEditData();
        return;
    }
    if (m_grid->GetNumRows() == 0 || m_grid->SelectedRow() < 0)
        return;
    if (m_data->GetSelectedCount() == 0)
        m_data->AddRowSelection(m_grid->SelectedRow());
    m_data->SetCopyCommand(true);
    std::shared_ptr<const qe::DataObject> data = m_data->GetDataSource(m_grid->SelectedRow(), m_grid->SelectedCol());
    m_data->SetCopyCommand(false);
    if (data)
        qe::Clipboard::Process().SetDataObject(std::move(data));
}

void CPLCVarsView::OnCut()
{
    if (m_grid->IsEditing()) {
        m_grid->CutEditData();
        return;
    }
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0)
        OnVariablesDelete(true);
}

void CPLCVarsView::OnPaste()
{
    if (m_grid->IsEditing()) {
        m_grid->PasteEditData();
        return;
    }
    qe::ImportDesktopClipboard();
    InsertVariable(nullptr, true, true);
}

void CPLCVarsView::OnSetMultiple()
{
    if (!CanSetMultiple())
        return;
    m_grid->EditMode(false);
    m_grid->Move(m_grid->SelectedRow(), m_grid->SelectedCol());
    m_grid->EditMode(true);
    m_data->SetMultiSet(true);
}

void CPLCVarsView::OnVariablesCreateMultiple()
{
    if (IsReadOnly()) {
        Message(DeclString(1530), wxOK | wxICON_ERROR);
        return;
    }
    m_grid->EditMode(false);
    CDlgCreateMultipleVars dialog(this, m_data);
    std::vector<std::wstring> names;
    if (dialog.ShowModal() != wxID_OK || !dialog.GetNames(names) || names.empty())
        return;
    std::wstring failed;
    const int added =
        CreateMultipleVariables(*m_data, names, dialog.Model().typeName, dialog.Model().attribute, failed);
    // What was added is shown also when a name failed.
    if (added > 0) {
        SyncRowCount();
        m_grid->Move(m_grid->GetRealRow(m_grid->GetNumRows() - 1), 0);
    }
    if (!failed.empty())
        Message(DeclString(1531) + L": " + failed, wxOK | wxICON_ERROR);
}

std::wstring CPLCVarsView::GetSelectedName() const
{
    const int row = m_grid ? m_grid->SelectedRow() : -1;
    CPlcVar* var = row >= 0 ? m_data->GetVariableAtRow(row) : nullptr;
    return var ? var->GetName() : std::wstring();
}

void CPLCVarsView::OnKey(wxKeyEvent& event)
{
    if (m_grid->IsEditing()) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    if (code == WXK_DELETE && event.GetModifiers() == wxMOD_NONE) {
        if (!IsReadOnly())
            OnVariablesDelete(false);
        return;
    }
    if (code == WXK_INSERT && event.GetModifiers() == wxMOD_NONE) {
        OnVariablesInsert();
        return;
    }
    if (event.GetModifiers() == wxMOD_CONTROL && (code == 'C' || code == 'X' || code == 'V')) {
        code == 'C' ? OnCopy() : code == 'X' ? OnCut() : OnPaste();
        return;
    }
    event.Skip();
}

void CPLCVarsView::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_VARIABLES_INSERT:
        OnVariablesInsert();
        break;
    case ID_VARIABLES_DELETE:
        OnVariablesDelete(true);
        break;
    case ID_VARIABLES_SETMULTIPLE:
        OnSetMultiple();
        break;
    case ID_VARIABLES_CREATEMULTIPLE:
        OnVariablesCreateMultiple();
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

int CPLCVarsView::GetCellTextColor(int row, int col, qe::COLORREF& colour)
{
    CPlcVar* var = m_data ? m_data->GetVariableAtRow(row) : nullptr;
    if (!var)
        return 0;
    const auto kind = static_cast<ColumnKind>(m_data->GetColumnKind(col));
    const bool noRestart = m_manager && !m_manager->HasIECRestartSupport();
    if ((kind == ColumnKind::Attribute && var->IsMapped()) ||
        (kind == ColumnKind::Init && var->IsRetain() && noRestart)) {
        colour = kShaded;
        return 1;
    }
    return 0;
}

int CPLCVarsView::OnHeaderClick(int col)
{
    if (IsReadOnly() || !m_data->SortByColumn(m_data->GetColumnKind(col)))
        return 0;
    m_grid->Update(-1, -1);
    return 1;
}

int CPLCVarsView::OnCellButton(int row, int col)
{
    if (IsReadOnly())
        return 0;
    const auto kind = static_cast<ColumnKind>(m_data->GetColumnKind(col));
    if (kind == ColumnKind::Pin) {
        CPlcProgram* pou = m_data->GetPOU();
        if (!pou || row < 0 || row >= m_data->GetRowCount())
            return 0;
        const CPlcVarData& data = m_data->GetRows()[row];
        CDlgPins dialog(this, pou->GetObjType(), data.section, data.var ? data.var->GetName() : std::wstring());
        dialog.SetRows(&m_data->Rows());
        if (dialog.ShowModal() == wxID_OK && dialog.GetResult()) {
            if (m_data->GetOwner())
                m_data->GetOwner()->SetVarsModified(true);
            m_data->ReorderPins();
            m_grid->Update(-1, -1);
            return 1;
        }
    }
    // The declaration dialogs of the other cells (type browser, address, initial value, array size) are not in
    // this version: the cells are edited by typing.
    return 0;
}

int CPLCVarsView::OnContextMenu(int x, int y)
{
    wxMenu menu;
    menu.Append(ID_VARIABLES_INSERT, "&Insert\tIns");
    menu.Append(ID_VARIABLES_DELETE, "&Delete");
    menu.AppendSeparator();
    menu.Append(wxID_CUT);
    menu.Append(wxID_COPY);
    menu.Append(wxID_PASTE);
    menu.AppendSeparator();
    menu.Append(ID_VARIABLES_SETMULTIPLE, "Set on &multiple rows");
    menu.Append(ID_VARIABLES_CREATEMULTIPLE, "C&reate multiple variables...");
    menu.Enable(ID_VARIABLES_INSERT, CanInsert());
    menu.Enable(ID_VARIABLES_DELETE, CanDelete());
    menu.Enable(wxID_CUT, CanDelete());
    menu.Enable(wxID_PASTE, CanInsert());
    menu.Enable(ID_VARIABLES_SETMULTIPLE, CanSetMultiple());
    menu.Enable(ID_VARIABLES_CREATEMULTIPLE, CanInsert());
    PopupMenu(&menu, ScreenToClient(wxPoint(x, y)));
    return 1;
}

int CPLCVarsView::OnEditModeChanged(int editing)
{
    if (!editing && m_data)
        m_data->SetMultiSet(false);
    return 0;
}
