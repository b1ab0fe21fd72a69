#pragma once
// CWatchBar: the docking pane "Watch": a toolbar over one CWatchListView. It routes the watch commands of its
// toolbar and of the list's context menu to the list, enabling them by the project's state, answers the
// watch manager's instance and index questions with their dialogs, and holds the watch manager the frame
// gives it (or one of its own, fed by the frame's project events, until the frame holds one).
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "Dravonix/shell/gui/FrameMessageWindow.h"

class wxToolBar;
class CPrjManager;
class CWatchManager;
class CWatchListView;
namespace qe {
class WindowMessageTarget;
}

class CWatchBar : public wxPanel, public IFrameMessageWindow {
public:
    explicit CWatchBar(wxWindow* parent);
    ~CWatchBar() override;

    void SetPrjManager(CPrjManager* manager);
    CPrjManager* GetPrjManager() const { return m_prj; }
    // The frame's watch manager (not owned); null makes the pane use one of its own.
    void SetWatchManager(CWatchManager* watch);
    // The state the commands are enabled by, for a pane driven without a project (tests, benchmarks).
    void SetStateForTest(std::function<bool()> open, std::function<bool()> connected)
    {
        m_openOverride = std::move(open);
        m_connectedOverride = std::move(connected);
    }
    CWatchManager* GetWatchManager() const { return m_watch; }
    CWatchListView* GetList() const { return m_list; }
    wxToolBar* GetToolBar() const { return m_toolbar; }
    // The watch list's XML text as the last change left it (the workspace copy, with autoSaveWatchList).
    const std::wstring& GetWorkspaceXml() const { return m_workspaceXml; }
    // The Insert new item command: the add dialog, then the list adds its symbol.
    void InsertNewItem();

    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The watch manager's questions (instance choice, indexes) answered with the pane's dialogs; the frame
    // passes on those of its own watch manager. -1 when there is nothing to ask about.
    std::intptr_t OnQuestion(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    void BuildToolBar(bool dark);
    void BindCommands();
    bool Open() const;
    bool Connected() const;

    wxToolBar* m_toolbar = nullptr;
    CWatchListView* m_list = nullptr;
    CPrjManager* m_prj = nullptr;
    CWatchManager* m_watch = nullptr;
    std::unique_ptr<CWatchManager> m_ownWatch;
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    std::wstring m_workspaceXml;
    std::function<bool()> m_openOverride, m_connectedOverride;
};
