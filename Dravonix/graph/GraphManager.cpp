/*
 * Owns the networks of a graphic editor with their blocks, wires and junctions, and keeps their
 * order, the active network and the selection consistent as they come and go. Each network has an
 * entry in m_entries that owns its window and three object lists, while m_networks holds the
 * windows as raw pointers in display order, so the two change together. The selection, the
 * unexported list and the active network point into those entries without owning them, and are
 * cleaned before a network is destroyed. Events from networks and blocks pass through to m_view
 * and are dropped while there is none.
 */
#include "Dravonix/graph/GraphManager.h"

#include <algorithm>
#include <cwctype>

#include "Dravonix/graph/GraphPin.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace {
constexpr const char* kSource = "GraphManager";

// The plain network object of engines without a view.
class CPlainNetworkFactory : public CNetworkFactory {
public:
    std::unique_ptr<CNetworkWnd> NewNetwork() override { return std::make_unique<CNetworkWnd>(); }
};
// Shared by the managers that have no factory set; it keeps no state, so one object is enough.
CPlainNetworkFactory g_plainNetworks;

// The integer value of a text as the system's conversion reads it: leading blanks, a sign, digits; 0 when
// there are none.
int IntegerValue(std::wstring_view text)
{
    // Reading ends at the first character that is not a digit, so " 12$3" gives 12 and "-5x" gives
    // -5.
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // Leaving here bounds the next multiplication: value is at most 0x7FFFFFFF when it is
        // taken times ten, so the 64-bit sum cannot overflow however many digits follow.
        if (value > 0x7FFFFFFF)
            break;
    }
    return static_cast<int>(negative ? -value : value);
}

bool IsWireOrJunction(const CGraphObj* object)
{
    return object->GetType() == FBDOBJ_CONNECTION || object->GetType() == FBDOBJ_CROSS;
}
} // namespace

CGraphManager::CGraphManager(std::wstring formatName, std::wstring secondFormatName, qe::Profile* profile)
    // The clipboard data is declared before the names, so it takes them before they move.
    : m_clipboard(formatName, secondFormatName), m_formatName(std::move(formatName)),
      m_secondFormatName(std::move(secondFormatName))
{
    // The settings come first because SetFont takes the font size and face from them.
    m_settings.Load(profile ? *profile : qe::Profile::Application());
    SetFont(m_settings.m_fontDim, m_settings.m_fontName);
}

CGraphManager::~CGraphManager()
{
    // Runs the ordered teardown; the member destructors alone would skip DetachWireEnds and
    // DestroyWindow.
    DeleteAllNetworks();
}

// --- object lists ---

const CGraphManager::NetworkEntry* CGraphManager::Entry(const CNetworkWnd* network) const
{
    // The lookup behind the per-network accessors: null or an unknown pointer gives null, which
    // they turn into a count of 0 or a null result. The pointer is compared as a key and not
    // dereferenced.
    if (!network)
        return nullptr;
    const auto found = m_entries.find(network);
    return found == m_entries.end() ? nullptr : &found->second;
}

CNetworkWnd* CGraphManager::GetNetworkAt(int index) const
{
    return index >= 0 && index < GetNetworkCount() ? m_networks[static_cast<std::size_t>(index)] : nullptr;
}
int CGraphManager::GetBlockCount(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->blocks->GetSize() : 0;
}
CGraphBlock* CGraphManager::GetBlock(CNetworkWnd* network, int index) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->blocks->GetAt(index) : nullptr;
}
CGraphBlockList* CGraphManager::GetBlockList(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    // The list stays owned by the entry, so the pointer is good no longer than the network.
    return entry ? entry->blocks.get() : nullptr;
}
int CGraphManager::GetConnectionCount(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->wires->GetSize() : 0;
}
CConnection* CGraphManager::GetConnection(CNetworkWnd* network, int index) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->wires->GetAt(index) : nullptr;
}
CConnectionList* CGraphManager::GetConnectionList(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->wires.get() : nullptr;
}
int CGraphManager::GetCrossConnectionCount(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->junctions->GetSize() : 0;
}
CCrossConnection* CGraphManager::GetCrossConnection(CNetworkWnd* network, int index) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->junctions->GetAt(index) : nullptr;
}
CCrossConnectionList* CGraphManager::GetCrossConnectionList(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    return entry ? entry->junctions.get() : nullptr;
}

