// The graphic view's frame messages and the commands that act on the whole view.
#include <iterator>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeSyntax/SourceRef.h"
#include "QeBase/ResourceString.h"
#include "QeLexicon/DictionaryMng.h"
#include "Dravonix/graph/gui/GraphDoc.h"

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/graph/gui/GraphView.h"

// Hands the message to the attached view. A canvas without a view answers 0, the same value the
// view gives for a message it doesn't know.
std::intptr_t CGraphCanvas::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return m_view ? m_view->OnFrameMessage(message, wParam, lParam) : 0;
}

bool CGraphCanvas::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    return m_view && m_view->GetSymbolAtCaret(name, scope, expression);
}

bool CGraphCanvas::OffersSymbols() const
{
    return m_view && m_view->OffersSymbols();
}

// Names the symbol behind the single selected object. The three outputs are written only on
// success, so a false return leaves the caller's values as they were. True doesn't promise a
// scope: it is null when the view has no document.
bool CGraphView::GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression)
{
    CGraphObj* single = GetSingleSelection();
    if (!single)
        return false;
    std::wstring text;
    switch (single->GetType()) {
    case FBDOBJ_VARIABLE:
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_METHOD:
        text = single->GetText();
        break;
    case FBDOBJ_FUNCTIONBLOCK: {
        // A function block call by its instance; an instance not yet named by the block's type.
        auto* block = dynamic_cast<CGraphBlock*>(single);
        // A failed cast gives an empty text, which then falls back to the object's own text just
        // as an unnamed instance does.
        text = block ? block->GetDisplayText() : std::wstring();
        if (text.empty())
            text = single->GetText();
        break;
    }
    default:
        return false;
    }
    // An object without text counts as no symbol, so a caller that gets true also gets a non-empty
    // name.
    if (text.empty())
        return false;
    CGraphDoc* doc = GetGraphDoc();
    name = text;
    scope = doc ? doc->GetPLCObject() : nullptr;
    // The caller's string may still hold an earlier expression; this lookup supplies only a name
    // and a scope.
    expression.clear();
    return true;
}

// Dispatches the frame's messages. Several carry a pointer in lParam that is cast without any type
// check, so the sender must pair each message with the right record type and keep that record
// alive during the call. The result is 0 unless a case below says otherwise.
std::intptr_t CGraphView::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case graphmsg::WM_APP_APPLYGRAPHOPTIONS:
        if (!lParam)
            return 0;
        ApplySettings(*reinterpret_cast<const CGraphicSettings*>(lParam));
        return 1;
    case graphmsg::WM_APP_LIVEDEBUG:
        // lParam on or off, wParam the clear flag.
        m_liveClear = wParam != 0;
        // The clear flag reaches SetLiveDebug through m_liveClear instead of a parameter. It is
        // set just before the call and reset right after, so a later SetLiveDebug call doesn't
        // inherit it.
        SetLiveDebug(lParam != 0);
        m_liveClear = false;
        return 0;
    case graphmsg::WM_APP_DEBUGMARK:
        if (lParam)
            OnDebugMarkRecord(*reinterpret_cast<const DEBUGPOSREC*>(lParam));
        return 0;
    case graphmsg::WM_APP_SHOWFOUNDOBJ:
        // Unlike the neighbouring cases, a null lParam isn't filtered here but passed on as a null
        // source reference.
        return ShowFoundObject(reinterpret_cast<const CSourceRef*>(lParam));
    case graphmsg::PRJ_EVENT_MESSAGE:
        OnPrjEvent(static_cast<unsigned>(wParam));
        return 0;
    case graphmsg::WM_APP_GETTRIGGERPOS:
        if (!lParam) {
            ProgramError("GraphView", __LINE__, L"trigger location without a record");
            return 0;
        }
        // The cast is not const because the answer is written into the sender's own record; 1
        // tells the sender that it was filled.
        return FillTriggerLocation(*reinterpret_cast<DEBUGPOSREC*>(lParam)) ? 1 : 0;
    default:
        return 0;
    }
}

