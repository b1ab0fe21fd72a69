/*
 * Works out what to offer while PLC source is typed, and holds the resulting list until it is
 * closed. A key is mapped to a completion kind, and the text before the caret is scanned backwards
 * for the expression and parameter index that CCompletionList::Open takes. Open has Resolve walk
 * the expression element by element through the project's symbols, and ends with either sorted
 * rows or the text of a call tip. From then on OnChar keeps the typed word and the selection in
 * step and tells the caller what to do with the key. Rows point into the candidate list by index,
 * so the two are filled and cleared together.
 */
#include "text/model/Completion.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// ASCII letters, digits and the underscore alone count; an accented letter ends a word here.
bool IsIdentChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    // Both strings must end together, otherwise "thi" would pass for "this".
    return i == a.size() && !b[i];
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(text[i]) != std::towupper(prefix[i]))
            return false;
    return true;
}

std::wstring TypeText(const CPlcType& type)
{
    return type.GetTypeNameText().empty() ? type.GetTypeString() : type.GetTypeNameText();
}

// The block that "this" and "super" name in a scope: the block itself or a method's owner.
CPlcObject* OwnerBlock(CPlcObject* scope)
{
    if (!scope)
        return nullptr;
    if (scope->IsKindOf(PLCOBJ_METHOD))
        return static_cast<CPlcMethod*>(scope)->GetFunctionBlock();
    return scope;
}

// The first object of a name under the lookup's filters, compared by the project's case rule as the lists are.
CPlcObject* FindNamed(CPrjSymbols& symbols, const std::wstring& name)
{
    // The list is freed on return while its head is handed out, so the object must belong to the
    // symbols and not to this list.
    std::unique_ptr<CPlcObjList> found(symbols.Query(name, L"AutoComplete"));
    return found && !found->IsEmpty() ? found->GetHead() : nullptr;
}

} // namespace

int GetCompletionTrigger(int c, bool ctrl, bool shift, unsigned mask)
{
    // This test comes before the one for a plain period, so Ctrl+period asks for symbols when the
    // mask allows them and falls through to members when it does not.
    if ((c == L' ' || c == L'.' || c == kPeriodKeyCode) && ctrl && !shift && (mask & kComplSymbols))
        return kComplSymbols;
    if (c == L'.')
        return (mask & kComplMembers) ? kComplMembers : 0;
    if (c == L',' || c == L'(')
        return (mask & kComplCall) ? kComplCall : 0;
    if (c == L' ' && ctrl && shift)
        return (mask & kComplCall) ? kComplCall : 0;
    if (c == L'#' && (mask & kComplEnum))
        return kComplEnum;
    return 0;
}

