// The event loop of a page drawing block: wait for the refresh task, then dispatch the display's events
// (keys, alarm messages, selections, set pages, buttons) until an action ends the page; and the end of the
// block.
#include <string>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeWnd.h"

// Writes the CASE that maps key codes to actions: the page's own actions first, then the global
// ones that the page does not override. With no actions in either list it writes nothing and still
// returns true. A false return means an ImplementKeyAction call failed, and out then holds a CASE
// without its END_CASE.
bool CPlcCodeGenerator::WriteKeyCases(CPageCodeWnd* page, std::wstring& out)
{
    const std::wstring& in = Indent();
    const bool noGlobals = !m_globalActions || m_globalActions->IsEmpty();
    if (noGlobals && page->m_actionList.IsEmpty())
        return true;
    out += L"\n" + in + L"CASE key OF\n";
    const bool isInitial = m_initPage && page->m_name == m_initPage;
    const bool isPopup = page->m_windowMode == 1;
    const bool flat = m_pageModel == kPageModelFlat;
    // A control on the frameset page counts as well, since it can take the selection while this
    // page is shown. WriteEventLoop tests the same condition before it writes the kWM_SELECT arm,
    // so the two must stay in step.
    const bool selectable = hasSelectControls(page) || (m_framesetPage && hasSelectControls(m_framesetPage));
    // Selection and set keys mean nothing where no control takes the selection (sets aside).
    const auto selectionUseless = [&](const CPageCodeAction* action) {
        if (selectable)
            return false;
        const int code = action->m_actionId;
        // Without selectable controls, code 9 is dropped in all cases, while codes 3 and 4 stay if
        // the page uses a set, because they then still have something to act on.
        return code == 9 || ((code == 3 || code == 4) && !PageUsesSet(page));
    };
    const auto write = [&](CPageCodeAction* action) {
        const std::wstring comment =
            L"(* Key: " + action->GetKeyString() + L" - Action: " + action->GetActionString() + L" *)";
        return ImplementKeyAction(action, page, action->m_keyCode, comment.c_str(), out);
    };
    for (CPageCodeObj* object : page->m_actionList) {
        auto* action = static_cast<CPageCodeAction*>(object);
        if (!action)
            continue;
        const int code = action->m_actionId;
        // No arm is written for code 2 on the initial page, for code 1 whose target is this very
        // page, or for code 11.
        if ((code == 2 && isInitial) || selectionUseless(action) || (code == 1 && action->m_text == page->m_name) ||
            code == 11)
            continue;
        if (!write(action))
            return false;
    }
    if (m_globalActions)
        for (CPageCodeObj* object : *m_globalActions) {
            auto* action = static_cast<CPageCodeAction*>(object);
            // The page's own definition of a key wins over the global one. Writing both would put
            // the same key code twice as a label in one CASE.
            if (!action || page->ExistsLocalKey(action->m_keyCode))
                continue;
            const int code = action->m_actionId;
            // On a global action, code 2 is dropped on the initial page and, in the flat page
            // model, on every page that is not a popup. Page actions are held to the first
            // condition only, so a page can still ask for it explicitly.
            if (code == 2 && (isInitial || (flat && !isPopup)))
                continue;
            // Global code 1 is dropped on pages with a message ID, on popups of the flat model,
            // and where the target is the current page.
            if (code == 1 && (page->m_messageId != 0 || (flat && isPopup) || action->m_text == page->m_name))
                continue;
            if (selectionUseless(action))
                continue;
            if (!write(action))
                return false;
        }
    out += L"\n" + in + L"END_CASE;\n";
    return true;
}

