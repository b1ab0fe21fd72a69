/*
 * Compiles a Structured Text body into IL records stored in its POU. The text is macro-expanded
 * and parsed to a tree, a checking pass types each expression and reports errors, and emission
 * starts only when nothing was reported, so it relies on what the check proved. Generated code
 * works on one accumulator: Hoist first moves operands that need code of their own into
 * temporaries, then Lower emits the loads and operators. Both passes share the type cache, the
 * hoisted values and the current line. A fragment takes the same path but appends to existing
 * code.
 */
#include "QeTranslator/st/StCompiler.h"

#include <chrono>
#include <cmath>
#include <cwctype>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeTranslator/CallFormals.h"
#include "QeTranslator/IlOperandResolver.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/st/StParser.h"

using namespace st;

namespace {
// Message numbers handed to Report with a letter: S by default, C where the message names an
// operand. Report sends ErrReturnIgnored to the warnings; the others count as errors and refuse
// the body.
enum : int {
    ErrInvalidStatement = 1285,
    ErrAssignment = 1286,
    ErrExpression = 1288,
    ErrReturnIgnored = 1300, // warning
    ErrParamPassing = 1301,
    ErrParamMissing = 1302,
    ErrUseless = 1303,
    ErrUnknownFunction = 1305,
    ErrParamSpec = 1306,
    ErrNoSuchParam = 1307,
    ErrOverflow = 1309,
    ErrNotInstance = 1310,
    ErrCaseRange = 1313,
    ErrCaseOverlap = 1314,
    ErrTooManyParams = 1315,
    ErrParamCount = 1316,
    ErrSize = 1299,
    ErrQuery = 1319,
    ErrNoSuchOutput = 1322,
    ErrConstant = 4354,
    ErrConstantAddress = 4355,
    ErrInvalidOperand = 4359,
    ErrUndefined = 4360,
};

// EmitReturn and EmitWaiting look this label up by name in the POU's label list, so Run has to add
// it before the first statement is emitted.
const wchar_t* const EndLabelName = L"$$END";
// DataVar uses this name without a number, so a POU has one resume state however many WAITING
// statements it holds.
const wchar_t* const WaitStateName = L"$$wait";

// Type of an expression: its class and the type text a temporary of it is declared with.
struct Ty {
    // A default Ty, with TYVAR_UNDEF, is what callers pass as the wanted type when they have no
    // wish.
    int cls = TYVAR_UNDEF; // -1: an error was reported below it
    // Also the key of the pool of temporaries and the text by which structures are compared, so it
    // must carry what tells two types apart, such as the length in STRING[20].
    std::wstring name;
    bool literal = false; // an untyped number: takes the other operand's type
    bool array = false;   // a whole array
    CVarDims dims;        // the whole array's dimensions
    bool ok() const { return cls >= 0; }
};

// The result after an error was reported. Callers test ok() and give up silently, so one mistake
// in a deep expression gives one message and not one for each level above it.
Ty Bad()
{
    Ty t;
    t.cls = -1;
    return t;
}

// The name comes from the type table, so a STRING made here has no length; callers that know the
// length put it into the name themselves.
Ty Elementary(int cls)
{
    Ty t;
    t.cls = cls;
    t.name = CPlcType::GetTypeName(cls);
    return t;
}

// Depends on the order of the TYVAR_ constants: the numeric classes must stay one unbroken run
// from SINT to LREAL.
bool IsNumber(int cls)
{
    return (cls >= TYVAR_SINT && cls <= TYVAR_LREAL);
}

// Strings, structures and blocks fall outside; Assignable and the operator checks treat those
// separately.
bool IsScalar(int cls)
{
    return (cls >= TYVAR_BOOL && cls <= TYVAR_LREAL) || cls == TYVAR_POINTER || cls == TYVAR_REFERENCE;
}

// Integers rank by width, while REAL and LREAL get ranks above any integer width. By bits alone a
// DINT and a REAL would tie at 32; with 32 against 90 their sum becomes REAL.
int Rank(int cls)
{
    if (cls == TYVAR_LREAL)
        return 100;
    if (cls == TYVAR_REAL)
        return 90;
    return CPlcType::NumBits(cls);
}

// The wider operand type; an untyped literal takes the other's.
Ty Wider(const Ty& a, const Ty& b)
{
    if (!a.ok() || !b.ok())
        return Bad();
    // With exactly one untyped literal the other side decides, even when it is narrower: for an
    // INT i, "i + 1" stays INT although 1 alone would be DINT.
    if (a.literal != b.literal)
        return a.literal ? b : a;
    // On a tie the left operand's type is kept.
    if (Rank(b.cls) > Rank(a.cls))
        return b;
    return a;
}

// Depends on the enumerators from Equal to GreaterEqual standing next to each other in BinaryOp.
bool IsComparison(BinaryOp op)
{
    return op >= BinaryOp::Equal && op <= BinaryOp::GreaterEqual;
}

// MOD and power have no operator record: Lower turns them into calls of standard functions before
// it would ask for a code here.
int OpCode(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Or:
        return OPT_OR;
    case BinaryOp::Xor:
        return OPT_XOR;
    case BinaryOp::And:
        return OPT_AND;
    case BinaryOp::Equal:
        return OPT_EQ;
    case BinaryOp::NotEqual:
        return OPT_NE;
    case BinaryOp::Less:
        return OPT_LT;
    case BinaryOp::Greater:
        return OPT_GT;
    case BinaryOp::LessEqual:
        return OPT_LE;
    case BinaryOp::GreaterEqual:
        return OPT_GE;
    case BinaryOp::Add:
        return OPT_ADD;
    case BinaryOp::Sub:
        return OPT_SUB;
    case BinaryOp::Mul:
        return OPT_MUL;
    case BinaryOp::Div:
        return OPT_DIV;
    case BinaryOp::Mod:
    case BinaryOp::Power:
        return OPT_FUNCALL;
    }
    return OPT_NOP;
}

std::wstring Text(std::wstring_view view)
{
    return std::wstring(view);
}

// The four kinds that DesignatorText can spell back as operand text. Anything else is a value
// without a place: it cannot be stored into or have its address taken as a variable.
bool IsDesignator(const Expr* e)
{
    return e->kind == ExprKind::Name || e->kind == ExprKind::Member || e->kind == ExprKind::Index ||
           e->kind == ExprKind::Content;
}

// Typed, time, string and BOOL literals are left out: they bring their own type and do not adapt
// to the other operand.
bool IsNumericLiteral(const Expr* e)
{
    return e->kind == ExprKind::Literal &&
           (e->literal == LiteralKind::Integer || e->literal == LiteralKind::Real || e->literal == LiteralKind::Based);
}

// -5 as a literal of its own.
bool IsNegativeLiteral(const Expr* e)
{
    // The sign can then go into the literal's text, which makes "-5" a single operand. A based
    // literal is excluded, so a minus before 16#FF is lowered as a subtraction from 0.
    return e->kind == ExprKind::Unary && e->unary == UnaryOp::Negate && IsNumericLiteral(e->left) &&
           e->left->literal != LiteralKind::Based;
}

// A member of a block instance: "fb.q".
CPlcOprRef* MemberRef(const CPlcOprRef& instance, CPlcVar* member)
{
    // Copies the instance reference, so the caller's one is untouched, and extends path and text
    // together to keep them in step. The caller owns the result.
    auto* ref = new CPlcOprRef(instance);
    ref->AddMember(member);
    ref->SetText(instance.GetText() + L"." + member->GetName());
    return ref;
}

// Generated names in either case: a build without the case rule upper-cases them with the module.
bool HasPrefix(const std::wstring& name, const wchar_t* prefix)
{
    for (std::size_t i = 0; prefix[i] != 0; ++i)
        if (i >= name.size() || std::towupper(name[i]) != std::towupper(prefix[i]))
            return false;
    return true;
}

// Uses the steady clock, so a change of the system time during a build cannot spoil the sums.
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
} // namespace

// The state of one compilation of one body. CompileText and AppendExpression each build a new one,
// so caches keyed by tree nodes or by operand text cannot carry over to another body.
class CStCompiler::Impl : public CIlOperandResolver {
public:
    Impl(CStCompiler& owner, CPlcProgram* pou) : CIlOperandResolver(owner.m_il, pou), m_st(owner) {}

    bool Run(const std::wstring& source);
    // Compiles "target := (expression)" as a fragment appended to the POU's compiled form.
    bool RunFragment(const std::wstring& expression, const std::wstring& target, const CSourceRef& ref);

protected:
    void Error(int number, wchar_t letter, int line, const std::wstring& text) override;
    CSourceRef MakeRef(int line) const override;

private:
    // The innermost entry is the target of EXIT. WAITING pushes one too, so an EXIT in its body
    // ends the wait.
    struct Loop {
        CPlcLabel* exit;
    };

    // ---- messages ----
    void Report(int number, int line, const std::wstring& text = {}, wchar_t letter = L'S');
    int LineOf(const SourceSpan& span) const;

    // ---- checking ----
    void CheckList(const Stmt* s);
    void Check(const Stmt* s);
    const Ty& TypeOf(const Expr* e);
    // The type of a variable's values: enumerations as DINT, subranges as their base type.
    Ty VarType(const CPlcVar& var);
    // The type of the variable as a whole: an array's with its dimensions.
    Ty WholeVarType(const CPlcVar& var);
    Ty ComputeType(const Expr* e);
    Ty CallType(const Expr* e, bool statement);
    bool Assignable(const Ty& target, const Ty& value, const Expr* valueExpr) const;
    CPlcFunction* Callee(const Expr* e) const;
    // ADR(x) and SIZEOF(x): 'A', 'S'; 0 for other calls (a function or variable of that name wins).
    wchar_t Intrinsic(const Expr* e) const;
    // The type of "?x" (at: the expression reported).
    Ty AddressType(const Expr* at, const Expr* x);
    // The bytes of a variable, an element or an elementary type; false (reported) for anything else.
    bool SizeOf(const Expr* call, long long& size);
    // The actual of an in-out formal: a variable (not a constant) of exactly the formal's type; false (reported)
    // otherwise.
    bool InOutActual(const Expr* actual, const Ty& formal, int line);
    // Actuals of a function call in parameter order (inputs, then in-outs); false (reported) when they don't fit.
    bool OrderActuals(const Expr* call, CPlcFunction* fn, std::vector<const Expr*>& out, bool report);
    bool ConstantValue(const Expr* e, long long& value);
    bool HasWaiting(const Stmt* s) const;
    // The build module comes first, so its declarations are found before those of other modules.
    // Null entries and a second mention of the build module in the project list are skipped.
    std::vector<CPlcModule*> Modules() const
    {
        std::vector<CPlcModule*> all;
        if (m_st.m_module != nullptr)
            all.push_back(m_st.m_module);
        for (CPlcModule* module : m_st.m_project)
            if (module != nullptr && module != m_st.m_module)
                all.push_back(module);
        return all;
    }

    // ---- operands ----
    bool DesignatorText(const Expr* e, std::wstring& out, bool emit);
    CPlcOprRef* Designator(const Expr* e, bool emit);
    CPlcOprRef* LiteralOperand(const Expr* e, const Ty& want);
    // A variable or constant standing for the expression (after hoisting); null when it needs code.
    CPlcOprRef* SimpleOperand(const Expr* e, const Ty& want);
    bool IsSimple(const Expr* e) const;
    bool StartsWithLoad(const Expr* e) const;
    // A call whose first formal is an in-out: it starts with the address of its actual, not a load.
    bool StartsWithInOut(const Expr* call) const;
    // Whether the right side of an operator can be deferred ("OP(" with its first load): the first value
    // it loads is of the kind of its result (no comparison, conversion or selection in between).
    bool Deferrable(const Expr* e);
    int FirstLoadClass(const Expr* e);
    CPlcVar* Temp(const Ty& type);
    CPlcVar* DataVar(const std::wstring& prefix, const Ty& type);
    // Makes a new operand each time, because an instruction takes the operand it is given; one
    // object must not go to two instructions.
    CPlcOprRef* Ref(CPlcVar* var) const { return new CPlcOprRef(var, var->GetName()); }
    CPlcOprRef* Constant(long long value, const Ty& type);

    // ---- emission ----
    CPlcInstr* Emit(int code, const std::wstring& name, CPlcOprRef* operand = nullptr);
    void Load(CPlcOprRef* operand);
    CPlcLabel* NewLabel(const wchar_t* kind);
    void Place(CPlcLabel* label);
    void Jump(CPlcLabel* label, bool conditional = false, bool negate = false);
    void EmitList(const Stmt* s);
    void EmitStmt(const Stmt* s);
    void EmitFor(const Stmt* s);
    void EmitCase(const Stmt* s);
    void EmitWaiting(const Stmt* s);
    void EmitBlockCall(const Expr* call);
    void EmitReturn();
    // Evaluates an expression of a statement into the accumulator (temporaries first).
    Ty Top(const Expr* e, const Ty& want = {}, bool freshTemps = true);
    void Hoist(const Expr* e);
    // force: a variable of its own even when the expression is one already (subscripts that are members or
    // elements).
    void HoistOperand(const Expr* e, bool force = false);
    Ty Lower(const Expr* e, const Ty& want = {});
    void Apply(int code, const std::wstring& name, const Expr* right, const Ty& want);
    Ty LowerCall(const Expr* e);

