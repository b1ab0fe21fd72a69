/*
 * Holds the machine code of assembled instructions and turns it into words, hexadecimal text and
 * patched code. The list owns each instruction through a pointer of its own; PatchInstruction
 * finds the instruction at an address, compares its word by GetWord and replaces it by SetWord, so
 * both must use the same byte order.
 */
#include "QeTranslator/AsmInstructionData.h"

namespace codegen {

std::uint32_t AsmInstructionData::GetWord(std::size_t offset) const
{
    if (offset + 4 > m_size)
        return 0;
    const unsigned char* bytes = Bytes();
    std::uint32_t word = 0;
    // Bytes E3 A0 00 FF give 0xE3A000FF: each step moves the earlier bytes up by eight bits.
    for (std::size_t i = 0; i < 4; ++i)
        word = (word << 8) | bytes[offset + i];
    return word;
}

bool AsmInstructionData::SetWord(std::size_t offset, std::uint32_t word)
{
    if (offset + 4 > m_size)
        return false;
    unsigned char* bytes = Bytes();
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(word >> (24 - 8 * i));
    return true;
}

std::size_t AsmInstructionData::WriteCodeText(char* out) const
{
    static const char digits[] = "0123456789ABCDEF";
    std::size_t n = 0;
    // No terminator is written; the byte 0xE3 becomes the characters E and 3.
    for (unsigned char b : GetBytes()) {
        out[n++] = digits[b >> 4];
        out[n++] = digits[b & 15];
    }
    return n;
}

std::wstring AsmInstructionData::GetCodeText() const
{
    std::string text(m_size * 2, '\0');
    WriteCodeText(text.data());
    return std::wstring(text.begin(), text.end());
}

// The items are held by unique_ptr, so a copy needs new instructions of its own.
AsmInstructionDataList::AsmInstructionDataList(const AsmInstructionDataList& other)
{
    for (const auto& item : other.m_items)
        m_items.push_back(std::make_unique<AsmInstructionData>(*item));
}

AsmInstructionDataList& AsmInstructionDataList::operator=(const AsmInstructionDataList& other)
{
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this list as it was.
        AsmInstructionDataList copy(other);
        m_items = std::move(copy.m_items);
    }
    return *this;
}

AsmInstructionData& AsmInstructionDataList::Add(unsigned long address, std::wstring text, std::wstring comment)
{
    m_items.push_back(std::make_unique<AsmInstructionData>(address, std::move(text), std::move(comment)));
    return *m_items.back();
}

void AsmInstructionDataList::Append(AsmInstructionDataList&& other)
{
    if (m_items.empty()) {
        m_items.swap(other.m_items);
        return;
    }
    m_items.reserve(m_items.size() + other.m_items.size());
    for (auto& item : other.m_items)
        m_items.push_back(std::move(item));
    // The moved-from pointers are null and must not stay in the other list.
    other.m_items.clear();
}

unsigned long AsmInstructionDataList::GetCodeSize() const
{
    unsigned long size = 0;
    for (const auto& item : m_items)
        size += static_cast<unsigned long>(item->GetSize());
    return size;
}

AsmInstructionData* AsmInstructionDataList::FindByAddress(unsigned long address)
{
    // The end is exclusive, so an instruction without bytes covers no address.
    for (const auto& item : m_items)
        if (address >= item->GetAddress() && address < item->GetAddress() + item->GetSize())
            return item.get();
    return nullptr;
}

bool AsmInstructionDataList::PatchInstruction(unsigned long address, std::uint32_t oldWord, std::uint32_t newWord,
                                              const std::wstring& oldText, const std::wstring& newText)
{
    AsmInstructionData* data = FindByAddress(address);
    if (data == nullptr)
        return false;
    std::size_t offset = address - data->GetAddress();
    // For an 8-byte instruction at 0x100, address 0x104 gives offset 4 and its last four bytes;
    // 0x106 is refused because the word would run past the end.
    if (offset + 4 > data->GetSize() || data->GetWord(offset) != oldWord)
        return false;
    data->SetWord(offset, newWord);
    if (!oldText.empty()) {
        std::wstring text = data->GetText();
        std::size_t pos = text.find(oldText);
        if (pos != std::wstring::npos) {
            text.replace(pos, oldText.size(), newText);
            data->SetText(text);
        }
    }
    return true;
}

} // namespace codegen
