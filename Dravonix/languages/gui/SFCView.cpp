/*
 * Shows an SFC chart on a canvas and turns toolbar, menu, mouse and key input into edits carried
 * out by the document and the chart engine. Document hints build and rebuild the chart. Inserting
 * goes through shared state: a command stores the kind in m_pending, and the next grid click, or a
 * command that adds a step, uses it up in InsertSfcBlockAt. While live debugging is on, the chart
 * is read-only and its blocks follow items this view registers with the frame's watch manager. A
 * timer polls the nested code for changes.
 */
#include "Dravonix/languages/gui/SFCView.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <string_view>

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/languages/gui/SFCDialogs.h"
#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/languages/gui/SFCDocManager.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/languages/sfc/SFCLiveDisplay.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "os/gui/WindowMessageTarget.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "os/Profile.h"

// The class info made here lets a document template create the view by class; the templates for
// nested charts copy it from the application's template.
wxIMPLEMENT_DYNAMIC_CLASS(CSFCView, CGraphView);

namespace {
constexpr const char* kSource = "SFCView.cpp";
constexpr const char* kSchemeTitle = "&Scheme";

CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

struct CommandText {
    int id;
    const char* label;
    const char* help;
};
// Toolbar and Scheme menu share these texts. BuildSchemeMenu uses the row found for an id without
// a null test, so each command it adds through its helper needs a row here. The & marks the menu's
// access key; BuildToolBar strips it.
const CommandText kCommands[] = {
    {sfccmd::kNewStep, "&Step", "Insert a step: click where it goes"},
    {sfccmd::kNewTransition, "&Transition", "Insert a transition: click where it goes"},
    {sfccmd::kNewJump, "&Jump", "Insert a jump: click where it goes"},
    {sfccmd::kStepAbove, "Add a step and a transition &above the selected step", "Add a step and a transition above"},
    {sfccmd::kStepBelow, "Add a step and a transition &below the selected step", "Add a step and a transition below"},
    {sfccmd::kAddDivergent, "&Add pin to divergent transition", "Add an alternative branch"},
    {sfccmd::kRemoveDivergent, "&Remove pin from divergent transition", "Remove an alternative branch"},
    {sfccmd::kAddConvergent, "Add pin to &convergent transition", "Add an input to an alternative convergence"},
    {sfccmd::kRemoveConvergent, "Remove pin from con&vergent transition", "Remove an input of a convergence"},
    {sfccmd::kAddSimDivergent, "Add pin to si&multaneous divergent transition", "Add a simultaneous branch"},
    {sfccmd::kRemoveSimDivergent, "Remove pin from simultaneous &divergent transition",
     "Remove a simultaneous branch"},
    {sfccmd::kAddSimConvergent, "Add pin to simultaneous c&onvergent transition",
     "Add an input to a simultaneous convergence"},
    {sfccmd::kRemoveSimConvergent, "Remove pin from simultaneous co&nvergent transition",
     "Remove an input of a simultaneous convergence"},
    {sfccmd::kAddSpace, "Add &space before rightmost pin", "Widen the transition before its rightmost pin"},
    {sfccmd::kRemoveSpace, "Remo&ve space before rightmost pin", "Narrow the transition before its rightmost pin"},
    {sfccmd::kMoveUp, "Move a transition &up", "Move the selected transition up"},
    {sfccmd::kMoveDown, "Move a transition do&wn", "Move the selected transition down"},
    {sfccmd::kNewAction, "New &action", "Add an action code to the chart"},
    {sfccmd::kNewTransitionCode, "New transition &code", "Add a transition code to the chart"},
};

const CommandText* CommandOf(int id)
{
    for (const CommandText& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// The toolbar's pictures: small line drawings in the chart's own shapes.
std::string IconSvg(int id)
{
    const std::string stroke = "stroke='#404040' stroke-width='1.2' fill='none'";
    auto svg = [](const std::string& body) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" + body +
               "</svg>";
    };
    // Pieces shared by several pictures, drawn on a grid of 16 by 16. The plus spans x 11 to 15
    // and y 10 to 14, so it sits in the lower right corner, beside drawings that end at x 11 or
    // before.
    const std::string step = "<rect x='4' y='3' width='8' height='6' " + stroke + " fill='#fff4c0'/>";
    const std::string plus = "<path d='M11 12h4M13 10v4' stroke='#1a7f1a' stroke-width='1.6'/>";
    const std::string minus = "<path d='M11 12h4' stroke='#c02020' stroke-width='1.6'/>";
    switch (id) {
    case sfccmd::kNewStep:
        return svg("<path d='M8 0v3M8 13v3' " + stroke + "/><rect x='3' y='3' width='10' height='10' " + stroke +
                   " fill='#fff4c0'/>");
    case sfccmd::kNewTransition:
        return svg("<path d='M8 1v14' " + stroke + "/><path d='M3 8h10' stroke='#404040' stroke-width='2.4'/>");
    case sfccmd::kNewJump:
        return svg("<path d='M8 1v9' " + stroke + "/><path d='M4 9l4 6 4-6z' fill='#404040'/>");
    case sfccmd::kStepAbove:
        return svg(step + "<path d='M8 9v6M4 12h8' " + stroke + "/><path d='M2 3l2-3 2 3z' fill='#1a7f1a'/>");
    case sfccmd::kStepBelow:
        return svg(step + "<path d='M8 9v6M4 12h8' " + stroke + "/><path d='M2 13l2 3 2-3z' fill='#1a7f1a'/>");
    // Adding and removing share one drawing and differ only in the sign at the corner. A single
    // bar stands for an alternative branch, a double bar, as in the cases below, for a
    // simultaneous one. The bar is at the top for a divergence and at the bottom for a
    // convergence.
    case sfccmd::kAddDivergent:
    case sfccmd::kRemoveDivergent:
        return svg("<path d='M1 4h10M3 4v8M9 4v8' " + stroke + "/>" + (id == sfccmd::kAddDivergent ? plus : minus));
    case sfccmd::kAddConvergent:
    case sfccmd::kRemoveConvergent:
        return svg("<path d='M1 10h10M3 2v8M9 2v8' " + stroke + "/>" + (id == sfccmd::kAddConvergent ? plus : minus));
    case sfccmd::kAddSimDivergent:
    case sfccmd::kRemoveSimDivergent:
        return svg("<path d='M1 3h10M1 5h10M3 5v7M9 5v7' " + stroke + "/>" +
                   (id == sfccmd::kAddSimDivergent ? plus : minus));
    case sfccmd::kAddSimConvergent:
    case sfccmd::kRemoveSimConvergent:
        return svg("<path d='M1 9h10M1 11h10M3 2v7M9 2v7' " + stroke + "/>" +
                   (id == sfccmd::kAddSimConvergent ? plus : minus));
    case sfccmd::kAddSpace:
        return svg("<path d='M1 6h14M3 6v6M13 6v6' " + stroke + "/><path d='M6 10h4M9 8l2 2-2 2' " + stroke + "/>");
    case sfccmd::kRemoveSpace:
        return svg("<path d='M1 6h14M3 6v6M13 6v6' " + stroke + "/><path d='M6 10h4M7 8l-2 2 2 2' " + stroke + "/>");
    case sfccmd::kMoveUp:
        return svg("<path d='M8 4v11M3 9h10' " + stroke + "/><path d='M5 4l3-4 3 4z' fill='#2060c0'/>");
    case sfccmd::kMoveDown:
        return svg("<path d='M8 1v11M3 7h10' " + stroke + "/><path d='M5 12l3 4 3-4z' fill='#2060c0'/>");
    case sfccmd::kNewAction:
        return svg("<rect x='1' y='2' width='9' height='9' " + stroke + " fill='#ffffff'/><path d='M3 5h5M3 8h4' " +
                   stroke + "/>" + plus);
    case sfccmd::kNewTransitionCode:
        return svg("<path d='M5 1v12M1 7h8' stroke='#404040' stroke-width='2'/>" + plus);
    default:
        return svg("<circle cx='8' cy='8' r='5' " + stroke + "/>");
    }
}

wxBitmapBundle IconOf(int id)
{
    // The const char* form of FromSVG parses a copy of the text, so the temporary string may go at
    // the end of the line. The size is only the default; the bundle can draw larger bitmaps from
    // the same SVG on high-resolution screens.
    return wxBitmapBundle::FromSVG(IconSvg(id).c_str(), wxSize(16, 16));
}
} // namespace

// The timer sends its events to this view under id 1, the id to which BindCommands ties
// CheckNestedCode.
CSFCView::CSFCView() : m_timer(this, 1) {}

CSFCView::~CSFCView()
{
    m_timer.Stop();
    if (m_canvasRef)
        m_canvasRef->Hide();
}

CSFCDoc* CSFCView::GetSFCDoc() const
{
    return dynamic_cast<CSFCDoc*>(GetDocument());
}

CSFCManager* CSFCView::GetSFCEngine() const
{
    return dynamic_cast<CSFCManager*>(GetEngine());
}

int CSFCView::Ask(const std::wstring& text, unsigned flags)
{
    // Without a main frame no question can be shown and the answer is No. For the question about
    // deleting code this means that withCode becomes false.
    if (CMainFrame* frame = Frame())
        return frame->AskBox(text, flags);
    return qe::shell::kIdNo;
}

bool CSFCView::OnCreate(wxDocument* doc, long)
{
    if (!dynamic_cast<CSFCDoc*>(doc)) {
        ProgramError(kSource, __LINE__, L"SFC view without SFC document");
        return false;
    }
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child)
        return false;
    SetFrame(child);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    child->SetSizer(sizer);
    BuildToolBar(child);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    Attach(child);
    m_canvasRef = GetCanvas();
    child->Layout();
    BindCommands();
    // On unless the profile says otherwise, as a missing entry counts as 1. The menu command
    // writes the same entry.
    m_autoConnect = qe::Profile::Application().GetInt(L"Settings", L"AutoConnect", 1) != 0;
    child->Show();
    Activate(true);
    // From here on CheckNestedCode runs every 50 ms, until OnClose or the destructor stops the
    // timer.
    m_timer.Start(50);
    // Focus is set later, from the event loop, when the current event has been handled. The window
    // may be destroyed before that, so the callback holds a weak reference and tests it instead of
    // capturing the view.
    wxWeakRef<wxWindow> target(GetCanvas());
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CSFCView::OnClose(bool deleteWindow)
{
    m_timer.Stop();
    // The frame goes later than the view: its canvas must not paint for a view that is gone.
    wxWindow* canvas = GetCanvas();
    if (!CGraphView::OnClose(deleteWindow))
        return false;
    if (canvas)
        canvas->Hide();
    ShowSchemeMenu(false);
    return true;
}

void CSFCView::BuildToolBar(wxWindow* parent)
{
    m_toolbar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetName("sfcToolBar");
    // An id of 0 in the list stands for a separator. The three insertion commands are check tools,
    // so that the one waiting for a click shows as pressed.
    for (int id : sfccmd::kToolbar) {
        if (id == 0) {
            m_toolbar->AddSeparator();
            continue;
        }
        const CommandText* text = CommandOf(id);
        const bool check = id == sfccmd::kNewStep || id == sfccmd::kNewTransition || id == sfccmd::kNewJump;
        wxString label = text ? wxString(text->label) : wxString();
        label.Replace("&", "");
        m_toolbar->AddTool(id, label, IconOf(id), label, check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    m_toolbar->Realize();
    // The toolbar's commands reach the view as the menu's do.
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { ProcessEvent(event); });
    // wx uses one event type for toolbar clicks and menu choices, so the handlers bound for
    // wxEVT_MENU take both. An update event the view has no handler for is skipped, which lets
    // windows further up answer it.
    m_toolbar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        if (!ProcessEvent(event))
            event.Skip();
    });
}

