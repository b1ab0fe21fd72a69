// Conversions of register values between the elementary types: VFP instructions where the core has
// them, firmware routines otherwise.
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// BOOL and TIME count as signed 32-bit values here, so a BOOL of 1 takes the same route as a DINT
// of 1. Callers that must treat BOOL apart, such as ConvStringToNum, test for it themselves.
bool IsSignedInt(int type)
{
    return type == TYVAR_BOOL || type == TYVAR_SINT || type == TYVAR_INT || type == TYVAR_DINT || type == TYVAR_TIME;
}

// POINTER belongs to this group, so converting a pointer to REAL or LREAL treats the address as an
// unsigned number.
bool IsUnsignedInt(int type)
{
    return type == TYVAR_USINT || type == TYVAR_BYTE || type == TYVAR_UINT || type == TYVAR_WORD ||
           type == TYVAR_UDINT || type == TYVAR_DWORD || type == TYVAR_POINTER;
}

// TIME gets its width here instead of from CPlcType::NumBits, which keeps the width comparisons in
// RegTypeConv and ExtendAcc valid for it.
int Bits(int type)
{
    return type == TYVAR_TIME ? 32 : CPlcType::NumBits(type);
}

} // namespace

// Builds the mnemonic from source kind, destination kind and precision: DINT to REAL gives "fsito"
// + "s" = fsitos, REAL to UDINT gives "fto" + "ui" + "s" = ftouis. An empty string means that no
// single instruction does the conversion, and ConvertUsingVfp turns that into an internal error.
// The float-to-integer forms carry no "z", so they round by the mode set in FPSCR and not
// necessarily toward zero.
std::wstring CARMCodeGen::ComputeVfpFunctionName(int sourceType, int destType)
{
    if (sourceType == TYVAR_REAL && destType == TYVAR_LREAL)
        return L"fcvtds";
    if (sourceType == TYVAR_LREAL && destType == TYVAR_REAL)
        return L"fcvtsd";
    const bool sourceReal = sourceType == TYVAR_REAL || sourceType == TYVAR_LREAL;
    const bool destReal = destType == TYVAR_REAL || destType == TYVAR_LREAL;
    // Two integers, or two reals of the same precision, have no VFP conversion; the mixed real
    // pairs were answered above.
    if (sourceReal == destReal)
        return {};
    std::wstring name = L"f";
    if (IsSignedInt(sourceType))
        name += L"sito";
    else if (IsUnsignedInt(sourceType))
        name += L"uito";
    else if (sourceReal)
        name += L"to";
    else
        return {};
    if (IsSignedInt(destType))
        name += L"si";
    else if (IsUnsignedInt(destType))
        name += L"ui";
    else if (!destReal)
        return {};
    // The suffix names the precision of the real side, whichever side that is: LREAL to DINT ends
    // in "d" (ftosid), and so does DINT to LREAL (fsitod).
    const int real = sourceReal ? sourceType : destType;
    return name + (real == TYVAR_REAL ? L"s" : L"d");
}

