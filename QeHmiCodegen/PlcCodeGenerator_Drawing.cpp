// The control drawing pass of the page blocks (which controls a draw, refresh or background pass writes,
// in which order), the page area, the code that closes a page, the external declarations of the
// variables a page uses and the instance declarations of the control kinds kept here.
#include <algorithm>
#include <cstdio>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageSet.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Turns the controls of a page into Structured Text drawing calls and supplies the page area,
// closing code and declarations that go with them. DrawControls drives the drawing: it sorts the
// controls, asks DrawRoleOf how each one may be written, filters with IsWrittenInPass and hands
// the rest to WriteDrawnControl. A ControlDrawing carries the client area from CalcPageArea and
// the last text attributes from one control to the next. The instance declarations go through
// DeclarationLine, which also records the instance with the generator, so asking for a declaration
// changes state.
constexpr const char* kSource = "PlcCodeGenerator";

// A flag text that names a variable rather than a constant.
bool IsVariable(const std::wstring& flag)
{
    // The comparison is exact, so an empty text or a lower-case "true" counts as a variable.
    return flag != L"TRUE" && flag != L"FALSE";
}

bool IsConstantFlag(const std::wstring& flag)
{
    return !IsVariable(flag);
}

// A text of 512 characters or more does not fit with its terminator and gives an empty string, so
// long pieces are better joined with + than passed through here.
template <typename... Args>
std::wstring Format(const wchar_t* format, Args... args)
{
    wchar_t buffer[512];
    const int length = std::swprintf(buffer, std::size(buffer), format, args...);
    return length < 0 ? std::wstring() : std::wstring(buffer, std::size_t(length));
}

} // namespace

// Has the form qsort expects: each argument points to an array element that is itself a control
// pointer, hence the double indirection. A null on either side compares as equal, and lower
// z-orders come first.
int CPlcCodeGenerator::CompareZOrder(const void* a, const void* b)
{
    if (!a || !b)
        return 0;
    const auto* first = *static_cast<CPageCodeObj* const*>(a);
    const auto* second = *static_cast<CPageCodeObj* const*>(b);
    if (!first || !second)
        return 0;
    return first->m_zOrder - second->m_zOrder;
}

// Right and bottom are inclusive: a page at x 10 with width 100 ends at 109.
qe::CRect CPlcCodeGenerator::PageOuterRect(const CPageCodeWnd* page)
{
    return qe::CRect(page->m_x, page->m_y, page->m_x + page->m_width - 1, page->m_y + page->m_height - 1);
}

