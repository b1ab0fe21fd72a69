#pragma once
// CLDManager, the editing engine of ladder (LD) bodies on the graphic editor framework: networks of power rails,
// contacts, coils and the ordinary blocks, written into the model's LD networks (CPlcLDNetwork) on save, copy,
// check and undo, and built back from them; copy and paste under "ClpLDObj" (and "ClpFBDObj"); the main line of
// every network (the objects on row 3) and the ladder editing rules: where a new element goes, series and
// parallel insertion, coil placement, deletion that closes the gap, and the wire joins a ladder refuses.
// Internal faults are reported with the source name "LDManager".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/graph/GraphManager.h"

class CGraphPwrRail;
class CGraphCoil;
class CGraphContact;
class CLDGraphBlock;

// The objects of a network that lie on one row (the LD main line: row 3).
class CMasterList {
public:
    explicit CMasterList(int row) : m_row(row) {}
    int GetRow() const { return m_row; }
    // Appends the object (once) and answers true when it lies on the row (a null object never).
    bool AddIfInRow(CGraphObj* object);
    bool Add(CGraphObj* object) { return AddIfInRow(object); }
    bool IsInRow(CGraphObj* object) const { return LiesOnRow(object, m_row); }
    // A null object counts as contained.
    bool Contains(const CGraphObj* object) const;
    void RemoveAll() { m_objects.clear(); }
    int GetCount() const { return static_cast<int>(m_objects.size()); }
    const std::vector<CGraphObj*>& Objects() const { return m_objects; }
    // A wire of exactly one segment with both points on the row; a function block, function or operator
    // showing EN/ENO (both pins present) whose row minus 1 is the row; any other object but constants, returns,
    // jumps and comments whose row is the row.
    static bool LiesOnRow(CGraphObj* object, int row);
    // The key test of the ladder's row sets: key 0 is always contained, any other key when the array holds it.
    static bool ContainsKey(const std::vector<std::uint32_t>& keys, std::uint32_t key);

private:
    int m_row;
    std::vector<CGraphObj*> m_objects;
};

// What the cell size is taken from while printing (the LD printer attaches one).
class CLDScaleProvider {
public:
    virtual ~CLDScaleProvider() = default;
    virtual qe::CSize GetCellSize() const = 0;
    virtual double GetZoom() const = 0;
    virtual const qe::CFont* GetDrawingFont() const { return nullptr; }
    virtual void PrintNotify(int fontHeight) { (void)fontHeight; }
};

// Messages of the ladder rules.
namespace ldstr {
inline constexpr unsigned kCannotCreate = 112;    // "Can not create new object\nMake sure that you have enough space"
inline constexpr unsigned kNothingSelected = 197; // "Nothing selected, can not insert in parallel"
// Registers the English texts (idempotent).
void RegisterStrings();
} // namespace ldstr

class CLDManager : public CGraphManager {
public:
    static constexpr int kMainLineRow = 3;

