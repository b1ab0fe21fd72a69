#pragma once
// The assembler of the Thumb-2 code generator: turns each emitted line into one or two halfwords (an IT
// halfword in front of a conditional move) and lists them.
#include <memory>

#include "QeArmBackend/asm/ARMAsmParser.h"
#include "QeArmBackend/asm/LineCache.h"
#include "QeArmBackend/asm/Thumb2Encoder.h"
#include "QeEmitter/Assembler.h"

class CARMThumb2Assembler : public CAssembler {
public:
    CARMThumb2Assembler();
    ~CARMThumb2Assembler() override;

    // Bytes appended (2 or 4), or -1 the line does not parse, -3 unknown mnemonic, -4 no row takes the
    // operands, 0 after an internal error.
    int GenerateCode(bool& codeFlag) override;
    // "%08X  " address, "%04X     \t\t" or "%04X %04X\t\t", then the line and its pending comment.
    void WriteAsmList(int size, int pos) override;
    // The fast listing of a source line is not kept by this framework yet: nothing to hand over.
    void WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data) override;

    static bool IsModifiedImmediateConstant(int value) { return CThumb2Encoder::IsModifiedImmediateConstant(value); }
    static bool GetModifiedImmediateConstant(int value, unsigned long& field)
    {
        return CThumb2Encoder::GetModifiedImmediateConstant(value, field);
    }

    CARMAsmParser& GetParser() { return *m_parser; }

private:
    std::unique_ptr<CARMAsmParser> m_parser;
    CThumb2Encoder m_encoder;
    arm::CLineCache m_cache;
    int AssembleUncached(bool& codeFlag);
    std::wstring m_listLine; // the listing line being built, its room kept for the next
};
