// The broker across processes: qe_broker_testserver reached through its "LocalServer32" entry or started by
// the test, calls with every kind of value, callbacks, object results, references, failures.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>

#include "../testserver/TestCounter.h"
#include "BrokerFixture.h"
#include "QeTest/RunCommand.h"
#include "os/broker/Wire.h"

using namespace brokertest;
using namespace qe::broker;

namespace {
// An object of the test process that the server calls back.
class Doubler : public DispatchImpl<Doubler> {
public:
    static const Member kMembers[];
    Doubler();
    HRESULT Twice(DispatchCall& c)
    {
        ++calls;
        c.SetResult(Variant::FromInt(VT_I4, 2 * c.Arg(0).GetInt()));
        return S_OK;
    }
    int calls = 0;
};
const Doubler::Member Doubler::kMembers[] = {{L"Twice", 1, DISPATCH_METHOD, &Doubler::Twice}};
Doubler::Doubler() : DispatchImpl(kMembers) {}

Variant NestedArray()
{
    SafeArray inner(VT_VARIANT, {Variant(1.5), Variant(L"in")});
    return Variant::FromArray(SafeArray(
        VT_VARIANT, {Variant(std::wstring(L"t\u00e9xt")), Variant::FromInt(VT_I4, -7), Variant::FromArray(inner)}));
}
} // namespace

