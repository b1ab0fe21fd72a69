#pragma once
// The ARM code generator: what ARM32 and Thumb-2 code have in common. It turns the compiler's IL into ARM
// assembly text, one line per CAssembler::Assemble, which the core's assembler encodes; the framework
// (CCodeGenerator) walks the module and calls the virtual operations below for every code block and
// IL instruction. CARM32CodeGen and CARMThumb2CodeGen supply the instructions that differ per core.
//
// Registers in the text: _ACC (r0), _SP, _LR and the core's _ADRCALL, _IDX, _FP, _TMP, _TMP1.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeArmBackend/codegen/ARMLiteralPool.h"
#include "QeEmitter/CommonCodeGen.h"
#include "QeTranslator/PlcVar.h"

class CARMAddressGen;
class CPlcFunction;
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
// Messages of the compiler's table the generator reports (class 'G').
enum : int {
    CODEGEN_ERR_BAD_INDEX = 25,
    CODEGEN_ERR_REGISTER_ADDRESS = 27,
    ARMGEN_ERR_INTEGER_WIDTH = 46,
    CODEGEN_ERR_NEGATED_REAL = 56,
    CODEGEN_ERR_CONSTANT_ADDRESS = 67,
    CODEGEN_ERR_MOVE_KIND = 103,
    CODEGEN_ERR_POINTER_CONVERSION = 138,
    WARN_REAL_COMPARISON = 51,
    ERR_DIVISION_BY_ZERO = 60,
    WARN_SIGN_MISMATCH = 61,
    WARN_POINTER_COMPARISON = 128,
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
    bool InitVar(CPlcVar* var) override;
    void AddEmbeddedFunctionRecords(codegen::CFunctionTable& table, CImgFile& image) override;
    void AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile& image) override;
    bool InitHandleVar(CPlcVar* var) override;
    bool CopyMemo(CPlcVar* source, CPlcVar* destination) override;
    bool EndVarInitialize(unsigned long address) override;
    bool InitGenerateInputImageCode(unsigned long address) override;
    bool InitGenerateOutputImageCode(unsigned long address) override;
    void PrintFunctionVarAllocation(CPlcVar* var) override;
    bool BeforeInstructionGeneration() override;
    // The location texts the run-time checks hand to "_plcerror", placed in the code area before the code.
    bool GenerateConst() override;
    // String literals live in the code area, each with its terminating zero, before the first block; so do the bytes
    // of the binary files of initial values ({ INIT: "file+offset" }), each aligned to 4, copied from there by the
    // initialisation code.
    bool GenerateCodeConstants() override;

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
    // A fixed-length load of a 32-bit value that is patched later (the same size whatever the value).
    virtual bool LoadUnresolvedAddressInReg(int reg, std::uint32_t value) = 0;
    // A value up to 0xFFFF into the register (a string length).
    virtual bool LoadHalfword(int reg, std::uint32_t value) = 0;
    // rd = rn + value (a negative value subtracts): every offset and size added to a register goes through here. The
    // core's immediates take what they can (ARM32 up to two rotated 8-bit fields, Thumb-2 12 bits or a modified
    // immediate); any other value comes through the scratch register from the literal pool. The scratch register
    // must not be rn; it may be rd.
    virtual bool AddImmediate(int rd, int rn, std::int32_t value, int scratch) = 0;
    // The absolute address of a variable into the register (Thumb-2 gives bit variables their alias).
    virtual bool LoadAbsVarAddressInReg(int reg, const CPlcVar& var) { return LoadAbsVarAddressInRegHelper(reg, var); }
    virtual bool SetUseVfpInstructionsImpl(bool on) = 0;
    virtual bool SignExtend8(const std::wstring& d, const std::wstring& s) = 0;
    virtual bool SignExtend16(const std::wstring& d, const std::wstring& s) = 0;

    // ---- shared emitters ----
    // The stack discipline: the stack pointer stays 8-byte aligned; one lone register takes 8 bytes.
    bool PushRegister(int reg) { return PushMultipleRegisters(std::vector<int>{reg}); }
    bool PopRegister(int reg) { return PopMultipleRegisters(std::vector<int>{reg}); }
    bool PushMultipleRegisters(std::vector<int> regs);
    bool PopMultipleRegisters(std::vector<int> regs);
    // Calls a firmware routine by name (r0..r3 in; r0, r1 out) at the address, or at the target's
    // address of the name with -1; error 4108 when the target lacks it.
    bool CallCFunction(const std::wstring& name, long address = -1);
    // The C-call save list: registers pushed around firmware calls of the current instruction.
    void RegAddtoSaveList(int reg, bool force = false);
    void RegCleanSaveList() { m_cCallSaveList.clear(); }

    // ---- literal pool ----
    // A 32-bit constant or address into the register: pc-relative from a pool word of this block within
    // reach, else from the next pool (the load waits for its offset).
    bool LoadAddressInReg(int reg, std::uint32_t value);
    // A variable's absolute address; a relocated data-block address gets a link record.
    bool LoadAbsVarAddressInRegHelper(int reg, const CPlcVar& var);
    // Writes the pending literals at the current code address and patches the loads waiting for them.
    bool WritePointerTable();
    bool HasPendingReferences() const { return m_refs.PendingLoadCount() > 0; }
    CFwRefTable& GetRefTable() { return m_refs; }
    // Whether the value is the OR of at most two 8-bit fields at even bit positions (the second above
    // the first); the fields and the halves of their right rotations.
    static bool IsImmediateInt(std::uint32_t value, int& byte1, int& rot1, int& byte2, int& rot2);
    // A constant's first value truncated to 32 bits (0 without one).
    static std::int32_t GetConstValue(const CPlcVar& constant);
    // Distance from the pc of the current instruction to the target, and its direction.
    unsigned long RelPcAddr(unsigned long target, bool& backward) const;

    // ---- operand access ----
    // LD, LDN: the operand into the accumulator pair.
    bool LoadVar(const CPlcOprRef* operand, bool negate);
    // The operand's value into the register variable dest (null: the accumulator, dest2 then r1); the
    // destination takes the operand's type.
    bool Load(const CPlcOprRef* operand, CPlcVar* dest = nullptr, CPlcVar* dest2 = nullptr);
    bool Load(CPlcVar* var, CPlcVar* dest, CPlcVar* dest2);
    // ST, STN: the accumulator into the operand.
    bool StoreVar(const CPlcOprRef* operand, bool negate);
    bool MoveVars(const CPlcOprRef* source, const CPlcOprRef* destination, CGenMoveDataType kind);
    // ADDR: the operand's address into the register variable (null: the accumulator, type DWORD).
    bool LoadAddr(const CPlcOprRef* operand, CPlcVar* dest = nullptr);
    // Error 99 for bit access, 46 for an integer wider than 32 bits.
    bool TestSupportedType(const CPlcVar* var);
    bool LoadExchangeVar(const CPlcVar& var, CPlcVar* dest, bool indexed);
    bool StoreExchangeVar(const CPlcVar& var, bool indexed, bool negate);
    // Logical negation (BOOL: 0/1) of the source register into the destination register.
    bool NegRegister(CPlcVar* source, CPlcVar* destination);
    bool NegRegister(CPlcVar* var) { return NegRegister(var, var); }
    // Resolves the operand's subscripts into _IDX; shift is the element size folded into the addressing
    // (0 when the index is already in bytes).
    bool ReadIndex(const CPlcOprRef* operand, bool& indexed, int& shift, std::int32_t& constOffset);

    // ---- operators ----
    // "(": the accumulator waits on the stack (both words of an LREAL) while the operand is loaded; ")":
    // the inner value becomes Temp's and the waiting operator is applied to it.
    bool PushAcc(const CPlcOprRef* operand);
    bool PopAcc();
    // The operators; a null operand is the value in Temp (after a closing parenthesis).
    bool AddSubVar(const CPlcOprRef* operand, int opCode);
    bool MulVar(const CPlcOprRef* operand);
    bool DivVar(const CPlcOprRef* operand);
    bool LogicVar(const CPlcOprRef* operand, bool negate, int opCode);
    bool TestVar(const CPlcOprRef* operand, int opCode);
    bool DoSetReset(const CPlcOprRef* operand, bool set);
    bool CalcAbs();
    // Whether a comparison of the accumulator type (before widening) with the operand is unsigned.
    bool UseUnsignedOperator(int accType, const CPlcVar* operand) const;
    bool DoSelect(const CPlcOprRef* in0, const CPlcOprRef* in1);
    bool DoMux(CPlcInstr& instr);
    bool DoLimit(const CPlcOprRef* mn, const CPlcOprRef* mx);
    bool GetMinMax(CPlcInstr& instr, bool max);
    bool ShiftRotate(const CPlcOprRef* amount, bool rotate, bool left);
    // The subscript in _IDX against the number of elements (with the array-bound option): out of range
    // calls "_plcerror" (2, subscript) and goes on with element 0.
    bool GenerateCheckArray(int elements, bool signedIndex);

    // ---- conversions ----
    bool OnVfpDataPath() const { return m_useVfp && GetAccumulatorType() == TYVAR_REAL && !m_accMoved; }
    // The register value of var (with high for 64 bits) converted in place to the target type.
    bool RegTypeConv(CPlcVar* var, CPlcVar* high, int target);
    // Brings the accumulator to the variable's type before an operation with it.
    bool ExtendAcc(const CPlcVar* var);
    bool ConvertRegistersToLReal(CPlcVar* low, CPlcVar* high);
    bool Apply64bitConversionOnRegisters(const std::wstring& routine, CPlcVar* low, CPlcVar* high);
    bool ConvertUsingVfp(int sourceType, int destType, CPlcVar* source, CPlcVar* sourceHigh, CPlcVar* dest,
                         CPlcVar* destHigh);
    // "fsitos", "ftouis", "fcvtds"...; empty for a pair without a VFP conversion.
    static std::wstring ComputeVfpFunctionName(int sourceType, int destType);
    bool ConvStringToNum(CPlcVar* var, int target);

    // ---- calls ----
    bool OpCal();
    bool OpFCall();
    // One parameter (two words with second >= 0) into the parameter frame at the offset.
    bool PushParameter(int reg, int second, int offset);
    bool CallEmbeddedOp(const std::wstring& name, int count, int resultType, bool functionCall);
    bool IsImmediateConst() const { return m_immediateConst; }
    CPlcVar* GetTempVar() const { return m_tempVar.get(); }
    CPlcVar* GetTemp1Var() const { return m_temp1Var.get(); }
    CPlcVar* GetIdxVar() const { return m_idxVar.get(); }
    CPlcVar* GetPtrVar() const { return m_ptrVar.get(); }
    CPlcVar* GetSecondAcc() const { return m_secondAcc.get(); }
    // Whether the target has the firmware routine (upper-cased first for a case-insensitive model).
    bool IsTargetFunction(const std::wstring& name) const;

    int GetTmpReg() const { return m_tmpReg; }
    int GetAdrCallReg() const { return m_adrCallReg; }
    int GetIdxReg() const { return m_idxReg; }
    int GetFpReg() const { return m_fpReg; }
    int GetTmp1Reg() const { return m_tmp1Reg; }
    CARMAddressGen* GetArmAddressGen() const;

