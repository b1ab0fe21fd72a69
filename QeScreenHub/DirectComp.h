#pragma once
// One run of a console program for the page manager (the post-generation command, the command-line compiler):
// its output, decoded as UTF-8, goes into the page manager's output window as it arrives, "\r\n" turned into
// "\n". The caller polls ProcessRunning (WaitPolling) until the program has ended.
//
// The program word of the command line is mapped once (MapProgramWord): the compiler's stored names
// ("dravonixc\dravonixc" after the application folder, "..\Dravonix5\Dravonixc.exe") run the command-line
// compiler installed beside this program; every other word runs as written.
#include <string>

#include "QeBase/ConsoleIO.h"

class CPageManager;

namespace qe::hmi {

class CDirectComp : public CConsoleIO {
public:
    CDirectComp();
    ~CDirectComp() override;

    // Starts the command line; output goes to the target (none: dropped). A start that fails prints
    // "ERROR EXECUTING: <command line>\n" to the target and sets the start-failed flag. The started flag.
    bool Run(const std::wstring& commandLine, CPageManager* target);
    // Polls every 100 ms until the program has ended.
    void WaitPolling();

    bool GetStartFailed() const { return m_startFailed; }
    bool GetStarted() const { return m_started; }

    void Output(const wchar_t* chars, unsigned count) override;

    // The command line with its program word mapped (see above); words after it stay as they are written.
    static std::wstring MapProgramWord(const std::wstring& commandLine);
    // A word as the command line's parser gives it back unchanged: as it is when it holds no blank, tab,
    // line break or quote and is not empty, else in double quotes with quotes and the backslashes before
    // them escaped.
    static std::wstring QuoteWord(const std::wstring& word);
    // A switch with its value (" /F:" + value) as one argument: the value goes as written when the compiler
    // gets it back unchanged (words joined by one blank), else the whole switch is quoted.
    static std::wstring SwitchWithValue(const std::wstring& prefix, const std::wstring& value);

private:
    bool m_startFailed = false;
    bool m_started = false;
    CPageManager* m_target = nullptr;
    bool m_pendingCR = false;
};

} // namespace qe::hmi
