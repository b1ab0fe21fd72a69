/*
 * Turns the Instruction List text of a POU into a list of instruction records with resolved
 * operands. A run expands macros, blanks comments and compiles line by line: labels are split off,
 * the operator word is looked up in a table, and the operand text goes to the resolver, which
 * finds or creates the variables behind it. New records are buffered and labels get their index
 * from the buffer's size, so records have to be emitted in execution order. Any error is counted
 * while the following lines are still read, and the buffer reaches the POU only when the count is
 * zero. Appending a fragment runs the same path but continues from the instructions and labels the
 * POU already has.
 */
#include "QeTranslator/IlCompiler.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/CallFormals.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PPlcVarDecls.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/IlOperandResolver.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"

// Message numbers of the IL compiler (class 'C' for the text, 'G' for what the code generator would
// refuse later: the same numbers the back end uses).
namespace {
enum : int {
    ErrIndex = 25,       // G: a subscript is no variable or constant
    ErrActual = 43,      // G: an actual is no variable or constant
    ErrParenthesis = 50, // G: "(" without ")" or the reverse
    ErrNegation = 54,    // G: N without C on JMP, CAL, RET
    ErrEndOfFile = 7,    // a comment that is never closed
    ErrDuplicateLabel = 4353,
    ErrConstant = 4354,        // a constant where a store needs a variable
    ErrConstantAddress = 4355, // ADDR of a constant
    ErrSubscripts = 4356,
    ErrArrayDim = 4104, // an array whose subscripts the target cannot address
    ErrOperand = 4359,
    ErrUndefined = 4360,
    ErrUndefinedLabel = 4361,
    ErrUnknownOperator = 4362,
    ErrOperandExpected = 4363,
    ErrOperandNotAllowed = 4364,
    ErrNotInstance = 4365,
    ErrParamCount = 4366,
    ErrUnknownParam = 4367,
    ErrSyntax = 16389,
    ErrParamPassing = 1301, // S: an in-out without the address of a variable
};

// Target of RET. Run places it behind the last instruction of a whole body, even when no RET
// refers to it; a fragment may jump to it but leaves its place alone.
const wchar_t* const EndLabelName = L"$$END";

// Operand rules of an IL operator.
enum OperandKind { OpdOne, OpdNone, OpdTwo, OpdCall, OpdLabel, OpdInstance };

// One spelling of an operator. Rows with the same code differ only in their flags: JMP, JMPC and
// JMPCN are all OPT_JMP, the last with both negate and conditional set. canDefer allows the form
// "OP(" whose work waits for the matching ")". A row with a function gives way to a project
// function of the same name.
struct OperatorRow {
    const wchar_t* name;
    int code;
    bool negate;
    bool conditional;
    bool canDefer;
    OperandKind operand;
    const wchar_t* function; // lowered to a call of this standard function
};

// clang-format off
const OperatorRow g_operators[] = {
    {L"LD", OPT_LD, false, false, false, OpdOne, nullptr},
    {L"LDN", OPT_LD, true, false, false, OpdOne, nullptr},
    {L"ST", OPT_ST, false, false, false, OpdOne, nullptr},
    {L"STN", OPT_ST, true, false, false, OpdOne, nullptr},
    {L"S", OPT_S, false, false, false, OpdOne, nullptr},
    {L"R", OPT_R, false, false, false, OpdOne, nullptr},
    {L"AND", OPT_AND, false, false, true, OpdOne, nullptr},
    {L"&", OPT_AND, false, false, true, OpdOne, nullptr},
    {L"ANDN", OPT_AND, true, false, true, OpdOne, nullptr},
    {L"&N", OPT_AND, true, false, true, OpdOne, nullptr},
    {L"OR", OPT_OR, false, false, true, OpdOne, nullptr},
    {L"ORN", OPT_OR, true, false, true, OpdOne, nullptr},
    {L"XOR", OPT_XOR, false, false, true, OpdOne, nullptr},
    {L"XORN", OPT_XOR, true, false, true, OpdOne, nullptr},
    {L"ADD", OPT_ADD, false, false, true, OpdOne, nullptr},
    {L"SUB", OPT_SUB, false, false, true, OpdOne, nullptr},
    {L"MUL", OPT_MUL, false, false, true, OpdOne, nullptr},
    {L"DIV", OPT_DIV, false, false, true, OpdOne, nullptr},
    {L"GT", OPT_GT, false, false, true, OpdOne, nullptr},
    {L"GE", OPT_GE, false, false, true, OpdOne, nullptr},
    {L"EQ", OPT_EQ, false, false, true, OpdOne, nullptr},
    {L"NE", OPT_NE, false, false, true, OpdOne, nullptr},
    {L"LE", OPT_LE, false, false, true, OpdOne, nullptr},
    {L"LT", OPT_LT, false, false, true, OpdOne, nullptr},
    {L"JMP", OPT_JMP, false, false, false, OpdLabel, nullptr},
    {L"JMPC", OPT_JMP, false, true, false, OpdLabel, nullptr},
    {L"JMPCN", OPT_JMP, true, true, false, OpdLabel, nullptr},
    {L"JMPN", OPT_JMP, true, false, false, OpdLabel, nullptr},
    {L"CAL", OPT_CAL, false, false, false, OpdInstance, nullptr},
    {L"CALC", OPT_CAL, false, true, false, OpdInstance, nullptr},
    {L"CALCN", OPT_CAL, true, true, false, OpdInstance, nullptr},
    {L"CALN", OPT_CAL, true, false, false, OpdInstance, nullptr},
    {L"RET", OPT_RET, false, false, false, OpdNone, nullptr},
    {L"RETC", OPT_RET, false, true, false, OpdNone, nullptr},
    {L"RETCN", OPT_RET, true, true, false, OpdNone, nullptr},
    {L"RETN", OPT_RET, true, false, false, OpdNone, nullptr},
    {L")", OPT_CLOSE, false, false, false, OpdNone, nullptr},
    {L"NOT", OPT_FUNCALL, false, false, false, OpdNone, L"NOT"},
    {L"MOD", OPT_FUNCALL, false, false, false, OpdOne, L"MOD"},
    {L"SHL", OPT_FUNCALL, false, false, false, OpdOne, L"SHL"},
    {L"SHR", OPT_FUNCALL, false, false, false, OpdOne, L"SHR"},
    {L"MOVE", OPT_MOVE, false, false, false, OpdTwo, nullptr},
    {L"IMOVE", OPT_MOVE, false, false, false, OpdTwo, nullptr},
    {L"ADDR", OPT_ADDR, false, false, false, OpdOne, nullptr},
    {L"ADR", OPT_ADDR, false, false, false, OpdOne, nullptr},
};

// The functions the code generators implement themselves, with their result type (0: the accumulator's).
const struct { const wchar_t* name; int type; } g_standard[] = {
    {L"ABS", 0}, {L"MOD", 0}, {L"NOT", 0}, {L"SHL", 0}, {L"SHR", 0}, {L"ROR", 0}, {L"ROL", 0},
    {L"SEL", 0}, {L"MUX", 0}, {L"MAX", 0}, {L"MIN", 0}, {L"LIMIT", 0},
    {L"SQRT", 0}, {L"SIN", 0}, {L"COS", 0}, {L"TAN", 0}, {L"ASIN", 0}, {L"ACOS", 0}, {L"SINH", 0},
    {L"COSH", 0}, {L"TANH", 0}, {L"ATAN", 0}, {L"ATAN2", 0}, {L"LOG", 0}, {L"LN", 0}, {L"EXP", 0},
    {L"POW", 0}, {L"CEIL", 0}, {L"FLOOR", 0},
    {L"TO_BOOL", TYVAR_BOOL}, {L"TO_SINT", TYVAR_SINT}, {L"TO_USINT", TYVAR_USINT}, {L"TO_INT", TYVAR_INT},
    {L"TO_UINT", TYVAR_UINT}, {L"TO_DINT", TYVAR_DINT}, {L"TO_UDINT", TYVAR_UDINT}, {L"TO_REAL", TYVAR_REAL},
    {L"TO_LREAL", TYVAR_LREAL}, {L"TO_BYTE", TYVAR_BYTE}, {L"TO_WORD", TYVAR_WORD}, {L"TO_DWORD", TYVAR_DWORD},
    {L"TO_POINTER", TYVAR_POINTER},
    {L"LEN", TYVAR_UINT}, {L"LEFT", TYVAR_STRING}, {L"RIGHT", TYVAR_STRING}, {L"MID", TYVAR_STRING},
    {L"CONCAT", TYVAR_STRING}, {L"INSERT", TYVAR_STRING}, {L"DELETE", TYVAR_STRING}, {L"REPLACE", TYVAR_STRING},
    {L"FIND", TYVAR_UINT}, {L"TO_STRING", TYVAR_STRING}, {L"TO_STRINGFORMAT", TYVAR_STRING},
};
// clang-format on

std::wstring Upper(std::wstring text)
{
    CPlcObject::ToUpperAscii(text);
    return text;
}

// Carriage returns count as blanks, so a line split at its line feed loses the rest of a CR LF
// pair. Text of blanks alone gives an empty string. For "  LD x\r" the first kept index is 2 and
// the last 5, which leaves the four characters "LD x".
std::wstring Trim(const std::wstring& text)
{
    std::size_t b = text.find_first_not_of(L" \t\r");
    if (b == std::wstring::npos)
        return {};
    std::size_t e = text.find_last_not_of(L" \t\r");
    return text.substr(b, e - b + 1);
}

// The dollar sign is accepted beside letters and the underscore, so generated names such as $$END
// and $$cell_x have the form of names too.
bool IsNameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L'$';
}

bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9');
}

// The whole text has to be one plain name: "a.b", "a[1]" and the empty text fail. Jump targets and
// variable subscripts rely on this to keep out longer designators.
bool IsName(const std::wstring& text)
{
    if (text.empty() || !IsNameStart(text[0]))
        return false;
    for (wchar_t c : text)
        if (!IsNameChar(c))
            return false;
    return true;
}

// Splits at commas outside brackets, parentheses and strings.
std::vector<std::wstring> SplitTopLevel(const std::wstring& text)
{
    return CPlcMacroProcess::SplitActuals(text);
}

// Replaces comments by blanks, keeping line ends, so lines keep their numbers. openComment receives
// the line (from 0) of a comment that is never closed, else -1.
std::wstring StripComments(const std::wstring& text, int& openComment)
{
    openComment = -1;
    std::wstring out = text;
    wchar_t quote = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        wchar_t c = out[i];
        // Within a string "(*" is ordinary text and starts no comment.
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == L'\'' || c == L'"') {
            quote = c;
        } else if (c == L'(' && i + 1 < out.size() && out[i + 1] == L'*') {
            // The search starts behind the opening "(*", so the star in "(*)" cannot also serve as
            // the closing one. Comments do not nest: the first "*)" ends the comment, whatever was
            // opened inside it.
            std::size_t end = out.find(L"*)", i + 2);
            std::size_t stop = end == std::wstring::npos ? out.size() : end + 2;
            if (end == std::wstring::npos)
                openComment = static_cast<int>(std::count(out.begin(), out.begin() + i, L'\n'));
            // Characters are overwritten, not removed, so the text keeps its length and the words
            // on both sides of a comment stay apart: "LD(*x*)A" still reads as LD and A.
            for (std::size_t k = i; k < stop; ++k)
                if (out[k] != L'\n')
                    out[k] = L' ';
            // The loop's own increment then moves on to the first character behind the comment.
            i = stop - 1;
        } else if (c == L'\n') {
            quote = 0; // strings don't span lines
        }
    }
    return out;
}

// Only letters and underscores may stand before the "#". "INT#5" is typed, while "16#FF" has
// digits there and counts as untyped, which lets Literal choose its type from the value. A text
// that begins with "#" is not typed either.
bool IsTypedLiteral(const std::wstring& text)
{
    std::size_t hash = text.find(L'#');
    if (hash == std::wstring::npos || hash == 0)
        return false;
    for (std::size_t i = 0; i < hash; ++i)
        if (!std::iswalpha(text[i]) && text[i] != L'_')
            return false;
    return true;
}

// Largest stride of a subscript, in elements and in bytes: what a signed 32-bit index register holds.
constexpr long long MaxStride = 0x7FFFFFFF;

// Size of one element of an array variable, used for the byte strides of subscripts. A BOOL takes
// a whole byte and a string its length plus one, so STRING[20] needs 21. The result 0 means that
// the size is not known here, and the byte stride is then passed on as 0.
int ElementBytes(const CPlcVar& var)
{
    int type = var.GetTypeClass();
    if (type == TYVAR_BOOL)
        return 1;
    if (type == TYVAR_STRING)
        return var.GetStringLen() + 1;
    // This test relies on the numeric order of the type constants: the elementary types it covers
    // lie between BOOL and LREAL.
    if (type >= TYVAR_BOOL && type <= TYVAR_LREAL)
        return CPlcType::NumBits(type) / 8;
    if (type == TYVAR_POINTER || type == TYVAR_REFERENCE)
        return 4;
    return 0; // structures and blocks: the address generator knows their size
}
} // namespace

// ---- standard functions ----

CPlcFunction* CIlCompiler::GetStandardFunction(const std::wstring& name)
{
    // The table is filled once, on the first call, under a once flag; later calls only read it.
    // Its function objects are shared by all compilations and belong to the table, so callers must
    // not delete or change them.
    static std::map<std::wstring, std::unique_ptr<CPlcFunction>> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& row : g_standard) {
            auto fn = std::make_unique<CPlcFunction>(row.name, TYSRC_EMBEDDED);
            fn->SetSystemFunction(true);
            if (row.type == TYVAR_POINTER)
                fn->SetReturnType(L"@BYTE"); // a pointer, whatever it points at
            else if (row.type != 0)
                fn->SetReturnType(CPlcType::GetTypeName(row.type));
            table.emplace(row.name, std::move(fn));
        }
    });
    // The keys are upper case as written in the list, so built-in names are found in any spelling
    // of case, independent of the case setting for project names. An unknown name gives null.
    auto it = table.find(Upper(name));
    return it == table.end() ? nullptr : it->second.get();
}

// Tells the operators whose name a project function cannot take over. LD gives true; MOD, NOT, SHL
// and SHR give false because their rows are lowered to a function call; ABS gives false because it
// has no operator row at all.
bool CIlCompiler::IsOperatorOnly(const std::wstring& word)
{
    const std::wstring up = Upper(word);
    for (const auto& row : g_operators)
        if (up == row.name)
            return row.function == nullptr;
    return false;
}

// Unlike IsOperatorOnly this also accepts the rows that stand for functions, so MOD gives true
// here.
bool CIlCompiler::IsILOperator(const std::wstring& word)
{
    std::wstring up = Upper(word);
    for (const auto& row : g_operators)
        if (up == row.name)
            return true;
    return false;
}

// ---- compilation of one POU ----

class CIlCompiler::Impl : public CIlOperandResolver {
public:
    Impl(CIlCompiler& owner, CPlcProgram* pou) : CIlOperandResolver(owner, pou) {}

    bool Run(const std::wstring& text);
    // Compiles a fragment that appends to the POU's compiled form, its lines counted from firstLine.
    void SetFragment(int firstLine)
    {
        m_fragment = true;
        m_firstLine = firstLine;
    }
    int GetErrors() const { return m_errors; }

private:
    struct Line {
        int number = 0;
        std::wstring text;
    };

    CPlcInstr* Emit(const std::wstring& name, int code, int line, const std::wstring& text);
    CPlcLabel* GetLabel(const std::wstring& name, bool define, int line);
    void CompileLine(const std::wstring& text, int line);
    void CompileCall(const OperatorRow& row, const std::wstring& operand, const std::wstring& text, int line,
                     bool deferred);
    void CompileFunction(CPlcFunction* fn, const std::wstring& name, const std::wstring& operand,
                         const std::wstring& text, int line);

    // Buffer of the run. Its size is the index of the next instruction, which is how labels get
    // their place, and its contents go to the POU only after a run without errors.
    std::vector<std::unique_ptr<CPlcInstr>> m_instrs;
    std::shared_ptr<const CSourceRef> m_lineRef; // MakeRef(m_lineRefLine)
    int m_lineRefLine = 0;
    std::map<std::wstring, CPlcLabel*> m_labels; // owned by the POU's label list
    std::map<std::wstring, int> m_labelUse;      // first line that jumps to a label
    // The last entry belongs to the innermost parenthesis still open.
    std::vector<int> m_open;                     // lines of open "(" deferrals
    CPlcInstr* m_pendingDefer = nullptr;         // "OP(" waiting for the next line's load
    int m_calls = 0;
    // Whether the current line has emitted an instruction. Run clears it before each line and Emit
    // sets it.
    bool m_lineStarted = false;
    bool m_fragment = false;
    int m_firstLine = 0; // line of the fragment's first line in the body
    int m_base = 0;      // instructions of the POU before the fragment
};

void CIlOperandResolver::Error(int number, wchar_t letter, int line, const std::wstring& text)
{
    // Counted even without an error list: Run decides by this number, so a compiler created with a
    // null list still fails on bad text.
    ++m_errors;
    if (m_owner.m_errors != nullptr) {
        CSourceRef ref = MakeRef(line);
        m_owner.m_errors->AddError(number, letter, &ref, text);
    }
}

CSourceRef CIlOperandResolver::MakeRef(int line) const
{
    CSourceRef ref;
    ref.SetLine(line);
    ref.SetSourceName(m_pou->GetName());
    ref.SetPathName(m_pou->GetFullPOUName());
    ref.SetObject(m_pou);
    return ref;
}

