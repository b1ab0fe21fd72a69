/*
 * Shows operators, target variables and target blocks as tabs of icon lists, in a list or a
 * details style, with a toolbar above them. CLibraryBar fills the tabs from a LibraryContents; the
 * CLibraryWnd notebook keeps the view mode, folder mode and look, and hands them to its
 * CLibraryListView pages. A list view takes its rows from its model, so a change in the model
 * reaches the screen when ShowFolder runs after it. Toolbar and context menu commands meet in the
 * notebook's mode setters and in OnViewCommand. An object leaves the pane as a copied name or as
 * drag data with a registered handle.
 */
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
#include "os/gui/Scrollbars.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"

namespace {
constexpr const wchar_t* kHandleModule = L"Dravonix";
// This string is both the clipboard format's name and the kind under which a dragged object's
// handle is registered, so a change here alters both.
constexpr const wchar_t* kHandleKind = L"ClpPlcObj";
// Sent to the main frame with a pointer to the object's name as the first parameter.
constexpr unsigned kWmShowObjectProperties = 1040;

qe::ClipFormat PlcObjFormat()
{
    // Registered at the first call and kept for the life of the process, so no registration runs
    // during static initialisation.
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kHandleKind);
    return format;
}

qe::shell::CFWMainFrame_MDI* Frame()
{
    // Null when there is no application object yet or its top window is of another class; callers
    // test for it and then do nothing.
    return wxTheApp ? dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The rows' pictures. Kinds the project tree also shows (functions, function blocks, programs, macros, data
// types, folders) take the tree's own icons; operators, conversions and target variables get drawings of
// their own in the same style.
std::string OwnSvg(int icon)
{
    // The result is just the inner shapes; IconBundle adds the surrounding svg element and its 16
    // by 16 view box.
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
    // An icon without a drawing gives an empty string, which IconBundle turns into a picture
    // without shapes.
    default:
        return {};
    }
}

// The dark look draws the same pictures with light lines on dark paper.
std::string DarkVariant(std::string svg)
{
    // The two colours of a pair are equally long, and no replacement is itself a colour searched
    // for later, so the order of the pairs does not matter. Colours missing here, such as the
    // orange and green fills, stay the same in both looks.
    const std::pair<const char*, const char*> swaps[] = {
        {"#303030", "#d0d0d0"}, {"#2a6fb0", "#7fb4e6"}, {"#e7eefa", "#24324a"}};
    for (const auto& [from, to] : swaps)
        for (std::size_t at = svg.find(from); at != std::string::npos; at = svg.find(from, at + 1))
            svg.replace(at, std::char_traits<char>::length(from), to);
    return svg;
}

