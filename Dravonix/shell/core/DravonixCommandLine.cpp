/*
 * Turns switches from the profile and the process arguments into fields, and the fields into a
 * plan for the start-up. Both sources pass through the same ParseParam, which tries the IDE's
 * switch table and then hands the argument on to the desktop's parser. The constructor reads the
 * profile, so a later ParseCommandLine overwrites its values, while flags are only ever switched
 * on. MakeCommandLinePlan reads the finished fields and must therefore run after all parsing;
 * ExitCodeAfterOpen then judges the outcome of the opening.
 */
#include "Dravonix/shell/core/DravonixCommandLine.h"

#include <cwctype>
#include <filesystem>

#include "os/Utf8.h"
#include "os/NoCase.h"
#include "os/Profile.h"

namespace {
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(text[i]) != std::towupper(prefix[i]))
            return false;
    return true;
}

// Blank-separated tokens (blanks, tabs, commas and semicolons separate).
std::vector<std::wstring> Tokens(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    std::wstring current;
    // There is no quoting: "/DESTDIR:/home/my dir" in the profile becomes two tokens, and the
    // constructor drops the second because it has no slash. Separators in a row give no empty
    // tokens.
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L',' || c == L';' || c == L'\r' || c == L'\n') {
            if (!current.empty())
                tokens.push_back(std::move(current));
            // Needed after the move above, which leaves the string valid but with unspecified
            // content.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}
// "-x" is a switch; "/x" too unless the text before its first ':' holds another '/': an absolute path
// ("/home/me/belt.plcprj") is a file, "/DESTDIR:/home/me" a switch.
bool IsSwitch(const std::wstring& argument)
{
    // A lone "-" or "/" is no switch and is taken as a file name.
    if (argument.size() < 2)
        return false;
    if (argument[0] == L'-')
        return true;
    if (argument[0] != L'/')
        return false;
    // For "/DESTDIR:/home/me" the colon is at 8, so 7 characters are taken: "DESTDIR". Without a
    // colon the count is still huge after the subtraction and substr cuts it to the rest of the
    // text, so "/home/me/belt.plcprj" is searched whole and its inner slash makes it a file.
    const std::wstring_view name = std::wstring_view(argument).substr(1, argument.find(L':') - 1);
    return name.find(L'/') == std::wstring_view::npos;
}
} // namespace

void CCommandLineInfo::ParseParam(const std::wstring& param, bool flag, bool /*last*/)
{
    if (!flag) {
        // The first file name wins and later ones are ignored. The command becomes FileOpen only
        // while it is still FileNew, so a register or unregister switch prevails whether it comes
        // before or after the file.
        if (m_strFileName.empty())
            m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
        return;
    }
    // These words must match as a whole, unlike the IDE's switches, which match by prefix.
    if (qe::EqualsNoCase(param, L"Embedding")) {
        m_bRunEmbedded = true;
    } else if (qe::EqualsNoCase(param, L"Automation")) {
        m_bRunAutomated = true;
    } else if (qe::EqualsNoCase(param, L"RegServer") || qe::EqualsNoCase(param, L"Register")) {
        m_nShellCommand = AppRegister;
    } else if (qe::EqualsNoCase(param, L"UnregServer") || qe::EqualsNoCase(param, L"Unregister")) {
        m_nShellCommand = AppUnregister;
    }
}

CDravonixCommandLine::CDravonixCommandLine(qe::Profile& profile)
{
    // The virtual call runs this class's ParseParam even when a further derived object is being
    // built. The fields already have their defaults, so what is parsed here is not reset
    // afterwards.
    for (const std::wstring& token : Tokens(profile.GetString(L"CommandLine", L"Options", L"")))
        if (token.size() > 1 && token[0] == L'/')
            ParseParam(token.substr(1), true, false);
}

