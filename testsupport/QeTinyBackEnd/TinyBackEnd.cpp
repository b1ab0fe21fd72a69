/*
 * Translates PLC instructions into byte code for a small accumulator machine. The code generator
 * turns each operand into text, builds assembly lines from it and passes them to the assembler,
 * which encodes each line as an opcode byte and little-endian operands. A binary operation has its
 * left value in the accumulator and its right one in a second register; the stack holds values
 * that wait. The accumulator's type is state shared between instructions and picks integer or real
 * opcodes. Most emitting methods close by passing GetAsmCode the address where their code began,
 * and return false on failure.
 */
#include "QeEmitter/CodeGenUtils.h"
#include "QeTinyBackEnd/TinyBackEnd.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <span>
#include <sstream>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/AllocRealInitValuePolicy.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace tiny {

namespace {

// An instruction without operand, encoded as its opcode byte alone.
struct Simple {
    const wchar_t* name;
    unsigned char code;
};
// GenerateCode compares the whole mnemonic with these names, so each name may appear only once; a
// second entry would add a second byte.
const Simple g_simple[] = {
    {L"add", 0x70},  {L"sub", 0x71},  {L"mul", 0x72},   {L"div", 0x73},   {L"and", 0x74},   {L"or", 0x75},
    {L"xor", 0x76},  {L"gt", 0x77},   {L"ge", 0x78},    {L"eq", 0x79},    {L"ne", 0x7A},    {L"le", 0x7B},
    {L"lt", 0x7C},   {L"not", 0x7D},  {L"inv", 0x7E},   {L"invb", 0x7F},  {L"fadd", 0x80},  {L"fsub", 0x81},
    {L"fmul", 0x82}, {L"fdiv", 0x83}, {L"fgt", 0x87},   {L"fge", 0x88},   {L"feq", 0x89},   {L"fne", 0x8A},
    {L"fle", 0x8B},  {L"flt", 0x8C},  {L"push", 0x90},  {L"pop", 0x91},   {L"pushx", 0x93}, {L"popx", 0x94},
    {L"movb", 0x95}, {L"ret", 0xA1},  {L"enter", 0xB2}, {L"leave", 0xB3}, {L"itof", 0xC0},
};

// Base 0 lets the prefix choose the notation: "0x10" gives 16, "010" gives 8 and "10" gives 10.
// The whole text must be used up, so "12a" is refused because only two of its three characters
// were read. Text without digits and numbers out of range make stoll throw, which also ends in
// false.
bool ParseNumber(const std::wstring& text, long long& value)
{
    if (text.empty())
        return false;
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used, 0);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// The result is added to the base opcode of ld, st and ldb. The -1 for other widths also serves
// the code generator as its test for types it cannot handle.
int WidthCode(int width)
{
    switch (width) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

} // namespace

// Encodes the current line and returns its size in bytes. An unknown mnemonic gives -1 and a bad
// operand -2, and in both cases nothing is appended; the callers test for a result above 0.
int CTinyAssembler::GenerateCode(bool& codeFlag)
{
    codeFlag = true;
    std::wistringstream in(GetCurrentLine());
    std::wstring mnemonic, operand;
    in >> mnemonic;
    std::getline(in, operand);
    // For an operand of blanks alone the search gives npos, and erase then clears the whole text.
    operand.erase(0, operand.find_first_not_of(L" \t"));
    while (!operand.empty() && std::iswspace(wint_t(operand.back())))
        operand.pop_back();
    std::vector<unsigned char> out;
    // Low byte first. Negative values arrive in two's complement, so -3 in two bytes becomes FD
    // FF.
    auto put = [&out](unsigned long long v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    for (const Simple& s : g_simple)
        if (mnemonic == s.name) {
            if (!operand.empty())
                return -2;
            out.push_back(s.code);
        }
    long long value = 0;
    // A mnemonic from the table is already encoded; the empty branch keeps it away from the
    // parsers below.
    if (!out.empty()) {
    } else if (mnemonic == L"ldi" || mnemonic == L"ldbi" || mnemonic == L"ldx") {
        // At least one character must follow the "#". The low 32 bits are stored, so "#-1" and
        // "#0xFFFFFFFF" give the same four bytes.
        if (operand.size() < 2 || operand[0] != L'#' || !ParseNumber(operand.substr(1), value))
            return -2;
        out.push_back(mnemonic == L"ldi" ? 0x01 : mnemonic == L"ldbi" ? 0x02 : 0x03);
        put(static_cast<unsigned long long>(value), 4);
    } else if (mnemonic == L"alloc" || mnemonic == L"free") {
        // The size is stored in two bytes, so a frame above 0xFFFF is refused instead of being
        // cut.
        if (operand.size() < 2 || operand[0] != L'#' || !ParseNumber(operand.substr(1), value) || value < 0 ||
            value > 0xFFFF)
            return -2;
        out.push_back(mnemonic == L"alloc" ? 0xB0 : 0xB1);
        put(static_cast<unsigned long long>(value), 2);
    } else if (mnemonic == L"call" || mnemonic == L"jmp" || mnemonic == L"jz" || mnemonic == L"jnz") {
        // The distance may come formatted as an unsigned number (a backward jump); keep its low 16 bits.
        if (!ParseNumber(operand, value))
            return -2;
        // Opcode and distance take three bytes. The distance counts from the end of the
        // instruction, which is why callers that compute it themselves subtract the current
        // address plus 3.
        out.push_back(mnemonic == L"call" ? 0xA0 : mnemonic == L"jmp" ? 0xA2 : mnemonic == L"jz" ? 0xA3 : 0xA4);
        put(static_cast<unsigned long long>(value), 2);
    } else {
        // What is left is a memory access such as "ld.4", with the width in bytes behind the dot.
        const std::size_t dot = mnemonic.find(L'.');
        const std::wstring base = mnemonic.substr(0, dot);
        const int code = base == L"ld" ? 0x10 : base == L"st" ? 0x20 : base == L"ldb" ? 0x30 : -1;
        long long width = 0;
        // The test for the missing dot must come before the substr: npos + 1 wraps to 0 and would
        // parse the whole mnemonic as the width.
        if (code < 0 || dot == std::wstring::npos || !ParseNumber(mnemonic.substr(dot + 1), width) ||
            WidthCode(int(width)) < 0)
            return -1;
        if (operand.size() < 3 || operand.front() != L'[' || operand.back() != L']')
            return -2;
        const std::wstring inner = operand.substr(1, operand.size() - 2);
        // Example: "st.4 [f+8]" becomes 22 02 08 00, that is 0x20 plus width code 2, mode 2 for
        // register f, and the offset in two bytes.
        out.push_back(static_cast<unsigned char>(code + WidthCode(int(width))));
        // The position in this array is the mode byte that gets stored; 0 stands for an absolute
        // address.
        const wchar_t regs[] = {0, L'x', L'f', L's'};
        int mode = 0;
        for (int r = 1; r <= 3; ++r)
            if (inner.size() > 2 && inner[0] == regs[r] && inner[1] == L'+')
                mode = r;
        if (mode == 0) {
            if (!ParseNumber(inner, value))
                return -2;
            // An absolute address takes four bytes, where a register offset takes two.
            out.push_back(0);
            put(static_cast<unsigned long long>(value), 4);
        } else {
            // Offsets from a register are unsigned, so "[f+-4]" is refused.
            if (!ParseNumber(inner.substr(2), value) || value < 0 || value > 0xFFFF)
                return -2;
            out.push_back(static_cast<unsigned char>(mode));
            put(static_cast<unsigned long long>(value), 2);
        }
    }
    AppendBytes(out.data(), int(out.size()));
    return int(out.size());
}

void CTinyAssembler::WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data)
{
    for (int i = 0; i < size; ++i)
        data->AddByte(GetCodeBuffer()[pos + i]);
}

// The assembler has to be set here, before any other method runs, because they all fetch it
// through GetAssembler without a test.
CTinyCodeGen::CTinyCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image)
    : CCommonCodeGen(module, addressGen, image, new CAllocRealInitValuePolicy)
{
    SetAssembler(new CTinyAssembler);
}

