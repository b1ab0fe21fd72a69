/*
 * Runs the window of an FBD diagram: it turns menu, toolbar and key input into commands, enables
 * them from a snapshot of the view's state and shows live values in the variable boxes. The
 * constructor binds the commands once, and Run sends keys through the same handlers as the menu.
 * The Scheme menu and the two toolbars come and go with the view's activation. Sources,
 * properties, cross references and searches go through the main frame and the project manager,
 * which are looked up at each use because either may be absent.
 */
#include "Dravonix/languages/gui/FBDView.h"

#include <algorithm>
#include <unordered_set>

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/aui/auibar.h>
#include <wx/weakref.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphLiveValues.h"
#include "Dravonix/languages/gui/GraphLiveRefresh.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/text/core/FindLogic.h"
#include "Dravonix/text/gui/FindDialogs.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeAssist/HelpMng.h"
#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"
#include "os/gui/WindowMessageTarget.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFBDView, CGraphView);

namespace {
constexpr const char* kSource = "FBDView";
constexpr const char* kSchemeTitle = "&Scheme";
constexpr int kEditFindNext = 57640; // the frame's Edit > Find Next (F3)

// Null without an application object and also when the top window is of another class, so callers
// have to test the result.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

CPrjManager* Manager()
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetPrjManager() : nullptr;
}

// An id that has no entry in the command texts gives an empty label, not an error.
wxString Label(int id)
{
    const fbdcmd::Text* text = fbdcmd::TextOf(id);
    return text ? wxString(text->label) : wxString();
}

// The prompt's status half and its tool tip half.
wxString Help(int id)
{
    const fbdcmd::Text* text = fbdcmd::TextOf(id);
    const wxString prompt = text ? wxString(text->prompt) : wxString();
    // A prompt such as "Insert a block\nBlock" gives "Insert a block"; without a newline
    // BeforeFirst returns the whole prompt.
    return prompt.BeforeFirst('\n');
}

wxString ToolTip(int id)
{
    const fbdcmd::Text* text = fbdcmd::TextOf(id);
    const wxString prompt = text ? wxString(text->prompt) : wxString();
    // Without a tool tip half the label stands in, cut at the tab before its key: "Find\tCtrl+F"
    // gives "Find".
    return prompt.Contains("\n") ? prompt.AfterFirst('\n') : Label(id).BeforeFirst('\t');
}

