// Kalvani as its own process: registration, activation through the broker, workspaces and clients, the
// simulated target it serves (reached by the device link and by an independent client), the running-object
// table entry; its file readers on their own.
#include <sys/stat.h>

#include "BrokerFixture.h"
#include "FixtureTgsx.h"
#include "QeTest/RunCommand.h"
#include "QeTest/SimTargetLink.h"
#include "files/SimFiles.h"
#include "os/broker/RunningObjectTable.h"

using namespace brokertest;
using namespace qe::broker;
namespace fs = std::filesystem;

namespace {
// Must be the same text as kalvani::kDocumentClass.ToString(), braces included: "/RegServer"
// builds its registry keys from that value, and RegisteredServer looks the server path up under
// this one.
const wchar_t* kClass = L"{37D57619-D48F-4F5C-899C-72DC448BD895}";
const wchar_t* kDocIid = L"{FABFB58E-2C82-4C65-A843-03BF70C4B3B6}";
// Kalvani loads the engine's libraries before it is ready: on a machine busy with builds that has taken
// longer than the broker tests' usual 10 s.
constexpr int kStartMs = 30000;

std::string Data(const std::string& name)
{
    return std::string(QE_TEST_DATA) + "/" + name;
}

// Reads the program path that "/RegServer" stored, or nothing when the key is absent. The hive is
// opened afresh on each call because another process, the Kalvani that was run, writes it.
std::optional<std::wstring> RegisteredServer()
{
    RegistryHive hive(RegistryHive::DefaultUserFile());
    // The path may stand in quotes, which are cut off: "/x/K" with its quotes is 6 characters, and
    // substr(1, 4) leaves /x/K. The size test keeps front() and back() off an empty string and a
    // lone quote from counting as a pair.
    auto value = hive.GetString(RegRoot::ClassesRoot, std::wstring(L"CLSID\\") + kClass + L"\\LocalServer32");
    if (value && value->size() >= 2 && value->front() == L'"' && value->back() == L'"')
        value = value->substr(1, value->size() - 2);
    return value;
}

// Gives back the status as RunCommand sets it. Zero is success, but any other value is a wait
// status and needs WEXITSTATUS before it can be compared with an exit code.
int RunKalvani(const std::string& args)
{
    int status = 0;
    RunCommand(std::string(KALVANI_PROGRAM) + " " + args + " 2>&1", status);
    return status;
}

// Lists the table entries whose name starts with the instance prefix. rfind with start position 0
// can match at the very beginning only, so a name that holds the prefix further in does not count.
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
    // The single quotes keep the shell from touching the "!" and any spaces, so an argument must
    // not contain a single quote itself.
    std::string out = RunCommand(ServerProgram() + " --rot-call '!KalvaniInstance:" + std::to_string(pid) + "' " +
                                     member + (arg.empty() ? "" : " '" + arg + "'"),
                                 status);
    // Drops the line end that closes the helper's answer, so "false\n" compares as "false". An
    // empty output is passed on as it is.
    return out.empty() ? out : out.substr(0, out.size() - 1);
}

// Asks with both the method and the property-get flag, so one helper serves methods and properties
// alike. A failing call is recorded with the member's name and the test goes on with whatever
// value came back.
Variant Get(IDispatch* doc, const wchar_t* name, std::vector<Variant> args = {})
{
    auto r = CallByName(doc, name, std::move(args), DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(r.hr, S_OK) << Utf8FromWide(name);
    return r.value;
}
// The simulated target's socket named in a communication string.
std::string SocketOf(const Variant& commString)
{
    std::string text = Utf8FromWide(commString.GetText());
    // The marker is 6 characters long and the path is all that follows it. In
    // "SIM:target=SIMFIX.1#UNIX:/r/a.sock" it is found at 19, so the path starts at 25. Without a
    // marker the result is empty, which IsSocket answers with false.
    std::size_t at = text.find("#UNIX:");
    return at == std::string::npos ? std::string() : text.substr(at + 6);
}

// Uses lstat, so a symbolic link that points to a socket is not taken for one; a missing path
// gives false too.
bool IsSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The broker tests' surroundings: hive, runtime folder, servers ended by pid.
class KalvaniTest : public BrokerTest {};
} // namespace

