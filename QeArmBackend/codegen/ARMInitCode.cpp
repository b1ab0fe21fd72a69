// The code that runs before the PLC program: initial values of variables (one block per element with a
// value), the handles of exchange variables, and scalar copies between variables (process images).
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Characters of an initial text written between two looks at the literal pool's reach: 8 bytes of code each.
constexpr std::size_t kInitCharsBetweenChecks = 64;
// The most code written between two looks: those characters, a base move and an element's address load.
constexpr unsigned long kInitCodeBetweenChecks = 8 * kInitCharsBetweenChecks + 64;

int Bits(int type)
{
    return type == TYVAR_TIME ? 32 : CPlcType::NumBits(type);
}

} // namespace

bool CARMCodeGen::StartInitBlock(unsigned long& start, bool first)
{
    // The framework prepared the first block of a variable; the next ones start where the last ended.
    bool ok = first || BeforeInstructionGeneration();
    start = GetAddressGen()->GetCurrentCodeAddr();
    GetAssembler()->SetAddr(start);
    return ok;
}

bool CARMCodeGen::KeepInitPoolInReach(unsigned long& start, const std::wstring& name)
{
    // The function code writes its pool once the oldest waiting load lies 2 KiB back, between instructions; an
    // initialisation block of many or long texts is one long instruction, so it looks itself, ahead of what it
    // writes until it looks again.
    unsigned long oldest = 0;
    if (!m_refs.OldestWaitingLoad(oldest) || GetAssembler()->GetAddr() + kInitCodeBetweenChecks < oldest + 2048)
        return true;
    bool ok = TurnIntoCode(start, nullptr, name);
    ok = FlushPoolBehindBranch() && ok;
    start = GetAddressGen()->GetCurrentCodeAddr();
    GetAssembler()->SetAddr(start);
    return ok;
}

bool CARMCodeGen::InitVar(CPlcVar* var)
{
    if (var == nullptr || GetAssembler() == nullptr || GetAddressGen() == nullptr) {
        CodeGenInternalError(L"InitVar without a variable");
        return false;
    }
    const int type = var->GetTypeClass();
    const CPlcInit& init = var->GetInit();
    unsigned long start = 0;
    bool ok = StartInitBlock(start, true);
    if (type == TYVAR_STRING) {
        if (var->IsFunctionAccess()) {
            if (CPlcErrors* errors = GetErrorManager())
                errors->AddError(ARMGEN_ERR_FUNCTION_ACCESS, L'G', nullptr, var->GetName());
            return false;
        }
        // The text is cut to the capacity less its terminating zero (the zeroed memory ends it). An array of
        // strings has one text per element, each at its element's place.
        const long capacity = GetAddressGen()->GetDataSize(var);
        const std::size_t texts = std::max<std::size_t>(1, std::min<std::size_t>(init.GetCount(),
                                                                               std::size_t(std::max(1, var->GetNumElems()))));
        for (std::size_t g = 0; g < texts && ok; ++g) {
            const std::wstring text = init.GetCount() > g ? init[g].String : std::wstring();
            const std::size_t n = std::min<std::size_t>(text.size(), capacity > 0 ? std::size_t(capacity - 1) : 0);
            if (g > 0 && n == 0)
                continue;
            CPlcVar element(*var);
            element.GetAddr().Copy(var->GetAddr());
            GetAddressGen()->AddVariableOffsets(&element, long(g) * capacity, 0);
            ok = ok && KeepInitPoolInReach(start, var->GetName());
            ok = ok && LoadAbsVarAddressInReg(m_tmpReg, g == 0 ? *var : element);
            for (std::size_t i = 0; i < n && ok; ++i) {
                // Far characters move the base on, so that every offset fits the store's immediate.
                if (i > 0 && i % 256 == 0)
                    ok = Emit(L"add _TMP, _TMP, #256");
                // A long text writes the pool behind a branch before its loads lose reach of it (_TMP keeps the
                // base over the branch).
                if (i % kInitCharsBetweenChecks == kInitCharsBetweenChecks - 1)
                    ok = ok && KeepInitPoolInReach(start, var->GetName());
                ok = ok && Emit(L"mov %ls, #0x%02X", RegName(ArmR3), unsigned(text[i]) & 0xFF) &&
                     Emit(L"strb %ls, [_TMP, #+%d]", RegName(ArmR3), int(i % 256));
            }
        }
        return TurnIntoCode(start, nullptr, var->GetName()) && ok;
    }
    if (init.HasInitFile())
        return InitFromFile(*var, start) && ok;
    const std::size_t elements = std::size_t(std::max(1, var->GetNumElems()));
    const std::size_t count = std::min(init.GetCount(), elements);
    const bool bit = var->GetAddr().IsBitAddress();
    const long size = type == TYVAR_BOOL ? 1 : Bits(type) / 8;
    bool first = true;
    for (std::size_t g = 0; g < count && ok; ++g) {
        const CPlcInitValue& value = init[g];
        if (value.IsZero() || value.Kind == PLCINIT_NAME || value.Kind == PLCINIT_STRING)
            continue;
        if (value.IsAddress() && type != TYVAR_POINTER && type != TYVAR_UDINT && type != TYVAR_DWORD)
            continue;
        if (!first)
            ok = StartInitBlock(start, false);
        first = false;
        // The element as a variable of its own address.
        CPlcVar element(*var);
        element.GetAddr().Copy(var->GetAddr());
        GetAddressGen()->AddVariableOffsets(&element, bit ? 0 : long(g) * size, bit ? long(g) : 0);
        m_immediateConst = false;
        if (value.IsAddress()) {
            CPlcVar* target = FindVariable(value.String);
            if (target == nullptr || !target->GetAddr().IsAllocated()) {
                InternalError(fmt::sprintf(L"%ls: the address of %ls is unknown", var->GetName(), value.String));
                return false;
            }
            ok = ok && LoadAbsVarAddressInReg(m_tmpReg, element) && LoadAbsVarAddressInReg(ArmR0, *target) &&
                 Emit(L"str %ls, [_TMP]", RegName(ArmR0));
        } else if (type == TYVAR_REAL || type == TYVAR_LREAL) {
            ok = ok && InitRealElement(*var, element, value.Value, g);
        } else if (var->IsFunctionAccess()) {
            ok = ok && LoadAddressInReg(ArmR2, std::uint32_t(std::int64_t(value.Value))) &&
                 LoadAddressInReg(m_idxReg, std::uint32_t(g)) && CallExchangeRoutine(*var, true, true);
        } else {
            const std::int64_t v = std::int64_t(value.Value);
            ok = ok && LoadAbsVarAddressInReg(m_tmpReg, element);
            switch (type) {
            case TYVAR_BOOL:
            case TYVAR_SINT:
            case TYVAR_USINT:
            case TYVAR_BYTE:
                ok = ok && Emit(L"mov %ls, #0x%02X", RegName(ArmR0), unsigned(v) & 0xFF) &&
                     Emit(L"strb %ls, [_TMP]", RegName(ArmR0));
                break;
            case TYVAR_INT:
            case TYVAR_UINT:
            case TYVAR_WORD:
                ok = ok && Load16bitIntegerInTmp(std::uint32_t(v) & 0xFFFF);
                break;
            case TYVAR_TIME:
            case TYVAR_DINT:
            case TYVAR_UDINT:
            case TYVAR_DWORD:
            case TYVAR_POINTER:
                ok = ok && Load32bitIntegerInTmp(std::uint32_t(v));
                break;
            default:
                CodeGenInternalError(fmt::sprintf(L"initial value of %ls of type %d", var->GetName(), type));
                return false;
            }
        }
        ok = TurnIntoCode(start, nullptr, var->GetName()) && ok;
    }
    if (first)
        ok = TurnIntoCode(start, nullptr, var->GetName()) && ok;
    return ok;
}

