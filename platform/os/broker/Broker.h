#pragma once
// Out-of-process automation over Unix stream sockets (wire format in BROKER.md).
//
// A process exports objects by handing them across a connection (as a result, an argument or a published
// class object); the peer receives a proxy implementing IDispatch. Proxies count their references locally
// and hand them back in one release message when the last local reference goes; when a connection closes,
// every reference its peer held is released. Calls on exported objects run on the MessageTarget named when
// the class was registered (the broker's own headless loop otherwise); while a thread waits for an answer,
// calls that arrive on the same connection are served on the waiting thread, so callbacks never deadlock.
// Nothing here throws; failures come back as HRESULTs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/MessageTarget.h"

namespace qe::broker {
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
inline constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
inline constexpr HRESULT CO_E_OBJNOTCONNECTED = static_cast<HRESULT>(0x800401FDu);
inline constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3u);

// Message that carries a broker job to a MessageTarget; its handler passes it to HandleTargetMessage.
inline constexpr UINT WM_BROKER_CALL = WM_USER + 0x7B0;

// "$XDG_RUNTIME_DIR/qe", else "<temp>/qe-<uid>", created with mode 0700; empty when the folder belongs to
// another user, is writable by others or is no folder.
std::filesystem::path RuntimeFolder();
// Creates the folder with mode 0700 when missing; false when it is not a folder of ours closed to others.
bool MakePrivateFolder(const std::filesystem::path& folder);
// Socket helpers: paths longer than an address holds are reached through a descriptor of their folder.
// -1 on failure (errno set).
int ListenUnix(const std::filesystem::path& path);
int ConnectUnix(const std::filesystem::path& path);
// Removes the "broker-<pid>.sock" sockets of the folder that nobody listens on any more (their process is gone,
// or its number was taken by another process and connecting is refused); answers how many went. A process that
// listens removes its own socket when it ends normally and sweeps the folder before it starts listening.
int SweepStaleSockets(const std::filesystem::path& folder);
// Removes the socket this process listens on (a process that leaves by _Exit calls it; exit does it itself).
void RemoveListeningSocket();
// Start time of a process in clock ticks since boot (0 when it does not run), to tell a reused pid apart.
std::uint64_t ProcessStartTime(int pid);

enum class ClassUse { SingleUse, MultipleUse };

// Carries an interface that is not a dispatch interface across a connection. The serving process turns the
// interface its object answers into an object with IDispatch, which crosses as any object does; the calling
// process turns the proxy of that object into the interface again. Both processes register the marshaller
// for the IID; without one on either side, QueryInterface of the IID answers E_NOINTERFACE.
struct InterfaceMarshaller {
    // Serving side: the interface (as QueryInterface gave it) to a dispatch object; null when it cannot.
    std::function<RefPtr<IDispatch>(IUnknown* iface)> toDispatch;
    // Calling side: the proxy to the interface pointer of the IID, with one reference for the caller; null when
    // it cannot.
    std::function<void*(IDispatch* proxy)> fromDispatch;
};

class Broker {
public:
    static Broker& Process();

    // Installs the local-server activator into the process's class registry.
    void InstallActivator();
    // Listens on "<runtime>/broker-<pid>.sock" (once); false when the socket cannot be made.
    bool Listen();
    std::filesystem::path SocketPath() const;

    // Publishes a class object: creation requests for the CLSID make objects with the factory on `target`
    // (null: the broker's own loop). A single-use class serves one creation and is then withdrawn.
    // Listens first when needed. Answers a cookie for RevokeClassObject, 0 on failure.
    std::uint32_t RegisterClassObject(const Guid& clsid, ClassRegistry::Factory factory, ClassUse use,
                                      MessageTarget* target = nullptr);
    void RevokeClassObject(std::uint32_t cookie);

    // References that peers hold to this process's objects, and the hook called (on a broker thread) when
    // they fall to zero after having been above.
    size_t ExternalReferences() const;
    void SetOnNoExternalReferences(std::function<void()> hook);
    // Objects exported (for the running-object table): one process-held reference keeps the object exported.
    // Calls of the object run on `target` (null: where it ran before, else the broker's own loop). Objects
    // that a call hands out run where that call ran.
    std::uint64_t Publish(IDispatch* object, MessageTarget* target = nullptr);
    void Unpublish(std::uint64_t id);
    // A proxy for a published object of the process listening on `socket`, or the local object for our own.
    HRESULT Bind(const std::filesystem::path& socket, std::uint64_t objectId, RefPtr<IDispatch>& out);

    // Activation: published class objects first, then the program started with "-Embedding", waiting up to
    // the activation time-out (10 s) for its registration.
    HRESULT Activate(const Guid& clsid, const std::wstring& serverCommand, const Guid& iid, void** out);
    void SetActivationTimeout(int milliseconds);
    // Registers (or, with an empty marshaller, removes) the marshaller of an interface; see InterfaceMarshaller.
    void RegisterMarshaller(const Guid& iid, InterfaceMarshaller marshaller);

    // Per-proxy call time-out (60 s unless set); false when the object is no proxy.
    static bool SetCallTimeout(IDispatch* proxy, int milliseconds);
    static bool IsProxy(IUnknown* object);

    // The pid of the process whose call the current thread is serving (0 outside a call from a peer).
    static int CallerPid();

    // Serves a peer over an already connected socket (taken over and closed by the broker).
    void ServeConnection(int fd);

    // For the handler of a MessageTarget given to RegisterClassObject: runs a broker job; false for other
    // messages.
    static bool HandleTargetMessage(UINT message, WPARAM wParam, LPARAM lParam);

    struct Impl;

private:
    Broker();
    Impl* m;
};
// The main loop of a server program: calls of its objects run on the thread that calls Run, which returns on
// SIGTERM or SIGINT (blocked for every thread from construction on) or after Stop. Build it before threads.
class ServerLoop {
public:
    ServerLoop();
    MessageTarget* Target() { return &m_loop; }
    void Stop() { m_stop = true; }
    void Run();

private:
    MessageLoop m_loop;
    std::atomic<bool> m_stop{false};
};
} // namespace qe::broker
