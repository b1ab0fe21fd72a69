/*
 * Edits FBD networks on top of the shared graph manager: it creates blocks, copies the selection
 * as XML, pastes it back and deletes it. Copying appends model records of the selected objects to
 * an empty envelope. Pasting parses that text, builds it in a temporary scratch network, renumbers
 * it there and passes it through text once more before it joins the target. The copy sets
 * m_copyRename, which decides at paste time whether function block instances get new names, and
 * m_resolve decides whether a network's model is built with resolved references.
 */
#include "Dravonix/languages/FBDManager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <pugixml.hpp>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkText.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace {
constexpr const char* kSource = "FBDManager";

// The types an FBD network hands to the model: its blocks, junctions and wires.
bool IsFbdModelType(int type)
{
    return CGraphManager::IsModelBlockType(type, false) || type == FBDOBJ_CROSS || type == FBDOBJ_CONNECTION;
}
} // namespace

namespace {
// Until a view registers, networks are kept without one (a document opened before its view, a benchmark).
CGraphManagerViewIntf g_noView;
} // namespace

CFBDManager::CFBDManager(qe::Profile* profile) : CGraphManager(L"ClpFBDObj", L"", profile)
{
    // The base class gets a usable callback from the start, so work done before a view registers
    // needs no null check here. The object is shared by all managers and outlives them as a
    // static.
    SetViewCallback(&g_noView);
}

CGraphBlock* CFBDManager::NewBlock(int type)
{
    // These three are LD kinds; callers must expect null for them.
    if (type == FBDOBJ_POWERRAIL || type == FBDOBJ_CONTACT || type == FBDOBJ_COIL)
        return nullptr;
    CGraphBlock* block = NewGraphBlock(type);
    // A constant's edit is accepted when the compiler's literal reader takes the text.
    if (auto* constant = dynamic_cast<CGraphConst*>(block))
        constant->CheckLiteral = [](CGraphConst*, const std::wstring& text) {
            // A fresh reader serves each check, and the variable it returns is owned here and
            // freed as soon as it has been compared with null.
            CPPlcConst reader;
            return std::unique_ptr<CPlcVar>(reader.GetConst(text)) != nullptr;
        };
    return block;
}

qe::CDC* CFBDManager::GetDC()
{
    // The view's context wins; the measure context is the fallback, so callers can measure text
    // without a view. Pair each call with ReleaseDC, which tells the two apart by address.
    if (qe::CDC* dc = CGraphManager::GetDC())
        return dc;
    return &MeasureContext();
}

void CFBDManager::ReleaseDC(qe::CDC* dc)
{
    // The measure context did not come from the base class, so it must not be handed back to it.
    if (dc != &MeasureContext())
        CGraphManager::ReleaseDC(dc);
}

CNetworkWnd* CFBDManager::AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                                     bool headerShown)
{
    CNetworkWnd* network = CGraphManager::AddNetwork(parent, insertKind, width, height, arrange, headerShown);
    if (network)
        InsertLabel(network, 0, 0);
    return network;
}

CNetworkWnd* CFBDManager::ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind)
{
    if (!model || model->GetType() != FBDOBJ_NETWORK)
        return nullptr;
    return CGraphManager::ImportNetwork(model, parent, paste, insertKind);
}

CPlcFBDNetwork* CFBDManager::BuildNetworkModel(CNetworkWnd* network)
{
    CPlcFBDNetwork* model = CGraphManager::BuildNetworkModel(network);
    // Resolving overwrites the objects' own marks with what the model finds, which is why
    // SerializeNetworks turns it off.
    if (model && m_resolve)
        model->ResolveReferences();
    return model;
}

bool CFBDManager::SaveBody(std::wstring& text)
{
    m_resolve = true;
    return CGraphManager::SaveBody(text);
}

bool CFBDManager::SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text)
{
    // Snapshots and clipboard texts carry the objects' own marks; a save resolves (SaveBody).
    m_resolve = false;
    const bool written = CGraphManager::SerializeNetworks(networks, text);
    // The flag goes back to true rather than to its former value, so resolving is the normal state
    // between calls.
    m_resolve = true;
    return written;
}

bool CFBDManager::ValidateNetwork(CNetworkWnd* network)
{
    return ValidateNetworkWithModel(network);
}

