/*
 * Lets processes call each other's IDispatch objects over Unix stream sockets. A connection serves
 * both directions: its read thread hands replies to the blocked callers and turns requests into
 * jobs, which run in a thread waiting in Connection::Call if there is one, else on the object's
 * message target. Objects handed out live in a table counted by remote references and published
 * holds, and the other side holds a Proxy for each. Class objects are announced as small files in
 * a per-user runtime folder; Activate looks there first, then starts the server program and polls
 * until it has registered.
 */
#include "os/broker/Broker.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Environment.h"
#include "os/Shell.h"
#include "os/Utf8.h"
#include "os/broker/Wire.h"

extern char** environ;

namespace qe::broker {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------------------
// Runtime folder and sockets

namespace {
bool SafeFolder(const fs::path& folder)
{
    // lstat does not follow a symbolic link, so a link put in place of the folder is refused even
    // when it points to a proper directory.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The folder must belong to the effective user and be writable by nobody else. Mode 0755
    // passes (0755 & 022 is 0); mode 0775 fails (0775 & 022 is 020).
    return st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}
} // namespace

bool MakePrivateFolder(const fs::path& folder)
{
    // An existing folder is no error here, but it gets the same test as a new one: mkdir leaves
    // the owner and mode of an existing folder as they are.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return SafeFolder(folder);
}

namespace {

// Fills the address; long paths go through "/proc/self/fd/<n>/<name>" of a descriptor on the folder, which
// the caller closes after bind or connect.
bool MakeAddress(const fs::path& path, sockaddr_un& addr, int& folderFd)
{
    folderFd = -1;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string text = path.native();
    // Equality already counts as too long, because the path needs a terminating zero byte. The
    // memset above supplies that zero, so the memcpy below copies the text alone.
    if (text.size() >= sizeof addr.sun_path) {
        folderFd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return false;
        text = "/proc/self/fd/" + std::to_string(folderFd) + "/" + path.filename().native();
        if (text.size() >= sizeof addr.sun_path) {
            ::close(folderFd);
            folderFd = -1;
            errno = ENAMETOOLONG;
            return false;
        }
    }
    std::memcpy(addr.sun_path, text.data(), text.size());
    return true;
}
} // namespace

fs::path RuntimeFolder()
{
    // When XDG_RUNTIME_DIR is set, a failure there gives an empty path and not the temporary
    // folder. The user id in the name of the temporary folder keeps users apart in a place they
    // share. Callers take an empty path as "no broker here".
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) {
        std::error_code ec;
        fs::path base(xdg);
        if (!fs::exists(base, ec))
            fs::create_directories(base, ec);
        fs::path folder = base / "qe";
        return MakePrivateFolder(folder) ? folder : fs::path();
    }
    fs::path folder = fs::temp_directory_path() / ("qe-" + std::to_string(::geteuid()));
    return MakePrivateFolder(folder) ? folder : fs::path();
}

namespace {
// A stream socket bound and listening on the path, or connected to it.
int OpenUnix(const fs::path& path, bool listening)
{
    sockaddr_un addr;
    int folderFd;
    if (!MakeAddress(path, addr, folderFd))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // A socket file left on the path would make bind fail with "address in use", so the
        // listening side unlinks it first. The folder descriptor stays open until bind or connect
        // is done, since the shortened address is resolved through it.
        auto* address = reinterpret_cast<sockaddr*>(&addr);
        if (listening)
            ::unlink(path.c_str());
        bool ok = listening ? ::bind(fd, address, sizeof addr) == 0 && ::listen(fd, 64) == 0
                            : ::connect(fd, address, sizeof addr) == 0;
        if (!ok) {
            ::close(fd);
            fd = -1;
        }
    }
    if (folderFd >= 0)
        ::close(folderFd);
    return fd;
}
} // namespace

int ListenUnix(const fs::path& path)
{
    return OpenUnix(path, true);
}

int ConnectUnix(const fs::path& path)
{
    return OpenUnix(path, false);
}

// A pid alone does not identify a process, because the system reuses numbers; the pair of pid and
// start time does. Class files store both, and CreateFromPublished compares them. 0 means that no
// such process could be read.
std::uint64_t ProcessStartTime(int pid)
{
    if (pid <= 0)
        return 0;
    // A process that ends between the open and the read makes the read fail (ESRCH), which the stream reports
    // by throwing: that process has no start time any more.
    std::string stat;
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        stat.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return 0;
    }
    // The command name stands in parentheses and may itself hold spaces and ')', so the search
    // runs from the end. In "42 (a) b) S 1 ..." it finds the second ')', and two characters
    // further on stands the state, field 3.
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the command: state is field 3; the start time is field 22.
    size_t pos = close + 2;
    // Each round moves past one space to the start of the next field. Nineteen rounds lead from
    // field 3 to field 22; a line that ends early gives npos and the result 0.
    for (int field = 3; field < 22 && pos != std::string::npos; ++field) {
        pos = stat.find(' ', pos);
        if (pos != std::string::npos)
            ++pos;
    }
    if (pos == std::string::npos)
        return 0;
    return std::strtoull(stat.c_str() + pos, nullptr, 10);
}

namespace {
// Sends or receives exactly `size` bytes; false when the peer closed or the socket failed.
bool Transfer(int fd, std::uint8_t* data, size_t size, bool sending)
{
    // A stream socket may take or give fewer bytes than asked, so the loop goes on from where the
    // last call stopped. MSG_NOSIGNAL turns a write to a closed peer into an error return; without
    // it SIGPIPE would end the process. A signal that interrupts the call is no failure.
    while (size > 0) {
        ssize_t n = sending ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
bool SendAll(int fd, std::uint8_t* data, size_t size)
{
    return Transfer(fd, data, size, true);
}
bool RecvAll(int fd, std::uint8_t* data, size_t size)
{
    return Transfer(fd, data, size, false);
}

// One unit of work on its way to a message target. It travels as a raw pointer in the LPARAM of
// WM_BROKER_CALL: HandleTargetMessage deletes it after the run, and the poster deletes it when
// Post fails.
struct Job {
    std::function<void()> run;
};

// Process id of the peer whose Invoke this thread is running, 0 outside such a call. OnInvoke
// saves and restores it, so a nested call from another process does not leave its own id behind.
thread_local int t_callerPid = 0;
// The target of the object whose call the thread is running: objects that call hands out run there too.
thread_local MessageTarget* t_servingTarget = nullptr;
} // namespace

ServerLoop::ServerLoop()
    : m_loop([](UINT m, WPARAM w, LPARAM l) -> LRESULT {
          Broker::HandleTargetMessage(m, w, l);
          return 0;
      })
{
    // The signals are blocked before the waiting thread starts, so that it and every thread
    // created later from here inherit the mask and sigwait alone receives them. Threads that
    // already run keep their own mask and could still be ended by SIGTERM, so the loop has to be
    // built before other threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The thread takes one signal, sets the flag and ends. It works on this object through a plain
    // pointer, so the ServerLoop has to live until the signal has been handled.
    std::thread([this, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        m_stop = true;
    }).detach();
}

void ServerLoop::Run()
{
    m_loop.RunUntil([this] { return m_stop.load(); }, 20);
}

bool Broker::HandleTargetMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_BROKER_CALL)
        return false;
    // Ownership of the job comes back here, so it is freed even when its function throws. A
    // message must therefore be handled exactly once.
    std::unique_ptr<Job> job(reinterpret_cast<Job*>(lParam));
    if (job && job->run)
        job->run();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Process state

class Proxy;
struct Connection;

// An entry stays while remoteRefs or published is above zero, and its RefPtr keeps the object
// alive for that time. ExportLocked creates it with both at zero; the caller then raises the count
// that applies. A null target means the default loop.
struct Exported {
    RefPtr<IDispatch> object;
    MessageTarget* target = nullptr;
    size_t remoteRefs = 0; // over every connection
    size_t published = 0;  // holds of the running-object table
};

// One registered class object. A SingleUse class is marked withdrawn by its first creation and
// takes no further one, but its entry stays until RevokeClassObject gets its cookie.
struct ClassEntry {
    Guid clsid;
    ClassRegistry::Factory factory;
    ClassUse use;
    MessageTarget* target;
    bool withdrawn = false;
    fs::path file;
};

struct Broker::Impl {
    std::mutex lock; // the object table, class objects, client connections
    std::map<std::uint64_t, Exported> objects;
    std::map<IDispatch*, std::uint64_t> ids;
    std::uint64_t nextId = 1;
    // Sum of remoteRefs over all objects. Published holds are not part of it, so a process whose
    // objects are merely published counts as having no external references.
    size_t external = 0;
    std::function<void()> onNoExternal;
    std::map<std::uint32_t, ClassEntry> classes;
    std::uint32_t nextCookie = 1;
    std::map<std::string, std::shared_ptr<Connection>> clients;
    std::map<Guid, InterfaceMarshaller> marshallers;
    int activationMs = 10000;

