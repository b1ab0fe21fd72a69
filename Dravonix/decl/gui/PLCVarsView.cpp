/*
 * Implements the panel that shows one variables document in three tabs: a grid of its rows, its
 * declaration text and a list of expressions. The document holds the data, and leaving a tab is
 * decided by CVarsTabLogic, which asks back through hooks set in BuildTabs. Keys, menus, drops and
 * cell buttons change the document first; then the grid is brought in line by SyncRowCount or
 * Update. In the other direction OnVarsHint takes notices and questions. The document can be
 * released before the panel dies, so many methods test their pointers first.
 */
#include "Dravonix/decl/gui/PLCVarsView.h"

#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "Dravonix/decl/core/MultipleVarsModel.h"
#include "Dravonix/decl/gui/GridViewSupport.h"
#include "Dravonix/decl/gui/MultipleVarsDialog.h"
#include "Dravonix/decl/gui/OrderDialogs.h"
#include "Dravonix/decl/gui/PLCVarsEditView.h"
#include "Dravonix/decl/gui/VarDialogs.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "Dravonix/decl/core/VarsLayout.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/Profile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"

namespace {
// A grey whose three bytes are equal, so the order of red and blue in a COLORREF makes no
// difference.
constexpr qe::COLORREF kShaded = 0xC4C4C4;
constexpr int kTextViewId = 42, kTargetViewId = 43;

// The tab icons: a table, lines of text, a target with a signal.
const char* const kSvgGridTab = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<rect x="1.5" y="2.5" width="13" height="11" fill="#fff" stroke="#4a6d8c"/>
<path d="M1.5 5.5h13M1.5 8.5h13M1.5 11h13M6 2.5v11" stroke="#4a6d8c" fill="none"/>
<rect x="2" y="3" width="12" height="2" fill="#8fb2d0"/></svg>)";
const char* const kSvgTextTab = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<path d="M3.5 1.5h7l3 3v10h-10z" fill="#fff" stroke="#5c5c5c"/>
<path d="M5 6h6M5 8h4M6.5 10h4.5M5 12h6" stroke="#2a62a8" fill="none"/></svg>)";
const char* const kSvgTargetTab = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">
<rect x="2.5" y="5.5" width="11" height="8" rx="1" fill="#dfe8d8" stroke="#4d7a3a"/>
<path d="M4 3v2.5M8 3v2.5M12 3v2.5" stroke="#4d7a3a" fill="none"/>
<path d="M4 10.5l2-2 2 2 2-3 2 1.5" stroke="#c0392b" fill="none"/></svg>)";

// Objects dragged from the project tree (or rows of another table) onto the grid.
class CVarsDropTarget : public qe::CDropTarget {
public:
    // The base is built before m_view is set, but the lambda reads m_view only when something is
    // dropped, and by then the constructor has finished.
    explicit CVarsDropTarget(CPLCVarsView& view)
        : qe::CDropTarget([this](const std::shared_ptr<const qe::DataObject>& data, wxCoord, wxCoord, wxDragResult) {
              return m_view.DropObject(data.get()) ? wxDragCopy : wxDragNone;
          }),
          m_view(view)
    {}
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
    // wxWidgets passes no data while the drag is still moving, so it is taken from the current
    // drag session. CanDrop answers false for null, so without session data the cursor refuses the
    // drop.
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override
    {
        return m_view.CanDrop(qe::DragSession::Current().get()) ? wxDragCopy : wxDragNone;
    }

private:
    CPLCVarsView& m_view;
};

wxBitmapBundle TabIcon(const char* svg)
{
    return wxBitmapBundle::FromSVG(svg, wxSize(16, 16));
}
} // namespace

CPLCVarsView::CPLCVarsView(wxWindow* parent, CPLCVarsDocument* data, CPrjManager* manager)
    : wxPanel(parent, wxID_ANY), m_data(data), m_manager(manager)
{
    SetName("variablesView");
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Bind(wxEVT_MENU, &CPLCVarsView::OnCommand, this);
    // The tabs must exist before InitGrid, which puts the grid on m_gridPage and picks the start
    // tab.
    BuildTabs();
    InitGrid();
}

