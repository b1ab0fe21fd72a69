// The LD engine: networks, model exchange, clipboard and the main line (LDManager.h). The ladder editing rules
// are in LDRules.cpp.
#include "Dravonix/languages/LDManager.h"

#include <algorithm>
#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkText.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace {
constexpr const char* kSource = "LDManager";

// Until a view registers, networks are kept without one.
CGraphManagerViewIntf g_noView;

const qe::ResourceStringEntry kStrings[] = {
    {ldstr::kCannotCreate, L"Can not create new object\nMake sure that you have enough space"},
    {ldstr::kNothingSelected, L"Nothing selected, can not insert in parallel"},
};

bool IsCallType(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR ||
           type == FBDOBJ_METHOD;
}

// The model's block lists after the rails, in the order a network imports them.
constexpr FBDListKind kBlockLists[] = {FBDListKind::Instances, FBDListKind::Expressions, FBDListKind::Calls,
                                       FBDListKind::Variables, FBDListKind::Constants,   FBDListKind::Flow,
                                       FBDListKind::Methods};
} // namespace

void ldstr::RegisterStrings()
{
    // The program's table, where the document's message box looks them up.
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
}

// --- CMasterList ---

bool CMasterList::LiesOnRow(CGraphObj* object, int row)
{
    // Decides membership by geometry alone. A null object lies on no row, although Contains
    // reports null as present.
    if (!object)
        return false;
    const int type = object->GetType();
    switch (type) {
    // A wire counts if it is one straight segment with both ends on the row. A wire with a bend is
    // left out, even when part of it runs along the row.
    case FBDOBJ_CONNECTION: {
        auto* wire = static_cast<CConnection*>(object);
        if (wire->GetSegmentCount() != 1)
            return false;
        const SEGMENT* s = wire->GetSegment(0);
        return s->y1 == row && s->y2 == row;
    }
    // These kinds are never part of the row, wherever they are placed.
    case FBDOBJ_CONST:
    case FBDOBJ_RETURN:
    case FBDOBJ_JUMP:
    case FBDOBJ_COMMENT:
        return false;
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_OPERATOR:
        // A block showing its enable pins (both present, wired or not) sits on the row below its EN/ENO line.
        if (auto* block = dynamic_cast<CGraphEnabBlock*>(object);
            block && block->IsEnEnoShown() && block->GetEnPin() && block->GetEnoPin())
            return block->GetGridPos().y - 1 == row;
        // Without the shown pin pair the block's own row decides. For comparison, a block at y 2
        // that shows both pins belongs to row 1.
        return object->GetGridPos().y == row;
    default:
        return object->GetGridPos().y == row;
    }
}

// Returns whether the object lies on the row, not whether it was added: an object already in the
// list gives true and is not stored twice.
bool CMasterList::AddIfInRow(CGraphObj* object)
{
    if (!LiesOnRow(object, m_row))
        return false;
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        m_objects.push_back(object);
    return true;
}

