#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/st/StParser.h"
#include "QeTranslator/st/StPrinter.h"
#include "TestSupport.h"

namespace {

using Found = std::vector<std::pair<int, int>>; // (number, line)

StParseOptions Options(bool waiting = false, StPouKind kind = StPouKind::Program, bool caseSensitive = false)
{
    StParseOptions options;
    options.waitExtension = waiting;
    options.pouKind = kind;
    options.caseSensitive = caseSensitive;
    return options;
}

Found Messages(const CStTree& tree)
{
    Found found;
    for (const st::Message& m : tree.messages)
        found.emplace_back(m.number, m.span.line);
    return found;
}

Found Messages(const std::wstring& body, const StParseOptions& options = {})
{
    CStParser parser;
    return Messages(parser.Parse(body, options));
}

std::wstring ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(QE_TEST_DATA "/st/") + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    return std::wstring(text.begin(), text.end()); // the fixtures are ASCII
}

std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::strlen(s));
}

} // namespace

// What the HMI code generator writes, and the ST bodies of the existing producer texts, parse clean.
TEST(StParser, GeneratedCodeParsesWithoutMessage)
{
    const char* fixtures[] = {"hmi_layout.st", "hmi_layout_wait.st", "hmi_pages.st",        "hmi_procedures.st",
                              "hmi_sets.st",   "hmi_drawing.st",     "hmi_drawing_wait.st", "hmi_keys.st"};
    CStParser parser;
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const std::wstring body = ReadFixture(name);
        ASSERT_FALSE(body.empty());
        const bool waiting = std::strstr(name, "_wait") != nullptr;
        EXPECT_EQ(Messages(parser.Parse(body, Options(waiting))), Found{});
        // Upper-cased as a case-insensitive build does, and in a case-sensitive project.
        std::wstring upper = body;
        CPlcObject::ToUpperAscii(upper);
        EXPECT_EQ(Messages(parser.Parse(upper, Options(waiting))), Found{});
        EXPECT_EQ(Messages(parser.Parse(body, Options(waiting, StPouKind::Program, true))), Found{});
    }

    const char* producers[] = {"row13_hmi_generated.plc", "row14_page_script.st", "row15_page_procedures.plc"};
    int bodies = 0;
    for (const char* file : producers) {
        SCOPED_TRACE(file);
        CaseRuleGuard rule(true);
        CPlcModule module;
        CPlcResource resource;
        CPlcErrors errors;
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ASSERT_TRUE(reader.PreProcessPlc(Wide(QE_TEST_DATA "/source/producers/") + Wide(file)));
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks()})
            for (CPlcObject* object : *list) {
                auto* pou = static_cast<CPlcProgram*>(object);
                if (pou->GetLanguage() != TYSRC_ST)
                    continue;
                SCOPED_TRACE(pou->GetName());
                ++bodies;
                EXPECT_EQ(Messages(parser.Parse(pou->GetSourceText(), Options(true))), Found{});
            }
    }
    EXPECT_GE(bodies, 5);
}

