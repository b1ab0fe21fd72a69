// A text parsed in pieces holds exactly what one parse of it holds, or is refused (the reader then parses it whole).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlPiecesPicture.h"

namespace {

using plc::testing::PiecesPicture;
using plc::testing::WholePicture;

// Builds one list as text, each tag at the start of its own line after blanks. There are count + 1
// entries: the numbered ones, then a self-closed "last", so a count of 100 gives 101. The body
// goes into a CDATA section as it stands, so it may hold '<' and line breaks but not "]]>". The
// text with an entity after the body gives the entries mixed content, which an in-place parse has
// to rewrite.
std::string Pous(const char* list, const char* entry, int count, const std::string& body = "x := 1;")
{
    std::string xml = std::string("  <") + list + ">\n";
    for (int i = 0; i < count; ++i)
        xml += std::string("    <") + entry + " name=\"" + entry + std::to_string(i) + "\" language=\"ST\">\n" +
               "      <vars>\n        <var name=\"a\" type=\"INT\" init=\"" + std::to_string(i) +
               "\"/>\n      </vars>\n      <body><![CDATA[" + body + "]]></body>\n      text &amp; more\n    </" +
               entry + ">\n";
    return xml + "    <" + entry + " name=\"last\"/>\n  </" + list + ">\n";
}

// The inside text must end with a line break, or the end tag of main would not start a line. The
// globalVars element in front is not one of the picture's Lists, so every text also has nodes that
// lie outside a cut list and before it.
std::string Section(const std::string& inside)
{
    return "<?xml version=\"1.0\"?>\n<main>\n  <globalVars>\n    <group name=\"G\">\n"
           "      <var name=\"g\" type=\"INT\"/>\n    </group>\n  </globalVars>\n" +
           inside + "</main>\n";
}

// Holds 41 functions, 41 function blocks and 301 programs, with the lists in the order Lists names
// them.
const std::string Plain = Section(Pous("functions", "function", 40) + Pous("functionBlocks", "functionBlock", 40) +
                                  Pous("programs", "program", 300));

} // namespace

// Places are part of the picture, so a node with the right content but an offset counted from its
// piece instead of the text would fail here.
TEST(XmlPieces, PiecesHoldWhatOneParseHolds)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text varies something a cut depends on: line ends, order of lists, a repeated list
    // name, or markup characters inside CDATA. The comment after the last list leaves no node in
    // either picture, as the default parse drops comments.
    const Case cases[] = {
        {"three lists", Plain},
        {"one list, Windows line ends",
         [] {
             std::string text;
             // Every break grows by one byte, so places differ from those of the plain text, and a
             // '\r' stands before each position LineBreaks reports. The parser turns the pair back
             // into '\n' in values.
             for (char c : Section(Pous("programs", "program", 200)))
                 text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }()},
        {"a second list of a name (the reader takes the first)",
         Section(Pous("programs", "program", 100) + Pous("programs", "program", 3))},
        {"lists out of order", Section(Pous("programs", "program", 100) + Pous("functions", "function", 100))},
        {"no line break at the end",
         [] {
             std::string text = Section(Pous("programs", "program", 50));
             // Drops the break after the end tag of main, so the last line has no entry in
             // LineBreaks.
             text.pop_back();
             return text;
         }()},
        {"question and exclamation marks that open no declaration or document type",
         Section(Pous("programs", "program", 200, "x := 1; (* ok? ! <!-- <! ? <!d *)") +
                 "  <!-- a comment! -->\n")},
        {"an entry closed on the list's last line",
         Section("  <programs>\n    <program name=\"a\"/>\n    <program name=\"b\"></program>\n  </programs>\n")},
    };
    for (const Case& c : cases) {
        const std::string whole = WholePicture(c.text);
        // Checked first, so that a mistake in the test's own text is told apart from a difference
        // between the two parses.
        ASSERT_NE(whole, "fault") << c.what;
        for (unsigned threads : {2U, 5U})
            EXPECT_EQ(PiecesPicture(c.text, threads), whole) << c.what << ", " << threads << " threads";
    }
}

