#include "QeShell/gui/MainFrame.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>
#include <utility>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/msgdlg.h>
#include <wx/display.h>
#include <wx/weakref.h>

#include "QeAssist/HelpMng.h"
#include "QeLogging/AltTrace.h"
#include "QeShell/core/PaneRoom.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/DocWindows.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "os/Profile.h"
#include "os/Utf8.h"
#include "os/gui/WindowMessageTarget.h"

namespace qe::shell {
namespace {
// A layout of the shown frame for a new size is made with its painting held, and the frame is painted once after it.
// The docking sizes each toolbar and pane of the frame in turn, and wxAuiToolBar paints the whole frame
// (wxWindow::Update) each time it is sized: one layout of the frame with its seven toolbars painted it over a dozen
// times. (A pane shown or hidden is laid out as before: held, the track list of the oscilloscope pane showed its
// scroll bar for a moment after the pane opened.)
class FramePaintHold {
public:
    explicit FramePaintHold(wxWindow& frame) : m_frame(frame.IsShown() && !frame.IsFrozen() ? &frame : nullptr)
    {
        if (m_frame)
            m_frame->Freeze();
    }
    ~FramePaintHold()
    {
        if (m_frame) {
            m_frame->Thaw();
            m_frame->Update();
        }
    }
    FramePaintHold(const FramePaintHold&) = delete;
    FramePaintHold& operator=(const FramePaintHold&) = delete;

private:
    wxWindow* m_frame;
};

// The frame's size events, passed on to the rest of its handler chain (the docking's layout first) under a
// FramePaintHold.
class SizeLayoutHandler : public wxEvtHandler {
public:
    explicit SizeLayoutHandler(wxWindow& frame) : m_frame(frame)
    {
        Bind(wxEVT_SIZE, &SizeLayoutHandler::OnSize, this);
    }

private:
    void OnSize(wxSizeEvent& event)
    {
        if (!GetNextHandler()) {
            event.Skip();
            return;
        }
        FramePaintHold hold(m_frame);
        GetNextHandler()->ProcessEvent(event);
    }

    wxWindow& m_frame;
};
wxString PaneName(int id)
{
    return wxString::Format("pane%d", id);
}

wxString BarName(int id)
{
    return wxString::Format("bar%d", id);
}

// How many fits in a row the contents' growing may ask for.
constexpr int kFitRounds = 4;

// A pane's stored record: what wxAuiManager::SavePaneInfo writes, without the caption.
BarRecord RecordOf(const wxAuiPaneInfo& p)
{
    BarRecord r;
    auto add = [&](const wchar_t* key, long long value) { r.fields.emplace_back(key, std::to_wstring(value)); };
    r.fields.emplace_back(L"name", p.name.ToStdWstring());
    add(L"state", p.state);
    add(L"dir", p.dock_direction);
    add(L"layer", p.dock_layer);
    add(L"row", p.dock_row);
    add(L"pos", p.dock_pos);
    add(L"prop", p.dock_proportion);
    add(L"bestw", p.best_size.x);
    add(L"besth", p.best_size.y);
    add(L"minw", p.min_size.x);
    add(L"minh", p.min_size.y);
    add(L"maxw", p.max_size.x);
    add(L"maxh", p.max_size.y);
    add(L"floatx", p.floating_pos.x);
    add(L"floaty", p.floating_pos.y);
    add(L"floatw", p.floating_size.x);
    add(L"floath", p.floating_size.y);
    return r;
}

// The "dock_size(...)=n" parts of a perspective.
std::wstring DockSizesOf(const wxString& perspective)
{
    std::wstring docks;
    for (const wxString& part : wxSplit(perspective, '|', '\0'))
        if (part.StartsWith("dock_size("))
            docks += part.ToStdWstring() + L"|";
    return docks;
}

// The empty output window in the output tab of an extension not loaded yet.
constexpr const char* kOutputPlaceholderName = "extensionOutputPlaceholder";

// Until the extension is loaded its output tab shows an empty output window filling the tab, as the extension's
// own looks before it writes (the extension's window then takes its place in the tab's sizer).
void AddOutputPlaceholder(wxWindow* tab)
{
    auto* placeholder = new wxTextCtrl(tab, wxID_ANY, wxEmptyString, wxDefaultPosition, tab->GetClientSize(),
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL |
                                           wxBORDER_SIMPLE | wxTE_NOHIDESEL,
                                       wxDefaultValidator, kOutputPlaceholderName);
    if (!tab->GetSizer())
        tab->SetSizer(new wxBoxSizer(wxVERTICAL));
    tab->GetSizer()->Add(placeholder, 1, wxEXPAND);
    tab->Layout();
}

// A copy of a menu (a menu can belong to one menu bar only).
// A copy for a menu bar (whose entry names the menu): without title. GTK holds a menu's title as its first item
// and a separator; the copy leaves them out, so that the menu lists each entry once.
wxMenu* CloneMenu(const wxMenu* source)
{
    auto* copy = new wxMenu();
    const wxMenuItemList& items = source->GetMenuItems();
    auto it = items.begin();
    if (!source->GetTitle().empty() && it != items.end() && !(*it)->IsSeparator() && !(*it)->IsSubMenu() &&
        (*it)->GetItemLabelText() == wxMenuItem::GetLabelText(source->GetTitle())) {
        ++it;
        if (it != items.end() && (*it)->IsSeparator())
            ++it;
    }
    for (; it != items.end(); ++it) {
        const wxMenuItem* item = *it;
        if (item->IsSeparator())
            copy->AppendSeparator();
        else if (item->IsSubMenu())
            copy->AppendSubMenu(CloneMenu(item->GetSubMenu()), item->GetItemLabel(), item->GetHelp());
        else
            copy->Append(item->GetId(), item->GetItemLabel(), item->GetHelp(), item->GetKind());
    }
    return copy;
}

int AuiDirection(DockSide side)
{
    switch (side) {
    case DockSide::Left:
        return wxAUI_DOCK_LEFT;
    case DockSide::Right:
        return wxAUI_DOCK_RIGHT;
    case DockSide::Top:
        return wxAUI_DOCK_TOP;
    case DockSide::Bottom:
        return wxAUI_DOCK_BOTTOM;
    }
    return wxAUI_DOCK_LEFT;
}
} // namespace

// ---- layout part

bool CMainFrameBase::LoadState(const wxString& section)
{
    m_barStateSection = section;
    m_pendingRecords.clear();
    auto profile = IniFile::Load(Profile::Application().File());
    if (!profile)
        return false;
    std::wstring why;
    std::optional<BarLayout> layout = ReadBarLayout(*profile, section.ToStdWstring(), &why);
    if (!layout)
        return false;
    // A pane or toolbar that exists now but is not in the stored layout: the layout is of another version
    // of the program, and applying it would hide what it does not know.
    std::set<std::wstring> stored;
    for (const auto* records : {&layout->bars, &layout->panes})
        for (const BarRecord& r : *records)
            stored.insert(r.Name());
    wxAuiPaneInfoArray& current = m_manager.GetAllPanes();
    for (std::size_t i = 0; i < current.GetCount(); ++i)
        if (current[i].dock_direction != wxAUI_DOCK_CENTER && !stored.contains(current[i].name.ToStdWstring()))
            return false;
    wxString perspective = "layout2|";
    bool any = false;
    for (const auto* records : {&layout->bars, &layout->panes}) {
        for (const BarRecord& r : *records) {
            if (m_manager.GetPane(r.Name()).IsOk()) {
                perspective += wxString(r.Text()) + "|";
                any = true;
            } else {
                m_pendingRecords[r.Name()] = r.Text();
            }
        }
    }
    perspective += layout->docks;
    if (any && !m_manager.LoadPerspective(perspective, false))
        return false;
    // A loaded perspective hides every pane it does not name; the documents in the centre always show.
    wxAuiPaneInfoArray& all = m_manager.GetAllPanes();
    for (std::size_t i = 0; i < all.GetCount(); ++i)
        if (all[i].dock_direction == wxAUI_DOCK_CENTER)
            all[i].Show();
    RestorePaneLooks();
    UpdateLayout();
    return true;
}

bool CMainFrameBase::ApplyPendingRecord(wxAuiPaneInfo& pane)
{
    auto it = m_pendingRecords.find(pane.name.ToStdWstring());
    if (it == m_pendingRecords.end())
        return false;
    wxString caption = pane.caption;
    wxAuiPaneInfo loaded = pane;
    m_manager.LoadPaneInfo(it->second, loaded);
    pane.SafeSet(loaded);
    pane.caption = caption;
    m_pendingRecords.erase(it);
    return true;
}

void CMainFrameBase::SaveState(const wxString& section)
{
    m_barStateSection = section;
    if (m_layoutReset || m_suppressLayoutSave)
        return;
    BarLayout layout;
    wxAuiPaneInfoArray& panes = m_manager.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& p = panes[i];
        if (p.dock_direction == wxAUI_DOCK_CENTER || p.name.empty())
            continue;
        // A dock bar withheld is stored as the user left it; a toolbar as it is (it always comes back).
        wxAuiPaneInfo stored = p;
        if (auto w = m_withheld.find(p.name.ToStdWstring()); w != m_withheld.end() && !p.IsToolbar())
            stored.Show(w->second);
        (p.IsToolbar() ? layout.bars : layout.panes).push_back(RecordOf(stored));
    }
    // A bar made on first use (an extension's toolbar that has not shown yet) keeps the place it was stored with.
    for (const auto& [name, text] : m_pendingRecords) {
        std::optional<BarRecord> record = ParseBarRecord(text);
        if (!record)
            continue;
        wxAuiPaneInfo pending;
        m_manager.LoadPaneInfo(text, pending);
        (pending.IsToolbar() ? layout.bars : layout.panes).push_back(std::move(*record));
    }
    layout.docks = DockSizesOf(m_manager.SavePerspective());
    const std::wstring name = section.ToStdWstring();
    Profile::Application().Update([&](IniFile& file) {
        WriteBarLayout(file, name, layout);
        return true;
    });
    ExportState(section);
}

