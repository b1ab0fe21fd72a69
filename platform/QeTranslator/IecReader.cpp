/*
 * Reads IEC source text into the model: whole sources into a module, declaration texts into
 * sections, and single type texts into a variable. The text is split into tokens that view it, and
 * a recursive reader walks them with one shared position. An error is recorded first and then
 * raised as ReadStop. In whole sources, handlers go on with the next declaration, type or item,
 * while declaration mode stops at the first error. New objects stay in unique_ptr until a parent
 * or the module accepts them. Type texts already read are kept per thread and set again without
 * parsing.
 */
#include "QeTranslator/IecReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "QeTranslator/NameHash.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/RecordPool.h"

namespace plc {

namespace {

// Raised to abandon the item being read; the error is already recorded.
struct ReadStop {};

// Ignores case for the ASCII letters of the first argument only, so the second must already be in
// capitals. Subtracting 32 turns "a" (97) into "A" (65). Other characters have to be equal as they
// are.
bool SameWord(std::wstring_view a, std::wstring_view upper)
{
    if (a.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t c = a[i];
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - 32);
        if (c != upper[i])
            return false;
    }
    return true;
}

// A digit is allowed after the first character but not as the first; "_" and "$" are allowed
// anywhere. An empty text is no identifier.
bool IsIdentifier(std::wstring_view t)
{
    if (t.empty())
        return false;
    wchar_t c = t[0];
    if (!(std::iswalpha(c) || c == L'_' || c == L'$'))
        return false;
    for (wchar_t d : t)
        if (!(std::iswalnum(d) || d == L'_' || d == L'$'))
            return false;
    return true;
}

// VAR_GLOBAL is among these words, so code that looks for a POU's own sections has to exclude it
// separately.
const wchar_t* const g_sectionWords[] = {L"VAR",          L"VAR_INPUT", L"VAR_OUTPUT", L"VAR_IN_OUT",
                                         L"VAR_EXTERNAL", L"VAR_TEMP",  L"VAR_GLOBAL"};

} // namespace

// The state of one run over the tokens. The token count is taken in the constructor, so the text
// must be fully split before this object is made, and the reader must outlive it.
struct IecReaderImpl {
    CIecReader& r;
    const IecTokenList& tok;
    int n;
    int pos = 0;

    // Body returns a reference to this buffer, so what it returned holds only until its next call.
    std::wstring m_body; // see Body()

    explicit IecReaderImpl(CIecReader& reader) : r(reader), tok(reader.m_tokens), n(int(reader.m_tokens.size())) {}

    // ---- tokens
    bool AtEnd() const { return pos >= n; }
    // An index outside the tokens gives an empty one, so a look ahead such as T(pos + 1) needs no
    // check for the end of the text.
    const IecToken& T(int i) const
    {
        static const IecToken none;
        return i >= 0 && i < n ? tok[i] : none;
    }
    // A quoted token never matches, so the string 'END_VAR' in an initial value does not close a
    // section.
    bool Is(int i, std::wstring_view upper) const
    {
        return i >= 0 && i < n && !tok[i].isQuoted && SameWord(tok[i].text, upper);
    }
    bool Is(std::wstring_view upper) const { return Is(pos, upper); }
    bool IsSection(int i) const
    {
        for (const wchar_t* w : g_sectionWords)
            if (Is(i, w))
                return true;
        return false;
    }

    // ---- errors
    void Record(int number, int tokenIndex, const std::wstring& text = {})
    {
        // Errors count lines and columns from 1 and tokens count them from 0. An index at or past
        // n is allowed and stands for the end of the text.
        IecReadError e;
        e.number = number;
        if (number == IECERR_TYPE_DIMS || number == IECERR_NO_ENUM_ELEMENTS)
            e.letter = L'G';
        if (tokenIndex >= 0 && tokenIndex < n) {
            e.line = tok[tokenIndex].line + 1;
            e.column = tok[tokenIndex].column + 1;
            e.position = tok[tokenIndex].start;
        } else if (n > 0) {
            // At the end of the text: just after its last token.
            e.line = tok[n - 1].line + 1;
            e.column = tok[n - 1].column + tok[n - 1].Length() + 1;
            e.position = tok[n - 1].End();
        } else {
            e.position = int(r.m_text.size());
        }
        // A text given by the caller goes before the token's own. At the end of the text with none
        // given, it stays empty.
        e.text = !text.empty() ? text : tokenIndex >= 0 && tokenIndex < n ? tok[tokenIndex].text : std::wstring();
        r.m_errors.push_back(std::move(e));
    }
    [[noreturn]] void Fail(int number, int tokenIndex, const std::wstring& text = {})
    {
        // Recording comes before the throw, and the handlers of ReadStop count on it: they add no
        // error of their own and merely decide where to go on.
        Record(number, tokenIndex, text);
        throw ReadStop();
    }
    [[noreturn]] void Unexpected()
    {
        // Running out of tokens is a plain syntax error in a declaration text, but an unexpected
        // end of file in a whole source.
        if (AtEnd())
            Fail(r.m_declMode ? IECERR_SYNTAX : IECERR_UNEXPECTED_EOF, pos);
        Fail(IECERR_UNEXPECTED_TOKEN, pos);
    }
    void Expect(std::wstring_view upper)
    {
        if (!Is(upper))
            Unexpected();
        ++pos;
    }
    std::wstring Name()
    {
        // Reserved words pass here, because this also reads references to types, tasks and
        // programs. DeclName adds the refusal for names being declared.
        if (AtEnd() || T(pos).isSep || T(pos).isQuoted || !IsIdentifier(T(pos).text))
            Unexpected();
        return std::wstring(T(pos++).text);
    }
    // A name the text declares (variable, member, parameter, element, POU or type): no reserved word.
    std::wstring DeclName()
    {
        // Name moves pos on, so the place is kept for the error message.
        int at = pos;
        std::wstring name = Name();
        if (CPlcObject::IsReservedName(name))
            Fail(IECERR_RESERVED, at);
        return name;
    }