// The toolbars' pictures: small line drawings of the diagram's own shapes.
std::string IconSvg(int id)
{
    const std::string ink = "stroke='#404040' stroke-width='1.2' fill='none'";
    auto svg = [](const std::string& body) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" + body +
               "</svg>";
    };
    // Letters as strokes (the SVG renderer draws no text).
    auto glyph = [](const std::string& path) {
        return "<path d='" + path + "' stroke='#202020' stroke-width='1.3' fill='none'/>";
    };
    const std::string block = "<rect x='4' y='2' width='8' height='12' " + ink + " fill='#e8f0ff'/>";
    const std::string net = "<rect x='1' y='5' width='14' height='6' " + ink + " fill='#ffffff'/><path d='M1 5h3v6' " +
                            ink + "/>";
    // The y axis of SVG points down: the first triangle has its tip at y = 0 and points up, the
    // second has its tip at y = 16 and points down.
    auto arrow = [&](bool up) {
        return std::string(up ? "<path d='M5 4l3-4 3 4z' fill='#1a7f1a'/>" : "<path d='M5 12l3 4 3-4z' fill='#1a7f1a'/>");
    };
    switch (id) {
    case fbdcmd::kEditMode:
        return svg("<path d='M3 2l9 6-4 1 2 5-2 1-2-5-3 3z' fill='#404040'/>");
    case fbdcmd::kConnectMode:
        return svg("<path d='M1 4h6v8h8' " + ink + "/><circle cx='1.8' cy='4' r='1.5' fill='#404040'/>"
                   "<circle cx='14.2' cy='12' r='1.5' fill='#404040'/>");
    case fbdcmd::kWatchMode:
        return svg("<path d='M1 8q7-8 14 0q-7 8-14 0z' " + ink + "/><circle cx='8' cy='8' r='2.5' fill='#2060c0'/>");
    case fbdcmd::kNewBlock:
        return svg(block + "<path d='M1 5h3M1 11h3M12 8h3' " + ink + "/>");
    case fbdcmd::kNewVariable:
        return svg("<rect x='1' y='4' width='11' height='8' " + ink + " fill='#fff8d0'/><path d='M12 8h3' " + ink +
                   "/>" + glyph("M4 6l2.5 4.5L9 6"));
    case fbdcmd::kNewConstant:
        return svg("<rect x='1' y='4' width='11' height='8' " + ink + " fill='#f0f0f0'/><path d='M12 8h3' " + ink +
                   "/>" + glyph("M5 7l2-1.5v5"));
    case fbdcmd::kNewExpression:
        return svg("<rect x='1' y='4' width='11' height='8' " + ink + " fill='#f0fff0'/><path d='M12 8h3' " + ink +
                   "/>" + glyph("M4 6l4.5 4.5M8.5 6L4 10.5"));
    case fbdcmd::kNewReturn:
        return svg("<path d='M1 8h5' " + ink + "/><path d='M6 4h8v8H6z' " + ink + "/>" + glyph("M8.5 10.5v-5h2.5a1.2 1.2 0 0 1 0 2.5H8.5l3 2.5"));
    case fbdcmd::kNewJump:
        return svg("<path d='M1 8h8' " + ink + "/><path d='M9 4l6 4-6 4z' fill='#404040'/>");
    case fbdcmd::kNewComment:
        return svg("<path d='M2 2h9l3 3v9H2z' " + ink + " fill='#fffde0'/><path d='M4 7h7M4 10h6' " + ink + "/>");
    case fbdcmd::kIncreasePins:
        return svg(block + "<path d='M1 5h3M1 9h3' " + ink + "/><path d='M10 13h5M12.5 10.5v5' stroke='#1a7f1a' "
                   "stroke-width='1.6'/>");
    case fbdcmd::kDecreasePins:
        return svg(block + "<path d='M1 5h3M1 9h3' " + ink + "/><path d='M10 13h5' stroke='#c02020' stroke-width='1.6'/>");
    case fbdcmd::kEnEno:
        return svg(block + "<path d='M1 4h3M12 4h3' stroke='#2060c0' stroke-width='1.6'/><path d='M6 7h4M6 7v4h4M6 9h3' " + ink + "/>");
    case fbdcmd::kProperties:
        return svg("<rect x='2' y='2' width='12' height='12' " + ink + " fill='#ffffff'/><path d='M4 5h8M4 8h8M4 11h5' " +
                   ink + "/>");
    case fbdcmd::kOpenSource:
        return svg(block + "<path d='M9 9l6-6M11 3h4v4' stroke='#2060c0' stroke-width='1.4' fill='none'/>");
    case fbdcmd::kNetTop:
        return svg(net + arrow(true));
    case fbdcmd::kNetBottom:
        return svg(net + arrow(false));
    case fbdcmd::kNetAfter:
        return svg(net + "<path d='M13 12h3M14.5 10.5v3' stroke='#1a7f1a' stroke-width='1.4'/>");
    case fbdcmd::kNetBefore:
        return svg(net + "<path d='M13 3h3M14.5 1.5v3' stroke='#1a7f1a' stroke-width='1.4'/>");
    case fbdcmd::kGrid:
        return svg("<path d='M1 4h14M1 8h14M1 12h14M4 1v14M8 1v14M12 1v14' stroke='#808080' stroke-width='0.8' "
                   "stroke-dasharray='1 1'/>");
    case fbdcmd::kAutoConnect:
        return svg("<rect x='1' y='4' width='5' height='8' " + ink + "/><rect x='10' y='4' width='5' height='8' " +
                   ink + "/><path d='M6 8h4' stroke='#1a7f1a' stroke-width='1.6'/>");
    default:
        // An id without a drawing of its own gets a plain circle, so a button added to a toolbar
        // table still has a picture.
        return svg("<circle cx='8' cy='8' r='5' " + ink + "/>");
    }
}

wxBitmapBundle IconOf(int id)
{
    return wxBitmapBundle::FromSVG(IconSvg(id).c_str(), wxSize(16, 16));
}

// Decides the button style in FilledBar and, in BindCommands, whether an update also sets the
// check mark. An id added here has to be a wxITEM_CHECK entry in the Scheme menu too if it appears
// there, since wxWidgets can check only checkable items.
bool IsToggle(int id)
{
    return id == fbdcmd::kEditMode || id == fbdcmd::kConnectMode || id == fbdcmd::kWatchMode ||
           id == fbdcmd::kGrid || id == fbdcmd::kAutoConnect || id == fbdcmd::kEnEno || fbdcmd::IsInsertCommand(id);
}

// The POU a body belongs to: the edited object, or for a nested body its owners up to the POU.
CPlcObject* OutermostPou(CPlcObject* object)
{
    // A method is returned as it is, without climbing to its owner; null is passed through. This
    // test is made for the starting object only, not for owners met on the way up.
    if (!object || object->GetObjType() == PLCOBJ_METHOD)
        return object;
    // The climb ends at an object that has no owner or whose owner has type 256. For a chain of
    // body, POU and an owner of type 256 the result is the POU.
    while (object->GetOwner() && object->GetOwner()->GetObjType() != 256)
        object = object->GetOwner();
    return object;
}
} // namespace

// When set, it answers in place of Find's dialog: it fills in the text, match case and whole word,
// in that order, and returning false cancels the search.
std::function<bool(std::wstring&, bool&, bool&)> CFBDView::s_findHook;

