// The drawing function block of a page: its interface, the first drawing of the page and of the frame set
// around it (then the event loop), and the blocks of the pages it opens.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Writes the Structured Text function block of a page and then the blocks of the pages it opens.
// RecursiveCodeGen leads: WriteDrawBlockHeader puts down the interface and variable sections, then
// come the start-up statements, the page loop with its first drawing, and the event loop. Names
// used in the body have to match those declared in the header, such as bStatRedrw or the fbParam
// instance. The methods share the indentation text behind Indent() and the list of written pages
// in m_pageLists[0]. When a method returns false, the text written so far stays in the output.
constexpr const char* kSource = "PlcCodeGenerator";

// swprintf returns a negative value when the text and its terminator exceed the 512 characters of
// the buffer, and the caller then gets an empty string instead of a cut line.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args)
{
    wchar_t buffer[512];
    const int length = std::swprintf(buffer, std::size(buffer), format, args...);
    return length < 0 ? std::wstring() : std::wstring(buffer, std::size_t(length));
}

// Nodes along the longest chain of nested pages from the node down.
int ChainLength(const CPageTreeNode* node, std::map<const CPageTreeNode*, int>& known)
{
    if (!node)
        return 0;
    // A page reached through several parents is measured once; without the table its whole subtree
    // would be walked again for each path to it.
    if (auto it = known.find(node); it != known.end())
        return it->second;
    known[node] = 1; // a cycle (never built) counts once
    int deepest = 0;
    for (const CPageTreeNode* child : node->m_children)
        deepest = std::max(deepest, ChainLength(child, known));
    // For a root with one child and one grandchild the calls return 1 for the grandchild, 2 for
    // the child and 3 for the root.
    return known[node] = deepest + 1;
}

} // namespace

// Gives the upper index of guiCallStack, not its element count. A longest chain of 12 pages needs
// indexes 0 to 11, so the result is 11, or 12 when alarm pages exist. Short chains and an empty
// m_roots give 9.
int CPlcCodeGenerator::GetCallStackBound() const
{
    std::map<const CPageTreeNode*, int> known;
    int deepest = 0;
    for (const CPageTreeNode* root : m_roots)
        deepest = std::max(deepest, ChainLength(root, known));
    // The page at depth n sits at index n - 1; an alarm page is pushed above the deepest one.
    const int highest = deepest - 1 + (m_alarmRoots.empty() ? 0 : 1);
    return std::max(9, highest);
}

// The frameset's controls come first, then the variables of the index code, then the page's own
// controls. The externals list runs through these calls as the record of names already declared,
// so it must not be reset between them.
bool CPlcCodeGenerator::AppendPageExternals(CPageCodeWnd* page, std::vector<std::wstring>& externals,
                                            std::wstring& out, std::wstring& indexCode)
{
    const std::wstring& in = Indent();
    std::wstring declarations;
    if (m_framesetPage) {
        if (!GetCtrlExternals(m_framesetPage, externals, declarations))
            return false;
        out += declarations;
    }
    declarations.clear();
    indexCode = GetVariableIndexCode(page, externals, declarations);
    out += declarations;
    declarations.clear();
    if (!GetCtrlExternals(page, externals, declarations))
        return false;
    out += declarations;
    for (CPageObjFont* font : m_embeddedFonts)
        if (font && m_fontCoder) {
            std::wstring text;
            m_fontCoder->Encode(kFontGenDeclaration, *font, text, m_fontPlkInCode, m_fontDB);
            out += in + text;
        }
    for (CPageObjBitmap* bitmap : m_embeddedBitmaps)
        if (bitmap) {
            // The bound is inclusive: a bitmap of 16 by 8 gives 16 * 8 + 4 = 132, so the array has
            // 133 elements.
            const auto [width, height] = bitmap->GetBmpDim();
            out += Format(L"%ls%ls : ARRAY[ 0..%d ] OF USINT;\n", in.c_str(), bitmap->GetName().c_str(),
                          width * height + 4);
        }
    return true;
}

