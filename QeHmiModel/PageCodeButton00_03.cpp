/*
 * Reads, writes and restyles the older button layout on top of the shared button base. Reading
 * runs the common part first, because the style check works on the value it loaded. The static
 * button version, and not the element's own "version" attribute, decides whether the selected text
 * is read or written.
 */
#include "QeHmiModel/PageCodeButton00_03.h"

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"

using namespace qe::hmi::ctrl;

void CPageCodeButton00_03::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    // The other defaults are filled in by WriteHead, so just the field this layout adds is handled
    // here.
    Default(m_transparent, L"FALSE");
    WriteHead(element);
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
    // At version 0 the element carries neither the tab order nor the selected text.
    if (GetVersion() >= 1) {
        AppendInt(element, L"ORDER", m_tabOrder);
        AppendText(element, L"SELTEXT", m_selText);
    }
    WriteEventsAndAction(doc, element);
}

bool CPageCodeButton00_03::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    ReadCommon(element);
    if (m_style != L"Flat" && m_style != L"Raised" && m_style != L"Sunken")
        m_style = L"Raised";
    m_transparent = Text(children, L"TRANSP");
    m_text = ReadTextOrBitmap(element, L"TEXT", L"BMP");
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
    // Text 1 on face 0 thus gives a selected face of 1 with a selected border, and so a selected
    // text, of 0.
    CPageCodeButton::SetColors(textColour, faceColour, false);
}

void CPageCodeButton00_03::SetStyle(bool on)
{
    m_style = L"Flat";
    m_select = on ? L"On press" : L"FALSE";
}
