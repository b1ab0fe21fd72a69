/*
 * Puts the designer's toolkit-free models on screen: an edit grid for key actions, and list
 * controls for blocks, variables, parameters and template pages. The block, variable and parameter
 * lists pass a user's header click or folder move to their model and then rebuild their rows from
 * the model's row vector, so a row's index in the control is its index in that vector; dragging
 * and copying depend on this. The base list class keeps the column definitions itself, so
 * switching between plain list and report can recreate them. The action view works differently:
 * the data changes first, then the grid's row count is brought level with the record count. A fill
 * ends by tracing the view's place on the screen.
 */
#include "SkevoraStudio/shell/gui/PaneViews.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeHmiModel/PageCodeAction.h"
#include "QeLogging/AltTrace.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageTemplate.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/gui/ClipboardBridge.h"

namespace skevora {
namespace {
constexpr int kIcon = 16;
// The library lists' context menu.
constexpr int ID_VIEW_LIST = 36027, ID_VIEW_DETAILS = 36028, ID_VIEW_FOLDER = 36031;

// With an application the text comes from its translation, without one from DesignerText. An empty
// answer from whichever was asked gives the fallback, so Str(5279, L"Name") still heads a column
// when the text is missing.
wxString Str(unsigned id, const wchar_t* fallback)
{
    CPageBuilderAppBase* app = TheApp();
    std::wstring text = app ? app->LoadTranslatedString(id) : DesignerText(id);
    return wxString(text.empty() ? std::wstring(fallback) : text);
}

// The body is drawn in a 16 by 16 view box, so its coordinates run from 0 to 16. The string has to
// live only through the call, because FromSVG copies a const text before parsing it.
wxBitmap Svg(const char* body)
{
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                            std::string(body) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(kIcon, kIcon)).GetBitmap(wxSize(kIcon, kIcon));
}

wxBitmap Art(const wxArtID& id)
{
    return wxArtProvider::GetBitmap(id, wxART_LIST, wxSize(kIcon, kIcon));
}

// ---- the pictures of the lists' rows

// A variable: a tag whose colour and mark tell the type's family.
wxBitmap VariablePicture(const char* fill, const char* mark)
{
    return Svg((std::string(R"(<path d="M1.5 4.5 H10 L14.5 8 L10 11.5 H1.5 Z" fill=")") + fill +
                R"(" stroke="#3a4450"/>)" + mark)
                   .c_str());
}

// The variables' pictures by the family of their type.
enum VarPicture { PicBool, PicInteger, PicReal, PicString, PicTime, PicOther, PicFolder, PicCount };

// The slots are filled by enum value, not by order of assignment, because the enum value is later
// used as the index into the image list. A new family needs its enumerator before PicCount and a
// picture here, or its slot stays an invalid bitmap.
std::vector<wxBitmap> VariablePictures()
{
    std::vector<wxBitmap> icons(PicCount);
    icons[PicBool] = VariablePicture("#cfe8cf", R"(<circle cx="6" cy="8" r="2" fill="#2e7d32"/>)");
    icons[PicInteger] =
        VariablePicture("#d6e4f5", R"(<path d="M4 6 H9 M4 10 H9 M5.5 5 V11 M7.5 5 V11" stroke="#1f4e8c"/>)");
    icons[PicReal] = VariablePicture("#f5e6d0", R"(<path d="M3 10 Q5 4 7 8 T10 6" fill="none" stroke="#8a4b0f"/>)");
    icons[PicString] = VariablePicture("#efe0f3", R"(<path d="M3.5 6.5 H9 M3.5 9.5 H7.5" stroke="#6a2c7a"/>)");
    icons[PicTime] = VariablePicture("#f3f0c8", R"(<circle cx="6" cy="8" r="2.6" fill="none" stroke="#6b6210"/>)"
                                                R"(<path d="M6 6.5 V8 H7.2" stroke="#6b6210"/>)");
    icons[PicOther] = VariablePicture("#e4e7ea", R"(<rect x="4" y="6.5" width="4" height="3" fill="#59636e"/>)");
    icons[PicFolder] = Art(wxART_FOLDER);
    return icons;
}

// Width and sign do not matter: TYVAR_SINT and TYVAR_LWORD both give PicInteger (1), and the bit
// strings BYTE to LWORD count as integers too. An unknown code gives PicOther (5). PicFolder is
// not returned from here; CTargVarsView::Show picks it for group rows.
int VariablePictureOf(int typeCode)
{
    switch (typeCode) {
    case TYVAR_BOOL:
        return PicBool;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_LINT:
    case TYVAR_ULINT:
    case TYVAR_LWORD:
        return PicInteger;
    case TYVAR_REAL:
    case TYVAR_LREAL:
        return PicReal;
    case TYVAR_STRING:
        return PicString;
    case TYVAR_TIME:
        return PicTime;
    default:
        return PicOther;
    }
}

// The order is a contract with the model: BlockRow::icon is used directly as the index, from 0 for
// the function block to 4 for the plain file picture.
std::vector<wxBitmap> BlockPictures()
{
    return {
        // function block: a box with inputs and outputs
        Svg(R"(<rect x="4" y="2.5" width="8" height="11" fill="#dfe9f3" stroke="#2d5f8b"/>)"
            R"(<path d="M1 5.5 H4 M1 10.5 H4 M12 8 H15" stroke="#2d5f8b"/>)"),
        // function: a rounded box with one output
        Svg(R"(<rect x="3.5" y="3.5" width="9" height="9" rx="3" fill="#e2f0dc" stroke="#3c7a2e"/>)"
            R"(<path d="M1 8 H3.5 M12.5 8 H15" stroke="#3c7a2e"/>)"),
        // macro: a box with a star of lines
        Svg(R"(<rect x="2.5" y="2.5" width="11" height="11" fill="#f6ead6" stroke="#8a5a10"/>)"
            R"(<path d="M8 4.5 V11.5 M4.5 8 H11.5 M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="#8a5a10"/>)"),
        // structure: stacked fields
        Svg(R"(<rect x="2.5" y="2.5" width="11" height="3.5" fill="#ece0f1" stroke="#6a2c7a"/>)"
            R"(<rect x="2.5" y="6.25" width="11" height="3.5" fill="#ece0f1" stroke="#6a2c7a"/>)"
            R"(<rect x="2.5" y="10" width="11" height="3.5" fill="#ece0f1" stroke="#6a2c7a"/>)"),
        Art(wxART_NORMAL_FILE),
    };
}

// The parameter list has this one picture, which is why CParamListView::Show gives its rows image
// 0.
wxBitmap ParameterPicture()
{
    // a dial with its pointer
    return Svg(R"(<circle cx="8" cy="8" r="6" fill="#eef2f6" stroke="#3a4a5a"/>)"
               R"(<path d="M8 8 L11.5 4.5" stroke="#c0392b" stroke-width="1.6"/>)"
               R"(<circle cx="8" cy="8" r="1.3" fill="#3a4a5a"/>)");
}

// The template pages: a page (5185), a message page (5494), a page of window mode 1 (5498).
std::vector<wxBitmap> TemplatePictures()
{
    return {
        Svg(R"(<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="#4a5a6a"/>)"
            R"(<rect x="4.5" y="3.5" width="7" height="3" fill="#6fa8dc"/><path d="M4.5 9 H11.5 M4.5 11.5 H9" )"
            R"(stroke="#9aa5b1"/>)"),
        Svg(R"(<rect x="1.5" y="2.5" width="13" height="9" rx="1" fill="#fff8d0" stroke="#8a6d1a"/>)"
            R"(<path d="M4 11.5 L4 14.5 L7 11.5" fill="#fff8d0" stroke="#8a6d1a"/>)"
            R"(<path d="M4 5.5 H12 M4 8 H10" stroke="#8a6d1a"/>)"),
        Svg(R"(<rect x="1.5" y="2.5" width="13" height="11" fill="#fff" stroke="#4a5a6a"/>)"
            R"(<rect x="1.5" y="2.5" width="13" height="3" fill="#2d5f8b"/>)"
            R"(<rect x="4" y="7.5" width="8" height="4" fill="#dfe9f3" stroke="#9aa5b1"/>)"),
    };
}

// Maps a template page's icon number to its place in TemplatePictures: 5494 gives 1, 5498 gives 2,
// and 5185 or an unknown number gives 0, the ordinary page.
int TemplatePictureOf(int icon)
{
    return icon == 5494 ? 1 : icon == 5498 ? 2 : 0;
}

} // namespace

// ---- actions

CActionView::CActionView(wxWindow* parent, int id) : wxPanel(parent, id)
{
    // The grid reports cell clicks to the view through this pointer; the destructor takes it back.
    m_grid.SetViewIntf(this);
    // The column table is toolkit-free, so its entries are copied into the grid's own structure
    // here. The type is a plain cast, which means the table's numbers must stay equal to the
    // EG_TYC values.
    std::vector<EG_COLUMN> columns;
    for (const ActionColumn& column : kActionColumns) {
        EG_COLUMN c;
        c.width = column.width;
        c.maxChars = column.maxChars;
        c.type = static_cast<EG_TYC>(column.type);
        c.captionId = unsigned(column.captionId);
        c.caption = column.caption;
        columns.push_back(c);
    }
    m_grid.SetCols(columns.data(), int(columns.size()));
    m_grid.AddHeader();
    // The sizer and the event bindings below take the grid's window from GetWindow, so the
    // creation has to stay ahead of them.
    m_grid.Create(&m_data, this);
    m_grid.EnableSelection(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid.GetWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    // wxWidgets tries the handler bound last first, so OnKey decides about a key before the grid's
    // own navigation sees it.
    m_grid.GetWindow()->Bind(wxEVT_KEY_DOWN, &CActionView::OnKey, this);
    // Skip lets the grid do its own resizing, and CallAfter delays the trace until that is done,
    // so the new geometry is reported. A call still pending when the view is destroyed is dropped
    // with it.
    m_grid.GetWindow()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { TracePlace(); });
    });
}

// A grid on a hidden tab has no useful screen position, so nothing is traced until it is shown.
void CActionView::TracePlace() const
{
    wxGrid* grid = m_grid.GetWindow();
    if (!grid || !grid->IsShownOnScreen())
        return;
    const wxPoint at = grid->GetScreenPosition();
    const wxSize size = grid->GetSize();
    // The comma goes before the second and later widths: columns of 120 and 200 pixels give
    // "120,200".
    std::wstring widths;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        widths += (col ? L"," : L"") + std::to_wstring(grid->GetColSize(col));
    // The first cell lies inside the grid by the size of the labels: a grid at 100,200 with no row
    // labels and a header 24 high has its cells from 100,224.
    AltTraceIn0(kTraceLevel,
                fmt::sprintf(L"SkevoraStudio: action grid %d: %d rows at %d,%d size %dx%d, cells from %d,%d, row "
                             L"height %d, columns %s",
                             GetId(), grid->GetNumberRows(), at.x, at.y, size.x, size.y,
                             at.x + grid->GetRowLabelSize(), at.y + grid->GetColLabelSize(),
                             grid->GetDefaultRowSize(), widths));
}

// The members outlive this body, so the grid must lose its pointer to the view first. Afterwards
// m_grid goes before m_data, being declared later, and so does not outlast the data it was created
// on.
CActionView::~CActionView()
{
    m_grid.SetViewIntf(nullptr);
}

// Also serves to refresh the same list: the rows are thrown away and inserted again to match the
// record count.
void CActionView::ShowActions(CPageCodeObjList* list, std::function<void()> markDocument)
{
    // An open editor belongs to a cell of the old list, so it is closed while m_data still holds
    // that list.
    if (m_grid.IsEditing())
        m_grid.EditMode(false);
    m_data.SetActionList(list);
    m_data.SetDocumentModified(std::move(markDocument));
    m_grid.ResetContent();
    m_grid.InsertRows(m_data.GetRecordNum());
    m_grid.Update(-1, -1);
    TracePlace();
}

// The data decides first, and a refusal leaves the grid untouched. The action is expected at the
// end of the list, since the cursor goes to the last record.
bool CActionView::AddAction(CPageCodeAction* action)
{
    if (!m_data.AddAction(action))
        return false;
    // Inserts the difference instead of a fixed one: with 4 records and 3 grid rows, one row is
    // added and the cursor then moves to row 3.
    m_grid.InsertRows(m_data.GetRecordNum() - m_grid.GetNumRows());
    m_grid.Move(m_data.GetRecordNum() - 1, 0);
    m_grid.Update(-1, -1);
    TracePlace();
    return true;
}

// The Delete key comes here directly. The grid's row number is used as the index of the action, so
// both must be in the same order.
bool CActionView::RemoveSelectedAction()
{
    const int row = m_grid.SelectedRow();
    if (row < 0 || !m_data.RemoveAction(row))
        return false;
    // The data is already shorter here, so the difference is the number of surplus rows: 5 grid
    // rows and 4 records delete one.
    m_grid.DeleteRows(m_grid.GetNumRows() - m_data.GetRecordNum());
    m_grid.Update(-1, -1);
    TracePlace();
    return true;
}

void CActionView::FocusRow(int row)
{
    m_grid.Move(row, 0);
    m_grid.GetWindow()->SetFocus();
}

// While a cell is edited the keyboard focus is in the editor, a child of the grid, and this still
// counts. FindFocus gives null when no window of this program has the focus.
bool CActionView::GridHasFocus() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == m_grid.GetWindow() || m_grid.IsWndChild(focus));
}

// EditMode takes no position and works at the cursor, so the cursor is moved to the cell first.
// Without a list, or on a cell the data does not let be edited, the double click changes nothing.
int CActionView::OnCellDblClick(int row, int col)
{
    if (m_data.GetActionList() && m_data.AllowEdit(row, col)) {
        m_grid.Move(row, col);
        m_grid.EditMode(true);
    }
    return 1;
}

// The clicked cell is not used: removal is offered for the grid's selected row, and both entries
// are grey without a list.
int CActionView::OnCellRightClick(int, int)
{
    wxMenu menu;
    menu.Append(ID_INSERT_ACTION, "&Insert action");
    menu.Append(ID_REMOVE_ACTION, "&Remove action");
    menu.Enable(ID_INSERT_ACTION, m_data.GetActionList() != nullptr);
    menu.Enable(ID_REMOVE_ACTION, m_data.GetActionList() != nullptr && m_grid.SelectedRow() >= 0);
    // The menu returns its choice instead of sending a command event. A dismissed menu gives
    // wxID_NONE, which the test below filters out, so m_run sees just the two action commands.
    const int chosen = m_grid.GetWindow()->GetPopupMenuSelectionFromUser(menu);
    if ((chosen == ID_INSERT_ACTION || chosen == ID_REMOVE_ACTION) && m_run)
        m_run(chosen);
    return 1;
}

void CActionView::OnKey(wxKeyEvent& event)
{
    // While an editor is open, Delete has to erase characters there, so the action is removed only
    // when no cell is being edited.
    if (event.GetKeyCode() == WXK_DELETE && !m_grid.IsEditing()) {
        RemoveSelectedAction();
        return;
    }
    // Alt and Ctrl keys belong to the menus: they neither type into a cell nor open its editor.
    if (!event.HasModifiers() && m_grid.ProcessKey(event.GetKeyCode()))
        return;
    // Keys the grid did not use go on to the default handling, which menu shortcuts and focus
    // movement depend on.
    event.Skip();
}

// ---- the library lists

CLibraryListView::CLibraryListView(wxWindow* parent, int id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_NONE)
{
    Bind(wxEVT_CONTEXT_MENU, &CLibraryListView::OnContextMenu, this);
    Bind(wxEVT_KEY_DOWN, &CLibraryListView::OnKey, this);
    Bind(wxEVT_LIST_BEGIN_DRAG, &CLibraryListView::OnBeginDrag, this);
    // These lambdas call virtual methods when the event arrives, not during construction, so
    // binding them in the base class still reaches the derived view's overrides.
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { OnColumn(event.GetColumn()); });
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnOpen(int(event.GetIndex())); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { TracePlace(); });
    });
    // A list on a tab that was hidden gets its first useful position when it is shown, so showing
    // it is traced as well as resizing it.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        CallAfter([this] { TracePlace(); });
    });
}

// A list without a trace name stays silent, as does one that is not on the screen.
void CLibraryListView::TracePlace() const
{
    if (m_traceName.empty() || !IsShownOnScreen())
        return;
    const wxPoint at = GetScreenPosition();
    const wxSize size = GetSize();
    // Row 0 is not asked for in an empty list. An empty list or a failed query leaves a zero
    // rectangle, which is reported as a row of size 0x0 at the client area's corner.
    wxRect first;
    if (GetItemCount() == 0 || !GetItemRect(0, first))
        first = wxRect();
    const wxPoint row = ClientToScreen(first.GetPosition());
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: pane list \"%s\": %d rows at %d,%d size %dx%d, first row "
                                          L"at %d,%d size %dx%d",
                                          m_traceName.ToStdWstring(), int(GetItemCount()), at.x, at.y, size.x,
                                          size.y, row.x, row.y, first.width, first.height));
}

// m_images is a member and is destroyed before the wxListCtrl base, which does not own the list
// given to SetImageList and would be left pointing at freed pictures.
CLibraryListView::~CLibraryListView()
{
    // The list forgets its pictures before they go.
    SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

// SetImageList leaves ownership with the caller, so m_images keeps the pictures alive. The index
// of a bitmap in the vector is the image number the rows use.
void CLibraryListView::SetIcons(const std::vector<wxBitmap>& icons)
{
    auto images = std::make_unique<wxImageList>(kIcon, kIcon, true, int(icons.size()));
    for (const wxBitmap& icon : icons)
        images->Add(icon);
    // The control gets the new list before the move frees the former one, so it does not point at
    // a deleted list in between.
    SetImageList(images.get(), wxIMAGE_LIST_SMALL);
    m_images = std::move(images);
}

// The columns are remembered in either mode but inserted just in report mode; ShowDetails adds
// them later for a view that starts as a plain list.
void CLibraryListView::AddColumns(const std::vector<std::pair<wxString, int>>& columns)
{
    m_columns = columns;
    if (!IsDetails())
        return;
    // Widths are given for normal density and scaled here: 160 becomes 240 pixels at 150 percent.
    for (std::size_t i = 0; i < columns.size(); ++i)
        InsertColumn(long(i), columns[i].first, wxLIST_FORMAT_LEFT, FromDIP(columns[i].second));
}

void CLibraryListView::ShowDetails()
{
    if (IsDetails())
        return;
    // The two mode bits exclude each other, so one is cleared as the other is set; the remaining
    // style, such as single selection, is kept.
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_LIST) | wxLC_REPORT);
    // Columns left from an earlier time in report mode go first, otherwise six columns could
    // become twelve after switching to the list and back.
    DeleteAllColumns();
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        InsertColumn(long(i), m_columns[i].first, wxLIST_FORMAT_LEFT, FromDIP(m_columns[i].second));
}