// Creates a record, appends it to the buffer and gives it the source position. The operands are
// added by the caller afterwards. The buffer keeps ownership.
CPlcInstr* CIlCompiler::Impl::Emit(const std::wstring& name, int code, int line, const std::wstring& text)
{
    auto instr = std::make_unique<CPlcInstr>(name, code);
    instr->SetText(text);
    instr->SetPOU(m_pou);
    instr->SetOwner(m_pou);
    if (!m_lineStarted) {
        // The first instruction of a statement carries its line for breakpoints and stepping.
        instr->SetSourceRef(MakeRef(line));
        instr->SetPragma(CPPlcPragma::MkPragmaLineRef(line + 1));
        instr->SetSourceCodeRef(instr->GetPragma(), false);
        m_lineStarted = true;
    } else {
        // The statement's other records share one reference.
        if (!m_lineRef || m_lineRefLine != line) {
            // The reference is cached under its line, so the many records of a CAL with parameters
            // share one object. The null test is needed beside the line comparison because the
            // cached line starts at 0, which is a real line.
            m_lineRef = CPlcInstr::ShareRef(MakeRef(line));
            m_lineRefLine = line;
        }
        instr->SetSourceRef(m_lineRef);
    }
    m_instrs.push_back(std::move(instr));
    // The pointer survives later calls: when the vector grows it moves the owning pointers, not
    // the instructions. The pending "OP(" depends on this from one line to the next.
    return m_instrs.back().get();
}

// Finds or creates a label, for a jump as well as for a definition, so a jump may come before its
// target. A negative instruction index marks a label that has no place yet.
CPlcLabel* CIlCompiler::Impl::GetLabel(const std::wstring& name, bool define, int line)
{
    // The key follows the project's case rule, so two spellings that count as the same name meet
    // in one label.
    std::wstring key = CPlcObject::CaseTransformString(name);
    auto it = m_labels.find(key);
    CPlcLabel* label = it == m_labels.end() ? nullptr : it->second;
    if (label == nullptr) {
        label = new CPlcLabel(name);
        label->SetOwner(m_pou);
        m_pou->GetLabelList().AddTail(label);
        m_labels[key] = label;
    }
    if (define) {
        // A second definition is reported and the first place stays in force.
        if (label->GetInstrIndex() >= 0) {
            Error(ErrDuplicateLabel, L'C', line, name);
        } else {
            // A fragment's buffer starts empty although the POU already has instructions, hence
            // the base: with 10 earlier instructions and 3 in the buffer the label points at 13.
            // In a whole body the base is 0.
            label->SetInstrIndex(m_base + static_cast<int>(m_instrs.size()));
            label->SetLine(line);
        }
    } else if (!m_labelUse.count(key)) {
        // Just the first jump is kept; its line is the one named if the label turns out to be
        // undefined.
        m_labelUse[key] = line;
    }
    return label;
}

// Returns false as soon as one error was counted. No instruction of a failing run reaches the POU.
bool CIlCompiler::Impl::Run(const std::wstring& source)
{
    // The fragment continues the existing numbering and knows the labels already in the POU: it
    // can jump to them, and defining one that has a place is a duplicate.
    if (m_fragment) {
        m_base = static_cast<int>(m_pou->GetInstrList().GetCount());
        for (CPlcObject* object : m_pou->GetLabelList())
            m_labels[CPlcObject::CaseTransformString(object->GetName())] = static_cast<CPlcLabel*>(object);
    } else {
        // The previous compiled form goes before the new text is read, so a failing whole-body
        // compile does not leave stale instructions behind.
        m_pou->GetInstrList().Reset();
        m_pou->GetLabelList().Reset();
    }

    std::wstring text = source;
    CPlcMacroProcess macros;
    if (m_owner.m_expandMacros) {
        // The module's own macros are added first, then those of the other project modules; the
        // loop passes over the own module so that its list is not added twice.
        if (m_owner.m_module != nullptr)
            macros.AddMacroList(&m_owner.m_module->GetMacros());
        for (CPlcModule* module : m_owner.m_project)
            if (module != nullptr && module != m_owner.m_module)
                macros.AddMacroList(&module->GetMacros());
        std::wstring expanded;
        CSourceRef ref = MakeRef(0);
        // A failed expansion does not end the run. The remaining text is still compiled for its
        // messages, and the raised count makes the result false.
        if (!macros.Expand(source, TYSRC_IL, expanded, m_owner.m_errors, ref))
            ++m_errors;
        text = expanded;
    }
    int openComment = -1;
    // Comments are blanked after the expansion, so line numbers refer to the expanded text and
    // have to be mapped back to the source through the macro processor.
    text = StripComments(text, openComment);
    if (openComment >= 0)
        Error(ErrEndOfFile, L'C', macros.GetSourceLine(openComment), L"(*");

    std::size_t start = 0;
    int expandedLine = 0;
    // The comparison includes the end of the text: after "LD a\n" the start is 5, equal to the
    // size, and the empty last line is still read before the loop breaks.
    while (start <= text.size()) {
        std::size_t nl = text.find(L'\n', start);
        std::wstring lineText = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        int line = macros.GetSourceLine(expandedLine) + m_firstLine;
        m_lineStarted = false;
        CompileLine(Trim(lineText), line);
        if (nl == std::wstring::npos)
            break;
        start = nl + 1;
        ++expandedLine;
    }
    // An "OP(" at the end of the text never got the load that should give its operand.
    if (m_pendingDefer != nullptr)
        Error(ErrOperandExpected, L'C', m_pendingDefer->GetLine(), m_pendingDefer->GetText());
    if (!m_open.empty())
        Error(ErrParenthesis, L'G', m_open.back(), L"(");

    // The end label: where RET continues, behind the last instruction (a fragment's POU places it).
    if (!m_fragment) {
        // The index is one past the last instruction: a body of 12 instructions, numbered 0 to 11,
        // gets its end at 12. It is set here directly, after all lines, because the count is final
        // only now.
        CPlcLabel* end = GetLabel(EndLabelName, false, 0);
        end->SetInstrIndex(static_cast<int>(m_instrs.size()));
        end->SetLine(macros.GetSourceLine(expandedLine));
    }
    // In a whole body each label without a place is an error. A fragment answers only for labels
    // it jumps to itself, and not for the end label, whose place the surrounding body sets.
    for (const auto& [key, label] : m_labels)
        if (label->GetInstrIndex() < 0 && (!m_fragment || (m_labelUse.count(key) && key != EndLabelName)))
            Error(ErrUndefinedLabel, L'C', m_labelUse.count(key) ? m_labelUse[key] : 0, label->GetName());

    // A return that ends the body needs no code: the end follows anyway.
    if (!m_instrs.empty() && !m_fragment) {
        CPlcInstr* last = m_instrs.back().get();
        // The record stays in the list and is merely marked, so label indexes counted earlier
        // remain right. A conditional RET is not touched.
        if (last->GetOpCode() == OPT_RET && !last->IsConditional())
            last->SetNoCode(true);
    }

    // All or nothing: the buffered instructions are freed with this object. The labels of a whole
    // body are dropped as well, while a fragment leaves the list standing because it also holds
    // the labels of the body compiled before.
    if (m_errors > 0) {
        if (!m_fragment)
            m_pou->GetLabelList().Reset();
        return false;
    }
    // Operands the user wrote carry their position, so that lossy stores are warned about; the texts of
    // debug patches are the system's own and stay quiet.
    if (!m_pou->IsPatch())
        for (auto& instr : m_instrs)
            for (std::size_t k = 0; k < instr->GetNumOperands(); ++k)
                instr->GetOperand(k)->SetSourcePos(static_cast<std::uint32_t>(instr->GetLine() + 1));
    // Ownership passes from the buffer to the POU's instruction list, in the order of emission.
    for (auto& instr : m_instrs)
        m_pou->GetInstrList().AddTail(instr.release());
    return true;
}

