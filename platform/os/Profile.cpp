/*
 * Keeps settings as sections of key=value lines: IniFile holds the content in memory, and Profile
 * ties it to a file that other processes may change too. A Profile read takes m_lock, lets Refresh
 * parse the file again if its inode, size or time differ from the last load, and then asks the
 * IniFile. A write goes through Modify, which locks, refreshes, changes a copy and has Save put a
 * complete new file in place of the old one. Parse and Format have to agree on quoting, or values
 * would change with each rewrite.
 */
#include "os/Profile.h"
#include "os/NoCase.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "os/Environment.h"
#include "os/Utf8.h"

namespace qe {
namespace {

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t'))
        s.remove_prefix(1);
    // The carriage return is cut so that files with CR LF line ends read like those with LF.
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r'))
        s.remove_suffix(1);
    return s;
}

// Undoes Quote for the text between the quotes. Apart from n, r and t, an escaped character stands
// for itself, so \q gives q; a lone backslash at the end is kept.
std::wstring Unescape(std::wstring_view s)
{
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        wchar_t c = s[++i];
        out.push_back(c == L'n' ? L'\n' : c == L'r' ? L'\r' : c == L't' ? L'\t' : c);
    }
    return out;
}

// Values that would not read back as they are written plainly are written in quotes with escapes.
bool NeedsQuotes(std::wstring_view v)
{
    // An empty value reads back from a bare "key=" and needs no quotes; returning here also keeps
    // front() and back() off an empty view.
    if (v.empty())
        return false;
    // Parse trims outer blanks and strips an enclosing pair of quotes, so these values would come
    // back shorter. A quote further inside does no harm: say "yes" is written as it is.
    if (v.front() == L' ' || v.front() == L'\t' || v.back() == L' ' || v.back() == L'\t' || v.front() == L'"')
        return true;
    for (wchar_t c : v)
        if (c < 0x20)
            return true;
    return false;
}

std::wstring Quote(std::wstring_view v)
{
    std::wstring out = L"\"";
    for (wchar_t c : v) {
        switch (c) {
        // Backslashes are doubled because Unescape would otherwise turn the \n in C:\new into a
        // line feed.
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        default:
            out.push_back(c);
        }
    }
    return out + L"\"";
}

