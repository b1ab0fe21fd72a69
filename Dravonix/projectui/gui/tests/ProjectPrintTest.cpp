// The print frame on a recording context (page geometry, header title, title block, columns), the graphic
// printers' fit scale and pagination, and the example project printed as one job to PDF, read back by pdfinfo
// and pdftotext.
#include "Dravonix/projectui/gui/ProjectPrint.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/languages/GraphPrint.h"
#include "Dravonix/projectui/core/AutomationMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/PrjUserDef.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTest/TempFolder.h"
#include "os/RecordingDC.h"
#include "os/Utf8.h"
#include "os/gui/PrintToPdf.h"

namespace fs = std::filesystem;

namespace {
// A 600 dpi A4 printer: paper 4960 x 7016, printable 4760 x 6816.
qe::DeviceCaps PrinterCaps()
{
    qe::DeviceCaps caps;
    caps.logPixelsX = caps.logPixelsY = 600;
    caps.physicalWidth = 4960;
    caps.physicalHeight = 7016;
    caps.horzRes = 4760;
    caps.vertRes = 6816;
    caps.physicalOffsetX = caps.physicalOffsetY = 100;
    return caps;
}

qe::CRecordingDC PrinterDC()
{
    const qe::DeviceCaps caps = PrinterCaps();
    return qe::CRecordingDC({caps.horzRes, caps.vertRes}, caps);
}

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (fgets(buffer.data(), int(buffer.size()), pipe))
            out += buffer.data();
        pclose(pipe);
    }
    return out;
}

bool Recorded(const qe::CRecordingDC& dc, const std::string& text)
{
    for (const std::string& record : dc.Records())
        if (record.find(text) != std::string::npos)
            return true;
    return false;
}
// The height of the first text record that writes exactly this text; 0 when none does.
int RecordedTextHeight(const qe::CRecordingDC& dc, const std::string& text)
{
    const std::regex record(R"re(^text -?\d+,-?\d+ "(.*)" h=(\d+))re");
    for (const std::string& line : dc.Records()) {
        std::smatch m;
        if (std::regex_search(line, m, record) && m[1] == text)
            return std::stoi(m[2]);
    }
    return 0;
}

// An LD2 body: network n (1..count) is contacts inN and okN in series to coil outN.
std::wstring Ld2Body(int count)
{
    CPlcLD2Code code;
    for (int n = 1; n <= count; ++n) {
        auto* network = new CPlcLD2Network;
        code.AddNetwork(network);
        auto* assignment = new CPlcLD2Assignment;
        network->AddAssignment(assignment);
        auto give = [&](auto* object) {
            object->SetID(network->GetNextID());
            return object;
        };
        auto* series = give(new CPlcLD2And);
        assignment->SetInput(series);
        series->AddOperand(give(new CPlcLD2Contact(L"in" + std::to_wstring(n))));
        series->AddOperand(give(new CPlcLD2Contact(L"ok" + std::to_wstring(n), 1)));
        assignment->AddOutput(give(new CPlcLD2Coil(L"out" + std::to_wstring(n))));
    }
    code.RenumerateNetworks();
    return code.XMLSerialize();
}
} // namespace

