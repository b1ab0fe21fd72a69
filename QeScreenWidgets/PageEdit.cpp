/*
 * Edits the properties of an edit box and paints a sample of what its format would show. A new
 * variable first yields its data type, limits and format, which are stored before the variable
 * itself. SetCodeObjData loads the members from the model and UpdateCodeObjData writes them back,
 * and both derive the type again when the variable is not an explicit parameter name. Draw asks
 * InitEditDisplay for the sample, which comes from an enumeration, a custom format or a printf
 * conversion. The page's change calls arrive in pairs, so that the box can follow the page's
 * colours.
 */
#include "QeScreenWidgets/PageEdit.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "QeBase/PrintfFormatParser.h"
#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageSet.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "QeScreenWidgets/ScreenWidgetsApp.h"
#include "QeTranslator/PlcType.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Text color", qe::VT_UI4, 8, 0, 0, nullptr, 19004},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Sel. foreground", qe::VT_UI4, 8, 0, 0, nullptr, 19047},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Number of chars", qe::VT_UI2, 1, 0, 0, nullptr, 19054},
    {1, L"Format", qe::VT_BSTR, 64, 0, 0, nullptr, 19115},
    {1, L"Alignment", qe::VT_BSTR, 4, 0, 0, nullptr, 19071},
    {1, L"Access", qe::VT_BSTR, 4, 0, 0, nullptr, 19057},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
    {1, L"Variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19112},
    {1, L"Data type", qe::VT_BSTR, 4, 0, 0, nullptr, 19030},
    {1, L"Low limit", qe::VT_BSTR, 64, 0, 1, nullptr, 19031},
    {1, L"High limit", qe::VT_BSTR, 64, 0, 1, nullptr, 19032},
    {1, L"Refresh", qe::VT_BSTR, 4, 0, 0, nullptr, 19072},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Selectable", qe::VT_BSTR, 64, 0, 1, nullptr, 19113},
    {1, L"Label", qe::VT_BSTR, 64, 0, 1, nullptr, 19117},
    {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},
    {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035},
    {2, L"OnClick", qe::VT_BSTR, 64, 0, 1, nullptr, 19114},
    {2, L"OnEnter", qe::VT_BSTR, 64, 0, 1, nullptr, 19118},
    {2, L"OnChange", qe::VT_BSTR, 64, 0, 1, nullptr, 19116},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19119},
};

// A sample is never longer than this, whatever the number of chars or a format's width say.
constexpr int kMaxSample = 1024;

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        if (qe::EqualsNoCase(name, key))
            return true;
    return false;
}

// A negative count gives an empty string, and PrintfSample relies on this when the decimals alone
// are wider than the field.
std::wstring Repeat(int count, wchar_t c)
{
    return std::wstring(std::size_t(std::clamp(count, 0, kMaxSample)), c);
}

