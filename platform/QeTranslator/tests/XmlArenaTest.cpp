// A run of elements parsed into an arena holds what the document parser makes of it (judged by that parser's own
// parse of the same bytes: names, kinds, values, attributes in order, places), or is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <pugixml.hpp>

#include "QeTranslator/XmlArena.h"
#include "QeTranslator/XmlPieces.h"

namespace {

// The nodes under a node as text, with each node's place: the two parses must give the same.
template <class Node> void Describe(Node node, int depth, std::string& out)
{
    for (Node n = node.first_child(); n; n = n.next_sibling()) {
        out += std::string(std::size_t(depth) * 2, ' ');
        switch (n.type()) {
        case pugi::node_element: out += "element"; break;
        case pugi::node_pcdata: out += "text"; break;
        case pugi::node_cdata: out += "cdata"; break;
        default: out += "other"; break;
        }
        out += " '" + std::string(n.name()) + "' '" + n.value() + "' @";
        if constexpr (std::is_same_v<Node, pugi::xml_node>) {
            out += std::to_string(n.offset_debug());
        } else {
            out += std::to_string(n.offset());
            // The length the parse noted is the value's as it ends at its NUL (0 for an element).
            EXPECT_EQ(n.value_length(), std::strlen(n.value())) << n.value();
        }
        for (auto a = n.first_attribute(); a; a = a.next_attribute())
            out += std::string(" ") + a.name() + "='" + a.value() + "'";
        out += " text='" + std::string(n.text().get()) + "'\n";
        Describe(n, depth + 1, out);
    }
}

// The arena's top elements, as a document's children.
std::string DescribeArena(const plc::XmlArena& arena)
{
    std::string out;
    for (plc::ArenaNode top : arena.Top()) {
        // A node to stand for the top's parent: describe each top node with its subtree.
        out += "element '" + std::string(top.name()) + "' '' @" + std::to_string(top.offset());
        for (auto a = top.first_attribute(); a; a = a.next_attribute())
            out += std::string(" ") + a.name() + "='" + a.value() + "'";
        out += " text='" + std::string(top.text().get()) + "'\n";
        Describe(top, 1, out);
    }
    return out;
}

} // namespace

TEST(XmlArena, TakesThePlainFormAsTheDocumentParserDoes)
{
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"<a/>", true},
        {"\n  <p name=\"P1\" language=\"ST\">\n    <vars>\n      <var name=\"x\" type=\"INT\"/>\n    </vars>\n"
         "    <body>x := 1;\n</body>\n  </p>\n  <p name='P2'/>\n",
         true},
        {"<p><body><![CDATA[IF a < b & c ]] ] THEN]]></body></p>", true},
        {"<p><body><![CDATA[]]></body><descr>  </descr><x>  text with blanks  </x></p>", true},
        {"<p a = \"1\"\tb='x\ty\nz' c=\"it's\" d='say \"so\"'  ></p  >", true},
        {"<p a=\"1\" a=\"2\"/>", true},
        // The names a writer gives most, and names that only start like them or are followed otherwise.
        {"<v name=\"x\" type=\"ARRAY[0..9] OF BYTE\" section=\"input\" init=\"42\" descr=\"d e\" language=\"ST\"></v>",
         true},
        {"<v names=\"x\" typed=\"\" sections=\"\" init ='1' descr= \"2\" language='ST' name=''></v>", true},
        {"<v name=\"\" type=\"\"/>", true},
        {"<p:q x.y-z_1=\"v\"><_r/></p:q>", true},
        {"<p><note><x/><y/></note></p>", true},
        {"<p>a &amp; b</p>", false},
        {"<p a=\"&lt;\"/>", false},
        {"<p>line\r\n</p>", false},
        {"<p><!-- c --></p>", false},
        {"<p><?pi x?></p>", false},
        {"<p>text<b/></p>", false},
        {"<p><body>a<![CDATA[b]]>c <![CDATA[]]]]><![CDATA[>]]>\n</body></p>", true},
        {"<p><b/>text</p>", false},
        {"<p><![CDATA[a]]>b</p>", true},
        {"<p><![CDATA[a]]><![CDATA[b]]></p>", true},
        {"<p><body><b/></body></p>", false},
        {"<p><descr><b/></descr></p>", false},
        {"<p escaped=\"true\" name=\"_x0041_\"/>", false},
        {"<p></q>", false},
        {"<p>", false},
        {"<p a=\"1\"b=\"2\"/>", false},
        {"<p a=1/>", false},
        {"<p a=\"<\"/>", false},
        {"<p a/>", false},
        {"<p / >", false},
        {"text<p/>", false},
        {"<p/>text", false},
        {"<p>\xC3\xA9</p>", false},
        {"<p>\x01</p>", false},
        {"<1p/>", false},
        {"</p>", false},
        {"<p><![CDATA[a]]</p>", false},
    };
    // Attributes far denser than a project's, from the second element on (their room grows as they are read).
    std::string dense = "<p><q a=\"1\"/><r>";
    for (int i = 0; i < 400; ++i)
        dense += "<s" + std::string(i % 7 == 0 ? " " : "") + " a=\"\" b='" + std::to_string(i) + "' c=\"\"/>";
    dense += "</r></p>";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({dense.c_str(), true});
    all.push_back({"<p a=\"x\"/>", true});
    // One arena for all of them in turn, as a thread's arenas are parsed again: nothing of a run stays for the next.
    plc::XmlArena arena;
    for (const Case& c : all) {
        const std::string text = std::string("  ") + c.text; // the run starts within the text: places count from it
        std::string forArena = text;
        const bool taken = arena.Parse(forArena.data(), 2, forArena.size());
        EXPECT_EQ(taken, c.taken) << c.text;
        if (!taken)
            continue;
        std::string forDocument = text;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer_inplace(forDocument.data(), forDocument.size(),
                                            pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8))
            << c.text;
        std::string expected;
        Describe(pugi::xml_node(doc), 0, expected);
        EXPECT_EQ(DescribeArena(arena), expected) << c.text;
    }
}

