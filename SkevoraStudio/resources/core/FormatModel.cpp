/*
 * Turns a display format text into check marks and digit counts and back again, for integers,
 * reals and chart X labels. Open tries the named formats (custom, enumeration or time) and
 * otherwise strips the metric and password marks and parses the printf conversion. Click runs
 * ApplyRules, which enables controls from the check marks so that conflicting options cannot be
 * ticked together. Ok empties the format and rebuilds it from the marks; when it returns false a
 * message has been shown and the format stays empty.
 */
#include "SkevoraStudio/resources/core/FormatModel.h"

#include <algorithm>

#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {

// A control that was never set counts as unchecked, so clearing m_checks resets all the boxes at
// once.
bool CFormatModel::Checked(int control) const
{
    const auto it = m_checks.find(control);
    return it != m_checks.end() && it->second;
}

// The result tells whether the text is a custom format, even if its name is not in the list; the
// selection is then -1. Without custom names the box and its list are hidden instead.
bool CFormatModel::OpenCustom(const std::wstring& text)
{
    std::wstring name;
    const bool custom = CPageCodeEdit::IsCustomFormat(text, name);
    SetChecked(IDC_CUSTOM, custom);
    if (m_customNames.empty()) {
        m_states.Show(IDC_CUSTOM, false);
        m_states.Show(IDC_CUSTOM_LIST, false);
    } else if (custom) {
        const auto it = std::find(m_customNames.begin(), m_customNames.end(), name);
        selectedCustom = it == m_customNames.end() ? -1 : int(it - m_customNames.begin());
    }
    return custom;
}

// Strips the outer marks and ticks their boxes, leaving a bare conversion for the parser: "%@d"
// becomes "%d" with Password set. When password is false the "%@" stays in the text.
std::wstring CFormatModel::Unwrap(std::wstring text, bool password)
{
    std::wstring inner;
    if (CPageCodeEdit::IsMetricFormat(text, inner)) {
        SetChecked(IDC_METRIC, true);
        text = inner;
    }
    // The marker is the "@" right after the conversion's "%".
    if (const std::size_t at = text.find(L"%@"); password && at != std::wstring::npos) {
        text.erase(at + 1, 1);
        SetChecked(IDC_PASSWORD, true);
    }
    return text;
}

// The width covers the sign, integer digits, decimal point and decimals. For "%+8.2f" that is 8 -
// 2 - 1 = 5, less one for the sign, so 4 integer digits and 2 decimals. Both counts are kept at 1
// or more even when their box is off, so the edit fields hold a usable number once ticked.
void CFormatModel::ReadConversion(const CPrintfFormatParser& parser)
{
    const int width = parser.m_width;
    const int precision = parser.m_precision;
    SetChecked(IDC_INTEGERS, width > 0);
    SetChecked(IDC_DECIMALS, precision > 0);
    integerDigits = std::max(1, precision >= 0 ? width - precision - 1 : width);
    decimalDigits = std::max(1, precision);
    SetChecked(IDC_SIGN, parser.m_plusFlag);
    SetChecked(IDC_ZEROES, parser.m_zeroFlag);
    // The sign takes a place of the width.
    if (parser.m_plusFlag && integerDigits != 1)
        --integerDigits;
}

// The number is judged only while the Decimals box is ticked; otherwise it is not used and any
// value passes. The upper limit itself is allowed.
bool CFormatModel::CheckDecimals(CDialogUser& user) const
{
    if (!Checked(IDC_DECIMALS) || (decimalDigits >= 1 && decimalDigits <= kMaxDecimals))
        return true;
    user.MessageBox(FormatResourceText(IDS_INVALID_DECIMALS, decimalDigits), kMbOk | kMbIconWarning);
    return false;
}

bool CFormatModel::SetConversion(CPrintfFormatParser& parser, wchar_t conversion, CDialogUser& user) const
{
    if (!CheckDecimals(user))
        return false;
    parser.m_conversion = conversion;
    // The flags must be set before SetWidth runs, since it reads the plus flag to add a place for
    // the sign.
    parser.m_zeroFlag = Checked(IDC_ZEROES);
    parser.m_plusFlag = Checked(IDC_SIGN);
    return SetWidth(parser, user);
}

// An index of -1 or one past the end gives an empty text, so a list without a selection yields an
// empty format.
std::wstring CFormatModel::Entry(const std::vector<std::wstring>& entries, int index)
{
    return index >= 0 && index < int(entries.size()) ? entries[std::size_t(index)] : std::wstring();
}

