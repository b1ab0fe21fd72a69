/*
 * Tracks the type of the value in the accumulator and decides how a MOVE copies its operands.
 * CheckMovePreconditionsAndSetType validates both operands first, then compares type, element
 * count and shape. A value move passes the source's type through SetAccumulatorType, and
 * GetAccumulatorType reads it back from the same variable.
 */
#include "QeEmitter/CommonCodeGen.h"

#include "QeEmitter/CodeGenerationException.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcVar.h"

CCommonCodeGen::CCommonCodeGen()
    : m_accumulator(std::make_unique<CPlcVar>(L"$$Accumulator$$")),
      m_defaultFormat(std::make_unique<CPlcVar>(L"$$DefaultFormat$$", L"STRING"))
{}

CCommonCodeGen::CCommonCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image,
                               CAllocRealInitValuePolicy* policy)
    : CCodeGenerator(module, addressGen, image, policy), m_accumulator(std::make_unique<CPlcVar>(L"$$Accumulator$$")),
      m_defaultFormat(std::make_unique<CPlcVar>(L"$$DefaultFormat$$", L"STRING"))
{}

// Defaulted here, where PlcVar.h is included: the unique_ptr members need the complete CPlcVar to
// delete it.
CCommonCodeGen::~CCommonCodeGen() = default;

int CCommonCodeGen::GetAccumulatorType() const
{
    return m_accumulator->GetTypeClass();
}

void CCommonCodeGen::SetAccumulatorType(int typeClass)
{
    if (typeClass == TYVAR_UNDEF)
        m_accumulator->GetType().SetType(TYVAR_UNDEF, 0);
    else
        m_accumulator->SetType(CPlcType(typeClass));
}

CGenMoveDataType CCommonCodeGen::CheckMovePreconditionsAndSetType(const CPlcOprRef* source,
                                                                  const CPlcOprRef* destination)
{
    const CPlcInstr* instr = GetCurrentInstr();
    const CSourceRef* ref = instr != nullptr ? &instr->GetSourceRef() : nullptr;
    // The source is tested first, so it is the one reported when both are bad. Past this loop both
    // GetVar() results are non-null.
    for (const CPlcOprRef* opr : {source, destination})
        if (opr == nullptr || opr->GetVar() == nullptr)
            throw CCodeGenerationException(CODEGEN_ERR_BAD_ACTUAL, L'G', ref,
                                           opr != nullptr ? opr->GetText() : std::wstring());
    const CPlcVar* s = source->GetVar();
    const CPlcVar* d = destination->GetVar();
    const int st = s->GetTypeClass();
    const int dt = d->GetTypeClass();
    auto elementary = [](int type) { return type >= TYVAR_BOOL && type <= TYVAR_LREAL; };
    const bool single = s->GetNumElems() == 1 && d->GetNumElems() == 1;
    // Strings are ruled out by name so that two of them reach the block test.
    if (single && st != TYVAR_STRING && dt != TYVAR_STRING && (elementary(st) || st == TYVAR_POINTER) &&
        (elementary(dt) || dt == TYVAR_POINTER)) {
        // BOOL to LREAL, for example, leaves the accumulator typed BOOL. The other two outcomes
        // don't touch it.
        SetAccumulatorType(st);
        return CGEN_MOVE_VALUE;
    }
    // Whole blocks: the same type (by name for structures and instances) and the same dimensions.
    if (st == dt && s->GetDims() == d->GetDims() && s->GetTypeName() == d->GetTypeName())
        return CGEN_MOVE_BLOCK;
    return CGEN_MOVE_UNSUPPORTED;
}