// Works inward from the outer rectangle: it finds the border style, then the height of the title
// bar, then takes both off the client area. Static shapes are placed relative to the result, and
// the page block clears exactly this area first.
void CPlcCodeGenerator::CalcPageArea(const CPageCodeWnd* page, qe::CRect& outer, qe::CRect& client) const
{
    outer = PageOuterRect(page);
    // Style 3 stands for no border and takes nothing off the sides. A page with a border whose
    // style is not in the table falls back to style 0, as the flags for Video_InitPage do.
    int border = 3;
    if (page->m_border == L"Yes") {
        border = 0;
        if (m_borderStyles)
            if (auto it = m_borderStyles->find(page->m_style); it != m_borderStyles->end())
                border = it->second;
    }
    int title = 0;
    if (page->m_titleBar != L"No") {
        // The title font is looked for among the embedded fonts, then the imported ones, and last
        // as a font style whose default font is taken from m_fonts. Each step runs just when the
        // one before found nothing.
        const CPageObjFont* font = FindEmbeddedFont(m_titleFont);
        if (!font)
            font = FindImportedFont(m_titleFont);
        if (!font && m_fontStyles)
            if (const CFontStyle* style = m_fontStyles->GetItem(m_titleFont); style && m_fonts)
                if (auto it = m_fonts->find(style->GetDefaultFont()); it != m_fonts->end())
                    font = it->second;
        // A font 16 high gives a title of 26, or 20 with m_joyPad. The fallbacks 42 and 36 are
        // what a font 32 high would give.
        if (font)
            title = font->GetCharDim().second + (m_joyPad ? 4 : 10);
        else
            title = m_joyPad ? 36 : 42;
    }
    client = outer;
    auto shrink = [&client](int by) {
        client.left += by;
        client.top += by;
        client.right -= by;
        client.bottom -= by;
    };
    // For a page of 800 by 600 at 0, 0 with a title of 26, the client area starts at 1, 28 for
    // style 0, at 3, 31 for style 1, at 6, 33 for style 2 and at 0, 27 for style 3. Its right edge
    // is 798, 796, 793 and 799 in the same order.
    switch (border) {
    case 0:
        shrink(1);
        if (title > 0)
            client.top += title + 1;
        break;
    case 3:
        if (title > 0)
            client.top += title + 1;
        break;
    case 1:
        shrink(2);
        // With a title this style loses one more unit on each side, not just at the top, so its
        // client width depends on the title bar too.
        if (title >= 1) {
            shrink(1);
            client.top += title + 2;
        }
        break;
    case 2:
        shrink(4);
        if (title > 0)
            client.top += title + 1;
        shrink(2);
        break;
    // Any other style number from the table leaves the client area equal to the outer rectangle,
    // even with a title bar.
    default:
        break;
    }
}

// The split into static and dynamic works just with m_transparency set. Without it DrawControls
// ignores both wishes and writes its single pass, so calling this and DrawControls_DynamicOnly in
// turn would write the controls twice.
bool CPlcCodeGenerator::DrawControls_StaticOnly(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                                                const std::list<CPageTreeNode*>* covering, bool writeSwitch)
{
    return DrawControls(out, page, draw, background, covering, true, false, writeSwitch);
}

bool CPlcCodeGenerator::DrawControls_DynamicOnly(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                                                 const std::list<CPageTreeNode*>* covering, bool writeSwitch)
{
    return DrawControls(out, page, draw, background, covering, false, true, writeSwitch);
}

// With draw set it writes the first drawing, otherwise the refresh of controls that can change;
// background narrows the choice further by the covering pages. The text goes to out control by
// control, so after a failure out holds what was written up to and including the failing control.
bool CPlcCodeGenerator::DrawControls(std::wstring& out, CPageCodeWnd* page, bool draw, bool background,
                                     const std::list<CPageTreeNode*>* covering, bool staticWanted, bool dynamicWanted,
                                     bool writeSwitch)
{
    if (!page) {
        ProgramError(kSource, __LINE__, L"drawing without page");
        return false;
    }
    // With z-order a refresh writes nothing here and counts as success.
    if (!draw && m_zOrder)
        return true;
    // Lives for the whole call, across both passes, so that text attributes set for one label need
    // not be repeated for the next.
    ControlDrawing drawing;
    drawing.page = page;
    drawing.draw = draw;
    drawing.background = background;
    qe::CRect outer;
    CalcPageArea(page, outer, drawing.client);
    std::vector<CPageCodeImage*> rootImages;
    GetRootImages(page, rootImages);
    const std::vector<CPageCodeObj*> controls = ControlsInZOrder(*page);
    // With transparency, pass 0 takes the static controls and pass 1 the others, and the z-order
    // holds within each pass. Otherwise one pass writes both kinds in a single z-order.
    const int passes = m_transparency ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (m_transparency && ((pass == 0 && !staticWanted) || (pass == 1 && !dynamicWanted)))
            continue;
        if (draw)
            WriteDrawPassHeader(out, pass, writeSwitch);
        for (CPageCodeObj* control : controls) {
            const ControlDrawRole role = DrawRoleOf(*control, page, rootImages);
            if (role.skipped || !IsWrittenInPass(role, *control, drawing, covering, pass))
                continue;
            // Text is appended before the result is tested, so the partial output of a failing
            // control is kept.
            std::wstring text;
            const bool ok = WriteDrawnControl(*control, drawing, text);
            out += text;
            if (!ok)
                return false;
        }
    }
    return true;
}

