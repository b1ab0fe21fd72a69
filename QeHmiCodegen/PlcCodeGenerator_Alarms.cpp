// Three function blocks of the generated code: the message handler "MsgHandler" that opens the alarm page
// of an alarm id (saving and restoring the screen under it where the target can) with its refresh dispatcher
// "RefrMsgHandler", the global timer block "GlobTimer" that runs the project's timer procedure, and
// "ExpressionsResolver" that evaluates every project expression into its global variable.
#include <cwchar>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiCodegen/PageTreeNode.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";
// Error number handed to AddError when the configured timer procedure can't be resolved to a
// program.
constexpr int kProcedureMissing = 2306;

} // namespace

// Writes the blocks of each alarm page first, then the two dispatchers that refer to them by name.
// With no alarm roots it adds nothing and succeeds. Text is appended to out as it goes, so after a
// false return out may hold a partial result.
bool CPlcCodeGenerator::GenerateAlarmWnds(std::wstring& out)
{
    if (m_alarmRoots.empty())
        return true;
    if (!m_pageList || !m_globalActions) {
        ProgramError(kSource, __LINE__, L"alarm pages without page list or global actions");
        return false;
    }
    for (CPageTreeNode* root : m_alarmRoots)
        if (!RecursiveCodeGen(root, out) || !RecursiveRefrCodeGen(root, out) || !RecursiveParamCodeGen(root, out))
            return false;

    // Indent() is read on each call, so IndentIn and IndentOut take effect at once. Only the start
    // of the text is indented; lines after an embedded newline, as in the parX1 group, begin at
    // column zero.
    auto line = [&](const std::wstring& text) { out += Indent() + text; };
    // The waiting statement's flag, handed back to the caller.
    auto pageDone = [&] {
        if (m_waiting) {
            line(L"VAR_IN_OUT\n");
            line(L"bPageDone : BOOL;\n");
            line(L"END_VAR\n\n");
        }
    };
    // The indent is shared state of the generator, so it is reset here whatever the page
    // generators above left in it.
    Indent().clear();
    line(L"FUNCTION_BLOCK MsgHandler\n\n");
    IndentIn();
    line(L"VAR_INPUT\n");
    line(L"wAlarmID : UINT;\n");
    line(L"parX1 : UINT;\nparY1 : UINT;\nparX2 : UINT;\nparY2 : UINT;\n");
    line(L"END_VAR\n\n");
    line(L"VAR_OUTPUT\n");
    line(L"bAlarmHandled : BOOL;\n");
    line(L"bAlarmOvl : BOOL;\n");
    line(L"chX1 : UINT;\nchY1 : UINT;\nchX2 : UINT;\nchY2 : UINT;\n");
    line(L"END_VAR\n\n");
    line(L"VAR_EXTERNAL\n");
    for (CPageTreeNode* root : m_alarmRoots)
        line(L"fb" + root->m_page->m_name + L" : " + root->m_page->m_name + L";\n");
    line(L"$waitRefresh : BOOL;\n");
    line(L"END_VAR\n\n");
    line(L"VAR\n");
    line(L"res : USINT;\n");
    if (m_waiting)
        line(L"bEndPage : BOOL;\n");
    line(L"END_VAR\n\n");
    pageDone();
    line(L"{CODE:ST}\n");
    // The generated code clears bEndPage ahead of WAITING and sets it as the last statement of the
    // body, after the whole CASE. bPageDone is set only behind END_WAITING, so the caller sees it
    // once the wait is over.
    if (m_waiting) {
        line(L"bEndPage := FALSE;\n\n");
        line(L"WAITING bEndPage DO\n");
    }
    out += L"\n" + Indent() + L"CASE wAlarmID OF\n\n";
    IndentIn();
    for (CPageTreeNode* root : m_alarmRoots) {
        CPageCodeWnd* page = root->m_page;
        // MsgHandler selects by message id, whereas RefrMsgHandler below selects by page id; the
        // two numbers are not interchangeable.
        const std::wstring id = std::to_wstring(unsigned(page->m_messageId));
        if (m_saveScreen) {
            qe::CRect area, client;
            // Only area is used here; the same four numbers feed the outputs, the save and the
            // restore, so all three cover the same rectangle.
            CalcPageArea(page, area, client);
            const std::wstring l = std::to_wstring(area.left), t = std::to_wstring(area.top),
                               r = std::to_wstring(area.right), b = std::to_wstring(area.bottom);
            const std::wstring rect = l + L", " + t + L", " + r + L", " + b;
            line(id + L":\tchX1 := " + l + L"; chY1 := " + t + L"; chX2 := " + r + L"; chY2 := " + b + L";\n");
            // Despite its name, bAlarmOvl is a containment test with inclusive edges. With par 0,
            // 0, 319, 239, a page at 10, 10, 100, 50 gives TRUE, while one whose right edge is 330
            // gives FALSE even though it overlaps.
            line(L"\t\tbAlarmOvl := chX1 >= parX1 AND chY1 >= parY1 AND chX2 <= parX2 AND chY2 <= parY2;\n");
            line(L"\t\tIF NOT bAlarmOvl THEN\n");
            line(L"\t\t\tres := Video_SaveRect( " + rect + L" );\n");
            line(L"\t\tEND_IF;\n");
            // Placed outside the IF, so the notification goes out whether or not the screen was
            // saved, and before the page block is called.
            if (m_pageNotify) {
                line(L"\t\t(* Notify open event to system *)\n");
                line(L"\t\tres := Video_EvNotify( kEV_WM_OPENPAGE, ?'" + page->m_name + L"', 0 );\n");
            }
            out += GenerateCallPageFb(page->m_name, Indent(), false);
            // Mirrors the condition of the save above, so the buffer is written back only if this
            // pass filled it. It must follow the page call, since the saved pixels have to stay
            // untouched until the page is done.
            line(L"\t\tIF NOT bAlarmOvl THEN\n");
            line(L"\t\t\tres := Video_Lock( res );\n");
            line(L"\t\t\tres := Video_WriteFromBuff( " + rect + L" );\n");
            line(L"\t\t\tres := Video_Unlock( res );\n");
            line(L"\t\tEND_IF;\n");
        } else {
            // Without screen saving this branch assigns neither bAlarmOvl nor the chX1 to chY2
            // outputs, so they carry no information about the page.
            line(id + L":\n");
            IndentIn();
            out += GenerateCallPageFb(page->m_name, Indent(), false);
            IndentOut();
        }
        line(L"\t\t(* Message handled *)\n");
        line(L"\t\tbAlarmHandled := TRUE;\n");
        line(L"\t\t$waitRefresh := TRUE;\n");
    }
    IndentOut();
    // An id without a page assigns no rectangle outputs, and a function block instance keeps its
    // old values between calls. bAlarmHandled is therefore the one output that tells the caller
    // whether the others belong to this alarm.
    out += L"\n" + Indent() + L"ELSE\n\n";
    IndentIn();
    line(L"(* If message not handled, reset the flag\n");
    line(L"and unlock the video *)\n");
    line(L"bAlarmHandled := FALSE;\n");
    line(L"res := Video_Unlock( res );\n");
    IndentOut();
    out += L"\n" + Indent() + L"END_CASE;\n\n";
    if (m_waiting) {
        line(L"bEndPage := TRUE;\n\n");
        line(L"END_WAITING;\n\n");
        line(L"bPageDone := TRUE;\n\n");
    }
    IndentOut();
    line(L"END_FUNCTION_BLOCK\n\n");

    // With the mono-task refresh setting the separate refresh dispatcher is not generated, and
    // MsgHandler ends the output.
    if (m_refreshMonoTask)
        return true;
    line(L"FUNCTION_BLOCK RefrMsgHandler\n\n");
    IndentIn();
    line(L"VAR_EXTERNAL\n");
    // The bound is inclusive: 9 declares ten entries. It has to match the declaration of the
    // global array that this external refers to.
    line(L"guiCallStack : ARRAY[ 0.." + std::to_wstring(GetCallStackBound()) + L" ] OF UINT;\n");
    line(L"giStackPtr : INT;\n");
    if (existsTrend())
        line(L"giTrendInit : BOOL;\n");
    for (CPageTreeNode* root : m_alarmRoots)
        line(L"fbRefr" + root->m_page->m_name + L" : Refr" + root->m_page->m_name + L";\n");
    line(L"END_VAR\n\n");
    line(L"VAR\n");
    line(L"pagID : UINT;\n");
    line(L"res : USINT;\n");
    if (m_waiting)
        line(L"bEndPage : BOOL;\n");
    line(L"END_VAR\n\n");
    pageDone();
    line(L"{CODE:ST}\n");
    line(L"(* Locking the video *)\n");
    line(L"res := Video_Lock( res );\n");
    line(L"(* Testing the page ID at the top of the stack *)\n");
    // The id is copied to a local while the video lock is held, so the CASE works on one value and
    // the lock is already released when a refresher is called.
    line(L"pagID := guiCallStack[ giStackPtr ];\n");
    line(L"(* Unlocking the video *)\n");
    line(L"res := Video_Unlock( res );\n\n");
    if (m_waiting) {
        line(L"bEndPage := FALSE;\n\n");
        line(L"WAITING bEndPage DO\n");
    }
    line(L"(* Selecting the proper refresher *)\n");
    line(L"CASE pagID OF\n\n");
    IndentIn();
    for (CPageTreeNode* root : m_alarmRoots) {
        wchar_t id[16];
        // At least two hex digits, more when needed: page 10 becomes 16#0A and page 300 becomes
        // 16#12C. Eight digits with prefix, colon, newline and terminator take 14 characters,
        // which fits the buffer.
        std::swprintf(id, std::size(id), L"16#%02X:\n", unsigned(root->m_page->m_pageId));
        line(id);
        IndentIn();
        out += GenerateCallPageFb(root->m_page->m_name, Indent(), true);
        IndentOut();
    }
    IndentOut();
    // There is no ELSE, so a page id that belongs to no alarm root refreshes nothing here.
    out += L"\n" + Indent() + L"END_CASE;\n\n";
    IndentOut();
    if (m_waiting) {
        line(L"bEndPage := TRUE;\n\n");
        line(L"END_WAITING;\n");
        line(L"bPageDone := TRUE;\n\n");
    }
    line(L"END_FUNCTION_BLOCK\n\n");
    return true;
}

