#pragma once
// The editing engine behind one graphic document (`CGraphManager`): it owns the networks of a POU body in
// display order with their three object lists (blocks, wires, junctions), the selection, the active network,
// its own copy of the graphic settings, the diagram font and grid cell, and the grid bitmap. Objects, network
// windows and hit windows reach it through CGraphViewIntf; it hands their events on to the view
// (CGraphManagerViewIntf) and reports to the document (CGraphManagerDocIntf). Each editor derives its engine
// (FBD, LD, LD2, SFC) and answers its kind.
//
// The engine measures its font through a drawing context it is handed (the view's back buffer on screen);
// until one is handed it measures with the fixed-pitch model of the recording device, so that geometry is
// exact in tests. Internal inconsistencies (null networks, objects or lists) are reported with the source
// name "GraphManager"; the operation then answers null, 0 or false and changes nothing.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/graph/NetworkText.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/shell/core/BitmapEx.h"

class CPlcFBDCode;
class CPlcFBDConnection;
class CPlcFBDElement;
class CPlcFBDNetwork;
class CPlcObjList;
class CPlcProgram;
namespace qe {
class Profile;
}

// Where AddNetwork puts a new network.
enum GraphInsertKind : int {
    GRAPHINSERT_TOP = 0,
    GRAPHINSERT_BEFORE_ACTIVE = 1, // at the active network's place (the top without one)
    GRAPHINSERT_AFTER_ACTIVE = 2,  // right after the active network (the end without one)
    GRAPHINSERT_END = 3,           // and any other value
};

class CGraphManager : public CGraphViewIntf {
public:
    // The settings get their defaults and are loaded from the profile (the application's when null), then the
    // font is made from them. The format names are the editor's clipboard formats (the second may be empty).
    CGraphManager(std::wstring formatName, std::wstring secondFormatName, qe::Profile* profile = nullptr);
    ~CGraphManager() override;
    CGraphManager(const CGraphManager&) = delete;
    CGraphManager& operator=(const CGraphManager&) = delete;

    // --- object lists of a network (null or 0 for a null or foreign network or an index out of range) ---
    CNetworkWnd* GetNetworkAt(int index) const;
    int GetBlockCount(CNetworkWnd* network) const;
    CGraphBlock* GetBlock(CNetworkWnd* network, int index) const;
    CGraphBlockList* GetBlockList(CNetworkWnd* network) const;
    int GetConnectionCount(CNetworkWnd* network) const;
    CConnection* GetConnection(CNetworkWnd* network, int index) const;
    CConnectionList* GetConnectionList(CNetworkWnd* network) const;
    int GetCrossConnectionCount(CNetworkWnd* network) const;
    CCrossConnection* GetCrossConnection(CNetworkWnd* network, int index) const;
    CCrossConnectionList* GetCrossConnectionList(CNetworkWnd* network) const;

    // --- networks ---
    // Makes a network with its three lists (width 0, height 0: the default size) and places it by the insert
    // kind; arrange exactly 1 shows it and has the view arrange, otherwise its number stays 0. The first
    // network becomes the active one. Null without a view callback or when the window cannot be made.
    virtual CNetworkWnd* AddNetwork(void* parent, int insertKind, int width, int height, int arrange, bool headerShown);
    // Drops the network's objects from the selection, forgets it as active or as the network under
    // construction, then destroys its lists with their objects and the window. True for null; false when the
    // network is not the engine's.
    virtual bool DeleteNetwork(CNetworkWnd* network);
    int IndexOfNetwork(const CNetworkWnd* network) const;
    CNetworkWnd* FindNetworkByNumber(int number) const;
    // The label of network index into text; false when there is no such network.
    bool GetNetworkLabel(std::wstring& text, int index) const;
    // The network's first label block.
    CGraphBlock* FindLabelBlock(CNetworkWnd* network) const;
    int GetNetworkCount() const { return static_cast<int>(m_networks.size()); }
    const std::vector<CNetworkWnd*>& GetNetworkList() const { return m_networks; }
    // Network i (display order) gets number first + i.
    void RenumberNetworks(int first);
    // "3" marks network 3 in error; "3$FB:T1" selects the object FB:T1 of network 3 and marks it in error.
    // The network, or null.
    CNetworkWnd* GotoIdentity(const std::wstring& text);
    // Nothing when the index is not below the count; a negative index moves the network to the end.
    void MoveNetwork(CNetworkWnd* network, int index);
    // The previous active network loses its focus frame and header selection, the new one gets the frame
    // (null only clears). Both are drawn again. Always true.
    bool SetActiveNetwork(CNetworkWnd* network, const qe::CRect* rect = nullptr);
    CNetworkWnd* GetActiveNetwork() const { return m_active; }
    CNetworkWnd* GetNetworkUnderConstruction() const { return m_underConstruction; }
    void SetNetworkUnderConstruction(CNetworkWnd* network) { m_underConstruction = network; }
    // The smallest column and the largest row of the blocks' positions (rails and labels left out), from
    // (-1, -1).
    qe::CPoint GetBlocksExtent(CNetworkWnd* network) const;
    // The network numbered by the text before a "$" that stands after the first character, else by the
    // whole text; null for an empty text.
    CNetworkWnd* FindNetworkByText(const std::wstring& text) const;

