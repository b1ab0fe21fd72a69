/*
 * Puts the ladder's commands on top of the graphic view: toolbar, menu, keys, clicks and drops are
 * turned into edits of the LD engine. AttachTo creates m_ops, the edit operations on the
 * document's engine, and binds the command handlers that use it. Insert commands leave an object
 * pending in the insert state, and InsertPendingAt decides its row, asks what must be asked and
 * places it. Changes of size end in AlignRightRails, which keeps the right rails in one column. In
 * live mode m_watch gives access to the watch items and m_live is built on top of it, so m_live is
 * released first.
 */
#include "Dravonix/languages/gui/LDView.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "Dravonix/languages/LDViewRules.h"
#include "Dravonix/languages/gui/LDDialogs.h"
#include "Dravonix/languages/gui/LDDoc.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "os/gui/WindowMessageTarget.h"
#include "os/Profile.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/debugwin/gui/ForceValueDlg.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeBase/ResourceString.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"
#include "Dravonix/graph/gui/GraphViewJunction.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLDView, CGraphView);

using namespace ldview;

// These hooks are static and so shared by the views. A hook that is set stands in for the dialog,
// the question or the watch manager; an empty one leaves the real thing in use.
std::function<bool(CLDDlgVarType&)> CLDView::s_varTypeHook;
std::function<int()> CLDView::s_enEnoHook;
std::function<void(const std::wstring&, const std::wstring&, int)> CLDView::s_forceHook;
std::function<std::unique_ptr<CLDWatchIntf>()> CLDView::s_liveWatchFactory;

