// The engine's hand-off to the PLC model (bodies saved and opened, snapshots and clipboard texts), its undo
// list and its clipboard operations.
#include <algorithm>
#include <memory>

#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace {
// Converts between the editor's networks and the PLC model in both directions. Outgoing,
// BuildNetworkModel fills a model network from one editor network, BuildCodeModel collects the
// results, and Serialize makes the text used for saving, undo snapshots and whole-network copies.
// Incoming, ParseBody turns text into a model, and FillNetworkFromModel rebuilds blocks, junctions
// and wires in that order, because a wire end can be bound only to an object that exists. A
// selection copy builds no model network; it writes the selected objects as single records between
// a header and a footer.
constexpr const char* kSource = "GraphManager";

// The block lists of a model network in the order they are loaded.
constexpr FBDListKind kBlockLists[] = {FBDListKind::Instances, FBDListKind::Calls,     FBDListKind::Variables,
                                       FBDListKind::Constants, FBDListKind::Flow,      FBDListKind::Expressions,
                                       FBDListKind::Methods,   FBDListKind::Rails,     FBDListKind::Contacts,
                                       FBDListKind::Coils};

// The same rule serves both directions: BuildNetworkModel skips a block it rejects and CreateBlock
// refuses to make one. Junctions, wires and labels fall to the default, so callers that want
// junctions and wires must handle them separately.
bool IsExportedBlockType(int type, bool ladder)
{
    switch (type) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_VARIABLE:
    case FBDOBJ_CONST:
    case FBDOBJ_OPERATOR:
    case FBDOBJ_RETURN:
    case FBDOBJ_JUMP:
    case FBDOBJ_COMMENT:
    case FBDOBJ_EXPRESSION:
    case FBDOBJ_METHOD:
        return true;
    // Ladder elements count only in a ladder network; in FBD the same types are left out.
    case FBDOBJ_POWERRAIL:
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
        return ladder;
    default:
        return false;
    }
}
} // namespace

bool CGraphManager::IsModelBlockType(int type, bool ladder)
{
    return IsExportedBlockType(type, ladder);
}

namespace {
// The junction's side codes by the names wire ends carry.
int JunctionSideOfName(const std::wstring& name)
{
    // The position in this array is the side code, so "top" gives 1 and "left" gives 0. The order
    // must match the side numbers the junctions use.
    static const wchar_t* const names[4] = {L"left", L"top", L"right", L"bottom"};
    for (int side = 0; side < 4; ++side)
        if (name == names[side])
            return side;
    // ResolveWireEnds takes a negative side as leave to let the junction choose one itself.
    return -1;
}
} // namespace

// --- save ---

bool CGraphManager::SaveBody(std::wstring& text)
{
    // Cleared first, so that a failed save leaves an empty text and not the caller's old one.
    text.clear();
    std::unique_ptr<CPlcFBDCode> code(BuildCodeModel(m_networks));
    if (!code)
        return false;
    // A saved body takes its form from the document, whereas SerializeNetworks takes it from the
    // editor kind. The two texts can therefore differ for the same networks.
    const bool xml = m_doc && m_doc->IsXmlProject();
    // The program's language decides when there is a program; the editor kind is only the
    // fallback.
    const bool ladder = m_program ? m_program->GetLanguage() == TYSRC_LD : GetEditorKind() == GRAPHEDITOR_LD;
    text = code->Serialize(xml, ladder);
    return true;
}

// The caller owns the result. Null networks and networks whose model cannot be built are left out,
// so the code may hold fewer networks than were passed in, or none.
CPlcFBDCode* CGraphManager::BuildCodeModel(const std::vector<CNetworkWnd*>& networks)
{
    auto code = std::make_unique<CPlcFBDCode>();
    for (CNetworkWnd* network : networks)
        if (network)
            if (CPlcFBDNetwork* model = BuildNetworkModel(network))
                code->AddNetwork(model);
    return code.release();
}