// The sample of a printf conversion; nullopt when the format shows '#'.
std::optional<std::wstring> PrintfSample(const std::wstring& format, int n)
{
    // The last character decides the conversion. An empty format gets the null character, matches
    // no conversion and ends as an empty sample.
    const wchar_t kind = format.empty() ? L'\0' : format.back();
    const bool real = kind == L'f' || kind == L'g' || kind == L'G' || kind == L'e' || kind == L'E';
    const bool integer = kind == L'd' || kind == L'i' || kind == L'u';
    const bool hex = kind == L'x' || kind == L'X';
    if (kind == L's') {
        std::wstring letters;
        // The letters run a to z, then A to Z, then start again: position 25 is z, 26 is A and 52
        // is a.
        for (int i = 0; i < std::min(n, kMaxSample); ++i)
            letters += wchar_t(i % 52 < 26 ? L'a' + i % 52 : L'A' + i % 52 - 26);
        return letters;
    }
    // An unknown conversion gives an empty text, not nullopt, so the box stays blank where a
    // format that fails to parse shows '#'.
    if (!real && !integer && !hex)
        return std::wstring();
    CPrintfFormatParser parser;
    if (!parser.Parse(format))
        return std::nullopt;
    const bool widthGiven = parser.m_width >= 0;
    // Without a width the number of chars takes its place, and widthGiven remembers the difference
    // because the padding below depends on it. The cap keeps a huge width from building a huge
    // string.
    const int W = std::min(widthGiven ? parser.m_width : n, kMaxSample);
    const int p = std::min(std::max(parser.m_precision, 0), kMaxSample);
    const bool plus = parser.m_plusFlag, zero = parser.m_zeroFlag;
    const std::wstring decimals = p > 0 ? L"." + Repeat(p, L'0') : std::wstring();
    if (real) {
        // These are the cells taken by the point, the decimals and the sign; one more must be left
        // for a digit. "%07.2f" needs 3 of 7, so four zeros and ".00" give "0000.00". "%+4.2f"
        // needs all 4 and shows '#'.
        const int needed = (p > 0 ? p + 1 : 0) + (plus ? 1 : 0);
        if (W <= needed)
            return std::nullopt;
        return std::wstring(plus ? L"+" : L"") + (zero ? Repeat(W - needed, L'0') : std::wstring(L"0")) + decimals;
    }
    // Decimals are appended to integers as well. "%05.2d" keeps 5 - 3 = 2 leading zeros and shows
    // "00.00", while "%+5d" shows three blanks and "+0".
    if (integer) {
        std::wstring sample;
        // A sign and a digit need two cells; in a narrower field the sign is dropped and zeros
        // fill it.
        if (plus && W < 2)
            sample = Repeat(W, L'0');
        else if (zero)
            sample = std::wstring(plus ? L"+" : L"") + Repeat(W - (p > 0 ? p + 1 : 0), L'0');
        else if (!widthGiven)
            sample = plus ? L"+0" : L"0";
        else
            sample = plus ? Repeat(W - 2, L' ') + L"+0" : Repeat(W - 1, L' ') + L"0";
        return sample + decimals;
    }
    // Hexadecimal samples end in h or H, and that letter counts as one cell of the width: "%04x"
    // gives "000h", "%4x" gives two blanks and "0h", and "%x" gives "0h" if the box has at least
    // two chars.
    const wchar_t letter = kind == L'x' ? L'h' : L'H';
    if (W < 2)
        return Repeat(W, L'0');
    if (zero)
        return Repeat(W - 1, L'0') + letter;
    if (!widthGiven)
        return std::wstring(L"0") + letter;
    return Repeat(W - 2, L' ') + L"0" + letter;
}
} // namespace

// The selection starts with the two normal colours swapped: window colour for its text and window
// text colour behind it.
CPageEdit::CPageEdit()
    : CPageObjCells(5, L"Flat", 0), m_selForeColour(draw::kWindowColour), m_selBackColour(draw::kWindowTextColour),
      m_textColour(draw::kWindowTextColour), m_backColour(draw::kWindowColour),
      m_borderColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_EDIT;
    m_width = 25;
    m_height = 8;
    Initialize(long(std::size(kRows)), kRows);
}

CPageEdit::~CPageEdit() = default;

void CPageEdit::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Appearance", &m_appearance);
    Bind(L"Font", &m_font);
    Bind(L"Background color", &m_backColour);
    Bind(L"Text color", &m_textColour);
    Bind(L"Sel. background", &m_selBackColour);
    Bind(L"Sel. foreground", &m_selForeColour);
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Number of chars", &m_numChars);
    Bind(L"Format", &m_format);
    Bind(L"Alignment", &m_alignment);
    Bind(L"Access", &m_access);
    Bind(L"Selection order", &m_selectionOrder);
    Bind(L"Variable", &m_variable);
    Bind(L"Data type", &m_dataType);
    Bind(L"Low limit", &m_lowLimit);
    Bind(L"High limit", &m_highLimit);
    Bind(L"Refresh", &m_refresh);
    Bind(L"Visible", &m_visible);
    Bind(L"Selectable", &m_selectable);
    Bind(L"Label", &m_label);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
    // The table has no row for this event or the next. Their code still travels between model and
    // box through SetCodeObjData and UpdateCodeObjData.
    Bind(L"OnGotFocus", &m_onGotFocus);
    Bind(L"OnLostFocus", &m_onLostFocus);
    Bind(L"OnClick", &m_onClick);
    Bind(L"OnEnter", &m_onEnter);
    Bind(L"OnChange", &m_onChange);
}

std::wstring CPageEdit::GetContextHelpString()
{
    return L"PropertiesWndEdit";
}

