// Charts and trends: element sets under the chart control version, tracks and bars, reading defaults,
// ids outside their slots, time formats and template preparation.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

class ChartTest : public ::testing::Test {
protected:
    ChartTest() { versions.File(CurrentFileVersion); }
    HmiSettings settings;
    ControlVersions versions;
};

// A chart with two used tracks (1 and 6) and everything else at its defaults.
void Fill(CPageCodeChart& chart)
{
    chart.m_name = L"Temps";
    // Track ids in the document count from 1, so index 0 is written as id 1 and index 5 as id 6.
    chart.m_tracks[0].m_variable = L"Oven.Temp";
    // The bars of a track also count from 1: index 1 is written as BAR id 2, with its name, value
    // and colour.
    chart.m_tracks[0].m_bars[1] = {L"Limit", L"250", 0x0000FF};
    chart.m_tracks[0].m_lineWidth = 3;
    chart.m_tracks[0].m_yMax = L"300";
    chart.m_tracks[5].m_variable = L"Room";
    // The chart's own bars count from 0, unlike those of a track, so index 2 is written as id 2.
    chart.m_xBarValues[2] = L"Marker";
    chart.m_rulerXBigMarks = 5;
    chart.m_xAxisMode = L"Min/max";
    chart.m_labelXColour = 0x123456;
    chart.SetEventCode(L"OnPress", L"Zoom");
}

TEST_F(ChartTest, ElementSetFollowsTheChartVersion)
{
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        versions.Chart(version);
        CPageCodeChart chart;
        Fill(chart);
        const std::string xml = WriteControl(chart, L"CHART");
        // The count expected of each element that exists only from chart version 2 on.
        const char* extended = version >= 2 ? "1" : "0";
        EXPECT_EQ(Lint(xml, "count(/CHART/GRID/RULERXBIGMARKS)"), extended);
        EXPECT_EQ(Lint(xml, "count(/CHART/DATA/XAXISMODE)"), extended);
        EXPECT_EQ(Lint(xml, "count(/CHART/TRACKS/TRACK[1]/LINEWIDTH)"), extended);
        EXPECT_EQ(Lint(xml, "string(/CHART/@type)"), "chart");
        // Only tracks with a variable are written. The second TRACK element therefore carries id
        // 6, and a reader has to go by the id and not by the position.
        EXPECT_EQ(Lint(xml, "count(/CHART/TRACKS/TRACK)"), "2");
        EXPECT_EQ(Lint(xml, "string(/CHART/TRACKS/TRACK[2]/@id)"), "6");
        EXPECT_EQ(Lint(xml, "string(/CHART/TRACKS/TRACK[1]/BARS/BAR[@id=2])"), "250");
        // Unused bars of a written track are not left out; their name is written as "*".
        EXPECT_EQ(Lint(xml, "string(/CHART/TRACKS/TRACK[1]/BARS/BAR[@id=1]/@name)"), "*");
        EXPECT_EQ(Lint(xml, "string(/CHART/BARS/BAR[@id=2]/@name)"), "Marker");
        // The x label colour is written as a plain decimal number without a type attribute, here
        // 1193046 for 0x123456.
        EXPECT_EQ(Lint(xml, "count(/CHART/LABEL/LABELXCOL/@type)"), "0");
        EXPECT_EQ(Lint(xml, "string(/CHART/LABEL/LABELXCOL)"), std::to_string(0x123456));

        CPageCodeChart back;
        ASSERT_TRUE(ReadControl(back, xml));
        // Version 1 does not store the line width or the axis mode, so the 3 and "Min/max" set in
        // Fill are lost and the defaults come back. The second write still gives the same text,
        // because that version does not write them either.
        EXPECT_EQ(back.m_tracks[0].m_lineWidth, version >= 2 ? 3 : 2);
        EXPECT_EQ(back.m_xAxisMode, version >= 2 ? L"Min/max" : L"Scale/offset");
        EXPECT_EQ(back.m_tracks[5].m_variable, L"Room");
        EXPECT_EQ(back.m_labelXColour, 0x123456u);
        EXPECT_EQ(back.GetEventCode(L"OnPress"), L"Zoom");
        EXPECT_EQ(WriteControl(back, L"CHART"), xml);
    }
}

