#pragma once
// The main frame's project commands and their enabling rules, without a toolkit: new project, save as, target
// selection and refresh, the RSM archive, the documentation, field devices (parameters management and refresh),
// PLC libraries and the IDE on the generated PLC project. The frame (CMainFrame) asks this table first for every
// command and its state; the commands reach their dialogs through ICommandDialogs, which the plug-in sets to its
// windows (resources/commands/gui) and the tests script.
#include <memory>
#include <string>

#include "SkevoraStudio/resources/commands/core/Documentation.h"
#include "SkevoraStudio/resources/commands/core/ParManage.h"
#include "SkevoraStudio/resources/commands/core/PlcLibList.h"
#include "SkevoraStudio/resources/commands/core/ProjectDialogs.h"

struct CNewPrjData;
class CPageCodeWnd;
class CPageManager;
class CPlcObject;

namespace skevora {

class CMainFrame;

// The dialogs of these commands. Each runs modally on the form it is given (already opened by the command) and
// answers true for OK; the default set answers Cancel everywhere.
class ICommandDialogs {
public:
    virtual ~ICommandDialogs() = default;
    virtual bool NewProject(CNewProjectForm& form) = 0;
    virtual bool SaveAs(std::wstring& folder, std::wstring& name) = 0;
    virtual bool SelectTarget(CSelectTargetForm& form) = 0;
    virtual bool Rsm(CRsmForm& form) = 0;
    // "Parameters management": Close is its only way out.
    virtual void ParametersManagement(CParManage& dialog) = 0;
    virtual bool PlcLibraries(CPlcLibList& list) = 0;
    virtual void ShowDocumentation(const std::wstring& htmlPath) = 0;
    // The file dialogs: a filter of the system's form ("Text files (*.txt)|*.txt|...||"), the default extension
    // and, for saving, the proposed name; the chosen path on OK.
    virtual bool OpenFile(const std::wstring& filter, const std::wstring& extension, std::wstring& path) = 0;
    virtual bool SaveFile(const std::wstring& filter, const std::wstring& proposed, std::wstring& path) = 0;
    // Draws the pages for the documentation's images; empty: the pages' backgrounds.
    virtual PageRenderer DocumentationRenderer() { return {}; }
    // "New page" ("New message page" when message): the name, the message id and the pop-up flag on OK.
    virtual bool NewPage(CPageManager&, bool /*message*/, std::wstring& /*name*/, int& /*messageId*/,
                         bool& /*popup*/)
    {
        return false;
    }
    // "Replace font": the font to find and its replacement on OK.
    virtual bool ReplaceFont(CPageManager&, std::wstring& /*find*/, std::wstring& /*replacement*/) { return false; }
    // "Template list" on the page manager's templates: true when they changed (also when it was left by Close).
    virtual bool TemplateList(CPageManager&) { return false; }
    // "Change Language": one of the languages chosen (the current one selected at first).
    virtual bool ChooseLanguage(const std::vector<std::wstring>& /*languages*/, std::wstring& /*chosen*/)
    {
        return false;
    }
};

// The process's dialogs (null restores the default set); answers the set before.
ICommandDialogs* SetCommandDialogs(ICommandDialogs* dialogs);
ICommandDialogs& CommandDialogs();

class CFrameCommands {
public:
    explicit CFrameCommands(CMainFrame& frame) : m_frame(frame) {}

    // True when the command is one of this table's (it then ran).
    bool OnCommand(int command);
    // True when the command is one of this table's, with its state.
    bool State(int command, bool& enabled, bool& checked);

    // "New project": the dialog on the frame's place for it (PlaceOfNewProject; else the folder last used), the
    // project made there, then the frame's OnNewProjectMade.
    void NewProject();
    // "Open project": a page project (".pajx", ".paj") chosen in the file dialog, opened.
    void OpenProject();
    void SaveProjectAs();
    void SelectTarget();
    void RefreshTarget();
    // The target of the catalogue made the project's (saved first); false when the catalogue lacks it or names no
    // target file, or the change failed (5136 shown).
    bool ChangeTargetTo(const std::wstring& targetId);
    void GenerateRsm();
    void GenerateDoc();
    void ParametersManagement();
    void RefreshParameters();
    void PlcLibraries();
    void OpenCompiledProject();
    void ImportLanguage();
    void ExportLanguage();
    // "Res", the base name, "_", the first three letters of the language in upper case and ".txt".
    static std::wstring LanguageFileName(const std::wstring& baseName, const std::wstring& language);
    void LinkPlcProject();
    void RefreshPlcProject();
    void UnlinkPlcProject();

    // ---- the page project's content
    // "Insert page..." and "Insert message page...": the page made, into the tree and selected there; the first
    // page that is no pop-up becomes the start page; a message page takes its colours and character grid from the
    // start page.
    void InsertPage(bool message);
    // The tree's selected page, after the question.
    void RemoveSelectedPage();
    // The page out of the project: its documents closed without a question, its node gone, the project modified.
    void RemovePage(CPageCodeWnd* page);
    // The tree's selected global procedure, after the question.
    void RemoveSelectedProcedure();
    // A new action at the end of the actions pane's current list; the selected one out of it.
    void InsertAction();
    void RemoveAction();
    void ReplaceFont();
    void TemplateManagement();
    // The project's current language chosen among its languages; the tree follows.
    void ChangeLanguage();

    // The page the project tree's selection belongs to: a page, or its local variables or procedures; null
    // otherwise.
    CPageCodeWnd* PageOfSelection() const;

    // The clock the archive name and the documentation use (tests fix it); empty: the local time.
    void SetClock(std::function<std::tm()> clock) { m_clock = std::move(clock); }

private:
    std::wstring Text(unsigned id) const;
    int Box(unsigned id, unsigned flags);
    std::tm Now() const;
    std::vector<CatalogTarget> Targets() const;
    // The catalogue's record of the target at index (files, libraries, optional libraries).
    bool FillRecord(int index, CNewPrjData& record) const;
    // The tree's selected page (null: none or no tree) and its selected global procedure (null: none).
    CPageCodeWnd* SelectedPage() const;
    CPlcObject* SelectedGlobalProcedure() const;

    CMainFrame& m_frame;
    std::function<std::tm()> m_clock;
};

} // namespace skevora
