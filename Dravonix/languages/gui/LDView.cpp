#include "Dravonix/languages/gui/LDView.h"

#include <wx/app.h>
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
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcVar.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLDView, CGraphView);

using namespace ldview;

std::function<bool(CLDDlgVarType&)> CLDView::s_varTypeHook;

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
const CommandText kCommands[] = {
    {kCmdSeriesContact, "Contact in &series\tShift+C", "Insert a contact in series after the selection"},
    {kCmdParallelContact, "Contact in &parallel\tShift+P", "Insert a contact in parallel to the selection"},
    {kCmdCoil, "C&oil\tShift+O", "Insert a coil at the end of the rung"},
    {kCmdChangeType, "C&hange object type\tShift+Tab", "Switch the selected contact or coil to its next kind"},
    {kCmdProperties, "LD object p&roperties", "Edit the selected contact or coil"},
    {kCmdNetTop, "Network at &top", "Insert a new network at the top"},
    {kCmdNetBefore, "Network &before", "Insert a new network before the current one"},
    {kCmdNetAfter, "Network &after", "Insert a new network after the current one"},
    {kCmdNetBottom, "Network at bo&ttom", "Insert a new network at the bottom"},
    {kCmdDeleteInvalid, "Delete &invalid connections\tCtrl+M", "Remove the broken wires of the current network"},
};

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
    const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                             "<g fill='none' stroke='#3b3b3b' stroke-width='1.2'>";
    const std::string tail = "</g></svg>";
    const std::string contact = "<path d='M0 8h5M11 8h5M5 3v10M11 3v10'/>";
    const std::string coil = "<path d='M0 8h4M12 8h4M6 3q-3 5 0 10M10 3q3 5 0 10'/>";
    // The transition contacts stand their bars a little wider apart to leave room for the letter.
    const std::string wideContact = "<path d='M0 8h3.5M12.5 8h3.5M3.5 2.5v11M12.5 2.5v11'/>";
    // Letters are drawn as strokes (the SVG renderer draws no text), about 6 px high between the bars.
    auto letter = [](char c) {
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
        return head + contact + "<path d='M5 13L11 3'/>" + tail;
    case kCmdKindPositive:
        return head + wideContact + letter('P') + tail;
    case kCmdKindNegative:
        return head + wideContact + letter('N') + tail;
    case kCmdKindReset:
        return head + coil + letter('R') + tail;
    case kCmdKindSet:
        return head + coil + letter('S') + tail;
    default:
        return head + "<rect x='3' y='3' width='10' height='10'/>" + tail;
    }
}

wxBitmapBundle IconOf(int id)
{
    return wxBitmapBundle::FromSVG(IconSvg(id).c_str(), wxSize(16, 16));
}

// The watch manager for one view: its items are the view's message target's.
class CViewWatch : public CLDWatchIntf {
public:
    CViewWatch(CWatchManager& watch, qe::MessageTarget* window) : m_watch(watch), m_window(window) {}
    bool MsgFlagActive() override { return m_watch.MsgFlagActive(m_window); }
    void ResetMsgFlag() override { m_watch.ResetMsgFlag(m_window); }
    int GetItemCount() const override { return m_watch.GetItemCount(); }
    bool IsMine(int index) const override { return m_watch.GetItem(index).window == m_window; }
    std::vector<void*> GetOwners(int index) const override
    {
        const WV_ITEM& item = m_watch.GetItem(index);
        return item.owners ? *item.owners : std::vector<void*>{};
    }
    std::wstring GetVarText(int index) override { return m_watch.GetVarText(index); }
    bool GetVarState(int index) override { return m_watch.GetVarState(index); }
    bool AddItem(const std::wstring& name, const std::wstring& context, void* owner, bool) override
    {
        std::wstring expression = name, scope = context;
        return m_watch.AddItem(m_window, expression, scope, owner, false, true, nullptr, false, nullptr, false);
    }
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
    m_live.reset();
    m_watch.reset();
    if (m_canvasRef)
        m_canvasRef->Hide();
}

