#pragma once
// What the project manager's tests share: a facade whose inner state the tests may reach, output panes
// that record what they receive, and a recording host.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "QeLogging/AltTrace.h"
#include "QeTest/TempFolder.h"

#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/manager/PrjManager.h"

class RecordingPane : public COutWindow {
public:
    void Clear() override
    {
        std::lock_guard hold(m_lock);
        m_text.clear();
        ++m_clears;
    }
    void AddText(const std::wstring& text) override
    {
        std::lock_guard hold(m_lock);
        m_text += text;
    }
    std::wstring GetSelectedLine() override { return selected; }
    std::wstring Text()
    {
        std::lock_guard hold(m_lock);
        return m_text;
    }

    std::wstring selected;

private:
    std::mutex m_lock;
    std::wstring m_text;
    int m_clears = 0;
};

class TestPrjManager : public CPrjManager {
public:
    explicit TestPrjManager(const std::wstring& appPath = L"/opt/dravonix", const std::wstring& tempDir = L"/tmp/qe")
        : CPrjManager(appPath, tempDir)
    {}

    void SetDebugMode(bool on) { m_debugMode = on; }
    // The watch tests: an open project and its debug symbol table (not owned; null forgets it).
    void SetOpenFlag(bool on) { m_open = on; }
    void SetDebugSymbolTableForTest(CDebugSymbolTable* table) { m_debugSymbolTable = table; }
    void SetTargetCodeIdForTest(std::uint32_t id) { m_targetCodeId.store(id); }
    void SetPlcRunningForTest(bool on) { m_plcRunning.store(on); }
    // A finished download or upload task, as the transfer requests leave them.
    void AdoptDownloadTask() { m_downloadTask = std::make_unique<CBackGndDownload>(this, m_taskMessage); }
    void AdoptUploadTask() { m_uploadTask = std::make_unique<CBackGndUpload>(this, m_taskMessage, L"", L""); }
    using CPrjManager::CheckListingFile;
    void SetSaving(bool on) { m_saving = on; }
    void SetIecRestart(bool on) { m_iecRestart = on; }
    void SetDebugIdAddressForTest(long address) { m_debugIdAddress = address; }
    using CPrjManager::UpdateDebugSymbolTable;
    std::vector<_DATABLOCKREC_EXT>& DataBlocks() { return m_dataBlocks; }
    using CPrjManager::LoadSymbolTable;
    using CPrjManager::LoadTargetSymbolTable;
    using CPrjManager::ResolveSourceRefObj;
    using CPrjManager::SetCodeUpdateStatus;
    using CPrjManager::SourcePasswordWarningDue;
    bool TargetUsesSourcePassword() override { return usesSourcePassword; }
    bool usesSourcePassword = false;
    using CPrjManager::PostMessageW;
    using CPrjManager::SetTaskRunning;

    bool GoToPLCLink(const std::wstring& link) override
    {
        links.push_back(link);
        return true;
    }
    void OnEndBckDownload() override
    {
        CPrjManager::OnEndBckDownload();
        downloadEnds.fetch_add(1);
        lastEnd.store(prj::TASK_DOWNLOAD);
    }
    void OnEndBckUpload() override
    {
        CPrjManager::OnEndBckUpload();
        // The download end must have been dispatched first.
        uploadAfterDownload.store(downloadEnds.load() > 0);
        uploadEnds.fetch_add(1);
        lastEnd.store(prj::TASK_UPLOAD);
    }

    std::vector<std::wstring> links;
    std::atomic<int> downloadEnds{0};
    std::atomic<int> uploadEnds{0};
    std::atomic<int> lastEnd{0};
    std::atomic<bool> uploadAfterDownload{false};
};

// Sends the trace lines of the levels to a file for the life of the object.
class TraceCapture {
public:
    explicit TraceCapture(std::uint32_t levels) : m_oldMask(qe::trace::GetMask())
    {
        qe::trace::SetOutputFile(m_folder.path() / "trace.log");
        qe::trace::SetMask(levels);
    }
    ~TraceCapture()
    {
        qe::trace::SetMask(m_oldMask);
        qe::trace::SetOutputToStderr();
    }
    std::string Text() const
    {
        std::ifstream in(m_folder.path() / "trace.log");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    TempFolder m_folder;
    std::uint32_t m_oldMask;
};
