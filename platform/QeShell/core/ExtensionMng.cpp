/*
 * Loads the shell's extensions, calls them and serves as their host. Libraries, deferred libraries
 * and automation objects share the CExtension interface, and Adopt gives each its own Host before
 * starting it. Export calls go through RunOnUi, which moves them to the UI thread when a main
 * window is set, and run inside a CallerScope, so that CurrentCaller can tell whose code is
 * running. Exceptions are caught and traced at these calls. m_extensions keeps the loading order:
 * events follow it and TerminateAll goes backwards.
 */
#include "QeShell/core/ExtensionMng.h"

#include <cwctype>
#include <fstream>
#include <sstream>

#include "QeAssist/HelpMng.h"
#include "QeBase/QeInvoke.h"
#include "QeLogging/AltTrace.h"
#include "QeShell/core/FrameworkAppCore.h"
#include "os/HandleTable.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace qe::shell {
namespace {
constexpr std::uint32_t kTraceLevel = 0x100;

// The extensions whose code is running on this thread, outermost first. A stack, because an
// extension may call the host, which calls another extension: back() is the innermost one.
thread_local std::vector<CExtension*> t_callers;

// Pops in the destructor, so the stack is right again after a throw too.
struct CallerScope {
    explicit CallerScope(CExtension* e) { t_callers.push_back(e); }
    ~CallerScope() { t_callers.pop_back(); }
};

std::wstring StripLibraryExtension(const std::wstring& name)
{
    for (std::wstring_view ext : {L".dll", L".ocx"}) {
        if (name.size() > ext.size() && EqualsNoCase(std::wstring_view(name).substr(name.size() - ext.size()), ext))
            return name.substr(0, name.size() - ext.size());
    }
    return name;
}

// An event answer as the veto rule reads it.
std::int32_t EventAnswer(const Variant& v)
{
    // The cast keeps the low 32 bits, so an unsigned 0x80000000 becomes the negative kEventVeto.
    // An answer of another type counts as 0, no veto.
    if (v.IsIntegerType())
        return static_cast<std::int32_t>(v.GetUInt());
    return 0;
}

// Reads one typed argument of a list line: "s:text", "i:42" or "b:1". `out` is set only when the
// answer is true; "s:" alone is an empty string.
bool ParseArgument(std::wstring_view field, Variant& out)
{
    if (field.size() < 2 || field[1] != L':')
        return false;
    std::wstring value(field.substr(2));
    switch (field[0]) {
    case L's':
        out = Variant(value);
        return true;
    case L'i':
    case L'b': {
        // Eleven characters are just enough for -2147483648 and far too few to overflow wcstoll,
        // so the range test below sees the true value.
        if (value.empty() || value.size() > 11)
            return false;
        wchar_t* end = nullptr;
        long long n = std::wcstoll(value.c_str(), &end, 10);
        if (*end != 0 || n < INT32_MIN || n > INT32_MAX)
            return false;
        out = field[0] == L'b' ? Variant::FromBool(n != 0) : Variant(static_cast<std::int32_t>(n));
        return true;
    }
    default:
        return false;
    }
}
} // namespace

