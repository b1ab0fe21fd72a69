/*
 * Drives a node list and its node objects mostly as a script would, by looking up a member name
 * through IDispatch and invoking the id it gives. Objects reached this way hand out further
 * objects over the same pugixml tree, so a change made through one shows in later reads. The
 * custom C++ interfaces are then queried from the same objects and must lead to the same nodes.
 * The second test covers how a failed call is reported and that the object still answers
 * afterwards.
 */
#include "QeBase/XmlNodeList.h"

#include <gtest/gtest.h>

#include "QeBase/QeInvoke.h"
#include "QeBase/XmlNode.h"

using namespace qe;

namespace {
std::shared_ptr<pugi::xml_document> Parse(const char* text)
{
    auto document = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(document->load_string(text));
    return document;
}

// Without hr a failed Invoke goes unnoticed here and the caller just gets the result as Invoke
// left it, so tests of failures must pass hr.
Variant Call(IDispatch* object, std::uint16_t flags, const wchar_t* member, std::vector<Variant> args = {},
             ExcepInfo* excep = nullptr, HRESULT* hr = nullptr)
{
    std::wstring name = member;
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(std::span<const std::wstring>(&name, 1), &id), S_OK) << name;
    Variant result;
    HRESULT answer = object->Invoke(id, flags, args, &result, excep);
    if (hr)
        *hr = answer;
    return result;
}
} // namespace

TEST(XmlNodeList, MembersByNameReadTheNodesAndTheListOutlivesItsDocumentsOwner)
{
    auto document = Parse("<c><deviceinfo deviceid='A' visible='No'><targetdef><files><file>x.tgt</file>"
                          "<file>y.img</file></files></targetdef></deviceinfo><deviceinfo name='B'/></c>");
    RefPtr<IDispatch> list = xml::MakeXmlNodeList(document, xml::SelectNodeSet(*document, L"//deviceinfo"));
    document.reset(); // the owner replaces its document; the list keeps it

    EXPECT_EQ(Call(list.Get(), DISPATCH_PROPERTYGET, L"length"), Variant(2));
    Variant first = Call(list.Get(), DISPATCH_METHOD, L"item", {Variant(0)});
    ASSERT_EQ(first.Type(), VT_DISPATCH);
    IDispatch* device = first.GetDispatch();
    EXPECT_EQ(Call(device, DISPATCH_PROPERTYGET, L"nodeName"), Variant(L"deviceinfo"));
    EXPECT_EQ(Call(device, DISPATCH_METHOD, L"getAttribute", {Variant(L"visible")}), Variant(L"No"));
    EXPECT_EQ(Call(device, DISPATCH_METHOD, L"getAttribute", {Variant(L"caption")}).Type(), VT_NULL);
    // The text of an element joins the text of its descendants in document order with nothing
    // between: "x.tgt" and "y.img" give "x.tgty.img".
    EXPECT_EQ(Call(device, DISPATCH_PROPERTYGET, L"text"), Variant(L"x.tgty.img"));

    Variant files = Call(device, DISPATCH_METHOD, L"selectNodes", {Variant(L"targetdef/files/file")});
    EXPECT_EQ(Call(files.GetDispatch(), DISPATCH_PROPERTYGET, L"length"), Variant(2));
    Variant attribute = Call(device, DISPATCH_METHOD, L"selectSingleNode", {Variant(L"@visible")});
    EXPECT_EQ(Call(attribute.GetDispatch(), DISPATCH_PROPERTYGET, L"text"), Variant(L"No"));
    EXPECT_EQ(Call(attribute.GetDispatch(), DISPATCH_PROPERTYGET, L"xml"), Variant(L"visible=\"No\""));
    Variant none = Call(device, DISPATCH_METHOD, L"selectSingleNode", {Variant(L"simulation")});
    // A node that is not found is still VT_DISPATCH, with a null pointer inside, whereas the
    // missing attribute above is VT_NULL.
    EXPECT_EQ(none.Type(), VT_DISPATCH);
    EXPECT_EQ(none.GetDispatch(), nullptr);

    // The number 7 is stored as the text "7", and the new attribute follows the existing ones,
    // which the searched string below depends on.
    Call(device, DISPATCH_METHOD, L"setAttribute", {Variant(L"caption"), Variant(7)});
    EXPECT_NE(Call(device, DISPATCH_PROPERTYGET, L"xml").GetText().find(L"visible=\"No\" caption=\"7\">"),
              std::wstring::npos);
    EXPECT_EQ(Call(list.Get(), DISPATCH_METHOD, L"item", {Variant(2)}).GetDispatch(), nullptr) << "past the end";

    // C++ callers reach the pugixml nodes through the custom interface.
    auto nodes = list.Query<xml::IXmlNodeList>(xml::IID_IXmlNodeList);
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->Length(), 2u);
    EXPECT_STREQ(nodes->Item(1).node().attribute("name").value(), "B");
    EXPECT_FALSE(nodes->Item(2));
    auto node = RefPtr<IDispatch>(device).Query<xml::IXmlNodeObject>(xml::IID_IXmlNodeObject);
    ASSERT_TRUE(node);
    // Comparing pugixml handles shows that both interfaces point at one node in the tree, not at
    // equal copies.
    EXPECT_EQ(node->Node().node(), nodes->Item(0).node());
}

TEST(XmlNodeList, ABadXPathFailsTheCallWithItsErrorAndTheNodeGoesOn)
{
    auto document = Parse("<c><d/></c>");
    RefPtr<IDispatch> node = xml::MakeXmlNodeObject(document, pugi::xpath_node(document->first_child()));
    ExcepInfo excep;
    HRESULT hr = S_OK;
    Call(node.Get(), DISPATCH_METHOD, L"selectNodes", {Variant(L"d[")}, &excep, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_NE(excep.description.find(L"d["), std::wstring::npos) << excep.description;
    // A number is not turned into an XPath text; it is refused as a wrong type, with a different
    // code from a bad expression.
    Call(node.Get(), DISPATCH_METHOD, L"selectNodes", {Variant(3)}, nullptr, &hr);
    EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
    Variant result;
    ASSERT_TRUE(QeInvoke(node.Get(), DISPATCH_METHOD, L"selectNodes", &result, 1, L"d"));
    EXPECT_EQ(Call(result.GetDispatch(), DISPATCH_PROPERTYGET, L"length"), Variant(1));
}
