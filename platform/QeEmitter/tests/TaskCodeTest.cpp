// Task entries and the relocation table, the code buffer judged by tools/code_buffer.py (written from
// CODEGEN.md).
#include <gtest/gtest.h>

#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/AddressGen.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "TinyFixtures.h"

namespace {

// A located variable sits at its block's base plus its byte offset, so %ID4 is 0x40000004 and %QW2
// is 0x40000102.
constexpr unsigned long InputBlock = 0x40000000;
constexpr unsigned long OutputBlock = 0x40000100;
constexpr unsigned long FirmwareTick = 0x00800100;

CPlcVar* Located(const wchar_t* name, const wchar_t* type, const wchar_t* location)
{
    auto* var = new CPlcVar(name, type);
    CLocVar loc;
    EXPECT_TRUE(loc.FromString(location)) << location;
    var->SetLocation(loc);
    return var;
}

// Inputs, an output and three programs in the tasks "Timed" (process image, P1 and P2), "Background" (P3)
// and one the target keeps to itself (id 0xFFFF).
struct TaskModule : tinytest::TinyRig {
    CPlcModule module{L"tasks"};

    // Order matters here: the variables and programs must be in the module before CompileIl, and
    // the target info and both data blocks in the image before Bind passes them on.
    TaskModule()
    {
        for (CPlcVar* v : {Located(L"in1", L"INT", L"%IW0"), Located(L"in2", L"DINT", L"%ID4"),
                           Located(L"out1", L"INT", L"%QW2"), new CPlcVar(L"total", L"DINT")})
            module.GetGlobalVars().AddVar(v);
        // P1 must stay a plain load and store, because the first test reads its operands at P1 and
        // P1 + 6. P2 holds the one access to in2, where LinkingCodeGen hooks in.
        const wchar_t* bodies[3] = {L"\tLD\tin1\n\tST\tout1\n", L"\tLD\tin2\n\tST\ttotal\n",
                                    L"\tLD\ttotal\n\tADD\t1\n\tST\ttotal\n"};
        for (int i = 0; i < 3; ++i) {
            auto* program = new CPlcProgram(fmt::sprintf(L"P%d", i + 1));
            program->SetSourceText(bodies[i]);
            module.AddObject(program);
        }
        tinytest::CompileIl(module);
        auto* timed = new CPlcTask(L"Timed", 1);
        timed->SetPrograms({L"P1", L"P2"});
        // Makes P1 and P2 work on copies of the located variables, so the task needs code that
        // copies them in and out; the link test switches this off.
        timed->SetProcessImage(1);
        timed->SetPeriod(10000);
        auto* background = new CPlcTask(L"Background", 2);
        background->SetPrograms({L"P3"});
        auto* hidden = new CPlcTask(L"Hidden", 0xFFFF);
        hidden->SetPrograms({L"P3"});
        for (CPlcTask* t : {timed, background, hidden})
            module.GetTasks().AddTail(t);

        _TARGETADDRS_EX info = image.GetTargetInfo();
        info.t.targId = CImgFile::TF_EXTENDED_HEADER | CImgFile::TF_EXTENDED_TASKS | CImgFile::TF_POU_CONTROL_BLOCKS;
        info.e.addrFunctionTable = 0x00800000;
        image.SetTargetInfo(info);
        image.AddDataBlockRec(_DATABLOCKREC_EXT{1, DBKIND_INPUT, 0, InputBlock, 16, 1, DBACCESS_READ, 0});
        image.AddDataBlockRec(_DATABLOCKREC_EXT{1, DBKIND_OUTPUT, 0, OutputBlock, 8, 1, DBACCESS_WRITE, 0});
        // The base constructor has already bound the image, but before it had any data blocks or
        // these target flags, so it is handed over again.
        Bind();
        _PLCIEC_FCNREC tick{};
        std::strcpy(tick.name, "FW_TICK");
        tick.address = FirmwareTick;
        addressGen.AddFunctionRec(tick);
    }
    const CPlcCompiledTask& Compiled(const wchar_t* name) { return module.FindTask(name)->GetCompiled(); }
};

// The absolute address a tiny "ld.W"/"st.W" at the address works on.
std::uint32_t OperandAt(const CAddressGen& gen, unsigned long address)
{
    // Six bytes make up the instruction: opcode, operand mode and a four-byte address with the low
    // byte first. Address bytes 04 00 00 40 give 0x40000004.
    unsigned char bytes[6] = {};
    EXPECT_TRUE(gen.ReadCode(address, bytes, 6));
    EXPECT_EQ(bytes[1], 0) << "absolute operand";
    // The top byte is widened before its shift, since as a plain int a value of 0x80 or more would
    // be moved into the sign bit.
    return std::uint32_t(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | std::uint32_t(bytes[5]) << 24);
}

// Writes the module's code buffer to a file, has the Python reader decode it and returns what that
// printed. The folder object lives until the return, so the file is there while the command runs.
std::string DumpAndRead(const CPlcModule& module, bool bigEndian, const std::string& arguments)
{
    TempFolder folder;
    const CPlcCodeBuffer* code = module.GetMainCodeBuffer(false);
    EXPECT_NE(code, nullptr);
    folder.Write("code.bin", std::string(code->bytes.begin(), code->bytes.end()));
    int status = 0;
    const std::string output =
        RunCommand(Python() + " " + std::string(QE_TEST_DATA) + "/../tools/code_buffer.py " +
                       (folder.path() / "code.bin").string() + fmt::format(" --load {:#x}", code->loadAddress) +
                       (bigEndian ? " --big-endian " : " ") + arguments + " 2>&1",
                   status);
    EXPECT_EQ(status, 0) << output;
    return output;
}

} // namespace