// Takes over new display options and brings the layout up to date. The order matters: settings
// first, then the engine's measures, then the networks that are laid out from them, then the
// view's layout, and the repaint last.
void CGraphView::ApplySettings(const CGraphicSettings& settings)
{
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    // The theme stays the engine's: the options page does not switch it.
    const bool dark = engine->GetSettings().m_darkTheme;
    // The assignment overwrites the whole settings object, theme included, which is why the theme
    // was read beforehand and is put back on the next line.
    engine->GetSettings() = settings;
    engine->GetSettings().m_darkTheme = dark;
    MeasureEngine();
    // Each network window measures its header, size and blocks again from the new cell size.
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        // A screen network recalculates itself as a whole. Any other kind of network has its
        // blocks laid out again one at a time.
        if (auto* screen = dynamic_cast<CScreenNetwork*>(network))
            screen->RecalcLayout();
        else
            for (int i = 0; i < engine->GetBlockCount(network); ++i)
                engine->GetBlock(network, i)->Relayout(network);
    }
    RebuildLayout();
    RedrawAll();
    if (m_canvas)
        m_canvas->Refresh(false);
}

// ---- the editing commands of the view (Edit menu, Delete, the grid's and the header's context menus)

namespace {
// These ids tie the menus built below to the handlers in BindViewCommands. An id changed in only
// one of the two places would leave a menu item without its command.
constexpr int kCmdDelete = 32799;
constexpr int kCmdCut = 57635, kCmdCopy = 57634, kCmdPaste = 57637, kCmdUndo = 57643, kCmdRedo = 57644;
constexpr int kCmdNetTop = 32866, kCmdNetBottom = 32865, kCmdNetBefore = 32863, kCmdNetAfter = 32864;
constexpr int kCmdEditMode = 32788, kCmdConnectMode = 32782, kCmdWatchMode = 32843;
constexpr int kCmdIncreasePins = 32807, kCmdDecreasePins = 32808, kCmdEnEno = 32814, kCmdNegateJump = 32824,
              kCmdDeleteInvalid = 32796, kCmdGrid = 32868, kCmdAutoConnect = 32887;
constexpr unsigned kErrCopyNetwork = 1496;  // "Error copying network to clipboard"
constexpr unsigned kErrCopySelection = 1497; // "Error copying selected block to clipboard"
// Texts for the two copy errors, keyed by the ids that ShowCopyError loads. BindViewCommands
// registers the table, so that must have run before a message is shown.
const qe::ResourceStringEntry kCommandStrings[] = {
    {kErrCopyNetwork, L"Error copying network to clipboard"},
    {kErrCopySelection, L"Error copying selected block to clipboard"},
};
} // namespace

void CGraphView::ShowCopyError(unsigned message)
{
    const std::wstring text = LoadTranslatedString(message);
    // A set hook replaces the message box and receives the message id, not the translated text.
    // This lets a caller observe the error without a modal dialog.
    if (s_copyErrorHook) {
        s_copyErrorHook(message);
        return;
    }
    wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_ERROR,
                 m_canvas ? wxGetTopLevelParent(m_canvas) : nullptr);
}

// Empty by default, so errors go to the message box. It is static and therefore shared by all
// views.
std::function<void(unsigned)> CGraphView::s_copyErrorHook;