    // --- blocks, wires and junctions of a network ---
    bool AddBlock(CNetworkWnd* network, CGraphBlock* block, bool renumber);
    // The block leaves the selection and the view's references before the list destroys it.
    bool RemoveBlock(CNetworkWnd* network, CGraphBlock* block, bool cleanUp);
    bool AddConnection(CNetworkWnd* network, CConnection* wire, bool renumber);
    bool AddCrossConnection(CNetworkWnd* network, CCrossConnection* junction, bool renumber);
    virtual int TypeFromPrefix(const std::wstring& prefix) const;
    // The block "prefix:reference" names in the network: a function block by instance name, the other kinds
    // by number. Null for an empty reference or one with an empty part around its first ':'.
    virtual CGraphObj* FindObjectByRef(CNetworkWnd* network, const std::wstring& reference);
    // Wires of state 4 whose end points coincide go; junctions with fewer than two wires go, those with two
    // have their wires merged into one and go; then every wire and junction is validated.
    virtual void CleanupNetwork(CNetworkWnd* network);

    // --- wires and junctions (null network: the wire's own) ---
    // Detaches the wire from its junctions, takes it out of the selection and the view's references, deletes
    // it (the rest renumbered); cleanUp exactly 1 then tidies the network.
    bool RemoveConnection(CNetworkWnd* network, CConnection* wire, int cleanUp);
    // Deletes the junction (its wires lose that end); the rest renumbered.
    bool RemoveCrossConnection(CNetworkWnd* network, CCrossConnection* junction);
    CConnection* FindConnectionAt(CNetworkWnd* network, int x, int y) const;
    // Also puts the wire into the selected drawing state.
    CConnection* PickConnectionAt(CNetworkWnd* network, int x, int y);
    SEGMENT* FindSegmentAt(CNetworkWnd* network, int x, int y) const;
    CCrossConnection* FindCrossConnectionAt(CNetworkWnd* network, int x, int y) const;
    // An orthogonal route between the points, taken from the first unless the second lies left of or above
    // it; a zero-length request changes nothing. True.
    bool AddSegment(CConnection* wire, int x1, int y1, int x2, int y2);
    bool RemoveSegment(CNetworkWnd* network, CConnection* wire, SEGMENT* segment);
    bool MoveSegment(CConnection* wire, SEGMENT* segment, int x1, int y1, int x2, int y2);
    // A wire begun at the record's object (a pin already wired refuses); drawn state, not yet in a list.
    CConnection* StartConnection(CNetworkWnd* network, const ConnectionEnd& end);
    // Ends the wire at the record: a wire that cannot be completed is deleted (false) and leaves nothing
    // behind; otherwise it is joined into the network (JoinConnectionAt).
    bool FinishConnection(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire, const ConnectionEnd& end);
    // Attaches the wire's ends that are junctions or wires (a wire is cut and a junction placed there) and
    // adds the wire to the network.
    virtual bool JoinConnectionAt(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire);
    // The connection point at a grid point: a junction with room, a free pin, a wire with both ends attached.
    bool HitConnectPoint(CNetworkWnd* network, int x, int y, ConnectionEnd& end);
    // Every wire of the block's pins follows its pin's grid point.
    bool RerouteBlockWires(CGraphBlock* block);

