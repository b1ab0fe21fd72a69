// The instance data of charts and trends: samples, axis modes, tracks and their bars, the sample limit,
// visibility, the defaults that differ between the two kinds, bar names as escaped explicit strings, and the
// assignments of the indexed inputs in inline declaration mode (golden data/instances/trend.st, reviewed by
// hand).
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeTranslator/PlcVar.h"

using namespace gentest;

namespace {

// Page "Main" with the variables X (500 elements), A (200), B (300) and the INT n.
struct ChartPage : Project {
    CPageCodeWnd* main;
    ControlVersions versions;
    explicit ChartPage(int chartVersion = 2, bool initZero = false)
    {
        versions.Chart(chartVersion);
        main = Page(L"Main");
        // Arrays as the page's declarations give them: the element type and the size.
        PageVar(L"Main", L"X", L"INT")->SetSize(L"500");
        PageVar(L"Main", L"A", L"INT")->SetSize(L"200");
        PageVar(L"Main", L"B", L"REAL")->SetSize(L"300");
        // A plain number without a size, used as a bar value and as a sample count that a trend
        // refuses.
        PageVar(L"Main", L"n", L"INT");
        Gen().SetInitZeroReq(initZero);
    }
    // The handle is set by hand because these tests do not run the handle assignment. The 100
    // samples fit into the smallest array, A with 200 elements.
    CPageCodeChart* Chart()
    {
        auto* chart = Control<CPageCodeChart>(main, L"Plot", 0, 0, 1);
        chart->m_controlHandle = 1;
        chart->m_samples = L"100";
        return chart;
    }
    CPageCodeTrend* Trend()
    {
        auto* trend = Control<CPageCodeTrend>(main, L"Speed", 0, 0, 1);
        trend->m_controlHandle = 2;
        return trend;
    }
    // A control has no data until its generation has run. The placeholder text then makes a
    // comparison fail readably instead of dereferencing null.
    static std::wstring Value(const CPageCodeObj* control, const std::wstring& field)
    {
        const auto* data = static_cast<const CPlcGeneratorData*>(control->GetCodeGenData());
        return data ? data->GetFieldValue(field) : L"<no data>";
    }
};

} // namespace

TEST(ChartData, SamplesAxisModesAndTheSampleLimit)
{
    {
        ChartPage p;
        CPageCodeChart* chart = p.Chart();
        // A chart needs a real sample count, while a trend accepts the same "*" and takes 1.
        chart->m_samples = L"*";
        chart->m_tracks[0].m_variable = L"Missing";
        EXPECT_FALSE(p.Gen().GenerateChartData(L"fbMainPlot", chart, p.main));
        // Refused before any track is read.
        EXPECT_EQ(p.Errors(), std::vector<std::string>{"V2323"});
    }
    {
        ChartPage p;
        CPageCodeChart* chart = p.Chart();
        chart->m_xData = L"X";
        chart->m_tracks[0].m_variable = L"A";
        chart->m_tracks[1].m_variable = L"B";
        ASSERT_TRUE(p.Gen().GenerateChartData(L"fbMainPlot", chart, p.main)) << (p.Errors().empty() ? "" : p.Errors()[0]);
        EXPECT_EQ(ChartPage::Value(chart, L"pNSamples"), L"100");
        // The count is a constant and not a variable, so its type input stays undefined.
        EXPECT_EQ(ChartPage::Value(chart, L"tyNSamples"), L"tyUndefined");
        // The arrays have 500 (X), 200 (A) and 300 (B) elements, and the limit is the smallest of
        // these sizes.
        EXPECT_EQ(ChartPage::Value(chart, L"maxNSamples"), L"200");
        EXPECT_EQ(ChartPage::Value(chart, L"pXData"), L"?Main_X");
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkType[1]"), L"tyReal");
        // An unset scale is 1, an unset offset 0 (the model's "0" texts are constants).
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkOffset[0]"), L"0");
    }
    {
        ChartPage p;
        CPageCodeChart* chart = p.Chart();
        // The mode asks for both ends of the axis, but only the minimum is given.
        chart->m_xAxisMode = L"Min/max";
        chart->m_xMin = L"0";
        EXPECT_FALSE(p.Gen().GenerateChartData(L"fbMainPlot", chart, p.main));
        EXPECT_EQ(p.Errors(), std::vector<std::string>{"V2365"});
    }
}

