// The page limits the target sets (controls per kind or in total, checked before code is generated) and the
// frame set's margins: the test that no control would be cut off by a new margin, with its report, and the
// layout of the ordinary pages in the client area the margins leave.
#include <array>
#include <string>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "QeSyntax/SourceRef.h"

namespace {

// The unit name for ProgramError in this part of the page manager.
constexpr const char* kSource = "PageManager";

// Why a margin may not take a value; the report's cases.
enum class ResizeFaultKind { None, Negative, ExceedsScreen, OverlapsOpposite, FrameControls, PageControls };

// A working copy of the four margins, in which a new value can be tried while the frame set stays
// as it is. The resize test throws its copy away; ApplyResizeChildWnd writes it back on request.
struct Margins {
    int top = 0, bottom = 0, left = 0, right = 0;
    // The margin of the name (exact compare), or null for another name.
    int* Named(const std::wstring& dimension)
    {
        if (dimension == L"TopDim")
            return &top;
        if (dimension == L"BottomDim")
            return &bottom;
        if (dimension == L"LeftDim")
            return &left;
        if (dimension == L"RightDim")
            return &right;
        // Both callers accept this null and carry on with the margins as they are.
        return nullptr;
    }
};

Margins MarginsOf(const CPageCodeFrameset& frameset)
{
    // The values are assigned by position, so their order must match the declaration in Margins:
    // top, bottom, left, right.
    return {frameset.m_topMargin, frameset.m_bottomMargin, frameset.m_leftMargin, frameset.m_rightMargin};
}

// The drawn controls of a page, list by list in the order the resize test visits them.
std::vector<CPageCodeObj*> DrawnControls(CPageCodeWnd& page)
{
    // The vector only borrows the controls, which stay in the page's lists. Null entries are left
    // out, so callers use the pointers without a test.
    std::vector<CPageCodeObj*> controls;
    for (const CPageCodeObjList* list :
         {&page.m_staticList, &page.m_editList, &page.m_textboxList, &page.m_comboBoxList, &page.m_buttonList,
          &page.m_checkBoxList, &page.m_animationList, &page.m_chartList, &page.m_progressList,
          &page.m_customControlList})
        for (CPageCodeObj* control : *list)
            if (control)
                controls.push_back(control);
    return controls;
}

// A null pointer or an object that is not a page fails the cast and gives false. A true result is
// therefore what permits the static_cast in the resize test. Pages in window mode 1 take no part
// in the test or the layout of the client area.
bool IsOrdinaryPage(const CPageCodeObj* object)
{
    const auto* page = dynamic_cast<const CPageCodeWnd*>(object);
    return page && page->m_windowMode != 1;
}

// Counts one side of a list that mixes kinds: the objects of the kind if wanted is true, the
// others if it is false. A list of 5 with 3 of the kind gives 3 or 2. Null entries count for
// neither side.
std::size_t CountKind(const CPageCodeObjList& list, PAGEObjType kind, bool wanted)
{
    std::size_t count = 0;
    for (const CPageCodeObj* object : list)
        if (object && (object->m_kind == kind) == wanted)
            ++count;
    return count;
}

// A count above a limit; 0 or less is no limit.
bool Above(std::size_t count, int limit)
{
    // With a limit of 10, a count of 10 passes and 11 does not. The sign test comes first, since
    // otherwise a limit of 0 would turn down a page with a single control.
    return limit > 0 && count > std::size_t(limit);
}

} // namespace

// Checks one page against the screen size. CheckReadPages adds up the results as a number of
// changes.
int CPageManager::CheckReadPage(CPageCodeWnd& page)
{
    return qe::hmi::CheckPageGeometry(page, m_screenWidth, m_screenHeight);
}

int CPageManager::CheckReadPages()
{
    // The frame set is checked as a page of its own, since it is not reached through the page
    // list.
    int changes = CheckReadPage(m_pageCode.m_frameset);
    for (CPageCodeObj* object : m_pageCode.m_pages)
        if (auto* page = dynamic_cast<CPageCodeWnd*>(object))
            changes += CheckReadPage(*page);
    // Template pages sit one level deeper, in groups. A missing group or page is passed over.
    for (int i = 0; i < m_templates.GetNumTemplates(); ++i)
        if (CTemplatePage* group = m_templates.GetPageTemplate(i))
            for (int k = 0; k < group->GetNumPages(); ++k)
                if (CPageCodeWnd* page = group->GetPageTemplate(k))
                    changes += CheckReadPage(*page);
    return changes;
}

