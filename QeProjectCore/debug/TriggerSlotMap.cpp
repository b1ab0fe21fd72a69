/*
 * Hands out the words of a trigger's data block first-fit from a table of used flags, whose
 * reserved tail is marked at construction and can be neither taken nor freed.
 */
#include "QeProjectCore/debug/TriggerSlotMap.h"

#include <algorithm>

namespace qe::debug {

CTriggerSlotMap::CTriggerSlotMap()
{
    std::fill(m_used.begin() + kVariableWords, m_used.end(), true);
}

int CTriggerSlotMap::Take(int count)
{
    if (count < 1 || count > 2)
        return -1;
    // With count 2 the last start tried is 25, so the pair 25-26 ends just before the reserved
    // words.
    for (int word = 0; word + count <= kVariableWords; ++word) {
        const auto first = m_used.begin() + word;
        if (std::none_of(first, first + count, [](bool used) { return used; })) {
            std::fill(first, first + count, true);
            return word;
        }
    }
    return -1;
}

void CTriggerSlotMap::Free(int word, int count)
{
    for (int i = word; i < word + count && i < kVariableWords; ++i)
        if (i >= 0)
            m_used[static_cast<std::size_t>(i)] = false;
}

int CTriggerSlotMap::UsedWords() const
{
    return static_cast<int>(std::count(m_used.begin(), m_used.end(), true));
}

} // namespace qe::debug
