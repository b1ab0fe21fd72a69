/*
 * Compiles the SFC chart of a POU, and the charts nested in its actions and transitions, into one
 * list of IL instructions. CompileSfcBody clears what an earlier compile left, CompileChart reads
 * the text, and CChart collects, checks, declares its flags and emits. Action and transition code
 * goes through AppendCodeBody, which compiles it by language into the POU's emptied lists and
 * appends the result; SFC code comes back to CompileChart one level deeper. The levels share one
 * SfcAppendContext, where new members and names wait until FinishBodies hands them over, so that
 * must run last.
 */
#include "QeTranslator/graph/lower/SfcLowering.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/IlOperandResolver.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "QeTranslator/st/StCompiler.h"

namespace graph {

namespace {

// The numbers go out with the letter S. SFC_GENERIC serves several cases that have no number of
// their own, such as a step name used twice or code nested too deep.
enum : int {
    SFC_GENERIC = 1537,
    SFC_NO_INITIAL = 1538,
    SFC_NO_OUTPUT = 1539,
    SFC_STEP_NOT_TO_TRANSITION = 1540,
    SFC_TRANSITION_NOT_TO_STEP = 1541,
    SFC_TRANSITION_EXPECTED = 1542,
    SFC_STEP_EXPECTED = 1543,
    SFC_NO_ACTION_CODE = 1544,
    SFC_NO_CONDITION_CODE = 1545,
    SFC_UNKNOWN_TRANSITION = 1546,
    SFC_BAD_JUMP = 1547,
    SFC_ACTION_TWICE = 1548,
    SFC_UNCONNECTED = 1549,
};

// The ST compiler leaves this variable in the POU when the code uses WAITING; CompileInto looks
// for it after the compile and refuses the body.
const wchar_t* const WaitStateName = L"$$wait";

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Prefixes compare without case: names are upper-cased without the case rule.
bool HasPrefix(const std::wstring& name, std::wstring_view prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(name[i]) != std::towupper(prefix[i]))
            return false;
    return true;
}

bool IsInOutCell(const std::wstring& name)
{
    return HasPrefix(name, L"$$cell");
}

// "$$" members that the compilers make for a body and that the SFC compiler takes over. In-out cells stay
// where they are: other POUs' code refers to them.
bool IsBodyMember(const std::wstring& name)
{
    // The "$$" must match exactly, while the two exceptions match in upper or lower case:
    // "$$cell1" and "$$CELL1" are both left alone, as are names with the chart's own hidden
    // prefix.
    return StartsWith(name, L"$$") && !HasPrefix(name, SFCHiddenPrefix) && !IsInOutCell(name);
}

// Forwards the messages of a body's compile to the build's list, pointing them at the code object and
// its path (or at the chart element that holds the body).
class CForwardErrors : public CPlcErrors {
public:
    explicit CForwardErrors(CPlcErrors* target) : m_target(target) {}
    // The body compiling now; answers the one before (bodies nest).
    const CodeBody* SetBody(const CodeBody* body)
    {
        const CodeBody* before = m_body;
        m_body = body;
        return before;
    }
    using CPlcErrors::AddError;
    using CPlcErrors::AddWarning;
    void AddError(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text) override
    {
        // The count rises before the target is looked at, so AppendCodeBody can tell that a body
        // failed even when there is no list to report to. Warnings are not counted.
        ++m_count;
        if (m_target) {
            CSourceRef moved = Move(ref);
            m_target->AddError(number, letter, &moved, text);
        }
    }
    void AddWarning(int number, wchar_t letter, const CSourceRef* ref, const wchar_t* text) override
    {
        if (m_target) {
            CSourceRef moved = Move(ref);
            m_target->AddWarning(number, letter, &moved, text);
        }
    }
    void AddGenericMsg(const std::wstring& text, const CSourceRef* ref) override
    {
        ++m_count;
        if (m_target) {
            CSourceRef moved = Move(ref);
            m_target->AddGenericMsg(text, &moved);
        }
    }
    int NumErrors() const override { return m_count; }
    int Count() const { return m_count; }

private:
    // A null ref gives an empty one. A path with a slash, such as "Main/Act1", was set by a deeper
    // level and stays; "Main" or an empty path is replaced by the path of the running body, and
    // the object too if the body has one. Outside a body nothing is changed.
    CSourceRef Move(const CSourceRef* ref) const
    {
        CSourceRef moved = ref ? *ref : CSourceRef();
        // Messages of a deeper chart's own elements name their place already.
        if (m_body && moved.GetPathName().find(L'/') == std::wstring::npos) {
            moved.SetPathName(m_body->path);
            if (m_body->object)
                moved.SetObject(m_body->object);
        }
        return moved;
    }
    CPlcErrors* m_target;
    const CodeBody* m_body = nullptr;
    int m_count = 0;
};

} // namespace

// The compilers of one POU's bodies, made once: building a compiler (its parser tables) costs more than
// compiling a small body.
struct CSfcBodyTools {
    // il and st report through errors, which relies on the running body set by SetBody.
    // expressions reports to the build's list directly, as AppendExpression hands it a reference
    // that already names the element.
    explicit CSfcBodyTools(const SfcBuild& build)
        : errors(build.errors), il(&errors, build.module, build.project), st(&errors, build.module, build.project),
          expressions(build.errors, build.module, build.project)
    {
        st.SetWaitExtension(true); // so that WAITING is recognised, and refused
    }
    CForwardErrors errors;
    CIlCompiler il;
    CStCompiler st;
    CStCompiler expressions; // condition expressions: their messages are the chart's own
};