// The VAR_EXTERNAL block of the globals a text names, each once; nothing when it names none. False when the
// text yields no tokens.
bool CPlcCodeGenerator::GenerateTextExternals(const std::wstring& text, std::wstring& out)
{
    // An empty text counts as a failure, not as a text without globals, and makes the calling
    // generator fail too.
    if (!m_tokenizer.Parse(text) || m_tokenizer.GetTokens().empty()) {
        ProgramError(kSource, __LINE__, L"text without tokens");
        return false;
    }
    // Passed along from token to token to keep a global used twice from being declared twice. It
    // is local because each function block needs its own declarations.
    std::vector<std::wstring> declared;
    std::wstring block;
    for (const CParserToken& token : m_tokenizer.GetTokens()) {
        // A word inside a string literal may look like a global's name but is no reference to it.
        if (token.isQuoted)
            continue;
        std::wstring declaration;
        DeclareExternal(token.text, nullptr, declared, declaration);
        block += declaration;
    }
    // The declarations are gathered first so that an empty VAR_EXTERNAL section is never written.
    if (!block.empty())
        out += Indent() + L"VAR_EXTERNAL\n" + block + Indent() + L"END_VAR\n\n";
    return true;
}

// No configured procedure name means no block and success. The block header is written before the
// procedure is looked up, so out is usable only after a true return.
bool CPlcCodeGenerator::GenerateGlobTimer(std::wstring& out)
{
    if (!m_globalTimerProc || !*m_globalTimerProc)
        return true;
    const std::wstring name = m_globalTimerProc;
    Indent().clear();
    out += Indent() + L"FUNCTION_BLOCK GlobTimer\n\n";
    IndentIn();
    CPlcObjList* events = m_procs ? m_procs->GetGlobEventList() : nullptr;
    // A missing manager, a missing list, an unknown name and an element that is no CPlcProgram all
    // end as null and share the error path below.
    auto* proc = events ? dynamic_cast<CPlcProgram*>(events->FindEl(name)) : nullptr;
    if (!proc) {
        CPageCodeEvent timer(L"GlobalTimer");
        AddError(kProcedureMissing, nullptr, &timer, name);
        IndentOut();
        return false;
    }
    std::wstring text = proc->GetSourceText();
    if (!GenerateTextExternals(text, out)) {
        IndentOut();
        return false;
    }
    out += Indent() + L"VAR\n" + Indent() + L"res : USINT;\n" + Indent() + L"END_VAR\n\n";
    out += Indent() + L"{CODE:ST}\n";
    out += L"\n" + Indent() + L"(* Object: GlobTimer - Event: GlobalTimer - ProcName: " + name + L" *)\n\n";
    // Trims trailing blanks before the copy, so the loop doesn't end in lines holding only
    // indentation. For "a := 1;" plus two newlines the last kept index is 6 and erasing starts at
    // 7; a text of blanks only becomes empty.
    const std::size_t end = text.find_last_not_of(L"\n\t ");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    // The block's indent is added after each newline, which keeps the procedure's own relative
    // indentation.
    for (wchar_t c : text) {
        out += c;
        if (c == L'\n')
            out += Indent();
    }
    out += L"\n\n" + Indent() + L"(* End of associated procedure *)";
    IndentOut();
    out += L"\n" + Indent() + L"END_FUNCTION_BLOCK\n\n";
    return true;
}