namespace {
constexpr const char* kSource = "LDView";
constexpr const char* kMenuTitle = "&Ladder";

CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

struct CommandText {
    int id;
    const char* label;
    const char* help;
};
// The text after the tab is the shortcut, which wx reads from the menu label and the toolbar puts
// into its tooltip. Menu and toolbar use the result of CommandOf without a null test, so an id
// they add needs a row here.
const CommandText kCommands[] = {
    {kCmdSeriesContact, "Contact in &series\tShift+C", "Insert a contact in series after the selection"},
    {kCmdParallelContact, "Contact in &parallel\tShift+P", "Insert a contact in parallel to the selection"},
    {kCmdCoil, "C&oil\tShift+O", "Insert a coil at the end of the rung"},
    {kCmdChangeType, "C&hange object type\tShift+Tab", "Switch the selected contact or coil to its next kind"},
    {kCmdProperties, "LD object p&roperties", "Edit the selected contact or coil"},
    {kCmdNetTop, "Network at &top", "Insert a new network at the top"},
    {kCmdNetBefore, "Network &before", "Insert a new network before the current one"},
    {kCmdNetAfter, "Network &after", "Insert a new network after the current one"},
    {kCmdNetBottom, "Network at b&ottom", "Insert a new network at the bottom"},
    {kCmdDeleteInvalid, "Delete &invalid connections\tCtrl+M", "Remove the broken wires of the current network"},
    {kCmdBlock, "Insert &block...\tShift+B", "Choose a block in the object browser and insert it into the rung"},
    {kCmdFunctionBlock, "Function &block", "Choose a function block; a click on a network places it"},
    {kCmdFunction, "&Function", "Choose a function; a click on a network places it"},
    {kCmdOperator, "&Operator", "Choose an operator; a click on a network places it"},
    {kCmdVariable, "&Variable\tShift+V", "A click on a network places a variable"},
    {kCmdConstant, "&Constant\tShift+K", "A click on a network places a constant"},
    {kCmdJump, "&Jump\tShift+J", "A click on a network places a jump"},
    {kCmdReturn, "&Return\tShift+R", "A click on a network places a return"},
    {kCmdComment, "Co&mment\tShift+M", "A click on a network places a comment"},
    {kCmdEnEno, "Swi&tch EN/ENO pins\tE", "Show or hide the EN and ENO pins of the selected block"},
    {kCmdNetLabel, "&Label...", "Edit the label of the current network"},
    {kCmdGrid, "&Grid", "Show or hide the grid"},
};

// The insert commands and the pending kind each sets (1 function block, 2 function, 4 operator, 7 variable,
// 8 constant, 9 jump, 10 return, 11 comment).
struct InsertCommand {
    int id;
    int pendingKind;
    // The base's method that begins this insertion, called by StartInsertCommand through the
    // pointer.
    bool (CGraphView::*start)();
};
// The second number must equal what GetInsertKind reports while the command is pending, as the
// menu's check marks compare the two. InsertPendingAt also tests for 11 by value.
const InsertCommand kInsertCommands[] = {
    {kCmdFunctionBlock, 1, &CGraphView::StartInsertFunctionBlock}, {kCmdFunction, 2, &CGraphView::StartInsertFunction},
    {kCmdOperator, 4, &CGraphView::StartInsertOperator},           {kCmdVariable, 7, &CGraphView::StartInsertVariable},
    {kCmdConstant, 8, &CGraphView::StartInsertConstant},           {kCmdJump, 9, &CGraphView::StartInsertJump},
    {kCmdReturn, 10, &CGraphView::StartInsertReturn},              {kCmdComment, 11, &CGraphView::StartInsertComment},
};

// Null for an id that does not start a pending insertion.
const InsertCommand* InsertCommandOf(int id)
{
    for (const InsertCommand& command : kInsertCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// What the EN/ENO rule needs to know of an object to insert.
EnEnoFacts FactsOf(CPlcObject* object)
{
    // The object must not be null; DecideEnEno tests that before it calls.
    EnEnoFacts facts;
    facts.objectKind = object->GetObjType();
    // A program that is no function block supplies its inputs alone, and its outputs keep the
    // default of EnEnoFacts.
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(object)) {
        facts.inputs = static_cast<int>(block->GetInputVars().GetCount());
        facts.outputs = static_cast<int>(block->GetOutputVars().GetCount());
    } else if (auto* pou = dynamic_cast<CPlcProgram*>(object)) {
        facts.inputs = static_cast<int>(pou->GetInputVars().GetCount());
    }
    // The name is filled in for operators only, so the rule cannot mistake another object for an
    // operator of the same name.
    if (facts.objectKind == PLCOBJ_OPERATOR)
        facts.name = object->GetName();
    if (auto* var = dynamic_cast<CPlcVar*>(object))
        facts.derivedBase = var->GetBaseObject() != nullptr;
    return facts;
}

const CommandText* CommandOf(int id)
{
    for (const CommandText& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// The toolbar's pictures: the ladder's own symbols, drawn in the current text colour.
std::string IconSvg(int id)
{
    // Opens both the picture and the drawing group, which the tail closes, so each icon has to be
    // head, shapes, tail in that order.
    const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                             "<g fill='none' stroke='#3b3b3b' stroke-width='1.2'>";
    const std::string tail = "</g></svg>";
    // On the 16 by 16 field the leads run at height 8 from x 0 to 5 and from 11 to 16, and the two
    // bars stand at x 5 and 11 from y 3 to 13.
    const std::string contact = "<path d='M0 8h5M11 8h5M5 3v10M11 3v10'/>";
    const std::string coil = "<path d='M0 8h4M12 8h4M6 3q-3 5 0 10M10 3q3 5 0 10'/>";
    // The transition contacts stand their bars a little wider apart to leave room for the letter.
    const std::string wideContact = "<path d='M0 8h3.5M12.5 8h3.5M3.5 2.5v11M12.5 2.5v11'/>";
    // Letters are drawn as strokes (the SVG renderer draws no text), about 6 px high between the bars.
    auto letter = [](char c) {
        // Any character other than P, N and R gets the last outline, the S.
        const char* d = c == 'P'   ? "M6.5 12V4.5h1.6a1.9 1.9 0 0 1 0 3.8H6.5"
                        : c == 'N' ? "M6 12V4.5l4 7.5V4.5"
                        : c == 'R' ? "M6.7 11.5V5h1.4a1.6 1.6 0 0 1 0 3.2H6.7M8.2 8.2l1.6 3.3"
                                   : "M9.6 5.8C9.3 5.2 8.7 5 8 5 7.1 5 6.4 5.5 6.4 6.3c0 1.8 3.3 1.2 3.3 3.3 0 .9-.8 1.5-1.7 1.5-.8 0-1.5-.3-1.8-.9";
        return std::string("<path stroke-width='1.3' stroke-linecap='round' stroke-linejoin='round' d='") + d + "'/>";
    };
    switch (id) {
    case kCmdSeriesContact:
        return head + "<path d='M0 8h2M6 8h4M14 8h2M2 4v8M6 4v8M10 4v8M14 4v8'/>" + tail;
    case kCmdParallelContact:
        return head + "<path d='M0 4h5M11 4h5M5 1v6M11 1v6M2 4v8h3M11 12h3V4M5 9v6M11 9v6'/>" + tail;
    case kCmdCoil:
        return head + coil + tail;
    case kCmdKindOpen:
        return head + contact + tail;
    case kCmdKindNegated:
        // The extra stroke goes from the foot of the left bar to the head of the right one.
        return head + contact + "<path d='M5 13L11 3'/>" + tail;
    case kCmdKindPositive:
        return head + wideContact + letter('P') + tail;
    case kCmdKindNegative:
        return head + wideContact + letter('N') + tail;
    case kCmdKindReset:
        return head + coil + letter('R') + tail;
    case kCmdKindSet:
        return head + coil + letter('S') + tail;
    // An id without a symbol of its own gets a plain square, so its tool still has a picture.
    default:
        return head + "<rect x='3' y='3' width='10' height='10'/>" + tail;
    }
}

wxBitmapBundle IconOf(int id)
{
    // The 16 by 16 is the default size; as the source is a vector picture, wx can render it larger
    // on a scaled display.
    return wxBitmapBundle::FromSVG(IconSvg(id).c_str(), wxSize(16, 16));
}

// The watch manager for one view: its items are the view's message target's.
class CViewWatch : public CLDWatchIntf {
public:
    // Keeps a reference to the manager and a bare window pointer and owns neither, so both have to
    // outlive this object.
    CViewWatch(CWatchManager& watch, qe::MessageTarget* window) : m_watch(watch), m_window(window) {}
    bool MsgFlagActive() override { return m_watch.MsgFlagActive(m_window); }
    void ResetMsgFlag() override { m_watch.ResetMsgFlag(m_window); }
    // Counts the items of all windows in the manager, not just this view's, so a loop over the
    // indices has to ask IsMine for each one.
    int GetItemCount() const override { return m_watch.GetItemCount(); }
    bool IsMine(int index) const override { return m_watch.GetItem(index).window == m_window; }
    std::vector<void*> GetOwners(int index) const override
    {
        // The owners pointer can be null, which becomes an empty list. The caller gets a copy of
        // the list.
        const WV_ITEM& item = m_watch.GetItem(index);
        return item.owners ? *item.owners : std::vector<void*>{};
    }
    std::wstring GetVarText(int index) override { return m_watch.GetVarText(index); }
    bool GetVarState(int index) override { return m_watch.GetVarState(index); }
    // The last argument is ignored.
    bool AddItem(const std::wstring& name, const std::wstring& context, void* owner, bool) override
    {
        // Copies are handed on, so the caller's strings stay as they are.
        std::wstring expression = name, scope = context;
        return m_watch.AddItem(m_window, expression, scope, owner, false, true, nullptr, false, nullptr, false);
    }
    // Searches by owner and window together, so the same block pointer registered by another
    // window is not found here.
    int FindItemIndex(void* owner) const override { return m_watch.FindItemIndex(owner, m_window); }
    void RemoveItem(int index) override { m_watch.RemoveItem(index); }

private:
    CWatchManager& m_watch;
    qe::MessageTarget* m_window;
};
} // namespace

CLDView::CLDView()
{
    ldview::RegisterStrings();
}

CLDView::~CLDView()
{
    // The rule's function captures this view, so it has to be withdrawn before the view is gone.
    graphview::SetJunctionDropRule(this, {});
    // m_live was built on *m_watch and has to go first.
    m_live.reset();
    m_watch.reset();
    // A view that was never attached has no canvas to hide.
    if (m_canvasRef)
        m_canvasRef->Hide();
}

CLDDoc* CLDView::GetLDDoc() const
{
    // Null without a document or with one of another class; callers have to test it.
    return dynamic_cast<CLDDoc*>(GetDocument());
}

CLDManager* CLDView::GetLDEngine() const
{
    return dynamic_cast<CLDManager*>(GetEngine());
}

bool CLDView::OnCreate(wxDocument* doc, long)
{
    auto* ldDoc = dynamic_cast<CLDDoc*>(doc);
    if (!ldDoc || !ldDoc->GetLDEngine()) {
        ProgramError(kSource, __LINE__, L"LD view without LD document");
        return false;
    }
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child)
        return false;
    SetFrame(child);
    // The frame is filled before it is shown, so it does not appear empty. A failure leaves
    // OnCreate with false.
    if (!AttachTo(child))
        return false;
    child->Show();
    Activate(true);
    // The rails are placed by the canvas's client width, so this waits until the frame has been
    // shown and laid out.
    AlignRightRails();
    // The focus is set later from the event loop, after the activation has run its course. The
    // weak reference turns null if the canvas is destroyed before that.
    wxWeakRef<wxWindow> target(GetCanvas());
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CLDView::AttachTo(wxWindow* parent)
{
    CLDDoc* ldDoc = GetLDDoc();
    if (!parent || !ldDoc || !ldDoc->GetLDEngine()) {
        ProgramError(kSource, __LINE__, L"LD view without LD document");
        return false;
    }
    // Works on the document's engine by reference. It must exist before the commands are used,
    // since inserting, changing a kind and aligning the rails all give up without it.
    m_ops = std::make_unique<CLDEditOps>(*ldDoc->GetLDEngine());
    // The document is fetched at each call and not captured. A read-only document is not marked as
    // modified.
    m_ops->modified = [this] {
        if (CLDDoc* d = GetLDDoc(); d && !d->IsReadOnly())
            d->SetModifiedFlag(true);
    };
    m_ops->insertError = [this] { ShowInsertError(); };
    m_ops->selected = [this](CGraphBlock* block) { AfterInsert(block); };
    // Asked once, when the view is attached. The result later decides whether Jump and Return are
    // offered.
    if (CMainFrame* frame = Frame())
        if (CPrjManager* manager = frame->GetPrjManager())
            m_returnAvailable = manager->GetRetObj() != nullptr;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    parent->SetSizer(sizer);
    BuildToolBar(parent);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    if (!Attach(parent))
        return false;
    m_canvasRef = GetCanvas();
    parent->Layout();
    BindCommands();
    // Skip lets the event go on to the other size handlers. The new width is passed along so the
    // rails follow the resize directly.
    GetCanvas()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        AlignRightRails(event.GetSize().x);
    });
    // A dragged junction: one on the rung stays on the rung row, any other ends below it.
    graphview::SetJunctionDropRule(this, [this](CCrossConnection& junction, qe::CPoint start, qe::CPoint now) {
        CLDDoc* doc = GetLDDoc();
        // A junction without a network, or a view without a document, falls back to kRungRow.
        const int rung = doc && junction.GetNetwork() ? doc->GetMainLineRow(junction.GetNetwork()) : kRungRow;
        const GridPoint to = JunctionDropPoint({start.x, start.y}, {now.x, now.y}, rung);
        return qe::CPoint(to.x, to.y);
    });
    return true;
}

bool CLDView::OnClose(bool deleteWindow)
{
    // Fetched before the base closes the view, as it may no longer be reachable afterwards.
    wxWindow* canvas = GetCanvas();
    // A refused closing returns here, so the canvas stays visible and the ladder menu stays in
    // place.
    if (!CGraphView::OnClose(deleteWindow))
        return false;
    if (canvas)
        canvas->Hide();
    ShowLadderMenu(false);
    return true;
}

void CLDView::OnUpdate(wxView* sender, wxObject* hint)
{
    CGraphView::OnUpdate(sender, hint);
    // The base has handled the hint by now, so the rails are aligned on the networks as they are
    // after the load or undo. A null or foreign hint fails the cast and is ignored.
    if (auto* docHint = dynamic_cast<CDocHint*>(hint))
        if (docHint->hint == graphhint::kBodyParsed || docHint->hint == graphhint::kUndoApplied)
            AlignRightRails();
}

void CLDView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CGraphView::OnActivateView(activate, activeView, deactiveView);
    // The ladder menu follows the activation, so it is in the menu bar while a ladder view is the
    // active one.
    ShowLadderMenu(activate);
}

