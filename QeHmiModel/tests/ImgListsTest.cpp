// Image lists: validation codes with their out indexes, the shared sort's order, names and the
// "IMAGE_LIST" elements of the document.
#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageImgListManager.h"

namespace {

using Records = std::vector<CPageImgListElem>;

// Builds lists of value ranges with a bitmap name each and checks their validation, sorting,
// naming and XML form. ListOf turns a table row into a list, and Order flattens a list to its
// bitmap names so that one comparison covers the whole order. The sorts run one after another on
// the same list, so a result depends on the order the sort before it left. The last test reads a
// project text and writes it again.
std::unique_ptr<CPageImgList> ListOf(const Records& records)
{
    auto list = std::make_unique<CPageImgList>();
    for (const CPageImgListElem& r : records)
        list->AddElem(r.m_init, r.m_end, r.m_bitmap);
    return list;
}

std::wstring Order(const CPageImgList& list)
{
    std::wstring text;
    for (std::size_t i = 0; i < list.GetElemNum(); ++i)
        text += list.GetAt(i)->m_bitmap + L" ";
    return text;
}

TEST(ImgListsTest, ValidateGivesTheFirstProblemAndItsRecord)
{
    // Only the presence of a name matters to the validation: b is mapped to false and still passes
    // in the "sound" case.
    const BitmapNameMap bitmaps{{L"a", true}, {L"b", false}, {L"c", true}};
    struct Case {
        const char* what;
        Records records;
        int code;
        // Counts records from 0. It is -1 when there is no problem or when the code concerns the
        // list as a whole, as with overlaps or two defaults.
        int index;
    };
    // Both ends belong to a range, so 0 to 10 and 10 to 20 collide at 10. One record alone gets
    // the same code as an empty list. A leading blank or plus sign, as in " 0" and "+5", is
    // accepted in a number.
    const Case cases[] = {
        {"empty list", {}, 2567, -1},
        {"one sound record", {{L"0", L"9", L"a"}}, 2567, -1},
        {"sound", {{L"0", L"9", L"a"}, {L"10", L"20", L"b"}, {L"*", L"*", L"c"}}, 0, -1},
        {"overlap at one value", {{L"0", L"10", L"a"}, {L"10", L"20", L"b"}}, 2565, -1},
        {"half default", {{L"0", L"9", L"a"}, {L"*", L"5", L"b"}}, 2561, 1},
        {"empty end", {{L"3", L"", L"a"}, {L"10", L"20", L"b"}}, 2562, 0},
        {"reversed", {{L"0", L"9", L"a"}, {L"20", L"10", L"b"}}, 2564, 1},
        {"unknown bitmap", {{L"0", L"9", L"a"}, {L"10", L"20", L"zz"}}, 2568, 1},
        {"two defaults", {{L"*", L"*", L"a"}, {L"0", L"9", L"b"}, {L"*", L"*", L"c"}}, 2566, -1},
        {"record checks come before overlaps", {{L"0", L"10", L"a"}, {L"5", L"20", L"b"}, {L"*", L"1", L"c"}}, 2561, 2},
        {"negative ranges", {{L"-10", L"-1", L"a"}, {L" 0", L"+5", L"b"}}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no case expects, which proves that Validate sets the index even when
        // it finds nothing wrong.
        int index = 99;
        EXPECT_EQ(ListOf(c.records)->Validate(index, bitmaps), c.code);
        EXPECT_EQ(index, c.index);
    }
}

TEST(ImgListsTest, SortsPutTheDefaultFirstAndReverseTies)
{
    auto list = ListOf({{L"10", L"20", L"x"}, {L"*", L"*", L"d"}, {L"0", L"9", L"y"}, {L"-5", L"-1", L"x"}});
    list->SortByVal(true);
    // By value the ranges run -5, 0, 10 behind the default, hence x, y, x.
    EXPECT_EQ(Order(*list), L"d x y x ");
    EXPECT_EQ(list->GetAt(1)->m_init, L"-5");
    list->SortByBmp();
    EXPECT_EQ(Order(*list), L"d x x y ");
    // Before this sort the x of -5 stood ahead of the x of 10. Now the one of 10 comes first.
    EXPECT_EQ(list->GetAt(1)->m_init, L"10") << "equal bitmap names end reversed";
    list->SortByVal(false);
    EXPECT_EQ(list->GetDefault(), list->GetAt(0));
    // With four records, 4 is the first index past the end: reading gives null and deleting
    // answers false.
    EXPECT_EQ((*list)[4], nullptr);
    EXPECT_FALSE(list->DeleteAt(4));
}

TEST(ImgListsTest, ManagerNamesAppendAndSort)
{
    CPageImgListManager lists;
    EXPECT_EQ(lists.AddList(L""), nullptr);
    // AddList returns the new list, so a record can be chained on. That works only for a name that
    // is neither empty nor taken, since both give null.
    lists.AddList(L"List2")->AddElem(L"0", L"1", L"mine");
    lists.AddList(L"List0");
    EXPECT_EQ(lists.AddList(L"List0"), nullptr);
    // List0 and List2 are taken, so the gap at 1 is used before any higher number.
    EXPECT_EQ(lists.GetFirstFreeName(), L"List1");
    EXPECT_NE(lists.AddList(L"list0"), nullptr) << "names compare exactly";

    CPageImgListManager other;
    other.AddList(L"List2")->AddElem(L"5", L"6", L"theirs");
    other.AddList(L"Extra")->AddElem(L"*", L"*", L"e");
    // List2 exists on both sides and keeps its own record, while Extra is added: three lists
    // become four.
    lists.Append(&other);
    ASSERT_EQ(lists.GetListNum(), 4u);
    EXPECT_EQ(Order(*lists.FindList(L"List2")), L"mine ");
    EXPECT_EQ(Order(*lists.FindList(L"Extra")), L"e ");
    lists.Sort();
    EXPECT_EQ(lists[0]->GetName(), L"Extra");
    // Capital letters sort before small ones, which puts list0 behind List2.
    EXPECT_EQ(lists[3]->GetName(), L"list0");
    EXPECT_EQ(lists[4], nullptr);
    EXPECT_FALSE(lists.DeleteListAt(4));
    EXPECT_TRUE(lists.DeleteList(L"List0"));
    EXPECT_FALSE(lists.DeleteList(L"List0"));
    // Copy replaces what was there. Three lists remained before it, and only the two of the other
    // manager are left.
    lists.Copy(&other);
    EXPECT_EQ(lists.GetListNum(), 2u);
}

TEST(ImgListsTest, DocumentQuotedIdsAndDuplicates)
{
    // The version is static and shared by the class, so it is set before the document is read.
    CPageCode::SetVersion(CurrentFileVersion);
    CPageCode code;
    ASSERT_TRUE(ReadProject(code,
                            "<PRJ_RESOURCES version=\"20181002\"><COMMON_OBJECTS>"
                            "<IMAGE_LIST id=\"&quot;Levels&quot;\"><VAL init=\"0\" end=\"9\">low</VAL>"
                            "<VAL end=\"*\">half</VAL><!-- c --><X init=\"*\" end=\"*\"/></IMAGE_LIST>"
                            "<IMAGE_LIST id=\"Levels\"><VAL init=\"1\" end=\"2\">skipped</VAL></IMAGE_LIST>"
                            "<IMAGE_LIST id=\"\"><VAL/></IMAGE_LIST>"
                            "</COMMON_OBJECTS></PRJ_RESOURCES>",
                            nullptr));
    // The quotes around the first id are stripped, which makes the second list a duplicate that is
    // skipped. The list with an empty id is dropped too.
    ASSERT_EQ(code.m_imageLists.GetListNum(), 1u);
    CPageImgList* list = code.m_imageLists.FindList(L"Levels");
    ASSERT_NE(list, nullptr);
    // The element named X counts as a record because its tag is not checked; the XML comment does
    // not count.
    ASSERT_EQ(list->GetElemNum(), 3u);
    EXPECT_EQ(list->GetAt(1)->m_init, L"");
    EXPECT_EQ(list->GetAt(1)->m_end, L"*");
    EXPECT_TRUE(list->GetAt(2)->IsDefault());
    EXPECT_EQ(list->GetAt(2)->m_bitmap, L"");

    const std::string text = WriteProject(code, nullptr);
    EXPECT_NE(text.find("<IMAGE_LIST id=\"Levels\">"), std::string::npos);
    EXPECT_NE(text.find("<VAL init=\"0\" end=\"9\">low</VAL>"), std::string::npos) << text;
}

} // namespace