// m_columns is left alone, so a later ShowDetails can restore the headers.
void CLibraryListView::ShowList()
{
    if (!IsDetails())
        return;
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_REPORT) | wxLC_LIST);
}

// The search starts before row 0, and as the list allows a single selection the first hit is the
// selected row.
int CLibraryListView::SelectedRow() const
{
    return int(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CLibraryListView::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.AppendRadioItem(ID_VIEW_LIST, "View &list");
    menu.AppendRadioItem(ID_VIEW_DETAILS, "View &details");
    // The radio mark shows the present mode; choosing the marked entry again has no effect,
    // because ShowList and ShowDetails return at once.
    menu.Check(IsDetails() ? ID_VIEW_DETAILS : ID_VIEW_LIST, true);
    if (HasFolders()) {
        menu.AppendSeparator();
        menu.AppendCheckItem(ID_VIEW_FOLDER, "View &folder");
        menu.Check(ID_VIEW_FOLDER, IsFolderMode());
    }
    switch (GetPopupMenuSelectionFromUser(menu)) {
    case ID_VIEW_LIST:
        ShowList();
        break;
    case ID_VIEW_DETAILS:
        ShowDetails();
        break;
    case ID_VIEW_FOLDER:
        ToggleFolders();
        break;
    default:
        break;
    }
}

void CLibraryListView::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        // Tab leaves the list.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    // Backspace leaves an opened group in the variables list; in the lists that do not override
    // OnBack it is simply consumed.
    case WXK_BACK:
        OnBack();
        return;
    // A key-down event carries the upper-case letter whatever Shift does. C without Ctrl falls
    // through to Skip and stays available for the control's own typing search.
    case 'C':
        if (event.ControlDown()) {
            OnCopy();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

// The derived view supplies the data. A null answer means the row cannot be dragged, and this is
// traced before the method gives up.
void CLibraryListView::OnBeginDrag(wxListEvent& event)
{
    std::shared_ptr<qe::DataObject> data = DragData(int(event.GetIndex()));
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: pane list \"%s\": drag of row %d begins%s",
                                          m_traceName.ToStdWstring(), int(event.GetIndex()), data ? L"" : L" (no data)"));
    if (!data)
        return;
    // wxDrag_CopyOnly is zero, so the flags amount to wxDrag_AllowMove and the target may answer
    // with a copy or a move.
    const wxDragResult result = qe::DoDragDrop(this, data, wxDrag_CopyOnly | wxDrag_AllowMove);
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: pane list \"%s\": drag of row %d ends: %d",
                                          m_traceName.ToStdWstring(), int(event.GetIndex()), int(result)));
}

