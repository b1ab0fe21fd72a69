#pragma once
// CSFCView, the editing view of an SFC chart (CSFCDoc): the graphic view showing the chart as one network of
// steps, transitions and jumps, with the SFC commands on its toolbar and in the "Scheme" menu it adds to the
// main menu bar while it is the active view: insert step, transition and jump (the next click places it,
// Escape forgets it), a step and a transition above or below the selected step, the branch pins of a
// transition, the space before its rightmost pin and its moves up and down. A double click opens the step,
// transition or jump dialog, or on a step's N or P mark the action's code in a nested editor. A timer of 50 ms
// carries modifications of nested code up to the chart. The command numbers and enabling rules are toolkit-free (sfc/SFCViewRules.h).
//
// Internal faults are reported with the source name "SFCView.cpp".
#include <memory>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/sfc/SFCViewRules.h"

class CSFCDoc;
class CSFCManager;
class CSFCGraphBlock;
class wxToolBar;
class wxMenu;

class CSFCView : public CGraphView {
public:
    CSFCView();
    ~CSFCView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    CSFCDoc* GetSFCDoc() const;
    CSFCManager* GetSFCEngine() const;
    wxToolBar* GetToolBar() const { return m_toolbar; }
    int GetPendingInsertion() const { return m_pending; }
    int GetStepCounter() const { return m_stepCounter; }

    // --- commands ---
    void SetPendingInsertion(int kind);
    // The pending object placed at the grid point of the current network; null when none was made.
    CSFCGraphBlock* InsertSfcBlockAt(int column, int row);
    bool InsertStepAbove();
    bool InsertStepBelow();
    bool TransitionCommand(int command);
    bool IsCommandEnabled(int command) const;
    // A chart names no symbols for the frame: go to symbol stays off in it.
    bool OffersSymbols() const override { return false; }
    bool Undo();
    bool Redo();
    bool CopySelection();
    bool CutSelection();
    bool DeleteSelection();
    bool Paste();
    // Nested code modified: the chart is (the 50 ms timer's step).
    void CheckNestedCode();
    // The block alone selected and scrolled into the client area (its network made current); its frame
    // activated.
    bool ShowBlock(CGraphBlock* block);

    // --- the framework's hooks ---
    void EditObject(CGraphBlock* block, qe::CPoint blockWindow) override;
    void OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen) override;
    bool OnViewKey(int keyCode, bool control, bool shift) override;
    std::wstring GetDataTipText(CGraphObj* object) override;
    // Live debugging: the document read-only while on; the steps and branches registered with the watch
    // manager, their marks refreshed from its values (SFCLiveDisplay.h).
    void SetLiveDebug(bool on) override;
    void OnWatchRefresh() override;
    // The chart's steps and branches registered; false when a name repeats.
    bool RegisterLiveItems();
    // The view's items taken out of the watch (live mode off, or before registering again).
    void RemoveLiveItems();

private:
    void BuildChart(void* result, bool replace);
    void InitialUpdate(bool loaded);
    void BindCommands();
    void BuildToolBar(wxWindow* parent);
    wxMenu* BuildSchemeMenu() const;
    void ShowSchemeMenu(bool show);
    void RefreshBlock(CSFCGraphBlock* block, bool redraw);
    void AfterChange(CNetworkWnd* network);
    CSFCGraphBlock* SingleSelected(int type) const;
    int Ask(const std::wstring& text, unsigned flags);

    std::unique_ptr<class CSfcWatchIntf> m_liveWatch;
    std::unique_ptr<class CSfcLiveDisplay> m_live;
    wxToolBar* m_toolbar = nullptr;
    wxWeakRef<wxWindow> m_canvasRef;
    wxTimer m_timer;
    int m_pending = 0;
    int m_stepCounter = 0;
    bool m_autoConnect = true;
    wxDECLARE_DYNAMIC_CLASS(CSFCView);
};
