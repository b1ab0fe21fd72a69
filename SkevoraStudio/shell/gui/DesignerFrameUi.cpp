#include "SkevoraStudio/resources/editors/gui/ProgramOptions.h"
#include "SkevoraStudio/shell/gui/DesignerFrameUi.h"

#include <memory>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "QeInspector/gui/PropertiesWnd.h"
#include "QeLogging/AltTrace.h"
#include <fmt/printf.h>
#include <fmt/xchar.h>
#include "QeScreenHub/PageManager.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeShell/gui/MainFrame.h"
#include "QeSimBridge/SimulationManager.h"
#include "QeSimBridge/gui/DlgKalvaniInstances.h"
#include "QeSimBridge/gui/DlgSimWorkspaces.h"
#include "SkevoraStudio/resources/DesignerDialogs.h"
#include "SkevoraStudio/resources/editors/gui/EditorWindows.h"
#include "SkevoraStudio/shell/gui/PrjObjWnd.h"
#include "SkevoraStudio/resources/gui/DialogService.h"
#include "SkevoraStudio/resources/tree/gui/TreeDialogs.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/MainFrameGUI.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/gui/DesignerPanes.h"
#include "SkevoraStudio/shell/gui/DockOutputWnd.h"
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"
#include "SkevoraStudio/shell/gui/PageBuilderView.h"
#include "SkevoraStudio/shell/gui/PaneViews.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"