wxString CMainFrameBase::GetBarStateFileName(const wxString& name)
{
    const std::filesystem::path folder = Profile::ConfigFolder();
    const std::wstring app = Profile::Application().File().stem().wstring();
    return wxString((folder / (app + L"_" + name.ToStdWstring() + L".barlayout.xml")).wstring());
}

bool CMainFrameBase::ExportState(const wxString& section)
{
    auto profile = IniFile::Load(Profile::Application().File());
    std::optional<BarLayout> layout = profile ? ReadBarLayout(*profile, section.ToStdWstring()) : std::nullopt;
    if (!layout)
        return false;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("barLayout");
    root.append_attribute("section") = Utf8FromWide(section.ToStdWstring()).c_str();
    root.append_attribute("version") = layout->version;
    for (const auto& [records, element] : {std::pair{&layout->bars, "bar"}, std::pair{&layout->panes, "pane"}}) {
        for (const BarRecord& r : *records) {
            pugi::xml_node node = root.append_child(element);
            for (const auto& [key, value] : r.fields)
                node.append_attribute(Utf8FromWide(key).c_str()) = Utf8FromWide(value).c_str();
        }
    }
    root.append_child("docks").text() = Utf8FromWide(layout->docks).c_str();
    const std::string file = Utf8FromWide(GetBarStateFileName(section).ToStdWstring());
    const std::string temp = file + ".tmp";
    if (!doc.save_file(temp.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
        return false;
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

void CMainFrameBase::SaveWindowPlacement()
{
    if (m_suppressPlacementSave)
        return;
    int show = m_frame.IsMaximized() ? kShowMaximized : m_frame.IsIconized() ? kShowMinimized : kShowNormal;
    wxRect r = m_frame.IsMaximized() || m_frame.IsIconized() ? wxRect() : m_frame.GetRect();
    Profile::Application().Update([&](IniFile& file) {
        file.SetValue(L"Settings", L"WinPos", std::to_wstring(show));
        if (!r.IsEmpty()) {
            file.SetValue(L"Settings", L"Top", std::to_wstring(r.GetTop()));
            file.SetValue(L"Settings", L"Bottom", std::to_wstring(r.GetBottom() + 1));
            file.SetValue(L"Settings", L"Left", std::to_wstring(r.GetLeft()));
            file.SetValue(L"Settings", L"Right", std::to_wstring(r.GetRight() + 1));
        }
        return true;
    });
}

int CMainFrameBase::RestoreWindowPlacement(int showCommand)
{
    Profile& profile = Profile::Application();
    if (showCommand == 1 || showCommand == 5 || showCommand == 10)
        showCommand = static_cast<int>(profile.GetInt(L"Settings", L"WinPos", kShowMaximized));
    if (showCommand != kShowMaximized) {
        const long top = profile.GetInt(L"Settings", L"Top", 0), bottom = profile.GetInt(L"Settings", L"Bottom", 0);
        const long left = profile.GetInt(L"Settings", L"Left", 0), right = profile.GetInt(L"Settings", L"Right", 0);
        const wxRect screen = wxDisplay(0u).GetGeometry();
        if ((top || bottom || left || right) && top < screen.height && bottom < screen.height && left < screen.width &&
            right < screen.width && right > left && bottom > top)
            m_frame.SetSize(left, top, right - left, bottom - top);
    }
    if (showCommand == kShowMaximized)
        m_frame.Maximize();
    else if (showCommand == kShowMinimized)
        m_frame.Iconize();
    return showCommand;
}

int CMainFrameBase::OnCreate()
{
    return 0;
}

// ---- the frame

CFWMainFrame_MDI::CFWMainFrame_MDI() : CMainFrameBase(*this, m_aui) {}

CFWMainFrame_MDI::~CFWMainFrame_MDI()
{
    m_timers.clear();
    if (m_deferredMenuFilter)
        wxEvtHandler::RemoveFilter(m_deferredMenuFilter.get());
    if (m_app)
        m_app->GetExtensionMng().SetDeferredLoadHandler({});
    if (m_sizeLayout)
        RemoveEventHandler(m_sizeLayout.get());
    // Calls from other threads no longer come through this window's queue.
    if (m_app && m_app->GetExtensionMng().MainWindow() == m_target.get())
        m_app->GetExtensionMng().SetUiThread(nullptr);
    m_target.reset();
    m_aui.UnInit();
    if (m_app) {
        if (m_app->GetShellGui() == this)
            m_app->SetShellGui(nullptr);
        if (m_app->GetMainFrame() == this)
            m_app->SetMainFrame(nullptr);
    }
}

bool CFWMainFrame_MDI::Create(CQeFrameworkApp& app, wxDocManager* manager, const wxString& title, const wxPoint& pos,
                              const wxSize& size, long style)
{
    m_app = &app;
    if (!Base::Create(manager, nullptr, wxID_ANY, title, pos, size, style, "QeMainFrame"))
        return false;
    m_aui.SetManagedWindow(this);
    m_aui.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_ALLOW_ACTIVE_PANE | wxAUI_MGR_LIVE_RESIZE);
    m_aui.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
    m_sizeLayout = std::make_unique<SizeLayoutHandler>(*this);
    PushEventHandler(m_sizeLayout.get());
    m_aui.Bind(wxEVT_AUI_PANE_CLOSE, &CFWMainFrame_MDI::OnPaneClose, this);
    m_aui.Bind(wxEVT_AUI_PANE_ACTIVATED, &CFWMainFrame_MDI::OnPaneActivated, this);
    Bind(wxEVT_CLOSE_WINDOW, &CFWMainFrame_MDI::OnClose, this);
    Bind(wxEVT_CHILD_FOCUS, &CFWMainFrame_MDI::OnChildFocus, this);
    Bind(wxEVT_IDLE, &CFWMainFrame_MDI::OnIdleFit, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFrameworkHelp(); }, kFrameworkHelpCommand);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnFrameworkHelp(); });
    m_target = std::make_unique<WindowMessageTarget>(this, [this](UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = 0;
        if (m_app && m_app->HandleMainWindowMessage(message, wParam, lParam, result))
            return result;
        return OnWindowMessage(message, wParam, lParam);
    });
    app.SetMainFrame(this);
    app.SetShellGui(this);
    app.GetExtensionMng().SetUiThread(m_target.get());
    wxTheApp->SetTopWindow(this);
    return true;
}