bool CLDView::KeyTypedElsewhere(int command) const
{
    // Looks for a letter that belongs to the command, with or without Shift, and is held down
    // right now. For the series contact that is C. If the command was picked with the mouse, no
    // such key is down and the answer is false. Only A to Z are tried, so Shift+Tab is not
    // covered.
    bool held = false;
    for (int key = 'A'; key <= 'Z' && !held; ++key)
        if (CommandOfKey(key, true) == command || CommandOfKey(key, false) == command)
            held = wxGetKeyState(static_cast<wxKeyCode>(key));
    wxWindow* focus = held ? wxWindow::FindFocus() : nullptr;
    if (!focus)
        return false;
    // Climbs from the focused window to its ancestors. Meeting this view's canvas or frame means
    // the key was typed here; reaching the top means it was typed somewhere else, for instance in
    // an edit field of another window.
    for (wxWindow* window = focus; window; window = window->GetParent())
        if (window == GetCanvas() || (GetFrame() && window == GetFrame()))
            return false;
    return true;
}

bool CLDView::TryBefore(wxEvent& event)
{
    // Menu shortcuts that are bare letters would otherwise fire while the user types in another
    // window. Returning true ends the event's processing, so the command does not run.
    if (event.GetEventType() == wxEVT_MENU && KeyTypedElsewhere(event.GetId()))
        return true;
    return CGraphView::TryBefore(event);
}

// ---- toolbar and menu

void CLDView::BuildToolBar(wxWindow* parent)
{
    m_toolbar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetName("ldToolBar");
    // Splits a menu text into tool label and tooltip: "C&oil\tShift+O" gives the label "Coil" and
    // the tooltip "Coil (Shift+O)". A text without a tab has no key, so the tooltip is the label
    // itself.
    auto add = [this](int id, const wxString& text, wxItemKind kind) {
        wxString label = text.BeforeFirst('\t');
        label.Replace("&", "");
        const wxString key = text.AfterFirst('\t');
        m_toolbar->AddTool(id, label, IconOf(id), key.empty() ? label : label + " (" + key + ")", kind);
    };
    for (int id : {kCmdSeriesContact, kCmdParallelContact, kCmdCoil})
        add(id, CommandOf(id)->label, wxITEM_NORMAL);
    m_toolbar->AddSeparator();
    // Check tools, so that the update handlers can show the selected element's kind as pressed.
    for (const KindCommand& kind : kKindCommands)
        add(kind.id, kind.menuText, wxITEM_CHECK);
    // wx shows added tools only after Realize, so it follows the last AddTool.
    m_toolbar->Realize();
    // The toolbar is a child of the frame window, while the handlers are bound to the view.
    // wxEVT_TOOL is the same event type as wxEVT_MENU, so the view's menu handlers take the event
    // as it is.
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { ProcessEvent(event); });
    // An update the view has no handler for is skipped, so it can travel on to the toolbar's
    // parents.
    m_toolbar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        if (!ProcessEvent(event))
            event.Skip();
    });
}