// ---- blocks

CLibTargBlkView::CLibTargBlkView(wxWindow* parent, int id) : CLibraryListView(parent, id)
{
    SetIcons(BlockPictures());
    // No columns are known yet, so this just switches the mode, and AddColumns then finds report
    // mode and inserts them itself.
    ShowDetails();
    // The column order must match the indices used in Show, and OnColumn hands the clicked index
    // to the model unchanged.
    AddColumns({{Str(5279, L"Name"), 160}, {Str(5280, L"Type"), 80}, {Str(5283, L"Description"), 200}});
}

void CLibTargBlkView::AddObjects(const CPlcObjList& list)
{
    m_model.AddObjects(list);
    Show();
}

void CLibTargBlkView::Clear()
{
    m_model.Clear();
    Show();
}

void CLibTargBlkView::OnColumn(int column)
{
    m_model.OnColumnClick(column);
    Show();
}

// Rebuilds the rows. It has nothing to do with visibility and hides wxWindow::Show within this
// class.
void CLibTargBlkView::Show()
{
    // Nothing is painted between Freeze and Thaw, which avoids flicker while the list is emptied
    // and refilled; the two must stay paired.
    Freeze();
    DeleteAllItems();
    const std::vector<BlockRow>& rows = m_model.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long item = InsertItem(long(i), wxString(rows[i].name), int(rows[i].icon));
        // A plain list has just the label, so the other cells are set in report mode alone.
        if (IsDetails()) {
            SetItem(item, 1, wxString(rows[i].type));
            SetItem(item, 2, wxString(rows[i].description));
        }
    }
    Thaw();
    TracePlace();
}

