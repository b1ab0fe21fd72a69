// Value rules of the XML project files and the two element helpers.
#include <gtest/gtest.h>

#include <string>

#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/XmlValueHelpers.h"

namespace {
using qe::Variant;

// The default passed to each call is mostly the opposite of the expected answer, so a pass shows
// that the value itself decided.
TEST(XmlValueHelpers, VariantsAsTextIntegerAndTruth)
{
    // Text is not read as a number here: L"2" is false while the integer 2 is true. Only the empty
    // variant takes the default, and 0.4 counts as false although it is not zero.
    EXPECT_TRUE(VariantToBool(Variant(L"YES"), false));
    EXPECT_FALSE(VariantToBool(Variant(L"2"), true));
    EXPECT_FALSE(VariantToBool(Variant(L""), true));
    EXPECT_TRUE(VariantToBool(Variant::FromInt(qe::VT_I4, 2), false));
    EXPECT_TRUE(VariantToBool(Variant(), true));
    EXPECT_FALSE(VariantToBool(Variant::Null(), false));
    EXPECT_FALSE(VariantToBool(Variant::FromReal(qe::VT_R8, 0.4), true));

    // Leading digits are enough, and text without any gives 0, not the default 5. Reals are cut
    // towards zero, so -3.9 becomes -3. A bool or an empty variant gives the default.
    EXPECT_EQ(VariantToInt(Variant(L"12abc"), 5), 12);
    EXPECT_EQ(VariantToInt(Variant(L"abc"), 5), 0);
    EXPECT_EQ(VariantToInt(Variant::FromReal(qe::VT_R8, 3.9), 0), 3);
    EXPECT_EQ(VariantToInt(Variant::FromReal(qe::VT_R4, -3.9), 0), -3);
    EXPECT_EQ(VariantToInt(Variant(true), 42), 42);
    EXPECT_EQ(VariantToInt(Variant(), 42), 42);
    // An unsigned 16-bit value must not be sign-extended, which would give -1.
    EXPECT_EQ(VariantToInt(Variant::FromUInt(qe::VT_UI2, 65535), 0), 65535);

    EXPECT_EQ(VariantToText(Variant::FromReal(qe::VT_R8, 2.5)), L"2.500000");
    EXPECT_EQ(VariantToText(Variant::FromInt(qe::VT_I4, -7)), L"-7");
    // The one-byte integer has to print as a number, not as a character.
    EXPECT_EQ(VariantToText(Variant::FromInt(qe::VT_I1, -8)), L"-8");
    EXPECT_EQ(VariantToText(Variant(L"text")), L"text");
    EXPECT_EQ(VariantToText(Variant::Null()), L"");
}

TEST(XmlValueHelpers, AppendElementAndNodeText)
{
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"plcProject");
    const std::wstring note = L"a <note> & more";
    pugi::xml_node userDef = XmlAppendElement(L"userDef", &doc, root);
    XmlAppendElement(L"note", &doc, userDef, note);
    XmlAppendElement(L"author", &doc, userDef, std::wstring());
    EXPECT_EQ(XmlGetNodeText(root, L"userDef/note"), note);
    // An empty text still creates the element. Reading gives L"" for an empty and for a missing
    // element alike, so only this check tells them apart.
    EXPECT_TRUE(root.child("userDef").child("author"));
    EXPECT_EQ(XmlGetNodeText(root, L"userDef/author"), L"");
    EXPECT_EQ(XmlGetNodeText(root, L"userDef/missing"), L"");
    EXPECT_EQ(qe::xml::Name(root.child("userDef").first_child()), L"note");

    EXPECT_THROW(XmlAppendElement(L"x", nullptr, root), CXmlException);
    EXPECT_THROW(XmlAppendElement(L"x", &doc, pugi::xml_node()), CXmlException);
    CXmlDocument other;
    pugi::xml_node foreign = other.CreateWithRoot(L"other");
    // The parent is a valid node but belongs to another document than the one passed.
    EXPECT_THROW(XmlAppendElement(L"x", &doc, foreign), CXmlException);
    EXPECT_THROW(XmlGetNodeText(pugi::xml_node(), L"a"), CXmlException);
    EXPECT_THROW(XmlGetNodeText(root, L"[["), CXmlException);
}
} // namespace
