/*
 * Keeps registry keys as INI section names and their string values as INI entries. Public calls
 * turn root and path into a section name through SectionOf, which refuses malformed paths, and
 * then use two sources: the user's Profile, when UserUsable allows it, and the program's IniFile
 * from ProgramPart, loaded once under its own lock. Value lookups try the user's source first,
 * listings merge both, and changes go to the user's alone. Key existence and subkeys are worked
 * out from section name prefixes, so a parent key needs no section of its own.
 */
#include "os/Registry.h"

#include <sys/stat.h>

#include <algorithm>

#include "os/NoCase.h"
#include "os/ProgramFolder.h"

namespace qe {
namespace {
constexpr std::wstring_view kDefaultValueName = L"@";

std::wstring ValueKey(std::wstring_view name)
{
    return name.empty() ? std::wstring(kDefaultValueName) : std::wstring(name);
}

// A value name must survive as an INI key: no '=', no line break, no leading '[', ';' or '#'.
bool IsValidValueName(std::wstring_view name)
{
    if (name.size() > kRegMaxNameChars)
        return false;
    // The empty name is stored as "@" by ValueKey; returning here also keeps front() and back()
    // below off an empty view.
    if (name.empty())
        return true;
    for (wchar_t c : name)
        if (c < 0x20 || c == L'=')
            return false;
    return name.front() != L'[' && name.front() != L';' && name.front() != L'#' && name.front() != L' ' &&
           name.back() != L' ';
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// One component of a key path: not empty, no edge blanks (the INI reader trims them), no control characters,
// no ']' (it would end the section header early on reading).
bool IsValidKeyName(std::wstring_view part)
{
    if (part.empty() || part.size() > kRegMaxNameChars || part.front() == L' ' || part.back() == L' ')
        return false;
    for (wchar_t c : part)
        if (c < 0x20 || c == L']')
            return false;
    return true;
}

// Every component after the root valid: sections a hand-edited file holds otherwise are passed over.
bool IsValidBelowRoot(std::wstring_view section)
{
    size_t start = section.find(L'\\');
    if (start == std::wstring_view::npos)
        return true;
    // This length includes the root name and its backslash, up to 19 characters, whereas SectionOf
    // measures the path alone, so the limit is wider here.
    if (section.size() > kRegMaxPathChars + 32)
        return false;
    // The bound is <= so that a trailing backslash yields a last, empty component, which is
    // refused: in "R\A\" the second round starts at 4, the size, and finds nothing.
    for (++start; start <= section.size();) {
        size_t end = std::min(section.find(L'\\', start), section.size());
        if (!IsValidKeyName(section.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool FileTooLarge(const std::filesystem::path& file)
{
    // A file that stat cannot reach does not count as too large, so a missing user file does not
    // block the first write.
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kRegMaxFileBytes;
}

// Subkey names below `prefix` (a section name with a trailing '\') among the sections, added to `names`
// unless present already.
void CollectSubKeys(const std::vector<std::wstring>& sections, std::wstring_view prefix,
                    std::vector<std::wstring>& names)
{
    for (const auto& section : sections) {
        if (section.size() <= prefix.size() || !StartsWithNoCase(section, prefix) || !IsValidBelowRoot(section))
            continue;
        // With the prefix "HKEY_CLASSES_ROOT\CLSID\", the section
        // "HKEY_CLASSES_ROOT\CLSID\{1}\InprocServer32" gives "{1}", even if "{1}" has no section
        // itself.
        std::wstring_view rest = std::wstring_view(section).substr(prefix.size());
        std::wstring_view name = rest.substr(0, rest.find(L'\\'));
        if (name.empty())
            continue;
        bool seen = std::any_of(names.begin(), names.end(), [&](const auto& n) { return EqualsNoCase(n, name); });
        if (!seen)
            names.emplace_back(name);
    }
}
} // namespace

std::wstring_view RegRootName(RegRoot root)
{
    switch (root) {
    case RegRoot::ClassesRoot:
        return L"HKEY_CLASSES_ROOT";
    case RegRoot::LocalMachine:
        return L"HKEY_LOCAL_MACHINE";
    case RegRoot::CurrentUser:
        return L"HKEY_CURRENT_USER";
    }
    return L"";
}

RegistryHive::RegistryHive(std::filesystem::path userFile, std::filesystem::path programFile)
    : m_userFile(std::move(userFile)), m_programFile(std::move(programFile))
{
    // Without a user file m_user stays null, and UserUsable then turns writes away.
    if (!m_userFile.empty())
        m_user = std::make_unique<Profile>(m_userFile);
}

std::unique_ptr<RegistryHive> RegistryHive::FromText(std::string_view programHiveText)
{
    // make_unique cannot reach the private constructor. Setting m_programRead keeps ProgramPart
    // from replacing the parsed text with a file load; text over the limit leaves the hive empty.
    std::unique_ptr<RegistryHive> hive(new RegistryHive());
    if (programHiveText.size() <= kRegMaxFileBytes)
        hive->m_program = IniFile::Parse(programHiveText, true);
    hive->m_programRead = true;
    return hive;
}

RegistryHive& RegistryHive::Process()
{
    static RegistryHive hive(DefaultUserFile(), DefaultProgramFile());
    return hive;
}

std::filesystem::path RegistryHive::DefaultUserFile()
{
    return Profile::ConfigFolder() / "registry.ini";
}

std::filesystem::path RegistryHive::DefaultProgramFile()
{
    return GetProgramFolder() / "registry.ini";
}

// Backslashes at either end are dropped, so "\CLSID\X\" under ClassesRoot becomes
// "HKEY_CLASSES_ROOT\CLSID\X". A doubled backslash inside the path makes an empty component and
// gives nullopt, while an empty path names the root itself.
std::optional<std::wstring> RegistryHive::SectionOf(RegRoot root, std::wstring_view path)
{
    while (!path.empty() && path.front() == L'\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    if (path.size() > kRegMaxPathChars)
        return std::nullopt;
    std::wstring section(RegRootName(root));
    if (path.empty())
        return section;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (!IsValidKeyName(path.substr(start, end - start)))
            return std::nullopt;
        start = end + 1;
    }
    section += L'\\';
    section += path;
    return section;
}

bool RegistryHive::UserUsable() const
{
    return m_user && !FileTooLarge(m_userFile);
}

const IniFile* RegistryHive::ProgramPart()
{
    std::lock_guard<std::mutex> lock(m_programLock);
    if (!m_programRead) {
        // Set before loading, so a missing or oversized file is not tried again. m_program does
        // not change afterwards, which lets callers use the returned pointer without the lock.
        m_programRead = true;
        if (!m_programFile.empty() && !FileTooLarge(m_programFile))
            m_program = IniFile::Load(m_programFile, true);
    }
    return m_program ? &*m_program : nullptr;
}

bool RegistryHive::CreateKey(RegRoot root, std::wstring_view path)
{
    auto section = SectionOf(root, path);
    if (!section || !UserUsable())
        return false;
    return m_user->Update([&](IniFile& ini) {
        // An existing section must stop here: the placeholder steps below would overwrite its
        // default value and then delete it.
        if (ini.FindSection(*section))
            return false;
        // IniFile makes a section with its first value; the placeholder goes again at once.
        ini.SetValue(*section, kDefaultValueName, L"");
        ini.DeleteKey(*section, kDefaultValueName);
        return true;
    });
}

bool RegistryHive::KeyExists(RegRoot root, std::wstring_view path)
{
    auto section = SectionOf(root, path);
    if (!section)
        return false;
    // A key also exists when only a deeper one has a section. The backslash in the prefix keeps
    // "CLSIDs" from counting as a child of "CLSID".
    std::wstring prefix = *section + L'\\';
    auto holds = [&](const std::vector<std::wstring>& sections) {
        return std::any_of(sections.begin(), sections.end(), [&](const std::wstring& s) {
            return (EqualsNoCase(s, *section) || StartsWithNoCase(s, prefix)) && IsValidBelowRoot(s);
        });
    };
    if (UserUsable() && holds(m_user->SectionNames()))
        return true;
    const IniFile* program = ProgramPart();
    return program && holds(program->SectionNames());
}

std::optional<std::wstring> RegistryHive::GetString(RegRoot root, std::wstring_view path, std::wstring_view name)
{
    auto section = SectionOf(root, path);
    if (!section || !IsValidValueName(name))
        return std::nullopt;
    std::wstring key = ValueKey(name);
    auto usable = [](const std::wstring* v) { return v && v->size() <= kRegMaxValueChars; };
    // HasKey tells a missing value from an empty one, which GetString alone would both return as
    // "". An empty user value therefore hides the program's, while one over the length limit falls
    // through to it.
    if (UserUsable() && m_user->HasKey(*section, key)) {
        std::wstring v = m_user->GetString(*section, key);
        if (v.size() <= kRegMaxValueChars)
            return v;
    }
    if (const IniFile* program = ProgramPart())
        if (const std::wstring* v = program->FindValue(*section, key); usable(v))
            return *v;
    return std::nullopt;
}

bool RegistryHive::SetString(RegRoot root, std::wstring_view path, std::wstring_view name, std::wstring_view value)
{
    auto section = SectionOf(root, path);
    if (!section || !IsValidValueName(name) || value.size() > kRegMaxValueChars || !UserUsable())
        return false;
    return m_user->WriteString(*section, ValueKey(name), value);
}

bool RegistryHive::DeleteValue(RegRoot root, std::wstring_view path, std::wstring_view name)
{
    auto section = SectionOf(root, path);
    if (!section || !IsValidValueName(name) || !UserUsable())
        return false;
    // Carried out of the lambda so that a value that was not found answers false, whatever Update
    // returns.
    bool deleted = false;
    bool written = m_user->Update([&](IniFile& ini) {
        deleted = ini.DeleteKey(*section, ValueKey(name));
        return deleted;
    });
    return written && deleted;
}

bool RegistryHive::DeleteTree(RegRoot root, std::wstring_view path)
{
    auto section = SectionOf(root, path);
    if (!section || !UserUsable())
        return false;
    std::wstring prefix = *section + L'\\';
    // One Update covers the whole tree, so the file is rewritten once. An empty path stands for
    // the root and removes everything below it as well.
    return m_user->Update([&](IniFile& ini) {
        bool changed = false;
        // SectionNames returns a copy, so deleting does not disturb the loop. DeleteSection stands
        // left of the || because, on the right, it would be skipped once changed is true.
        for (const auto& name : ini.SectionNames())
            if (EqualsNoCase(name, *section) || StartsWithNoCase(name, prefix))
                changed = ini.DeleteSection(name) || changed;
        return changed;
    });
}

std::vector<std::wstring> RegistryHive::SubKeys(RegRoot root, std::wstring_view path)
{
    std::vector<std::wstring> names;
    auto section = SectionOf(root, path);
    if (!section)
        return names;
    std::wstring prefix = *section + L'\\';
    // The user's part is collected first, so its spelling is kept when both parts hold a key in
    // different case.
    if (UserUsable())
        CollectSubKeys(m_user->SectionNames(), prefix, names);
    if (const IniFile* program = ProgramPart())
        CollectSubKeys(program->SectionNames(), prefix, names);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return LowerCase(a) < LowerCase(b); });
    return names;
}
} // namespace qe
