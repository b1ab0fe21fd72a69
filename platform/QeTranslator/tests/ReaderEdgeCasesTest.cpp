// Reader edge cases: declaration forms that must survive a save (writer -> reader), and bad or truncated
// user files that must give a numbered error on the right line instead of a crash or a silent cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcTask.h"
#include "TestSupport.h"

namespace {

// Runs the reader once, in the constructor, and keeps what it filled in, so a test can look at the
// module, the resource, the messages and the return value afterwards. Plain text and XML go in
// through the same constructor. Text() and Xml() write the module out again, so feeding their
// result to a second Read makes a full round trip.
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    explicit Read(const std::wstring& text)
    {
        // The reader lives only inside the constructor; the module, resource and error list it is
        // given are members, so the results outlast it. They are declared before ok and are fully
        // built by the time the constructor body runs.
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ok = reader.PreProcessModule(text, L"user.plc");
    }
    // (number, line from 1) of every error.
    std::vector<std::pair<int, int>> Errors()
    {
        std::vector<std::pair<int, int>> out;
        // The error list has one read position of its own, so it is rewound first. Without that, a
        // second call on the same object would start where the last walk stopped and return too
        // few entries.
        errors.GoTop();
        while (PLCERRREC* rec = errors.GetNext())
            out.emplace_back(rec->number, rec->GetLine());
        return out;
    }
    std::wstring Text()
    {
        // A new writer for every call, so two texts taken from the same module can be compared
        // without one carrying over into the other.
        CPlcSource writer(true);
        writer.SaveModule(module, &resource);
        return writer.GetSourceText();
    }
    std::wstring Xml()
    {
        // The document is declared before the writer and stays alive until the string has been
        // formatted, because the node that XMLSaveModule returns lies inside it.
        pugi::xml_document doc;
        CPlcSource writer(true);
        return XmlGetFormattedString(writer.XMLSaveModule(module, &resource, doc), true, true);
    }
};

CPlcVar* Global(CPlcModule& module, const wchar_t* name)
{
    // Looks through the globals of the whole module, whatever group holds them. A name that was
    // not read gives null, and the cast keeps it null, so tests can compare the result with
    // nullptr to show that a variable was refused.
    return static_cast<CPlcVar*>(module.GetGlobalVars().FindEl(name));
}

} // namespace

