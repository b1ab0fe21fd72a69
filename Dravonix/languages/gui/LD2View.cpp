/*
 * Lets the user view and edit ladder networks and shows their live values. Menu, toolbar, key and
 * popup input ends in a wxEVT_MENU handler, which tests the command against a fresh Facts snapshot
 * before running it. Edits change model objects through the document or directly, set the modified
 * flag, and are followed by a new layout of the network that finds the drawn block again from its
 * model. Drawn objects are therefore short-lived: the drop target, highlight and selection are let
 * go before a layout. Dragging and object drops share one hit test and one insertion-point search.
 */
#include "Dravonix/languages/gui/LD2View.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/aui/auibar.h>
#include <wx/weakref.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphLiveValues.h"
#include "Dravonix/languages/gui/GraphLiveRefresh.h"
#include "Dravonix/debugwin/gui/ForceValueDlg.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/gui/GraphCursors.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/LD2Manager.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/gui/LDDialogs.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"
#include "os/gui/WindowMessageTarget.h"

// Gives the class wxWidgets run-time type information and a factory that calls the default
// constructor, so the constructor has to stay callable without arguments.
wxIMPLEMENT_DYNAMIC_CLASS(CLD2View, CGraphView);

// A hook that is set takes the place of the dialog, message box or frame message at its point of
// use; an empty one leaves the normal path. They are static, so a hook set once acts on all views
// of this class until it is reset.
std::function<CPlcObject*()> CLD2View::s_browseHook;
std::function<bool(const std::wstring&, std::wstring&)> CLD2View::s_instanceHook;
std::function<bool(std::wstring&, int&)> CLD2View::s_objectDialogHook;
std::function<void(unsigned)> CLD2View::s_messageHook;
std::function<void(const std::wstring&, const std::wstring&, int)> CLD2View::s_forceHook;
std::function<void(const std::wstring&)> CLD2View::s_pinPathHook;

namespace {
// The block and variable menus' commands that the frame or the graphic views' shared handlers carry out: add to
// watch and to a debug window (the frame's F8 and F10, 32959 and 32975), refactoring, go to symbol and the PLC
// object's properties of the frame, the called block's source as the FBD view opens it.
constexpr int kCmdAddToWatch = 33384, kCmdAddToDebug = 33379, kCmdRefactoring = 33119, kCmdGoToSymbol = 33374,
              kCmdOpenSource = 32820, kCmdPlcObjectProperties = 33060;
constexpr int kFrameAddWatch = 32959, kFrameAddToDebug = 32975;
// The lParam of this message carries a std::wstring pointer that OnFrameMessage fills.
// GetSymbolAtCaret sends it to the view itself, so that both give a symbol the same name.
constexpr unsigned kMsgGetSelWord = 0x8005;
// The frame command a menu command is handed to (0: none).
int FrameCommandOf(int id)
{
    // Add to watch and add to debug window change their number on the way, for example 33384
    // becomes 32959. Refactoring and go to symbol keep theirs, so the frame can route them
    // straight back to this view; g_handingToFrame stops that from going round in a circle.
    switch (id) {
    case kCmdAddToWatch:
        return kFrameAddWatch;
    case kCmdAddToDebug:
        return kFrameAddToDebug;
    case kCmdRefactoring:
    case kCmdGoToSymbol:
        return id;
    default:
        return 0;
    }
}
// Set while a command or its update is handed to the frame: the frame routes the ids it shares with the view
// (refactoring, go to symbol) back to the active view, which then lets them pass to the frame's own handlers.
bool g_handingToFrame = false;
// Returns the top window without a cast to CMainFrame, because its callers need nothing but its
// event handler. It is null when there is no application object or no top window, and callers test
// for that.
wxWindow* FrameWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}
constexpr const char* kSource = "LD2View";
constexpr const char* kSchemeTitle = "&Scheme";
constexpr int kBarLd2 = 1310;
constexpr unsigned kDelete = 32799;
constexpr unsigned kDuplicateInstance = 1871;

using namespace ld2view;

// Null when the top window is not a CMainFrame, for instance while no frame exists yet. Everything
// that reaches the menu bar, toolbars, project manager or watch manager through it has to allow
// for null.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

CPrjManager* Manager()
{
    CMainFrame* frame = Frame();
    return frame ? frame->GetPrjManager() : nullptr;
}

// A contact's or coil's kind changed in place: written into its model, drawn again, the document modified.
void KindChanged(CLD2Doc& doc, CLDGraphBlock& element)
{
    // The model is written before anything is drawn, so the two agree from here on. Only this
    // element is laid out again, not the network: a kind changes the symbol inside the element,
    // whereas a changed name changes widths and goes through RebuildNetwork.
    element.SyncToModel();
    if (CNetworkWnd* network = element.GetNetwork()) {
        element.Relayout(network);
        network->InvalidateArea(nullptr);
    }
    doc.SetModifiedFlag(true);
}

wxString Label(unsigned id)
{
    const wchar_t* text = LabelOf(id);
    return text ? wxString(text) : wxString();
}

bool IsCall(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD;
}

// Reduces the drawn object's type to the categories the enabling rules work with. Null gives None
// and an unlisted type gives Other, so a rule can tell an empty selection from an object it has no
// case for. The four call types share Block.
Object KindOf(const CGraphObj* object)
{
    if (!object)
        return Object::None;
    switch (object->GetType()) {
    case FBDOBJ_CONTACT: return Object::Contact;
    case FBDOBJ_COIL: return Object::Coil;
    case FBDOBJ_JUMP: return Object::Jump;
    case FBDOBJ_RETURN: return Object::Return;
    case FBDOBJ_COMMENT: return Object::Comment;
    case FBDOBJ_VARIABLE: return Object::Variable;
    case FBDOBJ_CONST: return Object::Constant;
    case FBDOBJ_EXPRESSION: return Object::Expression;
    default: return IsCall(object->GetType()) ? Object::Block : Object::Other;
    }
}

// The column a junction stands in equals its model object's: it lies at the left end of that group.
bool AtLeftEnd(const CCrossConnection* junction)
{
    const CPlcLD2Object* model = LD2ModelOf(junction);
    return junction && model && junction->GetGridPos().x == model->GetColumn();
}

// The static_cast relies on the networks handed in being CScreenNetwork windows, as nothing checks
// it at run time. A null network gives a null grid.
CNetworkGrid* GridOf(CNetworkWnd* network)
{
    return network ? static_cast<CScreenNetwork*>(network)->Grid() : nullptr;
}

bool IsBoolVariable(const CPlcVar* variable)
{
    return variable && variable->GetTypeClass() == TYVAR_BOOL;
}

// Gives the function block a method belongs to, or null when the POU is not a method.
// InsertProjectObject compares the result with the inserted type to recognise a block calling
// itself.
CPlcObject* MethodOwner(CPlcObject* pou)
{
    auto* method = dynamic_cast<CPlcMethod*>(pou);
    return method ? method->GetFunctionBlock() : nullptr;
}

// The methods a function block declares or an interface prototypes.
bool HasMethods(CPlcObject* type)
{
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(type))
        return block->GetMethods().size() > 0;
    if (auto* itf = dynamic_cast<CPlcInterface*>(type))
        return itf->GetPrototypes().size() > 0;
    return false;
}

// The toolbar's and menu's pictures: small line drawings of the ladder's own shapes.
std::string IconSvg(unsigned id)
{
    // Returns a complete SVG text for a 16 by 16 picture. The contact shapes start from one common
    // drawing and lay a mark over it, so a change to that drawing shows in all of them. An id
    // without a case of its own gets a plain circle.
    const std::string ink = "stroke='#404040' stroke-width='1.3' fill='none'";
    auto svg = [](const std::string& body) {
        return "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>" + body + "</svg>";
    };
    const std::string contact = "<path d='M0 8h5M11 8h5M5 3v10M11 3v10' " + ink + "/>";
    const std::string plus = "<path d='M12 1.5h4M14 -0.5v4' stroke='#1a7f1a' stroke-width='1.5'/>";
    switch (id) {
    case kSeriesAfter:
        return svg(contact + "<path d='M12.5 12.5h3M14 11v3' stroke='#1a7f1a' stroke-width='1.4'/>");
    case kSeriesBefore:
        return svg(contact + "<path d='M0.5 12.5h3M2 11v3' stroke='#1a7f1a' stroke-width='1.4'/>");
    case kParallelAfter:
    case kParallelBefore:
        return svg("<path d='M0 5h5M11 5h5M5 2v6M11 2v6M2 5v7h3M14 5v7h-3M5 9.5v5M11 9.5v5' " + ink + "/>");
    case kCoil:
        return svg("<path d='M0 8h4M12 8h4' " + ink + "/><path d='M6 3q-3 5 0 10M10 3q3 5 0 10' " + ink + "/>");
    case kBlock:
        return svg("<rect x='4' y='2' width='8' height='12' " + ink + " fill='#e8f0ff'/><path d='M0 5h4M12 5h4' " +
                   ink + "/>");
    case kBranch:
        return svg("<path d='M0 5h16M4 5v7h8' " + ink + "/><circle cx='4' cy='5' r='1.6' fill='#404040'/>");
    case kNegated:
        return svg(contact + "<path d='M6 13L10 3' " + ink + "/>");
    case kPositive:
        return svg(contact + "<path d='M6.5 11h3M8 5v6' stroke='#202020' stroke-width='1.2'/>" + plus.substr(0, 0));
    case kNegative:
        return svg(contact + "<path d='M6.5 11h3M8 5v6M6.5 5h3' stroke='#202020' stroke-width='1.2'/>");
    case kUndo:
    default:
        return svg("<circle cx='8' cy='8' r='5' " + ink + "/>");
    }
}

wxBitmapBundle IconOf(unsigned id)
{
    return wxBitmapBundle::FromSVG(IconSvg(id).c_str(), wxSize(16, 16));
}

// The drag cursor 909 (move onto the target): an arrow with a small ladder contact beside it.
const wxCursor& MoveCursor()
{
    // Built on the first call rather than at static initialisation, because wxWidgets can make
    // bitmaps and cursors only once the application runs. The pointer is kept for the rest of the
    // program, and later calls return the same cursor.
    static wxCursor* made = nullptr;
    if (!made) {
        const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path d="M1 1V17L5.5 12.5L9 20L12 18.5L8.5 11.5H14Z" fill="#fff" stroke="#000" stroke-width="1.2"/>
<g fill="none" stroke-width="1.5"><path d="M12 19h3M21 19h3M15 15v8M21 15v8" stroke="#fff" stroke-width="3.5"/>
<path d="M12 19h3M21 19h3M15 15v8M21 15v8" stroke="#1a5fb4"/></g></svg>)";
        wxImage image = wxBitmapBundle::FromSVG(svg, wxSize(24, 24)).GetBitmap(wxSize(24, 24)).ConvertToImage();
        // The hotspot (1, 1) is the point where the arrow's path starts, so the tip of the arrow
        // is what points at the target.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 1);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 1);
        made = new wxCursor(image);
    }
    return *made;
}
} // namespace

// Looks up once whether the project has a return object; GatherFacts asks again as long as the
// answer is no. The command handlers are bound here, so they are in place before the view gets a
// document and must cope with a missing document or engine.
CLD2View::CLD2View()
{
    if (CPrjManager* manager = Manager())
        m_returnAllowed = manager->GetRetObj() != nullptr;
    BindCommands();
}

// Watch items are registered with this view's blocks as their owners. While live debugging is on,
// the watch is told to forget before the view goes, and the call is skipped when no watch exists.
CLD2View::~CLD2View()
{
    if (IsLiveDebug())
        if (CGraphWatchIntf* watch = LiveWatch())
            watch->Forget();
}

bool CLD2View::OnCreate(wxDocument* doc, long flags)
{
    if (!CGraphView::OnCreate(doc, flags))
        return false;
    // Bound only after the base class has created the view, since RebuildAll works on the engine
    // and the canvas. A failed creation returns before this and leaves no handler behind.
    Bind(EVT_LD2_REBUILD, [this](wxCommandEvent&) { RebuildAll(); });
    return true;
}

// The base class is asked first because it may refuse to close. The menu and toolbar are taken
// away only after it agreed; otherwise a view that stays open would lose them.
bool CLD2View::OnClose(bool deleteWindow)
{
    if (!CGraphView::OnClose(deleteWindow))
        return false;
    ShowSchemeMenu(false);
    ShowToolBar(false);
    return true;
}

// The Scheme menu and the toolbar sit on the frame and are shared with other views, so they follow
// activation: shown when this view becomes active and hidden when it stops being active.
void CLD2View::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CGraphView::OnActivateView(activate, activeView, deactiveView);
    ShowSchemeMenu(activate);
    ShowToolBar(activate);
}

// Null when no document is attached or it is of another class. LD2Engine and the commands build on
// this and test for null instead of assuming an LD2 document.
CLD2Doc* CLD2View::GetLD2Doc() const
{
    return dynamic_cast<CLD2Doc*>(GetDocument());
}

CLD2Manager* CLD2View::LD2Engine() const
{
    CLD2Doc* doc = GetLD2Doc();
    return doc ? doc->GetLD2Engine() : nullptr;
}

// Has the engine show its code on the canvas, then fits each network to its contents.
// RebuildLayout comes last and once, because it places the networks and needs their final sizes.
void CLD2View::ShowCode()
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !GetCanvas())
        return;
    engine->ShowCode(engine->GetCode(), GetCanvas());
    for (CNetworkWnd* network : engine->GetNetworkList())
        FitNetworkToContents(network, engine);
    RebuildLayout();
}

// Lays out all networks again, as needed when a setting such as the shown comments changes the
// rows. The selection is remembered as a model object and looked up afterwards, because the layout
// may replace the drawn blocks. Only the first selected object comes back, and only when it is in
// the active network.
void CLD2View::RebuildAll()
{
    CLD2Manager* engine = LD2Engine();
    if (!engine)
        return;
    CNetworkWnd* current = engine->GetActiveNetwork();
    CPlcLD2Object* reselect = engine->GetSelectionCount() > 0 ? LD2ModelOf(engine->GetSelected(0)) : nullptr;
    // The drop target, the data tip and the selection may refer to drawn objects that the layout
    // replaces, so they are dropped before the loop below starts.
    m_dropTarget = nullptr;
    DataTip().Hide();
    engine->ClearSelection();
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        engine->LayoutNetwork(network);
        FitNetworkToContents(network, engine);
    }
    RebuildLayout();
    if (current && reselect)
        if (CGraphBlock* block = engine->FindBlockOfModel(current, reselect)) {
            engine->AddToSelection(block);
            SetReferenceBlock(block);
        }
}

