/*
 * Turns the chart's networks of blocks and wires into a network model and text, and rebuilds them
 * from text for loading, pasting and snapshots. Going out, wires are numbered, blocks and wires
 * write themselves into model elements, and the elements are serialized. Coming back, the text is
 * parsed, blocks are created first, then wires are placed by the identities of those blocks, and
 * last the wire ends are attached to pins by grid position. The code bodies of steps and
 * transitions live apart from the networks, in two lists owned here, and blocks refer to them by
 * name. Copy, cut and paste use the same two directions, with renaming and renumbering in between
 * so that pasted objects fit the target network.
 */
#include "Dravonix/languages/sfc/SFCManager.h"

#include <algorithm>
#include <map>
#include <set>

#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace {
constexpr const char* kSource = "SFCManager";

bool IsSfcBlockType(int type)
{
    return type == FBDOBJ_SFCACTION || type == FBDOBJ_SFCTRANSITION || type == FBDOBJ_SFCJUMP;
}

// The caller owns the new element; an unknown type gives null. Wires are included here, while
// NewSfcBlock leaves them out because CreateWires makes them as plain CConnection objects.
CPlcGraphElement* NewSfcElement(int type)
{
    switch (type) {
    case FBDOBJ_SFCACTION:
        return new CPlcSFCAction;
    case FBDOBJ_SFCTRANSITION:
        return new CPlcSFCTransition;
    case FBDOBJ_SFCJUMP:
        return new CPlcSFCJump;
    case FBDOBJ_CONNECTION:
        return new CPlcSFCConnection;
    default:
        return nullptr;
    }
}

CSFCGraphBlock* NewSfcBlock(int type)
{
    switch (type) {
    case FBDOBJ_SFCACTION:
        return new CSFCGraphAction;
    case FBDOBJ_SFCTRANSITION:
        return new CSFCGraphTransition;
    case FBDOBJ_SFCJUMP:
        return new CSFCGraphJump;
    default:
        return nullptr;
    }
}

// A decimal number of digits only (below 2^31); -1 otherwise.
long ParseNumber(std::wstring_view text)
{
    // Ten characters are enough for 2147483647 and keep the sum far inside a long long, so the
    // range test can wait until the end. "0012" gives 12, "2147483648" gives -1.
    if (text.empty() || text.size() > 10)
        return -1;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        value = value * 10 + (c - L'0');
    }
    return value > 0x7FFFFFFF ? -1 : static_cast<long>(value);
}

// The model wire's end names take the pins' labels ("O1"), not the bare pin names the framework writes.
void LabelWireEnds(CConnection* wire, CPlcSFCConnection* model)
{
    // Runs over both ends of the wire. An end that is not on an SFC pin, or whose model end names
    // no object, keeps the name it has.
    for (auto [mine, theirs] : {std::pair{&wire->Source(), &model->GetSource()},
                                {&wire->Destination(), &model->GetDestination()}})
        if (auto* pin = dynamic_cast<CSFCGraphPin*>(mine->object); pin && !theirs->reference.empty())
            theirs->name = pin->GetLabel();
}

// Compares the whole identity, prefix included, so changing "ACT:S1" leaves "ACT:S10" alone. Pin
// names at the wire ends stay as they are; only the object part changes.
void RenameReference(CPlcSFCNetwork* model, const std::wstring& from, const std::wstring& to)
{
    for (CPlcObject* o : model->GetConnections()) {
        auto* wire = static_cast<CPlcSFCConnection*>(o);
        for (CPlcSFCConnection::End* end : {&wire->GetSource(), &wire->GetDestination()})
            if (end->reference == from)
                end->reference = to;
    }
}
} // namespace

CSFCManager::CSFCManager(qe::Profile* profile) : CGraphManager(kClipboardFormat, L"", profile) {}

CSFCManager::~CSFCManager()
{
    // Done in the destructor's body, while m_flags and the code lists still exist; members are
    // destroyed only after the body ends.
    DeleteAllNetworks();
}

qe::CSize CSFCManager::GetGridCellSize() const
{
    // A linked cell size wins over the font. Without one the cell is a square two units larger
    // than the text height, so a height of 14 gives 16 by 16.
    if (m_linkedCell)
        return *m_linkedCell;
    return {GetTextHeight() + 2, GetTextHeight() + 2};
}

bool CSFCManager::IsXmlProject() const
{
    return m_xmlProject || (m_doc && m_doc->IsXmlProject());
}

int CSFCManager::GetNetworkFlag(const CNetworkWnd* network) const
{
    const auto found = m_flags.find(network);
    // A network without an entry reads as flag 0, so callers need not set one first.
    return found == m_flags.end() ? 0 : found->second;
}

void CSFCManager::SetNetworkFlag(const CNetworkWnd* network, int flag)
{
    // Only the low byte is kept: 0x1FF is stored as 0xFF, and 0x100 as 0.
    m_flags[network] = flag & 0xFF;
}

// Drops the entries of networks that are no longer in the manager's list. The map is keyed by
// address, so a stale entry could otherwise pass its flag to a new network at the same address.
void CSFCManager::ForgetNetworkFlags()
{
    std::erase_if(m_flags, [this](const auto& entry) { return IndexOfNetwork(entry.first) < 0; });
}

// --- model code ---

CPlcSFCCode* CSFCManager::GetSFCCode()
{
    // The code model is built anew on each call and stays owned by m_code. A pointer from an
    // earlier call is dead after this line, so callers must not keep it.
    m_code = std::make_unique<CPlcSFCCode>();
    for (CNetworkWnd* network : GetNetworkList())
        if (CPlcSFCNetwork* model = BuildSfcNetworkModel(network))
            m_code->AddNetwork(model);
    return m_code.get();
}