TEST(XmlPieces, RefusedWhereAPieceCouldReadOtherwise)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Shared by the cases that need a sound list beside the part that causes the refusal.
    const std::string programs = Pous("programs", "program", 100);
    // The NUL cases add std::string(1, '\0') because a "\0" literal would append nothing; the
    // text's size carries the byte through.
    const Case cases[] = {
        {"a list in a comment before the real one",
         Section("  <!--\n  <programs>\n    <program name=\"x\"/>\n  </programs>\n  -->\n" + programs)},
        {"a closing tag in a body", Section(Pous("programs", "program", 100, "a := 1;\n  </programs>\nb := 2;"))},
        {"a list deeper than the document element's children", Section("  <more>\n" + programs + "  </more>\n")},
        {"text between entries",
         Section("  <programs>\n    <program name=\"a\"/>\n    stray\n    <program name=\"b\"/>\n  </programs>\n")},
        {"an XML declaration in a list",
         Section("  <programs>\n    <program name=\"a\"/>\n<?xml version=\"1.0\"?>\n    <program name=\"b\"/>\n"
                 "  </programs>\n")},
        {"a document type in a list",
         Section("  <programs>\n    <program name=\"a\"/>\n<!DOCTYPE x>\n    <program name=\"b\"/>\n  </programs>\n")},
        {"an entry not closed", Section("  <programs>\n    <program name=\"a\">\n    <program name=\"b\"/>\n  </programs>\n")},
        {"a fault outside the lists", Section(programs + "  <tasks><task></tasks>\n")},
        {"no list", Section("  <tasks/>\n")},
        {"a list with no entries", Section("  <programs>\n  </programs>\n")},
        {"a list never closed", "<main>\n  <programs>\n    <program name=\"a\"/>\n</main>\n"},
        {"a NUL between entries (it ends the whole text)",
         Section("  <programs>\n    <program name=\"a\"/>\n" + std::string(1, '\0') + "\n    <program name=\"b\"/>\n"
                 "  </programs>\n")},
        {"a NUL after the lists", Section(programs + std::string(1, '\0'))},
        {"a byte order mark opening a list (text there, skipped at a piece's start)",
         Section("  <programs>\xEF\xBB\xBF\n    <program name=\"a\"/>\n  </programs>\n")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PiecesPicture(c.text, 3), "refused") << c.what;
        // Refused, the text parses whole as ever: the picture of a good text, the parser's fault of a bad one.
        EXPECT_NE(WholePicture(c.text), "") << c.what;
    }
    // One thread: nothing to share.
    EXPECT_EQ(PiecesPicture(Plain, 1), "refused");
}

// The tags at line starts looked for in runs of the text as it is made (a line left undecided at a run's end is
// looked at again with the next run's bytes) are the ones looked for in the whole text, wherever the runs end: tags
// cut by a run's end, blanks running through whole runs, a text ending in a tag or in blanks.
TEST(XmlPieces, TagsFoundRunByRunAreTheWholeTextsTags)
{
    const plc::XmlPieces::List lists[] = {{"globalVars", "group"}, {"programs", "program"}};
    const plc::LineTags tags = plc::XmlPieces::TagsOf(lists);
    // Between them the texts hold blanks longer than many runs, names that only begin like a
    // listed one, a tag name cut off by a line break, and ends in a tag or in blanks.
    const std::string texts[] = {
        Section(Pous("programs", "program", 3)),
        "<main>\n<programs>\n" + std::string(40, ' ') + "<program name=\"a\"/>\n\t\t\n<programsX>\n</programs>\n"
        "<program\n<program>\n</main>\n</programs>",
        "\n\n   \n<programs>\n<group/>\n</globalVars>\n\t" + std::string(70, '\t'),
        "<main>\n  <programs>\n    <program/>\n  </programs>\n</main>\n<programs>",
    };
    for (const std::string& text : texts) {
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                breaks.push_back(i);
        std::vector<plc::LineTag> whole;
        tags.Find(text.c_str(), text.size(), true, breaks.data(), breaks.size(), whole);
        // With an empty reference the comparisons below would pass without having checked a single
        // tag.
        ASSERT_FALSE(whole.empty()) << text;
        // Run lengths from one byte up to the whole text put a run's end at every position at
        // least once.
        for (std::size_t run = 1; run <= text.size(); ++run) {
            // As the narrowing merges its runs: the lines left before, then the run's own.
            std::vector<plc::LineTag> found;
            // Both count from the front of breaks, and pending never passes known: breaks from
            // pending up to known are seen but still undecided.
            std::size_t pending = 0, known = 0; // breaks decided, breaks of the runs made so far
            // The last run is cut to the text's end: 10 bytes in runs of 4 give 4, 8 and 10. The
            // loop ends only by the break below.
            for (std::size_t made = std::min(run, text.size());; made = std::min(made + run, text.size())) {
                // Find returns how many of the given breaks it decided, and pending moves on by
                // that many, so no line is reported twice. This call has the longer text but only
                // the breaks known before this run; in the first round there are none.
                pending += tags.Find(text.c_str(), made, false, breaks.data() + pending, known - pending, found);
                // A break at made itself belongs to the next run, as that byte is not made yet.
                while (known < breaks.size() && breaks[known] < made)
                    ++known;
                // Now the run's own breaks, along with whatever the call above still left
                // undecided.
                pending += tags.Find(text.c_str(), made, false, breaks.data() + pending, known - pending, found);
                if (made == text.size())
                    break;
            }
            // With the end flag set, the lines still waiting for more bytes are decided by the
            // text's end.
            tags.Find(text.c_str(), text.size(), true, breaks.data() + pending, breaks.size() - pending, found);
            // The loop below indexes whole by found's size, so a difference in length has to stop
            // the test here.
            ASSERT_EQ(found.size(), whole.size()) << "runs of " << run << " in " << text;
            for (std::size_t i = 0; i < found.size(); ++i) {
                EXPECT_EQ(found[i].at, whole[i].at) << "runs of " << run;
                EXPECT_EQ(found[i].list, whole[i].list) << "runs of " << run;
                EXPECT_EQ(found[i].tag, whole[i].tag) << "runs of " << run;
            }
        }
    }
}