// The usual end of an edit: the model is already changed, and this brings the drawing in line with
// it. `select` names the model object to select afterwards; callers pass null when nothing should
// be selected, as after a paste. The caller sets the document's modified flag, not this method.
void CLD2View::RebuildNetwork(CNetworkWnd* network, CPlcLD2Object* select)
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !network)
        return;
    // All references to drawn objects go before LayoutNetwork: drop target, tip, selection and
    // highlighted junction. Kept any longer, they could point at objects the layout has replaced.
    m_dropTarget = nullptr;
    DataTip().Hide();
    engine->ClearSelection();
    if (CCrossConnection* junction = GetHighlightedJunction())
        junction->Select(0);
    ClearHighlight();
    // Layout, fit and arrangement have to run in this order: the fit measures what the layout
    // placed, and RebuildLayout uses the fitted sizes of the networks.
    engine->LayoutNetwork(network);
    FitNetworkToContents(network, engine);
    RebuildLayout();
    if (CGraphBlock* block = engine->FindBlockOfModel(network, select)) {
        // The network is made active before the block is selected, because a selection belongs to
        // the active network; SelectLD2 keeps the same rule.
        if (engine->GetActiveNetwork() != network)
            if (CGraphDoc* doc = GetGraphDoc())
                doc->SetActiveNetwork(network);
        engine->AddToSelection(block);
        // The arrow keys go on from the object made or changed.
        SetReferenceBlock(block);
        EnsureVisible(block);
    }
    network->InvalidateArea(nullptr);
}

// Turns the document's hints into redraws. The cases here return without calling the base class; a
// null hint, a hint of another class or an unknown number is passed on to it. The type behind
// `data` depends on the hint number, so sender and case must agree on it.
void CLD2View::OnUpdate(wxView* sender, wxObject* hint)
{
    auto* docHint = dynamic_cast<CDocHint*>(hint);
    if (docHint) {
        switch (docHint->hint) {
        case graphhint::kBodyParsed:
            ShowCode();
            return;
        case graphhint::kUndoApplied:
            // The document's new code comes with the hint; the engine points at it once the document swapped.
            if (CLD2Manager* engine = LD2Engine()) {
                // Both point at objects drawn from the code being replaced, so they are cleared
                // before ShowCode is called with the new code.
                m_dropTarget = nullptr;
                engine->ClearSelection();
                engine->ShowCode(static_cast<CPlcLD2Code*>(docHint->data), GetCanvas());
                for (CNetworkWnd* network : engine->GetNetworkList())
                    FitNetworkToContents(network, engine);
                RebuildLayout();
                // The blocks now come from the restored code, so the watch items registered for
                // the earlier ones no longer serve; live values are started again when debugging
                // is on.
                if (IsLiveDebug())
                    StartLiveValues();
            }
            return;
        case graphhint::kLd2NetworkChanged:
            // A hint without data is ignored. With data, just the named network is laid out, which
            // leaves the other networks and their scroll position untouched by this edit.
            if (auto* change = static_cast<LD2ChangeHint*>(docHint->data))
                RebuildNetwork(change->window, change->select);
            return;
        case graphhint::kLd2Relayout:
            RebuildAll();
            return;
        default:
            break;
        }
    }
    CGraphView::OnUpdate(sender, hint);
}

// ---- the rules' facts

ld2view::Facts CLD2View::GatherFacts()
{
    // Collects in one snapshot what the enabling rules need, so the rules themselves never touch
    // the view. Without an engine the default Facts are returned. Because it is a snapshot, it
    // must be taken again after anything changes the selection, the highlight or the mode.
    Facts f;
    CLD2Manager* engine = LD2Engine();
    if (!engine)
        return f;
    f.readOnly = IsReadOnly();
    CNetworkWnd* current = engine->GetActiveNetwork();
    f.currentNetwork = current != nullptr;
    f.selected = engine->GetSelectionCount();
    CGraphObj* first = f.selected > 0 ? engine->GetSelected(0) : nullptr;
    // `one` is set for a selection of exactly one object and `first` only for several. With two
    // contacts selected, `one` keeps its default and `first` is Contact, so a rule for a single
    // object cannot apply to a group by accident.
    if (f.selected == 1)
        f.one = KindOf(first);
    else if (f.selected > 1)
        f.first = KindOf(first);
    if (auto* element = dynamic_cast<CLDGraphBlock*>(first))
        f.kind = element->GetKind();
    if (f.one == Object::Block) {
        auto* model = dynamic_cast<CPlcLD2ExeObject*>(LD2ModelOf(first));
        if (model) {
            f.blockEnEno = model->HasEnablePins();
            f.blockCanRemoveEnEno = model->CanRemoveEnablePins();
            // Inputs can be added or removed on operators, and on functions whose drawn block says
            // it is extensible. Other calls have a fixed set of inputs, which keeps the pin
            // commands off for them.
            f.blockVariableInputs = model->GetType() == FBDOBJ_OPERATOR ||
                                    (model->GetType() == FBDOBJ_FUNCTION && static_cast<CGraphBlock*>(first)->IsExtensible());
            f.blockTakesComment = model->GetType() == FBDOBJ_FUNCTIONBLOCK || model->GetType() == FBDOBJ_METHOD;
        }
        // The pin facts stay at their defaults unless the selected block has a current pin with a
        // model pin behind it. `pin` being true therefore means that the other pin facts were
        // really read.
        if (auto* pin = dynamic_cast<CLD2GraphPin*>(SelectedBlockPin()))
            if (CPlcLD2Pin* modelPin = pin->GetModelPin()) {
                f.pin = true;
                f.pinInput = modelPin->IsInput();
                f.pinBool = modelPin->IsBool();
                f.pinConnected = modelPin->IsConnected();
                const CPlcLD2Object* held = modelPin->GetConnected();
                // Only a constant, variable or expression counts as an object held by the pin. A
                // pin connected to contacts or to another block is connected but holds no such
                // object.
                f.pinHoldsObject = held && (held->GetType() == FBDOBJ_CONST || held->GetType() == FBDOBJ_VARIABLE ||
                                            held->GetType() == FBDOBJ_EXPRESSION);
                f.pinNegated = modelPin->IsNegated();
            }
    }
    if (CCrossConnection* junction = GetHighlightedJunction()) {
        f.junction = true;
        f.junctionHasModel = LD2ModelOf(junction) != nullptr;
        f.junctionAtLeftEnd = AtLeftEnd(junction);
    }
    // Asked again on each call until the return object is found, since the project may not have
    // been ready when the view was made. Once true, the answer is kept and the lookup is skipped.
    if (!m_returnAllowed)
        if (CPrjManager* manager = Manager())
            m_returnAllowed = manager->GetRetObj() != nullptr;
    f.returnEnabled = m_returnAllowed;
    f.showComments = engine->GetShowComments();
    f.headerSelected = current && current->IsHeaderSelected();
    f.canPaste = engine->CanPaste();
    f.undoCount = engine->GetUndoList().GetCount();
    f.undoPosition = engine->GetUndoList().GetPosition();
    f.grid = engine->GetSettings().m_gridView;
    CPrjManager* manager = Manager();
    f.connected = manager && manager->IsConnected();
    // The rules know the modes as numbers: 3 for watch mode and 0 for any other mode, paste mode
    // included. ModeAfterUpdate in CommandState works on the same numbers.
    f.mode = GetMode() == GRAPHVIEW_WATCH ? 3 : 0;
    return f;
}

// Answers whether a command is enabled and checked, as the update handlers need it. It is more
// than a query: when the connection is gone while the view is in watch mode, it also puts the view
// back into edit mode. Code that must not change the mode should call GatherFacts and Enabling
// directly, as the command handlers do.
ld2view::State CLD2View::CommandState(unsigned command)
{
    const Facts facts = GatherFacts();
    // A view left in watch mode when the connection dropped returns to insert/move mode.
    if (ModeAfterUpdate(facts.mode, facts.connected) != facts.mode)
        SetEditMode();
    return Enabling(command, facts);
}

// The pin an operation on a block works on. It is null unless exactly one object is selected, that
// object is a call and one of its pins is current. A non-null result thus guarantees that
// GetSingleSelection is non-null too.
CGraphPin* CLD2View::SelectedBlockPin() const
{
    CGraphObj* single = GetSingleSelection();
    auto* block = dynamic_cast<CGraphBlock*>(single);
    return block && IsCall(block->GetType()) ? block->GetCurrentPin() : nullptr;
}

// ---- menu, toolbar, command routing

namespace {
// The order here is the order on the toolbar, and a 0 makes a separator. A tool added here needs a
// label and a picture, and a command that can be checked must also be named in GetToolBar's check
// test.
const unsigned kToolbar[] = {kSeriesAfter, kSeriesBefore, kParallelAfter, kCoil, kBlock, kBranch, 0,
                             kNegated,     kPositive,     kNegative};
} // namespace

wxMenu* CLD2View::BuildSchemeMenu() const
{
    // A label may carry its key after a tab. "Name\tX" is shown as "Name   (X)", while
    // "Name\tCtrl+X" keeps the tab and becomes a real accelerator. With the tab kept, wxWidgets
    // would catch the plain letter for the menu before the diagram sees it.
    auto add = [](wxMenu* menu, unsigned id, wxItemKind kind = wxITEM_NORMAL) {
        wxString label = Label(id);
        // The letter keys belong to the diagram: shown, not made menu accelerators.
        if (label.Contains("\t") && !label.AfterFirst('\t').StartsWith("Ctrl"))
            label = label.BeforeFirst('\t') + "   (" + label.AfterFirst('\t') + ")";
        menu->Append(int(id), label, wxEmptyString, kind);
    };
    // Submenus belong to the menu they are appended to, so only the top menu is handed out, and
    // the caller takes it over. Nothing may delete the inner menus separately.
    auto* scheme = new wxMenu;
    auto* network = new wxMenu;
    auto* fresh = new wxMenu;
    for (unsigned id : {kNetworkTop, kNetworkBefore, kNetworkAfter, kNetworkBottom})
        add(fresh, id);
    network->AppendSubMenu(fresh, "&New");
    add(network, kLabel);
    scheme->AppendSubMenu(network, "&Network");
    auto* object = new wxMenu;
    for (unsigned id : {kSeriesAfter, kSeriesBefore, kParallelAfter, kParallelBefore})
        add(object, id);
    object->AppendSeparator();
    for (unsigned id : {kCoil, kReturn, kJump})
        add(object, id);
    object->AppendSeparator();
    for (unsigned id : {kBlock, kConstant, kVariable, kExpression, kBranch, kComment})
        add(object, id);
    scheme->AppendSubMenu(object, "New &object");
    auto* kinds = new wxMenu;
    for (unsigned id : {kOpen, kNegated, kPositive, kNegative, kSet, kReset})
        add(kinds, id, wxITEM_CHECK);
    scheme->AppendSubMenu(kinds, "&Kind");
    scheme->AppendSeparator();
    add(scheme, kEnableEnEno, wxITEM_CHECK);
    add(scheme, kIncrementPins);
    add(scheme, kDecrementPins);
    add(scheme, kSetOutputLine);
    scheme->AppendSeparator();
    add(scheme, kGrid, wxITEM_CHECK);
    add(scheme, kShowComments, wxITEM_CHECK);
    add(scheme, kInsertMoveMode, wxITEM_CHECK);
    add(scheme, kWatchMode, wxITEM_CHECK);
    scheme->AppendSeparator();
    add(scheme, kProperties);
    // Translation runs after all items are in, because it works on the finished menu tree; an item
    // appended later would keep its English text.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateMenu(scheme);
    return scheme;
}

// Passes a function that builds the menu instead of a finished menu, so a menu is made only where
// one is asked for. Without a frame a null menu bar is passed on.
void CLD2View::ShowSchemeMenu(bool show)
{
    CMainFrame* frame = Frame();
    ShowViewMenu(frame ? frame->GetMenuBar() : nullptr, kSchemeTitle, [this] { return BuildSchemeMenu(); }, show);
}