CFBDView::CFBDView()
{
    if (CPrjManager* manager = Manager())
        m_returnAllowed = manager->GetRetObj() != nullptr;
    // A missing profile entry counts as 1, so automatic connection is on until SetAutoConnect has
    // stored a 0 under the same key.
    m_autoConnect = qe::Profile::Application().GetInt(L"Settings", L"AutoConnect", 1) != 0;
    BindCommands();
}

CFBDView::~CFBDView()
{
    // The watch manager forgets the view's items (the base removes the rest).
    if (IsLiveDebug())
        if (CGraphWatchIntf* watch = LiveWatch())
            watch->Forget();
}

bool CFBDView::OnCreate(wxDocument* doc, long)
{
    // The cast also turns away a null document. The test comes before the child window is made, so
    // a refusal leaves no window behind.
    if (!dynamic_cast<CGraphDoc*>(doc)) {
        ProgramError(kSource, __LINE__, L"FBD view without graphic document");
        return false;
    }
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child)
        return false;
    SetFrame(child);
    Attach(child);
    m_canvasRef = GetCanvas();
    child->Layout();
    child->Show();
    Activate(true);
    // The focus is set only after the pending events of the opening are done. The canvas may be
    // destroyed by then; the weak reference is null in that case and the call does nothing.
    wxWeakRef<wxWindow> target(GetCanvas());
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CFBDView::OnClose(bool deleteWindow)
{
    wxWindow* canvas = GetCanvas();
    // A refused close returns before anything is hidden, so the editor that stays open keeps its
    // menu and toolbars.
    if (!CGraphView::OnClose(deleteWindow))
        return false;
    if (canvas)
        canvas->Hide();
    ShowSchemeMenu(false);
    ShowToolBars(false);
    return true;
}

void CFBDView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CGraphView::OnActivateView(activate, activeView, deactiveView);
    ShowSchemeMenu(activate);
    ShowToolBars(activate);
    // Live values were refused to this editor while another one's tab was in front: they start when it comes
    // to the front (once the frame knows its active child).
    if (activate && !IsLiveDebug())
        CallAfter([this] {
            // The state is tested again because it may have changed between queuing and running.
            // The call is queued on the view itself, and wxWidgets drops the pending events of a
            // destroyed handler, so the view still exists here.
            if (const std::unique_ptr<CGraphLiveProject> project = LiveProject();
                project && project->LiveDebugState() && !IsLiveDebug())
                SwitchLiveValues(true, false);
        });
}

