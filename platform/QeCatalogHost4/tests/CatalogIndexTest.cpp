// The index under the catalogue server, for what the server's answers cannot show cheaply: the limits of the
// folder walk and the encodings of template files.
#include "QeCatalogHost4/CatalogIndex.h"

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

using namespace qe::catalog;

namespace {
// At 83 bytes this fits the 100-byte limit of the second case below, while b.pct with its 200
// added blanks comes to 283. A text longer than 100 bytes would change what that case leaves out.
const std::string kTemplate = "<devicetemplate><deviceinfo deviceid='D'><targetdef/></deviceinfo></devicetemplate>";

// Ends each line with a line feed, so that one comparison checks the wording, order and number of
// the errors.
std::wstring Errors(const Index& index)
{
    std::wstring all;
    for (const auto& e : index.errors)
        all += e + L"\n";
    return all;
}
} // namespace

TEST(CatalogIndex, FilesFoldersAndCountsPastTheLimitsAreLeftOutWithAnError)
{
    TempFolder temp;
    temp.Write("a.pct", kTemplate);
    temp.Write("b.pct", kTemplate + std::string(200, ' '));
    temp.Write("d1/d2/deep.pct", kTemplate);
    temp.Write("d1/near.pct", kTemplate);

    struct Case {
        IndexLimits limits;
        std::size_t templates;
        const wchar_t* error;
    } cases[] = {
        {{}, 4, L""},
        {{100, kMaxDepth, kMaxFiles}, 3, L"b.pct: larger than 100 bytes\n"},
        {{kMaxTemplateBytes, 2, kMaxFiles}, 3, L"d1/d2: folder deeper than 2 levels, not read\n"},
        {{kMaxTemplateBytes, kMaxDepth, 2}, 2, L"more than 2 files; the rest is not read\n"},
    };
    // The sorted order is a.pct, b.pct, d1/d2/deep.pct, d1/near.pct, so a limit of 2 files keeps
    // the first two and gives one line for the rest. With a depth limit of 2, d1/near.pct still
    // counts and d1/d2 gets a single line as a folder.
    for (const auto& c : cases) {
        Index index = IndexFolder(temp.path(), c.limits);
        ASSERT_TRUE(index.document);
        EXPECT_EQ(index.templates, c.templates) << qe::Utf8FromWide(c.error);
        EXPECT_EQ(Errors(index), c.error);
    }
    EXPECT_FALSE(IndexFolder(temp.path() / "a.pct").document) << "a file is no catalogue folder";
}

TEST(CatalogIndex, TemplatesInUtf16AreReadAndEntitiesAreNotFetched)
{
    pugi::xml_document document;
    pugi::xml_node catalog = document.append_child("catalog");
    std::u16string text =
        u"\xFEFF<devicetemplate><deviceinfo deviceid='\u00C4'><HMIdef/></deviceinfo></devicetemplate>";
    // The size is in bytes, two for each UTF-16 unit with the byte-order mark included. The index
    // holds UTF-8, so U+00C4 is read back as C3 84.
    EXPECT_EQ(AddTemplateFile(catalog, "Hmi/U.pct", text.data(), text.size() * 2), FileKind::Template);
    EXPECT_STREQ(catalog.child("devicetemplate").child("deviceinfo").attribute("deviceid").value(), "\xC3\x84");

    std::string entity = "<!DOCTYPE devicetemplate [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                         "<devicetemplate><deviceinfo><description>&x;</description></deviceinfo></devicetemplate>";
    EXPECT_EQ(AddTemplateFile(catalog, "E.pct", entity.data(), entity.size()), FileKind::Template);
    // The reference stays in the text as written, neither replaced by the file's content nor
    // dropped.
    EXPECT_STREQ(catalog.last_child().child("deviceinfo").child_value("description"), "&x;");

    std::wstring error;
    std::string two = kTemplate + kTemplate;
    EXPECT_EQ(AddTemplateFile(catalog, "Two.pct", two.data(), two.size(), &error), FileKind::Malformed);
    EXPECT_EQ(error, L"not exactly one root element");
    // The two are Hmi/U.pct and E.pct from above; Two.pct must not leave even its first root
    // behind.
    EXPECT_EQ(catalog.select_nodes("devicetemplate").size(), 2u) << "nothing of a file left out stays";
}