void CPLCVarsView::BuildTabs()
{
    m_tabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_RIGHT, "variablesTabs");
    m_gridPage = new wxPanel(m_tabs, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "gridPage");
    m_gridPage->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_text = new CPLCVarsEditView(m_tabs, kTextViewId, m_data);
    // A message box opened during a tab change also takes the focus from the text; m_changingTab
    // keeps that from applying the text a second time. An unmodified buffer is left alone.
    m_text->onFocusLost = [this] {
        // Leaving the text (not for another tab: that asks CanLeaveTab) hands it to the variables.
        if (!m_changingTab && GetCurrentTab() == VARSTAB_TEXT && m_data && m_data->IsDeclarationTextActive() &&
            m_data->GetTextBuffer().IsModified())
            ApplyDeclarationText(true);
    };
    m_text->onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
    // The id is ignored, so one answer holds for every command asked about: the view must be
    // writable, a scope must exist, and a POU's declaration must be free of errors.
    m_text->isCommandEnabled = [this](int) {
        CPlcObject* scope = m_data ? m_data->GetScopeObject() : nullptr;
        return !IsReadOnly() && !(m_data && m_data->GetPOU() &&
                                  m_data->GetPOU()->GetIECDeclaration().GetIECDeclarationHasErrors()) &&
               scope;
    };
    m_target = new wxListCtrl(m_tabs, kTargetViewId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator,
                              "targetValues");
    m_target->AppendColumn("Expression", wxLIST_FORMAT_LEFT, 200);
    m_target->AppendColumn("Owner", wxLIST_FORMAT_LEFT, 120);
    m_target->AppendColumn("Value", wxLIST_FORMAT_LEFT, 120);
    wxVector<wxBitmapBundle> icons;
    for (const char* svg : {kSvgGridTab, kSvgTextTab, kSvgTargetTab})
        icons.push_back(TabIcon(svg));
    m_tabs->SetImages(icons);
    // The page order has to match the VARSTAB_ constants, because GetCurrentTab returns the page
    // index and callers compare it with them. The same constants pick the icon, so the icons above
    // need the same order too.
    m_tabs->AddPage(m_gridPage, wxString(), true, VARSTAB_GRID);
    m_tabs->AddPage(m_text, wxString(), false, VARSTAB_TEXT);
    m_tabs->AddPage(m_target, wxString(), false, VARSTAB_TARGET);
    // Bound after the pages are added: m_tabLogic does not exist yet, and without it
    // OnPageChanging would veto the change.
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CPLCVarsView::OnPageChanging, this);
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CPLCVarsView::OnPageChanged, this);
    GetSizer()->Add(m_tabs, 1, wxEXPAND);

    CVarsTabLogic::Hooks hooks;
    // When s_textTabHook is set, its answer replaces the workspace test below.
    hooks.textTabAllowed = [this] {
        if (s_textTabHook)
            return s_textTabHook();
        return m_manager && m_manager->GetWorkspace().IsPlcPrjFilePrj() &&
               m_manager->GetWorkspace().IsUsingCustomWorkspace();
    };
    hooks.connected = [this] { return m_manager && m_manager->IsConnected(); };
    hooks.confirm = [this](const std::wstring& text) { return Message(text, wxYES_NO | wxICON_WARNING) == wxYES; };
    hooks.error = [this](const std::wstring& text) { Message(text, wxOK | wxICON_ERROR); };
    hooks.text = [this] { return m_data ? m_data->GetDeclarationText() : std::wstring(); };
    // Run when the rows were built anew: the grid takes over the new row count, then the owner is
    // told.
    hooks.rowsReloaded = [this] {
        SyncRowCount();
        if (m_data)
            m_data->NotifyOwner(nullptr);
    };
    // Without a document there is no tab logic, and CanLeaveTab and ApplyDeclarationText then
    // answer false. The logic gets a reference to the document, so it must be gone before the
    // document is.
    if (m_data)
        m_tabLogic = std::make_unique<CVarsTabLogic>(*m_data, std::move(hooks));
}

// The order matters: the layout is saved while document and grid are still there, then text, grid
// and tab logic let go of the document, and m_data is cleared last. A second call returns at once.
void CPLCVarsView::ReleaseData()
{
    if (!m_data)
        return;
    SaveLayout();
    if (m_text)
        m_text->ReleaseData();
    if (m_grid) {
        // Cuts the grid's way back to this view before the grid is destroyed. Clear without an
        // argument takes the window out of the sizer but does not destroy it.
        m_grid->SetViewIntf(nullptr);
        m_gridPage->GetSizer()->Clear();
        m_grid.reset();
    }
    m_tabLogic.reset();
    m_data = nullptr;
}