// Appends the last part of the block: flag reset, event loop, the CASE with one arm per event
// kind, then the closing lines. It also closes the page loop, which is opened by text written
// earlier, so nothing of the block may follow. A false return leaves out incomplete and the indent
// at whatever depth was reached.
bool CPlcCodeGenerator::WriteEventLoop(CPageTreeNode* node, std::wstring& out)
{
    CPageCodeWnd* page = node->m_page;
    // This refers to the live indent string, so each IndentIn or IndentOut below changes what in
    // yields on the next line.
    const std::wstring& in = Indent();
    qe::CRect outer, client;
    CalcPageArea(page, outer, client);

    out += L"\n" + in + L"(* Reset the flags for page redraw request *)\n";
    // The reset must come before the loop: a bStatRedrw still TRUE from the previous pass would
    // keep the WHILE NOT bStatRedrw loop from running at all.
    out += in + L"bStatRedrw := FALSE;\n" + in + L"bMapsReset := FALSE;\n";
    if (m_waiting)
        out += in + L"bEndEvents := FALSE;\n";

    out += L"\n" + in + L"(* *** EVENTS HANDLING *** *)\n";
    if (m_waiting)
        // Without save-screen or joypad a redraw request also ends the event loop, so the page loop draws again.
        out += in + (m_saveScreen || m_joyPad ? L"WAITING bEndEvents DO\n" : L"WAITING bEndEvents OR bStatRedrw DO\n");
    else
        out += in + (m_saveScreen || m_joyPad ? L"WHILE TRUE DO\n" : L"WHILE NOT bStatRedrw DO\n");
    IndentIn();

    out += L"\n" + in + L"(* the drawing task wait the refreshing task *)\n";
    // While $waitRefresh is set, a pass only sleeps. Everything up to the END_IF near the end of
    // this method belongs to the ELSE branch, so events are fetched only once the refresh task is
    // done.
    out += in + L"IF $waitRefresh THEN\n";
    out += in + L"\tres := Video_Sleep( " + std::to_wstring(m_refreshPeriod) + L" );\n";
    out += in + L"ELSE\n";
    IndentIn();
    if (!GenerateSetsCode(out, page, nullptr, nullptr))
        return false;
    if (m_globalTimerProc && *m_globalTimerProc && CPageCodeInfo::GetGTVersion() < 1)
        out += L"\n" + in + L"(* Procedure associated with the global timer *)\n" + in + L"fbGlobTimer();\n";
    out += L"\n" + in + L"(* Retrieving events *)\n" + in + L"udiev := Video_GetEvent( res );\n";
    // The event code sits in the low 16 bits of udiev and its parameter in the high 16. For
    // example, 16#000D0100 gives ev = 16#0100, and SHR by 16 gives 13, which the arms read as key,
    // message ID or control index.
    out += in + L"(* Extracting the event code *)\n" + in + L"ev := TO_UINT(udiev);\n";
    out += L"\n" + in + L"CASE ev OF\n";

    // Each arm starts at the CASE's prefix, whatever depth its writers leave.
    const std::wstring armPrefix = in;
    out += L"\n" + in + L"(* Key-related events handling: *)\n" + in + L"kWM_KEY:\n\n";
    IndentIn();
    // USINT holds 0 to 255, so only key codes in that range can match a label written by
    // WriteKeyCases.
    out += in + L"key := TO_USINT(SHR(udiev, 16));\n";
    if (!WriteKeyCases(page, out))
        return false;
    // The reset works because armPrefix is a copy; a reference would have followed the indent
    // changes made inside the arm.
    Indent() = armPrefix;

    // A page that has a message ID itself gets no message arm, so a message page does not open the
    // handler from within its own loop.
    if (!m_alarmRoots.empty() && page->m_messageId == 0) {
        out += L"\n" + in + L"(* Messages handling: *)\n" + in + L"kWM_MSG:\n\n";
        IndentIn();
        if (!AppendEventCode(L"OnDeactivate", page, page, out))
            return false;
        out += in + L"(* Extracting the message ID and acknowledging the message *)\n";
        out += in + L"wParam := TO_UINT(SHR(udiev, 16));\n";
        out += L"\n" + in + L"(* Assigning this page's coordinates to the msg handler *)\n";
        // The client rectangle is computed at generation time and written as constants.
        out += in + L"fbMsgHandler.parX1 := " + std::to_wstring(client.left) + L";\n";
        out += in + L"fbMsgHandler.parY1 := " + std::to_wstring(client.top) + L";\n";
        out += in + L"fbMsgHandler.parX2 := " + std::to_wstring(client.right) + L";\n";
        out += in + L"fbMsgHandler.parY2 := " + std::to_wstring(client.bottom) + L";\n";
        out += L"\n" + in + L"(* Invoking the message handler *)\n" + in + L"res := Video_Lock( res );\n";
        // Charts and trends are closed before the handler takes over. The instance name joins page
        // and object: chart Temp on page Main gives fbMainTemp( accMode := kACS_CLOSE ).
        for (CPageCodeObj* chart : page->m_chartList)
            if (chart && (chart->m_kind == PAGEOBJ_CHART || chart->m_kind == PAGEOBJ_TREND))
                out += in + L"fb" + page->m_name + chart->m_name + L"( accMode := kACS_CLOSE );\n";
        // The stack pointer is raised for the nested call and lowered right after it; the two
        // lines must stay paired, or the level drifts with each message.
        out += in + L"giStackPtr := giStackPtr + 1;\n";
        out += in + L"fbMsgHandler.wAlarmID := wParam;\n";
        out += GenerateCallPageFb(L"MsgHandler", in, false);
        out += in + L"(* Locking the video *)\n" + in + L"res := Video_Lock( res );\n";
        out += in + L"giStackPtr := giStackPtr - 1;\n\n";
        out += in + L"(* Unlocking the video *)\n" + in + L"res := Video_Unlock( res );\n\n";
        out += in + L"(* Instructions to be executed only if the message\n" + in + L"has been handled: *)\n";
        out += in + L"IF fbMsgHandler.bAlarmHandled THEN\n";
        IndentIn();
        // With save-screen, a redraw is requested only when the handler reports bAlarmOvl, and the
        // changed rectangle is taken over in x1 to y2. Without it, the page is redrawn after every
        // handled message.
        if (m_saveScreen) {
            out += in + L"bStatRedrw := fbMsgHandler.bAlarmOvl;\n" + in + L"IF bStatRedrw THEN\n";
            IndentIn();
            out += in + L"x1 := fbMsgHandler.chX1;\n" + in + L"y1 := fbMsgHandler.chY1;\n";
            out += in + L"x2 := fbMsgHandler.chX2;\n" + in + L"y2 := fbMsgHandler.chY2;\n";
            IndentOut();
            out += in + L"END_IF;\n";
        } else {
            out += in + L"bStatRedrw := TRUE;\n";
        }
        out += in + L"bMapsReset := TRUE;\n";
        if (m_waiting)
            out += in + L"bEndEvents := TRUE;\n";
        if (!AppendEventCode(L"OnActivate", page, page, out))
            return false;
        // EXIT comes last in the branch, since the flags and the OnActivate code before it must
        // still run.
        out += in + L"EXIT;\n";
        IndentOut();
        out += in + L"END_IF;\n";
        Indent() = armPrefix;
    }

    if (hasSelectControls(page) || (m_framesetPage && hasSelectControls(m_framesetPage))) {
        out += L"\n" + in + L"(* Selecting a control: *)\n" + in + L"kWM_SELECT:\n\n";
        IndentIn();
        out += in + L"(* Extracting the index of the edit box clicked *)\n";
        out += in + L"iNextSel := TO_INT(SHR(udiev, 16));\n";
        bool opened = false;
        // Each list travels with the page that owns it, because EventProcedureCode looks up the
        // procedure and prefixes its variables by that page. Frameset controls therefore need
        // m_framesetPage here, not page.
        std::vector<std::pair<CPageCodeObjList*, CPageCodeWnd*>> lists = {{&page->m_editList, page},
                                                                           {&page->m_textboxList, page}};
        if (m_framesetPage) {
            lists.emplace_back(&m_framesetPage->m_editList, m_framesetPage);
            lists.emplace_back(&m_framesetPage->m_textboxList, m_framesetPage);
        }
        for (auto [list, owner] : lists)
            for (CPageCodeObj* control : *list) {
                if (!control)
                    continue;
                std::wstring code;
                if (!EventProcedureCode(L"OnClick", control, owner, code))
                    return false;
                // Empty code with a true result means the control has no OnClick procedure. The IF
                // and CASE headers wait for the first real one, so a page without any gets no
                // empty CASE.
                if (code.empty())
                    continue;
                if (!opened) {
                    opened = true;
                    out += L"\n" + in + L"IF res <> 0 THEN\n";
                    IndentIn();
                    out += L"\n" + in + L"CASE iNextSel OF\n";
                    IndentIn();
                }
                // The label is the control handle, compared with iNextSel. Page and frameset
                // controls share this CASE, so their handles must differ.
                out += L"\n" + in + std::to_wstring(control->m_controlHandle) + L":\t" + IndentedCode(code) + L"\n";
            }
        if (opened) {
            IndentOut();
            out += L"\n" + in + L"END_CASE;\n";
            IndentOut();
            out += L"\n" + in + L"END_IF;\n";
        }
        if (!GenerateEnterEditCode(out, page, true))
            return false;
        Indent() = armPrefix;
    }
    if (PageUsesSet(page)) {
        if (!GenerateSetsEvents(out))
            return false;
        Indent() = armPrefix;
    }
    if (!m_joyPad) {
        if (!GenerateSelectionButtons(out, page))
            return false;
        Indent() = armPrefix;
    }

    // The closing lines mirror the openings. If the method is entered at depth 3, the arms stand
    // at 5, END_IF at 4, the event loop's end at 3, the page loop's end at 2 and
    // END_FUNCTION_BLOCK at 1.
    out += L"\n" + in + L"END_CASE;\n";
    IndentOut();
    out += in + L"END_IF;\n";
    IndentOut();
    if (m_waiting) {
        out += L"\n" + in + L"END_WAITING;\n";
        IndentOut();
        out += L"\n" + in + L"END_WAITING;\n";
        // This stands after the outer END_WAITING, so the flag is set only once the page loop
        // itself has ended.
        out += L"\n" + in + L"bPageDone := TRUE;\n";
    } else {
        out += L"\n" + in + L"END_WHILE;\n";
        IndentOut();
        out += L"\n" + in + L"END_WHILE;\n";
    }
    IndentOut();
    out += L"\n" + in + L"END_FUNCTION_BLOCK\n\n";
    return true;
}