bool CPlcCodeGenerator::WriteDrawBlockHeader(CPageTreeNode* node, bool readsParameters, std::wstring& out)
{
    CPageCodeWnd* page = node->m_page;
    // RecursiveCodeGen writes nested pages straight after the block that opens them, so the
    // indentation left over from that block has to be dropped here.
    Indent().clear();
    out += Indent() + L"FUNCTION_BLOCK " + page->m_name + L"\n\n";
    IndentIn();
    // This is a reference to the shared text, so it follows later IndentIn and IndentOut calls; a
    // copy would freeze the indentation.
    const std::wstring& in = Indent();
    out += in + L"VAR_OUTPUT\n" + in + L"uiOutVar : UINT;\n" + in + L"END_VAR\n\n";
    if (m_waiting)
        out += in + L"VAR_IN_OUT\n" + in + L"bPageDone : BOOL;\n" + in + L"END_VAR\n\n";

    out += in + L"VAR_EXTERNAL\n";
    std::vector<std::wstring> externals;
    out += Format(L"%lsguiCallStack : ARRAY[ 0..%d ] OF UINT;\n", in.c_str(), GetCallStackBound());
    out += in + L"giStackPtr : INT;\n";
    if (existsTrend())
        out += in + L"giTrendInit : BOOL;\n";
    // DeclareExternal gives no line for a name in this list, which keeps guiCallStack and
    // giStackPtr, written by hand above, from being declared twice.
    externals = {L"guiCallStack", L"giStackPtr", L"giTrendInit"};
    if (!GenerateBaseLocalVar(out, page, externals))
        return false;

    CPlcObjList procedureVars(true, L"Procedure-referenced variables");
    GetProcExternals(page, procedureVars);
    if (m_framesetPage)
        GetProcExternals(m_framesetPage, procedureVars);
    // Entries that are not variables are passed over by the cast. For a variable already in
    // externals the line comes back empty, so it can be appended without a test.
    for (std::size_t i = 0; i < procedureVars.GetCount(); ++i)
        if (auto* var = dynamic_cast<CPlcVar*>(procedureVars.GetAt(i))) {
            std::wstring line;
            DeclareExternal(var->GetName(), page, externals, line);
            out += line;
        }

    std::wstring indexCode;
    if (!AppendPageExternals(page, externals, out, indexCode))
        return false;
    // The page name serves as the type: a child page named Setup gives "fbSetup : Setup;", which
    // relies on RecursiveCodeGen writing a block of that name. A child without a page stops the
    // generation before it is dereferenced.
    for (CPageTreeNode* callee : node->m_children) {
        if (!callee || !callee->m_page) {
            ProgramError(kSource, __LINE__, L"callee without page under " + page->m_name);
            return false;
        }
        out += in + L"fb" + callee->m_page->m_name + L" : " + callee->m_page->m_name + L";\n";
    }
    if (!m_alarmRoots.empty() && page->m_messageId == 0)
        out += in + L"fbMsgHandler : MsgHandler;\n";
    if (m_globalTimerProc && *m_globalTimerProc)
        out += in + L"fbGlobTimer : GlobTimer;\n";
    std::wstring setDeclarations;
    if (!GenerateSetsCode(out, page, &externals, &setDeclarations))
        return false;
    out += setDeclarations;
    if (readsParameters)
        out += in + GetDeclaringFBCodeFromType(page->m_name, L"Param");
    out += in + L"$waitRefresh : BOOL;\n" + in + L"END_VAR\n\n";

    // The page loop lives on these locals: bStatRedrw guards the clearing, bMapsReset guards the
    // drawing of the controls, and x1 to y2 hold the area to clear.
    out += in + L"VAR\n" + in + L"res : USINT;\n" + in + L"bStatRedrw : BOOL;\n" + in + L"bMapsReset : BOOL;\n";
    if (m_waiting)
        out += in + L"bEndPage : BOOL;\n" + in + L"bEndEvents : BOOL;\n";
    out += in + L"iNextSel : INT;\n";
    if (!GenerateSetsVariables(out, true))
        return false;
    out += in + L"udiev : UDINT;\n" + in + L"ev : UINT;\n" + in + L"key : USINT;\n";
    out += in + L"x1 : UINT;\n" + in + L"y1 : UINT;\n" + in + L"x2 : UINT;\n" + in + L"y2 : UINT;\n";
    out += in + L"wParam : UINT;\n" + in + L"END_VAR\n\n";
    return true;
}

