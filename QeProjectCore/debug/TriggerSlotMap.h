#pragma once
// The words of a trigger's data block (32 words of 4 bytes behind its patch code): words 0-26 hold copies
// of the captured variables, an LREAL two consecutive ones; the last five are the patch's own: the saved
// accumulator, the execution counter, the enable byte and the two hit counters.
#include <array>
#include <cstdint>

namespace qe::debug {

class CTriggerSlotMap {
public:
    static constexpr int kWords = 32;
    static constexpr int kReserved = 5;
    static constexpr int kVariableWords = kWords - kReserved;
    static constexpr int kSavedAccumulator = kWords - 5;
    static constexpr int kExecutionCounter = kWords - 4;
    static constexpr int kEnableByte = kWords - 3;
    static constexpr int kIncrementalCounter = kWords - 2;
    static constexpr int kDecrementalCounter = kWords - 1;

    CTriggerSlotMap();
    // The first run of `count` (1 or 2) free variable words, marked used; -1 when there is none. A
    // two-word variable never shares a word in use, nor reaches into the reserved words.
    int Take(int count);
    void Free(int word, int count);
    bool IsUsed(int word) const { return word >= 0 && word < kWords && m_used[static_cast<std::size_t>(word)]; }
    // Words in use, the reserved ones included.
    int UsedWords() const;
    // Target address of word `word` of a block at `block`.
    static std::uint32_t WordAddress(std::uint32_t block, int word)
    {
        return block + 4u * static_cast<std::uint32_t>(word);
    }

private:
    std::array<bool, kWords> m_used{};
};

} // namespace qe::debug
