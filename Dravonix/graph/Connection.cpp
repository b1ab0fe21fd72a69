#include "Dravonix/graph/Connection.h"

#include "Dravonix/graph/GraphPin.h"

namespace {
// A pin end that still names the wire forgets it, so that no pin keeps a freed wire.
void ReleasePinEnd(CGraphObj* end, CConnection* wire)
{
    if (end && end->GetType() == FBDOBJ_PIN) {
        auto* pin = static_cast<CGraphPin*>(end);
        if (pin->GetConnection() == wire)
            pin->SetConnection(nullptr);
    }
}

} // namespace

CConnection::CConnection()
{
    m_type = FBDOBJ_CONNECTION;
}

CConnection::~CConnection()
{
    ReleasePinEnd(m_first, this);
    ReleasePinEnd(m_second, this);
}

void CConnection::Validate()
{
    SetError(IsDangling());
}

std::wstring CConnection::GetIdentity()
{
    return L"C:" + std::to_wstring(m_number);
}

bool CConnection::ToPlcObject(CPlcGraphElement* element)
{
    return element != nullptr;
}
bool CConnection::ToSfcObject(CPlcGraphElement* element)
{
    return element != nullptr;
}

CCrossConnection::CCrossConnection()
{
    m_type = FBDOBJ_CROSS;
}
CCrossConnection::~CCrossConnection() = default;

std::wstring CCrossConnection::GetIdentity()
{
    return L"I:" + std::to_wstring(m_number);
}

bool CCrossConnection::ToPlcObject(CPlcGraphElement* element)
{
    return element != nullptr;
}
bool CCrossConnection::ToSfcObject(CPlcGraphElement*)
{
    return false;
}
