// The programs of the generated code: their task bindings; PageDraw, which starts the display (resources,
// devices, edit keys, languages, fonts, window attributes, image lists, trends, the controls' initial
// data, the frame set, the sets) and runs the page loop; PageRefresh, which refreshes the current page;
// PageTrend, which samples the trends.
#include <algorithm>
#include <cstdio>
#include <set>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";

// Pads to at least two digits without cutting larger values: 10 gives 16#0A and 300 gives 16#12C.
std::wstring Hex2(int id)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%02X", unsigned(id));
    return text;
}

// Pads to eight digits, so 255 gives 16#000000FF.
std::wstring Hex8(std::uint32_t value)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%08X", value);
    return text;
}

// The call of a page's drawing ("fb") or refresh ("fbRefr") block; with WAITING the caller waits until the
// block reports the page done.
std::wstring CallPageBlock(const std::wstring& page, std::wstring& indent, bool refresh, bool waiting)
{
    // The prefix and the page name must form the instance name exactly, since the call refers to
    // the instance by it: page Main is called as fbMain or fbRefrMain.
    const std::wstring instance = (refresh ? L"fbRefr" : L"fb") + page;
    if (!waiting)
        return indent + instance + L"();\n\n";
    std::wstring text = L"\n" + indent + L"WAITING " + instance + L".bPageDone DO\n";
    // One tab is added at the end and one character is taken from the front, which gives the old
    // indentation back as long as it consists of tabs only.
    indent.push_back(L'\t');
    text += indent + instance + L"();\n";
    if (!indent.empty())
        indent.erase(0, 1);
    text += indent + L"END_WAITING;\n";
    // The flag is reset after the wait; left at TRUE, it would end the next wait for this page at
    // once.
    text += indent + instance + L".bPageDone := FALSE;\n\n";
    return text;
}

// The labels of the mono-task refresh switch: a node's page and those below it, depth first; a page
// reached on two roads (a pop-up opened from two pages) is labelled once, at its first place, since a
// CASE takes each value once.
bool RefreshLabels(const CPageTreeNode* node, std::set<const CPageCodeWnd*>& labelled, std::wstring& out)
{
    // A node without a page ends the whole walk with an error. The labels written up to then stay
    // in out.
    if (!node || !node->m_page) {
        ProgramError(kSource, __LINE__, L"call tree node without page");
        return false;
    }
    // Only the first insertion of a page yields a label, while the nodes below are walked on every
    // visit. The walk therefore needs a call tree without circles.
    if (labelled.insert(node->m_page).second)
        out += CPlcCodeGenerator::Indent() + Hex2(node->m_page->m_pageId) + L": fbRefr" + node->m_page->m_name +
               L"();\n";
    for (const CPageTreeNode* child : node->m_children)
        if (!RefreshLabels(child, labelled, out))
            return false;
    return true;
}

} // namespace

std::wstring CPlcCodeGenerator::GenerateCallPageFb(const std::wstring& pageName, const std::wstring& indent,
                                                  bool refresh)
{
    // CallPageBlock changes the indentation while it works, so it is given a copy and the caller's
    // stays as it was.
    std::wstring in = indent;
    return CallPageBlock(pageName, in, refresh, m_waiting);
}

bool CPlcCodeGenerator::GenerateRefrSwitch(CPageTreeNode* node, std::wstring& out)
{
    // The set is new for each call, so labels are unique within this node's tree only. A CASE that
    // covers several trees needs one set for all of them, as GeneratePrograms keeps.
    std::set<const CPageCodeWnd*> labelled;
    return RefreshLabels(node, labelled, out);
}

void CPlcCodeGenerator::GenerateTaskAssociation(std::wstring& out)
{
    out += L"PROGRAM PageDraw WITH Draw;\n";
    out += L"PROGRAM PageRefresh WITH Refresh;\n\n";
    // The condition is the one GenerateProgramTrend tests, so the binding of PageTrend and the
    // program itself appear or are missing together.
    if (existsTrend())
        out += L"PROGRAM PageTrend WITH Trend;\n\n";
}