MessageTarget& CFWMainFrame_MDI::GetMessageTarget()
{
    return *m_target;
}

LRESULT CFWMainFrame_MDI::OnWindowMessage(UINT message, WPARAM, LPARAM)
{
    if (message == kTextRequestMessage)
        if (auto* child = dynamic_cast<CFrameworkChildFrame*>(GetActiveChild()))
            return child->OnTextRequest();
    return 0;
}

// ---- panes

const CFWMainFrame_MDI::PaneEntry* CFWMainFrame_MDI::FindEntry(int id) const
{
    for (const PaneEntry& e : m_panes)
        if (e.id == id)
            return &e;
    return nullptr;
}

CDockContainerWnd* CFWMainFrame_MDI::CreatePane(const PaneSpec& spec)
{
    if (FindEntry(spec.id))
        return nullptr;
    const wxString name = spec.name.empty() ? PaneName(spec.id) : spec.name;
    auto* pane = new CDockContainerWnd();
    if (!pane->Create(this, name)) {
        delete pane;
        return nullptr;
    }
    wxAuiPaneInfo info;
    info.Name(name)
        .Caption(spec.caption)
        .BestSize(spec.size)
        .FloatingSize(spec.size)
        .MinSize(wxSize(40, 30))
        .Direction(AuiDirection(spec.side))
        .CloseButton(true)
        .MaximizeButton(false)
        .DestroyOnClose(false)
        .Hide();
    if (const PaneEntry* n = spec.neighbour ? FindEntry(spec.neighbour) : nullptr) {
        const wxAuiPaneInfo& ni = m_aui.GetPane(n->window);
        info.Direction(ni.dock_direction).Layer(ni.dock_layer).Row(ni.dock_row).Position(ni.dock_pos + 1);
    }
    if (!ApplyPendingRecord(info) && spec.openByDefault)
        info.Show();
    m_aui.AddPane(pane, info);
    m_panes.push_back({spec.id, spec.caption, pane, {}});
    pane->Bind(wxEVT_SIZE, [this, pane, id = spec.id](wxSizeEvent& event) {
        event.Skip();
        // Before its first show a pane has nothing to resize.
        if (!pane->IsShown() || !pane->GetContent())
            return;
        OnPaneNotify(kPaneNotifyResize, id, pane);
        // A content that needs more than its pane's least size now (a tab strip, a row of controls shown) has the
        // panes fitted again once the events of now have run.
        // A content whose need follows the size it is given would grow for ever: a few rounds at most.
        if (const PaneEntry* entry = FindEntry(id);
            entry && !m_fitPending && m_fitRounds < kFitRounds && OutgrowsLeast(*entry)) {
            m_fitPending = true;
            ++m_fitRounds;
        }
    });
    return pane;
}

void CFWMainFrame_MDI::OnIdleFit(wxIdleEvent& event)
{
    event.Skip();
    // Once the events of now have run (an editor opened asks for the focus after its own): the panes fitted to
    // what their contents need now.
    if (!m_fitPending)
        return;
    m_fitPending = false;
    m_inRefit = true;
    FitPanesToContent();
    m_inRefit = false;
}

void CFWMainFrame_MDI::SetPaneIcons(const wxBitmap& strip, const std::vector<int>& paneIds)
{
    std::vector<wxBitmap> icons = SplitBitmapStrip(strip);
    for (std::size_t i = 0; i < paneIds.size() && i < icons.size(); ++i)
        for (PaneEntry& e : m_panes)
            if (e.id == paneIds[i]) {
                e.icon = icons[i];
                m_aui.GetPane(e.window).Icon(e.icon);
            }
}

CDockContainerWnd* CFWMainFrame_MDI::GetPane(int id) const
{
    const PaneEntry* e = FindEntry(id);
    return e ? e->window : nullptr;
}

CDockContainerWnd* CFWMainFrame_MDI::FindPane(const wxString& name) const
{
    for (const PaneEntry& e : m_panes)
        if (e.window->GetName() == name)
            return e.window;
    return nullptr;
}

int CFWMainFrame_MDI::GetPaneId(const wxString& name) const
{
    for (const PaneEntry& e : m_panes)
        if (e.window->GetName() == name)
            return e.id;
    return 0;
}

std::vector<int> CFWMainFrame_MDI::GetPaneIds() const
{
    std::vector<int> ids;
    for (const PaneEntry& e : m_panes)
        ids.push_back(e.id);
    return ids;
}

wxSize CFWMainFrame_MDI::GetPaneContentNeed(int id) const
{
    const PaneEntry* e = FindEntry(id);
    if (!e || e->fitted == wxDefaultSize)
        return {0, 0};
    const wxAuiPaneInfo& info = const_cast<wxAuiManager&>(m_aui).GetPane(e->window);
    return info.IsOk() && info.IsShown() && !info.IsFloating() ? e->fitted : wxSize(0, 0);
}