// Builds a new menu at each call. The submenus belong to the returned menu, and that belongs to
// the receiver.
wxMenu* CLDView::BuildLadderMenu() const
{
    auto add = [](wxMenu* menu, int id) {
        const CommandText* text = CommandOf(id);
        menu->Append(id, text->label, text->help);
    };
    auto* menu = new wxMenu;
    add(menu, kCmdSeriesContact);
    add(menu, kCmdParallelContact);
    add(menu, kCmdCoil);
    menu->AppendSeparator();
    auto* kinds = new wxMenu;
    for (const KindCommand& kind : kKindCommands)
        kinds->Append(kind.id, kind.menuText, wxString::Format("Make the selected element %s", kind.word),
                      wxITEM_CHECK);
    menu->AppendSubMenu(kinds, "&Kind");
    add(menu, kCmdChangeType);
    add(menu, kCmdProperties);
    menu->AppendSeparator();
    add(menu, kCmdBlock);
    auto* objects = new wxMenu;
    // Check items, so the insertion that waits for a click can be ticked.
    for (const InsertCommand& command : kInsertCommands)
        objects->Append(command.id, CommandOf(command.id)->label, CommandOf(command.id)->help, wxITEM_CHECK);
    menu->AppendSubMenu(objects, "N&ew object");
    add(menu, kCmdEnEno);
    // The helper appends plain items, so this one is made checkable afterwards.
    menu->FindItem(kCmdEnEno)->SetCheckable(true);
    menu->AppendSeparator();
    auto* networks = new wxMenu;
    for (int id : {kCmdNetTop, kCmdNetBefore, kCmdNetAfter, kCmdNetBottom})
        add(networks, id);
    networks->AppendSeparator();
    add(networks, kCmdNetLabel);
    menu->AppendSubMenu(networks, "&Network");
    add(menu, kCmdDeleteInvalid);
    menu->AppendCheckItem(kCmdGrid, CommandOf(kCmdGrid)->label, CommandOf(kCmdGrid)->help);
    return menu;
}

void CLDView::ShowLadderMenu(bool show)
{
    CMainFrame* frame = Frame();
    // Passes a function that builds the menu and not a finished menu, so none is created here when
    // the call is for hiding. Without a main frame the menu bar is null.
    ShowViewMenu(frame ? frame->GetMenuBar() : nullptr, kMenuTitle, [this] { return BuildLadderMenu(); }, show);
}

void CLDView::BindCommands()
{
    // The handlers sit on the view, where menu, toolbar, keys and context menu meet: each of them
    // sends a wxEVT_MENU with the command's id.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertContact(true); }, kCmdSeriesContact);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertContact(false); }, kCmdParallelContact);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertCoil(); }, kCmdCoil);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChangeObjectType(); }, kCmdChangeType);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditSelectedProperties(); }, kCmdProperties);
    for (int id : {kCmdSeriesContact, kCmdParallelContact, kCmdCoil, kCmdProperties})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Enable(!IsReadOnly() && GetEngine() && GetEngine()->GetActiveNetwork());
        }, id);
    // Stepping to the next kind works on one element, so exactly one object has to be selected.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_ops && !IsReadOnly() && GetEngine() && GetEngine()->GetSelectionCount() == 1);
    }, kCmdChangeType);
    // Insert block asks the browser and inserts at once; the others wait for a click on a grid.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertBlockCommand(); }, kCmdBlock);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        const int pending = GetInsertKind();
        event.Enable(!IsReadOnly() && GetMode() == GRAPHVIEW_EDIT);
        // Ticked for each pending kind from 1 to 6. Function block (1), function (2) and operator
        // (4) lie in that range, so they tick this item also when started by their own commands.
        event.Check(pending >= 1 && pending <= 6);
    }, kCmdBlock);
    for (const InsertCommand& command : kInsertCommands) {
        const int id = command.id, kind = command.pendingKind;
        Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { StartInsertCommand(id); }, id);
        Bind(wxEVT_UPDATE_UI, [this, id, kind](wxUpdateUIEvent& event) {
            // Jump and Return depend on m_returnAvailable as well; the other insert commands pass
            // true in its place.
            const bool needsReturn = id == kCmdJump || id == kCmdReturn;
            // Read-only is expressed as mode -1, which replaces the view's real mode for the rule.
            const ldview::CommandState state = InsertCommandState(IsReadOnly() ? -1 : GetMode(),
                                                                  !needsReturn || m_returnAvailable,
                                                                  GetInsertKind(), kind);
            event.Enable(state.enabled);
            event.Check(state.checked);
        }, id);
    }
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditLabel(); }, kCmdNetLabel);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(!IsReadOnly() && GetEngine() && GetEngine()->GetActiveNetwork());
    }, kCmdNetLabel);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleGrid(); }, kCmdGrid);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(GetEngine() != nullptr);
        event.Check(GetEngine() && GetEngine()->GetSettings().m_gridView);
    }, kCmdGrid);
    for (const KindCommand& kind : kKindCommands) {
        const int code = kind.kind;
        Bind(wxEVT_MENU, [this, code](wxCommandEvent&) { SetSelectedKind(code); }, kind.id);
        Bind(wxEVT_UPDATE_UI, [this, code](wxUpdateUIEvent& event) {
            // Without m_ops there is no selection to judge, and the default state is used.
            const ldview::CommandState state = m_ops ? KindCommandState(code, m_ops->Selection(IsReadOnly())) : ldview::CommandState{};
            event.Enable(state.enabled);
            event.Check(state.checked);
        }, kind.id);
    }
}

// ---- commands

void CLDView::ShowInsertError()
{
    wxMessageBox(LoadTranslatedString(kStrInsertError), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                 wxOK | wxICON_ERROR, GetCanvas() ? wxGetTopLevelParent(GetCanvas()) : nullptr);
}

void CLDView::AfterInsert(CGraphBlock* block)
{
    CGraphManager* engine = GetEngine();
    CNetworkWnd* network = engine ? engine->GetActiveNetwork() : nullptr;
    if (!network || !block)
        return;
    // The hover highlight ends; the new element is the selection the next command works on.
    ClearHighlight();
    SelectObject(block, true);
    // The network grows to fit its contents; the rails stay in one column.
    const int height = network->GetGridSize().cy;
    FitNetworkToContents(network, engine);
    AlignRightRails();
    if (network->GetGridSize().cy != height)
        RebuildLayout();
    network->InvalidateArea(nullptr);
    // Comes last, because the block's place on the canvas is settled only after fitting, rail
    // alignment and layout.
    EnsureVisible(block);
}

bool CLDView::InsertContact(bool series)
{
    if (!m_ops || IsReadOnly() || !GetEngine() || !GetEngine()->GetActiveNetwork())
        return false;
    // 1 inserts in series after the selection, 0 in parallel to it.
    CGraphBlock* contact = m_ops->InsertContact(series ? 1 : 0);
    if (contact)
        AfterInsert(contact);
    return contact != nullptr;
}

bool CLDView::InsertCoil()
{
    if (!m_ops || IsReadOnly() || !GetEngine() || !GetEngine()->GetActiveNetwork())
        return false;
    CGraphBlock* coil = m_ops->InsertCoil();
    if (coil)
        AfterInsert(coil);
    return coil != nullptr;
}

