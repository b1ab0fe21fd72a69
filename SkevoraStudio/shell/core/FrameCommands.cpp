/*
 * Carries out the main frame's project commands and decides when they are available. A command id
 * goes through State, which claims the id and works out its availability from the project, the
 * running task, the selection and the installed dialogs; OnCommand dispatches to a handler only
 * when that answer is enabled. Handlers typically ask through the process-wide dialog set, change
 * the page manager's model, then mark the project modified and refresh the panes concerned.
 * Several handlers use the page manager without a null check, so code that calls them directly
 * must make sure that a project is open.
 */
#include "SkevoraStudio/shell/core/FrameCommands.h"

#include <ctime>
#include <cwctype>
#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "QeHmiModel/PageCodeAction.h"
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"
#include "SkevoraStudio/shell/core/ActionViewData.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MainFrameGUI.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"
#include "os/Library.h"
#include "os/Profile.h"
#include "os/Shell.h"
#include "os/Utf8.h"

namespace skevora {
namespace fs = std::filesystem;

namespace {

// Cancel everywhere: what runs before the plug-in has set its windows.
class CancelDialogs : public ICommandDialogs {
public:
    bool NewProject(CNewProjectForm&) override { return false; }
    bool SaveAs(std::wstring&, std::wstring&) override { return false; }
    bool SelectTarget(CSelectTargetForm&) override { return false; }
    bool Rsm(CRsmForm&) override { return false; }
    void ParametersManagement(CParManage&) override {}
    bool PlcLibraries(CPlcLibList&) override { return false; }
    // The page in the desktop's browser.
    void ShowDocumentation(const std::wstring& path) override { qe::ShellExecute(L"open", path); }
    bool OpenFile(const std::wstring&, const std::wstring&, std::wstring&) override { return false; }
    bool SaveFile(const std::wstring&, const std::wstring&, std::wstring&) override { return false; }
};

// Borrowed, not owned: nothing here deletes the set, so whoever installs it keeps it alive until
// another one or null replaces it. State also reads this pointer, so null disables the commands
// that need a window.
ICommandDialogs* g_dialogs = nullptr;

// Both separators count on every platform, because project paths may be written in either form.
bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

std::wstring WithoutClosingSeparator(std::wstring folder)
{
    // The size test keeps a lone root: "/work/press//" becomes "/work/press", while "/" stays "/"
    // and an empty text stays empty.
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return folder;
}

} // namespace

ICommandDialogs* SetCommandDialogs(ICommandDialogs* dialogs)
{
    // The result may be null, which means the default set was in use; handing it back to this
    // function restores that state.
    ICommandDialogs* before = g_dialogs;
    g_dialogs = dialogs;
    return before;
}

ICommandDialogs& CommandDialogs()
{
    // Built on the first call and kept until the process ends, so the reference handed out does
    // not dangle.
    static CancelDialogs cancel;
    return g_dialogs ? *g_dialogs : cancel;
}

std::wstring CFrameCommands::Text(unsigned id) const
{
    // The strings with IDS_CMD_ ids come from the commands module through this method; the frame's
    // own ids go through m_frame.Text. An id given to the wrong one is looked up among the wrong
    // strings.
    return m_frame.App().LoadTranslatedString(id, CommandsModule());
}

int CFrameCommands::Box(unsigned id, unsigned flags)
{
    // Takes a string id, whereas m_frame.Box takes finished text, which the formatted messages and
    // the manager's error texts need. The answer is the button pressed, compared with kIdYes for
    // questions.
    return m_frame.Box(Text(id), flags);
}

std::tm CFrameCommands::Now() const
{
    if (m_clock)
        return m_clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's structure; plain localtime would return a buffer shared by
    // the whole process.
    localtime_r(&now, &local);
    return local;
}

// No target is left out, not even one that is not visible, so entry i of the result is target i of
// the catalogue. NewProject depends on this when it passes the form's selected index to
// FillRecord.
std::vector<CatalogTarget> CFrameCommands::Targets() const
{
    CPrsDefFile& catalog = m_frame.App().Catalog();
    std::vector<CatalogTarget> targets;
    for (int i = 0; i < catalog.GetTargetCount(); ++i)
        targets.push_back({catalog.GetTargetId(i), catalog.GetTargetCaption(i),
                           catalog.GetTargetValue(i, L"HMIdef/@visible", false)});
    return targets;
}

// Fills the target's files first and then its optional PLC libraries. On false the record is
// incomplete, so the callers drop it. Project name, folder and any id overrides are the caller's
// to add afterwards.
bool CFrameCommands::FillRecord(int index, CNewPrjData& record) const
{
    CPrsDefFile& catalog = m_frame.App().Catalog();
    if (!catalog.GetTargetFiles(index, &record))
        return false;
    catalog.GetTargetValues(index, L"HMIdef/plclibs/optionalPlclib", record.m_optionalPlcLibFiles, true);
    return true;
}

CPageCodeWnd* CFrameCommands::SelectedPage() const
{
    CPrjObjTree* tree = m_frame.Ui().ProjectTree();
    // Tree nodes carry plain pointers into the model, so a stale tree is not asked for its
    // selection. The null answer also disables the remove command in State.
    if (!tree || !m_frame.IsProjectOpen() || tree->IsStale())
        return nullptr;
    return tree->GetSelectedPage();
}

CPageCodeWnd* CFrameCommands::PageOfSelection() const
{
    CPrjObjTree* tree = m_frame.Ui().ProjectTree();
    if (!tree || !m_frame.IsProjectOpen() || tree->IsStale())
        return nullptr;
    // Climbs from the selected node towards the root until a node names its page; Node answering
    // null ends the loop above the top. With a page's local procedures selected, the first step
    // already returns the page, and a deeper node gets there through its parents.
    for (TreeItem item = tree->Selected(); const TreeNode* node = tree->Node(item); item = node->parent) {
        const PrjNodeKind kind = node->data.nKind;
        if (kind == PrjNodeKind::Page || kind == PrjNodeKind::LocalVariables || kind == PrjNodeKind::LocalProcedures)
            if (node->data.pPage)
                return node->data.pPage;
        // From the pages branch upwards no node belongs to one single page, so the search ends
        // here.
        if (kind == PrjNodeKind::Pages || kind == PrjNodeKind::Root)
            return nullptr;
    }
    return nullptr;
}

CPlcObject* CFrameCommands::SelectedGlobalProcedure() const
{
    CPrjObjTree* tree = m_frame.Ui().ProjectTree();
    if (!tree || !m_frame.IsProjectOpen() || tree->IsStale())
        return nullptr;
    const TreeNode* node = tree->Node(tree->Selected());
    // The node kind alone is not enough: the node must also carry an object with a name, because
    // RemoveSelectedProcedure removes the procedure by its name.
    if (!node || node->data.nKind != PrjNodeKind::GlobalProcedures || !node->data.pObject ||
        node->data.pObject->GetName().empty())
        return nullptr;
    return node->data.pObject;
}

// ---- the table

bool CFrameCommands::State(int command, bool& enabled, bool& checked)
{
    // The pointer is fetched unchecked. The cases below reach through it only after "open &&", and
    // short-circuit evaluation protects them without a project, so keep that test first when
    // adding conditions.
    CPageManager* manager = m_frame.GetPageManager();
    const bool open = m_frame.IsProjectOpen();
    const bool idle = !m_frame.IsTaskRunning();
    // The commands that need a dialog stay disabled until the plug-in has installed its windows.
    const bool dialogs = g_dialogs != nullptr;
    // None of these commands is a toggle, so the check mark is cleared once for the whole table.
    checked = false;
    switch (command) {
    case ID_NEW_PROJECT:
    case ID_OPEN_PROJECT:
        enabled = idle && dialogs;
        return true;
    case ID_SAVE_PROJECT_AS:
        enabled = open && idle && dialogs;
        return true;
    case ID_OPEN_COMPILED:
        enabled = open && idle;
        return true;
    case ID_SELECT_TARGET:
    case ID_PARAMETERS:
    case ID_PLC_LIBRARIES:
        enabled = open && dialogs;
        return true;
    case ID_IMPORT_LANGUAGE:
    case ID_EXPORT_LANGUAGE:
        enabled = open && dialogs;
        return true;
    case ID_LINK_PLC:
        // Linking asks for a file and so needs the dialogs. Refreshing and unlinking work on the
        // path already stored, which is why they test that path instead.
        enabled = open && dialogs && manager->HasExpVars();
        return true;
    case ID_REFRESH_PLC:
    case ID_UNLINK_PLC:
        enabled = open && !manager->GetExpVarsFile().empty();
        return true;
    case ID_REFRESH_PARAMETERS:
    case ID_REFRESH_PARAMETERS_BAR:
        enabled = open;
        return true;
    case ID_REFRESH_TARGET:
        // Available even without a project, so RefreshTarget checks the page manager itself.
        enabled = true;
        return true;
    case ID_GENERATE_RSM:
        // The archive needs a compiled project as well as a target definition that reports full
        // bitmaps in its code; a running task blocks it.
        enabled = open && idle && dialogs && manager->IsCompiled() && manager->GetTargetDef().HasFullBmpInCode();
        return true;
    case ID_GENERATE_DOC:
        // Unsaved changes block the documentation. The dialogs are not required, since the default
        // set can also show the finished page through the desktop.
        enabled = open && idle && !manager->IsModified();
        return true;
    case ID_INSERT_PAGE:
    case ID_INSERT_MESSAGE_PAGE:
    case ID_REPLACE_FONT:
    case ID_TEMPLATES:
    case ID_CHANGE_LANGUAGE:
        enabled = open && dialogs;
        return true;
    case ID_REMOVE_PAGE:
        // SelectedPage and SelectedGlobalProcedure test for an open project themselves, so these
        // two cases need no test of their own.
        enabled = SelectedPage() != nullptr;
        return true;
    case ID_REMOVE_PROCEDURE:
        enabled = SelectedGlobalProcedure() != nullptr;
        return true;
    case ID_INSERT_ACTION:
        enabled = open && m_frame.Ui().CurrentActionList() != nullptr;
        return true;
    case ID_REMOVE_ACTION:
        // A negative row stands for no selected action.
        enabled = open && m_frame.Ui().CurrentActionList() != nullptr && m_frame.Ui().SelectedActionRow() >= 0;
        return true;
    default:
        // False says that the id belongs to someone else; enabled is left as the caller set it.
        return false;
    }
}

bool CFrameCommands::OnCommand(int command)
{
    bool enabled = false, checked = false;
    // The state is worked out afresh at this moment, not taken from the last menu update, so a
    // handler starts under the conditions State demands. False lets the caller offer the command
    // elsewhere; a disabled command still counts as handled.
    if (!State(command, enabled, checked))
        return false;
    if (!enabled)
        return true; // a key or a stale toolbar button: the command is not available now
    switch (command) {
    case ID_NEW_PROJECT:
        NewProject();
        break;
    case ID_OPEN_PROJECT:
        OpenProject();
        break;
    case ID_SAVE_PROJECT_AS:
        SaveProjectAs();
        break;
    case ID_SELECT_TARGET:
        SelectTarget();
        break;
    case ID_REFRESH_TARGET:
        RefreshTarget();
        break;
    case ID_GENERATE_RSM:
        GenerateRsm();
        break;
    case ID_GENERATE_DOC:
        GenerateDoc();
        break;
    case ID_PARAMETERS:
        ParametersManagement();
        break;
    case ID_REFRESH_PARAMETERS:
    case ID_REFRESH_PARAMETERS_BAR:
        RefreshParameters();
        break;
    case ID_PLC_LIBRARIES:
        PlcLibraries();
        break;
    case ID_OPEN_COMPILED:
        OpenCompiledProject();
        break;
    case ID_IMPORT_LANGUAGE:
        ImportLanguage();
        break;
    case ID_EXPORT_LANGUAGE:
        ExportLanguage();
        break;
    case ID_LINK_PLC:
        LinkPlcProject();
        break;
    case ID_REFRESH_PLC:
        RefreshPlcProject();
        break;
    case ID_UNLINK_PLC:
        UnlinkPlcProject();
        break;
    case ID_INSERT_PAGE:
    case ID_INSERT_MESSAGE_PAGE:
        InsertPage(command == ID_INSERT_MESSAGE_PAGE);
        break;
    case ID_REMOVE_PAGE:
        RemoveSelectedPage();
        break;
    case ID_REMOVE_PROCEDURE:
        RemoveSelectedProcedure();
        break;
    case ID_INSERT_ACTION:
        InsertAction();
        break;
    case ID_REMOVE_ACTION:
        RemoveAction();
        break;
    case ID_REPLACE_FONT:
        ReplaceFont();
        break;
    case ID_TEMPLATES:
        TemplateManagement();
        break;
    case ID_CHANGE_LANGUAGE:
        ChangeLanguage();
        break;
    // An id that State enables but this switch lacks would end here and be reported as handled
    // without any effect. A new command therefore needs a case in both switches.
    default:
        break;
    }
    return true;
}

// ---- project files

void CFrameCommands::NewProject()
{
    // The open project is closed before the dialog appears, and a Cancel further down does not
    // reopen it.
    if (!m_frame.CloseHmiProject())
        return;
    qe::Profile& profile = qe::Profile::Application();
    NewProjectPlace place;
    const bool placed = m_frame.PlaceOfNewProject(place);
    if (!placed) {
        // Without a place from the frame, the folder proposed is the one last used, then the
        // user's Documents folder, then the home folder.
        place.folder = profile.GetString(L"Settings", L"LastNewPrjDir", L"");
        if (place.folder.empty()) {
            // With an error code, is_directory answers false for a missing or unreadable folder
            // instead of throwing.
            std::error_code error;
            const char* home = std::getenv("HOME");
            const fs::path documents = home ? fs::path(home) / "Documents" : fs::path();
            // With HOME set to /home/u this gives /home/u/Documents if that folder exists and
            // /home/u otherwise; without HOME the proposal stays empty.
            place.folder = qe::WideFromUtf8(
                (!documents.empty() && fs::is_directory(documents, error) ? documents : fs::path(home ? home : ""))
                    .string());
        }
    }
    const std::vector<CatalogTarget> targets = Targets();
    if (targets.empty()) {
        Box(IDS_CMD_NO_TARGET_FILE, kMbOk | kMbIconError);
        return;
    }
    CNewProjectForm form;
    form.Open(place.folder, targets);
    if (placed) {
        // The frame's place is the project's own folder: the name proposed, the folder kept as given.
        form.SetName(place.name);
        form.SetFolderText(place.folder);
    }
    // An empty or unknown target id matches nothing and leaves the form's own selection as it is.
    for (int i = 0; i < int(targets.size()); ++i)
        if (!place.targetId.empty() && targets[std::size_t(i)].id == place.targetId)
            form.SelectTarget(i);
    if (!CommandDialogs().NewProject(form))
        return;
    CNewPrjData record;
    if (!FillRecord(form.SelectedTarget(), record))
        return;
    record.m_projectName = form.Name();
    // Closing separators go before the folder enters the record, so "/work/" and "/work" name the
    // same destination.
    record.m_destinationFolder = WithoutClosingSeparator(form.FolderText());
    CPageManager* manager = m_frame.GetPageManager();
    if (!manager) {
        ProgramError("MainFrm", __LINE__, L"no page manager");
        return;
    }
    // The manager is emptied first, since CreateNewProject builds the new project in this same
    // object.
    manager->Close();
    std::wstring path;
    // An empty text means success, and only then is path used.
    const std::wstring error = manager->CreateNewProject(record, path);
    if (!error.empty()) {
        // Errors collected by the manager are listed before the message box sums up the failure.
        if (manager->GetErrors().GetCount() > 0)
            manager->ShowErrors(false);
        m_frame.Box(error, kMbOk | kMbIconWarning);
        return;
    }
    // A place the frame gave (beside the PLC project) is not the user's folder for the next project.
    if (!placed)
        profile.WriteString(L"Settings", L"LastNewPrjDir", LastNewProjectFolder(form.FolderText()));
    m_frame.OnNewProjectMade(path);
    m_frame.UpdateTitle();
}

void CFrameCommands::OpenProject()
{
    std::wstring path;
    // OK with an empty path is treated like Cancel.
    if (!CommandDialogs().OpenFile(m_frame.Text(IDS_OPEN_FILTER), L"pajx", path) || path.empty())
        return;
    m_frame.OpenHmiProject(path);
    m_frame.UpdateTitle();
}

void CFrameCommands::SaveProjectAs()
{
    CPageManager* manager = m_frame.GetPageManager();
    // The folder that holds the project's folder.
    std::wstring folder = WithoutClosingSeparator(manager->GetPrjPath());
    // For a project in "/work/Press/" the closing separator is already gone, and cutting at the
    // last one leaves "/work", the folder proposed to the dialog. A path without any separator
    // leaves an empty proposal.
    const auto last = folder.find_last_of(L"/\\");
    folder = last == std::wstring::npos ? std::wstring() : folder.substr(0, last);
    std::wstring name;
    if (!CommandDialogs().SaveAs(folder, name))
        return;
    // The separator follows the style of the folder: a backslash only if the text has backslashes
    // and no slash, so "C:\work" becomes "C:\work\" and "/work" becomes "/work/".
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += folder.find(L'\\') != std::wstring::npos && folder.find(L'/') == std::wstring::npos ? L'\\' : L'/';
    // The copy is written before the current project is closed, so a failed save leaves that
    // project open.
    const std::wstring error = manager->SaveAs(folder + name, name, true, nullptr);
    if (!error.empty()) {
        m_frame.Box(error, kMbOk | kMbIconWarning);
        return;
    }
    // The folder ends with a separator by now, so back() is defined and gives the style to go on
    // with. Folder "/work/" and name "Press2" lead to "/work/Press2/Press2.pajx".
    const wchar_t separator = folder.back();
    const std::wstring path = folder + name + separator + name + L".pajx";
    // If closing is refused, the current project stays open and the copy just written remains on
    // disk.
    if (m_frame.IsProjectOpen() && !m_frame.CloseHmiProject())
        return;
    m_frame.OpenHmiProject(path);
    m_frame.UpdateTitle();
}

// ---- target

void CFrameCommands::SelectTarget()
{
    CPageManager* manager = m_frame.GetPageManager();
    CSelectTargetForm form;
    form.Open(Targets(), manager->GetTargetID());
    if (!CommandDialogs().SelectTarget(form))
        return;
    int index = -1;
    std::wstring id;
    // Confirming the dialog with the target the project already has ends here, before the question
    // is asked.
    if (!form.Change(index, id) || id == manager->GetTargetID())
        return;
    if (Box(IDS_CMD_CHANGE_TARGET_QUESTION, kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    ChangeTargetTo(id);
}

bool CFrameCommands::ChangeTargetTo(const std::wstring& targetId)
{
    CPrsDefFile& catalog = m_frame.App().Catalog();
    const int index = catalog.FindTarget(targetId);
    // Up to the save, failures return false without a message; only a failed ChangeTarget shows a
    // box. A caller that must explain the earlier cases has to do so itself.
    if (index < 0 || catalog.GetTarget(index).empty())
        return false;
    CNewPrjData record;
    if (!FillRecord(index, record))
        return false;
    // The project is saved before ChangeTarget begins to alter it.
    m_frame.SaveHmiProject();
    if (!m_frame.GetPageManager()->ChangeTarget(record, true)) {
        m_frame.Box(m_frame.Text(IDS_CHANGE_TARGET_FAILED), kMbOk | kMbIconError);
        return false;
    }
    return true;
}

void CFrameCommands::RefreshTarget()
{
    CPageManager* manager = m_frame.GetPageManager();
    if (!manager)
        return;
    const std::wstring id = manager->GetTargetID();
    CPrsDefFile& catalog = m_frame.App().Catalog();
    // A project without a target id skips the lookup and gets the same "not found" message as an
    // id the catalogue lacks.
    const int index = id.empty() ? -1 : catalog.FindTarget(id);
    if (index < 0) {
        m_frame.Box(fmt::sprintf(Text(IDS_CMD_TARGET_NOT_FOUND), id), kMbOk | kMbIconError);
        return;
    }
    if (catalog.GetTarget(index).empty())
        return;
    if (Box(IDS_CMD_CHANGE_TARGET_QUESTION, kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    CNewPrjData record;
    if (!FillRecord(index, record))
        return;
    // The project's own main and alternative ids replace those of the catalogue's record, so
    // ChangeTarget is given the ids the project already uses.
    record.m_targetId = manager->GetTargetID();
    record.m_altTargetId = manager->GetAlternativeTargetID();
    m_frame.SaveHmiProject();
    if (!manager->ChangeTarget(record, true))
        m_frame.Box(m_frame.Text(IDS_CHANGE_TARGET_FAILED), kMbOk | kMbIconError);
}

// ---- build

void CFrameCommands::GenerateRsm()
{
    CPageManager* manager = m_frame.GetPageManager();
    // The proposed archive name is built from the project's base name and the clock, so a clock
    // fixed through SetClock makes it predictable.
    CRsmForm form(RsmArchiveName(manager->GetBaseName(), Now()));
    if (!CommandDialogs().Rsm(form))
        return;
    // GenerateFileRSM_async takes no arguments: file name and password must be in the manager
    // before it is called.
    manager->SetRsmFile(form.FileName());
    manager->SetRsmPassword(form.Password());
    manager->GenerateFileRSM_async();
}

void CFrameCommands::GenerateDoc()
{
    std::wstring error;
    // An empty path signals failure. The detailed reason, if there is one, goes to the output
    // pane, while the box shows a general message.
    const std::wstring path =
        GenerateDocumentation(*m_frame.GetPageManager(), Now(), CommandDialogs().DocumentationRenderer(), &error);
    if (path.empty()) {
        if (!error.empty())
            m_frame.Output(error + L"\n");
        Box(IDS_CMD_DOC_FAILED, kMbOk | kMbIconError);
        return;
    }
    CommandDialogs().ShowDocumentation(path);
}

void CFrameCommands::OpenCompiledProject()
{
    CPageManager* manager = m_frame.GetPageManager();
    const std::wstring stored = Text(IDS_CMD_IDE_PATH);
    if (stored.empty())
        return;
    // The program's stored name resolves beside the designer's own programs (bin/dravonix).
    const fs::path program = qe::ResolveProgramPath(stored);
    const std::wstring project = manager->GetPLCProjectName();
    // The quotation marks keep a project path with blanks together as one argument.
    qe::ShellExecute(L"open", qe::WideFromUtf8(program.string()), L"\"" + project + L"\"");
}

// ---- languages and the linked PLC project

void CFrameCommands::ImportLanguage()
{
    std::wstring path;
    if (!CommandDialogs().OpenFile(Text(IDS_CMD_LANGUAGE_FILTER), L"txt", path))
        return;
    // Cancel ends silently above; OK without a file name is an input error and is reported.
    // ExportLanguage and LinkPlcProject make the same distinction.
    if (path.empty()) {
        Box(IDS_CMD_BAD_FILE_NAME, kMbOk | kMbIconError);
        return;
    }
    m_frame.GetPageManager()->ImportLanguage(path);
}

std::wstring CFrameCommands::LanguageFileName(const std::wstring& baseName, const std::wstring& language)
{
    // substr takes what there is when the language has fewer than three letters. Base name "Press"
    // and language "English" give "ResPress_ENG.txt".
    std::wstring prefix = language.substr(0, 3);
    for (wchar_t& c : prefix)
        c = wchar_t(std::towupper(c));
    return fmt::sprintf(L"Res%s_%s%s", baseName, prefix, L".txt");
}

void CFrameCommands::ExportLanguage()
{
    CPageManager* manager = m_frame.GetPageManager();
    // The current language is read once, so the proposed file name and the exported texts refer to
    // the same language.
    const std::wstring language = manager->GetCurrLang();
    std::wstring path;
    if (!CommandDialogs().SaveFile(Text(IDS_CMD_LANGUAGE_FILTER), LanguageFileName(manager->GetBaseName(), language),
                                   path))
        return;
    if (path.empty()) {
        Box(IDS_CMD_BAD_DESTINATION, kMbOk | kMbIconError);
        return;
    }
    manager->ExportLanguage(language, path);
}

void CFrameCommands::LinkPlcProject()
{
    std::wstring path;
    if (!CommandDialogs().OpenFile(Text(IDS_CMD_EXP_VARS_FILTER), L"exp", path))
        return;
    if (path.empty()) {
        Box(IDS_CMD_EXP_VARS_NAME, kMbOk | kMbIconError);
        return;
    }
    if (m_frame.GetPageManager()->UpdateExpVarsFile(path, true))
        m_frame.RefreshParametersPane();
    else
        Box(IDS_CMD_EXP_VARS_ERROR, kMbOk | kMbIconError);
}

void CFrameCommands::RefreshPlcProject()
{
    CPageManager* manager = m_frame.GetPageManager();
    const std::wstring linked = manager->GetExpVarsFile();
    // State already disables the command in this case; the test covers a direct call of this
    // public method.
    if (linked.empty()) {
        Box(IDS_CMD_EXP_VARS_NAME, kMbOk | kMbIconError);
        return;
    }
    // The same update as in LinkPlcProject, on the path already linked and with false as the
    // second argument.
    if (manager->UpdateExpVarsFile(linked, false))
        m_frame.RefreshParametersPane();
    else
        Box(IDS_CMD_EXP_VARS_ERROR, kMbOk | kMbIconError);
}

void CFrameCommands::UnlinkPlcProject()
{
    CPageManager* manager = m_frame.GetPageManager();
    if (manager->GetExpVarsFile().empty()) {
        Box(IDS_CMD_EXP_VARS_NAME, kMbOk | kMbIconError);
        return;
    }
    manager->UnlinkPlcProject();
}

// ---- devices and libraries

void CFrameCommands::ParametersManagement()
{
    ParManageContext context;
    // The profile and the local device exist only in this kind of frame. For another frame the
    // cast gives null and the context keeps its default values.
    if (const auto* hosted = dynamic_cast<const CMainFrameGUI*>(&m_frame)) {
        if (const HMIPrjProfile* profile = hosted->CurrentProfile())
            context.profileFlags = std::uint32_t(profile->flags);
        context.localDeviceId = hosted->LocalParametersDevice();
    }
    // The dialog object shows its messages through this callback and so needs no knowledge of the
    // frame. The callback captures this command object, which must outlive the dialog.
    CParManage dialog(*m_frame.GetPageManager(), context,
                      [this](const std::wstring& text, unsigned flags) { return m_frame.Box(text, flags); });
    // The data must be opened before the window runs on it, because the dialog set expects an
    // object that is ready.
    dialog.Open();
    CommandDialogs().ParametersManagement(dialog);
    // The dialog returns no result, so the pane is refreshed every time, whether or not something
    // was changed.
    m_frame.RefreshParametersPane();
}

void CFrameCommands::RefreshParameters()
{
    CPageManager* manager = m_frame.GetPageManager();
    std::wstring error;
    // The target definition may give no default format; the null pointer is then turned into an
    // empty text for the reload.
    const wchar_t* format = manager->GetTargetDef().GetDefaultRealFormat();
    if (manager->GetDevices().ReloadAllDevices(error, manager->GetPrjPath(), format ? format : L""))
        manager->OutputMessage(Text(IDS_CMD_REFRESH_PARAMETERS_DONE));
    else
        manager->OutputMessage(error);
    m_frame.RefreshParametersPane();
    manager->SetModifiedFlag(true);
}

void CFrameCommands::PlcLibraries()
{
    CPageManager* manager = m_frame.GetPageManager();
    // The string found under the message id serves as the format for the argument, so its
    // placeholders must fit one wide text.
    CPlcLibList list(manager, [this, manager](unsigned message, const std::wstring& argument) {
        manager->OutputMessage(fmt::sprintf(Text(message), argument));
    });
    // Apply runs only after OK. When it fails, the libraries are not reloaded and the project is
    // not marked as modified.
    if (!CommandDialogs().PlcLibraries(list) || !list.Apply())
        return;
    // The library files are loaded first, so that the type update that follows works on the new
    // set.
    manager->LoadLibPlcFiles();
    manager->UpdatePlcTypes();
    m_frame.RefreshParametersPane();
    manager->SetModifiedFlag(true);
}

// ---- the page project's content

void CFrameCommands::InsertPage(bool message)
{
    CPageManager* manager = m_frame.GetPageManager();
    std::wstring name;
    int messageId = 0;
    bool popup = false;
    if (!CommandDialogs().NewPage(*manager, message, name, messageId, popup) || name.empty())
        return;
    // The dialog refuses a name the project has; a second page of one name is never made.
    CPageCodeWnd* page = manager->GetPage(name.c_str()) ? nullptr : manager->CreatePage(name.c_str(), popup);
    // A duplicate name and a failed creation both arrive here as null and share one message.
    if (!page) {
        m_frame.Box(fmt::sprintf(Text(IDS_CMD_NEW_PAGE_ERROR), name), kMbOk | kMbIconError);
        return;
    }
    if (message) {
        page->m_messageId = messageId;
        CPageCodeWnd* main = manager->GetMainPage();
        // The new page may itself be the main page, in which case there is nothing to copy from.
        // It then gets a white background with black as its colour and keeps its own character
        // grid.
        if (main && main != page) {
            page->m_backColour = main->m_backColour;
            page->m_colour = main->m_colour;
            page->m_charGridWidth = main->m_charGridWidth;
            page->m_charGridHeight = main->m_charGridHeight;
        } else {
            page->m_backColour = 0xFFFFFF;
            page->m_colour = 0;
        }
    } else if (manager->GetObjList()->GetCount() == 1 && page->m_windowMode == 0) {
        // The count is taken after the page was created, so 1 means that it is the project's only
        // page. A message page does not reach this branch.
        manager->SetFirstPage(page->m_name);
    }
    manager->SetModifiedFlag(true);
    // A single node can be added only to a current tree; if there is none or it is stale, the
    // panes are refreshed as a whole.
    if (CPrjObjTree* tree = m_frame.Ui().ProjectTree(); tree && !tree->IsStale()) {
        // The start page's icon is the tree's: a new start page refills it.
        if (manager->GetFirstPage() == page->m_name)
            tree->FillTree();
        else
            tree->AddPage(page, true);
        // The new node is looked up after either way of updating the tree, since refilling it
        // builds the nodes anew.
        if (TreeItem item = tree->GetPageItem(page))
            tree->Select(item);
    } else {
        m_frame.RefreshPanes();
    }
}

void CFrameCommands::RemoveSelectedPage()
{
    CPageCodeWnd* page = SelectedPage();
    if (!page)
        return;
    if (Box(IDS_CMD_REMOVE_PAGE_QUESTION, kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    RemovePage(page);
}

void CFrameCommands::RemovePage(CPageCodeWnd* page)
{
    CPageManager* manager = m_frame.GetPageManager();
    if (!manager || !page)
        return;
    // The documents are closed while the page still exists, because they are found by its pointer;
    // the same holds for the local procedures below.
    m_frame.CloseObjectDocument(page, DOCKIND_PAGE);
    m_frame.CloseObjectDocument(page, DOCKIND_LOCALVARS);
    if (CPlcObjList* procedures = manager->GetPageLocalEvents(page))
        for (std::size_t i = 0; i < procedures->GetCount(); ++i)
            m_frame.CloseObjectDocument(procedures->GetAt(i), DOCKIND_PROCEDURE);
    CPrjObjTree* tree = m_frame.Ui().ProjectTree();
    // The node goes before the page leaves the manager, as the tree finds it by the page's
    // pointer. Without a tree the result is false.
    const bool inTree = tree && tree->RemovePage(page);
    if (!manager->RemovePage(page)) {
        ProgramError("MainFrm", __LINE__, L"the page is not the project's");
        return;
    }
    if (inTree || !tree)
        manager->SetModifiedFlag(true);
    if (!tree)
        m_frame.RefreshPanes();
}

void CFrameCommands::RemoveSelectedProcedure()
{
    CPlcObject* procedure = SelectedGlobalProcedure();
    if (!procedure)
        return;
    if (m_frame.Box(m_frame.Text(IDS_REMOVE_PROCEDURE_QUESTION), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    // The name is copied because RemoveEvent needs it after the procedure's document has been
    // closed.
    const std::wstring name = procedure->GetName();
    m_frame.CloseObjectDocument(procedure, DOCKIND_PROCEDURE);
    CPageManager* manager = m_frame.GetPageManager();
    if (!manager->RemoveEvent(L"", name.c_str())) {
        Box(IDS_CMD_REMOVE_PROCEDURE_ERROR, kMbOk | kMbIconError);
        return;
    }
    manager->SetModifiedFlag(true);
    m_frame.Ui().RefreshTreeBranches(false, true);
}

void CFrameCommands::InsertAction()
{
    CPageManager* manager = m_frame.GetPageManager();
    CActionViewData list;
    // This local object only works on the pane's list for the length of the command; the list
    // itself belongs to the interface.
    list.SetActionList(m_frame.Ui().CurrentActionList());
    list.SetMainWindow(m_frame.Ui().NotificationTarget());
    // The pointer owns the new action until the list has accepted it, so each early return
    // destroys it.
    std::unique_ptr<CPageCodeObj> action(manager->CreateAction());
    auto* typed = dynamic_cast<CPageCodeAction*>(action.get());
    if (!typed || !list.AddAction(typed))
        return; // the new action goes with the pointer
    // The list owns the action from here on. Without the release it would be destroyed at the end
    // of this method while still listed.
    action.release();
    manager->SetModifiedFlag(true);
    m_frame.Ui().ActionListChanged();
}

void CFrameCommands::RemoveAction()
{
    CActionViewData list;
    list.SetActionList(m_frame.Ui().CurrentActionList());
    list.SetMainWindow(m_frame.Ui().NotificationTarget());
    // When nothing was removed, the modified flag stays as it is and the pane is not notified.
    if (!list.RemoveAction(m_frame.Ui().SelectedActionRow()))
        return;
    m_frame.GetPageManager()->SetModifiedFlag(true);
    m_frame.Ui().ActionListChanged();
}

void CFrameCommands::ReplaceFont()
{
    CPageManager* manager = m_frame.GetPageManager();
    std::wstring find, replacement;
    if (!CommandDialogs().ReplaceFont(*manager, find, replacement))
        return;
    // The open editors' copies go into the model first, or their next write-back would bring the old font again.
    m_frame.App().CommitAllDocuments();
    const int count = manager->ReplaceFont(find, replacement);
    // With no match the project is not marked and its page editors stay open, but the message
    // below still reports a count of 0.
    if (count > 0) {
        manager->SetModifiedFlag(true);
        // The page editors show their copies: committed above, they close and open again on the new font.
        for (IDesignerDocument* page : m_frame.App().GetDocuments(L"CPageBuilderDoc"))
            m_frame.App().CloseDocument(page->GetPathName());
    }
    m_frame.Box(fmt::sprintf(Text(IDS_CMD_FONTS_REPLACED), count), kMbOk | kMbIconInformation);
}

void CFrameCommands::TemplateManagement()
{
    CPageManager* manager = m_frame.GetPageManager();
    if (!CommandDialogs().TemplateList(*manager))
        return;
    manager->SetModifiedFlag(true);
    m_frame.RefreshTemplatesPane();
}

void CFrameCommands::ChangeLanguage()
{
    CPageManager* manager = m_frame.GetPageManager();
    std::vector<std::wstring> languages;
    manager->GetLangList(languages);
    std::wstring chosen = manager->GetCurrLang();
    // The tests run in this order on purpose: no dialog without languages, and no commit of the
    // open documents when the choice is empty or unchanged.
    if (languages.empty() || !CommandDialogs().ChooseLanguage(languages, chosen) || chosen.empty() ||
        chosen == manager->GetCurrLang())
        return;
    // The open editors' texts are the current language's: their copies go into the model first.
    m_frame.App().CommitAllDocuments();
    // If the switch fails, the flag and the tree stay untouched, but the documents committed above
    // remain in the model.
    if (!manager->SetCurrLang(chosen))
        return;
    manager->SetModifiedFlag(true);
    m_frame.Ui().RefreshPane(PaneKind::ProjectTree);
}

} // namespace skevora