bool CFBDManager::CopySelection(bool cut)
{
    if (m_selection.empty())
        return true;
    // After a cut the originals are gone and their instance names are free again, so the paste
    // keeps them; after a copy PasteObjects makes new ones.
    m_copyRename = !cut;
    // From here on the selection origin and the wire marks are temporary state; both exits below
    // have to undo them.
    SetSelectionOrigin();
    MarkOuterWires();
    pugi::xml_document document;
    // Header and footer joined give a complete document without objects. It is parsed first, and
    // the records are then added beneath its network element.
    const std::wstring opening = SelectionHeader(GRAPHEDITOR_FBD, true) + SelectionFooter(GRAPHEDITOR_FBD, true);
    const std::string bytes = WideToUtf8String(opening);
    bool ok = static_cast<bool>(document.load_buffer(bytes.data(), bytes.size()));
    pugi::xpath_node_set found;
    if (ok)
        found = document.select_nodes(".//network");
    if (!ok || found.size() != 1) {
        ProgramError(kSource, __LINE__, L"selection envelope without exactly one network");
        RestoreWireMarks();
        ResetSelectionOrigin();
        return false;
    }
    pugi::xml_node network = found.first().node();
    for (CGraphObj* object : m_selection) {
        const int type = object->GetType();
        if (!IsFbdModelType(type))
            continue;
        // A wire that leaves the selection is still copied if it has length. One with both ends at
        // (4, 7) is skipped, one from (4, 7) to (9, 7) is kept.
        if (type == FBDOBJ_CONNECTION && !object->IsInsideSelection()) {
            auto* wire = static_cast<CConnection*>(object);
            if (wire->Source().point == wire->Destination().point)
                continue;
        }
        // An object that cannot be turned into a model element is left out, and the copy goes on
        // with the rest.
        std::unique_ptr<CPlcFBDElement> element(NewFBDElement(type));
        if (!element || !object->ToPlcObject(element.get()))
            continue;
        graph::WriteRecordDom(*element, network);
    }
    RestoreWireMarks();
    ResetSelectionOrigin();
    // Gathers pugixml's output chunks in memory; the bytes are UTF-8 and are widened for the
    // clipboard payload.
    struct Writer : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    document.save(writer, "  ", pugi::format_default | pugi::format_no_declaration);
    m_clipboard.m_payload = qe::Utf8ToWide(writer.text);
    return m_clipboard.CopyToClipboard(0);
}

void CFBDManager::OffsetModelObjects(CPlcFBDNetwork* network, int dx, int dy)
{
    if (!network)
        return;
    for (CPlcObject* object : network->GetObjects()) {
        auto* element = static_cast<CPlcFBDElement*>(object);
        element->SetPosition(element->GetX() + dx, element->GetY() + dy);
        if (element->GetType() != FBDOBJ_CONNECTION)
            continue;
        // The points are changed in place through the reference. Each is unpacked, moved and
        // packed again, because adding to the packed value would let a carry or a negative offset
        // in one half spill into the other.
        for (std::uint32_t& point : static_cast<CPlcFBDConnection*>(element)->GetPoints())
            point = CPlcFBDConnection::PackPoint(CPlcFBDConnection::PointX(point) + dx,
                                                 CPlcFBDConnection::PointY(point) + dy);
    }
}

bool CFBDManager::PasteAt(CNetworkWnd* target, int x, int y)
{
    if (!CanPaste() || !m_clipboard.PasteFromClipboard())
        return false;
    std::unique_ptr<CPlcFBDCode> code(ParseBody(m_clipboard.m_payload, true));
    // A selection carries order 0, so a network with another order is refused here.
    if (!code || code->GetNetworks().IsEmpty() || code->GetNetwork(0)->GetOrder() != 0)
        return false;
    // PasteObjects moves this model in place. That does no harm to a second paste, since each one
    // parses the clipboard text anew.
    return PasteObjects(target, code->GetNetwork(0), x, y);
}

qe::CRect CFBDManager::PasteBounds()
{
    if (!CanPaste() || !m_clipboard.PasteFromClipboard())
        return {};
    std::unique_ptr<CPlcFBDCode> code(ParseBody(m_clipboard.m_payload, true));
    if (!code || code->GetNetworks().IsEmpty() || code->GetNetwork(0)->GetOrder() != 0)
        return {};
    // The objects built into a scratch network, as PasteObjects builds them, measure themselves.
    CNetworkWnd* scratch = ImportNetwork(code->GetNetwork(0), nullptr, 1, GRAPHINSERT_END);
    if (!scratch)
        return {};
    constexpr int kFar = std::numeric_limits<int>::max();
    // The rectangle starts inside out, so the first one taken replaces all four sides. If nothing
    // is taken, left stays greater than right and the test at the end answers an empty rectangle.
    qe::CRect bounds(kFar, kFar, -kFar, -kFar);
    const auto take = [&bounds](const qe::CRect& rect) {
        bounds = {std::min(bounds.left, rect.left), std::min(bounds.top, rect.top), std::max(bounds.right, rect.right),
                  std::max(bounds.bottom, rect.bottom)};
    };
    for (CGraphBlock* block : *GetBlockList(scratch)) {
        // The scratch network's label is not pasted.
        if (block->GetType() == GRAPHOBJ_LABEL)
            continue;
        // Only the size comes from the window; the place comes from the block's pixel position.
        const qe::CRect window = block->GetWindowRect();
        const qe::CPoint at = block->GetPixelPos();
        take({at.x, at.y, at.x + window.Width(), at.y + window.Height()});
    }
    const qe::CSize cell = GetGridCellSize();
    for (CConnection* wire : *GetConnectionList(scratch))
        for (int i = 0; i < wire->GetSegmentCount(); ++i) {
            const SEGMENT* segment = wire->GetSegment(i);
            // Segments are in grid cells and may run either way, hence min and max. The extra
            // pixel gives a straight wire some thickness: with cells of 10 by 10, (6, 3) to (2, 3)
            // becomes 20, 30, 61, 31.
            take({std::min(segment->x1, segment->x2) * cell.cx, std::min(segment->y1, segment->y2) * cell.cy,
                  std::max(segment->x1, segment->x2) * cell.cx + 1, std::max(segment->y1, segment->y2) * cell.cy + 1});
        }
    DeleteNetwork(scratch);
    if (bounds.left > bounds.right || bounds.top > bounds.bottom)
        return {};
    return bounds;
}