// Values enter and leave in core registers, an LREAL as a low and a high word. Both LREAL branches
// work in d0, which overlaps s0 and s1, so whatever these held is lost. The last branch converts
// in place in the VFP mirror of the source register.
bool CARMCodeGen::ConvertUsingVfp(int sourceType, int destType, CPlcVar* source, CPlcVar* sourceHigh, CPlcVar* dest,
                                  CPlcVar* destHigh)
{
    const std::wstring m = ComputeVfpFunctionName(sourceType, destType);
    if (!m_useVfp || source == nullptr || dest == nullptr || m.empty() ||
        (sourceType == TYVAR_LREAL && sourceHigh == nullptr) || (destType == TYVAR_LREAL && destHigh == nullptr)) {
        InternalError(fmt::sprintf(L"VFP conversion from type %d to %d", sourceType, destType));
        return false;
    }
    const int s = source->GetAddr().GetRegister();
    const int d = dest->GetAddr().GetRegister();
    // fmdrr joins the two words in d0, low word first. The result is 32 bits wide, so it comes
    // back through s0 into one register and destHigh is not used.
    if (sourceType == TYVAR_LREAL)
        return Emit(L"fmdrr d0, %ls, %ls", RegName(s), RegName(sourceHigh->GetAddr().GetRegister())) &&
               Emit(L"%ls s0, d0", m) && Emit(L"fmrs %ls, s0", RegName(d));
    // The operand is read from the core register even on the VFP data path. A caller whose REAL
    // lives in s0 has to copy it to r0 first, as ConvertRegistersToLReal does.
    if (destType == TYVAR_LREAL)
        return Emit(L"fmsr s0, %ls", RegName(s)) && Emit(L"%ls d0, s0", m) &&
               Emit(L"fmrrd %ls, %ls, d0", RegName(d), RegName(destHigh->GetAddr().GetRegister()));
    // The value is in s0 already on the VFP data path; otherwise its register goes to its mirror.
    const bool copied = !(OnVfpDataPath() && s == ArmR0);
    bool ok = true;
    if (copied)
        ok = Emit(L"fmsr %ls, %ls", RegName(s, true), RegName(s));
    ok = ok && Emit(L"%ls %ls, %ls", m, RegName(s, true), RegName(s, true));
    // A REAL result for r0 on the VFP data path stays in s0, where that path expects it. An
    // integer result must go back to the core register, as must any value that was copied in.
    if (ok && (copied || (destType != TYVAR_REAL && OnVfpDataPath())))
        ok = Emit(L"fmrs %ls, %ls", RegName(d), RegName(s, true));
    return ok;
}

// The firmware routine takes its argument and returns its result in r0. For another register r0 is
// saved around the call, and the result is moved out before the pop, which would otherwise
// overwrite it. The pop is emitted even when a step in between failed.
bool CARMCodeGen::CallFirmwareConversion(const std::wstring& name, CPlcVar* var)
{
    const int r = var->GetAddr().GetRegister();
    if (r == ArmR0)
        return CallCFunction(name);
    bool ok = PushRegister(ArmR0) && Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(r));
    ok = ok && CallCFunction(name) && Emit(L"mov %ls, %ls", RegName(r), RegName(ArmR0));
    return PopRegister(ArmR0) && ok;
}

// Runs a firmware routine whose 64-bit operand or result occupies r0 (low) and r1 (high). The
// caller's contents of r0 and r1 are saved when the value lives elsewhere.
bool CARMCodeGen::Apply64bitConversionOnRegisters(const std::wstring& routine, CPlcVar* low, CPlcVar* high)
{
    if (low == nullptr || high == nullptr || low == high ||
        low->GetAddr().GetRegister() == high->GetAddr().GetRegister()) {
        InternalError(L"64-bit conversion without two registers");
        return false;
    }
    const int l = low->GetAddr().GetRegister();
    const int h = high->GetAddr().GetRegister();
    bool ok = true;
    if (l != ArmR0)
        ok = PushRegister(ArmR0) && Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(l));
    // r1 is loaded just for an LREAL source, since a 32-bit source has no high word. It is saved
    // regardless, because a routine such as DINT_TO_LREAL returns its high word there.
    if (h != ArmR1) {
        ok = ok && PushRegister(ArmR1);
        if (low->GetTypeClass() == TYVAR_LREAL)
            ok = ok && Emit(L"mov %ls, %ls", RegName(ArmR1), RegName(h));
    }
    ok = ok && CallCFunction(routine);
    // The registers are popped in the reverse order of the pushes, each after its result word has
    // been moved out. The high register is overwritten even when the routine yields a 32-bit
    // result.
    if (h != ArmR1)
        ok = ok && Emit(L"mov %ls, %ls", RegName(h), RegName(ArmR1)) && PopRegister(ArmR1);
    if (l != ArmR0)
        ok = ok && Emit(L"mov %ls, %ls", RegName(l), RegName(ArmR0)) && PopRegister(ArmR0);
    return ok;
}