bool CPlcCodeGenerator::GeneratePrograms(std::wstring& out)
{
    // This is a reference to the shared indentation, not a copy: each IndentIn and IndentOut, also
    // those made by the methods called below, shows in the lines that follow.
    std::wstring& indent = Indent();
    indent.clear();
    // The indentation is given back on every way out, a failure's too.
    struct Restore {
        ~Restore() { CPlcCodeGenerator::Indent().clear(); }
    } restore;
    // The generated text is appended piece by piece, so after a failure here or further down, out
    // may hold an incomplete program and the caller must go by the return value.
    if (!m_pageList || !m_globalActions) {
        ProgramError(kSource, __LINE__, L"no page list or global actions");
        return false;
    }
    out += indent + L"PROGRAM PageDraw\n\n";
    IndentIn();
    out += indent + L"VAR\n";
    if (m_roots.empty()) {
        ProgramError(kSource, __LINE__, L"no page tree");
        return false;
    }
    out += indent + L"res : USINT;\n";
    // These two results are set by the remote display's checks for bitmaps and fonts, and
    // GenerateResourceDeclarations writes the conditions that read them.
    if (m_remoteDisplay)
        out += indent + L"res_rem_bmp : USINT;\n" + indent + L"res_rem_fnt : USINT;\n";
    out += indent + L"END_VAR\n\n";
    out += indent + L"{CODE:ST}\n";
    out += indent + L"(* Locking the video *)\n";
    out += indent + L"res := Video_Lock( res );\n";

    // The whole start-up, Video_InitHMI included, depends on this flag; without it the program
    // goes from locking the video straight to switching on the display.
    if (m_initFunction && !GenerateStartUp(out))
        return false;

    out += L"\n" + indent + L"(* Switching on the LCD *)\n";
    out += indent + L"res := Video_Switch( TRUE );\n";
    out += L"\n" + indent + L"(* Initializing the length of the call stack *)\n";
    out += indent + L"giStackPtr := 0;\n";

    if (!m_keyCodes || !m_keyNames)
        return false;
    out += L"\n" + indent + L"(* Declaring the code of the keys for driving the editing mode *)\n";
    // The position in the list is the number of the edit key, so an empty or kKEY_NULL entry
    // leaves its number out and doesn't move the ones after it. Entries from position 15 on are
    // ignored.
    for (std::size_t i = 0; i < 15 && i < m_keyNames->size(); ++i) {
        const std::wstring& key = (*m_keyNames)[i];
        if (!key.empty() && key != L"kKEY_NULL")
            out += indent + L"res := Video_SetEditKey( " + std::to_wstring(i) + L", " + key + L" );\n";
    }

    GenerateLanguageLoading(out);
    if (!GenerateResourceDeclarations(out))
        return false;

    // The window system attributes: a font style or a font kept on the target by name, else the address. A
    // title font that is neither a font nor a style of the project (a target's default the project lacks, such
    // as "Arial Bold") has no declaration to refer to: the run-time's own title font (0) is used.
    out += L"\n" + indent + L"(* Declaring the system attributes of windows *)\n";
    std::wstring titleFont = L"0";
    const bool titleStyle = !m_titleFont.empty() && m_fontStyles && m_fontStyles->GetItem(m_titleFont);
    const bool titleFontKnown = !m_titleFont.empty() && (FindEmbeddedFont(m_titleFont) || FindImportedFont(m_titleFont));
    // There are three forms: a style, or a font kept on the target, is passed by its bare name, a
    // font in the code as its address ("?" and the name), and anything else as 0. When a name is
    // both a style and a font in the code, the style wins.
    if (titleStyle || (titleFontKnown && m_fontsOnTarget))
        titleFont = m_titleFont;
    else if (titleFontKnown)
        titleFont = L"?" + m_titleFont;
    out += indent + L"res := Video_SetWndSysProps( " + titleFont + L", " + std::to_wstring(m_titleColour) + L", " +
           std::to_wstring(m_titleBackColour) + L" );\n";

    GenerateImageListSetUp(out);

    // With true this writes the trend set-up into PageDraw; the call with false at the end of the
    // function writes the PageTrend program that depends on it.
    if (!GenerateProgramTrend(out, true))
        return false;

    for (CPageCodeObj* object : *m_pageList) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        // Pages that no call tree reaches get no initial data. A frameset page is let through
        // without being in a tree.
        if (!page || (!IsFramesetPage(page) && !FindAllTrees(page->m_name.c_str())))
            continue;
        out += L"\n" + indent + L"(* *** INITIALIZING THE OBJECTS OF PAGE '" + page->m_name + L"' *** *)\n";
        // The chain fixes the order in which the controls' data appears and stops at the first
        // generator that fails; the text of those before it stays in out.
        if (!GenerateStatics(out, page) || !GenerateImages(out, page) || !GenerateAnimations(out, page) ||
            !GenerateCharts(out, page) || !GenerateProgresses(out, page) || !GenerateCustoms(out, page) ||
            !GenerateEdits(out, page) || !GenerateTextboxes(out, page) || !GenerateComboBoxes(out, page) ||
            !GenerateButtons(out, page) || !GenerateCheckBoxes(out, page))
            return false;
    }

    // Covers two cases at once: the cast gives null when there is no frame set, and a frame set
    // without margins has no frames to draw.
    if (const auto* frameset = dynamic_cast<const CPageCodeFrameset*>(m_frameset); frameset && frameset->HasMargins()) {
        out += L"\n" + indent + L"(* Drawing the frameset *)\n";
        std::wstring caption = L"0";
        // Without a caption the argument stays 0. Otherwise the text is turned into the form in
        // which the code refers to it; the resource flag and the index it also hands back aren't
        // needed here.
        if (!frameset->m_caption.empty()) {
            bool resource = false;
            int index = -1;
            caption = GetFinalStringToAssignInPlc(frameset->m_caption, resource, index, false, false);
        }
        int style = 0;
        // A style name that the table doesn't know, or a missing table, leaves the style at 0.
        if (m_borderStyles)
            if (auto it = m_borderStyles->find(frameset->m_style); it != m_borderStyles->end())
                style = it->second;
        out += indent + L"res := Video_DrawFrames( " + std::to_wstring(frameset->m_leftMargin) + L", " +
               std::to_wstring(frameset->m_topMargin) + L", " + std::to_wstring(frameset->m_rightMargin) + L", " +
               std::to_wstring(frameset->m_bottomMargin) + L", " + std::to_wstring(frameset->m_backColour) + L", " +
               (frameset->m_titleBar == L"Yes" ? L"TRUE" : L"FALSE") + L", " + caption + L", FALSE, " +
               (frameset->m_sysMenu == L"Yes" ? L"TRUE" : L"FALSE") + L", " + std::to_wstring(style) + L" );\n";
    }

    if (!GenerateSetInitCode(out, indent))
        return false;

    // The page loop over the call stack.
    CPageTreeNode* first = GetRootNode();
    // The first tree's page is the one the display starts with.
    if (!first || !first->m_page) {
        ProgramError(kSource, __LINE__, L"first page tree without page");
        return false;
    }
    // Slot 0 of the stack must be filled before the loop starts, because the CASE picks the page
    // by guiCallStack[ giStackPtr ] and the pointer was set to 0 further up.
    out += indent + L"guiCallStack[ giStackPtr ] := " + std::to_wstring(first->m_page->m_pageId) + L";\n";
    if (!GeneratePageLoop(out, false))
        return false;
    IndentOut();
    out += L"\n" + indent + L"END_PROGRAM\n\n";

    // PageRefresh
    out += indent + L"PROGRAM PageRefresh\n\n";
    out += indent + L"VAR\n" + indent + L"res : USINT;\n" + indent + L"END_VAR\n\n";
    IndentIn();
    out += indent + L"{CODE:ST}\n";
    // The mono-task form makes one pass per run: lock the video, call the global timer's procedure
    // if there is one, refresh the current page, unlock. The other form is an endless loop like
    // that of PageDraw and has neither the lock nor the timer call.
    if (m_refreshMonoTask) {
        out += indent + L"(* Locking the video *)\n";
        out += indent + L"res := Video_Lock( res );\n\n";
        if (m_globalTimerProc && *m_globalTimerProc && CPageCodeInfo::GetGTVersion() > 0) {
            out += L"\n" + indent + L"(* Procedure associated with the global timer *)\n";
            out += indent + L"fbGlobTimer();\n";
        }
        out += indent + L"CASE guiCallStack[ giStackPtr ] OF\n";
        // One set serves all the trees and the alarm pages, so that a page found in several of
        // them still gives a single label in this CASE.
        std::set<const CPageCodeWnd*> labelled;
        for (CPageTreeNode* root : m_roots)
            if (!RefreshLabels(root, labelled, out))
                return false;
        // An alarm tree contributes only the page at its root; the nodes below it aren't walked.
        for (CPageTreeNode* root : m_alarmRoots)
            if (root && root->m_page && labelled.insert(root->m_page).second)
                out += indent + Hex2(root->m_page->m_pageId) + L": fbRefr" + root->m_page->m_name + L"();\n";
        out += L"\n" + indent + L"END_CASE;\n\n";
        out += indent + L"(* Unlocking the video *)\n";
        out += indent + L"res := Video_Unlock( res );\n\n";
    } else if (!GeneratePageLoop(out, true)) {
        return false;
    }
    IndentOut();
    out += L"\n" + indent + L"END_PROGRAM\n\n";
    // Writes nothing and succeeds when the project has no trend.
    return GenerateProgramTrend(out, false);
}

