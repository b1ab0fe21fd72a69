// The graphic view's object editor: a double click or Enter on a block opens the dialog of its kind, a double
// click on a network's header the network label dialog, commands 32804 (properties) and 32769 (instance name)
// the block properties and instance name dialogs; the block's context menu offers both.
#include <wx/menu.h>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/debugwin/gui/ForceValueDlg.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "os/gui/WindowMessageTarget.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"

namespace {
// The same two ids serve the handlers bound in BindObjectCommands and the entries of the context
// menu; if they differ between the two places, a chosen entry reaches no handler.
constexpr int kCmdProperties = 32804;
constexpr int kCmdInstanceName = 32769;
// Held as a plain pointer that nothing here deletes. While it is null, the editors that need a
// dialog return false and leave the document untouched, so an installed object has to outlive its
// use by the views.
CGraphObjectDialogs* g_dialogs = nullptr;

// Gives the selected object as a T, or null when the selection is empty, holds several objects or
// is of another type. The type number is checked as well as the cast, so callers need just one
// null test.
template <class T> T* SingleOf(CGraphView& view, int type)
{
    CGraphObj* object = view.GetSingleSelection();
    return object && object->GetType() == type ? dynamic_cast<T*>(object) : nullptr;
}

// Separates calls that carry an instance name from plain functions and operators. The menu entry,
// its enabling and OnInstanceName share this test, so a new kind with an instance is added here.
bool IsCallWithInstance(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_METHOD;
}
} // namespace

namespace {
// Contacts and coils are edited through this callback instead of g_dialogs. It stays null until it
// is set, and EditObjectProperties then refuses those two kinds.
LadderElementEditor g_ladderEditor = nullptr;
} // namespace

void SetLadderElementEditor(LadderElementEditor editor)
{
    g_ladderEditor = editor;
}

LadderElementEditor GetLadderElementEditor()
{
    return g_ladderEditor;
}

CGraphObjectDialogs* GetGraphObjectDialogs()
{
    return g_dialogs;
}

void SetGraphObjectDialogs(CGraphObjectDialogs* dialogs)
{
    g_dialogs = dialogs;
}

void CGraphView::BindObjectCommands()
{
    BindViewCommands();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditObjectProperties(); }, kCmdProperties);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnInstanceName(); }, kCmdInstanceName);
    // The entry follows the selection at the time of the query: with no object or with several
    // selected, type is 0 and the command is greyed. The list of kinds matches the one
    // OnObjectContextMenu uses for its menu, so change both together.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        CGraphObj* object = GetSingleSelection();
        const int type = object ? object->GetType() : 0;
        event.Enable(type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_VARIABLE ||
                     type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD || type == FBDOBJ_CONTACT ||
                     type == FBDOBJ_COIL);
    }, kCmdProperties);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        CGraphObj* object = GetSingleSelection();
        event.Enable(object && IsCallWithInstance(object->GetType()));
    }, kCmdInstanceName);
}

// The object editors start from here instead of taking a block as parameter. Two selected objects
// give null just as none does, so a command cannot pick one of them at random.
CGraphObj* CGraphView::GetSingleSelection() const
{
    CGraphManager* engine = GetEngine();
    return engine && engine->GetSelectionCount() == 1 ? engine->GetSelected(0) : nullptr;
}

// The editors called from here read the selection, not the block passed in, so the block is first
// made the single selected object. In watch mode nothing opens.
void CGraphView::EditObject(CGraphBlock* block, qe::CPoint)
{
    if (!block || m_mode == GRAPHVIEW_WATCH)
        return;
    // A label is edited through its network, which needs no selection; handling it first leaves
    // the present selection as it is.
    if (block->GetType() == GRAPHOBJ_LABEL) {
        EditNetworkLabel(block->GetNetwork());
        return;
    }
    // Being selected is not enough: if the block is one of three selected objects,
    // GetSingleSelection returns null and the editor would do nothing. The old selection is
    // dropped and the block's network made current before the block is selected.
    if (!block->IsSelected() || GetSingleSelection() != block) {
        ClearHighlight();
        if (CGraphManager* engine = GetEngine())
            engine->ClearSelection();
        MakeCurrent(block->GetNetwork());
        SelectObject(block, true);
    }
    switch (block->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_METHOD:
        // Opening the called POU's source is the view's command of the FBD editor; the properties meanwhile.
        EditObjectProperties();
        break;
    case FBDOBJ_VARIABLE:
        EditObjectProperties();
        break;
    case FBDOBJ_CONST:
        EditConstant();
        break;
    case FBDOBJ_JUMP:
        EditJumpTarget();
        break;
    case FBDOBJ_COMMENT:
        EditComment();
        break;
    case FBDOBJ_EXPRESSION:
        EditExpression();
        break;
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
        EditObjectProperties();
        break;
    default:
        break;
    }
}