CLDDoc* CLDView::GetLDDoc() const
{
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
    m_ops = std::make_unique<CLDEditOps>(*ldDoc->GetLDEngine());
    m_ops->modified = [this] {
        if (CLDDoc* d = GetLDDoc(); d && !d->IsReadOnly())
            d->SetModifiedFlag(true);
    };
    m_ops->insertError = [this] { ShowInsertError(); };
    m_ops->selected = [this](CGraphBlock* block) { AfterInsert(block); };
    if (CMainFrame* frame = Frame())
        if (CPrjManager* manager = frame->GetPrjManager())
            m_returnAvailable = manager->GetRetObj() != nullptr;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    child->SetSizer(sizer);
    BuildToolBar(child);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    Attach(child);
    m_canvasRef = GetCanvas();
    child->Layout();
    BindCommands();
    GetCanvas()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        AlignRightRails(event.GetSize().x);
    });
    child->Show();
    Activate(true);
    AlignRightRails();
    wxWeakRef<wxWindow> target(GetCanvas());
    wxTheApp->CallAfter([target] {
        if (target)
            target->SetFocus();
    });
    return true;
}

bool CLDView::OnClose(bool deleteWindow)
{
    wxWindow* canvas = GetCanvas();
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
    if (auto* docHint = dynamic_cast<CDocHint*>(hint))
        if (docHint->hint == graphhint::kBodyParsed || docHint->hint == graphhint::kUndoApplied)
            AlignRightRails();
}

void CLDView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CGraphView::OnActivateView(activate, activeView, deactiveView);
    ShowLadderMenu(activate);
}

// ---- toolbar and menu

void CLDView::BuildToolBar(wxWindow* parent)
{
    m_toolbar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetName("ldToolBar");
    auto add = [this](int id, const wxString& text, wxItemKind kind) {
        wxString label = text.BeforeFirst('\t');
        label.Replace("&", "");
        const wxString key = text.AfterFirst('\t');
        m_toolbar->AddTool(id, label, IconOf(id), key.empty() ? label : label + " (" + key + ")", kind);
    };
    for (int id : {kCmdSeriesContact, kCmdParallelContact, kCmdCoil})
        add(id, CommandOf(id)->label, wxITEM_NORMAL);
    m_toolbar->AddSeparator();
    for (const KindCommand& kind : kKindCommands)
        add(kind.id, kind.menuText, wxITEM_CHECK);
    m_toolbar->Realize();
    m_toolbar->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { ProcessEvent(event); });
    m_toolbar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        if (!ProcessEvent(event))
            event.Skip();
    });
}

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
    auto* networks = new wxMenu;
    for (int id : {kCmdNetTop, kCmdNetBefore, kCmdNetAfter, kCmdNetBottom})
        add(networks, id);
    menu->AppendSubMenu(networks, "&Network");
    add(menu, kCmdDeleteInvalid);
    return menu;
}

void CLDView::ShowLadderMenu(bool show)
{
    CMainFrame* frame = Frame();
    ShowViewMenu(frame ? frame->GetMenuBar() : nullptr, kMenuTitle, [this] { return BuildLadderMenu(); }, show);
}

