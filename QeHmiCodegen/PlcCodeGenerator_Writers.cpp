// The control writers: the statements that drive one control's runtime instance in the drawing block
// (draw pass), the refresh block (refresh pass) and the background refresh (redraw pass), and the image
// queries of the drawing pass.
#include <cstdio>
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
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
#include "QeHmiModel/PageCodeWnd.h"

namespace {

// Turns page controls into statements of the generated program, appended to the text the caller
// passes in. A writer typically names the control's runtime instance, sets its access mode, calls
// it, and puts the code of the BeforeUpdate and AfterUpdate events around the call. The draw flag
// or mode picks the draw sequence, the background flag the redraw sequence; otherwise the refresh
// form is written, which may stand under an IF. Indentation is state shared through
// CPlcCodeGenerator, so the order of opening and closing blocks decides the layout of what
// follows. Fixed texts and docked images can bypass the instance and be printed directly. The last
// two methods resolve which images lie behind others.
constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kInvalidParameters = 2350;
// Reported by the progress bar and the text box when no scope knows their refresh variable; a
// static text reports kInvalidRefresh for its own lookup.
constexpr int kMissingVariable = 2308;
constexpr int kInvalidRefresh = 2348;

// The comparison is exact: an empty text or "true" is no flag and would be taken for a variable
// name.
bool IsFlag(const std::wstring& text)
{
    return text == L"TRUE" || text == L"FALSE";
}

// The statements of one control: its instance name and the indentation prefix of the moment.
struct Instance {
    // Page name and control name together, so that equal control names on two pages stay apart:
    // control "Edit1" of page "Main" gives "fbMainEdit1".
    std::wstring name;
    // A reference to the caller's text: event code appended to the same string between two calls
    // of this object lands in the right order.
    std::wstring& out;
    // Reads both names at once, so page and control must not be null; writers that accept null
    // test for it before they construct an Instance.
    Instance(const CPageCodeWnd* page, const CPageCodeObj* control, std::wstring& text)
        : name(L"fb" + page->m_name + control->m_name), out(text)
    {
    }
    // The indentation is asked for at each statement, not stored, so a line written after Open()
    // is already one level deeper.
    void Line(const std::wstring& statement) { out += CPlcCodeGenerator::Indent() + statement + L"\n"; }
    void Mode(const wchar_t* mode) { Line(name + L".accMode := " + mode + L";"); }
    void Call() { Line(name + L"();"); }
    // INIT, call, PRINT.
    void Draw()
    {
        Mode(L"kACS_INIT");
        Call();
        // Only the mode is assigned here, without a second call: it takes effect at the instance's
        // next call, which a later pass makes.
        Mode(L"kACS_PRINT");
    }
    // PRINT, call.
    void Redraw()
    {
        Mode(L"kACS_PRINT");
        Call();
    }
    // The read-write guard's condition, without "IF" and "THEN".
    std::wstring Guard(bool waiting) const
    {
        // For "fbMainEdit1" with waiting set, the result is "fbMainEdit1.accMode <> kACS_MODIFY
        // AND fbMainEdit1.accMode <> kACS_WAITING". It holds only ANDs, so a caller can append a
        // further AND term without parentheses.
        std::wstring test = name + L".accMode <> kACS_MODIFY";
        if (waiting)
            test += L" AND " + name + L".accMode <> kACS_WAITING";
        return test;
    }
    // Needs a matching Close(): the deeper indentation is shared by everything generated
    // afterwards, not only by this instance.
    void Open(const std::wstring& condition)
    {
        Line(L"IF " + condition + L" THEN");
        CPlcCodeGenerator::IndentIn();
    }
    void Close()
    {
        // The level is taken back first, so that END_IF lines up with its IF.
        CPlcCodeGenerator::IndentOut();
        Line(L"END_IF;");
    }
};

} // namespace

// Fails only when the event's code cannot be obtained, and then leaves out unchanged. An event
// with empty code is a success that adds nothing, not even a blank line.
bool CPlcCodeGenerator::AppendEventCode(const std::wstring& eventName, const CPageCodeObj* object, CPageCodeWnd* page,
                                        std::wstring& out)
{
    std::wstring code;
    if (!EventProcedureCode(eventName, object, page, code))
        return false;
    if (!code.empty())
        out += Indent() + IndentedCode(code) + L"\n";
    return true;
}