// Deletes the selected objects, or the current network if no object is selected. It works only in
// edit mode on a writable document. The result says whether something was really removed; the
// generic path marks the document modified only in that case.
bool CGraphView::DeleteSelection()
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = Current();
    if (!engine || !doc || IsReadOnly() || m_mode != GRAPHVIEW_EDIT)
        return false;
    // This comes before the null check on the network because DeleteCurrentNetwork makes that
    // check itself, along with the one for a selected header.
    if (engine->GetSelectionCount() == 0)
        return DeleteCurrentNetwork();
    if (!network)
        return false;
    // An editor with deletion rules of its own (the ladder's) deletes the selection itself.
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    bool ruled = false;
    // Two answers come back. True with ruled set means the editor's rules did the deletion. Ruled
    // set with false means the rules applied but nothing was deleted, so the generic path must not
    // run either. With ruled unset, the generic deletion below takes over.
    if (engine->DeleteSelectionByRules(ruled) && ruled) {
        m_tip.Hide();
        doc->ValidateNetwork(network);
        Modified();
        network->InvalidateArea(nullptr);
        return true;
    }
    if (ruled) {
        network->InvalidateArea(nullptr);
        return false;
    }
    // The selection is copied first, because ClearSelection empties the engine's list and the loop
    // below still needs the objects.
    std::vector<CGraphObj*> selected;
    for (int i = 0; i < engine->GetSelectionCount(); ++i)
        selected.push_back(engine->GetSelected(i));
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    engine->ClearSelection();
    bool changed = false;
    // Each kind of object has its own removal call, and an object of another kind is passed over.
    // Because |= is used, one successful removal is enough to report a change, even if a later one
    // fails.
    for (CGraphObj* object : selected) {
        if (auto* block = dynamic_cast<CGraphBlock*>(object))
            changed |= doc->RemoveBlock(network, block, true, 0);
        else if (auto* wire = dynamic_cast<CConnection*>(object))
            changed |= doc->RemoveConnection(network, wire, 1, 0);
        else if (auto* junction = dynamic_cast<CCrossConnection*>(object))
            changed |= doc->GetEngine()->RemoveCrossConnection(network, junction);
    }
    // Validation runs once after the whole batch, not after each object, so it sees the network in
    // its final state.
    if (changed) {
        m_tip.Hide();
        doc->ValidateNetwork(network);
        Modified();
    }
    network->InvalidateArea(nullptr);
    return changed;
}

// Deletes the current network, but only while its header is selected, so that an empty object
// selection alone can't remove a network. DeleteSelection and CutSelection both end up here when
// no object is selected.
bool CGraphView::DeleteCurrentNetwork()
{
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = Current();
    if (!doc || !network || !network->IsHeaderSelected() || IsReadOnly())
        return false;
    // The highlight and the remembered block, wire and junction may belong to this network, so
    // they are dropped before it goes away.
    ClearHighlight();
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    if (!doc->DeleteNetwork(network))
        return false;
    m_tip.Hide();
    CGraphManager* engine = GetEngine();
    // The view keeps at least one network: deleting the last one inserts a new one at once. With 1
    // network the count falls to 0 and goes back up through InsertNetwork; with 3 it simply
    // becomes 2.
    if (engine->GetNetworkCount() == 0)
        InsertNetwork(GRAPHINSERT_END);
    // If the deletion left no network active, the first one takes over, so that commands relying
    // on the current network still have a target.
    if (!engine->GetActiveNetwork() && engine->GetNetworkCount() > 0)
        doc->SetActiveNetwork(engine->GetNetworkAt(0));
    RebuildLayout();
    if (!m_building)
        Modified();
    return true;
}

// Copies the whole network if only its header is selected, otherwise the selected objects; objects
// win when both are selected. There is no read-only or mode check, because copying leaves the
// document unchanged.
bool CGraphView::CopySelection()
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = Current();
    if (!engine || !doc || !network)
        return false;
    if (network->IsHeaderSelected() && engine->GetSelectionCount() == 0) {
        if (doc->CopyNetwork(network, false))
            return true;
        ShowCopyError(kErrCopyNetwork);
        return false;
    }
    // An empty selection is an ordinary false without a message; the error box is kept for a copy
    // that was tried and failed.
    if (engine->GetSelectionCount() == 0)
        return false;
    if (doc->CopySelection(false))
        return true;
    ShowCopyError(kErrCopySelection);
    return false;
}

// Copies first and deletes second, so a failed copy leaves the document untouched. If the copy
// works but the deletion is refused, the result is false although the copy has already been made.
bool CGraphView::CutSelection()
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = Current();
    if (!engine || !doc || !network || IsReadOnly() || m_mode != GRAPHVIEW_EDIT)
        return false;
    if (engine->GetSelectionCount() == 0) {
        if (!network->IsHeaderSelected())
            return false;
        // The true argument marks the copy as part of a cut; CopySelection passes false in the
        // same place.
        if (!doc->CopyNetwork(network, true)) {
            ShowCopyError(kErrCopyNetwork);
            return false;
        }
        return DeleteCurrentNetwork();
    }
    if (!doc->CopySelection(true)) {
        ShowCopyError(kErrCopySelection);
        return false;
    }
    return DeleteSelection();
}

