#pragma once
// Serves an engine over Unix stream sockets (PROTOCOL.md): the link socket carries frames, the optional control
// socket carries control lines. The daemon runs it on its main thread until a signal; the simulator program
// runs it on a thread of its own beside its other work.
#include <cstddef>
#include <string>
#include <thread>

#include "simtarget/SimEngine.h"

namespace qe::sim {

class SimServer {
public:
    explicit SimServer(CSimEngine& engine) : m_engine(engine) {}
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Only peers running as this user are served (others are closed at once).
    void SetSameUserOnly(bool value) { m_sameUserOnly = value; }
    // Binds the sockets (a socket file left behind by a killed server is replaced); an empty control path
    // leaves the control socket out. False with a reason when a path is too long for an address or cannot
    // be bound.
    bool Listen(const std::string& linkPath, const std::string& controlPath, std::string& error);
    // Serves until `stopFd` becomes readable (a signalfd, an eventfd...). Unlinks the sockets on the way out.
    void Run(int stopFd);
    // Run on a thread of its own; Stop (or the destructor) ends it.
    bool Start();
    void Stop();

private:
    void Close();

    CSimEngine& m_engine;
    bool m_sameUserOnly = false;
    int m_link = -1;
    int m_control = -1;
    int m_stop = -1;
    std::string m_linkPath;
    std::string m_controlPath;
    std::thread m_thread;
};

} // namespace qe::sim