// Indents the lines after the first; the caller puts the prefix before the first one. With a
// prefix of two blanks, "a;\nb;" becomes "a;\n  b;", and AppendEventCode completes it to "  a;\n
// b;\n".
std::wstring CPlcCodeGenerator::IndentedCode(const std::wstring& code)
{
    std::wstring indented;
    for (wchar_t c : code) {
        indented += c;
        if (c == L'\n')
            indented += Indent();
    }
    return indented;
}

namespace {

// The draw sequence in the draw pass, the call alone otherwise; false for a missing page or control.
bool DrawOrCall(const CPageCodeWnd* page, const CPageCodeObj* control, bool draw, std::wstring& out)
{
    // Must come before the Instance, whose constructor reads the names of both.
    if (!page || !control)
        return false;
    Instance instance(page, control, out);
    if (draw)
        instance.Draw();
    else
        instance.Call();
    return true;
}

} // namespace

bool CPlcCodeGenerator::WriteButton(CPageCodeWnd* page, CPageCodeButton* button, bool draw, std::wstring& out)
{
    return DrawOrCall(page, button, draw, out);
}

// Only mode 1 is the draw pass here; any other value gives the plain call.
bool CPlcCodeGenerator::WriteLine(CPageCodeWnd* page, CPageCodeLine* line, int mode, std::wstring& out)
{
    return DrawOrCall(page, line, mode == 1, out);
}

bool CPlcCodeGenerator::WriteRect(CPageCodeWnd* page, CPageCodeRect* rect, int mode, std::wstring& out)
{
    return DrawOrCall(page, rect, mode == 1, out);
}

// Draw wins over background when both are set. Page and box must not be null, as the instance name
// is built from them without a test.
bool CPlcCodeGenerator::WriteCheckBox(CPageCodeWnd* page, CPageCodeCheckBox* box, bool draw, bool background,
                                      std::wstring& out)
{
    Instance instance(page, box, out);
    if (draw)
        instance.Draw();
    else if (background)
        instance.Redraw();
    else
        instance.Call();
    return true;
}

bool CPlcCodeGenerator::WriteComboBox(CPageCodeWnd* page, CPageCodeComboBox* box, bool draw, bool background,
                                      std::wstring& out)
{
    Instance instance(page, box, out);
    if (draw) {
        instance.Draw();
    } else if (background) {
        // The redraw is written without the read-write guard, so it reaches the instance even
        // while its mode is kACS_MODIFY.
        instance.Redraw();
    } else if (box->m_access == L"RW") {
        instance.Open(instance.Guard(m_waiting));
        instance.Call();
        instance.Close();
    } else {
        instance.Call();
    }
    return true;
}

bool CPlcCodeGenerator::WriteEdit(CPageCodeWnd* page, CPageCodeEdit* edit, bool draw, bool background, std::wstring& out)
{
    Instance instance(page, edit, out);
    // Only the refresh pass of a read-write field is guarded; drawing and redrawing must happen
    // whatever mode the instance is in.
    const bool guarded = !draw && !background && edit->m_access == L"RW";
    if (guarded)
        instance.Open(instance.Guard(m_waiting));
    // Lies inside the guard together with AfterUpdate, so the event code does not run in a cycle
    // where the call itself is skipped.
    if (!AppendEventCode(L"BeforeUpdate", edit, page, out))
        return false;
    if (draw)
        instance.Draw();
    else if (background)
        instance.Redraw();
    else
        instance.Call();
    if (!AppendEventCode(L"AfterUpdate", edit, page, out))
        return false;
    if (guarded)
        instance.Close();
    return true;
}

bool CPlcCodeGenerator::WriteAnimation(CPageCodeWnd* page, CPageCodeAnimation* animation, bool draw, std::wstring& out)
{
    Instance instance(page, animation, out);
    if (!AppendEventCode(L"BeforeUpdate", animation, page, out))
        return false;
    if (draw)
        instance.Draw();
    else
        instance.Call();
    // In the draw pass this code follows the assignment of kACS_PRINT, so it already finds the
    // instance in the mode of the next call.
    return AppendEventCode(L"AfterUpdate", animation, page, out);
}

