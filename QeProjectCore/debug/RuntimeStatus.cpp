/*
 * Keeps a local copy of the PLC tasks' execution figures and refreshes it in the background. The
 * constructor notes per task what the image offers; Start turns those offers into target addresses
 * and creates the poller. The poller then alternates Poll, which reads the addresses into atomic
 * fields, and Msg, which tells the windows, while the getters hand out the fields without asking
 * the target. The task table and address maps change only while no poller runs, so Stop has to
 * come first.
 */
#include "QeProjectCore/debug/RuntimeStatus.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeEmitter/ImgFile.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
constexpr unsigned kTraceMonitor = 0x100;
constexpr std::uint16_t kCmdAppOkAddress = 258, kCmdErrorCodeAddress = 259;
// Task commands are a base plus the task id: the count of task 3 is asked with 0x4303. Ids need to
// stay below 256, since 0x4200 + 0x100 is already kCmdCount.
constexpr std::uint16_t kCmdReady = 0xC000, kCmdPeriod = 0xC100, kCmdVPeriod = 0x4100, kCmdTime = 0x4200,
                        kCmdCount = 0x4300, kCmdRunning = 0x4400, kCmdMaxTime = 0x4500;
} // namespace

CBackgroundRuntimeStatus::CBackgroundRuntimeStatus(CRuntimeStatus* monitor, unsigned periodMs)
    : CWndTask(nullptr, int(kNotification), L"CBackgroundRuntimeMonitor"), m_monitor(monitor), m_period(periodMs)
{
    AltTraceInN(kTraceMonitor, L"CBackgroundRuntimeStatus:: Polling rate set to %d [ms]", int(m_period));
}

CBackgroundRuntimeStatus::~CBackgroundRuntimeStatus()
{
    // RunTask leaves its loop only on this flag, so it is set before the wait. The wait belongs in
    // this destructor because RunTask uses members that are gone once it ends.
    m_stop.store(true);
    WaitEnd(10, 100, false);
}

int CBackgroundRuntimeStatus::Msg(const wchar_t* text, bool send)
{
    std::lock_guard<std::mutex> guard(m_notifying);
    SetAllMsgFlags(true); // every observer gets every cycle's news
    NotifyArmedWindows(text, send);
    return 0;
}

void CBackgroundRuntimeStatus::RemoveObserver(qe::MessageTarget* window)
{
    // The windows a cycle notifies are taken before they are notified: wait for such a cycle to end.
    std::lock_guard<std::mutex> guard(m_notifying);
    RemoveWnd(window);
}