// The caller owns the result. Building has a side effect on the editor: the network's wires are
// renumbered from 1 in list order.
CPlcFBDNetwork* CGraphManager::BuildNetworkModel(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry) {
        ProgramError(kSource, __LINE__, L"network model of no network");
        return nullptr;
    }
    const bool ladder = GetEditorKind() == GRAPHEDITOR_LD;
    std::unique_ptr<CPlcFBDNetwork> model(ladder ? new CPlcLDNetwork : new CPlcFBDNetwork);
    // A negative number is raised to 0 before the cast; -1 would otherwise become 4294967295 as an
    // unsigned order.
    model->SetOrder(static_cast<std::uint32_t>(std::max(0, network->GetNumber())));
    model->SetValid(network->IsValid());
    model->SetLabel(network->GetLabel());
    model->SetSize(network->GetGridSize().cx, network->GetGridSize().cy);
    // The model reads wire 0 on a junction side as no wire.
    for (int i = 0; i < entry->wires->GetSize(); ++i)
        entry->wires->GetAt(i)->SetNumber(i + 1);
    // An object without an element type, or one that declines to be written, is skipped without a
    // message and the rest of the network is still built. The element is deleted here only when it
    // was not handed to the model.
    auto hand = [&](CGraphObj* object, int type) {
        CPlcFBDElement* element = NewFBDElement(type);
        if (!element)
            return;
        if (object->ToPlcObject(element))
            model->AddNetworkObject(element);
        else
            delete element;
    };
    for (CGraphBlock* block : *entry->blocks)
        if (IsExportedBlockType(block->GetType(), ladder))
            hand(block, block->GetType());
    // Junctions are written after the wires got their numbers, because a junction record names the
    // wires on its sides by number.
    for (CCrossConnection* junction : *entry->junctions)
        hand(junction, FBDOBJ_CROSS);
    for (CConnection* wire : *entry->wires)
        hand(wire, FBDOBJ_CONNECTION);
    return model.release();
}

// --- open ---

CPlcFBDCode* CGraphManager::ParseBody(const std::wstring& text, bool report)
{
    // The editor kind picks the parser, not the text. For any other kind the result is null and
    // nothing is reported. The caller owns the parsed code.
    std::wstring error;
    CPlcFBDCode* code = nullptr;
    switch (GetEditorKind()) {
    case GRAPHEDITOR_FBD:
        code = CPlcFBDCode::DeserializeFBD(text, &error);
        break;
    case GRAPHEDITOR_LD:
        code = CPlcFBDCode::DeserializeLD(text, &error);
        break;
    default:
        return nullptr;
    }
    // LoadBody asks for no report, so a body that cannot be parsed fails quietly there, while undo
    // and paste show the parser's message.
    if (!code && report && !error.empty() && m_doc)
        m_doc->ReportParseError(error);
    return code;
}

// Appends the body's networks at the end in model order; networks already present are not removed
// here. The return value tells whether the text was parsed, not whether each network could be
// added.
bool CGraphManager::LoadBody(const std::wstring& text, void* parent)
{
    if (text.empty())
        return false;
    // The active network is given up before parsing, so it is also gone when the parse fails. Only
    // an empty text leaves it alone.
    SetActiveNetwork(nullptr);
    std::unique_ptr<CPlcFBDCode> code(ParseBody(text, false));
    if (!code)
        return false;
    for (CPlcObject* object : code->GetNetworks())
        ImportNetwork(static_cast<CPlcFBDNetwork*>(object), parent, 0, GRAPHINSERT_END);
    return true;
}

// The network is created with the model's size first and filled afterwards, since the import
// methods need a network that Entry knows.
CNetworkWnd* CGraphManager::ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind)
{
    if (!model)
        return nullptr;
    // FBD and ladder networks are both accepted whatever the editor kind; CreateBlock later
    // refuses the ladder blocks an FBD editor cannot hold.
    if (model->GetType() != FBDOBJ_NETWORK && model->GetType() != FBDOBJ_LDNETWORK)
        return nullptr;
    CNetworkWnd* network = AddNetwork(parent, insertKind, model->GetWidth(), model->GetHeight(), paste, true);
    if (!network)
        return nullptr;
    network->SetValid(model->IsValid());
    FillNetworkFromModel(network, model);
    return network;
}

