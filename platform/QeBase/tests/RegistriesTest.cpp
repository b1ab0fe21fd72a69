#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/resource.h>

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
    static const EN_ELEM kClasses[] = {{5, L"RESULT"}, {1, L"VAR_INPUT"}, {0, nullptr}};
    std::unique_ptr<CEnum> list = std::make_unique<CEnum>(kClasses);
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(list->GetVal(0), 5);
    EXPECT_EQ(list->GetString(1), L"VAR_INPUT");
    EXPECT_EQ(list->FindString(L"VAR_INPUT"), 1);
    EXPECT_EQ(list->FindString(L"var_input"), -1);
    EXPECT_EQ(list->FindVal(5), 0);
    EXPECT_EQ(list->FindVal(7), -1);

    list->SetDefault(L"***");
    EXPECT_EQ(list->ValToString(7), L"***");
    EXPECT_EQ(list->GetAt(9).str, L"***");
    EXPECT_EQ(list->Add(2, L"VAR_OUTPUT"), 2);
    EXPECT_EQ(list->StringToVal(L"VAR_OUTPUT"), 2);

    // Sorting by text keeps each value with its text.
    CEnum bitmaps;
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
    void* self = ::dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(GetResourceString(self, 1913), L"cGFzc3dk");
    EXPECT_EQ(GetResourceString(nullptr, 291), L"");

    // A table filed for a loaded library is found through that library's handle only.
    void* library = ::dlopen("libQeBase.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const qe::ResourceStringEntry libraryStrings[] = {{290, L"library text"}};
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
    CSystem::SetKeyStateQuery([](int key) { return key == CSystem::VK_CONTROL; });
    EXPECT_TRUE(CSystem::IsKeyPressed(CSystem::VK_CONTROL));
    CSystem::SetKeyStateQuery(nullptr);
    EXPECT_TRUE(CSystem::SetProcessDPIAwareness(0));

    rlimit start{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &start), 0);
    ASSERT_TRUE(CMiniDumper::SetDumpType(CMiniDumper::dumpFull));
    rlimit full{};
    ::getrlimit(RLIMIT_CORE, &full);
    EXPECT_EQ(full.rlim_cur, start.rlim_max);
    ASSERT_TRUE(CMiniDumper::SetDumpType(CMiniDumper::dumpMini));
    rlimit mini{};
    ::getrlimit(RLIMIT_CORE, &mini);
    EXPECT_EQ(mini.rlim_cur, start.rlim_cur);
    int window = 0;
    CMiniDumper::SetMainWnd(&window);
    EXPECT_EQ(CMiniDumper::GetMainWnd(), &window);
    CMiniDumper::SetMainWnd(nullptr);
}