// The names the writer gives most are marked as such where written so (name, '=', '"'), and only there: a reader
// takes a marked one without comparing its name. The values stay as the document parser reads them.
TEST(XmlArena, MarksTheAttributeNamesAWriterGivesMost)
{
    using K = plc::KnownAttribute;
    std::string text = "<v name=\"x\" type=\"\" section=\"input\" init=\"1\" descr=\"d\" language=\"ST\" "
                       "names=\"a\" name =\"b\" type='c' edge=\"e\" Name=\"f\" nam=\"g\" descr=\"\"/>";
    const K expected[] = {K::Name,  K::Type,  K::Section, K::Init,  K::Descr, K::Language, K::Other,
                          K::Other, K::Other, K::Other,   K::Other, K::Other, K::Descr};
    const char* values[] = {"x", "", "input", "1", "d", "ST", "a", "b", "c", "e", "f", "g", ""};
    plc::XmlArena arena;
    ASSERT_TRUE(arena.Parse(text.data(), 0, text.size()));
    ASSERT_EQ(arena.Top().size(), 1u);
    std::size_t i = 0;
    for (auto a = arena.Top()[0].first_attribute(); a; a = a.next_attribute(), ++i) {
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(a.known(), expected[i]) << a.name();
        EXPECT_STREQ(a.value(), values[i]) << a.name();
    }
    EXPECT_EQ(i, std::size(expected));
    EXPECT_EQ(plc::ArenaAttribute().known(), K::Other);
}

// A method's visibility reads as the document's attribute reads a number.
TEST(XmlArena, NumbersReadAsTheDocumentReadsThem)
{
    for (const char* value : {"1", " 7", "-3", "+4", "0x1F", "0X10", "12abc", "", "x", "99999999999", "-99999999999",
                              "2147483647", "2147483648", "0007"}) {
        std::string text = std::string("<m visibility=\"") + value + "\"/>";
        plc::XmlArena arena;
        ASSERT_TRUE(arena.Parse(text.data(), 0, text.size())) << value;
        pugi::xml_document doc;
        doc.append_child("m").append_attribute("visibility").set_value(value);
        EXPECT_EQ(arena.Top().front().attribute("visibility").as_int(),
                  doc.child("m").attribute("visibility").as_int())
            << value;
        EXPECT_EQ(arena.Top().front().attribute("visibility").as_bool(),
                  doc.child("m").attribute("visibility").as_bool())
            << value;
    }
}

// A section's lists parsed in pieces into arenas, on one thread or several: the entries are those of one parse of
// the whole text, each at its place; a list holding what the arenas refuse makes the whole parse refused.
TEST(XmlArena, PiecesOfASectionInArenas)
{
    std::string section = "<?xml version=\"1.0\"?>\n<main>\n  <tasks/>\n  <programs>\n";
    for (int i = 0; i < 3000; ++i)
        section += "    <program name=\"P" + std::to_string(i) +
                   "\" language=\"ST\">\n      <vars>\n        <var name=\"a\" type=\"INT\"/>\n      </vars>\n"
                   "      <body><![CDATA[a := a & 1;]]></body>\n    </program>\n";
    section += "  </programs>\n</main>\n";
    const plc::XmlPieces::List lists[] = {{"programs", "program"}};
    auto lineBreaks = [](const std::string& text) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                at.push_back(i);
        return at;
    };
    // The whole text's programs: name and place.
    std::string expected;
    {
        std::string copy = section;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer_inplace(copy.data(), copy.size() + 1, pugi::parse_default, pugi::encoding_utf8));
        for (pugi::xml_node p : doc.document_element().child("programs").children())
            expected += std::string(p.attribute("name").value()) + "@" + std::to_string(p.offset_debug()) + " ";
    }
    for (unsigned threads : {1U, 4U}) {
        std::string bytes = section;
        plc::XmlPieces pieces;
        ASSERT_TRUE(pieces.Parse(bytes.data(), bytes.size(), lineBreaks(bytes), lists, threads, true)) << threads;
        EXPECT_TRUE(pieces.IsArena());
        const pugi::xml_node programs = pieces.Root().child("programs");
        EXPECT_TRUE(pieces.IsCut(programs));
        EXPECT_EQ(pieces.ChildCount(), 3000u);
        std::string got;
        pieces.ForEachArenaChild(programs, [&got](plc::ArenaNode p) {
            got += std::string(p.attribute("name").value()) + "@" + std::to_string(p.offset()) + " ";
        });
        EXPECT_EQ(got, expected) << threads;
        EXPECT_EQ(pieces.Offset(pieces.Root().child("tasks")), std::ptrdiff_t(section.find("tasks/>")));

        std::string refused = section;
        refused.replace(refused.rfind("name=\"a\""), 8, "name=\"&amp;\"");
        plc::XmlPieces other;
        EXPECT_FALSE(other.Parse(refused.data(), refused.size(), lineBreaks(refused), lists, threads, true)) << threads;
    }
}