// PageDraw and PageRefresh share this loop, and the flag decides whether the drawing or the
// refresh blocks are called. The CASE has a branch for each root page only; pages further down the
// trees get none here.
bool CPlcCodeGenerator::GeneratePageLoop(std::wstring& out, bool refresh)
{
    std::wstring& indent = Indent();
    // Both forms run without end: WHILE TRUE never stops, and WAITING FALSE waits for a condition
    // that never comes true. The closing keyword further down must be chosen by the same flag.
    out += indent + (m_waiting ? L"WAITING FALSE DO\n" : L"WHILE TRUE DO\n");
    IndentIn();
    out += indent + L"CASE guiCallStack[ giStackPtr ] OF\n";
    IndentIn();
    for (CPageTreeNode* root : m_roots) {
        if (!root || !root->m_page) {
            ProgramError(kSource, __LINE__, L"page tree without page");
            return false;
        }
        // The label is the page's number in decimal, while the mono-task switch writes the same
        // number in hexadecimal; both are compared with the value on the call stack.
        out += L"\n" + indent + std::to_wstring(root->m_page->m_pageId) + L":\n";
        IndentIn();
        out += GenerateCallPageFb(root->m_page->m_name, indent, refresh);
        IndentOut();
    }
    IndentOut();
    out += L"\n" + indent + L"END_CASE;\n\n";
    // Only the refresh loop sleeps between its rounds; the drawing blocks wait for events themselves.
    if (refresh && !m_waiting)
        out += indent + L"res := Video_Sleep( " + std::to_wstring(m_refreshPeriod) + L" );\n";
    IndentOut();
    out += m_waiting ? indent + L"END_WAITING;\n\n" : L"\n" + indent + L"END_WHILE;\n\n";
    return true;
}