bool CLDView::SetSelectedKind(int kind)
{
    // False also when the operation itself changes nothing, so the redraw is done for a real
    // change.
    if (!m_ops || IsReadOnly() || !m_ops->SetSelectedKind(kind))
        return false;
    if (CNetworkWnd* network = GetEngine()->GetActiveNetwork())
        network->InvalidateArea(nullptr);
    return true;
}

bool CLDView::ChangeObjectType()
{
    // Which kind comes next is decided by m_ops; a refusal leaves the picture untouched.
    if (!m_ops || IsReadOnly() || !m_ops->ChangeSelectedKind())
        return false;
    if (CNetworkWnd* network = GetEngine()->GetActiveNetwork())
        network->InvalidateArea(nullptr);
    return true;
}

bool CLDView::EditSelectedProperties()
{
    CGraphManager* engine = GetEngine();
    if (!engine || engine->GetSelectionCount() == 0)
        return false;
    // Of several selected objects the first one is edited. A selected wire or other object that is
    // no block ends with false.
    auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(0));
    if (!block)
        return false;
    // In live debugging, forcing a watched element takes the place of the properties dialog.
    // Otherwise the call answers false and normal editing follows.
    if (ForceValue(block))
        return true;
    EditObject(block, {0, 0});
    return true;
}

// True means the request was dealt with, so the caller must not open an editor as well. False is
// the answer for another kind of block, without live mode or without a watch item.
bool CLDView::ForceValue(CGraphBlock* block)
{
    if (!block || !m_watch || !IsLiveDebug())
        return false;
    if (block->GetType() != FBDOBJ_CONTACT && block->GetType() != FBDOBJ_COIL)
        return false;
    // The block's address is the key under which its watch item is found; a negative index means
    // it has none.
    const int item = m_watch->FindItemIndex(block);
    if (item < 0)
        return false;
    // The present state becomes the value text the dialog starts with.
    const std::wstring value = m_watch->GetVarState(item) ? L"TRUE" : L"FALSE";
    if (s_forceHook) {
        s_forceHook(block->GetText(), value, item);
        return true;
    }
    CMainFrame* frame = Frame();
    CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
    if (!watch)
        return false;
    // Built without a parent: the toolkit puts it over the main window.
    CDlgForceValue dialog(nullptr, watch, block->GetText(), value, item);
    dialog.ShowModal();
    return true;
}

void CLDView::EditObject(CGraphBlock* block, qe::CPoint blockWindow)
{
    // A watched contact or coil is forced in live mode; everything else is the base's editing.
    if (GetMode() != GRAPHVIEW_WATCH && ForceValue(block))
        return;
    CGraphView::EditObject(block, blockWindow);
}

// ---- blocks, objects, label, grid

bool CLDView::InsertBlockCommand()
{
    CLDManager* engine = GetLDEngine();
    if (IsReadOnly() || !engine || !m_ops)
        return false;
    // A pending object is placed in edit mode, so watch or connect mode is left before the browser
    // opens.
    if (GetMode() != GRAPHVIEW_EDIT)
        SetEditMode();
    // The browser answers the object (Cancel: nothing pending).
    if (!StartInsertBlock() || !InsertState().GetPending()) {
        EndInsertMode();
        return false;
    }
    CNetworkWnd* network = engine->GetActiveNetwork();
    // Mode 1 is series, set before the insert point is asked for because the point depends on it.
    m_ops->SetInsertMode(1);
    GridPoint point;
    bool railPin = false;
    // Without an active network or a usable point the chosen object is given up, and insert mode
    // ends so that the next click does not place it.
    if (!network || !m_ops->GetInsertPoint(false, true, point, railPin)) {
        EndInsertMode();
        return false;
    }
    // Keeps the block at column 2 or further right: a point at column 0 becomes 2, one at column 5
    // stays 5.
    return InsertPendingAt(network, std::max(point.x, 2), point.y) != nullptr;
}

bool CLDView::StartInsertCommand(int id)
{
    const InsertCommand* command = InsertCommandOf(id);
    if (!command || IsReadOnly())
        return false;
    // Repeats the menu's condition, so a direct call cannot get round it.
    if ((id == kCmdJump || id == kCmdReturn) && !m_returnAvailable)
        return false;
    // Connect mode is left first, since its clicks draw wires and the insertion needs the click
    // for itself.
    if (GetMode() == GRAPHVIEW_CONNECT)
        SetEditMode();
    // Only starts the insertion. The object is placed by the next click on a grid, in
    // OnGridLButtonDown.
    return (this->*(command->start))();
}

void CLDView::OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen)
{
    // Without a pending insertion, or when the document is read-only, the click belongs to the
    // base.
    if (!IsInsertMode() || !network || !grid || IsReadOnly()) {
        CGraphView::OnGridLButtonDown(network, grid, screen);
        return;
    }
    // A pending insert command's object goes where the ladder lets it.
    ClearHighlight();
    // Two steps: from the screen to the grid window's own pixels, and from those to grid cells.
    const qe::CPoint point = network->ClientToGrid(grid->ScreenToClient(screen));
    InsertPendingAt(network, point.x, point.y);
}

// Answers 1 to show the pins, 0 to hide them, -1 to leave the block as it is created and -2 when
// the question was cancelled. A null object, as a jump may have, gives -1.
int CLDView::DecideEnEno(CPlcObject* object)
{
    if (!object)
        return -1;
    switch (EnEnoRule(FactsOf(object))) {
    case EnEno::On:
        return 1;
    case EnEno::Off:
        return -1;
    case EnEno::Ask:
        break;
    }
    const int answer = s_enEnoHook ? s_enEnoHook()
                                   : wxMessageBox(LoadTranslatedString(kStrAddEnEno),
                                                  wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                                                  wxYES_NO | wxCANCEL | wxICON_QUESTION,
                                                  GetCanvas() ? wxGetTopLevelParent(GetCanvas()) : nullptr);
    // Everything but Yes and No counts as cancelled.
    return answer == wxYES ? 1 : answer == wxNO ? 0 : -2;
}

