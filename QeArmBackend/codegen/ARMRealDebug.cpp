/*
 * Supplies the building blocks for ARM32 and Thumb-2 hook patches: branch text, code and address
 * generators, and assembled bytes. The helpers take the instruction set as a parameter and treat
 * anything other than Arm32 as Thumb-2. The four classes at the end add no logic of their own;
 * each constructor binds CARMPatch to one core and one pair of hook constants, then sets a listing
 * option.
 */
#include "QeArmBackend/codegen/ARMRealDebug.h"

#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeArmBackend/codegen/ARM32CodeGen.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"
#include "QeBase/ProgramError.h"

namespace qe::arm {

namespace {
// Reach of the unconditional branch: 24-bit word offset on ARM32, 24-bit halfword offset for the wide
// Thumb-2 branch.
constexpr long long kArm32Reach = 0x2000000;
constexpr long long kThumb2Reach = 0x1000000;
} // namespace

// Returns an empty string when no single branch can reach the entry, so callers must check for
// that before assembling. The 8 or 4 subtracted is how far the program counter reads ahead of the
// branch in each instruction set.
std::wstring HookLine(Core core, std::uint32_t patchAddress, std::uint32_t entry)
{
    // The signed distance: an entry below the patch address is a backward branch.
    const long long distance = static_cast<long long>(entry) - patchAddress - (core == Core::Arm32 ? 8 : 4);
    if (core == Core::Arm32) {
        // The range is half-open because a signed offset reaches one step further backward than
        // forward.
        if (distance < -kArm32Reach || distance >= kArm32Reach || (distance & 3) != 0)
            return {};
        // The cast prints backward branches as two's complement: patch 0x1000 and entry 0x0F00
        // give -0x108, written as 0xFFFFFEF8.
        return fmt::sprintf(L"b #0x%06X", static_cast<std::uint32_t>(distance));
    }
    if (distance < -kThumb2Reach || distance >= kThumb2Reach || (distance & 1) != 0)
        return {};
    // Thumb-2 takes a signed decimal instead: patch 0x1000 and entry 0x2000 give "b.w #4092".
    return fmt::sprintf(L"b.w #%d", static_cast<int>(distance));
}

std::wstring Hex8(std::uint32_t value)
{
    return fmt::sprintf(L"%08X", value);
}

void SetReturnSize(CCodeGenerator* generator, int length)
{
    if (generator != nullptr)
        generator->SetPatchReturnSize(length);
}

CAddressGen* NewPatchAddressGen()
{
    CAddressGen* gen = new (std::nothrow) CARMAddressGen();
    if (gen == nullptr)
        ProgramError(__FILE__, __LINE__, L"no memory for a patch address generator");
    return gen;
}

CCodeGenerator* NewPatchCodeGen(Core core, CPlcModule* module, CAddressGen* addressGen, CImgFile* image)
{
    CARMCodeGen* gen = nullptr;
    if (core == Core::Arm32)
        gen = new (std::nothrow) CARM32CodeGen(module, addressGen, image);
    else
        gen = new (std::nothrow) CARMThumb2CodeGen(module, addressGen, image);
    // The nothrow form of new yields null on exhaustion, and returning here keeps the call below
    // off a null pointer.
    if (gen == nullptr) {
        ProgramError(__FILE__, __LINE__, L"no memory for a patch code generator");
        return nullptr;
    }
    gen->SetUseVfpInstructions(false);
    return gen;
}

CAssembler* NewAssembler(Core core)
{
    CAssembler* assembler = nullptr;
    if (core == Core::Arm32)
        assembler = new (std::nothrow) CARM32Assembler();
    else
        assembler = new (std::nothrow) CARMThumb2Assembler();
    if (assembler == nullptr)
        ProgramError(__FILE__, __LINE__, L"no memory for a patch assembler");
    return assembler;
}

// Assembles newline-separated text as if placed at the address. One rejected line discards
// everything, so an empty result means either failure or text with no instructions.
std::vector<std::uint8_t> AssembleAt(Core core, std::uint32_t address, const std::wstring& text)
{
    std::unique_ptr<CAssembler> assembler(NewAssembler(core));
    if (!assembler)
        return {};
    // Must precede assembly, so that lines are assembled for their final location.
    assembler->SetAddr(address);
    const int start = assembler->GetCodeLength();
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find(L'\n', from);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(from, end - from);
        if (line.find_first_not_of(L" \t\r") != std::wstring::npos && assembler->AssembleLine(line) <= 0)
            return {};
        // After the last line this becomes size + 1, which ends the loop.
        from = end + 1;
    }
    const unsigned char* bytes = assembler->GetCodeBuffer() + start;
    // Copies the bytes out before the assembler is destroyed.
    return {bytes, bytes + (assembler->GetCodeLength() - start)};
}

} // namespace qe::arm

using qe::arm::Core;

CARM32RealDebug::CARM32RealDebug(int kind, CRealDebManager* manager, CImgFile* image)
    : CARMPatch(Core::Arm32, qe::arm::kTriggerHookNotInstalled, qe::arm::kTriggerHookNotRemoved, kind, manager, image)
{
    SetFirstListingLineOnly(true);
}

CARMThumb2RealDebug::CARMThumb2RealDebug(int kind, CRealDebManager* manager, CImgFile* image)
    : CARMPatch(Core::Thumb2, qe::arm::kTriggerHookNotInstalled, qe::arm::kTriggerHookNotRemoved, kind, manager, image)
{
    // Of the four constructors, only this one passes false.
    SetFirstListingLineOnly(false);
}

CARM32GraphRealDebug::CARM32GraphRealDebug(CRealDebManager* manager, CImgFile* image)
    : CARMPatch(Core::Arm32, qe::arm::kGraphHookNotInstalled, qe::arm::kGraphHookNotRemoved, manager, image)
{
    SetFirstListingLineOnly(true);
}

CARMThumb2GraphRealDebug::CARMThumb2GraphRealDebug(CRealDebManager* manager, CImgFile* image)
    : CARMPatch(Core::Thumb2, qe::arm::kGraphHookNotInstalled, qe::arm::kGraphHookNotRemoved, manager, image)
{
    SetFirstListingLineOnly(true);
}