// The start-up the target's initialisation function allows: where strings, enumerations and bitmaps live,
// the environment, the network devices.
bool CPlcCodeGenerator::GenerateStartUp(std::wstring& out)
{
    // The calls that say where resources live are written before the environment is initialised,
    // and the devices are configured after it.
    const std::wstring& indent = Indent();
    if (m_resLanguageSupport) {
        out += indent + L"(* The resource string and enums are on the target *)\n";
        // Support alone isn't enough for TRUE: the resources must be on the target and no old
        // control may be in use that can't take them from there. Where support exists but isn't
        // used, FALSE is written out instead of leaving the call away.
        out += indent + L"res := Video_SetStrAndEnumsOnTgt( " +
               (m_resLanguage && !HasOldControlsWithoutStringEnumOnTarget() ? L"TRUE" : L"FALSE") + L" );\n";
    }
    if (m_bitmapColourDepth) {
        out += L"\n" + indent + L"(* The resource bitmaps color depth is supported... *)\n";
        out += indent + L"res := Video_SetUseBitmapsColorDepth( TRUE );\n";
    }
    if (m_resBitmapSupport) {
        out += L"\n" + indent + L"(* The resource bitmaps are on the target *)\n";
        out += indent + L"res := Video_SetBitmapsOnTgt( " + (m_resBitmap ? L"TRUE" : L"FALSE") + L" );\n";
        if (HasToGenerateBitmapOnTarget()) {
            bool first = true;
            // With bitmaps on the target the code refers to them by name. One that remains in the
            // code but is used must therefore be registered, its name together with its address. A
            // name missing from m_bitmapUsed counts as unused.
            for (const auto& [name, onTarget] : m_bitmapOnTarget) {
                const auto used = m_bitmapUsed.find(name);
                if (onTarget || used == m_bitmapUsed.end() || !used->second)
                    continue;
                if (first)
                    out += L"\n" + indent + L"(* Adding the bitmaps that are in the code *)\n";
                first = false;
                out += indent + L"res := Video_AddExternalBmp( '" + name + L"', ?" + name + L" );\n";
            }
        }
    }
    out += L"\n" + indent + L"(* INIT HMI ENVIRONMENT *)\n";
    out += indent + (m_zOrder ? L"res := Video_InitHMI_ZOrder( TRUE );\n" : L"res := Video_InitHMI( TRUE );\n");

    // A project without devices is a success, not an error.
    if (!m_devices)
        return true;
    std::set<int> ids;
    bool first = true;
    for (int n = 0; n < m_devices->GetNumDevices(); ++n) {
        const CDeviceParam* device = m_devices->GetDeviceByPosIndex(n);
        if (!device)
            continue;
        // The numbers must be unique over all devices. This is checked before the protocol is
        // looked at, so a device that needs no network configuration can still clash with another
        // one.
        if (!ids.insert(device->GetDevId()).second) {
            AddErrorClass(5129, L'P', nullptr, nullptr, device->GetDevName());
            return false;
        }
        // A device whose protocol id is 0 gets no configuration line and its address isn't
        // checked.
        if (device->GetCommDeviceProtocolId() == 0)
            continue;
        int code = 0;
        // The two address tests end differently: an invalid address stops the generation with the
        // error code the test hands back, while an address that can't be given as a number only
        // leaves this device without a line.
        if (!device->HasValidAddress(code)) {
            AddErrorClass(code, L'P', nullptr, nullptr, device->GetDevName());
            return false;
        }
        unsigned int address = 0;
        if (!device->GetCommDeviceProtocolAddressAsValue(address))
            continue;
        if (first)
            out += L"\n" + indent + L"(* Network devices configuration *)\n";
        first = false;
        out += L"\n" + indent + L"(* " + device->GetDevName() + L" configuration (id: " +
               std::to_wstring(device->GetDevId()) + L")*)\n";
        out += indent + L"res := Video_SetDeviceCfg( " + std::to_wstring(device->GetDevId()) + L", " +
               device->GetCommDeviceProtocolConstString() + L", " + Hex8(address) + L" );\n";
    }
    return true;
}

