/*
 * Stores, loads and copies the pairing of an event name with a procedure name. Copying goes
 * through operator=, which also takes over the base fields, the owner among them, so code that
 * gives the copy to another object sets m_owner afterwards.
 */
#include "QeHmiModel/PageCodeEvent.h"

#include <new>

#include "QeBase/XmlNode.h"

CPageCodeEvent::CPageCodeEvent(const std::wstring& name, const std::wstring& code) : m_code(code)
{
    m_kind = PAGEOBJ_EVENT;
    m_name = name;
}

CPageCodeEvent::~CPageCodeEvent() = default;

void CPageCodeEvent::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    qe::xml::SetAttribute(element, L"name", m_name);
    qe::xml::SetText(element, m_code);
}

bool CPageCodeEvent::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    m_code = qe::xml::QuickText(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    return true;
}

CPageCodeObj* CPageCodeEvent::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeEvent;
    if (copy)
        *copy = *this;
    return copy;
}

bool CPageCodeEvent::CopyData(const CPageCodeObj* source)
{
    // The kind has to be checked first, as it alone justifies the static_cast below.
    if (!source || source->m_kind != PAGEOBJ_EVENT)
        return false;
    *this = *static_cast<const CPageCodeEvent*>(source);
    return true;
}

CPageCodeEvent& CPageCodeEvent::operator=(const CPageCodeEvent& source)
{
    CPageCodeObj::operator=(source);
    m_code = source.m_code;
    return *this;
}
