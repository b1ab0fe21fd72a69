/*
 * Turns the current line into one 32-bit ARM word and appends it to the code buffer, least
 * significant byte first. GenerateCode goes through the line cache to AssembleUncached, where the
 * VFP recognizer gets the line first if VFP is on, and a line it does not take goes on to the
 * parser and the encoder. The two listing methods read the four bytes back from the buffer at pos,
 * so they need the word to be appended already.
 */
#include "QeArmBackend/asm/ARM32Assembler.h"

#include "QeArmBackend/asm/ARMVFPInstructionFactory.h"
#include "QeArmBackend/asm/ListLine.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/AsmInstructionData.h"

CARM32Assembler::CARM32Assembler() : CAssembler(L"ARM32", 1024), m_parser(std::make_unique<CARMAsmParser>(this)) {}

CARM32Assembler::~CARM32Assembler() = default;

int CARM32Assembler::GenerateCode(bool& codeFlag)
{
    return m_cache.Through(*this, codeFlag, [this](bool& flag) { return AssembleUncached(flag); });
}

int CARM32Assembler::AssembleUncached(bool& codeFlag)
{
    if (m_useVfp) {
        // A recognized line ends in this block with 4 or 0 and does not fall through to the ARM
        // parser.
        if (auto vfp = arm::CARMVFPAsmParser::Recognize(GetCurrentLine())) {
            const std::vector<std::uint8_t> bytes = vfp->Generate();
            // Operands of the wrong kind were reported while encoding; their word is not written.
            if (bytes.size() != 4 || vfp->GetErrorCount() != 0) {
                if (bytes.size() != 4)
                    ProgramError(__FILE__, __LINE__, L"VFP instruction is not 4 bytes: " + GetCurrentLine());
                return 0;
            }
            AppendBytes(bytes.data(), 4);
            return 4;
        }
    }
    if (!m_parser->ParseLine(GetCurrentLine().c_str()))
        return CARM32Encoder::ResultNoParse;
    std::uint32_t word = 0;
    bool flag = codeFlag;
    const int result = m_encoder.Encode(m_parser->GetParsedLine(), word, &flag);
    if (result != 4)
        return result;
    codeFlag = flag;
    // The shifts fix the byte order whatever the host: 0xe3a00001 is appended as 01 00 a0 e3.
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    AppendBytes(bytes, 4);
    return 4;
}

void CARM32Assembler::WriteAsmList(int size, int pos)
{
    if (!IsListingActive() || size != 4)
        return;
    const unsigned char* b = GetCodeBuffer() + pos;
    // The top byte is widened before its shift: as an int, 0xe3 << 24 would run into the sign bit.
    const unsigned word = b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24;
    std::wstring& text = m_listLine;
    arm::ListLineStart(text, GetAddr());
    arm::AppendHex(text, word, 8);
    arm::ListLineEnd(text, GetCurrentLine(), GetComment());
    GetListingString().Write(text);
    if (!GetComment().empty())
        ClearComment();
}

void CARM32Assembler::WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data)
{
    if (data == nullptr || size != 4)
        return;
    // The word most significant byte first: the fast listing reads it back as the instruction word.
    const unsigned char* b = GetCodeBuffer() + pos;
    for (int i = 3; i >= 0; --i)
        data->AddByte(b[i]);
}
