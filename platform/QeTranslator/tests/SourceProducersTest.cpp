/*
 * Reads IEC source texts through CPPlcModule and checks both what ends up in the module and what
 * is reported for faulty texts. The inputs are sample files under the producers data folder and
 * short texts written in place. A reader fills the CPlcModule, and where given the CPlcResource
 * and CPlcErrors, whose addresses it gets at construction, so the checks look at those objects
 * after the read. Name comparison follows a case rule that a CaseRuleGuard sets before the first
 * read. Texts enter as a file, as a declaration string or as a module source, and the good files
 * are also passed on to ParseCode.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "QeBase/FileManager.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "TestSupport.h"

namespace {

// Each byte becomes one wide character and nothing is decoded, so the argument has to be plain
// ASCII. A UTF-8 letter of two bytes would come out as two wrong characters.
std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::strlen(s));
}

// Joins the names in list order with a comma and no space, so a single comparison checks content,
// count and order together. An empty list gives an empty string, which is how the tables below say
// that nothing of that kind is expected.
std::wstring Names(CPlcObjList& list)
{
    std::wstring names;
    // The parentheses in the body matter: without them the plus would bind to the comma alone, the
    // first pass would add nothing, and the result would stay empty for every list.
    for (CPlcObject* o : list)
        names += (names.empty() ? L"" : L",") + o->GetName();
    return names;
}

} // namespace

// Every producer of IEC text in the system, in the form that producer writes, reads without error.
TEST(PlcSourceProducers, EveryProducerTextReads)
{
    // With true, names that differ only in case are different names. The guard is a named local so
    // that it lives until the test ends and covers every read in it.
    CaseRuleGuard rule(true);
    struct Case {
        const char* file;
        bool viaPlcString; // read as a declaration/source file (PreProcessPlc) instead of a module source
        // Both columns hold what Names() returns, so a changed order of declarations fails just as
        // a missing one does.
        const wchar_t* programs;
        const wchar_t* globals;
    };
    const Case cases[] = {
        {"row01_source_file.plc", false, L"main", L"startButton,speed,hours,MAXSPEED"},
        {"row04_external_import.pll", false, L"Cycle", L"lamp"},
        {"row05_exported.exp", true, L"", L"startButton,speed,level"},
        {"row08_forced_io.plc", false, L"forcedIO", L"motorOn,valveMask"},
        {"row09_trigger_patch.plc", false, L"trgpatch_3", L"speed"},
        {"row10_breakpoint_patch.plc", false, L"brkpatch_1", L""},
        {"row11_graphic_trigger.plc", false, L"GRAPHPATCH", L"$$startAcq,$$decrCnt,$$idx,$$buff0,level"},
        {"row12_user_condition.plc", false, L"CONDPATCH", L"speed"},
        {"row13_hmi_generated.plc", false, L"PageDraw,PageRefresh",
         L"auxCounter,logo,giStackPtr,guiCallStack,fbMainButton,$$varExpr_Level,small_len,small,ksHello"},
        {"row13_hmi_interface.pll", false, L"", L"ksHelloText,ksByeText"},
        {"row14_page_script.st", true, L"OnOpen,OnClose", L"Tank,$$varExpr_Level,visits,FULL"},
        {"row15_page_procedures.plc", true, L"PagEvMain_OnLoad,PagVarMain,GlobEv_Startup", L"gCount"},
        {"row16_page_import_vars.txt", true, L"", L"Page1_speed,Page1_text"},
        {"row17_bitmaps.plb", true, L"", L"arrow,logo"},
        {"row17_fonts.plf", true, L"", L"small_len,small_hei,small_offs,small"},
    };
    for (const Case& c : cases) {
        // Adds the file name to every failure inside this pass, since the checks below are the
        // same lines for all rows.
        SCOPED_TRACE(c.file);
        // Fresh objects for each file: names or errors left by an earlier row would otherwise show
        // up in the lists and counts of the next one. They are declared before the reader, which
        // keeps pointers to them, and so outlive it.
        CPlcModule module;
        CPlcResource resource;
        CPlcErrors errors;
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        // QE_TEST_DATA has to be a string literal, because the compiler joins it with the folder
        // text before Wide() sees it.
        std::wstring path = Wide(QE_TEST_DATA "/source/producers/") + Wide(c.file);
        bool ok;
        // The two ways differ in who loads the file. PreProcessPlc takes the path and loads it
        // itself, while a module source is loaded first and handed over as text, the path going
        // along as the source's name.
        if (c.viaPlcString) {
            ok = reader.PreProcessPlc(path);
        } else {
            std::wstring text;
            ASSERT_TRUE(reader.PreProcessLoadFile(path, text));
            ok = reader.PreProcessModule(text, path);
        }
        EXPECT_TRUE(ok) << ErrorsOf(errors);
        // Checked apart from the return value, so a read that succeeds but still leaves a record
        // in the list fails too.
        EXPECT_EQ(errors.GetCount(), 0u) << ErrorsOf(errors);
        EXPECT_EQ(Names(module.GetPrograms()), c.programs);
        EXPECT_EQ(Names(module.GetGlobalVars()), c.globals);
        // The debug patches (and every other IL body) compile.
        EXPECT_TRUE(reader.ParseCode(module.GetPrograms())) << ErrorsOf(errors);
        for (CPlcObject* p : module.GetPrograms()) {
            auto* program = static_cast<CPlcProgram*>(p);
            // Only IL bodies are asked for instructions. The count guards against a ParseCode that
            // returns true without having produced anything for them.
            if (program->GetLanguage() == TYSRC_IL) {
                EXPECT_GT(program->GetInstrList().GetCount(), 0u) << program->GetName();
            }
        }
    }
}

TEST(PlcSourceProducers, WhatTheReadersGiveBack)
{
    CaseRuleGuard rule(true);
    // The reader and its error list end with the lambda, so all that is checked afterwards has to
    // live in the module or the resource. Only the first file is read with a resource, as its
    // tasks are looked at; the others pass null.
    auto load = [](const char* file, CPlcModule& module, CPlcResource* resource = nullptr) {
        CPlcErrors errors;
        CPPlcModule reader(&module, resource, nullptr, &errors);
        EXPECT_TRUE(reader.PreProcessPlc(Wide(QE_TEST_DATA "/source/producers/") + Wide(file))) << ErrorsOf(errors);
    };
    {
        CPlcModule m;
        CPlcResource resource;
        load("row01_source_file.plc", m, &resource);
        EXPECT_EQ(resource.GetName(), L"Demo");
        EXPECT_EQ(resource.GetTypeName(), L"Cortex");
        // ASSERT rather than EXPECT, because the next lines dereference the task and a null
        // pointer would end the whole test run.
        ASSERT_NE(resource.FindTask(L"Fast"), nullptr);
        EXPECT_EQ(resource.FindTask(L"Fast")->GetPeriod(), 10000u);
        // A binding of a program that does not exist is kept, as the writer wrote it.
        EXPECT_EQ(resource.FindTask(L"Fast")->GetPrograms(), (std::vector<std::wstring>{L"main", L"ghost"}));
        // The binding is visible from both ends: the task lists the program's name, and the
        // program found in the module carries the task's name.
        EXPECT_EQ(static_cast<CPlcProgram*>(m.GetPrograms().FindEl(L"main"))->GetTaskName(), L"Fast");
        EXPECT_EQ(m.GetGlobalVars().FindVar(L"speed")->GetGroupName(), L"Drives");
        EXPECT_EQ(m.GetGlobalVars().FindVar(L"speed")->GetDescription(), L"set point");
        EXPECT_EQ(m.GetGlobalVars().FindVar(L"hours")->GetAttribute(), ATTVAR_RETAIN);
        EXPECT_EQ(m.GetGlobalVars().FindVar(L"MAXSPEED")->GetAttribute(), ATTVAR_CONSTANT);
        EXPECT_EQ(m.GetGlobalVars().FindVar(L"startButton")->StrAddress(), L"%IX0.0");
        EXPECT_EQ(Names(m.GetMacros()), L"Inc");
        EXPECT_EQ(Names(m.GetEnums()), L"Mode");
    }
    {
        CPlcModule m;
        load("row04_external_import.pll", m);
        auto* valve = static_cast<CPlcProgram*>(m.GetFunctionBlocks().FindEl(L"Valve"));
        ASSERT_NE(valve, nullptr);
        // The marker before the VAR sections gives the language; the body of a graphic POU is empty.
        EXPECT_EQ(valve->GetLanguage(), TYSRC_LD);
        EXPECT_EQ(valve->GetSourceText(), L"");
        EXPECT_EQ(valve->FindVariable(L"openCmd")->GetDescription(), L"open command");
        EXPECT_EQ(valve->FindVariable(L"name")->GetStringLen(), 20);
        EXPECT_EQ(valve->FindVariable(L"p")->GetTypeClass(), TYVAR_POINTER);
        EXPECT_EQ(valve->FindVariable(L"buf")->GetNumElems(), 10);
        auto* cycle = static_cast<CPlcProgram*>(m.GetPrograms().FindEl(L"Cycle"));
        EXPECT_EQ(cycle->GetLanguage(), TYSRC_ST);
        // The body comes back character for character, with its leading tabs and the @ of the
        // pointer access, but without the line end before the closing keyword.
        EXPECT_EQ(cycle->GetSourceText(),
                  L"\tcount := count + 1;\n\t@ptr := count;\n\tIF count > limit THEN count := 0; END_IF;");
        auto* twice = static_cast<CPlcProgram*>(m.GetFunctions().FindEl(L"Twice"));
        EXPECT_EQ(twice->GetLanguage(), TYSRC_IL);
        EXPECT_EQ(twice->GetSourceText(), L"\tLD\tx\n\tMUL\t2\n\tST\tTwice");
        // The member refers to the struct it belongs to. Its type comes back as the written name,
        // with the @ in front.
        EXPECT_EQ(static_cast<CPlcStruct*>(m.GetStructs().FindEl(L"Rec"))->GetMember(0)->GetTypeName(), L"@Rec");
    }
    {
        CPlcModule m;
        load("row17_bitmaps.plb", m);
        CPlcVar* arrow = m.GetGlobalVars().FindVar(L"arrow");
        EXPECT_TRUE(arrow->IsEmbedded());
        // Has to hold before the elements are indexed. With 8 header words at 0 to 7, the 12
        // pixels take 8 to 19, so the two checks below look at the first and the last pixel.
        ASSERT_EQ(arrow->GetInit().GetCount(), 20u); // 8 header words, 12 pixels through repetitions
        // The word comes back as 65535 and not as -1, which a signed 16-bit reading would give.
        EXPECT_EQ(arrow->GetInit()[8].Value, 0xFFFF);
        EXPECT_EQ(arrow->GetInit()[19].Value, 0x1F);
        CPlcVar* logo = m.GetGlobalVars().FindVar(L"logo");
        EXPECT_FALSE(logo->IsEmbedded());
        EXPECT_EQ(logo->GetAtBlockName(), L"ConstDb");
        // A variable that is not embedded names a file instead of listing values. The name is
        // returned as written, with the +12 still attached.
        EXPECT_EQ(logo->GetInit().GetInitFile(), L"logo.plk+12");
    }
    {
        CPlcModule m;
        load("row14_page_script.st", m);
        auto* open = static_cast<CPlcProgram*>(m.GetPrograms().FindEl(L"OnOpen"));
        // Tank, FULL and $$varExpr_Level are used in the body too, but they are globals of the
        // same file, so the program owns just this one variable.
        EXPECT_EQ(Names(open->GetLocalVars()), L"local");
        EXPECT_EQ(
            open->GetSourceText(),
            L"$$varExpr_Level := Tank > 50;\nlocal := ?Tank;\nIF Tank >= FULL THEN\n\tVideo_Lock( res );\nEND_IF;");
    }
}

// Bad texts give the reader's numbers on the right lines.
TEST(PlcSourceProducers, BadTextsGiveNumberAndLine)
{
    CaseRuleGuard rule(true);
    struct Case {
        const wchar_t* text;
        int number;
        int line;
    };
    // The same number can stand for different causes. 4104 covers both the range 0..-1, which has
    // no elements, and 100000 x 100000 bytes, which is 10^10 and beyond 32 bits. Repeated names,
    // on the other hand, have a number for each kind of item: variables, types, programs,
    // functions, function blocks, macros and macro parameters.
    const Case cases[] = {
        {L"VAR_GLOBAL\n\ta : INT;\n\ta : BOOL;\nEND_VAR\n", 4102, 3},
        {L"VAR_GLOBAL\n\ta : ARRAY[1..5] OF INT;\nEND_VAR\n", 4358, 2},
        {L"VAR_GLOBAL\n\ta : ARRAY[0..-1] OF INT;\nEND_VAR\n", 4104, 2},
        {L"VAR_GLOBAL\n\ta : ARRAY[0..1, 0..1, 0..1, 0..1] OF INT;\nEND_VAR\n", 4356, 2},
        {L"VAR_GLOBAL\n\ts : STRING[0];\nEND_VAR\n", 4106, 2},
        {L"VAR_GLOBAL\n\tbig : ARRAY[0..99999, 0..99999] OF BYTE;\nEND_VAR\n", 4104, 2},
        {L"VAR_GLOBAL\n\tx AT %ZW1 : INT;\nEND_VAR\n", 4099, 2},
        {L"VAR_GLOBAL\n\tx : INT := [3(];\nEND_VAR\n", 16385, 2},
        {L"VAR_GLOBAL\n\tx : INT\nEND_VAR\n", 16388, 3},
        {L"VAR_GLOBAL\n\tx : INT;\n", 7, 2},
        {L"VAR_GLOBAL\n\t{XY:\"a\"}\n\tx : INT;\nEND_VAR\n", 5632, 2},
        {L"PROGRAM p\n{CODE:COBOL}\nEND_PROGRAM\n", 5633, 2},
        {L"PROGRAM p\n{CODE:ST}\nEND_PROGRAM\nPROGRAM p\n{CODE:ST}\nEND_PROGRAM\n", 5120, 4},
        {L"FUNCTION f : INT\nEND_FUNCTION\nFUNCTION f : INT\nEND_FUNCTION\n", 4864, 3},
        {L"FUNCTION_BLOCK b\nEND_FUNCTION_BLOCK\n\nFUNCTION_BLOCK b\nEND_FUNCTION_BLOCK\n", 5376, 4},
        {L"FUNCTION f\nVAR_INPUT\n\ta : INT;\nEND_VAR\nEND_FUNCTION\n", 4865, 2},
        {L"PROGRAM p\nVAR\n\ta : INT;\n\ta : INT;\nEND_VAR\nEND_PROGRAM\n", 4102, 4},
        {L"PROGRAM p\n{CODE:ST}\nx := 1;\n", 7, 3},
        {L"MACRO m\nEND_MACRO\nMACRO m\nEND_MACRO\n", 5889, 3},
        {L"MACRO m\nPAR_MACRO\n\ta;\n\ta;\nEND_PAR\nEND_MACRO\n", 5890, 4},
        {L"TYPE\n\tT : INT;\n\tT : BOOL;\nEND_TYPE\n", 4112, 3},
        {L"CONFIGURATION c\n\tRESOURCE r ON cpu\n\t\tTASK a(ID := 1);\n\t\tTASK b(ID := "
         L"1);\n\tEND_RESOURCE\nEND_CONFIGURATION\n",
         6144, 4},
        {L"(* open comment\nVAR_GLOBAL\nEND_VAR\n", 7, 1},
        {L"\n\nEND_VAR\n", 16388, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        EXPECT_FALSE(reader.PreProcessModule(c.text, L"bad.plc"));
        // GetNext walks the list from a cursor, so it is set to the start first. Only the first
        // record is compared; further ones that follow from the same mistake do not matter here.
        errors.GoTop();
        PLCERRREC* rec = errors.GetNext();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->number, c.number) << rec->message;
        EXPECT_EQ(rec->GetLine(), c.line) << rec->message;
    }
}

TEST(PlcSourceProducers, NamesClashUnderTheProjectCaseRule)
{
    // Holds two pairs that differ only in case, one among the globals and one among a program's
    // locals. The expected 2 errors without case therefore also show that reading went on from the
    // global section into the program.
    const wchar_t* text = L"VAR_GLOBAL\n\tspeed : INT;\n\tSPEED : INT;\nEND_VAR\n"
                          L"PROGRAM p\nVAR\n\ta : INT;\n\tA : INT;\nEND_VAR\n{CODE:ST}\nEND_PROGRAM\n";
    for (bool sensitive : {true, false}) {
        // Set inside the loop and before the read, because the clash is found while the
        // declarations are being read.
        CaseRuleGuard rule(sensitive);
        CPlcModule module;
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        EXPECT_EQ(reader.PreProcessModule(text, L"case.plc"), sensitive) << ErrorsOf(errors);
        EXPECT_EQ(errors.NumErrors(), sensitive ? 0 : 2) << ErrorsOf(errors);
    }
}

TEST(PlcSourceProducers, ExternalSourcePOUsAreDetectable)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    // Without an error list the reader still works, and its return value is the only sign of
    // failure.
    CPPlcModule reader(&module, nullptr, nullptr, nullptr);
    ASSERT_TRUE(reader.PreProcessModule(L"FUNCTION_BLOCK f\n{CODE:ST}\nEND_FUNCTION_BLOCK\n", L"lib.pll"));
    // Has to come before the second read. Both reads go into the same module, which afterwards
    // holds f and g together, and g alone turns the answer to true.
    EXPECT_FALSE(CPPlcModule::HasExternalPOUs(module));
    ASSERT_TRUE(reader.PreProcessModule(L"FUNCTION g : INT\n{CODE:EXTERNAL}\nEND_FUNCTION\n", L"lib.pll"));
    EXPECT_TRUE(CPPlcModule::HasExternalPOUs(module));
    // A library reading marks what it reads.
    CPlcModule lib;
    CPPlcModule libReader(&lib, nullptr, nullptr, nullptr);
    // Set before the read, since the mark is given to what is read from then on. Both the module
    // and the function block in it carry it afterwards.
    libReader.SetLibraryMark(true);
    ASSERT_TRUE(libReader.PreProcessModule(L"FUNCTION_BLOCK f\n{CODE:ST}\nEND_FUNCTION_BLOCK\n", L"lib.pll"));
    EXPECT_TRUE(lib.IsLibrary());
    EXPECT_TRUE(lib.GetFunctionBlocks()[0]->IsLibrary());
}

// A bad item does not cost the items after it.
TEST(PlcSourceProducers, ReadingGoesOnAfterABadItem)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_FALSE(reader.PreProcessModule(L"PROGRAM a\nVAR\n\tx : ARRAY[1..2] OF INT;\nEND_VAR\n{CODE:ST}\nEND_PROGRAM\n"
                                         L"PROGRAM b\n{CODE:ST}\nx := 1;\nEND_PROGRAM\n",
                                         L"two.plc"));
    // Exactly one: the refused declaration must not lead to further errors in the rest of a or in
    // b.
    EXPECT_EQ(errors.NumErrors(), 1);
    // Only the bad declaration is lost: program a keeps its body.
    EXPECT_EQ(Names(module.GetPrograms()), L"a,b");
    // Messages give the place as the source name with the line in parentheses, so the name passed
    // to the read has to reach them.
    EXPECT_NE(errors.FindIndex(0)->message.find(L"two.plc(3)"), std::wstring::npos) << errors.FindIndex(0)->message;
}

// Large sources are split into pieces at line ends; comments over a piece end and the lines of late
// errors come out as in a small source.
TEST(PlcSourceProducers, LargeSourcesReadLikeSmallOnes)
{
    CaseRuleGuard rule(true);
    std::wstring text = L"VAR_GLOBAL\n";
    // Kept equal to the number of lines written so far: 1 here, 6001 after the variables, 6002
    // once the long comment opens and 11002 after its text.
    int line = 1;
    for (int i = 0; i < 6000; ++i, ++line)
        text += L"\tv" + std::to_wstring(i) + L" : INT; (* a comment *)\n";
    text += L"(* a comment over many lines\n";
    ++line;
    // The words and unpaired quotes would be taken for a section end or the start of a string if a
    // piece beginning inside the comment were read as code.
    for (int i = 0; i < 5000; ++i, ++line)
        text += L"   still comment, with END_VAR and 'quotes and \"more\n";
    text += L"*)\n\tlast : INT;\n\tlast : INT;\nEND_VAR\n";
    line += 3; // the duplicate's line
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_FALSE(reader.PreProcessModule(text, L"large.plc"));
    ASSERT_EQ(errors.GetCount(), 1u) << ErrorsOf(errors);
    EXPECT_EQ(errors.FindIndex(0)->number, 4102);
    EXPECT_EQ(errors.FindIndex(0)->GetLine(), line);
    // v0 to v5999 and one last; the refused repetition adds nothing.
    EXPECT_EQ(module.GetGlobalVars().GetCount(), 6001u);

    CPlcModule unclosed;
    CPlcErrors unclosedErrors;
    CPPlcModule unclosedReader(&unclosed, nullptr, nullptr, &unclosedErrors);
    // Cuts just before the end of the long comment. Every short comment is closed in the same way,
    // so the search includes the start of the next line to find the right one.
    std::wstring open = text.substr(0, text.find(L"*)\n\tlast"));
    EXPECT_FALSE(unclosedReader.PreProcessModule(open, L"open.plc"));
    ASSERT_EQ(unclosedErrors.GetCount(), 1u);
    EXPECT_EQ(unclosedErrors.FindIndex(0)->number, 7);
    // The line where the comment opens, 1 + 6000 + 1, and not 11002, where the text stops. The
    // start has to be remembered across all the pieces in between.
    EXPECT_EQ(unclosedErrors.FindIndex(0)->GetLine(), 6002) << unclosedErrors.FindIndex(0)->message;
}

TEST(PlcSourceProducers, BodyMayBeginWithAnEmbeddedIlBlock)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    // The {IL} lines look like the {CODE:ST} marker right before them but belong to the body.
    // Taking the first one for another marker would lose it from the source text checked below.
    ASSERT_TRUE(
        reader.PreProcessModule(L"PROGRAM p\nVAR\n\tx : INT;\nEND_VAR\n{CODE:ST}\n{IL}\n\tLD\t\tx\n{IL}\nx := 1;\n"
                                L"END_PROGRAM\n",
                                L"il.plc"))
        << ErrorsOf(errors);
    EXPECT_EQ(static_cast<CPlcProgram*>(module.GetPrograms()[0])->GetSourceText(), L"{IL}\n\tLD\t\tx\n{IL}\nx := 1;");
}

TEST(PlcSourceProducers, GroupPragmaBeforeAGlobalSection)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    CPPlcModule reader(&module, nullptr, nullptr, nullptr);
    ASSERT_TRUE(
        reader.PreProcessModule(L"{G:\"Inputs\"}\nVAR_GLOBAL\n\ta : BOOL;\n\t{G:\"Outputs\"}\n\tb : BOOL;\nEND_VAR\n"
                                L"VAR_GLOBAL\n\tc : BOOL;\nEND_VAR\n",
                                L"groups.plc"));
    EXPECT_EQ(module.GetGlobalVars().FindVar(L"a")->GetGroupName(), L"Inputs");
    EXPECT_EQ(module.GetGlobalVars().FindVar(L"b")->GetGroupName(), L"Outputs");
    EXPECT_EQ(module.GetGlobalVars().FindVar(L"c")->GetGroupName(), CPlcGlobalVars::DefaultGroupName);
}

TEST(PlcSourceProducers, WindowsLineEndsAndMissingFiles)
{
    CaseRuleGuard rule(true);
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessPlcString(L"PROGRAM GlobEv_Start\r\nVAR\r\n\tx : INT;\r\nEND_VAR\r\n{CODE:ST}\r\n"
                                           L"x := 1;\r\nx := 2;\r\nEND_PROGRAM\r\n",
                                           L"procedures"))
        << ErrorsOf(errors);
    // The line end between the two statements stays CR LF, and the one before END_PROGRAM is
    // dropped as a whole, leaving no lone CR at the end.
    EXPECT_EQ(static_cast<CPlcProgram*>(module.GetPrograms()[0])->GetSourceText(), L"x := 1;\r\nx := 2;");

    EXPECT_FALSE(reader.PreProcessPlc(Wide(QE_TEST_DATA "/source/no such file.plc")));
    // The list is the one used for the read above, so a count of 1 also shows that the text with
    // Windows line ends left no record.
    ASSERT_EQ(errors.GetCount(), 1u);
    EXPECT_EQ(errors.FindIndex(0)->number, 4);
}
