// Sets: references found in texts and resolved against plain and array sets, names ignoring case, and the
// "SET" elements of the document (type mapping, defaults, attribute order, elements without a name).
#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageSetManager.h"

namespace {

// Resolves references of the form "#Name(index)" to set elements and checks how SET elements are
// read and written. The fixture fills one manager with a plain set of three names, an array set
// with its variable and an array set without one. The first two tests use that manager directly;
// the other two build or read a project of their own and look at its sets. Common wraps SET
// elements into the smallest document these tests need.
std::string Common(const std::string& children)
{
    return "<PRJ_RESOURCES version=\"20181002\"><COMMON_OBJECTS>" + children + "</COMMON_OBJECTS></PRJ_RESOURCES>";
}

class SetsTest : public ::testing::Test {
protected:
    SetsTest()
    {
        CPageCode::SetVersion(CurrentFileVersion);
        CPageSet* names = sets.AddSet(L"Names", L"STRINGS", 0, 0, false);
        // Position -1 appends, so A, B and C get the indexes 0, 1 and 2.
        for (const wchar_t* name : {L"A", L"B", L"C"})
            names->AddElem(name, -1);
        // An array set holds a single element, the array variable; its size 10 limits the index,
        // and the offset 1 is added when the name is formed.
        sets.AddSet(L"Arr", L"VARIANT", 10, 1, false)->AddElem(L"Tank", -1);
        sets.AddSet(L"Empty_array", L"VARIANT", 4, 0, false);
    }
    CPageSetManager sets;
};

TEST_F(SetsTest, ReferencesResolve)
{
    // "reference" is about the form of the text alone. A well-formed reference to an unknown set
    // or past the end has it true, with index -1 and no set.
    struct Case {
        const wchar_t* text;
        bool reference;
        int index;
        const wchar_t* names;
        const wchar_t* set;
    };
    // "#(1)" has no name, so the search goes on to "#Names(0)". "007" is read as decimal 7, which
    // with the offset gives Tank[8]. 99999999999 does not fit into an int and is no reference at
    // all, while 2147483647 just fits and fails on the array size instead. "#Empty_array(1)" lies
    // within the size 4 but has no variable to name.
    const Case cases[] = {
        {L"#Names(2)", true, 2, L"C", L"Names"},         {L"Label #names(1) closing remark", true, 1, L"B", L"Names"},
        {L"#Names(3)", true, -1, L"", nullptr},          {L"#Names(-1)", false, -1, L"", nullptr},
        {L"#Names()", false, -1, L"", nullptr},          {L"#Names(x)", false, -1, L"", nullptr},
        {L"#(1) #Names(0)", true, 0, L"A", L"Names"},    {L"#Arr(007)", true, 7, L"Tank[8]", L"Arr"},
        {L"#Arr(9)", true, 9, L"Tank[10]", L"Arr"},      {L"#Arr(10)", true, -1, L"", nullptr},
        {L"#Arr(99999999999)", false, -1, L"", nullptr}, {L"#Arr(2147483647)", true, -1, L"", nullptr},
        {L"#Nope(1)", true, -1, L"", nullptr},           {L"#Empty_array(1)", true, 1, L"", L"Empty_array"},
        {L"Names(1)", false, -1, L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qe::xml::ToUtf8(c.text));
        EXPECT_EQ(CPageSet::IsNameOfSet(c.text), c.reference);
        EXPECT_EQ(sets.GetIndexFromName(c.text), c.index);
        EXPECT_EQ(sets.GetNameVarParFromName(c.text), c.names);
        CPageSet* set = sets.GetSetFromName(c.text);
        // The dash replaces a null set on both sides, so a set found or missing against
        // expectation shows as a difference in text.
        EXPECT_EQ(set ? set->GetName() : L"-", c.set ? c.set : L"-");
    }
    int index = -1;
    // The element and the index come back separately: the array variable has no element of its own
    // for index 4, so the caller needs both.
    CPageSetElem* element = sets.GetVarParFromName(L"#Arr(4)", index);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), L"Tank") << "an array set answers its array variable";
    EXPECT_EQ(index, 4);
    EXPECT_EQ(sets.GetVarParFromName(L"#Empty_array(1)", index), nullptr) << "an array set without element";
}