namespace {

// Built on first use and kept in the context, so nested charts share the one set.
CSfcBodyTools& Tools(SfcAppendContext& context)
{
    if (!context.tools)
        context.tools = std::make_shared<CSfcBodyTools>(context.build);
    return *context.tools;
}

// Declared ahead because the calls form a circle: CompileInto, CompileChart, CChart::Code,
// AppendCodeBody, and CompileInto again for the code of the nested chart.
bool CompileChart(SfcAppendContext& context, const std::wstring& text, const std::wstring& path, CPlcProgram* codeOwner,
                  CPlcObject* errorObject, int depth);
bool AppendExpression(SfcAppendContext& context, const std::wstring& expression, CPlcVar* target, const CSourceRef& ref,
                      const std::wstring& path);

// Compiles the body into the POU's (empty) lists through the compiler of its language.
bool CompileInto(SfcAppendContext& context, const CodeBody& body, CPlcErrors* errors)
{
    // AppendIsolated has moved the chart's own instructions and labels away before this runs, so a
    // compiler that clears the POU's lists cannot lose them.
    CPlcProgram& pou = context.pou;
    const SfcBuild& build = context.build;
    switch (body.language) {
    case TYSRC_IL:
        return Tools(context).il.CompileText(&pou, body.text);
    case TYSRC_ST: {
        bool ok = Tools(context).st.CompileText(&pou, body.text);
        if (CPlcVar* wait = pou.FindVariable(WaitStateName)) {
            pou.RemoveVariable(wait);
            CSourceRef ref;
            ref.SetObject(body.object);
            errors->AddError(SFC_GENERIC, L'S', &ref, L"WAITING in SFC code");
            return false;
        }
        return ok;
    }
    case TYSRC_SFC:
        // A chart hands its own depth to its bodies, and SFC code runs one deeper: the POU's chart
        // is 0, SFC in one of its actions is 1. No chart gets past SFCMaxCompileDepth, which
        // bounds the recursion.
        if (body.depth >= SFCMaxCompileDepth) {
            CSourceRef ref;
            errors->AddError(SFC_GENERIC, L'S', &ref, L"SFC code nested too deep");
            return false;
        }
        return CompileChart(context, body.text, body.path, dynamic_cast<CPlcProgram*>(body.object), body.object,
                            body.depth + 1);
    case TYSRC_EXTERNAL: // language not chosen yet: no code
        return true;
    case TYSRC_FBD:
    case TYSRC_LD:
    case TYSRC_LD2: {
        auto compiler = CPlcModulePreprocessor::FindBodyCompiler(body.language);
        if (!compiler) {
            CSourceRef ref;
            errors->AddError(SFC_GENERIC, L'S', &ref, L"no compiler for the language of the code");
            return false;
        }
        // The graphic compilers compile a POU's own body: the code stands in for it while they run.
        std::wstring text = pou.GetSourceText();
        int language = pou.GetLanguage();
        pou.SetSourceText(body.text);
        pou.SetLanguage(body.language);
        bool ok = compiler(&pou, build.module, build.project, errors);
        // Text and language are put back whether or not the compile worked; until then the POU
        // passes for the body.
        pou.SetSourceText(text);
        pou.SetLanguage(language);
        return ok;
    }
    default: {
        CSourceRef ref;
        errors->AddError(SFC_GENERIC, L'S', &ref, L"code without a body of its own");
        return false;
    }
    }
}

// ---------------------------------------------------------------- the chart

// Resolves condition variables with messages at the chart element.
class CElementResolver : public CIlOperandResolver {
public:
    // ref has to be set before a lookup, as MakeRef ignores the line it is given and answers ref.
    CElementResolver(CIlCompiler& il, CPlcProgram* pou) : CIlOperandResolver(il, pou) {}
    CSourceRef ref;

protected:
    CSourceRef MakeRef(int) const override { return ref; }
};

// One way for a transition to fire: when the steps in from are active and the condition holds,
// those leave and the steps in to enter. An alternative divergence from A to B and C makes two
// branches, A to B and A to C; a simultaneous one makes a single branch with B and C in to.
struct Branch {
    std::vector<CPlcSFCAction*> from;
    std::vector<CPlcSFCAction*> to;
    const CPlcSFCCondition* condition = nullptr;
    std::wstring pin; // the pin that holds the condition
    // Written while the conditions are evaluated and read by both firing passes.
    CPlcVar* fire = nullptr;
    // Set when the branch fires; the chart's code has no reset for it. Null for a TRUE or FALSE
    // condition.
    CPlcVar* latch = nullptr;
    // Null when the condition is a variable or a constant, which Condition loads directly.
    CPlcVar* result = nullptr; // variable, expression or code result
};

struct Transition {
    CPlcSFCTransition* object;
    std::uint32_t network;
    std::vector<Branch> branches;
    bool alternative = false; // left branch first, one fires
    int line = 0;
};

struct Step {
    CPlcSFCAction* object;
    std::uint32_t network;
    CPlcVar* active = nullptr;
    CPlcVar* latch = nullptr;
    CPlcVar* fresh = nullptr; // activated, P action not run yet
    CPlcProgram* actionN = nullptr;
    CPlcProgram* actionP = nullptr;
    int line = 0;
};

// Turns one parsed chart into instructions at the end of the POU's list. Compile runs the stages
// in a fixed order and stops after one that had errors, because the later ones use what the
// earlier ones established: Emit, for instance, takes it for granted that a branch has a condition
// and that its steps can be found by name.
class CChart {
public:
    // m_il serves the resolver alone; it is declared before m_resolver so that it is built when
    // the resolver gets it. It reports to the build's list, not through CForwardErrors.
    CChart(SfcAppendContext& context, const std::wstring& path, CPlcObject* errorObject, int depth)
        : m_context(context), m_pou(context.pou), m_path(path), m_errorObject(errorObject), m_depth(depth),
          m_il(context.build.errors, context.build.module, context.build.project), m_resolver(m_il, &context.pou)
    {}

    bool Compile(CPlcSFCParsingResult& result)
    {
        m_result = &result;
        // The number goes into the hidden names, which keeps the flags of a nested chart apart
        // from those of the chart around it.
        m_chart = m_context.charts++;
        CPlcSFCCode* code = result.GetSFCCode();
        for (std::size_t n = 0; n < code->GetNetworks().GetCount(); ++n)
            Collect(*code->GetNetwork(n));
        if (m_errors > 0)
            return false;
        Check();
        if (m_errors > 0)
            return false;
        if (m_steps.empty())
            return true; // nothing to run
        Members();
        if (m_errors > 0)
            return false;
        Emit();
        return m_errors == 0;
    }

private:
    // ---- reading the chart ----

    void Error(int number, std::uint32_t network, const std::wstring& identity, const std::wstring& text)
    {
        ++m_errors;
        if (!m_context.build.errors)
            return;
        CSourceRef ref = ElementRef(network, identity, 0);
        m_context.build.errors->AddError(number, L'S', &ref, text);
    }

    CSourceRef ElementRef(std::uint32_t network, const std::wstring& identity, int line) const
    {
        CSourceRef ref;
        ref.SetSourceName(m_pou.GetName());
        ref.SetPathName(m_path);
        ref.SetObject(m_errorObject);
        ref.SetLine(line);
        ref.SetCodeRef(CPPlcPragma::MkPragmaGraphDescFromInt(int(network)) + identity, true);
        return ref;
    }

    // Step and code names are put through the case rule before they are compared or used as keys;
    // a lookup with the raw text could miss.
    static std::wstring Name(const std::wstring& text) { return CPlcObject::CaseTransformString(text); }