// Gives the operand as assembly text: "#0x..." for a constant, "[...]" for a place in memory.
// Callers look at the first character to tell them apart. The width in bytes and the type come
// from the variable finally referred to, the address from the first variable of the path. Any
// operand that cannot be expressed is reported here, so callers just return false.
bool CTinyCodeGen::OperandText(const CPlcOprRef* opr, std::wstring& text, int& width, int& type)
{
    CPlcVar* base = opr != nullptr ? opr->GetBaseVar() : nullptr;
    CPlcVar* var = opr != nullptr ? opr->GetVar() : nullptr;
    if (base == nullptr || var == nullptr) {
        CodeGenInternalError(L"operand is no variable");
        return false;
    }
    type = codegen::ValueClass(var, GetModule());
    // A BOOL takes a whole byte in memory.
    width = type == TYVAR_BOOL ? 1 : CPlcType::NumBits(type) / 8;
    if (WidthCode(width) < 0) {
        CodeGenInternalError(fmt::sprintf(L"type of %ls not supported", var->GetName()));
        return false;
    }
    // A VAR_EXTERNAL has no place of its own: it is the global variable of its name.
    if (!base->GetAddr().IsAllocated() && GetCurrentPOU() != nullptr &&
        GetCurrentPOU()->GetVarList(PLCVARLIST_EXTERNAL).FindEl(base->GetName()) == base) {
        // This comes before the test for constants, so an external that names a constant global is
        // loaded as an immediate too. If no global is found, the base stays as it is and the
        // address test below reports it.
        if (CPlcVar* global = static_cast<CPlcVar*>(GetModule()->GetGlobalVars().FindEl(base->GetName())))
            base = global;
    }
    // Constants are loaded as immediates, an element of a constant array by its constant subscript
    // (constants get no initialisation code, so their memory holds no value to read).
    if (base->IsConstant() && !opr->HasMembers() && opr->GetNumIndexes() <= 1) {
        std::size_t element = 0;
        if (opr->IsIndexed()) {
            const CPlcIndexRef* index = opr->GetIndex(0);
            // The subscript must be known now and lie between 0 and the element count less one,
            // since it selects an entry of the initial values.
            if (!index->IsConstant() || index->GetConstValue() < 0 || index->GetConstValue() >= base->GetNumElems()) {
                CodeGenInternalError(fmt::sprintf(L"subscript of the constant %ls", base->GetName()));
                return false;
            }
            element = std::size_t(index->GetConstValue());
        }
        // Elements behind the last given initial value count as 0.
        const double value = element < base->GetInit().GetCount() ? base->GetInit()[element].Value : 0.0;
        std::uint32_t bits;
        // A REAL travels as its bit pattern: 1.0 becomes #0x3F800000.
        if (type == TYVAR_REAL) {
            float f = float(value);
            std::memcpy(&bits, &f, 4);
        } else {
            // Going through long long keeps negative values defined: -1 becomes 0xFFFFFFFF, while
            // converting a negative double straight to an unsigned type is undefined.
            bits = std::uint32_t(static_cast<long long>(value));
        }
        text = fmt::sprintf(L"#0x%X", bits);
        return true;
    }
    // Member offsets and constant subscripts move the address of the first variable.
    long offset = 0;
    // Entry 0 is the first variable, followed by one entry per member of the path. The level of a
    // subscript is a position in this list and tells which variable it indexes.
    std::vector<const CPlcVar*> levels{base};
    for (const CPlcVar* m : opr->GetMemberPath()) {
        offset += m->GetAddr().GetOffset();
        levels.push_back(m);
    }
    for (std::size_t i = 0; i < opr->GetNumIndexes(); ++i) {
        const CPlcIndexRef* index = opr->GetIndex(i);
        if (!index->IsConstant() || std::size_t(index->GetLevel()) >= levels.size()) {
            CodeGenInternalError(L"only constant subscripts are supported");
            return false;
        }
        // Example: for a member at offset 8 whose data size is 2, subscript 3 adds 6 and the
        // access lands at offset 14.
        offset += long(index->GetConstValue()) * GetAddressGen()->GetDataSize(levels[std::size_t(index->GetLevel())]);
    }
    const CPlcAddr& addr = base->GetAddr();
    if (!addr.IsAllocated()) {
        CodeGenInternalError(fmt::sprintf(L"%ls has no address", base->GetName()));
        return false;
    }
    if (addr.IsBaseRelative()) {
        // Registers other than RegX and RegF are written as s.
        const wchar_t* reg = addr.GetRegister() == RegX ? L"x" : addr.GetRegister() == RegF ? L"f" : L"s";
        text = fmt::sprintf(L"[%ls+%d]", reg, addr.GetOffset() + offset);
    } else {
        text = fmt::sprintf(L"[0x%08X]", addr.GetAbsoluteAddress() + std::uint32_t(offset));
    }
    return true;
}