wxMenu* CSFCView::BuildSchemeMenu() const
{
    auto add = [](wxMenu* menu, int id, wxItemKind kind = wxITEM_NORMAL) {
        const CommandText* text = CommandOf(id);
        menu->Append(id, text->label, text->help, kind);
    };
    // Appending a submenu gives it to its parent, so deleting scheme deletes the whole tree. The
    // insertion entries are check items for the same reason as the tools.
    auto* scheme = new wxMenu;
    auto* object = new wxMenu;
    auto* fresh = new wxMenu;
    for (int id : {sfccmd::kNewStep, sfccmd::kNewTransition, sfccmd::kNewJump})
        add(fresh, id, wxITEM_CHECK);
    fresh->AppendSeparator();
    add(fresh, sfccmd::kStepAbove);
    add(fresh, sfccmd::kStepBelow);
    object->AppendSubMenu(fresh, "&New");
    auto* modify = new wxMenu;
    for (int id : {sfccmd::kAddDivergent, sfccmd::kRemoveDivergent, sfccmd::kAddConvergent, sfccmd::kRemoveConvergent,
                   sfccmd::kAddSimDivergent, sfccmd::kRemoveSimDivergent, sfccmd::kAddSimConvergent,
                   sfccmd::kRemoveSimConvergent, sfccmd::kAddSpace, sfccmd::kRemoveSpace, sfccmd::kMoveUp,
                   sfccmd::kMoveDown})
        add(modify, id);
    object->AppendSubMenu(modify, "&Modify");
    scheme->AppendSubMenu(object, "&Object");
    auto* code = new wxMenu;
    add(code, sfccmd::kNewAction);
    add(code, sfccmd::kNewTransitionCode);
    scheme->AppendSubMenu(code, "&Code object");
    scheme->AppendSeparator();
    scheme->Append(sfccmd::kAutoConnect, "&Auto connect", "Connect new objects to the pins they touch", wxITEM_CHECK);
    scheme->Append(sfccmd::kDeleteInvalid, "Delete &invalid connection\tCtrl+M", "Remove the broken wires");
    scheme->Append(sfccmd::kProperties, "Object &properties", "Edit the selected step, transition or jump");
    return scheme;
}

