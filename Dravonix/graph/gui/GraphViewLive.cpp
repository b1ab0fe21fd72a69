// The on-line side of the graphic view: live values switched on and off, only the visible networks registered
// with the watch manager (again 300 ms after scrolling stops), the trigger location record and debug marks.
#include <algorithm>
#include <iterator>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphLiveValues.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcObject.h"
#include "os/gui/WindowMessageTarget.h"

namespace {
constexpr const char* kSource = "GraphView";
using graphlive::kStrDisconnected;
using graphlive::kStrNoSymbols;
// The timer and its handler are tied by this id, so other timers of the view do not end up in the
// visibility handler.
constexpr int kVisibilityTimerId = 2;
const qe::ResourceStringEntry kLiveStrings[] = {
    {kStrNoSymbols, L"No symbols available for the project running on the target.\n\nProject must be compiled "
                    L"and/or downloaded."},
    {kStrDisconnected, L"Device disconnected: cannot download copy-variable code"},
};

// Null when there is no application object or its top window is not the main frame, so callers
// test the result before asking it for a manager.
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}

// The frame's watch manager for one view: its items are owned by blocks, its notifications go to the view's
// message target.
class CFrameGraphWatch : public CGraphWatchIntf {
public:
    // Neither the manager nor the message target is owned; both have to outlive this adapter.
    CFrameGraphWatch(CWatchManager& watch, qe::MessageTarget* window) : m_watch(watch), m_window(window) {}
    bool AddItem(const std::wstring& name, const std::wstring& scope, void* owner, bool) override
    {
        std::wstring expression = name, where = scope;
        // Quietly, never asking for an instance; every box its own item (a name shown twice is watched twice).
        return m_watch.AddItem(m_window, expression, where, owner, false, true, nullptr, true, nullptr, false);
    }
    // An item is looked up by block and window together, so another view's items do not answer for
    // this one.
    int FindItem(void* owner) const override { return m_watch.FindItemIndex(owner, m_window); }
    void RemoveItem(int index) override { m_watch.RemoveItem(index); }
    // Counts the items of the whole manager, other windows' included; a walk over the indexes has
    // to filter with IsMine.
    int GetItemCount() const override { return m_watch.GetItemCount(); }
    bool IsMine(int index) const override { return m_watch.GetItem(index).window == m_window; }
    // Gives the first owner of the item, or null when its owner list is missing or empty.
    void* GetOwner(int index) const override
    {
        const WV_ITEM& item = m_watch.GetItem(index);
        return item.owners && !item.owners->empty() ? item.owners->front() : nullptr;
    }
    std::wstring GetVarText(int index) override { return m_watch.GetVarText(index); }
    void Pause() override { m_watch.PauseWatchThread(); }
    // The window is registered before the thread runs, and the test keeps a repeated Resume from
    // registering it twice.
    void Resume() override
    {
        if (!m_watch.HasWnd(m_window))
            m_watch.AddWnd(m_window);
        m_watch.Run();
        m_watch.RestartWatchThread();
    }
    // Undoes Resume and then drops this window's items. The walk goes from the last index down, so
    // a removal cannot shift the indexes still to be visited.
    void Forget() override
    {
        if (m_watch.HasWnd(m_window))
            m_watch.RemoveWnd(m_window);
        for (int i = m_watch.GetItemCount() - 1; i >= 0; --i)
            if (m_watch.GetItem(i).window == m_window)
                m_watch.RemoveItem(i);
    }

private:
    CWatchManager& m_watch;
    qe::MessageTarget* m_window;
};

// The frame's project manager as the live switch and the data tips ask it.
class CFrameLiveProject : public CGraphLiveProject {
public:
    // Nothing is cached: each question goes to the manager when it is asked, so the answers follow
    // the project's current state.
    explicit CFrameLiveProject(CPrjManager& manager) : m_manager(manager) {}
    bool IsOpen() const override { return m_manager.IsOpen(); }
    bool IsDownloading() const override { return m_manager.IsDownloading(); }
    bool HasSymbols() const override { return m_manager.GetDebugSymbolTable() != nullptr; }
    // Answers 0 when the manager has no symbol table.
    std::uint32_t SymbolsCodeId() const override
    {
        CDebugSymbolTable* table = m_manager.GetDebugSymbolTable();
        return table ? table->GetCodeID() : 0;
    }
    bool IsConnected() const override { return m_manager.IsConnected(); }
    std::uint32_t TargetCodeId() const override { return m_manager.GetCurrentCodeId(); }
    bool TooltipsEnabled() const override { return m_manager.GetTooltipEnable(); }
    bool LiveDebugState() const override { return m_manager.GetLiveDebugState(); }

private:
    CPrjManager& m_manager;
};

