#pragma once
// CLD2Manager, the editing engine of the structured ladder (LD2) editor. It keeps the networks, selection, undo
// list and clipboard of the graphic engine, but the body lives in the model's tree (QeTranslator's
// graph/ld2/PlcLD2Code.h): every edit changes that tree, the network is laid out again by the model
// (CalcPosAndSize, measured through CLD2LayoutHelperImpl) and its graphic objects are rebuilt from it
// (BuildNetworkGraphics). The graphic objects are a picture of the model and never its source.
//
//   tree rules     contacts in series and in parallel, outputs, call boxes taking the logic in front of them,
//                  values on pins, branches through temporaries, deleting with the merge of a branch left with
//                  one reader
//   graphics       one graphic object per drawable model object, plus the wires, rails and dots between them
//   selection      contacts of one series or parallel group, or output elements, or one comment
//   clipboard      "ClpLD2Obj": objects as one temporary assignment's XML, networks as LD2 text
//
// Every creation is all or nothing: a refused placement deletes what it made and answers null. Internal
// inconsistencies are reported with the source name "LD2Manager".
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/graph/GraphManager.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"

class CLD2LayoutHelperImpl;
class CPlcFunction;
class CPlcObject;
class CPlcMethod;
class CPlcOperator;
class CPlcProgram;
class CPrjManager;

namespace ld2 {
// The profile value (section "Settings") that shows object comments above contacts, coils and boxes.
inline constexpr const wchar_t* kShowCommentsValue = L"LD2ShowObjComments";
// The model lays a network out from this row: row 0 carries the network's label above the rungs.
inline constexpr int kTopRow = 1;
// Call boxes (2, 3, 10, 24) and output elements (11, 12, 18).
bool IsCallType(int type);
bool IsOutputType(int type);
// Loads an LD2 text into a new code (the caller's). A text the model cannot read gives null and the reader's
// message (at most 200 characters, "UNKNOWN EXCEPTION" without one) in `error`.
std::unique_ptr<CPlcLD2Code> LoadLD2Code(const std::wstring& text, std::wstring& error);
// The assignment above the object (walking up the parents); the network's first one for no object.
CPlcLD2Assignment* FindAssignment(CPlcLD2Network* network, CPlcLD2Object* object);
// The network that holds the object (walking up the parents); null when none.
CPlcLD2Network* NetworkOf(CPlcLD2Object* object);
} // namespace ld2

class CLD2Manager;
// The nearest graphic object of the same network in a direction (0 left, 1 up, 2 right, 3 down), reading the
// cells in that direction and then the earlier or later rows (columns for up and down); junctions that carry a
// model object only when asked. Null when none.
CGraphObj* FindLD2Neighbour(CLD2Manager& engine, CGraphObj* object, int direction, bool junctions);

