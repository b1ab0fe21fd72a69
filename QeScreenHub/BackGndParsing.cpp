/*
 * Runs the body of one background task of the page manager: RunTask connects the output channel
 * and then branches on the task type. Preprocessing reads the target file, the legacy procedures
 * and the page source into the page manager's models, then loads fonts, bitmaps and libraries.
 * Generation chains IEC code, post-generation command and compile, and stops at the first stage
 * that fails. The stages pass their outcome through the success, preprocessed and code-generated
 * flags and through the page manager's error list. The type therefore has to be set before the
 * body runs.
 */
#include "QeScreenHub/BackGndParsing.h"

#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeProjectCore/store/XmlValueHelpers.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/PageXml.h"
#include "QeScreenSyntax/PPageCode.h"
#include "QeTranslator/PPlcModule.h"

namespace qe::hmi {
namespace {
constexpr const char* kUnit = "BackGndParsing";
constexpr int kFileSpec = 3;          // C: "Invalid file specification"
constexpr int kOpenFailed = 2050;     // P: "Error on opening the project file"
constexpr int kUndefinedColour = 2378; // V: colours the target does not define

// Searches for the last dot or path separator together, so a dot in a folder name does not count:
// "Main.PAGX" gives ".pagx", while "v1.2/Main" stops at the slash and gives an empty string.
std::wstring LowerExtension(const std::wstring& file)
{
    const std::size_t dot = file.find_last_of(L"./\\");
    if (dot == std::wstring::npos || file[dot] != L'.')
        return {};
    std::wstring ext = file.substr(dot);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    return ext;
}
} // namespace

// The type stays BCKTASK_PREPROCESS until SetType changes it. A null manager is accepted here and
// is reported when RunTask starts.
CBackGndParsing::CBackGndParsing(CPageManager* manager, bool commandLine, qe::UINT message)
    : CWndTask(commandLine, message), m_manager(manager)
{}

CBackGndParsing::~CBackGndParsing()
{
    // The body works on this object: it must have ended before the members go.
    // The designer's pump keeps running meanwhile: the body may be waiting for it to take a text.
    while (!WaitEnd(100, 1, true)) {
    }
}

void CBackGndParsing::Print(const std::wstring& text)
{
    Msg(text.c_str(), true);
}

void CBackGndParsing::RunTask()
{
    if (!m_manager) {
        ProgramError(kUnit, __LINE__, L"task without a page manager");
        return;
    }
    // The channel is connected before the switch because the steps print from their first line on.
    // Without a command line and without a designer, nothing is registered here.
    if (IsCommandLine()) {
        SetCallbackMsg(&CPageManager::TaskMessage, m_manager);
        SetCallbackEv(&CPageManager::TaskEvent, m_manager);
    } else if (m_manager->GetDesigner()) {
        AddWnd(m_manager->GetDesigner());
    }
    switch (m_type) {
    // The returned value can be dropped: Preprocess leaves the same result in m_success.
    case BCKTASK_PREPROCESS:
        Preprocess();
        break;
    case BCKTASK_COMPILE:
    case BCKTASK_COMPILE_DOWNLOAD:
    case BCKTASK_GENERATE:
    case BCKTASK_COMPILE_NO_RELOAD:
        RunGeneration();
        break;
    case BCKTASK_DOWNLOAD:
        // The task succeeds only when the download did: a failed download shows the error list.
        m_success = m_manager->GetBckTaskSteps().downloadPlcProject ? m_manager->GetBckTaskSteps().downloadPlcProject(*this)
                                                                    : DownloadPlcProject();
        break;
    case BCKTASK_RSM:
        m_success = m_manager->GetBckTaskSteps().generateRsm ? m_manager->GetBckTaskSteps().generateRsm(*this)
                                                             : GenerateRsm();
        break;
    default:
        ProgramError(kUnit, __LINE__, L"unknown task type");
        break;
    }
}

void CBackGndParsing::RunGeneration()
{
    const CBckTaskSteps& steps = m_manager->GetBckTaskSteps();
    // Errors of an earlier run are dropped first, so the count at the end belongs to this run.
    m_manager->GetErrors().Reset();
    // An installed step returns its success, while the task's own GenerateIecCode sets m_success
    // itself.
    if (steps.generateIecCode) {
        m_success = steps.generateIecCode(*this);
    } else {
        GenerateIecCode();
    }
    // Both flags are needed to go on: an installed step that answers true but does not call
    // SetCodeGenerated(true) ends the run here.
    if (!m_success || !m_codeGenerated)
        return;
    const bool commandDone =
        steps.runPostCodeGenCommand ? steps.runPostCodeGenCommand(*this) : RunPostCodeGenCommand();
    // m_success still holds the generation's result at this point, so the failed command shows in
    // the error count and not in the flag.
    if (!commandDone) {
        // Counted without a row, so that the end shows the list.
        m_manager->GetErrors().IncrNumErrors(1);
        return;
    }
    // A generate-only task ends with the success of the generation; for the other types the
    // compile result replaces it below.
    if (m_type == BCKTASK_GENERATE)
        return;
    m_success = steps.compilePlcProject ? steps.compilePlcProject(*this, m_type) : CompilePlcProject(m_type);
}

// ---- preprocessing

bool CBackGndParsing::Preprocess()
{
    CPageManager& pm = *m_manager;
    // Both flags start as false, so each early return below leaves the task failed without setting
    // them again.
    m_success = false;
    m_preprocessed = false;
    switch (PreprocessSources()) {
    case SourcesEnded:
        Print(LoadTranslatedString(IDS_PM_ABORTED));
        Print(L"\n");
        return false;
    case SourceNotLoaded:
        Print(LoadTranslatedString(IDS_PM_ABORTED));
        return false;
    // This answer means that the page source stage was reached, not that it went well; m_success
    // tells that.
    case SourceParsed:
        break;
    }
    if (m_success) {
        Print(LoadTranslatedString(IDS_PM_COMPLETED));
    } else {
        Print(LoadTranslatedString(IDS_PM_ABORTED));
        // The reader that failed said why where it could; otherwise the list still names the file (an
        // error without a text read "error 0: Message text not found").
        if (pm.GetErrors().NumErrors() == 0) {
            CSourceRef at;
            at.SetSourceName(pm.GetSourceFile());
            pm.GetErrors().AddError(kOpenFailed, L'P', &at, nullptr);
        }
    }
    if (m_success && !pm.ApplyAutomaticTransformations())
        m_success = false;
    m_preprocessed = m_success;
    if (m_preprocessed) {
        if (pm.GetPlcPrjData().m_legacyPageProject) {
            Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, LoadTranslatedString(IDS_PM_OPTIONS)));
            pm.PreProcessOptionFile();
            Print(LoadTranslatedString(IDS_PM_COMPLETED));
        }
        // Each load runs only if the one before succeeded, and a failure clears both flags, which
        // also skips the variables and libraries below.
        m_success = m_preprocessed = pm.LoadFonts();
        if (m_success)
            m_success = m_preprocessed = pm.LoadBitmaps();
        if (m_success) {
            const std::wstring& expVars = pm.GetExpVarsFile();
            // A failed load of this file does not fail the task. It prints a message with the bare
            // file name, so "share/vars.txt" is shown as "vars.txt".
            if (!expVars.empty() && !pm.LoadExpVars(true)) {
                const std::size_t slash = expVars.find_last_of(L"/\\");
                Print(FormatTranslatedString(IDS_PM_EXPVARS_LOCAL_COPY,
                                             slash == std::wstring::npos ? expVars : expVars.substr(slash + 1)));
            }
            pm.LoadLibPlcFiles();
            pm.UpdatePlcTypes();
            m_preprocessed = m_success;
        }
    }
    Print(L"\n");
    return m_success;
}

