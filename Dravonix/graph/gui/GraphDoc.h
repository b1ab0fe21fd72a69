#pragma once
// CGraphDoc, the document base of the graphic editors (FBD, LD, LD2, SFC): a POU document that owns the
// editing engine, passes the views' operations on to it adding its own duties (the modified flag with an undo
// snapshot per change, update hints to the views), writes the diagram into the POU's body and asks before a
// modified document closes. The derived documents make their engine, open the POU and parse its body.
//
// What it asks of the shell goes through a few virtual hooks (the frame's message box and messages, the
// project's read-only state and file form, the variables part's working copy), so that tests stand in for
// them. Internal faults are reported with the source name "GraphDoc"; the operation answers 0, false or null.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/shell/gui/DocumentBases.h"

class CPlcFBDCode;
class CPlcProgram;

// What a nested SFC action or transition document asks of the SFC document that opened it.
class CSfcParentIntf {
public:
    virtual ~CSfcParentIntf() = default;
    // The steps that use the action (the list is emptied first).
    virtual void ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps) = 0;
    // One of several steps chosen by the user; empty when none was.
    virtual std::wstring ChooseStep(const std::vector<std::wstring>& steps) = 0;
};

class CGraphDoc : public CPOUDocument, public CGraphManagerDocIntf {
public:
    CGraphDoc() = default;
    // The engine deletes its networks and goes.
    ~CGraphDoc() override;

    // The derived document's engine; the document becomes its document callback.
    void SetEngine(std::unique_ptr<CGraphManager> engine);
    CGraphManager* GetEngine() const { return m_engine.get(); }

    // --- framework operations ---
    // The base's flag (WM_DOC_MODIFIED once, when the document becomes modified), then an undo snapshot on
    // every call with true.
    void SetModifiedFlag(bool modified) override;
    // How many edits the document took since it opened (every change marked modified, undo and redo too).
    unsigned GetEditCount() const { return m_editCount; }
    bool OnNewDocument() override;
    // The save question: Yes saves, No puts the variables' working copy back and drops the changes, Cancel
    // keeps the document open (false). A read-only or debugging project is not asked. Where the close cannot
    // be stopped only Yes and No are offered.
    bool OnSaveModified() override;
    // The Save command.
    bool Save() override;
    // The Save command is offered: modified and the project not read-only.
    bool CanSave() const;
    void SetCloseCannotAbort(bool on) { m_closeCannotAbort = on; }

    // --- saving ---
    void OnFileSave();
    // With a modified POU: the engine writes the body; on success hint 19 and not modified, then the
    // variables' fresh working copy, the POU's date and WM_POU_SAVED. A failed write is reported and changes
    // nothing else (the document stays modified). False when nothing was written.
    bool SaveBodyToPou();
    // An undo (or redo) step: the views replace all networks (hint 3), the document is modified without a
    // new snapshot and retitled. False when there was no step.
    bool ApplyUndo(bool undo, bool parse);
    bool NeedsSave() const { return IsModified(); }