std::size_t CPageManager::ShowReadNotes(const qe::hmi::CReadNotes& notes, const std::wstring& source)
{
    // With nothing to report, the designer gets no event and the output stays as it is.
    if (notes.Empty())
        return 0;
    // A local list keeps these notes apart from m_errors, whose entries and reading position are
    // not disturbed.
    CPageErrors list;
    list.SetErrTab(HmiErrTab, HmiErrTabCount);
    list.SetPageErrTab(HmiErrTab, HmiErrTabCount);
    notes.Report(list, source);
    SendMessageW(PGMEVT_OPENING, 0); // the designer shows its output
    list.GoTop();
    for (std::wstring text = list.GetNextErrorString(); !text.empty(); text = list.GetNextErrorString())
        OutputMessage(text + L"\n");
    // The number of notes is returned, not the number of lines printed.
    return notes.Notes().size();
}

void CPageManager::elemOverflowError(CPageCodeWnd* page)
{
    // The source reference ties the error to the page that is over its limit.
    CSourceRef ref;
    ref.SetPage(page);
    m_errors.AddError(2372, L'V', &ref, L"");
}

// Tests each page against the limits per kind and stops at the first page above one, so a failed
// check adds a single error. Text boxes and custom controls are not counted here.
bool CPageManager::CheckNumElemPerPage()
{
    // The limits belong to the target and not to a page, so they are fetched once before the loop.
    const int edits = m_targetDef.GetCtrlMax(L"EditBox"), statics = m_targetDef.GetCtrlMax(L"Static"),
              images = m_targetDef.GetCtrlMax(L"Image"), combos = m_targetDef.GetCtrlMax(L"ComboBox"),
              buttons = m_targetDef.GetCtrlMax(L"Button"), checks = m_targetDef.GetCtrlMax(L"CheckBox"),
              bars = m_targetDef.GetCtrlMax(L"Progress"), animations = m_targetDef.GetCtrlMax(L"Animation"),
              charts = m_targetDef.GetCtrlMax(L"Chart"), trends = m_targetDef.GetCtrlMax(L"Trend");
    for (CPageCodeObj* object : m_pageCode.m_pages) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        if (!page)
            continue;
        // Once one limit is exceeded, the remaining counts are skipped by the tests of over.
        bool over = Above(page->m_editList.GetCount(), edits);
        // The static list holds texts and images together: objects of kind PAGEOBJ_STRING count
        // against the Static limit, all others against the Image limit. The list is walked only if
        // at least one of the two limits is set.
        if (!over && (statics > 0 || images > 0))
            over = Above(CountKind(page->m_staticList, PAGEOBJ_STRING, true), statics) ||
                   Above(CountKind(page->m_staticList, PAGEOBJ_STRING, false), images);
        over = over || Above(page->m_comboBoxList.GetCount(), combos) ||
               Above(page->m_buttonList.GetCount(), buttons) || Above(page->m_checkBoxList.GetCount(), checks) ||
               Above(page->m_progressList.GetCount(), bars) || Above(page->m_animationList.GetCount(), animations);
        // The chart list is shared in the same way: what is not PAGEOBJ_CHART counts as a trend.
        if (!over && (charts > 0 || trends > 0))
            over = Above(CountKind(page->m_chartList, PAGEOBJ_CHART, true), charts) ||
                   Above(CountKind(page->m_chartList, PAGEOBJ_CHART, false), trends);
        if (over) {
            elemOverflowError(page);
            return false;
        }
    }
    return true;
}