// Compiles one line, which holds any number of labels and at most one statement. The order
// matters: labels come off first, then the operator word and a following "(", and a waiting "OP("
// claims the line before functions or operand rules are looked at. An error ends the line only;
// Run goes on with the next.
void CIlCompiler::Impl::CompileLine(const std::wstring& lineText, int line)
{
    std::wstring text = lineText;
    // Labels: "name:" before the instruction or alone.
    while (!text.empty() && IsNameStart(text[0])) {
        std::size_t i = 0;
        while (i < text.size() && IsNameChar(text[i]))
            ++i;
        std::size_t colon = text.find_first_not_of(L" \t", i);
        // A name without a colon behind it is the operator and ends the loop, and ":=" is an
        // assignment, not a label. "a: b: LD x" passes twice, defines a and b at the same
        // instruction and leaves "LD x".
        if (colon == std::wstring::npos || text[colon] != L':' || (colon + 1 < text.size() && text[colon + 1] == L'='))
            break;
        GetLabel(text.substr(0, i), true, line);
        text = Trim(text.substr(colon + 1));
    }
    if (text.empty())
        return;

    // Operator word.
    std::size_t i = 0;
    // Neither ")" nor "&" is a name character, so their length is set by hand instead of by the
    // scan below.
    if (text[0] == L')') {
        i = 1;
    } else if (text[0] == L'&') {
        i = (text.size() > 1 && (text[1] == L'N' || text[1] == L'n')) ? 2 : 1;
    } else {
        while (i < text.size() && IsNameChar(text[i]))
            ++i;
    }
    if (i == 0) {
        Error(ErrSyntax, L'C', line, text);
        return;
    }
    std::wstring word = text.substr(0, i);
    std::wstring rest = Trim(text.substr(i));
    bool deferred = false;
    // "ADD(x" and "ADD (x" both give the word ADD and the operand "x" with the deferred flag. In
    // "CAL fb(a := 1)" the rest starts with the instance name, so that parenthesis is left for the
    // call.
    if (!rest.empty() && rest[0] == L'(' && word != L")") {
        deferred = true;
        rest = Trim(rest.substr(1));
    }

    const OperatorRow* row = nullptr;
    std::wstring up = Upper(word);
    for (const auto& r : g_operators)
        if (up == r.name) {
            row = &r;
            break;
        }

    // "OP(" without an operand takes the operand of the load on the next line.
    if (m_pendingDefer != nullptr) {
        CPlcInstr* pending = m_pendingDefer;
        m_pendingDefer = nullptr;
        // Just a plain LD may deliver the operand, neither LDN nor another "LD(". For "AND("
        // followed by "LD a" the operand a joins the AND record and the LD emits nothing. The
        // pending pointer was cleared first, so a wrong line is reported once and the compile
        // continues.
        if (row == nullptr || row->code != OPT_LD || row->negate || deferred) {
            Error(ErrOperandExpected, L'C', pending->GetLine(), pending->GetText());
        } else if (rest.empty()) {
            Error(ErrOperandExpected, L'C', line, text);
        } else if (CPlcOprRef* opr = Operand(rest, line)) {
            pending->AddOperand(opr);
        }
        return;
    }

    // SHL and SHR are operators written as function lines: a project's function of that name is called instead.
    if (row != nullptr && row->function != nullptr && !deferred)
        if (CPlcFunction* fn = FindFunction(word); fn != nullptr && !fn->IsSystemFunction())
            row = nullptr;
    // A word that is no operator may name a function: first one of the project, then a built-in
    // such as LIMIT. A function line takes its arguments without parentheses, so the deferred form
    // is a syntax error.
    if (row == nullptr) {
        if (CPlcFunction* fn = FindFunction(word)) {
            if (deferred)
                Error(ErrSyntax, L'C', line, text);
            else
                CompileFunction(fn, word, rest, text, line);
            return;
        }
        Error(ErrUnknownOperator, L'C', line, word);
        return;
    }
    if (deferred && !row->canDefer) {
        Error(ErrSyntax, L'C', line, text);
        return;
    }
    // JMPN, CALN and RETN stand in the table so that they end here with their own message instead
    // of counting as unknown operators.
    if (row->negate && !row->conditional && (row->code == OPT_JMP || row->code == OPT_CAL || row->code == OPT_RET)) {
        Error(ErrNegation, L'G', line, word);
        return;
    }

    switch (row->operand) {
    case OpdNone: {
        if (!rest.empty()) {
            Error(ErrOperandNotAllowed, L'C', line, rest);
            return;
        }
        if (row->code == OPT_CLOSE) {
            if (m_open.empty()) {
                Error(ErrParenthesis, L'G', line, L")");
                return;
            }
            // Closes the innermost open parenthesis; the one reported at the end of the text is
            // thus one that really stayed open.
            m_open.pop_back();
            Emit(L")", OPT_CLOSE, line, text);
            return;
        }
        if (row->function != nullptr) {
            // NOT takes its argument from the accumulator, so the function itself is the record's
            // single operand.
            CPlcInstr* instr = Emit(row->name, OPT_FUNCALL, line, text);
            instr->AddOperand(new CPlcOprRef(CIlCompiler::GetStandardFunction(row->function), row->function));
            return;
        }
        // RET: the operand is the end label.
        CPlcInstr* instr = Emit(row->name, OPT_RET, line, text);
        instr->SetNegate(row->negate);
        instr->SetConditional(row->conditional);
        instr->AddOperand(new CPlcOprRef(GetLabel(EndLabelName, false, line)));
        return;
    }
    case OpdLabel: {
        // The label need not be defined yet. An undefined one is found by Run after the last line.
        if (!IsName(rest)) {
            Error(rest.empty() ? ErrOperandExpected : ErrOperand, L'C', line, rest.empty() ? text : rest);
            return;
        }
        CPlcInstr* instr = Emit(row->name, OPT_JMP, line, text);
        instr->SetNegate(row->negate);
        instr->SetConditional(row->conditional);
        instr->AddOperand(new CPlcOprRef(GetLabel(rest, false, line), rest));
        return;
    }
    case OpdInstance:
        CompileCall(*row, rest, text, line, deferred);
        return;
    case OpdTwo: {
        std::vector<std::wstring> parts = SplitTopLevel(rest);
        if (parts.size() != 2) {
            Error(parts.empty() ? ErrOperandExpected : ErrOperand, L'C', line, text);
            return;
        }
        CPlcOprRef* src = Operand(parts[0], line);
        // The destination is resolved only when the source succeeded, which limits a bad line to
        // one message.
        CPlcOprRef* dst = src != nullptr ? Operand(parts[1], line) : nullptr;
        if (dst != nullptr && dst->IsInConst()) {
            Error(ErrConstant, L'C', line, parts[1]);
            delete dst;
            dst = nullptr;
        }
        if (src == nullptr || dst == nullptr) {
            // No instruction has taken the source yet, so it is freed here. The destination is
            // null on each path that leads to this point.
            delete src;
            return;
        }
        CPlcInstr* instr = Emit(row->name, OPT_MOVE, line, text);
        instr->AddOperand(src);
        instr->AddOperand(dst);
        return;
    }
    case OpdOne:
    case OpdCall:
        break;
    }

    // One operand.
    if (rest.empty()) {
        if (deferred) {
            // "AND(" alone on its line: the record is emitted without an operand and noted twice,
            // in the list of open parentheses for its ")" and as pending for the load that
            // follows.
            CPlcInstr* instr = Emit(row->name, row->code, line, text);
            instr->SetNegate(row->negate);
            instr->SetDeferred(true);
            m_open.push_back(line);
            m_pendingDefer = instr;
            return;
        }
        Error(ErrOperandExpected, L'C', line, text);
        return;
    }
    // "ADD a, b" is refused, while "ADD m[i, j]" passes because commas inside brackets do not
    // split.
    if (SplitTopLevel(rest).size() > 1) {
        Error(ErrOperand, L'C', line, rest);
        return;
    }
    // A null result has already been reported by Operand.
    CPlcOprRef* opr = Operand(rest, line);
    if (opr == nullptr)
        return;
    bool writes = row->code == OPT_ST || row->code == OPT_S || row->code == OPT_R;
    // Texts, arrays and structures have their values in memory even as constants; other constants are
    // folded into the code and have no address.
    const CPlcVar* var = opr->GetVar();
    const bool inMemory = var != nullptr && var->IsConstInMemory(var->GetTypeClass() == TYVAR_DERIVED
                                                                     ? FindDefinition(var->GetTypeName())
                                                                     : nullptr);
    // A store needs a variable, and ADDR needs something with an address: "ADR" of a numeric
    // constant is refused, that of a text constant passes because it lies in memory.
    if ((writes && opr->IsInConst()) || (row->code == OPT_ADDR && !inMemory && opr->IsConst())) {
        Error(writes ? ErrConstant : ErrConstantAddress, L'C', line, rest);
        // The reference belongs to this method until an instruction takes it.
        delete opr;
        return;
    }
    // MOD, SHL and SHR work on the accumulator and one operand. "SHL 2" becomes a function call
    // with the function as operand 0 and the 2 as operand 1.
    if (row->function != nullptr) {
        CPlcInstr* instr = Emit(row->name, OPT_FUNCALL, line, text);
        instr->AddOperand(new CPlcOprRef(CIlCompiler::GetStandardFunction(row->function), row->function));
        instr->AddOperand(opr);
        return;
    }
    CPlcInstr* instr = Emit(row->name, row->code, line, text);
    instr->SetNegate(row->negate);
    instr->AddOperand(opr);
    if (deferred) {
        instr->SetDeferred(true);
        m_open.push_back(line);
    }
}