// The frame owns the bar and keeps it under its id, so a second LD2 view finds the first one's bar
// rather than making another. A new bar starts hidden; ShowToolBar decides when it appears. Null
// means there is no frame or the bar could not be made.
wxAuiToolBar* CLD2View::GetToolBar()
{
    CMainFrame* frame = Frame();
    if (!frame)
        return nullptr;
    if (wxAuiToolBar* bar = frame->FindToolBar(kBarLd2))
        return bar;
    wxAuiToolBar* bar = frame->CreateToolBar(kBarLd2, "LD2", {}, 0);
    if (!bar)
        return nullptr;
    for (unsigned id : kToolbar) {
        if (id == 0) {
            bar->AddSeparator();
            continue;
        }
        // Only the part of the label before the tab is used, so the shortcut text does not end up
        // in the tool's name and tip.
        const wxString tip = Label(id).BeforeFirst('\t');
        // These three tools show the kind of the selected contact or pin. Their update handlers
        // call Check, which requires them to be check items here.
        const bool check = id == kNegated || id == kPositive || id == kNegative;
        bar->AddTool(int(id), tip, IconOf(id).GetBitmap(wxSize(16, 16)), tip, check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    bar->Realize();
    // The pane gets its size again because the bar was empty when the frame created it; the tools
    // added since then would otherwise be cut off.
    frame->GetAuiManager().GetPane(bar).BestSize(bar->GetBestSize());
    frame->ShowToolBar(kBarLd2, false);
    return bar;
}

// Calls the frame only when the visible state really differs, so switching between two LD2 views
// does not trigger needless rearranging of the frame. GetToolBar creates the bar if needed before
// its visibility is asked.
void CLD2View::ShowToolBar(bool show)
{
    CMainFrame* frame = Frame();
    if (!frame || !GetToolBar())
        return;
    if (frame->IsToolBarVisible(kBarLd2) != show)
        frame->ShowToolBar(kBarLd2, show);
}

// Sends the command through the view's own event handling instead of calling the method. Keys and
// popup menus thus pass the same enabling test as the menu bar and toolbar.
void CLD2View::Run(unsigned id)
{
    wxCommandEvent command(wxEVT_MENU, int(id));
    ProcessEvent(command);
}

// Binds each command id to its action in one table, so a new command needs an entry here and one
// in the update list below. Commands that are in the update list but not in the table, such as
// undo or cut, are carried out by handlers bound elsewhere and only get their state here.
void CLD2View::BindCommands()
{
    const std::pair<unsigned, std::function<void()>> commands[] = {
        {kSeriesAfter, [this] { AddContact(false, true); }},
        {kSeriesBefore, [this] { AddContact(false, false); }},
        {kParallelAfter, [this] { AddContact(true, true); }},
        {kParallelBefore, [this] { AddContact(true, false); }},
        {kCoil, [this] { InsertCoil(); }},
        {kBlock, [this] { InsertBlockCommand(); }},
        {kConstant, [this] { InsertOnPin(kConstant); }},
        {kVariable, [this] { InsertOnPin(kVariable); }},
        {kExpression, [this] { InsertOnPin(kExpression); }},
        {kReturn, [this] { InsertOutput(false); }},
        {kJump, [this] { InsertOutput(true); }},
        {kBranch, [this] { InsertBranch(); }},
        {kComment, [this] { EditCommentCommand(); }},
        {kProperties, [this] { EditLadderObject(); }},
        {kOpen, [this] { SetKind(kOpen); }},
        {kNegated, [this] { SetKind(kNegated); }},
        {kPositive, [this] { SetKind(kPositive); }},
        {kNegative, [this] { SetKind(kNegative); }},
        {kSet, [this] { SetKind(kSet); }},
        {kReset, [this] { SetKind(kReset); }},
        {kNextKind, [this] { NextKind(); }},
        {kEnableEnEno, [this] { ToggleEnablePins(); }},
        {kIncrementPins, [this] { ChangeInputPins(true); }},
        {kDecrementPins, [this] { ChangeInputPins(false); }},
        {kSetOutputLine, [this] { SetOutputLine(); }},
        {kGrid, [this] { ToggleGrid(); }},
        {kShowComments, [this] { ToggleShowComments(); }},
        {kInsertMoveMode, [this] { SetEditMode(); }},
        {kWatchMode, [this] { SetWatchMode(); }},
        {kLabel, [this] {
             ClearHighlight();
             if (CGraphManager* engine = GetEngine(); engine && engine->GetActiveNetwork())
                 EditNetworkLabel(engine->GetActiveNetwork());
         }},
    };
    for (const auto& [id, run] : commands) {
        // `id` and `run` are copied into the handler because the table is local and gone when this
        // method returns. They are named again in the capture since C++17 does not let a lambda
        // capture a structured binding directly.
        Bind(wxEVT_MENU, [this, id = id, run = run](wxCommandEvent&) {
            // Tested again at the moment of running: a key press reaches this through Run without
            // any menu item that could have been greyed out. A command that is not enabled does
            // nothing.
            if (Enabling(id, GatherFacts()).enabled)
                run();
        }, int(id));
    }
    // Enabling and check marks of every command of the table (the base view's own handlers of the shared ids,
    // bound before these, are not reached).
    for (unsigned id : {kSeriesAfter, kSeriesBefore, kParallelAfter, kParallelBefore, kCoil, kBlock, kConstant,
                        kVariable, kExpression, kReturn, kJump, kBranch, kComment, kProperties, kOpen, kNegated,
                        kPositive, kNegative, kSet, kReset, kNextKind, kEnableEnEno, kIncrementPins, kDecrementPins,
                        kSetOutputLine, kNetworkTop, kNetworkBefore, kNetworkAfter, kNetworkBottom, kLabel, kUndo,
                        kRedo, kCut, kCopy, kPaste, kGrid, kShowComments, kInsertMoveMode, kWatchMode}) {
        // Enables for all ids but calls Check just for the checkable ones, because wxWidgets does
        // not allow a normal menu item to be checked. A new check item has to be added to this
        // condition as well as to the menu.
        Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) {
            const State state = CommandState(id);
            event.Enable(state.enabled);
            if (id == kOpen || id == kNegated || id == kPositive || id == kNegative || id == kSet || id == kReset ||
                id == kEnableEnEno || id == kGrid || id == kShowComments || id == kInsertMoveMode || id == kWatchMode)
                event.Check(state.checked);
        }, int(id));
    }
    // Delete also works with no object selected when the network's header is, because
    // DeleteSelection then removes the whole network. In a read-only document it stays off.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        const Facts f = GatherFacts();
        event.Enable(!f.readOnly && (f.selected > 0 || f.headerSelected));
    }, int(kDelete));
    // "Properties" of the block menu (and the base view's command): the object's editor as a double click opens
    // it, so that what it changes reaches the model.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection()))
            EditObject(block, {0, 0});
    }, int(graphmsg::kCmdObjectProperties));
    // Watch, debug window, refactoring and go to symbol: the frame's commands, enabled as the frame says.
    for (int id : {kCmdAddToWatch, kCmdAddToDebug, kCmdRefactoring, kCmdGoToSymbol}) {
        Bind(wxEVT_MENU, [this, id](wxCommandEvent& event) {
            wxWindow* frame = FrameWindow();
            // The event is skipped in three cases so that the frame's own handler gets it: while
            // it is being handed over already, without a frame, and while the focus is outside the
            // canvas. Without the first test a command with the same id on both sides would keep
            // coming back here.
            if (g_handingToFrame || !frame || !FocusInCanvas()) {
                event.Skip();
                return;
            }
            wxCommandEvent command(wxEVT_MENU, FrameCommandOf(id));
            command.SetEventObject(frame);
            // ProcessEvent runs the frame's handler before it returns, so the flag covers exactly
            // that call. It must be cleared right after; left set, this view would pass on the
            // four commands from then on and never handle them.
            g_handingToFrame = true;
            frame->GetEventHandler()->ProcessEvent(command);
            g_handingToFrame = false;
        }, id);
        Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) {
            wxWindow* frame = FrameWindow();
            // The frame's own menu while another window has the focus: the frame's handlers alone.
            if (g_handingToFrame || !FocusInCanvas()) {
                event.Skip();
                return;
            }
            // The frame is asked with an update event of its own id, and the answer is copied to
            // this view's command. For add to watch, 33384 here is enabled when the frame enables
            // 32959.
            wxUpdateUIEvent asked(FrameCommandOf(id));
            asked.SetEventObject(frame);
            g_handingToFrame = true;
            // The frame must both handle the event and set a state. GetEnabled alone is not
            // enough, as an event nobody answered would tell nothing about the command.
            bool answered = frame && frame->GetEventHandler()->ProcessEvent(asked) && asked.GetSetEnabled();
            g_handingToFrame = false;
            // Refactoring and go to symbol ask the canvas (ISymbolAtFocus, GetSymbolAtCaret below) for the symbol;
            // with none named the frame's refactoring would take the project tree's object: off for such objects.
            if (answered && (id == kCmdRefactoring || id == kCmdGoToSymbol)) {
                std::wstring name, expression;
                CPlcObject* scope = nullptr;
                answered = GetSymbolAtCaret(name, scope, expression);
            }
            event.Enable(answered && asked.GetEnabled());
        }, id);
    }
    // The called block's source and the PLC object's properties as the FBD view opens them.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CFBDView::OpenObjectSourceOf(*this); }, kCmdOpenSource);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CFBDView::ShowPlcObjectPropertiesOf(*this); },
         kCmdPlcObjectProperties);
    // Needs one selected object with a text that is a function block, function or method call.
    // Operators are calls too, but are left out here.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        CGraphObj* single = GetSingleSelection();
        const int type = single ? single->GetType() : 0;
        event.Enable(single && !single->GetText().empty() &&
                     (type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_METHOD));
    }, kCmdOpenSource);
    // Looks at the first selected object instead of requiring a single one, so the command remains
    // available with several objects selected. An object without text names nothing and disables
    // it.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        CGraphManager* engine = GetEngine();
        CGraphObj* first = engine && engine->GetSelectionCount() > 0 ? engine->GetSelected(0) : nullptr;
        event.Enable(first && !first->GetText().empty());
    }, kCmdPlcObjectProperties);
}

bool CLD2View::FocusInCanvas() const
{
    // The popups' tests run without the focus; a popup is shown only over the view.
    if (s_popupHook)
        return true;
    // Walks up from the focused window, so focus in a network's grid or any other child of the
    // canvas counts. When no window has the focus, the loop does not run and the answer is false.
    for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
        if (window == GetCanvas())
            return true;
    return false;
}

// Answers the frame's questions about the selected object; other messages go to the base class.
// The result is 1 when the string behind lParam was filled and 0 when there is no string, no
// single selection or no text. The context message gives the name of the document's POU rather
// than that of the object.
std::intptr_t CLD2View::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != kMsgGetSelWord && message != graphmsg::WM_APP_GETSELCONTEXT)
        return CGraphView::OnFrameMessage(message, wParam, lParam);
    auto* text = reinterpret_cast<std::wstring*>(lParam);
    CGraphObj* single = GetSingleSelection();
    if (!text || !single)
        return 0;
    if (message == kMsgGetSelWord) {
        // A function block call is watched by its instance; a variable, function or method by its name.
        auto* block = dynamic_cast<CGraphBlock*>(single);
        *text = block && single->GetType() == FBDOBJ_FUNCTIONBLOCK ? block->GetDisplayText() : single->GetText();
    } else {
        CGraphDoc* doc = GetGraphDoc();
        CPlcObject* pou = doc ? doc->GetPLCObject() : nullptr;
        *text = pou ? pou->GetName() : std::wstring();
    }
    return text->empty() ? 0 : 1;
}

bool CLD2View::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    // The kinds of object the base view takes as naming a symbol, named as the watch names them.
    if (!CGraphView::GetSymbolAtCaret(name, scope, expression))
        return false;
    // The base class decides whether there is a symbol and sets scope and expression; only the
    // name is replaced. For a function block call that makes it the displayed instance text. With
    // an empty word the base class's name stays.
    std::wstring word;
    if (OnFrameMessage(kMsgGetSelWord, 0, reinterpret_cast<std::intptr_t>(&word)) && !word.empty())
        name = word;
    return true;
}

// ---- commands

bool CLD2View::AddContact(bool parallel, bool after)
{
    // Finds the place for a new contact in three steps: it collects the facts, lets
    // ContactInsertion choose a kind of target, and turns that answer into a model object. The
    // document then inserts in series or in parallel. Only the regrouping case changes the model
    // before the insert.
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"contact without document or engine");
        return false;
    }
    CNetworkWnd* network = engine->GetActiveNetwork();
    CPlcLD2Network* model = engine->GetModelNetwork(network);
    if (!model)
        return false;
    const Facts facts = GatherFacts();
    CommonGroup group = CommonGroup::None;
    // Stays true only while every operand of the common group is selected. Together with the
    // group's type it lets the rules tell a selected whole group from a selected part of it.
    bool all = true;
    auto* common = dynamic_cast<CPlcLD2Group*>(engine->GetCommonGroup());
    if (common) {
        group = common->GetType() == FBDOBJ_PARALLEL ? CommonGroup::Parallel : CommonGroup::Series;
        for (CPlcLD2Object* operand : common->GetOperands())
            all = all && engine->IsSelectedModel(operand);
    }
    const Insertion at = ContactInsertion(facts, parallel, after, group, all);
    CPlcLD2Object* target = nullptr;
    CGraphObj* single = GetSingleSelection();
    switch (at.target) {
    case Target::Stop:
        return false;
    case Target::SelectedModel:
        target = LD2ModelOf(single);
        break;
    case Target::BlockInputPin:
        if (auto* pin = dynamic_cast<CLD2GraphPin*>(SelectedBlockPin()))
            target = pin->GetModelPin();
        break;
    case Target::ParentAfter:
        target = LD2ModelOf(single) ? LD2ModelOf(single)->GetParent() : nullptr;
        break;
    case Target::ParallelFirstBranch:
        target = common && !common->GetOperands().empty() ? common->GetOperands().front() : nullptr;
        break;
    case Target::SeriesWholeGroup:
    case Target::SeriesSubGroup: {
        // The group gets a new identity; some of its operands only: they go into a new inner group (in their
        // order, where the last of them stood).
        common->SetID(model->GetNextID());
        if (at.target == Target::SeriesWholeGroup) {
            target = common;
            break;
        }
        // The selected operands are copied out first, because moving them below changes the very
        // list they come from. Walking the group's operands, not the selection, keeps them in
        // ladder order whatever order they were clicked in.
        std::vector<CPlcLD2Object*> taken;
        for (CPlcLD2Object* operand : common->GetOperands())
            if (engine->IsSelectedModel(operand))
                taken.push_back(operand);
        if (taken.empty())
            return false;
        // Indexes are read while all operands are still in place. With A B C D and B and C
        // selected, `last` is 2 and one taken operand lies before it, so the inner group goes to 2
        // - 1 = 1 and the result is A, (B C), D.
        const int last = common->IndexOf(taken.back());
        auto* inner = new CPlcLD2And;
        inner->SetID(model->GetNextID());
        int removedBefore = 0;
        for (CPlcLD2Object* operand : taken)
            removedBefore += common->IndexOf(operand) < last ? 1 : 0;
        // Each operand leaves the outer group, enters the inner one and gets it as parent, so that
        // the list and the parent pointer agree again for every operand moved.
        for (CPlcLD2Object* operand : taken) {
            common->RemoveOperand(operand);
            inner->AddOperand(operand);
            operand->SetParent(inner);
        }
        // The last taken operand is gone too: the new group stands where it stood.
        common->AddOperand(inner, last - removedBefore);
        inner->SetParent(common);
        target = inner;
        break;
    }
    case Target::Junction:
        target = LD2ModelOf(GetHighlightedJunction());
        break;
    // No object is named here; the null target leaves the choice of the place to the document's
    // insert method.
    case Target::FirstAssignment:
        target = nullptr;
        break;
    }
    // The insert methods take 0 for a place before the target and 1 for after it. The rules'
    // answer is used rather than the parameter `after`, because they may choose another side for
    // the target they picked.
    const int position = at.after ? 1 : 0;
    return parallel ? doc->InsertParallelContact(network, target, position)
                    : doc->InsertSeriesContact(network, target, position, nullptr);
}