// Gathers the lists of the page into one vector of borrowed pointers, leaving out null entries.
// The list order matters for ties: a button and an edit at z-order 1 and a static at 2 come out as
// button, edit, static.
std::vector<CPageCodeObj*> CPlcCodeGenerator::ControlsInZOrder(const CPageCodeWnd& page)
{
    std::vector<CPageCodeObj*> controls;
    for (const CPageCodeObjList* list :
         {&page.m_staticList, &page.m_buttonList, &page.m_checkBoxList, &page.m_chartList, &page.m_customControlList,
          &page.m_progressList, &page.m_textboxList, &page.m_comboBoxList, &page.m_editList, &page.m_animationList})
        for (CPageCodeObj* control : *list)
            if (control)
                controls.push_back(control);
    // Controls of equal ZORDER keep the order of their lists.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const CPageCodeObj* a, const CPageCodeObj* b) { return a->m_zOrder < b->m_zOrder; });
    return controls;
}

// The switch statement is left out when the caller draws a second page within the same phase, as
// the frame section does after the page section. The comment line is written either way, and
// without transparency there is no switch at all.
void CPlcCodeGenerator::WriteDrawPassHeader(std::wstring& out, int pass, bool writeSwitch) const
{
    const std::wstring& indent = Indent();
    if (!m_transparency) {
        out += L"\n" + indent + L"(* *** DRAW CONTROLS *** *)\n";
    } else if (pass == 0) {
        out += L"\n" + indent + L"(* *** DRAW STATIC CONTROLS *** *)\n";
        if (writeSwitch)
            out += indent + L"res := Video_DrawStaticControls( TRUE );\n";
    } else {
        out += L"\n" + indent + L"(* *** DRAW NON STATIC CONTROLS *** *)\n";
        if (writeSwitch)
            out += indent + L"res := Video_DrawStaticControls( FALSE );\n";
    }
}

