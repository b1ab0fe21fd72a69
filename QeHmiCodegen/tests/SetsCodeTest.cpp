// The set writers: global and page-local variables, constant tables, start-up code, the paging code of a
// page (declaration and code passes) and the event case, as goldens in data/sets/ reviewed by hand against
// the set rules; the code pass and the start-up code parse with the compiler's Structured Text parser.
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/st/StParser.h"

using namespace gentest;

namespace {

// Variables v0 .. v2 (INT), r (REAL), b (BOOL), the array V of 20; the drive's parameters.
struct SetsProject : Project {
    CPageSetManager sets;
    CPlcObjList vars{false, L"project"};
    DriveDevices drive;
    std::vector<std::vector<CStringTablePair>> strings{{{L"Hello", L"Hello"}, {L"Bye", L"Bye"}}};
    std::vector<CSimpleEnumsArray> enums{{L"English", {}}};
    SetsProject()
    {
        // The first entry spells out the pair type and the others follow it. lim is an INT like
        // v2, whose maximum it supplies in the first test.
        for (auto [name, type] : {std::pair{L"v0", L"INT"},
                                  {L"v1", L"INT"},
                                  {L"v2", L"INT"},
                                  {L"r", L"REAL"},
                                  {L"b", L"BOOL"},
                                  {L"lim", L"INT"}})
            vars.AddTail(new CPlcVar(name, type));
        // The array set in the first test takes 10 entries from offset 5, which stays within these
        // 20 items.
        auto* array = new CPlcVar(L"V", L"INT");
        array->SetDims(CVarDims(20));
        vars.AddTail(array);
        Gen().AssignPlcVars(&vars);
        Gen().AssignSets(&sets);
        Gen().SetParametersManager(&drive.devices);
        Gen().AssignResStrings(&strings);
        Gen().AssignEnums(&enums);
        Gen().AssignResLanguageProperty(false);
        Gen().SetsCycle(5);
    }
    // Creates a set and registers it as used by the project. A set added through the manager
    // alone, without that registration, gets no code, as the set Unused shows.
    CPageSet* Set(const std::wstring& name, const std::wstring& type, std::vector<std::wstring> elements,
                  bool dynamic = false, int arrayEntries = 0, int offset = 0)
    {
        // AddSet expects the array size and the offset before the dynamic flag, whereas this
        // helper takes the flag first.
        CPageSet* set = sets.AddSet(name, type, arrayEntries, offset, dynamic);
        for (const std::wstring& element : elements)
            set->AddElem(element, -1);
        Gen().AddProjectSetUse(name);
        return set;
    }
    // Every writer in the order of the code file, each under a heading.
    std::wstring AllWriters(CPageCodeWnd* page, std::wstring* codePass = nullptr)
    {
        // The writers share one text but depend on the static indent, which is one tab up to the
        // events, two tabs for them, and empty again on return. The optional codePass receives the
        // start-up code and the page code without declarations or headings, so that it can be
        // parsed as a body.
        std::wstring out;
        CPlcCodeGenerator::Indent() = L"\t";
        out += L"(* ---- GenerateSetsVariables global ---- *)\n";
        EXPECT_TRUE(Gen().GenerateSetsVariables(out, false));
        out += L"(* ---- GenerateSetsConstants ---- *)\n";
        EXPECT_TRUE(Gen().GenerateSetsConstants(out));
        out += L"(* ---- GenerateSetInitCode ---- *)\n";
        // Kept in a string of its own because it is needed twice: in the full text and in
        // codePass.
        std::wstring init;
        EXPECT_TRUE(Gen().GenerateSetInitCode(init, L"\t"));
        out += init;
        out += L"(* ---- GenerateSetsVariables local ---- *)\n";
        EXPECT_TRUE(Gen().GenerateSetsVariables(out, true));
        out += L"(* ---- GenerateSetsCode declarations ---- *)\n";
        std::vector<std::wstring> declared;
        // Starts with some text so that anything left over from before the call would show up in
        // the output.
        std::wstring externals = L"stale";
        std::wstring none;
        // Passing the two pointers selects the declaration pass, which fills externals and must
        // leave the code text empty. Null pointers, as in the later call, select the code pass.
        EXPECT_TRUE(Gen().GenerateSetsCode(none, page, &declared, &externals));
        EXPECT_EQ(none, L"");
        out += externals;
        out += L"(* ---- GenerateSetsCode code ---- *)\n";
        std::wstring code;
        EXPECT_TRUE(Gen().GenerateSetsCode(code, page, nullptr, nullptr));
        out += code;
        out += L"(* ---- GenerateSetsEvents ---- *)\n";
        CPlcCodeGenerator::Indent() = L"\t\t";
        std::wstring events;
        EXPECT_TRUE(Gen().GenerateSetsEvents(events));
        out += events;
        CPlcCodeGenerator::Indent().clear();
        if (codePass)
            *codePass = init + code;
        return out;
    }
};

// The parser's messages for a body, empty when it parses.
std::string ParseMessages(const std::wstring& body)
{
    // Parses the text as the body of a function block. The messages are copied into a string while
    // the parser still exists.
    CStParser parser;
    StParseOptions options;
    options.pouKind = StPouKind::FunctionBlock;
    options.waitExtension = true;
    const CStTree& tree = parser.Parse(body, options);
    std::string text;
    for (const st::Message& message : tree.messages)
        text += std::string(1, char(message.letter)) + std::to_string(message.number) + " at line " +
                std::to_string(message.span.line) + "\n";
    return text;
}

// Packs the value as a little-endian 32-bit float in Python and reads the same four bytes as an
// unsigned integer, giving a result independent of the generator. std::to_string writes six
// decimals, so a value that needs more would be rounded first.
std::uint32_t PythonFloatBits(double value)
{
    const auto [status, output] = RunTool(Python() +
                                          " -c \"import struct; print(struct.unpack('<I', "
                                          "struct.pack('<f', " +
                                          std::to_string(value) + "))[0])\"");
    EXPECT_EQ(status, 0) << output;
    // stoul throws when the output is not a number, so a failed call cannot pass for a zero.
    return std::uint32_t(std::stoul(output));
}

} // namespace

