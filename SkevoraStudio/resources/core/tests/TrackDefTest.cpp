// "Track properties" of charts and trends: the record read and written back (index, "*", visibility), the data and
// visibility lists by type and source, the Y axis modes, the min/max refusal and the chart-only controls.
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "TrackDocument.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeScreenWidgets/PageChart.h"
#include "SkevoraStudio/resources/core/TrackDefModel.h"

using skevora::CTrackDefModel;
using Names = std::vector<std::wstring>;

namespace skevora {
namespace {

// Gives the tests one page and two CPageChart objects that differ only in the code object
// attached, a chart or a trend, so a test picks the kind by passing one or the other.
class TrackDef : public DialogProject {
protected:
    TrackDef() : document(pm)
    {
        // The project is filled first, because GetPage looks up "Main" in it.
        FillProject();
        main = pm.GetPage(L"Main");
        chartObject.SetCodeObjData(&chart);
        trendObject.SetCodeObjData(&trend);
        CPageCodeChart::SetVersion(2);
    }
    // The version is set through a static call and outlives the fixture, so it goes back to 0 to
    // keep version 2 from leaking into other tests.
    ~TrackDef() override { CPageCodeChart::SetVersion(0); }

    CPageCodeWnd* main = nullptr;
    CPageCodeChart chart;
    CPageCodeTrend trend;
    CPageChart chartObject;
    CPageChart trendObject;
    TrackDocument document;
};

TEST_F(TrackDef, TheRecordReadAndWrittenBack)
{
    struct Case {
        const char* why;
        const wchar_t* variable;
        const wchar_t* visible;
        const wchar_t* name;      // the data variable the dialog shows
        // Null means that no index is expected; the index text is then not compared.
        const wchar_t* index;     // the index, null without the index flag
        bool always;              // "&TRUE" chosen
        const wchar_t* writtenTo; // what OK without changes writes
    };
    const Case cases[] = {
        {"an indexed variable", L"Samples[3]", L"TRUE", L"Samples", L"3", true, L"Samples[3]"},
        {"a plain variable and a visibility variable", L"Counter", L"Flag", L"Counter", nullptr, false, L"Counter"},
        {"no variable", L"*", L"TRUE", L"", nullptr, true, L"*"},
        {"an empty variable", L"", L"TRUE", L"", nullptr, true, L"*"},
        {"a bracket without its end is a name", L"Samples[3", L"TRUE", L"Samples[3", nullptr, true, L"Samples[3"},
    };
    for (const Case& c : cases) {
        TChartTrack track;
        track.m_variable = c.variable;
        track.m_visible = c.visible;
        // The bar and the minimum are never edited here. They are there to prove that an untouched
        // dialog hands back the fields it was given.
        track.m_bars[1] = {L"High", L"80", 0xFF};
        track.m_yMin = L"-5";
        CTrackDefModel model(&chartObject, main, &document, &pm);
        model.FromTrack(track);
        model.Open();
        EXPECT_EQ(model.values.variable, c.name) << c.why;
        EXPECT_EQ(model.values.indexed, c.index != nullptr) << c.why;
        if (c.index) {
            EXPECT_EQ(model.values.index, c.index) << c.why;
        }
        EXPECT_EQ(model.values.visibleAlways, c.always) << c.why;
        EXPECT_EQ(model.States().IsEnabled(CTrackDefModel::IDC_VISIBILITY_LIST), !c.always) << c.why;
        EXPECT_EQ(model.States().IsEnabled(CTrackDefModel::IDC_VISIBILITY_FILTER), !c.always) << c.why;
        // The record has a minimum without a maximum, yet Ok has to succeed here. The refusal is
        // tested separately, after a switch to the min/max mode.
        ASSERT_TRUE(model.Ok(user)) << c.why;
        // A fresh record is filled, so the values compared below can only come from the model and
        // not from the input.
        TChartTrack written;
        model.ToTrack(written);
        EXPECT_EQ(written.m_variable, c.writtenTo) << c.why;
        EXPECT_EQ(written.m_visible, c.visible) << c.why;
        EXPECT_EQ(written.m_bars[1].m_name, L"High") << c.why;
        EXPECT_EQ(written.m_bars[1].m_value, L"80") << c.why;
        EXPECT_EQ(written.m_yMin, L"-5") << c.why;
    }
    // One user serves all the cases, so this proves that none of them raised a message box.
    EXPECT_TRUE(user.boxes.empty());
}

TEST_F(TrackDef, ListsByTypeAndSource)
{
    CTrackDefModel model(&chartObject, main, &document, &pm);
    model.Open();
    Names filters;
    for (const auto& entry : model.Filters())
        filters.push_back(entry.text);
    EXPECT_EQ(filters, (Names{L"Page locals", L"Global variables", L"Target", L"PLC application", L"All"}))
        << "bit 2 lists global variables and says so";
    // Both filters start at index 4, the last of the five entries, "All".
    EXPECT_EQ(model.DataFilter(), 4);
    EXPECT_EQ(model.VisibilityFilter(), 4);
    // Title and Name (STRING) are never data; sysTick of the PLC application stands once, as the target's.
    EXPECT_EQ(model.DataNames(), (Names{L"Counter", L"Flag", L"Level", L"LocalCount", L"LocalOn", L"Motor_On",
                                        L"Samples", L"sysRun", L"sysTick"}));
    // Counter, Level, LocalCount and sysTick are offered as data but not for visibility, while
    // Samples is in both lists.
    EXPECT_EQ(model.VisibilityNames(), (Names{L"Flag", L"LocalOn", L"Motor_On", L"Samples", L"sysRun"}));

    model.ChooseDataFilter(0);
    EXPECT_EQ(model.DataNames(), (Names{L"LocalCount", L"LocalOn"}));
    // Index 2 is "Target". Its sysTick is missing here, since the type rule still applies within a
    // source. The two filters are independent: the data list stays on the page locals.
    model.ChooseVisibilityFilter(2);
    EXPECT_EQ(model.VisibilityNames(), (Names{L"sysRun"}));
    model.ChooseDataFilter(9);
    EXPECT_EQ(model.DataFilter(), 0) << "an index out of range changes nothing";

    // The position counts within the filtered list: with LocalCount and LocalOn showing, 1 is
    // LocalOn, not the second name of the full list.
    model.PickData(1);
    EXPECT_EQ(model.values.variable, L"LocalOn");
    EXPECT_EQ(model.SelectedData(), 1);

    CTrackDefModel orphan(&chartObject, main, nullptr, &pm);
    orphan.Open();
    EXPECT_TRUE(orphan.DataNames().empty()) << "without the page document nothing is listed";
}

TEST_F(TrackDef, YAxisModesAndTheMinMaxRefusal)
{
    CTrackDefModel model(&chartObject, main, &document, &pm);
    TChartTrack track;
    // With a scale and an offset in the record, the dialog has to open in the scale/offset mode,
    // showing those fields and hiding the minimum.
    track.m_scaleY = L"2";
    track.m_offsetY = L"10";
    model.FromTrack(track);
    model.Open();
    EXPECT_TRUE(model.States().IsShown(CTrackDefModel::IDC_SCALE));
    EXPECT_FALSE(model.States().IsShown(CTrackDefModel::IDC_MIN));

    // Mode 1 is min/max. Switching clears the fields of the mode being left, so a record cannot
    // keep values of both; switching back to 0 below clears the minimum and maximum likewise.
    model.ChooseYMode(1);
    EXPECT_EQ(model.values.yScale, L"");
    EXPECT_EQ(model.values.yOffset, L"");
    EXPECT_FALSE(model.States().IsShown(CTrackDefModel::IDC_OFFSET_BROWSE));
    EXPECT_TRUE(model.States().IsShown(CTrackDefModel::IDC_MAX_BROWSE));
    model.values.yMin = L"0";
    EXPECT_FALSE(model.Ok(user)) << "only a minimum";
    // ASSERT stops the test here if there is no box, because the next lines index the first one.
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, L"'Y Min' and 'Y Max' must be both specified");
    EXPECT_EQ(user.boxes[0].flags, skevora::kMbIconWarning);
    // The refused Ok leaves the model usable: adding the missing maximum is enough for the next Ok
    // to pass.
    model.values.yMax = L"100";
    EXPECT_TRUE(model.Ok(user));

