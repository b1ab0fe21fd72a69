#include "Dravonix/tree/gui/LibraryPane.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Dravonix/tree/gui/TreeIcons.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"

namespace {
constexpr const wchar_t* kHandleModule = L"Dravonix";
constexpr const wchar_t* kHandleKind = L"ClpPlcObj";
constexpr unsigned kWmShowObjectProperties = 1040;

qe::ClipFormat PlcObjFormat()
{
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kHandleKind);
    return format;
}

qe::shell::CFWMainFrame_MDI* Frame()
{
    return wxTheApp ? dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The rows' pictures. Kinds the project tree also shows (functions, function blocks, programs, macros, data
// types, folders) take the tree's own icons; operators, conversions and target variables get drawings of
// their own in the same style.
std::string OwnSvg(int icon)
{
    switch (icon) {
    case libpane::kIconOperator: // a small square block with a plus sign
        return "<rect x='3.5' y='3.5' width='9' height='9' fill='#e7eefa' stroke='#2a6fb0'/>"
               "<path d='M1 6h2.5M1 10h2.5M12.5 8H15' stroke='#2a6fb0' fill='none'/>"
               "<path d='M8 5.5v5M5.5 8h5' stroke='#2a6fb0' stroke-width='1.6' fill='none'/>";
    case libpane::kIconConversion: // one value field turned into another
        return "<rect x='0.5' y='2.5' width='7' height='5' rx='1.5' fill='#1c64b4' stroke='#303030'/>"
               "<rect x='8.5' y='8.5' width='7' height='5' rx='1.5' fill='#d9730d' stroke='#303030'/>"
               "<path d='M4 8.5v2.5h3' stroke='#23865a' stroke-width='1.3' fill='none'/>"
               "<path d='M6 9.2l1.8 1.8L6 12.8' stroke='#23865a' stroke-width='1.3' fill='none'/>";
    case libpane::kIconVariable: // a variable's field with the connector of a target terminal
        return "<rect x='4.5' y='4.5' width='11' height='8' rx='2' fill='#c0561b' stroke='#303030'/>"
               "<path d='M0.5 8.5h4' stroke='#303030' fill='none'/>"
               "<circle cx='10' cy='8.5' r='2' fill='none' stroke='#fff' stroke-width='1.2'/>";
    default:
        return {};
    }
}

wxBitmapBundle IconBundle(int icon, bool dark)
{
    using tree::TreeIcon;
    using tree::TreeOverlay;
    switch (icon) {
    case libpane::kIconFunction: return TreeIconBundle(TreeIcon::LibraryFunction, TreeOverlay::None, dark);
    case libpane::kIconFunctionBlock: return TreeIconBundle(TreeIcon::LibraryFB, TreeOverlay::None, dark);
    case libpane::kIconProgram: return TreeIconBundle(TreeIcon::TaskProgram, TreeOverlay::None, dark);
    case libpane::kIconMacro: return TreeIconBundle(TreeIcon::MacroOther, TreeOverlay::None, dark);
    case libpane::kIconEnum: return TreeIconBundle(TreeIcon::Enumeration, TreeOverlay::None, dark);
    case libpane::kIconStruct: return TreeIconBundle(TreeIcon::Structure, TreeOverlay::None, dark);
    case libpane::kIconSubrange: return TreeIconBundle(TreeIcon::Subrange, TreeOverlay::None, dark);
    case libpane::kIconTypedef: return TreeIconBundle(TreeIcon::Typedef, TreeOverlay::None, dark);
    case libpane::kIconFolder: return TreeIconBundle(TreeIcon::FolderClosed, TreeOverlay::None, dark);
    default: break;
    }
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" +
                            OwnSvg(icon) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

wxImageList* MakeImages()
{
    const bool dark = wxSystemSettings::GetAppearance().IsDark();
    auto* images = new wxImageList(16, 16, true, libpane::kIconCount);
    for (int i = 0; i < libpane::kIconCount; ++i) {
        const wxBitmapBundle bundle = IconBundle(i, dark);
        if (bundle.IsOk()) {
            images->Add(bundle.GetBitmap(wxSize(16, 16)));
            continue;
        }
        wxImage blank(16, 16); // keeps the indices in step if the theme has no folder
        blank.SetAlpha();
        std::fill_n(blank.GetAlpha(), 16 * 16, static_cast<unsigned char>(0));
        images->Add(wxBitmap(blank));
    }
    return images;
}
} // namespace

std::function<void(const std::wstring&)> CLibraryListView::s_helpHook;
std::function<void(const std::wstring&)> CLibraryListView::s_propertiesHook;
std::function<void(CPlcVar*, qe::DataObject*)> CLibraryListView::s_varDescription;

// ---- the list of one tab

CLibraryListView::CLibraryListView(CLibraryWnd* tabs, int kind)
    : wxListCtrl(tabs, 200 + kind, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_NONE,
                 wxDefaultValidator, kind == libpane::kTabOperators     ? "libOperators"
                                     : kind == libpane::kTabTargetVars ? "libTargetVars"
                                                                        : "libTargetBlocks"),
      m_tabs(tabs), m_model(kind)
{
    AssignImageList(MakeImages(), wxIMAGE_LIST_SMALL);
    // The tool font of the profile (tenths of a point), else the list's own.
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"ToolFontName", L"");
    if (!face.empty()) {
        const int tenths = static_cast<int>(profile.GetInt(L"Settings", L"ToolFontDim", 80));
        SetFont(wxFont(wxFontInfo(std::max(1, tenths / 10)).FaceName(face)));
    }
    Bind(wxEVT_LIST_COL_CLICK, &CLibraryListView::OnColumnClick, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CLibraryListView::OnActivated, this);
    Bind(wxEVT_KEY_DOWN, &CLibraryListView::OnKeyDown, this);
    Bind(wxEVT_LIST_BEGIN_DRAG, &CLibraryListView::OnBeginDrag, this);
    Bind(wxEVT_CONTEXT_MENU, &CLibraryListView::OnContextMenu, this);
}