void CSFCView::ShowSchemeMenu(bool show)
{
    CMainFrame* frame = Frame();
    // The menu is handed over as a function that builds it, not as a finished menu. Without a main
    // frame the menu bar passed is null.
    ShowViewMenu(frame ? frame->GetMenuBar() : nullptr, kSchemeTitle, [this] { return BuildSchemeMenu(); }, show);
}

void CSFCView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CGraphView::OnActivateView(activate, activeView, deactiveView);
    ShowSchemeMenu(activate);
}

void CSFCView::BindCommands()
{
    for (int id : {sfccmd::kNewStep, sfccmd::kNewTransition, sfccmd::kNewJump}) {
        Bind(wxEVT_MENU, [this, id](wxCommandEvent&) {
            const int kind = id == sfccmd::kNewStep ? FBDOBJ_SFCACTION
                             : id == sfccmd::kNewTransition ? FBDOBJ_SFCTRANSITION
                                                            : FBDOBJ_SFCJUMP;
            // Choosing the waiting kind again cancels it, and choosing another replaces it: with a
            // step waiting, Step gives 0 and Transition gives FBDOBJ_SFCTRANSITION.
            SetPendingInsertion(m_pending == kind ? 0 : kind);
        }, id);
        Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) {
            const int kind = id == sfccmd::kNewStep ? FBDOBJ_SFCACTION
                             : id == sfccmd::kNewTransition ? FBDOBJ_SFCTRANSITION
                                                            : FBDOBJ_SFCJUMP;
            event.Enable(!IsReadOnly());
            event.Check(m_pending == kind);
        }, id);
    }
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertStepAbove(); }, sfccmd::kStepAbove);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertStepBelow(); }, sfccmd::kStepBelow);
    for (int id : {sfccmd::kAddDivergent, sfccmd::kRemoveDivergent, sfccmd::kAddConvergent, sfccmd::kRemoveConvergent,
                   sfccmd::kAddSimDivergent, sfccmd::kRemoveSimDivergent, sfccmd::kAddSimConvergent,
                   sfccmd::kRemoveSimConvergent, sfccmd::kAddSpace, sfccmd::kRemoveSpace, sfccmd::kMoveUp,
                   sfccmd::kMoveDown})
        Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { TransitionCommand(id); }, id);
    // Menu and toolbar ask the same IsCommandEnabled, so both grey out together, and
    // TransitionCommand asks it once more before it acts. Auto connect and the three insertion
    // commands have update handlers of their own, as they also show a check mark.
    for (int id : {sfccmd::kStepAbove, sfccmd::kStepBelow, sfccmd::kAddDivergent, sfccmd::kRemoveDivergent,
                   sfccmd::kAddConvergent, sfccmd::kRemoveConvergent, sfccmd::kAddSimDivergent,
                   sfccmd::kRemoveSimDivergent, sfccmd::kAddSimConvergent, sfccmd::kRemoveSimConvergent,
                   sfccmd::kAddSpace, sfccmd::kRemoveSpace, sfccmd::kMoveUp, sfccmd::kMoveDown, sfccmd::kUndo,
                   sfccmd::kRedo, sfccmd::kCopy, sfccmd::kCut, sfccmd::kPaste, sfccmd::kProperties,
                   sfccmd::kNewAction, sfccmd::kNewTransitionCode, sfccmd::kDeleteInvalid})
        Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(id)); }, id);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CSFCDoc* doc = GetSFCDoc())
            doc->NewAction();
    }, sfccmd::kNewAction);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (CSFCDoc* doc = GetSFCDoc())
            doc->NewTransition();
    }, sfccmd::kNewTransitionCode);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // Written to the profile at once, but read only in OnCreate: charts opened later start
        // with the new setting, while open ones keep theirs.
        m_autoConnect = !m_autoConnect;
        qe::Profile::Application().WriteInt(L"Settings", L"AutoConnect", m_autoConnect ? 1 : 0);
    }, sfccmd::kAutoConnect);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Check(m_autoConnect); }, sfccmd::kAutoConnect);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        wxLogTrace("graph", "Entering CSFCView::OnFbdConndeleteinvalid");
        CSFCDoc* doc = GetSFCDoc();
        if (doc && !IsReadOnly() && GetEngine() && GetEngine()->GetActiveNetwork())
            doc->DeleteBrokenWires(GetEngine()->GetActiveNetwork(), true);
    }, sfccmd::kDeleteInvalid);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // There is no click to take a position from, so the fixed point (1, 1) goes to EditObject,
        // which tests it against a step's code marks before it turns to the properties.
        if (auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection()))
            EditObject(block, {1, 1});
    }, sfccmd::kProperties);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Undo(); }, sfccmd::kUndo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Redo(); }, sfccmd::kRedo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopySelection(); }, sfccmd::kCopy);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CutSelection(); }, sfccmd::kCut);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(); }, sfccmd::kPaste);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckNestedCode(); }, 1);
}

CSFCGraphBlock* CSFCView::SingleSelected(int type) const
{
    auto* block = dynamic_cast<CSFCGraphBlock*>(GetSingleSelection());
    // Type 0 accepts any SFC block; otherwise the type has to match. A selected object that is no
    // SFC block gives null.
    return block && (type == 0 || block->GetType() == type) ? block : nullptr;
}

