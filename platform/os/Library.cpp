/*
 * Turns stored library and program names into files of this platform, loads libraries with dlopen
 * and calls functions that take and return Variants. Names are split, given their platform form
 * and then resolved against the program folder; Library::Load adds the system search for bare
 * names. Exports found in a library and functions listed in ExportTable both end in
 * CallVariantFunction, which picks the call by argument count. Nothing there can check a
 * function's real signature, so the count given by the caller or at registration has to be right.
 */
#include "os/Library.h"
#include "os/NoCase.h"

#include <dlfcn.h>

#include "os/ProgramFolder.h"
#include "os/Utf8.h"

namespace qe {
namespace {
// Splits "dir/name.ext" into ("dir/", "name", ".ext") after unifying the separators.
void SplitStored(std::wstring_view stored, std::wstring& folder, std::wstring& stem, std::wstring& ext)
{
    std::wstring s(stored);
    for (auto& c : s)
        if (c == L'\\')
            c = L'/';
    size_t slash = s.rfind(L'/');
    folder = slash == std::wstring::npos ? L"" : s.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? s : s.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    // A dot at the very start belongs to the name, so ".abc" has no extension. Only the last dot
    // splits: "a.b.dll" gives "a.b" and ".dll".
    if (dot == std::wstring::npos || dot == 0) {
        stem = name;
        ext.clear();
    } else {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
}

// Relative names are taken from the program folder, so the result does not depend on the current
// directory.
std::filesystem::path Resolve(const std::wstring& mapped)
{
    std::filesystem::path p = PathFromWide(mapped);
    if (p.is_absolute())
        return p;
    return GetProgramFolder() / p;
}

// Builds the function type from the index pack, one Variant parameter for each index: two indices
// give Variant (*)(Variant, Variant). The arguments are copied out of the span into by-value
// parameters, so the callee cannot alter the caller's values.
template <size_t... I>
Variant CallWith(void* fn, [[maybe_unused]] std::span<const Variant> args, std::index_sequence<I...>)
{
    using Fn = Variant (*)(decltype((void)I, Variant())...);
    return reinterpret_cast<Fn>(fn)(args[I]...);
}
} // namespace

std::wstring MapLibraryName(std::wstring_view storedName)
{
    std::wstring folder, stem, ext;
    SplitStored(storedName, folder, stem, ext);
    std::wstring e = LowerCase(ext);
    // Only the extension is compared without case; the stem keeps its spelling, which matters on a
    // case-sensitive file system. "Sub\Foo.DLL" becomes "Sub/libFoo.so", while "libFoo.so" passes
    // unchanged.
    if (e.empty() || e == L".dll" || e == L".ocx")
        return folder + L"lib" + stem + L".so";
    return folder + stem + ext;
}

std::wstring MapProgramName(std::wstring_view storedName)
{
    std::wstring folder, stem, ext;
    SplitStored(storedName, folder, stem, ext);
    if (LowerCase(ext) == L".exe")
        return folder + stem;
    return folder + stem + ext;
}

std::filesystem::path ResolveLibraryPath(std::wstring_view storedName)
{
    return Resolve(MapLibraryName(storedName));
}

std::filesystem::path ResolveProgramPath(std::wstring_view storedName)
{
    return Resolve(MapProgramName(storedName));
}

Library::~Library()
{
    if (m_handle)
        dlclose(m_handle);
}

std::unique_ptr<Library> Library::LoadFile(const std::filesystem::path& file, std::wstring* error)
{
    // Clears any earlier loader error, so the text read after a failure belongs to this load.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, not in the
    // middle of a later call. RTLD_LOCAL keeps the library's symbols from satisfying those of
    // libraries loaded later.
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error) {
            const char* why = dlerror();
            *error = why ? WideFromUtf8(why) : L"cannot load " + WideFromPath(file);
        }
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(h, file));
}

std::unique_ptr<Library> Library::Load(std::wstring_view storedName, std::wstring* error)
{
    std::wstring mapped = MapLibraryName(storedName);
    std::filesystem::path inProgramFolder = Resolve(mapped);
    std::error_code ec;
    bool hasFolder = mapped.find(L'/') != std::wstring::npos;
    // A name with a folder names one place, so it is not searched for elsewhere even if the file
    // is absent. The error_code form of exists keeps a failed check from throwing; it then counts
    // as not found.
    if (hasFolder || std::filesystem::exists(inProgramFolder, ec))
        return LoadFile(inProgramFolder, error);
    // Not beside the program: the system's search path, as a bare name.
    return LoadFile(PathFromWide(mapped), error);
}

void* Library::GetProcAddress(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

bool Library::CallVariantExport(const char* name, std::span<const Variant> args, Variant& result) const
{
    void* fn = GetProcAddress(name);
    return fn && CallVariantFunction(fn, args, result);
}

// The argument count is known only at run time but the function type must be fixed at compile
// time, hence one case for each count. Raising kMaxVariantArgs needs a matching case here. When
// false is returned, result is untouched.
bool CallVariantFunction(void* fn, std::span<const Variant> args, Variant& result)
{
    if (!fn)
        return false;
    switch (args.size()) {
    case 0:
        result = CallWith(fn, args, std::make_index_sequence<0>());
        return true;
    case 1:
        result = CallWith(fn, args, std::make_index_sequence<1>());
        return true;
    case 2:
        result = CallWith(fn, args, std::make_index_sequence<2>());
        return true;
    case 3:
        result = CallWith(fn, args, std::make_index_sequence<3>());
        return true;
    case 4:
        result = CallWith(fn, args, std::make_index_sequence<4>());
        return true;
    case 5:
        result = CallWith(fn, args, std::make_index_sequence<5>());
        return true;
    case 6:
        result = CallWith(fn, args, std::make_index_sequence<6>());
        return true;
    case 7:
        result = CallWith(fn, args, std::make_index_sequence<7>());
        return true;
    case 8:
        result = CallWith(fn, args, std::make_index_sequence<8>());
        return true;
    default:
        return false;
    }
}

ExportTable& ExportTable::Program()
{
    // Created on first use, so registrars that run during static initialisation in other source
    // files find a ready table whatever their order.
    static ExportTable table;
    return table;
}

void ExportTable::Add(std::wstring name, void* function, int argCount)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Adding a name again replaces its function and count.
    m_entries[std::move(name)] = Entry{function, argCount};
}

const ExportTable::Entry* ExportTable::Find(std::wstring_view name) const
{
    static constexpr std::wstring_view kPrefix = L"extfunct.";
    if (name.substr(0, kPrefix.size()) == kPrefix)
        name.remove_prefix(kPrefix.size());
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find(name);
    // Map nodes do not move when others are added, so the pointer stays good after the lock is
    // released.
    return it == m_entries.end() ? nullptr : &it->second; // entries are never removed
}

bool ExportTable::Call(std::wstring_view name, std::span<const Variant> args, Variant& result) const
{
    const Entry* e = Find(name);
    if (!e || args.size() > static_cast<size_t>(e->argCount) || e->argCount > static_cast<int>(kMaxVariantArgs))
        return false;
    // Pads to the full parameter count, since the function reads them all: one argument for a
    // function of three is followed by two Missing values. Find has released the lock by now, so
    // the called function may use the table itself.
    std::vector<Variant> full(args.begin(), args.end());
    full.resize(static_cast<size_t>(e->argCount), Variant::Missing());
    return CallVariantFunction(e->function, full, result);
}
} // namespace qe