bool CPLCVarsView::UserFolders() const
{
    return m_manager && m_manager->GetWorkspace().IsUsingCustomWorkspace();
}

// Needs document, frame and a created grid, and otherwise stores nothing. Only a POU's view has a
// pane height to report; other views pass -1. A negative answer from the frame leaves the last
// known m_paneHeight as it was.
void CPLCVarsView::SaveLayout()
{
    CFrameServicesIntf* frame = m_data ? m_data->GetFrame() : nullptr;
    if (!frame || !m_grid || !m_grid->GetWindow())
        return;
    int paneHeight = -1;
    if (m_data->GetPOU()) {
        paneHeight = frame->GetLocalVarsPaneHeight();
        if (paneHeight >= 0)
            m_paneHeight = paneHeight;
    }
    varslayout::StoreLayout(*m_data, frame->GetWorkspaceStatus(), UserFolders(), m_grid->GetColDefs(),
                            m_grid->GetVisibleRows(), paneHeight);
}

// A stored height counts only when it fits the frame. For a client height of 600, 250 gives 250,
// while 600 or -1 gives 0xFFFF.
int CPLCVarsView::GetDockHeight(int frameClientHeight) const
{
    return m_paneHeight >= 0 && m_paneHeight < frameClientHeight ? m_paneHeight : 0xFFFF;
}

int CPLCVarsView::GetCurrentTab() const
{
    return m_tabs ? m_tabs->GetSelection() : VARSTAB_GRID;
}

bool CPLCVarsView::CanLeaveTab(int from, int to)
{
    return m_tabLogic && m_tabLogic->CanLeaveTab(from, to);
}

// Returns true when the tab is shown afterwards, also when it was already current. ChangeSelection
// sends no page events, so OnPageChanged is called by hand with an event made for it. The flag
// stays set until the end, because that call moves the focus and the question in CanLeaveTab may
// do so too.
bool CPLCVarsView::SelectTab(int tab)
{
    const int current = GetCurrentTab();
    if (tab == current)
        return true;
    m_changingTab = true;
    const bool allowed = CanLeaveTab(current, tab);
    if (allowed) {
        m_tabs->ChangeSelection(size_t(tab));
        wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, m_tabs->GetId(), tab, current);
        OnPageChanged(changed);
    }
    m_changingTab = false;
    return allowed;
}

bool CPLCVarsView::ToggleTextView()
{
    return SelectTab(GetCurrentTab() == VARSTAB_TEXT ? VARSTAB_GRID : VARSTAB_TEXT);
}

bool CPLCVarsView::ApplyDeclarationText(bool compare)
{
    return m_tabLogic && m_tabLogic->ApplyDeclarationText(compare);
}

// Handles clicks on the tabs. The flag is raised while CanLeaveTab may be showing a question, so
// the text's loss of focus to that box does not start its own apply. A refused change is vetoed
// and the old tab stays.
void CPLCVarsView::OnPageChanging(wxBookCtrlEvent& event)
{
    if (m_changingTab) // SelectTab asked already
        return;
    m_changingTab = true;
    if (!CanLeaveTab(event.GetOldSelection(), event.GetSelection()))
        event.Veto();
    m_changingTab = false;
}

// The target list is filled on entry and emptied when another tab is shown, so it holds no rows
// from an earlier state of the document.
void CPLCVarsView::OnPageChanged(wxBookCtrlEvent& event)
{
    if (event.GetSelection() == VARSTAB_TARGET)
        FillTargetTab();
    else if (m_target)
        m_target->DeleteAllItems();
    if (event.GetSelection() == VARSTAB_TEXT && m_text) {
        m_text->Refresh();
        m_text->SetFocus();
    }
}