TEST(PrintFrame, GeometryHeaderTitleBlockAndColumns)
{
    qe::CRecordingDC dc = PrinterDC();
    CVARPrintManager printer;
    printer.ReadPageGeometry(dc);
    EXPECT_EQ(printer.OffsetX(), 100);
    EXPECT_EQ(printer.OffsetY(), 100);
    EXPECT_EQ(printer.FrameRect(), qe::CRect(100, 100, 4660, 6716));
    EXPECT_EQ(printer.HeaderRect().bottom, 300);
    EXPECT_EQ(printer.TitleBlockRect().top, 6216);
    EXPECT_EQ(printer.BodyRect(), qe::CRect(100, 300, 4660, 6216));
    EXPECT_EQ(printer.ComputeLayout(), 500);

    // The type in upper case with underscores, a blank and the name; user data's lines; an empty version and
    // date keep the printer's own.
    CPrjUserDef user;
    user.m_release = L"R7";
    user.m_author = L"Ann";
    printer.SetDocInfo(&user, L"Plant", L"Function block", L"Name");
    EXPECT_EQ(printer.GetHeaderTitle(), L"FUNCTION_BLOCK Name");
    EXPECT_EQ(printer.GetReleaseLine(), L"Release : R7");
    EXPECT_EQ(printer.GetVersionText(), L"1.00");
    EXPECT_EQ(printer.GetDateText().size(), 10u); // dd/mm/yyyy
    user.m_version = L"2.1";
    printer.SetDocInfo(&user, L"Plant", L"Function block", L"Name");
    EXPECT_EQ(printer.GetVersionText(), L"2.1");
    EXPECT_EQ(CPrintManager::GetTextColumns(L"a\tb\tc"), 11);

    printer.SetSource(L"VAR_GLOBAL\n\tx : INT;\nEND_VAR\n");
    ASSERT_EQ(printer.CountPages(dc), 1);
    dc.Clear();
    printer.PrintPage(dc, 0);
    for (const char* text : {"\"FUNCTION_BLOCK Name\"", "\"Project : Plant\"", "\"FUNCTION BLOCK : Name\"",
                             "\"Release : R7\"", "\"Author : Ann\"", "\"Ver :2.1\"", "\"Page:1 of 1\""})
        EXPECT_TRUE(Recorded(dc, text)) << text;
}

// A recording context that notes the clip each text is drawn under.
class ClipNotingDC : public qe::CRecordingDC {
public:
    using CRecordingDC::CRecordingDC;
    std::vector<std::pair<std::string, qe::CRect>> texts;

protected:
    void DevText(qe::CPoint origin, std::wstring_view text, const qe::DevFont& font, qe::COLORREF color,
                 std::optional<qe::COLORREF> background) override
    {
        texts.emplace_back(qe::Utf8FromWide(text), DeviceClip());
        CRecordingDC::DevText(origin, text, font, color, background);
    }
};

// The header and the title block's cells clip a text only when it does not fit (a clip costs a printer job far
// more than a text); a font too tall for the cells, or a text too wide, still keeps to its cell.
TEST(PrintFrame, TitleBlockClipsOnlyTheTextsThatDoNotFitTheirCells)
{
    const qe::CRect page(0, 0, 4760, 6816);
    for (const int tenths : {90, 140}) { // 9 points fit the 100-unit cells, 14 points do not
        ClipNotingDC dc({4760, 6816}, PrinterCaps());
        CVARPrintManager printer;
        printer.SetSecondFont(L"Courier New", tenths);
        CPrjUserDef user;
        user.m_author = L"Ann";
        user.m_note = std::wstring(200, L'n'); // wider than its cell: cut with an ellipsis to fit it
        printer.SetDocInfo(&user, L"Plant", L"Function block", L"Name");
        printer.SetSource(L"VAR_GLOBAL\n\tx : INT;\nEND_VAR\n");
        ASSERT_EQ(printer.CountPages(dc), 1);
        printer.PrintPage(dc, 0);
        std::map<std::string, qe::CRect> clipOf;
        for (const auto& [text, clip] : dc.texts)
            clipOf.emplace(text.substr(0, 6), clip);
        for (const char* cell : {"Projec", "Author", "Page:1", "Note :"}) {
            ASSERT_TRUE(clipOf.count(cell)) << cell;
            const qe::CRect clip = clipOf[cell];
            if (tenths == 90) {
                EXPECT_EQ(clip, page) << cell;
            } else {
                EXPECT_EQ(clip.Height(), 100) << cell;
                EXPECT_GE(clip.top, printer.TitleBlockRect().top) << cell;
            }
        }
        EXPECT_EQ(clipOf["FUNCTI"], page); // the header's 9 points fit its band
        for (const auto& [text, clip] : dc.texts)
            if (text.rfind("Note :", 0) == 0)
                EXPECT_EQ(text.substr(text.size() - 3), "...") << text;
    }
}

