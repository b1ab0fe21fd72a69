// The operator's input in the message switch of a page block: the case that enters the edit mode of the
// selected edit, text or combo box and dispatches its change events by key, and the case of a pushed button
// or check box (press, click, action and release events, check boxes toggled on joypad targets, the close
// box of the title bar).
#include <cwchar>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeWnd.h"

namespace {

// Writes structured text for a page's edit mode and button pushes, appending to the caller's
// string. Each writer returns false once a step fails, and text appended before that stays in the
// string. The generated branches pick the control by its handle in iNextSel, so the handles serve
// as CASE labels throughout. GenerateEventCases is the shared worker for press, click and release.
// The indentation is shared state that other writers change too, so the larger writers restore it
// on exit.
constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kBadEditKeys = 2375;
// The largest value a signed 16-bit INT can hold, so iNextSel can carry it. It is printed below as
// 16#7FFF.
constexpr int kCloseBoxHandle = 0x7FFF;

// Key positions of the edit mode in the target's key list.
enum EditKey : std::size_t {
    // Zero-based indexes into m_keyNames. Changing a number here makes the generated code test a
    // different key.
    kConfirm = 0,
    kNext = 5,
    kPrevious = 6,
    kConfirmOther = 11,
    kWaitingKey = 14,
};

// A procedure text with every line feed followed by the prefix.
std::wstring Inserted(const std::wstring& text, const std::wstring& prefix)
{
    // The first line gets no prefix because the caller has already written its indentation: "a\nb"
    // with a tab gives "a\n\tb". A text ending in a line feed ends with the prefix.
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'\n')
            out += prefix;
    }
    return out;
}

// The indentation a writer found, given back however it ends (a failure may leave it deeper).
struct KeepIndent {
    // The copy is taken when the guard is built, so the guard must be a named local declared
    // before the first IndentIn. The early returns then need no matching IndentOut.
    std::wstring saved = CPlcCodeGenerator::Indent();
    ~KeepIndent() { CPlcCodeGenerator::Indent() = saved; }
};

} // namespace

// An empty result means the target lacks the key: no list, a position past its end, or the entry
// kKEY_NULL. Callers test for empty before they put a name into a condition.
std::wstring CPlcCodeGenerator::EditKeyName(std::size_t position) const
{
    if (!m_keyNames || position >= m_keyNames->size())
        return {};
    const std::wstring& name = (*m_keyNames)[position];
    return name == L"kKEY_NULL" ? std::wstring() : name;
}