// A network on the clipboard is inserted at once, while objects only switch the view to paste
// mode. True can therefore mean that the paste is still waiting for a click. A second call during
// paste mode is refused.
bool CGraphView::Paste()
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    if (!engine || !doc || !m_canvas || IsReadOnly() || m_mode == GRAPHVIEW_PASTE || !engine->CanPaste())
        return false;
    if (engine->ClipboardHoldsNetwork()) {
        ClearHighlight();
        if (!engine->PasteNetwork(m_canvas))
            return false;
        RebuildLayout();
        Modified();
        return true;
    }
    // Objects: placed by the next click on a grid; the mode before (connection mode too) comes back after it.
    if (m_mode == GRAPHVIEW_CONNECT && m_trackState != 0)
        DeletePendingWire();
    // The document isn't marked modified here, since nothing has been inserted yet.
    SetPasteMode();
    return true;
}

// Takes one step back for true and one step forward (redo) for false. The list is asked first, so
// a call with nothing to undo or redo leaves the highlight and the tip alone.
bool CGraphView::Undo(bool undo)
{
    CGraphManager* engine = GetEngine();
    CGraphDoc* doc = GetGraphDoc();
    if (!engine || !doc || IsReadOnly())
        return false;
    CUndoStringList& list = engine->GetUndoList();
    if (undo ? !list.CanUndo() : !list.CanRedo())
        return false;
    // Applying the step may remove or replace objects, so the view first lets go of its pointers
    // to them.
    ClearHighlight();
    m_block = nullptr;
    m_wire = nullptr;
    m_junction = nullptr;
    m_tip.Hide();
    return doc->ApplyUndo(undo, true);
}

// True asks about undo, false about redo. A read-only view offers neither, whatever its list
// holds.
bool CGraphView::CanUndo(bool undo)
{
    CGraphManager* engine = GetEngine();
    if (!engine || IsReadOnly())
        return false;
    return undo ? engine->GetUndoList().CanUndo() : engine->GetUndoList().CanRedo();
}

// While empty, menus are really shown. A set hook gets the finished menu instead, and its return
// value counts as the chosen command.
std::function<int(wxMenu&)> CGraphView::s_popupHook;

namespace {
// Enables the menu's items by the view's update handlers, translates it and shows it at the window's client
// point; the chosen command or wxID_NONE.
int RunPopup(CGraphView& view, wxMenu& menu, wxWindow* window, qe::CPoint client)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateMenu(&menu);
    // A work list instead of recursion: submenus found on the way are pushed and handled later, so
    // items at any depth are updated.
    std::vector<wxMenu*> menus = {&menu};
    while (!menus.empty()) {
        wxMenu* current = menus.back();
        menus.pop_back();
        for (wxMenuItem* item : current->GetMenuItems()) {
            if (item->IsSubMenu()) {
                menus.push_back(item->GetSubMenu());
                continue;
            }
            if (item->IsSeparator())
                continue;
            wxUpdateUIEvent update(item->GetId());
            // ProcessEvent is true only if a handler took the event. An item without an update
            // handler keeps the state it was created with, which is enabled.
            if (view.ProcessEvent(update)) {
                if (update.GetSetEnabled())
                    item->Enable(update.GetEnabled());
                // A handler may set a check mark for a command whose item here is a plain one, and
                // wxWidgets allows Check only on checkable items.
                if (update.GetSetChecked() && item->IsCheckable())
                    item->Check(update.GetChecked());
            }
        }
    }
    // The hook runs after the update pass, so it sees the same texts, enabled states and check
    // marks a user would. It also comes before the window test and so works without a window.
    if (CGraphView::s_popupHook)
        return CGraphView::s_popupHook(menu);
    if (!window)
        return wxID_NONE;
    // The network windows' client points are network pixels; the window shows its part of the network.
    wxPoint at(client.x, client.y);
    if (auto* grid = dynamic_cast<CNetworkGrid*>(window))
        at = grid->ToWindow(client);
    else if (auto* frame = dynamic_cast<CNetworkFrame*>(window))
        at = frame->ToWindow(client);
    // This call blocks until the menu closes and returns the id without sending a command event,
    // or wxID_NONE if the menu was dismissed. The callers therefore send the event themselves.
    return window->GetPopupMenuSelectionFromUser(menu, at);
}
} // namespace