// Follows the edge qualifier through each form a declaration can take: text, XML, a copied block,
// and the declaration text that is written from a block and committed back into it. A global with
// F_EDGE and an input with R_EDGE are both used, and an unmarked input shows that the mark does
// not spread to its neighbour.
TEST(ReaderEdgeCases, EdgeQualifiersSurviveTextXmlAndDeclarationTexts)
{
    // The guard has to stand before the first Read, since the case rule in force decides which
    // words the reader takes as keywords.
    CaseRuleGuard rule(true);
    const std::wstring source = L"VAR_GLOBAL\n"
                                L"\tfall : BOOL F_EDGE;\n"
                                L"END_VAR\n"
                                L"FUNCTION_BLOCK Fb\n"
                                L"VAR_INPUT\n"
                                L"\ttrig : BOOL R_EDGE;\n"
                                L"\tplain : BOOL;\n"
                                L"END_VAR\n"
                                L"{CODE:ST}\n"
                                L";\n"
                                L"END_FUNCTION_BLOCK\n";
    Read first(source);
    // A failed read may leave the variables out, and the lines below dereference what they look
    // up, so the test has to stop here and not just record the failure.
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(Global(first.module, L"fall")->GetEdge(), CPlcVar::VAREDGE_FALLING);
    auto* fb = static_cast<CPlcProgram*>(first.module.GetFunctionBlocks().FindEl(L"Fb"));
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->FindVariable(L"trig")->GetEdge(), CPlcVar::VAREDGE_RISING);
    EXPECT_EQ(fb->FindVariable(L"plain")->GetEdge(), CPlcVar::VAREDGE_NONE);

    // Saved as text and as XML, read back, the qualifiers are still there.
    std::wstring text = first.Text();
    // The tab, the semicolon and the line end belong to the searched text, so the qualifier must
    // stand right after the type and before the end of the declaration.
    EXPECT_NE(text.find(L"\tfall : BOOL F_EDGE;\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"\ttrig : BOOL R_EDGE;\n"), std::wstring::npos) << text;
    Read fromText(text);
    ASSERT_TRUE(fromText.ok);
    // Compares the whole text: what was written, read and written again must come out unchanged,
    // which also catches anything lost that the two searches above do not look for.
    EXPECT_EQ(fromText.Text(), text);

    std::wstring xml = first.Xml();
    // Just the rising edge is looked for here. The falling edge of the global is covered below,
    // where the text written from the XML must equal the text that holds F_EDGE.
    EXPECT_NE(xml.find(L"edge=\"R_EDGE\""), std::wstring::npos) << xml;
    Read fromXml(xml);
    ASSERT_TRUE(fromXml.ok);
    EXPECT_EQ(fromXml.Xml(), xml);
    EXPECT_EQ(fromXml.Text(), text);
    // An edge value that is neither of the known words makes the whole read fail; it is not taken
    // as a variable without an edge.
    EXPECT_FALSE(Read(L"<main><globalVars><group name=\"g\"><var name=\"x\" type=\"BOOL\" edge=\"UP\"/>"
                      L"</group></globalVars></main>")
                     .ok);

    // Copies keep it; the declaration text of the block writes it and a commit reads it.
    std::unique_ptr<CPlcObject> copy(fb->CreateCopy());
    // The lookup goes to the copy and not to fb, so a copy that left the edge behind would show
    // here. The unique_ptr owns the copy and frees it at the end of the test.
    EXPECT_EQ(static_cast<CPlcProgram*>(copy.get())->FindVariable(L"trig")->GetEdge(), CPlcVar::VAREDGE_RISING);
    plc::CIECTextVarManager manager;
    std::wstring declarations = manager.Update(fb);
    EXPECT_NE(declarations.find(L"trig : BOOL R_EDGE;"), std::wstring::npos) << declarations;
    // The committed text differs from the block on purpose: trig goes from rising to falling and
    // plain from no edge to rising. So a changed qualifier and an added one must both reach fb.
    // The variables are looked up again by name afterwards, and no variable pointer from before
    // the commit is used.
    manager.Commit(L"FUNCTION_BLOCK Fb\nVAR_INPUT\n\ttrig : BOOL F_EDGE;\n\tplain : BOOL R_EDGE;\nEND_VAR\n", fb);
    EXPECT_EQ(fb->FindVariable(L"trig")->GetEdge(), CPlcVar::VAREDGE_FALLING);
    EXPECT_EQ(fb->FindVariable(L"plain")->GetEdge(), CPlcVar::VAREDGE_RISING);
}

// Checks that a section qualifier is kept per variable and that the writer opens a new section
// when the qualifier changes. The inputs go, setpoint and stop alternate between plain, RETAIN and
// plain, so sorting them by qualifier would change their order.
TEST(ReaderEdgeCases, SectionQualifiersStayWithTheirVariablesInOrder)
{
    CaseRuleGuard rule(true);
    const std::wstring source = L"FUNCTION_BLOCK Fb\n"
                                L"VAR_INPUT\n\tgo : BOOL;\nEND_VAR\n"
                                L"VAR_INPUT RETAIN\n\tsetpoint : INT;\nEND_VAR\n"
                                L"VAR_INPUT\n\tstop : BOOL;\nEND_VAR\n"
                                L"VAR_OUTPUT RETAIN\n\tcount : UDINT;\nEND_VAR\n"
                                L"VAR_EXTERNAL CONSTANT\n\tlimit : INT;\nEND_VAR\n"
                                L"VAR_EXTERNAL\n\tshared : INT;\nEND_VAR\n"
                                L"{CODE:ST}\n;\nEND_FUNCTION_BLOCK\n";
    Read first(source);
    ASSERT_TRUE(first.ok);
    auto* fb = static_cast<CPlcProgram*>(first.module.GetFunctionBlocks().FindEl(L"Fb"));
    ASSERT_NE(fb, nullptr);
    // The qualifier of the section has become an attribute of each variable in it. The plain
    // neighbours go and shared are checked as well, since a mark that stayed set after END_VAR
    // would show on them.
    EXPECT_EQ(fb->FindVariable(L"setpoint")->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(fb->FindVariable(L"count")->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(fb->FindVariable(L"go")->GetAttribute(), ATTVAR_NONE);
    EXPECT_EQ(fb->FindVariable(L"limit")->GetAttribute(), ATTVAR_CONSTANT);
    EXPECT_EQ(fb->FindVariable(L"shared")->GetAttribute(), ATTVAR_NONE);

    std::wstring text = first.Text();
    // One long search instead of several short ones, because the order counts: three separate
    // input sections must follow each other directly. Joining go and stop into one VAR_INPUT would
    // move setpoint from second to third place and fail here.
    EXPECT_NE(text.find(L"VAR_INPUT\n\tgo : BOOL;\nEND_VAR\nVAR_INPUT RETAIN\n\tsetpoint : INT;\nEND_VAR\n"
                        L"VAR_INPUT\n\tstop : BOOL;\nEND_VAR\nVAR_OUTPUT RETAIN\n\tcount : UDINT;\nEND_VAR\n"
                        L"VAR_EXTERNAL CONSTANT\n\tlimit : INT;\nEND_VAR\nVAR_EXTERNAL\n\tshared : INT;\nEND_VAR\n"),
              std::wstring::npos)
        << text;
    Read fromXml(first.Xml());
    ASSERT_TRUE(fromXml.ok);
    // Comparing with the text of the first read shows that the XML form carries enough to rebuild
    // both the marks and the order of the sections.
    EXPECT_EQ(fromXml.Text(), text);

    // A commit of the block's declaration text keeps the mark too.
    plc::CIECTextVarManager manager;
    // Update writes the declaration text from the block as it stands, so this has to come before
    // the commit below, which changes fb.
    EXPECT_NE(manager.Update(fb).find(L"VAR_OUTPUT RETAIN\n\tcount : UDINT;"), std::wstring::npos);
    manager.Commit(L"FUNCTION_BLOCK Fb\nVAR_OUTPUT RETAIN\n\tcount : UDINT;\nEND_VAR\n"
                   L"VAR_EXTERNAL CONSTANT\n\tlimit : INT;\nEND_VAR\n",
                   fb);
    EXPECT_EQ(fb->FindVariable(L"count")->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(fb->FindVariable(L"limit")->GetAttribute(), ATTVAR_CONSTANT);
}

TEST(ReaderEdgeCases, DescriptionsKeepADollarThatIsNoEscape)
{
    CaseRuleGuard rule(true);
    // Imported comments become descriptions as they stand; our own escapes still read.
    Read first(L"VAR_GLOBAL\n\tprice : REAL; {DE:\"cost in $ per kWh, $5 a day\"}\n"
               L"\tquote : INT; {DE:\"say $\"hi$\" $$ $T\"}\nEND_VAR\n");
    ASSERT_TRUE(first.ok);
    // Neither dollar starts an escape: one is followed by a blank, the other by a 5 and a blank,
    // which is no two-digit character code. Both must stay in the description as they are.
    EXPECT_EQ(Global(first.module, L"price")->GetDescription(), L"cost in $ per kWh, $5 a day");
    // Three escapes are resolved here: $\" gives a quote without ending the description, $$ gives
    // one dollar, and $T gives a tab.
    EXPECT_EQ(Global(first.module, L"quote")->GetDescription(), L"say \"hi\" $ \t");
    // The second read checks the writer's side: it has to escape quotes, dollars and tabs so that
    // reading its output gives the same two descriptions again.
    Read second(first.Text());
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(Global(second.module, L"price")->GetDescription(), L"cost in $ per kWh, $5 a day");
    EXPECT_EQ(Global(second.module, L"quote")->GetDescription(), L"say \"hi\" $ \t");
}

TEST(ReaderEdgeCases, ByteOrderMarkBeforeTheText)
{
    CaseRuleGuard rule(true);
    // The mark is one character before the first keyword. The escape ends by itself after FEFF,
    // because the V that follows is no hexadecimal digit. If the mark were not skipped, it would
    // stick to VAR_GLOBAL and the keyword would not be recognised.
    Read read(L"\xFEFFVAR_GLOBAL\n\ta : INT;\nEND_VAR\n");
    EXPECT_TRUE(read.ok);
    EXPECT_NE(Global(read.module, L"a"), nullptr);
    CPlcModule module;
    CPlcErrors errors;
    // Built by hand because Read goes through PreProcessModule, and PreProcessPlcString is a
    // second way in that must skip the mark as well. No resource is passed here.
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_TRUE(reader.PreProcessPlcString(L"\xFEFFVAR_GLOBAL\n\tb : INT;\nEND_VAR\n", L"vars.exp"));
    EXPECT_NE(Global(module, L"b"), nullptr);
}

// Cut, unterminated, deeply nested and oversized input: each gives its number on its line, nothing is
// taken silently, and nothing crashes (these ran under the address and undefined-behaviour checkers).
TEST(ReaderEdgeCases, BadUserTextsGiveNumberAndLine)
{
    CaseRuleGuard rule(true);
    struct Case {
        std::wstring text;
        int number;
        int line;
    };
    const std::vector<Case> cases = {
        {L"PROGRAM p\nVAR\n\tx : INT; (* never closed", 7, 3},
        {L"PROGRAM p\nVAR\n\tx : STRING := 'never closed", 7, 3},
        {L"PROGRAM p\nVAR\n\tx : INT; {DE:\"never closed", 5632, 3},
        {L"{G:\"group", 5632, 1},
        {L"PROGRAM p WITH t;\nPROGRAM", 7, 2},
        {L"VAR_GLOBAL\n\ta : INT := " + std::wstring(100000, L'[') + L";\nEND_VAR\n", 16385, 2},
        {L"VAR_GLOBAL\n\ta : ARRAY" + std::wstring(100000, L'[') + L" OF INT;\nEND_VAR\n", 4104, 2},
        {L"VAR_GLOBAL\n\ta : ARRAY[0..99999999999999999999] OF INT;\nEND_VAR\n", 4104, 2},
        {L"VAR_GLOBAL\n\ta : STRING[99999999999999999];\nEND_VAR\n", 4106, 2},
        {L"VAR_GLOBAL\n\ta : ARRAY[0..3] OF INT := 99999999999(1);\nEND_VAR\n", 4108, 2},
        {L"VAR_GLOBAL\n\ta AT %MD99999999999999999.1 : DINT;\nEND_VAR\n", 4099, 2},
        {L"VAR_GLOBAL\n\tok : INT;\n\ta : LINT := 99999999999999999999999999;\nEND_VAR\n", 4612, 3},
        {L"VAR_GLOBAL\n\ta : TIME := T#99999999999999999999d;\nEND_VAR\n", 4613, 2},
        // Task fields that their field cannot hold are refused, not cut to a different task.
        {L"CONFIGURATION c\nRESOURCE r ON p\n\tTASK t(INTERVAL := T#2h);\nEND_RESOURCE\nEND_CONFIGURATION\n", 16388, 3},
        {L"CONFIGURATION c\nRESOURCE r ON p\n\tTASK t(ID := 65537);\nEND_RESOURCE\nEND_CONFIGURATION\n", 16388, 3},
        {L"CONFIGURATION c\nRESOURCE r ON p\n\tTASK t(ID := 1, PERIOD := -1);\nEND_RESOURCE\nEND_CONFIGURATION\n",
         16388, 3},
        {L"CONFIGURATION c\nRESOURCE r ON p\n\tTASK t(ID := 1, FLAGS := 256);\nEND_RESOURCE\nEND_CONFIGURATION\n",
         16388, 3},
    };
    for (const Case& c : cases) {
        Read read(c.text);
        // Some texts are more than 100000 characters long, so failure messages show just the first
        // 80.
        std::wstring shown = c.text.substr(0, 80);
        EXPECT_FALSE(read.ok) << shown;
        auto errors = read.Errors();
        // Stops the test before errors[0] is read from an empty list.
        ASSERT_FALSE(errors.empty()) << shown;
        // Only the first error is compared. Later ones may follow from it, as a text cut in the
        // middle can break more than one rule.
        EXPECT_EQ(errors[0], std::make_pair(c.number, c.line)) << shown;
    }
    // The same for the XML form of a task: the task is refused, the others are read.
    Read xml(L"<main>\n<tasks>\n<task name=\"a\" id=\"70000\"/>\n<task name=\"b\" id=\"2\" flags=\"x\"/>\n"
             L"<task name=\"c\" id=\"3\" period=\"4294967295\" type=\"-1\"/>\n</tasks>\n</main>");
    EXPECT_FALSE(xml.ok);
    EXPECT_EQ(xml.Errors(), (std::vector<std::pair<int, int>>{{16388, 3}, {16388, 4}}));
    // One task is left, so the head of the list is c. The check must stop the test on failure,
    // since the next lines dereference the head.
    ASSERT_EQ(xml.resource.GetTaskList().GetCount(), 1u);
    // 4294967295 is 2 to the power of 32 minus 1, the largest value of an unsigned 32-bit period.
    // It must not be taken as a minus one or refused.
    EXPECT_EQ(static_cast<CPlcTask*>(xml.resource.GetTaskList().GetHead())->GetPeriod(), 4294967295u);
    // The task type is signed: -1 is a value it can hold, unlike the period, for which a negative
    // number is refused in the table above.
    EXPECT_EQ(static_cast<CPlcTask*>(xml.resource.GetTaskList().GetHead())->GetTaskType(), -1);

    // The largest values the fields hold still read.
    Read limits(L"CONFIGURATION c\nRESOURCE r ON p\n\tTASK t(ID := 65535, INTERVAL := T#1h11m34s967ms);\n"
                L"END_RESOURCE\nEND_CONFIGURATION\n");
    ASSERT_TRUE(limits.ok);
    auto* task = static_cast<CPlcTask*>(limits.resource.GetTaskList().FindEl(L"t"));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetID(), 65535);
    // The period is kept in microseconds. 1h11m34s967ms is 3600 + 660 + 34 seconds and 967 ms,
    // which is 4294967 ms or 4294967000 microseconds, just below the 32-bit limit of 4294967295.
    // The T#2h of the table above would be 7200000000 and does not fit.
    EXPECT_EQ(task->GetPeriod(), 4294967000u);
}

// What the reader refuses rather than take wrongly or drop: number, class letter and line of each
// message, under both case rules where the rule matters.
TEST(ReaderEdgeCases, RefusalsGiveNumberClassAndLine)
{
    struct Message {
        int number;
        wchar_t letter;
        int line;
        // The defaulted comparison takes in all three fields. It is also what lets EXPECT_EQ
        // compare two vectors of messages below.
        bool operator==(const Message&) const = default;
    };
    // One text with the complete list of messages it must give. The case rule is part of the row,
    // because whether a lower-case word is a keyword depends on it.
    struct Case {
        const char* what;
        bool caseSensitive;
        const wchar_t* text;
        std::vector<Message> expected;
    };
    const Case cases[] = {
        {"keywords as names",
         true,
         L"PROGRAM P\nVAR\n\tVAR : INT;\n\tEND_IF : BOOL;\n\tPROGRAM : INT;\n\tok : INT;\nEND_VAR\n{CODE:ST}\n"
         L"ok := 1;\nEND_PROGRAM\n",
         {{9, L'C', 3}, {9, L'C', 4}, {9, L'C', 5}}},
        {"lower-case keywords under the case-insensitive rule",
         false,
         L"FUNCTION_BLOCK Fb\nVAR_INPUT\n\tend_if : BOOL;\n\ttype : INT;\nEND_VAR\n{CODE:ST}\n\nEND_FUNCTION_BLOCK\n",
         {{9, L'C', 3}}},
        {"keywords as member, element and type names",
         true,
         L"TYPE\n\tS : STRUCT\n\t\tINT : INT;\n\tEND_STRUCT;\n\tE : (A, THEN);\n\tREAL : INT;\nEND_TYPE\n",
         {{9, L'C', 3}, {9, L'C', 5}, {9, L'C', 6}}},
        {"body without POU header",
         true,
         L"VAR\n\tx : INT;\nEND_VAR\n{CODE:ST}\nx := 1;\nEND_PROGRAM\n",
         {{16394, L'C', 1}}},
        {"input section without POU header",
         true,
         L"\nVAR_INPUT\n\tx : INT;\nEND_VAR\nEND_FUNCTION_BLOCK\n",
         {{16394, L'C', 2}}},
        {"four dimensions in a type",
         true,
         L"TYPE\n\tT : ARRAY[0..1, 0..1, 0..1, 0..1] OF INT;\nEND_TYPE\n",
         {{8194, L'G', 2}}},
        {"four dimensions in a variable",
         true,
         L"VAR_GLOBAL\n\tv : ARRAY[0..1, 0..1, 0..1, 0..1] OF INT;\nEND_VAR\n",
         {{4356, L'C', 2}}},
        {"empty enumeration", true, L"TYPE\n\tE : ();\nEND_TYPE\n", {{8197, L'G', 2}}},
        {"mistyped macro header",
         true,
         L"MACRO M\nPAR_MACROS\n\ta;\nEND_PAR\n{CODE:IL}\n\tLD a\nEND_MACRO\n",
         {{16388, L'C', 2}}},
        {"mistyped POU header",
         true,
         L"PROGRAM P\nVAR_INPUTS\n\tx : INT;\nEND_VAR\n{CODE:ST}\n\nEND_PROGRAM\n",
         {{16388, L'C', 2}}},
        {"program instance under another name",
         true,
         L"CONFIGURATION C\nRESOURCE R ON Cpu\n\tTASK T(ID := 1);\n\tPROGRAM inst WITH T : Main;\nEND_RESOURCE\n"
         L"END_CONFIGURATION\n",
         {{16388, L'C', 4}}},
        {"priority beside another id",
         true,
         L"CONFIGURATION C\nRESOURCE R ON Cpu\n\tTASK T(ID := 1, PRIORITY := 2);\nEND_RESOURCE\nEND_CONFIGURATION\n",
         {{16388, L'C', 3}}},
        {"task started by a variable",
         true,
         L"CONFIGURATION C\nRESOURCE R ON Cpu\n\tTASK T(SINGLE := 1, ID := 2);\nEND_RESOURCE\nEND_CONFIGURATION\n",
         {{16388, L'C', 3}}},
        {"one bad global declaration among good ones",
         true,
         L"VAR_GLOBAL\n\ta : INT;\n\tb : INT := ?;\n\tc : INT;\nEND_VAR\n",
         {{16385, L'C', 3}}},
        {"XML: a function's variable named as the function (its result)",
         true,
         L"<main>\n<functions>\n<function name=\"F\" language=\"ST\" returnType=\"INT\">\n<vars>\n"
         L"<var name=\"a\" type=\"INT\" section=\"input\"/>\n<var name=\"F\" type=\"INT\"/>\n</vars>\n"
         L"<body>F := a;</body>\n</function>\n</functions>\n</main>\n",
         {{4102, L'C', 6}}},
        {"XML: a name declared again in another section, after others",
         true,
         L"<main>\n<programs>\n<program name=\"P\" language=\"ST\">\n<vars>\n"
         L"<var name=\"a\" type=\"INT\" section=\"input\"/>\n<var name=\"b\" type=\"INT\"/>\n"
         L"<var name=\"c\" type=\"INT\" section=\"output\"/>\n<var name=\"a\" type=\"BOOL\" section=\"temp\"/>\n"
         L"</vars>\n<body>b := a;</body>\n</program>\n</programs>\n</main>\n",
         {{4102, L'C', 8}}},
    };
    for (const Case& c : cases) {
        // Made anew in every pass and before the Read, so each text is read under the rule of its
        // own row.
        CaseRuleGuard rule(c.caseSensitive);
        Read read(c.text);
        EXPECT_FALSE(read.ok) << c.what;
        std::vector<Message> got;
        // Walks the list directly because Errors() leaves out the class letter.
        read.errors.GoTop();
        while (PLCERRREC* rec = read.errors.GetNext())
            got.push_back({rec->number, rec->letter, rec->GetLine()});
        // Equality of the whole list means that a missing, an extra or a reordered message fails,
        // not just a wrong first one.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// One mistake costs only the declaration that holds it: the rest of the section is kept and saved.
TEST(ReaderEdgeCases, ABadDeclarationLosesOnlyItself)
{
    CaseRuleGuard rule(true);
    // The address form generated initial-value lists write is no mistake at all.
    Read generated(L"VAR_GLOBAL a : INT; b : INT := ?a; c : INT; END_VAR");
    // The form ?a, a question mark with a name after it, reads as the address of a variable. The
    // question mark alone, as in the refusal table above, is an error.
    EXPECT_TRUE(generated.ok);
    EXPECT_EQ(generated.module.GetGlobalVars().GetCount(), 3u);
    ASSERT_NE(Global(generated.module, L"b"), nullptr);
    // It is not enough that b was read: its first initial value must be marked as an address and
    // not kept as plain text.
    EXPECT_TRUE(Global(generated.module, L"b")->GetInit()[0].IsAddress());
    // Holds three mistakes of different kinds: b has two values where one belongs, the description
    // of c is not quoted, and x has two words for its type. Good declarations stand before,
    // between and after them.
    Read read(L"VAR_GLOBAL\n\ta : INT;\n\tb : INT := 1 2;\n\tc : INT; {DE:1}\n\td : INT;\nEND_VAR\n"
              L"PROGRAM P\nVAR\n\tx : FOO BAR;\n\ty : INT;\nEND_VAR\n{CODE:ST}\ny := 1;\nEND_PROGRAM\n");
    EXPECT_EQ(read.Errors(), (std::vector<std::pair<int, int>>{{16385, 3}, {5633, 4}, {16388, 9}}));
    // c is among those kept although it gave an error: the bad part was its description, and the
    // declaration before it was complete.
    for (const wchar_t* kept : {L"a", L"c", L"d"})
        EXPECT_NE(Global(read.module, kept), nullptr) << kept;
    EXPECT_EQ(Global(read.module, L"b"), nullptr);
    auto* p = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"P"));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->FindVariable(L"y"), nullptr);
    // The refused x must not cost the program its body either, since a body dropped here would be
    // missing from the next save.
    EXPECT_EQ(p->GetSourceText(), L"y := 1;");
}

// "type" names an input of the target library's blocks: it reads as a name in declarations and in
// structure values under both case rules.
TEST(ReaderEdgeCases, TypeStaysANameUnderBothCaseRules)
{
    // The word is tried in three places: as a structure member, as the member name inside an
    // initial value, and in capitals as a global. Under the rule without case all three spell the
    // keyword that also opens the TYPE block at the top of the same text.
    for (bool sensitive : {true, false}) {
        CaseRuleGuard rule(sensitive);
        Read read(L"TYPE\n\tS : STRUCT\n\t\ttype : USINT;\n\tEND_STRUCT;\nEND_TYPE\n"
                  L"VAR_GLOBAL\n\ts : S := (type := 3);\n\tTYPE : INT;\nEND_VAR\n");
        EXPECT_TRUE(read.ok) << sensitive;
        // Checked besides ok, so that a message which does not make the read fail would show as
        // well.
        EXPECT_TRUE(read.Errors().empty()) << sensitive;
    }
}

// NON_RETAIN and PERSISTENT sections in the declaration texts of a POU and of a global group.
TEST(ReaderEdgeCases, RetentionMarksInDeclarationTexts)
{
    CaseRuleGuard rule(true);
    Read read(L"PROGRAM P\nVAR_INPUT NON_RETAIN\n\ta : INT;\nEND_VAR\nVAR\n\tb : INT;\nEND_VAR\n"
              L"VAR PERSISTENT\n\tc : INT;\nEND_VAR\n{CODE:ST}\nb := a;\nEND_PROGRAM\n"
              L"VAR_GLOBAL PERSISTENT\n\tg : INT;\nEND_VAR\n");
    ASSERT_TRUE(read.ok);
    auto* p = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"P"));
    ASSERT_NE(p, nullptr);
    plc::CIECTextVarManager manager;
    const std::wstring text = manager.Update(p);
    // The whole text is compared: the header, one blank line, then the sections in the order they
    // were read, each with its own mark. The unmarked VAR section must stay apart from the VAR
    // PERSISTENT one, though both hold local variables.
    EXPECT_EQ(text, L"PROGRAM P\n\nVAR_INPUT NON_RETAIN\n\ta : INT;\nEND_VAR\nVAR\n\tb : INT;\nEND_VAR\n"
                    L"VAR PERSISTENT\n\tc : INT;\nEND_VAR\n");
    // The new text takes the mark from a, gives one to b and leaves c out.
    manager.Commit(L"PROGRAM P\nVAR_INPUT\n\ta : INT;\nEND_VAR\nVAR NON_RETAIN\n\tb : INT;\nEND_VAR\n", p);
    EXPECT_EQ(p->FindVariable(L"a")->GetRetention(), CPlcVar::RETENTION_NONE);
    EXPECT_EQ(p->FindVariable(L"b")->GetRetention(), CPlcVar::RETENTION_NON_RETAIN);
    // The committed text stands for the complete list of declarations, so a variable that no
    // longer appears in it is removed from the program.
    EXPECT_EQ(p->FindVariable(L"c"), nullptr);

    // A variable added to a text goes to a section of its mark.
    CPlcVar kept(L"d", L"INT");
    kept.SetRetention(CPlcVar::RETENTION_PERSISTENT);
    // AddVar works on the text alone and returns a new one. The text used here was taken before
    // the commit, so it still holds c. The new d is persistent and goes to the end of the VAR
    // PERSISTENT section, not to the plain VAR section that comes first.
    EXPECT_EQ(plc::CIECTextVarManager::AddVar(text, kept),
              L"PROGRAM P\n\nVAR_INPUT NON_RETAIN\n\ta : INT;\nEND_VAR\nVAR\n\tb : INT;\nEND_VAR\n"
              L"VAR PERSISTENT\n\tc : INT;\n\td : INT;\nEND_VAR\n");
    CPlcVar loose(L"e", L"INT");
    loose.SetRetention(CPlcVar::RETENTION_NON_RETAIN);
    // Here no section has the mark of the new variable. A VAR NON_RETAIN section is added after
    // the last one, instead of putting e into the plain VAR, where it would lose its mark.
    EXPECT_EQ(plc::CIECTextVarManager::AddVar(L"PROGRAM P\nVAR\n\tb : INT;\nEND_VAR\n", loose),
              L"PROGRAM P\nVAR\n\tb : INT;\nEND_VAR\nVAR NON_RETAIN\n\te : INT;\nEND_VAR\n");

    // A VAR_GLOBAL section that names no group ends up in the group with the default name, which
    // is where g has to be looked for.
    CPlcVarGroup* group = read.module.GetGlobalVars().GetGroup(CPlcGlobalVars::DefaultGroupName);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(manager.Update(group), L"VAR_GLOBAL PERSISTENT\n\tg : INT;\nEND_VAR\n");
}

