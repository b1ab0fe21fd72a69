// The page refresh function blocks ("Refr" + page): the refresh of a page's expressions, parameters and
// controls while it is on top, of the parts of the pages below it that stay visible (background items), and
// the hand-over to the refresh block of a page it opened; the image refresh of the control loop; the drivers
// of the drawing, refresh and parameter blocks (every root of the call tree in order).
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";

// Indices of CPlcCodeGenerator::BackgroundLists.
enum BackgroundKind : std::size_t {
    // Text boxes are filed under this index as well, and images under the statics, so seven lists
    // serve nine kinds of control.
    kBckEdits = 0,
    kBckStatics = 1,
    kBckButtons = 2,
    kBckAnimations = 3,
    kBckProgress = 4,
    kBckComboBoxes = 5,
    kBckCheckBoxes = 6,
};

template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args)
{
    // A result that does not fit in the buffer, 511 characters plus the terminator, makes swprintf
    // return a negative value and the whole text comes back empty. Code of unbounded length is
    // therefore joined with + and not passed as an argument. Strings have to be passed as const
    // wchar_t* to match %ls.
    wchar_t buffer[512];
    const int length = std::swprintf(buffer, std::size(buffer), format, args...);
    return length < 0 ? std::wstring() : std::wstring(buffer, std::size_t(length));
}

// A flag property driven by a variable (neither "TRUE" nor "FALSE").
bool IsVariable(const std::wstring& flag)
{
    // An empty text also counts as a variable here, since it equals neither flag.
    return flag != L"TRUE" && flag != L"FALSE";
}

// A coordinate that is not a fixed number: a variable moves the image.
bool Moves(const std::wstring& move)
{
    // An empty text, "*" and a number such as "120" leave the image where it is; a name such as
    // "posX" moves it.
    return !move.empty() && move != L"*" && !CPPlcConst::IsNumericConst(move);
}

// The identifiers of the code in the order they first stand there, without members (after ".") and without
// what stands in comments and string literals.
std::vector<std::wstring> NamesIn(const std::wstring& code)
{
    // From "fbA.pVar := gX; (* gY *)" the result is fbA and gX: pVar follows a dot and gY stands
    // in a comment. Keywords are returned too, so the caller has to cope with names that are no
    // variables.
    std::vector<std::wstring> names;
    const auto identifierChar = [](wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'$'; };
    for (std::size_t at = 0; at < code.size();) {
        if (code.compare(at, 2, L"(*") == 0) {
            const std::size_t end = code.find(L"*)", at + 2);
            // A comment that is never closed swallows the rest of the code, which also guarantees
            // that the loop ends.
            at = end == std::wstring::npos ? code.size() : end + 2;
        } else if (code[at] == L'\'') {
            const std::size_t end = code.find(L'\'', at + 1);
            at = end == std::wstring::npos ? code.size() : end + 1;
        } else if (identifierChar(code[at]) && !std::iswdigit(code[at])) {
            std::size_t end = at;
            while (end < code.size() && identifierChar(code[end]))
                ++end;
            // Only the character directly before the name is tested, so a member is recognised
            // when no blank follows its dot.
            const bool member = at > 0 && code[at - 1] == L'.';
            std::wstring name = code.substr(at, end - at);
            if (!member && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
            at = end;
        } else if (std::iswdigit(code[at])) {
            // Letters attached to a number are skipped with it; otherwise "10ms" would yield the
            // name "ms".
            while (at < code.size() && identifierChar(code[at]))
                ++at;
        } else {
            ++at;
        }
    }
    return names;
}

} // namespace

// ---- drivers ----

bool CPlcCodeGenerator::GenerateDrawFBlocks(std::wstring& out)
{
    // The text of all roots is appended to out. The first root that fails ends the run, and out
    // keeps what was written until then, so it is of use only when the result is true.
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveCodeGen(root, out))
            return false;
    return true;
}

bool CPlcCodeGenerator::GenerateRefrFBlocks(std::wstring& out)
{
    // A page that several roots reach gets one block, because RecursiveRefrCodeGen keeps a list of
    // the pages it has written.
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveRefrCodeGen(root, out))
            return false;
    return true;
}

bool CPlcCodeGenerator::GenerateParamFBlocks(std::wstring& out)
{
    for (CPageTreeNode* root : m_roots)
        if (!RecursiveParamCodeGen(root, out))
            return false;
    return true;
}

// ---- expressions ----