// Key 0 counts as present, so a caller cannot tell "no key" from a match by the result.
bool CMasterList::ContainsKey(const std::vector<std::uint32_t>& keys, std::uint32_t key)
{
    return key == 0 || std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Null counts as present. Callers that must treat a missing object differently have to test for it
// first, as CanDeleteWire does.
bool CMasterList::Contains(const CGraphObj* object) const
{
    return !object || std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// --- CLDManager ---

CLDManager::CLDManager(qe::Profile* profile) : CGraphManager(L"ClpLDObj", L"ClpFBDObj", profile)
{
    ldstr::RegisterStrings();
    SetViewCallback(&g_noView);
    m_copyRename = true;
}

CLDManager::~CLDManager()
{
    m_mainLines.clear();
}

// Creates the three ladder kinds directly and leaves the others to NewGraphBlock. The caller gets
// a bare pointer and has to take ownership, as CreateBlock does with a unique_ptr.
CGraphBlock* CLDManager::NewBlock(int type)
{
    switch (type) {
    case FBDOBJ_POWERRAIL:
        return new CGraphPwrRail;
    case FBDOBJ_CONTACT:
        return new CGraphContact;
    case FBDOBJ_COIL:
        return new CGraphCoil;
    default:
        break;
    }
    CGraphBlock* block = NewGraphBlock(type);
    // The cast also yields null for a null block, so a type that NewGraphBlock does not create
    // passes through as null.
    if (auto* constant = dynamic_cast<CGraphConst*>(block))
        constant->CheckLiteral = [](CGraphConst*, const std::wstring& text) {
            // A text is a valid literal when the reader can build a variable from it. That
            // variable serves just for the test and is freed at once by the unique_ptr.
            CPPlcConst reader;
            return std::unique_ptr<CPlcVar>(reader.GetConst(text)) != nullptr;
        };
    return block;
}

int CLDManager::TypeFromPrefix(const std::wstring& prefix) const
{
    static const std::pair<const wchar_t*, int> kTable[] = {
        {L"FB", FBDOBJ_FUNCTIONBLOCK}, {L"M", FBDOBJ_METHOD}, {L"F", FBDOBJ_FUNCTION}, {L"V", FBDOBJ_VARIABLE},
        {L"X", FBDOBJ_EXPRESSION},     {L"K", FBDOBJ_CONST},  {L"I", FBDOBJ_CROSS},    {L"C", FBDOBJ_CONNECTION},
        {L"O", FBDOBJ_OPERATOR},       {L"R", FBDOBJ_RETURN}, {L"J", FBDOBJ_JUMP},     {L"CO", FBDOBJ_COMMENT},
        {L"CN", FBDOBJ_CONTACT},       {L"CL", FBDOBJ_COIL}};
    // The whole prefix is compared, so the order of the table does not matter: "C" cannot shadow
    // "CO", "CN" or "CL". An unknown prefix gives 0.
    for (const auto& [text, type] : kTable)
        if (prefix == text)
            return type;
    return 0;
}

CGraphObj* CLDManager::FindObjectByRef(CNetworkWnd* network, const std::wstring& reference)
{
    // Power rails are looked up here by number under the head "PR"; other references go to the
    // base class.
    const GraphRefParts parts = SplitBlockRef(reference);
    if (parts.split && parts.head == L"PR" && !parts.tail.empty()) {
        const int number = static_cast<int>(std::wcstol(parts.tail.c_str(), nullptr, 10));
        if (CGraphBlockList* blocks = GetBlockList(network))
            for (CGraphBlock* block : *blocks)
                if (block->GetType() == FBDOBJ_POWERRAIL && block->GetNumber() == number)
                    return block;
        // A rail reference without a matching rail ends here and is not tried again by the base
        // class.
        return nullptr;
    }
    return CGraphManager::FindObjectByRef(network, reference);
}

qe::CSize CLDManager::GetGridCellSize() const
{
    if (m_scale)
        return m_scale->GetCellSize();
    // Without a scale the cell is a square derived from the text height: a height of 16 gives 32
    // by 32, or 16 by 16 with the old grid size.
    const int side = m_oldGridSize ? m_textHeight : 2 * m_textHeight;
    return {side, side};
}

double CLDManager::GetZoom() const
{
    return m_scale ? m_scale->GetZoom() : 1.0;
}

const qe::CFont* CLDManager::GetFont() const
{
    // The scale may have no drawing font; the manager's own font then serves, so the result is
    // never null.
    if (m_scale)
        if (const qe::CFont* font = m_scale->GetDrawingFont())
            return font;
    return &m_font;
}

void CLDManager::PrintNotify(int fontHeight)
{
    if (m_scale)
        m_scale->PrintNotify(fontHeight);
}

qe::CDC* CLDManager::GetDC()
{
    // When the base class has no context, the shared measuring context stands in, so that callers
    // still get one to work with.
    if (qe::CDC* dc = CGraphManager::GetDC())
        return dc;
    return &MeasureContext();
}

void CLDManager::ReleaseDC(qe::CDC* dc)
{
    // The measuring context did not come from the base class and must not be released through it.
    // GetDC and ReleaseDC have to keep agreeing on this.
    if (dc != &MeasureContext())
        CGraphManager::ReleaseDC(dc);
}

// --- networks ---

CNetworkWnd* CLDManager::AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                                    bool headerShown)
{
    // A height of 0 asks for the default of 8.
    CNetworkWnd* network =
        CGraphManager::AddNetwork(parent, insertKind, width, height == 0 ? 8 : height, arrange, headerShown);
    if (!network)
        return nullptr;
    InsertLabel(network, m_textHeight, 0);
    // The row list has to exist before AddRails runs, because AddToMainLine refuses a network
    // without one. If memory runs out, the network is removed again through the base class, and
    // the caller gets null.
    try {
        m_mainLines[network] = std::make_unique<CMasterList>(kMainLineRow);
    } catch (const std::bad_alloc&) {
        CGraphManager::DeleteNetwork(network);
        return nullptr;
    }
    // An import brings its rails from the model, so none are added while one is running. The
    // proposed column is two less than the grid width but at least 10: a width of 40 gives 38, a
    // width of 8 gives 10.
    if (m_railsForNew && m_importing == 0)
        AddRails(network, std::max(10, network->GetGridSize().cx - 2));
    return network;
}

// Creates both rails and the wire between them, then enters the wire in the main line. The given
// column is a proposal that counts when no network has a right rail yet.
bool CLDManager::AddRails(CNetworkWnd* network, int column)
{
    if (!GetBlockList(network)) {
        ProgramError(kSource, __LINE__, L"rails for no network");
        return false;
    }
    // A left rail is taken as the sign that the network already has its rails, which makes a
    // repeated call harmless.
    if (GetLeftRail(network))
        return true;
    // New rails line up with the rightmost existing one: with right rails at 30 and 42 the new one
    // goes to 42, whatever column was passed.
    const int shared = GetHighestRightRailColumn();
    const int right = shared >= 0 ? shared : column;
    auto left = std::make_unique<CGraphPwrRail>();
    auto rail = std::make_unique<CGraphPwrRail>();
    left->SetOwner(this);
    rail->SetOwner(this);
    if (!left->CreateAt(0, 0, network->GetGridPane(), nullptr, 0) ||
        !rail->CreateAt(right, 0, network->GetGridPane(), nullptr, 1))
        return false;
    // Ownership leaves the unique_ptrs in the next step, so plain pointers are kept for placing
    // and wiring the rails.
    CGraphPwrRail* l = left.get();
    CGraphPwrRail* r = rail.get();
    if (!AddBlock(network, left.release(), true) || !AddBlock(network, rail.release(), true))
        return false;
    l->MoveTo(0, 0);
    r->MoveTo(right, 0);
    auto* wire = new CConnection;
    wire->SetOwner(this);
    wire->SetNetwork(network);
    // The wire starts in column 1, just right of the left rail, and ends in the right rail's
    // column. The attachment points and the segment must use the same coordinates.
    l->AttachConnection(wire, 1, kMainLineRow);
    r->AttachConnection(wire, right, kMainLineRow);
    wire->AddSegment(true, 1, kMainLineRow, right, kMainLineRow);
    // The wire has to be in the network's connection list before AddToMainLine, which refills the
    // row list from the network.
    AddConnection(network, wire, true);
    wire->NormalizeDirection();
    AddToMainLine(network, wire);
    return true;
}

bool CLDManager::DeleteNetwork(CNetworkWnd* network)
{
    // No network counts as already deleted.
    if (!network)
        return true;
    // The map is keyed by the network's address. An entry left behind could be taken for that of a
    // later network created at the same address.
    m_mainLines.erase(network);
    return CGraphManager::DeleteNetwork(network);
}

void CLDManager::DeleteAllNetworks()
{
    m_mainLines.clear();
    CGraphManager::DeleteAllNetworks();
}

CNetworkWnd* CLDManager::ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind)
{
    // Networks of another language are refused before anything is created.
    if (!model || model->GetType() != FBDOBJ_LDNETWORK)
        return nullptr;
    // A counter rather than a flag, so that imports may nest: AddNetwork adds rails again after
    // the outermost one has finished.
    ++m_importing;
    CNetworkWnd* network = CGraphManager::ImportNetwork(model, parent, paste, insertKind);
    --m_importing;
    return network;
}