// Builds one CASE arm whose label lists the handles of the page's edit, text and combo boxes.
// Inside it stand the call that enters the edit, the change events, and the moves to the next or
// previous field, wrapped in a loop if the target waits or has key 11.
bool CPlcCodeGenerator::GenerateEnterEditCode(std::wstring& out, CPageCodeWnd* page, bool selectOnly)
{
    const KeepIndent keepIndent;
    // This short form returns before the page is looked at, so it works with a null page as well.
    if (selectOnly && m_joyPad) {
        out += L"\n" + Indent() + L"(* Only select the object *)\n";
        out += Indent() + L"res := Video_EnterEditSel( TO_UINT( iNextSel ), TRUE );\n";
        return true;
    }
    if (!page)
        return true;
    const CPageCodeObjList* lists[] = {&page->m_editList, &page->m_textboxList, &page->m_comboBoxList};
    if (page->m_editList.IsEmpty() && page->m_textboxList.IsEmpty() && page->m_comboBoxList.IsEmpty())
        return true;
    // Keys 5 and 6 (and 14 on a waiting target) are needed; 0 and 11 confirm when the target has them.
    for (std::size_t position : {std::size_t(kNext), std::size_t(kPrevious), std::size_t(kWaitingKey)}) {
        // Key 14 appears only in the WAITING condition, so a target that does not wait may lack
        // it.
        if (position == kWaitingKey && !m_waiting)
            continue;
        if (EditKeyName(position).empty()) {
            AddError(kBadEditKeys, page, nullptr, std::to_wstring(position));
            return false;
        }
    }
    const std::wstring confirm = EditKeyName(kConfirm), other = EditKeyName(kConfirmOther);

    out += L"\n" + Indent() + L"CASE iNextSel OF\n";
    std::wstring labels;
    // The handles are joined in list order into a single label, for example "3,7,9:". A null
    // control stops the generation here, before the label is written.
    for (const CPageCodeObjList* list : lists)
        for (const CPageCodeObj* control : *list) {
            if (!control) {
                ProgramError(kSource, __LINE__, L"missing control in " + page->m_name);
                return false;
            }
            labels += (labels.empty() ? L"" : L",") + std::to_wstring(control->m_controlHandle);
        }
    out += L"\n\t" + Indent() + labels + L":";
    // One level for the label and one for its body; both are taken back just before the closing
    // END_CASE.
    IndentIn();
    IndentIn();
    if (m_waiting) {
        const std::wstring waitKey = EditKeyName(kWaitingKey);
        // Setting res to the waiting key first makes the condition false at the start, so a value
        // left over from earlier code cannot satisfy it.
        out += L"\n" + Indent() + L"res := " + waitKey + L";\n";
        if (!other.empty())
            out += Indent() + L"WAITING res <> " + waitKey + L" AND res <> " + other + L" DO\n";
        else
            out += Indent() + L"WAITING res <> " + waitKey + L" DO\n";
    } else if (!other.empty()) {
        // REPEAT is opened only if key 11 exists. The UNTIL further down depends on the same two
        // tests, and they must stay in step or the loop is left unbalanced.
        out += L"\n" + Indent() + L"REPEAT\n";
    }
    out += L"\n" + Indent() + L"(* Entering the edit mode *)\n";
    out += Indent() + L"res := Video_EnterEdit( TO_UINT( iNextSel ) );\n";

    // Change events: the page's lists, then the frame set's.
    bool opened = false;
    // Remembers whether an IF surrounds the change events, which decides below between ELSIF and a
    // fresh IF for the move keys.
    bool conditioned = false;
    // A frame set that is the page itself is dropped, otherwise its handles would appear twice in
    // the CASE.
    CPageCodeWnd* frameset = m_framesetPage && m_framesetPage != page ? m_framesetPage : nullptr;
    for (int owner = 0; owner < 2; ++owner) {
        CPageCodeWnd* source = owner == 0 ? page : frameset;
        if (!source)
            continue;
        const CPageCodeObjList* sourceLists[] = {&source->m_editList, &source->m_textboxList, &source->m_comboBoxList};
        for (int kind = 0; kind < 3; ++kind)
            for (const CPageCodeObj* control : *sourceLists[kind]) {
                std::wstring code;
                if (!EventProcedureCode(L"OnChange", control, source, code))
                    return false;
                if (code.empty())
                    continue;
                // The header waits for the first control that has a procedure, since a CASE
                // without arms must not be written. The owner of that first control fixes the
                // condition for the arms after it, including those of the frame set.
                if (!opened) {
                    opened = true;
                    // The keys that confirm an edit; an absent key drops out of the condition.
                    std::wstring condition;
                    // With keys kA and kB, a page event gives "IF( res = kA OR res = kB )THEN". If
                    // only the frame set has events, the result is "IF res = kA THEN".
                    if (owner == 1) {
                        if (!confirm.empty())
                            condition = L"res = " + confirm;
                    } else {
                        for (const std::wstring& key : {confirm, other})
                            if (!key.empty())
                                condition += (condition.empty() ? L"res = " : L" OR res = ") + key;
                    }
                    // If neither key exists, the CASE is written without an IF around it, and
                    // nothing may be closed for it later.
                    if (!condition.empty()) {
                        conditioned = true;
                        out += L"\n" + Indent() +
                               (owner == 1 ? L"IF " + condition + L" THEN\n" : L"IF( " + condition + L" )THEN\n");
                        IndentIn();
                    }
                    out += L"\n" + Indent() + L"CASE iNextSel OF\n";
                    IndentIn();
                }
                out += L"\n\t" + Indent() + std::to_wstring(control->m_controlHandle) + L":\t" +
                       Inserted(code, Indent()) + L"\n";
            }
    }
    // The text ends in an unfinished "ELSIF " or "IF ", which the test for the next key completes.
    // Nothing may be appended in between.
    if (opened) {
        IndentOut();
        out += L"\n" + Indent() + L"END_CASE;\n";
        if (conditioned) {
            IndentOut();
            out += L"\n" + Indent() + L"ELSIF ";
        } else {
            out += L"\n" + Indent() + L"IF ";
        }
    } else {
        out += L"\n" + Indent() + L"IF ";
    }
    // Writes the body for one move key. A result of -1 means there is no field to go to, so the
    // select event is sent only for larger values.
    auto move = [&](const wchar_t* function) {
        IndentIn();
        out += L"\n" + Indent() + L"iNextSel := TO_INT( " + function + L"( TRUE ) );\n";
        out += Indent() + L"IF iNextSel > -1 THEN\n";
        out += Indent() + L"\tres := Video_SendEvent( kWM_SELECT, TO_UINT(iNextSel) );\n";
        out += Indent() + L"END_IF;\n";
        IndentOut();
    };
    out += L"res = " + EditKeyName(kNext) + L" THEN\n";
    move(L"Video_NextEdit");
    out += L"\n" + Indent() + L"ELSIF res = " + EditKeyName(kPrevious) + L" THEN\n";
    move(L"Video_PrevEdit");
    out += L"\n" + Indent() + L"END_IF;\n";

    bool closed = false;
    if (m_waiting) {
        out += Indent() + L"END_WAITING;\n";
        closed = true;
    } else if (!other.empty()) {
        // The loop repeats while res equals key 11, so confirming with that key enters the edit
        // again on the selection then in iNextSel.
        out += L"\n" + Indent() + L"UNTIL res <> " + other + L" \n";
        out += Indent() + L"END_REPEAT;\n";
        closed = true;
    }
    // The redraw is written only behind a loop, and only if the target neither saves the screen
    // nor uses a joypad. The rectangle is the inner one from CalcPageArea.
    if (closed && !m_saveScreen && !m_joyPad) {
        qe::CRect outer, inner;
        CalcPageArea(page, outer, inner);
        out += L"\n" + Indent() + L"IF res <> 255 THEN\n";
        IndentIn();
        out += Indent() + L"(* The area to be cleared is the area of the entire screen (without system bar)*)\n";
        out += Indent() + L"x1:= " + std::to_wstring(inner.left) + L";\n";
        out += Indent() + L"y1:= " + std::to_wstring(inner.top) + L";\n";
        out += Indent() + L"x2:= " + std::to_wstring(inner.right) + L";\n";
        out += Indent() + L"y2:= " + std::to_wstring(inner.bottom) + L";\n";
        out += Indent() + L"bMapsReset := TRUE;\n";
        out += Indent() + L"bStatRedrw := TRUE;\n";
        IndentOut();
        out += Indent() + L"END_IF;\n";
    }
    IndentOut();
    IndentOut();
    out += L"\n" + Indent() + L"END_CASE;\n";
    return true;
}

