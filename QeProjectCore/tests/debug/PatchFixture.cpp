/*
 * Sets up, for one test, a simulated target with a connected project manager and the ARM plug-in's
 * exports, and takes it all down again. A hand-made program goes into both the listing and the
 * target's memory, so that a patch placed by source line lands on real instructions. Triggers come
 * either straight from the plug-in's allocator or through the debug manager. To run patched code,
 * the target's memory is copied into an emulator; the copy goes one way, so what the emulated code
 * writes never reaches the simulated target.
 */
#include "PatchFixture.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/debug/PatchPlacement.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/AsmInstructionData.h"

namespace patchtest {

namespace {
// One plug-in serves all three processors and init tells them apart; 0 and 7 are also the
// processor codes in Arm32Program and Thumb2Program.
const char* const kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<DravonixConfiguration version="2">
	<ProcExt>
		<processor name="ARM32" dll="QeArmBackend.dll" init="0"/>
		<processor name="THUMB2" dll="QeArmBackend.dll" init="7"/>
		<processor name="ARM32VFP" dll="QeArmBackend.dll" init="10"/>
	</ProcExt>
	<TargetExt>
		<target name="SIM" dll="QeTargetSim.dll" init="1" desc="Simulated PLC, little-endian"/>
	</TargetExt>
</DravonixConfiguration>
)";

std::string Run(const std::string& command)
{
    return RunCommand(command);
}
} // namespace

void PatchTarget::SetUp()
{
    // The setting is static, shared by all tests of the process, so the old value is kept for
    // TearDown to put back.
    caseSensitive = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(false);
    dir.Write("DRExtConfig.xml", kConfig);
    std::filesystem::create_directories(dir.path() / "tmp");
    manager = std::make_unique<TestPrjManager>(dir(), dir("tmp"));
    comm = manager->GetComm();
    debug = manager->GetDebugManager();
    engine = std::make_unique<qe::sim::CSimEngine>();
    std::string error;
    ASSERT_TRUE(engine->Load(qe::WideFromUtf8(commtest::SimulatorImage()), {}, error)) << error;
    // The registry gets a raw pointer while the fixture keeps ownership, so TearDown must take the
    // name out before the engine is destroyed.
    qe::targets::RegisterLoopEndpoint(L"plc1", engine.get());
    ASSERT_TRUE(comm->Connect(commtest::kCommString, L"SIM", L"SIMTARGET", nullptr, false));
    comm->GetTargetComm()->SetCommandTiming(300, 1);
    debug->SetComm(comm);
    manager->GetWorkspace().SetImageFile(qe::WideFromUtf8(commtest::SimulatorImage()).c_str());
    debugSymbols = std::make_unique<CDebugSymbolTable>(symbolTable);
    manager->SetDebugSymbolTableForTest(debugSymbols.get());
    // Handed over once by address: LoadProgram refills this same object, so the manager needs no
    // second call.
    debug->SetListing(&listing);

    std::wstring loadError;
    arm = qe::Library::Load(L"QeArmBackend.dll", &loadError);
    ASSERT_TRUE(arm) << qe::Utf8FromWide(loadError);
    // The signature comes from the member's declaration and nothing checks it against the plug-in;
    // a changed export must be followed in the header.
    allocate = reinterpret_cast<decltype(allocate)>(arm->GetProcAddress("AllocateRealDebugger"));
    allocateGraph = reinterpret_cast<decltype(allocateGraph)>(arm->GetProcAddress("AllocateGraphRealDebugger"));
    ASSERT_TRUE(allocate && allocateGraph);
    // The run-time's breakpoint routine, as the target tells it.
    engine->SetAnswer(1552, kBreakRoutine);
    // The project variables' values.
    ASSERT_TRUE(engine->Poke(kX, {0xD2, 0x04, 0, 0}));       // 1234
    // Least significant byte first: the word is 0x40280000, which is 2.625 in single precision.
    ASSERT_TRUE(engine->Poke(kY, {0x00, 0x00, 0x28, 0x40})); // 2.625f
}

