#pragma once
// The assembler of the ARM32 code generator: turns each emitted line into one 32-bit ARM word (VFP lines
// first through the VFP recognizer when VFP is on) and lists it.
#include <memory>

#include "QeArmBackend/asm/ARM32Encoder.h"
#include "QeArmBackend/asm/ARMAsmParser.h"
#include "QeArmBackend/asm/LineCache.h"
#include "QeEmitter/Assembler.h"

class CARM32Assembler : public CAssembler {
public:
    using ARM32InstructionTableRow = CARM32Encoder::ARM32InstructionTableRow;

    CARM32Assembler();
    ~CARM32Assembler() override;

    // Bytes appended (4), or -1 the line does not parse, -2 unknown mnemonic, -5 no row takes the
    // operands, 0 after an internal error (reported; nothing appended).
    int GenerateCode(bool& codeFlag) override;
    // "%08X  %08X\t\t" address and word, then the line and its pending comment.
    void WriteAsmList(int size, int pos) override;
    // The fast listing of a source line is not kept by this framework yet: nothing to hand over.
    void WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data) override;

    void SetUseVfpInstructions(bool on)
    {
        if (on != m_useVfp)
            m_cache.Clear();
        m_useVfp = on;
    }
    bool GetUseVfpInstructions() const { return m_useVfp; }

    CARMAsmParser& GetParser() { return *m_parser; }

private:
    std::unique_ptr<CARMAsmParser> m_parser;
    CARM32Encoder m_encoder;
    int AssembleUncached(bool& codeFlag);
    bool m_useVfp = false;
    arm::CLineCache m_cache;
    std::wstring m_listLine; // the listing line being built, its room kept for the next
};
