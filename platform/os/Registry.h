#pragma once
// The registry hive: keys under HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER with string values,
// kept as an INI file with one section per key path ("HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32") and one
// line per value ("@" is the default value). Used for class registration (ProgID, InprocServer32,
// LocalServer32), the catalogue folder of "REG:" texts and the file-type keys.
//
// Two files make one hive: the user's file (`registry.ini` in Profile::ConfigFolder()), which takes every write,
// and a read-only file beside the program that the build writes with our in-process servers. Reads look in the
// user's file first, then in the program's. Deleting a tree removes it from the user's file only, so the
// program's entries stay visible. Key and value names compare without case.
//
// Limits of the reader: a hive file above kRegMaxFileBytes is not read (an empty hive, and writes to it are
// refused); key paths above kRegMaxPathChars, key or value names above kRegMaxNameChars and values above
// kRegMaxValueChars are refused on write and ignored on read.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Profile.h"

namespace qe {
enum class RegRoot { ClassesRoot, LocalMachine, CurrentUser };

inline constexpr std::size_t kRegMaxFileBytes = 16u << 20;
inline constexpr std::size_t kRegMaxPathChars = 1024;
inline constexpr std::size_t kRegMaxNameChars = 255;
inline constexpr std::size_t kRegMaxValueChars = 16383;

// "HKEY_CLASSES_ROOT" and so on.
std::wstring_view RegRootName(RegRoot root);

class RegistryHive {
public:
    // A hive over explicit files (tests); an empty programFile means no read-only part.
    explicit RegistryHive(std::filesystem::path userFile, std::filesystem::path programFile = {});
    // A hive whose read-only part is the given text and which takes no writes.
    static std::unique_ptr<RegistryHive> FromText(std::string_view programHiveText);

    // The process's hive: the user's file in the configuration folder, the program's beside the executable.
    static RegistryHive& Process();
    static std::filesystem::path DefaultUserFile();
    static std::filesystem::path DefaultProgramFile();

    const std::filesystem::path& UserFile() const { return m_userFile; }

    // Creates the key (and the keys above it). False when the path is not a valid key path or the write fails.
    bool CreateKey(RegRoot root, std::wstring_view path);
    bool KeyExists(RegRoot root, std::wstring_view path);
    // A string value; an empty name is the default value. Nullopt when the key or the value is missing.
    std::optional<std::wstring> GetString(RegRoot root, std::wstring_view path, std::wstring_view name = {});
    // Creates the key when needed.
    bool SetString(RegRoot root, std::wstring_view path, std::wstring_view name, std::wstring_view value);
    // False when the user's part does not hold the value (values of the program's part cannot be deleted).
    bool DeleteValue(RegRoot root, std::wstring_view path, std::wstring_view name);
    // Removes the key and every key below it from the user's part. False only when the write fails.
    bool DeleteTree(RegRoot root, std::wstring_view path);
    // Names of the keys directly below, from both parts, each once, sorted without case.
    std::vector<std::wstring> SubKeys(RegRoot root, std::wstring_view path);

private:
    RegistryHive() = default;
    // The section name of a key, or nullopt for a path that is no valid key path.
    static std::optional<std::wstring> SectionOf(RegRoot root, std::wstring_view path);
    bool UserUsable() const;
    const IniFile* ProgramPart();

    std::filesystem::path m_userFile;
    std::unique_ptr<Profile> m_user;
    std::filesystem::path m_programFile;
    std::mutex m_programLock;
    std::optional<IniFile> m_program; // read once: the program's part does not change while it runs
    bool m_programRead = false;
};
} // namespace qe
