/*
 * Maps an area letter to the member that holds its base and size; the getters and SetArea share
 * this one lookup, so a new area needs a case there.
 */
#include "QeEmitter/RuntimeAddresses.h"

const CRuntimeAddresses::Area* CRuntimeAddresses::FindArea(wchar_t area) const
{
    switch (area) {
    case AreaCode:
        return &m_code;
    case AreaData:
        return &m_data;
    case AreaAux:
        return &m_aux;
    case AreaBit:
        return &m_bit;
    case AreaRetain:
        return &m_retain;
    default:
        return nullptr;
    }
}

unsigned long CRuntimeAddresses::GetAreaBase(wchar_t area) const
{
    const Area* a = FindArea(area);
    return a != nullptr ? a->base : 0;
}

unsigned long CRuntimeAddresses::GetAreaSize(wchar_t area) const
{
    const Area* a = FindArea(area);
    return a != nullptr ? a->size : 0;
}

void CRuntimeAddresses::SetArea(wchar_t area, unsigned long base, unsigned long size)
{
    // The cast is sound because FindArea points into this non-const object. An unknown letter
    // changes nothing.
    if (Area* a = const_cast<Area*>(FindArea(area))) {
        a->base = base;
        a->size = size;
    }
}
