/*
 * Translates program texts with a dictionary read from a tab-separated file, one file per
 * language. Loading parses into a local map, swaps it in under the lock and registers the object
 * in CGlobalObjectsCollection, where the static TranslateFunc finds it; unloading and destruction
 * take it out again. Lookups share m_lock for reading, while loading and unloading take it alone.
 * Dialogs and menus go through one process-wide adapter that other code has to install.
 */
#include "QeLexicon/DictionaryMng.h"

#include <atomic>
#include <cwctype>
#include <mutex>

#include "QeBase/FileManager.h"
#include "QeBase/GlobalObjectsCollection.h"
#include "QeLogging/AltTrace.h"
#include "os/ProgramFolder.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace {
const wchar_t kFilePrefix[] = L"lang-";
const wchar_t kFileExt[] = L".dict";
// Shared by all dictionary objects and not owned: whoever sets an adapter keeps it alive until
// another one or null is set.
std::atomic<CDictionaryMng::CTranslateAdapter*> g_adapter{nullptr};

std::wstring Unescape(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size()) {
            wchar_t next = text[i + 1];
            // 0 marks an unknown escape, which keeps its backslash, as does a backslash at the
            // end. Both characters of a known one are consumed, so \\n in the file becomes a
            // backslash and an n, not a line break.
            wchar_t c = next == L't' ? L'\t' : next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L'\\' ? L'\\' : 0;
            if (c) {
                out.push_back(c);
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// A language code is a file-name part: letters, digits, '-' and '_' only.
bool IsValidCode(const std::wstring& code)
{
    // The code becomes part of a path, so dots and separators, which could lead out of the folder,
    // are refused below; iswalnum follows the current C locale.
    if (code.empty() || code.size() > 32)
        return false;
    for (wchar_t c : code)
        if (!(std::iswalnum(c) || c == L'-' || c == L'_'))
            return false;
    return true;
}
} // namespace

CDictionaryMng::CDictionaryMng() : CDictionaryMng(qe::GetProgramFolder()) {}

CDictionaryMng::CDictionaryMng(std::filesystem::path folder) : m_folder(std::move(folder)) {}

CDictionaryMng::~CDictionaryMng()
{
    CGlobalObjectsCollection::UnregisterObject(kGlobalName, this);
}

std::filesystem::path CDictionaryMng::FileOf(const std::wstring& code) const
{
    return m_folder / qe::PathFromWide(std::wstring(kFilePrefix) + code + kFileExt);
}

bool CDictionaryMng::ReadDictionaryFile(const std::filesystem::path& file,
                                        std::map<std::wstring, std::wstring>& entries, std::wstring* languageName)
{
    std::wstring text;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !CFileManager::ReadFullFile(qe::WideFromPath(file), text))
        return false;
    // Cleared only once the file has been read, so a failed read leaves the caller's map as it
    // was.
    entries.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        std::size_t tab = line.find(L'\t');
        if (line.empty() || line[0] == L'#') {
            if (languageName && tab != std::wstring::npos && line.compare(0, tab, L"#language") == 0)
                *languageName = line.substr(tab + 1);
            continue;
        }
        // A line without a tab, key or translation is skipped, so that text stays untranslated and
        // is not replaced by nothing.
        if (tab == std::wstring::npos || tab == 0 || tab + 1 >= line.size())
            continue;
        // Unescaped after the split, so an escaped tab in a key does not divide the line. A
        // repeated key takes its last translation.
        entries[Unescape(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
    }
    return true;
}

bool CDictionaryMng::LoadLanguage(const std::wstring& code)
{
    if (!IsValidCode(code))
        return false;
    // Read before the lock is taken: translations go on meanwhile, and a missing file leaves the
    // old language in place.
    std::map<std::wstring, std::wstring> entries;
    if (!ReadDictionaryFile(FileOf(code), entries, nullptr)) {
        AltTraceInN(0x200, L"Dictionary of language %ls not found in %ls", code, qe::WideFromPath(m_folder));
        return false;
    }
    {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        m_lang = code;
        m_entries = std::move(entries);
    }
    CGlobalObjectsCollection::RegisterObject(kGlobalName, this);
    return true;
}

bool CDictionaryMng::LoadFromProfile(qe::Profile& profile)
{
    std::wstring section, key;
    GetINILocation(section, key);
    std::wstring code = profile.GetString(section, key, L"");
    // No configured code means no translation, so the current dictionary goes too; a code that is
    // invalid or has no file keeps it instead.
    if (code.empty()) {
        Unload();
        return false;
    }
    return LoadLanguage(code);
}

void CDictionaryMng::Unload()
{
    CGlobalObjectsCollection::UnregisterObject(kGlobalName, this);
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_lang.clear();
    m_entries.clear();
}

bool CDictionaryMng::Translate(const std::wstring& text, std::wstring& out) const
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    auto it = m_entries.find(text);
    if (it != m_entries.end()) {
        out = it->second;
        return true;
    }
    // Messages carry their line breaks and blanks with them; the entry holds the words alone.
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    // Searches again only if something was cut off and something is left. For two blanks, Stop and
    // a line break, first is 2 and last is 6; with the translation Halt the blanks and the line
    // break are put back around it.
    if (first < last && (first > 0 || last < text.size())) {
        it = m_entries.find(text.substr(first, last - first));
        if (it != m_entries.end()) {
            out = text.substr(0, first) + it->second + text.substr(last);
            return true;
        }
    }
    out = text;
    return false;
}