// The selected object's model, or null without a single selection, is the target. The last
// argument is a variable name: InsertProjectObject gives one when a variable is dropped, while a
// command starts without it.
bool CLD2View::InsertCoil()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || IsReadOnly())
        return false;
    return doc->InsertCoil(engine->GetActiveNetwork(), LD2ModelOf(GetSingleSelection()), nullptr);
}

bool CLD2View::InsertOutput(bool jump)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || IsReadOnly())
        return false;
    CPlcLD2Object* target = LD2ModelOf(GetSingleSelection());
    return jump ? doc->InsertJump(engine->GetActiveNetwork(), target)
                : doc->InsertReturn(engine->GetActiveNetwork(), target);
}

// A selected object wins over a highlighted junction; the junction is tried only when the
// selection gives no model object. Both may be missing, and the document then receives a null
// target.
bool CLD2View::InsertBranch()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || IsReadOnly())
        return false;
    CPlcLD2Object* target = LD2ModelOf(GetSingleSelection());
    if (!target)
        target = LD2ModelOf(GetHighlightedJunction());
    return doc->InsertBranch(engine->GetActiveNetwork(), target);
}

// Puts a constant, variable or expression on the selected block's current pin. Any other command
// id is refused, as is a block without a current pin.
bool CLD2View::InsertOnPin(unsigned command)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    auto* pin = dynamic_cast<CLD2GraphPin*>(SelectedBlockPin());
    if (!doc || !engine || !pin || IsReadOnly())
        return false;
    // GetSingleSelection needs no null test here: SelectedBlockPin gave a pin, which it does only
    // for a single selected call.
    CNetworkWnd* network = GetSingleSelection()->GetNetwork();
    switch (command) {
    case kConstant: return doc->InsertConstant(network, pin->GetModelPin());
    case kVariable: return doc->InsertVariable(network, pin->GetModelPin(), nullptr);
    case kExpression: return doc->InsertExpression(network, pin->GetModelPin());
    default: return false;
    }
}

// Serves two kinds of object with the same commands. On a contact or coil it changes the kind;
// otherwise it sets or clears the negation of the selected block's pin. It returns false without
// marking the document modified when the command does not fit or the state is already the wanted
// one.
bool CLD2View::SetKind(unsigned command)
{
    CLD2Doc* doc = GetLD2Doc();
    if (!doc || IsReadOnly())
        return false;
    CGraphObj* single = GetSingleSelection();
    if (auto* element = dynamic_cast<CLDGraphBlock*>(single)) {
        // A negative result means that the command has no kind for this element; contacts and
        // coils differ in what they accept. Choosing the kind already set is not a change either.
        const int kind = KindFor(command, single->GetType() == FBDOBJ_COIL);
        if (kind < 0 || kind == element->GetKind())
            return false;
        element->SetKind(kind);
        KindChanged(*doc, *element);
        return true;
    }
    auto* pin = dynamic_cast<CLD2GraphPin*>(SelectedBlockPin());
    // 0 means that the command says nothing about a pin, 2 asks for a negated pin and other values
    // for a plain one. A negated pin that gets a 2 is left alone by the comparison below.
    const int negation = PinNegationFor(command);
    if (!pin || !pin->GetModelPin() || negation == 0)
        return false;
    CPlcLD2Pin* model = pin->GetModelPin();
    if (model->IsNegated() == (negation == 2))
        return false;
    model->SetNegated(negation == 2);
    auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection());
    CNetworkWnd* network = block ? block->GetNetwork() : nullptr;
    CPlcLD2Object* box = LD2ModelOf(block);
    const std::wstring pinName = model->GetPinName();
    // The model changed: laid out again (the pin's circle) with the same box and pin selected.
    doc->SetModifiedFlag(true);
    RebuildNetwork(network, box);
    // After the rebuild the block and its pins are looked up again through the model, because the
    // earlier drawn pin may be gone. The model pin did not change, so comparing with it finds the
    // right one and the user can go on working on the same pin.
    if (CGraphBlock* again = LD2Engine()->FindBlockOfModel(network, box))
        for (CGraphPin* candidate : again->GetAllPins())
            if (auto* ld2 = dynamic_cast<CLD2GraphPin*>(candidate); ld2 && ld2->GetModelPin() == model)
                again->SetCurrentPin(candidate);
    return true;
}

bool CLD2View::NextKind()
{
    CLD2Doc* doc = GetLD2Doc();
    CGraphObj* single = GetSingleSelection();
    auto* element = dynamic_cast<CLDGraphBlock*>(single);
    if (!doc || !element || IsReadOnly())
        return false;
    // The ld2view:: prefix is required: inside the class the plain name means this method, not the
    // rule function. The rule gets the object's type and present kind and names the one that
    // follows.
    element->SetKind(ld2view::NextKind(single->GetType() == FBDOBJ_COIL, element->GetKind()));
    KindChanged(*doc, *element);
    return true;
}

bool CLD2View::ToggleEnablePins()
{
    CLD2Doc* doc = GetLD2Doc();
    CGraphObj* single = GetSingleSelection();
    auto* box = dynamic_cast<CPlcLD2ExeObject*>(LD2ModelOf(single));
    if (!doc || !box || IsReadOnly())
        return false;
    // Removes EN/ENO when present and adds them otherwise. Either step can refuse, and then the
    // document is neither marked modified nor laid out again.
    const bool done = box->HasEnablePins() ? box->RemoveEnablePins() : box->AddEnablePins();
    if (!done)
        return false;
    doc->SetModifiedFlag(true);
    RebuildNetwork(single->GetNetwork(), box);
    return true;
}

// Leaves the test of whether the block can take or lose an input, and the change itself, to the
// document. The view only makes sure that one object is selected and editing is allowed.
bool CLD2View::ChangeInputPins(bool increase)
{
    CLD2Doc* doc = GetLD2Doc();
    CGraphObj* single = GetSingleSelection();
    if (!doc || !single || IsReadOnly())
        return false;
    return increase ? doc->AddInputPin(single->GetNetwork(), LD2ModelOf(single))
                    : doc->RemoveInputPin(single->GetNetwork(), LD2ModelOf(single));
}

bool CLD2View::SetOutputLine()
{
    CLD2Doc* doc = GetLD2Doc();
    CGraphObj* single = GetSingleSelection();
    auto* pin = dynamic_cast<CLD2GraphPin*>(SelectedBlockPin());
    if (!doc || !single || !pin || IsReadOnly())
        return false;
    return doc->SetOutputLine(single->GetNetwork(), LD2ModelOf(single), pin->GetModelPin());
}

// The grid is a display setting, so it is allowed in read-only documents and does not mark the
// document modified. It is saved to the profile at once. Nothing moves, so the networks are
// repainted without a new layout.
bool CLD2View::ToggleGrid()
{
    CLD2Manager* engine = LD2Engine();
    if (!engine)
        return false;
    engine->GetSettings().m_gridView = !engine->GetSettings().m_gridView;
    engine->GetSettings().Save(qe::Profile::Application());
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
    return true;
}

// Like the grid a saved display setting, but comments take up rows in the networks. Repainting is
// not enough, so all networks are laid out again.
bool CLD2View::ToggleShowComments()
{
    CLD2Manager* engine = LD2Engine();
    if (!engine)
        return false;
    engine->SetShowComments(!engine->GetShowComments());
    qe::Profile::Application().WriteInt(L"Settings", ld2::kShowCommentsValue, engine->GetShowComments() ? 1 : 0);
    RebuildAll();
    return true;
}

void CLD2View::ShowMessage(unsigned number)
{
    if (s_messageHook) {
        s_messageHook(number);
        return;
    }
    if (CGraphObjectDialogs* dialogs = GetGraphObjectDialogs())
        dialogs->ShowMessage(GetCanvas(), number, true);
}

// Gets a project object from the hook or the browse dialog and hands it to InsertProjectObject,
// which also serves drops from outside. The `&&` makes sure that a null choice never gets there.
bool CLD2View::InsertBlockCommand()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || IsReadOnly())
        return false;
    CPlcObject* chosen = nullptr;
    if (s_browseHook) {
        chosen = s_browseHook();
    } else if (CGraphObjectDialogs* dialogs = GetGraphObjectDialogs()) {
        chosen = dialogs->BrowseObject(GetCanvas(), doc, 110, 2);
    }
    return chosen && InsertProjectObject(engine->GetActiveNetwork(), chosen);
}

// Finds the model object to insert at and the side of it. It collects facts, lets
// ComputeInsertionPoint choose the source and looks up the object for that choice. True is
// returned only with a non-null target, so callers may use the target without a further test.
bool CLD2View::GetInsertionPoint(CNetworkWnd* network, CPlcLD2Object*& target, bool& after)
{
    CLD2Manager* engine = LD2Engine();
    target = nullptr;
    after = true;
    if (!engine || !network)
        return false;
    PointFacts facts;
    CGraphObj* from = nullptr;
    // A drop target counts only in the network that is being inserted into, and then the selection
    // is not looked at. This lets a drag show its place while the dragged objects remain selected.
    if (m_dropTarget && m_dropTarget->GetNetwork() == network) {
        facts.dropTarget = true;
        auto* junction = dynamic_cast<CCrossConnection*>(m_dropTarget);
        facts.dropJunction = junction && LD2ModelOf(junction);
        facts.dropAtLeftEnd = junction && AtLeftEnd(junction);
        from = m_dropTarget;
    } else {
        facts.selected = engine->GetSelectionCount();
        if (facts.selected == 1)
            from = engine->GetSelected(0);
    }
    auto* block = dynamic_cast<CGraphBlock*>(from);
    // For a drop, HitTestDropTarget has set the current pin to the one under the pointer; for a
    // command it is the pin the user clicked. Both cases can therefore be read in the same way
    // here.
    auto* pin = block && IsCall(block->GetType()) ? dynamic_cast<CLD2GraphPin*>(block->GetCurrentPin()) : nullptr;
    facts.block = block && IsCall(block->GetType());
    facts.blockPin = pin != nullptr;
    facts.blockPinInput = pin && pin->GetModelPin() && pin->GetModelPin()->IsInput();
    // The highlighted junction is ignored when it lies in another network, because the target has
    // to belong to the network passed in.
    if (CCrossConnection* junction = GetHighlightedJunction(); junction && junction->GetNetwork() == network) {
        facts.junction = true;
        facts.junctionHasModel = LD2ModelOf(junction) != nullptr;
        facts.junctionAtLeftEnd = AtLeftEnd(junction);
    }
    const InsertionPoint at = ComputeInsertionPoint(facts);
    after = at.after;
    switch (at.from) {
    case PointFrom::Fail:
        return false;
    case PointFrom::DropTarget:
    case PointFrom::Selected:
        // When the rules ask for the pin, the model pin itself is the target, so callers can
        // recognise it with a cast to CPlcLD2Pin. Otherwise the whole object is the target.
        target = at.pin && pin ? static_cast<CPlcLD2Object*>(pin->GetModelPin()) : LD2ModelOf(from);
        break;
    case PointFrom::Junction:
        target = LD2ModelOf(GetHighlightedJunction());
        break;
    case PointFrom::FirstAssignment: {
        CPlcLD2Network* model = engine->GetModelNetwork(network);
        target = model ? ld2::FindAssignment(model, nullptr) : nullptr;
        break;
    }
    }
    return target != nullptr;
}