    // --- lookups, names and numbers ---
    CGraphBlock* FindBlockByIdentity(const std::wstring& identity) const;
    CGraphBlock* FindBlockByText(CNetworkWnd* network, const std::wstring& text) const;
    CGraphBlock* FindBlockByNumber(CNetworkWnd* network, int number) const;
    CGraphBlock* FindFirstErrorBlock(CNetworkWnd* network) const;
    // Instance names of function blocks, names of variable boxes and labels, compared exactly.
    bool IsNameUsed(const std::wstring& name, bool skipUnderConstruction, CNetworkWnd* network) const;
    // T -> T (free), T_0, T_1 ...; T_5 -> at least T_6; T_ -> T_1; T_x -> T_x_1.
    std::wstring MakeUniqueName(const std::wstring& name) const;
    // Block i gets firstBlock + i (a function block a unique instance name while copies rename), wire i
    // firstWire + i, junction i firstJunction + i.
    void RenumberNetworkObjects(CNetworkWnd* network, int firstBlock, int firstWire, int firstJunction);
    // 0 when there are none; function blocks and labels do not count.
    int GetMaxBlockNumber(CNetworkWnd* network) const;
    int GetMaxConnectionNumber(CNetworkWnd* network) const;
    int GetMaxCrossConnectionNumber(CNetworkWnd* network) const;

    // --- selection ---
    bool AddToSelection(CGraphObj* object);
    bool RemoveFromSelection(CGraphObj* object);
    int GetSelectionCount() const { return static_cast<int>(m_selection.size()); }
    CGraphObj* GetSelected(int index) const;
    // For a pin: whether its block is selected.
    bool IsObjectSelected(CGraphObj* object) const;
    // Deselects in order (wires and junctions lose their selection, blocks their whole state) and empties it.
    virtual void ClearSelection();
    // Blocks, wires (drawn selected) and junctions lying wholly in the pixel rectangle join the selection;
    // clearFirst exactly 1 clears it first.
    void SelectInRect(CNetworkWnd* network, const qe::CRect& rect, int clearFirst);
    // Copy support: the smallest column and row over the selected blocks' positions and wires' points becomes
    // every selected object's origin; ResetSelectionOrigin puts (0, 0) back.
    void SetSelectionOrigin();
    void ResetSelectionOrigin();
    // Objects outside the selection that selected objects are wired to get export flag 0, so that a copy
    // names nothing outside it; RestoreWireMarks sets them back to 1.
    void MarkOuterWires();
    void RestoreWireMarks();
    // Trigger and breakpoint marks (bits 0 to 2), or the execution position (bit 3), cleared from every
    // network and block; the headers and blocks that had them are drawn again.
    void ClearTriggerMarks();
    void ClearPositionMarks();

    // --- drawing aids and callbacks ---
    // Two by two cells in BkgndGridColor with GridColor dots at (0, 0), (cell, 0), (cell, cell), (0, cell).
    void BuildGridBitmap(qe::CDC* dc);
    void SetViewCallback(CGraphManagerViewIntf* view) { m_view = view; }
    CGraphManagerViewIntf* GetViewCallback() const { return m_view; }
    void SetDocCallback(CGraphManagerDocIntf* doc) { m_doc = doc; }
    CGraphManagerDocIntf* GetDocCallback() const { return m_doc; }
    void SetNetworkFactory(CNetworkFactory* factory) { m_factory = factory; }
    // The context fonts are measured in (not owned; null: the fixed-pitch model).
    void SetMeasureContext(qe::CDC* dc) { m_measureDC = dc; }