// Picks between two mnemonics by the kind of operand: the memory form gets the width appended, as
// in "ld.2", the immediate form does not. With ldb and ldbi it fills the second register and
// leaves the accumulator alone. It does not set the accumulator's type; the caller does that from
// the returned type when the accumulator was the target.
bool CTinyCodeGen::Load(const wchar_t* mnemonic, const wchar_t* immediate, const CPlcOprRef* opr, int* type)
{
    std::wstring text;
    int width = 0, t = 0;
    if (!OperandText(opr, text, width, t))
        return false;
    if (type != nullptr)
        *type = t;
    if (text[0] == L'#')
        return GetAssembler()->Assemble(L"%ls %ls", immediate, text) > 0;
    return GetAssembler()->Assemble(L"%ls.%d %ls", mnemonic, width, text) > 0;
}

// Expects the left value in the accumulator and the right one in the second register. Both the
// direct form of an operator and the closing of a parenthesis end up here.
bool CTinyCodeGen::ApplyOperator(int opCode, bool negate, int rightType)
{
    // The order must follow the numbering of the OPT_ constants from OPT_AND to OPT_LT, because
    // the opcode less OPT_AND is the index.
    static const wchar_t* const ops[] = {L"and", L"or", L"xor", L"add", L"sub", L"mul", L"div",
                                         L"gt",  L"ge", L"eq",  L"ne",  L"le",  L"lt"};
    if (opCode < OPT_AND || opCode > OPT_LT) {
        CodeGenInternalError(fmt::sprintf(L"operator %d cannot be deferred", opCode));
        return false;
    }
    // Negation concerns the right operand alone, so the second register is inverted before the
    // operator runs.
    if (negate && GetAssembler()->Assemble(L"invb") <= 0)
        return false;
    // One REAL side is enough to choose the real instruction. The logical operators have no such
    // form, so they are refused before the "f" is put in front of the name.
    const bool real = GetAccumulatorType() == TYVAR_REAL || rightType == TYVAR_REAL;
    if (real && opCode <= OPT_XOR) {
        GetErrorManager()->AddError(CODEGEN_ERR_REAL_OPERAND, L'G', &GetCurrentInstr()->GetSourceRef());
        return false;
    }
    const std::wstring name = std::wstring(real ? L"f" : L"") + ops[opCode - OPT_AND];
    if (GetAssembler()->AssembleLine(name) <= 0)
        return false;
    // A comparison leaves a truth value, whatever the types it compared.
    if (opCode >= OPT_GT)
        SetAccumulatorType(TYVAR_BOOL);
    return true;
}

namespace {
// An open parenthesis: the operator waiting for the value of the parenthesis.
struct Deferred : CInstructionContext {
    int opCode = 0;
    bool negate = false;
    // Type of the left value. It must be kept because the instructions inside the parenthesis
    // change the accumulator's type.
    int accType = 0;
};
} // namespace

