#pragma once
// VFPv2 instructions of the ARM32 generator: one encoder class per mnemonic, made by the factory from
// the mnemonic and up to three operands, each producing one 32-bit word.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arm {

enum VFPRegisterKind : std::int32_t { VFP_NONE = 0, VFP_CORE = 1, VFP_SINGLE = 2, VFP_DOUBLE = 3 };

struct VFPOperand {
    std::int32_t number = 0;
    std::int32_t kind = VFP_NONE;
};

class CARMVFPInstruction {
public:
    CARMVFPInstruction(const VFPOperand& op1, const VFPOperand& op2, const VFPOperand& op3)
        : m_op1(op1), m_op2(op2), m_op3(op3)
    {}
    virtual ~CARMVFPInstruction() = default;
    virtual void Encode() = 0;

    // Encodes and returns the word, least significant byte first.
    std::vector<std::uint8_t> Generate();
    std::uint32_t GetWord() const { return m_word; }
    // Program errors reported by the last Encode (operands of the wrong kind or out of range).
    int GetErrorCount() const { return m_errors; }

protected:
    // Layout slots of the VFP encodings.
    enum Slot { None, Sd, Sn, Sm, Dd, Dn, Dm, Rd, Rn };
    // Checks the operands against the expected kinds and ORs them into the base word at their slots.
    void EncodeFields(std::uint32_t base, const Slot slots[3]);

    VFPOperand m_op1, m_op2, m_op3;
    std::uint32_t m_word = 0;
    int m_errors = 0;
};

class CARMVFPInstructionFactory {
public:
#define QE_VFP_CLASS(NAME)                                                                                             \
    class CARMVFPInstruction##NAME : public CARMVFPInstruction {                                                       \
    public:                                                                                                            \
        using CARMVFPInstruction::CARMVFPInstruction;                                                                  \
        void Encode() override;                                                                                        \
    };
    QE_VFP_CLASS(FMSR)
    QE_VFP_CLASS(FMRS)
    QE_VFP_CLASS(FMDRR)
    QE_VFP_CLASS(FMRRD)
    QE_VFP_CLASS(FADDS)
    QE_VFP_CLASS(FADDD)
    QE_VFP_CLASS(FSUBS)
    QE_VFP_CLASS(FSUBD)
    QE_VFP_CLASS(FMULS)
    QE_VFP_CLASS(FMULD)
    QE_VFP_CLASS(FDIVS)
    QE_VFP_CLASS(FDIVD)
    QE_VFP_CLASS(FCMPS)
    QE_VFP_CLASS(FCMPD)
    QE_VFP_CLASS(FMSTAT)
    QE_VFP_CLASS(FTOSIS)
    QE_VFP_CLASS(FTOSID)
    QE_VFP_CLASS(FTOUIS)
    QE_VFP_CLASS(FTOUID)
    QE_VFP_CLASS(FSITOS)
    QE_VFP_CLASS(FSITOD)
    QE_VFP_CLASS(FUITOS)
    QE_VFP_CLASS(FUITOD)
    QE_VFP_CLASS(FCVTSD)
    QE_VFP_CLASS(FCVTDS)
    QE_VFP_CLASS(FLDS)
    QE_VFP_CLASS(FSTS)
    QE_VFP_CLASS(FCPYS)
#undef QE_VFP_CLASS

    // The encoder of the mnemonic (compared without regard to case) with its operands, or null.
    static std::shared_ptr<CARMVFPInstruction> Create(const std::wstring& mnemonic, const VFPOperand& op1,
                                                      const VFPOperand& op2, const VFPOperand& op3);
    static bool IsVFPMnemonic(const std::wstring& mnemonic);
};

// Recognises VFP lines ("fadds s0, s1, s2", "flds s2, [sp]") and returns their encoder, or null for a
// line that is not a VFP instruction (it goes on to the ARM parser).
class CARMVFPAsmParser {
public:
    static std::shared_ptr<CARMVFPInstruction> Recognize(const std::wstring& line);
};

} // namespace arm
