/*
 * Turns the text of an initial value into a flat list of elements, or into an error code with a
 * message. ParseInitString first looks for a stored outcome of the same text. Failing that, it
 * runs a CInitReader, whose Run picks the binary-file form or a list, and ReadItem then recurses
 * through repetitions, arrays and structures down to ReadScalar. The Read methods share one
 * position in the text and append to one output vector. Brackets leave no trace in that vector,
 * while structure elements carry their dotted member path. The caller's list is extended only
 * after the whole text was accepted.
 */
#include "QeTranslator/PPlcInitValues.h"

#include <cwchar>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "QeTranslator/NameHash.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcObject.h"

namespace plc {
namespace {

// ASCII letters, digits and underscore only, whatever the locale; a word read with this test ends
// at the first other character.
inline bool IsIdentChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Recursive-descent reader over the text; elements are appended flat, in order.
class CInitReader {
public:
    // Keeps references to both arguments, so the text and the vector must outlive the reader.
    CInitReader(const std::wstring& text, std::vector<CPlcInitValue>& out) : m_t(text), m_out(out) {}

    // A text of nothing but blanks and comments gives PLCINIT_EMPTY, which is not a failure. A
    // leading '{' selects the file form; anything else is a list, so "1, 2" works without
    // brackets.
    int Run(std::wstring& error)
    {
        Skip();
        if (m_i >= m_t.size())
            return PLCINIT_EMPTY;
        if (m_t[m_i] == L'{')
            return ReadFileInit(error);
        int rc = ReadList(0, L"", error, true);
        if (rc != PLCINIT_OK)
            return rc;
        // The list ends at the first item with no comma after it. In "1 2" that is after the 1,
        // and the 2 left over is refused here.
        Skip();
        if (m_i < m_t.size())
            return Fail(PLCINIT_ERR_INVALID, error, L"unexpected text");
        return PLCINIT_OK;
    }

private:
    // Blanks and comments ("(* *)", "/* */", "//" to the line end).
    void Skip()
    {
        // Loops because blanks and comments may alternate. An unclosed comment runs to the end of
        // the text without an error of its own.
        for (;;) {
            while (m_i < m_t.size() &&
                   (m_t[m_i] == L' ' || m_t[m_i] == L'\t' || m_t[m_i] == L'\r' || m_t[m_i] == L'\n'))
                ++m_i;
            // A comment opener takes two characters, so a single last character cannot start one,
            // and the two-character view below stays inside the text.
            if (m_i + 1 >= m_t.size())
                return;
            std::wstring_view two(m_t.data() + m_i, 2);
            std::size_t end;
            if (two == L"(*")
                end = m_t.find(L"*)", m_i + 2), end = end == std::wstring::npos ? end : end + 2;
            else if (two == L"/*")
                end = m_t.find(L"*/", m_i + 2), end = end == std::wstring::npos ? end : end + 2;
            else if (two == L"//")
                end = m_t.find(L'\n', m_i);
            else
                return;
            m_i = end == std::wstring::npos ? m_t.size() : end;
        }
    }
    // Skips blanks and comments even when the answer is false, so the position may move although
    // nothing was consumed.
    bool Peek(wchar_t c)
    {
        Skip();
        return m_i < m_t.size() && m_t[m_i] == c;
    }
    bool Eat(wchar_t c)
    {
        if (!Peek(c))
            return false;
        ++m_i;
        return true;
    }
    int Fail(int code, std::wstring& error, const std::wstring& what)
    {
        // The first message wins, so a caller further out cannot replace the more exact one.
        // Positions are given from 1.
        if (error.empty())
            error = what + L" at position " + std::to_wstring(m_i + 1);
        return code;
    }

    // { INIT: "file+offset" }
    int ReadFileInit(std::wstring& error)
    {
        // Run has already seen the '{'.
        ++m_i;
        Skip();
        size_t start = m_i;
        while (m_i < m_t.size() && IsIdentChar(m_t[m_i]))
            ++m_i;
        std::wstring word = m_t.substr(start, m_i - start);
        CPlcObject::ToUpperAscii(word);
        if (word != L"INIT" || !Eat(L':') || !Peek(L'"'))
            return Fail(PLCINIT_ERR_FILE, error, L"invalid binary file initialization");
        size_t close = m_t.find(L'"', m_i + 1);
        // The second condition refuses an empty file text: the closing quote would directly follow
        // the opening one.
        if (close == std::wstring::npos || close == m_i + 1)
            return Fail(PLCINIT_ERR_FILE, error, L"invalid binary file initialization");
        CPlcInitValue v;
        v.Kind = PLCINIT_STRING;
        v.String = m_t.substr(m_i + 1, close - m_i - 1);
        v.Member = L"INIT";
        m_i = close + 1;
        if (!Eat(L'}'))
            return Fail(PLCINIT_ERR_FILE, error, L"missing '}'");
        Skip();
        if (m_i < m_t.size())
            return Fail(PLCINIT_ERR_FILE, error, L"unexpected text");
        // Added only once the closing brace and the end of the text are confirmed.
        m_out.push_back(v);
        return PLCINIT_OK;
    }

