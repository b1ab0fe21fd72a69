/*
 * Handles the newer button layout, in which text, bitmap and text colours have fields of their
 * own. Reading looks at the element's "version" to decide whether a missing child is filled from
 * an older field. ReadCommon has to run before that, since the fallbacks use the border colours
 * and the alignment it loads.
 */
#include "QeHmiModel/PageCodeButton04.h"

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"

using namespace qe::hmi::ctrl;

void CPageCodeButton04::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    WriteHead(element);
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
    // A bitmap child alone marks the element as already split, even when its version is below 4.
    if (elementVersion >= 4 || Has(element, bitmapName)) {
        text = Text(element, textName);
        bitmap = Text(element, bitmapName);
    } else {
        std::wstring read = Text(element, textName);
        // "BmpStart" becomes the bitmap and clears the text, while "Stop" stays a text and clears
        // the bitmap. The match is case-sensitive, and a text shorter than three characters never
        // matches.
        if (read.compare(0, 3, L"Bmp") == 0) {
            bitmap = read;
            text.clear();
        } else {
            text = read;
            bitmap.clear();
        }
    }
    // Tests the version of the page code, not that of the button element, and touches the text
    // alone, so a bitmap name stays as read.
    if (CPageCode::GetVersion() == 0)
        text = UnquoteOldText(text);
}

bool CPageCodeButton04::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    const int v = qe::xml::GetAttributeInt(element, L"version", 0);
    ReadCommon(element);
    // The condition groups as (v >= 4 || Has(...)) ? child : border colour.
    m_textColour = v >= 4 || Has(children, L"TXTCOL") ? Colour(*this, children, L"TXTCOL") : m_borderColour;
    if (v >= 4)
        m_selTextColour = Colour(*this, children, L"SELTXTCOL");
    else if (Has(children, L"SELTXTCOL"))
        // Older elements hold the colour word itself, whatever the file version.
        m_selTextColour = std::uint32_t(Int(children, L"SELTXTCOL"));
    else
        m_selTextColour = m_selBorderColour;
    ReadTextAndBitmap(element, v, L"TEXT", L"BMP", m_text, m_bitmap);
    m_imageAlign = v >= 4 || Has(children, L"IMGALIGN") ? Text(children, L"IMGALIGN") : m_align;
    // Split separately from the normal text, so a button can show a text at rest and a bitmap
    // while selected.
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
    // With text 1 and face 0, keep gives a selected text of 1 on face 0; without it, 0 on face 1.
    m_selTextColour = keep ? textColour : faceColour;
}

void CPageCodeButton04::SetStyle(bool on)
{
    m_style = on ? L"3D" : L"Flat";
    m_select = on ? L"On press" : L"FALSE";
}