void CFWMainFrame_MDI::ShowPane(int id, bool activate)
{
    const PaneEntry* e = FindEntry(id);
    if (!e)
        return;
    m_aui.GetPane(e->window).Show();
    UpdateLayout();
    if (activate) {
        m_activePane = id;
        if (wxWindow* content = e->window->GetContent())
            content->SetFocus();
    }
}

void CFWMainFrame_MDI::ClosePane(int id)
{
    const PaneEntry* e = FindEntry(id);
    if (!e)
        return;
    if (m_activePane == id)
        m_activePane = 0;
    // A pane already closed changes nothing on the screen: no layout of the whole frame (the frame closes the panes
    // that open only with a document when it starts and when it ends).
    wxAuiPaneInfo& pane = m_aui.GetPane(e->window);
    if (!pane.IsShown())
        return;
    // Shown again, the pane comes back as deep as it is now: a dock it leaves empty goes, and the docking makes it
    // again from its panes' best sizes.
    const wxSize now = e->window->GetSize();
    if (pane.IsDocked() && now.x > 0 && now.y > 0) {
        const bool row = pane.dock_direction == wxAUI_DOCK_TOP || pane.dock_direction == wxAUI_DOCK_BOTTOM;
        pane.BestSize(row ? wxSize(pane.best_size.x, now.y) : wxSize(now.x, pane.best_size.y));
    }
    pane.Hide();
    UpdateLayout();
}

void CFWMainFrame_MDI::TogglePane(int id)
{
    if (IsPaneOpen(id))
        ClosePane(id);
    else
        ShowPane(id, true);
}

bool CFWMainFrame_MDI::IsPaneOpen(int id) const
{
    const PaneEntry* e = FindEntry(id);
    return e && const_cast<wxAuiManager&>(m_aui).GetPane(e->window).IsShown();
}

void CFWMainFrame_MDI::UpdateLayout()
{
    m_aui.Update();
    // An extension's dock bar that is hidden takes no focus: a control of its content (a list of a tab the
    // extension selects) would otherwise take the keyboard while nothing of it is on screen, and every key of the
    // frame went nowhere.
    for (const auto& [extension, bars] : m_extensionBars)
        for (wxWindow* w : bars.windows)
            if (!w->IsKindOf(wxCLASSINFO(wxAuiToolBar))) {
                const bool shown = m_aui.GetPane(w).IsShown();
                if (w->IsThisEnabled() != shown)
                    w->Enable(shown);
            }
    NotifyFirstShows();
    FitPanesToContent();
}

bool CFWMainFrame_MDI::OutgrowsLeast(const PaneEntry& entry)
{
    const wxAuiPaneInfo& info = m_aui.GetPane(entry.window);
    if (!info.IsOk() || !info.IsShown() || info.IsFloating() || !entry.window->GetContent())
        return false;
    return entry.window->ContentLeast() != entry.fitted;
}

bool CFWMainFrame_MDI::FitPanesToContent()
{
    // The docks of the shown panes with content: (direction, layer, row) -> the panes in it.
    std::map<std::tuple<int, int, int>, std::vector<PaneEntry*>> docks;
    for (PaneEntry& e : m_panes) {
        const wxAuiPaneInfo& info = m_aui.GetPane(e.window);
        if (!info.IsOk() || !e.window->GetContent())
            continue;
        if (e.floor == wxDefaultSize)
            e.floor = info.min_size;
        e.fitted = e.window->ContentLeast();
        if (info.IsShown() && !info.IsFloating())
            docks[{info.dock_direction, info.dock_layer, info.dock_row}].push_back(&e);
    }
    bool changed = false;
    const auto set = [&](wxAuiPaneInfo& info, const wxSize& least) {
        if (info.min_size != least) {
            info.MinSize(least);
            changed = true;
        }
    };
    for (const auto& [place, entries] : docks) {
        const int direction = std::get<0>(place);
        const bool row = direction == wxAUI_DOCK_TOP || direction == wxAUI_DOCK_BOTTOM;
        const auto along = [row](const wxSize& size) { return row ? size.x : size.y; };
        int length = 0;
        std::vector<PaneNeed> needs;
        std::vector<wxSize> contents;
        for (PaneEntry* e : entries) {
            length += std::max(0, along(e->window->GetSize()));
            contents.push_back(e->fitted);
            needs.push_back({along(e->floor), along(contents.back())});
        }
        const std::vector<int> least = LeastAlongDock(length, needs);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Across the dock the floor holds; a dock opens as deep as its deepest pane needs (its best size), but
            // the editors' room may take it below that in a small frame: the pane then clips its content.
            wxAuiPaneInfo& info = m_aui.GetPane(entries[i]->window);
            const wxSize floor = entries[i]->floor;
            set(info, row ? wxSize(least[i], floor.y) : wxSize(floor.x, least[i]));
            const wxSize need = contents[i];
            if (row && info.best_size.y < need.y)
                info.BestSize(info.best_size.x, need.y);
            else if (!row && info.best_size.x < need.x)
                info.BestSize(need.x, info.best_size.y);
        }
    }
    if (changed) {
        m_aui.Update();
        if (qe::trace::IsOn(0x100))
            qe::trace::Write(0x100, L"QeShell: panes fitted to their contents: " +
                                        m_aui.SavePerspective().ToStdWstring());
    }
    if (!m_inRefit)
        m_fitRounds = 0;
    return changed;
}

void CFWMainFrame_MDI::NotifyFirstShows()
{
    // By index: the content made may add panes of its own.
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        PaneEntry& e = m_panes[i];
        if (e.window->GetContent() || !m_aui.GetPane(e.window).IsShown())
            continue;
        if (e.exportName ? AttachExtensionPane(e) : OnPaneNotify(kPaneNotifyShow, e.id, e.window))
            m_panes[i].window->Relayout();
    }
}

bool CFWMainFrame_MDI::AttachExtensionPane(PaneEntry& entry)
{
    const std::wstring extension = entry.extension;
    const wchar_t* exportName = std::exchange(entry.exportName, nullptr);
    CDockContainerWnd* bar = entry.window;
    // Made where it shows, the content could take the focus while it is made (a grid does): the focus stays where
    // it was, as with content made hidden, and a pane the user opens is activated as any other.
    wxWindow* focus = wxWindow::FindFocus();
    wxWeakRef<wxWindow> focused(focus);
    auto* content = static_cast<wxWindow*>(m_app->GetExtensionMng().GetExtensionPane(extension, exportName, bar));
    if (focused && wxWindow::FindFocus() != focused.get())
        focused->SetFocus();
    // An answer that does not resolve leaves the bar empty (the manager traced it).
    if (!content || bar->GetContent())
        return false;
    bar->SetContent(content, false);
    return true;
}

