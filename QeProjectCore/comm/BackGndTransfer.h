#pragma once
// The download (kind 4) and upload (kind 5) tasks. The project manager fills a task, starts it and
// finishes it in its end handler. A transfer needs a connected target; without one the task ends at once
// without success and, for a download, with the target error "Communication device unavailable" in the
// error list.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "QeBase/WndTask.h"

class CCommManager;
class CPlcErrors;
class CPrjManager;

class CBackGndDownload : public CWndTask {
public:
    static constexpr int kTaskKind = 4;

    CBackGndDownload(CPrjManager* manager, qe::UINT taskMessage);
    ~CBackGndDownload() override;
    void RunTask() override;

    // Set by the project manager before Start.
    CCommManager* m_comm = nullptr;
    CPlcErrors* m_errors = nullptr;
    std::wstring m_codeFilePath, m_sourcePackagePath, m_debugSymbolsPath;
    std::uint32_t m_totalBytes = 0;
    bool m_resetAfter = false;
    bool m_commandLine = false;
    // Read by the project manager.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_success{false};
    std::atomic<int> m_phase{0};
    std::mutex m_lock; // the task's own critical section

private:
    CPrjManager* m_manager;
};

class CBackGndUpload : public CWndTask {
public:
    static constexpr int kTaskKind = 5;

    CBackGndUpload(CPrjManager* manager, qe::UINT taskMessage, const std::wstring& commString,
                   const std::wstring& targetName);
    ~CBackGndUpload() override;
    void RunTask() override;

    CCommManager* m_comm = nullptr;
    std::atomic<bool> m_success{false};
    std::wstring m_extractedProject; // valid once the task has ended

private:
    CPrjManager* m_manager;
    std::wstring m_commString;
    std::wstring m_targetName;
};
