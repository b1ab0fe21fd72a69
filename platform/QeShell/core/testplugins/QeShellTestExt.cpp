// An extension of the plain-export kind for the framework's tests, loaded as "QeShellTestExt.dll". It has the
// designer's export shapes (Variants by value, a wrong argument type answers FALSE or empty) and records what
// reaches it, so tests can read it back through its own exports.
#include <cstdio>
#include <cwchar>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "QeShell/core/ExtensionHost.h"
#include "os/HandleTable.h"
#include "os/Variant.h"

using qe::Variant;
using namespace qe::shell;

// C linkage keeps the exported names unmangled and default visibility keeps them in the library's
// symbol table, so they can be looked up by plain name.
#define QE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr const wchar_t* kModule = L"QeShellTestExt.dll";

// AddHMIPrjProfile fills this by position, so the field order matters: conversion comes before
// flags here, although the export takes flags first.
struct Profile {
    std::int32_t id;
    std::wstring name, folder, key, targetId, conversion;
    std::int32_t flags;
};

// Everything the extension remembers sits in this one object, apart from the frame's messages, so
// Terminate can reset it with a single assignment.
struct State {
    IExtensionHost* host = nullptr;
    std::vector<Profile> profiles;
    std::wstring lastEvent;
    std::uint64_t lastThread = 0;
    int paneMode = 0;
    bool merged = false;
    int saves = 0;
    bool vetoTasks = false;
    bool saveFails = false;
    // Owned here: Pane allocates them and Terminate deletes them.
    std::vector<int*> panes;
    // What Register handed out, kept so that Terminate can withdraw it.
    std::vector<qe::Handle32> handles;
} g;

// Stores each message and answers with message plus wParam, which lets a test tell that the result
// came from here: 0x2b10 with wParam 5 gives 0x2b15. It lives outside State, so its messages
// outlast Terminate.
class Frame : public IRegisteredFrame {
public:
    qe::LRESULT OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM) override
    {
        messages.push_back(message);
        return static_cast<qe::LRESULT>(message + wParam);
    }
    bool OnFrameCommand(qe::UINT) override { return false; }
    bool OnFrameCommandState(qe::UINT, bool&, bool&) override { return false; }
    std::vector<qe::UINT> messages;
} g_frame;

// Only the exact text "1" switches a setting on; an unset variable, "true" or "01" does not.
bool EnvOn(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}

bool NeedsSave()
{
    return true;
}
// Each save is counted; it fails on request (SetSaveFails).
bool Save()
{
    ++g.saves;
    return !g.saveFails;
}

// Handles that should live until Terminate go through here, because only those in g.handles are
// unregistered there.
qe::Handle32 Register(void* object, const wchar_t* kind)
{
    qe::Handle32 h = qe::HandleTable::Process().Register(object, kModule, kind);
    g.handles.push_back(h);
    return h;
}

Variant UInt(qe::Handle32 h)
{
    return Variant::FromUInt(qe::VT_UINT, h);
}

Variant False()
{
    return Variant::FromBool(false);
}

// A pane under the parent, answered as the paneMode test setting asks.
Variant Pane(const Variant& parent)
{
    // The parent is read as the host's handle and must resolve.
    if (!qe::HandleTable::Process().Resolve(parent.GetRawValue32(), L"QeShell", L"wxWindow"))
        return {};
    // Allocated before the mode is looked at, so even the modes that answer without a handle leave
    // an entry for Terminate to delete.
    int* pane = new int(0);
    g.panes.push_back(pane);
    // Mode 0 is the proper answer. The others are answers a host has to cope with: 1 empty, 2 a
    // zero handle, 3 a string instead of a number, 4 a number that was not obtained from the
    // handle table, 5 a registered handle of the wrong kind, and any other value a handle already
    // dropped.
    switch (g.paneMode) {
    case 0:
        return UInt(Register(pane, L"wxWindow"));
    case 1:
        return {};
    case 2:
        return UInt(0);
    case 3:
        return Variant(L"pane");
    case 4:
        return UInt(0x7FFFFFF1u);
    case 5:
        return UInt(Register(pane, L"wxMenu"));
    default: { // stale: registered and dropped again
        // Calls the table directly instead of Register, since g.handles would otherwise keep a
        // handle that is already gone and Terminate would unregister it a second time.
        qe::Handle32 h = qe::HandleTable::Process().Register(pane, kModule, L"wxWindow");
        qe::HandleTable::Process().Unregister(h);
        return UInt(h);
    }
    }
}

