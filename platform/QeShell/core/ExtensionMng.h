#pragma once
// The extension manager: loads the program's extensions by their stored names, hands each one a host
// interface, calls their exports by name with Variants, fires the program's events to them, resolves their
// calls of functions by name, keeps the named values and routes their private messages.
//
// Exports run only on the user-interface thread (the thread that called SetUiThread, or the creating thread);
// a call from another thread is sent to the main window's MessageTarget and waits there. Nothing an
// extension throws crosses the manager: it becomes a trace line and a failure.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QeShell/core/ExtensionHost.h"
#include "os/Dispatch.h"
#include "os/Library.h"
#include "os/MessageTarget.h"
#include "os/NoCase.h"
#include "os/Variant.h"

namespace qe::shell {
class CQeFrameworkAppCore;
class CExtensionMng;
class CFrameworkDoc;

// The module name of the host's own handles and the kinds of handle in 32-bit slots (see HANDLES.md).
inline constexpr std::wstring_view kHostModule = L"QeShell";
inline constexpr std::wstring_view kKindWindow = L"wxWindow";
inline constexpr std::wstring_view kKindMenu = L"wxMenu";
inline constexpr std::wstring_view kKindBoolFunction = L"function:bool()";
using BoolFunction = bool (*)();

// The message the manager's calls from other threads are sent with to the main window.
inline constexpr UINT kRunOnUiMessage = 0x83F0;

// The extension list beside the program.
inline constexpr const wchar_t* kExtensionListFile = L"QeShellExtensions.lst";
inline constexpr std::size_t kExtensionListMaxBytes = 64 * 1024;
inline constexpr std::size_t kExtensionListMaxEntries = 256;
inline constexpr std::size_t kExtensionListMaxFields = 2 + kMaxVariantArgs + 1; // "call", name, export, args
inline constexpr std::size_t kExtensionListMaxFieldChars = 1024;

// One line of the extension list: load an extension, load it when it is first needed, or call one of its exports
// once it is loaded.
struct ExtensionListEntry {
    enum class Kind { Load, Call, Defer } kind = Kind::Load;
    std::wstring extension;          // stored name ("QeShellTestExt.dll")
    std::wstring member;             // Call: the export; Defer: its menu, "<title>[:<entry>,<entry>...]" (empty: none)
    std::vector<Variant> args;       // Call
    std::vector<std::wstring> known; // Defer: the exports the host may ask about before it is loaded
};
// Parses the list (format in README.md). False with a reason (and the line) on the first bad line.
bool ParseExtensionList(std::string_view bytes, std::vector<ExtensionListEntry>& entries, std::wstring& error);

// One extension: a library with plain exports or an automation object.
class CExtension {
public:
    explicit CExtension(std::wstring name) : m_name(std::move(name)) {}
    virtual ~CExtension() = default;
    // The stored name ("QeShellTestExt.dll", "catalog"); also the module of the handles it registers.
    const std::wstring& Name() const { return m_name; }
    // The name without ".dll"/".ocx": what "<extension>.<member>" calls name.
    std::wstring ShortName() const;