bool CSFCView::IsCommandEnabled(int command) const
{
    // The view only gathers facts here; SfcCommandEnabled holds the rule. Without an engine the
    // selection count and the undo flags keep the defaults of CSfcViewState.
    CSfcViewState state;
    state.hasEngine = GetEngine() != nullptr;
    state.readOnly = IsReadOnly();
    state.transition = dynamic_cast<CSFCGraphTransition*>(SingleSelected(FBDOBJ_SFCTRANSITION));
    state.stepSelected = SingleSelected(FBDOBJ_SFCACTION) != nullptr;
    state.singleSelected = SingleSelected(0) != nullptr;
    if (state.hasEngine) {
        state.selectionCount = GetEngine()->GetSelectionCount();
        state.canUndo = GetEngine()->GetUndoList().CanUndo();
        state.canRedo = GetEngine()->GetUndoList().CanRedo();
    }
    state.pasting = GetMode() == GRAPHVIEW_PASTE;
    return SfcCommandEnabled(command, state);
}

void CSFCView::SetPendingInsertion(int kind)
{
    // A grid click inserts only in GRAPHVIEW_EDIT, so wire drawing is ended first; otherwise the
    // waiting kind would have no effect.
    if (GetMode() == GRAPHVIEW_CONNECT)
        SetEditMode();
    // m_pending and the base's insertion state must agree, so both are set together here. Kind 0
    // ends the waiting and gives the canvas its normal cursor back.
    m_pending = kind;
    InsertState().insertMode = kind != 0;
    InsertState().insertKind = kind;
    if (GetCanvas()) {
        GetCanvas()->SetCursor(kind ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
        // Escape reaches the view after a toolbar click too.
        if (kind)
            GetCanvas()->SetFocus();
    }
}

void CSFCView::OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen)
{
    if (m_pending && network && grid && !IsReadOnly() && GetMode() == GRAPHVIEW_EDIT) {
        if (CSFCDoc* doc = GetSFCDoc())
            doc->SetActiveNetwork(network);
        // The position goes from the screen to the grid pane's pixels, then to network cells. The
        // clicked network was made active just before, because InsertSfcBlockAt takes the network
        // from the engine, not as an argument.
        const qe::CPoint gp = network->ClientToGrid(grid->ScreenToClient(screen));
        InsertSfcBlockAt(gp.x, gp.y);
        return;
    }
    CGraphView::OnGridLButtonDown(network, grid, screen);
}

CSFCGraphBlock* CSFCView::InsertSfcBlockAt(int column, int row)
{
    CSFCDoc* doc = GetSFCDoc();
    CSFCManager* engine = GetSFCEngine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"insertion without document");
        return nullptr;
    }
    // The kind is read before the waiting state is cleared, and that happens before the block is
    // made, so a failed insertion ends the waiting too. One call uses up one kind: a caller that
    // inserts two blocks has to set m_pending before each.
    const int kind = m_pending;
    SetPendingInsertion(0);
    // Without an active network the first one is used; an engine with no network inserts nothing.
    CNetworkWnd* network = engine->GetActiveNetwork();
    if (!network && engine->GetNetworkCount() > 0)
        network = engine->GetNetworkAt(0);
    if (!network)
        return nullptr;
    std::unique_ptr<CSFCGraphBlock> block;
    switch (kind) {
    case FBDOBJ_SFCACTION:
        block = std::make_unique<CSFCGraphAction>();
        break;
    case FBDOBJ_SFCTRANSITION:
        block = std::make_unique<CSFCGraphTransition>();
        break;
    case FBDOBJ_SFCJUMP:
        block = std::make_unique<CSFCGraphJump>();
        break;
    default:
        Ask(sfcstr::Text(sfcstr::kCannotInsert), qe::shell::kMbOk | qe::shell::kMbIconError);
        return nullptr;
    }
    block->SetOwner(engine);
    if (!block->CreateAt(column, row, network->GetGridPane(), nullptr, 0))
        return nullptr;
    // Steps get their name from the document, which is passed m_stepCounter; transitions and jumps
    // are numbered by the engine.
    if (kind == FBDOBJ_SFCACTION)
        block->SetName(doc->NextStepName(m_stepCounter));
    else
        engine->NumberNewBlock(network, block.get());
    // Until AddBlockToNetwork succeeds the unique_ptr owns the block, so the failing returns
    // before and after this line delete it. release() then leaves it to the engine, and made keeps
    // its address for the steps that follow.
    CSFCGraphBlock* made = block.get();
    if (!engine->AddBlockToNetwork(network, made, false))
        return nullptr;
    block.release();
    made->Relayout(network);
    if (m_autoConnect)
        doc->AutoConnectBlock(network, made);
    // The new block becomes the only selected one. A caller that works from the selection must
    // fetch its block before inserting, as InsertStepAbove does.
    engine->ClearSelection();
    SelectObject(made, true);
    AfterChange(network);
    return made;
}

void CSFCView::AfterChange(CNetworkWnd* network)
{
    if (CSFCDoc* doc = GetSFCDoc())
        doc->SetModifiedFlag(true);
    if (network) {
        FitNetworkToContents(network, GetEngine());
        network->InvalidateArea(nullptr);
    }
}

void CSFCView::RefreshBlock(CSFCGraphBlock* block, bool redraw)
{
    if (!block)
        return;
    CNetworkWnd* network = block->GetNetwork();
    // Unlike AfterChange, this also lays the block out again, for edits that changed the block
    // itself. With redraw false, everything but the repaint is done.
    block->Relayout(network);
    if (CSFCDoc* doc = GetSFCDoc())
        doc->SetModifiedFlag(true);
    if (network) {
        FitNetworkToContents(network, GetEngine());
        if (redraw)
            network->InvalidateArea(nullptr);
    }
}

bool CSFCView::InsertStepAbove()
{
    auto* step = dynamic_cast<CSFCGraphAction*>(SingleSelected(FBDOBJ_SFCACTION));
    // Pin 0 is the input and pin 1 the output. A step with a single pin has only the output, as
    // InsertStepBelow treats it, so nothing can go above it.
    if (!step || IsReadOnly() || step->GetAllPins().size() < 2)
        return false;
    CGraphPin* input = step->GetAllPins()[0];
    CNetworkWnd* network = step->GetNetwork();
    if (CConnection* wire = step->DetachInputWire())
        if (CSFCDoc* doc = GetSFCDoc())
            doc->RemoveConnection(network, wire, 0, 0);
    // Room above: the step and what follows it move down when the wire above is shorter than a pair.
    const qe::CPoint at = input->GetGridPos();
    // With the input pin in row 10 the new step goes to row 2 and the transition to row 7, which
    // leaves 5 rows for the step and 3 for the transition. With the pin in row 5 the step would
    // start at row -3, so the chart is shifted first and the pin's position is read again below.
    if (at.y < 8)
        step->ShiftBelow();
    const qe::CPoint pin = input->GetGridPos();
    if (CSFCDoc* doc = GetSFCDoc())
        doc->SetActiveNetwork(network);
    // Set directly, as no click is awaited. InsertSfcBlockAt clears it, hence the second
    // assignment. The new blocks are wired only when auto connect is on.
    m_pending = FBDOBJ_SFCACTION;
    CSFCGraphBlock* above = InsertSfcBlockAt(pin.x, pin.y - 8);
    m_pending = FBDOBJ_SFCTRANSITION;
    CSFCGraphBlock* transition = InsertSfcBlockAt(pin.x, pin.y - 3);
    AfterChange(network);
    return above && transition;
}

