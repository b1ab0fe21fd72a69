#pragma once
// The ARM32 (A32) code generator: _ADRCALL r8, _IDX r9, _FP r10, _TMP r11, _TMP1 r12; function variables
// in r4..r7; optional VFP.
#include "QeArmBackend/codegen/ARMCodeGen.h"

class CARM32CodeGen : public CARMCodeGen {
public:
    CARM32CodeGen();
    CARM32CodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image);
    ~CARM32CodeGen() override;

    // A rotated 8-bit immediate: the value 0..255 and half of its right rotation ("#value, half").
    struct Chunk {
        std::uint32_t value;
        int halfRotation;
    };
    // Splits a value into at most two chunks taken from bit 0 upward at even positions; the number of
    // chunks, or -1 when two are not enough. 0 gives one chunk of 0.
    static int SplitImmediate(std::uint32_t value, Chunk chunks[2]);

    bool IsConstSpaceAllocRequired(std::int64_t value, int type, bool multipleElements) override;
    int GetPCOffsetInBytes() const override { return 8; }
    int GetBranchInstructionLength() const override { return 4; }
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
    bool SupportsEmbeddedMemoryCopy() override { return true; }
    bool DoLDM(const std::wstring& address, const std::wstring& first, const std::wstring& second) override;
    bool DoSTM(const std::wstring& address, const std::wstring& first, const std::wstring& second) override;
    bool DoBranch(const std::wstring& mnemonic, long distance) override;
    bool DoJmp(CPlcOprRef* label, bool conditional, bool negated) override;
    bool DoRet() override;
    bool LoadAddressRelativeToPc(int reg, unsigned long address) override;
    bool LoadUnresolvedAddressInReg(int reg, std::uint32_t value) override;
    bool LoadHalfword(int reg, std::uint32_t value) override;
    bool AddImmediate(int rd, int rn, std::int32_t value, int scratch) override;
    bool SetUseVfpInstructionsImpl(bool on) override;
    bool SignExtend8(const std::wstring& d, const std::wstring& s) override;
    bool SignExtend16(const std::wstring& d, const std::wstring& s) override;

protected:
    bool AdjustStack(bool release, int size) override;
};
