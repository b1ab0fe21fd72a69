#pragma once
// The output pane: a tab control with the text tabs "Build", "Find in project" and "Debug" (read-only text
// windows the project manager writes to through COutWindow, from any thread) and the tabs "Resources" and
// "HMI Output" the framework's extensions ask for (plain containers for their windows).
//
// A text tab keeps its text in a COutputLines (toolkit-free: the CR and CR LF rules) and shows it in a
// read-only wxTextCtrl; text written from any thread is taken on the user-interface thread at most once per
// event-loop turn, and only the lines that changed are rewritten, so a build writing many lines does not stall
// the window. Double click on a line selects it and notifies the frame (NM_DBLCLK with the tab's id); a right
// click notifies NM_RCLICK; Ctrl+C copies.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "QeProjectCore/manager/PrjWindows.h"
#include "Dravonix/shell/core/OutputLines.h"

// The notifications a text tab gives its owner (the main frame).
enum class OutputNotify { DoubleClick, RightClick };

// Lines written into the window in one turn of the event loop at most (the rest follows in the next turns).
inline constexpr std::size_t kSyncChunkLines = COutputViewSync::kChunkLines;

class CDockOutputWnd : public wxTextCtrl, public COutWindow {
public:
    using NotifyFunc = std::function<void(int controlId, OutputNotify code, const wxPoint& screen)>;
    CDockOutputWnd(wxWindow* parent, int controlId, bool dark);
    ~CDockOutputWnd() override;

    // COutWindow (any thread).
    void Clear() override;
    void AddText(const std::wstring& text) override;
    std::wstring GetSelectedLine() override;

    // Takes the lines written since the last sync and writes at most kSyncChunkLines of them into the window (the
    // UI thread; the event loop runs it after writes, and again while lines wait). Answers whether it changed.
    bool Sync();
    COutputLines& Lines() { return m_model.Lines(); }
    void SetNotify(NotifyFunc notify) { m_notify = std::move(notify); }
    // Selects the line under the client point and notifies a double click; nothing below the last line.
    bool SelectLineAt(const wxPoint& client);
    // Also writes every text to the standard output (console runs).
    void SetConsoleEcho(bool on) { m_model.SetConsoleEcho(on); }

private:
    void ScheduleSync();
    bool ApplySync(const COutputViewSync::Step& step);
    void OnDoubleClick(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    COutputTabModel m_model;
    COutputViewSync m_sync; // what the window shows and the lines waiting for it
    wxTimer m_more;         // the next chunk of the lines waiting
    std::atomic<bool> m_syncPending{false};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    NotifyFunc m_notify;
};

class COutputBar : public wxNotebook {
public:
    COutputBar(wxWindow* parent, bool dark);
    // Adds a tab (index, caption, control id); a text tab when `text`, else a container window.
    wxWindow* AddTab(int index, const wxString& caption, int controlId, bool text);
    // The window of a control id, or null.
    wxWindow* FindTab(int controlId) const;
    CDockOutputWnd* TextTab(int controlId) const;
    // Selects the tab of the window (false when not a tab).
    bool SelectTabOf(wxWindow* window);
    // The text tabs' clear; the resources tabs keep their content.
    void ClearAll();
    // Removes the tab of a window (selecting tab 0 first when it is the current one); the window is destroyed.
    bool RemoveTabOf(wxWindow* window);
    // The current tab's text window, or null.
    CDockOutputWnd* CurrentText() const;

private:
    bool m_dark;
};
