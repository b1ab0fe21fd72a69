/*
 * Tests the process-wide helpers: value and text lists, sorting, the registry of named objects,
 * string tables per module, version, memory and key queries, and crash reports. Much of this is
 * state shared by the whole program, so tests undo what they register or set. The crash test
 * starts this same program again as a child; a static initialiser in the child crashes on purpose
 * before any test runs, and the parent then reads the trace file left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "QeTest/TempFolder.h"
#include "QeBase/DebMemory.h"
#include "QeBase/Enum.h"
#include "QeBase/GlobalObjectsCollection.h"
#include "QeBase/MiniDumper.h"
#include "QeBase/ResourceString.h"
#include "QeBase/SortStringArray.h"
#include "QeBase/System.h"
#include "QeBase/VersionInfo.h"

TEST(Enum, BuildsFromTableAndFinds)
{
    // The table ends at the null text, not at the value 0, so 0 can still be used as a value.
    static const EN_ELEM kClasses[] = {{5, L"RESULT"}, {1, L"VAR_INPUT"}, {0, nullptr}};
    std::unique_ptr<CEnum> list = std::make_unique<CEnum>(kClasses);
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(list->GetVal(0), 5);
    EXPECT_EQ(list->GetString(1), L"VAR_INPUT");
    // The Find functions return a position, not a value: "VAR_INPUT" is at 1 and value 5 is at 0.
    // Text is compared with case, and -1 means not found.
    EXPECT_EQ(list->FindString(L"VAR_INPUT"), 1);
    EXPECT_EQ(list->FindString(L"var_input"), -1);
    EXPECT_EQ(list->FindVal(5), 0);
    EXPECT_EQ(list->FindVal(7), -1);

    list->SetDefault(L"***");
    EXPECT_EQ(list->ValToString(7), L"***");
    // A position past the end also gives the default text instead of reading outside the list.
    EXPECT_EQ(list->GetAt(9).str, L"***");
    EXPECT_EQ(list->Add(2, L"VAR_OUTPUT"), 2);
    EXPECT_EQ(list->StringToVal(L"VAR_OUTPUT"), 2);

    // Sorting by text keeps each value with its text.
    CEnum bitmaps;
    // The values are the positions at insertion: pump10 has 0, Pump2 has 1, alarm has 2. After
    // sorting they must have moved with their texts, so alarm comes first with 2.
    for (const wchar_t* name : {L"pump10", L"Pump2", L"alarm"})
        bitmaps.Add(bitmaps.GetSize(), name);
    bitmaps.SortByString();
    EXPECT_EQ(bitmaps.GetString(0), L"alarm");
    EXPECT_EQ(bitmaps.GetVal(0), 2);
    EXPECT_EQ(bitmaps.GetString(1), L"Pump2");
    EXPECT_EQ(bitmaps.GetString(2), L"pump10");
    EXPECT_EQ(bitmaps.GetVal(2), 0);
}

TEST(SortStringArray, CompareModes)
{
    // Mode 0 compares character codes, so "B" comes before "a10". Mode 2 ignores case but still
    // compares digit by digit, so "a10" comes before "a9". Mode 1 ignores case and compares runs
    // of digits as numbers: 6 comes before 7, and of the equal x7 and x007 the one with fewer
    // zeros is first.
    struct Case {
        int mode;
        std::vector<std::wstring> in, out;
    } cases[] = {
        {1, {L"img10", L"Img2", L"img1", L"b", L"A"}, {L"A", L"b", L"img1", L"Img2", L"img10"}},
        {1, {L"x007", L"x7", L"x06"}, {L"x06", L"x7", L"x007"}},
        {1, {L"a", L"A"}, {L"A", L"a"}}, // equal but for case: a fixed order
        {0, {L"b", L"B", L"a10", L"a9"}, {L"B", L"a10", L"a9", L"b"}},
        {2, {L"b", L"A", L"a10", L"a9"}, {L"A", L"a10", L"a9", L"b"}},
    };
    for (const auto& c : cases) {
        CSortStringArray array;
        for (const auto& s : c.in)
            array.Add(s);
        array.Sort(c.mode);
        EXPECT_EQ(std::vector<std::wstring>(array.begin(), array.end()), c.out) << c.mode;
    }
}

TEST(GlobalObjectsCollection, RegistersAcrossThreads)
{
    int dictionary = 0, other = 0;
    // The registry keeps only the address, so a local object must be unregistered before it goes
    // out of scope.
    CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary);
    EXPECT_EQ(CGlobalObjectsCollection::GetObjectW(L"DICTIONARY"), &dictionary);
    EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"dictionary"), nullptr);
    CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY", &other); // not the registered one: stays
    EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"DICTIONARY"), &dictionary);
    CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY");
    EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"DICTIONARY"), nullptr);

    std::vector<int> objects(8);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own name, so a wrong answer can only come from threads
            // disturbing each other inside the collection.
            std::wstring name = L"OBJ" + std::to_wstring(t);
            for (int i = 0; i < 500; ++i) {
                CGlobalObjectsCollection::RegisterObject(name, &objects[t]);
                if (CGlobalObjectsCollection::GetObject(name) != &objects[t])
                    ++mismatches;
                CGlobalObjectsCollection::UnregisterObject(name);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

namespace {
const qe::ResourceStringEntry kProgramStrings[] = {{290, L"Wrong version string"}, {1913, L"cGFzc3dk"}};
QE_RESOURCE_STRINGS(kProgramStrings);
} // namespace

TEST(ResourceString, TablesBelongToTheirModule)
{
    // Registered from this program's own code: found under null, and under the program's dlopen handle.
    EXPECT_EQ(GetResourceString(nullptr, 290), L"Wrong version string");
    // With a null name dlopen gives the handle of the main program.
    void* self = ::dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(GetResourceString(self, 1913), L"cGFzc3dk");
    EXPECT_EQ(GetResourceString(nullptr, 291), L"");

    // A table filed for a loaded library is found through that library's handle only.
    void* library = ::dlopen("libQeBase.so", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so null means the
    // program does not use it as a shared library.
    ASSERT_NE(library, nullptr);
    const qe::ResourceStringEntry libraryStrings[] = {{290, L"library text"}};
    // The address of a function inside the library tells which module the table belongs to. Id 290
    // is also in the program's table, so the two must not mix.
    qe::RegisterResourceStringsOf(reinterpret_cast<const void*>(&CVersionInfo::FileVersion), libraryStrings, 1);
    EXPECT_EQ(GetResourceString(library, 290), L"library text");
    EXPECT_EQ(GetResourceString(nullptr, 290), L"Wrong version string");
    qe::UnregisterResourceStrings(library);
    EXPECT_EQ(GetResourceString(library, 290), L"");
    ::dlclose(library);
    ::dlclose(self);
}

TEST(Platform, VersionMemoryDateKeysAndDumps)
{
    EXPECT_EQ(CVersionInfo::FileVersion(), CVersionInfo::kLibraryVersion);
    CVersionInfo::SetFileVersion(L"5.1.2.3");
    EXPECT_EQ(CVersionInfo::FileVersion(), L"5.1.2.3");
    // An empty version brings the library's own version back.
    CVersionInfo::SetFileVersion(L"");
    EXPECT_EQ(CVersionInfo::FileVersion(), CVersionInfo::kLibraryVersion);

    _DebSetInitialMemoryState();
    std::size_t before = DebGetMemoryUsed();
    auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 1;
    EXPECT_GE(DebGetMemoryUsed(), before + (8 << 20));
    EXPECT_GE(DebGetMemoryUsedSinceStart(), 8 << 20);
    block.reset();

    EXPECT_FALSE(CSystem::GetUserDateString(false).empty());
    EXPECT_GT(CSystem::GetUserDateString(true).size(), CSystem::GetUserDateString(false).size());
    EXPECT_FALSE(CSystem::IsKeyPressed(CSystem::VK_SHIFT));
    // Without a query no key counts as pressed, as the line above shows. The query is global, so
    // it is taken out again below.
    CSystem::SetKeyStateQuery([](int key) { return key == CSystem::VK_CONTROL; });
    EXPECT_TRUE(CSystem::IsKeyPressed(CSystem::VK_CONTROL));
    CSystem::SetKeyStateQuery(nullptr);
    EXPECT_TRUE(CSystem::SetProcessDPIAwareness(0));

    rlimit start{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &start), 0);
    ASSERT_TRUE(CMiniDumper::SetDumpType(CMiniDumper::dumpFull));
    rlimit full{};
    ::getrlimit(RLIMIT_CORE, &full);
    // A full dump raises the soft limit to the hard one, which a process may do without special
    // rights. The mini dump then has to bring back the soft limit found at the start.
    EXPECT_EQ(full.rlim_cur, start.rlim_max);
    ASSERT_TRUE(CMiniDumper::SetDumpType(CMiniDumper::dumpMini));
    rlimit mini{};
    ::getrlimit(RLIMIT_CORE, &mini);
    EXPECT_EQ(mini.rlim_cur, start.rlim_cur);
}

// Run as a child process by the test below: crashes with the crash report installed, before any test runs.
namespace {
// Initialising this constant runs the lambda before main. In a normal run the variable is not set
// and nothing happens; the child never gets past it, and exit codes 3 and 4 tell the parent which
// step went wrong.
const bool kCrashChild = [] {
    if (!std::getenv("QE_CRASH_CHILD"))
        return false;
    rlimit noCore{0, 0};
    ::getrlimit(RLIMIT_CORE, &noCore);
    noCore.rlim_cur = 0; // no core file from a test
    ::setrlimit(RLIMIT_CORE, &noCore);
    CMiniDumper::SetDumpType(CMiniDumper::dumpMini);
    static int window = 0;
    CMiniDumper::SetMainWnd(&window);
    if (CMiniDumper::GetMainWnd() != &window)
        std::_Exit(3);
    std::raise(SIGSEGV);
    std::_Exit(4); // not reached
}();
} // namespace

TEST(MiniDumper, CrashLeavesSignalAndBackTraceInTheTraceFile)
{
    TempFolder temp;
    const std::filesystem::path& dir = temp.path();
    // These three are the child's whole environment. TMPDIR sends the trace file into the test's
    // own folder.
    std::vector<std::string> env = {"QE_CRASH_CHILD=1", "DRAVONIX_TRACE_FILE=1", "TMPDIR=" + dir.string()};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    // The list has no count, so posix_spawn finds its end by this null. The pointers before it
    // stay valid only while env is left unchanged.
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // keep the test output clean
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting until the child is gone ensures that the report is finished before it is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that left through _Exit fails here, and the message then shows its status.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the signal must take its ordinary course after the report";

    std::ifstream in(dir / ("dravonix-trace-" + std::to_string(pid) + ".log"));
    std::string report((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(report.find("Dravonix crashed: signal 11\n"), std::string::npos) << report;
    EXPECT_NE(report.find("QeBase_tests"), std::string::npos) << "back trace frames name the program";
}