namespace skevora {
namespace {
// A one-shot timer that runs its function and goes.
class CDelayedCall : public wxTimer {
public:
    explicit CDelayedCall(std::function<void()> fn) : m_fn(std::move(fn)) {}
    void Notify() override
    {
        std::function<void()> fn = std::move(m_fn);
        // The timer goes after the call's event, never inside its own Notify.
        if (wxTheApp)
            wxTheApp->CallAfter([this] { delete this; });
        if (fn)
            fn();
    }

private:
    std::function<void()> m_fn;
};

qe::shell::CFWMainFrame_MDI* HostFrame()
{
    qe::shell::CQeFrameworkApp* app = qe::shell::CQeFrameworkApp::Get();
    return app ? app->GetMainFrame() : nullptr;
}

wxString Str(unsigned id)
{
    CPageBuilderAppBase* app = TheApp();
    return wxString(app ? app->LoadTranslatedString(id) : DesignerText(id));
}

// A pane filling its parent: a dock bar of the host lays its content out itself; any other parent gets a sizer.
void FillParent(wxWindow* parent, wxWindow* pane)
{
    if (!parent || dynamic_cast<qe::shell::CDockContainerWnd*>(parent))
        return;
    if (!parent->GetSizer())
        parent->SetSizer(new wxBoxSizer(wxVERTICAL));
    parent->GetSizer()->Add(pane, 1, wxEXPAND);
    parent->Layout();
}

// The id of a profile in the order of the combo box.
constexpr int kProfileCombo = 5722;
} // namespace

// ---- dialogs

bool CDesignerDialogsGui::FixScript(const std::wstring& errors, std::wstring& script)
{
    CDlgFixScript dialog(m_parent(), errors, script);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    script = dialog.GetScript();
    return true;
}

bool CDesignerDialogsGui::BuildDownloadEvents(BuildEvents& events)
{
    CDlgBuildDown dialog(m_parent());
    dialog.m_events = events;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    events = dialog.m_events;
    return true;
}

bool CDesignerDialogsGui::ProjectProfiles(std::vector<ProfileChoice>& rows)
{
    CDlgHMIPrjProfiles dialog(m_parent(), rows);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    rows = dialog.Rows();
    return true;
}

bool CDesignerDialogsGui::NewVariable(CPlcVar& variable)
{
    CPageBuilderAppBase* app = TheApp();
    return RunNewVariable(m_parent(), app ? app->GetPageManager() : nullptr, variable);
}

bool CDesignerDialogsGui::ProgramOptions()
{
    return RunProgramOptions(m_parent());
}

bool CDesignerDialogsGui::PagesProperties(CPageManager& manager)
{
    return RunPagesProperties(m_parent(), manager, m_selection ? m_selection() : SelectionHost{});
}

bool CDesignerDialogsGui::NewProcedureName(std::wstring& name)
{
    return RunNewProcedureName(m_parent(), name);
}

void CDesignerDialogsGui::InstallSimulatorChoosers(CSimulationManager& bridge)
{
    bridge.SetChoosers(
        [this](const std::vector<CSimInstanceData>& instances) {
            return CDlgKalvaniInstances(instances, m_parent()).RunChooser();
        },
        [this](std::vector<std::wstring>& workspaces, const std::wstring& folder, CSimWorkspaceChoice& choice) {
            return CDlgSimWorkspaces(workspaces, folder, m_parent()).RunChooser(choice);
        });
    bridge.SetNotice([](const std::wstring& text) {
        if (CPageBuilderAppBase* app = TheApp())
            app->MessageBox(text, kMbOk | kMbIconInformation);
    });
}

// ---- the shared part

CFrameUiBase::CFrameUiBase()
    : m_dialogs([this] { return DialogParent(); }, [this] { return m_valueDialogs.Host(); }),
      m_valueDialogs([this] { return DialogParent(); },
                     [this] { return m_frame ? m_frame->GetPageManager() : nullptr; }, [this] { return m_frame; })
{
    PageEditorServices().valueDialogs = [this] { return static_cast<IPageValueDialogs*>(&m_valueDialogs); };
}

CFrameUiBase::~CFrameUiBase()
{
    *m_alive = false;
    // The frame's members go before its windows: only the grids are forgotten here.
    for (std::size_t tab = 0; tab < kPropertyTabs.size(); ++tab)
        m_propertiesCore.SetGrid(int(tab), nullptr);
    PageEditorServices().valueDialogs = [] { return static_cast<IPageValueDialogs*>(nullptr); };
    // The page manager writes into the output window no longer.
    if (m_frame && m_frame->GetPageManager() && m_output)
        m_frame->GetPageManager()->SetOutWindow(nullptr);
}

void CFrameUiBase::RunAfter(int milliseconds, std::function<void()> fn)
{
    (new CDelayedCall(std::move(fn)))->StartOnce(milliseconds);
}

bool CFrameUiBase::PumpMessages()
{
    // Nothing of this object is touched after the messages ran: the frame and its windows may be gone by then.
    if (!wxTheApp)
        return false;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else
        wxTheApp->ProcessPendingEvents();
    wxWindow* top = wxTheApp->GetTopWindow();
    return top && !top->IsBeingDeleted();
}

int CFrameUiBase::MessageBox(const std::wstring& text, unsigned flags)
{
    return TheGuiApp().UiService().MessageBox(text, flags);
}

wxWindow* CFrameUiBase::Pane(PaneKind kind) const
{
    switch (kind) {
    case PaneKind::ProjectTree:
        return m_prjObj.get();
    case PaneKind::Properties:
        return m_properties.get();
    case PaneKind::Actions:
        return m_actions.get();
    case PaneKind::Parameters:
        return m_parameters.get();
    case PaneKind::Output:
        return m_output.get();
    case PaneKind::Templates:
        return m_templates.get();
    }
    return nullptr;
}

void* CFrameUiBase::CreatePane(PaneKind kind, void* parentWindow)
{
    auto* parent = static_cast<wxWindow*>(parentWindow);
    if (!parent)
        return nullptr;
    wxWindow* pane = nullptr;
    switch (kind) {
    case PaneKind::ProjectTree:
        m_prjObj = new CPrjObjWnd(parent, m_frame);
        pane = m_prjObj.get();
        break;
    case PaneKind::Properties:
        m_properties = MakePropertiesPane(parent);
        pane = m_properties.get();
        break;
    case PaneKind::Actions: {
        auto* bar = new CTabBar(parent, "actionsPane", 5415);
        for (int id : {IDC_LOCAL_ACTIONS, IDC_GLOBAL_ACTIONS}) {
            auto* view = new CActionView(bar->Tabs(), id);
            view->SetCommandRunner([this, alive = m_alive](int command) {
                if (*alive && m_frame)
                    m_frame->OnFrameCommand(qe::UINT(command));
            });
            bar->AddTab(view, Str(id == IDC_LOCAL_ACTIONS ? IDS_LOCAL_ACTIONS_TAB : IDS_GLOBAL_ACTIONS_TAB),
                        id == IDC_GLOBAL_ACTIONS);
        }
        // The bar's two commands are the frame's, with its rule for when they apply.
        bar->Bind(wxEVT_TOOL, [this, alive = m_alive](wxCommandEvent& event) {
            if (*alive && m_frame && (event.GetId() == ID_INSERT_ACTION || event.GetId() == ID_REMOVE_ACTION))
                m_frame->OnFrameCommand(qe::UINT(event.GetId()));
            else
                event.Skip();
        });
        bar->Bind(wxEVT_UPDATE_UI, [this, alive = m_alive](wxUpdateUIEvent& event) {
            bool enabled = false, checked = false;
            if (*alive && m_frame && (event.GetId() == ID_INSERT_ACTION || event.GetId() == ID_REMOVE_ACTION) &&
                m_frame->OnFrameCommandState(qe::UINT(event.GetId()), enabled, checked))
                event.Enable(enabled);
            else
                event.Skip();
        });
        m_actions = bar;
        pane = bar;
        break;
    }
    case PaneKind::Parameters:
        m_parameters = new CTabBar(parent, "parametersPane", ParametersToolBar());
        pane = m_parameters.get();
        break;
    case PaneKind::Templates:
        m_templates = new CTabBar(parent, "templatesPane");
        pane = m_templates.get();
        break;
    case PaneKind::Output: {
        auto* output = new CDockOutputWnd(parent, IDC_OUTPUT, wxDefaultPosition, parent->GetClientSize());
        m_output = output;
        pane = output;
        if (m_frame && m_frame->GetPageManager())
            m_frame->GetPageManager()->SetOutWindow(&output->Output());
        // The right button: the output menu ("OUTPUTBAR" of menu 5224), Copy and Clear.
        output->SetNotify([output](int code, int) {
            if (code != kNmRClick)
                return;
            wxMenu menu;
            menu.Append(ID_OUTPUT_COPY, CommandTooltip(ID_OUTPUT_COPY));
            menu.Append(ID_OUTPUT_CLEAR, "C&lear");
            menu.Enable(ID_OUTPUT_COPY, output->CanCopy());
            const int chosen = output->GetPopupMenuSelectionFromUser(menu);
            if (chosen == ID_OUTPUT_COPY)
                output->Copy();
            else if (chosen == ID_OUTPUT_CLEAR)
                output->Output().Clear();
        });
        // The page manager must not write into a window gone.
        output->Bind(wxEVT_DESTROY, [this, output, alive = m_alive](wxWindowDestroyEvent& event) {
            event.Skip();
            if (*alive && event.GetWindow() == output && m_frame && m_frame->GetPageManager() &&
                m_frame->GetPageManager()->GetOutWindow() == &output->Output())
                m_frame->GetPageManager()->SetOutWindow(nullptr);
        });
        break;
    }
    }
    FillParent(parent, pane);
    return pane;
}

CTabBar* CFrameUiBase::MakePropertiesPane(wxWindow* parent)
{
    UnbindPageEditorPanes();
    auto* bar = new CTabBar(parent, "propertiesPane");
    CPageManager* manager = m_frame ? m_frame->GetPageManager() : nullptr;
    for (std::size_t tab = 0; tab < kPropertyTabs.size(); ++tab) {
        const PropertyTab& spec = kPropertyTabs[tab];
        auto* grid = new CPropertiesWnd();
        // Made small: the size a page is made with is the least the notebook asks for it, and the pane is often
        // shorter than the grid's rows (the grid scrolls); its tabs below the grid must stay in view.
        grid->Create(0, wxRect(0, 0, 40, 40), bar->Tabs(), spec.controlId);
        grid->SetGroupID(spec.group);
        // The target's colours come from the page manager; the documentation grid has no host.
        if (spec.group != 3)
            grid->SetPropGridIntf(manager);
        m_propertiesCore.SetGrid(int(tab), &grid->Grid());
        bar->AddTab(grid, Str(unsigned(spec.captionId)), tab == 0);
        // Where the grid's rows stand on the screen when they changed, for the checks that drive it from outside
        // (trace level 0x100): each row's name and value area.
        grid->Bind(wxEVT_PAINT, [grid, last = std::make_shared<std::wstring>()](wxPaintEvent& event) {
            event.Skip();
            if (!qe::trace::IsOn(kTraceLevel))
                return;
            const wxPoint origin = grid->ClientToScreen(wxPoint(0, 0));
            const wxSize client = grid->GetClientSize();
            std::wstring line = L"SkevoraStudio: properties grid " + std::to_wstring(grid->GetId()) + L": at " +
                                std::to_wstring(origin.x) + L"," + std::to_wstring(origin.y) + L" size " +
                                std::to_wstring(client.x) + L"x" + std::to_wstring(client.y) + L" rows";
            for (int i = 0; i < grid->Grid().GetItemCount(); ++i)
                if (const CPropertiesItem* item = grid->Grid().Item(i))
                    line += L"|" + item->name + L"@" + std::to_wstring(item->valueArea.left) + L"," +
                            std::to_wstring(item->valueArea.top) + L"," + std::to_wstring(item->valueArea.right) +
                            L"," + std::to_wstring(item->valueArea.bottom);
            if (line == *last || !grid->IsShownOnScreen())
                return;
            *last = line;
            AltTraceIn0(kTraceLevel, line);
        });
        // Scrolled by the wheel or the bar: the rows shown are traced again.
        auto retrace = [this, grid, alive = m_alive](wxEvent& event) {
            event.Skip();
            grid->CallAfter([this, alive] {
                if (*alive)
                    TracePropertyRows();
            });
        };
        grid->Bind(wxEVT_MOUSEWHEEL, retrace);
        for (auto type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                          wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBRELEASE})
            grid->Bind(type, retrace);
        // An editor of a row took the keys (trace level 0x100, for the checks that type into it).
        grid->Bind(wxEVT_CHILD_FOCUS, [grid](wxChildFocusEvent& event) {
            event.Skip();
            if (event.GetWindow() && event.GetWindow() != grid) {
                const CPropertiesItem* item = grid->Grid().Item(grid->GetCurSel());
                AltTraceIn0(kTraceLevel, L"SkevoraStudio: properties editor: " + (item ? item->displayName : L""));
            }
        });
    }
    // A value committed in "Properties", "Events" or "All" is one more undo step of the active page.
    bar->Bind(wxEVT_PROP_GRID_NOTIFY, [this, alive = m_alive](wxCommandEvent& event) {
        const int id = event.GetId();
        if (event.GetInt() != kNotifyValueCommitted ||
            (id != IDC_PROPERTIES_GRID && id != IDC_EVENTS_GRID && id != IDC_ALL_GRID)) {
            event.Skip();
            return;
        }
        wxDocManager* documents = wxDocManager::GetDocumentManager();
        if (auto* page = documents ? dynamic_cast<CPageBuilderDocWx*>(documents->GetCurrentDocument()) : nullptr)
            page->Core().RecordSnapshot();
        if (*alive)
            TracePropertyRows();
    });
    bar->Bind(wxEVT_DESTROY, [this, bar, alive = m_alive](wxWindowDestroyEvent& event) {
        event.Skip();
        if (*alive && event.GetWindow() == bar)
            UnbindPageEditorPanes();
    });
    if (m_frame) {
        PageEditorPanes& panes = m_frame->GetPageEditorPanes();
        panes.properties = &m_propertiesCore;
        panes.showLocalActions = [this, alive = m_alive](CPageCodeObjList* actions) {
            if (!*alive)
                return;
            m_localActions = actions;
            // The grids are bound right after: their rows are traced once laid out.
            if (m_properties)
                m_properties->CallAfter([this, alive] {
                    if (*alive)
                        TracePropertyRows();
                });
            if (CActionView* local = ActionView(0))
                local->ShowActions(actions, actions ? MarkCurrentPage : std::function<void()>());
        };
        panes.hasActiveChild = [] {
            if (auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
                return parent->GetActiveChild() != nullptr;
            wxDocManager* documents = wxDocManager::GetDocumentManager();
            return documents && documents->GetCurrentView() != nullptr;
        };
    }
    return bar;
}

void CFrameUiBase::TracePropertyRows() const
{
    // The "Properties" grid's rows (display name, value, where the value stands on the screen), for the checks
    // that drive the grid from outside (trace level 0x100). Only the rows the grid shows: those scrolled away
    // above or lying below its bottom are left out.
    auto* grid = m_properties ? dynamic_cast<CPropertiesWnd*>(m_properties->Tabs()->GetPage(0)) : nullptr;
    if (!grid || !grid->IsShownOnScreen())
        return;
    const int bottom = grid->GetClientSize().y;
    std::wstring rows;
    for (int i = 0; i < grid->GetItemCount(); ++i) {
        const CPropertiesItem* item = grid->Grid().Item(i);
        if (!item || item->valueArea.Width() <= 0 || item->valueArea.bottom > bottom)
            continue;
        const wxPoint at = grid->ClientToScreen(wxPoint(item->valueArea.left, item->valueArea.top));
        rows += fmt::sprintf(L"[%s=%s@%d,%d,%d,%d]", item->displayName, item->value, at.x, at.y,
                             item->valueArea.Width(), item->valueArea.Height());
    }
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: properties: " + rows);
}

void CFrameUiBase::UnbindPageEditorPanes()
{
    for (std::size_t tab = 0; tab < kPropertyTabs.size(); ++tab)
        m_propertiesCore.SetGrid(int(tab), nullptr);
    if (m_frame)
        m_frame->GetPageEditorPanes() = PageEditorPanes{};
}

CActionView* CFrameUiBase::ActionView(int tab) const
{
    if (!m_actions || m_actions->Tabs()->GetPageCount() != 2)
        return nullptr;
    return dynamic_cast<CActionView*>(m_actions->Tabs()->GetPage(std::size_t(tab)));
}

CActionView* CFrameUiBase::CurrentActionView() const
{
    const int tab = m_actions ? m_actions->Tabs()->GetSelection() : -1;
    return tab < 0 ? nullptr : ActionView(tab);
}

void CFrameUiBase::MarkCurrentPage()
{
    // A page's own actions change its working copy: one more undo step, and the page is modified.
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (auto* page = documents ? dynamic_cast<CPageBuilderDocWx*>(documents->GetCurrentDocument()) : nullptr) {
        page->Core().RecordSnapshot();
        page->Core().SetModifiedFlag(true);
    }
}

void CFrameUiBase::RefreshTabs(CTabBar& bar, const std::vector<PaneTab>& tabs)
{
    bar.Freeze();
    bar.RemoveAllTabs();
    for (const PaneTab& tab : tabs) {
        wxWindow* view = nullptr;
        switch (tab.kind) {
        case PaneTabKind::TargetVars:
            view = new CTargVarsView(bar.Tabs(), IDC_TARGET_VARS);
            break;
        case PaneTabKind::PlcVars:
            view = new CTargVarsView(bar.Tabs(), IDC_PLC_VARS);
            break;
        case PaneTabKind::LibraryVars:
            view = new CTargVarsView(bar.Tabs(), wxID_ANY);
            break;
        case PaneTabKind::LibraryBlocks:
            view = new CLibTargBlkView(bar.Tabs(), wxID_ANY);
            break;
        case PaneTabKind::Device:
            view = new CParamListView(bar.Tabs(), wxID_ANY);
            break;
        case PaneTabKind::Template:
            view = new CTemplateListView(bar.Tabs(), IDC_TEMPLATE_LIST);
            break;
        case PaneTabKind::NoTemplates:
            view = new wxPanel(bar.Tabs(), wxID_ANY);
            break;
        }
        if (auto* list = dynamic_cast<CLibraryListView*>(view))
            list->SetTraceName(wxString(tab.caption));
        bar.TabModels().push_back(tab);
        bar.AddTab(view, wxString(tab.caption));
        RefreshTabRows(bar, bar.TabModels().size() - 1);
    }
    if (bar.Tabs()->GetPageCount() > 0)
        bar.Tabs()->SetSelection(0);
    bar.Thaw();
}

void CFrameUiBase::RefreshTabRows(CTabBar& bar, std::size_t index)
{
    CPageManager* manager = m_frame ? m_frame->GetPageManager() : nullptr;
    if (index >= bar.TabModels().size() || index >= bar.Tabs()->GetPageCount())
        return;
    const PaneTab& tab = bar.TabModels()[index];
    wxWindow* view = bar.Tabs()->GetPage(index);
    const bool open = manager && manager->IsOpen();
    static const CPlcObjList kNone;
    switch (tab.kind) {
    case PaneTabKind::TargetVars:
    case PaneTabKind::PlcVars:
    case PaneTabKind::LibraryVars:
        if (auto* vars = dynamic_cast<CTargVarsView*>(view)) {
            const CPlcObjList* list = nullptr;
            if (open && tab.kind == PaneTabKind::TargetVars)
                list = manager->GetTargetVarsList();
            else if (open && tab.kind == PaneTabKind::PlcVars)
                list = manager->GetExpoVarsList();
            else if (CPlcModule* module = open ? manager->GetLibPlcModule(tab.index) : nullptr)
                list = &module->GetVarList();
            vars->AddObjects(list ? *list : kNone);
        }
        break;
    case PaneTabKind::LibraryBlocks:
        if (auto* blocks = dynamic_cast<CLibTargBlkView*>(view)) {
            blocks->Clear();
            // The library's four lists, in order, each row put on top.
            if (CPlcModule* module = open ? manager->GetLibPlcModule(tab.index) : nullptr) {
                blocks->AddObjects(module->GetFunctionBlocks());
                blocks->AddObjects(module->GetFunctions());
                blocks->AddObjects(module->GetMacros());
                blocks->AddObjects(module->GetStructs());
            }
        }
        break;
    case PaneTabKind::Device:
        if (auto* parameters = dynamic_cast<CParamListView*>(view))
            parameters->FillParameters(open ? manager->GetDevices().GetDeviceById(tab.index) : nullptr);
        break;
    case PaneTabKind::Template:
        if (auto* pages = dynamic_cast<CTemplateListView*>(view))
            pages->FillTemplatePages(open ? manager->GetTemplates().GetPageTemplate(tab.index) : nullptr);
        break;
    case PaneTabKind::NoTemplates:
        break;
    }
}

void CFrameUiBase::RefreshPane(PaneKind kind)
{
    CPageManager* manager = m_frame ? m_frame->GetPageManager() : nullptr;
    if (!manager || !m_frame)
        return;
    switch (kind) {
    case PaneKind::ProjectTree:
        if (m_prjObj)
            m_prjObj->Refill();
        break;
    case PaneKind::Actions:
        m_localActions = nullptr;
        for (int tab : {0, 1})
            if (CActionView* view = ActionView(tab)) {
                view->SetTargetDef(&manager->GetTargetDef());
                view->SetMainWindow(PageEditorServices().mainWindow ? PageEditorServices().mainWindow() : nullptr);
                view->ShowActions(tab == 1 && manager->IsOpen() ? manager->GetGlobalActionsList() : nullptr, {});
            }
        break;
    case PaneKind::Parameters:
        if (m_parameters)
            RefreshTabs(*m_parameters, ParametersPaneTabs(*manager, m_frame->ShowsLibraryTabs(), m_frame->App()));
        break;
    case PaneKind::Templates:
        if (m_templates)
            RefreshTabs(*m_templates, TemplatesPaneTabs(*manager, m_frame->App()));
        break;
    case PaneKind::Properties:
    case PaneKind::Output:
        break;
    }
}

void CFrameUiBase::ShowEditorSelection()
{
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    auto* view = documents ? dynamic_cast<CPageBuilderViewWx*>(documents->GetCurrentView()) : nullptr;
    if (!m_frame || !view || !view->Core())
        return;
    // What the editor announced last, announced again for the panes that were not there.
    HandlePageEditorMessage(m_frame->GetPageEditorPanes(), WM_PAGEWND_SELECTPAGE, 0,
                            reinterpret_cast<qe::LPARAM>(view->Core()->GetAnnouncedObject()));
}

void CFrameUiBase::RefreshTreeBranches(bool variables, bool procedures)
{
    if (m_prjObj) {
        m_prjObj->RefreshBranches(variables, procedures);
        return;
    }
    RefreshPane(PaneKind::ProjectTree);
}

bool CFrameUiBase::RefreshDeviceTab(int deviceId)
{
    if (!m_parameters)
        return false;
    std::vector<PaneTab>& tabs = m_parameters->TabModels();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].kind == PaneTabKind::Device && tabs[i].index == deviceId) {
            RefreshTabRows(*m_parameters, i);
            return true;
        }
    return false;
}

