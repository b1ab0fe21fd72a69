#include "Dravonix/shell/core/ToolsManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <algorithm>
#include <thread>

#include "os/Utf8.h"
#include "os/Profile.h"

extern char** environ;

namespace tools {

namespace {
const wchar_t kSection[] = L"Tools";

std::wstring Key(const wchar_t* name, size_t index)
{
    return std::wstring(name) + std::to_wstring(index);
}

// Every character the shell would take as syntax (and wordexp refuses or runs) is escaped outside single
// quotes, so that it reaches the program as text.
std::string EscapeShellSyntax(const std::string& line)
{
    std::string out;
    bool single = false, escaped = false;
    for (char c : line) {
        if (escaped) {
            out += c;
            escaped = false;
            continue;
        }
        if (c == '\'' )
            single = !single;
        else if (!single && c == '\\')
            escaped = true;
        else if (!single && std::string_view("$`|&;<>(){}\n").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> Expand(const std::string& line, int& error)
{
    std::vector<std::string> words;
    wordexp_t expanded{};
    error = wordexp(line.c_str(), &expanded, WRDE_NOCMD | WRDE_UNDEF);
    if (error == 0) {
        for (size_t i = 0; i < expanded.we_wordc; ++i)
            words.emplace_back(expanded.we_wordv[i]);
    }
    if (error == 0 || error == WRDE_NOSPACE)
        wordfree(&expanded);
    return words;
}
} // namespace

std::wstring FolderOfCommand(const std::wstring& command)
{
    const size_t slash = command.find_last_of(L'/');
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
    return {interfaceName, command, FolderOfCommand(command), args, menuName};
}

std::vector<std::string> SplitCommandLine(const std::wstring& line)
{
    const std::string narrow = qe::Utf8FromWide(line);
    int error = 0;
    std::vector<std::string> words = Expand(narrow, error);
    // A command substitution, shell syntax or an unset variable: the same line with that syntax as text.
    if (error == WRDE_CMDSUB || error == WRDE_BADCHAR || error == WRDE_BADVAL)
        words = Expand(EscapeShellSyntax(narrow), error);
    if (error != 0)
        return {};
    return words;
}

} // namespace tools

using namespace tools;

void CToolsManager::Load(qe::Profile& profile)
{
    m_tools.clear();
    std::int64_t count = profile.GetInt(kSection, L"CmdNum", 0);
    if (count > kMaxTools || count < 0)
        count = kMaxTools;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        ToolRecord tool;
        tool.interfaceName = profile.GetString(kSection, Key(L"Intf#", i));
        tool.command = profile.GetString(kSection, Key(L"Cmd#", i));
        tool.args = profile.GetString(kSection, Key(L"Args#", i));
        tool.menuName = profile.GetString(kSection, Key(L"MenuName#", i));
        tool.workDir = profile.GetString(kSection, Key(L"WrkDir#", i));
        Add(std::move(tool));
    }
}

bool CToolsManager::Save(qe::Profile& profile) const
{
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
    return &m_tools[static_cast<size_t>(index)];
}

bool CToolsManager::Add(ToolRecord tool)
{
    if (m_tools.size() >= static_cast<size_t>(kMaxTools))
        return false;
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
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string folder = qe::Utf8FromWide(tool.workDir);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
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
