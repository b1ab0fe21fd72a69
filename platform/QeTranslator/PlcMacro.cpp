/*
 * Holds a macro's parameters and body text and finds where the body uses each parameter.
 * ProcessMacro checks names and body, then scans the text and stores character offsets, which
 * GetParameterUses hands out. Changing the body or adding a parameter clears the processed flag,
 * so ProcessMacro has to run again before the offsets are used. The end of the file serves
 * operators and labels, with one shared RET and one shared JMP object.
 */
#include "QeTranslator/PlcMacro.h"

#include <cwctype>
#include <set>

#include "QeTranslator/PlcObjectVisitor.h"
#include "QeTranslator/PlcOperator.h"

CPlcMacro::CPlcMacro(const std::wstring& name, int language)
    : CPlcObject(PLCOBJ_MACRO, name), m_language(language)
{
    static const std::wstring& parameters = *new std::wstring(L"Parameters"); // shared by every macro's list
    m_params.ShareName(parameters);
}

// Offsets and processed flag are copied along with the body they refer to, so a processed macro's
// copy needs no new scan.
CPlcMacro::CPlcMacro(const CPlcMacro& other)
    : CPlcObject(other), m_params(other.m_params), m_body(other.m_body), m_error(other.m_error), m_uses(other.m_uses),
      m_language(other.m_language), m_processed(other.m_processed)
{
    for (CPlcObject* o : m_params)
        o->SetOwner(this);
}

CPlcMacro& CPlcMacro::operator=(const CPlcMacro& other)
{
    if (this == &other)
        return *this;
    CPlcObject::operator=(other);
    m_params = other.m_params;
    m_body = other.m_body;
    m_error = other.m_error;
    m_uses = other.m_uses;
    m_language = other.m_language;
    m_processed = other.m_processed;
    for (CPlcObject* o : m_params)
        o->SetOwner(this);
    return *this;
}

void CPlcMacro::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

void CPlcMacro::MakeUpper()
{
    CPlcObject::MakeUpper();
    m_params.MakeUpper();
}

std::wstring CPlcMacro::GetSourceTypeString() const
{
    return m_language == TYSRC_ST ? L"ST" : L"IL";
}

// Only the flag is reset: the offsets of the last run remain stored and don't fit the new text.
void CPlcMacro::SetSourceText(const std::wstring& text)
{
    m_body = text;
    m_processed = false;
}

bool CPlcMacro::AddParameter(CPlcVar* var)
{
    if (!var || m_params.FindEl(var->GetName()))
        return false;
    var->SetOwner(this);
    var->SetClass(VARCLASS_INPUT);
    m_params.AddTail(var);
    m_processed = false;
    return true;
}

// All checks come before the scan, so a failure leaves the flag false, the error text set and an
// empty use list for each parameter.
bool CPlcMacro::ProcessMacro()
{
    m_processed = false;
    m_error.clear();
    m_uses.assign(m_params.GetCount(), {});
    std::set<std::wstring> seen;
    for (CPlcObject* p : m_params) {
        std::wstring key = CaseTransformString(p->GetName());
        if (!CheckName(p->GetName())) {
            m_error = L"Invalid parameter name '" + p->GetName() + L"'";
            return false;
        }
        if (!seen.insert(key).second) {
            m_error = L"Duplicate macro parameter name '" + p->GetName() + L"'";
            return false;
        }
    }
    if (m_body.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        m_error = L"Empty macro body";
        return false;
    }
    // Record where each parameter is used as a whole word outside comments and strings.
    std::size_t i = 0, n = m_body.size();
    while (i < n) {
        wchar_t c = m_body[i];
        if (c == L'(' && i + 1 < n && m_body[i + 1] == L'*') {
            // The search starts after the opening pair so that "(*)" doesn't count as closed. An
            // unclosed comment swallows the rest of the body.
            std::size_t end = m_body.find(L"*)", i + 2);
            i = end == std::wstring::npos ? n : end + 2;
            continue;
        }
        if (c == L'\'' || c == L'"') {
            std::size_t j = i + 1;
            while (j < n && m_body[j] != c)
                j += m_body[j] == L'$' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (std::iswalpha(c) || c == L'_') {
            // Takes the longest run of letters, digits and '_', so parts of longer names don't
            // match: in "x := ab + a;" parameter a gets offset 10 only.
            std::size_t j = i;
            while (j < n && (std::iswalnum(m_body[j]) || m_body[j] == L'_'))
                ++j;
            std::wstring word = m_body.substr(i, j - i);
            for (std::size_t k = 0; k < m_params.GetCount(); ++k)
                if (CompareStrings(word, m_params[k]->GetName()))
                    m_uses[k].push_back(i);
            i = j;
            continue;
        }
        ++i;
    }
    m_processed = true;
    return true;
}

// An index without a list, such as a parameter added since the last run, gives a static empty
// list, so the reference is valid for every i.
const std::vector<std::size_t>& CPlcMacro::GetParameterUses(std::size_t i) const
{
    static const std::vector<std::size_t> none;
    return i < m_uses.size() ? m_uses[i] : none;
}

// ---- operators and labels ----

void CPlcOperator::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}

// Each call returns the same static object, so callers must not delete it, and a change to it
// shows everywhere.
CPlcOperator* CPlcOperator::GetRetObj()
{
    static CPlcOperator ret(L"RET", OPT_RET, 0);
    return &ret;
}

CPlcOperator* CPlcOperator::GetJmpObj()
{
    static CPlcOperator jmp(L"JMP", OPT_JMP, 0);
    return &jmp;
}

void CPlcLabel::Accept(plc::CPlcObjectVisitor& visitor)
{
    visitor.Visit(this);
}