TEST_F(KalvaniTest, HelpAndUnknownArgumentsShowTheUsage)
{
    // Starts at a value no good run gives, so the check for 0 below cannot pass on an untouched
    // variable.
    int status = -1;
    const std::string help = RunCommand(std::string(KALVANI_PROGRAM) + " --help", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(help.rfind("usage: Kalvani [/RegServer | /UnregServer | -Embedding | --help]\n", 0), 0u) << help;
    // The usage goes to stdout for "--help" but to stderr after an unknown argument, hence the
    // redirection here only.
    const std::string wrong = RunCommand(std::string(KALVANI_PROGRAM) + " --bogus 2>&1", status);
    EXPECT_EQ(WEXITSTATUS(status), 64);
    EXPECT_EQ(wrong.rfind("Kalvani: unknown argument \"--bogus\"\nusage: Kalvani", 0), 0u) << wrong;
    // Both runs return from the argument loop in main, before the class object and the table entry
    // are registered.
    EXPECT_TRUE(Instances().empty()) << "nothing was published";
}

TEST_F(KalvaniTest, RegistersAndUnregistersItsClass)
{
    ASSERT_EQ(RunKalvani("/RegServer"), 0);
    auto server = RegisteredServer();
    ASSERT_TRUE(server);
    // Both sides are canonical paths: the program registers what /proc/self/exe resolves to, so a
    // build folder reached through a link would otherwise differ.
    EXPECT_EQ(PathFromWide(*server), fs::canonical(KALVANI_PROGRAM));
    RegistryHive hive(RegistryHive::DefaultUserFile());
    EXPECT_EQ(hive.GetString(RegRoot::ClassesRoot, L"Kalvani.Document\\CLSID"), std::wstring(kClass));
    ASSERT_EQ(RunKalvani("/UnregServer"), 0);
    EXPECT_FALSE(RegisteredServer());
    // A second hive object is opened after the removal, so the check does not depend on what the
    // first one had read. The whole program id key must be gone, not just its CLSID value.
    RegistryHive after(RegistryHive::DefaultUserFile());
    EXPECT_FALSE(after.KeyExists(RegRoot::ClassesRoot, L"Kalvani.Document"));
}

// One long scenario whose steps build on each other: the download made in the first instance is
// what later shows that the target kept running, and after the kill that a second instance
// restored it.
TEST_F(KalvaniTest, ActivationServesTheSimulatedTargetOfTheWorkspace)
{
    TempFolder dir;
    fs::path tgsx = kalvanitest::WriteFixtureTgsx(dir.path());
    ASSERT_EQ(RunKalvani("/RegServer"), 0);
    // 1. No instance is listed. 2. A new one is created by class id through the broker.
    ASSERT_TRUE(Instances().empty());
    void* made = nullptr;
    ASSERT_EQ(Broker::Process().Activate(GuidLiteral(kClass), *RegisteredServer(), IID_IUnknown, &made), S_OK);
    // The raw pointer from Activate already carries a reference. Adopt takes that one over; an
    // additional one would keep the instance referenced after the resets further down.
    auto unknown = RefPtr<IUnknown>::Adopt(static_cast<IUnknown*>(made));
    auto doc = unknown.Query<IDispatch>(GuidLiteral(kDocIid));
    ASSERT_TRUE(doc);
    auto instances = Instances();
    // Exactly one entry is required because its pid is used below for the calls from the other
    // process and for the kill.
    ASSERT_EQ(instances.size(), 1u);
    int pid = instances[0].pid;
    // Before a workspace is open these properties answer with an empty string, not with an error;
    // Get also expects S_OK.
    EXPECT_EQ(Get(doc.Get(), L"WorkspacePath"), Variant(L""));
    EXPECT_EQ(Get(doc.Get(), L"SimCommString"), Variant(L""));

    // 3. The workspace, with a null HMI path. 4. The client.
    std::wstring workspace = dir(std::string("plant.WKSX"));
    auto created = Get(doc.Get(), L"CreateSimWorkspace",
                       {Variant(workspace), Variant(WideFromPath(tgsx)), Variant(L"/projects/plant.ppjx"), Variant()});
    ASSERT_EQ(created, Variant(true));
    int status = 0;
    RunCommand("xmllint --noout " + dir.path().string() + "/plant.WKSX", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "plant.WKSX.state"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "plant.WKSX.files"));
    EXPECT_EQ(Get(doc.Get(), L"InstanceTargetId"), Variant(L"SIMFIX.1"));
    EXPECT_EQ(Get(doc.Get(), L"RegisterClient", {Variant(L"Dravonix_SIM")}), Variant(true));

    // 5. The communication string, and the device link on it.
    Variant comm = Get(doc.Get(), L"SimCommString");
    std::string socket = SocketOf(comm);
    // The whole text is rebuilt from its parts, so anything extra before the target id or between
    // the id and the socket would fail here.
    EXPECT_EQ(Utf8FromWide(comm.GetText()), "SIM:target=SIMFIX.1#UNIX:" + socket);
    EXPECT_EQ(fs::path(socket).parent_path(), RuntimeFolder());
    EXPECT_TRUE(IsSocket(socket));
    CDeviceMng link{false};
    link.SetTimeOut(2000);
    ASSERT_TRUE(link.Open(comm.GetText())) << Utf8FromWide(link.GetOpenError());
    EXPECT_EQ(link.GetParDWord(qe::sim::PAR_CODE_ID), 0u);
    // Checked beside the value, so that the 0 counts as the target's answer that no program is
    // loaded and not as the result of a failed read.
    EXPECT_TRUE(link.GetSuccess());

    // An independent client finds the ".tgsx" sizes and its blocks after the run-time's 60000-60002.
    std::string out =
        RunCommand(Python() + " " + std::string(QE_TEST_DATA) + "/../tools/kalvani_target_check.py --socket " + socket +
                       " --tgsx " + tgsx.string() + " 2>&1",
                   status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("0 failures"), std::string::npos) << out;

    // Ready once a committed download runs; the HMI with an HMI path beside it.
    EXPECT_EQ(Get(doc.Get(), L"PlcReadyState"), Variant(false));
    EXPECT_EQ(Get(doc.Get(), L"HmiReadyState"), Variant(false));
    // The first argument is the code id, which the target must report once the download has been
    // committed.
    ASSERT_TRUE(Download(link, MakeProgram(0xC0DE0048, 0x51AA0001, 4096, 0x48)));
    EXPECT_EQ(link.GetParDWord(qe::sim::PAR_CODE_ID), 0xC0DE0048u);
    EXPECT_EQ(Get(doc.Get(), L"PlcReadyState"), Variant(true));
    // A running program alone does not make the HMI ready: the workspace was created with a null
    // HMI path. Setting the path below is enough, with no further download.
    EXPECT_EQ(Get(doc.Get(), L"HmiReadyState"), Variant(false));
    ASSERT_EQ(CallByName(doc.Get(), L"HmiProjectPath", {Variant(L"/projects/plant.hmix")}, DISPATCH_PROPERTYPUT).hr,
              S_OK);
    EXPECT_EQ(Get(doc.Get(), L"HmiReadyState"), Variant(true));
    kalvani::SimWorkspace saved;
    // Read from disk while Kalvani still runs: setting the property must have rewritten the file,
    // and the PLC project path must have survived that.
    ASSERT_TRUE(kalvani::ReadWorkspace(dir.path() / "plant.WKSX", saved));
    EXPECT_EQ(saved.hmiProject, L"/projects/plant.hmix");
    EXPECT_EQ(saved.plcProject, L"/projects/plant.ppjx");

    // Clients: one process at a time.
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Intruder"), "false");
    // The limit is per process, not per name: this process already holds one registration and may
    // add a second, while the helper process is refused.
    EXPECT_EQ(Get(doc.Get(), L"RegisterClient", {Variant(L"Designer_SIM")}), Variant(true));
    EXPECT_EQ(FromHelper(pid, "WorkspacePath"), dir.path().string() + "/plant.WKSX");
    EXPECT_EQ(FromHelper(pid, "InstanceTargetId"), "SIMFIX.1");
    EXPECT_EQ(FromHelper(pid, "InstanceTargetName"), "SIMFIX.1");
    EXPECT_EQ(FromHelper(pid, "PlcReadyState"), "true");
    Get(doc.Get(), L"UnregisterClient", {Variant(L"Dravonix_SIM")});
    // One of this process's two names is still registered, so the helper is still refused. Only
    // when the second name goes as well can another process register.
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Intruder"), "false");
    Get(doc.Get(), L"UnregisterClient", {Variant(L"Designer_SIM")});
    EXPECT_EQ(FromHelper(pid, "RegisterClient", "Helper"), "true");

    // With its workspace open Kalvani outlives its last reference while the client that started it runs, and its
    // target keeps running for the next activation.
    link.Close();
    doc.Reset();
    // Both pointers refer to the same instance, so both must go before its last outside reference
    // is gone. The pause then gives a wrong shutdown time to show.
    unknown.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Exited(pid));
    // No object reference is held at this point; the link reaches the target through its socket
    // alone.
    ASSERT_TRUE(link.Open(comm.GetText())) << Utf8FromWide(link.GetOpenError());
    EXPECT_EQ(link.GetParDWord(qe::sim::PAR_CODE_ID), 0xC0DE0048u);
    link.Close();

    // Killed, its entry goes at the next look once its socket no longer answers.
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return Exited(pid); }));
    EXPECT_TRUE(WaitFor([&] { return Instances().empty(); }));

    // A new instance on the same workspace restores the committed program from "<workspace>.state/".
    Child second({KALVANI_PROGRAM});
    // "ready" is printed after the table entry has been registered, so the lookup that follows
    // cannot come too early. A start by hand is needed for this, since with "-Embedding" nothing
    // is printed.
    ASSERT_EQ(second.ReadLine(kStartMs), "ready");
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(second.Pid()), doc), S_OK);
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(workspace)}), Variant(true));
    EXPECT_EQ(Get(doc.Get(), L"PlcReadyState"), Variant(true));
    // Asked for again, because the string from before belongs to the killed process.
    comm = Get(doc.Get(), L"SimCommString");
    ASSERT_TRUE(link.Open(comm.GetText())) << Utf8FromWide(link.GetOpenError());
    EXPECT_EQ(link.GetParDWord(qe::sim::PAR_CODE_ID), 0xC0DE0048u);
    link.Close();
    // Started by hand with its workspace open, it outlives its last client and its target keeps running.
    doc.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Exited(second.Pid()));
    ASSERT_TRUE(link.Open(comm.GetText())) << Utf8FromWide(link.GetOpenError());
    EXPECT_EQ(link.GetParDWord(qe::sim::PAR_CODE_ID), 0xC0DE0048u);
    link.Close();

    // A clean end (SIGTERM) leaves neither the table entry nor the target's socket behind.
    socket = SocketOf(comm);
    // Makes sure the path names a live socket first; otherwise the check after the exit would also
    // pass for a wrong or empty path.
    ASSERT_TRUE(IsSocket(socket));
    ::kill(second.Pid(), SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return Exited(second.Pid()); }));
    EXPECT_FALSE(IsSocket(socket));
    bool listed = false;
    // Goes through the entire table by pid and not through Instances, so an entry under any other
    // name would be noticed too.
    for (const auto& e : RunningObjectTable::Process().Enumerate())
        listed = listed || e.pid == second.Pid();
    EXPECT_FALSE(listed);
}

