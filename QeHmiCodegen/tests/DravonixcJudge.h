#pragma once
// The command-line compiler as a judge of generated text: the text becomes an auxiliary source of a copy of
// the example project, which dravonixc builds without a target. The build must end "done" with no error or
// warning line: an auxiliary source the compiler refuses is dropped and the run still ends "done", exit 0,
// so the absence of message lines is what shows the text compiled.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/XmlNode.h"
#include "QeTest/RunCommand.h"

namespace judge {

inline std::filesystem::path Dravonixc()
{
    return std::filesystem::path(QE_BIN_DIR) / "dravonixc";
}

// Builds the source as the auxiliary source `sourceName` of a copy of the example made in the folder; `files`
// (name, bytes) are written into the copy's folder first (the files of initial values "{ INIT: ... }").
inline void ExpectDravonixcBuilds(const std::filesystem::path& folder, const std::wstring& source,
                                  const std::string& sourceName,
                                  const std::vector<std::pair<std::string, std::string>>& files = {})
{
    namespace fs = std::filesystem;
    const fs::path project = folder / "conveyor";
    fs::copy(fs::path(QE_TEST_DATA) / "../../../examples/conveyor", project, fs::copy_options::recursive);
    for (const auto& [name, bytes] : files)
        std::ofstream(project / name, std::ios::binary) << bytes;
    std::ifstream in(project / "conveyor.plcprj", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t aux = text.find("<aux></aux>");
    ASSERT_NE(aux, std::string::npos);
    text.replace(aux, 11,
                 "<aux><src name=\"" + sourceName + "\"><![CDATA[" + qe::xml::ToUtf8(source) + "]]></src></aux>");
    std::ofstream(project / "conveyor.plcprj", std::ios::binary | std::ios::trunc) << text;

    const auto [status, output] = RunTool(Dravonixc().string() + " " + (project / "conveyor.plcprj").string() + " /R /c");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
}

} // namespace judge
