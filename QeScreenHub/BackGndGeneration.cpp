// The generation run of the page manager's background task: one HMI code generator configured from the target
// definition and the project, driven through its sections in the order of the code file "<base>.plc", then
// "HMIInterface.pll"; beside them the PLC project the command-line compiler builds, one language resource
// file per language and the download lists of bitmaps and fonts.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiCodegen/ColorsetMng.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"

namespace {
constexpr const char* kUnit = "BackGndParsing";
constexpr const wchar_t* kInterfaceLibrary = L"HMIInterface.pll";
constexpr int kEditKeyCount = 15;
constexpr std::uint8_t kNoKey = 255;
constexpr int kGenerationStopped = 2386; // V: a run that stopped without a record of its own

// A variable's name as a project whose names ignore letter case compares it.
std::wstring UpperName(std::wstring name)
{
    for (wchar_t& c : name)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    return name;
}

// Both name one existing file.
bool SameFile(const std::wstring& a, const std::wstring& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(CFileManager::ToNativePath(a), CFileManager::ToNativePath(b), ec) && !ec;
}

// The five-line box of a section title (29 characters wide).
std::wstring Banner(const wchar_t* title)
{
    return std::wstring(L"\t(***************************)\n\t(*                         *)\n") + title +
           L"\t(*                         *)\n\t(***************************)\n\n";
}

const wchar_t* const kExpressionsBanner = L"\t(***********************************)\n"
                                          L"\t(*                                 *)\n"
                                          L"\t(* EXPRESSIONS RESOLVER F. BLOCKS  *)\n"
                                          L"\t(*                                 *)\n"
                                          L"\t(***********************************)\n\n";

// A language name becomes part of a file name: it must name a file in the project folder and nothing else.
bool IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name.find(L"..") != std::wstring::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](wchar_t c) { return c == L'/' || c == L'\\' || c < 32; });
}

std::wstring LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t text[32];
    std::wcsftime(text, 32, L"%Y-%m-%d_%H:%M:%S", &local);
    return text;
}

// A font style uses the font as its default font or as the font of one of its languages.
bool IsUsedInStyles(CFontStylesManager& styles, const std::wstring& font)
{
    return styles.IsFontUsed(font);
}
} // namespace

// ---- CPageManager: the generated PLC project's name

std::wstring CPageManager::GetPLCProjectExtension() const
{
    switch (m_targetDef.GetCompilerVersion()) {
    case 1:
        return L".ppj";
    case 2:
        return L".ppjx";
    case 3:
        return L".plcprj";
    default:
        return {};
    }
}

std::wstring CPageManager::GetPLCProjectName() const
{
    return m_workingDir + m_baseName + GetPLCProjectExtension();
}

namespace qe::hmi {

// ---- generated project and resource files

bool CBackGndParsing::WritePlcProjectText()
{
    CPageManager& pm = *m_manager;
    const std::wstring fileName = pm.GetBaseName() + L".ppj";
    std::wstring folder = pm.GetWorkingDir();
    if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    const CPlcPrjData& data = pm.GetPlcPrjData();
    std::wstring text = L";\t\t\t\t\t" + fileName + L"\n;\n";
    text += L";\t" + folder + L"\\" + fileName + L"\n;\n";
    text += L"IMAGE = \"" + pm.GetBaseName() + L".imgx\"\n";
    text += L"PARAMS = \"" + pm.GetBaseName() + L".par\"\n";
    text += L"PARAMS = \"100\"\n";
    text += L"SOURCE = \"" + pm.GetBaseName() + L".plc\"\n";
    // The interface library declares the string ids the code file uses (and the linked libraries what the
    // pages name): without it a project with a string table does not build.
    text += L"LIB = \"" + std::wstring(kInterfaceLibrary) + L"\"\n";
    for (int i = 0; i < pm.GetLibPlcFileNum(); ++i)
        if (pm.GetLibPlcModule(i))
            text += L"LIB = \"" + pm.GetLibPlcFileName(i) + L"\"\n";
    text += L"TARGET = \"" + pm.GetTargetFile() + L"\"\n";
    if (!data.m_postBuild.empty())
        text += L"POSTBUILD = \"" + data.m_postBuild + L"\"\n";
    if (!data.m_postDownload.empty())
        text += L"POSTDOWNL = \"" + data.m_postDownload + L"\"\n";
    CStdioFile_UTF8 file;
    if (!file.Open(pm.GetWorkingDir() + fileName) || !file.WriteString(text) || !file.Close()) {
        file.Abort();
        pm.OutputMessage(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, fileName));
        return false;
    }
    return true;
}