// Generates code for the whole fixture and then checks the bytes themselves: the cycle of Timed,
// the operands of P1, the copy code for inputs and outputs, and the task records.
TEST(TaskCode, TasksCallTheirProgramsAndCopyTheirImages)
{
    TaskModule app;
    tiny::CTinyCodeGen generator(&app.module, &app.addressGen, &app.image);
    generator.SetErrorManager(&app.errors);
    CCompilerOptions options;
    options.SetGenerateListing(true);
    ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(app.errors);

    // Offsets in the record count from the start of the code area, 0x1000, which is added before
    // each read.
    const CPlcCompiledTask& timed = app.Compiled(L"Timed");
    // The cycle calls P1, then P2, and returns.
    unsigned long at = 0x1000 + timed.offTask;
    for (const wchar_t* program : {L"P1", L"P2"}) {
        // A call is the opcode and a signed 16-bit distance, low byte first, counted from the end
        // of the three bytes. From 0x1040 to 0x1000 the distance is 0x1000 - 0x1043 = -0x43,
        // stored as BD FF.
        unsigned char call[3] = {};
        ASSERT_TRUE(app.addressGen.ReadCode(at, call, 3));
        EXPECT_EQ(call[0], 0xA0);
        EXPECT_EQ(long(at + 3 + std::int16_t(call[1] | call[2] << 8)), generator.GetPOUAddress(program)) << program;
        at += 3;
    }
    unsigned char ret = 0;
    ASSERT_TRUE(app.addressGen.ReadCode(at, &ret, 1));
    EXPECT_EQ(ret, 0xA1);

    // P1 reads in1 and writes out1 through the task image; the image blocks copy with the widths.
    const unsigned long p1 = static_cast<unsigned long>(generator.GetPOUAddress(L"P1"));
    const std::uint32_t in1Image = OperandAt(app.addressGen, p1);
    const std::uint32_t out1Image = OperandAt(app.addressGen, p1 + 6);
    EXPECT_GE(in1Image, 0x20000000u);
    EXPECT_GE(out1Image, 0x20000000u);
    // Input code is a load from the block and a store to the image for each variable, 12 bytes a
    // pair, so in2 starts at inp + 12. Output code runs the other way, image first and block
    // second.
    const unsigned long inp = 0x1000 + timed.offInp, out = 0x1000 + timed.offOut;
    unsigned char op[2] = {};
    ASSERT_TRUE(app.addressGen.ReadCode(inp, op, 1));
    EXPECT_EQ(op[0], 0x11); // ld.2
    EXPECT_EQ(OperandAt(app.addressGen, inp), InputBlock);
    EXPECT_EQ(OperandAt(app.addressGen, inp + 6), in1Image);
    ASSERT_TRUE(app.addressGen.ReadCode(inp + 12, op, 1));
    EXPECT_EQ(op[0], 0x12); // ld.4 of in2
    EXPECT_EQ(OperandAt(app.addressGen, inp + 12), InputBlock + 4);
    EXPECT_EQ(OperandAt(app.addressGen, out), out1Image);
    EXPECT_EQ(OperandAt(app.addressGen, out + 6), OutputBlock + 2);
    // After generation the located variables are back at their own addresses.
    EXPECT_EQ(static_cast<CPlcVar*>(app.module.GetGlobalVars().FindEl(L"in1"))->GetAddr().GetAbsoluteAddress(),
              InputBlock);

    EXPECT_EQ(timed.exePeriod, 10000u);
    EXPECT_EQ(timed.numPOUs, 2);
    EXPECT_EQ(timed.adrLine, 0u);
    EXPECT_NE(timed.offInit, 0u);
    const CPlcCompiledTask& background = app.Compiled(L"Background");
    // Background has no process image and so no copy code, which offset 0 stands for.
    EXPECT_EQ(background.offInp, 0u);
    EXPECT_EQ(background.offOut, 0u);
    EXPECT_EQ(background.numPOUs, 1);
    // The record of the task with id 0xFFFF must stay as constructed: the generator compiles
    // nothing into it.
    EXPECT_EQ(app.Compiled(L"Hidden"), CPlcCompiledTask());

    // An outside reader finds the name and the program table in the code buffer.
    const std::string output = DumpAndRead(
        app.module, false, fmt::format("--name {:#x} --table {:#x} 2", timed.adrProgName, timed.pouControlBlock));
    EXPECT_EQ(output, fmt::format("name Timed\ntable 0x{:08X} 0x{:08X}\n", generator.GetPOUAddress(L"P1"),
                                  generator.GetPOUAddress(L"P2")));
}