TEST_F(SetsTest, NamesIgnoreLetterCaseExceptGetSetNumElem)
{
    EXPECT_EQ(sets.AddSet(L"NAMES", L"STRINGS", 0, 0, false), nullptr);
    // This lookup compares letter case exactly and answers -1 for a name it does not find, unlike
    // GetSet below.
    EXPECT_EQ(sets.GetSetNumElem(L"names"), -1);
    EXPECT_EQ(sets.GetSetNumElem(L"Names"), 3);
    ASSERT_NE(sets.GetSet(L"nAmEs"), nullptr);
    EXPECT_TRUE(sets.GetSet(L"names")->ExistsElem(L"b"));
    // The cast picks the overload that takes a position. Three sets exist, so position 3 is the
    // first one past the end.
    EXPECT_EQ(sets.GetSet(std::size_t(3)), nullptr);
    EXPECT_EQ(sets.GetSet(std::size_t(0))->GetElement(3), nullptr);
    EXPECT_EQ(sets.GetFirstFreeName(), L"Set_0");
    sets.AddSet(L"Set_0", L"", 0, 0, false);
    sets.AddSet(L"set_1", L"", 0, 0, false);
    // set_1 blocks the number 1 despite its small letter, so the next free name is Set_2.
    EXPECT_EQ(sets.GetFirstFreeName(), L"Set_2");
    EXPECT_TRUE(sets.DeleteSet(L"SET_1"));
    EXPECT_FALSE(sets.DeleteSet(L"SET_1"));
    EXPECT_FALSE(sets.DeleteSet(std::size_t(9)));

    // Z goes in front and gives Z, A, B, C; E is appended at 4; G at 7 needs fillers at 5 and 6,
    // which makes eight elements.
    CPageSet& set = *sets.GetSet(L"Names");
    set.AddElem(L"Z", 0);
    set.AddElem(L"E", -1);
    set.AddElem(L"G", 7); // past the end: default elements fill the gap
    ASSERT_EQ(set.GetElemNum(), 8u);
    EXPECT_EQ(set.GetElement(0)->GetName(), L"Z");
    EXPECT_EQ(set.GetElement(4)->GetName(), L"E");
    EXPECT_EQ(set.GetElement(5)->GetName(), L"");
    EXPECT_EQ(set.GetElement(5)->GetAlign(), L"Right");
    EXPECT_EQ(set.GetElement(7)->GetName(), L"G");
    // Position 8 equals the number of elements and is already outside.
    EXPECT_FALSE(set.DeleteAt(8));
    EXPECT_TRUE(set.DeleteAt(0));
    EXPECT_EQ(set.GetElement(0)->GetName(), L"A");
}