    model.ChooseYMode(0);
    EXPECT_EQ(model.values.yMin, L"");
    EXPECT_EQ(model.values.yMax, L"");
    EXPECT_TRUE(model.Ok(user)) << "scale and offset may stay empty";

    // The "..." buttons pass the field to the document's browser under the field's property name.
    document.answer = L"EXPR:3";
    EXPECT_TRUE(model.Browse(CTrackDefModel::kBarBrowse[2]));
    EXPECT_EQ(model.values.bars[2].value, L"EXPR:3");
    // With an empty answer the scripted browser returns false, as a cancelled one would, and
    // Browse has to pass that on.
    document.answer.clear();
    EXPECT_FALSE(model.Browse(CTrackDefModel::IDC_SCALE_BROWSE));
    model.Browse(CTrackDefModel::IDC_MAX_BROWSE);
    // The document records each name before it looks at the answer, so the two browses that
    // returned nothing are listed too, in call order.
    EXPECT_EQ(document.browsed, (Names{L"Horizontal bar value", L"Y scale", L"YMax"}));
}

TEST_F(TrackDef, WidthAndYAxisOnlyForAChartOfVersionTwo)
{
    struct Case {
        const char* why;
        bool trend;
        int version;
        bool enabled;
    };
    // Each of the last two cases breaks one condition only: the chart has the wrong version, and
    // the trend has version 2 but is no chart.
    const Case cases[] = {
        {"a chart of version 2", false, 2, true},
        {"a chart of version 1", false, 1, false},
        {"a trend", true, 2, false},
    };
    for (const Case& c : cases) {
        // The version is set before the model is built and opened, so the model sees it whenever
        // it reads it.
        CPageCodeChart::SetVersion(c.version);
        CTrackDefModel model(c.trend ? &trendObject : &chartObject, main, &document, &pm);
        model.Open();
        EXPECT_EQ(model.HasChartAxis(), c.enabled) << c.why;
        for (int control : {CTrackDefModel::IDC_WIDTH, CTrackDefModel::IDC_SCALE_OFFSET, CTrackDefModel::IDC_MIN_MAX})
            EXPECT_EQ(model.States().IsEnabled(control), c.enabled) << c.why << " " << control;
    }
}

TEST_F(TrackDef, PickersOfferTheTargetsColours)
{
    CTrackDefModel model(&chartObject, main, &document, &pm);
    TChartTrack track;
    // The track and its first bar get different colours, so a picker wired to the wrong field
    // would fail the checks below.
    track.m_colour = 0x0000FF;
    track.m_bars[0].m_colour = 0x00FF00;
    model.FromTrack(track);
    model.Open();
    EXPECT_EQ(model.Picker(CTrackDefModel::IDC_COLOUR).buttons.size(), 16u) << "8 per row, two rows";
    EXPECT_EQ(model.Picker(CTrackDefModel::IDC_COLOUR).colour, 0x0000FFu);
    EXPECT_EQ(model.Picker(CTrackDefModel::kBarColours[0]).colour, 0x00FF00u);
}

} // namespace
} // namespace skevora