TEST(PrintFrame, AHugeFontStillPrintsOneLineAPage)
{
    qe::CRecordingDC dc = PrinterDC();
    CVARPrintManager printer;
    printer.SetMainFont(L"Courier New", 2000); // 200 points
    printer.SetSource(L"VAR_GLOBAL\n\tx : INT;\n\ty : INT;\nEND_VAR\n");
    const int pages = printer.CountPages(dc);
    EXPECT_GE(pages, 1);
    EXPECT_EQ(printer.LinesPerPage(), 1);
    EXPECT_GE(printer.Columns(), 1);
    dc.Clear();
    printer.PrintPage(dc, pages - 1);
    EXPECT_FALSE(dc.Records().empty());
}

TEST(GraphPrint, FitScaleTable)
{
    const qe::CSize cell(20, 20);
    struct Row {
        int networks, rows, columns;
        double expected;
    } rows[] = {
        {0, 10, 10, 1.0},                         // no networks
        {3, 10, 0, 0.9 * 1000.0 / 200.0},         // no column used: height alone
        {3, 0, 10, 0.9 * (1000.0 - 20 - 100) / 200.0}, // no rows: width alone
        {3, 0, 0, 1.0},
        {3, 100, 10, 0.9 * 1000.0 / 2000.0},      // the smaller quotient
        {12, 10, 100, 0.9 * (1000.0 - 40 - 100) / 2000.0}, // two digits of numbers
    };
    for (const Row& row : rows) {
        const double scale = CFBDPrintManager::FitScale(true, row.networks, row.rows, row.columns, cell, 1000, 1000, 100);
        EXPECT_NEAR(scale, row.expected, 1e-9) << row.networks << " " << row.rows << " " << row.columns;
    }
    // A page with no room never gives a zero, negative or infinite scale.
    EXPECT_EQ(CFBDPrintManager::FitScale(true, 3, 10, 10, cell, 10, 1000, 100), 1.0);
    EXPECT_EQ(CFBDPrintManager::FitScale(false, 3, 10, 10, cell, 1000, 1000, 100), 1.0);
    EXPECT_EQ(CFBDPrintManager::Digits(9), 1);
    EXPECT_EQ(CFBDPrintManager::Digits(12), 2);
    // The drawing font of 8 points kept between 6.5 and 9.5 points on paper, as far as the room allows.
    struct Readable {
        double fit, room, expected;
        const char* why;
    } readable[] = {
        {2.75, 3.0, 95.0 / 80, "a small diagram fitted large: 9.5 points"},
        {1.0, 1.1, 1.0, "within the range: the fit"},
        {0.7, 1.2, 65.0 / 80, "fitted small with room: 6.5 points"},
        {0.7, 0.78, 0.78, "fitted small without room: as far as the room goes"},
    };
    for (const Readable& r : readable)
        EXPECT_NEAR(CFBDPrintManager::ReadableScale(r.fit, r.room, 80), r.expected, 1e-9) << r.why;
    EXPECT_EQ(CFBDPrintManager::ReadableScale(1.3, 1.4, 0), 1.3);
}

TEST(GraphPrint, WrapAndNoEngine)
{
    CFBDPrintManager printer;
    qe::CRecordingDC dc = PrinterDC();
    EXPECT_EQ(printer.Paginate(dc), 0); // no engine: no pages
    printer.SetCharsPerLine(60);
    int rows = 0;
    printer.WrapLine(std::wstring(100, L'x'), rows);
    EXPECT_EQ(rows, 2);
    rows = 0;
    printer.WrapLine(L"\t" + std::wstring(56, L'y'), rows); // a tab counts 4: 60 fits
    EXPECT_EQ(rows, 1);
    rows = 0;
    printer.WrapLine(L"\t" + std::wstring(57, L'y'), rows);
    EXPECT_EQ(rows, 2);
}

TEST(GraphPrint, AnFbdBodyPaginatesWithNumbersAndHeading)
{
    ASSERT_TRUE(std::make_unique<CFBDPrintManager>()->CreateEngine());
    CFBDPrintManager printer;
    ASSERT_TRUE(printer.CreateEngine());
    // An empty body: no networks, one page with the heading line, scale 1.
    qe::CRecordingDC dc = PrinterDC();
    printer.LoadBody(L"", nullptr);
    EXPECT_EQ(printer.Paginate(dc), 1);
    EXPECT_EQ(printer.HeadingLineCount(), 1); // no heading still reserves its line
    EXPECT_EQ(printer.GetScale(), 1.0);
}