    // Guards the listening socket, its path and the creation of the default loop. It is separate
    // from the lock above, so code that holds that one can still read SocketPath.
    std::mutex listenLock;
    int listenFd = -1;
    fs::path socketPath;

    std::unique_ptr<MessageLoop> loop; // default target

    // The loop is made on first use, so a process that only makes plain outgoing calls starts no
    // extra thread for it. Once made it is kept, and the returned pointer stays valid.
    MessageTarget* DefaultTarget()
    {
        std::lock_guard g(listenLock);
        if (!loop) {
            loop = std::make_unique<MessageLoop>([](UINT m, WPARAM w, LPARAM l) -> LRESULT {
                Broker::HandleTargetMessage(m, w, l);
                return 0;
            });
            loop->Start();
        }
        return loop.get();
    }
    std::shared_ptr<Connection> ClientFor(const fs::path& socket);
    void DropRefs(std::uint64_t id, size_t count);
    // Returns a copy, so the caller can run the marshaller's functions without the lock. For an
    // unknown interface both functions in the copy are empty, and callers test for that.
    InterfaceMarshaller MarshallerFor(const Guid& iid)
    {
        std::lock_guard g(lock);
        auto it = marshallers.find(iid);
        return it == marshallers.end() ? InterfaceMarshaller() : it->second;
    }
    std::uint64_t ExportLocked(IDispatch* object, MessageTarget* target);
};

Broker::Broker() : m(new Impl) {}

Broker& Broker::Process()
{
    static Broker* broker = new Broker; // lives to the end: detached threads use it
    return *broker;
}

// ---------------------------------------------------------------------------------------------------------
// Connections and proxies

struct Waiter {
    // Requests that a thread blocked in Connection::Call runs while it waits for its own reply.
    // This is what lets a server call back into its caller before it has answered. Guarded by the
    // connection's lock.
    std::deque<std::function<void()>> jobs;
};
// The place where ReadLoop puts a reply. It lies on the stack of the calling thread and the map
// holds a bare pointer, so Call erases the entry under the lock before it returns.
struct Pending {
    bool done = false;
    std::vector<std::uint8_t> body;
};

// One socket to one peer, with equal roles at both ends. `lock` guards the fields from `dead` to
// `proxies`, while writeLock only keeps frames whole. They are separate so that a slow write does
// not stop ReadLoop from delivering replies.
struct Connection : ObjectMapper, std::enable_shared_from_this<Connection> {
    Broker::Impl& owner;
    int fd;
    pid_t peerPid = 0;
    std::mutex writeLock;
    std::mutex lock;
    std::condition_variable cv;
    bool dead = false;
    std::uint32_t nextCall = 1;
    std::map<std::uint32_t, Pending*> pending;
    std::vector<Waiter*> waiters;
    std::map<std::uint64_t, size_t> held;    // our objects the peer holds, with its reference count
    std::map<std::uint64_t, Proxy*> proxies; // the peer's objects we hold

    Connection(Broker::Impl& o, int f) : owner(o), fd(f)
    {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
            peerPid = cred.pid;
    }
    // The descriptor is closed only when the last user of the connection is gone. Close merely
    // shuts the socket down, since another thread may still be about to send, and a number freed
    // too early could by then belong to a different file.
    ~Connection() override { ::close(fd); }

    void Start()
    {
        // The thread holds a shared pointer, so the connection lives at least until ReadLoop ends.
        // shared_from_this needs an existing shared_ptr, which is why the constructor cannot start
        // the thread itself.
        std::thread([self = shared_from_this()] { self->ReadLoop(); }).detach();
    }
    bool Send(std::vector<std::uint8_t>& frame)
    {
        std::lock_guard g(writeLock);
        return SendAll(fd, frame.data(), frame.size());
    }
    HRESULT Call(Writer& w, std::uint32_t callId, std::vector<std::uint8_t>& reply, int timeoutMs);
    std::uint32_t NewCallId()
    {
        std::lock_guard g(lock);
        return nextCall++;
    }
    void ReadLoop();
    // A request of the peer; false closes the connection (a frame that breaks the wire format).
    bool HandleRequest(const Header& h, Reader& r);
    bool OnRelease(Reader& r);
    bool OnCreate(std::uint32_t callId, Reader& r);
    bool OnBind(std::uint32_t callId, Reader& r);
    bool OnQueryInterface(std::uint32_t callId, Reader& r);
    bool OnGetIDsOfNames(std::uint32_t callId, Reader& r);
    bool OnInvoke(std::uint32_t callId, Reader& r);
    // The object a request names: only those handed to this peer; for another, CO_E_OBJNOTCONNECTED is the reply.
    RefPtr<IDispatch> HeldObject(std::uint32_t callId, std::uint64_t id);
    void Reply(std::uint32_t callId, HRESULT hr);
    void Serve(std::uint64_t objectId, std::function<void()> job);
    void Close();
    // Hands back the references a frame that is not sent would have given the peer.
    void Unexport(const std::vector<std::uint64_t>& ids);

    ObjRef Export(IUnknown* object) override;
    IDispatch* Import(const ObjRef& ref, bool& valid) override;
};

// Stands for one object of the peer and turns each call into a request frame and a wait. It keeps
// its connection alive. m_refs counts local holders, whereas m_remoteRefs counts how often the
// peer has sent the reference; the two are independent.
class Proxy final : public IDispatch {
public:
    Proxy(std::shared_ptr<Connection> c, std::uint64_t id) : m_conn(std::move(c)), m_id(id) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    std::uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    std::uint32_t Release() override;
    HRESULT GetIDsOfNames(std::span<const std::wstring> names, DISPID* ids) override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                   ExcepInfo* excep) override;