namespace {
constexpr int kBarEditor = 211, kBarNetwork = 672;

// The frame's toolbar filled with the commands (once: an empty bar gets them).
wxAuiToolBar* FilledBar(int barId, const int* ids, std::size_t count)
{
    CMainFrame* frame = Frame();
    wxAuiToolBar* bar = frame ? frame->FindToolBar(barId) : nullptr;
    // The bar belongs to the frame, so another view may already have filled it, and adding the
    // tools again would double them. A missing bar returns null from here as well.
    if (!bar || bar->GetToolCount() > 0)
        return bar;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = ids[i];
        // Zero in an id table stands for a separator, not for a command.
        if (id == 0) {
            bar->AddSeparator();
            continue;
        }
        bar->AddTool(id, ToolTip(id), IconOf(id).GetBitmap(wxSize(16, 16)), ToolTip(id),
                     IsToggle(id) ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // Realize lays out the new tools, so it has to come before GetBestSize. The pane then gets the
    // new size in place of the one it had for the empty bar.
    bar->Realize();
    frame->GetAuiManager().GetPane(bar).BestSize(bar->GetBestSize());
    return bar;
}
} // namespace

wxAuiToolBar* CFBDView::GetEditorToolBar()
{
    return FilledBar(kBarEditor, fbdcmd::kEditorToolbar, std::size(fbdcmd::kEditorToolbar));
}

wxAuiToolBar* CFBDView::GetNetworkToolBar()
{
    return FilledBar(kBarNetwork, fbdcmd::kNetworkToolbar, std::size(fbdcmd::kNetworkToolbar));
}

void CFBDView::ShowToolBars(bool show)
{
    CMainFrame* frame = Frame();
    // The two getters also fill the bars on first use, so the tools are in place before a bar is
    // shown. If either bar is missing, neither is touched.
    if (!frame || !GetEditorToolBar() || !GetNetworkToolBar())
        return;
    // The frame is asked only when the visibility really changes, which makes repeated activation
    // calls harmless.
    if (frame->IsToolBarVisible(kBarEditor) != show)
        frame->ShowToolBar(kBarEditor, show);
    if (frame->IsToolBarVisible(kBarNetwork) != show)
        frame->ShowToolBar(kBarNetwork, show);
}

// Each call builds a new menu and hands it to the caller. The submenus belong to their parent menu
// once they are appended, so deleting the scheme menu deletes them too.
wxMenu* CFBDView::BuildSchemeMenu() const
{
    auto add = [](wxMenu* menu, int id, wxItemKind kind = wxITEM_NORMAL) {
        menu->Append(id, Label(id), Help(id), kind);
    };
    auto* scheme = new wxMenu;
    auto* network = new wxMenu;
    auto* fresh = new wxMenu;
    for (int id : {fbdcmd::kNetTop, fbdcmd::kNetBottom, fbdcmd::kNetBefore, fbdcmd::kNetAfter})
        add(fresh, id);
    network->AppendSubMenu(fresh, "&New");
    add(network, fbdcmd::kNetLabel);
    scheme->AppendSubMenu(network, "&Network");
    auto* object = new wxMenu;
    auto* blocks = new wxMenu;
    // The insert keys (Shift+V ...) belong to the diagram only: they are shown, not made menu accelerators.
    for (int id : {fbdcmd::kNewFunction, fbdcmd::kNewFunctionBlock, fbdcmd::kNewVariable, fbdcmd::kNewConstant,
                   fbdcmd::kNewReturn, fbdcmd::kNewJump, fbdcmd::kNewOperator, fbdcmd::kNewComment}) {
        wxString label = Label(id);
        // wxWidgets takes the text behind a tab as an accelerator. Without the tab
        // "Variable\tShift+V" becomes "Variable   (Shift+V)", which shows the key while the menu
        // does not catch it; OnViewChar handles it instead.
        if (label.Contains("\t"))
            label = label.BeforeFirst('\t') + "   (" + label.AfterFirst('\t') + ")";
        blocks->Append(id, label, Help(id), wxITEM_CHECK);
    }
    object->AppendSubMenu(blocks, "&New");
    add(object, fbdcmd::kInstanceName);
    scheme->AppendSubMenu(object, "&Object");
    scheme->AppendSeparator();
    add(scheme, fbdcmd::kAutoConnect, wxITEM_CHECK);
    add(scheme, fbdcmd::kGrid, wxITEM_CHECK);
    // This changes the text in this menu only; the toolbar goes on using the text of the command
    // table.
    scheme->SetLabel(fbdcmd::kGrid, "&Grid");
    add(scheme, fbdcmd::kDeleteInvalid);
    add(scheme, fbdcmd::kIncreasePins);
    add(scheme, fbdcmd::kDecreasePins);
    add(scheme, fbdcmd::kEnEno, wxITEM_CHECK);
    scheme->AppendSeparator();
    add(scheme, fbdcmd::kProperties);
    scheme->Append(fbdcmd::kOpenSource, "Open object &source", Help(fbdcmd::kOpenSource));
    add(scheme, fbdcmd::kPlcObjectProperties);
    scheme->Append(fbdcmd::kShowXref, "Cross re&ferences\tCtrl+Alt+R", Help(fbdcmd::kShowXref));
    // Translation comes after the last item, as one appended later would keep its built-in text.
    // Without a dictionary the built-in texts stay.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateMenu(scheme);
    return scheme;
}

void CFBDView::ShowSchemeMenu(bool show)
{
    CMainFrame* frame = Frame();
    ShowViewMenu(frame ? frame->GetMenuBar() : nullptr, kSchemeTitle, [this] { return BuildSchemeMenu(); }, show);
}

// Collects what the command rules need. It is taken afresh for each update event or key, so
// nothing has to be invalidated when the selection or mode changes. Fields whose source is
// missing, such as those of a view without engine, show nothing selected or keep their defaults.
fbdcmd::State CFBDView::CommandState()
{
    fbdcmd::State s;
    CGraphManager* engine = GetEngine();
    s.readOnly = IsReadOnly();
    s.mode = GetMode();
    s.trackState = GetTrackState();
    s.hasNetwork = engine && engine->GetActiveNetwork();
    s.selected = engine ? engine->GetSelectionCount() : 0;
    if (CGraphObj* single = GetSingleSelection()) {
        s.singleType = single->GetType();
        if (auto* block = dynamic_cast<CGraphBlock*>(single)) {
            s.singleExtensible = block->IsExtensible();
            s.singleEnEno = block->HasEnEno();
        }
    }
    // This looks at the first selected object even when several are selected, unlike the single
    // fields above, because ShowPlcObjectPropertiesOf also works on the first one.
    if (engine && s.selected > 0)
        if (CGraphObj* first = engine->GetSelected(0))
            s.singleNamed = !first->GetText().empty();
    // The manager is asked again only while the answer is no. Once the object has been found, the
    // flag stays true for the life of this view.
    if (!m_returnAllowed)
        if (CPrjManager* manager = Manager())
            m_returnAllowed = manager->GetRetObj() != nullptr;
    s.returnAllowed = m_returnAllowed;
    if (CPrjManager* manager = Manager())
        s.singleFileXml = manager->GetWorkspace().IsPlcPrjFilePrj();
    s.pendingKind = GetInsertKind();
    s.autoConnect = m_autoConnect;
    s.grid = engine && engine->GetSettings().m_gridView;
    CPrjManager* manager = Manager();
    // A negative id means that this view has no search to continue. The flag also goes false as
    // soon as the project's current results carry another id, so Find Next does not step through
    // someone else's hits.
    s.findResultsCurrent = m_findResults >= 0 && manager && manager->GetCurFindResultsID() == m_findResults;
    return s;
}

void CFBDView::Run(int id)
{
    // The handler has run when ProcessEvent returns. The command's rule is not tested here, so
    // either the caller asks Enabled first, as OnViewChar does, or the handler has to cope with
    // the call.
    wxCommandEvent command(wxEVT_MENU, id);
    ProcessEvent(command);
}

void CFBDView::BindCommands()
{
    using namespace fbdcmd;
    // The insert commands.
    const std::pair<int, bool (CGraphView::*)()> inserts[] = {
        {kNewFunction, &CGraphView::StartInsertFunction},   {kNewFunctionBlock, &CGraphView::StartInsertFunctionBlock},
        {kNewVariable, &CGraphView::StartInsertVariable},   {kNewConstant, &CGraphView::StartInsertConstant},
        {kNewReturn, &CGraphView::StartInsertReturn},       {kNewJump, &CGraphView::StartInsertJump},
        {kNewOperator, &CGraphView::StartInsertOperator},   {kNewComment, &CGraphView::StartInsertComment},
        {kNewBlock, &CGraphView::StartInsertBlock},         {kNewExpression, &CGraphView::StartInsertExpression},
    };
    // The handlers run long after the local table is gone, so each lambda keeps its own copy of
    // the member pointer. The copy is written as "start = start" because C++17 does not let a
    // lambda capture a structured binding by name.
    for (auto [id, start] : inserts)
        Bind(
            wxEVT_MENU,
            [this, start = start](wxCommandEvent&) {
                // Connect mode is left before the insertion starts. The mode has to be tested
                // first, because the call is a toggle and would switch connect mode on from
                // another mode.
                if (GetMode() == GRAPHVIEW_CONNECT)
                    ToggleConnectMode();
                (this->*start)();
            },
            id);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The handler tests this for itself, since a command event can arrive without an update
        // event having disabled the command before.
        if (IsReadOnly())
            return;
        ClearHighlight();
        if (CGraphManager* engine = GetEngine(); engine && engine->GetActiveNetwork())
            EditNetworkLabel(engine->GetActiveNetwork());
    }, kNetLabel);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SetAutoConnect(!m_autoConnect); }, kAutoConnect);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleGrid(); }, kGrid);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenObjectSource(); }, kOpenSource);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowPlcObjectProperties(); }, kPlcObjectProperties);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowCrossReferences(); }, kShowXref);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Find(); }, kFind);
    for (int id : {kFindNext, kEditFindNext})
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { FindNext(); }, id);
    // The commands of the rules the base view does not enable itself (modes, pins, EN/ENO, properties and
    // instance name are the base's).
    for (const int id : {kNetTop, kNetBottom, kNetBefore, kNetAfter, kNetLabel, kNewFunction, kNewFunctionBlock,
                         kNewVariable, kNewConstant, kNewReturn, kNewJump, kNewOperator, kNewComment, kNewBlock,
                         kNewExpression, kAutoConnect, kDeleteInvalid, kNegateJump, kGrid, kOpenSource, kFind,
                         kFindNext, kShowXref, kPlcObjectProperties})
        Bind(
            wxEVT_UPDATE_UI,
            [this, id](wxUpdateUIEvent& event) {
                const State state = CommandState();
                event.Enable(Enabled(id, state));
                if (IsToggle(id))
                    event.Check(Checked(id, state));
            },
            id);
    // The frame's Find Next follows the rule of the view's own, so both are enabled and greyed
    // together, just as both lead to FindNext.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(Enabled(kFindNext, CommandState())); },
         kEditFindNext);
}