// Characters are collected from the caret backwards and turned round at the end. With kComplCall,
// "x := Fb(a, b" passes one comma at depth 0, meets the open parenthesis and then collects "bF",
// which gives "Fb" and parameter index 1. A false result leaves the expression untouched, though
// the index has been set to 0 by then.
bool ExtractCompletionContext(const std::wstring& text, int pos, int kind, std::wstring& expression, int& paramIndex)
{
    std::wstring buffer;
    paramIndex = 0;
    pos = std::clamp(pos, 0, int(text.size()));
    int depth = 0, parens = 0, brackets = 0;
    bool first = true;
    for (int i = pos - 1; i >= 0; --i, first = false) {
        const wchar_t c = text[std::size_t(i)];
        // A semicolon ends the previous statement, so nothing before it can belong to the
        // expression.
        if (c == L';')
            break;
        // For a call the counters run backwards too: a closing parenthesis adds one and an opening
        // one takes one away, so -1 means that the parenthesis of the call around the caret has
        // been passed.
        if (kind == kComplCall) {
            if (c == L')')
                ++parens;
            else if (c == L'(')
                --parens;
            else if (c == L']')
                ++brackets;
            else if (c == L'[') {
                // An index bracket that is still open at the caret ends the scan, as the caret
                // then stands in an index and not directly in the argument list.
                if (--brackets < 0)
                    break;
            } else if (c == L',' && parens == 0)
                ++paramIndex;
            else if (parens < 0 && brackets < 1) {
                if (IsIdentChar(c) || c == L'.' || c == L'@' || c == L'^') {
                    if (parens != -1)
                        break;
                    buffer += c;
                } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
                    // Blanks are skipped between the name and its parenthesis, as in "Fb (", but
                    // once a letter has been collected a blank ends the name.
                    if (!(buffer.empty() && parens == -1))
                        break;
                } else
                    break;
            }
            // A second open parenthesis belongs to an outer expression: in "(Fb(" the name ends
            // there.
            if (parens < -1)
                break;
            continue;
        }
        if (kind == kComplEnum) {
            // The mark between type and value is dropped, so "Color#" gives "Color".
            if (c == L'#')
                continue;
            if (IsIdentChar(c) || c == L'.' || c == L'@' || c == L'^') {
                buffer += c;
                continue;
            }
            break;
        }
        if (c == L']') {
            // A bracket directly before the caret gives no context; one before a trailing period
            // does, because the period has then used up the first turn.
            if (first)
                return false;
            ++depth;
        } else if (c == L'[') {
            if (--depth < 0)
                break;
        } else if (depth > 0) {
            // Index contents are left out, so "a[i].b." becomes "a.b" and the lookup sees names
            // alone.
            continue;
        } else if (IsIdentChar(c) || c == L'^') {
            buffer += c;
        } else if (c == L'.') {
            // A period is kept only once something to its right has been collected, which drops
            // the one just typed.
            if (!buffer.empty())
                buffer += c;
        } else if (c == L'@') {
            if (buffer.empty())
                break;
            buffer += c;
        } else
            break;
    }
    // If the start of the text or a semicolon came up inside unclosed brackets, the collected part
    // is meaningless; the result is then an empty expression, still with true.
    if ((kind == kComplCall && (parens > 0 || brackets > 0)) || (kind != kComplCall && kind != kComplEnum && depth > 0))
        buffer.clear();
    expression.assign(buffer.rbegin(), buffer.rend());
    return true;
}

// Returns the position itself when no word ends there. In "x := ab" with position 7 the result is
// 5. A leading @ is part of the word, a ^ is not.
int CompletionWordStart(const std::wstring& text, int pos)
{
    pos = std::clamp(pos, 0, int(text.size()));
    while (pos > 0 && (IsIdentChar(text[std::size_t(pos - 1)]) || text[std::size_t(pos - 1)] == L'@'))
        --pos;
    return pos;
}

int GetCompletionIcon(const CPlcObject* object)
{
    if (!object)
        return 0;
    if (object->IsKindOf(PLCOBJ_OPERATOR))
        return 1;
    if (object->IsKindOf(PLCOBJ_FUNCTION))
        return 2;
    if (object->IsKindOf(PLCOBJ_MACRO))
        return 3;
    if (object->IsKindOf(PLCOBJ_METHOD | PLCOBJ_METHODPROTO))
        return 11;
    if (!object->IsKindOf(PLCOBJ_VAR))
        return 0;
    const auto* var = static_cast<const CPlcVar*>(object);
    // Tested before the class, so that a constant shows icon 9 even when it is also local or
    // external.
    if (var->IsConstant())
        return 9;
    // The low six bits hold the class compared here; higher bits are masked off, or they would
    // make the cases miss.
    switch (var->GetClass() & 0x3F) {
    case VARCLASS_LOCAL: return 4;
    case VARCLASS_INPUT: return 5;
    case VARCLASS_OUTPUT: return 6;
    case VARCLASS_INOUT: return 7;
    case VARCLASS_EXTERNAL: return 8;
    default: return 0;
    }
}

std::wstring FormatVariableTip(const CPlcObject* variable)
{
    if (!variable || !variable->IsKindOf(PLCOBJ_VAR))
        return {};
    const auto* var = static_cast<const CPlcVar*>(variable);
    return TypeText(var->GetType()) + L"    " + var->GetDescription();
}