bool CBackGndParsing::WritePlcProjectXml()
{
    CPageManager& pm = *m_manager;
    CTargetDef& target = pm.GetTargetDef();
    // The template is merged into a copy: merging into the project's own description would list the
    // template's sources again at every build and carry its commands into the page project file.
    CPlcPrjData data = pm.GetPlcPrjData();
    CPlcPrjFile file(&data);
    const std::wstring templateName = target.GetPPJXTemplate();
    if (!templateName.empty()) {
        const std::wstring path = pm.GetPrjPath() + templateName;
        if (!file.LoadPlcProject(path)) {
            pm.OutputMessage(LoadTranslatedString(IDS_PM_PPJX_TEMPLATE_FAILED) + path);
            return false;
        }
    }
    data.m_commSettings = pm.GetCommConfStr();
    data.ClearLibraries();
    data.AddLibrary(kInterfaceLibrary);
    for (int i = 0; i < pm.GetLibPlcFileNum(); ++i)
        if (pm.GetLibPlcModule(i))
            data.AddLibrary(pm.GetLibPlcFileName(i));
    if (pm.GetInlineDeclarations()) {
        data.AddDisabledWarning(L"G0091");
        data.AddDisabledWarning(L"G0094");
    }
    data.AddDisabledWarning(L"G0130");
    data.AddDisabledWarning(L"G0072");
    data.m_listing = false;
    data.m_saveExpFile = false;
    data.m_waitExtension = target.UseWaiting();
    if (!file.SavePlcProject(pm.GetPLCProjectName())) {
        pm.OutputMessage(LoadTranslatedString(IDS_PM_PPJX_SAVE_FAILED) + pm.GetBaseName() + L".ppjx");
        return false;
    }
    return true;
}

bool CBackGndParsing::WriteLanguageResources(const std::wstring& language, const std::vector<CSimpleEnum>& enums,
                                             const std::vector<CStringTablePair>& strings)
{
    CPageManager& pm = *m_manager;
    if (!IsPlainFileName(language)) {
        pm.OutputMessage(FormatTranslatedString(IDS_PM_LANGUAGE_NAME_INVALID, language));
        return false;
    }
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"res", L"UTF-8");
    if (!root) {
        pm.OutputMessage(LoadTranslatedString(IDS_PM_PAGRES_FAILED));
        return false;
    }
    qe::xml::SetAttribute(root, L"lang", language);
    qe::xml::SetAttribute(root, L"date", LocalTimeStamp());
    qe::xml::AppendComment(root, L"Only UTF-8 or ANSI code, not utf-16, this file is used in HMI runtime");
    if (!strings.empty()) {
        pugi::xml_node list = qe::xml::AppendElement(root, L"strings");
        for (const CStringTablePair& pair : strings)
            qe::xml::SetAttribute(qe::xml::AppendElement(list, L"string", pair.text), L"id", pair.id);
    }
    if (!enums.empty()) {
        pugi::xml_node list = qe::xml::AppendElement(root, L"enums");
        for (const CSimpleEnum& item : enums) {
            pugi::xml_node element = qe::xml::AppendElement(list, L"enum");
            qe::xml::SetAttribute(element, L"id", std::int32_t(item.id));
            for (const auto& [value, text] : item.values)
                qe::xml::SetAttribute(qe::xml::AppendElement(element, L"elem", text), L"val", std::int32_t(value));
        }
    }
    // A failed save is reported: the earlier file of the language would otherwise pass for this build's.
    if (!doc.SaveFile(pm.GetPrjPath() + language + L".pagres", true, XmlEncoding::Utf8)) {
        pm.OutputMessage(LoadTranslatedString(IDS_PM_PAGRES_FAILED));
        return false;
    }
    return true;
}

bool CBackGndParsing::BuildLanguageResources(std::vector<std::vector<CStringTablePair>>& strings,
                                             std::vector<CSimpleEnumsArray>& enums)
{
    CPageManager& pm = *m_manager;
    CPageEnums& pageEnums = pm.GetPageCode().m_enums;
    std::vector<std::wstring> languages;
    pm.GetLangList(languages);
    for (const std::wstring& language : languages) {
        const int id = pm.GetLangID(language);
        if (id == -1)
            continue;
        CSimpleEnumsArray languageEnums;
        languageEnums.languageId = language;
        for (std::size_t i = 0; i < pageEnums.GetPagesEnumNum(); ++i) {
            const CPageEnum* item = pageEnums.GetPagesEnum(i);
            if (!item) {
                ProgramError(kUnit, __LINE__, L"enumeration missing from the page model");
                return false;
            }
            if (item->GetElemsNum() == 0) {
                pm.GetErrors().AddError(2374, L'V', nullptr, item->GetName().c_str());
                return false;
            }
            languageEnums.enums.push_back(item->GetSimpleEnum(id));
        }
        std::vector<CStringTablePair> table;
        pm.GetLangStringsList(table, id);
        WriteLanguageResources(language, languageEnums.enums, table);
        strings.push_back(std::move(table));
        enums.push_back(std::move(languageEnums));
    }
    return true;
}

void CBackGndParsing::SaveBitmapDownloadList(const std::vector<std::wstring>& bitmaps)
{
    CPageManager& pm = *m_manager;
    const std::wstring path = pm.GetPrjPath() + L"bmpDownload.xml";
    if (!pm.GetUseBitmapsOnTarget() || bitmaps.empty()) {
        std::error_code ec;
        std::filesystem::remove(CFileManager::ToNativePath(path), ec);
        return;
    }
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"bmpDownload", L"UTF-8");
    qe::xml::SetAttribute(root, L"downloadChanged", pm.GetDownloadChangedBitmaps() ? L"true" : L"false");
    for (const std::wstring& name : bitmaps)
        qe::xml::AppendElement(root, L"bmp", name + L".plk");
    if (!doc.SaveFile(path, false, XmlEncoding::Utf8))
        pm.OutputMessage(LoadTranslatedString(IDS_PM_BMP_DOWNLOAD_FAILED));
}