wxBitmapBundle IconBundle(int icon, bool dark)
{
    using tree::TreeIcon;
    using tree::TreeOverlay;
    // Icons shared with the project tree return from the switch; the others fall through to the
    // drawings of OwnSvg, which are recoloured here when dark is set.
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
    const std::string own = OwnSvg(icon);
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" +
                            (dark ? DarkVariant(own) : own) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

wxImageList* MakeImages(bool dark)
{
    // The caller takes over the new list; both callers pass it to AssignImageList, which makes the
    // control its owner. Pictures are added in the order of the icon numbers because a row's icon
    // is used directly as the image index.
    auto* images = new wxImageList(16, 16, true, libpane::kIconCount);
    for (int i = 0; i < libpane::kIconCount; ++i) {
        const wxBitmapBundle bundle = IconBundle(i, dark);
        if (bundle.IsOk()) {
            images->Add(bundle.GetBitmap(wxSize(16, 16)));
            continue;
        }
        wxImage blank(16, 16); // keeps the indices in step if the theme has no folder
        // SetAlpha without data merely allocates the channel; the fill with 0 is what makes the
        // square fully transparent.
        blank.SetAlpha();
        std::fill_n(blank.GetAlpha(), 16 * 16, static_cast<unsigned char>(0));
        images->Add(wxBitmap(blank));
    }
    return images;
}

// The dark look's colours: paper, the selected tab, text.
const wxColour kDarkPaper(0x2D, 0x2D, 0x30), kDarkActive(0x3F, 0x3F, 0x46), kDarkText(0xC8, 0xC8, 0xC8);

// Tabs of the dark look: the toolkit's tab shapes on dark paper, captions and pictures drawn over them in a light
// colour (the toolkit's art writes captions in the desktop's text colour).
class CDarkTabArt : public wxAuiGenericTabArt {
public:
    CDarkTabArt()
    {
        SetColour(kDarkPaper);
        SetActiveColour(kDarkActive);
    }
    wxAuiTabArt* Clone() override { return new CDarkTabArt(*this); } // the sizes the notebook set too
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect, int closeButtonState,
                 wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override
    {
        // The base art writes the tab's rectangle here and not straight to outTabRect, because
        // that pointer may be null while the rectangle is needed below.
        wxRect tab;
        wxAuiGenericTabArt::DrawTab(dc, wnd, page, inRect, closeButtonState, &tab, outButtonRect, xExtent);
        if (outTabRect)
            *outTabRect = tab;
        // The tab's part inside the strip (the art's rectangle reaches past the strip's edge).
        const wxRect shown = tab.Intersect(inRect);
        // Filling the tab two pixels inside its edge covers the caption and picture drawn by the
        // base art but leaves its border. The fill would also cover a close button; the notebook's
        // styles ask for none.
        wxRect inner = shown;
        inner.Deflate(2, 2);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(page.active ? kDarkActive : kDarkPaper));
        dc.DrawRectangle(inner);
        // The picture starts 8 pixels into the tab and the caption 3 pixels after it: with a 16
        // pixel picture the text begins at tab.x + 8 + 16 + 3, that is tab.x + 27. Without a
        // picture it begins at tab.x + 8.
        int x = tab.x + 8;
        if (page.bitmap.IsOk()) {
            const wxBitmap bitmap = page.bitmap.GetBitmapFor(wnd);
            dc.DrawBitmap(bitmap, x, shown.y + (shown.height - static_cast<int>(bitmap.GetLogicalHeight())) / 2, true);
            x += static_cast<int>(bitmap.GetLogicalWidth()) + 3;
        }
        dc.SetFont(page.active ? m_selectedFont : m_normalFont);
        dc.SetTextForeground(page.active ? *wxWHITE : kDarkText);
        const wxSize text = dc.GetTextExtent(page.caption);
        // A caption longer than its tab is cut at the inner rectangle and so does not run over the
        // border or the next tab. The clipping must be removed again, as the same device context
        // goes on to draw other things.
        dc.SetClippingRegion(inner);
        dc.DrawText(page.caption, x, shown.y + (shown.height - text.y) / 2);
        dc.DestroyClippingRegion();
    }
};

// The pane's toolbar on the look's paper.
class CPaneToolBarArt : public wxAuiGenericToolBarArt {
public:
    explicit CPaneToolBarArt(const wxColour& paper) : m_paper(paper) {}
    wxAuiToolBarArt* Clone() override { return new CPaneToolBarArt(*this); }
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override { DrawPlainBackground(dc, wnd, rect); }
    // Both background calls end here, so the toolbar gets a flat fill in m_paper whichever of the
    // two its style leads to, and not the gradient of the generic art.
    void DrawPlainBackground(wxDC& dc, wxWindow*, const wxRect& rect) override
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_paper));
        dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height + 1);
    }

private:
    wxColour m_paper;
};

// The space the generic list keeps between the columns of its list style.
constexpr int kListColumnGap = 6;
// Icon and the gap before the label in a list-style item.
constexpr int kListIconPart = 16 + 4;
} // namespace

// Tabs reuse the rows' pictures, so both change together with the look. An unknown kind gives an
// empty bundle and thereby a tab without a picture.
wxBitmapBundle LibraryTabBundle(int kind, bool dark)
{
    switch (kind) {
    case libpane::kTabOperators: return IconBundle(libpane::kIconOperator, dark);
    case libpane::kTabTargetVars: return IconBundle(libpane::kIconVariable, dark);
    case libpane::kTabTargetBlocks: return IconBundle(libpane::kIconFunctionBlock, dark);
    default: return {};
    }
}

