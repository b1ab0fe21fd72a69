/*
 * Replaces macro calls in IL and ST text by the macros' bodies and records, for each line
 * produced, the source line it came from. Expand cuts the text into lines and gives them to
 * ExpandLines, which finds calls with FindMacro, lets Instantiate put the actuals into the body
 * and then calls itself on the result one level deeper, so calls inside bodies expand too. The
 * output size and the two flags are members shared by the nested levels and reset at the start of
 * Expand. GetSourceLine and AdjustMacroRefs read the line map afterwards, to move positions in the
 * expanded text back to the source.
 */
#include "QeTranslator/PlcMacroProcess.h"

#include <algorithm>
#include <cwctype>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcOperator.h"

namespace {
bool IsIdentStart(wchar_t c)
{
    return std::iswalpha(c) || c == L'_';
}

bool IsIdentChar(wchar_t c)
{
    return std::iswalnum(c) || c == L'_' || c == L'$';
}

std::wstring Trim(const std::wstring& text)
{
    std::size_t b = text.find_first_not_of(L" \t\r");
    // Blank text has to leave here, since substr throws when it starts at npos.
    if (b == std::wstring::npos)
        return {};
    std::size_t e = text.find_last_not_of(L" \t\r");
    return text.substr(b, e - b + 1);
}


// Gives one entry more than there are line feeds: "a\nb\n" becomes "a", "b" and "", and an empty
// text one empty line. Entry numbers therefore equal source line numbers from 0. The carriage
// return of a CR LF ending is dropped, so the expanded text has plain line feeds.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find(L'\n', start);
        std::wstring line = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        if (nl == std::wstring::npos)
            break;
        start = nl + 1;
    }
    return lines;
}
} // namespace

CPlcMacroProcess::CPlcMacroProcess(const std::vector<const CPlcObjList*>& macroLists) : m_lists(macroLists) {}