// Loads the resources of the running language: one call with strings and enumerations on the target,
// otherwise a choice over sysLangID from the last language to the first (the first is the fallback).
void CPlcCodeGenerator::GenerateLanguageLoading(std::wstring& out)
{
    std::wstring& indent = Indent();
    // With the texts on the target there are no tables in the code to point to, so both arguments
    // are 0 and no choice of language is written.
    if (HasToGenerateStringEnumOnTarget()) {
        out += indent + L"res := Video_LoadLanguage( 0, 0 );\n";
        return;
    }
    if (!m_enums || m_enums->empty())
        return;
    const std::size_t count = m_enums->size();
    out += L"\n" + indent + L"(* *** DECLARING THE RESOURCES *** *)\n";
    // The index is unsigned, so it is tested before it is lowered and the loop ends cleanly after
    // 0. Three languages give IF for number 2, ELSIF for number 1 and ELSE for number 0, so that
    // an unknown sysLangID ends at the first language.
    for (std::size_t k = count; k-- > 0;) {
        // The lists of names and offsets may be shorter than the list of languages: a missing name
        // is formed from the language id, and missing offsets take their default values.
        const std::wstring name = k < m_langNames.size() ? m_langNames[k] : IdentifierForm((*m_enums)[k].languageId);
        const CLangResourceOffsets offsets = k < m_langOffsets.size() ? m_langOffsets[k] : CLangResourceOffsets{};
        // A single language is loaded without any condition.
        if (count > 1) {
            // Leaves the previous branch before the next ELSIF or ELSE is written; the first
            // branch has none before it, and the last one is left after the loop.
            if (k != count - 1)
                IndentOut();
            out += L"\n" + indent + L"(* Language ID: " + (*m_enums)[k].languageId + L" *)\n";
            if (k == count - 1)
                out += indent + L"IF sysLangID = kLang" + name + L" THEN\n";
            else if (k > 0)
                out += indent + L"ELSIF sysLangID = kLang" + name + L" THEN\n";
            else
                out += indent + L"ELSE\n";
            IndentIn();
        }
        const auto argument = [](const wchar_t* table, std::int32_t offset) {
            // An offset of -1 marks a table without an entry for this language and becomes 0.
            // Offset 12 in the string table becomes "?kbResStrings[12]".
            return offset == -1 ? std::wstring(L"0") : L"?" + std::wstring(table) + L"[" + std::to_wstring(offset) + L"]";
        };
        out += indent + L"res := Video_LoadLanguage( " + argument(L"kbResStrings", offsets.firstString) + L", " +
               argument(L"kbResEnums", offsets.firstEnum) + L" );\n";
    }
    if (count > 1) {
        IndentOut();
        out += indent + L"END_IF;\n";
    }
}

