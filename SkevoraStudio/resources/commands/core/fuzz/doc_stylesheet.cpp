// A page project's "Documentation.xsl" comes with the project: any bytes run as the documentation's stylesheet over
// a small page source, in a folder of their own. Whatever the sheet does, the transformation writes no file but its
// output (no "exsl:document", no folder, no network), and ends.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "QeFuzz/FuzzSupport.h"
#include "SkevoraStudio/resources/commands/core/Documentation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        std::string tmpl = (fs::temp_directory_path() / "qe-fuzz-doc-XXXXXX").string();
        return fs::path(::mkdtemp(tmpl.data()) ? tmpl : std::string("."));
    }();
    std::ofstream(folder / "source.pagx") << "<?xml version=\"1.0\"?><PAGES><PAGE name=\"Main\"/></PAGES>";
    std::ofstream(folder / "Documentation.xsl", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const fs::path output = folder / "out.html";
    fs::remove(output);
    skevora::RunDocumentationSheet(folder / "source.pagx", folder / "Documentation.xsl", {{"prjTitle", L"P"}}, output);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "source.pagx" && name != "Documentation.xsl" && name != "out.html")
            __builtin_trap(); // the sheet wrote a file of its own
    }
    return 0;
}