protected:
    // Emits one line; false when the assembler refused it (an error at the current instruction).
    template <typename... Args> bool Emit(const wchar_t* format, const Args&... args)
    {
        return GetAssembler() != nullptr && Assembled(GetAssembler()->Assemble(format, args...));
    }
    // Whether the assembler's current line gave code (its size). A line it cannot read was reported by the assembler;
    // one whose operand values have no encoding (size 0: a fault of the generator) is reported here, so that every
    // failed line is an error at its POU and line.
    bool Assembled(int size);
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
    // AddImmediate for a value no immediate of the core takes.
    bool AddThroughRegister(int rd, int rn, std::int32_t value, int scratch);
    void StartBlock(unsigned long address, bool emitsCode);
    // A register variable takes the type (the accumulator through the framework).
    void SetRegType(CPlcVar* reg, int type);
    void InternalError(const std::wstring& text);
    // Writes the pool behind a branch in the middle of a block.
    bool FlushPoolBehindBranch();
    bool StandardFunction(CPlcInstr& instr, const std::wstring& name);
    bool CallFirmwareConversion(const std::wstring& name, CPlcVar* var);
    bool StoreString(const CPlcVar& var, const CPlcOprRef* operand);
    // Copies the structure whose address the accumulator holds into the operand.
    bool StoreStructure(const CPlcVar& var, const CPlcOprRef* operand);
    // An operand that names a whole array: an array variable or member without subscripts of its own. Loaded into
    // the accumulator it is its address, as a structure's is, and a store copies its bytes.
    static bool IsWholeArray(const CPlcOprRef* operand);
    bool StoreWholeArray(const CPlcVar& var, const CPlcOprRef* operand);
    // The accumulator's array bytes from r0 into the parameter frame of the callee, at the formal's place.
    bool PassWholeArray(const CPlcVar& formal);
    // The address of an in-out's actual (index 0: in the accumulator) into the callee's in-out slot.
    bool PassInOut(const CPlcVar& formal, std::size_t index, int accType);
    // Whether an array of that many bytes is copied word by word.
    bool WholeWords(const CPlcVar& var, long size);
    // Releases the stack area of a STRING or structure result just stored; the accumulator keeps the type
    // when there was none.
    bool ReleaseResultArea(int type);
    // Copies size bytes from the address in r0 to the address in r12 (words when both are aligned);
    // r0, r12, _IDX and _TMP change.
    bool CopyBytes(long size, bool words);
    bool StoreValue(const CPlcOprRef* operand, const CPlcVar& var, bool negate);
    // Saves (or restores) _ADRCALL in the slot below the locals of the function being generated.
    bool AdrCallSlot(bool save);
    // Runs, in a debug patch, one instruction its hook displaced from `address`, with the value pc had
    // there; every register but the ones the instruction itself writes keeps its value.
    bool RunDisplacedLine(const std::wstring& line, unsigned long address);
    bool PassParameter(CPlcFunction& function, CPlcVar& formal, std::size_t index, int accType);
    // A parameter's value into its register (held on the stack until all are evaluated) or frame place.
    bool PlaceParameter(const CPlcAddr& place, int reg, int high, int offset);
    bool MathRoutine(CPlcInstr& instr, const std::wstring& name, const std::wstring& suffix, bool two);
    // The handle variable of an exchange variable (made and placed when first needed).
    const CPlcVar* HandleOf(const CPlcVar& var);
    // The firmware routine that reads or writes an exchange variable, with handle and element in r0, r1.
    bool CallExchangeRoutine(const CPlcVar& var, bool put, bool indexed);
    // An array parameter copied element by element into the callee's parameter frame.
    bool PassMatrixParams(const CPlcVar& formal, const CPlcOprRef& actual);
    bool StoreInFrame(const wchar_t* mnemonic, int reg, int offset);
    struct Place;
    bool Locate(const CPlcOprRef* operand, Place& place);
    // The memory operand text of a located variable ("r11", "r10, +r11"); the address lands in _TMP
    // unless the base register itself serves.
    bool AddressText(const Place& place, bool lreal, std::wstring& text, bool& registerOffset);

    // A forward branch (the condition's mnemonic) waiting for JumpHere.
    int ForwardJump(const std::wstring& mnemonic);
    bool JumpHere(int id);
    // A constant usable as an 8-bit immediate (with nonNegative8: of a 1- or 8-bit type and not negative).
    bool ImmediateOperand(const CPlcVar* var, bool nonNegative8, std::int32_t& value) const;
    // The operand's value in a register x of the accumulator's kind: the operand's own register (inPlace,
    // integers) or Temp (Temp1), converted to a real accumulator's type.
    bool OperandInRegister(const CPlcOprRef* operand, CPlcVar*& x, bool inPlace);
    bool CheckArithmetic(const CPlcOprRef* operand, int opCode);
    bool CallCFunction32bits(const std::wstring& routine, CPlcVar* operand);
    bool CallCFunction64bits(const std::wstring& routine, CPlcVar* low, CPlcVar* high);
    bool CallVfpDoubleFunction(const std::wstring& mnemonic, int a, int b, int c, int d, bool three);
    // Where a failed check lies, as "_plcerror" gets it. Textual bodies (line mode): the source's name and
    // the line counted from 1. Graphic bodies, whose instructions point at an element (text mode): the name
    // and the element's code reference ("3$F:2"), the line word -1.
    struct CheckLocation {
        std::wstring name, detail;
        int line = -1;
        bool textMode = false;
    };
    static CheckLocation LocationOf(const CPlcInstr* instr);
    // "_plcerror" (code, _IDX or 0, name text, detail text, line on the stack) with r0-r3 kept.
    bool PlcErrorCall(int code, bool subscript);
    // The address of the location text in r (0 for an empty text).
    bool LoadLocationText(int reg, const std::wstring& text);
    static int CommonType(int current, int next);
    bool ConvertAcc(int type);
    bool BoundInRegister(const CPlcOprRef* bound, CPlcVar*& x);
    // One step of MIN, MAX or LIMIT on a real accumulator through the firmware routine.
    bool RealSelect(const CPlcOprRef* value, const std::wstring& routine);
    bool MinMaxChecks(const std::vector<const CPlcOprRef*>& values);
    // Error of the first (type, error) pair whose type the accumulator has (REAL stands for LREAL too).
    bool AccumulatorRefused(std::initializer_list<std::pair<int, int>> refusals);
    // Initialisation code: the address of the next block (with the look-ahead of a block after the first).
    bool StartInitBlock(unsigned long& start, bool first);
    bool InitRealElement(const CPlcVar& var, const CPlcVar& element, double value, std::size_t g);
    // The variable's bytes copied from those of its binary file in the code area.
    bool InitFromFile(CPlcVar& var, unsigned long start);
    // A long initialisation block writes its literal pool behind a branch before its loads lose reach of it: the
    // lines since start become code, and the next ones start a block at the new start.
    bool KeepInitPoolInReach(unsigned long& start, const std::wstring& name);
    CPlcVar* FindVariable(const std::wstring& name) const;
    // The jump of a refused exchange handle to the end of the initialisation (-1: none yet).
    int m_initExchEnd = -1;
    // Where GenerateCodeConstants placed the bytes of each binary file of initial values, by its reference.
    std::map<std::wstring, unsigned long> m_initFileAddresses;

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
    // The literals, data-block links and function links of the current code block.
    CFwRefTable m_refs;
    // The accumulator holds a constant just loaded (it may take the type of the variable it is stored in), and
    // its value.
    bool m_immediateConst = false;
    std::int32_t m_immediateValue = 0;
    // The bytes of the whole array whose address the last load put into the accumulator; 0 after any other load.
    long m_accArrayBytes = 0;
    // Where a function saves its _ADRCALL around calls of generated functions (a slot of its frame).
    bool m_adrCallSaved = false;
    // Registers of firmware parameters whose values wait on the stack (in push order).
    std::vector<int> m_heldParams;
};