    // Adds a reference unless the proxy is already on its way out.
    bool TryAddRef()
    {
        // Import may find this proxy in the map after Release has brought the count to zero but
        // before it has removed the entry. A plain increment would revive an object about to be
        // deleted, so the exchange goes through only from a non-zero count.
        std::uint32_t n = m_refs.load();
        while (n != 0)
            if (m_refs.compare_exchange_weak(n, n + 1))
                return true;
        return false;
    }

    std::shared_ptr<Connection> m_conn;
    std::uint64_t m_id;
    std::atomic<std::uint32_t> m_refs{1};
    size_t m_remoteRefs = 1; // under the connection's lock
    std::atomic<int> m_timeoutMs{60000};
};

// Prepares an object for the peer and gives it one more reference there. Proxy::Release, Unexport
// or Close takes that reference back, so a frame that is dropped before sending must give its ids
// to Unexport. An object without IDispatch becomes a null reference.
ObjRef Connection::Export(IUnknown* object)
{
    // A proxy of this same connection stands for an object the peer owns, so its id goes back and
    // no proxy to a proxy arises. A proxy of another connection is exported like a local object,
    // and calls to it are passed on through this process.
    if (auto* proxy = dynamic_cast<Proxy*>(object); proxy && proxy->m_conn.get() == this)
        return {RefKind::Reader, proxy->m_id};
    auto dispatch = RefPtr<IUnknown>(object).Query<IDispatch>(IID_IDispatch);
    if (!dispatch)
        return {};
    // The count in the table and the count per peer rise together: `held` says how much of
    // remoteRefs to take back when this connection closes.
    std::uint64_t id;
    {
        std::lock_guard g(owner.lock);
        id = owner.ExportLocked(dispatch.Get(), t_servingTarget);
        ++owner.objects[id].remoteRefs;
        ++owner.external;
    }
    std::lock_guard g(lock);
    ++held[id];
    return {RefKind::Writer, id};
}

std::uint64_t Broker::Impl::ExportLocked(IDispatch* object, MessageTarget* target)
{
    // An object has one id however often it is exported, and the target of its first export stays.
    // Callers that want another target, such as Publish and OnCreate, set it afterwards.
    if (auto it = ids.find(object); it != ids.end())
        return it->second;
    std::uint64_t id = nextId++;
    objects[id] = Exported{RefPtr<IDispatch>(object), target, 0, 0};
    ids[object] = id;
    return id;
}

// Turns a received reference into a pointer that carries one reference for the caller. Null with
// `valid` true is a real null reference; null with `valid` false means that the peer named an
// object it does not hold.
IDispatch* Connection::Import(const ObjRef& ref, bool& valid)
{
    valid = true;
    if (ref.kind == RefKind::Null)
        return nullptr;
    if (ref.kind == RefKind::Reader) {
        // One of ours coming back: only an object this peer was given may be named.
        {
            std::lock_guard g(lock);
            if (!held.count(ref.id)) {
                valid = false;
                return nullptr;
            }
        }
        std::lock_guard g(owner.lock);
        auto it = owner.objects.find(ref.id);
        if (it == owner.objects.end()) {
            valid = false;
            return nullptr;
        }
        it->second.object->AddRef();
        return it->second.object.Get();
    }
    std::lock_guard g(lock);
    auto it = proxies.find(ref.id);
    if (it != proxies.end() && it->second->TryAddRef()) {
        // The peer has counted one more reference for this frame, and the proxy must give it back
        // in the end. After the same object has arrived three times, a single proxy holds
        // m_remoteRefs 3.
        ++it->second->m_remoteRefs;
        return it->second;
    }
    auto* proxy = new Proxy(shared_from_this(), ref.id);
    proxies[ref.id] = proxy;
    return proxy;
}

// The last release gives back every reference the peer has counted, in one message. Counting
// settles a crossing: if the peer sends the object a fourth time while a release of 3 is under
// way, 4 - 3 leaves 1 for the new proxy.
std::uint32_t Proxy::Release()
{
    std::uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left != 0)
        return left;
    size_t remote;
    {
        std::lock_guard g(m_conn->lock);
        // Import may already have put a new proxy under this id, after TryAddRef failed on this
        // one. The entry is removed only if it still points here; otherwise the new proxy would be
        // lost from the map.
        auto it = m_conn->proxies.find(m_id);
        if (it != m_conn->proxies.end() && it->second == this)
            m_conn->proxies.erase(it);
        remote = m_remoteRefs;
    }
    Writer w(Msg::Release, 0);
    w.U64(m_id);
    w.U32(static_cast<std::uint32_t>(remote));
    m_conn->Send(w.Finish());
    delete this;
    return 0;
}

HRESULT Proxy::QueryInterface(const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // These two are answered without asking the peer, since the proxy is itself an IDispatch.
    // Other interfaces cost a round trip, because only the real object knows whether it supports
    // them.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    std::uint32_t call = m_conn->NewCallId();
    Writer w(Msg::QueryInterface, call);
    w.U64(m_id);
    w.GuidValue(iid);
    std::vector<std::uint8_t> reply;
    HRESULT hr = m_conn->Call(w, call, reply, m_timeoutMs);
    if (Failed(hr))
        return hr;
    Reader r(reply);
    hr = r.I32();
    ObjRef ref = r.Ref();
    bool valid = true;
    auto object = RefPtr<IDispatch>::Adopt(r.Ok() && Succeeded(hr) ? m_conn->Import(ref, valid) : nullptr);
    if (!object)
        return Failed(hr) ? hr : E_NOINTERFACE;
    // An IID with a marshaller here is no dispatch interface: the caller gets the marshaller's object, never the
    // bare proxy. Without one, only the object's own IDispatch (a dispatch interface) may be handed out.
    InterfaceMarshaller marshaller = m_conn->owner.MarshallerFor(iid);
    if (marshaller.fromDispatch) {
        *out = marshaller.fromDispatch(object.Get());
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The server answers with the object's own id when the interface is a dispatch interface, so
    // an equal id means that this proxy can stand for it.
    auto* proxy = dynamic_cast<Proxy*>(object.Get());
    if (!proxy || proxy->m_id != m_id)
        return E_NOINTERFACE; // the server's marshaller object, which nothing here can turn into the interface
    *out = object.Detach();
    return S_OK;
}

HRESULT Proxy::GetIDsOfNames(std::span<const std::wstring> names, DISPID* ids)
{
    std::uint32_t call = m_conn->NewCallId();
    Writer w(Msg::GetIDsOfNames, call);
    w.U64(m_id);
    w.U32(static_cast<std::uint32_t>(names.size()));
    for (const auto& n : names)
        w.Text(n);
    std::vector<std::uint8_t> reply;
    HRESULT hr = m_conn->Call(w, call, reply, m_timeoutMs);
    if (Failed(hr)) {
        std::fill(ids, ids + names.size(), DISPID_UNKNOWN);
        return hr;
    }
    Reader r(reply);
    hr = r.I32();
    std::uint32_t count = r.U32();
    // Every entry of ids gets a value even if the reply is short. With three names and a count of
    // 2, the first two are read and the third becomes DISPID_UNKNOWN.
    for (size_t i = 0; i < names.size(); ++i)
        ids[i] = i < count ? r.I32() : DISPID_UNKNOWN;
    return r.Ok() ? hr : RPC_E_DISCONNECTED;
}

HRESULT Proxy::Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result, ExcepInfo* excep)
{
    std::uint32_t call = m_conn->NewCallId();
    Writer w(Msg::Invoke, call);
    w.U64(m_id);
    w.I32(id);
    w.U16(flags);
    w.U32(static_cast<std::uint32_t>(args.size()));
    for (const Variant& a : args) {
        // Writing an argument exports the objects inside it, so references may have been counted
        // for the peer before a later argument fails. As the frame will not be sent, they are
        // taken back.
        if (!w.Value(a, m_conn.get())) {
            m_conn->Unexport(w.Exported());
            return DISP_E_BADVARTYPE;
        }
    }
    std::vector<std::uint8_t> reply;
    HRESULT hr = m_conn->Call(w, call, reply, m_timeoutMs);
    if (Failed(hr))
        return hr;
    Reader r(reply);
    hr = r.I32();
    // The value is read even when the caller wants no result, because the exception data follows
    // it in the frame. OnInvoke writes the same order: result code, value, then the exception if
    // the code is DISP_E_EXCEPTION.
    Variant value = r.Value(m_conn.get());
    if (hr == DISP_E_EXCEPTION) {
        ExcepInfo info = r.Excep();
        if (excep && r.Ok())
            *excep = std::move(info);
    }
    if (!r.Ok())
        return RPC_E_DISCONNECTED;
    if (result)
        *result = std::move(value);
    return hr;
}

