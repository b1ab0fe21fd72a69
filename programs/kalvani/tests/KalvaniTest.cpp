// Kalvani as its own process: registration, activation through the broker, workspaces and clients, the
// running-object table entry; its file readers on their own.
#include "BrokerFixture.h"
#include "QeTest/RunCommand.h"
#include "files/SimFiles.h"
#include "os/broker/RunningObjectTable.h"

using namespace brokertest;
using namespace qe::broker;
namespace fs = std::filesystem;

namespace {
const wchar_t* kClass = L"{37D57619-D48F-4F5C-899C-72DC448BD895}";
const wchar_t* kDocIid = L"{FABFB58E-2C82-4C65-A843-03BF70C4B3B6}";

std::string Data(const std::string& name)
{
    return std::string(QE_TEST_DATA) + "/" + name;
}

std::optional<std::wstring> RegisteredServer()
{
    RegistryHive hive(RegistryHive::DefaultUserFile());
    auto value = hive.GetString(RegRoot::ClassesRoot, std::wstring(L"CLSID\\") + kClass + L"\\LocalServer32");
    if (value && value->size() >= 2 && value->front() == L'"' && value->back() == L'"')
        value = value->substr(1, value->size() - 2);
    return value;
}

int RunKalvani(const std::string& args)
{
    int status = 0;
    RunCommand(std::string(KALVANI_PROGRAM) + " " + args + " 2>&1", status);
    return status;
}

std::vector<RotEntry> Instances()
{
    std::vector<RotEntry> found;
    for (auto& e : RunningObjectTable::Process().Enumerate())
        if (e.name.rfind(L"!KalvaniInstance:", 0) == 0)
            found.push_back(e);
    return found;
}

// What another process reads or gets from the instance (qe_broker_testserver --rot-call).
std::string FromHelper(int pid, const std::string& member, const std::string& arg = "")
{
    int status = 0;
    std::string out = RunCommand(ServerProgram() + " --rot-call '!KalvaniInstance:" + std::to_string(pid) + "' " +
                                     member + (arg.empty() ? "" : " '" + arg + "'"),
                                 status);
    return out.empty() ? out : out.substr(0, out.size() - 1);
}

Variant Get(IDispatch* doc, const wchar_t* name, std::vector<Variant> args = {})
{
    auto r = CallByName(doc, name, std::move(args), DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(r.hr, S_OK) << Utf8FromWide(name);
    return r.value;
}
// The broker tests' surroundings: hive, runtime folder, servers ended by pid.
class KalvaniTest : public BrokerTest {};
} // namespace

TEST_F(KalvaniTest, RegistersAndUnregistersItsClass)
{
    ASSERT_EQ(RunKalvani("/RegServer"), 0);
    auto server = RegisteredServer();
    ASSERT_TRUE(server);
    EXPECT_EQ(PathFromWide(*server), fs::canonical(KALVANI_PROGRAM));
    RegistryHive hive(RegistryHive::DefaultUserFile());
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"Kalvani.Document\\CLSID"), std::wstring(kClass));
    ASSERT_EQ(RunKalvani("/UnregServer"), 0);
    EXPECT_FALSE(RegisteredServer());
    RegistryHive after(RegistryHive::DefaultUserFile());
    EXPECT_FALSE(after.KeyExists(RegRoot::ClassesRoot, L"Kalvani.Document"));
}

TEST_F(KalvaniTest, ActivationWorkspaceAndClients)
{
    TempFolder dir;
    fs::copy_file(Data("small.tgsx"), dir.path() / "small.tgsx");
    ASSERT_EQ(RunKalvani("/RegServer"), 0);
    ASSERT_TRUE(Instances().empty());

    void* made = nullptr;
    ASSERT_EQ(Broker::Process().Activate(GuidLiteral(kClass), *RegisteredServer(), IID_IUnknown, &made), S_OK);
    auto unknown = RefPtr<IUnknown>::Adopt(static_cast<IUnknown*>(made));
    auto doc = unknown.Query<IDispatch>(GuidLiteral(kDocIid));
    ASSERT_TRUE(doc);
    auto instances = Instances();
    ASSERT_EQ(instances.size(), 1u);
    int pid = instances[0].pid;
    EXPECT_EQ(Get(doc.Get(), L"WorkspacePath"), Variant(L""));

    std::wstring workspace = dir(std::string("plant.WKSX"));
    auto created = Get(doc.Get(), L"CreateSimWorkspace",
                       {Variant(workspace), Variant(L"small.tgsx"), Variant(L"/projects/plant.ppjx"), Variant(L"")});
    ASSERT_EQ(created, Variant(true));
    int status = 0;
    RunCommand("xmllint --noout " + dir.path().string() + "/plant.WKSX", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Get(doc.Get(), L"InstanceTargetId"), Variant(L"SIMTEST.1"));
    EXPECT_EQ(Get(doc.Get(), L"PlcReadyState"), Variant(false));

    EXPECT_EQ(Get(doc.Get(), L"RegisterClient", {Variant(L"Dravonix_SIM")}), Variant(true));
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Intruder"), "false");
    EXPECT_EQ(Get(doc.Get(), L"RegisterClient", {Variant(L"Designer_SIM")}), Variant(true));
    EXPECT_EQ(FromHelper(pid, "WorkspacePath"), dir.path().string() + "/plant.WKSX");
    EXPECT_EQ(FromHelper(pid, "InstanceTargetId"), "SIMTEST.1");
    EXPECT_EQ(FromHelper(pid, "InstanceTargetName"), "SIMTEST.1");
    Get(doc.Get(), L"UnregisterClient", {Variant(L"Dravonix_SIM")});
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Intruder"), "false");
    Get(doc.Get(), L"UnregisterClient", {Variant(L"Designer_SIM")});
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Helper"), "true");

    // A put path is saved into the workspace.
    EXPECT_EQ(CallByName(doc.Get(), L"HmiProjectPath", {Variant(L"/projects/plant.hmix")}, DISPATCH_PROPERTYPUT).hr,
              S_OK);
    kalvani::SimWorkspace saved;
    ASSERT_TRUE(kalvani::ReadWorkspace(dir.path() / "plant.WKSX", saved));
    EXPECT_EQ(saved.hmiProject, L"/projects/plant.hmix");
    EXPECT_EQ(saved.plcProject, L"/projects/plant.ppjx");

    ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return Exited(pid); }));
    // The killed instance's entry goes at the next look once its socket no longer answers.
    EXPECT_TRUE(WaitFor([&] { return Instances().empty(); }));
}