// The reverse of ReadConversion: 4 integer digits and 2 decimals give 4 + 2 + 1 = 7, and the sign
// makes it 8, with precision 2. A box that is off leaves its part at -1, meaning not given.
bool CFormatModel::SetWidth(CPrintfFormatParser& parser, CDialogUser& user) const
{
    const bool integers = Checked(IDC_INTEGERS), decimals = Checked(IDC_DECIMALS);
    parser.m_width = -1;
    parser.m_precision = -1;
    if (integers)
        parser.m_width = integerDigits + (decimals ? decimalDigits + 1 : 0);
    if (decimals)
        parser.m_precision = decimalDigits;
    if (parser.m_plusFlag && parser.m_width > 0)
        ++parser.m_width;
    // Tested after the sign's place was added, so the sign can push a width over the limit. The
    // limit itself is already refused, and without Integers there is no width to test.
    if (integers && !(integerDigits > 0 && parser.m_width < kMaxWidth)) {
        user.MessageBox(FormatResourceText(IDS_INVALID_INTEGERS, integerDigits), kMbOk | kMbIconWarning);
        return false;
    }
    return true;
}

// Puts back what Unwrap took off: "%d" becomes "%@d" for a password, "%8.2f" becomes "[%8.2f]um"
// for metric. A password takes precedence, and the metric wrapping is then left out.
std::wstring CFormatModel::Wrap(const std::wstring& conversion) const
{
    const bool password = Checked(IDC_PASSWORD);
    std::wstring text = conversion;
    if (password) {
        // After the "%" of the conversion, not of a literal "%%" before it.
        CPrintfFormatParser parser;
        const std::size_t at = parser.Parse(text) ? parser.m_prefix.size() : text.find(L'%');
        if (at != std::wstring::npos)
            text.insert(at + 1, 1, L'@');
    }
    if (Checked(IDC_METRIC) && !password)
        text = L"[" + text + L"]um";
    return text;
}

std::wstring CFormatModel::CustomFormat() const
{
    if (selectedCustom < 0 || selectedCustom >= int(m_customNames.size()))
        return {};
    return L"CF:" + m_customNames[std::size_t(selectedCustom)];
}

void CFormatModel::SelectFirstCustom()
{
    if (!m_customNames.empty())
        selectedCustom = 0;
}

// ---- integers

void CIntFormatModel::Open()
{
    m_checks.clear();
    SetChecked(IDC_ENUMERATIVE, m_enumerationOnly);
    // An exact match with an enumeration decides before any parsing, because such a text need not
    // be a printf conversion.
    for (std::size_t i = 0; i < m_enumerations.size(); ++i)
        if (m_enumerations[i] == format) {
            selectedEnumeration = int(i);
            SetChecked(IDC_ENUMERATIVE, true);
            break;
        }
    // Called for an enumeration too, since it also hides the custom controls when there are no
    // names.
    const bool custom = OpenCustom(format);
    if (!Checked(IDC_ENUMERATIVE) && !custom) {
        const std::wstring text = Unwrap(format, true);
        CPrintfFormatParser parser;
        if (!text.empty() && !parser.Parse(text)) {
            // Unreadable: the initial settings, every control enabled.
            m_checks.clear();
            return;
        }
        if (!text.empty()) {
            ReadConversion(parser);
            SetChecked(IDC_HEX_UPPER, parser.m_conversion == L'X');
            SetChecked(IDC_HEX_LOWER, parser.m_conversion == L'x');
        }
    }
    ApplyRules();
}

// Changes only what is enabled, never a check mark, so the user has to untick one option before a
// conflicting one becomes available. With Decimals ticked, for example, both hex boxes are
// disabled, and with a hex box ticked Decimals and Sign are.
void CIntFormatModel::ApplyRules()
{
    const bool integers = Checked(IDC_INTEGERS), decimals = Checked(IDC_DECIMALS);
    const bool upper = Checked(IDC_HEX_UPPER), lower = Checked(IDC_HEX_LOWER), hex = upper || lower;
    const bool password = Checked(IDC_PASSWORD), enumerative = Checked(IDC_ENUMERATIVE), custom = Checked(IDC_CUSTOM);
    const bool plain = !enumerative && !password && !custom;
    m_states.Enable(IDC_INTEGER_DIGITS, integers);
    m_states.Enable(IDC_DECIMAL_DIGITS, decimals);
    m_states.Enable(IDC_INTEGERS, plain);
    m_states.Enable(IDC_DECIMALS, plain && !hex);
    m_states.Enable(IDC_SIGN, plain && !hex);
    m_states.Enable(IDC_ZEROES, plain);
    m_states.Enable(IDC_METRIC, plain);
    m_states.Enable(IDC_HEX_LOWER, plain && !decimals && !upper);
    m_states.Enable(IDC_HEX_UPPER, plain && !decimals && !lower);
    // Password is not among its own conditions, as the box must stay enabled to be unticked again.
    // The same holds for the enumeration and custom boxes below.
    m_states.Enable(IDC_PASSWORD, !integers && !decimals && !enumerative && !hex && !custom);
    // With only enumerations allowed, Open has ticked this box and it is disabled here, so the
    // user cannot leave that mode.
    m_states.Enable(IDC_ENUMERATIVE, !integers && !decimals && !hex && !password && !custom &&
                                         !m_enumerations.empty() && !m_enumerationOnly);
    m_states.Enable(IDC_CUSTOM,
                    !enumerative && !password && !integers && !decimals && !hex && !m_customNames.empty());
    m_states.Enable(IDC_ENUM_LIST, enumerative);
    m_states.Enable(IDC_CUSTOM_LIST, custom && !m_customNames.empty());
}