// Inserts any project object the user browsed for or dropped. The place is found first, then the
// object's type decides what else to ask: an instance name, a method, or how a variable should
// appear. The small functions below share the place and are combined by the cases, and a false
// from any of them ends the insert with the model untouched.
bool CLD2View::InsertProjectObject(CNetworkWnd* network, CPlcObject* object)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || !object) {
        ProgramError(kSource, __LINE__, L"project object without document, engine or object");
        return false;
    }
    if (IsReadOnly() || !network)
        return false;
    CPlcLD2Object* target = nullptr;
    bool after = true;
    const bool found = GetInsertionPoint(network, target, after);
    // The drop target is released as soon as the place is known, also when none was found. The
    // dialogs and the new layout that follow must not meet a marked object from the drag.
    ForgetDropTarget();
    if (!found)
        return false;
    const int position = after ? 1 : 0;
    CPlcObject* pou = doc->GetPLCObject();
    auto* targetPin = dynamic_cast<CPlcLD2Pin*>(target);
    // A function block: "THIS" in one of its own methods, else an instance name not yet used on the network.
    auto instanceFor = [&](CPlcObject* type, std::wstring& name) -> bool {
        // Inside a method of block type X, inserting X means the block itself: the name is THIS
        // and nobody is asked. Outside, MethodOwner gives null, which never equals the type.
        if (MethodOwner(pou) == type) {
            name = L"THIS";
            return true;
        }
        name.clear();
        if (s_instanceHook)
            return s_instanceHook(type->GetName(), name) && !name.empty();
        CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
        const wxPoint mouse = wxGetMousePosition();
        return dialogs && dialogs->EditInstanceName(GetCanvas(), doc, type->GetName(), name, mouse.x, mouse.y) &&
               !name.empty();
    };
    // Compares instance names of function block boxes on this one network. Method calls are not
    // checked, since one instance may have several of its methods called on the same network.
    auto usedOnNetwork = [&](const std::wstring& name) {
        for (CGraphBlock* block : *engine->GetBlockList(network))
            if (block->GetType() == FBDOBJ_FUNCTIONBLOCK)
                if (auto* box = dynamic_cast<CPlcLD2ExeObject*>(LD2ModelOf(block)); box && box->GetInstanceName() == name)
                    return true;
        return false;
    };
    // A type with methods: the method list (1435); false when it was cancelled. `method` stays null when the
    // type itself was chosen (offered for function blocks only).
    auto chooseMethod = [&](CPlcObject* type, bool offerType, const std::wstring& name, CPlcObject*& method) -> bool {
        method = nullptr;
        if (!HasMethods(type))
            return true;
        CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
        return dialogs && dialogs->ChooseMethod(GetCanvas(), type, offerType, name == L"THIS", name, method);
    };
    auto insertMethod = [&](CPlcObject* method, CPlcObject* owner, const std::wstring& name, bool declare) -> bool {
        if (!doc->InsertMethod(network, target, position, method, name))
            return false;
        // The instance is declared only after the insert succeeded, so a refused insert leaves no
        // unused declaration. THIS names the block itself and is never declared.
        if (declare && name != L"THIS")
            doc->DeclareInstance(owner->GetName(), name);
        return true;
    };
    auto insertBlock = [&](CPlcObject* type, const std::wstring& name, bool declare) -> bool {
        // The duplicate test comes before anything is inserted. THIS is exempt because it is not
        // an instance name of its own.
        if (name != L"THIS" && usedOnNetwork(name)) {
            ShowMessage(kDuplicateInstance);
            return false;
        }
        auto* program = dynamic_cast<CPlcProgram*>(type);
        if (!program)
            return false;
        if (!doc->InsertFunctionBlock(network, target, position, program, name))
            return false;
        if (declare && name != L"THIS")
            doc->DeclareInstance(type->GetName(), name);
        return true;
    };
    switch (object->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK: {
        std::wstring name;
        if (!instanceFor(object, name))
            return false;
        CPlcObject* method = nullptr;
        if (!chooseMethod(object, true, name, method))
            return false;
        // A chosen method gives a method call, no method gives the block itself. Both need an
        // instance, and it is declared in either case because the user has just named it.
        return method ? insertMethod(method, object, name, true) : insertBlock(object, name, true);
    }
    case PLCOBJ_FUNCTION:
        return dynamic_cast<CPlcProgram*>(object) &&
               doc->InsertFunction(network, target, position, static_cast<CPlcProgram*>(object));
    case PLCOBJ_OPERATOR:
        return doc->InsertOperator(network, target, position, static_cast<CPlcOperator*>(object));
    case PLCOBJ_METHOD: {
        // A method needs an instance of the block it belongs to, so it is the owner, not the
        // method, that decides about the name and the declaration. A method without an owner
        // cannot be inserted.
        CPlcObject* owner = static_cast<CPlcMethod*>(object)->GetFunctionBlock();
        if (!owner)
            return false;
        std::wstring name;
        if (!instanceFor(owner, name))
            return false;
        return insertMethod(object, owner, name, true);
    }
    case PLCOBJ_VAR: {
        auto* variable = static_cast<CPlcVar*>(object);
        CPlcObject* base = variable->GetBaseObject();
        // When the variable carries no resolved type object but is of a derived type with a name,
        // the type is searched by that name as seen from the current POU. Without a manager `base`
        // stays null and the variable is treated as a plain one.
        if (!base && variable->GetTypeClass() == TYVAR_DERIVED && !variable->GetTypeName().empty())
            if (CPrjManager* manager = Manager())
                base = manager->FindObj(variable->GetTypeName().c_str(), nullptr, pou, 0x40040, true);
        // Dropped on a pin, an instance falls through to the plain variable handling below, where
        // it can become the pin's value. Anywhere else it stands for a call.
        if (base && base->GetObjType() == PLCOBJ_FUNCTIONBLOCK && !targetPin) {
            // The instance exists: its method or the block itself, nothing declared.
            CPlcObject* method = nullptr;
            if (!chooseMethod(base, true, variable->GetName(), method))
                return false;
            return method ? insertMethod(method, base, variable->GetName(), false)
                          : insertBlock(base, variable->GetName(), false);
        }
        if (base && base->GetObjType() == PLCOBJ_INTERFACE) {
            // An interface variable: one of its methods called on it; without one it can only sit on a pin.
            CPlcObject* method = nullptr;
            if (!chooseMethod(base, false, variable->GetName(), method))
                return false;
            if (method)
                return insertMethod(method, base, variable->GetName(), false);
            // Accepts a pin or a variable box that already sits on a pin; in the second case the
            // box's parent is the pin. Any other target is refused, because an interface reference
            // on its own is neither a contact nor a call.
            CPlcLD2Pin* pin = targetPin ? targetPin : dynamic_cast<CPlcLD2Pin*>(target->GetParent());
            if (!pin || (!targetPin && target->GetType() != FBDOBJ_VARIABLE))
                return false;
            return doc->InsertVariable(network, pin, variable->GetName().c_str());
        }
        VariableDropFacts facts;
        facts.isBool = IsBoolVariable(variable);
        facts.targetPin = targetPin != nullptr;
        if (targetPin) {
            facts.pinInput = targetPin->IsInput();
            facts.pinBool = targetPin->IsBool();
            facts.pinOutputLine = targetPin->HasOutputLine();
        }
        // True when the drop landed on a variable box whose parent is a pin. The pin can then be
        // reached through the box, which the PinVariable case below depends on.
        facts.targetPinValue = target->GetType() == FBDOBJ_VARIABLE && dynamic_cast<CPlcLD2Pin*>(target->GetParent());
        facts.targetOutput = target->GetType() == FBDOBJ_COIL || target->GetType() == FBDOBJ_JUMP ||
                             target->GetType() == FBDOBJ_RETURN;
        const std::wstring& name = variable->GetName();
        switch (ForVariable(facts)) {
        case VariableDrop::Nothing:
            return false;
        case VariableDrop::Coil:
            return doc->InsertCoil(network, target, name.c_str());
        case VariableDrop::SeriesContact:
            return doc->InsertSeriesContact(network, target, position, name.c_str());
        case VariableDrop::ContactBeforePin:
            // Uses position 0 instead of the computed one: the contact goes in front of the pin
            // whichever side the insertion point gave.
            return doc->InsertSeriesContact(network, target, 0, name.c_str());
        case VariableDrop::PinVariable:
            // The static_cast relies on ForVariable answering PinVariable only when the target is
            // a pin or a value box on one. If that rule changes, this cast has to change with it.
            return doc->InsertVariable(network, targetPin ? targetPin : static_cast<CPlcLD2Pin*>(target->GetParent()),
                                       name.c_str());
        }
        return false;
    }
    default:
        return false;
    }
}

// Opens the editor for the first selected contact or coil and writes the result to the model. The
// return value tells whether something changed; cancelling, forcing a value on line and confirming
// the same values all give false.
bool CLD2View::EditLadderObject()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || engine->GetSelectionCount() == 0)
        return false;
    CGraphObj* object = engine->GetSelected(0);
    auto* element = dynamic_cast<CLDGraphBlock*>(object);
    if (!element)
        return false;
    // On line the object's variable is forced; an object without a watch item opens nothing.
    if (IsLiveDebug()) {
        ForceValue(element);
        return false;
    }
    // Name and kind are kept for two purposes: to see afterwards whether anything changed, and to
    // put the element back when the document is read-only.
    const std::wstring before = element->GetText();
    const int kindBefore = element->GetKind();
    std::wstring name = before;
    int kind = kindBefore;
    bool ok = false;
    if (s_objectDialogHook) {
        ok = s_objectDialogHook(name, kind);
        if (ok) {
            element->SetText(name);
            element->SetKind(kind);
        }
    } else {
        CLDDlgObjProp dialog(GetCanvas(), doc->GetPLCObject(), Manager(), doc, element, doc->GetLocalSymbols(false));
        ok = dialog.RunModal() == wxID_OK;
        if (ok)
            element->SetKind(dialog.GetKind());
    }
    CNetworkWnd* network = object->GetNetwork();
    if (!ok || IsReadOnly()) {
        // The dialog can be opened in a read-only document too. Whatever it set on the drawn
        // element is undone here, before the model has seen it.
        if (IsReadOnly()) {
            element->SetText(before);
            element->SetKind(kindBefore);
        }
        if (network)
            network->InvalidateArea(nullptr);
        return false;
    }
    if (element->GetText() == before && element->GetKind() == kindBefore)
        return false;
    // Passed only with a real change in an editable document, so the model is written once and the
    // modified flag is never set for nothing.
    element->SyncToModel();
    CPlcLD2Object* model = LD2ModelOf(object);
    doc->SetModifiedFlag(true);
    if (element->GetText() != before) {
        RebuildNetwork(network, model); // the name's width changes the layout
    } else if (network) {
        element->Relayout(network);
        network->InvalidateArea(nullptr);
    }
    return true;
}

// Opens the force dialog for a contact or coil while live values are on. True means that the
// dialog or the hook ran, not that a value was forced. A block without a watch item gives a
// negative index and is refused.
bool CLD2View::ForceValue(CGraphBlock* block)
{
    if (!block || !IsLiveDebug() || (block->GetType() != FBDOBJ_CONTACT && block->GetType() != FBDOBJ_COIL))
        return false;
    CGraphWatchIntf* watch = LiveWatch();
    const int item = watch ? watch->FindItem(block) : -1;
    if (item < 0)
        return false;
    // The dialog writes the variable: it shows the variable's value, not the state a negated contact draws.
    const std::wstring text = watch->GetVarText(item);
    // The comparison binds first, so "TRUE" and "1" give TRUE, and any other text, an empty one
    // included, gives FALSE as the dialog's starting value.
    const std::wstring value = text == L"TRUE" || text == L"1" ? L"TRUE" : L"FALSE";
    if (s_forceHook) {
        s_forceHook(block->GetText(), value, item);
        return true;
    }
    CMainFrame* frame = Frame();
    CWatchManager* manager = frame ? frame->GetWatchManager() : nullptr;
    if (!manager)
        return false;
    CDlgForceValue dialog(GetCanvas(), manager, block->GetText(), value, item);
    dialog.ShowModal();
    return true;
}

bool CLD2View::EditCommentCommand()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"comment without document or engine");
        return false;
    }
    CNetworkWnd* network = engine->GetActiveNetwork();
    CPlcLD2Network* model = engine->GetModelNetwork(network);
    if (IsReadOnly() || !model)
        return false;
    // The comment belongs to the network unless comments are shown and exactly one object with a
    // model is selected. While they are hidden, a comment on an object could not be seen after
    // editing, so the command goes to the network.
    CPlcLD2Object* owner = model;
    if (engine->GetShowComments() && engine->GetSelectionCount() == 1)
        if (CPlcLD2Object* selected = LD2ModelOf(engine->GetSelected(0)))
            owner = selected;
    return EditCommentOf(network, owner);
}

bool CLD2View::EditCommentOf(CNetworkWnd* network, CPlcLD2Object* owner)
{
    // Edits the comment of a network or of an object. The dialog works on a drawn comment, while
    // the text that counts is the owner's: it is read before and written only after a real change.
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
    if (!doc || !engine || !network || !owner || !dialogs || IsReadOnly())
        return false;
    // The owner's comment block when one is drawn; else a new one only for the dialog (nothing is placed: when
    // the dialog is cancelled nothing stays behind).
    CGraphComment* shown = nullptr;
    for (CGraphBlock* block : *engine->GetBlockList(network))
        if (block->GetType() == FBDOBJ_COMMENT && LD2ModelOf(block) == owner)
            shown = dynamic_cast<CGraphComment*>(block);
    // Owns the temporary comment until the method returns, so it is freed on each way out. When a
    // drawn comment exists, this stays empty and `edited` points at the drawn one, which the
    // network owns.
    std::unique_ptr<CGraphComment> fresh;
    CGraphComment* edited = shown;
    if (!edited) {
        fresh = std::make_unique<CGraphComment>();
        fresh->SetText(owner->GetComment());
        edited = fresh.get();
    }
    const std::wstring before = owner->GetComment();
    // Compared in the line-feed form because the owner stores that form; comparing other line
    // endings could report a change where there is none. The repaint covers a drawn comment the
    // dialog may have touched.
    if (!dialogs->EditComment(GetCanvas(), edited) || edited->GetTextLF() == before) {
        network->InvalidateArea(nullptr);
        return false;
    }
    owner->SetComment(edited->GetTextLF());
    doc->SetModifiedFlag(true);
    // The comment's rows change the layout (an object's comment stands above it).
    RebuildNetwork(network, owner == engine->GetModelNetwork(network) ? nullptr : owner);
    return true;
}

// The dialog changes the block, and this method works out whether anything relevant differs:
// EN/ENO, the instance name or the negation of a pin. Only then is the document marked modified
// and the network laid out.
bool CLD2View::EditBlockProperties(CGraphBlock* block)
{
    CLD2Doc* doc = GetLD2Doc();
    CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
    auto* box = dynamic_cast<CPlcLD2ExeObject*>(LD2ModelOf(block));
    if (!doc || !dialogs || !box || IsReadOnly())
        return false;
    if (GetSingleSelection() != block)
        SelectLD2(block, false);
    const bool enEno = box->HasEnablePins();
    const std::wstring instance = box->GetInstanceName();
    // Records the negation of all inputs, then of all outputs, in order. Comparing whole vectors
    // also notices a changed number of pins, for example {false, true} against {false, true,
    // false}.
    std::vector<bool> negated;
    for (const auto* pins : {&box->GetInputPins(), &box->GetOutputPins()})
        for (const CPlcLD2Pin* pin : *pins)
            negated.push_back(pin->IsNegated());
    if (!dialogs->EditBlockProperties(GetCanvas(), doc, block))
        return false;
    // The dialog worked on the drawn block, so its values are moved to the model before the model
    // is read for the comparison.
    block->SyncToModel();
    std::vector<bool> after;
    for (const auto* pins : {&box->GetInputPins(), &box->GetOutputPins()})
        for (const CPlcLD2Pin* pin : *pins)
            after.push_back(pin->IsNegated());
    if (box->HasEnablePins() == enEno && box->GetInstanceName() == instance && after == negated)
        return false;
    doc->SetModifiedFlag(true);
    RebuildNetwork(block->GetNetwork(), box);
    return true;
}

// ---- clipboard, delete, undo