// ---- commands

void CFBDView::SetAutoConnect(bool on)
{
    // The value is stored at once, so the next view opened starts with it. Views that are already
    // open keep their own copy of the flag and do not notice the change.
    m_autoConnect = on;
    qe::Profile::Application().WriteInt(L"Settings", L"AutoConnect", on ? 1 : 0);
}

void CFBDView::ToggleGrid()
{
    CGraphManager* engine = GetEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"grid without engine");
        return;
    }
    // The flag lives in the engine's settings, not in the view, and is saved with them at once.
    // Each network is redrawn below because they all share these settings.
    engine->GetSettings().m_gridView = !engine->GetSettings().m_gridView;
    engine->GetSettings().Save(qe::Profile::Application());
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
}

bool CFBDView::OpenObjectSource()
{
    return OpenObjectSourceOf(*this);
}

// Finds the object behind the single selection of the given view and opens its source. The kind of
// the object decides the search: block types, functions and methods are looked up by name, a
// variable is compared with the globals. Other kinds, unnamed objects and failed searches give
// false.
bool CFBDView::OpenObjectSourceOf(CGraphView& view)
{
    CGraphObj* object = view.GetSingleSelection();
    CGraphDoc* doc = view.GetGraphDoc();
    CMainFrame* frame = Frame();
    CPrjManager* manager = Manager();
    if (!object || !doc || !frame || !manager || object->GetText().empty())
        return false;
    CPlcObject* scope = OutermostPou(doc->GetPLCObject());
    const int type = object->GetType();
    if (type == FBDOBJ_FUNCTIONBLOCK) {
        CPlcObject* found = manager->FindObj(object->GetText().c_str(), nullptr, scope, 0x40, false);
        if (!found)
            return false;
        std::wstring instancePath;
        // While live values run, the block is opened as one particular instance. With the base
        // "Main" and a block displayed as "T1" the path is "Main.T1"; a document without an
        // instance path uses its root object's name as the base. Otherwise the path stays empty
        // and just the type is opened.
        if (manager->GetLiveDebugState()) {
            std::wstring owner, variable;
            doc->GetInstancePath(&owner, &variable);
            const std::wstring base = doc->GetInstancePath().empty() ? doc->GetRootObjectName() : doc->GetInstancePath();
            auto* block = dynamic_cast<CGraphBlock*>(object);
            instancePath = base + L"." + (block ? block->GetDisplayText() : std::wstring());
        }
        return frame->OpenObjectDocument(found, instancePath) != nullptr;
    }
    if (type == FBDOBJ_FUNCTION || type == FBDOBJ_METHOD) {
        CPlcObject* found = type == FBDOBJ_METHOD ? manager->FindFBMethod(object->GetText(), true)
                                                  : manager->FindObj(object->GetText().c_str(), nullptr, scope, 0x80,
                                                                     false);
        return found && frame->OpenObjectDocument(found) != nullptr;
    }
    if (type == FBDOBJ_VARIABLE) {
        CPlcObjList globals(true);
        manager->GetGlobalVariables(globals);
        // Only globals are looked through, so a local variable leaves the loop without a match and
        // gives false. A match opens the global variables as a whole, not at the variable found.
        for (CPlcObject* global : globals)
            if (global && global->GetName() == object->GetText())
                return frame->OpenGlobalVars() != nullptr;
    }
    return false;
}