TEST(SetsCode, VariablesParametersStringsOneElementAndArray)
{
    SetsProject p;
    // The three elements cover a pair of literal limits, a REAL minimum with a selectable flag,
    // and a maximum and visibility taken from variables.
    CPageSet* vars = p.Set(L"Vars", L"VARIANT", {L"v0", L"r", L"v2"});
    vars->GetElement(0)->SetMin(L"0");
    vars->GetElement(0)->SetMax(L"100");
    vars->GetElement(1)->SetMin(L"1.5");
    vars->GetElement(1)->SetSelectable(L"b");
    vars->GetElement(2)->SetMax(L"lim");
    vars->GetElement(2)->SetVisible(L"b");
    p.Set(L"Pars", L"VARIANT", {L"@Drive.Speed", L"@Drive.Ramp"}, true);
    // Hello is in the string table and plain is not, so both kinds of text pass through the
    // writers.
    p.Set(L"Texts", L"STRINGS", {L"Hello", L"plain"});
    p.Set(L"One", L"VARIANT", {L"v1"}, true);
    p.Set(L"Arr", L"VARIANT", {L"V"}, false, 10, 5);
    p.sets.AddSet(L"Unused", L"VARIANT", 0, 0, false)->AddElem(L"v1", -1); // not used: nothing
    CPageCodeWnd* page = p.Page(L"Main");
    // A reference names a set and an element index: #Vars(1) is the second element, r.
    for (auto [name, reference] : {std::pair{L"A", L"#Vars(0)"},
                                   {L"B", L"#Vars(1)"},
                                   {L"C", L"#Pars(0)"},
                                   {L"D", L"#One(0)"},
                                   {L"E", L"#Arr(2)"}})
        p.Control<CPageCodeEdit>(page, name)->m_variable = reference;
    p.Control<CPageCodeString>(page, L"T")->m_text = L"#Texts(1)";
    std::wstring body;
    const std::wstring out = p.AllWriters(page, &body);
    ExpectGolden(out, "sets", "mixed");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(ParseMessages(body), "") << Narrow(body);
    // An array set counts its items as visible, so its guard does not read another set's count.
    EXPECT_NE(body.find(L"$Set_LocalSetPagNumber := 10;\n\t\t\t$Set_NumVisEl := 10;\n"), std::wstring::npos);
    // REAL 1.5 as Python packs it.
    wchar_t bits[16];
    std::swprintf(bits, std::size(bits), L"16#%08X", unsigned(PythonFloatBits(1.5)));
    // 16#3F800000 is 1.0; the half sets the highest fraction bit, 16#00400000, which gives
    // 16#3FC00000. Pinning the number also checks the Python helper.
    EXPECT_EQ(std::wstring(bits), L"16#3FC00000");
    // Index 1 is r. Its minimum is written as the bit pattern of the REAL, while the INT limits of
    // v0 appear as plain numbers.
    EXPECT_NE(out.find(L"$Set_Vars_pVarMin[1] := " + std::wstring(bits) + L";"), std::wstring::npos);
    // A zero minimum only with zero initialisation.
    EXPECT_NE(out.find(L"$Set_Vars_pVarMin[0] := 0;"), std::wstring::npos);
    // The same project is generated again with zero initialisation off: the minimum 0 of v0 must
    // vanish, while its maximum 100 stays.
    p.Gen().SetInitZeroReq(false);
    std::wstring noZero;
    ASSERT_TRUE(p.Gen().GenerateSetInitCode(noZero, L"\t"));
    EXPECT_EQ(noZero.find(L"$Set_Vars_pVarMin[0]"), std::wstring::npos);
    EXPECT_NE(noZero.find(L"$Set_Vars_pVarMax[0] := 100;"), std::wstring::npos);
}