bool CLD2View::DeleteSelection()
{
    // With nothing selected, a selected header means that the network itself is to go. With
    // objects selected, the document deletes them and the header plays no part.
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || IsReadOnly())
        return false;
    if (engine->GetSelectionCount() == 0) {
        CNetworkWnd* current = engine->GetActiveNetwork();
        return current && current->IsHeaderSelected() && DeleteCurrentNetwork();
    }
    // Cleared before the document deletes, since the drop target or the tip may belong to an
    // object about to disappear.
    m_dropTarget = nullptr;
    DataTip().Hide();
    return doc->DeleteSelection(false);
}

void CLD2View::InsertNetwork(int where)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || !GetCanvas() || IsReadOnly())
        return;
    ClearHighlight();
    CNetworkWnd* window = doc->InsertNetwork(GetCanvas(), where, nullptr);
    if (!window)
        return;
    // The new network becomes active first, so that the next command works in it. Scrolling waits
    // for RebuildLayout, because the window's final position is not known earlier.
    doc->SetActiveNetwork(window);
    FitNetworkToContents(window, engine);
    RebuildLayout();
    ScrollToNetwork(window, false);
    window->InvalidateArea(nullptr);
}

bool CLD2View::Paste()
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"paste without document or engine");
        return false;
    }
    // Paste mode means that a paste is under way already, so a second one is refused here.
    if (IsReadOnly() || GetMode() == GRAPHVIEW_PASTE || !engine->CanPaste())
        return false;
    CNetworkWnd* current = engine->GetActiveNetwork();
    if (engine->ClipboardHoldsNetwork()) {
        CPlcLD2Network* model = engine->GetClipboardNetwork();
        if (!model)
            return false;
        // With the current network's header selected the pasted network goes behind it, otherwise
        // to the end of the list.
        const bool afterCurrent = current && current->IsHeaderSelected();
        ClearHighlight();
        CNetworkWnd* window =
            doc->InsertNetwork(GetCanvas(), afterCurrent ? GRAPHINSERT_AFTER_ACTIVE : GRAPHINSERT_END, model);
        if (!window) {
            // The clipboard handed out this network for the caller to own. The document takes it
            // over on success; after a failure it has to be deleted here, or it would leak.
            delete model;
            return false;
        }
        FitNetworkToContents(window, engine);
        RebuildLayout();
        ScrollToNetwork(window, false);
        return true;
    }
    CPlcLD2Object* target = nullptr;
    bool after = true;
    // Objects need a place in the current network, found as for a new block. Without one nothing
    // is pasted and the document stays unmodified.
    if (!current || !GetInsertionPoint(current, target, after))
        return false;
    if (!engine->PasteObjectsAt(current, target, after ? 1 : 0))
        return false;
    doc->SetModifiedFlag(true);
    RebuildNetwork(current, nullptr);
    return true;
}

// Only prepares the view and asks the document. The new drawing comes from OnUpdate when the undo
// hint arrives, so nothing is laid out here. The drop target and highlight go first because the
// code they belong to is about to be replaced.
bool CLD2View::Undo(bool undo)
{
    CLD2Doc* doc = GetLD2Doc();
    if (!doc || IsReadOnly())
        return false;
    wxBusyCursor wait;
    m_dropTarget = nullptr;
    ClearHighlight();
    return doc->UndoRedo(undo);
}

// ---- keys

bool CLD2View::OnViewKey(int keyCode, bool control, bool shift)
{
    // Control with plus or minus changes the number of input pins. '=' is accepted with '+'
    // because both share a key on many keyboards. The commands go through Run, so the key counts
    // as used even when the command is not enabled.
    if (control) {
        switch (keyCode) {
        case '+':
        case '=':
        case WXK_ADD:
        case WXK_NUMPAD_ADD:
            Run(kIncrementPins);
            return true;
        case '-':
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT:
            Run(kDecrementPins);
            return true;
        default:
            return CGraphView::OnViewKey(keyCode, control, shift);
        }
    }
    if (keyCode == WXK_TAB && shift) {
        Run(kNextKind);
        return true;
    }
    if (keyCode >= 'A' && keyCode <= 'Z') {
        // A letter without a command returns false and is not offered to the base class, so letter
        // keys the base view may know have no effect in a ladder.
        if (const unsigned command = CommandForKey(wchar_t(keyCode), shift)) {
            Run(command);
            return true;
        }
        return false;
    }
    return CGraphView::OnViewKey(keyCode, control, shift);
}

bool CLD2View::OnViewChar(int keyCode)
{
    // No connection mode in LD2: Space does nothing; letters were the key-down's.
    if (keyCode == ' ' || (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= 'a' && keyCode <= 'z'))
        return true;
    return CGraphView::OnViewChar(keyCode);
}

// ---- mouse

bool CLD2View::SelectLD2(CGraphObj* object, bool add)
{
    // Selects an object alone or adds it to the selection. Selecting alone also ends the junction
    // highlight, so at most one of the two marks the place for the next insert. False means that
    // the object was refused and the caller should not count on it being selected.
    CLD2Manager* engine = LD2Engine();
    CGraphDoc* doc = GetGraphDoc();
    if (!engine || !doc || !object)
        return false;
    CNetworkWnd* network = object->GetNetwork();
    if (!add) {
        ClearHighlight();
        engine->ClearSelection();
    }
    if (network && engine->GetActiveNetwork() != network) {
        if (add)
            return false; // a selection stays in one network
        doc->SetActiveNetwork(network);
    }
    // A selected header and selected objects exclude each other; otherwise Delete and Paste could
    // not tell whether the network or the objects are meant.
    if (network && network->IsHeaderSelected()) {
        network->SetHeaderSelected(false);
        network->RepaintHeader();
    }
    const bool taken = engine->AddToSelection(object);
    // The object selected is the one the next arrow key moves from.
    if (taken && !add)
        SetReferenceBlock(dynamic_cast<CGraphBlock*>(object));
    if (network)
        network->InvalidateArea(nullptr);
    return taken;
}

// Selects the pressed block and arms a possible drag. No object moves here: TrackMove starts the
// drag once the pointer has travelled far enough, and TrackButtonUp carries it out. In watch mode
// the base class handles the press.
void CLD2View::OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow)
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !block)
        return;
    if (GetMode() == GRAPHVIEW_WATCH) {
        CGraphView::OnObjectLButtonDown(block, blockWindow);
        return;
    }
    // Control on an unselected block extends the selection and arms no drag. On a selected block
    // it goes on below, so that a drag with Control held can copy.
    if (wxGetKeyState(WXK_CONTROL) && !block->IsSelected()) {
        SelectLD2(block, true);
        return;
    }
    if (!block->IsSelected()) {
        // Selecting clears the old selection, which may reset the block's current pin. It is read
        // before and set again after, so a click on a pin selects both the block and that pin.
        CGraphPin* pin = block->GetCurrentPin();
        SelectLD2(block, false);
        block->SetCurrentPin(pin);
    }
    if (IsReadOnly() || block->GetType() == GRAPHOBJ_LABEL || block->GetType() == FBDOBJ_COMMENT)
        return;
    CNetworkGrid* grid = GridOf(block->GetNetwork());
    if (!grid)
        return;
    const qe::CRect rect = block->GetRectInNetwork();
    m_dragState = DragState{};
    m_dragState.armed = true;
    m_dragState.object = block;
    m_dragState.grid = grid;
    // The click is given relative to the block; adding the block's corner turns it into the grid's
    // pixels, which TrackMove compares with. A block at x = 120 clicked at 8 gives 128.
    m_dragState.start = {rect.left + blockWindow.x, rect.top + blockWindow.y};
    m_dragCursor = 0;
    // With the mouse captured, this grid keeps getting the moves and the release when the pointer
    // leaves it. Each way out of the drag has to release the capture again.
    if (!grid->HasCapture())
        grid->CaptureMouse();
}

bool CLD2View::IsTrackingIn(CNetworkGrid* grid) const
{
    return (m_dragState.armed && grid == m_dragState.grid) || CGraphView::IsTrackingIn(grid);
}

void CLD2View::SetDragCursor(CNetworkGrid* grid, int cursor)
{
    // Recorded even without a grid, so the state of the drag can be read without asking the window
    // for its cursor.
    m_dragCursor = cursor;
    if (!grid)
        return;
    switch (cursor) {
    case kCursorMove: grid->SetCursor(MoveCursor()); break;
    case graphcursor::kPaste: grid->SetCursor(graphcursor::Get(graphcursor::kPaste)); break;
    case wxCURSOR_SIZING: grid->SetCursor(wxCursor(wxCURSOR_SIZING)); break;
    default: grid->SetCursor(wxCursor(wxCURSOR_ARROW)); break;
    }
}

// Handles the moves of an armed drag; moves for any other grid or without a drag go to the base
// class. It changes only the cursor and the marked drop target, never the model.
void CLD2View::TrackMove(CNetworkGrid* grid, qe::CPoint client)
{
    if (!m_dragState.armed || grid != m_dragState.grid) {
        CGraphView::TrackMove(grid, client);
        return;
    }
    CLD2Manager* engine = LD2Engine();
    if (!engine)
        return;
    if (!m_dragState.moving) {
        // The drag begins at 4 pixels in either direction: a move by (3, 3) is still a click, one
        // by (4, 0) is a drag. Once it has begun, coming back near the start does not end it.
        if (std::abs(client.x - m_dragState.start.x) < 4 && std::abs(client.y - m_dragState.start.y) < 4)
            return;
        m_dragState.moving = true;
    }
    // The network under the pointer becomes current; the point in its grid's pixels.
    const qe::CPoint screen = grid->ClientToScreen(client);
    // Because of the capture the events come to the grid where the drag began, even over another
    // network. The point is therefore taken to screen coordinates and looked for in all visible
    // grids.
    CNetworkWnd* over = nullptr;
    CNetworkGrid* overGrid = nullptr;
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        CNetworkGrid* candidate = GridOf(network);
        if (candidate && candidate->IsShownOnScreen() &&
            candidate->GetScreenRect().Contains(wxPoint(screen.x, screen.y))) {
            over = network;
            overGrid = candidate;
            break;
        }
    }
    m_dragState.over = over;
    if (!over) {
        ForgetDropTarget();
        SetDragCursor(grid, wxCURSOR_SIZING);
        return;
    }
    const qe::CPoint point = overGrid->ScreenToClient(screen);
    // Over the dragged object itself there is nothing to do, so the target is cleared and a plain
    // arrow shown. The network is compared too, since the same coordinates exist in each grid.
    if (m_dragState.object->GetRectInNetwork().PtInRect(point) && over == m_dragState.object->GetNetwork()) {
        ForgetDropTarget();
        SetDragCursor(grid, wxCURSOR_ARROW);
        return;
    }
    const bool accepted = HitTestDropTarget(over, point);
    // Over an accepted target, Control shows the paste cursor for a copy and otherwise the move
    // cursor appears. The key is read on each move, so the cursor follows when it is pressed
    // during the drag.
    SetDragCursor(grid, accepted ? (wxGetKeyState(WXK_CONTROL) ? graphcursor::kPaste : kCursorMove) : wxCURSOR_SIZING);
}

void CLD2View::TrackButtonUp(CNetworkGrid* grid, qe::CPoint client)
{
    if (!m_dragState.armed || grid != m_dragState.grid) {
        CGraphView::TrackButtonUp(grid, client);
        return;
    }
    if (grid->HasCapture())
        grid->ReleaseMouse();
    grid->SetCursor(wxNullCursor);
    // The release point decides (a motion event there may not have come before the release).
    if (m_dragState.moving)
        TrackMove(grid, client);
    // The state is copied and reset before the drop. DropSelection rebuilds networks, and by then
    // no armed drag may still refer to the old blocks or the grid.
    const DragState drag = m_dragState;
    m_dragState = DragState{};
    // A click that never became a drag ends here, as does a release outside the networks or
    // without a target. Control at the moment of release decides between copy and move.
    if (!drag.moving || !m_dropTarget || !drag.over)
        return;
    DropSelection(drag.over, wxGetKeyState(WXK_CONTROL));
}

// Ends a drag without dropping: capture, cursor, drag state and target mark are all put back, and
// the selection stays as it was.
void CLD2View::TrackCancel(CNetworkGrid* grid)
{
    if (!m_dragState.armed || grid != m_dragState.grid) {
        CGraphView::TrackCancel(grid);
        return;
    }
    if (grid->HasCapture())
        grid->ReleaseMouse();
    grid->SetCursor(wxNullCursor);
    m_dragState = DragState{};
    ForgetDropTarget();
}

// Moves or copies the selection to the marked place by copying it to the clipboard, pasting it
// and, for a move, deleting the original. The original goes last, so a paste that fails loses
// nothing.
bool CLD2View::DropSelection(CNetworkWnd* network, bool copy)
{
    CLD2Doc* doc = GetLD2Doc();
    CLD2Manager* engine = LD2Engine();
    if (!doc || !engine || !network || IsReadOnly() || engine->GetSelectionCount() == 0)
        return false;
    CPlcLD2Object* target = nullptr;
    bool after = true;
    // Read while the drop target is still set, because the insertion point depends on it; the
    // target is released right after in any case.
    const bool found = GetInsertionPoint(network, target, after);
    ForgetDropTarget();
    if (!found || !target)
        return false;
    // Through the clipboard: a drag replaces what the user had copied.
    if (!doc->CopySelection(false))
        return false;
    // Remembered before the original is deleted, since afterwards there may be no selected object
    // left to ask.
    CNetworkWnd* from = engine->GetSelected(0)->GetNetwork();
    if (!engine->PasteObjectsAt(network, target, after ? 1 : 0))
        return false;
    // The copy is in: a change whether or not the original can go (then both stay).
    if (!copy)
        engine->DeleteSelection();
    engine->ClearSelection();
    doc->SetModifiedFlag(true);
    // When the objects came from another network, that one has to close its gap too. The
    // destination is rebuilt last; neither call selects anything.
    if (from && from != network)
        RebuildNetwork(from, nullptr);
    RebuildNetwork(network, nullptr);
    return true;
}

