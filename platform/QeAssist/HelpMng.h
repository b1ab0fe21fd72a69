#pragma once
// The help manager: opens the program's manual in the documentation folder at the place of a help topic,
// through the shell launcher ("open" of a file:// address: the desktop's browser or PDF viewer). The manual is
// a set of HTML pages (the document names its start page, "index.html") or one PDF. Topics are numbers (a
// dialog's help id) or keywords (":LIB.Object", "STEditor"); help item files map them to a page of an HTML
// manual and an anchor on it, or to a page number or named destination of a PDF (format in HELPITEMS.md
// beside this header).
//
// The manual of the user's language is "<docs>/<lang>/<document>"; without it "<docs>/<document>" is opened.
// An unknown topic opens the manual at its start; a missing manual opens nothing (false, with a trace line).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kHelpMaxFileBytes = 4u << 20;
inline constexpr std::size_t kHelpMaxItems = 100000;
inline constexpr std::size_t kHelpMaxKeyChars = 255;
inline constexpr std::size_t kHelpMaxAnchorChars = 128;
inline constexpr std::int32_t kHelpMaxPage = 999999;

class CHelpMng {
public:
    CHelpMng(std::wstring docsFolder, std::wstring document, std::wstring language, std::wstring title);

    // Adds the items of a help item file. False when the file cannot be read, is larger than
    // kHelpMaxFileBytes, is not well-formed or has another root; items that break the format's rules are
    // skipped with a trace line, the rest is taken.
    bool LoadHelpItems(const std::wstring& xmlFile);
    // Items of the file format given as text (tests, fuzzing); as LoadHelpItems.
    bool LoadHelpItemsText(const std::string& bytes, const std::wstring& sourceName);

    // Opens the topic: a number, "" (the start page) or a keyword. True when the viewer was started.
    bool OpenHelp(const std::wstring& topic);
    // The address OpenHelp opens ("file:///.../en/DRManual.pdf#page=12", "file:///.../st-editor.html#completion");
    // empty when there is no manual.
    std::wstring HelpAddress(const std::wstring& topic) const;
    // Whether an item names the topic (callers with a topic of their own fall back to it for unknown words).
    bool HasTopic(const std::wstring& topic) const;

    const std::wstring& GetTitle() const { return m_title; }
    const std::wstring& GetLanguage() const { return m_language; }
    std::size_t ItemCount() const { return m_items.size(); }

private:
    struct Item {
        std::wstring topic;    // number or keyword, as written
        std::wstring language; // empty: every language
        std::int32_t page = 0;
        std::wstring anchor;
        std::wstring file;     // a page of an HTML manual, relative to the manual's folder
    };
    const Item* Find(const std::wstring& topic, bool languageManual) const;

    std::wstring m_docsFolder;
    std::wstring m_document;
    std::wstring m_language;
    std::wstring m_title;
    std::vector<Item> m_items;
};

// The help commands of the frame's help override and of the host's ShowHelp.
inline constexpr std::uint32_t kHelpCommandTopic = 1;     // data: the topic number
inline constexpr std::uint32_t kHelpCommandStartPage = 3; // data unused
inline constexpr std::uint32_t kHelpCommandKeyword = 256; // data: a const wchar_t* keyword (null: start page)
// Runs one help command on the manager; other commands do nothing (false), as does a null manager.
bool RunHelpCommand(CHelpMng* help, std::uint32_t command, std::uintptr_t data);