bool CPageEdit::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageEdit::CanEditProperty(const std::wstring& name)
{
    // What is locked depends on where the variable gets its description. A set element supplies
    // all seven properties listed here, so they cannot be edited on the box; a plain variable
    // supplies its data type. A device parameter skips this block.
    if (!CDeviceContainer::IsNameOfParam(m_variable)) {
        if (CPageSet::IsNameOfSet(m_variable)) {
            if (IsOneOf(name, {L"Data type", L"Low limit", L"High limit", L"Format", L"Alignment", L"Selectable",
                               L"Visible"}))
                return false;
        } else if (IsOneOf(name, {L"Data type"})) {
            return false;
        }
    }
    // This applies to every kind of variable that got past the block above: limits can be edited
    // only with a model whose code version is at least 1.
    if (IsOneOf(name, {L"Low limit", L"High limit"}))
        return m_model && CPageCodeEdit::GetVersion() >= 1;
    return true;
}

bool CPageEdit::CanEditWhenBrowse(const std::wstring& name)
{
    return !qe::EqualsNoCase(name, L"Format");
}

bool CPageEdit::BrowseValue(const std::wstring& name, std::wstring& value)
{
    if (!m_view)
        return false;
    // UNDEF is the starting type and also what DeriveDataType answers for a variable it cannot
    // resolve, so an unknown name blocks the format dialog too.
    if (qe::EqualsNoCase(name, L"Format") && m_dataType == L"UNDEF") {
        ShowMessage(LoadTranslatedString(19048), MessageIcon::Exclamation);
        return false;
    }
    return m_view->BrowseValue(this, name, value);
}

bool CPageEdit::SetBase(const wchar_t* name, const std::wstring& value)
{
    // Going through this class's SetPropertyValue would fail here: CanEditProperty locks the
    // limits and format of a set element, which are the very values DeriveLimitsAndFormat has to
    // store.
    return CPageObj::SetPropertyValue(name, value);
}

std::wstring CPageEdit::DeriveDataType(const std::wstring& variable, bool applySetElement)
{
    std::wstring type;
    SetElemInfo info;
    // If the name has the form of a set but the view finds no such element, the lookup goes on to
    // GetVarType. Without a view the answer is UNDEF.
    if (m_view && CPageSet::IsNameOfSet(variable) && m_view->GetSetElemInfo(variable, info)) {
        type = info.type;
        // These go straight into the members, not through the property calls, and replace what the
        // box held. Callers that load the same members from elsewhere must do so before this call.
        if (applySetElement) {
            m_alignment = info.alignment;
            m_format = info.format;
            m_highLimit = info.maximum;
            m_lowLimit = info.minimum;
            m_selectable = info.selectable;
            m_visible = info.visible;
        }
    } else if (m_view) {
        type = m_view->GetVarType(variable);
    }
    return type.empty() ? L"UNDEF" : type;
}

bool CPageEdit::DeriveLimitsAndFormat(const std::wstring& variable, const std::wstring& dataType)
{
    std::wstring minimum, maximum, format;
    // The sources are tried from the most to the least specific: a device parameter, a set
    // element, then a default by data type. Each chain of && stops at the first refusal and leaves
    // the values before it stored.
    if (m_view && m_view->GetParamLimits(variable, minimum, maximum, format))
        return SetBase(L"Low limit", minimum) && SetBase(L"High limit", maximum) && SetBase(L"Format", format);
    SetElemLimits limits;
    if (m_view && CPageSet::IsNameOfSet(variable) && m_view->GetSetElemLimits(variable, limits))
        return SetBase(L"Low limit", limits.minimum) && SetBase(L"High limit", limits.maximum) &&
               SetBase(L"Format", limits.format) && SetBase(L"Alignment", limits.alignment) &&
               SetBase(L"Selectable", limits.selectable) && SetBase(L"Visible", limits.visible);
    // From here on only the format is set; the limits of a plain variable stay as they are. Type
    // 17 is the one HasStringVariable tests for, type 15 the one HasRealVariable tests for.
    if (dataType == CPlcType::GetTypeName(17))
        return SetBase(L"Format", L"%s");
    if (dataType == CPlcType::GetTypeName(15)) {
        const std::wstring real = CPageCodeEdit::GetRedefDefaultRealFormat();
        return SetBase(L"Format", real.empty() ? L"%f" : real);
    }
    return SetBase(L"Format", L"%d");
}