bool CFBDView::ShowPlcObjectProperties()
{
    return ShowPlcObjectPropertiesOf(*this);
}

bool CFBDView::ShowPlcObjectPropertiesOf(CGraphView& view)
{
    CGraphManager* engine = view.GetEngine();
    CGraphDoc* doc = view.GetGraphDoc();
    CMainFrame* frame = Frame();
    if (!engine || !doc || !frame || engine->GetSelectionCount() == 0)
        return false;
    // With several objects selected the first one counts, the same one whose name CommandState
    // tests.
    CGraphObj* first = engine->GetSelected(0);
    if (!first || first->GetText().empty())
        return false;
    // What the frame does for message 1045 (wParam 3, the object's name): the properties of that PLC object.
    frame->ShowObjectProperties(first->GetText(), OutermostPou(doc->GetPLCObject()), false, true);
    return true;
}

bool CFBDView::ShowCrossReferences()
{
    CGraphDoc* doc = GetGraphDoc();
    CMainFrame* frame = Frame();
    CGraphObj* object = GetSingleSelection();
    if (!doc || !frame || !object)
        return false;
    std::wstring name = object->GetText();
    // The text of a function block is what OpenObjectSourceOf looks up as its type, while the
    // display text is what it puts into the instance path. The references wanted here are those of
    // the instance, so the display text replaces the type.
    if (auto* block = dynamic_cast<CGraphBlock*>(object); block && object->GetType() == FBDOBJ_FUNCTIONBLOCK)
        name = block->GetDisplayText();
    if (name.empty())
        return false;
    CPlcObject* pou = OutermostPou(doc->GetPLCObject());
    // The request lives on the stack and travels as a bare pointer. OnWindowMessage is called
    // directly, not posted, so the pointer is valid during the call; a receiver must not keep it.
    TreeFrameRequest request{name, pou ? pou->GetName() : std::wstring(), pou};
    return frame->OnWindowMessage(tree::WM_SHOW_XREF, reinterpret_cast<qe::WPARAM>(&request), 0) != 0;
}

bool CFBDView::ShowHelpForSelection()
{
    CGraphObj* object = GetSingleSelection();
    if (!object || object->GetText().empty())
        return false;
    auto* app = dynamic_cast<qe::shell::CQeFrameworkApp*>(wxTheApp);
    if (!app || !app->GetHelp())
        return false;
    // The help command receives only the address of the characters, so this copy has to live until
    // RunHelpCommand has returned.
    const std::wstring topic = object->GetText();
    return RunHelpCommand(app->GetHelp(), kHelpCommandKeyword, reinterpret_cast<std::uintptr_t>(topic.c_str()));
}

