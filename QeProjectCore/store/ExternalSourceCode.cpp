/*
 * Turns PLC source text written in one dialect into a module that the project's own reader can
 * parse. Import drives the work: SplitBlocks cuts the text into m_blocks, ConvertBlock rewrites
 * each block, and the reader parses every converted block into a module of its own before the
 * results are merged. A rewrite never edits text during the scan: it collects token ranges in
 * m_substs, which ApplySubsts then carries out in one go. A block that cannot be converted or
 * parsed is left out, and the others still count.
 */
#include "QeProjectCore/store/ExternalSourceCode.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"

namespace {
enum Kind : int { kindNone = 0, kindProgram = 8, kindFunctionBlock = 64, kindFunction = 128 };
// The values 0 to 4 are also indexes into kLanguageNames, so the two must keep the same order.
// langUnknown lies outside the table and is refused by InsertCodeMarker before any lookup.
enum Language : int { langIL = 0, langFBD = 1, langLD = 2, langST = 3, langSFC = 4, langUnknown = 7 };
// Where the scan in ConvertBlock stands. A structure returns to type and pouVars returns to pou,
// while global, type and pou return to outside.
enum class State { outside, global, type, structure, pou, pouVars };

const wchar_t* const kLanguageNames[] = {L"IL", L"FBD", L"LD", L"ST", L"SFC"};

bool IsIdentChar(wchar_t c)
{
    return std::iswalnum(c) || c == L'_';
}

// Longest first, so that "(*" wins over "(" and "@KEY@:" over "@".
const wchar_t* const kSpecials[] = {L"@END_DECLARATION",
                                    L"@KEY@:",
                                    L"(*",
                                    L"*)",
                                    L"..",
                                    L":=",
                                    L")",
                                    L"(",
                                    L"[",
                                    L"]",
                                    L"{",
                                    L"}",
                                    L";",
                                    L",",
                                    L"^",
                                    L"\"",
                                    L"@"};

// Length of the special token starting at this position, or 0 when an ordinary word starts or goes
// on here. The position must lie inside the text.
std::size_t SpecialAt(const std::wstring& text, std::size_t at, bool colon)
{
    for (const wchar_t* special : kSpecials) {
        const std::size_t length = std::wcslen(special);
        if (text.compare(at, length, special) == 0)
            return length;
    }
    // Tested after the table, so that ":=" stays one token even when single colons are split off.
    if (colon && text[at] == L':')
        return 1;
    return 0;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// A bound read as C reads a number (base by prefix); a text that is not wholly a number counts as 0.
long long Bound(const std::wstring& text)
{
    if (text.empty())
        return 0;
    wchar_t* end = nullptr;
    // The end pointer shows whether the whole text was used: "12" gives 12, while "12x" and a
    // constant's name give 0.
    const long long value = std::wcstoll(text.c_str(), &end, 0);
    return end && *end == 0 ? value : 0;
}

// Tabs become spaces and outer spaces go, so the text of "(* speed *)", carried over with its
// inner blanks, ends up as "speed". A description of blanks alone becomes empty.
void NormaliseDescriptions(CPlcObjList& list)
{
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        CPlcObject* object = list.GetAt(i);
        std::wstring text = object->GetDescription();
        std::replace(text.begin(), text.end(), L'\t', L' ');
        const std::size_t first = text.find_first_not_of(L' ');
        const std::size_t last = text.find_last_not_of(L' ');
        object->SetDescription(first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1));
    }
}
} // namespace

