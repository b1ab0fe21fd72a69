#include "QeHmiModel/PageCodeButton04.h"

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"

using namespace qe::hmi::ctrl;

void CPageCodeButton04::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_visible, L"TRUE");
    Default(m_press, L"*");
    Default(m_select, L"*");
    Default(m_type, L"Normal");
    qe::xml::SetAttribute(element, L"version", std::int32_t(GetVersion()));
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendText(element, L"FONT", m_font);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"COLOR", m_colour);
    AppendColour(element, L"SELCOL", m_selColour);
    AppendColour(element, L"SELBORDCOL", m_selBorderColour);
    AppendColour(element, L"TXTCOL", m_textColour);
    AppendColour(element, L"SELTXTCOL", m_selTextColour);
    AppendGeometry(element, *this);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"SELECT", m_select);
    AppendText(element, L"PRESS", m_press);
    AppendText(element, L"TEXT", m_text);
    AppendText(element, L"ALIGN", m_align);
    AppendText(element, L"IMGALIGN", m_imageAlign);
    AppendText(element, L"TYPE", m_type);
    AppendText(element, L"DESC", m_description);
    AppendInt(element, L"ZORDER", m_zOrder);
    AppendInt(element, L"ORDER", m_tabOrder);
    AppendText(element, L"SELTEXT", m_selText);
    AppendText(element, L"BMP", m_bitmap);
    AppendText(element, L"SELBMP", m_selBitmap);
    WriteEventsAndAction(doc, element);
}

void CPageCodeButton04::ReadTextAndBitmap(pugi::xml_node element, int elementVersion, const wchar_t* textName,
                                          const wchar_t* bitmapName, std::wstring& text, std::wstring& bitmap)
{
    if (elementVersion >= 4 || Has(element, bitmapName)) {
        text = Text(element, textName);
        bitmap = Text(element, bitmapName);
    } else {
        std::wstring read = Text(element, textName);
        if (read.compare(0, 3, L"Bmp") == 0) {
            bitmap = read;
            text.clear();
        } else {
            text = read;
            bitmap.clear();
        }
    }
    if (CPageCode::GetVersion() == 0)
        text = UnquoteOldText(text);
}

bool CPageCodeButton04::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const int v = qe::xml::GetAttributeInt(element, L"version", 0);
    m_name = qe::xml::GetAttribute(element, L"name");
    m_font = Text(element, L"FONT");
    m_borderWidth = Short(element, L"BORDPTS");
    m_style = Text(element, L"STYLE");
    m_borderColour = Colour(*this, element, L"BORDCOL");
    m_textColour = v >= 4 || Has(element, L"TXTCOL") ? Colour(*this, element, L"TXTCOL") : m_borderColour;
    m_colour = Colour(*this, element, L"COLOR");
    m_selBorderColour = Colour(*this, element, L"SELBORDCOL");
    if (v >= 4)
        m_selTextColour = Colour(*this, element, L"SELTXTCOL");
    else if (Has(element, L"SELTXTCOL"))
        // Older elements hold the colour word itself, whatever the file version.
        m_selTextColour = std::uint32_t(Int(element, L"SELTXTCOL"));
    else
        m_selTextColour = m_selBorderColour;
    m_selColour = Colour(*this, element, L"SELCOL");
    ReadGeometry(element, *this);
    m_tabOrder = Int(element, L"ORDER");
    m_description = Text(element, L"DESC");
    m_type = Text(element, L"TYPE");
    Default(m_type, L"Normal");
    m_visible = Text(element, L"VISIBLE");
    m_select = Text(element, L"SELECT");
    m_press = Text(element, L"PRESS");
    ReadTextAndBitmap(element, v, L"TEXT", L"BMP", m_text, m_bitmap);
    m_align = Text(element, L"ALIGN");
    m_imageAlign = v >= 4 || Has(element, L"IMGALIGN") ? Text(element, L"IMGALIGN") : m_align;
    m_zOrder = Int(element, L"ZORDER");
    ReadTextAndBitmap(element, v, L"SELTEXT", L"SELBMP", m_selText, m_selBitmap);
    return ReadEventsAndAction(doc, element);
}

CPageCodeObj* CPageCodeButton04::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeButton04;
    if (!copy) {
        ProgramError("PageCodeButton04", 39);
        return nullptr;
    }
    *copy = *this;
    return copy;
}

void CPageCodeButton04::SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep)
{
    CPageCodeButton::SetColors(textColour, faceColour, keep);
    m_textColour = textColour;
    m_selTextColour = keep ? textColour : faceColour;
}

void CPageCodeButton04::SetStyle(bool on)
{
    m_style = on ? L"3D" : L"Flat";
    m_select = on ? L"On press" : L"FALSE";
}