// The fonts, the remote display's resources and the font style assignments.
bool CPlcCodeGenerator::GenerateResourceDeclarations(std::wstring& out)
{
    const std::wstring& indent = Indent();
    // The list stays empty without a remote display, so testing it for entries also tests for the
    // remote display.
    std::vector<CPageObjBitmap*> announced;
    if (m_remoteDisplay) {
        announced = m_embeddedBitmaps;
        announced.insert(announced.end(), m_otherBitmaps.begin(), m_otherBitmaps.end());
    }
    // The fonts are checked only when their list was declared (a project without fonts has none: the list's
    // name would be undeclared); without either list nothing is to be downloaded.
    std::wstring condition;
    // With both fonts and bitmaps the condition reads "res_rem_fnt = 0 OR res_rem_bmp = 0". The
    // same text guards the start and the end of the download, so the generated code runs both or
    // neither, provided the two results aren't changed in between.
    if (m_fontResourcesListed)
        condition = L"res_rem_fnt = 0";
    if (!announced.empty())
        condition += std::wstring(condition.empty() ? L"" : L" OR ") + L"res_rem_bmp = 0";
    // The checks come first because they set the results that the condition reads. The calls that
    // add fonts and bitmaps to the remote display then have to stand between DownloadResInit and
    // DownloadResEnd.
    if (m_remoteDisplay && !condition.empty()) {
        if (!announced.empty()) {
            out += L"\n" + indent + L"(* Check if remote display has all required bitmaps *)\n";
            out += indent + L"res_rem_bmp := VideoRemote_CheckBitmaps( ADR( kdResListBitmap ), kwResListBitmapNum );\n";
        }
        if (m_fontResourcesListed) {
            out += L"\n" + indent + L"(* Check if remote display has all required fonts *)\n";
            out += indent + L"res_rem_fnt := VideoRemote_CheckFonts( ADR( kdResListFont ), kwResListFontNum );\n";
        }
        out += L"\n" + indent + L"(* Init resources download sequence *)\n";
        out += indent + L"IF " + condition + L" THEN\n" + indent + L"\tres := VideoRemote_DownloadResInit( TRUE );\n" +
               indent + L"END_IF;\n";
    }
    const auto sizeAndCrc = [](const CPageObjFont* font) {
        return L", " + std::to_wstring(font->GetFontSizeInBytes()) + L", " + Hex8(std::uint32_t(font->GetCRC32()));
    };
    // Gives the lines that declare a font whose data is in the code; embedded fonts and imported
    // ones share it. The constants are found by name: page font Fnt needs Fnt_len and Fnt_hei, and
    // without Unicode Fnt_offs as well. A remote display gets a second call with the size and
    // checksum added.
    const auto embeddedLines = [&](const CPageObjFont* font) {
        const std::wstring& n = font->GetName();
        std::wstring text;
        if (m_unicode) {
            text += indent + L"res := Video_AddFontUnicode( ?" + n + L", " + n + L"_len, " + n + L"_hei );\n";
            if (m_remoteDisplay)
                text += indent + L"res := VideoRemote_AddFontUnicode( ?" + n + L", " + n + L"_len, " + n + L"_hei" +
                        sizeAndCrc(font) + L" );\n";
        } else {
            text += indent + L"res := Video_AddFont( ?" + n + L", " + n + L"_len, " + n + L"_hei, " + n + L"_offs );\n";
            if (m_remoteDisplay)
                text += indent + L"res := VideoRemote_AddFont( ?" + n + L", " + n + L"_len, " + n + L"_hei, " + n +
                        L"_offs" + sizeAndCrc(font) + L");\n";
        }
        return text;
    };
    if (!m_embeddedFonts.empty()) {
        out += L"\n" + indent + L"(* Declaring the embedded fonts *)\n";
        for (const CPageObjFont* font : m_embeddedFonts)
            out += embeddedLines(font);
    }
    if (!m_importedFonts.empty()) {
        out += L"\n" + indent + L"(* Declaring the imported fonts *)\n";
        for (const CPageObjFont* font : m_importedFonts) {
            const std::wstring& n = font->GetName();
            // A font kept on the target has no constants in the code: it is loaded by name on any target.
            if (m_fontsOnTarget) {
                // The variable that receives the loaded font has the font's own name, which is why
                // the title font is passed without "?" when fonts are on the target. The remote
                // loader is used only when the remote display is the sole one.
                out += indent + n + (m_remoteDisplayOnly ? L" := VideoRemote_LoadExternalFont('" : L" := Video_LoadExternalFont('") +
                       n + L"');\n";
                continue;
            }
            out += embeddedLines(font);
        }
    }
    if (m_remoteDisplay) {
        if (!announced.empty()) {
            out += L"\n" + indent + L"(* Configure the bitmaps map *)\n";
            for (const CPageObjBitmap* bitmap : announced) {
                // Without a coder for bitmaps the size is written as 0. Otherwise it depends on
                // the colour depth setting, which must be the one the bitmap data is written with.
                const std::uint64_t size =
                    m_bmpCoder ? m_bmpCoder->GetDataSize(*bitmap, m_bitmapColourDepth) : std::uint64_t(0);
                out += indent + L"res := VideoRemote_AddBitmap( ?" + bitmap->GetName() + L", " +
                       std::to_wstring(size) + L", " + Hex8(std::uint32_t(bitmap->GetCRC32())) + L");\n";
            }
        }
        if (!condition.empty()) {
            out += L"\n" + indent + L"(* End resources download sequence *)\n";
            out += indent + L"IF " + condition + L" THEN\n" + indent + L"\tres := VideoRemote_DownloadResEnd( TRUE );\n" +
                   indent + L"END_IF;\n";
        }
    }
    // The styles come last, after the fonts have been declared or loaded.
    return GeneratePLCFontStylesAssignments(out);
}