// Finds the junction or block under the pointer that can take the drop, marks it and reports
// whether the drop would be accepted. Moves within the view, drops from outside and the final
// release all pass through here, so m_dropTarget is up to date when GetInsertionPoint reads it.
bool CLD2View::HitTestDropTarget(CNetworkWnd* network, qe::CPoint client)
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !network)
        return false;
    CPlcLD2Network* model = engine->GetModelNetwork(network);
    CPlcLD2Assignment* first = model ? ld2::FindAssignment(model, nullptr) : nullptr;
    // A network without an assignment, or whose first assignment has no input yet, counts as
    // empty, which the hit test treats separately.
    const bool empty = !first || !first->GetInput();
    std::vector<DropCandidate> candidates;
    std::vector<CGraphObj*> objects;
    // Whatever lies inside a selected object's model (an input of a dragged block) is no target.
    std::vector<CPlcLD2Object*> selectedModels;
    for (int i = 0; i < engine->GetSelectionCount(); ++i)
        if (CPlcLD2Object* m = LD2ModelOf(engine->GetSelected(i)))
            selectedModels.push_back(m);
    // Looks only at the ancestors, not at the object itself. Dropping a block into one of its own
    // inputs would make it part of itself; this keeps such places out.
    auto inside = [&](const CPlcLD2Object* m) {
        for (const CPlcLD2Object* up = m ? m->GetParent() : nullptr; up; up = up->GetParent())
            if (std::find(selectedModels.begin(), selectedModels.end(), up) != selectedModels.end())
                return true;
        return false;
    };
    const qe::CSize cell = engine->GetGridCellSize();
    // `candidates` and `objects` grow together, so the index in the answer picks the matching
    // object. Anything added to one list must be added to the other in the same step.
    for (int i = 0; i < engine->GetCrossConnectionCount(network); ++i) {
            CCrossConnection* junction = engine->GetCrossConnection(network, i);
            const qe::CPoint p = junction->GetGridPos();
            // The area is a square around the dot with at least 2 pixels to each side. A junction
            // at grid (3, 2) with cells of 10 by 10 and a dot radius of 1 takes 28 to 32 across
            // and 18 to 22 down.
            const int r = std::max(2, junction->GetDotRadius());
            DropCandidate c;
            c.left = p.x * cell.cx - r;
            c.top = p.y * cell.cy - r;
            c.right = p.x * cell.cx + r;
            c.bottom = p.y * cell.cy + r;
            c.junction = true;
            c.hasModel = LD2ModelOf(junction) != nullptr;
            // For a junction its own model counts as well as the ancestors: the junction of a
            // selected object is no place to drop that same object.
            c.insideSelection = inside(LD2ModelOf(junction)) ||
                                std::find(selectedModels.begin(), selectedModels.end(), LD2ModelOf(junction)) !=
                                    selectedModels.end();
            candidates.push_back(c);
            objects.push_back(junction);
        }
    const bool draggingNonCoil = m_dragState.object && m_dragState.object->GetType() != FBDOBJ_COIL;
    for (CGraphBlock* block : *engine->GetBlockList(network)) {
        const qe::CRect rect = block->GetRectInNetwork();
        DropCandidate c;
        c.left = rect.left;
        c.top = rect.top;
        c.right = rect.right;
        c.bottom = rect.bottom;
        c.dragged = block == m_dragState.object;
        c.labelOrComment = block->GetType() == GRAPHOBJ_LABEL || block->GetType() == FBDOBJ_COMMENT ||
                           !LD2ModelOf(block);
        c.selected = block->IsSelected();
        c.insideSelection = inside(LD2ModelOf(block));
        c.coil = block->GetType() == FBDOBJ_COIL;
        candidates.push_back(c);
        objects.push_back(block);
    }
    const DropAnswer answer = HitTestDrop(candidates, client.x, client.y, empty, draggingNonCoil && m_dragState.armed);
    CGraphObj* target = answer.target >= 0 ? objects[std::size_t(answer.target)] : nullptr;
    // Marks are changed only when the target changes, which avoids repainting on each mouse move.
    // The old mark is removed before the new target is stored, because ForgetDropTarget works on
    // the stored one.
    if (target != m_dropTarget) {
        ForgetDropTarget();
        m_dropTarget = target;
        if (target) {
            target->Select(1);
            network->InvalidateArea(nullptr);
        }
    }
    // A block under the pointer: the pin there becomes its selected pin.
    if (auto* block = dynamic_cast<CGraphBlock*>(target); block && IsCall(block->GetType())) {
        const qe::CRect rect = block->GetRectInNetwork();
        block->SetCurrentPin(block->PinFromPoint(client.x - rect.left, client.y - rect.top));
    }
    return answer.accept;
}

// Takes the mark off the drop target and clears the pointer; calling it without a target does
// nothing. It must run while the target still exists, so callers use it before the network is laid
// out again.
void CLD2View::ForgetDropTarget()
{
    if (!m_dropTarget)
        return;
    CLD2Manager* engine = LD2Engine();
    // The target may itself be part of the selection, and both use the same mark. A selected
    // object keeps it; otherwise it would look unselected while still being in the selection.
    bool selected = false;
    for (int i = 0; engine && i < engine->GetSelectionCount(); ++i)
        selected = selected || engine->GetSelected(i) == m_dropTarget;
    if (!selected)
        m_dropTarget->Select(0);
    if (CNetworkWnd* network = m_dropTarget->GetNetwork())
        network->InvalidateArea(nullptr);
    m_dropTarget = nullptr;
}

bool CLD2View::CanDrop(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    if (!CGraphView::CanDrop(network, grid, client))
        return false;
    return HitTestDropTarget(network, client);
}

// The hit test is repeated at the release point, since the last move may have been somewhere else.
// The network becomes active before the insert, so the object goes in as if the user had been
// working there.
bool CLD2View::DropObject(CNetworkWnd* network, CNetworkGrid* grid, CPlcObject* object, qe::CPoint screen)
{
    CGraphDoc* doc = GetGraphDoc();
    if (!doc || !grid || !object || !network || IsReadOnly())
        return false;
    if (!HitTestDropTarget(network, grid->ScreenToClient(screen)))
        return false;
    if (GetEngine()->GetActiveNetwork() != network)
        doc->SetActiveNetwork(network);
    return InsertProjectObject(network, object);
}

void CLD2View::OnDropLeave(CNetworkWnd*, CNetworkGrid*)
{
    ForgetDropTarget();
}

void CLD2View::OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen)
{
    CLD2Manager* engine = LD2Engine();
    CGraphDoc* doc = GetGraphDoc();
    if (!engine || !doc || !network || !grid || IsReadOnly())
        return;
    // Clicking in another network makes it active; clicking in the active one takes the selection
    // off its header. Either way the next command works on this network's contents.
    if (engine->GetActiveNetwork() != network) {
        ClearHighlight();
        doc->SetActiveNetwork(network);
    } else if (network->IsHeaderSelected()) {
        network->SetHeaderSelected(false);
        network->RepaintHeader();
    }
    // No rubber band and no wires in LD2: a click on a junction carrying a model object highlights it (the
    // insertion point of the next command), anywhere else ends the highlight.
    const qe::CPoint client = grid->ScreenToClient(screen);
    const qe::CSize cell = engine->GetGridCellSize();
    // The junction is looked up before the highlight is cleared, and the new highlight is set
    // last, so a click on the highlighted junction leaves it highlighted.
    CCrossConnection* hit = JunctionAt(network, client);
    ClearHighlight();
    engine->ClearSelection();
    if (hit) {
        // The base view's highlight: its grid point is the junction's.
        HighlightAt(network, {hit->GetGridPos().x * cell.cx, hit->GetGridPos().y * cell.cy});
    }
    network->InvalidateArea(nullptr);
}

// Shows a popup and runs the chosen command. The states come from the view's own update handlers,
// asked item by item, so a popup agrees with the menu bar. Only the top level is asked; items
// inside submenus are not visited. True means that something was chosen, not that the command had
// an effect.
bool CLD2View::RunPopupMenu(wxMenu& menu, wxWindow* window, qe::CPoint client)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateMenu(&menu);
    for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator() && !item->IsSubMenu()) {
            wxUpdateUIEvent update(item->GetId());
            if (ProcessEvent(update)) {
                // State is taken over only if a handler set it; otherwise the item keeps the state
                // it was made with. Check is called for checkable items alone, as wxWidgets
                // requires.
                if (update.GetSetEnabled())
                    item->Enable(update.GetEnabled());
                if (update.GetSetChecked() && item->IsCheckable())
                    item->Check(update.GetChecked());
            }
        }
    DataTip().Hide();
    const int chosen = s_popupHook ? s_popupHook(menu)
                                   : window ? window->GetPopupMenuSelectionFromUser(menu, wxPoint(client.x, client.y))
                                            : wxID_NONE;
    if (chosen == wxID_NONE)
        return false;
    Run(unsigned(chosen));
    return true;
}

void CLD2View::OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen)
{
    CLD2Manager* engine = LD2Engine();
    if (!block || !engine || !GetCanvas())
        return;
    // The commands work on the selection, so the block under the pointer is selected first unless
    // it is the only one already. Its current pin is kept, because the entries for pins depend on
    // it.
    if (GetSingleSelection() != block) {
        CGraphPin* pin = block->GetCurrentPin();
        SelectLD2(block, false);
        block->SetCurrentPin(pin);
    }
    wxMenu menu;
    auto add = [&menu](unsigned id, const wxString& text, bool check = false) {
        menu.Append(int(id), text, wxEmptyString, check ? wxITEM_CHECK : wxITEM_NORMAL);
    };
    const int type = block->GetType();
    if (IsCall(type)) {
        add(kCut, "Cu&t");
        add(kCopy, "&Copy");
        add(kDelete, "&Delete");
        menu.AppendSeparator();
        add(kIncrementPins, "Increase pins\tCtrl++");
        add(kDecrementPins, "Decrease pins\tCtrl+-");
        add(kEnableEnEno, "&Enable EN/ENO pins", true);
        menu.AppendSeparator();
        add(kSeriesBefore, "New Contact before");
        add(kSeriesAfter, "New Contact after");
        add(kSetOutputLine, "Set output line");
        menu.AppendSeparator();
        add(kCmdAddToWatch, "Add to watch\tF8");
        add(kCmdAddToDebug, "Add to debug window\tF10");
        menu.AppendSeparator();
        add(kCmdRefactoring, "Refactoring");
        menu.AppendSeparator();
        add(kCmdGoToSymbol, "Go to symbol\tShift+F12");
        menu.AppendSeparator();
        add(kCmdOpenSource, "&Open object source");
        add(kCmdPlcObjectProperties, "View PLC Object &properties");
        add(graphmsg::kCmdObjectProperties, "&Properties");
    } else if (type == FBDOBJ_JUMP || type == FBDOBJ_RETURN) {
        add(kNegateJumpInput, "&Negate input pin");
    } else if (type == FBDOBJ_CONTACT) {
        add(kCut, "Cu&t");
        add(kCopy, "&Copy");
        add(kDelete, "&Delete");
        menu.AppendSeparator();
        add(kOpen, "Open &Contact", true);
        add(kNegated, "&Negate contact", true);
        add(kPositive, "Positive contact", true);
        add(kNegative, "Negative contact", true);
        menu.AppendSeparator();
        add(kSeriesBefore, "New Contact before");
        add(kSeriesAfter, "New Contact");
        add(kParallelBefore, "New Parallel contact before");
        add(kParallelAfter, "New Parallel contact");
        add(kBlock, "New Block");
        add(kBranch, "New Branch");
        menu.AppendSeparator();
        add(kProperties, "&Properties");
    } else if (type == FBDOBJ_COIL) {
        add(kCut, "Cu&t");
        add(kCopy, "&Copy");
        add(kDelete, "&Delete");
        menu.AppendSeparator();
        add(kCoil, "C&oil");
        menu.AppendSeparator();
        add(kProperties, "&Properties");
    } else if (type == FBDOBJ_VARIABLE) {
        add(kCmdAddToWatch, "Add to watch\tF8");
        add(kCmdAddToDebug, "Add to debug window\tF10");
        menu.AppendSeparator();
        add(kCmdRefactoring, "Refactoring");
        menu.AppendSeparator();
        add(kCmdGoToSymbol, "Go to symbol\tShift+F12");
    } else {
        return; // constants, expressions, comments, labels: no menu here
    }
    const wxPoint client = GetCanvas()->ScreenToClient(wxPoint(screen.x, screen.y));
    RunPopupMenu(menu, GetCanvas(), {client.x, client.y});
}

void CLD2View::ShowGridMenu(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    if (!network || !grid)
        return;
    // The network clicked in becomes active before the menu opens, so that Paste, Coil and the
    // new-network entries work on it and their enabling is judged for it.
    if (GetEngine()->GetActiveNetwork() != network)
        if (CGraphDoc* doc = GetGraphDoc())
            doc->SetActiveNetwork(network);
    wxMenu menu;
    menu.Append(int(kPaste), "&Paste");
    menu.AppendSeparator();
    auto* networks = new wxMenu;
    for (unsigned id : {kNetworkTop, kNetworkBefore, kNetworkAfter, kNetworkBottom})
        networks->Append(int(id), Label(id));
    menu.AppendSubMenu(networks, "New &network");
    menu.Append(int(kCoil), "C&oil");
    menu.AppendSeparator();
    menu.AppendCheckItem(int(kGrid), "&Grid");
    RunPopupMenu(menu, grid, client);
}