TEST(SetsCode, ParametersOnlyWrapAfterEveryTwentiethValueAndAllDynamicCountsDown)
{
    SetsProject p;
    std::vector<std::wstring> elements;
    // Yields @9.0.0:INT up to @9.44.0:INT, so the set holds parameters and no project variable.
    for (int i = 0; i < 45; ++i)
        elements.push_back(L"@9." + std::to_wstring(i) + L".0:INT");
    p.Set(L"Big", L"VARIANT", elements, true);
    CPageCodeWnd* page = p.Page(L"Main");
    p.Control<CPageCodeEdit>(page, L"A")->m_variable = L"#Big(0)";
    p.Control<CPageCodeEdit>(page, L"B")->m_variable = L"#Big(1)";
    std::wstring body;
    const std::wstring out = p.AllWriters(page, &body);
    ExpectGolden(out, "sets", "parameters45");
    EXPECT_EQ(ParseMessages(body), "") << Narrow(body);
    // The type table: 45 values, a line break after the 20th and the 40th.
    const std::size_t at = out.find(L"$Set_Big_type : ARRAY[0..44] OF USINT := ");
    ASSERT_NE(at, std::wstring::npos);
    // Cuts the table from its name to the first semicolon that ends a line. The breaks inside it
    // do not follow a semicolon, so two line feeds mean rows of 20, 20 and 5 values.
    const std::wstring table = out.substr(at, out.find(L";\n", at) - at);
    EXPECT_EQ(std::count(table.begin(), table.end(), L'\n'), 2) << Narrow(table);
    // Global variables come first in the text, so a variable of this name would be found ahead of
    // the constant table and the two positions would differ.
    EXPECT_EQ(out.find(L"$Set_Big_pVar :"), out.find(L"$Set_Big_pVar : ARRAY[0..44] OF UDINT := 16#"))
        << "a constant of packed ids only";
    EXPECT_NE(body.find(L"ELSE\n\t\t$Set_CycleRefresh := $Set_CycleRefresh -1;"), std::wstring::npos);
}

TEST(SetsCode, ElementsThatDoNotResolve)
{
    struct Case {
        const wchar_t* element;
        const wchar_t* minimum;
        const char* error;
    };
    // The first two cases fail on the element itself, the other two on its minimum: r is a REAL
    // while v0 is an INT, and gone is not declared. An undeclared name gives the same message in
    // either place.
    for (const Case& c : {Case{L"nothing", L"*", "V2308 nothing"}, Case{L"@Drive.Nope", L"*", "V2350 @Drive.Nope"},
                          Case{L"v0", L"r", "V2332 r"}, Case{L"v0", L"gone", "V2308 gone"}}) {
        // A new project for each case keeps the messages of one case out of the next.
        SetsProject p;
        p.Set(L"S", L"VARIANT", {c.element})->GetElement(0)->SetMin(c.minimum);
        std::wstring out;
        // Either writer may refuse the set; the start-up code is requested just when the constants
        // succeed. The next check then demands exactly one message.
        EXPECT_FALSE(p.Gen().GenerateSetsConstants(out) && p.Gen().GenerateSetInitCode(out, L"\t")) << c.error;
        EXPECT_EQ(p.Errors(), std::vector<std::string>{c.error});
    }
}