// Parse, print, parse: the same tree, for every statement and expression form.
TEST(StParser, PrintedTreeParsesBackTheSame)
{
    const wchar_t* bodies[] = {
        L"x := 1; y := -x; z := NOT b;",
        L"a := b OR c AND d XOR e; f := a & b; g := a MOD 3 * 4 / 2 + 1 - 7;",
        L"c := a < b = c; d := a <> b; e := a <= b; f := a >= b; g := 2 ** 3 ** 2; h := 2 ** -1;",
        L"x := ?arr[i]; y := ? x; z := ?'text'; w := ?fb.member; p := ?arr[i, j].q;",
        L"@p := @q; x := @p + 1; @r := 16#FF; s := @p.field;",
        L"CASE x OF 1: a := 1; 2, 3: a := 2; 16#80..16#FF: a := 3; -5..-1, RED: ; ELSE a := 0; END_CASE;",
        L"CASE x OF 1 .. 8 : a := 1 ; END_CASE ;",
        L"IF a THEN x := 1; ELSIF b THEN x := 2; ELSIF c THEN ; ELSE x := 3; END_IF;",
        L"IF a THEN END_IF; IF b THEN ELSE END_IF;",
        L"FOR i := 0 TO 10 BY 2 DO a[i] := i; IF i > 5 THEN EXIT; END_IF; END_FOR; FOR j := n TO 0 DO END_FOR;",
        L"WHILE a < 10 DO a := a + 1; END_WHILE; REPEAT a := a - 1; UNTIL a = 0 END_REPEAT;",
        L"WAITING NOT enterWaiting AND pagID <> 16#02 DO fbGlobTimer(); EXIT; END_WAITING;",
        L"fb(); fb(IN := TRUE, PT := T#1s500ms, Q => done); f(a, b + 1, 'x'); obj.method(1); r := Video_Lock( res );",
        L"fb(IN :=   a (* first *),\n   // second\n   PT := b /* third */,\n   Q => c);",
        L"RETURN; ; ; x := 1.5E3 + 2.0E-1 + 1_000 + 2#1010 + INT#5 + TIME#2s + TRUE + FALSE + \"wide\";",
        L"{IL}\n\tLD\tx\n\tST\ty\n{IL}\nx := 1;\n{__LINE_12}\ny := 2;",
        L"$$varExpr_Level := Tank > 50; $waitRefresh := TRUE; $Set_Main_Speed := 1; %QX0.1 := x.3;",
        L"a ?= b; THIS.x := SUPER.y; THIS.run(); SUPER.run(x := 1);",
        L"x := SIZEOF(arr); y := ADR(x); z := TO_INT(r); q := arr[i][j]; s := f(g(h(1)));",
        L"fb(type := 1); x := fb.type; fb(type => t); x := fb.IF + fb.end_if;",
    };
    CStParser first;
    CStParser second;
    for (const wchar_t* body : bodies) {
        SCOPED_TRACE(testing::Message() << std::string(body, body + std::wcslen(body)).c_str());
        const StParseOptions options = Options(true, StPouKind::Method);
        const CStTree& tree = first.Parse(body, options);
        EXPECT_EQ(Messages(tree), Found{});
        const std::wstring printed = st::PrintSt(tree.body);
        const CStTree& again = second.Parse(printed, options);
        EXPECT_EQ(Messages(again), Found{}) << std::string(printed.begin(), printed.end());
        EXPECT_EQ(st::DumpSt(again.body), st::DumpSt(tree.body)) << std::string(printed.begin(), printed.end());
        EXPECT_FALSE(st::DumpSt(tree.body).empty());
    }
}

TEST(StParser, PrecedencePrintsWithParentheses)
{
    const struct {
        const wchar_t* expression;
        const wchar_t* printed;
    } cases[] = {
        {L"a OR b AND c", L"a OR (b AND c)"},
        {L"-2**2", L"-(2**2)"},
        {L"NOT a = b", L"(NOT a) = b"},
        {L"a < b = c", L"(a < b) = c"},
        {L"a + b * c - d", L"a + (b * c) - d"},
        {L"a - (b - c)", L"a - (b - c)"},
        {L"a / b * c MOD d", L"a / b * c MOD d"},
        {L"a ** b ** c", L"a**b**c"},
        {L"-NOT -a", L"-NOT -a"},
        {L"a XOR b OR c & d", L"(a XOR b) OR (c AND d)"},
        {L"(a OR b) AND c", L"(a OR b) AND c"},
        {L"- - a", L"- -a"},
        {L"a MOD b ** 2", L"a MOD (b**2)"},
        {L"?x.y[1]", L"?x.y[1]"},
    };
    CStParser parser;
    for (const auto& c : cases) {
        const std::wstring body = std::wstring(L"r := ") + c.expression + L";";
        const CStTree& tree = parser.Parse(body, {});
        ASSERT_EQ(Messages(tree), Found{});
        ASSERT_NE(tree.body, nullptr);
        EXPECT_EQ(st::PrintExpr(tree.body->value), c.printed);
    }
}