// The low register is both source and target, and the high register receives the upper word. Since
// the module check precedes the type test, even a value that is LREAL already is refused on a
// target without the real module.
bool CARMCodeGen::ConvertRegistersToLReal(CPlcVar* low, CPlcVar* high)
{
    if (low == nullptr || high == nullptr || low->GetAddr().GetRegister() == high->GetAddr().GetRegister()) {
        InternalError(L"LREAL conversion without two registers");
        return false;
    }
    if (!IsRealOptModSupported()) {
        Error(CODEGEN_ERR_UNSUPPORTED);
        return false;
    }
    const int type = low->GetTypeClass();
    bool ok = true;
    if (type == TYVAR_LREAL)
        return true;
    // Narrower integers go through the DINT or UDINT conversion, as the register holds them as a
    // 32-bit value; signedness alone selects the routine.
    if (IsSignedInt(type))
        ok = m_useVfp ? ConvertUsingVfp(TYVAR_DINT, TYVAR_LREAL, low, nullptr, low, high)
                      : Apply64bitConversionOnRegisters(L"DINT_TO_LREAL", low, high);
    else if (type == TYVAR_REAL)
        ok = m_useVfp ? (OnVfpDataPath() && low->GetAddr().GetRegister() == ArmR0 ? Emit(L"fmrs r0, s0") : true) &&
                            ConvertUsingVfp(TYVAR_REAL, TYVAR_LREAL, low, nullptr, low, high)
                      : Apply64bitConversionOnRegisters(L"REAL_TO_LREAL", low, high);
    else if (type == TYVAR_STRING)
        ok = ConvStringToNum(low, TYVAR_LREAL);
    else if (IsUnsignedInt(type))
        ok = m_useVfp ? ConvertUsingVfp(TYVAR_UDINT, TYVAR_LREAL, low, nullptr, low, high)
                      : Apply64bitConversionOnRegisters(L"UDINT_TO_LREAL", low, high);
    else {
        InternalError(fmt::sprintf(L"conversion of type %d to LREAL", type));
        return false;
    }
    // The type changes after the conversion, because Apply64bitConversionOnRegisters reads the old
    // type from the low register to decide whether r1 carries an operand.
    SetRegType(low, TYVAR_LREAL);
    return ok;
}

// The routine gets the string operand in r0 and the number of the target type in r1, so that one
// routine can serve several widths. The result returns in r0, and narrowing it to SINT or INT is
// left to RegTypeConv.
bool CARMCodeGen::ConvStringToNum(CPlcVar* var, int target)
{
    if (!IsStringOptModSupported()) {
        Error(ARMGEN_ERR_STRING_TO_NUMBER);
        return false;
    }
    // BOOL is excluded from the signed group and matches no other, so it ends with no routine and
    // an internal error. RegTypeConv reports its own error for STRING to BOOL before coming here.
    const wchar_t* routine = IsSignedInt(target) && target != TYVAR_BOOL     ? L"STRING_TO_INT"
                             : IsUnsignedInt(target)                         ? L"STRING_TO_UINT"
                             : target == TYVAR_REAL || target == TYVAR_LREAL ? L"STRING_TO_REAL"
                                                                             : nullptr;
    if (routine == nullptr) {
        InternalError(fmt::sprintf(L"string conversion to type %d", target));
        return false;
    }
    const int r = var->GetAddr().GetRegister();
    bool ok = PushRegister(ArmR1) && Emit(L"mov %ls, #%d", RegName(ArmR1), target);
    if (r != ArmR0)
        ok = ok && PushRegister(ArmR0) && Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(r));
    ok = ok && CallCFunction(routine);
    if (r != ArmR0)
        ok = ok && Emit(L"mov %ls, %ls", RegName(r), RegName(ArmR0)) && PopRegister(ArmR0);
    return PopRegister(ArmR1) && ok;
}