// ---- variables

CTargVarsView::CTargVarsView(wxWindow* parent, int id) : CLibraryListView(parent, id)
{
    SetIcons(VariablePictures());
    ShowDetails();
    AddColumns({{Str(5279, L"Name"), 160},
                {Str(5280, L"Type"), 80},
                {Str(5281, L"Address"), 80},
                {Str(5255, L"Size"), 60},
                {Str(5282, L"Group"), 160},
                {Str(5283, L"Description"), 200}});
}

void CTargVarsView::AddObjects(const CPlcObjList& list)
{
    m_model.AddObjects(list);
    Show();
}

// The menu reads the mode back through IsFolderMode the next time it opens, so no mark has to be
// updated here.
void CTargVarsView::ToggleFolders()
{
    m_model.SetGroupMode(!m_model.IsGroupMode());
    Show();
}

void CTargVarsView::OnColumn(int column)
{
    m_model.OnColumnClick(column);
    Show();
}

// The model answers whether opening this row changed what is to be shown; otherwise the rows, and
// with them the selection and scroll position, stay as they are.
void CTargVarsView::OnOpen(int row)
{
    if (m_model.Open(row))
        Show();
}

void CTargVarsView::OnBack()
{
    if (m_model.Back())
        Show();
}

void CTargVarsView::Show()
{
    Freeze();
    DeleteAllItems();
    const std::vector<VarRow>& rows = m_model.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const VarRow& row = rows[i];
        // A row that is not a variable is a group folder: it gets picture 6 and its name, and its
        // other cells stay empty even in report mode.
        const long item = InsertItem(long(i), wxString(row.name), row.variable ? VariablePictureOf(row.typeCode)
                                                                               : int(PicFolder));
        if (IsDetails() && row.variable) {
            SetItem(item, 1, wxString(row.type));
            SetItem(item, 2, wxString(row.address));
            SetItem(item, 3, wxString(row.size));
            SetItem(item, 4, wxString(row.group));
            SetItem(item, 5, wxString(row.description));
        }
    }
    Thaw();
    TracePlace();
}

