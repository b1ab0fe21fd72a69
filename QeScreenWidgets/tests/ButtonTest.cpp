// Buttons of both models over a fake page document: their tables by target, the action with its parameter and
// the model's action object, the events in each model's order, and their drawing as recorded primitives.
#include <gtest/gtest.h>

#include <tuple>

#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeHmiTest/TestFont.h"
#include "QeScreenWidgets/PageButton00_03.h"
#include "QeScreenWidgets/PageButton04.h"
#include "os/RecordingDC.h"

using namespace skevora;

namespace {

// Serialises the model under a fresh CONTROL element and returns the page source as text, so that
// a model can be compared whole before and after a step and the order of its elements checked by
// position.
std::string Document(CPageCodeObj& model)
{
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("CONTROL");
    model.SerializeXML(doc, element, nullptr);
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

// Counts the records that contain part as a plain substring; a record counts once however often
// part occurs in it.
std::size_t Count(const std::vector<std::string>& records, const std::string& part)
{
    return std::size_t(std::count_if(records.begin(), records.end(),
                                     [&](const std::string& r) { return r.find(part) != std::string::npos; }));
}

// A 2 x 2 bitmap, every pixel red.
std::unique_ptr<CPageObjBitmap> RedBitmap()
{
    auto bitmap = std::make_unique<CPageObjBitmap>(L"Red", false);
    // The size comes first and the last four words are the pixels. Red sits in the low byte here,
    // while the recorded drawing shows the same colour as #FF0000, the string the drawing test
    // looks for.
    std::vector<std::uint32_t> words = {2, 2, 0, 24, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
    // function has to return the bitmap.
    EXPECT_TRUE(bitmap->LoadBitmapW(words, nullptr));
    return bitmap;
}

// The view holds plain pointers to the page, font, bitmap and action names; the fixture owns them,
// so they stay valid through the test body. gtest builds a new fixture for each test, so a test
// may change the view, such as its joypad flag or its actions, without affecting the next one.
class Buttons : public ::testing::Test {
protected:
    Buttons() : font(MakeDotFont(L"Small", 6, 8)), bitmap(RedBitmap())
    {
        page.m_width = 320;
        page.m_height = 240;
        view.page = &page;
        view.fonts[L"Small"] = font.get();
        view.bitmaps[L"Red"] = bitmap.get();
        // The model's action object stores the id; the button shows and accepts the name.
        actions.actions = {{0, L"GOTO_PAGE"}, {1, L"SET_VALUE"}, {2, L"CLOSE"}};
        view.actions = &actions;
    }
    std::unique_ptr<CPageObjFont> font;
    std::unique_ptr<CPageObjBitmap> bitmap;
    CPageCodeWnd page;
    FakePageView view;
    FakeActionNames actions;
};

} // namespace

// Builds each button class with its own model class and counts the rows of the property table. A
// joypad target takes two rows off either table, 27 to 25 and 31 to 29.
TEST_F(Buttons, TablesFollowTheModelAndTheTarget)
{
    struct Case {
        const char* what;
        bool newer;
        bool joypad;
        int rows;
    } cases[] = {
        {"older model", false, false, 27},
        {"older model, joypad", false, true, 25},
        {"newer model", true, false, 31},
        {"newer model, joypad: without press variable and type, and the model is taken", true, true, 29},
    };
    for (const Case& c : cases) {
        // Set before the button gets its view and model, so that both calls already see the right
        // target.
        view.joyPad = c.joypad;
        std::unique_ptr<CPageButton> button;
        std::unique_ptr<CPageCodeButton> model;
        if (c.newer) {
            button = std::make_unique<CPageButton04>();
            model = std::make_unique<CPageCodeButton04>();
        } else {
            button = std::make_unique<CPageButton00_03>();
            model = std::make_unique<CPageCodeButton00_03>();
        }
        model->m_name = L"Start";
        model->m_press = L"bStart";
        button->SetViewInterface(&view);
        button->SetCodeObjData(model.get());
        EXPECT_EQ(button->GetPropertiesNum(0), c.rows) << c.what;
        EXPECT_EQ(button->GetName(), L"Start") << c.what;
        // A property that is not in the table reads as an empty string, although the model still
        // holds bStart.
        EXPECT_EQ(button->GetPropertyValue(L"Press variable"), c.joypad ? L"" : L"bStart") << c.what;
        // Written back: the press variable the table does not show stays the model's.
        ASSERT_TRUE(button->SetPropertyValue(L"XPos", L"20")) << c.what;
        // No separate update call is made: setting one property already writes the model.
        EXPECT_EQ(model->m_x, 20) << c.what;
        EXPECT_EQ(model->m_press, L"bStart") << c.what;
    }
}

// One button goes through all the steps, so each step starts from the state the one before it
// left.
TEST_F(Buttons, AnActionWithoutParameterLocksActionPar)
{
    CPageButton04 button;
    CPageCodeButton04 model;
    model.m_name = L"Go";
    button.SetViewInterface(&view);
    button.SetCodeObjData(&model);
    struct Case {
        const wchar_t* action;
        bool parEditable;
        const wchar_t* par;
    } cases[] = {{L"GOTO_PAGE", true, L"Main"}, {L"SET_VALUE", true, L"Main"}, {L"CLOSE", false, L""}};
    for (const Case& c : cases) {
        // The parameter is set before the action, while the action left by the previous round
        // still allows one. CLOSE is therefore the last case: it locks the row and turns Main into
        // an empty string.
        ASSERT_TRUE(button.SetPropertyValue(L"Action par", L"Main"));
        ASSERT_TRUE(button.SetPropertyValue(L"Action", c.action));
        EXPECT_EQ(button.CanEditProperty(L"Action par"), c.parEditable);
        EXPECT_EQ(button.GetPropertyValue(L"Action par"), c.par);
    }
    // The model's action: made with the target's id, its parameter; deleted when emptied.
    ASSERT_TRUE(button.SetPropertyValue(L"Action", L"GOTO_PAGE"));
    ASSERT_TRUE(button.SetPropertyValue(L"Action par", L"Alarms"));
    // ASSERT, since the next two lines dereference the pointer.
    ASSERT_NE(model.m_action, nullptr);
    // GOTO_PAGE has id 0 in the fake list, so 0 is a real action; having no action is shown by a
    // null pointer instead.
    EXPECT_EQ(model.m_action->m_actionId, 0);
    EXPECT_EQ(model.m_action->m_text, L"Alarms");
    ASSERT_TRUE(button.SetPropertyValue(L"Action", L"SET_VALUE"));
    EXPECT_EQ(model.m_action->m_actionId, 1);
    ASSERT_TRUE(button.SetPropertyValue(L"Action", L""));
    EXPECT_EQ(model.m_action, nullptr);
    // Without the target's names the model keeps its action.
    model.m_action = new CPageCodeAction;
    model.m_action->m_actionId = 2;
    // The button's own action is still the empty one set above, which deleted the model's object
    // while the names were there. Without the list the same empty action must leave the object
    // with id 2 in place.
    view.actions = nullptr;
    button.UpdateCodeObjData();
    ASSERT_NE(model.m_action, nullptr);
    EXPECT_EQ(model.m_action->m_actionId, 2);
    EXPECT_FALSE(button.CanEditProperty(L"Action par"));
}

TEST_F(Buttons, EventsAreWrittenInEachModelsOrder)
{
    CPageButton00_03 older;
    CPageCodeButton00_03 olderModel;
    olderModel.m_name = L"Old";
    CPageButton04 newer;
    CPageCodeButton04 newerModel;
    newerModel.m_name = L"New";
    // The events come from one model and are written at once into another that has none.
    CPageCodeButton00_03 olderSource;
    CPageCodeButton04 newerSource;
    for (CPageCodeButton* source : {static_cast<CPageCodeButton*>(&olderSource), static_cast<CPageCodeButton*>(&newerSource)}) {
        source->m_name = L"Source";
        // Both sources get the same events in the same sequence, so a difference in the written
        // order comes from the classes and not from the input.
        source->SetEventCode(L"OnClick", L"Acted");
        source->SetEventCode(L"OnPress", L"Pressed");
        source->SetEventCode(L"OnRelease", L"Released");
    }
    // The first tuple spells out its type; the second can then be a plain braced list, since the
    // element type is taken from the first.
    for (auto [button, source, target] : {std::tuple<CPageButton*, CPageCodeButton*, CPageCodeButton*>{&older, &olderSource, &olderModel},
                                          {&newer, &newerSource, &newerModel}}) {
        button->SetViewInterface(&view);
        button->SetCodeObjData(source);
        // The qualified call skips the button's own version. An ordinary call would load the
        // target's missing events over those just read from the source.
        button->CPageObj::SetCodeObjData(target); // links the model without reading it
        button->UpdateCodeObjData();
    }
    const std::string oldXml = Document(olderModel), newXml = Document(newerModel);
    // find gives a position in the text, so the smaller one belongs to the event written first:
    // press before release for the older model, the reverse for the newer.
    EXPECT_LT(oldXml.find("OnPress"), oldXml.find("OnRelease")) << oldXml;
    EXPECT_LT(newXml.find("OnRelease"), newXml.find("OnPress")) << newXml;
    // The angle brackets make the match an element's whole text, not part of a longer name.
    EXPECT_NE(oldXml.find(">Acted<"), std::string::npos) << oldXml;
    EXPECT_EQ(olderModel.GetEventCode(L"OnClick"), L"Acted");
}

TEST_F(Buttons, DrawnAsTheTargetDrawsThem)
{
    view.grid = {1, 1};
    // Gives each model the same name, font and rectangle, links it and draws into a new recorder.
    // Other fields are left as the caller set them, so a model can be changed and drawn again, as
    // the flat one is below.
    auto draw = [&](CPageButton& button, CPageCodeButton& model) {
        model.m_name = L"B";
        model.m_x = 10, model.m_y = 10, model.m_width = 60, model.m_height = 20;
        model.m_font = L"Small";
        button.SetViewInterface(&view);
        button.SetCodeObjData(&model);
        qe::CRecordingDC dc;
        button.Draw(&dc);
        return dc.Records();
    };
    struct Case {
        const char* what;
        // The older model has one field for both uses: Red is a name among the view's bitmaps and
        // is drawn as a picture, GO is not and is drawn as text.
        const wchar_t* textImg;
        const wchar_t* transparent;
        bool bitmap, text;
    } olderCases[] = {
        {"a text", L"GO", L"FALSE", false, true},
        {"a bitmap's name: the bitmap, no text", L"Red", L"FALSE", true, false},
        {"transparent: the bitmap, never the text", L"Red", L"TRUE", true, false},
        {"transparent text: nothing", L"GO", L"TRUE", false, false},
    };
    for (const Case& c : olderCases) {
        CPageButton00_03 button;
        CPageCodeButton00_03 model;
        model.m_text = c.textImg;
        model.m_transparent = c.transparent;
        model.m_borderColour = qe::RGB(0, 0, 200); // the older model's text colour
        const auto records = draw(button, model);
        // Red stands for the bitmap, as text and border are blue here; the number of red records
        // does not matter.
        EXPECT_EQ(Count(records, "#FF0000") > 0, c.bitmap) << c.what;
        // The text's cells in the border colour.
        const std::size_t cells = std::count_if(records.begin(), records.end(), [](const std::string& r) {
            // rfind with position 0 tests the start of the record. The colour RGB(0, 0, 200) is
            // recorded as #0000C8, 200 being C8 in hexadecimal.
            return r.rfind("fill", 0) == 0 && r.find("#0000C8") != std::string::npos;
        });
        // One filled cell for each of the two letters of GO.
        EXPECT_EQ(cells, c.text ? 2u : 0u) << c.what;
    }
    // The newer model draws bitmap and text.
    CPageButton04 both;
    CPageCodeButton04 bothModel;
    bothModel.m_bitmap = L"Red";
    bothModel.m_text = L"GO";
    bothModel.m_textColour = qe::RGB(0, 0, 200);
    auto records = draw(both, bothModel);
    EXPECT_GT(Count(records, "#FF0000"), 0u);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& r) { return r.rfind("fill", 0) == 0 && r.find("#0000C8") != std::string::npos; }),
              2);

    // Border styles: "3D" raised whatever the target says, "3d" by the target's list (here flat).
    view.appearances = {{L"Flat", 0}, {L"3d", 2}};
    CPageButton04 raised;
    CPageCodeButton04 raisedModel;
    // The list holds 3d but not 3D, so case matters in these names: 3D gives 1 without the list,
    // 3d gives the list's 2.
    raisedModel.m_style = L"3D";
    records = draw(raised, raisedModel);
    EXPECT_GT(Count(records, "#606060"), 0u) << "raised: a dark grey inner ring";
    EXPECT_EQ(raised.GetAppearanceFromBorderStyle(), 1);
    CPageButton04 sunken;
    CPageCodeButton04 sunkenModel;
    sunkenModel.m_style = L"3d";
    // Called for the linking it does; the records are not needed.
    draw(sunken, sunkenModel);
    EXPECT_EQ(sunken.GetAppearanceFromBorderStyle(), 2);
    // Border points 0 with a flat style: a dotted outline keeps the button visible.
    CPageButton00_03 flat;
    CPageCodeButton00_03 flatModel;
    flatModel.m_borderWidth = 0;
    flatModel.m_style = L"Flat";
    records = draw(flat, flatModel);
    // The outline is the button's rectangle as left, top, right, bottom: 10 + 60 = 70 and 10 + 20
    // = 30.
    EXPECT_EQ(Count(records, "focus 10,10,70,30"), 1u);
    flatModel.m_borderWidth = 2;
    flatModel.m_borderColour = qe::RGB(0, 0, 0);
    flatModel.m_colour = qe::RGB(255, 255, 255);
    records = draw(flat, flatModel);
    EXPECT_EQ(Count(records, "focus"), 0u);
}

