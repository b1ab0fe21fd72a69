/*
 * Starts a simulated target for a test and hides which transport reaches it. The constructor
 * either launches a daemon process or loads the image into the engine held here and registers that
 * engine under the name "plc1". Whether m_daemon is set then decides where CommString and Control
 * lead. Check Started first, because a failed start is only recorded.
 */
#pragma once
// The simulated target behind a CDeviceMng, over either transport: in this process ("LOOP") or as a daemon
// ("UNIX"). Faults and inspection go through the control line protocol either way.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QeTargets/DeviceMng.h"
#include "QeTest/SimTargetDaemon.h"
#include "QeTest/SimTargetLink.h"
#include "QeTest/TempFolder.h"
#include "simtarget/SimControl.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimParameters.h"

inline std::string SimulatorImage()
{
    return std::string(QE_TEST_DATA) + "/../../../QeEmitter/tests/data/simulator.imgx.simul";
}

enum class Transport { Loop, Unix };

inline std::string TransportName(const testing::TestParamInfo<Transport>& info)
{
    return info.param == Transport::Loop ? "Loop" : "Unix";
}

class SimTarget {
public:
    SimTarget(Transport transport, const TempFolder& folder, std::vector<std::string> daemonArgs = {},
              qe::sim::SimOptions options = {})
        : m_transport(transport)
    {
        // daemonArgs matter only on this path and options only on the loop path. Nothing is
        // registered here, so the destructor has nothing to undo.
        if (transport == Transport::Unix) {
            m_daemon = std::make_unique<SimTargetDaemon>(folder.path(), SimulatorImage(), daemonArgs);
            m_started = m_daemon->Start();
            return;
        }
        std::string error;
        m_started = m_engine.Load(qe::WideFromUtf8(SimulatorImage()), options, error);
        // The registry gets the address of a member, so it must be withdrawn before m_engine is
        // destroyed.
        qe::targets::RegisterLoopEndpoint(L"plc1", &m_engine);
    }
    ~SimTarget()
    {
        // The destructor body runs before the members are destroyed, so the engine still exists
        // while its name is removed.
        if (m_transport == Transport::Loop)
            qe::targets::UnregisterLoopEndpoint(L"plc1");
    }
    bool Started() const { return m_started; }
    std::wstring CommString() const
    {
        return m_daemon ? m_daemon->CommString() : std::wstring(L"SIM:target=plc1#LOOP:plc1");
    }
    std::string Control(const std::string& line)
    {
        return m_daemon ? m_daemon->Control(line) : qe::sim::RunControlLine(m_engine, line);
    }
    SimTargetDaemon* Daemon() { return m_daemon.get(); }

private:
    Transport m_transport;
    bool m_started = false;
    qe::sim::CSimEngine m_engine;
    std::unique_ptr<SimTargetDaemon> m_daemon;
};
