#pragma once
// The console of a Dravonixc run: the project manager's output window and messages window on stdout, and a
// status line on stderr.
//
// stdout gets whole lines in UTF-8, as they arrive (text from any thread; "\r\n" becomes "\n", a piece
// without its line end waits for the rest). The status line (phase, elapsed time, download progress) is
// drawn only when stderr is a terminal whose TERM is known and not "dumb": redrawn at most ten times a
// second with "\r", cut to the terminal's width, and erased before every stdout line and at the end.
// Otherwise nothing but plain lines is written: no "\r", no escape sequence.
#include <chrono>
#include <mutex>
#include <string>

#include "QeProjectCore/manager/PrjWindows.h"

namespace dravonixc {

class CConsoleOutput : public COutWindow, public CMsgWindow {
public:
    // Writes lines to outFd; draws the status line on errFd when statusLine is set.
    CConsoleOutput(int outFd, int errFd, bool statusLine);
    ~CConsoleOutput() override;
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

    // Whether a status line suits errFd with this TERM value (null: not set).
    static bool StatusLineWanted(int errFd, const char* term);

    // COutWindow: the console keeps what it printed, so Clear starts no new screen.
    void Clear() override {}
    void AddText(const std::wstring& text) override;
    // CMsgWindow: the text as lines of its own.
    void ShowText(const std::wstring& text, unsigned flags) override;

    // A text of the run itself, ended with a line feed when it has none.
    void Line(const std::wstring& text);
    // The status line's text; drawn when the last drawing is 100 ms old or more.
    void Status(const std::wstring& text);
    // Writes a piece still waiting for its line end and erases the status line.
    void Finish();

    bool HasStatusLine() const { return m_statusLine; }
    // The number of status drawings so far (for the tests of the drawing rate).
    int Redraws() const { return m_redraws; }

private:
    void WriteLines(const std::wstring& text);
    void EraseStatus();
    void WriteAll(int fd, const std::string& bytes);
    int Width() const;

    std::mutex m_lock;
    int m_outFd;
    int m_errFd;
    bool m_statusLine;
    bool m_statusShown = false;
    int m_redraws = 0;
    std::wstring m_pending; // text after the last line end
    std::chrono::steady_clock::time_point m_lastDraw{};
};

} // namespace dravonixc