    // --- engine state ---
    // Destroys every network with its objects and empties the selection.
    virtual void DeleteAllNetworks();
    void SetPlcProgram(CPlcProgram* program) { m_program = program; }
    CPlcProgram* GetPlcProgram() const { return m_program; }
    // The declarations of the POU as text (empty without a POU).
    void GetProgramListing(std::wstring& text) const;
    void GetProgramName(std::wstring& text) const;
    // Clears the network's error mark and the error bit of its blocks.
    void ClearNetworkErrors(CNetworkWnd* network);
    void SetGridView(bool on) { m_settings.m_gridView = on; }
    // (GridWidth, 12); LD2 answers (10, 2).
    virtual qe::CSize GetDefaultNetworkSize() const;
    // The diagram font of that size (tenths of a point) and face; its measured text height becomes the cell.
    void SetFont(int size, const std::wstring& faceName);
    int GetTextHeight() const { return m_textHeight; }
    // Types 2, 3, 10 and 24 (calls and operators).
    bool IsEnabBlock(const CGraphObj* object) const;
    // Types 2 to 5, 10 to 12, 23 and 24.
    virtual bool IsFbdBlock(const CGraphObj* object) const;
    // Removes every block but one label (the last one found), then every wire and junction.
    void ClearNetwork(CNetworkWnd* network);
    // The Delete key under an editor's own deletion rules (the ladder's): `handled` tells that the engine has
    // such rules; the answer whether anything was deleted. The base has none.
    virtual bool DeleteSelectionByRules(bool& handled)
    {
        handled = false;
        return false;
    }
    CGraphicSettings& GetSettings() { return m_settings; }
    const CGraphicSettings& GetSettings() const { return m_settings; }
    const std::wstring& GetFormatName() const { return m_formatName; }
    const std::wstring& GetSecondFormatName() const { return m_secondFormatName; }
    bool GetCopyRename() const { return m_copyRename; }
    void SetCopyRename(bool on) { m_copyRename = on; }

