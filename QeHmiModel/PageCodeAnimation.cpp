/*
 * Moves an animation between its fields and its XML element and adapts it for a template. Writing
 * first puts placeholders into empty strings, which changes the object itself and not only the
 * output. Reading ends with the events, and their result is the result of the whole read.
 */
#include "QeHmiModel/PageCodeAnimation.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeAnimation::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_variable, L"*");
    Default(m_visible, L"TRUE");
    Default(m_imageList, L"*");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendGeometry(element, *this);
    AppendText(element, L"IMAGE_LIST", m_imageList);
    AppendText(element, L"DESC", m_description);
    AppendInt(element, L"ZORDER", m_zOrder);
    pugi::xml_node select = qe::xml::AppendElement(element, L"SELECT", m_variable);
    qe::xml::SetAttribute(select, L"type", m_dataType);
    AppendText(element, L"VISIBLE", m_visible);
    WriteEvents(doc, element, *this);
}

bool CPageCodeAnimation::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_style = Text(children, L"STYLE");
    ReadGeometry(children, *this);
    m_imageList = Text(children, L"IMAGE_LIST");
    m_zOrder = Int(children, L"ZORDER");
    m_description = Text(children, L"DESC");
    // A fresh object that meets no such element therefore stays at "*" with the type "UNDEF".
    if (pugi::xml_node select = children.Find(L"SELECT")) {
        m_variable = qe::xml::QuickText(select);
        m_dataType = qe::xml::QuickAttribute(select, "type");
    }
    m_visible = Text(children, L"VISIBLE");
    return ReadEvents(doc, children, *this);
}

void CPageCodeAnimation::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_variable, module, true);
    // The type describes the variable and goes with it; a later write turns the empty variable
    // into "*" but leaves the type empty.
    if (m_variable.empty())
        m_dataType.clear();
    // Dropped whatever the module holds; the next write stores "*".
    m_imageList.clear();
    TemplateVar(m_visible, module, true);
    TransformEvents(*this, module);
}