void CFrameUiBase::RefreshPlcVarsTab()
{
    if (!m_parameters)
        return;
    std::vector<PaneTab>& tabs = m_parameters->TabModels();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].kind == PaneTabKind::PlcVars)
            RefreshTabRows(*m_parameters, i);
}

CPrjObjTree* CFrameUiBase::ProjectTree()
{
    return m_prjObj ? &m_prjObj->Model() : nullptr;
}

CPageCodeObjList* CFrameUiBase::CurrentActionList()
{
    CPageManager* manager = m_frame ? m_frame->GetPageManager() : nullptr;
    if (!manager || !manager->IsOpen() || !m_actions || m_actions->Tabs()->GetPageCount() != 2)
        return nullptr;
    if (m_actions->Tabs()->GetSelection() == 1)
        return manager->GetGlobalActionsList();
    // "Local actions": the list of a page an open page editor edits (a closed editor's list is gone).
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!m_localActions || !documents)
        return nullptr;
    for (wxDocument* document : documents->GetDocumentsVector())
        if (auto* page = dynamic_cast<CPageBuilderDocWx*>(document))
            if (CPageCodeWnd* working = page->Core().GetWorkingObject(); working && &working->m_actionList == m_localActions)
                return m_localActions;
    return nullptr;
}

int CFrameUiBase::SelectedActionRow()
{
    CActionView* view = CurrentActionView();
    return view ? view->Grid().SelectedRow() : -1;
}

