// An automation client in a process of its own, as scripts drive the IDE: it creates "QePlc.QeCommand" through
// the class registry and the object broker (which starts "dravonix -Embedding" when no IDE serves the class) and
// calls members by name. Each step prints one line "<step> <value>"; the test script judges them.
//
//   qe_automation_client scenario <project> <comm string>   the whole walk (open, build, variables, target)
//   qe_automation_client holdlock <project> <comm string>   connects, takes GetDeviceLink, prints "locked",
//                                                           waits to be killed
//   qe_automation_client opened                             prints whether the shared project is open
//   qe_automation_client ide                                a running IDE: opens an editor, saves
//   qe_automation_client full                               OpenFullInstance on a program started by COM
//   qe_automation_client frame <library>                    a running IDE: the members answered by its frame and
//                                                           the global-variable functions through CallFunction
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"

using qe::Variant;

namespace {
struct Client {
    qe::RefPtr<qe::IDispatch> object;

    Variant Call(const wchar_t* name, std::vector<Variant> args = {},
                 std::uint16_t flags = qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET, qe::HRESULT* hr = nullptr)
    {
        return CallOn(object.Get(), name, std::move(args), flags, hr);
    }
    static Variant CallOn(qe::IDispatch* target, const wchar_t* name, std::vector<Variant> args = {},
                          std::uint16_t flags = qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET,
                          qe::HRESULT* hr = nullptr)
    {
        Variant result;
        if (!target)
            return result;
        std::wstring member = name;
        qe::DISPID id = qe::DISPID_UNKNOWN;
        qe::HRESULT code = target->GetIDsOfNames({&member, 1}, &id);
        if (code == qe::S_OK)
            code = target->Invoke(id, flags, args, &result, nullptr);
        if (hr)
            *hr = code;
        return result;
    }
    void Put(const wchar_t* name, std::vector<Variant> args) { Call(name, std::move(args), qe::DISPATCH_PROPERTYPUT); }
    // Polls a boolean property until it is `value` (at most `seconds`); true when it got there.
    bool WaitFor(const wchar_t* name, bool value, int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Call(name, {}, qe::DISPATCH_PROPERTYGET).GetBool() == value)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

void Print(const char* step, const std::string& value)
{
    std::printf("%s %s\n", step, value.c_str());
    std::fflush(stdout);
}

std::string Text(const Variant& value)
{
    if (value.Type() == qe::VT_EMPTY)
        return "empty";
    if (value.Type() == qe::VT_NULL)
        return "null";
    if (value.Type() == qe::VT_DISPATCH)
        return value.GetDispatch() ? "object" : "nothing";
    if (value.IsArray())
        return "array:" + std::to_string(value.GetArray() ? value.GetArray()->Size() : 0);
    return qe::Utf8FromWide(qe::VariantToText(value));
}

bool Create(Client& client)
{
    qe::HRESULT hr = qe::S_OK;
    client.object = qe::ClassRegistry::Process().CreateObject(L"QePlc.QeCommand", &hr);
    if (!client.object) {
        std::printf("create failed 0x%08X\n", static_cast<unsigned>(hr));
        return false;
    }
    qe::broker::Broker::SetCallTimeout(client.object.Get(), 120000);
    return true;
}

// Opens the project and waits for its preprocessing.
void OpenProject(Client& c, const std::wstring& project)
{
    Print("open", Text(c.Call(L"Open", {project, true})));
    c.WaitFor(L"Opened", true, 30);
    c.WaitFor(L"Compiling", false, 60);
    Print("opened", Text(c.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
}

int Scenario(const std::wstring& project, const std::wstring& comm)
{
    Client c;
    if (!Create(c))
        return 2;
    Print("created", "yes");
    Print("automation", Text(c.Call(L"Automation", {}, qe::DISPATCH_PROPERTYGET)));
    OpenProject(c, project);
    Print("compile", Text(c.Call(L"Compile", {true})));
    Print("compiled-wait", c.WaitFor(L"Compiling", false, 120) ? "yes" : "no");
    Print("errors", Text(c.Call(L"CompilerNumErrors", {}, qe::DISPATCH_PROPERTYGET)));
    for (int filter : {0, 1, 2})
        Print(("programs" + std::to_string(filter)).c_str(), Text(c.Call(L"GetProgramsList", {std::int32_t(filter)})));
    c.Put(L"TaskPeriod", {L"Slow", Variant::FromReal(qe::VT_R4, 100.001f)});
    Print("taskperiod", Text(c.Call(L"TaskPeriod", {L"Slow"}, qe::DISPATCH_PROPERTYGET)));
    qe::SafeArray two(qe::VT_VARIANT, {Variant(std::int32_t(4)), Variant(std::int32_t(2))});
    Variant added = c.Call(L"AddGlobalVariable", {L"added", L"DINT", L"", L"", Variant::FromArray(two), Variant(),
                                                  std::int32_t(0), L"from a client"});
    Print("addvar", Text(added));
    Print("addvar-dims", Text(Client::CallOn(added.GetDispatch(), L"Dims")));
    Print("addvar-text", Text(c.Call(L"AddGlobalVariable",
                                     {L"notAdded", L"INT", L"", L"", L"many", Variant(), std::int32_t(0), L""})));

    // The target: connect, download the build, read the running program's counter twice.
    c.Put(L"CommString", {comm});
    Print("connect", Text(c.Call(L"Connect", {true})));
    Print("download", Text(c.Call(L"Download")));
    c.WaitFor(L"Downloading", false, 60);
    Variant cycles = c.Call(L"GetGlobalVariable", {L"cycles"});
    Print("cycles-var", Text(cycles));
    const Variant first = Client::CallOn(cycles.GetDispatch(), L"ReadValue");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Variant second = Client::CallOn(cycles.GetDispatch(), L"ReadValue");
    Print("cycles-type", qe::Utf8FromWide(qe::VarTypeName(first.Type())));
    Print("cycles-grow", std::to_string(second.GetInt() - first.GetInt()));
    Print("disconnect", Text(c.Call(L"Connect", {false})));
    Print("read-disconnected", Text(Client::CallOn(cycles.GetDispatch(), L"ReadValue")));

    // Name refused and restored; Item(Length) is nothing.
    Client::CallOn(cycles.GetDispatch(), L"Name", {L"1 bad"}, qe::DISPATCH_PROPERTYPUT);
    Print("name-restored", Text(Client::CallOn(cycles.GetDispatch(), L"Name", {}, qe::DISPATCH_PROPERTYGET)));
    Variant list = c.Call(L"GetProjectVariables");
    const Variant length = Client::CallOn(list.GetDispatch(), L"Length", {}, qe::DISPATCH_PROPERTYGET);
    Print("item-length", Text(Client::CallOn(list.GetDispatch(), L"Item", {Variant(std::int32_t(length.GetInt()))},
                                             qe::DISPATCH_PROPERTYGET)));

    // A second client shares the project; CreateNewInstance does not.
    Client second2;
    if (Create(second2))
        Print("second-opened", Text(second2.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
    Variant own = c.Call(L"CreateNewInstance");
    Print("instance-opened", Text(Client::CallOn(own.GetDispatch(), L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
    c.Call(L"LockExternalApp");
    c.Call(L"LockExternalApp");

    // A wrapper kept across Close answers the empty value.
    Print("close", Text(c.Call(L"Close")));
    Print("kept-name", "'" + Text(Client::CallOn(cycles.GetDispatch(), L"Name", {}, qe::DISPATCH_PROPERTYGET)) + "'");
    Print("second-after-close", Text(second2.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
    Print("done", "yes");
    return 0;
}

// The members that ask the running IDE's frame: its global-variable documents and declarations (the framework's
// "extfunct." functions, with the group parameter on), the reload of the global variables, a task change the frame
// hears of, a library's editor closed by the refresh of the libraries, and a target change the frame refuses.
int FrameMembers(const std::wstring& library)
{
    Client c;
    if (!Create(c))
        return 2;
    Print("opened", Text(c.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
    Print("automation", Text(c.Call(L"Automation", {}, qe::DISPATCH_PROPERTYGET)));
    Variant framework = c.Call(L"GetQeCOMInterface");
    auto function = [&](const char* step, const wchar_t* name, std::vector<Variant> args) {
        args.insert(args.begin(), Variant(std::wstring(L"extfunct.") + name));
        qe::HRESULT hr = qe::S_OK;
        const Variant answer =
            Client::CallOn(framework.GetDispatch(), L"CallFunction", std::move(args), qe::DISPATCH_METHOD, &hr);
        Print(step, hr == qe::S_OK ? Text(answer) : "failed");
    };
    function("groups-on", L"SetGroupParameterSupported", {Variant(std::int32_t(1))});
    function("valid-counters", L"IsGlobalVarsIECDeclarationValid", {Variant(L"Counters")});
    function("valid-belt", L"IsGlobalVarsIECDeclarationValid", {Variant(L"Belt")});
    function("modified-before", L"IsGlobalVarsModified", {Variant(L"Belt")});
    function("reload", L"ReloadGlobalVars", {Variant(L"Belt")});
    function("modified-after", L"IsGlobalVarsModified", {Variant(L"Belt")});
    function("modified-counters", L"IsGlobalVarsModified", {Variant(L"Counters")});
    function("workspace", L"UpdateWorkspaceGlobalVariables", {});
    function("groups-off", L"SetGroupParameterSupported", {Variant(std::int32_t(0))});
    Print("refreshglobals", Text(c.Call(L"RefreshGlobalVariables")));
    Print("addtotask", Text(c.Call(L"AddProgramToTask", {L"Stepper", L"Slow"})));
    Print("programs1", Text(c.Call(L"GetProgramsList", {std::int32_t(1)})));
    Print("addlib", Text(c.Call(L"AddLibrary", {library, false, true})));
    Print("openlib", Text(c.Call(L"OpenPLCObject", {L"Twice"})));
    Print("refreshlibs", Text(c.Call(L"RefreshAllLibraries")));
    Print("changetarget", Text(c.Call(L"ChangeTarget", {L"NoSuchTarget"})));
    Print("opened-after", Text(c.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
    return 0;
}

int HoldLock(const std::wstring& project, const std::wstring& comm)
{
    Client c;
    if (!Create(c))
        return 2;
    OpenProject(c, project);
    c.Put(L"CommString", {comm});
    Print("connect", Text(c.Call(L"Connect", {true})));
    Print("link", Text(c.Call(L"GetDeviceLink")));
    Print("locked", "yes");
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qe::broker::Broker::Process().InstallActivator();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scenario" && argc == 4)
        return Scenario(qe::WideFromUtf8(argv[2]), qe::WideFromUtf8(argv[3]));
    if (mode == "holdlock" && argc == 4)
        return HoldLock(qe::WideFromUtf8(argv[2]), qe::WideFromUtf8(argv[3]));
    if (mode == "opened") {
        Client c;
        if (!Create(c))
            return 2;
        Print("opened", Text(c.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
        Print("connected", Text(c.Call(L"Connected", {}, qe::DISPATCH_PROPERTYGET)));
        return 0;
    }
    if (mode == "full") {
        // Started by COM, the program becomes the full IDE and stays when the client goes.
        Client c;
        if (!Create(c))
            return 2;
        Print("automation", Text(c.Call(L"Automation", {}, qe::DISPATCH_PROPERTYGET)));
        Print("showbefore", Text(c.Call(L"ShowMainWnd", {std::int32_t(1)})));
        Print("full", Text(c.Call(L"OpenFullInstance", {true})));
        Print("automation-after", Text(c.Call(L"Automation", {}, qe::DISPATCH_PROPERTYGET)));
        Print("show", Text(c.Call(L"ShowMainWnd", {std::int32_t(1)})));
        return 0;
    }
    if (mode == "frame" && argc == 3)
        return FrameMembers(qe::WideFromUtf8(argv[2]));
    if (mode == "ide") {
        // A running IDE with its frame: the client opens an object's editor there and saves through the frame.
        Client c;
        if (!Create(c))
            return 2;
        Print("opened", Text(c.Call(L"Opened", {}, qe::DISPATCH_PROPERTYGET)));
        Print("automation", Text(c.Call(L"Automation", {}, qe::DISPATCH_PROPERTYGET)));
        Print("openobject", Text(c.Call(L"OpenPLCObject", {L"Lift"})));
        Print("openmissing", Text(c.Call(L"OpenPLCObject", {L"NoSuchObject"})));
        Print("framework", Text(c.Call(L"GetQeCOMInterface")));
        Print("save", Text(c.Call(L"Save")));
        Print("modified", Text(c.Call(L"IsModified", {}, qe::DISPATCH_PROPERTYGET)));
        return 0;
    }
    std::fputs("usage: qe_automation_client scenario|holdlock <project> <comm string> | opened | ide | full | "
               "frame <library>\n",
               stderr);
    return 64;
}