TEST_F(BrokerTest, CallsCarryEveryValueKindAcrossProcesses)
{
    HRESULT hr = E_FAIL;
    auto object = Create(L"QeBrokerTest.Object.1", &hr);
    ASSERT_TRUE(object) << std::hex << hr;
    EXPECT_TRUE(Broker::IsProxy(object.Get()));
    EXPECT_NE(PidOf(object.Get()), ::getpid());

    // By dispid and by name.
    Variant sum;
    std::vector<Variant> two{Variant::FromInt(VT_I4, 40), Variant::FromInt(VT_I4, 2)};
    ASSERT_EQ(object->Invoke(1, DISPATCH_METHOD, two, &sum, nullptr), S_OK);
    EXPECT_EQ(sum, Variant::FromInt(VT_I4, 42));
    auto real = CallByName(object.Get(), L"add", {Variant(1.25), Variant(true)});
    ASSERT_EQ(real.hr, S_OK);
    EXPECT_DOUBLE_EQ(real.value.GetReal(), 0.25); // true is -1

    const Variant values[] = {
        Variant::FromInt(VT_I1, -128),
        Variant::FromUInt(VT_UI1, 255),
        Variant::FromInt(VT_I2, -32768),
        Variant::FromUInt(VT_UI2, 65535),
        Variant::FromInt(VT_I4, INT32_MIN),
        Variant::FromUInt(VT_UI4, 4294967295u),
        Variant::FromInt(VT_I8, INT64_MIN),
        Variant::FromUInt(VT_UI8, UINT64_MAX),
        Variant::FromInt(VT_INT, -5),
        Variant::FromUInt(VT_UINT, 7),
        Variant::FromReal(VT_R4, 0.1f),
        Variant(-0.0),
        Variant(true),
        Variant(false),
        Variant(std::wstring(L"Gr\u00fc\u00dfe \u6f22\U0001F600", 10) + std::wstring(1, L'\0') + L"tail"),
        Variant(L""),
        Variant::FromError(E_FAIL),
        Variant(),
        Variant::Null(),
        NestedArray(),
        Variant::FromArray(SafeArray(VT_BSTR, {Variant(L"a"), Variant(L"b")}))};
    for (const Variant& v : values) {
        auto echo = CallByName(object.Get(), L"Echo", {v});
        EXPECT_EQ(echo.hr, S_OK) << VarTypeName(v.Type());
        EXPECT_EQ(echo.value, v) << VarTypeName(v.Type());
    }
    auto missing = CallByName(object.Get(), L"TypeOf", {Variant::Missing()});
    EXPECT_EQ(missing.value.GetInt(), VT_ERROR);
    EXPECT_TRUE(CallByName(object.Get(), L"Echo", {Variant::Missing()}).value.IsMissing());
    EXPECT_EQ(std::isnan(CallByName(object.Get(), L"Echo", {Variant(NAN)}).value.GetReal()), true);

    // A callback into this process during the call.
    auto doubler = MakeRef<Doubler>();
    auto back = CallByName(object.Get(), L"Call",
                           {Variant::FromDispatch(doubler.Get()), Variant(L"Twice"), Variant::FromInt(VT_I4, 21)});
    ASSERT_EQ(back.hr, S_OK);
    EXPECT_EQ(back.value.GetInt(), 42);
    EXPECT_EQ(doubler->calls, 1);

    // An object result used later, and handed back to its owner as the owner's own object.
    auto child = CallByName(object.Get(), L"Child", {Variant(L"kept")});
    ASSERT_EQ(child.value.Type(), VT_DISPATCH);
    RefPtr<IDispatch> childObject(child.value.GetDispatch());
    child.value.Clear();
    EXPECT_EQ(CallByName(childObject.Get(), L"Value", {}, DISPATCH_PROPERTYGET).value, Variant(L"kept"));
    EXPECT_EQ(CallByName(childObject.Get(), L"Value", {Variant(3)}, DISPATCH_PROPERTYPUT).hr, S_OK);
    EXPECT_EQ(CallByName(childObject.Get(), L"Value", {}, DISPATCH_PROPERTYGET).value, Variant(3));
    // Both run on the loop the server named for its class, the result as the object that made it.
    EXPECT_EQ(CallByName(object.Get(), L"OnServerLoop").value, Variant(true));
    EXPECT_EQ(CallByName(childObject.Get(), L"OnServerLoop").value, Variant(true));
    EXPECT_EQ(CallByName(object.Get(), L"IsMine", {Variant::FromDispatch(childObject.Get())}).value, Variant(true));
    EXPECT_EQ(CallByName(object.Get(), L"IsMine", {Variant::FromDispatch(doubler.Get())}).value, Variant(false));

    // Failures with their details.
    auto failed = CallByName(object.Get(), L"Fail", {Variant(L"Kein Zugriff \u00e4")});
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(failed.excep.description, L"Kein Zugriff \u00e4");
    EXPECT_EQ(failed.excep.source, L"QeBrokerTest");
    EXPECT_EQ(CallByName(object.Get(), L"Add", {Variant(1)}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(CallByName(object.Get(), L"NoSuchMember").hr, DISP_E_UNKNOWNNAME);

    // QueryInterface asks the server.
    EXPECT_TRUE(object.Query<IDispatch>(GuidLiteral(kTestDocIid)));
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(GuidLiteral(L"{11111111-2222-3333-4444-555555555555}"), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // Releasing the last proxy of an object destroys it in the server.
    EXPECT_EQ(CallByName(object.Get(), L"Count").value.GetInt(), 2);
    childObject.Reset();
    EXPECT_EQ(CallByName(object.Get(), L"Count").value.GetInt(), 1);
}

TEST_F(BrokerTest, ValuesWithoutAWireFormAreRefusedBeforeSending)
{
    auto object = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(object);
    EXPECT_EQ(CallByName(object.Get(), L"Echo", {Variant::FromArray(SafeArray(VT_DECIMAL))}).hr, DISP_E_BADVARTYPE);
    // An object put into the refused frame before the bad value is not left exported.
    auto doubler = MakeRef<Doubler>();
    size_t before = Broker::Process().ExternalReferences();
    EXPECT_EQ(CallByName(object.Get(), L"Add",
                         {Variant::FromDispatch(doubler.Get()), Variant::FromArray(SafeArray(VT_DECIMAL))})
                  .hr,
              DISP_E_BADVARTYPE);
    EXPECT_EQ(Broker::Process().ExternalReferences(), before);
    EXPECT_EQ(CallByName(object.Get(), L"Echo", {Variant(1)}).value, Variant(1)); // the connection is still fine
}

TEST_F(BrokerTest, PlainInterfacesCrossOnlyThroughAMarshaller)
{
    auto object = Create(L"QeBrokerTest.Object.1");
    auto watcher = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(object && watcher);
    // The object answers both plain interfaces; its server has a marshaller for the counter only, this process
    // none yet: neither crosses.
    void* out = nullptr;
    EXPECT_EQ(object->QueryInterface(kPlainIid, &out), E_NOINTERFACE);
    EXPECT_EQ(object->QueryInterface(kCounterIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    Broker::Process().RegisterMarshaller(kCounterIid, CounterMarshaller());
    ASSERT_EQ(object->QueryInterface(kCounterIid, &out), S_OK);
    auto counter = RefPtr<ICounter>::Adopt(static_cast<ICounter*>(out));
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(counter->Next(), 2);
    EXPECT_EQ(object->QueryInterface(kPlainIid, &out), E_NOINTERFACE);
    // The marshalled interface keeps its object alive, and lets it go with its last reference.
    EXPECT_EQ(CallByName(watcher.Get(), L"Count").value.GetInt(), 2);
    object.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CallByName(watcher.Get(), L"Count").value.GetInt(), 2);
    EXPECT_EQ(counter->Next(), 3);
    counter.Reset();
    EXPECT_TRUE(WaitFor([&] { return CallByName(watcher.Get(), L"Count").value.GetInt() == 1; }, 1000));
    Broker::Process().RegisterMarshaller(kCounterIid, {});
}

TEST_F(BrokerTest, FramesTooLargeForThePeerFailTheirCallAlone)
{
    auto object = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(object);
    auto doubler = MakeRef<Doubler>();
    const size_t units = kMaxFrame / 2; // two bytes a unit: beyond the limit with the frame's other fields
    size_t before = Broker::Process().ExternalReferences();
    // An argument: refused before sending; the object beside it is not left exported.
    auto sent =
        CallByName(object.Get(), L"Add", {Variant::FromDispatch(doubler.Get()), Variant(std::wstring(units, L'x'))});
    EXPECT_EQ(sent.hr, E_OUTOFMEMORY);
    EXPECT_EQ(Broker::Process().ExternalReferences(), before);
    // A result: the server answers the failure in its place.
    EXPECT_EQ(CallByName(object.Get(), L"Repeat", {Variant(L"ab"), Variant(int(units / 2))}).hr, E_OUTOFMEMORY);
    // Just below the limit both ways, on the same connection.
    auto echo = CallByName(object.Get(), L"Echo", {Variant(std::wstring(units - 64, L'y'))});
    EXPECT_EQ(echo.hr, S_OK);
    EXPECT_EQ(echo.value.GetText().size(), units - 64);
    EXPECT_GT(PidOf(object.Get()), 0);
}

TEST_F(BrokerTest, SingleUseServesOneCreationMultipleUseServesAll)
{
    auto a = Create(L"QeBrokerTest.Single.1"), b = Create(L"QeBrokerTest.Single.1");
    ASSERT_TRUE(a && b);
    EXPECT_NE(PidOf(a.Get()), PidOf(b.Get()));
    auto c = Create(L"QeBrokerTest.Object.1"), d = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(c && d);
    EXPECT_EQ(PidOf(c.Get()), PidOf(d.Get()));
}

TEST_F(BrokerTest, KilledClientsReferencesAreReleased)
{
    // A server started by hand stays; its count falls back to the test's own object.
    auto server = StartServer();
    auto mine = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(mine);
    ASSERT_EQ(PidOf(mine.Get()), server->Pid());
    Child client({ServerProgram(), "--client", "QeBrokerTest.Object.1", "3"});
    ASSERT_EQ(client.ReadLine(), std::to_string(server->Pid()));
    EXPECT_EQ(CallByName(mine.Get(), L"Count").value.GetInt(), 4);
    client.Kill();
    EXPECT_TRUE(WaitFor([&] { return CallByName(mine.Get(), L"Count").value.GetInt() == 1; }, 1000));
    mine.Reset();
    server->Kill();

    // A server the client's creation started ("-Embedding") ends with its last outside reference.
    Child starter({ServerProgram(), "--client", "QeBrokerTest.Object.1", "3"});
    std::string pidText = starter.ReadLine();
    ASSERT_FALSE(pidText.empty());
    pid_t embedded = std::atoi(pidText.c_str());
    EXPECT_FALSE(Exited(embedded));
    const std::filesystem::path socket = RuntimeFolder() / ("broker-" + std::to_string(embedded) + ".sock");
    EXPECT_TRUE(std::filesystem::is_socket(socket));
    starter.Kill();
    EXPECT_TRUE(WaitFor([&] { return Exited(embedded); }, 1000));
    // It takes its socket along.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(BrokerTest, SocketsNobodyListensOnAreSweptAway)
{
    namespace fs = std::filesystem;
    const fs::path folder = RuntimeFolder();
    // A socket file that nobody listens on, named after a process of that number.
    auto deadSocket = [&](pid_t pid) {
        const fs::path path = folder / ("broker-" + std::to_string(pid) + ".sock");
        const int fd = ListenUnix(path);
        ::close(fd);
        return path;
    };
    // A live server's socket stays (the server sweeps the folder as it starts, so it starts first), and so do
    // files that are no socket and names of other kinds.
    auto server = StartServer();
    const fs::path live = folder / ("broker-" + std::to_string(server->Pid()) + ".sock");
    Child gone({"/bin/true"});
    const pid_t gonePid = gone.Pid();
    gone.Kill();
    const fs::path crashed = deadSocket(gonePid);
    // Pid 1 lives, but not as the process that listened there: connecting is refused.
    const fs::path reused = deadSocket(1);
    const fs::path plain = folder / "broker-999999.sock";
    const fs::path other = folder / "kalvani-1.sock";
    std::ofstream(plain) << "not a socket";
    ::close(ListenUnix(other));
    ASSERT_TRUE(fs::is_socket(crashed) && fs::is_socket(reused) && fs::is_socket(live));

    EXPECT_EQ(SweepStaleSockets(folder), 2);
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_FALSE(fs::exists(reused));
    EXPECT_TRUE(fs::is_socket(live));
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_TRUE(fs::is_socket(other));
    fs::remove(plain);
    fs::remove(other);
}

TEST_F(BrokerTest, FailuresAnswerWithTheirCodes)
{
    struct Case {
        const char* what;
        HRESULT expected;
    };
    {
        SCOPED_TRACE("server killed");
        auto server = StartServer();
        auto object = Create(L"QeBrokerTest.Object.1");
        ASSERT_TRUE(object);
        server->Kill();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CallByName(object.Get(), L"Pid").hr, RPC_E_DISCONNECTED);
        EXPECT_EQ(CallByName(object.Get(), L"Pid").hr, RPC_E_DISCONNECTED);
        // Far below the call time-out: the dead peer is seen at once, not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    {
        SCOPED_TRACE("time-out");
        auto server = StartServer();
        auto object = Create(L"QeBrokerTest.Object.1");
        ASSERT_TRUE(object);
        ASSERT_TRUE(Broker::SetCallTimeout(object.Get(), 500));
        EXPECT_EQ(CallByName(object.Get(), L"Sleep", {Variant(1500)}).hr, RPC_E_TIMEOUT);
        // The late answer is dropped; the next call gets its own.
        EXPECT_TRUE(WaitFor([&] { return CallByName(object.Get(), L"Pid").value.GetInt() == server->Pid(); }));
    }
    Broker::Process().SetActivationTimeout(400);
    for (auto progId : {L"QeBrokerTest.Silent.1", L"QeBrokerTest.Missing.1", L"QeBrokerTest.Late.1"}) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(Create(progId, &hr));
        EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE) << Utf8FromWide(progId);
    }
    Broker::Process().SetActivationTimeout(10000);
    {
        // The server that would have published too late is ended, not left waiting for a reference.
        SCOPED_TRACE("late registration");
        std::ifstream in(LatePidFile());
        int late = 0;
        ASSERT_TRUE(in >> late);
        EXPECT_TRUE(WaitFor([&] { return Exited(late); }, 3000));
    }
}

namespace {
// A raw client speaking the wire format by hand, for frames no proxy would send.
struct RawClient {
    int fd;
    explicit RawClient(const std::filesystem::path& socket) : fd(ConnectUnix(socket)) {}
    ~RawClient() { ::close(fd); }
    void Send(const std::vector<std::uint8_t>& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // The answer's HRESULT; nullopt when the server closed the connection.
    std::optional<std::pair<HRESULT, std::vector<std::uint8_t>>> Answer()
    {
        std::uint8_t prefix[4];
        if (!Recv(prefix, 4))
            return std::nullopt;
        std::uint32_t size = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | std::uint32_t(prefix[3]) << 24;
        std::vector<std::uint8_t> body(size);
        if (size > 1 << 20 || !Recv(body.data(), size))
            return std::nullopt;
        Reader r(body);
        ReadHeader(r);
        HRESULT hr = r.I32();
        return std::make_pair(hr, std::vector<std::uint8_t>(body.begin() + 9, body.end()));
    }
    bool Recv(std::uint8_t* p, size_t n)
    {
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (n) {
            ssize_t got = ::recv(fd, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
};
std::vector<std::uint8_t> CreateFrame()
{
    Writer w(Msg::Create, 1);
    w.GuidValue(GuidLiteral(kMultiClsid));
    w.GuidValue(IID_IDispatch);
    return w.Finish();
}
} // namespace

TEST_F(BrokerTest, HostileFramesCloseOnlyTheirConnection)
{
    auto server = StartServer();
    auto socket =
        std::filesystem::path(broker::RuntimeFolder() / ("broker-" + std::to_string(server->Pid()) + ".sock"));
    auto good = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(good);

    // An object id of the raw client's own, for the calls that need one.
    RawClient owner(socket);
    owner.Send(CreateFrame());
    auto created = owner.Answer();
    ASSERT_TRUE(created && created->first == S_OK);
    Reader ref(created->second);
    ObjRef object = ref.Ref();
    ASSERT_EQ(object.kind, RefKind::Writer);

    auto invoke = [](std::uint64_t id, std::uint32_t argc) {
        Writer w(Msg::Invoke, 2);
        w.U64(id);
        w.I32(1);
        w.U16(DISPATCH_METHOD);
        w.U32(argc);
        for (std::uint32_t i = 0; i < argc; ++i)
            w.Value(Variant(1), nullptr);
        return w.Finish();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool closes;
        HRESULT answer;
    };
    std::vector<std::uint8_t> truncated = CreateFrame();
    truncated.resize(truncated.size() - 5);
    std::vector<std::uint8_t> unknownType = CreateFrame();
    unknownType[4] = 0x42;
    std::vector<std::uint8_t> lyingCount = invoke(object.id, 1);
    lyingCount[4 + 1 + 4 + 8 + 4 + 2] = 0xFF; // argument count far beyond the frame
    const Case cases[] = {
        {"length 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0}, true, 0},
        {"truncated frame", truncated, true, 0},
        {"unknown type code", unknownType, true, 0},
        {"argument count beyond the frame", lyingCount, true, 0},
        {"unknown object id", invoke(object.id + 1000, 2), false, CO_E_OBJNOTCONNECTED},
        {"wrong argument count", invoke(object.id, 1), false, DISP_E_BADPARAMCOUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object of the case is the owner's: a second connection names it only through the owner.
        RawClient& client = c.answer == DISP_E_BADPARAMCOUNT ? owner : *new RawClient(socket);
        client.Send(c.bytes);
        if (c.what == std::string("truncated frame"))
            ::shutdown(client.fd, SHUT_WR);
        auto answer = client.Answer();
        if (c.closes)
            EXPECT_FALSE(answer);
        else
            EXPECT_TRUE(answer && answer->first == c.answer);
        if (&client != &owner)
            delete &client;
        // The other client is served throughout.
        EXPECT_EQ(PidOf(good.Get()), server->Pid());
    }
}

TEST_F(BrokerTest, ClientsOfAnotherUserAreRefused)
{
    auto server = StartServer();
    auto socket = broker::RuntimeFolder() / ("broker-" + std::to_string(server->Pid()) + ".sock");
    // A reachable name for the socket, as a shared folder would give: the socket itself checks its peer.
    auto open = std::filesystem::temp_directory_path() / ("qe-broker-open-" + std::to_string(::getpid()) + ".sock");
    std::filesystem::remove(open);
    ASSERT_EQ(::link(socket.c_str(), open.c_str()), 0);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    // The other user gets a copy of the client it can read: the clone may lie in a folder only we can enter.
    auto script = std::filesystem::temp_directory_path() / ("qe-broker-client-" + std::to_string(::getpid()) + ".py");
    std::filesystem::copy_file(std::string(QE_TEST_DATA) + "/../tools/broker_client.py", script,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::string base =
        Python() + " " + script.string() + " " + open.string() + " " + Utf8FromWide(kMultiClsid) + " 20 22";
    int status = 0;
    EXPECT_EQ(RunCommand(base + " 2>&1", status), "42\n");
    EXPECT_EQ(status, 0);
    std::string refused = RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + base + " 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("closed"), std::string::npos) << refused;
    std::filesystem::remove(open);
    std::filesystem::remove(script);
}

TEST_F(BrokerTest, OutsideClientCallsByName)
{
    auto server = StartServer();
    auto socket = broker::RuntimeFolder() / ("broker-" + std::to_string(server->Pid()) + ".sock");
    std::string script = std::string(QE_TEST_DATA) + "/../tools/broker_client.py";
    int status = 0;
    std::string out = RunCommand(Python() + " " + script + " " + socket.string() + " " + Utf8FromWide(kMultiClsid) +
                                     " 2000000000 -7 2>&1",
                                 status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "1999999993\n");
}
