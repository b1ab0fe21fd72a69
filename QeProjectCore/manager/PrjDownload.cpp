// Download of the last build: what the target accepts, the download request on the download task, its end
// (symbol file for debugging, post-download command, event 20), and the packages that wait for the
// disconnection.
#include <chrono>
#include <filesystem>
#include <thread>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeSyntax/SourceRef.h"

namespace {
constexpr unsigned kMsgFailed = 20002;
constexpr unsigned kMsgDone = 20003;
constexpr unsigned kMsgSending = 20004;
constexpr unsigned kMsgResetting = 20008;
constexpr unsigned kMsgOk = 20009;
constexpr unsigned kMsgImageNotLoaded = 20013;
constexpr unsigned kMsgCheckingCode = 20038;
constexpr unsigned kMsgPostDownload = 20127;
constexpr unsigned kMsgSourceDownload = 20144;
constexpr unsigned kMsgSourceEnd = 20145;
constexpr unsigned kMsgSymbolCopyFailed = 20159;
constexpr unsigned kMsgSymbolsDownload = 20169;
constexpr unsigned kMsgSymbolsEnd = 20170;
constexpr unsigned kMsgTargetRejects = 20198;
constexpr unsigned kMsgPreDownload = 20228;

// Sent around a download only while m_iecRestart is set. Begin needs an answer before anything
// else happens, while end is sent without reading one.
constexpr std::uint32_t kCmdSequenceBegin = 205;
constexpr std::uint32_t kCmdSequenceEnd = 206;
// Target errors that ask for a rebuild rather than refuse the code: incompatible version, rebuild required.
constexpr int kErrInvalidCodeFile = 8195;
constexpr int kErrIncompatibleVersion = 8194;
constexpr int kErrRebuildRequired = 8204;
// Bytes in front of the download stream of a code file.
constexpr std::uint32_t kCodeFilePrefix = 334;
// A download task that has ended but was never finished is deleted after this pause.
constexpr int kEndedTaskGraceMs = 200;
// Answer of events 46 and 50 that sends the package.
constexpr long kAnswerYes = 6;

std::wstring Text(unsigned number)
{
    return qe::store::LoadString(number);
}

// Copies a file over another; the system's error number, 0 on success.
int CopyOver(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    // The overload with an error code reports a failed copy as a number instead of throwing, so
    // OnEndBckDownload can print the number and carry on.
    std::filesystem::copy_file(CFileManager::ToNativePath(from), CFileManager::ToNativePath(to),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? (ec.value() != 0 ? ec.value() : EIO) : 0;
}
} // namespace

// ---- what the target accepts

std::uint16_t CPrjManager::CanDownload()
{
    // Zero is the answer for a missing connection, for an image that cannot be loaded and for an
    // image whose flags ask for neither check. Any other value comes from the communication
    // manager.
    if (!m_comm.IsConnected())
        return 0;
    CImgFile image;
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    if (file.empty() || !image.LoadFile(file)) {
        WriteOutput(L"\n", false);
        // A load error may have no position in a source file. The message then names the image
        // file itself, so that its head is not left without a path.
        const CSourceRef& position = image.ErrPosition();
        CErrorString head;
        head.Set(73, L'I', position.GetPathName().empty() ? file : position.GetPathName(), position.GetLine(), 1,
                 false);
        WriteOutput(head + L" " + image.GetErrorText() + L"\n", false);
        WriteOutput(Text(kMsgImageNotLoaded), false);
        return 0;
    }
    const std::uint32_t flags = image.GetTargetFlags();
    // Bit 3 asks the target in general and bit 4 has it check the code file, and bit 4 wins when
    // both are set. Flags 0x08 lead to DownloadRequest, 0x10 and 0x18 lead to CanDownload with the
    // .cod file, and 0x00 falls through to 0.
    const bool askTarget = (flags >> 3) & 1u;
    const bool checkCode = (flags >> 4) & 1u;
    if (askTarget && !checkCode)
        return m_comm.DownloadRequest();
    if (checkCode)
        return m_comm.CanDownload(m_workspace.GetBaseName() + L".cod");
    return 0;
}

// The return value says whether the check gave a usable answer, and compatible holds that answer.
// Read the return value first: on a lost connection or an error other than 8194 and 8204 the
// method returns false while compatible is still true.
bool CPrjManager::CheckCodeCompatibility(bool& compatible, bool showAll)
{
    compatible = true;
    WriteOutput(Text(kMsgCheckingCode), false);
    if (!m_comm.IsConnected())
        return false;
    const int error = m_comm.CheckTargetInfo(m_workspace.GetBaseName() + L".cod");
    if (error == 0) {
        WriteOutput(Text(kMsgDone), false);
        return true;
    }
    WriteOutput(Text(kMsgTargetRejects), false);
    // Error 8195 is detailed only on request; without showAll the user sees just the rejection
    // line. The shared error list is emptied first, so that ShowErrors prints this one error and
    // nothing left from a build.
    if (showAll || error != kErrInvalidCodeFile) {
        m_errors.Reset();
        m_errors.AddError(error, L'T');
        ShowErrors(false, showAll, true);
    }
    if (error == kErrIncompatibleVersion || error == kErrRebuildRequired) {
        compatible = false;
        return true;
    }
    return false;
}

// ---- the download request and its end

bool CPrjManager::DownloadSequenceBegin()
{
    // Without m_iecRestart no command is sent and the sequence counts as begun, so callers need no
    // case of their own.
    if (!m_iecRestart)
        return true;
    // Only a response of 0 accepts the sequence. Starting from 1 keeps a response that was never
    // filled in from being taken for acceptance.
    std::uint32_t response = 1;
    return m_comm.SendCommandAndReadResponse(kCmdSequenceBegin, response) && response == 0;
}

// Balances DownloadSequenceBegin. In Download each failure after the begin calls it, and once the
// task has started the call is left to OnEndBckDownload. A new early return in Download must keep
// this pairing.
void CPrjManager::DownloadSequenceEnd()
{
    if (m_iecRestart)
        m_comm.SendCommand(kCmdSequenceEnd);
}

void CPrjManager::RunDownloadCommand(const std::wstring& command, unsigned message, const wchar_t* batchName)
{
    if (command.empty())
        return;
    // The workspace variables are set before the batch file is written and run, so that the
    // command can refer to them.
    m_workspace.SetWorkspaceEnvVar(m_appPath, m_simulation);
    Print(Text(message));
    RunExternal(GenTmpBatFile(command, batchName), true, true);
}

// True means only that the task has started. The outcome is handled later in OnEndBckDownload,
// which also releases the task and resumes the watcher.
bool CPrjManager::Download(bool resetAfter, bool commandLineOption)
{
    if (!m_comm.IsConnected() || !m_open)
        return false;
    if (m_debugMode && SendPrjEvent(prj::PRJEVT_DOWNLOAD_CONFIRM) == 0)
        return false;
    if (m_downloadTask) {
        // Either sign of activity refuses a second download: the thread still running, or the
        // m_running flag that is set below before the start.
        if (m_downloadTask->IsRunning() || m_downloadTask->m_running.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kEndedTaskGraceMs));
        m_downloadTask.reset();
    }
    if (!DownloadSequenceBegin())
        return false;
    auto task = std::make_unique<CBackGndDownload>(this, m_taskMessage);
    // The task borrows the communication manager and the error list by pointer, so both must
    // outlive it.
    task->m_comm = &m_comm;
    task->m_errors = &m_errors;
    const std::wstring base = m_workspace.GetBaseName();
    task->m_codeFilePath = base + L".cod";
    {
        CPlcFile code(task->m_codeFilePath.c_str());
        if (!code.OpenForRead()) {
            DownloadSequenceEnd();
            return false;
        }
        std::lock_guard hold(task->m_lock);
        // The code file starts the total of the progress display, and the optional packages below
        // add to it. A code file of 10000 bytes, a source package of 2000 and symbols of 500 give
        // 12500.
        task->m_totalBytes = static_cast<std::uint32_t>(code.GetDownloadSize());
        code.Close();
    }
    // The source package travels with the code only if the target takes it separately and the
    // project asks for it at application download. The setting beforeDisconnection leaves it to
    // DownloadBeforeDisconnection.
    if (m_capSeparateSourceDownload &&
        int(m_workspace.GetSourceCodeDownloadTime()) == CDownloadTime::onPLCApplicationDownload) {
        std::lock_guard hold(task->m_lock);
        task->m_sourcePackagePath = base + CCustomOption::GetTscFileExt();
        CPlcTargetSourceFile source(task->m_sourcePackagePath.c_str());
        task->m_totalBytes += static_cast<std::uint32_t>(source.GetDownloadSize());
    }
    if (m_capSeparateDebugSymbolsDownload &&
        int(m_workspace.GetDebugSymbolsDownloadTime()) == CDownloadTime::onPLCApplicationDownload) {
        const std::wstring path = base + CCustomOption::GetTargetDebugSymbolsFileExt();
        auto package = std::make_unique<CPlcTargetDebugSymbolsFile>();
        // A symbols package that does not load is left out: path, size and package stay unset in
        // the task, and the code is downloaded without it.
        if (package->Load(path.c_str())) {
            std::lock_guard hold(task->m_lock);
            task->m_debugSymbolsPath = path;
            // The size must be read before the next line moves the package into the task, because
            // the local pointer is null afterwards.
            task->m_totalBytes += static_cast<std::uint32_t>(package->GetDownloadSize());
            task->m_debugSymbols = std::move(package);
            task->m_bufferedSymbols = m_capDebugSymbolsExternal;
        }
    }
    // The pre-download command runs before the host is asked, so it has already taken effect when
    // the host then cancels with -1. Any other answer lets the download go on.
    RunDownloadCommand(m_workspace.GetPreDownload(), kMsgPreDownload, L"predownload.bat");
    if (SendPrjEvent(prj::PRJEVT_DOWNLOAD_REQUEST) == -1) {
        DownloadSequenceEnd();
        return false;
    }
    task->m_phase.store(CBackGndDownload::PHASE_NONE);
    task->m_resetAfter = resetAfter;
    task->m_commandLine = commandLineOption;
    task->m_progressMessages = commandLineOption;
    // Set before the start: the task may end (and its end be dispatched) before Start returns.
    task->m_running.store(true);
    m_downloadTask = std::move(task);
    m_taskRunning.store(true);
    PauseWatcher();
    // With no running task left to reach OnEndBckDownload, a failed start undoes the steps here:
    // it drops the task, clears the flag, ends the sequence and resumes the watcher.
    if (!m_downloadTask->Start()) {
        ProgramError("PrjManager", __LINE__, L"the download task cannot be started");
        m_downloadTask.reset();
        m_taskRunning.store(false);
        DownloadSequenceEnd();
        ResumeWatcher();
        return false;
    }
    return true;
}