bool CARMCodeGen::InitFromFile(CPlcVar& var, unsigned long start)
{
    // The build's preprocessing read the bytes (and refused what it could not read, at the declaration); the
    // code constants placed them in the code area.
    const std::wstring reference = var.GetInit().GetInitFile();
    const auto placed = m_initFileAddresses.find(reference);
    const std::vector<std::uint8_t>* bytes =
        GetModule() != nullptr ? GetModule()->FindInitFileBytes(reference) : nullptr;
    const long size = GetAddressGen()->NumBytes(&var);
    if (placed == m_initFileAddresses.end() || bytes == nullptr || size <= 0 || std::size_t(size) > bytes->size() ||
        var.GetAddr().IsBitAddress() || var.IsFunctionAccess()) {
        InternalError(fmt::sprintf(L"%ls: the bytes of \"%ls\" are not in the code", var.GetName(), reference));
        return false;
    }
    // Whole words where both ends allow them (the bytes lie at a multiple of 4).
    const bool words = size % 4 == 0 && var.GetAddr().GetAbsoluteAddress() % 4 == 0;
    bool ok = LoadAddressInReg(ArmR0, std::uint32_t(placed->second)) && LoadAbsVarAddressInReg(ArmPtr, var) &&
              CopyBytes(size, words);
    return TurnIntoCode(start, nullptr, var.GetName()) && ok;
}

CPlcVar* CARMCodeGen::FindVariable(const std::wstring& name) const
{
    if (GetModule() == nullptr)
        return nullptr;
    // An initial value names the address as the source wrote it; a case-insensitive project finds the
    // global whatever the letters' case.
    const CPlcObjList& globals = GetModule()->GetGlobalVars();
    CPlcObject* found = globals.FindEl(name);
    if (found == nullptr && !CPlcObject::GetCaseSensitivity())
        found = globals.FindElNoCase(name);
    return dynamic_cast<CPlcVar*>(found);
}