void CBackGndParsing::SaveFontDownloadList(const std::vector<std::wstring>& fonts)
{
    CPageManager& pm = *m_manager;
    const std::wstring path = pm.GetPrjPath() + L"fontDownload.xml";
    if (!pm.GetUseFontsOnTarget() || fonts.empty()) {
        std::error_code ec;
        std::filesystem::remove(CFileManager::ToNativePath(path), ec);
        return;
    }
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"fontDownload", L"UTF-8");
    for (const std::wstring& name : fonts)
        qe::xml::AppendElement(root, L"font", name);
    if (!doc.SaveFile(path, false, XmlEncoding::Utf8))
        pm.OutputMessage(LoadTranslatedString(IDS_PM_FONT_DOWNLOAD_FAILED));
}

// ---- the generation driver

namespace {
// One run of the generation: the generator configured step by step from the target and the project, the code
// file written section by section, then the interface library. The values the generator is given by pointer
// (colours, fonts, keys, resources...) live here as long as it does; the generator is the first member, so that
// it goes last, after the files have closed. Each step answers false when the run ends there (what it has
// printed or recorded says why).
class CIecGeneration {
public:
    explicit CIecGeneration(CBackGndParsing& task)
        : m_task(task), m_pm(*task.GetPageManager()), m_target(m_pm.GetTargetDef()), m_code(m_pm.GetPageCode())
    {}

    bool Run()
    {
        return CreateGenerator() && CheckScripts() && WritePlcProject() && OpenCodeFile() && AssignTargetSettings() &&
               AssignColoursFontsAndBitmaps() && AssignPagesAndVariables() && AssignLanguageResources() &&
               ValidateExpressionsAndPages() && AssignKeys() && AssignBorderStyles() && ValidateSetsAndCallTree() &&
               WriteAuxiliarySources() && WriteGlobalVariables() && WriteConstants() && WriteProgramsAndBlocks() &&
               WriteInterfaceLibrary();
    }
    const std::vector<std::wstring>& BitmapDownloads() const { return m_bitmapDownloads; }
    const std::vector<std::wstring>& FontDownloads() const { return m_fontDownloads; }

private:
    void Print(const std::wstring& text) { m_pm.OutputMessage(text); }
    bool Aborted()
    {
        Print(LoadTranslatedString(IDS_PM_ABORTED));
        return false;
    }
    void Creating(const std::wstring& extension) { Print(FormatTranslatedString(IDS_PM_CREATING_FILE, extension)); }
    void Write(const std::wstring& part) { m_plc.WriteString(part); }
    // Runs one generator section into the code file; a failure aborts the run.
    template <typename Generate>
    bool WriteSection(Generate&& generate)
    {
        std::wstring text;
        if (!generate(text))
            return Aborted();
        Write(text);
        return true;
    }
    // Writes a non-empty text, the group pragma once before the first of its group.
    void WriteGrouped(bool& first, const wchar_t* group, const std::wstring& part)
    {
        if (part.empty())
            return;
        if (first) {
            Write(std::wstring(L"\n\t{G:\"") + group + L"\"}\n");
            first = false;
        }
        Write(part);
    }

    // 1, 2: the generator; the control limits report themselves.
    bool CreateGenerator()
    {
        m_generator = std::make_unique<CPlcCodeGenerator>();
        m_gen = m_generator.get();
        m_gen->SetPlcModule(m_pm.GetPlcMod());
        m_gen->SetPageNotifyEvents((m_pm.GetPageFlags() & 1u) != 0);
        m_gen->SetInlineDeclarationMode(m_pm.GetInlineDeclarations());
        m_gen->SetParametersManager(&m_pm.GetDevices());
        return !m_target.hasControlLimits() ||
               (m_target.UseZorder() ? m_pm.CheckTotalNumElem() : m_pm.CheckNumElemPerPage());
    }

    // The scripts, before anything is written: one kept as written because it does not read, or a variable
    // declared twice in one, stops the run; each is named.
    bool CheckScripts()
    {
        bool ok = true;
        auto check = [&](CPagePlcModule* module, CPageCodeObj* page) {
            if (!module)
                return;
            CSourceRef ref;
            ref.SetPage(page);
            if (!module->GetKeptScript().empty()) {
                m_pm.GetErrors().AddError(kReadNoteScriptNotRead, L'V', &ref,
                                          L"the script does not read: correct it (it is kept as written)");
                ok = false;
            }
            std::set<std::wstring> names;
            for (CPlcObject* variable : module->GetVarsList())
                if (variable && !names.insert(CPlcObject::GetCaseSensitivity() ? variable->GetName()
                                                                               : UpperName(variable->GetName()))
                                         .second) {
                    m_pm.GetErrors().AddError(kReadNoteDuplicateVariable, L'V', &ref,
                                              variable->GetName() + L" is declared twice: rename or remove one");
                    ok = false;
                }
        };
        check(&m_pm.GetProcManager().GetGlobalModule(), nullptr);
        for (CPageCodeObj* page : m_code.m_pages)
            if (page)
                check(m_pm.GetProcManager().GetPagePLCModule(page->m_name), page);
        return ok;
    }

