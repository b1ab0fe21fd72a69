// The generation run of the page manager's background task: one HMI code generator configured from the target
// definition and the project, driven through its sections in the order of the code file "<base>.plc", then
// "HMIInterface.pll"; beside them the PLC project the command-line compiler builds, one language resource
// file per language and the download lists of bitmaps and fonts.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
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
#include "QeHmiModel/PageStringTable.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"

namespace {
constexpr const char* kUnit = "BackGndParsing";
constexpr const wchar_t* kInterfaceLibrary = L"HMIInterface.pll";
constexpr int kEditKeyCount = 15;
constexpr std::uint8_t kNoKey = 255;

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

void CBackGndParsing::GenerateIecCode()
{
    m_success = false;
    m_codeGenerated = false;
    CPageManager& pm = *m_manager;
    CTargetDef& target = pm.GetTargetDef();
    CPageCode& code = pm.GetPageCode();
    auto print = [&pm](const std::wstring& text) { pm.OutputMessage(text); };
    auto aborted = [&]() { print(LoadTranslatedString(IDS_PM_ABORTED)); };
    auto creating = [&](const wchar_t* extension) {
        print(FormatTranslatedString(IDS_PM_CREATING_FILE, std::wstring(extension)));
    };

    // 1: the generator, destroyed with this frame whatever happens (the files close before it).
    auto generator = std::make_unique<CPlcCodeGenerator>();
    CPlcCodeGenerator& gen = *generator;
    gen.SetPlcModule(pm.GetPlcMod());
    gen.SetPageNotifyEvents((pm.GetPageFlags() & 1u) != 0);
    gen.SetInlineDeclarationMode(pm.GetInlineDeclarations());
    gen.SetParametersManager(&pm.GetDevices());

    // 2: the control limits report themselves.
    if (target.hasControlLimits() && !(target.UseZorder() ? pm.CheckTotalNumElem() : pm.CheckNumElemPerPage()))
        return;

    // 3, 4: the PLC project.
    creating(pm.GetPLCProjectExtension().c_str());
    const int compilerVersion = target.GetCompilerVersion();
    switch (compilerVersion) {
    case 1:
        if (!WritePlcProjectText())
            return;
        break;
    case 2:
        if (!WritePlcProjectXml())
            return;
        break;
    case 3:
        break;
    default:
        return;
    }

    // 5: the code file.
    creating(L".plc");
    const std::wstring plcPath = pm.GetWorkingDir() + pm.GetBaseName() + L".plc";
    CStdioFile_UTF8 plc;
    if (!plc.Open(plcPath)) {
        print(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, plcPath));
        return;
    }
    std::wstring text;
    auto write = [&](const std::wstring& part) { plc.WriteString(part); };

    // 6: errors and the target's settings.
    gen.SetPageErrors(&pm.GetErrors());
    gen.SetInitZeroReq(false);
    const std::wstring globalTimer = pm.IsGlobalTimerDef() ? pm.GetGlobalTimerProc() : std::wstring();
    if (!globalTimer.empty())
        gen.AssignGlobTimProc(globalTimer.c_str());
    gen.SetSaveScrSupp(target.IsSaveScrSupp());
    gen.SetUseJoyPad(target.HasJoyPad());
    gen.SetsCycle(target.SetsCycle());
    gen.SetUseUnicode(target.HasUnicode());
    gen.SetHasFullBmpInCode(target.HasFullBmpInCode());
    gen.SetUseTransparency(target.UseTransparency());
    gen.SetUseZorder(target.UseZorder());
    gen.SetUseBackgroundParams(target.UseBackgroundParams());
    gen.SetHasPlainBmpInCode(target.HasPlainBmpInCode());
    gen.SetHasInitFunction(target.HasInitFunction());
    gen.SetTouchScrSupp(target.IsTouchScrSupp());
    gen.SetUseWaiting(target.UseWaiting());
    gen.SetRefreshPeriod(target.GetRefreshPeriod());
    const qe::CSize screen = target.GetScreenDim();
    gen.SetPageWidth(screen.cx);
    gen.SetPageHeight(screen.cy);
    gen.SetRefreshMonoTask(target.GetRefrMonoTask());
    gen.SetNoBoolFunctionBlockVars(target.NoBoolFunctionBlockVars());
    gen.SetCustomFormatsArray(target.GetCustomFormatsArray().release());
    gen.SetHasFontPlkInCode(target.HasFontPlkInCode());
    gen.SetHasFontMapEmbedded(target.HasFontMap_Embedded());
    gen.SetHasRemoteDisplay(target.HasRemoteDisplay());
    gen.SetHasRemoteDisplayOnly(target.HasRemoteDisplayOnly());
    gen.SetConstantDB(target.GetBitmapsConstantDB(), target.GetFontsConstantDB(), target.GetStringsConstantDB());

