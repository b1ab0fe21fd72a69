/*
 * Writes a text box to its page XML element, reads it back, and rewrites its references for a page
 * made from a template. The writer fills an empty name, variable, refresh and visibility in the
 * object before it sends them out; the other fields go out as they stand. The reader stores what
 * it finds without those defaults, so an empty field stays empty until the next write.
 */
#include "QeHmiModel/PageCodeTextBox.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeTextBox::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_variable, L"*");
    // An empty refresh becomes "FALSE" here, whereas the progress bar uses "TRUE", so the two
    // lists of defaults cannot be shared.
    Default(m_refresh, L"FALSE");
    Default(m_visible, L"TRUE");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendText(element, L"FONT", m_font);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendColour(element, L"COLOR", m_textColour);
    AppendText(element, L"STYLE", m_style);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendGeometry(element, *this);
    AppendInt(element, L"NUMCHAR", m_numChars);
    AppendInt(element, L"NUMROW", m_numRows);
    AppendText(element, L"NUMROWVIS", m_rowNumbers);
    AppendText(element, L"ACCESS", m_access);
    AppendText(element, L"VAR", m_variable);
    AppendInt(element, L"ORDER", m_tabOrder);
    AppendText(element, L"REFRESH", m_refresh);
    AppendText(element, L"VISIBLE", m_visible);
    AppendInt(element, L"ZORDER", m_zOrder);
    WriteEvents(doc, element, *this);
}

bool CPageCodeTextBox::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_font = Text(children, L"FONT");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    m_textColour = Colour(*this, children, L"COLOR");
    m_style = Text(children, L"STYLE");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    ReadGeometry(children, *this);
    m_numChars = Int(children, L"NUMCHAR");
    m_numRows = Int(children, L"NUMROW");
    m_rowNumbers = Text(children, L"NUMROWVIS");
    m_access = Text(children, L"ACCESS");
    m_variable = Text(children, L"VAR");
    m_tabOrder = Int(children, L"ORDER");
    m_refresh = Text(children, L"REFRESH");
    m_visible = Text(children, L"VISIBLE");
    m_zOrder = Int(children, L"ZORDER");
    // The events are read last and alone decide the result; without the extra argument that the
    // static text passes, a missing EVENTS child makes the read fail.
    return ReadEvents(doc, children, *this);
}

void CPageCodeTextBox::TransformInTemplate(CPagePlcModule* module)
{
    // The variable is the one reference here for which a constant is not allowed; refresh and
    // visibility may hold one, such as "TRUE".
    TemplateVar(m_variable, module, false);
    TemplateVar(m_refresh, module, true);
    TemplateVar(m_visible, module, true);
    TransformEvents(*this, module);
}
