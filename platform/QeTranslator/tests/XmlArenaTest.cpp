// A run of elements parsed into an arena holds what the document parser makes of it (judged by that parser's own
// parse of the same bytes: names, kinds, values, attributes in order, places), or is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// Everything a parse leaves: whether it took the run, where the list ended, the text as written over and, when
// taken, every node and attribute with its place, length and mark.
std::string Outcome(const plc::XmlArena& arena, bool taken, std::size_t listEnd, const char* text, std::size_t size)
{
    std::string out = (taken ? "taken, list end " : "refused, list end ") + std::to_string(listEnd) + "\n";
    out.append(text, size + 1);
    out += "\n";
    if (!taken)
        return out;
    out += DescribeArena(arena);
    auto marks = [&out](auto& self, plc::ArenaNode node) -> void {
        for (; node; node = node.next_sibling()) {
            out += std::to_string(node.value_length()) + ":";
            for (auto a = node.first_attribute(); a; a = a.next_attribute())
                out += std::to_string(int(a.known())) + ",";
            self(self, node.first_child());
        }
    };
    for (plc::ArenaNode top : arena.Top())
        marks(marks, top);
    return out;
}

// Two pages, the second unreadable: a text placed at the end of the first shows any read past the page its last
// byte is in (the byte after the run, which the parse reads).
class GuardedPage {
public:
    GuardedPage()
    {
        m_page = std::size_t(sysconf(_SC_PAGESIZE));
        void* at = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::runtime_error("no pages for the text");
        m_base = static_cast<char*>(at);
        mprotect(m_base + m_page, m_page, PROT_NONE);
    }
    ~GuardedPage() { munmap(m_base, 2 * m_page); }
    // The text with the byte after it as the page's last byte.
    char* Place(const std::string& text)
    {
        if (text.size() + 1 > m_page)
            throw std::runtime_error("a text longer than a page");
        char* at = m_base + m_page - text.size() - 1;
        std::memcpy(at, text.c_str(), text.size() + 1);
        return at;
    }

private:
    std::size_t m_page = 0;
    char* m_base = nullptr;
};

// Parses text[from, to) (text[to] the byte after the run) with the scans over blocks and over bytes, in the middle of
// a buffer and at the end of a page before an unreadable one: all must come out the same.
void ExpectScansAgree(GuardedPage& page, const std::string& text, std::size_t from, std::size_t to, bool list,
                      const std::string& what)
{
    std::string reference;
    {
        std::string bytes = text;
        plc::XmlArena arena;
        std::size_t listEnd = 0;
        const bool taken = arena.ParseByBytes(bytes.data(), from, to, list ? &listEnd : nullptr);
        reference = Outcome(arena, taken, listEnd, bytes.data(), text.size());
    }
    std::string padded = text;
    padded.push_back('\0');
    padded += std::string(40, 'x'); // bytes of every class but blanks after the text's end
    char* placed[] = {padded.data(), page.Place(text)};
    for (char* bytes : placed) {
        plc::XmlArena arena;
        std::size_t listEnd = 0;
        const bool taken = arena.Parse(bytes, from, to, list ? &listEnd : nullptr);
        ASSERT_EQ(Outcome(arena, taken, listEnd, bytes, text.size()), reference)
            << what << (bytes == padded.data() ? " (in a buffer)" : " (at a page's end)");
    }
}

} // namespace

// The runs scanned 16 bytes at a time (blanks, texts, CDATA sections, values) end where the scan over bytes ends them:
// at each place within and across blocks, on every byte, and at the end of the run parsed.
TEST(XmlArena, BlockScansEndRunsWhereByteScansDo)
{
    struct Context {
        const char* what;
        const char* before; // the run follows
        char fill;          // the run's byte
        const char* after;
    };
    const Context contexts[] = {
        {"blanks between elements", "<p>", ' ', "<q/></p>"},
        {"blanks with breaks and tabs", "<p>\n", '\t', "</p>"},
        {"blanks at the top", "", '\n', "<q/>"},
        {"text", "<p>", 'x', "</p>"},
        {"CDATA section", "<p><![CDATA[", 'x', "]]></p>"},
        {"CDATA section with a bracket before its end", "<p><![CDATA[", ']', "]]></p>"},
        {"value in double quotes", "<p a=\"", 'x', "\"/>"},
        {"value in single quotes", "<p a='", 'x', "'/>"},
        {"known attribute's value", "<p name=\"", 'x', "\"></p>"},
    };
    // Bytes at the edges of the classes (the scans' compares): controls, blanks, quotes, markup, the end of ASCII.
    const std::string edges = "\x01\x08\t\n\x0B\r\x1F \"&'<>]^x09\x7F\x80\xFF";
    GuardedPage page;
    for (const Context& c : contexts)
        for (std::size_t length = 0; length <= 50; ++length) {
            const std::string run(length, c.fill);
            const std::string text = std::string("  ") + c.before + run + c.after;
            const std::size_t runAt = 2 + std::strlen(c.before);
            const std::string what = std::string(c.what) + ", " + std::to_string(length) + " bytes";
            ExpectScansAgree(page, text, 2, text.size(), false, what);
            // Another byte at each place of the run (the first 16 bytes, scanned one at a time, and each of the two
            // blocks of 16 after them), where the class changes: every byte in the longest run, the bytes at the
            // classes' edges in the others.
            for (std::size_t at = 0; at < length; ++at)
                for (int b = 1; b < 256; ++b) {
                    if (length != 50 && edges.find(char(b)) == std::string::npos)
                        continue;
                    std::string other = text;
                    other[runAt + at] = char(b);
                    ExpectScansAgree(page, other, 2, other.size(), false,
                                     what + ", byte " + std::to_string(b) + " at " + std::to_string(at));
                }
            // The run parsed up to each byte of it and of what follows, the byte after it a NUL or a tag, and the
            // text ending there (as a list's run ends at the end tag found).
            for (std::size_t to = runAt; to <= text.size(); ++to)
                for (const char next : {'\0', '<'}) {
                    const std::string cut = text.substr(0, to) + next;
                    ExpectScansAgree(page, cut, 2, to, next == '<',
                                     what + ", ended at " + std::to_string(to) + " by " + std::to_string(int(next)));
                }
            if (testing::Test::HasFatalFailure())
                return;
        }
}

