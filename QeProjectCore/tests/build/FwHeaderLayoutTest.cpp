// Firmware headers of every kind of member a structure or a block frame holds: strings, temporaries,
// in-out parameters, enumerations and structures. Outside judges: gcc reads each header; clang, for the
// 32-bit ARM target, checks every member's offset and size as the tiny back end's address generator lays
// them out, with and without data fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QeBase/Utf8.h"
#include "QeProjectCore/build/FwHeaderGenerator.h"
#include "QeTest/PlcModelParts.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {

// Single quotes keep a folder name with spaces one word of the command line; the path itself must
// hold no single quote, which would end the quoting early.
std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Gives the spelling the header uses for type names, so Pair becomes PAIR in STRU_PAIR. The text
// is UTF-8 before it is raised byte by byte, and the cast to unsigned char is needed because
// toupper is undefined for negative char values.
std::string Upper(std::wstring text)
{
    std::string upper = WideToUtf8String(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Adds the variables in the order given. That order matters within a list, because it decides the
// offsets; between lists the order of kInstanceLists counts.
CPlcFunctionBlock* Block(CPlcModule& module, const wchar_t* name, std::vector<std::pair<PlcVarListKind, CPlcVar*>> vars)
{
    auto* block = new CPlcFunctionBlock(name, TYSRC_EMBEDDED);
    for (auto [kind, var] : vars)
        block->AddVariable(var, kind);
    module.AddObject(block);
    return block;
}

// The lists a block instance holds, in the order the header writes them.
constexpr PlcVarListKind kInstanceLists[] = {PLCVARLIST_LOCAL, PLCVARLIST_GEN, PLCVARLIST_INPUT, PLCVARLIST_OUTPUT,
                                             PLCVARLIST_INOUT};

// One module content with what its header must show. CheckCase runs each case twice, with and
// without data fill.
struct LayoutCase {
    const char* label;
    // Called anew for each module: once for the one the header is generated from and again in
    // LayoutAssertions. It must therefore create fresh objects on each call and build the same
    // content every time.
    std::function<void(CPlcModule&)> fill;
    // Lines of the header without data fill, and names it must not hold.
    std::vector<std::string> texts;
    // Searched as plain substrings in the whole header text, comments included, and like the texts
    // only without data fill.
    std::vector<std::string> absent;
    // Further C checks over the header.
    std::string checks;
    // Structure prefix and upper-casing ("" and false: the defaults).
    std::string prefix;
    // Needs a prefix to go with it: Config writes the upperCase attribute only inside the prefix
    // option, while LayoutAssertions follows this flag alone.
    bool keepCase = false;
};

// Every member's offset and size, and every structure's size, as the address generator lays out a module
// of its own (filled alike), as C assertions over the header.
std::string LayoutAssertions(const LayoutCase& c, const std::string& header)
{
    // Allocation writes sizes and offsets into the module's own objects, so it works on a second
    // module and leaves the one under test as the generator left it.
    CPlcModule module(L"layout");
    c.fill(module);
    tiny::CTinyAddressGen layout;
    layout.SetModule(&module);
    // Repeats the generator's default prefix, which applies when Config writes no prefix option.
    const std::string prefix = c.prefix.empty() ? "STRU_" : c.prefix;
    std::ostringstream checks;
    // The header is included by bare name, so the check file must lie in the same folder as the
    // header.
    checks << "#include <stddef.h>\n#include \"" << header << "\"\n";
    const auto member = [&](const std::string& type, const CPlcVar& var, long offset) {
        const std::string name = WideToUtf8String(var.GetName());
        // An in-out member is a pointer, 4 bytes on the 32-bit target whatever it points at: the
        // DINT array "values" of 3 elements still counts 4, not 12.
        const long size = var.GetClass() == VARCLASS_INOUT ? 4 : layout.NumBytes(&var);
        checks << "_Static_assert(offsetof(" << type << ", " << name << ") == " << offset << ", \"" << type << "."
               << name << " at\");\n";
        // The null pointer is never followed: sizeof only looks at the type of its operand, so
        // this measures a member without needing an object.
        checks << "_Static_assert(sizeof(((" << type << " *)0)->" << name << ") == " << size << ", \"" << type << "."
               << name << " size\");\n";
    };
    for (CPlcObject* object : module.GetStructs()) {
        auto* structure = static_cast<CPlcStruct*>(object);
        // A size of 0 means not laid out yet. If the allocation fails, the returned #error makes
        // clang fail with the structure's name in its output, so the test cannot pass with checks
        // left out.
        if (structure->GetSize() == 0 && !layout.StructAllocation(structure))
            return "#error cannot lay out " + WideToUtf8String(object->GetName()) + "\n";
        const std::string type =
            prefix + (c.keepCase ? WideToUtf8String(structure->GetName()) : Upper(structure->GetName()));
        for (std::size_t i = 0; i < structure->GetMemberCount(); ++i)
            member(type, *structure->GetMember(i), structure->GetMemberOffset(i));
        // Catches padding after the last member, which no member's offset or size would reveal.
        checks << "_Static_assert(sizeof(" << type << ") == " << structure->GetSize() << ", \"sizeof " << type
               << "\");\n";
    }
    for (CPlcObject* object : module.GetFunctionBlocks()) {
        auto* block = static_cast<CPlcFunctionBlock*>(object);
        if (!block->IsAllocated() && !layout.FunctionBlockAllocation(block))
            return "#error cannot lay out " + WideToUtf8String(object->GetName()) + "\n";
        // A block without instance data gets no FB_ type in the header, as the Step case expects,
        // so assertions naming that type would not compile.
        if (block->GetInstanceSize() == 0)
            continue;
        // Block types are upper case in every case; the prefix and keepCase apply to structures
        // only.
        const std::string type = "FB_" + Upper(block->GetName());
        // Temporaries are not among these lists, so no assertion is written for them. A block gets
        // no check of its total size, only of its members.
        for (PlcVarListKind kind : kInstanceLists)
            for (CPlcObject* var : block->GetVarList(kind))
                member(type, *static_cast<CPlcVar*>(var), static_cast<CPlcVar*>(var)->GetAddr().GetOffset());
    }
    checks << c.checks;
    return checks.str();
}

// The module's own types keep their layout: nothing was laid out in them.
void ExpectNotLaidOut(CPlcModule& module)
{
    // A size still 0 and addresses equal to a default CPlcAddr show that generating the header
    // wrote no layout back into these objects.
    for (CPlcObject* object : module.GetStructs()) {
        auto* structure = static_cast<CPlcStruct*>(object);
        EXPECT_EQ(structure->GetSize(), 0) << WideToUtf8String(object->GetName());
        for (std::size_t i = 0; i < structure->GetMemberCount(); ++i)
            EXPECT_TRUE(structure->GetMember(i)->GetAddr() == CPlcAddr())
                << WideToUtf8String(object->GetName()) << "." << WideToUtf8String(structure->GetMember(i)->GetName());
    }
    for (CPlcObject* object : module.GetFunctionBlocks()) {
        auto* block = static_cast<CPlcFunctionBlock*>(object);
        EXPECT_FALSE(block->IsAllocated()) << WideToUtf8String(object->GetName());
        EXPECT_EQ(block->GetInstanceSize(), 0) << WideToUtf8String(object->GetName());
        for (CPlcObject* var : block->GetVariableList(false))
            EXPECT_TRUE(static_cast<CPlcVar*>(var)->GetAddr() == CPlcAddr())
                << WideToUtf8String(object->GetName()) << "." << WideToUtf8String(var->GetName());
    }
}

const std::vector<LayoutCase>& Cases()
{
    // Built once and shared by all runs; the modules are made later, when each fill is called.
    static const std::vector<LayoutCase> cases = {
        {"STRING members take the PLC's bytes: the capacity and the terminator",
         [](CPlcModule& m) {
             auto* name = new CPlcTypeDef(L"Name");
             name->SetType(L"STRING(20)");
             m.AddObject(name);
             // By C rules on the 32-bit target: name takes bytes 0 to 10, id is aligned up to 12,
             // alias starts at 16, tags at 37, plain at 58 and last at 91, for a size of 92. The
             // char arrays need no alignment, so they follow each other without gaps.
             Struct(m, L"Named",
                    {Var(L"name", L"STRING(10)"), Var(L"id", L"DINT"), Var(L"alias", L"Name"),
                     Var(L"tags", L"STRING(6)", 3), Var(L"plain", L"STRING"), Var(L"last", L"BYTE")});
             // Here text fills bytes 0 to 5, count lies at 6 and lines at 8. Block members are
             // expected with two tabs and tight brackets, structure members with one tab and
             // spaces inside the brackets.
             Block(m, L"Label",
                   {{PLCVARLIST_INPUT, Var(L"text", L"STRING(5)")},
                    {PLCVARLIST_INPUT, Var(L"count", L"INT")},
                    {PLCVARLIST_OUTPUT, Var(L"lines", L"STRING(3)", 2)}});
         },
         {"typedef char Name[ 21 ];",
          "\tchar name[ 11 ];\n\tlong id;\n\tName alias;\n\tchar tags[ 3 ][ 7 ];\n\tchar plain[ 33 ];\n",
          "\t\tchar text[6];\n\t\tshort count;\n", "\t\tchar lines[2][4];\n"},
         {},
         "_Static_assert(sizeof(Name) == 21, \"Name\");\n",
         "",
         false},
        {"VAR_TEMP lives in the stack frame, not in the instance",
         [](CPlcModule& m) {
             // The temporaries stand between the local and the inputs, so counting them in would
             // move everything after last. Without them last lies at 0, enable at 2, limit at 4
             // and out at 8.
             Block(m, L"Filter",
                   {{PLCVARLIST_LOCAL, Var(L"last", L"INT")},
                    {PLCVARLIST_TEMP, Var(L"scratch", L"DINT")},
                    {PLCVARLIST_TEMP, Var(L"work", L"WORD", 4)},
                    {PLCVARLIST_INPUT, Var(L"enable", L"BOOL")},
                    {PLCVARLIST_INPUT, Var(L"limit", L"DINT")},
                    {PLCVARLIST_OUTPUT, Var(L"out", L"INT")}});
             // Only temporaries: no instance data at all.
             Block(m, L"Step", {{PLCVARLIST_TEMP, Var(L"t", L"INT")}});
         },
         {"\t/* VAR */\n\t\tshort last;\n\t/* END_VAR */\n\n\t/* VAR_INPUT */\n", "extern void Step();"},
         {"scratch", "work", "VAR_TMP", "FB_STEP"},
         "",
         "",
         false},
        {"VAR_IN_OUT members hold the address of the caller's variable",
         [](CPlcModule& m) {
             CPlcStruct* pair = Struct(m, L"Pair", {Var(L"a", L"INT"), Var(L"b", L"INT")});
             // The two single bytes gain and ok come first, so the first pointer must be aligned
             // from 2 up to 4. All pointers have the same size, so offsets and sizes cannot tell
             // their types apart; the _Generic checks do that.
             Block(m, L"Adjust",
                   {{PLCVARLIST_INPUT, Var(L"gain", L"SINT")},
                    {PLCVARLIST_OUTPUT, Var(L"ok", L"BOOL")},
                    {PLCVARLIST_INOUT, Var(L"io", L"INT")},
                    {PLCVARLIST_INOUT, Var(L"values", L"DINT", 3)},
                    {PLCVARLIST_INOUT, Var(L"text", L"STRING(10)")},
                    {PLCVARLIST_INOUT, Var(L"pair", L"Pair", 0, pair)},
                    {PLCVARLIST_INOUT, Var(L"flag", L"BOOL")}});
         },
         {"\t/* VAR_IN_OUT */\n\t\tshort * io;\n\t\tlong * values;\n\t\tchar * text;\n\t\tSTRU_PAIR * pair;\n"
          "\t\tunsigned char * flag;\n"},
         {},
         "_Static_assert(_Generic(((FB_ADJUST *)0)->io, short *: 1, default: 0), \"io\");\n"
         "_Static_assert(_Generic(((FB_ADJUST *)0)->values, long *: 1, default: 0), \"values\");\n"
         "_Static_assert(_Generic(((FB_ADJUST *)0)->pair, STRU_PAIR *: 1, default: 0), \"pair\");\n",
         "",
         false},
        {"Enumeration members take the PLC's 2 bytes",
         [](CPlcModule& m) {
             // The size of a C enum is up to the compiler and its options, so members are expected
             // as short, with the enumeration named only in a comment.
             auto* mode = new CPlcEnum(L"Mode");
             mode->AddElement(L"OFF", 0);
             mode->AddElement(L"ON", 1);
             m.AddObject(mode);
             // Only modes is given the enumeration object; mode names it by text alone, and both
             // must come out as short. The offsets are 0, 2, 4 and 10, and one byte of padding
             // makes the size 12.
             Struct(
                 m, L"Reading",
                 {Var(L"mode", L"Mode"), Var(L"raw", L"INT"), Var(L"modes", L"Mode", 3, mode), Var(L"last", L"BYTE")});
             Block(m, L"Select",
                   {{PLCVARLIST_INPUT, Var(L"mode", L"Mode")}, {PLCVARLIST_INPUT, Var(L"count", L"INT")}});
         },
         {"typedef enum _Mode\n{\n\tOFF = 0,\n\tON = 1\n}\nMode;", "\tshort mode;\t/* (Mode) */\n\tshort raw;\n",
          "\tshort modes[ 3 ];\t/* (Mode) */\n", "\t\tshort mode;\t/* (Mode) */\n\t\tshort count;\n"},
         {},
         "",
         "",
         false},
        {"Structure members name the structure's typedef",
         [](CPlcModule& m) {
             // Two bytes with no alignment need, so in Outer it can start at an odd offset: in at
             // 1, pair at 3, then tail at 8 and link at 12.
             CPlcStruct* inner = Struct(m, L"Inner", {Var(L"a", L"BYTE"), Var(L"b", L"BYTE")});
             // One member points at its type, the others name it only.
             Struct(m, L"Outer",
                    {Var(L"c", L"BYTE"), Var(L"in", L"Inner", 0, inner), Var(L"pair", L"Inner", 2),
                     Var(L"tail", L"INT"), Var(L"link", L"POINTER TO Inner")});
             // Outer holds a pointer and so is aligned to 4: count lies at 0, point at 1 and outer
             // at 4.
             Block(m, L"Holder",
                   {{PLCVARLIST_LOCAL, Var(L"count", L"SINT")},
                    {PLCVARLIST_INPUT, Var(L"point", L"Inner", 0, inner)},
                    {PLCVARLIST_OUTPUT, Var(L"outer", L"Outer")}});
         },
         {"\tSTRU_INNER in;\n\tSTRU_INNER pair[ 2 ];\n\tshort tail;\n\tSTRU_INNER * link;\n", "\t\tSTRU_INNER point;\n",
          "\t\tSTRU_OUTER outer;\n"},
         {},
         "",
         "",
         false},
        {"Structure members under a configured prefix in their own case",
         [](CPlcModule& m) {
             // The expected names are T_Inner and T_Outer, both where the type is defined and
             // where a member uses it.
             CPlcStruct* inner = Struct(m, L"Inner", {Var(L"a", L"INT")});
             Struct(m, L"Outer", {Var(L"in", L"Inner", 0, inner), Var(L"more", L"Inner", 2)});
         },
         {"\tT_Inner in;\n\tT_Inner more[ 2 ];\n}\nT_Outer;"},
         {},
         "",
         "T_",
         true},
    };
    return cases;
}

std::string Config(const LayoutCase& c, bool dataFill)
{
    std::string options;
    // Left out when empty, so the other cases run on the generator's defaults. The prefix goes
    // into the XML as it stands and must need no escaping.
    if (!c.prefix.empty())
        options += "<struprefix label=\"" + c.prefix + "\" upperCase=\"" + (c.keepCase ? "no" : "yes") + "\"/>";
    if (dataFill)
        options += "<datafill active=\"yes\"/><printoffs active=\"yes\"/>";
    return "<c><fwHeaderGen><options>" + options + "</options></fwHeaderGen></c>";
}

// The header of the case's module, without data fill (no address generator) or with data fill laid out by
// the tiny back end: it compiles, and on the 32-bit target every member lies where the PLC code looks for
// it. Data fill lays out copies only: the module's structures and blocks keep their (empty) layout.
void CheckCase(const LayoutCase& c, bool dataFill)
{
    TempFolder dir;
    dir.Write("config.xml", Config(c, dataFill));
    CPlcModule module(L"fw");
    c.fill(module);
    // The address generator is what sets the two runs apart here, together with the data fill
    // options in the configuration. The false keeps real pointer types; InOutMembersAsIntegers
    // passes true.
    std::unique_ptr<CFwHeaderGenerator> generator(dataFill ? new CFwHeaderGenerator(false, new tiny::CTinyAddressGen())
                                                           : new CFwHeaderGenerator());
    // A failed ASSERT leaves only this function, so the calling loop still goes on to the
    // remaining cases.
    ASSERT_TRUE(generator->LoadConfigFile(dir("config.xml")));
    ASSERT_TRUE(generator->GenerateHeaders(module, dir("fw.h")));
    const std::string text = dir.Read("fw.h");
    // The expected lines describe the plain header. With data fill only the layout check and the
    // two compilers judge it.
    if (!dataFill) {
        for (const std::string& expected : c.texts)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
        for (const std::string& name : c.absent)
            EXPECT_EQ(text.find(name), std::string::npos) << name << "\n---\n" << text;
    }
    ExpectNotLaidOut(module);
    // The header is compiled alone, which shows that it needs no other include before it. The -x c
    // makes gcc read the .h file as ordinary C source. No offsets are checked here, as long and
    // pointers may be wider on the host.
    const auto [gccRc, gccOutput] = RunTool("gcc -fsyntax-only -Werror -x c " + Quote(dir.path() / "fw.h"));
    EXPECT_EQ(gccRc, 0) << gccOutput << text;
    const std::string checks = LayoutAssertions(c, "fw.h");
    dir.Write("check.c", checks);
    // Static assertions are evaluated even with -fsyntax-only, so nothing is linked or run. The
    // target makes long and pointers 4 bytes, and -ffreestanding fits a target without a C
    // library; stddef.h comes with the compiler.
    const auto [rc, output] = RunTool("clang --target=armv7a-none-eabi -ffreestanding -fsyntax-only -Werror " +
                                      Quote(dir.path() / "check.c"));
    EXPECT_EQ(rc, 0) << output << checks << text;
}

TEST(FwHeaderLayout, EveryMemberKindLiesWhereThePlcPutsIt)
{
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        // Both runs start from a new folder and a new module, so nothing carries over. The traces
        // put the case label and the mode into each failure message.
        for (bool dataFill : {false, true}) {
            SCOPED_TRACE(dataFill ? "data fill" : "no data fill");
            CheckCase(c, dataFill);
        }
    }
}

// With pointers written as integers an in-out member is the integer of an address, named in its comment.
TEST(FwHeaderLayout, InOutMembersAsIntegers)
{
    TempFolder dir;
    CPlcModule module(L"fw");
    Block(module, L"Swap", {{PLCVARLIST_INOUT, Var(L"a", L"INT")}, {PLCVARLIST_INOUT, Var(L"b", L"REAL", 2)}});
    // No configuration file is loaded, so all other options keep their defaults, and without an
    // address generator there is no data fill.
    CFwHeaderGenerator generator(true, nullptr);
    ASSERT_TRUE(generator.GenerateHeaders(module, dir("fw.h")));
    const std::string text = dir.Read("fw.h");
    // The array b of 2 REAL is one unsigned long without brackets, since the member holds a single
    // address; the comment names the element type.
    EXPECT_NE(text.find("\t\tunsigned long a;\t/* (INT *) */\n\t\tunsigned long b;\t/* (REAL *) */\n"),
              std::string::npos)
        << text;
    // Only the syntax is checked here; offsets are left to the cases above.
    const auto [rc, output] = RunTool("gcc -fsyntax-only -Werror -x c " + Quote(dir.path() / "fw.h"));
    EXPECT_EQ(rc, 0) << output << text;
}

} // namespace