// Steps 1 to 5; the success flag holds the page source's result.
CBackGndParsing::SourcesResult CBackGndParsing::PreprocessSources()
{
    CPageManager& pm = *m_manager;
    // File names are appended to this path directly, so it must already end with a separator.
    const std::wstring folder = pm.GetPrjPath();

    // The module is given raw pointers to the page manager's data and to this task's message
    // parser; it is released as soon as the target file has been read, on success and on failure.
    m_plcPreprocessor =
        std::make_unique<CPPlcModule>(pm.m_targetVars.get(), pm.m_resource.get(), &m_msgParser, &pm.GetErrors());
    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, pm.GetTargetFile()));
    pm.SetWorkingDir(folder);
    const bool target = m_plcPreprocessor->PreProcessPlc(folder + pm.GetTargetFile());
    m_plcPreprocessor.reset();
    if (!target)
        return SourcesEnded;
    CPageManager::ListGlobalVars(*pm.m_targetVars);
    Print(LoadTranslatedString(IDS_PM_COMPLETED));

    // The procedures are loaded before the page source because the XML reader is handed the
    // procedure manager.
    if (pm.GetPlcPrjData().m_legacyPageProject) {
        Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, pm.GetCodeFile()));
        if (!pm.GetProcManager().Load(folder + pm.GetCodeFile()))
            return SourcesEnded;
        Print(LoadTranslatedString(IDS_PM_COMPLETED));
    }

    const std::wstring& source = pm.GetSourceFile();
    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, source));
    const std::wstring ext = LowerExtension(source);
    // What the readers set right or kept aside is said, one warning each, once the source has been read.
    CReadNotes notes;
    // An unknown extension keeps this value with m_success still false. Preprocess then prints the
    // aborted text, and the error added below explains why.
    SourcesResult result = SourceParsed;
    if (ext == L".pag")
        ParsePageSourceText(folder + source);
    else if (ext == L".pagx")
        result = ParsePageSourceXml(folder + source);
    else
        pm.GetErrors().AddError(kFileSpec, L'C', nullptr, (source + L": .pagx or .pag expected").c_str());
    // The check depends on the result and not on m_success, so it also runs after a page source
    // that was read with faults.
    if (result == SourceParsed)
        pm.CheckReadPages();
    notes.Report(pm.GetErrors(), source);
    return result;
}

