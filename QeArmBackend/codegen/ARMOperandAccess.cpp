// The operand layer of the ARM code generator: an operand's value or address into a register, a register
// back into the operand (LD, LDN, ST, STN, MOVE, ADDR), exchange variables through firmware routines.
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/CodeGenUtils.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// TIME counts as 32 bits here without asking CPlcType, and IsSigned likewise takes it as signed.
// The width and sign checks in StoreVar therefore treat a TIME like a DINT.
int Bits(int type)
{
    return type == TYVAR_TIME ? 32 : CPlcType::NumBits(type);
}

bool IsSigned(int type)
{
    return type == TYVAR_TIME || CPlcType::HasSign(type);
}

// Whether an integer type holds the value (BOOL: 0 and 1); false for the other types.
bool ValueFits(std::int64_t value, int type)
{
    // The range test relies on the integer types lying next to each other in the enumeration, from
    // TYVAR_SINT to TYVAR_LWORD. REAL, strings and structures fall outside and never fit.
    const bool integer = type == TYVAR_BOOL || (type >= TYVAR_SINT && type <= TYVAR_LWORD);
    return integer && CPPlcConst::FitsType(type, double(value));
}

std::uint32_t FloatBits(double value)
{
    // The value is rounded to single precision before its bits are taken, so 1.0 gives 0x3F800000.
    // Copying the bytes reads the pattern without converting the number to an integer.
    const float f = float(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace

// Where an operand's value lies once its pointer and subscripts are resolved.
struct CARMCodeGen::Place {
    const CPlcVar* var = nullptr; // the accessed variable (type, dimensions)
    int type = TYVAR_UNDEF;
    bool inRegister = false;
    int reg = -1; // register variable, or base register
    // The value lies at reg plus offset. Locate sets at most one of inRegister, baseRelative and
    // isAbsolute; with none of them set, only a constant or an exchange variable can still be
    // handled.
    bool baseRelative = false;
    // Counts only for a base-relative place; for an absolute one the same bytes are already added
    // into the address of the copy.
    std::int32_t offset = 0;
    CPlcVar absolute; // a copy carrying the absolute address (relocation, bit address)
    bool isAbsolute = false;
    bool constant = false;
    bool exchange = false;
    // A variable subscript is waiting in _IDX and has to be added to the address, shifted left by
    // shift bits. The register must not be reused before that.
    bool indexed = false;
    int shift = 0;
};

// Reports the error itself, except for a null variable, where it just returns false. Integers
// wider than 32 bits are refused because the accumulator handles them in one register; reals,
// strings and structures are let through, as they have paths of their own.
bool CARMCodeGen::TestSupportedType(const CPlcVar* var)
{
    if (var == nullptr)
        return false;
    if (var->IsBitAccessIndex()) {
        Error(CODEGEN_ERR_INTERNAL, var->GetName());
        return false;
    }
    const int type = var->GetTypeClass();
    if (!var->IsReal() && type != TYVAR_DERIVED && type != TYVAR_STRING && Bits(type) > 32) {
        Error(ARMGEN_ERR_INTEGER_WIDTH, var->GetName());
        return false;
    }
    return true;
}

// Resolving an operand is not free of side effects: it can emit code that leaves the pointer in
// Ptr and the variable subscripts in _IDX. Call it once for each access and use the place before
// either register is loaded again.
bool CARMCodeGen::Locate(const CPlcOprRef* operand, Place& place)
{
    CPlcVar* var = operand->GetVar();
    if (var == nullptr || operand->GetRefObj() == nullptr) {
        InternalError(L"the operand is no variable");
        return false;
    }
    place.var = var;
    place.type = codegen::ValueClass(var, GetModule());
    place.exchange = var->IsFunctionAccess();
    const CPlcVar* base = operand->GetBaseVar();
    // A VAR_EXTERNAL has no place of its own: it is the global variable of its name.
    if (base != nullptr && !base->GetAddr().IsAllocated() && GetModule() != nullptr &&
        (base->GetClass() & VARCLASS_EXTERNAL) != 0)
        if (auto* global = dynamic_cast<CPlcVar*>(GetModule()->GetGlobalVars().FindEl(base->GetName())))
            base = global;
    // Offsets of nested members add up: a member at 8 inside which the accessed one lies at 4
    // gives 12.
    std::int32_t memberOffset = 0;
    for (const CPlcVar* m : operand->GetMemberPath())
        memberOffset += m->GetAddr().GetOffset();
    std::int32_t constOffset = 0;
    if (!ReadIndex(operand, place.indexed, place.shift, constOffset))
        return false;
    if (operand->GetPointerOpr() != nullptr) {
        // The variable is reached through the pointer, loaded into Ptr.
        if (!Load(operand->GetPointerOpr(), m_ptrVar.get(), nullptr))
            return false;
        // The address of the base variable plays no part here, since the pointer's value replaces
        // it. With a member at 4 and a constant subscript worth 8 bytes the access goes to Ptr +
        // 12.
        place.baseRelative = true;
        place.reg = ArmPtr;
        place.offset = memberOffset + constOffset;
        return true;
    }
    if (base == nullptr) {
        InternalError(fmt::sprintf(L"%ls has no variable", operand->GetText()));
        return false;
    }
    const CPlcAddr& addr = base->GetAddr();
    // A member of a constant structure does not count as constant, so Load reads it from the
    // structure's memory and not by value.
    place.constant = var->IsConstant() && !operand->HasMembers();
    // An exchange variable has a handle, no address.
    if (place.exchange)
        return true;
    // Members and subscripts need an address to add to, so only a plain register variable takes
    // this way.
    if (addr.IsInRegister() && !operand->HasMembers() && !operand->IsIndexed()) {
        place.inRegister = true;
        place.reg = addr.GetRegister();
        return true;
    }
    if (addr.IsBaseRelative()) {
        place.baseRelative = true;
        place.reg = addr.GetRegister();
        place.offset = addr.GetOffset() + memberOffset + constOffset;
        return true;
    }
    if (!addr.IsAllocated()) {
        // A constant without memory is loaded by value.
        if (!place.constant)
            InternalError(fmt::sprintf(L"%ls has no address", var->GetName()));
        return place.constant;
    }
    place.isAbsolute = true;
    // The address is changed on a copy, because the variable itself must keep its own address for
    // the next access.
    place.absolute = *base;
    CPlcAddr& a = place.absolute.GetAddr();
    a.SetAbsoluteAddress(addr.GetAbsoluteAddress() + std::uint32_t(memberOffset + constOffset));
    // The relocation has to move with the address, otherwise the link record would name the start
    // of the variable. With a member at 4 and a constant subscript of 8 bytes, both the address
    // and the relocation offset grow by 12.
    if (a.HasRelocation()) {
        CPlcRelocation r = a.GetRelocation();
        r.offset += std::uint32_t(memberOffset + constOffset);
        a.SetRelocation(r);
    }
    // The copy describes what is accessed, not what encloses it, so it takes the type of the
    // element or member.
    place.absolute.SetType(var->GetType());
    return true;
}

// Splits the subscripts in two. The constant ones are summed into constOffset as bytes and cost no
// code; the variable ones are computed into _IDX, to be scaled by shift when the address is
// formed. Without variable subscripts indexed stays false and _IDX is not touched.
bool CARMCodeGen::ReadIndex(const CPlcOprRef* operand, bool& indexed, int& shift, std::int32_t& constOffset)
{
    indexed = false;
    shift = 0;
    constOffset = 0;
    if (operand == nullptr) {
        InternalError(L"ReadIndex without an operand");
        return false;
    }
    if (!operand->IsIndexed())
        return true;
    CPlcVar* var = operand->GetVar();
    if (var == nullptr) {
        InternalError(L"ReadIndex without a variable");
        return false;
    }
    // The variable each subscript level selects elements of: the first name, then the members.
    std::vector<const CPlcVar*> levels{operand->GetBaseVar() != nullptr ? operand->GetBaseVar() : var};
    for (const CPlcVar* m : operand->GetMemberPath())
        levels.push_back(m);
    // The distance in bytes between neighbouring values of one subscript. An absolute factor is
    // taken as it is; otherwise the factor counts elements, so 4 with elements of 2 bytes gives 8.
    auto strideBytes = [&](const CPlcIndexRef* index) -> long {
        if (index->GetAbsMulFactor() > 0)
            return index->GetAbsMulFactor();
        // A level below zero counts as the first and one past the end as the last, so the lookup
        // stays inside levels.
        const std::size_t level = std::min(std::size_t(std::max(index->GetLevel(), 0)), levels.size() - 1);
        return long(index->GetMulFactor()) * GetAddressGen()->GetDataSize(levels[level]);
    };
    // Besides true variables this collects constants with more than one initial value: those are
    // no single number that could be folded into the address, so they are loaded at run time.
    std::vector<const CPlcIndexRef*> variable;
    for (std::size_t i = 0; i < operand->GetNumIndexes(); ++i) {
        const CPlcIndexRef* index = operand->GetIndex(i);
        if (index->GetRefVar() == nullptr) {
            InternalError(fmt::sprintf(L"subscript %ls without a variable", index->GetText()));
            return false;
        }
        // Constant subscripts move the address at compile time.
        if (index->IsConstant() && index->GetRefVar()->GetInit().GetCount() <= 1)
            constOffset += std::int32_t(index->GetConstValue() * strideBytes(index));
        else
            variable.push_back(index);
    }
    if (variable.empty())
        return true;
    // The element size folds into the addressing when every variable subscript selects elements of the
    // accessed variable itself and an element is 1, 2 or 4 bytes.
    const bool bit = var->GetAddr().IsBitAddress();
    const long elem = GetAddressGen()->GetDataSize(var);
    // Folding leaves the subscript unscaled in _IDX and lets the add instruction shift it. For a
    // DINT array subscript 3 stays 3, and "lsl #2" makes it 12 bytes. Structures never fold,
    // whatever their size.
    bool fold = var->GetTypeClass() != TYVAR_DERIVED && (bit || elem == 1 || elem == 2 || elem == 4);
    // One shift applies to the whole of _IDX, so a single subscript on an outer level rules out
    // folding for all of them; each is then multiplied out to bytes and shift stays 0.
    for (const CPlcIndexRef* index : variable)
        fold = fold && std::size_t(index->GetLevel()) + 1 == levels.size();
    if (fold)
        shift = bit ? 2 : elem == 4 ? 2 : elem == 2 ? 1 : 0;
    for (std::size_t k = 0; k < variable.size(); ++k) {
        const CPlcIndexRef* index = variable[k];
        // Loading the next subscript overwrites _IDX, so the sum so far waits on the stack and is
        // added back through _TMP after scaling. Subscripts 2 and 3 with factors 10 and 1 run as
        // 20 pushed, 3 loaded, 20 popped, 23 in _IDX.
        if (k > 0 && !PushRegister(m_idxReg))
            return false;
        if (!Load(index->GetRefVar(), m_idxVar.get(), nullptr)) {
            Error(CODEGEN_ERR_BAD_INDEX, index->GetText());
            return false;
        }
        if (index->GetRefVar()->GetTypeClass() == TYVAR_BOOL)
            Warning(ARMGEN_ERR_BOOL_INDEX, index->GetText());
        // Has to come before the multiplication, while _IDX still holds the plain subscript.
        if (!GenerateCheckArray(index->GetDimCount(), CPlcType::HasSign(index->GetRefVar()->GetTypeClass())))
            return false;
        // With folding the factor counts elements, because the shift supplies the element size
        // later; without it the factor is already in bytes.
        const long factor = fold ? index->GetMulFactor() : strideBytes(index);
        if (factor > 1) {
            // A move takes an 8-bit immediate, so factors up to 255 fit in the instruction and
            // larger ones are loaded as a 32-bit value.
            const bool ok =
                factor <= 255 ? Emit(L"mov _TMP, #%d", int(factor)) : LoadAddressInReg(m_tmpReg, std::uint32_t(factor));
            if (!ok || !Emit(L"mul _IDX, _IDX, _TMP"))
                return false;
        }
        if (k > 0 && !(PopRegister(m_tmpReg) && Emit(L"add _IDX, _IDX, _TMP")))
            return false;
    }
    indexed = true;
    // _IDX now holds a computed offset, so it no longer carries the type of the last subscript
    // variable.
    SetRegType(m_idxVar.get(), TYVAR_DINT);
    return true;
}

bool CARMCodeGen::Load(CPlcVar* var, CPlcVar* dest, CPlcVar* dest2)
{
    const CPlcOprRef operand(var, var != nullptr ? var->GetName() : std::wstring());
    return Load(&operand, dest, dest2);
}

bool CARMCodeGen::LoadVar(const CPlcOprRef* operand, bool negate)
{
    if (operand == nullptr || operand->GetVar() == nullptr) {
        InternalError(L"LD without a variable");
        return false;
    }
    if (!TestSupportedType(operand->GetVar()))
        return false;
    if (negate && operand->GetVar()->IsReal()) {
        Error(ARMGEN_ERR_REAL_OPERATION);
        return false;
    }
    if (negate && operand->GetVar()->GetTypeClass() == TYVAR_STRING) {
        Error(ARMGEN_ERR_STRING_OPERATION);
        return false;
    }
    if (!Load(operand, nullptr, nullptr))
        return false;
    if (negate) {
        // Load may have recorded the accumulator as an immediate. After the negation the register
        // holds another value, and StoreVar would otherwise judge the fit by the old one.
        m_immediateConst = false;
        return NegRegister(GetAccumulator());
    }
    return true;
}

bool CARMCodeGen::Load(const CPlcOprRef* operand, CPlcVar* dest, CPlcVar* dest2)
{
    // Without a destination the value goes to the accumulator pair, and a dest2 passed along is
    // replaced. A caller that names its own destination must also name dest2 if an LREAL can come,
    // as a missing second register is an error on the constant and memory paths.
    if (dest == nullptr) {
        dest = GetAccumulator();
        dest2 = m_secondAcc.get();
    }
    const int d = dest->GetAddr().GetRegister();
    const wchar_t* rd = RegName(d);
    if (operand == nullptr) {
        // The Temp register's value; an LREAL's high word waits in _TMP1.
        const int type = m_tempVar->GetTypeClass();
        bool ok = true;
        if (m_tmpReg != d) {
            SetRegType(dest, type);
            ok = Emit(L"mov %ls, _TMP", rd);
        }
        if (type == TYVAR_LREAL && dest2 != nullptr && dest2->GetAddr().GetRegister() != m_tmp1Reg)
            ok = ok && Emit(L"mov %ls, _TMP1", RegName(dest2->GetAddr().GetRegister()));
        return ok;
    }
    Place p;
    if (!Locate(operand, p))
        return false;
    // Only the accumulator can take a whole array, and what it gets is the array's address, typed
    // as TYVAR_DERIVED. For other destinations, such as the index register, the element type
    // counts.
    const bool wholeArray = dest == GetAccumulator() && IsWholeArray(operand);
    const int type = wholeArray ? TYVAR_DERIVED : p.type;
    if (dest == GetAccumulator()) {
        // The new value ends whatever was known about the previous one. m_accArrayBytes stays 0
        // for anything but a whole array, and StoreWholeArray relies on that to refuse structures.
        m_immediateConst = false;
        m_accArrayBytes = wholeArray && GetAddressGen() != nullptr ? GetAddressGen()->NumBytes(p.var) : 0;
    }
    if (wholeArray && (p.exchange || p.inRegister)) {
        Error(ARMGEN_ERR_FUNCTION_ACCESS, p.var->GetName());
        return false;
    }
    if (p.inRegister) {
        if (p.reg != d) {
            // With VFP in use a REAL lives in the single-precision registers, so it is copied
            // there; otherwise it moves through the core registers. An LREAL occupies two
            // consecutive core registers and needs a second move.
            if (m_useVfp && type == TYVAR_REAL && !m_accMoved) {
                if (!Emit(L"fcpys %ls, %ls", RegName(d, true), RegName(p.reg, true)))
                    return false;
            } else {
                if (!Emit(L"mov %ls, %ls", rd, RegName(p.reg)))
                    return false;
                if (type == TYVAR_LREAL && !Emit(L"mov %ls, %ls", RegName(d + 1), RegName(p.reg + 1)))
                    return false;
            }
        }
        SetRegType(dest, type);
        return true;
    }
    const CPlcVar* var = p.var;
    // Only a single scalar constant can be loaded by value. Strings, structures, arrays and
    // subscripted constants need their memory and go on to the address paths below.
    if (p.constant && type != TYVAR_STRING && type != TYVAR_DERIVED && var->GetNumElems() == 1 && !p.indexed) {
        const std::int32_t value = GetConstValue(*var);
        if (!var->IsReal() && !IsConstSpaceAllocRequired(value, type, false)) {
            if (!LoadConst(value, type, Bits(type), d))
                return false;
            SetRegType(dest, type);
            // StoreVar uses the recorded value to see whether the constant fits a narrower
            // variable. Loads into the index or pointer register leave the record alone.
            if (dest == GetAccumulator()) {
                m_immediateConst = true;
                m_immediateValue = value;
            }
            return true;
        }
        // A constant too wide for an immediate that does have memory skips this block and is read
        // like a variable.
        if (!p.isAbsolute && !p.baseRelative) {
            // No memory holds the constant: its bits come from the literal pool.
            const double v = var->GetInit().GetCount() > 0 ? var->GetInit()[0].Value : 0.0;
            bool ok;
            if (type == TYVAR_LREAL) {
                // The 64 bits are split into two literals, the low word for the first register and
                // the high word for the second. For 1.0 (0x3FF0000000000000) these are 0 and
                // 0x3FF00000.
                std::uint64_t bits;
                std::memcpy(&bits, &v, 8);
                if (dest2 == nullptr) {
                    InternalError(L"LREAL without a second register");
                    return false;
                }
                ok = LoadAddressInReg(d, std::uint32_t(bits)) &&
                     LoadAddressInReg(dest2->GetAddr().GetRegister(), std::uint32_t(bits >> 32));
            } else {
                ok = LoadAddressInReg(d, type == TYVAR_REAL ? FloatBits(v) : std::uint32_t(value));
                if (ok && type == TYVAR_REAL && m_useVfp && !m_accMoved)
                    ok = Emit(L"fmsr %ls, %ls", RegName(d, true), rd);
            }
            SetRegType(dest, type);
            return ok;
        }
    }
    // The access check is asked with 1 for a load and 2 for the store in StoreVar. Constants are
    // exempt.
    if (!var->IsConstant() && GetAddressGen() != nullptr && !GetAddressGen()->AccessVar(var, 1)) {
        Error(CODEGEN_ERR_ACCESS, var->GetName());
        return false;
    }
    // Has to precede the address check, as an exchange variable is normally located without an
    // address.
    if (p.exchange)
        return LoadExchangeVar(*var, dest, p.indexed);
    if (!p.isAbsolute && !p.baseRelative) {
        InternalError(fmt::sprintf(L"%ls has no address", var->GetName()));
        return false;
    }
    bool ok = true;
    if (type == TYVAR_STRING || type == TYVAR_DERIVED) {
        // The value of a string or a structure is its address.
        if (p.baseRelative) {
            ok = p.offset == 0 ? Emit(L"mov %ls, %ls", rd, RegName(p.reg)) : AddImmediate(d, p.reg, p.offset, m_tmpReg);
        } else {
            ok = LoadAbsVarAddressInReg(d, p.absolute);
        }
        // The start address is already in the destination, so the subscript is simply added to it.
        // For a structure shift is 0 and _IDX holds bytes, because ReadIndex does not fold
        // structures.
        if (ok && p.indexed)
            ok = p.shift > 0 ? Emit(L"add %ls, %ls, _IDX, lsl #%d", rd, rd, p.shift)
                             : Emit(L"add %ls, %ls, _IDX", rd, rd);
        SetRegType(dest, type);
        return ok;
    }
    bool registerOffset = false;
    std::wstring a;
    if (!AddressText(p, type == TYVAR_LREAL, a, registerOffset))
        return false;
    const bool vfpPath = m_useVfp && type == TYVAR_REAL && !m_accMoved;
    // The instruction must widen the value to 32 bits according to its sign: a byte 0xFF becomes
    // 255 as USINT through ldrb but -1 as SINT through ldrsb. The same holds for ldrh and ldrsh.
    switch (type) {
    case TYVAR_BOOL:
    case TYVAR_USINT:
    case TYVAR_BYTE:
        ok = Emit(L"ldrb %ls, [%ls]", rd, a);
        break;
    case TYVAR_SINT:
        ok = Emit(L"ldrsb %ls, [%ls]", rd, a);
        break;
    case TYVAR_INT:
        ok = Emit(L"ldrsh %ls, [%ls]", rd, a);
        break;
    case TYVAR_UINT:
    case TYVAR_WORD:
        ok = Emit(L"ldrh %ls, [%ls]", rd, a);
        break;
    case TYVAR_TIME:
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_POINTER:
    case TYVAR_REFERENCE:
        ok = Emit(L"ldr %ls, [%ls]", rd, a);
        break;
    case TYVAR_REAL:
        // flds takes no register as offset, so an address made of two registers is read into the
        // core register first and passed on with fmsr.
        if (vfpPath && !registerOffset) {
            ok = Emit(L"flds %ls, [%ls]", RegName(d, true), a);
        } else {
            ok = Emit(L"ldr %ls, [%ls]", rd, a);
            if (ok && m_useVfp && !m_accMoved)
                ok = Emit(L"fmsr %ls, %ls", RegName(d, true), rd);
        }
        break;
    case TYVAR_LREAL:
        if (dest2 == nullptr) {
            InternalError(L"LREAL without a second register");
            return false;
        }
        ok = DoLDM(a, rd, RegName(dest2->GetAddr().GetRegister()));
        break;
    case TYVAR_DERIVED:
        Error(CODEGEN_ERR_NO_STRING_CONVERSION, var->GetTypeName());
        return false;
    default:
        InternalError(fmt::sprintf(L"load of %ls of type %d", var->GetName(), type));
        return false;
    }
    SetRegType(dest, type);
    return ok;
}

// Produces the text between the brackets of a load or store and emits the code that prepares it.
// Unless the base register alone is enough, the text names _TMP, so _TMP must keep its value until
// the access is emitted.
bool CARMCodeGen::AddressText(const Place& p, bool lreal, std::wstring& a, bool& registerOffset)
{
    registerOffset = false;
    bool ok = true;
    if (p.baseRelative && !p.indexed && p.offset == 0) {
        a = RegName(p.reg);
        RegAddtoSaveList(p.reg);
        return true;
    }
    if (p.baseRelative) {
        ok = LoadAddressInReg(m_tmpReg, std::uint32_t(p.offset));
        // The two-word transfer of an LREAL takes a single base register, so the sum is formed in
        // _TMP. Other types leave the addition to the access: offset 8 puts 8 in _TMP and the text
        // reads "base, +_TMP".
        if (lreal) {
            ok = ok && Emit(L"add _TMP, %ls, _TMP", RegName(p.reg));
            a = RegName(m_tmpReg);
        } else {
            a = fmt::sprintf(L"%ls, +%ls", RegName(p.reg), RegName(m_tmpReg));
            // Tells the caller that flds and fsts cannot use this address.
            registerOffset = true;
        }
        RegAddtoSaveList(p.reg);
    } else {
        ok = LoadAbsVarAddressInReg(m_tmpReg, p.absolute);
        a = RegName(m_tmpReg);
    }
    if (ok && p.indexed) {
        // In the base-relative case _TMP holds offset plus subscript and the access adds the base
        // register; for an absolute address or an LREAL, _TMP becomes the complete address.
        ok = p.shift > 0 ? Emit(L"add _TMP, _TMP, _IDX, lsl #%d", p.shift) : Emit(L"add _TMP, _TMP, _IDX");
        RegAddtoSaveList(m_idxReg);
    }
    RegAddtoSaveList(m_tmpReg);
    return ok;
}

bool CARMCodeGen::NegRegister(CPlcVar* source, CPlcVar* destination)
{
    const wchar_t* s = RegName(source->GetAddr().GetRegister());
    const wchar_t* d = RegName(destination->GetAddr().GetRegister());
    // A BOOL is negated logically: 0 gives 1 and anything else gives 0. The bitwise mvn used for
    // the other types would turn 1 into 0xFFFFFFFE. The comparison only sets flags before the
    // destination is written, so source and destination may be the same register.
    if (source->GetTypeClass() == TYVAR_BOOL)
        return Emit(L"cmp %ls, #0", s) && Emit(L"eqmov %ls, #1", d) && Emit(L"nemov %ls, #0", d);
    return Emit(L"mvn %ls, %ls", d, s);
}

// Checks and warnings come first, then the variable decides the way: strings and structures are
// copied from the address in the accumulator, register variables get a move, and everything else
// goes through StoreValue. The accumulator type is read again after ExtendAcc, which may have
// changed it.
bool CARMCodeGen::StoreVar(const CPlcOprRef* operand, bool negate)
{
    const int acc = GetAccumulatorType();
    if (acc == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    CPlcVar* var = operand != nullptr ? operand->GetVar() : nullptr;
    if (var == nullptr) {
        InternalError(L"ST without a variable");
        return false;
    }
    if (!TestSupportedType(var))
        return false;
    // Register variables skip the access check, as they have no memory to be asked about.
    if (!var->GetAddr().IsInRegister() && GetAddressGen() != nullptr && !GetAddressGen()->AccessVar(var, 2)) {
        Error(CODEGEN_ERR_ACCESS, var->GetName());
        return false;
    }
    // An array from an array: its bytes. (A number stored into a whole array goes to its first element, as IL
    // programs have always had it.)
    if (acc == TYVAR_DERIVED && IsWholeArray(operand))
        return StoreWholeArray(*var, operand);
    const int type = codegen::ValueClass(var, GetModule());
    const bool accReal = acc == TYVAR_REAL || acc == TYVAR_LREAL;
    const bool varReal = type == TYVAR_REAL || type == TYVAR_LREAL;
    // A constant whose value the variable holds narrows nothing, whatever type the literal got: "mode := Stopped"
    // (an element of a DINT enumeration into its INT variable), "stepSize := 1" (a DINT literal into an INT).
    bool constantFits = false;
    if (m_immediateConst) {
        constantFits = !varReal && ValueFits(m_immediateValue, type);
        // If the flag survives, the accumulator takes the variable's type after the store; here it
        // is dropped because the type would lose width or sign. A DINT literal 1 into an INT gives
        // no warning, since it fits, but the accumulator stays DINT.
        if (Bits(type) < Bits(acc) || (IsSigned(acc) && !IsSigned(type)))
            m_immediateConst = false;
        if (var->GetNumElems() < GetAccumulator()->GetNumElems())
            Warning(CODEGEN_WARN_NARROWER_PARAMETER, var->GetName());
    }
    // Operands without a source position give no warning. The tests form one chain, so a REAL
    // stored into an INT reports only the conversion and not the narrower width as well.
    if (operand->GetSourcePos() != 0 && !m_immediateConst && !constantFits) {
        if (accReal && !varReal)
            Warning(ARMGEN_WARN_REAL_INTO_INTEGER);
        else if (type != TYVAR_STRING && acc != TYVAR_STRING && Bits(type) < Bits(acc))
            Warning(CODEGEN_WARN_NARROWER_PARAMETER, var->GetName());
        else if (Bits(type) == Bits(acc) && IsSigned(acc) && !IsSigned(type) && !varReal)
            Warning(ARMGEN_WARN_SIGNED_INTO_UNSIGNED);
        else if (Bits(type) == Bits(acc) && !IsSigned(acc) && IsSigned(type) && !accReal)
            Warning(ARMGEN_WARN_UNSIGNED_INTO_SIGNED);
        else if (acc == TYVAR_STRING && type != TYVAR_STRING)
            Warning(ARMGEN_ERR_STRING_TO_NUMBER);
        else if (type == TYVAR_STRING && acc != TYVAR_STRING)
            Warning(ARMGEN_ERR_NUMBER_TO_STRING);
    }
    if (negate && (accReal || acc == TYVAR_STRING)) {
        Error(ARMGEN_ERR_STRING_OR_REAL);
        return false;
    }
    // Must run before the value is stored: StoreValue refuses an LREAL variable while the
    // accumulator is still narrower.
    if (varReal && !ExtendAcc(var))
        return false;
    if (type == TYVAR_STRING)
        return StoreString(*var, operand);
    if (type == TYVAR_DERIVED)
        return StoreStructure(*var, operand);
    if (acc == TYVAR_DERIVED) {
        Error(CODEGEN_ERR_NO_STRING_CONVERSION, var->GetName());
        return false;
    }
    // A register variable.
    if (var->GetAddr().IsInRegister() && !operand->HasMembers() && !operand->IsIndexed()) {
        const int r = var->GetAddr().GetRegister();
        // The negated value goes straight into the variable's register, so the accumulator keeps
        // the original.
        if (negate)
            return NegRegister(GetAccumulator(), var);
        // On the VFP path the value starts in s0. It passes through r0 into the variable's core
        // register and from there into its VFP register, so both registers hold the same bits
        // afterwards.
        const bool vfp = OnVfpDataPath();
        bool ok = true;
        if (vfp)
            ok = Emit(L"fmrs r0, s0");
        ok = ok && Emit(L"mov %ls, %ls", RegName(r), RegName(ArmR0));
        if (vfp)
            ok = ok && Emit(L"fmsr %ls, %ls", RegName(r, true), RegName(ArmR0));
        if (GetAccumulatorType() == TYVAR_LREAL)
            ok = ok && Emit(L"mov %ls, %ls", RegName(r + 1), RegName(ArmR1));
        if (m_immediateConst) {
            m_immediateConst = false;
            SetAccumulatorType(type);
        }
        return ok;
    }
    if (!StoreValue(operand, *var, negate))
        return false;
    if (m_immediateConst) {
        // The stored constant is used up as an immediate, and the accumulator now counts as a
        // value of the variable's type.
        m_immediateConst = false;
        SetAccumulatorType(type);
    }
    return true;
}

bool CARMCodeGen::StoreValue(const CPlcOprRef* operand, const CPlcVar& var, bool negate)
{
    Place p;
    if (!Locate(operand, p))
        return false;
    if (p.exchange)
        return StoreExchangeVar(var, p.indexed, negate);
    if (!p.isAbsolute && !p.baseRelative) {
        InternalError(fmt::sprintf(L"%ls has no address", var.GetName()));
        return false;
    }
    const int type = p.type;
    int acc = GetAccumulatorType();
    std::wstring a;
    bool registerOffset = false;
    if (!AddressText(p, type == TYVAR_LREAL, a, registerOffset))
        return false;
    bool ok = true;
    // A real accumulator into an integer variable: first to DINT.
    if ((acc == TYVAR_REAL || acc == TYVAR_LREAL) && type != TYVAR_REAL && type != TYVAR_LREAL) {
        // The integer stores below write the low bits of a DINT, so the real value is converted
        // first. 300.0 into a USINT becomes 300 (0x12C), and strb writes 0x2C, which is 44.
        if (!RegTypeConv(GetAccumulator(), m_secondAcc.get(), TYVAR_DINT))
            return false;
        acc = TYVAR_DINT;
    }
    if (acc == TYVAR_LREAL) {
        if (type == TYVAR_LREAL || var.GetName().rfind(L"%MR", 0) == 0)
            return DoSTM(a, RegName(ArmR0), RegName(ArmR1));
        // An LREAL for a REAL variable has to shrink to one word before the single-word store.
        if (!RegTypeConv(GetAccumulator(), m_secondAcc.get(), TYVAR_REAL))
            return false;
        acc = TYVAR_REAL;
    }
    const wchar_t* mnemonic = nullptr;
    // Signed and unsigned types share an instruction here, unlike in Load: a store only cuts the
    // register to the width of the variable.
    switch (type) {
    case TYVAR_BOOL:
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
        mnemonic = L"strb";
        break;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        mnemonic = L"strh";
        break;
    case TYVAR_TIME:
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_POINTER:
    case TYVAR_REFERENCE:
        mnemonic = L"str";
        break;
    case TYVAR_REAL:
        break;
    case TYVAR_LREAL:
        // An accumulator that is not LREAL was widened by ExtendAcc.
        InternalError(L"LREAL store of a narrower accumulator");
        return false;
    default:
        InternalError(fmt::sprintf(L"store into %ls of type %d", var.GetName(), type));
        return false;
    }
    const bool vfp = OnVfpDataPath();
    if (type == TYVAR_REAL) {
        // fsts has the same limit as flds: one address register and no register offset. A REAL
        // that cannot go this way is brought into r0 and written as a plain word.
        if (vfp && !registerOffset && !negate)
            return Emit(L"fsts s0, [%ls]", a);
        if (m_useVfp && vfp)
            ok = Emit(L"fmrs r0, s0");
        mnemonic = L"str";
    }
    if (negate) {
        // r0 is negated only for the store and then restored, so the accumulator keeps its value
        // after STN. The pop stands before ok in the expression, so it is emitted even after a
        // failed step and the stack stays balanced.
        ok = ok && PushRegister(ArmR0) && NegRegister(GetAccumulator());
        ok = ok && Emit(L"%ls r0, [%ls]", mnemonic, a);
        return PopRegister(ArmR0) && ok;
    }
    if (type == TYVAR_BOOL && acc != TYVAR_BOOL) {
        // Writing the low byte alone would lose information: DINT 256 has a low byte of 0 and
        // would be stored as FALSE. The value is therefore converted to BOOL first, after which
        // both r0 and the accumulator type are put back.
        const int saved = GetAccumulatorType();
        ok = ok && PushRegister(ArmR0) && RegTypeConv(GetAccumulator(), nullptr, TYVAR_BOOL);
        ok = ok && Emit(L"%ls r0, [%ls]", mnemonic, a);
        ok = PopRegister(ArmR0) && ok;
        SetAccumulatorType(saved);
        return ok;
    }
    return ok && Emit(L"%ls r0, [%ls]", mnemonic, a);
}

bool CARMCodeGen::StoreString(const CPlcVar& var, const CPlcOprRef* operand)
{
    if (var.IsFunctionAccess()) {
        Error(ARMGEN_ERR_FUNCTION_ACCESS, var.GetName());
        return false;
    }
    // The declared length plus one for the terminating character: a string of 80 has a capacity of
    // 81.
    const int capacity = var.GetStringLen() + 1;
    // The length travels to the copy routine through LoadHalfword, so it has to fit in 16 bits.
    if (capacity - 1 > 65535) {
        InternalError(fmt::sprintf(L"string %ls of %d characters", var.GetName(), capacity - 1));
        return false;
    }
    bool ok = PushRegister(ArmR0);
    if (IsStringOptModSupported()) {
        bool takesDeclared = false;
        const std::wstring routine = GetStringCopyRoutine(takesDeclared);
        // The copy routine: source (r0), destination (r1), maximum length (r2).
        ok = ok && PushMultipleRegisters({ArmR1, ArmR2});
        // r0 must keep the source address, so the destination is worked out in the pointer
        // register r12 and then moved to r1.
        ok = ok && LoadAddr(operand, m_ptrVar.get()) && Emit(L"mov r1, r12");
        // For a string of 80 this passes 80 if the routine takes the declared length and 79 if it
        // does not.
        ok = ok && LoadHalfword(ArmR2, std::uint32_t(takesDeclared ? capacity - 1 : capacity - 2));
        ok = ok && CallCFunction(routine);
        ok = PopMultipleRegisters({ArmR1, ArmR2}) && ok;
    } else {
        ok = ok && PushMultipleRegisters({ArmR1, ArmR2});
        ok = ok && LoadHalfword(ArmR2, std::uint32_t(capacity - 1));
        // strncpy wants the destination in r0, where the source still is. The source has to move
        // to r1 before LoadAddr overwrites the accumulator.
        ok = ok && Emit(L"mov %ls, %ls", L"r1", RegName(ArmR0));
        ok = ok && LoadAddr(operand, nullptr);
        ok = ok && CallCFunction(L"strncpy");
        ok = PopMultipleRegisters({ArmR1, ArmR2}) && ok;
    }
    // The source address returns to r0 before the result area is released, because the saved
    // registers lie on the stack below that area.
    ok = PopRegister(ArmR0) && ok;
    return ReleaseResultArea(TYVAR_STRING) && ok;
}

bool CARMCodeGen::ReleaseResultArea(int type)
{
    // Zero means that the source was no function result on the stack. Then only the accumulator
    // type is set, which LoadAddr had changed to DWORD on the way.
    const int stack = GetPendingStringBytes();
    if (stack == 0) {
        SetAccumulatorType(type);
        return true;
    }
    // The function result that was copied leaves the stack.
    const int size = CARMAddressGen::StackAlign(stack);
    if (size % 8 != 0) {
        InternalError(L"function result not a multiple of 8 bytes");
        return false;
    }
    const bool ok = AddImmediate(ArmSp, ArmSp, size, m_tmpReg);
    SetPendingStringBytes(0);
    // The accumulator pointed into the area just released, so it holds nothing usable any more. A
    // second ST straight after it is reported as having no accumulator.
    SetAccumulatorType(TYVAR_UNDEF);
    return ok;
}

bool CARMCodeGen::StoreStructure(const CPlcVar& var, const CPlcOprRef* operand)
{
    // The accumulator holds the address of a structure of the same type (a variable or a function result).
    if (GetAccumulatorType() != TYVAR_DERIVED) {
        Error(CODEGEN_ERR_NO_STRING_CONVERSION, var.GetTypeName());
        return false;
    }
    if (var.IsFunctionAccess()) {
        Error(ARMGEN_ERR_FUNCTION_ACCESS, var.GetName());
        return false;
    }
    const long size = GetAddressGen()->GetDataSize(&var);
    if (size <= 0) {
        InternalError(fmt::sprintf(L"structure %ls without a size", var.GetName()));
        return false;
    }
    // CopyBytes expects the source in r0 and the destination in r12 and changes r0, so the
    // accumulator is saved around it. The copy goes byte by byte, as nothing here establishes that
    // the structure lies on a multiple of 4.
    bool ok = PushRegister(ArmR0) && LoadAddr(operand, m_ptrVar.get());
    ok = ok && CopyBytes(size, false);
    ok = PopRegister(ArmR0) && ok;
    return ReleaseResultArea(TYVAR_DERIVED) && ok;
}

bool CARMCodeGen::IsWholeArray(const CPlcOprRef* operand)
{
    const CPlcVar* var = operand != nullptr ? operand->GetVar() : nullptr;
    if (var == nullptr || !var->IsArray() || operand->GetPointerOpr() != nullptr)
        return false;
    // Subscripts of the last part are those of its level: "s[1].a" is the whole array a of element 1.
    const int last = int(operand->GetMemberPath().size());
    // A subscript on the last level selects an element. For "a[2]" there are no members, so last
    // is 0, the subscript has level 0 and the result is false.
    for (std::size_t i = 0; i < operand->GetNumIndexes(); ++i)
        if (operand->GetIndex(i)->GetLevel() == last)
            return false;
    return true;
}

bool CARMCodeGen::StoreWholeArray(const CPlcVar& var, const CPlcOprRef* operand)
{
    // The accumulator holds the address of an array of the same type (the Structured Text compiler takes no
    // other); an array of other bytes, or a structure, is refused rather than copied short or long.
    const long size = GetAddressGen()->NumBytes(&var);
    // The size was noted by Load when the whole array went into the accumulator. It is 0 for a
    // structure, so that is refused here as well.
    if (m_accArrayBytes != size || size <= 0) {
        Error(CODEGEN_ERR_NO_STRING_CONVERSION, var.GetName());
        return false;
    }
    if (var.IsFunctionAccess()) {
        Error(ARMGEN_ERR_FUNCTION_ACCESS, var.GetName());
        return false;
    }
    bool ok = PushRegister(ArmR0) && LoadAddr(operand, m_ptrVar.get());
    ok = ok && CopyBytes(size, WholeWords(var, size));
    ok = PopRegister(ArmR0) && ok;
    // LoadAddr left the accumulator typed as DWORD, although r0 holds the array's address again.
    SetAccumulatorType(TYVAR_DERIVED);
    return ok;
}

bool CARMCodeGen::WholeWords(const CPlcVar& var, long size)
{
    // Elements of four bytes and more lie on multiples of 4; smaller ones may not.
    const long element = GetAddressGen()->GetDataSize(&var);
    // Ten LREAL elements make 80 bytes and are copied as 20 words. Four INT elements make 8 bytes,
    // also a multiple of 4, but the 2-byte element size sends them the byte way.
    return size % 4 == 0 && element >= 4 && element % 4 == 0;
}

// Expects the source address in r0, the destination in r12 and a size above zero. The built-in
// loop uses _IDX as counter and _TMP for the data and moves both addresses past the end, so
// callers that still need r0 must save it.
bool CARMCodeGen::CopyBytes(long size, bool words)
{
    if (SupportsEmbeddedMemoryCopy()) {
        // The counter starts one below the count and the loop runs until it turns negative: for 3
        // units it goes 2, 1, 0, -1, which makes three passes. The body runs before the first
        // test, so a size of zero must not get here.
        const long count = words ? size / 4 : size;
        bool ok = !IsConstSpaceAllocRequired(count - 1, TYVAR_DINT, false)
                      ? LoadConst(count - 1, TYVAR_DINT, 32, m_idxReg)
                      : LoadAddressInReg(m_idxReg, std::uint32_t(count - 1));
        // Taken after the counter is loaded; a branch to an earlier address would set the counter
        // again on each pass.
        const unsigned long loop = GetAssembler()->GetAddr();
        ok = ok && Emit(words ? L"xldr %ls, [%ls], #4" : L"xldrb %ls, [%ls], #1", RegName(m_tmpReg), L"r0");
        ok = ok && Emit(words ? L"xstr %ls, [%ls], #4" : L"xstrb %ls, [%ls], #1", RegName(m_tmpReg), L"r12");
        ok = ok && Emit(L"subs %ls, %ls, #1", RegName(m_idxReg), RegName(m_idxReg));
        // The branch counts from pc, which reads ahead of the branch itself. With the loop at
        // 0x100, three 4-byte instructions and a pc offset of 8, the branch stands at 0x10C and
        // the distance is -20.
        const long distance = long(loop) - long(GetAssembler()->GetAddr()) - GetPCOffsetInBytes();
        return ok && Emit(L"bge #0x%08X", std::uint32_t(distance));
    }
    // The copy routine: destination (r0), source (r1), size in bytes (r2).
    bool ok = PushMultipleRegisters({ArmR1, ArmR2});
    // The source has to reach r1 before r0 is overwritten with the destination.
    ok = ok && Emit(L"mov r1, r0") && Emit(L"mov r0, r12") && LoadAddressInReg(ArmR2, std::uint32_t(size));
    ok = ok && CallCFunction(L"_memcopy");
    return PopMultipleRegisters({ArmR1, ArmR2}) && ok;
}

const CPlcVar* CARMCodeGen::HandleOf(const CPlcVar& var)
{
    // Code that reaches an exchange variable may come before the initialisation code that sets the
    // handles: the handle gets its place when first used, and the initialisation code finds it then.
    CPlcVar* handle = FindHandleVar(&var);
    if (handle == nullptr && GetAddressGen() != nullptr) {
        // The handle is a UDINT named after the variable with an underscore in front.
        handle = new CPlcVar(L"_" + var.GetName(), L"UDINT");
        GetHandleVars().AddTail(handle);
        if (!GetAddressGen()->AllocateTargetVar(handle)) {
            GetAddressGen()->ReportError(handle->GetName());
            return nullptr;
        }
    }
    if (handle == nullptr || !handle->GetAddr().IsAllocated()) {
        InternalError(fmt::sprintf(L"%ls has no handle", var.GetName()));
        return nullptr;
    }
    return handle;
}

bool CARMCodeGen::CallExchangeRoutine(const CPlcVar& var, bool put, bool indexed)
{
    const CPlcVar* handle = HandleOf(var);
    if (handle == nullptr)
        return false;
    const int type = codegen::ValueClass(&var, GetModule());
    const int bits = Bits(type);
    // The suffix completes the routine's name, so writing an INT calls _putexchI16. REAL is tested
    // first, or its 32 bits would select the integer routine; BOOL shares the 8-bit one. Widths
    // outside this list, such as an LREAL, are reported as an error.
    const wchar_t* size = type == TYVAR_REAL       ? L"R"
                          : bits == 1 || bits == 8 ? L"I8"
                          : bits == 16             ? L"I16"
                          : bits == 32             ? L"I32"
                                                   : nullptr;
    if (size == nullptr) {
        InternalError(fmt::sprintf(L"exchange variable %ls of %d bits", var.GetName(), bits));
        return false;
    }
    // The routine takes the handle (r0) and the element (r1); a write also the value (r2).
    bool ok = indexed ? Emit(L"mov %ls, _IDX", L"r1") : Emit(L"mov %ls, #0", L"r1");
    // Loads the handle's value, not its address, into r0. This destroys the accumulator, so for a
    // write the caller must have put the value in r2 beforehand.
    ok = ok && LoadAbsVarAddressInReg(m_tmpReg, *handle) && Emit(L"ldr %ls, [_TMP]", L"r0");
    return ok && CallCFunction(std::wstring(put ? L"_putexch" : L"_getexch") + size);
}

bool CARMCodeGen::LoadExchangeVar(const CPlcVar& var, CPlcVar* dest, bool indexed)
{
    if (!var.IsFunctionAccess()) {
        Error(ARMGEN_ERR_ILLEGAL_FUNCTION_ACCESS, var.GetName());
        return false;
    }
    if (dest == nullptr)
        dest = GetAccumulator();
    const int d = dest->GetAddr().GetRegister();
    // r0 is saved only if the result goes elsewhere; restoring it as the destination would wipe
    // out the value just read.
    const std::vector<int> saved = d == ArmR0 ? std::vector<int>{ArmR1} : std::vector<int>{ArmR0, ArmR1};
    bool ok = PushMultipleRegisters(saved) && CallExchangeRoutine(var, false, indexed);
    // The result must leave r0 before the pop brings back the old accumulator.
    if (d != ArmR0)
        ok = ok && Emit(L"mov %ls, %ls", RegName(d), L"r0");
    ok = PopMultipleRegisters(saved) && ok;
    SetRegType(dest, codegen::ValueClass(&var, GetModule()));
    return ok;
}

bool CARMCodeGen::StoreExchangeVar(const CPlcVar& var, bool indexed, bool negate)
{
    if (!var.IsFunctionAccess()) {
        Error(ARMGEN_ERR_ILLEGAL_FUNCTION_ACCESS, var.GetName());
        return false;
    }
    if (negate && GetAccumulatorType() == TYVAR_REAL) {
        Error(CODEGEN_ERR_NEGATED_REAL);
        return false;
    }
    bool ok = PushMultipleRegisters({ArmR0, ArmR1, ArmR2});
    // The value goes to r2 first, because the call sequence then fills r0 with the handle. The
    // negated form is built in the Temp register; the pop at the end restores the accumulator
    // either way.
    if (negate)
        ok = ok && NegRegister(GetAccumulator(), m_tempVar.get()) && Emit(L"mov %ls, _TMP", L"r2");
    else
        ok = ok && Emit(L"mov %ls, %ls", L"r2", L"r0");
    ok = ok && CallExchangeRoutine(var, true, indexed);
    return PopMultipleRegisters({ArmR0, ArmR1, ArmR2}) && ok;
}

bool CARMCodeGen::LoadAddr(const CPlcOprRef* operand, CPlcVar* dest)
{
    CPlcVar* var = operand != nullptr ? operand->GetVar() : nullptr;
    if (operand == nullptr) {
        Error(CODEGEN_ERR_REGISTER_ADDRESS);
        return false;
    }
    if (var == nullptr) {
        InternalError(L"ADDR of an operand without variable");
        return false;
    }
    // A variable in a register has no address. Behind a pointer that does not matter, since the
    // address comes from the pointer's value.
    if (var->GetAddr().IsInRegister() && operand->GetPointerOpr() == nullptr) {
        Error(CODEGEN_ERR_REGISTER_ADDRESS, var->GetName());
        return false;
    }
    if (var->IsFunctionAccess()) {
        Error(ARMGEN_ERR_FUNCTION_ADDRESS, var->GetName());
        return false;
    }
    if (dest == nullptr)
        dest = GetAccumulator();
    Place p;
    if (!Locate(operand, p))
        return false;
    // A constant that lives only as an immediate or pool literal has no memory of its own to point
    // to.
    if (p.constant && !p.isAbsolute && !p.baseRelative) {
        Error(CODEGEN_ERR_CONSTANT_ADDRESS, var->GetName());
        return false;
    }
    const wchar_t* r = RegName(dest->GetAddr().GetRegister());
    bool ok = true;
    if (!p.indexed) {
        if (p.isAbsolute)
            ok = LoadAbsVarAddressInReg(dest->GetAddr().GetRegister(), p.absolute);
        else if (p.offset == 0)
            ok = Emit(L"mov %ls, %ls", r, RegName(p.reg));
        else
            ok = AddImmediate(dest->GetAddr().GetRegister(), p.reg, p.offset, m_tmpReg);
    } else if (p.baseRelative) {
        // Offset and subscript are collected in _TMP and the destination is written last. The base
        // may therefore be the destination itself, as when an operand behind a pointer is
        // addressed into Ptr.
        ok = LoadAddressInReg(m_tmpReg, std::uint32_t(p.offset));
        ok = ok && (p.shift > 0 ? Emit(L"add _TMP, _TMP, _IDX, lsl #%d", p.shift) : Emit(L"add _TMP, _TMP, _IDX"));
        ok = ok && Emit(L"add %ls, %ls, _TMP", r, RegName(p.reg));
    } else {
        ok = LoadAbsVarAddressInReg(m_tmpReg, p.absolute);
        ok = ok && (p.shift > 0 ? Emit(L"add %ls, _TMP, _IDX, lsl #%d", r, p.shift) : Emit(L"add %ls, _TMP, _IDX", r));
    }
    SetRegType(dest, TYVAR_DWORD);
    // Even an address for another register retypes the accumulator as DWORD, while the value in r0
    // stays. Callers that go on using r0 as a string, structure or array have to set its type
    // again.
    if (dest != GetAccumulator())
        SetAccumulatorType(TYVAR_DWORD);
    return ok;
}

bool CARMCodeGen::MoveVars(const CPlcOprRef* source, const CPlcOprRef* destination, CGenMoveDataType kind)
{
    // A value move is a plain load and store through the accumulator, with the same conversions
    // and warnings as LD and ST. A block move copies all elements as bytes or words and converts
    // nothing.
    if (kind == CGEN_MOVE_VALUE) {
        if (source == nullptr || source->GetVar() == nullptr) {
            InternalError(L"MOVE from an operand without variable");
            return false;
        }
        return TestSupportedType(source->GetVar()) && Load(source, nullptr, nullptr) && StoreVar(destination, false);
    }
    if (kind != CGEN_MOVE_BLOCK) {
        Error(CODEGEN_ERR_MOVE_KIND, destination != nullptr && destination->GetVar() != nullptr
                                         ? destination->GetVar()->GetName()
                                         : std::wstring());
        return false;
    }
    const CPlcVar* s = source->GetVar();
    const CPlcVar* d = destination->GetVar();
    const long size = long(s->GetNumElems()) * GetAddressGen()->GetDataSize(s);
    // Both sides must have the same total size in bytes; the element types may differ, so 4
    // elements of 2 bytes match 2 elements of 4.
    if (size <= 0 || size != long(d->GetNumElems()) * GetAddressGen()->GetDataSize(d)) {
        InternalError(fmt::sprintf(L"MOVE of %ls into %ls of another size", s->GetName(), d->GetName()));
        return false;
    }
    bool ok = true;
    if (SupportsEmbeddedMemoryCopy()) {
        // Words are used only if both addresses are known here to be multiples of 4. Base
        // registers, subscripts and members leave that open, so those moves go byte by byte.
        const bool words = size % 4 == 0 && s->GetAddr().IsAllocated() && d->GetAddr().IsAllocated() &&
                           !s->GetAddr().IsBaseRelative() && !d->GetAddr().IsBaseRelative() &&
                           s->GetAddr().GetAbsoluteAddress() % 4 == 0 && d->GetAddr().GetAbsoluteAddress() % 4 == 0 &&
                           !source->IsIndexed() && !destination->IsIndexed() && !source->HasMembers() &&
                           !destination->HasMembers();
        // The source goes to r0 and the destination to Ptr, as CopyBytes expects them.
        ok = LoadAddr(source, nullptr) && LoadAddr(destination, m_ptrVar.get()) && CopyBytes(size, words);
    } else {
        // The copy routine: destination (r0), source (r1), size in bytes (r2).
        CPlcVar r1(*m_tempVar);
        r1.SetName(L"$$r1");
        r1.GetAddr().SetRegister(ArmR1);
        ok = PushMultipleRegisters({ArmR1, ArmR2});
        ok = ok && LoadAddressInReg(ArmR2, std::uint32_t(size));
        ok = ok && LoadAddr(destination, nullptr) && LoadAddr(source, &r1);
        ok = ok && CallCFunction(L"_memcopy");
        ok = PopMultipleRegisters({ArmR1, ArmR2}) && ok;
    }
    // r0 holds a leftover address after the copy and not the moved value, so the accumulator
    // counts as a DWORD.
    SetAccumulatorType(TYVAR_DWORD);
    return ok;
}