    explicit CLDManager(qe::Profile* profile = nullptr);
    ~CLDManager() override;

    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_LD; }
    // Rails, contacts and coils, then the FBD kinds (label included).
    CGraphBlock* NewBlock(int type) override;
    // The engine's table, then "CN" 17 and "CL" 18: "PR" answers 0 here.
    int TypeFromPrefix(const std::wstring& prefix) const override;
    // Rails are found by "PR:<number>" too.
    CGraphObj* FindObjectByRef(CNetworkWnd* network, const std::wstring& reference) override;

    // --- cell size: the scale provider's, else the text height doubled (unless the old grid size is on) ---
    qe::CSize GetGridCellSize() const override;
    double GetZoom() const override;
    const qe::CFont* GetFont() const override;
    void SetOldGridSize(bool on) { m_oldGridSize = on; }
    bool GetOldGridSize() const { return m_oldGridSize; }
    void SetScaleProvider(CLDScaleProvider* provider) { m_scale = provider; }
    void PrintNotify(int fontHeight);

    // --- networks ---
    // Height 0 becomes 8; the label at column (text height), row 0; the network's main-line list (row 3).
    CNetworkWnd* AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                            bool headerShown) override;
    bool DeleteNetwork(CNetworkWnd* network) override;
    // What a new rung gets: the left rail at (0, 0), the right rail on row 0 in the column the right rails of
    // all networks share (else `column`), and one main-line wire on row 3 between new pins of both.
    bool AddRails(CNetworkWnd* network, int column);
    // With it on, a network the user adds (not one read from a body, a snapshot or the clipboard) gets its
    // rails and main-line wire at once (the document turns it on).
    void SetRailsForNewNetworks(bool on) { m_railsForNew = on; }
    bool InsertNetworkFromCode(CPlcFBDCode* code, void* parent) override;
    void DeleteAllNetworks() override;
    // Only LD networks (type 15).
    CNetworkWnd* ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind) override;
    // Rails, the block lists, contacts and coils (each with its own kind), junctions and wires; wire ends
    // bound, the network validated, the label taken.
    void FillNetworkFromModel(CNetworkWnd* network, CPlcFBDNetwork* model) override;
    // Rails, contacts and coils made here (with the model's kind), the other kinds by the engine.
    CGraphBlock* CreateBlock(CNetworkWnd* network, CPlcFBDElement* element, bool flag) override;
    // Rails, contacts and coils bind the named pin (a rail's pin takes the wire end's row).
    bool ResolveConnectionEnd(CConnection* wire, CGraphBlock* block, bool start, const std::wstring& pin) override;
    // The LD model network, resolved (except for snapshots and clipboard texts, which keep the own marks).
    CPlcFBDNetwork* BuildNetworkModel(CNetworkWnd* network) override;
    bool SaveBody(std::wstring& text) override;
    bool SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text) override;
    // The wires' own rule, then what the model finds for their nets; the main line rebuilt.
    bool ValidateNetwork(CNetworkWnd* network) override;
    bool IsFbdBlock(const CGraphObj* object) const override;

    // --- clipboard ---
    // The selected objects in the LD text form; main-line wires and junctions are left out.
    bool CopySelection(bool cut) override;
    // Refused above the main line's row; a copied selection is pasted by PasteObjects.
    bool PasteAt(CNetworkWnd* target, int x, int y) override;
    // Moves the model objects, renumbers them above the target's, then: the first contact in series after the
    // selection (or at its place), else the first coil by the coil rule, else every object; instances of the
    // pasted function blocks declared.
    bool PasteObjects(CNetworkWnd* target, CPlcFBDNetwork* model, int x, int y);
    // Every element moves by (dx, dy) (wire points as 16-bit halves), except the rails; every coil is put at
    // the coil point of the active network instead.
    void OffsetModelObjects(CPlcFBDNetwork* model, int dx, int dy);

    // --- main line ---
    CMasterList* GetMainLine(CNetworkWnd* network) const;
    void RebuildMainLine(CNetworkWnd* network);
    bool IsOnMainLine(CNetworkWnd* network, const CGraphObj* object) const;
    // Appends the object when it lies on the main line, then rebuilds; false without window, object or list.
    bool AddToMainLine(CNetworkWnd* network, CGraphObj* object);
    int GetMainLineRow(CNetworkWnd* network) const;
    // False for a wire of the main line.
    bool CanDeleteWire(CNetworkWnd* network, CConnection* wire) const;

    // --- queries ---
    CGraphPwrRail* GetRightRail(CNetworkWnd* network) const;
    CGraphPwrRail* GetLeftRail(CNetworkWnd* network) const;
    int CountOtherElements(CNetworkWnd* network, const CGraphObj* except) const;
    int GetCoilCount(CNetworkWnd* network) const;
    CGraphBlock* GetLowestCoil(CNetworkWnd* network, const CGraphObj* except) const;
    // Smallest column and greatest row of the contacts (or the selected calls and contacts); (-1, -1) for none.
    qe::CPoint GetContactsExtent(CNetworkWnd* network, bool selection) const;
    bool IsOnHorizontalWire(CNetworkWnd* network, CGraphBlock* block) const;
    int GetHighestRightRailColumn() const;
    int GetUsedWidth();

    // --- the ladder rules ---
    // Where the view puts a new element; `railPin` tells that the point is the left rail's pin.
    qe::CPoint GetNewElementPoint(bool coilMode, bool seriesMode, bool& railPin);
    // Wires a just-placed element in series (mode 1) or parallel (0); a refusal removes the element and
    // reports 197 or 112.
    bool InsertWithWiring(CNetworkWnd* network, CGraphBlock* element, int mode);
    bool InsertSeries(CGraphBlock* element);
    bool InsertParallel(CGraphBlock* element);
    bool InsertParallelCoil(CGraphBlock* coil);
    bool InsertCoil(CGraphBlock* coil);
    // Checks every selected object first: nothing is deleted when one refuses (a main-line wire, the main-line
    // coil beside a second coil). Then contacts and calls are bridged, the last coil too, other coils lose
    // their wires, operand boxes go, wires go; objects an earlier step deleted are skipped.
    bool DeleteSelection();
    // The view's Delete key: DeleteSelection.
    bool DeleteSelectionByRules(bool& handled) override
    {
        handled = true;
        return !m_selection.empty() && DeleteSelection();
    }
    // With a coil in the network, a new wire is not joined to the wire into the right rail or out of a coil.
    bool JoinConnectionAt(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire) override;
    // Whether the last refused parallel insertion found nothing usable selected.
    bool NothingUsableSelected() const { return m_nothingSelected; }

    // The message shown for a refused insertion (the document shows it in a box; tests record it).
    std::function<void(unsigned id)> ShowMessage;

    // Measuring and rendering go to the view's context, or to the measure context while there is no view.
    qe::CDC* GetDC() override;
    void ReleaseDC(qe::CDC* dc) override;

private:
    // Input and output pins the rules wire an element by.
    CGraphPin* ElementInput(CGraphBlock* element) const;
    CGraphPin* ElementOutput(CGraphBlock* element) const;
    bool ShowsEnEno(CGraphObj* object) const;
    // Going down the junction chain from the wire (input side: at its source; output side: its destination).
    CConnection* DownJunctionChain(CConnection* wire, bool inputSide) const;
    // The branch end for one object: its wire and its point (input side near the destination).
    bool BranchEnd(CGraphBlock* object, bool start, CConnection*& wire, qe::CPoint& point) const;
    // A new wire from `start` on the wire at the point, routed to the pin, finished there.
    bool MakeBranch(CNetworkWnd* network, CConnection* onWire, qe::CPoint at, CGraphPin* pin, bool toPin);
    // Removes the block, joining its input and output wires into one; the two wires that went are appended.
    void Bridge(CNetworkWnd* network, CGraphBlock* block, std::vector<CGraphObj*>& deleted);
    CConnection* NewWire(CNetworkWnd* network, CGraphPin* from, CGraphPin* to);

    std::unordered_map<const CNetworkWnd*, std::unique_ptr<CMasterList>> m_mainLines;
    CLDScaleProvider* m_scale = nullptr;
    bool m_oldGridSize = false;
    bool m_resolve = true;
    bool m_nothingSelected = false;
    bool m_railsForNew = false;
    int m_importing = 0;
};