// For a function Add with two INT parameters and current 1 the text is "INT Add( INT a, INT b )",
// with "INT b" between the bold tags that SplitTipMarkup reads. Macros have no return type in
// front, and a current index outside the list marks nothing. Other kinds of object give an empty
// text.
std::wstring FormatCallTip(const CPlcObject* object, const CPlcObjList* parameters, int current)
{
    if (!object || !parameters)
        return {};
    std::wstring tip;
    if (object->IsKindOf(PLCOBJ_FUNCTION | PLCOBJ_METHOD))
        tip = TypeText(static_cast<const CPlcProgram*>(object)->GetReturnType()) + L" ";
    else if (object->IsKindOf(PLCOBJ_METHODPROTO))
        tip = TypeText(static_cast<const CPlcMethodPrototype*>(object)->GetReturnType()) + L" ";
    else if (!object->IsKindOf(PLCOBJ_MACRO))
        return {};
    tip += object->GetName() + L"( ";
    for (std::size_t i = 0; i < parameters->GetCount(); ++i) {
        const CPlcObject* parameter = (*parameters)[i];
        std::wstring text = parameter->GetName();
        if (parameter->IsKindOf(PLCOBJ_VAR))
            text = TypeText(static_cast<const CPlcVar*>(parameter)->GetType()) + L" " + text;
        if (i)
            tip += L", ";
        tip += int(i) == current ? L"<b>" + text + L"</b>" : text;
    }
    return tip + L" )";
}

// Takes pixels for the position and the parent, characters for the name length. With y 300, parent
// height 400, row height 20 and 12 rows, 10 rows are wanted, 6 fit below and 15 above, so the list
// goes above: height 200, y = 300 - (10 + 200) = 90, and the tip moves below to 310.
CompletionPlacement PlaceCompletionList(int x, int y, int longestName, int rowCount, int charWidth, int rowHeight,
                                        int parentWidth, int parentHeight)
{
    CompletionPlacement place;
    // The height is a divisor further down, so zero must not get through.
    rowHeight = std::max(rowHeight, 1);
    int w = longestName + 6;
    // The width stops at 30 characters and the rest is reached by scrolling: a longest name of 40
    // at 8 pixels a character gives an extent of 368 and a width of 240.
    if (w > 30) {
        place.horizontalExtent = w * charWidth;
        w = 30;
    }
    place.width = w * charWidth;
    const int rows = std::min(rowCount + 1, 10);
    const int below = (parentHeight - y) / rowHeight + 1;
    const int above = y / rowHeight;
    // Below is preferred when all rows fit there or when above offers no more room; the row count
    // is then cut to the space.
    if (rows <= below || below >= above) {
        place.rows = std::min(rows, below);
        place.y = y;
        place.height = place.rows * rowHeight;
        place.tipY = y - 2 * rowHeight;
    } else {
        place.rows = std::min(rows, above);
        place.height = place.rows * rowHeight;
        place.y = y - (rowHeight / 2 + place.height);
        place.above = true;
        place.tipY = y + rowHeight / 2;
    }
    // A list that would pass the right edge is shifted left until it fits, but not beyond the left
    // edge.
    place.x = x + place.width > parentWidth ? std::max(0, parentWidth - place.width) : x;
    return place;
}

CCompletionList::CCompletionList(CPrjManager* manager) : m_symbols(manager) {}

CCompletionList::~CCompletionList() = default;

// Translates a sorted row into its place in the unsorted candidate list. Row -1, meaning no
// selection, gives null.
CPlcObject* CCompletionList::Candidate(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || !m_candidates)
        return nullptr;
    return (*m_candidates)[std::size_t(m_rows[std::size_t(row)].candidate)];
}

std::wstring CCompletionList::SelectedTip() const
{
    const CPlcObject* object = Candidate(m_selection);
    if (!object)
        return {};
    std::wstring text = object->IsKindOf(PLCOBJ_VAR) ? FormatVariableTip(object) : object->GetDescription();
    // Just the first line of a description is shown. The trimming below also takes the carriage
    // return before the line feed and the spaces that FormatVariableTip leaves when a variable has
    // no description.
    if (const auto lf = text.find(L'\n'); lf != std::wstring::npos)
        text.erase(lf);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\t'))
        text.pop_back();
    return text;
}

