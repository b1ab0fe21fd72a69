// Block pictures and the resources document: ownership, replacing, renaming, the identity-hash text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcObject.h"
#include "StoreTestSupport.h"

namespace {
// A small 24-bit BMP of one colour.
std::string Bmp(int width, int height, std::uint8_t blue)
{
    // Rows in a BMP are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets
    // 16, a width of 4 needs 12 and stays at 12.
    const int row = (width * 3 + 3) & ~3;
    // The pixels follow 14 bytes of file header and 40 of info header, so a 4 by 4 picture takes
    // 54 + 48 = 102 bytes.
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
    std::string bytes(size, '\0');
    // BMP fields are little-endian, whatever the host's order: the low byte goes first, so 54 is
    // stored as 36 00 00 00 in hex.
    const auto put32 = [&bytes](size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero from the fill
    // of the string.
    bytes[26] = 1;
    bytes[28] = 24;
    // Pixels are stored as blue, green, red. Only the first byte of each triple is written, so
    // green and red stay 0, and so do padding bytes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[54 + static_cast<size_t>(y * row + x * 3)] = static_cast<char>(blue);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty workspace and
// its own four files. The widths 4 and 8 tell a.bmp and b.bmp apart once they are loaded.
class BlockImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("a.bmp", Bmp(4, 4, 10));
        dir.Write("b.bmp", Bmp(8, 2, 20));
        // It has the right two-byte signature but no header behind it, so the load has to fail on
        // the content and not on the first bytes.
        dir.Write("broken.bmp", "BM not really");
        // A well-formed picture whose size alone makes it unfit as an icon.
        dir.Write("big.bmp", Bmp(120, 120, 30));
    }
    // Widens the name char by char, which is right only for ASCII names such as those used here.
    std::wstring Path(const char* name) const { return dir() + L"/" + std::wstring(name, name + std::strlen(name)); }

    TempFolder dir;
    CWorkspaceFileSystem wks;
    // Two blocks with different identities: pictures are stored under the SID string, while the
    // getters take the object itself.
    CPlcObject fb{PLCOBJ_FUNCTIONBLOCK, L"Motor"};
    CPlcObject fun{PLCOBJ_FUNCTION, L"Scale"};
};

TEST_F(BlockImages, IconsReplaceImagesAppend)
{
    const std::wstring id = fb.GetObjectSID();
    EXPECT_EQ(wks.LoadBlockImage(Path("a.bmp"), id, true), CPlcImage::LoadOk);
    EXPECT_EQ(wks.GetBlockIcon(&fb)->GetWidth(), 4);
    // A second icon for the same block takes the place of the first: the width goes from 4 to 8
    // and the map still has one entry.
    EXPECT_EQ(wks.LoadBlockImage(Path("b.bmp"), id, true), CPlcImage::LoadOk);
    EXPECT_EQ(wks.GetBlockIcon(&fb)->GetWidth(), 8);
    EXPECT_EQ(wks.GetBlockIconMap().size(), 1u);
    EXPECT_EQ(wks.GetBlockIcon(&fun), nullptr);

    EXPECT_EQ(wks.LoadBlockImage(Path("a.bmp"), id, false), CPlcImage::LoadOk);
    EXPECT_EQ(wks.LoadBlockImage(Path("b.bmp"), id, false), CPlcImage::LoadOk);
    // Loading a.bmp again adds a third entry; pictures of equal name are kept side by side, in the
    // order they were loaded.
    EXPECT_EQ(wks.LoadBlockImage(Path("a.bmp"), id, false), CPlcImage::LoadOk);
    ASSERT_NE(wks.GetBlockImages(&fb), nullptr);
    ASSERT_EQ(wks.GetBlockImages(&fb)->size(), 3u);
    EXPECT_EQ((*wks.GetBlockImages(&fb))[1]->GetName(), L"b.bmp");
    EXPECT_TRUE(wks.GetBlockImages(&fb)->front()->IsLoaded());

    // Failures hand the picture's code through and change nothing.
    EXPECT_EQ(wks.LoadBlockImage(Path("broken.bmp"), id, true), CPlcImage::LoadFailed);
    EXPECT_EQ(wks.LoadBlockImage(Path("missing.bmp"), fun.GetObjectSID(), false), CPlcImage::LoadFailed);
    // An oversized icon has its own code, so a caller can tell it from a file that could not be
    // read.
    EXPECT_EQ(wks.LoadBlockImage(Path("big.bmp"), fun.GetObjectSID(), true), CPlcImage::IconTooLarge);
    EXPECT_EQ(wks.GetBlockIcon(&fb)->GetWidth(), 8);
    // A null pointer, not an empty vector: the failed loads for this block must not leave an entry
    // behind.
    EXPECT_EQ(wks.GetBlockImages(&fun), nullptr);
    EXPECT_EQ(wks.GetBlockIcon(&fun), nullptr);
}

TEST_F(BlockImages, DeleteByNameAllAndIcon)
{
    const std::wstring id = fb.GetObjectSID();
    // Nothing has been loaded for the block yet, so the call has no vector to search and reports
    // false.
    EXPECT_FALSE(wks.DeleteBlockImage(&fb, L"a.bmp", false));
    for (const char* name : {"a.bmp", "b.bmp", "a.bmp"})
        ASSERT_EQ(wks.LoadBlockImage(Path(name), id, false), CPlcImage::LoadOk);
    // Names are compared with case, even though the files were given by path.
    EXPECT_FALSE(wks.DeleteBlockImage(&fb, L"A.bmp", false));
    // One call removes every picture of that name: of a, b, a only b is left.
    EXPECT_TRUE(wks.DeleteBlockImage(&fb, L"a.bmp", false));
    ASSERT_EQ(wks.GetBlockImages(&fb)->size(), 1u);
    EXPECT_EQ(wks.GetBlockImages(&fb)->front()->GetName(), L"b.bmp");
    EXPECT_TRUE(wks.DeleteBlockImage(&fb, L"", true));
    // The vector stays, empty, until all pictures are deleted.
    ASSERT_NE(wks.GetBlockImages(&fb), nullptr);
    // The result says whether a picture was removed, so the same call on the emptied block gives
    // false.
    EXPECT_FALSE(wks.DeleteBlockImage(&fb, L"", true));

    EXPECT_FALSE(wks.DeleteBlockIcon(&fb));
    ASSERT_EQ(wks.LoadBlockImage(Path("a.bmp"), id, true), CPlcImage::LoadOk);
    EXPECT_TRUE(wks.DeleteBlockIcon(&fb));
    EXPECT_EQ(wks.GetBlockIcon(&fb), nullptr);

    ASSERT_EQ(wks.LoadBlockImage(Path("a.bmp"), id, true), CPlcImage::LoadOk);
    // Reset has to drop the icon loaded just above as well as the picture lists.
    wks.Reset();
    EXPECT_TRUE(wks.GetBlockIconMap().empty());
    EXPECT_TRUE(wks.GetAllBlocksImages().empty());
}

TEST_F(BlockImages, RenamedBlocksTakeTheirPictures)
{
    const std::wstring oldId = fb.GetObjectSID();
    const std::wstring newId = fun.GetObjectSID();
    ASSERT_EQ(wks.LoadBlockImage(Path("a.bmp"), oldId, true), CPlcImage::LoadOk);
    ASSERT_EQ(wks.LoadBlockImage(Path("b.bmp"), oldId, false), CPlcImage::LoadOk);
    ASSERT_EQ(wks.LoadBlockImage(Path("b.bmp"), newId, true), CPlcImage::LoadOk);
    // The pictures move to the new identity. The icon already there, 8 wide, gives way to the one
    // that moves in, 4 wide, and the old identity keeps nothing.
    wks.UpdateImages(oldId, newId);
    EXPECT_EQ(wks.GetBlockIcon(&fb), nullptr);
    EXPECT_EQ(wks.GetBlockImages(&fb), nullptr);
    ASSERT_NE(wks.GetBlockIcon(&fun), nullptr);
    EXPECT_EQ(wks.GetBlockIcon(&fun)->GetWidth(), 4);
    ASSERT_EQ(wks.GetBlockImages(&fun)->size(), 1u);
    // An unknown source identity must not create an empty entry under the target; the icon map
    // still counts 1 below.
    wks.UpdateImages(L"nobody", oldId);
    // Source and target are the same here. Storing the pictures and then erasing the source entry
    // would lose them, so this has to change nothing.
    wks.UpdateImages(newId, newId);
    EXPECT_NE(wks.GetBlockIcon(&fun), nullptr);
    EXPECT_EQ(wks.GetBlockIconMap().size(), 1u);
}

constexpr const char* kResources = R"(<resources>
  <fonts><font name="Sans" size="10"/></fonts>
  <texts lang="en"><text id="1">Start</text></texts>
  <state changed="0"/>
</resources>)";

