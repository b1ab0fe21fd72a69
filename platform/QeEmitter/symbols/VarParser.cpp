/*
 * Splits a watch expression such as "pts[2].x" into dotted parts with their subscripts, and keeps
 * a set of names for membership tests. The constructor does all the parsing: a syntax error leaves
 * no parts and VARPARSER_SYNTAX, while "#n" placeholders keep the parts and set
 * VARPARSER_UNDEFINED_INDEXES. Placeholders come from the text or from SetUndefinedIndexes;
 * GetUndefinedIndexes lists them and ReplaceUndefinedIndexes fills them in that same order.
 * GetIndexes yields numbers for a part only when none of its subscripts is a placeholder or a
 * variable.
 */
#include "QeEmitter/symbols/VarParser.h"

#include <cwctype>

namespace {

bool NameChar(wchar_t c)
{
    return std::iswalnum(wint_t(c)) || c == L'_' || c == L'$';
}

// At most nine digits, so the largest value, 999999999, fits a 32-bit long and std::stol in
// GetIndexes cannot overflow. Signs and blanks are refused.
bool Digits(const std::wstring& text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// The path of an index variable: names joined by dots, none starting with a digit.
bool IndexPath(const std::wstring& text)
{
    if (text.empty() || text.size() > CVarParser::MaxLength)
        return false;
    // True while a name has no character yet, which refuses ".a", "a..b" and, through the final
    // test, "a.".
    bool start = true;
    for (wchar_t c : text) {
        if (c == L'.') {
            if (start)
                return false;
            start = true;
            continue;
        }
        if (!NameChar(c) || (start && std::iswdigit(wint_t(c))))
            return false;
        start = false;
    }
    return !start;
}

std::wstring Trim(const std::wstring& text)
{
    const std::size_t from = text.find_first_not_of(L" \t");
    if (from == std::wstring::npos)
        return {};
    return text.substr(from, text.find_last_not_of(L" \t") - from + 1);
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

} // namespace

CVarParser::CVarParser(const std::wstring& expression)
{
    // Parse may fail after it has stored parts or set the placeholder code, so both are
    // overwritten here.
    if (!Parse(Trim(expression))) {
        m_parts.clear();
        m_error = VARPARSER_SYNTAX;
    }
}

bool CVarParser::Parse(const std::wstring& text)
{
    if (text.empty() || text.size() > MaxLength)
        return false;
    // A location names one variable, dots included.
    if (text[0] == L'%') {
        // "%MD9990.27" stays one part, so its dot does not split it and GetPath returns it whole.
        for (wchar_t c : text.substr(1))
            if (!std::iswalnum(wint_t(c)) && c != L'.')
                return false;
        m_parts.push_back(Part{text, {}});
        return true;
    }
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        while (i < text.size() && NameChar(text[i]))
            ++i;
        // An empty name covers a leading, doubled or trailing dot: after "a." the loop comes round
        // with nothing left to read.
        if (i == start || std::iswdigit(wint_t(text[start])) || m_parts.size() >= MaxParts)
            return false;
        Part part{text.substr(start, i - start), {}};
        if (i < text.size() && text[i] == L'[') {
            // The first bracket closes the list, so subscripts do not nest: "a[b[1]]" gives the
            // list "b[1", which IndexPath refuses.
            const std::size_t close = text.find(L']', i);
            if (close == std::wstring::npos)
                return false;
            const std::wstring list = text.substr(i + 1, close - i - 1);
            // The bound includes list.size() so that "a[]" and "a[1,]" still yield an empty last
            // index, which is refused below. For "1,2" p runs 0, 2, 4 and stops.
            for (std::size_t p = 0; p <= list.size();) {
                std::size_t q = list.find(L',', p);
                if (q == std::wstring::npos)
                    q = list.size();
                std::wstring index = Trim(list.substr(p, q - p));
                if (part.subscripts.size() >= MaxSubscripts)
                    return false;
                // The placeholder keeps its number as written; only the count goes up. Replacement
                // goes by position, not by that number.
                if (index.size() > 1 && index[0] == L'#' && Digits(index.substr(1))) {
                    ++m_placeholders;
                    m_error = VARPARSER_UNDEFINED_INDEXES;
                } else if (!Digits(index) && !IndexPath(index)) {
                    return false;
                }
                part.subscripts.push_back(index);
                p = q + 1;
            }
            i = close + 1;
        }
        // Only the last part may be dereferenced.
        if (i < text.size() && text[i] == L'^') {
            part.deref = true;
            if (++i != text.size())
                return false;
        }
        m_parts.push_back(std::move(part));
        if (i == text.size())
            return true;
        if (text[i] != L'.')
            return false;
        ++i;
    }
}

// The index is inclusive and subscripts are left out: "pts[2].x" with last 1 gives "pts.x".
std::wstring CVarParser::GetPath(std::size_t last) const
{
    std::wstring path;
    for (std::size_t i = 0; i < m_parts.size() && i <= last; ++i)
        path += (i == 0 ? L"" : L".") + m_parts[i].name;
    return path;
}

std::wstring CVarParser::GetPath() const
{
    return GetPath(m_parts.size());
}

// Leaves a part that already has subscripts alone. An array of two dimensions gets "#1" and "#2"
// when there were no placeholders before.
void CVarParser::SetUndefinedIndexes(std::size_t part, std::size_t dimensions)
{
    if (part >= m_parts.size() || !m_parts[part].subscripts.empty() || dimensions == 0)
        return;
    for (std::size_t d = 0; d < dimensions && d < MaxSubscripts; ++d)
        m_parts[part].subscripts.push_back(L"#" + std::to_wstring(++m_placeholders));
    m_error = VARPARSER_UNDEFINED_INDEXES;
}

int CVarParser::GetUndefinedIndexes(std::vector<std::wstring>& placeholders) const
{
    placeholders.clear();
    for (const Part& p : m_parts)
        for (const std::wstring& s : p.subscripts)
            if (!s.empty() && s[0] == L'#')
                placeholders.push_back(s);
    return int(placeholders.size());
}

bool CVarParser::ReplaceUndefinedIndexes(const std::vector<std::wstring>& values)
{
    std::vector<std::wstring> placeholders;
    if (std::size_t(GetUndefinedIndexes(placeholders)) != values.size())
        return false;
    // All values are checked before the first is stored, so a refusal leaves the expression
    // unchanged.
    for (const std::wstring& v : values)
        if (!Digits(Trim(v)))
            return false;
    std::size_t next = 0;
    for (Part& p : m_parts)
        for (std::wstring& s : p.subscripts)
            if (!s.empty() && s[0] == L'#')
                s = Trim(values[next++]);
    m_placeholders = 0;
    if (m_error == VARPARSER_UNDEFINED_INDEXES)
        m_error = VARPARSER_CONTINUE;
    return true;
}

// Rebuilds the expression without the blanks around subscripts: "a[ 1 , i ]" comes back as
// "a[1,i]".
std::wstring CVarParser::GetParsedString() const
{
    std::wstring text;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (i > 0)
            text += L'.';
        text += m_parts[i].name;
        if (m_parts[i].subscripts.empty())
            continue;
        text += L'[';
        for (std::size_t k = 0; k < m_parts[i].subscripts.size(); ++k)
            text += (k == 0 ? L"" : L",") + m_parts[i].subscripts[k];
        text += L']';
    }
    if (IsDereferenced())
        text += L'^';
    return text;
}