bool CSFCView::InsertStepBelow()
{
    auto* step = dynamic_cast<CSFCGraphAction*>(SingleSelected(FBDOBJ_SFCACTION));
    if (!step || IsReadOnly())
        return false;
    const auto& pins = step->GetAllPins();
    CGraphPin* output = pins.size() == 1 ? pins[0] : pins.size() > 1 ? pins[1] : nullptr;
    if (!output)
        return false;
    CNetworkWnd* network = step->GetNetwork();
    CConnection* wire = step->DetachOutputWire();
    // The block at the far end is found while the wire still exists, as RemoveConnection comes
    // next. Without a wire, or when its other end belongs to no other SFC block, nothing is
    // shifted.
    CSFCGraphBlock* below = nullptr;
    if (wire) {
        // What follows moves down to make room for the pair.
        for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()})
            if (auto* pin = dynamic_cast<CGraphPin*>(end); pin && pin->GetOwnerBlock() != step)
                below = dynamic_cast<CSFCGraphBlock*>(pin->GetOwnerBlock());
        if (CSFCDoc* doc = GetSFCDoc())
            doc->RemoveConnection(network, wire, 0, 0);
    }
    if (below)
        below->ShiftBelow();
    // Read after the shift. With the output in row 5 the transition goes to row 5 and the step to
    // row 8, the same 3 rows for a transition as in InsertStepAbove.
    const qe::CPoint pin = output->GetGridPos();
    if (CSFCDoc* doc = GetSFCDoc())
        doc->SetActiveNetwork(network);
    m_pending = FBDOBJ_SFCTRANSITION;
    CSFCGraphBlock* transition = InsertSfcBlockAt(pin.x, pin.y);
    m_pending = FBDOBJ_SFCACTION;
    CSFCGraphBlock* next = InsertSfcBlockAt(pin.x, pin.y + 3);
    AfterChange(network);
    return transition && next;
}

bool CSFCView::TransitionCommand(int command)
{
    // The switch uses transition without a null test, so it relies on the command rule refusing
    // these commands when no transition is selected.
    if (!IsCommandEnabled(command))
        return false;
    auto* transition = dynamic_cast<CSFCGraphTransition*>(SingleSelected(FBDOBJ_SFCTRANSITION));
    bool changed = false;
    bool redraw = true;
    switch (command) {
    // AddBranchPin takes simultaneous first and convergent second: (false, false) is an
    // alternative divergence, (true, true) a simultaneous convergence.
    case sfccmd::kAddDivergent:
        changed = transition->AddBranchPin(false, false);
        break;
    case sfccmd::kAddConvergent:
        changed = transition->AddBranchPin(false, true);
        break;
    case sfccmd::kAddSimDivergent:
        changed = transition->AddBranchPin(true, false);
        break;
    case sfccmd::kAddSimConvergent:
        changed = transition->AddBranchPin(true, true);
        break;
    case sfccmd::kRemoveDivergent:
    case sfccmd::kRemoveConvergent:
    case sfccmd::kRemoveSimDivergent:
    case sfccmd::kRemoveSimConvergent:
        // The four commands do the same here: RemoveBranch is given no kind and works on the
        // branch the transition has. Which of them is on offer is decided by IsCommandEnabled.
        changed = transition->RemoveBranch() != 0;
        break;
    case sfccmd::kAddSpace:
    case sfccmd::kRemoveSpace: {
        const int kind = transition->GetBranchKind();
        // Kinds 3 and 4 give side 0, kinds 1 and 2 give side 1, and others give -1, which leaves
        // the transition alone. In the call below, the first argument is 1 to add space and 0 to
        // remove it; the second is true for side 1.
        const int side = kind == 3 || kind == 4 ? 0 : kind == 1 || kind == 2 ? 1 : -1;
        if (side >= 0)
            changed = transition->ShiftBranchPin(command == sfccmd::kAddSpace ? 1 : 0, side == 1);
        break;
    }
    case sfccmd::kMoveUp:
        // The move is 8 rows, as much as the step and transition pair of InsertStepAbove takes up.
        changed = transition->MoveVertically(-8);
        break;
    case sfccmd::kMoveDown:
        changed = transition->MoveVertically(8);
        break;
    default:
        break;
    }
    if (changed) {
        // A branch pin added onto another block's free pin is joined to it, as a block placed onto a pin is:
        // what is drawn connected is connected.
        if (m_autoConnect && transition->GetNetwork())
            if (CSFCDoc* doc = GetSFCDoc())
                doc->AutoConnectBlock(transition->GetNetwork(), transition);
        RefreshBlock(transition, redraw);
    }
    return changed;
}

// --- editing ---

bool CSFCView::Undo()
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || IsReadOnly())
        return false;
    wxBusyCursor wait;
    // OnUpdate answers the kUndoApplied hint by building the networks anew, so block pointers
    // taken before such a hint must not be used after it.
    return doc->UndoRedo(true);
}

bool CSFCView::Redo()
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || IsReadOnly())
        return false;
    wxBusyCursor wait;
    return doc->UndoRedo(false);
}

bool CSFCView::CopySelection()
{
    CSFCDoc* doc = GetSFCDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine || engine->GetSelectionCount() == 0)
        return false;
    if (!doc->CopySelection(false)) {
        Ask(LoadTranslatedString(1497), qe::shell::kMbOk | qe::shell::kMbIconError);
        return false;
    }
    return true;
}

bool CSFCView::CutSelection()
{
    CSFCDoc* doc = GetSFCDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine || IsReadOnly() || engine->GetSelectionCount() == 0)
        return false;
    // Nothing is deleted unless the copy was made. The question about code comes only when the
    // selection has some; otherwise withCode stays true.
    if (!CopySelection())
        return false;
    bool withCode = true;
    if (doc->SelectionHasCode())
        withCode = Ask(sfcstr::Text(sfcstr::kDeleteCode), qe::shell::kMbYesNo | qe::shell::kMbIconQuestion) ==
                   qe::shell::kIdYes;
    CNetworkWnd* network = engine->GetActiveNetwork();
    ClearHighlight();
    // A refusal (code still open and modified) leaves the chart as it was, silently: the copy is made.
    if (!doc->DeleteSelection(withCode))
        return false;
    if (network)
        network->InvalidateArea(nullptr);
    return true;
}

