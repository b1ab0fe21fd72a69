/*
 * Runs a download or an upload as a worker task, prints numbered lines as it goes and leaves the
 * outcome in members for the owner to read. The download steps return a bool, from which RunTask
 * decides whether to go on and which transfers Finish has to close. Error codes travel from the
 * communication manager through StepFailed into m_errCode and the error list. The upload makes its
 * own connection, fetches the source package into the temporary folder, has the project manager
 * extract the project and disconnects again.
 */
#include "QeProjectCore/comm/BackGndTransfer.h"

#include <filesystem>
#include <memory>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcErrors.h"

namespace {
std::wstring FileName(const std::wstring& path)
{
    return std::filesystem::path(path).filename().wstring();
}
} // namespace

CBackGndDownload::CBackGndDownload(CPrjManager* manager, qe::UINT taskMessage)
    : CWndTask(L"CBackGndDownload", kTaskKind, taskMessage), m_manager(manager)
{}

CBackGndDownload::~CBackGndDownload()
{
    // The body works on members of this class, so its end is awaited here, before they are
    // destroyed.
    WaitEnd(10, 100, false);
}

void CBackGndDownload::Line(unsigned number)
{
    Msg(qe::store::LoadString(number).c_str(), true);
}

void CBackGndDownload::Line(unsigned number, const std::wstring& name)
{
    Msg(qe::store::FormatString(number, name.c_str()).c_str(), true);
}

void CBackGndDownload::Prepared(const std::wstring& name)
{
    Line(20009);
    Line(20004, name);
    if (m_progressMessages && m_commandLine)
        Line(20200);
}

void CBackGndDownload::Completed()
{
    if (m_progressMessages) {
        std::lock_guard hold(m_lock);
        Line(20199);
    }
    Line(20003);
}

void CBackGndDownload::StepFailed(const std::wstring& name, bool warning)
{
    // GetErrCode answers for the calling thread, so this has to run on the task's own thread and
    // before the next operation on the manager replaces the code.
    const int error = m_comm->GetErrCode();
    // A warning leaves m_errCode alone, so a failed optional step in the IDE does not look like
    // the error of the whole task.
    if (!warning)
        m_errCode.store(error);
    if (!m_errors)
        return;
    const std::wstring text = qe::store::FormatString(20005, name.c_str());
    if (warning)
        m_errors->AddWarning(error, L'T', nullptr, text);
    else
        m_errors->AddError(error, L'T', nullptr, text);
}

bool CBackGndDownload::CodeStep()
{
    m_phase.store(PHASE_CODE);
    const std::wstring name = FileName(m_codeFilePath);
    CPlcFile codeFile(m_codeFilePath.c_str());
    std::error_code ec;
    // The overload with an error code does not throw. On failure its return value is a huge
    // number, which is why the next line stores 0 instead.
    const std::uintmax_t length = std::filesystem::file_size(CFileManager::ToNativePath(m_codeFilePath), ec);
    m_openCodeFileLength.store(ec ? 0 : length);
    bool ok = true;
    Line(20001);
    if (!m_comm->PrepareDownload(&codeFile)) {
        Line(20002);
        ok = false;
    } else {
        Prepared(name);
        if (!m_comm->DownloadFile(codeFile)) {
            // Created unlocked and locked only when progress messages are on; the failure line
            // then cannot mix with those of another holder of m_lock.
            std::unique_lock hold(m_lock, std::defer_lock);
            if (m_progressMessages)
                hold.lock();
            Line(20002);
            ok = false;
        } else {
            Completed();
        }
    }
    // The file is closed before its length is cleared and the phase reset, and both happen on
    // success and failure alike.
    codeFile.Close();
    m_openCodeFileLength.store(0);
    m_phase.store(PHASE_NONE);
    if (!ok)
        StepFailed(name, false);
    return ok;
}

bool CBackGndDownload::SourceStep()
{
    const std::wstring name = FileName(m_sourcePackagePath);
    CPlcTargetSourceFile source(m_sourcePackagePath.c_str());
    bool ok = true;
    Line(20144);
    // The order matters: a package that cannot be opened is not offered to the target at all.
    if (!source.Open() || !m_comm->InitSourceCodeDownload(&source)) {
        Line(20002);
        ok = false;
    } else {
        Prepared(name);
        // The phase covers the transfer alone here, whereas the code and symbol steps set it
        // before their preparation.
        m_phase.store(PHASE_SOURCE);
        ok = m_comm->DownloadSourceCode(&source);
        m_phase.store(PHASE_NONE);
        if (!ok) {
            Line(20002);
        } else {
            Completed();
        }
    }
    source.Close();
    // The second argument selects a warning in the IDE and an error in command-line runs.
    if (!ok)
        StepFailed(name, !m_commandLine);
    return ok;
}

bool CBackGndDownload::SymbolsStep()
{
    m_phase.store(PHASE_SYMBOLS);
    const std::wstring name = FileName(m_debugSymbolsPath);
    std::unique_ptr<CPlcTargetDebugSymbolsFile> packed;
    // A package handed over by the project manager is preferred. Otherwise one is built from the
    // file and lives until this step returns; if that fails, symbols stays null and the step fails
    // below.
    if (!m_debugSymbols) {
        try {
            packed = std::make_unique<CPlcTargetDebugSymbolsFile>(m_debugSymbolsCodeId, m_debugSymbolsPath);
        } catch (const std::exception&) {
            // An unreadable file is a failed step, not the end of the program.
        }
    }
    CPlcTargetDebugSymbolsFile* symbols = m_debugSymbols ? m_debugSymbols.get() : packed.get();
    bool ok = true;
    Line(20169);
    if (!symbols || !m_comm->InitDebugSymbolsDownload(m_bufferedSymbols, symbols)) {
        Line(20002);
        ok = false;
    } else {
        Line(20009);
        Line(20004, name);
        ok = m_comm->DownloadDebugSymbols(m_bufferedSymbols, symbols);
        Line(ok ? 20003 : 20002);
    }
    if (!ok)
        StepFailed(name, !m_commandLine);
    return ok;
}

