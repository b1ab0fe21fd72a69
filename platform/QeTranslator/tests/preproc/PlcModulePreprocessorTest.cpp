#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "../TestSupport.h"

namespace {

std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::strlen(s));
}

// A build: the main module and the modules it allocates, read from texts.
struct Build {
    CPlcErrors errors;
    CPlcResource resource;
    std::vector<std::unique_ptr<CPlcModule>> modules;
    bool readOk = true;

    CPlcModule* Add(const std::wstring& name, const std::wstring& text, bool library = false)
    {
        modules.push_back(std::make_unique<CPlcModule>(name));
        CPlcModule* m = modules.back().get();
        m->SetLibrary(library);
        CPPlcModule reader(m, modules.size() == 1 ? &resource : nullptr, nullptr, &errors);
        readOk &= reader.PreProcessModule(text, name);
        if (modules.size() > 1)
            modules.front()->AddForcedAllocation(m);
        return m;
    }
    bool Execute(CPlcModulePreprocessorEnv env = {})
    {
        CPlcModulePreprocessor pre(modules.front().get(), &errors, env);
        bool ok = pre.Execute();
        timers = pre.GetTimers();
        return ok;
    }
    std::array<double, PPT_COUNT> timers{};
};

std::wstring Read(const char* file)
{
    CPPlcModule reader;
    std::wstring text;
    EXPECT_TRUE(reader.PreProcessLoadFile(Wide(QE_TEST_DATA "/") + Wide(file), text)) << file;
    return text;
}

// The lines of a fixture, without empty ones.
std::vector<std::wstring> Lines(const char* file)
{
    std::wistringstream in(Read(file));
    std::vector<std::wstring> lines;
    for (std::wstring line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Reads the text as written (case-sensitive) and builds it under both case rules without a message.
void ExpectCleanBuild(const std::wstring& text)
{
    for (bool sensitive : {true, false}) {
        SCOPED_TRACE(sensitive ? "case-sensitive" : "upper-cased");
        Build b;
        {
            CaseRuleGuard rule(true);
            b.Add(L"main", text);
            ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
        }
        CaseRuleGuard rule(sensitive);
        EXPECT_TRUE(b.Execute()) << ErrorsOf(b.errors);
        EXPECT_EQ(b.errors.GetCount(), 0u) << ErrorsOf(b.errors);
    }
}

} // namespace

// A project of a main module, a target with firmware functions and tasks, a library and an auxiliary
// source preprocesses and compiles every body; the timers and the progress texts come as promised.
TEST(PlcModulePreprocessor, WholeProject)
{
    for (bool sensitive : {true, false}) {
        SCOPED_TRACE(sensitive);
        CaseRuleGuard rule(sensitive);
        Build b;
        b.Add(L"main", Read("preproc/project_main.plc"));
        b.Add(L"TGT", Read("preproc/project_target.plc"));
        b.Add(L"lib", Read("preproc/project_library.pll"), true);
        b.Add(L"aux", Read("preproc/project_aux.plc"));
        ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
        std::vector<std::wstring> shown;
        CPlcModulePreprocessorEnv env;
        env.textProject = L"20111";
        env.textLibraries = L"20245";
        env.textAuxiliary = L"20246";
        env.textDone = L"20003";
        env.progress = [&](const std::wstring& t) { shown.push_back(t); };
        EXPECT_TRUE(b.Execute(env)) << ErrorsOf(b.errors);
        EXPECT_EQ(b.errors.GetCount(), 0u) << ErrorsOf(b.errors);
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"20111", L"20245", L"20246", L"20003"}));
        for (double t : b.timers)
            EXPECT_GE(t, 0.0);
        EXPECT_NEAR(b.timers[PPT_ST_LOWER], b.timers[PPT_ST_CHECK] + b.timers[PPT_ST_EMIT], 1.0);
        // Every IL and ST body has its instructions.
        for (auto& m : b.modules)
            for (CPlcObjList* list : {&m->GetPrograms(), &m->GetFunctionBlocks(), &m->GetFunctions()})
                for (CPlcObject* o : *list) {
                    auto* pou = static_cast<CPlcProgram*>(o);
                    if (pou->GetLanguage() == TYSRC_IL || pou->GetLanguage() == TYSRC_ST) {
                        EXPECT_GT(pou->GetInstrList().GetCount(), 0u) << pou->GetName();
                    }
                }
    }
}

