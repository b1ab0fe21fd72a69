// The page manager: its state when new, settings and notifications, and the project lock (also against a
// second process that takes the lock file with Python's fcntl.flock).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "PageManagerFixture.h"
#include "QeScreenHub/HmiMessages.h"
#include "os/Utf8.h"

namespace {

using Messages = std::vector<std::pair<qe::UINT, qe::WPARAM>>;

TEST_F(PageManagerTest, NewPageManagerState)
{
    // The folder is set to "/" before construction, so the current_path check below has a fixed
    // value to compare with. A constructor that moved the process into app() would fail there.
    qe::SetCurrentFolder(L"/");
    CPageManager pm(app(), &designer.loop, &user, L"dravonixc");
    int w = 0, h = 0;
    pm.GetScreenDim(w, h);
    EXPECT_EQ(w, 126);
    EXPECT_EQ(h, 64);
    EXPECT_TRUE(pm.GetInlineDeclarations());
    EXPECT_TRUE(pm.HasExpVars());
    EXPECT_FALSE(pm.IsOpen() || pm.IsModified() || pm.IsPreprocessed() || pm.IsIECGenerated() || pm.IsCompiled());
    EXPECT_TRUE(pm.IsTaskEnded());
    EXPECT_FALSE(pm.GetSimulationMode() || pm.IsCmdLineComp() || pm.IsIncompatibleProject());
    EXPECT_FALSE(pm.GetUseLastPort() || pm.GetSkipUploadImgx() || pm.GetVerifyTargetID());
    EXPECT_EQ(pm.GetExePath(), app());
    EXPECT_EQ(pm.GetWorkingDir(), app());
    EXPECT_EQ(std::filesystem::current_path(), "/") << "the caller's current folder stays";
    EXPECT_EQ(pm.GetCompilerName(), L"dravonixc");
    EXPECT_EQ(qe::hmi::GetUserInteraction(), &user);
    EXPECT_EQ(pm.GetProcManager().m_pageEventPrefix, L"PagEv");
    EXPECT_EQ(pm.GetProcManager().m_globalVarPrefix, L"GlobVar");
    std::size_t count = 0;
    EXPECT_EQ(pm.GetErrors().GetErrTab(count), HmiErrTab);
    EXPECT_EQ(count, 124u);
    // The twelve embedded types, as names and as type objects.
    const std::vector<std::wstring> types{L"BOOL",  L"SINT", L"USINT", L"INT",  L"UINT",  L"DINT",
                                          L"UDINT", L"REAL", L"BYTE",  L"WORD", L"DWORD", L"STRING"};
    EXPECT_EQ(*pm.GetEmbeddedTypes(), types);
    ASSERT_EQ(pm.GetEmbeddedTypeObjects().GetCount(), 12u);
    EXPECT_EQ(pm.GetEmbeddedTypeObjects().GetAt(11)->GetName(), L"STRING");
    for (const wchar_t* property : {L"", L"FONT", L"Colour"})
        EXPECT_EQ(pm.GetValuesList(property), L"");
    // Construction is silent: no message reaches the designer until something changes.
    EXPECT_TRUE(designer.Take().empty());
}

// Take() hands over the recorded messages and empties the record, so each comparison covers just
// the calls since the previous Take(). A forgotten Take() would let older messages leak into the
// next check.
TEST_F(PageManagerTest, ModifiedFlagAndSettingsNotify)
{
    CPageManager pm(app(), &designer.loop, &user, L"dravonixc");
    // The list holds a single pair, so a call that notified twice would fail the comparisons as
    // well as one that stayed silent.
    const Messages nine{{WM_PAGEMNG_NOTIFY, PGMEVT_MODIFIED}};
    // All three results start as true to show which ones marking withdraws: the generated and
    // compiled results fall, while the preprocessed result survives.
    pm.SetTaskResults(true, true, true);
    pm.SetModifiedFlag(true);
    EXPECT_TRUE(pm.IsModified());
    EXPECT_TRUE(pm.IsPreprocessed());
    EXPECT_FALSE(pm.IsIECGenerated());
    EXPECT_FALSE(pm.IsCompiled());
    EXPECT_EQ(designer.Take(), nine);
    // The marking above dropped two of the results. They are set again, as otherwise the check
    // after clearing could not tell "left alone" from "already false".
    pm.SetTaskResults(true, true, true);
    pm.SetModifiedFlag(false);
    EXPECT_FALSE(pm.IsModified());
    EXPECT_TRUE(pm.IsPreprocessed() && pm.IsIECGenerated() && pm.IsCompiled()); // clearing touches nothing else
    EXPECT_EQ(designer.Take(), nine);                                           // also when clearing
    pm.ResetCompiled();
    EXPECT_FALSE(pm.IsCompiled());

    // The second argument asks for marking. With false the text is stored without a mark, and the
    // next call relies on that: it passes the same text with true and finds no difference.
    pm.SetCommConfStr(L"TCP:1.2.3.4", false);
    EXPECT_FALSE(pm.IsModified());
    pm.SetCommConfStr(L"TCP:1.2.3.4", true); // the same text: not marked
    EXPECT_FALSE(pm.IsModified());
    EXPECT_TRUE(designer.Take().empty());
    // One changed digit is enough to mark the project. The messages from this call and from the
    // clearing that follows are thrown away by the bare Take() below.
    pm.SetCommConfStr(L"TCP:1.2.3.5", true);
    EXPECT_TRUE(pm.IsModified());
    EXPECT_EQ(pm.GetCommConfStr(), L"TCP:1.2.3.5");
    pm.SetModifiedFlag(false);
    designer.Take();
    pm.SetSimulationMode(false); // unchanged, marked all the same
    EXPECT_TRUE(pm.IsModified());
    EXPECT_EQ(designer.Take(), nine);

    // The designer's answer comes back; without a window every notification answers 0.
    designer.answer = -1;
    // SendMessageW passes the designer's answer through unchanged, so a handler can report -1 to
    // the code that asked before a save.
    EXPECT_EQ(pm.SendMessageW(PGMEVT_BEFORE_SAVE, 0), -1);
    CPageManager alone(app(), nullptr, &user, L"dravonixc");
    for (unsigned code : {1u, 3u, 4u, 9u, 11u, 12u})
        EXPECT_EQ(alone.SendMessageW(code, 0), 0);
    // The flag changes even when nobody can be notified; a null window suppresses the message, not
    // the change of state.
    alone.SetModifiedFlag(true);
    EXPECT_TRUE(alone.IsModified());
}

TEST_F(PageManagerTest, WorkingFolderFailureKeepsTheOldOne)
{
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    // The output window has to be attached before the failing call, because the error text is
    // compared as a whole with what that call wrote.
    pm.SetOutWindow(&out);
    EXPECT_FALSE(pm.SetWorkingDir(app("missing")));
    EXPECT_EQ(pm.GetWorkingDir(), app());
    EXPECT_EQ(out.text, L"Can't set working directory\n");
    EXPECT_TRUE(pm.SetWorkingDir(app("")));
    EXPECT_EQ(std::filesystem::current_path(), CallerFolder()) << "only the page manager's folder moves";
}

// ---- the project lock

// Runs Python holding (or trying) the lock file: prints "held" or "busy"; a holder waits to be killed.
struct PythonLocker {
    // Values of 0 or less mean there is no child to end. Kill() puts -1 back, so the destructor
    // after an explicit Kill() does not signal a process number that the system may have given to
    // another process.
    pid_t pid = -1;
    // Stays empty if the pipe fails or Python cannot be started, so a comparison with "held" or
    // "busy" fails the test instead of passing by accident.
    std::string answer;
    // Returns once the child has printed its answer line or closed the pipe. The caller can
    // therefore rely on the lock being taken or refused by then, without sleeping.
    explicit PythonLocker(const std::filesystem::path& lockFile)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            // LOCK_NB makes a taken lock fail at once instead of waiting. The flush matters
            // because Python buffers output to a pipe: a holder would otherwise sleep with "held"
            // still unsent. The 60 seconds limit how long a forgotten holder can live.
            const std::string script = "import fcntl,os,sys,time\n"
                                       "fd=os.open(sys.argv[1],os.O_RDWR|os.O_CREAT,0o600)\n"
                                       "try:\n fcntl.flock(fd,fcntl.LOCK_EX|fcntl.LOCK_NB)\n"
                                       "except OSError:\n print('busy',flush=True); sys.exit(0)\n"
                                       "print('held',flush=True)\ntime.sleep(60)\n";
            ::execlp("python3", "python3", "-c", script.c_str(), lockFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char buffer[16];
        ssize_t n;
        // Stops at the newline, not at the end of the stream, since a holder keeps its end open
        // while it sleeps. A child that fails to start gives end of stream, which works because
        // the parent has closed its own write end.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            answer.append(buffer, std::size_t(n));
            if (answer.find('\n') != std::string::npos)
                break;
        }
        ::close(pipeFds[0]);
        // Turns "held\n" into "held", so callers compare with the plain word.
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
    }
    // Waiting after the signal is part of the release: when waitpid returns, the process has ended
    // and its descriptors are closed, so the flock is gone. It also leaves no zombie behind.
    void Kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~PythonLocker() { Kill(); }
};