void CDravonixCommandLine::ParseParam(const std::wstring& param, bool flag, bool last)
{
    if (flag) {
        // One row per switch: its text and what its value (the rest of the argument) does.
        struct Switch {
            const wchar_t* text;
            void (*apply)(CDravonixCommandLine&, const std::wstring&);
        };
        // A text ending in ":" takes a value and does nothing when the colon is missing. The
        // others match as bare prefixes, so anything after "TOPMOST" is ignored. No text is a
        // prefix of another, so the order of the rows does not matter; a new row must keep that or
        // stand before the shorter one.
        static const Switch kSwitches[] = {
            {L"NEWPRJ:", [](CDravonixCommandLine& c, const std::wstring& v) { c.m_newPrjName = v; }},
            {L"BATCHNEWPRJ:",
             [](CDravonixCommandLine& c, const std::wstring& v) {
                 c.m_newPrjName = v;
                 c.m_batchNewPrj = true;
             }},
            {L"DESTDIR:", [](CDravonixCommandLine& c, const std::wstring& v) { c.m_destDir = v; }},
            {L"TGT:", [](CDravonixCommandLine& c, const std::wstring& v) { c.m_targetId = v; }},
            {L"NOWELCOMESCREEN", [](CDravonixCommandLine& c, const std::wstring&) { c.m_noWelcomeScreen = true; }},
            {L"RESTOREPRJ:",
             [](CDravonixCommandLine& c, const std::wstring& v) {
                 // Any other value leaves the mode as it was, including one set from the profile.
                 if (qe::EqualsNoCase(v, L"yes"))
                     c.m_restoreMode = RestoreModeKind::Yes;
                 else if (qe::EqualsNoCase(v, L"no"))
                     c.m_restoreMode = RestoreModeKind::No;
             }},
            {L"SINGLEPRJ", [](CDravonixCommandLine& c, const std::wstring&) { c.m_singlePrj = true; }},
            {L"AUTOUPDATELIBS", [](CDravonixCommandLine& c, const std::wstring&) { c.m_autoUpdateLibs = true; }},
            {L"BATCHDOWNLOAD", [](CDravonixCommandLine& c, const std::wstring&) { c.m_batchDownload = true; }},
            {L"TOPMOST", [](CDravonixCommandLine& c, const std::wstring&) { c.m_topMost = true; }},
            {L"CHANGETARGET", [](CDravonixCommandLine& c, const std::wstring&) { c.m_changeTarget = true; }},
        };
        for (const Switch& entry : kSwitches) {
            const std::wstring_view text = entry.text;
            if (StartsWithNoCase(param, text)) {
                entry.apply(*this, param.substr(text.size()));
                break;
            }
        }
    }
    // Also runs after a match, which is harmless because no row's text equals one of the desktop's
    // words. File names do all their work there.
    CCommandLineInfo::ParseParam(param, flag, last);
}

void CDravonixCommandLine::ParseCommandLine(const std::vector<std::wstring>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        const bool flag = IsSwitch(argument);
        ParseParam(flag ? argument.substr(1) : argument, flag, i + 1 == arguments.size());
    }
}

void CDravonixCommandLine::ParseCommandLine(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(qe::WideFromUtf8(argv[i]));
    ParseCommandLine(arguments);
}

bool CDravonixCommandLine::RunsBatchNewProject() const
{
    return m_batchNewPrj && !m_newPrjName.empty() && !m_destDir.empty() && !m_targetId.empty();
}

bool CDravonixCommandLine::CreatesNewProject() const
{
    // Both functions ask for the same three values, so this is true only when all are given
    // without BATCHNEWPRJ. A batch creation that lacks a value does not fall back to this one.
    return !RunsBatchNewProject() && !m_newPrjName.empty() && !m_destDir.empty() && !m_targetId.empty();
}

CommandLinePlan MakeCommandLinePlan(const CDravonixCommandLine& commandLine)
{
    CommandLinePlan plan;
    plan.restoreMode = commandLine.m_restoreMode;
    plan.autoUpdateLibs = commandLine.m_autoUpdateLibs;
    // The batch download goes first: with both switches given, changeTargetId stays empty and no
    // target change is planned. CHANGETARGET without a target id plans nothing either.
    if (commandLine.m_batchDownload) {
        plan.batchDownload = true;
        plan.nonInteractive = true;
    } else if (commandLine.m_changeTarget && !commandLine.m_targetId.empty()) {
        plan.changeTargetId = commandLine.m_targetId;
        plan.nonInteractive = true;
    }
    // A batch run asks nothing: a backup left by an earlier run that was ended stays for the user, unless the
    // command line says to restore it.
    if (plan.nonInteractive && plan.restoreMode == RestoreModeKind::NotGiven)
        plan.restoreMode = RestoreModeKind::No;
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileOpen) {
        // A relative path names a file of the folder the program was started in (opening the project changes
        // the working folder).
        std::error_code ec;
        const std::filesystem::path given = qe::PathFromWide(commandLine.m_strFileName);
        const std::filesystem::path absolute = given.is_relative() ? std::filesystem::absolute(given, ec) : given;
        // Started in "/home/me", "../belt.plcprj" becomes "/home/belt.plcprj". The normalising
        // works on the text alone and does not resolve links. If the current folder cannot be
        // found, the path stays as it was typed.
        plan.fileToOpen = ec ? commandLine.m_strFileName : qe::WideFromPath(absolute.lexically_normal());
    }
    plan.createNewProject = commandLine.CreatesNewProject();
    plan.singleProject = commandLine.m_singlePrj;
    plan.showWelcomePage = plan.fileToOpen.empty() && !plan.createNewProject;
    return plan;
}

std::optional<int> ExitCodeAfterOpen(const CommandLinePlan& plan, bool opened)
{
    // No value means carry on, both after a successful opening and after a failed one outside a
    // batch run.
    if (opened || !plan.IsBatchRun())
        return std::nullopt;
    return CommandLinePlan::kOpenFailedExitCode;
}