// Makes the wire numbers of a network positive and distinct, which matters because model pins
// refer to their wires by number. Numbers that already fit are kept: 3, 5, 9 stay, while 3, 3, 9
// become 1, 2, 3 in list order.
void CSFCManager::NumberWires(CNetworkWnd* network)
{
    CConnectionList* wires = GetConnectionList(network);
    if (!wires)
        return;
    std::set<int> seen;
    bool fine = true;
    for (CConnection* wire : *wires)
        fine = fine && wire->GetNumber() > 0 && seen.insert(wire->GetNumber()).second;
    if (fine)
        return;
    for (int i = 0; i < wires->GetSize(); ++i)
        wires->GetAt(i)->SetNumber(i + 1);
}

// Builds the model of one network for saving, snapshots and GetSFCCode. The caller owns the
// result; null means that the network has no block or wire list.
CPlcSFCNetwork* CSFCManager::BuildSfcNetworkModel(CNetworkWnd* network)
{
    CGraphBlockList* blocks = GetBlockList(network);
    CConnectionList* wires = GetConnectionList(network);
    if (!blocks || !wires) {
        ProgramError(kSource, __LINE__, L"network model of no network");
        return nullptr;
    }
    // Must come before the blocks are written, since their pins carry the wire numbers into the
    // model.
    NumberWires(network);
    auto model = std::make_unique<CPlcSFCNetwork>();
    // The model's number is unsigned; a negative network number would turn into a huge one, so it
    // becomes 0.
    model->SetNumber(static_cast<std::uint32_t>(std::max(0, network->GetNumber())));
    model->SetFlag(GetNetworkFlag(network));
    model->SetLabel(network->GetLabel());
    model->SetSize(network->GetGridSize().cx, network->GetGridSize().cy);
    // By kind, as a load creates them, so that a save, a load and a save give one text.
    for (int type : {FBDOBJ_SFCACTION, FBDOBJ_SFCTRANSITION, FBDOBJ_SFCJUMP})
        for (CGraphBlock* block : *blocks) {
            if (block->GetType() != type)
                continue;
            // The element is held by a unique_ptr until the block has filled it, so one that the
            // block declines is freed and simply left out of the model.
            std::unique_ptr<CPlcGraphElement> element(NewSfcElement(type));
            if (block->ToSfcObject(element.get()))
                model->AddNetworkObject(element.release());
        }
    for (CConnection* wire : *wires) {
        auto element = std::make_unique<CPlcSFCConnection>();
        if (!wire->ToSfcObject(element.get()))
            continue;
        // After ToSfcObject, because that call writes the bare pin names which the labels replace.
        LabelWireEnds(wire, element.get());
        model->AddNetworkObject(element.release());
    }
    // Runs once all objects and wires are in the model, so that references in either direction can
    // find their target.
    model->ResolveReferences();
    return model.release();
}

bool CSFCManager::SaveBody(std::wstring& text)
{
    text = CPlcSFCCode::SerializeSFC(*this, IsXmlProject());
    return true;
}

// Parses chart text; the caller owns the result. On failure the result is null and m_lastError
// holds the reason, and the document is told only when showErrors is set and there is a message. A
// successful parse leaves an older m_lastError in place.
CPlcSFCParsingResult* CSFCManager::ParseText(const std::wstring& text, bool showErrors)
{
    std::wstring error;
    CPlcSFCParsingResult* result = CPlcSFCCode::Deserialize(text, GetPlcProgram(), nullptr, nullptr, &error);
    if (!result) {
        m_lastError = error;
        if (showErrors && !error.empty() && m_doc)
            m_doc->ReportParseError(error);
    }
    return result;
}

// Adds the networks of the text to the manager and stops at the first one that cannot be built.
// Unlike OpenBody it does not take over the action and transition bodies of the text; they stay in
// the parse result, which ends with this call.
bool CSFCManager::LoadBody(const std::wstring& text, void* parent)
{
    if (text.empty())
        return false;
    SetActiveNetwork(nullptr);
    std::unique_ptr<CPlcSFCParsingResult> result(ParseText(text, false));
    if (!result || !result->GetSFCCode())
        return false;
    for (CPlcObject* o : result->GetSFCCode()->GetNetworks())
        if (!NetworkFromModel(static_cast<CPlcSFCNetwork*>(o), parent))
            return false;
    return true;
}

bool CSFCManager::OpenBody(const std::wstring& text, void* parent)
{
    if (text.empty())
        return false;
    std::unique_ptr<CPlcSFCParsingResult> result(ParseText(text, false));
    if (!result || !result->GetSFCCode())
        return false;
    for (CPlcObject* o : result->GetSFCCode()->GetNetworks())
        if (!NetworkFromModel(static_cast<CPlcSFCNetwork*>(o), parent))
            return false;
    // Only after every network has been built, so a text that fails halfway leaves the code lists
    // as they were.
    TakeOverCode(*result);
    return true;
}

void CSFCManager::TakeOverCode(CPlcSFCParsingResult& result)
{
    for (auto [from, to] : {std::pair{&result.GetActions(), &m_actions}, {&result.GetTransitions(), &m_transitions}}) {
        // Detach takes items out of the list being read, so the loop walks a copy of the pointers.
        // Ownership passes from the parse result to the manager's lists, and AddTail keeps the
        // order.
        std::vector<CPlcObject*> items(from->begin(), from->end());
        for (CPlcObject* code : items)
            to->AddTail(from->Detach(code));
    }
}

// Adds one network at the end and fills it from the model, which stays with the caller. Null means
// that nothing was added or that the network was removed again.
CNetworkWnd* CSFCManager::NetworkFromModel(CPlcSFCNetwork* model, void* parent)
{
    if (!model)
        return nullptr;
    CNetworkWnd* network = AddNetwork(parent, GRAPHINSERT_END, model->GetWidth(), model->GetHeight(), 0, true);
    if (!network)
        return nullptr;
    network->SetNumber(static_cast<int>(model->GetNumber()));
    SetNetworkFlag(network, model->GetFlag());
    // FillNetwork can stop with some of the blocks already in place, so the network is deleted
    // rather than left half filled.
    if (!FillNetwork(network, model)) {
        DeleteNetwork(network);
        return nullptr;
    }
    return network;
}

