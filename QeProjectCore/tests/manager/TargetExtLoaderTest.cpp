// Target plug-ins through the facade and its communication manager, with the two test plug-ins and the
// extension configuration file of the tests' program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ManagerTestSupport.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/TargetExtLoader.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"
#include "QeTest/TempFolder.h"
#include "os/Library.h"

namespace {

// These tests drive CTargetExtLoader, which turns a target name into a plug-in through the
// configuration file, initialises the plug-in and asks it for a CTargetComm. Some go through a
// TestPrjManager built on the program folder, whose communication manager owns the shared loader;
// others build a second loader on a configuration written to a temporary folder. What the plug-in
// saw is read back through counters it exports, so the test and the loader must be using the same
// loaded library. The remaining tests cover messages, simulation names, download lists and the
// defaults for exports a plug-in lacks.
const std::wstring kProgramFolder = qe::WideFromUtf8(QE_TEST_DATA "/manager");
const std::string kConfig = QE_TEST_DATA "/manager/DRExtConfig.xml";

// The full test plug-in, held by the test so that its counters live across the facades' loads.
class TargetTestPlugin {
public:
    // The reset runs on each construction, because the counters belong to the library and could
    // otherwise carry over from an earlier test. If loading fails m_library stays null, and the
    // accessors dereference it without a check, so Loaded() has to be asserted before they are
    // used.
    TargetTestPlugin() : m_library(qe::Library::Load(L"QeTargetTest.dll"))
    {
        if (m_library)
            Call<void (*)()>("QeTargetTestReset")();
    }
    bool Loaded() const { return m_library != nullptr; }
    int InitCalls() const { return Call<int (*)()>("QeTargetTestInitCalls")(); }
    int LastInit() const { return Call<int (*)()>("QeTargetTestLastInit")(); }
    void FailInit(int count) const { Call<void (*)(int)>("QeTargetTestFailInit")(count); }
    CPrjManager* Manager() const { return Call<CPrjManager* (*)()>("QeTargetTestManager")(); }

private:
    // The caller states the function type, and nothing verifies it against the export; a wrong
    // signature or name shows only when the pointer is called.
    template <typename Fn> Fn Call(const char* name) const
    {
        return reinterpret_cast<Fn>(m_library->GetProcAddress(name));
    }
    std::unique_ptr<qe::Library> m_library;
};

void UseTarget(CPrjManager& manager, const std::wstring& target)
{
    // The resource's name is what selects the target; the type name plays no part in these tests.
    manager.SetPlcResource(std::make_unique<CPlcResource>(target, L"TINY"));
}

TEST(TargetExtLoader, FixtureIsWellFormedXml)
{
    EXPECT_EQ(std::system(("xmllint --noout '" + kConfig + "'").c_str()), 0);
}

TEST(TargetExtLoader, EachTargetNameInitialisesItsPlugin)
{
    // Declared first and therefore destroyed last, so the library is still held while the
    // communication objects and the manager are torn down.
    TargetTestPlugin plugin;
    ASSERT_TRUE(plugin.Loaded());
    TestPrjManager manager(kProgramFolder);
    CCommManager* comm = manager.GetComm();
    ASSERT_NE(comm->GetTargetExtLoader(), nullptr);
    CTargetExtLoader& loader = *comm->GetTargetExtLoader();
    ASSERT_TRUE(loader.IsLoaded());

    std::unique_ptr<CTargetComm> a(loader.AllocateTargetComm(L"TT_A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(plugin.LastInit(), 5);
    std::unique_ptr<CTargetComm> again(loader.AllocateTargetComm(L"TT_A"));
    // The second request for TT_A still yields an object but reuses the earlier initialisation, so
    // the count stays at 1.
    EXPECT_EQ(plugin.InitCalls(), 1);
    std::unique_ptr<CTargetComm> b(loader.AllocateTargetComm(L"TT_B"));
    ASSERT_NE(b, nullptr);
    // The value handed to Init differs by target name, 5 for TT_A and 6 for TT_B, which is why one
    // file needs a call for each name.
    EXPECT_EQ(plugin.LastInit(), 6);
    EXPECT_EQ(plugin.InitCalls(), 2); // one file, two target names
    EXPECT_EQ(plugin.Manager(), &manager);

    // A failed Init is not remembered.
    TempFolder dir;
    std::ifstream in(kConfig);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    dir.Write("DRExtConfig.xml", text);
    // The first loader has already initialised TT_A and would not call Init again, so a new loader
    // is needed to reach the failure.
    CTargetExtLoader fresh(comm, dir("DRExtConfig.xml"));
    // One failure is ordered: the first request returns null, and the second succeeds only because
    // the loader calls Init again.
    plugin.FailInit(1);
    EXPECT_EQ(fresh.AllocateTargetComm(L"TT_A"), nullptr);
    std::unique_ptr<CTargetComm> retried(fresh.AllocateTargetComm(L"TT_A"));
    EXPECT_NE(retried, nullptr);
}

TEST(TargetExtLoader, FailuresReachTheOutputWindow)
{
    TestPrjManager manager(kProgramFolder);
    RecordingPane output;
    manager.SetOutputWindow(&output);
    CTargetExtLoader& loader = *manager.GetComm()->GetTargetExtLoader();
    // The expected texts are fragments looked up in the output. TT_NODLL has two spaces in its
    // message because the plug-in name between them is empty. The last two stop at "missing", as
    // one message serves both a missing file and a failed initialisation.
    const struct {
        const wchar_t* target;
        const wchar_t* expected;
    } cases[] = {
        {L"TT_UNKNOWN", L"The target TT_UNKNOWN is not configured."},
        {L"TT_NODLL", L"The target plug-in  is missing or could not be initialised."},
        {L"TT_MISSING", L"The target plug-in QeNoSuchTarget.dll is missing"},
        {L"TT_NOINIT", L"The target plug-in QeCoreStrings.dll is missing"},
    };
    for (const auto& c : cases) {
        // Without clearing, text left from an earlier case could satisfy the search.
        output.Clear();
        EXPECT_EQ(loader.AllocateTargetComm(c.target), nullptr);
        EXPECT_NE(output.Text().find(c.expected), std::wstring::npos) << qe::Utf8FromWide(output.Text());
    }
}

TEST(TargetExtLoader, SimulationTargets)
{
    TestPrjManager manager(kProgramFolder);
    // Without a resource the name is empty rather than an error.
    EXPECT_EQ(manager.GetTargetCommName(nullptr), L""); // no resource
    UseTarget(manager, L"TT_A");
    EXPECT_EQ(manager.GetTargetCommName(nullptr), L"TT_A");
    manager.SetSimulationMode(true);
    EXPECT_EQ(manager.GetTargetCommName(nullptr), L"TT_SIM");
    // A name passed in takes the place of the resource's own, and simulation mode then maps it:
    // TT_B becomes SimTarget, while null falls back to TT_A and gives TT_SIM.
    EXPECT_EQ(manager.GetTargetCommName(L"TT_B"), L"SimTarget");

    TempFolder dir;
    // The Simulator element names no target and the root has no version attribute, so the loader
    // must fall back to an empty name and to version 1.
    dir.Write("DRExtConfig.xml", "<DravonixConfiguration><TargetExt><target name=\"T\" dll=\"x.dll\"/></TargetExt>"
                                 "<Simulator proc=\"P\"/></DravonixConfiguration>");
    CTargetExtLoader bare(manager.GetComm(), dir("DRExtConfig.xml"));
    EXPECT_EQ(bare.GetSimulatorTarget(L"T"), L"");
    EXPECT_EQ(bare.GetFileVersion(), 1);
}

TEST(TargetExtLoader, SourceDownloadTargetsDependOnTheFileVersion)
{
    TestPrjManager manager(kProgramFolder);
    std::map<std::wstring, std::wstring> targets;
    manager.GetComm()->GetListOfExtensionsForSourcecodeDownload(targets);
    // The size is checked before the map is indexed, since operator[] would insert a missing key
    // and change the count.
    EXPECT_EQ(targets.size(), 6u); // version 1: every target
    EXPECT_EQ(targets[L"TT_MIN"], L"Minimal target");

    TempFolder dir;
    std::ifstream in(kConfig);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The text version="1" is 11 characters long, so exactly the attribute is swapped. If it were
    // not found, replace would throw std::out_of_range and the test would fail.
    text.replace(text.find("version=\"1\""), 11, "version=\"2\"");
    dir.Write("DRExtConfig.xml", text);
    CTargetExtLoader loader(manager.GetComm(), dir("DRExtConfig.xml"));
    EXPECT_EQ(loader.GetFileVersion(), 2);
    // The map still holds the six entries from the first query, which would hide what the second
    // one adds.
    targets.clear();
    loader.GetSourceDownloadTargets(targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[L"TT_A"], L"Test target A");
}

TEST(TargetExtLoader, OptionalExportsAndTheirDefaults)
{
    TargetTestPlugin plugin;
    TestPrjManager manager(kProgramFolder);
    EXPECT_EQ(manager.CreateTargetBinaryGenerator(), nullptr); // no resource
    EXPECT_FALSE(manager.GetCustomerViewOptions().DisableSourceCodePassword());

    UseTarget(manager, L"TT_A");
    std::unique_ptr<CTargetBinaryGenerator> own(manager.CreateTargetBinaryGenerator());
    ASSERT_NE(own, nullptr);
    // Byte order tells the two generators apart: the plug-in's is big-endian and the fallback used
    // for TT_MIN is not.
    EXPECT_TRUE(own->IsBigEndian()); // the plug-in's generator
    const CCustomerViewOptions imposed = manager.GetCustomerViewOptions();
    EXPECT_TRUE(imposed.DisableSourceCodePassword());
    // The plug-in's answer overrides the value passed in: true comes back as false here, and false
    // as true on the next line.
    EXPECT_FALSE(imposed.EnableSourceCodeDownload(true));
    EXPECT_TRUE(imposed.CheckSourceCodeDownload(false));

    // The same manager is switched to another target, so the generator and the options must follow
    // the current resource and not keep the answers for TT_A.
    UseTarget(manager, L"TT_MIN");
    std::unique_ptr<CTargetBinaryGenerator> fallback(manager.CreateTargetBinaryGenerator());
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(fallback->IsBigEndian());
    const CCustomerViewOptions free = manager.GetCustomerViewOptions();
    EXPECT_FALSE(free.DisableSourceCodePassword());
    // With no options from the plug-in, the argument comes back unchanged, true here and false
    // below.
    EXPECT_TRUE(free.EnableSourceCodeDownload(true));
    EXPECT_FALSE(free.CheckSourceCodeDownload(false));
}

} // namespace