TEST_F(KalvaniTest, AnInstanceStartedForAClientEndsWhenTheClientDies)
{
    // A client (the IDE) that activates the simulator and opens a workspace in it, then crashes.
    TempFolder dir;
    fs::path tgsx = kalvanitest::WriteFixtureTgsx(dir.path());
    ASSERT_EQ(RunKalvani("/RegServer"), 0);
    Child client({ServerProgram(), "--client", "Kalvani.Document", "1"});
    ASSERT_FALSE(client.ReadLine(kStartMs).empty());
    auto instances = Instances();
    ASSERT_EQ(instances.size(), 1u);
    const int pid = instances[0].pid;
    RefPtr<IDispatch> doc;
    // Fetched from the table and not by activation: the class object is single-use, so another
    // creation would start another Kalvani.
    ASSERT_EQ(RunningObjectTable::Process().GetObject(instances[0].name, doc), S_OK);
    EXPECT_EQ(Get(doc.Get(), L"CreateSimWorkspace",
                  {Variant(dir(std::string("crash.WKSX"))), Variant(WideFromPath(tgsx)), Variant(), Variant()}),
              Variant(true));
    const std::string socket = SocketOf(Get(doc.Get(), L"SimCommString"));
    // This reference has to go before the client is killed. The watcher in main stops the loop
    // only when the starter is gone and no outside reference is left.
    doc.Reset();
    // The client still holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Exited(pid));
    client.Kill();
    // The watcher looks every 200 ms, and the shutdown follows after that, so the wait is
    // generous. The open workspace must not keep the process alive here.
    EXPECT_TRUE(WaitFor([&] { return Exited(pid); }, 5000));
    EXPECT_FALSE(IsSocket(socket));
    EXPECT_FALSE(fs::exists(RuntimeFolder() / ("broker-" + std::to_string(pid) + ".sock")));
}