    // item {',' item}; at top level the list may stand without brackets.
    int ReadList(int depth, const std::wstring& member, std::wstring& error, bool topLevel)
    {
        for (;;) {
            int rc = ReadItem(depth, member, error);
            if (rc != PLCINIT_OK)
                return rc;
            if (!Eat(L','))
                return PLCINIT_OK;
            if (!topLevel && depth == 0)
                return PLCINIT_OK;
        }
    }

    int ReadItem(int depth, const std::wstring& member, std::wstring& error)
    {
        // An item inside n brackets, repetitions or structures has depth n, so 32 levels pass and
        // an item in the 33rd is refused. This bounds the recursion on the call stack.
        if (depth > 32)
            return Fail(PLCINIT_ERR_INVALID, error, L"too deeply nested");
        Skip();
        if (m_i >= m_t.size())
            return Fail(PLCINIT_ERR_INVALID, error, L"value missing");
        // Repetition: n(values)
        size_t save = m_i;
        // A leading digit may start a count or a plain number. The scan ahead uses its own
        // indexes, so m_i stays at the digits until the '(' of a repetition is certain.
        if (m_t[m_i] >= L'0' && m_t[m_i] <= L'9') {
            size_t j = m_i;
            while (j < m_t.size() && m_t[j] >= L'0' && m_t[j] <= L'9')
                ++j;
            size_t k = j;
            while (k < m_t.size() && (m_t[k] == L' ' || m_t[k] == L'\t'))
                ++k;
            // "(*" opens a comment, so in "3 (* note *)" the 3 is a plain value and not a count.
            if (k < m_t.size() && m_t[k] == L'(' && (k + 1 >= m_t.size() || m_t[k + 1] != L'*')) {
                // Too many digits saturate at the largest long, which the element limit below then
                // refuses.
                long count = std::wcstol(m_t.c_str() + m_i, nullptr, 10);
                m_i = k + 1;
                size_t first = m_out.size();
                if (!Peek(L')')) {
                    int rc = ReadSeq(depth + 1, member, error, L')');
                    if (rc != PLCINIT_OK)
                        return rc;
                }
                if (!Eat(L')'))
                    return Fail(PLCINIT_ERR_REPETITION, error, L"missing ')' of a repetition");
                if (count <= 0)
                    return Fail(PLCINIT_ERR_REPETITION, error, L"invalid repetition count");
                // The group is copied out and removed from the output, then appended count times.
                // In 2(3(0)) the inner repetition has already left three zeros, so the outer one
                // copies a group of three and ends with six. An empty group such as 3() stands for
                // one integer 0 each time.
                std::vector<CPlcInitValue> one(m_out.begin() + std::ptrdiff_t(first), m_out.end());
                if (one.empty())
                    one.push_back(CPlcInitValue{PLCINIT_INTEGER, 0.0, L"0", member});
                m_out.resize(first);
                // Checked by division: a count near the top of its range times the group size would wrap.
                if (m_out.size() > CPPlcInitValues::MaxElements ||
                    std::size_t(count) > (CPPlcInitValues::MaxElements - m_out.size()) / one.size())
                    return Fail(PLCINIT_ERR_REPETITION, error, L"too many elements");
                m_out.reserve(m_out.size() + std::size_t(count) * one.size());
                for (long r = 0; r < count; ++r)
                    m_out.insert(m_out.end(), one.begin(), one.end());
                return PLCINIT_OK;
            }
            m_i = save;
        }
        if (Eat(L'[')) {
            // Unlike a repetition, an array may not be empty.
            if (Peek(L']'))
                return Fail(PLCINIT_ERR_INVALID, error, L"empty array value");
            // Nested arrays are flattened: [1, [2, 3]] gives three elements in a row, with no mark
            // of the inner pair.
            int rc = ReadSeq(depth + 1, member, error, L']');
            if (rc != PLCINIT_OK)
                return rc;
            if (!Eat(L']'))
                return Fail(PLCINIT_ERR_INVALID, error, L"missing ']'");
            return PLCINIT_OK;
        }
        if (Peek(L'('))
            return ReadStruct(depth, member, error);
        return ReadScalar(member, error);
    }

