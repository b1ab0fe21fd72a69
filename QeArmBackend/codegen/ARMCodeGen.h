#pragma once
// The ARM code generator: what ARM32 and Thumb-2 code have in common. It turns the compiler's IL into ARM
// assembly text, one line per CAssembler::Assemble, which the core's assembler encodes; the framework
// (CCodeGenerator) walks the module and calls the virtual operations below for every code block and
// IL instruction. CARM32CodeGen and CARMThumb2CodeGen supply the instructions that differ per core.
//
// Registers in the text: _ACC (r0), _SP, _LR and the core's _ADRCALL, _IDX, _FP, _TMP, _TMP1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/CommonCodeGen.h"
#include "QeTranslator/PlcVar.h"

class CARMAddressGen;
class CPlcLabel;
class CPlcOprRef;

// Messages of the ARM code generator (class 'G').
enum : int {
    ARMGEN_ERR_REAL_OPERATION = 1793,
    ARMGEN_ERR_FUNCTION_INDEX = 1794,
    ARMGEN_ERR_BOOL_INDEX = 1795,
    ARMGEN_WARN_REAL_INTO_INTEGER = 1796,
    ARMGEN_WARN_SIGNED_INTO_UNSIGNED = 1797,
    ARMGEN_WARN_UNSIGNED_INTO_SIGNED = 1798,
    ARMGEN_ERR_STRING_TO_NUMBER = 1799,
    ARMGEN_ERR_NUMBER_TO_STRING = 1800,
    ARMGEN_ERR_FLOAT_ACCUMULATOR = 1801,
    ARMGEN_ERR_EXTENDING = 1802,
    ARMGEN_ERR_BOOL_ACCUMULATOR = 1803,
    ARMGEN_ERR_BRANCH_RANGE = 1804,
    ARMGEN_ERR_FUNCTION_ADDRESS = 1805,
    ARMGEN_ERR_STRING_RESULT = 1806,
    ARMGEN_ERR_FUNCTION_ACCESS = 1807,
    ARMGEN_ERR_ILLEGAL_FUNCTION_ACCESS = 1808,
    ARMGEN_WARN_SAME_HANDLE = 1809,
    ARMGEN_ERR_STRING_OPERATION = 1810,
    ARMGEN_ERR_STRING_OR_REAL = 1811,
    ARMGEN_ERR_POINTER_ARITHMETIC = 1812,
    ARMGEN_ERR_BOOL_COMPARISON = 1813,
    ARMGEN_ERR_PARAMETERS = 1814,
};

// ARM core register numbers the generator names.
enum : int { ArmR0 = 0, ArmR1 = 1, ArmR2 = 2, ArmR3 = 3, ArmPtr = 12, ArmSp = 13, ArmLr = 14, ArmPc = 15 };

