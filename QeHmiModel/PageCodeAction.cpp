/*
 * Reads, writes and copies a key action whose codes travel as attributes and whose argument is the
 * element's text. Both ways of copying end in the assignment operator, so a new field has to be
 * added there as well as to the reader and the writer. Display names are looked up on demand and
 * are not stored.
 */
#include "QeHmiModel/PageCodeAction.h"

#include <new>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/HmiInterfaces.h"

CPageCodeAction::CPageCodeAction()
{
    m_kind = PAGEOBJ_ACTION;
}

CPageCodeAction::~CPageCodeAction() = default;

void CPageCodeAction::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    qe::xml::SetText(element, m_text);
    qe::xml::SetAttribute(element, L"id", std::int32_t(m_actionId));
    qe::xml::SetAttribute(element, L"key", std::int32_t(m_keyCode));
}

bool CPageCodeAction::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    m_text = qe::xml::QuickText(element);
    m_actionId = qe::xml::QuickRequireInt(element, "id");
    m_keyCode = qe::xml::QuickRequireInt(element, "key");
    return true;
}

CPageCodeObj* CPageCodeAction::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeAction;
    if (copy)
        *copy = *this;
    return copy;
}

bool CPageCodeAction::CopyData(const CPageCodeObj* source)
{
    // The downcast below is unchecked, so the kind is tested first; null or another kind leaves
    // this object untouched.
    if (!source || source->m_kind != PAGEOBJ_ACTION)
        return false;
    *this = *static_cast<const CPageCodeAction*>(source);
    return true;
}

CPageCodeAction& CPageCodeAction::operator=(const CPageCodeAction& source)
{
    CPageCodeObj::operator=(source);
    m_keyCode = source.m_keyCode;
    m_actionId = source.m_actionId;
    m_text = source.m_text;
    // Both objects then point at the same interface, which neither deletes.
    m_actionIntf = source.m_actionIntf;
    return *this;
}

std::wstring CPageCodeAction::GetKeyString() const
{
    return m_actionIntf ? m_actionIntf->GetKeyName(m_keyCode) : std::wstring();
}

std::wstring CPageCodeAction::GetActionString() const
{
    return m_actionIntf ? m_actionIntf->GetActionName(m_actionId) : std::wstring();
}
