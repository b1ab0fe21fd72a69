#include "QeHmiModel/PageXmlForms.h"

#include "QeBase/XmlNode.h"

namespace qe::hmi::form {

pugi::xml_node AppendTextElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text)
{
    return qe::xml::AppendElement(parent, name, text);
}

pugi::xml_node AppendIntElement(pugi::xml_node parent, const wchar_t* name, std::int32_t value)
{
    return qe::xml::AppendElement(parent, name, std::to_wstring(value));
}

pugi::xml_node AppendColorElement(pugi::xml_node parent, const wchar_t* name, std::uint32_t colour)
{
    pugi::xml_node element = AppendIntElement(parent, name, std::int32_t(colour));
    qe::xml::SetAttribute(element, L"type", L"RGBColor");
    return element;
}

pugi::xml_node AppendCDataElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text)
{
    return qe::xml::AppendCDataElement(parent, name, text);
}

std::wstring ReadText(pugi::xml_node element, const wchar_t* path, const std::wstring& defaultText)
{
    return qe::xml::SelectText(element, path, defaultText);
}

std::int32_t ReadInt(pugi::xml_node element, const wchar_t* path, std::int32_t defaultValue)
{
    return qe::xml::SelectInt(element, path, defaultValue);
}

bool ReadBoolAttribute(pugi::xml_node element, const wchar_t* name, bool defaultValue)
{
    return qe::xml::GetAttributeBool(element, name, defaultValue);
}

std::int32_t RequireIntAttribute(pugi::xml_node element, const wchar_t* name)
{
    return qe::xml::RequireAttributeInt(element, name);
}

} // namespace qe::hmi::form
