#pragma once
// The project's colour tables: sets of 32-bit colours whose order is the one the colour pickers show and
// the palette file lists. The order is that of a hash table of 17 buckets: the buckets from 0 to 16, and
// in a bucket the most recently inserted colour first; a colour inserted again keeps its place. Older
// palette files were written in this order, so it is kept exactly.
#include <array>
#include <cstdint>
#include <vector>

class CColourTable {
public:
    static constexpr unsigned BucketCount = 17;

    // The bucket of a colour: the colour as a signed number through the minimal-standard step
    // 16807 * (k mod 127773) - 2836 * (k div 127773) (division toward zero, plus 2^31 - 1 when negative),
    // then modulo 17.
    static unsigned BucketOf(std::uint32_t colour)
    {
        const std::int64_t k = static_cast<std::int32_t>(colour);
        std::int64_t h = 16807 * (k % 127773) - 2836 * (k / 127773);
        if (h < 0)
            h += 2147483647;
        return static_cast<unsigned>(static_cast<std::uint32_t>(h) % BucketCount);
    }

    // False when the colour was there already.
    bool Insert(std::uint32_t colour)
    {
        if (Contains(colour))
            return false;
        std::vector<std::uint32_t>& bucket = m_buckets[BucketOf(colour)];
        bucket.insert(bucket.begin(), colour);
        ++m_count;
        return true;
    }
    bool Contains(std::uint32_t colour) const
    {
        for (std::uint32_t c : m_buckets[BucketOf(colour)])
            if (c == colour)
                return true;
        return false;
    }
    bool Remove(std::uint32_t colour)
    {
        std::vector<std::uint32_t>& bucket = m_buckets[BucketOf(colour)];
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
            if (*it == colour) {
                bucket.erase(it);
                --m_count;
                return true;
            }
        return false;
    }
    void Clear()
    {
        for (auto& bucket : m_buckets)
            bucket.clear();
        m_count = 0;
    }
    std::size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The colours in table order.
    std::vector<std::uint32_t> Colours() const
    {
        std::vector<std::uint32_t> all;
        all.reserve(m_count);
        for (const auto& bucket : m_buckets)
            all.insert(all.end(), bucket.begin(), bucket.end());
        return all;
    }

private:
    std::array<std::vector<std::uint32_t>, BucketCount> m_buckets;
    std::size_t m_count = 0;
};