// An LD2 body through the printer's own structured ladder engine: numbered networks, contact and coil names.
TEST(GraphPrint, AnLd2BodyPrintsItsNetworks)
{
    EXPECT_TRUE(IsCallBlockType(2) && IsCallBlockType(3) && IsCallBlockType(10) && IsCallBlockType(24));
    EXPECT_FALSE(IsCallBlockType(11) || IsCallBlockType(0));
    CLD2PrintManager printer;
    ASSERT_TRUE(printer.CreateManager());
    ASSERT_TRUE(printer.SetSource(Ld2Body(3)));
    EXPECT_EQ(printer.GetEngine()->GetNetworkCount(), 3);
    qe::CRecordingDC dc = PrinterDC();
    ASSERT_EQ(printer.CountPages(dc), 1);
    EXPECT_GT(printer.GetScale(), 0.0);
    dc.Clear();
    printer.PrintPage(dc, 0);
    for (const char* name : {"\"1\"", "\"3\"", "\"in1\"", "\"ok2\"", "\"out3\""})
        EXPECT_TRUE(Recorded(dc, name)) << name;
    // The contacts' and coils' names print in the diagram's font, as high as the networks' numbers (they printed
    // at three fifths of it).
    const int numberHeight = RecordedTextHeight(dc, "1");
    ASSERT_GT(numberHeight, 0);
    for (const char* name : {"in1", "ok2", "out3"})
        EXPECT_NEAR(RecordedTextHeight(dc, name), numberHeight, numberHeight / 10) << name;
    // A body the model cannot read prints no networks; a new engine replaces the old one.
    EXPECT_FALSE(printer.SetSource(L"<LD2><network"));
    ASSERT_TRUE(printer.CreateManager());
    EXPECT_EQ(printer.GetEngine()->GetNetworkCount(), 0);
}

// The heading and the listing above the networks: each row as high as the font it is written in (the listing's
// is larger than the heading's), so no row overlaps the next, and the rules under the heading and under the
// text keep the gap a row leaves above the next one's letters (before, "END_VAR" sat on the rule).
TEST(GraphPrint, TheListingsRowsKeepTheirGapToEachOtherAndToTheRules)
{
    CLD2PrintManager printer;
    ASSERT_TRUE(printer.CreateManager());
    ASSERT_TRUE(printer.SetSource(Ld2Body(1)));
    printer.SetSecondHeaderText(L"Latch");
    printer.SetFirstHeaderText(L"VAR\n\tin1 : BOOL;\n\tok1 : BOOL;\n\tout1 : BOOL;\nEND_VAR\n");
    qe::CRecordingDC dc = PrinterDC();
    ASSERT_EQ(printer.CountPages(dc), 1);
    dc.Clear();
    printer.PrintPage(dc, 0);
    struct Text {
        std::string text;
        int y, cell, leading;
    };
    std::vector<Text> texts;
    std::vector<std::pair<int, int>> rules; // y and length of horizontal lines
    const std::regex text(R"re(^text -?\d+,(-?\d+) "(.*)" h=(\d+))re");
    const std::regex line(R"re(^line (-?\d+),(-?\d+) (-?\d+),(-?\d+) )re");
    for (const std::string& record : dc.Records()) {
        std::smatch m;
        if (std::regex_search(record, m, text)) {
            const int h = std::stoi(m[3]);
            texts.push_back({m[2], std::stoi(m[1]), h + h / 5, h / 5}); // the recording context's cell
        } else if (std::regex_search(record, m, line) && m[2] == m[4]) {
            rules.push_back({std::stoi(m[2]), std::abs(std::stoi(m[3]) - std::stoi(m[1]))});
        }
    }
    auto find = [&](const std::string& what) -> const Text* {
        for (const Text& t : texts)
            if (t.text.find(what) != std::string::npos)
                return &t;
        return nullptr;
    };
    // The first rule below a place that runs across the body (wider than the rows' texts).
    auto ruleBelow = [&](int y) {
        int best = -1;
        for (const auto& [at, length] : rules)
            if (at > y && length > 1000 && (best < 0 || at < best))
                best = at;
        return best;
    };
    const Text* heading = find("Latch");
    ASSERT_NE(heading, nullptr);
    std::vector<const Text*> rows;
    for (const char* what : {"VAR", "in1", "ok1", "out1", "END_VAR"}) {
        rows.push_back(find(what));
        ASSERT_NE(rows.back(), nullptr) << what;
    }
    // Both read on paper: at least 7 points (at 600 units to the inch) and at most 12.
    for (const Text* t : {heading, rows[0]}) {
        EXPECT_GE(t->cell - t->leading, 7 * 600 / 72) << t->text;
        EXPECT_LE(t->cell - t->leading, 12 * 600 / 72) << t->text;
    }
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i]->y, rows[i - 1]->y + rows[i - 1]->cell) << rows[i]->text << " overlaps the row above";
    const int headingRule = ruleBelow(heading->y);
    EXPECT_GE(headingRule, heading->y + heading->cell + heading->leading);
    EXPECT_LE(headingRule, rows[0]->y);
    const Text* last = rows.back();
    const int textRule = ruleBelow(last->y);
    EXPECT_GE(textRule, last->y + last->cell + last->leading) << "the rule under the text touches END_VAR";
}