CLibraryListView::~CLibraryListView()
{
    DropDragHandle();
}

void CLibraryListView::DropDragHandle()
{
    if (m_dragHandle)
        qe::HandleTable::Process().Unregister(m_dragHandle);
    m_dragHandle = 0;
}

void CLibraryListView::InsertColumns()
{
    DeleteAllColumns();
    int index = 0;
    for (const libpane::Column& column : libpane::ColumnsOf(m_model.GetKind()))
        InsertColumn(index++, wxString(column.heading), wxLIST_FORMAT_LEFT, column.width);
}

void CLibraryListView::SetDetailsStyle()
{
    if (IsDetailsStyle())
        return;
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_LIST) | wxLC_REPORT);
    InsertColumns();
    ShowFolder();
}

void CLibraryListView::SetListStyle()
{
    if (HasFlag(wxLC_LIST))
        return;
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_REPORT) | wxLC_LIST);
    ShowFolder();
}

void CLibraryListView::SetFolderMode(bool on)
{
    if (m_model.SetFolderMode(on))
        ShowFolder();
}

void CLibraryListView::ShowFolder()
{
    m_rows = m_model.BuildRows();
    Freeze();
    DeleteAllItems();
    const bool details = IsDetailsStyle();
    if (details && GetColumnCount() == 0)
        InsertColumns();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const libpane::Row& row = m_rows[i];
        const long item = InsertItem(static_cast<long>(i), wxString(row.cells[0]), row.icon);
        if (item < 0)
            continue;
        SetItemPtrData(item, static_cast<wxUIntPtr>(i));
        if (details)
            for (std::size_t c = 1; c < row.cells.size() && static_cast<int>(c) < GetColumnCount(); ++c)
                SetItem(item, static_cast<int>(c), wxString(row.cells[c]));
    }
    // List style: the generic list sizes its own columns (it keeps no column records to size in that style);
    // the width rule of the model (ListColumnWidth) applies to the details columns' first column.
    if (details && !m_model.GetFolderMode() && GetColumnCount() > 0) {
        const std::wstring longest = m_model.LongestName();
        SetColumnWidth(0, libpane::CLibraryListModel::ListColumnWidth(longest.empty() ? 0 : GetTextExtent(longest).x));
    }
    Thaw();
    Refresh();
}

void CLibraryListView::SortItems()
{
    // The model sorts (folder names in folder mode); the rows shown follow.
    ShowFolder();
}

int CLibraryListView::GetSelectedRow() const
{
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0)
        return -1;
    const auto index = static_cast<std::size_t>(GetItemData(item));
    return index < m_rows.size() ? static_cast<int>(index) : -1;
}

CPlcObject* CLibraryListView::GetSelectedObject() const
{
    const int row = GetSelectedRow();
    return row < 0 ? nullptr : m_rows[row].object;
}

bool CLibraryListView::OpenSelectedItem()
{
    const int row = GetSelectedRow();
    if (row < 0)
        return false;
    if (m_rows[row].object && m_model.GetKind() == libpane::kTabTargetBlocks) {
        const std::wstring name = m_rows[row].object->GetName();
        if (s_propertiesHook)
            s_propertiesHook(name);
        else if (qe::shell::CFWMainFrame_MDI* frame = Frame())
            frame->OnWindowMessage(kWmShowObjectProperties, reinterpret_cast<qe::WPARAM>(name.c_str()), 0);
        return true;
    }
    if (!m_model.OpenRow(m_rows[row]))
        return false;
    ShowFolder();
    return true;
}