void CLDView::BindCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertContact(true); }, kCmdSeriesContact);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertContact(false); }, kCmdParallelContact);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { InsertCoil(); }, kCmdCoil);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChangeObjectType(); }, kCmdChangeType);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditSelectedProperties(); }, kCmdProperties);
    for (int id : {kCmdSeriesContact, kCmdParallelContact, kCmdCoil, kCmdProperties})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Enable(!IsReadOnly() && GetEngine() && GetEngine()->GetActiveNetwork());
        }, id);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        event.Enable(m_ops && !IsReadOnly() && GetEngine() && GetEngine()->GetSelectionCount() == 1);
    }, kCmdChangeType);
    for (const KindCommand& kind : kKindCommands) {
        const int code = kind.kind;
        Bind(wxEVT_MENU, [this, code](wxCommandEvent&) { SetSelectedKind(code); }, kind.id);
        Bind(wxEVT_UPDATE_UI, [this, code](wxUpdateUIEvent& event) {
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
    EnsureVisible(block);
}

bool CLDView::InsertContact(bool series)
{
    if (!m_ops || IsReadOnly() || !GetEngine() || !GetEngine()->GetActiveNetwork())
        return false;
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
    if (!m_ops || IsReadOnly() || !m_ops->SetSelectedKind(kind))
        return false;
    if (CNetworkWnd* network = GetEngine()->GetActiveNetwork())
        network->InvalidateArea(nullptr);
    return true;
}

bool CLDView::ChangeObjectType()
{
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
    auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(0));
    if (!block)
        return false;
    EditObject(block, {0, 0});
    return true;
}

void CLDView::AlignRightRails(int width)
{
    CLDManager* engine = GetLDEngine();
    if (!engine || !m_ops)
        return;
    if (width < 0 && GetCanvas())
        width = GetCanvas()->GetClientSize().x;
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
    if (!control) {
        if (keyCode == WXK_TAB && shift) {
            ChangeObjectType();
            return true;
        }
        if (const int command = CommandOfKey(keyCode, shift)) {
            // The letter keys are the commands' own: the view handles them as the menu does.
            wxCommandEvent event(wxEVT_MENU, command);
            wxUpdateUIEvent update(command);
            ProcessEvent(update);
            if (!update.GetSetEnabled() || update.GetEnabled())
                ProcessEvent(event);
            return true;
        }
    }
    if (keyCode == WXK_DELETE && GetMode() == GRAPHVIEW_EDIT && !IsReadOnly()) {
        CNetworkWnd* network = engine->GetActiveNetwork();
        if (network && engine->GetSelectionCount() == 0 && network->IsHeaderSelected()) {
            // The whole network goes: its neighbour becomes current.
            const int next = NetworkAfterDelete(network->GetNumber());
            const bool done = CGraphView::OnViewKey(keyCode, control, shift);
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
    if (auto* element = dynamic_cast<CLDGraphBlock*>(object);
        element && (object->GetType() == FBDOBJ_CONTACT || object->GetType() == FBDOBJ_COIL)) {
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
    if (engine->GetActiveNetwork() != network)
        doc->SetActiveNetwork(network, true);
    const int rungRow = doc->GetMainLineRow(network);
    PendingObject pending;
    pending.present = true;
    pending.objectKind = object->GetObjType();
    if (auto* var = dynamic_cast<CPlcVar*>(object))
        pending.typeClass = var->GetTypeClass();
    if (auto* op = dynamic_cast<CPlcOperator*>(object))
        pending.resultTypeClass = op->GetResultType();
    const int row = InsertionRow(pending, gridPoint.y, rungRow);
    if (row < 0)
        return false;
    const int column = std::max(2, static_cast<int>(gridPoint.x));
    if (AsksLdObjectType(pending, gridPoint.y, rungRow)) {
        CLDDlgVarType dialog(GetCanvas() ? wxGetTopLevelParent(GetCanvas()) : nullptr);
        const bool ok = s_varTypeHook ? s_varTypeHook(dialog) : dialog.ShowModal() == wxID_OK;
        if (!ok)
            return false;
        if (dialog.m_objectKind == 0) {
            m_ops->SetInsertMode(1);
            engine->ClearSelection();
            CGraphBlock* element = nullptr;
            if (dialog.m_element == 0) {
                element = m_ops->InsertContactAt(network, dialog.m_kind, object->GetName(), column, rungRow);
            } else {
                element = m_ops->InsertCoil(dialog.m_kind, object->GetName());
            }
            if (element) {
                element->Relayout(network);
                AfterInsert(element);
            }
            return element != nullptr;
        }
        engine->ClearSelection();
        return CGraphView::InsertDroppedObject(network, {column, rungRow + 1}, object, dialog.m_direction == 0 ? 1 : 0);
    }
    const int before = engine->GetBlockCount(network);
    if (!CGraphView::InsertDroppedObject(network, {column, row}, object, varKind))
        return false;
    // A block placed on the rung row is wired into the rung.
    if (row == rungRow && engine->GetBlockCount(network) > before) {
        CGraphBlock* block = engine->GetBlock(network, engine->GetBlockCount(network) - 1);
        m_ops->SetInsertMode(1);
        if (block && !m_ops->ConnectInRung(network, block))
            return false;
    }
    AlignRightRails();
    return true;
}

void CLDView::OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow)
{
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
    CGraphView::OnObjectLButtonUp(block, screen);
    CLDManager* engine = GetLDEngine();
    if (!engine || !block || block != m_dragged) {
        m_dragged = nullptr;
        return;
    }
    m_dragged = nullptr;
    const qe::CPoint now = block->GetGridPos();
    if (now == m_dragStart || IsReadOnly())
        return;
    const int type = block->GetType();
    GridPoint target;
    if (m_draggedOnRung)
        target = RungDropPoint({m_dragStart.x, m_dragStart.y}, {now.x, now.y});
    else
        target = DropPoint({m_dragStart.x, m_dragStart.y}, {now.x, now.y},
                           type == FBDOBJ_POWERRAIL || type == FBDOBJ_COMMENT);
    if (target.x != now.x || target.y != now.y) {
        block->MoveTo(target.x, target.y);
        engine->RerouteBlockWires(block);
        block->Relayout(block->GetNetwork());
    }
    if (m_ops && m_ops->AlignRightRailsAfterDrop() > 0)
        UpdateScrollSizes();
    for (CNetworkWnd* network : engine->GetNetworkList())
        network->InvalidateArea(nullptr);
}

void CLDView::OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen)
{
    const int type = block ? block->GetType() : 0;
    if (type != FBDOBJ_CONTACT && type != FBDOBJ_COIL) {
        CGraphView::OnObjectContextMenu(block, screen);
        return;
    }
    CGraphManager* engine = GetEngine();
    if (!engine)
        return;
    if (!engine->IsObjectSelected(block)) {
        engine->ClearSelection();
        engine->AddToSelection(block);
    }
    if (engine->GetSelectionCount() != 1)
        return;
    wxMenu menu;
    for (const KindCommand& kind : kKindCommands)
        if (!kind.coilOnly || type == FBDOBJ_COIL)
            menu.Append(kind.id, kind.menuText, wxEmptyString, wxITEM_CHECK);
    menu.AppendSeparator();
    menu.Append(kCmdChangeType, CommandOf(kCmdChangeType)->label);
    menu.Append(kCmdProperties, CommandOf(kCmdProperties)->label);
    const ldview::KindSelection selection = m_ops ? m_ops->Selection(IsReadOnly()) : ldview::KindSelection{};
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
    if (chosen != wxID_NONE) {
        wxCommandEvent event(wxEVT_MENU, chosen);
        ProcessEvent(event);
    }
}

// ---- frame messages, live values

std::intptr_t CLDView::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != graphmsg::WM_APP_GETTRIGGERPOS)
        return CGraphView::OnFrameMessage(message, wParam, lParam);
    auto* record = reinterpret_cast<DEBUGPOSREC*>(lParam);
    CGraphManager* engine = GetEngine();
    CLDDoc* doc = GetLDDoc();
    if (!record || !engine || !doc || engine->GetSelectionCount() == 0)
        return 0;
    CGraphObj* first = engine->GetSelected(0);
    const std::wstring pou = doc->GetObjectPath();
    const std::wstring identity = first ? first->GetIdentity() : std::wstring();
    // A text that does not fit its field is refused: nothing is written past the record.
    if (!first || pou.empty() || pou.size() + 1 > std::size(record->pouPath) ||
        identity.size() + 1 > std::size(record->position))
        return 0;
    CopyField(record->pouPath, std::size(record->pouPath), pou);
    CopyField(record->position, std::size(record->position), identity);
    record->flags = kDebugPosGraphic | kDebugPosPath;
    return 1;
}