// Decides from the kind and its flag texts whether a control is left out, which pass it belongs
// to, whether a refresh touches it, and which of its texts may name page variables. What a case
// does not set keeps the default of ControlDrawRole. The entries in locals point into the control
// itself, so a role must not outlive it.
CPlcCodeGenerator::ControlDrawRole CPlcCodeGenerator::DrawRoleOf(CPageCodeObj& control, CPageCodeWnd* page,
                                                                 const std::vector<CPageCodeImage*>& rootImages)
{
    ControlDrawRole role;
    switch (control.m_kind) {
    case PAGEOBJ_EDIT: {
        auto& edit = static_cast<CPageCodeEdit&>(control);
        // An edit with visible TRUE and refresh FALSE still takes part in a refresh when it shows
        // a device parameter and the edit version is 2 or higher.
        role.refreshed = IsVariable(edit.m_visible) || edit.m_refresh != L"FALSE" ||
                         (CPageCodeEdit::GetVersion() >= 2 && CDeviceContainer::IsNameOfParam(edit.m_variable));
        role.locals = {&edit.m_visible, &edit.m_refresh, &edit.m_variable};
        break;
    }
    case PAGEOBJ_STRING: {
        auto& label = static_cast<CPageCodeString&>(control);
        // A label is static when nothing about it can change at run time. Visible TRUE with
        // refresh and select FALSE gives pass 0; putting a variable name in one of the three, or
        // the name of a set in the text, moves it to pass 1.
        role.pass = (!CPageSet::IsNameOfSet(label.m_text) && IsConstantFlag(label.m_visible) &&
                     IsConstantFlag(label.m_refresh) && IsConstantFlag(label.m_select) && !m_zOrder)
                        ? 0
                        : 1;
        // Labels of version 0 ignore their refresh flag, so for them just a variable visibility
        // leads to a refresh.
        role.refreshed =
            IsVariable(label.m_visible) || (CPageCodeString::GetVersion() >= 1 && label.m_refresh != L"FALSE");
        role.locals = {&label.m_visible, &label.m_refresh};
        break;
    }
    case PAGEOBJ_BUTTON: {
        auto& button = static_cast<CPageCodeButton&>(control);
        role.refreshed = IsVariable(button.m_visible) || button.m_select != L"FALSE";
        role.locals = {&button.m_visible, &button.m_select};
        break;
    }
    case PAGEOBJ_IMAGE: {
        auto& image = static_cast<CPageCodeImage&>(control);
        // Only the images of the page itself: the others are drawn by the image that holds them.
        role.skipped = std::find(rootImages.begin(), rootImages.end(), &image) == rootImages.end();
        // A docking image goes to the dynamic pass even when its visibility is constant.
        role.pass = (IsConstantFlag(image.m_visible) && image.m_position != L"Docking" && !m_zOrder) ? 0 : 1;
        // Unlike the other kinds, an image with a constant TRUE is refreshed as well; just a
        // constant FALSE keeps it out.
        role.refreshed = image.m_visible != L"FALSE";
        role.locals = {&image.m_visible};
        break;
    }
    case PAGEOBJ_LINE:
    case PAGEOBJ_RECT:
        // With z-order, lines and rectangles join the dynamic pass, since drawing them in the
        // static pass would put them below controls they should cover.
        role.pass = m_zOrder ? 1 : 0;
        role.refreshed = m_zOrder;
        break;
    case PAGEOBJ_ANIMATION: {
        auto& animation = static_cast<CPageCodeAnimation&>(control);
        role.skipped = animation.m_visible == L"FALSE";
        role.locals = {&animation.m_visible};
        break;
    }
    case PAGEOBJ_TEXTBOX: {
        auto& box = static_cast<CPageCodeTextBox&>(control);
        role.refreshed = IsVariable(box.m_visible) || box.m_refresh != L"FALSE";
        role.locals = {&box.m_visible, &box.m_refresh};
        break;
    }
    case PAGEOBJ_PROGRESS: {
        auto& bar = static_cast<CPageCodeProgress&>(control);
        // A bar that never changes is written only by the versions that read a variable of their own.
        role.skipped = IsConstantFlag(bar.m_visible) && bar.m_refresh == L"FALSE" &&
                       !(CPageCodeProgress::GetVersion() >= 2 && !isLocalVar(bar.m_variable, page));
        // The limits count too: a bar whose minimum or maximum is a variable of the page is left
        // out of the background pass.
        role.locals = {&bar.m_visible, &bar.m_refresh, &bar.m_variable, &bar.m_minimum, &bar.m_maximum};
        break;
    }
    case PAGEOBJ_CHECKBOX: {
        auto& box = static_cast<CPageCodeCheckBox&>(control);
        role.refreshed = IsVariable(box.m_visible) || box.m_refresh != L"FALSE" ||
                         (CPageCodeCheckBox::GetVersion() >= 2 && CDeviceContainer::IsNameOfParam(box.m_variable));
        role.locals = {&box.m_variable, &box.m_visible, &box.m_select};
        break;
    }
    case PAGEOBJ_COMBOBOX: {
        auto& box = static_cast<CPageCodeComboBox&>(control);
        // From version 2 on, a box bound to a variable that is not local to the page is refreshed
        // even when its flags are constant.
        role.refreshed = IsVariable(box.m_visible) || box.m_refresh != L"FALSE" ||
                         (CPageCodeComboBox::GetVersion() >= 2 && !isLocalVar(box.m_variable, page));
        role.locals = {&box.m_variable, &box.m_visible, &box.m_select};
        break;
    }
    case PAGEOBJ_CUSTOM:
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND:
        break;
    // An unknown kind is left out silently, so a new kind needs a case here as well as in
    // WriteDrawnControl.
    default:
        role.skipped = true;
        break;
    }
    return role;
}