// Sends a request and blocks until its reply, the end of the connection or the deadline. Meanwhile
// the thread runs requests from the peer, so code that calls a proxy must expect its own objects
// to be entered again before the call returns.
HRESULT Connection::Call(Writer& w, std::uint32_t callId, std::vector<std::uint8_t>& reply, int timeoutMs)
{
    if (!w.Fits()) {
        // The peer would close the connection on it: the call fails alone.
        Unexport(w.Exported());
        return E_OUTOFMEMORY;
    }
    Pending slot;
    Waiter waiter;
    std::unique_lock lk(lock);
    if (dead) {
        Unexport(w.Exported());
        return RPC_E_DISCONNECTED;
    }
    // Slot and waiter are entered before the frame goes out. The reply, or a call back from the
    // peer, may arrive before Send returns, and ReadLoop would then find no place for it.
    pending[callId] = &slot;
    waiters.push_back(&waiter);
    lk.unlock();
    bool sent = Send(w.Finish());
    lk.lock();
    HRESULT hr = S_OK;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!sent)
        dead = true;
    // The order of the tests matters: a reply that has arrived wins over a dead connection and
    // over the deadline. Jobs run without the lock, since they may call through this connection
    // again. A long job can carry the wait past the deadline, which is looked at only when nothing
    // is left to run.
    for (;;) {
        if (slot.done)
            break;
        if (dead) {
            hr = RPC_E_DISCONNECTED;
            break;
        }
        if (!waiter.jobs.empty()) {
            auto job = std::move(waiter.jobs.front());
            waiter.jobs.pop_front();
            lk.unlock();
            job();
            lk.lock();
            continue;
        }
        if (cv.wait_until(lk, deadline) == std::cv_status::timeout && !slot.done && waiter.jobs.empty()) {
            hr = RPC_E_TIMEOUT;
            break;
        }
    }
    pending.erase(callId);
    waiters.erase(std::find(waiters.begin(), waiters.end(), &waiter));
    // Calls handed to this thread that it did not get to: the next waiter or the default loop serves them.
    auto left = std::move(waiter.jobs);
    Waiter* next = waiters.empty() ? nullptr : waiters.back();
    if (next)
        for (auto& j : left)
            next->jobs.push_back(std::move(j));
    lk.unlock();
    if (!next)
        for (auto& j : left)
            owner.DefaultTarget()->Post(WM_BROKER_CALL, 0, reinterpret_cast<LPARAM>(new Job{std::move(j)}));
    // Wakes the other waiters: one may just have been given this thread's remaining jobs, and all
    // have to see `dead` if the send failed.
    cv.notify_all();
    if (hr == S_OK)
        reply = std::move(slot.body);
    return hr;
}

// Queues a request on the thread that may run it. The target is read from the object table at this
// moment, so a later Publish with another target does not move a job already queued.
void Connection::Serve(std::uint64_t objectId, std::function<void()> job)
{
    MessageTarget* target = nullptr;
    {
        std::lock_guard g(owner.lock);
        if (auto it = owner.objects.find(objectId); it != owner.objects.end())
            target = it->second.target;
    }
    // While the job runs, t_servingTarget names the object's target, so that Export gives the same
    // one to objects first handed out in the reply. The old value comes back afterwards because
    // jobs can nest.
    job = [target, run = std::move(job)] {
        MessageTarget* outer = std::exchange(t_servingTarget, target);
        run();
        t_servingTarget = outer;
    };
    {
        std::lock_guard g(lock);
        // The newest waiter gets the job. If a thread in call 1 runs a job that makes call 2, the
        // waiters are 1 and 2 and the thread sleeps in 2. A job given to 1 would lie there until
        // call 2 ended, which may itself depend on that job.
        if (!waiters.empty()) {
            waiters.back()->jobs.push_back(std::move(job));
            cv.notify_all();
            return;
        }
    }
    if (!target)
        target = owner.DefaultTarget();
    auto* item = new Job{std::move(job)};
    if (!target->Post(WM_BROKER_CALL, 0, reinterpret_cast<LPARAM>(item))) {
        // The target stopped: nothing runs the call; the caller sees the connection close.
        delete item;
        ::shutdown(fd, SHUT_RDWR);
    }
}

// The only reader of the socket. It parses requests itself but passes calls on objects to other
// threads: if it waited for a reply here, nobody would be left to receive it. Any break in the
// format ends the loop and with it the connection.
void Connection::ReadLoop()
{
    std::vector<std::uint8_t> body;
    for (;;) {
        std::uint8_t prefix[4];
        if (!RecvAll(fd, prefix, 4))
            break;
        // The length comes low byte first and does not count its own four bytes: 2C 01 00 00 gives
        // 44 + 256 = 300. The top byte is widened to unsigned before the shift, as an int could
        // overflow into its sign.
        std::uint32_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (std::uint32_t(prefix[3]) << 24);
        // The header takes five bytes, so a shorter frame cannot be valid.
        if (size < 5 || size > kMaxFrame)
            break; // closes without allocating
        body.resize(size);
        if (!RecvAll(fd, body.data(), size))
            break;
        Reader r(body);
        auto h = ReadHeader(r);
        if (!h)
            break;
        if (h->type == Msg::Reply) {
            std::lock_guard g(lock);
            // A reply whose caller has already given up finds no entry and is skipped. The header
            // is cut off, so the caller's Reader begins at the result code.
            auto it = pending.find(h->callId);
            if (it != pending.end()) {
                it->second->body.assign(body.begin() + 5, body.end());
                it->second->done = true;
                cv.notify_all();
            }
            continue;
        }
        if (!HandleRequest(*h, r))
            break;
    }
    Close();
}