// Works on whole words before the block is split into tokens, so the token offsets used later
// already refer to the renamed text.
std::wstring CExternalSourceCode::ApplyFixedNames(const std::wstring& text)
{
    static const wchar_t* const sources[] = {L"USINT", L"UDINT", L"DWORD", L"BOOL",  L"SINT", L"BYTE",
                                             L"UINT",  L"WORD",  L"DINT",  L"LREAL", L"REAL", L"INT"};
    static const wchar_t* const targets[] = {L"BOOL", L"SINT", L"USINT", L"BYTE",  L"INT",  L"UINT",
                                             L"WORD", L"DINT", L"UDINT", L"DWORD", L"REAL", L"LREAL"};
    // Whole identifiers only: MY_VAR_TEMP and UINT_TO_REAL_X stay as they are.
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!IsIdentChar(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsIdentChar(text[end]))
            ++end;
        const std::wstring word = text.substr(i, end - i);
        i = end;
        if (word == L"VAR_TEMP") {
            out += L"VAR";
            continue;
        }
        // The first "_TO_" splits the word: in UINT_TO_REAL it is found at 4, which gives source
        // UINT and target REAL, and the word becomes TO_REAL. Both halves must be in the tables
        // and differ, so INT_TO_TIME and INT_TO_INT stay unchanged.
        const std::size_t to = word.find(L"_TO_");
        bool renamed = false;
        if (to != std::wstring::npos) {
            const std::wstring source = word.substr(0, to), target = word.substr(to + 4);
            const bool knownSource =
                std::any_of(std::begin(sources), std::end(sources), [&](const wchar_t* s) { return source == s; });
            const bool knownTarget =
                std::any_of(std::begin(targets), std::end(targets), [&](const wchar_t* t) { return target == t; });
            if (knownSource && knownTarget && source != target) {
                out += L"TO_" + target;
                renamed = true;
            }
        }
        if (!renamed)
            out += word;
    }
    return out;
}

// Each token keeps its begin and end offsets in the text, so that a later step can replace exactly
// that stretch. Without specials only blanks, and skipped comments, separate words. False means
// that the text holds more than maxTokens tokens; the list is then incomplete.
bool CExternalSourceCode::Tokenize(const std::wstring& text, bool specials, bool skipComments, bool colon,
                                   std::vector<Token>& tokens, std::size_t maxTokens)
{
    tokens.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        if (skipComments && text.compare(i, 2, L"(*") == 0) {
            // Comments nest, so the skip ends only when the depth is back at 0. A comment that is
            // never closed swallows the rest of the text.
            int depth = 0;
            while (i < text.size()) {
                if (text.compare(i, 2, L"(*") == 0) {
                    ++depth;
                    i += 2;
                } else if (text.compare(i, 2, L"*)") == 0) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (tokens.size() >= maxTokens)
            return false;
        const std::size_t begin = i;
        if (std::size_t length = specials ? SpecialAt(text, i, colon) : 0) {
            i += length;
        } else {
            // The character at i is neither blank nor the start of a special or a skipped comment,
            // so the word takes at least one character and the outer loop always advances.
            while (i < text.size() && !IsBlank(text[i]) && !(specials && SpecialAt(text, i, colon)) &&
                   !(skipComments && text.compare(i, 2, L"(*") == 0))
                ++i;
        }
        tokens.push_back({begin, i, text.substr(begin, i - begin)});
    }
    return true;
}

// Comments are skipped while looking for keywords, so a PROGRAM inside a comment opens no block.
// The block itself is cut from the original text and still contains its comments, which
// ConvertBlock needs for descriptions and language marks.
bool CExternalSourceCode::SplitBlocks(const std::wstring& text)
{
    m_blocks.clear();
    if (text.size() > m_maxChars)
        return false;
    std::vector<Token> tokens;
    if (!Tokenize(text, false, true, false, tokens, m_maxTokens))
        return false;
    static const wchar_t* const starts[] = {L"VAR_GLOBAL", L"PROGRAM", L"FUNCTION_BLOCK", L"FUNCTION", L"TYPE"};
    static const wchar_t* const ends[] = {L"END_VAR", L"END_PROGRAM", L"END_FUNCTION_BLOCK", L"END_FUNCTION",
                                          L"END_TYPE"};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (std::size_t k = 0; k < std::size(starts); ++k) {
            if (tokens[i].text != starts[k])
                continue;
            // The first matching end word closes the block, and the search goes on behind it, so a
            // TYPE or FUNCTION met inside a block does not open another. A start word without its
            // end is passed over.
            for (std::size_t j = i + 1; j < tokens.size(); ++j)
                if (tokens[j].text == ends[k]) {
                    m_blocks.push_back(text.substr(tokens[i].begin, tokens[j].end - tokens[i].begin));
                    i = j;
                    break;
                }
            break;
        }
    }
    return true;
}