// The tests run from cheap to costly: the pass, then the refresh, then for the background the
// overlap and the page variables. The caller has to test role.skipped itself.
bool CPlcCodeGenerator::IsWrittenInPass(const ControlDrawRole& role, const CPageCodeObj& control,
                                        const ControlDrawing& drawing, const std::list<CPageTreeNode*>* covering,
                                        int pass)
{
    // The pass is compared just with transparency; in the single pass of the other mode a role of
    // 1 must not be filtered out.
    if (m_transparency && role.pass != pass)
        return false;
    if (!drawing.draw && !role.refreshed)
        return false;
    if (!drawing.background)
        return true;
    // In the background a control under a covering page, or one showing the page's own variables, is left out.
    if (overlapWithPages(drawing.page, &control, covering))
        return false;
    for (const std::wstring* local : role.locals)
        if (isLocalVar(*local, drawing.page))
            return false;
    return true;
}

// Passes the control to the writer of its kind, and the writer's false result ends the whole
// drawing. The static casts trust m_kind, so kind and class of a control must agree.
bool CPlcCodeGenerator::WriteDrawnControl(CPageCodeObj& control, ControlDrawing& drawing, std::wstring& text)
{
    CPageCodeWnd* page = drawing.page;
    const bool draw = drawing.draw;
    const bool background = drawing.background;
    switch (control.m_kind) {
    case PAGEOBJ_EDIT:
        return WriteEdit(page, static_cast<CPageCodeEdit*>(&control), draw, background, text);
    case PAGEOBJ_STRING: {
        // Version 0 labels take colours and font from statements written ahead of them, so these
        // come before WriteStatic. A label that is constantly invisible needs none.
        auto* label = static_cast<CPageCodeString*>(&control);
        if (draw && CPageCodeString::GetVersion() == 0 && label->m_visible != L"FALSE")
            WriteStaticTextAttributes(*label, drawing, text);
        // The third argument is 1 for drawing and 2 for refreshing, as for lines and rectangles
        // below.
        return WriteStatic(page, label, draw ? 1 : 2, text);
    }
    case PAGEOBJ_BUTTON:
        return WriteButton(page, static_cast<CPageCodeButton*>(&control), draw, text);
    case PAGEOBJ_IMAGE: {
        auto* image = static_cast<CPageCodeImage*>(&control);
        return draw ? GenImages(image, page, 1, text) : RefrBitmap(page, image, text, background);
    }
    case PAGEOBJ_LINE:
    case PAGEOBJ_RECT:
        // With z-order, lines and rectangles have writers of their own that also handle a refresh.
        // Without it they are plain calls at drawing time, and a refresh writes nothing for them.
        if (m_zOrder)
            return control.m_kind == PAGEOBJ_LINE
                       ? WriteLine(page, static_cast<CPageCodeLine*>(&control), draw ? 1 : 2, text)
                       : WriteRect(page, static_cast<CPageCodeRect*>(&control), draw ? 1 : 2, text);
        if (draw)
            WritePlainShape(control, drawing.client, text);
        return true;
    case PAGEOBJ_CUSTOM:
        return WriteCustom(page, static_cast<CPageCodeCustomCtrl*>(&control), draw, text);
    case PAGEOBJ_ANIMATION:
        return WriteAnimation(page, static_cast<CPageCodeAnimation*>(&control), draw, text);
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND:
        return WriteChart(page, static_cast<CPageCodeChart*>(&control), draw, text);
    case PAGEOBJ_TEXTBOX:
        return WriteTextBox(page, static_cast<CPageCodeTextBox*>(&control), draw, background, text);
    case PAGEOBJ_PROGRESS:
        return WriteProgressBar(page, static_cast<CPageCodeProgress*>(&control), draw, background, text);
    case PAGEOBJ_CHECKBOX:
        return WriteCheckBox(page, static_cast<CPageCodeCheckBox*>(&control), draw, background, text);
    case PAGEOBJ_COMBOBOX:
        return WriteComboBox(page, static_cast<CPageCodeComboBox*>(&control), draw, background, text);
    default:
        return true;
    }
}