TEST_F(SetsTest, DocumentTypesDefaultsAndDuplicates)
{
    CPageCode code;
    ASSERT_TRUE(ReadProject(code,
                            Common("<SET id=\"R\" type=\"RESOURCES\"/><SET id=\"S\" type=\"STRINGS\"/>"
                                   "<SET id=\"V\" type=\"VARIANT\" array=\"5\" offset=\"2\" dynamic=\"Yes\"/>"
                                   "<SET id=\"L\" type=\"strings\"/><SET id=\"O\" type=\"Other\"/><SET id=\"N\"/>"
                                   "<SET id=\"d\" type=\"STRINGS\"><VAL>first</VAL><!-- note --><VAL align=\"\" "
                                   "format=\"%d\" min=\"1\"/></SET>"
                                   "<SET id=\"D\" type=\"VARIANT\"><VAL>skipped</VAL></SET>"),
                            nullptr));
    const CPageSetManager& read = code.m_sets;
    // RESOURCES and STRINGS in capitals both become STRINGS. Everything else tried here becomes
    // VARIANT: lower-case "strings", an unknown word and a missing type.
    const std::pair<const wchar_t*, const wchar_t*> types[] = {
        {L"R", L"STRINGS"}, {L"S", L"STRINGS"}, {L"V", L"VARIANT"}, {L"L", L"VARIANT"},
        {L"O", L"VARIANT"}, {L"N", L"VARIANT"}, {L"d", L"STRINGS"},
    };
    // Eight SET elements are in the document, but "D" repeats "d" apart from letter case, so seven
    // sets remain.
    ASSERT_EQ(read.GetSetsNum(), std::size(types));
    for (const auto& [name, type] : types)
        EXPECT_EQ(read.GetSet(name)->GetType(), type) << qe::xml::ToUtf8(name);
    const CPageSet* v = read.GetSet(L"V");
    EXPECT_TRUE(v->IsArray());
    EXPECT_EQ(v->GetOffsetOfArray(), 2);
    // "Yes" counts as dynamic; a missing attribute, as on S, does not.
    EXPECT_TRUE(v->IsDynamic());
    EXPECT_FALSE(read.GetSet(L"S")->IsDynamic());

    const CPageSet* d = read.GetSet(L"D");
    // The XML comment between the two values does not count as an element.
    ASSERT_EQ(d->GetElemNum(), 2u) << "the second set of the name is skipped with its values";
    const CPageSetElem* second = d->GetElement(1);
    EXPECT_EQ(second->GetName(), L"");
    // The attribute is present but empty and is treated like a missing one: the default applies.
    EXPECT_EQ(second->GetAlign(), L"Right");
    EXPECT_EQ(second->GetVisible(), L"TRUE");
    EXPECT_EQ(second->GetSelectable(), L"TRUE");
    EXPECT_EQ(second->GetFormat(), L"%d");
    EXPECT_EQ(second->GetMin(), L"1");
    EXPECT_EQ(second->GetMax(), L"");
}

TEST_F(SetsTest, WrittenAttributesAndEveryElementKept)
{
    CPageCode code;
    CPageSet* strings = code.m_sets.AddSet(L"Texts", L"STRINGS", 0, 0, false);
    strings->AddElem(L"One", -1);
    // The type is not one of the known words and is written as VARIANT below.
    CPageSet* variant = code.m_sets.AddSet(L"Vars", L"anything", 0, 0, true);
    CPageSetElem* element = variant->AddElem(L"Level", -1);
    element->SetFormat(L"%5.1f");
    element->SetMin(L"0");
    element->SetMax(L"100");
    element->SetSelectable(L"FALSE");
    variant->AddElem(L"", -1);
    variant->AddElem(L"Speed", -1);

    const std::string text = WriteProject(code, nullptr);
    // The array attributes are written even when both are 0.
    EXPECT_NE(text.find("<SET id=\"Texts\" type=\"STRINGS\" array=\"0\" offset=\"0\" dynamic=\"false\">"),
              std::string::npos);
    // In a STRINGS set the value carries no format, alignment or limits, just its visibility.
    EXPECT_NE(text.find("<VAL visible=\"TRUE\">One</VAL>"), std::string::npos);
    EXPECT_NE(text.find("<SET id=\"Vars\" type=\"VARIANT\" array=\"0\" offset=\"0\" dynamic=\"true\">"),
              std::string::npos);
    // The search covers the whole tag, so it also fixes the order of the six attributes.
    EXPECT_NE(text.find("<VAL format=\"%5.1f\" align=\"Right\" min=\"0\" max=\"100\" select=\"FALSE\" "
                        "visible=\"TRUE\">Level</VAL>"),
              std::string::npos)
        << text;

    // The element without a name is written too, so "#Vars(2)" still selects Speed after reading back.
    CPageCode again;
    ASSERT_TRUE(ReadProject(again, text, nullptr));
    ASSERT_EQ(again.m_sets.GetSet(L"Vars")->GetElemNum(), 3u);
    EXPECT_EQ(again.m_sets.GetNameVarParFromName(L"#Vars(2)"), L"Speed");
    EXPECT_EQ(WriteProject(again, nullptr), text);
}

} // namespace