    // 7: colours, fonts and bitmaps.
    std::vector<std::uint32_t> colourCodes;
    for (int index = 0;; ++index) {
        const int colour = static_cast<CTargetDefIntf&>(target).GetColorCode(index);
        if (colour < 0)
            break;
        colourCodes.push_back(static_cast<std::uint32_t>(colour));
    }
    std::map<std::wstring, CPageObjFont*> fonts;
    for (auto& [name, font] : pm.GetFontInfo())
        fonts[name] = font.get();
    std::map<std::wstring, CPageObjBitmap*> bitmaps;
    for (auto& [name, bitmap] : pm.GetBitmapInfo())
        bitmaps[name] = bitmap.get();
    CColorsetMng::EnableTranslationTable(true);
    if (!gen.AssignColorCodes(&colourCodes, target.GetColorset()) || !gen.AssignFontInfo(target.GetFontFormat(), &fonts) ||
        !gen.AssignBmpColorMng(target.GetBmpColorset()) || !gen.AssignBmpInfo(target.GetBmpFormat(), &bitmaps))
        return;

    // 8: window attributes, resource properties, the pages.
    gen.AssignWndSysProps(pm.GetTitleBarFont(), static_cast<std::uint32_t>(pm.GetTitleBarColor()),
                          static_cast<std::uint32_t>(pm.GetTitleBarBackColor()));
    gen.AssignResLanguagePropertySupport(target.HasStringsInTarget());
    gen.AssignResLanguageProperty(pm.GetUseStringsEnumsOnTarget());
    gen.AssignResBitmapPropertySupport(target.HasBmpsInTarget());
    gen.AssignResBitmapProperty(pm.GetUseBitmapsOnTarget());
    gen.AssignSupportBitmapsColorDepthProperty(pm.IsSupportedBitmapsColorDepthOptimization());
    gen.AssignPageModel(pm.GetPageModel());
    const std::wstring firstPage = pm.GetFirstPage();
    gen.AssignInitPage(firstPage.c_str());
    gen.AssignFrameset(pm.GetFrameset());
    gen.AssignPageLst(pm.GetObjList());
    gen.AssignGlobActLst(pm.GetGlobalActionsList());
    gen.AssignHandles();

    // 9: the variables of the linked modules.
    if (CPlcObjList* vars = pm.GetExpoVarsList())
        gen.AssignPlcVars(vars);
    if (CPlcObjList* vars = pm.GetTargetVarsList())
        gen.AssignTargVars(vars);
    for (int i = 0; i < pm.GetLibPlcFileNum(); ++i)
        if (CPlcModule* module = pm.GetLibPlcModule(i))
            gen.AddLibVars(&module->GetVarList());

    // 10, 11: bitmaps and image lists.
    gen.ResetBitmapList();
    for (int i = 0; i < pm.GetBmpNum(); ++i) {
        const std::wstring name = pm.GetBmpName(i);
        if (CPageObjBitmap* bitmap = name.empty() ? nullptr : pm.GetBitmap(name))
            gen.AddBitmapName(name, bitmap->GetBitmapTarget());
    }
    gen.AssignImgListMng(&code.m_imageLists);

    // 12: language resources.
    creating(L".pagres");
    std::vector<std::vector<CStringTablePair>> resStrings;
    std::vector<CSimpleEnumsArray> resEnums;
    if (!BuildLanguageResources(resStrings, resEnums))
        return;
    const std::map<std::wstring, int> languages(code.m_languages.begin(), code.m_languages.end());
    gen.AssignResStrings(&resStrings);
    gen.AssignEnums(&resEnums);
    gen.AssignProcManger(&pm.GetProcManager());
    gen.AssignFontStylesMng(&code.m_fontStyles);
    gen.AssignExpressionsMng(&code.m_expressions);
    gen.AssignLanguages(&languages);

    // 13: expressions and pages.
    std::wstring errorText;
    if (!gen.ValidateExpressions(errorText)) {
        print(errorText);
        return;
    }
    gen.SetUseFontsOnTarget(code.m_fontsOnTarget);
    if (!gen.ValidatePages())
        return;

