/*
 * Converts an image to and from XML and rewrites its variables for use in a template. Saving puts
 * defaults into empty members, but the two movements are only replaced in the output, so the
 * object keeps a constant that the file does not show.
 */
#include "QeHmiModel/PageCodeImage.h"

#include "QeBase/XmlNode.h"
#include "QeTranslator/PPlcConst.h"

using namespace qe::hmi::ctrl;

namespace {

std::wstring MovementWritten(const std::wstring& movement)
{
    // "PosX" is written as it stands, while "12" and an empty text both become "*".
    return movement.empty() || CPPlcConst::IsNumericConst(movement) ? std::wstring(L"*") : movement;
}

} // namespace

void CPageCodeImage::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    Default(m_name, L"NoName");
    Default(m_visible, L"TRUE");
    Default(m_bitmap, L"*");
    Default(m_backImage, L"*");
    Default(m_position, L"Docking");
    qe::xml::SetAttribute(element, L"name", m_name);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendGeometry(element, *this);
    AppendText(element, L"BMP", m_bitmap);
    AppendText(element, L"BCKIMG", m_backImage);
    AppendText(element, L"VISIBLE", m_visible);
    AppendText(element, L"POS", m_position);
    AppendText(element, L"MOVX", MovementWritten(m_moveX));
    AppendText(element, L"MOVY", MovementWritten(m_moveY));
    AppendInt(element, L"ZORDER", m_zOrder);
}

bool CPageCodeImage::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    ReadGeometry(children, *this);
    // After loading, an unused movement is the text "*" rather than empty; a further save writes
    // "*" again.
    m_moveX = Text(children, L"MOVX");
    m_moveY = Text(children, L"MOVY");
    m_bitmap = Text(children, L"BMP");
    m_backImage = Text(children, L"BCKIMG");
    m_style = Text(children, L"STYLE");
    m_position = Text(children, L"POS");
    m_borderWidth = Short(children, L"BORDPTS");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_visible = Text(children, L"VISIBLE");
    m_zOrder = Int(children, L"ZORDER");
    return true;
}

void CPageCodeImage::TransformInTemplate(CPagePlcModule* module)
{
    // The bitmap names are left out because they name resources, not PLC variables.
    TemplateVar(m_moveX, module, true);
    TemplateVar(m_moveY, module, true);
    TemplateVar(m_visible, module, true);
}