// Makes a block for each model object of one list and collects the added ones in made, if given.
// An object of unknown kind or one the network does not accept is skipped; only an object that
// fails to load ends the run with false.
bool CSFCManager::CreateBlocks(CNetworkWnd* network, const CPlcObjList& list, std::vector<CGraphBlock*>* made)
{
    for (CPlcObject* o : list) {
        auto* model = static_cast<CPlcSFCObject*>(o);
        std::unique_ptr<CSFCGraphBlock> block(NewSfcBlock(model->GetType()));
        if (!block) {
            ProgramError(kSource, __LINE__, L"no block for an SFC object");
            continue;
        }
        // Owner and project kind are set before LoadFromModel, so they are in place while the
        // block reads its model.
        block->SetOwner(this);
        if (auto* transition = dynamic_cast<CSFCGraphTransition*>(block.get()))
            transition->SetProjectKind(IsXmlProject(), m_prjManager);
        std::wstring error;
        if (!block->LoadFromModel(network->GetGridPane(), model, &error)) {
            // The block's own message is preferred; without one the object is named, its identity
            // cut to 40 characters to keep the message short.
            m_lastError = error.empty() ? L"object \"" + model->GetIdentity().substr(0, 40) + L"\" does not load" : error;
            return false;
        }
        // The unique_ptr still owns the block here, so a refused one is freed. Only after a
        // successful add is it released to the network.
        if (!AddBlock(network, block.get(), false))
            continue;
        CSFCGraphBlock* added = block.release();
        added->SetNetwork(network);
        // An object that the model marks as invalid still becomes a block, but one shown with an
        // error.
        added->SetError(!model->IsValid());
        if (made)
            made->push_back(added);
    }
    return true;
}

// Creates the wires with their segments, end points and end names but connects nothing. The named
// blocks are handed back in made for AttachWires, so the network's blocks must already exist.
bool CSFCManager::CreateWires(CNetworkWnd* network, CPlcSFCNetwork* model, std::vector<MadeWire>* made)
{
    // The network's blocks by identity (steps by the model's case rule), the first of each.
    std::unordered_map<std::wstring, CSFCGraphBlock*> byIdentity;
    for (CGraphBlock* block : *GetBlockList(network))
        if (auto* sfc = dynamic_cast<CSFCGraphBlock*>(block))
            byIdentity.emplace(block->GetType() == FBDOBJ_SFCACTION
                                   ? L"ACT:" + CPlcObject::CaseTransformString(block->GetText())
                                   : sfc->GetIdentity(),
                               sfc);
    auto named = [&](const std::wstring& identity) -> CSFCGraphBlock* {
        const bool step = identity.rfind(L"ACT:", 0) == 0;
        // A step's name passes through the same case transform as the keys above; without it a
        // wire that spells the step differently would not find it.
        const auto found = byIdentity.find(step ? L"ACT:" + CPlcObject::CaseTransformString(identity.substr(4)) : identity);
        return found == byIdentity.end() ? nullptr : found->second;
    };
    for (CPlcObject* o : model->GetConnections()) {
        auto* source = static_cast<CPlcSFCConnection*>(o);
        auto* wire = new CConnection;
        if (!AddConnection(network, wire, false)) {
            // The network did not take the wire, so it is still ours to free.
            delete wire;
            continue;
        }
        wire->SetOwner(this);
        wire->SetNumber(static_cast<int>(source->GetNumber()));
        wire->SetNetwork(network);
        MadeWire entry{wire, {nullptr, nullptr}};
        const auto& points = source->GetPoints();
        // Neighbouring points form one segment: three points give two segments, and a wire with no
        // point or one gives none.
        for (std::size_t i = 1; i < points.size(); ++i)
            wire->AddSegment(false, CPlcFBDConnection::PointX(points[i - 1]), CPlcFBDConnection::PointY(points[i - 1]),
                             CPlcFBDConnection::PointX(points[i]), CPlcFBDConnection::PointY(points[i]));
        for (bool start : {true, false}) {
            const CPlcSFCConnection::End& end = start ? source->GetSource() : source->GetDestination();
            ConnectionEnd& mine = start ? wire->Source() : wire->Destination();
            qe::CPoint point(0, 0);
            // The polyline's first or last point is the starting value. A named pin then replaces
            // it, so a wire whose stored points are off still ends on its pin.
            if (!points.empty())
                point = start ? qe::CPoint(CPlcFBDConnection::PointX(points.front()),
                                           CPlcFBDConnection::PointY(points.front()))
                              : qe::CPoint(CPlcFBDConnection::PointX(points.back()),
                                           CPlcFBDConnection::PointY(points.back()));
            if (!end.reference.empty()) {
                // The end lies on the named pin of the named object.
                CSFCGraphBlock* block = named(end.reference);
                // A name that leads nowhere is reported but does not stop the load; the wire keeps
                // the point from its polyline and AttachWires can still find a pin there.
                if (!block || !block->PinPoint(end.name, point))
                    ProgramError(kSource, __LINE__, L"wire end names no pin: " + end.reference + L"." + end.name);
                entry.named[start ? 0 : 1] = block;
                mine.kind = end.kind;
                mine.name = end.name;
            }
            // AttachWires looks for a pin at exactly this point, so it has to be final here.
            mine.point = point;
        }
        if (made)
            made->push_back(entry);
    }
    return true;
}

