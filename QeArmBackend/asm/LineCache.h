#pragma once
// The bytes of lines assembled before. An assembly line's encoding depends on its text alone (and on the
// assembler's mode, which clears the cache), and generated code repeats its lines a great deal: pushes,
// pops, compares, returns, the same loads. Only lines that assembled cleanly are kept.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "QeEmitter/Assembler.h"

namespace arm {

class CLineCache {
public:
    CLineCache() { m_entries.reserve(4096); }

    struct Entry {
        std::uint8_t bytes[8];
        std::uint8_t size;
        bool codeFlag;
    };

    const Entry* Find(const std::wstring& line) const
    {
        const auto it = m_entries.find(line);
        return it != m_entries.end() ? &it->second : nullptr;
    }
    void Add(const std::wstring& line, const unsigned char* bytes, int size, bool codeFlag)
    {
        if (size <= 0 || size > 8)
            return;
        // Bounded: a long build of distinct lines starts over instead of growing without end.
        if (m_entries.size() >= kMaxEntries)
            m_entries.clear();
        Entry e{};
        std::memcpy(e.bytes, bytes, std::size_t(size));
        e.size = std::uint8_t(size);
        e.codeFlag = codeFlag;
        m_entries.emplace(line, e);
    }
    void Clear() { m_entries.clear(); }

    // The assembler's current line from the cache, or through assemble (bool& codeFlag) -> byte count,
    // which appends the bytes; what assembles cleanly is kept.
    template <typename Assemble> int Through(CAssembler& assembler, bool& codeFlag, Assemble assemble)
    {
        if (const Entry* hit = Find(assembler.GetCurrentLine())) {
            assembler.AppendBytes(hit->bytes, hit->size);
            codeFlag = hit->codeFlag;
            return hit->size;
        }
        const int pos = assembler.GetCodeLength();
        const int size = assemble(codeFlag);
        if (size > 0 && assembler.GetCodeLength() == pos + size)
            Add(assembler.GetCurrentLine(), assembler.GetCodeBuffer() + pos, size, codeFlag);
        return size;
    }

private:
    static constexpr std::size_t kMaxEntries = 1 << 16;
    std::unordered_map<std::wstring, Entry> m_entries;
};

} // namespace arm