// Bad declarations and bodies: each source gives its message (number, class, printed line: the second
// declaration's for duplicates; 0 where the object has no line, as structures and POUs declared twice across modules)
// and the pass fails with the messages in the list.
TEST(PlcModulePreprocessor, BadSources)
{
    CaseRuleGuard rule(true);
    struct Case {
        const char* what;
        const wchar_t* main;
        const wchar_t* other; // a second module (a library) or null
        int number;
        wchar_t letter;
        int line;
        const wchar_t* argument = nullptr; // a part of the message's argument
    };
    const wchar_t* fn = L"FUNCTION F : INT\nVAR_INPUT i : INT; END_VAR\n\tLD\ti\n\tST\tF\nEND_FUNCTION\n";
    const wchar_t* fb = L"FUNCTION_BLOCK B\nVAR x : INT; END_VAR\n\tLD\tx\nEND_FUNCTION_BLOCK\n";
    const wchar_t* prg = L"PROGRAM P\nVAR x : INT; END_VAR\n\tLD\tx\nEND_PROGRAM\n";
    const wchar_t* mac = L"MACRO M\nPAR_MACRO\n\tv;\nEND_PAR\n{CODE:IL}\n\tLD\t\tv\nEND_MACRO\n";
    const Case cases[] = {
        {"global in two modules", L"VAR_GLOBAL\n a : INT;\nEND_VAR\n", L"VAR_GLOBAL\n a : INT;\nEND_VAR\n", 4102, L'C',
         2},
        {"type in two modules", L"TYPE T : STRUCT x : INT; END_STRUCT; END_TYPE\n",
         L"TYPE T : STRUCT y : INT; END_STRUCT; END_TYPE\n", 4112, L'C', 0},
        {"function in two modules", fn, fn, 4864, L'C', 0},
        {"block in two modules", fb, fb, 5376, L'C', 0},
        {"program in two modules", prg, prg, 5120, L'C', 0},
        {"macro in two modules", mac, mac, 5889, L'C', 0},
        {"task ID twice",
         L"CONFIGURATION C\nRESOURCE R ON X\nTASK A(ID := 1, PERIOD := 10);\nTASK B(ID := 1, PERIOD := 10);\n"
         L"END_RESOURCE\nEND_CONFIGURATION\n",
         nullptr, 6144, L'C', 4},
        {"initial value naming no constant", L"VAR_GLOBAL\n n : INT := NOSUCH;\nEND_VAR\n", nullptr, 8199, L'G', 2,
         L"NOSUCH"},
        {"local twice", L"PROGRAM P\nVAR\n x : INT;\n x : INT;\nEND_VAR\n\tLD\tx\nEND_PROGRAM\n", nullptr, 4102, L'C',
         4},
        {"global twice", L"VAR_GLOBAL\n a : INT;\n a : INT;\nEND_VAR\n", nullptr, 4102, L'C', 3},
        {"type twice", L"TYPE\n T : STRUCT x : INT; END_STRUCT;\n T : STRUCT x : INT; END_STRUCT;\nEND_TYPE\n", nullptr,
         4112, L'C', 3},
        {"function twice", L"FUNCTION F : INT\nEND_FUNCTION\nFUNCTION F : INT\nEND_FUNCTION\n", nullptr, 4864, L'C', 3},
        {"macro parameter twice", L"MACRO M\nPAR_MACRO\n\tv;\n\tv;\nEND_PAR\n{CODE:IL}\n\tLD\t\tv\nEND_MACRO\n",
         nullptr, 5890, L'C', 4},
        {"unknown variable type", L"VAR_GLOBAL\n a : NOSUCH;\nEND_VAR\n", nullptr, 4097, L'C', 2, L"NOSUCH"},
        {"unknown member type", L"TYPE T : STRUCT x : NOSUCH; END_STRUCT; END_TYPE\n", nullptr, 8193, L'G', 1, L"T.x"},
        {"array of four dimensions in a type", L"TYPE A4 : ARRAY[0..1, 0..1, 0..1, 0..1] OF INT; END_TYPE\n", nullptr,
         8194, L'G', 1},
        {"structure holding itself, at the member", L"TYPE T : STRUCT\n x : INT;\n me : T;\nEND_STRUCT; END_TYPE\n",
         nullptr, 8195, L'G', 3},
        {"unknown result type",
         L"FUNCTION F : NOSUCH\nVAR_INPUT i : INT; END_VAR\n{ CODE:ST }\nF := i;\nEND_FUNCTION\n", nullptr, 4097, L'C',
         1, L"NOSUCH"},
        {"pointer to a pointer type", L"TYPE PI : @INT; END_TYPE\nVAR_GLOBAL\n pp : @PI;\nEND_VAR\n", nullptr, 8196,
         L'G', 3},
        {"no enumeration elements", L"TYPE E : (); END_TYPE\n", nullptr, 8197, L'G', 1},
        {"global named like an element", L"TYPE E : (RED, GREEN); END_TYPE\nVAR_GLOBAL\n RED : INT;\nEND_VAR\n",
         nullptr, 8200, L'G', 3},
        {"too many initialisers", L"VAR_GLOBAL\n a : ARRAY[0..1] OF INT := [1, 2, 3];\nEND_VAR\n", nullptr, 10241, L'G',
         2},
        {"constant table short of values", L"VAR_GLOBAL CONSTANT\n a : ARRAY[0..2] OF INT := [1, 2];\nEND_VAR\n",
         nullptr, 10242, L'G', 2},
        {"constant without value", L"VAR_GLOBAL CONSTANT\n k : INT;\nEND_VAR\n", nullptr, 4105, L'C', 2},
        {"string initialiser too long", L"VAR_GLOBAL\n s : STRING[3] := 'abcdef';\nEND_VAR\n", nullptr, 4107, L'C', 2},
        {"text for a number", L"VAR_GLOBAL\n n : INT := 'abc';\nEND_VAR\n", nullptr, 4109, L'C', 2},
        {"no such structure member",
         L"TYPE T : STRUCT x : INT; END_STRUCT; END_TYPE\nVAR_GLOBAL\n t : T := (y := 1);\nEND_VAR\n", nullptr, 16387,
         L'C', 3, L"t.y"},
        {"no such block input",
         L"FUNCTION_BLOCK B\nVAR_INPUT x : INT; END_VAR\n\tLD\tx\nEND_FUNCTION_BLOCK\n"
         L"VAR_GLOBAL\n b : B := (nosuch := 1);\nEND_VAR\n",
         nullptr, 16387, L'C', 6, L"b.nosuch"},
        {"enumeration default", L"TYPE E : (A, B) := B; END_TYPE\n", nullptr, 16388, L'C', 1, L"enumeration"},
        {"wide string of a length", L"VAR_GLOBAL\n w : WSTRING[10];\nEND_VAR\n", nullptr, 16388, L'C', 2, L"WSTRING"},
        {"pointer to an array", L"VAR_GLOBAL\n p : @ARRAY;\nEND_VAR\n", nullptr, 16388, L'C', 2, L"@ARRAY"},
        {"store into an external constant",
         L"VAR_GLOBAL CONSTANT\n K : INT := 1;\nEND_VAR\nPROGRAM P\nVAR_EXTERNAL\n K : INT;\nEND_VAR\n{CODE:ST}\n"
         L"K := 2;\nEND_PROGRAM\n",
         nullptr, 4354, L'C', 1}, // body lines as the editor shows them
        {"imported conversion that is no function",
         L"PROGRAM P\nVAR x : REAL; u : UINT; END_VAR\n{ CODE:ST }\nx := 0.0;\nx := UTO_REAL(u);\nEND_PROGRAM\n",
         nullptr, 1305, L'S', 2, L"UTO_REAL"},
        {"call of no block instance", L"PROGRAM P\nVAR x : INT; END_VAR\n{ CODE:ST }\nx();\nEND_PROGRAM\n", nullptr,
         1310, L'S', 1},
        {"standard function without actuals",
         L"PROGRAM P\nVAR x : REAL; END_VAR\n{ CODE:ST }\nx := SQRT();\nEND_PROGRAM\n", nullptr, 1316, L'S', 1},
        {"interface without object support", L"INTERFACE I\nEND_INTERFACE\n", nullptr, 3, L'P', 0},
        {"block in external-source form",
         L"FUNCTION_BLOCK X\nVAR a : INT; END_VAR\n{CODE:EXTERNAL}\nEND_FUNCTION_BLOCK\n", nullptr, 2, L'P', 0},
        {"graphic body that does not read", L"PROGRAM G\nVAR a : INT; END_VAR\n{CODE:FBD}\nnetwork\nEND_PROGRAM\n",
         nullptr, 1025, L'F', 0, L"network"},
        {"function named like an IL operator",
         L"VAR_GLOBAL\n g : INT;\nEND_VAR\nFUNCTION ADD : INT\nVAR_INPUT i : INT; END_VAR\n{CODE:ST}\nADD := i;\nEND_FUNCTION\n",
         nullptr, 5, L'P', 4, L"ADD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build b;
        b.Add(L"main", c.main);
        if (c.other)
            b.Add(L"lib", c.other, true);
        bool ok = b.readOk && b.Execute();
        EXPECT_FALSE(ok);
        b.errors.SetLineFlag(true);
        const PLCERRREC* found = nullptr;
        b.errors.GoTop();
        for (PLCERRREC* r = b.errors.GetNext(); r && !found; r = b.errors.GetNext())
            if (r->number == c.number && r->letter == c.letter)
                found = r;
        ASSERT_NE(found, nullptr) << ErrorsOf(b.errors);
        if (c.line > 0) {
            EXPECT_NE(found->message.find(L"(" + std::to_wstring(c.line) + L")"), std::wstring::npos) << found->message;
        }
        if (c.argument) {
            EXPECT_NE(found->message.find(c.argument), std::wstring::npos) << found->message;
        }
    }
}

// Every text the system writes preprocesses without error or warning, read as written and built under
// both case rules (upper-cased for the case-insensitive build). The HMI texts build against the HMI
// target's functions and blocks, with the wait extension on.
TEST(PlcModulePreprocessor, ProducerTextsBuild)
{
    struct Case {
        const char* file;
        bool viaPlcFile; // declaration and source files (PreProcessPlc) rather than module sources
        bool hmi;
    };
    const Case cases[] = {
        {"source/producers/row01_source_file.plc", false, false},
        {"source/producers/row04_external_import.pll", false, false},
        {"source/producers/row05_exported.exp", true, false},
        {"source/producers/row08_forced_io.plc", false, false},
        {"source/producers/row09_trigger_patch.plc", false, false},
        {"source/producers/row10_breakpoint_patch.plc", false, false},
        {"source/producers/row11_graphic_trigger.plc", false, false},
        {"source/producers/row12_user_condition.plc", false, false},
        {"source/producers/row13_hmi_generated.plc", false, true},
        {"source/producers/row13_hmi_interface.pll", false, true},
        {"source/producers/row14_page_script.st", true, true},
        {"source/producers/row15_page_procedures.plc", true, true},
        {"source/producers/row16_page_import_vars.txt", true, false},
        {"source/producers/row17_bitmaps.plb", true, false},
        {"source/producers/row17_fonts.plf", true, false},
        {"source/producers/row18_sfc_bodies.plc", false, false},
        {"source/producers/row19_graphic_bodies.plc", false, false},
        {"source/producers/row20_user_bodies.plc", false, false},
    };
    for (bool sensitive : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (sensitive ? " (case-sensitive)" : " (upper-cased)"));
            Build b;
            {
                CaseRuleGuard rule(true);
                std::wstring path = Wide(QE_TEST_DATA "/") + Wide(c.file);
                CPlcModule* main = b.Add(L"main", L"");
                CPPlcModule reader(main, &b.resource, nullptr, &b.errors);
                if (c.viaPlcFile) {
                    ASSERT_TRUE(reader.PreProcessPlc(path)) << ErrorsOf(b.errors);
                } else {
                    std::wstring text;
                    ASSERT_TRUE(reader.PreProcessLoadFile(path, text));
                    ASSERT_TRUE(reader.PreProcessModule(text, path)) << ErrorsOf(b.errors);
                }
                if (c.hmi)
                    b.Add(L"TGT", Read("preproc/hmi_target.plc"));
                ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
            }
            CaseRuleGuard rule(sensitive);
            CPlcModulePreprocessorEnv env;
            env.waitExtension = c.hmi;
            EXPECT_TRUE(b.Execute(env)) << ErrorsOf(b.errors);
            EXPECT_EQ(b.errors.GetCount(), 0u) << ErrorsOf(b.errors);
        }
}