// Tests the sum of a page's controls, where CheckNumElemPerPage looks at each kind. With a total
// of 50, a page of 20 edit boxes and 31 statics has 51 and fails, even if each kind is within its
// own limit.
bool CPageManager::CheckTotalNumElem()
{
    const int edits = m_targetDef.GetCtrlMax(L"EditBox"), total = m_targetDef.GetCtrlMax(L"TotalPerPage");
    for (CPageCodeObj* object : m_pageCode.m_pages) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        if (!page)
            continue;
        // Text boxes, custom controls and charts are not counted.
        const std::size_t count = page->m_editList.GetCount() + page->m_staticList.GetCount() +
                                  page->m_comboBoxList.GetCount() + page->m_buttonList.GetCount() +
                                  page->m_checkBoxList.GetCount() + page->m_progressList.GetCount() +
                                  page->m_animationList.GetCount();
        // Edit boxes have their own limit here as well, which holds even when no total is set.
        if (Above(page->m_editList.GetCount(), edits) || Above(count, total)) {
            elemOverflowError(page);
            return false;
        }
    }
    return true;
}

// Tells whether the named margin may take the value, without changing the frame set. The size
// tests come first; the controls are looked at only when the margins themselves fit the screen. A
// fault ends in a report in the output window and false.
bool CPageManager::TestResizeChildWnd(const wchar_t* dimension, int value)
{
    // A null name becomes an empty one, which matches no margin, so the current margins are
    // tested.
    const std::wstring name = dimension ? dimension : L"";
    const int W = m_screenWidth, H = m_screenHeight;
    ResizeFaultKind fault = ResizeFaultKind::None;
    std::vector<std::wstring> frameControls;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> pages;

    Margins margins = MarginsOf(m_pageCode.m_frameset);
    // Selects the control test. A growing margin takes room from the pages, so their controls are
    // checked; a shrinking one takes room from the frame, so the frame's own controls are checked.
    // An unknown name counts as not growing.
    bool grows = false;
    if (value < 0) {
        fault = ResizeFaultKind::Negative;
    } else {
        if (int* margin = margins.Named(name)) {
            // The value already in force is accepted at once, with no test and with the output
            // window left as it is.
            if (*margin == value)
                return true;
            grows = *margin < value;
            *margin = value;
        }
        // The client area must keep at least one pixel each way. On a screen 480 high, a top of
        // 200 allows a bottom of 279, while 280 makes 480 and counts as an overlap.
        if (margins.top >= H || margins.bottom >= H || margins.left >= W || margins.right >= W)
            fault = ResizeFaultKind::ExceedsScreen;
        else if (margins.top + margins.bottom >= H || margins.left + margins.right >= W)
            fault = ResizeFaultKind::OverlapsOpposite;
    }

    if (fault == ResizeFaultKind::None && grows) {
        const int clientWidth = W - margins.right - margins.left, clientHeight = H - margins.bottom - margins.top;
        // A margin changes the client area in one direction only, so only that edge of the
        // controls is compared.
        const bool vertical = name == L"TopDim" || name == L"BottomDim";
        for (CPageCodeObj* object : m_pageCode.m_pages) {
            if (!IsOrdinaryPage(object))
                continue;
            std::vector<std::wstring> cut;
            for (CPageCodeObj* control : DrawnControls(*static_cast<CPageCodeWnd*>(object))) {
                const qe::CRect rect = control->GetObjectRect();
                // The edge is compared with the size of the client area, without adding the
                // margin, so positions are taken as relative to the page. In a client height of
                // 400, a bottom of 399 fits and 400 is cut off.
                if (vertical ? rect.bottom >= clientHeight : rect.right >= clientWidth)
                    cut.push_back(control->m_name);
            }
            // Only pages that lose a control get into the report.
            if (!cut.empty())
                pages.emplace_back(object->m_name, std::move(cut));
        }
        if (!pages.empty())
            fault = ResizeFaultKind::PageControls;
    } else if (fault == ResizeFaultKind::None) {
        // This branch needs the designer window. Without one the answer is false, with a program
        // error in place of the report.
        if (!m_designer) {
            ProgramError(kSource, __LINE__, L"frame resize test without a designer window");
            return false;
        }
        // Each strip runs along the whole screen edge, so neighbours share a corner. On 640 by 480
        // with a right margin of 30, the right strip is 610, 0, 640, 480.
        const std::array<qe::CRect, 4> strips = {qe::CRect(0, 0, W, margins.top), qe::CRect(0, 0, margins.left, H),
                                                 qe::CRect(W - margins.right, 0, W, H),
                                                 qe::CRect(0, H - margins.bottom, W, H)};
        for (CPageCodeObj* control : DrawnControls(m_pageCode.m_frameset)) {
            const qe::CRect rect = control->GetObjectRect();
            bool inside = false;
            for (const qe::CRect& strip : strips) {
                // A control lies inside a strip if the intersection equals its own rectangle. With
                // a top margin of 50, a control from 10 to 60 is cut to 10 to 50 and does not
                // match. One strip must hold the whole control; being covered by two together is
                // not enough.
                const qe::CRect common = qe::CRect::Intersect(rect, strip);
                inside = inside || (common.left == rect.left && common.top == rect.top &&
                                    common.right == rect.right && common.bottom == rect.bottom);
            }
            if (!inside)
                frameControls.push_back(control->m_name);
        }
        if (!frameControls.empty())
            fault = ResizeFaultKind::FrameControls;
    }

    // Cleared on success too, so the report of an earlier attempt does not remain.
    if (m_outWindow)
        m_outWindow->Clear();
    if (fault == ResizeFaultKind::None)
        return true;
    std::wstring report = L"Frameset - resize error:\n";
    switch (fault) {
    case ResizeFaultKind::Negative:
        report += L"A frame cannot be assigned a negative size\n";
        break;
    case ResizeFaultKind::ExceedsScreen:
        report += L"The frame exceeds the size of the video\n";
        break;
    case ResizeFaultKind::OverlapsOpposite:
        report += L"The frame would overlap with the opposite one\n";
        break;
    case ResizeFaultKind::FrameControls:
        report += L"The following controls exceed the new size of the frame:\n";
        for (const std::wstring& control : frameControls)
            report += L"\t" + control + L"\n";
        break;
    case ResizeFaultKind::PageControls:
        report += L"The following pages contain controls exceeding the new client area:\n";
        for (const auto& [page, controls] : pages) {
            report += L"\tPage '" + page + L"':\n";
            for (const std::wstring& control : controls)
                report += L"\t\t" + control + L"\n";
        }
        break;
    case ResizeFaultKind::None:
        break;
    }
    // Without an output window the text is dropped, but the caller still gets false.
    if (m_outWindow)
        m_outWindow->AppendText(report + L"\n");
    return false;
}

