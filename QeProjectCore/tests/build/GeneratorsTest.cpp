// The generators beside the build: firmware C headers, the simulator's target description and forced I/O
// text. Outside judges: gcc and clang read the headers, xmllint and cmp the description files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "QeBase/Utf8.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/build/ForceIOCompiler.h"
#include "QeProjectCore/build/FwHeaderGenerator.h"
#include "QeProjectCore/build/TGSXGenerator.h"
#include "QeTest/TempFolder.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {
// Returns the raw status of std::system, where 0 means the command ran and ended with exit code 0,
// so the tests compare it with 0 and nothing else. Both output streams are discarded; a test that
// wants to show the cause of a failure has to stream the text itself.
int Shell(const std::string& command)
{
    // The redirection is appended to the command text, so in a compound command it would cover
    // just the last part. The callers here pass one simple command.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Single quotes keep a path with a space, such as "fw hdr.h", together as one shell word. The path
// itself must not contain a single quote.
std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// ---- forced I/O

TEST(ForceIOCompiler, LoadsEachValueAndStoresItIntoItsVariable)
{
    CMapStringToString forced{{L"OUT1", L"TRUE"}};
    // B is given before A, yet the text expected below loads 1 into A first: the code follows the
    // order of the keys, not the order in which the pairs were written.
    CMapStringToString two{{L"B", L"2"}, {L"A", L"1"}};
    CForceIOCompiler compiler;
    // The second map is null on purpose; its text must come out empty instead of stopping the
    // generation of the other two.
    compiler.SetValues(&forced, nullptr, &two);
    EXPECT_TRUE(compiler.GenerateILCode());
    EXPECT_EQ(compiler.GetILCode(0), L"\tLD\t\tTRUE\n\tST\t\tOUT1\n");
    EXPECT_EQ(compiler.GetILCode(1), L"");
    EXPECT_EQ(compiler.GetILCode(2), L"\tLD\t\t1\n\tST\t\tA\n\tLD\t\t2\n\tST\t\tB\n");
    EXPECT_FALSE(compiler.Compile());
    // A copy takes the maps by pointer and the texts as they are.
    CForceIOCompiler copy = compiler;
    // Only the original loses its maps and regenerates. Its text becomes empty while the copy
    // still returns the old one, which shows that the copy holds its own strings.
    compiler.SetValues(nullptr, nullptr, nullptr);
    compiler.GenerateILCode();
    EXPECT_EQ(compiler.GetILCode(0), L"");
    EXPECT_EQ(copy.GetILCode(0), L"\tLD\t\tTRUE\n\tST\t\tOUT1\n");
}

// ---- firmware headers

CPlcVar* Var(const std::wstring& name, const std::wstring& type, int elems = 0, const std::wstring& descr = {})
{
    // The variable is handed on as a raw pointer to AddMember or AddVariable; no test deletes one
    // itself.
    auto* var = new CPlcVar(name, type);
    // An element count of 0 leaves the variable a scalar, with no dimensions set at all. With 3,
    // as for samples, the header must show "float samples[ 3 ]".
    if (elems > 0)
        var->SetDims(CVarDims(elems));
    var->SetDescription(descr);
    return var;
}

// A module of every kind the header writes: a type definition, enumerations of one and two elements, a
// structure whose second member needs padding, firmware functions and blocks, and POUs of other languages.
void FillModule(CPlcModule& module)
{
    // An array behind a type name: BYTE with 16 elements has to become "typedef unsigned char
    // Buffer[ 16 ];".
    auto* alias = new CPlcTypeDef(L"Buffer");
    alias->SetType(L"BYTE");
    alias->SetDims(CVarDims(16));
    module.AddObject(alias);
    // With a single element no comma may follow the value, even though a comment comes after it.
    // Colour below covers the comma between two elements.
    auto* single = new CPlcEnum(L"Mode");
    single->AddElement(L"ONLY", 4, L"the one mode");
    module.AddObject(single);
    auto* colours = new CPlcEnum(L"Colour");
    colours->AddElement(L"RED", 0);
    colours->AddElement(L"GREEN", 7);
    module.AddObject(colours);
    // The one-byte flag in front of the DINT leaves a gap of three bytes, which the data-fill test
    // looks for by name and offset. The member count of 5 and the member names are also checked
    // there, so a change here must be carried over.
    auto* record = new CPlcStruct(L"Record");
    record->AddMember(Var(L"flag", L"BYTE"));
    record->AddMember(Var(L"count", L"DINT", 0, L"items seen"));
    record->AddMember(Var(L"level", L"INT"));
    record->AddMember(Var(L"samples", L"REAL", 3));
    record->AddMember(Var(L"last", L"BYTE"));
    module.AddObject(record);

    // Parameters of two kinds: INT becomes a plain short, while STRING is passed as char *. Tick
    // below covers the empty parameter list.
    auto* scale = new CPlcFunction(L"Scale", TYSRC_EMBEDDED);
    scale->SetReturnType(L"REAL");
    scale->AddVariable(Var(L"value", L"INT"), PLCVARLIST_INPUT);
    scale->AddVariable(Var(L"text", L"STRING"), PLCVARLIST_INPUT);
    module.AddObject(scale);
    auto* tick = new CPlcFunction(L"Tick", TYSRC_EMBEDDED);
    tick->SetReturnType(L"UDINT");
    module.AddObject(tick);
    // An IL function needs no C prototype; the header test requires that this name does not occur
    // in the text. InPlc plays the same part among the function blocks.
    module.AddObject(new CPlcFunction(L"NotFirmware", TYSRC_IL));

    // Inputs, outputs and locals together make up the frame structure FB_COUNTER, whose pointer is
    // the block's one C parameter. The layout test compares the offset of each of these four
    // variables.
    auto* counter = new CPlcFunctionBlock(L"Counter", TYSRC_EMBEDDED);
    counter->AddVariable(Var(L"enable", L"BOOL"), PLCVARLIST_INPUT);
    counter->AddVariable(Var(L"total", L"UDINT"), PLCVARLIST_OUTPUT);
    counter->AddVariable(Var(L"state", L"SINT"), PLCVARLIST_LOCAL);
    counter->AddVariable(Var(L"history", L"WORD", 4), PLCVARLIST_LOCAL);
    module.AddObject(counter);
    module.AddObject(new CPlcFunctionBlock(L"Blink", TYSRC_EMBEDDED));
    module.AddObject(new CPlcFunctionBlock(L"InPlc", TYSRC_ST));
}

// Runs with the default settings: no configuration file, no address generator and so no fill
// members. The text is compared piece by piece, then gcc parses the whole header.
TEST(FwHeaderGenerator, WritesACHeaderThatCompilers)
{
    TempFolder dir;
    CPlcModule module(L"fw");
    FillModule(module);
    CFwHeaderGenerator generator;
    // The space in the file name tests two things: the include guard must still be a valid
    // identifier, and the path has to survive the shell command at the end.
    const std::wstring path = dir("fw hdr.h");
    ASSERT_TRUE(generator.GenerateHeaders(module, path));
    const std::string text = dir.Read("fw hdr.h");
    // The guard is the file name in upper case with an underscore in front, the space and the dot
    // replaced by underscores: "fw hdr.h" gives _FW_HDR_H.
    EXPECT_NE(text.find("#ifndef _FW_HDR_H\n#define _FW_HDR_H"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n#endif\n"), std::string::npos);
    EXPECT_NE(text.find("typedef unsigned char Buffer[ 16 ];"), std::string::npos) << text;
    EXPECT_NE(text.find("typedef enum _Mode\n{\n\tONLY = 4\t/* the one mode */\n}\nMode;"), std::string::npos) << text;
    EXPECT_NE(text.find("\tRED = 0,\n\tGREEN = 7\n}\nColour;"), std::string::npos) << text;
    // Without configuration a structure's tag gets the prefix STRU_ and its name is put in upper
    // case, so Record becomes _STRU_RECORD. The description of count follows its declaration as a
    // C comment.
    EXPECT_NE(text.find("typedef struct _STRU_RECORD\n{\n\tunsigned char flag;\n\tlong count;\t/* items seen */\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tfloat samples[ 3 ];\n"), std::string::npos);
    EXPECT_NE(text.find("float Scale( short value, char * text );"), std::string::npos) << text;
    EXPECT_NE(text.find("unsigned long Tick( );"), std::string::npos) << text;
    EXPECT_EQ(text.find("NotFirmware"), std::string::npos);
    EXPECT_EQ(text.find("InPlc"), std::string::npos);
    // Local variables are part of the frame too, under a VAR comment. Note the spacing: an array
    // in a frame is written "[4]", a structure member "[ 3 ]".
    EXPECT_NE(text.find("\t/* VAR */\n\t\tchar state;\n\t\tunsigned short history[4];\n\t/* END_VAR */"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("extern void Counter( FB_COUNTER * frame );"), std::string::npos);
    // A block without variables: a bare prototype, its name in its own case.
    EXPECT_NE(text.find("extern void Blink();"), std::string::npos);
    EXPECT_EQ(text.find("FB_BLINK"), std::string::npos);
    // The option -x c makes gcc treat the .h file as a C source of its own, and -fsyntax-only
    // parses it without writing any output file.
    EXPECT_EQ(Shell("gcc -fsyntax-only -x c " + Quote(dir.path() / "fw hdr.h")), 0) << text;
}

// With data fill the C layout on the target equals the PLC layout: the test states every member's PLC
// offset as a C assertion and lets clang, with the target's 32-bit long, judge it.
TEST(FwHeaderGenerator, DataFillMakesTheCLayoutThePlcLayout)
{
    TempFolder dir;
    // The configured header text brings in stddef.h, which the offsetof checks further down depend
    // on. Its angle brackets are escaped because they stand inside XML. With upperCase="no" the
    // prefix S_ is put before the unchanged name, hence S_Record in the checks.
    dir.Write("config.xml", "<cfg><fwHeaderGen><header>#include &lt;stddef.h&gt;</header><footer>/* end */</footer>"
                            "<options><struprefix label=\"S_\" upperCase=\"no\"/><datafill active=\"yes\"/>"
                            "<printoffs active=\"yes\"/></options></fwHeaderGen></cfg>");
    CPlcModule module(L"fw");
    FillModule(module);
    CFwHeaderGenerator generator(false, new tiny::CTinyAddressGen());
    ASSERT_TRUE(generator.LoadConfigFile(dir("config.xml")));
    EXPECT_EQ(generator.GetStructPrefix(), L"S_");
    EXPECT_TRUE(generator.GetDataFill());
    EXPECT_TRUE(generator.GetTypeMap().empty()); // no "types": the built-in table stays
    ASSERT_TRUE(generator.GenerateHeaders(module, dir("fw.h")));
    std::string text = dir.Read("fw.h");
    // The flag occupies byte 0 and count starts at offset 4, so bytes 1 to 3 are filled: an array
    // of 3 at 0x0001. The offset comment comes from the printoffs option.
    EXPECT_NE(text.find("\tunsigned char fill_1[ 3 ];\t/* 0x0001 */\n"), std::string::npos) << text;
    // The module's structure keeps its members.
    auto* record = static_cast<CPlcStruct*>(module.GetStructs()[0]);
    // Fill members must not find their way into the module itself: still flag, count, level,
    // samples and last. The layout below is computed from this structure, so extra members would
    // be compared with themselves.
    EXPECT_EQ(record->GetMemberCount(), 5u);

    // The PLC layout, from the same address generator.
    tiny::CTinyAddressGen layout;
    // Allocation writes offsets into the object it is given, so it works on a copy, which the
    // unique_ptr frees.
    std::unique_ptr<CPlcStruct> laidOut(static_cast<CPlcStruct*>(record->CreateCopy()));
    ASSERT_TRUE(layout.StructAllocation(laidOut.get()));
    // Collects a small C source with one assertion per member, for example that offsetof(S_Record,
    // count) == 4. A wrong offset then becomes a compile error and nothing has to be run on the
    // target.
    std::ostringstream checks;
    checks << "#include \"fw.h\"\n";
    for (std::size_t i = 0; i < laidOut->GetMemberCount(); ++i)
        checks << "_Static_assert(offsetof(S_Record, " << WideToUtf8String(laidOut->GetMember(i)->GetName())
               << ") == " << laidOut->GetMemberOffset(i) << ", \"offset\");\n";
    auto* counter = static_cast<CPlcFunctionBlock*>(module.GetFunctionBlocks().FindEl(L"Counter"));
    std::unique_ptr<CPlcFunctionBlock> frame(static_cast<CPlcFunctionBlock*>(counter->CreateCopy()));
    ASSERT_TRUE(layout.FunctionBlockAllocation(frame.get()));
    // The order of the three lists affects just the order of the assertions, since each one looks
    // its variable up by name.
    for (PlcVarListKind kind : {PLCVARLIST_LOCAL, PLCVARLIST_INPUT, PLCVARLIST_OUTPUT})
        for (CPlcObject* var : frame->GetVarList(kind))
            checks << "_Static_assert(offsetof(FB_COUNTER, " << WideToUtf8String(var->GetName())
                   << ") == " << static_cast<CPlcVar*>(var)->GetAddr().GetOffset() << ", \"frame\");\n";
    // The header writes DINT as long, which is 8 bytes for gcc on 64-bit Linux. This assertion
    // makes sure the offsets are judged with the 4 bytes of the target.
    checks << "_Static_assert(sizeof(long) == 4, \"long\");\n";
    dir.Write("check.c", checks.str());
    // The target is bare metal without a C library; with -ffreestanding clang's own stddef.h is
    // enough. The file fw.h is found because check.c lies in the same folder.
    EXPECT_EQ(Shell("clang --target=armv7a-none-eabi -ffreestanding -fsyntax-only " + Quote(dir.path() / "check.c")), 0)
        << checks.str() << text;
}

// Two failing loads go first and the good one uses the same generator, so a failed load must leave
// the object fit for another try.
TEST(FwHeaderGenerator, ConfigurationEdgeCases)
{
    TempFolder dir;
    // The letter case varies on purpose: "YES" is accepted for upperCase, "Yes" is not accepted
    // for datafill, and the type name "dint" still has to be found as DINT.
    dir.Write("types.xml", "<c><fwHeaderGen><options><struprefix label=\"T_\" upperCase=\"YES\"/>"
                           "<datafill active=\"Yes\"/></options><types><type iec=\"dint\" c=\"int32_t\"/>"
                           "<type iec=\"REAL\" c=\"f32\"/></types></fwHeaderGen></c>");
    dir.Write("broken.xml", "<c><fwHeaderGen>");
    CFwHeaderGenerator generator;
    EXPECT_FALSE(generator.LoadConfigFile(dir("missing.xml")));
    EXPECT_FALSE(generator.LoadConfigFile(dir("broken.xml")));
    ASSERT_TRUE(generator.LoadConfigFile(dir("types.xml")));
    EXPECT_TRUE(generator.GetUpperCaseStructNames());
    EXPECT_FALSE(generator.GetDataFill()); // only exactly "yes"
    EXPECT_EQ(generator.GetTypeMap().at(TYVAR_DINT), L"int32_t");
    CPlcModule module(L"fw");
    auto* record = new CPlcStruct(L"pair");
    record->AddMember(Var(L"a", L"DINT"));
    record->AddMember(Var(L"b", L"REAL"));
    module.AddObject(record);
    ASSERT_TRUE(generator.GenerateHeaders(module, dir("t.h")));
    // Prefix and upper case act together: T_ and pair give T_PAIR, with one more underscore for
    // the tag. The members carry the configured C types instead of the built-in ones.
    EXPECT_NE(dir.Read("t.h").find("typedef struct _T_PAIR\n{\n\tint32_t a;\n\tf32 b;\n}\nT_PAIR;"), std::string::npos)
        << dir.Read("t.h");
    // A header that cannot be written.
    EXPECT_FALSE(generator.GenerateHeaders(module, dir("no/such/folder/t.h")));
}

// ---- simulator target description

_PLCIEC_TASKDEF TaskDef(std::uint16_t id, const char* name, std::uint32_t flags)
{
    // Zero-initialised, so the fields not set below stay 0.
    _PLCIEC_TASKDEF def{};
    def.taskId = id;
    // For a short name strncpy fills the rest of the field with zeros; a name as long as the field
    // would be stored without a closing zero.
    std::strncpy(def.name, name, sizeof def.name);
    def.flags = flags;
    return def;
}

// Copies at most the size of the name field. A shorter name ends at the zeros of the initialised
// record, while one that fills the field has no terminator, so a reader must be bound by the field
// size.
_PLCIEC_FCNREC Function(const char* name)
{
    _PLCIEC_FCNREC record{};
    std::memcpy(record.name, name, std::min(std::strlen(name), sizeof record.name));
    return record;
}

_DATABLOCKREC_EXT Block(std::uint8_t kind, std::uint16_t id, std::uint8_t access, std::uint8_t flags)
{
    _DATABLOCKREC_EXT block{};
    block.img = kind == DBKIND_INPUT ? 1 : 0;
    block.kind = kind;
    block.id = id;
    block.numElems = 8;
    // The negative element size must reach the description file unchanged: the test expects "-2"
    // as the datasize of block 1.
    block.elemSize = -2;
    block.access = access;
    block.flags = flags;
    return block;
}

// The input for the description file; its figures come back in the queries of the TGSX test, for
// instance dimRitData as the memory size 0x400.
CImgFile Image()
{
    CImgFile image;
    image.GetTargetInfo().t.dimData = 0x1000;
    image.GetTargetInfo().t.dimDataBit = 0x20;
    image.GetTargetInfo().t.dimRitData = 0x400;
    image.GetTargetInfo().t.dimCode = 0x8000;
    // Three plain memory blocks without flags. Six blocks are added in all and the test expects 3
    // in the file, among them 60003, 1 and 9, so these three are the ones left out.
    for (std::uint16_t id : {60000, 60001, 60002})
        image.AddDataBlockRec(Block(DBKIND_MEMORY, id, DBACCESS_READWRITE, 0));
    image.AddDataBlockRec(Block(DBKIND_INPUT, 1, DBACCESS_READ, 0));
    image.AddDataBlockRec(Block(DBKIND_MEMORY, 60003, DBACCESS_READWRITE, DBFLAG_RETAINED | DBFLAG_CODE_BLOCK));
    // Access 0 is neither read nor read-write; the file must name it "unknown".
    image.AddDataBlockRec(Block(DBKIND_HANDLE, 9, 0, DBFLAG_RESET_ON_RESTART));
    // Run-time functions in any letter case are left out; the full 32-byte name has no zero byte.
    image.SetFunctionRecs({Function("sqrt"), Function("Concat"), Function("_do_mod"), Function("MyFw"),
                           Function("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")});
    // Init and Fast carry the flag for a programmable period, which gives the two
    // programmableTaskTime attributes the test counts.
    image.SetTaskRecs({TaskDef(5, "Boot", 0), TaskDef(6, "Init", TASKDEF_PERIOD_PROGRAMMABLE),
                       TaskDef(1, "Fast", TASKDEF_PERIOD_PROGRAMMABLE)});
    return image;
}

CPlcTask* Task(const wchar_t* name, std::uint16_t id, std::uint32_t period)
{
    auto* task = new CPlcTask(name, id);
    task->SetPeriod(period);
    return task;
}

// Every query's value in one run of xmllint: concat() of the queries, split at a separator none of the
// values holds.
void ExpectValues(const std::string& file, const std::vector<std::pair<std::string, std::string>>& checks)
{
    // Two checks a and b give the query concat(a, "~", b). XPath's concat needs at least two
    // arguments, so a call must bring two checks or more.
    std::string query = "concat(";
    for (std::size_t i = 0; i < checks.size(); ++i)
        query += (i ? ", \"~\", " : "") + checks[i].first;
    query += ")";
    // The query stands in single quotes for the shell, so the XPath strings inside it have to use
    // double quotes. The file name arrives already quoted.
    const std::string command = "xmllint --xpath '" + query + "' " + file + " 2>/dev/null";
    std::string output;
    // If the pipe cannot be opened, output stays empty and splits into one empty value, so the
    // size check below fails instead of the comparison passing unnoticed.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    // xmllint ends its answer with a line break, which would otherwise stick to the last value.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    std::vector<std::string> values;
    // For "a~b" the first round takes "a" and continues at 2; the second finds no separator, and
    // substr cuts the oversized length at the end of the string. Empty values between two
    // separators are kept, so positions still match the checks.
    for (std::size_t start = 0;;) {
        const std::size_t end = output.find('~', start);
        values.push_back(output.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Must stop the function here: the loop below indexes values by the number of checks.
    ASSERT_EQ(values.size(), checks.size()) << output;
    for (std::size_t i = 0; i < checks.size(); ++i)
        EXPECT_EQ(values[i], checks[i].second) << checks[i].first;
}

// Generates the file, then changes both the file and the project and generates again over it. The
// second run has to take over the project's changes and yet keep the user's edits; the last part
// covers runs that must fail without touching the file.
TEST(TGSXGenerator, NewFileThenUpdateKeepsWhatTheUserSet)
{
    TempFolder dir;
    CImgFile image = Image();
    CPlcResource resource(L"Cpu", L"Arm");
    // Names decide before periods: IO with 2 and BCKG with 100 are not cyclic. The comparison is
    // case-sensitive, so "boot" with period 0 counts as an init task, unlike "Boot".
    for (CPlcTask* task : {Task(L"Boot", 5, 0), Task(L"Init", 6, 0), Task(L"Fast", 1, 10), Task(L"IO", 0, 2),
                           Task(L"BCKG", 7, 100), Task(L"boot", 8, 0)})
        resource.GetTaskList().AddTail(task);
    CTGSXGenerator generator;
    std::wstring log;
    const std::wstring path = dir("sim.tgsx");
    ASSERT_TRUE(generator.Generate(path.c_str(), L"ArmCortex", &image, &resource, log));
    EXPECT_EQ(log, L"Task Boot type:boot\nTask Init type:init\nTask Fast type:cyclic\nTask IO type:io\n"
                   L"Task BCKG type:background\nTask boot type:init\n");
    const std::string file = Quote(dir.path() / "sim.tgsx");
    EXPECT_EQ(Shell("xmllint --noout " + file), 0);
    // Two of the five functions remain, since sqrt, Concat and _do_mod belong to the run-time. The
    // second one must show exactly its 32 characters, with nothing read from beyond the name
    // field.
    ExpectValues(file, {
                           {"string(/tgsx/target/@descr)", "ArmCortex"},
                           {"string(//memory/dataret/@size)", "0x400"},
                           {"count(//datablocks/db)", "3"},
                           {"string(//db[@id=60003]/@retain)", "yes"},
                           {"string(//db[@id=60003]/@codeBlock)", "yes"},
                           {"string(//db[@id=9]/@type)", "handle"},
                           {"string(//db[@id=9]/@access)", "unknown"},
                           {"string(//db[@id=1]/@datasize)", "-2"},
                           {"count(//PLCTargetFunctions/func)", "2"},
                           {"string(//PLCTargetFunctions/func[2])", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
                           {"count(//task[@programmableTaskTime])", "2"},
                           {"count(//plugins/comment())", "4"},
                       });

    // The user switches the execution off; the project moves Fast to 20 ms and adds a task.
    std::string text = dir.Read("sim.tgsx");
    const std::string on = "<execution active=\"1\"";
    // Needed before the replacement, because replace with the position npos would throw.
    ASSERT_NE(text.find(on), std::string::npos);
    text.replace(text.find(on), on.size(), "<execution active=\"0\"");
    dir.Write("sim.tgsx", text);
    static_cast<CPlcTask*>(resource.GetTaskList().FindEl(L"Fast"))->SetPeriod(20);
    resource.GetTaskList().AddTail(Task(L"Slow", 3, 500));
    // Without task records no task is programmable any more, so the two attributes from the first
    // run must disappear.
    image.SetTaskRecs({});
    log.clear();
    // The other target name must not replace the one in the file, whose id stays ArmCortex. The
    // log names just Slow, as the other tasks are in the file already.
    ASSERT_TRUE(generator.Generate(path.c_str(), L"Other", &image, &resource, log));
    EXPECT_EQ(log, L"Task Slow type:cyclic\n");
    EXPECT_EQ(Shell("xmllint --noout " + file), 0);
    ExpectValues(file, {
                           {"string(//execution/@active)", "0"},
                           {"string(/tgsx/target/@id)", "ArmCortex"},
                           {"string(//task[@id=1]/@period)", "20"},
                           {"count(//task[@programmableTaskTime])", "0"},
                           {"count(//datablocks/db)", "3"},
                       });

    // A resource with Draw and Refresh asks for the runtime of area 1, which the file lacks.
    resource.GetTaskList().AddTail(Task(L"Draw", 10, 50));
    resource.GetTaskList().AddTail(Task(L"Refresh", 11, 50));
    // Taken right before the failing run, so that cmp can prove the file is unchanged byte by
    // byte.
    std::filesystem::copy_file(dir.path() / "sim.tgsx", dir.path() / "before.tgsx");
    EXPECT_FALSE(generator.Generate(path.c_str(), L"ArmCortex", &image, &resource, log));
    EXPECT_EQ(Shell("cmp " + file + " " + Quote(dir.path() / "before.tgsx")), 0);
    // A file that does not load is left alone too.
    dir.Write("broken.tgsx", "<tgsx>");
    const std::wstring broken = dir("broken.tgsx");
    EXPECT_FALSE(generator.Generate(broken.c_str(), L"ArmCortex", &image, &resource, log));
    EXPECT_EQ(dir.Read("broken.tgsx"), "<tgsx>");
}
} // namespace
