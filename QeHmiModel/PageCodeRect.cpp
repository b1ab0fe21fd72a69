/*
 * Writes a rectangle to its page XML element and reads it back from the same child names, with the
 * border kept in the fields of the line it is built on.
 */
#include "QeHmiModel/PageCodeRect.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeRect::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    // A read can leave this field empty; it is filled only here, in the object itself, so a
    // rectangle not yet written may still hold the empty text.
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
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_fillColour = Colour(*this, children, L"COLOR");
    ReadGeometry(children, *this);
    m_transparent = Text(children, L"TRANSP");
    m_zOrder = Int(children, L"ZORDER");
    return true;
}