// The arrays of the animations' image lists, each list's elements in value order. The default element has
// no place in the array (the constant table and the array's bound leave it out as well).
void CPlcCodeGenerator::GenerateImageListSetUp(std::wstring& out)
{
    if (!m_imageLists)
        return;
    const std::wstring& indent = Indent();
    bool first = true;
    for (std::size_t l = 0; l < m_imageLists->GetListNum(); ++l) {
        CPageImgList* list = (*m_imageLists)[std::uint16_t(l)];
        if (!list || list->GetElemNum() == 0)
            continue;
        // This sorts the list itself and not a copy, so the new order remains after the function
        // returns.
        list->SortByVal(true);
        if (first)
            out += L"\n" + indent + L"(* Initializing the arrays for animation objects *)\n";
        first = false;
        out += L"\n" + indent + L"(* Image list: '" + list->GetName() + L"' *)\n";
        // One slot per row of the constant table, so that a value's row and its bitmap share an index; a
        // row without bitmap keeps its slot empty.
        unsigned counter = 0;
        for (std::size_t e = 0; e < list->GetElemNum(); ++e) {
            const CPageImgListElem* element = list->GetAt(e);
            if (!element || element->m_init == L"*")
                continue;
            // The number is taken before the bitmap is looked at. Values 1, 2 and 3 of which the
            // second has no bitmap give statements for slots 0 and 2, and slot 1 is left alone.
            // The default element is skipped earlier and uses up no number.
            const unsigned slot = counter++;
            if (element->m_bitmap == L"*")
                continue;
            // On the target a bitmap is known by its name as a string, so the reference becomes
            // ?'Pump'; in the code it is a constant, and the reference becomes ?Pump.
            const std::wstring bitmap =
                HasToGenerateBitmapOnTarget() ? L"'" + element->m_bitmap + L"'" : element->m_bitmap;
            out += indent + L"arrImgListBmp" + IdentifierForm(list->GetName()) + L"[ " + std::to_wstring(slot) +
                   L" ] := ?" + bitmap + L";\n";
        }
    }
}