TEST_F(Buttons, ReadAndWrittenBackUnchanged)
{
    CPageCodeButton04 newer;
    newer.m_name = L"Run";
    newer.m_text = L"Run";
    newer.m_bitmap = L"Red";
    newer.m_press = L"bRun";
    newer.m_action = new CPageCodeAction;
    newer.m_action->m_actionId = 0;
    newer.m_action->m_text = L"Main";
    newer.SetEventCode(L"OnClick", L"RunIt");
    CPageCodeButton00_03 older;
    older.m_name = L"Stop";
    older.m_text = L"Stop";
    older.m_transparent = L"TRUE";
    older.SetEventCode(L"OnRelease", L"StopIt");
    CPageButton04 newerObj;
    CPageButton00_03 olderObj;
    for (auto [obj, model] : {std::pair<CPageButton*, CPageCodeButton*>{&newerObj, &newer}, {&olderObj, &older}}) {
        obj->SetViewInterface(&view);
        // Taken before the button is linked, so that a change made while reading shows up as well
        // as one made while writing.
        const std::string before = Document(*model);
        obj->SetCodeObjData(model);
        obj->UpdateCodeObjData();
        EXPECT_EQ(Document(*model), before);
    }
    EXPECT_EQ(newerObj.GetAction(), L"GOTO_PAGE");
    EXPECT_EQ(newerObj.GetActionPar(), L"Main");
    EXPECT_EQ(newerObj.GetContextHelpString(), L"PropertiesWndButton");
    EXPECT_TRUE(newerObj.IsDropTarget(L"Bitmap"));
    EXPECT_FALSE(newerObj.IsDropTarget(L"Text"));
    // "Selection text/img" from button version 1 on.
    {
        ControlVersions versions;
        versions.Button(1);
        // The button was linked before this version was set, and the same object answers
        // differently in the next block, so the answer follows the version at the time of the
        // call.
        EXPECT_TRUE(olderObj.CanEditProperty(L"Selection text/img"));
    }
    {
        ControlVersions versions;
        versions.Button(0);
        EXPECT_FALSE(olderObj.CanEditProperty(L"Selection text/img"));
    }
}