    // --- networks, passed on with the document's duties ---
    CNetworkWnd* AddNetwork(void* parent, int insertKind, int width, int height);
    bool DeleteNetwork(CNetworkWnd* network);
    // Hint 21 when the active network changes.
    bool SetActiveNetwork(CNetworkWnd* network, const qe::CRect* rect = nullptr);
    bool RemoveBlock(CNetworkWnd* network, CGraphBlock* block, bool cleanUp, int mark);
    bool AddConnection(CNetworkWnd* network, CConnection* wire, int flag);
    bool RemoveConnection(CNetworkWnd* network, CConnection* wire, int cleanUp, int mark);
    bool AddCrossConnection(CNetworkWnd* network, CCrossConnection* junction, int flag);
    bool FinishConnection(CConnection* wire, const ConnectionEnd& end);
    void CleanupNetwork(CNetworkWnd* network);
    // Hint 4 when the engine validated the network.
    void ValidateNetwork(CNetworkWnd* network);
    // Broken wires (error bit) go, from the last; true and, with mark, modified when one went.
    bool DeleteBrokenWires(CNetworkWnd* network, bool mark);
    // The block's free pins offered to every wire end lying on them, then wires made to touching pins of the
    // other blocks. Whether a wire end was attached.
    bool AutoConnectBlock(CNetworkWnd* network, CGraphBlock* block);
    bool AttachPinToWireEnd(CGraphPin* pin, CConnection* wire);
    // A new wire between each free pin of the block and a free pin of the other at the same grid point.
    bool ConnectTouchingPins(CGraphBlock* block, CGraphBlock* other, bool& made);
    // Hint 20 after the engine selected.
    void SelectInRect(const qe::CRect& rect, int clearFirst);
    bool CopyNetwork(CNetworkWnd* network, bool cut);
    bool CopySelection(bool cut);
    void SetOwnerInterface(CGraphViewIntf* owner) { m_ownerIntf = owner; }
    // A new list (owned by the caller) of the POU's local variables in the variables part's row order; with
    // context, a method's list goes on with its function block's variables.
    CPlcObjList* GetLocalSymbols(bool withContext);
    std::wstring GetPouTypeName() const;
    // Instance names of function blocks, names of variable boxes and labels in use (true without an engine).
    bool IsNameUsed(const std::wstring& name, CNetworkWnd* network) const;
    // The connection point at a grid point of the network, into the document's end record.
    bool HitConnectPoint(CNetworkWnd* network, int x, int y);
    const ConnectionEnd& GetConnectEnd() const { return m_connectEnd; }
    // A function block POU's first unnamed instance in the variables gets the name.
    void NameUnnamedInstance(CPlcObject* pou, const std::wstring& name);
    // The compiler's literal reader takes the text.
    static bool IsConstant(const std::wstring& text);
    // The name is a local variable whose type is not the given one.
    bool IsLocalOfOtherType(const std::wstring& name, const std::wstring& typeName) const;
    // Every block of every network back to state 0 and laid out again (live display ended).
    void ClearLiveValues();
    // A nested SFC action or transition document passes these on to its chart's document; others answer
    // nothing.
    void SetSfcParent(CSfcParentIntf* parent) { m_sfcParent = parent; }
    void ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps);
    std::wstring ChooseStep(const std::vector<std::wstring>& steps);

    // --- CGraphManagerDocIntf ---
    bool IsReadOnly() const override { return CPOUDocument::IsReadOnly(); }
    void DeclareInstance(const std::wstring& typeName, const std::wstring& name) override;
    bool IsXmlProject() const override;
    void ReportParseError(const std::wstring& text) override;

    // The extension names the single-file XML project form (case ignored).
    static bool IsXmlProjectExt(const std::wstring& ext, const std::wstring& xmlExt);

protected:
    // --- what the shell gives (overridden by tests) ---
    // Yes/No(/Cancel) question; answers qe::shell::kIdYes, kIdNo or kIdCancel.
    virtual int AskSaveChanges(const std::wstring& text, bool cancelAllowed);
    virtual bool IsProjectReadOnly() const;
    virtual std::wstring ProjectExt() const;
    virtual void ShowError(const std::wstring& text);
    // The variables part: its POU, a fresh working copy, the copy put back.
    virtual CPlcProgram* VarsPou() const;
    virtual bool TakeVarsWorkingCopy();
    virtual bool StoreVarsWorkingCopy();
    void SendHint(int hint, void* data);

private:
    std::unique_ptr<CGraphManager> m_engine;
    ConnectionEnd m_connectEnd;
    CGraphViewIntf* m_ownerIntf = nullptr;
    CSfcParentIntf* m_sfcParent = nullptr;
    bool m_closeCannotAbort = false;
    bool m_applyingUndo = false;
    unsigned m_editCount = 0;
    wxDECLARE_DYNAMIC_CLASS(CGraphDoc);
};