// The example's ladder (Starter) printed: no contact's or coil's name crosses a line of the drawing. Network 1
// has a contact in parallel one row below another; its name stood on the upper contact and the branch's wire.
TEST(GraphPrint, TheLadderNamesKeepClearOfTheWiresAndSymbols)
{
    std::ifstream in(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor" / "conveyor.plcprj");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t pou = xml.find("<program name=\"Starter\" language=\"LD\">");
    ASSERT_NE(pou, std::string::npos);
    const std::size_t start = xml.find("<![CDATA[", pou) + 9;
    const std::string body = xml.substr(start, xml.find("]]>", start) - start);
    CLDPrintManager printer;
    ASSERT_TRUE(printer.CreateEngine());
    ASSERT_TRUE(printer.LoadBody(qe::WideFromUtf8(body), nullptr));
    ASSERT_EQ(printer.GetEngine()->GetNetworkCount(), 2);
    qe::CRecordingDC dc = PrinterDC();
    ASSERT_EQ(printer.Paginate(dc), 1);
    dc.Clear();
    printer.PrintPage(dc, 0);
    struct Box {
        std::string text;
        int left, top, right, bottom, height;
    };
    std::vector<Box> names;
    int numberHeight = 0;
    std::vector<std::array<int, 4>> segments;
    const std::regex text(R"re(^text (-?\d+),(-?\d+) "(.*)" h=(\d+))re");
    const std::regex point(R"re((-?\d+),(-?\d+))re");
    for (const std::string& record : dc.Records()) {
        std::smatch m;
        if (std::regex_search(record, m, text)) {
            const std::string shown = m[3];
            if (shown == "1")
                numberHeight = std::stoi(m[4]);
            if (shown != "startButton" && shown != "stopButton" && shown != "motorOn" && shown != "started")
                continue;
            const int h = std::stoi(m[4]), x = std::stoi(m[1]), y = std::stoi(m[2]);
            // The recording context's cell: (3h + 2) / 5 wide a character, h + h / 5 high.
            names.push_back({shown, x, y, x + int(shown.size()) * ((3 * h + 2) / 5), y + h + h / 5, h});
        } else if (record.rfind("line ", 0) == 0) {
            const std::string points = record.substr(5, record.find(" pen=") - 5);
            std::vector<std::pair<int, int>> at;
            for (auto it = std::sregex_iterator(points.begin(), points.end(), point); it != std::sregex_iterator(); ++it)
                at.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
            for (std::size_t i = 1; i < at.size(); ++i)
                segments.push_back({std::min(at[i - 1].first, at[i].first), std::min(at[i - 1].second, at[i].second),
                                    std::max(at[i - 1].first, at[i].first), std::max(at[i - 1].second, at[i].second)});
        }
    }
    ASSERT_EQ(names.size(), 6u) << "the names of the four elements of network 1 and the two of network 2";
    // The names as high as the networks' numbers, both in the diagram's font (they printed at three fifths of
    // it, 5 points).
    ASSERT_GT(numberHeight, 0);
    for (const Box& name : names)
        EXPECT_NEAR(name.height, numberHeight, numberHeight / 10) << name.text;
    ASSERT_FALSE(segments.empty());
    for (const Box& name : names)
        for (const auto& [left, top, right, bottom] : segments)
            EXPECT_FALSE(left < name.right && right > name.left && top < name.bottom && bottom > name.top)
                << name.text << " at " << name.left << "," << name.top << "-" << name.right << "," << name.bottom
                << " crosses the line " << left << "," << top << "-" << right << "," << bottom;
}