void CPrjManager::OnEndBckDownload()
{
    // The task is read here and again for its error code further down, so it may be released only
    // at the end of the method. A missing task counts as a failure.
    const bool success = m_downloadTask && m_downloadTask->m_success.load();
    ShowErrors(success, true, false);
    const std::wstring symbols = GetSymFilename(true);
    const std::wstring targetSymbols = GetTargSymFilename(true);
    const int copyError = CopyOver(symbols, targetSymbols);
    if (copyError == 0) {
        LoadTargetSymbolTable(true);
    } else {
        // The code may be on the target all the same: the host still hears the end and the post-download
        // command still runs; only the target symbol table stays as it was.
        Print(qe::store::FormatString(kMsgSymbolCopyFailed, symbols.c_str(), targetSymbols.c_str(), copyError));
    }
    // The code id is read back from the target only after a success. If the query fails,
    // m_targetCodeId keeps its former value.
    if (success && m_comm.IsConnected()) {
        std::uint32_t id = 0;
        if (m_comm.GetCodeId(id))
            m_targetCodeId.store(id);
    }
    // The task's own error: the communication manager keeps each thread's last error apart.
    const int error = success ? 0 : m_downloadTask ? m_downloadTask->m_errCode.load() : m_comm.GetErrCode();
    RunDownloadCommand(m_workspace.GetPostDownload(), kMsgPostDownload, L"postdownload.bat");
    // The host gets 0 for success, the task's error number for a failure, such as 8204, and -1 for
    // a failure that left no number. A failed download is therefore never reported as 0.
    SendPrjEvent(prj::PRJEVT_DOWNLOAD_END, success ? 0 : (error != 0 ? error : -1));
    DownloadSequenceEnd();
    m_downloadTask.reset();
    ResumeWatcher();
}

