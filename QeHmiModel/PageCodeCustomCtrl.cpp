/*
 * Writes a custom control's element and reads it back, with a numeric id beside the name as
 * attributes and the other fields as children. Reading stops with an exception on an id beyond 16
 * bits; otherwise its result is that of the events.
 */
#include "QeHmiModel/PageCodeCustomCtrl.h"

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeCustomCtrl::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_visible, L"TRUE");
    Default(m_refresh, L"FALSE");
    qe::xml::SetAttribute(element, L"name", m_name);
    qe::xml::SetAttribute(element, L"id", std::int32_t(m_id));
    AppendGeometry(element, *this);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"REFRESH", m_refresh);
    AppendInt(element, L"ZORDER", m_zOrder);
    WriteEvents(doc, element, *this);
}

bool CPageCodeCustomCtrl::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    // Read with 32 bits so that 65536 can be rejected instead of wrapping to 0. The name is read
    // first because the exception text quotes it.
    const std::uint32_t id = qe::xml::QuickRequireUInt(element, "id");
    if (id > 0xFFFF)
        throw CXmlException(L"The attribute \"id\" of \"" + m_name + L"\" is no number of 0 to 65535: " +
                            qe::xml::GetAttribute(element, L"id"));
    m_id = std::uint16_t(id);
    ReadGeometry(children, *this);
    m_visible = Text(children, L"VISIBLE");
    m_refresh = Text(children, L"REFRESH");
    m_zOrder = Int(children, L"ZORDER");
    return ReadEvents(doc, children, *this);
}
