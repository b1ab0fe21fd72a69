#pragma once
// The text of one output tab as lines, toolkit-free. Text arrives from any thread (the project manager's
// build task, external commands, the watcher); the user-interface thread takes the changes and shows them.
//
// Line ends: "\n" and "\r\n" end a line; a lone "\r" starts the last line again, so progress texts
// ("10%", "\r20%") overwrite each other. A "\r" at the end of one piece waits for the next piece to decide.
//
// Taking changes: TakeUpdate() answers the first line that changed since the last call and the lines from
// there to the end (the last one possibly unfinished); the view replaces its text from that line on.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "QeProjectCore/manager/PrjWindows.h"

class COutputLines {
public:
    // A tab keeps at most this many lines: past it the oldest tenth is dropped and the next update says
    // "cleared" (the view shows the whole text again), so an endless external command cannot fill the memory.
    static constexpr std::size_t kMaxLines = 1000000;

    struct Update {
        bool cleared = false;            // the text was emptied (the view clears first)
        std::size_t firstLine = 0;       // first changed line
        std::vector<std::wstring> lines; // lines from firstLine to the end
        std::uint64_t revision = 0;      // revision after this update
    };

    // Any thread.
    void Append(std::wstring_view text);
    void Clear();
    std::uint64_t Revision() const;
    // The changes since the last TakeUpdate (nothing when the revision did not move: firstLine = line count).
    Update TakeUpdate();

    // Snapshots, for tests and the selected-line lookup.
    std::vector<std::wstring> Lines() const;
    std::size_t LineCount() const;
    std::wstring Text() const; // lines joined with "\n"

    // The line a double click at height y (pixels from the client's top) selects, with the first visible line
    // and a fixed line height; -1 when the click lies below the text (past the last line, or on the empty
    // line after a final line end), so nothing is selected and nothing is notified.
    long LineAtClick(std::size_t firstVisible, int y, int lineHeight) const;

private:
    void AppendLocked(std::wstring_view text);
    void TrimLocked();
    void Touch(std::size_t line);

    mutable std::mutex m_lock;
    std::vector<std::wstring> m_lines{std::wstring()};
    bool m_pendingCr = false;
    bool m_cleared = false;
    std::size_t m_firstDirty = 0;
    std::uint64_t m_revision = 0;
    std::size_t m_maxLines = kMaxLines;

public:
    // Tests: a smaller limit.
    void SetMaxLines(std::size_t lines) { m_maxLines = lines < 10 ? 10 : lines; }
};

// What a text window shows of a COutputLines, and the edits that bring it up to date, toolkit-free. The window takes
// the model's update (TakeUpdate) and applies the step: empty itself, remove its text from the start of a line to
// the end, append a text. At most kChunkLines lines are appended a step, so that a flood of lines never holds the
// user-interface thread long; `more` asks for another step (Next) after the toolkit had its turn.
class COutputViewSync {
public:
    static constexpr std::size_t kChunkLines = 2048;

    // At most that many lines a step (at least 1).
    explicit COutputViewSync(std::size_t chunkLines = kChunkLines) : m_chunkLines(chunkLines ? chunkLines : 1) {}

    struct Step {
        bool changed = false;    // anything to do at all
        bool clear = false;      // empty the window first
        long removeFromLine = -1; // then remove from the start of this line to the end (-1: nothing)
        std::wstring append;     // then append this text
        bool more = false;       // lines wait for the next step
    };
    Step Take(COutputLines::Update update);
    // The next chunk of the lines that wait.
    Step Next() { return Take({false, m_shownLines, {}, m_shownRevision}); }
    std::size_t ShownLines() const { return m_shownLines; }

private:
    std::uint64_t m_shownRevision = 0;
    std::size_t m_shownLines = 0;        // lines now in the window (the last one possibly partial)
    bool m_endsWithBreak = false;        // the window's text ends with the line break before line m_shownLines
    std::deque<std::wstring> m_backlog;  // lines from m_shownLines on, not yet in the window
    std::size_t m_chunkLines;
};

// Applies a step to a text window of the toolkit: any class with Freeze, Thaw, XYToPosition, Remove,
// GetLastPosition and AppendText of a wide text, as the toolkit's text control has them (the toolkit stays out of
// this library). Asking for the next step when `more` is the caller's.
template <class TextWindow> void ApplyOutputStep(TextWindow& window, const COutputViewSync::Step& step)
{
    if (!step.changed)
        return;
    window.Freeze();
    if (step.clear)
        window.Remove(0, window.GetLastPosition());
    if (step.removeFromLine >= 0) {
        const long from = step.removeFromLine == 0 ? 0 : window.XYToPosition(0, step.removeFromLine);
        window.Remove(from < 0 ? 0 : from, window.GetLastPosition());
    }
    if (!step.append.empty())
        window.AppendText(step.append);
    window.Thaw();
}

// An output tab's model as the project manager sees it (COutWindow); the GUI tab holds one and shows it.
// Text may also be echoed to the standard output (console runs).
class COutputTabModel : public COutWindow {
public:
    void Clear() override { m_lines.Clear(); }
    void AddText(const std::wstring& text) override;
    std::wstring GetSelectedLine() override;
    void SetSelectedLine(std::wstring line);
    void SetConsoleEcho(bool on) { m_consoleEcho = on; }
    COutputLines& Lines() { return m_lines; }

private:
    COutputLines m_lines;
    std::mutex m_selectionLock;
    std::wstring m_selected;
    bool m_consoleEcho = false;
};

// An output window that discards its text (private project managers).
class CSilentOutWindow : public COutWindow {
public:
    void Clear() override {}
    void AddText(const std::wstring&) override {}
};

// The tabs of the output pane: 0 "Build" (control id 1001), 1 "Find in project" (1002), 2 "Debug" (1003),
// created with the frame; 3 "Resources" (1004) and 4 "HMI Output" (1007), created on the framework's first
// request for the output windows "output" and "outputHMI".
class COutputTabs {
public:
    enum TabIndex : int { Build = 0, FindInProject = 1, Debug = 2, Resources = 3, HmiOutput = 4 };
    struct Tab {
        int index = -1;
        int controlId = 0;
        unsigned captionId = 0; // string resource of the caption (0: caption below)
        std::wstring caption;   // untranslated caption
        bool textTab = false;   // a text tab with a COutputTabModel
    };
    struct Request {
        const Tab* tab = nullptr;   // null: the name is no output window
        bool created = false;       // made by this request (the GUI creates its window)
        bool postShowOutput = true; // post PRJ_EVENT_MESSAGE PRJEVT_SHOW_OUTPUT (6, tab 0) to show the pane
    };

    COutputTabs();
    const std::vector<Tab>& Tabs() const { return m_tabs; }
    const Tab* Find(int index) const;
    // The text model of a text tab, null for others.
    COutputTabModel* Model(int index);
    // "output" -> tab 3, "outputHMI" -> tab 4, made once and answered again afterwards; other names: none.
    Request GetOutputTab(std::wstring_view name);
    // Clears the text tabs only; the resources tabs keep their content.
    void ClearAll();
    // The frame removes tabs 3 and 4 when a project closes; answers the indexes removed.
    std::vector<int> RemoveProjectTabs();
    // The control id of a tab, and the OutputSelection index (0, 1, 2) of a text tab's control id (-1 other).
    static int OutputSelectionIndex(int controlId);

private:
    std::vector<Tab> m_tabs;
    COutputTabModel m_models[3];
};