// Forms the system's own generators write, beyond the producer files.
TEST(PlcModulePreprocessor, GeneratedForms)
{
    struct Case {
        const char* what;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"a block input named type, set by a call, an initialiser and a member store",
         L"VAR_GLOBAL\n gVar : BOOL;\nEND_VAR\nVAR_GLOBAL CONSTANT\n tyInt : INT := 2;\nEND_VAR\n"
         L"FUNCTION_BLOCK Widget\nVAR_INPUT\n type : INT;\n pVar : @BOOL;\nEND_VAR\nVAR_OUTPUT\n kind : INT;\nEND_VAR\n"
         L"{CODE:ST}\nkind := 1;\nEND_FUNCTION_BLOCK\n"
         L"PROGRAM P\nVAR\n w1 : Widget;\n w2 : Widget := (type := tyInt, pVar := ?gVar);\n t : INT;\nEND_VAR\n"
         L"{CODE:ST}\nw1(type := 3);\nt := w1.type;\nw1.type := t;\nw2();\nEND_PROGRAM\n"},
        {"an in-out read and written from outside, calls that leave it unbound",
         L"FUNCTION_BLOCK Page\nVAR_IN_OUT\n bPageDone : BOOL;\nEND_VAR\n{CODE:ST}\nbPageDone := TRUE;\n"
         L"END_FUNCTION_BLOCK\nPROGRAM P\nVAR\n pg : Page;\n d : BOOL;\nEND_VAR\n{CODE:ST}\n"
         L"pg(bPageDone := d);\npg();\npg.bPageDone := FALSE;\nd := pg.bPageDone;\nEND_PROGRAM\n"},
        {"a BOOL pointer set from an UDINT table entry",
         L"VAR_GLOBAL\n tbl : ARRAY[0..3] OF UDINT;\nEND_VAR\nPROGRAM P\nVAR\n p : @BOOL;\n b : BOOL;\nEND_VAR\n"
         L"{CODE:ST}\np := tbl[1];\nb := @p;\nEND_PROGRAM\n"},
        {"constants as CASE labels",
         L"VAR_GLOBAL CONSTANT\n ONE : INT := 1;\n TWO : INT := 2;\nEND_VAR\nPROGRAM P\nVAR\n x, y : INT;\nEND_VAR\n"
         L"{CODE:ST}\nCASE x OF\nONE: y := 1;\nTWO: y := 2;\nEND_CASE;\nEND_PROGRAM\n"},
        {"an external of a constant table declared without CONSTANT",
         L"VAR_GLOBAL CONSTANT\n TBL : ARRAY[0..1] OF INT := [4, 5];\nEND_VAR\nPROGRAM P\nVAR\n x : INT;\nEND_VAR\n"
         L"VAR_EXTERNAL\n TBL : ARRAY[0..1] OF INT;\nEND_VAR\n{CODE:ST}\nx := TBL[1];\nEND_PROGRAM\n"},
        {"trigger stores of an INT and a BOOL to a located word, an INT into a DINT buffer",
         L"VAR_GLOBAL\n $$buff0 : ARRAY[0..9] OF DINT;\n $$idx : INT;\n level : INT;\n flag : BOOL;\nEND_VAR\n"
         L"PROGRAM P\n{CODE:IL}\n\tLD\t\tlevel\n\tST\t\t%MD9990.0\n\tLD\t\tflag\n\tST\t\t%MD9990.0\n"
         L"\tLD\t\tlevel\n\tST\t\t$$buff0[$$idx]\nEND_PROGRAM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectCleanBuild(c.text);
    }
}