// Sends a double click to the right editor: calls to their properties, comments to the comment
// editor, contacts and coils to EditLadderObject, and value boxes and jumps to the base dialogs.
// Watch mode edits nothing here.
void CLD2View::EditObject(CGraphBlock* block, qe::CPoint blockWindow)
{
    if (!block || GetMode() == GRAPHVIEW_WATCH)
        return;
    const int type = block->GetType();
    if (IsCall(type)) {
        EditBlockProperties(block);
        return;
    }
    if (type == FBDOBJ_COMMENT) {
        EditCommentOf(block->GetNetwork(), LD2ModelOf(block));
        return;
    }
    if (type != FBDOBJ_CONTACT && type != FBDOBJ_COIL) {
        // The value boxes: the base dialogs on the graphic object, then the text into the model.
        CLD2Doc* doc = GetLD2Doc();
        CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
        if (!doc || !dialogs || IsReadOnly() || type == GRAPHOBJ_LABEL) {
            CGraphView::EditObject(block, blockWindow);
            return;
        }
        // The text is compared afterwards, so confirming a dialog without a change does not count
        // as an edit. Expressions are edited in a copy that reaches the block only when the dialog
        // reports a change.
        SelectLD2(block, false);
        bool changed = false;
        const std::wstring before = block->GetText();
        if (type == FBDOBJ_VARIABLE)
            changed = dialogs->EditVariable(GetCanvas(), doc, static_cast<CGraphVar*>(block));
        else if (type == FBDOBJ_CONST)
            changed = dialogs->EditConstant(GetCanvas(), doc, static_cast<CGraphConst*>(block));
        else if (type == FBDOBJ_EXPRESSION) {
            std::wstring text = before;
            changed = dialogs->EditExpression(GetCanvas(), doc, text);
            if (changed)
                block->SetText(text);
        } else if (type == FBDOBJ_JUMP)
            changed = dialogs->EditJumpTarget(GetCanvas(), doc, static_cast<CGraphJmp*>(block));
        if (!changed || block->GetText() == before)
            return;
        // The dialogs changed just the drawn object. Its text goes to the model before the
        // rebuild, because the new layout is made from the model and would otherwise bring the old
        // text back.
        block->SyncToModel();
        CPlcLD2Object* model = LD2ModelOf(block);
        doc->SetModifiedFlag(true);
        RebuildNetwork(block->GetNetwork(), model);
        return;
    }
    if (GetSingleSelection() != block)
        SelectLD2(block, false);
    EditLadderObject();
}

// Sets a cursor in watch mode only: one for objects and pins with a value to show, another for the
// rest. It returns 1 when the cursor was set here and 0 when the caller should choose it.
int CLD2View::SetObjectCursor(CGraphBlock* block, CGraphPin* pin)
{
    if (GetMode() != GRAPHVIEW_WATCH || !block || !block->GetNetwork())
        return 0;
    const int type = block->GetType();
    const bool watched = pin || type == FBDOBJ_VARIABLE || type == FBDOBJ_CONTACT || type == FBDOBJ_COIL;
    if (CNetworkGrid* grid = GridOf(block->GetNetwork()))
        grid->SetCursor(graphcursor::Get(watched ? graphcursor::kWatchPin : graphcursor::kWatch));
    return 1;
}

// Moves the selection with the arrow keys, starting from the selected object or else from the
// highlighted junction. A junction found is highlighted and a block is selected, so either can be
// the start of the next step.
void CLD2View::GoToNeighbour(int direction)
{
    CLD2Manager* engine = LD2Engine();
    CGraphObj* from = GetSingleSelection();
    if (!from)
        from = GetHighlightedJunction();
    if (!engine || !from)
        return;
    CGraphObj* next = from;
    // Steps over labels, comments and anything without a model, as those cannot serve as a target
    // for commands. Each search goes on from the object just skipped, until one fits or none is
    // left.
    do {
        next = FindLD2Neighbour(*engine, next, direction, true);
    } while (next && (next->GetType() == GRAPHOBJ_LABEL || next->GetType() == FBDOBJ_COMMENT || !LD2ModelOf(next)));
    if (!next) {
        // Direction 0 leads out of the network's contents to the network itself; in the other
        // directions the selection stays where it is.
        if (direction == 0)
            SelectCurrentNetwork();
        return;
    }
    if (auto* junction = dynamic_cast<CCrossConnection*>(next)) {
        ClearHighlight();
        engine->ClearSelection();
        const qe::CSize cell = engine->GetGridCellSize();
        HighlightAt(junction->GetNetwork(), {junction->GetGridPos().x * cell.cx, junction->GetGridPos().y * cell.cy});
        return;
    }
    SelectLD2(next, false);
    EnsureVisible(next);
}

std::wstring CLD2View::GetDataTipText(CGraphObj* object)
{
    CGraphDoc* doc = GetGraphDoc();
    CPrjManager* manager = Manager();
    if (!object || !doc)
        return {};
    // Looks a name up as seen from the document's POU, so local names are found too. An empty name
    // or a missing manager gives null, which the callers treat as not found.
    auto lookup = [&](const std::wstring& name) -> CPlcObject* {
        return manager && !name.empty() ? manager->FindObj(name.c_str(), nullptr, doc->GetPLCObject(), 0xFFEFFEFF, false)
                                        : nullptr;
    };
    const int type = object->GetType();
    const CPlcLD2Object* model = LD2ModelOf(object);
    if (type == FBDOBJ_CONTACT || type == FBDOBJ_COIL) {
        auto* element = dynamic_cast<CLDGraphBlock*>(object);
        // The kind's text always comes first. The variable's information follows only if the name
        // belongs to a variable, and the comment only after that, so an unknown name shows the
        // kind alone.
        std::wstring text = element ? element->GetKindText() : std::wstring();
        CPlcObject* found = lookup(object->GetText());
        if (found && found->GetObjType() == PLCOBJ_VAR) {
            text += L"\n" + found->GetTooltipInfo();
            if (model && !model->GetComment().empty())
                text += L"\n\n" + model->GetComment();
        }
        return text;
    }
    if (type == FBDOBJ_VARIABLE) {
        CPlcObject* found = lookup(object->GetText());
        return found && found->GetObjType() == PLCOBJ_VAR ? found->GetTooltipInfo() : std::wstring();
    }
    if (IsCall(type)) {
        const auto* box = dynamic_cast<const CPlcLD2ExeObject*>(model);
        CPlcObject* found = lookup(box ? box->GetTypeName() : object->GetText());
        if (!found)
            return {};
        std::wstring text = found->GetTooltipInfo();
        if ((type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_METHOD) && model && !model->GetComment().empty())
            text += L"\n\n" + model->GetComment();
        return text;
    }
    return {};
}

// Tells the frame which value the user pointed at: the path of a pin, or the name of a variable,
// contact or coil. An object with neither sends nothing.
void CLD2View::SendPinPath(CGraphBlock* block, CGraphPin* pin)
{
    if (!block)
        return;
    std::wstring path;
    if (pin)
        path = block->GetPinPath(pin);
    else if (block->GetType() == FBDOBJ_VARIABLE || block->GetType() == FBDOBJ_CONTACT ||
             block->GetType() == FBDOBJ_COIL)
        path = block->GetText();
    if (path.empty())
        return;
    if (s_pinPathHook) {
        s_pinPathHook(path);
        return;
    }
    if (CGraphDoc* doc = GetGraphDoc())
        doc->SendFrameMessage(graphmsg::WM_APP_PINPATH, 0, reinterpret_cast<std::intptr_t>(path.c_str()));
}

void CLD2View::OnGridMouseMove(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client)
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !network || GetMode() != GRAPHVIEW_EDIT || m_dragState.armed)
        return;
    (void)grid;
    CCrossConnection* hit = JunctionAt(network, client);
    CCrossConnection* now = GetHighlightedJunction();
    // Leaving a junction does not end its highlight: only another junction takes it over. The user
    // can therefore move from the junction to the menu or toolbar and still insert there.
    if (!hit || hit == now)
        return;
    // Another junction under the pointer takes the highlight; the selection stays.
    if (now) {
        now->Select(0);
        if (CNetworkWnd* before = now->GetNetwork(); before && before != network)
            before->InvalidateArea(nullptr);
    }
    const qe::CSize cell = engine->GetGridCellSize();
    HighlightAt(network, {hit->GetGridPos().x * cell.cx, hit->GetGridPos().y * cell.cy});
}

// Finds a junction within 5 pixels of the point in both directions, so one at pixel (40, 30) is
// hit from 35 to 45 across and 25 to 35 down. Junctions without a model are passed over because
// nothing can be inserted there; if two are in reach, the first in the engine's order wins.
CCrossConnection* CLD2View::JunctionAt(CNetworkWnd* network, qe::CPoint client) const
{
    CLD2Manager* engine = LD2Engine();
    if (!engine || !network)
        return nullptr;
    const qe::CSize cell = engine->GetGridCellSize();
    for (int i = 0; i < engine->GetCrossConnectionCount(network); ++i) {
        CCrossConnection* junction = engine->GetCrossConnection(network, i);
        const qe::CPoint p = junction->GetGridPos();
        if (LD2ModelOf(junction) && std::abs(client.x - p.x * cell.cx) <= 5 && std::abs(client.y - p.y * cell.cy) <= 5)
            return junction;
    }
    return nullptr;
}

// ---- live values

bool CLD2View::GetContactLiveState(const CGraphObj* object, bool watched)
{
    // A contact of kind 1 shows the opposite of its variable: it conducts while the variable is
    // FALSE. Coils and the other contact kinds show the value as it is, even a coil of kind 1.
    const auto* element = dynamic_cast<const CLDGraphBlock*>(object);
    if (element && object->GetType() == FBDOBJ_CONTACT && element->GetKind() == 1)
        return !watched;
    return watched;
}

void CLD2View::SetLiveDebug(bool on)
{
    // Switching on is left to SwitchLiveValues. Only switching off needs more, because the
    // elements hold on to the last state given to them and would go on showing it.
    SwitchLiveValues(on, false);
    if (on || !GetEngine())
        return;
    // Off: no contact or coil keeps a state from the last refresh.
    for (CNetworkWnd* network : GetEngine()->GetNetworkList()) {
        for (CGraphBlock* block : *GetEngine()->GetBlockList(network))
            if (auto* element = dynamic_cast<CLD2LiveState*>(block))
                element->SetLive(L"", -1);
        network->InvalidateArea(nullptr);
    }
}

namespace {
// The name a watched object reads: an expression's result, else its text; none for other objects.
std::wstring WatchName(CGraphBlock* block)
{
    const int type = block->GetType();
    if (type == FBDOBJ_EXPRESSION)
        if (auto* model = dynamic_cast<CPlcLD2Expression*>(LD2ModelOf(block)))
            return model->GetResultName();
    // "?" stands for a variable not entered yet. It gives an empty name, which WatchNetwork skips,
    // so no watch item is made for it.
    if (type == FBDOBJ_VARIABLE || type == FBDOBJ_CONTACT || type == FBDOBJ_COIL)
        return block->GetText() == L"?" ? std::wstring() : block->GetText();
    return {};
}
} // namespace

// Registers the network's readable objects with the watch. Blocks already registered are skipped,
// so calling it again for the same network adds no duplicates. The block pointer is the owner
// under which values come back, so UnwatchNetwork has to run before such a block disappears.
void CLD2View::WatchNetwork(CNetworkWnd* network)
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    CGraphWatchIntf* watch = LiveWatch();
    if (!engine || !doc || !watch || !network)
        return;
    const std::wstring scope = doc->GetRootObjectName();
    for (CGraphBlock* block : *engine->GetBlockList(network)) {
        const std::wstring name = WatchName(block);
        if (name.empty() || watch->FindItem(block) >= 0)
            continue;
        // With the prefix "Main.fb1" the name "start" is watched as "Main.fb1.start". Without an
        // instance or a prefix the bare name is used and the scope has to tell where it belongs.
        const std::wstring path = IsNoInstance() || GetWatchPrefix().empty() ? name : GetWatchPrefix() + L"." + name;
        watch->AddItem(path, scope, block, IsNoInstance());
    }
}

// Removes the watch items and also clears the shown values, because after this nothing would
// refresh them. The index is looked up anew for each block, since removing an item can shift the
// others.
void CLD2View::UnwatchNetwork(CNetworkWnd* network)
{
    CGraphManager* engine = GetEngine();
    CGraphWatchIntf* watch = LiveWatch();
    if (!engine || !watch || !network)
        return;
    for (CGraphBlock* block : *engine->GetBlockList(network)) {
        const int index = watch->FindItem(block);
        if (index >= 0)
            watch->RemoveItem(index);
        if (auto* box = dynamic_cast<CGraphSmallBlock*>(block))
            box->SetLiveValue(L"");
        if (auto* element = dynamic_cast<CLD2LiveState*>(block))
            element->SetLive(L"", -1);
    }
}

// Brings new values from the watch to the blocks. RefreshLiveValues gets two functions, one that
// reads the text a block shows now and one that writes a new text. Nothing happens when live
// debugging is off or no watch exists.
void CLD2View::OnWatchRefresh()
{
    RefreshUnderWatchFlag(Frame(), GetMessageTarget(), [this] {
        CGraphManager* engine = GetEngine();
        CGraphWatchIntf* watch = engine && IsLiveDebug() ? LiveWatch() : nullptr;
        if (!watch)
            return;
        // The watch knows its owners only as untyped pointers. Each is looked up among the
        // engine's blocks before use, and an owner not found is skipped instead of being used as a
        // block.
        const CLiveOwners owners(*engine);
        // Collects the networks that got a new value, each at most once, so a network with many
        // changed values is repainted a single time at the end.
        std::unordered_set<CNetworkWnd*> dirty;
        RefreshLiveValues(
            *watch,
            [&](void* owner) -> std::wstring {
                CGraphBlock* block = owners.Find(owner);
                if (auto* box = dynamic_cast<CGraphSmallBlock*>(block))
                    return box->GetLiveValue();
                if (auto* element = dynamic_cast<CLD2LiveState*>(block))
                    return element->GetLiveText();
                return {};
            },
            [&](void* owner, const std::wstring& text) {
                CGraphBlock* block = owners.Find(owner);
                if (!block)
                    return;
                if (auto* box = dynamic_cast<CGraphSmallBlock*>(block)) {
                    box->SetLiveValue(text);
                } else if (auto* element = dynamic_cast<CLD2LiveState*>(block)) {
                    const bool on = text == L"TRUE" || text == L"1";
                    // No text gives -1 for unknown. Otherwise the state is what the element should
                    // draw: the text "1" makes `on` true, which gives 1 for a normal contact and 0
                    // for one of kind 1.
                    element->SetLive(text, text.empty() ? -1 : GetContactLiveState(block, on) ? 1 : 0);
                }
                if (block->GetNetwork())
                    dirty.insert(block->GetNetwork());
            });
        for (CNetworkWnd* network : dirty)
            network->InvalidateArea(nullptr);
    });
}