class CARMCodeGen : public CCommonCodeGen {
public:
    // A query-only generator: no assembler, every register number -1.
    CARMCodeGen();
    // Takes ownership of the assembler; binds the register symbols and configures the address generator.
    CARMCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image, CAssembler* assembler, int adrCall,
                int idx, int fp, int tmp, int tmp1);
    ~CARMCodeGen() override;

    // "r0".."r12", "sp", "lr", "pc"; VFP single registers "s0".."s31" with vfp set.
    static const wchar_t* RegName(int reg, bool vfp = false);
    // The generator's own messages (22 rows of class 'G').
    static const PLCERR_TAB* GetArmErrTab(std::size_t& count);

    // Records the flag and switches the core (the ARM32 assembler's VFP mode).
    void SetUseVfpInstructions(bool on);
    bool GetUseVfpInstructions() const { return m_useVfp; }

    // ---- framework operations ----
    void SetErrorManager(CPlcErrors* errors) override;
    bool GenerateInstruction(CPlcInstr* instr) override;
    bool EndCodeBlock(unsigned long address, long flag) override;
    bool InitProgram(unsigned long address, long accSaveAddress, int accType, bool frame) override;
    bool EndProgram(unsigned long address, long accSaveAddress, int accType, bool frame) override;
    bool GenerateProgramCall(CPlcProgram* program) override;
    bool InitFunctionBlock(unsigned long address) override;
    bool EndFunctionBlock(unsigned long address) override;
    bool InitFunction(unsigned long address) override;
    bool EndFunction(unsigned long address) override;
    bool InitMethod(unsigned long address) override;
    bool EndMethod(unsigned long address) override;
    void EmptyStack() override;
    unsigned long CheckConstAddr(unsigned long address, int size) override;
    bool InitVarInitialize(unsigned long address, CPlcObjList* objects) override;
    bool EndVarInitialize(unsigned long address) override;
    bool InitGenerateInputImageCode(unsigned long address) override;
    bool InitGenerateOutputImageCode(unsigned long address) override;
    void PrintFunctionVarAllocation(CPlcVar* var) override;
    bool BeforeInstructionGeneration() override;

    // ---- per core ----
    using CCodeGenerator::IsConstSpaceAllocRequired;
    // Whether the constant must come from the constant area rather than from immediates.
    virtual bool IsConstSpaceAllocRequired(std::int64_t value, int type, bool multipleElements) = 0;
    virtual int GetPCOffsetInBytes() const = 0;
    virtual int GetBranchInstructionLength() const = 0;
    // Loads an immediate constant into the register; false (after an internal error) when the value has
    // no immediate form on this core.
    virtual bool LoadConst(std::int64_t value, int type, int bits, int destReg) = 0;
    // The immediate operand text of a value ("#%d, 0" / "#%d, 15" on ARM32, "#%d" on Thumb-2); empty
    // after an internal error.
    virtual std::wstring EncodeImmediate(int value) = 0;
    virtual bool PreserveRegisters() = 0;
    virtual bool RestoreRegisters() = 0;
    virtual void SetFunctionVarRegs() = 0;
    virtual bool InitFunctionPreserveRegisters() = 0;
    virtual bool EndFunctionRestoreRegisters() = 0;
    // Calls the address in _ADRCALL; lr holds the return address.
    virtual bool CallSubroutine() = 0;
    virtual bool ReturnFromSubroutine() = 0;
    virtual bool CreateParameterFrame(int size) = 0;
    virtual bool DestroyParameterFrame(int size) = 0;
    // Stores the value at the address in _TMP (r0 is used).
    virtual bool Load16bitIntegerInTmp(std::uint32_t value) = 0;
    virtual bool Load32bitIntegerInTmp(std::uint32_t value) = 0;
    // r0 = r0 / r1 (signed, unsigned); r0 = r0 MOD r1.
    virtual bool DoIntDiv() = 0;
    virtual bool DoUIntDiv() = 0;
    virtual bool CallModFunction() = 0;
    virtual bool CallUIntModFunction() = 0;
    // Register shifts: destination, source, amount (a register name or "#n").
    virtual bool DoLSL(const std::wstring& d, const std::wstring& s, const std::wstring& amount) = 0;
    virtual bool DoLSR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) = 0;
    virtual bool DoROR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) = 0;
    virtual bool DoASR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) = 0;
    // Puts a literal's 12-bit offset into the instruction word of a pc-relative load.
    virtual void PatchLDRLiteral(std::uint32_t& word, int offset) = 0;
    virtual std::wstring Get32bitInstructionLst(std::uint32_t word) = 0;
    virtual bool SupportsEmbeddedMemoryCopy() = 0;
    // Two words at the address in a register into (first, second), and back.
    virtual bool DoLDM(const std::wstring& address, const std::wstring& first, const std::wstring& second) = 0;
    virtual bool DoSTM(const std::wstring& address, const std::wstring& first, const std::wstring& second) = 0;
    virtual bool DoBranch(const std::wstring& mnemonic, long distance) = 0;
    // JMP, JMPC, JMPCN to the label of the operand.
    virtual bool DoJmp(CPlcOprRef* label, bool conditional, bool negated) = 0;
    virtual bool DoRet() = 0;
    // A register gets an address within 255 bytes of the code; false (nothing emitted) when farther.
    virtual bool LoadAddressRelativeToPc(int reg, unsigned long address) = 0;
    // Loads a 32-bit address into the register.
    virtual bool LoadAddressInReg(int reg, std::uint32_t address) = 0;
    virtual bool SetUseVfpInstructionsImpl(bool on) = 0;
    virtual bool SignExtend8(const std::wstring& d, const std::wstring& s) = 0;
    virtual bool SignExtend16(const std::wstring& d, const std::wstring& s) = 0;

    // ---- shared emitters ----
    // The stack discipline: the stack pointer stays 8-byte aligned; one lone register takes 8 bytes.
    bool PushRegister(int reg) { return PushMultipleRegisters(std::vector<int>{reg}); }
    bool PopRegister(int reg) { return PopMultipleRegisters(std::vector<int>{reg}); }
    bool PushMultipleRegisters(std::vector<int> regs);
    bool PopMultipleRegisters(std::vector<int> regs);
    // Calls a firmware routine by name (r0, r1 in; r0 out); error 4108 when the target lacks it.
    bool CallCFunction(const std::wstring& name);
    // Whether the target has the firmware routine (upper-cased first for a case-insensitive model).
    bool IsTargetFunction(const std::wstring& name) const;

    int GetTmpReg() const { return m_tmpReg; }
    int GetAdrCallReg() const { return m_adrCallReg; }
    int GetIdxReg() const { return m_idxReg; }
    int GetFpReg() const { return m_fpReg; }
    int GetTmp1Reg() const { return m_tmp1Reg; }
    CARMAddressGen* GetArmAddressGen() const;