    // --- model hand-off (GraphManagerModel.cpp) ---
    // The model code of every network written in the project's form (XML for a single-file XML project,
    // ladder for an LD POU) into text; false (text empty) when no code could be built.
    virtual bool SaveBody(std::wstring& text);
    // A new code parsed from the text (FBD and LD forms by the editor kind; null for the others), owned by the
    // caller; with report the parser's error text goes to the document.
    virtual CPlcFBDCode* ParseBody(const std::wstring& text, bool report);
    // Parses the text and appends a network for every model network; false for an empty or unreadable text.
    virtual bool LoadBody(const std::wstring& text, void* parent);
    // A new code with one model network per network (null entries skipped), in order.
    virtual CPlcFBDCode* BuildCodeModel(const std::vector<CNetworkWnd*>& networks);
    // The model network of one network (FBD and LD): header, every block's element, junctions, wires. The
    // wires are numbered from 1 first (the model reads wire 0 on a junction side as none).
    virtual CPlcFBDNetwork* BuildNetworkModel(CNetworkWnd* network);
    // A new network filled from the model network (FBD and LD networks only; others are passed over).
    virtual CNetworkWnd* ImportNetwork(CPlcFBDNetwork* model, void* parent, int paste, int insertKind);
    // Clears the network (one label stays) and creates its objects, resolves the wires, validates it and
    // takes the model's label.
    virtual void FillNetworkFromModel(CNetworkWnd* network, CPlcFBDNetwork* model);
    // The block of a model element, loaded and added to the network (number kept); null when the kind has no
    // block or the block does not load. Its error bit follows the element's validity.
    virtual CGraphBlock* CreateBlock(CNetworkWnd* network, CPlcFBDElement* element, bool flag);
    // Every wire and junction of the network checks its ends (a wire with an open end is broken, a junction
    // with fewer than two wires too). False for no network.
    virtual bool ValidateNetwork(CNetworkWnd* network);
    // The wires' own rule (ValidateNetwork of this class), then the model network's verdict: every wire and
    // junction whose model element is invalid is marked broken. For the FBD and LD engines; false for no
    // network or when no model could be built.
    bool ValidateNetworkWithModel(CNetworkWnd* network);
    // The empty block of a type (the kinds; the base makes none).
    virtual CGraphBlock* NewBlock(int type);
    // Block types handed to the model (FBD kinds; rails, contacts and coils too in a ladder).
    static bool IsModelBlockType(int type, bool ladder);
    // A comment block at the point loaded from a temporary element ("Comment" when the text is empty).
    CGraphBlock* CreateComment(CNetworkWnd* network, int x, int y, const std::wstring& text, int width, int height,
                               void* modelLink);
    // A label block at the point, loaded from a temporary model label.
    CGraphBlock* InsertLabel(CNetworkWnd* network, int x, int y);
    // Binds both ends of a loaded wire: a junction side by the junction's identity and side name, a pin by its
    // block's identity and name. An end naming nothing there stays open (the wire is then broken).
    bool ResolveWireEnds(CNetworkWnd* network, CConnection* wire, const CPlcFBDConnection& model);
    // Binds one end (start or not) to the named pin of the block; false when the block has no such pin.
    virtual bool ResolveConnectionEnd(CConnection* wire, CGraphBlock* block, bool start, const std::wstring& pin);
    // The network text of the networks in the editor's snapshot form (FBD: an XML document with an "FBD" root;
    // LD: the text networks back to back); false for other kinds.
    virtual bool SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text);
    // The same for one network; true and nothing written for a null network.
    bool SerializeNetwork(CNetworkWnd* network, std::wstring& text);

    // --- undo list and clipboard ---
    // The text of every network pushed onto the undo list; false when it cannot be written.
    bool PushUndoSnapshot();
    // The next older (undo) or newer snapshot parsed (with parse; errors reported); null when there is none or
    // it does not parse.
    CPlcFBDCode* TakeUndoSnapshot(bool undo, bool parse);
    CUndoStringList& GetUndoList() { return m_undo; }
    CClipboardData& GetClipboardData() { return m_clipboard; }
    // The network's text on the clipboard as a whole network (copies rename, cuts keep their instance names).
    virtual bool CopyNetwork(CNetworkWnd* network, bool cut);
    // The selected objects' elements in the selection envelope on the clipboard (an empty selection copies
    // nothing and answers true).
    virtual bool CopySelection(bool cut);
    virtual bool CanPaste() const;
    // The clipboard's objects placed with their top-left corner at a grid point of the network (the FBD
    // engine's); false when nothing was pasted.
    virtual bool PasteAt(CNetworkWnd* target, int x, int y)
    {
        (void)target, (void)x, (void)y;
        return false;
    }
    // The network pixels the clipboard's objects take when PasteAt places them at the grid point (0, 0); empty
    // when the clipboard holds none (or the engine does not paste at a point).
    virtual qe::CRect PasteBounds() { return {}; }
    // Reads the clipboard; its whole-network flag (false when nothing readable is there).
    virtual bool ClipboardHoldsNetwork();
    // The clipboard's whole network inserted (before the active network when its header is selected, else at
    // the end) with a unique label and, on copies, fresh instance names; instances are declared.
    virtual bool PasteNetwork(void* parent);
    virtual bool InsertNetworkFromCode(CPlcFBDCode* code, void* parent);
    // The text of the first selected object when a POU is set; empty otherwise.
    std::wstring GetFirstSelectedText() const;

    // --- CGraphViewIntf ---
    void OnHeaderClick(CNetworkWnd*, qe::CPoint) override;
    void OnHeaderDblClick(CNetworkWnd*, qe::CPoint) override;
    void ShowNetworkMenu(CNetworkWnd*, qe::CPoint) override;
    void OnGridLButtonUp(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    void OnGridRButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    void OnGridLButtonDown(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    void OnGridLButtonDblClk(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    void ShowGridMenu(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    void OnGridKeyDown(CNetworkWnd*, CNetworkGrid*, unsigned key) override;
    void OnGridMouseMove(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    bool SetGridCursor(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    bool CanDrop(CNetworkWnd*, CNetworkGrid*, qe::CPoint) override;
    bool DropObject(CNetworkWnd*, CNetworkGrid*, CPlcObject*, qe::CPoint) override;
    void OnDropLeave(CNetworkWnd*, CNetworkGrid*) override;
    void OnBlockLButtonUp(CGraphBlock*, qe::CPoint screen) override;
    void OnBlockLButtonDown(CGraphBlock*, qe::CPoint blockWindow) override;
    void OnBlockLButtonDblClk(CGraphBlock*, qe::CPoint blockWindow) override;
    void OnBlockContextMenu(CGraphBlock*, qe::CPoint screen) override;
    void OnBlockNotify(CGraphBlock*, int code) override;
    int OnBlockSetCursor(CGraphBlock*, CGraphPin*) override;
    void ShowObjectTip(CGraphObj*, qe::CPoint screen) override;
    const qe::CBitmap& GetGridBitmap() const override { return m_gridBitmap; }
    const qe::CFont* GetEngineFont() const override { return &m_font; }
    qe::CSize GetGridCellSize() const override { return {m_textHeight, m_textHeight}; }
    bool IsGridVisible() const override { return m_settings.m_gridView; }
    void OnNetworkResize(CNetworkWnd*, qe::CPoint screen, int modify) override;
    const qe::CFont* GetFont() const override { return &m_font; }
    double GetZoom() const override { return 1.0; }
    int GetFontDim() const override { return m_settings.m_fontDim; }
    std::wstring GetFontName() const override { return m_settings.m_fontName; }
    int GetOperatorBitmapId(CGraphObj*) override;
    void GetObjectText(std::wstring& text, const std::wstring& identifier) override;
    qe::CDC* GetDC() override;
    void ReleaseDC(qe::CDC*) override;
#define QE_GRAPH_COLOR_GETTER_IMPL(name, member)                                                                       \
    std::uint32_t name() const override                                                                                \
    {                                                                                                                  \
        return m_settings.member;                                                                                      \
    }
    QE_GRAPH_COLOR_GETTERS(QE_GRAPH_COLOR_GETTER_IMPL)
#undef QE_GRAPH_COLOR_GETTER_IMPL
    std::uint32_t TintColor(std::uint32_t color) const override;
    const void* GetActionIcon() const override
    {
        return nullptr;
    }

protected:
    struct NetworkEntry {
        std::unique_ptr<CNetworkWnd> window;
        std::unique_ptr<CGraphBlockList> blocks;
        std::unique_ptr<CConnectionList> wires;
        std::unique_ptr<CCrossConnectionList> junctions;
    };
    const NetworkEntry* Entry(const CNetworkWnd* network) const;
    // Takes out of the selection every object of the network (blocks, their pins, wires, junctions).
    void DropNetworkFromSelection(CNetworkWnd* network);
    // Destroys the lists with their objects (the wires' ends let go first; blocks and junctions before the
    // wires, so that pins and junctions detach from living wires) and the window.
    void DestroyNetworkEntry(NetworkEntry& entry);
    qe::CDC& MeasureContext();
    void ClearMarks(std::uint32_t bits);
    // What MarkOuterWires cleared.
    std::vector<CGraphObj*> m_unexported;

    // The model network's blocks (list by list), junctions and wires added to the network, wire ends bound.
    void ImportModelObjects(CNetworkWnd* network, const CPlcFBDNetwork& model);
    // Loaded wires and the model wires they came from, while a network fills.
    void ImportConnections(CNetworkWnd* network, const CPlcFBDNetwork& owner,
                           std::vector<std::pair<CConnection*, const CPlcFBDConnection*>>& made);
    void ImportCrossConnections(CNetworkWnd* network, const CPlcObjList& junctions);
    void ImportObjectList(CNetworkWnd* network, const CPlcObjList& elements, bool variables);

    CUndoStringList m_undo;
    CClipboardData m_clipboard;
    bool m_copyRename = true;
    void* m_printJob = nullptr;
    CGraphicSettings m_settings;
    CBitmapEx m_gridBitmap;
    qe::CFont m_font;
    int m_textHeight = 0;
    CPlcProgram* m_program = nullptr;
    std::vector<CNetworkWnd*> m_networks;
    std::unordered_map<const CNetworkWnd*, NetworkEntry> m_entries;
    CGraphManagerViewIntf* m_view = nullptr;
    CGraphManagerDocIntf* m_doc = nullptr;
    std::vector<CGraphObj*> m_selection;
    CNetworkWnd* m_active = nullptr;
    CNetworkWnd* m_underConstruction = nullptr;
    std::wstring m_formatName;
    std::wstring m_secondFormatName;
    CNetworkFactory* m_factory = nullptr;
    qe::CDC* m_measureDC = nullptr;
    std::unique_ptr<qe::CDC> m_fixedPitchDC;
};