namespace {
// Appends the result code and closes the frame. The returned buffer belongs to the writer, which
// therefore has to live until the send is done.
std::vector<std::uint8_t>& Answer(Writer& w, HRESULT hr)
{
    w.I32(hr);
    return w.Finish();
}
} // namespace

void Connection::Reply(std::uint32_t callId, HRESULT hr)
{
    Writer w(Msg::Reply, callId);
    Send(Answer(w, hr));
}

// Returns its own reference, so the object survives in a queued job even if the peer releases it
// meanwhile. When the result is null the reply has already gone out, so the caller must return
// without sending another. The two locks are taken one after the other, not nested.
RefPtr<IDispatch> Connection::HeldObject(std::uint32_t callId, std::uint64_t id)
{
    RefPtr<IDispatch> object;
    bool ours;
    {
        std::lock_guard g(lock);
        ours = held.count(id) != 0;
    }
    if (ours) {
        std::lock_guard g(owner.lock);
        if (auto it = owner.objects.find(id); it != owner.objects.end())
            object = it->second.object;
    }
    if (!object)
        Reply(callId, CO_E_OBJNOTCONNECTED);
    return object;
}

// The result speaks of the frame, not of the call: a well-formed request that fails gets an error
// reply and still returns true. False costs the peer the whole connection, including every
// reference it holds.
bool Connection::HandleRequest(const Header& h, Reader& r)
{
    switch (h.type) {
    case Msg::Release:
        return OnRelease(r);
    case Msg::Create:
        return OnCreate(h.callId, r);
    case Msg::Bind:
        return OnBind(h.callId, r);
    case Msg::QueryInterface:
        return OnQueryInterface(h.callId, r);
    case Msg::GetIDsOfNames:
        return OnGetIDsOfNames(h.callId, r);
    case Msg::Invoke:
        return OnInvoke(h.callId, r);
    default:
        return false; // unknown type code: the connection closes
    }
}

bool Connection::OnRelease(Reader& r)
{
    std::uint64_t id = r.U64();
    std::uint32_t count = r.U32();
    if (!r.AtEnd())
        return false;
    size_t dropped = 0;
    {
        std::lock_guard g(lock);
        auto it = held.find(id);
        if (it == held.end())
            return true; // nothing of ours: ignored
        // A peer can give back no more than it was given: with 2 held and 5 asked, 2 are dropped.
        // The references of other connections to the same object stay untouched. No reply is sent
        // for a release.
        dropped = std::min<size_t>(count, it->second);
        it->second -= dropped;
        if (it->second == 0)
            held.erase(it);
    }
    owner.DropRefs(id, dropped);
    return true;
}

bool Connection::OnCreate(std::uint32_t callId, Reader& r)
{
    Guid clsid = r.GuidValue();
    Guid iid = r.GuidValue();
    if (!r.AtEnd())
        return false;
    ClassRegistry::Factory factory;
    MessageTarget* target = nullptr;
    {
        std::lock_guard g(owner.lock);
        for (auto& [cookie, c] : owner.classes) {
            if (c.clsid != clsid || c.withdrawn)
                continue;
            factory = c.factory;
            target = c.target;
            // Marking happens under the same lock as the search, so two creations arriving
            // together cannot both get a single-use class. Removing the file keeps other processes
            // from asking here again.
            if (c.use == ClassUse::SingleUse) {
                c.withdrawn = true;
                std::error_code ec;
                fs::remove(c.file, ec);
            }
            break;
        }
    }
    if (!factory) {
        Reply(callId, CO_E_SERVER_EXEC_FAILURE);
        return true;
    }
    auto job = [self = shared_from_this(), callId, factory, iid, target] {
        MessageTarget* outer = std::exchange(t_servingTarget, target);
        Writer w(Msg::Reply, callId);
        RefPtr<IUnknown> object = RefPtr<IUnknown>::Adopt(factory ? factory() : nullptr);
        RefPtr<IDispatch> dispatch = object.Query<IDispatch>(IID_IDispatch);
        // The interface is asked for only to learn whether the object supports it, and is released
        // at once. The object crosses as IDispatch; the client then queries its proxy for the
        // interface it wants.
        void* asked = nullptr;
        HRESULT hr = !object ? E_OUTOFMEMORY : !dispatch ? E_NOINTERFACE : object->QueryInterface(iid, &asked);
        if (asked)
            static_cast<IUnknown*>(asked)->Release();
        if (Succeeded(hr)) {
            {
                std::lock_guard g(self->owner.lock);
                std::uint64_t id = self->owner.ExportLocked(dispatch.Get(), target);
                // The class's target is set even if the object was exported before, for example by
                // a factory that hands out one shared object. A null target is stored as null,
                // since the job captured it before the default loop was filled in below.
                self->owner.objects[id].target = target;
            }
            ObjRef ref = self->Export(dispatch.Get());
            w.I32(S_OK);
            w.Ref(ref);
            self->Send(w.Finish());
        } else {
            self->Send(Answer(w, hr));
        }
        t_servingTarget = outer;
    };
    if (!target)
        target = owner.DefaultTarget();
    {
        std::lock_guard g(lock);
        if (!waiters.empty()) {
            waiters.back()->jobs.push_back(job);
            cv.notify_all();
            return true;
        }
    }
    auto* item = new Job{job};
    // A failed Post means that no thread will run or free the job. The client treats this code as
    // "not served here" and goes on to the next registered server.
    if (!target->Post(WM_BROKER_CALL, 0, reinterpret_cast<LPARAM>(item))) {
        delete item;
        Reply(callId, CO_E_SERVER_EXEC_FAILURE);
    }
    return true;
}

bool Connection::OnBind(std::uint32_t callId, Reader& r)
{
    std::uint64_t id = r.U64();
    if (!r.AtEnd())
        return false;
    RefPtr<IDispatch> object;
    {
        std::lock_guard g(owner.lock);
        auto it = owner.objects.find(id);
        // Ids are small running numbers, so a peer could name an object that was never published.
        // Only a published one is given out here; the others are reached through references
        // already handed over.
        if (it != owner.objects.end() && it->second.published > 0)
            object = it->second.object;
    }
    if (!object) {
        Reply(callId, MK_E_UNAVAILABLE);
        return true;
    }
    Writer w(Msg::Reply, callId);
    w.I32(S_OK);
    w.Ref(Export(object.Get()));
    Send(w.Finish());
    return true;
}