// A part without subscripts gives true and an empty list. On false, indexes may hold the numbers
// that came before the refused subscript.
bool CVarParser::GetIndexes(std::size_t i, std::vector<long>& indexes) const
{
    indexes.clear();
    if (i >= m_parts.size())
        return false;
    for (const std::wstring& s : m_parts[i].subscripts) {
        if (!Digits(s))
            return false;
        indexes.push_back(std::stol(s));
    }
    return true;
}

bool CVarParser::IsVariableSubscript(const std::wstring& subscript)
{
    return !subscript.empty() && subscript[0] != L'#' && !Digits(subscript);
}

bool CVarParser::HasVariableSubscripts() const
{
    for (const Part& p : m_parts)
        for (const std::wstring& s : p.subscripts)
            if (IsVariableSubscript(s))
                return true;
    return false;
}

void CSymbolContext::AddToContext(const std::vector<std::wstring>& names, bool replace, bool caseSensitive)
{
    if (replace)
        m_names.clear();
    m_caseSensitive = caseSensitive;
    // Names are folded on entry when case does not count; Contains folds its argument the same
    // way, so a plain set lookup is enough.
    for (const std::wstring& n : names)
        m_names.insert(caseSensitive ? n : Upper(n));
}

bool CSymbolContext::Contains(const std::wstring& name) const
{
    return m_names.count(m_caseSensitive ? name : Upper(name)) != 0;
}