void CPrjManager::EnterCriticalDownloadSection()
{
    if (m_downloadTask)
        m_downloadTask->EnterCriticalDownloadSection();
}

void CPrjManager::LeaveCriticalDownloadSection()
{
    if (m_downloadTask)
        m_downloadTask->LeaveCriticalDownloadSection();
}

int CPrjManager::GetWhatIsDownloading() const
{
    return m_downloadTask ? m_downloadTask->GetWhatIsDownloading() : CBackGndDownload::PHASE_NONE;
}

// ---- byte counts of the progress display

std::uint32_t CPrjManager::GetDataToTransfer() const
{
    // A download takes precedence over an upload, here and in GetDataTransferred, so the total and
    // the running count refer to the same transfer.
    if (m_downloadTask)
        return m_downloadTask->m_totalBytes;
    if (m_uploadTask)
        return static_cast<std::uint32_t>(m_comm.GetTargetSourceDim());
    return 0;
}

std::uint32_t CPrjManager::GetDataTransferred() const
{
    if (m_downloadTask)
        return static_cast<std::uint32_t>(m_comm.GetDataWrite());
    if (m_uploadTask)
        return static_cast<std::uint32_t>(m_comm.GetDataRead());
    return 0;
}

std::uint32_t CPrjManager::GetPLCDataToTransfer() const
{
    if (!m_downloadTask)
        return 0;
    const std::uint64_t length = m_downloadTask->m_openCodeFileLength.load();
    // The comparison keeps the unsigned subtraction from wrapping. A length of 1334 gives 1000
    // bytes, while 334 or less, including a file not yet opened, gives 0.
    return length > kCodeFilePrefix ? static_cast<std::uint32_t>(length - kCodeFilePrefix) : 0;
}