bool CLDManager::InsertNetworkFromCode(CPlcFBDCode* code, void* parent)
{
    ++m_importing;
    const bool done = CGraphManager::InsertNetworkFromCode(code, parent);
    --m_importing;
    return done;
}

// Replaces the network's content with the model's. Blocks come first, then junctions, then wires,
// because the wire ends are resolved against objects that must already be there. The validation
// near the end also rebuilds the main line, so it has to follow the wires.
void CLDManager::FillNetworkFromModel(CNetworkWnd* network, CPlcFBDNetwork* model)
{
    if (!GetBlockList(network) || !model) {
        ProgramError(kSource, __LINE__, L"network filled without network or model");
        return;
    }
    ClearNetwork(network);
    ImportObjectList(network, model->GetList(FBDListKind::Rails), false);
    for (FBDListKind kind : kBlockLists)
        ImportObjectList(network, model->GetList(kind), kind == FBDListKind::Variables);
    ImportObjectList(network, model->GetList(FBDListKind::Contacts), false);
    ImportObjectList(network, model->GetList(FBDListKind::Coils), false);
    ImportCrossConnections(network, model->GetList(FBDListKind::Crosses));
    std::vector<std::pair<CConnection*, const CPlcFBDConnection*>> made;
    ImportConnections(network, *model, made);
    for (auto& [wire, source] : made) {
        ResolveWireEnds(network, wire, *source);
        wire->NormalizeDirection();
    }
    ValidateNetwork(network);
    network->SetLabel(model->GetLabel());
}

