#pragma once
// The application profile: an INI file per application under $XDG_CONFIG_HOME/dravonix/ (default
// ~/.config/dravonix/), e.g. "Dravonix.ini". Sections may hold "\" ("TextEdit\Find"); section and key names
// compare without regard to case and keep the case they were first written with. Every write rewrites the file
// through a temporary file and a rename, so a crash leaves the old or the new file, never a torn one. One
// instance may be used from any thread; changes made by other processes are picked up on the next read.
//
// IniFile reads (and may write) other INI files, such as "Styles\style.ini", in their plain form: values are
// taken as they stand, only surrounding double quotes are removed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qe {
class IniFile {
public:
    struct Entry {
        std::wstring key;
        std::wstring value;
    };
    struct Section {
        std::wstring name;
        std::vector<Entry> entries;
    };

    // Largest INI file read: a profile is a few kilobytes; anything near this is no profile.
    static constexpr std::uintmax_t MaxFileBytes = 4u << 20;

    IniFile() = default;
    // Parses UTF-8 text (a byte-order mark is skipped; bytes that are not UTF-8 are read as Windows-1252).
    // Lines before the first section and lines that are neither "[name]" nor "key=value" are ignored;
    // ';' and '#' start comment lines. With `escapedQuotes`, values in double quotes may hold \\ \" \n \r \t.
    static IniFile Parse(std::string_view text, bool escapedQuotes = false);
    // Reads a file; nullopt when it cannot be read, is no regular file or is larger than MaxFileBytes.
    static std::optional<IniFile> Load(const std::filesystem::path& file, bool escapedQuotes = false);
    std::string Format(bool escapedQuotes = false) const;

    const Section* FindSection(std::wstring_view name) const;
    Section* FindSection(std::wstring_view name);
    const std::wstring* FindValue(std::wstring_view section, std::wstring_view key) const;
    std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue) const;
    // Leading number in decimal or 0x-hex, with sign; the default when the key is missing or holds no number.
    std::int64_t GetInt(std::wstring_view section, std::wstring_view key, std::int64_t defaultValue) const;

    void SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    bool DeleteKey(std::wstring_view section, std::wstring_view key);
    bool DeleteSection(std::wstring_view section);
    std::vector<std::wstring> SectionNames() const;
    std::vector<std::wstring> KeyNames(std::wstring_view section) const;
    const std::vector<Section>& Sections() const { return m_sections; }

private:
    std::vector<Section> m_sections;
};

class Profile {
public:
    // A profile over an explicit file (tests, private profiles).
    explicit Profile(std::filesystem::path file);

    // The application's profile; its name decides the file ("Dravonix" -> "Dravonix.ini"). The name may be set
    // once before first use; the default is "Dravonix".
    static void SetApplicationName(std::wstring name);
    static Profile& Application();
    // The folder of every profile of ours: $XDG_CONFIG_HOME/dravonix/ or ~/.config/dravonix/.
    static std::filesystem::path ConfigFolder();
    static std::filesystem::path FileFor(std::wstring_view applicationName);

    const std::filesystem::path& File() const { return m_file; }

    std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue = L"");
    std::int64_t GetInt(std::wstring_view section, std::wstring_view key, std::int64_t defaultValue);
    // Hex bytes; nullopt when the key is missing or not hex.
    std::optional<std::vector<std::uint8_t>> GetBinary(std::wstring_view section, std::wstring_view key);
    bool HasKey(std::wstring_view section, std::wstring_view key);

    // Writes answer false when the file cannot be written, or exists but cannot be read (the file on disk is
    // then unchanged).
    bool WriteString(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    bool WriteInt(std::wstring_view section, std::wstring_view key, std::int64_t value);
    bool WriteBinary(std::wstring_view section, std::wstring_view key, const std::vector<std::uint8_t>& bytes);
    bool DeleteKey(std::wstring_view section, std::wstring_view key);
    bool DeleteSection(std::wstring_view section);

    // Several changes in one rewrite (a bar layout of many keys): `change` edits the current content and
    // answers whether it changed anything. False when the file cannot be written; nothing changes then.
    bool Update(const std::function<bool(IniFile&)>& change);

    std::vector<std::wstring> SectionNames();
    std::vector<std::wstring> KeyNames(std::wstring_view section);

private:
    // Re-reads the file when it changed on disk since the last look. Called with m_lock held.
    void Refresh();
    // Applies a change and rewrites the file; the change is undone in memory when the write fails.
    template <class Change> bool Modify(Change change);
    bool Save(const IniFile& content);

    std::recursive_mutex m_lock;
    std::filesystem::path m_file;
    IniFile m_content;
    bool m_loaded = false;
    bool m_unreadable = false; // the file exists but the last read failed
    std::filesystem::file_time_type m_stamp{};
    std::uintmax_t m_size = 0;
    std::uint64_t m_inode = 0;
};

// Section names of the application profile, in file order.
std::vector<std::wstring> ReadAllINISectionsNames();
} // namespace qe