// "CASE iNextSel OF" with one arm per control whose event has a procedure, nothing when none has; deeper: the
// CASE stands one level deeper than the prefix; continuation: what follows the prefix after each line feed of
// a procedure.
bool CPlcCodeGenerator::GenerateEventCases(std::wstring& out, CPageCodeObjList& controls, CPageCodeWnd* page,
                                           const std::wstring& eventName, bool deeper, const wchar_t* continuation)
{
    const KeepIndent keepIndent;
    bool opened = false;
    // Controls without a procedure for the event are passed over, so the string stays untouched if
    // none has one. GenerateSelectionButtons relies on this when it tests whether its click text
    // is empty.
    for (CPageCodeObj* control : controls) {
        if (!control) {
            ProgramError(kSource, __LINE__, L"missing control in " + (page ? page->m_name : std::wstring()));
            return false;
        }
        std::wstring code;
        if (!EventProcedureCode(eventName, control, page, code))
            return false;
        if (code.empty())
            continue;
        if (!opened) {
            opened = true;
            // This extra level has no IndentOut of its own at the end; the guard at the top takes
            // it back on return.
            if (deeper)
                IndentIn();
            out += L"\n" + Indent() + L"CASE iNextSel OF\n";
            IndentIn();
        }
        // With handle 12 the arm starts "12:" and a tab, then the procedure. Its later lines get
        // the current indentation plus the continuation.
        out += Indent() + std::to_wstring(control->m_controlHandle) + L":\t" + Inserted(code, Indent() + continuation) +
               L"\n";
    }
    if (opened) {
        IndentOut();
        out += L"\n" + Indent() + L"END_CASE;\n";
    }
    return true;
}