void CFWMainFrame_MDI::RestorePaneLooks()
{
    for (const PaneEntry& e : m_panes) {
        wxAuiPaneInfo& info = m_aui.GetPane(e.window);
        info.Caption(e.caption);
        if (e.icon.IsOk())
            info.Icon(e.icon);
    }
    for (const ToolBarEntry& t : m_toolBars)
        m_aui.GetPane(t.bar).Caption(t.title);
    // A loaded layout shows what it stored: the bars of an extension that hides them now come back so later.
    for (auto& [extension, bars] : m_extensionBars)
        if (!bars.shown)
            for (wxWindow* w : bars.windows)
                Withhold(w);
}

bool CFWMainFrame_MDI::OnPaneNotify(int, int, CDockContainerWnd*)
{
    return false;
}

void CFWMainFrame_MDI::OnPaneClose(wxAuiManagerEvent& event)
{
    if (event.GetPane() && event.GetPane()->window)
        for (const PaneEntry& e : m_panes)
            if (e.window == event.GetPane()->window && m_activePane == e.id)
                m_activePane = 0;
    event.Skip();
}

void CFWMainFrame_MDI::OnPaneActivated(wxAuiManagerEvent& event)
{
    if (event.GetPane())
        for (const PaneEntry& e : m_panes)
            if (e.window == event.GetPane()->window)
                m_activePane = e.id;
    event.Skip();
}

void CFWMainFrame_MDI::OnChildFocus(wxChildFocusEvent& event)
{
    event.Skip();
    // The focus moved: into a pane (that pane becomes the active one) or elsewhere (none).
    int active = 0;
    for (wxWindow* w = event.GetWindow(); w && w != this; w = w->GetParent())
        for (const PaneEntry& e : m_panes)
            if (e.window == w)
                active = e.id;
    m_activePane = active;
}

// ---- toolbars

wxAuiToolBar* CFWMainFrame_MDI::CreateToolBar(int toolbarId, const wxString& title, const std::vector<int>& commands,
                                              int row)
{
    if (FindToolBar(toolbarId))
        return nullptr;
    auto* bar = new wxAuiToolBar(this, toolbarId, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    RebuildToolBar(bar, commands);
    wxAuiPaneInfo info;
    info.Name(BarName(toolbarId)).Caption(title).ToolbarPane().Top().Row(row).LeftDockable(false).RightDockable(false);
    ApplyPendingRecord(info);
    m_aui.AddPane(bar, info);
    m_toolBars.push_back({toolbarId, title, bar});
    return bar;
}

void CFWMainFrame_MDI::AddDynToolbar(wxWindow* toolBar, const wxString& title)
{
    if (DockDynToolbar(toolBar, title) && IsShown())
        UpdateLayout();
}

bool CFWMainFrame_MDI::DockDynToolbar(wxWindow* toolBar, const wxString& title)
{
    auto* bar = dynamic_cast<wxAuiToolBar*>(toolBar);
    if (!bar || FindToolBar(bar->GetId()))
        return false;
    if (bar->GetParent() != this)
        bar->Reparent(this);
    bar->Realize();
    wxAuiPaneInfo info;
    info.Name(BarName(bar->GetId())).Caption(title).ToolbarPane().Top().Row(1).LeftDockable(false).RightDockable(false);
    ApplyPendingRecord(info);
    m_aui.AddPane(bar, info);
    m_toolBars.push_back({bar->GetId(), title, bar});
    return true;
}

void CFWMainFrame_MDI::AdoptExtensionBar(const std::wstring& extension, wxWindow* window)
{
    ExtensionBars& bars = m_extensionBars[extension];
    if (std::find(bars.windows.begin(), bars.windows.end(), window) != bars.windows.end())
        return;
    bars.windows.push_back(window);
    if (!bars.shown)
        Withhold(window);
}

void CFWMainFrame_MDI::Withhold(wxWindow* window)
{
    wxAuiPaneInfo& info = m_aui.GetPane(window);
    if (!info.IsOk())
        return;
    // Withheld already (its return still pending), a dock bar keeps the state it comes back in; a toolbar always
    // comes back with its extension's document.
    const std::wstring name = info.name.ToStdWstring();
    if (info.IsToolbar())
        m_withheld[name] = true;
    else if (info.IsShown() || !m_withheld.contains(name))
        m_withheld[name] = info.IsShown();
    info.Hide();
    for (const PaneEntry& e : m_panes)
        if (e.window == window && m_activePane == e.id)
            m_activePane = 0;
}

void CFWMainFrame_MDI::ShowExtensionBars(const std::wstring& extension, bool show)
{
    ExtensionBars& bars = m_extensionBars[extension];
    if (bars.shown == show)
        return;
    bars.shown = show;
    if (!show) {
        for (const wxString& tab : bars.outputTabs)
            ShowOutputTab(tab, false);
        for (wxWindow* w : bars.windows)
            Withhold(w);
        if (IsShown())
            UpdateLayout();
        return;
    }
    // The bars withheld come back as they were.
    const auto reveal = [this](ExtensionBars& revealed) {
        for (const wxString& tab : revealed.outputTabs)
            ShowOutputTab(tab, true);
        for (wxWindow* w : revealed.windows) {
            wxAuiPaneInfo& info = m_aui.GetPane(w);
            const auto it = info.IsOk() ? m_withheld.find(info.name.ToStdWstring()) : m_withheld.end();
            if (it == m_withheld.end())
                continue; // shown already
            info.Show(it->second);
            m_withheld.erase(it);
            // A bar never shown has content of no size yet: sized as it will dock, its lists do not get their
            // first allocation at a few pixels (their scroll bars complained).
            if (!info.IsToolbar() && info.IsShown() && w->GetSize().y < info.best_size.y)
                w->SetSize(info.best_size);
        }
    };
    if (!IsShown()) {
        reveal(bars);
        return;
    }
    // Shown once the events of now have run, in a layout of their own with the frame frozen: the toolbars that
    // come repaint at once while they are laid out, before the panes shown with them have their sizes (their tab
    // strips then drew with negative sizes).
    CallAfter([this, extension, reveal] {
        const auto it = m_extensionBars.find(extension);
        if (it == m_extensionBars.end() || !it->second.shown)
            return;
        Freeze();
        reveal(it->second);
        UpdateLayout();
        Thaw();
    });
}

bool CFWMainFrame_MDI::IsWithheld(const wxWindow* window) const
{
    for (const auto& [extension, bars] : m_extensionBars)
        if (!bars.shown && std::find(bars.windows.begin(), bars.windows.end(), window) != bars.windows.end())
            return true;
    return false;
}

bool CFWMainFrame_MDI::IsPaneWithheld(int id) const
{
    const PaneEntry* e = FindEntry(id);
    return e && IsWithheld(e->window);
}

wxAuiToolBar* CFWMainFrame_MDI::FindToolBar(int toolbarId) const
{
    for (const ToolBarEntry& t : m_toolBars)
        if (t.id == toolbarId)
            return t.bar;
    return nullptr;
}

void CFWMainFrame_MDI::RebuildToolBar(wxAuiToolBar* bar, const std::vector<int>& commands)
{
    bar->ClearTools();
    CCommandImages& images = CCommandImages::Get();
    for (int command : commands) {
        if (command == 0)
            bar->AddSeparator();
        else
            bar->AddTool(command, wxString(), images.Image(command), images.ToolTip(command));
    }
    bar->Realize();
}

bool CFWMainFrame_MDI::ToolbarAddButton(int toolbarId, int command, int index)
{
    wxAuiToolBar* bar = FindToolBar(toolbarId);
    if (!bar || command <= 0)
        return false;
    std::vector<int> commands;
    for (std::size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        commands.push_back(item->GetKind() == wxITEM_SEPARATOR ? 0 : item->GetId());
    }
    const std::size_t at = index < 0 ? commands.size() : std::min<std::size_t>(index, commands.size());
    commands.insert(commands.begin() + static_cast<std::ptrdiff_t>(at), command);
    RebuildToolBar(bar, commands);
    m_aui.GetPane(bar).BestSize(bar->GetBestSize());
    UpdateLayout();
    return true;
}

bool CFWMainFrame_MDI::ToolbarRemoveButton(int toolbarId, int command)
{
    wxAuiToolBar* bar = FindToolBar(toolbarId);
    if (!bar || command <= 0 || bar->GetToolIndex(command) == wxNOT_FOUND)
        return false;
    bar->DeleteTool(command);
    bar->Realize();
    m_aui.GetPane(bar).BestSize(bar->GetBestSize());
    UpdateLayout();
    return true;
}

void CFWMainFrame_MDI::ShowToolBar(int toolbarId, bool show)
{
    if (wxAuiToolBar* bar = FindToolBar(toolbarId)) {
        m_aui.GetPane(bar).Show(show);
        UpdateLayout();
    }
}

bool CFWMainFrame_MDI::IsToolBarVisible(int toolbarId) const
{
    wxAuiToolBar* bar = FindToolBar(toolbarId);
    return bar && const_cast<wxAuiManager&>(m_aui).GetPane(bar).IsShown();
}

// ---- menus

void CFWMainFrame_MDI::AddGlobalMenu(wxMenu* menu, const wxString& title)
{
    if (!menu)
        return;
    m_globalMenus.push_back({menu, title.empty() ? menu->GetTitle() : title, 0, {}});
    if (m_ownMenuBar)
        m_ownMenuBar->Append(CloneMenu(menu), m_globalMenus.back().title);
}

void CFWMainFrame_MDI::ApplyGlobalMenus(wxMenuBar* menuBar)
{
    if (!menuBar || menuBar == m_ownMenuBar || !m_menusApplied.insert(menuBar).second)
        return;
    for (const GlobalMenu& g : m_globalMenus)
        menuBar->Append(CloneMenu(g.menu), g.title);
}

// ---- routing

void CFWMainFrame_MDI::RegisterFrame(IRegisteredFrame* frame)
{
    if (frame && std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end())
        m_frames.push_back(frame);
}

void CFWMainFrame_MDI::UnregisterFrame(IRegisteredFrame* frame)
{
    std::erase(m_frames, frame);
}

namespace {
bool IsRoutedCommand(const wxEvent& event)
{
    return event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI;
}
} // namespace

bool CFWMainFrame_MDI::ProcessEvent(wxEvent& event)
{
    if (!IsRoutedCommand(event))
        return Base::ProcessEvent(event);
    // The active child's own propagation brings the event back here: it is on its way already.
    if (m_routing == &event)
        return false;
    m_routing = &event;
    bool handled = false;
    // 1. The active child: its view and document (the child frame's TryBefore), then the child frame.
    if (wxAuiMDIChildFrame* child = GetActiveChild(); child && event.GetEventObject() != GetClientWindow()) {
        m_childPhase = &event;
        handled = child->GetEventHandler()->ProcessEvent(event);
        m_childPhase = nullptr;
    }
    // 2. This frame's own handlers (and the document manager); TryAfter goes on with 3 and 4.
    if (!handled)
        handled = wxEvtHandler::ProcessEvent(event);
    m_routing = nullptr;
    return handled;
}

bool CFWMainFrame_MDI::TryAfter(wxEvent& event)
{
    if (IsRoutedCommand(event)) {
        // Still inside the child's pass: the frame's own handlers come first.
        if (m_childPhase == &event)
            return false;
        // 3. The frames the extensions registered.
        if (RouteToRegisteredFrames(event))
            return true;
    }
    // 4. The application.
    return Base::TryAfter(event);
}

bool CFWMainFrame_MDI::RouteToRegisteredFrames(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU) {
        for (IRegisteredFrame* f : m_frames)
            if (f->OnFrameCommand(static_cast<UINT>(event.GetId())))
                return true;
    } else if (event.GetEventType() == wxEVT_UPDATE_UI) {
        auto& update = static_cast<wxUpdateUIEvent&>(event);
        for (IRegisteredFrame* f : m_frames) {
            bool enabled = true, checked = false;
            if (f->OnFrameCommandState(static_cast<UINT>(event.GetId()), enabled, checked)) {
                update.Enable(enabled);
                update.Check(checked);
                return true;
            }
        }
    }
    return false;
}