// Ranges are token indexes with both ends included; no text means deletion. Because the text
// itself stays untouched until ApplySubsts, ConvertBlock can look at neighbouring tokens in their
// original form.
void CExternalSourceCode::AddSubst(int first, int last, std::optional<std::wstring> text)
{
    if (last < first) {
        ProgramError(__FILE__, __LINE__, L"ExternalSourceCode");
        return;
    }
    m_substs.push_back({first, last, std::move(text)});
}

bool CExternalSourceCode::ApplySubsts(std::wstring& text, const std::vector<Token>& tokens)
{
    // Taking the list over empties the member on every way out, so no range can leak into the next
    // block.
    std::vector<Subst> substs = std::move(m_substs);
    m_substs.clear();
    // Overlapping ranges become one: a deletion wins, else the earlier replacement's text.
    std::sort(substs.begin(), substs.end(), [](const Subst& a, const Subst& b) { return a.first < b.first; });
    std::vector<Subst> merged;
    for (Subst& s : substs) {
        // Overlaps are normal: when VAR_OUTPUT at token 3 was to become VAR and the empty section
        // 3 to 5 is then deleted, the merged range is 3 to 5 with no text, and nothing of the
        // section remains.
        if (!merged.empty() && s.first <= merged.back().last) {
            Subst& m = merged.back();
            m.last = std::max(m.last, s.last);
            if (!s.text || !m.text)
                m.text.reset();
            continue;
        }
        merged.push_back(std::move(s));
    }
    // Working from the back keeps the offsets of all earlier tokens valid, although each
    // replacement may change the length of the text. After a failure the text may be partly
    // changed; ConvertBlock passes a local copy and drops it.
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        if (it->first < 0 || static_cast<std::size_t>(it->last) >= tokens.size()) {
            ProgramError(__FILE__, __LINE__, L"ExternalSourceCode");
            return false;
        }
        const std::size_t begin = tokens[static_cast<std::size_t>(it->first)].begin;
        const std::size_t end = tokens[static_cast<std::size_t>(it->last)].end;
        text.replace(begin, end - begin, it->text ? *it->text : std::wstring());
    }
    return true;
}