// Each bad body gives its message on its line, and nothing else.
TEST(StParser, BadBodiesGiveTheirMessageOnTheirLine)
{
    const struct {
        const char* why;
        const wchar_t* body;
        Found expected;
        bool waiting = false;
        StPouKind kind = StPouKind::Program;
    } cases[] = {
        {"missing END_IF", L"IF a THEN\n  x := 1;\n", {{1284, 2}}},
        {"missing END_WAITING", L"WAITING a DO\n  x := 1;\n", {{1311, 2}}, true},
        {"missing END_WHILE before another end word", L"WHILE a DO\n x := 1;\nEND_FOR;", {{1290, 3}}},
        {"missing END_FOR", L"FOR i := 1 TO 3 DO\n x := 1;", {{1291, 2}}},
        {"missing END_REPEAT", L"REPEAT x := 1; UNTIL x > 3\n", {{1292, 1}}},
        {"missing ;", L"x := 1\ny := 2;", {{1287, 1}}},
        {"missing ; within a line", L"x := a b;\ny := 2;", {{1287, 1}}},
        {"missing THEN", L"IF a > 0\n  x := 1;\nEND_IF;", {{1293, 1}}},
        {"missing DO", L"WHILE a < 3\n  a := a + 1;\nEND_WHILE;", {{1289, 1}}},
        {"missing TO", L"FOR i := 1 10 DO\nEND_FOR;", {{1294, 1}}},
        {"missing BY", L"FOR i := 1 TO 10 2 DO\nEND_FOR;", {{1295, 1}}},
        {"missing UNTIL", L"REPEAT\n x := 1;\nEND_REPEAT;", {{1296, 3}}},
        {"unclosed parenthesis", L"x := 1;\ny := (a + b;", {{1304, 2}}},
        {"unclosed call", L"fb(a := 1;\n", {{1304, 1}}},
        {"unclosed IL block", L"x := 1;\n{IL}\n\tLD x\n", {{1321, 2}}},
        {"misplaced ?=", L"IF a ?= b THEN\nEND_IF;", {{1319, 1}}},
        {"?= of an expression", L"a ?= b + 1;", {{1319, 1}}},
        {"THIS in a program", L"x := 1;\nTHIS.x := 1;", {{1318, 2}}},
        {"SUPER in a function block", L"SUPER.run();", {{1318, 1}}, false, StPouKind::FunctionBlock},
        {"EXIT outside a loop", L"IF a THEN\n EXIT;\nEND_IF;", {{1283, 2}}},
        {"= for :=", L"a = b;", {{1297, 1}}},
        {"address of an expression", L"x := 1;\np := ?(a + b);", {{1298, 2}}},
        {"content of an expression", L"p := @(a + b);", {{1320, 1}}},
        {"multiple assignment", L"a := b := 0;", {{1308, 1}}},
        {"WAITING without the extension", L"WAITING x DO\n", {{1297, 1}}},
        {"END_WAITING without the extension is a name", L"x := END_WAITING;", {}},
        {"apostrophe in a text", L"x := 1;\nt := 'It's';\ny := 2;", {{4614, 2}}},
        {"dollar that starts no escape", L"t := '50$ off';", {{4614, 1}}},
        {"exponent split from its number", L"r := 1.0;\nr := 2.0E - 1;", {{4612, 2}}},
        {"bad hexadecimal digit", L"r := 16#FG;", {{4611, 1}}},
        {"bad time", L"t := T#1x;", {{4613, 1}}},
        {"three independent errors",
         L"a := ;\nb := 1;\nIF c d := 1; END_IF;\ne = 2;",
         {{1288, 1}, {1293, 3}, {1297, 4}}},
        {"positional after named", L"f(a := 1, 2);", {{1301, 1}}},
        {"formal given twice", L"fb(IN := 1, in := 2);", {{1317, 1}}},
        {"SIZEOF of an expression", L"n := SIZEOF(a + 1);", {{1299, 1}}},
        {"reserved word as a name", L"x := 1;\nVAR := 2;", {{1285, 2}}},
        {"stray end word", L"x := 1;\nEND_IF;\ny := 1;", {{1285, 2}}},
        {"missing expression", L"x := ;", {{1288, 1}}},
        {"CASE without OF", L"CASE x\n1: y := 1;\nEND_CASE;", {{1312, 1}}},
        {"unknown character", L"x := a ! b;", {{1312, 1}}},
        {"unknown pragma", L"{foo}\nx := 1;", {{5632, 1}}},
        {"line reference without a number", L"{__LINE_x}", {{5633, 1}}},
        {"network descriptor beyond 32 bits", L"{99999999999$}", {{5633, 1}}},
        {"network descriptor", L"{12$}\nx := 1;", {}},
        {"assignment to a call", L"f() := 1;", {{1286, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Messages(c.body, Options(c.waiting, c.kind)), c.expected);
    }
}

// Words the system writes as names where the language has keywords.
TEST(StParser, KeywordSpelledFormalsAndMembersAreNames)
{
    const std::wstring body = L"fb(type := 1); x := fb.type; fb(type => t);";
    std::wstring upper = body;
    CPlcObject::ToUpperAscii(upper);
    for (bool caseSensitive : {false, true}) {
        EXPECT_EQ(Messages(body, Options(false, StPouKind::Program, caseSensitive)), Found{});
        EXPECT_EQ(Messages(upper, Options(false, StPouKind::Program, caseSensitive)), Found{});
    }
    EXPECT_EQ(Messages(L"WAITING := 1; x := WAITING + 1;", Options(false)), Found{});
    EXPECT_EQ(Messages(L"WAITING := 1;", Options(true)).at(0), std::make_pair(1289, 1));
    // Keywords are upper case in a case-sensitive project; in other spellings they are names.
    EXPECT_EQ(Messages(L"if := 1;", Options(false, StPouKind::Program, true)), Found{});
    EXPECT_EQ(Messages(L"if a then x := 1; end_if;", Options(false)), Found{});
    EXPECT_EQ(Messages(L"x := fb.type;\ntype := 1;"), (Found{{1285, 2}}));
}

// Hostile bodies: bounded nesting, no read past the text, one message each.
TEST(StParser, HostileBodiesStayBounded)
{
    EXPECT_EQ(Messages(L"x := " + std::wstring(100000, L'(')), (Found{{1282, 1}}));
    std::wstring ifs;
    for (int i = 0; i < 20000; ++i)
        ifs += L"IF a THEN\n";
    EXPECT_EQ(Messages(ifs), (Found{{1282, CStParser::MaxNesting}}));
    EXPECT_EQ(Messages(L"x := " + std::wstring(50000, L'-') + L"1;").size(), 1u);
    EXPECT_EQ(Messages(L"x := a" + std::wstring(50000, L'[')).size(), 1u);
    EXPECT_EQ(Messages(L"x := " + std::wstring(50000, L'?') + L"a;").size(), 1u);
    EXPECT_EQ(Messages(L"x := " + std::wstring(50000, L'@') + L"p;").size(), 1u);
    EXPECT_EQ(Messages(L"x := f(" + std::wstring(50000, L'g') + L"(").size(), 1u);
    // Nesting within the bound parses.
    EXPECT_EQ(Messages(L"x := " + std::wstring(90, L'(') + L"1" + std::wstring(90, L')') + L";"), Found{});
    EXPECT_EQ(Messages(L"x := 1;\ny := 'abc"), (Found{{4614, 2}}));
    EXPECT_EQ(Messages(L"x := 1;\ny := \"abc"), (Found{{4614, 2}}));
    EXPECT_EQ(Messages(L"x := 1;\n(* open"), (Found{{1312, 2}}));
    EXPECT_EQ(Messages(L"IF a THEN\n(* open"), (Found{{1312, 2}}));
    EXPECT_EQ(Messages(L"x := 1;\n{ pragma"), (Found{{5632, 2}}));
    EXPECT_EQ(Messages(L"x := 1;\n{IL}\n\tLD x (* IL comment"), (Found{{1321, 2}}));
    // An IL comment that opens inside the block ends there: the ST after the block is read afresh.
    EXPECT_EQ(Messages(L"{IL}\n\tLD x (* open\n{IL}\nx := 1;"), Found{});
    // The message list has a cap.
    std::wstring many;
    for (int i = 0; i < 500; ++i)
        many += L"x = 1;\n";
    CStParser parser;
    const CStTree& tree = parser.Parse(many, {});
    EXPECT_EQ(tree.messages.size(), static_cast<size_t>(CStParser::MaxMessages));
    EXPECT_TRUE(tree.aborted);
}

// Nodes carry line, column and character range; the IL block keeps its first line.
TEST(StParser, NodesCarryTheirPlace)
{
    const std::wstring body = L"x := 1;\n  y := a.b[i] + 16#80;\n{IL}\n\tLD y\n{IL}\n";
    CStParser parser;
    const CStTree& tree = parser.Parse(body, {});
    ASSERT_EQ(Messages(tree), Found{});
    const st::Stmt* second = tree.body->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->span.line, 2);
    EXPECT_EQ(second->span.column, 2);
    EXPECT_EQ(body.substr(second->span.start, second->span.end - second->span.start), L"y := a.b[i] + 16#80;");
    const st::Expr* sum = second->value;
    EXPECT_EQ(body.substr(sum->left->span.start, sum->left->span.end - sum->left->span.start), L"a.b[i]");
    EXPECT_EQ(sum->right->span.column, 16);
    EXPECT_EQ(sum->right->literal, st::LiteralKind::Based);
    const st::Stmt* il = second->next;
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(il->kind, st::StmtKind::IlBlock);
    EXPECT_EQ(il->textLine, 3);
    EXPECT_EQ(il->text, L"\n\tLD y\n");
}

// Messages go to the error list at the body line; an expanded macro's error at the call; the printed
// location shows the file line.
TEST(StParser, ReportsMapLinesThroughMacrosAndTheBodyStart)
{
    CPlcObjList macros;
    auto* macro = new CPlcMacro(L"BUMP", TYSRC_ST);
    macro->AddParameter(new CPlcVar(L"v", L"INT"));
    macro->SetSourceText(L"v := v + 1;\nv = 2;");
    macros.AddTail(macro);
    CPlcMacroProcess process({&macros});
    CPlcErrors errors;
    CSourceRef ref;
    ref.SetSourceName(L"MAIN");
    std::wstring expanded;
    ASSERT_TRUE(process.Expand(L"x := 1;\nBUMP(x);\ny := ;", TYSRC_ST, expanded, &errors, ref));
    CStParser parser;
    const CStTree& tree = parser.Parse(expanded, {});
    EXPECT_EQ(Messages(tree), (Found{{1297, 3}, {1288, 4}}));
    parser.Report(errors, ref, 40, &process);
    ASSERT_EQ(errors.GetCount(), 2u);
    EXPECT_EQ(errors.FindIndex(0)->ref.GetLine(), 1); // the call's line, 0-based
    EXPECT_EQ(errors.FindIndex(1)->ref.GetLine(), 2);
    EXPECT_EQ(errors.FindIndex(0)->ref.GetLocationText(), L"MAIN(42)");
    EXPECT_EQ(errors.FindIndex(0)->number, 1297);
    EXPECT_EQ(errors.FindIndex(0)->letter, L'S');
}
