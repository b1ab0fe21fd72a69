/*
 * Buffers the IL text of one POU body with a tag for each text line, and turns the whole into the
 * POU's instruction list at the end. The caller opens a position, names the element, then writes
 * lines, labels and expression requests, which only collect in the emitter. Finish compiles the
 * text, splices the ST expressions in, and uses the tags to lead instructions and messages back to
 * their elements. Hidden variables are the exception: they join the POU at once, so lookups and
 * the later compile can find them.
 */
#include "QeTranslator/graph/lower/GraphEmitter.h"

#include <algorithm>

#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/st/StCompiler.h"

namespace graphlower {

namespace {

// Name lookups without messages: the graphic compilers give their own.
class CQuietResolver : public CIlOperandResolver {
public:
    using CIlOperandResolver::CIlOperandResolver;

protected:
    // The failure is still counted; only its message is dropped.
    void Error(int, wchar_t, int, const std::wstring&) override { ++m_errors; }
};

} // namespace

// An empty identity gives just "3$", and Finish knows a network by that trailing '$'.
std::wstring CodeRef(std::uint32_t network, const std::wstring& identity)
{
    return std::to_wstring(network) + L"$" + identity;
}

// The operands' type is used only when the return type has neither a name text nor a defined class
// that yields a type string.
std::wstring ResultType(CPlcFunction* fn, const std::wstring& operands)
{
    std::wstring type = fn->GetReturnType().GetTypeNameText();
    if (type.empty() && fn->GetReturnType().GetTypeClass() != TYVAR_UNDEF)
        type = fn->GetReturnType().GetTypeString();
    return type.empty() ? operands : type;
}

// Both names go through the case transform, so the match follows the same case rule as other
// names. No function or an empty pin gives false.
bool IsFunctionOutput(CPlcFunction* fn, const std::wstring& pin)
{
    if (fn == nullptr || pin.empty())
        return false;
    for (CPlcObject* o : fn->GetOutputVars())
        if (CPlcObject::CaseTransformString(o->GetName()) == CPlcObject::CaseTransformString(pin))
            return true;
    return false;
}

// Only ASCII letters and digits stay, and the length does not change: "STRING(20)" becomes
// "STRING_20_".
std::wstring NamePart(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')))
            c = L'_';
    return out;
}

CBodyEmitter::CBodyEmitter(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project,
                           CPlcErrors* errors)
    : m_pou(pou), m_module(module), m_project(project), m_errorList(errors), m_il(nullptr, module, project)
{
    m_resolver = std::make_unique<CQuietResolver>(m_il, pou);
}

CBodyEmitter::~CBodyEmitter() = default;

// Positions count from 1. The identity is also the current element until SetElement names another.
void CBodyEmitter::BeginPosition(const std::wstring& identity)
{
    m_positionIds[++m_position] = identity;
    m_codeRef = identity;
}

// Adds exactly one newline and one tag, so the zero-based number of a text line is its index in
// m_lines. Finish relies on this, so an operand must not contain a line break.
void CBodyEmitter::Line(const std::wstring& op, const std::wstring& operand)
{
    m_text += L'\t';
    m_text += op;
    if (!operand.empty()) {
        m_text += L'\t';
        m_text += operand;
    }
    m_text += L'\n';
    m_lines.push_back({m_codeRef, m_position});
}

// A label takes a text line of its own and so needs its own tag.
void CBodyEmitter::Label(const std::wstring& name)
{
    m_text += name + L":\n";
    m_lines.push_back({m_codeRef, m_position});
}

std::wstring CBodyEmitter::NewLabel()
{
    return L"$$G" + std::to_wstring(++m_labels);
}

void CBodyEmitter::Expression(const std::wstring& text, const std::wstring& target)
{
    m_exprs.push_back({m_lines.size(), text, target, m_codeRef, m_position});
}

// The type counts only when the variable is made; an existing one is returned as it is. The result
// is empty if the POU refuses the variable, which is then deleted here.
std::wstring CBodyEmitter::Hidden(const std::wstring& given, const std::wstring& type)
{
    // Without the case rule the module is upper-cased before every build: the name is made in the case
    // the next build finds it in.
    std::wstring name = CPlcObject::CaseTransformString(given);
    if (m_pou->FindVariable(name) == nullptr) {
        auto* var = new CPlcVar(name, type);
        var->SetClass(VARCLASS_GENERATED);
        if (!m_pou->AddVariable(var, PLCVARLIST_INTERNAL)) {
            delete var;
            return {};
        }
        var->SetClass(VARCLASS_GENERATED);
    }
    return name;
}

// The pool outlives ReleaseTemps, which clears only the counts. Two requests for BOOL make numbers
// 1 and 2; after a release the next request gets number 1 again, without a new variable.
std::wstring CBodyEmitter::Temp(const std::wstring& type)
{
    std::size_t& used = m_tempsUsed[type];
    std::vector<std::wstring>& pool = m_temps[type];
    if (used == pool.size())
        pool.push_back(Hidden(L"$$g" + NamePart(type) + L"_" + std::to_wstring(pool.size() + 1), type));
    return pool[used++];
}

OperandInfo CBodyEmitter::Lookup(const std::wstring& text)
{
    auto cached = m_lookups.find(text);
    if (cached != m_lookups.end())
        return cached->second;
    // The entry is made before resolving, so failures are cached too: a name looked up before its
    // variable exists stays not found in this emitter.
    OperandInfo& info = m_lookups[text];
    std::unique_ptr<CPlcOprRef> opr(m_resolver->Operand(text, 0));
    if (!opr)
        return info;
    CPlcVar* var = opr->GetVar();
    if (var == nullptr)
        return info;
    info.found = true;
    info.constant = opr->IsConst();
    info.cls = var->GetType().GetTypeClass();
    info.type = var->GetTypeName();
    // Only a plain name can be an instance here; member, index and pointer accesses get no
    // definition.
    if (!opr->HasMembers() && !opr->IsIndexed() && opr->GetPointerOpr() == nullptr)
        info.definition = m_resolver->FindDefinition(info.type);
    if (info.type.empty())
        info.type = CPlcType::GetTypeName(info.cls);
    return info;
}

CPlcFunction* CBodyEmitter::FindFunction(const std::wstring& name)
{
    return m_resolver->FindFunction(name);
}

CPlcObject* CBodyEmitter::FindDefinition(const std::wstring& typeName)
{
    return m_resolver->FindDefinition(typeName);
}

CSourceRef CBodyEmitter::RefAt(const std::wstring& codeRef, int position) const
{
    // The shared part is filled on first use and copied from then on.
    if (m_baseRef.GetObject() == nullptr) {
        m_baseRef.SetSourceName(m_pou->GetName());
        m_baseRef.SetPathName(m_pou->GetFullPOUName());
        m_baseRef.SetObject(m_pou);
    }
    CSourceRef ref = m_baseRef;
    ref.SetLine(position > 0 ? position - 1 : 0);
    // A place in the body is the element's code reference; the POU itself (a body that does not read)
    // is its first line.
    ref.SetCodeRef(codeRef, !codeRef.empty());
    return ref;
}

void CBodyEmitter::Error(int number, wchar_t letter, const std::wstring& codeRef, const std::wstring& text)
{
    // Counted even without an error list, so that Finish still fails.
    ++m_errors;
    if (m_errorList == nullptr)
        return;
    CSourceRef ref = RefAt(codeRef, m_position);
    m_errorList->AddError(number, letter, &ref, text);
}

bool CBodyEmitter::Finish()
{
    // Cleared first, so that a body with element errors leaves no earlier code behind.
    m_pou->GetInstrList().Reset();
    m_pou->GetLabelList().Reset();
    if (m_errors > 0)
        return false;
    CPlcErrors scratch;
    CIlCompiler il(&scratch, m_module, m_project);
    bool ok = il.CompileText(m_pou, m_text);
    // The IL compiler's messages belong to the elements the lines came from.
    scratch.GoTop();
    while (PLCERRREC* rec = scratch.GetNext()) {
        int line = rec->hasRef ? rec->ref.GetLine() : 0;
        // A line number outside the text falls to the last tag, and an empty body to an empty one.
        const LineTag& tag =
            m_lines.empty() ? LineTag{} : m_lines[std::clamp<std::size_t>(line, 0, m_lines.size() - 1)];
        CSourceRef ref = RefAt(tag.codeRef, tag.position);
        if (m_errorList == nullptr)
            continue;
        if (rec->IsWarning())
            m_errorList->AddWarning(rec->number, rec->letter, &ref, rec->argument);
        else if (rec->IsError())
            m_errorList->AddError(rec->number, rec->letter, &ref, rec->argument);
    }
    if (!ok)
        return false;

    CPlcObjList& instrs = m_pou->GetInstrList();
    // Expressions go before the first instruction of the line that needs them.
    std::vector<std::size_t> at(m_exprs.size(), instrs.GetCount());
    // Requests and instructions both run in line order, so i never goes back. A request with no
    // instruction after it keeps the end of the list.
    for (std::size_t k = 0, i = 0; k < m_exprs.size(); ++k) {
        while (i < instrs.GetCount() && std::size_t(static_cast<CPlcInstr*>(instrs[i])->GetLine()) < m_exprs[k].line)
            ++i;
        at[k] = i;
    }
    for (CPlcObject* object : instrs) {
        auto* instr = static_cast<CPlcInstr*>(object);
        int line = instr->GetLine();
        const LineTag& tag = m_lines[std::clamp<std::size_t>(line, 0, m_lines.size() - 1)];
        instr->SetSourceRef(RefAt(tag.codeRef, tag.position));
        instr->SetPragma({});
    }
    // Last ones first, so that the places found stay valid. A label on the place then runs the
    // expression too.
    if (!m_exprs.empty()) {
        CStCompiler st(m_errorList, m_module, m_project);
        for (std::size_t k = m_exprs.size(); k-- > 0;) {
            const ExprRequest& e = m_exprs[k];
            std::size_t base = instrs.GetCount(), labels = m_pou->GetLabelList().GetCount();
            // The expression's code lands at the end of the list and is moved afterwards. After a
            // failure the loop goes on, so the other expressions still report their errors.
            if (!st.AppendExpression(m_pou, e.text, e.target, RefAt(e.codeRef, e.position))) {
                ok = false;
                continue;
            }
            std::size_t added = instrs.GetCount() - base;
            for (std::size_t j = 0; j < m_pou->GetLabelList().GetCount(); ++j) {
                auto* label = static_cast<CPlcLabel*>(m_pou->GetLabelList()[j]);
                int index = label->GetInstrIndex();
                // With base 10, place 4 and 3 added instructions, a new label at 11 moves to 5, an
                // old one at 6 moves to 9, and an old one at 4 stays.
                if (j >= labels)
                    label->SetInstrIndex(index - int(base - at[k]));
                else if (index > int(at[k]))
                    label->SetInstrIndex(index + int(added));
            }
            // Taking the tail each time and inserting at the same place keeps the order: C, then
            // B, then A gives A B C.
            for (std::size_t n = 0; n < added; ++n)
                instrs.InsertAt(at[k], instrs.Detach(instrs.GetTail()));
        }
        if (!ok) {
            instrs.Reset();
            m_pou->GetLabelList().Reset();
            return false;
        }
    }
    // A network whose code starts with a call block lends the call's first instruction to the network's
    // position, so that both are found (the call keeps the rest of its code).
    for (std::size_t i = 0; i + 1 < instrs.GetCount(); ++i) {
        auto* instr = static_cast<CPlcInstr*>(instrs[i]);
        int position = instr->GetLine() + 1;
        bool starts = i == 0 || static_cast<CPlcInstr*>(instrs[i - 1])->GetSourceRef().GetLine() + 1 != position;
        // The call must have a second instruction, or it would lose its own position.
        if (!starts || position < 2 || static_cast<CPlcInstr*>(instrs[i + 1])->GetSourceRef().GetLine() + 1 != position)
            continue;
        auto network = m_positionIds.find(position - 1), call = m_positionIds.find(position);
        bool ownNetwork = network != m_positionIds.end() && call != m_positionIds.end() && !network->second.empty() &&
                          network->second.back() == L'$' &&
                          call->second.compare(0, network->second.size(), network->second) == 0;
        // True also once the first instruction has been lent, which stops the next one from
        // following it. With the network at position 4 and the call at 5, that instruction's line
        // goes from 4 to 3.
        bool networkHasCode = i > 0 && static_cast<CPlcInstr*>(instrs[i - 1])->GetSourceRef().GetLine() + 2 == position;
        if (ownNetwork && !networkHasCode)
            instr->SetSourceLine(position - 2);
    }
    // The first instruction of each position carries its identity.
    int last = 0;
    // Runs after the lending, since that changes which instruction comes first in a position.
    for (CPlcObject* object : instrs) {
        auto* instr = static_cast<CPlcInstr*>(object);
        int position = instr->GetSourceRef().GetLine() + 1;
        if (position != last) {
            auto it = m_positionIds.find(position);
            if (it != m_positionIds.end())
                instr->SetPragma(it->second);
            last = position;
        }
    }
    return true;
}

} // namespace graphlower