// Handles the ladder elements and passes other types to the base class. The result is null when
// the block cannot be created from the model or added to the network.
CGraphBlock* CLDManager::CreateBlock(CNetworkWnd* network, CPlcFBDElement* element, bool flag)
{
    if (!element)
        return nullptr;
    const int type = element->GetType();
    if (type != FBDOBJ_POWERRAIL && type != FBDOBJ_CONTACT && type != FBDOBJ_COIL)
        return CGraphManager::CreateBlock(network, element, flag);
    if (!GetBlockList(network)) {
        ProgramError(kSource, __LINE__, L"element created without network");
        return nullptr;
    }
    std::unique_ptr<CGraphBlock> block(NewBlock(type));
    // Rails carry no kind in the model class tested here and keep 0.
    int kind = 0;
    if (auto* contact = dynamic_cast<CPlcLDContact*>(element))
        kind = contact->GetKind();
    else if (auto* coil = dynamic_cast<CPlcLDCoil*>(element))
        kind = coil->GetKind();
    block->SetOwner(this);
    if (!block->CreateFromModel(network->GetGridPane(), element, kind))
        return nullptr;
    // The unique_ptr keeps the block until AddBlock has succeeded, so the early returns free it.
    // Ownership is given up in the final release.
    if (!AddBlock(network, block.get(), false))
        return nullptr;
    block->SetNetwork(network);
    block->SetError(!element->IsValid());
    return block.release();
}

bool CLDManager::ResolveConnectionEnd(CConnection* wire, CGraphBlock* block, bool start, const std::wstring& pin)
{
    if (!wire || !block) {
        ProgramError(kSource, __LINE__, L"wire end resolved without wire or block");
        return false;
    }
    const int type = block->GetType();
    if (type != FBDOBJ_POWERRAIL && type != FBDOBJ_CONTACT && type != FBDOBJ_COIL)
        return CGraphManager::ResolveConnectionEnd(wire, block, start, pin);
    CGraphPin* found = block->PinByName(pin);
    // A missing pin or one that already has a wire is no error: the end stays unattached and the
    // caller sees success.
    if (!found || found->GetConnection())
        return true;
    ConnectionEnd& end = start ? wire->Source() : wire->Destination();
    // The model keeps no pin rows: a rail's pin stands where its wire ends.
    if (type == FBDOBJ_POWERRAIL)
        found->SetGridPos(found->GetGridPos().x, end.point.y);
    wire->AttachPin(end, found);
    return true;
}

CPlcFBDNetwork* CLDManager::BuildNetworkModel(CNetworkWnd* network)
{
    if (!GetBlockList(network)) {
        ProgramError(kSource, __LINE__, L"network model of no network");
        return nullptr;
    }
    CPlcFBDNetwork* model = CGraphManager::BuildNetworkModel(network);
    // References are resolved unless SerializeNetworks has switched this off for the duration of
    // its call.
    if (model && m_resolve)
        model->ResolveReferences();
    return model;
}