bool CFBDView::Find()
{
    CGraphDoc* doc = GetGraphDoc();
    CPrjManager* manager = Manager();
    if (!doc || !manager || !doc->GetPLCObject())
        return false;
    std::wstring text;
    bool matchCase = false, wholeWord = false;
    if (s_findHook) {
        if (!s_findHook(text, matchCase, wholeWord))
            return false;
    } else {
        CFindTextLogic logic(nullptr);
        logic.ReadProfile();
        CFindTextDlg dialog(GetCanvas() ? wxGetTopLevelParent(GetCanvas()) : nullptr, logic);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // The dialog hands its input back through the logic object, so the choices are read from
        // there after OK.
        text = logic.findText;
        matchCase = logic.matchCase;
        wholeWord = logic.wholeWord;
    }
    if (text.empty())
        return false;
    // The list holds a single entry and confines the project search to it. A nested body is
    // searched together with the POU it belongs to, while a method is searched alone.
    CPlcObjList only(true);
    only.AddTail(OutermostPou(doc->GetPLCObject()));
    // The id of the results is kept so that FindNext and CommandState can tell whether the
    // project's current results are still those of this search.
    m_findResults = manager->FindInPrj(text, matchCase, wholeWord, 7, 1, &only, std::wstring());
    m_findNext = -1;
    // Result 0 is opened at once, so the next index to open is 1. Without results, or when the
    // first cannot be opened, the index stays at -1 and the search counts as failed.
    if (manager->GetTotFindResults() > 0 && manager->OpenFindResult(0))
        m_findNext = 1;
    return m_findNext == 1;
}

bool CFBDView::FindNext()
{
    CPrjManager* manager = Manager();
    if (!manager || m_findResults < 0 || manager->GetCurFindResultsID() != m_findResults)
        return false;
    // With three results Find opens 0 and the next two calls open 1 and 2. The call after that
    // fails at index 3 and comes round to 0, which sets the index to 1 again. An index of -1 skips
    // this attempt and goes straight to the first result.
    if (m_findNext >= 0 && manager->OpenFindResult(m_findNext)) {
        ++m_findNext;
        return true;
    }
    // Past the last result: the first again.
    m_findNext = manager->OpenFindResult(0) ? 1 : -1;
    return m_findNext == 1;
}

// ---- keys

bool CFBDView::OnViewKey(int keyCode, bool control, bool shift)
{
    if (control) {
        switch (keyCode) {
        // The equals sign counts as plus because on a US keyboard plus is the shifted form of that
        // key. The numeric pad has key codes of its own.
        case '+':
        case '=':
        case WXK_ADD:
        case WXK_NUMPAD_ADD:
            Run(fbdcmd::kIncreasePins);
            return true;
        case '-':
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT:
            Run(fbdcmd::kDecreasePins);
            return true;
        case 'F':
            Run(fbdcmd::kFind);
            return true;
        case 'M':
            // This key calls the deletion directly and not through Run, so it has to ask the
            // command's rule itself. The key is used up even when the command is disabled.
            if (fbdcmd::Enabled(fbdcmd::kDeleteInvalid, CommandState()))
                DeleteInvalidConnections();
            return true;
        default:
            break;
        }
    }
    // Enter with a selected object: its properties (while debugging a watched variable's force value dialog).
    if ((keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) && !control && IsReadOnly()) {
        // In a read-only view Enter is used up even with nothing selected. The properties open
        // only while no tracking is under way and no paste is pending. In an editable view the key
        // goes on to the base class.
        if (CGraphManager* engine = GetEngine(); engine && engine->GetSelectionCount() > 0 && GetTrackState() == 0 &&
                                                 GetMode() != GRAPHVIEW_PASTE)
            EditObjectProperties();
        return true;
    }
    if (keyCode == WXK_F3 && !control && !shift) {
        // F3 counts as handled even when there is nothing to step to; with Ctrl or Shift it goes
        // on to the base class.
        FindNext();
        return true;
    }
    // Unlike the keys above, F1 passes on the outcome: without a named selection or without a help
    // system it is reported as not handled.
    if (keyCode == WXK_F1 && !control && !shift)
        return ShowHelpForSelection();
    return CGraphView::OnViewKey(keyCode, control, shift);
}

bool CFBDView::OnViewChar(int keyCode)
{
    // Shift+V, K, R, J, M: the insert commands (upper case: Shift held).
    int id = 0;
    switch (keyCode) {
    case 'V': id = fbdcmd::kNewVariable; break;
    case 'K': id = fbdcmd::kNewConstant; break;
    case 'R': id = fbdcmd::kNewReturn; break;
    case 'J': id = fbdcmd::kNewJump; break;
    case 'M': id = fbdcmd::kNewComment; break;
    default: break;
    }
    // A known letter is used up even while its command is disabled, so it does not reach the base
    // class as ordinary input. The rule is tested here because Run does not test it.
    if (id != 0) {
        if (fbdcmd::Enabled(id, CommandState()))
            Run(id);
        return true;
    }
    return CGraphView::OnViewChar(keyCode);
}

