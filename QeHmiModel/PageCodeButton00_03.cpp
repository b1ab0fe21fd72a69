#include "QeHmiModel/PageCodeButton00_03.h"

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeButton00_03::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_visible, L"TRUE");
    Default(m_transparent, L"FALSE");
    Default(m_press, L"*");
    Default(m_select, L"*");
    Default(m_type, L"Normal");
    const int version = GetVersion();
    qe::xml::SetAttribute(element, L"version", std::int32_t(version));
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendText(element, L"FONT", m_font);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"COLOR", m_colour);
    AppendColour(element, L"SELCOL", m_selColour);
    AppendColour(element, L"SELBORDCOL", m_selBorderColour);
    AppendGeometry(element, *this);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"TRANSP", m_transparent);
    AppendText(element, L"SELECT", m_select);
    AppendText(element, L"PRESS", m_press);
    AppendText(element, L"TEXT", m_text);
    AppendText(element, L"ALIGN", m_align);
    AppendText(element, L"TYPE", m_type);
    AppendText(element, L"DESC", m_description);
    AppendInt(element, L"ZORDER", m_zOrder);
    if (version >= 1) {
        AppendInt(element, L"ORDER", m_tabOrder);
        AppendText(element, L"SELTEXT", m_selText);
    }
    WriteEventsAndAction(doc, element);
}

bool CPageCodeButton00_03::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    m_name = qe::xml::GetAttribute(element, L"name");
    m_font = Text(element, L"FONT");
    m_borderWidth = Short(element, L"BORDPTS");
    m_style = Text(element, L"STYLE");
    if (m_style != L"Flat" && m_style != L"Raised" && m_style != L"Sunken")
        m_style = L"Raised";
    m_borderColour = Colour(*this, element, L"BORDCOL");
    m_colour = Colour(*this, element, L"COLOR");
    m_selBorderColour = Colour(*this, element, L"SELBORDCOL");
    m_selColour = Colour(*this, element, L"SELCOL");
    ReadGeometry(element, *this);
    m_tabOrder = Int(element, L"ORDER");
    m_description = Text(element, L"DESC");
    m_type = Text(element, L"TYPE");
    Default(m_type, L"Normal");
    m_visible = Text(element, L"VISIBLE");
    m_transparent = Text(element, L"TRANSP");
    m_select = Text(element, L"SELECT");
    m_press = Text(element, L"PRESS");
    m_text = ReadTextOrBitmap(element, L"TEXT", L"BMP");
    m_align = Text(element, L"ALIGN");
    m_zOrder = Int(element, L"ZORDER");
    if (GetVersion() >= 1)
        m_selText = ReadTextOrBitmap(element, L"SELTEXT", L"SELBMP");
    return ReadEventsAndAction(doc, element);
}

void CPageCodeButton00_03::TransformInTemplate(CPagePlcModule* module)
{
    CPageCodeButton::TransformInTemplate(module);
    TemplateVar(m_transparent, module, true);
}

CPageCodeObj* CPageCodeButton00_03::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeButton00_03;
    if (!copy) {
        ProgramError("PageCodeButton00_03", 43);
        return nullptr;
    }
    *copy = *this;
    return copy;
}

void CPageCodeButton00_03::SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool)
{
    CPageCodeButton::SetColors(textColour, faceColour, false);
}

void CPageCodeButton00_03::SetStyle(bool on)
{
    m_style = L"Flat";
    m_select = on ? L"On press" : L"FALSE";
}