    // The text of an initial value between the ":=" before token a and the stop token b as written,
    // comments included. Line ends become blanks (a declaration is written on one line); a "//" comment
    // becomes "(* *)" for that.
    std::wstring ValueText(int a, int b) const
    {
        // Starting at the end of the ":=" instead of at the first value token keeps a comment that
        // stands between the two.
        int from = a > 0 ? tok[a - 1].End() : tok[a].start;
        int to = b < n ? tok[b].start : int(r.m_text.size());
        std::wstring_view raw = r.m_text.substr(from, to - from);
        while (!raw.empty() && std::iswspace(raw.front()))
            raw.remove_prefix(1);
        while (!raw.empty() && std::iswspace(raw.back()))
            raw.remove_suffix(1);
        // Most of the work below is needed only for line ends and "//" comments; a value without
        // either is returned as written.
        if (raw.find_first_of(L"\r\n") == std::wstring_view::npos && raw.find(L"//") == std::wstring_view::npos)
            return std::wstring(raw);
        std::wstring out;
        out.reserve(raw.size());
        wchar_t quote = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            wchar_t c = raw[i];
            // Inside a string characters are copied untouched, so "//" or "(*" there does not
            // count as a comment. A "$" takes the next character along, so the quote in $' does
            // not end the string.
            if (quote) {
                out += c;
                if (c == L'$' && i + 1 < raw.size())
                    out += raw[++i];
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == L'\'' || c == L'"') {
                quote = c;
                out += c;
            } else if ((c == L'(' || c == L'/') && i + 1 < raw.size() && raw[i + 1] == L'*') {
                // A block comment as it stands, its line ends as blanks.
                std::size_t end = raw.find(c == L'(' ? L"*)" : L"*/", i + 2);
                end = end == std::wstring_view::npos ? raw.size() : end + 2;
                for (; i < end; ++i)
                    out += raw[i] == L'\r' || raw[i] == L'\n' ? L' ' : raw[i];
                // The inner loop leaves i one past the comment, and the outer loop adds one more,
                // so one step back keeps the next character from being lost.
                --i;
            } else if (c == L'/' && i + 1 < raw.size() && raw[i + 1] == L'/') {
                std::size_t end = raw.find(L'\n', i);
                // The value "1, // first", line end, "2" becomes "1, (* first *) 2": the note
                // loses its trailing blanks, gets block signs around it, and the line end is
                // turned into a blank afterwards.
                std::wstring_view note = raw.substr(i + 2, (end == std::wstring_view::npos ? raw.size() : end) - i - 2);
                while (!note.empty() && (note.back() == L'\r' || note.back() == L' ' || note.back() == L'\t'))
                    note.remove_suffix(1);
                // A note that holds "*)" itself would close the new block comment early and leave
                // its rest in the value, so such a note is dropped.
                if (note.find(L"*)") == std::wstring_view::npos)
                    out += L"(*" + std::wstring(note) + L" *)";
                // Goes to the character before the line end, so that the line end is handled by
                // its own branch on the next turn.
                i = (end == std::wstring_view::npos ? raw.size() : end) - 1;
            } else if (c == L'\r' || c == L'\n') {
                // Blanks before the line end and white space after it, further line ends included,
                // shrink to a single blank.
                while (!out.empty() && (out.back() == L' ' || out.back() == L'\t'))
                    out.pop_back();
                while (i + 1 < raw.size() && std::iswspace(raw[i + 1]))
                    ++i;
                out += L' ';
            } else {
                out += c;
            }
        }
        return out;
    }

    // The source characters from token a to the end of token b, comments between tokens removed.
    std::wstring Slice(int a, int b) const
    {
        // An empty range is a normal case: callers pass end - 1 for a value that may have no
        // tokens.
        if (a > b)
            return {};
        // Clean means that only white space lies between the tokens, and then the source is
        // returned exactly as written. Otherwise the text is rebuilt with one blank per gap:
        // "ARRAY[0..3] (*c*) OF INT" gives "ARRAY[0..3] OF INT".
        bool clean = true;
        for (int i = a; i < b && clean; ++i)
            for (int c = tok[i].End(); c < tok[i + 1].start; ++c)
                if (!std::iswspace(r.m_text[c])) {
                    clean = false;
                    break;
                }
        if (clean)
            return std::wstring(r.m_text.substr(tok[a].start, tok[b].End() - tok[a].start));
        std::wstring out;
        for (int i = a; i <= b; ++i) {
            if (i > a && tok[i].start > tok[i - 1].End())
                out += L' ';
            out += tok[i].text;
        }
        return out;
    }

    // ---- pragmas: "{" NAME [":" value] "}"; returns the name upper-cased and the value tokens' range.
    struct Pragma {
        // The default range has last below first, the same form that an empty value takes.
        std::wstring name;
        int first = -1; // first value token
        int last = -2;  // last value token
        int at = -1;    // the "{"
        int end = -1;   // the "}"
    };
    Pragma ReadPragma()
    {
        Pragma p;
        p.at = pos;
        Expect(L"{");
        if (AtEnd())
            Unexpected();
        p.name = T(pos).text;
        for (wchar_t& c : p.name)
            c = wchar_t(std::towupper(c));
        ++pos;
        if (Is(L":"))
            ++pos;
        // In "{EMBEDDED}" this is the index of the "}" and last becomes one less, so callers must
        // test the range before they use first as a value.
        p.first = pos;
        while (!AtEnd() && !Is(L"}"))
            ++pos;
        if (AtEnd())
            Fail(IECERR_PRAGMA, p.at);
        p.last = pos - 1;
        p.end = pos++;
        return p;
    }
    std::wstring PragmaString(const Pragma& p)
    {
        // The value has to be exactly one quoted token. An empty value has no token to point at,
        // so the "{" is reported instead.
        if (p.first != p.last || !T(p.first).isQuoted)
            Fail(IECERR_PRAGMA_VALUE, p.first >= 0 && p.first <= p.last ? p.first : p.at);
        return CPlcSource::UnquotePragmaText(T(p.first).text);
    }
    std::wstring Description(const Pragma& p)
    {
        std::wstring text = PragmaString(p);
        // The length limit holds for declaration texts only; a whole source may carry longer
        // descriptions.
        if (r.m_declMode && text.size() > 1024)
            Fail(IECERR_DESCRIPTION, p.at);
        return text;
    }
    int PragmaLanguage(const Pragma& p)
    {
        // A value of several tokens is treated like an unknown language name.
        int language = p.first == p.last ? CPlcSource::LanguageFromName(T(p.first).text) : -1;
        if (language < 0)
            Fail(IECERR_PRAGMA_VALUE, p.first <= p.last ? p.first : p.at);
        return language;
    }

    // ---- types
    // Inside a TYPE block: too many dimensions are the type definition's error.
    bool inTypeBlock = false;
    // Reads a declared type at pos into the variable.
    void Type(CPlcVar& var)
    {
        // Takes an optional ARRAY part, then one of STRING with an optional length, POINTER TO,
        // REF_TO, "@name" or a plain name. Pointers and references are stored as the name with "@"
        // or "&" before it. The variable is changed only after the whole type has been read, so an
        // error in here leaves it as it was.
        int start = pos;
        int dims[3] = {0, 0, 0};
        int numDims = 0;
        if (Is(L"ARRAY")) {
            ++pos;
            Expect(L"[");
            for (;;) {
                int loTok = pos;
                double lo = 0, hi = 0;
                if (CPPlcConst::GetNumericConst(T(pos).text, lo) != PLCCONST_OK)
                    Fail(IECERR_ARRAY_DIM, pos);
                ++pos;
                Expect(L"..");
                if (CPPlcConst::GetNumericConst(T(pos).text, hi) != PLCCONST_OK)
                    Fail(IECERR_ARRAY_DIM, pos);
                ++pos;
                // Only the number of elements is kept, so a lower bound other than 0 would have
                // nowhere to go.
                if (lo != 0)
                    Fail(IECERR_ARRAY_BASE, loTok);
                // The upper limit keeps hi - lo + 1 inside an int, so the conversion below cannot
                // overflow.
                if (hi < lo || hi > 1e9)
                    Fail(IECERR_ARRAY_DIM, pos - 1);
                // Tested before the store below, so a fourth dimension cannot write past the end
                // of dims.
                if (numDims == 3)
                    Fail(inTypeBlock ? IECERR_TYPE_DIMS : IECERR_SUBSCRIPTS, loTok);
                // Both bounds count: "[0..9, 0..4]" gives 10 and 5. Unused places stay 0.
                dims[numDims++] = int(hi - lo) + 1;
                // The element count must stay countable (and allocatable).
                double elements = 1;
                // The product is formed in double, because three dimensions of up to a billion
                // would overflow an int long before the comparison. The limit is 268435456
                // elements, tested after each dimension.
                for (int d = 0; d < numDims; ++d)
                    elements *= dims[d];
                if (elements > double(1 << 28))
                    Fail(IECERR_ARRAY_DIM, pos - 1);
                if (Is(L",")) {
                    ++pos;
                    continue;
                }
                Expect(L"]");
                break;
            }
            Expect(L"OF");
        }
        std::wstring typeText;
        int stringLen = 0;
        if (Is(L"STRING")) {
            ++pos;
            typeText = L"STRING";
            if (Is(L"[") || Is(L"(")) {
                // The closing sign has to match the opening one: "[20]" and "(20)" are accepted,
                // "[20)" is not.
                bool bracket = Is(L"[");
                ++pos;
                double len = 0;
                if (CPPlcConst::GetNumericConst(T(pos).text, len) != PLCCONST_OK || len < 1 || len > 65535)
                    Fail(IECERR_STRING_SIZE, pos);
                stringLen = int(len);
                ++pos;
                Expect(bracket ? L"]" : L")");
            }
            // An array of strings may have two dimensions at most, because the same CVarDims also
            // has to carry the string length.
            if (numDims == 3)
                Fail(inTypeBlock ? IECERR_TYPE_DIMS : IECERR_SUBSCRIPTS, start);
        } else if (Is(L"POINTER") && Is(pos + 1, L"TO")) {
            pos += 2;
            typeText = L"@" + Name();
        } else if (Is(L"REF_TO")) {
            ++pos;
            typeText = L"&" + Name();
        } else if (!AtEnd() && !T(pos).isSep && T(pos).text.size() > 1 && T(pos).text[0] == L'@' &&
                   IsIdentifier(std::wstring_view(T(pos).text).substr(1))) {
            if (SameWord(std::wstring_view(T(pos).text).substr(1), L"ARRAY"))
                Fail(IECERR_UNEXPECTED_TOKEN, pos, L"@ARRAY (pointers to arrays are not supported)");
            typeText = T(pos++).text;
        } else {
            if (AtEnd() || T(pos).isSep || T(pos).isQuoted || !IsIdentifier(T(pos).text))
                Fail(IECERR_INVALID_TYPE, pos);
            if (Is(L"WSTRING") && (Is(pos + 1, L"[") || Is(pos + 1, L"(")))
                Fail(IECERR_UNEXPECTED_TOKEN, pos + 1,
                     L"WSTRING[n] (wide strings of a given length are not supported)");
            typeText = T(pos++).text;
        }
        var.SetType(typeText);
        CVarDims d;
        if (var.GetType().IsString()) {
            // A stringLen of 0 means that no length was written, and the default applies; a
            // written length is at least 1. The third dimension is not passed on because it was
            // refused above.
            d.SetStringLen(stringLen > 0 ? stringLen : CPlcType::DefaultLen());
            d.Set(1, dims[0]);
            d.Set(2, dims[1]);
        } else {
            d = CVarDims(dims[0], dims[1], dims[2]);
        }
        var.SetDims(d);
    }

    // The tokens of an expression up to one of the stop tokens at depth 0.
    int ScanValue(std::initializer_list<std::wstring_view> stops)
    {
        // Returns the index of the stop token and leaves pos on it, so the caller consumes it.
        // Reaching the end of the text is an error.
        int depth = 0;
        while (!AtEnd()) {
            const IecToken& t = T(pos);
            if (t.isSep) {
                // Stops are tested before the depth changes, so a stop such as ")" or "{" at depth
                // 0 ends the value instead of being counted. In "(1, 2), b" the first comma is at
                // depth 1 and is passed, and the second ends the value. A ";" stop ignores depth,
                // so a missing ")" does not swallow the declarations that follow.
                for (auto s : stops)
                    if (t.text == s && (depth == 0 || s == L";")) // no value holds a ";"
                        return pos;
                if (t.text == L"(" || t.text == L"[" || t.text == L"{")
                    ++depth;
                else if (t.text == L")" || t.text == L"]" || t.text == L"}")
                    --depth;
            }
            ++pos;
        }
        Unexpected();
    }

    void Init(CPlcVar& var, int valueStart, int valueEnd)
    {
        // Catches "a : INT := ;", where the stop token comes at once.
        if (valueEnd <= valueStart)
            Fail(PLCINIT_ERR_INVALID, valueStart);
        std::wstring text = ValueText(valueStart, valueEnd);
        // SetInitString answers only yes or no, so a refused text is parsed once more for the
        // reason. If that finds nothing wrong, the general code for an invalid value is used, and
        // the error never carries a success code.
        if (!var.GetInit().SetInitString(text)) {
            std::wstring why;
            int code = CPPlcInitValues::ParseInitString(text, why);
            Fail(code == PLCINIT_OK || code == PLCINIT_EMPTY ? int(PLCINIT_ERR_INVALID) : code, valueStart, text);
        }
    }

    // ---- variable declarations
    // One declaration "a, b [AT loc] : type [R_EDGE] [:= init] ; [{DE:..}]"; the variables are appended.
    void Declaration(std::vector<std::unique_ptr<CPlcVar>>& out, std::vector<std::pair<int, int>>* spans)
    {
        // The shared part is read into proto and copied for the names at the very end. A
        // declaration that fails on the way therefore appends nothing, which SectionBody relies
        // on.
        int first = pos;
        std::vector<std::pair<std::wstring, int>> names;
        // The position of a name is kept beside it, since names of one declaration may stand on
        // different lines.
        auto nextName = [&] {
            int at = pos;
            std::wstring name = DeclName();
            names.emplace_back(std::move(name), at);
        };
        nextName();
        while (Is(L",")) {
            ++pos;
            nextName();
        }
        CPlcVar proto;
        if (Is(L"AT")) {
            ++pos;
            if (AtEnd() || T(pos).isSep)
                Unexpected();
            // An address beginning with "%" has to be a location that CLocVar understands; any
            // identifier is kept as the name of a block without looking it up.
            const std::wstring at(T(pos).text);
            if (!at.empty() && at[0] == L'%') {
                CLocVar loc;
                if (!loc.FromString(at))
                    Fail(IECERR_INVALID_LOCATION, pos);
                proto.SetLocation(loc);
            } else if (IsIdentifier(at)) {
                proto.SetAtBlockName(at);
            } else {
                Fail(IECERR_INVALID_LOCATION, pos);
            }
            ++pos;
        }
        Expect(L":");
        Type(proto);
        if (Is(L"R_EDGE") || Is(L"F_EDGE")) {
            proto.SetEdge(Is(L"R_EDGE") ? CPlcVar::VAREDGE_RISING : CPlcVar::VAREDGE_FALLING);
            ++pos;
        }
        if (Is(L":=")) {
            int assign = pos++;
            // In a declaration text the value must begin on the line of the last declared name. A
            // value that begins on a later line is refused.
            if (r.m_declMode && !AtEnd() && T(pos).line != T(names.back().second).line)
                Fail(IECERR_INIT_LINE, pos);
            (void)assign;
            int valueStart = pos;
            int end = ScanValue({L";"});
            Init(proto, valueStart, end);
        }
        Expect(L";");
        int last = pos - 1;
        // Pragmas that describe the declaration follow its ";". A bad one is reported and the declaration
        // kept without it.
        while (Is(L"{") && (SameWord(T(pos + 1).text, L"DE") || SameWord(T(pos + 1).text, L"INIT") ||
                            SameWord(T(pos + 1).text, L"EMBEDDED"))) {
            Pragma p = ReadPragma();
            try {
                if (p.name == L"DE") {
                    proto.SetDescription(Description(p));
                } else if (p.name == L"EMBEDDED") {
                    proto.SetEmbedded(true);
                } else {
                    // { INIT: "file+offset" }: the values come from a binary file; the list before the ";"
                    // only reserves their room.
                    PragmaString(p);
                    std::wstring text = Slice(p.at, p.end);
                    if (!proto.GetInit().SetInitString(text))
                        Fail(PLCINIT_ERR_FILE, p.at, text);
                }
            } catch (const ReadStop&) {
                if (r.m_declMode)
                    throw;
            }
            last = pos - 1;
        }
        // All names get a copy of the same declaration and the same span, from the first name to
        // the last token. Equal spans are how a user of the sections sees that names share one
        // declaration.
        for (auto& [name, at] : names) {
            auto var = std::make_unique<CPlcVar>(proto);
            var->SetName(name);
            var->SetDeclLine(T(at).line + 1);
            out.push_back(std::move(var));
            if (spans)
                spans->emplace_back(first, last);
        }
    }

    // One declaration; after an error (recorded) on to the next one, so that one mistake loses only the
    // declaration that holds it. In declaration texts the first error ends the reading.
    bool DeclarationOrSkip(std::vector<std::unique_ptr<CPlcVar>>& out, std::vector<std::pair<int, int>>* spans)
    {
        int first = pos;
        try {
            Declaration(out, spans);
            return true;
        } catch (const ReadStop&) {
            if (r.m_declMode)
                throw;
        }
        // At least one token on from the start, or a declaration failing on its first token would
        // be tried again forever.
        pos = std::max(pos, first + 1);
        // The end words stop the search without being consumed. A last declaration that lacks its
        // ";" then does not take the end of its section or structure with it.
        while (!AtEnd() && !Is(L";") && !Is(L"END_VAR") && !Is(L"END_STRUCT"))
            ++pos;
        if (Is(L";"))
            ++pos;
        return false;
    }

    // Section keyword(s) at pos: the section code, or -1 when none.
    int SectionCode()
    {
        // Consumes the keyword with its qualifiers, and leaves attribute and retention in the two
        // members for SectionBody to collect. The codes 9 and 10 mean VAR_TEMP and VAR RETAIN.
        int code = -1;
        if (Is(L"VAR_GLOBAL")) {
            ++pos;
            code = PLCSRC_VAR_GLOBAL;
            if (Is(L"CONSTANT"))
                code = PLCSRC_VAR_GLOBAL_CONSTANT, ++pos;
            else if (Is(L"RETAIN"))
                code = PLCSRC_VAR_GLOBAL_RETAIN, ++pos;
        } else if (Is(L"VAR")) {
            ++pos;
            code = PLCSRC_VAR;
            if (Is(L"CONSTANT"))
                code = PLCSRC_VAR_CONSTANT, ++pos;
            else if (Is(L"RETAIN"))
                code = 10, ++pos;
        } else if (Is(L"VAR_INPUT")) {
            ++pos, code = PLCSRC_VAR_INPUT;
        } else if (Is(L"VAR_OUTPUT")) {
            ++pos, code = PLCSRC_VAR_OUTPUT;
        } else if (Is(L"VAR_IN_OUT")) {
            ++pos, code = PLCSRC_VAR_IN_OUT;
        } else if (Is(L"VAR_EXTERNAL")) {
            ++pos, code = PLCSRC_VAR_EXTERNAL;
        } else if (Is(L"VAR_TEMP")) {
            ++pos, code = 9;
        }
        // Cleared even when no keyword was found, so that marks of an earlier section cannot stick
        // to later variables.
        sectionAttribute = ATTVAR_NONE;
        sectionRetention = CPlcVar::RETENTION_NONE;
        if (code >= 0) {
            // Takes the qualifiers that the branches above leave: VAR_INPUT RETAIN arrives here
            // with the code for inputs and gets its mark as an attribute, while PERSISTENT and
            // NON_RETAIN set the retention and leave the code alone.
            if (Is(L"RETAIN") || Is(L"NON_RETAIN") || Is(L"PERSISTENT")) {
                if (Is(L"RETAIN") && code == PLCSRC_VAR)
                    code = 10;
                // Retained inputs and outputs keep the mark on their variables.
                if (Is(L"RETAIN") && (code == PLCSRC_VAR_INPUT || code == PLCSRC_VAR_OUTPUT))
                    sectionAttribute = ATTVAR_RETAIN;
                if (Is(L"NON_RETAIN"))
                    sectionRetention = CPlcVar::RETENTION_NON_RETAIN;
                else if (Is(L"PERSISTENT"))
                    sectionRetention = CPlcVar::RETENTION_PERSISTENT;
                ++pos;
            }
            // CONSTANT may also follow a retention word: "VAR PERSISTENT CONSTANT" comes here with
            // the code for VAR, changes it to the constant section and keeps the persistent mark.
            if (Is(L"CONSTANT")) {
                if (code == PLCSRC_VAR)
                    code = PLCSRC_VAR_CONSTANT;
                else if (code == PLCSRC_VAR_EXTERNAL)
                    sectionAttribute = ATTVAR_CONSTANT; // externals this POU only reads
                ++pos;
            }
        }
        return code;
    }

    // The declarations of a section up to END_VAR; {G:"..."} pragmas set the group of what follows.
    std::wstring pendingGroup;
    // Attribute the last section keyword gives its variables: VAR_INPUT RETAIN, VAR_OUTPUT RETAIN,
    // VAR_EXTERNAL CONSTANT.
    int sectionAttribute = ATTVAR_NONE;
    // NON_RETAIN or PERSISTENT of the last section keyword.
    int sectionRetention = CPlcVar::RETENTION_NONE;

    void SectionBody(IecVarSection& section, std::vector<std::wstring>* groups)
    {
        // Taking the marks and clearing them in one step ties them to this section alone.
        int attribute = std::exchange(sectionAttribute, int(ATTVAR_NONE));
        int retention = std::exchange(sectionRetention, int(CPlcVar::RETENTION_NONE));
        section.retention = retention;
        std::wstring group;
        if (groups)
            group = std::exchange(pendingGroup, std::wstring());
        // The end word is looked for before the end of the text, so an unclosed section is
        // reported and the loop cannot run past the tokens.
        while (!Is(L"END_VAR")) {
            if (AtEnd())
                Unexpected();
            if (Is(L"{")) {
                Pragma p = ReadPragma();
                if (p.name == L"G" && groups) {
                    group = PragmaString(p);
                    continue;
                }
                if (p.name == L"G" || p.name == L"DE")
                    continue;
                Fail(IECERR_PRAGMA, p.at);
            }
            // Variables are appended in runs, one run per declaration, and this marks where the
            // run starts. A skipped declaration appends nothing, so vars, varTokens and groups
            // keep the same length and can share an index.
            std::size_t before = section.vars.size();
            if (!DeclarationOrSkip(section.vars, &section.varTokens))
                continue;
            for (std::size_t i = before; i < section.vars.size(); ++i) {
                if (attribute != ATTVAR_NONE)
                    section.vars[i]->SetAttribute(attribute);
                section.vars[i]->SetRetention(retention);
            }
            if (groups)
                for (std::size_t i = before; i < section.vars.size(); ++i)
                    groups->push_back(group);
        }
        section.endToken = pos++;
    }

    // ---- whole sources
    CPlcModule* module = nullptr;
    // Null if the caller gives none. Tasks then go to the module's list, and the names of
    // configuration and resource are read but not stored.
    CPlcResource* resource = nullptr;

    void ReadModule()
    {
        while (!AtEnd()) {
            // Resync needs the item's first token to know which end word to look for.
            int itemStart = pos;
            try {
                Item();
            } catch (const ReadStop&) {
                if (r.m_declMode)
                    return;
                Resync(itemStart);
            }
        }
    }

    // After an error: on to the end word of the item that failed, else to the next token.
    void Resync(int itemStart)
    {
        static const std::pair<const wchar_t*, const wchar_t*> ends[] = {{L"PROGRAM", L"END_PROGRAM"},
                                                                         {L"FUNCTION_BLOCK", L"END_FUNCTION_BLOCK"},
                                                                         {L"FUNCTION", L"END_FUNCTION"},
                                                                         {L"TYPE", L"END_TYPE"},
                                                                         {L"MACRO", L"END_MACRO"},
                                                                         {L"INTERFACE", L"END_INTERFACE"},
                                                                         {L"CONFIGURATION", L"END_CONFIGURATION"},
                                                                         {L"VAR_GLOBAL", L"END_VAR"},
                                                                         {L"VAR", L"END_VAR"}};
        for (auto [start, end] : ends)
            if (Is(itemStart, start)) {
                // The search begins where reading stopped, not at the start of the item, but at
                // least one token after it so that the reading always advances.
                int p = std::max(pos, itemStart + 1);
                while (p < n && !Is(p, end))
                    ++p;
                // Without an end word p is already n, and the position must not go beyond it.
                pos = std::min(n, p + 1);
                return;
            }
        // Items that have no entry in the table, such as RESOURCE or a stray word, advance past
        // what was read or by one token.
        pos = std::max(pos, itemStart + 1);
    }

    void Item()
    {
        // "PROGRAM name WITH task;" binds a program, and only the third token tells it from a
        // POU's header, so it is tested first.
        if (Is(L"PROGRAM") && Is(pos + 2, L"WITH")) {
            ++pos;
            std::wstring program = Name();
            Expect(L"WITH");
            std::wstring task = Name();
            Expect(L";");
            Bind(program, task);
        } else if (Is(L"PROGRAM") || Is(L"FUNCTION_BLOCK") || Is(L"FUNCTION")) {
            POU(nullptr);
        } else if (int end = HeaderlessBodyEnd(); end >= 0) {
            // Sections and a body without "PROGRAM name" (or another header) before them.
            Record(IECERR_MISSING_HEADER, pos);
            // The index returned is the last token of the body, so one error stands for all of it
            // instead of one for each statement.
            pos = end + 1;
            if (Is(L";"))
                ++pos;
        } else if (Is(L"VAR_GLOBAL") || Is(L"VAR")) {
            // A VAR block gets here only after HeaderlessBodyEnd has ruled out that it opens a POU
            // without a header. The order of these two tests matters.
            Globals();
        } else if (Is(L"TYPE")) {
            Types();
        } else if (Is(L"CONFIGURATION")) {
            Configuration();
        } else if (Is(L"RESOURCE")) {
            Resource();
        } else if (Is(L"MACRO")) {
            Macro();
        } else if (Is(L"INTERFACE")) {
            Interface();
        } else if (Is(L"{")) {
            Pragma p = ReadPragma();
            if (p.name == L"G")
                pendingGroup = PragmaString(p); // the group of the next global section's first variables
            else if (p.name != L"DE")
                Fail(IECERR_PRAGMA, p.at);
        } else if (Is(L";")) {
            ++pos;
        } else {
            Fail(IECERR_UNEXPECTED_TOKEN, pos);
        }
    }

    // At pos: the sections or body of a POU whose header is missing (up to a body marker or a POU's end
    // word)? The end word's token, else -1.
    int HeaderlessBodyEnd() const
    {
        int p = pos;
        // Passes over complete sections, END_VAR included. An unclosed section carries p past the
        // last token, which Is and T tolerate.
        while (p < n && IsSection(p) && !Is(p, L"VAR_GLOBAL")) {
            while (p < n && !Is(p, L"END_VAR"))
                ++p;
            ++p;
        }
        bool marker = Is(p, L"{") && SameWord(T(p + 1).text, L"CODE");
        bool sections = p > pos;
        bool endWord = Is(p, L"END_PROGRAM") || Is(p, L"END_FUNCTION_BLOCK") || Is(p, L"END_FUNCTION");
        if (!marker && !(sections && endWord) && !(sections && !Is(pos, L"VAR")))
            return -1;
        // If the next POU or a TYPE block comes before any end word, the token before it is
        // returned, so that the object after the faulty one is still read.
        for (; p < n; ++p)
            if (Is(p, L"END_PROGRAM") || Is(p, L"END_FUNCTION_BLOCK") || Is(p, L"END_FUNCTION"))
                return p;
            else if (Is(p, L"PROGRAM") || Is(p, L"FUNCTION_BLOCK") || Is(p, L"FUNCTION") || Is(p, L"TYPE"))
                return p - 1;
        return n - 1;
    }

    CPlcTask* FindTask(const std::wstring& name)
    {
        // The resource's tasks are searched first, the module's second.
        CPlcTask* task = resource ? resource->FindTask(name) : nullptr;
        return task ? task : module->FindTask(name);
    }

    void Bind(const std::wstring& program, const std::wstring& taskName)
    {
        CPlcTask* task = FindTask(taskName);
        // A binding may come before its task, so an unknown name creates a task in the module's
        // list.
        if (!task) {
            task = new CPlcTask(taskName);
            module->GetTasks().AddTail(task);
        }
        task->AddProgram(program);
        // A program that is not in the module yet is noted by name in the task alone.
        if (auto* p = static_cast<CPlcProgram*>(module->GetPrograms().FindEl(program)))
            p->SetTaskName(taskName);
    }

    void Configuration()
    {
        Expect(L"CONFIGURATION");
        std::wstring name = Name();
        if (resource)
            resource->SetConfigurationName(name);
        // There is no handler in here, so a faulty task or binding ends the whole block, and
        // Resync goes on after END_CONFIGURATION. A faulty global declaration costs only itself.
        while (!Is(L"END_CONFIGURATION")) {
            if (AtEnd())
                Unexpected();
            if (Is(L"RESOURCE"))
                Resource();
            else if (Is(L"TASK") || Is(L"PROGRAM"))
                TaskOrBinding();
            else if (Is(L"VAR_GLOBAL"))
                Globals();
            else
                Unexpected();
        }
        ++pos;
    }

    void Resource()
    {
        Expect(L"RESOURCE");
        std::wstring name = Name();
        std::wstring type;
        if (Is(L"ON")) {
            ++pos;
            type = Name();
        }
        if (resource) {
            resource->SetName(name);
            resource->SetTypeName(type);
        }
        while (!Is(L"END_RESOURCE")) {
            if (AtEnd())
                Unexpected();
            if (Is(L"VAR_GLOBAL"))
                Globals();
            else
                TaskOrBinding();
        }
        ++pos;
    }

    void TaskOrBinding()
    {
        if (Is(L"PROGRAM")) {
            ++pos;
            int instanceTok = pos;
            std::wstring program = Name();
            std::wstring task;
            if (Is(L"WITH")) {
                ++pos;
                task = Name();
            }
            if (Is(L":")) {
                // "PROGRAM instance WITH task : Type": the model runs a program under its own name only.
                ++pos;
                std::wstring type = Name();
                if (!CPlcObject::CompareStrings(type, program))
                    Fail(IECERR_UNEXPECTED_TOKEN, instanceTok,
                         program + L" : " + type + L" (a program instance takes the program's name)");
                program = type;
            }
            Expect(L";");
            // "PROGRAM name;" without a task is accepted and binds nothing.
            if (!task.empty())
                Bind(program, task);
            return;
        }
        // The index of the TASK word; the task's name, at which duplicates are reported, is the
        // token after it.
        int at = pos;
        Expect(L"TASK");
        auto task = std::make_unique<CPlcTask>(Name());
        bool haveId = false;
        if (Is(L"(")) {
            ++pos;
            while (!Is(L")")) {
                int keyTok = pos;
                std::wstring key = Name();
                for (wchar_t& c : key)
                    c = wchar_t(std::towupper(c));
                Expect(L":=");
                int valueStart = pos;
                // Both stops are needed: a comma before the next key, and the bracket after the
                // last value. ScanValue leaves pos on either.
                int end = ScanValue({L",", L")"});
                std::wstring text = Slice(valueStart, end - 1);
                CPlcLiteral lit;
                if (end == valueStart || CPPlcConst::ParseLiteral(text, lit) != PLCCONST_OK || !lit.isLiteral)
                    Fail(IECERR_UNEXPECTED_TOKEN, valueStart);
                // A value its field cannot hold is refused, not cut to another task's value.
                double low = 0.0, limit = 255.0;
                // Without a matching key the range stays 0 to 255, which fits the one-byte fields.
                // ID and PRIORITY get 16 bits, PERIOD 32. The limit for an INTERVAL written as a
                // time is a thousand times lower, since the value is multiplied by 1000 before it
                // is stored.
                if (key == L"ID" || key == L"PRIORITY")
                    limit = 65535.0;
                else if (key == L"PERIOD")
                    limit = 4294967295.0; // microseconds
                else if (key == L"INTERVAL")
                    limit = lit.typeClass == TYVAR_TIME ? 4294967.295 : 4294967295.0; // T# counts milliseconds
                else if (key == L"TYPE" || key == L"PISETTING")
                    low = -2147483648.0, limit = 2147483647.0;
                // Tested before the conversion below, because converting a double that does not
                // fit the integer is undefined. The negated form also refuses a value that is not
                // a number.
                if (!(lit.value >= low && lit.value <= limit))
                    Fail(IECERR_UNEXPECTED_TOKEN, valueStart);
                // Fractions are cut off here. INTERVAL := T#10ms arrives as 10 and is stored as a
                // period of 10000 microseconds; INTERVAL := 10 without a unit is stored as 10.
                long long v = (long long)lit.value;
                // PRIORITY is the task's id in this dialect: one task has one of them.
                if (key == L"ID" || key == L"PRIORITY") {
                    // Giving the id twice is accepted when the values agree: ID := 3, PRIORITY :=
                    // 3 passes, ID := 3, PRIORITY := 4 does not.
                    if (haveId && task->GetID() != std::uint16_t(v))
                        Fail(IECERR_UNEXPECTED_TOKEN, keyTok, key + L" := " + text + L" (the task has one id)");
                    task->SetID(std::uint16_t(v));
                    haveId = true;
                } else if (key == L"PERIOD")
                    task->SetPeriod(std::uint32_t(v));
                else if (key == L"INTERVAL")
                    task->SetPeriod(std::uint32_t(lit.typeClass == TYVAR_TIME ? v * 1000 : v));
                else if (key == L"TYPE")
                    task->SetTaskType(int(v));
                else if (key == L"PROCESSIMAGE")
                    task->SetProcessImage(std::uint8_t(v));
                else if (key == L"MULTIIMAGE")
                    task->SetMultiImage(std::uint8_t(v));
                else if (key == L"PISETTING")
                    task->SetProcessImageSetting(int(v));
                else if (key == L"FLAGS")
                    task->SetTargetFlags(std::uint8_t(v));
                else // SINGLE included: a task started by a variable is the target description's business
                    Fail(IECERR_UNEXPECTED_TOKEN, keyTok);
                if (Is(L","))
                    ++pos;
            }
            ++pos;
        }
        Expect(L";");
        CPlcObjList& list = resource ? resource->GetTaskList() : module->GetTasks();
        // Id and name must both be new in the list. A task written without an id is compared with
        // the one its constructor gave it, so two such tasks can clash.
        for (CPlcObject* o : list)
            if (static_cast<CPlcTask*>(o)->GetID() == task->GetID() || o->GetName() == task->GetName())
                Fail(IECERR_TASK_ID, at + 1);
        // From here the list holds the task; on each error before this the unique_ptr frees it.
        list.AddTail(task.release());
    }

    void Globals()
    {
        int keyword = pos;
        IecVarSection section;
        section.keywordToken = keyword;
        section.code = SectionCode();
        std::vector<std::wstring> groups;
        SectionBody(section, &groups);
        int attribute = section.code == PLCSRC_VAR_GLOBAL_CONSTANT ? ATTVAR_CONSTANT
                        : section.code == PLCSRC_VAR_GLOBAL_RETAIN ? ATTVAR_RETAIN
                                                                   : ATTVAR_NONE;
        // SectionCode has moved pos on, but the keyword's index still tells VAR_GLOBAL from a VAR
        // block at module level, whose variables go to another list.
        bool global = Is(keyword, L"VAR_GLOBAL");
        for (std::size_t i = 0; i < section.vars.size(); ++i) {
            CPlcVar* var = section.vars[i].get();
            var->SetAttribute(attribute);
            bool taken;
            if (global) {
                var->SetGroupName(groups[i]); // group names are free text
                // In a project that ignores case, a name differing only in case is refused before
                // AddVar is asked.
                taken = (CPlcObject::GetCaseSensitivity() || !module->GetGlobalVars().FindElNoCase(var->GetName())) &&
                        module->GetGlobalVars().AddVar(var);
            } else {
                taken = !module->GetVarList().FindEl(var->GetName());
                if (taken)
                    module->GetVarList().AddTail(var);
            }
            // A duplicate is recorded without a throw, so the variables after it are still added.
            // The refused one stays in the section and is freed with it.
            if (taken)
                section.vars[i].release();
            else
                Record(IECERR_DUPLICATE_VAR, section.varTokens[i].first, var->GetName());
        }
    }

    // Adds the variables of a section to a POU; duplicates are errors.
    void AddToPOU(CPlcProgram& pou, IecVarSection& section)
    {
        // VAR and VAR RETAIN both go to the local list; code 10 then marks the variable as
        // retained below.
        PlcVarListKind kind = PLCVARLIST_LOCAL;
        switch (section.code) {
        case PLCSRC_VAR_INPUT:
            kind = PLCVARLIST_INPUT;
            break;
        case PLCSRC_VAR_OUTPUT:
            kind = PLCVARLIST_OUTPUT;
            break;
        case PLCSRC_VAR_IN_OUT:
            kind = PLCVARLIST_INOUT;
            break;
        case PLCSRC_VAR_EXTERNAL:
            kind = PLCVARLIST_EXTERNAL;
            break;
        case PLCSRC_VAR_CONSTANT:
        case PLCSRC_VAR_GLOBAL_CONSTANT:
            kind = PLCVARLIST_CONSTANT;
            break;
        case 9:
            kind = PLCVARLIST_TEMP;
            break;
        default:
            break;
        }
        for (std::size_t i = 0; i < section.vars.size(); ++i) {
            CPlcVar* var = section.vars[i].get();
            if (section.code == 10)
                var->SetAttribute(ATTVAR_RETAIN);
            // Names compare under the project's case rule.
            bool clash = !CPlcObject::GetCaseSensitivity() && pou.GetVariableCount() < 256 && [&] {
                // This walks the POU's variables once for each new one, which is why it is limited
                // to POUs with fewer than 256. From there on AddVariable alone decides.
                for (CPlcObject* other : pou.GetVariableList(false))
                    if (other->CompareName(var->GetName()))
                        return true;
                return false;
            }();
            // Unlike in Globals this throws, and no handler stands between here and ReadModule, so
            // a duplicate name costs the whole POU.
            if (clash || !pou.AddVariable(var, kind))
                Fail(IECERR_DUPLICATE_VAR, section.varTokens[i].first, var->GetName());
            section.vars[i].release();
        }
    }

    // Position after token i, past the rest of its line when only blanks follow.
    int AfterToken(int i) const
    {
        // When other text follows on the line, the position directly after the token is returned,
        // blanks included. When only blanks follow, the result is the start of the next line, so
        // the body does not begin with an empty line.
        int p = tok[i].End();
        int q = p;
        while (q < int(r.m_text.size()) && (r.m_text[q] == L' ' || r.m_text[q] == L'\t' || r.m_text[q] == L'\r'))
            ++q;
        if (q < int(r.m_text.size()) && r.m_text[q] == L'\n')
            return q + 1;
        return p;
    }

    // The body from a text position to the end word's token (one line end before the end word is the
    // writer's and goes).
    // The text is built in a buffer of the reader that keeps its storage from body to body: the POU's copy
    // is then the only new one.
    const std::wstring& Body(int from, int endTok)
    {
        // The clamp below keeps the length passed to substr from going negative.
        int to = tok[endTok].start;
        if (from > to)
            from = to;
        std::wstring_view body = r.m_text.substr(from, to - from);
        // The end word's own line: blanks before it belong to the layout.
        std::size_t lineStart = body.find_last_of(L'\n');
        // The cut for the case that nothing but blanks stands before the end word: the last line
        // end and what follows it go. The body "a;", "\r\n", two blanks becomes "a;". In "a;
        // END_PROGRAM" the last line holds code, so the text stays as it is, trailing blank
        // included.
        std::size_t tail = lineStart == std::wstring_view::npos ? 0 : lineStart;
        bool blanks = true;
        for (std::size_t k = lineStart == std::wstring_view::npos ? 0 : lineStart + 1; k < body.size(); ++k)
            if (body[k] != L' ' && body[k] != L'\t')
                blanks = false;
        if (blanks) {
            body = body.substr(0, tail);
            if (!body.empty() && body.back() == L'\r')
                body.remove_suffix(1);
        }
        m_body.assign(body);
        return m_body;
    }

    // Without a body marker the header ends at the first word it does not know. A header word or a body
    // marker further on says that word was a mistyped header word: report it, lose nothing silently.
    void HeaderEndsInBody(int from, int endTok)
    {
        // For "VAR_INPT a : INT; END_VAR" the header ends at VAR_INPT, and the END_VAR further on
        // gives it away. The error points at the word where the header ended, not at the one found
        // here.
        for (int i = from; i < endTok; ++i)
            if ((Is(i, L"{") && SameWord(T(i + 1).text, L"CODE")) || Is(i, L"END_VAR") || Is(i, L"END_PAR"))
                Fail(IECERR_UNEXPECTED_TOKEN, from);
    }

    // Line (from 1) of a text position: the line of the token that starts there or before it.
    int LineAt(int textPos) const
    {
        // The first token that starts after the position.
        int lo = 0;
        // A binary search over the tokens, which are in text order. It avoids counting line ends
        // from the top of the text for each body.
        int hi = n;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (textPos < tok[mid].start)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo == 0)
            return 1;
        const IecToken& before = tok[lo - 1];
        int line = before.line;
        for (int c = before.start; c < textPos && c < int(r.m_text.size()); ++c)
            if (r.m_text[c] == L'\n')
                ++line;
        return line + 1;
    }

    int FindEnd(std::wstring_view endWord, int from)
    {
        // Searches tokens, so an end word inside a comment or a string does not count. If there is
        // none, the error stands at the end of the text and names the missing word.
        for (int i = from; i < n; ++i)
            if (Is(i, endWord))
                return i;
        Fail(IECERR_UNEXPECTED_EOF, n, std::wstring(endWord));
    }

    // A POU at pos; the method's block when reading a method.
    void POU(CPlcFunctionBlock* owner)
    {
        int headerTok = pos;
        std::unique_ptr<CPlcProgram> pou;
        const wchar_t* endWord;
        if (owner) {
            Expect(L"METHOD");
            int visibility = CPlcMethod::Public;
            for (;;) {
                if (Is(L"PUBLIC") || Is(L"FINAL") || Is(L"ABSTRACT") || Is(L"INTERNAL"))
                    ++pos;
                else if (Is(L"PRIVATE"))
                    visibility = CPlcMethod::Private, ++pos;
                else if (Is(L"PROTECTED"))
                    visibility = CPlcMethod::Protected, ++pos;
                else
                    break;
            }
            // Visibility words may come in any order; the last of PRIVATE and PROTECTED counts,
            // and words such as FINAL are read past without effect.
            auto method = std::make_unique<CPlcMethod>(DeclName());
            method->SetVisibility(visibility);
            if (Is(L":")) {
                ++pos;
                int typeTok = pos;
                CPlcVar result;
                Type(result);
                // Type checked the text and moved pos past it; the variable it filled is thrown
                // away, and the method gets the type as written.
                method->SetReturnType(Slice(typeTok, pos - 1));
            }
            pou = std::move(method);
            endWord = L"END_METHOD";
        } else if (Is(L"PROGRAM")) {
            ++pos;
            pou = std::make_unique<CPlcProgram>(DeclName());
            endWord = L"END_PROGRAM";
        } else if (Is(L"FUNCTION_BLOCK")) {
            ++pos;
            auto fb = std::make_unique<CPlcFunctionBlock>(DeclName());
            if (Is(L"EXTENDS")) {
                ++pos;
                fb->SetBaseName(Name());
            }
            if (Is(L"IMPLEMENTS")) {
                ++pos;
                fb->AddInterfaceName(Name());
                while (Is(L",")) {
                    ++pos;
                    fb->AddInterfaceName(Name());
                }
            }
            pou = std::move(fb);
            endWord = L"END_FUNCTION_BLOCK";
        } else {
            Expect(L"FUNCTION");
            pou = std::make_unique<CPlcFunction>(DeclName());
            // The result type is compulsory for a function, while a method may leave it out.
            if (!Is(L":"))
                Fail(IECERR_FUNCTION_TYPE, pos);
            ++pos;
            int typeTok = pos;
            CPlcVar result;
            Type(result);
            pou->SetReturnType(Slice(typeTok, pos - 1));
            if (CPlcVar* declared = pou->GetResultVar())
                declared->SetDeclLine(T(typeTok).line + 1); // messages about the result type point here
            endWord = L"END_FUNCTION";
        }
        pou->SetHeaderLine(T(headerTok).line + 1); // messages about the header (EXTENDS, the kind) point here
        int language = -1;
        // Moved on after each header part, so in the end it lies behind the last one. Comments
        // between there and the first statement are no tokens and thus stay in the body.
        int bodyFrom = AfterToken(pos - 1);
        bool quotedBody = false;
        for (;;) {
            // After the language marker a pragma of the body's own ({IL} blocks in ST) starts the body.
            if (Is(L"{") && language >= 0 && !SameWord(T(pos + 1).text, L"DE") &&
                !SameWord(T(pos + 1).text, L"ENCODED") && !SameWord(T(pos + 1).text, L"CODE") &&
                !SameWord(T(pos + 1).text, L"BODY"))
                break;
            if (Is(L"{")) {
                Pragma p = ReadPragma();
                if (p.name == L"DE")
                    pou->SetDescription(Description(p));
                else if (p.name == L"CODE")
                    language = PragmaLanguage(p);
                else if (p.name == L"BODY" && language >= 0) {
                    // A graphic body as one quoted string (its free texts are not IEC tokens).
                    pou->SetSourceText(PragmaString(p));
                    pou->SetBodyLine(LineAt(tok[p.at].start));
                    quotedBody = true;
                } else if (p.name == L"ENCODED") {
                    pou->setEncoded(true);
                    pou->SetEncodedText(PragmaString(p));
                } else
                    Fail(IECERR_PRAGMA, p.at);
                bodyFrom = AfterToken(pos - 1);
            } else if (IsSection(pos) && !Is(L"VAR_GLOBAL")) {
                IecVarSection section;
                section.keywordToken = pos;
                section.code = SectionCode();
                // Groups exist for globals only, so no list for them is passed.
                SectionBody(section, nullptr);
                AddToPOU(*pou, section);
                bodyFrom = AfterToken(pos - 1);
            } else if (Is(L"METHOD") && pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
                // Methods are read by this same code with the block as owner, which returns with
                // pos after END_METHOD. The block is still held by pou here and is not in the
                // module yet.
                POU(static_cast<CPlcFunctionBlock*>(pou.get()));
                bodyFrom = AfterToken(pos - 1);
            } else {
                break;
            }
        }
        int endTok = FindEnd(endWord, pos);
        // Has to come before the language is guessed, because the guess would hide that no marker
        // was given.
        if (language < 0)
            HeaderEndsInBody(pos, endTok);
        if (language < 0) {
            // Without a marker: Structured Text has statements ending in ";", Instruction List has none.
            language = TYSRC_IL;
            // A single ";" before the end word is enough to decide for Structured Text; an empty
            // body counts as Instruction List.
            for (int i = pos; i < endTok; ++i)
                if (T(i).isSep && T(i).text == L";") {
                    language = TYSRC_ST;
                    break;
                }
        }
        pou->SetLanguage(language);
        if (pou->HasBody() && !quotedBody) {
            pou->SetSourceText(Body(bodyFrom, endTok));
            pou->SetBodyLine(LineAt(bodyFrom));
        }
        pos = endTok + 1;
        if (Is(L";"))
            ++pos;
        if (owner) {
            auto* method = static_cast<CPlcMethod*>(pou.get());
            // The block must accept the method before pou lets go of it; if it refuses, the method
            // is freed when the error is thrown.
            if (!owner->AddMethod(method))
                Fail(IECERR_DUPLICATE_FUNCTION, headerTok + 1, method->GetName());
            pou.release();
            return;
        }
        int dup = pou->GetObjType() == PLCOBJ_PROGRAM         ? IECERR_DUPLICATE_PROGRAM
                  : pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? IECERR_DUPLICATE_FB
                                                              : IECERR_DUPLICATE_FUNCTION;
        // Copied because pou no longer holds the object when the name is needed for the last
        // lookup.
        std::wstring name = pou->GetName();
        // Names are unique across POUs and type definitions together, so a program may not be
        // called like a structure.
        if (module->FindObject(name, PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS) || !module->AddObject(pou.get()))
            Fail(dup, headerTok + 1, name);
        pou.release();
        // A binding read before the program itself.
        auto* added = module->GetPrograms().FindEl(name);
        // Null for functions and function blocks, which are not in the list of programs.
        if (added)
            for (CPlcObject* t : resource ? resource->GetTaskList() : module->GetTasks())
                if (static_cast<CPlcTask*>(t)->FindProgram(name) >= 0)
                    static_cast<CPlcProgram*>(added)->SetTaskName(t->GetName());
    }

    void AddType(CPlcObject* object, int nameTok)
    {
        // Takes the object over at once, so that it is freed if the name is taken or the module
        // refuses it. Callers pass a released pointer and must not use it afterwards.
        std::unique_ptr<CPlcObject> owned(object);
        if (module->FindObject(object->GetName(), PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS) ||
            !module->AddObject(object))
            Fail(IECERR_DUPLICATE_TYPE, nameTok, object->GetName());
        owned.release();
    }

    std::wstring TrailingDescription()
    {
        if (Is(L"{") && SameWord(T(pos + 1).text, L"DE")) {
            Pragma p = ReadPragma();
            return Description(p);
        }
        return {};
    }

    void Types()
    {
        Expect(L"TYPE");
        inTypeBlock = true;
        // Clears the flag on every way out, ReadStop included. If it stayed set, an array with too
        // many dimensions in a later POU would be reported as a type definition's error.
        struct Leave {
            bool& flag;
            ~Leave() { flag = false; }
        } leave{inTypeBlock};
        while (!Is(L"END_TYPE")) {
            if (AtEnd())
                Unexpected();
            int entry = pos;
            try {
                TypeEntry();
            } catch (const ReadStop&) {
                if (r.m_declMode)
                    throw;
                // On to the next entry: one bad type costs only itself.
                pos = std::max(pos, entry + 1);
                // The token two after the entry's start follows "Name :". Members of a structure
                // have a ";" of their own, so END_STRUCT has to be looked for first; stopping at a
                // member's ";" would make the next member look like a type.
                if (Is(entry + 2, L"STRUCT"))
                    while (!AtEnd() && !Is(L"END_STRUCT") && !Is(L"END_TYPE"))
                        ++pos;
                if (Is(L"END_STRUCT"))
                    ++pos;
                while (!AtEnd() && !Is(L";") && !Is(L"END_TYPE"))
                    ++pos;
                if (Is(L";"))
                    ++pos;
            }
        }
        ++pos;
    }

    // One "Name : ..." entry of a TYPE block.
    void TypeEntry()
    {
        {
            int nameTok = pos;
            std::wstring name = DeclName();
            Expect(L":");
            // The token after the colon selects the form: STRUCT, "(" for an enumeration, an
            // integer type followed by "(" for a subrange, and anything else as a type definition.
            if (Is(L"STRUCT")) {
                ++pos;
                auto s = std::make_unique<CPlcStruct>(name);
                s->SetDescription(TrailingDescription());
                std::vector<std::unique_ptr<CPlcVar>> members;
                std::vector<std::pair<int, int>> spans;
                while (!Is(L"END_STRUCT")) {
                    if (AtEnd())
                        Unexpected();
                    // A faulty member is recorded and left out, and the structure is still built
                    // from the others.
                    DeclarationOrSkip(members, &spans);
                }
                ++pos;
                if (Is(L";"))
                    ++pos;
                std::wstring descr = TrailingDescription();
                // A description after END_STRUCT replaces the one after STRUCT; when there is
                // none, the earlier one stays.
                if (!descr.empty())
                    s->SetDescription(descr);
                for (std::size_t i = 0; i < members.size(); ++i) {
                    // A member name used twice ends the whole entry, unlike a member that cannot
                    // be read. The members not yet handed over are freed with the vector.
                    if (!s->AddMember(members[i].get()))
                        Fail(IECERR_DUPLICATE_VAR, spans[i].first, members[i]->GetName());
                    members[i].release();
                }
                AddType(s.release(), nameTok);
            } else if (Is(L"(")) {
                ++pos;
                auto e = std::make_unique<CPlcEnum>(name);
                CPlcVar* last = nullptr;
                while (!Is(L")")) {
                    if (Is(L"{")) {
                        Pragma p = ReadPragma();
                        if (p.name != L"DE" || !last)
                            Fail(IECERR_PRAGMA, p.at);
                        last->SetDescription(Description(p));
                        continue;
                    }
                    int elemTok = pos;
                    auto element = std::make_unique<CPlcVar>(DeclName());
                    if (Is(L":=")) {
                        ++pos;
                        int valueStart = pos;
                        // The "{" is a stop as well, so that a description behind the value is not
                        // read as part of it.
                        int end = ScanValue({L",", L")", L"{"});
                        Init(*element, valueStart, end);
                    }
                    last = element.get();
                    if (!e->AddElement(element.release())) {
                        last = nullptr;
                        Fail(IECERR_DUPLICATE_VAR, elemTok);
                    }
                    if (Is(L","))
                        ++pos;
                    else if (!Is(L")") && !Is(L"{"))
                        Unexpected();
                }
                // "()" passes the loop without a turn and is refused here, at the type's name.
                if (e->GetElements().IsEmpty())
                    Fail(IECERR_NO_ENUM_ELEMENTS, nameTok, name);
                ++pos;
                if (Is(L":="))
                    Fail(IECERR_UNEXPECTED_TOKEN, pos, L":= (a default value of an enumeration type is not supported)");
                Expect(L";");
                e->SetDescription(TrailingDescription());
                AddType(e.release(), nameTok);
            } else if (!AtEnd() && !T(pos).isSep && CPlcType(std::wstring(T(pos).text)).IsInteger() &&
                       Is(pos + 1, L"(")) {
                // For "Name : INT (0..100);" the base type is INT, and the texts "0" and "100"
                // become the limits.
                auto s = std::make_unique<CPlcSubrange>(name);
                if (!s->SetBaseType(CPlcType(std::wstring(T(pos).text))))
                    Fail(IECERR_INVALID_TYPE, pos);
                pos += 2;
                int minStart = pos;
                // Brackets inside a limit are skipped by depth, so only the ".." between the
                // limits stops the scan. An empty limit on either side is refused.
                int dots = ScanValue({L".."});
                if (dots == minStart || !s->SetMin(CPlcInit(Slice(minStart, dots - 1))))
                    Fail(PLCINIT_ERR_INVALID, minStart);
                ++pos;
                int maxStart = pos;
                int close = ScanValue({L")"});
                if (close == maxStart || !s->SetMax(CPlcInit(Slice(maxStart, close - 1))))
                    Fail(PLCINIT_ERR_INVALID, maxStart);
                ++pos;
                if (Is(L":="))
                    Fail(IECERR_UNEXPECTED_TOKEN, pos, L":= (a default value of a subrange type is not supported)");
                Expect(L";");
                s->SetDescription(TrailingDescription());
                AddType(s.release(), nameTok);
            } else {
                // A type definition can be filled like a variable, so the same Type and Init serve
                // both.
                auto t = std::make_unique<CPlcTypeDef>(name);
                t->SetDeclLine(T(nameTok).line + 1);
                Type(*t);
                if (Is(L":=")) {
                    ++pos;
                    int valueStart = pos;
                    int end = ScanValue({L";"});
                    Init(*t, valueStart, end);
                }
                Expect(L";");
                t->SetDescription(TrailingDescription());
                AddType(t.release(), nameTok);
            }
        }
    }

    void Macro()
    {
        Expect(L"MACRO");
        int nameTok = pos;
        auto macro = std::make_unique<CPlcMacro>(DeclName());
        // As in a POU, this moves on behind each header part and ends up where the body begins.
        int bodyFrom = AfterToken(pos - 1);
        int language = -1;
        for (;;) {
            if (Is(L"{") && language >= 0 && !SameWord(T(pos + 1).text, L"DE") && !SameWord(T(pos + 1).text, L"CODE"))
                break; // a pragma of the body itself
            if (Is(L"{")) {
                Pragma p = ReadPragma();
                if (p.name == L"DE")
                    macro->SetDescription(Description(p));
                else if (p.name == L"CODE")
                    language = PragmaLanguage(p);
                else
                    Fail(IECERR_PRAGMA, p.at);
            } else if (Is(L"PAR_MACRO")) {
                ++pos;
                while (!Is(L"END_PAR")) {
                    int parTok = pos;
                    auto par = std::make_unique<CPlcVar>(DeclName());
                    if (Is(L":")) { // a type is allowed and ignored: macro parameters are text
                        ++pos;
                        // Filled only to move past the type and check it.
                        CPlcVar ignored;
                        Type(ignored);
                    }
                    Expect(L";");
                    par->SetDescription(TrailingDescription());
                    // The address is kept because release empties par. A parameter the macro
                    // refuses still belongs to this code, so it is deleted before the throw.
                    CPlcVar* raw = par.get();
                    if (!macro->AddParameter(par.release())) {
                        delete raw;
                        Fail(IECERR_DUPLICATE_MACRO_PARAM, parTok);
                    }
                }
                ++pos;
            } else {
                break;
            }
            bodyFrom = AfterToken(pos - 1);
        }
        int endTok = FindEnd(L"END_MACRO", pos);
        if (language < 0)
            HeaderEndsInBody(pos, endTok);
        // Without a marker a macro is Instruction List; its text is not searched for a ";" as a
        // POU's is.
        macro->SetLanguage(language < 0 ? TYSRC_IL : language);
        macro->SetSourceText(Body(bodyFrom, endTok));
        pos = endTok + 1;
        std::wstring name = macro->GetName();
        if (module->FindObject(name, PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS) || !module->AddObject(macro.get()))
            Fail(IECERR_DUPLICATE_MACRO, nameTok, name);
        macro.release();
    }

    void Interface()
    {
        Expect(L"INTERFACE");
        int nameTok = pos;
        auto itf = std::make_unique<CPlcInterface>(DeclName());
        itf->SetHeaderLine(T(nameTok).line + 1);
        if (Is(L"EXTENDS")) {
            ++pos;
            itf->SetBaseName(Name());
        }
        while (!Is(L"END_INTERFACE")) {
            if (AtEnd())
                Unexpected();
            if (Is(L"{")) {
                Pragma p = ReadPragma();
                if (p.name != L"DE")
                    Fail(IECERR_PRAGMA, p.at);
                itf->SetDescription(Description(p));
                continue;
            }
            Expect(L"METHOD");
            int protoTok = pos;
            auto proto = std::make_unique<CPlcMethodPrototype>(DeclName());
            if (Is(L":")) {
                ++pos;
                int typeTok = pos;
                CPlcVar result;
                Type(result);
                proto->SetReturnType(Slice(typeTok, pos - 1));
            }
            // A prototype has no body: apart from descriptions, anything that is not a section is
            // an error.
            while (!Is(L"END_METHOD")) {
                if (AtEnd())
                    Unexpected();
                if (Is(L"{")) {
                    Pragma p = ReadPragma();
                    if (p.name != L"DE")
                        Fail(IECERR_PRAGMA, p.at);
                    proto->SetDescription(Description(p));
                    continue;
                }
                IecVarSection section;
                section.keywordToken = pos;
                section.code = SectionCode();
                if (section.code < 0)
                    Unexpected();
                SectionBody(section, nullptr);
                for (std::size_t i = 0; i < section.vars.size(); ++i) {
                    if (!proto->AddInput(section.vars[i].get()))
                        Fail(IECERR_DUPLICATE_VAR, section.varTokens[i].first);
                    // Released one by one after being accepted, so that on a duplicate the rest is
                    // still freed with the section.
                    section.vars[i].release();
                }
            }
            ++pos;
            // The interface takes the prototype only if it accepts it; until then the unique_ptr
            // owns it.
            if (!itf->AddPrototype(proto.get()))
                Fail(IECERR_DUPLICATE_FUNCTION, protoTok);
            proto.release();
        }
        ++pos;
        std::wstring name = itf->GetName();
        AddType(itf.release(), nameTok);
    }
};