bool CPlcCodeGenerator::HasExpressionsInPage(CPageCodeWnd* page)
{
    // The answer decides whether the refresh block declares and calls the expressions resolver.
    // One expression anywhere on the page is enough, so the search ends at the first hit.
    if (!page)
        return false;
    const auto isExpression = [](const std::wstring& text) { return CExpression::IsExpressionString(text); };
    // The elements of the set a reference names: their visibility and, when asked, their selectability.
    const auto setHasExpression = [&](const std::wstring& reference, bool selectable) {
        CPageSetRef found;
        // Without a set manager, or when the reference or its set cannot be resolved, the control
        // counts as having no expression.
        if (!m_sets || !CPageSet::FindSetReference(reference, found))
            return false;
        const CPageSet* set = m_sets->GetSet(found.setName);
        if (!set)
            return false;
        for (std::size_t i = 0; i < set->GetElemNum(); ++i)
            if (const CPageSetElem* element = set->GetElement(i))
                if (isExpression(element->GetVisible()) || (selectable && isExpression(element->GetSelectable())))
                    return true;
        return false;
    };
    // A set reference asks its elements, any other text its own visibility and selectability.
    const auto referenceHasExpression = [&](const std::wstring& reference, const std::wstring& visible,
                                            const std::wstring& select) {
        // For a set reference the elements replace the control's own texts: an expression in the
        // control's visibility is not looked at when its variable names a set.
        if (CPageSet::IsNameOfSet(reference))
            return setHasExpression(reference, true);
        return isExpression(visible) || isExpression(select);
    };

    // For images only the visibility is asked; the other kinds in the static list are dealt with
    // by the string loop below or not at all.
    for (CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_IMAGE && isExpression(static_cast<CPageCodeImage*>(object)->m_visible))
            return true;
    for (CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_STRING) {
            auto* text = static_cast<CPageCodeString*>(object);
            if (referenceHasExpression(text->m_text, text->m_visible, text->m_select))
                return true;
        }
    for (CPageCodeObj* object : page->m_editList)
        if (auto* edit = static_cast<CPageCodeEdit*>(object))
            if (referenceHasExpression(edit->m_variable, edit->m_visible, edit->m_select))
                return true;
    for (CPageCodeObj* object : page->m_buttonList)
        if (object && isExpression(static_cast<CPageCodeButton*>(object)->m_visible))
            return true;
    for (CPageCodeObj* object : page->m_checkBoxList)
        if (auto* box = static_cast<CPageCodeCheckBox*>(object))
            if (referenceHasExpression(box->m_variable, box->m_visible, box->m_select))
                return true;
    for (CPageCodeObj* object : page->m_customControlList)
        if (object && isExpression(static_cast<CPageCodeCustomCtrl*>(object)->m_visible))
            return true;
    for (CPageCodeObj* object : page->m_animationList)
        if (object && isExpression(static_cast<CPageCodeAnimation*>(object)->m_visible))
            return true;
    for (CPageCodeObj* object : page->m_comboBoxList)
        if (auto* box = static_cast<CPageCodeComboBox*>(object))
            if (isExpression(box->m_visible) || isExpression(box->m_select))
                return true;
    for (CPageCodeObj* object : page->m_progressList)
        if (auto* bar = static_cast<CPageCodeProgress*>(object)) {
            // For a progress bar the set's elements are asked for their visibility only. Its
            // refresh text is tested in either case, set or not.
            const bool visible = CPageSet::IsNameOfSet(bar->m_variable) ? setHasExpression(bar->m_variable, false)
                                                                        : isExpression(bar->m_visible);
            if (visible || isExpression(bar->m_refresh))
                return true;
        }
    for (CPageCodeObj* object : page->m_textboxList)
        if (object && isExpression(static_cast<CPageCodeTextBox*>(object)->m_visible))
            return true;
    return false;
}

// ---- background items ----