// One pass over the tokens, driven by state and comment depth, records the substitutions. m_blocks
// receives the new text only when every step succeeded.
bool CExternalSourceCode::ConvertBlock(std::size_t index)
{
    if (index >= m_blocks.size())
        return false;
    std::wstring text = ApplyFixedNames(m_blocks[index]);
    std::vector<Token> tokens;
    // Comments are kept as tokens because some are rewritten or read for marks. Colons are not
    // split off, so that "IEC_LANGUAGE:" arrives as one token.
    if (!Tokenize(text, true, false, false, tokens, m_maxTokens))
        return false;
    m_substs.clear();
    const int count = static_cast<int>(tokens.size());
    // Any index outside the list yields an empty text, which lets the rules below look ahead and
    // back without range checks of their own.
    const auto at = [&](int i) -> const std::wstring& {
        static const std::wstring empty;
        return i >= 0 && i < count ? tokens[static_cast<std::size_t>(i)].text : empty;
    };
    const auto replace = [&](int i, const wchar_t* with) { AddSubst(i, i, std::wstring(with)); };
    const auto drop = [&](int first, int last) { AddSubst(first, last, std::nullopt); };

    int depth = 0, commentStart = -1;
    bool commentMarked = false, description = false;
    State state = State::outside;
    int kind = kindNone, language = langUnknown, bodyStart = -1, endIndex = -1, sectionStart = -1, declarations = 0;
    int initStart = -1;

    for (int i = 0; i < count; ++i) {
        const std::wstring& t = at(i);
        const bool inVars = state == State::global || state == State::pouVars || state == State::structure;
        // Double quotes delimit the description text written below, so those of the source are
        // removed everywhere, comments included.
        if (t == L"\"") {
            drop(i, i);
            continue;
        }
        if (t == L"(*") {
            if (depth == 0) {
                commentStart = i;
                commentMarked = false;
                // Only a comment directly after the semicolon of a declaration is its description:
                // "x : INT; (* speed *)" becomes "x : INT; {DE:" speed "}". The markers of
                // comments nested in it are dropped, which leaves one flat text.
                description = inVars && at(i - 1) == L";";
                if (description)
                    replace(i, L"{DE:\"");
            } else {
                drop(i, i);
            }
            ++depth;
            continue;
        }
        if (t == L"*)") {
            if (depth >= 2) {
                drop(i, i);
            } else if (depth == 1) {
                // A comment that carried a declaration mark is removed whole, from its opening
                // token on.
                if (commentMarked)
                    drop(commentStart, i);
                else if (description)
                    replace(i, L"\"}");
            }
            depth = std::max(0, depth - 1);
            continue;
        }

        // Tokens inside comments get here too, hence the depth tests. A continue moves on to the
        // next token; the three states that hold declarations break out to the shared code below
        // the switch.
        switch (state) {
        case State::outside:
            if (t == L"VAR_GLOBAL") {
                state = State::global;
                sectionStart = i;
                declarations = 0;
            } else if (t == L"PROGRAM" || t == L"FUNCTION_BLOCK" || t == L"FUNCTION") {
                kind = t == L"PROGRAM" ? kindProgram : t == L"FUNCTION" ? kindFunction : kindFunctionBlock;
                state = State::pou;
            } else if (t == L"TYPE") {
                state = State::type;
            } else if (depth == 0) {
                drop(i, i);
            }
            continue;
        case State::type:
            if (t == L"END_TYPE")
                state = State::outside;
            else if (t == L"STRUCT" && depth == 0) {
                state = State::structure;
                sectionStart = i;
                declarations = 0;
            } else if (t == L"{")
                replace(i, L"(*");
            else if (t == L"}")
                replace(i, L"*)");
            continue;
        case State::pou:
            if (depth == 0 && (t == L"END_PROGRAM" || t == L"END_FUNCTION" || t == L"END_FUNCTION_BLOCK")) {
                endIndex = i;
                state = State::outside;
                continue;
            }
            if (depth == 0 && (t == L"VAR" || t == L"VAR_INPUT" || t == L"VAR_OUTPUT" || t == L"VAR_IN_OUT" ||
                               t == L"VAR_EXTERNAL")) {
                // A program keeps no interface sections and a function only VAR_INPUT; their other
                // sections become plain VAR. Function blocks keep theirs as written.
                if (t != L"VAR" && (kind == kindProgram || (kind == kindFunction && t != L"VAR_INPUT")))
                    replace(i, L"VAR");
                if (at(i + 1) == L"CONSTANT" || at(i + 1) == L"RETAIN")
                    drop(i + 1, i + 1);
                state = State::pouVars;
                sectionStart = i;
                declarations = 0;
                continue;
            }
            if (t == L"{")
                replace(i, L"(*");
            else if (t == L"}")
                replace(i, L"*)");
            else if ((t == L"@KEY@:" && depth > 0) || t == L"@END_DECLARATION") {
                if (depth > 0)
                    commentMarked = true;
                // The first mark fixes where the body begins. If it stands in a comment, the body
                // starts at the opening of that comment, so that a later deletion takes the
                // comment along.
                if (bodyStart < 0)
                    bodyStart = depth > 0 ? commentStart : i;
                if (depth == 0)
                    drop(i, i);
            } else if (depth > 0) {
                if (language == langUnknown && t == L"IEC_LANGUAGE:") {
                    for (int l = 0; l < 5; ++l)
                        if (at(i + 1) == kLanguageNames[l])
                            language = l;
                }
            } else if (t == L"^" && !at(i - 1).empty()) {
                // The dereference mark moves from behind the name to its front: "p^" becomes "@p".
                AddSubst(i - 1, i, L"@" + at(i - 1));
            } else if (language == langUnknown) {
                // Without a language mark in a comment, the first telling token of the body
                // decides. IL has no such token and is recognised only by its mark.
                if (t == L";")
                    language = langST;
                else if (t == L"_LD_BODY")
                    language = langLD;
                else if (t == L"_FBD_BODY")
                    language = langFBD;
                else if (t == L"INITIAL_STEP")
                    language = langSFC;
            }
            continue;
        case State::global:
        case State::pouVars:
        case State::structure:
            break;
        }

        // Variable sections and structures.
        const bool structure = state == State::structure;
        // Descriptions were handled at their comment markers, so the rest of a comment must not
        // count as declarations.
        if (depth > 0)
            continue;
        if ((!structure && t == L"END_VAR") || (structure && t == L"END_STRUCT")) {
            // Without a single semicolon outside comments the section is empty and goes together
            // with its opening and closing words.
            if (declarations == 0)
                drop(sectionStart, i);
            state = state == State::global ? State::outside : structure ? State::type : State::pou;
            initStart = -1;
            continue;
        }
        if (t == L"STRING" && at(i + 1) == L"(" && at(i + 3) == L")") {
            replace(i + 1, L"[");
            replace(i + 3, L"]");
        } else if (t == L"POINTER" && at(i + 1) == L"TO") {
            // "POINTER TO ARRAY [0..9] OF INT" is ten tokens, i to i + 9, and becomes "@INT".
            // Stepping over them keeps the bounds rule below from touching the range that has just
            // been replaced.
            if (at(i + 2) == L"ARRAY" && at(i + 3) == L"[" && at(i + 5) == L".." && at(i + 7) == L"]" &&
                at(i + 8) == L"OF" && !at(i + 9).empty()) {
                AddSubst(i, i + 9, L"@" + at(i + 9));
                i += 9;
            } else if (structure) {
                // In a structure only the two words are replaced; the target type stays in the
                // text and is scanned next.
                AddSubst(i, i + 1, std::wstring(L"@"));
                ++i;
            } else if (!at(i + 2).empty()) {
                AddSubst(i, i + 2, L"@" + at(i + 2));
                i += 2;
            }
        } else if (t == L";") {
            ++declarations;
            // For a function, the initial value is cut from ":=" up to the token before the
            // semicolon: "n : INT := 5;" keeps only "n : INT ;".
            if (initStart >= 0 && initStart <= i - 1)
                drop(initStart, i - 1);
            initStart = -1;
        } else if (t == L":=" && state == State::pouVars && kind == kindFunction) {
            initStart = i;
        } else if (t == L".." && !structure) {
            // Ranges outside structures are moved to start at 0 when the lower bound is positive
            // or not below the upper one: 1..10 becomes 0..9, and 5..5 becomes 0..1 because the
            // upper bound is at least 1. A range such as -3..3 stays.
            const long long a = Bound(at(i - 1)), b = Bound(at(i + 1));
            if (a > 0 || a >= b) {
                replace(i - 1, L"0");
                replace(i + 1, std::to_wstring(std::max(b - a, 1LL)).c_str());
            }
        } else if (t == L"{") {
            replace(i, L"(*");
        } else if (t == L"}") {
            replace(i, L"*)");
        } else if (t == L"AT" && state == State::pouVars && (kind == kindFunction || kind == kindFunctionBlock) &&
                   !at(i + 1).empty() && at(i + 1)[0] == L'%') {
            // Functions and function blocks lose the fixed address, so "b AT %IX0.0 : BOOL"
            // becomes "b : BOOL"; programs keep it.
            drop(i, i + 1);
            ++i;
        }
    }

    // Bodies other than IL and ST are removed up to the closing word, which stays. An unknown
    // language ends here too, but InsertCodeMarker then rejects the block.
    if (kind != kindNone && language != langIL && language != langST && bodyStart >= 0 && endIndex > bodyStart)
        drop(bodyStart, endIndex - 1);
    if (!ApplySubsts(text, tokens))
        return false;
    if (kind != kindNone && !InsertCodeMarker(kind, language, text))
        return false;
    m_blocks[index] = std::move(text);
    return true;
}