std::uint32_t CPrjManager::GetSRCCDataToTransfer() const
{
    if (!m_downloadTask || m_downloadTask->m_sourcePackagePath.empty())
        return 0;
    std::error_code ec;
    // The size is taken from the disk at each call. A file that is missing or unreadable counts as
    // 0 bytes.
    const std::uintmax_t length =
        std::filesystem::file_size(CFileManager::ToNativePath(m_downloadTask->m_sourcePackagePath), ec);
    return ec ? 0 : static_cast<std::uint32_t>(length);
}

bool CPrjManager::SwapCodeArea()
{
    if (!m_open || !m_comm.IsConnected())
        return false;
    return m_comm.SwapCodeArea(m_workspace.GetBaseName() + L".cod");
}

// ---- packages sent when the user disconnects

bool CPrjManager::OnBoardSourceCodeUpdateAvailable()
{
    if (!m_capSeparateSourceDownload ||
        int(m_workspace.GetSourceCodeDownloadTime()) != CDownloadTime::beforeDisconnection)
        return false;
    std::uint32_t codeId = 0, sourceId = 0;
    // An update is due when the target runs identified code and its source belongs to other code.
    // With code id 7 and source id 5, a local package for 7 is offered and one for 8 is not; with
    // source id 7 the target is already up to date.
    if (!m_comm.GetCodeId(codeId) || codeId == 0 || !m_comm.GetSourceCodeID(sourceId) || sourceId == codeId)
        return false;
    CPlcTargetSourceFile package((m_workspace.GetBaseName() + CCustomOption::GetTscFileExt()).c_str());
    return package.GetApplicationID() == codeId;
}