void IecTokenList::Start(std::size_t expected)
{
    // Blocks left from an earlier text go back first, so one list can serve text after text.
    clear();
    // From half a block on, blocks; below, one array grown without waste.
    m_large = expected >= (BlockMask + 1) / 2;
    if (!m_large)
        m_small.reserve(expected);
}

void IecTokenList::clear()
{
    // The tokens themselves need no destruction, which AddBlock asserts, so a block can be given
    // back as raw memory.
    for (IecToken* block : m_blocks)
        plc::records::GiveBlock(block);
    m_blocks.clear();
    m_small.clear();
    m_count = 0;
}

void IecTokenList::AddBlock(const IecToken& first)
{
    static_assert(sizeof(IecToken) << BlockShift == plc::records::BlockBytes, "one block holds a power of two of tokens");
    static_assert(std::is_trivially_copyable_v<IecToken> && std::is_trivially_destructible_v<IecToken>);
    // Reserving first means that push_back below cannot throw, so a block once taken cannot get
    // lost. Only the first token of the block is constructed here.
    m_blocks.reserve(m_blocks.size() + 1);
    auto* block = static_cast<IecToken*>(plc::records::TakeBlock());
    m_blocks.push_back(block);
    new (block) IecToken(first);
}

// The text is viewed and not copied, and the tokens view it too, so it must outlive the reader and
// the sections' use of its tokens.
CIecReader::CIecReader(std::wstring_view text, std::wstring sourceName)
    : m_text(text), m_sourceName(std::move(sourceName)), m_tok(std::make_unique<CParser>())
{
    m_tok->CreateIecDeclarationTokenizer();
    m_tok->SetCharSettings(L'\'', L'$', L'"');
}

