#include "QeHmiModel/PageCodeButtonBase.h"

#include <new>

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
    if (this == &source)
        return *this;
    CPageCodeObj::operator=(source);
    PageCodeButtonFields::operator=(source);
    delete m_action;
    m_action = source.m_action ? static_cast<CPageCodeAction*>(source.m_action->CreateCopy()) : nullptr;
    if (m_action)
        m_action->m_owner = this;
    return *this;
}

void CPageCodeButton::SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep)
{
    m_borderColour = textColour;
    m_colour = faceColour;
    m_selColour = keep ? faceColour : textColour;
    m_selBorderColour = keep ? textColour : faceColour;
}

void CPageCodeButton::TransformInTemplate(CPagePlcModule* module)
{
    TemplateVar(m_visible, module, true);
    TemplateVar(m_press, module, true);
    TemplateVar(m_select, module, true);
    if (m_action) {
        if (m_action->m_actionId == 1)
            m_action->m_text.clear();
        else if (m_action->m_actionId == 0 && module && !module->GetProc(m_action->m_text))
            m_action->m_text.clear();
    }
    TransformEvents(*this, module);
}

void CPageCodeButton::WriteEventsAndAction(pugi::xml_document& doc, pugi::xml_node element)
{
    WriteEvents(doc, element, *this);
    if (m_action)
        CPageCode::SerControlInXML(doc, element, L"ACTION", m_action, nullptr);
}

bool CPageCodeButton::ReadEventsAndAction(pugi::xml_document& doc, pugi::xml_node element)
{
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
    if (CPageCode::GetVersion() == 0)
        read = UnquoteOldText(read);
    if (read.empty())
        read = Text(element, bitmap);
    return read;
}
