/*
 * Implements what both button layouts share: common XML children, selection colours, the template
 * step and the ownership of one action. The derived classes open an element with WriteHead or
 * ReadCommon and close it with WriteEventsAndAction or ReadEventsAndAction. Both the reader and
 * assignment free the old action before they install another and set its owner to this button.
 */
#include "QeHmiModel/PageCodeButtonBase.h"

#include <new>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageProcManager.h"

using namespace qe::hmi::ctrl;

CPageCodeButton::CPageCodeButton()
{
    m_kind = PAGEOBJ_BUTTON;
}

CPageCodeButton::~CPageCodeButton()
{
    delete m_action;
}

CPageCodeButton& CPageCodeButton::operator=(const CPageCodeButton& source)
{
    // Otherwise a self-assignment would delete the action and then copy from the freed object.
    if (this == &source)
        return *this;
    CPageCodeObj::operator=(source);
    PageCodeButtonFields::operator=(source);
    delete m_action;
    // A shared pointer would be deleted by both buttons, hence the deep copy. If memory runs out
    // the copy is null and the target has no action.
    m_action = source.m_action ? static_cast<CPageCodeAction*>(source.m_action->CreateCopy()) : nullptr;
    if (m_action)
        m_action->m_owner = this;
    return *this;
}

void CPageCodeButton::SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep)
{
    m_borderColour = textColour;
    m_colour = faceColour;
    // With text 1 and face 0, keep gives a selected face of 0 and a selected border of 1; without
    // keep they are 1 and 0.
    m_selColour = keep ? faceColour : textColour;
    m_selBorderColour = keep ? textColour : faceColour;
}

void CPageCodeButton::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_visible, module, true);
    TemplateVar(m_press, module, true);
    TemplateVar(m_select, module, true);
    if (m_action) {
        // With no module given, an action of code 0 keeps its text, as there is nothing to look
        // the name up in.
        if (m_action->m_actionId == 1)
            m_action->m_text.clear();
        else if (m_action->m_actionId == 0 && module && !module->GetProc(m_action->m_text))
            m_action->m_text.clear();
    }
    TransformEvents(*this, module);
}

void CPageCodeButton::WriteHead(pugi::xml_node element)
{
    // These change the members, so they must come before the appends here and in the derived
    // writers, which store the same members.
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
}

void CPageCodeButton::ReadCommon(pugi::xml_node element)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    m_font = Text(children, L"FONT");
    m_borderWidth = Short(children, L"BORDPTS");
    m_style = Text(children, L"STYLE");
    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_colour = Colour(*this, children, L"COLOR");
    m_selBorderColour = Colour(*this, children, L"SELBORDCOL");
    m_selColour = Colour(*this, children, L"SELCOL");
    ReadGeometry(children, *this);
    // Looked up at every version, although the older layout writes it only from version 1.
    m_tabOrder = Int(children, L"ORDER");
    m_description = Text(children, L"DESC");
    m_type = Text(children, L"TYPE");
    Default(m_type, L"Normal");
    m_visible = Text(children, L"VISIBLE");
    m_select = Text(children, L"SELECT");
    m_press = Text(children, L"PRESS");
    m_align = Text(children, L"ALIGN");
    m_zOrder = Int(children, L"ZORDER");
}

void CPageCodeButton::WriteEventsAndAction(pugi::xml_document& doc, pugi::xml_node element)
{
    WriteEvents(doc, element, *this);
    if (m_action)
        CPageCode::SerControlInXML(doc, element, L"ACTION", m_action, nullptr);
}

bool CPageCodeButton::ReadEventsAndAction(pugi::xml_document& doc, pugi::xml_node element)
{
    // Returning before the delete leaves the earlier action in place.
    if (!ReadEvents(doc, element, *this))
        return false;
    delete m_action;
    m_action = static_cast<CPageCodeAction*>(
        CPageCode::GenControlFromXML(doc, element.child("ACTION"), PAGEOBJ_ACTION, nullptr));
    if (m_action)
        m_action->m_owner = this;
    return true;
}

std::wstring CPageCodeButton::ReadTextOrBitmap(pugi::xml_node element, const wchar_t* text, const wchar_t* bitmap)
{
    std::wstring read = Text(element, text);
    // Unquoting comes before the test for empty, so a text with nothing between its quotes falls
    // through to the bitmap name.
    if (CPageCode::GetVersion() == 0)
        read = UnquoteOldText(read);
    if (read.empty())
        read = Text(element, bitmap);
    return read;
}
