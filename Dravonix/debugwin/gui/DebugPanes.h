#pragma once
// The debug windows' panes of the main frame: the watch pane (CWatchBar, WatchBar.h) and, until they are built,
// the oscilloscope (CAsyncGraphBar) and the PLC run-time status (CRuntimeStatusBar), which take the project
// manager and the watch manager the frame hands them and show what they will hold.
#include <string>

#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/shell/gui/EmptyPane.h"

class CPrjManager;
class CWatchManager;

class CDebugPane : public CEmptyPane {
public:
    CDebugPane(wxWindow* parent, const wxString& hint, const wxString& name) : CEmptyPane(parent, wxID_ANY, hint, name)
    {}
    void SetPrjManager(CPrjManager* manager) { m_manager = manager; }
    void SetWatchManager(CWatchManager* watch) { m_watch = watch; }
    CPrjManager* GetPrjManager() const { return m_manager; }

private:
    CPrjManager* m_manager = nullptr;
    CWatchManager* m_watch = nullptr;
};

class CAsyncGraphBar : public CDebugPane {
public:
    explicit CAsyncGraphBar(wxWindow* parent) : CDebugPane(parent, "No signals in the oscilloscope", "oscilloscope") {}
};

class CRuntimeStatusBar : public CDebugPane {
public:
    explicit CRuntimeStatusBar(wxWindow* parent) : CDebugPane(parent, "Not connected", "runtimeStatus") {}
    void SetContextText(const std::wstring& text) { m_context = text; }
    const std::wstring& GetContextText() const { return m_context; }

private:
    std::wstring m_context;
};