bool CLibraryListView::CopyName()
{
    CPlcObject* object = GetSelectedObject();
    if (!object)
        return false;
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    qe::Clipboard::Process().SetDataObject(std::move(data));
    return true;
}

bool CLibraryListView::ShowHelp()
{
    const int row = GetSelectedRow();
    if (row < 0 || !m_rows[row].object)
        return false;
    const std::wstring keyword = m_model.HelpKeyword(m_rows[row]);
    if (s_helpHook)
        s_helpHook(keyword);
    else if (qe::shell::CFWMainFrame_MDI* frame = Frame())
        frame->WinHelp(reinterpret_cast<std::uintptr_t>(keyword.c_str()), 256);
    return true;
}

std::shared_ptr<qe::DataObject> CLibraryListView::MakeDragData()
{
    CPlcObject* object = GetSelectedObject();
    if (!object)
        return nullptr;
    DropDragHandle();
    m_dragHandle = qe::HandleTable::Process().Register(object, kHandleModule, kHandleKind);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(PlcObjFormat(), m_dragHandle);
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    // A target variable also carries its declaration, as a variable copied from a declaration does.
    if (auto* var = dynamic_cast<CPlcVar*>(object); var && s_varDescription)
        s_varDescription(var, data.get());
    return data;
}

void CLibraryListView::OnColumnClick(wxListEvent& event)
{
    m_model.ClickColumn(event.GetColumn());
    SortItems();
}

void CLibraryListView::OnActivated(wxListEvent&)
{
    OpenSelectedItem();
}

