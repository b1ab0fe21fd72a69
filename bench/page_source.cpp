// Reading an old page source of 300 pages with 40 controls each (static texts, lines, rectangles, images,
// edits, text boxes, buttons with actions, custom controls, animations, progress bars, charts with tracks,
// events), beside
// reading the page resources document the same model writes, in the same run.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeScreenSyntax/PPageCode.h"

namespace {

// Builds the text of one page, numbered p. Its controls add up to 40: 8 strings, 4 each of lines,
// rectangles and images, 6 edits, 1 text box, 5 buttons, 4 custom controls, 2 animations, 1
// progress bar and 1 chart, whose two tracks are not counted. A control added or dropped here
// changes the workload of both benchmarks.
std::wstring Page(int p)
{
    const std::wstring n = std::to_wstring(p);
    std::wstring s = L"PAGE: Page" + n + L", 0, 0, 0, 0, 6, 8, Yes, \"Page " + n + L"\", No\n";
    s += L"EVENT OnLoad: Load" + n + L" END_EVENT\n";
    s += L"STATIC\n";
    // Control names restart on each page (S0 to S7 here), while the page name and its load handler
    // carry the page number.
    for (int c = 0; c < 8; ++c) {
        const std::wstring k = std::to_wstring(c);
        s += L"STRING: S" + k + L", \"Text " + k + L"\", " + k + L", 2, 30, 8, TRUE EVENT OnClick: Click" + k +
             L" END_EVENT\n";
    }
    for (int c = 0; c < 4; ++c) {
        const std::wstring k = std::to_wstring(c);
        s += L"LINE: L" + k + L", 1, 2, 3, 4\nRECT: R" + k + L", 1, 2, 3, 4, FALSE\n";
        s += L"IMAGE: I" + k + L", 5, 6, 7, 8, logo.bmp, x, y, TRUE, *, Docking, 0, 0\n";
    }
    s += L"END_STATIC\nGROUP: G\n";
    for (int c = 0; c < 6; ++c) {
        const std::wstring k = std::to_wstring(c);
        s += L"EDIT01: E" + k + L", 1, 2, 3, 4, 5, %d, Left, RW, Var" + k + L", 0, 100, " + k +
             L", FALSE, TRUE, TRUE\n";
    }
    // END_GROUP closes the group opened before the edits, so the six edits and this text box lie
    // inside G.
    s += L"TEXTBOX: T, 1, 2, 3, 4, 20, 4, Yes, R, Log, 9, TRUE, TRUE\nEND_GROUP\nBUTTONS\n";
    for (int c = 0; c < 5; ++c) {
        const std::wstring k = std::to_wstring(c);
        // The action names Page1, which exists because Source generates Page0 to Page299.
        s += L"BUTTON01: B" + k + L", 1, 2, 3, 4, TRUE, FALSE, Press" + k +
             L", *, \"Go\", \"Stop\", Center ACTION 13, 2, \"Page1\" END_ACTION\n";
    }
    s += L"END_BUTTONS\nCUSTOM_CTRLS\n";
    for (int c = 0; c < 4; ++c)
        s += L"CUSTOM_CTRL: U" + std::to_wstring(c) + L", 1, 2, 3, 4, " + std::to_wstring(c) + L", TRUE, FALSE\n";
    s += L"END_CUSTOM_CTRLS\nANIMATIONS\nANIMATION: A0, 1, 2, 3, 4, Lamps, Level, TRUE\n"
         L"ANIMATION: A1, 1, 2, 3, 4, Lamps, Level, TRUE\nEND_ANIMATIONS\n"
         L"PROGRESS_BARS PROGRESS: P0, 1, 2, 3, 4, TRUE, TRUE, Fill, 0, 10, Vertical END_PROGRESS_BARS\n"
         L"CHARTS\nCHART: C0, 1, 2, 3, 4, TRUE, TRUE, 10, Yes, 8, 4, 100, 2, 0, %f, *, 7, 3, 500, 11, 12, "
         L"a, 13, b, 14, c, 15, L, R, %d, %x, *\n"
         L"TRACK 1: Temp, 20, 2, 0, TRUE, 5, b1, v1, 21, b2, v2, 22, b3, v3, 23\n"
         L"TRACK 2: Level, 30, 1, 0, TRUE, 6, n1, w1, 31, n2, w2, 32, n3, w3, 33\n"
         L"END_CHARTS\nEND_PAGE\n";
    return s;
}

// Holds one project in two forms. The page source is generated first, then parsed into a model,
// and that model is serialized to XML, so both benchmarks read the same content.
struct Source {
    std::wstring pag;
    std::string xml;

    Source()
    {
        // The project header has to come before the pages; its FIRSTPAGE names the page that
        // Page(0) appends next.
        pag = L"LANGUAGES LANG: 0, English END_LANGUAGES\n"
              L"PAGES_INFO FIRSTPAGE: Page0 PAGES_INFO_END\nCOLOR: 1, 2 FONT: Small\n";
        for (int p = 0; p < 300; ++p)
            pag += Page(p);
        // The parser fills the model through the pointer it is given, so the model is declared
        // first and outlives it.
        CPageCode code;
        CPPageCode parser(&code, true);
        if (!parser.ParseCode(pag))
            throw std::runtime_error("the generated source does not parse");
        CXmlDocument doc;
        // The root element and its version attribute are in place before the model is serialized
        // with that root.
        pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
        qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
        code.SerializeXML(doc, root, nullptr);
        xml = doc.SaveToBytes(true, XmlEncoding::Utf8);
    }
};

const Source& GetSource()
{
    // Built on the first call and then shared. If the constructor throws, the static stays
    // uninitialised and the next call tries again.
    static Source source;
    return source;
}

void BM_ParsePageSource(benchmark::State& state)
{
    const Source& s = GetSource();
    for (auto _ : state) {
        // A fresh model and parser in each iteration keep pages from piling up; their construction
        // and destruction are part of the measured time.
        CPageCode code;
        CPPageCode parser(&code, true);
        if (!parser.ParseCode(s.pag))
            throw std::runtime_error("the page source does not parse");
        benchmark::DoNotOptimize(code.GetPagesNum());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * s.pag.size()));
    // The length of a wide string, so characters; the counter of the XML benchmark is in UTF-8
    // bytes.
    state.counters["chars"] = double(s.pag.size());
}
BENCHMARK(BM_ParsePageSource)->Unit(benchmark::kMillisecond);

// The same model read from its page resources document (load and ParseXML).
void BM_ParseXmlOfTheSameModel(benchmark::State& state)
{
    const Source& s = GetSource();
    for (auto _ : state) {
        // Building the XML tree is timed together with reading the model from it, since the parser
        // of the page source also starts from plain text.
        CXmlDocument doc;
        if (!doc.LoadBytes(s.xml.data(), s.xml.size()))
            throw std::runtime_error("the document does not load");
        CPageCode code;
        if (!code.ParseXML(doc, doc.document_element(), nullptr, nullptr))
            throw std::runtime_error("the page project does not read");
        benchmark::DoNotOptimize(code.GetPagesNum());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * s.xml.size()));
    state.counters["bytes"] = double(s.xml.size());
}
BENCHMARK(BM_ParseXmlOfTheSameModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
