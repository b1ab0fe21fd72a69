/*
 * Keeps the list of external tools, moves it to and from the profile, and turns one entry into a
 * running process. A tool's command id is its position in the list plus the first id, so Load and
 * Add number tools in order and ToolOfCommand undoes the sum. To run a tool, its command and
 * arguments are joined into one line, split into UTF-8 words here without a shell, and passed to
 * posix_spawnp. A failed split gives no words, which RunTool reports as a failed start.
 */
#include "Dravonix/shell/core/ToolsManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "os/Utf8.h"
#include "os/Profile.h"

extern char** environ;

namespace tools {

namespace {
const wchar_t kSection[] = L"Tools";

std::wstring Key(const wchar_t* name, size_t index)
{
    // Indexes count from 0 and are not padded: L"Cmd#" with 0 gives "Cmd#0", the first tool's key.
    return std::wstring(name) + std::to_wstring(index);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool IsNameStart(char c)
{
    // Only ASCII letters count, so a byte of a multi-byte UTF-8 character ends a variable name
    // instead of joining it.
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// At text[at] == '$': "$NAME" or "${NAME}" of a variable the environment sets becomes its value (one piece of
// the word, never split); an unset variable stays as it was written, and a '$' before anything else is a
// plain '$' ("$(...)", "$((...))", "$[...]" are text). Answers the index after what was read.
std::size_t ExpandVariable(const std::string& text, std::size_t at, std::string& word)
{
    const bool braced = at + 1 < text.size() && text[at + 1] == '{';
    // For "${HOME}" at index 0, start is 2, end stops at 6 on the brace and reading goes on at 7;
    // for "$HOME" they are 1, 5 and 5.
    const std::size_t start = at + (braced ? 2 : 1);
    std::size_t end = start;
    if (end < text.size() && IsNameStart(text[end]))
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
    // Only the '$' is consumed here, so the caller reads what follows as ordinary text: "$5" and
    // an unclosed "${A" come out unchanged.
    if (end == start || (braced && (end >= text.size() || text[end] != '}'))) {
        word += '$';
        return at + 1;
    }
    const std::size_t after = braced ? end + 1 : end;
    // A variable set to an empty value adds nothing, while an unset one is copied back with its
    // '$' and braces.
    if (const char* value = std::getenv(text.substr(start, end - start).c_str()))
        word += value;
    else
        word.append(text, at, after - at);
    return after;
}

// At text[at] == '"': the quoted text up to its closing quote, where '\' keeps a following '$', '`', '"' or
// '\' and variables expand. Answers the index after the closing quote, npos when it is missing.
std::size_t ReadDoubleQuoted(const std::string& text, std::size_t at, std::string& word)
{
    std::size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"')
            return i + 1;
        // A '\' before any other character falls through to the last branch and stays in the word,
        // so "a\b" in quotes keeps its backslash.
        if (c == '\\' && i + 1 < text.size() && std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
            word += text[i + 1];
            i += 2;
        } else if (c == '$') {
            i = ExpandVariable(text, i, word);
        } else {
            word += c;
            ++i;
        }
    }
    return std::string::npos;
}
} // namespace

std::wstring FolderOfCommand(const std::wstring& command)
{
    const size_t slash = command.find_last_of(L'/');
    // The slash is kept so that a program directly under the root, "/vi", gives "/" and not an
    // empty folder.
    return slash == std::wstring::npos ? std::wstring() : command.substr(0, slash + 1);
}

std::wstring CommandLineOf(const ToolRecord& tool)
{
    return tool.args.empty() ? tool.command : tool.command + L" " + tool.args;
}

unsigned ToolFieldsError(const ToolRecord& tool)
{
    if (tool.command.empty())
        return kStrNoCommand;
    if (tool.menuName.empty())
        return kStrNoMenuString;
    return 0;
}

ToolRecord ToolOfFields(const std::wstring& interfaceName, const std::wstring& command, const std::wstring& args,
                        const std::wstring& menuName)
{
    // The values follow the member order of ToolRecord, where workDir comes before args. commandId
    // stays 0 until Add numbers the tool.
    return {interfaceName, command, FolderOfCommand(command), args, menuName};
}

std::vector<std::string> SplitCommandLine(const std::wstring& line)
{
    // The words are made here, not by the C library's word expansion: that runs "$((...))" and "$[...]"
    // arithmetic on the user's text and crashed on some of it.
    const std::string text = qe::Utf8FromWide(line);
    std::vector<std::string> words;
    std::string word;
    // Tells an empty word from no word: a pair of quotes with nothing between sets it, so '' is
    // passed on as an empty argument, while blanks in a row add nothing.
    bool inWord = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            // The word was moved from, so it is cleared to a known empty state before the next one
            // is built.
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Taken before inWord is set, because '~' stands for the home folder only as the first
        // character of a word: "a~" keeps it.
        const bool wordStart = !inWord;
        inWord = true;
        if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos)
                return {};
            word.append(text, i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '"') {
            i = ReadDoubleQuoted(text, i, word);
            if (i == std::string::npos)
                return {};
        } else if (c == '\\') {
            // A '\' that ends the line stands for itself; the index then passes the end by one,
            // which the loop condition accepts.
            word += i + 1 < text.size() ? text[i + 1] : '\\';
            i += 2;
        } else if (c == '$') {
            // Quotes and blanks in the value are not looked at again, so a variable holding "a b"
            // stays within one word.
            i = ExpandVariable(text, i, word);
        } else if (c == '~' && wordStart && (i + 1 == text.size() || text[i + 1] == '/' || IsBlank(text[i + 1])) &&
                   std::getenv("HOME")) {
            word += std::getenv("HOME");
            ++i;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace tools

using namespace tools;

void CToolsManager::Load(qe::Profile& profile)
{
    m_tools.clear();
    std::int64_t count = profile.GetInt(kSection, L"CmdNum", 0);
    // Both a count of 20 and one of -1 become 16, which bounds the loop and makes the cast to
    // size_t below valid.
    if (count > kMaxTools || count < 0)
        count = kMaxTools;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        ToolRecord tool;
        tool.interfaceName = profile.GetString(kSection, Key(L"Intf#", i));
        tool.command = profile.GetString(kSection, Key(L"Cmd#", i));
        tool.args = profile.GetString(kSection, Key(L"Args#", i));
        tool.menuName = profile.GetString(kSection, Key(L"MenuName#", i));
        tool.workDir = profile.GetString(kSection, Key(L"WrkDir#", i));
        // Add gives the ids, so the reading order decides them: index 0 becomes 33129 and index 15
        // becomes 33144.
        Add(std::move(tool));
    }
}

bool CToolsManager::Save(qe::Profile& profile) const
{
    // The count and all tool keys are written inside one Update call. Keys of a longer list saved
    // earlier are not touched here; Load stops at "CmdNum".
    return profile.Update([this](qe::IniFile& ini) {
        ini.SetValue(kSection, L"CmdNum", std::to_wstring(m_tools.size()));
        for (size_t i = 0; i < m_tools.size(); ++i) {
            const ToolRecord& tool = m_tools[i];
            ini.SetValue(kSection, Key(L"Intf#", i), tool.interfaceName);
            ini.SetValue(kSection, Key(L"Cmd#", i), tool.command);
            ini.SetValue(kSection, Key(L"Args#", i), tool.args);
            ini.SetValue(kSection, Key(L"MenuName#", i), tool.menuName);
            ini.SetValue(kSection, Key(L"WrkDir#", i), tool.workDir);
        }
        return true;
    });
}

const ToolRecord* CToolsManager::ToolOfCommand(int commandId) const
{
    const int index = commandId - kFirstToolCommand;
    if (index < 0 || index >= static_cast<int>(m_tools.size()))
        return nullptr;
    // Points into the list, so it holds only until the list is next changed. Id 33130 gives index
    // 1.
    return &m_tools[static_cast<size_t>(index)];
}

bool CToolsManager::Add(ToolRecord tool)
{
    if (m_tools.size() >= static_cast<size_t>(kMaxTools))
        return false;
    // Must come before the push_back, while the size is still the new tool's index. A commandId
    // the caller set is overwritten.
    tool.commandId = kFirstToolCommand + static_cast<int>(m_tools.size());
    m_tools.push_back(std::move(tool));
    return true;
}

std::vector<MenuEntry> CToolsManager::MenuEntries(const std::wstring& emptyCaption) const
{
    std::vector<MenuEntry> entries;
    if (m_tools.empty())
        entries.push_back({kEmptyToolCommand, emptyCaption});
    for (const ToolRecord& tool : m_tools)
        entries.push_back({tool.commandId, tool.menuName});
    return entries;
}

bool CToolsManager::RunTool(const ToolRecord& tool)
{
    const std::vector<std::string> words = SplitCommandLine(CommandLineOf(tool));
    if (words.empty())
        return false;
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must stay alive and unchanged until the
    // spawn. The cast only satisfies the argv type.
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = qe::Utf8FromWide(tool.workDir);
    // The folder change takes place in the child before the program starts, so our own current
    // folder stays as it is.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // A program name without a slash is looked up in PATH. The result is an error number, not -1
    // with errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    // The tool outlives nothing of ours; its exit status is collected so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