CIecReader::~CIecReader() = default;

namespace {
// Splits the text into tokens. Tokens never cross a line end, and only comments run over several lines,
// so the text is split piece by piece at line ends (a piece that ends inside a comment grows until the
// comment closes): the tokenizer's own tokens stay few and keep their storage from piece to piece.
bool Tokenize(CParser& parser, std::wstring_view text, IecTokenList& tokens, std::vector<IecReadError>& errors)
{
    // Pieces have at least 65536 characters, apart from the last one, and run on to the end of
    // their line.
    constexpr std::size_t Piece = 1 << 16;
    tokens.Start(text.size() / 3); // about one token in three characters
    std::size_t from = 0;
    int line = 0;
    while (from < text.size()) {
        std::size_t size = Piece;
        for (;;) {
            // Searches the line end from the wanted size on; the next line steps past it, so the
            // line end belongs to this piece. Without a further line end the piece takes the rest
            // of the text.
            std::size_t to = from + size >= text.size() ? text.size() : text.find(L'\n', from + size);
            to = to == std::wstring_view::npos ? text.size() : to + (to < text.size() ? 1 : 0);
            std::wstring_view piece = text.substr(from, to - from);
            // A failure before the end of the text only shows that the piece is too short. It is
            // split again from the same start at twice the size, and no token of the failed try
            // has been stored.
            if (!parser.Parse(piece)) {
                if (to < text.size()) {
                    size *= 2; // the piece ends inside a comment
                    continue;
                }
                // With the whole rest of the text in the piece, the comment really has no end.
                IecReadError e;
                e.number = IECERR_UNEXPECTED_EOF;
                e.position = int(from) + parser.GetErrorPos();
                e.line = line + parser.GetErrorLine() + 1;
                // The column is counted in the full text, back to the last line end.
                int lineStart = e.position;
                while (lineStart > 0 && text[lineStart - 1] != L'\n')
                    --lineStart;
                e.column = e.position - lineStart + 1;
                e.text = L"comment not closed";
                errors.push_back(e);
                return false;
            }
            for (const CParserToken& t : parser.GetTokens()) {
                // Turns positions in the piece into positions in the text: the start moves by the
                // piece's start, the line by the line ends before it. The column stays, because a
                // piece always begins at the start of a line.
                IecToken k;
                k.start = int(from) + t.start;
                k.text = text.substr(k.start, t.end - t.start);
                k.line = line + t.line;
                k.column = t.column;
                k.isSep = t.isSep;
                k.isQuoted = t.isQuoted;
                tokens.push_back(k);
            }
            // Added after the tokens are stored, since their lines count from the first line of
            // this piece.
            line += int(std::count(piece.begin(), piece.end(), L'\n'));
            from = to;
            break;
        }
    }
    return true;
}
} // namespace

