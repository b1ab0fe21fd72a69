#include "QeHmiModel/PageXmlForms.h"

#include "QeBase/XmlNode.h"

namespace qe::hmi::form {


namespace {

// Element names of the document are ASCII: narrowed on the stack; others go through the XML layer.
pugi::xml_node AppendNamed(pugi::xml_node parent, const wchar_t* name)
{
    char narrow[32];
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= sizeof narrow || name[i] > 0x7F)
            return qe::xml::AppendElement(parent, name);
        narrow[i] = char(name[i]);
    }
    narrow[i] = 0;
    return parent.append_child(narrow);
}

} // namespace

pugi::xml_node AppendTextElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text)
{
    pugi::xml_node element = AppendNamed(parent, name);
    qe::xml::SetText(element, text);
    return element;
}

// Decimal digits need no escaping: the text goes to the DOM as it is, without wide-text round trips (pages
// of controls write tens of thousands of these).
pugi::xml_node AppendIntElement(pugi::xml_node parent, const wchar_t* name, std::int32_t value)
{
    pugi::xml_node element = AppendNamed(parent, name);
    element.append_child(pugi::node_pcdata).set_value(std::to_string(value).c_str());
    return element;
}

pugi::xml_node AppendColorElement(pugi::xml_node parent, const wchar_t* name, std::uint32_t colour)
{
    pugi::xml_node element = AppendIntElement(parent, name, std::int32_t(colour));
    element.append_attribute("type").set_value("RGBColor");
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