TEST(Resources, HashTextIncludesAndExcludes)
{
    CWorkspaceFileSystem wks;
    EXPECT_FALSE(wks.HasResourcesPCN());
    EXPECT_EQ(wks.GetResourcesXMLStringToHash(), L"");

    auto doc = std::make_unique<CXmlDocument>();
    ASSERT_TRUE(doc->LoadText(qe::Utf8ToWide(kResources)));
    // With false the workspace takes the document over: the pointer is passed by reference and
    // comes back null.
    wks.SetResourcesPCN(doc, false);
    EXPECT_EQ(doc, nullptr);
    ASSERT_TRUE(wks.HasResourcesPCN());
    EXPECT_EQ(qe::xml::Name(wks.GetResourcesPCN()), L"resources");

    const std::wstring whole = wks.GetResourcesXMLStringToHash();
    EXPECT_NE(whole.find(L"Start"), std::wstring::npos);
    EXPECT_NE(whole.find(L"changed"), std::wstring::npos);
    EXPECT_FALSE(whole.ends_with(L"\n"));

    // Excluded: the hash text lacks the node, the document keeps it.
    const std::vector<std::wstring> exclude{L"state", L"nothing/here"};
    // The entries are XPath expressions evaluated from the resources element. One that matches
    // nothing, such as the second, is passed over without an error.
    wks.SetResourcesPCNHashFilter(nullptr, &exclude);
    const std::wstring pruned = wks.GetResourcesXMLStringToHash();
    EXPECT_EQ(pruned.find(L"changed"), std::wstring::npos);
    EXPECT_NE(pruned.find(L"Start"), std::wstring::npos);
    EXPECT_TRUE(wks.GetResourcesPCN().child("state"));

    // Included only: a change outside the selected nodes leaves the text as it was.
    const std::vector<std::wstring> include{L"texts", L"missing", L"fonts/font"};
    // The text is now built from the selected nodes alone; "missing" adds nothing and does not
    // stop the rest.
    wks.SetResourcesPCNHashFilter(&include, nullptr);
    const std::wstring selected = wks.GetResourcesXMLStringToHash();
    // The order follows the list and not the document: fonts stands before texts in the file, yet
    // the texts come first here.
    EXPECT_LT(selected.find(L"Start"), selected.find(L"Sans"));
    EXPECT_EQ(selected.find(L"changed"), std::wstring::npos);
    // The state element is not on the list, so this edit must not reach the hash text, while the
    // edit of a listed text further down must.
    wks.GetResourcesPCN().child("state").attribute("changed").set_value("1");
    EXPECT_EQ(wks.GetResourcesXMLStringToHash(), selected);
    wks.GetResourcesPCN().child("texts").child("text").text().set("Stop");
    EXPECT_NE(wks.GetResourcesXMLStringToHash(), selected);

    // Two null pointers lift the filter, so the attribute edited earlier shows up in the text
    // again.
    wks.SetResourcesPCNHashFilter(nullptr, nullptr);
    EXPECT_NE(wks.GetResourcesXMLStringToHash().find(L"changed=\"1\""), std::wstring::npos);
    // A bad expression is the caller's error.
    const std::vector<std::wstring> bad{L"[["};
    wks.SetResourcesPCNHashFilter(&bad, nullptr);
    // The expression is evaluated when the text is built, so the exception comes from here and not
    // from setting the filter.
    EXPECT_THROW(wks.GetResourcesXMLStringToHash(), CXmlException);
}