bool CLDManager::SaveBody(std::wstring& text)
{
    // Makes sure a saved body is built with resolved references.
    m_resolve = true;
    return CGraphManager::SaveBody(text);
}

bool CLDManager::SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text)
{
    // Models built during this call keep their references unresolved. The flag goes back to true
    // afterwards, whatever the result, because BuildNetworkModel reads it on its next call.
    m_resolve = false;
    const bool written = CGraphManager::SerializeNetworks(networks, text);
    m_resolve = true;
    return written;
}

bool CLDManager::ValidateNetwork(CNetworkWnd* network)
{
    // When validation fails, the main line keeps its previous content.
    if (!ValidateNetworkWithModel(network))
        return false;
    RebuildMainLine(network);
    return true;
}

bool CLDManager::IsFbdBlock(const CGraphObj* object) const
{
    if (!object) {
        ProgramError(kSource, __LINE__, L"block kind of no object");
        return false;
    }
    const int type = object->GetType();
    return CGraphManager::IsFbdBlock(object) || type == FBDOBJ_POWERRAIL || type == FBDOBJ_CONTACT ||
           type == FBDOBJ_COIL;
}

// --- clipboard ---

bool CLDManager::CopySelection(bool cut)
{
    // An empty selection is a success that leaves the clipboard as it was.
    if (m_selection.empty())
        return true;
    // A copy asks for renaming, a cut does not.
    m_copyRename = !cut;
    // The origin and the wire marks are temporary state for writing the records. Both are undone
    // below before the clipboard is filled, so no return may be added in between.
    SetSelectionOrigin();
    MarkOuterWires();
    CMasterList* mainLine = GetMainLine(m_active);
    std::wstring text = SelectionHeader(GRAPHEDITOR_LD, false);
    for (CGraphObj* object : m_selection) {
        const int type = object->GetType();
        const bool wiring = type == FBDOBJ_CROSS || type == FBDOBJ_CONNECTION;
        if (!IsModelBlockType(type, true) && !wiring)
            continue;
        // Wires and junctions of the main line stay out of the copy. Blocks standing on it are
        // still copied.
        if (wiring && mainLine && mainLine->Contains(object))
            continue;
        // An object that cannot be written as a model element is skipped; the rest of the
        // selection is still copied.
        std::unique_ptr<CPlcFBDElement> element(NewFBDElement(type));
        if (!element || !object->ToPlcObject(element.get()))
            continue;
        graph::WriteRecordText(*element, text);
    }
    text += SelectionFooter(GRAPHEDITOR_LD, false);
    RestoreWireMarks();
    ResetSelectionOrigin();
    m_clipboard.m_payload = text;
    return m_clipboard.CopyToClipboard(0);
}

bool CLDManager::PasteAt(CNetworkWnd* target, int x, int y)
{
    if (!target) {
        ProgramError(kSource, __LINE__, L"paste without network");
        return false;
    }
    // Cells above the main line are refused. The clipboard is read last, after the cheaper tests
    // have passed.
    if (y < GetMainLineRow(target) || !CanPaste() || !m_clipboard.PasteFromClipboard())
        return false;
    std::unique_ptr<CPlcFBDCode> code(ParseBody(m_clipboard.m_payload, true));
    // The text must hold a network, and the first one must have order 0; further networks are
    // ignored.
    if (!code || code->GetNetworks().IsEmpty() || code->GetNetwork(0)->GetOrder() != 0)
        return false;
    // The target cell is handed on as an offset that is added to the stored positions.
    return PasteObjects(target, code->GetNetwork(0), x, y);
}