bool CPrjManager::OnBoardDebugSymbolsUpdateAvailable()
{
    if (!m_capSeparateDebugSymbolsDownload ||
        int(m_workspace.GetDebugSymbolsDownloadTime()) != CDownloadTime::beforeDisconnection)
        return false;
    std::uint32_t codeId = 0, symbolsId = 0;
    if (!m_comm.GetCodeId(codeId) || codeId == 0 || !m_comm.GetDebugSymbolsID(symbolsId) || symbolsId == codeId)
        return false;
    CPlcTargetDebugSymbolsFile package;
    const std::wstring path = m_workspace.GetBaseName() + CCustomOption::GetTargetDebugSymbolsFileExt();
    // Same rule as for the source package, but here the package has to be loaded before its
    // application id can be compared.
    return package.Load(path.c_str()) && package.GetApplicationID() == codeId;
}

bool CPrjManager::DownloadBeforeDisconnection()
{
    // True covers a missing connection, nothing to send, a refusal by the user and a finished
    // transfer. False means that the output window was missing, the symbols package did not load,
    // or a transfer failed to start or to send. A failed end or reset is only printed.
    if (!m_comm.IsConnected())
        return true;
    auto line = [this](unsigned number) { m_outWindow->AddText(Text(number)); };
    // One package's transfer (its end follows apart: a successful end needs a reset): false when its start or its
    // sending fails.
    auto send = [&](unsigned title, const std::wstring& name, auto begin, auto transfer) {
        line(title);
        if (!begin()) {
            line(kMsgFailed);
            return false;
        }
        line(kMsgOk);
        m_outWindow->AddText(qe::store::FormatString(kMsgSending, name.c_str()));
        if (!transfer()) {
            line(kMsgFailed);
            return false;
        }
        line(kMsgDone);
        return true;
    };
    bool resetNeeded = false;
    auto finish = [&](unsigned title, bool ended) {
        line(title);
        line(ended ? kMsgOk : kMsgFailed);
        // Once set, the flag stays set, so a single reset at the end serves both packages even if
        // the second one ends badly.
        resetNeeded = resetNeeded || ended;
    };
    // The lambdas above use m_outWindow unchecked, so this test has to come before the first send.
    auto outputMissing = [this] {
        if (m_outWindow)
            return false;
        ProgramError("PrjManager", __LINE__, L"a download before disconnection without output window");
        return true;
    };
    const std::wstring base = m_workspace.GetBaseName();
    // The availability test comes first, so the question is put to the user only when a matching
    // package is ready to go.
    if (OnBoardSourceCodeUpdateAvailable() && SendPrjEvent(prj::PRJEVT_ASK_SOURCE_DOWNLOAD) == kAnswerYes) {
        if (outputMissing())
            return false;
        const std::wstring name = base + CCustomOption::GetTscFileExt();
        CPlcTargetSourceFile package(name.c_str());
        if (!send(
                kMsgSourceDownload, name, [&] { return m_comm.InitSourceCodeDownload(&package); },
                [&] { return m_comm.DownloadSourceCode(&package); }))
            return false;
        finish(kMsgSourceEnd, m_comm.EndSourceCodeDownload());
    }
    if (OnBoardDebugSymbolsUpdateAvailable() && SendPrjEvent(prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD) == kAnswerYes) {
        if (outputMissing())
            return false;
        const std::wstring name = base + CCustomOption::GetTargetDebugSymbolsFileExt();
        CPlcTargetDebugSymbolsFile package;
        if (!package.Load(name.c_str()))
            return false;
        // Read once, so that the start, the transfer and the end of the symbols all use the same
        // mode.
        const bool external = m_capDebugSymbolsExternal;
        if (!send(
                kMsgSymbolsDownload, name, [&] { return m_comm.InitDebugSymbolsDownload(external, &package); },
                [&] { return m_comm.DownloadDebugSymbols(external, &package); }))
            return false;
        finish(kMsgSymbolsEnd, m_comm.EndDebugSymbolsDownload(external));
    }
    // resetNeeded is set only by finish, which runs after the window test, so printing is possible
    // here without another check.
    if (resetNeeded && !m_comm.ResetAfterDownloadBeforeDisconnection()) {
        line(kMsgResetting);
        line(kMsgFailed);
    }
    return true;
}