TEST_F(KalvaniTest, AnInstanceWithoutAWorkspaceEndsWithItsLastReference)
{
    Child child({KALVANI_PROGRAM});
    ASSERT_EQ(child.ReadLine(kStartMs), "ready");
    RefPtr<IDispatch> doc;
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(child.Pid()), doc), S_OK);
    EXPECT_EQ(Get(doc.Get(), L"PlcReadyState"), Variant(false));
    // Started without "-Embedding" there is no starter to watch, so it is the missing workspace
    // alone that lets the last release stop the loop.
    doc.Reset();
    EXPECT_TRUE(WaitFor([&] { return Exited(child.Pid()); }));
}

TEST_F(KalvaniTest, TheBridgesCallsByDispatchIdAreAnswered)
{
    // The bridge calls by number, never by name, with the kinds of its table; a missing path is a null BSTR.
    Child child({KALVANI_PROGRAM});
    ASSERT_EQ(child.ReadLine(kStartMs), "ready");
    RefPtr<IDispatch> doc;
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(child.Pid()), doc), S_OK);
    const Variant none(std::wstring{});
    struct Call {
        DISPID id;
        std::uint16_t kind;
        std::vector<Variant> args;
        Variant result;
    };
    // The order matters: the empty project-independent properties are read first, the client is
    // registered before it is unregistered, and the open and create calls with empty paths must
    // answer false, not fail.
    const Call calls[] = {
        {5, DISPATCH_PROPERTYGET, {}, Variant(L"")},
        {6, DISPATCH_PROPERTYGET, {}, Variant(L"")},
        {9, DISPATCH_PROPERTYGET, {}, Variant(L"")},
        {10, DISPATCH_PROPERTYGET, {}, Variant(L"")},
        {11, DISPATCH_PROPERTYGET, {}, Variant(false)},
        {12, DISPATCH_PROPERTYGET, {}, Variant(false)},
        {1, DISPATCH_METHOD, {Variant(L"Dravonix_SIM")}, Variant(true)},
        {3, DISPATCH_PROPERTYPUT, {Variant(L"/p/a.ppjx")}, Variant()},
        {4, DISPATCH_PROPERTYPUT, {Variant(L"/p/a.hmix")}, Variant()},
        {7, DISPATCH_METHOD, {none}, Variant(false)},
        {8, DISPATCH_METHOD, {none, none, none, none}, Variant(false)},
        {2, DISPATCH_METHOD, {Variant(L"Dravonix_SIM")}, Variant(true)},
    };
    for (const Call& c : calls) {
        Variant result;
        // Passes the exact kind of the table entry, unlike Get, which offers method and
        // property-get together.
        EXPECT_EQ(doc->Invoke(c.id, c.kind, c.args, &result, nullptr), S_OK) << c.id;
        EXPECT_EQ(result, c.result) << c.id;
    }
    EXPECT_EQ(Get(doc.Get(), L"PlcProjectPath"), Variant(L"/p/a.ppjx"));
    // Listed in the order of their ids, so the name at index i must resolve to i + 1:
    // RegisterClient at 0 gives 1, HmiReadyState at 11 gives 12. A new member must keep these
    // numbers.
    std::wstring names[12] = {L"RegisterClient",     L"UnregisterClient", L"PlcProjectPath",   L"HmiProjectPath",
                              L"InstanceTargetId",   L"WorkspacePath",    L"OpenSimWorkspace", L"CreateSimWorkspace",
                              L"InstanceTargetName", L"SimCommString",    L"PlcReadyState",    L"HmiReadyState"};
    DISPID ids[12];
    ASSERT_EQ(doc->GetIDsOfNames(names, ids), S_OK);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ids[i], i + 1) << Utf8FromWide(names[i]);
}