void CFrameUiBase::ActionListChanged()
{
    CPageCodeObjList* current = CurrentActionList();
    CActionView* view = CurrentActionView();
    if (!current || !view)
        return;
    const bool global = m_actions->Tabs()->GetSelection() == 1;
    if (!global) {
        // The page editor of that page holds the change until its page is written back: one more undo step.
        if (wxDocManager* documents = wxDocManager::GetDocumentManager())
            for (wxDocument* document : documents->GetDocumentsVector())
                if (auto* page = dynamic_cast<CPageBuilderDocWx*>(document))
                    if (CPageCodeWnd* working = page->Core().GetWorkingObject();
                        working && &working->m_actionList == current) {
                        page->Core().RecordSnapshot();
                        page->Core().SetModifiedFlag(true);
                    }
    }
    view->ShowActions(current, global ? std::function<void()>() : std::function<void()>(MarkCurrentPage));
}

bool CFrameUiBase::OpenDocument(const std::wstring& path, const std::wstring& page)
{
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager || path.empty())
        return false;
    wxDocument* opened = nullptr;
    bool raised = false;
    for (wxDocument* document : manager->GetDocumentsVector())
        if (document->GetFilename() == wxString(path)) {
            opened = document;
            break;
        }
    if (opened) {
        raised = true;
        // The open document comes to the front: its tab selected (hosted) or its window raised.
        if (wxView* view = opened->GetFirstView()) {
            if (auto* tab = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
                tab->Activate();
            else if (view->GetFrame())
                view->GetFrame()->Raise();
            view->Activate(true);
        }
    } else {
        opened = manager->CreateDocument(path, wxDOC_SILENT);
    }
    if (!opened)
        return false;
    if (!page.empty())
        SetEditorDocumentPage(opened, page);
    // Where the document's window stands once laid out, for the trace (level 0x100).
    if (wxView* view = opened->GetFirstView(); view && view->GetFrame() && wxTheApp) {
        wxWeakRef<wxWindow> frame = view->GetFrame();
        const std::wstring kind = dynamic_cast<IDesignerDocument*>(opened)
                                      ? dynamic_cast<IDesignerDocument*>(opened)->ClassName()
                                      : std::wstring(L"?");
        wxTheApp->CallAfter([frame, kind, raised] {
            if (!frame)
                return;
            const wxRect at = frame->GetScreenRect();
            AltTraceIn0(kTraceLevel, std::wstring(L"SkevoraStudio: document ") + (raised ? L"raised: " : L"shown: ") +
                                         kind + L" \"" +
                                         frame->GetLabel().ToStdWstring() + L"\" at " + std::to_wstring(at.x) +
                                         L"," + std::to_wstring(at.y) + L" size " + std::to_wstring(at.width) +
                                         L"x" + std::to_wstring(at.height));
        });
    }
    return true;
}