// Selects the block, builds a menu for its kind, brings the entries up to date and sends the
// chosen command back through the view's own handlers. The selection changes even when no menu
// follows, because the kind and read-only tests come later.
void CGraphView::OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen)
{
    if (!block || !m_canvas)
        return;
    ClearHighlight();
    if (GetSingleSelection() != block) {
        if (CGraphManager* engine = GetEngine())
            engine->ClearSelection();
        MakeCurrent(block->GetNetwork());
        SelectObject(block, true);
    }
    const int type = block->GetType();
    const bool properties = type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_VARIABLE ||
                            type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD || type == FBDOBJ_CONTACT ||
                            type == FBDOBJ_COIL;
    // Jumps and returns get a menu with the negate entry alone; the two flags exclude each other,
    // so the branch below needs to test just one.
    const bool jump = type == FBDOBJ_JUMP || type == FBDOBJ_RETURN;
    // Constants, comments, expressions and labels have no menu.
    if ((!properties && !jump) || IsReadOnly())
        return;
    m_tip.Hide();
    wxMenu menu;
    if (jump) {
        menu.Append(32824, "&Negate input pin");
    } else {
        menu.Append(kCmdProperties, "&Properties");
        if (IsCallWithInstance(type))
            menu.Append(kCmdInstanceName, "Instance n&ame");
        // A called block's source, where the derived view opens it.
        constexpr int kCmdOpenSource = 32820;
        // ProcessEvent returns true when some handler takes the update event. The entry is
        // therefore offered only where the command's state is handled, and a view without such a
        // handler shows no dead entry.
        wxUpdateUIEvent probe(kCmdOpenSource);
        if ((type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_METHOD) && ProcessEvent(probe))
            menu.Append(kCmdOpenSource, "Open object &source");
        if (type != FBDOBJ_VARIABLE) {
            menu.AppendSeparator();
            menu.AppendCheckItem(32814, "&Enable EN/ENO pins");
            if (block->IsExtensible()) {
                menu.Append(32807, "&Increase pins\tCtrl++");
                menu.Append(32808, "&Decrease pins\tCtrl+-");
            }
        }
    }
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateMenu(&menu);
    // The popup's entries are queried by hand, one update event per entry, so they get the same
    // enabled and checked state as the commands elsewhere. Separators have no command and are
    // skipped.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) {
            wxUpdateUIEvent update(item->GetId());
            if (ProcessEvent(update)) {
                // A handler may answer without setting a state. GetEnabled would then give false
                // and grey the entry, so the value is copied only if the handler set it.
                if (update.GetSetEnabled())
                    item->Enable(update.GetEnabled());
                if (update.GetSetChecked() && item->IsCheckable())
                    item->Check(update.GetChecked());
            }
        }
    // Either way the choice comes back as an id and no command is sent yet. The hook, when set,
    // replaces the popup; otherwise the screen position is converted, since the canvas expects
    // client coordinates.
    const int chosen = s_popupHook ? s_popupHook(menu)
                                   : m_canvas->GetPopupMenuSelectionFromUser(
                                         menu, m_canvas->ScreenToClient(wxPoint(screen.x, screen.y)));
    // wxID_NONE means the menu was closed without a choice. Any other id is sent as a normal menu
    // event, so the bound handler runs as it would for a menu bar command.
    if (chosen != wxID_NONE) {
        wxCommandEvent command(wxEVT_MENU, chosen);
        ProcessEvent(command);
    }
}

// The common end of a successful edit; a block without a network is ignored. The order matters:
// new text can change the block's size, the layout can call for a shift of the objects, and wires
// must be routed from the final positions.
void CGraphView::AfterObjectEdit(CGraphBlock* block)
{
    CNetworkWnd* network = block ? block->GetNetwork() : nullptr;
    if (!network)
        return;
    block->Relayout(network);
    const qe::CSize shift = network->GetObjectsShift();
    if (shift.cx != 0 || shift.cy != 0)
        network->ShiftObjects(shift.cx, shift.cy);
    if (CGraphManager* engine = GetEngine())
        engine->RerouteBlockWires(block);
    network->InvalidateArea(nullptr);
    Modified();
}

// The dialog is handed the block itself and its result says whether to go on. Cancelling returns
// false before AfterObjectEdit, so the document is not marked as modified.
bool CGraphView::EditConstant()
{
    auto* block = SingleOf<CGraphConst>(*this, FBDOBJ_CONST);
    if (!block || IsReadOnly() || !g_dialogs)
        return false;
    if (!g_dialogs->EditConstant(m_canvas, GetGraphDoc(), block))
        return false;
    AfterObjectEdit(block);
    return true;
}

bool CGraphView::EditExpression()
{
    auto* block = SingleOf<CGraphExpression>(*this, FBDOBJ_EXPRESSION);
    if (!block || IsReadOnly() || !g_dialogs)
        return false;
    // The dialog works on a copy, so a cancel leaves the block alone. Confirming the same text
    // also counts as no change: "a+b" entered over "a+b" returns false without a new layout.
    std::wstring text = block->GetText();
    if (!g_dialogs->EditExpression(m_canvas, GetGraphDoc(), text) || text == block->GetText())
        return false;
    block->SetText(text);
    AfterObjectEdit(block);
    return true;
}