    // 14: the keys of the edit mode.
    std::vector<std::uint8_t> keyCodes;
    std::vector<std::wstring> keyNames;
    for (int index = 0; index < kEditKeyCount; ++index) {
        std::uint8_t keyCode = kNoKey;
        std::wstring name;
        target.GetEditKey(index, keyCode, name);
        bool optional = index >= 11 && index <= 13;
        if (target.HasJoyPad() && (index == 1 || index == 2 || (index >= 7 && index <= 10)))
            optional = true;
        if (!target.UseWaiting() && index == 14)
            optional = true;
        if (!optional && (keyCode == kNoKey || name.empty())) {
            print(LoadTranslatedString(IDS_PM_EDIT_KEYS_ILLEGAL));
            return;
        }
        keyCodes.push_back(keyCode);
        keyNames.push_back(name.empty() ? std::wstring(L"kKEY_NULL") : L"kKEY_" + name);
    }
    // 15: the other keys; a code met before is skipped.
    for (int index = 0;; ++index) {
        std::uint8_t keyCode = kNoKey;
        std::wstring name;
        if (!target.GetKey(index, keyCode, name))
            break;
        if (keyCode == kNoKey || name.empty()) {
            print(LoadTranslatedString(IDS_PM_KEY_ILLEGAL));
            return;
        }
        if (std::find(keyCodes.begin(), keyCodes.end(), keyCode) != keyCodes.end())
            continue;
        keyCodes.push_back(keyCode);
        keyNames.push_back(L"kKEY_" + name);
    }
    gen.AssignKeyCodes(&keyCodes);
    gen.AssignKeyNames(&keyNames);

    // 16: border styles.
    std::map<std::wstring, int> borderStyles;
    if (const CEnum* styles = target.GetEnum(TDENUM_APPEARANCES))
        for (const CEnumElem& element : styles->GetElems())
            borderStyles.emplace(element.str, element.val);
    gen.AssignBordStyles(&borderStyles);

    // 17: sets and the call tree.
    print(LoadTranslatedString(IDS_PM_VERIFYING_SETS));
    gen.AssignSets(&code.m_sets);
    if (!gen.ValidateSets(errorText)) {
        print(errorText);
        return;
    }
    gen.InitBitmapsAndFonts();
    print(LoadTranslatedString(IDS_PM_BUILDING_CALL_TREE));
    if (!gen.BuildCallTree())
        return;

    // 18: auxiliary sources; one that cannot be read stops the run (the program would lack it).
    for (int i = 0; i < pm.GetAuxPlcFileNum(); ++i) {
        const std::wstring name = pm.GetAuxPlcFile(i);
        if (name.empty())
            continue;
        print(FormatTranslatedString(IDS_PM_INCLUDING_AUX, name));
        text.clear();
        if (!gen.IncludeAuxPlcSourceCode(text, name)) {
            aborted();
            return;
        }
        write(text);
    }

    // 19, 20: tasks, then the global variables.
    print(LoadTranslatedString(IDS_PM_ASSOCIATING_TASKS));
    text.clear();
    gen.GenerateTaskAssociation(text);
    write(text);
    print(LoadTranslatedString(IDS_PM_DECLARING_GLOBALS));
    write(Banner(L"\t(*     GLOBAL VARIABLES    *)\n") + L"VAR_GLOBAL\n");

    const bool remote = target.HasRemoteDisplay();
    std::vector<std::wstring> bitmapDownloads;
    std::vector<std::wstring> fontDownloads;
    std::vector<CPageObjBitmap*> bitmapResources;
    std::vector<CPageObjFont*> fontResources;

    // The bitmaps a pass writes: a name, used when only used bitmaps go down; false for a missing one.
    auto selectBitmaps = [&](std::vector<CPageObjBitmap*>& selected) {
        for (int i = 0; i < pm.GetBmpNum(); ++i) {
            const std::wstring name = pm.GetBmpName(i);
            if (name.empty() || (pm.GetDownloadOnlyUsedBitmaps() && !pm.IsBitmapUsed(name)))
                continue;
            CPageObjBitmap* bitmap = pm.GetBitmap(name);
            if (!bitmap)
                return false;
            selected.push_back(bitmap);
        }
        return true;
    };
    // The fonts a pass writes: a name, used by a control or a font style; false for a missing one.
    auto selectFonts = [&](std::vector<std::pair<CPageObjFont*, bool>>& selected) {
        for (int i = 0; i < pm.GetFontNum(); ++i) {
            const std::wstring name = pm.GetFontName(i);
            if (name.empty())
                continue;
            const bool usedByControl = pm.isUsedFont(name);
            if (!usedByControl && !IsUsedInStyles(code.m_fontStyles, name))
                continue;
            CPageObjFont* font = pm.GetFontInfo().count(name) ? pm.GetFontInfo()[name].get() : nullptr;
            if (!font)
                return false;
            selected.push_back({font, usedByControl});
        }
        return true;
    };
    // Writes a non-empty text, the group pragma once before the first.
    auto grouped = [&](bool& first, const wchar_t* group, const std::wstring& part) {
        if (part.empty())
            return;
        if (first) {
            write(std::wstring(L"\n\t{G:\"") + group + L"\"}\n");
            first = false;
        }
        write(part);
    };