// Replaces the network's content. The steps depend on each other: old objects go first, then the
// model's objects come in, and validation runs once the wires have been bound to their ends.
void CGraphManager::FillNetworkFromModel(CNetworkWnd* network, CPlcFBDNetwork* model)
{
    if (!Entry(network) || !model) {
        ProgramError(kSource, __LINE__, L"network filled without network or model");
        return;
    }
    ClearNetwork(network);
    ImportModelObjects(network, *model);
    ValidateNetwork(network);
    network->SetLabel(model->GetLabel());
}

// Blocks and junctions come before the wires that refer to them. The model must stay alive
// throughout, because the list of made wires keeps pointers to its connections.
void CGraphManager::ImportModelObjects(CNetworkWnd* network, const CPlcFBDNetwork& model)
{
    for (FBDListKind kind : kBlockLists)
        ImportObjectList(network, model.GetList(kind), kind == FBDListKind::Variables);
    ImportCrossConnections(network, model.GetList(FBDListKind::Crosses));
    std::vector<std::pair<CConnection*, const CPlcFBDConnection*>> made;
    ImportConnections(network, model, made);
    // Binding is a second pass, so that each block, junction and wire of the network is in place
    // before a wire end is attached. The direction is normalised once both ends have been handled.
    for (auto& [wire, source] : made) {
        ResolveWireEnds(network, wire, *source);
        wire->NormalizeDirection();
    }
}

void CGraphManager::ImportObjectList(CNetworkWnd* network, const CPlcObjList& elements, bool variables)
{
    for (CPlcObject* object : elements) {
        auto* element = static_cast<CPlcFBDElement*>(object);
        bool flag = false;
        // A variable passes true unless its direction is 2. For the other lists the flag stays
        // false, and CreateBlock passes true in its place.
        if (variables)
            flag = static_cast<CPlcFBDVariable*>(element)->GetDirection() != 2;
        CreateBlock(network, element, flag);
    }
}

// This version makes no block of any type. With it CreateBlock reports a program error, while
// CreateComment and InsertLabel just return null.
CGraphBlock* CGraphManager::NewBlock(int)
{
    return nullptr;
}

// Makes one editor block from a model element and returns null if a step fails. Until AddBlock has
// accepted it the block belongs to this method, which is why both failures after NewBlock delete
// it.
CGraphBlock* CGraphManager::CreateBlock(CNetworkWnd* network, CPlcFBDElement* element, bool flag)
{
    if (!element)
        return nullptr;
    const int type = element->GetType();
    if (!IsExportedBlockType(type, GetEditorKind() == GRAPHEDITOR_LD))
        return nullptr;
    CGraphBlock* block = NewBlock(type);
    if (!block) {
        ProgramError(kSource, __LINE__, L"no block of type " + std::to_wstring(type));
        return nullptr;
    }
    block->SetOwner(this);
    // The caller's flag counts only for variables; the other types get true.
    if (!block->CreateFromModel(network->GetGridPane(), element, type == FBDOBJ_VARIABLE ? flag : true)) {
        delete block;
        return nullptr;
    }
    if (!AddBlock(network, block, false)) {
        delete block;
        return nullptr;
    }
    block->SetNetwork(network);
    // The block starts with the model's verdict: an invalid element shows as an error at once.
    block->SetError(!element->IsValid());
    return block;
}