bool CPageEdit::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (!m_model) {
        ProgramError("PageEdit", 790);
        return false;
    }
    // The check uses the variable the box has now, not the new one.
    if (!CanEditProperty(name))
        return false;
    if (!qe::EqualsNoCase(name, L"Variable"))
        return CPageObjSelectable::SetPropertyValue(name, value);
    // The new variable is stored last, so a refusal on the way returns with the old name still in
    // m_variable.
    const std::wstring dataType = DeriveDataType(value, true);
    if (!SetBase(L"Data type", dataType) || !DeriveLimitsAndFormat(value, dataType))
        return false;
    return CPageObjSelectable::SetPropertyValue(name, value);
}

bool CPageEdit::HasRealVariable() const
{
    return m_dataType == CPlcType::GetTypeName(15);
}

bool CPageEdit::HasStringVariable() const
{
    return m_dataType == CPlcType::GetTypeName(17);
}

std::wstring CPageEdit::InitEditDisplay()
{
    const int n = std::clamp(m_numChars, 0, kMaxSample);
    std::wstring f = m_format;
    CPageCodeEdit::IsMetricFormat(f, f);
    bool hidden = false;
    // "%@" marks a hidden value. Removing the '@' leaves a normal format for the lookups below:
    // "%@5d" becomes "%5d", whose sample of four blanks and a zero is then covered by five '*'.
    if (f.rfind(L"%@", 0) == 0) {
        hidden = true;
        f.erase(1, 1);
    }
    std::optional<std::wstring> sample;
    std::wstring custom;
    // The enumeration is looked up first, so a format that names one does not reach the other two.
    // Without a view this lookup is skipped and a custom format gives an empty sample.
    if (CPageEnum* enumeration = m_view ? m_view->FindPagesEnum(f.c_str()) : nullptr) {
        sample = EnumSampleText(*m_view, *enumeration);
    } else if (CPageCodeEdit::IsCustomFormat(f, custom)) {
        sample = m_view ? m_view->GetCustomFormat(custom) : std::wstring();
    } else {
        sample = PrintfSample(f, n);
    }
    // Whichever source failed, the box is filled to its number of chars.
    if (!sample)
        return Repeat(n, L'#');
    if (hidden)
        std::fill(sample->begin(), sample->end(), L'*');
    return *sample;
}

bool CPageEdit::SetHeight(int)
{
    return false;
}

bool CPageEdit::SetWidth(int width)
{
    // LookUpFont has to come first, since m_fontObj is followed only if it succeeds. Without a
    // font the cell width passed on is 0.
    return SetCellSize(m_width, width, LookUpFont() ? m_fontObj->GetCharDim().first : 0, m_numChars,
                       L"Number of chars");
}

CRect CPageEdit::GetRect()
{
    return HitRect(AppearanceIdOf(m_appearance), m_borderPoints, false);
}

void CPageEdit::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const BoxInks inks = ViewInks(m_backColour, m_textColour, m_borderColour);
    // The value returned here must reach RestoreDC below, so that the box's drawing state does not
    // leak into the selection marks or later objects.
    const int saved = BeginBox(dc, m_appearanceId, inks, m_borderPoints);
    // The box paints the sample, not m_text. This value is what UpdateCodeObjData later writes to
    // the model's m_spareText.
    m_text = L"0";
    const std::wstring sample = InitEditDisplay();
    if (!sample.empty() && m_fontObj)
        draw::DrawTextCells(dc, m_fontObj, sample, m_alignment, m_rect.left, m_rect.right, m_rect.top, g.cx, g.cy,
                            inks.back, inks.text, inks.transparent);
    dc->RestoreDC(saved);
    if (!m_selected)
        return;
    // With this flag a red frame one pixel inside the box replaces the usual selection marks.
    if (m_selectFlag2) {
        CRect frame = m_rect;
        frame.DeflateRect(1, 1);
        dc->FrameRect(frame, qe::CBrush(qe::RGB(255, 0, 0)));
    } else {
        draw::DrawSelectionMarks(dc, m_rect, false);
    }
}