    // 21: embedded bitmaps.
    std::vector<CPageObjBitmap*> selectedBitmaps;
    if (!selectBitmaps(selectedBitmaps)) {
        aborted();
        return;
    }
    bool first = true;
    for (CPageObjBitmap* bitmap : selectedBitmaps) {
        text.clear();
        if (!gen.GeneratePLCBitmap(bitmap, kBmpGenGlobals, text)) {
            aborted();
            return;
        }
        if (pm.GetUseBitmapsOnTarget() && bitmap->GetBitmapTarget())
            bitmapDownloads.push_back(bitmap->GetName());
        if (!text.empty() && remote)
            bitmapResources.push_back(bitmap);
        grouped(first, L"Embedded bitmaps", text);
    }

    // 22: the generated global variables.
    text.clear();
    if (!gen.GenerateGlobalVars(text, compilerVersion != 3)) {
        aborted();
        return;
    }
    write(text);

    // 23: embedded fonts.
    std::vector<std::pair<CPageObjFont*, bool>> selectedFonts;
    if (!selectFonts(selectedFonts)) {
        aborted();
        return;
    }
    first = true;
    for (auto [font, usedByControl] : selectedFonts) {
        if (font->HasEmbeddedMap() && !gen.HasFontMapEmbedded()) {
            aborted();
            pm.GetErrors().AddError(2370, L'V', nullptr, font->GetName().c_str());
            return;
        }
        if (target.HasUnicode() && !font->IsUnicode()) {
            print(LoadTranslatedString(IDS_PM_ASCII_FONT));
            aborted();
            return;
        }
        if (!target.HasUnicode() && font->IsUnicode()) {
            print(LoadTranslatedString(IDS_PM_UNICODE_FONT));
            aborted();
            return;
        }
        text.clear();
        if (!gen.GeneratePLCFont(font, kFontGenGlobals, usedByControl, text)) {
            aborted();
            return;
        }
        if (pm.GetUseFontsOnTarget())
            fontDownloads.push_back(font->GetFileName());
        if (!text.empty() && remote)
            fontResources.push_back(font);
        grouped(first, L"Embedded fonts", text);
    }

    // 24: font styles.
    first = true;
    for (std::size_t i = 0; i < code.m_fontStyles.GetCount(); ++i) {
        CFontStyle* style = code.m_fontStyles.GetItem(i);
        if (!style || style->GetName().empty() || !pm.isUsedFont(style->GetName()))
            continue;
        text.clear();
        if (!gen.GeneratePLCFontStyle(style, text)) {
            aborted();
            return;
        }
        grouped(first, L"Font styles", text);
    }
    write(L"\nEND_VAR\n\n");

    // 25: retained variables, only when there are some.
    text.clear();
    if (!gen.GenerateRetainGlobVars(text)) {
        aborted();
        return;
    }
    if (!text.empty())
        write(Banner(L"\t(*     RETAIN VARIABLES    *)\n") + L"VAR_GLOBAL RETAIN\n" + text + L"\nEND_VAR\n\n");

    // 26: constants.
    print(LoadTranslatedString(IDS_PM_DECLARING_FONTS));
    write(Banner(L"\t(*        CONSTANTS        *)\n"));
    text.clear();
    if (!gen.GenerateExplicitVars(text)) {
        aborted();
        return;
    }
    write(text);
    write(L"VAR_GLOBAL CONSTANT\n");

    // 27: fonts as constants when the model keeps them in the code; the sub-fonts live until the run ends.
    std::vector<std::unique_ptr<CPageObjFont>> subFonts;
    if (!code.m_fontsOnTarget) {
        first = true;
        for (auto [font, usedByControl] : selectedFonts) {
            CPageObjFont* coded = font;
            if (pm.GetDownloadUsedChars() && !pm.GetUseStringsEnumsOnTarget()) {
                subFonts.push_back(pm.CreateSubFont(*font));
                coded = subFonts.back().get();
                if (!coded) {
                    aborted();
                    return;
                }
            }
            text.clear();
            if (!gen.GeneratePLCFont(coded, kFontGenConstants, usedByControl, text)) {
                aborted();
                return;
            }
            if (!text.empty() && remote)
                fontResources.push_back(coded);
            grouped(first, L"Fonts", text);
        }
    }