// ---- hosting

void CFWMainFrame_MDI::AddDocTemplate(const std::wstring&, wxDocTemplate* docTemplate)
{
    wxDocManager* manager = GetDocumentManager();
    if (!docTemplate || !manager)
        return;
    if (!manager->GetTemplates().Member(docTemplate))
        manager->AssociateTemplate(docTemplate);
}

void CFWMainFrame_MDI::RegisterFrame(const std::wstring&, IRegisteredFrame* frame)
{
    RegisterFrame(frame);
}

void CFWMainFrame_MDI::AddToolBar(const std::wstring& extension, wxWindow* toolBar, const std::wstring& title, int)
{
    const bool docked = DockDynToolbar(toolBar, title);
    // Withheld (its extension's bars hidden) before the frame lays out: a bar made while the frame shows does not
    // take its room for a moment.
    if (toolBar && m_aui.GetPane(toolBar).IsOk())
        AdoptExtensionBar(extension, toolBar);
    if (docked && IsShown())
        UpdateLayout();
}

int CFWMainFrame_MDI::OnCreate()
{
    if (!m_app)
        return -1;
    // The frame's own menu bar (while a child is active, GetMenuBar answers the child's).
    if (!m_ownMenuBar)
        m_ownMenuBar = GetActiveChild() ? nullptr : GetMenuBar();
    HostExtensionPanes();
    // Children opened before: their menus get the extensions' menus too.
    if (wxDocManager* manager = GetDocumentManager())
        for (wxDocument* doc : manager->GetDocumentsVector())
            for (wxView* view : doc->GetViewsVector())
                if (auto* child = dynamic_cast<wxFrame*>(view->GetFrame()))
                    ApplyGlobalMenus(child->GetMenuBar());
    UpdateLayout();
    return CMainFrameBase::OnCreate();
}