    // Reads items up to the closing character but leaves that character for the caller to consume.
    // At least one item is required, so callers test for an empty group first.
    int ReadSeq(int depth, const std::wstring& member, std::wstring& error, wchar_t close)
    {
        for (;;) {
            int rc = ReadItem(depth, member, error);
            if (rc != PLCINIT_OK)
                return rc;
            if (Peek(close))
                return PLCINIT_OK;
            if (!Eat(L','))
                return Fail(PLCINIT_ERR_INVALID, error, std::wstring(L"',' or '") + close + L"' expected");
        }
    }

    // (name := value, ...)
    int ReadStruct(int depth, const std::wstring& member, std::wstring& error)
    {
        Eat(L'(');
        for (;;) {
            Skip();
            size_t start = m_i;
            while (m_i < m_t.size() && IsIdentChar(m_t[m_i]))
                ++m_i;
            std::wstring name = m_t.substr(start, m_i - start);
            if (!CPlcObject::CheckName(name))
                return Fail(PLCINIT_ERR_MEMBER, error, L"invalid element name '" + name + L"'");
            Skip();
            // The two characters must stand together. At the end of the text the comparison simply
            // fails.
            if (m_t.compare(m_i, 2, L":=") != 0)
                return Fail(PLCINIT_ERR_MEMBER, error, L"':=' expected after '" + name + L"'");
            m_i += 2;
            // The path grows with each level: in (a := (b := 1)) the value is stored with member
            // "a.b". An array inside a structure gives several elements with the same path.
            int rc = ReadItem(depth + 1, member.empty() ? name : member + L"." + name, error);
            if (rc != PLCINIT_OK)
                return rc;
            if (Eat(L')'))
                return PLCINIT_OK;
            if (!Eat(L','))
                return Fail(PLCINIT_ERR_INVALID, error, L"',' or ')' expected");
        }
    }

    // Expects the position to be on a character; ReadItem has already ruled out the end of the
    // text.
    int ReadScalar(const std::wstring& member, std::wstring& error)
    {
        Skip();
        size_t start = m_i;
        wchar_t c = m_t[m_i];
        if (c == L'\'' || c == L'"') {
            // up to the closing quote not preceded by '$'
            ++m_i;
            while (m_i < m_t.size() && m_t[m_i] != c) {
                // '$' takes the next character with it, so in 'a$'b' the middle quote does not
                // close the string. A '$' as the last character moves the position past the end,
                // which the >= test below covers.
                if (m_t[m_i] == L'$')
                    ++m_i;
                ++m_i;
            }
            if (m_i >= m_t.size())
                return Fail(PLCCONST_ERR_STRING, error, L"unterminated string");
            ++m_i;
        } else if (c == L'?') {
            // ?variable: the address of a variable, as generated initial-value lists write it.
            ++m_i;
            size_t vs = m_i;
            while (m_i < m_t.size() && !wcschr(L",[]():= \t\r\n", m_t[m_i]))
                ++m_i;
            std::wstring var = m_t.substr(vs, m_i - vs);
            if (!CPlcObject::IsValidReferenceName(var))
                return Fail(PLCINIT_ERR_INVALID, error, L"invalid variable '" + var + L"' after '?'");
            m_out.push_back(CPlcInitValue{PLCINIT_ADDRESS, 0.0, var, member});
            return PLCINIT_OK;
        } else {
            while (m_i < m_t.size() && !wcschr(L",[]():= \t\r\n", m_t[m_i]))
                ++m_i;
            // ADR(variable)
            std::wstring word = m_t.substr(start, m_i - start);
            std::wstring upper = word;
            CPlcObject::ToUpperAscii(upper);
            if (upper == L"ADR" && Peek(L'(')) {
                ++m_i;
                Skip();
                size_t vs = m_i;
                // Counts nested parentheses so that only the one matching ADR's own ends the
                // variable.
                int depth = 1;
                while (m_i < m_t.size() && depth > 0) {
                    if (m_t[m_i] == L'(')
                        ++depth;
                    else if (m_t[m_i] == L')')
                        --depth;
                    ++m_i;
                }
                if (depth != 0)
                    return Fail(PLCINIT_ERR_INVALID, error, L"missing ')' of ADR");
                // The position is now just past the closing parenthesis, hence the -1. For "ADR(x
                // )" this cuts out "x ", and the loop below drops the trailing blank.
                std::wstring var = m_t.substr(vs, m_i - 1 - vs);
                while (!var.empty() && (var.back() == L' ' || var.back() == L'\t'))
                    var.pop_back();
                if (!CPlcObject::IsValidReferenceName(var))
                    return Fail(PLCINIT_ERR_INVALID, error, L"invalid variable '" + var + L"' in ADR");
                m_out.push_back(CPlcInitValue{PLCINIT_ADDRESS, 0.0, var, member});
                return PLCINIT_OK;
            }
        }
        std::wstring token = m_t.substr(start, m_i - start);
        // Happens where a separator stands in place of a value, as after the comma in "[1,]".
        if (token.empty())
            return Fail(PLCINIT_ERR_INVALID, error, L"value expected");
        CPlcLiteral lit;
        int status = CPPlcConst::ParseLiteral(token, lit);
        // The literal parser's own code is passed on, so callers can receive codes other than the
        // PLCINIT ones.
        if (status != PLCCONST_OK)
            return Fail(status, error, L"invalid constant '" + token + L"'");
        CPlcInitValue v;
        v.Member = member;
        if (lit.isLiteral) {
            v.Kind = lit.initKind;
            v.Value = lit.value;
            // A string keeps its parsed text; other literals keep their spelling beside the
            // numeric value.
            v.String = lit.initKind == PLCINIT_STRING ? lit.text : token;
        } else {
            // An enumeration element or a named constant (Enum#Element allowed).
            std::wstring name = token;
            // The first '#' splits the token and both halves must be valid names: "Color#Red" is
            // checked as "Color" and "Red".
            size_t hash = name.find(L'#');
            if (!(CPlcObject::CheckName(name) ||
                  (hash != std::wstring::npos && CPlcObject::CheckName(name.substr(0, hash)) &&
                   CPlcObject::CheckName(name.substr(hash + 1)))))
                return Fail(PLCINIT_ERR_INVALID, error, L"invalid value '" + token + L"'");
            v.Kind = PLCINIT_NAME;
            v.String = name;
        }
        m_out.push_back(v);
        return PLCINIT_OK;
    }