bool Connection::OnQueryInterface(std::uint32_t callId, Reader& r)
{
    std::uint64_t id = r.U64();
    Guid iid = r.GuidValue();
    if (!r.AtEnd())
        return false;
    RefPtr<IDispatch> object = HeldObject(callId, id);
    if (!object)
        return true;
    // The job holds both the connection and the object, so neither can vanish between queuing and
    // running.
    Serve(id, [self = shared_from_this(), callId, object, iid] {
        Writer w(Msg::Reply, callId);
        void* asked = nullptr;
        HRESULT hr = object->QueryInterface(iid, &asked);
        RefPtr<IUnknown> got = RefPtr<IUnknown>::Adopt(static_cast<IUnknown*>(asked));
        // Dispatch interfaces answer with the object's IDispatch; other interfaces need a marshaller, whose
        // dispatch object crosses in their place and runs where the object runs.
        RefPtr<IDispatch> answer = object;
        if (Succeeded(hr) && got.Get() != static_cast<IUnknown*>(object.Get())) {
            InterfaceMarshaller marshaller = self->owner.MarshallerFor(iid);
            answer = marshaller.toDispatch ? marshaller.toDispatch(got.Get()) : RefPtr<IDispatch>();
            if (!answer)
                hr = E_NOINTERFACE;
        }
        if (Failed(hr)) {
            self->Send(Answer(w, hr));
            return;
        }
        ObjRef ref = self->Export(answer.Get());
        w.I32(S_OK);
        w.Ref(ref);
        self->Send(w.Finish());
    });
    return true;
}

bool Connection::OnGetIDsOfNames(std::uint32_t callId, Reader& r)
{
    std::uint64_t id = r.U64();
    std::uint32_t count = r.U32();
    // A text takes at least four bytes, so the remaining length limits the count: with 10 bytes
    // left, more than 2 names cannot be true. The frame is refused before the list is built.
    if (!r.Ok() || count > r.Left() / 4)
        return false;
    std::vector<std::wstring> names;
    for (std::uint32_t i = 0; i < count && r.Ok(); ++i)
        names.push_back(r.Text());
    if (!r.AtEnd())
        return false;
    RefPtr<IDispatch> object = HeldObject(callId, id);
    if (!object)
        return true;
    Serve(id, [self = shared_from_this(), callId, object, names = std::move(names)] {
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        HRESULT hr = object->GetIDsOfNames(names, ids.data());
        Writer w(Msg::Reply, callId);
        w.I32(hr);
        w.U32(static_cast<std::uint32_t>(ids.size()));
        for (DISPID d : ids)
            w.I32(d);
        self->Send(w.Finish());
    });
    return true;
}

bool Connection::OnInvoke(std::uint32_t callId, Reader& r)
{
    std::uint64_t id = r.U64();
    DISPID dispid = r.I32();
    std::uint16_t flags = r.U16();
    std::uint32_t argc = r.U32();
    // A value takes at least two bytes for its type, so 9 bytes left allow at most 4 arguments.
    // The test has to come before reserve, which would otherwise take a number of the peer's
    // choice as a size.
    if (!r.Ok() || argc > r.Left() / 2)
        return false;
    std::vector<Variant> args;
    args.reserve(argc);
    for (std::uint32_t i = 0; i < argc && r.Ok(); ++i)
        args.push_back(r.Value(this));
    if (!r.AtEnd())
        return false;
    RefPtr<IDispatch> object = HeldObject(callId, id);
    if (!object)
        return true;
    Serve(id, [self = shared_from_this(), callId, object, dispid, flags, args = std::move(args)] {
        Variant result;
        ExcepInfo excep;
        HRESULT hr;
        int outer = std::exchange(t_callerPid, self->peerPid);
        // An exception must not leave the job, as it would unwind the message loop or a thread
        // waiting in Call. It becomes an ordinary automation exception, and the caller still gets
        // its reply.
        try {
            hr = object->Invoke(dispid, flags, args, &result, &excep);
        } catch (...) {
            hr = DISP_E_EXCEPTION;
            excep.description = L"The call failed in the server.";
            excep.scode = E_FAIL;
        }
        t_callerPid = outer;
        Writer w(Msg::Reply, callId);
        w.I32(hr);
        bool written = w.Value(result, self.get());
        if (written && hr == DISP_E_EXCEPTION)
            w.Excep(excep);
        if (!written || !w.Fits()) {
            // A result the wire cannot carry, or one too large for the caller to accept.
            self->Unexport(w.Exported());
            // A fresh writer is needed, because the first one already holds part of a frame. The
            // empty value keeps the layout that Proxy::Invoke reads: result code, then a variant.
            Writer bad(Msg::Reply, callId);
            bad.I32(written ? E_OUTOFMEMORY : DISP_E_BADVARTYPE);
            bad.U16(VT_EMPTY);
            self->Send(bad.Finish());
            return;
        }
        self->Send(w.Finish());
    });
    return true;
}

void Connection::Unexport(const std::vector<std::uint64_t>& ids)
{
    for (std::uint64_t id : ids) {
        {
            std::lock_guard g(lock);
            auto it = held.find(id);
            if (it == held.end())
                continue; // the connection closed and released it meanwhile
            if (--it->second == 0)
                held.erase(it);
        }
        owner.DropRefs(id, 1);
    }
}

// Runs once, at the end of ReadLoop. Waiting calls wake, see `dead` and return RPC_E_DISCONNECTED;
// the peer's references are given back as if it had released them, so a crashed client does not
// keep objects alive.
void Connection::Close()
{
    std::map<std::uint64_t, size_t> released;
    {
        std::lock_guard g(lock);
        dead = true;
        // Emptying the map under the lock makes this the single owner of the counts; an Unexport
        // that comes later finds no entry and does not drop the same reference again.
        released.swap(held);
        cv.notify_all();
    }
    ::shutdown(fd, SHUT_RDWR);
    for (auto& [id, count] : released)
        owner.DropRefs(id, count);
}

// Takes back remote references and lets the object go when neither a peer nor a published hold
// keeps it. With remoteRefs 3, published 1 and a count of 3 the entry stays, yet `external` falls
// by 3 and may reach zero.
void Broker::Impl::DropRefs(std::uint64_t id, size_t count)
{
    RefPtr<IDispatch> last;
    std::function<void()> hook;
    {
        std::lock_guard g(lock);
        auto it = objects.find(id);
        if (it == objects.end() || count == 0)
            return;
        count = std::min(count, it->second.remoteRefs);
        it->second.remoteRefs -= count;
        external -= count;
        if (it->second.remoteRefs == 0 && it->second.published == 0) {
            last = std::move(it->second.object);
            ids.erase(last.Get());
            objects.erase(it);
        }
        // The hook is copied here and called after the lock is gone, because it may use the broker
        // again, as may the destructor of the released object.
        if (external == 0 && count > 0)
            hook = onNoExternal;
    }
    last.Reset(); // the object may go now, outside the lock
    if (hook)
        hook();
}

// There is one connection per socket path, shared by everything that goes to that process. The
// lock is held through the connect, so two threads cannot open two. The connection's own lock is
// taken inside it; taking the two in the opposite order elsewhere could deadlock.
std::shared_ptr<Connection> Broker::Impl::ClientFor(const fs::path& socket)
{
    std::lock_guard g(lock);
    auto& slot = clients[socket.native()];
    if (slot) {
        std::lock_guard cg(slot->lock);
        if (!slot->dead)
            return slot;
    }
    int fd = ConnectUnix(socket);
    if (fd < 0) {
        clients.erase(socket.native());
        return nullptr;
    }
    // A dead connection is replaced in the table. Proxies made through it keep the old one and go
    // on failing; only objects bound or created anew use the new connection.
    slot = std::make_shared<Connection>(*this, fd);
    slot->Start();
    return slot;
}

// ---------------------------------------------------------------------------------------------------------
// Broker