bool CGraphView::EditJumpTarget()
{
    auto* block = SingleOf<CGraphJmp>(*this, FBDOBJ_JUMP);
    if (!block || IsReadOnly() || !g_dialogs)
        return false;
    if (!g_dialogs->EditJumpTarget(m_canvas, GetGraphDoc(), block))
        return false;
    AfterObjectEdit(block);
    return true;
}

bool CGraphView::EditComment()
{
    auto* block = SingleOf<CGraphComment>(*this, FBDOBJ_COMMENT);
    if (!block || IsReadOnly() || !g_dialogs)
        return false;
    if (!g_dialogs->EditComment(m_canvas, block))
        return false;
    AfterObjectEdit(block);
    return true;
}

// Edits the label as plain text and keeps two places in step: the label block in the network and
// the label stored by the network. Unlike the other editors it needs no selection, only a network.
bool CGraphView::EditNetworkLabel(CNetworkWnd* network)
{
    CGraphManager* engine = GetEngine();
    if (!network || !engine || IsReadOnly() || !g_dialogs)
        return false;
    // One trailing colon is taken off for the dialog, so "Start:" is offered as "Start".
    std::wstring label = network->GetLabel();
    if (!label.empty() && label.back() == L':')
        label.pop_back();
    if (!g_dialogs->EditNetworkLabel(m_canvas, label))
        return false;
    // A label block is created only for a text that is not empty. Clearing an existing label keeps
    // its block and empties the text; confirming an empty label where no block exists creates
    // none.
    CGraphBlock* block = engine->FindLabelBlock(network);
    if (!block && !label.empty())
        block = engine->InsertLabel(network, 0, 0);
    if (block)
        block->SetText(label);
    // The network takes the text back from the block rather than from the dialog, so both hold the
    // same form even if the block alters what it was given.
    network->SetLabel(block ? block->GetText() : std::wstring());
    network->InvalidateArea(nullptr);
    network->RepaintHeader();
    Modified();
    return true;
}

bool CGraphView::OnInstanceName()
{
    auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection());
    if (!block || !IsCallWithInstance(block->GetType()) || IsReadOnly() || !g_dialogs)
        return false;
    // The present name is the dialog's starting value, while GetText goes along as the type. The
    // result is written with SetSecondText, which leaves the type text of the box unchanged.
    std::wstring name = block->GetDisplayText();
    if (!g_dialogs->EditInstanceName(m_canvas, GetGraphDoc(), block->GetText(), name, 0, 0))
        return false;
    block->SetSecondText(name);
    AfterObjectEdit(block);
    return true;
}

// Sends the selected block to the dialog for its kind, or to the force value dialog when the view
// is read-only. The result is true only if the block was changed.
bool CGraphView::EditObjectProperties()
{
    auto* block = dynamic_cast<CGraphBlock*>(GetSingleSelection());
    // m_inProperties is set while a dialog is open. A modal dialog still runs the event loop, so
    // without the flag a second command could open another dialog over the same block.
    if (!block || m_inProperties)
        return false;
    const bool ladder = block->GetType() == FBDOBJ_CONTACT || block->GetType() == FBDOBJ_COIL;
    if (ladder ? !g_ladderEditor : !g_dialogs)
        return false;
    if (IsReadOnly()) {
        // Debugging: a variable this view watches opens the force value dialog over its watch item.
        CWatchManager* watch = Watch();
        if (block->GetType() != FBDOBJ_VARIABLE || !watch || !m_target)
            return false;
        const std::wstring name = block->GetText();
        // The live values register each variable box as the owner of its item.
        int item = watch->FindItemIndex(block, m_target.get());
        if (item < 0)
            item = watch->FindItemIndex(name, this, m_target.get());
        if (item < 0)
            return false;
        m_inProperties = true;
        CDlgForceValue dialog(m_canvas, watch, name, watch->GetVarText(item), item);
        dialog.ShowModal();
        m_inProperties = false;
        // Forcing acts on the watch item, not on the drawn block, so callers are told that nothing
        // changed and no layout or modification follows.
        return false;
    }
    m_inProperties = true;
    bool changed = false;
    switch (block->GetType()) {
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
        changed = g_ladderEditor(m_canvas, GetGraphDoc(), block);
        break;
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_OPERATOR:
    case FBDOBJ_METHOD:
        changed = g_dialogs->EditBlockProperties(m_canvas, GetGraphDoc(), block);
        break;
    case FBDOBJ_VARIABLE:
        changed = g_dialogs->EditVariable(m_canvas, GetGraphDoc(), static_cast<CGraphVar*>(block));
        break;
    default:
        break;
    }
    // The flag is still set here, so an event raised during the new layout cannot open the
    // properties again.
    if (changed)
        AfterObjectEdit(block);
    m_inProperties = false;
    return changed;
}