// ---- parameters

CParamListView::CParamListView(wxWindow* parent, int id) : CLibraryListView(parent, id)
{
    SetIcons({ParameterPicture()});
    ShowDetails();
    AddColumns({{Str(5279, L"Name"), 160},
                {Str(5280, L"Type"), 100},
                {Str(5281, L"Address"), 120},
                {Str(5088, L"Min"), 80},
                {Str(5089, L"Max"), 80},
                {Str(5090, L"Um"), 80},
                {Str(5283, L"Description"), 200}});
}

void CParamListView::FillParameters(CDeviceParam* device)
{
    m_model.Fill(device);
    Show();
}

void CParamListView::OnColumn(int column)
{
    m_model.OnColumnClick(column);
    Show();
}

void CParamListView::Show()
{
    Freeze();
    DeleteAllItems();
    const std::vector<ParamRow>& rows = m_model.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long item = InsertItem(long(i), wxString(rows[i].cells[0]), 0);
        // The model's cell index is the column index: cell 0 became the label above, and cells 1
        // to 6 fill Type to Description.
        if (IsDetails())
            for (int column = 1; column < 7; ++column)
                SetItem(item, column, wxString(rows[i].cells[column]));
    }
    Thaw();
    TracePlace();
}

// ---- template pages

CTemplateListView::CTemplateListView(wxWindow* parent, int id) : CLibraryListView(parent, id)
{
    // ShowDetails is not called here, so this view starts as a plain list and its column is just
    // remembered for "View details".
    SetIcons(TemplatePictures());
    AddColumns({{Str(5279, L"Name"), 160}});
}