// Turns expression and word into candidates, or null when any step fails. "a.b" with the word "c"
// becomes the elements a, b and "c*": the first is looked up from the host's scope, each later one
// inside the object found before it. For functions, methods and macros under kComplCall the result
// is the parameter list, with callTip set and callObject naming the callee.
std::unique_ptr<CPlcObjList> CCompletionList::Resolve(CAutoCompleteInterface& host, const std::wstring& expression,
                                                      const std::wstring& word, int kind, bool& callTip,
                                                      CPlcObject*& callObject)
{
    callTip = false;
    callObject = nullptr;
    if (expression.empty() && (kind == kComplMembers || kind == kComplCall || kind == kComplEnum))
        return nullptr;
    std::vector<std::wstring> elements;
    if (!expression.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = expression.find(L'.', start);
            elements.push_back(expression.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
            if (dot == std::wstring::npos)
                break;
            start = dot + 1;
        }
    }
    // The star makes the last element a prefix pattern; an empty word leaves the star alone.
    elements.push_back(word + L"*");
    const int count = int(elements.size());
    CPlcObject* current = nullptr;
    enum { Plain, This, Super } root = Plain;
    for (int i = 0; i < count; ++i) {
        std::wstring element = elements[std::size_t(i)];
        bool dereferenced = false;
        if (!element.empty() && element.front() == L'@')
            element.erase(0, 1);
        else if (!element.empty() && element.back() == L'^') {
            element.pop_back();
            dereferenced = true;
        }
        // The symbol filters persist between queries, and both the previous turn and the type
        // lookup below have changed them, so each turn starts from a known state.
        m_symbols.ResetFilters();
        m_symbols.SetFiltVarClass(SYMCLASS_ALL);
        m_symbols.SetCheckInheritedObjects(true);
        std::uint32_t mask = 0;
        const bool last = i == count - 1;
        if (i == 0) {
            CPlcObject* scope = host.GetScopeObject();
            const bool oo = scope && scope->IsKindOf(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_METHOD);
            // "this" and "super" are accepted just for a direct member: "this." plus a word makes
            // two elements, and "this.Run(" with an empty word makes three. A longer chain such as
            // "this.a.b" is refused.
            const bool countFits = (count == 2 && (kind == kComplSymbols || kind == kComplMembers)) ||
                                   (count == 3 && kind == kComplCall);
            if (oo && !last && EqualsNoCase(element, L"this")) {
                if (!countFits)
                    return nullptr;
                current = OwnerBlock(scope);
                root = This;
                continue;
            }
            if (oo && !last && EqualsNoCase(element, L"super")) {
                if (!countFits)
                    return nullptr;
                CPlcObject* block = OwnerBlock(scope);
                if (!block || !block->IsKindOf(PLCOBJ_FUNCTIONBLOCK)) {
                    // Reached when "super" is used in a method whose owner is not a function
                    // block, or has no owner.
                    ProgramError("AutoCompleteList", 611);
                    return nullptr;
                }
                const std::wstring base = static_cast<CPlcFunctionBlock*>(block)->GetBaseName();
                if (base.empty())
                    return nullptr;
                m_symbols.SetFiltObjType(PLCOBJ_FUNCTIONBLOCK);
                m_symbols.SetFiltSymLoc(SYMLOC_ANY);
                // The base block is looked up by name across the project, so no scope object may
                // narrow this query.
                m_symbols.m_scopeObject = nullptr;
                current = FindNamed(m_symbols, base);
                if (!current)
                    return nullptr;
                root = Super;
                continue;
            }
            // The first element may be any allowed kind from any location. Without an expression
            // it is also the last one, so the query below lists the names visible from the scope.
            current = scope;
            mask = allowedKinds;
            m_symbols.SetFiltSymLoc(SYMLOC_ANY);
        } else if (last) {
            if (kind == kComplSymbols || kind == kComplMembers) {
                if (!current || !current->IsKindOf(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_STRUCT | PLCOBJ_INTERFACE))
                    return nullptr;
                // "this" offers methods, inherited ones included. "super" already stands on the
                // base block and offers the methods found there without the inheritance check. An
                // instance reached by name offers its inputs, outputs and in-outs as well as
                // methods.
                if (current->IsKindOf(PLCOBJ_FUNCTIONBLOCK) && root == This)
                    mask = PLCOBJ_METHOD;
                else if (current->IsKindOf(PLCOBJ_FUNCTIONBLOCK) && root == Super) {
                    mask = PLCOBJ_METHOD;
                    m_symbols.SetCheckInheritedObjects(false);
                } else {
                    mask = PLCOBJ_VAR | PLCOBJ_METHOD | PLCOBJ_METHODPROTO;
                    m_symbols.SetFiltVarClass(SYMCLASS_INPUT | SYMCLASS_OUTPUT | SYMCLASS_INOUT);
                }
            } else if (kind == kComplCall) {
                // An instance has been replaced by its block type by now. Its call gets a list of
                // parameter names to choose from, not a tip.
                if (current && current->IsKindOf(PLCOBJ_FUNCTIONBLOCK)) {
                    mask = PLCOBJ_VAR;
                    m_symbols.SetFiltVarClass(SYMCLASS_INPUT | SYMCLASS_OUTPUT | SYMCLASS_INOUT);
                } else if (current && current->IsKindOf(PLCOBJ_FUNCTION | PLCOBJ_METHOD | PLCOBJ_METHODPROTO |
                                                        PLCOBJ_MACRO)) {
                    const CPlcObjList* params = nullptr;
                    if (current->IsKindOf(PLCOBJ_MACRO))
                        params = &static_cast<CPlcMacro*>(current)->GetParameters();
                    else if (current->IsKindOf(PLCOBJ_METHODPROTO))
                        params = &static_cast<CPlcMethodPrototype*>(current)->GetInputVars();
                    else
                        params = &static_cast<CPlcProgram*>(current)->GetInputVars();
                    // The parameters stay in the callee's own list; the caller gets a separate
                    // list that it can own like a query result.
                    auto copy = std::make_unique<CPlcObjList>(true, L"call");
                    copy->AddTail(*params);
                    callTip = true;
                    callObject = current;
                    return copy;
                } else
                    return nullptr;
            } else if (kind == kComplEnum) {
                if (!current || !current->IsKindOf(PLCOBJ_ENUM))
                    return nullptr;
                // The values of an enumeration are found as variables inside it.
                mask = PLCOBJ_VAR;
            } else
                mask = 0xFFFFFFFFu;
            m_symbols.SetFiltSymLoc(SYMLOC_LOCAL);
        } else {
            mask = PLCOBJ_VAR | PLCOBJ_METHOD | PLCOBJ_METHODPROTO;
            m_symbols.SetFiltVarClass(SYMCLASS_INPUT | SYMCLASS_OUTPUT | SYMCLASS_INOUT);
            m_symbols.SetFiltSymLoc(SYMLOC_LOCAL);
        }
        m_symbols.m_scopeObject = current;
        m_symbols.SetFiltObjType(mask & allowedKinds);
        // With no kind left after the host's restriction, the query is not run; if methods are not
        // allowed, "this." offers nothing.
        if ((mask & allowedKinds) == 0)
            return nullptr;
        std::unique_ptr<CPlcObjList> result(m_symbols.Query(element, L"AutoComplete"));
        if (!result || result->IsEmpty())
            return nullptr;
        if (last)
            return result;
        current = result->GetHead();
        // A variable has no members itself, so the walk goes on in its type. A reference is
        // followed directly but a pointer needs the ^: "p^.x" resolves where "p.x" does not.
        if (current->IsKindOf(PLCOBJ_VAR)) {
            const CPlcType& type = static_cast<CPlcVar*>(current)->GetType();
            std::wstring typeName;
            if (type.GetTypeClass() == TYVAR_DERIVED)
                typeName = type.GetTypeNameText();
            else if (type.GetTypeClass() == TYVAR_REFERENCE || (type.GetTypeClass() == TYVAR_POINTER && dereferenced))
                typeName = type.GetPointedTypeName();
            if (typeName.empty())
                return nullptr;
            // The limits for the variable lookup must go, because the type lives outside the
            // current scope.
            m_symbols.ResetFilters();
            m_symbols.SetFiltObjType(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_STRUCT | PLCOBJ_INTERFACE);
            m_symbols.SetFiltSymLoc(SYMLOC_ANY);
            m_symbols.m_scopeObject = nullptr;
            current = FindNamed(m_symbols, typeName);
            if (!current)
                return nullptr;
        }
    }
    return nullptr;
}