// --- networks ---

CNetworkWnd* CGraphManager::AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                                       bool headerShown)
{
    if (!m_view) {
        ProgramError(kSource, __LINE__, L"network added without a view");
        return nullptr;
    }
    NetworkEntry entry;
    entry.window = (m_factory ? m_factory : &g_plainNetworks)->NewNetwork();
    if (!entry.window)
        return nullptr;
    entry.blocks = std::make_unique<CGraphBlockList>();
    entry.wires = std::make_unique<CConnectionList>();
    entry.junctions = std::make_unique<CCrossConnectionList>();
    // The raw pointer is taken before the entry moves into the map. It serves as map key and list
    // element, and stays valid because moving the unique_ptr leaves the window where it is.
    CNetworkWnd* network = entry.window.get();
    m_entries.emplace(network, std::move(entry));
    // Listed at the end for the time being, so that calls coming back from Create find the network
    // and DeleteNetwork, which needs it in both containers, can undo a failed creation.
    m_networks.push_back(network);

    const qe::CSize size = GetDefaultNetworkSize();
    // Zero asks for the default in that dimension alone: width 0 and height 20 give the configured
    // grid width and 20 rows.
    const int columns = width == 0 ? size.cx : width;
    const int rows = height == 0 ? size.cy : height;
    if (!network->Create(parent, this, this, 0, 0, columns, rows, CNetworkWnd::kWindowId, arrange == 1, headerShown)) {
        DeleteNetwork(network);
        return nullptr;
    }

    // Taken out of its provisional place before the active index is looked up, so the index refers
    // to the list without the new network. With A, B, C and B active, "before" gives position 1
    // and "after" gives 2; with no active network they give 0 and the end.
    m_networks.pop_back();
    std::size_t at = m_networks.size();
    const int active = IndexOfNetwork(m_active);
    switch (insertKind) {
    case GRAPHINSERT_TOP:
        at = 0;
        break;
    case GRAPHINSERT_BEFORE_ACTIVE:
        at = active >= 0 ? static_cast<std::size_t>(active) : 0;
        break;
    case GRAPHINSERT_AFTER_ACTIVE:
        at = active >= 0 ? static_cast<std::size_t>(active) + 1 : m_networks.size();
        break;
    default:
        break;
    }
    m_networks.insert(m_networks.begin() + static_cast<std::ptrdiff_t>(at), network);

    // Any non-zero arrange rebuilds the layout, though only the value 1 sets the flag given to
    // Create. Zero leaves the layout alone and the network with number 0.
    if (arrange)
        m_view->RebuildLayout();
    else
        network->SetNumber(0);
    // The first network becomes the active one, whatever the insert kind.
    if (m_networks.size() == 1)
        SetActiveNetwork(network);
    return network;
}

// Takes the network's objects out of the selection and the unexported list. It reads the entry's
// lists and the objects themselves, so it has to run while both still exist.
void CGraphManager::DropNetworkFromSelection(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return;
    auto holds = [](const auto& list, const CGraphObj* object) {
        return std::any_of(list.begin(), list.end(), [object](const CGraphObj* item) { return item == object; });
    };
    auto belongs = [&](CGraphObj* object) {
        // A pin is judged by its owner block, since the lists hold blocks, wires and junctions but
        // no pins.
        if (object->GetType() == FBDOBJ_PIN)
            return holds(*entry->blocks, static_cast<CGraphPin*>(object)->GetOwnerBlock());
        // The lists also catch an object whose own network pointer names something else.
        return object->GetNetwork() == network || holds(*entry->blocks, object) || holds(*entry->wires, object) ||
               holds(*entry->junctions, object);
    };
    std::erase_if(m_selection, belongs);
    std::erase_if(m_unexported, belongs);
}