TEST_F(PageManagerTest, LockNameOfADrivePathAndConflicts)
{
    // The name is built from the path in upper case with forward slashes, between a fixed prefix
    // and ".MTX". That is why "C:/prj/A.pajx" below meets the same lock.
    EXPECT_EQ(CPageManager::GetLockName(L"c:\\Prj\\a.pajx"), L"SKEVORAPRJ.C:/PRJ/A.PAJX.MTX");
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    CPageManager other(app(), nullptr, &user, L"dravonixc");
    EXPECT_FALSE(pm.LockPrj(L""));
    EXPECT_FALSE(pm.HoldsLock());
    ASSERT_TRUE(pm.LockPrj(L"c:\\Prj\\a.pajx"));
    EXPECT_FALSE(other.LockPrj(L"C:/prj/A.pajx")); // same name in this process
    // The lock is not recursive: a second request by its holder is refused, yet the refusal must
    // not release what is already held.
    EXPECT_FALSE(pm.LockPrj(L"C:/prj/A.pajx"));    // the holder too; its lock stays
    EXPECT_TRUE(pm.HoldsLock());
    const auto file = qe::NamedMutex::LockFileFor(L"SKEVORAPRJ.C:/PRJ/A.PAJX.MTX");
    // The temporary lives until the end of this statement. Its script exits by itself after
    // "busy", and the destructor then collects the process.
    EXPECT_EQ(PythonLocker(file).answer, "busy"); // and from another process
    // The manager must let go first, or the holder started next would answer "busy" and the
    // assertion would end the test.
    pm.UnlockPrj();
    {
        PythonLocker holder(file);
        ASSERT_EQ(holder.answer, "held");
        EXPECT_FALSE(pm.LockPrj(L"C:/prj/A.pajx")); // held by another process
        holder.Kill();                              // its end frees the name
        EXPECT_TRUE(pm.LockPrj(L"C:/prj/A.pajx"));
    }
}