bool CPlcCodeGenerator::RecursiveBckRefr(CPageTreeNode* node, std::list<CPageTreeNode*>& covering,
                                         BackgroundLists& lists, std::wstring& code,
                                         std::vector<std::wstring>& externals, std::wstring& declarations)
{
    // Walks from a page up to its callers, depth first. The page's own redraw goes into code, its
    // items into lists and their declarations into declarations; the callers' code follows.
    // covering holds the pages stacked above the current one. It is empty for the page that starts
    // the walk, which therefore adds nothing of its own.
    if (!node || !node->m_page) {
        ProgramError(kSource, __LINE__, L"call tree node without page");
        return false;
    }
    CPageCodeWnd* page = node->m_page;
    // A page under the covering pages whole redraws nothing and takes no item; its callers may still show.
    if (!covering.empty() && !CoveredWhole(page, covering)) {
        // The start is remembered so that NamesIn, further down, scans only the text this page has
        // added.
        const std::size_t redrawStart = code.size();
        DrawControls(code, page, false, true, &covering, true, true, true);
        const std::wstring redraw = code.substr(redrawStart);

        // Items that depend on a variable local to this page are not taken below, since the code
        // goes into the refresh block of another page.
        const auto local = [&](const std::wstring& text) { return isLocalVar(text, page); };
        const auto take = [&](CPageCodeObj* control, BackgroundKind kind) {
            // The item leaves its page here. The refresh block later uses this pointer to look up
            // the item's procedures in the module of its own page and not in that of the page on
            // top.
            control->m_parentPage = page;
            lists[kind].push_back(control);
            std::wstring line;
            // The instance is declared along with the item, so the block that receives the redraw
            // code has to receive declarations too.
            DeclareExternal(L"fb" + page->m_name + control->m_name, page, externals, line);
            declarations += line;
        };
        // Stands last in each condition below, so the overlap test runs only for controls that
        // have passed the others.
        const auto uncovered = [&](CPageCodeObj* control) { return !overlapWithPages(page, control, &covering); };

        // A button with visibility "TRUE" and select "FALSE" cannot change while it lies in the
        // background, so it is not taken.
        for (CPageCodeObj* object : page->m_buttonList)
            if (auto* button = static_cast<CPageCodeButton*>(object))
                if ((IsVariable(button->m_visible) || button->m_select != L"FALSE") && !local(button->m_visible) &&
                    !local(button->m_select) && uncovered(button))
                    take(button, kBckButtons);
        for (CPageCodeObj* object : page->m_comboBoxList) {
            auto* box = static_cast<CPageCodeComboBox*>(object);
            // A null entry in the combo box or check box list aborts the generation, whereas the
            // other lists skip null entries.
            if (!box) {
                ProgramError(kSource, __LINE__, L"null combo box on " + page->m_name);
                return false;
            }
            if ((IsVariable(box->m_visible) || box->m_refresh != L"FALSE") && !local(box->m_visible) && uncovered(box))
                take(box, kBckComboBoxes);
        }
        for (CPageCodeObj* object : page->m_checkBoxList) {
            auto* box = static_cast<CPageCodeCheckBox*>(object);
            if (!box) {
                ProgramError(kSource, __LINE__, L"null check box on " + page->m_name);
                return false;
            }
            if ((IsVariable(box->m_visible) || box->m_refresh != L"FALSE") && !local(box->m_visible) && uncovered(box))
                take(box, kBckCheckBoxes);
        }
        for (CPageCodeObj* object : page->m_staticList)
            if (object && object->m_kind == PAGEOBJ_STRING) {
                // The refresh text of a string makes it an item only from version 1 on; before
                // that a variable visibility is required.
                auto* text = static_cast<CPageCodeString*>(object);
                if ((IsVariable(text->m_visible) ||
                     (CPageCodeString::GetVersion() >= 1 && text->m_refresh != L"FALSE")) &&
                    !local(text->m_visible) && !local(text->m_refresh) && uncovered(text))
                    take(text, kBckStatics);
            }
        std::vector<CPageCodeImage*> roots;
        // Only the images GetRootImages delivers are considered. A fixed "TRUE" is enough to take
        // one, since its visibility is only compared with "FALSE".
        GetRootImages(page, roots);
        for (CPageCodeImage* image : roots)
            if (image->m_visible != L"FALSE" && !local(image->m_visible) && uncovered(image))
                take(image, kBckStatics);
        for (CPageCodeObj* object : page->m_animationList)
            if (auto* animation = static_cast<CPageCodeAnimation*>(object))
                if (animation->m_visible != L"FALSE" && !local(animation->m_visible) && uncovered(animation))
                    take(animation, kBckAnimations);
        // None of the five bound texts may be local to the page: visibility, refresh, value,
        // minimum or maximum. One local name keeps the whole bar out.
        for (CPageCodeObj* object : page->m_progressList)
            if (auto* bar = static_cast<CPageCodeProgress*>(object))
                if ((IsVariable(bar->m_visible) || bar->m_refresh != L"FALSE") && !local(bar->m_visible) &&
                    !local(bar->m_refresh) && !local(bar->m_variable) && !local(bar->m_minimum) &&
                    !local(bar->m_maximum) && uncovered(bar))
                    take(bar, kBckProgress);
        for (CPageCodeObj* object : page->m_editList)
            if (auto* edit = static_cast<CPageCodeEdit*>(object))
                if ((IsVariable(edit->m_visible) || edit->m_refresh != L"FALSE") && !local(edit->m_visible) &&
                    !local(edit->m_refresh) && !local(edit->m_variable) && uncovered(edit)) {
                    take(edit, kBckEdits);
                    // The procedures behind the edit's events may name further variables; these
                    // are declared at once, next to the instance.
                    CPlcObjList procedureVars(true, L"Procedure vars");
                    ProcedureVarsDecl(edit, page, procedureVars);
                    for (std::size_t i = 0; i < procedureVars.GetCount(); ++i)
                        if (auto* var = dynamic_cast<CPlcVar*>(procedureVars.GetAt(i))) {
                            std::wstring line;
                            DeclareExternal(var->GetName(), page, externals, line);
                            declarations += line;
                        }
                }
        // Text boxes share the list of the edits, as they have no index of their own in
        // BackgroundKind.
        for (CPageCodeObj* object : page->m_textboxList)
            if (auto* box = static_cast<CPageCodeTextBox*>(object))
                if ((IsVariable(box->m_visible) || box->m_refresh != L"FALSE") && !local(box->m_visible) &&
                    !local(box->m_refresh) && uncovered(box))
                    take(box, kBckEdits);
        // The redraw also calls charts, trends and custom controls and names the variables the controls
        // refresh with: every name of it that is a global is declared too, or the block would name what it
        // does not know. Locals of the block, members and keywords are no globals.
        for (const std::wstring& name : NamesIn(redraw)) {
            std::wstring line;
            DeclareExternal(name, nullptr, externals, line);
            declarations += line;
        }
    }
    // A page without callers is a root of the call tree and ends the walk.
    if (node->m_parents.empty())
        return true;

    // Every step to a caller moves the stack cursor down one slot, so that a CASE over several callers
    // tests the slot of the caller of the page whose callers it tells apart.
    covering.push_back(node);
    bool ok = true;
    // With one caller there is nothing to tell apart, so its code follows a plain step of the
    // cursor. If A opened B and B opened C, the block of C gets "iSP := iSP - 1;", the redraw of
    // B, another step and the redraw of A. A caller that adds no code gets no step either.
    if (node->m_parents.size() == 1) {
        std::wstring callerCode;
        ok = RecursiveBckRefr(node->m_parents.front(), covering, lists, callerCode, externals, declarations);
        if (ok && !callerCode.empty())
            code += Format(L"%ls%ls := %ls - 1;\n", Indent().c_str(), L"iSP", L"iSP") + callerCode;
    } else {
        // With several callers the call stack tells at run time which one opened the page. Callers
        // with ids 3 and 7 give the branches "3:" and "7:" of a CASE over guiCallStack[ iSP ].
        std::wstring cases;
        IndentIn();
        for (CPageTreeNode* caller : node->m_parents) {
            IndentIn();
            std::wstring callerCode;
            ok = RecursiveBckRefr(caller, covering, lists, callerCode, externals, declarations);
            // The indentation is taken back before the result is tested, so it stays balanced when
            // the loop breaks. The label then stands one level deep and its code two.
            IndentOut();
            if (!ok)
                break;
            // A caller without redraw code gets no branch. If that holds for all of them, the CASE
            // and the cursor step are both left out, because an empty CASE would be of no use.
            if (!callerCode.empty() && caller && caller->m_page)
                cases += Format(L"%ls%d:", Indent().c_str(), int(caller->m_page->m_pageId)) + L"\n" + callerCode;
        }
        IndentOut();
        if (ok && !cases.empty()) {
            const std::wstring& in = Indent();
            code += Format(L"%ls%ls := %ls - 1;\n", in.c_str(), L"iSP", L"iSP");
            code += Format(L"%lsCASE %ls[ %ls ] OF\n", in.c_str(), L"guiCallStack", L"iSP") + cases;
            code += in + L"END_CASE;\n";
        }
    }
    // Reached on success and on failure alike, so the caller gets its list back as it was before
    // the call.
    covering.pop_back();
    return ok;
}