// Emits the code of one instruction and hands it over with its source text. Where a case fails,
// the method returns without calling GetAsmCode.
bool CTinyCodeGen::GenerateInstruction(CPlcInstr* instr)
{
    const int op = instr->GetOpCode();
    // Taken before the switch, so it names the type the instruction finds in the accumulator, not
    // the one it leaves. A load ignores the old value, hence UNDEF.
    const std::wstring typeText =
        op == OPT_LD ? L"UNDEF" : (GetAccumulatorType() == 0 ? L"UNDEF" : CPlcType::GetTypeName(GetAccumulatorType()));
    CAssembler* as = GetAssembler();
    bool ok = true;
    // Opening parenthesis: the left value goes on the stack and the operator is remembered. "LD a,
    // ADD( b, MUL c, )" gives ld a, push, ld b, ldb c, mul, movb, pop, add. Nested parentheses
    // stack their records, and the innermost closes first.
    if (instr->IsDeferred() && op >= OPT_AND && op <= OPT_LT) {
        auto* record = new Deferred;
        record->opCode = op;
        record->negate = instr->IsNegate();
        record->accType = GetAccumulatorType();
        record->sourceRef = instr->GetSourceRef();
        PushInstructionContext(record);
        int type = 0;
        ok = as->Assemble(L"push") > 0 && Load(L"ld", L"ldi", instr->GetOperand(0), &type);
        SetAccumulatorType(type);
    } else {
        switch (op) {
        case OPT_LD: {
            int type = 0;
            ok = Load(L"ld", L"ldi", instr->GetOperand(0), &type);
            SetAccumulatorType(type);
            if (ok && instr->IsNegate())
                ok = as->AssembleLine(type == TYVAR_BOOL ? L"not" : L"inv") > 0;
            break;
        }
        case OPT_ST: {
            std::wstring text;
            int width = 0, type = 0;
            ok = OperandText(instr->GetOperand(0), text, width, type);
            // A constant comes back as an immediate and has no place to store to.
            if (ok && text[0] == L'#') {
                GetErrorManager()->AddError(CODEGEN_ERR_ACCESS, L'G', &instr->GetSourceRef(), instr->GetText());
                ok = false;
            }
            if (ok && instr->IsNegate())
                ok = as->AssembleLine(type == TYVAR_BOOL ? L"not" : L"inv") > 0;
            if (ok)
                ok = as->Assemble(L"st.%d %ls", width, text) > 0;
            break;
        }
        case OPT_S:
        case OPT_R:
            ok = SetReset(instr, op == OPT_S);
            break;
        case OPT_CLOSE: {
            // The unique_ptr frees the record on every way out. The cast gives null both for a
            // missing record and for one of another kind, so a stray closing parenthesis is
            // reported in either case.
            std::unique_ptr<CInstructionContext> top(PopInstructionContext());
            auto* record = dynamic_cast<Deferred*>(top.get());
            if (record == nullptr) {
                GetErrorManager()->AddError(CODEGEN_ERR_PARENTHESIS, L'G', &instr->GetSourceRef());
                return false;
            }
            // Read before the type of the left value is put back two lines below; ApplyOperator
            // needs both types.
            const int rightType = GetAccumulatorType();
            // The value of the parenthesis must move to the second register first, because pop
            // overwrites the accumulator with the left value.
            ok = as->AssembleLine(L"movb") > 0 && as->AssembleLine(L"pop") > 0;
            SetAccumulatorType(record->accType);
            ok = ok && ApplyOperator(record->opCode, record->negate, rightType);
            break;
        }
        case OPT_CAL:
            ok = Conditionally(instr, [this, instr] { return CallBlock(instr); });
            break;
        case OPT_JMP: {
            CPlcLabel* label = instr->GetOperand(0) != nullptr ? instr->GetOperand(0)->GetLabel() : nullptr;
            // jnz jumps when the accumulator is true; the negated form jumps when it is false.
            const wchar_t* line = !instr->IsConditional() ? L"jmp %d" : instr->IsNegate() ? L"jz %d" : L"jnz %d";
            ok = JumpToLabel(label, line, 0);
            break;
        }
        case OPT_FUNCALL:
            ok = CallFunction(instr);
            break;
        case OPT_RET:
            ok = Conditionally(instr, [this, as] {
                if (GetCurrentPOUKind() != 4)
                    return as->AssembleLine(L"ret") > 0;
                // A function returns its result like its end does.
                CPlcVar* result = GetCurrentPOU()->GetResultVar();
                const int width =
                    result->GetTypeClass() == TYVAR_BOOL ? 1 : CPlcType::NumBits(result->GetTypeClass()) / 8;
                // The result must be loaded while f still points at the function's frame, so leave
                // comes after it.
                return as->Assemble(L"ld.%d [f+%d]", width, result->GetAddr().GetOffset()) > 0 &&
                       as->AssembleLine(L"leave") > 0 && as->AssembleLine(L"ret") > 0;
            });
            break;
        default:
            if (op >= OPT_AND && op <= OPT_LT) {
                int type = 0;
                // The right operand goes straight to the second register, so nothing needs the
                // stack here.
                ok = Load(L"ldb", L"ldbi", instr->GetOperand(0), &type) && ApplyOperator(op, instr->IsNegate(), type);
            } else {
                GetErrorManager()->AddError(CODEGEN_ERR_UNKNOWN_OPERATOR, L'G', &instr->GetSourceRef(),
                                            instr->GetText());
                return false;
            }
        }
    }
    if (!ok)
        return false;
    // Instructions without source text are listed with their IL text.
    return GetAsmCode(instr->GetCodeAddress(), typeText, &instr->GetSourceRef(),
                      instr->GetText().empty() ? instr->ToILText() : instr->GetText());
}

// Wraps the code that emit produces in a jump around it. The jump has the opposite sense of the
// condition: a plain condition skips on false with jz, a negated one on true with jnz.
bool CTinyCodeGen::Conditionally(CPlcInstr* instr, const std::function<bool()>& emit)
{
    if (!instr->IsConditional())
        return emit();
    // Skip the action when the accumulator says no.
    CAssembler* as = GetAssembler();
    const int skip = as->MemoJump(-1, instr->IsNegate() ? L"jnz %d" : L"jz %d");
    const bool ok = emit();
    // JumpTarget is called before ok is looked at, so the remembered jump gets its target even
    // when emit failed.
    return as->JumpTarget(skip, true, 0) && ok;
}

// Writes 1 or 0 when the accumulator is true and leaves the variable alone when it is false.
bool CTinyCodeGen::SetReset(CPlcInstr* instr, bool set)
{
    std::wstring text;
    int width = 0, type = 0;
    if (!OperandText(instr->GetOperand(0), text, width, type))
        return false;
    if (type != TYVAR_BOOL) {
        GetErrorManager()->AddError(CODEGEN_ERR_NOT_BOOL, L'G', &instr->GetSourceRef(), instr->GetText());
        return false;
    }
    CAssembler* as = GetAssembler();
    const int skip = as->MemoJump(-1, L"jz %d");
    // ldi overwrites the accumulator, so push and pop keep its value for the instructions that
    // follow, such as a second S or R under the same condition.
    const bool ok = as->AssembleLine(L"push") > 0 && as->Assemble(L"ldi #%d", set ? 1 : 0) > 0 &&
                    as->Assemble(L"st.1 %ls", text) > 0 && as->AssembleLine(L"pop") > 0;
    return as->JumpTarget(skip, true, 0) && ok;
}