// Types nest without bound: a ring of 10 000 structures, each holding the next by value, is one cycle
// reported once (no recursion that the depth could exhaust).
TEST(PlcModulePreprocessor, LongTypeChains)
{
    CaseRuleGuard rule(true);
    const int n = 10000;
    std::wstring text = L"TYPE\n";
    for (int i = 0; i < n; ++i)
        text += L" S" + std::to_wstring(i) + L" : STRUCT x : INT; next : S" + std::to_wstring((i + 1) % n) +
                L"; END_STRUCT;\n";
    text += L"END_TYPE\n";
    Build b;
    b.Add(L"main", text);
    ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
    EXPECT_FALSE(b.Execute());
    EXPECT_EQ(b.errors.GetCount(), 1u);
    b.errors.GoTop();
    EXPECT_EQ(b.errors.GetNext()->number, 8195);
}

// A variable of an alias type is one of the alias's base type (through aliases of aliases), in ST and IL bodies;
// a declaration of an unknown type gives one message, its uses none.
TEST(PlcModulePreprocessor, AliasesAreTheirBaseTypes)
{
    ExpectCleanBuild(L"TYPE\n T_Ms : DINT;\n T_Ms2 : T_Ms;\n T_Tab : ARRAY[0..9] OF INT;\nEND_TYPE\n"
                     L"VAR_GLOBAL\n g : T_Ms2;\nEND_VAR\n"
                     L"PROGRAM P\nVAR\n ms : T_Ms;\n tab : T_Tab;\n k : INT;\nEND_VAR\n{ CODE:ST }\n"
                     L"ms := 0;\ng := ms + 5;\ntab[k] := 3;\ntab[2] := tab[k] + 1;\nEND_PROGRAM\n"
                     L"PROGRAM Q\nVAR\n tab : T_Tab;\nEND_VAR\n\tLD\t1\n\tST\ttab[3]\nEND_PROGRAM\n");

    CaseRuleGuard rule(true);
    Build b;
    b.Add(L"main", L"FUNCTION F : NOSUCH\nVAR_INPUT i : INT; END_VAR\n{ CODE:ST }\nF := i;\nF := F + 1;\nEND_FUNCTION\n"
                   L"PROGRAM P\nVAR t : TON; END_VAR\n{ CODE:ST }\nt(IN := TRUE);\nEND_PROGRAM\n");
    ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
    EXPECT_FALSE(b.Execute());
    EXPECT_EQ(b.errors.GetCount(), 2u) << ErrorsOf(b.errors);
}