// An excluded path that selects the resources element itself leaves nothing of it to hash; the document
// keeps it.
TEST(Resources, ExcludingTheRootLeavesNothingToHash)
{
    CWorkspaceFileSystem wks;
    auto doc = std::make_unique<CXmlDocument>();
    ASSERT_TRUE(doc->LoadText(qe::Utf8ToWide(kResources)));
    wks.SetResourcesPCN(doc, false);
    const std::vector<std::wstring> include{L"texts"};
    // Four ways to select the same element: as the context node, by absolute path, by wildcard
    // below the document node, and by the self axis.
    for (const wchar_t* path : {L".", L"/resources", L"/*", L"self::node()"}) {
        SCOPED_TRACE(Narrow(path));
        const std::vector<std::wstring> exclude{L"state", path};
        wks.SetResourcesPCNHashFilter(nullptr, &exclude);
        EXPECT_EQ(wks.GetResourcesXMLStringToHash(), L"");
        // Exclusion wins over inclusion: texts is asked for, but it lies inside the element that
        // has been cut, so nothing is left.
        wks.SetResourcesPCNHashFilter(&include, &exclude);
        EXPECT_EQ(wks.GetResourcesXMLStringToHash(), L"");
        EXPECT_TRUE(wks.GetResourcesPCN().child("texts"));
    }
    // The document node above the resources has no parent to be removed from: nothing is cut.
    const std::vector<std::wstring> document{L"/"};
    wks.SetResourcesPCNHashFilter(nullptr, &document);
    EXPECT_NE(wks.GetResourcesXMLStringToHash().find(L"Start"), std::wstring::npos);
}

TEST(Resources, CloneKeepsTheCallersDocument)
{
    CWorkspaceFileSystem wks;
    auto doc = std::make_unique<CXmlDocument>();
    ASSERT_TRUE(doc->LoadText(qe::Utf8ToWide(kResources)));
    wks.SetResourcesPCN(doc, true);
    ASSERT_NE(doc, nullptr);
    // The workspace works on its own copy, so cutting the fonts from the caller's document leaves
    // them in the workspace.
    doc->document_element().remove_child("fonts");
    EXPECT_TRUE(wks.GetResourcesPCN().child("fonts"));
    // A null document is accepted even when a clone is asked for, and clears the resources.
    std::unique_ptr<CXmlDocument> none;
    wks.SetResourcesPCN(none, true);
    EXPECT_FALSE(wks.HasResourcesPCN());
    // This overload takes an element. The caller's document lost its fonts above, so their absence
    // shows that the new content arrived; a null node clears the resources again.
    wks.SetResourcesPCN(doc->document_element());
    EXPECT_FALSE(wks.GetResourcesPCN().child("fonts"));
    wks.SetResourcesPCN(pugi::xml_node());
    EXPECT_FALSE(wks.HasResourcesPCN());
}
} // namespace