void CLDManager::OffsetModelObjects(CPlcFBDNetwork* model, int dx, int dy)
{
    if (!model)
        return;
    bool railPin = false;
    // Pasted coils do not follow the offset: they are placed at the point given for a new coil. It
    // is fetched once, before the loop.
    const qe::CPoint coilPoint = GetNewElementPoint(true, false, railPin);
    for (CPlcObject* object : model->GetObjects()) {
        auto* element = static_cast<CPlcFBDElement*>(object);
        const int type = element->GetType();
        // Rails keep their position.
        if (type == FBDOBJ_POWERRAIL)
            continue;
        if (type == FBDOBJ_COIL) {
            element->SetPosition(coilPoint.x, coilPoint.y);
            continue;
        }
        element->SetPosition(element->GetX() + dx, element->GetY() + dy);
        if (type != FBDOBJ_CONNECTION)
            continue;
        // A wire stores its route as packed points besides its position, so both must move
        // together. With an offset of (10, 4) the point (3, 1) becomes (13, 5).
        for (std::uint32_t& point : static_cast<CPlcFBDConnection*>(element)->GetPoints())
            point = CPlcFBDConnection::PackPoint(CPlcFBDConnection::PointX(point) + dx,
                                                 CPlcFBDConnection::PointY(point) + dy);
    }
}

// Pastes in two passes: the model is imported into a scratch network, renumbered and written to
// text, and the text is parsed into a model with free numbers. From that model the target gets one
// contact, or else one coil, or else the remaining objects with their wiring.
bool CLDManager::PasteObjects(CNetworkWnd* target, CPlcFBDNetwork* model, int x, int y)
{
    if (!model || !GetBlockList(target)) {
        ProgramError(kSource, __LINE__, L"objects pasted without model or network");
        return false;
    }
    // The target stands in as active network while the model is offset, since GetNewElementPoint
    // takes no network. The previous value is restored right after.
    CNetworkWnd* activeBefore = m_active;
    if (!m_active)
        m_active = target;
    OffsetModelObjects(model, x, y);
    m_active = activeBefore;
    // Numbering starts one above the target's highest: if its last block is 7, the pasted blocks
    // start at 8. Blocks, wires and junctions are counted separately.
    const int firstBlock = GetMaxBlockNumber(target) + 1;
    const int firstWire = GetMaxConnectionNumber(target) + 1;
    const int firstJunction = GetMaxCrossConnectionNumber(target) + 1;
    // A scratch network numbers the pasted objects above the target's, so that their identities are free.
    CNetworkWnd* scratch = ImportNetwork(model, nullptr, 0, GRAPHINSERT_END);
    if (!scratch)
        return false;
    m_underConstruction = scratch;
    RenumberNetworkObjects(scratch, firstBlock, firstWire, firstJunction);
    std::wstring text;
    const bool written = SerializeNetwork(scratch, text);
    // Reset before the scratch network is deleted, so the member never points to a destroyed
    // network. The deletion happens whether or not the writing succeeded.
    m_underConstruction = nullptr;
    DeleteNetwork(scratch);
    if (!written)
        return false;
    std::unique_ptr<CPlcFBDCode> code(ParseBody(text, true));
    if (!code || code->GetNetworks().IsEmpty())
        return false;
    CPlcFBDNetwork* pasted = code->GetNetwork(0);
    // Holds pointers into the parsed model, which stay valid because `code` lives until the
    // function returns. The contact and coil branches leave it empty.
    std::vector<CPlcFBDElement*> declared;
    if (!pasted->GetList(FBDListKind::Contacts).IsEmpty()) {
        // A pasted selection that holds a contact is reduced to its first contact.
        auto* first = static_cast<CPlcFBDElement*>(pasted->GetList(FBDListKind::Contacts)[0]);
        CGraphBlock* contact = CreateBlock(target, first, false);
        if (!contact)
            return false;
        // With a selection the contact is wired in relative to it; without one it stays where the
        // offset put it.
        if (!m_selection.empty())
            InsertWithWiring(target, contact, 1);
    } else if (!pasted->GetList(FBDListKind::Coils).IsEmpty()) {
        // As with contacts, the first coil alone is taken.
        auto* first = static_cast<CPlcFBDElement*>(pasted->GetList(FBDListKind::Coils)[0]);
        CGraphBlock* coil = CreateBlock(target, first, false);
        if (!coil)
            return false;
        // InsertCoil takes no network, so the target is made active for the call. If no network
        // was active before, the target stays active.
        CNetworkWnd* before = m_active;
        m_active = target;
        InsertCoil(coil);
        m_active = before ? before : target;
    } else {
        for (FBDListKind kind : kBlockLists)
            ImportObjectList(target, pasted->GetList(kind), kind == FBDListKind::Variables);
        ImportCrossConnections(target, pasted->GetList(FBDListKind::Crosses));
        std::vector<std::pair<CConnection*, const CPlcFBDConnection*>> made;
        ImportConnections(target, *pasted, made);
        // Wire ends are resolved after blocks and junctions have been imported, since they attach
        // to them.
        for (auto& [wire, source] : made)
            ResolveWireEnds(target, wire, *source);
        for (CPlcObject* object : pasted->GetList(FBDListKind::Instances))
            declared.push_back(static_cast<CPlcFBDElement*>(object));
    }
    // Runs over the target's whole wire list, not just the pasted wires.
    for (CConnection* wire : *GetConnectionList(target))
        wire->NormalizeDirection();
    ValidateNetwork(target);
    // Only the function blocks this paste placed are declared.
    if (m_doc)
        for (CPlcFBDElement* block : declared)
            m_doc->DeclareInstance(block->GetText(), block->GetInstance());
    return true;
}