    virtual bool HasMember(std::wstring_view member) const = 0;
    // False when the member is missing or failed; may throw (the manager catches).
    virtual bool Call(std::wstring_view member, std::span<const Variant> args, Variant& result) = 0;
    virtual void Init(IExtensionHost* host) = 0;
    virtual void Terminate() = 0;

private:
    std::wstring m_name;
};

// An extension library: `int Init(IExtensionHost*)`, `Variant Terminate()`, and Variant exports.
class CLibraryExtension : public CExtension {
public:
    CLibraryExtension(std::wstring storedName, std::unique_ptr<Library> library);
    bool HasMember(std::wstring_view member) const override;
    bool Call(std::wstring_view member, std::span<const Variant> args, Variant& result) override;
    void Init(IExtensionHost* host) override;
    void Terminate() override;

private:
    std::unique_ptr<Library> m_library;
};

// An extension over an automation object: members by name; "Init"/"Terminate" when it has them.
class CCOMExtension : public CExtension {
public:
    CCOMExtension(std::wstring name, RefPtr<IDispatch> object)
        : CExtension(std::move(name)), m_object(std::move(object))
    {}
    bool HasMember(std::wstring_view member) const override;
    bool Call(std::wstring_view member, std::span<const Variant> args, Variant& result) override;
    void Init(IExtensionHost* host) override;
    void Terminate() override;
    IDispatch* Object() const { return m_object.Get(); }

private:
    RefPtr<IDispatch> m_object;
};

// An extension library loaded when it is first needed. Until then it answers from the extension list whether it has
// the exports named there (what the host asks while the program starts: its panes, its menu); a call, or the
// presence of any other export, loads it and runs its Init first. The list's calls of its exports wait for that
// too and run right after its Init. A library that does not load stays unloaded and answers no more: HasMember and
// Call answer false, LoadError says why.
class CDeferredExtension : public CExtension {
public:
    CDeferredExtension(CExtensionMng& manager, std::wstring storedName, std::wstring menuTitle,
                       std::vector<std::wstring> known);
    bool HasMember(std::wstring_view member) const override;
    bool Call(std::wstring_view member, std::span<const Variant> args, Variant& result) override;
    void Init(IExtensionHost* host) override { m_host = host; }
    void Terminate() override;

    // Loads the library and runs its Init, once; true when it is loaded.
    bool Load();
    bool IsLoaded() const { return m_loaded != nullptr; }
    bool Failed() const { return m_failed; }
    const std::wstring& LoadError() const { return m_error; }
    // Its menu as the list gives it ("HMI:&Project,P&age,&Build"): the title, and the labels of its entries (each the
    // title of a submenu), which the host shows until the menu's items come.
    const std::wstring& MenuTitle() const { return m_menuTitle; }
    const std::vector<std::wstring>& MenuEntries() const { return m_menuEntries; }
    // A call of the extension list, run right after the Init.
    void AddPendingCall(ExtensionListEntry entry) { m_pendingCalls.push_back(std::move(entry)); }

private:
    CExtensionMng& m_manager;
    std::wstring m_menuTitle;
    std::vector<std::wstring> m_menuEntries;
    std::vector<std::wstring> m_known;
    IExtensionHost* m_host = nullptr;
    std::unique_ptr<CLibraryExtension> m_loaded;
    std::vector<ExtensionListEntry> m_pendingCalls;
    bool m_failed = false;
    std::wstring m_error;
};

class CExtensionMng {
public:
    // A function the application offers by name (conversion functions of the project profiles).
    using HostFunction = std::function<bool(std::span<const Variant> args, Variant& result)>;
    // Opens a framework window for the argument; false when it refuses.
    using WindowFactory = std::function<bool(const Variant& argument)>;

    explicit CExtensionMng(CQeFrameworkAppCore& app);
    ~CExtensionMng(); // terminates what is still loaded
    CExtensionMng(const CExtensionMng&) = delete;
    CExtensionMng& operator=(const CExtensionMng&) = delete;

