// The plug-in's firmware header generator: the export per ProcessorCode, reached by name and through the
// project manager's loader, and headers whose layout, with data fill, is the ARM address generator's.
// Outside judges: gcc reads the headers; clang, for the ARM target of each ProcessorCode, checks every
// member offset and structure size that the address generator gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMFwHeaderGenerator.h"
#include "QeBase/ProgramError.h"
#include "QeTest/ProgramErrors.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/ProcExtLoader.h"
#include "QeTest/PlcModelParts.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "os/Library.h"

namespace {

using AllocateFwHeaderGeneratorFn = CFwHeaderGenerator* (*)(int);
using AllocateAddressGenFn = CAddressGen* (*)(int);

struct Plugin {
    std::unique_ptr<qe::Library> library;
    AllocateFwHeaderGeneratorFn allocateHeader = nullptr;
    AllocateAddressGenFn allocateAddressGen = nullptr;

    Plugin()
    {
        std::wstring error;
        library = qe::Library::Load(L"QeArmBackend.dll", &error);
        if (!library)
            return;
        allocateHeader =
            reinterpret_cast<AllocateFwHeaderGeneratorFn>(library->GetProcAddress("AllocateFwHeaderGenerator"));
        allocateAddressGen = reinterpret_cast<AllocateAddressGenFn>(library->GetProcAddress("AllocateAddressGen"));
    }
};

std::string Quote(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// One structure per ARM layout rule the header has to keep, and a firmware block's frame.
void FillModule(CPlcModule& module)
{
    // A structure takes a multiple of 4 bytes: 4 for two BYTEs (C: 2), and aligns like its widest member.
    CPlcStruct* bytes = Struct(module, L"Bytes", {Var(L"a", L"BYTE"), Var(L"b", L"BYTE")});
    // 2- and 4-byte members on their natural boundaries; 25 bytes of members take 28.
    Struct(module, L"Gaps",
           {Var(L"flag", L"BYTE"), Var(L"count", L"DINT"), Var(L"level", L"INT"), Var(L"samples", L"REAL", 3),
            Var(L"last", L"BOOL")});
    Struct(module, L"Halves",
           {Var(L"s", L"SINT"), Var(L"i", L"INT"), Var(L"w", L"WORD", 3), Var(L"u", L"UDINT"), Var(L"t", L"USINT")});
    // 8-byte members are aligned to 4 only (C: to 8).
    CPlcStruct* wide = Struct(module, L"Wide",
                              {Var(L"a", L"DINT"), Var(L"b", L"LREAL"), Var(L"c", L"BYTE"), Var(L"d", L"LINT"),
                               Var(L"e", L"UINT"), Var(L"f", L"ULINT", 2)});
    // Structures inside structures: at byte boundaries when made of bytes, arrays of them at the PLC's stride.
    Struct(module, L"Nested",
           {Var(L"c", L"BYTE"), Var(L"inner", L"Bytes", 0, bytes), Var(L"pair", L"Bytes", 2, bytes),
            Var(L"wide", L"Wide", 0, wide), Var(L"tail", L"INT")});
    // Strings take their capacity and terminator, byte-aligned; enumeration values take 2 bytes. Members
    // that name their type only are found in the module.
    auto* mode = new CPlcEnum(L"Mode");
    mode->AddElement(L"IDLE", 0);
    mode->AddElement(L"RUN", 1);
    module.AddObject(mode);
    CPlcStruct* mixed = Struct(module, L"Mixed",
                               {Var(L"c", L"BYTE"), Var(L"name", L"STRING(10)"), Var(L"id", L"DINT"),
                                Var(L"mode", L"Mode"), Var(L"level", L"INT"), Var(L"modes", L"Mode", 3, mode),
                                Var(L"tags", L"STRING(4)", 2), Var(L"inner", L"Bytes"), Var(L"last", L"BYTE")});

    auto* drive = new CPlcFunctionBlock(L"Drive", TYSRC_EMBEDDED);
    drive->AddVariable(Var(L"state", L"SINT"), PLCVARLIST_LOCAL);
    drive->AddVariable(Var(L"ratio", L"LREAL"), PLCVARLIST_LOCAL);
    drive->AddVariable(Var(L"enable", L"BOOL"), PLCVARLIST_INPUT);
    drive->AddVariable(Var(L"target", L"LREAL"), PLCVARLIST_INPUT);
    drive->AddVariable(Var(L"points", L"Bytes", 3, bytes), PLCVARLIST_INPUT);
    drive->AddVariable(Var(L"done", L"BOOL"), PLCVARLIST_OUTPUT);
    drive->AddVariable(Var(L"position", L"DINT"), PLCVARLIST_OUTPUT);
    // Temporaries live in the stack frame, in-out parameters are addresses.
    drive->AddVariable(Var(L"scratch", L"DINT"), PLCVARLIST_TEMP);
    drive->AddVariable(Var(L"buffer", L"STRING(20)"), PLCVARLIST_TEMP);
    drive->AddVariable(Var(L"label", L"STRING(7)"), PLCVARLIST_INPUT);
    drive->AddVariable(Var(L"mode", L"Mode"), PLCVARLIST_OUTPUT);
    drive->AddVariable(Var(L"count", L"INT"), PLCVARLIST_INOUT);
    drive->AddVariable(Var(L"mixed", L"Mixed", 0, mixed), PLCVARLIST_INOUT);
    drive->AddVariable(Var(L"limits", L"LREAL", 2), PLCVARLIST_INOUT);
    module.AddObject(drive);
    auto* scale = new CPlcFunction(L"Scale", TYSRC_EMBEDDED);
    scale->SetReturnType(L"LREAL");
    scale->AddVariable(Var(L"value", L"REAL"), PLCVARLIST_INPUT);
    scale->AddVariable(Var(L"factor", L"LREAL"), PLCVARLIST_INPUT);
    module.AddObject(scale);
}

// Data fill on and the C types of the 64-bit IEC types.
constexpr const char* kDataFillConfig =
    "<IEC_Embedded><fwHeaderGen><options><datafill active=\"yes\"/>"
    "<printoffs active=\"yes\"/></options><types><type iec=\"LREAL\" c=\"double\"/>"
    "<type iec=\"LINT\" c=\"long long\"/><type iec=\"ULINT\" c=\"unsigned long long\"/></types>"
    "</fwHeaderGen></IEC_Embedded>";

std::string Upper(const std::wstring& text)
{
    std::string upper = WideToUtf8String(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return upper;
}

// Every member offset and size and every structure size of the module as the address generator lays them
// out, as C assertions over the header (structures under the default prefix).
std::string LayoutAssertions(CPlcModule& module, CAddressGen& layout, const std::string& header)
{
    layout.SetModule(&module);
    std::ostringstream checks;
    checks << "#include <stddef.h>\n#include \"" << header << "\"\n";
    const auto member = [&](const std::string& type, const std::string& owner, const CPlcVar& var, long offset) {
        const std::string name = WideToUtf8String(var.GetName());
        const long size = var.GetClass() == VARCLASS_INOUT ? 4 : layout.NumBytes(&var);
        checks << "_Static_assert(offsetof(" << type << ", " << name << ") == " << offset << ", \"" << owner << "."
               << name << "\");\n";
        checks << "_Static_assert(sizeof(((" << type << " *)0)->" << name << ") == " << size << ", \"sizeof " << owner
               << "." << name << "\");\n";
    };
    for (CPlcObject* object : module.GetStructs()) {
        std::unique_ptr<CPlcStruct> copy(static_cast<CPlcStruct*>(object->CreateCopy()));
        if (!layout.StructAllocation(copy.get()))
            return "#error cannot lay out " + WideToUtf8String(object->GetName()) + "\n";
        const std::string name = WideToUtf8String(copy->GetName());
        const std::string type = "STRU_" + Upper(copy->GetName());
        for (std::size_t i = 0; i < copy->GetMemberCount(); ++i)
            member(type, name, *copy->GetMember(i), copy->GetMemberOffset(i));
        checks << "_Static_assert(sizeof(" << type << ") == " << copy->GetSize() << ", \"sizeof " << name << "\");\n";
    }
    for (CPlcObject* object : module.GetFunctionBlocks()) {
        std::unique_ptr<CPlcFunctionBlock> frame(static_cast<CPlcFunctionBlock*>(object->CreateCopy()));
        frame->ResetAllocation();
        if (!layout.FunctionBlockAllocation(frame.get()))
            return "#error cannot lay out " + WideToUtf8String(object->GetName()) + "\n";
        const std::string name = WideToUtf8String(frame->GetName());
        for (PlcVarListKind kind : {PLCVARLIST_LOCAL, PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT})
            for (CPlcObject* var : frame->GetVarList(kind))
                member("FB_" + Upper(frame->GetName()), name, *static_cast<CPlcVar*>(var),
                       static_cast<CPlcVar*>(var)->GetAddr().GetOffset());
    }
    return checks.str();
}

// The clang target of each ProcessorCode.
const char* ClangTarget(int code)
{
    switch (code) {
    case 7:
        return "--target=thumbv7m-none-eabi";
    case 10:
        return "--target=armv7a-none-eabihf -mfpu=vfpv3-d16";
    default:
        return "--target=armv7a-none-eabi";
    }
}

} // namespace

// The export, found by its plain name, and the project manager's loader, which passes each processor
// element's init number: an ARM header generator whose address generator is the core's.
TEST(FwHeader, ExportAnswersTheArmGeneratorOfEachCore)
{
    Plugin plugin;
    ASSERT_TRUE(plugin.library);
    ASSERT_NE(plugin.allocateHeader, nullptr);
    TempFolder dir;
    dir.Write("DRExtConfig.xml", "<DravonixConfiguration version=\"1\"><ProcExt>"
                                 "<processor name=\"ARM32\" dll=\"QeArmBackend.dll\" init=\"0\"/>"
                                 "<processor name=\"THUMB2\" dll=\"QeArmBackend.dll\" init=\"7\"/>"
                                 "<processor name=\"ARM32_VFP\" dll=\"QeArmBackend.dll\" init=\"10\"/>"
                                 "</ProcExt></DravonixConfiguration>");
    CProcExtLoader loader(dir("DRExtConfig.xml"));
    ASSERT_TRUE(loader.IsLoaded());
    const struct {
        int code;
        const wchar_t* processor;
        bool thumb;
    } cases[] = {{0, L"ARM32", false}, {7, L"THUMB2", true}, {10, L"ARM32_VFP", false}, {17, nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProgramErrorCatcher catcher;
        std::vector<std::unique_ptr<CFwHeaderGenerator>> generators;
        generators.emplace_back(plugin.allocateHeader(c.code));
        if (c.processor)
            generators.emplace_back(loader.AllocateFwHeaderGenerator(c.processor));
        for (const auto& generator : generators) {
            ASSERT_NE(generator, nullptr);
            EXPECT_NE(dynamic_cast<CARMFwHeaderGenerator*>(generator.get()), nullptr);
            EXPECT_FALSE(generator->GetPointersAsIntegers());
            EXPECT_FALSE(generator->GetDataFill());
            EXPECT_EQ(generator->GetStructPrefix(), L"STRU_");
            ASSERT_NE(dynamic_cast<CARMAddressGen*>(generator->GetAddressGen()), nullptr);
            EXPECT_EQ(dynamic_cast<CARMThumb2AddressGen*>(generator->GetAddressGen()) != nullptr, c.thumb);
        }
        EXPECT_TRUE(catcher.texts.empty());
    }
    EXPECT_EQ(loader.AllocateFwHeaderGenerator(L"NO_SUCH_PROCESSOR"), nullptr);
}

constexpr const char* kPcsGuard = "#ifdef __ARM_PCS_VFP\n__attribute__((pcs(\"aapcs\")))\n#endif\n";

// Without data fill the ARM header is the base generator's, byte for byte, but for the calling convention
// asked of firmware functions with REAL or LREAL values; a C compiler reads it.
TEST(FwHeader, WithoutDataFillTheHeaderIsTheBaseGenerators)
{
    Plugin plugin;
    ASSERT_NE(plugin.allocateHeader, nullptr);
    TempFolder dir;
    dir.Write("types.xml", "<c><fwHeaderGen><types><type iec=\"LREAL\" c=\"double\"/><type iec=\"LINT\" "
                           "c=\"long long\"/><type iec=\"ULINT\" c=\"unsigned long long\"/></types>"
                           "</fwHeaderGen></c>");
    CPlcModule module(L"fw");
    FillModule(module);
    std::unique_ptr<CFwHeaderGenerator> arm(plugin.allocateHeader(0));
    CFwHeaderGenerator base;
    ASSERT_TRUE(arm->LoadConfigFile(dir("types.xml")));
    ASSERT_TRUE(base.LoadConfigFile(dir("types.xml")));
    ASSERT_TRUE(arm->GenerateHeaders(module, dir("fw.h")));
    const std::string text = dir.Read("fw.h");
    const auto [rc, output] = RunTool("gcc -fsyntax-only -Werror -x c " + Quote(dir.path() / "fw.h"));
    EXPECT_EQ(rc, 0) << output << text;
    // The same guard from the same file name.
    ASSERT_TRUE(base.GenerateHeaders(module, dir("fw.h")));
    std::string withoutGuard = text;
    const std::size_t guard = withoutGuard.find(std::string(kPcsGuard) + "double Scale(");
    ASSERT_NE(guard, std::string::npos) << text;
    withoutGuard.erase(guard, std::strlen(kPcsGuard));
    EXPECT_EQ(withoutGuard, dir.Read("fw.h"));
    EXPECT_EQ(text.find("pragma"), std::string::npos);
    EXPECT_EQ(text.find("fill_"), std::string::npos);
}

// The PLC passes REAL values to firmware functions in core registers, VFP or not: a firmware compiled for
// the VFP calling convention from the ARM header takes them there (llvm-objdump reads its code); from the
// base generator's header it would read s0, which the PLC code never sets.
TEST(FwHeader, FirmwareBuiltForVfpTakesRealsInCoreRegisters)
{
    Plugin plugin;
    ASSERT_NE(plugin.allocateHeader, nullptr);
    TempFolder dir;
    CPlcModule module(L"fw");
    auto* twice = new CPlcFunction(L"Twice", TYSRC_EMBEDDED);
    twice->SetReturnType(L"REAL");
    twice->AddVariable(Var(L"value", L"REAL"), PLCVARLIST_INPUT);
    module.AddObject(twice);
    auto* count = new CPlcFunction(L"Count", TYSRC_EMBEDDED);
    count->SetReturnType(L"DINT");
    count->AddVariable(Var(L"n", L"DINT"), PLCVARLIST_INPUT);
    module.AddObject(count);
    dir.Write("firmware.c", "#include \"fw.h\"\nfloat Twice( float value ) { return value + value; }\n"
                            "long Count( long n ) { return n + 1; }\n");
    // The code of Twice as llvm-objdump reads it, from the firmware compiled against the header.
    const auto twiceCode = [&](CFwHeaderGenerator& generator) {
        EXPECT_TRUE(generator.GenerateHeaders(module, dir("fw.h")));
        const auto [rc, output] = RunTool("clang --target=armv7a-none-eabihf -mfpu=vfpv3-d16 -O2 -c -o " +
                                          Quote(dir.path() / "firmware.o") + " " + Quote(dir.path() / "firmware.c"));
        EXPECT_EQ(rc, 0) << output;
        auto [dumpRc, dump] = RunTool("llvm-objdump -d --no-show-raw-insn " + Quote(dir.path() / "firmware.o"));
        EXPECT_EQ(dumpRc, 0) << dump;
        std::replace(dump.begin(), dump.end(), '\t', ' ');
        const std::size_t start = dump.find("<Twice>:");
        return start == std::string::npos ? dump : dump.substr(start, dump.find("\n\n", start) - start);
    };
    std::unique_ptr<CFwHeaderGenerator> arm(plugin.allocateHeader(10));
    const std::string code = twiceCode(*arm);
    const std::string text = dir.Read("fw.h");
    EXPECT_NE(text.find(std::string(kPcsGuard) + "float Twice( float value );"), std::string::npos) << text;
    EXPECT_NE(text.find("Count */\nlong Count( long n );"), std::string::npos) << "no guard without REAL values\n"
                                                                               << text;
    EXPECT_NE(code.find("vmov s0, r0"), std::string::npos) << code;
    EXPECT_NE(code.find("vmov r0, s0"), std::string::npos) << code;

    CFwHeaderGenerator base;
    const std::string baseCode = twiceCode(base);
    EXPECT_EQ(baseCode.find("r0"), std::string::npos) << baseCode;
}

// With data fill the C layout of every structure and of the block's frame is the ARM address generator's,
// for the clang target of each ProcessorCode: padding members, the trailing fill of structures and 8-byte
// members at 4-byte boundaries. The base generator with the same address generator misses the last two.
TEST(FwHeader, DataFillGivesTheArmLayoutOnEachTarget)
{
    Plugin plugin;
    ASSERT_NE(plugin.allocateHeader, nullptr);
    ASSERT_NE(plugin.allocateAddressGen, nullptr);
    TempFolder dir;
    dir.Write("IEC_Embedded.xml", kDataFillConfig);
    for (int code : {0, 7, 10}) {
        SCOPED_TRACE(code);
        CPlcModule module(L"fw");
        FillModule(module);
        std::unique_ptr<CFwHeaderGenerator> generator(plugin.allocateHeader(code));
        ASSERT_TRUE(generator->LoadConfigFile(dir("IEC_Embedded.xml")));
        ASSERT_TRUE(generator->GenerateHeaders(module, dir("fw.h")));
        const std::string text = dir.Read("fw.h");
        // The module keeps its members and its (empty) layout; the padding went into copies, and copies of
        // the structures that members name were laid out.
        EXPECT_EQ(static_cast<CPlcStruct*>(module.GetStructs()[0])->GetMemberCount(), 2u);
        for (CPlcObject* object : module.GetStructs())
            EXPECT_EQ(static_cast<CPlcStruct*>(object)->GetSize(), 0) << WideToUtf8String(object->GetName());
        for (CPlcObject* object : module.GetFunctionBlocks())
            EXPECT_FALSE(static_cast<CPlcFunctionBlock*>(object)->IsAllocated());

        std::unique_ptr<CAddressGen> layout(plugin.allocateAddressGen(code));
        const std::string checks = LayoutAssertions(module, *layout, "fw.h");
        dir.Write("check.c", checks);
        const auto [rc, output] = RunTool(std::string("clang ") + ClangTarget(code) +
                                          " -ffreestanding -fsyntax-only -Werror " + Quote(dir.path() / "check.c"));
        EXPECT_EQ(rc, 0) << output << checks << text;
        const auto [gccRc, gccOutput] = RunTool("gcc -fsyntax-only -Werror -x c " + Quote(dir.path() / "fw.h"));
        EXPECT_EQ(gccRc, 0) << gccOutput << text;
    }

    // The text of the ARM additions.
    const std::string text = dir.Read("fw.h");
    for (const char* expected : {
             "\t/* STRUCT: Bytes */\n#pragma pack(push, 4)\ntypedef struct _STRU_BYTES\n{\n"
             "\tunsigned char a;\t/* 0x0000 */\n\tunsigned char b;\t/* 0x0001 */\n"
             "\tunsigned char fill_2[ 2 ];\t/* 0x0002 */\n}\nSTRU_BYTES;\n\n#pragma pack(pop)\n\n",
             "\tlong a;\t/* 0x0000 */\n\tdouble b;\t/* 0x0004 */\n",
             "extern void Drive( FB_DRIVE * frame );\n#pragma pack(pop)\n\n",
             "\tSTRU_BYTES inner;\t/* 0x0001 */\n\tSTRU_BYTES pair[ 2 ];\t/* 0x0005 */\n",
             "\tchar name[ 11 ];\t/* 0x0001 */\n\tlong id;\t/* 0x000C */\n\tshort mode;\t/* 0x0010 (Mode) */\n",
             "\tchar tags[ 2 ][ 5 ];\t/* 0x001A */\n",
             "\t/* VAR_IN_OUT */\n\t\tunsigned char fill_54[2];\t/* 0x0036 */\n\t\tshort * count;\t/* 0x0038 */\n"
             "\t\tSTRU_MIXED * mixed;\t/* 0x003C */\n\t\tdouble * limits;\t/* 0x0040 */\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;

    // The fault the ARM rules mend: the base generator's header, padded by the same address generator, puts
    // the LREAL at 8 and gives the structure of two BYTEs 2 bytes.
    CPlcModule module(L"fw");
    FillModule(module);
    CFwHeaderGenerator base(false, new CARMAddressGen);
    ASSERT_TRUE(base.LoadConfigFile(dir("IEC_Embedded.xml")));
    ASSERT_TRUE(base.GenerateHeaders(module, dir("base.h")));
    CARMAddressGen layout;
    dir.Write("base.c", LayoutAssertions(module, layout, "base.h"));
    const auto [rc, output] =
        RunTool("clang --target=armv7a-none-eabi -ffreestanding -fsyntax-only " + Quote(dir.path() / "base.c"));
    EXPECT_NE(rc, 0);
    EXPECT_EQ(text.find("scratch"), std::string::npos) << text;
    EXPECT_EQ(text.find("buffer"), std::string::npos) << text;
    for (const char* broken : {"\"Wide.b\"", "\"sizeof Bytes\"", "\"Nested.pair\"", "\"Drive.ratio\""})
        EXPECT_NE(output.find(broken), std::string::npos) << broken << "\n" << output;
    EXPECT_EQ(output.find("\"Gaps.count\""), std::string::npos) << output;
}