// The example project (IL, ST, FBD, LD and SFC POUs, and an LD2 program added to the copy) printed as one job.
TEST(ProjectPrint, TheExampleProjectPrintsAsOneJob)
{
    TempFolder temp;
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
    {
        // A structured ladder program beside the example's POUs.
        const fs::path file = temp.path() / "prj" / "conveyor.plcprj";
        std::ifstream in(file);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string ld2 = "<program name=\"Latch\" language=\"LD2\"><vars>"
                                "<var name=\"in1\" type=\"BOOL\" section=\"local\"></var>"
                                "<var name=\"ok1\" type=\"BOOL\" section=\"local\"></var>"
                                "<var name=\"out1\" type=\"BOOL\" section=\"local\"></var></vars><body><![CDATA[" +
                                qe::Utf8FromWide(Ld2Body(1)) + "]]></body></program>\n";
        const std::size_t at = xml.find("<program name=\"Stepper\"");
        ASSERT_NE(at, std::string::npos);
        xml.insert(at, ld2);
        std::ofstream(file, std::ios::trunc) << xml;
    }
    auto mng = std::make_shared<CAutomationMng>();
    ASSERT_TRUE(mng->CreateOwnPrjManager());
    ASSERT_TRUE(mng->Open(qe::WideFromUtf8((temp.path() / "prj" / "conveyor.plcprj").string()), true));
    CPrjManager* project = mng->GetPrjManager();
    for (int i = 0; i < 3000 && project->IsCompiling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    CPrjPrintManager manager;
    manager.SetProject(project);
    const std::vector<CPlcProgram*> pous = manager.ProjectPOUs();
    ASSERT_FALSE(pous.empty());
    CProjectPrintout printout(manager, "conveyor");
    const fs::path pdf = temp.path() / "project.pdf";
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    const int pages = int(manager.JobPages().size());
    ASSERT_GT(pages, 0);
    const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
    const std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Project : conveyor"), std::string::npos);
    EXPECT_NE(text.find("Page:1 of"), std::string::npos);
    // Every POU of the project is in the job, each language with its printer.
    for (CPlcProgram* pou : pous)
        EXPECT_NE(text.find(qe::Utf8FromWide(pou->GetName())), std::string::npos) << qe::Utf8FromWide(pou->GetName());
    std::set<int> kinds;
    for (const auto& entry : manager.JobPages())
        kinds.insert(entry.kind);
    for (int kind : {0, 1, 2, 4, 5})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    // The LD2 program's contacts and coil in the PDF.
    for (const char* word : {"in1", "ok1", "out1"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // The LD program on its own, with a printer-owned ladder engine (no view): numbered networks, contact
    // names, the printer the engine's scale provider only while it lays out and prints.
    CPlcProgram* starter = nullptr;
    for (CPlcProgram* pou : pous)
        if (pou->GetName() == L"Starter")
            starter = pou;
    ASSERT_NE(starter, nullptr);
    CLDPrintManager ld;
    ASSERT_TRUE(ld.CreateManager());
    ASSERT_TRUE(ld.SetSource(starter->GetSourceText()));
    qe::CRecordingDC dc = PrinterDC();
    ASSERT_EQ(ld.CountPages(dc), 1);
    EXPECT_FALSE(ld.IsProviding());
    EXPECT_GT(ld.GetScale(), 0.0);
    dc.Clear();
    ld.PrintPage(dc, 0);
    for (const char* name : {"\"1\"", "\"2\"", "\"startButton\"", "\"motorOn\""})
        EXPECT_TRUE(Recorded(dc, name)) << name;
    ASSERT_TRUE(ld.CreateManager()); // a second engine replaces the first
    EXPECT_EQ(ld.GetEngine()->GetNetworkCount(), 0);
    // QE_KEEP_PRINT names a folder that keeps the PDF for a look.
    if (const char* keep = std::getenv("QE_KEEP_PRINT"))
        fs::copy_file(pdf, fs::path(keep) / "project.pdf", fs::copy_options::overwrite_existing);
}

// The example without global variables, Clamp encrypted and Ramp's body the target's own (embedded): the job has
// no variables page and no page of Ramp, and Clamp's pages say "ENCRYPTED CODE" without its body. The project,
// named conveyor_plant without a release, prints "Release : conveyor_p".
TEST(ProjectPrint, EncryptedAndEmbeddedPousAndNoGlobals)
{
    TempFolder temp;
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
    // A project name longer than 10 characters and no release.
    const fs::path file = temp.path() / "prj" / "conveyor_plant.plcprj";
    fs::rename(temp.path() / "prj" / "conveyor.plcprj", file);
    {
        std::ifstream in(file);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* section : {"globalVars", "retainVars", "constantVars"}) {
            const std::size_t from = xml.find(std::string("<") + section + ">");
            const std::string close = std::string("</") + section + ">";
            const std::size_t to = xml.find(close);
            ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << section;
            xml.erase(from, to + close.size() - from);
        }
        std::ofstream(file, std::ios::trunc) << xml;
    }
    auto mng = std::make_shared<CAutomationMng>();
    ASSERT_TRUE(mng->CreateOwnPrjManager());
    ASSERT_TRUE(mng->Open(qe::WideFromUtf8(file.string()), true));
    CPrjManager* project = mng->GetPrjManager();
    for (int i = 0; i < 3000 && project->IsCompiling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(project->GetGlobalVarsString(), L"");

    CPrjPrintManager manager;
    manager.SetProject(project);
    CPlcProgram *clamp = nullptr, *ramp = nullptr;
    for (CPlcProgram* pou : manager.ProjectPOUs()) {
        if (pou->GetName() == L"Clamp")
            clamp = pou;
        if (pou->GetName() == L"Ramp")
            ramp = pou;
    }
    ASSERT_TRUE(clamp && ramp);
    clamp->setEncoded(true);
    ramp->SetLanguage(TYSRC_EMBEDDED);
    qe::CRecordingDC dc = PrinterDC();
    const int pages = manager.Prepare(dc);
    ASSERT_GT(pages, 0);
    EXPECT_EQ(manager.ReleaseLine(), L"Release : conveyor_p");
    bool clampPrinted = false;
    for (const CPrjPrintManager::PageEntry& entry : manager.JobPages()) {
        EXPECT_NE(entry.kind, 100) << "a variables page without globals";
        EXPECT_NE(entry.pou, ramp);
        clampPrinted = clampPrinted || entry.pou == clamp;
    }
    EXPECT_TRUE(clampPrinted);
    for (int page = 0; page < pages; ++page) {
        if (manager.JobPages()[std::size_t(page)].pou != clamp)
            continue;
        dc.Clear();
        manager.PrintJobPage(dc, page);
        EXPECT_TRUE(Recorded(dc, "ENCRYPTED CODE"));
        EXPECT_TRUE(Recorded(dc, "FUNCTION Clamp"));
        EXPECT_FALSE(Recorded(dc, "ELSIF x > high THEN"));
        // The title block counts the POU's own pages; the release line is the project name's first 10
        // characters when the project has no release.
        const CPrjPrintManager::PageEntry& entry = manager.JobPages()[std::size_t(page)];
        EXPECT_TRUE(Recorded(dc, "\"Page:" + std::to_string(entry.page + 1) + " of " + std::to_string(entry.pages) + "\""));
        EXPECT_TRUE(Recorded(dc, "\"Release : conveyor_p\""));
    }
}
