#include "QeHmiModel/PageCodeControl.h"

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageXmlForms.h"

namespace qe::hmi::ctrl {

namespace {

// Element names of the document are ASCII: narrowed on the stack, without an allocation per lookup.
pugi::xml_node Child(pugi::xml_node element, const wchar_t* name)
{
    char narrow[32];
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= sizeof narrow || name[i] > 0x7F)
            return element.child(qe::xml::ToUtf8(name).c_str());
        narrow[i] = char(name[i]);
    }
    narrow[i] = 0;
    return element.child(narrow);
}

} // namespace

void WriteEvents(pugi::xml_document& doc, pugi::xml_node element, const CPageCodeObj& object)
{
    CPageCode::SerControlListInXML(doc, qe::xml::AppendElement(element, L"EVENTS"), L"EVENT", PAGEOBJ_EVENT,
                                   object.m_events, nullptr);
}

bool ReadEvents(pugi::xml_document& doc, pugi::xml_node element, CPageCodeObj& object, bool byPath)
{
    object.m_events.Reset();
    bool read = false;
    if (byPath) {
        read = CPageCode::GenControlListFromXML(doc, element, L"EVENTS/EVENT", PAGEOBJ_EVENT, object.m_events, nullptr);
    } else {
        // The "EVENT" children of the first "EVENTS", in document order, as the list reader takes them.
        pugi::xml_node events = element.child("EVENTS");
        read = bool(events);
        for (pugi::xml_node node = events.child("EVENT"); read && node; node = node.next_sibling("EVENT")) {
            CPageCodeObj* event = CPageCode::GenControlFromXML(doc, node, PAGEOBJ_EVENT, nullptr);
            read = event != nullptr;
            object.m_events.AddTail(event);
        }
    }
    for (CPageCodeObj* event : object.m_events)
        event->m_owner = &object;
    return read;
}

void TransformEvents(CPageCodeObj& object, CPagePlcModule* module)
{
    if (!module)
        return;
    for (CPageCodeObj* item : object.m_events) {
        auto* event = static_cast<CPageCodeEvent*>(item);
        if (!event->m_code.empty() && !module->GetProc(event->m_code))
            event->m_code.clear();
    }
}

void TemplateVar(std::wstring& field, CPagePlcModule* module, bool constantAllowed)
{
    field = CPageCode::GetTemplateVar(field, module, constantAllowed);
}

std::wstring UnquoteOldText(std::wstring text)
{
    if (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == L'"')
        text.pop_back();
    return text;
}

std::wstring Text(pugi::xml_node element, const wchar_t* name)
{
    pugi::xml_node child = Child(element, name);
    return child ? qe::xml::QuickText(child) : std::wstring();
}

std::int32_t Int(pugi::xml_node element, const wchar_t* name)
{
    pugi::xml_node child = Child(element, name);
    return child ? qe::xml::QuickLeadingInt(child) : 0;
}

std::uint32_t Colour(const CPageCodeObj& object, pugi::xml_node element, const wchar_t* name)
{
    return object.GetRGBColorFromNodeOrAttribute(element, name, 0, false);
}

bool Has(pugi::xml_node element, const wchar_t* name)
{
    return bool(Child(element, name));
}

void AppendText(pugi::xml_node element, const wchar_t* name, const std::wstring& text)
{
    form::AppendTextElement(element, name, text);
}

void AppendInt(pugi::xml_node element, const wchar_t* name, std::int32_t value)
{
    form::AppendIntElement(element, name, value);
}

void AppendColour(pugi::xml_node element, const wchar_t* name, std::uint32_t colour)
{
    form::AppendColorElement(element, name, colour);
}

void AppendGeometry(pugi::xml_node element, const CPageCodeObj& object)
{
    AppendInt(element, L"XPOS", object.m_x);
    AppendInt(element, L"YPOS", object.m_y);
    AppendInt(element, L"XDIM", object.m_width);
    AppendInt(element, L"YDIM", object.m_height);
}

void ReadGeometry(pugi::xml_node element, CPageCodeObj& object)
{
    object.m_x = Int(element, L"XPOS");
    object.m_y = Int(element, L"YPOS");
    object.m_width = Int(element, L"XDIM");
    object.m_height = Int(element, L"YDIM");
}

} // namespace qe::hmi::ctrl
