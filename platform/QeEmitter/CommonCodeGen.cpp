#include "QeEmitter/CommonCodeGen.h"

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
