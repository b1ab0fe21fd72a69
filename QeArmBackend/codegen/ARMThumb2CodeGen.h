/*
 * Declares the generator that supplies the Thumb-2 forms of the operations CARMCodeGen leaves to
 * the core. The shared generator drives it through the virtual methods, and its own state is
 * mainly the addresses of the two remainder routines. Calls to those routines may be written
 * first, but GenerateSubRoutines has to follow before the addresses can be asked for.
 */
#pragma once
// The Thumb-2 code generator: _ADRCALL r4, _IDX r5, _FP r6, _TMP r7, _TMP1 r8; function variables in
// r9..r11; never VFP (real arithmetic calls firmware routines). Remainders run in two subroutines of its own
// ("$$MOD", "$$MOD_U") written behind the code.
#include "QeArmBackend/codegen/ARMCodeGen.h"

class CARMThumb2CodeGen : public CARMCodeGen {
public:
    // Builds a query-only generator without an assembler. LoadConst and GenerateSubRoutines then
    // return false, but methods that use the assembler unchecked, such as DoJmp, must not be
    // called on it.
    CARMThumb2CodeGen();
    CARMThumb2CodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image);
    ~CARMThumb2CodeGen() override;

    // A constant for which this returns true must not be given to LoadConst, which rejects it.
    bool IsConstSpaceAllocRequired(std::int64_t value, int type, bool multipleElements) override;
    // In Thumb state the pc reads as the address of the current instruction + 4; DoJmp subtracts
    // this from its distances.
    int GetPCOffsetInBytes() const override { return 4; }
    int GetBranchInstructionLength() const override { return 2; }
    bool LoadConst(std::int64_t value, int type, int bits, int destReg) override;
    std::wstring EncodeImmediate(int value) override;
    bool PreserveRegisters() override;
    bool RestoreRegisters() override;
    void SetFunctionVarRegs() override;
    bool InitFunctionPreserveRegisters() override;
    bool EndFunctionRestoreRegisters() override;
    bool CallSubroutine() override;
    bool ReturnFromSubroutine() override;
    bool CreateParameterFrame(int size) override;
    bool DestroyParameterFrame(int size) override;
    // Like the 32-bit form, this needs the destination address in _TMP beforehand and leaves the
    // value in _ACC.
    bool Load16bitIntegerInTmp(std::uint32_t value) override;
    bool Load32bitIntegerInTmp(std::uint32_t value) override;
    bool DoIntDiv() override;
    bool DoUIntDiv() override;
    bool CallModFunction() override;
    bool CallUIntModFunction() override;
    bool DoLSL(const std::wstring& d, const std::wstring& s, const std::wstring& amount) override;
    bool DoLSR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) override;
    bool DoROR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) override;
    bool DoASR(const std::wstring& d, const std::wstring& s, const std::wstring& amount) override;
    void PatchLDRLiteral(std::uint32_t& word, int offset) override;
    std::wstring Get32bitInstructionLst(std::uint32_t word) override;
    bool SupportsEmbeddedMemoryCopy() override { return false; }
    // The second register serves as scratch for the address, so it must not equal the first.
    bool DoLDM(const std::wstring& address, const std::wstring& first, const std::wstring& second) override;
    bool DoSTM(const std::wstring& address, const std::wstring& first, const std::wstring& second) override;
    bool DoBranch(const std::wstring& mnemonic, long distance) override;
    bool DoJmp(CPlcOprRef* label, bool conditional, bool negated) override;
    bool DoRet() override;
    bool LoadAddressRelativeToPc(int reg, unsigned long address) override;
    // Takes a fixed eight bytes even for small values, which leaves room for any 32-bit value
    // patched in later.
    bool LoadUnresolvedAddressInReg(int reg, std::uint32_t value) override;
    bool LoadHalfword(int reg, std::uint32_t value) override;
    bool AddImmediate(int rd, int rn, std::int32_t value, int scratch) override;
    bool LoadAbsVarAddressInReg(int reg, const CPlcVar& var) override;
    bool SetUseVfpInstructionsImpl(bool on) override;
    bool SignExtend8(const std::wstring& d, const std::wstring& s) override;
    bool SignExtend16(const std::wstring& d, const std::wstring& s) override;
    bool GenerateSubRoutines() override;

    // Code addresses of the remainder subroutines; -1 until they are written.
    long GetModAddress() const { return m_modAddress; }
    long GetUModAddress() const { return m_umodAddress; }
    void SetPatchSize(int size) { m_patchSize = size; }

protected:
    // Shared by the creation and release of parameter frames; accepts sizes from 0 to 0xFFFF
    // bytes.
    bool AdjustStack(bool release, int size) override;

private:
    // A call of one of the remainder subroutines (resolved once they are written).
    bool CallRoutine(const wchar_t* name);

    long m_modAddress = -1;
    long m_umodAddress = -1;
    int m_patchSize = -1;
};
