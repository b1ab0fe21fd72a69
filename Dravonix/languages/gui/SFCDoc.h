#pragma once
// CSFCDoc, the document of a Sequential Function Chart POU: the graphic document with the SFC engine, which
// keeps the chart and the chart's action and transition code objects. Every code body opens in a nested
// document of the chart's own code-document manager (SFCDocManager.h), saved before the chart and closed
// before it. The document keeps the chart, the code objects, their documents, the POU's tree item and the
// POU's local variables consistent.
//
// The pseudo path "<number>.$$SFC$$" names the POU by a handle of the frame's object table (never an address);
// another path, or a number of no live program, function block or function, is read as a plain file holding
// an SFC body. Internal faults are reported with the source name "SFCDoc.cpp".
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/languages/gui/SFCDocLink.h"
#include "Dravonix/languages/sfc/SFCDocIntf.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "Dravonix/tree/core/WorkspaceObjIntf.h"
#include "os/RecordingDC.h"

class CSFCDocManager;
class CSFCGraphAction;
class CPlcSFCParsingResult;

namespace sfchint {
inline constexpr int kBodyParsed = 2;        // the parse result: views build the chart
inline constexpr int kUndoApplied = 3;       // a snapshot's parse result: views replace the chart
inline constexpr int kCodeOpened = 16;       // to a nested document that was just opened
inline constexpr int kVariableRemoved = 18;
inline constexpr int kBodySaved = 19;
inline constexpr int kReadOnly = 30;
inline constexpr int kForwardToCode = 34;
inline constexpr int kNewAction = 80;        // the new code object: views ask for its name and language
inline constexpr int kActionAttached = 81;
inline constexpr int kNewTransition = 82;
inline constexpr int kStepsChanged = 84;     // int*: the caller's value, 2 after a deletion
inline constexpr int kNameUsed = 85;
inline constexpr int kCodeOpenRename = 86;
inline constexpr int kInitialUpdate = 1100;  // bool*: whether the open loaded an object (views lay out)
} // namespace sfchint

// Strings of the SFC document and view.
namespace sfcstr {
inline constexpr unsigned kSaveChanges = 1494;     // "Save changes to '%s' ?"
inline constexpr unsigned kStepPattern = 1763;     // "Step%d"
inline constexpr unsigned kBlockNameUsed = 1764;   // "Block name already used"
inline constexpr unsigned kSfcSuffix = 1771;       // ".$$SFC$$"
inline constexpr unsigned kTransitionResult = 1781; // "Transition result"
inline constexpr unsigned kDuplicatePaste = 1783;
inline constexpr unsigned kCodeOpened = 1784;
inline constexpr unsigned kDeleteCode = 1785;
inline constexpr unsigned kCannotInsert = 1794;
inline constexpr unsigned kCannotDelete = 1795;
// The text of a string (registered on first use).
std::wstring Text(unsigned id);
} // namespace sfcstr