class CLD2Manager : public CGraphManager {
public:
    // The show-comments flag is read from the profile; the project manager gives symbols and block icons
    // (may be null in tests).
    explicit CLD2Manager(qe::Profile* profile = nullptr, CPrjManager* project = nullptr);
    ~CLD2Manager() override;

    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_LD2; }
    // The base cell times 30 / 7 (integer division), square.
    qe::CSize GetGridCellSize() const override;
    // 10 columns, 2 rows.
    qe::CSize GetDefaultNetworkSize() const override { return {10, 2}; }
    void SetProject(CPrjManager* project) { m_project = project; }
    bool GetShowComments() const { return m_showComments; }
    void SetShowComments(bool on) { m_showComments = on; }

    // --- the document's code; nothing is built from the graphics ---
    void SetCode(CPlcLD2Code* code) { m_code = code; }
    CPlcLD2Code* GetCode() const { return m_code; }
    // The code's XML form (the POU's body); false when the model cannot write it (the text is then empty).
    bool SaveBody(std::wstring& text) override;
    // Replaces every window by one per network of the code, laid out and built (null: only the windows go).
    void ShowCode(CPlcLD2Code* code, void* parent);
    CPlcFBDCode* ParseBody(const std::wstring&, bool) override { return nullptr; }
    CPlcFBDCode* BuildCodeModel(const std::vector<CNetworkWnd*>&) override { return nullptr; }
    CPlcFBDNetwork* BuildNetworkModel(CNetworkWnd*) override { return nullptr; }
    CNetworkWnd* ImportNetwork(CPlcFBDNetwork*, void*, int, int) override { return nullptr; }
    // "<LD2>", each window's model network, "</LD2>" (the undo snapshot and the network clipboard form).
    bool SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text) override;

    // Labels and comments (the other blocks are made from the model by the graphics factory).
    CGraphBlock* NewBlock(int type) override;
    // Wires only draw (they have no ends to check): every wire stays in the normal state; nothing is tidied.
    bool ValidateNetwork(CNetworkWnd* network) override;
    void CleanupNetwork(CNetworkWnd*) override {}

    // --- networks ---
    // The base's with at least 2 rows; not resizable by its border; the label block at (0, 0).
    CNetworkWnd* AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                            bool headerShown) override;
    // The base's; then the window's model network leaves the code, is deleted and the networks renumbered.
    bool DeleteNetwork(CNetworkWnd* network) override;
    void DeleteAllNetworks() override;
    CPlcLD2Network* GetModelNetwork(CNetworkWnd* network) const;
    void SetModelNetwork(CNetworkWnd* network, CPlcLD2Network* model);
    // The window showing the model network; null when none.
    CNetworkWnd* FindWindow(const CPlcLD2Network* model) const;
    // Windows for every network of an LD2 text, laid out and built; the code stays with the engine. False for
    // an empty or unreadable text.
    bool LoadBody(const std::wstring& text, void* parent) override;
    // Lays out the window's model network (a fresh helper), rebuilds its graphics and sizes the window (the
    // network's width and max(height, 2) rows beside the label row).
    void LayoutNetwork(CNetworkWnd* network);
    // A fresh helper for one layout pass (the caller's): the engine's font, cell, comments flag, project and
    // POU, and the project's block icons.
    std::unique_ptr<CLD2LayoutHelperImpl> CreateLayoutHelper();
    // Rebuilds the window's graphic objects from the laid-out model network; the left power rail is a wire at
    // column 0 over the rows of the rungs that start there.
    void BuildNetworkGraphics(CNetworkWnd* network, CPlcLD2Network* model);
    // The graphic objects of one model object (and what hangs on it).
    void BuildObjectGraphics(CNetworkWnd* network, CPlcLD2Object* object);
    CConnection* AddWire(CNetworkWnd* network, int c1, int r1, int c2, int r2);
    CCrossConnection* AddJunction(CNetworkWnd* network, int c, int r, CPlcLD2Object* model = nullptr, int radius = 2);
    // The graphic block showing the model object; null when none.
    CGraphBlock* FindBlockOfModel(CNetworkWnd* network, const CPlcLD2Object* object) const;

    // --- lookups ---
    // The object whose model ID equals the text (comments skipped); none for an empty text.
    CGraphObj* FindObjectByRef(CNetworkWnd* network, const std::wstring& reference) override;
    // The block whose model ID, read as a decimal number, equals the number; labels skipped.
    CGraphBlock* FindBlockByNumber(CNetworkWnd* network, int number) const;

    // --- tree rules (each answers the new model object, or null with the tree unchanged) ---
    CPlcLD2Object* NewSeriesContact(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                    const wchar_t* name = nullptr);
    CPlcLD2Object* NewParallelContact(CPlcLD2Network* network, CPlcLD2Object* target, int position);
    CPlcLD2Object* NewCoil(CPlcLD2Network* network, CPlcLD2Assignment* assignment, const wchar_t* name = nullptr);
    CPlcLD2Object* NewReturn(CPlcLD2Network* network, CPlcLD2Assignment* assignment);
    CPlcLD2Object* NewJump(CPlcLD2Network* network, CPlcLD2Assignment* assignment);
    // A function block of the type with its inputs, outputs and in-outs as pins.
    CPlcLD2Object* NewFunctionBlock(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                    CPlcProgram* blockType, const std::wstring& instance);
    CPlcLD2Object* NewFunction(CPlcLD2Network* network, CPlcLD2Object* target, int position, CPlcProgram* function);
    // Name, GetInputCount() inputs, BOOL pins for the logic operators.
    CPlcLD2Object* NewOperator(CPlcLD2Network* network, CPlcLD2Object* target, int position, CPlcOperator* op);
    // A method of a function block (its inputs, outputs, in-outs and result as pins) or of an interface (its
    // prototype's inputs and result); null for any other object.
    CPlcLD2Object* NewMethod(CPlcLD2Network* network, CPlcLD2Object* target, int position, CPlcObject* method,
                             const std::wstring& callName);
    // "FALSE" on a BOOL input, else "0"; refused on an output or a connected pin.
    CPlcLD2Object* NewConstant(CPlcLD2Network* network, CPlcLD2Pin* pin);
    // On a free pin a new variable (name or "?"); on a pin holding a variable, that one renamed (a name is
    // needed); anything else on the pin refuses.
    CPlcLD2Object* NewVariable(CPlcLD2Network* network, CPlcLD2Pin* pin, const wchar_t* name = nullptr);
    CPlcLD2Object* NewExpression(CPlcLD2Network* network, CPlcLD2Pin* pin);
    // The contact of a new branch (a temporary written by the assignment, read by a new assignment).
    CPlcLD2Object* NewBranch(CPlcLD2Network* network, CPlcLD2Assignment* assignment, CPlcLD2Object* target);

    bool AttachInSeries(CPlcLD2Network* network, CPlcLD2Object* target, int position, CPlcLD2Object* object);
    bool AttachBlock(CPlcLD2Network* network, CPlcLD2ExeObject* block, CPlcLD2Object* target, int position);
    // New functions and operators: "?" contacts on further BOOL inputs, "?" variables on the other inputs and on
    // the outputs without the output line.
    void FillBlockPins(CPlcLD2Network* network, CPlcLD2ExeObject* block);
    static bool ReplaceChild(CPlcLD2Object* parent, CPlcLD2Object* old, CPlcLD2Object* replacement);
    static bool WrapInGroup(CPlcLD2Object* parent, CPlcLD2Object* target, CPlcLD2Group* group, CPlcLD2Object* object,
                            int position);
    // Whether DetachObject would take the object out (its kind and parent allow it).
    static bool CanDetach(const CPlcLD2Object* object);
    bool DetachObject(CPlcLD2Object* object);
    bool MergeBranch(CPlcLD2Network* network, CPlcLD2TmpVar* temporary);

    // --- selection ---
    // Labels never; a comment only into an empty selection; contacts of one series or parallel group (whole
    // operands are taken), or output elements.
    bool AddToSelection(CGraphObj* object);
    // Single objects never leave a selection.
    bool RemoveFromSelection(CGraphObj*) { return false; }
    void ClearSelection() override;
    CPlcLD2Object* GetCommonGroup() const { return m_commonGroup; }
    bool IsSelectedModel(CPlcLD2Object* object) const;
    // Every selected object is checked before anything is deleted: when one cannot go, nothing goes (false).
    virtual bool DeleteSelection();
    // The graphic view's Delete key: refused here, since a deletion changes the tree and the network must be
    // laid out again; the document's DeleteSelection does both.
    bool DeleteSelectionByRules(bool& handled) override
    {
        handled = true;
        return false;
    }

    // --- clipboard and snapshots ---
    bool CopySelection(bool cut) override;
    bool CopyNetwork(CNetworkWnd* network, bool cut) override;
    // The clipboard's objects placed at the target; false when nothing was placed (the tree unchanged).
    bool PasteObjectsAt(CNetworkWnd* network, CPlcLD2Object* target, int position);
    // The clipboard's first network, detached (the caller's); null when none.
    CPlcLD2Network* GetClipboardNetwork();
    // The previous (undo) or next snapshot as a new code (the caller's); null at the end of the list or for an
    // unreadable text (reported through the document).
    CPlcLD2Code* RestoreSnapshot(bool undo);
    // The message of the last text the model could not read (clipboard, snapshot, body).
    const std::wstring& GetLastLoadError() const { return m_lastLoadError; }