bool CSFCView::DeleteSelection()
{
    CSFCDoc* doc = GetSFCDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine || IsReadOnly() || engine->GetSelectionCount() == 0)
        return false;
    bool withCode = true;
    // The same question as in CutSelection. A refusal by the document is told to the user here,
    // since no copy was made and the command would seem to do nothing.
    if (doc->SelectionHasCode())
        withCode = Ask(sfcstr::Text(sfcstr::kDeleteCode), qe::shell::kMbYesNo | qe::shell::kMbIconQuestion) ==
                   qe::shell::kIdYes;
    CNetworkWnd* network = engine->GetActiveNetwork();
    ClearHighlight();
    if (!doc->DeleteSelection(withCode)) {
        Ask(sfcstr::Text(sfcstr::kCannotDelete), qe::shell::kMbOk | qe::shell::kMbIconError);
        return false;
    }
    if (network)
        network->InvalidateArea(nullptr);
    return true;
}

bool CSFCView::Paste()
{
    if (IsReadOnly() || GetMode() == GRAPHVIEW_PASTE || !GetEngine())
        return false;
    // Only switches the mode; nothing is inserted yet. A second Paste while the mode is on is
    // refused.
    SetPasteMode();
    return true;
}

void CSFCView::CheckNestedCode()
{
    // Nested code is edited in documents of its own, not through this view, so the chart's
    // document is asked on each timer tick.
    if (CSFCDoc* doc = GetSFCDoc())
        doc->PropagateCodeModified();
}

bool CSFCView::OnViewKey(int keyCode, bool control, bool shift)
{
    // Escape gives up a waiting insertion before the base sees the key; with none waiting, the
    // base gets it. In edit mode Delete is used up even when nothing was deleted. Enter is used up
    // too, block or no block, unless an insertion is waiting.
    if (keyCode == WXK_ESCAPE && m_pending) {
        SetPendingInsertion(0);
        return true;
    }
    if (keyCode == WXK_DELETE && GetMode() == GRAPHVIEW_EDIT) {
        DeleteSelection();
        return true;
    }
    if ((keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) && GetMode() == GRAPHVIEW_EDIT && !m_pending) {
        if (auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection()))
            EditObject(block, {1, 1});
        return true;
    }
    return CGraphView::OnViewKey(keyCode, control, shift);
}

void CSFCView::EditObject(CGraphBlock* block, qe::CPoint point)
{
    CSFCDoc* doc = GetSFCDoc();
    auto* sfc = dynamic_cast<CSFCGraphBlock*>(block);
    if (!sfc || !doc) {
        ProgramError(kSource, __LINE__, L"edit without object or document");
        return;
    }
    if (auto* step = dynamic_cast<CSFCGraphAction*>(sfc)) {
        // The marks are tested before the read-only check, so a step's code can be opened from a
        // read-only chart, as during live debugging, while the properties cannot. Where both marks
        // are hit, the N code wins.
        if (step->HasCode() && step->HitNCodeMark(point.x, point.y)) {
            doc->OpenCodeByName(step->GetCodeName());
            return;
        }
        if (step->HasPCode() && step->HitPCodeMark(point.x, point.y)) {
            doc->OpenCodeByName(step->GetPCodeName());
            return;
        }
    }
    if (IsReadOnly())
        return;
    if (auto* transition = dynamic_cast<CSFCGraphTransition*>(sfc); transition && wxGetKeyState(WXK_CONTROL)) {
        CSFCTransitionCode* condition = transition->GetCurrentCondition();
        // With Ctrl held, the code of the transition's current condition opens instead of the
        // properties. If it has none, or the code cannot be opened, the properties open after all.
        if (condition && condition->m_kind == SFCCOND_CODE && doc->OpenCodeByName(condition->m_text))
            return;
    }
    wxWindow* parent = GetFrame() ? GetFrame() : wxTheApp->GetTopWindow();
    if (EditSfcObjectProperties(parent, sfc, doc))
        RefreshBlock(sfc, true);
}

bool CSFCView::ShowBlock(CGraphBlock* block)
{
    CSFCManager* engine = GetSFCEngine();
    CNetworkWnd* network = block ? block->GetNetwork() : nullptr;
    if (!engine || !network)
        return false;
    // The frame comes to the front first, and the block's network becomes active before the block
    // is selected and scrolled into view. The former highlight and selection are dropped, so the
    // block stands out alone.
    if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame()))
        frame->Activate();
    ClearHighlight();
    engine->ClearSelection();
    if (engine->GetActiveNetwork() != network)
        engine->SetActiveNetwork(network);
    SelectObject(block, true);
    EnsureVisible(block);
    network->InvalidateArea(nullptr);
    return true;
}

std::wstring CSFCView::GetDataTipText(CGraphObj* object)
{
    if (auto* step = dynamic_cast<CSFCGraphAction*>(object)) {
        std::wstring text = L"Name: " + step->GetName() + L"\n\nAction P: " +
                            (step->HasPCode() ? step->GetPCodeName() : std::wstring()) + L"\nAction N: " +
                            (step->HasCode() ? step->GetCodeName() : std::wstring());
        if (!step->GetComment().empty())
            text += L"\n\nDescription: " + step->GetComment();
        return text;
    }
    if (auto* transition = dynamic_cast<CSFCGraphTransition*>(object)) {
        // The branch last pointed at, else the first.
        CSFCTransitionCode* condition = transition->GetCurrentCondition();
        if (!condition)
            condition = transition->GetCondition(0);
        if (!condition || condition->m_kind == SFCCOND_TRUE || condition->m_kind == SFCCOND_FALSE)
            return {};
        CSFCDoc* doc = GetSFCDoc();
        if (condition->m_kind == SFCCOND_CODE) {
            std::wstring text = L"Code: " + condition->m_text;
            // Code is found by name among the chart's transition objects. A name not found gives
            // just the "Code: " line; an object that is no CPlcProgram gives no tip.
            CPlcObject* found = nullptr;
            if (CPlcObjList* transitions = doc ? doc->GetTransitions() : nullptr)
                for (CPlcObject* code : *transitions)
                    if (code && code->CompareName(condition->m_text)) {
                        found = code;
                        break;
                    }
            if (!found)
                return text;
            auto* code = dynamic_cast<CPlcProgram*>(found);
            if (!code)
                return {};
            const int language = code->GetLanguage();
            text += std::wstring(L" (") + CPlcSource::LanguageName(language) + L")\n";
            // A protected body shows no source.
            if (!code->isEncoded() && (language == TYSRC_ST || language == TYSRC_IL))
                text += code->GetSourceText();
            return text;
        }
        // A condition: a variable of the POU or the project shows what the object model tells of it; a name
        // the project does not know shows as written.
        const std::wstring& name = condition->m_text;
        // TRUE and FALSE are keywords in any letter case, whatever the project's rule for names.
        auto isKeyword = [&name](std::wstring_view keyword) {
            // The lengths are compared first, because std::equal reads as many characters of the
            // keyword as name has. Only name is put in upper case, so the keyword must be passed
            // that way: "True" matches L"TRUE".
            return name.size() == keyword.size() &&
                   std::equal(name.begin(), name.end(), keyword.begin(),
                              [](wchar_t a, wchar_t b) { return std::towupper(a) == wint_t(b); });
        };
        if (isKeyword(L"TRUE") || isKeyword(L"FALSE"))
            return {};
        CPrjManager* manager = doc ? doc->GetPrjManager() : nullptr;
        CPlcObject* found = manager ? manager->FindObj(name.c_str(), nullptr, doc->GetPLCObject(), 0xFFEFFEFF, false)
                                    : nullptr;
        if (!found)
            return name;
        // A name that belongs to something other than a variable gives no tip.
        return found->IsKindOf(PLCOBJ_VAR) ? found->GetTooltipInfo() : std::wstring();
    }
    return {};
}