// Expects the new check mark to be set already. Ticking a list's box selects its first entry, so
// Ok has something to take even if the user never touches the list.
void CIntFormatModel::Click(int control)
{
    if (control == IDC_ENUMERATIVE && Checked(IDC_ENUMERATIVE) && !m_enumerations.empty())
        selectedEnumeration = 0;
    if (control == IDC_CUSTOM && Checked(IDC_CUSTOM))
        SelectFirstCustom();
    ApplyRules();
}

bool CIntFormatModel::Ok(CDialogUser& user)
{
    format.clear();
    if (Checked(IDC_ENUMERATIVE)) {
        format = Entry(m_enumerations, selectedEnumeration);
        return true;
    }
    if (Checked(IDC_CUSTOM)) {
        format = CustomFormat();
        return true;
    }
    CPrintfFormatParser parser; // a fresh conversion: nothing of the opening text survives
    if (!SetConversion(parser, L'd', user))
        return false;
    // Applied after SetConversion, which prepared a decimal conversion. Four digits with Zeroes
    // and upper-case hex end as width 4, zero flag and "X"; sign and precision have no place
    // there.
    if (Checked(IDC_HEX_UPPER) || Checked(IDC_HEX_LOWER)) {
        parser.m_plusFlag = false;
        parser.m_conversion = Checked(IDC_HEX_UPPER) ? L'X' : L'x';
        parser.m_precision = -1;
    }
    // Only the bare conversion is kept, which Wrap then marks: "%d" is written as "%@d".
    if (Checked(IDC_PASSWORD)) {
        parser.m_plusFlag = parser.m_zeroFlag = false;
        parser.m_width = parser.m_precision = -1;
    }
    format = Wrap(parser.BuildFormatString());
    return true;
}

// ---- reals

void CRealFormatModel::Open()
{
    m_checks.clear();
    if (!OpenCustom(format)) {
        const std::wstring text = Unwrap(format, true);
        // Parsed into the member, not a local: Ok builds on the same parser, so parts of the
        // opening text that it does not overwrite carry over into the new format.
        if (!text.empty() && !m_parser.Parse(text)) {
            m_checks.clear();
            return;
        }
        if (!text.empty()) {
            ReadConversion(m_parser);
            SetChecked(IDC_AUTO_DECIMALS, m_parser.m_autoDecimals);
        }
    }
    ApplyRules();
}

// Automatic and fixed decimals disable each other. Password is open only while none of the other
// options is ticked, while Custom is blocked only by Integers, Decimals and Password.
void CRealFormatModel::ApplyRules()
{
    const bool integers = Checked(IDC_INTEGERS), decimals = Checked(IDC_DECIMALS);
    const bool password = Checked(IDC_PASSWORD), custom = Checked(IDC_CUSTOM), automatic = Checked(IDC_AUTO_DECIMALS);
    const bool metric = Checked(IDC_METRIC), sign = Checked(IDC_SIGN), zeroes = Checked(IDC_ZEROES);
    m_states.Enable(IDC_INTEGER_DIGITS, integers);
    m_states.Enable(IDC_DECIMAL_DIGITS, decimals);
    m_states.Enable(IDC_AUTO_DECIMALS, !decimals && !password && !custom);
    m_states.Enable(IDC_DECIMALS, !password && !custom && !automatic);
    for (int control : {IDC_INTEGERS, IDC_METRIC, IDC_SIGN, IDC_ZEROES})
        m_states.Enable(control, !password && !custom);
    m_states.Enable(IDC_PASSWORD, !integers && !decimals && !custom && !automatic && !metric && !sign && !zeroes);
    m_states.Enable(IDC_CUSTOM, !integers && !decimals && !password);
    m_states.Enable(IDC_CUSTOM_LIST, custom && !m_customNames.empty());
}