    // An action (or transition) code object by name.
    CPlcProgram* FindCode(bool transition, const std::wstring& name)
    {
        // Index 0 holds actions and 1 transitions. An index is filled on the first lookup, and of
        // two equal names the first stays.
        std::map<std::wstring, CPlcProgram*>& index = m_codes[transition ? 1 : 0];
        if (index.empty())
            for (CPlcObject* o : transition ? m_result->GetTransitions() : m_result->GetActions())
                index.emplace(Name(o->GetName()), static_cast<CPlcProgram*>(o));
        auto it = index.find(Name(name));
        return it == index.end() ? nullptr : it->second;
    }

    // The other end of the wire on an object's pin; null when the pin has none.
    struct End {
        CPlcSFCObject* object = nullptr;
        bool inputPin = false;
        bool valid = false;
    };
    // Works from either end, as Collect enters a wire under both of its pins.
    End Peer(CPlcSFCObject* object, const CPlcSFCPin* pin) const
    {
        auto it = m_wires.find({object, pin->GetPinName()});
        return it == m_wires.end() ? End() : it->second;
    }

    void Collect(CPlcSFCNetwork& network)
    {
        std::uint32_t number = network.GetNumber();
        // Wire ends by the identity of their object (one index rather than a search per end).
        std::unordered_map<std::wstring, CPlcSFCObject*> objects;
        for (const CPlcObjList* list : {&network.GetSteps(), &network.GetTransitions(), &network.GetJumps()})
            for (CPlcObject* o : *list)
                objects.emplace(static_cast<CPlcSFCObject*>(o)->GetIdentity(), static_cast<CPlcSFCObject*>(o));
        auto find = [&objects](const std::wstring& identity) {
            auto it = objects.find(identity);
            return it == objects.end() ? nullptr : it->second;
        };
        for (CPlcObject* o : network.GetConnections()) {
            auto* wire = static_cast<CPlcSFCConnection*>(o);
            const CPlcSFCConnection::End& from = wire->GetSource();
            const CPlcSFCConnection::End& to = wire->GetDestination();
            CPlcSFCObject* source = find(from.reference);
            CPlcSFCObject* destination = find(to.reference);
            // Both ends must be objects of this network, and the wire must run from an end of kind
            // 2 to one of kind 1. Otherwise it is reported, at the source if that was found, and
            // left out of m_wires.
            if (!source || !destination || from.kind != 2 || to.kind != 1) {
                Error(SFC_GENERIC, number, source ? from.reference : to.reference,
                      L"invalid connection " + std::to_wstring(wire->GetNumber()));
                continue;
            }
            m_wires[{source, from.name}] = End{destination, true, true};
            m_wires[{destination, to.name}] = End{source, false, true};
        }
        for (CPlcObject* o : network.GetSteps()) {
            auto* step = static_cast<CPlcSFCAction*>(o);
            m_steps.push_back(Step{step, number});
            // The index covers the networks of the whole chart, so a name has to be unique across
            // them, and a jump can reach a step of another network. It stores positions, not
            // pointers, because m_steps still grows.
            std::wstring name = Name(step->GetObjectName());
            if (name.empty() || !m_stepsByName.emplace(name, m_steps.size() - 1).second)
                Error(SFC_GENERIC, number, step->GetIdentity(), L"step name used twice: " + step->GetObjectName());
        }
        for (CPlcObject* o : network.GetTransitions())
            m_transitions.push_back(Transition{static_cast<CPlcSFCTransition*>(o), number, {}});
        for (CPlcObject* o : network.GetJumps())
            m_jumps.emplace_back(static_cast<CPlcSFCJump*>(o), number);
    }

    bool Wired(CPlcSFCObject* object) const
    {
        for (const CPlcObjList* pins : {&object->GetInputs(), &object->GetOutputs()})
            for (CPlcObject* p : *pins)
                if (Peer(object, static_cast<CPlcSFCPin*>(p)).valid)
                    return true;
        return false;
    }

    // A jump stands for the step it names, so a transition wired to a jump enters that step. Null
    // for an unwired end, a transition or an unknown target.
    CPlcSFCAction* StepAt(const End& end) const
    {
        if (!end.valid)
            return nullptr;
        if (end.object->GetType() == FBDOBJ_SFCACTION)
            return static_cast<CPlcSFCAction*>(end.object);
        if (end.object->GetType() == FBDOBJ_SFCJUMP) {
            auto it = m_stepsByName.find(Name(static_cast<CPlcSFCJump*>(end.object)->GetTarget()));
            return it == m_stepsByName.end() ? nullptr : m_steps[it->second].object;
        }
        return nullptr;
    }

    // at() throws for an unknown name. Collect has entered the chart's steps, and an empty or
    // repeated name stops the compile, so the steps held in branches are found.
    std::size_t IndexOf(const CPlcSFCAction* step) const { return m_stepsByName.at(Name(step->GetObjectName())); }

    static std::vector<const CPlcSFCPin*> ByColumn(const CPlcObjList& pins)
    {
        std::vector<const CPlcSFCPin*> sorted;
        for (CPlcObject* p : pins)
            sorted.push_back(static_cast<const CPlcSFCPin*>(p));
        // Pins in the same column keep their order. The order matters in an alternative
        // divergence, where the leftmost branch is tried first.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CPlcSFCPin* a, const CPlcSFCPin* b) { return a->GetColumn() < b->GetColumn(); });
        return sorted;
    }

    static const CPlcSFCCondition* FirstCondition(const CPlcSFCPin* pin)
    {
        return pin->GetConditions().empty() ? nullptr : pin->GetConditions().front().get();
    }

