#pragma once
// Watch list files: the line format ".wls" ("WLI <name> <location>" a line) and the XML format ".wlsx" (root
// "WatchList", one "WatchItem" per entry with "name", "format", "task" and "program"). The XML text is also
// the copy the workspace status keeps. Only root rows are saved; their children come back when the roots
// are resolved again.
//
// Locations are "global" or the scope the watch manager gave back: a POU or instance path ("BELTCONTROL").
// Such a scope is written as "program" alone (no "task"); files of other origin may hold a task and a program
// ("@FAST:MAIN" in a ".wls"): they are read as the program alone, since scopes name no task here.
#include <string>
#include <vector>

// One request of the watch list: name, scope (empty for global) and display format (empty for the type's
// default).
struct CNewWatchItem {
    std::wstring name;
    std::wstring scope;
    std::wstring format;
    friend bool operator==(const CNewWatchItem&, const CNewWatchItem&) = default;
};

// One saved entry: the row's display text, its location text and, when it has one, the item's format.
struct WatchFileEntry {
    std::wstring name;
    std::wstring location;
    std::wstring format;
    bool hasFormat = true;
};

namespace watchfile {
// Largest text the readers take (characters); longer input reads as nothing.
inline constexpr size_t kMaxText = 16u << 20;
// Names and scopes longer than this are skipped (the watch manager takes 1024 characters).
inline constexpr size_t kMaxName = 1024;

// The scope a location stands for: "global" (any case) and "" give "", "@task:program" gives the program.
std::wstring ScopeOfLocation(const std::wstring& location);

// ".wls": one line "WLI <name> <location>\n" per entry.
std::wstring WriteWls(const std::vector<WatchFileEntry>& entries);
// The requests of a ".wls" text: trimmed lines, ";" comments and empty lines skipped, lines of at least two
// blank-separated tokens beginning with "WLI"; the scope is the third token when there are exactly three.
std::vector<CNewWatchItem> ReadWls(const std::wstring& text);

// ".wlsx": the document's text; empty when it cannot be made.
std::wstring BuildXml(const std::vector<WatchFileEntry>& entries);
// The requests of a ".wlsx" text in document order; false (and nothing) when the text is not XML or its root is
// not "WatchList".
bool ParseXml(const std::wstring& text, std::vector<CNewWatchItem>& items);

// The extension test of the loader: exactly ".wlsx" (a file named in capitals reads as lines).
bool IsXmlFileName(const std::wstring& path);
} // namespace watchfile