protected:
    // The model's writer (tests make it fail).
    virtual std::wstring SerializeCode(const CPlcLD2Code& code) { return code.XMLSerialize(); }

private:
    struct IdSource;
    bool AreCompatible(CGraphObj* a, CGraphObj* b) const;
    CPlcLD2Object* FindCommonGroup(CPlcLD2Object* a, CPlcLD2Object* b) const;
    bool DeleteCommonGroup();
    void RenumberIDs(CPlcLD2Object* object, IdSource& ids);
    CPlcLD2Object* FindInputEnd(CPlcLD2Object* root) const;
    CPlcLD2Object* NewBlockPlaced(CPlcLD2Network* network, CPlcLD2ExeObject* block, CPlcLD2Object* target,
                                  int position, bool fill);
    CGraphBlock* AddCommentBlock(CNetworkWnd* network, CPlcLD2Object* object, int width, int kind);
    void BuildCallBox(CNetworkWnd* network, CPlcLD2ExeObject* box);
    void BuildParallel(CNetworkWnd* network, CPlcLD2Or* group);
    bool AddGraphic(CNetworkWnd* network, CGraphBlock* block, CPlcLD2Object* model, int flag);

    CPrjManager* m_project = nullptr;
    CPlcLD2Code* m_code = nullptr;
    bool m_showComments = false;
    CPlcLD2Object* m_commonGroup = nullptr;
    std::unordered_map<const CNetworkWnd*, CPlcLD2Network*> m_models;
    std::unordered_map<const CPlcLD2Network*, unsigned long long> m_idFloor;
    std::unique_ptr<CPlcLD2Code> m_loadedCode;
    std::wstring m_lastLoadError;
};
