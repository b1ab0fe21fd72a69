#include "QeHmiModel/PageCodeRect.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeRect::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    Default(m_transparent, L"TRUE");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendColour(element, L"COLOR", m_fillColour);
    AppendGeometry(element, *this);
    AppendText(element, L"TRANSP", m_transparent);
    AppendInt(element, L"ZORDER", m_zOrder);
}

bool CPageCodeRect::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    m_name = qe::xml::QuickAttribute(element, "name");
    m_borderWidth = Short(element, L"BORDPTS");
    m_borderColour = Colour(*this, element, L"BORDCOL");
    m_fillColour = Colour(*this, element, L"COLOR");
    ReadGeometry(element, *this);
    m_transparent = Text(element, L"TRANSP");
    m_zOrder = Int(element, L"ZORDER");
    return true;
}