// The common end of clicks, drops and Insert block. Null means nothing usable was placed, and it
// does not tell whether insert mode has ended: a refused row leaves the object pending, while a
// cancelled question ends the mode.
CGraphBlock* CLDView::InsertPendingAt(CNetworkWnd* network, int column, int row)
{
    CLDManager* engine = GetLDEngine();
    CLDDoc* doc = GetLDDoc();
    if (!engine || !doc || !network || !m_ops) {
        ProgramError(kSource, __LINE__, L"insertion without document, engine or network");
        return nullptr;
    }
    if (IsReadOnly())
        return nullptr;
    // A click can fall into a network that is not current. It is activated first, because the edit
    // operations work on the active network.
    if (engine->GetActiveNetwork() != network)
        doc->SetActiveNetwork(network, true);
    CGraphInsertState& state = InsertState();
    CPlcObject* object = state.GetPending();
    const int rungRow = doc->GetMainLineRow(network);
    // The rules get plain facts instead of the object itself. An absent object is passed as not
    // present, and its type fields keep their defaults.
    PendingObject pending;
    pending.pendingKind = state.insertKind;
    pending.present = object != nullptr;
    if (object) {
        pending.objectKind = object->GetObjType();
        if (auto* var = dynamic_cast<CPlcVar*>(object))
            pending.typeClass = var->GetTypeClass();
        if (auto* op = dynamic_cast<CPlcOperator*>(object))
            pending.resultTypeClass = op->GetResultType();
    }
    // Above the rung only a comment; the insertion stays pending for a click on an allowed row.
    const int at = InsertionRow(pending, row, rungRow);
    if (at < 0)
        return nullptr;
    // 11 is the comment, the one object that may stand left of column 2. A click at column 0
    // places a comment at 0 but a variable at 2.
    const bool comment = pending.pendingKind == 11;
    if (!comment)
        column = std::max(2, column);
    if (AsksLdObjectType(pending, row, rungRow)) {
        CLDDlgVarType dialog(GetCanvas() ? wxGetTopLevelParent(GetCanvas()) : nullptr);
        const bool ok = s_varTypeHook ? s_varTypeHook(dialog) : dialog.ShowModal() == wxID_OK;
        // Cancel ends the insertion altogether, so the next click is an ordinary one.
        if (!ok) {
            EndInsertMode();
            return nullptr;
        }
        if (dialog.m_objectKind == 0) {
            // The name is copied before EndInsertMode, as the object belongs to the pending state
            // that this call ends.
            const std::wstring name = object->GetName();
            EndInsertMode();
            engine->ClearSelection();
            CGraphBlock* element = nullptr;
            // A contact goes to the clicked column on the rung row. A coil is given no position,
            // since its place is at the end of the rung.
            if (dialog.m_element == 0)
                element = m_ops->InsertContactAt(network, dialog.m_kind, name, column, rungRow);
            else
                element = m_ops->InsertCoil(dialog.m_kind, name);
            if (element) {
                // The element is laid out before AfterInsert, which fits the network to the size
                // of its contents.
                element->Relayout(network);
                AfterInsert(element);
            }
            return element;
        }
        engine->ClearSelection();
        // The two codings are opposite: the dialog's input is 0 and output 1, the insert state's
        // input is 1 and output 0.
        state.variableKind = dialog.m_direction == 0 ? 1 : 0;
        // Kept as a variable, the object goes one row below the rung whatever row was clicked:
        // with the rung on row 3 it lands on row 4.
        CGraphBlock* block = CGraphView::InsertBlockAt(column, rungRow + 1, false);
        if (block)
            m_ops->modified();
        AlignRightRails();
        return block;
    }
    // EN/ENO is decided before the block exists: a cancelled question inserts nothing and declares nothing.
    const int enEno = comment ? -1 : DecideEnEno(object);
    if (enEno == -2) {
        EndInsertMode();
        return nullptr;
    }
    // Raised just while the base inserts, so code running inside that call can tell a block for
    // the rung from another one. It is lowered before the null test, so a failed insertion does
    // not leave it set.
    m_placingOnRung = at == rungRow;
    CGraphBlock* block = CGraphView::InsertBlockAt(column, at, false);
    m_placingOnRung = false;
    if (!block)
        return nullptr;
    // Touches the pins only after a definite yes or no, on a block that can have them and whose
    // present state differs. Pins change the block's size, hence the new layout.
    if (enEno >= 0 && engine->IsEnabBlock(block) && block->HasEnEno() != (enEno == 1)) {
        block->ShowEnEno(enEno == 1);
        block->Relayout(network);
    }
    // A block placed on the rung row is wired into the rung.
    if (at == rungRow && !m_ops->ConnectInRung(network, block))
        return nullptr;
    // Reached by a block off the rung or by one that was wired into it; a failed wiring returns
    // before the document is marked as modified.
    m_ops->modified();
    AlignRightRails();
    network->InvalidateArea(nullptr);
    return block;
}

bool CLDView::EditLabel()
{
    CGraphManager* engine = GetEngine();
    if (IsReadOnly() || !engine || !engine->GetActiveNetwork())
        return false;
    // The hover highlight is removed before the label is edited.
    ClearHighlight();
    return EditNetworkLabel(engine->GetActiveNetwork());
}

bool CLDView::ToggleGrid()
{
    CGraphManager* engine = GetEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"grid without engine");
        return false;
    }
    engine->GetSettings().m_gridView = !engine->GetSettings().m_gridView;
    // The setting goes to the application's profile at once, so it does not depend on the document
    // being saved.
    engine->GetSettings().Save(qe::Profile::Application());
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
    return true;
}

void CLDView::AlignRightRails(int width)
{
    CLDManager* engine = GetLDEngine();
    if (!engine || !m_ops)
        return;
    // A negative width means that the caller gave none, and the canvas's client width is used. The
    // size handler passes its own value, so a resize to 800 is aligned with 800.
    if (width < 0 && GetCanvas())
        width = GetCanvas()->GetClientSize().x;
    // A positive result means rails were moved. Otherwise fitting, scroll range and redraw are all
    // left out, which keeps the many calls cheap.
    if (m_ops->AlignRightRails(width, 0) > 0) {
        FitNetworkToContents(engine->GetActiveNetwork() ? engine->GetActiveNetwork() : nullptr, engine);
        UpdateScrollSizes();
        for (CNetworkWnd* network : engine->GetNetworkList())
            network->InvalidateArea(nullptr);
    }
}

// ---- keys, tips, drops

bool CLDView::OnViewKey(int keyCode, bool control, bool shift)
{
    CLDManager* engine = GetLDEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"key without engine");
        return false;
    }
    // With Control held, the key skips the ladder's letters and goes on to the deletion test and
    // the base.
    if (!control) {
        // Answered as handled even when no kind changed, so Shift+Tab does not move the focus away
        // from the drawing.
        if (keyCode == WXK_TAB && shift) {
            ChangeObjectType();
            return true;
        }
        // 0 means the key belongs to no command.
        if (const int command = CommandOfKey(keyCode, shift)) {
            // The letter keys are the commands' own: the view handles them as the menu does.
            wxCommandEvent event(wxEVT_MENU, command);
            // Asks the command's update handler first, so a key obeys the same conditions as the
            // menu item. If no handler sets an enabled state, the command runs. A disabled
            // command's key is swallowed all the same.
            wxUpdateUIEvent update(command);
            ProcessEvent(update);
            if (!update.GetSetEnabled() || update.GetEnabled())
                ProcessEvent(event);
            return true;
        }
    }
    if (keyCode == WXK_DELETE && GetMode() == GRAPHVIEW_EDIT && !IsReadOnly()) {
        CNetworkWnd* network = engine->GetActiveNetwork();
        // A selected header with no object selected means Delete is aimed at the whole network;
        // with objects selected the base deletes those.
        if (network && engine->GetSelectionCount() == 0 && network->IsHeaderSelected()) {
            // The whole network goes: its neighbour becomes current.
            const int next = NetworkAfterDelete(network->GetNumber());
            const bool done = CGraphView::OnViewKey(keyCode, control, shift);
            // Searched by number in the list as it stands after the deletion. If no network
            // carries that number, none is activated here.
            for (CNetworkWnd* other : engine->GetNetworkList())
                if (other->GetNumber() == next) {
                    if (CLDDoc* doc = GetLDDoc())
                        doc->SetActiveNetwork(other, true);
                    break;
                }
            AlignRightRails();
            return done;
        }
    }
    return CGraphView::OnViewKey(keyCode, control, shift);
}