// Sets a margin and lays the ordinary pages out in what is left. It does not test the value; that
// is the work of TestResizeChildWnd. Without store the pages move while the frame set keeps its
// old margins.
void CPageManager::ApplyResizeChildWnd(const wchar_t* dimension, int value, bool store)
{
    CPageCodeFrameset& frameset = m_pageCode.m_frameset;
    Margins margins = MarginsOf(frameset);
    if (int* margin = margins.Named(dimension ? dimension : L"")) {
        // An unchanged margin returns before the layout. An unknown name, in contrast, runs the
        // layout with the current margins.
        if (*margin == value)
            return;
        *margin = value;
        // All four can be written back, since the other three still hold what was read from the
        // frame set.
        if (store) {
            frameset.m_topMargin = margins.top;
            frameset.m_bottomMargin = margins.bottom;
            frameset.m_leftMargin = margins.left;
            frameset.m_rightMargin = margins.right;
        }
    }
    for (CPageCodeObj* object : m_pageCode.m_pages)
        if (IsOrdinaryPage(object)) {
            // On 640 by 480 with margins left 40, right 0, top 50 and bottom 30, a page starts at
            // 40, 50 and measures 600 by 400.
            object->m_x = margins.left;
            object->m_y = margins.top;
            object->m_width = m_screenWidth - margins.right - margins.left;
            object->m_height = m_screenHeight - margins.bottom - margins.top;
        }
}

// Removing means setting the four margins to 0, which spreads the ordinary pages over the whole
// screen. The frame set's controls are not deleted here.
bool CPageManager::RemoveFrameset()
{
    if (!GetFrameset()) {
        ProgramError(kSource, __LINE__, L"no frame set to remove");
        return false;
    }
    // Each call reads the margins again and so builds on the one before. A margin that is already
    // 0 is left out by the early return.
    for (const wchar_t* dimension : {L"TopDim", L"BottomDim", L"RightDim", L"LeftDim"})
        ApplyResizeChildWnd(dimension, 0, true);
    return true;
}
