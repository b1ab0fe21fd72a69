/*
 * Checks the XML layer by writing documents, reading them back and comparing bytes or values, with
 * files kept in a temporary folder. The tests go from loading and saving over XPath and typed
 * reads to escaping, preprocessing and streamed output. Several compare two routes to one result,
 * such as quick against general readers or the stream writer against a saved tree, so a change to
 * one route has to be made in the other as well. Failing calls are checked for their message and
 * for what they leave behind, in the document or on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QeTest/TempFolder.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
namespace x = qe::xml;

namespace {

std::wstring W(const fs::path& p)
{
    return qe::WideFromPath(p);
}

class XmlTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = m_temp.path(); }

    static std::string ReadBytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // Asks the external xmllint tool for a second opinion on well-formedness. A non-zero exit
    // counts as a refusal, which includes the tool not being installed.
    static bool XmllintAccepts(const fs::path& p)
    {
        return std::system(("xmllint --noout '" + p.string() + "' 2>/dev/null").c_str()) == 0;
    }

    // A document with everything the system's files hold: declaration, comment, processing instruction,
    // escaped attribute values, mixed content, CDATA, empty and blank elements, text with CR LF, non-ASCII.
    static void Build(CXmlDocument& doc, const std::wstring& encoding)
    {
        pugi::xml_node root = doc.CreateWithRoot(L"plcProject", encoding);
        x::SetAttribute(root, L"version", L"2.3");
        // "--" may not stand inside an XML comment, so the writer has to alter it for xmllint to
        // accept the file.
        x::AppendComment(root, L"Only UTF-8 -- or ANSI");
        x::AppendProcessingInstruction(root, L"app", L"mode=\"x\"");
        pugi::xml_node a = x::AppendElement(root, L"attrs");
        x::SetAttribute(a, L"quote", L"a\"b'c<d>&e");
        // An XML parser turns literal line ends and tabs in attribute values into spaces. They
        // have to be written as character references to come back unchanged.
        x::SetAttribute(a, L"lines", L"one\ntwo\tthree\r\n");
        x::SetAttribute(a, L"count", -42);
        x::SetAttribute(a, L"mask", 0xFFFFFFFFu);
        x::SetAttribute(a, L"ratio", 0.1);
        x::SetAttribute(a, L"on", true);
        pugi::xml_node mixed = x::AppendElement(root, L"mixed");
        x::AppendText(mixed, L"  lead ");
        x::AppendElement(mixed, L"b", L"bold");
        x::AppendText(mixed, L" tail ");
        // "]]>" would end a CDATA section early, so this content cannot be written as a single
        // section.
        x::AppendCDataElement(root, L"body", L"IF a < b THEN\r\n  c := ']]>';\r\nEND_IF");
        x::AppendElement(root, L"empty", L"");
        // Text of blanks alone must be told apart from formatting white space between elements,
        // which the loader drops.
        x::AppendElement(root, L"blank", L"  ");
        x::AppendElement(root, L"crlf", L"x\r\ny\rz");
        x::AppendElement(root, L"unicode", L"Grüße \u00e9\u4e2d\U0001F600");
        pugi::xml_node deep = x::AppendElement(x::AppendElement(root, L"a"), L"b");
        x::AppendElement(deep, L"c", L"1");
        x::AppendElement(deep, L"c", L"2");
    }

    TempFolder m_temp;
    fs::path m_dir;
};

TEST_F(XmlTest, SaveLoadSaveIsByteIdenticalAndWellFormed)
{
    for (const std::wstring encoding : {L"UTF-8", L"UTF-16"}) {
        SCOPED_TRACE(x::ToUtf8(encoding));
        CXmlDocument doc;
        Build(doc, encoding);
        const fs::path file = m_dir / "Projekt \xC3\xA4.xml"; // UTF-8 file name
        ASSERT_TRUE(XmlSaveFormatted(W(file), doc, true));
        // Taken before the second save, which writes over the same file.
        const std::string first = ReadBytes(file);
        EXPECT_TRUE(XmllintAccepts(file));

        CXmlDocument loaded;
        // Read back through a stored Windows-style path.
        ASSERT_TRUE(loaded.LoadFile(W(m_dir) + L"\\Projekt \u00e4.xml")) << x::ToUtf8(loaded.LastError());
        ASSERT_TRUE(XmlSaveFormatted(W(file), loaded, true));
        // doc still holds CR LF in body and crlf while loaded holds LF, so the writer must bring
        // both to the same bytes.
        EXPECT_EQ(ReadBytes(file), first);
        EXPECT_EQ(XmlGetFormattedString(loaded, true, true), XmlGetFormattedString(doc, true, true));

        // Values survive as the XML rules have them (line ends become "\n").
        pugi::xml_node root = loaded.DocumentElement();
        EXPECT_EQ(x::SelectText(root, L"attrs/@quote"), L"a\"b'c<d>&e");
        EXPECT_EQ(x::SelectText(root, L"attrs/@lines"), L"one\ntwo\tthree\r\n");
        EXPECT_EQ(x::SelectText(root, L"body"), L"IF a < b THEN\n  c := ']]>';\nEND_IF");
        // The string value of mixed content joins "  lead ", "bold" and " tail " with their blanks
        // kept.
        EXPECT_EQ(x::SelectText(root, L"mixed"), L"  lead bold tail ");
        EXPECT_EQ(x::SelectText(root, L"blank"), L"  ");
        EXPECT_EQ(x::SelectText(root, L"crlf"), L"x\ny\nz");
        EXPECT_EQ(x::SelectText(root, L"unicode"), L"Grüße \u00e9\u4e2d\U0001F600");
        EXPECT_EQ(x::GetText(root.child("empty")), L"");
        EXPECT_EQ(loaded.DeclaredEncoding(), encoding);
    }
}

TEST_F(XmlTest, EncodingOfTheWrittenFileFollowsTheDeclaration)
{
    CXmlDocument doc;
    doc.append_child("r");
    // Without a declaration of its own the document is saved as UTF-8 with one added. An element
    // without content is written as a start and an end tag, not as "<r/>".
    EXPECT_EQ(doc.SaveToBytes(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r></r>");
    EXPECT_EQ(doc.SaveToBytes(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r></r>\n");

    // A processing instruction with the target "xml" acts as the declaration. It is added after r,
    // yet must come first in the output, and its encoding selects UTF-16 little-endian with a
    // byte-order mark.
    x::AppendProcessingInstruction(doc, L"xml", L"version='1.0' encoding='UTF-16'");
    const std::string wide = doc.SaveToBytes(false);
    ASSERT_GE(wide.size(), 4u);
    // The explicit length 4 keeps the zero byte that forms the upper half of '<'; a plain literal
    // would end before it.
    EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    CXmlDocument back;
    ASSERT_TRUE(back.LoadBytes(wide.data(), wide.size()));
    EXPECT_EQ(x::Name(back.DocumentElement()), L"r");

    // A declared encoding we do not write is corrected, not left lying.
    doc.SetDeclaration(L"windows-1252");
    EXPECT_EQ(doc.SaveToBytes(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r></r>");
    // An encoding passed by the caller wins over the declared one.
    EXPECT_EQ(doc.SaveToBytes(false, XmlEncoding::Utf16Le).substr(0, 2), "\xFF\xFE");
}

TEST_F(XmlTest, LoadsEveryEncodingByMarkOrDeclaration)
{
    // Widens ASCII to UTF-16 little-endian by putting a zero byte after each character.
    auto utf16 = [](const std::string& ascii, bool mark) {
        std::string out = mark ? "\xFF\xFE" : "";
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r a=\"1\">\r\n  <t>x</t>\r\n</r>";
    // The windows-1252 case includes byte 0x80, which is the euro sign there but a control
    // character in ISO-8859-1, so treating the two encodings as one would fail.
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"utf16 with mark", utf16(body, true), L"x"},
        {"utf16 without mark", utf16(body, false), L"x"},
        {"utf8 with mark", "\xEF\xBB\xBF<r><t>\xC3\xA9</t></r>", L"\u00e9"},
        {"utf8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><t>\xE2\x82\xAC</t></r>", L"\u20ac"},
        {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><t>\xE9\x80</t></r>",
         L"\u00e9\u20ac"},
        {"latin1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><t>\xE9</t></r>", L"\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir / "in.xml";
        WriteBytes(file, c.bytes);
        std::wstring error;
        auto doc = XmlCreateAndLoadFromFile(W(file), &error);
        ASSERT_TRUE(doc) << x::ToUtf8(error);
        EXPECT_EQ(x::SelectText(doc->DocumentElement(), L"t"), c.text);
        // Formatting white space between elements is gone: the root holds only its element.
        int children = 0;
        // A child that is no element adds 100, so a sum of 1 means exactly one element and nothing
        // beside it.
        for (pugi::xml_node n : doc->DocumentElement().children())
            children += n.type() == pugi::node_element ? 1 : 100;
        EXPECT_EQ(children, 1);
    }
}

TEST_F(XmlTest, LoadFailuresSayWhereAndLeaveTheDocumentEmpty)
{
    CXmlDocument doc;
    EXPECT_FALSE(doc.LoadText(L"<r>\n  <a>\n</r>"));
    EXPECT_NE(doc.LastError().find(L"line 3"), std::wstring::npos) << x::ToUtf8(doc.LastError());
    EXPECT_FALSE(doc.DocumentElement());
    EXPECT_FALSE(doc.LoadText(L""));
    EXPECT_FALSE(doc.LoadFile(W(m_dir / "missing.xml")));
    EXPECT_NE(doc.LastError().find(L"missing.xml"), std::wstring::npos);
    std::wstring error;
    EXPECT_EQ(XmlCreateAndLoadFromString(L"not xml", &error), nullptr);
    EXPECT_FALSE(error.empty());

    // A declaration after another node is no declaration XML knows: once saved behind the declaration the
    // writer puts first, the document would not read again.
    for (const char* misplaced : {"<?pi x?><?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r/>",
                                  "<?xml version=\"1.0\"?><r/><?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(misplaced);
        EXPECT_FALSE(doc.LoadBytes(misplaced, std::strlen(misplaced)));
        EXPECT_EQ(doc.LastError(), L"an XML declaration not at the start of the document");
        EXPECT_FALSE(doc.DocumentElement());
        EXPECT_FALSE(doc.LoadText(x::ToWide(misplaced)));
    }
    // The rule concerns the place of the declaration; a processing instruction after it is fine.
    EXPECT_TRUE(doc.LoadText(L"<?xml version=\"1.0\"?><?pi x?><r/>"));
    // 8-bit bytes declared UTF-16 are read as UTF-8 and saved as UTF-16: only when they are UTF-8.
    const std::string wrongBytes = "<?xml version=\"1.0\" encoding=\"utf-16le\"?><?xml\xCD a?><r/>";
    // 0xCD opens a two-byte UTF-8 sequence, but a space follows instead of a continuation byte.
    EXPECT_FALSE(doc.LoadBytes(wrongBytes.data(), wrongBytes.size()));
    EXPECT_EQ(doc.LastError(), L"a document declared UTF-16 in 8-bit bytes that are no UTF-8");
    const std::string utf8Bytes = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\xC3\xA9</r>";
    ASSERT_TRUE(doc.LoadBytes(utf8Bytes.data(), utf8Bytes.size()));
    EXPECT_EQ(x::GetText(doc.DocumentElement()), L"\u00e9");

    // Wide text is already decoded, so the leading mark is skipped and the declared encoding does
    // not affect how the characters are read.
    auto ok = XmlCreateAndLoadFromString(L"\ufeff<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9</r>");
    ASSERT_TRUE(ok);
    EXPECT_EQ(x::GetText(ok->DocumentElement()), L"\u00e9");
}

TEST_F(XmlTest, SaveFailuresKeepTheEarlierFile)
{
    const fs::path file = m_dir / "keep.xml";
    // The content need not be XML; it is a marker that shows whether a failed save touched the
    // file.
    WriteBytes(file, "earlier");
    CXmlDocument empty;
    EXPECT_FALSE(XmlSaveFormatted(W(file), empty, true)); // no root element
    EXPECT_EQ(ReadBytes(file), "earlier");

    CXmlDocument doc;
    doc.CreateWithRoot(L"r");
    // Missing folders are not created on the way; the save fails.
    EXPECT_FALSE(XmlSaveFormatted(W(m_dir / "no" / "such" / "folder.xml"), doc, true));
    // Root may write to a file whatever its mode bits say, so the read-only case proves something
    // just for other users.
    if (geteuid() != 0) {
        ::chmod(file.c_str(), 0444);
        EXPECT_FALSE(doc.SaveFile(W(file)));
        EXPECT_NE(doc.LastError().find(L"read-only"), std::wstring::npos);
        EXPECT_EQ(ReadBytes(file), "earlier");
        ::chmod(file.c_str(), 0644);
    }
    EXPECT_TRUE(doc.SaveFile(W(file)));
    // The saved file must still be writable by its owner, also if saving puts a new file in place
    // of the old one.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left behind
}

TEST_F(XmlTest, XPathSelection)
{
    auto doc = XmlCreateAndLoadFromString(LR"(<ws>
        <folder name="f1" libGeneration="true">
          <folder name="f2" libGeneration="false">
            <folder name="f3"><item id="7"/></folder>
          </folder>
        </folder>
        <n>  -12abc</n><n>x</n><n>3</n>
      </ws>)");
    ASSERT_TRUE(doc);
    pugi::xml_node root = doc->DocumentElement();
    pugi::xml_node item = x::SelectSingleNode(root, L"//item");
    ASSERT_TRUE(item);
    // The parentheses put the ancestors in document order before last() applies, so it picks the
    // innermost match. Here f1 is the one folder with the value 'true'.
    pugi::xml_node gen = x::SelectSingleNode(item, L"(ancestor::folder[@libGeneration = 'true'])[last()]");
    EXPECT_EQ(x::GetAttribute(gen, L"name"), L"f1");

    std::vector<std::wstring> names;
    for (pugi::xml_node f : x::SelectNodes(item, L"ancestor::folder"))
        names.push_back(x::GetAttribute(f, L"name"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"f1", L"f2", L"f3"})); // document order, also for reverse axes

    // Reading skips leading blanks and stops at the first character that is no digit, so "
    // -12abc" gives -12. An existing node without a number gives 0; the default 5 is for a missing
    // node.
    EXPECT_EQ(x::SelectInt(root, L"n[1]", 5), -12);
    EXPECT_EQ(x::SelectInt(root, L"n[2]", 5), 0);
    EXPECT_EQ(x::SelectInt(root, L"missing", 5), 5);
    EXPECT_EQ(x::SelectText(root, L"missing", L"dflt"), L"dflt");
    EXPECT_EQ(x::SelectText(root, L"//item/@id"), L"7");
    // The indentation of the source text is gone, since it was dropped on loading.
    EXPECT_EQ(
        x::OuterXml(x::SelectSingleNode(root, L"folder/folder")),
        L"<folder name=\"f2\" libGeneration=\"false\"><folder name=\"f3\"><item id=\"7\"></item></folder></folder>");
    // A null start node is an ordinary "not found", whereas an expression that cannot be used
    // throws.
    EXPECT_FALSE(x::SelectSingleNode(pugi::xml_node(), L"a"));
    EXPECT_THROW(x::SelectSingleNode(root, L"a[@"), CXmlException);
    // count(a) is valid XPath but yields a number, which cannot be returned as nodes.
    EXPECT_THROW(x::SelectNodes(root, L"count(a)"), CXmlException);
}

TEST_F(XmlTest, DeeplyNestedInputIsNoProblem)
{
    // Code that recursed once per level while parsing, reading text or saving would risk running
    // out of stack at this depth.
    const int depth = 200000;
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"<e>";
    text += L"x";
    for (int i = 0; i < depth; ++i)
        text += L"</e>";
    auto doc = XmlCreateAndLoadFromString(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(x::GetText(doc->DocumentElement()), L"x");
    // The declaration takes 38 bytes, each "<e></e>" pair 7 and the "x" 1, which makes 1400039.
    EXPECT_EQ(doc->SaveToBytes(false).size(), 38 + 7 * size_t(depth) + 1);
    WriteBytes(m_dir / "deep.xml", doc->SaveToBytes(false));
    CXmlDocument pre;
    // The preprocessing loader has a nesting limit and must report it as an error, although the
    // plain loader takes the same content.
    EXPECT_FALSE(LoadXMLFileWithPreProcess(pre, W(m_dir / "deep.xml")));
    EXPECT_NE(pre.LastError().find(L"nested too deeply"), std::wstring::npos);
}

// The preprocessor runs on the build task's thread: a file nested as deep as it allows must not need a
// deep stack (here a thread with 256 KB).
TEST_F(XmlTest, PreprocessingDeepFilesNeedsNoDeepStack)
{
    std::string text = "<?xml version=\"1.0\"?>";
    // 1990 levels stay within the loader's limit, and the conditional block on each level makes
    // the preprocessor work all the way down.
    for (int i = 0; i < 1990; ++i)
        text += "<e><?ifdef X?><gone/><?endif?>";
    text += "x";
    for (int i = 0; i < 1990; ++i)
        text += "</e>";
    WriteBytes(m_dir / "deep.xml", text);
    // Carries the path into the thread and the outcome back. It lives on the test's stack, so the
    // thread must be joined before the test returns.
    struct Job {
        std::wstring path;
        bool ok = false;
        std::wstring text;
    } job;
    job.path = W(m_dir / "deep.xml");
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* job = static_cast<Job*>(p);
                      CXmlDocument doc;
                      job->ok = LoadXMLFileWithPreProcess(doc, job->path);
                      // On failure the text holds the error instead, so the check after the join
                      // can print it.
                      job->text = job->ok ? x::GetText(doc.DocumentElement()) : doc.LastError();
                      return nullptr;
                  },
                  &job),
              0);
    // The results in job may be read from here on, as the thread has finished writing them.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.ok) << x::ToUtf8(job.text);
    EXPECT_EQ(job.text, L"x");
}

TEST_F(XmlTest, TypedAttributes)
{
    CXmlDocument doc;
    pugi::xml_node e = doc.CreateWithRoot(L"e");
    // Signed and unsigned reads accept different ranges. 2147483648 is one more than int32_t holds
    // and reads just as unsigned, while a negative number also reads as unsigned and wraps: -5
    // becomes 0xFFFFFFFB.
    struct Case {
        const wchar_t* text;
        bool isInt;
        int32_t asInt;
        bool isUInt;
        uint32_t asUInt;
    } cases[] = {
        {L"17", true, 17, true, 17u},
        {L" -5 ", true, -5, true, 0xFFFFFFFBu},
        {L"+3", true, 3, true, 3u},
        {L"2147483647", true, 2147483647, true, 2147483647u},
        {L"-2147483648", true, INT32_MIN, true, 0x80000000u},
        {L"2147483648", false, 0, true, 0x80000000u},
        {L"4294967295", false, 0, true, 0xFFFFFFFFu},
        {L"4294967296", false, 0, false, 0},
        {L"12abc", false, 0, false, 0},
        {L"", false, 0, false, 0},
        {L"-", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(x::ToUtf8(c.text));
        x::SetAttribute(e, L"v", c.text);
        // 99 is a value no case yields, so it shows that a failed read leaves the variable as it
        // was.
        int32_t i = 99;
        uint32_t u = 99;
        EXPECT_EQ(x::ReadAttribute(e, L"v", i), c.isInt);
        EXPECT_EQ(i, c.isInt ? c.asInt : 99);
        EXPECT_EQ(x::ReadAttribute(e, L"v", u), c.isUInt);
        EXPECT_EQ(u, c.isUInt ? c.asUInt : 99u);
    }
    x::SetAttribute(e, L"v", L"12abc");
    EXPECT_THROW(x::RequireAttributeInt(e, L"v"), CXmlException);
    EXPECT_THROW(x::RequireAttributeUInt(e, L"absent"), CXmlException);
    x::SetAttribute(e, L"v", -1);
    EXPECT_EQ(x::RequireAttributeUInt(e, L"v"), 0xFFFFFFFFu);

    x::SetAttribute(e, L"d", 0.1);
    double d = 0;
    EXPECT_TRUE(x::ReadAttribute(e, L"d", d));
    // Exact equality is meant: the text must carry enough digits to give back the same double.
    EXPECT_EQ(d, 0.1);

    // Of the numbers tried here "1" counts as true and "2" does not. Blanks are not skipped,
    // unlike in the integer reads above.
    for (auto [text, value] : {std::pair{L"true", true},
                               {L"YES", true},
                               {L"1", true},
                               {L"false", false},
                               {L"2", false},
                               {L"", false},
                               {L" true", false}})
        EXPECT_EQ(x::IsTrue(text), value) << x::ToUtf8(text);
    EXPECT_TRUE(x::GetAttributeBool(e, L"absent", true));
    x::SetAttribute(e, L"b", false);
    EXPECT_EQ(x::GetAttribute(e, L"b"), L"false");
    // The default stands in for an absent attribute; one that is present and says "false" is not
    // overridden by it.
    EXPECT_FALSE(x::GetAttributeBool(e, L"b", true));
    EXPECT_EQ(x::GetAttributeInt(e, L"absent", 4), 4);
}

// Texts XML cannot hold are written in a form strict tools accept and read back unchanged; texts that
// need nothing keep their old bytes and their element gets no mark.
TEST_F(XmlTest, CharactersXmlCannotHoldAreEscapedInMarkedElements)
{
    // A surrogate without its partner is no character, so XML cannot hold it.
    const std::wstring lone(1, wchar_t(0xD800));
    struct Case {
        std::wstring text;
        bool marked;
    } cases[] = {
        {L"plain _x0041_ text & <tags>", false}, {L"form\ffeed", true},
        {L"start\x01 and \x0B", true},           {std::wstring(L"nul") + L'\0' + L"inside", true},
        {L"\uFFFE\uFFFF" + lone, true},          {L"\x0B with literal _x0041_ and _x005F_ and _x12G4_", true},
        {L"tab\tand\nline feed kept", false},
        // A literal "_x000C" right before a character that is escaped must not join the escape's "_".
        {L"form_x000C\x04\x04_feed _x0041\x01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(x::ToUtf8(x::EncodeEscapes(c.text)));
        // Form 0 stores the text as element text, form 1 as CDATA with "]]>" in the middle, form 2
        // as an attribute.
        for (int form = 0; form < 3; ++form) {
            CXmlDocument doc;
            pugi::xml_node root = doc.CreateWithRoot(L"r");
            pugi::xml_node e = x::AppendElement(root, L"e");
            // Set while the element has no mark yet. In form 2 a later attribute may mark the
            // element, and this value must then be rewritten, or its literal "_x0042_" would be
            // decoded to "B" on reading.
            x::SetAttribute(e, L"first", L"_x0042_ before the mark");
            // Gives t an earlier text that looks like an escape, which SetText below has to
            // replace completely.
            if (form == 0)
                x::AppendElement(e, L"t", L"_x0043_");
            if (form == 0)
                x::SetText(e.child("t"), c.text);
            else if (form == 1)
                x::AppendCDataElement(e, L"t", c.text + L"]]>" + c.text);
            else
                x::AppendAttribute(e, "t", c.text);
            // The mark sits on the element that holds the text; for an attribute that is the
            // element carrying it.
            const pugi::xml_node holder = form == 2 ? e : e.child("t");
            EXPECT_EQ(x::IsEscaped(holder), c.marked);
            const fs::path file = m_dir / "escape.xml";
            ASSERT_TRUE(doc.SaveFile(W(file)));
            EXPECT_TRUE(XmllintAccepts(file)) << ReadBytes(file);
            CXmlDocument back;
            ASSERT_TRUE(back.LoadFile(W(file)));
            const pugi::xml_node be = back.DocumentElement().child("e");
            const std::wstring expected = form == 1 ? c.text + L"]]>" + c.text : c.text;
            EXPECT_EQ(form == 2 ? x::AttributeText(be, "t") : x::GetText(be.child("t")), expected);
            // Selecting by XPath must decode in the same way as the direct readers.
            EXPECT_EQ(x::SelectText(back.DocumentElement(), form == 2 ? L"e/@t" : L"e/t"), expected);
            EXPECT_EQ(x::GetAttribute(be, L"first"), L"_x0042_ before the mark");
            EXPECT_EQ(back.SaveToBytes(), doc.SaveToBytes());
        }
    }
    // Unmarked elements are not decoded, and old character references still read.
    CXmlDocument old;
    ASSERT_TRUE(old.LoadText(L"<r a=\"_x0041_\">&#11;_x0041_</r>"));
    EXPECT_EQ(x::GetText(old.DocumentElement()), L"\x0B_x0041_");
    EXPECT_EQ(x::GetAttribute(old.DocumentElement(), L"a"), L"_x0041_");
    // "_x005F_" is itself the escape of an underscore, so encoding must protect literal
    // look-alikes for decoding to give back the same text.
    EXPECT_EQ(x::DecodeEscapes(x::EncodeEscapes(L"_x005F_x0041_\x1F")), L"_x005F_x0041_\x1F");
}

TEST_F(XmlTest, IsXMLString)
{
    // A byte-order mark and blanks around the text are ignored. Text before the first tag, or a
    // tag left open at the end, makes the answer false.
    for (auto [text, value] : {std::pair{L"<a/>", true},
                               {L"  <?xml version='1.0'?><a/>\r\n", true},
                               {L"\ufeff<a></a>", true},
                               {L"a<b/>", false},
                               {L"<a", false},
                               {L"", false},
                               {L"<", false},
                               {L"TARGET x", false}})
        EXPECT_EQ(IsXMLString(text), value) << x::ToUtf8(text);
}

TEST_F(XmlTest, PreprocessingLoader)
{
    fs::create_directory(m_dir / "inc");
    // The included file has its own declaration, which must not end up inside the including
    // document, and a define that has to stay in force after the include.
    WriteBytes(m_dir / "inc" / "common.xml", "<?xml version=\"1.0\"?><param name=\"common\"/><?define FROM_INCLUDE?>");
    WriteBytes(m_dir / "dev.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<device>
  <?ifdef MODBUS?><param name="modbus"/><?else?><param name="plain"/><?endif?>
  <?ifndef MODBUS?>
    <?ifdef NOTHING?><param name="never"/><?endif?>
    <group><?define INNER?><?ifdef INNER?><param name="inner"/><?endif?></group>
  <?endif?>
  <?include "inc/common.xml"?>
  <?ifdef FROM_INCLUDE?><param name="after"/><?endif?>
  <?other keep?>
</device>)");
    auto names = [](const CXmlDocument& doc) {
        std::wstring out;
        for (pugi::xml_node p : x::SelectNodes(doc.DocumentElement(), L"//param"))
            out += x::GetAttribute(p, L"name") + L" ";
        return out;
    };
    CXmlDocument doc;
    ASSERT_TRUE(LoadXMLFileWithPreProcess(doc, W(m_dir / "dev.xml"))) << x::ToUtf8(doc.LastError());
    // Without MODBUS the else branch and the ifndef block apply; "never" is dropped, and "after"
    // appears because the include defined FROM_INCLUDE.
    EXPECT_EQ(names(doc), L"plain inner common after ");
    EXPECT_TRUE(x::SelectSingleNode(doc.DocumentElement(), L"processing-instruction('other')"));
    // Loading into the same document replaces its content. With MODBUS defined the ifndef block
    // goes, and "inner" with it.
    ASSERT_TRUE(LoadXMLFileWithPreProcess(doc, W(m_dir / "dev.xml"), {L"MODBUS"}));
    EXPECT_EQ(names(doc), L"modbus common after ");

    // In order: an ifdef never closed, an endif without an ifdef, an endif inside a child of the
    // element that holds its ifdef, a file including itself, and an include that does not exist.
    for (const char* bad : {"<d><?ifdef A?><x/></d>", "<d><?endif?></d>", "<d><?ifdef A?><x><?endif?></x></d>",
                            "<d><?include self.xml?></d>", "<d><?include missing.xml?></d>"}) {
        SCOPED_TRACE(bad);
        // The name matters: the fourth case includes "self.xml" and so reaches itself.
        WriteBytes(m_dir / "self.xml", bad);
        EXPECT_FALSE(LoadXMLFileWithPreProcess(doc, W(m_dir / "self.xml")));
        EXPECT_FALSE(doc.LastError().empty());
        // doc held a good document before the first case, so a failed load has to clear it.
        EXPECT_FALSE(doc.DocumentElement());
    }
}

} // namespace

// The quick reads give exactly what the general readers give, for plain ASCII values and for everything they
// hand on (marked elements, escapes, text over several nodes, CDATA, non-ASCII, blanks, bad numbers).
TEST_F(XmlTest, QuickReadsAgreeWithTheGeneralReaders)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadText(LR"(<r>
        <e/><e>plain</e><e>  -42abc</e><e>+7</e><e>99999999999</e><e>-99999999999</e><e>x1</e>
        <e>caf&#233; 5</e><e>&#x3000;12</e><e><![CDATA[ 3<4 ]]></e><e>a<b>b</b>c</e><e>one<!--c-->two</e>
        <e escaped="true">a_x0007_b</e><e escaped="true">_x0020_5</e><e>a_x0007_b</e><e escaped="false">_x0031_</e>
        <e v="17"/><e v=" -5 "/><e v="+3"/><e v="2147483648"/><e v="4294967295"/><e v="4294967296"/>
        <e v="-2147483649"/><e v="12abc"/><e v=""/><e v="-"/><e v="&#12288;5"/><e v="Gr&#252;n"/>
        <e escaped="true" v="_x0031_2"/><e escaped="true" v="a_x0007_"/><e v="_x0031_"/><e/>
        </r>)"));
    int elements = 0;
    for (pugi::xml_node e : doc.document_element().children("e")) {
        ++elements;
        SCOPED_TRACE(x::OuterXml(e));
        EXPECT_EQ(x::QuickText(e), x::GetText(e));
        EXPECT_EQ(x::QuickLeadingInt(e), x::LeadingInt(x::GetText(e)));
        EXPECT_EQ(x::QuickAttribute(e, "v"), x::AttributeText(e, "v"));
        EXPECT_EQ(x::QuickAttribute(e, "v"), x::GetAttribute(e, L"v"));
        // Turns a value or a thrown error into one text, so both readers must agree on the message
        // as well as on the number. Elements without "v" take the error path.
        auto outcome = [&](auto read) {
            try {
                return std::to_wstring(read());
            } catch (const CXmlException& error) {
                return L"error: " + error.Text();
            }
        };
        EXPECT_EQ(outcome([&] { return x::QuickRequireInt(e, "v"); }),
                  outcome([&] { return x::RequireAttributeInt(e, L"v"); }));
        EXPECT_EQ(outcome([&] { return x::QuickRequireUInt(e, "v"); }),
                  outcome([&] { return x::RequireAttributeUInt(e, L"v"); }));
    }
    // Makes sure the loop saw the complete list; a short load would otherwise pass unnoticed.
    EXPECT_EQ(elements, 32);
    // Nodes other than elements read as GetText reads them.
    pugi::xml_node text = doc.document_element().child("e").next_sibling().first_child();
    EXPECT_EQ(x::QuickText(text), L"plain");
    EXPECT_EQ(x::QuickText(pugi::xml_node()), L"");
    EXPECT_EQ(x::QuickLeadingInt(pugi::xml_node()), 0);
}

// The streamed writer gives the bytes the document layer saves for a pugixml tree of the same elements: every
// ASCII character (controls, the escaped ones), text beyond ASCII and invalid code points, NUL cutting a value
// short, numbers, elements with and without children, deep and shallow closes.
TEST_F(XmlTest, StreamWriterWritesWhatTheTreeSaves)
{
    // Starts at 1 because the tree takes the value as a C string, which a zero would end.
    std::string ascii;
    for (int c = 1; c < 128; ++c)
        ascii += char(c);
    std::wstring wide = L"a\u00E9\u20AC";
    // Takes in both ends of the surrogate range, the last valid code point 0x10FFFF, the first one
    // beyond it and a value far outside. The writer must replace invalid ones just as ToUtf8 does
    // for the tree.
    for (std::uint32_t c : {0xD800u, 0xDFFFu, 0xFFFDu, 0x1F600u, 0x10FFFFu, 0x110000u, 0xFFFFFFFBu})
        wide += wchar_t(c);
    wide += L"<&\">\t\r\n";
    // Length 12 counts "before", the NUL and "after". The tree stops at the NUL through c_str(),
    // so the writer has to stop there too and write "before".
    const std::wstring cut(L"before\0after", 12);

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    root.append_attribute("n") = 7;
    pugi::xml_node a = root.append_child("a");
    a.append_attribute("ascii") = ascii.c_str();
    a.append_attribute("wide") = x::ToUtf8(wide).c_str();
    a.append_attribute("cut") = x::ToUtf8(cut).c_str();
    a.append_attribute("neg") = -12;
    pugi::xml_node b = a.append_child("b");
    b.append_child("c").append_attribute("empty") = "";
    b.append_child("d");
    root.append_child("e");

    // The calls mirror the tree above: attributes directly follow the Start of their element,
    // before its first child, and End closes the innermost open element.
    x::CStreamWriter out;
    out.Start("root");
    out.Attribute("n", 7);
    out.Start("a");
    out.Attribute("ascii", std::string_view(ascii));
    out.Attribute("wide", std::wstring_view(wide));
    out.Attribute("cut", std::wstring_view(cut));
    out.Attribute("neg", -12);
    out.Start("b");
    out.Start("c");
    out.Attribute("empty", std::string_view(""));
    out.End();
    out.Start("d");
    out.End();
    // Closes b and then a directly after d, so the indentation has to step back level by level as
    // in the tree.
    out.End();
    out.End();
    out.Start("e");
    out.End();
    std::wstring error;
    // root is still open here, so Save must refuse; the next End completes the document.
    EXPECT_FALSE(out.Save(qe::WideFromPath(m_dir / "early.xml"), error)) << "saved with an element open";
    out.End();

    EXPECT_EQ(out.Bytes(), x::DocumentBytes(doc, true, XmlEncoding::Utf8));
    ASSERT_TRUE(out.Save(qe::WideFromPath(m_dir / "stream.xml"), error)) << qe::Utf8FromWide(error);
    ASSERT_TRUE(x::SaveDocument(doc, qe::WideFromPath(m_dir / "tree.xml"), true, XmlEncoding::Utf8, error));
    EXPECT_EQ(ReadBytes(m_dir / "stream.xml"), ReadBytes(m_dir / "tree.xml"));
}