// A keyword as a variable's name, as a project file's grid can hold it (IL bodies may use it): each ST
// statement that uses it gives at most one message.
TEST(PlcModulePreprocessor, KeywordAsANameOneMessageAStatement)
{
    CaseRuleGuard rule(false);
    Build b;
    CPlcModule* main = b.Add(L"main", L"PROGRAM P\nVAR x : INT; y : INT; END_VAR\n{ CODE:ST }\nx := 1;\nEND_PROGRAM\n");
    ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
    auto* pou = static_cast<CPlcProgram*>(main->FindObject(L"P", PLCOBJ_PROGRAM));
    ASSERT_NE(pou, nullptr);
    ASSERT_NE(pou->FindVariable(L"x"), nullptr);
    pou->FindVariable(L"x")->SetName(L"step");
    pou->SetSourceText(L"STEP := 1;\ny := STEP + STEP * 2 + MAX(STEP, 3);\nIF STEP > 3 AND STEP < 10 THEN\n\ty := 0;\n"
                       L"END_IF;\nFOR y := STEP TO STEP + 3 DO\n\tSTEP := STEP + y;\nEND_FOR;\n");
    EXPECT_FALSE(b.Execute());
    EXPECT_GE(b.errors.GetCount(), 1u);
    EXPECT_LE(b.errors.GetCount(), 5u) << ErrorsOf(b.errors);
    std::set<int> lines;
    b.errors.GoTop();
    for (PLCERRREC* r = b.errors.GetNext(); r != nullptr; r = b.errors.GetNext())
        EXPECT_TRUE(lines.insert(r->GetLine()).second) << ErrorsOf(b.errors);
}