// The list is dereferenced without a test, so callers must pass one. The deeper level sets the
// CASE below the branch or IF that holds it.
bool CPlcCodeGenerator::GenerateOnClickOnPressButtonEvent(std::wstring& out, CPageCodeObjList* buttons,
                                                          CPageCodeWnd* page, const std::wstring& eventName)
{
    return GenerateEventCases(out, *buttons, page, eventName, true, L"");
}

bool CPlcCodeGenerator::GenerateOnReleaseButtonEvent(std::wstring& out, CPageCodeObjList* buttons, CPageCodeWnd* page)
{
    // The CASE stays at the current level here, and later lines of a procedure get one more tab to
    // stand under their arm.
    return GenerateEventCases(out, *buttons, page, L"OnRelease", false, L"\t");
}

// Adds a second CASE for buttons with an assigned action; each arm comes from ImplementKeyAction,
// just as for a pressed key.
bool CPlcCodeGenerator::GenerateOnActionButtonEvent(std::wstring& out, CPageCodeObjList* buttons, CPageCodeWnd* page)
{
    const KeepIndent keepIndent;
    bool opened = false;
    for (CPageCodeObj* object : *buttons) {
        // The cast gives null both for a null entry and for an object of another type, so one test
        // covers the two.
        auto* button = dynamic_cast<CPageCodeButton*>(object);
        if (!button) {
            ProgramError(kSource, __LINE__, L"missing button");
            return false;
        }
        CPageCodeAction* action = button->m_action;
        // Action 9 is skipped because on a joypad target it can generate the selection buttons,
        // which would lead back into this method for the same buttons.
        if (!action || action->m_actionId == 9)
            continue;
        if (!opened) {
            opened = true;
            IndentIn();
            out += L"\n" + Indent() + L"CASE iNextSel OF\n";
            IndentIn();
        }
        std::wstring comment = L"(* Button: " + button->m_name + L" - Action: " + action->GetActionString();
        // For these two actions the text names the procedure to run or the page to open, so it is
        // shown in quotes.
        if (action->m_actionId == 0 || action->m_actionId == 1)
            comment += L" '" + action->m_text + L"'";
        comment += L" *)";
        if (!ImplementKeyAction(action, page, button->m_controlHandle, comment.c_str(), out))
            return false;
    }
    if (opened) {
        IndentOut();
        out += L"\n" + Indent() + L"END_CASE;\n";
        IndentOut();
    }
    return true;
}

