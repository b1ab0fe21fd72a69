// The property protocol of page objects on the controls' own tables: keys in any letter case, typed texts
// converted by the row's value type into fields of their own width, value lists and display names.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/FakePageView.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageLine.h"
#include "QeScreenWidgets/PageRect.h"
#include "QeTest/TempFolder.h"

using namespace skevora;

namespace {

// A page object over a table of the test's.
class TableObj : public CPageObj {
public:
    TableObj(const OBJ_PROP* rows, long count)
    {
        Initialize(count, rows);
        BindGeometry();
        Bind(L"Color", &colour);
        Bind(L"Style", &style);
    }
    std::wstring GetContextHelpString() override { return L"PropertiesWndTest"; }
    std::uint32_t colour = 7;
    std::wstring style = L"Flat";
};

const PROP_VAL kStyles[] = {{0, u"Flat"}, {1, u"3D"}, {2, u"Sunken"}};

const OBJ_PROP kRows[] = {
    {1, L"Color", qe::VT_UI4, 8, 0, 0, nullptr, 19058},
    {1, L"COLOR", qe::VT_UI4, 8, 0, 0, nullptr, 19058}, // the same key again: kept once
    {1, L"Style", qe::VT_BSTR, 4, 3, 0, kStyles, 19009},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 0},
    {2, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
};

class Fonts : public CPropIntf {
public:
    const PROP_VAL* GetPropertyValues(const wchar_t* name, int& count) override
    {
        asked.push_back(name);
        count = empty ? 0 : 2;
        return empty ? nullptr : entries;
    }
    PROP_VAL entries[2] = {{0, u"Small"}, {1, u"Large"}};
    bool empty = false;
    std::vector<std::wstring> asked;
};

} // namespace

TEST(PropertyProtocol, KeysInAnyCaseNameOneProperty)
{
    TableObj obj(kRows, long(std::size(kRows)));
    EXPECT_EQ(obj.GetPropertiesNum(0), 5);
    EXPECT_EQ(obj.GetPropertiesNum(1), 4);
    EXPECT_EQ(obj.GetPropertiesNum(2), 1);
    EXPECT_EQ(obj.GetPropertiesNum(3), 0);
    EXPECT_EQ(obj.GetPropertyName(0, 0), L"Color");
    EXPECT_EQ(obj.GetPropertyName(0, 1), L"Style");
    EXPECT_EQ(obj.GetPropertyName(2, 0), L"Font");
    // Out of range: empty, type 1, VT_NULL.
    EXPECT_EQ(obj.GetPropertyName(1, 9), L"");
    EXPECT_EQ(obj.GetPropertyType(7, 0), 1);
    EXPECT_EQ(obj.GetPropertyValueType(1, -1), qe::VT_NULL);
    EXPECT_EQ(obj.GetPropertyType(1, 1), 4);
    EXPECT_EQ(obj.GetPropertyValueType(1, 0), qe::VT_UI4);

    CPageLine line;
    line.SetPosition(CPoint(7, 9));
    EXPECT_EQ(line.GetPropertyValue(L"xpos"), L"7");
    EXPECT_EQ(line.GetPropertyValue(L"YPOS"), L"9");
    EXPECT_EQ(line.GetPropertyValue(L"no such key"), L"");
    EXPECT_EQ(line.GetPropertyValue(1, 2), L"23"); // X2Pos: a new line is 16 units long
}

