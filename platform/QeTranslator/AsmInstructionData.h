#pragma once
// Machine code of one source line as the assemblers emit it, kept for the fast code-generation listing.
// An assembler hands over the bytes of each instruction it encodes with AddByte, in the order in which a
// little-endian 32-bit read of the code gives them most significant first (ARM32: the word from its
// high byte down; Thumb-2: the halfwords from the last to the first, each high byte then low byte). So
// GetWord(0) of a 4-byte instruction is the word that a 32-bit load of its address reads, which is
// the form literal-pool fixups use.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace codegen {

// The bytes of an instruction as its owner holds them; valid while the instruction is unchanged.
class AsmInstructionBytes {
public:
    using value_type = unsigned char;
    using const_iterator = const unsigned char*;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    AsmInstructionBytes(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    unsigned char operator[](std::size_t i) const { return m_data[i]; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    friend bool operator==(const AsmInstructionBytes& a, const std::vector<unsigned char>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

class AsmInstructionData {
public:
    AsmInstructionData() = default;
    AsmInstructionData(unsigned long address, std::wstring text, std::wstring comment = {})
        : m_address(address), m_text(std::move(text)), m_comment(std::move(comment))
    {}

    void AddByte(unsigned char byte)
    {
        if (m_size < kInline) {
            m_inline[m_size++] = byte;
            return;
        }
        if (m_size == kInline)
            m_more.assign(m_inline, m_inline + kInline);
        m_more.push_back(byte);
        ++m_size;
    }
    AsmInstructionBytes GetBytes() const { return {Bytes(), m_size}; }
    std::size_t GetSize() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    // Four bytes from offset, the first one most significant; 0 when fewer bytes exist.
    std::uint32_t GetWord(std::size_t offset = 0) const;
    // Replaces four bytes from offset; false when they don't exist.
    bool SetWord(std::size_t offset, std::uint32_t word);
    // The bytes in hexadecimal, in the order held ("E3A000FF").
    std::wstring GetCodeText() const;
    // The same into `out`, which has room for two characters a byte (GetSize() * 2); the count written.
    std::size_t WriteCodeText(char* out) const;
    void Clear()
    {
        m_size = 0;
        m_more.clear();
    }

    // Code address of the first byte.
    unsigned long GetAddress() const { return m_address; }
    void SetAddress(unsigned long address) { m_address = address; }
    // The assembly line ("ldr r0, [pc, #+0]") and its listing comment.
    const std::wstring& GetText() const { return m_text; }
    void SetText(const std::wstring& text) { m_text = text; }
    const std::wstring& GetComment() const { return m_comment; }
    void SetComment(const std::wstring& comment) { m_comment = comment; }

private:
    // The bytes of an instruction up to this size are kept in the object itself, without an allocation of their own:
    // a large build lists hundreds of thousands of instructions.
    static constexpr std::size_t kInline = 8;
    const unsigned char* Bytes() const { return m_size <= kInline ? m_inline : m_more.data(); }
    unsigned char* Bytes() { return m_size <= kInline ? m_inline : m_more.data(); }

    unsigned long m_address = 0;
    std::wstring m_text;
    std::wstring m_comment;
    std::size_t m_size = 0;
    unsigned char m_inline[kInline] = {};
    std::vector<unsigned char> m_more; // all the bytes, once there are more than kInline
};

// The instructions of one source line, in code order. Elements keep their addresses in memory while the
// list grows, so an assembler may hold the last one added.
class AsmInstructionDataList {
public:
    AsmInstructionDataList() = default;
    AsmInstructionDataList(const AsmInstructionDataList& other);
    AsmInstructionDataList& operator=(const AsmInstructionDataList& other);
    AsmInstructionDataList(AsmInstructionDataList&&) noexcept = default;
    AsmInstructionDataList& operator=(AsmInstructionDataList&&) noexcept = default;

    // A new, empty instruction at the end.
    AsmInstructionData& Add(unsigned long address, std::wstring text, std::wstring comment = {});
    void Add(const AsmInstructionData& data) { m_items.push_back(std::make_unique<AsmInstructionData>(data)); }
    // Takes over the instructions of another list, at the end; the other list is left empty.
    void Append(AsmInstructionDataList&& other);
    // Room for `count` instructions in all.
    void Reserve(std::size_t count) { m_items.reserve(count); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    AsmInstructionData& operator[](std::size_t i) { return *m_items[i]; }
    const AsmInstructionData& operator[](std::size_t i) const { return *m_items[i]; }
    AsmInstructionData* GetLast() { return m_items.empty() ? nullptr : m_items.back().get(); }
    void Clear() { m_items.clear(); }

    // Address of the first instruction (0 when empty) and the bytes of all of them.
    unsigned long GetStartAddress() const { return m_items.empty() ? 0 : m_items.front()->GetAddress(); }
    unsigned long GetCodeSize() const;
    // The instruction whose bytes cover the address; null when none.
    AsmInstructionData* FindByAddress(unsigned long address);
    // Literal-pool fixup: the word at the address becomes newWord when it is oldWord, and the first
    // oldText of its line becomes newText. False (nothing changed) when the address is not here or
    // holds another word.
    bool PatchInstruction(unsigned long address, std::uint32_t oldWord, std::uint32_t newWord,
                          const std::wstring& oldText, const std::wstring& newText);

private:
    std::vector<std::unique_ptr<AsmInstructionData>> m_items;
};

} // namespace codegen