// Feeds a temporary comment element through the same CreateFromModel path that loading uses. The
// element lives only for this call, and the block is freed by its owner pointer unless it was
// added.
CGraphBlock* CGraphManager::CreateComment(CNetworkWnd* network, int x, int y, const std::wstring& text, int width,
                                          int height, void* modelLink)
{
    if (!Entry(network)) {
        ProgramError(kSource, __LINE__, L"comment without network");
        return nullptr;
    }
    std::unique_ptr<CGraphBlock> block(NewBlock(FBDOBJ_COMMENT));
    if (!block)
        return nullptr;
    block->SetOwner(this);
    block->SetModelLink(modelLink);
    CPlcFBDComment element;
    element.SetIdentity(L"CO:0");
    element.SetPosition(x, y);
    element.SetWidth(width);
    element.SetIconSize(width, height);
    // An empty text shows the translated default caption.
    element.SetText(text.empty() ? LoadTranslatedString(graphstr::kComment) : text);
    if (!block->CreateFromModel(network->GetGridPane(), &element, true))
        return nullptr;
    // Only a text given by the caller is set on the block itself; the default caption reaches it
    // through the element alone.
    if (!text.empty())
        block->SetText(text);
    if (!AddBlock(network, block.get(), true))
        return nullptr;
    block->SetNetwork(network);
    return block.release();
}

// A label has no model element, so it is created from coordinates. IsExportedBlockType rejects its
// type, which keeps it out of saved bodies, snapshots and copies.
CGraphBlock* CGraphManager::InsertLabel(CNetworkWnd* network, int x, int y)
{
    if (!Entry(network)) {
        ProgramError(kSource, __LINE__, L"label without network");
        return nullptr;
    }
    std::unique_ptr<CGraphBlock> block(NewBlock(GRAPHOBJ_LABEL));
    if (!block)
        return nullptr;
    block->SetOwner(this);
    // The block is offered to the network only after it was created; if either step fails its
    // owner pointer frees it.
    if (!block->CreateAt(x, y, network->GetGridPane(), nullptr, 0) || !AddBlock(network, block.get(), false))
        return nullptr;
    return block.release();
}

void CGraphManager::ImportCrossConnections(CNetworkWnd* network, const CPlcObjList& junctions)
{
    for (CPlcObject* object : junctions) {
        auto* model = static_cast<CPlcFBDCross*>(object);
        auto* junction = new CCrossConnection;
        if (!AddCrossConnection(network, junction, false)) {
            delete junction;
            continue;
        }
        const GraphRefParts id = SplitBlockRef(model->GetIdentity());
        // The number is the tail of the identity: a tail of "12" gives 12. An identity that does
        // not split, or a tail that does not start with a number, gives 0.
        junction->SetNumber(id.split ? static_cast<int>(std::wcstol(id.tail.c_str(), nullptr, 10)) : 0);
        // The sides hold wire numbers at this point, since the wires are not made yet. A 0 means
        // no wire and leaves the side as it was; the wires themselves are attached later in
        // ResolveWireEnds.
        for (int side = 0; side < 4; ++side)
            if (const std::uint32_t wire = model->GetSideWire(side))
                junction->m_neighbours[side] = static_cast<int>(wire);
        junction->SetOwner(this);
        junction->SetGridPos(model->GetX(), model->GetY());
        junction->Validate();
    }
}