// ---- image refresh ----

void CPlcCodeGenerator::GetImageCoord(CPageCodeWnd* page, CPageCodeImage* image, ImageCoords& coords, int access)
{
    // Appends the edges of one image to the four lists and, if the image can change, its refresh
    // condition and statements. With the page at x 10 and a fixed image at x 20 of width 100, left
    // gets "30" and right "130".
    if (!image || !page)
        return;
    const std::wstring instance = L"fb" + page->m_name + image->m_name;
    const wchar_t* I = instance.c_str();
    const bool movesX = Moves(image->m_moveX);
    // A moving image adds two values to each edge, abs_x1 and mem_x1. The MIN and MAX that
    // RefrBitmap puts around the lists then make the redrawn area span both positions.
    if (movesX) {
        coords.left += Format(L"%ls.abs_x1,", I) + Format(L"%ls.mem_x1", I);
        coords.right += Format(L"%ls.abs_x1 + %d,", I, int(image->m_width)) +
                        Format(L"%ls.mem_x1 + %d", I, int(image->m_width));
    } else {
        coords.left += Format(L"%d", int(image->m_x + page->m_x));
        coords.right += Format(L"%d", int(image->m_width + image->m_x + page->m_x));
    }
    // The edges are added before the early return below, so a still, docked image widens the area
    // to redraw without ever causing a redraw itself.
    if (!Moves(image->m_moveY)) {
        coords.top += Format(L"%d", int(image->m_y + page->m_y));
        coords.bottom += Format(L"%d", int(image->m_height + image->m_y + page->m_y));
        // A docked image of fixed visibility that does not move needs no refresh.
        if (!movesX && !IsVariable(image->m_visible) && image->m_position == L"Docking")
            return;
    } else {
        coords.top += Format(L"%ls.abs_y1,", I) + Format(L"%ls.mem_y1", I);
        coords.bottom += Format(L"%ls.abs_y1 + %d,", I, int(image->m_height)) +
                         Format(L"%ls.mem_y1 + %d", I, int(image->m_height));
    }
    // The conditions of a chain are joined, as in "fbMainA.reqRefr OR fbMainB.reqRefr", so a
    // single changed image redraws the whole chain.
    if (!coords.condition.empty())
        coords.condition += L" OR ";
    coords.condition += Format(L"%ls.reqRefr", I);
    WriteImage(page, image, access, coords.statements);
}