class CSFCDoc : public CGraphDoc,
                public CSFCDocIntf,
                public ISfcDocument,
                public CSFCDocLink,
                public CSfcParentIntf {
public:
    static constexpr const wchar_t* kSuffix = L".$$SFC$$";
    // The value of a fresh code object's language: none chosen yet.
    static constexpr int kNoLanguage = 7;

    CSFCDoc();
    ~CSFCDoc() override;
    CSFCManager* GetSFCEngine() const { return static_cast<CSFCManager*>(GetEngine()); }
    CSFCDocManager& CodeDocuments() { return *m_codeDocs; }

    // --- opening ---
    bool OnOpenDocument(const wxString& path) override;
    enum class OpenedAs { Nothing, Pou, PlainFile };
    OpenedAs GetOpenedAs() const { return m_openedAs; }
    // Whether the open found at least one chart object (the view then makes no initial step).
    bool LoadedObjects() const { return m_loadedObjects; }

    // --- code objects ---
    void NewAction() override;
    void NewTransition() override;
    bool AddActionCode(CPlcProgram* code);
    bool AddTransitionCode(CPlcProgram* code);
    // 0 free, 1 in use, 2 not a valid name, -1 without an engine.
    int CheckCodeName(const std::wstring& name, bool refusePouName) override;
    bool DeleteCode(CPlcProgram* code);
    // A pasted code object may keep the name: 0 from CheckCodeName, or the name is only a transition's
    // result variable.
    bool IsFreeForPastedCode(const std::wstring& name);
    bool FindCodeDocument(CPlcProgram* code) const;
    // The open or newly opened document of the code object (activated); null when it cannot be opened.
    wxDocument* OpenCodeDocument(CPlcProgram* code, TreeItem item);
    bool OpenCodeByName(const std::wstring& name, TreeItem item = 0);
    CPlcProgram* FindCodeByName(const std::wstring& name) const;
    // The search record's path "POU/Code[/Inner...]": the code opened and the rest handed on; false when no
    // code of the path could be opened. The view that took the result (for the tests).
    bool ShowFoundInCode(const std::wstring& path, wxView** shownIn = nullptr);
    CPlcObjList* GetActions() override;
    CPlcObjList* GetTransitions() override;

    // --- modified state and saving ---
    // Broken wires of the current network go first (without a flag); then the base (snapshot when set).
    void SetModifiedFlag(bool modified) override;
    // Whether nested code is modified; the first time the chart becomes modified and the frame is told.
    bool PropagateCodeModified();
    bool IsCodeModified() const { return m_codeModified; }
    // Set while a close that cannot be stopped asks: Yes and No only, and the answer never keeps it open.
    void SetForcedClose(bool on) { m_forcedClose = on; }
    // The save question of the chart (nested code asked first). True only when nothing modified remains
    // unless the close cannot be stopped.
    bool OnSaveModified() override;
    // Nested code saved silently, then the chart into the POU; false when nothing could be written.
    bool SaveBodyToObject();
    bool Save() override;
    // Nested documents asked and closed first (every one of them), the tree item let go, then the base.
    bool OnCloseDocument() override;
    bool OnObjectChanged(CPlcObject* object) override;
    void SetReadOnly(bool readOnly) override;

    // --- chart services of the view ---
    std::wstring NextStepName(int& counter);
    bool UndoRedo(bool undo);
    bool DeleteSelection(bool withCode);
    bool SelectionHasCode() const;
    void NotifyStepsChanged(int value);
    CSFCGraphAction* FindStep(const std::wstring& name);
    CPlcObjList* GetLocalVariableList();
    std::wstring GetObjectPath() const;
    // Steps using the action as N or P code.
    void GetActionSteps(const std::wstring& action, std::vector<std::wstring>& steps);
    bool IsActionShared(const std::wstring& action);
    // "Show step in chart" from the action's own editor: the step using the action (one of several chosen in
    // "Associations code") selected and shown in the chart's view. False when no step uses it, the choice
    // was cancelled or the chart has no view.
    bool ShowActionStep(const std::wstring& action);
    // The nested documents' open code documents, appended (depth first).
    void CollectCodeDocuments(std::vector<wxDocument*>& documents) const override;
    bool CommitToModel() override { return PropagateCodeModified(); }
    void SetTreeItem(TreeItem item);
    TreeItem GetTreeItem() const { return m_treeItem; }
    // The chart of a nested SFC code document (null for a POU's own chart).
    CSFCDoc* GetParentChart() const;
    // Sends a hint to the views and, when asked, to the project tree.
    void Notify(int hint, void* data, bool tree);

    // --- CSFCDocIntf ---
    CSFCGraphBlock* FindElement(const std::wstring& name) override;
    CGraphBlockList* GetBlockList(CNetworkWnd* network) override;
    CPlcObject* GetPou() override { return GetPLCObject(); }
    std::wstring GetPouName() override;
    CPlcObjList* MakeLocalVarList() override { return GetLocalVariableList(); }
    CPrjManager* GetPrjManager() override;

    // --- ISfcDocument (the project tree) ---
    CPlcObject* GetPou() const override { return GetPLCObject(); }
    bool HasModel() const override { return GetEngine() != nullptr; }
    std::vector<CPlcObject*> Actions() const override;
    std::vector<CPlcObject*> Transitions() const override;
    bool CheckCodeName(const std::wstring& name) override { return CheckCodeName(name, true) == 0; }
    bool AddCode(CPlcObject* code, bool action) override;
    bool FindCodeDocument(CPlcObject* code) const override;
    void DeleteCode(CPlcObject* code) override;
    bool OpenCodeDocument(CPlcObject* code, TreeItem item) override;
    void Rebind(TreeItem item) override { m_treeItem = item; }

    // --- CSfcParentIntf (nested documents ask the chart) ---
    void ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps) override;
    std::wstring ChooseStep(const std::vector<std::wstring>& steps) override;

    // --- CGraphManagerDocIntf ---
    void DeclareInstance(const std::wstring& typeName, const std::wstring& name) override;
    void RemoveVariable(const std::wstring& name);

protected:
    // --- what the shell gives (overridden by tests) ---
    // The POU a pseudo path names (the frame's object table); null when it names none.
    virtual CPlcObject* ObjectOfPath(const std::wstring& path) const;
    // The code object's pseudo path (the frame's path builder); empty without a frame.
    virtual std::wstring CodePath(CPlcObject* code) const;
    virtual CWorkspaceObjIntf* ProjectTree() const;
    // The project's own names (global symbols); whether the name is one of them.
    virtual bool IsProjectSymbol(const std::wstring& name) const;
    virtual bool ReadPlainFile(const std::wstring& path, std::wstring& text) const;
    // Asks the views for the new code's name and language (hint 80 or 82).
    virtual void AskNewCode(CPlcProgram* code, bool transition);

private:
    bool OpenChart(CPlcProgram* pou, const std::wstring& text);
    void TakeOverParsedCode(CPlcSFCParsingResult& result, CPlcObject* pou);
    void AddTransitionVariable(const std::wstring& name);
    void CloseCodeOfSelection();
    void NewCode(bool transition);

    // The engine's view until a view registers (headless opens build the chart on it).
    class CQuietView : public CGraphManagerViewIntf {
    public:
        qe::CDC* GetViewDC() override { return &m_dc; }
        void ReleaseViewDC(qe::CDC*) override { m_dc.Clear(); }

    private:
        qe::CRecordingDC m_dc;
    };
    CQuietView m_quietView;
    std::unique_ptr<CSFCDocManager> m_codeDocs;
    bool m_codeModified = false;
    bool m_forcedClose = false;
    bool m_loadedObjects = false;
    TreeItem m_treeItem = 0;
    CWorkspaceObjIntf* m_tree = nullptr;
    OpenedAs m_openedAs = OpenedAs::Nothing;
    wxDECLARE_DYNAMIC_CLASS(CSFCDoc);
};
