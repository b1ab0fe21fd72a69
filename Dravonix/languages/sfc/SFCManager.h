#pragma once
// The editing engine of the SFC editor (`CSFCManager`): the graphic framework's engine for networks of steps,
// transitions and jumps. It turns network windows into the model's SFC networks and back (the POU body is the
// text `CPlcSFCCode::SerializeSFC` writes and `CPlcSFCCode::Deserialize` reads), keeps the chart's action and
// transition code objects, copies and pastes selections under "ClpSFCObj", parses undo snapshots and decides
// which deletions are allowed. It is also the model's parsing result of the chart, so that the model writes
// the body from the engine directly.
//
// Model wire ends name the object ("ACT:Fill") and the pin ("O1"); a loaded wire end lies on that pin's grid
// point (step input (x, y), output (x, y + 5); transition pins in their columns on rows y and y + 3; jump
// (x, y)), where the attach finds the pin. Wires are numbered from 1 in the model (0 is "no wire").
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/graph/GraphManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

class CPrjManager;
class CPlcProgram;
class CSFCGraphAction;
class CSFCGraphBlock;
class CSFCGraphTransition;

class CSFCManager : public CGraphManager, public CPlcSFCParsingResult {
public:
    static constexpr const wchar_t* kClipboardFormat = L"ClpSFCObj";

    explicit CSFCManager(qe::Profile* profile = nullptr);
    ~CSFCManager() override;

    // --- owner interface of the SFC objects ---
    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_SFC; }
    // A square of the character height plus 2 pixels (the view's or printer's cell when one is linked).
    qe::CSize GetGridCellSize() const override;
    void SetCellSizeSource(const qe::CSize* cell) { m_linkedCell = cell; }
    const void* GetActionIcon() const override { return &m_nIcon; }
    const void* GetPCodeIcon() const { return &m_pIcon; }

    // --- the model's parsing result: the chart ---
    // A new model code built from the networks (the previous one is deleted).
    CPlcSFCCode* GetSFCCode() override;
    CPlcObjList& GetActions() override { return m_actions; }
    CPlcObjList& GetTransitions() override { return m_transitions; }

    // --- body ---
    // The FBD and LD builders answer nothing here.
    CPlcFBDCode* BuildCodeModel(const std::vector<CNetworkWnd*>&) override { return nullptr; }
    CPlcFBDNetwork* BuildNetworkModel(CNetworkWnd*) override { return nullptr; }
    CPlcFBDCode* ParseBody(const std::wstring&, bool) override { return nullptr; }
    // The model network of a network window (null: program error).
    CPlcSFCNetwork* BuildSfcNetworkModel(CNetworkWnd* network);
    // The body in the project's form (XML in a single-file XML project).
    bool SaveBody(std::wstring& text) override;
    // The networks of the text appended under parent (the code objects stay with the document); false for
    // an empty or unreadable text or a network whose objects do not load (GetLastError tells why).
    bool LoadBody(const std::wstring& text, void* parent) override;
    bool DeleteNetwork(CNetworkWnd* network) override;
    void DeleteAllNetworks() override;
    // LoadBody and the code objects taken over into the engine's lists (what the SFC document does).
    bool OpenBody(const std::wstring& text, void* parent);
    // Takes the result's action and transition code objects over (its lists are emptied).
    void TakeOverCode(CPlcSFCParsingResult& result);
    // Deserialize of the text with the edited program; with showErrors a parse error goes to the document.
    CPlcSFCParsingResult* ParseText(const std::wstring& text, bool showErrors);
    // A network window after the others filled from the model network; null for no parent or no network.
    CNetworkWnd* NetworkFromModel(CPlcSFCNetwork* model, void* parent);
    // Empties the window and creates the model's steps, transitions, jumps and wires in it.
    bool FillNetwork(CNetworkWnd* network, CPlcSFCNetwork* model);
    const std::wstring& GetLastError() const { return m_lastError; }

    // --- project ---
    void SetXmlProject(bool on) { m_xmlProject = on; }
    bool IsXmlProject() const;
    void SetProjectManager(CPrjManager* manager) { m_prjManager = manager; }

    // --- lookups ---
    int TypeFromPrefix(const std::wstring& prefix) const override;
    // "ACT:Fill" (by the model's name rule), "TR:12", "J:3"; null for an identity without prefix or ':'.
    CGraphObj* FindObjectByRef(CNetworkWnd* network, const std::wstring& identity) override;
    CSFCGraphAction* FindStepByName(CNetworkWnd* network, const std::wstring& name) const;
    // The free pin at the grid point (the first block's pin there ends the search: false when it is wired).
    bool PinAtPoint(CNetworkWnd* network, int x, int y, ConnectionEnd& end);
    // The wire's end (source or destination) on the block's free pin at the end's point.
    bool ConnectWireEnd(CConnection* wire, CGraphBlock* block, bool source);
    bool AddBlockToNetwork(CNetworkWnd* network, CGraphBlock* block, bool renumber);
    // A transition or jump drawn new takes the next number after the network's own (its identity "TR:n" or
    // "J:n" is what the wires name; a transition shows its number); steps and other blocks are left alone.
    void NumberNewBlock(CNetworkWnd* network, CGraphBlock* block) const;

    // --- code objects ---
    CPlcProgram* FindCode(const std::wstring& name) const;
    bool HasCodeNamed(const std::wstring& name) const;
    bool RemoveCode(const std::wstring& name);
    bool DeleteCode(CPlcProgram* code);
    // Kind 1: the action's STEP block ("\nINITIAL_" for the initial step's N code), kind 2: TRANSITION.
    bool CodeText(CPlcProgram* code, std::wstring& out, int kind);
    // Whether a step outside the selection names the action (as N or P code).
    bool IsActionShared(const std::wstring& name) const;

    // --- selection ---
    bool SelectionHasCode() const;
    void DeleteSelectedCode();
    bool IsSelectionClosed() const;
    // Refused (false, nothing deleted) when the selection holds the initial step.
    bool DeleteSelection(bool withCode);
    bool CopySelection(bool cut) override;
    // The clipboard's selection pasted at the grid point into the network; the pasted objects end selected.
    bool PasteAt(CNetworkWnd* network, int column, int row);
    // The code objects a paste brought (under their final names), attached to the chart.
    const std::vector<std::wstring>& GetPastedCodeNames() const { return m_pastedCode; }
    // Whether a pasted code object may keep its name (the document's name check); without one every name the
    // chart's code lists do not hold is free.
    void SetCodeNameCheck(std::function<bool(const std::wstring&)> isFree) { m_codeNameFree = std::move(isFree); }
    // Who attaches a pasted code object (the document: owner, lists, tree, the transition's variable); without
    // one the engine's lists take it. False: the object is deleted.
    void SetCodeAttach(std::function<bool(CPlcProgram*, bool transition)> attach) { m_attachCode = std::move(attach); }
    // A pasted code object's name refused: the next free name of its pattern ("Act" -> "Act0", "Act3" ->
    // "Act4"), the pasted steps and code conditions following it.
    std::wstring FreeCodeName(const std::wstring& name, const std::vector<std::wstring>& taken) const;
    // Pasted step names unique in the network ("Step3" -> "Step5" beside Step3 and Step4, "Start" -> "Start0").
    bool RenamePastedSteps(CNetworkWnd* network, CPlcSFCNetwork* pasted);

    // --- snapshots ---
    bool SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text) override;
    // The next older (undo) or newer snapshot parsed; null when there is none or it does not parse.
    CPlcSFCParsingResult* LoadSnapshot(bool undo);
    // Rebuilds every network from a parsed snapshot.
    bool RebuildFromSnapshot(CPlcSFCParsingResult& result, void* parent);

    // The network's flag byte (mirrored in the model network).
    int GetNetworkFlag(const CNetworkWnd* network) const;
    void SetNetworkFlag(const CNetworkWnd* network, int flag);