// Connects the wires made by CreateWires to pins. It relies on all blocks being in the network and
// on both end points being set.
void CSFCManager::AttachWires(CNetworkWnd* network, const std::vector<MadeWire>& wires)
{
    for (const MadeWire& made : wires) {
        for (int end = 0; end < 2; ++end) {
            const bool source = end == 0;
            // The named block first (pins of neighbours may share the point), then every block in order.
            if (made.named[end] && ConnectWireEnd(made.wire, made.named[end], source))
                continue;
            // Taken for an end without a named block or whose block has no free pin at the point.
            // The first block that accepts the end wins; if none does, the end stays loose.
            for (CGraphBlock* block : *GetBlockList(network))
                if (ConnectWireEnd(made.wire, block, source))
                    break;
        }
        // After both ends have been tried, since the direction of a wire depends on the pins at
        // its two ends.
        made.wire->NormalizeDirection();
    }
}

// Replaces the content of a network by that of the model. On false the network may hold part of
// the new content, and NetworkFromModel deletes it in that case.
bool CSFCManager::FillNetwork(CNetworkWnd* network, CPlcSFCNetwork* model)
{
    if (!GetBlockList(network) || !model) {
        ProgramError(kSource, __LINE__, L"network filled without network or model");
        return false;
    }
    ClearNetwork(network);
    std::vector<MadeWire> wires;
    // Blocks of all three kinds come before the wires, because CreateWires finds the ends by block
    // identity. The chain stops at the first step that fails.
    if (!CreateBlocks(network, model->GetSteps(), nullptr) || !CreateBlocks(network, model->GetTransitions(), nullptr) ||
        !CreateBlocks(network, model->GetJumps(), nullptr) || !CreateWires(network, model, &wires))
        return false;
    AttachWires(network, wires);
    ValidateNetwork(network);
    network->SetLabel(model->GetLabel());
    return true;
}

// --- lookups ---

int CSFCManager::TypeFromPrefix(const std::wstring& prefix) const
{
    return CPlcSFCObject::GetObjectTypeFromID(prefix);
}

// Finds a block by an identity made of a kind prefix, a colon and a key. "ACT:Init" looks for a
// step whose text matches "Init" under CompareStrings; transitions and jumps are matched by number
// instead.
CGraphObj* CSFCManager::FindObjectByRef(CNetworkWnd* network, const std::wstring& identity)
{
    const std::size_t colon = identity.find(L':');
    // No colon, or nothing in front of it, means no kind to look for. Only the first colon splits,
    // so a later one belongs to the key.
    if (identity.empty() || colon == std::wstring::npos || colon == 0)
        return nullptr;
    const int type = TypeFromPrefix(identity.substr(0, colon));
    const std::wstring key = identity.substr(colon + 1);
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks || type == 0)
        return nullptr;
    const long number = ParseNumber(key);
    for (CGraphBlock* block : *blocks) {
        if (block->GetType() != type)
            continue;
        // A key that is not a number gives -1, and the test for number >= 0 keeps it from matching
        // a block that happens to carry -1.
        if (type == FBDOBJ_SFCACTION ? CPlcObject::CompareStrings(block->GetText(), key)
                                     : (number >= 0 && block->GetNumber() == number))
            return block;
    }
    return nullptr;
}

// Compares the name exactly, while FindObjectByRef goes through CompareStrings, so the two can
// differ on the same spelling.
CSFCGraphAction* CSFCManager::FindStepByName(CNetworkWnd* network, const std::wstring& name) const
{
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block->GetType() == FBDOBJ_SFCACTION && block->GetText() == name)
                return static_cast<CSFCGraphAction*>(block);
    return nullptr;
}

bool CSFCManager::PinAtPoint(CNetworkWnd* network, int x, int y, ConnectionEnd& end)
{
    // The end is reset and given the point before any search, so after false it holds the point
    // but no pin.
    end = ConnectionEnd();
    end.point = {x, y};
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks)
        return false;
    for (CGraphBlock* block : *blocks) {
        auto* pin = dynamic_cast<CGraphPin*>(block->ObjectAt(x, y));
        if (!pin)
            continue;
        // A pin takes one wire. An occupied pin ends the search with false, even if a later block
        // also has something at the point.
        if (pin->GetConnection())
            return false;
        end.object = pin;
        end.name = pin->GetName();
        end.kind = pin->GetDirection();
        return true;
    }
    return false;
}

// Joins one wire end to the block's pin at the end's current grid point. False means that no pin
// lies there or that it already has a wire; the end is then unchanged and the caller may try
// another block.
bool CSFCManager::ConnectWireEnd(CConnection* wire, CGraphBlock* block, bool source)
{
    if (!wire || !block) {
        ProgramError(kSource, __LINE__, L"wire end connected without wire or block");
        return false;
    }
    ConnectionEnd& end = source ? wire->Source() : wire->Destination();
    CGraphPin* pin = block->PinAtGridPos(end.point.x, end.point.y);
    if (!pin || pin->GetConnection())
        return false;
    wire->AttachPin(end, pin);
    // The label replaces the name after AttachPin, matching the end names that LabelWireEnds
    // writes to the model.
    if (auto* sfcPin = dynamic_cast<CSFCGraphPin*>(pin))
        end.name = sfcPin->GetLabel();
    end.kind = pin->GetDirection();
    end.point = pin->GetGridPos();
    return true;
}

bool CSFCManager::AddBlockToNetwork(CNetworkWnd* network, CGraphBlock* block, bool renumber)
{
    if (!block || !GetBlockList(network))
        return false;
    if (!AddBlock(network, block, renumber))
        return false;
    block->SetNetwork(network);
    return true;
}