// A POU may take the name of a standard function or a firmware routine: the calls in ST and IL (an operator line
// SHL among them) reach it, and the project builds without a message. A POU named by a reserved word, as a project
// file can hold it, is refused once, at its declaration, and its body gives nothing more.
TEST(PlcModulePreprocessor, PouNamesOfStandardFunctionsAndReservedWords)
{
    ExpectCleanBuild(L"VAR_GLOBAL\n r : REAL;\n i : INT;\nEND_VAR\n"
                     L"FUNCTION TANH : REAL\nVAR_INPUT x : REAL; END_VAR\n{CODE:ST}\nTANH := x + 1.0;\nEND_FUNCTION\n"
                     L"FUNCTION SHL : INT\nVAR_INPUT x : INT; n : INT; y : INT; END_VAR\n{CODE:ST}\nSHL := x + n + y;\n"
                     L"END_FUNCTION\n"
                     L"PROGRAM P\n{CODE:ST}\nr := TANH(1.0);\ni := SHL(1, 2, 3);\nEND_PROGRAM\n"
                     L"PROGRAM Q\n{CODE:IL}\n\tLD\t1\n\tSHL\t2, 3\n\tST\ti\nEND_PROGRAM\n");
    CaseRuleGuard rule(false);
    Build b;
    CPlcModule* main = b.Add(L"main", L"FUNCTION F : INT\nVAR_INPUT i : INT; END_VAR\n{ CODE:ST }\nF := i;\nEND_FUNCTION\n");
    ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
    auto* fn = static_cast<CPlcProgram*>(main->FindObject(L"F", PLCOBJ_FUNCTION));
    ASSERT_NE(fn, nullptr);
    fn->SetName(L"MOD");
    fn->SetSourceText(L"MOD := i;\n");
    EXPECT_FALSE(b.Execute());
    ASSERT_EQ(b.errors.GetCount(), 1u) << ErrorsOf(b.errors);
    b.errors.GoTop();
    const PLCERRREC* r = b.errors.GetNext();
    EXPECT_EQ(r->number, 9);
    EXPECT_EQ(r->letter, L'C');
}