// True only when no error was recorded. On false the module still holds what could be read around
// the errors, except that an unclosed comment stops everything before the first item.
bool CIecReader::ReadModule(CPlcModule& module, CPlcResource* resource)
{
    m_errors.clear();
    if (!Tokenize(*m_tok, m_text, m_tokens, m_errors))
        return false;
    IecReaderImpl impl(*this);
    impl.module = &module;
    impl.resource = resource;
    impl.ReadModule();
    return m_errors.empty();
}

// Expects declaration mode to be set: without it a faulty declaration is recorded and skipped, and
// the result is still true. The sections are appended to and not cleared, so the caller passes an
// empty vector. On false it holds the sections completed before the error.
bool CIecReader::ReadDeclarations(std::vector<IecVarSection>& sections, int& headerKind, std::wstring& headerName,
                                  int& headerToken)
{
    m_errors.clear();
    headerKind = 0;
    headerToken = -1;
    if (!Tokenize(*m_tok, m_text, m_tokens, m_errors))
        return false;
    IecReaderImpl impl(*this);
    try {
        if (impl.Is(L"PROGRAM") || impl.Is(L"FUNCTION_BLOCK") || impl.Is(L"FUNCTION") || impl.Is(L"METHOD")) {
            headerToken = impl.pos;
            headerKind = impl.Is(L"PROGRAM")          ? PLCOBJ_PROGRAM
                         : impl.Is(L"FUNCTION_BLOCK") ? PLCOBJ_FUNCTIONBLOCK
                         : impl.Is(L"METHOD")         ? PLCOBJ_METHOD
                                                      : PLCOBJ_FUNCTION;
            ++impl.pos;
            while (headerKind == PLCOBJ_METHOD && (impl.Is(L"PUBLIC") || impl.Is(L"PRIVATE") || impl.Is(L"PROTECTED") ||
                                                   impl.Is(L"INTERNAL") || impl.Is(L"FINAL") || impl.Is(L"ABSTRACT")))
                ++impl.pos;
            headerName = impl.Name();
            // The result type is checked and then dropped; the caller gets only kind, name and the
            // header's token.
            if ((headerKind == PLCOBJ_FUNCTION || headerKind == PLCOBJ_METHOD) && impl.Is(L":")) {
                ++impl.pos;
                CPlcVar result;
                impl.Type(result);
            }
            // Base and interface names are read past, the comma serving as one more sign that a
            // name follows.
            while (impl.Is(L"EXTENDS") || impl.Is(L"IMPLEMENTS") || impl.Is(L",")) {
                ++impl.pos;
                impl.Name();
            }
        }
        while (!impl.AtEnd()) {
            if (impl.Is(L"{")) {
                auto p = impl.ReadPragma();
                if (p.name != L"DE" && p.name != L"G" && p.name != L"CODE")
                    impl.Fail(IECERR_PRAGMA, p.at);
                continue;
            }
            IecVarSection section;
            section.keywordToken = impl.pos;
            section.code = impl.SectionCode();
            if (section.code < 0)
                impl.Unexpected();
            impl.SectionBody(section, nullptr);
            // Reached only after END_VAR, so a section with an error in it is never handed out.
            sections.push_back(std::move(section));
        }
    } catch (const ReadStop&) {
        return false;
    }
    return true;
}

