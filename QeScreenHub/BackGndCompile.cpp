// The runs of the background task that start other programs: the project's post-generation command, and the
// command-line compiler Dravonixc compiling, downloading or archiving the generated PLC project. Each run is a
// CDirectComp whose output goes into the output window as it arrives; the worker thread polls it.
#include <filesystem>
#include <fstream>

#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/DirectComp.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace {

// The application folder as the start of a command line: with its closing separator.
std::wstring ApplicationPrefix(const std::wstring& exePath)
{
    if (exePath.empty() || exePath.back() == L'/' || exePath.back() == L'\\')
        return exePath;
    return exePath + L"/";
}

} // namespace

namespace qe::hmi {

int CBackGndParsing::RunAndWait(const std::wstring& commandLine, bool showOutput, bool* started)
{
    CDirectComp run;
    // Commands run in the project folder, where their relative names point; the process's stays.
    run.SetWorkingFolder(m_manager->GetWorkingDir());
    *started = run.Run(commandLine, showOutput ? m_manager : nullptr);
    if (!*started)
        return -1;
    run.WaitPolling();
    return run.GetExitCode();
}

// ---- post-generation command

bool CBackGndParsing::RunPostCodeGenCommand()
{
    CPageManager& pm = *m_manager;
    if (pm.SendMessageW(PGMEVT_CODE_GENERATED, 0) == -1)
        return false;
    const std::wstring command = pm.GetPlcPrjData().m_postCodeGen;
    if (command.empty())
        return true;
    const std::pair<const wchar_t*, std::wstring> variables[] = {
        {L"PRJFULLNAME", pm.GetPLCProjectName()}, {L"PRJTITLE", pm.GetBaseName()},
        {L"PRJPATH", pm.GetWorkingDir()},         {L"HMIPRJFULLNAME", pm.GetPathName()},
        {L"APPLPATH", pm.GetExePath()},           {L"LINKEDPLCPRJ", pm.GetExpVarsFile()},
        {L"TARGETID", pm.GetTargetID()},          {L"PRJCONN", pm.GetCommConfStr()},
    };
    for (const auto& [name, value] : variables)
        qe::SetEnvVar(name, value);
    const std::wstring batch = WriteTempBatchFile(L"PostCodeGen.bat", command);
    if (batch.empty()) {
        // No command file: the command would not run, so the step fails rather than passing unnoticed.
        pm.OutputMessage(LoadTranslatedString(IDS_PM_BATCH_FILE_FAILED));
        return false;
    }
    bool started = false;
    const int exitCode = RunAndWait(batch, true, &started);
    std::error_code ec;
    std::filesystem::remove_all(qe::PathFromWide(m_batchFolder), ec);
    m_batchFolder.clear();
    if (!started)
        return true; // the start error has been printed
    return exitCode == 0;
}

std::wstring CBackGndParsing::WriteTempBatchFile(const std::wstring& fileName, const std::wstring& command)
{
    if (fileName.empty() || fileName.find_first_of(L"/\\") != std::wstring::npos)
        return {};
    // A folder of this run's own: another page manager's command, or a file someone else put into the shared
    // temporary folder, can neither replace nor block this one.
    if (m_batchFolder.empty())
        m_batchFolder = qe::CreateTempFolder(L"qepostgen");
    if (m_batchFolder.empty())
        return {};
    std::wstring path = m_batchFolder;
    if (path.back() != L'/')
        path += L'/';
    path += fileName;
    {
        std::ofstream file(qe::PathFromWide(path), std::ios::binary | std::ios::trunc);
        if (!file)
            return {};
        file << qe::Utf8FromWide(command);
        if (!file.flush())
            return {};
    }
    return L"\"" + path + L"\"";
}

// ---- the command-line compiler

std::wstring CBackGndParsing::GetCompilerCommand() const
{
    if (m_manager->GetTargetDef().GetCompilerVersion() < 2)
        return L"dravonixc\\dravonixc ";
    return m_manager->GetCompilerName() + L" ";
}

std::wstring CBackGndParsing::CompileArguments(int taskType) const
{
    const CPageManager& pm = *m_manager;
    const bool download = taskType == BCKTASK_COMPILE_DOWNLOAD || taskType == BCKTASK_COMPILE_NO_RELOAD;
    std::wstring args = L"\"" + pm.GetPLCProjectName() + L"\" " + (download ? L" /A /DR" : L" /R");
    args += L" /PERC";
    // Only a download needs the target: a build alone keeps the project's image description and connects to
    // nothing (no identity check), so that it writes the code file with no target at hand.
    if (download && pm.GetVerifyTargetID()) {
        args += L" /WRU";
        if (!pm.GetAlternativeTargetID().empty())
            args += CDirectComp::SwitchWithValue(L" /ID:", pm.GetAlternativeTargetID());
    }
    if (pm.GetSkipUploadImgx() || !download)
        args += L" /x";
    if (!download)
        args += L" /c";
    if (pm.GetSimulationMode())
        args += L" /SIMUL";
    const std::wstring& comm = pm.GetSimulationMode() ? pm.GetSimCommConfStr() : pm.GetCommConfStr();
    if (!comm.empty())
        args += CDirectComp::SwitchWithValue(L" /F:", comm);
    if (taskType == BCKTASK_COMPILE_NO_RELOAD)
        args += L" /NORELOADPLC";
    if (pm.GetUseLastPort())
        args += L" /USELASTPORT";
    return args;
}

std::wstring CBackGndParsing::DownloadArguments() const
{
    const CPageManager& pm = *m_manager;
    const CPlcResource* resource = pm.GetResource();
    const std::wstring targetName = resource ? resource->GetName() : std::wstring();
    const std::wstring processor = resource ? resource->GetTypeName() : std::wstring();
    std::wstring args = L"\"" + pm.GetPLCProjectName() + L"\" /DR /D";
    if (pm.GetVerifyTargetID()) {
        args += L" /WRU";
        if (!processor.empty())
            args += CDirectComp::SwitchWithValue(L" /uP:", processor);
    }
    if (!targetName.empty())
        args += CDirectComp::SwitchWithValue(L" /T:", targetName);
    if (pm.GetVerifyTargetID() && !pm.GetAlternativeTargetID().empty())
        args += CDirectComp::SwitchWithValue(L" /ID:", pm.GetAlternativeTargetID());
    args += L" /PERC";
    if (pm.GetSkipUploadImgx())
        args += L" /x";
    if (pm.GetSimulationMode())
        args += L" /SIMUL";
    const std::wstring& comm = pm.GetSimulationMode() ? pm.GetSimCommConfStr() : pm.GetCommConfStr();
    if (!comm.empty())
        args += CDirectComp::SwitchWithValue(L" /F:", comm);
    if (pm.GetUseLastPort())
        args += L" /USELASTPORT";
    return args;
}

bool CBackGndParsing::CompilePlcProject(int taskType)
{
    CPageManager& pm = *m_manager;
    const bool download = taskType == BCKTASK_COMPILE_DOWNLOAD || taskType == BCKTASK_COMPILE_NO_RELOAD;
    const std::wstring args = CompileArguments(taskType);
    m_compiled = false;
    const std::wstring& comm = pm.GetSimulationMode() ? pm.GetSimCommConfStr() : pm.GetCommConfStr();
    if (download && comm.empty())
        pm.OutputMessage(LoadTranslatedString(IDS_PM_CONFIGURE_COMM));
    pm.OutputMessage(LoadTranslatedString(IDS_PM_COMPILING));
    bool started = false;
    const int exitCode = RunAndWait(ApplicationPrefix(pm.GetExePath()) + GetCompilerCommand() + args, true, &started);
    if (!started)
        pm.OutputMessage(LoadTranslatedString(IDS_PM_COMPILER_NOT_STARTED));
    else if (exitCode == 0) {
        m_compiled = true;
        pm.OutputMessage(LoadTranslatedString(IDS_PM_COMPLETED_DOT));
    }
    pm.SendMessageW(PGMEVT_COMPILED, 0);
    return m_compiled;
}

bool CBackGndParsing::DownloadPlcProject()
{
    CPageManager& pm = *m_manager;
    const std::wstring args = DownloadArguments();
    const std::wstring& comm = pm.GetSimulationMode() ? pm.GetSimCommConfStr() : pm.GetCommConfStr();
    if (comm.empty())
        pm.OutputMessage(LoadTranslatedString(IDS_PM_CONFIGURE_COMM));
    pm.OutputMessage(LoadTranslatedString(IDS_PM_DOWNLOADING));
    bool started = false;
    const int exitCode = RunAndWait(ApplicationPrefix(pm.GetExePath()) + GetCompilerCommand() + args, true, &started);
    if (!started) {
        pm.OutputMessage(LoadTranslatedString(IDS_PM_COMPILER_NOT_STARTED));
        return false;
    }
    if (exitCode != 0) {
        pm.OutputMessage(FormatTranslatedString(IDS_PM_DOWNLOAD_FAILED, exitCode));
        return false;
    }
    return true;
}

bool CBackGndParsing::GenerateRsm()
{
    return m_manager->GenerateFileRSM(true);
}

} // namespace qe::hmi