void CGraphView::ShowGridMenu(CNetworkWnd*, CNetworkGrid* grid, qe::CPoint client)
{
    if (m_trackState == 2)
        return;
    wxMenu menu;
    menu.AppendCheckItem(kCmdEditMode, "Insert/Move mode\tSpace");
    menu.AppendCheckItem(kCmdConnectMode, "Connection mode\tSpace");
    menu.AppendCheckItem(kCmdWatchMode, "&Watch mode");
    menu.AppendSeparator();
    menu.Append(kCmdCut, "Cu&t");
    menu.Append(kCmdCopy, "&Copy");
    menu.Append(kCmdPaste, "&Paste");
    menu.Append(kCmdDelete, "&Delete");
    // The editor's grid, auto connect and insert commands, where the derived view has them.
    wxUpdateUIEvent probe(kCmdGrid);
    // The probe only tests whether somebody handles the grid command; its enabled state is
    // ignored. If no handler answers, the whole block of grid, auto connect and insert commands is
    // left out.
    if (ProcessEvent(probe)) {
        menu.AppendSeparator();
        menu.AppendCheckItem(kCmdGrid, "Grid");
        menu.AppendCheckItem(kCmdAutoConnect, "&Auto connect");
        auto* fresh = new wxMenu;
        // None of these ids is bound in BindViewCommands, so their handlers have to come from the
        // derived view.
        const std::pair<int, const char*> inserts[] = {
            {32780, "&Function"}, {32781, "Function &Block"}, {32783, "&Variable   (Shift+V)"},
            {32797, "&Constant   (Shift+K)"}, {32822, "&Return   (Shift+R)"}, {32823, "&Jump   (Shift+J)"},
            {32835, "&Operator"}, {32842, "Co&mment   (Shift+M)"}};
        for (auto [id, text] : inserts)
            fresh->Append(id, text);
        // The parent menu takes ownership of the submenu, so it must not be deleted here.
        menu.AppendSubMenu(fresh, "&New Object");
    }
    const int chosen = RunPopup(*this, menu, grid, client);
    if (chosen != wxID_NONE) {
        wxCommandEvent command(wxEVT_MENU, chosen);
        // The choice goes through the same handlers as a command from the frame's menu, so both
        // routes behave alike.
        ProcessEvent(command);
    }
}

void CGraphView::ShowNetworkMenu(CNetworkWnd* network, qe::CPoint client)
{
    if (IsReadOnly() || !network)
        return;
    // The clicked network becomes current before the menu opens, because the "before" and "after"
    // commands insert relative to the active network.
    if (Current() != network)
        MakeCurrent(network);
    wxMenu menu;
    auto* insert = new wxMenu;
    insert->Append(kCmdNetTop, "&Top");
    insert->Append(kCmdNetBottom, "&Bottom");
    insert->Append(kCmdNetBefore, "B&efore");
    insert->Append(kCmdNetAfter, "&After");
    menu.AppendSubMenu(insert, "&New network");
    auto* screen = dynamic_cast<CScreenNetwork*>(network);
    // Without a screen network there is no frame window. RunPopup then returns wxID_NONE, unless a
    // hook answers first.
    const int chosen = RunPopup(*this, menu, screen ? screen->Frame() : nullptr, client);
    if (chosen != wxID_NONE) {
        wxCommandEvent command(wxEVT_MENU, chosen);
        ProcessEvent(command);
    }
}

// ---- pins, EN/ENO, jump negation, broken wires