// Rows without a variable are left out, so the list has its own counter and its item numbers can
// differ from the row numbers. The owner is shown only if it is a POU, and the value column is not
// written here.
void CPLCVarsView::FillTargetTab()
{
    m_target->DeleteAllItems();
    if (!m_data)
        return;
    long item = 0;
    for (const CPlcVarData& row : m_data->GetRows()) {
        if (!row.var)
            continue;
        std::wstring owner;
        if (CPlcObject* parent = row.var->GetOwner(); parent && parent->IsPOU())
            owner = parent->GetName();
        std::wstring expression = row.var->GetName();
        // Cuts trailing blanks. In "Speed  " the last other character is at 4, so erasing starts
        // at 5. A name of blanks gives npos, and npos + 1 wraps to 0, which empties it.
        expression.erase(expression.find_last_not_of(L" \t") + 1);
        m_target->InsertItem(item, expression);
        m_target->SetItem(item, 1, owner);
        ++item;
    }
}

// Opens the text when the declaration has errors or the text is already the active form, and the
// grid otherwise. ChangeSelection sends no events, so neither CanLeaveTab nor OnPageChanged takes
// part, and the text has to be loaded here.
void CPLCVarsView::ShowStartTab()
{
    if (!m_tabs || !m_data)
        return;
    CPlcObject* scope = m_data->GetPOU() ? static_cast<CPlcObject*>(m_data->GetPOU())
                                         : static_cast<CPlcObject*>(m_data->GetGroup());
    const CPlcVarIECDeclaration* declaration =
        m_data->GetPOU() ? &m_data->GetPOU()->GetIECDeclaration()
                         : m_data->GetGroup() ? &m_data->GetGroup()->GetIECDeclaration() : nullptr;
    if (scope && declaration &&
        (declaration->GetIECDeclarationHasErrors() || m_data->IsDeclarationTextActive())) {
        m_data->LoadDeclarationText();
        m_tabs->ChangeSelection(VARSTAB_TEXT);
    } else {
        m_tabs->ChangeSelection(VARSTAB_GRID);
    }
}

bool CPLCVarsView::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    if (GetCurrentTab() == VARSTAB_TEXT && m_text)
        return m_text->GetSymbolAtCaret(name, scope, expression);
    // Outside the text tab the selected row's variable supplies the name. The scope is null for a
    // view without a POU, and the result depends on the name alone.
    expression.clear();
    name = GetSelectedName();
    scope = m_data ? m_data->GetPOU() : nullptr;
    return !name.empty();
}

bool CPLCVarsView::CanDrop(const qe::DataObject* data) const
{
    return data && !IsReadOnly() && m_data && m_data->CanAcceptDrop(*data);
}

bool CPLCVarsView::DropObject(const qe::DataObject* data)
{
    if (!data || IsReadOnly() || !m_data)
        return false;
    CPlcObject* object = CPLCVarsDocument::DraggedObject(*data);
    if (!object || !m_data->CanAcceptDrop(*data))
        return false;
    // Once the object is accepted, the drop counts as taken even if no variable comes of it; the
    // user gets a message instead.
    if (!InsertVariable(object, false, true))
        Message(DeclString(1534), wxOK | wxICON_ERROR);
    return true;
}

void CPLCVarsView::OnGridClick(wxMouseEvent& event)
{
    // Skipped first, so the grid still moves its cursor and selection on the click.
    event.Skip();
    if (m_data && m_data->GetPOU() && m_data->GetOwner())
        m_data->GetOwner()->OnVarsActivePOU(m_data->GetPOU()->GetFullPOUName());
}

// Runs before the child windows are destroyed. The text window lets go of the document here, and
// the grid loses its link to this view, so that neither reaches back while members and base are
// being torn down.
CPLCVarsView::~CPLCVarsView()
{
    if (m_data)
        SaveLayout();
    if (m_text)
        m_text->ReleaseData();
    if (m_grid)
        m_grid->SetViewIntf(nullptr);
}

// A view without a document counts as read only; a document without an owner counts as writable.
bool CPLCVarsView::IsReadOnly() const
{
    return !m_data || (m_data->GetOwner() && m_data->GetOwner()->IsVarsReadOnly());
}