// Walks the text once, tracking bracket depth and the open quote; only a comma at depth 0 outside
// a string ends a part. "a, f(b, c), 'x,y'" gives the three parts "a", "f(b, c)" and "'x,y'". An
// empty place counts as a part: "a,,b" gives three, the middle one empty.
std::vector<std::wstring> CPlcMacroProcess::SplitActuals(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    if (Trim(text).empty())
        return parts;
    int depth = 0;
    wchar_t quote = 0;
    std::wstring cur;
    for (wchar_t c : text) {
        if (quote != 0) {
            // Only the same kind of quote closes the string. A doubled quote closes it and opens
            // it again at once, so the text after it still counts as quoted.
            if (c == quote)
                quote = 0;
        } else if (c == L'\'' || c == L'"') {
            quote = c;
        } else if (c == L'(' || c == L'[') {
            ++depth;
        } else if (c == L')' || c == L']') {
            --depth;
        } else if (c == L',' && depth == 0) {
            parts.push_back(Trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(Trim(cur));
    return parts;
}

// The first list with a fitting macro wins. A macro of the name in the other language doesn't end
// the search, as the next list is still asked. Every language except TYSRC_ST counts as IL here.
CPlcMacro* CPlcMacroProcess::FindMacro(const std::wstring& name, int language) const
{
    for (const CPlcObjList* list : m_lists) {
        if (list == nullptr)
            continue;
        CPlcObject* object = list->FindEl(name, PLCOBJ_MACRO);
        if (object == nullptr && !CPlcObject::GetCaseSensitivity())
            object = list->FindElNoCase(name);
        // The lookup without case isn't given a kind, so the type must be checked before the cast.
        if (object != nullptr && object->GetObjType() == PLCOBJ_MACRO) {
            auto* macro = static_cast<CPlcMacro*>(object);
            bool st = language == TYSRC_ST;
            if ((macro->GetLanguage() == TYSRC_ST) == st)
                return macro;
        }
    }
    return nullptr;
}

bool CPlcMacroProcess::Expand(const std::wstring& text, int language, std::wstring& out, CPlcErrors* errors,
                              const CSourceRef& ref)
{
    m_expanded = false;
    m_outSize = 0;
    m_tooLarge = false;
    std::vector<std::wstring> lines = SplitLines(text);
    std::vector<int> origin(lines.size());
    // At the top level each line is its own origin; nested levels pass the line of the call
    // instead.
    for (std::size_t i = 0; i < lines.size(); ++i)
        origin[i] = int(i);
    std::vector<std::wstring> outLines;
    bool ok = ExpandLines(lines, origin, language, 0, outLines, m_lineMap, errors, ref);
    out.clear();
    for (std::size_t i = 0; i < outLines.size(); ++i) {
        if (i > 0)
            out += L'\n';
        out += outLines[i];
    }
    return ok;
}

// Appends the expansion of the lines to outLines and the source line of each to outOrigin, in
// step, so both have to grow through emit. A failed call makes the result false, but the remaining
// lines are still handled, so one run can report several errors.
bool CPlcMacroProcess::ExpandLines(const std::vector<std::wstring>& lines, const std::vector<int>& origin, int language,
                                   int depth, std::vector<std::wstring>& outLines, std::vector<int>& outOrigin,
                                   CPlcErrors* errors, const CSourceRef& ref)
{
    bool ok = true;
    auto fail = [&](int number, int line, const std::wstring& text) {
        if (errors != nullptr) {
            // The line is set on a copy, because ref is shared by all messages of the body.
            CSourceRef r = ref;
            r.SetLine(line);
            errors->AddError(number, L'C', &r, text);
        }
        ok = false;
    };
    // The expansion has grown too large: the call fails (reported once).
    auto tooLarge = [&](std::size_t pending, int line, const std::wstring& name) {
        // m_outSize covers lines already emitted; pending adds the text of an ST line still being
        // built, which isn't counted there yet.
        if (m_outSize + pending <= MaxExpandedSize)
            return false;
        if (!m_tooLarge)
            fail(34, line, name);
        m_tooLarge = true;
        ok = false;
        return true;
    };
    auto emit = [&](const std::wstring& text, int line) {
        // The extra character stands for the line break that Expand puts between lines.
        m_outSize += text.size() + 1;
        outLines.push_back(text);
        outOrigin.push_back(line);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (language != TYSRC_ST) {
            // [label:] NAME actuals [(* comment *)]
            std::size_t p = line.find_first_not_of(L" \t");
            std::wstring labelPart;
            auto word = [&](std::size_t& pos) {
                std::size_t s = pos;
                while (pos < line.size() && IsIdentChar(line[pos]))
                    ++pos;
                return line.substr(s, pos - s);
            };
            CPlcMacro* macro = nullptr;
            std::size_t after = 0;
            if (p != std::wstring::npos && IsIdentStart(line[p])) {
                std::size_t q = p;
                std::wstring first = word(q);
                std::size_t r = line.find_first_not_of(L" \t", q);
                // A colon followed by '=' is an assignment, not a label. For "L1: SWAP a, b"
                // labelPart becomes "L1:", first becomes "SWAP" and after is 8, which leaves " a,
                // b" as the actuals.
                if (r != std::wstring::npos && line[r] == L':' && (r + 1 >= line.size() || line[r + 1] != L'=')) {
                    labelPart = line.substr(0, r + 1);
                    p = line.find_first_not_of(L" \t", r + 1);
                    if (p != std::wstring::npos && IsIdentStart(line[p])) {
                        q = p;
                        first = word(q);
                    } else {
                        // With no operator behind the label there is nothing to look up, and the
                        // line goes out as it is.
                        first.clear();
                    }
                }
                if (!first.empty()) {
                    macro = FindMacro(first, language);
                    after = q;
                }
            }
            if (macro == nullptr) {
                emit(line, origin[i]);
                continue;
            }
            std::wstring rest = line.substr(after);
            std::size_t comment = rest.find(L"(*");
            if (comment != std::wstring::npos)
                rest.erase(comment);
            // Source lines have depth 0, so calls expand at depths 0 to 7 and one met at depth 8
            // fails. This is also what stops a macro that calls itself.
            if (depth >= MaxDepth) {
                fail(34, origin[i], macro->GetName());
                continue;
            }
            if (tooLarge(0, origin[i], macro->GetName()))
                continue;
            std::wstring body;
            if (!Instantiate(macro, SplitActuals(rest), body, origin[i], errors, ref)) {
                ok = false;
                continue;
            }
            m_expanded = true;
            // The label goes on a line of its own ahead of the body, so jumps to it still reach
            // the first expanded instruction.
            if (!labelPart.empty())
                emit(labelPart, origin[i]);
            std::vector<std::wstring> bodyLines = SplitLines(body);
            std::vector<int> bodyOrigin(bodyLines.size(), origin[i]);
            if (!ExpandLines(bodyLines, bodyOrigin, language, depth + 1, outLines, outOrigin, errors, ref))
                ok = false;
            continue;
        }
        // ST: NAME( actuals ) [;] anywhere outside comments and strings of the line.
        std::wstring result;
        bool changed = false;
        std::size_t k = 0;
        while (k < line.size()) {
            wchar_t c = line[k];
            if (c == L'(' && k + 1 < line.size() && line[k + 1] == L'*') {
                std::size_t end = line.find(L"*)", k + 2);
                // A comment with no end on this line is copied up to the line's end; strings below
                // are treated the same way.
                std::size_t stop = end == std::wstring::npos ? line.size() : end + 2;
                result += line.substr(k, stop - k);
                k = stop;
                continue;
            }
            if (c == L'\'' || c == L'"') {
                std::size_t end = line.find(c, k + 1);
                std::size_t stop = end == std::wstring::npos ? line.size() : end + 1;
                result += line.substr(k, stop - k);
                k = stop;
                continue;
            }
            // A letter behind a digit or another identifier character doesn't start a name, so
            // "2SWAP(a)" isn't a call of SWAP.
            if (IsIdentStart(c) && (k == 0 || !IsIdentChar(line[k - 1]))) {
                std::size_t q = k;
                while (q < line.size() && IsIdentChar(line[q]))
                    ++q;
                std::wstring name = line.substr(k, q - k);
                std::size_t open = line.find_first_not_of(L" \t", q);
                CPlcMacro* macro = nullptr;
                if (open != std::wstring::npos && line[open] == L'(')
                    macro = FindMacro(name, language);
                if (macro != nullptr) {
                    // Finds the parenthesis that matches the opening one: in "SWAP(f(a), b)" the
                    // level goes 1, 2, 1, 0 and stops at the last. Without a match on this line
                    // the name is copied as ordinary text.
                    int level = 0;
                    std::size_t close = open;
                    for (; close < line.size(); ++close) {
                        if (line[close] == L'(')
                            ++level;
                        else if (line[close] == L')' && --level == 0)
                            break;
                    }
                    if (close < line.size()) {
                        std::wstring body;
                        if (depth >= MaxDepth) {
                            fail(34, origin[i], name);
                        } else if (tooLarge(result.size(), origin[i], name)) {
                            // reported once; the call stays unexpanded
                        } else if (Instantiate(macro, SplitActuals(line.substr(open + 1, close - open - 1)), body,
                                               origin[i], errors, ref)) {
                            result += body;
                            changed = true;
                        } else {
                            ok = false;
                        }
                        k = close + 1;
                        // The body brings its own statement ends.
                        std::size_t semi = line.find_first_not_of(L" \t", k);
                        if (semi != std::wstring::npos && line[semi] == L';')
                            k = semi + 1;
                        continue;
                    }
                }
                result += name;
                k = q;
                continue;
            }
            result += c;
            ++k;
        }
        // A line in which nothing was replaced is final; this ends the recursion for ST.
        if (!changed) {
            emit(result, origin[i]);
            continue;
        }
        m_expanded = true;
        std::vector<std::wstring> bodyLines = SplitLines(result);
        std::vector<int> bodyOrigin(bodyLines.size(), origin[i]);
        // The whole rebuilt line is scanned again, which also expands calls that came in through
        // actuals. In "INC(INC(x));" the outer call is replaced first and the inner one a level
        // deeper, so nesting in actuals uses up depth too.
        if (!ExpandLines(bodyLines, bodyOrigin, language, depth + 1, outLines, outOrigin, errors, ref))
            ok = false;
    }
    return ok;
}

bool CPlcMacroProcess::Instantiate(CPlcMacro* macro, const std::vector<std::wstring>& actuals, std::wstring& body,
                                   int line, CPlcErrors* errors, const CSourceRef& ref)
{
    auto fail = [&](int number) {
        if (errors != nullptr) {
            CSourceRef r = ref;
            r.SetLine(line);
            errors->AddError(number, L'C', &r, macro->GetName());
        }
        return false;
    };
    // The use positions read below come from ProcessMacro, so a macro not yet processed is
    // processed at its first call.
    if (!macro->IsProcessed() && !macro->ProcessMacro())
        return fail(33);
    std::size_t count = macro->GetParameters().GetCount();
    if (actuals.size() > count)
        return fail(32);
    if (actuals.size() < count)
        return fail(33);
    // Replace the uses from the last to the first, so earlier positions stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> uses; // position, parameter
    for (std::size_t p = 0; p < count; ++p)
        for (std::size_t pos : macro->GetParameterUses(p))
            uses.emplace_back(pos, p);
    std::sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    body = macro->GetSourceText();
    // With body "a+b" and actuals "x1" and "y", b at 2 is replaced first, giving "a+y", then a at
    // 0, giving "x1+y". The other order would shift b to 3 and make its stored position wrong.
    for (const auto& [pos, p] : uses)
        body.replace(pos, macro->GetParameters()[p]->GetName().size(), actuals[p]);
    // A line feed at the end of the body would otherwise become an extra empty line in the
    // expansion.
    while (!body.empty() && (body.back() == L'\n' || body.back() == L'\r'))
        body.pop_back();
    return true;
}

// A line outside the map comes back unchanged, so with an empty map all lines stay as they are.
int CPlcMacroProcess::GetSourceLine(int expandedLine) const
{
    if (expandedLine >= 0 && expandedLine < int(m_lineMap.size()))
        return m_lineMap[expandedLine];
    return expandedLine;
}

void CPlcMacroProcess::AdjustMacroRefs(CSourceRef& ref) const
{
    ref.SetLine(GetSourceLine(ref.GetLine()));
}

void CPlcMacroProcess::AdjustMacroRefs(CPlcObjList& objects) const
{
    // Records that shared a reference share the adjusted one.
    std::shared_ptr<const CSourceRef> from, to;
    for (CPlcObject* object : objects) {
        if (auto* instr = dynamic_cast<CPlcInstr*>(object)) {
            // Only the last pair is remembered, so sharing is kept for instructions that follow
            // each other with the same reference. Holding the old one in from keeps it alive, so
            // its address can't be reused by a different reference while it is compared.
            if (from && instr->GetSharedSourceRef() == from) {
                instr->SetSourceRef(to);
                continue;
            }
            from = instr->GetSharedSourceRef();
            instr->SetSourceLine(GetSourceLine(instr->GetLine()));
            to = instr->GetSharedSourceRef();
        } else if (auto* label = dynamic_cast<CPlcLabel*>(object))
            label->SetLine(GetSourceLine(label->GetLine()));
    }
}