namespace {
void DetachWireEnds(CConnectionList* wires)
{
    // A damaged body can load with one-sided links (a junction listing a wire whose ends name something
    // else, a wire naming a pin that does not name it): each wire lets go of its ends while they all exist,
    // and what still points at a wire meets it alive, since the wires go last.
    if (wires)
        for (CConnection* wire : *wires)
            wire->DetachEnds();
}
} // namespace

// Expects an entry that nothing looks up any more. The window is taken down after its objects, and
// DestroyWindow runs before the window object is freed.
void CGraphManager::DestroyNetworkEntry(NetworkEntry& entry)
{
    DetachWireEnds(entry.wires.get());
    entry.blocks.reset();
    entry.junctions.reset();
    entry.wires.reset();
    if (entry.window)
        entry.window->DestroyWindow();
    entry.window.reset();
}

// Null counts as already deleted and gives true, while a network this manager does not hold gives
// false and changes nothing.
bool CGraphManager::DeleteNetwork(CNetworkWnd* network)
{
    if (!network)
        return true;
    const auto found = m_entries.find(network);
    const auto listed = std::find(m_networks.begin(), m_networks.end(), network);
    if (found == m_entries.end() || listed == m_networks.end())
        return false;
    // Nothing may keep pointing into the network once it is gone.
    DropNetworkFromSelection(network);
    // Cleared directly and not through SetActiveNetwork, so the dying window gets no repaint; no
    // other network takes its place.
    if (m_active == network)
        m_active = nullptr;
    if (m_underConstruction == network)
        m_underConstruction = nullptr;
    m_networks.erase(listed);
    // Moved out and erased from the map before the teardown, so a lookup made while the objects
    // are being destroyed finds no entry instead of a half-emptied one.
    NetworkEntry entry = std::move(found->second);
    m_entries.erase(found);
    DestroyNetworkEntry(entry);
    return true;
}

// Gives -1 for null or an unlisted network; AddNetwork relies on that to tell that nothing is
// active.
int CGraphManager::IndexOfNetwork(const CNetworkWnd* network) const
{
    const auto found = std::find(m_networks.begin(), m_networks.end(), network);
    return network && found != m_networks.end() ? static_cast<int>(found - m_networks.begin()) : -1;
}

// Numbers need not be unique, as AddNetwork gives 0 to networks it does not arrange; the first
// match in display order is taken.
CNetworkWnd* CGraphManager::FindNetworkByNumber(int number) const
{
    for (CNetworkWnd* network : m_networks)
        if (network->GetNumber() == number)
            return network;
    return nullptr;
}

// On a bad index the text keeps its old content, so the result has to be checked before the text
// is used.
bool CGraphManager::GetNetworkLabel(std::wstring& text, int index) const
{
    const CNetworkWnd* network = GetNetworkAt(index);
    if (!network)
        return false;
    text = network->GetLabel();
    return true;
}

// The label is an ordinary member of the block list, told apart by its type; the first one found
// counts.
CGraphBlock* CGraphManager::FindLabelBlock(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    for (CGraphBlock* block : *entry->blocks)
        if (block->GetType() == GRAPHOBJ_LABEL)
            return block;
    return nullptr;
}

// Numbers run upward in display order: first = 1 with three networks gives 1, 2, 3. DeleteNetwork
// and MoveNetwork do not call it themselves.
void CGraphManager::RenumberNetworks(int first)
{
    int number = first;
    for (CNetworkWnd* network : m_networks)
        network->SetNumber(number++);
}

// Finds the place a reference names and marks it: the head picks the network by number, the tail
// an object inside it.
CNetworkWnd* CGraphManager::GotoIdentity(const std::wstring& text)
{
    const GraphRefParts parts = SplitNetworkRef(text);
    CNetworkWnd* network = FindNetworkByNumber(IntegerValue(parts.head));
    if (!network)
        return nullptr;
    if (!parts.split) {
        // Without an object part the network as a whole is marked, until ClearNetworkErrors sets
        // it valid again.
        network->SetValid(false);
        network->RepaintHeader();
        return network;
    }
    // An object that is not found marks nothing, yet the network is still returned.
    if (CGraphObj* object = FindObjectByRef(network, parts.tail)) {
        AddToSelection(object);
        object->SetError(true);
        object->Select(1);
    }
    return network;
}