// Reads first and waits afterwards, so the first news comes without a period's delay. The period
// counts from the end of the notification: with 1000 ms and 40 ms of reading, cycles start about
// 1040 ms apart.
void CBackgroundRuntimeStatus::RunTask()
{
    if (!m_monitor) {
        ProgramError("RuntimeStatus", __LINE__, L"a polling task without monitor");
        return;
    }
    while (!m_stop.load()) {
        m_monitor->Poll();
        if (m_stop.load())
            break;
        Msg(nullptr, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_period);
        // Waits in short slices so that a stop is noticed soon and not after the whole period.
        while (!m_stop.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Only the offers are noted here; the target is not asked before Start. A null comm is reported,
// but construction goes on: Start then returns false and Poll does nothing.
CRuntimeStatus::CRuntimeStatus(CPlcResource& resource, const CImgFile& image, CCommManager* comm)
    : m_resource(resource), m_comm(comm)
{
    if (!comm)
        ProgramError("RuntimeStatus", __LINE__, L"no communication manager");
    const CPlcObjList& tasks = resource.GetTaskList();
    for (std::size_t i = 0; i < tasks.GetCount(); ++i)
        if (const auto* task = dynamic_cast<const CPlcTask*>(tasks[i]))
            UpdateTaskInformation(image, task->GetID());
}

CRuntimeStatus::~CRuntimeStatus()
{
    Stop();
}

// Puts a fresh Task in place of the old one, so values read earlier fall back to their initial
// state and pointers from Find to the old Task dangle. Must not run beside Poll, which writes
// through the same table.
void CRuntimeStatus::UpdateTaskInformation(const CImgFile& image, std::uint16_t id)
{
    auto task = std::make_unique<Task>();
    task->hasPeriod = image.TaskGetExecutionPeriod(id);
    task->hasVPeriod = image.TaskGetExecutionVPeriod(id);
    task->hasTime = image.TaskGetExecutionTime(id);
    task->hasCount = image.TaskGetExecutionCount(id);
    task->hasRunning = image.TaskGetExecutionStatus(id);
    task->hasMaxTime = image.TaskGetMaxExecutionTime(id);
    m_countSupport = m_countSupport || task->hasCount;
    m_maxTimeSupport = m_maxTimeSupport || task->hasMaxTime;
    m_tasks[id] = std::move(task);
}

bool CRuntimeStatus::UpdateTargetImage(const CImgFile& image)
{
    const bool wasActive = m_active.load();
    if (wasActive)
        Stop();
    // UpdateTaskInformation only ever sets these flags, so without the reset a value no longer
    // offered would still count as supported.
    m_countSupport = m_maxTimeSupport = false;
    std::vector<std::uint16_t> ids;
    for (const auto& [id, task] : m_tasks)
        ids.push_back(id);
    for (std::uint16_t id : ids)
        UpdateTaskInformation(image, id);
    return wasActive ? Start() : true;
}

// A null manager is a program error, a missing connection an ordinary false; answer is left alone
// in both cases.
bool CRuntimeStatus::SendCommandAndReadResponse(std::uint16_t command, std::uint32_t& answer)
{
    if (!m_comm) {
        ProgramError("RuntimeStatus", __LINE__, L"no communication manager");
        return false;
    }
    if (!m_comm->IsConnected())
        return false;
    return m_comm->SendCommandAndReadResponse(command, answer);
}

bool CRuntimeStatus::Start()
{
    if (!m_comm) {
        ProgramError("RuntimeStatus", __LINE__, L"no communication manager");
        return false;
    }
    // True when the monitor already runs, so a second Start changes nothing; false when it is idle
    // without connection.
    if (!m_comm->IsConnected() || m_active.load())
        return m_active.load();
    if (!SendCommandAndReadResponse(kCmdAppOkAddress, m_appOkAddress)) {
        AltTraceIn0(kTraceMonitor, L"CRuntimeStatus:: Failed to get address of PLC_C_GET_V_STATUS_OK");
        return false;
    }
    if (!SendCommandAndReadResponse(kCmdErrorCodeAddress, m_errorCodeAddress)) {
        AltTraceIn0(kTraceMonitor, L"CRuntimeStatus:: Failed to get address of PLC_C_GET_V_ERROR_CODE");
        return false;
    }
    // An address left from an earlier start would still be read by Poll.
    m_vperiodAddr.clear();
    m_timeAddr.clear();
    m_countAddr.clear();
    m_runningAddr.clear();
    m_maxTimeAddr.clear();
    for (auto& entry : m_tasks) {
        // Plain names: the lambda below captures them, and clang 14 cannot capture structured bindings.
        const auto id = entry.first;
        auto& task = entry.second;
        std::uint32_t answer = 0;
        if (!SendCommandAndReadResponse(std::uint16_t(kCmdReady + id), answer))
            return false;
        // A task answering 0 gets no addresses, so Poll skips it and its values stay as they were.
        task->ready = answer != 0;
        if (!task->ready)
            continue;
        // False only when a question fails; a value not offered counts as done. With a map the
        // answer is an address for Poll, without one it is the period itself.
        auto ask = [&](bool offered, std::uint16_t command, std::map<std::uint16_t, std::uint32_t>* map) {
            if (!offered)
                return true;
            std::uint32_t value = 0;
            if (!SendCommandAndReadResponse(std::uint16_t(command + id), value))
                return false;
            if (map)
                (*map)[id] = value;
            else
                task->period.store(value);
            return true;
        };
        if (!ask(task->hasPeriod, kCmdPeriod, nullptr) || !ask(task->hasVPeriod, kCmdVPeriod, &m_vperiodAddr) ||
            !ask(task->hasTime, kCmdTime, &m_timeAddr) || !ask(task->hasCount, kCmdCount, &m_countAddr) ||
            !ask(task->hasMaxTime, kCmdMaxTime, &m_maxTimeAddr) || !ask(task->hasRunning, kCmdRunning, &m_runningAddr))
            return false;
        m_countSupport = m_countSupport || task->hasCount;
        m_maxTimeSupport = m_maxTimeSupport || task->hasMaxTime;
    }
    // Created only after the questions are answered, so a failed start leaves no poller behind. It
    // begins without windows, hence the observers registered so far are handed over.
    m_poller = std::make_unique<CBackgroundRuntimeStatus>(this, m_pollPeriod);
    for (qe::MessageTarget* window : m_observers)
        m_poller->AddWnd(window);
    m_active.store(true);
    m_poller->Start();
    return true;
}

// May be called again or without a start. m_active falls last, so IsStopped turns true only once
// the poller is gone.
void CRuntimeStatus::Stop()
{
    if (m_poller) {
        m_poller->m_stop.store(true);
        m_poller->WaitEnd(10, 100, false);
        m_poller.reset();
    }
    m_active.store(false);
}

void CRuntimeStatus::RegisterObserver(qe::MessageTarget* window)
{
    m_observers.push_back(window);
    if (m_poller)
        m_poller->AddWnd(window);
}

void CRuntimeStatus::UnregisterObserver(qe::MessageTarget* window)
{
    // Removes the window even if it was registered twice; otherwise the next Start would hand it
    // to the new poller.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), window), m_observers.end());
    if (m_poller)
        m_poller->RemoveObserver(window);
}

// Runs on the polling task. A failed read leaves the previous value standing.
void CRuntimeStatus::Poll()
{
    if (!m_comm)
        return;
    std::uint8_t ok = 0;
    if (m_comm->ReadVar(&ok, m_appOkAddress, 1, 1))
        m_appOk.store(ok != 0);
    std::uint16_t code = 0;
    if (m_comm->ReadVar(&code, m_errorCodeAddress, 2, 1))
        m_errorCode.store(code);
    // The ids in the maps come from m_tasks in Start, so the lookup finds an existing Task; a
    // newly made entry would hold a null pointer.
    auto read32 = [&](const std::map<std::uint16_t, std::uint32_t>& map, std::atomic<std::uint32_t> Task::*field) {
        for (const auto& [id, address] : map) {
            std::uint32_t value = 0;
            if (m_comm->ReadVar(&value, address, 4, 1))
                (m_tasks[id].get()->*field).store(value);
        }
    };
    // Shares its field with the fixed period: where a task offers both, this reading replaces
    // Start's value.
    read32(m_vperiodAddr, &Task::period);
    read32(m_timeAddr, &Task::time);
    read32(m_countAddr, &Task::count);
    read32(m_maxTimeAddr, &Task::maxTime);
    for (const auto& [id, address] : m_runningAddr) {
        std::uint8_t byte = 0;
        // Just the byte 1 counts as running; 0 and 255 both give false.
        if (m_comm->ReadVar(&byte, address, 1, 1))
            m_tasks[id]->running.store(byte == 1);
    }
}

const CRuntimeStatus::Task* CRuntimeStatus::Find(std::uint16_t task) const
{
    auto it = m_tasks.find(task);
    return it == m_tasks.end() ? nullptr : it->second.get();
}

bool CRuntimeStatus::IsTaskReady(std::uint16_t task, bool& ready) const
{
    const Task* t = Find(task);
    if (t)
        ready = t->ready;
    return t != nullptr;
}

// Does not go through Offered, which tests a single flag: here either of two offers fills the
// field.
bool CRuntimeStatus::GetTaskExecutionPeriod(std::uint16_t task, std::uint32_t& period) const
{
    const Task* t = Find(task);
    if (!t || !(t->hasPeriod || t->hasVPeriod))
        return false;
    period = t->period.load();
    return true;
}

// False leaves out untouched. True means offered, not necessarily read: before the first reading
// the caller gets the initial value, 0xFFFFFFFF for time and count, 0 for the maximum and false
// for running.
template <class Value, class Out>
bool CRuntimeStatus::Offered(std::uint16_t task, bool Task::*offered, std::atomic<Value> Task::*value, Out& out) const
{
    const Task* t = Find(task);
    if (!t || !(t->*offered))
        return false;
    out = (t->*value).load();
    return true;
}

bool CRuntimeStatus::GetTaskExecutionTime(std::uint16_t task, std::uint32_t& time) const
{
    return Offered(task, &Task::hasTime, &Task::time, time);
}

bool CRuntimeStatus::GetTaskExecutionCount(std::uint16_t task, std::uint32_t& count) const
{
    return Offered(task, &Task::hasCount, &Task::count, count);
}

bool CRuntimeStatus::IsTaskRunning(std::uint16_t task, bool& running) const
{
    return Offered(task, &Task::hasRunning, &Task::running, running);
}

bool CRuntimeStatus::GetTaskMaxExecutionTime(std::uint16_t task, std::uint32_t& time) const
{
    return Offered(task, &Task::hasMaxTime, &Task::maxTime, time);
}