namespace {
// The socket this process listens on, removed when the process ends normally (exit or a return from main).
std::string g_ownSocket;
pid_t g_ownSocketPid = 0;

void RemoveOwnSocket()
{
    RemoveListeningSocket();
}

// The number in "broker-<pid>.sock"; 0 for any other name.
pid_t SocketPid(const std::string& name)
{
    static const std::string prefix = "broker-", suffix = ".sock";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    long long pid = 0;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        // The limit is tested before the next digit is added, so the number cannot overflow
        // however long the name is. For "broker-123.sock" the value goes 1, 12, 123.
        if (name[i] < '0' || name[i] > '9' || pid > 4194304)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid_t(pid);
}
} // namespace

void RemoveListeningSocket()
{
    // A child forked without exec leaves the parent's socket alone.
    if (!g_ownSocket.empty() && ::getpid() == g_ownSocketPid)
        ::unlink(g_ownSocket.c_str());
}

// Removes socket files nobody listens on and returns how many. A process counts as gone only on
// ESRCH, since a refused permission still proves that it exists. For a living one a trial
// connection decides; the listener sees it as a peer that leaves at once. This process's own name
// is skipped, as ListenUnix clears that path itself.
int SweepStaleSockets(const fs::path& folder)
{
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const pid_t pid = SocketPid(entry.path().filename().native());
        if (pid <= 0 || pid == ::getpid() || !entry.is_socket(ec))
            continue;
        // Stale: its process is gone, or a process of that number (another one, later) listens on nothing there.
        bool stale = ::kill(pid, 0) != 0 && errno == ESRCH;
        if (!stale) {
            const int fd = ConnectUnix(entry.path());
            stale = fd < 0 && errno == ECONNREFUSED;
            if (fd >= 0)
                ::close(fd);
        }
        if (stale && ::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

// Opens this process's socket once; later calls return true at once. Publish and
// RegisterClassObject call it, so a process that merely uses objects of others has no socket file.
// The listening socket and its thread stay until the process ends.
bool Broker::Listen()
{
    std::lock_guard g(m->listenLock);
    if (m->listenFd >= 0)
        return true;
    fs::path folder = RuntimeFolder();
    if (folder.empty())
        return false;
    // Sockets of processes that crashed or were killed are cleared before this one is added.
    SweepStaleSockets(folder);
    fs::path path = folder / ("broker-" + std::to_string(::getpid()) + ".sock");
    int fd = ListenUnix(path);
    if (fd < 0)
        return false;
    m->listenFd = fd;
    m->socketPath = path;
    if (g_ownSocket.empty()) {
        g_ownSocket = path.native();
        g_ownSocketPid = ::getpid();
        std::atexit(RemoveOwnSocket);
    }
    Impl* impl = m;
    std::thread([impl, fd] {
        for (;;) {
            int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                    continue;
                return;
            }
            // The kernel supplies these credentials, so the peer cannot choose them. The check
            // comes before a Connection exists, and thus before a byte of the peer is read.
            ucred cred{};
            socklen_t len = sizeof cred;
            if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
                ::close(client); // another user's process
                continue;
            }
            auto conn = std::make_shared<Connection>(*impl, client);
            conn->Start();
        }
    }).detach();
    return true;
}

// Takes over the descriptor: the connection closes it once its read thread and the last proxy are
// gone. The caller must neither read from it nor close it afterwards.
void Broker::ServeConnection(int fd)
{
    auto conn = std::make_shared<Connection>(*m, fd);
    conn->Start();
}

fs::path Broker::SocketPath() const
{
    std::lock_guard g(m->listenLock);
    return m->socketPath;
}

namespace {
fs::path ClassFolder()
{
    fs::path folder = RuntimeFolder();
    if (folder.empty())
        return {};
    folder /= "classes";
    return MakePrivateFolder(folder) ? folder : fs::path();
}
std::string ClassFilePrefix(const Guid& clsid)
{
    return Utf8FromWide(clsid.ToString()) + ".";
}
} // namespace