// The hash turns the thread id into an integer that fits a VT_UI8 Variant. It is useful only for
// comparing with another hash made the same way in the process.
std::uint64_t ThreadId()
{
    return std::hash<std::thread::id>()(std::this_thread::get_id());
}

// Keeps just the latest event, together with the thread that delivered it; a test has to read both
// before it triggers the next one.
void Record(const std::wstring& event)
{
    g.lastEvent = event;
    g.lastThread = ThreadId();
}
// Records a BSTR argument after the prefix; other types are ignored.
Variant RecordText(const wchar_t* prefix, const Variant& text)
{
    if (text.Type() == qe::VT_BSTR)
        Record(prefix + text.GetText());
    return {};
}
} // namespace

// ---- life cycle and windows

QE_EXPORT int Init(IExtensionHost* host)
{
    // Stored first because Host, IsHMIPrjProfileEnabled and Terminate reach the host through it,
    // and each of them tests it for null.
    g.host = host;
    host->GetProgramFolder();
    host->GetCatalogFolder();
    Variant port;
    host->CallFunction(L"extfunct.GetUseLastPort", &port, 0, nullptr);
    host->RegisterFrame(&g_frame);
    for (const wchar_t* title : {L"Page", L"Objects", L"Layout"})
        host->AddToolBar(nullptr, title, 0);
    for (int i = 0; i < 11; ++i)
        host->AddDocTemplate(nullptr);
    // The callbacks cross the interface as handles, not as raw pointers, with their signature as
    // the kind. Save comes first and NeedsSave second.
    Variant functions[] = {UInt(Register(reinterpret_cast<void*>(&Save), L"function:bool()")),
                           UInt(Register(reinterpret_cast<void*>(&NeedsSave), L"function:bool()"))};
    host->CallFunction(L"extfunct.AddExternalPrjSaveFunc", nullptr, 2, functions);
    return 1;
}

QE_EXPORT Variant Terminate()
{
    // The host is told while the handles and panes still exist; without an earlier Init there is
    // no host to tell.
    if (g.host)
        g.host->CallFunction(L"TestExtTerminated", nullptr, 0, nullptr);
    // Handles are withdrawn before the panes are deleted, so that no registered handle refers to
    // freed memory in between.
    for (qe::Handle32 h : g.handles)
        qe::HandleTable::Process().Unregister(h);
    for (int* p : g.panes)
        delete p;
    // Drops the host pointer, the profiles and all test settings, so a following Init starts from
    // the defaults.
    g = State{};
    return {};
}

// The six pane exports from here to GetParametersWnd share Pane, so one SetPaneMode call changes
// the answer of them all.
QE_EXPORT Variant GetPrjObjWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetPropertiesWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetActionsWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetOutputWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetTemplatesWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetParametersWnd(Variant parent)
{
    return Pane(parent);
}
QE_EXPORT Variant GetMainMenubar()
{
    // Static, so the address stays valid for as long as the library is loaded and needs no entry
    // in g.panes. Each call registers it again and adds another handle to g.handles.
    static int menu;
    return UInt(Register(&menu, L"wxMenu"));
}
QE_EXPORT Variant OnLoad(Variant path)
{
    Record(L"OnLoad:" + path.GetText());
    return {};
}
QE_EXPORT Variant OnClose()
{
    Record(L"OnClose");
    return {};
}

// ---- profiles

