/*
 * Tests a lock that is known by name, shared between processes and kept as a file below
 * XDG_RUNTIME_DIR. Create gives a handle even when the name is already held, so the status or
 * HoldsName has to be asked who owns it. A forked child plays the other process: it reports
 * through one pipe and waits on another, which keeps the steps of both in a known order.
 */
#include "os/NamedMutex.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "os/Environment.h"

using namespace qe;

namespace {
// Every test gets its own lock folder.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The optional keeps "not set" apart from a set value, so TearDown can unset the variable
        // again.
        m_saved = GetEnvVar(L"XDG_RUNTIME_DIR");
        SetEnvVar(L"XDG_RUNTIME_DIR", WideFromPath(m_dir.path));
    }
    void TearDown() override
    {
        if (m_saved)
            SetEnvVar(L"XDG_RUNTIME_DIR", *m_saved);
        else
            UnsetEnvVar(L"XDG_RUNTIME_DIR");
    }
    TempDir m_dir;
    std::optional<std::wstring> m_saved;
};

// A child process that takes the lock, reports through a pipe, and waits to be killed or to be let go.
pid_t HoldInChild(const std::wstring& name, int& readyFd, int& releaseFd)
{
    // One byte comes back through ready; nothing is written to release, whose closing is the
    // signal.
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return -1;
    pid_t child = ::fork();
    // The child closes the pipe ends it doesn't use. If it kept the write end of release, its read
    // would not end when the parent closes its own copy.
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        NamedMutex::Status status;
        auto lock = NamedMutex::Create(name, &status);
        char c = status == NamedMutex::Status::Created ? 'C' : 'X';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1); // until the parent closes its end or kills us
        // Released by hand because _exit runs no destructors; it also skips the exit handlers that
        // fork copied from the test program.
        lock.reset();
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The caller now owns both descriptors and has to close them and wait for the child.
    readyFd = ready[0];
    releaseFd = release[1];
    return child;
}
} // namespace

TEST_F(NamedMutexTest, TwoHandlesOfOneNameConflictInOneProcess)
{
    const std::wstring name = L"DRAVONIXPRJ.C:/PRJ/A.PRJ.MTX";
    NamedMutex::Status status;
    auto first = NamedMutex::Create(name, &status);
    ASSERT_TRUE(first);
    EXPECT_EQ(status, NamedMutex::Status::Created);
    EXPECT_TRUE(first->HoldsName());

    // A lock owned per process, as with POSIX fcntl, would be granted again here; this one has to
    // conflict between handles.
    auto second = NamedMutex::Create(name, &status);
    ASSERT_TRUE(second);
    EXPECT_EQ(status, NamedMutex::Status::AlreadyExists);
    EXPECT_FALSE(second->HoldsName());
    second.reset(); // closing a handle that holds nothing changes nothing

    // Runs after second was closed, so it also shows that the first handle still holds the name.
    std::thread other([&] {
        NamedMutex::Status s;
        NamedMutex::Create(name, &s);
        EXPECT_EQ(s, NamedMutex::Status::AlreadyExists) << "another thread of the process";
    });
    other.join();

    first.reset();
    auto third = NamedMutex::Create(name, &status);
    EXPECT_EQ(status, NamedMutex::Status::Created) << "closing the holder releases the name";

    auto unrelated = NamedMutex::Create(L"DRAVONIXPRJ.C:/PRJ/B.PRJ.MTX", &status);
    EXPECT_EQ(status, NamedMutex::Status::Created);
    EXPECT_FALSE(NamedMutex::Create(L"", &status));
    EXPECT_EQ(status, NamedMutex::Status::Failed);
}

TEST_F(NamedMutexTest, HandlesConflictAcrossProcessesAndAKilledHolderReleases)
{
    const std::wstring name = L"SKEVORAPRJ.C:/PRJ/A.PAJX.MTX";
    int readyFd = -1, releaseFd = -1;
    pid_t child = HoldInChild(name, readyFd, releaseFd);
    ASSERT_GT(child, 0);
    char c = 0;
    // Blocks until the child has tried the lock, so the parent's own attempt can't come first.
    ASSERT_EQ(::read(readyFd, &c, 1), 1);
    ASSERT_EQ(c, 'C');

    NamedMutex::Status status;
    auto mine = NamedMutex::Create(name, &status);
    EXPECT_EQ(status, NamedMutex::Status::AlreadyExists) << "held by another process";

    ::kill(child, SIGKILL);
    // After waitpid the child is gone and its descriptors are closed, so the next Create doesn't
    // race with its end.
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ::close(readyFd);
    ::close(releaseFd);
    // The old handle is dropped only after the new one is made; it holds nothing, so it doesn't
    // stand in the way.
    mine = NamedMutex::Create(name, &status);
    EXPECT_EQ(status, NamedMutex::Status::Created) << "the kernel released the killed holder's lock";

    // And the other way round: while we hold it, a child process is refused.
    child = HoldInChild(name, readyFd, releaseFd);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::read(readyFd, &c, 1), 1);
    // The child was refused. Closing releaseFd next ends its read, so it exits and waitpid
    // returns.
    EXPECT_EQ(c, 'X');
    ::close(releaseFd);
    ::waitpid(child, &wstatus, 0);
    ::close(readyFd);
}

TEST_F(NamedMutexTest, NamesBecomeSafeFileNames)
{
    auto plain = NamedMutex::LockFileFor(L"DRAVONIXPRJ.C:/PRJ/A.PRJ.MTX");
    EXPECT_EQ(plain.parent_path(), m_dir.path / "qe" / "locks");
    EXPECT_EQ(plain.filename(), "DRAVONIXPRJ.C%3A%2FPRJ%2FA.PRJ.MTX");
    // Escaping the first dot is enough to keep the name from meaning the parent folder.
    EXPECT_EQ(NamedMutex::LockFileFor(L"..").filename(), "%2E.");
    // Escapes work on the UTF-8 bytes, so this one character becomes two of them.
    EXPECT_EQ(NamedMutex::LockFileFor(L"\u00C4").filename(), "%C3%84");

    // Each name has 12 + 400 + 5 = 417 characters, more than the 200 bytes allowed below, and they
    // differ only in the 413th. Plain cutting would give both the same file.
    std::wstring longA = L"DRAVONIXPRJ." + std::wstring(400, L'A') + L"1.MTX";
    std::wstring longB = L"DRAVONIXPRJ." + std::wstring(400, L'A') + L"2.MTX";
    auto a = NamedMutex::LockFileFor(longA), b = NamedMutex::LockFileFor(longB);
    EXPECT_LE(a.filename().native().size(), 200u);
    EXPECT_NE(a, b) << "long names that differ only at the end stay apart";
    NamedMutex::Status status;
    auto la = NamedMutex::Create(longA, &status);
    EXPECT_EQ(status, NamedMutex::Status::Created);
    // Taken while la is still open, so its status proves that the two names are separate locks.
    auto lb = NamedMutex::Create(longB, &status);
    EXPECT_EQ(status, NamedMutex::Status::Created);
}