private:
    // Blocks of one model list created in the network; false with m_lastError when one does not load.
    bool CreateBlocks(CNetworkWnd* network, const CPlcObjList& list, std::vector<CGraphBlock*>* made);
    struct MadeWire {
        CConnection* wire;
        CSFCGraphBlock* named[2]; // the blocks the model's ends name (source, destination)
    };
    bool CreateWires(CNetworkWnd* network, CPlcSFCNetwork* model, std::vector<MadeWire>* made);
    // Both ends of every wire on their pins, then the ends put in order by kind.
    void AttachWires(CNetworkWnd* network, const std::vector<MadeWire>& wires);
    // Wire numbers 1.. unless they already are distinct and not 0.
    void NumberWires(CNetworkWnd* network);
    int MaxNumber(CNetworkWnd* network, int type) const;
    std::wstring InitialActionName() const;
    void ForgetNetworkFlags();

    std::unique_ptr<CPlcSFCCode> m_code;
    CPlcObjList m_actions;
    CPlcObjList m_transitions;
    bool m_pasting = false;
    bool m_xmlProject = false;
    CPrjManager* m_prjManager = nullptr;
    const qe::CSize* m_linkedCell = nullptr;
    std::wstring m_lastError;
    std::vector<std::wstring> m_pastedCode;
    std::function<bool(const std::wstring&)> m_codeNameFree;
    std::function<bool(CPlcProgram*, bool)> m_attachCode;
    std::unordered_map<const CNetworkWnd*, int> m_flags;
    int m_nIcon = 901;
    int m_pIcon = 1347;
};
