// Key actions: one branch of the CASE over the pressed key of a page's event loop (run a procedure, open
// or close a page, move the selection, enter the edit). The action buttons use the same branches.
#include <cstdio>
#include <iterator>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"

namespace {

// Turns one action into a labelled CASE arm of structured text. ImplementKeyAction writes the
// label, then a body chosen by the action's number; the rectangle helpers serve the case where
// another page opens on top and the covered screen must be saved and restored. For action 9 it
// hands over to the edit mode and selection button writers. It does not guard the indentation
// itself, so after a failure the level may be deeper and the caller must restore it.
constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kMissingProcedure = 2306;
constexpr int kMissingParentPage = 2313;

template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args)
{
    // Meant for short lines: swprintf returns a negative value if the text and its terminator
    // exceed 256 characters, and the result is then empty. Wide strings must be passed as c_str()
    // for %ls, because a std::wstring cannot go through a variadic call.
    wchar_t buffer[256];
    const int length = std::swprintf(buffer, std::size(buffer), format, args...);
    return length < 0 ? std::wstring() : std::wstring(buffer, std::size_t(length));
}

bool IsKeyword(const std::wstring& token, const wchar_t* keyword)
{
    return CParser::CompareWords(token, keyword, true) == 0;
}

// One strip of a pop-up's area saved before it opens and written back after it closes.
struct Strip {
    // The edges are inclusive, so a strip with left equal to right is one pixel wide.
    int left, top, right, bottom;
    const wchar_t* comment;
};

// Edges count as part of a rectangle: spans 0 to 10 and 10 to 20 overlap in 10 to 10. The result
// is written even if there is no overlap and may then be inverted, so test the return value before
// using it.
bool Intersect(const qe::CRect& a, const qe::CRect& b, qe::CRect& r)
{
    r = qe::CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    return r.left <= r.right && r.top <= r.bottom;
}