// Every spelling of one file names one lock: relative with "..", absolute, and a symbolic link.
TEST_F(PageManagerTest, SpellingsOfOneProjectShareOneLock)
{
    TempFolder work;
    work.Write("a.pajx", "<pagProject/>");
    std::filesystem::create_directories(work.path() / "d");
    std::filesystem::create_symlink(work.path() / "a.pajx", work.path() / "link.pajx");
    // Relative spellings are completed from the process's current folder, so it must be the one
    // that contains a.pajx.
    ASSERT_TRUE(qe::SetCurrentFolder(work()));
    const std::wstring name = CPageManager::GetLockName(L"d/../a.pajx");
    EXPECT_EQ(name, CPageManager::GetLockName(work("a.pajx")));
    EXPECT_EQ(name, CPageManager::GetLockName(L"link.pajx"));
    EXPECT_EQ(name, CPageManager::GetLockName(L"d\\..\\a.pajx"));
    // rfind with position 0 is a "starts with" test. The slash right after the prefix shows an
    // absolute path without a drive letter.
    EXPECT_EQ(name.rfind(L"SKEVORAPRJ./", 0), 0u);

    CPageManager first(app(), nullptr, &user, L"dravonixc");
    CPageManager second(app(), nullptr, &user, L"dravonixc");
    ASSERT_TRUE(qe::SetCurrentFolder(work()));
    ASSERT_TRUE(first.LockPrj(L"d/../a.pajx"));
    EXPECT_FALSE(second.LockPrj(work("a.pajx")));
    EXPECT_FALSE(second.LockPrj(work("link.pajx")));
    // The name was computed before any lock was taken, so "busy" also proves that LockPrj uses the
    // very name GetLockName returns.
    EXPECT_EQ(PythonLocker(qe::NamedMutex::LockFileFor(name)).answer, "busy");
    first.UnlockPrj();
    EXPECT_TRUE(second.LockPrj(work("link.pajx")));
}

} // namespace