    // 3, 4: the PLC project, in the form of the target's compiler.
    bool WritePlcProject()
    {
        Creating(m_pm.GetPLCProjectExtension());
        m_compilerVersion = m_target.GetCompilerVersion();
        switch (m_compilerVersion) {
        case 1:
            return m_task.WritePlcProjectText();
        case 2:
            return m_task.WritePlcProjectXml();
        case 3:
            return true;
        default:
            Print(L"The target definition names compiler version " + std::to_wstring(m_compilerVersion) +
                  L", which has no PLC project form (1, 2 or 3)\n");
            return false;
        }
    }

    // 5: the code file.
    bool OpenCodeFile()
    {
        Creating(L".plc");
        m_plcPath = m_pm.GetWorkingDir() + m_pm.GetBaseName() + L".plc";
        // An old project's procedures come from its code file, which the current generator does not write back:
        // generating over it would lose them.
        if (m_pm.GetPlcPrjData().m_legacyPageProject && !m_pm.GetCodeFile().empty() &&
            SameFile(CFileManager::GetFullFilename(m_pm.GetCodeFile(), m_pm.GetWorkingDir()), m_plcPath)) {
            Print(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, m_plcPath));
            Print(L"It holds the procedures of the old project: save the project and open its .pajx first.\n");
            return false;
        }
        if (!m_plc.Open(m_plcPath)) {
            Print(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, m_plcPath));
            return false;
        }
        return true;
    }

    // 6: errors and the target's settings.
    bool AssignTargetSettings()
    {
        CPlcCodeGenerator& gen = *m_gen;
        gen.SetPageErrors(&m_pm.GetErrors());
        gen.SetInitZeroReq(false);
        m_globalTimer = m_pm.IsGlobalTimerDef() ? m_pm.GetGlobalTimerProc() : std::wstring();
        if (!m_globalTimer.empty())
            gen.AssignGlobTimProc(m_globalTimer.c_str());
        gen.SetSaveScrSupp(m_target.IsSaveScrSupp());
        gen.SetUseJoyPad(m_target.HasJoyPad());
        gen.SetsCycle(m_target.SetsCycle());
        gen.SetUseUnicode(m_target.HasUnicode());
        gen.SetHasFullBmpInCode(m_target.HasFullBmpInCode());
        gen.SetUseTransparency(m_target.UseTransparency());
        gen.SetUseZorder(m_target.UseZorder());
        gen.SetUseBackgroundParams(m_target.UseBackgroundParams());
        gen.SetHasPlainBmpInCode(m_target.HasPlainBmpInCode());
        gen.SetHasInitFunction(m_target.HasInitFunction());
        gen.SetTouchScrSupp(m_target.IsTouchScrSupp());
        gen.SetUseWaiting(m_target.UseWaiting());
        gen.SetRefreshPeriod(m_target.GetRefreshPeriod());
        const qe::CSize screen = m_target.GetScreenDim();
        gen.SetPageWidth(screen.cx);
        gen.SetPageHeight(screen.cy);
        gen.SetRefreshMonoTask(m_target.GetRefrMonoTask());
        gen.SetNoBoolFunctionBlockVars(m_target.NoBoolFunctionBlockVars());
        gen.SetCustomFormatsArray(m_target.GetCustomFormatsArray().release());
        gen.SetHasFontPlkInCode(m_target.HasFontPlkInCode());
        gen.SetHasFontMapEmbedded(m_target.HasFontMap_Embedded());
        gen.SetHasRemoteDisplay(m_target.HasRemoteDisplay());
        gen.SetHasRemoteDisplayOnly(m_target.HasRemoteDisplayOnly());
        gen.SetConstantDB(m_target.GetBitmapsConstantDB(), m_target.GetFontsConstantDB(),
                          m_target.GetStringsConstantDB());
        return true;
    }

    // 7: colours, fonts and bitmaps.
    bool AssignColoursFontsAndBitmaps()
    {
        for (int index = 0;; ++index) {
            const int colour = static_cast<CTargetDefIntf&>(m_target).GetColorCode(index);
            if (colour < 0)
                break;
            m_colourCodes.push_back(static_cast<std::uint32_t>(colour));
        }
        for (auto& [name, font] : m_pm.GetFontInfo())
            m_fonts[name] = font.get();
        for (auto& [name, bitmap] : m_pm.GetBitmapInfo())
            m_bitmaps[name] = bitmap.get();
        CColorsetMng::EnableTranslationTable(true);
        return m_gen->AssignColorCodes(&m_colourCodes, m_target.GetColorset()) &&
               m_gen->AssignFontInfo(m_target.GetFontFormat(), &m_fonts) &&
               m_gen->AssignBmpColorMng(m_target.GetBmpColorset()) &&
               m_gen->AssignBmpInfo(m_target.GetBmpFormat(), &m_bitmaps);
    }

    // 8 to 11: window attributes, resource properties, the pages, the variables of the linked modules, the
    // bitmaps and the image lists.
    bool AssignPagesAndVariables()
    {
        CPlcCodeGenerator& gen = *m_gen;
        gen.AssignWndSysProps(m_pm.GetTitleBarFont(), static_cast<std::uint32_t>(m_pm.GetTitleBarColor()),
                              static_cast<std::uint32_t>(m_pm.GetTitleBarBackColor()));
        gen.AssignResLanguagePropertySupport(m_target.HasStringsInTarget());
        gen.AssignResLanguageProperty(m_pm.GetUseStringsEnumsOnTarget());
        gen.AssignResBitmapPropertySupport(m_target.HasBmpsInTarget());
        gen.AssignResBitmapProperty(m_pm.GetUseBitmapsOnTarget());
        gen.AssignSupportBitmapsColorDepthProperty(m_pm.IsSupportedBitmapsColorDepthOptimization());
        gen.AssignPageModel(m_pm.GetPageModel());
        m_firstPage = m_pm.GetFirstPage();
        gen.AssignInitPage(m_firstPage.c_str());
        gen.AssignFrameset(m_pm.GetFrameset());
        gen.AssignPageLst(m_pm.GetObjList());
        gen.AssignGlobActLst(m_pm.GetGlobalActionsList());
        gen.AssignHandles();

        if (CPlcObjList* vars = m_pm.GetExpoVarsList())
            gen.AssignPlcVars(vars);
        if (CPlcObjList* vars = m_pm.GetTargetVarsList())
            gen.AssignTargVars(vars);
        for (int i = 0; i < m_pm.GetLibPlcFileNum(); ++i)
            if (CPlcModule* module = m_pm.GetLibPlcModule(i))
                gen.AddLibVars(&module->GetVarList());

        gen.ResetBitmapList();
        for (int i = 0; i < m_pm.GetBmpNum(); ++i) {
            const std::wstring name = m_pm.GetBmpName(i);
            if (CPageObjBitmap* bitmap = name.empty() ? nullptr : m_pm.GetBitmap(name))
                gen.AddBitmapName(name, bitmap->GetBitmapTarget());
        }
        gen.AssignImgListMng(&m_code.m_imageLists);
        return true;
    }

    // 12: language resources.
    bool AssignLanguageResources()
    {
        Creating(L".pagres");
        if (!m_task.BuildLanguageResources(m_resStrings, m_resEnums))
            return false;
        m_languages = std::map<std::wstring, int>(m_code.m_languages.begin(), m_code.m_languages.end());
        m_gen->AssignResStrings(&m_resStrings);
        m_gen->AssignEnums(&m_resEnums);
        m_gen->AssignProcManger(&m_pm.GetProcManager());
        m_gen->AssignFontStylesMng(&m_code.m_fontStyles);
        m_gen->AssignExpressionsMng(&m_code.m_expressions);
        m_gen->AssignLanguages(&m_languages);
        return true;
    }

    // 13: expressions and pages.
    bool ValidateExpressionsAndPages()
    {
        std::wstring errorText;
        if (!m_gen->ValidateExpressions(errorText)) {
            Print(errorText);
            return false;
        }
        m_gen->SetUseFontsOnTarget(m_code.m_fontsOnTarget);
        return m_gen->ValidatePages();
    }

    // 14: the keys of the edit mode; 15: the other keys, a code met before skipped.
    bool AssignKeys()
    {
        for (int index = 0; index < kEditKeyCount; ++index) {
            std::uint8_t keyCode = kNoKey;
            std::wstring name;
            m_target.GetEditKey(index, keyCode, name);
            if (!IsOptionalEditKey(index) && (keyCode == kNoKey || name.empty())) {
                Print(LoadTranslatedString(IDS_PM_EDIT_KEYS_ILLEGAL));
                return false;
            }
            m_keyCodes.push_back(keyCode);
            m_keyNames.push_back(name.empty() ? std::wstring(L"kKEY_NULL") : L"kKEY_" + name);
        }
        for (int index = 0;; ++index) {
            std::uint8_t keyCode = kNoKey;
            std::wstring name;
            if (!m_target.GetKey(index, keyCode, name))
                break;
            if (keyCode == kNoKey || name.empty()) {
                Print(LoadTranslatedString(IDS_PM_KEY_ILLEGAL));
                return false;
            }
            if (std::find(m_keyCodes.begin(), m_keyCodes.end(), keyCode) != m_keyCodes.end())
                continue;
            m_keyCodes.push_back(keyCode);
            m_keyNames.push_back(L"kKEY_" + name);
        }
        m_gen->AssignKeyCodes(&m_keyCodes);
        m_gen->AssignKeyNames(&m_keyNames);
        return true;
    }
    // Edit keys 11 to 13 are optional; with a joypad also 1, 2 and 7 to 10; without waiting also 14.
    bool IsOptionalEditKey(int index) const
    {
        if (index >= 11 && index <= 13)
            return true;
        if (m_target.HasJoyPad() && (index == 1 || index == 2 || (index >= 7 && index <= 10)))
            return true;
        return !m_target.UseWaiting() && index == 14;
    }

    // 16: border styles.
    bool AssignBorderStyles()
    {
        if (const CEnum* styles = m_target.GetEnum(TDENUM_APPEARANCES))
            for (const CEnumElem& element : styles->GetElems())
                m_borderStyles.emplace(element.str, element.val);
        m_gen->AssignBordStyles(&m_borderStyles);
        return true;
    }

    // 17: sets and the call tree.
    bool ValidateSetsAndCallTree()
    {
        Print(LoadTranslatedString(IDS_PM_VERIFYING_SETS));
        m_gen->AssignSets(&m_code.m_sets);
        std::wstring errorText;
        if (!m_gen->ValidateSets(errorText)) {
            Print(errorText);
            return false;
        }
        m_gen->InitBitmapsAndFonts();
        Print(LoadTranslatedString(IDS_PM_BUILDING_CALL_TREE));
        return m_gen->BuildCallTree();
    }

    // 18: auxiliary sources; one that cannot be read stops the run (the program would lack it).
    bool WriteAuxiliarySources()
    {
        for (int i = 0; i < m_pm.GetAuxPlcFileNum(); ++i) {
            const std::wstring name = m_pm.GetAuxPlcFile(i);
            if (name.empty())
                continue;
            Print(FormatTranslatedString(IDS_PM_INCLUDING_AUX, name));
            const std::wstring path = CFileManager::GetFullFilename(name, m_pm.GetWorkingDir());
            if (!WriteSection([&](std::wstring& text) { return m_gen->IncludeAuxPlcSourceCode(text, path); }))
                return false;
        }
        return true;
    }

    // The bitmaps the passes write: a name, used when only used bitmaps go down; false for a missing one.
    bool SelectBitmaps()
    {
        for (int i = 0; i < m_pm.GetBmpNum(); ++i) {
            const std::wstring name = m_pm.GetBmpName(i);
            if (name.empty() || (m_pm.GetDownloadOnlyUsedBitmaps() && !m_pm.IsBitmapUsed(name)))
                continue;
            CPageObjBitmap* bitmap = m_pm.GetBitmap(name);
            if (!bitmap)
                return false;
            m_selectedBitmaps.push_back(bitmap);
        }
        return true;
    }
    // The fonts the passes write: a name, used by a control or a font style; false for a missing one.
    bool SelectFonts()
    {
        for (int i = 0; i < m_pm.GetFontNum(); ++i) {
            const std::wstring name = m_pm.GetFontName(i);
            if (name.empty())
                continue;
            const bool usedByControl = m_pm.isUsedFont(name);
            if (!usedByControl && !IsUsedInStyles(m_code.m_fontStyles, name))
                continue;
            CPageObjFont* font = m_pm.GetFontInfo().count(name) ? m_pm.GetFontInfo()[name].get() : nullptr;
            if (!font)
                return false;
            m_selectedFonts.push_back({font, usedByControl});
        }
        return true;
    }

    // 19: tasks; 20 to 24: the global variables with the embedded bitmaps and fonts and the font styles;
    // 25: the retained variables, only when there are some.
    bool WriteGlobalVariables()
    {
        Print(LoadTranslatedString(IDS_PM_ASSOCIATING_TASKS));
        std::wstring text;
        m_gen->GenerateTaskAssociation(text);
        Write(text);
        Print(LoadTranslatedString(IDS_PM_DECLARING_GLOBALS));
        Write(Banner(L"\t(*     GLOBAL VARIABLES    *)\n") + L"VAR_GLOBAL\n");
        if (!SelectBitmaps() || !WriteEmbeddedBitmaps())
            return Aborted();
        if (!WriteSection([&](std::wstring& out) { return m_gen->GenerateGlobalVars(out, m_compilerVersion != 3); }))
            return false;
        if (!SelectFonts())
            return Aborted();
        if (!WriteEmbeddedFonts() || !WriteFontStyles())
            return false;
        Write(L"\nEND_VAR\n\n");
        text.clear();
        if (!m_gen->GenerateRetainGlobVars(text))
            return Aborted();
        if (!text.empty())
            Write(Banner(L"\t(*     RETAIN VARIABLES    *)\n") + L"VAR_GLOBAL RETAIN\n" + text + L"\nEND_VAR\n\n");
        return true;
    }
    // 21: embedded bitmaps; false when one cannot be generated (the caller aborts).
    bool WriteEmbeddedBitmaps()
    {
        bool first = true;
        for (CPageObjBitmap* bitmap : m_selectedBitmaps) {
            std::wstring text;
            if (!m_gen->GeneratePLCBitmap(bitmap, kBmpGenGlobals, text))
                return false;
            if (m_pm.GetUseBitmapsOnTarget() && bitmap->GetBitmapTarget())
                m_bitmapDownloads.push_back(bitmap->GetName());
            if (!text.empty() && m_target.HasRemoteDisplay())
                m_bitmapResources.push_back(bitmap);
            WriteGrouped(first, L"Embedded bitmaps", text);
        }
        return true;
    }
    // 23: embedded fonts; a font of the other character width than the target's, or with an embedded map the
    // target cannot take, ends the run.
    bool WriteEmbeddedFonts()
    {
        bool first = true;
        for (auto [font, usedByControl] : m_selectedFonts) {
            if (font->HasEmbeddedMap() && !m_gen->HasFontMapEmbedded()) {
                Aborted();
                m_pm.GetErrors().AddError(2370, L'V', nullptr, font->GetName().c_str());
                return false;
            }
            if (m_target.HasUnicode() != font->IsUnicode()) {
                Print(LoadTranslatedString(m_target.HasUnicode() ? IDS_PM_ASCII_FONT : IDS_PM_UNICODE_FONT));
                return Aborted();
            }
            std::wstring text;
            if (!m_gen->GeneratePLCFont(font, kFontGenGlobals, usedByControl, text))
                return Aborted();
            if (m_pm.GetUseFontsOnTarget())
                m_fontDownloads.push_back(font->GetFileName());
            if (!text.empty() && m_target.HasRemoteDisplay())
                m_fontResources.push_back(font);
            WriteGrouped(first, L"Embedded fonts", text);
        }
        return true;
    }
    // 24: the font styles of used fonts.
    bool WriteFontStyles()
    {
        bool first = true;
        for (std::size_t i = 0; i < m_code.m_fontStyles.GetCount(); ++i) {
            CFontStyle* style = m_code.m_fontStyles.GetItem(i);
            if (!style || style->GetName().empty() || !m_pm.isUsedFont(style->GetName()))
                continue;
            std::wstring text;
            if (!m_gen->GeneratePLCFontStyle(style, text))
                return Aborted();
            WriteGrouped(first, L"Font styles", text);
        }
        return true;
    }

    // 26 to 30: the constants: explicit ones, fonts and bitmaps, a remote display's resource lists, the
    // generated ones.
    bool WriteConstants()
    {
        Print(LoadTranslatedString(IDS_PM_DECLARING_FONTS));
        Write(Banner(L"\t(*        CONSTANTS        *)\n"));
        if (!WriteSection([&](std::wstring& text) { return m_gen->GenerateExplicitVars(text); }))
            return false;
        Write(L"VAR_GLOBAL CONSTANT\n");
        if (!m_code.m_fontsOnTarget && !WriteConstantFonts())
            return false;
        Print(LoadTranslatedString(IDS_PM_DECLARING_BITMAPS));
        bool first = true;
        for (CPageObjBitmap* bitmap : m_selectedBitmaps) {
            std::wstring text;
            if (!m_gen->GeneratePLCBitmap(bitmap, kBmpGenConstants, text))
                return Aborted();
            if (!text.empty() && m_target.HasRemoteDisplay())
                m_bitmapResources.push_back(bitmap);
            WriteGrouped(first, L"Bitmaps", text);
        }
        if (m_target.HasRemoteDisplay() && !WriteRemoteResourceLists())
            return false;
        Print(LoadTranslatedString(IDS_PM_DECLARING_CONSTANTS));
        if (!WriteSection([&](std::wstring& text) { return m_gen->GenerateConstants(text); }))
            return false;
        Write(L"\nEND_VAR\n\n");
        return true;
    }
    // 29: the resource lists of a remote display.
    bool WriteRemoteResourceLists()
    {
        return WriteSection(
                   [&](std::wstring& text) { return m_gen->GenerateBitmapsResourcesList(m_bitmapResources, text); }) &&
               WriteSection(
                   [&](std::wstring& text) { return m_gen->GenerateFontsResourcesList(m_fontResources, text); });
    }
    // 27: fonts as constants when the model keeps them in the code; with only the used characters going down,
    // each is a sub-font that lives until the run ends.
    bool WriteConstantFonts()
    {
        bool first = true;
        for (auto [font, usedByControl] : m_selectedFonts) {
            CPageObjFont* coded = font;
            if (m_pm.GetDownloadUsedChars() && !m_pm.GetUseStringsEnumsOnTarget()) {
                m_subFonts.push_back(m_pm.CreateSubFont(*font));
                coded = m_subFonts.back().get();
                if (!coded)
                    return Aborted();
            }
            std::wstring text;
            if (!m_gen->GeneratePLCFont(coded, kFontGenConstants, usedByControl, text))
                return Aborted();
            if (!text.empty() && m_target.HasRemoteDisplay())
                m_fontResources.push_back(coded);
            WriteGrouped(first, L"Fonts", text);
        }
        return true;
    }

    // 31: the main programs (a failure is told by the generator's errors alone); 32 to 37: the function
    // blocks. The code file is committed before the run says it is complete.
    bool WriteProgramsAndBlocks()
    {
        Print(LoadTranslatedString(IDS_PM_GENERATING_PROGRAMS));
        Write(Banner(L"\t(*        PROGRAMS         *)\n"));
        std::wstring text;
        if (!m_gen->GeneratePrograms(text))
            return false;
        Write(text);
        struct Section {
            unsigned message; // 0: none
            std::wstring header;
            bool (CPlcCodeGenerator::*generate)(std::wstring&);
        };
        const Section sections[] = {
            {IDS_PM_GENERATING_ALARMS, Banner(L"\t(*  ALARM PAGE F. BLOCKS   *)\n"),
             &CPlcCodeGenerator::GenerateAlarmWnds},
            {0, L"", &CPlcCodeGenerator::GenerateGlobTimer},
            {0, kExpressionsBanner, &CPlcCodeGenerator::GenerateExpressionsResolver},
            {IDS_PM_GENERATING_DRAWING, Banner(L"\t(* PAGE-DRAWING F. BLOCKS  *)\n"),
             &CPlcCodeGenerator::GenerateDrawFBlocks},
            {IDS_PM_GENERATING_REFRESH, Banner(L"\t(* REFRESHING FUN. BLOCKS  *)\n"),
             &CPlcCodeGenerator::GenerateRefrFBlocks},
            {IDS_PM_GENERATING_PARAMS, Banner(L"\t(* PARAMETER  FUN. BLOCKS  *)\n"),
             &CPlcCodeGenerator::GenerateParamFBlocks},
        };
        for (const Section& section : sections) {
            if (section.message)
                Print(LoadTranslatedString(section.message));
            Write(section.header);
            if (!WriteSection([&](std::wstring& out) { return (m_gen->*section.generate)(out); }))
                return false;
        }
        if (!m_plc.Close()) {
            Print(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, m_plcPath));
            return false;
        }
        Print(LoadTranslatedString(IDS_PM_PLC_GENERATED));
        return true;
    }

    // 39, 40: the interface library, committed before the run is done.
    bool WriteInterfaceLibrary()
    {
        Creating(L".pll");
        const std::wstring pllPath = m_pm.GetWorkingDir() + kInterfaceLibrary;
        CStdioFile_UTF8 pll;
        if (!pll.Open(pllPath)) {
            Print(FormatTranslatedString(IDS_PM_PLL_FILE_FAILED, pllPath));
            return false;
        }
        std::wstring text;
        if (!m_gen->GenerateResourceIDDeclaration(text))
            return Aborted();
        pll.WriteString(text);
        if (!pll.Close()) {
            Print(FormatTranslatedString(IDS_PM_PLL_FILE_FAILED, pllPath));
            return false;
        }
        Print(LoadTranslatedString(IDS_PM_PLL_GENERATED));
        return true;
    }

    std::unique_ptr<CPlcCodeGenerator> m_generator; // first: it goes after everything it was given
    CPlcCodeGenerator* m_gen = nullptr;
    CBackGndParsing& m_task;
    CPageManager& m_pm;
    CTargetDef& m_target;
    CPageCode& m_code;
    int m_compilerVersion = 0;
    std::wstring m_plcPath;
    std::wstring m_globalTimer; // the generator keeps the texts of these two
    std::wstring m_firstPage;
    std::vector<std::uint32_t> m_colourCodes;
    std::map<std::wstring, CPageObjFont*> m_fonts;
    std::map<std::wstring, CPageObjBitmap*> m_bitmaps;
    std::vector<std::vector<CStringTablePair>> m_resStrings;
    std::vector<CSimpleEnumsArray> m_resEnums;
    std::map<std::wstring, int> m_languages;
    std::vector<std::uint8_t> m_keyCodes;
    std::vector<std::wstring> m_keyNames;
    std::map<std::wstring, int> m_borderStyles;
    std::vector<CPageObjBitmap*> m_selectedBitmaps;
    std::vector<std::pair<CPageObjFont*, bool>> m_selectedFonts;
    std::vector<std::unique_ptr<CPageObjFont>> m_subFonts;
    std::vector<CPageObjBitmap*> m_bitmapResources;
    std::vector<CPageObjFont*> m_fontResources;
    std::vector<std::wstring> m_bitmapDownloads;
    std::vector<std::wstring> m_fontDownloads;
    CStdioFile_UTF8 m_plc; // last: it closes first
};
} // namespace

void CBackGndParsing::GenerateIecCode()
{
    m_success = false;
    m_codeGenerated = false;
    CIecGeneration run(*this);
    m_manager->ClearLastMessage();
    if (!run.Run()) {
        // A run that stopped is never taken for done: without a record of its own the list gets one, with the
        // reason it printed last.
        CPageErrors& errors = m_manager->GetErrors();
        if (errors.NumErrors() == 0) {
            std::wstring reason = m_manager->GetLastMessage();
            while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L' '))
                reason.pop_back();
            errors.AddError(kGenerationStopped, L'V', nullptr, reason.c_str());
        }
        return;
    }
    m_success = true;
    m_codeGenerated = true;
    SaveBitmapDownloadList(run.BitmapDownloads());
    SaveFontDownloadList(run.FontDownloads());
}

} // namespace qe::hmi
