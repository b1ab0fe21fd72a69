#pragma once
// A deliberately small back end for the framework's tests: an accumulator machine of our own with a
// byte-coded instruction set, its assembler and its code generator. It compiles the IL records of the
// compiler core for BOOL, INT, DINT and REAL values, arrays with constant subscripts, structure members,
// function-block calls and function calls, so that the framework's walk can be checked byte by byte.
//
// Machine: accumulator A, operand register B, base registers x (function-block instance), f (function
// frame) and s (stack). Memory operands: "[0x12345678]" (absolute), "[x+8]", "[f+4]", "[s+0]".
//   ldi #v / ldbi #v   01/02 v32      load A / B with an immediate
//   ldx #a             03 a32         x = a
//   ld.W m / st.W m / ldb.W m         10/20/30 + log2(W), then the operand: mode byte (0 absolute, 1 x,
//                                     2 f, 3 s) and a 32-bit address or a 16-bit offset
//   add sub mul div and or xor        70-76     A = A op B
//   gt ge eq ne le lt                 77-7C     A = A cmp B (0/1)
//   not inv invb                      7D 7E 7F  A = !A, A = ~A, B = ~B
//   fadd fsub fmul fdiv               80-83     on REAL values
//   fgt fge feq fne fle flt           87-8C
//   push pop movb pushx popx          90 91 95 93 94
//   call r16 ret jmp r16 jz r16 jnz r16   A0 A1 A2 A3 A4 (distance from the end of the instruction)
//   alloc #n free #n enter leave      B0 n16, B1 n16, B2, B3
//   itof                              C0
// JMP, RET and CAL with C (and N) skip their code with jz (jnz).
#include <functional>
#include <string>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/Assembler.h"
#include "QeEmitter/CommonCodeGen.h"

class CPlcOprRef;

namespace tiny {

enum Register : int { RegX = 1, RegF = 2, RegS = 3 };

class CTinyAssembler : public CAssembler {
public:
    CTinyAssembler() : CAssembler(L"tiny", 64) {}
    int GenerateCode(bool& codeFlag) override;
    void WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data) override;
};

class CTinyAddressGen : public CAddressGen {
public:
    CTinyAddressGen()
    {
        SetFunctionBlockRegister(RegX);
        SetFrameRegister(RegF);
        SetStackRegister(RegS);
    }
};

class CTinyCodeGen : public CCommonCodeGen {
public:
    CTinyCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image);
    // A query-only generator.
    CTinyCodeGen() : CTinyCodeGen(nullptr, nullptr, nullptr) {}

    bool GenerateInstruction(CPlcInstr* instr) override;
    bool EndCodeBlock(unsigned long address, long flag) override;
    bool InitFunction(unsigned long address) override;
    bool EndFunction(unsigned long address) override;
    // With a save address the accumulator is stored there on entry and loaded back at the end; a debug
    // patch then runs its displaced lines and jumps back behind them ("jmp" to hook + their size).
    bool InitProgram(unsigned long address, long accSaveAddress, int accType, bool frame) override;
    bool EndProgram(unsigned long address, long accSaveAddress, int accType, bool frame) override;
    // Initial values: "ldi #value" (REAL values "ld.4" from their "%f" constant, addresses "ldi #address")
    // and "st.W" per element that is not zero.
    bool InitVar(CPlcVar* var) override;
    // The handle of an exchange variable gets the variable's address.
    bool InitHandleVar(CPlcVar* var) override;
    bool CopyMemo(CPlcVar* source, CPlcVar* destination) override;
    bool GenerateProgramCall(CPlcProgram* program) override;
    // Conversions, MOD, NOT, shifts, selections and (unless the image's math-module option is set) the
    // mathematical functions, with their operator and class codes; LREAL besides the default types.
    void AddEmbeddedFunctionRecords(codegen::CFunctionTable& table, CImgFile& image) override;
    void AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile& image) override;

private:
    // The operand's memory text ("[0x..]", "[x+4]") or immediate ("#5"); false when it cannot be reached.
    bool OperandText(const CPlcOprRef* opr, std::wstring& text, int& width, int& type);
    bool Load(const wchar_t* mnemonic, const wchar_t* immediate, const CPlcOprRef* opr, int* type = nullptr);
    bool ApplyOperator(int opCode, bool negate, int rightType);
    bool CallBlock(CPlcInstr* instr);
    bool CallFunction(CPlcInstr* instr);
    // NOT, MIN and MAX of the standard table (no parameters of their own), on integers and bit strings.
    bool StandardFunction(CPlcInstr* instr, const std::wstring& name);
    // A variable of the module (global or of a program) by name; null when there is none.
    CPlcVar* FindModuleVar(const std::wstring& name) const;
    bool SetReset(CPlcInstr* instr, bool set);
    // The C and N modifiers: the code runs only when the accumulator is TRUE (FALSE with N).
    bool Conditionally(CPlcInstr* instr, const std::function<bool()>& emit);
};

} // namespace tiny