// Gives a new transition or jump the number after the highest of its kind; with 1, 2 and 7 in use
// it gets 8, so gaps are not filled. Steps are left alone because they are identified by name.
void CSFCManager::NumberNewBlock(CNetworkWnd* network, CGraphBlock* block) const
{
    if (!block || (block->GetType() != FBDOBJ_SFCTRANSITION && block->GetType() != FBDOBJ_SFCJUMP))
        return;
    const int number = MaxNumber(network, block->GetType()) + 1;
    block->SetNumber(number);
    // A transition's name follows its number, so both have to change together.
    if (block->GetType() == FBDOBJ_SFCTRANSITION)
        if (auto* transition = dynamic_cast<CSFCGraphBlock*>(block))
            transition->SetName(std::to_wstring(number));
}

int CSFCManager::MaxNumber(CNetworkWnd* network, int type) const
{
    // Starting at 0 makes the first block of a kind get number 1, also when the network has no
    // block list.
    int max = 0;
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block->GetType() == type)
                max = std::max(max, block->GetNumber());
    return max;
}

// --- code objects ---

CPlcProgram* CSFCManager::FindCode(const std::wstring& name) const
{
    // Actions are searched first, so a name present in both lists yields the action.
    for (const CPlcObjList* list : {&m_actions, &m_transitions})
        for (CPlcObject* code : *list)
            if (CPlcObject::CompareStrings(code->GetName(), name))
                return static_cast<CPlcProgram*>(code);
    return nullptr;
}

bool CSFCManager::HasCodeNamed(const std::wstring& name) const
{
    return m_actions.FindEl(name) || m_transitions.FindEl(name);
}

bool CSFCManager::RemoveCode(const std::wstring& name)
{
    for (CPlcObjList* list : {&m_actions, &m_transitions})
        for (CPlcObject* code : *list)
            if (code->GetName() == name)
                return list->Remove(code, true);
    // Reached only when neither list has the name. A hit returns at once, so the loop never goes
    // on over a list that has just changed.
    return false;
}

bool CSFCManager::DeleteCode(CPlcProgram* code)
{
    // No code counts as already deleted. Otherwise the transition list is tried only if the action
    // list did not hold the object.
    if (!code)
        return true;
    return m_actions.Remove(code, true) || m_transitions.Remove(code, true);
}

std::wstring CSFCManager::InitialActionName() const
{
    // Only the first network is searched. The result is empty if there is no network or no initial
    // step there.
    if (GetNetworkCount() == 0)
        return {};
    for (CGraphBlock* block : *GetBlockList(GetNetworkAt(0)))
        if (auto* step = dynamic_cast<CSFCGraphAction*>(block); step && step->IsInitial())
            return step->GetCodeName();
    return {};
}

// Appends the text of one code object to out, which keeps what it already holds. Kind 1 is an
// action, kind 2 a transition; any other kind is reported and appends nothing.
bool CSFCManager::CodeText(CPlcProgram* code, std::wstring& out, int kind)
{
    if (!code) {
        ProgramError(kSource, __LINE__, L"code block of no code object");
        return false;
    }
    if (kind == 1) {
        const std::wstring initial = InitialActionName();
        if (initial.empty())
            ProgramError(kSource, __LINE__, L"no initial step for a code block");
        // The test for an empty name keeps an unnamed code object from being marked as the initial
        // action when the chart has no initial step.
        out += CPlcSFCCode::CodeBlock(*code, false, !initial.empty() && initial == code->GetName());
        return true;
    }
    if (kind == 2) {
        out += CPlcSFCCode::CodeBlock(*code, true, false);
        return true;
    }
    ProgramError(kSource, __LINE__, L"code block of an unknown kind");
    return false;
}

// Tells whether an unselected block in any network still uses the name, either as a step's N or P
// code or in a transition's code condition. Selected blocks do not count, as DeleteSelectedCode
// asks this for blocks about to go.
bool CSFCManager::IsActionShared(const std::wstring& name) const
{
    for (CNetworkWnd* network : GetNetworkList())
        for (CGraphBlock* block : *GetBlockList(network)) {
            if (block->IsSelected())
                continue;
            if (auto* step = dynamic_cast<CSFCGraphAction*>(block)) {
                if ((step->HasCode() && step->GetCodeName() == name) ||
                    (step->HasPCode() && step->GetPCodeName() == name))
                    return true;
            } else if (auto* transition = dynamic_cast<CSFCGraphTransition*>(block)) {
                std::vector<std::wstring> names;
                transition->CollectCodeConditionNames(names);
                if (std::find(names.begin(), names.end(), name) != names.end())
                    return true;
            }
        }
    return false;
}

// --- selection ---

bool CSFCManager::SelectionHasCode() const
{
    for (int i = 0; i < GetSelectionCount(); ++i)
        if (auto* block = dynamic_cast<CSFCGraphBlock*>(GetSelected(i)); block && block->HasCode())
            return true;
    return false;
}

void CSFCManager::DeleteSelectedCode()
{
    // Names are gathered from the whole selection before any code is removed. A name listed twice
    // does no harm: the second removal finds nothing.
    std::vector<std::wstring> names;
    for (int i = 0; i < GetSelectionCount(); ++i) {
        if (auto* step = dynamic_cast<CSFCGraphAction*>(GetSelected(i))) {
            if (step->HasCode())
                names.push_back(step->GetCodeName());
            if (step->HasPCode())
                names.push_back(step->GetPCodeName());
        } else if (auto* transition = dynamic_cast<CSFCGraphTransition*>(GetSelected(i))) {
            transition->CollectCodeConditionNames(names);
        }
    }
    for (const std::wstring& name : names)
        if (!IsActionShared(name))
            RemoveCode(name);
}

