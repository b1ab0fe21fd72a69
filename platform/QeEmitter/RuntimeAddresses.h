#pragma once
// The memory areas of the target as one compilation sees them: where code, data, auxiliary data, bit data
// and retained data begin and how large they are.
#include <cstdint>

class CRuntimeAddresses {
public:
    // Area letters, as the relocation records name them.
    enum : wchar_t { AreaCode = L'C', AreaData = L'D', AreaAux = L'X', AreaBit = L'B', AreaRetain = L'R' };

    virtual ~CRuntimeAddresses() = default;

    // Base and size of an area by letter (0, 0 for an unknown letter).
    virtual unsigned long GetAreaBase(wchar_t area) const;
    virtual unsigned long GetAreaSize(wchar_t area) const;
    unsigned long GetAreaEnd(wchar_t area) const { return GetAreaBase(area) + GetAreaSize(area); }
    void SetArea(wchar_t area, unsigned long base, unsigned long size);

    unsigned long GetCodeBase() const { return GetAreaBase(AreaCode); }
    unsigned long GetDataBase() const { return GetAreaBase(AreaData); }
    unsigned long GetDataEnd() const { return GetAreaEnd(AreaData); }
    unsigned long GetDataAreaSize() const { return GetAreaSize(AreaData); }
    unsigned long GetAuxDataBase() const { return GetAreaBase(AreaAux); }
    unsigned long GetAuxDataSize() const { return GetAreaSize(AreaAux); }
    unsigned long GetBitDataBase() const { return GetAreaBase(AreaBit); }
    unsigned long GetBitDataSize() const { return GetAreaSize(AreaBit); }
    unsigned long GetRetainDataBase() const { return GetAreaBase(AreaRetain); }
    unsigned long GetRetainDataSize() const { return GetAreaSize(AreaRetain); }

protected:
    struct Area {
        unsigned long base = 0;
        unsigned long size = 0;
    };
    const Area* FindArea(wchar_t area) const;
    Area m_code, m_data, m_aux, m_bit, m_retain;
};