// Collects the edges, conditions and statements of an image and of the backgrounds behind it. A
// null argument empties the four edge lists but leaves condition and statements as they are.
void CPlcCodeGenerator::GetAllImageCoord(CPageCodeWnd* page, CPageCodeImage* image, ImageCoords& coords, int access)
{
    if (!page || !image) {
        coords.left.clear();
        coords.top.clear();
        coords.right.clear();
        coords.bottom.clear();
        return;
    }
    // The chain from the image down to its deepest background; a chain that comes back to an image it passed
    // (reported by the drawing block's check) ends there instead of recursing for ever.
    std::vector<CPageCodeImage*> chain{image};
    for (CPageCodeImage* background = GetBckImage(image, page);
         background && std::find(chain.begin(), chain.end(), background) == chain.end();
         background = GetBckImage(background, page))
        chain.push_back(background);
    // The chain is walked from its end, so the deepest background comes first in the statements
    // and the image itself last.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The comma is set before the next value is appended, giving lists such as "0,30". This
        // relies on GetImageCoord adding to all four lists on each call, or a comma would be left
        // dangling.
        for (std::wstring* list : {&coords.left, &coords.top, &coords.right, &coords.bottom})
            if (!list->empty())
                *list += L",";
        GetImageCoord(page, *it, coords, access);
    }
}

// Writes the query statements of the image chain and then a guarded redraw. When nothing in the
// chain can change it writes nothing and still returns true. If GenImages fails, out ends inside
// an open IF, so the text must not be used after a false result.
bool CPlcCodeGenerator::RefrBitmap(CPageCodeWnd* page, CPageCodeImage* image, std::wstring& out, bool background,
                                   bool heading)
{
    if (!page || !image)
        return false;
    ImageCoords coords;
    GetAllImageCoord(page, image, coords, background ? kACS_BCKQUERY : kACS_QUERY);
    if (coords.condition.empty())
        return true;
    const std::wstring instance = L"fb" + page->m_name + image->m_name;
    // This refers to the generator's current indentation and is no copy: after IndentIn the same
    // name yields the deeper one.
    const std::wstring& in = Indent();
    if (heading)
        out += L"\n" + in + L"(* *** REFRESHING IMAGES *** *)\n";
    // The statements have to stand before the IF, whose condition reads reqRefr of the same
    // instances.
    out += coords.statements;
    out += in + L"IF " + coords.condition + L" THEN\n";
    IndentIn();
    // The Init call written here and the End call after the images form a pair. Both depend on
    // m_saveScreen and m_zOrder in the same way, and pDC passes from the first to the second.
    if (m_saveScreen) {
        if (m_zOrder) {
            out += Format(L"%lspDC := Video_InitBmpTreeRefreshZorder( ADR( %ls ) );\n", in.c_str(), instance.c_str());
        } else {
            // A single value is assigned as it stands, a list gives its least or greatest member.
            const auto area = [&](const wchar_t* name, const std::wstring& list, const wchar_t* pick) {
                // The list "30,45" gives "rx1 := TO_UINT( MIN(30,45) );", while the single value
                // "30" gives "rx1 := 30;".
                if (list.find(L',') == std::wstring::npos)
                    out += in + L" " + name + L" := " + list + L";\n";
                else
                    out += in + name + L" := TO_UINT( " + pick + L"(" + list + L") );\n";
            };
            // The least left and top edges and the greatest right and bottom edges make one
            // rectangle around all images of the chain.
            area(L"rx1", coords.left, L"MIN");
            area(L"rx2", coords.right, L"MAX");
            area(L"ry1", coords.top, L"MIN");
            area(L"ry2", coords.bottom, L"MAX");
            out += in + L"pDC := Video_InitBmpTreeRefresh( rx1, ry1, rx2, ry2 );\n";
        }
    }
    if (!GenImages(image, page, 2, out)) {
        // Restores the indentation, which belongs to the generator and would otherwise stay one
        // level too deep.
        IndentOut();
        return false;
    }
    if (m_saveScreen) {
        if (m_zOrder)
            out += Format(L"%lspDC := Video_EndBmpTreeRefreshZorder( pDC, ADR( %ls ) );\n", in.c_str(), instance.c_str());
        else
            out += in + L"pDC := Video_EndBmpTreeRefresh( pDC, rx1, ry1, rx2, ry2 );\n";
    }
    IndentOut();
    out += in + L"END_IF;\n";
    return true;
}

// ---- the refresh block ----