// While a help or properties hook is set it is called instead of the main frame, so ShowHelp and
// OpenSelectedItem can run without a frame.
std::function<void(const std::wstring&)> CLibraryListView::s_helpHook;
std::function<void(const std::wstring&)> CLibraryListView::s_propertiesHook;
// Adds a target variable's declaration to the drag data; while it is unset, MakeDragData leaves
// the declaration out.
std::function<void(CPlcVar*, qe::DataObject*)> CLibraryListView::s_varDescription;

// ---- the list of one tab

CLibraryListView::CLibraryListView(CLibraryWnd* tabs, int kind)
    : wxListCtrl(tabs, 200 + kind, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_NONE,
                 wxDefaultValidator, kind == libpane::kTabOperators     ? "libOperators"
                                     : kind == libpane::kTabTargetVars ? "libTargetVars"
                                                                        : "libTargetBlocks"),
      m_tabs(tabs), m_model(kind)
{
    qe::InstallClipboardBridge(); // copied names reach the desktop clipboard
    // Taken from the notebook before the images are made, so that a tab added while the dark look
    // is on starts with dark icons.
    m_dark = tabs->IsDark();
    AssignImageList(MakeImages(m_dark), wxIMAGE_LIST_SMALL);
    // The tool font of the profile (tenths of a point), else the list's own.
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"ToolFontName", L"");
    if (!face.empty()) {
        // The default of 80 tenths gives 8 points. The division drops the fraction, so 85 also
        // gives 8, and a value below 10 is raised to 1 point.
        const int tenths = static_cast<int>(profile.GetInt(L"Settings", L"ToolFontDim", 80));
        SetFont(wxFont(wxFontInfo(std::max(1, tenths / 10)).FaceName(face)));
    }
    Bind(wxEVT_LIST_COL_CLICK, &CLibraryListView::OnColumnClick, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CLibraryListView::OnActivated, this);
    Bind(wxEVT_KEY_DOWN, &CLibraryListView::OnKeyDown, this);
    Bind(wxEVT_LIST_BEGIN_DRAG, &CLibraryListView::OnBeginDrag, this);
    Bind(wxEVT_CONTEXT_MENU, &CLibraryListView::OnContextMenu, this);
    // A list of columns wider than the pane shows its scroll bar (not only while it scrolls) and the wheel
    // scrolls it; the rows are drawn (and the wheel turned) in the list's inner window.
    qe::ShowStandingScrollbars(*this);
    for (wxWindow* child : GetChildren())
        child->Bind(wxEVT_MOUSEWHEEL, &CLibraryListView::OnMouseWheel, this);
}

CLibraryListView::~CLibraryListView()
{
    // The handle table refers to an object on behalf of this view, so the entry has to go when the
    // view does.
    DropDragHandle();
}

void CLibraryListView::SetDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    // The control deletes the list it owned before. The rows need no rebuilding, since an icon has
    // the same index in both looks.
    AssignImageList(MakeImages(dark), wxIMAGE_LIST_SMALL);
    Refresh();
}

void CLibraryListView::DropDragHandle()
{
    if (m_dragHandle)
        qe::HandleTable::Process().Unregister(m_dragHandle);
    // 0 stands for no handle, which makes a second call harmless.
    m_dragHandle = 0;
}

void CLibraryListView::InsertColumns()
{
    // Clearing first lets this run again on each change to the details style without doubling the
    // columns. Column positions must match the order of a row's cells, because ShowFolder writes
    // cell c into column c.
    DeleteAllColumns();
    int index = 0;
    for (const libpane::Column& column : libpane::ColumnsOf(m_model.GetKind()))
        InsertColumn(index++, wxString(column.heading), wxLIST_FORMAT_LEFT, column.width);
}

void CLibraryListView::SetDetailsStyle()
{
    if (IsDetailsStyle())
        return;
    // List and report mode exclude each other, so one flag is cleared as the other is set. The
    // rows are then built anew, because list style holds just the first cell, with padding spaces
    // in its label.
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_LIST) | wxLC_REPORT);
    InsertColumns();
    ShowFolder();
}