bool CPlcCodeGenerator::WriteCustom(CPageCodeWnd* page, CPageCodeCustomCtrl* control, bool draw, std::wstring& out)
{
    if (!control || !page)
        return false;
    Instance instance(page, control, out);
    // Set before the BeforeUpdate code, and PRINT only after the AfterUpdate code: in the draw
    // pass both events see the instance in INIT, unlike those of an edit field or an animation.
    if (draw)
        instance.Mode(L"kACS_INIT");
    if (!AppendEventCode(L"BeforeUpdate", control, page, out))
        return false;
    instance.Call();
    if (!AppendEventCode(L"AfterUpdate", control, page, out))
        return false;
    if (draw)
        instance.Mode(L"kACS_PRINT");
    return true;
}

bool CPlcCodeGenerator::WriteStatic(CPageCodeWnd* page, CPageCodeString* text, int mode, std::wstring& out)
{
    if (!page || !text)
        return false;
    // Copies, because parameter names are replaced by their temporary variables below and the
    // control itself must keep its own settings.
    std::wstring visible = text->m_visible;
    std::wstring refresh = text->m_refresh;
    for (std::wstring* flag : {&visible, &refresh})
        if (CDeviceContainer::IsNameOfParam(*flag)) {
            // The lookup fills these four as well; only the returned variable name is needed here.
            std::wstring type, device, address, subAddress;
            const std::wstring variable = GetParameterTempVariable(*flag, type, device, address, subAddress);
            if (variable.empty()) {
                AddError(kInvalidParameters, page, text, *flag);
                return false;
            }
            *flag = variable;
        }
    // A permanently hidden text produces nothing at all, not even its event code. Parameters have
    // been resolved by now, so an invalid one is reported even then.
    if (visible == L"FALSE")
        return true;
    if (!AppendEventCode(L"BeforeUpdate", text, page, out))
        return false;

    Instance instance(page, text, out);
    const int version = CPageCodeString::GetVersion();
    // Below version 1 a text that is always visible needs no instance in the draw pass: one print
    // statement replaces INIT, call and PRINT.
    const bool printedDirectly = mode == 1 && visible == L"TRUE" && version < 1;
    if (printedDirectly) {
        // Control positions are relative to the page: a page at x 10 with a text at x 25 prints at
        // 35.
        const int x = page->m_x + text->m_x;
        const int y = page->m_y + text->m_y;
        const std::wstring position = L", " + std::to_wstring(x) + L", " + std::to_wstring(y) + L" );";
        int index = -1;
        if (IsResourceString(text->m_text, index)) {
            instance.Line(L"res := Video_PrintResStr( ks" + text->m_text + position);
        } else {
            // The text stands in a literal: its quotes and escapes are written as escapes.
            std::wstring literal = ReplaceInvalidChars(text->m_text);
            // Escaping has to come first. The text "$é" becomes "$$é" and then "$$$C3$A9", a
            // dollar sign and two bytes. The other way round, "$$C3$A9" would pass as already
            // escaped and lose the first byte.
            if (m_unicode)
                literal = GetPlcMultiByteString(literal);
            instance.Line(L"res := Video_PrintStr( '" + literal + L"'" + position);
        }
    } else if (mode == 1) {
        instance.Mode(L"kACS_INIT");
    }

    // An empty refresh means no refresh; left empty, it would fail IsFlag and be looked up as a
    // variable.
    if (refresh.empty())
        refresh = L"FALSE";
    bool opened = false;
    // TRUE needs no condition and FALSE gets no call, so only a variable opens an IF, and only
    // from version 1 on and outside the draw pass.
    if (mode != 1 && version >= 1 && !IsFlag(refresh)) {
        std::wstring name, hmiType;
        if (!GetVariableNameAndType(refresh, page, name, hmiType, false)) {
            AddError(kInvalidRefresh, page, text, refresh);
            return false;
        }
        // The blank before the line end is the block's own.
        instance.Line(L"IF " + name + L" THEN ");
        IndentIn();
        opened = true;
    }
    // Below version 1 the call is left out only after direct printing, and the refresh setting
    // plays no part. From version 1 on, the draw pass always calls, while the other passes call
    // only when refresh is not FALSE: version 0 with FALSE still refreshes, version 1 does not.
    if (version < 1 ? !printedDirectly : (mode == 1 || refresh != L"FALSE"))
        instance.Call();
    if (opened)
        instance.Close();
    // FALSE has returned above, so this covers exactly the drawn texts that were not printed
    // directly, the same ones that got INIT before the call.
    if (mode == 1 && (!IsFlag(visible) || (visible == L"TRUE" && version >= 1)))
        instance.Mode(L"kACS_PRINT");
    return AppendEventCode(L"AfterUpdate", text, page, out);
}