TEST_F(KalvaniTest, WorkspacesReopenAndFollowRewrites)
{
    TempFolder dir;
    // Placed beside the workspace, which names its target description below by the bare file name.
    fs::copy_file(Data("small.tgsx"), dir.path() / "small.tgsx");
    std::string other = dir.path().string() + "/other.tgsx";
    {
        std::ifstream in(Data("small.tgsx"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The text id="SIMTEST.1" is 14 characters with its quotes. If the sample's id changes,
        // find gives npos and replace throws, so the test cannot go on with an unchanged copy.
        text.replace(text.find("id=\"SIMTEST.1\""), 14, "id=\"OTHER.2\"");
        std::ofstream(other) << text;
    }
    // Held by pointer so that this process object can be destroyed in the middle of the test,
    // before the second instance opens the same workspace.
    auto first = std::make_unique<Child>(std::vector<std::string>{KALVANI_PROGRAM});
    ASSERT_EQ(first->ReadLine(kStartMs), "ready");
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
        // Checked after each refusal, so a file left by one bad description is reported under that
        // description's name.
        EXPECT_FALSE(dir.Exists("broken.WKSX")) << bad;
    }
    // A folder that does not exist is reported by the result false; the call itself still returns
    // S_OK, which Get checks.
    EXPECT_EQ(
        Get(doc.Get(), L"CreateSimWorkspace", {Variant(dir(std::string("missing/x.WKSX"))), Variant(L"small.tgsx")}),
        Variant(false));
    doc.Reset();
    first.reset();

    // A new instance restores the workspace.
    Child second({KALVANI_PROGRAM});
    ASSERT_EQ(second.ReadLine(kStartMs), "ready");
    ASSERT_EQ(RunningObjectTable::Process().GetObject(L"!KalvaniInstance:" + std::to_wstring(second.Pid()), doc), S_OK);
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(workspace)}), Variant(true));
    EXPECT_EQ(Get(doc.Get(), L"WorkspacePath"), Variant(workspace));
    EXPECT_EQ(Get(doc.Get(), L"PlcProjectPath"), Variant(L"/p/cell.ppjx"));
    EXPECT_EQ(Get(doc.Get(), L"HmiProjectPath"), Variant(L"/p/cell.hmix"));
    // A well-formed target description is still not a workspace.
    EXPECT_EQ(Get(doc.Get(), L"OpenSimWorkspace", {Variant(WideFromUtf8(Data("small.tgsx")))}), Variant(false));

    // "TargetFileName" rewritten by another XML layer, saved as UTF-16.
    int status = 0;
    std::string script = "import xml.etree.ElementTree as ET,sys\n"
                         "t=ET.parse(sys.argv[1]); t.getroot().find('TargetFileName').text=sys.argv[2]\n"
                         "t.write(sys.argv[1], encoding='utf-16', xml_declaration=True)\n";
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before Python runs it.
    std::ofstream(dir.path() / "rewrite.py") << script;
    RunCommand(Python() + " " + dir.path().string() + "/rewrite.py " + Utf8FromWide(workspace) + " " + other, status);
    ASSERT_EQ(status, 0);
    // This workspace is already open in the instance, so opening it again must read the file anew;
    // otherwise the id would stay SIMTEST.1. The new target name is an absolute path, where the
    // first was relative.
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
    ASSERT_EQ(target.dataBlocks.size(), 2u);
    EXPECT_EQ(target.dataBlocks[0].id, 1u);
    EXPECT_EQ(target.dataBlocks[1].id, 2u);
    EXPECT_EQ(target.dataBlocks[1].dataSize, 8);
    // Only the functions listed in the file appear here. The run-time's own ones are added when
    // BuildTargetImage lays out the image, not by the reader.
    EXPECT_EQ(target.functions, std::vector<std::wstring>{L"sysGetTime"});
    // Each broken file is paired with a word its message must contain, so that it is refused for
    // the expected reason and not for some other one.
    const std::pair<const char*, const wchar_t*> refused[] = {{"no_memory.tgsx", L"\"memory\""},
                                                              {"no_code.tgsx", L"code"},
                                                              {"bad_size.tgsx", L"\"data\""},
                                                              {"wrong_root.tgsx", L"\"tgsx\""}};
    for (auto [file, word] : refused) {
        // Emptied for each file, so a word left over from the previous message cannot satisfy the
        // search.
        error.clear();
        EXPECT_FALSE(kalvani::ReadTargetDescription(Data(file), target, error)) << file;
        EXPECT_NE(error.find(word), std::wstring::npos) << file << ": " << Utf8FromWide(error);
    }
}
