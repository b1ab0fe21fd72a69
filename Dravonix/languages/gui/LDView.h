#pragma once
// CLDView, the editing view of a ladder (LD) body (CLDDoc): the graphic view with every rung between its two
// power rails, the ladder commands on its toolbar and in the "Ladder" menu it adds to the menu bar while it is
// active: contacts in series (Shift+C) and in parallel (Shift+P), coils (Shift+O), the six kinds (O, C, P, N,
// R, S; Shift+Tab cycles), new networks with their rails. The right rails of all networks stand in one column,
// re-aligned on every resize and after every drop; a dropped BOOL variable on the rung row asks what it becomes
// (697). Live values of contacts, coils and variable boxes come through the narrow watch interface; the
// trigger position of the selected element is answered for the frame. The decisions are toolkit-free
// (Dravonix/languages/LDViewRules.h).
//
// Internal faults are reported with the source name "LDView".
#include <memory>

#include <wx/weakref.h>

#include "Dravonix/graph/gui/GraphView.h"

class CLDDoc;
class CLDEditOps;
class CLDManager;
class wxMenu;
class wxToolBar;
namespace ldview {
class CLDLiveValues;
class CLDWatchIntf;
} // namespace ldview

class CLDView : public CGraphView {
public:
    CLDView();
    ~CLDView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The view's windows (toolbar and canvas) in the parent, its commands bound and its junction rule set: the
    // editor child's, or a test's frame for a view whose document was set.
    bool AttachTo(wxWindow* parent);
    bool OnClose(bool deleteWindow) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CLDDoc* GetLDDoc() const;
    CLDManager* GetLDEngine() const;
    CLDEditOps* GetOps() const { return m_ops.get(); }
    wxToolBar* GetToolBar() const { return m_toolbar; }
    bool IsReturnAvailable() const { return m_returnAvailable; }

    // --- commands ---
    bool InsertContact(bool series);
    bool InsertCoil();
    bool SetSelectedKind(int kind);
    bool ChangeObjectType();
    bool EditSelectedProperties();
    // In live mode: the "Force value" dialog for a contact or coil this view watches; false otherwise.
    bool ForceValue(CGraphBlock* block);
    // Every right rail in one column for the client width (-1: the canvas's).
    void AlignRightRails(int width = -1);
    // Shift+B: the object browser's block inserted at once at the contact insertion point (series).
    bool InsertBlockCommand();
    // The other insert commands (comment, jump, return, constant, variable, function, function block,
    // operator): the object is pending and the next click on a grid places it by the ladder's rules.
    bool StartInsertCommand(int id);
    // The pending object placed at a grid point of the network by the ladder's rules (rung row, "LD object
    // type", EN/ENO question, wiring into the rung); the new element or null.
    CGraphBlock* InsertPendingAt(CNetworkWnd* network, int column, int row);
    // The network label of the current network (writable documents).
    bool EditLabel();
    // The grid shown or hidden in every network; saved with the graphic settings.
    bool ToggleGrid();

    // --- the framework's hooks ---
    bool OnViewKey(int keyCode, bool control, bool shift) override;
    std::wstring GetDataTipText(CGraphObj* object) override;
    bool InsertDroppedObject(CNetworkWnd* network, qe::CPoint gridPoint, CPlcObject* object, int varKind) override;
    void OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow) override;
    void OnObjectLButtonUp(CGraphBlock* block, qe::CPoint screen) override;
    void OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen) override;
    void EditObject(CGraphBlock* block, qe::CPoint blockWindow) override;
    void OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen) override;
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void SetLiveDebug(bool on) override;
    // A block placed on the rung is wired into the rung by the ladder's rule alone: the base view's automatic
    // connection to touching pins is off for it.
    bool IsAutoConnect() const override { return !m_placingOnRung; }
    void OnWatchRefresh() override;
    // Test hook: answers the "LD object type" dialog (false: cancelled) instead of showing it.
    static std::function<bool(class CLDDlgVarType&)> s_varTypeHook;
    // Test hook: answers "Add EN/ENO pins to the new block?" (wxYES, wxNO or wxCANCEL) instead of asking.
    static std::function<int()> s_enEnoHook;
    // Test hook: runs instead of showing the "Force value" dialog (name and value it was given).
    static std::function<void(const std::wstring& name, const std::wstring& value, int item)> s_forceHook;
    // Test hook: the watch live values go through instead of the frame's watch manager.
    static std::function<std::unique_ptr<ldview::CLDWatchIntf>()> s_liveWatchFactory;
    // Whether a network or an element of this view has the identity (debug marks).
    bool ShowsIdentity(const std::wstring& identity) const;

    // Whether the letter command's key is held while the focus is in another pane of the main window: its menu
    // accelerator then fired for a key that pane did not take, and the command is not the view's.
    bool KeyTypedElsewhere(int command) const;

protected:
    // Letter commands whose key was typed into another pane are eaten here (KeyTypedElsewhere).
    bool TryBefore(wxEvent& event) override;

private:
    void BindCommands();
    void BuildToolBar(wxWindow* parent);
    wxMenu* BuildLadderMenu() const;
    void ShowLadderMenu(bool show);
    void AfterInsert(CGraphBlock* block);
    void ShowInsertError();
    void RegisterLiveItems();
    // The EN/ENO answer for a new block of the object: 1 on, 0 off, -1 leave as made, -2 cancelled.
    int DecideEnEno(CPlcObject* object);

    std::unique_ptr<CLDEditOps> m_ops;
    std::unique_ptr<ldview::CLDWatchIntf> m_watch;
    std::unique_ptr<ldview::CLDLiveValues> m_live;
    wxToolBar* m_toolbar = nullptr;
    wxWeakRef<wxWindow> m_canvasRef;
    bool m_returnAvailable = false;
    // The dragged element's grid point when the button went down, and whether it was on the rung then.
    CGraphBlock* m_dragged = nullptr;
    qe::CPoint m_dragStart;
    bool m_draggedOnRung = false;
    bool m_placingOnRung = false;
    wxDECLARE_DYNAMIC_CLASS(CLDView);
};