// Emits a call whose first argument is the accumulator. Arguments are split, counted and resolved
// before the record is made, so an error leaves no half-filled call in the buffer.
void CIlCompiler::Impl::CompileFunction(CPlcFunction* fn, const std::wstring& name, const std::wstring& operand,
                                        const std::wstring& text, int line)
{
    // The written operands are the second and later arguments: in "LIMIT a, b" the accumulator
    // comes first, then a and b.
    std::vector<std::wstring> actuals = SplitTopLevel(operand);
    std::vector<CPlcVar*> formals;
    // Project functions are checked against their formals. For built-in ones the list stays empty,
    // so the count and in-out tests below do not apply to them.
    if (!fn->IsSystemFunction()) {
        // The accumulator is the first actual (the address of the caller's variable for an in-out), the operands
        // the others: the inputs', then the in-outs' variables.
        formals = plc::CallFormals(*fn);
        // A function with three formals expects two written operands. One without formals cannot
        // be called this way, since the accumulator would have no formal to go to.
        if (formals.empty() || actuals.size() != formals.size() - 1) {
            Error(ErrParamCount, L'C', line, name);
            return;
        }
        // An in-out first formal takes the address the line before loaded (ADR x).
        if (plc::IsInOutFormal(*formals.front()) && (m_instrs.empty() || m_instrs.back()->GetOpCode() != OPT_ADDR)) {
            Error(ErrParamPassing, L'S', line,
                  name + L"." + formals.front()->GetName() + L": ADR of a variable expected");
            return;
        }
    }
    // Owning pointers, so the early returns below also free the operands resolved before the bad
    // one.
    std::vector<std::unique_ptr<CPlcOprRef>> oprs;
    for (const std::wstring& actual : actuals) {
        CPlcOprRef* opr = nullptr;
        // Sorts out texts that cannot begin an operand, such as "(a)" or nothing between two
        // commas, and gives them the number for bad actuals. What passes is still checked in full
        // by Operand.
        if (actual.empty() ||
            !(IsNameStart(actual[0]) || actual[0] == L'%' || actual[0] == L'@' || CPPlcConst::IsNumericConst(actual) ||
              actual[0] == L'\'' || actual[0] == L'"' || IsTypedLiteral(actual))) {
            Error(ErrActual, L'G', line, actual);
            return;
        }
        opr = Operand(actual, line, ErrActual);
        if (opr == nullptr)
            return;
        // After this append the list's size is the index of the matching formal: the first written
        // operand gives 1, because formal 0 is the accumulator.
        oprs.emplace_back(opr);
        // An in-out writes the caller's variable: a constant cannot take its place.
        const std::size_t formal = oprs.size();
        if (formal < formals.size() && plc::IsInOutFormal(*formals[formal]) && opr->IsInConst()) {
            Error(ErrConstant, L'C', line, actual);
            return;
        }
    }
    CPlcInstr* instr = Emit(name, OPT_FUNCALL, line, text);
    // The function is operand 0, the written arguments follow in their order.
    instr->AddOperand(new CPlcOprRef(fn, name));
    for (auto& opr : oprs)
        instr->AddOperand(opr.release());
}