// Returns -1 when a call tip was made, 0 when there is nothing to show, otherwise the number of
// rows. Whatever was open before is dropped first.
int CCompletionList::Open(CAutoCompleteInterface& host, const std::wstring& expression, std::wstring word, int kind,
                          int paramIndex)
{
    Close();
    // The stored word must be bare, since SelectTyped compares it with the start of plain names.
    if (!word.empty() && word.front() == L'@')
        word.erase(0, 1);
    else if (!word.empty() && word.back() == L'^')
        word.pop_back();
    m_word = word;
    m_expression = expression;
    m_kind = kind;
    m_typedCount = 0;
    bool callTip = false;
    CPlcObject* callObject = nullptr;
    std::unique_ptr<CPlcObjList> candidates = Resolve(host, expression, word, kind, callTip, callObject);
    if (callTip) {
        m_callTip = FormatCallTip(callObject, candidates.get(), paramIndex);
        while (!m_callTip.empty() && m_callTip.back() == L' ')
            m_callTip.pop_back();
        return -1;
    }
    if (!candidates)
        return 0;
    m_candidates = std::move(candidates);
    for (std::size_t i = 0; i < m_candidates->GetCount(); ++i) {
        const CPlcObject* object = (*m_candidates)[i];
        // Hidden objects get no row but stay in the candidate list, so a row keeps the index i and
        // not its own position.
        if (object->IsHidden())
            continue;
        m_rows.push_back({object->GetName(), int(i), GetCompletionIcon(object)});
        m_longest = std::max(m_longest, int(object->GetName().size()));
    }
    // Sorted by name without regard to case: the upper-case keys are made once, not in every comparison.
    std::vector<std::pair<std::wstring, std::size_t>> keys;
    keys.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        std::wstring key = m_rows[i].name;
        for (wchar_t& c : key)
            c = wchar_t(std::towupper(c));
        keys.emplace_back(std::move(key), i);
    }
    // Stable, so names that differ in case alone keep the order of the query.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(m_rows[key.second]));
    m_rows = std::move(sorted);
    // A symbol list starts on its first row; the other kinds start without a selection, until
    // typing finds a match.
    m_selection = !m_rows.empty() && kind == kComplSymbols ? 0 : -1;
    return int(m_rows.size());
}