void CLibraryListView::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_BACK:
        if (m_model.Back())
            ShowFolder();
        return;
    case WXK_F1:
        ShowHelp();
        return;
    case 'C':
        if (event.ControlDown()) {
            CopyName();
            return;
        }
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (event.AltDown()) {
            if (qe::shell::CFWMainFrame_MDI* frame = Frame()) {
                wxCommandEvent command(wxEVT_MENU, kLibObjectProperties);
                frame->GetEventHandler()->ProcessEvent(command);
            }
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CLibraryListView::OnBeginDrag(wxListEvent& event)
{
    if (event.GetIndex() >= 0)
        SetItemState(event.GetIndex(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    std::shared_ptr<qe::DataObject> data = MakeDragData();
    if (!data)
        return; // a folder row starts no drag
    qe::DoDragDrop(this, data, wxDrag_AllowMove);
}

void CLibraryListView::OnViewCommand(int command)
{
    switch (command) {
    case kLibViewList:
        m_tabs->ShowList();
        break;
    case kLibViewDetails:
        m_tabs->ShowDetails();
        break;
    case kLibViewFolder:
        m_tabs->SetFolderView(!m_tabs->GetFolderView());
        break;
    case kLibCopyName:
        CopyName();
        break;
    case kLibObjectProperties:
        if (qe::shell::CFWMainFrame_MDI* frame = Frame()) {
            wxCommandEvent menu(wxEVT_MENU, kLibObjectProperties);
            frame->GetEventHandler()->ProcessEvent(menu);
        }
        break;
    default:
        break;
    }
}

void CLibraryListView::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.AppendRadioItem(kLibViewList, "View &list");
    menu.AppendRadioItem(kLibViewDetails, "View &details");
    menu.AppendCheckItem(kLibViewFolder, "View &folder");
    menu.AppendSeparator();
    menu.Append(kLibCopyName, "&Copy (name)\tCtrl+C");
    menu.Append(kLibObjectProperties, "Object &properties\tAlt+Enter");
    menu.Check(m_tabs->GetViewMode() == 1 ? kLibViewDetails : kLibViewList, true);
    menu.Check(kLibViewFolder, m_tabs->GetFolderView());
    const bool object = GetSelectedObject() != nullptr;
    menu.Enable(kLibCopyName, object);
    menu.Enable(kLibObjectProperties, object);
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        OnViewCommand(chosen);
}

// ---- the tabs

CLibraryWnd::CLibraryWnd(wxWindow* parent)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_BOTTOM | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS)
{
    SetName("libraryTabs");
}

CLibraryListView* CLibraryWnd::AddTab(const wxString& caption, int kind)
{
    if (kind != libpane::kTabOperators && kind != libpane::kTabTargetVars && kind != libpane::kTabTargetBlocks)
        return nullptr;
    RemoveTab(kind);
    auto* view = new CLibraryListView(this, kind);
    m_viewMode == 1 ? view->SetDetailsStyle() : view->SetListStyle();
    view->Model().SetFolderMode(m_folderMode);
    const int index = libpane::TabIndex(kind, static_cast<int>(GetPageCount()));
    InsertPage(static_cast<std::size_t>(index), view, caption, false);
    m_views.push_back(view);
    return view;
}

CLibraryListView* CLibraryWnd::ViewOfKind(int kind) const
{
    for (CLibraryListView* view : m_views)
        if (view->Model().GetKind() == kind)
            return view;
    return nullptr;
}

void CLibraryWnd::RemoveTab(int index)
{
    if (index < 0 || index >= static_cast<int>(GetPageCount()))
        return;
    auto* view = dynamic_cast<CLibraryListView*>(GetPage(static_cast<std::size_t>(index)));
    if (!view)
        return;
    std::erase(m_views, view);
    DeletePage(static_cast<std::size_t>(index));
}

void CLibraryWnd::RemoveAllTabs()
{
    DeleteAllPages();
    m_views.clear();
}

void CLibraryWnd::ShowDetails()
{
    m_viewMode = 1;
    for (CLibraryListView* view : m_views)
        view->SetDetailsStyle();
}

void CLibraryWnd::ShowList()
{
    m_viewMode = 3;
    for (CLibraryListView* view : m_views)
        view->SetListStyle();
}

void CLibraryWnd::SetFolderView(bool on)
{
    m_folderMode = on;
    for (CLibraryListView* view : m_views) {
        view->SetFolderMode(on);
        view->SortItems();
    }
}

CLibraryListView* CLibraryWnd::GetCurrentView() const
{
    const int selected = GetSelection();
    if (selected < 0 || selected >= static_cast<int>(GetPageCount()))
        return nullptr;
    return dynamic_cast<CLibraryListView*>(GetPage(static_cast<std::size_t>(selected)));
}

CPlcObject* CLibraryWnd::GetCurrentObject() const
{
    CLibraryListView* view = GetCurrentView();
    return view ? view->GetSelectedObject() : nullptr;
}

// ---- the pane

CLibraryBar::CLibraryBar(wxWindow* parent, const wxString& firstTab)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "operatorsBlocks"),
      m_firstTab(firstTab)
{
    libpane::RegisterStrings();
    m_tabs = new CLibraryWnd(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    ResetTabs();
}

void CLibraryBar::ApplyDarkTheme()
{
    m_dark = true;
    const wxColour back(0x2D, 0x2D, 0x30), text(0xC8, 0xC8, 0xC8);
    for (CLibraryListView* view : m_tabs->Views()) {
        view->SetBackgroundColour(back);
        view->SetForegroundColour(text);
    }
}

void CLibraryBar::ApplyTabTheme()
{
    m_dark = false;
    for (CLibraryListView* view : m_tabs->Views()) {
        view->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        view->SetForegroundColour(*wxBLACK);
    }
}

void CLibraryBar::ResetTabs()
{
    Freeze();
    m_tabs->RemoveAllTabs();
    m_tabs->AddTab(m_firstTab, libpane::kTabOperators);
    m_tabs->SetSelection(0);
    m_dark ? ApplyDarkTheme() : ApplyTabTheme();
    Thaw();
}

void CLibraryBar::Reload(const LibraryContents& contents)
{
    wxBusyCursor wait;
    Freeze();
    m_tabs->RemoveAllTabs();
    CLibraryListView* operators = m_tabs->AddTab(m_firstTab, libpane::kTabOperators);
    for (const CPlcObjList* list : contents.operators)
        if (list)
            operators->Model().AddObjects(*list);
    operators->ShowFolder();
    if (contents.targetVariables && contents.targetVariables->GetCount() > 0) {
        CLibraryListView* vars = m_tabs->AddTab("Target variables", libpane::kTabTargetVars);
        vars->Model().SetTargetId(contents.targetId);
        vars->Model().SetTypeKindLookup(contents.lookup, contents.lookupContext);
        vars->Model().AddObjects(*contents.targetVariables);
        vars->ShowFolder();
    }
    if (contents.hasFunctionsOrBlocks) {
        CLibraryListView* blocks = m_tabs->AddTab("Target blocks", libpane::kTabTargetBlocks);
        blocks->Model().SetTargetId(contents.targetId);
        for (const CPlcObjList* list : contents.targetBlocks)
            if (list)
                blocks->Model().AddObjects(*list);
        blocks->ShowFolder();
    }
    m_tabs->SetSelection(0);
    m_dark ? ApplyDarkTheme() : ApplyTabTheme();
    Thaw();
}