namespace {

// The variable a refresh text names, with the page's prefix when it is one of the page's own; false when
// no scope knows it.
bool RefreshVariable(CPlcCodeGenerator& generator, CPageCodeWnd* page, const std::wstring& refresh,
                     std::wstring& variable)
{
    // The page is searched first, so its own variable wins over one of the same name elsewhere:
    // "bUpd" of page "Main" gives "Main_bUpd". When neither search succeeds, variable stays as it
    // was.
    if (generator.FindVar(refresh, page, CPlcCodeGenerator::kVarPage, true))
        variable = page->m_name + L"_" + refresh;
    else if (generator.FindVar(refresh, page, CPlcCodeGenerator::kVarAll, true))
        variable = refresh;
    else
        return false;
    return true;
}

// The refresh or redraw statements of a progress bar or a text box, under the condition when there is one:
// the events around the call (PRINT first when redrawing) and the reset of the refresh variable.
bool RefreshedCall(CPlcCodeGenerator& generator, CPageCodeWnd* page, const CPageCodeObj* control,
                   const std::wstring& condition, const std::wstring& variable, bool background, std::wstring& out)
{
    Instance instance(page, control, out);
    // An empty condition means an unconditional call, written without an IF.
    if (!condition.empty())
        instance.Open(condition);
    if (!generator.AppendEventCode(L"BeforeUpdate", control, page, out))
        return false;
    if (background)
        instance.Mode(L"kACS_PRINT");
    instance.Call();
    // The reset stands inside the IF, so a request is cleared only when it was served. It also
    // precedes the AfterUpdate code, which can therefore set the variable again to ask for another
    // refresh.
    if (!variable.empty())
        instance.Line(variable + L" := FALSE;");
    if (!generator.AppendEventCode(L"AfterUpdate", control, page, out))
        return false;
    if (!condition.empty())
        instance.Close();
    return true;
}

} // namespace

bool CPlcCodeGenerator::WriteProgressBar(CPageCodeWnd* page, CPageCodeProgress* bar, bool draw, bool background,
                                         std::wstring& out)
{
    Instance instance(page, bar, out);
    if (draw) {
        if (!AppendEventCode(L"BeforeUpdate", bar, page, out))
            return false;
        instance.Mode(L"kACS_INIT");
        instance.Call();
        // With a fixed FALSE the later passes write no call for the bar, so no print mode is
        // prepared.
        if (bar->m_refresh != L"FALSE")
            instance.Mode(L"kACS_PRINT");
        return AppendEventCode(L"AfterUpdate", bar, page, out);
    }
    std::wstring refresh = bar->m_refresh;
    if (CDeviceContainer::IsNameOfParam(refresh)) {
        std::wstring type, device, address, subAddress;
        refresh = GetParameterTempVariable(refresh, type, device, address, subAddress);
    }
    if (refresh == L"FALSE")
        return true;
    // Stays empty for TRUE, which makes the call below unconditional and leaves out the reset.
    std::wstring variable;
    if (refresh != L"TRUE" && !RefreshVariable(*this, page, refresh, variable)) {
        AddError(kMissingVariable, page, bar, refresh);
        return false;
    }
    // The variable is both the condition and what is reset: "bUpd" of page "Main" gives IF
    // Main_bUpd THEN, the call, Main_bUpd := FALSE; and END_IF.
    return RefreshedCall(*this, page, bar, variable, variable, background, out);
}