// Objects the compiler emits code for: calls, variables, operators, return, jump, expressions, contacts, coils.
bool IsTriggerPlace(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 10: case 11: case 12: case 17: case 18: case 23: case 24:
        return true;
    // A type missing from the list makes FillTriggerLocation refuse the block, so a new block type
    // that emits code has to be added above.
    default:
        return false;
    }
}

// Copies the text into a field of `size` characters with its terminator; false (nothing written) when it does
// not fit.
bool CopyField(wchar_t* field, std::size_t size, const std::wstring& text)
{
    // The terminator counts as one character: a field of 4 takes "abc" (3 + 1 = 4) and refuses
    // "abcd" (5).
    if (text.size() + 1 > size)
        return false;
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = L'\0';
    return true;
}
} // namespace

// These three are shared by all views. A set factory or hook takes the place of the main frame's
// manager or of the message box.
std::function<std::unique_ptr<CGraphWatchIntf>(CGraphView&)> CGraphView::s_watchFactory;
std::function<void(unsigned)> CGraphView::s_liveMessageHook;
std::function<std::unique_ptr<CGraphLiveProject>()> CGraphView::s_projectFactory;

// Makes a new adapter on each call, owned by the caller. The result is null without a main frame
// or project manager, and a set factory decides alone, even if it answers null.
std::unique_ptr<CGraphLiveProject> CGraphView::LiveProject() const
{
    if (s_projectFactory)
        return s_projectFactory();
    CMainFrame* frame = Frame();
    CPrjManager* manager = frame ? frame->GetPrjManager() : nullptr;
    return manager ? std::make_unique<CFrameLiveProject>(*manager) : nullptr;
}

// Hands over the document's edit count as it stands at the compile request. IsCompiledSinceEdit
// later passes the count of its own moment, so the two can be compared.
void CGraphView::OnPrjEvent(unsigned code)
{
    if (code != prj::PRJEVT_COMPILE_REQUEST)
        return;
    if (CGraphDoc* doc = GetGraphDoc())
        m_compiled.OnCompileRequest(doc->GetEditCount());
}

// A view without a document counts as compiled.
bool CGraphView::IsCompiledSinceEdit() const
{
    CGraphDoc* doc = GetGraphDoc();
    return !doc || m_compiled.IsCompiledSinceEdit(doc->GetEditCount());
}

// Made on first use and then kept. A failed attempt leaves the member null, so the next call tries
// again once the frame or target exists.
CGraphWatchIntf* CGraphView::LiveWatch()
{
    if (!m_liveWatch) {
        if (s_watchFactory) {
            m_liveWatch = s_watchFactory(*this);
        } else {
            CMainFrame* frame = Frame();
            CWatchManager* watch = frame ? frame->GetWatchManager() : nullptr;
            if (watch && m_target)
                m_liveWatch = std::make_unique<CFrameGraphWatch>(*watch, m_target.get());
        }
        // Made together with the watch it refers to. StartLiveValues and UpdateVisibleNetworks
        // rely on this: a non-null LiveWatch means they may use m_liveNetworks without a test.
        if (m_liveWatch)
            m_liveNetworks = std::make_unique<CGraphLiveNetworks>(*m_liveWatch);
    }
    return m_liveWatch.get();
}

// Turns a request into the view's live state and acts on a change of that state. `clear` matters
// when the result is off: it also empties the document's instance path.
void CGraphView::SwitchLiveValues(bool on, bool clear)
{
    CGraphDoc* doc = GetGraphDoc();
    if (!doc) {
        ProgramError(kSource, __LINE__, L"live values without a document");
        return;
    }
    const std::unique_ptr<CGraphLiveProject> project = LiveProject();
    if (!graphlive::AcceptsLiveSwitch(project.get()))
        return;
    // A minimised editor shows no values, nor one behind another editor's tab.
    bool minimised = false, anotherActive = false;
    // The child may be a top-level window or a tab, so both casts are tried. A parent without an
    // active child does not count as showing another editor.
    if (wxWindow* child = GetFrame()) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(child); top && top->IsIconized())
            minimised = true;
        if (auto* tab = dynamic_cast<wxAuiMDIChildFrame*>(child))
            if (wxAuiMDIParentFrame* parent = tab->GetMDIParentFrame())
                anotherActive = parent->GetActiveChild() && parent->GetActiveChild() != tab;
    }
    // From here on the combined answer decides; `on` itself is not looked at again.
    const bool effective = graphlive::EffectiveLiveRequest(on, minimised, anotherActive);
    // No change of state, so nothing is started or stopped, but a view already off still drops its
    // instance path when asked to.
    if (effective == m_live) {
        if (!effective && clear)
            doc->SetInstancePath(L"");
        return;
    }
    // Set before StartLiveValues runs, because UpdateVisibleNetworks returns at once while the
    // flag is false.
    m_live = effective;
    if (effective) {
        if (const unsigned refusal = graphlive::LiveRefusal(*project)) {
            // The flag stays set: switching on again does nothing until live values were switched off once.
            static bool registered = false;
            // Registered once per process, at the first refusal, so that the texts are known when
            // LoadTranslatedString looks them up.
            if (!registered) {
                registered = true;
                qe::RegisterResourceStrings(nullptr, kLiveStrings, std::size(kLiveStrings));
            }
            if (s_liveMessageHook)
                s_liveMessageHook(refusal);
            else
                wxMessageBox(LoadTranslatedString(refusal), wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR,
                             m_canvas ? wxGetTopLevelParent(m_canvas) : nullptr);
            return;
        }
        // Without an edited object the flag stays set, yet nothing is watched.
        if (doc->GetPLCObject())
            StartLiveValues();
        return;
    }
    // If no watch was made so far, one is obtained here just to forget what is filed under this
    // view's target.
    if (m_liveNetworks)
        m_liveNetworks->Stop();
    else if (CGraphWatchIntf* watch = LiveWatch())
        watch->Forget();
    doc->ClearLiveValues();
    if (clear)
        doc->SetInstancePath(L"");
    // A pause still running ends here. Were it to fire, UpdateVisibleNetworks would do nothing,
    // since the flag is already false.
    if (m_visibilityTimer)
        m_visibilityTimer->Stop();
    // Comes after the values were cleared, so the blocks are painted without them.
    RedrawAll();
}

