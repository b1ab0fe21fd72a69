/*
 * Writes a check box's fields into its XML element, reads them back and adapts its variable texts
 * to a template module. Writing and reading use the same child names, so a child added on one side
 * needs its counterpart on the other. Writing first replaces some empty texts in the object
 * itself, whereas reading stores what the element holds, with 0 or an empty text for a missing
 * child.
 */
#include "QeHmiModel/PageCodeCheckBox.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeCheckBox::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    // Only these five texts get a default; an empty style or access text is passed on empty.
    Default(m_name, L"NoName");
    Default(m_variable, L"*");
    Default(m_visible, L"TRUE");
    Default(m_refresh, L"TRUE");
    Default(m_select, L"TRUE");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendGeometry(element, *this);
    AppendInt(element, L"ZORDER", m_zOrder);
    AppendText(element, L"DESC", m_description);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"COLOR", m_textColour);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendColour(element, L"SELCOL", m_selTextColour);
    AppendColour(element, L"SELBCK", m_selBackColour);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendText(element, L"ACCESS", m_access);
    AppendText(element, L"VAR", m_variable);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"REFRESH", m_refresh);
    AppendText(element, L"SELECT", m_select);
    AppendInt(element, L"ORDER", m_tabOrder);
    WriteEvents(doc, element, *this);
}

bool CPageCodeCheckBox::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    ReadGeometry(children, *this);
    m_zOrder = Int(children, L"ZORDER");
    m_description = Text(children, L"DESC");
    m_style = Text(children, L"STYLE");
    m_textColour = Colour(*this, children, L"COLOR");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    m_selTextColour = Colour(*this, children, L"SELCOL");
    m_selBackColour = Colour(*this, children, L"SELBCK");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    // The field has 16 unsigned bits: a width of 70000 is kept as 65535 and one of -3 as 0.
    m_borderWidth = Short(children, L"BORDPTS");
    m_access = Text(children, L"ACCESS");
    m_variable = Text(children, L"VAR");
    m_visible = Text(children, L"VISIBLE");
    m_refresh = Text(children, L"REFRESH");
    m_select = Text(children, L"SELECT");
    m_tabOrder = Int(children, L"ORDER");
    // The events come last and alone decide the result; on false the fields above have already
    // been overwritten.
    return ReadEvents(doc, children, *this);
}

void CPageCodeCheckBox::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_variable, module, false);
    TemplateVar(m_visible, module, true);
    TemplateVar(m_refresh, module, true);
    TemplateVar(m_select, module, true);
}