void CPlcCodeGenerator::WriteStaticTextAttributes(const CPageCodeString& label, ControlDrawing& drawing,
                                                  std::wstring& text) const
{
    const std::wstring& indent = Indent();
    // Colours are written just when one of the pair differs from the last label's, so three labels
    // in a row with equal colours share one Video_SetColors statement.
    if (label.m_textColour != drawing.lastColour || label.m_backColour != drawing.lastBackColour) {
        text += Format(L"%lsres := Video_SetColors( %d, %d, 0, 0 );\n", indent.c_str(), int(label.m_textColour),
                       int(label.m_backColour));
        drawing.lastColour = label.m_textColour;
        drawing.lastBackColour = label.m_backColour;
    }
    if (label.m_font != drawing.lastFont) {
        if (label.m_visible == L"TRUE")
            text += indent + L"res := Video_SetFont( ?" + label.m_font + L" );\n";
        drawing.lastFont = label.m_font;
    }
}

// Shape coordinates are relative to the client area. With the client's left edge at 3, a rectangle
// at x 10 with width 20 runs from 13 to 32, as the right edge is inclusive. The casts make the
// arguments fit %u and %d, which swprintf cannot check.
void CPlcCodeGenerator::WritePlainShape(const CPageCodeObj& control, const qe::CRect& client, std::wstring& text)
{
    const std::wstring& indent = Indent();
    const unsigned x0 = unsigned(client.left), y0 = unsigned(client.top);
    if (control.m_kind == PAGEOBJ_LINE) {
        const auto& line = static_cast<const CPageCodeLine&>(control);
        text +=
            Format(L"%lsres := Video_Line( %u, %u, %u, %u, %u, %d );\n", indent.c_str(), x0 + line.m_x, y0 + line.m_y,
                   x0 + line.m_x2, y0 + line.m_y2, unsigned(line.m_borderWidth), int(line.m_borderColour));
        return;
    }
    const auto& rect = static_cast<const CPageCodeRect&>(control);
    text += Format(L"%lsres := Video_Rectangle( %u, %u, %u, %u, %u, %ls, %d, %d );\n", indent.c_str(), x0 + rect.m_x,
                   y0 + rect.m_y, x0 + rect.m_x + rect.m_width - 1, y0 + rect.m_y + rect.m_height - 1,
                   unsigned(rect.m_borderWidth), rect.m_transparent.c_str(), int(rect.m_borderColour),
                   int(rect.m_fillColour));
}

