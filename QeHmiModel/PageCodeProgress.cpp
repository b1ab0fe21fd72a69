/*
 * Turns a progress bar into its page XML element and back, and rewrites its references for a page
 * made from a template. Writing first fills empty fields in the object itself, so a save can
 * change what the object holds. Reading looks the children up by name and lets the events alone
 * decide the result. The template step touches only the fields, so its effect reaches the XML with
 * the next write.
 */
#include "QeHmiModel/PageCodeProgress.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeProgress::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_visible, L"TRUE");
    Default(m_variable, L"*");
    Default(m_minimum, L"0");
    Default(m_maximum, L"100");
    Default(m_refresh, L"TRUE");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendColour(element, L"COLOR", m_colour);
    AppendInt(element, L"ZORDER", m_zOrder);
    AppendText(element, L"DESC", m_description);
    pugi::xml_node variable = qe::xml::AppendElement(element, L"VAR", m_variable);
    qe::xml::SetAttribute(variable, L"type", m_dataType);
    AppendText(element, L"TYPE", m_dataType);
    AppendText(element, L"ORIENT", m_orientation);
    AppendGeometry(element, *this);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"REFRESH", m_refresh);
    AppendText(element, L"VARMIN", m_minimum);
    AppendText(element, L"VARMAX", m_maximum);
    WriteEvents(doc, element, *this);
}

bool CPageCodeProgress::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_style = Text(children, L"STYLE");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    m_colour = Colour(*this, children, L"COLOR");
    m_zOrder = Int(children, L"ZORDER");
    m_description = Text(children, L"DESC");
    // Without this child both fields keep what they held, so a new object stays at "*" and
    // "UNDEF". The type comes from the attribute here; the separate TYPE child that the writer
    // adds is not read back.
    if (pugi::xml_node variable = children.Find(L"VAR")) {
        m_variable = qe::xml::QuickText(variable);
        m_dataType = qe::xml::QuickAttribute(variable, "type");
    }
    m_orientation = Text(children, L"ORIENT");
    ReadGeometry(children, *this);
    m_visible = Text(children, L"VISIBLE");
    m_refresh = Text(children, L"REFRESH");
    m_minimum = Text(children, L"VARMIN");
    m_maximum = Text(children, L"VARMAX");
    // The fields are already overwritten at this point, so a false result leaves a changed object
    // behind.
    return ReadEvents(doc, children, *this);
}

void CPageCodeProgress::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_visible, module, true);
    TemplateVar(m_refresh, module, true);
    TemplateVar(m_variable, module, true);
    // An emptied variable has no type to keep. The next write then gives VAR the text "*" with an
    // empty type.
    if (m_variable.empty())
        m_dataType.clear();
    TemplateVar(m_minimum, module, true);
    TemplateVar(m_maximum, module, true);
    TransformEvents(*this, module);
}