// True when the selection can stand alone: both ends of each selected wire lie on selected blocks,
// and each wire on a selected block is selected too. A wire with a loose end makes it false, as
// does an empty selection.
bool CSFCManager::IsSelectionClosed() const
{
    if (GetSelectionCount() == 0)
        return false;
    for (int i = 0; i < GetSelectionCount(); ++i) {
        CGraphObj* object = GetSelected(i);
        if (auto* wire = dynamic_cast<CConnection*>(object)) {
            for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()}) {
                auto* pin = dynamic_cast<CGraphPin*>(end);
                if (!pin || !pin->GetOwnerBlock() || !pin->GetOwnerBlock()->IsSelected())
                    return false;
            }
        } else if (auto* block = dynamic_cast<CGraphBlock*>(object)) {
            for (CGraphPin* pin : block->GetAllPins())
                if (CConnection* wire = pin->GetConnection();
                    wire && std::find(m_selection.begin(), m_selection.end(), wire) == m_selection.end())
                    return false;
        }
    }
    return true;
}

bool CSFCManager::DeleteSelection(bool withCode)
{
    CopySelection(true);
    // One initial step in the selection keeps everything in place, code included.
    for (int i = 0; i < GetSelectionCount(); ++i)
        if (auto* step = dynamic_cast<CSFCGraphAction*>(GetSelected(i)); step && step->IsInitial())
            return false;
    // The code goes while the blocks are still in the network and still selected, since
    // IsActionShared and the gathering of names depend on both.
    if (withCode)
        DeleteSelectedCode();
    // The loops walk a copy, so changes to m_selection during the removals cannot disturb them.
    // Wires go first, then the blocks they were joined to.
    const std::vector<CGraphObj*> selected = m_selection;
    for (CGraphObj* object : selected)
        if (auto* wire = dynamic_cast<CConnection*>(object))
            RemoveConnection(wire->GetNetwork(), wire, 0);
    for (CGraphObj* object : selected)
        if (IsSfcBlockType(object->GetType()))
            RemoveBlock(object->GetNetwork(), static_cast<CGraphBlock*>(object), false);
    ClearSelection();
    return true;
}

bool CSFCManager::CopySelection(bool cut)
{
    // Nothing selected counts as success and leaves the clipboard as it was.
    if (m_selection.empty())
        return true;
    SetCopyRename(!cut);
    // A set, so that a network with several selected objects is numbered once.
    std::set<CNetworkWnd*> networks;
    for (CGraphObj* object : m_selection)
        if (object->GetNetwork())
            networks.insert(object->GetNetwork());
    for (CNetworkWnd* network : networks)
        NumberWires(network);
    // The origin and the marks on outer wires are temporary state for the writing below. Both are
    // undone near the end, so an early return added in between would leave them set.
    SetSelectionOrigin();
    MarkOuterWires();
    std::wstring text = SelectionHeader(GRAPHEDITOR_SFC, false);
    for (CGraphObj* object : m_selection) {
        const int type = object->GetType();
        if (!IsSfcBlockType(type) && type != FBDOBJ_CONNECTION)
            continue;
        std::unique_ptr<CPlcGraphElement> element(NewSfcElement(type));
        if (!object->ToSfcObject(element.get()))
            continue;
        if (type == FBDOBJ_CONNECTION)
            LabelWireEnds(static_cast<CConnection*>(object), static_cast<CPlcSFCConnection*>(element.get()));
        text += element->Serialize();
    }
    text += SelectionFooter(GRAPHEDITOR_SFC, false);
    // The code of the copied steps (N and P) and of the copied transitions' code conditions, once each.
    std::vector<std::wstring> written;
    auto append = [&](const std::wstring& name, int kind) {
        if (name.empty() || std::find(written.begin(), written.end(), name) != written.end())
            return;
        // Noted before the lookup, so a name without code is not searched again either.
        written.push_back(name);
        CPlcProgram* code = FindCode(name);
        if (!code)
            return;
        const bool isTransition = m_transitions.IndexOf(code) >= 0;
        // Written only if the code was found in the list that fits its user: a step needs an
        // action, a condition needs a transition. Otherwise the name is skipped.
        if ((kind == 2) == isTransition)
            CodeText(code, text, kind);
    };
    for (CGraphObj* object : m_selection) {
        if (auto* step = dynamic_cast<CSFCGraphAction*>(object)) {
            if (step->HasCode())
                append(step->GetCodeName(), 1);
            if (step->HasPCode())
                append(step->GetPCodeName(), 1);
        } else if (auto* transition = dynamic_cast<CSFCGraphTransition*>(object)) {
            std::vector<std::wstring> names;
            transition->CollectCodeConditionNames(names);
            for (const std::wstring& name : names)
                append(name, 2);
        }
    }
    RestoreWireMarks();
    ResetSelectionOrigin();
    m_clipboard.m_payload = text;
    return m_clipboard.CopyToClipboard(0);
}

// Renames pasted steps whose names already exist in the target network, in the model and before
// any block is created, so that the wires can still be resolved by identity.
bool CSFCManager::RenamePastedSteps(CNetworkWnd* network, CPlcSFCNetwork* pasted)
{
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks || !pasted) {
        ProgramError(kSource, __LINE__, L"steps renamed without network or pasted network");
        return false;
    }
    auto usedInNetwork = [&](const std::wstring& name) {
        return std::any_of(blocks->begin(), blocks->end(), [&](CGraphBlock* b) {
            return b->GetType() == FBDOBJ_SFCACTION && CPlcObject::CompareStrings(b->GetText(), name);
        });
    };
    std::vector<std::wstring> given;
    auto usedHere = [&](const std::wstring& name) {
        return std::any_of(given.begin(), given.end(), [&](const std::wstring& g) { return CPlcObject::CompareStrings(g, name); });
    };
    for (CPlcObject* o : pasted->GetSteps()) {
        auto* step = static_cast<CPlcSFCAction*>(o);
        if (!step) {
            ProgramError(kSource, __LINE__, L"missing pasted step");
            return false;
        }
        const std::wstring old = step->GetObjectName();
        if (!usedInNetwork(old)) {
            given.push_back(old);
            continue;
        }
        // Splits off the trailing digits and counts on from them: "Step12" tries "Step13" next,
        // "Step007" tries "Step8", and "Init" tries "Init0". More than nine digits start again
        // from 0.
        std::size_t cut = old.size();
        while (cut > 0 && old[cut - 1] >= L'0' && old[cut - 1] <= L'9')
            --cut;
        const std::wstring base = old.substr(0, cut);
        const std::wstring digits = old.substr(cut);
        long long n = 0;
        if (!digits.empty() && digits.size() <= 9)
            n = std::stoll(digits) + 1;
        std::wstring candidate;
        do
            candidate = base + std::to_wstring(n++);
        while (usedInNetwork(candidate) || usedHere(candidate));
        step->SetObjectName(candidate);
        given.push_back(candidate);
        // Wires name their steps by identity, so they have to follow the new name or CreateWires
        // would not find the block.
        RenameReference(pasted, L"ACT:" + old, L"ACT:" + candidate);
    }
    return true;
}

