#pragma once
// Libraries and programs by the names the system stores ("QeCoreStrings.dll", "Dravonixc.exe"): one mapping
// rule to the files of this platform, loading with dlopen, and calls of plain exports that take and return
// Variants by value.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "os/Variant.h"

namespace qe {
// "X.dll" (also ".ocx", or no extension) -> "libX.so"; "X.exe" -> "X"; other names unchanged. Folders in the
// name are kept, with "\" turned into "/". The stored name is data; only this function knows the file name.
std::wstring MapLibraryName(std::wstring_view storedName);
std::wstring MapProgramName(std::wstring_view storedName);
// The file a stored library name stands for: relative names resolve against the program folder.
std::filesystem::path ResolveLibraryPath(std::wstring_view storedName);
std::filesystem::path ResolveProgramPath(std::wstring_view storedName);

// Unloads on destruction: objects, functions and texts obtained from the library must not outlive it.
class Library {
public:
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads by stored name (see MapLibraryName); a name without folder that is not in the program folder is
    // looked up the system's way. Null on failure, with the loader's reason in *error.
    static std::unique_ptr<Library> Load(std::wstring_view storedName, std::wstring* error = nullptr);
    // Loads an exact file.
    static std::unique_ptr<Library> LoadFile(const std::filesystem::path& file, std::wstring* error = nullptr);

    // Address of an extern "C" export, or null.
    void* GetProcAddress(const char* name) const;
    const std::filesystem::path& File() const { return m_file; }

    // Calls an export of the Variant form `Variant f(Variant, ...)` with args.size() arguments (at most
    // kMaxVariantArgs). False when the export is missing or there are too many arguments.
    bool CallVariantExport(const char* name, std::span<const Variant> args, Variant& result) const;

private:
    Library(void* handle, std::filesystem::path file) : m_handle(handle), m_file(std::move(file)) {}
    void* m_handle;
    std::filesystem::path m_file;
};

inline constexpr size_t kMaxVariantArgs = 8;

// Calls fn as `Variant fn(Variant ... x args.size())`. The caller vouches that fn has that many parameters.
bool CallVariantFunction(void* fn, std::span<const Variant> args, Variant& result);

// Functions the program itself offers to extensions by name ("extfunct.GetUseLastPort"). They are listed
// explicitly, so nothing depends on the executable exporting its symbols.
class ExportTable {
public:
    struct Entry {
        void* function = nullptr;
        int argCount = 0; // parameters of the Variant form
    };
    static ExportTable& Program();

    void Add(std::wstring name, void* function, int argCount);
    // By bare name or with the "extfunct." prefix; null when unknown.
    const Entry* Find(std::wstring_view name) const;
    // Calls a listed function of the Variant form. Missing trailing arguments are passed as omitted
    // (VT_ERROR DISP_E_PARAMNOTFOUND); more arguments than parameters, or an unknown name, answer false.
    bool Call(std::wstring_view name, std::span<const Variant> args, Variant& result) const;

private:
    mutable std::mutex m_lock;
    std::map<std::wstring, Entry, std::less<>> m_entries;
};

// Lists a function in the program's table at start-up: QE_PROGRAM_EXPORT(GetUseLastPort, 0);
struct ExportRegistrar {
    ExportRegistrar(const wchar_t* name, void* function, int argCount)
    {
        ExportTable::Program().Add(name, function, argCount);
    }
};
#define QE_PROGRAM_EXPORT(fn, argCount)                                                                                \
    static const ::qe::ExportRegistrar qeExportRegistrar_##fn(L## #fn, reinterpret_cast<void*>(&fn), argCount)
} // namespace qe