// The index is the place in the finished list: with A, B, C, moving A to 2 takes it out first and
// then inserts it behind C, giving B, C, A. A negative index means the end, and one at or past the
// count does nothing. Numbers and layout are left as they are.
void CGraphManager::MoveNetwork(CNetworkWnd* network, int index)
{
    if (index >= GetNetworkCount())
        return;
    const auto listed = std::find(m_networks.begin(), m_networks.end(), network);
    if (!network || listed == m_networks.end())
        return;
    m_networks.erase(listed);
    if (index < 0)
        m_networks.push_back(network);
    else
        m_networks.insert(m_networks.begin() + std::min<std::ptrdiff_t>(index, std::ssize(m_networks)), network);
}

// Null is allowed and leaves no network active. The network that loses the mark and the one that
// gains it are both repainted, with the same rect.
bool CGraphManager::SetActiveNetwork(CNetworkWnd* network, const qe::CRect* rect)
{
    if (network == m_active)
        return true;
    if (m_active) {
        m_active->SetCurrent(false);
        m_active->SetHeaderSelected(false);
        m_active->RepaintHeader();
        m_active->InvalidateArea(rect);
    }
    m_active = network;
    if (m_active) {
        m_active->SetCurrent(true);
        m_active->SetHeaderSelected(false);
        m_active->RepaintHeader();
        m_active->InvalidateArea(rect);
    }
    return true;
}

// Mixes two extremes: x is the leftmost column in use and y the greatest row. Blocks at (3,1) and
// (5,4) give (3,4). Power rails and labels are left out, and (-1,-1) means there is no other
// block.
qe::CPoint CGraphManager::GetBlocksExtent(CNetworkWnd* network) const
{
    qe::CPoint extent(-1, -1);
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return extent;
    for (CGraphBlock* block : *entry->blocks) {
        if (block->GetType() == FBDOBJ_POWERRAIL || block->GetType() == GRAPHOBJ_LABEL)
            continue;
        const qe::CPoint position = block->GetGridPos();
        if (extent.x < 0 || position.x < extent.x)
            extent.x = position.x;
        extent.y = std::max(extent.y, position.y);
    }
    return extent;
}

// The part before a dollar sign is looked up, so "12$3" finds network 12. A text that begins with
// the dollar is read whole, has no leading digits and so asks for number 0.
CNetworkWnd* CGraphManager::FindNetworkByText(const std::wstring& text) const
{
    if (text.empty())
        return nullptr;
    const std::size_t dollar = text.find(L'$');
    const std::wstring_view number = dollar != std::wstring::npos && dollar > 0
                                         ? std::wstring_view(text).substr(0, dollar)
                                         : std::wstring_view(text);
    return FindNetworkByNumber(IntegerValue(number));
}

// --- blocks, wires, junctions ---

bool CGraphManager::AddBlock(CNetworkWnd* network, CGraphBlock* block, bool renumber)
{
    // Once added, the block belongs to the network's list, which destroys it on removal or
    // teardown; after a false result it is still the caller's.
    const NetworkEntry* entry = Entry(network);
    if (!entry || !block) {
        ProgramError(kSource, __LINE__, L"block added without network or block");
        return false;
    }
    entry->blocks->Add(block, renumber);
    // ClearSelection repaints through this back pointer, and DropNetworkFromSelection recognises
    // the block by it.
    block->SetNetwork(network);
    return true;
}

