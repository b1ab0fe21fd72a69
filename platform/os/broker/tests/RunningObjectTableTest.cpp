// The running-object table across processes, and the runtime folder and socket rules under it.
#include <sys/stat.h>

#include "BrokerFixture.h"
#include "QeTest/RunCommand.h"
#include "os/broker/RunningObjectTable.h"

using namespace brokertest;
using namespace qe::broker;
namespace fs = std::filesystem;

namespace {
// Asks the table afresh on each call and keeps the order Enumerate gave, so comparing the result
// checks presence and order at once.
std::vector<std::wstring> Names()
{
    std::vector<std::wstring> names;
    for (const auto& e : RunningObjectTable::Process().Enumerate())
        names.push_back(e.name);
    return names;
}
} // namespace

TEST_F(BrokerTest, TableListsOtherProcessesInRegistrationOrderAndDropsTheDead)
{
    auto& rot = RunningObjectTable::Process();
    // The starting order is the expected listing order: swapping these two starts would break the
    // comparison below.
    auto first = StartServer({"--rot", "!QeBrokerTest:first"});
    auto second = StartServer({"--rot", "!QeBrokerTest:second"});
    ASSERT_EQ(Names(), (std::vector<std::wstring>{L"!QeBrokerTest:first", L"!QeBrokerTest:second"}));

    RefPtr<IDispatch> object;
    ASSERT_EQ(rot.GetObject(L"!QeBrokerTest:second", object), S_OK);
    EXPECT_EQ(PidOf(object.Get()), second->Pid());
    // The reference still holds the second server's proxy from the lookup above, so the check
    // after this one shows that a failed lookup also clears it.
    EXPECT_EQ(rot.GetObject(L"!QeBrokerTest:absent", object), MK_E_UNAVAILABLE);
    EXPECT_FALSE(object);

    // The path is taken while the first server still lives, since its entry can no longer be
    // enumerated afterwards.
    fs::path firstFile = rot.Enumerate().front().file;
    first->Kill();
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"!QeBrokerTest:second"});
    EXPECT_FALSE(fs::exists(firstFile));

    // An entry naming a live pid whose process started at another time is a stale one.
    RotEntry live = rot.Enumerate().front();
    fs::path reused = live.file.parent_path() / "00000000000000000001-1-1.entry";
    // Socket, pid and object id are copied from the live entry, so a check of the pid alone would
    // accept this one; the start time, off by one, gives it away. The temporary stream closes at
    // the end of the statement, so the file is complete before the table is read.
    std::ofstream(reused) << "name=!QeBrokerTest:reused\nsocket=" << live.socket.native() << "\npid=" << live.pid
                          << "\nstart=" << live.startTime + 1 << "\nobject=" << live.objectId << "\nsequence=1\n";
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"!QeBrokerTest:second"});
    EXPECT_FALSE(fs::exists(reused));

    // A clean end revokes the entries.
    ::kill(second->Pid(), SIGTERM);
    // SIGTERM only asks the server to end, so the table is polled until the entry is gone.
    EXPECT_TRUE(WaitFor([&] { return Names().empty(); }));
}

TEST_F(BrokerTest, OwnEntriesAnswerTheObjectItself)
{
    auto& rot = RunningObjectTable::Process();
    auto server = StartServer();
    auto remote = Create(L"QeBrokerTest.Object.1");
    ASSERT_TRUE(remote);
    std::uint32_t cookie = 0;
    ASSERT_EQ(rot.Register(L"!Mine", remote.Get(), cookie), S_OK);
    RefPtr<IDispatch> back;
    ASSERT_EQ(rot.GetObject(L"!Mine", back), S_OK);
    // Raw pointers are compared: an equal but newly made proxy would fail here.
    EXPECT_EQ(back.Get(), remote.Get());
    // Entry files hold one key=value pair a line, so a name with a line break would spill into a
    // line of its own.
    EXPECT_EQ(rot.Register(L"two\nlines", remote.Get(), cookie), E_INVALIDARG);
    rot.RevokeAll();
    EXPECT_EQ(rot.GetObject(L"!Mine", back), MK_E_UNAVAILABLE);
}

namespace {
// Answers whether its call runs on the given thread.
class Where : public DispatchImpl<Where> {
public:
    static const Member kMembers[];
    explicit Where(std::thread::id loop);
    HRESULT OnServerLoop(DispatchCall& c)
    {
        c.SetResult(std::this_thread::get_id() == m_loop);
        return S_OK;
    }
    std::thread::id m_loop;
};
const Where::Member Where::kMembers[] = {{L"OnServerLoop", 1, DISPATCH_METHOD, &Where::OnServerLoop}};
Where::Where(std::thread::id loop) : DispatchImpl(kMembers), m_loop(loop) {}
} // namespace

