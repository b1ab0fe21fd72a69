// Connection and target state: connecting and disconnecting, the communication settings, the target's
// identity, the code ids and the debug id, run control, simulation mode and the state the IDE shows.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/manager/PrjManager.h"

namespace {
constexpr std::uint32_t kTraceManager = 0x100;
constexpr std::uint32_t kCmdStop = 256;
constexpr std::uint32_t kCmdReboot = 264;
// The run-time refuses the command until it is put into stand-by.
constexpr std::uint32_t kResponseStandByRequired = 1;

void Trace(const wchar_t* text)
{
    AltTraceIn0(kTraceManager, text);
}

// The texts of one run command: before, done, refused (stand-by required), failed.
struct RunCommandTexts {
    const wchar_t* start;
    const wchar_t* done;
    const wchar_t* refused;
    const wchar_t* failed;
};

// Sends the command and reads its response; true only when the command went through and was not refused.
bool RunCommand(CCommManager& comm, std::uint32_t command, const RunCommandTexts& texts)
{
    Trace(texts.start);
    std::uint32_t response = 0;
    if (!comm.SendCommandAndReadResponse(command, response)) {
        Trace(texts.failed);
        return false;
    }
    // A command that was delivered can still be refused. Response 1 logs the refusal and gives
    // false; any other value, 0 included, counts as done.
    if (response == kResponseStandByRequired) {
        Trace(texts.refused);
        return false;
    }
    Trace(texts.done);
    return true;
}
} // namespace

// ---- the connection watcher

void CPrjManager::PauseWatcher()
{
    if (m_ping)
        m_ping->SetPause(true);
}

void CPrjManager::ResumeWatcher()
{
    if (!m_ping)
        return;
    // The pause flag is cleared before the wake-up, since a watcher woken first could still find
    // itself paused.
    m_ping->m_pause.store(false);
    m_ping->Wake();
}

// ---- connection

bool CPrjManager::Connect(bool connect, const wchar_t* commString, const wchar_t* targetName)
{
    // Disconnecting keeps a strict order: the download step may veto it, then the runtime monitor
    // stops, the debug id is cleared, the watcher pauses and only then the link closes. SetDebugId
    // does nothing without a connection, so it cannot move behind Disconnect.
    if (!connect) {
        if (!DownloadBeforeDisconnection())
            return false;
        if (m_runtimeStatus)
            m_runtimeStatus->Stop();
        // After a mismatch the id in the target is not the one set from here, so it is left alone.
        if (!m_debugIdMismatch)
            SetDebugId(0);
        PauseWatcher();
        m_comm.Disconnect();
        SendPrjEvent(prj::PRJEVT_DISCONNECTED);
        // Zero is the value for no known application, so comparisons with an earlier target's id
        // stop matching.
        m_targetCodeId.store(0);
        return true;
    }
    const std::wstring protocol = GetTargetCommName(targetName);
    if (protocol.empty())
        return false;
    // A string from the caller wins; null or empty falls back to the one stored in the project. If
    // that is empty too, the IDE is told by an event and nothing is opened.
    std::wstring settings = commString ? commString : L"";
    if (settings.empty())
        settings = m_workspace.GetCommString();
    if (settings.empty()) {
        SendPrjEvent(prj::PRJEVT_NO_COMM_SETTINGS);
        return false;
    }
    if (!m_comm.Connect(settings, protocol, GetTargetID(), m_msgWindow, m_useLastPort))
        return false;
    {
        // The IDE handles event 9 with the lock held: it must not wait there for another thread that needs it.
        CCommLock hold(m_comm, L"CPrjManager::Connect");
        std::uint32_t id = 0;
        // The id is stored before the connected event, so handlers already see the new target's
        // id. A failed read stores 0, just as an absent application does.
        m_targetCodeId.store(m_comm.GetCodeId(id) ? id : 0);
        SendPrjEvent(prj::PRJEVT_CONNECTED);
    }
    // The watcher resumes after the block above has released the communication lock.
    ResumeWatcher();
    return true;
}

// The begin and end events always come as a pair, also when the user cancels; only a confirmed
// dialog changes the stored settings and marks the project file as modified.
bool CPrjManager::ConfigComm()
{
    SendPrjEvent(prj::PRJEVT_COMM_CONFIG_BEGIN);
    const bool confirmed = m_comm.Config(m_resource ? m_resource->GetName() : std::wstring());
    if (confirmed) {
        m_workspace.SetCommString(m_comm.GetConfigString().c_str());
        m_modifiedPrjOnly = true;
    }
    SendPrjEvent(prj::PRJEVT_COMM_CONFIG_END);
    return confirmed;
}

void CPrjManager::ConfigCommString(const std::wstring& text)
{
    m_comm.SetConfigString(text);
    // The string is read back from the communication manager instead of storing the argument, so
    // the project keeps the form the manager holds.
    m_workspace.SetCommString(m_comm.GetConfigString().c_str());
    m_modifiedPrjOnly = true;
}