bool CGraphManager::RemoveBlock(CNetworkWnd* network, CGraphBlock* block, bool cleanUp)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry || !block) {
        ProgramError(kSource, __LINE__, L"block removed without network or block");
        return false;
    }
    // Checked before anything is dropped, so a block of another network is refused with the
    // selection and the view untouched.
    if (entry->blocks->Find(block) < 0)
        return false;
    // Out of the selection and the view's references before the list destroys it (its pins too).
    std::erase_if(m_selection, [block](CGraphObj* object) {
        return object == block ||
               (object->GetType() == FBDOBJ_PIN && static_cast<CGraphPin*>(object)->GetOwnerBlock() == block);
    });
    std::erase_if(m_unexported, [block](CGraphObj* object) {
        return object == block ||
               (object->GetType() == FBDOBJ_PIN && static_cast<CGraphPin*>(object)->GetOwnerBlock() == block);
    });
    // The view hears of the removal while the block still exists and can be asked about.
    if (m_view)
        m_view->OnObjectRemoved(block);
    entry->blocks->Remove(block);
    int number = 0;
    // Closes the gap in the numbering. Function blocks keep their numbers and use none up: in the
    // order operator, function block, constant, the operator gets 0 and the constant 1.
    for (CGraphBlock* other : *entry->blocks)
        if (other->GetType() != FBDOBJ_FUNCTIONBLOCK)
            other->SetNumber(number++);
    if (cleanUp)
        CleanupNetwork(network);
    return true;
}

bool CGraphManager::AddConnection(CNetworkWnd* network, CConnection* wire, bool renumber)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry || !wire) {
        ProgramError(kSource, __LINE__, L"wire added without network or wire");
        return false;
    }
    // The list takes the wire over first, then the wire learns its network; AddCrossConnection
    // does the same for junctions.
    entry->wires->Add(wire, renumber);
    wire->SetNetwork(network);
    return true;
}

bool CGraphManager::AddCrossConnection(CNetworkWnd* network, CCrossConnection* junction, bool renumber)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry || !junction) {
        ProgramError(kSource, __LINE__, L"junction added without network or junction");
        return false;
    }
    entry->junctions->Add(junction, renumber);
    junction->SetNetwork(network);
    return true;
}

int CGraphManager::TypeFromPrefix(const std::wstring& prefix) const
{
    return GraphTypeFromPrefix(prefix);
}


// --- selection ---

bool CGraphManager::AddToSelection(CGraphObj* object)
{
    // An object that is already selected also gives true and stays in the list once, so
    // RemoveFromSelection can stop at the first match. The object's look is not changed here;
    // GotoIdentity calls Select itself.
    if (!object) {
        ProgramError(kSource, __LINE__, L"null object selected");
        return false;
    }
    if (std::find(m_selection.begin(), m_selection.end(), object) == m_selection.end())
        m_selection.push_back(object);
    return true;
}

bool CGraphManager::RemoveFromSelection(CGraphObj* object)
{
    const auto found = std::find(m_selection.begin(), m_selection.end(), object);
    if (!object || found == m_selection.end())
        return false;
    m_selection.erase(found);
    return true;
}

CGraphObj* CGraphManager::GetSelected(int index) const
{
    return index >= 0 && index < GetSelectionCount() ? m_selection[static_cast<std::size_t>(index)] : nullptr;
}