void CGraphManager::ImportConnections(CNetworkWnd* network, const CPlcFBDNetwork& owner,
                                      std::vector<std::pair<CConnection*, const CPlcFBDConnection*>>& made)
{
    for (CPlcObject* object : owner.GetList(FBDListKind::Connections)) {
        auto* model = static_cast<CPlcFBDConnection*>(object);
        auto* wire = new CConnection;
        if (!AddConnection(network, wire, false)) {
            delete wire;
            continue;
        }
        wire->SetOwner(this);
        wire->SetNumber(static_cast<int>(model->GetNumber()));
        const auto& points = model->GetPoints();
        // Each pair of neighbouring points makes one segment: (0,0), (4,0), (4,3) gives
        // (0,0)-(4,0) and (4,0)-(4,3). Starting at 1 also makes lists of no or one point yield no
        // segment.
        for (std::size_t i = 1; i < points.size(); ++i)
            wire->AddSegment(false, CPlcFBDConnection::PointX(points[i - 1]), CPlcFBDConnection::PointY(points[i - 1]),
                             CPlcFBDConnection::PointX(points[i]), CPlcFBDConnection::PointY(points[i]));
        // With a single point both ends get the same position; with none the ends keep their
        // initial position.
        if (!points.empty()) {
            wire->Source().point = {CPlcFBDConnection::PointX(points.front()),
                                    CPlcFBDConnection::PointY(points.front())};
            wire->Destination().point = {CPlcFBDConnection::PointX(points.back()),
                                         CPlcFBDConnection::PointY(points.back())};
        }
        // An end that names an element the model network does not hold was not written by an editor.
        for (const CPlcFBDConnection::End* end : {&model->GetSource(), &model->GetDestination()})
            if (!end->element.empty() && !owner.FindByIdentity(end->element))
                ProgramError(kSource, __LINE__, L"wire " + std::to_wstring(model->GetNumber()) +
                                                    L" names a missing element: " + end->element);
        // A wire with a missing element is reported but still kept; ResolveWireEnds finds nothing
        // for that end and leaves it loose.
        made.emplace_back(wire, model);
    }
}

// True means only that the network is known. Errors found on wires and junctions are kept in those
// objects.
bool CGraphManager::ValidateNetwork(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry) {
        ProgramError(kSource, __LINE__, L"no network validated");
        return false;
    }
    for (CConnection* wire : *entry->wires)
        wire->Validate();
    for (CCrossConnection* junction : *entry->junctions)
        junction->Validate();
    return true;
}

// Combines the editor's own check with the model's. The model's part only adds errors and clears
// none, so it has to run after the editor's check.
bool CGraphManager::ValidateNetworkWithModel(CNetworkWnd* network)
{
    CConnectionList* wires = GetConnectionList(network);
    CCrossConnectionList* junctions = GetCrossConnectionList(network);
    if (!wires || !junctions) {
        ProgramError(kSource, __LINE__, L"no network validated");
        return false;
    }
    // The wires' own rule first (open ends), then what the model finds for their nets.
    CGraphManager::ValidateNetwork(network);
    // Building the model numbers the wires from 1, which is what makes the lookups by wire number
    // below meet the right model connection.
    std::unique_ptr<CPlcFBDNetwork> model(BuildNetworkModel(network));
    if (!model)
        return false;
    for (CConnection* wire : *wires) {
        const CPlcFBDConnection* found = model->FindConnection(static_cast<std::uint32_t>(wire->GetNumber()));
        // A wire the model does not hold keeps the result of the editor's own check.
        if (found && !found->IsValid())
            wire->SetError(true);
    }
    for (CCrossConnection* junction : *junctions) {
        const CPlcFBDElement* found = model->FindByIdentity(junction->GetIdentity());
        if (found && !found->IsValid())
            junction->SetError(true);
    }
    return true;
}

// Binds each end to the object its model record names. An end without an element name stays open,
// and an end whose object is not found is left loose without making the result false.
bool CGraphManager::ResolveWireEnds(CNetworkWnd* network, CConnection* wire, const CPlcFBDConnection& model)
{
    if (!wire || !Entry(network)) {
        ProgramError(kSource, __LINE__, L"wire ends resolved without wire or network");
        return false;
    }
    for (bool start : {true, false}) {
        const CPlcFBDConnection::End& end = start ? model.GetSource() : model.GetDestination();
        if (end.element.empty())
            continue;
        if (end.kind == int(FBDEndKind::CrossSide)) {
            const int side = JunctionSideOfName(end.reference);
            // Junctions need their own search by identity, because FindObjectByRef looks only
            // through the blocks.
            for (CCrossConnection* junction : *GetCrossConnectionList(network))
                if (junction->GetIdentity() == end.element) {
                    junction->Attach(wire, side < 0 ? CROSSSIDE_CHOOSE : side);
                    break;
                }
            continue;
        }
        if (auto* block = dynamic_cast<CGraphBlock*>(FindObjectByRef(network, end.element)))
            ResolveConnectionEnd(wire, block, start, end.reference);
    }
    wire->Validate();
    return true;
}