void PatchTarget::TearDown()
{
    // Goes first, while the connection, the endpoint and the symbol table still exist.
    debug->Reset();
    // debugSymbols is declared after manager and so destroyed before it; without this the manager
    // would be left with a dangling pointer.
    manager->SetDebugSymbolTableForTest(nullptr);
    comm->Close();
    qe::targets::UnregisterLoopEndpoint(L"plc1");
    CPlcObject::SetCaseSensitivity(caseSensitive);
}

void PatchTarget::LoadProgram(const Program& program)
{
    listing.Reset();
    listing.BeginModule(L"MAIN");
    const std::uint32_t start = Entry(program) & ~1u;
    std::uint32_t address = start;
    std::vector<std::uint8_t> bytes;
    for (const Instr& i : program.code) {
        codegen::FastListingEntry entry;
        entry.line = i.line;
        entry.address = address;
        entry.typeText = i.type;
        entry.instrText = L"ADD 1";
        codegen::AsmInstructionDataList list;
        codegen::AsmInstructionData& data = list.Add(address, i.text, L"; " + std::to_wstring(i.line));
        // As the assemblers hand them over: most significant first, the reverse of memory order.
        for (auto b = i.bytes.rbegin(); b != i.bytes.rend(); ++b)
            data.AddByte(*b);
        listing.AddBlock(entry, list);
        bytes.insert(bytes.end(), i.bytes.begin(), i.bytes.end());
        address += std::uint32_t(i.bytes.size());
    }
    ASSERT_TRUE(engine->Poke(start, bytes));
}

void PatchTarget::UseProcessor(const wchar_t* name)
{
    manager->SetPlcResource(std::make_unique<CPlcResource>(L"Target", name));
}

std::unique_ptr<CRealDebug> PatchTarget::NewTrigger(int processorCode, int id)
{
    auto image = std::make_unique<CImgFile>();
    if (!image->LoadFile(qe::WideFromUtf8(commtest::SimulatorImage())))
        return nullptr;
    qe::debug::PatchArea area;
    qe::debug::DebugArea(*image, area);
    // Must be read before ApplyPlacement, which replaces the image's code area with that of the
    // slot.
    const std::uint32_t codeArea = image->GetCodeAreaAddress();
    // Slots count down from the top of the area in steps of 1024 bytes: id 0 starts at 0x007FFC00,
    // id 1 at 0x007FF800.
    qe::debug::ApplyPlacement(*image, qe::debug::PlaceTrigger(area, id), qe::debug::kTriggerBlock);
    std::unique_ptr<CRealDebug> patch(allocate(debug, image.get(), processorCode));
    if (!patch)
        return nullptr;
    // Ownership passes only here; on an earlier return the local image is destroyed after the
    // patch that was given its pointer.
    patch->AdoptImage(std::move(image));
    patch->SetID(id);
    patch->SetOrigCodeAreaAddress(codeArea);
    patch->SetComm(comm);
    unsigned long address = 0;
    std::wstring instruction, comment;
    CPlcType type;
    std::vector<std::uint8_t> bytes;
    if (!patch->GetAsmInfo(listing, 1, L"MAIN", nullptr, address, instruction, comment, type, &bytes))
        return nullptr;
    patch->SetDisplacedBytes(bytes);
    patch->SetCodePos(1, L"MAIN");
    patch->SetResultType(TYVAR_DINT);
    patch->SetTrigger(std::uint32_t(address), instruction, comment);
    return patch;
}

std::unique_ptr<CPlcVar> PatchTarget::Var(const wchar_t* name, const wchar_t* type, std::uint32_t address)
{
    auto var = std::make_unique<CPlcVar>(name, type);
    var->GetAddr().SetAbsoluteAddress(address);
    return var;
}

std::vector<std::uint8_t> PatchTarget::At(std::uint32_t address, std::uint32_t length) const
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(engine->Peek(address, length, bytes));
    return bytes;
}

std::uint32_t PatchTarget::Word(std::uint32_t address) const
{
    const std::vector<std::uint8_t> b = At(address, 4);
    // The top byte is widened before the shift, since 0x80 or more would not fit a signed int. A
    // short read gives 0, with the failure already recorded by At.
    return b.size() == 4 ? std::uint32_t(b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24) : 0;
}

