#include "QeProjectCore/comm/BackGndPing.h"

#include "QeProjectCore/comm/CommManager.h"

CBackGndPing::CBackGndPing(CPrjManager* manager, CCommManager* comm, std::atomic<std::uint32_t>* targetCodeId,
                           std::atomic<bool>* plcRunning, std::atomic<std::uint32_t>* breakpointStatus,
                           std::atomic<bool>* breakpointsCapable, std::atomic<bool>* runningQueryOption,
                           std::atomic<bool>* remoteLogging)
    : CWndTask(L"CBackGndPing", kTaskKind), m_manager(manager), m_comm(comm), m_targetCodeId(targetCodeId),
      m_plcRunning(plcRunning), m_breakpointStatus(breakpointStatus), m_breakpointsCapable(breakpointsCapable),
      m_runningQueryOption(runningQueryOption), m_remoteLogging(remoteLogging)
{}

CBackGndPing::~CBackGndPing()
{
    Stop();
    WaitEnd(10, 100, false);
}

void CBackGndPing::RunTask()
{
    while (!m_stop.load()) {
        m_wake.Wait(kPeriodMs);
        if (m_stop.load())
            break;
        if (m_pause.load() || !m_comm || !m_comm->IsConnected())
            continue;
        Cycle();
    }
}

void CBackGndPing::Cycle()
{
    CCommLock hold(*m_comm, L"CBackGndPing");
    std::uint32_t codeId = 0;
    const bool read = m_comm->GetCodeId(codeId);
    m_codeIdRead.store(read);
    m_lastPollOk.store(read);
    if (read && m_targetCodeId)
        m_targetCodeId->store(codeId);
    m_noCycleSinceWake.store(false);
    m_cycles.fetch_add(1);
}