bool CGraphManager::ResolveConnectionEnd(CConnection* wire, CGraphBlock* block, bool start, const std::wstring& pin)
{
    if (!wire || !block) {
        ProgramError(kSource, __LINE__, L"wire end resolved without wire or block");
        return false;
    }
    CGraphPin* found = block->PinByName(pin);
    // A pin holds one wire. When two wires name the same pin, the first keeps it and the second
    // end stays unattached.
    if (!found || found->GetConnection())
        return false;
    wire->AttachPin(start ? wire->Source() : wire->Destination(), found);
    return true;
}

// --- network text ---

bool CGraphManager::SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text)
{
    text.clear();
    const enuGraphEditorKind kind = GetEditorKind();
    if (kind != GRAPHEDITOR_FBD && kind != GRAPHEDITOR_LD)
        return false;
    std::unique_ptr<CPlcFBDCode> code(BuildCodeModel(networks));
    if (!code)
        return false;
    // Snapshots and copies use XML for FBD and the text form for ladder, whatever kind of project
    // the document belongs to.
    text = code->Serialize(kind == GRAPHEDITOR_FBD, kind == GRAPHEDITOR_LD);
    return true;
}

bool CGraphManager::SerializeNetwork(CNetworkWnd* network, std::wstring& text)
{
    // No network counts as success and leaves the text untouched, so callers should pass an empty
    // one.
    if (!network)
        return true;
    return SerializeNetworks({network}, text);
}

// --- undo ---

bool CGraphManager::PushUndoSnapshot()
{
    // A snapshot is the text of all networks, not a list of changes. In an editor kind that is
    // neither FBD nor ladder nothing is pushed.
    std::wstring text;
    if (!SerializeNetworks(m_networks, text))
        return false;
    return m_undo.Push(text);
}

CPlcFBDCode* CGraphManager::TakeUndoSnapshot(bool undo, bool parse)
{
    // The undo list takes its step even when no parse is wanted, so each call moves the position.
    // The caller owns the code returned.
    const std::wstring text = undo ? m_undo.Undo() : m_undo.Redo();
    if (text.empty() || !parse)
        return nullptr;
    return ParseBody(text, true);
}

// --- clipboard ---

bool CGraphManager::CopyNetwork(CNetworkWnd* network, bool cut)
{
    if (!Entry(network)) {
        ProgramError(kSource, __LINE__, L"copy of no network");
        return false;
    }
    std::wstring text;
    if (!SerializeNetwork(network, text))
        return false;
    // After a cut the instances keep their names, as the originals are meant to go; after a copy
    // the paste has to give them new ones.
    m_copyRename = !cut;
    m_clipboard.m_payload = text;
    return m_clipboard.CopyToClipboard(1);
}

bool CGraphManager::CopySelection(bool cut)
{
    // An empty selection counts as success and leaves the clipboard as it is.
    if (m_selection.empty())
        return true;
    const enuGraphEditorKind kind = GetEditorKind();
    if (kind != GRAPHEDITOR_FBD && kind != GRAPHEDITOR_LD)
        return false;
    m_copyRename = !cut;
    // Positions are written relative to the selection's upper left corner and outside links are
    // switched off. Both change the live objects, so they are undone once the records are written.
    SetSelectionOrigin();
    MarkOuterWires();
    // FBD copies in the XML form, LD in the text form; the envelope is the model's network header.
    const bool xml = kind == GRAPHEDITOR_FBD;
    std::wstring text = SelectionHeader(kind, xml);
    for (CGraphObj* object : m_selection) {
        const int type = object->GetType();
        // The block rule does not cover junctions and wires, so they are let through by name;
        // labels stay out.
        if (!IsExportedBlockType(type, kind == GRAPHEDITOR_LD) && type != FBDOBJ_CROSS && type != FBDOBJ_CONNECTION)
            continue;
        std::unique_ptr<CPlcFBDElement> element(NewFBDElement(type));
        if (!element || !object->ToPlcObject(element.get()))
            continue;
        if (xml)
            graph::WriteRecordXml(*element, text);
        else
            graph::WriteRecordText(*element, text);
    }
    text += SelectionFooter(kind, xml);
    // Marks and origins are restored before the clipboard is used, so the diagram is back in its
    // normal state even when the copy fails.
    RestoreWireMarks();
    ResetSelectionOrigin();
    m_clipboard.m_payload = text;
    return m_clipboard.CopyToClipboard(0);
}