TEST_F(ChartTest, TrendDefaultsAndNormalisation)
{
    CPageCodeTrend trend;
    EXPECT_EQ(trend.m_kind, PAGEOBJ_TREND);
    EXPECT_EQ(trend.m_samples, L"1");
    // An empty label format is filled in on writing, and by kind: "ss" for a trend, "%f" for a
    // chart.
    trend.m_labelFormat.clear();
    const std::string xml = WriteControl(trend, L"TREND");
    EXPECT_EQ(Lint(xml, "string(/TREND/@name)"), "Chart");
    EXPECT_EQ(Lint(xml, "string(/TREND/@type)"), "trend");
    EXPECT_EQ(Lint(xml, "string(/TREND/LABEL/FORMAT)"), "ss");
    EXPECT_EQ(Lint(xml, "count(/TREND/TRACKS/*)"), "0"); // all tracks "*"

    CPageCodeChart chart;
    chart.m_labelFormat.clear();
    chart.m_xScale.clear();
    EXPECT_EQ(Lint(WriteControl(chart, L"CHART"), "string(/CHART/LABEL/FORMAT)"), "%f");
    // Writing changes the object itself and not only the text: the empty scale is "*" afterwards.
    EXPECT_EQ(chart.m_xScale, L"*");

    // An empty "TRACKS" leaves the tracks as the object had them.
    CPageCodeTrend held;
    // The document read below has a TRACKS element without any TRACK, and the reader touches only
    // tracks that the document names.
    held.m_tracks[3].m_variable = L"Held";
    held.m_tracks[3].m_colour = 7;
    ASSERT_TRUE(ReadControl(held, xml));
    EXPECT_EQ(held.m_tracks[3].m_variable, L"Held");
    EXPECT_EQ(held.m_tracks[3].m_colour, 7u);
}

