#pragma once
// Run-time translation of the user interface. One dictionary file per language lies in the program
// folder, named "lang-<code>.dict" (for example "lang-de.dict"): UTF-8 text, one entry per line,
// "source<TAB>translation". In both columns "\t", "\n", "\r" and "\\" stand for a tab, a line feed, a
// carriage return and a backslash. Lines starting with '#' are comments, except "#language<TAB><name>",
// which names the language in the language list. Empty translations are ignored.
//
// A loaded dictionary registers itself as the global object "DICTIONARY" (CGlobalObjectsCollection);
// every caller works without it, and an absent translation leaves a text as it is.
#include <filesystem>
#include <map>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace qe {
class Profile;
}

class CDictionaryMng {
public:
    static constexpr const wchar_t* kGlobalName = L"DICTIONARY";

    // Dialogs and menus belong to the GUI toolkit; the GUI layer installs an adapter that walks their
    // captions through Translate.
    class CTranslateAdapter {
    public:
        virtual ~CTranslateAdapter() = default;
        virtual void TranslateDlg(const CDictionaryMng& dictionary, void* window) = 0;
        virtual void TranslateMenu(const CDictionaryMng& dictionary, void* menu) = 0;
    };

    // Dictionaries are looked for in the folder (default: the program folder).
    CDictionaryMng();
    explicit CDictionaryMng(std::filesystem::path folder);
    // Removes the global registration when it is this object's.
    ~CDictionaryMng();
    CDictionaryMng(const CDictionaryMng&) = delete;
    CDictionaryMng& operator=(const CDictionaryMng&) = delete;

    // Loads the language chosen in the profile (at GetINILocation); no choice means no dictionary.
    // True when a dictionary is loaded afterwards.
    bool LoadFromProfile(qe::Profile& profile);
    // Loads the dictionary of the language and registers this object as "DICTIONARY". False when the
    // file is missing or unreadable; the dictionary loaded before stays then.
    bool LoadLanguage(const std::wstring& code);
    // Drops the dictionary and the global registration; texts stay untranslated from now on.
    void Unload();

    // True when a translation exists; out receives it (else the text unchanged). A text whose only
    // difference from an entry is leading or trailing white space is translated with that space kept.
    bool Translate(const std::wstring& text, std::wstring& out) const;
    // The form for C callers such as the graph control: the translation (or the text) is copied into
    // the buffer, cut to size - 1 characters. Returns 1 when translated, 0 otherwise.
    int Translate(const wchar_t* text, wchar_t* buffer, int size) const;
    // The same on the registered dictionary; a plain function to hand to C interfaces.
    static int TranslateFunc(const wchar_t* text, wchar_t* buffer, int size);

    bool HasLanguage() const;
    // Code of the loaded language ("de"); empty without a dictionary.
    std::wstring GetLang() const;
    // (code, name) of every dictionary in the folder, ordered by code.
    std::vector<std::pair<std::wstring, std::wstring>> GetLanguagesList() const;
    // Where the chosen language code is kept in the profile.
    void GetINILocation(std::wstring& section, std::wstring& key) const;

    void TranslateDlg(void* window) const;
    void TranslateMenu(void* menu) const;
    static void SetTranslateAdapter(CTranslateAdapter* adapter);

    // The registered dictionary, or null.
    static CDictionaryMng* GetGlobal();

    // Reads a dictionary file; false when it cannot be read.
    static bool ReadDictionaryFile(const std::filesystem::path& file, std::map<std::wstring, std::wstring>& entries,
                                   std::wstring* languageName);

private:
    std::filesystem::path FileOf(const std::wstring& code) const;

    std::filesystem::path m_folder;
    mutable std::shared_mutex m_lock;
    std::wstring m_lang;
    std::map<std::wstring, std::wstring> m_entries;
};
