#pragma once
// The page manager's generation run, as its generation task performs it: one generator, configured and
// called in the run's order, its results written in the order of the code file "<project>.plc", then the
// interface library "HMIInterface.pll" (both UTF-8 without a byte-order mark). A false ends the run: the
// code file keeps what was written until then and no interface library is written. The generator is
// destroyed in every case.
//
// Inputs: a page source (".pagx"), a devices fixture (a "parameters" element with "device" children) and a
// target profile, one "key=value" a line:
//   colorset, bmpcolorset, fontformat, bmpformat   the names the coders are chosen by
//   palette                                      colours, comma-separated (hexadecimal with "0x")
//   fonts, bitmaps, aux                          names, comma-separated (aux: files beside the profile)
//   transparency, zorder, waiting, fontsontarget, remotedisplay, savescreen, joypad, pagenotify,
//   inlinedeclaration, monotask, initfunction    0 or 1
//   gtversion                                    the global timer's control version (default 0)
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/ColorsetMng.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageStringTable.h"

namespace gentest {

class TargetProfile {
public:
    bool Load(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        if (!in)
            return false;
        folder = path.parent_path();
        std::string line;
        while (std::getline(in, line)) {
            const auto equals = line.find('=');
            if (line.empty() || line[0] == '#' || equals == std::string::npos)
                continue;
            values[line.substr(0, equals)] = std::wstring(line.begin() + long(equals) + 1, line.end());
        }
        return true;
    }
    std::wstring Text(const std::string& key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::wstring() : it->second;
    }
    bool Flag(const std::string& key, bool fallback = false) const
    {
        const std::wstring text = Text(key);
        return text.empty() ? fallback : text == L"1";
    }
    std::vector<std::wstring> List(const std::string& key) const
    {
        std::vector<std::wstring> items;
        std::wstringstream in(Text(key));
        for (std::wstring item; std::getline(in, item, L',');)
            if (!item.empty())
                items.push_back(item);
        return items;
    }
    void Set(const std::string& key, const std::wstring& value) { values[key] = value; }