// --- live debugging ---

namespace {
// The watch manager's items of one window, as the live display sees them.
class CViewWatch : public CSfcWatchIntf {
public:
    CViewWatch(CWatchManager& watch, qe::MessageTarget* window, void* owner)
        : m_watch(watch), m_window(window), m_owner(owner)
    {}
    bool AddItem(const std::wstring& name, const std::wstring& instanceRoot) override
    {
        std::wstring expression = name, scope = instanceRoot;
        return m_watch.AddItem(m_window, expression, scope, m_owner, false, true, nullptr, false, nullptr, false);
    }
    int GetItemCount() const override { return m_watch.GetItemCount(); }
    // The manager's list can hold items of other windows too, and indexes run over the whole of
    // it; this tells the view's own items apart.
    bool IsMine(int index) const override { return m_watch.GetItem(index).window == m_window; }
    std::wstring GetName(int index) const override { return m_watch.GetItem(index).expression; }
    bool GetVarState(int index) override { return m_watch.GetVarState(index); }
    bool SetVarState(int index, bool value) override { return m_watch.SetVarState(index, value); }

private:
    CWatchManager& m_watch;
    qe::MessageTarget* m_window;
    void* m_owner;
};
} // namespace

void CSFCView::RemoveLiveItems()
{
    CMainFrame* frame = Frame();
    CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
    if (!watch || !GetMessageTarget())
        return;
    bool removed = false;
    // The walk starts at the end, because a removal can move later items down. Going forward with
    // own items at 1 and 2, removing 1 would put the other at 1, and the loop would pass over it.
    // The thread is restarted once, and only if something was removed.
    for (int i = watch->GetItemCount() - 1; i >= 0; --i)
        if (watch->GetItem(i).window == GetMessageTarget()) {
            watch->RemoveItem(i);
            removed = true;
        }
    if (removed)
        watch->RestartWatchThread();
}

