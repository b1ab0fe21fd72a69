/*
 * Checks that PLC sources survive being read and written: a source string is parsed into a module,
 * written out as text or as an XML section, and parsed again. Loaded runs the reader, WriteText
 * and WriteXml run the writer over what it filled, and the round-trip tests chain the three and
 * compare strings. Whole-module text is compared through LessBanners, XML byte for byte. Other
 * tests drive the writer or reader directly for documentation nodes, error positions, variable
 * sections and block pictures. The case rule is shared by the whole process, so each test sets it
 * through a CaseRuleGuard before it reads or writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "QeBase/FileManager.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTypeDef.h"
#include "TestSupport.h"

namespace {

// Widens the name character by character, which is right for ASCII file names only.
std::wstring Fixture(const char* name)
{
    std::wstring text;
    // EXPECT rather than ASSERT, because fatal gtest assertions need a function that returns void.
    // After a failed read the caller still gets a string and goes on, so callers check the parse
    // result as well.
    EXPECT_TRUE(CFileManager::ReadFullFile(
        std::wstring(L"" QE_TEST_DATA "/source/") + std::wstring(name, name + std::strlen(name)), text))
        << name;
    return text;
}

// Reads a source into a fresh module; every error fails the test.
struct Loaded {
    // The reader is handed pointers to these three members and fills them in place. They are
    // declared ahead of the constructor body's work, so they exist before parsing starts and
    // outlive the reader.
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    // The constructor asserts nothing. A test has to check this flag itself and print the error
    // list, which also lets the tests of bad input expect false.
    bool ok = false;
    Loaded(const std::wstring& text, bool withResource = true)
    {
        CPPlcModule reader(&module, withResource ? &resource : nullptr, nullptr, &errors);
        // The same call takes both text and XML sources under the same name, so a test can feed
        // WriteText or WriteXml output straight back in.
        ok = reader.PreProcessModule(text, L"fixture");
    }
};

std::wstring WriteText(Loaded& l)
{
    // A new writer for each call, so no text of an earlier save can end up in the result.
    CPlcSource writer(true);
    writer.SaveModule(l.module, &l.resource);
    return writer.GetSourceText();
}

std::wstring WriteXml(Loaded& l)
{
    pugi::xml_document doc;
    CPlcSource writer(true);
    // The returned node is only a handle into doc, so it has to be turned into a string before doc
    // goes out of scope.
    pugi::xml_node section = writer.XMLSaveModule(l.module, &l.resource, doc);
    return XmlGetFormattedString(section, true, true);
}

} // namespace

// The text without what the writer adds on its own: banner lines (whole-line comments) and empty lines.
std::wstring LessBanners(const std::wstring& text)
{
    std::wstring out;
    std::size_t from = 0;
    while (from < text.size()) {
        // A last line without a line break gives npos. It is then taken up to the end of the text,
        // and from is set to the size so that the loop ends.
        std::size_t end = text.find(L'\n', from);
        std::wstring line = text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        from = end == std::wstring::npos ? text.size() : end + 1;
        std::size_t first = line.find_first_not_of(L" \t\r");
        if (first == std::wstring::npos)
            continue;
        std::wstring trimmed = line.substr(first);
        // The minimum of four characters keeps "(*)" from counting as a comment, since its one
        // star would serve both marks. Only the two ends of the line are looked at, so a comment
        // behind a declaration, as in "y : INT := 5 (* five *);", stays in the comparison.
        if (trimmed.rfind(L"(*", 0) == 0 && trimmed.size() >= 4 && trimmed.compare(trimmed.size() - 2, 2, L"*)") == 0)
            continue;
        // The untrimmed line is kept, so indentation is still compared. The line break is added
        // even if the input lacked a final one, which makes that difference vanish.
        out += line + L"\n";
    }
    return out;
}

// Each form is read, written as text and as XML, and read again: both writes give the input back.
TEST(PlcSourceRoundTrip, EveryFormComesBackAsWritten)
{
    struct Case {
        // Shown through SCOPED_TRACE, so that a failure inside the loops names its case.
        const char* what;
        // A null pointer stands for the every_kind.plc fixture.
        const wchar_t* text;
    };
    // Inputs must already be in the writer's own form, with its tabs, section order and upper-case
    // keywords, because they are compared line by line with the output. A spelling the writer
    // changes belongs in OtherSpellingsComeBackInTheWritersForm instead.
    const Case cases[] = {
        {"retention marks of POU sections",
         L"PROGRAM P\nVAR_INPUT NON_RETAIN\n\ta : INT;\nEND_VAR\nVAR_INPUT\n\tb : INT;\nEND_VAR\n"
         L"VAR_OUTPUT PERSISTENT\n\tc : INT;\nEND_VAR\nVAR\n\td : INT;\nEND_VAR\nVAR NON_RETAIN\n\te : INT;\nEND_VAR\n"
         L"VAR PERSISTENT\n\tf : INT;\nEND_VAR\nVAR RETAIN\n\tg : INT;\nEND_VAR\n{CODE:ST}\nd := a;\nEND_PROGRAM\n"},
        {"retention marks of global sections",
         L"VAR_GLOBAL\n\ta : INT;\nEND_VAR\nVAR_GLOBAL NON_RETAIN\n\tb : INT;\nEND_VAR\n"
         L"VAR_GLOBAL PERSISTENT\n\t{G:\"Kept\"}\n\tc : INT;\nEND_VAR\nVAR_GLOBAL\n\t{G:\"Kept\"}\n\td : "
         L"INT;\nEND_VAR\n"},
        {"configuration named apart from its resource",
         L"CONFIGURATION Plant\n\tRESOURCE Cpu1 ON ArmCortex\n\t\tTASK Fast(ID := 3, PERIOD := 1000);\n"
         L"\tEND_RESOURCE\nEND_CONFIGURATION\nPROGRAM Main WITH Fast;\n"
         L"PROGRAM Main\n{CODE:IL}\n\tLD\t\t1\nEND_PROGRAM\n"},
        {"comments inside initial values",
         L"VAR_GLOBAL\n\tx : ARRAY[0..1] OF INT := [1, (* pair *) 2];\n\ty : INT := 5 (* five *);\nEND_VAR\n"},
        {"addresses of variables as initial values",
         L"VAR_GLOBAL\n\ta : INT;\n\tb : @INT := ?a;\n\tc : @INT := ADR(a);\nEND_VAR\n"},
        {"members and inputs named type",
         L"VAR_GLOBAL\n\tmode : Mode := (type := 2, speed := 5);\nEND_VAR\n"
         L"FUNCTION_BLOCK Drive\nVAR_INPUT\n\ttype : USINT;\nEND_VAR\n{CODE:ST}\n\nEND_FUNCTION_BLOCK\n"
         L"TYPE\n\tMode : STRUCT\n\t\ttype : USINT;\n\t\tspeed : INT;\n\tEND_STRUCT;\nEND_TYPE\n"},
        {"every declaration form of the dialect", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the fixture case breaks out after its first pass and so runs under
        // the case-sensitive rule only.
        for (bool caseSensitive : {true, false}) {
            SCOPED_TRACE(caseSensitive ? "case-sensitive" : "case-insensitive");
            // Declared ahead of the loaded modules, so they are destroyed before the old rule is
            // put back at the end of each pass.
            CaseRuleGuard rule(caseSensitive);
            std::wstring input = c.text ? std::wstring(c.text) : Fixture("every_kind.plc");
            Loaded first(input);
            // A failed ASSERT leaves the whole test, so the cases after it do not run.
            ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
            std::wstring text = WriteText(first);
            EXPECT_EQ(LessBanners(text), LessBanners(input));
            // Reads the raw writer output, banners included, so this also shows that the reader
            // accepts the banner lines.
            Loaded fromText(text);
            ASSERT_TRUE(fromText.ok) << ErrorsOf(fromText.errors);
            EXPECT_EQ(LessBanners(WriteText(fromText)), LessBanners(input));
            // The XML is made from the first module and not from fromText, so a fault in the text
            // path cannot show up as one in the XML path. The result is written as text to compare
            // it with the same input.
            Loaded fromXml(WriteXml(first));
            ASSERT_TRUE(fromXml.ok) << ErrorsOf(fromXml.errors);
            EXPECT_EQ(LessBanners(WriteText(fromXml)), LessBanners(input));
            if (!c.text)
                break; // the fixture spells its keywords in upper case only under one rule
        }
    }
}

// What the model keeps beyond its text form: a protected body, and the first write agrees with the XML.
TEST(PlcSourceRoundTrip, XmlWriterReaderWriterIsByteIdentical)
{
    CaseRuleGuard rule(true);
    Loaded first(Fixture("every_kind.plc"));
    ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
    std::wstring xml1 = WriteXml(first);
    Loaded second(xml1);
    ASSERT_TRUE(second.ok) << ErrorsOf(second.errors);
    // No LessBanners here: the second XML has to match the first in every character.
    EXPECT_EQ(WriteXml(second), xml1);
    auto* secret = static_cast<CPlcProgram*>(second.module.GetFunctions().FindEl(L"Secret"));
    // The cast keeps a null pointer null, so checking after it still catches a missing element.
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->isEncoded());
    // The encoded text is carried through as it stands, so the string in the fixture must come
    // back unchanged.
    EXPECT_EQ(secret->GetEncodedText(), L"QUJDRA==");
}

// Spellings the reader takes that the writer puts in its one form; none of them changes the meaning.
TEST(PlcSourceRoundTrip, OtherSpellingsComeBackInTheWritersForm)
{
    CaseRuleGuard rule(true);
    // Each pair is an input and a fragment that its output must contain. Among the rules shown: a
    // STRING without a length gets 32; T#10ms becomes PERIOD 10000, so periods are written in
    // microseconds; PRIORITY is written as ID. A // comment turns into (* *), but not inside a
    // quoted string or another comment. A line break within a comment becomes a blank, which is
    // why "d\n e" comes back with two blanks.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"VAR_GLOBAL\n\ts : STRING;\nEND_VAR\n", L"\ts : STRING[32];\n"},
        {L"VAR_GLOBAL\n\ts : STRING(6);\nEND_VAR\n", L"\ts : STRING[6];\n"},
        {L"VAR_GLOBAL\n\tp : POINTER TO INT;\nEND_VAR\n", L"\tp : @INT;\n"},
        {L"VAR_GLOBAL\n\tt : ARRAY[ 0..3 ] OF BYTE := 16#00, 16#01, (* pair *)\n\t\t16#02, 16#03;\nEND_VAR\n",
         L"\tt : ARRAY[0..3] OF BYTE := 16#00, 16#01, (* pair *) 16#02, 16#03;\n"},
        {L"VAR_GLOBAL\n\tt : ARRAY[0..1] OF INT := [1, // one\n\t\t2];\nEND_VAR\n",
         L"\tt : ARRAY[0..1] OF INT := [1, (* one *) 2];\n"},
        {L"VAR_GLOBAL\n\tt : INT := 5 // five\n\t;\n\tu : STRING := 'a//b' (* c // d\n e *);\nEND_VAR\n",
         L"\tt : INT := 5 (* five *);\n\tu : STRING[32] := 'a//b' (* c // d  e *);\n"},
        {L"var_global\n\tv : int;\nend_var\n", L"VAR_GLOBAL\n\tv : INT;\nEND_VAR\n"},
        {L"CONFIGURATION C\nRESOURCE R ON Cpu\nTASK T(PRIORITY := 4, INTERVAL := T#10ms);\nEND_RESOURCE\n"
         L"END_CONFIGURATION\n",
         L"\t\tTASK T(ID := 4, PERIOD := 10000);\n"},
        {L"CONFIGURATION C\nRESOURCE R ON Cpu\nTASK T(ID := 4, PRIORITY := 4);\nPROGRAM Main WITH T : Main;\n"
         L"END_RESOURCE\nEND_CONFIGURATION\n",
         L"\t\tTASK T(ID := 4);\n\tEND_RESOURCE\nEND_CONFIGURATION\nPROGRAM Main WITH T;\n"},
    };
    for (auto [input, expected] : cases) {
        Loaded l(input);
        ASSERT_TRUE(l.ok) << ErrorsOf(l.errors) << input;
        std::wstring text = WriteText(l);
        // A search and not an equality test, because the output also holds lines the fragment
        // leaves out. The line break that ends each fragment makes sure nothing follows it on its
        // last line.
        EXPECT_NE(text.find(expected), std::wstring::npos) << text;
    }
}

TEST(PlcSourceXml, SectionShapeAndWhatOnlyXmlKeeps)
{
    CaseRuleGuard rule(true);
    Loaded first(Fixture("every_kind.plc"));
    ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
    // What the text form cannot hold: declaration texts, group descriptions, empty groups.
    CPlcVarGroup* motors = first.module.GetGlobalVars().GetGroup(L"Motors");
    ASSERT_NE(motors, nullptr);
    // Changes the model after loading, so the values checked below can only have come from the
    // model and not from the fixture's text.
    motors->SetDescription(L"drive outputs");
    motors->GetIECDeclaration().SetIECDeclarationString(
        L"VAR_GLOBAL\n\tmotorOn AT %QX0.1 : BOOL; (* mine *)\nEND_VAR\n");
    motors->GetIECDeclaration().SetIECDeclarationActive(true);
    // An empty group has no variable to carry its name, so it tests that the writer emits the
    // group element itself. The assertion stops the test if the name is refused.
    ASSERT_EQ(first.module.GetGlobalVars().AddGroup(new CPlcVarGroup(L"Spare")), CPlcGlobalVars::GroupAccepted);
    auto* main = static_cast<CPlcProgram*>(first.module.GetPrograms().FindEl(L"Main"));
    main->GetIECDeclaration().SetIECDeclarationString(L"PROGRAM Main\nVAR\n\tm1 : Motor; (* the motor *)\n");
    // Clearing the valid flag is what should appear as errors='true' on the program's declaration
    // element.
    main->GetIECDeclaration().SetIECDeclarationValid(false);

    std::wstring xml1 = WriteXml(first);
    pugi::xml_document doc;
    std::string utf8(xml1.begin(), xml1.end()); // the fixture is ASCII
    ASSERT_TRUE(doc.load_string(utf8.c_str()));
    // These paths pin the shape of the section itself. A round trip alone would still pass if
    // writer and reader agreed on a different element or attribute name. They also show that
    // retained variables and constants go to sections of their own, apart from globalVars.
    const char* const present[] = {
        "/main/resources/resource[@name='Target1' and @processor='ArmCortex']",
        "/main/tasks/task[@name='Fast' and @id='1']/program[@name='Main']",
        "/main/globalVars/group[@name='Motors' and @descr='drive outputs']/var[@name='motorOn' and @address='%QX0.1']",
        "/main/globalVars/group[@name='Motors']/declaration[@active='true']",
        "/main/globalVars/group[@name='Spare']",
        "/main/retainVars/group[@name='Kept values']/var[@name='totalHours']",
        "/main/constantVars/group[@name='Limits']/const[@name='MAX_SPEED' and @init='1500']",
        "/main/functions/function[@name='Scale' and @language='ST' and "
        "@returnType='STRING[10]']/vars/var[@section='input']",
        "/main/functionBlocks/functionBlock[@name='Motor' and @extends='Device' and "
        "@implements='IRun,IStop']/methods/method[@name='Run']",
        "/main/programs/program[@name='Main']/declaration[@errors='true']",
        "/main/functions/function[@name='Secret']/encoded[text()='QUJDRA==']",
        "/main/programs/program[@name='Stepper' and @language='SFC']/body",
        "/main/macros/macro[@name='Swap']/param[@name='b']",
        "/main/structs/struct[@name='Point']/var[@name='y']",
        "/main/typedefs/typedef[@name='Buffer']",
        "/main/enums/enum[@name='Color']/element[@name='Green' and @value='5']",
        "/main/subranges/subrange[@name='Offset' and @min='-5']",
        "/main/interfaces/interface[@name='IRun']/method[@name='Halt']",
    };
    // EXPECT lets the loop run on, so one run reports every path that is missing.
    for (const char* xpath : present)
        EXPECT_TRUE(doc.select_node(xpath)) << xpath;

    Loaded second(xml1);
    ASSERT_TRUE(second.ok) << ErrorsOf(second.errors);
    EXPECT_EQ(WriteXml(second), xml1);
    EXPECT_TRUE(second.module.GetGlobalVars().GetGroup(L"Motors")->GetIECDeclaration().GetIECDeclarationActive());
    EXPECT_NE(second.module.GetGlobalVars().GetGroup(L"Spare"), nullptr);

    // An outside parser agrees that it is XML.
    TempFolder temp;
    temp.Write("section.xml", utf8);
    // The probe skips the check on machines without xmllint. The path is put in single quotes so
    // that the shell keeps a folder name with blanks in one piece.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + (temp.path() / "section.xml").string() + "'").c_str()), 0);
    }
}

TEST(PlcSourceXml, DocumentsOfThePropertiesPage)
{
    CaseRuleGuard rule(true);
    Loaded l(Fixture("every_kind.plc"));
    ASSERT_TRUE(l.ok) << ErrorsOf(l.errors);
    pugi::xml_document doc;
    CPlcSource writer(true);
    // The caller creates and names the element, and the writer fills in its attributes and
    // children. Further top-level elements are added to the same document below, which is fine
    // because it is only searched in memory and never parsed as a file.
    pugi::xml_node fb = doc.append_child("object");
    writer.XMLSaveFunctionBlockForDoc(static_cast<CPlcFunctionBlock*>(l.module.GetFunctionBlocks().FindEl(L"Motor")),
                                      doc, fb);
    EXPECT_TRUE(
        doc.select_node("/object[@name='Motor' and @kind='functionBlock']/var[@name='start' and @section='input']"));
    EXPECT_TRUE(doc.select_node("/object/var[@name='running' and @section='output']"));
    EXPECT_FALSE(doc.select_node("/object/var[@name='timer']")); // locals are the block's own business
    EXPECT_TRUE(
        doc.select_node("/object/method[@name='Run' and @kind='method' and @owner='Motor']/var[@name='speed']"));
    pugi::xml_node fn = doc.append_child("function");
    writer.XMLSaveFunctionForDoc(static_cast<CPlcFunction*>(l.module.GetFunctions().FindEl(L"Scale")), doc, fn);
    EXPECT_TRUE(doc.select_node("/function[@returnType='STRING[10]']/descr[text()='Scales a value']"));
    pugi::xml_node vars = doc.append_child("vars");
    writer.XMLWriteVar(l.module.GetGlobalVars().FindVar(L"motorOn"), doc, vars);
    EXPECT_TRUE(doc.select_node("/vars/var[@name='motorOn' and @type='BOOL' and @address='%QX0.1']"));
    // The value is read from the tree in memory, so its quotes and line break appear as plain
    // characters and not as XML escapes.
    EXPECT_EQ(std::string(doc.select_node("/vars/var/@descr").attribute().value()), "Motor \"on\" output\nsecond line");
}

TEST(PlcSourceXml, BadEntriesGiveNumberAndLine)
{
    CaseRuleGuard rule(true);
    Loaded bad(L"<main>\n"
               L"  <globalVars>\n"
               L"    <group name=\"g\">\n"
               L"      <var name=\"a\" type=\"INT\"/>\n"
               L"      <var name=\"a\" type=\"INT\"/>\n"
               L"      <var name=\"b\" type=\"ARRAY[1..2] OF INT\"/>\n"
               L"      <var name=\"c\" type=\"INT\"/>\n"
               L"    </group>\n"
               L"  </globalVars>\n"
               L"  <programs><program name=\"p\" language=\"COBOL\"/></programs>\n"
               L"</main>\n");
    EXPECT_FALSE(bad.ok);
    std::vector<std::pair<int, int>> got;
    // GetNext walks a cursor kept in the list, so it is set to the start first. A null record ends
    // the loop.
    bad.errors.GoTop();
    while (PLCERRREC* rec = bad.errors.GetNext())
        got.emplace_back(rec->number, rec->GetLine());
    // Compares the order too: errors are listed as they occur in the source, and one bad entry
    // does not stop the reader from reaching the next.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{4102, 5}, {4358, 6}, {5633, 10}}));
    // The good entries are kept.
    EXPECT_NE(bad.module.GetGlobalVars().FindVar(L"c"), nullptr);

    Loaded broken(L"<main>\n  <globalVars>\n</main>\n");
    EXPECT_FALSE(broken.ok);
    // Has to be fatal, since the next lines use the first record without checking it.
    ASSERT_EQ(broken.errors.GetCount(), 1u);
    EXPECT_EQ(broken.errors.FindIndex(0)->number, 16389);
    EXPECT_EQ(broken.errors.FindIndex(0)->GetLine(), 3);
}

// Page scripts pass one list of variables to three global sections, each taking its attribute.
TEST(PlcSourceText, PageScriptSectionsTakeTheirAttribute)
{
    CaseRuleGuard rule(true);
    CPlcObjList vars;
    // Attributes are mixed on purpose: "plain" and "other" stand apart in the list, so the
    // expected text also shows that filtering keeps the list order.
    const std::pair<const wchar_t*, int> declared[] = {
        {L"plain", ATTVAR_NONE}, {L"kept", ATTVAR_RETAIN}, {L"fixed", ATTVAR_CONSTANT}, {L"other", ATTVAR_NONE}};
    for (auto [name, attribute] : declared) {
        auto* var = new CPlcVar(name, L"INT");
        var->SetAttribute(attribute);
        if (attribute == ATTVAR_CONSTANT)
            var->GetInit().SetInitString(L"7");
        vars.AddTail(var);
    }
    CPlcProgram proc(L"OnClick", TYSRC_ST);
    proc.SetSourceText(L"plain := fixed;");
    CPlcSource writer(true);
    std::wstring script;
    // The attribute argument selects variables: ATTVAR_NONE takes those without an attribute, here
    // "plain" and "other", and does not mean "no filter"; that is ATTVAR_ANY, used further down.
    writer.SaveVars(PLCSRC_VAR_GLOBAL, vars, ATTVAR_NONE, false, true, true, false, true);
    // Each save starts a new text in the writer, so the text has to be collected after every call.
    // Otherwise the next save would replace it.
    script += writer.GetSourceText();
    writer.SaveVars(PLCSRC_VAR_GLOBAL_RETAIN, vars, ATTVAR_RETAIN, false, true, true, false, true);
    script += writer.GetSourceText();
    writer.SaveVars(PLCSRC_VAR_GLOBAL_CONSTANT, vars, ATTVAR_CONSTANT, false, true, true, false, true);
    script += writer.GetSourceText();
    writer.SaveProgram(&proc, true, true, 0, true);
    script += writer.GetSourceText();
    EXPECT_EQ(script, L"VAR_GLOBAL\n\tplain : INT;\n\tother : INT;\nEND_VAR\n"
                      L"VAR_GLOBAL RETAIN\n\tkept : INT;\nEND_VAR\n"
                      L"VAR_GLOBAL CONSTANT\n\tfixed : INT := 7;\nEND_VAR\n"
                      L"PROGRAM OnClick\n{CODE:ST}\nplain := fixed;\nEND_PROGRAM\n");
    // The exported-variables file takes every attribute into one section.
    writer.SaveVars(PLCSRC_VAR_GLOBAL, vars, ATTVAR_ANY, false, true, true, false, true);
    EXPECT_EQ(writer.GetSourceText(),
              L"VAR_GLOBAL\n\tplain : INT;\n\tkept : INT;\n\tfixed : INT := 7;\n\tother : INT;\nEND_VAR\n");

    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessPlcString(script, L"PageScript")) << ErrorsOf(errors);
    // Variables of all three sections are counted together: two plain, one retained and one
    // constant make 4.
    EXPECT_EQ(module.GetGlobalVars().GetCount(), 4u);
    // The attribute is not written beside the variable, so it can only have come back from the
    // section's RETAIN keyword.
    EXPECT_EQ(module.GetGlobalVars().FindVar(L"kept")->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(static_cast<CPlcProgram*>(module.GetPrograms().FindEl(L"OnClick"))->GetSourceText(), L"plain := fixed;");
}

// Pictures of library blocks travel in the XML section and land in the workspace's maps.
TEST(PlcSourceXml, BlockPicturesLandInTheMaps)
{
    CaseRuleGuard rule(true);
    // A 1 x 1 BMP (24 bits).
    const std::vector<std::uint8_t> bmp = {
        0x42, 0x4D, 58, 0, 0, 0, 0, 0, 0, 0,    54,   0, 0, 0,    40,   0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,    1, 0, 24,
        0,    0,    0,  0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0};
    // The flag marks the image as an icon, which is checked again on the loaded copy.
    CPlcImage icon(true), picture(false);
    ASSERT_EQ(icon.LoadFromMemory(bmp, L"icon.bmp"), CPlcImage::LoadOk);
    ASSERT_EQ(picture.LoadFromMemory(bmp, L"front.bmp"), CPlcImage::LoadOk);
    CPlcFunctionBlock block(L"Valve", TYSRC_ST);
    pugi::xml_document doc;
    pugi::xml_node lib = doc.append_child("lib");
    pugi::xml_node entry = lib.append_child("functionBlocks").append_child("functionBlock");
    // Holds a plain pointer to the local image, which must stay alive until the save below is
    // done.
    std::vector<CPlcImage*> pictures = {&picture};
    CPlcSource().XMLSaveFunctionBlock(&block, true, true, doc, entry, 0, &pictures, &icon);

    CPlcModule module;
    CPPlcModule::BlockIconMap icons;
    CPPlcModule::BlockImageMap images;
    CPPlcModule reader(&module, nullptr, nullptr, nullptr);
    // The maps are handed over before the parse, because it is the parse that fills them.
    reader.SetBlockMaps(&icons, &images);
    ASSERT_TRUE(reader.PreProcessModule(XmlGetFormattedString(lib, true, true), L"lib.plclib"));
    // The maps are keyed by the SID of the block in the loaded module, so the key is taken from
    // there and not from the block that was written.
    std::wstring sid = module.GetFunctionBlocks()[0]->GetObjectSID();
    // Asserted before the lookups, because operator[] with an unknown key would add an empty entry
    // and the next line would use a null icon.
    ASSERT_EQ(icons.count(sid), 1u);
    EXPECT_TRUE(icons[sid]->IsIcon());
    EXPECT_EQ(icons[sid]->GetName(), L"icon.bmp");
    ASSERT_EQ(images[sid].size(), 1u);
    // The file bytes must come back exactly, which shows that the picture is not converted on its
    // way through the XML.
    EXPECT_EQ(images[sid][0]->GetFileData(), bmp);
}

// Bodies and descriptions may carry characters XML cannot hold; the section stays XML that strict tools
// accept, and everything reads back as it was.
TEST(PlcSourceXml, ControlCharactersSurviveAndStayWellFormed)
{
    CaseRuleGuard rule(true);
    Loaded first(Fixture("every_kind.plc"));
    ASSERT_TRUE(first.ok) << ErrorsOf(first.errors);
    auto* main = static_cast<CPlcProgram*>(first.module.GetPrograms().FindEl(L"Main"));
    ASSERT_NE(main, nullptr);
    // Form feed and code 1 are not allowed in XML 1.0, and "]]>" would end a CDATA section early.
    // The comma after \x01 matters: a hex escape takes in every hex digit that follows, so a
    // letter from a to f there would become part of the character.
    const std::wstring body = L"(* page\f break, start\x01, end ]]> *)\nm1();\n";
    main->SetSourceText(body);
    // "_x0041_" looks like an escape for the letter A. It must come back as these seven
    // characters, next to a vertical tab that really needs escaping.
    main->SetDescription(L"tab\vbed _x0041_ literally");
    CPlcVar* motorOn = first.module.GetGlobalVars().FindVar(L"motorOn");
    ASSERT_NE(motorOn, nullptr);
    motorOn->SetDescription(L"pasted\v text with _x0042_");

    const std::wstring xml1 = WriteXml(first);
    Loaded second(xml1);
    ASSERT_TRUE(second.ok) << ErrorsOf(second.errors);
    // Writing the reloaded module gives the same XML, so escapes do not pile up with each save.
    EXPECT_EQ(WriteXml(second), xml1);
    auto* main2 = static_cast<CPlcProgram*>(second.module.GetPrograms().FindEl(L"Main"));
    EXPECT_EQ(main2->GetSourceText(), body);
    EXPECT_EQ(main2->GetDescription(), L"tab\vbed _x0041_ literally");
    EXPECT_EQ(second.module.GetGlobalVars().FindVar(L"motorOn")->GetDescription(), L"pasted\v text with _x0042_");

    TempFolder temp;
    // Converted with ToUtf8 and not by copying characters one by one, so the file is valid UTF-8
    // whatever characters the section holds.
    temp.Write("escaped_section.xml", qe::xml::ToUtf8(xml1));
    // Runs without a probe, so this test needs xmllint on the path. On failure the whole section
    // is printed.
    EXPECT_EQ(std::system(("xmllint --noout '" + (temp.path() / "escaped_section.xml").string() + "'").c_str()), 0)
        << qe::xml::ToUtf8(xml1);
}
