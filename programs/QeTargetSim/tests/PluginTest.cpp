// The plug-in as the project manager loads it: its exports through the extension configuration, the
// questions answered without a connection, the view options and the binary generator.
#include "PluginSupport.h"

#include <cstdio>

#include "QeProjectCore/manager/TargetExtLoader.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"
#include "os/Library.h"

using namespace plugintest;

namespace {

const std::wstring kConfig = kConfigFolder + L"/DRExtConfig.xml";

int InitCalls()
{
    std::unique_ptr<qe::Library> library = qe::Library::Load(L"QeTargetSim.dll");
    auto calls = library ? reinterpret_cast<int (*)()>(library->GetProcAddress("QeTargetSimInitCalls")) : nullptr;
    return calls ? calls() : -1;
}

TEST(TargetSimPlugin, LoadedByItsStoredNameInitOncePerTargetAndNewObjectsPerConnection)
{
    const int before = InitCalls();
    ASSERT_GE(before, 0) << "libQeTargetSim.so beside the test";
    CTargetExtLoader loader(nullptr, kConfig);
    ASSERT_TRUE(loader.IsLoaded());
    EXPECT_EQ(loader.GetFileVersion(), 2);

    std::unique_ptr<CTargetComm> first(loader.AllocateTargetComm(L"SIMPLC"));
    std::unique_ptr<CTargetComm> second(loader.AllocateTargetComm(L"SIMPLC"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<CRuntimeV2Comm*>(first.get()), nullptr);
    EXPECT_EQ(InitCalls(), before + 1) << "one Init for the target name, however many objects";
    std::unique_ptr<CTargetComm> big(loader.AllocateTargetComm(L"SIMPLC_BE"));
    EXPECT_EQ(InitCalls(), before + 2) << "a second target name initialises again";
    EXPECT_EQ(loader.AllocateTargetComm(L"NOSUCH"), nullptr);

    // Simulation: the target's own simulator target, else the configuration's default.
    EXPECT_EQ(loader.GetSimulatorTarget(L"SIMPLC"), L"SIMPLC_SIM");
    EXPECT_EQ(loader.GetSimulatorTarget(L"SIMPLC_BE"), L"SIMPLC_SIM");
    std::unique_ptr<CTargetComm> simulator(loader.AllocateTargetComm(loader.GetSimulatorTarget(L"SIMPLC")));
    EXPECT_NE(simulator, nullptr);

    std::map<std::wstring, std::wstring> sources;
    loader.GetSourceDownloadTargets(sources);
    EXPECT_EQ(sources.size(), 3u);

    // View options: the simulator target imposes the source download (init bit 4), the others do not.
    bool imposed = true;
    ASSERT_TRUE(loader.GetCustomerViewOptions(L"SIMPLC", imposed));
    EXPECT_FALSE(imposed);
    ASSERT_TRUE(loader.GetCustomerViewOptions(L"SIMPLC_SIM", imposed));
    EXPECT_TRUE(imposed);
}

TEST(TargetSimPlugin, ByteOrderAndBuildQuestionsAreAnsweredWithoutAConnection)
{
    TestPrjManager manager{kConfigFolder};
    CCommManager& comm = *manager.GetComm();
    ASSERT_FALSE(comm.IsConnected());
    struct Case {
        const wchar_t* target;
        bool big;
    };
    for (const Case& c : {Case{L"SIMPLC", false}, Case{L"SIMPLC_BE", true}, Case{L"SIMPLC_SIM", false}}) {
        SCOPED_TRACE(qe::Utf8FromWide(c.target));
        EXPECT_EQ(comm.IsBigEndian(c.target), c.big);
        EXPECT_TRUE(comm.IsGlobalInitSupported(c.target));
        EXPECT_FALSE(comm.IsAlwaysGenerateTargetFiles(c.target));
    }
    EXPECT_FALSE(comm.IsConnected());

    // A fresh protocol object offers the daemon's socket as its link.
    CTargetExtLoader loader(nullptr, kConfig);
    std::unique_ptr<CTargetComm> object(loader.AllocateTargetComm(L"SIMPLC"));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetConfigString().find(L"#UNIX:"), std::wstring::npos)
        << qe::Utf8FromWide(object->GetConfigString());
}

// The big-endian generator writes what an independent reader of the code file gives as the big-endian
// stream; it is deleted through its base (the sanitizer build checks the delete).
TEST(TargetSimPlugin, BigEndianGeneratorWritesTheByteReversedStream)
{
    TempFolder dir;
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(Image())));
    ASSERT_TRUE(commtest::MakeCodeFile(dir(std::string("app.cod")), image.GetTargetInfo(), 3000));
    CPlcFile file(dir(std::string("app.cod")).c_str());

    CTargetExtLoader loader(nullptr, kConfig);
    for (const wchar_t* target : {L"SIMPLC", L"SIMPLC_BE"}) {
        const bool big = std::wstring(target) == L"SIMPLC_BE";
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::unique_ptr<CTargetBinaryGenerator> generator(loader.AllocateTargetBinaryGenerator(target));
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->IsBigEndian(), big);
        const std::filesystem::path binary = dir.path() / (big ? "be.bin" : "le.bin");
        ASSERT_TRUE(generator->CreateBinaryFile(file, binary.wstring().c_str()));
        generator.reset();

        const std::vector<unsigned char> bytes = commtest::ReadBytes(binary);
        ASSERT_GE(bytes.size(), 2u);
        // The image header's Id 0x5750 (a plain header) in the target's byte order.
        EXPECT_EQ(bytes[0], big ? 0x57 : 0x50);
        EXPECT_EQ(bytes[1], big ? 0x50 : 0x57);
        const std::filesystem::path stream = dir.path() / "reader.stream";
        const std::string reader = QE_TEST_DATA "/../../../../QeProjectCore/tests/tools/targetfiles.py";
        // The system interpreter that the setup installs (a shim found first on the path costs seconds).
        const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        const std::string command = python + " '" + reader + "' cod '" + (dir.path() / "app.cod").string() +
                                    "' --stream " + (big ? "be" : "le") + " '" + stream.string() + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(Same(binary, stream));
    }
}

} // namespace