void CTemplateListView::FillTemplatePages(CTemplatePage* pages)
{
    // A null template leaves the pages already shown in place instead of clearing them.
    if (!pages)
        return;
    m_pages = pages;
    // The handles registered for earlier drags are reset together with the rows whose pages they
    // stood for.
    m_handles.Reset();
    m_rows.clear();
    Freeze();
    DeleteAllItems();
    for (int i = 0; i < pages->GetNumPages(); ++i) {
        CPageCodeWnd* page = pages->GetPageTemplate(i);
        if (!page)
            continue;
        // The row number is the count of pages taken so far, not i, because null pages are
        // skipped. With pages 0 and 2 present and 1 missing, page 2 becomes row 1, and m_rows[1]
        // is that same page.
        InsertItem(long(m_rows.size()), wxString(page->m_name), TemplatePictureOf(TemplatePageIcon(*page)));
        m_rows.push_back(page);
    }
    Thaw();
    TracePlace();
}

// A row out of range, including -1, or a view that was never filled gives no data. Otherwise the
// page and its template are registered, and the data carries their handles instead of the
// pointers.
std::shared_ptr<qe::DataObject> CTemplateListView::DragData(int row)
{
    if (row < 0 || std::size_t(row) >= m_rows.size() || !m_pages)
        return nullptr;
    return MakeTemplateData(m_handles.Register(m_rows[std::size_t(row)], kClpPageTempl),
                            m_handles.Register(m_pages, kClpPageTemplSet));
}

} // namespace skevora