void CBackGndParsing::ParsePageSourceText(const std::wstring& path)
{
    CPageManager& pm = *m_manager;
    const std::wstring& source = pm.GetSourceFile();
    // The target definition is set on the class, not on the parser object, and has to be in place
    // before parsing starts.
    CPPageCode::SetTargetDefIntf(&pm.GetTargetDef());
    CPPageCode parser(&pm.GetPageCode(), true);
    m_success = parser.ParseFile(path);
    if (!m_success) {
        parser.ReportFault(pm.GetErrors(), source);
        return;
    }
    // The list may hold null entries, and the kind is tested before the cast because only window
    // pages are CPageCodeWnd.
    for (CPageCodeObj* page : pm.GetPageCode().m_pages)
        if (page && page->m_kind == PAGEOBJ_WND)
            static_cast<CPageCodeWnd*>(page)->AttribDefOrder();
    // A target without colour records gives every colour statement a negative code: said once.
    const CPPageCode::UnconvertedColours& colours = parser.GetUnconvertedColours();
    // One warning stands for all of them: with three such colours, the first being 12, it reads
    // "the target defines no colour 12; 3 colour(s) of the source have none". The position is that
    // of the first one, with its line raised by one, so 41 is reported as 42.
    if (colours.count > 0) {
        CSourceRef at = colours.firstAt;
        at.SetSourceName(source);
        at.SetLine(at.GetLine() + 1);
        const std::wstring text = fmt::sprintf(L"the target defines no colour %d; %d colour(s) of the source have none",
                                               colours.firstIndex, colours.count);
        pm.GetErrors().AddWarning(kUndefinedColour, L'V', &at, text.c_str());
    }
}

CBackGndParsing::SourcesResult CBackGndParsing::ParsePageSourceXml(const std::wstring& path)
{
    CPageManager& pm = *m_manager;
    CPageCode& code = pm.GetPageCode();
    CTargetDef& target = pm.GetTargetDef();
    CPageCode::SetTargetDefIntf(&target);
    CXmlDocument document;
    try {
        // A file that loads but has no root element is treated like one that does not load.
        // m_success is still false from Preprocess.
        if (!document.LoadFile(path) || !document.document_element()) {
            // The end's list says why and where the XML reader stopped.
            CSourceRef at;
            at.SetSourceName(pm.GetSourceFile());
            pm.GetErrors().AddError(kOpenFailed, L'P', &at, document.LastError().c_str());
            return SourceNotLoaded;
        }
        pugi::xml_node root = document.document_element();
        CPageCode::ParseXMLVersionAndSet(document, root);
        m_success = code.ParseXML(document, root, &pm.GetErrors(), &pm.GetProcManager());

        // These three checks can only switch an option off. Where the target has the feature, the
        // project's own setting stays as it was read, which is why they come after ParseXML.
        if (!target.HasBmpsInTarget())
            pm.SetUseBitmapsOnTarget(false);
        if (!target.HasStringsInTarget())
            pm.SetUseStringsEnumsOnTarget(false);
        if (!target.HasFontsOnTarget())
            pm.SetUseFontsOnTarget(false);

        // A script that does not read is kept as written (and said so): the project opens all the same.
        CPageCode::LoadModuleScript(pm.GetProcManager().GetGlobalModule(), XmlGetNodeText(root, L"SCRIPT"));
        CPlcPrjData& data = pm.GetPlcPrjData();
        // Pairs each XML path with the project field it fills. An absent or empty element leaves
        // the field's present value alone.
        const std::pair<const wchar_t*, std::wstring*> commands[] = {
            {L"options/commands/postbuild", &data.m_postBuild},
            {L"options/commands/postdown", &data.m_postDownload},
            {L"options/commands/predown", &data.m_preDownload},
        };
        for (const auto& [xpath, command] : commands) {
            const std::wstring text = XmlGetNodeText(root, xpath);
            if (!text.empty())
                *command = text;
        }
        for (pugi::xml_node warning : xml::SelectNodes(root, L"options/disabledWarnings/warning"))
            data.AddDisabledWarning(XmlNodeText(warning));
        if (pugi::xml_node parameters = root.child("parameters"))
            m_success = pm.LoadDevicesFrom(parameters);
        if (pugi::xml_node templates = root.child("TEMPLATES"))
            m_success = pm.GetTemplates().LoadTemplates(document, templates);
    } catch (const CXmlException&) {
        // A fault of the XML layer fails the page source.
        m_success = false;
    }
    return SourceParsed;
}
} // namespace qe::hmi
