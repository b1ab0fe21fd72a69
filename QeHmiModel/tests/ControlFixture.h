#pragma once
// Writing and reading one control through its own element, and xmllint as the judge of what was written.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

// The control written into an element of that name, as text.
inline std::string WriteControl(CPageCodeObj& control, const wchar_t* elementName)
{
    CXmlDocument doc;
    pugi::xml_node element = qe::xml::AppendElement(doc, elementName);
    control.SerializeXML(doc, element, nullptr);
    return qe::xml::FormatNode(element, false, true);
}

// Reads the element text into the control; the reader's answer (an exception of the DOM layer passes).
inline bool ReadControl(CPageCodeObj& control, const std::string& xml)
{
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadText(qe::xml::ToWide(xml.c_str()))) << xml;
    return control.ParseXML(doc, doc.document_element(), nullptr);
}

// A new control of the class read from the element text; null when the reader answers false.
template <class T> std::unique_ptr<T> ReadNew(const std::string& xml)
{
    auto control = std::make_unique<T>();
    if (!ReadControl(*control, xml))
        return nullptr;
    return control;
}

// What xmllint's XPath gives on the text ("" for nothing); the text must be well-formed for xmllint.
inline std::string Lint(const std::string& xml, const std::string& xpath)
{
    TempFolder folder;
    folder.Write("c.xml", xml);
    const std::string file = (folder.path() / "c.xml").string();
    const auto [status, output] = RunTool("xmllint --noout " + file);
    EXPECT_EQ(status, 0) << output;
    std::string text = RunCommand("xmllint --xpath \"" + xpath + "\" " + file + " 2>/dev/null");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The names of the element's children in order, blank separated, as xmllint sees them.
inline std::string ChildNames(const std::string& xml)
{
    std::string names;
    for (int i = 1;; ++i) {
        const std::string name = Lint(xml, "name(/*/*[" + std::to_string(i) + "])");
        if (name.empty())
            return names;
        names += (names.empty() ? "" : " ") + name;
    }
}