// Lowers a block call to plain instructions. "CAL fb(a := x, q => y)" becomes LD x, ST fb.a, CAL
// fb, LD fb.q, ST y. In-outs pass addresses instead of values, and a conditional call with
// parameters gets a jump around the whole sequence.
void CIlCompiler::Impl::CompileCall(const OperatorRow& row, const std::wstring& operand, const std::wstring& text,
                                    int line, bool deferred)
{
    if (deferred) {
        Error(ErrSyntax, L'C', line, text);
        return;
    }
    std::wstring instance = operand;
    std::wstring params;
    std::size_t open = operand.find(L'(');
    if (open != std::wstring::npos) {
        if (operand.back() != L')') {
            Error(ErrParenthesis, L'G', line, operand);
            return;
        }
        instance = Trim(operand.substr(0, open));
        // Leaves out both outer parentheses. For "t1(IN:=a)" the size is 9 and the parenthesis at
        // 2, so 5 characters from index 3 on give "IN:=a".
        params = operand.substr(open + 1, operand.size() - open - 2);
    }
    if (instance.empty()) {
        Error(ErrOperandExpected, L'C', line, text);
        return;
    }
    std::unique_ptr<CPlcOprRef> inst(Operand(instance, line));
    if (!inst)
        return;
    CPlcVar* var = inst->GetVar();
    CPlcObject* block = var != nullptr ? var->GetBaseObject() : nullptr;
    // A variable whose type was not linked yet is looked up by type name. A function block found
    // this way is stored in the variable, which saves later searches.
    if (var != nullptr && block == nullptr) {
        block = FindDefinition(var->GetTypeName());
        if (block != nullptr && block->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
            var->SetBaseObject(block);
    }
    if (block == nullptr || block->GetObjType() != PLCOBJ_FUNCTIONBLOCK) {
        Error(ErrNotInstance, L'C', line, instance);
        return;
    }
    auto* fb = static_cast<CPlcFunctionBlock*>(block);

    // Parameters: inputs stored before the call, outputs read after it.
    struct Assign {
        CPlcVar* member;
        std::unique_ptr<CPlcOprRef> actual;
        std::wstring text;
    };
    // Parameters are collected first and emitted afterwards, since inputs go before the call and
    // outputs behind it, however they are mixed in the text.
    std::vector<Assign> inputs, outputs;
    for (const std::wstring& param : SplitTopLevel(params)) {
        std::size_t assign = param.find(L":=");
        std::size_t output = param.find(L"=>");
        // Whichever sign comes first decides the direction. In "s := 'a=>b'" the arrow lies inside
        // the value, behind the ":=", so s is an input.
        bool isOutput = output != std::wstring::npos && (assign == std::wstring::npos || output < assign);
        std::size_t pos = isOutput ? output : assign;
        if (pos == std::wstring::npos) {
            Error(ErrSyntax, L'C', line, param);
            return;
        }
        std::wstring name = Trim(param.substr(0, pos));
        std::wstring value = Trim(param.substr(pos + 2));
        CPlcVar* member = FindMember(var, name);
        // An in-out is bound with ":=" because its address has to be there before the call; with
        // "=>" it counts as unknown.
        if (member == nullptr || (isOutput && (member->GetClass() & VARCLASS_INOUT))) {
            Error(ErrUnknownParam, L'C', line, name);
            return;
        }
        if (value.empty()) {
            Error(ErrOperandExpected, L'C', line, param);
            return;
        }
        std::unique_ptr<CPlcOprRef> actual(Operand(value, line, ErrActual));
        if (!actual)
            return;
        // An output is stored into its actual after the call, so a constant cannot stand there.
        if (isOutput && actual->IsInConst()) {
            Error(ErrOperand, L'C', line, value);
            return;
        }
        (isOutput ? outputs : inputs).push_back({member, std::move(actual), name});
    }

    const CPlcOprRef* instanceRef = inst.get(); // stays alive in the CAL instruction
    // Copies the instance's reference and appends the member, so subscripts and outer members of
    // the instance are kept: "tmr[2]" and IN give "tmr[2].IN". Each result is a new object for the
    // instruction that takes it.
    auto memberRef = [instanceRef](CPlcVar* member) {
        auto* ref = new CPlcOprRef(*instanceRef);
        ref->AddMember(member);
        ref->SetText(instanceRef->GetText() + L"." + member->GetName());
        return ref;
    };
    // A conditional call with parameters skips the whole sequence: the stores change the accumulator.
    CPlcLabel* skip = nullptr;
    bool lowerCondition = row.conditional && (!inputs.empty() || !outputs.empty());
    if (lowerCondition) {
        // The counter in the name gives successive conditional calls of one body different labels.
        // The label has no place yet; it gets one after the last output has been stored.
        skip = GetLabel(fmt::sprintf(L"$$CALSKIP%d", ++m_calls), false, line);
        // The jump takes the opposite condition of the call: CALC is skipped by JMPCN, CALCN by
        // JMPC. Inside the skipped part the call itself is then an unconditional CAL.
        CPlcInstr* jump = Emit(row.negate ? L"JMPC" : L"JMPCN", OPT_JMP, line, text);
        jump->SetConditional(true);
        jump->SetNegate(!row.negate);
        jump->AddOperand(new CPlcOprRef(skip));
    }
    for (auto& in : inputs) {
        if (in.member->GetClass() & VARCLASS_INOUT) {
            // An in-out gets the actual's address.
            if (in.actual->IsConst()) {
                Error(ErrConstant, L'C', line, in.text);
                return;
            }
            // The address goes into the in-out's slot in the instance, and the block works on the
            // caller's variable through it.
            Emit(L"ADDR", OPT_ADDR, line, text)->AddOperand(in.actual.release());
            Emit(L"ST", OPT_ST, line, text)->AddOperand(InOutSlot(*instanceRef, in.member));
            continue;
        }
        Emit(L"LD", OPT_LD, line, text)->AddOperand(in.actual.release());
        Emit(L"ST", OPT_ST, line, text)->AddOperand(memberRef(in.member));
    }
    // In-outs the call does not bind point at the instance's own cells.
    for (CPlcObject* object : fb->GetInOutVars()) {
        auto* io = static_cast<CPlcVar*>(object);
        bool bound = false;
        for (const auto& in : inputs)
            bound = bound || in.member == io;
        if (bound)
            continue;
        // Done for each call that leaves the in-out out; otherwise the slot would still hold the
        // address an earlier call stored there.
        Emit(L"ADDR", OPT_ADDR, line, text)->AddOperand(memberRef(InOutCell(var, io)));
        Emit(L"ST", OPT_ST, line, text)->AddOperand(InOutSlot(*instanceRef, io));
    }
    CPlcInstr* call = Emit(lowerCondition ? L"CAL" : row.name, OPT_CAL, line, text);
    if (!lowerCondition) {
        call->SetConditional(row.conditional);
        call->SetNegate(row.negate);
    }
    // The instance reference changes owner here but stays alive, which the output references built
    // next depend on.
    call->AddOperand(inst.release());
    for (auto& out : outputs) {
        Emit(L"LD", OPT_LD, line, text)->AddOperand(memberRef(out.member));
        Emit(L"ST", OPT_ST, line, text)->AddOperand(out.actual.release());
    }
    if (skip != nullptr) {
        // Placed behind the last output store, so the skipped path leaves out inputs, call and
        // outputs together. The base counts the instructions that stood in the POU before a
        // fragment.
        skip->SetInstrIndex(m_base + static_cast<int>(m_instrs.size()));
        skip->SetLine(line);
    }
}

// ---- operands ----

CPlcObject* CIlOperandResolver::FindIn(const CPlcObjList& list, const std::wstring& name)
{
    // The exact spelling is tried first. When case does not matter a second search accepts any
    // case, so an exact match wins over a similar name.
    CPlcObject* found = list.FindEl(name);
    if (found == nullptr && !CPlcObject::GetCaseSensitivity())
        found = list.FindElNoCase(name);
    return found;
}

// Searches from the inside out: the POU, the block a method belongs to, the globals and variable
// list of the own module, then the other project modules. A local name therefore hides a global
// one. Null when nothing matches; the caller reports it.
CPlcVar* CIlOperandResolver::FindVar(const std::wstring& name) const
{
    auto inPou = [&](CPlcProgram* pou) -> CPlcVar* {
        if (CPlcVar* var = pou->FindVariable(name))
            return var;
        if (!CPlcObject::GetCaseSensitivity()) {
            std::wstring up = Upper(name);
            if (CPlcVar* var = pou->FindVariable(up))
                return var;
        }
        return nullptr;
    };
    if (CPlcVar* var = inPou(m_pou))
        return var;
    if (m_pou->GetObjType() == PLCOBJ_METHOD)
        if (CPlcFunctionBlock* fb = static_cast<CPlcMethod*>(m_pou)->GetFunctionBlock())
            if (CPlcVar* var = inPou(fb))
                return var;
    auto inModule = [&](CPlcModule* module) -> CPlcVar* {
        if (module == nullptr)
            return nullptr;
        if (auto* var = static_cast<CPlcVar*>(FindIn(module->GetGlobalVars(), name)))
            return var;
        CPlcObject* object = FindIn(module->GetVarList(), name);
        // This list may hold objects of other kinds, so the kind is tested before the cast.
        return object != nullptr && object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(object) : nullptr;
    };
    if (CPlcVar* var = inModule(m_owner.m_module))
        return var;
    for (CPlcModule* module : m_owner.m_project)
        if (module != m_owner.m_module)
            if (CPlcVar* var = inModule(module))
                return var;
    return nullptr;
}

// Finds the function block or structure behind a type name, blocks first within a module and the
// own module before the others. An elementary type or an enumeration gives null.
CPlcObject* CIlOperandResolver::FindDefinition(const std::wstring& typeName) const
{
    auto inModule = [&](CPlcModule* module) -> CPlcObject* {
        if (module == nullptr)
            return nullptr;
        if (CPlcObject* o = FindIn(module->GetFunctionBlocks(), typeName))
            return o;
        return FindIn(module->GetStructs(), typeName);
    };
    if (CPlcObject* o = inModule(m_owner.m_module))
        return o;
    for (CPlcModule* module : m_owner.m_project)
        if (CPlcObject* o = inModule(module))
            return o;
    return nullptr;
}

// Looks up a member of a structure or function block instance. The linked type is used when there
// is one, else the type is searched by name. Null stands for no such member as well as for a
// variable that has no members.
CPlcVar* CIlOperandResolver::FindMember(CPlcVar* var, const std::wstring& name) const
{
    if (var == nullptr)
        return nullptr;
    CPlcObject* base = var->GetBaseObject();
    if (base == nullptr)
        base = FindDefinition(var->GetTypeName());
    if (base == nullptr)
        return nullptr;
    if (base->GetObjType() == PLCOBJ_STRUCT) {
        auto* st = static_cast<CPlcStruct*>(base);
        CPlcObject* member = FindIn(st->GetMembers(), name);
        return member != nullptr ? static_cast<CPlcVar*>(member) : nullptr;
    }
    if (base->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        auto* fb = static_cast<CPlcFunctionBlock*>(base);
        CPlcVar* member = fb->FindVariable(name);
        if (member == nullptr && !CPlcObject::GetCaseSensitivity())
            member = fb->FindVariable(Upper(name));
        return member;
    }
    return nullptr;
}

// Project functions come before the built-in ones, so a project can supply its own MAX. Callers
// tell the two apart by IsSystemFunction.
CPlcFunction* CIlOperandResolver::FindFunction(const std::wstring& name) const
{
    auto inModule = [&](CPlcModule* module) -> CPlcFunction* {
        if (module == nullptr)
            return nullptr;
        CPlcObject* o = FindIn(module->GetFunctions(), name);
        return o != nullptr && o->GetObjType() == PLCOBJ_FUNCTION ? static_cast<CPlcFunction*>(o) : nullptr;
    };
    if (CPlcFunction* fn = inModule(m_owner.m_module))
        return fn;
    for (CPlcModule* module : m_owner.m_project)
        if (CPlcFunction* fn = inModule(module))
            return fn;
    return CIlCompiler::GetStandardFunction(name);
}

// Has three results: a constant variable; null with failed unset, meaning that the text is no
// literal and other readings may be tried; null with failed set, meaning a malformed literal that
// has been reported.
CPlcVar* CIlOperandResolver::Literal(const std::wstring& text, int line, bool& failed)
{
    failed = false;
    CPlcLiteral lit;
    int status = CPPlcConst::ParseLiteral(text, lit);
    if (!lit.isLiteral)
        return nullptr;
    if (status != PLCCONST_OK) {
        Error(status, L'C', line, text);
        failed = true;
        return nullptr;
    }
    // A typed literal keeps its type. Otherwise 5 becomes DINT, 3000000000 no longer fits and
    // becomes UDINT, -3000000000 becomes LINT, and 16#FF becomes DWORD.
    int type = lit.typeClass;
    if (!IsTypedLiteral(text)) {
        // Untyped numbers: DINT for decimals, DWORD for based numbers; wider when the value needs it.
        if (lit.initKind == PLCINIT_REAL)
            type = TYVAR_REAL;
        else if (lit.initKind == PLCINIT_INTEGER)
            type = (lit.value >= -2147483648.0 && lit.value <= 2147483647.0) ? TYVAR_DINT
                   : (lit.value >= 0 && lit.value <= 4294967295.0)           ? TYVAR_UDINT
                                                                             : TYVAR_LINT;
        else if (lit.initKind == PLCINIT_BASED)
            type = lit.value <= 4294967295.0 ? TYVAR_DWORD : TYVAR_LWORD;
    }
    // Literals are constants of the module: strings named "_" + text, reals by their value, others by type
    // and value.
    std::wstring name;
    if (type == TYVAR_STRING)
        name = L"_" + lit.text;
    else if (type == TYVAR_REAL || type == TYVAR_LREAL)
        name = CPPlcConst::RealConstantName(lit.value, type == TYVAR_LREAL);
    else
        name = fmt::sprintf(L"%ls#%lld", CPlcType::GetTypeName(type).c_str(),
                            static_cast<long long>(std::llround(lit.value)));
    // Without a module the constants are kept among the POU's generated variables.
    CPlcObjList& constants = m_owner.m_module != nullptr ? m_owner.m_module->GetConstants() : m_pou->GetGeneratedVars();
    // The same constant written again shares one variable. The type is compared too, since the
    // name alone does not prove that the found entry fits.
    if (CPlcObject* existing = constants.FindEl(name))
        if (existing->GetObjType() == PLCOBJ_VAR && static_cast<CPlcVar*>(existing)->GetTypeClass() == type)
            return static_cast<CPlcVar*>(existing);
    CPPlcConst parser;
    CPlcVar* var = parser.GetConst(text, name);
    if (var == nullptr) {
        Error(parser.GetStatus() != PLCCONST_OK ? parser.GetStatus() : ErrOperand, L'C', line, text);
        failed = true;
        return nullptr;
    }
    // The parser's own choice of type gives way to the one chosen above, so the variable agrees
    // with its name and with the test for reuse.
    if (var->GetTypeClass() != type)
        var->GetType().SetType(type, 0);
    var->SetClass(VARCLASS_CONSTANT | VARCLASS_GENERATED);
    if (m_owner.m_module != nullptr) {
        constants.AddTail(var);
    } else {
        m_pou->AddVariable(var, PLCVARLIST_GEN);
    }
    return var;
}

// Accepts "Color#Red" and the bare "Red" and yields a DINT constant with the element's value. Null
// means that the text is no enumeration value, and nothing is reported, because the caller goes on
// to try literals and variables.
CPlcVar* CIlOperandResolver::EnumValue(const std::wstring& text)
{
    std::size_t hash = text.find(L'#');
    std::wstring typeName = hash == std::wstring::npos ? std::wstring() : text.substr(0, hash);
    std::wstring element = hash == std::wstring::npos ? text : text.substr(hash + 1);
    // Keeps number literals out: in "INT#5" the part behind the "#" is no name, in "16#FF" the
    // part before it is none.
    if (!IsName(element) || (hash != std::wstring::npos && !IsName(typeName)))
        return nullptr;
    // A variable of the same name wins over a bare element name.
    if (hash == std::wstring::npos && FindVar(element) != nullptr)
        return nullptr;
    CPlcEnum* type = nullptr;
    CPlcVar* found = nullptr;
    auto search = [&](CPlcModule* module) {
        if (module == nullptr || found != nullptr)
            return;
        // The first match ends the search, so of two enumerations with the same bare element the
        // one in the own module, or else the earlier one, is taken.
        for (CPlcObject* object : module->GetEnums()) {
            auto* e = static_cast<CPlcEnum*>(object);
            if (!typeName.empty() && !CPlcObject::CompareStrings(e->GetName(), typeName))
                continue;
            CPlcVar* el = e->FindElement(element);
            if (el == nullptr && !CPlcObject::GetCaseSensitivity())
                el = e->FindElement(Upper(element));
            if (el != nullptr) {
                type = e;
                found = el;
                return;
            }
        }
    };
    search(m_owner.m_module);
    for (CPlcModule* module : m_owner.m_project)
        search(module);
    if (found == nullptr)
        return nullptr;
    long long value = type->GetElementValue(found);
    // Built from the declared names, not from the text, so "Red" and "Color#Red" lead to the same
    // constant.
    std::wstring name = type->GetName() + L"#" + found->GetName();
    CPlcObjList& constants = m_owner.m_module != nullptr ? m_owner.m_module->GetConstants() : m_pou->GetGeneratedVars();
    if (CPlcObject* existing = constants.FindEl(name))
        return static_cast<CPlcVar*>(existing);
    auto* var = new CPlcVar(name, L"DINT");
    var->SetAttribute(ATTVAR_CONSTANT);
    var->SetClass(VARCLASS_CONSTANT | VARCLASS_GENERATED);
    var->GetInit().SetInitValue(0, double(value));
    if (m_owner.m_module != nullptr)
        constants.AddTail(var);
    else
        m_pou->AddVariable(var, PLCVARLIST_GEN);
    return var;
}

// Gives the variable for a direct address such as %IX0.0. The name is what the parsed address
// writes back, and the POU is searched for it first, so a repeated address does not create a
// second variable.
CPlcVar* CIlOperandResolver::Located(const std::wstring& text)
{
    CLocVar loc;
    if (!loc.FromString(text))
        return nullptr;
    std::wstring name = loc.ToString();
    if (CPlcVar* var = m_pou->FindVariable(name))
        return var;
    CPlcVar* var = CPPlcVarDecls::GetAddressVar(name);
    if (var == nullptr)
        return nullptr;
    var->SetClass(VARCLASS_GENERATED);
    // The POU takes the new variable only on success; after a refusal it still belongs here and is
    // deleted.
    if (!m_pou->AddVariable(var, PLCVARLIST_GEN)) {
        delete var;
        return nullptr;
    }
    return var;
}

// True for an in-out that the code being compiled received itself, a method's block included. The
// owner test keeps out in-outs of other blocks, which are reached through an instance.
bool CIlOperandResolver::IsOwnInOut(const CPlcVar* var) const
{
    if (!(var->GetClass() & VARCLASS_INOUT))
        return false;
    if (var->GetOwner() == m_pou)
        return true;
    return m_pou->GetObjType() == PLCOBJ_METHOD &&
           var->GetOwner() == static_cast<CPlcMethod*>(m_pou)->GetFunctionBlock();
}

// Refers to the stored address of an in-out, not to the value behind it. The access variable has a
// pointer type for this: an in-out io of type INT gives $$ref_io of type @INT.
CPlcOprRef* CIlOperandResolver::OwnInOutSlot(CPlcVar* inout, const std::wstring& text)
{
    auto* slot = new CPlcOprRef(inout, text);
    auto* pointer = new CPlcVar(L"$$ref_" + inout->GetName(), L"@" + inout->GetTypeName());
    pointer->SetClass(VARCLASS_GENERATED);
    slot->SetAccessVar(pointer);
    return slot;
}

// Refers to the caller's variable behind an in-out. The access variable carries the in-out's type
// and dimensions and is marked as a reference, and the slot supplies the pointer it is reached
// through.
CPlcOprRef* CIlOperandResolver::InOutTarget(CPlcVar* inout, const std::wstring& text)
{
    CPlcOprRef* slot = OwnInOutSlot(inout, text);
    auto* target = new CPlcVar(L"@" + text);
    target->SetType(inout->GetType());
    target->SetDims(inout->GetDims());
    target->SetReference(true);
    target->SetClass(VARCLASS_GENERATED);
    auto* opr = new CPlcOprRef(inout, text);
    opr->SetAccessVar(target);
    opr->SetPointerOpr(slot);
    return opr;
}

// The same slot seen from the calling side: the path leads through the instance to the in-out, and
// the pointer-typed access variable makes a store set the address.
CPlcOprRef* CIlOperandResolver::InOutSlot(const CPlcOprRef& instance, CPlcVar* inout)
{
    auto* ref = new CPlcOprRef(instance);
    ref->AddMember(inout);
    ref->SetText(instance.GetText() + L"." + inout->GetName());
    auto* pointer = new CPlcVar(L"$$ref_" + inout->GetName(), L"@" + inout->GetTypeName());
    pointer->SetClass(VARCLASS_GENERATED);
    ref->SetAccessVar(pointer);
    return ref;
}

// Gives the instance's own storage for an in-out, used when a call leaves it unbound or when it is
// addressed from outside as a member. It is a copy of the in-out named $$cell_ plus its name,
// added to the block on first use and found there later. If the type is no function block or the
// addition fails, the in-out itself is returned.
CPlcVar* CIlOperandResolver::InOutCell(CPlcVar* instance, CPlcVar* inout)
{
    CPlcObject* block = instance->GetBaseObject();
    if (block == nullptr)
        block = FindDefinition(instance->GetTypeName());
    if (block == nullptr || block->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
        return inout;
    auto* fb = static_cast<CPlcFunctionBlock*>(block);
    std::wstring name = L"$$cell_" + inout->GetName();
    if (CPlcVar* cell = fb->FindVariable(name))
        return cell;
    auto* cell = new CPlcVar(*inout);
    cell->NameCopy(name);
    if (!fb->AddVariable(cell, PLCVARLIST_INTERNAL)) {
        delete cell;
        return inout;
    }
    cell->SetClass(VARCLASS_GENERATED);
    return cell;
}

// Resolves a subscript, which may be a literal, a direct address or a plain variable name. Longer
// forms such as "a.b" or "x[1]" are refused with the caller's message number.
CPlcVar* CIlOperandResolver::SimpleOperand(const std::wstring& text, int line, int errNumber)
{
    std::wstring t = Trim(text);
    bool failed = false;
    if (CPlcVar* lit = Literal(t, line, failed))
        return lit;
    if (failed)
        return nullptr;
    if (!t.empty() && t[0] == L'%') {
        if (CPlcVar* var = Located(t))
            return var;
        Error(errNumber, L'G', line, t);
        return nullptr;
    }
    if (!IsName(t)) {
        Error(errNumber, L'G', line, t);
        return nullptr;
    }
    CPlcVar* var = FindVar(t);
    if (var == nullptr) {
        Error(ErrUndefined, L'C', line, t);
        return nullptr;
    }
    // A subscript needs an elementary value. A subrange has a derived type name but holds such a
    // value, so it is let through.
    if (var->IsArray() || (var->GetTypeClass() == TYVAR_DERIVED && !IsSubrange(var->GetTypeName()))) {
        Error(errNumber, L'G', line, t);
        return nullptr;
    }
    return var;
}

bool CIlOperandResolver::IsSubrange(const std::wstring& typeName) const
{
    if (m_owner.m_module != nullptr && FindIn(m_owner.m_module->GetSubranges(), typeName) != nullptr)
        return true;
    for (CPlcModule* module : m_owner.m_project)
        if (module != nullptr && FindIn(module->GetSubranges(), typeName) != nullptr)
            return true;
    return false;
}

// Turns operand text into a new reference that the caller owns. Enumeration values, literals,
// direct addresses, "@" and designators are tried in this order. Each null result follows a
// reported error, so callers return without a message of their own. A nonzero contextError
// replaces the general operand number, with class G, where the text does not have the form of an
// operand.
CPlcOprRef* CIlOperandResolver::Operand(const std::wstring& rawText, int line, int contextError)
{
    std::wstring text = Trim(rawText);
    if (text.empty()) {
        Error(ErrOperandExpected, L'C', line, text);
        return nullptr;
    }
    // Enumeration values, literals and located names.
    if (CPlcVar* value = EnumValue(text))
        return new CPlcOprRef(value, text);
    bool failed = false;
    if (CPlcVar* lit = Literal(text, line, failed)) {
        auto* opr = new CPlcOprRef(lit, text);
        return opr;
    }
    if (failed)
        return nullptr;
    if (text[0] == L'%') {
        CPlcVar* var = Located(text);
        if (var == nullptr) {
            Error(ErrOperand, L'C', line, text);
            return nullptr;
        }
        return new CPlcOprRef(var, text);
    }
    // "@p": the variable reached through the pointer p.
    if (text[0] == L'@') {
        // The whole rest is the pointer, found by recursion: "@s.p" follows the member p of s, and
        // "@@p" follows two pointers.
        std::wstring pointerText = Trim(text.substr(1));
        std::unique_ptr<CPlcOprRef> pointer(Operand(pointerText, line, contextError));
        if (!pointer)
            return nullptr;
        CPlcVar* p = pointer->GetVar();
        if (p == nullptr || !p->GetType().IsPointer()) {
            Error(ErrOperand, L'C', line, text);
            return nullptr;
        }
        // A reference variable of the pointed-to type stands for the target, and the pointer's own
        // reference goes along to supply the address.
        auto* target = new CPlcVar(L"@" + pointerText);
        target->SetType(p->GetType().GetPointedTypeName());
        target->SetReference(true);
        target->SetClass(VARCLASS_GENERATED);
        auto* opr = new CPlcOprRef(p, text);
        opr->SetAccessVar(target);
        opr->SetPointerOpr(pointer.release());
        return opr;
    }
    if (!IsNameStart(text[0])) {
        Error(contextError != 0 ? contextError : ErrOperand, contextError != 0 ? L'G' : L'C', line, text);
        return nullptr;
    }

    // designator: name { "." name | "[" index {"," index} "]" }
    std::size_t i = 0;
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    std::wstring first = text.substr(0, i);
    CPlcVar* var = FindVar(first);
    if (var == nullptr) {
        Error(ErrUndefined, L'C', line, first);
        return nullptr;
    }
    // A VAR_IN_OUT is a reference: the block reaches the caller's variable through its slot.
    bool inOut = IsOwnInOut(var);
    // A bare in-out name is the caller's variable as a whole and needs the type and dimensions
    // that InOutTarget sets. With members or subscripts behind it, the loop below walks on from
    // the slot.
    if (inOut && i == text.size())
        return InOutTarget(var, text);
    std::unique_ptr<CPlcOprRef> opr(new CPlcOprRef(var, text));
    if (inOut)
        opr->SetPointerOpr(OwnInOutSlot(var, first)); // its members and elements are reached from there
    CPlcVar* current = var;
    // Number of member steps so far. Each subscript records it, which tells the parts of a path
    // apart: in "a[2].b[3]" the 2 has level 0 and the 3 level 1.
    int level = 0;
    bool subscripted = false; // the current part has its subscripts
    while (i < text.size()) {
        wchar_t c = text[i];
        if (c == L'.') {
            // An array has no members, its elements have: "arr.x" is refused, "arr[1].x" goes on.
            if (current->IsArray() && !subscripted) {
                Error(ErrOperand, L'C', line, text);
                return nullptr;
            }
            subscripted = false;
            std::size_t s = ++i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            std::wstring name = text.substr(s, i - s);
            CPlcVar* member = FindMember(current, name);
            if (member == nullptr) {
                Error(name.empty() ? ErrOperand : ErrUndefined, L'C', line, name.empty() ? text : name);
                return nullptr;
            }
            if (member->GetClass() & VARCLASS_INOUT)
                member = InOutCell(current, member); // seen from outside: the instance's own cell
            opr->AddMember(member);
            current = member;
            ++level;
        } else if (c == L'[') {
            // The closing bracket is matched by depth, so a nested bracket stays inside the
            // subscript text.
            int depth = 0;
            std::size_t close = i;
            for (; close < text.size(); ++close) {
                if (text[close] == L'[')
                    ++depth;
                else if (text[close] == L']' && --depth == 0)
                    break;
            }
            if (close >= text.size()) {
                Error(ErrOperand, L'C', line, text);
                return nullptr;
            }
            // All subscripts of a part stand in one pair of brackets: "m[1,2]" is right, "m[1][2]"
            // is not.
            if (subscripted) {
                Error(ErrOperand, L'C', line, text);
                return nullptr;
            }
            subscripted = true;
            std::vector<std::wstring> indexes = SplitTopLevel(text.substr(i + 1, close - i - 1));
            int dims = current->GetDims().GetNumDims();
            if (int(indexes.size()) > CVarDims::MaxDims ||
                int(opr->GetNumIndexes() + indexes.size()) > CPlcOprRef::MaxIndexes) {
                Error(ErrSubscripts, L'C', line, text);
                return nullptr;
            }
            // The count has to match exactly, so a row of a two-dimensional array cannot be named
            // by one subscript.
            if (int(indexes.size()) != dims) {
                Error(ErrOperand, L'C', line, text);
                return nullptr;
            }
            int elemBytes = ElementBytes(*current);
            for (int k = 0; k < dims; ++k) {
                CPlcVar* index = SimpleOperand(indexes[k], line, ErrIndex);
                if (index == nullptr)
                    return nullptr;
                // In 64 bits: the strides of a large array pass the range of the index register, and such an
                // array cannot be addressed by subscripts at all.
                long long stride = 1;
                // The stride is the product of the later dimensions. For 3 by 4 elements of INT
                // the first subscript moves 4 elements or 8 bytes, the second 1 element or 2
                // bytes. The loop stops once the limit is passed, before the product can grow out
                // of 64 bits.
                for (int m = k + 1; m < dims && stride <= MaxStride; ++m)
                    stride *= current->GetDims().GetArrayDim(m);
                const long long strideBytes = elemBytes > 0 ? stride * elemBytes : 0;
                if (stride > MaxStride || strideBytes > MaxStride) {
                    Error(ErrArrayDim, L'C', line, text);
                    return nullptr;
                }
                auto* ref = new CPlcIndexRef(index, indexes[k], current->GetDims().GetArrayDim(k), int(stride),
                                             int(strideBytes));
                ref->SetLevel(level);
                // A constant subscript is checked now, counted from 0: with a count of 10 the
                // value 9 passes and 10 is refused. The new reference has not joined the operand
                // yet, so it is deleted here.
                if (ref->IsConstant() && (ref->GetConstValue() < 0 || ref->GetConstValue() >= ref->GetDimCount())) {
                    delete ref;
                    Error(ErrIndex, L'G', line, indexes[k]);
                    return nullptr;
                }
                opr->AddIndex(ref);
            }
            i = close + 1;
        } else {
            Error(contextError != 0 ? contextError : ErrOperand, contextError != 0 ? L'G' : L'C', line, text);
            return nullptr;
        }
    }
    // On success the caller takes over; on the early returns the owning pointer frees the part
    // built so far.
    return opr.release();
}

// ---- CIlCompiler ----

CIlCompiler::CIlCompiler(CPlcErrors* errors, CPlcModule* module, const std::vector<CPlcModule*>& project)
    : m_errors(errors), m_module(module), m_project(project)
{}

CIlCompiler::~CIlCompiler() = default;

// Compiles the IL POUs of a list and passes over the rest. A failing POU does not stop the others.
// Each compile resets the error count, so the sum is gathered aside and stored at the end.
bool CIlCompiler::Compile(const CPlcObjList& programs)
{
    bool ok = true;
    int total = 0;
    for (CPlcObject* object : programs) {
        if (object == nullptr || !object->IsPOU())
            continue;
        auto* pou = static_cast<CPlcProgram*>(object);
        if (pou->GetLanguage() != TYSRC_IL)
            continue;
        if (!CompilePOU(pou))
            ok = false;
        total += m_errorCount;
    }
    m_errorCount = total;
    return ok;
}

bool CIlCompiler::CompileModule()
{
    if (m_module == nullptr)
        return false;
    bool ok = true;
    int total = 0;
    auto run = [&](const CPlcObjList& list) {
        // The call stands on the left of the "&&", so a list is compiled even when an earlier one
        // failed.
        ok = Compile(list) && ok;
        total += m_errorCount;
    };
    run(m_module->GetPrograms());
    run(m_module->GetFunctionBlocks());
    run(m_module->GetFunctions());
    // Methods are kept in their function block and not in the module's lists, so they need this
    // extra pass.
    for (CPlcObject* object : m_module->GetFunctionBlocks())
        run(static_cast<CPlcFunctionBlock*>(object)->GetMethods());
    m_errorCount = total;
    return ok;
}

bool CIlCompiler::CompilePOU(CPlcProgram* pou)
{
    return pou != nullptr && CompileText(pou, pou->GetSourceText());
}

// Adds the instructions of a text behind those the POU already has, and on failure adds none.
// firstLine shifts the reported lines to the fragment's place in the body.
bool CIlCompiler::AppendText(CPlcProgram* pou, const std::wstring& text, int firstLine)
{
    m_errorCount = 0;
    if (pou == nullptr)
        return false;
    Impl impl(*this, pou);
    impl.SetFragment(firstLine);
    bool ok = impl.Run(text);
    m_errorCount = impl.GetErrors();
    // Keeps the rule that a false result for a given POU goes with a count of at least one.
    if (!ok && m_errorCount == 0)
        m_errorCount = 1;
    return ok;
}

// Replaces the POU's compiled form by that of the given text, which need not be the POU's own
// source; the source text itself is left as it is.
bool CIlCompiler::CompileText(CPlcProgram* pou, const std::wstring& text)
{
    m_errorCount = 0;
    if (pou == nullptr)
        return false;
    Impl impl(*this, pou);
    bool ok = impl.Run(text);
    m_errorCount = impl.GetErrors();
    if (!ok && m_errorCount == 0)
        m_errorCount = 1;
    return ok;
}