// Places the language marker directly behind the head of the POU. The text is split anew, since
// the substitutions have made the earlier offsets invalid.
bool CExternalSourceCode::InsertCodeMarker(int kind, int language, std::wstring& text)
{
    if (language < 0 || language > langSFC)
        return false;
    std::vector<Token> tokens;
    if (!Tokenize(text, true, true, true, tokens))
        return false;
    const auto find = [&](const wchar_t* word) {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].text == word)
                return static_cast<long long>(i);
        return -1LL;
    };
    long long before = -1;
    switch (kind) {
    case kindProgram:
    case kindFunctionBlock: {
        const long long start = find(kind == kindProgram ? L"PROGRAM" : L"FUNCTION_BLOCK");
        // Start word and name are two tokens, so the marker goes before the third: "PROGRAM Main
        // VAR" gets it in front of VAR.
        if (start >= 0)
            before = start + 2;
        break;
    }
    case kindFunction: {
        const long long start = find(L"FUNCTION");
        if (start < 0 || static_cast<std::size_t>(start + 2) >= tokens.size() ||
            tokens[static_cast<std::size_t>(start + 2)].text != L":")
            return false;
        // A function head also has a colon and a result type: in "FUNCTION F : INT VAR" the marker
        // goes before token 4, again VAR. Colons are split off here, so "F:INT" counts the same.
        before = start + 4;
        break;
    }
    default:
        ProgramError(__FILE__, __LINE__, L"ExternalSourceCode");
        return false;
    }
    if (before < 0 || static_cast<std::size_t>(before) >= tokens.size())
        return false;
    text.insert(tokens[static_cast<std::size_t>(before)].begin,
                std::wstring(L"\n{ CODE:") + kLanguageNames[language] + L" }\n");
    return true;
}

