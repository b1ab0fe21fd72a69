#pragma once
// The download (kind 4) and upload (kind 5) tasks. The project manager fills a task, starts it and
// finishes it in its end handler, where it reads the success flag. Every text of a task reaches the
// output pane (through CPrjManager::TaskMessage) before the task's end is reported.
//
// Download: the code file, then the source package, then the debug-symbol package, each when given; then
// the download callback, the target's reset and the closing of the source and symbol transfers. A failed
// code step ends the task. A failed source or symbol step is a warning in the IDE (the other steps go on,
// and only the transfers that succeeded are closed) and an error that ends the task in command-line runs.
// An abort request is honoured between the steps and skips the closing steps.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "QeBase/WndTask.h"

class CCommManager;
class CPlcErrors;
class CPlcTargetDebugSymbolsFile;
class CPrjManager;

class CBackGndDownload : public CWndTask {
public:
    static constexpr int kTaskKind = 4;
    enum enuDownloadPhase : int { PHASE_NONE = 0, PHASE_CODE = 1, PHASE_SOURCE = 2, PHASE_SYMBOLS = 3 };

    CBackGndDownload(CPrjManager* manager, qe::UINT taskMessage);
    ~CBackGndDownload() override;
    void RunTask() override;

    int GetWhatIsDownloading() const { return m_phase.load(); }
    void EnterCriticalDownloadSection() { m_lock.lock(); }
    void LeaveCriticalDownloadSection() { m_lock.unlock(); }
    void RequestAbort() { m_abort.store(true); }

    // Set by the project manager before Start (empty paths: no such step).
    CCommManager* m_comm = nullptr;
    CPlcErrors* m_errors = nullptr;
    std::wstring m_codeFilePath, m_sourcePackagePath, m_debugSymbolsPath;
    // The debug-symbol package as loaded by the project manager; without one, the file at m_debugSymbolsPath
    // is packed under m_debugSymbolsCodeId.
    std::unique_ptr<CPlcTargetDebugSymbolsFile> m_debugSymbols;
    std::uint32_t m_debugSymbolsCodeId = 0; // the id written into the debug-symbol package
    std::uint32_t m_totalBytes = 0;
    bool m_resetAfter = true;
    bool m_progressMessages = false;
    bool m_bufferedSymbols = false;
    bool m_commandLine = false;
    // Read by the project manager.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_success{false};
    std::atomic<int> m_phase{PHASE_NONE};
    std::atomic<bool> m_abort{false};
    // The target's error code of the step that failed (the communication manager keeps a thread's own error).
    std::atomic<int> m_errCode{0};
    // The length of the code file while the task has it open, else 0.
    std::atomic<std::uint64_t> m_openCodeFileLength{0};
    std::mutex m_lock; // the task's own critical section

private:
    // One line of the task (numbered message, optionally with a file name).
    void Line(unsigned number);
    void Line(unsigned number, const std::wstring& name);
    // Records a failed step in the error list: an error, or a warning when `warning`.
    void StepFailed(const std::wstring& name, bool warning);
    // The lines of a prepared transfer before it starts.
    void Prepared(const std::wstring& name);
    // The end lines of a transfer that succeeded (the progress line under the task's lock).
    void Completed();
    bool CodeStep();
    bool SourceStep();
    bool SymbolsStep();
    void Finish(bool codeSent, bool sourceSent, bool symbolsSent);

    CPrjManager* m_manager;
};

class CBackGndUpload : public CWndTask {
public:
    static constexpr int kTaskKind = 5;
    // The base name of the uploaded source package in the temporary folder.
    static constexpr const wchar_t* kResultBaseName = L"DRUPLOAD";

    CBackGndUpload(CPrjManager* manager, qe::UINT taskMessage, const std::wstring& commString,
                   const std::wstring& targetName);
    ~CBackGndUpload() override;
    void RunTask() override;

    const std::wstring& GetCommString() const { return m_commString; }

    CCommManager* m_comm = nullptr;
    std::wstring m_targetId;
    // The package was read and its project extracted.
    std::atomic<bool> m_success{false};
    // Valid once the task has ended: the uploaded source package and the project file extracted from it.
    std::wstring m_resultFile;
    std::wstring m_extractedProject;

private:
    CPrjManager* m_manager;
    std::wstring m_commString;
    std::wstring m_targetName;
};