    void Check()
    {
        bool initial = false;
        // An action may be used once in the chart: its labels are named for its path, and a second
        // copy would bring the same names again.
        std::map<std::wstring, std::wstring> actionUsers; // code name -> step
        for (Step& s : m_steps) {
            CPlcSFCAction* step = s.object;
            initial = initial || step->IsInitial();
            std::wstring id = step->GetIdentity();
            // A lone initial step is a complete chart and needs no wires. For another unwired step
            // one message is enough, so the checks below are skipped.
            if (!Wired(step) && !(step->IsInitial() && m_steps.size() == 1)) {
                Error(SFC_UNCONNECTED, s.network, id, step->GetObjectName());
                continue;
            }
            for (CPlcObject* p : step->GetOutputs()) {
                End peer = Peer(step, static_cast<CPlcSFCPin*>(p));
                if (!peer.valid && m_steps.size() > 1)
                    Error(SFC_NO_OUTPUT, s.network, id, step->GetObjectName());
                else if (peer.valid && peer.object->GetType() != FBDOBJ_SFCTRANSITION)
                    Error(SFC_STEP_NOT_TO_TRANSITION, s.network, id, step->GetObjectName());
            }
            // One fed input is enough; an initial step may do without, since the first call
            // activates it.
            bool fed = false;
            for (CPlcObject* p : step->GetInputs())
                fed = fed || Peer(step, static_cast<CPlcSFCPin*>(p)).valid;
            if (!fed && !step->IsInitial())
                Error(SFC_TRANSITION_EXPECTED, s.network, id, step->GetObjectName());
            for (auto [name, code] : {std::pair{step->GetActionN(), &s.actionN}, {step->GetActionP(), &s.actionP}}) {
                if (name.empty())
                    continue;
                *code = FindCode(false, name);
                if (!*code)
                    Error(SFC_NO_ACTION_CODE, s.network, id, name);
                else if (!actionUsers.emplace(Name(name), step->GetObjectName()).second)
                    Error(SFC_ACTION_TWICE, s.network, id, name + L" (" + actionUsers[Name(name)] + L")");
            }
        }
        if (!initial && !m_steps.empty())
            Error(SFC_NO_INITIAL, m_steps.front().network, m_steps.front().object->GetIdentity(), L"");
        // The target must exist in the chart; the wiring is looked at only if it does, so a jump
        // gives at most one message here.
        for (auto& [jump, network] : m_jumps) {
            if (m_stepsByName.find(Name(jump->GetTarget())) == m_stepsByName.end())
                Error(SFC_BAD_JUMP, network, jump->GetIdentity(), jump->GetTarget());
            else if (!Wired(jump))
                Error(SFC_UNCONNECTED, network, jump->GetIdentity(), jump->GetTarget());
        }
        for (Transition& t : m_transitions)
            CheckTransition(t);
    }

    void CheckTransition(Transition& t)
    {
        CPlcSFCTransition* tr = t.object;
        std::wstring id = tr->GetIdentity();
        if (!Wired(tr)) {
            Error(SFC_UNCONNECTED, t.network, id, tr->GetObjectName());
            return;
        }
        int before = m_errors;
        std::vector<const CPlcSFCPin*> inputs = ByColumn(tr->GetInputs()), outputs = ByColumn(tr->GetOutputs());
        std::vector<CPlcSFCAction*> from, to;
        for (const CPlcSFCPin* pin : inputs) {
            End peer = Peer(tr, pin);
            if (!peer.valid || peer.object->GetType() != FBDOBJ_SFCACTION)
                Error(SFC_STEP_EXPECTED, t.network, id, pin->GetPinName());
            else
                from.push_back(static_cast<CPlcSFCAction*>(peer.object));
        }
        for (const CPlcSFCPin* pin : outputs) {
            End peer = Peer(tr, pin);
            if (!peer.valid)
                Error(SFC_NO_OUTPUT, t.network, id, pin->GetPinName());
            else if (peer.object->GetType() == FBDOBJ_SFCTRANSITION)
                Error(SFC_TRANSITION_NOT_TO_STEP, t.network, id, pin->GetPinName());
            else if (CPlcSFCAction* step = StepAt(peer))
                to.push_back(step);
            else
                ++m_errors; // a jump to no step: reported with the jump
        }
        // Past this point from matches inputs and to matches outputs one for one, so index k
        // stands for the same pin in both. The branches built below depend on that.
        if (m_errors > before)
            return;
        SFCBranchKind kind = tr->GetBranchKind();
        auto unknown = [&](const std::wstring& text) { Error(SFC_UNKNOWN_TRANSITION, t.network, id, text); };
        if (from.empty() || to.empty())
            return unknown(tr->GetObjectName());
        switch (kind) {
        case SFCBranchKind::AlternativeDivergence:
            // The conditions sit on the outputs: each output pin makes a branch from the same
            // single step.
            if (from.size() != 1)
                return unknown(L"alternative divergence with several inputs");
            t.alternative = true;
            for (std::size_t k = 0; k < outputs.size(); ++k)
                t.branches.push_back(Branch{from, {to[k]}, FirstCondition(outputs[k]), outputs[k]->GetPinName()});
            break;
        case SFCBranchKind::AlternativeConvergence:
            if (to.size() != 1)
                return unknown(L"alternative convergence with several outputs");
            // Each input step has its own condition on its pin and leads to the same step. The
            // transition is not marked alternative, so with two active steps both branches can
            // fire in one call.
            for (std::size_t k = 0; k < inputs.size(); ++k)
                t.branches.push_back(Branch{{from[k]}, to, FirstCondition(inputs[k]), inputs[k]->GetPinName()});
            break;
        case SFCBranchKind::Simple:
        case SFCBranchKind::SimultaneousDivergence:
        case SFCBranchKind::SimultaneousConvergence: {
            // One branch for the whole transition: a simultaneous divergence may have several
            // steps in to, a simultaneous convergence several in from, and a simple transition has
            // one of each.
            if ((kind == SFCBranchKind::Simple && (from.size() != 1 || to.size() != 1)) ||
                (kind == SFCBranchKind::SimultaneousDivergence && from.size() != 1) ||
                (kind == SFCBranchKind::SimultaneousConvergence && to.size() != 1))
                return unknown(L"pins that do not fit the branch kind");
            Branch b{from, to, nullptr, {}};
            // The first condition found counts, inputs before outputs and left before right.
            for (const auto* pins : {&inputs, &outputs})
                for (const CPlcSFCPin* pin : *pins)
                    if (!b.condition && FirstCondition(pin)) {
                        b.condition = FirstCondition(pin);
                        b.pin = pin->GetPinName();
                    }
            t.branches.push_back(b);
            break;
        }
        default:
            return unknown(L"branch kind " + std::to_wstring(int(kind)));
        }
        // Members and Condition read b.condition without a test, so a branch without one must not
        // get past here.
        for (Branch& b : t.branches) {
            if (!b.condition || b.condition->text.empty())
                return unknown(L"condition missing");
            if (b.condition->code && !FindCode(true, b.condition->text))
                Error(SFC_NO_CONDITION_CODE, t.network, id, b.condition->text);
        }
    }

    // ---- members ----

    // A BOOL member of the POU. Only those that code names (visible: the control flags and the results of
    // transition code and condition expressions) join the POU at once; the others join when the chart is
    // done, so that the compiles of the bodies meet a short list.
    CPlcVar* Member(const std::wstring& name, bool hidden, bool visible = false)
    {
        // A name asked for twice gives the same variable, for instance the latch of two
        // transitions that wait for the same variable.
        auto known = m_context.members.find(name);
        if (known != m_context.members.end())
            return known->second;
        // A variable that the POU has under this name already is used as it is if it is a single
        // BOOL; an array or another type is an error.
        if (CPlcVar* var = m_pou.FindVariable(name)) {
            if (var->GetTypeClass() == TYVAR_BOOL && !var->IsArray())
                return var;
            ++m_errors;
            if (m_context.build.errors) {
                CSourceRef ref = ElementRef(m_steps.front().network, L"", 0);
                m_context.build.errors->AddError(SFC_GENERIC, L'S', &ref, name + L": declared, and no BOOL");
            }
            return nullptr;
        }
        auto* var = new CPlcVar(name, L"BOOL");
        if (visible) {
            if (!m_pou.AddVariable(var, PLCVARLIST_INTERNAL)) {
                delete var;
                return nullptr;
            }
        } else {
            // Held by the context until FinishBodies gives it to the POU.
            m_context.deferredMembers.emplace_back(var, hidden);
        }
        m_context.members.emplace(name, var);
        return var;
    }