void CBackGndDownload::Finish(bool codeSent, bool sourceSent, bool symbolsSent)
{
    // The callback and the reset belong to new code, so a download of source or symbols alone
    // triggers neither.
    if (codeSent) {
        if (m_manager && m_manager->GetCallbackFunc())
            m_manager->GetCallbackFunc()();
        if (m_resetAfter) {
            Line(20008);
            Line(m_comm->Reset() ? 20009 : 20002);
        }
    }
    if (sourceSent) {
        // The closing calls affect only the printed line, 20009 or 20002; RunTask sets the success
        // flag afterwards in both cases.
        Line(20145);
        Line(m_comm->EndSourceCodeDownload() ? 20009 : 20002);
    }
    if (symbolsSent) {
        Line(20170);
        Line(m_comm->EndDebugSymbolsDownload(m_bufferedSymbols) ? 20009 : 20002);
    }
}

void CBackGndDownload::RunTask()
{
    m_running.store(true);
    m_success.store(false);
    m_phase.store(PHASE_NONE);
    // Clears m_running on every way out of the function, including the early returns and an
    // exception.
    struct Ended {
        std::atomic<bool>& running;
        ~Ended() { running.store(false); }
    } ended{m_running};
    if (!m_comm)
        return;
    if (!m_manager) {
        ProgramError("BackgroundTasks", __LINE__, L"a download task without project manager");
        return;
    }
    // Registered before the first Msg, so that the opening line already goes to the project
    // manager.
    SetCallbackMsg(&CPrjManager::TaskMessage, m_manager);
    // The end goes to the dispatcher of a command-line run, else to the main window.
    if (m_manager->IsCmdLineComp())
        SetCallbackEv(&CPrjManager::TaskEvent, m_manager);
    else if (m_manager->GetMainWindow())
        AddWnd(m_manager->GetMainWindow());
    if (m_errors)
        m_errors->Reset();
    Msg(L"\n", true);

    const bool hasCode = !m_codeFilePath.empty();
    if (hasCode && !CodeStep())
        return;
    if (m_abort.load())
        return;
    // A failed optional step ends the task only in command-line runs; an abort ends it between steps.
    auto optional = [this](const std::wstring& path, bool (CBackGndDownload::*step)(), bool& sent) {
        // An empty path leaves sent false and goes on. A failed step in the IDE also leaves it
        // false and goes on, so Finish does not close that transfer; in a command-line run the
        // same failure returns false and ends the task.
        if (!path.empty()) {
            sent = (this->*step)();
            if (!sent && m_commandLine)
                return false;
        }
        return !m_abort.load();
    };
    bool sourceSent = false, symbolsSent = false;
    // The short circuit keeps the symbol step from starting once the source step has ended the
    // task.
    if (!optional(m_sourcePackagePath, &CBackGndDownload::SourceStep, sourceSent) ||
        !optional(m_debugSymbolsPath, &CBackGndDownload::SymbolsStep, symbolsSent))
        return;
    Finish(hasCode, sourceSent, symbolsSent);
    m_success.store(true);
}

CBackGndUpload::CBackGndUpload(CPrjManager* manager, qe::UINT taskMessage, const std::wstring& commString,
                               const std::wstring& targetName)
    : CWndTask(L"CBackGndUpload", kTaskKind, taskMessage), m_manager(manager), m_commString(commString),
      m_targetName(targetName)
{}

CBackGndUpload::~CBackGndUpload()
{
    WaitEnd(10, 100, false);
}

void CBackGndUpload::RunTask()
{
    m_success.store(false);
    // Cleared so that a failed run does not show the project of an earlier one.
    m_extractedProject.clear();
    if (!m_manager) {
        ProgramError("BackgroundTasks", __LINE__, L"an upload task without project manager");
        return;
    }
    // A manager set on the task takes precedence over the project manager's own.
    CCommManager* comm = m_comm ? m_comm : m_manager->GetComm();
    SetCallbackMsg(&CPrjManager::TaskMessage, m_manager);
    if (m_manager->GetMainWindow())
        AddWnd(m_manager->GetMainWindow());
    Msg(L"\n", true);
    Msg(qe::store::LoadString(20155).c_str(), true);
    if (!comm->ConnectAndTestTarget(m_commString, m_targetName, m_targetId, nullptr, m_manager->GetUseLastPort())) {
        Msg(qe::store::LoadString(20002).c_str(), true);
    } else {
        Msg(qe::store::LoadString(20009).c_str(), true);
        m_resultFile = CFileManager::GetTemporaryPath() + kResultBaseName + CCustomOption::GetTscFileExt();
        CPlcTargetSourceFile archive(m_resultFile.c_str());
        Msg(qe::store::LoadString(20156).c_str(), true);
        // The extraction runs only after the upload succeeded. An empty path from it means that no
        // project was extracted, and the task then counts as failed.
        if (comm->UploadSourceCode(archive) &&
            !(m_extractedProject = m_manager->GetTmpRsmFromTsc(m_resultFile)).empty()) {
            Msg(qe::store::LoadString(20009).c_str(), true);
            m_success.store(true);
        } else {
            Msg(qe::store::LoadString(20002).c_str(), true);
        }
    }
    // ConnectAndTestTarget can return false with the connection still open, when the test and not
    // the connecting failed, so this is checked after failures too.
    if (comm->IsConnected())
        comm->Disconnect();
}
