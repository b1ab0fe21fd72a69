#include "QeTranslator/st/StTree.h"

namespace st {
namespace {
constexpr std::size_t kBlockSize = 64 * 1024; // nodes are far smaller
}

void* CStArena::Allocate(std::size_t size, std::size_t align)
{
    std::size_t offset = (m_offset + align - 1) & ~(align - 1);
    if (m_inUse == 0 || offset + size > kBlockSize) {
        // Blocks are kept over Clear, so a parser that runs many bodies allocates only for its largest.
        if (m_inUse == m_blocks.size())
            m_blocks.push_back(std::make_unique<std::byte[]>(kBlockSize));
        ++m_inUse;
        offset = 0;
    }
    void* place = m_blocks[m_inUse - 1].get() + offset;
    m_offset = offset + size;
    m_used += size;
    return place;
}

void CStArena::Clear()
{
    m_inUse = 0;
    m_offset = 0;
    m_used = 0;
}

} // namespace st