// Builds the grid from nothing, both at the start and again on HINT_RELOAD. An old grid is taken
// out of the sizer and destroyed first.
void CPLCVarsView::InitGrid()
{
    if (m_grid) {
        m_gridPage->GetSizer()->Clear();
        m_grid.reset();
    }
    m_grid = std::make_unique<CEditGrid>(false);
    // Without a document m_grid is set but has no view interface and no rows, so a test of m_grid
    // alone does not prove that there is data.
    if (!m_data)
        return;
    m_grid->SetViewIntf(this);
    CFrameServicesIntf* frame = m_data->GetFrame();
    int firstVisible = 0;
    // StoredColumns also receives firstVisible and m_paneHeight, so the scroll position and the
    // pane height are restored along with the columns.
    const std::vector<EG_COLUMN> columns = varslayout::StoredColumns(
        *m_data, frame ? frame->GetWorkspaceStatus() : nullptr, UserFolders(), firstVisible, m_paneHeight);
    m_grid->SetCols(columns.data(), int(columns.size()));
    qe::Profile& profile = qe::Profile::Application();
    m_grid->SetFont(profile.GetString(L"Settings", L"VarFontName", L"Arial"),
                    int(profile.GetInt(L"Settings", L"VarFontDim", 90)));
    m_grid->SetDark(frame && frame->IsDarkTheme());
    m_grid->AddHeader();
    m_grid->AddMargin(35);
    m_grid->Create(m_data, m_gridPage);
    m_grid->InsertRows(m_data->GetRowCount());
    m_grid->EnableMultiSelection(true);
    m_grid->EnableSelection(true);
    // The stored row may lie past the end when the document has fewer rows now; the grid then
    // stays at the top.
    if (firstVisible > 0 && firstVisible < m_grid->GetNumRows())
        m_grid->MoveRows(firstVisible);
    // Each rebuild makes a new window, so its handlers and drop target are attached anew. Clicks
    // and drops arrive at the inner cell window, not at the wxGrid around it. SetDropTarget takes
    // ownership of the target.
    if (wxGrid* window = m_grid->GetWindow()) {
        m_gridPage->GetSizer()->Add(window, 1, wxEXPAND);
        window->Bind(wxEVT_CHAR_HOOK, &CPLCVarsView::OnKey, this);
        window->Bind(wxEVT_SIZE, &CPLCVarsView::OnSize, this);
        window->GetGridWindow()->Bind(wxEVT_LEFT_DOWN, &CPLCVarsView::OnGridClick, this);
        window->GetGridWindow()->SetDropTarget(new CVarsDropTarget(*this));
    }
    ShowStartTab();
    m_gridPage->Layout();
    Layout();
}

void CPLCVarsView::OnSize(wxSizeEvent& event)
{
    // Lets wxGrid do its own layout for the new size as well.
    event.Skip();
    if (m_grid && m_grid->GetWindow())
        m_grid->Size(event.GetSize().x, event.GetSize().y);
}

int CPLCVarsView::Message(const std::wstring& text, long style)
{
    return declgui::AskUser(s_messageHook, text, style, this);
}

void CPLCVarsView::SyncRowCount()
{
    if (m_grid && m_data)
        declgui::SyncGridRows(*m_grid, m_data->GetRowCount());
}

