#include "QeArmBackend/asm/ARMThumb2Assembler.h"

#include "QeArmBackend/asm/ListLine.h"

#include "QeTranslator/AsmInstructionData.h"

CARMThumb2Assembler::CARMThumb2Assembler()
    : CAssembler(L"ARMThumb2", 1024), m_parser(std::make_unique<CARMAsmParser>(this))
{}

CARMThumb2Assembler::~CARMThumb2Assembler() = default;

int CARMThumb2Assembler::GenerateCode(bool& codeFlag)
{
    return m_cache.Through(*this, codeFlag, [this](bool& flag) { return AssembleUncached(flag); });
}

int CARMThumb2Assembler::AssembleUncached(bool& codeFlag)
{
    // UAL's ".w" after the mnemonic asks for the 32-bit encoding (a branch whose target comes later
    // must not change its size when it is assembled again).
    const std::wstring& text = GetCurrentLine();
    const std::size_t start = text.find_first_not_of(L" \t");
    const std::size_t end = start == std::wstring::npos ? start : text.find_first_of(L" \t", start);
    CThumb2Encoder::RowChoice choice;
    const wchar_t* parsed = text.c_str();
    std::wstring narrowed;
    if (end != std::wstring::npos && end - start > 2 && text.compare(end - 2, 2, L".w") == 0) {
        narrowed = text.substr(0, end - 2) + text.substr(end);
        parsed = narrowed.c_str();
        choice.wideOnly = true;
    }
    if (!m_parser->ParseLine(parsed))
        return CThumb2Encoder::ResultNoParse;
    const std::wstring& mnemonic = m_parser->GetParsedLine().mnemonic;
    choice.keepFlags = mnemonic.empty() || mnemonic.back() != L's';
    std::vector<std::uint16_t> halfwords;
    const int result = m_encoder.Encode(m_parser->GetParsedLine(), halfwords, choice);
    if (result <= 0)
        return result;
    codeFlag = true;
    unsigned char bytes[8];
    int n = 0;
    for (auto h : halfwords) {
        bytes[n++] = static_cast<unsigned char>(h);
        bytes[n++] = static_cast<unsigned char>(h >> 8);
    }
    AppendBytes(bytes, n);
    return n;
}

void CARMThumb2Assembler::WriteAsmList(int size, int pos)
{
    if (!IsListingActive())
        return;
    const unsigned char* b = GetCodeBuffer() + pos;
    auto half = [&](int i) { return static_cast<unsigned>(b[2 * i] | b[2 * i + 1] << 8); };
    std::wstring& text = m_listLine;
    arm::ListLineStart(text, GetAddr());
    arm::AppendHex(text, half(0), 4);
    if (size == 2) {
        text += L"     ";
    } else {
        text += L' ';
        arm::AppendHex(text, half(1), 4);
    }
    arm::ListLineEnd(text, GetCurrentLine(), GetComment());
    GetListingString().Write(text);
    if (!GetComment().empty())
        ClearComment();
}

void CARMThumb2Assembler::WriteAsmImpl(int size, int pos, codegen::AsmInstructionData* data)
{
    if (data == nullptr || size <= 0)
        return;
    // Halfwords from the last to the first, each high byte then low byte: a 32-bit instruction then
    // reads back as the word a little-endian load of its address gives.
    const unsigned char* b = GetCodeBuffer() + pos;
    for (int h = size / 2 - 1; h >= 0; --h) {
        data->AddByte(b[2 * h + 1]);
        data->AddByte(b[2 * h]);
    }
}