bool CARMCodeGen::InitRealElement(const CPlcVar& var, const CPlcVar& element, double value, std::size_t g)
{
    // The value's bits come from the literal pool: the constant area holds no bytes for the constants
    // made for initial values, so reading them there would give 0.
    const bool lreal = var.GetTypeClass() == TYVAR_LREAL;
    std::uint64_t bits = 0;
    if (lreal) {
        std::memcpy(&bits, &value, 8);
    } else {
        const float f = float(value);
        std::uint32_t b = 0;
        std::memcpy(&b, &f, 4);
        bits = b;
    }
    bool ok = LoadAddressInReg(ArmR0, std::uint32_t(bits));
    if (var.IsFunctionAccess())
        return ok && Emit(L"mov %ls, %ls", RegName(ArmR2), RegName(ArmR0)) &&
               LoadAddressInReg(m_idxReg, std::uint32_t(g)) && CallExchangeRoutine(var, true, true);
    ok = ok && LoadAbsVarAddressInReg(m_tmpReg, element);
    if (lreal)
        return ok && LoadAddressInReg(ArmR1, std::uint32_t(bits >> 32)) &&
               DoSTM(L"_TMP", RegName(ArmR0), RegName(ArmR1));
    return ok && Emit(L"str %ls, [_TMP]", RegName(ArmR0));
}

bool CARMCodeGen::InitHandleVar(CPlcVar* var)
{
    if (var == nullptr || !var->IsFunctionAccess() || GetAssembler() == nullptr)
        return false;
    const CPlcVar* handle = HandleOf(*var);
    if (handle == nullptr)
        return false;
    unsigned long start = 0;
    bool ok = StartInitBlock(start, true);
    // r0 the handle's value, r1 the type, r2 and r3 where the variable lies: data block and index,
    // location kind and size, each as high and low half-word. The routine answers the handle (0: refused),
    // which is kept in the handle variable for every later access.
    const CLocVar& loc = var->GetLocation();
    ok = ok && LoadAbsVarAddressInReg(m_tmpReg, *handle) && Emit(L"ldr %ls, [_TMP]", RegName(ArmR0));
    ok = ok && LoadAddressInReg(ArmR3, (std::uint32_t(loc.GetKind()) << 16) | (std::uint32_t(loc.GetSize()) & 0xFFFF));
    ok = ok &&
         LoadAddressInReg(ArmR2, (std::uint32_t(loc.GetDataBlock()) << 16) | (std::uint32_t(loc.GetIndex()) & 0xFFFF));
    ok = ok && Emit(L"mov %ls, #%d", RegName(ArmR1), var->GetTypeClass());
    ok = ok && CallCFunction(L"_initexchvar");
    ok = ok && LoadAbsVarAddressInReg(m_tmpReg, *handle) && Emit(L"str %ls, [_TMP]", RegName(ArmR0));
    SetAccumulatorType(TYVAR_BOOL);
    ok = TurnIntoCode(start, nullptr, var->GetName()) && ok;
    // The firmware refused the handle: the rest of the handle initialisation is skipped.
    ok = StartInitBlock(start, false) && ok;
    ok = ok && Emit(L"cmp %ls, #0", RegName(ArmR0));
    if (m_initExchEnd < 0)
        m_initExchEnd = GetAssembler()->GetNextJumpId();
    ok = ok && GetAssembler()->MemoJump(m_initExchEnd, GetPCOffsetInBytes() == 4 ? L"beq.w #%d" : L"beq #0x%06X") >= 0;
    return TurnIntoCode(start, nullptr, L"RETCN END_initexchvars") && ok;
}

bool CARMCodeGen::CopyMemo(CPlcVar* source, CPlcVar* destination)
{
    if (source == nullptr || destination == nullptr || GetAssembler() == nullptr)
        return false;
    const int bits = Bits(source->GetTypeClass());
    const wchar_t* load = bits == 1 || bits == 8 ? L"ldrb" : bits == 16 ? L"ldrh" : bits == 32 ? L"ldr" : nullptr;
    const wchar_t* store = bits == 1 || bits == 8 ? L"strb" : bits == 16 ? L"strh" : bits == 32 ? L"str" : nullptr;
    if (load == nullptr) {
        InternalError(fmt::sprintf(L"copy of %ls of %d bits", source->GetName(), bits));
        return false;
    }
    const unsigned long start = GetAssembler()->GetAddr();
    bool ok = LoadAbsVarAddressInReg(m_tmpReg, *source) && Emit(L"%ls %ls, [_TMP]", load, RegName(ArmR0));
    ok = ok && LoadAbsVarAddressInReg(m_tmpReg, *destination) && Emit(L"%ls %ls, [_TMP]", store, RegName(ArmR0));
    return TurnIntoCode(start, nullptr, destination->GetName()) && ok;
}
