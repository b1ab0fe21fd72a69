/*
 * Converts an edit field to and from the child elements of one XML node and rewrites its PLC names
 * for use in a template. Saving first puts defaults into empty members, so it changes the object
 * as well as the document. SerializeXML and ParseXML have to agree on the child names and on
 * s_version, which is shared by the whole class and must be set before either runs. Two static
 * tests recognise a wrapped display format and strip the wrapper.
 */
#include "QeHmiModel/PageCodeEdit.h"

#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeEdit::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_variable, L"*");
    Default(m_minimum, L"*");
    Default(m_maximum, L"*");
    Default(m_refresh, L"FALSE");
    Default(m_visible, L"TRUE");
    Default(m_select, L"TRUE");
    Default(m_align, L"Right");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendText(element, L"FONT", m_font);
    AppendColour(element, L"COLOR", m_textColour);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendColour(element, L"SELBCK", m_selBackColour);
    AppendColour(element, L"SELCOL", m_selTextColour);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendGeometry(element, *this);
    AppendInt(element, L"NUMCHAR", m_numChars);
    AppendInt(element, L"ORDER", m_tabOrder);
    AppendText(element, L"FORMAT", m_format);
    AppendText(element, L"ALIGN", m_align);
    AppendText(element, L"ACCESS", m_access);
    AppendText(element, L"DESC", m_description);
    AppendInt(element, L"ZORDER", m_zOrder);
    pugi::xml_node variable = qe::xml::AppendElement(element, L"VAR", m_variable);
    qe::xml::SetAttribute(variable, L"type", m_dataType);
    AppendText(element, L"TYPE", m_dataType);
    AppendText(element, L"REFRESH", m_refresh);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"SELECT", m_select);
    AppendText(element, L"LABEL", m_label);
    if (s_version >= 1) {
        AppendText(element, L"VARMIN", m_minimum);
        AppendText(element, L"VARMAX", m_maximum);
    }
    WriteEvents(doc, element, *this);
}

bool CPageCodeEdit::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_font = Text(children, L"FONT");
    m_textColour = Colour(*this, children, L"COLOR");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    m_selBackColour = Colour(*this, children, L"SELBCK");
    m_selTextColour = Colour(*this, children, L"SELCOL");
    m_style = Text(children, L"STYLE");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_borderWidth = Short(children, L"BORDPTS");
    ReadGeometry(children, *this);
    m_numChars = Int(children, L"NUMCHAR");
    m_tabOrder = Int(children, L"ORDER");
    m_format = Text(children, L"FORMAT");
    m_align = Text(children, L"ALIGN");
    m_access = Text(children, L"ACCESS");
    m_description = Text(children, L"DESC");
    m_zOrder = Int(children, L"ZORDER");
    // The reads around this one assign their member in any case; here a missing element leaves a
    // fresh object with its initial "*" and "UNDEF".
    if (pugi::xml_node variable = children.Find(L"VAR")) {
        m_variable = qe::xml::QuickText(variable);
        m_dataType = qe::xml::QuickAttribute(variable, "type");
    }
    m_refresh = Text(children, L"REFRESH");
    m_visible = Text(children, L"VISIBLE");
    m_select = Text(children, L"SELECT");
    m_label = Text(children, L"LABEL");
    // Same condition as in SerializeXML: below version 1 a fresh object keeps "*" for both limits.
    if (s_version >= 1) {
        m_minimum = Text(children, L"VARMIN");
        m_maximum = Text(children, L"VARMAX");
    }
    return ReadEvents(doc, children, *this);
}

void CPageCodeEdit::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_maximum, module, true);
    TemplateVar(m_minimum, module, true);
    TemplateVar(m_variable, module, false);
    // Has to follow the call above, since that call is what can empty the name.
    if (m_variable.empty())
        m_dataType.clear();
    TemplateVar(m_refresh, module, true);
    TemplateVar(m_visible, module, true);
    TemplateVar(m_select, module, true);
    TransformEvents(*this, module);
}

bool CPageCodeEdit::IsCustomFormat(const std::wstring& format, std::wstring& name)
{
    // "CF:Temp" gives "Temp"; "CF:" alone is refused, so a true result never comes with an empty
    // name. On false the output stays as it was.
    if (format.size() <= 3 || format.compare(0, 3, L"CF:") != 0)
        return false;
    name = format.substr(3);
    return true;
}

bool CPageCodeEdit::IsMetricFormat(const std::wstring& format, std::wstring& inner)
{
    // The minimum of 5 keeps "[%" and "]um" from overlapping and is tested first, because size() -
    // 3 would wrap around on a shorter text.
    if (format.size() < 5 || format.compare(0, 2, L"[%") != 0 || format.compare(format.size() - 3, 3, L"]um") != 0)
        return false;
    // "[%6.2f]um" has 9 characters: 9 - 4 = 5 of them from index 1 give "%6.2f".
    inner = format.substr(1, format.size() - 4);
    return true;
}