// Declarations carry the lines of their file: a text's own lines, or, for an XML section written out again
// from a project file, the project file's lines of its elements (several elements on one written line).
TEST(ReaderEdgeCases, DeclarationsAndHeadersCarryTheirFileLines)
{
    CaseRuleGuard rule(true);
    Read text(L"(* head *)\nFUNCTION_BLOCK B\n    EXTENDS A\nVAR\n\tx : INT;\nEND_VAR\n{CODE:ST}\nx := 1;\n"
              L"END_FUNCTION_BLOCK\n");
    ASSERT_TRUE(text.ok);
    auto* b = static_cast<CPlcProgram*>(text.module.GetFunctionBlocks().FindEl(L"B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetHeaderLine(), 2);
    EXPECT_EQ(b->FindVariable(L"x")->GetDeclLine(), 5);

    // Written out: <main>, <programs>, <program>, <vars>, <var a>, <var b>, <body> on one line; in the file
    // at lines 3, 10, 11, 12, 13, 20 and 21. The body's newline counts on from its element.
    const std::wstring written = L"<main><programs><program name=\"P\" language=\"ST\"><vars>"
                                 L"<var name=\"a\" type=\"INT\" section=\"local\"/>"
                                 L"<var name=\"b\" type=\"ARRAY[1..2] OF INT\" section=\"local\"/></vars>"
                                 L"<body><![CDATA[a := 1;\na := 2;]]></body></program></programs></main>";
    // The line map counts in UTF-8 bytes, not in wide characters, so the places are looked up in
    // the converted text.
    const std::string bytes = qe::xml::ToUtf8(written);
    CFileLineMap lines;
    // One file line for each opening tag, in the order in which the tags occur in the text. The
    // map thus grows in ascending order of position, and the last entry tells where to search on.
    for (const int fileLine : {3, 10, 11, 12, 13, 20, 21}) {
        // The search goes on behind the place noted last. The first pass has no entry yet and
        // starts at 0, where <main> stands, which gives the entry (1, 3).
        std::size_t at = bytes.find('<', lines.empty() ? 0 : std::size_t(lines.back().first) + 1);
        while (bytes.compare(at, 2, "</") == 0)
            at = bytes.find('<', at + 1);
        lines.emplace_back(std::ptrdiff_t(at + 1), fileLine); // the element's name follows its '<'
    }
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    // Built by hand instead of with Read, because the line map has to be set between making the
    // reader and reading the text, and Read does both at once.
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    reader.SetFileLines(lines);
    // The read has to fail: the array of b starts at 1 and not at 0, which the reader refuses.
    EXPECT_FALSE(reader.PreProcessModule(written, L"MAIN"));
    errors.GoTop();
    PLCERRREC* rec = errors.GetNext();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->number, 4358);
    EXPECT_EQ(rec->GetLine(), 20);
    // The message text names the place too, so the mapped line must also be used there and not
    // just in the record.
    EXPECT_NE(rec->message.find(L"P/b(20)"), std::wstring::npos) << rec->message;

    // Changes the lower bound from 1 to 0 so that the text becomes valid. Old and new piece are
    // both 7 characters long, so no element moves and the line map made above still fits.
    const std::wstring good =
        written.substr(0, written.find(L"ARRAY[1")) + L"ARRAY[0" + written.substr(written.find(L"ARRAY[1") + 7);
    // A fresh module, so that nothing the refused read may have left behind can be found by the
    // checks below.
    CPlcModule again;
    CPPlcModule second(&again, &resource, nullptr, &errors);
    second.SetFileLines(lines);
    ASSERT_TRUE(second.PreProcessModule(good, L"MAIN"));
    auto* p = static_cast<CPlcProgram*>(again.GetPrograms().FindEl(L"P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetHeaderLine(), 11);
    EXPECT_EQ(p->FindVariable(L"a")->GetDeclLine(), 13);
    EXPECT_EQ(p->FindVariable(L"b")->GetDeclLine(), 20);
    EXPECT_EQ(p->GetBodyLine(), 21);
}

// Reads a program with repeated array and string types as text, writes it as XML and reads that
// back. The variables with equal types stand in different sections and between other types, so a
// result taken over from the wrong text would show as a wrong length or dimension.
TEST(ReaderEdgeCases, RepeatedCompositeTypesReadAlikeInXml)
{
    CaseRuleGuard rule(true);
    // Composite types repeat from variable to variable (the XML reader reads each text once); the text reader
    // reads every declaration in full, so both must give the same project.
    const std::wstring source = L"PROGRAM P\n"
                                L"VAR_INPUT\n"
                                L"\ta1 : ARRAY[0..9] OF BYTE;\n"
                                L"\ts1 : STRING[16];\n"
                                L"END_VAR\n"
                                L"VAR\n"
                                L"\ta2 : ARRAY[0..9] OF BYTE;\n"
                                L"\ts2 : STRING[16];\n"
                                L"\tm1 : ARRAY[0..2, 0..3] OF STRING[8];\n"
                                L"\tm2 : ARRAY[0..2, 0..3] OF STRING[8];\n"
                                L"\ts3 : STRING;\n"
                                L"\ta3 : ARRAY[0..9] OF BYTE := [1, 2];\n"
                                L"END_VAR\n"
                                L"{CODE:ST}\n"
                                L";\n"
                                L"END_PROGRAM\n";
    Read fromText(source);
    ASSERT_TRUE(fromText.ok);
    const std::wstring xml = fromText.Xml();
    // The same XML is read twice with a new Read each time, so the second pass shows whether
    // anything kept from the first one changes the outcome.
    for (int pass = 0; pass < 2; ++pass) {
        Read fromXml(xml);
        ASSERT_TRUE(fromXml.ok) << pass;
        EXPECT_EQ(fromXml.Text(), fromText.Text()) << pass;
        EXPECT_EQ(fromXml.Xml(), xml) << pass;
        auto* pou = static_cast<CPlcProgram*>(fromXml.module.GetPrograms().FindEl(L"P"));
        ASSERT_NE(pou, nullptr);
        auto* textPou = static_cast<CPlcProgram*>(fromText.module.GetPrograms().FindEl(L"P"));
        // Compares all three dimension entries of each variable with those from the text reader,
        // also where a type has fewer dimensions, since entries left over from an earlier type
        // would sit there.
        for (const wchar_t* name : {L"a1", L"s1", L"a2", L"s2", L"m1", L"m2", L"s3", L"a3"})
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(pou->FindVariable(name)->GetDims()[d], textPou->FindVariable(name)->GetDims()[d])
                    << WideToUtf8String(name) << " " << d << " pass " << pass;
        // s3 is a STRING without a length and is read after several with one. Its first entry must
        // not be that of STRING[16].
        EXPECT_NE(pou->FindVariable(L"s3")->GetDims()[0], pou->FindVariable(L"s2")->GetDims()[0])
            << "no length of s2 left over";
        EXPECT_EQ(pou->FindVariable(L"m2")->StrDimensions(), pou->FindVariable(L"m1")->StrDimensions());
    }
    // A refused type is refused each time it comes.
    const std::wstring bad = L"<main><globalVars><group name=\"g\"><var name=\"x\" type=\"ARRAY[1..3] OF INT\"/>"
                             L"<var name=\"y\" type=\"ARRAY[1..3] OF INT\"/></group></globalVars></main>";
    Read refused(bad);
    // x and y have the same refused type text. Two errors show that the verdict is given for each
    // variable; a reader that remembered the text but not the refusal would let y through.
    EXPECT_EQ(refused.Errors().size(), 2u);
    EXPECT_EQ(Global(refused.module, L"x"), nullptr);
    EXPECT_EQ(Global(refused.module, L"y"), nullptr);
}

// Pairs of variables share a type text or an initial value. Two things must hold: the second of a
// pair equals the first, and a shared initial value does not bring the type of the other variable
// with it.
TEST(ReaderEdgeCases, RepeatedTypesAndInitialValuesReadAlikeInXml)
{
    CaseRuleGuard rule(true);
    // Single-word types and short initial values are worked out once per text by the XML reader; every variable
    // must still come out as the text reader makes it, whatever was read before.
    const std::wstring source = L"TYPE Speed : INT; END_TYPE\n"
                                L"PROGRAM P\n"
                                L"VAR\n"
                                L"\ti1 : INT := 42;\n"
                                L"\ti2 : INT := 42;\n"
                                L"\ts1 : STRING;\n"
                                L"\ts2 : STRING;\n"
                                L"\tt1 : STRING[7];\n"
                                L"\tp1 : POINTER TO INT;\n"
                                L"\tp2 : POINTER TO INT;\n"
                                L"\td1 : Speed := 3;\n"
                                L"\td2 : Speed := 3;\n"
                                L"\tr1 : REAL := 1.5;\n"
                                L"\tr2 : LREAL := 1.5;\n"
                                L"END_VAR\n"
                                L"{CODE:ST}\n"
                                L";\n"
                                L"END_PROGRAM\n";
    Read fromText(source);
    ASSERT_TRUE(fromText.ok);
    const std::wstring xml = fromText.Xml();
    for (int pass = 0; pass < 2; ++pass) {
        Read fromXml(xml);
        ASSERT_TRUE(fromXml.ok) << pass;
        EXPECT_EQ(fromXml.Text(), fromText.Text()) << pass;
        EXPECT_EQ(fromXml.Xml(), xml) << pass;
        auto* pou = static_cast<CPlcProgram*>(fromXml.module.GetPrograms().FindEl(L"P"));
        ASSERT_NE(pou, nullptr);
        // In the second pass STRING[7] has been read before s2, so a length that stuck to the type
        // name would appear here in place of the default.
        EXPECT_EQ(pou->FindVariable(L"s2")->GetStringLen(), CPlcType::DefaultLen()) << "no length of t1 left";
        EXPECT_EQ(pou->FindVariable(L"t1")->GetStringLen(), 7);
        EXPECT_EQ(pou->FindVariable(L"i2")->GetInit().GetInitString(), L"42");
        // r1 and r2 have the same initial value, 1.5, but different types. The value may be
        // shared, while the type class has to come from the declaration of r2 itself.
        EXPECT_EQ(pou->FindVariable(L"r2")->GetTypeClass(), TYVAR_LREAL);
    }
}

// Reads one unchanged XML text under alternating case rules and expects the verdict to follow the
// rule. Whatever the reader keeps about an initial value therefore has to depend on the rule as
// well as on the text.
TEST(ReaderEdgeCases, AnInitialValueIsCheckedUnderTheCaseRuleInForce)
{
    // A lower-case keyword names a variable only in a case-sensitive project: the same initial value read
    // again under the other rule gets that rule's verdict, not the one kept from before.
    const std::wstring xml = L"<main><globalVars><group name=\"g\">"
                             L"<var name=\"X\" type=\"INT\" init=\"if\"/>"
                             L"</group></globalVars></main>";
    // Both changes of rule occur, from case-sensitive to case-insensitive and back, so a verdict
    // kept in either direction would give a wrong result in one of the passes.
    for (bool sensitive : {true, false, true, false}) {
        CaseRuleGuard rule(sensitive);
        Read read(xml);
        EXPECT_EQ(read.ok, sensitive) << sensitive;
        // When the value is refused, the variable is not taken at all, rather than being kept
        // without its initial value.
        EXPECT_EQ(Global(read.module, L"X") != nullptr, sensitive) << sensitive;
    }
}

// The escaped mark comes after the description in x, so the reader cannot decode attributes one at
// a time as it meets them: it has to know the whole element first.
TEST(ReaderEdgeCases, VariableAttributesOfAnEscapedElementAreDecoded)
{
    CaseRuleGuard rule(true);
    // The escape mark may stand after the attributes it concerns; a variable without the mark keeps its text.
    Read read(L"<main><globalVars><group name=\"g\">"
              L"<var name=\"x\" type=\"INT\" descr=\"a_x0009_b\" escaped=\"true\"/>"
              L"<var name=\"y\" type=\"INT\" descr=\"a_x0009_b\"/>"
              L"</group></globalVars></main>");
    ASSERT_TRUE(read.ok);
    ASSERT_NE(Global(read.module, L"x"), nullptr);
    // _x0009_ stands for the character with hexadecimal code 9, the tab. In y the same seven
    // characters are ordinary text and must stay.
    EXPECT_EQ(Global(read.module, L"x")->GetDescription(), L"a\tb");
    EXPECT_EQ(Global(read.module, L"y")->GetDescription(), L"a_x0009_b");
}

// The parser rewrites the text it reads (line ends, attribute blanks, references, the end of each name); the lines
// of declarations, headers, bodies and errors are still those of the text as given. Each expected line is counted
// in the text itself, up to the element's '<' (a body: its text).
TEST(ReaderEdgeCases, XmlLinesAreTheTextsOwnWhateverTheParserRewrites)
{
    CaseRuleGuard rule(true);
    // The first text breaks lines inside tags and attribute values, the second uses CR LF and
    // references, and the third has characters that take more than one byte. All three hold the
    // globals g1 and g2 and a program P with v1 and v2, because the loop below looks for these
    // names.
    const std::wstring cases[] = {
        // line breaks inside attribute values, between attributes and right after an element's name
        L"<main>\n<globalVars><group name=\"g\"\n descr=\"one\ntwo\n\">\n"
        L"<var name=\"g1\" type=\"INT\" descr=\"a\nb\nc\"/><var\nname=\"g2\"\ntype=\"INT\"/>\n"
        L"<var\tname=\"g3\" type=\"BOOL\"/></group></globalVars>\n<programs>\n<program\nname=\"P\" language=\"ST\">"
        L"<vars><var name=\"v1\" type=\"INT\" section=\"local\" descr=\"x\n\ny\"/>\n\n"
        L"<var name=\"v2\" type=\"ARRAY[0..1] OF INT\" section=\"local\"/></vars>\n"
        L"<body><![CDATA[v1 := 1;\nv1 := 2;]]></body></program>\n</programs></main>\n",
        // CR LF line ends everywhere, references in texts and values
        L"<main>\r\n<globalVars>\r\n<group name=\"g\">\r\n<var name=\"g1\" type=\"INT\" descr=\"a &amp; b&#10;c\"/>\r\n"
        L"<var name=\"g2\" type=\"INT\" descr=\"&lt;&#13;&#10;\"/>\r\n</group>\r\n</globalVars>\r\n<programs>\r\n"
        L"<program name=\"P\" language=\"IL\">\r\n<descr>first &amp;\r\nsecond\r\n</descr>\r\n<vars>\r\n"
        L"<var name=\"v1\" type=\"INT\" section=\"input\"/>\r\n<var name=\"v2\" type=\"INT\" section=\"local\"/>\r\n"
        L"</vars>\r\n<body>\r\n\tLD\t\tv1 &amp;\r\n\tST\t\tv2\r\n</body>\r\n</program>\r\n</programs>\r\n</main>\r\n",
        // characters beyond ASCII before the places asked for
        L"<main>\n<globalVars><group name=\"Gr\xFCn\"><var name=\"g1\" type=\"INT\" descr=\"\x4E2D\n\x6587\"/>\n"
        L"<var name=\"g2\" type=\"INT\"/></group></globalVars>\n<programs><program name=\"P\" language=\"ST\">\n"
        L"<descr>\xE9t\xE9\n\xE9t\xE9</descr><vars>\n<var name=\"v1\" type=\"INT\" section=\"local\"/>"
        L"<var name=\"v2\" type=\"INT\" section=\"local\" descr=\"\xE0\n\"/>\n</vars><body>v1 := 1;\n</body>"
        L"</program></programs></main>",
    };
    // The line of a place: the line breaks before it, plus one.
    auto lineAt = [](const std::wstring& text, std::size_t at) {
        return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), L'\n'));
    };
    auto elementLine = [&](const std::wstring& text, const std::wstring& named) {
        const std::size_t name = text.find(named);
        // EXPECT and not ASSERT, because this lambda returns a value and the ASSERT macros can be
        // used only in functions that return nothing.
        EXPECT_NE(name, std::wstring::npos) << WideToUtf8String(named);
        return lineAt(text, text.rfind(L'<', name));
    };
    for (const std::wstring& text : cases) {
        const std::string label = WideToUtf8String(text.substr(0, 60));
        Read read(text);
        ASSERT_TRUE(read.ok) << label;
        auto* pou = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"P"));
        ASSERT_NE(pou, nullptr) << label;
        EXPECT_EQ(pou->GetHeaderLine(), elementLine(text, L"name=\"P\"")) << label;
        for (const wchar_t* v : {L"v1", L"v2"})
            EXPECT_EQ(pou->FindVariable(v)->GetDeclLine(), elementLine(text, L"name=\"" + std::wstring(v) + L"\""))
                << label << " " << WideToUtf8String(v);
        for (const wchar_t* g : {L"g1", L"g2"})
            EXPECT_EQ(Global(read.module, g)->GetDeclLine(), elementLine(text, L"name=\"" + std::wstring(g) + L"\""))
                << label << " " << WideToUtf8String(g);
        // 6 is the length of <body>, so this is the place where the content of the element begins.
        const std::size_t body = text.find(L"<body>") + 6;
        // For a CDATA body the text starts 9 characters later, behind the opening mark. In the
        // second text the body starts with a line end, so its line is that of the <body> tag and
        // not that of the first instruction.
        EXPECT_EQ(pou->GetBodyLine(), lineAt(text, text.compare(body, 9, L"<![CDATA[") == 0 ? body + 9 : body))
            << label;

        // A variable declared twice: the error stands at the second one.
        std::wstring twice = text;
        const std::size_t second = twice.find(L"name=\"v2\"");
        // Both names are 9 characters long in this form, so nothing in the text shifts and the
        // position found before the change still points to the second declaration.
        twice.replace(second, 9, L"name=\"v1\"");
        Read duplicate(twice);
        EXPECT_FALSE(duplicate.ok) << label;
        // Exactly one message: the clash must not be reported at both declarations.
        ASSERT_EQ(duplicate.Errors().size(), 1u) << label;
        EXPECT_EQ(duplicate.Errors()[0].second, lineAt(twice, twice.rfind(L'<', second))) << label;

        // Cut short: the parser's message stands on the line of the byte it failed at, as pugixml finds it
        // in a copy of the bytes of its own.
        for (std::size_t keep : {text.size() / 2, text.size() - 5}) {
            // Half the length cuts somewhere inside the document, and 5 characters less than the
            // whole cuts inside the closing </main> tag.
            const std::wstring cut = text.substr(0, keep);
            // pugixml gives its error position in bytes. With the non-ASCII text a position in
            // wide characters would differ, so the line is counted in the same bytes that were
            // parsed.
            const std::string bytes = WideToUtf8String(cut);
            pugi::xml_document doc;
            const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
            // Makes sure that the cut really breaks the document, so that the comparison below
            // rests on a real parser error.
            ASSERT_FALSE(result) << label;
            Read broken(cut);
            EXPECT_FALSE(broken.ok) << label;
            ASSERT_EQ(broken.Errors().size(), 1u) << label;
            const int expected = 1 + int(std::count(bytes.begin(), bytes.begin() + result.offset, '\n'));
            EXPECT_EQ(broken.Errors()[0].second, expected) << label << " cut at " << keep;
        }
    }
}