// Works out how the variables are addressed, then registers what the canvas shows.
// SwitchLiveValues calls it with the live flag already set.
void CGraphView::StartLiveValues()
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    CPlcObject* pou = doc ? doc->GetPLCObject() : nullptr;
    if (!doc || !engine || !pou) {
        ProgramError(kSource, __LINE__, L"live values without the edited POU");
        return;
    }
    std::wstring owner, variable;
    doc->GetInstancePath(&owner, &variable);
    const bool functionBlock = pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK;
    // False just for a function block with a known owner. With owner "Main" and variable "fb1" the
    // flag is false and the prefix "fb1"; with an empty owner the flag is true. Any other object
    // type gives true and the root object's name as prefix.
    m_noInstance = !(functionBlock && !owner.empty());
    m_watchPrefix = functionBlock ? variable : doc->GetRootObjectName();
    if (!LiveWatch())
        return;
    // The network count goes in first; the call after it hands over the visibility flags and
    // registers the networks in view.
    m_liveNetworks->Start(engine->GetNetworkCount());
    UpdateVisibleNetworks();
}

// Walks the networks from top to bottom, giving one flag per network in list order. The result is
// empty without an engine or canvas.
std::vector<bool> CGraphView::VisibleNetworkFlags() const
{
    std::vector<bool> flags;
    CGraphManager* engine = GetEngine();
    if (!engine || !m_canvas)
        return flags;
    const int height = m_canvas->GetClientSize().y;
    int y = -m_canvas->GetScrollY();
    for (CNetworkWnd* network : engine->GetNetworkList()) {
        const int h = static_cast<CScreenNetwork*>(network)->GetPixelSize().cy;
        // Both tests are strict, so a network that merely touches an edge is out. With a canvas
        // 300 high scrolled by 100, networks 151, 201, 301 and 101 high start at -100, 50, 250 and
        // 550: the first three are visible, the fourth is not.
        flags.push_back(y < height && y + h > 0);
        // Neighbouring networks share one pixel row, hence the step of h - 1.
        y += h - 1;
    }
    return flags;
}

// Compares what is in view with what is watched and lets the callback add or remove single
// networks. Answers false when live values are off or no watch can be had.
bool CGraphView::UpdateVisibleNetworks()
{
    CGraphManager* engine = GetEngine();
    if (!m_live || !engine || !LiveWatch())
        return false;
    // Copied into a vector because the callback gets its networks by index.
    const std::vector<CNetworkWnd*> networks(engine->GetNetworkList().begin(), engine->GetNetworkList().end());
    return m_liveNetworks->Update(VisibleNetworkFlags(), [&](int index, bool watch) {
        // An index outside the current list is skipped.
        if (index < 0 || index >= static_cast<int>(networks.size()))
            return;
        if (watch)
            WatchNetwork(networks[static_cast<std::size_t>(index)]);
        else
            UnwatchNetwork(networks[static_cast<std::size_t>(index)]);
    });
}

// Each call starts the wait anew, so a run of scroll steps ends in one update: calls at 0, 100 and
// 200 ms lead to a single one at 500 ms.
void CGraphView::RestartVisibilityTimer()
{
    if (!m_live)
        return;
    // Timer and handler are set up together, once. Binding on each call would run the handler
    // several times for one tick.
    if (!m_visibilityTimer) {
        m_visibilityTimer = std::make_unique<wxTimer>(this, kVisibilityTimerId);
        Bind(
            wxEVT_TIMER,
            [this](wxTimerEvent&) {
                m_visibilityTimer->Stop();
                UpdateVisibleNetworks();
            },
            kVisibilityTimerId);
    }
    m_visibilityTimer->StartOnce(kLiveVisibilityDelayMs);
}

