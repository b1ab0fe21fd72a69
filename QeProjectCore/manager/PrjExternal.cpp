// External commands of the project manager: the post-build, pre-download and post-download commands, each
// written into a batch file of the facade's own temporary folder and run as a console process.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "os/Environment.h"

namespace {
constexpr unsigned kMsgPostBuild = 20125;
constexpr unsigned kMsgNotStarted = 20126;
constexpr int kPollMs = 100;
constexpr int kWaitSliceMs = 50;
} // namespace

CPrjManager::CPrivateTempFolder::~CPrivateTempFolder()
{
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(qe::Utf8FromWide(path)), ec);
}

const std::wstring& CPrjManager::GetPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(m_batchFolderLock);
    if (m_batchFolder.path.empty())
        m_batchFolder.path = qe::CreateTempFolder(L"qe-cmd");
    return m_batchFolder.path;
}

void CPrjManager::RemovePrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(m_batchFolderLock);
    CPrivateTempFolder folder;
    std::swap(folder.path, m_batchFolder.path);
}

std::wstring CPrjManager::GenTmpBatFile(const std::wstring& command, const std::wstring& fileName)
{
    if (fileName.empty())
        return L"";
    const std::wstring& folder = GetPrivateTempFolder();
    if (folder.empty())
        return L"";
    const std::wstring path = folder + L"/" + fileName;
    std::ofstream out(std::filesystem::path(qe::Utf8FromWide(path)), std::ios::binary | std::ios::trunc);
    if (!out)
        return L"";
    const std::string bytes = qe::Utf8FromWide(command);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out)
        return L"";
    return L"\"" + path + L"\"";
}

bool CPrjManager::RunExternal(const std::wstring& commandLine, bool wait, bool pump)
{
    if (m_executeTask) {
        if (m_executeTask->IsRunning())
            return false;
        m_executeTask.reset();
    }
    if (commandLine.empty()) {
        // The batch file could not be written: say so and run nothing.
        Print(qe::store::FormatString(kMsgNotStarted, 0));
        return true;
    }
    m_executeTask = std::make_unique<CBackGndExecute>(this, m_taskMessage);
    m_executeTask->SetLineEndTranslation(false);
    if (m_mainWindow)
        m_executeTask->AddWnd(m_mainWindow);
    m_executeTask->SetCallbackMsg(&CPrjManager::TaskMessage, this);
    m_executeTask->SetCommandLine(commandLine);
    m_executeTask->Start();
    if (!wait)
        return true;
    // With pump, the wait keeps handling the thread's messages (the command's output, the user's requests).
    // The task's end notice, handled then, deletes the task: the loop looks at the member anew each time and
    // holds no pointer to the task across the pump.
    while (m_executeTask && m_executeTask->IsRunning()) {
        if (pump)
            CWndTask::RunWaitPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    }
    return true;
}

void CPrjManager::RunPostBuildCommand()
{
    const std::wstring command = m_workspace.GetPostBuild();
    if (command.empty() || m_errors.NumErrors() != 0)
        return;
    m_workspace.SetWorkspaceEnvVar(m_appPath, m_simulation);
    Print(qe::store::LoadString(kMsgPostBuild));
    RunExternal(GenTmpBatFile(command, L"postbuild.bat"), true, true);
}

void CBackGndExecute::RunTask()
{
    m_succeeded = false;
    if (m_commandLine.empty())
        return;
    if (!RunRedirectedProcess(m_commandLine)) {
        if (m_manager)
            m_manager->Print(qe::store::FormatString(20126, GetLastError()));
        return;
    }
    while (ProcessRunning())
        WaitForEnd(kPollMs);
    m_succeeded = true;
}

void CBackGndExecute::Output(const wchar_t* chars, unsigned count)
{
    std::wstring text;
    text.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        if (chars[i] == L'\r')
            continue;
        if (chars[i] == L'\n' && m_translate)
            text += L"\r\n";
        else
            text += chars[i];
    }
    Msg(text.c_str(), true);
}