std::unique_ptr<armexec::Machine> PatchTarget::EnabledTrigger(const Program& program, const wchar_t* processor,
                                                              int line, std::uint32_t in, CRealDebug*& trigger,
                                                              std::uint32_t literal)
{
    debug->Reset();
    LoadProgram(program);
    // Poked after LoadProgram, so that a literal inside the program's range is not overwritten by
    // it.
    if (literal != 0 && !engine->Poke(literal, {0x11, 0, 0, 0})) {
        ADD_FAILURE() << "no literal at 0x" << std::hex << literal;
        return nullptr;
    }
    UseProcessor(processor);
    trigger = debug->AddTrigger(line, nullptr, L"MAIN");
    if (trigger == nullptr) {
        ADD_FAILURE() << "no trigger at line " << line;
        return nullptr;
    }
    // AddVar gets a raw pointer and the trigger outlives this call, so the fixture keeps the
    // variable.
    captured.push_back(Var(L"x", L"DINT", kX));
    // No install call follows: once AddVar returns, the hook must already be in the target,
    // because the machine below copies its memory.
    if (!trigger->AddVar(captured.back().get(), L"x") || !trigger->IsInstalled()) {
        ADD_FAILURE() << "trigger not installed: message " << trigger->GetLastMessage();
        return nullptr;
    }
    auto machine = MachineOfTarget(program.exec);
    const std::uint8_t one = 1;
    // Set in the machine only; another machine made from the target starts with the target's own
    // enable byte.
    machine->Write(trigger->GetEnableAddr(), &one, 1);
    machine->SetReg(0, in);
    return machine;
}

std::unique_ptr<armexec::Machine> PatchTarget::MachineOfTarget(armexec::Core core) const
{
    auto machine = std::make_unique<armexec::Machine>(core);
    // The trace and debug areas, the data area (program and variables), the run-time's routines (the tests
    // hook the ones they expect).
    EXPECT_TRUE(machine->Map(0x007D0000, 0x30000));
    EXPECT_TRUE(machine->Map(0x01000000, 0x1000));
    // Mapped but not filled: the page from 0x1000 is there for a test's hook on the routine.
    EXPECT_TRUE(machine->Map(kBreakRoutine & ~0xFFFu, 0x1000));
    const std::pair<std::uint32_t, std::uint32_t> areas[] = {
        {0x007D0000, 0x10000}, {0x007E0000, 0x20000}, {0x01000000, 0x1000}};
    for (const auto& [base, size] : areas) {
        const std::vector<std::uint8_t> bytes = At(base, size);
        EXPECT_TRUE(machine->Write(base, bytes.data(), bytes.size()));
    }
    return machine;
}

std::vector<std::string> Disassemble(const std::vector<std::uint8_t>& code, std::uint32_t base, bool thumb)
{
    TempFolder temp;
    const std::string bin = (temp.path() / "code.bin").string();
    const std::string elf = (temp.path() / "code.elf").string();
    // The temporary stream closes the file at the end of this statement, before llvm-objcopy reads
    // it.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    // Raw bytes have no sections, and llvm-objdump -d decodes only code sections, hence the ELF
    // wrapper with .data renamed to an executable .text.
    Run("llvm-objcopy -I binary -O elf32-littlearm --rename-section=.data=.text,alloc,load,code,readonly " + bin + " " +
        elf);
    char vma[16];
    std::snprintf(vma, sizeof vma, "0x%X", base);
    // VFP decoded as such, so that any VFP instruction shows by its name.
    const std::string text = Run(std::string("llvm-objdump -d --triple=") + (thumb ? "thumbv7" : "armv7") +
                                 " --mattr=+vfp2 --adjust-vma=" + vma + " " + elf + " 2>&1");
    std::vector<std::string> out;
    // Keeps what follows the address and byte columns. Headings and error messages have no such
    // columns and are dropped, so a failed tool run shows as an empty result.
    static const std::regex row(R"(^\s*[0-9a-f]+:\s+(?:[0-9a-f]{2} )+\s*(.*)$)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            out.push_back(m[1].str());
    }
    return out;
}

} // namespace patchtest
