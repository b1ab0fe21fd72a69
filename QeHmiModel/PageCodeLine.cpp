/*
 * Stores a line as two end points and reads it back without changing or ordering them, so its
 * direction survives a save and load.
 */
#include "QeHmiModel/PageCodeLine.h"

#include <algorithm>

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeLine::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendInt(element, L"XPOS", m_x);
    AppendInt(element, L"YPOS", m_y);
    AppendInt(element, L"XPOS2", m_x2);
    AppendInt(element, L"YPOS2", m_y2);
    AppendInt(element, L"ZORDER", m_zOrder);
}

bool CPageCodeLine::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_x = Int(children, L"XPOS");
    m_y = Int(children, L"YPOS");
    m_x2 = Int(children, L"XPOS2");
    m_y2 = Int(children, L"YPOS2");
    m_zOrder = Int(children, L"ZORDER");
    return true;
}

qe::CRect CPageCodeLine::GetObjectRect() const
{
    // The base version works from width and height, which a line does not store. A line from (50,
    // 10) to (20, 40) gives (20, 10, 50, 40); a horizontal one has equal top and bottom and still
    // covers one row.
    return qe::CRect(std::min(m_x, m_x2), std::min(m_y, m_y2), std::max(m_x, m_x2), std::max(m_y, m_y2));
}