TEST_F(ChartTest, IdsOutsideTheirSlotsAreIgnored)
{
    versions.Chart(2);
    // An id outside its slots is skipped and the rest still reads, while a missing or non-numeric
    // id or a missing bar colour makes the whole chart fail. The smallest int is among the ids
    // because subtracting 1 to get an index would overflow, so the range has to be checked first.
    struct Case {
        const char* element;
        bool reads;
    } cases[] = {
        {"<TRACKS><TRACK id=\"0\"><VAR>A</VAR></TRACK></TRACKS>", true},
        {"<TRACKS><TRACK id=\"9\"><VAR>A</VAR></TRACK></TRACKS>", true},
        {"<TRACKS><TRACK id=\"2147483647\"><VAR>A</VAR></TRACK></TRACKS>", true},
        {"<TRACKS><TRACK id=\"-2147483648\"><VAR>A</VAR></TRACK></TRACKS>", true},
        {"<TRACKS><TRACK id=\"2\"><BARS><BAR id=\"0\" color=\"1\">x</BAR><BAR id=\"4\" color=\"1\">x</BAR>"
         "</BARS></TRACK></TRACKS>",
         true},
        {"<BARS><BAR id=\"3\" name=\"x\" color=\"1\"/><BAR id=\"-1\" name=\"x\" color=\"1\"/></BARS>", true},
        {"<TRACKS><TRACK><VAR>A</VAR></TRACK></TRACKS>", false},
        {"<BARS><BAR id=\"one\" color=\"1\"/></BARS>", false},
        {"<BARS><BAR id=\"1\" name=\"x\"/></BARS>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        CPageCodeChart chart;
        const std::string xml = std::string("<CHART name=\"C\">") + c.element + "<EVENTS/></CHART>";
        bool read = false;
        // A bad document may show itself as a false result or as an exception; both count as not
        // read.
        try {
            read = ReadControl(chart, xml);
        } catch (const CXmlException&) {
            read = false;
        }
        EXPECT_EQ(read, c.reads);
        // Checked after failed reads too: a TRACK without a usable id must not put its variable
        // into some other slot.
        for (const TChartTrack& track : chart.m_tracks)
            EXPECT_NE(track.m_variable, L"A");
        EXPECT_EQ(chart.m_tracks[1].m_bars[0].m_value, L"");
        EXPECT_EQ(chart.m_xBarValues[0], L"*");
    }
}

TEST_F(ChartTest, ReadingDefaultsTimeFormatsAndTemplates)
{
    versions.Chart(2);
    auto chart = ReadNew<CPageCodeChart>("<CHART name=\"C\"><TRACKS><TRACK id=\"1\"><VAR>V</VAR></TRACK></TRACKS>"
                                         "<EVENTS/></CHART>");
    ASSERT_NE(chart, nullptr);
    // TRACK 1 holds nothing but its variable, so these are the values the reader gives to missing
    // elements. The label division becomes 1, not 0, and the line width 2.
    EXPECT_EQ(chart->m_tracks[0].m_labelYDiv, 1);
    EXPECT_EQ(chart->m_tracks[0].m_lineWidth, 2);
    EXPECT_EQ(chart->m_tracks[0].m_colour, 0u);
    EXPECT_EQ(chart->m_xAxisMode, L"Scale/offset");
    EXPECT_EQ(chart->m_showAcquisitions, L"No");
    EXPECT_EQ(chart->m_gridDivX, 0);
    EXPECT_EQ(chart->m_gridColour, 0u);
    EXPECT_EQ(ReadNew<CPageCodeChart>("<CHART name=\"C\"/>"), nullptr);

    // In a palette file the x label colour stays the integer it is; the grid colour is a palette index.
    versions.File(20131010);
    FakeTargetDef target;
    // The number 5 stands in both elements of the document below. As grid colour it is looked up
    // here and gives 0x00FF00; as x label colour it stays 5.
    target.colours = {{5, 0x00FF00}};
    CPageCode::SetTargetDefIntf(&target);
    auto old = ReadNew<CPageCodeChart>("<CHART name=\"C\"><GRID><COLOR>5</COLOR></GRID><LABEL><LABELXCOL>5</LABELXCOL>"
                                       "</LABEL><EVENTS/></CHART>");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_labelXColour, 5u);
    EXPECT_EQ(old->m_gridColour, 0x00FF00u);
    // Back to the current version, so that the rest of the test does not run under palette rules.
    versions.File(CurrentFileVersion);

    int count = 0;
    const TChartTimeFmt* formats = CPageCodeChart::GetChartTimeFormats(count);
    ASSERT_EQ(count, 3);
    // The code of a format is not its position in the table: the entry at index 2 has code 5.
    // Lookup by text is case-sensitive and gives -1 for an unknown format.
    EXPECT_EQ(formats[2].code, 5);
    EXPECT_EQ(CPageCodeChart::GetChartTimeFormatValue(L"hh:mm"), 4);
    EXPECT_EQ(CPageCodeChart::GetChartTimeFormatValue(L"HH:MM"), -1);
    EXPECT_EQ(CPageCodeChart::GetChartTimeFormatValue(L"mm:ss"), 1);

    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    // The only variable the module declares, so "Scale" is the one name that the template step can
    // find.
    module->AddVar(new CPlcVar(L"Scale", L"REAL"));
    CPageCodeChart templ;
    templ.m_tracks[2].m_variable = L"Undeclared";
    templ.m_tracks[2].m_scaleY = L"Scale";
    templ.m_tracks[2].m_offsetY = L"Offset";
    templ.m_xData = L"Xs";
    templ.m_xBarValues[0] = L"12";
    // Names that the module does not declare are emptied, here the track's offset and the x data,
    // while the declared scale stays. The bar value "12" also stays, although no variable has that
    // name.
    templ.TransformInTemplate(module);
    EXPECT_EQ(templ.m_tracks[2].m_variable, L"Undeclared"); // data variables stay
    EXPECT_EQ(templ.m_tracks[2].m_scaleY, L"Scale");
    EXPECT_EQ(templ.m_tracks[2].m_offsetY, L"");
    EXPECT_EQ(templ.m_xData, L"");
    EXPECT_EQ(templ.m_xBarValues[0], L"12");

    // A copy keeps its own tracks.
    std::unique_ptr<CPageCodeObj> copy(templ.CreateCopy());
    // Changed after the copy was made; the copy would show the new name if the two shared their
    // tracks.
    templ.m_tracks[2].m_bars[0].m_name = L"Changed";
    EXPECT_EQ(static_cast<CPageCodeChart*>(copy.get())->m_tracks[2].m_bars[0].m_name, L"");
    EXPECT_EQ(static_cast<CPageCodeChart*>(copy.get())->m_tracks[2].m_scaleY, L"Scale");
    CPageCodeTrend trend;
    // A trend refuses the data of a chart and reports it by returning false.
    EXPECT_FALSE(trend.CopyData(&templ));
}

} // namespace