bool CPrjManager::Ping()
{
    if (!m_comm.IsConnected())
        return false;
    // During a download the target is not asked and counts as present, so the ping does not
    // compete with the transfer for the lock.
    if (m_downloadTask)
        return true;
    CCommLock hold(m_comm, L"CPrjManager::Ping");
    std::uint32_t id = 0;
    // The id itself is dropped; being able to read it is the answer.
    return m_comm.GetCodeId(id);
}

// The tests run from the least to the most specific knowledge, and each relies on the earlier
// ones: the run state means something only once a code id was read and is not 0.
CPrjManager::enuPrjConnStatus CPrjManager::ConnectionStatus() const
{
    // Values left from before a pause or a wake-up say nothing about the present, so until a full
    // watcher cycle has run the state stays unknown.
    if (!m_ping || !m_comm.IsConnected() || m_ping->m_pause.load() || m_ping->m_noCycleSinceWake.load())
        return PRJCONN_UNKNOWN;
    if (!m_ping->m_codeIdRead.load())
        return PRJCONN_NO_ANSWER;
    const std::uint32_t targetCodeId = m_targetCodeId.load();
    if (targetCodeId == 0)
        return PRJCONN_NO_APPLICATION;
    if (!m_plcRunning.load())
        return PRJCONN_STOPPED;
    // With target id 7, a target symbol table of id 7 and current code 7 the code is current; with
    // current code 9 it is changed. A missing table or one with id 5 makes the code foreign.
    if (m_targetSymbolTable && m_targetSymbolTable->GetCodeID() == targetCodeId)
        return targetCodeId == m_currentCodeId ? PRJCONN_CODE_CURRENT : PRJCONN_CODE_CHANGED;
    return PRJCONN_CODE_FOREIGN;
}

// ---- identity

std::wstring CPrjManager::GetTargetID() const
{
    std::wstring id = m_workspace.GetTargetID();
    if (id.empty() && m_resource2)
        id = m_resource2->GetName();
    return id;
}

bool CPrjManager::CheckTargetRuntimeInfo(bool askUser)
{
    if (!m_resource || m_simulation)
        return true;
    // An alternative target id, when set, takes the place of the project's own.
    const std::wstring targetId = m_alternativeTargetId.empty() ? m_workspace.GetTargetID() : m_alternativeTargetId;
    return m_comm.VerifyTargetIdentity(targetId, GetTargetProcName(false), GetTargetCommName(L""), askUser, this);
}

// Each argument that is null or empty is filled from the project or its resource. If one is still
// empty after that the check fails without asking the target. Simulation mode always passes.
bool CPrjManager::VerifyTargetIdentity(const wchar_t* processor, const wchar_t* commName, const wchar_t* targetId)
{
    if (m_simulation)
        return true;
    auto given = [](const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); };
    std::wstring id = given(targetId);
    if (id.empty())
        id = m_workspace.GetTargetID();
    std::wstring proc = given(processor);
    if (proc.empty() && m_resource)
        proc = m_resource->GetTypeName();
    std::wstring comm = given(commName);
    if (comm.empty() && m_resource)
        comm = m_resource->GetName();
    if (id.empty() || proc.empty() || comm.empty())
        return false;
    return m_comm.VerifyTargetIdentity(id, proc, comm, false, this);
}

// ---- code ids

bool CPrjManager::VerifyCodeID()
{
    std::uint32_t id = 0;
    // The connection test comes first, so the target is read only when there is a link.
    return m_comm.IsConnected() && m_comm.GetCodeId(id) && id == m_currentCodeId;
}

// The return value tells whether the id could be read, and the parameter whether it fits. On
// failure the parameter stays true, so callers must look at the return value first.
bool CPrjManager::VerifyTargetSymTabCodeID(bool& matches)
{
    matches = true;
    std::uint32_t id = 0;
    if (!m_comm.IsConnected() || !m_comm.GetCodeId(id))
        return false;
    // Id 0 counts as a match: an empty target does not contradict the table. With a table of id 7,
    // target ids 0 and 7 match and 9 does not.
    if (m_targetSymbolTable)
        matches = id == 0 || id == m_targetSymbolTable->GetCodeID();
    return true;
}

// Does nothing outside debug mode, without a known address or without a connection, so callers
// must set the mode and the address first.
void CPrjManager::SetDebugId(std::uint32_t id)
{
    if (!m_debugMode || m_debugIdAddress == -1 || !m_comm.IsConnected())
        return;
    CCommLock hold(m_comm, L"CPrjManager::SetDebugId");
    // The expected id and the flags change under the same lock as the write, so another holder of
    // the lock does not see the new expectation paired with the old id in the target.
    m_expectedDebugId = id;
    m_debugIdNotifyArmed = true;
    m_debugIdMismatch = false;
    m_comm.WriteVar(&id, std::uint32_t(m_debugIdAddress), 4, 1);
}

// ---- run control