bool CTinyCodeGen::CallBlock(CPlcInstr* instr)
{
    CPlcVar* instance = instr->GetOperand(0) != nullptr ? instr->GetOperand(0)->GetVar() : nullptr;
    CPlcObject* type = instance != nullptr ? instance->GetBaseObject() : nullptr;
    // An instance not yet tied to its block type is looked up by its type name.
    if (type == nullptr && instance != nullptr && GetModule() != nullptr)
        type = GetModule()->FindObject(instance->GetTypeName(), PLCOBJ_FUNCTIONBLOCK);
    // A null instance leaves type null as well, so the first test also guards the accesses to
    // instance behind it.
    if (type == nullptr || !instance->GetAddr().IsAllocated() || instance->GetAddr().IsBaseRelative()) {
        CodeGenInternalError(L"CAL needs an instance with an absolute address");
        return false;
    }
    CAssembler* as = GetAssembler();
    // The block gets its instance's address in x. The caller's own x is saved around the call,
    // since the caller may be a block that reaches its variables through x. The call's distance is
    // filled in later, by the block's name.
    return as->AssembleLine(L"pushx") > 0 &&
           as->Assemble(L"ldx #0x%08X", instance->GetAddr().GetAbsoluteAddress()) > 0 &&
           AddAsmUnresolved(type->GetName(), L"call %d", 0) >= 0 && as->AssembleLine(L"popx") > 0;
}

// Operand 0 is the function itself, operands 1 and up are the values from the second parameter on.
// The first value is already in the accumulator.
bool CTinyCodeGen::CallFunction(CPlcInstr* instr)
{
    CPlcObject* object = instr->GetOperand(0) != nullptr ? instr->GetOperand(0)->GetRefObj() : nullptr;
    if (object == nullptr || object->GetObjType() != PLCOBJ_FUNCTION) {
        GetErrorManager()->AddError(CODEGEN_ERR_UNKNOWN_OPERATOR, L'G', &instr->GetSourceRef(), instr->GetText());
        return false;
    }
    auto* function = static_cast<CPlcFunction*>(object);
    // Routed by name, because a system function without declared parameters gives nothing to check
    // or store against.
    if (function->IsSystemFunction() && function->GetParameters().GetCount() == 0)
        return StandardFunction(instr, function->GetName());
    CPlcObjList& params = function->GetParameters();
    // A function with three parameters needs three operands: its own reference and two values.
    if (!GetNumOperands(int(params.GetCount()))) {
        GetErrorManager()->AddError(CODEGEN_ERR_PARAMETER_COUNT, L'G', &instr->GetSourceRef(), function->GetName());
        return false;
    }
    // Done before the frame size and the parameter offsets below are read.
    if (!GetAddressGen()->FunctionAllocation(function, false))
        return false;
    // The caller reserves the callee's whole frame; the accumulator is the first parameter.
    const unsigned frame = unsigned(function->GetParamAreaSize()) + function->GetLocalAreaSize();
    CAssembler* as = GetAssembler();
    bool ok = as->Assemble(L"alloc #%u", frame) > 0;
    // Parameter 0 has to be stored first: loading the next value overwrites the accumulator that
    // carries it.
    for (std::size_t i = 0; ok && i < params.GetCount(); ++i) {
        auto* formal = static_cast<CPlcVar*>(params[i]);
        const int width = formal->GetTypeClass() == TYVAR_BOOL ? 1 : CPlcType::NumBits(formal->GetTypeClass()) / 8;
        if (i > 0)
            ok = Load(L"ld", L"ldi", instr->GetOperand(i));
        ok = ok && as->Assemble(L"st.%d [s+%d]", width, formal->GetAddr().GetOffset()) > 0;
    }
    if (ok && function->IsEmbedded()) {
        // A routine of the firmware, at its address in the target.
        const long target = GetAddressGen()->GetTargetFunction(function->GetName());
        if (target < 0) {
            GetAddressGen()->ReportMissingFunction(function->GetName(), &instr->GetSourceRef());
            return false;
        }
        // The distance counts from behind this three-byte call: at 0x100, a target of 0x200 gives
        // 0xFD.
        ok = as->Assemble(L"call %ld", target - long(as->GetAddr() + 3)) > 0;
    } else {
        ok = ok && AddAsmUnresolved(function->GetName(), L"call %d", 0) >= 0;
    }
    // The caller gives back exactly what it reserved. The function's result stays in the
    // accumulator.
    ok = ok && as->Assemble(L"free #%u", frame) > 0;
    SetAccumulatorType(function->GetReturnType().GetTypeClass());
    return ok;
}

