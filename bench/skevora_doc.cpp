// The page project's documentation ("Generate Doc.") for 200 pages: the project's stylesheet run by the designer
// (libxslt with its security preferences, written under a temporary name) beside xsltproc on the same files in the
// same run, and the images: one 320 x 240 32-bit BMP per page written into docImages ("per_page_ms"). Aims: the
// transformation within 1.5 times xsltproc's (a process start included there), under 20 ms an image.
// Run: ninja bench_skevora_doc, then build/test/bin/bench_skevora_doc
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "BenchFolder.h"
#include "SkevoraStudio/resources/commands/core/Documentation.h"

namespace {
namespace fs = std::filesystem;
constexpr int kPages = 200;
// The stylesheet of the tests' fixture project.
constexpr const char* sheetText = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:param name="prjTitle"/>
  <xsl:param name="prjDate"/>
  <xsl:param name="prjTime"/>
  <xsl:template match="/">
    <html>
      <head><title><xsl:value-of select="$prjTitle"/></title></head>
      <body>
        <h1><xsl:value-of select="$prjTitle"/></h1>
        <p>Generated <xsl:value-of select="$prjDate"/> at <xsl:value-of select="$prjTime"/></p>
        <xsl:for-each select="//*[@name]">
          <h2><xsl:value-of select="@name"/></h2>
          <img src="docImages/{@name}.bmp" alt="{@name}"/>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>)";

fs::path MakeSheet(const BenchFolder& folder)
{
    const fs::path sheet = folder.path / "Documentation.xsl";
    std::ofstream(sheet) << sheetText;
    return sheet;
}

// A page source of kPages pages, each with a few named controls.
fs::path MakeSource(const BenchFolder& folder)
{
    const fs::path source = folder.path / "doc.pagx";
    std::ofstream out(source);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PRJ_RESOURCES version=\"20181002\"><PAGES>\n";
    for (int page = 0; page < kPages; ++page) {
        out << "<PAGE name=\"Page" << page << "\"><ATTRIBUTES width=\"320\" height=\"240\"/><OBJECTS>";
        for (int control = 0; control < 10; ++control)
            out << "<BUTTON name=\"Button" << page << "_" << control << "\" x=\"" << control * 10 << "\"/>";
        out << "</OBJECTS></PAGE>\n";
    }
    out << "</PAGES></PRJ_RESOURCES>\n";
    return source;
}

void DesignerXslt(benchmark::State& state)
{
    BenchFolder folder;
    const fs::path source = MakeSource(folder);
    const fs::path sheet = MakeSheet(folder);
    for (auto _ : state) {
        if (!skevora::RunDocumentationSheet(source, sheet,
                                            {{"prjTitle", L"doc"}, {"prjDate", L"03/05/24"}, {"prjTime", L"14:07:09"}},
                                            folder.path / "doc.html")) {
            state.SkipWithError("the transformation failed");
            return;
        }
    }
}

void XsltprocBaseline(benchmark::State& state)
{
    BenchFolder folder;
    const fs::path source = MakeSource(folder);
    const fs::path sheet = MakeSheet(folder);
    const std::string command = "xsltproc --stringparam prjTitle doc --stringparam prjDate 03/05/24 --stringparam "
                                "prjTime 14:07:09 -o '" +
                                (folder.path / "ref.html").string() + "' '" + sheet.string() + "' '" + source.string() +
                                "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xsltproc failed");
            return;
        }
}

void PageImages(benchmark::State& state)
{
    BenchFolder folder;
    std::vector<std::uint32_t> pixels;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        skevora::PrepareEmptyFolder(folder.path / "docImages");
        for (int page = 0; page < kPages; ++page) {
            pixels.assign(320 * 240, 0xFFFFFFu);
            skevora::WriteBmp32(folder.path / "docImages" / ("Page" + std::to_string(page) + ".bmp"), 320, 240, pixels);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_page_ms"] = seconds * 1000.0 / double(state.iterations()) / kPages;
}

BENCHMARK(DesignerXslt)->Unit(benchmark::kMillisecond);
BENCHMARK(XsltprocBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(PageImages)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
