#pragma once
// The text of the designer's output window, toolkit-free: what the page manager and the frame write through the
// output interface (qe::hmi::COutWindow, from any thread) kept as lines by the IDE's line model. Its rule: "\n"
// and "\r\n" end a line, a lone "\r" starts the last line again (progress texts overwrite each other). Each append
// also asks the view to scroll down by its line feeds + 1 lines. The window (CDockOutputWnd) shows the lines and
// reports its selection back.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "Dravonix/shell/core/OutputLines.h"
#include "QeScreenHub/OutWindow.h"

namespace skevora {

class COutputText : public qe::hmi::COutWindow {
public:
    // COutWindow, in its slot order; any thread.
    void Clear() override;
    void AppendText(const std::wstring& text) override;
    void Reserved2() override {}
    std::wstring GetSelectedText() override;
    int Reserved4() override { return 0; }

    COutputLines& Lines() { return m_lines; }
    // The window's selection, as it changes (the user-interface thread).
    void SetSelectedText(std::wstring text);
    // The lines the view is to scroll down by since the last call (the appends' line feeds + 1 each).
    std::size_t TakeScrollLines() { return m_scroll.exchange(0); }
    // Called after every change (Clear, AppendText) on the changing thread: the window schedules its update.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    COutputLines m_lines;
    std::mutex m_selectionLock;
    std::wstring m_selected;
    std::atomic<std::size_t> m_scroll{0};
    std::function<void()> m_changed;
};

} // namespace skevora