// A variable's flags (retain, constant of an external, embedded) read as the XML parser reads a flag: each value is
// judged by the parser's own reading of it.
TEST(ReaderEdgeCases, VariableFlagsReadAsTheParserReadsAFlag)
{
    CaseRuleGuard rule(true);
    // Besides the usual spellings the list has an empty value, one with a leading blank, and words
    // such as on and 2 that the parser does not take as true.
    for (const char* value : {"true", "True", "1", "yes", "Y", "t", "false", "0", "", "no", " true", "2", "on"}) {
        const std::wstring v = qe::Utf8ToWide(value);
        Read read(L"<main><programs><program name=\"P\" language=\"ST\"><vars>"
                  L"<var name=\"a\" type=\"INT\" section=\"local\" retain=\"" + v + L"\" embedded=\"" + v + L"\"/>"
                  L"<var name=\"b\" type=\"INT\" section=\"external\" constant=\"" + v + L"\"/>"
                  L"</vars><body>a := 1;</body></program></programs></main>");
        // A value that is no proper flag must not make the file fail; it just counts as false.
        ASSERT_TRUE(read.ok) << value;
        pugi::xml_document doc;
        // The expected result comes from pugixml itself, by giving an attribute the same value. It
        // decides by the first character: yes and t are true, while on and the value with a
        // leading blank are false.
        doc.append_child("v").append_attribute("f") = value;
        const bool flag = doc.child("v").attribute("f").as_bool();
        auto* pou = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"P"));
        ASSERT_NE(pou, nullptr);
        const CPlcVar* a = pou->FindVariable(L"a");
        const CPlcVar* b = pou->FindVariable(L"b");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->IsRetain(), flag) << value;
        EXPECT_EQ(a->IsEmbedded(), flag) << value;
        EXPECT_EQ(b->IsConstant(), flag) << value;
    }
}

