#pragma once
// What the plug-in's tests share: a project manager whose extension configuration (tests/data/DRExtConfig.xml)
// names "QeTargetSim.dll", and the simulated target in this process ("LOOP") or as a daemon ("UNIX").
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QeTest/SimTargetDaemon.h"
#include "comm/CommTestSupport.h"

namespace plugintest {

inline const std::wstring kConfigFolder = qe::WideFromUtf8(QE_TEST_DATA);

inline std::string Image()
{
    return QE_TEST_DATA "/../../../../platform/QeEmitter/tests/data/simulator.imgx.simul";
}

inline bool Same(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return std::system(("cmp -s '" + a.string() + "' '" + b.string() + "'").c_str()) == 0;
}

enum class Transport { Loop, Unix };

// The simulated target of one test. The daemon's identity texts are given on its command line, the engine's
// in its options, so that a check can tell they come from the target.
class Target {
public:
    Target(Transport transport, const std::filesystem::path& folder, bool bigEndian,
           std::vector<std::string> daemonArgs = {})
        : m_transport(transport), m_folder(folder), m_bigEndian(bigEndian), m_daemonArgs(std::move(daemonArgs))
    {}
    ~Target()
    {
        if (m_transport == Transport::Loop)
            qe::targets::UnregisterLoopEndpoint(L"plc1");
    }

    bool Start()
    {
        if (m_transport == Transport::Unix) {
            std::vector<std::string> args{"--id", "PLCX", "--proc", "CPUX", "--comm", "SIMX"};
            if (m_bigEndian)
                args.push_back("--big-endian");
            args.insert(args.end(), m_daemonArgs.begin(), m_daemonArgs.end());
            m_daemon = std::make_unique<SimTargetDaemon>(m_folder, Image(), args);
            return m_daemon->Start();
        }
        qe::sim::SimOptions options;
        options.bigEndian = m_bigEndian;
        options.id = "PLCX";
        options.proc = "CPUX";
        options.comm = "SIMX";
        m_engine = std::make_unique<qe::sim::CSimEngine>();
        std::string error;
        if (!m_engine->Load(qe::WideFromUtf8(Image()), options, error))
            return false;
        qe::targets::RegisterLoopEndpoint(L"plc1", m_engine.get());
        return true;
    }
    std::wstring CommString() const
    {
        return m_daemon ? m_daemon->CommString() : std::wstring(L"SIM:target=plc1#LOOP:plc1");
    }
    SimTargetDaemon* Daemon() { return m_daemon.get(); }

private:
    Transport m_transport;
    std::filesystem::path m_folder;
    bool m_bigEndian;
    std::vector<std::string> m_daemonArgs;
    std::unique_ptr<qe::sim::CSimEngine> m_engine;
    std::unique_ptr<SimTargetDaemon> m_daemon;
};

} // namespace plugintest