bool CPlcCodeGenerator::WriteTextBox(CPageCodeWnd* page, CPageCodeTextBox* box, bool draw, bool background,
                                     std::wstring& out)
{
    Instance instance(page, box, out);
    if (draw) {
        if (!AppendEventCode(L"BeforeUpdate", box, page, out))
            return false;
        instance.Draw();
        return AppendEventCode(L"AfterUpdate", box, page, out);
    }
    std::wstring refresh = box->m_refresh;
    if (CDeviceContainer::IsNameOfParam(refresh)) {
        std::wstring type, device, address, subAddress;
        const std::wstring variable = GetParameterTempVariable(refresh, type, device, address, subAddress);
        // A parameter without a temporary variable stops here with its own error, before the empty
        // name could reach the scope search.
        if (variable.empty()) {
            AddError(kInvalidParameters, page, box, refresh);
            return false;
        }
        refresh = variable;
    }
    if (refresh == L"FALSE")
        return true;
    std::wstring variable;
    if (refresh != L"TRUE" && !RefreshVariable(*this, page, refresh, variable)) {
        AddError(kMissingVariable, page, box, refresh);
        return false;
    }
    // The read-write guard (refresh pass only) and the refresh variable make one condition.
    const bool guarded = !background && box->m_access == L"RW";
    std::wstring condition;
    if (guarded)
        condition = instance.Guard(m_waiting);
    // A read-write box "Box1" on page "Main" gets "fbMainBox1.accMode <> kACS_MODIFY AND
    // Main_bUpd" when waiting is off. While the guard blocks the call, the reset is skipped too,
    // so the request stays pending until the mode changes.
    if (!variable.empty())
        condition += (condition.empty() ? L"" : L" AND ") + variable;
    return RefreshedCall(*this, page, box, condition, variable, background, out);
}

bool CPlcCodeGenerator::WriteChart(CPageCodeWnd* page, CPageCodeChart* chart, bool draw, std::wstring& out)
{
    if (!page || !chart)
        return false;
    // A fixed FALSE for refresh silences only the later passes; the chart is still drawn once.
    if (chart->m_visible == L"FALSE" || (!draw && chart->m_refresh == L"FALSE"))
        return true;
    Instance instance(page, chart, out);
    const std::wstring& refresh = chart->m_refresh;
    // An empty text, "*" and TRUE all mean refreshing without a condition.
    const bool conditional = !refresh.empty() && refresh != L"*" && refresh != L"TRUE";
    bool opened = false;
    if (!draw) {
        if (conditional) {
            std::wstring variable = refresh;
            // An indexed refresh variable is tested at element 0, whatever index it carries.
            if (HasVariableIdx(variable.c_str())) {
                std::wstring base, index;
                ExtractIdx(variable, base, index);
                variable = base + L"[0]";
            }
            // The search uses the text as configured, the prefix goes before the rewritten name. A
            // name the page does not know is used as it stands, without an error.
            if (FindVar(refresh, page, kVarPage, true))
                variable = page->m_name + L"_" + variable;
            instance.Open(variable);
            opened = true;
        }
        instance.Mode(L"kACS_PRINT");
    } else if (chart->m_kind == PAGEOBJ_TREND) {
        // A trend takes two calls in the draw pass: one to open it here, then the common call
        // below, already in print mode.
        instance.Mode(L"kACS_OPEN");
        instance.Call();
        instance.Mode(L"kACS_PRINT");
    } else {
        instance.Mode(L"kACS_INIT");
    }
    if (!AppendEventCode(L"BeforeUpdate", chart, page, out))
        return false;
    instance.Call();
    if (!AppendEventCode(L"AfterUpdate", chart, page, out))
        return false;
    if (opened)
        instance.Close();
    // Moves the other charts from INIT to PRINT for their next call; for a trend it repeats the
    // mode already set.
    if (draw && refresh != L"FALSE")
        instance.Mode(L"kACS_PRINT");
    return true;
}