QE_EXPORT Variant AddHMIPrjProfile(Variant id, Variant name, Variant folder, Variant key, Variant target, Variant flags,
                                   Variant conversion)
{
    using qe::VT_BSTR;
    using qe::VT_I4;
    // The types must match exactly, with no conversion: an id passed as VT_INT is refused just
    // like a string, and nothing is stored.
    if (id.Type() != VT_I4 || name.Type() != VT_BSTR || folder.Type() != VT_BSTR || key.Type() != VT_BSTR ||
        target.Type() != VT_BSTR || flags.Type() != VT_I4 || conversion.Type() != VT_BSTR)
        return False();
    g.profiles.push_back({static_cast<std::int32_t>(id.GetInt()), name.GetText(), folder.GetText(), key.GetText(),
                          target.GetText(), conversion.GetText(), static_cast<std::int32_t>(flags.GetInt())});
    return Variant::FromBool(true);
}
QE_EXPORT Variant IsHMIPrjProfileEnabled(Variant id)
{
    // The three outcomes stay distinct: a wrong argument type answers FALSE, an unknown id answers
    // empty, and a known id answers whether it is enabled.
    if (id.Type() != qe::VT_I4)
        return False();
    for (const Profile& p : g.profiles) {
        if (p.id == id.GetInt()) {
            // A profile is enabled when the host holds a non-empty string under the profile's key.
            // A missing host, a number or an empty string all count as disabled.
            Variant v = g.host ? g.host->GetValue(p.key.c_str(), 0) : Variant();
            return Variant::FromBool(v.Type() == qe::VT_BSTR && !v.GetText().empty());
        }
    }
    return {};
}
QE_EXPORT Variant GetCurrentHMIPrjProfile()
{
    // The profile added first counts as the current one, and with no profiles the answer is empty.
    // The id goes out as VT_INT although it came in as VT_I4.
    return g.profiles.empty() ? Variant() : Variant::FromInt(qe::VT_INT, g.profiles.front().id);
}
QE_EXPORT Variant SetLocalParametersFile(Variant file, Variant device)
{
    if (file.Type() != qe::VT_BSTR || device.Type() != qe::VT_I4)
        return {};
    return {};
}
QE_EXPORT Variant SetMerged_HMI_PLC_Project(Variant merged, Variant)
{
    // A value that is not a boolean switches the setting off instead of leaving it as it was.
    g.merged = merged.Type() == qe::VT_BOOL && merged.GetBool();
    return {};
}
QE_EXPORT Variant GetMerged_HMI_PLC_Project()
{
    return Variant::FromBool(g.merged);
}
QE_EXPORT Variant GetFullPrjName()
{
    return {};
}

// ---- messages of the main program

QE_EXPORT Variant OnMessage_AfterSave(Variant)
{
    Record(L"AfterSave");
    return {};
}
QE_EXPORT Variant OnMessage_CreateNewProject(Variant path)
{
    // Both paths answer FALSE; only the recorded event shows that a proper path arrived.
    if (path.Type() != qe::VT_BSTR)
        return False();
    Record(L"CreateNewProject:" + path.GetText());
    return Variant::FromBool(false); // no profile creates a page project here
}
QE_EXPORT Variant OnMessage_PreSaveAs(Variant text)
{
    return RecordText(L"PreSaveAs:", text);
}
QE_EXPORT Variant OnMessage_PostSaveAs(Variant text)
{
    return RecordText(L"PostSaveAs:", text);
}
QE_EXPORT Variant OnMessage_ConfigComm(Variant text)
{
    return RecordText(L"ConfigComm:", text);
}
QE_EXPORT Variant OnMessage_SimulationMode(Variant on)
{
    // An argument of another type leaves the previous event in place.
    if (on.Type() == qe::VT_BOOL)
        Record(on.GetBool() ? L"SimulationMode:1" : L"SimulationMode:0");
    return {};
}
QE_EXPORT Variant OnMessage_ChangeTarget(Variant text)
{
    return RecordText(L"ChangeTarget:", text);
}
QE_EXPORT Variant OnMessage_ReloadLibraries(Variant)
{
    Record(L"ReloadLibraries");
    return {};
}

// ---- build (no page project is ever open here: FALSE, nothing starts)

QE_EXPORT Variant Compile(Variant)
{
    return False();
}
QE_EXPORT Variant CompileAndDownload(Variant, Variant)
{
    return False();
}
QE_EXPORT Variant GenerateIECCode(Variant)
{
    return False();
}
QE_EXPORT Variant IsCompiled()
{
    return False();
}
QE_EXPORT Variant IsIECGenerated()
{
    return False();
}
QE_EXPORT Variant IsBckOperationRunning()
{
    return False();
}

// ---- for the tests