// Object-oriented forms: refused without the support (one message per construct), checked and compiled
// with it.
TEST(PlcModulePreprocessor, ObjectOrientedForms)
{
    CaseRuleGuard rule(true);
    const wchar_t* text = L"INTERFACE IRun\nMETHOD Run : BOOL\nEND_METHOD\nEND_INTERFACE\n"
                          L"FUNCTION_BLOCK Base\nVAR n : INT; END_VAR\n{CODE:ST}\nn := n + 1;\nEND_FUNCTION_BLOCK\n"
                          L"FUNCTION_BLOCK Motor EXTENDS Base IMPLEMENTS IRun\nVAR speed : INT; END_VAR\n"
                          L"METHOD Run : BOOL\n{CODE:ST}\nspeed := speed + 1;\nRun := TRUE;\nEND_METHOD\n"
                          L"{CODE:ST}\nspeed := 0;\nEND_FUNCTION_BLOCK\n";
    {
        Build b;
        b.Add(L"main", text);
        ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
        EXPECT_FALSE(b.Execute());
        int refused = 0;
        b.errors.GoTop();
        for (PLCERRREC* r = b.errors.GetNext(); r; r = b.errors.GetNext())
            refused += r->number == 3 && r->letter == L'P';
        EXPECT_EQ(refused, 4) << ErrorsOf(b.errors); // INTERFACE, EXTENDS, IMPLEMENTS, METHOD
    }
    {
        Build b;
        CPlcModule* m = b.Add(L"main", text);
        CPlcModulePreprocessorEnv env;
        env.objectOriented = true;
        EXPECT_TRUE(b.Execute(env)) << ErrorsOf(b.errors);
        auto* motor = static_cast<CPlcFunctionBlock*>(m->GetFunctionBlocks().FindEl(L"Motor"));
        ASSERT_NE(motor, nullptr);
        ASSERT_EQ(motor->GetMethods().GetCount(), 1u);
        EXPECT_GT(static_cast<CPlcProgram*>(motor->GetMethods()[0])->GetInstrList().GetCount(), 0u);
    }
}

// Calls resolve against the build's own functions (the target's firmware among them) before the
// standard table: a firmware ABS with two inputs takes two actuals.
TEST(PlcModulePreprocessor, ModuleFunctionsBeforeStandardOnes)
{
    CaseRuleGuard rule(true);
    Build b;
    b.Add(L"main", L"PROGRAM P\nVAR x : INT; END_VAR\n{CODE:ST}\nx := ABS(1, 2);\nEND_PROGRAM\n");
    b.Add(L"TGT", L"FUNCTION ABS : INT\nVAR_INPUT a : INT; b : INT; END_VAR\n{CODE:EMBEDDED}\nEND_FUNCTION\n");
    ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
    EXPECT_TRUE(b.Execute()) << ErrorsOf(b.errors);
}