// ---- hosted

bool CHostWindowTarget::Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    qe::MessageTarget* target = Live();
    return target && target->Post(message, wParam, lParam);
}

qe::LRESULT CHostWindowTarget::Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    qe::MessageTarget* target = Live();
    return target ? target->Send(message, wParam, lParam) : 0;
}

bool CHostWindowTarget::SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    qe::MessageTarget* target = Live();
    return target && target->SendNotify(message, wParam, lParam);
}

void CHostWindowTarget::Attach(wxWindow* window, qe::MessageTarget* target)
{
    m_window = window;
    m_target = target;
}

qe::MessageTarget* CHostedFrameUi::NotificationTarget()
{
    qe::shell::CFWMainFrame_MDI* frame = HostFrame();
    if (!frame)
        return nullptr;
    m_notifyTarget.Attach(frame, &frame->GetMessageTarget());
    return &m_notifyTarget;
}

wxWindow* CHostedFrameUi::DialogParent() const
{
    return HostFrame();
}

void CHostedFrameUi::SendHostCommand(int command)
{
    if (qe::shell::CFWMainFrame_MDI* frame = HostFrame()) {
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
}

void* CHostedFrameUi::CreateToolBar(unsigned resourceId, const std::wstring&)
{
    wxWindow* parent = HostFrame();
    if (!parent)
        return nullptr;
    if (resourceId != 5721) {
        std::function<int(int)> map;
        if (resourceId == 5223)
            map = [](int command) { return HostToolbarCommandOf(command); };
        return MakeCommandToolBar(parent, static_cast<int>(resourceId), ToolBarCommands(resourceId), map);
    }
    // The profiles toolbar: "Current profile: ", the combo box of the enabled profiles, "Configure profiles".
    auto* bar = new wxAuiToolBar(parent, static_cast<int>(resourceId), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL | wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    bar->AddControl(new wxStaticText(bar, wxID_ANY, Str(IDS_CURRENT_PROFILE)));
    auto* combo = new wxChoice(bar, kProfileCombo, wxDefaultPosition, wxSize(bar->FromDIP(130), -1));
    combo->SetToolTip("HMI project profile");
    combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        const int at = event.GetSelection();
        if (at < 0 || static_cast<std::size_t>(at) >= m_profileIds.size())
            return;
        if (qe::shell::CFWMainFrame_MDI* frame = HostFrame())
            frame->GetMessageTarget().Post(WM_HMI_SELECT_PROFILE, static_cast<qe::WPARAM>(m_profileIds[std::size_t(at)]),
                                           0);
    });
    bar->AddControl(combo);
    m_profiles = combo;
    bar->AddTool(ID_PROFILES, Str(IDS_CONFIGURE_PROFILES), CommandImage(ID_PROFILES), CommandTooltip(ID_PROFILES));
    bar->Realize();
    return bar;
}

void CHostedFrameUi::FillProfileCombo(const std::vector<std::pair<std::wstring, std::int32_t>>& items, int selected)
{
    m_profileIds.clear();
    if (!m_profiles)
        return;
    m_profiles->Clear();
    for (const auto& [name, id] : items) {
        m_profiles->Append(wxString(name));
        m_profileIds.push_back(id);
    }
    m_profiles->SetSelection(selected >= 0 && static_cast<std::size_t>(selected) < items.size() ? selected
                                                                                                : wxNOT_FOUND);
    m_profiles->Refresh();
}

} // namespace skevora