    // 28: bitmaps as constants.
    print(LoadTranslatedString(IDS_PM_DECLARING_BITMAPS));
    first = true;
    for (CPageObjBitmap* bitmap : selectedBitmaps) {
        text.clear();
        if (!gen.GeneratePLCBitmap(bitmap, kBmpGenConstants, text)) {
            aborted();
            return;
        }
        if (!text.empty() && remote)
            bitmapResources.push_back(bitmap);
        grouped(first, L"Bitmaps", text);
    }

    // 29: the resource lists of a remote display.
    if (remote) {
        text.clear();
        if (!gen.GenerateBitmapsResourcesList(bitmapResources, text)) {
            aborted();
            return;
        }
        write(text);
        text.clear();
        if (!gen.GenerateFontsResourcesList(fontResources, text)) {
            aborted();
            return;
        }
        write(text);
    }

    // 30: the generated constants.
    print(LoadTranslatedString(IDS_PM_DECLARING_CONSTANTS));
    text.clear();
    if (!gen.GenerateConstants(text)) {
        aborted();
        return;
    }
    write(text);
    write(L"\nEND_VAR\n\n");

    // 31: the main programs; a failure is told by the generator's errors alone.
    print(LoadTranslatedString(IDS_PM_GENERATING_PROGRAMS));
    write(Banner(L"\t(*        PROGRAMS         *)\n"));
    text.clear();
    if (!gen.GeneratePrograms(text))
        return;
    write(text);

    // 32 to 37: the function blocks.
    struct Section {
        unsigned message; // 0: none
        std::wstring header;
        bool (CPlcCodeGenerator::*generate)(std::wstring&);
    };
    const Section sections[] = {
        {IDS_PM_GENERATING_ALARMS, Banner(L"\t(*  ALARM PAGE F. BLOCKS   *)\n"), &CPlcCodeGenerator::GenerateAlarmWnds},
        {0, L"", &CPlcCodeGenerator::GenerateGlobTimer},
        {0, kExpressionsBanner, &CPlcCodeGenerator::GenerateExpressionsResolver},
        {IDS_PM_GENERATING_DRAWING, Banner(L"\t(* PAGE-DRAWING F. BLOCKS  *)\n"), &CPlcCodeGenerator::GenerateDrawFBlocks},
        {IDS_PM_GENERATING_REFRESH, Banner(L"\t(* REFRESHING FUN. BLOCKS  *)\n"), &CPlcCodeGenerator::GenerateRefrFBlocks},
        {IDS_PM_GENERATING_PARAMS, Banner(L"\t(* PARAMETER  FUN. BLOCKS  *)\n"), &CPlcCodeGenerator::GenerateParamFBlocks},
    };
    for (const Section& section : sections) {
        if (section.message)
            print(LoadTranslatedString(section.message));
        write(section.header);
        text.clear();
        if (!(gen.*section.generate)(text)) {
            aborted();
            return;
        }
        write(text);
    }
    // The code file is committed before the run says it is complete.
    if (!plc.Close()) {
        print(FormatTranslatedString(IDS_PM_PLC_FILE_FAILED, plcPath));
        return;
    }
    print(LoadTranslatedString(IDS_PM_PLC_GENERATED));

    // 39: the interface library.
    creating(L".pll");
    const std::wstring pllPath = pm.GetWorkingDir() + kInterfaceLibrary;
    CStdioFile_UTF8 pll;
    if (!pll.Open(pllPath)) {
        print(FormatTranslatedString(IDS_PM_PLL_FILE_FAILED, pllPath));
        return;
    }
    text.clear();
    if (!gen.GenerateResourceIDDeclaration(text)) {
        aborted();
        return;
    }
    pll.WriteString(text);

    // 40: done; the library is committed before the flags say so.
    if (!pll.Close()) {
        print(FormatTranslatedString(IDS_PM_PLL_FILE_FAILED, pllPath));
        return;
    }
    print(LoadTranslatedString(IDS_PM_PLL_GENERATED));
    m_success = true;
    m_codeGenerated = true;
    SaveBitmapDownloadList(bitmapDownloads);
    SaveFontDownloadList(fontDownloads);
}

} // namespace qe::hmi