bool CPrjManager::StopPLC()
{
    return RunCommand(m_comm, kCmdStop,
                      {L"CPrjManager:: Stopping the execution of PLC run-time",
                       L"CPrjManager:: Execution of PLC run-time terminated",
                       L"CPrjManager:: PLC run-time cannot be stopped: stand-by required",
                       L"CPrjManager:: Failed to stop the execution of PLC run-time"});
}

// Unlike stop and reboot, the command code comes from the caller; 16 bits widen to the 32 that
// RunCommand takes.
bool CPrjManager::StartPLC(std::uint16_t command)
{
    return RunCommand(m_comm, command,
                      {L"CPrjManager:: Starting the execution of PLC run-time",
                       L"CPrjManager:: Execution of PLC run-time initiated",
                       L"CPrjManager:: PLC run-time cannot be started: stand-by required",
                       L"CPrjManager:: Failed to start the execution of PLC run-time"});
}

bool CPrjManager::Reboot()
{
    return RunCommand(
        m_comm, kCmdReboot,
        {L"CPrjManager:: Rebooting target device", L"CPrjManager:: Target device is going down for reboot",
         L"CPrjManager:: Target device cannot be rebooted", L"CPrjManager:: Failed to reboot target device"});
}

bool CPrjManager::TargetRun()
{
    // Running on needs one code id in three places: the target, the current project code and the
    // debug symbol table. A target at 7 with the project at 9 is refused.
    const std::uint32_t targetCodeId = m_targetCodeId.load();
    if (targetCodeId != m_currentCodeId || !m_debugSymbolTable || m_debugSymbolTable->GetCodeID() != m_currentCodeId)
        return false;
    // The debug manager checks its communication manager and the halt marker, and marks the request.
    return m_plcRunning.load() && m_debugManager.TargetRun();
}

// False is returned only when the target answers that its application is not ok, and only then is
// the error code requested. An unreadable image, an image without the status flags or an
// unanswered query all give true.
bool CPrjManager::AssurePlcApplicationLoaded(std::uint16_t& errorCode)
{
    CImgFile image;
    const std::wstring file = m_workspace.GetImageFile(false, true);
    if (file.empty() || !image.LoadFile(file))
        return true;
    // The shift binds tighter than the mask, so this tests bit 31 of the target flags and bit 12
    // of the extended ones; both must be set.
    const bool reportsStatus = (image.GetTargetFlags() >> 31 & 1u) && (image.GetValidExtendedFlags() >> 12 & 1u);
    bool ok = true;
    if (reportsStatus && m_comm.IsPlcApplicationOk(ok) && !ok) {
        m_comm.GetPlcApplicationErrorCode(errorCode);
        return false;
    }
    return true;
}

bool CPrjManager::UpdateOnLineInformation(bool check)
{
    // Without the check the tables are refreshed at once; a failed check asks for a disconnect and
    // refreshes nothing.
    if (check && !CheckTargetRuntimeInfo(true)) {
        Connect(false, nullptr, nullptr);
        return false;
    }
    UpdateTargetImage();
    UpdateTargetSymbolTable();
    UpdateDebugSymbolTable();
    SendPrjEvent(prj::PRJEVT_ONLINE_INFO_UPDATED);
    return true;
}

// ---- accessors and simulation mode

bool CPrjManager::GetRuntimeMonitor(CRuntimeStatus*& monitor)
{
    if (!m_runtimeStatus)
        return false;
    monitor = m_runtimeStatus.get();
    return true;
}

bool CPrjManager::IsTaskExecutionPeriodConfigurable(std::uint16_t task) const
{
    // A lookup by find adds no entry for an unknown task, which simply counts as not configurable.
    const auto it = m_taskPeriods.find(task);
    return it != m_taskPeriods.end() && it->second;
}

void CPrjManager::TakeImageCapabilities(const CImgFile& image, bool withTaskPeriods)
{
    ReadTargetCapabilities(image);
    if (withTaskPeriods) {
        // Cleared first so that tasks of the previous image do not linger. When periods are not
        // wanted the old map stays untouched.
        m_taskPeriods.clear();
        for (const _PLCIEC_TASKDEF& task : image.GetTaskRecs())
            m_taskPeriods[task.taskId] = image.TaskSetExecutionPeriod(task.taskId);
    }
    m_dataBlocks = image.GetDataBlocks();
}

void CPrjManager::SetSimulationMode(bool on)
{
    if (on == m_simulation)
        return;
    // The mode is switched before anything is read again, because the image file below is chosen
    // by it.
    m_simulation = on;
    // Without a project only the mode is kept; opening one reads everything for it.
    if (!m_open)
        return;
    m_workspace.RefreshWorkingDir();
    SetCodeUpdateStatus();
    RecalcCurrentCodeId();
    LoadSymbolTable(true);
    LoadTargetSymbolTable(true);
    CImgFile image;
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    // If the image cannot be loaded, the capabilities and data blocks of the previous one stay in
    // place.
    if (!file.empty() && image.LoadFile(file))
        TakeImageCapabilities(image, false);
    // Command-line mode switches without marking the project file as modified.
    if (!m_cmdLineMode)
        m_modifiedPrjOnly = true;
}