void CLibraryListView::SetListStyle()
{
    // A new view is created in list style, so the call from AddTab returns here without building
    // rows.
    if (HasFlag(wxLC_LIST))
        return;
    SetWindowStyleFlag((GetWindowStyleFlag() & ~wxLC_REPORT) | wxLC_LIST);
    ShowFolder();
}

void CLibraryListView::SetFolderMode(bool on)
{
    // Rows are rebuilt just when the model's SetFolderMode returns true.
    if (m_model.SetFolderMode(on))
        ShowFolder();
}

void CLibraryListView::ShowFolder()
{
    // The items store indices into m_rows, so m_rows and the items must be replaced together;
    // replacing one alone would make a selection point at the wrong row.
    m_rows = m_model.BuildRows();
    Freeze();
    DeleteAllItems();
    const bool details = IsDetailsStyle();
    // Without columns a details list would have no place for its cells, so they are made here if
    // they are missing.
    if (details && GetColumnCount() == 0)
        InsertColumns();
    // List style: every column as wide as the longest name that is listed plus 50, at least 100 (outside folder
    // mode; folder mode keeps the width last set). The generic list makes each column as wide as its widest
    // item, so each item's label is padded to the column's width.
    std::vector<int> charWidths;
    int spaceWidth = 0;
    if (!details) {
        if (!m_model.GetFolderMode()) {
            const std::wstring longest = m_model.LongestName();
            m_listWidth = libpane::CLibraryListModel::ListColumnWidth(longest.empty() ? 0 : GetTextExtent(longest).x);
        }
        // While no width has been set, spaceWidth stays 0 and the labels go in without padding.
        if (m_listWidth > 0) {
            // One entry per ASCII character; -1 marks a character that has not been measured yet.
            // The cache lasts for this one rebuild, so a changed font cannot leave old widths
            // behind.
            charWidths.assign(128, -1);
            // A space is measured between two letters: if "x x" is 19 wide and "xx" 14, it is 5.
            // The minimum of 1 keeps ListLabel from dividing by zero.
            spaceWidth = std::max(1, GetTextExtent("x x").x - GetTextExtent("xx").x);
        }
    }
    // A row must have at least one cell, since cells[0] is its label and is read without a check.
    // The further cells are shown in the details style, and cells beyond the last column are
    // dropped.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const libpane::Row& row = m_rows[i];
        const wxString label = spaceWidth > 0 ? ListLabel(row, charWidths, spaceWidth) : wxString(row.cells[0]);
        const long item = InsertItem(static_cast<long>(i), label, row.icon);
        if (item < 0)
            continue;
        // GetSelectedRow reads this index back to get from an item to its row.
        SetItemPtrData(item, static_cast<wxUIntPtr>(i));
        if (details)
            for (std::size_t c = 1; c < row.cells.size() && static_cast<int>(c) < GetColumnCount(); ++c)
                SetItem(item, static_cast<int>(c), wxString(row.cells[c]));
    }
    Thaw();
    Refresh();
}

wxString CLibraryListView::ListLabel(const libpane::Row& row, std::vector<int>& widths, int spaceWidth) const
{
    // The label's width as the sum of its characters' (measured once each for ASCII; kerning is a pixel or two).
    const std::wstring& name = row.cells[0];
    int width = 0;
    for (wchar_t c : name) {
        // wchar_t is signed on some platforms, so the lower bound is needed before the character
        // can serve as an index.
        if (c >= 0 && c < 128) {
            if (widths[static_cast<std::size_t>(c)] < 0)
                widths[static_cast<std::size_t>(c)] = GetTextExtent(wxString(c)).x;
            width += widths[static_cast<std::size_t>(c)];
        } else {
            width += GetTextExtent(wxString(c)).x;
        }
    }
    // Room left for text once the column gap and the icon are taken off. With m_listWidth 150 and
    // an icon it is 150 - 6 - 20 = 124; a name 60 wide and spaces 4 wide then give (124 - 60) / 4
    // = 16 spaces. The division rounds down, so the padding does not pass the wanted width.
    const int wanted = m_listWidth - kListColumnGap - (row.icon >= 0 ? kListIconPart : 0);
    const int spaces = (wanted - width) / spaceWidth;
    wxString label(name);
    // A name that already fills the column gives 0 or a negative count and stays as it is. The
    // test also keeps a negative number from becoming a huge unsigned length.
    if (spaces > 0)
        label.append(static_cast<std::size_t>(spaces), L' ');
    return label;
}