bool CPlcCodeGenerator::WriteImage(CPageCodeWnd* page, CPageCodeImage* image, int mode, std::wstring& out)
{
    if (!page || !image)
        return false;
    std::wstring visible = image->m_visible;
    if (CDeviceContainer::IsNameOfParam(visible)) {
        std::wstring type, device, address, subAddress;
        visible = GetParameterTempVariable(visible, type, device, address, subAddress);
    }
    if (visible == L"FALSE")
        return true;
    Instance instance(page, image, out);
    // A docked image that is always visible, with no z-order in force, is printed by direct
    // statements and has no use for its instance.
    if (visible == L"TRUE" && image->m_position == L"Docking" && !m_zOrder) {
        // Nothing was set up in an instance on this path, so there is nothing to delete or query.
        if (mode == kACS_DELETE || mode == kACS_QUERY || mode == kACS_BCKQUERY)
            return true;
        const int x1 = page->m_x + image->m_x;
        const int y1 = page->m_y + image->m_y;
        // The corners are inclusive: x1 of 10 and a width of 100 give x2 of 109.
        const int x2 = x1 + image->m_width - 1;
        const int y2 = y1 + image->m_height - 1;
        // Stays 0 when there is no style table or the style is not in it; the border is then drawn
        // only if it has a width.
        int style = 0;
        if (m_borderStyles)
            if (auto it = m_borderStyles->find(image->m_style); it != m_borderStyles->end())
                style = it->second;
        if (style != 0 || image->m_borderWidth != 0) {
            // Enough for the fixed text and seven 32-bit numbers of up to 11 characters each,
            // about 117 characters in all.
            wchar_t line[160];
            std::swprintf(line, std::size(line), L"res := Video_DrawBorder( %d, %d, %d, %d, %d, %d, %d );", style, x1,
                          y1, x2, y2, int(image->m_borderWidth), int(image->m_borderColour));
            instance.Line(line);
        }
        // An image without bitmap ("*") has nothing to print but its border.
        if (image->m_bitmap.empty() || image->m_bitmap == L"*")
            return true;
        // The target setting decides between a quoted name and a bare identifier: "?'Logo'" or
        // "?Logo".
        const std::wstring bitmap = HasToGenerateBitmapOnTarget() ? L"'" + image->m_bitmap + L"'" : image->m_bitmap;
        instance.Line(L"res := Video_PrintBitmap( ?" + bitmap + L", " + std::to_wstring(x1) + L", " +
                      std::to_wstring(y1) + L" );");
        return true;
    }
    const wchar_t* access = nullptr;
    switch (mode) {
    case kACS_INIT:
        access = L"kACS_INIT";
        break;
    case kACS_PRINT:
        access = L"kACS_PRINT";
        break;
    case kACS_DELETE:
        access = L"kACS_DELETE";
        break;
    case kACS_QUERY:
        access = L"kACS_QUERY";
        break;
    case kACS_BCKQUERY:
        access = L"kACS_BCKQUERY";
        break;
    default:
        // A mode without a case here writes nothing and counts as success.
        return true;
    }
    // The mode travels as a call argument, so no separate assignment comes before it as with the
    // other controls.
    instance.Line(instance.name + L"( accMode := " + access + L" );");
    return true;
}

// Finds the image on the same page that this one names as its background. The result points to the
// page's own object, not to a copy; null means that no image of that name is in the static list.
CPageCodeImage* CPlcCodeGenerator::GetBckImage(CPageCodeImage* image, CPageCodeWnd* page) const
{
    if (!image || !page)
        return nullptr;
    for (CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_IMAGE && object->m_name == image->m_backImage)
            return static_cast<CPageCodeImage*>(object);
    return nullptr;
}

// Collects the images that no other image of the page names as its background, in list order. If A
// names B and B names C, only A is a root. The result is cleared first, so a null page gives an
// empty list.
void CPlcCodeGenerator::GetRootImages(CPageCodeWnd* page, std::vector<CPageCodeImage*>& images) const
{
    images.clear();
    if (!page)
        return;
    for (CPageCodeObj* object : page->m_staticList) {
        if (!object || object->m_kind != PAGEOBJ_IMAGE)
            continue;
        bool isBackground = false;
        // The image itself is left out of the comparison, so naming itself as background does not
        // cost it its place as a root. Two images that name each other are both dropped.
        for (CPageCodeObj* other : page->m_staticList)
            if (other && other != object && other->m_kind == PAGEOBJ_IMAGE &&
                static_cast<CPageCodeImage*>(other)->m_backImage == object->m_name)
                isBackground = true;
        if (!isBackground)
            images.push_back(static_cast<CPageCodeImage*>(object));
    }
}