// Custom controls are closed first, then charts and trends, and the system is told of the closing
// last. A page without such controls writes just the notification, and that depends on
// m_pageNotify.
void CPlcCodeGenerator::ClosePageCode(CPageCodeWnd* page, std::wstring& out)
{
    if (!page)
        return;
    const std::wstring& indent = Indent();
    // The mode is assigned before the instance is called, because the call is what acts on it.
    auto closeEvent = [&](const CPageCodeObj* control) {
        out += indent + L"fb" + page->m_name + control->m_name + L".accMode := kACS_CLOSE;\n";
        out += indent + L"fb" + page->m_name + control->m_name + L"();\n";
    };
    if (!page->m_customControlList.IsEmpty()) {
        // The whole list is checked before the first line is written, so a wrong entry is reported
        // with out still unchanged.
        for (const CPageCodeObj* control : page->m_customControlList)
            if (!control || control->m_kind != PAGEOBJ_CUSTOM) {
                ProgramError(kSource, __LINE__, L"not a custom control in the custom control list");
                return;
            }
        out += indent + L"(* Custom controls close events\t*)\n";
        for (const CPageCodeObj* control : page->m_customControlList)
            closeEvent(control);
        out += indent + L"(* End of custom controls close events\t*)\n";
    }
    auto isChart = [](const CPageCodeObj* object) {
        return object && (object->m_kind == PAGEOBJ_CHART || object->m_kind == PAGEOBJ_TREND);
    };
    // The lock depends on the first entry of the chart list and the unlock on the last. They stay
    // paired as long as both entries are charts or trends, or neither is.
    if (isChart(page->m_chartList.GetHead())) {
        out += indent + L"(* Charts close events\t*)\n\n";
        out += indent + L"(* Locking the video *)\n";
        out += indent + L"res := Video_Lock( res );\n\n";
    }
    for (const CPageCodeObj* control : page->m_chartList)
        if (isChart(control))
            closeEvent(control);
    if (isChart(page->m_chartList.GetTail())) {
        out += L"\n" + indent + L"(* Unlocking the video *)\n";
        out += indent + L"res := Video_Unlock( res );\n\n";
        out += indent + L"(* End of charts close events\t*)\n";
    }
    if (m_pageNotify) {
        out += indent + L"(* Notify close event to system *)\n";
        out += indent + L"res := Video_EvNotify( kEV_WM_CLOSEPAGE, ?'" + page->m_name + L"', 0 );\n";
    }
}

// Leaves in out one declaration line, or nothing when the variable is unknown or already declared,
// so callers can append it without a test. A variable of the page wins over a global one.
void CPlcCodeGenerator::DeclareExternal(const std::wstring& variable, CPageCodeWnd* page,
                                        std::vector<std::wstring>& declared, std::wstring& out)
{
    out.clear();
    std::wstring name;
    CPlcVar* var = nullptr;
    // Page variables are declared under the page's name: Speed on the page Main becomes
    // Main_Speed. That keeps it apart from a global Speed, and both can be declared in one block.
    if (page) {
        var = FindVar(variable, page, kVarPage, false);
        if (var)
            name = page->m_name + L"_" + var->GetName();
    }
    if (name.empty()) {
        var = FindVar(variable, page, kVarAllGlobals, false);
        if (!var)
            return;
        name = var->GetName();
    }
    // The final name is compared, not the text passed in, so entries placed in the list by hand
    // must already be in that form.
    if (std::find(declared.begin(), declared.end(), name) != declared.end())
        return;
    // A copy named as it is made is no rename: a rename would make every name index rebuild at its next lookup.
    CPlcVar copy(*var);
    copy.NameCopy(name);
    // The class is changed on the copy, so the variable in the project keeps its own class.
    copy.SetClass(VARCLASS_EXTERNAL);
    out = Indent() + copy.GetAddressString(true) + L";\n";
    declared.push_back(name);
}

// ---- instance declarations ----

namespace {

// Gives null both for a null control and for one without instance data; the declaration methods
// answer either with an empty string.
const CPlcGeneratorData* DataOf(const CPageCodeObj* control)
{
    return control ? static_cast<const CPlcGeneratorData*>(control->GetCodeGenData()) : nullptr;
}

// Version 2 of Button gives Button02. Version 0 gives the bare name where plainAtZero is set, as
// for Button, and a numbered one where it is not, as for Line00.
std::wstring Versioned(const wchar_t* base, int version, bool plainAtZero)
{
    if (plainAtZero && version == 0)
        return base;
    return Format(L"%ls%02u", base, unsigned(version));
}

} // namespace

namespace {

// "%s%s : %s%s;\n" with the instance's initialisation list in inline declaration mode; the instance is
// recorded among the generated globals.
std::wstring DeclarationLine(CPlcCodeGenerator& generator, const CPlcGeneratorData& data, const std::wstring& type,
                             bool inlineMode)
{
    const std::wstring line = CPlcCodeGenerator::Indent() + data.GetInstanceName() + L" : " + type +
                              (inlineMode ? data.GetInitList() : std::wstring()) + L";\n";
    // The type is recorded without the initialisation list, even when the line itself carries it.
    generator.AddGeneratedGlobalVar(data.GetInstanceName(), type, 0);
    return line;
}

} // namespace