void CLibraryListView::SortItems()
{
    // The model sorts (folder names in folder mode); the rows shown follow.
    ShowFolder();
}

int CLibraryListView::GetSelectedRow() const
{
    // The list allows a single selection, so the first selected item is the selected one.
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0)
        return -1;
    const auto index = static_cast<std::size_t>(GetItemData(item));
    // The bounds check keeps callers from indexing m_rows with item data that matches no row; -1
    // tells them that nothing is selected.
    return index < m_rows.size() ? static_cast<int>(index) : -1;
}

CPlcObject* CLibraryListView::GetSelectedObject() const
{
    const int row = GetSelectedRow();
    // Null means either no selection or a row without an object, such as a folder; callers treat
    // both alike.
    return row < 0 ? nullptr : m_rows[row].object;
}

bool CLibraryListView::OpenSelectedItem()
{
    const int row = GetSelectedRow();
    if (row < 0)
        return false;
    // Opening an object on the target blocks tab shows its properties. Other rows go to the
    // model's OpenRow, and the list is rebuilt if that returns true.
    if (m_rows[row].object && m_model.GetKind() == libpane::kTabTargetBlocks) {
        // The frame gets a raw pointer into this local string, so the pointer must not be kept
        // after the call returns.
        const std::wstring name = m_rows[row].object->GetName();
        if (s_propertiesHook)
            s_propertiesHook(name);
        else if (qe::shell::CFWMainFrame_MDI* frame = Frame())
            frame->OnWindowMessage(kWmShowObjectProperties, reinterpret_cast<qe::WPARAM>(name.c_str()), 0);
        // The row counts as handled even when there is neither a hook nor a frame to show the
        // properties.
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
    // The name comes from the object and not from the item's label, which in list style may end in
    // padding spaces.
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    qe::Clipboard::Process().SetDataObject(std::move(data));
    return true;
}

bool CLibraryListView::ShowHelp()
{
    const int row = GetSelectedRow();
    if (row < 0 || !m_rows[row].object)
        return false;
    // The keyword must stay in a local variable while WinHelp runs, because the frame receives its
    // address as an integer.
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
    // Releasing the handle of the previous drag first means a view holds at most one registered
    // handle. The new one stays valid after the drag ends, until the next drag or the view's
    // destruction.
    DropDragHandle();
    m_dragHandle = qe::HandleTable::Process().Register(object, kHandleModule, kHandleKind);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(PlcObjFormat(), m_dragHandle);
    // The plain name lets a drop target that does not know the object format still take text.
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    // A target variable also carries its declaration, as a variable copied from a declaration does.
    if (auto* var = dynamic_cast<CPlcVar*>(object); var && s_varDescription)
        s_varDescription(var, data.get());
    return data;
}

void CLibraryListView::OnColumnClick(wxListEvent& event)
{
    // The click changes the order inside the model; the items move when SortItems rebuilds them.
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
        // Backspace is consumed even when the model has nothing to go back to, since this case
        // returns without calling Skip.
        if (m_model.Back())
            ShowFolder();
        return;
    case WXK_F1:
        ShowHelp();
        return;
    case 'C':
        // Only C together with Ctrl is taken; a plain C reaches Skip below and stays with the
        // list's own key handling.
        if (event.ControlDown()) {
            CopyName();
            return;
        }
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Alt+Enter goes to the frame as the properties command. Plain Enter is skipped, so the
        // list can turn it into an activation, which ends in OnActivated.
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
    // MakeDragData works on the selection, so the row under the pointer has to be selected before
    // the data is made.
    if (event.GetIndex() >= 0)
        SetItemState(event.GetIndex(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    std::shared_ptr<qe::DataObject> data = MakeDragData();
    if (!data)
        return; // a folder row starts no drag
    qe::DoDragDrop(this, data, wxDrag_AllowMove);
}

void CLibraryListView::OnViewCommand(int command)
{
    // View commands go through the notebook so that its tabs change together and the toolbar reads
    // the same state; copying the name concerns this list alone.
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
        // Showing the properties is left to the frame's handler for the same command; without a
        // frame nothing happens.
        if (qe::shell::CFWMainFrame_MDI* frame = Frame()) {
            wxCommandEvent menu(wxEVT_MENU, kLibObjectProperties);
            frame->GetEventHandler()->ProcessEvent(menu);
        }
        break;
    default:
        break;
    }
}

void CLibraryListView::OnMouseWheel(wxMouseEvent& event)
{
    // Skipped before the checks, so the default wheel handling still runs for the details style
    // and for horizontal wheels.
    event.Skip();
    if (IsDetailsStyle() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0)
        return;
    // A column a notch: down or away goes right.
    int x = 0, y = 0, unitX = 1, unitY = 1;
    GetViewStart(&x, &y);
    GetScrollPixelsPerUnit(&unitX, &unitY);
    // Scroll counts in scroll units, not pixels: a column of 150 pixels with units of 15 gives a
    // step of 10. The inner minimum guards against a unit of 0, the outer one against a step that
    // rounds down to 0.
    const int step = std::max(1, (m_listWidth > 0 ? m_listWidth : 100) / std::max(1, unitX));
    // Scroll takes -1 as "leave this direction as it is", which is meant for the vertical
    // position. The horizontal one is held at 0 or above, so that from 5 with a step of 10 the
    // list goes to 0 and a result of -1 is not misread.
    Scroll(std::max(0, event.GetWheelRotation() < 0 ? x + step : x - step), -1);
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
    // View mode 1 is details and any other value counts as list. Checking one radio item clears
    // the other.
    menu.Check(m_tabs->GetViewMode() == 1 ? kLibViewDetails : kLibViewList, true);
    menu.Check(kLibViewFolder, m_tabs->GetFolderView());
    const bool object = GetSelectedObject() != nullptr;
    menu.Enable(kLibCopyName, object);
    menu.Enable(kLibObjectProperties, object);
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // Closing the menu without a choice returns wxID_NONE, and then no command runs.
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
    // An unknown kind is turned away before a window is created; a caller that passes a variable
    // kind must be ready for null.
    if (kind != libpane::kTabOperators && kind != libpane::kTabTargetVars && kind != libpane::kTabTargetBlocks)
        return nullptr;
    RemoveTab(kind);
    // The notebook is the parent and owns the window; m_views is a second, non-owning list of the
    // same views.
    auto* view = new CLibraryListView(this, kind);
    m_viewMode == 1 ? view->SetDetailsStyle() : view->SetListStyle();
    // Set on the model directly, because there are no objects to show yet. The caller adds the
    // objects and then calls ShowFolder.
    view->Model().SetFolderMode(m_folderMode);
    const int index = libpane::TabIndex(kind, static_cast<int>(GetPageCount()));
    InsertPage(static_cast<std::size_t>(index), view, caption, false, LibraryTabBundle(kind, m_dark));
    m_views.push_back(view);
    return view;
}

void CLibraryWnd::SetDark(bool dark)
{
    // Remembered for tabs added later, which take their icons and their tab picture from it.
    m_dark = dark;
    // Walks the pages and not m_views, because SetPageBitmap needs the page's position.
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (auto* view = dynamic_cast<CLibraryListView*>(GetPage(i))) {
            view->SetDark(dark);
            SetPageBitmap(i, LibraryTabBundle(view->Model().GetKind(), dark));
        }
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
    // The pointer has to leave m_views before DeletePage destroys the window, otherwise later
    // loops over the views would use a deleted one.
    std::erase(m_views, view);
    DeletePage(static_cast<std::size_t>(index));
}

void CLibraryWnd::RemoveAllTabs()
{
    DeleteAllPages();
    // The notebook has just destroyed the windows, so these pointers must not be used again.
    m_views.clear();
}

void CLibraryWnd::ShowDetails()
{
    // 1 stands for details and 3 for list. The mode is kept so that tabs added later open in the
    // same style.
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
    // With no page selected the index is -1, which gives null here and in GetCurrentObject.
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
    BuildToolBar();
    m_tabs = new CLibraryWnd(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    // Needs both the toolbar and the notebook, because ApplyColours ends in UpdateToolBar, which
    // reads the notebook's state and sets the tools.
    ResetTabs();
}

void CLibraryBar::BuildToolBar()
{
    m_toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND);
    m_toolbar->SetName("operatorsBlocksTools");
    m_toolbar->SetArtProvider(new CPaneToolBarArt(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    const wxSize size(16, 16);
    m_toolbar->AddTool(kLibViewList, "View list", wxArtProvider::GetBitmapBundle(wxART_LIST_VIEW, wxART_TOOLBAR, size),
                       "View list", wxITEM_RADIO);
    m_toolbar->AddTool(kLibViewDetails, "View details",
                       wxArtProvider::GetBitmapBundle(wxART_REPORT_VIEW, wxART_TOOLBAR, size), "View details",
                       wxITEM_RADIO);
    m_toolbar->AddTool(kLibViewFolder, "View folder",
                       TreeIconBundle(tree::TreeIcon::FolderClosed, tree::TreeOverlay::None, false), "View folder",
                       wxITEM_CHECK);
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kLibCopyName, "Copy (name)", wxArtProvider::GetBitmapBundle(wxART_COPY, wxART_TOOLBAR, size),
                       "Copy (name)");
    wxBitmapBundle properties = wxArtProvider::GetBitmapBundle("document-properties", wxART_TOOLBAR, size);
    // The properties picture is a desktop theme's icon name that many platforms do not supply; the
    // standard information icon takes its place there.
    if (!properties.IsOk())
        properties = wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_TOOLBAR, size);
    m_toolbar->AddTool(kLibObjectProperties, "Object properties", properties, "Object properties");
    m_toolbar->Realize();
    // The handlers use m_tabs, which does not exist yet at this point. That works because they run
    // on later events, after the constructor has made the notebook.
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
        case kLibViewList: ShowList(); break;
        case kLibViewDetails: ShowDetails(); break;
        // The new state is the opposite of the notebook's, not the tool's own check, so both stay
        // in step when the context menu changed the mode.
        case kLibViewFolder: SetFolderView(!GetFolderView()); break;
        default:
            if (CLibraryListView* view = m_tabs->GetCurrentView())
                view->OnViewCommand(event.GetId());
            break;
        }
        // Sets the checks and enabled states at once, without waiting for the next update event.
        UpdateToolBar();
    });
    // The checks follow the context menu's commands too; copy and properties need a selected object.
    m_toolbar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        switch (event.GetId()) {
        case kLibViewList: event.Check(GetView() != 1); break;
        case kLibViewDetails: event.Check(GetView() == 1); break;
        case kLibViewFolder: event.Check(GetFolderView()); break;
        case kLibCopyName:
        case kLibObjectProperties: event.Enable(GetCurrentObject() != nullptr); break;
        default: event.Skip(); break;
        }
    });
}

