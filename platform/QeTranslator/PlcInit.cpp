#include "QeTranslator/PlcInit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/ModelPool.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcObject.h"

namespace {
const CPlcInitValue g_none;
CPlcInitValue g_scratch;

std::wstring FormatNumber(double v)
{
    if (std::floor(v) == v && std::fabs(v) < 1e18)
        return std::to_wstring(static_cast<long long>(v));
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.17g", v);
    // Shortest text that reads back to the same value.
    for (int precision = 6; precision <= 17; ++precision) {
        wchar_t tmp[64];
        std::swprintf(tmp, 64, L"%.*g", precision, v);
        if (std::wcstod(tmp, nullptr) == v) {
            std::wstring s = tmp;
            if (s.find_first_of(L".eE") == std::wstring::npos)
                s += L".0";
            return s;
        }
    }
    return buf;
}

} // namespace

void* CPlcInit::Data::operator new(std::size_t size)
{
    return plc::model::Allocate(size);
}

void CPlcInit::Data::operator delete(void* place, std::size_t size) noexcept
{
    plc::model::Free(place, size);
}

CPlcInit::CPlcInit(const CPlcInit& other) : m_data(other.m_data ? new Data(*other.m_data) : nullptr) {}

CPlcInit& CPlcInit::operator=(const CPlcInit& other)
{
    if (this == &other)
        return *this;
    if (!other.m_data)
        m_data.reset();
    else if (m_data)
        *m_data = *other.m_data;
    else
        m_data.reset(new Data(*other.m_data));
    return *this;
}

void CPlcInit::FreeData() noexcept
{
    m_data.reset();
}

const std::wstring& CPlcInit::NoText()
{
    static const std::wstring* empty = new std::wstring; // never destroyed: objects may outlive statics
    return *empty;
}

const CPlcInitValues& CPlcInit::NoValues()
{
    static const CPlcInitValues* empty = new CPlcInitValues;
    return *empty;
}

CPlcInit::Data& CPlcInit::Made()
{
    if (!m_data)
        m_data.reset(new Data);
    return *m_data;
}

void CPlcInit::Empty()
{
    m_data.reset();
}

const CPlcInitValue& CPlcInit::operator[](std::size_t i) const
{
    if (i >= GetCount()) {
        ProgramError(__FILE__, __LINE__, L"initial value index out of range");
        return g_none;
    }
    return m_data->values[i];
}

CPlcInitValue& CPlcInit::operator[](std::size_t i)
{
    if (i >= GetCount()) {
        ProgramError(__FILE__, __LINE__, L"initial value index out of range");
        g_scratch = CPlcInitValue();
        return g_scratch;
    }
    return m_data->values[i];
}

// Variables set a few short values ("0", "42", "TRUE") over and over, many in a row: the value set last on the thread
// (a short one that was accepted) is kept with the case rule it was read under (names are checked against the
// keywords), and setting the same text again copies its text and elements without asking the parser.
struct CPlcInit::Last {
    Data data;
    bool caseSensitive = false;
    bool kept = false;

    // The kept value given to an init: its text and elements copied in.
    void CopyInto(std::unique_ptr<Data>& into) const
    {
        if (into)
            *into = data;
        else
            into.reset(new Data(data));
    }
};

CPlcInit::Last& CPlcInit::LastOfThread()
{
    thread_local Last last __attribute__((tls_model("initial-exec")));
    return last;
}

bool CPlcInit::SetInitString(std::string_view bytes)
{
    const Last& last = LastOfThread();
    const std::wstring& kept = last.data.text;
    if (last.kept && kept.size() == bytes.size() &&
        std::equal(bytes.begin(), bytes.end(), kept.begin(), [](char b, wchar_t w) { return wchar_t(b) == w; }) &&
        last.caseSensitive == CPlcObject::GetCaseSensitivity()) {
        last.CopyInto(m_data);
        return true;
    }
    return SetInitString(std::wstring(bytes.begin(), bytes.end()));
}

bool CPlcInit::SetInitString(const std::wstring& text)
{
    constexpr std::size_t KeptLength = 64;
    Last& last = LastOfThread();
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    if (last.kept && last.caseSensitive == caseSensitive && last.data.text == text) {
        last.CopyInto(m_data);
        return true;
    }
    const bool ok = ParseInto(text);
    if (ok && m_data && text.size() <= KeptLength) {
        last.kept = false; // a copy that fails keeps nothing
        last.data = *m_data;
        last.caseSensitive = caseSensitive;
        last.kept = true;
    }
    return ok;
}

bool CPlcInit::ParseInto(const std::wstring& text)
{
    Data& data = Made();
    data.text = text;
    data.values.clear();
    std::wstring error;
    int rc = plc::CPPlcInitValues::ParseInitString(data.text, &data.values, error);
    if (rc != plc::PLCINIT_OK && rc != plc::PLCINIT_EMPTY) {
        data.values.clear();
        return false;
    }
    if (rc == plc::PLCINIT_EMPTY) {
        data.text.clear();
        if (data.values.empty())
            m_data.reset();
    }
    return true;
}