namespace {
// A type text that is a single name (most types): the type it gives depends on the text alone.
bool SingleTypeName(std::wstring_view text)
{
    // "@" and "&" count as part of a name, so "@FB1" is a single name. Blanks and brackets do not,
    // so "ARRAY[0..3] OF INT" and "STRING[20]" are composite.
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (!(std::iswalnum(c) || c == L'_' || c == L'$' || c == L'@' || c == L'&'))
            return false;
    return true;
}

// Sets a kept type: a single name's type (with the length of a string), or a composite type and its dimensions.
[[gnu::always_inline]] inline void SetKeptType(CPlcVar& var, const CPlcType& type, const CVarDims& dims, bool named)
{
    // Neither a string nor set on a string (most types): CPlcVar::SetType moves no dimension, and is the assignment.
    if (!type.IsString() && !var.GetDims().IsString())
        var.GetType() = type;
    else
        var.SetType(type);
    // A composite type brings its own dimensions. With a single name the variable keeps the ones
    // it has, except that a string type carrying a length sets that length.
    if (!named)
        var.SetDims(dims);
    else if (type.IsString() && type.GetSubType() > 0)
        var.GetDims().SetStringLen(type.GetSubType());
}

// Variables name a few types over and over: the texts read last on this thread are found by their bytes, with
// neither the widening nor the hashing of the lookup by text.
struct RecentType {
    // The text as the caller gave it, before widening, so a hit needs no conversion.
    std::string text;
    CPlcType type;
    CVarDims dims;
    bool named = false;
};
// The entries are compared one after another, so this number also bounds what a miss costs before
// the larger table is asked.
constexpr std::size_t RecentTypes = 8;
// The recent texts of this thread, reached through the thread pointer (initial-exec), not the loader's lookup: each
// variable asks.
inline std::vector<RecentType>& RecentTypesHere()
{
    thread_local std::vector<RecentType> recent __attribute__((tls_model("initial-exec")));
    return recent;
}
} // namespace