CGraphBlock* CGraphView::SingleEditableBlock()
{
    if (IsReadOnly() || m_mode == GRAPHVIEW_PASTE)
        return nullptr;
    // The cast also covers an empty selection or a selected wire: both give null, so callers need
    // only one test.
    return dynamic_cast<CGraphBlock*>(GetSingleSelection());
}

// Adds or removes one input on the single selected block, provided it is extensible. True means
// that the number of inputs really changed.
bool CGraphView::ChangePins(bool increase)
{
    CGraphBlock* block = SingleEditableBlock();
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = block ? block->GetNetwork() : nullptr;
    if (!block || !doc || !network || !block->IsExtensible())
        return false;
    // A call answers true also when its last input is wired and stays: only a changed count counts.
    const int before = block->GetInputCount();
    // The first argument is the direction: 1 adds, 2 removes. If a block has 3 inputs and the last
    // is wired, a decrease may answer true while the count stays at 3; 3 == 3 then ends the call
    // without marking the document modified.
    if (!block->ChangeInputCount(increase ? 1 : 2, 1) || block->GetInputCount() == before)
        return false;
    block->Relayout(network);
    // Only a grown block has a new, open input to connect, so auto connect is skipped after a
    // decrease.
    if (increase && IsAutoConnect())
        doc->AutoConnectBlock(network, block);
    network->InvalidateArea(nullptr);
    Modified();
    return true;
}

// Flips the EN/ENO pins of the single selected block if the engine accepts it as an enable block.
// Unlike ChangePins, it leaves the follow-up work to AfterObjectEdit.
bool CGraphView::ToggleEnEno()
{
    CGraphBlock* block = SingleEditableBlock();
    CGraphManager* engine = GetEngine();
    CNetworkWnd* network = block ? block->GetNetwork() : nullptr;
    if (!block || !engine || !network || !engine->IsEnabBlock(block))
        return false;
    block->ShowEnEno(!block->HasEnEno());
    AfterObjectEdit(block);
    return true;
}

// Works on the first jump or return in the selection and then stops; later ones stay as they are.
// Other selected objects are skipped, so a mixed selection is allowed.
bool CGraphView::NegateJumpInput()
{
    CGraphManager* engine = GetEngine();
    if (!engine || IsReadOnly())
        return false;
    for (int i = 0; i < engine->GetSelectionCount(); ++i) {
        auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(i));
        if (!block || (block->GetType() != FBDOBJ_JUMP && block->GetType() != FBDOBJ_RETURN))
            continue;
        CGraphPin* pin = block->GetPin(0);
        if (!pin)
            return false;
        // A negated pin becomes plain; any other kind becomes negated, so a second call on a plain
        // pin restores it.
        pin->SetKind(pin->GetKind() == PINKIND_NEGATED ? PINKIND_PLAIN : PINKIND_NEGATED);
        AfterObjectEdit(block);
        return true;
    }
    return false;
}

bool CGraphView::DeleteInvalidConnections()
{
    CGraphDoc* doc = GetGraphDoc();
    CNetworkWnd* network = Current();
    if (!doc || !network || IsReadOnly())
        return false;
    // The remembered wire may be one of those about to be deleted.
    m_wire = nullptr;
    const bool deleted = doc->DeleteBrokenWires(network, true);
    network->InvalidateArea(nullptr);
    return deleted;
}

