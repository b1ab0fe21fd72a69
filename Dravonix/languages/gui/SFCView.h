#pragma once
// CSFCView, the editing view of an SFC chart (CSFCDoc): the graphic view showing the chart as one network of
// steps, transitions and jumps, with the SFC commands on its toolbar and in the "Scheme" menu it adds to the
// main menu bar while it is the active view: insert step, transition and jump (the next click places it,
// Escape forgets it), a step and a transition above or below the selected step, the branch pins of a
// transition, the space before its rightmost pin and its moves up and down. A double click opens the step,
// transition or jump dialog, or on a step's N or P mark the action's code in a nested editor. A timer of 50 ms
// carries modifications of nested code up to the chart. The enabling rules are toolkit-free (SFCViewRules.h).
//
// Internal faults are reported with the source name "SFCView.cpp".
#include <memory>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "Dravonix/graph/gui/GraphView.h"

class CSFCDoc;
class CSFCManager;
class CSFCGraphBlock;
class wxToolBar;
class wxMenu;

namespace sfccmd {
inline constexpr int kNewStep = 32918, kNewTransition = 32930, kNewJump = 32920;
inline constexpr int kAddDivergent = 32921, kRemoveDivergent = 32922, kAddConvergent = 32923,
                     kRemoveConvergent = 32924, kAddSimDivergent = 32925, kRemoveSimDivergent = 32926,
                     kRemoveSimConvergent = 32927, kAddSimConvergent = 32928;
inline constexpr int kNewAction = 32931, kNewTransitionCode = 32932;
inline constexpr int kAddSpace = 32933, kRemoveSpace = 32934;
inline constexpr int kMoveUp = 33110, kMoveDown = 33112;
inline constexpr int kStepBelow = 33114, kStepAbove = 33115;
inline constexpr int kAutoConnect = 32887, kDeleteInvalid = 32796, kProperties = 32804;
inline constexpr int kUndo = 57643, kRedo = 57644, kCopy = 57634, kCut = 57635, kPaste = 57637;
// The toolbar of the SFC frame, in order (0: a separator).
inline constexpr int kToolbar[] = {kNewStep, kNewTransition, kNewJump, 0, kStepAbove, kStepBelow, 0,
                                   kAddDivergent, kRemoveDivergent, kAddConvergent, kRemoveConvergent, 0,
                                   kAddSimDivergent, kRemoveSimDivergent, kAddSimConvergent, kRemoveSimConvergent, 0,
                                   kRemoveSpace, kAddSpace, kMoveUp, kMoveDown, 0, kNewAction, kNewTransitionCode};
} // namespace sfccmd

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
    bool Undo();
    bool Redo();
    bool CopySelection();
    bool CutSelection();
    bool DeleteSelection();
    bool Paste();
    // Nested code modified: the chart is (the 50 ms timer's step).
    void CheckNestedCode();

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