void CCompletionList::Close()
{
    m_candidates.reset();
    m_rows.clear();
    m_selection = -1;
    m_longest = 0;
    m_callTip.clear();
}

void CCompletionList::SelectTyped()
{
    // Without a match nothing stays selected. An empty word matches the first row, since every
    // name starts with it.
    m_selection = -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (StartsWithNoCase(m_rows[i].name, m_word)) {
            m_selection = int(i);
            return;
        }
}

// The word and the count change here while the text itself is the caller's to change, as the
// returned action says.
CCompletionList::KeyAction CCompletionList::OnChar(wchar_t c)
{
    if (c == 8) {
        // Backspace undoes just what was typed since opening. Opened on "ab", a typed c gives
        // "abc" and count 1; one backspace returns to "ab", and the next closes the list.
        if (m_typedCount < 1)
            return KeyAction::CloseNoInsert;
        if (!m_word.empty())
            m_word.pop_back();
        --m_typedCount;
        SelectTyped();
        return KeyAction::Forward;
    }
    if (c == 9 || c == 13)
        return KeyAction::CloseInsert;
    if (c == 27)
        return KeyAction::CloseNoInsert;
    if (IsIdentChar(c)) {
        m_word += c;
        ++m_typedCount;
        SelectTyped();
        return KeyAction::Forward;
    }
    // These pass into the text with the list left open, and neither the word nor the count takes
    // them in.
    if ((c == L' ' && m_kind == kComplCall) || c == L'@' || c == L'^')
        return KeyAction::Forward;
    // Any other character, such as a semicolon, completes the word and is then passed on behind
    // it.
    return KeyAction::CloseInsertForward;
}

std::vector<std::pair<std::wstring, bool>> SplitTipMarkup(const std::wstring& text)
{
    // Only the first "<b>" and the first "</b>" after it mark a run; any other tag stays as it is written.
    std::vector<std::pair<std::wstring, bool>> parts;
    const std::size_t open = text.find(L"<b>");
    const std::size_t close = open == std::wstring::npos ? std::wstring::npos : text.find(L"</b>");
    if (open == std::wstring::npos || close == std::wstring::npos || close < open + 3) {
        if (!text.empty())
            parts.emplace_back(text, false);
        return parts;
    }
    // The offsets 3 and 4 are the lengths of the two tags. With one letter before the opening tag
    // and one between the tags, open is 1 and close is 5, so the bold run is one character from 4
    // and the rest starts at 9.
    const std::pair<std::wstring, bool> runs[] = {{text.substr(0, open), false},
                                                  {text.substr(open + 3, close - open - 3), true},
                                                  {text.substr(close + 4), false}};
    // Empty runs are dropped, so a text that begins or ends with the bold run yields no blank
    // part.
    for (const auto& run : runs)
        if (!run.first.empty())
            parts.push_back(run);
    return parts;
}