// ---- live values

void CFBDView::SetLiveDebug(bool on)
{
    SwitchLiveValues(on, false);
}

// Adds the named variable boxes of one network to the watch list. Blocks of other types are passed
// over, and nothing happens while there is no engine, document or watch manager.
void CFBDView::WatchNetwork(CNetworkWnd* network)
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    CGraphWatchIntf* watch = LiveWatch();
    if (!engine || !doc || !watch || !network)
        return;
    CPlcObject* pou = doc->GetPLCObject();
    std::wstring owner, variable;
    doc->GetInstancePath(&owner, &variable);
    // The body of a function block or method can be watched only through an instance. With the
    // owner "Main", the variable "Drive1" and a box "Speed", the item is "Drive1.Speed" in the
    // scope "Main". In a program the same box is "Speed" in the scope of the root object.
    const bool throughInstance = pou && (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK ||
                                         pou->GetObjType() == PLCOBJ_METHOD) && !variable.empty();
    const std::wstring scope = throughInstance ? owner : doc->GetRootObjectName();
    for (CGraphBlock* block : *engine->GetBlockList(network)) {
        // The address of the block identifies its item in the watch list. A block that is already
        // there is skipped, so calling this twice for a network does not double the items.
        if (block->GetType() != FBDOBJ_VARIABLE || block->GetText().empty() || watch->FindItem(block) >= 0)
            continue;
        const std::wstring name = throughInstance ? variable + L"." + block->GetText() : block->GetText();
        watch->AddItem(name, scope, block, !throughInstance);
    }
}

// Takes back what WatchNetwork added for this network. It has to run while the blocks still exist,
// because their addresses are the keys to the items.
void CFBDView::UnwatchNetwork(CNetworkWnd* network)
{
    CGraphManager* engine = GetEngine();
    CGraphWatchIntf* watch = LiveWatch();
    if (!engine || !watch || !network)
        return;
    for (CGraphBlock* block : *engine->GetBlockList(network)) {
        if (block->GetType() != FBDOBJ_VARIABLE)
            continue;
        // The index is asked for right before the removal and not collected beforehand, since
        // removing an item can shift the positions of the others.
        const int index = watch->FindItem(block);
        if (index >= 0)
            watch->RemoveItem(index);
        // The value is cleared even for a box that had no item, so no old value stays in the
        // diagram.
        if (auto* box = dynamic_cast<CGraphSmallBlock*>(block))
            box->SetLiveValue(L"");
    }
}

void CFBDView::OnWatchRefresh()
{
    RefreshUnderWatchFlag(Frame(), GetMessageTarget(), [this] {
        CGraphManager* engine = GetEngine();
        // Live values may have been switched off by the time a refresh arrives; the watch is then
        // null and the refresh does nothing.
        CGraphWatchIntf* watch = engine && IsLiveDebug() ? LiveWatch() : nullptr;
        if (!watch)
            return;
        // The watch list knows the boxes only as untyped pointers. They are looked up among the
        // engine's blocks before use, so a pointer that no longer belongs to a block gives null
        // and is skipped, not followed.
        const CLiveOwners owners(*engine);
        const std::vector<void*> changed = RefreshLiveValues(
            *watch,
            [&](void* owner) {
                auto* box = dynamic_cast<CGraphSmallBlock*>(owners.Find(owner));
                return box ? box->GetLiveValue() : std::wstring();
            },
            [&](void* owner, const std::wstring& text) {
                if (auto* box = dynamic_cast<CGraphSmallBlock*>(owners.Find(owner)))
                    box->SetLiveValue(text);
            });
        // Only networks that hold a changed value are redrawn, which keeps a refresh without
        // changes free of painting.
        for (void* owner : changed)
            if (CGraphBlock* block = owners.Find(owner))
                if (CNetworkWnd* network = block->GetNetwork())
                    network->InvalidateArea(nullptr);
    });
}

std::wstring CFBDView::GetDataTipText(CGraphObj* object)
{
    CGraphDoc* doc = GetGraphDoc();
    CPrjManager* manager = Manager();
    if (!object || !doc || !manager || object->GetText().empty())
        return {};
    const int type = object->GetType();
    // It stays null for the kinds not listed below, and these get an empty tip, just like a name
    // that is not found.
    CPlcObject* found = nullptr;
    if (type == FBDOBJ_METHOD) {
        found = manager->FindFBMethod(object->GetText(), true);
    } else if (type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_VARIABLE ||
               type == FBDOBJ_OPERATOR) {
        found = manager->FindObj(object->GetText().c_str(), nullptr, OutermostPou(doc->GetPLCObject()), 0xffeffeff,
                                 false);
    }
    return found ? found->GetTooltipInfo() : std::wstring();
}