void CFWMainFrame_MDI::HostExtensionPanes()
{
    CExtensionMng& extensions = m_app->GetExtensionMng();
    extensions.SetDeferredLoadHandler([this](CDeferredExtension& e) { OnDeferredLoaded(e); });
    m_hostingExtensions = true;
    int nextId = 0xE800; // ids of the host's dock bars
    for (const std::wstring& name : extensions.ExtensionNames()) {
        // An extension loaded when first needed is hosted as far as the extension list tells (its menu's title, its
        // panes), without asking it: its bars stay hidden until it is loaded and shows them (an extension hides its
        // bars until it has a document, and it has none before it is loaded).
        auto* deferred = dynamic_cast<CDeferredExtension*>(extensions.FindExtension(name));
        const auto waiting = [deferred] { return deferred && !deferred->IsLoaded(); };
        if (waiting())
            m_extensionBars[name].shown = false;
        if (CExtension* e = extensions.FindExtension(name); e && e->HasMember(L"GetMainMenubar")) {
            if (!waiting()) {
                AddGlobalMenu(static_cast<wxMenu*>(extensions.GetExtensionMenu(name)), wxString());
            } else if (!deferred->MenuTitle().empty()) {
                // Its entries as the list names them, each a submenu holding one item of the placeholder's id: the
                // menu opens as it will look, and its submenus, not shown yet, get their items when it opens.
                auto placeholder = std::make_unique<wxMenu>();
                const int id = wxWindow::NewControlId();
                for (const std::wstring& entry : deferred->MenuEntries()) {
                    auto* sub = new wxMenu();
                    sub->Append(id, _("Loading..."))->Enable(false);
                    placeholder->AppendSubMenu(sub, entry);
                }
                if (deferred->MenuEntries().empty())
                    placeholder->Append(id, _("Loading..."))->Enable(false);
                AddGlobalMenu(placeholder.get(), deferred->MenuTitle());
                m_globalMenus.back().placeholderId = id;
                m_globalMenus.back().extension = name;
                m_placeholderMenus.push_back(std::move(placeholder));
                if (!m_deferredMenuFilter) {
                    // A filter: it sees the menu before any handler of the frame or its derived frames, so that
                    // these see the extension's items already.
                    struct Filter : wxEventFilter {
                        explicit Filter(CFWMainFrame_MDI& frame) : frame(frame) {}
                        int FilterEvent(wxEvent& event) override
                        {
                            if (event.GetEventType() == wxEVT_MENU_OPEN)
                                frame.FillDeferredMenu(static_cast<wxMenuEvent&>(event).GetMenu());
                            return Event_Skip;
                        }
                        CFWMainFrame_MDI& frame;
                    };
                    m_deferredMenuFilter = std::make_unique<Filter>(*this);
                    wxEvtHandler::AddFilter(m_deferredMenuFilter.get());
                }
            }
        }
        for (const ExtensionPaneSlot& slot : kExtensionPaneSlots) {
            CExtension* e = extensions.FindExtension(name);
            if (!e || !e->HasMember(slot.exportName))
                continue;
            wxWindow* output = nullptr;
            if (std::wstring_view(slot.exportName) == L"GetOutputWnd") {
                output = GetOutputTab("outputHMI");
                if (output) {
                    ExtensionBars& bars = m_extensionBars[name];
                    bars.outputTabs.push_back("outputHMI");
                    if (!bars.shown)
                        ShowOutputTab("outputHMI", false);
                }
            }
            CDockContainerWnd* bar = FindPane(slot.paneName);
            if (!bar && !output) {
                PaneSpec spec;
                spec.id = nextId++;
                while (FindEntry(spec.id))
                    spec.id = nextId++;
                spec.name = slot.paneName;
                spec.caption = slot.caption;
                spec.size = wxSize(240, 200);
                spec.side = std::wstring_view(slot.paneName) == L"dockOutput" ? DockSide::Bottom : DockSide::Right;
                // The project tree and the properties open by default (unless a stored layout says otherwise);
                // the others when the user asks for them.
                spec.openByDefault = &slot - kExtensionPaneSlots < 2 || spec.side == DockSide::Bottom;
                const bool stored = m_pendingRecords.contains(std::wstring(slot.paneName));
                bar = CreatePane(spec);
                if (bar) {
                    // After the host's own panes of that side, in their column; never squeezed below a few rows.
                    wxAuiPaneInfo& info = m_aui.GetPane(bar);
                    if (!stored) {
                        info.Position(10 + static_cast<int>(&slot - kExtensionPaneSlots));
                        // Joining a column of the host's panes, it takes the column's width: the column does not
                        // widen for it (and comes back after a restart as the user left it).
                        const wxAuiPaneInfoArray& all = m_aui.GetAllPanes();
                        for (size_t i = 0; i < all.GetCount(); ++i)
                            if (const wxAuiPaneInfo& other = all.Item(i); other.window != bar && !other.IsToolbar() &&
                                other.dock_direction == info.dock_direction && other.best_size.x > 0) {
                                info.BestSize(other.best_size.x, info.best_size.y);
                                break;
                            }
                    }
                    info.MinSize(wxSize(160, 120));
                    AdoptExtensionBar(name, bar);
                }
            }
            if (output) {
                // The output tab exists from the start: the extension writes to it whether it shows or not (one
                // loaded when first needed gets it then).
                if (!waiting())
                    extensions.GetExtensionPane(name, slot.exportName, output);
                else {
                    AddOutputPlaceholder(output);
                    m_deferredOutputTabs[name] = output;
                }
                continue;
            }
            // A dock bar gets its content when it first shows (NotifyFirstShows): most stay hidden at the start
            // (an extension hides its bars until it has a document), and making their windows was a good part of
            // the program's start.
            for (PaneEntry& e : m_panes)
                if (bar && e.window == bar && !bar->GetContent()) {
                    e.extension = name;
                    e.exportName = slot.exportName;
                }
        }
    }
    m_hostingExtensions = false;
}

void CFWMainFrame_MDI::OnDeferredLoaded(CDeferredExtension& extension)
{
    const std::wstring& name = extension.Name();
    if (!extension.IsLoaded()) {
        // Said once, after whatever asked for it (a menu opening) is over.
        const wxString text = wxString::Format(
            _("The extension %s could not be loaded: %s\nWhat it adds to the program is not available."), name,
            extension.LoadError());
        CallAfter([this, text] { m_app->MessageBox(text.ToStdWstring(), L"", kMbOk | kMbIconError); });
        return;
    }
    CExtensionMng& extensions = m_app->GetExtensionMng();
    for (GlobalMenu& g : m_globalMenus) {
        if (!g.placeholderId || g.extension != name)
            continue;
        if (auto* menu = static_cast<wxMenu*>(extensions.GetExtensionMenu(name)))
            g.menu = menu;
    }
    // While the panes are hosted, the hosting gives it its output tab itself.
    if (m_hostingExtensions || !extension.HasMember(L"GetOutputWnd"))
        return;
    const auto tab = m_deferredOutputTabs.find(name);
    if (tab == m_deferredOutputTabs.end() || !tab->second)
        return;
    wxWindow* output = tab->second.get();
    m_deferredOutputTabs.erase(tab);
    if (wxWindow* placeholder = output->FindWindow(kOutputPlaceholderName))
        placeholder->Destroy();
    extensions.GetExtensionPane(name, L"GetOutputWnd", output);
}