// Reads the leading digits and ignores what follows them: "12px" gives 12 and "-0x1F" gives -31.
// Without a single digit, as in "abc" or "-", there is no number and the caller's default applies.
std::optional<std::int64_t> ParseInt(std::wstring_view s)
{
    s = Trim(s);
    bool neg = false;
    if (!s.empty() && (s.front() == L'-' || s.front() == L'+')) {
        neg = s.front() == L'-';
        s.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and gives 0 from its
    // first digit.
    if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    std::uint64_t v = 0;
    size_t digits = 0;
    for (wchar_t c : s) {
        int d = c >= L'0' && c <= L'9'                 ? c - L'0'
                : base == 16 && c >= L'a' && c <= L'f' ? c - L'a' + 10
                : base == 16 && c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                       : -1;
        if (d < 0)
            break;
        // Unsigned arithmetic wraps on overflow instead of being undefined, so
        // 18446744073709551615 comes out as -1.
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // Negated as unsigned: the most negative number has no positive counterpart.
    return static_cast<std::int64_t>(neg ? 0 - v : v);
}

// The whole file; ok is false when it cannot be opened or a read fails (a stream would take a failed read
// for the end of the file, and a profile rewritten from half of it would lose the rest).
std::string ReadWhole(const std::filesystem::path& file, bool& ok)
{
    ok = false;
    // Non-blocking open and a check of the open file: a FIFO or device in the profile's place is no profile.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uintmax_t(st.st_size) > IniFile::MaxFileBytes) {
        ::close(fd);
        return {};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        // The file may grow after fstat, so the limit is also applied to the bytes really read.
        if (bytes.size() + static_cast<size_t>(n) > IniFile::MaxFileBytes) {
            ::close(fd);
            return {};
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    ok = true;
    return bytes;
}

// The lock guards both the name and the one-time creation of the profile from it.
struct AppProfile {
    std::mutex lock;
    std::wstring name = L"Dravonix";
    std::unique_ptr<Profile> profile;
};

// A static inside the function is built on first use, so it is ready even for callers that run
// during static initialisation.
AppProfile& App()
{
    static AppProfile app;
    return app;
}

// Serialises rewrites between processes; released when the scope (or the process) ends.
class FileLock {
public:
    // The lock is taken on a file beside the profile, because Save renames a new file over the
    // profile: a lock on the profile itself would stay with the replaced inode. The lock file is
    // left in place afterwards, so that later writers meet on the same one.
    explicit FileLock(const std::filesystem::path& file)
    {
        std::filesystem::path lockFile = file;
        lockFile += ".lock";
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};
} // namespace

// Accepts any text: lines that are no header, entry or comment are passed over rather than
// reported. Comments are not stored, so Format cannot write them out again.
IniFile IniFile::Parse(std::string_view bytes, bool escapedQuotes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // The encoding is decided for the whole file. A single byte E9 between plain letters is not
    // valid UTF-8, so such a file is read as code page 1252 throughout.
    std::wstring text = IsValidUtf8(bytes) ? WideFromUtf8(bytes) : Ansi1252ToWide(bytes);
    IniFile ini;
    // Sections and keys are found through indexes while reading, so a file of many keys reads in linear time.
    std::unordered_map<std::wstring, size_t> sectionIndex;
    // The NUL keeps number and key apart: section 1 with key "2x" and section 12 with key "x"
    // would otherwise share the entry "12x".
    std::unordered_set<std::wstring> keysSeen; // section index, NUL, lower-case key
    size_t current = 0;
    bool inSection = false;
    size_t pos = 0;
    // With "<=" the text after the last line feed is still visited, even when it is empty; pos
    // then becomes size + 1 and the loop ends.
    while (pos <= text.size()) {
        size_t eol = text.find(L'\n', pos);
        if (eol == std::wstring::npos)
            eol = text.size();
        std::wstring_view line = Trim(std::wstring_view(text).substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty() || line.front() == L';' || line.front() == L'#')
            continue;
        if (line.front() == L'[') {
            // The last bracket closes the header, so a name may contain one itself: [a]b] names
            // the section a]b. Text after it is ignored.
            size_t close = line.rfind(L']');
            if (close == std::wstring_view::npos)
                continue;
            std::wstring_view name = Trim(line.substr(1, close - 1));
            // A header that appears again, in whatever case, leads back to the first section of
            // that name, and its entries are added there.
            auto [it, added] = sectionIndex.emplace(LowerCase(name), ini.m_sections.size());
            if (added)
                ini.m_sections.push_back(Section{std::wstring(name), {}});
            current = it->second;
            inSection = true;
            continue;
        }
        // The first '=' divides the line, so "a=b=c" has the key a and the value b=c. Entries
        // before the first header belong to no section and are skipped.
        size_t eq = line.find(L'=');
        if (!inSection || eq == std::wstring_view::npos)
            continue;
        std::wstring_view key = Trim(line.substr(0, eq));
        std::wstring_view value = Trim(line.substr(eq + 1));
        // The first of duplicate keys holds.
        if (key.empty() || !keysSeen.insert(std::to_wstring(current) + L'\0' + LowerCase(key)).second)
            continue;
        std::wstring v;
        // At least two characters, so that a value of one lone quote is not taken for both its
        // opening and its closing quote.
        if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
            v = escapedQuotes ? Unescape(value.substr(1, value.size() - 2))
                              : std::wstring(value.substr(1, value.size() - 2));
        else
            v = value;
        ini.m_sections[current].entries.push_back(Entry{std::wstring(key), std::move(v)});
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& file, bool escapedQuotes)
{
    bool ok = false;
    std::string bytes = ReadWhole(file, ok);
    if (!ok)
        return std::nullopt;
    return Parse(bytes, escapedQuotes);
}

// Writes what Parse reads back, with a blank line between sections. The flag must be the same on
// both sides: escapes written with it would stay as plain text in a reading without it.
std::string IniFile::Format(bool escapedQuotes) const
{
    std::wstring out;
    for (const auto& s : m_sections) {
        if (!out.empty())
            out += L"\n";
        out += L"[" + s.name + L"]\n";
        for (const auto& e : s.entries)
            out += e.key + L"=" + (escapedQuotes && NeedsQuotes(e.value) ? Quote(e.value) : e.value) + L"\n";
    }
    return Utf8FromWide(out);
}

// Compares by the same lower-casing that Parse uses for its index, so both agree on which names
// are equal.
const IniFile::Section* IniFile::FindSection(std::wstring_view name) const
{
    for (const auto& s : m_sections)
        if (EqualsNoCase(s.name, name))
            return &s;
    return nullptr;
}

// Casting const away is allowed because this overload is only called on an object that is not
// const.
IniFile::Section* IniFile::FindSection(std::wstring_view name)
{
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

// The pointer leads into the stored entry and holds only until the content is changed or replaced.
// Null means that the section or the key is missing, which differs from an empty value.
const std::wstring* IniFile::FindValue(std::wstring_view section, std::wstring_view key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const auto& e : s->entries)
        if (EqualsNoCase(e.key, key))
            return &e.value;
    return nullptr;
}

std::wstring IniFile::GetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue) const
{
    const std::wstring* v = FindValue(section, key);
    return v ? *v : std::wstring(defaultValue);
}

// The default also stands in for a value that is present but does not begin with a number.
std::int64_t IniFile::GetInt(std::wstring_view section, std::wstring_view key, std::int64_t defaultValue) const
{
    const std::wstring* v = FindValue(section, key);
    if (!v)
        return defaultValue;
    return ParseInt(*v).value_or(defaultValue);
}

// An existing entry keeps its place and the spelling of its key; only the value changes. New
// sections and keys go to the end.
void IniFile::SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{std::wstring(section), {}});
        // Taken after push_back, which may move the sections to new memory.
        s = &m_sections.back();
    }
    for (auto& e : s->entries) {
        if (EqualsNoCase(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back(Entry{std::wstring(key), std::wstring(value)});
}

bool IniFile::DeleteKey(std::wstring_view section, std::wstring_view key)
{
    Section* s = FindSection(section);
    if (!s)
        return false;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (EqualsNoCase(it->key, key)) {
            // Returning at once matters, since erase invalidates the iterator. A section that
            // loses its last key remains as an empty one.
            s->entries.erase(it);
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(std::wstring_view section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (EqualsNoCase(it->name, section)) {
            m_sections.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::wstring> IniFile::SectionNames() const
{
    std::vector<std::wstring> names;
    for (const auto& s : m_sections)
        names.push_back(s.name);
    return names;
}

std::vector<std::wstring> IniFile::KeyNames(std::wstring_view section) const
{
    std::vector<std::wstring> names;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->entries)
            names.push_back(e.key);
    return names;
}

// Profile ------------------------------------------------------------------------------------------------------

Profile::Profile(std::filesystem::path file) : m_file(std::move(file)) {}

// Takes effect only before the first call of Application; after that the file is chosen, and a new
// name is ignored, as is an empty one.
void Profile::SetApplicationName(std::wstring name)
{
    AppProfile& app = App();
    std::lock_guard<std::mutex> lock(app.lock);
    if (!app.profile && !name.empty())
        app.name = std::move(name);
}

// Creates the profile once and hands out the same object from then on. The lock covers only the
// creation; the profile's methods take their own lock.
Profile& Profile::Application()
{
    AppProfile& app = App();
    std::lock_guard<std::mutex> lock(app.lock);
    if (!app.profile)
        app.profile = std::make_unique<Profile>(FileFor(app.name));
    return *app.profile;
}

std::filesystem::path Profile::ConfigFolder()
{
    std::filesystem::path base;
    // A relative path is ignored, since it would make the settings depend on the current
    // directory.
    if (auto xdg = GetEnvVar(L"XDG_CONFIG_HOME"); xdg && !xdg->empty() && PathFromWide(*xdg).is_absolute()) {
        base = PathFromWide(*xdg);
    } else {
        std::filesystem::path home;
        if (auto h = GetEnvVar(L"HOME"); h && !h->empty()) {
            home = PathFromWide(*h);
        } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        } else {
            home = "/tmp";
        }
        base = home / ".config";
    }
    return base / "dravonix";
}

std::filesystem::path Profile::FileFor(std::wstring_view applicationName)
{
    return ConfigFolder() / PathFromWide(std::wstring(applicationName) + L".ini");
}

// Brings m_content up to date with the file; callers hold m_lock. A read without changes on disk
// costs two queries of the file's attributes and no parsing.
void Profile::Refresh()
{
    struct stat st {};
    m_unreadable = false;
    if (::stat(m_file.c_str(), &st) != 0) {
        // No file (yet, or any more): an empty profile.
        m_content = IniFile();
        m_loaded = true;
        // An existing file will not match inode 0, so one that appears later is loaded.
        m_inode = 0;
        m_size = 0;
        return;
    }
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(m_file, ec);
    // A file replaced by rename shows a new inode, and one edited in place normally a new size or
    // time.
    if (m_loaded && m_inode == st.st_ino && m_size == static_cast<std::uintmax_t>(st.st_size) && stamp == m_stamp)
        return;
    if (auto ini = IniFile::Load(m_file, true)) {
        m_content = std::move(*ini);
        m_loaded = true;
        // These values were fetched before the load. If the file changes while it is being read,
        // the next Refresh sees a difference and loads it again.
        m_inode = st.st_ino;
        m_size = static_cast<std::uintmax_t>(st.st_size);
        m_stamp = stamp;
    } else {
        m_unreadable = true; // reads keep what was read before; writes are refused (see Modify)
    }
}

// Writes a temporary file beside the target and renames it over the target, so readers find either
// the old content or the new, never a part. On failure the old file stays as it was.
bool Profile::Save(const IniFile& content)
{
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    // A profile that is a link (kept elsewhere by the user) is rewritten where it really lives; renaming over
    // the link would cut it.
    std::filesystem::path target = m_file;
    if (std::filesystem::is_symlink(m_file, ec)) {
        auto resolved = std::filesystem::weakly_canonical(m_file, ec);
        if (!ec)
            target = resolved;
    }
    // Process id and counter together keep the temporary names of different processes and of
    // several profiles in this one apart.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    std::string bytes = content.Format(true);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // A rewritten profile keeps the permissions its owner gave it; a new one is private.
    if (struct stat old {}; ::stat(target.c_str(), &old) == 0)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after an earlier error, and its own error counts as
    // well.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    struct stat st {};
    // Recording the attributes of the file just written spares the next Refresh from parsing our
    // own change.
    if (::stat(m_file.c_str(), &st) == 0) {
        m_inode = st.st_ino;
        m_size = static_cast<std::uintmax_t>(st.st_size);
        m_stamp = std::filesystem::last_write_time(m_file, ec);
    }
    return true;
}

// The one path for all writes. Refresh must run after the file lock is taken: only then does the
// change build on the latest state, and settings written by another process in the meantime
// survive. The change function must not write to the same profile, because a second FileLock would
// wait for the first, even in the same thread.
template <class Change> bool Profile::Modify(Change change)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    FileLock fileLock(m_file);
    Refresh();
    // A file that is there but cannot be read (another owner, a failing disk) is not replaced by what this
    // process happens to know: its other settings would be lost.
    if (m_unreadable)
        return false;
    // The change works on a copy, so a failed Save leaves m_content matching the file.
    IniFile changed = m_content;
    if (!change(changed))
        return true; // nothing to change, nothing to write
    if (!Save(changed))
        return false;
    m_content = std::move(changed);
    return true;
}

// Returns a copy made under the lock, so the caller's string is not touched by a later Refresh.
std::wstring Profile::GetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    return m_content.GetString(section, key, defaultValue);
}

std::int64_t Profile::GetInt(std::wstring_view section, std::wstring_view key, std::int64_t defaultValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    return m_content.GetInt(section, key, defaultValue);
}

// Reads the form WriteBinary writes, two hex digits to a byte: "0AFF" gives 10 and 255. A missing
// key, an odd length or any other character gives nullopt, while an empty value gives an empty
// vector.
std::optional<std::vector<std::uint8_t>> Profile::GetBinary(std::wstring_view section, std::wstring_view key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    const std::wstring* v = m_content.FindValue(section, key);
    if (!v || v->size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    auto hex = [](wchar_t c) {
        return c >= L'0' && c <= L'9'   ? c - L'0'
               : c >= L'A' && c <= L'F' ? c - L'A' + 10
               : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                        : -1;
    };
    for (size_t i = 0; i < v->size(); i += 2) {
        int hi = hex((*v)[i]), lo = hex((*v)[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

bool Profile::HasKey(std::wstring_view section, std::wstring_view key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    return m_content.FindValue(section, key) != nullptr;
}

namespace {
// Names that would read back as something else, or break the file's lines: a line feed in a section name
// would start a section of its own, an '=' would end the key early, a leading '[' or ';' makes a section
// header or a comment of the line.
bool IsWritableName(std::wstring_view name, bool isKey)
{
    if (name.empty() || name.find_first_of(L"\r\n") != std::wstring_view::npos)
        return false;
    // The further limits apply to keys only: a section name stands between brackets, where '=' or
    // a leading ';' has no special meaning.
    return !isKey || (name.find(L'=') == std::wstring_view::npos && name.front() != L'[' && name.front() != L';' &&
                      name.front() != L'#');
}
} // namespace

bool Profile::WriteString(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    if (!IsWritableName(section, false) || !IsWritableName(key, true))
        return false;
    return Modify([&](IniFile& ini) {
        // An unchanged value counts as success without rewriting the file, so its time stays the
        // same and other processes need not load it again.
        const std::wstring* old = ini.FindValue(section, key);
        if (old && *old == value)
            return false;
        ini.SetValue(section, key, value);
        return true;
    });
}

bool Profile::WriteInt(std::wstring_view section, std::wstring_view key, std::int64_t value)
{
    return WriteString(section, key, std::to_wstring(value));
}

bool Profile::WriteBinary(std::wstring_view section, std::wstring_view key, const std::vector<std::uint8_t>& bytes)
{
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring text;
    for (std::uint8_t b : bytes) {
        // The high half comes first, as GetBinary expects: AF is written as "AF", and 5 as "05",
        // so that each byte fills two places.
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    return WriteString(section, key, text);
}

// Deleting a key that does not exist also answers true, because Modify then has nothing to write;
// false means that the file could not be read or saved.
bool Profile::DeleteKey(std::wstring_view section, std::wstring_view key)
{
    return Modify([&](IniFile& ini) { return ini.DeleteKey(section, key); });
}

bool Profile::DeleteSection(std::wstring_view section)
{
    return Modify([&](IniFile& ini) { return ini.DeleteSection(section); });
}

// Groups several edits into one rewrite under one lock. If the function returns false, its edits
// are discarded with the copy and the result is still true.
bool Profile::Update(const std::function<bool(IniFile&)>& change)
{
    return Modify([&](IniFile& ini) { return change(ini); });
}

std::vector<std::wstring> Profile::SectionNames()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    return m_content.SectionNames();
}

// An unknown section gives an empty list, just like a section without keys.
std::vector<std::wstring> Profile::KeyNames(std::wstring_view section)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Refresh();
    return m_content.KeyNames(section);
}

std::vector<std::wstring> ReadAllINISectionsNames()
{
    return Profile::Application().SectionNames();
}
} // namespace qe