// More type texts than the XML reader keeps at hand, over and over in turn: each variable still comes out as the
// text reader makes it.
TEST(ReaderEdgeCases, ManyTypesInTurnReadAlikeInXml)
{
    CaseRuleGuard rule(true);
    const wchar_t* types[] = {L"INT",          L"STRING[3]",        L"ARRAY[0..1] OF BYTE", L"DWORD",
                              L"STRING",       L"ARRAY[0..3] OF INT", L"BOOL",              L"STRING[40]",
                              L"REAL",         L"ARRAY[0..2, 0..1] OF STRING[5]", L"TIME", L"POINTER TO INT"};
    std::wstring source = L"PROGRAM P\nVAR\n";
    // Goes through the twelve types three times, which makes 36 variables from v0_0 to v2_11.
    // Between two uses of one type come the eleven others, so a kept result may have been replaced
    // by the time its text returns.
    for (int round = 0; round < 3; ++round)
        for (std::size_t t = 0; t < std::size(types); ++t)
            source += L"\tv" + std::to_wstring(round) + L"_" + std::to_wstring(t) + L" : " + types[t] + L";\n";
    source += L"END_VAR\n{CODE:ST}\n;\nEND_PROGRAM\n";
    Read fromText(source);
    ASSERT_TRUE(fromText.ok);
    const std::wstring xml = fromText.Xml();
    Read fromXml(xml);
    ASSERT_TRUE(fromXml.ok);
    EXPECT_EQ(fromXml.Text(), fromText.Text());
    auto* pou = static_cast<CPlcProgram*>(fromXml.module.GetPrograms().FindEl(L"P"));
    auto* textPou = static_cast<CPlcProgram*>(fromText.module.GetPrograms().FindEl(L"P"));
    // Stops the test if either program is missing, since the loops below use both pointers for
    // every variable.
    ASSERT_TRUE(pou && textPou);
    for (int round = 0; round < 3; ++round)
        for (std::size_t t = 0; t < std::size(types); ++t) {
            // Builds the name in the same way as the loop that made the source, so v1_4, for
            // example, is the plain STRING of the second round.
            const std::wstring name = L"v" + std::to_wstring(round) + L"_" + std::to_wstring(t);
            const CPlcVar* read = pou->FindVariable(name);
            const CPlcVar* expected = textPou->FindVariable(name);
            ASSERT_TRUE(read && expected) << WideToUtf8String(name);
            EXPECT_EQ(read->GetTypeClass(), expected->GetTypeClass()) << WideToUtf8String(name);
            EXPECT_EQ(read->GetStringLen(), expected->GetStringLen()) << WideToUtf8String(name);
            EXPECT_EQ(read->StrDimensions(), expected->StrDimensions()) << WideToUtf8String(name);
        }
}