    std::map<std::string, std::wstring> values;
    std::filesystem::path folder;
};

struct RunInputs {
    std::filesystem::path pagx;
    std::filesystem::path devices;
    TargetProfile profile;
    std::filesystem::path folder; // the project's working folder: the generated files go here
    std::wstring baseName = L"project";
    // Test hook: the emitting step of that name answers false (as a failing section would).
    std::string failAt;
    // Test hook: what the project's PLC code file gives the procedures besides the pages' scripts (global
    // variables and global event procedures), called once the page source is read.
    std::function<void(CPageProcManager&)> globalProcedures;
    // The keys (code, name) as a target gives them: the fifteen of the edit mode first. Empty: fifteen made-up
    // keys kKEY_0 ... kKEY_14.
    std::vector<std::pair<std::uint8_t, std::wstring>> keys;
    // Names the keys and actions of the project's, the pages' and the buttons' actions, as the page manager's
    // target definition does after an open; null leaves them unnamed.
    CPageCodeActionIntf* actionNames = nullptr;
};

struct RunResult {
    bool ok = false;
    std::filesystem::path plc;
    std::filesystem::path pll;
};

inline std::wstring Banner(const wchar_t* title)
{
    return std::wstring(L"\t(***************************)\n\t(*                         *)\n") + title +
           L"\t(*                         *)\n\t(***************************)\n\n";
}

// The whole run; errors of the generator go to the list.
inline RunResult RunGeneration(const RunInputs& in, CPageErrors& errors)
{
    RunResult result;
    result.plc = in.folder / (std::filesystem::path(in.baseName).string() + ".plc");
    result.pll = in.folder / "HMIInterface.pll";
    const TargetProfile& profile = in.profile;

    // The page project as the preprocessing leaves it.
    CPageCode code;
    CPageProcManager procs;
    procs.m_errors = &errors;
    {
        CXmlDocument doc;
        if (!doc.LoadFile(in.pagx.wstring()))
            return result;
        pugi::xml_node root = doc.document_element();
        CPageCode::ParseXMLVersionAndSet(doc, root);
        if (!code.ParseXML(doc, root, &errors, &procs))
            return result;
    }
    if (in.globalProcedures)
        in.globalProcedures(procs);
    if (in.actionNames) {
        auto name = [&in](CPageCodeObj* object) {
            if (object && object->m_kind == PAGEOBJ_ACTION)
                static_cast<CPageCodeAction*>(object)->m_actionIntf = in.actionNames;
        };
        for (CPageCodeObj* action : code.m_actions)
            name(action);
        for (CPageCodeObj* object : code.m_pages) {
            auto* page = static_cast<CPageCodeWnd*>(object);
            for (CPageCodeObj* action : page->m_actionList)
                name(action);
            for (CPageCodeObj* button : page->m_buttonList)
                if (button && button->m_kind == PAGEOBJ_BUTTON)
                    name(static_cast<CPageCodeButton*>(button)->m_action);
        }
    }
    CDeviceContainer devices;
    {
        CXmlDocument doc;
        if (!doc.LoadFile(in.devices.wstring()) ||
            !devices.LoadDevices(doc.document_element(), in.folder.wstring(), L"", false))
            return result;
    }
    std::vector<std::unique_ptr<CPageObjFont>> fonts;
    std::map<std::wstring, CPageObjFont*> fontMap;
    for (const std::wstring& name : profile.List("fonts")) {
        // A narrow font of two 8-pixel glyphs from "A", as the page manager loads it.
        fonts.push_back(std::make_unique<CPageObjFont>(name, true));
        fonts.back()->LoadFont({3, 8, 2, 1, 65, 0x01, 0x02, 0x04, 0xFF, 0x00, 0x81});
        fontMap[name] = fonts.back().get();
    }
    std::vector<std::unique_ptr<CPageObjBitmap>> bitmaps;
    std::map<std::wstring, CPageObjBitmap*> bitmapMap;
    for (const std::wstring& name : profile.List("bitmaps")) {
        // Two pixels of 16 bits, in the colour set of the profile.
        bitmaps.push_back(std::make_unique<CPageObjBitmap>(name, true));
        if (const auto manager = CBitmapColorsetMng::GetBmpColorsetMng(profile.Text("bmpcolorset")))
            bitmaps.back()->LoadBitmapW({2, 1, 0, 16, 0xFFFFFF, 0x000000}, manager.get());
        bitmapMap[name] = bitmaps.back().get();
        // The project's file of the bitmap, whose bytes from the twelfth on a code file keeping no bitmap
        // names as the array's initial value: room for the header and the pixels (values not judged here).
        std::ofstream(in.folder / (std::filesystem::path(name).string() + ".plk"), std::ios::binary)
            << std::string(12 + 16 + 2 * 4, '\0');
    }
    std::vector<std::uint32_t> palette;
    for (const std::wstring& colour : profile.List("palette"))
        palette.push_back(std::uint32_t(std::stoul(colour, nullptr, 0)));
    const std::map<std::wstring, int> borderStyles{{L"Flat", 0}, {L"Raised", 1}, {L"Sunken", 2}};
    const std::map<std::wstring, int> languages(code.m_languages.begin(), code.m_languages.end());
    const bool fontsOnTarget = profile.Flag("fontsontarget");

    // The global timer's control version is the model's, one for the process: set for this run only.
    struct TimerVersion {
        int previous = CPageCodeInfo::GetGTVersion();
        ~TimerVersion() { CPageCodeInfo::SetGTVersion(previous); }
    } timerVersion;
    CPageCodeInfo::SetGTVersion(profile.Text("gtversion").empty() ? 0 : std::stoi(profile.Text("gtversion")));

    std::wstring plc;
    auto stop = [&]() {
        CFileManager::WriteFullFile(result.plc.wstring(), plc, CFileManager::typeUtf8);
        return result;
    };
    auto fails = [&](const char* step, bool answer) { return !answer || in.failAt == step; };

    CPlcCodeGenerator generator;
    // 1
    generator.SetParametersManager(&devices);
    generator.SetInlineDeclarationMode(profile.Flag("inlinedeclaration", true));
    generator.SetPageNotifyEvents(profile.Flag("pagenotify"));
    generator.SetPlcModule(nullptr);
    // 2: the code file is open from here on
    generator.SetPageErrors(&errors);
    CPageCodeInfo& info = *code.GetPagesInfo();
    if (!info.m_globalTimer.m_code.empty())
        generator.AssignGlobTimProc(info.m_globalTimer.m_code.c_str());
    generator.SetUseTransparency(profile.Flag("transparency"));
    generator.SetUseZorder(profile.Flag("zorder"));
    generator.SetUseWaiting(profile.Flag("waiting"));
    generator.SetHasRemoteDisplay(profile.Flag("remotedisplay"));
    generator.SetSaveScrSupp(profile.Flag("savescreen"));
    generator.SetUseJoyPad(profile.Flag("joypad"));
    generator.SetRefreshMonoTask(profile.Flag("monotask"));
    generator.SetHasInitFunction(profile.Flag("initfunction"));
    generator.SetPageWidth(code.m_screenWidth);
    generator.SetPageHeight(code.m_screenHeight);
    generator.SetInitZeroReq(false);
    generator.SetCustomFormatsArray(new std::vector<std::wstring>);
    generator.SetConstantDB(L"", L"", L"");
    // 3
    CColorsetMng::EnableTranslationTable(true);
    if (!generator.AssignColorCodes(&palette, profile.Text("colorset")) ||
        !generator.AssignFontInfo(profile.Text("fontformat"), &fontMap) ||
        !generator.AssignBmpColorMng(profile.Text("bmpcolorset")) ||
        !generator.AssignBmpInfo(profile.Text("bmpformat"), &bitmapMap))
        return stop();
    // 4
    generator.AssignWndSysProps(info.m_titleBarFont, info.m_titleBarColour, info.m_titleBarBackColour);
    generator.AssignResLanguagePropertySupport(true);
    generator.AssignResLanguageProperty(code.m_stringsEnumsOnTarget);
    generator.AssignResBitmapPropertySupport(true);
    generator.AssignResBitmapProperty(code.m_bitmapsOnTarget);
    generator.AssignSupportBitmapsColorDepthProperty(false);
    generator.AssignPageModel(info.m_windowModel == 1 ? kPageModelFlat : kPageModelHierarchical);
    generator.AssignInitPage(info.m_firstPage.c_str());
    generator.AssignFrameset(&code.m_frameset);
    generator.AssignPageLst(&code.m_pages);
    generator.AssignGlobActLst(&code.m_actions);
    // 5
    if (!generator.AssignHandles())
        return stop();
    // 6
    generator.ResetBitmapList();
    for (const auto& bitmap : bitmaps)
        generator.AddBitmapName(bitmap->GetName(), code.m_bitmapsOnTarget);
    generator.AssignImgListMng(&code.m_imageLists);
    // 7 (after the language resources are written)
    generator.AssignProcManger(&procs);
    const std::vector<std::vector<CStringTablePair>> strings;
    const std::vector<CSimpleEnumsArray> enums;
    generator.AssignResStrings(&strings);
    generator.AssignEnums(&enums);
    generator.AssignFontStylesMng(&code.m_fontStyles);
    generator.AssignExpressionsMng(&code.m_expressions);
    generator.AssignLanguages(&languages);
    std::wstring errorText;
    if (!generator.ValidateExpressions(errorText))
        return stop();
    generator.SetUseFontsOnTarget(fontsOnTarget);
    if (!generator.ValidatePages())
        return stop();
    // The fifteen keys of the edit mode, each with a code of its own (an edit needs keys 5 and 6).
    std::vector<std::uint8_t> keyCodes;
    std::vector<std::wstring> keyNames;
    for (int i = 0; i < 15 && in.keys.empty(); ++i) {
        keyCodes.push_back(std::uint8_t(0x20 + i));
        keyNames.push_back(L"kKEY_" + std::to_wstring(i));
    }
    for (const auto& [code, name] : in.keys) {
        keyCodes.push_back(code);
        keyNames.push_back(name);
    }
    generator.AssignKeyCodes(&keyCodes);
    generator.AssignKeyNames(&keyNames);
    generator.AssignBordStyles(&borderStyles);
    generator.AssignSets(&code.m_sets);
    if (!generator.ValidateSets(errorText))
        return stop();
    generator.InitBitmapsAndFonts();
    if (!generator.BuildCallTree())
        return stop();

    // 8: the code file
    for (const std::wstring& aux : profile.List("aux")) {
        std::wstring text;
        generator.IncludeAuxPlcSourceCode(text, (profile.folder / aux).wstring());
        plc += text;
    }
    generator.GenerateTaskAssociation(plc);
    plc += Banner(L"\t(*     GLOBAL VARIABLES    *)\n") + L"VAR_GLOBAL\n";
    // Writes each item's text, the group pragma once before the first item that wrote something.
    auto group = [&](const wchar_t* pragma, auto&& items, auto&& write) {
        bool first = true;
        for (auto& item : items) {
            std::wstring text;
            if (!write(item, text))
                return false;
            if (!text.empty() && first) {
                plc += std::wstring(L"\n\t{G:\"") + pragma + L"\"}\n";
                first = false;
            }
            plc += text;
        }
        return true;
    };
    if (!group(L"Embedded bitmaps", bitmaps, [&](auto& bitmap, std::wstring& text) {
            return !fails("bitmaps1", generator.GeneratePLCBitmap(bitmap.get(), kBmpGenGlobals, text));
        }))
        return stop();
    if (fails("globals", generator.GenerateGlobalVars(plc, true)))
        return stop();
    if (!group(L"Embedded fonts", fonts, [&](auto& font, std::wstring& text) {
            return generator.GeneratePLCFont(font.get(), kFontGenGlobals, true, text);
        }))
        return stop();
    std::vector<CFontStyle*> styles;
    for (std::size_t i = 0; i < code.m_fontStyles.GetCount(); ++i)
        styles.push_back(code.m_fontStyles.GetItem(i));
    if (!group(L"Font styles", styles,
               [&](CFontStyle* style, std::wstring& text) { return generator.GeneratePLCFontStyle(style, text); }))
        return stop();
    plc += L"\nEND_VAR\n\n";
    std::wstring retained;
    if (!generator.GenerateRetainGlobVars(retained))
        return stop();
    if (!retained.empty())
        plc += Banner(L"\t(*     RETAIN VARIABLES    *)\n") + L"VAR_GLOBAL RETAIN\n" + retained + L"\nEND_VAR\n\n";
    plc += Banner(L"\t(*        CONSTANTS        *)\n");
    std::wstring explicitVars;
    if (!generator.GenerateExplicitVars(explicitVars))
        return stop();
    plc += explicitVars;
    plc += L"VAR_GLOBAL CONSTANT\n";
    if (!fontsOnTarget && !group(L"Fonts", fonts, [&](auto& font, std::wstring& text) {
            return generator.GeneratePLCFont(font.get(), kFontGenConstants, true, text);
        }))
        return stop();
    if (!group(L"Bitmaps", bitmaps, [&](auto& bitmap, std::wstring& text) {
            return generator.GeneratePLCBitmap(bitmap.get(), kBmpGenConstants, text);
        }))
        return stop();
    if (profile.Flag("remotedisplay")) {
        std::vector<CPageObjBitmap*> bitmapList;
        for (auto& bitmap : bitmaps)
            bitmapList.push_back(bitmap.get());
        std::vector<CPageObjFont*> fontList;
        for (auto& font : fonts)
            fontList.push_back(font.get());
        if (!generator.GenerateBitmapsResourcesList(bitmapList, plc) ||
            !generator.GenerateFontsResourcesList(fontList, plc))
            return stop();
    }
    if (fails("constants", generator.GenerateConstants(plc)))
        return stop();
    plc += L"\nEND_VAR\n\n";
    plc += Banner(L"\t(*        PROGRAMS         *)\n");
    if (fails("programs", generator.GeneratePrograms(plc)))
        return stop();
    plc += Banner(L"\t(*  ALARM PAGE F. BLOCKS   *)\n");
    if (!generator.GenerateAlarmWnds(plc) || !generator.GenerateGlobTimer(plc))
        return stop();
    plc += L"\t(***********************************)\n\t(*                                 *)\n"
           L"\t(* EXPRESSIONS RESOLVER F. BLOCKS  *)\n\t(*                                 *)\n"
           L"\t(***********************************)\n\n";
    if (!generator.GenerateExpressionsResolver(plc))
        return stop();
    plc += Banner(L"\t(* PAGE-DRAWING F. BLOCKS  *)\n");
    if (fails("draw", generator.GenerateDrawFBlocks(plc)))
        return stop();
    plc += Banner(L"\t(* REFRESHING FUN. BLOCKS  *)\n");
    if (!generator.GenerateRefrFBlocks(plc))
        return stop();
    plc += Banner(L"\t(* PARAMETER  FUN. BLOCKS  *)\n");
    if (!generator.GenerateParamFBlocks(plc))
        return stop();
    CFileManager::WriteFullFile(result.plc.wstring(), plc, CFileManager::typeUtf8);

    std::wstring pll;
    if (!generator.GenerateResourceIDDeclaration(pll))
        return result;
    result.ok = CFileManager::WriteFullFile(result.pll.wstring(), pll, CFileManager::typeUtf8);
    return result;
}

} // namespace gentest