    std::wstring Hidden(const std::wstring& what) const
    {
        return Name(std::wstring(SFCHiddenPrefix) + std::to_wstring(m_chart) + L"_" + what);
    }

    static std::wstring ConditionKind(const CPlcSFCCondition& c)
    {
        // TRUE and FALSE win over the code and expression flags, however their letters are cased.
        std::wstring upper = CPlcObject::CaseTransformString(c.text);
        CPlcObject::ToUpperAscii(upper);
        if (upper == L"TRUE" || upper == L"FALSE")
            return upper;
        if (c.code)
            return L"code";
        if (c.expression)
            return L"expression";
        return L"variable";
    }

    void Members()
    {
        m_active = Member(SFCGet_ActiveScheme_VarName(m_path), false);
        m_init = Member(Hidden(L"init"), true);
        // Only the POU's own chart answers to reset and hold, and only when the build asks for the
        // flags. Both are requested together, which is why Emit uses m_reset after testing just
        // m_hold.
        if (m_depth == 0 && m_context.build.controlFlags != 0) {
            m_reset = Member(SFCResetFlagName, false, true);
            m_hold = Member(SFCHoldFlagName, false, true);
        }
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            Step& s = m_steps[i];
            std::wstring name = Name(s.object->GetObjectName());
            s.active = Member(SFCGet_ActionN_VarName(m_path, name), false);
            s.latch = Member(SFCGet_Action_DebugVarName(m_path, name), false);
            // The flag is made only for steps with a P action; the others keep a null pointer,
            // which Emit tests.
            if (s.actionP)
                s.fresh = Member(Hidden(L"p" + std::to_wstring(i)), true);
        }
        for (std::size_t j = 0; j < m_transitions.size(); ++j) {
            Transition& t = m_transitions[j];
            std::wstring trName = Name(t.object->GetObjectName());
            for (std::size_t k = 0; k < t.branches.size(); ++k) {
                Branch& b = t.branches[k];
                b.fire = Member(Hidden(L"t" + std::to_wstring(j) + L"_" + std::to_wstring(k)), true);
                std::wstring kind = ConditionKind(*b.condition);
                std::wstring cond = Name(b.condition->text);
                if (kind == L"expression") {
                    b.result = Member(SFCGet_Expr_VarName(m_path, trName, Name(b.pin)), false);
                    b.latch = Member(SFCGet_Expr_DebugVarName(m_path, trName, Name(b.pin)), false);
                } else if (kind == L"code") {
                    // The code's result: a BOOL of the transition's name in the POU's data.
                    b.result = Member(cond, false, true);
                    b.latch = Member(SFCGet_Transition_DebugVarName(m_path, cond), false);
                } else if (kind == L"variable") {
                    b.latch = Member(SFCGet_Transition_DebugVarName(m_path, cond), false);
                }
            }
        }
    }

    // ---- emitting ----

    void Position(std::uint32_t network, const std::wstring& identity, int line)
    {
        m_ref = ElementRef(network, identity, line);
        m_ref.SetObject(&m_pou);
        // Waits for the next Op, which gives it to one instruction and clears it, so an element is
        // announced once.
        m_pragma = CPPlcPragma::MkPragmaGraphDescFromInt(int(network)) + identity;
        m_line = line;
    }

    // name is the mnemonic for the text; negate and conditional have to say the same as its
    // letters, as with JMPCN, where both are set.
    CPlcInstr* Op(const wchar_t* name, int code, CPlcObject* operand, bool negate = false, bool conditional = false)
    {
        auto* instr = new CPlcInstr(name, code, negate, conditional);
        instr->SetSourceRef(m_ref);
        instr->SetPOU(&m_pou);
        instr->SetOwner(&m_pou);
        if (!m_pragma.empty()) {
            instr->SetPragma(m_pragma);
            m_pragma.clear();
        }
        if (operand)
            instr->AddOperand(new CPlcOprRef(operand, operand->GetName()));
        // The text is built from the operands, so this must follow AddOperand; Condition adds its
        // operand later and builds the text again.
        instr->SetText(instr->ToILText());
        m_pou.GetInstrList().AddTail(instr);
        return instr;
    }
    void Ld(CPlcObject* var, bool negate = false) { Op(negate ? L"LDN" : L"LD", OPT_LD, var, negate); }
    void St(CPlcObject* var) { Op(L"ST", OPT_ST, var); }
    void Set(CPlcObject* var) { Op(L"S", OPT_S, var); }
    void Reset(CPlcObject* var) { Op(L"R", OPT_R, var); }
    void And(CPlcObject* var) { Op(L"AND", OPT_AND, var); }
    void Jump(CPlcLabel* label, bool conditional = false, bool negate = false)
    {
        Op(conditional ? (negate ? L"JMPCN" : L"JMPC") : L"JMP", OPT_JMP, label, negate, conditional);
    }

    CPlcLabel* NewLabel(const std::wstring& name = {})
    {
        // A label without a given name gets a numbered hidden one. It is in the POU's list from
        // here on, but has no position until Place.
        auto* label = new CPlcLabel(name.empty() ? Hidden(L"L" + std::to_wstring(++m_labels)) : name);
        label->SetOwner(&m_pou);
        m_pou.GetLabelList().AddTail(label);
        return label;
    }
    void Place(CPlcLabel* label)
    {
        // The label stands in front of the next instruction emitted, or behind the last one if
        // none follows. In a nested chart the count starts from an empty list, and AppendIsolated
        // shifts it afterwards.
        label->SetInstrIndex(int(m_pou.GetInstrList().GetCount()));
        label->SetLine(m_line);
    }

    CPlcVar* Constant(const wchar_t* text)
    {
        bool failed = false;
        return m_resolver.Literal(text, 0, failed);
    }