int CDictionaryMng::Translate(const wchar_t* text, wchar_t* buffer, int size) const
{
    std::wstring out;
    bool translated = Translate(std::wstring(text ? text : L""), out);
    if (buffer && size > 0) {
        // size counts the terminator: with size 5 a six-letter result is cut to 4 letters plus the
        // null.
        std::size_t count = std::min(out.size(), static_cast<std::size_t>(size - 1));
        out.copy(buffer, count);
        buffer[count] = L'\0';
    }
    return translated ? 1 : 0;
}

int CDictionaryMng::TranslateFunc(const wchar_t* text, wchar_t* buffer, int size)
{
    if (CDictionaryMng* dictionary = GetGlobal())
        return dictionary->Translate(text, buffer, size);
    if (buffer && size > 0) {
        std::wstring out(text ? text : L"");
        std::size_t count = std::min(out.size(), static_cast<std::size_t>(size - 1));
        out.copy(buffer, count);
        buffer[count] = L'\0';
    }
    return 0;
}

bool CDictionaryMng::HasLanguage() const
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return !m_lang.empty();
}

std::wstring CDictionaryMng::GetLang() const
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_lang;
}

std::vector<std::pair<std::wstring, std::wstring>> CDictionaryMng::GetLanguagesList() const
{
    std::map<std::wstring, std::wstring> languages;
    std::error_code ec;
    // A missing folder or a failed step sets ec and ends the loop, which gives the languages found
    // so far.
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::wstring name = qe::WideFromPath(it->path().filename());
        const std::size_t prefix = std::char_traits<wchar_t>::length(kFilePrefix);
        const std::size_t ext = std::char_traits<wchar_t>::length(kFileExt);
        // The name must be longer than both parts together, so lang-.dict with its empty code is
        // out; lang-de.dict has 12 characters and leaves de.
        if (name.size() <= prefix + ext || name.compare(0, prefix, kFilePrefix) != 0 ||
            name.compare(name.size() - ext, ext, kFileExt) != 0)
            continue;
        std::wstring code = name.substr(prefix, name.size() - prefix - ext);
        if (!IsValidCode(code))
            continue;
        std::map<std::wstring, std::wstring> entries;
        std::wstring languageName;
        if (ReadDictionaryFile(it->path(), entries, &languageName))
            languages[code] = languageName.empty() ? code : languageName;
    }
    return {languages.begin(), languages.end()};
}

void CDictionaryMng::GetINILocation(std::wstring& section, std::wstring& key) const
{
    section = L"Settings";
    key = L"Language";
}

void CDictionaryMng::SetTranslateAdapter(CTranslateAdapter* adapter)
{
    g_adapter = adapter;
}

void CDictionaryMng::TranslateDlg(void* window) const
{
    // Loaded once into a local, so the test and the call use the same pointer even if the adapter
    // is replaced meanwhile.
    if (CTranslateAdapter* adapter = g_adapter.load(); adapter && window)
        adapter->TranslateDlg(*this, window);
}

void CDictionaryMng::TranslateMenu(void* menu) const
{
    if (CTranslateAdapter* adapter = g_adapter.load(); adapter && menu)
        adapter->TranslateMenu(*this, menu);
}

CDictionaryMng* CDictionaryMng::GetGlobal()
{
    // Null until a language has been loaded. The cast holds only while nothing but a
    // CDictionaryMng is registered under this name.
    return static_cast<CDictionaryMng*>(CGlobalObjectsCollection::GetObject(kGlobalName));
}