bool CFBDManager::PasteObjects(CNetworkWnd* target, CPlcFBDNetwork* model, int x, int y)
{
    if (!model || !GetBlockList(target)) {
        ProgramError(kSource, __LINE__, L"objects pasted without model or network");
        return false;
    }
    // The move comes before the import, so the scratch network already holds the final positions.
    // The caller's model stays moved.
    OffsetModelObjects(model, x, y);
    // The three start numbers are read before anything joins the target; later they would count
    // the pasted objects too.
    const int firstBlock = GetMaxBlockNumber(target) + 1;
    const int firstWire = GetMaxConnectionNumber(target) + 1;
    const int firstJunction = GetMaxCrossConnectionNumber(target) + 1;
    // A scratch network numbers the pasted objects above the target's, so that their identities are free.
    CNetworkWnd* scratch = ImportNetwork(model, nullptr, 1, GRAPHINSERT_END);
    if (!scratch)
        return false;
    m_underConstruction = scratch;
    int index = 0;
    for (CGraphBlock* block : *GetBlockList(scratch)) {
        if (block->GetType() == GRAPHOBJ_LABEL)
            continue;
        // Function blocks are named by their instance; the others number on from the target's highest.
        if (block->GetType() == FBDOBJ_FUNCTIONBLOCK) {
            if (m_copyRename)
                block->SetSecondText(MakeUniqueName(block->GetDisplayText()));
        } else {
            // With a highest block number of 12 in the target, the first two blocks here get 13
            // and 14. Labels and function blocks use up no number.
            block->SetNumber(firstBlock + index++);
        }
    }
    int junctionIndex = 0;
    for (CCrossConnection* junction : *GetCrossConnectionList(scratch))
        junction->SetNumber(firstJunction + junctionIndex++);
    std::wstring text;
    // The model passed in still has the old numbers and names. Writing the scratch network out and
    // parsing it again gives a model with the new ones.
    const bool written = SerializeNetwork(scratch, text);
    // Cleared before the scratch network is deleted, so that the member never refers to a deleted
    // network.
    m_underConstruction = nullptr;
    DeleteNetwork(scratch);
    if (!written)
        return false;
    std::unique_ptr<CPlcFBDCode> code(ParseBody(text, true));
    if (!code || code->GetNetworks().IsEmpty())
        return false;
    CPlcFBDNetwork* renumbered = code->GetNetwork(0);
    const int wiresBefore = GetConnectionList(target)->GetSize();
    ImportModelObjects(target, *renumbered);
    CConnectionList* wires = GetConnectionList(target);
    // Wires get their numbers only after the import, which relies on new wires being appended to
    // the list. With 5 wires before and a first free number of 9, the wires at index 5 and 6
    // become 9 and 10.
    for (int i = wiresBefore; i < wires->GetSize(); ++i)
        wires->GetAt(i)->SetNumber(firstWire + (i - wiresBefore));
    ValidateNetwork(target);
    if (m_doc)
        for (CPlcObject* object : renumbered->GetList(FBDListKind::Instances)) {
            // The instances are read from the renumbered model, so a renamed block is declared
            // under its new name. Without a document nothing is declared.
            auto* block = static_cast<CPlcFBDElement*>(object);
            m_doc->DeclareInstance(block->GetText(), block->GetInstance());
        }
    return true;
}

bool CFBDManager::DeleteSelection()
{
    // The loop runs over a copy, so a removal may change m_selection without disturbing it.
    const std::vector<CGraphObj*> selection = m_selection;
    CNetworkWnd* last = nullptr;
    for (CGraphObj* object : selection) {
        // The network and type are fetched first, because the object may no longer exist after its
        // removal.
        CNetworkWnd* network = object->GetNetwork();
        const int type = object->GetType();
        if (type == FBDOBJ_CROSS)
            RemoveCrossConnection(network, static_cast<CCrossConnection*>(object));
        else if (type == FBDOBJ_CONNECTION)
            RemoveConnection(network, static_cast<CConnection*>(object), 0);
        else if (IsFbdModelType(type))
            RemoveBlock(network, static_cast<CGraphBlock*>(object), false);
        else
            continue;
        last = network;
    }
    ClearSelection();
    if (last)
        CleanupNetwork(last);
    return true;
}
