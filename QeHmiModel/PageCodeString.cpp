/*
 * Converts a static text to and from its page XML element and rewrites its references for a page
 * made from a template. One control version, shared by all objects of the class, decides whether
 * the longer set of children is written and read. It must therefore be set before either step, and
 * to the same value for both. The page version is separate and affects only how the text itself is
 * read.
 */
#include "QeHmiModel/PageCodeString.h"

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageXmlForms.h"

using namespace qe::hmi::ctrl;

void CPageCodeString::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_visible, L"TRUE");
    const bool extended = s_version >= 1;
    if (extended) {
        Default(m_style, L"Flat");
        // Only an empty alignment is filled, and with "Center", while a new object starts at
        // "Left". A new text is thus written as "Left", and one read with an empty ALIGN as
        // "Center".
        Default(m_align, L"Center");
        Default(m_refresh, L"FALSE");
        Default(m_select, L"FALSE");
    }
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendText(element, L"FONT", m_font);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendColour(element, L"COLOR", m_textColour);
    // A CDATA section lets the text hold characters such as < and & without escaping them.
    qe::hmi::form::AppendCDataElement(element, L"TEXT", m_text);
    AppendGeometry(element, *this);
    AppendText(element, L"VISIBLE", m_visible);
    AppendInt(element, L"ZORDER", m_zOrder);
    if (extended) {
        AppendText(element, L"STYLE", m_style);
        AppendColour(element, L"BORDCOL", m_borderColour);
        AppendInt(element, L"BORDPTS", m_borderWidth);
        AppendColour(element, L"SELBCK", m_selBackColour);
        AppendColour(element, L"SELCOL", m_selTextColour);
        AppendInt(element, L"NUMCHAR", m_numChars);
        AppendText(element, L"ALIGN", m_align);
        AppendText(element, L"REFRESH", m_refresh);
        AppendText(element, L"SELECT", m_select);
    }
    WriteEvents(doc, element, *this);
}

bool CPageCodeString::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_font = Text(children, L"FONT");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    m_textColour = Colour(*this, children, L"COLOR");
    m_text = Text(children, L"TEXT");
    // This tests the version of the page class, not s_version, so it too must be set before the
    // text is read.
    if (CPageCode::GetVersion() == 0)
        m_text = UnquoteOldText(m_text);
    ReadGeometry(children, *this);
    m_visible = Text(children, L"VISIBLE");
    m_zOrder = Int(children, L"ZORDER");
    // At version 0 these fields are not touched: a new object keeps its defaults, and a reused one
    // keeps its earlier values.
    if (s_version >= 1) {
        m_style = Text(children, L"STYLE");
        m_borderColour = Colour(*this, children, L"BORDCOL");
        m_borderWidth = Short(children, L"BORDPTS");
        m_selBackColour = Colour(*this, children, L"SELBCK");
        m_selTextColour = Colour(*this, children, L"SELCOL");
        m_numChars = Short(children, L"NUMCHAR");
        m_align = Text(children, L"ALIGN");
        m_refresh = Text(children, L"REFRESH");
        m_select = Text(children, L"SELECT");
    }
    return ReadEvents(doc, children, *this, true);
}

void CPageCodeString::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_select, module, true);
    TemplateVar(m_visible, module, true);
    TemplateVar(m_refresh, module, true);
    TransformEvents(*this, module);
}