bool CGraphManager::IsObjectSelected(CGraphObj* object) const
{
    if (!object)
        return false;
    // What counts for a pin is whether its owner block is in the list, not the pin itself.
    if (object->GetType() == FBDOBJ_PIN)
        object = static_cast<CGraphPin*>(object)->GetOwnerBlock();
    return object && std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

void CGraphManager::ClearSelection()
{
    if (m_selection.empty())
        return;
    std::vector<CGraphObj*> selection;
    // Swapped out first, so code called from the loop sees an empty selection and cannot disturb
    // the vector being walked.
    selection.swap(m_selection);
    for (CGraphObj* object : selection) {
        if (IsWireOrJunction(object)) {
            object->Select(0);
            continue;
        }
        if (object->GetType() == FBDOBJ_PIN) {
            object->Select(0);
            continue;
        }
        // With wires, junctions and pins dealt with above, whatever is left is cast to a block
        // without a further check, so a new kind of selectable object needs its own branch before
        // this.
        auto* block = static_cast<CGraphBlock*>(object);
        // A constant may be open for editing in place, and that ends with its selection.
        if (block->GetType() == FBDOBJ_CONST)
            block->EditInPlace(false);
        block->SetState(0);
        if (CNetworkWnd* network = block->GetNetwork()) {
            const qe::CRect area = block->GetRectInNetwork();
            network->InvalidateArea(&area);
        }
    }
}

// --- drawing aids ---

void CGraphManager::BuildGridBitmap(qe::CDC* dc)
{
    if (!dc) {
        ProgramError(kSource, __LINE__, L"grid bitmap without device context");
        return;
    }
    // The tile is two cells wide and high, with dots at its origin and one cell across and down,
    // so tiles laid side by side continue the pattern. A cell of 10 gives a 20 by 20 tile with
    // dots at 0 and 10 in both directions.
    const int cell = GetGridCellSize().cx;
    m_gridBitmap.CreateCompatibleBitmap(*dc, 2 * cell, 2 * cell);
    std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
    qe::CBitmap* old = memory->SelectObject(&m_gridBitmap);
    memory->FillSolidRect(0, 0, 2 * cell, 2 * cell, BkgndGridColor());
    for (const qe::CPoint dot : {qe::CPoint(0, 0), qe::CPoint(cell, 0), qe::CPoint(cell, cell), qe::CPoint(0, cell)})
        memory->SetPixel(dot, GridColor());
    // The bitmap is let go before the memory context is destroyed; GDI allows a bitmap to be
    // selected into one context at a time.
    memory->SelectObject(old);
}

// --- engine state ---

void CGraphManager::DeleteAllNetworks()
{
    // Whatever points into the networks is dropped at once, with no need to filter per network as
    // DeleteNetwork does.
    m_selection.clear();
    m_unexported.clear();
    m_active = nullptr;
    m_underConstruction = nullptr;
    std::vector<CNetworkWnd*> networks;
    // The list is emptied before the first window is destroyed, so calls coming back meanwhile see
    // no networks.
    networks.swap(m_networks);
    for (CNetworkWnd* network : networks) {
        const auto found = m_entries.find(network);
        if (found == m_entries.end())
            continue;
        NetworkEntry entry = std::move(found->second);
        m_entries.erase(found);
        DestroyNetworkEntry(entry);
    }
    m_entries.clear();
}

void CGraphManager::GetProgramListing(std::wstring& text) const
{
    // Cleared first, so without a program the caller gets an empty text and not its old one.
    text.clear();
    if (!m_program)
        return;
    CVarsString vars;
    vars.SetPlcProgram(m_program, false);
    text = vars.GetText();
}

void CGraphManager::GetProgramName(std::wstring& text) const
{
    text = m_program ? m_program->GetName() : std::wstring();
}

void CGraphManager::ClearNetworkErrors(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry) {
        ProgramError(kSource, __LINE__, L"errors cleared without network");
        return;
    }
    network->SetValid(true);
    network->RepaintHeader();
    for (CGraphBlock* block : *entry->blocks)
        if (block->HasError()) {
            // The flag is cleared before the new layout, so the block is laid out in its normal
            // state; blocks without an error are left alone.
            block->SetError(false);
            block->Relayout(network);
        }
}

// In columns and rows: the width comes from the settings and the height is fixed at 12. AddNetwork
// uses it for a dimension given as 0.
qe::CSize CGraphManager::GetDefaultNetworkSize() const
{
    return {m_settings.m_gridWidth, 12};
}

qe::CDC& CGraphManager::MeasureContext()
{
    // A context that has been set wins. Otherwise a recording context is made on first use and
    // kept, so text can be measured without a screen and the reference stays good across calls.
    if (m_measureDC)
        return *m_measureDC;
    if (!m_fixedPitchDC)
        m_fixedPitchDC = std::make_unique<qe::CRecordingDC>();
    return *m_fixedPitchDC;
}