// Without expressions nothing is written and the call succeeds. Otherwise the body is built before
// it is output, because the externals that must precede it are derived from its text.
bool CPlcCodeGenerator::GenerateExpressionsResolver(std::wstring& out)
{
    if (!m_expressions || m_expressions->GetCount() == 0)
        return true;
    Indent().clear();
    out += Indent() + L"FUNCTION_BLOCK ExpressionsResolver\n\n";
    IndentIn();
    std::wstring body;
    // Assignments follow the manager's index order, so an expression that reads the global of a
    // later one gets the value from before this run. Null items are skipped; if all are null, the
    // empty body makes GenerateTextExternals fail.
    for (std::size_t i = 0; i < m_expressions->GetCount(); ++i)
        if (const CExpression* expression = m_expressions->GetItem(i))
            body += Indent() + expression->GenerateAssignmentST() + L"\n";
    if (!GenerateTextExternals(body, out)) {
        IndentOut();
        return false;
    }
    out += Indent() + L"{CODE:ST}\n";
    out += L"\n" + Indent() + L"(* Object: ExpressionsResolver *)\n\n";
    out += body;
    out += L"\n\n" + Indent() + L"(* End of automatically generated code *)";
    IndentOut();
    out += L"\n" + Indent() + L"END_FUNCTION_BLOCK\n\n";
    return true;
}