    CStCompiler& m_st;
    // After an expansion it also maps lines of the expanded text back to lines of the source,
    // which LineOf needs for messages and line marks.
    CPlcMacroProcess m_macros;
    CSourceRef m_ref;    // what every instruction's source reference starts from
    std::shared_ptr<const CSourceRef> m_lineRef; // m_ref at the current line, without code reference
    std::wstring m_text; // the body as parsed (after macro expansion)
    // Names already reported as undefined, in the form CaseTransformString gives, so spellings
    // that are equal under the case rule count as one.
    std::set<std::wstring> m_undefined;
    std::unordered_map<std::wstring, std::unique_ptr<CPlcOprRef>> m_resolved; // designator texts
    std::unordered_map<std::wstring, CPlcVar*> m_literals;                    // literal texts
    // Filled by the checking pass and read again by emission. Since a node is computed once, its
    // errors are reported once.
    std::unordered_map<const Expr*, Ty> m_types;
    // Expressions whose value already sits in a variable. IsSimple, DesignatorText and
    // SimpleOperand look here first, so adding an entry changes how the node is lowered from then
    // on.
    std::unordered_map<const Expr*, CPlcVar*> m_hoisted;
    std::unordered_map<const Expr*, long long> m_sizes;    // SIZEOF calls
    std::map<std::wstring, std::vector<CPlcVar*>> m_temps; // by type text
    // How many temporaries of each type the current statement has taken. Clearing it frees them
    // all for reuse while the variables stay in the pool.
    std::map<std::wstring, std::size_t> m_tempsUsed;
    std::vector<Loop> m_loops;
    std::vector<CPlcLabel*> m_waits; // resume labels, state i + 1
    // Numbered from 0 by Check in source order. Emission needs the complete map, because the
    // dispatch at the top of the body jumps to each resume label.
    std::map<const Stmt*, int> m_waitIndex;
    CPlcInstr* m_pending = nullptr; // "OP(" waiting for the first load of its operand
    // Null when the body has no WAITING; EmitReturn then has no state to reset.
    CPlcVar* m_waitState = nullptr;
    int m_line = 0; // current statement's line (from 0)
    int m_labels = 0;
    // Numbers given to variables that must live longer than one statement, such as loop bounds.
    // Unlike temporaries they are not handed out again.
    int m_dataVars = 0;
    int m_tempCount = 0;
    bool m_lineStarted = false;
    bool m_overflow = false;
    CPlcInstr m_sink; // stands in for every record past the limit (one per compilation: builds run in parallel)
    bool m_fragment = false; // an expression appended to a body another compiler builds
    CSourceRef m_fragmentRef;
};

// ---- messages ----

void CStCompiler::Impl::Error(int number, wchar_t letter, int line, const std::wstring& text)
{
    // An undefined name is reported once per POU; what follows from it is not reported at all.
    if (number == ErrUndefined && letter == L'C' && !m_undefined.insert(CPlcObject::CaseTransformString(text)).second) {
        // The repeated name stays silent but still counts, so the body is refused all the same.
        ++m_errors;
        return;
    }
    CIlOperandResolver::Error(number, letter, line, text);
}

void CStCompiler::Impl::Report(int number, int line, const std::wstring& text, wchar_t letter)
{
    // A warning bypasses Error and leaves the error count alone, so the body still compiles.
    if (number == ErrReturnIgnored) {
        if (m_st.m_errors != nullptr) {
            CSourceRef ref = MakeRef(line);
            m_st.m_errors->AddWarning(number, letter, &ref, text);
        }
        return;
    }
    Error(number, letter, line, text);
}

CSourceRef CStCompiler::Impl::MakeRef(int line) const
{
    // A fragment's text has no lines of its own in the source, so its messages stand at the place
    // the caller gave.
    return m_fragment ? m_fragmentRef : CIlOperandResolver::MakeRef(line);
}

int CStCompiler::Impl::LineOf(const SourceSpan& span) const
{
    if (m_fragment)
        return m_fragmentRef.GetLine();
    int line = span.line > 0 ? span.line - 1 : 0;
    return m_macros.HasExpanded() ? m_macros.GetSourceLine(line) : line;
}

// ---- running ----

bool CStCompiler::Impl::RunFragment(const std::wstring& expression, const std::wstring& target, const CSourceRef& ref)
{
    // Must be set before Run, which otherwise clears the instructions and labels already in the
    // POU.
    m_fragment = true;
    m_fragmentRef = ref;
    // Temporaries already there are free between statements: they are reused, new ones numbered after.
    for (CPlcObject* object : m_pou->GetInternalVars())
        if (HasPrefix(object->GetName(), L"$$tmp")) {
            auto* var = static_cast<CPlcVar*>(object);
            m_temps[var->GetTypeName()].push_back(var);
            // Counts the variables found, so with $$tmp1 and $$tmp2 present the next new one is
            // $$tmp3.
            ++m_tempCount;
        }
    // Numbering goes on from the number of labels in the POU: with five present the next generated
    // label ends in 6.
    m_labels = static_cast<int>(m_pou->GetLabelList().GetCount());
    // The count of all internal variables is at least as high as the numbers DataVar has given out
    // so far, so a fragment gets new data variables instead of finding those of the body.
    m_dataVars = static_cast<int>(m_pou->GetInternalVars().GetCount());
    // The line feed lets a "//" comment end the expression.
    return Run(target + L" := (" + expression + L"\n);");
}

bool CStCompiler::Impl::Run(const std::wstring& source)
{
    using Clock = std::chrono::steady_clock;
    // Taken before anything is appended: a failing fragment is cut back to these counts, and the
    // last loop of Run starts from here.
    const std::size_t baseInstrs = m_pou->GetInstrList().GetCount();
    const std::size_t baseLabels = m_pou->GetLabelList().GetCount();
    if (!m_fragment) {
        m_pou->GetInstrList().Reset();
        m_pou->GetLabelList().Reset();

        // What an earlier compile of the body generated goes with its instructions (the cells of in-outs
        // stay: other POUs' code refers to them).
        std::vector<CPlcVar*> old;
        for (CPlcObject* object : m_pou->GetInternalVars()) {
            const std::wstring& name = object->GetName();
            // Must list each prefix that Temp and DataVar are called with. A prefix left out here
            // would leave its variables in the POU at each new compile, where DataVar would find
            // them again by name.
            for (const wchar_t* prefix : {L"$$tmp", L"$$forEnd", L"$$forStep", L"$$case", L"$$str", WaitStateName})
                if (HasPrefix(name, prefix)) {
                    old.push_back(static_cast<CPlcVar*>(object));
                    break;
                }
        }
        // Removed in a second step, because taking variables out while walking the same list would
        // disturb the walk.
        for (CPlcVar* var : old)
            m_pou->RemoveVariable(var);
    }

    auto start = Clock::now();
    // Kept as a member because the line counts at the end refer to the text that was really
    // parsed.
    m_text = source;
    bool anyMacros = false;
    if (m_st.m_expandMacros) {
        if (m_st.m_module != nullptr) {
            m_macros.AddMacroList(&m_st.m_module->GetMacros());
            anyMacros = m_st.m_module->GetMacros().GetCount() > 0;
        }
        for (CPlcModule* module : m_st.m_project)
            if (module != nullptr && module != m_st.m_module) {
                m_macros.AddMacroList(&module->GetMacros());
                anyMacros = anyMacros || module->GetMacros().GetCount() > 0;
            }
    }
    // With no macro defined in any module the source is parsed as it stands, which saves a copy
    // and the mapping of lines.
    if (anyMacros) {
        std::wstring expanded;
        CSourceRef ref = MakeRef(0);
        // A failed expansion is counted, but parsing goes on so that syntax errors show up in the
        // same build. The test after parsing then stops the body.
        if (!m_macros.Expand(source, TYSRC_ST, expanded, m_st.m_errors, ref))
            ++m_errors;
        m_text = expanded;
    }
    StParseOptions options;
    // WAITING needs the dispatch at the start of a body, and a fragment has no start of its own,
    // so the extension is off for it.
    options.waitExtension = m_st.m_wait && !m_fragment;
    options.caseSensitive = CPlcObject::GetCaseSensitivity();
    switch (m_pou->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK:
        options.pouKind = StPouKind::FunctionBlock;
        break;
    case PLCOBJ_FUNCTION:
        options.pouKind = StPouKind::Function;
        break;
    case PLCOBJ_METHOD:
        options.pouKind = StPouKind::Method;
        break;
    default:
        options.pouKind = StPouKind::Program;
        break;
    }
    // The tree returned by Parse lives in this arena, so it must not be used once the parser has
    // been given another text.
    CStParser& parser = *m_st.m_parser; // kept: its arena is reused from body to body
    const CStTree& tree = parser.Parse(m_text, options);
    // One more than the line feeds, for the last line: "a", line feed, "b" counts as 2.
    m_st.m_times.lines += static_cast<std::size_t>(std::count(m_text.begin(), m_text.end(), L'\n')) + 1;
    if (!tree.messages.empty()) {
        if (m_st.m_errors != nullptr)
            parser.Report(*m_st.m_errors, MakeRef(0), -1, &m_macros);
        // Counted here even when there is no error list, so a body with syntax errors is refused
        // either way.
        m_errors += static_cast<int>(tree.messages.size());
    }
    m_st.m_times.parse += Seconds(start);
    // An aborted tree may lack statements, so it is not checked even when no error was counted.
    if (m_errors > 0 || tree.aborted)
        return false;
    // For example the expression "1); x := (2" gives two assignments, so body->next is set and the
    // text is refused before it can add a second statement.
    if (m_fragment && (tree.body == nullptr || tree.body->next != nullptr || tree.body->kind != StmtKind::Assign)) {
        // The text closed the parenthesis and went on: it is more than one expression.
        Report(ErrExpression, 0);
        return false;
    }

    start = Clock::now();
    // The whole body is checked before the first record is written. Emission relies on it: it uses
    // members and block definitions without testing them for null again.
    CheckList(tree.body);
    m_st.m_times.check += Seconds(start);
    if (m_errors > 0)
        return false;

    start = Clock::now();
    m_ref = MakeRef(0);
    CPlcLabel* end = nullptr;
    if (!m_fragment) {
        // Created now so that RET records can refer to it; its position is filled in after the
        // last statement.
        end = new CPlcLabel(EndLabelName);
        end->SetOwner(m_pou);
        m_pou->GetLabelList().AddTail(end);
    }
    if (HasWaiting(tree.body)) {
        // The dispatch on the resume state: 0 starts at the top, n resumes the n-th WAITING.
        m_waitState = DataVar(WaitStateName, Elementary(TYVAR_DINT));
        // The dispatch belongs to no statement. Pretending the line has started keeps Emit from
        // putting a line mark on it.
        m_lineStarted = true;
        // All resume labels are created before any is placed, since the dispatch jumps forward to
        // them. EmitWaiting places each one when it reaches its statement.
        for (std::size_t i = 0; i < m_waitIndex.size(); ++i)
            m_waits.push_back(NewLabel(L"W"));
        // State 2 compares unequal to 1, equals 2 and jumps to the second label. State 0 matches
        // nothing and falls through into the first statement.
        for (std::size_t i = 0; i < m_waits.size(); ++i) {
            Load(Ref(m_waitState));
            Emit(OPT_EQ, L"EQ", Constant(static_cast<long long>(i + 1), Elementary(TYVAR_DINT)));
            Jump(m_waits[i], true);
        }
    }
    EmitList(tree.body);
    if (end != nullptr) {
        // One past the last record, so a RET leads to the end of the body even when the last
        // statement is a loop or a branch.
        end->SetInstrIndex(static_cast<int>(m_pou->GetInstrList().GetCount()));
        end->SetLine(static_cast<int>(std::count(m_text.begin(), m_text.end(), L'\n')));
    }
    // Reported once for the body, not for each dropped record. The report raises the error count,
    // so the clean-up below removes the cut-off code.
    if (m_overflow)
        Report(ErrOverflow, m_line, m_pou->GetName());
    m_st.m_times.emit += Seconds(start);

    if (m_errors > 0) {
        if (!m_fragment) {
            m_pou->GetInstrList().Reset();
            m_pou->GetLabelList().Reset();
            return false;
        }
        // A fragment takes back only what it appended.
        for (CPlcObjList* list : {&m_pou->GetInstrList(), &m_pou->GetLabelList()}) {
            const std::size_t keep = list == &m_pou->GetInstrList() ? baseInstrs : baseLabels;
            // Appended entries stand at the tail, so removing from there down to the old count
            // leaves the earlier code as it was.
            while (list->GetCount() > keep)
                list->Remove(list->GetTail());
        }
        return false;
    }
    // Gives variable operands without a source position (0) that of their instruction, counted
    // from 1. It starts at the old count, so records that were there before a fragment are left
    // alone.
    for (std::size_t i = baseInstrs; i < m_pou->GetInstrList().GetCount(); ++i) {
        auto* instr = static_cast<CPlcInstr*>(m_pou->GetInstrList()[i]);
        for (std::size_t k = 0; k < instr->GetNumOperands(); ++k)
            if (instr->GetOperand(k)->GetSourcePos() == 0 && instr->GetOperand(k)->GetRefObj() != nullptr &&
                instr->GetOperand(k)->GetRefObj()->GetObjType() == PLCOBJ_VAR)
                instr->GetOperand(k)->SetSourcePos(static_cast<std::uint32_t>(instr->GetLine() + 1));
    }
    return true;
}