// Converts the value in place and then gives the register its new type. The second register
// matters just when the source or the target is LREAL.
bool CARMCodeGen::RegTypeConv(CPlcVar* var, CPlcVar* high, int target)
{
    if (var == nullptr || !var->GetAddr().IsInRegister()) {
        InternalError(L"conversion of a value outside a register");
        return false;
    }
    const int source = var->GetTypeClass();
    // An accumulator without a type is reported as an ordinary message, as the program can lead to
    // it; for another register it is an internal error.
    if (source == TYVAR_UNDEF) {
        if (var == GetAccumulator()) {
            Error(CODEGEN_ERR_NO_ACCUMULATOR);
            return false;
        }
        InternalError(L"conversion of a register without type");
        return false;
    }
    if (source == target)
        return true;
    const wchar_t* r = RegName(var->GetAddr().GetRegister());
    // With the math module the routines have names like REAL_TO_DINT, without it names like
    // _float_to_int.
    const bool math = IsMathOptModSupported();
    // REAL or LREAL to a signed 32-bit integer, in place.
    auto realToDint = [&]() {
        if (source == TYVAR_LREAL) {
            if (!IsRealOptModSupported()) {
                Error(CODEGEN_ERR_UNSUPPORTED);
                return false;
            }
            return m_useVfp ? ConvertUsingVfp(TYVAR_LREAL, TYVAR_DINT, var, high, var, nullptr)
                            : Apply64bitConversionOnRegisters(L"LREAL_TO_DINT", var, high);
        }
        return m_useVfp ? ConvertUsingVfp(TYVAR_REAL, TYVAR_DINT, var, nullptr, var, nullptr)
                        : CallFirmwareConversion(math ? L"REAL_TO_DINT" : L"_float_to_int", var);
    };
    bool ok = true;
    switch (target) {
    case TYVAR_BOOL:
        if (source == TYVAR_REAL || source == TYVAR_LREAL)
            ok = realToDint();
        else if (source == TYVAR_STRING) {
            Error(ARMGEN_ERR_STRING_TO_NUMBER);
            return false;
        }
        // Every nonzero value becomes exactly 1: a DINT of 256 gives 1, where keeping its low byte
        // would give 0. The conditional moves leave the flags alone, so both test the same
        // compare. A real is compared after its conversion to an integer, so a fraction that
        // converts to 0 yields FALSE.
        ok = ok && Emit(L"cmp %ls, #0", r) && Emit(L"nemov %ls, #1", r) && Emit(L"eqmov %ls, #0", r);
        break;
    case TYVAR_SINT:
    case TYVAR_INT:
    case TYVAR_DINT:
    case TYVAR_TIME:
        if (source == TYVAR_REAL || source == TYVAR_LREAL)
            ok = realToDint();
        else if (source == TYVAR_STRING)
            ok = ConvStringToNum(var, target);
        else if (target == TYVAR_SINT && Bits(source) > 7)
            ok = SignExtend8(r, r);
        else if (target == TYVAR_INT && Bits(source) > 15)
            ok = SignExtend16(r, r);
        // Results wider than the target are narrowed like the integers above.
        if (ok && (source == TYVAR_REAL || source == TYVAR_LREAL || source == TYVAR_STRING)) {
            // The routines above deliver 32 bits: a REAL of 300.0 converts to 0x12C, and
            // sign-extending its low byte gives the SINT 44.
            if (target == TYVAR_SINT)
                ok = SignExtend8(r, r);
            else if (target == TYVAR_INT)
                ok = SignExtend16(r, r);
        }
        break;
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_UINT:
    case TYVAR_WORD:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
        if (source == TYVAR_REAL) {
            if (m_useVfp) {
                ok = ConvertUsingVfp(TYVAR_REAL, TYVAR_UDINT, var, nullptr, var, nullptr);
            } else {
                std::wstring routine = math ? L"REAL_TO_UDINT" : L"_float_to_uint";
                // IsTargetFunction needs the name in the spelling of the firmware table.
                // CallCFunction folds the case itself, but that comes too late for this lookup.
                if (!CPlcObject::GetCaseSensitivity())
                    for (wchar_t& c : routine)
                        c = wchar_t(std::towupper(wint_t(c)));
                // A firmware without the unsigned routine converts through the signed one.
                if (!IsTargetFunction(routine))
                    routine = math ? L"REAL_TO_DINT" : L"_float_to_int";
                ok = CallFirmwareConversion(routine, var);
            }
        } else if (source == TYVAR_LREAL) {
            if (!IsRealOptModSupported()) {
                Error(CODEGEN_ERR_UNSUPPORTED);
                return false;
            }
            ok = m_useVfp ? ConvertUsingVfp(TYVAR_LREAL, TYVAR_UDINT, var, high, var, nullptr)
                          : Apply64bitConversionOnRegisters(L"LREAL_TO_UDINT", var, high);
        } else if (source == TYVAR_STRING) {
            ok = ConvStringToNum(var, target);
        }
        break;
    case TYVAR_REAL:
        if (IsSignedInt(source))
            ok = m_useVfp ? ConvertUsingVfp(source, TYVAR_REAL, var, nullptr, var, nullptr)
                          : CallFirmwareConversion(math ? L"DINT_TO_REAL" : L"_i_to_float", var);
        else if (source == TYVAR_LREAL) {
            if (!IsRealOptModSupported()) {
                Error(CODEGEN_ERR_UNSUPPORTED);
                return false;
            }
            ok = m_useVfp ? ConvertUsingVfp(TYVAR_LREAL, TYVAR_REAL, var, high, var, nullptr)
                          : Apply64bitConversionOnRegisters(L"LREAL_TO_REAL", var, high);
        } else if (source == TYVAR_STRING)
            ok = ConvStringToNum(var, target);
        else if (IsUnsignedInt(source))
            ok = m_useVfp ? ConvertUsingVfp(source, TYVAR_REAL, var, nullptr, var, nullptr)
                          : CallFirmwareConversion(math ? L"UDINT_TO_REAL" : L"_ui_to_float", var);
        else {
            InternalError(fmt::sprintf(L"conversion of type %d to REAL", source));
            return false;
        }
        break;
    case TYVAR_LREAL:
        // Returns directly because ConvertRegistersToLReal sets the type itself.
        return ConvertRegistersToLReal(var, high);
    case TYVAR_POINTER:
        if (source == TYVAR_BOOL || source == TYVAR_REAL || source == TYVAR_LREAL || source == TYVAR_STRING) {
            Error(CODEGEN_ERR_POINTER_CONVERSION);
            return false;
        }
        // The range test relies on the order of the type constants from TYVAR_SINT to TYVAR_WORD.
        // No instruction is emitted for an accepted source; just the register's type changes.
        if (source >= TYVAR_SINT && source <= TYVAR_WORD) {
            if (GetOptions().IsEnableStrictPointerCheck())
                Warning(CODEGEN_ERR_POINTER_CONVERSION);
        } else if (source != TYVAR_DINT && source != TYVAR_UDINT && source != TYVAR_DWORD) {
            InternalError(fmt::sprintf(L"conversion of type %d to a pointer", source));
            return false;
        }
        break;
    default:
        InternalError(fmt::sprintf(L"conversion to type %d", target));
        return false;
    }
    // This has to follow the conversion, since the 64-bit helper still needs the source type.
    SetRegType(var, target);
    return ok;
}