// Returns a new module that the caller owns, or null when there is no reader, the text exceeds the
// limits or no block could be read.
CPlcModule* CExternalSourceCode::Import(const std::wstring& text, const std::wstring& path, CPPlcModule* reader)
{
    if (!reader || !SplitBlocks(text))
        return nullptr;
    std::vector<std::wstring> converted;
    for (std::size_t i = 0; i < m_blocks.size(); ++i)
        if (ConvertBlock(i))
            converted.push_back(m_blocks[i]);
    // The reader is lent out: it works on one temporary module per block and must get its own
    // module back, because the temporary ones end with this function.
    CPlcModule* const previous = reader->GetModule();
    std::vector<std::unique_ptr<CPlcModule>> kept;
    for (const std::wstring& block : converted) {
        auto module = std::make_unique<CPlcModule>();
        module->SetLibrary(true);
        reader->SetModule(module.get());
        if (reader->PreProcessModule(block, path))
            kept.push_back(std::move(module));
    }
    reader->SetModule(previous);
    if (kept.empty())
        return nullptr;
    auto result = std::make_unique<CPlcModule>();
    result->SetLibrary(true);
    for (auto& module : kept)
        result->Merge(*module);
    // Descriptions are cleaned once, after merging, in every variable list of each POU, then in
    // structure members and global variables. The casts rely on these lists holding only
    // CPlcProgram and CPlcStruct objects.
    for (CPlcObjList* list : {&result->GetPrograms(), &result->GetFunctionBlocks(), &result->GetFunctions()})
        for (std::size_t i = 0; i < list->GetCount(); ++i) {
            auto* pou = static_cast<CPlcProgram*>(list->GetAt(i));
            for (int kindIndex = 0; kindIndex < PLCVARLIST_COUNT; ++kindIndex)
                NormaliseDescriptions(pou->GetVarList(static_cast<PlcVarListKind>(kindIndex)));
        }
    for (std::size_t i = 0; i < result->GetStructs().GetCount(); ++i)
        NormaliseDescriptions(static_cast<CPlcStruct*>(result->GetStructs().GetAt(i))->GetMembers());
    NormaliseDescriptions(result->GetGlobalVars());
    return result.release();
}