std::wstring CPlcInit::FormatValue(const CPlcInitValue& v)
{
    switch (v.Kind) {
    case PLCINIT_STRING:
        return CPPlcConst::QuoteString(v.String);
    case PLCINIT_ADDRESS:
        return L"ADR(" + v.String + L")";
    case PLCINIT_NAME:
        return v.String;
    case PLCINIT_BOOL:
        return v.Value != 0 ? L"TRUE" : L"FALSE";
    case PLCINIT_BASED:
    case PLCINIT_TIME:
        // Keep the user's spelling when it still says the same value.
        if (!v.String.empty())
            return v.String;
        return v.Kind == PLCINIT_TIME ? L"T#" + FormatNumber(v.Value) + L"ms" : FormatNumber(v.Value);
    default:
        return FormatNumber(v.Value);
    }
}

void CPlcInit::RebuildText()
{
    if (!m_data)
        return;
    const CPlcInitValues& values = m_data->values;
    if (values.empty()) {
        m_data->text.clear();
        return;
    }
    bool structured = !values.front().Member.empty();
    if (values.size() == 1 && !structured) {
        m_data->text = FormatValue(values.front());
        return;
    }
    std::wstring text = structured ? L"(" : L"[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += L", ";
        if (structured)
            text += values[i].Member + L" := ";
        text += FormatValue(values[i]);
    }
    text += structured ? L")" : L"]";
    m_data->text = text;
}

void CPlcInit::SetInitValue(std::size_t i, double value)
{
    if (i >= GetCount())
        SetNumElems(i + 1);
    CPlcInitValue& v = m_data->values[i];
    if (v.Kind != PLCINIT_REAL && v.Kind != PLCINIT_BOOL && v.Kind != PLCINIT_TIME)
        v.Kind = std::floor(value) == value ? PLCINIT_INTEGER : PLCINIT_REAL;
    v.Value = value;
    v.String.clear();
    RebuildText();
}

void CPlcInit::AddValue(const CPlcInitValue& value)
{
    Made().values.push_back(value);
    RebuildText();
}

void CPlcInit::SetNumElems(std::size_t n)
{
    if (n > plc::CPPlcInitValues::MaxElements)
        n = plc::CPPlcInitValues::MaxElements;
    if (n == 0 && !m_data)
        return; // nothing to cut, no text to rebuild
    CPlcInitValues& values = Made().values;
    CPlcInitValue zero;
    zero.Kind = PLCINIT_INTEGER;
    if (!values.empty() && values.back().Kind == PLCINIT_REAL)
        zero.Kind = PLCINIT_REAL;
    values.resize(n, zero);
    RebuildText();
}

bool CPlcInit::ToString(std::wstring& text, std::size_t maxChars) const
{
    text = GetInitString();
    bool more = GetCount() > 1;
    if (maxChars > 3 && text.size() > maxChars) {
        text = text.substr(0, maxChars - 3) + L"...";
        more = true;
    } else if (maxChars > 0 && text.size() > maxChars) {
        text = text.substr(0, maxChars);
        more = true;
    }
    return more;
}

bool CPlcInit::HasInitFile() const
{
    return GetCount() == 1 && m_data->values[0].Member == L"INIT" &&
           m_data->text.find(L'{') != std::wstring::npos;
}

std::wstring CPlcInit::GetInitFile() const
{
    return HasInitFile() ? m_data->values[0].String : std::wstring();
}

std::wstring CPlcInit::NormalizeInitString(std::wstring_view text, bool structured, bool keepCase)
{
    std::wstring out;
    out.reserve(text.size());
    bool plainList = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\'' || c == L'"') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c)
                j += text[j] == L'$' ? 2 : 1;
            out.append(text.substr(i, std::min(j + 1, text.size()) - i));
            i = j;
            continue;
        }
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n')
            continue;
        // Comments say nothing about the value.
        if (i + 1 < text.size() && ((c == L'(' && text[i + 1] == L'*') || (c == L'/' && text[i + 1] == L'*'))) {
            std::size_t end = text.find(c == L'(' ? L"*)" : L"*/", i + 2);
            i = end == std::wstring_view::npos ? text.size() : end + 1;
            continue;
        }
        if (c == L'/' && i + 1 < text.size() && text[i + 1] == L'/') {
            std::size_t end = text.find(L'\n', i);
            i = end == std::wstring_view::npos ? text.size() : end;
            continue;
        }
        if (c == L'[' || c == L'(')
            ++depth;
        else if (c == L']' || c == L')')
            --depth;
        else if (c == L',' && depth == 0)
            plainList = true;
        if (c == L',') {
            out += L", ";
        } else if (iswalpha(c) || c == L'_') {
            // Keywords read the same in any case; names keep theirs.
            std::size_t j = i;
            while (j < text.size() && (iswalnum(text[j]) || text[j] == L'_' || text[j] == L'#'))
                ++j;
            std::wstring word(text.substr(i, j - i));
            std::wstring upper = word;
            CPlcObject::ToUpperAscii(upper);
            if (!keepCase && (upper == L"TRUE" || upper == L"FALSE" || upper == L"ADR"))
                word = upper;
            out += word;
            i = j - 1;
        } else {
            out += c;
        }
    }
    if (out.empty())
        return out;
    if (structured && out.front() != L'(')
        out = L"(" + out + L")";
    else if (!structured && plainList)
        out = L"[" + out + L"]";
    return out;
}

std::wstring CPlcInit::NormalizeInitString(std::wstring_view text, const CPlcObject* typeObject, bool keepCase)
{
    return NormalizeInitString(text, typeObject && typeObject->GetObjType() == PLCOBJ_STRUCT, keepCase);
}