TEST(TaskCode, ProgramMissingFromTheModule)
{
    TaskModule app;
    app.module.FindTask(L"Background")->SetPrograms({L"NOWHERE"});
    tiny::CTinyCodeGen generator(&app.module, &app.addressGen, &app.image);
    generator.SetErrorManager(&app.errors);
    EXPECT_FALSE(generator.GenerateCode(CCompilerOptions()));
    // CompileIl reports to a list of its own, so the first record here comes from the generator.
    // GoTop rewinds the list before it is read.
    app.errors.GoTop();
    PLCERRREC* rec = app.errors.GetNext();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->number, CODEGEN_ERR_UNKNOWN_ROUTINE);
}

namespace {

// Hands over links like a processor with literal pools: a data-block link for every located operand (the
// address word of the tiny instruction) and a function link for the firmware's tick in every program.
class LinkingCodeGen : public tiny::CTinyCodeGen {
public:
    using tiny::CTinyCodeGen::CTinyCodeGen;

    // Only P2 gets the function link; other POUs, and calls with no current POU, go to the base
    // class. In P2 the load of the tick's address takes the place of the base's opening code.
    bool InitProgram(unsigned long address, long save, int type, bool frame) override
    {
        if (GetCurrentPOU() == nullptr || GetCurrentPOU()->GetName() != L"P2")
            return CTinyCodeGen::InitProgram(address, save, type, frame);
        GetAssembler()->SetAddr(address);
        const long tick = GetAddressGen()->GetTargetFunction(L"FW_TICK");
        if (GetAssembler()->Assemble(L"ldi #%ld", tick) <= 0)
            return false;
        auto* link = new FUNC_LINK_INFO{};
        std::strcpy(link->name, "FW_TICK");
        // Counted from the start of the code area and one byte past the opcode, so it points at
        // the immediate: with P2 at 0x1010 the position is 0x11.
        link->position = std::int32_t(address + 1 - GetAddressGen()->GetCodeAreaAddress());
        AddFunctionLink(link);
        return GetAsmCode(address, L"", nullptr, L"");
    }
    // Notes the link for in2 and then lets the base class emit the instruction as usual.
    bool GenerateInstruction(CPlcInstr* instr) override
    {
        CPlcVar* var = instr->GetNumOperands() == 1 ? instr->GetOperand(0)->GetBaseVar() : nullptr;
        if (var != nullptr && var->LaysOnDataBlock() && var->GetName() == L"in2") {
            const CPlcRelocation& reloc = var->GetAddr().GetRelocation();
            auto* link = new DB_LINK_INFO{};
            link->number = reloc.dataBlock;
            link->offset = std::int32_t(reloc.offset);
            link->identifier = std::uint8_t(reloc.type);
            link->size = 4;
            // The address word follows the opcode and mode bytes, hence + 2. The instruction's
            // code address must already be known here, before the base class emits it.
            link->position = std::int32_t(instr->GetCodeAddress() + 2 - GetAddressGen()->GetCodeAreaAddress());
            AddDBLink(link);
        }
        return CTinyCodeGen::GenerateInstruction(instr);
    }
};

} // namespace