bool CSFCManager::PasteAt(CNetworkWnd* network, int column, int row)
{
    if (!GetBlockList(network))
        return false;
    if (!m_clipboard.IsAvailable() || !m_clipboard.PasteFromClipboard())
        return false;
    std::unique_ptr<CPlcSFCParsingResult> result(ParseText(m_clipboard.m_payload, true));
    if (!result)
        return false;
    CPlcSFCCode* code = result->GetSFCCode();
    if (!code || code->GetNetworks().IsEmpty()) {
        ProgramError(kSource, __LINE__, L"pasted text without network");
        return false;
    }
    // Marks the paste as running until the end of the method. The exits above come before it; an
    // exit added below must clear it again.
    m_pasting = true;
    // Only the first network of the text is pasted.
    CPlcSFCNetwork* model = code->GetNetwork(0);
    bool ok = RenamePastedSteps(network, model);
    // Positions moved to the grid point.
    for (const CPlcObjList* list : {&model->GetSteps(), &model->GetTransitions(), &model->GetJumps()})
        for (CPlcObject* o : *list) {
            auto* object = static_cast<CPlcSFCObject*>(o);
            // The copied position is shifted by the target: an object at 2, 1 pasted at column 10,
            // row 5 lands at 12, 6.
            object->SetPosition(object->GetX() + column, object->GetY() + row);
            // Transition pins carry columns of their own, so they have to move along with the
            // object.
            if (object->GetType() == FBDOBJ_SFCTRANSITION)
                for (const CPlcObjList* pins : {&object->GetInputs(), &object->GetOutputs()})
                    for (CPlcObject* p : *pins)
                        static_cast<CPlcSFCPin*>(p)->SetColumn(static_cast<CPlcSFCPin*>(p)->GetColumn() + column);
        }
    for (CPlcObject* o : model->GetConnections())
        for (std::uint32_t& point : static_cast<CPlcSFCConnection*>(o)->GetPoints())
            point = CPlcFBDConnection::PackPoint(CPlcFBDConnection::PointX(point) + column,
                                                 CPlcFBDConnection::PointY(point) + row);
    // Transitions and jumps numbered after the network's; wires after its wires.
    for (auto [list, type] : {std::pair{&model->GetTransitions(), FBDOBJ_SFCTRANSITION}, {&model->GetJumps(), FBDOBJ_SFCJUMP}}) {
        int next = MaxNumber(network, type) + 1;
        for (CPlcObject* o : *list) {
            auto* object = static_cast<CPlcSFCObject*>(o);
            const std::wstring old = object->GetIdentity();
            object->SetObjectName(std::to_wstring(next++));
            RenameReference(model, old, object->GetIdentity());
        }
    }
    // Makes the existing numbers valid first, so that the highest one plus 1 is free for the
    // pasted wires.
    NumberWires(network);
    int nextWire = 1;
    for (CConnection* wire : *GetConnectionList(network))
        nextWire = std::max(nextWire, wire->GetNumber() + 1);
    std::map<std::uint32_t, std::uint32_t> wireNumbers;
    for (CPlcObject* o : model->GetConnections()) {
        auto* wire = static_cast<CPlcSFCConnection*>(o);
        // Remembers old against new numbers for the pins below. With 7 as the network's highest,
        // pasted wires 1 and 2 become 8 and 9, and a pin that referred to 2 is set to 9.
        wireNumbers[wire->GetNumber()] = static_cast<std::uint32_t>(nextWire);
        wire->SetNumber(static_cast<std::uint32_t>(nextWire++));
    }
    for (const CPlcObjList* list : {&model->GetSteps(), &model->GetTransitions(), &model->GetJumps()})
        for (CPlcObject* o : *list)
            for (const CPlcObjList* pins : {&static_cast<CPlcSFCObject*>(o)->GetInputs(), &static_cast<CPlcSFCObject*>(o)->GetOutputs()})
                for (CPlcObject* p : *pins) {
                    auto* pin = static_cast<CPlcSFCPin*>(p);
                    const auto found = wireNumbers.find(pin->GetReference());
                    // A pin whose wire was not pasted along gets 0, so it cannot point to an
                    // unrelated wire of the network.
                    pin->SetReference(found == wireNumbers.end() ? 0 : found->second);
                }
    // Pasted code whose name is taken gets a free one; the pasted steps and code conditions follow it.
    std::vector<std::wstring> codeNames;
    for (CPlcObjList* list : {&result->GetActions(), &result->GetTransitions()})
        for (CPlcObject* item : *list) {
            const std::wstring old = item->GetName();
            // A name is free if the chart has no such code, the optional outside check accepts it,
            // and no earlier item of this paste has taken it.
            const bool free = !HasCodeNamed(old) && (!m_codeNameFree || m_codeNameFree(old)) &&
                              std::find(codeNames.begin(), codeNames.end(), old) == codeNames.end();
            const std::wstring name = free ? old : FreeCodeName(old, codeNames);
            codeNames.push_back(name);
            if (name == old)
                continue;
            item->SetName(name);
            for (CPlcObject* o : model->GetSteps()) {
                auto* step = static_cast<CPlcSFCAction*>(o);
                if (step->GetActionN() == old)
                    step->SetActionN(name);
                if (step->GetActionP() == old)
                    step->SetActionP(name);
            }
            for (CPlcObject* o : model->GetTransitions())
                for (const CPlcObjList* pins : {&static_cast<CPlcSFCObject*>(o)->GetInputs(), &static_cast<CPlcSFCObject*>(o)->GetOutputs()})
                    for (CPlcObject* p : *pins)
                        for (auto& condition : static_cast<CPlcSFCPin*>(p)->GetConditions())
                            if (condition->code && condition->text == old)
                                condition->text = name;
        }
    std::vector<CGraphBlock*> blocks;
    std::vector<MadeWire> wires;
    // The same order as in FillNetwork, but into a network that keeps its content. After a failure
    // the remaining steps are skipped.
    ok = ok && CreateBlocks(network, model->GetSteps(), &blocks) && CreateBlocks(network, model->GetTransitions(), &blocks) &&
         CreateBlocks(network, model->GetJumps(), &blocks) && CreateWires(network, model, &wires);
    AttachWires(network, wires);
    ValidateNetwork(network);
    // The pasted code joins the chart (a cut's bodies come back, a copy's under free names).
    m_pastedCode.clear();
    if (ok)
        for (auto [from, to] : {std::pair{&result->GetActions(), &m_actions}, {&result->GetTransitions(), &m_transitions}}) {
            // A copy again, because Detach changes the list being read.
            std::vector<CPlcObject*> items(from->begin(), from->end());
            for (CPlcObject* item : items) {
                // An item whose name the chart already has stays in the parse result and is not
                // listed in m_pastedCode.
                if (HasCodeNamed(item->GetName()))
                    continue;
                m_pastedCode.push_back(item->GetName());
                CPlcObject* code = from->Detach(item);
                // Without an attach callback the code joins the manager's own lists. With one, a
                // true return means the callback has taken the object; a refused or non-program
                // object has no owner left and is deleted here.
                if (!m_attachCode) {
                    to->AddTail(code);
                } else if (code->GetObjType() != PLCOBJ_PROGRAM ||
                           !m_attachCode(static_cast<CPlcProgram*>(code), to == &m_transitions)) {
                    delete code;
                }
            }
        }
    // The selection is replaced by what was pasted, blocks first and then wires.
    ClearSelection();
    for (CGraphBlock* block : blocks) {
        block->Select(1);
        AddToSelection(block);
    }
    for (const MadeWire& made : wires) {
        made.wire->Select(1);
        AddToSelection(made.wire);
    }
    m_pasting = false;
    return ok;
}

