#pragma once
// The user's external tools (Tools > Custom tools): up to sixteen programs, each with its command, arguments,
// working folder and menu text, kept in the profile section "Tools", shown as commands 33129 to 33144 and
// started as processes of their own. No toolkit here: the frame fills its submenu from MenuEntries and the
// "Custom tools" page edits a copy of the list.
#include <string>
#include <vector>

namespace qe {
class Profile;
}

namespace tools {

inline constexpr int kFirstToolCommand = 33129;
inline constexpr int kLastToolCommand = 33144;
inline constexpr int kEmptyToolCommand = 32858; // the submenu's placeholder while no tool is registered
inline constexpr int kMaxTools = 16;
inline constexpr unsigned kStrUnableToStart = 1697, kStrEmpty = 1698, kStrNoMenuString = 1701,
                          kStrNoCommand = 1702, kStrExeFilter = 1703;

struct ToolRecord {
    std::wstring interfaceName; // kept and stored, not edited; a tool with one is not started by its command
    std::wstring command;
    std::wstring workDir; // the command's folder, set when the tool is added or modified
    std::wstring args;
    std::wstring menuName;
    int commandId = 0;
};

struct MenuEntry {
    int id;
    std::wstring caption;
};

// The folder part of a command path, with its trailing separator ("" for a bare program name).
std::wstring FolderOfCommand(const std::wstring& command);
// The tool's command line: the command, and a blank and the arguments when there are any.
std::wstring CommandLineOf(const ToolRecord& tool);
// The command line split into program and arguments as a shell splits words, without running anything:
// blanks separate words, single quotes keep their text as it is, double quotes keep blanks (a '\' in them keeps
// a following '$', '`', '"' or '\'), a '\' outside quotes keeps the next character. "$NAME" and "${NAME}" of a
// variable the environment sets and a leading "~" (the home folder) are expanded, into one piece of the word;
// anything else ("$(...)", "$((...))", "$[...]", back quotes, an unset variable, ';', '|') stays text. Empty
// when the line has no word or a quote is not closed.
std::vector<std::string> SplitCommandLine(const std::wstring& line);
// The "Custom tools" page's check of a tool before Add: 0 when it may be added, else the message's string
// ("No command defined" also when the menu text is missing too, "No menu string defined").
unsigned ToolFieldsError(const ToolRecord& tool);
// A tool of the page's fields: its working folder is the command's folder.
ToolRecord ToolOfFields(const std::wstring& interfaceName, const std::wstring& command, const std::wstring& args,
                        const std::wstring& menuName);

} // namespace tools

// A member of the main frame; the options sheet's "Custom tools" page edits it.
class CToolsManager {
    using ToolRecord = tools::ToolRecord;
    using MenuEntry = tools::MenuEntry;

public:
    virtual ~CToolsManager() = default;

    // Discards the list and reads it from the profile ("CmdNum" above 16 or negative reads as 16); the command
    // ids are numbered from 33129 again.
    void Load(qe::Profile& profile);
    // Writes "CmdNum" and the five keys of every tool; false when the profile cannot be written.
    bool Save(qe::Profile& profile) const;

    const std::vector<ToolRecord>& Tools() const { return m_tools; }
    // The tool of a command id, null outside the list.
    const ToolRecord* ToolOfCommand(int commandId) const;
    // Appends a tool (its command id is its index); false, adding nothing, when the list is full.
    bool Add(ToolRecord tool);
    void Clear() { m_tools.clear(); }

    // The submenu: one entry per tool, or the placeholder with the caption when there is none.
    std::vector<MenuEntry> MenuEntries(const std::wstring& emptyCaption) const;

    // Starts the tool's process in its working folder (the current one when empty); false when it could not
    // be started (no program, a missing program or folder). The process runs on its own; its end is reaped.
    virtual bool RunTool(const ToolRecord& tool);

private:
    std::vector<ToolRecord> m_tools;
};