void CGraphManager::SetFont(int size, const std::wstring& faceName)
{
    qe::CDC& screen = MeasureContext();
    m_font.CreatePointFont(size, faceName, &screen);
    // The font is measured in a throwaway memory context, which leaves the font of the measuring
    // context as it was.
    std::unique_ptr<qe::CDC> memory = screen.CreateCompatibleDC();
    memory->SelectObject(&m_font);
    qe::TEXTMETRIC metrics;
    memory->GetTextMetrics(&metrics);
    // The cast picks the font overload of SelectObject, as a bare nullptr would be ambiguous. The
    // font is released here because m_font outlives the memory context.
    memory->SelectObject(static_cast<qe::CFont*>(nullptr));
    m_textHeight = metrics.tmHeight;
}

// True for the four block types that the EN/ENO question applies to. Null is reported as a program
// error, whereas IsFbdBlock quietly answers false.
bool CGraphManager::IsEnabBlock(const CGraphObj* object) const
{
    if (!object) {
        ProgramError(kSource, __LINE__, L"EN/ENO question about no object");
        return false;
    }
    const int type = object->GetType();
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD;
}

bool CGraphManager::IsFbdBlock(const CGraphObj* object) const
{
    if (!object)
        return false;
    const int type = object->GetType();
    // The ranges lean on the order of the FBDOBJ constants, so a constant inserted between their
    // ends counts as a block without a change here.
    return (type >= FBDOBJ_FUNCTIONBLOCK && type <= FBDOBJ_CONST) || (type >= FBDOBJ_OPERATOR && type <= FBDOBJ_JUMP) ||
           type == FBDOBJ_EXPRESSION || type == FBDOBJ_METHOD;
}

// Empties the network but keeps its window, its entry and its label block. The selection is
// cleaned first, while the lists still show what belongs to the network.
void CGraphManager::ClearNetwork(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry) {
        ProgramError(kSource, __LINE__, L"clearing no network");
        return;
    }
    DropNetworkFromSelection(network);
    CGraphBlock* label = nullptr;
    for (CGraphBlock* block : entry->blocks->Items())
        if (block->GetType() == GRAPHOBJ_LABEL)
            label = block;
    // Detached, the label escapes DeleteAll below. Until it is added again no list owns it, so no
    // early return may come in between.
    if (label)
        entry->blocks->Detach(label);
    // The order is that of DestroyNetworkEntry: the wires let go of their ends first and are
    // deleted last.
    DetachWireEnds(entry->wires.get());
    entry->blocks->DeleteAll();
    if (label)
        entry->blocks->Add(label, true);
    entry->junctions->DeleteAll();
    entry->wires->DeleteAll();
}

// --- CGraphViewIntf: events passed on to the view ---