// Whether a kept text is the text, compared here eight bytes at a time: a type text is a few bytes long, and a call to
// compare them for each variable cost more than the compare.
inline bool SameBytes(const std::string& kept, std::string_view text)
{
    const std::size_t size = text.size();
    if (kept.size() != size)
        return false;
    const char* a = kept.data();
    const char* b = text.data();
    std::size_t at = 0;
    // A text of 11 bytes takes one step of eight and then three single ones; a text under eight
    // uses only the loop below. memcpy is used because neither address has to be aligned for a
    // 64-bit read.
    for (; at + 8 <= size; at += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            return false;
    }
    for (; at < size; ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

int CIecReader::ParseDeclType(std::string_view ascii, CPlcVar& var)
{
    // Returns 0 or an error number. A hit sets the variable without parsing; a miss parses the
    // text and remembers it.
    for (const RecentType& r : RecentTypesHere())
        if (SameBytes(r.text, ascii)) {
            SetKeptType(var, r.type, r.dims, r.named);
            return 0;
        }
    return ParseRecentType(ascii, var);
}

int CIecReader::ParseRecentType(std::string_view ascii, CPlcVar& var)
{
    std::vector<RecentType>& recent = RecentTypesHere();
    // Counts up without end and is reduced modulo 8, so entries are replaced in turn, oldest
    // first. Starting again from zero after an overflow does no harm, since 8 divides the range.
    thread_local std::size_t replace __attribute__((tls_model("initial-exec"))) = 0;
    // Widens byte by byte, which is right for ASCII only.
    const std::wstring wide(ascii.begin(), ascii.end());
    // A text that fails is not kept, so the same mistake gives its error number each time.
    if (int code = ParseDeclType(wide, var))
        return code;
    // The values are taken from the variable after parsing. For a single name the dimensions may
    // be the variable's own, and the flag makes SetKeptType ignore them.
    RecentType read{std::string(ascii), var.GetType(), var.GetDims(), SingleTypeName(wide)};
    if (recent.size() < RecentTypes)
        recent.push_back(std::move(read));
    else
        recent[replace++ % RecentTypes] = std::move(read);
    return 0;
}

int CIecReader::ParseDeclType(std::wstring_view text, CPlcVar& var)
{
    // A project names a few types for all its variables. A single name (most types) gives a type that depends
    // on the text alone: it is made once and copied, as CPlcVar::SetType(text) would set it. A composite type
    // (arrays, strings of a length) is read once, and the type and dimensions it gave are set again for the
    // same text. Both are kept per thread, in one table, so that a text is looked up once.
    struct Kept {
        CPlcType type;
        CVarDims dims;
        bool named = false; // a single name: the dimensions are the variable's own
    };
    using Table = std::unordered_map<std::wstring, Kept, NameHasher, SameNameAs>;
    constexpr std::size_t KeptTexts = 1024;
    thread_local Table kept;
    Table& k = kept;
    if (auto it = k.find(text); it != k.end()) {
        SetKeptType(var, it->second.type, it->second.dims, it->second.named);
        return 0;
    }
    // A full table is emptied as a whole; the types still in use are read again as they come. The
    // references taken from it live only within one call, so none is left pointing into it.
    if (k.size() >= KeptTexts)
        k.clear();
    // A single name needs no tokens: the type is made from the text directly, and the variable's
    // dimensions are left to SetKeptType.
    if (SingleTypeName(text)) {
        std::wstring name(text);
        const Kept& named = k.emplace(std::move(name), Kept{CPlcType(std::wstring(text)), {}, true}).first->second;
        SetKeptType(var, named.type, named.dims, true);
        return 0;
    }
    // One reader per thread is used again and again, which saves building a tokenizer for each
    // text. It views the caller's text just during the call; the view left over is replaced here
    // before anything reads it.
    thread_local CIecReader reader(L"", L"");
    reader.m_text = text;
    reader.m_errors.clear();
    // Whatever stops the splitting is reported as an invalid type.
    if (!Tokenize(*reader.m_tok, text, reader.m_tokens, reader.m_errors))
        return IECERR_INVALID_TYPE;
    IecReaderImpl impl(reader);
    try {
        impl.Type(var);
        // Text after a complete type is an error. Type has set the variable by then, so after this
        // error the caller cannot count on it being unchanged.
        if (!impl.AtEnd())
            impl.Unexpected();
    } catch (const ReadStop&) {
        return reader.m_errors.empty() ? IECERR_INVALID_TYPE : reader.m_errors.front().number;
    }
    // Reached only without an error, so the table holds nothing but texts that were read to their
    // end.
    k.emplace(std::wstring(text), Kept{var.GetType(), var.GetDims(), false});
    return 0;
}

} // namespace plc
