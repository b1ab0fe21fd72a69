#pragma once
// CFBDManager, the editing engine of FBD bodies: the block kinds of FBD networks, each network with its label
// block, wires and junctions marked by the model's validity, the selection copied as an FBD XML document
// with one "network" element, and objects pasted at a grid point, moved and numbered above the target's.
// Internal faults are reported with the source name "FBDManager".
#include "Dravonix/graph/GraphManager.h"

class CGraphBlock;
class CPlcFBDNetwork;

class CFBDManager : public CGraphManager {
public:
    explicit CFBDManager(qe::Profile* profile = nullptr);

    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_FBD; }
    // The block kinds of FBD networks (label included); null for LD kinds.
    CGraphBlock* NewBlock(int type) override;
    // The base network, then its label block at (0, 0).
    CNetworkWnd* AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                            bool headerShown) override;
    // Only FBD networks (type 1); LD networks are refused.
    CNetworkWnd* ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind) override;
    // The base model network with its references resolved (validity of wires, junctions, elements and the
    // network), except while snapshots and clipboard texts are written: they keep the objects' own marks.
    CPlcFBDNetwork* BuildNetworkModel(CNetworkWnd* network) override;
    bool SaveBody(std::wstring& text) override;
    bool SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text) override;
    // Each wire and junction takes its error bit from the validity the model finds for it.
    bool ValidateNetwork(CNetworkWnd* network) override;
    // The selected objects as an "FBD" document with one selection network (order 0) built as a DOM; a wire
    // neither inside the selection nor with distinct end points is left out. An empty selection copies
    // nothing and answers true.
    bool CopySelection(bool cut) override;
    // Every element of the model network moved by (dx, dy): blocks, junctions and each wire point (16-bit
    // signed halves).
    static void OffsetModelObjects(CPlcFBDNetwork* network, int dx, int dy);
    // The clipboard's selection (order 0) pasted into the network at the grid point.
    bool PasteAt(CNetworkWnd* target, int x, int y);
    qe::CRect PasteBounds() override;
    // The model network's objects moved by (x, y), numbered above the target's (blocks, wires, junctions;
    // function blocks renamed on copies) and added to the target; instances declared.
    bool PasteObjects(CNetworkWnd* target, CPlcFBDNetwork* model, int x, int y);
    // Removes the selected blocks, junctions and wires, then tidies the network of the last one.
    bool DeleteSelection();
    // Measuring and rendering go to the view's context, or to the measure context while there is no view.
    qe::CDC* GetDC() override;
    void ReleaseDC(qe::CDC* dc) override;

private:
    bool m_resolve = true;
};