// Finds an unused name by counting on from the trailing digits: "Act9" tries "Act10" first, "Act"
// tries "Act0". The names in taken are those already given out in the same paste, which the chart
// does not know yet.
std::wstring CSFCManager::FreeCodeName(const std::wstring& name, const std::vector<std::wstring>& taken) const
{
    std::size_t cut = name.size();
    while (cut > 0 && name[cut - 1] >= L'0' && name[cut - 1] <= L'9')
        --cut;
    const std::wstring base = name.substr(0, cut);
    const std::wstring digits = name.substr(cut);
    long long n = !digits.empty() && digits.size() <= 9 ? std::stoll(digits) + 1 : 0;
    for (;; ++n) {
        const std::wstring candidate = base + std::to_wstring(n);
        if (!HasCodeNamed(candidate) && (!m_codeNameFree || m_codeNameFree(candidate)) &&
            std::find(taken.begin(), taken.end(), candidate) == taken.end())
            return candidate;
    }
}

// --- snapshots ---

bool CSFCManager::SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text)
{
    // The text is emptied first. If a network has no model, false is returned and the text holds
    // only the networks before it.
    text.clear();
    for (CNetworkWnd* network : networks) {
        std::unique_ptr<CPlcSFCNetwork> model(BuildSfcNetworkModel(network));
        if (!model)
            return false;
        text += model->XMLSerializeToString();
    }
    return true;
}

// Takes one step back or forward in the undo store and parses the text found there. Null means
// either that there was no text or that it did not parse; otherwise the caller owns the result.
CPlcSFCParsingResult* CSFCManager::LoadSnapshot(bool undo)
{
    const std::wstring text = undo ? m_undo.Undo() : m_undo.Redo();
    if (text.empty())
        return nullptr;
    return ParseText(text, true);
}

// Replaces all networks by those of a parsed snapshot. The old ones are gone before the first new
// one is built, so a failure cannot bring them back. The action and transition lists are not
// touched.
bool CSFCManager::RebuildFromSnapshot(CPlcSFCParsingResult& result, void* parent)
{
    DeleteAllNetworks();
    ForgetNetworkFlags();
    if (!result.GetSFCCode())
        return false;
    for (CPlcObject* o : result.GetSFCCode()->GetNetworks())
        if (!NetworkFromModel(static_cast<CPlcSFCNetwork*>(o), parent))
            return false;
    return true;
}

bool CSFCManager::DeleteNetwork(CNetworkWnd* network)
{
    // The flag goes with the network, as the map is keyed by address and a later network could be
    // given the same one.
    m_flags.erase(network);
    return CGraphManager::DeleteNetwork(network);
}

void CSFCManager::DeleteAllNetworks()
{
    m_flags.clear();
    CGraphManager::DeleteAllNetworks();
}
