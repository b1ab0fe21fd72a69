/*
 * Checks how a manager picks a processor extension DLL from DRExtConfig.xml and asks it for
 * address generators, debuggers and header generators. Each manager test names a program folder
 * and, except where the missing resource is the point, sets a PLC resource whose processor name
 * selects the configuration element. The request then runs through a test DLL that counts its
 * initialisations and remembers the last init value. The counters belong to the DLL and not to a
 * manager, so the plug-in object is built first in a test, which resets them before a request can
 * be counted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ManagerTestSupport.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/ImgFile.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/FwHeaderGenerator.h"
#include "QeProjectCore/manager/ProcExtLoader.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Library.h"

namespace {

// Passed as the program folder, where the loader finds the fixture DRExtConfig.xml.
const std::wstring kProgramFolder = qe::WideFromUtf8(QE_TEST_DATA "/manager");

// The test plug-in, held by the test too so that its counters live across the facades' loads.
class ProcTestPlugin {
public:
    // Resetting here starts a test from zero even though the DLL keeps its counters between tests.
    ProcTestPlugin() : m_library(qe::Library::Load(L"QeProcTest.dll"))
    {
        if (m_library)
            Call<void (*)()>("QeProcTestReset")();
    }
    bool Loaded() const { return m_library != nullptr; }
    // The calls go through m_library unchecked, so they need a plug-in whose Loaded() is true.
    int InitCalls() const { return Call<int (*)()>("QeProcTestInitCalls")(); }
    int LastInit() const { return Call<int (*)()>("QeProcTestLastInit")(); }
    void FailInit(int count) const { Call<void (*)(int)>("QeProcTestFailInit")(count); }

private:
    // Fn must match the exported function's real signature, because the cast turns off type
    // checking.
    template <typename Fn> Fn Call(const char* name) const
    {
        return reinterpret_cast<Fn>(m_library->GetProcAddress(name));
    }
    std::unique_ptr<qe::Library> m_library;
};

void UseProcessor(CPrjManager& manager, const std::wstring& processor)
{
    manager.SetPlcResource(std::make_unique<CPlcResource>(L"Target", processor));
}

TEST(ProcExtLoader, FixtureIsWellFormedXml)
{
    // The single quotes keep a path with spaces together as one shell argument; the test needs
    // xmllint on the search path.
    const std::string command = "xmllint --noout '" QE_TEST_DATA "/manager/DRExtConfig.xml'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(ProcExtLoader, InitTexts)
{
    // The whole text must be one number, with blanks around it and a sign allowed. So " 12 " gives
    // 12, while "7x" gives 0 and not 7, and 99999999999, too big for a 32-bit int, gives 0 as
    // well.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"7", 7}, {L"", 0}, {L"x7", 0}, {L" 12 ", 12}, {L"-3", -3}, {L"+4", 4}, {L"7x", 0}, {L"99999999999", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CProcExtLoader::ParseInit(text), value) << qe::Utf8FromWide(text);
}

TEST(ProcExtLoader, WithoutPlcResourceNothingIsLoaded)
{
    ProcTestPlugin plugin;
    ASSERT_TRUE(plugin.Loaded());
    TestPrjManager manager(kProgramFolder);
    // The configuration itself is read; it is the absent processor name that makes the requests
    // below return null.
    ASSERT_TRUE(manager.GetProcLoader()->IsLoaded());
    CImgFile image;
    EXPECT_EQ(manager.CreateAddressGen(false, false), nullptr);
    EXPECT_EQ(manager.CreateCodeGen(nullptr, nullptr, &image), nullptr);
    EXPECT_EQ(manager.CreateRealDebugger(manager.GetDebugManager(), &image), nullptr);
    EXPECT_EQ(manager.CreateGraphRealDebugger(manager.GetDebugManager(), &image), nullptr);
    EXPECT_EQ(manager.CreateFwHeaderGenerator(), nullptr);
    EXPECT_EQ(plugin.InitCalls(), 0);
    EXPECT_EQ(manager.GetProcLoader()->LoadedCount(), 0u);
}

TEST(ProcExtLoader, OneLoadOneInitAndEachElementsInit)
{
    ProcTestPlugin plugin;
    // The added slash checks that a program folder ending in a separator works like one without.
    TestPrjManager manager(kProgramFolder + L"/");
    // TINY comes twice so that a value left from the element before it would show. The apostrophe
    // in the last name checks that a quote inside a processor name still finds its element.
    const std::pair<const wchar_t*, int> processors[] = {
        {L"TINY", 7}, {L"TINY_PLAIN", 0}, {L"TINY_X", 0}, {L"TINY", 7}, {L"it's", 11}};
    for (const auto& [processor, init] : processors) {
        UseProcessor(manager, processor);
        std::unique_ptr<CAddressGen> generator(manager.CreateAddressGen(false, false));
        ASSERT_NE(generator, nullptr) << qe::Utf8FromWide(processor);
        EXPECT_EQ(plugin.LastInit(), init) << qe::Utf8FromWide(processor);
        EXPECT_EQ(generator->GetErrors(), manager.GetErrorManager());
    }
    // Five requests for four processors in one DLL give one initialisation, although LastInit
    // followed the elements through 7, 0, 0, 7 and 11.
    EXPECT_EQ(plugin.InitCalls(), 1);
    EXPECT_EQ(manager.GetProcLoader()->LoadedCount(), 1u);

    RecordingPane output;
    manager.SetOutputWindow(&output);
    manager.GetWorkspace().GetCompilerOptions().SetDebugInfo(true);
    CImgFile image;
    std::unique_ptr<CRealDebug> trigger(manager.CreateRealDebugger(manager.GetDebugManager(), &image));
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->GetTrace());
    EXPECT_EQ(trigger->GetOutputWindow(), &output);
    EXPECT_EQ(trigger->GetManager(), manager.GetDebugManager());
    std::unique_ptr<CGraphRealDebug> graph(manager.CreateGraphRealDebugger(manager.GetDebugManager(), &image));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetOutputWindow(), &output);
    std::unique_ptr<CFwHeaderGenerator> header(manager.CreateFwHeaderGenerator());
    ASSERT_NE(header, nullptr);
    // The processor is still the last one of the loop, so the header generator request passes its
    // 11 again.
    EXPECT_EQ(plugin.LastInit(), 11);
    // The plug-in's own generator: pointers as integers, and its mark before each function prototype.
    EXPECT_TRUE(header->GetPointersAsIntegers());
    EXPECT_NE(header->GetAddressGen(), nullptr);
    CPlcModule module(L"fw");
    auto* function = new CPlcFunction(L"Scale", TYSRC_EMBEDDED);
    function->SetReturnType(L"INT");
    module.AddObject(function);
    TempFolder dir;
    ASSERT_TRUE(header->GenerateHeaders(module, dir("fw.h")));
    // The INT return type comes out as short, right after the plug-in's mark.
    EXPECT_NE(dir.Read("fw.h").find("/* QeProcTest */\nshort Scale( );"), std::string::npos) << dir.Read("fw.h");
}