bool CPlcCodeGenerator::RecursiveCodeGen(CPageTreeNode* node, std::wstring& out)
{
    if (!node || !node->m_page) {
        ProgramError(kSource, __LINE__, L"call tree node without page");
        return false;
    }
    CPageCodeWnd* page = node->m_page;
    std::vector<CPageCodeWnd*>& written = m_pageLists[0];
    if (std::find(written.begin(), written.end(), page) != written.end())
        return true;
    // Registered before its text is written, so a page reached again from its own descendants
    // returns at the test above instead of recursing without end.
    written.push_back(page);
    const bool readsParameters = HasParameterInPage(page);
    qe::CRect outer, client;
    CalcPageArea(page, outer, client);

    if (!WriteDrawBlockHeader(node, readsParameters, out))
        return false;
    const std::wstring& in = Indent();
    const bool isPopup = page->m_windowMode == 1;
    // When this is true m_framesetPage is set, which the colour lambdas below depend on.
    const bool framed = m_framesetPage && page != m_framesetPage && !isPopup;

    out += in + L"{CODE:ST}\n";
    out += GenerateInitLocalVars(page);
    if (!AppendEventCode(L"OnLoad", page, page, out))
        return false;
    out += L"\n" + in + L"(* Writing this page's ID to the top of the callstack *)\n";
    out += Format(L"%lsguiCallStack[ giStackPtr ] := 16#%02X;\n", in.c_str(), unsigned(page->m_pageId));
    out += L"\n" + in + L"(* Flag of waiting for refresh task *)\n" + in + L"$waitRefresh := TRUE;\n";
    out += L"\n" + in + L"(* Resetting the object map *)\n" + in + L"res := Video_ResetMaps( 16#00 );\n";
    // Both flags start as TRUE so that the first turn of the loop clears the area and draws the
    // controls. As the drawing code sits inside the loop, setting a flag again repeats its part on
    // a later turn.
    out += L"\n" + in + L"(* Setting flags: this page is to be drawn *)\n" + in + L"bStatRedrw := TRUE;\n" + in +
           L"bMapsReset := TRUE;\n";
    if (m_waiting)
        out += in + L"bEndPage := FALSE;\n";
    out += L"\n" + in + L"(* The area to be cleared is the area of the entire page *)\n";
    out += Format(L"%lsx1:= %d;\n%lsy1:= %d;\n%lsx2:= %d;\n%lsy2:= %d;\n", in.c_str(), client.left, in.c_str(),
                  client.top, in.c_str(), client.right, in.c_str(), client.bottom);
    if (PageUsesSet(page)) {
        out += L"\n" + in + L"(* Reset the variables for the sets *)\n";
        out += in + L"$PagIndex := 1;\n" + in + L"$Set_ForcePageReload := TRUE;\n" + in + L"$Set_NextPage := FALSE;\n" +
               in + L"$Set_PrevPage := FALSE;\n";
    }
    out += L"\n" + in + L"(* Unlocking the video *)\n" + in + L"res := Video_Unlock( res );\n\n";

    out += in + (m_waiting ? L"WAITING bEndPage DO\n\n" : L"WHILE TRUE DO\n\n");
    IndentIn();
    out += in + L"(* Locking the video *)\n" + in + L"res := Video_Lock( res );\n";

    // The page's window: border, title, caption and kind.
    bool captionIsResource = false;
    std::wstring caption = L"?' '";
    if (!page->m_caption.empty()) {
        int index = -1;
        caption = GetFinalStringToAssignInPlc(page->m_caption, captionIsResource, index, false, false);
    }
    // The low byte carries the border, 3 meaning none, and the higher bits carry the window
    // options. Style 2 with a title bar on a modal page gives 2 | 0x100 | 0x800, written as
    // 16#0902. CalcPageArea uses the same default and the same style table, so change both
    // together.
    unsigned flags = 3;
    if (page->m_border == L"Yes") {
        // A style the table does not know draws as style 0.
        flags = 0;
        if (m_borderStyles)
            if (auto it = m_borderStyles->find(page->m_style); it != m_borderStyles->end())
                flags = unsigned(it->second) & 0xFF;
    }
    if (page->m_titleBar == L"Yes")
        flags |= 0x100;
    if (captionIsResource)
        flags |= 0x200;
    if (page->m_sysMenu == L"Yes")
        flags |= 0x400;
    if (page->m_modal == L"Yes")
        flags |= 0x800;
    if (isPopup)
        flags |= 0x1000;
    out += L"\n" + in + L"(* Initializing the page *)\n";
    out += Format(L"%lsres := Video_InitPage( %d, %d, %d, %d, %ls, 16#%04X );\n", in.c_str(), outer.left, outer.top,
                  outer.right, outer.bottom, caption.c_str(), flags & 0xFFFF);
    out += L"\n" + in + L"(* Setting the page colors *)\n";
    const auto setColours = [&](const CPageCodeWnd* colours) {
        out += Format(L"%lsres := Video_SetPageColors( %d, %d );\n", in.c_str(), int(colours->m_colour),
                      int(colours->m_backColour));
    };
    setColours(page);

    out += L"\n" + in + L"IF bStatRedrw THEN\n";
    IndentIn();
    if (!AppendEventCode(L"OnDraw", page, page, out))
        return false;
    out += L"\n" + in + L"(* *** CLEARING PAGE AREA *** *)\n";
    // With transparency, a framed page clears the full area when the maps are reset, for example
    // 0, 0 to 799, 479 for a page size of 800 by 480. On other turns x1 to y2 are enough.
    const bool split = m_transparency && framed;
    if (split) {
        out += L"\n" + in + L"IF bMapsReset THEN\n";
        IndentIn();
        out += Format(L"%lsres := Video_ClrRect( 0, 0, %d, %d );\n", in.c_str(), m_pageWidth - 1, m_pageHeight - 1);
        IndentOut();
        out += in + L"ELSE\n";
        IndentIn();
        out += in + L"res := Video_ClrRect( x1, y1, x2, y2 );\n";
        IndentOut();
        out += in + L"END_IF;\n";
    } else {
        out += in + L"res := Video_ClrRect( x1, y1, x2, y2 );\n";
    }
    IndentOut();
    out += L"\n" + in + L"END_IF;\n";

    out += L"\n" + in + L"IF bMapsReset THEN\n";
    IndentIn();
    out += L"\n" + in + L"(* Resetting all maps *)\n";
    // A popup, or a page in the hierarchical model without z-order, passes its own ID plus one:
    // page 4 gives 16#05.
    if ((!m_zOrder && m_pageModel == kPageModelHierarchical) || isPopup)
        out += Format(L"%lsres := Video_ResetMaps( 16#%02X );\n", in.c_str(), unsigned(page->m_pageId + 1));
    else
        out += in + L"res := Video_ResetMaps( 16#FF );\n";
    if (readsParameters)
        out += L"\n" + in + L"(* *** OBTAIN PARAMETER VALUES *** *)\n" + in + L"fbParam" + page->m_name + L"();\n\n";

    out += L"\n" + in + L"(* *** DRAW PAGE CONTROLS *** *)\n";
    if (!CheckImages(page))
        return false;
    // The page's colours were already set before the drawing, so with equal colours neither switch
    // between page and frame needs a statement.
    const auto coloursDiffer = [&]() {
        return m_framesetPage->m_colour != page->m_colour || m_framesetPage->m_backColour != page->m_backColour;
    };
    const auto frameColours = [&]() {
        if (coloursDiffer())
            setColours(m_framesetPage);
    };
    const auto pageColours = [&]() {
        if (coloursDiffer())
            setColours(page);
    };
    const wchar_t* pageSection = L"(* *** PAGE SECTION *** *)\n";
    const wchar_t* frameSection = L"(* *** FRAME SECTION *** *)\n";
    // The static controls of page and frame are both written before the dynamic controls of
    // either. The frame margins are cleared after the page's static controls, which removes
    // whatever those drew into the margins. The frame calls pass false for writeSwitch because the
    // page call just before has already written the static or dynamic switch.
    if (split) {
        out += L"\n" + in + pageSection;
        if (!DrawControls_StaticOnly(out, page, true, false, nullptr, true))
            return false;
        out += L"\n" + in + frameSection;
        frameColours();
        const auto* frameset = dynamic_cast<const CPageCodeFrameset*>(m_frameset);
        const int W = m_pageWidth, H = m_pageHeight;
        const auto clear = [&](int left, int top, int right, int bottom) {
            out += Format(L"%lsres := Video_ClrRect( %d, %d, %d, %d );\n", in.c_str(), left, top, right, bottom);
        };
        if (frameset) {
            // Margins are inclusive strips along the edges: a left margin of 100 clears columns 0
            // to 99, and a right margin of 50 on a width of 800 clears 750 to 799. A margin of
            // zero writes nothing.
            if (const int L = frameset->m_leftMargin; L > 0)
                clear(0, 0, L - 1, H - 1);
            if (const int R = frameset->m_rightMargin; R > 0)
                clear(W - R, 0, W - 1, H - 1);
            if (const int T = frameset->m_topMargin; T > 0)
                clear(0, 0, W - 1, T - 1);
            if (const int B = frameset->m_bottomMargin; B > 0)
                clear(0, H - B, W - 1, H - 1);
        }
        if (!DrawControls_StaticOnly(out, m_framesetPage, true, false, nullptr, false))
            return false;
        out += L"\n" + in + pageSection;
        pageColours();
        if (!DrawControls_DynamicOnly(out, page, true, false, nullptr, true))
            return false;
        out += L"\n" + in + frameSection;
        frameColours();
        if (!DrawControls_DynamicOnly(out, m_framesetPage, true, false, nullptr, false))
            return false;
    } else {
        out += L"\n" + in + pageSection;
        if (!DrawControls(out, page, true, false, nullptr, true, true, true))
            return false;
        if (framed) {
            out += L"\n" + in + frameSection;
            frameColours();
            DrawControls(out, m_framesetPage, true, false, nullptr, true, true, true);
        }
    }

    // Collected apart from out so that the blank line appears just when the event has code.
    std::wstring afterDraw;
    if (!AppendEventCode(L"OnAfterDraw", page, page, afterDraw))
        return false;
    if (!afterDraw.empty())
        out += L"\n" + afterDraw;
    if (m_joyPad) {
        out += L"\n" + in + L"(* Select the first selectable control *)\n";
        out += in + L"iNextSel := Video_FirstLastEdit( TRUE, FALSE );\n";
        out += in + L"IF iNextSel > -1 THEN\n";
        out += in + L"\tres := Video_SendEvent( kWM_SELECT, TO_UINT(iNextSel) );\n";
        out += in + L"END_IF;\n\n";
    }
    IndentOut();
    out += L"\n" + in + L"END_IF;\n";
    out += L"\n" + in + L"(* Unlocking the video *)\n" + in + L"res := Video_Unlock( res );\n";

    if (!WriteEventLoop(node, out))
        return false;

    // A page opened from several pages is written under its first parent. The other parents pass
    // over it here, yet still declare an instance of it in their headers.
    for (CPageTreeNode* callee : node->m_children) {
        if (!callee || callee->m_parents.empty() || callee->m_parents.front() != node)
            continue;
        // Written in place: a block of its own appended after would copy the blocks of a long chain of pages
        // once for each page above them.
        if (!RecursiveCodeGen(callee, out))
            return false;
    }
    return true;
}
