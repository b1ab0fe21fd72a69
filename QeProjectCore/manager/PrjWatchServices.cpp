// What the watch thread asks of the project manager.
#include "QeProjectCore/manager/PrjManager.h"

// Compares the debug ID read from the target with the expected one and sends at most one event per
// arming of m_debugIdNotifyArmed; outside debug mode, or when the read fails, it answers true.
bool CPrjManager::CheckDebugId()
{
    if (!m_debugMode)
        return true;
    if (m_debugIdAddress == -1 || !m_comm.IsConnected())
        return false;
    std::uint32_t value = 0;
    bool read = false;
    {
        // The block frees the communication lock before any event goes out.
        CCommLock hold(m_comm, L"CPrjManager::CheckDebugId");
        read = m_comm.ReadVar(&value, std::uint32_t(m_debugIdAddress), 4, 1);
    }
    if (!read) {
        m_debugIdMismatch = false;
        return true;
    }
    m_debugIdMismatch = value != m_expectedDebugId;
    if (m_debugIdMismatch && m_debugIdNotifyArmed) {
        m_debugIdNotifyArmed = false;
        SendPrjEvent(value == 0 ? prj::PRJEVT_DEBUG_ID_LOST : prj::PRJEVT_DEBUG_ID_CHANGED, 0);
    }
    return !m_debugIdMismatch;
}
