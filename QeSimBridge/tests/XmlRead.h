#pragma once
// What an independent reader finds in an XML file: xmllint's answer to an XPath expression.
#include <filesystem>
#include <string>

#include "QeTest/RunCommand.h"

inline std::string Xpath(const std::filesystem::path& file, const std::string& expression)
{
    int status = -1;
    std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + file.string() + "' 2>&1", status);
    if (!out.empty() && out.back() == '\n') // some versions end the value with a line break
        out.pop_back();
    return out;
}