// Shared edges still count as inside.
bool Inside(const qe::CRect& inner, const qe::CRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The parts of T outside R; T whole when R is empty (the pop-up covers nothing of the page's client area).
std::vector<Strip> SavedStrips(const qe::CRect& T, const qe::CRect& R, bool overlaps)
{
    // R must be the intersection of T with another rectangle, so it lies within T. For T 10,10 to
    // 50,50 and R 10,20 to 40,50 the strips are 10,10 to 50,19 above and 41,20 to 50,50 on the
    // right. If R equals T, there are none.
    if (!overlaps)
        return {{T.left, T.top, T.right, T.bottom, L"(* Whole area *)"}};
    std::vector<Strip> strips;
    const auto add = [&](Strip strip) {
        if (strip.right >= strip.left && strip.bottom >= strip.top)
            strips.push_back(strip);
    };
    // The upper and lower strips take the full width of T, and the side strips only the height of
    // R, so no corner is saved twice.
    if (T.top != R.top)
        add({T.left, T.top, T.right, R.top - 1, L"(* Upper area *)"});
    if (R.bottom != T.bottom)
        add({T.left, R.bottom + 1, T.right, T.bottom, L"(* Lower area *)"});
    if (T.left != R.left)
        add({T.left, R.top, R.left - 1, R.bottom, L"(* Left area *)"});
    if (R.right != T.right)
        add({R.right + 1, R.top, T.right, R.bottom, L"(* Right area *)"});
    return strips;
}

} // namespace

// Appends the arm for one handle to the string. A missing action or page is reported before
// anything is written; later failures leave the label and perhaps part of the body behind.
bool CPlcCodeGenerator::ImplementKeyAction(CPageCodeAction* action, CPageCodeWnd* page, int handle,
                                           const wchar_t* comment, std::wstring& out)
{
    if (!action) {
        ProgramError(kSource, __LINE__, L"key action missing");
        return false;
    }
    if (!page) {
        AddError(kMissingParentPage, nullptr, action);
        return false;
    }
    qe::CRect area, client;
    CalcPageArea(page, area, client);
    // A reference to the live indentation, not a copy: after IndentIn or IndentOut the same name
    // gives the new level.
    const std::wstring& in = Indent();
    // The label is written before the action's number is examined, so an action that adds nothing
    // still has its arm.
    out += Format(L"\n%ls%d:\t%ls\n", in.c_str(), handle, comment ? comment : L"");

    switch (action->m_actionId) {
    case 0: {
        // The procedure's body inlined, the page's own variables by their generated names.
        const std::wstring& name = action->m_text;
        // Without a module for the page there is no search at all, not even in the global list,
        // because the module is also needed below to recognise the page's variables.
        CPagePlcModule* module = m_procs && !name.empty() ? m_procs->GetPagePLCModule(page->m_name) : nullptr;
        CPlcObject* procedure = module ? module->GetProc(name) : nullptr;
        // A procedure of the page wins over a global one of the same name.
        if (!procedure && module && m_procs->GetGlobEventList())
            procedure = m_procs->GetGlobEventList()->FindEl(name);
        // Null if nothing was found or if the object found is not a program; both are reported as
        // a missing procedure.
        auto* program = dynamic_cast<CPlcProgram*>(procedure);
        if (!program) {
            AddError(kMissingProcedure, page, action, name);
            return false;
        }
        if (!m_tokenizer.Parse(program->GetSourceText())) {
            ProgramError(kSource, __LINE__, L"procedure does not tokenize: " + name);
            return false;
        }
        IndentIn();
        out += in;
        for (const CParserToken& token : m_tokenizer.GetTokens()) {
            const std::wstring& text = token.text;
            // Only the part before the dot is looked up, so on page Main stMotor.Speed becomes
            // Main_stMotor.Speed. Quoted tokens are never renamed. Line breaks are added after a
            // semicolon, THEN, OF and DO, and "@" gets no space so that it stays joined to the
            // next token.
            const auto dot = text.find(L'.');
            if (!token.isQuoted && module->GetVar(dot == std::wstring::npos ? text : text.substr(0, dot)))
                out += page->m_name + L"_" + text + L" ";
            else if (text == L";")
                out += L";\n" + in;
            else if (!token.isQuoted && (IsKeyword(text, L"THEN") || IsKeyword(text, L"OF") || IsKeyword(text, L"DO")))
                out += text + L"\n" + in;
            else if (text == L"@")
                out += text;
            else
                out += text + L" ";
        }
        out += L"\n";
        IndentOut();
        return true;
    }
    case 1: {
        // The target is taken from the call tree; a page that is not there, or a node without a
        // page, ends the generation.
        CPageTreeNode* node = FindAllTrees(action->m_text.c_str());
        if (!node || !node->m_page) {
            ProgramError(kSource, __LINE__, L"page not in the call tree: " + action->m_text);
            return false;
        }
        CPageCodeWnd* target = node->m_page;
        // A page that opens itself would otherwise be nested in its own call, so only res is
        // reset.
        if (target == page) {
            out += in + L"(* Auto-invocation: NOP *)\n" + in + L"res := 0;\n";
            return true;
        }
        if (target->m_windowMode == 0 && m_pageModel == kPageModelFlat) {
            // The target replaces the page.
            if (!AppendEventCode(L"OnUnload", page, page, out))
                return false;
            // The closing code follows OnUnload, then the target's id overwrites the current stack
            // entry. giStackPtr does not move because the target takes this page's place.
            ClosePageCode(page, out);
            out += in + L"res := Video_Lock( res );\n";
            out += Format(L"%lsguiCallStack[ giStackPtr ] := %d;\n", in.c_str(), int(target->m_pageId));
            if (m_waiting)
                out += in + L"bEndEvents := TRUE;\n" + in + L"bEndPage := TRUE;\n" + in + L"EXIT;\n";
            else
                out += in + L"RETURN;\n";
            return true;
        }
        IndentIn();
        // From here the target is called on top of the page, which stays open. OnDeactivate before
        // the call pairs with OnActivate after it.
        if (!AppendEventCode(L"OnDeactivate", page, page, out))
            return false;
        out += in + L"res := Video_Lock( res );\n";
        qe::CRect T, targetClient, R;
        CalcPageArea(target, T, targetClient);
        // R is the part of the page's client area that the target covers. It is used both to
        // choose the strips and for the redraw.
        const bool overlaps = Intersect(T, client, R);
        // A target lying wholly within the page's area needs no saving, since a redraw of the page
        // can restore what it covered.
        const bool saving = m_saveScreen && !Inside(T, area);
        std::vector<Strip> strips;
        if (saving) {
            out += in + L"(* Saving the parent's overlapped area *)\n";
            // The list is kept until after the call, so the same rectangles are written back that
            // were saved.
            strips = SavedStrips(T, R, overlaps);
            for (const Strip& strip : strips)
                out += Format(L"%lsres := Video_SaveRect( %d, %d, %d, %d );\t%ls\n", in.c_str(), strip.left, strip.top,
                              strip.right, strip.bottom, strip.comment);
        }
        // Charts and trends are closed before the other page opens; the instance name joins "fb",
        // the page and the chart, for example fbMainChart1.
        for (CPageCodeObj* chart : page->m_chartList)
            if (chart && (chart->m_kind == PAGEOBJ_CHART || chart->m_kind == PAGEOBJ_TREND))
                out += in + L"fb" + page->m_name + chart->m_name + L"( accMode := kACS_CLOSE );\n";
        if (m_pageNotify) {
            out += in + L"(* Notify open event to system *)\n";
            out += in + L"res := Video_EvNotify( kEV_WM_OPENPAGE, ?'" + target->m_name + L"', 0 );\n";
        }
        // The stack moves up before the call and down after it. The two steps must balance, or the
        // page would continue with the wrong stack entry.
        out += in + L"giStackPtr := giStackPtr + 1;\n";
        out += GenerateCallPageFb(target->m_name, in, false);
        out += L"\n" + in + L"(* Locking the video and decrementing stack page *)\n";
        out += in + L"res := Video_Lock( res );\n" + in + L"giStackPtr := giStackPtr - 1;\n";
        out += in + L"$waitRefresh := TRUE;\n" + in + L"res := Video_Unlock( res );\n\n";
        if (saving) {
            out += in + L"res := Video_Lock( res );\n";
            for (const Strip& strip : strips)
                out += Format(L"%lsres := Video_WriteFromBuff( %d, %d, %d, %d );\t%ls\n", in.c_str(), strip.left,
                              strip.top, strip.right, strip.bottom, strip.comment);
            out += in + L"res := Video_Unlock( res );\n";
        }
        // What the pop-up covered of the client area is drawn again, unless it was written back (or nothing
        // of the client area was covered).
        if (!(saving && !m_transparency) && overlaps) {
            // Marks the covered client part through x1 to y2, and bStatRedrw asks for the redraw.
            out += in + L"(* Area to be erased = area of the child window just closed *)\n";
            out += Format(L"%lsx1 := %d;\n%lsy1 := %d;\n%lsx2 := %d;\n%lsy2 := %d;\n", in.c_str(), R.left, in.c_str(),
                          R.top, in.c_str(), R.right, in.c_str(), R.bottom);
            out += in + L"bStatRedrw := TRUE;\n";
        }
        out += in + L"bMapsReset := TRUE;\n";
        if (!AppendEventCode(L"OnActivate", page, page, out))
            return false;
        // Only bEndEvents is set, not bEndPage as in the closing action, because this page goes on
        // after the other one has closed.
        if (m_waiting)
            out += in + L"bEndEvents := TRUE;\n";
        out += in + L"EXIT;\n";
        IndentOut();
        return true;
    }
    // Closes the page itself: OnUnload first, then the closing code, then the way out that suits a
    // waiting or a plain target.
    case 2:
        IndentIn();
        if (!AppendEventCode(L"OnUnload", page, page, out))
            return false;
        ClosePageCode(page, out);
        if (m_waiting)
            out += in + L"bEndEvents := TRUE;\n" + in + L"bEndPage := TRUE;\n" + in + L"EXIT;\n";
        else
            out += in + L"RETURN;\n";
        IndentOut();
        return true;
    case 3:
    case 4: {
        const bool next = action->m_actionId == 3;
        // The plain move within the page, used directly or as the ELSE part for a page set. A
        // result of -1 sends no select event.
        const auto selection = [&]() {
            out += in + (next ? L"iNextSel := TO_INT( Video_NextEdit( TRUE ) );\n"
                              : L"iNextSel := TO_INT( Video_PrevEdit( TRUE ) );\n");
            out += in + L"IF iNextSel > -1 THEN\n";
            out += in + L"\tres := Video_SendEvent( kWM_SELECT, TO_UINT(iNextSel) );\n";
            out += in + L"END_IF;\n";
        };
        IndentIn();
        if (PageUsesSet(page)) {
            // Fetches the field at the end towards which the selection moves. If the selection is
            // already there, or the answer is -1, the set changes page instead of the field.
            out += in + (next ? L"$Set_LastFirstEl := Video_FirstLastEdit( TRUE, TRUE );\n"
                              : L"$Set_LastFirstEl := Video_FirstLastEdit( TRUE, FALSE );\n");
            out += in + L"IF ( iNextSel = $Set_LastFirstEl OR $Set_LastFirstEl = -1 ) THEN\n";
            IndentIn();
            if (next) {
                // The pages wrap around: with three pages, next on page 3 asks for page 1, and
                // previous on page 1 asks for page 3. Otherwise the index changes by one.
                out += in + L"IF $PagIndex = $PagNumber THEN\n";
                out += in + L"\tres := Video_SendEvent( kEV_WM_CHANGESETPAGE, 1 );\n";
                out += L"\n" + in + L"ELSE\n";
                out += in + L"\tres := Video_SendEvent( kEV_WM_CHANGESETPAGE, $PagIndex + 1 );\n";
                out += in + L"END_IF;\n";
                out += in + L"$Set_NextPage := TRUE;\n";
            } else {
                out += in + L"IF $PagIndex = 1 THEN\n";
                out += in + L"\tres := Video_SendEvent( kEV_WM_CHANGESETPAGE, $PagNumber );\n";
                out += L"\n" + in + L"ELSE\n";
                out += in + L"\tres := Video_SendEvent( kEV_WM_CHANGESETPAGE, $PagIndex - 1 );\n";
                out += in + L"END_IF;\n";
                out += in + L"$Set_PrevPage := TRUE;\n";
            }
            IndentOut();
            out += L"\n" + in + L"ELSE\n";
            IndentIn();
            selection();
            IndentOut();
            out += L"\n" + in + L"END_IF;";
        } else if (hasSelectControls(page) || (m_framesetPage && hasSelectControls(m_framesetPage))) {
            // Written only if the page or the frame set has something to select; otherwise the arm
            // stays empty.
            selection();
        }
        IndentOut();
        return true;
    }
    case 9: {
        IndentIn();
        // Passing false for the last argument keeps a joypad target from getting the select-only
        // form here.
        bool ok = GenerateEnterEditCode(out, page, false);
        // On a joypad target the confirming key also pushes buttons, so their code follows the
        // edit code in the same arm. It is skipped if the edit code failed.
        if (ok && m_joyPad && (CPageCodeButton::GetVersion() > 1 || CPageCodeCheckBox::GetVersion() > 0))
            ok = GenerateSelectionButtons(out, page);
        IndentOut();
        return ok;
    }
    // Other action numbers leave an arm with just its label and count as success.
    default:
        return true;
    }
}