    // The user-interface thread is the calling thread; calls from others go through mainWindow->Send.
    void SetUiThread(MessageTarget* mainWindow);
    // The main window's queue given to SetUiThread (null before and after it); broker calls posted there
    // (WM_BROKER_CALL) run on the user-interface thread.
    MessageTarget* MainWindow() const { return m_mainWindow.load(); }
    // The main window's handler passes every message here first; true when the manager handled it.
    bool HandleMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Loads the list file (default: kExtensionListFile in the program folder; a missing file is an empty
    // list). False when the file is bad or an extension did not load; the others are still loaded.
    bool LoadExtensionList(const std::filesystem::path& file = {});
    bool LoadExtensions(const std::vector<ExtensionListEntry>& entries);
    // Loads one library by stored name and runs its Init.
    bool LoadExtension(const std::wstring& storedName);
    // Adds a library to be loaded when it is first needed (CDeferredExtension); false when the name is taken.
    bool AddDeferredExtension(const std::wstring& storedName, std::wstring menuTitle, std::vector<std::wstring> known);
    // Loads a deferred extension now: true when it is loaded (an extension loaded at start answers true, an unknown
    // name false).
    bool LoadDeferred(std::wstring_view name);
    // Told each time a deferred extension was loaded (after its Init) or failed to load (Failed()), on the
    // user-interface thread: the window that hosts the extensions gives it what it kept back meanwhile.
    using DeferredLoadHandler = std::function<void(CDeferredExtension&)>;
    void SetDeferredLoadHandler(DeferredLoadHandler handler) { m_onDeferredLoad = std::move(handler); }
    // Adds an extension and runs its Init. A name already taken is refused: the extension stays with the
    // caller (who deletes it).
    bool AddExtension(std::unique_ptr<CExtension>& extension);
    // Terminate of every extension, last loaded first, then unloads them.
    void TerminateAll();
    CExtension* FindExtension(std::wstring_view name) const;
    std::size_t ExtensionCount() const { return m_extensions.size(); }
    // The stored names of the loaded extensions, in load order.
    std::vector<std::wstring> ExtensionNames() const;

    // Calls an export of one extension by name (on the UI thread, exceptions caught).
    bool CallExtension(std::wstring_view extension, std::wstring_view member, std::span<const Variant> args,
                       Variant& result);
    // Fires an event to every extension except `sender`: "x" goes to "OnMessage_X". A negative answer
    // vetoes and stops; empty, boolean, missing or failed answers count as 0.
    std::int32_t FireEvent(std::wstring_view event, const Variant& argument, const CExtension* sender = nullptr);
    // Events whose argument is built from parts: "refactoring" gets the text "<kind>,<old>,<new>",
    // "validateTasks" an array of VARIANTs holding the tasks' periods as I4.
    std::int32_t FireRefactoring(const std::wstring& kind, const std::wstring& oldName, const std::wstring& newName);
    std::int32_t FireValidateTasks(std::span<const std::int32_t> periods);
    void FireOnLoad(const std::wstring& projectPath);
    void FireOnClose();

    // Functions by name: "extfunct.<export>", "dravonix.<member>", "<extension>.<member>", host functions.
    bool CallFunction(std::wstring_view name, Variant* result, std::span<const Variant> args);
    void RegisterHostFunction(std::wstring name, HostFunction function);

    // Named values: "$$..." in the process, other names in the framework document (in memory without one).
    bool SetValue(std::wstring_view name, const Variant& value);
    Variant GetValue(std::wstring_view name) const;
    // The values set while no project was open (a new project's, set before it opens) go into the framework
    // document that opens now.
    void AdoptMemoryValues(CFrameworkDoc& doc);
    bool HasMemoryValues() const { return !m_memoryValues.empty(); }
    // Called after a value was kept in memory for want of a framework document: a program whose open project has
    // none yet gives it one there (the IDE: an empty resources element), which adopts the value.
    void SetMemoryValueHandler(std::function<void()> handler) { m_memoryValueHandler = std::move(handler); }

    // Framework windows.
    void RegisterWindowFactory(std::wstring name, WindowFactory factory);
    CFrameworkDoc* CreateFrameworkWindow(const std::wstring& name, const Variant& argument);
    struct FrameworkWindow {
        std::wstring name;
        std::wstring argument;
    };
    const std::vector<FrameworkWindow>& FrameworkWindows() const { return m_windows; }
    void ResetFrameworkWindows() { m_windows.clear(); }

    // Handles in 32-bit slots (HANDLES.md).
    // A pane from a Get*Wnd export: the parent goes as the host's handle, the answer must resolve as a window
    // of the extension. Null (with one trace line) for anything else.
    void* GetExtensionPane(std::wstring_view extension, std::wstring_view exportName, void* parent);
    // The menu of GetMainMenubar, likewise.
    void* GetExtensionMenu(std::wstring_view extension);
    // The object of a handle answered by the extension, or null with one trace line naming `what`.
    void* ResolveAnswer(const Variant& answer, std::wstring_view module, std::wstring_view kind,
                        std::wstring_view what);
    // The extension whose export is running on this thread (innermost), or null.
    CExtension* CurrentCaller() const;
    // Save pairs of external projects (an extension's own project, saved with the program's). The pair
    // "extfunct.AddExternalPrjSaveFunc" hands over (save, needs-save) is checked against the calling extension's
    // module and kept until that extension's Terminate; its handles are resolved again at every call, so a
    // handle dropped meanwhile answers false. False (and nothing kept) when either handle does not resolve now.
    bool AddExternalPrjSaveFunc(const Variant& save, const Variant& needsSave);
    // A pair of the program's own (owner null: kept as long as the manager) or of an extension (kept until its
    // Terminate). Either function may be empty: it answers false.
    void AddExternalSave(const CExtension* owner, std::function<bool()> needsSave, std::function<bool()> save);
    // Whether a needs-save query answers true (on the UI thread).
    bool AnyExternalNeedsSave();
    // Runs every needs-save query and, where it answers true, the save; false when a save failed (the pairs after
    // it still run: each project is saved when it can be).
    bool SaveExternalProjects();
    std::size_t ExternalSaveCount() const { return m_externalSaves.size(); }

    // The frame an extension registered, and the messages routed to it.
    IRegisteredFrame* RegisteredFrame() const { return m_frame; }
    void SetRegisteredFrame(IRegisteredFrame* frame) { m_frame = frame; }

    // Trace lines written for extension failures (tests count them).
    std::size_t TraceCount() const { return m_traceCount; }
    void Trace(const std::wstring& text);

    CQeFrameworkAppCore& App() const { return m_app; }

    bool OnUiThread() const;
    // Runs fn on the UI thread (sent there from others; not run when the main window is gone meanwhile).
    void RunOnUi(const std::function<void()>& fn);

private:
    friend class CDeferredExtension;
    class Host;
    struct Loaded {
        std::unique_ptr<CExtension> extension;
        std::unique_ptr<Host> host;
    };
    // A guarded call: exceptions become a trace line and false.
    bool GuardedCall(CExtension& extension, std::wstring_view member, std::span<const Variant> args, Variant& result);
    void Adopt(std::unique_ptr<CExtension> extension);
    // Runs an extension's Init on the user-interface thread, as called by `caller` (the extension the host knows it
    // by); a throw becomes a trace line.
    void InitOnUi(CExtension& caller, CExtension& extension, IExtensionHost* host);
    // A call of the extension list; false, and a trace line, when it fails.
    bool RunListCall(const ExtensionListEntry& call);
    IDispatch* Automation();

    CQeFrameworkAppCore& m_app;
    std::vector<Loaded> m_extensions;
    std::thread::id m_uiThread;
    std::atomic<MessageTarget*> m_mainWindow{nullptr};
    std::mutex m_pendingLock;
    std::set<const std::function<void()>*> m_pending;     // calls sent to the UI thread and waiting
    std::map<std::wstring, HostFunction> m_hostFunctions; // by LowerCase name
    std::map<std::wstring, Variant, std::less<>> m_processValues;
    std::map<std::wstring, Variant, std::less<>> m_memoryValues;
    std::function<void()> m_memoryValueHandler;
    std::map<std::wstring, WindowFactory, std::less<>> m_windowFactories;
    std::vector<FrameworkWindow> m_windows;
    struct ExternalSave {
        const CExtension* owner = nullptr;
        std::function<bool()> needsSave;
        std::function<bool()> save;
    };
    // Runs the function on the UI thread; false when it is empty or threw (traced).
    bool CallExternal(const std::function<bool()>& function, const wchar_t* what);
    std::vector<ExternalSave> m_externalSaves;
    std::vector<std::uint32_t> m_hostHandles;
    IRegisteredFrame* m_frame = nullptr;
    RefPtr<IDispatch> m_automation;
    bool m_automationAsked = false;
    std::size_t m_traceCount = 0;
    DeferredLoadHandler m_onDeferredLoad;
};
} // namespace qe::shell