// What object points to depends on the hint: the document for HINT_RELOAD, a name for
// HINT_SELECT_VAR, and an int for the answer in the two questions. A wrong pairing is not caught,
// since the casts are unchecked.
void CPLCVarsView::OnVarsHint(int hint, void* object)
{
    switch (hint) {
    case HINT_RELOAD:
        // A null object keeps the current document and just rebuilds the grid.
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
        // A visible text is loaded again from the changed rows; a hidden one is left, as
        // ShowStartTab and the tab logic deal with it on entry.
        if (GetCurrentTab() == VARSTAB_TEXT && m_text) {
            m_data->LoadDeclarationText();
            m_text->Refresh();
        }
        SyncRowCount();
        break;
    case HINT_ABOUT_TO_SAVE:
        // Text still being edited is handed to the variables before the save, so the file gets
        // what the user sees.
        if (GetCurrentTab() == VARSTAB_TEXT)
            ApplyDeclarationText(true);
        SaveLayout();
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
            // Adds one row at the grid's end and puts the cursor there, without leaving a cell
            // editor open.
            m_grid->InsertRows(1);
            m_grid->Move(m_grid->GetNumRows() - 1, 0);
            m_grid->EditMode(false);
        }
        break;
    case 18:
        if (m_grid) {
            // The cursor is read before the row count shrinks. With 5 rows and the cursor on 4, 4
            // rows remain, 4 is past the end, and the cursor moves to 3.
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
        // The asker reads its answer from this int. Without one the question is still shown, but
        // the answer goes nowhere.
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
    // Text in an open cell editor is stored before the insertion moves the cursor away from that
    // cell.
    m_grid->StoreEditData();
    if (!InsertVariable(nullptr, false, false))
        Message(DeclString(1531), wxOK | wxICON_ERROR);
}

// Shared by Insert, Paste and drops: source is the dropped object or null, and paste asks the
// document to take the clipboard. Returns false when nothing was added. On success the cursor goes
// to the last row and keeps its column, or takes column 0 if there was none.
bool CPLCVarsView::InsertVariable(CPlcObject* source, bool paste, bool validate)
{
    if (IsReadOnly()) {
        Message(DeclString(1530), wxOK | wxICON_ERROR);
        return false;
    }
    const int added = m_data->NewVariable(source, paste, validate);
    // Fetched before the result is tested, so a paste message appears whether or not something was
    // added.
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

// Works on the selected rows, or on the cursor's row when none is selected. copyFirst makes it a
// cut.
void CPLCVarsView::OnVariablesDelete(bool copyFirst)
{
    if (!CanDelete())
        return;
    // Must come before OnCopy, which would otherwise copy the text of the open cell editor instead
    // of the rows.
    m_grid->EditMode(false);
    if (copyFirst)
        OnCopy();
    if (m_data->GetSelectedCount() == 0) {
        m_data->ResetRowSelection();
        m_data->AddRowSelection(m_grid->SelectedRow());
    }
    bool skippedResult = false;
    const int deleted = m_data->DeleteSelectedRows(skippedResult);
    // The skipped flag goes first, so the user gets one message at most.
    if (skippedResult)
        Message(DeclString(177), wxOK | wxICON_ERROR);
    else if (deleted == 0)
        Message(DeclString(1533), wxOK | wxICON_ERROR);
    SyncRowCount();
}

// Copies the cell editor's text while one is open, and rows otherwise. With nothing selected the
// cursor's row is added to the selection and stays selected afterwards.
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
    // The flag is raised for this one request, so later requests for a data source are not taken
    // for a copy command.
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
    // In a read only view the delete returns before it copies, so a cut leaves the clipboard
    // unchanged.
    if (m_grid->GetNumRows() > 0 && m_grid->SelectedRow() >= 0)
        OnVariablesDelete(true);
}

void CPLCVarsView::OnPaste()
{
    if (m_grid->IsEditing()) {
        m_grid->PasteEditData();
        return;
    }
    // Brings in the desktop clipboard before the document is asked to paste, since OnCopy fills
    // the process's own clipboard.
    qe::ImportDesktopClipboard();
    InsertVariable(nullptr, true, true);
}

// Reopens the editor on the current cell, so that the value entered next is meant for all selected
// rows.
void CPLCVarsView::OnSetMultiple()
{
    if (!CanSetMultiple())
        return;
    m_grid->EditMode(false);
    m_grid->Move(m_grid->SelectedRow(), m_grid->SelectedCol());
    m_grid->EditMode(true);
    // Has to be last: closing an editor calls OnEditModeChanged, which clears the flag again.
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
    // Cancelling, names that cannot be read and an empty list of names all end here without a
    // change.
    if (dialog.ShowModal() != wxID_OK || !dialog.GetNames(names) || names.empty())
        return;
    std::wstring failed;
    const int added =
        CreateMultipleVariables(*m_data, names, dialog.Model().typeName, dialog.Model().attribute, failed);
    // What was added is shown also when a name failed.
    if (added > 0) {
        SyncRowCount();
        m_grid->EditMode(false);
        m_grid->Move(m_grid->GetRealRow(m_grid->GetNumRows() - 1), 0);
        // The project tree follows (the POU's or group's item, or the global variables).
        m_data->NotifyOwner(nullptr);
    }
    if (!failed.empty())
        Message(DeclString(1531) + L": " + failed, wxOK | wxICON_ERROR);
}

bool CPLCVarsView::CanEditGroups() const
{
    return !IsReadOnly() && !(m_manager && m_manager->GetWorkspace().IsUsingCustomWorkspace());
}

void CPLCVarsView::OnVariablesGroup()
{
    if (!CanEditGroups())
        return;
    m_grid->EditMode(false);
    CDlgVarGroup dialog(this, m_data->GetGroupEnum());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The document's groups are replaced only after OK, and ApplyGroupList follows so that the
    // rows fit the new list.
    m_data->GroupEnum() = dialog.GetGroups();
    m_data->ApplyGroupList();
    m_grid->Update(-1, -1);
}

// In the text tab a selection counts only within one line; an empty one or one over several lines
// gives an empty name. Columns 4 to 9 give 9 - 4 = 5 characters. In the grid a row without a
// variable gives an empty name.
std::wstring CPLCVarsView::GetSelectedName() const
{
    if (GetCurrentTab() == VARSTAB_TEXT && m_text) {
        CTextPosition start, end;
        m_text->View().GetSelection(start, end);
        if (start == end || start.y != end.y)
            return {};
        return m_text->View().GetLineText(start.y).substr(size_t(start.x), size_t(end.x - start.x));
    }
    const int row = m_grid && m_data ? m_grid->SelectedRow() : -1;
    CPlcVar* var = row >= 0 ? m_data->GetVariableAtRow(row) : nullptr;
    return var ? var->GetName() : std::wstring();
}

void CPLCVarsView::OnKey(wxKeyEvent& event)
{
    // While a cell is edited the keys belong to its editor.
    if (!m_data || !m_grid || m_grid->IsEditing()) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    // The key deletes without touching the clipboard, unlike the menu's Delete, which copies
    // first. In a read only view it is swallowed.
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

// Serves the panel's own menu events and those the text window passes on through onCommand. Ids
// not listed are skipped, so that a parent can still handle them.
void CPLCVarsView::OnCommand(wxCommandEvent& event)
{
    if (!m_data || !m_grid) {
        event.Skip();
        return;
    }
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
    case ID_VARIABLES_GROUP:
        OnVariablesGroup();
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
    // Without a manager, restart support is taken as present and the cell keeps its colour.
    const bool noRestart = m_manager && !m_manager->HasIECRestartSupport();
    // Shades two cells: the attribute of a mapped variable, and the initial value of a retain
    // variable when restart is not supported. A result of 1 means that colour was set.
    if ((kind == ColumnKind::Attribute && var->IsMapped()) ||
        (kind == ColumnKind::Init && var->IsRetain() && noRestart)) {
        colour = kShaded;
        return 1;
    }
    return 0;
}

// Returns 1 only when the document did sort; the rows have changed places then, so the grid is
// redrawn.
int CPLCVarsView::OnHeaderClick(int col)
{
    if (IsReadOnly() || !m_data->SortByColumn(m_data->GetColumnKind(col)))
        return 0;
    m_grid->Update(-1, -1);
    return 1;
}

// Opens the dialog that fits the column and returns 1 only when something was taken over. Cases
// that break out of the switch share the redraw and the modified mark at the end; a direct return
// of 0 skips both.
int CPLCVarsView::OnCellButton(int row, int col)
{
    if (IsReadOnly())
        return 0;
    const auto kind = static_cast<ColumnKind>(m_data->GetColumnKind(col));
    // Handled before the variable is looked up, because a row without one may open this dialog
    // too, with an empty name. If the dialog is cancelled or changes nothing, the code runs on to
    // the switch, whose default returns 0.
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
            // The dialog has only renumbered the rows in place; this call turns the numbers into
            // the actual order.
            m_data->ReorderPins();
            m_grid->Update(-1, -1);
            return 1;
        }
    }
    if (row < 0 || row >= m_data->GetRowCount())
        return 0;
    CPlcVar* var = m_data->GetVariableAtRow(row);
    if (!var)
        return 0;
    auto modified = [this] {
        if (m_data->GetOwner())
            m_data->GetOwner()->SetVarsModified(true);
    };
    // Outside a POU (global list, group) the data block allocation must accept a changed variable.
    auto allocationAccepts = [this, var] { return m_data->GetPOU() || !m_manager || m_manager->CheckDataBlockAllocation(var); };
    switch (kind) {
    case ColumnKind::Type: {
        const std::wstring chosen = ChooseTypeName(this, m_manager, var->GetTypeName());
        if (chosen.empty())
            return 0;
        // Taken before the write, which changes the type.
        const bool wasString = var->GetType().IsString();
        const bool multi = m_data->IsMultiSet();
        m_data->SetElemS(row, col, chosen, 0);
        // Puts the multi-set flag back to its state before the write.
        m_data->SetMultiSet(multi);
        const CPlcObject* object = m_manager ? m_manager->FindSymbol(chosen.c_str(), nullptr) : nullptr;
        const unsigned long objectKind = object ? unsigned(object->GetObjType()) : 0;
        // The size goes back to 1 for the object kinds in the mask, and also when a string becomes
        // another type, so the string's size is not carried over.
        if ((objectKind & (0x40 | 0x1000 | 0x2000 | 0x8000 | 0x40000)) || (wasString && !var->GetType().IsString()))
            var->SetSize(L"1");
        break;
    }
    case ColumnKind::Address: {
        // The dialog works on the variable itself, so the old location is kept for taking the
        // change back if the allocation check refuses it.
        const CLocVar before = var->GetLocation();
        CDlgVarAddr dialog(this, *var);
        if (dialog.ShowModal() != wxID_OK)
            return 0;
        if (!allocationAccepts()) {
            var->SetLocation(before);
            m_grid->Update(row, -1);
            return 0;
        }
        break;
    }
    case ColumnKind::Init: {
        CDlgVarInit dialog(this, *var, m_data->GetRows()[size_t(row)].instance != 0);
        dialog.SetCompletionContext(m_data->GetPrjManager(), m_data->GetScopeObject());
        const std::wstring before = var->GetInit().GetInitString();
        if (dialog.ShowModal() != wxID_OK)
            return 0;
        // Through the cell write, so the table's own checks and the multi-set flag apply.
        const std::wstring text = dialog.GetInitString();
        // The old text is put back first, so the cell write sees the step from the old value to
        // the new one.
        var->GetInit().SetInitString(before);
        m_data->SetElemS(row, col, text, 0);
        break;
    }
    case ColumnKind::Array: {
        const CVarDims before = var->GetDims();
        CDlgVarSize dialog(this, *var);
        if (dialog.ShowModal() != wxID_OK)
            return 0;
        if (!allocationAccepts()) {
            var->SetDims(before);
            m_grid->Update(row, -1);
            return 0;
        }
        // A string's initial value keeps within the new length.
        const int length = var->GetDims().GetStringLen();
        if (var->GetType().IsString() && length > 0) {
            // Example: with length 5, 'ABCDEFG' has 9 characters with its quotes, and 9 - 2 = 7 is
            // too long. The first 6 characters, opening quote included, plus a closing quote give
            // 'ABCDE'. A text without both quotes is left as it is.
            std::wstring init = var->GetInit().GetInitString();
            const bool quoted = init.size() >= 2 && init.front() == L'\'' && init.back() == L'\'';
            if (quoted && int(init.size()) - 2 > length)
                var->GetInit().SetInitString(init.substr(0, size_t(length) + 1) + L"'");
        }
        break;
    }
    default:
        return 0;
    }
    m_grid->Update(row, -1);
    modified();
    return 1;
}

int CPLCVarsView::OnContextMenu(int x, int y)
{
    // PopupMenu sends the chosen command to this panel, where OnCommand takes it. x and y are
    // screen coordinates.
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
    if (!m_data || !m_data->GetPOU())
        menu.Append(ID_VARIABLES_GROUP, "Variables &groups...");
    menu.Enable(ID_VARIABLES_INSERT, CanInsert());
    menu.Enable(ID_VARIABLES_GROUP, CanEditGroups());
    menu.Enable(ID_VARIABLES_DELETE, CanDelete());
    menu.Enable(wxID_CUT, CanDelete());
    menu.Enable(wxID_PASTE, CanInsert());
    menu.Enable(ID_VARIABLES_SETMULTIPLE, CanSetMultiple());
    menu.Enable(ID_VARIABLES_CREATEMULTIPLE, CanInsert());
    PopupMenu(&menu, ScreenToClient(wxPoint(x, y)));
    return 1;
}

// Ends what OnSetMultiple began: once the editor closes, later edits apply to a single row again.
int CPLCVarsView::OnEditModeChanged(int editing)
{
    if (!editing && m_data)
        m_data->SetMultiSet(false);
    return 0;
}