    // Appends a code object of the chart; false on errors.
    bool Code(CPlcProgram* code)
    {
        CodeBody body;
        body.language = code->GetLanguage();
        body.text = code->GetSourceText();
        // Paths grow by one name per level, for example Main/Act1/Sub; a slash in a path thus
        // marks something inside a chart.
        body.path = m_path + L"/" + Name(code->GetName());
        body.object = code;
        body.depth = m_depth;
        if (code->GetModuleName().empty())
            code->SetModuleName(m_pou.GetModuleName());
        bool ok = AppendCodeBody(m_context, body);
        m_errors += ok ? 0 : 1;
        return ok;
    }

    void Emit()
    {
        CPlcVar* on = Constant(L"TRUE");
        CPlcVar* off = Constant(L"FALSE");
        if (!on || !off) {
            ++m_errors;
            return;
        }
        int line = 0;
        // The chart: first call (or reset) to the initial steps, then the active-scheme flag.
        Position(m_steps.front().network, L"", line++);
        CPlcLabel* start = NewLabel();
        CPlcLabel* run = NewLabel();
        // On the first call m_init is FALSE and the code falls into start; later calls jump to
        // run. While reset is TRUE, start is entered in each call.
        if (m_reset) {
            Ld(m_reset);
            Jump(start, true);
        }
        Ld(m_init);
        Jump(run, true);
        Place(start);
        // S and R act only on a TRUE accumulator and leave it as it is, so this one load serves
        // the whole run of them.
        Ld(on);
        // The steps are cleared before the initial ones are set, because a reset can come while
        // other steps are active.
        for (Step& s : m_steps) {
            Reset(s.active);
            if (s.fresh)
                Reset(s.fresh);
        }
        for (Step& s : m_steps)
            if (s.object->IsInitial()) {
                Set(s.active);
                if (s.fresh)
                    Set(s.fresh);
            }
        Set(m_init);
        Place(run);
        Ld(on);
        St(m_active);

        // Actions of the steps active at the start of the call.
        for (Step& s : m_steps) {
            s.line = line++;
            Position(s.network, s.object->GetIdentity(), s.line);
            auto* act = NewLabel(s.object->GetIdentity());
            Place(act);
            CPlcLabel* skip = NewLabel();
            Ld(s.active);
            // JMPCN leaves the accumulator TRUE when it does not jump, so the latch can be set
            // without another load. That is done before the action code, which may leave some
            // other value there.
            Jump(skip, true, true);
            Set(s.latch);
            if (s.actionN)
                Code(s.actionN);
            // The P action runs once per activation: fresh is set when the step is entered and
            // reset here, before the code, while the accumulator is still TRUE.
            if (s.actionP) {
                CPlcLabel* done = NewLabel();
                Ld(s.fresh);
                Jump(done, true, true);
                Reset(s.fresh);
                Code(s.actionP);
                Place(done);
            }
            Place(skip);
        }

        // Transitions whose preceding steps are all active: their conditions give the fire flags.
        CPlcLabel* end = NewLabel();
        for (Transition& t : m_transitions) {
            t.line = line++;
            Position(t.network, t.object->GetIdentity(), t.line);
            auto* tr = NewLabel(t.object->GetIdentity());
            Place(tr);
            // The test stands in front of the first transition and jumps behind the firing passes,
            // so fire flags left from an earlier call are not acted on.
            if (&t == &m_transitions.front() && m_hold) {
                // While held or reset, no transition fires.
                Ld(m_hold);
                Op(L"OR", OPT_OR, m_reset);
                Jump(end, true);
            }
            // For the steps A and B this gives LD A, AND B on their active flags.
            auto guard = [&](const Branch& b) {
                Ld(m_steps[IndexOf(b.from.front())].active);
                for (std::size_t i = 1; i < b.from.size(); ++i)
                    And(m_steps[IndexOf(b.from[i])].active);
            };
            CPlcLabel* next = NewLabel();
            if (t.alternative) {
                // One step before every branch; the left branch that fires wins.
                Ld(off);
                // The flags keep their values between calls, and the jumps below pass over some of
                // the stores; without this clearing an old TRUE would fire again.
                for (Branch& b : t.branches)
                    St(b.fire);
                guard(t.branches.front());
                Jump(next, true, true);
                for (Branch& b : t.branches) {
                    // With the conditions FALSE, TRUE, TRUE the second flag is stored TRUE and the
                    // jump leaves; the third condition is not evaluated and its flag stays FALSE.
                    Condition(t, b, on, off);
                    St(b.fire);
                    Jump(next, true);
                }
            } else {
                // The fire flag is the guard until the condition decides.
                for (Branch& b : t.branches) {
                    CPlcLabel* notThis = &b == &t.branches.back() ? next : NewLabel();
                    guard(b);
                    // If the guard is FALSE, that FALSE is stored and the condition is jumped
                    // over, so condition code runs only while the steps before it are active. The
                    // branches are judged independently of each other here.
                    St(b.fire);
                    Jump(notThis, true, true);
                    Condition(t, b, on, off);
                    St(b.fire);
                    if (notThis != next)
                        Place(notThis);
                }
            }
            Place(next);
        }

        // Firing: the steps before leave, then the steps after enter, so that a step left and entered in
        // the same call stays active.
        for (bool enter : {false, true})
            for (Transition& t : m_transitions) {
                // The guards were read before the active flags change here, so a step entered now
                // can be left in the next call at the earliest.
                Position(t.network, t.object->GetIdentity(), t.line);
                m_pragma.clear();
                for (Branch& b : t.branches) {
                    CPlcLabel* skip = NewLabel();
                    Ld(b.fire);
                    Jump(skip, true, true);
                    if (!enter) {
                        for (CPlcSFCAction* step : b.from)
                            Reset(m_steps[IndexOf(step)].active);
                        if (b.latch)
                            Set(b.latch);
                    } else {
                        for (CPlcSFCAction* step : b.to) {
                            Set(m_steps[IndexOf(step)].active);
                            // Marks the step for its P action, which comes up in the next call.
                            if (CPlcVar* fresh = m_steps[IndexOf(step)].fresh)
                                Set(fresh);
                        }
                    }
                    Place(skip);
                }
            }
        Place(end);
    }