// Links of the error list ("kind:module:object" with "#line", "^coderef" and the marker) name the objects
// of the bodies they were written for, also in the upper-cased build (looked up by the upper-cased name).
TEST(PlcModulePreprocessor, ErrorLinksNameTheirObjects)
{
    const std::vector<std::wstring> links = Lines("source/producers/row21_links.txt");
    ASSERT_FALSE(links.empty());
    for (bool sensitive : {true, false}) {
        SCOPED_TRACE(sensitive ? "case-sensitive" : "upper-cased");
        Build b;
        {
            CaseRuleGuard rule(true);
            b.Add(L"main", Read("source/producers/row20_user_bodies.plc"));
            ASSERT_TRUE(b.readOk) << ErrorsOf(b.errors);
        }
        CaseRuleGuard rule(sensitive);
        ASSERT_TRUE(b.Execute()) << ErrorsOf(b.errors);
        CPlcModule& module = *b.modules.front();
        for (const std::wstring& link : links) {
            SCOPED_TRACE(std::string(link.begin(), link.end()));
            enuPLCObjType kind;
            std::wstring moduleName, tail, name;
            ASSERT_TRUE(CPlcObject::GetSIDInfo(link, kind, moduleName, tail, name));
            EXPECT_TRUE(CPlcObject::CompareStrings(moduleName, module.GetName()));
            if (!sensitive)
                CPlcObject::ToUpperAscii(name); // names of the upper-cased build are looked up upper-cased
            const std::size_t dot = name.find(L'.');
            CPlcObject* object = nullptr;
            if (dot != std::wstring::npos) {
                auto* owner = static_cast<CPlcProgram*>(module.FindObject(name.substr(0, dot), PLCOBJ_PROGRAM));
                object = owner != nullptr ? owner->FindVariable(name.substr(dot + 1)) : nullptr;
            } else {
                object = kind == PLCOBJ_VAR ? static_cast<CPlcObject*>(module.GetGlobalVars().FindEl(name))
                                            : module.FindObject(name, kind);
            }
            ASSERT_NE(object, nullptr);
            // The object's own id names it as the link does.
            enuPLCObjType ownKind;
            std::wstring ownModule, ownTail, ownName;
            ASSERT_TRUE(CPlcObject::GetSIDInfo(object->GetObjectSID(), ownKind, ownModule, ownTail, ownName));
            EXPECT_EQ(ownKind, kind);
            EXPECT_TRUE(CPlcObject::CompareStrings(ownName, name)) << std::string(ownName.begin(), ownName.end());
        }
    }
}

// Initial values as typed in grids and dialogs ("type|text" a line), normalised and parsed as the
// editors do, then declared and built under both case rules without a message.
TEST(PlcModulePreprocessor, TypedInitialValuesBuild)
{
    std::wstring text = L"TYPE\n Pos : STRUCT\n  x : INT;\n  y : INT;\n END_STRUCT;\nEND_TYPE\n"
                        L"TYPE\n Mode : (Auto, Manual);\nEND_TYPE\n"
                        L"VAR_GLOBAL\n flag : BOOL;\n";
    int n = 0;
    for (const std::wstring& line : Lines("source/producers/row22_init_values.txt")) {
        const std::size_t bar = line.find(L'|');
        ASSERT_NE(bar, std::wstring::npos);
        const std::wstring type = line.substr(0, bar);
        const std::wstring value = CPlcInit::NormalizeInitString(line.substr(bar + 1), type == L"Pos");
        std::wstring message;
        const int parsed = plc::CPPlcInitValues::ParseInitString(value, message);
        EXPECT_TRUE(parsed == 0 || parsed == 16386) << std::string(value.begin(), value.end()) << ": " << parsed;
        text += L" v" + std::to_wstring(++n) + L" : " + type + L" := " + value + L";\n";
    }
    text += L"END_VAR\n";
    ExpectCleanBuild(text);
}

// A build module that gathered the sources' objects (as code generation needs them) still finds a POU
// declared in two sources: the second copy stays in its source module and is reported there.
TEST(PlcModulePreprocessor, GatheredBuildModuleKeepsCrossModuleChecks)
{
    CaseRuleGuard rule(true);
    const std::wstring function =
        L"FUNCTION F : INT\nVAR_INPUT\n x : INT;\nEND_VAR\n{CODE:IL}\n\tLD x\n\tST F\nEND_FUNCTION\n";
    CPlcErrors errors;
    CPlcModule build(L"Demo"), main(L"main"), library(L"lib");
    library.SetLibrary(true);
    for (CPlcModule* m : {&main, &library}) {
        CPPlcModule reader(m, nullptr, nullptr, &errors);
        ASSERT_TRUE(reader.PreProcessModule(function, m->GetName())) << ErrorsOf(errors);
        build.Merge(*m);
        build.AddForcedAllocation(m);
    }
    EXPECT_EQ(build.GetFunctions().GetCount(), 1u);
    CPlcModulePreprocessor pre(&build, &errors, {});
    EXPECT_FALSE(pre.Execute());
    ASSERT_EQ(errors.GetCount(), 1u) << ErrorsOf(errors);
    EXPECT_NE(ErrorsOf(errors).find(L"C4864"), std::wstring::npos) << ErrorsOf(errors);
}