TEST(ProcExtLoader, FailuresAreTracedAndGiveNull)
{
    ProcTestPlugin plugin;
    TestPrjManager manager(kProgramFolder);
    TraceCapture trace(0x200 | 0x2000);
    // Three different failures: an element without a DLL, a DLL that can't be loaded, and a
    // processor with no element. One trace collects all three, so the texts are searched for and
    // not compared whole.
    for (const wchar_t* processor : {L"NODLL", L"MISSING", L"UNKNOWN"}) {
        UseProcessor(manager, processor);
        EXPECT_EQ(manager.CreateAddressGen(false, false), nullptr) << qe::Utf8FromWide(processor);
    }
    const std::string text = trace.Text();
    EXPECT_NE(text.find("Processor extension DLL for NODLL not specified"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to load QeNoSuchPlugin.dll"), std::string::npos) << text;
    EXPECT_NE(text.find("Processor extension for UNKNOWN not found"), std::string::npos) << text;
    EXPECT_EQ(plugin.InitCalls(), 0);
}

TEST(ProcExtLoader, FailedInitIsRetriedAtTheNextRequest)
{
    ProcTestPlugin plugin;
    TestPrjManager manager(kProgramFolder);
    UseProcessor(manager, L"TINY");
    // One failure is armed: the first request fails at init call 1, the second succeeds at call 2,
    // and the third reuses that success, so the count stays at 2.
    plugin.FailInit(1);
    EXPECT_EQ(manager.CreateAddressGen(false, false), nullptr);
    std::unique_ptr<CAddressGen> generator(manager.CreateAddressGen(false, false));
    EXPECT_NE(generator, nullptr);
    EXPECT_EQ(plugin.InitCalls(), 2);
    generator.reset(manager.CreateAddressGen(false, false));
    EXPECT_EQ(plugin.InitCalls(), 2);
}

TEST(ProcExtLoader, SimulationAsksTheSimulatorsProcessor)
{
    ProcTestPlugin plugin;
    TestPrjManager manager(kProgramFolder);
    UseProcessor(manager, L"TINY");
    manager.SetSimulationMode(true);
    // In simulation mode the name comes from the simulator's entry unless the argument is true,
    // which asks for the real target.
    EXPECT_EQ(manager.GetTargetProcName(false), L"TINY_SIM");
    EXPECT_EQ(manager.GetTargetProcName(true), L"TINY");
    std::unique_ptr<CAddressGen> generator(manager.CreateAddressGen(false, false));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(plugin.LastInit(), 3);
    // With true as second argument the real processor is used despite simulation mode, so the init
    // value goes from 3 back to 7.
    generator.reset(manager.CreateAddressGen(false, true));
    EXPECT_EQ(plugin.LastInit(), 7);
}

TEST(ProcExtLoader, BoundGeneratorTakesTheKeptImagesDataBlocks)
{
    ProcTestPlugin plugin;
    TestPrjManager manager(kProgramFolder);
    UseProcessor(manager, L"TINY");
    // Without a kept image the project's image file is read: there is none.
    EXPECT_EQ(manager.CreateAddressGen(true, false), nullptr);

    auto image = std::make_unique<CImgFile>();
    for (std::uint16_t id : {1, 2}) {
        _DATABLOCKREC_EXT block{};
        block.id = id;
        // The ids 1 and 2 give the addresses 0x20000100 and 0x20000200.
        block.address = 0x20000000u + id * 0x100u;
        block.numElems = 4;
        block.elemSize = 2;
        image->AddDataBlockRec(block);
    }
    manager.SetKeptImage(std::move(image));
    std::unique_ptr<CAddressGen> generator(manager.CreateAddressGen(true, false));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetDataBlocks().size(), 2u);
    // Once the generator is made, the kept image must no longer refer to a sink that took its
    // tables.
    EXPECT_EQ(manager.GetKeptImage()->GetTableSink(), nullptr);
}

TEST(ProcExtLoader, MissingOrHostileConfiguration)
{
    TempFolder folder;
    struct Case {
        const char* what;
        std::string content; // empty: no file
    };
    // The last case is well-formed XML made of blanks: they alone reach the limit, and the root
    // tags push it over.
    const Case cases[] = {
        {"no file", ""},
        {"not XML", "<DravonixConfiguration><ProcExt>"},
        {"another root", "<Other><ProcExt><processor name=\"TINY\" dll=\"QeProcTest.dll\"/></ProcExt></Other>"},
        {"larger than the limit",
         "<DravonixConfiguration>" + std::string(CProcExtLoader::kMaxConfigBytes, ' ') + "</DravonixConfiguration>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / "DRExtConfig.xml";
        // Removing the file first keeps one case's content from reaching the next, and makes the
        // "no file" case true.
        std::filesystem::remove(file);
        if (!c.content.empty())
            std::ofstream(file) << c.content;
        TestPrjManager manager(qe::WideFromPath(folder.path()));
        UseProcessor(manager, L"TINY");
        EXPECT_EQ(manager.CreateAddressGen(false, false), nullptr);
        // The plain name needs only the PLC resource and survives a bad configuration; the
        // simulator's name needs the configuration and so is empty.
        EXPECT_EQ(manager.GetTargetProcName(false), L"TINY");
        manager.SetSimulationMode(true);
        EXPECT_EQ(manager.GetTargetProcName(false), L"");
    }
}

} // namespace