// The XML reader finds a variable's attributes, a POU's parts and a variable's section by their whole names: names
// that only start or end like one of them are left, and a language is found under the case rule as before.
TEST(ReaderEdgeCases, NamesThatOnlyStartLikeAKnownOneAreLeft)
{
    CaseRuleGuard rule(true);
    // Real names stand beside near misses, some before them and some after. The near misses carry
    // other values than the real attributes, so a match on part of a name would show as a wrong
    // result and not pass unnoticed.
    Read read(L"<main><programs><program name=\"P\" language=\"st\"><vars>"
              L"<var nam=\"x\" names=\"y\" name=\"a\" typ=\"BOOL\" typeX=\"BOOL\" type=\"INT\" sectio=\"input\""
              L" sections=\"input\" section=\"output\" initial=\"5\" init=\"7\" descriptions=\"no\"/>"
              L"<var name=\"b\" type=\"INT\" section=\"inputs\"/>"
              L"<var name=\"c\" type=\"INT\" section=\"in\"/>"
              L"<var name=\"d\" type=\"INT\" section=\"inOut\"/>"
              L"</vars><bodyX>x := 0;</bodyX><bod>y := 0;</bod><body>a := 1;</body></program>"
              L"<program name=\"Q\" language=\"Il\"><vars/><body>LD 1</body></program>"
              L"<program name=\"R\" language=\"EMBEDDED\"><vars/><body>x</body></program></programs></main>");
    ASSERT_TRUE(read.ok);
    auto* p = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"P"));
    ASSERT_NE(p, nullptr);
    // The language is written in lower case here and in mixed case in Q, and both are found
    // although the case-sensitive rule is in force.
    EXPECT_EQ(p->GetLanguage(), TYSRC_ST);
    // The elements bodyX and bod come before the real body, so taking the first name that starts
    // alike would give x := 0; instead.
    EXPECT_EQ(p->GetSourceText(), L"a := 1;");
    const CPlcVar* a = p->FindVariable(L"a");
    ASSERT_NE(a, nullptr);
    // typ and typeX both say BOOL and stand before type, so INT proves that the whole name was
    // compared.
    EXPECT_EQ(a->GetType().GetName(), L"INT");
    // 7 is the value of init; the 5 belongs to initial, which is not a known attribute and is
    // left.
    EXPECT_EQ(a->GetInit().GetInitString(), L"7");
    EXPECT_EQ(a->GetDescription(), L"");
    EXPECT_EQ(p->FindVariable(L"x"), nullptr);
    EXPECT_EQ(p->FindVariable(L"y"), nullptr);
    const struct {
        const wchar_t* name;
        PlcVarListKind list;
    } lists[] = {{L"a", PLCVARLIST_OUTPUT}, {L"b", PLCVARLIST_LOCAL}, {L"c", PLCVARLIST_LOCAL}, {L"d", PLCVARLIST_INOUT}};
    // Looks in the list for the section and not just in the program. The sections of b and c are
    // no known words, and such variables become locals instead of being refused. inputs is not cut
    // to input, and in does not count as the start of a longer name.
    for (const auto& l : lists) {
        const CPlcObjList* vars = p->FindVarList(l.list);
        ASSERT_NE(vars, nullptr) << l.name;
        EXPECT_NE(vars->FindEl(l.name), nullptr) << l.name;
    }
    auto* q = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"Q"));
    auto* r = static_cast<CPlcProgram*>(read.module.GetPrograms().FindEl(L"R"));
    ASSERT_TRUE(q && r);
    EXPECT_EQ(q->GetLanguage(), TYSRC_IL);
    EXPECT_EQ(r->GetLanguage(), TYSRC_EMBEDDED);
}