TEST(ChartData, TracksBarsAndVisibility)
{
    // Runs the same chart with and without the request to write zero initial values; only the
    // input for visibility is expected to differ.
    for (bool initZero : {false, true}) {
        ChartPage p(2, initZero);
        CPageCodeChart* chart = p.Chart();
        chart->m_visible = L"FALSE";
        TChartTrack& third = chart->m_tracks[2];
        third.m_variable = L"A";
        third.m_scaleY = L"*";
        third.m_offsetY = L"*";
        // Bars lie in one flat array with three places per track: track index 2 and bar index 1
        // give 2 * 3 + 1 = 7.
        third.m_bars[1].m_value = L"n";
        third.m_bars[1].m_name = L"It's";
        third.m_bars[1].m_colour = 5;
        ASSERT_TRUE(p.Gen().GenerateChartData(L"fbMainPlot", chart, p.main)) << (p.Errors().empty() ? "" : p.Errors()[0]);
        // A constant FALSE leaves no variable to point to, so the input is left out, or written as
        // 0 when zero values are requested.
        EXPECT_EQ(ChartPage::Value(chart, L"pVisVar"), initZero ? L"0" : L"");
        // Track 3's second bar is bar 7; its name is an explicit string, escaped like every display text.
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkBarValue[7]"), L"?Main_n");
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkBarCol[7]"), L"5");
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkBarName[7]"), L"?kStr00001");
        std::wstring constants;
        // The bar name above is only a reference to a generated constant. Its text appears here,
        // so this call has to follow the chart's generation.
        EXPECT_TRUE(p.Gen().GenerateExplicitVars(constants));
        // A bare apostrophe would end the Structured Text literal, so it is written as its
        // hexadecimal code $27.
        EXPECT_NE(constants.find(L"'It$27s'"), std::wstring::npos) << Narrow(constants);
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkScaleY[2]"), L"1");
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkOffset[2]"), L"0");
        // Bar 6 is the first bar of the same track, 2 * 3 + 0. It has no value, and its type falls
        // back to string.
        EXPECT_EQ(ChartPage::Value(chart, L"arTrkBarValueType[6]"), L"tyString");
    }
}

TEST(ChartData, TrendDefaultsAndErrors)
{
    {
        ChartPage p;
        CPageCodeTrend* trend = p.Trend();
        trend->m_samples = L"*";
        trend->m_tracks[0].m_variable = L"A";
        trend->m_tracks[0].m_offsetY = L"*";
        trend->m_tracks[0].m_scaleY = L"*";
        ASSERT_TRUE(p.Gen().GenerateTrendData(L"fbMainSpeed", trend, p.main)) << (p.Errors().empty() ? "" : p.Errors()[0]);
        EXPECT_EQ(ChartPage::Value(trend, L"pNSamples"), L"1");
        // Here the two kinds differ: "*" as offset gives 1 for a trend but 0 for a chart. The
        // scale is 1 for both.
        EXPECT_EQ(ChartPage::Value(trend, L"arTrkOffset[0]"), L"1");
        EXPECT_EQ(ChartPage::Value(trend, L"arTrkScaleY[0]"), L"1");
        // An empty font writes no font input.
        EXPECT_EQ(ChartPage::Value(trend, L"pFont"), L"");
    }
    // Each row spoils one input and keeps the other two valid, so exactly one error is expected: a
    // variable as sample count, an unsupported label format, an unknown track variable.
    const struct {
        const wchar_t* samples;
        const wchar_t* format;
        const wchar_t* track;
        std::vector<std::string> errors;
    } cases[] = {
        {L"n", L"ss", L"A", {"V2347 n"}},
        {L"5", L"mm:ss", L"A", {"V2310 mm:ss"}},
        {L"5", L"ss", L"Missing", {"V2308 TRACK 1: Missing"}},
    };
    for (const auto& c : cases) {
        ChartPage p;
        CPageCodeTrend* trend = p.Trend();
        trend->m_samples = c.samples;
        trend->m_labelFormat = c.format;
        // The message counts tracks from 1, so index 0 is reported as TRACK 1.
        trend->m_tracks[0].m_variable = c.track;
        EXPECT_FALSE(p.Gen().GenerateTrendData(L"fbMainSpeed", trend, p.main));
        // Two rows share the sample count 5, so the label alone does not identify the row; the
        // error list does.
        EXPECT_EQ(p.Errors(), c.errors) << Narrow(c.samples);
    }
}

TEST(ChartData, IndexedInputsAreAssignedInInlineMode)
{
    ChartPage p;
    CPageCodeTrend* trend = p.Trend();
    trend->m_font = L"Arial";
    trend->m_tracks[0].m_variable = L"A";
    trend->m_tracks[0].m_bars[0].m_value = L"7";
    ASSERT_TRUE(p.Gen().GenerateTrendData(L"fbMainSpeed", trend, p.main)) << (p.Errors().empty() ? "" : p.Errors()[0]);
    const auto* data = static_cast<const CPlcGeneratorData*>(trend->GetCodeGenData());
    // Builds the declaration as a page block would hold it: instance name, type and the list of
    // initial values.
    std::wstring text = L"fbMainSpeed : Trend" + data->GetInitList() + L";\n";
    // Appends to the text, which is why the golden holds the declaration followed by the
    // assignments of the array elements.
    EXPECT_TRUE(p.Gen().GenerateTrends(text, p.main));
    ExpectGolden(text, "instances", "trend");
    // The counterpart of the empty font above: a named font is passed in the initial list, while
    // the track data needs a statement of its own.
    EXPECT_NE(text.find(L"pFont:=?Arial"), std::wstring::npos);
    EXPECT_NE(text.find(L"fbMainSpeed.arTrkData[0] := ?Main_A;"), std::wstring::npos);
}