bool CPlcCodeGenerator::RecursiveRefrCodeGen(CPageTreeNode* node, std::wstring& out)
{
    // Writes the refresh block of the node's page and then descends to the pages it opens. Except
    // with a single refresh task, the generated block loops while its page is on top of the call
    // stack, and calls the block of an opened page or of the alarm messages when one of those
    // takes its place.
    if (!node || !node->m_page) {
        ProgramError(kSource, __LINE__, L"call tree node without page");
        return false;
    }
    CPageCodeWnd* page = node->m_page;
    std::vector<CPageCodeWnd*>& written = m_pageLists[1];
    if (std::find(written.begin(), written.end(), page) != written.end())
        return true;
    // The page is entered before its callees are visited, so that a call tree leading back to it
    // finds it written and stops.
    written.push_back(page);
    qe::CRect outer, client;
    CalcPageArea(page, outer, client);
    const bool readsParameters = HasParameterInPage(page);
    const bool expressions = m_expressions && m_expressions->GetCount() > 0 && HasExpressionsInPage(page);
    const bool timerInRefresh = m_globalTimerProc && *m_globalTimerProc && CPageCodeInfo::GetGTVersion() >= 1;
    // An alarm message page itself, recognised by a message id other than 0, does not hand over to
    // the message handler.
    const bool yieldsToAlarms = !m_alarmRoots.empty() && page->m_messageId == 0;
    const unsigned handle = unsigned(page->m_pageId);

    // Background items first: their instances are declared below.
    std::list<CPageTreeNode*> covering;
    BackgroundLists lists;
    std::wstring background, backgroundDeclarations;
    // One list of declared names runs through the whole block, from the background walk to
    // AppendPageExternals. A separate list for one of the steps could let the same name be
    // declared twice.
    std::vector<std::wstring> externals;
    // The background walk starts without indentation, because its code is indented as a whole when
    // it is placed near the end of the block.
    Indent().clear();
    if (!RecursiveBckRefr(node, covering, lists, background, externals, backgroundDeclarations))
        return false;

    Indent().clear();
    out += Indent() + L"FUNCTION_BLOCK Refr" + page->m_name + L"\n\n";
    IndentIn();
    // A reference to the live indentation: each IndentIn and IndentOut below changes what this
    // name adds, so moving one of those calls shifts the lines after it.
    const std::wstring& in = Indent();
    // The background declarations were written at the indentation of their walk: each line gets the block's.
    out += in + L"VAR_EXTERNAL\n";
    // Leading tabs are cut from each line and the block's indentation is put in their place. A
    // last line without a line end is copied up to the end of the text.
    for (std::size_t at = 0; at < backgroundDeclarations.size();) {
        at = backgroundDeclarations.find_first_not_of(L"\t", at);
        if (at == std::wstring::npos)
            break;
        const std::size_t end = backgroundDeclarations.find(L'\n', at);
        out += in + backgroundDeclarations.substr(at, end == std::wstring::npos ? end : end + 1 - at);
        at = end == std::wstring::npos ? backgroundDeclarations.size() : end + 1;
    }
    out += Format(L"%ls%ls : ARRAY[ 0..%d ] OF UINT;\n", in.c_str(), L"guiCallStack", GetCallStackBound());
    out += Format(L"%ls%ls : INT;\n", in.c_str(), L"giStackPtr");
    if (existsTrend())
        out += Format(L"%ls%ls : BOOL;\n", in.c_str(), L"giTrendInit");
    // These names were written by hand above and are entered here so that DeclareExternal does not
    // write them again. giTrendInit is entered even when no trend made its line necessary.
    for (const wchar_t* name : {L"guiCallStack", L"giStackPtr", L"giTrendInit"})
        externals.push_back(name);

    // ProcedureVarsDecl would only return false without the manager, and its result is ignored
    // here, so the variables of the procedures would go undeclared without a message.
    if (!m_procs) {
        ProgramError(kSource, __LINE__, L"no procedure manager for the refresh block of " + page->m_name);
        return false;
    }
    // Collects the procedure variables of the page, its background items and the frameset page in
    // one list, so a variable named by several of them appears once.
    CPlcObjList procedureVars(true, L"Procedure-referenced variables");
    GetProcExternals(page, procedureVars);
    // Each item is searched with its own page, as noted by RecursiveBckRefr, because its
    // procedures are in that page's module.
    for (std::size_t kind : {kBckEdits, kBckStatics, kBckAnimations, kBckProgress, kBckButtons, kBckComboBoxes,
                             kBckCheckBoxes})
        for (CPageCodeObj* control : lists[kind])
            ProcedureVarsDecl(control, control->m_parentPage ? control->m_parentPage : page, procedureVars);
    // The controls of the frameset page are refreshed inside this block too, so the variables of
    // their procedures have to be known here.
    if (m_framesetPage)
        GetProcExternals(m_framesetPage, procedureVars);
    for (std::size_t i = 0; i < procedureVars.GetCount(); ++i)
        if (auto* var = dynamic_cast<CPlcVar*>(procedureVars.GetAt(i))) {
            std::wstring line;
            DeclareExternal(var->GetName(), page, externals, line);
            out += line;
        }

    // Filled together with the externals but written only further down, in the body, since the
    // declarations have to come first.
    std::wstring indexCode;
    if (!AppendPageExternals(page, externals, out, indexCode))
        return false;
    // Each page this one opens needs an instance for the hand-over, such as "fbRefrSub :
    // RefrSub;". Null callees are rejected here, which allows the CASE further down to use
    // callee->m_page without a test.
    for (CPageTreeNode* callee : node->m_children) {
        if (!callee || !callee->m_page) {
            ProgramError(kSource, __LINE__, L"callee without page under " + page->m_name);
            return false;
        }
        out += Format(L"%lsfbRefr%ls : Refr%ls;\n", in.c_str(), callee->m_page->m_name.c_str(),
                      callee->m_page->m_name.c_str());
    }
    // The handler instance is needed only by the hand-over, which is not written for a single
    // refresh task.
    if (!m_refreshMonoTask && yieldsToAlarms)
        out += in + L"fbRefrMsgHandler : RefrMsgHandler;\n";
    if (timerInRefresh)
        out += in + L"fbGlobTimer : GlobTimer;\n";
    if (readsParameters)
        out += in + GetDeclaringFBCodeFromType(page->m_name, L"Param");
    if (expressions)
        out += in + L"fbExpressionsResolver : ExpressionsResolver;\n";
    out += Format(L"%ls%ls : BOOL;\n", in.c_str(), L"$waitRefresh") + in + L"END_VAR\n\n";

    // The image refresh code assigns pDC and rx1 to ry2, and the background code moves iSP; their
    // names must match those used there.
    out += in + L"VAR\n" + in + L"res : USINT;\n" + in + L"pagID : UINT;\n" + in + L"n : USINT;\n";
    out += Format(L"%ls%ls : INT;\n", in.c_str(), L"iSP");
    out += in + L"pDC : UDINT;\n" + in + L"rx1 : UINT;\n" + in + L"ry1 : UINT;\n" + in + L"rx2 : UINT;\n" + in +
           L"ry2 : UINT;\n";
    if (m_waiting)
        out += in + L"enterWaiting : BOOL;\n";
    out += in + L"END_VAR\n\n";
    // The waiting form reports its end through this variable, which the block sets to TRUE after
    // its loop.
    if (m_waiting)
        out += in + L"VAR_IN_OUT\n" + in + L"bPageDone : BOOL;\nEND_VAR\n";
    out += in + L"{CODE:ST}\n";

    // With a single refresh task the block has no loop, lock or page test and runs through once
    // per call. The loop opened here is closed under the same condition further down, and the two
    // levels of indentation have to match.
    if (!m_refreshMonoTask) {
        if (m_waiting) {
            out += in + L"(* Force enter waiting at first loop *)\n" + in + L"enterWaiting := TRUE;\n";
            // enterWaiting is TRUE before the loop, so this condition is FALSE the first time,
            // whatever pagID holds. The handle is written in hexadecimal with at least two digits:
            // id 10 becomes 16#0A. The REPEAT form needs no such flag, as it tests at the end.
            out += Format(L"\n%lsWAITING NOT enterWaiting AND pagID <> 16#%02X DO\n\n", in.c_str(), handle);
        } else {
            out += L"\n" + in + L"REPEAT\n\n";
        }
        IndentIn();
        if (m_waiting)
            out += in + L"(* Reset enter waiting at first loop *)\n" + in + L"enterWaiting := FALSE;\n\n";
        out += in + L"(* Locking the video *)\n" + in + L"res := Video_Lock( res );\n\n";
        out += in + L"(* Testing if page has changed *)\n";
        // The top of the call stack is read while the video is locked, and the refresh that
        // depends on it runs under the same lock.
        out += Format(L"%lspagID := %ls[ %ls ];\n\n", in.c_str(), L"guiCallStack", L"giStackPtr");
        // The controls are refreshed only while this page is on top; otherwise the body falls
        // through to the hand-over.
        out += Format(L"%lsIF pagID = 16#%02X THEN\n\n", in.c_str(), handle);
        IndentIn();
    }
    // Also with a single refresh task: the drawing block waits for this reset before its event loop.
    out += in + L"(* the refresh task is arrived *)\n" + Format(L"%ls%ls := FALSE;\n", in.c_str(), L"$waitRefresh");
    // The global timer and the index updates are written only in the looping form of the block.
    if (!m_refreshMonoTask) {
        if (timerInRefresh)
            out += L"\n" + in + L"(* Procedure associated with the global timer *)\n" + in + L"fbGlobTimer();\n";
        // The inputs are re-pointed before the controls are drawn, so that a changed index shows
        // the new element in the same cycle.
        if (!indexCode.empty())
            out += L"\n" + in + L"(* *** UPDATING VARIABLE-INDEX REFERENCES *** *)\n" + in + IndentedCode(indexCode);
    }

    // Expressions, then OnTimer, then parameters, then controls: each step can use what the
    // earlier ones have brought up to date, and the drawing comes after all of them.
    if (expressions)
        out += L"\n" + in + L"(* *** REFRESH EXPRESSIONS VALUES *** *)\n" + in + L"fbExpressionsResolver();\n";
    if (!AppendEventCode(L"OnTimer", page, page, out))
        return false;
    if (readsParameters)
        out += L"\n" + in + L"(* *** REFRESH PARAMETERS *** *)\n" + in + L"fbParam" + page->m_name + L"();\n\n";
    out += L"\n" + in + L"(* *** REFRESH PAGE CONTROLS *** *)\n";
    // With z-order the refresh flags are updated once, ahead of both the page and the frame
    // controls.
    if (m_zOrder)
        out += L"\n" + in + L"(* Update refresh flags for page controls *)\n" + in +
               L"res := Video_UpdatePageControls( TRUE );\n\n";
    DrawControls(out, page, false, false, nullptr, true, true, true);
    if (m_framesetPage) {
        out += L"\n" + in + L"(* *** REFRESH FRAME CONTROLS *** *)\n";
        DrawControls(out, m_framesetPage, false, false, nullptr, true, true, true);
    }
    out += L"\n" + in + L"(* *** REFRESHING BACKGROUND ITEMS *** *)\n" + in + L"(* Cursor across the call stack *)\n";
    // The background code steps down from here. With giStackPtr at 3, its first step sets iSP to
    // 2, the slot of the page that opened this one.
    out += Format(L"%ls%ls := %ls;\n", in.c_str(), L"iSP", L"giStackPtr");
    out += L"\n" + in + L"(* *** REFRESHING PARENT BACKGROUND ITEMS *** *)\n\n" + in + IndentedCode(background);

    if (!m_refreshMonoTask) {
        IndentOut();
        out += L"\n" + in + L"END_IF;\n";
        // Written after END_IF, so the lock is released whether or not the page was on top, and
        // before the task sleeps, so other users of the video can proceed in the meantime.
        out += L"\n" + in + L"(* Unlocking the video *)\n" + in + L"res := Video_Unlock( res );\n";
        out += L"\n" + in + L"(* Suspending the task *)\n" + Format(L"%lsres := Video_Sleep( %d );\n", in.c_str(),
                                                                         m_refreshPeriod);
        // A page that opens nothing and does not yield to alarms has nobody to hand over to and
        // just leaves its loop when it is no longer on top.
        if (!node->m_children.empty() || yieldsToAlarms) {
            out += L"\n" + in + L"(* *** MANAGING CHILD WINDOWS AND ALARM MESSAGES *** *)\n";
            out += Format(L"%lsIF pagID <> 16#%02X THEN\n", in.c_str(), handle);
            IndentIn();
            out += in + L"CASE pagID OF\n";
            IndentIn();
            // One branch for each opened page, labelled with its id. The call runs the other block
            // in this same task, so this page's loop stands still until that block returns.
            for (CPageTreeNode* callee : node->m_children) {
                out += Format(L"%ls16#%02X:\n", in.c_str(), unsigned(callee->m_page->m_pageId));
                IndentIn();
                out += GenerateCallPageFb(callee->m_page->m_name, in, true);
                IndentOut();
            }
            if (yieldsToAlarms) {
                // The ids from the first alarm handle up to 16#FF share one branch, as a single
                // handler serves all alarm pages.
                out += Format(L"%ls16#%02X..16#FF:\n", in.c_str(), unsigned(m_firstAlarmHandle));
                IndentIn();
                out += GenerateCallPageFb(L"MsgHandler", in, true);
                IndentOut();
            }
            IndentOut();
            out += in + L"END_CASE;\n";
            out += L"\n" + in + L"(* Re-testing if this page is active *)\n" + in + L"res := Video_Lock( res );\n";
            // The block called above may have run for long, so the stack is read again. If this
            // page has id 2 and opened id 5, pagID is still 5 here; reading 2 keeps the loop
            // going, while without this line the loop would end although the page is back on top.
            out += Format(L"%lspagID := %ls[ %ls ];\n", in.c_str(), L"guiCallStack", L"giStackPtr");
            out += in + L"res := Video_Unlock( res );\n";
            IndentOut();
            out += in + L"END_IF;\n";
        }
        IndentOut();
        // Both forms leave the loop once pagID differs from the handle of this page; only the
        // waiting form also reports it through bPageDone.
        if (m_waiting)
            out += L"\n" + in + L"END_WAITING;\n" + Format(L"\n%ls%ls := TRUE;\n", in.c_str(), L"bPageDone");
        else
            out += Format(L"\n%lsUNTIL pagID <> 16#%02X\n%lsEND_REPEAT;\n", in.c_str(), handle, in.c_str());
    }
    IndentOut();
    out += L"\n" + in + L"END_FUNCTION_BLOCK\n\n";

    // A page opened from several others is left to its first caller, so with callers A and B its
    // block follows that of A. The list of written pages guards against a second copy as well.
    for (CPageTreeNode* callee : node->m_children) {
        if (!callee || callee->m_parents.empty() || callee->m_parents.front() != node)
            continue;
        if (!RecursiveRefrCodeGen(callee, out))
            return false;
    }
    return true;
}
