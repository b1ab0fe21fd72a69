/*
 * Adapts the base generator's C header output to the ARM data layout. The constructor picks the
 * address generator that determines offsets, and the overrides wrap or extend what the base
 * writes. Structures and instance frames pass through one packing helper, while function
 * prototypes may get a calling convention attribute in front. Packing and trailing fill both
 * depend on the data fill setting and have to agree, since the fill is computed from the packed
 * offsets.
 */
#include "QeArmBackend/codegen/ARMFwHeaderGenerator.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr int kCoreThumb2 = 7;

CAddressGen* CoreAddressGen(int processorCode)
{
    // Codes from 10 up name the same cores shifted by 10: 17 becomes 7 and selects Thumb-2, 10
    // becomes 0 and selects ARM32.
    const int core = processorCode >= 10 ? processorCode - 10 : processorCode;
    if (core == kCoreThumb2)
        return new CARMThumb2AddressGen;
    return new CARMAddressGen;
}
// A REAL or LREAL result or parameter.
bool TakesReals(const CPlcFunction& function)
{
    if (function.GetReturnType().IsReal())
        return true;
    for (CPlcObject* object : const_cast<CPlcFunction&>(function).GetParameters())
        if (const auto* parameter = dynamic_cast<const CPlcVar*>(object); parameter && parameter->GetType().IsReal())
            return true;
    return false;
}
} // namespace

CARMFwHeaderGenerator::CARMFwHeaderGenerator(int processorCode)
    : CFwHeaderGenerator(false, CoreAddressGen(processorCode))
{}

CARMFwHeaderGenerator::~CARMFwHeaderGenerator() = default;

// The pop is written even when generate fails, so a push never stays open over later declarations.
template <class Generate> bool CARMFwHeaderGenerator::Packed(Generate generate, const wchar_t* pop)
{
    if (!m_dataFill)
        return generate();
    Write(L"#pragma pack(push, 4)\n");
    const bool ok = generate();
    Write(pop);
    return ok;
}

bool CARMFwHeaderGenerator::GenerateStructHeader(const CPlcStruct* structure)
{
    return Packed([&] { return CFwHeaderGenerator::GenerateStructHeader(structure); }, L"#pragma pack(pop)");
}

bool CARMFwHeaderGenerator::GenerateFunctionHeader(const CPlcFunction* function)
{
    if (function != nullptr && function->IsEmbedded() && TakesReals(*function))
        Write(L"#ifdef __ARM_PCS_VFP\n__attribute__((pcs(\"aapcs\")))\n#endif\n");
    return CFwHeaderGenerator::GenerateFunctionHeader(function);
}

bool CARMFwHeaderGenerator::GenerateFBlockHeader(const CPlcFunctionBlock* block)
{
    return Packed([&] { return CFwHeaderGenerator::GenerateFBlockHeader(block); },
                  // behind the prototype, which ends without a line end
                  L"\n#pragma pack(pop)");
}

int CARMFwHeaderGenerator::AddStructSpareData(CPlcObjList& members, int offset)
{
    int end = CFwHeaderGenerator::AddStructSpareData(members, offset);
    // Inside a structure: the fill up to its size (a multiple of 4, of 8 with an 8-byte member).
    if (m_dataFill && m_structureSize > end) {
        // Two BYTEs end at 2 in a structure of size 4: the member becomes fill_2, an array of 2
        // BYTEs at offset 2, and 4 is returned. The offset in the name keeps it distinct from
        // other fills.
        auto* fill = new CPlcVar(fmt::format(L"fill_{}", end), L"BYTE");
        fill->SetDims(CVarDims(m_structureSize - end));
        fill->GetAddr().SetBaseRelative(true, end);
        members.AddTail(fill);
        end = m_structureSize;
    }
    return end;
}