// Prepares the accumulator for an operation with var by raising its type where var's is wider or
// real. It never narrows, and var itself is left unchanged.
bool CARMCodeGen::ExtendAcc(const CPlcVar* var)
{
    CPlcVar* acc = GetAccumulator();
    const int a = acc->GetTypeClass();
    const int v = var->GetTypeClass();
    if (a == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    if (v == TYVAR_LREAL) {
        // An LREAL moves as it is; converting into one takes the real module.
        if (a == TYVAR_LREAL)
            return true;
        if (!IsRealOptModSupported()) {
            Error(CODEGEN_ERR_UNSUPPORTED);
            return false;
        }
        Warning(CODEGEN_WARN_REAL_CONVERSION);
        return ConvertRegistersToLReal(acc, m_secondAcc.get());
    }
    const bool accReal = a == TYVAR_REAL || a == TYVAR_LREAL;
    if (v == TYVAR_REAL && !accReal) {
        Warning(CODEGEN_WARN_REAL_CONVERSION);
        return RegTypeConv(acc, m_secondAcc.get(), TYVAR_REAL);
    }
    if (a == TYVAR_STRING || v == TYVAR_STRING || v == TYVAR_DERIVED)
        return true;
    // At equal width a signed operand makes an unsigned accumulator signed: UINT with INT becomes
    // INT, while UDINT with INT stays UDINT. The sign mismatch draws a warning except for
    // immediate constants.
    if (Bits(a) >= Bits(v)) {
        if (!CPlcType::HasSign(a) && CPlcType::HasSign(v) && !accReal) {
            if (!m_immediateConst)
                Warning(CODEGEN_WARN_REAL_CONVERSION);
            if (Bits(a) == Bits(v))
                SetAccumulatorType(v);
        }
        return true;
    }
    // Widening needs no instruction, because the register already holds the value in 32 bits: a
    // SINT accumulator meeting a DINT is simply retyped.
    SetAccumulatorType(v);
    return true;
}
