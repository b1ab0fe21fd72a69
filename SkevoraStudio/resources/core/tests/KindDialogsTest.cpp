// The kind of control a drop creates (type x parameter x control versions) and the button foreground's kind.
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "QeHmiTest/ControlVersions.h"
#include "SkevoraStudio/resources/core/BtnForeSelModel.h"
#include "SkevoraStudio/resources/core/InsertObjectModel.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

using namespace skevora;
using Model = CInsertObjectModel;

// Opens the model for dropping a variable or device parameter and the model for a button's
// foreground, and checks which choices they offer and accept. The offer depends on the control
// versions, so a case sets these through ControlVersions before it constructs and opens a model.
// The tests then read the preselected kind and the enabled controls, make further choices, and for
// the button press Ok and read the resulting value.
TEST(InsertObject, KindsByTypeParameterAndVersions)
{
    struct Case {
        const char* why;
        int type;
        bool parameter;
        int version;      // every kind's control version...
        int editVersion;  // ...but the edit box's
        std::vector<int> enabled;
        // The kind code that Open preselects, before any click; 0 when no kind can be created.
        unsigned chosen;
    };
    const std::vector<int> all1 = {Model::IDC_KIND_EDIT,     Model::IDC_KIND_BUTTON,    Model::IDC_KIND_STATIC,
                                   Model::IDC_KIND_PROGRESS, Model::IDC_KIND_ANIMATION, Model::IDC_KIND_CHECKBOX,
                                   Model::IDC_KIND_COMBOBOX};
    // Version -1 takes a kind off the target, while at 0 a BOOL variable still gets five kinds and
    // lacks the two that need 1. The edit box, code 2048, is preselected where it is offered. With
    // it at -1, an INT variable falls to the progress kind, code 32, and a STRING parameter, which
    // has no other kind, is left with nothing.
    const Case cases[] = {
        {"BOOL variable, versions 1", 1, false, 1, 1, all1, 2048},
        {"BOOL variable, versions 0: no check box, no combo box", 1, false, 0, 0,
         {Model::IDC_KIND_EDIT, Model::IDC_KIND_BUTTON, Model::IDC_KIND_STATIC, Model::IDC_KIND_PROGRESS,
          Model::IDC_KIND_ANIMATION},
         2048},
        {"STRING variable: edit, text box, combo box, animation", 17, false, 1, 1,
         {Model::IDC_KIND_EDIT, Model::IDC_KIND_TEXTBOX, Model::IDC_KIND_ANIMATION, Model::IDC_KIND_COMBOBOX}, 2048},
        {"INT variable", 5, false, 1, 1,
         {Model::IDC_KIND_EDIT, Model::IDC_KIND_PROGRESS, Model::IDC_KIND_ANIMATION, Model::IDC_KIND_COMBOBOX}, 2048},
        {"device parameter: edit and progress", 5, true, 1, 1, {Model::IDC_KIND_EDIT, Model::IDC_KIND_PROGRESS}, 2048},
        {"BOOL parameter likewise", 1, true, 1, 1, {Model::IDC_KIND_EDIT, Model::IDC_KIND_PROGRESS}, 2048},
        {"STRING parameter: the edit box only", 17, true, 1, 1, {Model::IDC_KIND_EDIT}, 2048},
        {"no edit box on the target: the first kind it offers", 5, false, 1, -1,
         {Model::IDC_KIND_PROGRESS, Model::IDC_KIND_ANIMATION, Model::IDC_KIND_COMBOBOX}, 32},
        {"no edit box, a STRING parameter: nothing to create", 17, true, 1, -1, {}, 0},
        {"nothing offered at all", 1, false, -1, -1, {}, 0},
    };
    for (const Case& c : cases) {
        ControlVersions versions;
        versions.Edit(c.editVersion).Button(c.version).Static(c.version).TextBox(c.version).ComboBox(c.version);
        versions.Progress(c.version).Animation(c.version).CheckBox(c.version);
        Model model(c.type, c.parameter);
        model.Open();
        std::vector<int> enabled;
        for (const Model::Kind& kind : Model::kKinds)
            if (model.CanPick(kind.control))
                enabled.push_back(kind.control);
        // The order of kKinds is not under test, so both lists are sorted and compared as sets.
        std::sort(enabled.begin(), enabled.end());
        std::vector<int> expected = c.enabled;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(enabled, expected) << c.why;
        EXPECT_EQ(model.KindCode(), c.chosen) << c.why;
        // With no kind chosen there is nothing to create, so OK must be closed.
        EXPECT_EQ(model.States().IsEnabled(Model::IDC_OK), c.chosen != 0) << c.why;
    }
}

TEST(InsertObject, AClickChoosesOnlyKindsThatCanBePicked)
{
    ControlVersions versions;
    versions.Edit(1).Button(1).Static(1).TextBox(1).ComboBox(1).Progress(1).Animation(1).CheckBox(1);
    Model model(1, false);
    model.Open();
    model.Choose(Model::IDC_KIND_CHECKBOX);
    EXPECT_EQ(model.KindCode(), 16384u);
    EXPECT_EQ(model.CheckedControl(), Model::IDC_KIND_CHECKBOX);
    model.Choose(Model::IDC_KIND_TEXTBOX); // a BOOL makes no text box
    EXPECT_EQ(model.KindCode(), 16384u);
    model.Choose(Model::IDC_KIND_COMBOBOX);
    EXPECT_EQ(model.KindCode(), 32768u);
}