// --- main line ---

CMasterList* CLDManager::GetMainLine(CNetworkWnd* network) const
{
    // Null means the network has no row list; the callers below test for it.
    auto found = m_mainLines.find(network);
    return found == m_mainLines.end() ? nullptr : found->second.get();
}

// Empties the row list and refills it from the network's blocks, wires and junctions. An entry
// made by hand therefore does not survive unless the object is also in one of these lists.
void CLDManager::RebuildMainLine(CNetworkWnd* network)
{
    CMasterList* list = GetMainLine(network);
    if (!list)
        return;
    list->RemoveAll();
    for (CGraphBlock* block : *GetBlockList(network))
        list->Add(block);
    for (CConnection* wire : *GetConnectionList(network))
        list->Add(wire);
    for (CCrossConnection* junction : *GetCrossConnectionList(network))
        list->Add(junction);
}

// A null object counts as being on the line when the network has a row list, because Contains
// answers true for null.
bool CLDManager::IsOnMainLine(CNetworkWnd* network, const CGraphObj* object) const
{
    const CMasterList* list = GetMainLine(network);
    return list && list->Contains(object);
}

bool CLDManager::AddToMainLine(CNetworkWnd* network, CGraphObj* object)
{
    CMasterList* list = GetMainLine(network);
    if (!network || !object || !list)
        return false;
    // The rebuild discards this entry and collects the row afresh, so the object must already
    // belong to the network.
    list->Add(object);
    RebuildMainLine(network);
    return true;
}

int CLDManager::GetMainLineRow(CNetworkWnd* network) const
{
    const CMasterList* list = GetMainLine(network);
    // A network without a row list reports row 0.
    return list ? list->GetRow() : 0;
}

bool CLDManager::CanDeleteWire(CNetworkWnd* network, CConnection* wire) const
{
    // With no network or wire there is nothing to protect, so the answer is true. This test must
    // come before Contains, which would report a null wire as part of the line.
    if (!network || !wire)
        return true;
    const CMasterList* list = GetMainLine(network);
    return !(list && list->Contains(wire));
}

// --- queries ---

CGraphPwrRail* CLDManager::GetRightRail(CNetworkWnd* network) const
{
    // Returns the first rail marked as right, or null if the network has none or no block list.
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block->GetType() == FBDOBJ_POWERRAIL && block->IsRightRail())
                return static_cast<CGraphPwrRail*>(block);
    return nullptr;
}

CGraphPwrRail* CLDManager::GetLeftRail(CNetworkWnd* network) const
{
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block->GetType() == FBDOBJ_POWERRAIL && !block->IsRightRail())
                return static_cast<CGraphPwrRail*>(block);
    return nullptr;
}

int CLDManager::CountOtherElements(CNetworkWnd* network, const CGraphObj* except) const
{
    int count = 0;
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block != except && block->GetType() != FBDOBJ_POWERRAIL && block->GetType() != GRAPHOBJ_LABEL)
                ++count;
    // Rails, labels and the excepted object are not counted; passing null as the exception leaves
    // nothing else out.
    return count;
}