TEST_F(BrokerTest, TableEntriesAreCalledOnTheTargetTheyNamed)
{
    constexpr UINT kWhichThread = WM_USER + 1;
    std::thread::id loopThread;
    // The handler records its thread for the test's own message and passes everything else to the
    // broker, which is how calls for the entry's target get run on this loop. It writes loopThread
    // by reference, so that variable is declared before the loop and outlives it.
    MessageLoop loop([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kWhichThread)
            loopThread = std::this_thread::get_id();
        Broker::HandleTargetMessage(m, w, l);
        return 0;
    });
    loop.Start();
    // The next line reads loopThread, so this relies on Send returning only after the handler has
    // run.
    loop.Send(kWhichThread, 0, 0);
    auto onLoop = MakeRef<Where>(loopThread);
    auto& rot = RunningObjectTable::Process();
    std::uint32_t cookie = 0;
    ASSERT_EQ(rot.Register(L"!QeBrokerTest:onLoop", onLoop.Get(), cookie, &loop), S_OK);
    int status = 0;
    // The test's thread waits here for the child's output, so the call must be served by another
    // thread; "true" comes back only if that is the loop's.
    std::string out = RunCommand(ServerProgram() + " --rot-call '!QeBrokerTest:onLoop' OnServerLoop", status);
    EXPECT_EQ(out, "true\n");
    // The entry names the loop as its target, so it goes before the loop stops.
    rot.Revoke(cookie);
    loop.Stop();
}

TEST(BrokerEntry, MalformedEntriesAreRejected)
{
    const char* good = "name=!X:1\nsocket=/run/s.sock\npid=12\nstart=34\nobject=5\nsequence=6\n";
    RotEntry e;
    EXPECT_TRUE(RunningObjectTable::ParseEntry(good, e));
    EXPECT_EQ(e.pid, 12);
    // Beyond missing fields, these cover a relative socket path, a negative pid, one too large for
    // 32 bits (99999999999), a number with a trailing letter and an unknown key.
    for (const char* bad : {"", "name=!X\n", "name=!X:1\nsocket=relative\npid=12\nstart=34\nobject=5\nsequence=6\n",
                            "name=!X:1\nsocket=/s\npid=-12\nstart=34\nobject=5\nsequence=6\n",
                            "name=!X:1\nsocket=/s\npid=99999999999\nstart=34\nobject=5\nsequence=6\n",
                            "name=!X:1\nsocket=/s\npid=1\nstart=3x\nobject=5\nsequence=6\n",
                            "name=!X:1\nsocket=/s\npid=1\nstart=3\nobject=5\nsequence=6\nextra=1\n", "garbage"})
        EXPECT_FALSE(RunningObjectTable::ParseEntry(bad, e)) << bad;
    // Padding a good entry with the limit's worth of spaces puts it over the limit, whatever that
    // limit is.
    EXPECT_FALSE(RunningObjectTable::ParseEntry(std::string(good) + std::string(kRotMaxEntryBytes, ' '), e));
}

TEST(BrokerFolder, UnsafeRuntimeFoldersAreRefused)
{
    TempFolder dir;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    std::string saved = before ? before : "";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    fs::path made = RuntimeFolder();
    ASSERT_EQ(made, dir.path() / "qe");
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(made.c_str(), 0777);
    EXPECT_TRUE(RuntimeFolder().empty()) << "writable by others";
    ::chmod(made.c_str(), 0700);
    // Only root can give a folder away, so other users skip this step. Ownership is put back so
    // that the link is the only thing wrong in the next one.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(made.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(RuntimeFolder().empty()) << "owned by another user";
        ASSERT_EQ(::chown(made.c_str(), 0, 0), 0);
    }
    fs::remove(made);
    fs::create_directory_symlink(dir.path(), made);
    EXPECT_TRUE(RuntimeFolder().empty()) << "a link";
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(BrokerFolder, LongSocketPathsStillWork)
{
    TempFolder dir;
    fs::path deep = dir.path();
    // Each pass adds 26 characters, separator included, so the path ends between 180 and 205
    // unless it was longer already.
    while (deep.native().size() < 180)
        deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    fs::path socket = deep / "broker-1.sock";
    // A Linux socket address holds 108 bytes of path with its closing null, so this path cannot be
    // passed to bind or connect as it stands.
    ASSERT_GT(socket.native().size(), 107u);
    int listener = ListenUnix(socket);
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(fs::exists(socket));
    int client = ConnectUnix(socket);
    EXPECT_GE(client, 0);
    ::close(client);
    ::close(listener);
}