    const std::wstring& m_t;
    std::vector<CPlcInitValue>& m_out;
    // Counted from 0 and shared by all the Read methods; each leaves it after what it consumed.
    size_t m_i = 0;
};

} // namespace

// Values are appended to what the caller's list already holds; with a null list the text is only
// checked.
int CPPlcInitValues::ParseInitString(const std::wstring& text, CPlcInitValues* values, std::wstring& errorText)
{
    errorText.clear();
    // A project repeats a few short initial values ("0", "42", "TRUE") on many variables: the outcome of a
    // text is kept per thread and handed out again. It depends on the text and on the project's case rule
    // (names are checked against the keywords): one table for each rule.
    struct Outcome {
        int rc = PLCINIT_OK;
        std::wstring error;
        std::vector<CPlcInitValue> values;
    };
    using Table = std::unordered_map<std::wstring, Outcome, NameHasher, SameNameAs>;
    constexpr std::size_t KeptLength = 64, KeptTexts = 4096;
    // Both reached through the thread pointer (initial-exec), not the loader's lookup: many variables ask.
    thread_local Table kept[2] __attribute__((tls_model("initial-exec")));
    // The text asked for last under each rule, and its outcome (one text follows another on many variables in a
    // row): compared before the table's hash is taken. Kept entries stay where they are until the table is cleared.
    struct Last {
        // Both point into an entry of the table, so they become invalid when the table is cleared.
        const std::wstring* text = nullptr;
        const Outcome* outcome = nullptr;
    };
    thread_local Last last[2] __attribute__((tls_model("initial-exec")));
    const int rule = CPlcObject::GetCaseSensitivity() ? 1 : 0;
    Table& table = kept[rule];
    // Longer texts are parsed on each call and never stored.
    const bool keep = text.size() <= KeptLength;
    const Outcome* outcome = nullptr;
    std::optional<Outcome> fresh; // made only for a text not kept (most texts were read before)
    if (keep && last[rule].text && *last[rule].text == text) {
        outcome = last[rule].outcome;
    } else if (keep) {
        if (auto it = table.find(std::wstring_view(text)); it != table.end()) {
            outcome = &it->second;
            last[rule] = {&it->first, outcome};
        }
    }
    if (!outcome) {
        fresh.emplace();
        CInitReader reader(text, fresh->values);
        fresh->rc = reader.Run(fresh->error);
        if (fresh->rc == PLCINIT_EMPTY)
            fresh->error.clear();
        if (keep) {
            // The whole table is dropped when full, instead of single entries being evicted. This
            // leaves last[rule] pointing at destroyed entries, so it has to be set again below.
            if (table.size() >= KeptTexts)
                table.clear();
            const auto entry = table.emplace(text, std::move(*fresh)).first;
            outcome = &entry->second;
            last[rule] = {&entry->first, outcome};
        } else {
            // Points into the local object, which lives until the function returns.
            outcome = &*fresh;
        }
    }
    errorText = outcome->error;
    // On failure the elements read before the error are not handed out.
    if ((outcome->rc == PLCINIT_OK || outcome->rc == PLCINIT_EMPTY) && values)
        values->insert(values->end(), outcome->values.begin(), outcome->values.end());
    return outcome->rc;
}

} // namespace plc