// Writes the steps in the order they run: check box clicks, button presses, the push itself,
// button clicks and actions, releases, and last the close box. A null page, or one with nothing to
// push, gives no text and counts as success.
bool CPlcCodeGenerator::GenerateSelectionButtons(std::wstring& out, CPageCodeWnd* page)
{
    const KeepIndent keepIndent;
    if (!page)
        return true;
    // The lists point at the controls of the page and the frame set, which keep them.
    CPageCodeObjList buttons{L"Buttons", true};
    CPageCodeObjList checkBoxes{L"CheckBoxes", true};
    for (CPageCodeObj* button : page->m_buttonList)
        buttons.AddTail(button);
    for (CPageCodeObj* box : page->m_checkBoxList)
        checkBoxes.AddTail(box);
    // The frame set's controls join only for window mode 0, behind the page's own.
    if (m_framesetPage && m_framesetPage != page && page->m_windowMode == 0) {
        for (CPageCodeObj* button : m_framesetPage->m_buttonList)
            buttons.AddTail(button);
        for (CPageCodeObj* box : m_framesetPage->m_checkBoxList)
            checkBoxes.AddTail(box);
    }
    const bool closeBox = page->m_titleBar == L"Yes" && page->m_sysMenu == L"Yes";
    if (buttons.IsEmpty() && checkBoxes.IsEmpty() && !closeBox)
        return true;

    if (m_joyPad) {
        // A joypad target gets no kWM_PUSH label; the text goes into the caller's branch and uses
        // iNextSel as it stands.
        IndentIn();
    } else {
        out += L"\n" + Indent() + L"(* Selecting a button: *)\n";
        out += Indent() + L"kWM_PUSH:\n\n";
        IndentIn();
        out += Indent() + L"(* Extracting the index of the button clicked *)\n";
        // The handle sits in the upper 16 bits of the event: 16#000C0001 gives 12, and 16#7FFF0000
        // gives the close box.
        out += Indent() + L"iNextSel := TO_INT(SHR(udiev, 16));\n";
    }
    if (!GenerateEventCases(out, checkBoxes, page, L"OnClick", false, L""))
        return false;
    if (!GenerateOnClickOnPressButtonEvent(out, &buttons, page, L"OnPress"))
        return false;
    if (m_joyPad) {
        bool toggles = false;
        for (CPageCodeObj* object : checkBoxes) {
            // The cast needs no test: the list is filled from check box lists only, and the
            // OnClick pass above has already failed on a null entry.
            auto* box = static_cast<CPageCodeCheckBox*>(object);
            if (box->m_access == L"RO")
                continue;
            if (!toggles) {
                toggles = true;
                out += L"\n" + Indent() + L"CASE iNextSel OF\n";
                IndentIn();
            }
            // A variable of the page carries the page name in the generated code: bOn on page Main
            // becomes "Main_bOn := NOT Main_bOn;".
            const std::wstring owner = FindVar(box->m_variable, page, kVarPage, false) ? page->m_name + L"_" : L"";
            out += Indent() + std::to_wstring(box->m_controlHandle) + L":\n";
            out += Indent() + owner + box->m_variable + L" := NOT " + owner + box->m_variable + L";\n";
        }
        if (toggles) {
            IndentOut();
            out += L"\n" + Indent() + L"END_CASE;\n";
        }
    } else {
        out += L"\n" + Indent() + L"(* Locking the video and entering the edit mode *)\n";
        if (m_waiting) {
            // The start value 16#FF keeps the waiting condition false until Video_PushButton has
            // returned another value.
            out += Indent() + L"res := 16#FF;\n";
            out += Indent() + L"WAITING res <> 16#FF DO\n";
            IndentIn();
            out += Indent() + L"res := Video_PushButton( TO_UINT( iNextSel ) );\n";
            IndentOut();
            out += Indent() + L"END_WAITING;\n";
        } else {
            out += Indent() + L"res := Video_PushButton( TO_UINT( iNextSel ) );\n";
        }
    }
    // Clicks and actions are collected apart, so the IF around them is written only if there is
    // something to put inside. The added level applies only where that IF is used.
    std::wstring clicks;
    if (!m_joyPad)
        IndentIn();
    const bool clicked = GenerateOnClickOnPressButtonEvent(clicks, &buttons, page, L"OnClick") &&
                         GenerateOnActionButtonEvent(clicks, &buttons, page);
    if (!m_joyPad)
        IndentOut();
    if (!clicked)
        return false;
    if (!clicks.empty()) {
        if (m_joyPad)
            out += clicks;
        else
            out += L"\n" + Indent() + L"IF res <> 0 THEN\n" + clicks + L"\n" + Indent() + L"END_IF;\n";
    }
    // Release events stand outside the IF, so they do not depend on the result of the push.
    if (!GenerateOnReleaseButtonEvent(out, &buttons, page))
        return false;
    if (closeBox) {
        std::wstring unload;
        if (!EventProcedureCode(L"OnUnload", page, page, unload))
            return false;
        wchar_t handle[16];
        std::swprintf(handle, std::size(handle), L"16#%04X", unsigned(kCloseBoxHandle));
        // The test of res is left out for a joypad, where no Video_PushButton call has set it.
        out += L"\n" + Indent() + (m_joyPad ? L"IF iNextSel = " : L"IF res <> 0 AND iNextSel = ") + handle + L" THEN\n";
        IndentIn();
        // The page's OnUnload code goes before the closing code, so it runs while the page is
        // still open.
        if (!unload.empty())
            out += Indent() + Inserted(unload, Indent()) + L"\n";
        ClosePageCode(page, out);
        // EXIT leaves only the innermost loop, so both flags are set first for the code around it.
        // Without waiting, RETURN ends the block directly.
        if (m_waiting)
            out += Indent() + L"bEndEvents := TRUE;\n" + Indent() + L"bEndPage := TRUE;\n" + Indent() + L"EXIT;\n";
        else
            out += Indent() + L"RETURN;\n";
        IndentOut();
        out += Indent() + L"END_IF;\n";
    }
    IndentOut();
    return true;
}