void CRealFormatModel::Click(int control)
{
    if (control == IDC_CUSTOM && Checked(IDC_CUSTOM))
        SelectFirstCustom();
    ApplyRules();
}

bool CRealFormatModel::Ok(CDialogUser& user)
{
    format.clear();
    if (Checked(IDC_CUSTOM)) {
        format = CustomFormat();
        return true;
    }
    // Overwritten on each Ok, so a setting read from the opening text does not outlive its
    // unticked box.
    m_parser.m_autoDecimals = Checked(IDC_AUTO_DECIMALS);
    if (!SetConversion(m_parser, L'f', user))
        return false;
    if (Checked(IDC_PASSWORD)) {
        m_parser.m_plusFlag = m_parser.m_zeroFlag = false;
        m_parser.m_width = m_parser.m_precision = -1;
    }
    format = Wrap(m_parser.BuildFormatString());
    return true;
}

// ---- chart X labels

CXLabelFormatModel::CXLabelFormatModel(std::vector<std::wstring> customNames)
    : CFormatModel(std::move(customNames), kCustomHeight)
{
    int count = 0;
    // The call also fills in the count. A null table or a count of zero leaves both lists empty;
    // otherwise a text and its code share the same index.
    const TChartTimeFmt* formats = CPageCodeChart::GetChartTimeFormats(count);
    for (int i = 0; formats && i < count; ++i) {
        m_timeFormats.emplace_back(formats[i].text);
        m_timeTypes.push_back(formats[i].code);
    }
}

void CXLabelFormatModel::Open()
{
    m_checks.clear();
    const bool custom = OpenCustom(format);
    // The list's search for a matching beginning; an empty text would match every entry and is no time format.
    selectedTime = format.empty() ? -1 : FindPrefixNoCase(m_timeFormats, format);
    SetChecked(IDC_TIME, selectedTime >= 0);
    // Only a text that is neither custom nor a time format goes to the parser, so a time entry is
    // never rejected as an unreadable conversion.
    if (!custom && selectedTime < 0) {
        const std::wstring text = Unwrap(format, false);
        if (!text.empty() && !m_parser.Parse(text)) {
            m_checks.clear();
            return;
        }
        if (!text.empty())
            ReadConversion(m_parser);
    }
    ApplyRules();
}

// Custom, time and the numeric options form three groups that disable each other. Of the numeric
// ones only Integers and Decimals block the other two groups; Metric, Sign and Zeroes do not.
void CXLabelFormatModel::ApplyRules()
{
    const bool integers = Checked(IDC_INTEGERS), decimals = Checked(IDC_DECIMALS);
    const bool custom = Checked(IDC_CUSTOM), time = Checked(IDC_TIME);
    m_states.Enable(IDC_INTEGER_DIGITS, integers);
    m_states.Enable(IDC_DECIMAL_DIGITS, decimals);
    for (int control : {IDC_DECIMALS, IDC_INTEGERS, IDC_METRIC, IDC_SIGN, IDC_ZEROES})
        m_states.Enable(control, !custom && !time);
    m_states.Enable(IDC_CUSTOM, !integers && !decimals && !time);
    m_states.Enable(IDC_TIME, !integers && !decimals && !custom);
    m_states.Enable(IDC_CUSTOM_LIST, custom && !m_customNames.empty());
    m_states.Enable(IDC_TIME_LIST, time);
}

void CXLabelFormatModel::Click(int control)
{
    if (control == IDC_CUSTOM && Checked(IDC_CUSTOM))
        SelectFirstCustom();
    if (control == IDC_TIME && Checked(IDC_TIME) && !m_timeFormats.empty())
        selectedTime = 0;
    ApplyRules();
}

bool CXLabelFormatModel::Ok(CDialogUser& user)
{
    format.clear();
    if (Checked(IDC_TIME)) {
        // Writes the list's whole entry, even if the opening text was only the beginning of it.
        format = Entry(m_timeFormats, selectedTime);
        return true;
    }
    if (Checked(IDC_CUSTOM)) {
        format = CustomFormat();
        return true;
    }
    if (!SetConversion(m_parser, L'f', user))
        return false;
    format = Wrap(m_parser.BuildFormatString());
    return true;
}

} // namespace skevora