std::wstring CLDView::GetDataTipText(CGraphObj* object)
{
    if (!object)
        return {};
    // Both tests are needed: the cast gives access to the kind, and the type limits this text to
    // contacts and coils.
    if (auto* element = dynamic_cast<CLDGraphBlock*>(object);
        element && (object->GetType() == FBDOBJ_CONTACT || object->GetType() == FBDOBJ_COIL)) {
        // The first line names the kind. If the element's text is found as a variable from the
        // document's POU, a second line adds its name and type, such as "Start : BOOL".
        std::wstring text = L"Type: " + std::wstring(KindWord(element->GetKind()));
        if (CMainFrame* frame = Frame())
            if (CPrjManager* manager = frame->GetPrjManager(); manager && GetLDDoc())
                if (CPlcObject* variable = manager->FindObj(element->GetDisplayText().c_str(), nullptr,
                                                            GetLDDoc()->GetPLCObject(), PLCOBJ_VAR, true))
                    if (auto* var = dynamic_cast<CPlcVar*>(variable))
                        text += L"\n" + var->GetName() + L" : " + var->GetTypeName();
        return text;
    }
    return CGraphView::GetDataTipText(object);
}

bool CLDView::InsertDroppedObject(CNetworkWnd* network, qe::CPoint gridPoint, CPlcObject* object, int varKind)
{
    CLDManager* engine = GetLDEngine();
    CLDDoc* doc = GetLDDoc();
    if (!engine || !doc || !network || !object || !m_ops) {
        ProgramError(kSource, __LINE__, L"drop without document, engine or network");
        return false;
    }
    // Done first because finding the insertion point and the rung works on the active network.
    if (engine->GetActiveNetwork() != network)
        doc->SetActiveNetwork(network, true);
    // The wire under the drop point is the selection the series insertion goes after.
    if (CConnection* wire = engine->FindConnectionAt(network, gridPoint.x, gridPoint.y)) {
        // Replaces the previous selection. A drop on a free spot finds no wire and leaves the
        // selection as it was.
        engine->ClearSelection();
        engine->AddToSelection(wire);
    }
    // The dropped object is pending for this one insertion, in series.
    CGraphInsertState& state = InsertState();
    state.SetPending(object);
    // 0 is none of the kinds the insert commands set, so the object itself and not a command
    // describes what is placed.
    state.insertKind = 0;
    state.variableKind = varKind;
    m_ops->SetInsertMode(1);
    CGraphBlock* block = InsertPendingAt(network, gridPoint.x, gridPoint.y);
    // Needed after each outcome: a refused row leaves the object pending, and the next click would
    // then place it.
    EndInsertMode();
    return block != nullptr;
}

void CLDView::OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow)
{
    // Start position and rung membership are recorded before the base handles the press, since
    // both can change once the block is dragged.
    m_dragged = block;
    if (block) {
        m_dragStart = block->GetGridPos();
        CLDDoc* doc = GetLDDoc();
        m_draggedOnRung = doc && doc->IsOnMainLine(block->GetNetwork(), block);
    }
    CGraphView::OnObjectLButtonDown(block, blockWindow);
}

void CLDView::OnObjectLButtonUp(CGraphBlock* block, qe::CPoint screen)
{
    // The base finishes the move first, so the position read below is where the block was really
    // dropped.
    CGraphView::OnObjectLButtonUp(block, screen);
    CLDManager* engine = GetLDEngine();
    // A release that does not belong to the pressed block just forgets the drag.
    if (!engine || !block || block != m_dragged) {
        m_dragged = nullptr;
        return;
    }
    m_dragged = nullptr;
    const qe::CPoint now = block->GetGridPos();
    // A plain click, or a drag back to the start, changes nothing here.
    if (now == m_dragStart || IsReadOnly())
        return;
    const int type = block->GetType();
    GridPoint target;
    // A block taken from the rung follows the rung's rule and any other the general one, which is
    // also told whether the block is a rail or a comment, as these are treated apart.
    if (m_draggedOnRung)
        target = RungDropPoint({m_dragStart.x, m_dragStart.y}, {now.x, now.y});
    else
        target = DropPoint({m_dragStart.x, m_dragStart.y}, {now.x, now.y},
                           type == FBDOBJ_POWERRAIL || type == FBDOBJ_COMMENT);
    // Corrects the drop only where the rule wants another cell: dropped at (7, 5) with a target of
    // (7, 3), the block is moved, its wires are routed anew and it is laid out again.
    if (target.x != now.x || target.y != now.y) {
        block->MoveTo(target.x, target.y);
        engine->RerouteBlockWires(block);
        block->Relayout(block->GetNetwork());
    }
    // The scroll range is recalculated if rails had to give way to the dropped block.
    if (m_ops && m_ops->AlignRightRailsAfterDrop() > 0)
        UpdateScrollSizes();
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
}