// Expands NOT, MIN and MAX in place, whatever the case of the name. A wrong number of operands, or
// MIN and MAX on a REAL, falls through to the error at the end.
bool CTinyCodeGen::StandardFunction(CPlcInstr* instr, const std::wstring& name)
{
    std::wstring upper = name;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(wint_t(c)));
    CAssembler* as = GetAssembler();
    const int type = GetAccumulatorType();
    if (upper == L"NOT" && GetNumOperands(1))
        return as->AssembleLine(type == TYVAR_BOOL ? L"not" : L"inv") > 0;
    if ((upper == L"MIN" || upper == L"MAX") && GetNumOperands(2) && type != TYVAR_REAL) {
        // The accumulator stays when it is already on the chosen side; else the operand replaces it.
        int operandType = 0;
        // MIN of 7 and 5: 7 gt 5 is true, so the jz is not taken, the saved 7 is popped and 5 is
        // loaded over it. MIN of 3 and 5: the test is false, and the jump leads to the pop that
        // brings 3 back. Either path pops once, so the stack stays level.
        bool ok = as->AssembleLine(L"push") > 0 && Load(L"ldb", L"ldbi", instr->GetOperand(1), &operandType) &&
                  as->AssembleLine(upper == L"MIN" ? L"gt" : L"lt") > 0;
        const int keep = as->MemoJump(-1, L"jz %d");
        ok = ok && as->AssembleLine(L"pop") > 0 && Load(L"ld", L"ldi", instr->GetOperand(1));
        // This jump must be in place before the target of keep is set, so that the kept case lands
        // behind it.
        const int end = as->MemoJump(-1, L"jmp %d");
        ok = as->JumpTarget(keep, true, 0) && ok;
        ok = ok && as->AssembleLine(L"pop") > 0;
        ok = as->JumpTarget(end, true, 0) && ok;
        SetAccumulatorType(type);
        return ok;
    }
    GetErrorManager()->AddError(CODEGEN_ERR_UNKNOWN_OPERATOR, L'G', &instr->GetSourceRef(), instr->GetText());
    return false;
}