// Writes two parts that meet in giTrendInit. The part inside PageDraw sets up the trends once and
// then raises the flag; the PageTrend program queries them only while the flag is set.
bool CPlcCodeGenerator::GenerateProgramTrend(std::wstring& out, bool initialisation)
{
    if (!existsTrend())
        return true;
    std::wstring& indent = Indent();
    if (initialisation) {
        // The guard makes the set-up run once, even if PageDraw is started again while the
        // variable keeps its value.
        out += L"\n" + indent + L"IF NOT giTrendInit THEN \n\n";
        IndentIn();
    } else {
        out += indent + L"PROGRAM PageTrend\n\n";
        out += indent + L"VAR\n" + indent + L"res : USINT;\n" + indent + L"END_VAR\n\n";
        IndentIn();
        out += indent + L"{CODE:ST}\n";
        out += L"\n" + indent + L"IF giTrendInit THEN \n\n";
    }
    for (CPageCodeObj* object : *m_pageList) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        // A page outside every call tree still takes part when it has a message id. Both parts use
        // this same test, so the trends that are queried are the ones that were set up.
        if (!page || (!FindAllTrees(page->m_name.c_str()) && page->m_messageId == 0))
            continue;
        bool first = true;
        for (CPageCodeObj* trend : page->m_chartList) {
            // The chart list holds other kinds of objects too, which are passed over here.
            if (!trend || trend->m_kind != PAGEOBJ_TREND)
                continue;
            // The instance name joins page and trend, so trends of the same name on two pages stay
            // apart.
            const std::wstring instance = L"fb" + page->m_name + trend->m_name;
            // Sampling needs only the mode and the call, since the trend's data was assigned in
            // the set-up part.
            if (!initialisation) {
                out += indent + indent + instance + L".accMode := kACS_QUERY;\n";
                out += indent + indent + instance + L"();\n";
                continue;
            }
            if (first)
                out += L"\n" + indent + L"(* *** Trends *** *)\n";
            first = false;
            out += L"\n" + indent + L"(* " + trend->m_name + L" *)\n";
            // The trend's own data: all of it without inline declarations, its indexed inputs with them.
            if (!GenerateChart(out, trend))
                return false;
            // The mode must be set before the call that acts on it. After the initial call the
            // instance is left in kACS_PRINT without being called, so its next user finds it ready
            // for that mode.
            out += L"\n" + indent + instance + L".accMode := kACS_INIT;\n";
            out += indent + instance + L"();\n";
            out += indent + instance + L".accMode := kACS_PRINT;\n";
        }
    }
    if (initialisation) {
        // The flag is raised after the last trend, so PageTrend can't query one that isn't set up
        // yet.
        out += L"\n" + indent + L"giTrendInit := TRUE;\n";
        IndentOut();
        out += L"\n" + indent + L"END_IF; \n";
    } else {
        out += L"\n" + indent + L"END_IF; \n";
        out += L"\n" + indent + L"(* Suspending the task *)\n";
        // The pause stands outside the IF, so the task also gives way while the trends are still
        // waiting to be set up.
        out += indent + L"res := Video_Sleep( 1000 );\n";
        IndentOut();
        out += L"\nEND_PROGRAM\n\n";
    }
    return true;
}