bool CGraphManager::CanPaste() const
{
    return m_clipboard.IsAvailable();
}

bool CGraphManager::ClipboardHoldsNetwork()
{
    return m_clipboard.PasteFromClipboard() && m_clipboard.m_wholeNetwork != 0;
}

bool CGraphManager::PasteNetwork(void* parent)
{
    if (!m_clipboard.PasteFromClipboard())
        return false;
    std::unique_ptr<CPlcFBDCode> code(ParseBody(m_clipboard.m_payload, true));
    return code && InsertNetworkFromCode(code.get(), parent);
}

// Inserts only the first network of the code; others in it are ignored.
bool CGraphManager::InsertNetworkFromCode(CPlcFBDCode* code, void* parent)
{
    if (!code || code->GetNetworks().IsEmpty())
        return false;
    // The new network goes before the active one only when that one's header is selected, and
    // otherwise to the end.
    const int insertKind =
        m_active && m_active->IsHeaderSelected() ? GRAPHINSERT_BEFORE_ACTIVE : GRAPHINSERT_END;
    auto* model = code->GetNetwork(0);
    CNetworkWnd* network = AddNetwork(parent, insertKind, model->GetWidth(), model->GetHeight(), 1, true);
    if (!network)
        return false;
    // Marks the network as unfinished while it is filled and renamed, so that IsNameUsed can leave
    // it out for callers who ask for that.
    m_underConstruction = network;
    network->SetValid(model->IsValid());
    FillNetworkFromModel(network, model);
    // The label made unique among the networks' labels ("Start" -> "Start_0", "Start_1" ...).
    if (const std::wstring label = network->GetLabel(); !label.empty()) {
        auto used = [&](const std::wstring& name) {
            return std::any_of(m_networks.begin(), m_networks.end(),
                               [&](CNetworkWnd* other) { return other != network && other->GetLabel() == name; });
        };
        std::wstring name = label;
        // The suffix is added to the whole label, so a second "Start_0" becomes "Start_0_0",
        // unlike the instance names, whose counter moves on.
        for (int i = 0; used(name); ++i)
            name = label + L"_" + std::to_wstring(i);
        network->SetLabel(name);
    }
    for (CGraphBlock* block : *GetBlockList(network)) {
        if (block->GetType() != FBDOBJ_FUNCTIONBLOCK)
            continue;
        // MakeUniqueName also meets the pasted block's own name, so a named instance gets a new
        // one after a copy: "T1" becomes "T1_0" if that is free.
        if (m_copyRename)
            block->SetSecondText(MakeUniqueName(block->GetDisplayText()));
        // Declared after the renaming, so that the document receives the final instance name.
        if (m_doc)
            m_doc->DeclareInstance(block->GetText(), block->GetDisplayText());
    }
    m_underConstruction = nullptr;
    return true;
}

// Gives an empty text without a program or selection. A block that has no text of its own answers
// with its display text instead.
std::wstring CGraphManager::GetFirstSelectedText() const
{
    if (!m_program || m_selection.empty())
        return {};
    CGraphObj* first = m_selection.front();
    if (auto* block = dynamic_cast<CGraphBlock*>(first); block && block->GetText().empty())
        return block->GetDisplayText();
    return first->GetText();
}