    // The branch's condition into the accumulator.
    void Condition(Transition& t, Branch& b, CPlcVar* on, CPlcVar* off)
    {
        std::wstring kind = ConditionKind(*b.condition);
        if (kind == L"TRUE" || kind == L"FALSE") {
            Ld(kind == L"TRUE" ? on : off);
            return;
        }
        if (kind == L"variable") {
            m_resolver.ref = ElementRef(t.network, t.object->GetIdentity(), t.line);
            m_resolver.ref.SetObject(&m_pou);
            // Owned here until release gives it to the instruction; an early return frees it.
            std::unique_ptr<CPlcOprRef> opr(m_resolver.Operand(b.condition->text, t.line));
            CPlcVar* var = opr ? opr->GetVar() : nullptr;
            if (!opr || !var) {
                ++m_errors;
                return;
            }
            if (var->GetTypeClass() != TYVAR_BOOL) {
                Error(SFC_GENERIC, t.network, t.object->GetIdentity(), b.condition->text + L": no BOOL condition");
                return;
            }
            CPlcInstr* load = Op(L"LD", OPT_LD, nullptr);
            load->AddOperand(opr.release());
            load->SetText(load->ToILText());
            return;
        }
        if (kind == L"expression") {
            // One ST expression stored into the condition's state; its code and messages are the transition's.
            CSourceRef ref = ElementRef(t.network, t.object->GetIdentity(), t.line);
            ref.SetObject(&m_pou);
            // The state joins the POU for the compile of the expression only (it may be the user's own).
            CPlcObjList& internals = m_pou.GetInternalVars();
            // A variable without an owner is one of the deferred members, which FinishBodies adds
            // later. It is lent to the POU so that the expression can store into it by name, and
            // then taken back. One that has an owner is in place already.
            const bool attach = !b.result->GetOwner();
            if (attach)
                internals.AddTail(b.result);
            if (!AppendExpression(m_context, b.condition->text, b.result, ref,
                                  m_path + L"/" + t.object->GetIdentity() + L"." + b.pin))
                ++m_errors;
            if (attach)
                internals.Detach(b.result);
        } else if (CPlcProgram* code = FindCode(true, b.condition->text)) {
            Code(code);
        }
        Position(t.network, t.object->GetIdentity(), t.line);
        m_pragma.clear();
        // The code has left its answer in this variable, not in the accumulator, so it is loaded
        // here for the caller.
        Ld(b.result);
    }

    SfcAppendContext& m_context;
    CPlcProgram& m_pou;
    std::wstring m_path;
    CPlcObject* m_errorObject;
    int m_depth;
    CIlCompiler m_il;
    CElementResolver m_resolver;
    CPlcSFCParsingResult* m_result = nullptr;
    int m_chart = 0;
    int m_errors = 0;
    int m_labels = 0;
    std::vector<Step> m_steps;
    std::map<std::wstring, std::size_t> m_stepsByName;
    std::vector<Transition> m_transitions;
    std::vector<std::pair<CPlcSFCJump*, std::uint32_t>> m_jumps;
    std::map<std::pair<CPlcSFCObject*, std::wstring>, End> m_wires;
    std::map<std::wstring, CPlcProgram*> m_codes[2];
    CPlcVar *m_active = nullptr, *m_init = nullptr, *m_reset = nullptr, *m_hold = nullptr;
    CSourceRef m_ref;
    std::wstring m_pragma;
    int m_line = 0;
};

bool CompileChart(SfcAppendContext& context, const std::wstring& text, const std::wstring& path, CPlcProgram* codeOwner,
                  CPlcObject* errorObject, int depth)
{
    int position = -1;
    std::wstring error;
    // The chart keeps raw pointers to the parsed steps, transitions and code objects, so result
    // has to live until Compile is done.
    std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(text, codeOwner, nullptr, &position, &error));
    if (!result) {
        if (context.build.errors) {
            CSourceRef ref;
            ref.SetSourceName(context.pou.GetName());
            ref.SetPathName(path);
            ref.SetObject(errorObject);
            context.build.errors->AddError(SFC_GENERIC, L'S', &ref,
                                           path + L": " + error + L" (" + std::to_wstring(position) + L")");
        }
        return false;
    }
    CChart chart(context, path, errorObject, depth);
    return chart.Compile(*result);
}

} // namespace

namespace {

// Compiles into the POU's lists while what is there stands aside, then appends the result: the body's
// labels are named for its path (once the chart is done), RET goes to the body's end, and its
// instructions carry the path. A condition expression keeps its temporaries in the POU for the next
// expression; the members a code body makes wait outside the POU until the chart is done.
bool AppendIsolated(SfcAppendContext& context, const CodeBody& body, bool expression,
                    const std::function<bool()>& compile)
{
    CPlcProgram& pou = context.pou;
    // Goes up with each body and into the names of its members, so two bodies that both made
    // "$$t1" end up with different names.
    int number = context.bodies++;
    CPlcObjList instrs = std::move(pou.GetInstrList());
    CPlcObjList labels = std::move(pou.GetLabelList());
    CPlcObjList& internals = pou.GetInternalVars();
    // Temporaries of expressions are kept out of sight of a code body, which could otherwise take
    // them for its own. aside lists just those that Detach removed, as a nested call may find them
    // gone already.
    std::vector<CPlcObject*> aside;
    if (!expression)
        for (CPlcObject* o : context.expressionTemps)
            if (internals.Detach(o))
                aside.push_back(o);
    const std::size_t before = internals.GetCount();

    bool ok = compile();

    // What the compile made: hidden members of the POU.
    std::vector<CPlcObject*> made;
    // New variables come at the end of the list, so what lies behind the old count was made by
    // this compile; min covers a list that got shorter. They are gathered before the loop below,
    // whose Detach shifts positions.
    for (std::size_t i = std::min(before, internals.GetCount()); i < internals.GetCount(); ++i)
        if (IsBodyMember(internals[i]->GetName()))
            made.push_back(internals[i]);
    for (CPlcObject* o : made) {
        if (expression) {
            context.expressionTemps.push_back(o);
            continue;
        }
        internals.Detach(o);
        if (!ok) {
            delete o;
            continue;
        }
        // For body 4, "$$t1" is to become the hidden prefix followed by b4_t1, as substr(2) drops
        // the "$$". The new name is just noted here.
        context.bodyMembers.push_back(o);
        context.renames.emplace_back(o, CPlcObject::CaseTransformString(std::wstring(SFCHiddenPrefix) + L"b" +
                                                                        std::to_wstring(number) + L"_" +
                                                                        o->GetName().substr(2)));
    }
    // The objects are held here while the POU gets its own lists back. If the compile failed they
    // are deleted below, and the instruction and label lists are as they were before.
    std::vector<CPlcObject*> code(pou.GetInstrList().begin(), pou.GetInstrList().end());
    std::vector<CPlcObject*> ownLabels(pou.GetLabelList().begin(), pou.GetLabelList().end());
    pou.GetInstrList().RemoveAll();
    pou.GetLabelList().RemoveAll();
    pou.GetInstrList() = std::move(instrs);
    pou.GetLabelList() = std::move(labels);
    for (CPlcObject* o : aside)
        internals.AddTail(o);
    if (!ok) {
        for (CPlcObject* o : code)
            delete o;
        for (CPlcObject* o : ownLabels)
            delete o;
        return false;
    }

    // Positions were counted from an empty list: with 40 instructions already there, a label at 3
    // moves to 43. A negative index belongs to a label that was not placed, and stays.
    int base = int(pou.GetInstrList().GetCount());
    CPlcLabel* end = nullptr;
    for (CPlcObject* o : ownLabels) {
        auto* label = static_cast<CPlcLabel*>(o);
        if (label->GetInstrIndex() >= 0)
            label->SetInstrIndex(label->GetInstrIndex() + base);
        // A label of a deeper body is named for that body already.
        if (context.renamedLabels.insert(label).second) {
            // Noted names are given in FinishBodies, so the end label of a deeper body may still
            // carry this name; the test above keeps it from being taken for the end of this one.
            if (label->GetName() == L"$$END")
                end = label;
            context.renames.emplace_back(label, body.path + L"/" + label->GetName());
        }
        pou.GetLabelList().AddTail(label);
    }
    // A body without an end label of its own gets one behind its last instruction, for RET to go
    // to.
    if (!end) {
        end = new CPlcLabel(body.path + L"/$$END");
        end->SetOwner(&pou);
        end->SetInstrIndex(base + int(code.size()));
        pou.GetLabelList().AddTail(end);
        context.renamedLabels.insert(end);
    }
    for (CPlcObject* o : code) {
        auto* instr = static_cast<CPlcInstr*>(o);
        // RETURN leaves only this code: it goes to the body's end.
        if (instr->GetOpCode() == OPT_RET) {
            // A deeper body's RET became a jump when that body was appended, so just this body's
            // own are turned here.
            instr->SetOpCode(OPT_JMP);
            instr->SetNoCode(false);
            instr->RemoveOperands();
            instr->AddOperand(new CPlcOprRef(end, end->GetName()));
        }
        // (A condition expression's code is its element's: it keeps the chart's reference.)
        if (!expression && instr->GetSourceRef().GetPathName().find(L'/') == std::wstring::npos)
            instr->SetSourcePathName(body.path);
        pou.GetInstrList().AddTail(instr);
    }
    return true;
}

} // namespace