// Like the other declaration methods below, returns an empty string without recording anything
// when the control has no instance data.
std::wstring CPlcCodeGenerator::AnimationDeclaration(const CPageCodeAnimation* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Animation", CPageCodeAnimation::GetVersion(), true),
                           m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::ButtonDeclaration(const CPageCodeButton* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Button", CPageCodeButton::GetVersion(), true),
                           m_inlineDeclaration);
}

// The kind decides first: a trend is always of type Trend, whatever the chart version. A chart
// gives Chart at version 0 and Chart02 at version 2, while version 1 yields no declaration and
// records no instance.
std::wstring CPlcCodeGenerator::ChartAndTrendDeclaration(const CPageCodeChart* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    std::wstring type;
    if (control->m_kind == PAGEOBJ_TREND)
        type = L"Trend";
    else if (CPageCodeChart::GetVersion() == 1)
        return {};
    else
        type = Versioned(L"Chart", CPageCodeChart::GetVersion(), true);
    return DeclarationLine(*this, *data, type, m_inlineDeclaration);
}

// The type is numbered from version 0 on, so the first one is CheckBox00.
std::wstring CPlcCodeGenerator::CheckBoxDeclaration(const CPageCodeCheckBox* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"CheckBox", CPageCodeCheckBox::GetVersion(), false),
                           m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::ComboBoxDeclaration(const CPageCodeComboBox* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"ComboBox", CPageCodeComboBox::GetVersion(), false),
                           m_inlineDeclaration);
}

// The type name is fixed and carries no version.
std::wstring CPlcCodeGenerator::CustomDeclaration(const CPageCodeCustomCtrl* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, L"CustomCtrl", m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::EditDeclaration(const CPageCodeEdit* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"EditBox", CPageCodeEdit::GetVersion(), true), m_inlineDeclaration);
}

namespace {

// The declaration of a kind whose missing instance data is an internal fault (reported) or, for text boxes
// and progress bars, silently nothing.
const CPlcGeneratorData* RequiredDataOf(const CPageCodeObj* control, bool reportMissing, int line)
{
    // The line number comes from the caller, so the report points at the declaration method
    // concerned and not at this helper.
    const CPlcGeneratorData* data = DataOf(control);
    if (!data && reportMissing)
        ProgramError(kSource, line, L"control without instance data");
    return data;
}

} // namespace

// Missing instance data is reported here, but the caller still gets just an empty string and no
// failure result.
std::wstring CPlcCodeGenerator::StaticDeclaration(const CPageCodeString* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, true, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Static", CPageCodeString::GetVersion(), true),
                           m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::ImageDeclaration(const CPageCodeImage* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, true, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Image", CPageCodeImage::GetVersion(), true), m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::LineDeclaration(const CPageCodeLine* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, true, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Line", CPageCodeLine::GetVersion(), false), m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::RectDeclaration(const CPageCodeRect* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, true, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Rect", CPageCodeRect::GetVersion(), false), m_inlineDeclaration);
}

// Passes false for reportMissing, so a bar without instance data is left out without a report;
// text boxes do the same.
std::wstring CPlcCodeGenerator::ProgressDeclaration(const CPageCodeProgress* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, false, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, Versioned(L"Progress", CPageCodeProgress::GetVersion(), true),
                           m_inlineDeclaration);
}

std::wstring CPlcCodeGenerator::TextBoxDeclaration(const CPageCodeTextBox* control)
{
    const CPlcGeneratorData* data = RequiredDataOf(control, false, __LINE__);
    if (!data)
        return {};
    return DeclarationLine(*this, *data, L"TextBox", m_inlineDeclaration);
}