void CLibraryBar::UpdateToolBar()
{
    m_toolbar->ToggleTool(kLibViewList, GetView() != 1);
    m_toolbar->ToggleTool(kLibViewDetails, GetView() == 1);
    m_toolbar->ToggleTool(kLibViewFolder, GetFolderView());
    const bool object = GetCurrentObject() != nullptr;
    m_toolbar->EnableTool(kLibCopyName, object);
    m_toolbar->EnableTool(kLibObjectProperties, object);
    m_toolbar->Refresh();
}

void CLibraryBar::ApplyDarkTheme()
{
    // Must be set before ApplyColours, which picks the lists' colours by it.
    m_dark = true;
    m_tabs->SetArtProvider(new CDarkTabArt);
    m_tabs->SetBackgroundColour(kDarkPaper);
    // The notebook and the toolbar each take ownership of the art passed to them, so a new object
    // is made for each call.
    m_toolbar->SetArtProvider(new CPaneToolBarArt(kDarkPaper));
    m_toolbar->SetToolBitmap(kLibViewFolder, TreeIconBundle(tree::TreeIcon::FolderClosed, tree::TreeOverlay::None, true));
    m_tabs->SetDark(true);
    m_tabs->SendSizeEvent(); // a new art knows the strip's size only from the next sizing
    ApplyColours();
    Refresh();
}