TEST_F(KalvaniTest, WorkspacesReopenAndFollowRewrites)
{
    TempFolder dir;
    fs::copy_file(Data("small.tgsx"), dir.path() / "small.tgsx");
    std::string other = dir.path().string() + "/other.tgsx";
    {
        std::ifstream in(Data("small.tgsx"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        text.replace(text.find("id=\"SIMTEST.1\""), 14, "id=\"OTHER.2\"");
        std::ofstream(other) << text;
    }
    auto first = std::make_unique<Child>(std::vector<std::string>{KALVANI_PROGRAM});
    ASSERT_EQ(first->ReadLine(), "ready");
    RefPtr<IDispatch> doc;
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(first->Pid()), doc), S_OK);
    std::wstring workspace = dir(std::string("cell.WKSX"));
    ASSERT_EQ(Get(doc.Get(), L"CreateSimWorkspace",
                  {Variant(workspace), Variant(L"small.tgsx"), Variant(L"/p/cell.ppjx"), Variant(L"/p/cell.hmix")}),
              Variant(true));
    // A broken target description is refused and leaves no file.
    for (const char* bad : {"no_memory.tgsx", "no_code.tgsx", "bad_size.tgsx", "wrong_root.tgsx", "absent.tgsx"}) {
        std::wstring target = WideFromUtf8(Data(bad));
        EXPECT_EQ(Get(doc.Get(), L"CreateSimWorkspace", {Variant(dir(std::string("broken.WKSX"))), Variant(target)}),
                  Variant(false))
            << bad;
        EXPECT_FALSE(dir.Exists("broken.WKSX")) << bad;
    }
    EXPECT_EQ(
        Get(doc.Get(), L"CreateSimWorkspace", {Variant(dir(std::string("missing/x.WKSX"))), Variant(L"small.tgsx")}),
        Variant(false));
    doc.Reset();
    first.reset();

    // A new instance restores the workspace.
    Child second({KALVANI_PROGRAM});
    ASSERT_EQ(second.ReadLine(), "ready");
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(second.Pid()), doc), S_OK);
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(workspace)}), Variant(true));
    EXPECT_EQ(Get(doc.Get(), L"WorkspacePath"), Variant(workspace));
    EXPECT_EQ(Get(doc.Get(), L"PlcProjectPath"), Variant(L"/p/cell.ppjx"));
    EXPECT_EQ(Get(doc.Get(), L"HmiProjectPath"), Variant(L"/p/cell.hmix"));
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(WideFromUtf8(Data("small.tgsx")))}), Variant(false));

    // "TargetFileName" rewritten by another XML layer, saved as UTF-16.
    int status = 0;
    std::string script = "import xml.etree.ElementTree as ET,sys\n"
                         "t=ET.parse(sys.argv[1]); t.getroot().find('TargetFileName').text=sys.argv[2]\n"
                         "t.write(sys.argv[1], encoding='utf-16', xml_declaration=True)\n";
    std::ofstream(dir.path() / "rewrite.py") << script;
    RunCommand(Python() + " " + dir.path().string() + "/rewrite.py " + Utf8FromWide(workspace) + " " + other, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(workspace)}), Variant(true));
    EXPECT_EQ(Get(doc.Get(), L"InstanceTargetId"), Variant(L"OTHER.2"));
}

TEST(KalvaniFiles, TargetDescriptionsAreReadOrRefusedWithAMessage)
{
    kalvani::SimTargetDescription target;
    std::wstring error;
    ASSERT_TRUE(kalvani::ReadTargetDescription(Data("small.tgsx"), target, error)) << Utf8FromWide(error);
    EXPECT_EQ(target.data, 0x8000u);
    EXPECT_EQ(target.code, 0x20000u);
    ASSERT_EQ(target.tasks.size(), 2u);
    EXPECT_EQ(target.tasks[1].name, L"Slow");
    EXPECT_EQ(target.tasks[1].period, 100u);
    EXPECT_EQ(target.dataBlocks, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(target.functions, std::vector<std::wstring>{L"sysGetTime"});
    const std::pair<const char*, const wchar_t*> refused[] = {{"no_memory.tgsx", L"\"memory\""},
                                                              {"no_code.tgsx", L"code"},
                                                              {"bad_size.tgsx", L"\"data\""},
                                                              {"wrong_root.tgsx", L"\"tgsx\""}};
    for (auto [file, word] : refused) {
        error.clear();
        EXPECT_FALSE(kalvani::ReadTargetDescription(Data(file), target, error)) << file;
        EXPECT_NE(error.find(word), std::wstring::npos) << file << ": " << Utf8FromWide(error);
    }
}
