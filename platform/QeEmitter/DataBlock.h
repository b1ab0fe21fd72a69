#pragma once
// One data block of the target (or of the application) as the compiler and the debugger see it: a value
// that can be copied freely.
#include <cstdint>

#include "QeEmitter/TargetRecords.h"

class CDataBlock {
public:
    // Classes callers ask for: inputs, outputs, everything else.
    enum : int { ClassOther = 0, ClassInput = 1, ClassOutput = 2 };

    CDataBlock() = default;
    explicit CDataBlock(const _DATABLOCKREC_EXT& record, bool fromImage = true, bool application = false)
        : m_rec(record), m_fromImage(fromImage), m_application(application)
    {}

    const _DATABLOCKREC_EXT& GetRecord() const { return m_rec; }
    // The class of a kind: 1 inputs, 2 outputs, 0 memory, handle and any other kind.
    static int ClassOfKind(int kind)
    {
        return kind == DBKIND_INPUT ? ClassInput : kind == DBKIND_OUTPUT ? ClassOutput : ClassOther;
    }
    int GetClass() const { return ClassOfKind(m_rec.kind); }
    int GetKind() const { return m_rec.kind; }
    int GetIndex() const { return m_rec.id; }
    std::uint32_t GetAddress() const { return m_rec.address; }
    std::uint32_t GetNumElems() const { return m_rec.numElems; }
    // Bytes per element (the record's signed size taken by magnitude; never 0).
    std::uint32_t GetElemSize() const
    {
        const int size = m_rec.elemSize < 0 ? -m_rec.elemSize : m_rec.elemSize;
        return size == 0 ? 1u : std::uint32_t(size);
    }
    // Counted in 64 bits: a block's element count times its element size need not fit 32.
    std::uint64_t GetSizeInBytes() const { return std::uint64_t(GetNumElems()) * GetElemSize(); }
    // The first address behind the block (2^32 for a block that ends at the top of memory).
    std::uint64_t GetEndAddress() const { return GetAddress() + GetSizeInBytes(); }
    // Its highest address (the address itself for an empty block; the top of memory for a block that
    // passes it).
    std::uint32_t GetHighestAddress() const
    {
        if (GetSizeInBytes() == 0)
            return GetAddress();
        return GetEndAddress() > 0xFFFFFFFFull ? 0xFFFFFFFFu : std::uint32_t(GetEndAddress() - 1);
    }
    bool CanRead() const { return (m_rec.access & DBACCESS_READ) != 0; }
    bool CanWrite() const { return (m_rec.access & DBACCESS_WRITE) != 0; }
    bool IsRetained() const { return (m_rec.flags & DBFLAG_RETAINED) != 0; }
    bool IsProcessImage() const { return m_rec.img != 0; }
    // Variables in a handle block are reached through firmware routines, not by address.
    bool IsHandleBlock() const { return m_rec.kind == DBKIND_HANDLE; }
    // The block came with the target's image (not made by the build).
    bool IsFromImage() const { return m_fromImage; }
    // The application declares the block itself (a project data block, not one of the target).
    bool IsApplicationDataBlock() const { return m_application; }

    bool operator==(const CDataBlock& other) const
    {
        return m_fromImage == other.m_fromImage && m_application == other.m_application &&
               m_rec.img == other.m_rec.img && m_rec.kind == other.m_rec.kind && m_rec.id == other.m_rec.id &&
               m_rec.address == other.m_rec.address && m_rec.numElems == other.m_rec.numElems &&
               m_rec.elemSize == other.m_rec.elemSize && m_rec.access == other.m_rec.access &&
               m_rec.flags == other.m_rec.flags;
    }

private:
    _DATABLOCKREC_EXT m_rec{};
    bool m_fromImage = true;
    bool m_application = false;
};