TEST(PropertyProtocol, TypedTextsAreConvertedAtTheFieldsWidth)
{
    CPageCustomCtrl custom;
    // (text typed, value read back) on "Control id", a VT_UI2 row over a 16-bit field.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"12abc", L"12"}, {L"abc", L"0"}, {L" 40", L"40"}, {L"65535", L"65535"}, {L"65536", L"0"}, {L"-1", L"65535"},
    };
    for (const auto& [typed, read] : cases) {
        EXPECT_TRUE(custom.SetPropertyValue(L"Control id", typed)) << typed;
        EXPECT_EQ(custom.GetPropertyValue(L"Control id"), read) << typed;
    }
    // A VT_UI2 row over a 32-bit position keeps a negative x (NormalizeObjPos leaves an object wider than the
    // page at a negative x); setting the other coordinate does not turn it into a 16-bit value.
    CPageCodeWnd page;
    page.m_width = 100;
    page.m_height = 100;
    FakePageView view;
    view.page = &page;
    CPageCodeCustomCtrl model;
    model.m_name = L"Wide";
    model.m_x = -80;
    model.m_width = 200;
    custom.SetViewInterface(&view);
    custom.SetCodeObjData(&model);
    EXPECT_EQ(custom.GetPropertyValue(L"XPos"), L"-80");
    EXPECT_TRUE(custom.SetPropertyValue(L"YPos", L"5"));
    EXPECT_EQ(custom.GetPropertyValue(L"XPos"), L"-80");
    EXPECT_EQ(model.m_x, -80);
    EXPECT_EQ(model.m_y, 5);
    // Typing 0 keeps it at 0 (not 65536 - 65536 + 0 in 16 bits).
    EXPECT_TRUE(custom.SetPropertyValue(L"XPos", L"0"));
    EXPECT_EQ(model.m_x, 0);
}

TEST(PropertyProtocol, ValueListsComeFromTheRowOrTheDesigner)
{
    TableObj obj(kRows, long(std::size(kRows)));
    EXPECT_EQ(obj.GetPropertyValuesList(L"style"), L"0,Flat|1,3D|2,Sunken|");
    // Kind 8 has no list.
    EXPECT_EQ(obj.GetPropertyValuesList(L"Color"), L"");
    // The designer's list where the row has none; none without a property interface.
    EXPECT_EQ(obj.GetPropertyValuesList(L"Font"), L"");
    Fonts fonts;
    obj.SetPropInterface(&fonts);
    EXPECT_EQ(obj.GetPropertyValuesList(L"Font"), L"0,Small|1,Large|");
    EXPECT_EQ(fonts.asked, std::vector<std::wstring>{L"Font"});
    fonts.empty = true;
    EXPECT_EQ(obj.GetPropertyValuesList(L"Font"), L"");
    // A list value is stored as the text chosen.
    EXPECT_TRUE(obj.SetPropertyValue(L"Style", L"3D"));
    EXPECT_EQ(obj.style, L"3D");
}

TEST(PropertyProtocol, DisplayNamesGoThroughTheDictionary)
{
    TempFolder folder;
    std::ofstream(folder.path() / "lang-xx.dict") << "#language\tTest\nXPos\tPosition X\n";
    CDictionaryMng dictionary(folder.path());
    ASSERT_TRUE(dictionary.LoadLanguage(L"xx"));
    TableObj obj(kRows, long(std::size(kRows)));
    // Row order of group 1: Color, Style, Name, XPos.
    EXPECT_EQ(obj.GetTranslatedPropertyName(1, 3), L"Position X");
    EXPECT_EQ(obj.GetTranslatedPropertyName(1, 0), L"Color");
    EXPECT_EQ(obj.GetTranslatedPropertyName(1, 1), L"Appearance");
    // Without an id the key is shown.
    EXPECT_EQ(obj.GetTranslatedPropertyName(1, 2), L"Name");
    EXPECT_EQ(obj.GetPropertyName(1, 3), L"XPos");
    dictionary.Unload();
    EXPECT_EQ(obj.GetTranslatedPropertyName(1, 3), L"XPos");
}

TEST(PropertyProtocol, UnknownKeysChangeNothing)
{
    TableObj obj(kRows, long(std::size(kRows)));
    EXPECT_FALSE(obj.SetPropertyValue(L"Nothing", L"1"));
    EXPECT_FALSE(obj.IsDropTarget(L"Color"));
    EXPECT_TRUE(obj.CanEditProperty(L"Color"));
    EXPECT_TRUE(obj.CanEditWhenBrowse(L"Color"));
    std::wstring value = L"kept";
    EXPECT_FALSE(obj.BrowseValue(L"Color", value));
    EXPECT_EQ(value, L"kept");
}