TEST(TaskCode, LinksFollowTheCodeInTheTargetsByteOrder)
{
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TaskModule app;
        app.module.FindTask(L"Timed")->SetProcessImage(0); // P2 reads in2 itself
        LinkingCodeGen generator(&app.module, &app.addressGen, &app.image);
        generator.SetErrorManager(&app.errors);
        CCompilerOptions options;
        options.SetBigEndianCode(bigEndian);
        ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(app.errors);

        const CPlcCodeBuffer* code = app.module.GetMainCodeBuffer(false);
        ASSERT_NE(code->relocTableOffset, 0u);
        EXPECT_EQ(code->relocTableOffset % 4, 0u);
        // One link of each kind makes a table of 108 bytes, and it is the last thing in the
        // buffer.
        EXPECT_EQ(code->GetSize(), code->relocTableOffset + 48 + 20 + 40);
        ASSERT_EQ(app.addressGen.GetDBLinks().size(), 1u);
        ASSERT_EQ(app.addressGen.GetFunctionLinks().size(), 1u);
        const DB_LINK_INFO& db = *app.addressGen.GetDBLinks()[0];
        const FUNC_LINK_INFO& fn = *app.addressGen.GetFunctionLinks()[0];
        // The positions point at the words holding the addresses.
        auto word = [&](std::int32_t position) {
            // Positions index the buffer directly. The operand is read low byte first in both
            // runs, because the tiny instructions keep that order whatever bigEndian says; the
            // flag is passed on to the reader for the table.
            const std::uint8_t* b = code->bytes.data() + position;
            return std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24);
        };
        EXPECT_EQ(word(db.position), InputBlock + 4);
        EXPECT_EQ(word(fn.position), FirmwareTick);

        const std::string output =
            DumpAndRead(app.module, bigEndian, fmt::format("--reloc {}", code->relocTableOffset));
        EXPECT_EQ(output, fmt::format("reloc links=2 memo=0 db=1 fn=1 code=0x00001000 data=0x20000000\n"
                                      "db number={} offset={} id={} size=4 reserved=0 position={}\n"
                                      "fn name=FW_TICK value=0 position={}\n",
                                      db.number, db.offset, db.identifier, db.position, fn.position));
        // The relocation listing names the same links.
        const std::wstring listing = app.addressGen.FormatRelocationTable();
        EXPECT_NE(listing.find(fmt::sprintf(L"%08X  DATABLOCK", db.position)), std::wstring::npos) << listing;
        EXPECT_NE(listing.find(fmt::sprintf(L"%08X  FUNCTION   FW_TICK", fn.position)), std::wstring::npos) << listing;
    }
}

// The fixture has located variables and a known firmware function here too, but the plain
// generator records no links, and relocTableOffset 0 tells that no table was written.
TEST(TaskCode, WithoutLinksThereIsNoTable)
{
    TaskModule app;
    tiny::CTinyCodeGen generator(&app.module, &app.addressGen, &app.image);
    generator.SetErrorManager(&app.errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions()));
    EXPECT_EQ(app.module.GetMainCodeBuffer(false)->relocTableOffset, 0u);
}