void CLDView::OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen)
{
    const int type = block ? block->GetType() : 0;
    // Other blocks, and a click without a block, get the base's menu.
    if (type != FBDOBJ_CONTACT && type != FBDOBJ_COIL) {
        CGraphView::OnObjectContextMenu(block, screen);
        return;
    }
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    // The menu's commands work on the selection, so a block that is not part of it becomes the
    // only selected one.
    if (!engine->IsObjectSelected(block)) {
        engine->ClearSelection();
        engine->AddToSelection(block);
    }
    // The clicked block can be one of several selected ones. The kinds apply to a single element,
    // so no menu opens then.
    if (engine->GetSelectionCount() != 1)
        return;
    wxMenu menu;
    // Kinds meant for coils are left out of a contact's menu.
    for (const KindCommand& kind : kKindCommands)
        if (!kind.coilOnly || type == FBDOBJ_COIL)
            menu.Append(kind.id, kind.menuText, wxEmptyString, wxITEM_CHECK);
    menu.AppendSeparator();
    menu.Append(kCmdChangeType, CommandOf(kCmdChangeType)->label);
    menu.Append(kCmdProperties, CommandOf(kCmdProperties)->label);
    const ldview::KindSelection selection = m_ops ? m_ops->Selection(IsReadOnly()) : ldview::KindSelection{};
    // The states are set before the menu opens. FindItem gives null for the kinds left out above,
    // and these are passed over.
    for (const KindCommand& kind : kKindCommands)
        if (wxMenuItem* item = menu.FindItem(kind.id)) {
            const ldview::CommandState state = KindCommandState(kind.kind, selection);
            item->Enable(state.enabled);
            item->Check(state.checked);
        }
    int chosen = wxID_NONE;
    if (s_popupHook) {
        chosen = s_popupHook(menu);
    } else if (GetCanvas()) {
        const wxPoint at = GetCanvas()->ScreenToClient(wxPoint(screen.x, screen.y));
        chosen = GetCanvas()->GetPopupMenuSelectionFromUser(menu, at);
    }
    // The selection call returns the id without sending the command, so the event is sent here and
    // takes the same way as one from the menu bar.
    if (chosen != wxID_NONE) {
        wxCommandEvent event(wxEVT_MENU, chosen);
        ProcessEvent(event);
    }
}

// ---- frame messages, live values

std::intptr_t CLDView::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == graphmsg::WM_APP_DEBUGMARK) {
        // A mark for an identity this view does not show changes nothing and is answered 0.
        const auto* record = reinterpret_cast<const DEBUGPOSREC*>(lParam);
        // The record has to be present and carry at least one of the two flags, otherwise the
        // message is not for a graphic view.
        if (!record || !(record->flags & (kDebugPosGraphic | kDebugPosActive)))
            return 0;
        // Counts up to the field's size at most, because a completely filled field may have no
        // terminating zero.
        std::size_t length = 0;
        while (length < std::size(record->position) && record->position[length] != L'\0')
            ++length;
        if (!ShowsIdentity(std::wstring(record->position, length)))
            return 0;
        return OnDebugMarkRecord(*record) ? 1 : 0;
    }
    if (message != graphmsg::WM_APP_GETTRIGGERPOS)
        return CGraphView::OnFrameMessage(message, wParam, lParam);
    auto* record = reinterpret_cast<DEBUGPOSREC*>(lParam);
    CGraphManager* engine = GetEngine();
    CLDDoc* doc = GetLDDoc();
    if (!record || !engine || !doc)
        return 0;
    // The base answers for blocks the compiler marks and for a network selected as a whole.
    if (FillTriggerLocation(*record))
        return 1;
    // Without a selection there is no place to report, and 0 is the answer.
    if (engine->GetSelectionCount() == 0)
        return 0;
    CGraphObj* first = engine->GetSelected(0);
    const std::wstring pou = doc->GetFullPath();
    const std::wstring identity = first ? first->GetIdentity() : std::wstring();
    // A text that does not fit its field is refused: nothing is written past the record.
    if (pou.empty() || identity.empty() || pou.size() + 1 > std::size(record->pouPath) ||
        identity.size() + 1 > std::size(record->position))
        return 0;
    // Both lengths, each with its terminating zero, were checked before the first copy, so the
    // record is not left half written. A field of 8 characters holds a text of at most 7.
    CopyField(record->pouPath, std::size(record->pouPath), pou);
    CopyField(record->position, std::size(record->position), identity);
    record->flags = kDebugPosGraphic | kDebugPosPath;
    return 1;
}

bool CLDView::ShowsIdentity(const std::wstring& identity) const
{
    CGraphManager* engine = GetEngine();
    // An empty identity is refused before the search, as it would match a network that has none.
    if (!engine || identity.empty())
        return false;
    // The networks' own identities are compared first; blocks are searched through the engine.
    for (CNetworkWnd* network : engine->GetNetworkList())
        if (network->GetIdentity() == identity)
            return true;
    return engine->FindBlockByIdentity(identity) != nullptr;
}

void CLDView::RegisterLiveItems()
{
    CLDManager* engine = GetLDEngine();
    CLDDoc* doc = GetLDDoc();
    if (!engine || !doc)
        return;
    if (s_liveWatchFactory) {
        m_watch = s_liveWatchFactory();
    } else {
        CMainFrame* frame = Frame();
        CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
        // The items are registered under the view's message target, so without one there is
        // nothing to register them for.
        if (!watch || !GetMessageTarget())
            return;
        m_watch = std::make_unique<CViewWatch>(*watch, GetMessageTarget());
    }
    if (!m_watch)
        return;
    // Holds on to *m_watch, which therefore has to stay alive as long as m_live does.
    m_live = std::make_unique<CLDLiveValues>(*m_watch);
    // Names of a function block's body are relative to its instance.
    std::wstring owner;
    doc->GetInstancePath(&owner, nullptr);
    const bool global = doc->GetPLCObject() && doc->GetPLCObject()->GetObjType() == PLCOBJ_PROGRAM;
    // The last argument is true for a program's body and also when there is no instance path, so
    // that names are then not looked up below an instance.
    for (CNetworkWnd* network : engine->GetNetworkList())
        m_live->RegisterNetwork(*engine, network, owner, global || owner.empty());
}

void CLDView::SetLiveDebug(bool on)
{
    CGraphView::SetLiveDebug(on);
    if (on) {
        RegisterLiveItems();
        return;
    }
    // The items are taken out of the manager while m_live still exists. Just releasing m_live and
    // m_watch would skip this step and the clearing of the marks.
    if (m_live)
        if (CLDManager* engine = GetLDEngine()) {
            for (CNetworkWnd* network : engine->GetNetworkList()) {
                m_live->RemoveNetwork(*engine, network);
                // Removes the live mark from the blocks, so none keeps showing its last value
                // after live mode has ended.
                for (CGraphBlock* block : *engine->GetBlockList(network))
                    block->SetLiveMarkA(false);
                network->InvalidateArea(nullptr);
            }
        }
    // Same order as in the destructor: the values before the watch they were built on.
    m_live.reset();
    m_watch.reset();
}

void CLDView::OnWatchRefresh()
{
    // Outside live mode the refresh is left to the base.
    if (!m_live || !IsLiveDebug()) {
        CGraphView::OnWatchRefresh();
        return;
    }
    // Refresh returns the objects that changed, so networks without a change are not redrawn. A
    // block that belongs to no network is passed over.
    for (CGraphObj* changed : m_live->Refresh())
        if (auto* block = dynamic_cast<CGraphBlock*>(changed); block && block->GetNetwork())
            block->GetNetwork()->InvalidateArea(nullptr);
}