// Announces a class to other processes and returns the cookie for RevokeClassObject, or 0 on
// failure; cookies start at 1. The entry is in the table before its file appears, so a client that
// finds the file also finds the class.
std::uint32_t Broker::RegisterClassObject(const Guid& clsid, ClassRegistry::Factory factory, ClassUse use,
                                          MessageTarget* target)
{
    if (!factory || !Listen())
        return 0;
    fs::path folder = ClassFolder();
    if (folder.empty())
        return 0;
    std::uint32_t cookie;
    fs::path file;
    {
        std::lock_guard g(m->lock);
        cookie = m->nextCookie++;
        file = folder / (ClassFilePrefix(clsid) + std::to_string(::getpid()) + "." + std::to_string(cookie));
        m->classes[cookie] = ClassEntry{clsid, std::move(factory), use, target, false, file};
    }
    // Written whole, then renamed: a reader never sees half an entry.
    fs::path temp = file;
    temp += ".tmp";
    {
        // Three lines: socket path, pid and start time, read back in this order by
        // CreateFromPublished. The temporary file lies in the same folder, which lets rename
        // replace in one step, and readers skip its ".tmp" ending.
        std::ofstream out(temp, std::ios::trunc);
        out << SocketPath().native() << "\n" << ::getpid() << "\n" << ProcessStartTime(::getpid()) << "\n";
        if (!out)
            return 0;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return ec ? 0 : cookie;
}

// Stops new creations only: objects already made stay with their holders. An unknown cookie is
// ignored, and a file that a single-use creation has already removed is no error.
void Broker::RevokeClassObject(std::uint32_t cookie)
{
    std::lock_guard g(m->lock);
    auto it = m->classes.find(cookie);
    if (it == m->classes.end())
        return;
    std::error_code ec;
    fs::remove(it->second.file, ec);
    m->classes.erase(it);
}

size_t Broker::ExternalReferences() const
{
    std::lock_guard g(m->lock);
    return m->external;
}

// The hook runs on whichever thread drops the last remote reference. It is called on the fall to
// zero and not when it is set, so a process that never had a client gets no call.
void Broker::SetOnNoExternalReferences(std::function<void()> hook)
{
    std::lock_guard g(m->lock);
    m->onNoExternal = std::move(hook);
}

// Adds one hold to the object and returns its id, 0 on failure. Publishing it twice gives the same
// id and needs two Unpublish calls. A null target leaves the one the object already has.
std::uint64_t Broker::Publish(IDispatch* object, MessageTarget* target)
{
    if (!object || !Listen())
        return 0;
    std::lock_guard g(m->lock);
    std::uint64_t id = m->ExportLocked(object, target);
    if (target)
        m->objects[id].target = target;
    ++m->objects[id].published;
    return id;
}

void Broker::Unpublish(std::uint64_t id)
{
    // Declared outside the locked block, so the object is released after the lock is gone and its
    // destructor may use the broker.
    RefPtr<IDispatch> last;
    {
        std::lock_guard g(m->lock);
        auto it = m->objects.find(id);
        if (it == m->objects.end() || it->second.published == 0)
            return;
        if (--it->second.published == 0 && it->second.remoteRefs == 0) {
            last = std::move(it->second.object);
            m->ids.erase(last.Get());
            m->objects.erase(it);
        }
    }
}

HRESULT Broker::Bind(const fs::path& socket, std::uint64_t objectId, RefPtr<IDispatch>& out)
{
    out.Reset();
    // An object of this very process is returned directly: no proxy, no socket and no change of
    // thread for its calls.
    if (socket == SocketPath()) {
        std::lock_guard g(m->lock);
        auto it = m->objects.find(objectId);
        if (it == m->objects.end() || it->second.published == 0)
            return MK_E_UNAVAILABLE;
        out = it->second.object;
        return S_OK;
    }
    auto conn = m->ClientFor(socket);
    if (!conn)
        return MK_E_UNAVAILABLE;
    std::uint32_t call = conn->NewCallId();
    Writer w(Msg::Bind, call);
    w.U64(objectId);
    std::vector<std::uint8_t> reply;
    HRESULT hr = conn->Call(w, call, reply, 10000);
    // Every way to fail, from a lost connection to a timeout or a malformed reply, becomes
    // MK_E_UNAVAILABLE: to the caller the object simply is not there.
    if (Failed(hr))
        return MK_E_UNAVAILABLE;
    Reader r(reply);
    hr = r.I32();
    ObjRef ref = r.Ref();
    if (!r.Ok() || Failed(hr))
        return MK_E_UNAVAILABLE;
    bool valid = true;
    out = RefPtr<IDispatch>::Adopt(conn->Import(ref, valid));
    return out ? S_OK : MK_E_UNAVAILABLE;
}

// Applies to calls made through this proxy from now on; a wait in progress keeps its deadline.
// Since a connection has one proxy per object, all its holders share the setting. An object that
// is no proxy gives false.
bool Broker::SetCallTimeout(IDispatch* proxy, int milliseconds)
{
    auto* p = dynamic_cast<Proxy*>(proxy);
    if (!p)
        return false;
    p->m_timeoutMs = milliseconds;
    return true;
}

int Broker::CallerPid()
{
    return t_callerPid;
}

bool Broker::IsProxy(IUnknown* object)
{
    return dynamic_cast<Proxy*>(object) != nullptr;
}

void Broker::RegisterMarshaller(const Guid& iid, InterfaceMarshaller marshaller)
{
    std::lock_guard g(m->lock);
    if (marshaller.toDispatch || marshaller.fromDispatch)
        m->marshallers[iid] = std::move(marshaller);
    else
        m->marshallers.erase(iid);
}

void Broker::SetActivationTimeout(int milliseconds)
{
    std::lock_guard g(m->lock);
    m->activationMs = milliseconds;
}

void Broker::InstallActivator()
{
    ClassRegistry::Process().SetLocalActivator([this](const Guid& clsid, const std::wstring& command, const Guid& iid,
                                                      void** out) { return Activate(clsid, command, iid, out); });
}

namespace {
// A creation through the published class objects of running servers; S_FALSE when none served it.
HRESULT CreateFromPublished(Broker::Impl& impl, const Guid& clsid, const Guid& iid, void** out)
{
    fs::path folder = ClassFolder();
    if (folder.empty())
        return S_FALSE;
    std::string prefix = ClassFilePrefix(clsid);
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().native().starts_with(prefix) && e.path().extension() != ".tmp")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string socket;
        long pid = 0;
        std::uint64_t start = 0;
        // The start time exposes a reused number: if a server registered as pid 500 has ended and
        // 500 is now another process, the times differ and the file goes. An unreadable entry is
        // treated the same way.
        if (!std::getline(in, socket) || !(in >> pid >> start) || pid <= 0 ||
            ProcessStartTime(static_cast<int>(pid)) != start) {
            fs::remove(file, ec); // its server is gone (or the pid is another process now)
            continue;
        }
        auto conn = impl.ClientFor(socket);
        if (!conn) {
            fs::remove(file, ec);
            continue;
        }
        std::uint32_t call = conn->NewCallId();
        Writer w(Msg::Create, call);
        w.GuidValue(clsid);
        w.GuidValue(iid);
        std::vector<std::uint8_t> reply;
        // A server that does not answer is passed over but keeps its file, since it may only be
        // busy. An error from the object itself, in contrast, ends the search below: the class was
        // found and refused.
        if (Failed(conn->Call(w, call, reply, 10000)))
            continue;
        Reader r(reply);
        HRESULT hr = r.I32();
        if (hr == CO_E_SERVER_EXEC_FAILURE)
            continue; // withdrawn meanwhile
        if (Failed(hr))
            return hr;
        ObjRef ref = r.Ref();
        bool valid = true;
        RefPtr<IDispatch> object = RefPtr<IDispatch>::Adopt(r.Ok() ? conn->Import(ref, valid) : nullptr);
        if (!object)
            return CO_E_SERVER_EXEC_FAILURE;
        return object->QueryInterface(iid, out);
    }
    return S_FALSE;
}

// Starts the server program with "-Embedding"; the flag turns true when it ends. Its pid, 0 when it did not start.
pid_t StartServer(const std::wstring& command, std::shared_ptr<std::atomic<bool>> ended)
{
    std::vector<std::wstring> words = SplitCommandLine(command);
    if (words.empty())
        return 0;
    words.push_back(L"-Embedding");
    std::vector<std::string> args;
    for (const auto& w : words)
        args.push_back(Utf8FromWide(w));
    // Pointers are taken only after all strings are in place. Growing the vector earlier would
    // move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The server gets a session of its own, so a Ctrl+C at the caller's terminal does not reach
    // it. Its signal mask is emptied because a child inherits the mask, and a process with a
    // ServerLoop has SIGTERM and SIGINT blocked.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return 0;
    // Waiting for the child keeps it from staying behind as a zombie, and the flag lets Activate
    // stop early when the server fails at once. The shared pointer keeps the flag valid after
    // Activate has returned.
    std::thread([pid, ended] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *ended = true;
    }).detach();
    return pid;
}
} // namespace

// A running server is preferred, and a new one is started only if none serves the class. S_FALSE
// from CreateFromPublished means "nobody yet"; any other code, success or failure, is final and
// goes to the caller.
HRESULT Broker::Activate(const Guid& clsid, const std::wstring& serverCommand, const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = CreateFromPublished(*m, clsid, iid, out);
    if (hr != S_FALSE)
        return hr;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    pid_t started = StartServer(serverCommand, ended);
    if (!started)
        return CO_E_SERVER_EXEC_FAILURE;
    int waitMs;
    {
        std::lock_guard g(m->lock);
        waitMs = m->activationMs;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    // The server reports through its class file and not to its starter, so the folder is polled.
    // Any server that registers the class in the meantime will do, even one that another process
    // has started.
    while (Clock::now() < deadline) {
        hr = CreateFromPublished(*m, clsid, iid, out);
        if (hr != S_FALSE)
            return hr;
        if (*ended) {
            // It ended: a last look, in case it registered just before going.
            hr = CreateFromPublished(*m, clsid, iid, out);
            return hr == S_FALSE ? CO_E_SERVER_EXEC_FAILURE : hr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Nobody is left to make its object: a server registering late would stay without a reference, and so
    // without the end that its last reference brings. It is asked to end (it is still our child: the waiting
    // thread has not reaped it).
    if (!*ended)
        ::kill(started, SIGTERM);
    return CO_E_SERVER_EXEC_FAILURE;
}
} // namespace qe::broker