void CLDView::RegisterLiveItems()
{
    CLDManager* engine = GetLDEngine();
    CLDDoc* doc = GetLDDoc();
    CMainFrame* frame = Frame();
    CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
    if (!engine || !doc || !watch || !GetMessageTarget())
        return;
    m_watch = std::make_unique<CViewWatch>(*watch, GetMessageTarget());
    m_live = std::make_unique<CLDLiveValues>(*m_watch);
    // Names of a function block's body are relative to its instance.
    std::wstring owner;
    doc->GetInstancePath(&owner, nullptr);
    const bool global = doc->GetPLCObject() && doc->GetPLCObject()->GetObjType() == PLCOBJ_PROGRAM;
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
    if (m_live)
        if (CLDManager* engine = GetLDEngine()) {
            for (CNetworkWnd* network : engine->GetNetworkList()) {
                m_live->RemoveNetwork(*engine, network);
                for (CGraphBlock* block : *engine->GetBlockList(network))
                    block->SetLiveMarkA(false);
                network->InvalidateArea(nullptr);
            }
        }
    m_live.reset();
    m_watch.reset();
}

void CLDView::OnWatchRefresh()
{
    if (!m_live || !IsLiveDebug()) {
        CGraphView::OnWatchRefresh();
        return;
    }
    for (CGraphObj* changed : m_live->Refresh())
        if (auto* block = dynamic_cast<CGraphBlock*>(changed); block && block->GetNetwork())
            block->GetNetwork()->InvalidateArea(nullptr);
}