bool ParseExtensionList(std::string_view bytes, std::vector<ExtensionListEntry>& entries, std::wstring& error)
{
    entries.clear();
    if (bytes.size() > kExtensionListMaxBytes) {
        error = L"the extension list is larger than 64 KiB";
        return false;
    }
    std::wstring text = WideFromUtf8(std::string(bytes));
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t eol = text.find(L'\n', pos);
        std::wstring line = text.substr(pos, eol == std::wstring::npos ? std::wstring::npos : eol - pos);
        // Without a final line feed pos moves past the size to end the loop; with one, a last
        // empty line is still read and skipped as blank.
        pos = eol == std::wstring::npos ? text.size() + 1 : eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        // This search serves the blank and comment test alone; the fields are cut from the
        // untrimmed line, so a keyword must start in the first column.
        std::size_t first = line.find_first_not_of(L" \t");
        if (first == std::wstring::npos || line[first] == L'#')
            continue;
        auto fail = [&](const std::wstring& why) {
            error = L"line " + std::to_wstring(lineNo) + L": " + why;
            entries.clear();
            return false;
        };
        std::vector<std::wstring> fields;
        std::size_t start = 0;
        while (true) {
            std::size_t bar = line.find(L'|', start);
            fields.push_back(line.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
            if (fields.back().size() > kExtensionListMaxFieldChars)
                return fail(L"a field is longer than 1024 characters");
            if (fields.size() > kExtensionListMaxFields)
                return fail(L"too many arguments");
            if (bar == std::wstring::npos)
                break;
            start = bar + 1;
        }
        if (entries.size() == kExtensionListMaxEntries)
            return fail(L"more than 256 entries");
        ExtensionListEntry entry;
        if (fields[0] == L"load" && fields.size() == 2 && !fields[1].empty()) {
            entry.extension = fields[1];
        } else if (fields[0] == L"call" && fields.size() >= 3 && !fields[1].empty() && !fields[2].empty()) {
            entry.kind = ExtensionListEntry::Kind::Call;
            entry.extension = fields[1];
            entry.member = fields[2];
            for (std::size_t i = 3; i < fields.size(); ++i) {
                Variant v;
                if (!ParseArgument(fields[i], v))
                    return fail(L"bad argument \"" + fields[i] + L"\"");
                entry.args.push_back(std::move(v));
            }
        } else if (fields[0] == L"defer" && fields.size() >= 3 && !fields[1].empty()) {
            // A defer entry carries the menu title in `member`; LoadExtensions passes it on as
            // such. The title may be empty, the export names after it may not.
            entry.kind = ExtensionListEntry::Kind::Defer;
            entry.extension = fields[1];
            entry.member = fields[2];
            for (std::size_t i = 3; i < fields.size(); ++i) {
                if (fields[i].empty())
                    return fail(L"an empty export name");
                entry.known.push_back(fields[i]);
            }
        } else {
            return fail(L"expected \"load|<name>\", \"defer|<name>|<menu title>|<exports>\" or "
                        L"\"call|<name>|<export>|<arguments>\"");
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

std::wstring CExtension::ShortName() const
{
    return StripLibraryExtension(m_name);
}

// ---- library extensions

CLibraryExtension::CLibraryExtension(std::wstring storedName, std::unique_ptr<Library> library)
    : CExtension(std::move(storedName)), m_library(std::move(library))
{}

bool CLibraryExtension::HasMember(std::wstring_view member) const
{
    return m_library->GetProcAddress(Utf8FromWide(member).c_str()) != nullptr;
}

bool CLibraryExtension::Call(std::wstring_view member, std::span<const Variant> args, Variant& result)
{
    const std::string name = Utf8FromWide(member);
    // An extension that tells how many arguments an export takes never has it called with another count (a
    // function reading arguments it was not given reads whatever lies there): missing trailing ones are passed as
    // omitted, more than it takes, or a name that is no export, are refused.
    using CountFn = int (*)(const char*);
    if (auto count = reinterpret_cast<CountFn>(m_library->GetProcAddress("QeExportParameterCount"))) {
        const int wanted = count(name.c_str());
        if (wanted < 0 || static_cast<std::size_t>(wanted) < args.size())
            return false;
        // When an export takes 3 and 1 argument was given, two Missing values are added; the exact
        // count goes through unchanged below.
        if (static_cast<std::size_t>(wanted) > args.size()) {
            std::vector<Variant> padded(args.begin(), args.end());
            padded.resize(static_cast<std::size_t>(wanted), Variant::Missing());
            return m_library->CallVariantExport(name.c_str(), padded, result);
        }
    }
    return m_library->CallVariantExport(name.c_str(), args, result);
}

void CLibraryExtension::Init(IExtensionHost* host)
{
    using InitFn = int (*)(IExtensionHost*);
    if (auto fn = reinterpret_cast<InitFn>(m_library->GetProcAddress("Init")))
        fn(host); // answers 1 even when the extension's start-up failed: nothing to read in it
}

void CLibraryExtension::Terminate()
{
    Variant ignored;
    if (HasMember(L"Terminate"))
        m_library->CallVariantExport("Terminate", {}, ignored);
}

// ---- extensions loaded when first needed

CDeferredExtension::CDeferredExtension(CExtensionMng& manager, std::wstring storedName, std::wstring menuTitle,
                                       std::vector<std::wstring> known)
    : CExtension(std::move(storedName)), m_manager(manager), m_known(std::move(known))
{
    // The title may carry entry names after a colon: "Tools:Open,,Close" gives the title "Tools"
    // and the entries "Open" and "Close". Without a colon, find's npos makes substr take the whole
    // text.
    const std::size_t colon = menuTitle.find(L':');
    m_menuTitle = menuTitle.substr(0, colon);
    if (colon == std::wstring::npos)
        return;
    for (std::size_t start = colon + 1;;) {
        const std::size_t comma = menuTitle.find(L',', start);
        if (std::wstring entry = menuTitle.substr(start, comma - start); !entry.empty())
            m_menuEntries.push_back(std::move(entry));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
}

bool CDeferredExtension::HasMember(std::wstring_view member) const
{
    // Once loaded the library itself decides, and m_known no longer counts; after a failed load
    // even the names in m_known answer false. Until then a known name is answered without loading.
    if (m_loaded)
        return m_loaded->HasMember(member);
    if (m_failed)
        return false;
    for (const std::wstring& known : m_known)
        if (known == member)
            return true;
    // Whether it has any other export only the library knows: asking is a use. Loading does not change what the
    // extension is, only when its library comes.
    auto* self = const_cast<CDeferredExtension*>(this);
    return self->Load() && m_loaded->HasMember(member);
}

bool CDeferredExtension::Call(std::wstring_view member, std::span<const Variant> args, Variant& result)
{
    return Load() && m_loaded->Call(member, args, result);
}

void CDeferredExtension::Terminate()
{
    // Never loaded, it was never started either.
    if (m_loaded)
        m_loaded->Terminate();
}

// Ends in one of two lasting states, m_loaded or m_failed, so a load is tried once. Callers reach
// it from HasMember, Call and CExtensionMng::LoadDeferred. On success the order is Init, the
// waiting list calls, then the manager's callback.
bool CDeferredExtension::Load()
{
    if (m_loaded)
        return true;
    if (m_failed)
        return false;
    std::wstring why;
    auto library = Library::Load(Name(), &why);
    if (!library) {
        // Set before the trace and the callback, so that anyone asking this extension from there
        // gets false and not a second attempt.
        m_failed = true;
        m_error = why.empty() ? std::wstring(L"the library did not load") : why;
        m_pendingCalls.clear();
        m_manager.Trace(L"cannot load extension " + Name() + L": " + m_error);
        if (m_manager.m_onDeferredLoad)
            m_manager.m_onDeferredLoad(*this);
        return false;
    }
    // Known as loaded before its Init runs, as an extension loaded at start is: what the Init asks of the host may
    // come back to it.
    m_loaded = std::make_unique<CLibraryExtension>(Name(), std::move(library));
    // The caller named here is this object, not the inner library: the manager's list holds this
    // one, so save pairs registered during Init get the owner that TerminateAll looks for.
    m_manager.InitOnUi(*this, *m_loaded, m_host);
    // exchange empties the list before the first call runs. Each call finds this extension again
    // by name and returns to Load, which answers at once because m_loaded is set.
    for (const ExtensionListEntry& call : std::exchange(m_pendingCalls, {}))
        m_manager.RunListCall(call);
    if (m_manager.m_onDeferredLoad)
        m_manager.m_onDeferredLoad(*this);
    return true;
}

// ---- automation extensions

bool CCOMExtension::HasMember(std::wstring_view member) const
{
    std::wstring name(member);
    DISPID id = DISPID_UNKNOWN;
    return m_object && Succeeded(m_object->GetIDsOfNames(std::span(&name, 1), &id)) && id != DISPID_UNKNOWN;
}

bool CCOMExtension::Call(std::wstring_view member, std::span<const Variant> args, Variant& result)
{
    // Both flags, because the caller does not tell whether the name is a method or a property to
    // read.
    return m_object && QeInvokeArgs(m_object.Get(), DISPATCH_METHOD | DISPATCH_PROPERTYGET, member, &result, args);
}

void CCOMExtension::Init(IExtensionHost*)
{
    Variant ignored;
    if (HasMember(L"Init"))
        Call(L"Init", {}, ignored);
}

void CCOMExtension::Terminate()
{
    Variant ignored;
    if (HasMember(L"Terminate"))
        Call(L"Terminate", {}, ignored);
}

// ---- the host each extension is given

class CExtensionMng::Host : public IExtensionHost {
public:
    Host(CExtensionMng& mng, CExtension& extension) : m_mng(mng), m_extension(extension) {}

    bool SetValue(const wchar_t* name, int, const Variant& value) override
    {
        return name && m_mng.SetValue(name, value);
    }
    Variant GetValue(const wchar_t* name, int) override { return name ? m_mng.GetValue(name) : Variant(); }
    std::int32_t FireMessage(const wchar_t* event, const Variant& argument, int) override
    {
        if (!event)
            return 0;
        // The application is asked first and its veto ends the event before any extension hears
        // it. Then the others are asked; the sender is left out, so an extension does not get its
        // own event back.
        std::int32_t answer = m_mng.m_app.OnExtensionEvent(event, argument);
        if (answer < 0)
            return answer;
        return m_mng.FireEvent(event, argument, &m_extension);
    }
    bool CallFunction(const wchar_t* name, Variant* result, int count, const Variant* args) override
    {
        // A null array is accepted only with count 0; the test for a negative count comes before
        // the cast to size_t, where -1 would become a huge length.
        if (!name || count < 0 || (count > 0 && !args))
            return false;
        return m_mng.CallFunction(name, result, std::span<const Variant>(args, static_cast<std::size_t>(count)));
    }
    std::wstring GetProgramFolder() override { return m_mng.m_app.GetProgramFolder(); }
    std::wstring GetProjectPath() override { return m_mng.m_app.GetProjectPath(); }
    void SetModified(int modified) override
    {
        if (CFrameworkDoc* doc = m_mng.m_app.GetFrameworkDocBase())
            doc->SetModifiedFlag(modified != 0);
    }
    std::wstring GetCatalogFolder() override { return m_mng.m_app.GetCatalogFolder(); }
    bool ShowHelp(std::uint32_t command, std::uintptr_t data) override
    {
        return RunHelpCommand(m_mng.m_app.GetHelp(), command, data);
    }
    void AddDocTemplate(wxDocTemplate* docTemplate) override
    {
        if (IShellGui* gui = m_mng.m_app.GetShellGui())
            gui->AddDocTemplate(m_extension.Name(), docTemplate);
    }
    void RegisterFrame(IRegisteredFrame* frame) override
    {
        // One frame is kept for messages, so a later registration takes the place of an earlier
        // one. HandleMainWindowMessage sends it the private messages.
        m_mng.m_frame = frame;
        if (IShellGui* gui = m_mng.m_app.GetShellGui())
            gui->RegisterFrame(m_extension.Name(), frame);
    }
    void AddToolBar(wxWindow* toolBar, const wchar_t* title, int flags) override
    {
        if (IShellGui* gui = m_mng.m_app.GetShellGui())
            gui->AddToolBar(m_extension.Name(), toolBar, title ? title : L"", flags);
    }
    void ShowExtensionBars(bool show) override
    {
        if (IShellGui* gui = m_mng.m_app.GetShellGui())
            gui->ShowExtensionBars(m_extension.Name(), show);
    }

private:
    CExtensionMng& m_mng;
    CExtension& m_extension;
};

// ---- the manager

CExtensionMng::CExtensionMng(CQeFrameworkAppCore& app) : m_app(app), m_uiThread(std::this_thread::get_id()) {}

CExtensionMng::~CExtensionMng()
{
    // Extensions end first, while the parent windows handed to them still resolve; then those
    // handles are given up.
    TerminateAll();
    for (std::uint32_t h : m_hostHandles)
        HandleTable::Process().Unregister(h);
}

void CExtensionMng::Trace(const std::wstring& text)
{
    ++m_traceCount;
    // Written without a mask test, so these lines appear even when level 0x100 is off.
    trace::Write(kTraceLevel, L"QeShell: " + text);
}

void CExtensionMng::SetUiThread(MessageTarget* mainWindow)
{
    m_uiThread = std::this_thread::get_id();
    m_mainWindow = mainWindow;
}

bool CExtensionMng::OnUiThread() const
{
    return std::this_thread::get_id() == m_uiThread;
}

void CExtensionMng::RunOnUi(const std::function<void()>& fn)
{
    // Runs at once on the UI thread, which also keeps nested calls from waiting for themselves,
    // and on any thread while there is no main window.
    MessageTarget* mainWindow = m_mainWindow.load();
    if (OnUiThread() || !mainWindow) {
        fn();
        return;
    }
    {
        // Registered before sending, because the handler runs only addresses it finds in
        // m_pending. The lock ends with this block: the handler takes it too, and holding it
        // across Send would block both threads.
        std::lock_guard lock(m_pendingLock);
        m_pending.insert(&fn);
    }
    // fn goes over as its address, so it has to stay alive until Send returns, and the entry is
    // removed only then.
    mainWindow->Send(kRunOnUiMessage, 0, reinterpret_cast<LPARAM>(&fn));
    std::lock_guard lock(m_pendingLock);
    m_pending.erase(&fn);
}

bool CExtensionMng::HandleMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == broker::WM_BROKER_CALL) {
        result = 0;
        broker::Broker::HandleTargetMessage(message, wParam, lParam);
        return true;
    }
    if (message == kRunOnUiMessage) {
        // Only calls RunOnUi is waiting for: a posted copy of the number with another value does nothing.
        auto fn = reinterpret_cast<const std::function<void()>*>(lParam);
        bool waiting = false;
        {
            std::lock_guard lock(m_pendingLock);
            waiting = m_pending.contains(fn);
        }
        if (waiting)
            (*fn)();
        result = waiting ? 1 : 0;
        return true;
    }
    if (message >= kFirstFrameMessage && message <= kLastFrameMessage) {
        result = 0;
        if (m_frame)
            result = m_frame->OnFrameMessage(message, wParam, lParam);
        return true;
    }
    return false;
}

// Calls an export on the UI thread with the extension as current caller. A throw is traced and
// becomes false, so it does not pass through the message dispatch or into the calling thread.
bool CExtensionMng::GuardedCall(CExtension& extension, std::wstring_view member, std::span<const Variant> args,
                                Variant& result)
{
    bool ok = false;
    RunOnUi([&] {
        CallerScope scope(&extension);
        try {
            ok = extension.Call(member, args, result);
        } catch (const std::exception& e) {
            Trace(extension.Name() + L": " + std::wstring(member) + L" threw: " + WideFromUtf8(e.what()));
        } catch (...) {
            Trace(extension.Name() + L": " + std::wstring(member) + L" threw");
        }
    });
    return ok;
}

void CExtensionMng::Adopt(std::unique_ptr<CExtension> extension)
{
    Loaded loaded;
    loaded.host = std::make_unique<Host>(*this, *extension);
    loaded.extension = std::move(extension);
    // Taken after the move into loaded; both point to objects on the heap, so they stay valid when
    // m_extensions grows.
    CExtension& e = *loaded.extension;
    IExtensionHost* host = loaded.host.get();
    // In the list before Init runs, so that calls Init makes to the host can find the extension by
    // name.
    m_extensions.push_back(std::move(loaded));
    InitOnUi(e, e, host);
}

// `caller` is the extension on record for what Init registers, `extension` the one started; they
// differ only for a deferred extension, which starts its inner library. An Init that throws is
// traced, and the extension stays in the list.
void CExtensionMng::InitOnUi(CExtension& caller, CExtension& extension, IExtensionHost* host)
{
    RunOnUi([&] {
        CallerScope scope(&caller);
        try {
            extension.Init(host);
        } catch (...) {
            Trace(caller.Name() + L": Init threw");
        }
    });
}

bool CExtensionMng::RunListCall(const ExtensionListEntry& call)
{
    Variant ignored;
    if (CallExtension(call.extension, call.member, call.args, ignored))
        return true;
    Trace(L"start-up call " + call.extension + L"." + call.member + L" failed");
    return false;
}

bool CExtensionMng::LoadExtension(const std::wstring& storedName)
{
    if (FindExtension(storedName)) {
        Trace(L"extension " + storedName + L" is already loaded");
        return false;
    }
    std::wstring why;
    auto library = Library::Load(storedName, &why);
    if (!library) {
        Trace(L"cannot load extension " + storedName + L": " + why);
        return false;
    }
    Adopt(std::make_unique<CLibraryExtension>(storedName, std::move(library)));
    return true;
}

bool CExtensionMng::AddDeferredExtension(const std::wstring& storedName, std::wstring menuTitle,
                                         std::vector<std::wstring> known)
{
    if (FindExtension(storedName)) {
        Trace(L"extension " + storedName + L" is already loaded");
        return false;
    }
    Adopt(std::make_unique<CDeferredExtension>(*this, storedName, std::move(menuTitle), std::move(known)));
    return true;
}

bool CExtensionMng::LoadDeferred(std::wstring_view name)
{
    CExtension* e = FindExtension(name);
    if (auto* deferred = dynamic_cast<CDeferredExtension*>(e)) {
        bool loaded = false;
        RunOnUi([&] { loaded = deferred->Load(); });
        return loaded;
    }
    return e != nullptr;
}

// Takes the pointer by reference so that a refusal leaves the extension with the caller; it is
// moved from only on success. Both names are tested, so "Plot.dll" is refused when "Plot" is
// loaded.
bool CExtensionMng::AddExtension(std::unique_ptr<CExtension>& extension)
{
    if (!extension || FindExtension(extension->Name()) || FindExtension(extension->ShortName()))
        return false;
    Adopt(std::move(extension));
    return true;
}

bool CExtensionMng::LoadExtensions(const std::vector<ExtensionListEntry>& entries)
{
    bool ok = true;
    for (const ExtensionListEntry& entry : entries) {
        if (entry.kind == ExtensionListEntry::Kind::Load) {
            // The call stands before `&& ok`, so the remaining entries are still carried out after
            // a failure.
            ok = LoadExtension(entry.extension) && ok;
            continue;
        }
        if (entry.kind == ExtensionListEntry::Kind::Defer) {
            ok = AddDeferredExtension(entry.extension, entry.member, entry.known) && ok;
            continue;
        }
        // Calls for an extension still waiting are kept for Load, so the list does not force the
        // library in. After a failed load they go to RunListCall, which traces the failure.
        if (auto* deferred = dynamic_cast<CDeferredExtension*>(FindExtension(entry.extension));
            deferred && !deferred->IsLoaded() && !deferred->Failed()) {
            deferred->AddPendingCall(entry);
            continue;
        }
        ok = RunListCall(entry) && ok;
    }
    return ok;
}

bool CExtensionMng::LoadExtensionList(const std::filesystem::path& file)
{
    std::filesystem::path path = file.empty() ? GetProgramFolder() / kExtensionListFile : file;
    std::error_code ec;
    // A missing default list is no fault, and nothing is loaded; a missing file that was named is
    // one.
    if (!std::filesystem::exists(path, ec))
        return file.empty();
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kExtensionListMaxBytes) {
        Trace(L"extension list " + WideFromUtf8(path.string()) + L" is unreadable or larger than 64 KiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<ExtensionListEntry> entries;
    std::wstring error;
    if (!ParseExtensionList(bytes.str(), entries, error)) {
        Trace(L"extension list " + WideFromUtf8(path.string()) + L", " + error);
        return false;
    }
    return LoadExtensions(entries);
}

void CExtensionMng::TerminateAll()
{
    // The last loaded goes first. It stays in the list during its Terminate, so it can still be
    // found by name, and is removed after it.
    while (!m_extensions.empty()) {
        CExtension& e = *m_extensions.back().extension;
        // Its save pairs go first: they name code that Terminate and the unloading take away.
        std::erase_if(m_externalSaves, [&](const ExternalSave& pair) { return pair.owner == &e; });
        RunOnUi([&] {
            CallerScope scope(&e);
            try {
                e.Terminate();
            } catch (...) {
                Trace(e.Name() + L": Terminate threw");
            }
        });
        m_extensions.pop_back();
    }
    m_frame = nullptr;
}

std::vector<std::wstring> CExtensionMng::ExtensionNames() const
{
    std::vector<std::wstring> names;
    for (const Loaded& l : m_extensions)
        names.push_back(l.extension->Name());
    return names;
}

// Matches the stored name or the one without its library ending, without case: "plot" and
// "PLOT.DLL" both find "Plot.dll". The first match in loading order wins; null when there is none.
CExtension* CExtensionMng::FindExtension(std::wstring_view name) const
{
    for (const Loaded& l : m_extensions)
        if (EqualsNoCase(l.extension->Name(), name) || EqualsNoCase(l.extension->ShortName(), name))
            return l.extension.get();
    return nullptr;
}

bool CExtensionMng::CallExtension(std::wstring_view extension, std::wstring_view member, std::span<const Variant> args,
                                  Variant& result)
{
    CExtension* e = FindExtension(extension);
    return e && GuardedCall(*e, member, args, result);
}

std::int32_t CExtensionMng::FireEvent(std::wstring_view event, const Variant& argument, const CExtension* sender)
{
    if (event.empty())
        return 0;
    if (!OnUiThread() && m_mainWindow) {
        std::int32_t answer = 0;
        // The whole event moves over in one step; the inner FireEvent is then on the UI thread and
        // goes past this branch.
        RunOnUi([&] { answer = FireEvent(event, argument, sender); });
        return answer;
    }
    std::wstring member = L"OnMessage_" + std::wstring(event);
    // "OnMessage_" has ten characters, so index 10 is the first of the event, which is not empty
    // here: "refactoring" becomes "OnMessage_Refactoring".
    member[10] = static_cast<wchar_t>(std::towupper(member[10]));
    // A copy: a handler may load or add extensions.
    std::vector<CExtension*> targets;
    for (const Loaded& l : m_extensions)
        if (l.extension.get() != sender)
            targets.push_back(l.extension.get());
    for (CExtension* e : targets) {
        // Asking a deferred extension for a handler outside its known exports loads its library,
        // so an event can be what brings it in.
        if (!e->HasMember(member))
            continue;
        Variant answer;
        if (!GuardedCall(*e, member, std::span(&argument, 1), answer))
            continue; // counts as 0; a throw has been traced
        std::int32_t value = EventAnswer(answer);
        // The first veto ends the round and the remaining extensions are not asked; zero and
        // positive answers are passed over.
        if (value < 0)
            return value;
    }
    return 0;
}

std::int32_t CExtensionMng::FireRefactoring(const std::wstring& kind, const std::wstring& oldName,
                                            const std::wstring& newName)
{
    return FireEvent(L"refactoring", Variant(kind + L"," + oldName + L"," + newName));
}

std::int32_t CExtensionMng::FireValidateTasks(std::span<const std::int32_t> periods)
{
    std::vector<Variant> elements(periods.begin(), periods.end());
    return FireEvent(L"validateTasks", Variant::FromArray(SafeArray(VT_VARIANT, std::move(elements))));
}

void CExtensionMng::FireOnLoad(const std::wstring& projectPath)
{
    Variant path(projectPath), ignored;
    for (const Loaded& l : m_extensions)
        if (l.extension->HasMember(L"OnLoad"))
            GuardedCall(*l.extension, L"OnLoad", std::span(&path, 1), ignored);
}

void CExtensionMng::FireOnClose()
{
    Variant ignored;
    for (const Loaded& l : m_extensions) {
        // An extension never loaded saw no project open: nothing to close, and no reason to load it now.
        const auto* deferred = dynamic_cast<const CDeferredExtension*>(l.extension.get());
        if ((!deferred || deferred->IsLoaded()) && l.extension->HasMember(L"OnClose"))
            GuardedCall(*l.extension, L"OnClose", {}, ignored);
    }
}

IDispatch* CExtensionMng::Automation()
{
    // Set before the attempt, so a failed creation is not repeated; from then on the answer stays
    // null.
    if (!m_automationAsked) {
        m_automationAsked = true;
        void* out = nullptr;
        if (Succeeded(m_app.CreateAutomationObject(L"QePlc.QeCommand", IID_IDispatch, &out)) && out)
            m_automation = RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(out));
    }
    return m_automation.Get();
}

// Picks the target by what stands before the first dot: "extfunct" the program's export table,
// "dravonix" the automation object, otherwise an extension of that name, and last a registered
// host function. The fixed prefixes come first, so an extension with one of those names is not
// reachable here.
bool CExtensionMng::CallFunction(std::wstring_view name, Variant* result, std::span<const Variant> args)
{
    if (args.size() > kMaxVariantArgs)
        return false;
    Variant answer;
    bool ok = false;
    std::size_t dot = name.find(L'.');
    std::wstring_view prefix = dot == std::wstring_view::npos ? std::wstring_view() : name.substr(0, dot);
    std::wstring_view member = dot == std::wstring_view::npos ? name : name.substr(dot + 1);
    // Stops throws from the targets outside the extensions, as GuardedCall does for extensions; it
    // does not change threads, so they run on the caller's.
    auto guarded = [&](auto&& call) {
        try {
            ok = call();
        } catch (const std::exception& e) {
            Trace(std::wstring(name) + L" threw: " + WideFromUtf8(e.what()));
            ok = false;
        } catch (...) {
            Trace(std::wstring(name) + L" threw");
            ok = false;
        }
    };
    if (EqualsNoCase(prefix, L"extfunct")) {
        guarded([&] { return ExportTable::Program().Call(member, args, answer); });
    } else if (EqualsNoCase(prefix, L"dravonix")) {
        IDispatch* automation = Automation();
        if (!automation)
            return false;
        std::uint16_t flags = DISPATCH_METHOD;
        std::wstring_view target = member;
        // A prefix turns the call into a property access: "dravonix.get_Name" reads Name,
        // "dravonix.put_Name" writes it, and "dravonix.Name" calls it as a method.
        if (member.starts_with(L"get_")) {
            flags = DISPATCH_PROPERTYGET;
            target = member.substr(4);
        } else if (member.starts_with(L"put_")) {
            flags = DISPATCH_PROPERTYPUT;
            target = member.substr(4);
        }
        guarded([&] { return QeInvokeArgs(automation, flags, target, &answer, args); });
    } else if (CExtension* e = prefix.empty() ? nullptr : FindExtension(prefix)) {
        if (!e->HasMember(member))
            return false;
        ok = GuardedCall(*e, member, args, answer);
    } else {
        // Looked up by the whole name, dot included, in lower case as RegisterHostFunction stored
        // it.
        auto it = m_hostFunctions.find(LowerCase(name));
        if (it == m_hostFunctions.end())
            return false;
        guarded([&] { return it->second(args, answer); });
    }
    // The caller's result is written only on success, so a failed call leaves it as it was.
    if (ok && result)
        *result = std::move(answer);
    return ok;
}

void CExtensionMng::RegisterHostFunction(std::wstring name, HostFunction function)
{
    m_hostFunctions[LowerCase(name)] = std::move(function);
}

// Chooses the store by name and state: "$$" names stay in the process, other names go to the open
// document, or to m_memoryValues until AdoptMemoryValues hands them to one. GetValue has to keep
// the same order, or a value would be looked for where it was not put.
bool CExtensionMng::SetValue(std::wstring_view name, const Variant& value)
{
    if (name.empty())
        return false;
    if (name.starts_with(L"$$")) {
        m_processValues[std::wstring(name)] = value;
        return true;
    }
    if (CFrameworkDoc* doc = m_app.GetFrameworkDocBase())
        return doc->SetNamedValue(std::wstring(name), value);
    m_memoryValues[std::wstring(name)] = value;
    if (m_memoryValueHandler)
        m_memoryValueHandler();
    return true;
}

Variant CExtensionMng::GetValue(std::wstring_view name) const
{
    if (name.starts_with(L"$$")) {
        auto it = m_processValues.find(name);
        return it == m_processValues.end() ? Variant() : it->second;
    }
    if (CFrameworkDoc* doc = m_app.GetFrameworkDocBase())
        return doc->GetNamedValue(std::wstring(name));
    auto it = m_memoryValues.find(name);
    return it == m_memoryValues.end() ? Variant() : it->second;
}

void CExtensionMng::AdoptMemoryValues(CFrameworkDoc& doc)
{
    for (const auto& [name, value] : m_memoryValues)
        doc.SetNamedValue(name, value);
    // Cleared so that these values do not go into the next document as well.
    m_memoryValues.clear();
}

void CExtensionMng::RegisterWindowFactory(std::wstring name, WindowFactory factory)
{
    m_windowFactories[std::move(name)] = std::move(factory);
}

// Null covers an unknown name, a factory that refused or threw, and also a window that was
// accepted while no document is open. The window is noted in m_windows only after acceptance.
CFrameworkDoc* CExtensionMng::CreateFrameworkWindow(const std::wstring& name, const Variant& argument)
{
    auto it = m_windowFactories.find(name);
    if (it == m_windowFactories.end())
        return nullptr;
    bool accepted = false;
    try {
        accepted = it->second(argument);
    } catch (...) {
        Trace(L"framework window " + name + L" threw");
    }
    if (!accepted)
        return nullptr;
    m_windows.push_back({name, VariantToText(argument)});
    return m_app.GetFrameworkDocBase();
}

// ---- handles

void* CExtensionMng::ResolveAnswer(const Variant& answer, std::wstring_view module, std::wstring_view kind,
                                   std::wstring_view what)
{
    void* object = nullptr;
    // The range test comes before the cast: 0x100000005 cut to 32 bits would become 5 and might
    // resolve to an unrelated object. Zero is no handle.
    if (answer.IsIntegerType() && answer.GetUInt() != 0 && answer.GetUInt() <= UINT32_MAX)
        object = HandleTable::Process().Resolve(static_cast<Handle32>(answer.GetUInt()), module, kind);
    if (!object)
        Trace(std::wstring(module) + L": " + std::wstring(what) + L" answered no " + std::wstring(kind) + L" handle (" +
              VarTypeName(answer.Type()) + L" " + VariantToText(answer) + L")");
    return object;
}

void* CExtensionMng::GetExtensionPane(std::wstring_view extension, std::wstring_view exportName, void* parent)
{
    CExtension* e = FindExtension(extension);
    if (!e)
        return nullptr;
    Handle32 parentHandle = HandleTable::Process().Register(parent, kHostModule, kKindWindow);
    m_hostHandles.push_back(parentHandle);
    Variant arg = Variant::FromUInt(VT_UINT, parentHandle), answer;
    // Drops whatever a failed call left in the answer, so that it cannot be resolved as a handle;
    // ResolveAnswer then traces and gives null.
    if (!GuardedCall(*e, exportName, std::span(&arg, 1), answer))
        answer.Clear();
    return ResolveAnswer(answer, e->Name(), kKindWindow, exportName);
}

void* CExtensionMng::GetExtensionMenu(std::wstring_view extension)
{
    CExtension* e = FindExtension(extension);
    if (!e)
        return nullptr;
    Variant answer;
    if (!GuardedCall(*e, L"GetMainMenubar", {}, answer))
        answer.Clear();
    return ResolveAnswer(answer, e->Name(), kKindMenu, L"GetMainMenubar");
}

CExtension* CExtensionMng::CurrentCaller() const
{
    // Null outside of any extension call, and also on a thread an extension started itself, as the
    // stack belongs to the thread.
    return t_callers.empty() ? nullptr : t_callers.back();
}

// Registers the pair for the extension whose code is calling now; without one there is no module
// to check the handles against. Both handles must resolve before anything is stored.
bool CExtensionMng::AddExternalPrjSaveFunc(const Variant& save, const Variant& needsSave)
{
    CExtension* caller = CurrentCaller();
    if (!caller) {
        Trace(L"AddExternalPrjSaveFunc called from outside an extension");
        return false;
    }
    void* s = ResolveAnswer(save, caller->Name(), kKindBoolFunction, L"the save function");
    void* n = s ? ResolveAnswer(needsSave, caller->Name(), kKindBoolFunction, L"the needs-save function") : nullptr;
    if (!s || !n)
        return false;
    // Captures the handle and module name, not the function pointer, and resolves at each call:
    // once the handle no longer resolves, the answer is false instead of a jump into unloaded
    // code.
    auto bySlot = [module = caller->Name()](Handle32 handle) {
        return [module, handle] {
            auto* function = reinterpret_cast<BoolFunction>(
                HandleTable::Process().Resolve(handle, module, kKindBoolFunction));
            return function && function();
        };
    };
    AddExternalSave(caller, bySlot(static_cast<Handle32>(needsSave.GetUInt())),
                    bySlot(static_cast<Handle32>(save.GetUInt())));
    return true;
}

void CExtensionMng::AddExternalSave(const CExtension* owner, std::function<bool()> needsSave,
                                    std::function<bool()> save)
{
    m_externalSaves.push_back({owner, std::move(needsSave), std::move(save)});
}

// An empty function or a throw gives false, which for a needs-save query means nothing to save and
// for a save means it failed.
bool CExtensionMng::CallExternal(const std::function<bool()>& function, const wchar_t* what)
{
    bool answer = false;
    if (!function)
        return false;
    RunOnUi([&] {
        try {
            answer = function();
        } catch (...) {
            Trace(std::wstring(L"an external project's ") + what + L" threw");
        }
    });
    return answer;
}

bool CExtensionMng::AnyExternalNeedsSave()
{
    // A copy: a query may register or an extension go meanwhile.
    const std::vector<ExternalSave> pairs = m_externalSaves;
    for (const ExternalSave& pair : pairs)
        if (CallExternal(pair.needsSave, L"needs-save query"))
            return true;
    return false;
}

// Goes on after a failed save, so the other projects still get theirs. False when at least one
// project needed saving and its save did not succeed; true with nothing to save.
bool CExtensionMng::SaveExternalProjects()
{
    bool ok = true;
    const std::vector<ExternalSave> pairs = m_externalSaves;
    for (const ExternalSave& pair : pairs)
        if (CallExternal(pair.needsSave, L"needs-save query") && !CallExternal(pair.save, L"save"))
            ok = false;
    return ok;
}
} // namespace qe::shell