protected:
    // Emits one line; false when the assembler refused it.
    template <typename... Args> bool Emit(const wchar_t* format, const Args&... args)
    {
        return GetAssembler() != nullptr && GetAssembler()->Assemble(format, args...) > 0;
    }
    // Checks the accumulator of a conditional jump or return: false after error 24 or 57.
    bool CheckConditionAccumulator();
    // Adds an error of class 'G' at the current instruction.
    void Error(int number, const std::wstring& text = {});
    void Warning(int number, const std::wstring& text = {});
    // The framework's "turn the collected lines into code" at the address.
    bool TurnIntoCode(unsigned long address, const CSourceRef* ref = nullptr, const std::wstring& text = {});
    // The label a jump goes to; null after an internal error (no label) or error 54 (N without C).
    CPlcLabel* JumpLabel(CPlcOprRef* operand, bool conditional, bool negated);
    // RET, RETC, RETCN: a jump to the return label, which stands before the block's exit code.
    bool ReturnThroughJump();
    // Distance from the core's pc reference of the current address to the address; false when it is
    // farther than an 8-bit immediate reaches.
    bool PcDistance(unsigned long address, long& distance) const;
    // Moves the stack pointer by a frame size (a multiple of 8) without a scratch register.
    virtual bool AdjustStack(bool release, int size) = 0;
    void StartBlock(unsigned long address, bool emitsCode);

    int m_tmpReg = -1;
    int m_adrCallReg = -1;
    int m_returnSizeOverride = -1;
    unsigned long m_blockStart = 0;
    std::unique_ptr<CPlcVar> m_tempVar;
    std::unique_ptr<CPlcVar> m_temp1Var;
    std::unique_ptr<CPlcVar> m_idxVar;
    std::unique_ptr<CPlcVar> m_ptrVar;
    std::unique_ptr<CPlcVar> m_secondAcc;
    int m_idxReg = -1;
    int m_fpReg = -1;
    int m_tmp1Reg = -1;
    // Function being generated: its parameters as the caller sees them, kept from InitFunction to
    // EndFunction while the body sees frame addresses.
    std::vector<std::unique_ptr<CPlcVar>> m_savedParams;
    std::vector<int> m_cCallSaveList;
    bool m_useVfp = false;
    bool m_accMoved = false;
    // Firmware references waiting for the block's pointer table (none are made yet).
    std::size_t m_pendingReferences = 0;
};
