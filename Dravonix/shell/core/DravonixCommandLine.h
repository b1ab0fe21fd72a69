#pragma once
// The IDE's command line: the desktop's own switches (a file to open, register, unregister, embedding,
// automation) and the IDE's switches (new project, batch project creation, batch download, target change,
// start page, single project, top-most, library update, restore mode). Switches also come from the profile
// ("CommandLine"/"Options"), parsed first, so the process command line wins for values and flags add up.
//
// Toolkit-free: the application parses argv into it and reads the fields; CommandLinePlan() says what the
// start-up does with them once the main frame exists.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qe {
class Profile;
}

// The desktop's command-line record: a file to open and the shell command to run.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew = 0, FileOpen = 1, AppRegister = 2, AppUnregister = 3, FileNothing = 4 };

    virtual ~CCommandLineInfo() = default;
    // One argument; flag: it began with "/" or "-" (already stripped); last: the last argument.
    virtual void ParseParam(const std::wstring& param, bool flag, bool last);

    std::wstring m_strFileName;
    ShellCommand m_nShellCommand = FileNew;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
};

// Restore modes as the project manager's Open takes them.
enum class RestoreModeKind : int { NotGiven = 0, Yes = 1, No = 2 };

class CDravonixCommandLine : public CCommandLineInfo {
public:
    // Reads "CommandLine"/"Options" of the profile: every blank-separated token beginning with "/" is parsed
    // as a switch (without the slash); other tokens are ignored.
    explicit CDravonixCommandLine(qe::Profile& profile);
    // Without a profile (nothing read).
    CDravonixCommandLine() = default;

    // The IDE's switches (prefix, case-insensitive, first match wins), then the desktop's parser with the
    // unchanged argument.
    void ParseParam(const std::wstring& param, bool flag, bool last) override;
    // Parses the process arguments (argv[0] excluded): "-" marks a flag, and so does "/" unless the text before
    // the first ':' holds another '/' (an absolute path names the file to open).
    void ParseCommandLine(const std::vector<std::wstring>& arguments);
    void ParseCommandLine(int argc, char** argv);

    // Batch creation runs: BATCHNEWPRJ with name, DESTDIR and TGT all non-empty.
    bool RunsBatchNewProject() const;
    // NEWPRJ (or BATCHNEWPRJ when the batch creation did not run) with all three values non-empty.
    bool CreatesNewProject() const;

    std::wstring m_newPrjName;
    std::wstring m_destDir;
    std::wstring m_targetId;
    bool m_noWelcomeScreen = false;
    RestoreModeKind m_restoreMode = RestoreModeKind::NotGiven;
    bool m_singlePrj = false;
    bool m_autoUpdateLibs = false;
    bool m_batchDownload = false;
    bool m_topMost = false;
    bool m_batchNewPrj = false;
    bool m_changeTarget = false;
};

// What the start-up does after the main frame exists, in this order (the application carries it out).
struct CommandLinePlan {
    RestoreModeKind restoreMode = RestoreModeKind::NotGiven; // stored in the main frame
    bool autoUpdateLibs = false;                             // CPrjManager::SetAutoUpdateLibs(true)
    bool batchDownload = false;                              // batch-download and non-interactive flags of the frame
    std::wstring changeTargetId;                             // non-empty: change-target run (non-interactive flag too)
    bool nonInteractive = false;
    std::wstring fileToOpen;       // opened through OpenDocumentFile
    bool createNewProject = false; // CMainFrame::CreateNewProject(name, folder, target, false)
    bool singleProject = false;    // set after the file was opened and the new project created
    bool showWelcomePage = false;  // no file and no new project
    // A batch run (download or target change) whose project cannot be opened ends the process with this
    // code, whether the opening failed at once or later (event 35); the IDE never stays up for it.
    static constexpr int kOpenFailedExitCode = 1;
    bool IsBatchRun() const { return batchDownload || !changeTargetId.empty(); }
};
CommandLinePlan MakeCommandLinePlan(const CDravonixCommandLine& commandLine);
// The process exit code when the command line's project did not open (opened false: OpenDocumentFile failed,
// or event 35 arrived): 1 in a batch download or change-target run, which must not go on without a project;
// nullopt otherwise (the IDE stays up on the start page).
std::optional<int> ExitCodeAfterOpen(const CommandLinePlan& plan, bool opened);