bool CStCompiler::Impl::HasWaiting(const Stmt* s) const
{
    // Relies on the map that Check fills, so it gives the right answer only after CheckList has
    // run.
    return !m_waitIndex.empty() && s != nullptr;
}

// ---- checking ----

void CStCompiler::Impl::CheckList(const Stmt* s)
{
    for (; s != nullptr; s = s->next)
        Check(s);
}

// Reports what it finds and carries on with the next statement, so one build lists the errors of
// the whole body. It emits no code, but it binds block instances to their definitions, stores
// SIZEOF results and numbers the WAITING statements for emission.
void CStCompiler::Impl::Check(const Stmt* s)
{
    int line = LineOf(s->span);
    switch (s->kind) {
    case StmtKind::Empty:
    case StmtKind::Exit:
    case StmtKind::Return:
    case StmtKind::Pragma:
    // The IL text is not examined in this pass; EmitStmt hands it to the IL compiler, which counts
    // its errors then.
    case StmtKind::IlBlock:
        return;
    case StmtKind::QueryAssign:
        Report(ErrQuery, line);
        return;
    case StmtKind::Assign: {
        const Ty& target = TypeOf(s->target);
        const Ty& value = TypeOf(s->value);
        if (!target.ok() || !value.ok())
            return;
        if (!IsDesignator(s->target)) {
            Report(ErrAssignment, line);
            return;
        }
        // The operand is built just to inspect it and is thrown away. With emit false a computed
        // subscript is spelled as 0, since no temporary exists for it yet.
        std::unique_ptr<CPlcOprRef> opr(Designator(s->target, false));
        if (opr && opr->IsInConst()) {
            Report(ErrConstant, line, opr->GetText(), L'C');
            return;
        }
        if (!Assignable(target, value, s->value))
            Report(ErrAssignment, line);
        return;
    }
    case StmtKind::Call: {
        const Expr* call = s->target;
        if (call->kind != ExprKind::Call) {
            Report(ErrUseless, line); // an expression whose value goes nowhere
            return;
        }
        // A function called as a statement loses its result, which gives the warning, but only
        // when the call itself is correct.
        if (const auto* callee = Callee(call)) {
            // Firmware routines (drawing, locking) are called for their effect; their status may go.
            if (CallType(call, true).ok() && !callee->IsEmbedded())
                Report(ErrReturnIgnored, line);
            return;
        }
        // A block call: the instance, its inputs and outputs.
        if (!IsDesignator(call->left)) {
            Report(ErrNotInstance, line);
            return;
        }
        std::unique_ptr<CPlcOprRef> inst(Designator(call->left, false));
        if (!inst)
            return;
        CPlcVar* var = inst->GetVar();
        CPlcObject* block = var != nullptr ? var->GetBaseObject() : nullptr;
        // The instance may not be linked to its block yet. Linking it here also serves emission,
        // which takes the block from the variable without looking it up.
        if (var != nullptr && block == nullptr) {
            block = FindDefinition(var->GetTypeName());
            if (block != nullptr && block->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                var->SetBaseObject(block);
        }
        // VarType has raised the error count itself in this case, so the body is refused without a
        // second message.
        if (block == nullptr && var != nullptr && !VarType(*var).ok())
            return; // a type that names nothing, refused with the declaration
        // An array of instances is not callable as a whole: with ARRAY OF a block, "fbs(...)" is
        // refused and "fbs[2](...)" accepted.
        if (block == nullptr || block->GetObjType() != PLCOBJ_FUNCTIONBLOCK || (var->IsArray() && !inst->IsIndexed())) {
            Report(ErrNotInstance, line, inst->GetText());
            return;
        }
        for (const Actual* a = call->actuals; a != nullptr; a = a->next) {
            int at = LineOf(a->value->span);
            // Inputs of a block are stored into members found by name, so an actual without a name
            // has nowhere to go.
            if (a->kind == ActualKind::Positional) {
                Report(ErrParamPassing, at);
                continue;
            }
            CPlcVar* member = FindMember(var, Text(a->name));
            if (member == nullptr || (a->kind == ActualKind::Output && !(member->GetClass() & VARCLASS_OUTPUT))) {
                Report(a->kind == ActualKind::Output ? ErrNoSuchOutput : ErrNoSuchParam, at, Text(a->name));
                continue;
            }
            const Ty& value = TypeOf(a->value);
            if (!value.ok())
                continue;
            if ((member->GetClass() & VARCLASS_INOUT) && a->kind == ActualKind::Input) {
                // The caller's variable itself is passed.
                std::unique_ptr<CPlcOprRef> actual(IsDesignator(a->value) ? Designator(a->value, false) : nullptr);
                // EmitBlockCall stores the address of the actual, so it must have a place in
                // memory that may be written; an expression or a constant has none.
                if (!actual || actual->IsConst())
                    Report(actual ? ErrConstant : ErrParamPassing, at, actual ? actual->GetText() : std::wstring(),
                           actual ? L'C' : L'S');
                continue;
            }
            Ty memberType = VarType(*member);
            if (a->kind == ActualKind::Output) {
                if (!IsDesignator(a->value)) {
                    Report(ErrParamPassing, at);
                    continue;
                }
                // For an output the direction is turned round: the caller's variable is the target
                // and the member the value, so Assignable gets them in that order.
                std::unique_ptr<CPlcOprRef> out(Designator(a->value, false));
                if (out && out->IsInConst())
                    Report(ErrConstant, at, out->GetText(), L'C');
                else if (!Assignable(value, memberType, nullptr))
                    Report(ErrAssignment, at);
            } else if (!Assignable(memberType, value, a->value)) {
                Report(ErrAssignment, at);
            }
        }
        return;
    }
    case StmtKind::If:
        for (const CondArm* arm = s->arms; arm != nullptr; arm = arm->next) {
            TypeOf(arm->condition);
            CheckList(arm->body);
        }
        CheckList(s->elseBody);
        return;
    case StmtKind::Case: {
        TypeOf(s->value);
        std::vector<std::pair<long long, long long>> seen;
        for (const CaseArm* arm = s->cases; arm != nullptr; arm = arm->next) {
            for (const CaseLabel* label = arm->labels; label != nullptr; label = label->next) {
                long long low = 0, high = 0;
                int at = LineOf(label->low->span);
                bool lowKnown = ConstantValue(label->low, low);
                bool highKnown = label->high == nullptr ? lowKnown : ConstantValue(label->high, high);
                // A single label is treated as the range from itself to itself, so the tests below
                // serve both forms.
                if (label->high == nullptr)
                    high = low;
                if (!lowKnown || !highKnown)
                    continue; // reported
                if (low > high) {
                    Report(ErrCaseRange, at);
                    continue;
                }
                // Two ranges overlap when each starts no later than the other ends: 1..5 and 5..9
                // meet at 5, since 5 <= 5 and 1 <= 9. One message per label is enough, hence the
                // break.
                for (const auto& [a, b] : seen)
                    if (low <= b && a <= high) {
                        Report(ErrCaseOverlap, at);
                        break;
                    }
                // An overlapping label is kept too, so later labels are also compared with it. An
                // inverted range was skipped above and takes no part.
                seen.emplace_back(low, high);
            }
            CheckList(arm->body);
        }
        CheckList(s->elseBody);
        return;
    }
    case StmtKind::For: {
        const Ty& var = TypeOf(s->target);
        TypeOf(s->value);
        TypeOf(s->limit);
        if (s->step != nullptr)
            TypeOf(s->step);
        // No subscript has been hoisted during the check, so IsSimple here accepts plain names and
        // integer literals as subscripts and nothing computed.
        if (var.ok() && (!IsDesignator(s->target) || !CPlcType::IsInteger(var.cls)))
            Report(ErrAssignment, line);
        else if (var.ok() && !IsSimple(s->target))
            Report(ErrExpression, line); // the counter is read and written each pass: its subscripts must be names
        CheckList(s->body);
        return;
    }
    case StmtKind::While:
    case StmtKind::Repeat:
        TypeOf(s->value);
        CheckList(s->body);
        return;
    case StmtKind::Waiting: {
        int type = m_pou->GetObjType();
        // Functions and methods keep no local data between calls in IEC 61131-3, so a resume state
        // would be lost.
        if (type == PLCOBJ_FUNCTION || type == PLCOBJ_METHOD)
            Report(ErrInvalidStatement, line, L"WAITING");
        // The outer statement takes its number before its body is checked, so a nested WAITING
        // gets a higher one.
        int index = static_cast<int>(m_waitIndex.size());
        m_waitIndex[s] = index;
        TypeOf(s->value);
        CheckList(s->body);
        return;
    }
    }
}

// Replaces declared types by what the generated code works with. The order matters: only a derived
// name with no definition is searched for among enumerations, subranges, type definitions and
// interfaces.
Ty CStCompiler::Impl::VarType(const CPlcVar& v)
{
    const CPlcVar* var = &v;
    Ty t;
    t.cls = var->GetTypeClass();
    t.name = var->GetTypeName();
    if (t.cls == TYVAR_DERIVED && !t.name.empty() && FindDefinition(t.name) == nullptr) {
        // Enumerations are DINT values; subranges their base type.
        bool known = false;
        for (CPlcModule* module : Modules()) {
            if (FindIn(module->GetEnums(), t.name) != nullptr) {
                t = Elementary(TYVAR_DINT);
                known = true;
                break;
            }
            if (CPlcObject* sub = FindIn(module->GetSubranges(), t.name)) {
                // A subrange of INT thus behaves as a plain INT in expressions.
                t = Elementary(static_cast<CPlcSubrange*>(sub)->GetBaseType().GetTypeClass());
                known = true;
                break;
            }
            if (FindIn(module->GetTypeDefs(), t.name) != nullptr || FindIn(module->GetInterfaces(), t.name) != nullptr)
                known = true;
        }
        // A type that names nothing was refused with its declaration; its uses say nothing more, but the
        // body is not lowered.
        if (!known && m_st.m_module != nullptr) {
            // Counted without a message, which is enough to keep the body from being emitted.
            ++m_errors;
            return Bad();
        }
    }
    // The length goes into the name because a temporary is declared from it. At least 1 is
    // written, so the text stays a valid declaration.
    if (t.cls == TYVAR_STRING)
        t.name = fmt::sprintf(L"STRING[%d]", std::max(1, var->GetStringLen()));
    else if (t.cls == TYVAR_POINTER && t.name.empty())
        t.name = L"@" + var->GetType().GetPointedTypeName();
    return t;
}

Ty CStCompiler::Impl::WholeVarType(const CPlcVar& var)
{
    Ty t = VarType(var);
    if (t.ok() && var.IsArray()) {
        t.array = true;
        t.dims = var.GetDims();
    }
    return t;
}

// Computes a node once and remembers it. The reference stays good while more nodes are added,
// because std::unordered_map does not move its elements when it grows; Check holds two such
// references at once.
const Ty& CStCompiler::Impl::TypeOf(const Expr* e)
{
    auto it = m_types.find(e);
    if (it != m_types.end())
        return it->second;
    Ty type = ComputeType(e);
    return m_types[e] = type;
}

bool CStCompiler::Impl::Assignable(const Ty& target, const Ty& value, const Expr* valueExpr) const
{
    // Says yes to a bad type on purpose: that error has been reported, and a second message about
    // the assignment would only repeat it.
    if (!target.ok() || !value.ok())
        return true;
    // A whole array takes an array of its own type: the same elements (a string's length included) and dimensions.
    if (target.array || value.array)
        return target.array && value.array && target.cls == value.cls &&
               CPlcObject::CompareStrings(target.name, value.name) && target.dims == value.dims;
    bool targetString = target.cls == TYVAR_STRING, valueString = value.cls == TYVAR_STRING;
    // Strings of different lengths may be assigned to each other; a string never mixes with
    // another class.
    if (targetString || valueString)
        return targetString && valueString;
    bool targetScalar = IsScalar(target.cls), valueScalar = IsScalar(value.cls);
    if (targetScalar != valueScalar)
        return false;
    // Structures and blocks match by type name alone, under the case rule of the build.
    if (!targetScalar)
        return CPlcObject::CompareStrings(target.name, value.name);
    // A number is no truth value: BOOL takes BOOL only (TO_BOOL converts); a BOOL stored into an integer is
    // 0 or 1. Pointers take pointers, addresses and double words; between numbers the IL's rules hold (lossy
    // stores warn).
    (void)valueExpr;
    // So "b := 1" is refused for a BOOL b, while "i := b" passes for an integer i.
    if (target.cls == TYVAR_BOOL && value.cls != TYVAR_BOOL)
        return false;
    return true;
}

// Null means that the call is no function call: it is then an intrinsic, a block call or an
// unknown name. A variable hides a function of the same name, which is how an instance named like
// a function stays callable.
CPlcFunction* CStCompiler::Impl::Callee(const Expr* e) const
{
    if (e->kind != ExprKind::Call || e->left->kind != ExprKind::Name)
        return nullptr;
    std::wstring name = Text(e->left->text);
    if (FindVar(name) != nullptr)
        return nullptr;
    return FindFunction(name);
}

wchar_t CStCompiler::Impl::Intrinsic(const Expr* e) const
{
    // Asking Callee first lets a function that a project itself calls ADR or SIZEOF take
    // precedence.
    if (e->kind != ExprKind::Call || e->left->kind != ExprKind::Name || Callee(e) != nullptr)
        return 0;
    const std::wstring name = Text(e->left->text);
    if (FindVar(name) != nullptr)
        return 0;
    if (CPlcObject::CompareStrings(name, L"ADR"))
        return L'A';
    if (CPlcObject::CompareStrings(name, L"SIZEOF"))
        return L'S';
    return 0;
}

// Checks that the operand has a place in memory; the result is UDINT whatever it points to. A
// string literal has such a place, a number or another literal does not.
Ty CStCompiler::Impl::AddressType(const Expr* at, const Expr* x)
{
    int line = LineOf(at->span);
    if (x->kind == ExprKind::Literal && x->literal == LiteralKind::String) {
        if (!TypeOf(x).ok())
            return Bad();
        return Elementary(TYVAR_UDINT);
    }
    if (IsNumericLiteral(x) || x->kind == ExprKind::Literal) {
        Report(ErrConstantAddress, line, Text(x->text), L'C');
        return Bad();
    }
    if (!IsDesignator(x) || !TypeOf(x).ok()) {
        if (!IsDesignator(x))
            Report(ErrExpression, line);
        return Bad();
    }
    std::unique_ptr<CPlcOprRef> opr(Designator(x, false));
    // A string constant has its characters in memory, as a string literal has, and so have constant arrays
    // and structures; elementary numeric constants are folded into the code.
    const CPlcVar* var = opr ? opr->GetVar() : nullptr;
    if (opr && opr->IsConst() &&
        !var->IsConstInMemory(var->GetTypeClass() == TYVAR_DERIVED ? FindDefinition(var->GetTypeName()) : nullptr)) {
        Report(ErrConstantAddress, line, opr->GetText(), L'C');
        return Bad();
    }
    return Elementary(TYVAR_UDINT);
}

bool CStCompiler::Impl::SizeOf(const Expr* call, long long& size)
{
    int line = LineOf(call->span);
    const Actual* a = call->actuals;
    if (a == nullptr || a->next != nullptr || a->kind != ActualKind::Positional) {
        Report(ErrSize, line);
        return false;
    }
    const Expr* x = a->value;
    // The storage of one element. A STRING takes one byte more than its length, so STRING[32]
    // gives 33, and a BOOL takes a whole byte. A result of 0 means that the size is not known
    // here.
    auto bytes = [](int cls, int stringLen) -> long long {
        if (cls == TYVAR_BOOL)
            return 1;
        if (cls == TYVAR_STRING)
            return stringLen + 1;
        if (cls > TYVAR_BOOL && cls <= TYVAR_LREAL)
            return CPlcType::NumBits(cls) / 8;
        if (cls == TYVAR_POINTER || cls == TYVAR_REFERENCE)
            return 4;
        return 0; // structures and blocks: laid out by the back end
    };
    // A name that is no variable is tried as a type: SIZEOF(INT) is 16 / 8 = 2. STRING alone is
    // refused, as its size depends on a length that is not given.
    if (x->kind == ExprKind::Name && FindVar(Text(x->text)) == nullptr) {
        const int cls = CPlcType::GetTypeFromName(Text(x->text));
        size = cls == TYVAR_STRING ? 0 : bytes(cls, 0);
        if (size == 0)
            Report(ErrSize, line, Text(x->text));
        return size != 0;
    }
    if (!IsDesignator(x)) {
        Report(ErrSize, line);
        return false;
    }
    if (!TypeOf(x).ok())
        return false;
    std::unique_ptr<CPlcOprRef> opr(Designator(x, false));
    CPlcVar* var = opr ? opr->GetVar() : nullptr;
    if (var == nullptr)
        return false;
    const Ty type = VarType(*var);
    size = bytes(type.cls, var->GetStringLen() > 0 ? var->GetStringLen() : 0);
    if (size == 0) {
        Report(ErrSize, line, opr->GetText());
        return false;
    }
    // A whole array counts its elements: ten INT give 2 * 10 = 20. With a subscript the operand is
    // one element, and its size stays 2.
    if (var->IsArray() && !opr->IsIndexed())
        size *= var->GetNumElems();
    return true;
}

// The check calls it with report on; Hoist and LowerCall call it again with report off to get the
// same order. All three must agree, because emission pairs actual i with formal i.
bool CStCompiler::Impl::OrderActuals(const Expr* call, CPlcFunction* fn, std::vector<const Expr*>& out, bool report)
{
    int line = LineOf(call->span);
    bool named = false, positional = false;
    std::size_t count = 0;
    for (const Actual* a = call->actuals; a != nullptr; a = a->next) {
        ++count;
        if (a->kind == ActualKind::Output) {
            if (report)
                Report(ErrParamPassing, line);
            return false;
        }
        (a->kind == ActualKind::Positional ? positional : named) = true;
    }
    // Mixing both forms would leave it open which parameter a positional actual belongs to.
    if (named && positional) {
        if (report)
            Report(ErrParamSpec, line);
        return false;
    }
    // System functions have no declared formals to match names or a count against, so they take
    // one or more positional actuals as written.
    if (fn->IsSystemFunction()) {
        if (named) {
            if (report)
                Report(ErrParamSpec, line);
            return false;
        }
        if (count == 0) {
            if (report)
                Report(ErrParamCount, line, fn->GetName());
            return false;
        }
        for (const Actual* a = call->actuals; a != nullptr; a = a->next)
            out.push_back(a->value);
        return true;
    }
    const std::vector<CPlcVar*> params = plc::CallFormals(*fn);
    if (count > params.size()) {
        if (report)
            Report(ErrTooManyParams, line, fn->GetName());
        return false;
    }
    // One slot per formal; a slot still null after matching is a parameter the call did not give.
    out.assign(params.size(), nullptr);
    if (positional) {
        std::size_t i = 0;
        for (const Actual* a = call->actuals; a != nullptr; a = a->next)
            out[i++] = a->value;
    } else {
        for (const Actual* a = call->actuals; a != nullptr; a = a->next) {
            std::size_t i = 0;
            for (; i < params.size(); ++i)
                if (CPlcObject::CompareStrings(params[i]->GetName(), Text(a->name)))
                    break;
            if (i == params.size()) {
                if (report)
                    Report(ErrNoSuchParam, LineOf(a->nameSpan), Text(a->name));
                return false;
            }
            // Named actuals may come in any order: with formals a and b, "F(b := 2, a := 1)" fills
            // the slots as 1, 2.
            out[i] = a->value;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == nullptr) {
            // Positional actuals too few: the count is wrong; named ones: this parameter is not given.
            if (report && positional)
                Report(ErrParamCount, line, fn->GetName());
            else if (report)
                Report(ErrParamMissing, line, params[i]->GetName());
            return false;
        }
    return !out.empty();
}

// Matters to "OP(": such a call begins with an ADDR record, which cannot hand its operand to a
// waiting operator the way a load does.
bool CStCompiler::Impl::StartsWithInOut(const Expr* call) const
{
    const CPlcFunction* fn = Callee(call);
    if (fn == nullptr || fn->IsSystemFunction())
        return false;
    const std::vector<CPlcVar*> formals = plc::CallFormals(*fn);
    return !formals.empty() && plc::IsInOutFormal(*formals.front());
}

bool CStCompiler::Impl::InOutActual(const Expr* actual, const Ty& formal, int line)
{
    // Content, a value reached through a pointer, is refused along with expressions.
    std::unique_ptr<CPlcOprRef> opr(IsDesignator(actual) && actual->kind != ExprKind::Content ? Designator(actual, false)
                                                                                               : nullptr);
    if (!opr || opr->IsInConst()) {
        Report(opr ? ErrConstant : ErrParamPassing, line, opr ? opr->GetText() : std::wstring(), opr ? L'C' : L'S');
        return false;
    }
    const Ty& type = TypeOf(actual);
    if (!type.ok())
        return false;
    // The callee works on the caller's memory with no conversion in between. A DINT formal bound
    // to an INT variable would write four bytes into two, so class, dimensions and name must all
    // agree.
    const bool same = type.cls == formal.cls && type.array == formal.array && type.dims == formal.dims &&
                      CPlcObject::CompareStrings(type.name, formal.name);
    if (!same)
        Report(ErrAssignment, line);
    return same;
}

// Types a call and checks its actuals. Intrinsics are settled first, then each actual is typed
// before it is compared with its formal, so an error inside an actual is reported in its own
// terms.
Ty CStCompiler::Impl::CallType(const Expr* e, bool statement)
{
    (void)statement;
    int line = LineOf(e->span);
    CPlcFunction* fn = Callee(e);
    if (wchar_t intrinsic = Intrinsic(e)) {
        if (intrinsic == L'S') {
            long long size = 0;
            if (!SizeOf(e, size))
                return Bad();
            // Kept for LowerCall, which loads the number as a constant and emits nothing for the
            // operand.
            m_sizes[e] = size;
            return Elementary(TYVAR_UDINT);
        }
        const Actual* a = e->actuals;
        if (a == nullptr || a->next != nullptr || a->kind != ActualKind::Positional) {
            Report(ErrParamCount, line, L"ADR");
            return Bad();
        }
        return AddressType(e, a->value);
    }
    if (fn == nullptr) {
        // A plain name that is no variable was meant as a function. A variable used this way does
        // exist but gives no value when called, hence the other message.
        if (e->left->kind == ExprKind::Name && FindVar(Text(e->left->text)) == nullptr) {
            Report(ErrUnknownFunction, line, Text(e->left->text));
            return Bad();
        }
        Report(ErrNotInstance, line);
        return Bad();
    }
    std::vector<const Expr*> actuals;
    if (!OrderActuals(e, fn, actuals, true))
        return Bad();
    std::vector<Ty> types;
    for (const Expr* a : actuals) {
        types.push_back(TypeOf(a));
        if (!types.back().ok())
            return Bad();
    }
    if (!fn->IsSystemFunction()) {
        const std::vector<CPlcVar*> formals = plc::CallFormals(*fn);
        for (std::size_t i = 0; i < actuals.size(); ++i) {
            CPlcVar* param = formals[i];
            // The whole type, dimensions included, so an array formal accepts an array of the same
            // shape and not one of its elements.
            Ty want = WholeVarType(*param);
            if (plc::IsInOutFormal(*param)) {
                // The caller's variable itself, of the in-out's own type.
                if (!InOutActual(actuals[i], want, LineOf(actuals[i]->span)))
                    return Bad();
                continue;
            }
            if (!Assignable(want, types[i], actuals[i])) {
                Report(ErrAssignment, LineOf(actuals[i]->span));
                return Bad();
            }
        }
        CPlcVar* result = fn->GetResultVar();
        if (result == nullptr || result->GetTypeClass() == TYVAR_UNDEF)
            return Bad();
        return VarType(*result);
    }
    CPlcType returnType = fn->GetReturnType();
    if (returnType.IsPointer()) {
        Ty t;
        t.cls = TYVAR_POINTER;
        t.name = L"@" + returnType.GetPointedTypeName();
        return t;
    }
    if (returnType.GetTypeClass() == TYVAR_STRING) {
        // The string routines give up to 255 characters: a temporary that holds their result takes them all (a plain
        // STRING holds 32).
        Ty t = Elementary(TYVAR_STRING);
        t.name = L"STRING[255]";
        return t;
    }
    if (returnType.GetTypeClass() != TYVAR_UNDEF && returnType.GetTypeClass() != TYVAR_DERIVED)
        return Elementary(returnType.GetTypeClass());
    // The result has the type of the inputs: the first actual's, but SEL and MUX select among the actuals
    // after their selector.
    std::wstring name = fn->GetName();
    // The name is compared in capitals, since a build with the case rule may hold it in another
    // spelling.
    for (wchar_t& c : name)
        c = wchar_t(std::towupper(c));
    // The first actual of SEL and MUX only chooses: in SEL(b, i, j) with a BOOL b the result has
    // the type of i, not BOOL.
    const std::size_t from = (name == L"SEL" || name == L"MUX") && types.size() > 1 ? 1 : 0;
    Ty first = types[from];
    first.literal = false;
    // An integer literal says little about the result, so a typed actual replaces it: MAX(1, r)
    // with a REAL r is REAL. With several typed actuals the last one decides.
    if (first.cls == TYVAR_DINT && types[from].literal)
        for (std::size_t i = from + 1; i < types.size(); ++i)
            if (!types[i].literal)
                first = types[i];
    return first;
}

// Gives the type of one node from the types of its parts. A part that is bad makes the node bad
// without a further message.
Ty CStCompiler::Impl::ComputeType(const Expr* e)
{
    int line = LineOf(e->span);
    switch (e->kind) {
    case ExprKind::Literal: {
        switch (e->literal) {
        case LiteralKind::Integer:
        case LiteralKind::Based: {
            // These are starting types: the literal mark lets the other operand's type replace
            // them.
            Ty t = Elementary(e->literal == LiteralKind::Based ? TYVAR_DWORD : TYVAR_DINT);
            t.literal = true;
            return t;
        }
        case LiteralKind::Real: {
            Ty t = Elementary(TYVAR_REAL);
            t.literal = true;
            return t;
        }
        case LiteralKind::Bool:
            return Elementary(TYVAR_BOOL);
        case LiteralKind::Time:
            return Elementary(TYVAR_TIME);
        case LiteralKind::String:
        case LiteralKind::WString:
        case LiteralKind::Typed: {
            // Only the resolver knows what such a literal means, so it is resolved at once and the
            // type read from the constant it made.
            std::unique_ptr<CPlcOprRef> opr(LiteralOperand(e, {}));
            if (!opr)
                return Bad();
            CPlcVar* var = opr->GetVar();
            Ty t = Elementary(var->GetTypeClass());
            if (t.cls == TYVAR_STRING)
                t.name = fmt::sprintf(L"STRING[%d]", std::max(1, var->GetStringLen()));
            return t;
        }
        }
        return Bad();
    }
    case ExprKind::Name:
    case ExprKind::Member:
    case ExprKind::Index:
    case ExprKind::Content: {
        // Typing the subscripts first reports errors inside them, which the operand's text would
        // hide, as it shows a computed subscript as 0.
        if (e->kind == ExprKind::Index)
            for (const ExprList* ix = e->indexes; ix != nullptr; ix = ix->next)
                if (!TypeOf(ix->expr).ok())
                    return Bad();
        if (e->kind == ExprKind::Member && !e->text.empty() && std::iswdigit(e->text[0])) {
            // "x.3": the dialect has no bit access (SHR and AND take a bit out).
            std::wstring text;
            DesignatorText(e, text, false);
            Report(ErrInvalidOperand, line, text + L": bit access is not supported", L'C');
            return Bad();
        }
        std::unique_ptr<CPlcOprRef> opr(Designator(e, false));
        if (!opr)
            return Bad();
        CPlcVar* var = opr->GetVar();
        if (var == nullptr)
            return Bad();
        Ty t = VarType(*var);
        // A subscript turns the array into an element; only a bare name keeps the array mark and
        // the dimensions.
        t.array = var->IsArray() && !opr->IsIndexed();
        if (t.array)
            t.dims = var->GetDims();
        return t;
    }
    case ExprKind::This:
    case ExprKind::Super:
        Report(ErrExpression, line);
        return Bad();
    case ExprKind::Unary: {
        Ty t = TypeOf(e->left);
        if (!t.ok())
            return t;
        // Negation needs a number, NOT a BOOL or an integer. The operand's type is passed on with
        // its literal mark, so "-5" adapts to its neighbour as 5 does.
        if (e->unary == UnaryOp::Negate ? !IsNumber(t.cls) : !(t.cls == TYVAR_BOOL || CPlcType::IsInteger(t.cls))) {
            Report(ErrExpression, line);
            return Bad();
        }
        return t;
    }
    case ExprKind::Binary: {
        Ty a = TypeOf(e->left), b = TypeOf(e->right);
        if (!a.ok() || !b.ok())
            return Bad();
        // Operators work on one accumulator value, so whole arrays and structures are refused
        // before the kind of operator matters.
        if (a.array || b.array || (!IsScalar(a.cls) && a.cls != TYVAR_STRING) ||
            (!IsScalar(b.cls) && b.cls != TYVAR_STRING)) {
            Report(ErrExpression, line);
            return Bad();
        }
        if (IsComparison(e->binary)) {
            // Strings compare with strings only; the result is BOOL whatever the operands were.
            if ((a.cls == TYVAR_STRING) != (b.cls == TYVAR_STRING)) {
                Report(ErrExpression, line);
                return Bad();
            }
            return Elementary(TYVAR_BOOL);
        }
        if (a.cls == TYVAR_STRING || b.cls == TYVAR_STRING) {
            Report(ErrExpression, line);
            return Bad();
        }
        if (e->binary == BinaryOp::Power) {
            // A power has the type of its base. A literal base takes the type of a typed exponent,
            // and two literals give REAL, so "2 ** 3" is REAL.
            Ty t = a;
            t.literal = false;
            if (!a.literal)
                return t;
            return b.literal ? Elementary(TYVAR_REAL) : b;
        }
        Ty t = Wider(a, b);
        if (e->binary == BinaryOp::Mod && a.literal && !b.literal)
            t = b;
        return t;
    }
    case ExprKind::Call:
        // Only a call by a plain name can give a value; a call through a member or an element is
        // accepted as a statement alone.
        if (e->left->kind != ExprKind::Name) {
            Report(ErrExpression, line);
            return Bad();
        }
        return CallType(e, false);
    case ExprKind::AddressOf:
        return AddressType(e, e->left);
    case ExprKind::Bad:
        return Bad();
    }
    return Bad();
}

// Used for CASE labels, whose values must be known at compile time to compare the ranges. It
// reports its own failures, so callers just skip the label.
bool CStCompiler::Impl::ConstantValue(const Expr* e, long long& value)
{
    int line = LineOf(e->span);
    if (IsNegativeLiteral(e)) {
        if (!ConstantValue(e->left, value))
            return false;
        value = -value;
        return true;
    }
    std::unique_ptr<CPlcOprRef> opr;
    if (e->kind == ExprKind::Literal)
        opr.reset(LiteralOperand(e, {}));
    else if (e->kind == ExprKind::Name)
        opr.reset(Designator(e, false));
    if (!opr) {
        if (e->kind != ExprKind::Name && e->kind != ExprKind::Literal)
            Report(ErrExpression, line);
        return false;
    }
    CPlcVar* var = opr->GetVar();
    // A named constant counts only with a numeric initial value and an integer or BOOL type; a
    // variable or a REAL constant is refused as a label.
    if (var == nullptr || !(var->IsConstant() || (var->GetClass() & VARCLASS_CONSTANT)) ||
        var->GetInit().GetCount() == 0 || !var->GetInit()[0].IsNumeric() ||
        !(CPlcType::IsInteger(var->GetTypeClass()) || var->GetTypeClass() == TYVAR_BOOL)) {
        Report(ErrExpression, line, opr->GetText());
        return false;
    }
    value = std::llround(var->GetInit()[0].Value);
    return true;
}

// ---- operands ----

bool CStCompiler::Impl::DesignatorText(const Expr* e, std::wstring& out, bool emit)
{
    // Spells the tree back as operand text for the resolver. For "a[i + 1].x" the check gets
    // "a[0].x"; emission, once the subscript is in $$tmp1, gets "a[$$tmp1].x".
    switch (e->kind) {
    case ExprKind::Name:
        out += e->text;
        return true;
    case ExprKind::Member:
        if (e->left->kind == ExprKind::This && m_pou->GetObjType() == PLCOBJ_METHOD) {
            out += e->text; // THIS.x: the block's own x
            return true;
        }
        if (!DesignatorText(e->left, out, emit))
            return false;
        out += L".";
        out += e->text;
        return true;
    case ExprKind::Index: {
        if (!DesignatorText(e->left, out, emit))
            return false;
        out += L"[";
        for (const ExprList* ix = e->indexes; ix != nullptr; ix = ix->next) {
            if (ix != e->indexes)
                out += L", ";
            const Expr* x = ix->expr;
            // Looked up first: once a subscript has a temporary, the code must use that value and
            // not spell the expression again.
            auto hoisted = m_hoisted.find(x);
            if (hoisted != m_hoisted.end())
                out += hoisted->second->GetName();
            else if (x->kind == ExprKind::Name || (x->kind == ExprKind::Literal && x->literal == LiteralKind::Integer))
                out += x->text;
            else if (!emit)
                out += L"0"; // stands for the value computed at run time
            else
                return false;
        }
        out += L"]";
        return true;
    }
    case ExprKind::Content:
        out += L"@";
        return DesignatorText(e->left, out, emit);
    default:
        return false;
    }
}

// Resolves a designator through its text and returns a new operand that the caller owns. With emit
// true the subscripts must have been hoisted, or the text cannot be built and the statement is
// reported.
CPlcOprRef* CStCompiler::Impl::Designator(const Expr* e, bool emit)
{
    std::wstring text;
    if (!DesignatorText(e, text, emit)) {
        Report(ErrExpression, LineOf(e->span));
        return nullptr;
    }
    // A text names the same operand all through the body: resolve it once.
    auto known = m_resolved.find(text);
    // Hands out a copy, so the cached operand stays unchanged when a caller extends or consumes
    // its own.
    if (known != m_resolved.end())
        return new CPlcOprRef(*known->second);
    CPlcOprRef* opr = Operand(text, LineOf(e->span));
    if (opr != nullptr)
        m_resolved.emplace(std::move(text), std::make_unique<CPlcOprRef>(*opr));
    return opr;
}

// Makes the operand for a literal, typed after the wanted type where possible. The caller owns the
// reference; the constant behind it is shared by equal texts.
CPlcOprRef* CStCompiler::Impl::LiteralOperand(const Expr* e, const Ty& want)
{
    std::wstring text;
    const Expr* lit = e;
    if (IsNegativeLiteral(e)) {
        text = L"-";
        lit = e->left;
    }
    text += lit->text;
    if (lit->literal == LiteralKind::Integer && want.ok() && !want.literal && CPlcType::IsInteger(want.cls) &&
        want.cls != TYVAR_TIME) {
        // The literal takes the other operand's type when its value fits.
        double value = std::wcstod(text.c_str(), nullptr);
        // The limits follow from width and sign: INT takes -32768 to 32767, UINT 0 to 65535. So 5
        // wanted as INT becomes "INT#5", while 40000 keeps its plain text and own type.
        int bits = CPlcType::NumBits(want.cls);
        bool sign = CPlcType::HasSign(want.cls);
        double low = sign ? -std::ldexp(1.0, bits - 1) : 0,
               high = sign ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
        // std::wcstod stops at an underscore and would read "1_000" as 1, so such a text is left
        // untyped.
        if (text.find(L'_') == std::wstring::npos && value >= low && value <= high)
            text = CPlcType::GetTypeName(want.cls) + L"#" + text;
    } else if (lit->literal == LiteralKind::Real && want.cls == TYVAR_LREAL) {
        text = L"LREAL#" + text;
    } else if (lit->literal == LiteralKind::Integer && (want.cls == TYVAR_REAL || want.cls == TYVAR_LREAL)) {
        // The fraction makes it a valid real literal: 5 wanted as REAL becomes "REAL#5.0".
        text = CPlcType::GetTypeName(want.cls) + L"#" + text + L".0";
    }
    // Looked up by the finished text, so the same digits wanted as INT and as REAL are two
    // constants.
    auto known = m_literals.find(text);
    if (known != m_literals.end())
        return new CPlcOprRef(known->second, text);
    bool failed = false;
    CPlcVar* var = Literal(text, LineOf(e->span), failed);
    if (var == nullptr) {
        // When failed is set, Literal has given its own message already.
        if (!failed)
            Report(ErrExpression, LineOf(e->span), text);
        return nullptr;
    }
    m_literals.emplace(text, var);
    return new CPlcOprRef(var, text);
}

// Tells whether one operand of an instruction can stand for the expression. The answer can change
// from no to yes when something is hoisted, so emission asks after hoisting.
bool CStCompiler::Impl::IsSimple(const Expr* e) const
{
    if (m_hoisted.count(e))
        return true;
    if (e->kind == ExprKind::Literal || IsNegativeLiteral(e))
        return true;
    if (!IsDesignator(e))
        return false;
    // Walks down through members, elements and pointers to the base name. One subscript that is
    // not a name, an integer literal or a hoisted value is enough to refuse.
    for (const Expr* x = e; x != nullptr; x = x->left) {
        if (x->kind == ExprKind::Index)
            for (const ExprList* ix = x->indexes; ix != nullptr; ix = ix->next)
                if (!(ix->expr->kind == ExprKind::Name ||
                      (ix->expr->kind == ExprKind::Literal && ix->expr->literal == LiteralKind::Integer) ||
                      m_hoisted.count(ix->expr)))
                    return false;
        if (x->kind == ExprKind::Name)
            break;
    }
    return true;
}

// Predicts whether the first record Lower would write is a load, so it has to follow any change to
// the order in which Lower and LowerCall emit.
bool CStCompiler::Impl::StartsWithLoad(const Expr* e) const
{
    if (IsSimple(e))
        return true;
    switch (e->kind) {
    case ExprKind::Binary:
        return StartsWithLoad(e->left);
    case ExprKind::Unary:
        // A negation starts by loading the constant 0, whatever its operand is.
        return e->unary == UnaryOp::Negate || StartsWithLoad(e->left);
    case ExprKind::Call:
        // SIZEOF loads a constant; ADR begins with an ADDR record instead.
        if (wchar_t intrinsic = Intrinsic(e))
            return intrinsic == L'S';
        return e->actuals != nullptr && e->actuals->kind == ActualKind::Positional && !StartsWithInOut(e) &&
               StartsWithLoad(e->actuals->value);
    default:
        return false;
    }
}

// The class of the value that this first load brings in. TYVAR_UNDEF stands for a literal or an
// unknown, which Deferrable lets pass with any operator.
int CStCompiler::Impl::FirstLoadClass(const Expr* e)
{
    if (IsSimple(e))
        return TypeOf(e).literal ? TYVAR_UNDEF : TypeOf(e).cls;
    switch (e->kind) {
    case ExprKind::Binary:
        return FirstLoadClass(e->left);
    case ExprKind::Unary:
        return e->unary == UnaryOp::Negate ? TypeOf(e).cls : FirstLoadClass(e->left);
    case ExprKind::Call:
        // SIZEOF is a constant of its own type and ADR an address: neither loads its actual.
        if (Intrinsic(e) != 0)
            return TypeOf(e).cls;
        if (StartsWithInOut(e))
            return TYVAR_UDINT; // the in-out's address
        return e->actuals != nullptr ? FirstLoadClass(e->actuals->value) : TYVAR_UNDEF;
    default:
        return TYVAR_UNDEF;
    }
}

bool CStCompiler::Impl::Deferrable(const Expr* e)
{
    if (!StartsWithLoad(e))
        return false;
    // The back ends check the operator against its first operand: BOOL, REAL, LREAL and STRING values
    // must not meet an operator of another kind (integers of every width are one kind).
    auto kind = [](int cls) {
        if (cls == TYVAR_BOOL || cls == TYVAR_REAL || cls == TYVAR_LREAL || cls == TYVAR_STRING)
            return cls;
        return CPlcType::IsInteger(cls) ? TYVAR_DINT : cls;
    };
    // In "b AND (x > 3)" the first load is the integer x while the result is BOOL, so the
    // comparison goes to a temporary. In "i + (j * 2)" both are integers and the right side can
    // stay in place.
    const int first = FirstLoadClass(e);
    const Ty& type = TypeOf(e);
    return first == TYVAR_UNDEF || !type.ok() || type.literal || kind(first) == kind(type.cls);
}

// The order of the tests matters: a hoisted value wins over the expression it came from. The
// wanted type is used for literals; a variable keeps its own.
CPlcOprRef* CStCompiler::Impl::SimpleOperand(const Expr* e, const Ty& want)
{
    auto hoisted = m_hoisted.find(e);
    if (hoisted != m_hoisted.end())
        return Ref(hoisted->second);
    if (e->kind == ExprKind::Literal || IsNegativeLiteral(e))
        return LiteralOperand(e, want);
    return Designator(e, true);
}

// Hands out the next free temporary of the type and makes a new one when the pool is used up. Two
// calls within a statement give different variables; clearing m_tempsUsed gives the same ones out
// again.
CPlcVar* CStCompiler::Impl::Temp(const Ty& type)
{
    std::wstring typeName = type.name.empty() ? L"DINT" : type.name;
    std::size_t& used = m_tempsUsed[typeName];
    std::vector<CPlcVar*>& pool = m_temps[typeName];
    if (used < pool.size())
        return pool[used++];
    auto* var = new CPlcVar(fmt::sprintf(L"$$tmp%d", ++m_tempCount), typeName);
    var->SetClass(VARCLASS_GENERATED);
    // The POU refused the variable and did not take it over, so it is deleted here and the caller
    // gets null.
    if (!m_pou->AddVariable(var, PLCVARLIST_INTERNAL)) {
        delete var;
        return nullptr;
    }
    var->SetClass(VARCLASS_GENERATED);
    pool.push_back(var);
    ++used;
    return var;
}

// Makes a variable that keeps its value across statements, as a loop bound must while the body
// reuses the temporaries. An existing variable of the name is returned as it is, which the resume
// state relies on.
CPlcVar* CStCompiler::Impl::DataVar(const std::wstring& prefix, const Ty& type)
{
    std::wstring name = prefix == WaitStateName ? prefix : fmt::sprintf(L"%ls%d", prefix.c_str(), ++m_dataVars);
    if (CPlcVar* existing = m_pou->FindVariable(name))
        return existing;
    auto* var = new CPlcVar(name, type.name.empty() ? L"DINT" : type.name);
    if (!m_pou->AddVariable(var, PLCVARLIST_INTERNAL)) {
        delete var;
        return nullptr;
    }
    var->SetClass(VARCLASS_GENERATED);
    return var;
}

// Builds a typed literal text, such as "DINT#3" or "REAL#0.0", and lets the resolver make the
// constant. Real types need the fraction. Null when the literal is refused.
CPlcOprRef* CStCompiler::Impl::Constant(long long value, const Ty& type)
{
    std::wstring text = fmt::sprintf(L"%ls#%lld", type.name.c_str(), value);
    if (type.cls == TYVAR_REAL || type.cls == TYVAR_LREAL)
        text = fmt::sprintf(L"%ls#%lld.0", type.name.c_str(), value);
    bool failed = false;
    CPlcVar* var = Literal(text, m_line, failed);
    return var != nullptr ? new CPlcOprRef(var, text) : nullptr;
}

// ---- emission ----

CPlcInstr* CStCompiler::Impl::Emit(int code, const std::wstring& name, CPlcOprRef* operand)
{
    auto* instr = new CPlcInstr(name, code);
    instr->SetPOU(m_pou);
    instr->SetOwner(m_pou);
    if (operand != nullptr)
        instr->AddOperand(operand);
    if (!m_lineStarted && !m_fragment) {
        instr->SetPragma(CPPlcPragma::MkPragmaLineRef(m_line + 1));
        auto ref = CPlcInstr::ShareRef(m_ref);
        ref->SetLine(m_line);
        ref->SetCodeRef(instr->GetPragma(), false);
        instr->SetSourceRef(std::move(ref));
        m_lineStarted = true;
    } else {
        // The statement's other records share one reference.
        if (!m_lineRef || m_lineRef->GetLine() != m_line) {
            // Rebuilt when the line changes, for example when a loop returns to its header line
            // for the closing jump.
            auto ref = CPlcInstr::ShareRef(m_ref);
            ref->SetLine(m_line);
            m_lineRef = std::move(ref);
        }
        instr->SetSourceRef(m_lineRef);
    }
    CPlcObjList& list = m_pou->GetInstrList();
    // Checked before adding, so the list never grows past the limit.
    if (list.GetCount() >= m_st.m_recordLimit) {
        m_overflow = true;
        // Further records are dropped and the body is refused; callers still get an instruction to fill.
        delete instr;
        m_sink.RemoveOperands();
        return &m_sink;
    }
    list.AddTail(instr);
    return instr;
}

// After "OP(" the first load is not written as a record: its operand goes into the waiting
// instruction. A null operand, left by a failed lookup that was reported, is ignored.
void CStCompiler::Impl::Load(CPlcOprRef* operand)
{
    if (operand == nullptr)
        return;
    if (m_pending != nullptr) {
        m_pending->AddOperand(operand);
        // Cleared at once, so the second load of the operand expression becomes an ordinary LD.
        m_pending = nullptr;
        return;
    }
    Emit(OPT_LD, L"LD", operand);
}

// Adds the label to the POU without a position, so that jumps can refer to it before its place is
// known. Place must follow for each one.
CPlcLabel* CStCompiler::Impl::NewLabel(const wchar_t* kind)
{
    auto* label = new CPlcLabel(fmt::sprintf(L"$$%ls%d", kind, ++m_labels));
    label->SetOwner(m_pou);
    m_pou->GetLabelList().AddTail(label);
    return label;
}

// The position is the index of the next record to be written, so the call must come just before
// the code that belongs to the label.
void CStCompiler::Impl::Place(CPlcLabel* label)
{
    label->SetInstrIndex(static_cast<int>(m_pou->GetInstrList().GetCount()));
    label->SetLine(m_line);
}

// JMPC jumps when the accumulator is true and JMPCN when it is false. Mnemonic and flags state the
// same thing and have to be kept in step.
void CStCompiler::Impl::Jump(CPlcLabel* label, bool conditional, bool negate)
{
    CPlcInstr* instr = Emit(OPT_JMP, conditional ? (negate ? L"JMPCN" : L"JMPC") : L"JMP", new CPlcOprRef(label));
    instr->SetConditional(conditional);
    instr->SetNegate(negate);
}

void CStCompiler::Impl::EmitList(const Stmt* s)
{
    for (; s != nullptr && !m_overflow; s = s->next)
        EmitStmt(s);
}

void CStCompiler::Impl::EmitReturn()
{
    // A RETURN ends the run for good, so the next call must start at the top and not at a wait
    // that was passed earlier.
    if (m_waitState != nullptr) {
        Load(Constant(0, Elementary(TYVAR_DINT)));
        Emit(OPT_ST, L"ST", Ref(m_waitState));
    }
    Emit(OPT_RET, L"RET", new CPlcOprRef(m_pou->GetLabelList().FindEl(EndLabelName)));
}

// Each statement begins with a free accumulator and a new line mark. Statements that hold others
// call EmitList, so the line has to be set again before they emit code after an inner body.
void CStCompiler::Impl::EmitStmt(const Stmt* s)
{
    m_line = LineOf(s->span);
    m_lineStarted = false;
    switch (s->kind) {
    case StmtKind::Empty:
    case StmtKind::Pragma:
    case StmtKind::QueryAssign:
        return;
    case StmtKind::Assign: {
        const Ty& target = TypeOf(s->target);
        m_tempsUsed.clear();
        Hoist(s->target); // subscripts of the target first
        // Temporaries are not freed here, because those holding the target's subscripts are read
        // again by the store. In "a[i + 1] := b[j + 1]" a reused one would store into the wrong
        // element.
        Top(s->value, target, false);
        Emit(OPT_ST, L"ST", Designator(s->target, true));
        return;
    }
    case StmtKind::Call:
        if (Callee(s->target) != nullptr)
            Top(s->target);
        else
            EmitBlockCall(s->target);
        return;
    case StmtKind::If: {
        CPlcLabel* end = NewLabel(L"L");
        for (const CondArm* arm = s->arms; arm != nullptr; arm = arm->next) {
            if (arm != s->arms) {
                // Each ELSIF condition is marked with its own line, since it is evaluated there
                // and not at the IF.
                m_line = LineOf(arm->condition->span);
                m_lineStarted = false;
            }
            CPlcLabel* next = NewLabel(L"L");
            Top(arm->condition);
            // A false condition skips to the next arm. The two labels per arm chain are one "next"
            // for each condition and one shared end.
            Jump(next, true, true);
            EmitList(arm->body);
            // Needed only when code follows that must be skipped; the last arm without ELSE simply
            // runs into the end.
            if (arm->next != nullptr || s->hasElse)
                Jump(end);
            Place(next);
        }
        EmitList(s->elseBody);
        Place(end);
        return;
    }
    case StmtKind::Case:
        EmitCase(s);
        return;
    case StmtKind::For:
        EmitFor(s);
        return;
    case StmtKind::While: {
        CPlcLabel* head = NewLabel(L"L");
        CPlcLabel* exit = NewLabel(L"L");
        // Placed before the condition and its hoisting, so temporaries the condition uses are
        // computed anew on each pass.
        Place(head);
        Top(s->value);
        Jump(exit, true, true);
        m_loops.push_back({exit});
        EmitList(s->body);
        m_loops.pop_back();
        // The jump back counts as part of the WHILE line, not of the last statement in the body.
        m_line = LineOf(s->span);
        Jump(head);
        Place(exit);
        return;
    }
    case StmtKind::Repeat: {
        CPlcLabel* head = NewLabel(L"L");
        CPlcLabel* exit = NewLabel(L"L");
        Place(head);
        m_loops.push_back({exit});
        EmitList(s->body);
        m_loops.pop_back();
        m_line = LineOf(s->value->span);
        // The UNTIL condition stands at the end of the loop and gets a line mark of its own there.
        m_lineStarted = false;
        Top(s->value);
        // Jumps back while the condition is false, so the body runs at least once.
        Jump(head, true, true);
        Place(exit);
        return;
    }
    case StmtKind::Waiting:
        EmitWaiting(s);
        return;
    case StmtKind::Exit:
        if (!m_loops.empty())
            Jump(m_loops.back().exit);
        return;
    case StmtKind::Return:
        EmitReturn();
        return;
    case StmtKind::IlBlock: {
        int first = s->textLine > 0 ? s->textLine - 1 : 0;
        // The line is within the expanded text, so it is mapped back before the IL compiler uses
        // it for its messages.
        if (m_macros.HasExpanded())
            first = m_macros.GetSourceLine(first);
        // At least one error is counted on failure, so the body is refused even when the IL
        // compiler reports a count of 0.
        if (!m_st.m_il.AppendText(m_pou, Text(s->text), first))
            m_errors += std::max(1, m_st.m_il.GetErrorCount());
        return;
    }
    }
}

void CStCompiler::Impl::EmitFor(const Stmt* s)
{
    const Ty& type = TypeOf(s->target);
    // A new operand for each use, since the counter is read and written by several instructions.
    auto counter = [&] { return Designator(s->target, true); };
    // The start value is stored before the bound and the step are evaluated, so a bound that reads
    // the counter sees the start value.
    Top(s->value, type);
    Emit(OPT_ST, L"ST", counter());
    // The bound and the step are taken once, before the first pass, into the POU's data.
    auto keep = [&](const Expr* e, const wchar_t* prefix) -> CPlcOprRef* {
        // A literal cannot change during the loop, so it is used directly and needs no variable.
        if (e->kind == ExprKind::Literal || IsNegativeLiteral(e))
            return LiteralOperand(e, type);
        CPlcVar* var = DataVar(prefix, type);
        Top(e, type);
        Emit(OPT_ST, L"ST", Ref(var));
        return Ref(var);
    };
    std::unique_ptr<CPlcOprRef> limit(keep(s->limit, L"$$forEnd"));
    std::unique_ptr<CPlcOprRef> step;
    long long stepValue = 1;
    bool stepKnown = true;
    if (s->step != nullptr) {
        stepKnown = s->step->kind == ExprKind::Literal || IsNegativeLiteral(s->step);
        if (stepKnown) {
            std::unique_ptr<CPlcOprRef> lit(LiteralOperand(s->step, type));
            // Only the sign matters here: it picks the single test below. The step that is added
            // comes from the operand made next.
            stepValue =
                lit && lit->GetVar()->GetInit().GetCount() > 0 ? std::llround(lit->GetVar()->GetInit()[0].Value) : 1;
        }
        step.reset(keep(s->step, L"$$forStep"));
    } else {
        step.reset(Constant(1, type));
    }
    if (!limit || !step)
        return;
    CPlcLabel* head = NewLabel(L"L");
    CPlcLabel* body = NewLabel(L"L");
    CPlcLabel* exit = NewLabel(L"L");
    Place(head);
    if (stepKnown) {
        // The test comes before the body. FOR i := 1 TO 3 runs with 1, 2 and 3 and leaves when i
        // is 4; with BY -1 it leaves once i is below the limit. A range that is empty at the start
        // runs no pass.
        Load(counter());
        Emit(stepValue < 0 ? OPT_LT : OPT_GT, stepValue < 0 ? L"LT" : L"GT", new CPlcOprRef(*limit));
        Jump(exit, true);
    } else {
        // The sign of the step decides the test, at run time.
        CPlcLabel* down = NewLabel(L"L");
        // The sign is tested on each pass: a negative step goes to the downward test, any other to
        // the upward one. Both leave through the same exit, and the upward path jumps over the
        // other test.
        Load(new CPlcOprRef(*step));
        Emit(OPT_LT, L"LT", Constant(0, type));
        Jump(down, true);
        Load(counter());
        Emit(OPT_GT, L"GT", new CPlcOprRef(*limit));
        Jump(exit, true);
        Jump(body);
        Place(down);
        Load(counter());
        Emit(OPT_LT, L"LT", new CPlcOprRef(*limit));
        Jump(exit, true);
    }
    Place(body);
    m_loops.push_back({exit});
    EmitList(s->body);
    m_loops.pop_back();
    m_line = LineOf(s->span);
    // EXIT jumps past this addition, so the counter then keeps the value it had in that pass.
    Load(counter());
    Emit(OPT_ADD, L"ADD", new CPlcOprRef(*step));
    Emit(OPT_ST, L"ST", counter());
    Jump(head);
    Place(exit);
}

void CStCompiler::Impl::EmitCase(const Stmt* s)
{
    Ty type = TypeOf(s->value);
    std::unique_ptr<CPlcOprRef> selector;
    m_tempsUsed.clear();
    // A plain variable is read again for each test. Anything that needs code is evaluated once
    // into its own variable, so its calls run once and all labels compare with the same value.
    if (IsSimple(s->value) && s->value->kind != ExprKind::Literal) {
        selector.reset(SimpleOperand(s->value, {}));
    } else {
        Top(s->value);
        CPlcVar* var = DataVar(L"$$case", type);
        Emit(OPT_ST, L"ST", Ref(var));
        selector.reset(Ref(var));
    }
    if (!selector)
        return;
    // All tests are written first and the bodies after them, so a matching label jumps forward
    // into its body.
    CPlcLabel* end = NewLabel(L"L");
    CPlcLabel* otherwise = NewLabel(L"L");
    std::vector<CPlcLabel*> bodies;
    for (const CaseArm* arm = s->cases; arm != nullptr; arm = arm->next) {
        CPlcLabel* body = NewLabel(L"L");
        bodies.push_back(body);
        for (const CaseLabel* label = arm->labels; label != nullptr; label = label->next) {
            if (label->high == nullptr) {
                Load(new CPlcOprRef(*selector));
                Emit(OPT_EQ, L"EQ", SimpleOperand(label->low, type));
                Jump(body, true);
                continue;
            }
            // For the label 3..5 the value 2 is below 3 and goes on to the next test, 4 passes it
            // and satisfies <= 5, and 6 fails both and falls through.
            CPlcLabel* next = NewLabel(L"L");
            Load(new CPlcOprRef(*selector));
            Emit(OPT_LT, L"LT", SimpleOperand(label->low, type));
            Jump(next, true);
            Load(new CPlcOprRef(*selector));
            Emit(OPT_LE, L"LE", SimpleOperand(label->high, type));
            Jump(body, true);
            Place(next);
        }
    }
    // Reached when no label matched; it leads over the bodies to the ELSE part, which may be
    // empty.
    Jump(otherwise);
    std::size_t i = 0;
    for (const CaseArm* arm = s->cases; arm != nullptr; arm = arm->next, ++i) {
        m_line = LineOf(arm->span);
        Place(bodies[i]);
        EmitList(arm->body);
        // No arm runs on into the next one.
        Jump(end);
    }
    Place(otherwise);
    EmitList(s->elseBody);
    Place(end);
}

void CStCompiler::Impl::EmitWaiting(const Stmt* s)
{
    int index = m_waitIndex[s];
    // The label made before the body was emitted; placing it here ties the dispatch at the top to
    // this statement.
    CPlcLabel* head = m_waits[static_cast<std::size_t>(index)];
    CPlcLabel* exit = NewLabel(L"L");
    Place(head);
    // Evaluated on the first arrival and again on each resumed call, since the resume label stands
    // before it.
    Top(s->value);
    Jump(exit, true);
    m_loops.push_back({exit});
    EmitList(s->body);
    m_loops.pop_back();
    m_line = LineOf(s->span);
    // Not yet: remember where to resume and end this pass.
    Load(Constant(index + 1, Elementary(TYVAR_DINT)));
    Emit(OPT_ST, L"ST", Ref(m_waitState));
    // Written out instead of calling EmitReturn, which would set the state back to 0 and lose the
    // place.
    Emit(OPT_RET, L"RET", new CPlcOprRef(m_pou->GetLabelList().FindEl(EndLabelName)));
    Place(exit);
    // Reached when the condition holds or by EXIT: without the reset, the next call would jump
    // back to this wait instead of starting at the top.
    Load(Constant(0, Elementary(TYVAR_DINT)));
    Emit(OPT_ST, L"ST", Ref(m_waitState));
}

void CStCompiler::Impl::EmitBlockCall(const Expr* call)
{
    m_tempsUsed.clear();
    // Done before the inputs are stored, as all these temporaries must stay valid to the end of
    // the call.
    Hoist(call->left);
    for (const Actual* a = call->actuals; a != nullptr; a = a->next)
        if (IsDesignator(a->value))
            Hoist(a->value); // subscripts of outputs and in-outs

    std::unique_ptr<CPlcOprRef> inst(Designator(call->left, true));
    if (!inst)
        return;
    CPlcVar* var = inst->GetVar();
    auto* fb = static_cast<CPlcFunctionBlock*>(var->GetBaseObject());
    // Notes which in-outs the call gave; the others are set up below, so that no in-out keeps an
    // address from an earlier call.
    std::set<CPlcVar*> bound;
    for (const Actual* a = call->actuals; a != nullptr; a = a->next)
        if (a->kind == ActualKind::Input) {
            CPlcVar* m = FindMember(var, Text(a->name));
            if (m->GetClass() & VARCLASS_INOUT) {
                // An in-out gets the actual's address.
                Emit(OPT_ADDR, L"ADDR", Designator(a->value, true));
                Emit(OPT_ST, L"ST", InOutSlot(*inst, m));
                bound.insert(m);
                continue;
            }
            Ty want = VarType(*m);
            // Temporaries are not freed between the actuals: the subscripts of outputs computed
            // above are read after the CAL.
            Top(a->value, want, false);
            Emit(OPT_ST, L"ST", MemberRef(*inst, m));
        }
    // In-outs the call does not bind point at the instance's own cells.
    for (CPlcObject* object : fb->GetInOutVars()) {
        auto* io = static_cast<CPlcVar*>(object);
        if (bound.count(io))
            continue;
        Emit(OPT_ADDR, L"ADDR", MemberRef(*inst, InOutCell(var, io)));
        Emit(OPT_ST, L"ST", InOutSlot(*inst, io));
    }
    // The CAL record takes over the operand, so inst is empty from here on and the outputs copy
    // the instance from the record.
    Emit(OPT_CAL, L"CAL", inst.release());
    CPlcInstr* cal = static_cast<CPlcInstr*>(m_pou->GetInstrList().GetTail());
    const CPlcOprRef* instance = cal->GetOperand(0);
    for (const Actual* a = call->actuals; a != nullptr; a = a->next)
        if (a->kind == ActualKind::Output) {
            // Outputs are copied after the CAL, when the block has computed them.
            Load(MemberRef(*instance, FindMember(var, Text(a->name))));
            Emit(OPT_ST, L"ST", Designator(a->value, true));
        }
}

// ---- expressions ----

Ty CStCompiler::Impl::Top(const Expr* e, const Ty& want, bool freshTemps)
{
    // Callers that already hold temporaries for the same statement pass false, or their values
    // would be overwritten.
    if (freshTemps)
        m_tempsUsed.clear();
    // Hoisting must be complete before the first load, because storing a temporary goes through
    // the accumulator and would destroy a half-computed value.
    Hoist(e);
    return Lower(e, want);
}

void CStCompiler::Impl::HoistOperand(const Expr* e, bool force)
{
    if (m_hoisted.count(e) || (!force && IsSimple(e)))
        return;
    Ty type = TypeOf(e);
    // The variable needs a definite type, so an untyped value is settled here on the type it has
    // by itself.
    type.literal = false;
    Lower(e, type);
    CPlcVar* temp = Temp(type);
    if (temp == nullptr)
        return;
    Emit(OPT_ST, L"ST", Ref(temp));
    // Recorded after the store: from now on the node counts as a simple operand and is not
    // computed again.
    m_hoisted[e] = temp;
}

// Operands that must be variables or constants are computed first, while the accumulator is free.
void CStCompiler::Impl::Hoist(const Expr* e)
{
    // Works from the inside out: the parts of a node are hoisted before the node itself, so its
    // own code finds them ready.
    switch (e->kind) {
    case ExprKind::Index:
        Hoist(e->left);
        for (const ExprList* ix = e->indexes; ix != nullptr; ix = ix->next) {
            Hoist(ix->expr);
            const Expr* x = ix->expr;
            // An operand text can hold only a name or an integer literal as a subscript. Even
            // "s.i", an operand elsewhere, gets a temporary here.
            if (!(x->kind == ExprKind::Name || (x->kind == ExprKind::Literal && x->literal == LiteralKind::Integer)))
                HoistOperand(x, true);
        }
        return;
    case ExprKind::Member:
    case ExprKind::Content:
    case ExprKind::Unary:
    case ExprKind::AddressOf:
        Hoist(e->left);
        return;
    case ExprKind::Binary:
        Hoist(e->left);
        Hoist(e->right);
        // MOD and POW take the right side as an operand of a call, so it must be a variable or
        // constant. Other operators can use "OP(", unless the right side does not begin with a
        // fitting load.
        if (e->binary == BinaryOp::Mod || e->binary == BinaryOp::Power || !Deferrable(e->right))
            HoistOperand(e->right);
        return;
    case ExprKind::Call: {
        if (Intrinsic(e) == L'A') {
            Hoist(e->actuals->value); // subscripts of the operand
            return;
        }
        CPlcFunction* fn = Callee(e);
        std::vector<const Expr*> actuals;
        // Errors were reported by the check, so this call stays silent and wants just the order.
        if (fn == nullptr || !OrderActuals(e, fn, actuals, false))
            return;
        const std::vector<CPlcVar*> formals = fn->IsSystemFunction() ? std::vector<CPlcVar*>() : plc::CallFormals(*fn);
        // An in-out's actual is the variable itself (only its subscripts are computed first).
        auto inOut = [&](std::size_t i) { return i < formals.size() && plc::IsInOutFormal(*formals[i]); };
        for (const Expr* a : actuals)
            Hoist(a);
        // Only the first actual travels in the accumulator; the later ones are operands of the
        // call record and must be variables or constants.
        for (std::size_t i = 1; i < actuals.size(); ++i)
            if (!inOut(i))
                HoistOperand(actuals[i]);
        // With its value in a temporary the call begins with a plain load, which a waiting "OP("
        // can take.
        if (!StartsWithLoad(actuals[0]) && !inOut(0))
            HoistOperand(actuals[0]);
        return;
    }
    default:
        return;
    }
}

// Applies an operator to the accumulator. "i * (j + k)" becomes LD i, MUL( j, ADD k, ), so the
// right side is computed before the multiplication.
void CStCompiler::Impl::Apply(int code, const std::wstring& name, const Expr* right, const Ty& want)
{
    if (IsSimple(right)) {
        Emit(code, name, SimpleOperand(right, want));
        return;
    }
    // "OP(" takes the first load of the right side; ")" applies it.
    CPlcInstr* instr = Emit(code, name);
    instr->SetDeferred(true);
    // The first load inside Lower has to take this up. Hoist guarantees it: a right side that
    // would start differently already sits in a temporary and went the simple way above.
    m_pending = instr;
    Lower(right, want);
    Emit(OPT_CLOSE, L")");
}

// Leaves the value of an expression in the accumulator and returns its type. Hoist must have run
// on the expression, or operands that need code have no variable to be read from.
Ty CStCompiler::Impl::Lower(const Expr* e, const Ty& want)
{
    const Ty& type = TypeOf(e);
    if (m_hoisted.count(e) || e->kind == ExprKind::Literal || IsNegativeLiteral(e) || IsDesignator(e)) {
        // The wanted type shapes literals only; a variable is loaded in its own type.
        Load(SimpleOperand(e, want.ok() && (e->kind == ExprKind::Literal || IsNegativeLiteral(e)) ? want : Ty{}));
        return type;
    }
    switch (e->kind) {
    case ExprKind::Unary:
        if (e->unary == UnaryOp::Negate) {
            Ty t = type;
            t.literal = false;
            // Negation is a subtraction from 0: "-x" becomes LD 0, SUB x, with the 0 typed like x.
            Load(Constant(0, t));
            Apply(OPT_SUB, L"SUB", e->left, t);
        } else {
            Lower(e->left, want);
            CPlcFunction* fn = CIlCompiler::GetStandardFunction(L"NOT");
            Emit(OPT_FUNCALL, L"NOT", new CPlcOprRef(fn, L"NOT"));
        }
        return type;
    case ExprKind::Binary: {
        Ty left = TypeOf(e->left), right = TypeOf(e->right);
        // A literal takes the other side's type.
        Ty leftWant = left.literal ? right : Ty{};
        Ty rightWant = right.literal ? left : Ty{};
        // With two literals neither side has a type to offer, so both take that of the result.
        if (left.literal && right.literal)
            leftWant = rightWant = type;
        // In arithmetic a literal takes the result's type. A comparison is left out, as its result
        // is BOOL: in "x > 3" the 3 takes the type of x instead.
        if (!IsComparison(e->binary) && type.ok() && !type.literal) {
            if (left.literal)
                leftWant = type;
            if (right.literal)
                rightWant = type;
        }
        Lower(e->left, leftWant);
        if (e->binary == BinaryOp::Mod || e->binary == BinaryOp::Power) {
            const wchar_t* name = e->binary == BinaryOp::Mod ? L"MOD" : L"POW";
            // The left side is already in the accumulator as the first actual; the right side is
            // added as the second.
            CPlcInstr* call = Emit(OPT_FUNCALL, name, new CPlcOprRef(CIlCompiler::GetStandardFunction(name), name));
            call->AddOperand(SimpleOperand(e->right, rightWant));
            return type;
        }
        int code = OpCode(e->binary);
        Apply(code, CPlcInstr::GetOperatorName(code), e->right, rightWant);
        return type;
    }
    case ExprKind::Call:
        return LowerCall(e);
    case ExprKind::AddressOf: {
        const Expr* x = e->left;
        CPlcOprRef* opr = x->kind == ExprKind::Literal ? LiteralOperand(x, {}) : Designator(x, true);
        Emit(OPT_ADDR, L"ADDR", opr);
        return type;
    }
    default:
        return type;
    }
}

// Emits a call: the first actual goes through the accumulator, the rest are operands of the call
// record, and the result comes back in the accumulator.
Ty CStCompiler::Impl::LowerCall(const Expr* e)
{
    const Ty& type = TypeOf(e);
    if (wchar_t intrinsic = Intrinsic(e)) {
        if (intrinsic == L'S') {
            Load(Constant(m_sizes[e], type));
            return type;
        }
        const Expr* x = e->actuals->value;
        Emit(OPT_ADDR, L"ADDR", x->kind == ExprKind::Literal ? LiteralOperand(x, {}) : Designator(x, true));
        return type;
    }
    CPlcFunction* fn = Callee(e);
    std::vector<const Expr*> actuals;
    if (fn == nullptr || !OrderActuals(e, fn, actuals, false))
        return type;
    const std::vector<CPlcVar*> formals = fn->IsSystemFunction() ? std::vector<CPlcVar*>() : plc::CallFormals(*fn);
    // System functions have no formals, so literals borrow a type from a neighbour: the first
    // actual looks at the second and the others at the first. In MAX(1, r) with a REAL r the 1 is
    // loaded as REAL.
    auto want = [&](std::size_t i) -> Ty {
        if (fn->IsSystemFunction())
            return i == 0 && actuals.size() > 1 ? TypeOf(actuals[1]) : TypeOf(actuals[0]);
        return WholeVarType(*formals[i]);
    };
    // An in-out takes the caller's variable: its address (the first in the accumulator), never a copy.
    auto inOut = [&](std::size_t i) { return i < formals.size() && plc::IsInOutFormal(*formals[i]); };
    if (inOut(0))
        Emit(OPT_ADDR, L"ADDR", Designator(actuals[0], true));
    else
        Lower(actuals[0], want(0));
    std::wstring name = fn->GetName();
    CPlcInstr* call = Emit(OPT_FUNCALL, name, new CPlcOprRef(fn, name));
    // The order is that of the formals, as OrderActuals arranged it, and not that of the source
    // text.
    for (std::size_t i = 1; i < actuals.size(); ++i)
        call->AddOperand(inOut(i) ? Designator(actuals[i], true) : SimpleOperand(actuals[i], want(i)));
    if (type.cls == TYVAR_STRING || (type.cls == TYVAR_DERIVED && !type.array)) {
        // A STRING or structure result lives in the call's scratch room: keep it at once.
        CPlcVar* temp = DataVar(L"$$str", type);
        // Each such call gets a variable of its own, so a second string call in the same
        // expression cannot overwrite the first result.
        Emit(OPT_ST, L"ST", Ref(temp));
        Load(Ref(temp));
    }
    return type;
}

// ---- CStCompiler ----

CStCompiler::CStCompiler(CPlcErrors* errors, CPlcModule* module, const std::vector<CPlcModule*>& project)
    : m_errors(errors), m_module(module), m_project(project), m_il(errors, module, project),
      m_parser(std::make_unique<CStParser>())
{
    m_il.SetExpandMacros(false); // the body's macros are expanded before parsing
}

// Defined here because deleting the parser through its std::unique_ptr needs the complete type
// CStParser.
CStCompiler::~CStCompiler() = default;

// Takes the ST bodies out of a mixed list and passes over POUs in other languages. One failing
// body does not stop the others.
bool CStCompiler::Compile(const CPlcObjList& pous)
{
    std::vector<CPlcProgram*> bodies;
    for (CPlcObject* object : pous)
        if (object != nullptr && object->IsPOU() && static_cast<CPlcProgram*>(object)->GetLanguage() == TYSRC_ST)
            bodies.push_back(static_cast<CPlcProgram*>(object));
    bool ok = true;
    int total = 0;
    for (CPlcProgram* pou : bodies) {
        // The call stands before "&& ok", so it is made even after an earlier failure.
        ok = CompilePOU(pou) && ok;
        // Each compile starts the error count at 0 again, so the sum is kept apart and stored at
        // the end.
        total += m_errorCount;
    }
    m_errorCount = total;
    return ok;
}

bool CStCompiler::CompileModule()
{
    if (m_module == nullptr)
        return false;
    // Functions and blocks first: their callers' code refers to what their compile adds.
    CPlcObjList all(true, L"POUs");
    for (CPlcObjList* list : {&m_module->GetFunctions(), &m_module->GetFunctionBlocks(), &m_module->GetPrograms()})
        all.AddTail(*list);
    // Methods are held by their blocks and not by the module's own lists, so they are collected
    // separately.
    for (CPlcObject* object : m_module->GetFunctionBlocks())
        all.AddTail(static_cast<CPlcFunctionBlock*>(object)->GetMethods());
    return Compile(all);
}

bool CStCompiler::CompilePOU(CPlcProgram* pou)
{
    return pou != nullptr && CompileText(pou, pou->GetSourceText());
}

// Compiles the given text as the body of the POU, replacing the code it had. A null POU gives
// false with an error count of 0.
bool CStCompiler::CompileText(CPlcProgram* pou, const std::wstring& text)
{
    m_errorCount = 0;
    if (pou == nullptr)
        return false;
    Impl impl(*this, pou);
    bool ok = impl.Run(text) && impl.GetErrors() == 0;
    m_errorCount = impl.GetErrors();
    // A failure without a counted error, such as an aborted parse, is shown as one error, so a
    // caller that looks at the count alone still sees it.
    if (!ok && m_errorCount == 0)
        m_errorCount = 1;
    return ok;
}

// Adds the code of "target := (expression)" behind what the POU already contains. On an error the
// instructions and labels it appended are taken out again and the earlier ones stay.
bool CStCompiler::AppendExpression(CPlcProgram* pou, const std::wstring& expression, const std::wstring& target,
                                   const CSourceRef& ref)
{
    m_errorCount = 0;
    if (pou == nullptr)
        return false;
    Impl impl(*this, pou);
    bool ok = impl.RunFragment(expression, target, ref) && impl.GetErrors() == 0;
    m_errorCount = impl.GetErrors();
    if (!ok && m_errorCount == 0)
        m_errorCount = 1;
    return ok;
}