// ---- the RSM archive

std::wstring CPageManager::GetRsmArguments() const
{
    std::wstring archive = L"/M";
    if (!m_rsmFile.empty()) {
        archive += L":" + m_rsmFile;
        if (!m_rsmPassword.empty())
            archive += L"," + m_rsmPassword;
    }
    // Always one quoted word; quotes inside it are escaped so that the compiler gets the names unchanged.
    std::wstring quoted = qe::hmi::CDirectComp::QuoteWord(archive);
    if (quoted.front() != L'"')
        quoted = L"\"" + quoted + L"\"";
    return L"\"" + GetPLCProjectName() + L"\" " + quoted;
}

bool CPageManager::GenerateFileRSM(bool showOutput)
{
    if (m_targetDef.GetCompilerVersion() == 1)
        return false;
    const std::wstring commandLine = ApplicationPrefix(m_exePath) + m_compiler + L" " + GetRsmArguments();
    m_lastRsmCommandLine = commandLine;
    qe::hmi::CDirectComp run;
    run.SetWorkingFolder(m_workingDir);
    if (!run.Run(commandLine, showOutput ? this : nullptr)) {
        OutputMessage(LoadTranslatedString(IDS_PM_COMPILER_NOT_STARTED));
        return false;
    }
    run.WaitPolling();
    if (run.GetExitCode() == 0) {
        OutputMessage(LoadTranslatedString(IDS_PM_RSM_OK));
        return true;
    }
    OutputMessage(LoadTranslatedString(IDS_PM_RSM_ERROR));
    return false;
}