// Documents of the plain form made at random, most then changed at a few bytes: the block scans and the byte scans
// take and refuse the same, and make the same of what they take.
TEST(XmlArena, BlockScansAgreeWithByteScansOnGeneratedRuns)
{
    std::mt19937 random(20261217);
    auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    const char* const names[] = {"var", "program", "body", "descr", "vars", "p:q", "x.y-z_1", "name"};
    const char* const attributes[] = {"name", "type", "section", "init", "descr", "language", "names", "a", "escaped"};
    const std::string valueBytes = "abcXYZ019 .:[]()-_+*/=;\t\n\"'<&>]\x7F\x01\x80";
    const std::string textBytes = "abc xyz 0123 := ;()[]<>&\t\n]\r\x7F\x01\xC3";
    // Bytes of a value or text: mostly the first few of `from`, others (odd ones among them) one in `oddness`.
    std::size_t oddness = 4;
    auto some = [&](const std::string& from, std::size_t most) {
        std::string out(pick(most + 1), ' ');
        for (char& c : out)
            c = pick(oddness) == 0 ? from[pick(from.size())] : from[pick(6)];
        return out;
    };
    auto blanks = [&]() {
        static const char bytes[] = " \t\n";
        std::string out(pick(3) == 0 ? pick(40) : pick(6), ' ');
        for (char& c : out)
            c = bytes[pick(3)];
        return out;
    };
    auto element = [&](auto& self, int depth) -> std::string {
        const std::string name = names[pick(std::size(names))];
        std::string out = "<" + name;
        for (std::size_t a = pick(4); a > 0; --a) {
            const char quote = pick(4) == 0 ? '\'' : '"';
            out += (pick(8) == 0 ? blanks() + " " : " ") + attributes[pick(std::size(attributes))] +
                   (pick(10) == 0 ? " = " : "=") + quote + some(valueBytes, pick(3) == 0 ? 40 : 8) + quote;
        }
        out += blanks();
        switch (depth > 3 ? 0 : pick(5)) {
        case 0: return out + "/>";
        case 1: return out + ">" + some(textBytes, 50) + "</" + name + blanks() + ">";
        case 2: return out + "><![CDATA[" + some(textBytes, 70) + "]]></" + name + ">";
        default:
            out += ">";
            for (std::size_t c = pick(4); c > 0; --c)
                out += blanks() + self(self, depth + 1);
            return out + blanks() + "</" + name + ">";
        }
    };
    GuardedPage page;
    std::size_t taken = 0;
    const int documents = 12000;
    for (int i = 0; i < documents; ++i) {
        oddness = std::size_t(1) << (2 + 3 * pick(3));
        std::string text = "<list>";
        for (std::size_t e = 1 + pick(3); e > 0; --e)
            text += blanks() + element(element, 0);
        // The list's end tag, where the run is a list's (and taken as its end), else (mostly) not.
        const bool list = pick(2) == 0;
        text += blanks();
        if (list == (pick(8) != 0))
            text += "</list>";
        // A few bytes changed, dropped or doubled.
        if (pick(2) != 0)
            for (std::size_t m = 1 + pick(3); m > 0 && !text.empty(); --m) {
                const std::size_t at = pick(text.size());
                switch (pick(3)) {
                case 0: text[at] = pick(2) == 0 ? textBytes[pick(textBytes.size())] : char(pick(256)); break;
                case 1: text.erase(at, 1); break;
                default: text.insert(at, 1, text[at]); break;
                }
            }
        const std::size_t from = std::min<std::size_t>(6, text.size());
        std::string bytes = text;
        plc::XmlArena arena;
        std::size_t listEnd = 0;
        taken += arena.Parse(bytes.data(), from, text.size(), list ? &listEnd : nullptr) ? 1 : 0;
        ExpectScansAgree(page, text, from, text.size(), list, "generated: " + text);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Enough of them taken to have gone through the runs of every kind.
    EXPECT_GT(taken, std::size_t(documents / 6));
}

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