void CPageEdit::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* edit = dynamic_cast<CPageCodeEdit*>(model);
    if (!edit || model->m_kind != PAGEOBJ_EDIT)
        return;
    TakeGeometry(*edit, TakeName::WhenUnnamed);
    if (m_text.empty())
        m_text = edit->m_spareText;
    m_font = edit->m_font;
    m_label = edit->m_label;
    m_backColour = edit->m_backColour;
    m_textColour = edit->m_textColour;
    m_selBackColour = edit->m_selBackColour;
    m_selForeColour = edit->m_selTextColour;
    m_borderPoints = edit->m_borderWidth;
    m_borderColour = edit->m_borderColour;
    m_alignment = edit->m_align;
    m_numChars = edit->m_numChars;
    m_access = edit->m_access;
    m_variable = edit->m_variable;
    m_lowLimit = edit->m_minimum;
    m_highLimit = edit->m_maximum;
    m_refresh = edit->m_refresh;
    m_visible = edit->m_visible;
    m_selectable = edit->m_select;
    m_appearance = edit->m_style;
    m_selectionOrder = edit->m_tabOrder;
    // An explicit parameter name keeps the type and format stored in the model, as does a box
    // without a view. Otherwise the type is derived again.
    if (!m_view || m_view->IsExplicitNameOfParam(m_variable)) {
        m_dataType = edit->m_dataType;
        m_format = edit->m_format;
    } else {
        CPageEnum* enumeration = m_view->FindPagesEnum(edit->m_format.c_str());
        m_format = enumeration ? enumeration->GetName() : edit->m_format;
        // This must follow the assignments above: for a set element it overwrites the alignment,
        // limits, format, selectable and visible values just taken from the model.
        m_dataType = DeriveDataType(m_variable, true);
    }
    m_beforeUpdate = edit->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = edit->GetEventCode(L"AfterUpdate");
    m_onGotFocus = edit->GetEventCode(L"OnGotFocus");
    m_onLostFocus = edit->GetEventCode(L"OnLostFocus");
    m_onClick = edit->GetEventCode(L"OnClick");
    m_onEnter = edit->GetEventCode(L"OnEnter");
    m_onChange = edit->GetEventCode(L"OnChange");
    Update();
}

void CPageEdit::UpdateCodeObjData()
{
    auto* edit = dynamic_cast<CPageCodeEdit*>(m_model);
    if (!edit || m_model->m_kind != PAGEOBJ_EDIT)
        return;
    // Derived again before the copy, so that the model receives what the set element or variable
    // says now and not what it said when the box was loaded.
    if (m_view && !m_view->IsExplicitNameOfParam(m_variable))
        m_dataType = DeriveDataType(m_variable, true);
    GiveGeometry(*edit);
    edit->m_spareText = m_text;
    edit->m_font = m_font;
    edit->m_label = m_label;
    edit->m_backColour = m_backColour;
    edit->m_textColour = m_textColour;
    edit->m_selBackColour = m_selBackColour;
    edit->m_selTextColour = m_selForeColour;
    edit->m_borderWidth = m_borderPoints;
    edit->m_borderColour = m_borderColour;
    edit->m_align = m_alignment;
    edit->m_numChars = m_numChars;
    edit->m_access = m_access;
    edit->m_variable = m_variable;
    edit->m_dataType = m_dataType;
    edit->m_minimum = m_lowLimit;
    edit->m_maximum = m_highLimit;
    edit->m_refresh = m_refresh;
    edit->m_visible = m_visible;
    edit->m_select = m_selectable;
    edit->m_style = m_appearance;
    edit->m_tabOrder = m_selectionOrder;
    edit->m_format = m_format;
    WriteEventCode(*edit, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*edit, L"AfterUpdate", m_afterUpdate);
    WriteEventCode(*edit, L"OnGotFocus", m_onGotFocus);
    WriteEventCode(*edit, L"OnLostFocus", m_onLostFocus);
    WriteEventCode(*edit, L"OnClick", m_onClick);
    WriteEventCode(*edit, L"OnEnter", m_onEnter);
    WriteEventCode(*edit, L"OnChange", m_onChange);
}

void CPageEdit::PreParentChangeProperty(CPageObj* parent)
{
    // CPageFrame calls this before it writes its own changes to the model and ParentChangeProperty
    // afterwards; the second call needs what is remembered here.
    m_follower.Remember(parent);
}

void CPageEdit::ParentChangeProperty(CPageObj* parent)
{
    auto* edit = dynamic_cast<CPageCodeEdit*>(m_model);
    // The model is rewritten only if Follow reports a change, so a box that does not follow the
    // page is left alone.
    if (edit && m_follower.Follow(parent, edit->m_backColour, edit->m_textColour, m_backColour, m_textColour))
        UpdateCodeObjData();
}

} // namespace skevora