// A flag of -1 ends the block with a return. EndProgram passes 0 for a patch, whose code leaves by
// a jump instead.
bool CTinyCodeGen::EndCodeBlock(unsigned long address, long flag)
{
    GetAssembler()->SetAddr(address);
    if (flag == -1 && GetAssembler()->AssembleLine(L"ret") <= 0)
        return false;
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CTinyCodeGen::InitFunction(unsigned long address)
{
    GetAssembler()->SetAddr(address);
    // Pairs with the leave in EndFunction and in an early return.
    return GetAssembler()->AssembleLine(L"enter") > 0 && GetAsmCode(address, L"", nullptr, L"");
}

bool CTinyCodeGen::EndFunction(unsigned long address)
{
    auto* function = static_cast<CPlcFunction*>(GetCurrentPOU());
    CPlcVar* result = function->GetResultVar();
    GetAssembler()->SetAddr(address);
    bool ok = true;
    if (result != nullptr) {
        const int type = result->GetTypeClass();
        const int width = type == TYVAR_BOOL ? 1 : CPlcType::NumBits(type) / 8;
        ok = GetAssembler()->Assemble(L"ld.%d [f+%d]", width, result->GetAddr().GetOffset()) > 0;
    }
    ok = ok && GetAssembler()->AssembleLine(L"leave") > 0;
    // The return becomes a block of its own, starting where the code so far ends.
    const unsigned long end = GetAssembler()->GetAddr();
    ok = GetAsmCode(address, L"", nullptr, L"") && ok;
    return EndCodeBlock(end, -1) && ok;
}

// Saves the accumulator on entry, unless the save address is -1 or its type has no supported
// width. EndProgram applies the same two tests, so a value is restored only when it was saved.
bool CTinyCodeGen::InitProgram(unsigned long address, long accSaveAddress, int accType, bool)
{
    GetAssembler()->SetAddr(address);
    const int width = accType == TYVAR_BOOL ? 1 : CPlcType::NumBits(accType) / 8;
    if (accSaveAddress != -1 && WidthCode(width) >= 0 &&
        GetAssembler()->Assemble(L"st.%d [0x%08lX]", width, static_cast<unsigned long>(accSaveAddress)) <= 0)
        return false;
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CTinyCodeGen::EndProgram(unsigned long address, long accSaveAddress, int accType, bool)
{
    CAssembler* as = GetAssembler();
    as->SetAddr(address);
    const int width = accType == TYVAR_BOOL ? 1 : CPlcType::NumBits(accType) / 8;
    bool ok = true;
    if (accSaveAddress != -1 && WidthCode(width) >= 0)
        ok = as->Assemble(L"ld.%d [0x%08lX]", width, static_cast<unsigned long>(accSaveAddress)) > 0;
    // An ordinary program ends with a return, after the accumulator has been restored.
    if (!IsPatch())
        return GetAsmCode(address, L"", nullptr, L"") && EndCodeBlock(as->GetAddr(), -1) && ok;
    // The hooked instructions run again, then the code continues behind them.
    int size = 0;
    std::wistringstream lines(GetPatchText());
    for (std::wstring line; ok && std::getline(lines, line);) {
        if (line.find_first_not_of(L" \t") == std::wstring::npos)
            continue;
        const int n = as->AssembleLine(line);
        ok = n > 0;
        // Counts the bytes of the replayed lines; an error code, being negative, must not reduce
        // the sum.
        size += std::max(n, 0);
    }
    const int returnSize = TakePatchReturnSize();
    if (ok && size > 0) {
        // Continues behind the hook, by the given return size or else by the size of the replayed
        // code. With the hook at 0x1000, 6 replayed bytes and no return size the target is 0x1006;
        // a jump standing at 0x2000 then gets the distance 0x1006 - 0x2003 = -4093.
        const long target = long(GetPatchHookAddress()) + (returnSize > 0 ? returnSize : size);
        ok = as->Assemble(L"jmp %ld", target - long(as->GetAddr() + 3)) > 0;
    }
    ok = GetAsmCode(address, L"", nullptr, L"") && ok;
    return EndCodeBlock(as->GetAddr(), 0) && ok;
}

// Global variables win over those of the programs; among programs the first match in list order is
// taken. Gives null when no list has the name.
CPlcVar* CTinyCodeGen::FindModuleVar(const std::wstring& name) const
{
    if (auto* var = static_cast<CPlcVar*>(GetModule()->GetGlobalVars().FindEl(name)))
        return var;
    for (CPlcObject* o : GetModule()->GetPrograms())
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
            if (auto* var =
                    static_cast<CPlcVar*>(static_cast<CPlcProgram*>(o)->GetVarList(PlcVarListKind(kind)).FindEl(name)))
                return var;
    return nullptr;
}

// Emits a load and a store for each initial value that is not zero. The addresses are written into
// the code, so a variable relative to a register cannot be initialised this way.
bool CTinyCodeGen::InitVar(CPlcVar* var)
{
    const int type = codegen::ValueClass(var, GetModule());
    const int width = type == TYVAR_BOOL ? 1 : CPlcType::NumBits(type) / 8;
    if (WidthCode(width) < 0 || var->GetAddr().IsBaseRelative()) {
        CodeGenInternalError(fmt::sprintf(L"cannot initialise %ls", var->GetName()));
        return false;
    }
    CAssembler* as = GetAssembler();
    const unsigned long start = as->GetAddr();
    // At least one value is considered even when the element count is 0, and values beyond the
    // element count are ignored.
    const std::size_t count = std::min(var->GetInit().GetCount(), std::size_t(std::max(1, var->GetNumElems())));
    bool ok = true;
    for (std::size_t g = 0; ok && g < count; ++g) {
        const CPlcInitValue& value = var->GetInit()[g];
        // Zero gets no code, so the variable's memory must already be zero when this code runs.
        if (value.IsZero())
            continue;
        // Elements lie one width apart: with two-byte elements, element 3 is 6 bytes behind the
        // start.
        const std::uint32_t address = var->GetAddr().GetAbsoluteAddress() + std::uint32_t(g * std::size_t(width));
        const std::wstring text = GetInitValueRepresentation(var, int(g));
        if (value.IsAddress()) {
            // Here the text is the name of another variable, whose address becomes the value.
            CPlcVar* target = FindModuleVar(text);
            if (target == nullptr || !target->GetAddr().IsAllocated() || target->GetAddr().IsBaseRelative()) {
                CodeGenInternalError(L"no absolute address for " + text);
                return false;
            }
            ok = as->Assemble(L"ldi #0x%08X", target->GetAddr().GetAbsoluteAddress()) > 0;
        } else if (var->IsReal()) {
            // A REAL value is copied from a constant kept in memory and found by this text, so
            // that constant must have its address by now.
            auto* constant = static_cast<CPlcVar*>(GetModule()->GetConstants().FindEl(text));
            if (constant == nullptr || !constant->GetAddr().IsAllocated()) {
                CodeGenInternalError(L"no constant " + text);
                return false;
            }
            ok = as->Assemble(L"ld.%d [0x%08X]", width, constant->GetAddr().GetAbsoluteAddress()) > 0;
        } else {
            ok = as->Assemble(L"ldi #%ls", text) > 0;
        }
        ok = ok && as->Assemble(L"st.%d [0x%08X]", width, address) > 0;
    }
    return GetAsmCode(start, L"", nullptr, L"INIT " + var->GetName()) && ok;
}

// Stores the variable's address, as four bytes, in the handle variable that belongs to it.
bool CTinyCodeGen::InitHandleVar(CPlcVar* var)
{
    CPlcVar* handle = FindHandleVar(var);
    if (handle == nullptr || !handle->GetAddr().IsAllocated() || !var->GetAddr().IsAllocated()) {
        CodeGenInternalError(L"no handle for " + var->GetName());
        return false;
    }
    CAssembler* as = GetAssembler();
    const unsigned long start = as->GetAddr();
    const bool ok = as->Assemble(L"ldi #0x%08X", var->GetAddr().GetAbsoluteAddress()) > 0 &&
                    as->Assemble(L"st.4 [0x%08X]", handle->GetAddr().GetAbsoluteAddress()) > 0;
    return GetAsmCode(start, L"", nullptr, L"HANDLE " + var->GetName()) && ok;
}

// Copies a single value through the accumulator. The source's type sets the width of both the load
// and the store, so the destination must have room for that many bytes.
bool CTinyCodeGen::CopyMemo(CPlcVar* source, CPlcVar* destination)
{
    const int type = source->GetTypeClass();
    const int width = type == TYVAR_BOOL ? 1 : CPlcType::NumBits(type) / 8;
    if (WidthCode(width) < 0 || !source->GetAddr().IsAllocated() || !destination->GetAddr().IsAllocated()) {
        CodeGenInternalError(L"cannot copy " + source->GetName());
        return false;
    }
    CAssembler* as = GetAssembler();
    const unsigned long start = as->GetAddr();
    const bool ok = as->Assemble(L"ld.%d [0x%08X]", width, source->GetAddr().GetAbsoluteAddress()) > 0 &&
                    as->Assemble(L"st.%d [0x%08X]", width, destination->GetAddr().GetAbsoluteAddress()) > 0;
    return GetAsmCode(start, L"", nullptr, L"COPY " + source->GetName()) && ok;
}

bool CTinyCodeGen::GenerateProgramCall(CPlcProgram* program)
{
    const unsigned long start = GetAssembler()->GetAddr();
    // The program's address need not be known yet; the call is recorded under its name and
    // resolved later.
    const bool ok = AddAsmUnresolved(program->GetName(), L"call %d", 0) >= 0;
    return GetAsmCode(start, L"", nullptr, L"CALL " + program->GetName()) && ok;
}

// Registers the functions this back end offers in three groups: type conversions, bit and
// selection functions, and mathematics. Operation and class numbers are passed on unchanged.
void CTinyCodeGen::AddEmbeddedFunctionRecords(codegen::CFunctionTable& table, CImgFile& image)
{
    using codegen::CCodeGenUtils;
    struct Conversion {
        const wchar_t* name;
        std::uint32_t type;
        std::uint32_t op;
    };
    static const Conversion conversions[] = {
        {L"TO_BOOL", TYVAR_BOOL, 1095},    {L"TO_SINT", TYVAR_SINT, 1096},   {L"TO_USINT", TYVAR_USINT, 1097},
        {L"TO_INT", TYVAR_INT, 1098},      {L"TO_UINT", TYVAR_UINT, 1099},   {L"TO_DINT", TYVAR_DINT, 1100},
        {L"TO_UDINT", TYVAR_UDINT, 1101},  {L"TO_REAL", TYVAR_REAL, 1102},   {L"TO_BYTE", TYVAR_BYTE, 1105},
        {L"TO_WORD", TYVAR_WORD, 1106},    {L"TO_DWORD", TYVAR_DWORD, 1107}, {L"TO_LREAL", TYVAR_LREAL, 1108},
        {L"TO_POINTER", TYVAR_REAL, 1125}, // the result word a processor gives; the framework types it
    };
    for (const Conversion& c : conversions)
        CCodeGenUtils::EmbeddedFunctionsAddRecord(table, 0x80, c.type, 1, c.name, nullptr, nullptr, nullptr, c.op,
                                                  1115);
    CCodeGenUtils::EmbeddedFunctionsAddRecord(table, 0x80, 0, 2, L"MOD", nullptr, nullptr, nullptr, 1103, 1114);
    CCodeGenUtils::EmbeddedFunctionsAddRecord(table, 0x80, 0, 1, L"NOT", nullptr, nullptr, nullptr, 1104, 1118);
    struct Named {
        const wchar_t* name;
        std::uint32_t count;
        // When this is empty, a null pointer is passed in place of parameter names.
        std::vector<const wchar_t*> names;
        // Types and classes must hold exactly count entries each: they are handed over as bare
        // pointers, with count as the only length.
        std::vector<std::uint32_t> types;
        std::vector<std::uint32_t> classes;
        std::uint32_t op;
        std::uint32_t cls;
    };
    // Static, so the pointers into the vectors stay valid after this method returns.
    static const Named named[] = {
        {L"SHL", 2, {L"IN", L"N"}, {0, 0}, {1026, 1026}, 1077, 1120},
        {L"SHR", 2, {L"IN", L"N"}, {0, 0}, {1026, 1026}, 1078, 1120},
        {L"ROL", 2, {L"IN", L"N"}, {0, 0}, {1026, 1026}, 1080, 1120},
        {L"ROR", 2, {L"IN", L"N"}, {0, 0}, {1026, 1026}, 1079, 1120},
        {L"SEL", 3, {L"G", L"In0", L"In1"}, {TYVAR_BOOL, 0, 0}, {1028, 1029, 1030}, 1081, 1121},
        {L"MUX", 3, {L"K", L"I0", L"I1"}, {0, 0, 0}, {1036, 1037, 1038}, 1085, 1121},
        {L"MAX", 2, {L"#I0", L"#I1"}, {0, 0}, {1031, 1032}, 1082, 1121},
        {L"MIN", 2, {L"#I0", L"#I1"}, {0, 0}, {1031, 1032}, 1083, 1121},
        {L"LIMIT", 3, {L"IN", L"MN", L"MX"}, {0, 0, 0}, {1033, 1034, 1035}, 1084, 1121},
    };
    // The mathematical group, left to the firmware's math module when there is one.
    static const Named maths[] = {
        {L"ABS", 1, {}, {0}, {1020}, 1059, 1114},
        {L"SQRT", 1, {}, {0}, {1021}, 1060, 1114},
        {L"SIN", 1, {}, {0}, {1021}, 1064, 1114},
        {L"COS", 1, {}, {0}, {1021}, 1065, 1114},
        {L"TAN", 1, {}, {0}, {1021}, 1066, 1114},
        {L"ASIN", 1, {}, {0}, {1021}, 1067, 1114},
        {L"ACOS", 1, {}, {0}, {1021}, 1068, 1114},
        {L"ATAN", 1, {}, {0}, {1021}, 1069, 1114},
        {L"ATAN2", 2, {L"X", L"Y"}, {0, 0}, {1022, 1023}, 1070, 1114},
        {L"SINH", 1, {}, {0}, {1021}, 1071, 1114},
        {L"COSH", 1, {}, {0}, {1021}, 1072, 1114},
        {L"TANH", 1, {}, {0}, {1021}, 1073, 1114},
        {L"LN", 1, {}, {0}, {1021}, 1061, 1114},
        {L"LOG", 1, {}, {0}, {1021}, 1062, 1114},
        {L"EXP", 1, {}, {0}, {1021}, 1063, 1114},
        {L"POW", 2, {L"Base", L"Expo"}, {0, 0}, {1024, 1025}, 1076, 1114},
        {L"CEIL", 1, {}, {0}, {1021}, 1074, 1114},
        {L"FLOOR", 1, {}, {0}, {1021}, 1075, 1114},
    };
    const bool mathModule = image.HasOptionFlag(CImgFile::CO_MATH_FIRMWARE);
    for (std::span<const Named> group : {std::span<const Named>(named), std::span<const Named>(maths)}) {
        // The pointer comparison recognises the second table. It is the last group, so break skips
        // just the mathematics.
        if (group.data() == maths && mathModule)
            break;
        for (const Named& n : group)
            CCodeGenUtils::EmbeddedFunctionsAddRecord(table, 0x80, 0, n.count, n.name,
                                                      n.names.empty() ? nullptr : n.names.data(), n.types.data(),
                                                      n.classes.data(), n.op, n.cls);
    }
}

void CTinyCodeGen::AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile& image)
{
    // The names of the base class come first; LREAL is added behind them.
    CCommonCodeGen::AddEmbeddedTypeNames(names, image);
    names.push_back(L"LREAL");
}

} // namespace tiny