void CGraphManager::OnHeaderClick(CNetworkWnd* network, qe::CPoint point)
{
    // This handler and those after it pass their arguments on unchanged.
    if (m_view)
        m_view->OnHeaderClick(network, point);
}
void CGraphManager::OnHeaderDblClick(CNetworkWnd* network, qe::CPoint point)
{
    if (m_view)
        m_view->OnHeaderDblClick(network, point);
}
void CGraphManager::ShowNetworkMenu(CNetworkWnd* network, qe::CPoint point)
{
    if (m_view)
        m_view->ShowNetworkMenu(network, point);
}
void CGraphManager::OnGridLButtonUp(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->OnGridLButtonUp(network, grid, point);
}
void CGraphManager::OnGridRButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->OnGridRButtonDown(network, grid, point);
}
void CGraphManager::OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->OnGridLButtonDown(network, grid, point);
}
void CGraphManager::OnGridLButtonDblClk(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->OnGridLButtonDblClk(network, grid, point);
}
void CGraphManager::ShowGridMenu(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->ShowGridMenu(network, grid, point);
}
void CGraphManager::OnGridKeyDown(CNetworkWnd* network, CNetworkGrid* grid, unsigned key)
{
    if (m_view)
        m_view->OnGridKeyDown(network, grid, key);
}
void CGraphManager::OnGridMouseMove(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    if (m_view)
        m_view->OnGridMouseMove(network, grid, point);
}
bool CGraphManager::SetGridCursor(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    // Without a view the answer is false, as it is for CanDrop and DropObject.
    return m_view && m_view->SetGridCursor(network, grid, point);
}
bool CGraphManager::CanDrop(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint point)
{
    return m_view && m_view->CanDrop(network, grid, point);
}
bool CGraphManager::DropObject(CNetworkWnd* network, CNetworkGrid* grid, CPlcObject* object, qe::CPoint point)
{
    // Only named objects make blocks.
    return m_view && object && !object->GetName().empty() && m_view->DropObject(network, grid, object, point);
}
void CGraphManager::OnDropLeave(CNetworkWnd* network, CNetworkGrid* grid)
{
    if (m_view)
        m_view->OnDropLeave(network, grid);
}
void CGraphManager::OnBlockLButtonUp(CGraphBlock* block, qe::CPoint screen)
{
    if (m_view)
        m_view->OnObjectLButtonUp(block, screen);
}
void CGraphManager::OnBlockLButtonDown(CGraphBlock* block, qe::CPoint point)
{
    if (m_view)
        m_view->OnObjectLButtonDown(block, point);
}
void CGraphManager::OnBlockLButtonDblClk(CGraphBlock* block, qe::CPoint point)
{
    // A double click on a block reaches the view as a request to edit it.
    if (m_view)
        m_view->EditObject(block, point);
}
void CGraphManager::OnBlockContextMenu(CGraphBlock* block, qe::CPoint screen)
{
    if (m_view)
        m_view->OnObjectContextMenu(block, screen);
}
void CGraphManager::OnBlockNotify(CGraphBlock* block, int code)
{
    if (m_view)
        m_view->OnObjectNotify(block, code);
}
int CGraphManager::OnBlockSetCursor(CGraphBlock* block, CGraphPin* pin)
{
    // With no view the answer is 0, as it is for the operator bitmap.
    return m_view ? m_view->SetObjectCursor(block, pin) : 0;
}
// A mouse move over a block's body: every editor's view shows its data tip there (when tool tips are on).
void CGraphManager::ShowObjectTip(CGraphObj* object, qe::CPoint screen)
{
    if (m_view)
        m_view->ShowDataTip(object, screen);
}
void CGraphManager::OnNetworkResize(CNetworkWnd* network, qe::CPoint screen, int modify)
{
    if (m_view)
        m_view->TrackNetworkHeight(network, screen, modify);
}
int CGraphManager::GetOperatorBitmapId(CGraphObj* object)
{
    return m_view ? m_view->GetOperatorBitmap(object) : 0;
}
void CGraphManager::GetObjectText(std::wstring& text, const std::wstring& identifier)
{
    // Without a view the text stays as the caller left it, so it needs a value before the call.
    if (m_view)
        m_view->GetObjectAnnotation(text, identifier);
}
qe::CDC* CGraphManager::GetDC()
{
    // Null without a view, so the result has to be checked before drawing; a context obtained here
    // goes back through ReleaseDC.
    return m_view ? m_view->GetViewDC() : nullptr;
}
void CGraphManager::ReleaseDC(qe::CDC* dc)
{
    if (m_view)
        m_view->ReleaseViewDC(dc);
}

std::uint32_t CGraphManager::TintColor(std::uint32_t color) const
{
    // The dark theme uses one fixed blue, whatever colour is passed in.
    if (m_settings.m_darkTheme)
        return qe::RGB(0x33, 0x99, 0xFF);
    // Each channel is darkened by 64 and stops at 0: (200, 100, 30) becomes (136, 36, 0). Without
    // the floor a small channel would go negative.
    auto lower = [](int channel) { return std::max(channel - 64, 0); };
    return qe::RGB(lower(qe::GetRValue(color)), lower(qe::GetGValue(color)), lower(qe::GetBValue(color)));
}