int CLDManager::GetCoilCount(CNetworkWnd* network) const
{
    int count = 0;
    // The comparison adds 1 for a coil and 0 for another block.
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            count += block->GetType() == FBDOBJ_COIL;
    return count;
}

CGraphBlock* CLDManager::GetLowestCoil(CNetworkWnd* network, const CGraphObj* except) const
{
    CGraphBlock* lowest = nullptr;
    // Rows grow downwards, so the largest y is the lowest. The strict comparison keeps the first
    // of several coils on the same row: with rows 1, 4 and 4 the second coil wins.
    if (CGraphBlockList* blocks = GetBlockList(network))
        for (CGraphBlock* block : *blocks)
            if (block != except && block->GetType() == FBDOBJ_COIL &&
                (!lowest || block->GetGridPos().y > lowest->GetGridPos().y))
                lowest = block;
    return lowest;
}

// Combines the leftmost column with the lowest row, which may come from different objects: (8, 4)
// and (5, 1) give (5, 4). If nothing matches, the result is (-1, -1).
qe::CPoint CLDManager::GetContactsExtent(CNetworkWnd* network, bool selection) const
{
    qe::CPoint extent(-1, -1);
    bool any = false;
    auto take = [&](CGraphObj* object) {
        const qe::CPoint at = object->GetGridPos();
        // The first object sets both values; otherwise the starting -1 would always win the
        // minimum for x.
        if (!any) {
            extent = at;
            any = true;
            return;
        }
        extent.x = std::min(extent.x, at.x);
        extent.y = std::max(extent.y, at.y);
    };
    // For a selection, calls count as well as contacts and the network argument is not used. For a
    // whole network, contacts alone count.
    if (selection) {
        for (CGraphObj* object : m_selection)
            if (object->GetType() == FBDOBJ_CONTACT || IsCallType(object->GetType()))
                take(object);
    } else if (CGraphBlockList* blocks = GetBlockList(network)) {
        for (CGraphBlock* block : *blocks)
            if (block->GetType() == FBDOBJ_CONTACT)
                take(block);
    }
    return extent;
}

bool CLDManager::IsOnHorizontalWire(CNetworkWnd* network, CGraphBlock* block) const
{
    CConnectionList* wires = GetConnectionList(network);
    if (!wires || !block)
        return false;
    const qe::CPoint at = block->GetGridPos();
    for (CConnection* wire : *wires) {
        // Dangling wires are passed over, even when they run through the block's cell.
        if (wire->IsDangling())
            continue;
        // The block's cell must lie on the segment, and a vertical run is not enough. A segment of
        // a single cell still passes because its two rows are equal.
        for (const auto& s : wire->Segments().Items())
            if (s->ContainsPoint(at.x, at.y) && (s->y1 == s->y2 || s->x1 != s->x2))
                return true;
    }
    return false;
}

int CLDManager::GetHighestRightRailColumn() const
{
    // The result stays -1 when no network has a right rail; AddRails relies on this to fall back
    // to its own column.
    int column = -1;
    for (CNetworkWnd* network : m_networks)
        if (CGraphPwrRail* rail = GetRightRail(network))
            column = std::max(column, rail->GetGridPos().x);
    return column;
}

// Finds the rightmost column used in the networks that have a right rail and adds 2: content up to
// column 20 gives 22. The result is -1 if nothing was measured.
int CLDManager::GetUsedWidth()
{
    int width = -1;
    for (CNetworkWnd* network : m_networks) {
        CGraphPwrRail* rail = GetRightRail(network);
        if (!rail)
            continue;
        // The right rail is left out, as its own position would otherwise set the width. The right
        // edge is cut to a signed 16-bit value, so a stored 0xFFFF counts as -1 and not as 65535.
        for (CGraphBlock* block : *GetBlockList(network))
            if (block != rail)
                width = std::max(width, static_cast<int>(static_cast<std::int16_t>(block->GetRight())));
        for (CCrossConnection* junction : *GetCrossConnectionList(network))
            width = std::max(width, junction->GetGridPos().x);
    }
    return width < 0 ? -1 : width + 2;
}