bool AppendCodeBody(SfcAppendContext& context, const CodeBody& body)
{
    CForwardErrors& errors = Tools(context).errors;
    return AppendIsolated(context, body, false, [&] {
        const CodeBody* outer = errors.SetBody(&body);
        const int errorsBefore = errors.Count();
        // A compiler may report an error and still answer true; the count catches that.
        bool ok = CompileInto(context, body, &errors) && errors.Count() == errorsBefore;
        errors.SetBody(outer);
        return ok;
    });
}

namespace {

// One condition expression stored into target, its code and messages at the chart element (ref).
bool AppendExpression(SfcAppendContext& context, const std::wstring& expression, CPlcVar* target, const CSourceRef& ref,
                      const std::wstring& path)
{
    CodeBody body;
    body.language = TYSRC_ST;
    body.path = path;
    return AppendIsolated(context, body, true, [&] {
        return Tools(context).expressions.AppendExpression(&context.pou, expression, target->GetName(), ref);
    });
}

} // namespace

namespace {

// The names of the bodies' labels and members, given once the chart is done: a rename makes every name
// index rebuild, so they are given together rather than after each body.
void FinishBodies(SfcAppendContext& context)
{
    // Names come first: the loop after this one copies the new label names into the jump operands,
    // which hold their text separately.
    for (auto& [object, name] : context.renames)
        object->SetName(name);
    for (CPlcObject* o : context.pou.GetInstrList()) {
        CPlcOprRef* target = static_cast<CPlcInstr*>(o)->GetOperand(0);
        if (target && target->GetLabel())
            target->SetText(target->GetLabel()->GetName());
    }
    for (auto& [var, hidden] : context.deferredMembers) {
        if (!context.pou.AddVariable(var, PLCVARLIST_INTERNAL)) {
            delete var; // cannot happen: the names are the chart's own
            continue;
        }
        if (hidden)
            var->SetClass(VARCLASS_GENERATED);
    }
    context.deferredMembers.clear();
    for (CPlcObject* o : context.bodyMembers)
        context.pou.GetInternalVars().AddTail(o);
    context.bodyMembers.clear();
    context.renames.clear();
}

} // namespace

bool CompileSfcBody(CPlcProgram& pou, const SfcBuild& build)
{
    // The instructions go before the variables, so no operand is left that points at one deleted
    // below.
    pou.GetInstrList().Reset();
    pou.GetLabelList().Reset();
    // What an earlier compile of the body made goes with its instructions, so that this one makes the same
    // members in the same order. Only the SFC compiler fills an SFC POU's internal list; the cells of
    // in-outs stay (other POUs' code refers to them).
    std::vector<CPlcObject*> keep, old;
    for (CPlcObject* o : pou.GetInternalVars())
        (IsInOutCell(o->GetName()) ? keep : old).push_back(o);
    pou.GetInternalVars().RemoveAll();
    for (CPlcObject* o : keep)
        pou.GetInternalVars().AddTail(o);
    for (CPlcObject* o : old)
        delete o;

    auto refuse = [&](const std::wstring& text) {
        if (build.errors) {
            CSourceRef ref;
            ref.SetSourceName(pou.GetName());
            ref.SetPathName(pou.GetFullPOUName());
            ref.SetObject(&pou);
            build.errors->AddError(SFC_GENERIC, L'S', &ref, pou.GetName() + L": " + text);
        }
        return false;
    };
    if (pou.GetObjType() == PLCOBJ_FUNCTION || pou.GetObjType() == PLCOBJ_METHOD)
        return refuse(L"SFC in a function or method would start again at each call");
    SfcAppendContext context{pou, build};
    bool ok = CompileChart(context, pou.GetSourceText(), pou.GetName(), &pou, &pou, 0);
    // Runs after a failure as well, since the members waiting in the context would otherwise not
    // reach an owner. They stay in the POU until the next compile deletes them.
    FinishBodies(context);
    if (!ok) {
        pou.GetInstrList().Reset();
        pou.GetLabelList().Reset();
    }
    return ok;
}

void RegisterSfcCompiler()
{
    CPlcModulePreprocessor::RegisterBodyCompiler(
        TYSRC_SFC,
        [](CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors) {
            SfcBuild build{module, project, errors};
            if (const CPlcModulePreprocessorEnv* env = CPlcModulePreprocessor::CurrentEnv())
                build.controlFlags = env->sfcFlags;
            return pou && CompileSfcBody(*pou, build);
        });
}

namespace {
// The SFC compiler is there as soon as the library is.
[[maybe_unused]] const bool g_registered = (RegisterSfcCompiler(), true);
} // namespace

} // namespace graph