QE_EXPORT Variant OnMessage_Veto(Variant)
{
    Record(L"Veto");
    // As a signed 32-bit number this is -2147483648, the same answer OnMessage_ValidateTasks gives
    // to refuse.
    return Variant(static_cast<std::int32_t>(0x80000000u));
}
QE_EXPORT Variant OnMessage_Throw(Variant)
{
    // Thrown before anything is recorded, so LastEvent still shows the event before it.
    throw std::runtime_error("test extension fault");
}
QE_EXPORT Variant Throw()
{
    throw std::runtime_error("test extension fault");
}
QE_EXPORT Variant OnMessage_ValidateTasks(Variant tasks)
{
    std::wstring text = L"ValidateTasks:";
    // Each element adds its own comma, and one that is not VT_I4 becomes a question mark: 10, 200
    // and a string give "ValidateTasks:10,200,?,".
    if (tasks.Type() == (qe::VT_ARRAY | qe::VT_VARIANT) && tasks.GetArray())
        for (const Variant& v : tasks.GetArray()->Elements())
            text += (v.Type() == qe::VT_I4 ? std::to_wstring(v.GetInt()) : L"?") + L",";
    // Recorded before the decision, so a test can see the periods even when they are refused.
    Record(text);
    // On request (VetoValidateTasks, or QESHELL_TEST_VETO_TASKS=1 in the environment) the periods are refused.
    if (g.vetoTasks || EnvOn("QESHELL_TEST_VETO_TASKS"))
        return Variant(static_cast<std::int32_t>(0x80000000u));
    return {};
}
QE_EXPORT Variant VetoValidateTasks(Variant on)
{
    // Accepts a boolean or a non-zero VT_I4; any other type switches the veto off. The environment
    // variable can still refuse on its own.
    g.vetoTasks = on.Type() == qe::VT_BOOL ? on.GetBool() : on.Type() == qe::VT_I4 && on.GetInt() != 0;
    return {};
}
QE_EXPORT Variant OnMessage_Thread(Variant)
{
    Record(L"Thread");
    return {};
}
// Calls the host: "fire:<event>" (FireMessage with the argument, answers its result), "modified"
// (SetModified 1), "projectPath", "help" (ShowHelp of the start page).
QE_EXPORT Variant Host(Variant what, Variant argument)
{
    if (!g.host || what.Type() != qe::VT_BSTR)
        return {};
    const std::wstring& w = what.GetText();
    // The five characters of "fire:" are cut off, so "fire:AfterSave" sends the message
    // "AfterSave".
    if (w.starts_with(L"fire:"))
        return Variant(g.host->FireMessage(w.substr(5).c_str(), argument, 1));
    if (w == L"modified") {
        g.host->SetModified(1);
        return {};
    }
    if (w == L"projectPath")
        return Variant(g.host->GetProjectPath());
    if (w == L"help")
        return Variant::FromBool(g.host->ShowHelp(3, 0));
    return {};
}
QE_EXPORT Variant SetPaneMode(Variant mode)
{
    // Applies to panes requested from now on; those already handed out keep their answer.
    g.paneMode = static_cast<int>(mode.GetInt());
    return {};
}
QE_EXPORT Variant LastEvent()
{
    return Variant(g.lastEvent);
}
QE_EXPORT Variant LastThread()
{
    return Variant::FromUInt(qe::VT_UI8, g.lastThread);
}
QE_EXPORT Variant SetSaveFails(Variant on)
{
    g.saveFails = on.Type() == qe::VT_BOOL && on.GetBool();
    return {};
}
QE_EXPORT Variant SaveCount()
{
    return Variant(static_cast<std::int32_t>(g.saves));
}
// The frame messages received so far, as "2b10,2b2e," (hexadecimal), then forgotten.
QE_EXPORT Variant TakeFrameMessages()
{
    std::wstring text;
    for (qe::UINT m : g_frame.messages) {
        // Room enough for a 32-bit message: eight hexadecimal digits, the comma and the
        // terminating null take ten of the 16 characters.
        wchar_t buffer[16];
        std::swprintf(buffer, 16, L"%x,", m);
        text += buffer;
    }
    g_frame.messages.clear();
    return Variant(text);
}
QE_EXPORT Variant ProfileCount()
{
    return Variant(static_cast<std::int32_t>(g.profiles.size()));
}