namespace {
// The string "Logo" and the bitmap "logo" differ just in case, which shows which list wins. The
// string texts differ from their ids, so a value taken from the text instead of the id would be
// noticed.
class ButtonForeground : public DialogProject {
protected:
    ButtonForeground()
    {
        const std::int32_t english = 0;
        EXPECT_TRUE(pm.AddLanguage(english, L"English"));
        for (const wchar_t* id : {L"Start", L"Stop", L"Logo"})
            EXPECT_TRUE(pm.SetString(english, id, std::wstring(id) + L" text"));
        for (const wchar_t* name : {L"logo", L"arrow"})
            pm.GetBitmapInfo()[name] = std::make_unique<CPageObjBitmap>(name, false);
    }
};
} // namespace

TEST_F(ButtonForeground, BitmapBeforeStringByButtonVersion)
{
    struct Case {
        const char* why;
        int version;
        const wchar_t* value;
        CBtnForeSelModel::Kind kind;
        const wchar_t* text;
        const wchar_t* string;
        const wchar_t* bitmap;
    };
    using K = CBtnForeSelModel;
    // At version 0 bitmaps are passed over, so "arrow" ends as typed text although the project has
    // it. A nullptr string or bitmap means that list's selection is not checked.
    const Case cases[] = {
        {"a bitmap and a string of one name, version 1: the bitmap", 1, L"Logo", K::KindBitmap, L"", nullptr, L"logo"},
        {"the same with version 0: the string", 0, L"Logo", K::KindString, L"", L"Logo", nullptr},
        {"a bitmap with version 0 is typed text", 0, L"arrow", K::KindText, L"arrow", nullptr, nullptr},
        {"a string id", 1, L"stop", K::KindString, L"", L"Stop", nullptr},
        {"anything else is typed text", 1, L"Press me", K::KindText, L"Press me", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ControlVersions versions;
        versions.Button(c.version);
        CBtnForeSelModel model(&pm, c.value);
        model.Open();
        EXPECT_EQ(model.GetKind(), c.kind) << c.why;
        EXPECT_EQ(model.text, c.text) << c.why;
        EXPECT_EQ(model.States().IsEnabled(K::IDC_KIND_BITMAP), c.version >= 1) << c.why;
        EXPECT_EQ(model.States().IsEnabled(K::IDC_TEXT), c.kind == K::KindText) << c.why;
        EXPECT_EQ(model.States().IsEnabled(K::IDC_STRINGS), c.kind == K::KindString) << c.why;
        EXPECT_EQ(model.States().IsEnabled(K::IDC_BITMAPS), c.kind == K::KindBitmap) << c.why;
        if (c.string) {
            EXPECT_EQ(model.Strings()[std::size_t(model.selectedString)], c.string) << c.why;
        }
        if (c.bitmap) {
            EXPECT_EQ(model.Bitmaps()[std::size_t(model.selectedBitmap)], c.bitmap) << c.why;
        }
        model.Ok();
        // Ok gives the list's spelling, so "stop" comes back as "Stop"; hence the comparison
        // without case.
        EXPECT_TRUE(EqualNoCase(model.value, c.value)) << c.why;
    }
}

TEST_F(ButtonForeground, SwitchingKindsEmptiesTheOthersAndOkTakesTheKindsValue)
{
    ControlVersions versions;
    versions.Button(1);
    // "Hello" is neither a string id nor a bitmap name, so the model opens as typed text and the
    // switch has something to empty.
    CBtnForeSelModel model(&pm, L"Hello");
    model.Open();
    model.ChooseKind(CBtnForeSelModel::KindString);
    EXPECT_TRUE(model.text.empty());
    model.Ok();
    EXPECT_EQ(model.value, L"") << "no string selected";
    model.selectedString = 1;
    model.Ok();
    EXPECT_EQ(model.value, model.Strings()[1]);
    model.ChooseKind(CBtnForeSelModel::KindBitmap);
    EXPECT_EQ(model.selectedString, -1);
    // "logo" was added first, yet index 0 is "arrow": the list does not follow the order of
    // adding.
    model.selectedBitmap = 0;
    model.Ok();
    EXPECT_EQ(model.value, L"arrow") << "bitmaps in the project's order";
}

TEST(ButtonForegroundWithoutManager, AnInternalErrorAndEmptyLists)
{
    ControlVersions versions;
    versions.Button(1);
    // Installed before the model exists, so a report from its construction or from Open is caught.
    // The expected text is the source name and line number, and must change with either.
    InternalErrors errors;
    CBtnForeSelModel model(nullptr, L"Go");
    model.Open();
    EXPECT_EQ(errors.reports, std::vector<std::string>{"DlgBtnForeSel:73"});
    EXPECT_TRUE(model.Strings().empty());
    EXPECT_EQ(model.GetKind(), CBtnForeSelModel::KindText);
    EXPECT_EQ(model.text, L"Go");
}
