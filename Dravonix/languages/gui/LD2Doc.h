#pragma once
// CLD2Doc, the document of a structured ladder (LD2) body. Unlike the FBD and LD documents it keeps the body as
// the model's tree (CPlcLD2Code) while it is open: every insertion or deletion goes through the LD2 engine's
// tree rules, then the views lay the changed network out again (hint 97 with the window and the object to
// select). Undo and redo swap the whole code. The POU is opened through its pseudo path "<number>.$$LD2$$" (the
// number looked up in the frame's object table); another path, or a number naming no POU, opens a plain file
// holding an LD2 body. A body the model cannot read is refused with "Error loading LD2 schema:" and the reader's
// message. Internal faults are reported with the source name "LD2Doc".
#include <memory>
#include <string>

#include <wx/event.h>

#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/languages/LD2Manager.h"

class CPlcObject;
class CPlcOperator;
class CPlcProgram;

// What hint 97 carries: the window whose network changed and the model object to select afterwards.
struct LD2ChangeHint {
    CNetworkWnd* window = nullptr;
    CPlcLD2Object* select = nullptr;
};

// WM_APP_LD2REBUILD (0x801A), queued to each view after a save while object comments are shown: every
// network is built again with fresh comment texts (the event's int is the message's wParam, 1).
wxDECLARE_EVENT(EVT_LD2_REBUILD, wxCommandEvent);

class CLD2Doc : public CGraphDoc {
public:
    static constexpr const wchar_t* kSuffix = L".$$LD2$$";
    static constexpr const wchar_t* kLoadError = L"Error loading LD2 schema:\n\n";

    CLD2Doc();
    ~CLD2Doc() override;
    CLD2Manager* GetLD2Engine() const { return static_cast<CLD2Manager*>(GetEngine()); }
    CPlcLD2Code* GetCode() const { return m_code.get(); }

    bool OnOpenDocument(const wxString& path) override;
    // Writes a modified body into the POU (the graphic document's save: a body the model cannot write is
    // reported and the document stays modified); modified or not, queues the rebuild to the views while
    // object comments are shown.
    bool SaveBody();
    bool Save() override;
    // The edited POU's full object path; empty without a POU.
    std::wstring GetObjectPath() const;

    // --- edits (true or the new object when the engine took them: hint 97 and an undo snapshot) ---
    bool InsertSeriesContact(CNetworkWnd* window, CPlcLD2Object* target, int position, const wchar_t* name);
    bool InsertParallelContact(CNetworkWnd* window, CPlcLD2Object* target, int position);
    bool InsertCoil(CNetworkWnd* window, CPlcLD2Object* target, const wchar_t* name);
    bool InsertFunctionBlock(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcProgram* type,
                             const std::wstring& instance);
    bool InsertFunction(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcProgram* function);
    bool InsertMethod(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcObject* method,
                      const std::wstring& callName);
    // RET and JMP become outputs, S and R are refused, any other operator is a box.
    bool InsertOperator(CNetworkWnd* window, CPlcLD2Object* target, int position, CPlcOperator* op);
    bool InsertConstant(CNetworkWnd* window, CPlcLD2Pin* pin);
    bool InsertVariable(CNetworkWnd* window, CPlcLD2Pin* pin, const wchar_t* name);
    bool InsertExpression(CNetworkWnd* window, CPlcLD2Pin* pin);
    bool InsertReturn(CNetworkWnd* window, CPlcLD2Object* target);
    bool InsertJump(CNetworkWnd* window, CPlcLD2Object* target);
    bool InsertBranch(CNetworkWnd* window, CPlcLD2Object* target);
    bool AddInputPin(CNetworkWnd* window, CPlcLD2Object* block);
    bool RemoveInputPin(CNetworkWnd* window, CPlcLD2Object* block);
    // The BOOL output that carries the power flow on; another pin (an input, a non-BOOL output) does nothing.
    bool SetOutputLine(CNetworkWnd* window, CPlcLD2Object* block, CPlcLD2Pin* pin);
    // A network window at the position (0 top, 1 before the active network, 2 after it, 3 bottom) for the
    // network, or a new one reading contact "?" to coil "?"; the code's list follows the same order. Null when
    // no window could be made.
    CNetworkWnd* InsertNetwork(void* parent, int position, CPlcLD2Network* network);
    // The previous (undo) or next body: views rebuild every network (hint 3). False when there is none.
    bool UndoRedo(bool undo);
    // Deletes the selection through the engine; a lone contact then selects its right neighbour (else the
    // left), a lone coil the one above (else below).
    bool DeleteSelection(bool flag);

protected:
    virtual CPlcObject* ObjectOfPath(const std::wstring& path) const;
    virtual bool ReadPlainFile(const std::wstring& path, std::wstring& text) const;
    // The schema message (OK button); tests record it.
    virtual void ShowLoadError(const std::wstring& text);
    // Queues the rebuild event to every view; tests count it.
    virtual void PostRebuild();
    // Hint 97 and the undo snapshot.
    virtual void NetworkChanged(CNetworkWnd* window, CPlcLD2Object* select);
    CPlcLD2Network* ModelOf(CNetworkWnd* window) const;

private:
    // A rung reading contact "?" to coil "?", the start of a new network; the caller owns it.
    CPlcLD2Network* NewStartingRung();
    bool LoadText(const std::wstring& text);
    // Windows for the code when no view built them.
    void EnsureWindows();
    std::unique_ptr<CPlcLD2Code> m_code;
    wxDECLARE_DYNAMIC_CLASS(CLD2Doc);
};