// Connects the command ids to the view's methods and to the handlers that enable and check their
// items. RunPopup sends its update events to these same handlers, so popup menus depend on this
// having run.
void CGraphView::BindViewCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChangePins(true); }, kCmdIncreasePins);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChangePins(false); }, kCmdDecreasePins);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleEnEno(); }, kCmdEnEno);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { NegateJumpInput(); }, kCmdNegateJump);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteInvalidConnections(); }, kCmdDeleteInvalid);
    for (int id : {kCmdIncreasePins, kCmdDecreasePins})
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e) {
                CGraphBlock* block = SingleEditableBlock();
                e.Enable(block && block->IsExtensible());
            },
            id);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            CGraphBlock* block = SingleEditableBlock();
            const bool enabled = block && GetEngine() && GetEngine()->IsEnabBlock(block);
            e.Enable(enabled);
            // The block is read only if enabled is true, which implies that it isn't null.
            e.Check(enabled && block->HasEnEno());
        },
        kCmdEnEno);
    // The strings are registered for the whole process, so only the first view does it.
    static bool registered = false;
    if (!registered) {
        registered = true;
        qe::RegisterResourceStrings(nullptr, kCommandStrings, std::size(kCommandStrings));
    }
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelection(); }, kCmdDelete);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CutSelection(); }, kCmdCut);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopySelection(); }, kCmdCopy);
    // Paste: a focused text field (the in-place edit) takes the frame's own text paste.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        // Skip passes the event on so that the text field's own paste can run; otherwise the text
        // would be ignored and objects pasted instead.
        if (dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()))
            event.Skip();
        else
            Paste();
    }, kCmdPaste);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Undo(true); }, kCmdUndo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Undo(false); }, kCmdRedo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SetEditMode(); }, kCmdEditMode);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SetConnectMode(); }, kCmdConnectMode);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SetWatchMode(); }, kCmdWatchMode);
    const std::pair<int, int> networks[] = {{kCmdNetTop, GRAPHINSERT_TOP},
                                            {kCmdNetBottom, GRAPHINSERT_END},
                                            {kCmdNetBefore, GRAPHINSERT_BEFORE_ACTIVE},
                                            {kCmdNetAfter, GRAPHINSERT_AFTER_ACTIVE}};
    // The position is copied into each lambda by an init capture, because the loop variable is
    // gone by the time the command arrives and C++17 doesn't allow a structured binding to be
    // captured directly.
    for (auto [id, where] : networks)
        Bind(
            wxEVT_MENU,
            [this, where = where](wxCommandEvent&) {
                // Connection mode is left before the insertion, so no wire is being drawn while
                // the networks change.
                if (m_mode == GRAPHVIEW_CONNECT)
                    SetEditMode();
                InsertNetwork(where);
            },
            id);
    // Each update builds a fresh CommandState, so the answer follows the current selection and
    // mode and nothing has to be refreshed by hand.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(graphcmd::Enabled(graphcmd::Command::Delete, CommandState())); }, kCmdDelete);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(graphcmd::Enabled(graphcmd::Command::Cut, CommandState())); }, kCmdCut);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(graphcmd::Enabled(graphcmd::Command::Copy, CommandState())); }, kCmdCopy);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // Mirrors the paste command above: with the focus in a text field, the enabled state must
        // come from the same place as the paste itself.
        if (dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()))
            e.Skip();
        else
            e.Enable(graphcmd::Enabled(graphcmd::Command::Paste, CommandState()));
    }, kCmdPaste);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(graphcmd::Enabled(graphcmd::Command::Undo, CommandState())); }, kCmdUndo);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(graphcmd::Enabled(graphcmd::Command::Redo, CommandState())); }, kCmdRedo);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_mode == GRAPHVIEW_EDIT); e.Enable(!IsReadOnly()); }, kCmdEditMode);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_mode == GRAPHVIEW_CONNECT); e.Enable(!IsReadOnly()); }, kCmdConnectMode);
    // Watch mode has no Enable call, so it stays available in a read-only view, where edit and
    // connection mode are disabled.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_mode == GRAPHVIEW_WATCH); }, kCmdWatchMode);
}

// Gathers what graphcmd::Enabled needs to decide about a command. Without an engine or a network
// the fields become 0 or false instead of failing, so update events may arrive before the view is
// fully set up.
graphcmd::State CGraphView::CommandState()
{
    graphcmd::State state;
    CGraphManager* engine = GetEngine();
    CNetworkWnd* network = Current();
    state.readOnly = IsReadOnly();
    state.mode = m_mode;
    state.selected = engine ? engine->GetSelectionCount() : 0;
    state.headerSelected = network && network->IsHeaderSelected();
    state.hasNetwork = network != nullptr;
    state.canPaste = engine && engine->CanPaste();
    // CanUndo already includes the read-only test, so both flags are false in a read-only view
    // even if steps are stored.
    state.canUndo = CanUndo(true);
    state.canRedo = CanUndo(false);
    return state;
}