bool CSFCView::RegisterLiveItems()
{
    CSFCDoc* doc = GetSFCDoc();
    CSFCManager* engine = GetSFCEngine();
    CMainFrame* frame = Frame();
    CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
    if (!doc || !engine || !watch || !GetMessageTarget() || engine->GetNetworkCount() == 0)
        return false;
    // Items from an earlier registration go first, so that registering again does not double them.
    RemoveLiveItems();
    const std::wstring pouPath = doc->GetObjectPath();
    // Names of a function block's chart are relative to its instance.
    std::wstring owner;
    doc->GetInstancePath(&owner, nullptr);
    const bool global = doc->GetPLCObject() && doc->GetPLCObject()->GetObjType() == PLCOBJ_PROGRAM;
    // A program's chart variables are watched by the path the debug symbols give them (as the text editors'
    // live values are); a name the symbols lack stays as it is.
    auto prefixed = [&](const std::wstring& name) {
        if (global && !name.empty()) {
            const std::wstring path = doc->GetWatchExpression(name);
            return path.empty() ? name : path;
        }
        // For a function block, owner "Main.fb1" and name "x" give "Main.fb1.x". With no owner
        // known the name is used as it is, and an empty name stays empty.
        return global || owner.empty() || name.empty() ? name : owner + L"." + name;
    };
    std::vector<SfcLiveTarget> targets;
    // Targets come from the first network only. PrepareDebugNames runs on each step or transition
    // before its variable names are read. A step gives one target, with a null branch; a
    // transition gives one for each branch that has a variable.
    for (CGraphBlock* block : *engine->GetBlockList(engine->GetNetworkAt(0))) {
        if (auto* step = dynamic_cast<CSFCGraphAction*>(block)) {
            step->PrepareDebugNames(pouPath);
            targets.push_back({step, nullptr, prefixed(step->GetCodeVarName()), prefixed(step->GetDebugVarName())});
        } else if (auto* transition = dynamic_cast<CSFCGraphTransition*>(block)) {
            transition->PrepareDebugNames(pouPath);
            for (int i = 0; i < transition->GetConditionCount(); ++i) {
                CSFCTransitionCode* branch = transition->GetCondition(i);
                if (branch && !branch->m_varName.empty())
                    targets.push_back({transition, branch, prefixed(branch->m_varName), prefixed(branch->m_debugVarName)});
            }
        }
    }
    std::wstring root = doc->GetInstancePath();
    // Keeps what stands before the first slash: "a/b/c" becomes "a". A path without a slash stays
    // whole.
    if (const auto slash = root.find(L'/'); slash != std::wstring::npos)
        root.resize(slash);
    // The display works through this adapter, so the adapter is made first, and SetLiveDebug
    // destroys the two in the opposite order.
    m_liveWatch = std::make_unique<CViewWatch>(*watch, GetMessageTarget(), doc);
    m_live = std::make_unique<CSfcLiveDisplay>(*m_liveWatch, [] {
        // steady_clock is not moved by changes of the system time, so the difference between two
        // readings is a true duration, here in milliseconds.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    });
    const bool registered = m_live->Register(prefixed(SFCGet_ActiveScheme_VarName(pouPath)), targets, root);
    // The watch thread reads the new items (started if it was not running).
    watch->Run();
    return registered;
}

void CSFCView::SetLiveDebug(bool on)
{
    CGraphView::SetLiveDebug(on);
    if (on) {
        RegisterLiveItems();
    } else {
        // The items leave the watch manager before the display and its adapter go; the document
        // clears the live values last, when nothing can refresh them any more.
        RemoveLiveItems();
        m_live.reset();
        m_liveWatch.reset();
        if (CSFCDoc* doc = GetSFCDoc())
            doc->ClearLiveValues();
    }
    // Read-only follows live debugging both ways: turning it off makes the chart editable.
    if (CSFCDoc* doc = GetSFCDoc())
        doc->SetReadOnly(on);
}

void CSFCView::OnWatchRefresh()
{
    CMainFrame* frame = Frame();
    CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
    if (!watch || !GetMessageTarget() || watch->MsgFlagActive(GetMessageTarget()))
        return;
    // Refresh returns the blocks that changed, and only these are laid out again. The flag is
    // reset afterwards, and also when live debugging is off.
    if (m_live && IsLiveDebug())
        for (CSFCGraphBlock* changed : m_live->Refresh())
            changed->Relayout(changed->GetNetwork());
    watch->ResetMsgFlag(GetMessageTarget());
}

// --- document hints ---

void CSFCView::OnUpdate(wxView* sender, wxObject* hint)
{
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    CSFCDoc* doc = GetSFCDoc();
    if (!docHint || !doc) {
        CGraphView::OnUpdate(sender, hint);
        return;
    }
    switch (docHint->hint) {
    case sfchint::kBodyParsed:
        // Both builds take the parsing result as data; only the one after undo restores the scroll
        // position.
        BuildChart(docHint->data, false);
        return;
    case sfchint::kUndoApplied:
        if (!IsReadOnly())
            BuildChart(docHint->data, true);
        return;
    case sfchint::kInitialUpdate:
        // Null data counts as not loaded, so the chart is then treated as new.
        InitialUpdate(docHint->data && *static_cast<bool*>(docHint->data));
        return;
    case sfchint::kForwardToCode:
        // Goes to the documents of the nested code. A nested chart's own view handles the hint the
        // same way, so it travels down level by level.
        doc->CodeDocuments().BroadcastHint(sfchint::kForwardToCode);
        return;
    case sfchint::kNewAction:
    case sfchint::kNewTransition: {
        wxWindow* parent = GetFrame() ? GetFrame() : wxTheApp->GetTopWindow();
        AskSfcCodeType(parent, static_cast<CPlcProgram*>(docHint->data), doc, docHint->hint == sfchint::kNewTransition);
        return;
    }
    case sfchint::kNameUsed:
        Ask(sfcstr::Text(sfcstr::kBlockNameUsed), qe::shell::kMbOk | qe::shell::kMbIconError);
        return;
    case sfchint::kCodeOpenRename:
        Ask(sfcstr::Text(sfcstr::kCodeOpened), qe::shell::kMbOk | qe::shell::kMbIconError);
        return;
    case sfchint::kActionAttached:
    case sfchint::kStepsChanged:
    case sfchint::kCodeOpened:
        // These hints end here without any action and do not reach the base's OnUpdate.
        return;
    default:
        CGraphView::OnUpdate(sender, hint);
    }
}

void CSFCView::BuildChart(void* data, bool replace)
{
    CSFCManager* engine = GetSFCEngine();
    if (!engine || !GetCanvas())
        return;
    auto* result = static_cast<CPlcSFCParsingResult*>(data);
    ClearHighlight();
    // Taken before the networks are deleted, as the canvas contents change below. It is put back
    // only when replacing, so that an undo leaves the user at the same place.
    const int scrollX = GetCanvas()->GetScrollX(), scrollY = GetCanvas()->GetScrollY();
    if (replace || engine->GetNetworkCount() > 0)
        engine->DeleteAllNetworks();
    if (result && result->GetSFCCode())
        for (CPlcObject* network : result->GetSFCCode()->GetNetworks())
            if (!engine->NetworkFromModel(static_cast<CPlcSFCNetwork*>(network), GetCanvas()))
                ProgramError(kSource, __LINE__, L"chart network not built: " + engine->GetLastError());
    // A missing or empty result still gets one blank network, which the call of GetNetworkAt(0)
    // below needs.
    if (engine->GetNetworkCount() == 0)
        InsertNetwork(GRAPHINSERT_END);
    engine->SetActiveNetwork(engine->GetNetworkAt(0));
    // Each network is fitted to its contents before the layout is rebuilt, and the scroll position
    // is restored only on the rebuilt layout.
    for (CNetworkWnd* network : engine->GetNetworkList())
        FitNetworkToContents(network, engine);
    RebuildLayout();
    if (replace)
        GetCanvas()->ScrollTo(scrollX, scrollY);
    ArrangeNetworks();
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
}

void CSFCView::InitialUpdate(bool loaded)
{
    CSFCDoc* doc = GetSFCDoc();
    CSFCManager* engine = GetSFCEngine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"initial update without document or engine");
        return;
    }
    if (engine->GetNetworkCount() == 0 && GetCanvas())
        InsertNetwork(GRAPHINSERT_END);
    if (!loaded && engine->GetNetworkCount() > 0) {
        // A new chart: its initial step.
        engine->SetActiveNetwork(engine->GetNetworkAt(0));
        m_pending = FBDOBJ_SFCACTION;
        // Auto connect is switched off for this one insertion and put back afterwards, so the
        // user's setting survives.
        const bool autoConnect = m_autoConnect;
        m_autoConnect = false;
        if (auto* step = dynamic_cast<CSFCGraphAction*>(InsertSfcBlockAt(5, 0))) {
            step->SetName(L"Init");
            step->SetInitial(true);
            step->Relayout(step->GetNetwork());
        }
        m_autoConnect = autoConnect;
        // The counter goes back to its start, so the generated name that "Init" replaced does not
        // use up a number.
        m_stepCounter = 0;
    }
    // The list is reduced to one snapshot of the finished chart, so undo cannot go back to the
    // state before the initial step.
    engine->GetUndoList().RemoveAll();
    engine->PushUndoSnapshot();
    // A loaded chart starts unmodified, a new one modified. The qualified call goes past any
    // override of Modify.
    if (loaded)
        doc->qe::shell::CPseudoDocument::Modify(false);
    else
        doc->SetModifiedFlag(true);
    // Repeated so that the list holds just this snapshot, whatever setting the flag may have
    // added.
    engine->GetUndoList().RemoveAll();
    engine->PushUndoSnapshot();
}