void CFWMainFrame_MDI::FillDeferredMenu(wxMenu* menu)
{
    if (!menu)
        return;
    // A copy of a placeholder holds the placeholder's id in itself or in its submenus (the copy's submenu items have
    // ids of their own).
    const auto markers = [](wxMenu& m, int id) {
        std::vector<wxMenuItem*> found;
        if (wxMenuItem* marker = id ? m.FindChildItem(id) : nullptr)
            found.push_back(marker);
        for (const wxMenuItem* item : m.GetMenuItems())
            if (wxMenuItem* marker = id && item->IsSubMenu() ? item->GetSubMenu()->FindChildItem(id) : nullptr)
                found.push_back(marker);
        return found;
    };
    for (const GlobalMenu& g : m_globalMenus) {
        const std::vector<wxMenuItem*> held = markers(*menu, g.placeholderId);
        if (held.empty())
            continue;
        const bool loaded = m_app->GetExtensionMng().LoadDeferred(g.extension);
        // m_globalMenus holds the extension's menu now, unless it did not load or gave none.
        const bool placeholder = std::any_of(m_placeholderMenus.begin(), m_placeholderMenus.end(),
                                             [&](const std::unique_ptr<wxMenu>& p) { return p.get() == g.menu; });
        if (!loaded || placeholder) {
            const wxString text = wxString::Format(_("%s is not available"), g.title);
            for (wxMenuItem* marker : held)
                marker->SetItemLabel(text);
            return;
        }
        // Entry by entry: a submenu standing in for one of the extension's gets its items and its label (not shown
        // yet, it changes unseen); whatever else differs is added, then the placeholder's rest goes.
        std::vector<wxMenuItem*> stands(menu->GetMenuItems().begin(), menu->GetMenuItems().end());
        std::unique_ptr<wxMenu> copy(CloneMenu(g.menu));
        for (std::size_t i = 0; copy->GetMenuItemCount() > 0; ++i) {
            wxMenuItem* item = copy->Remove(copy->FindItemByPosition(0));
            wxMenuItem* stand = i < stands.size() ? stands[i] : nullptr;
            if (!stand || !stand->IsSubMenu() || !item->IsSubMenu()) {
                menu->Append(item);
                continue;
            }
            wxMenu* from = item->GetSubMenu();
            wxMenu* to = stand->GetSubMenu();
            while (from->GetMenuItemCount() > 0)
                to->Append(from->Remove(from->FindItemByPosition(0)));
            while (wxMenuItem* marker = to->FindChildItem(g.placeholderId))
                to->Destroy(marker);
            if (stand->GetItemLabel() != item->GetItemLabel())
                stand->SetItemLabel(item->GetItemLabel());
            delete item;
            stands[i] = nullptr;
        }
        for (wxMenuItem* rest : stands)
            if (rest)
                menu->Destroy(rest);
        // (A menu reshaped so while it opens keeps the size the toolkit gave it for the placeholder's entries until it
        // opens again: the list names the extension's entries so that it need not be.)
        return;
    }
}

// ---- help, popups, timers, looks

wxWindow* CFWMainFrame_MDI::GetOutputTab(const wxString&)
{
    return nullptr;
}

bool CFWMainFrame_MDI::WinHelp(std::uintptr_t data, std::uint32_t command)
{
    return RunHelpCommand(m_app ? m_app->GetHelp() : nullptr, command, data);
}

void CFWMainFrame_MDI::OnFrameworkHelp()
{
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        const wxString context = w->GetHelpText();
        // Inside a pane: the pane's own topic when it has one, else nothing (the frame's topic is not the pane's).
        if (dynamic_cast<CDockContainerWnd*>(w) && context.empty())
            return;
        if (!context.empty()) {
            unsigned long topic = 0;
            if (context.ToULong(&topic))
                WinHelp(topic, kHelpCommandTopic);
            else
                WinHelp(reinterpret_cast<std::uintptr_t>(context.wc_str()), kHelpCommandKeyword);
            return;
        }
        if (w == this)
            break;
    }
    WinHelp(0, kHelpCommandStartPage);
}

int CFWMainFrame_MDI::TrackPopupMenu(wxMenu* menu, int x, int y)
{
    if (!menu)
        return 0;
    const int chosen = GetPopupMenuSelectionFromUser(*menu, ScreenToClient(wxPoint(x, y)));
    return chosen == wxID_NONE ? 0 : chosen;
}

void CFWMainFrame_MDI::StartTimer(int timerId, int milliseconds, bool once)
{
    auto& timer = m_timers[timerId];
    if (!timer) {
        timer = std::make_unique<wxTimer>(this, timerId);
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent& event) { OnTimer(event.GetId()); }, timerId);
    }
    timer->Start(milliseconds, once);
}

void CFWMainFrame_MDI::StopTimer(int timerId)
{
    if (auto it = m_timers.find(timerId); it != m_timers.end())
        it->second->Stop();
}

void CFWMainFrame_MDI::OnTimer(int)
{
    // The framework keeps no timers of its own yet; ids the deriving frame passes on end here.
}

void CFWMainFrame_MDI::SetDarkDecorations(bool dark)
{
    m_dark = dark;
    wxAuiDockArt* art = m_aui.GetArtProvider();
    const wxColour background = dark ? wxColour(45, 45, 48) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour caption = dark ? wxColour(30, 30, 32) : wxColour(214, 219, 233);
    const wxColour activeCaption = dark ? wxColour(0, 90, 158) : wxColour(255, 242, 157);
    const wxColour text = dark ? wxColour(230, 230, 230) : wxColour(0, 0, 0);
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, background);
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, background);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, caption);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, caption);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, activeCaption);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, activeCaption);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, text);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, dark ? wxColour(255, 255, 255) : wxColour(0, 0, 0));
    art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, dark ? wxColour(63, 63, 70) : wxColour(160, 160, 160));
    art->SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, background);
    art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_NONE);
    if (wxAuiNotebook* notebook = GetNotebook()) {
        auto* tabs = new wxAuiGenericTabArt();
        tabs->SetColour(background);
        tabs->SetActiveColour(dark ? wxColour(63, 63, 70) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        notebook->SetArtProvider(tabs);
        notebook->SetBackgroundColour(background);
    }
    SetBackgroundColour(background);
    for (const ToolBarEntry& t : m_toolBars)
        t.bar->SetBackgroundColour(background);
    UpdateLayout();
    Refresh();
}

// ---- closing

void CFWMainFrame_MDI::SaveFrameState()
{
    if (m_stateSaved)
        return;
    m_stateSaved = true;
    SaveWindowPlacement();
    SaveState(GetBarStateSection());
}

void CFWMainFrame_MDI::OnClose(wxCloseEvent& event)
{
    if (wxDocManager* manager = GetDocumentManager(); manager && !manager->Clear(!event.CanVeto())) {
        event.Veto();
        return;
    }
    SaveFrameState();
    // The extensions end after the frame and its windows are gone (ExitInstance), so no window outlives the
    // code of the extension that made it.
    m_frames.clear();
    event.Skip();
}
} // namespace qe::shell