void CLibraryBar::ApplyTabTheme(wxAuiTabArt* art)
{
    m_dark = false;
    // The notebook becomes the owner of art, so the caller must not delete it or pass the same
    // object twice. Null selects the toolkit's generic tabs.
    m_tabs->SetArtProvider(art ? art : new wxAuiGenericTabArt());
    // The null colour takes back the dark background and returns the window to its default one.
    m_tabs->SetBackgroundColour(wxNullColour);
    m_toolbar->SetArtProvider(new CPaneToolBarArt(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    m_toolbar->SetToolBitmap(kLibViewFolder, TreeIconBundle(tree::TreeIcon::FolderClosed, tree::TreeOverlay::None, false));
    m_tabs->SetDark(false);
    m_tabs->SendSizeEvent();
    ApplyColours();
    Refresh();
}

void CLibraryBar::ApplyColours()
{
    const wxColour back = m_dark ? kDarkPaper : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = m_dark ? kDarkText : *wxBLACK;
    // New list views do not know the pane's colours, so this has to run after tabs are added, as
    // ResetTabs and Reload do.
    for (CLibraryListView* view : m_tabs->Views()) {
        view->SetBackgroundColour(back);
        view->SetForegroundColour(text);
    }
    UpdateToolBar();
}

void CLibraryBar::ResetTabs()
{
    // Already its one empty tab: the frame clears the pane again once it knows there is no project to list (at
    // its start, right after making the pane), and the tab made anew looked the same.
    if (m_blank)
        return;
    Freeze();
    m_tabs->RemoveAllTabs();
    m_tabs->AddTab(m_firstTab, libpane::kTabOperators);
    m_tabs->SetSelection(0);
    ApplyColours();
    Thaw();
    // Set once the single empty tab is in place; Reload clears it, so the next reset after a load
    // rebuilds the tabs.
    m_blank = true;
}

void CLibraryBar::Reload(const LibraryContents& contents)
{
    // The busy cursor lasts until this object goes out of scope at the end of the function.
    wxBusyCursor wait;
    m_blank = false;
    Freeze();
    // The old views go first, because their rows hold pointers to objects from the earlier
    // contents.
    m_tabs->RemoveAllTabs();
    CLibraryListView* operators = m_tabs->AddTab(m_firstTab, libpane::kTabOperators);
    for (const CPlcObjList* list : contents.operators)
        if (list)
            operators->Model().AddObjects(*list);
    // AddObjects feeds just the model, so the rows are built once, after the last list has been
    // added. Null lists are passed over.
    operators->ShowFolder();
    // A missing or empty variable list gives no tab at all.
    if (contents.targetVariables && contents.targetVariables->GetCount() > 0) {
        CLibraryListView* vars = m_tabs->AddTab("Target variables", libpane::kTabTargetVars);
        vars->Model().SetTargetId(contents.targetId);
        vars->Model().SetTypeKindLookup(contents.lookup, contents.lookupContext);
        vars->Model().AddObjects(*contents.targetVariables);
        vars->ShowFolder();
    }
    // This tab depends on the flag and not on the lists, so it can appear with no rows.
    if (contents.hasFunctionsOrBlocks) {
        CLibraryListView* blocks = m_tabs->AddTab("Target blocks", libpane::kTabTargetBlocks);
        blocks->Model().SetTargetId(contents.targetId);
        for (const CPlcObjList* list : contents.targetBlocks)
            if (list)
                blocks->Model().AddObjects(*list);
        blocks->ShowFolder();
    }
    m_tabs->SetSelection(0);
    // Runs after the last tab is added so that the new lists all get the colours, and the toolbar
    // follows the new selection.
    ApplyColours();
    Thaw();
}