// Also false when no timer was made yet.
bool CGraphView::IsVisibilityTimerRunning() const
{
    return m_visibilityTimer && m_visibilityTimer->IsRunning();
}

// Describes the place for a trigger: the first selected object or, with nothing selected, the
// active network if its header is selected. On a false return the record is as it came.
bool CGraphView::FillTriggerLocation(DEBUGPOSREC& record)
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    if (!doc || !engine) {
        ProgramError(kSource, __LINE__, L"trigger location without document or engine");
        return false;
    }
    const std::wstring path = doc->GetFullPath();
    std::wstring identity;
    if (engine->GetSelectionCount() > 0) {
        // Only the first selected object is looked at; one that is not a block, or is of a type
        // without code, is refused rather than replaced by the network.
        auto* block = dynamic_cast<CGraphBlock*>(engine->GetSelected(0));
        if (!block || !IsTriggerPlace(block->GetType()))
            return false;
        identity = block->GetIdentity();
    } else {
        CNetworkWnd* network = engine->GetActiveNetwork();
        if (!network || !network->IsHeaderSelected())
            return false;
        identity = network->GetIdentity();
    }
    // A text too long for its field is refused: never cut, never written past the record.
    if (path.size() + 1 > std::size(record.pouPath) || identity.size() + 1 > std::size(record.position)) {
        ProgramError(kSource, __LINE__, L"POU path or identity too long for the debug record");
        return false;
    }
    // Both lengths were checked before either copy, so neither can fail and a refusal leaves no
    // half-filled record.
    CopyField(record.pouPath, std::size(record.pouPath), path);
    CopyField(record.position, std::size(record.position), identity);
    // Assigned, not added: flags the caller had set are lost, while the fields not named here keep
    // their values.
    record.flags = kDebugPosGraphic | kDebugPosPath;
    return true;
}

// Takes over a mark if either of the two flags is set; a record with neither is left to others by
// answering false.
bool CGraphView::OnDebugMarkRecord(const DEBUGPOSREC& record)
{
    if (!(record.flags & (kDebugPosGraphic | kDebugPosActive)))
        return false;
    // The identity ends at its terminator or at the field's end.
    std::size_t length = 0;
    // The bound is tested before the character is read, so a full field without a terminator is
    // not read past its end.
    while (length < std::size(record.position) && record.position[length] != L'\0')
        ++length;
    SetDebugMark(std::wstring(record.position, length), record.position2, static_cast<std::uint32_t>(record.markType));
    return true;
}

// Answers 1 when the record was dealt with, which includes the case where the view is left as it
// is, and 0 when there is no place to show.
int CGraphView::ShowFoundObject(const CSourceRef* record)
{
    CGraphManager* engine = GetEngine();
    if (!engine) {
        ProgramError(kSource, __LINE__, L"found object without engine");
        return 0;
    }
    if (!record)
        return 0;
    const std::wstring& place = record->GetCodeRef();
    if (place.empty())
        return 0;
    // Edited after the last compile request: the message's place may be gone; the editor is only activated.
    if (!IsCompiledSinceEdit())
        return 1;
    // Searched before anything is cleared, so a failed search leaves highlight and selection
    // alone.
    CNetworkWnd* network = engine->FindNetworkByText(place);
    if (!network)
        return 0;
    ClearHighlight();
    engine->ClearSelection();
    MakeCurrent(network);
    ScrollToNetwork(network, true);
    // "<network>$<identity>": the object itself selected and shown. Blocks without an identity of their own
    // (variables, constants, expressions, jumps, returns) are named by their model identity ("2$V:3").
    if (const std::size_t dollar = place.find(L'$'); dollar != std::wstring::npos && dollar + 1 < place.size()) {
        CGraphBlock* block = engine->FindBlockByIdentity(place);
        // For "2$V:3" the dollar is at index 1, so "V:3" is compared with the identity built from
        // each block's type and number. The empty middle argument stands for the name such blocks
        // lack.
        if (!block)
            if (CGraphBlockList* blocks = engine->GetBlockList(network))
                for (CGraphBlock* candidate : *blocks)
                    if (GraphElementIdentity(candidate->GetType(), {}, candidate->GetNumber()) ==
                        place.substr(dollar + 1)) {
                        block = candidate;
                        break;
                    }
        // An object that is no longer found is no failure: its network is already current and
        // scrolled into view.
        if (block) {
            SelectObject(block, true);
            EnsureVisible(block);
        }
    }
    network->InvalidateArea(nullptr);
    return 1;
}
