// Trigger and breakpoint patches of the ARM plug-in compiled into their slots on the simulated target, their
// code judged by llvm-objdump and run with the target's memory in the unicorn harness; the counters, the
// data block's words and the debug manager's placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "PatchFixture.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace patchtest {
namespace {

constexpr std::uint32_t SlotOf(int id)
{
    return 0x00800000 - std::uint32_t(id + 1) * 1024;
}
constexpr std::uint32_t BlockWord(int id, int word)
{
    return SlotOf(id) + 896 + 4 * std::uint32_t(word);
}

class RecordingMessages : public CMsgWindow {
public:
    void ShowText(const std::wstring& text, unsigned flags) override { shown.emplace_back(text, flags); }
    std::vector<std::pair<std::wstring, unsigned>> shown;
};

const wchar_t* const kGoldenTrigger3 = L"\n\t(* Codice eseguito alla prima compilazione *)\n\n"
                                       L"\tLD\t\t%MB9990.29\n\tLD\t\t%MD9990.30\n\tLD\t\t%MD9990.31\n"
                                       L"\tLD\t\t%MD9990.28\n\tADD\t\t1\n\tST\t\t%MD9990.28\n"
                                       L"\n\t(* Segmento di copiatura variabili *)\n\n"
                                       L"\tLD\t\tx\n\tST\t\t%MD9990.0\nendofpatch_3:\n";

TEST(TriggerPatchText, BreakpointNamesAndFiles)
{
    const bool cased = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(false);
    CImgFile image;
    CRealDebug breakpoint(CRealDebug::Breakpoint, nullptr, &image);
    breakpoint.SetID(2);
    breakpoint.SetTrigger(0x8001A4, L"mov r0, r1", L"");
    EXPECT_EQ(breakpoint.BreakpointText(), L"\tLD\t\t2\n\t_plcbreakpoint 16#008001A4\n");
    EXPECT_EQ(breakpoint.GetPatchName(), L"BREAKPOINT_2");
    CRealDebug trigger(CRealDebug::Trigger, nullptr, &image);
    trigger.SetID(3);
    EXPECT_EQ(trigger.GetPatchName(), L"TRIGGER_3");
    EXPECT_EQ(trigger.GetFileName(4), L"patch_jmp.lst");
    const unsigned before = qe::ProgramErrorCount();
    EXPECT_EQ(trigger.GetFileName(5), L"err.txt");
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    CPlcObject::SetCaseSensitivity(true);
    EXPECT_EQ(trigger.GetPatchName(), L"Trigger_3");
    CPlcObject::SetCaseSensitivity(cased);
}

// The trigger with id 3 capturing x: its first text, its code in the slot (no VFP instruction even for an
// ARM32-with-VFP image), and the hooked program run from the target's memory.
TEST_F(PatchTarget, TriggerCompiledIntoItsSlotHookedAndRun)
{
    struct Case {
        const Program& program;
        int code;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {Arm32Program(), 0, 35, 42},
        {Thumb2Program(), 7, 35, 42},
        {Arm32Program(), 10, 35, 42},
        {Arm32PcProgram(), 0, 0, kProgram + 8 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("processor code {}, program of {} lines", c.code, c.program.code.size()));
        LoadProgram(c.program);
        const std::vector<std::uint8_t> original = At(kProgram, 16);
        std::unique_ptr<CRealDebug> trigger = NewTrigger(c.code, 3);
        ASSERT_TRUE(trigger);
        auto x = Var(L"x", L"DINT", kX);
        ASSERT_TRUE(trigger->AddVar(x.get(), L"x")) << trigger->GetLastMessage() << "\n"
                                                    << qe::Utf8FromWide(trigger->GetProgramText());
        EXPECT_EQ(trigger->GetProgramText(), kGoldenTrigger3);
        EXPECT_EQ(x->GetAddr().GetAbsoluteAddress(), BlockWord(3, 0));
        EXPECT_EQ(trigger->GetExeStateAddr(), BlockWord(3, 28));
        EXPECT_EQ(trigger->GetEnableAddr(), BlockWord(3, 29));
        EXPECT_EQ(trigger->GetIncrAddr(), BlockWord(3, 30));
        EXPECT_EQ(trigger->GetDecrAddr(), BlockWord(3, 31));
        EXPECT_TRUE(trigger->IsInstalled());
        EXPECT_GE(trigger->GetEntryAddr(), SlotOf(3));
        EXPECT_LT(trigger->GetEntryAddr(), SlotOf(3) + 896);

        const bool thumb = c.program.exec == armexec::Core::Thumb2;
        const std::vector<std::string> code = Disassemble(At(SlotOf(3), 896), SlotOf(3), thumb);
        ASSERT_GT(code.size(), 8u);
        for (const std::string& line : code)
            EXPECT_FALSE(line.rfind("v", 0) == 0 || line.find("vmov") != std::string::npos) << line;

        // Enabled by the watch: two passes count 2 and copy x; the displaced code still acts and the
        // program goes on behind the hook with the stack as it was.
        auto machine = MachineOfTarget(c.program.exec);
        const std::uint8_t one = 1;
        machine->Write(trigger->GetEnableAddr(), &one, 1);
        for (int pass = 0; pass < 2; ++pass) {
            machine->SetReg(0, c.in);
            const armexec::Machine::Result run = machine->Call(Entry(c.program), 2000);
            ASSERT_TRUE(run.returned) << run.error;
            EXPECT_EQ(machine->Reg(0), c.out);
            EXPECT_EQ(machine->Reg(13), armexec::Machine::kStackTop);
        }
        EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), 2u);
        EXPECT_EQ(machine->Read32(x->GetAddr().GetAbsoluteAddress()), 1234u);

        // Removed: the original bytes come back and the program runs as before, past no patch.
        trigger.reset();
        EXPECT_EQ(At(kProgram, 16), original);
        auto after = MachineOfTarget(c.program.exec);
        after->SetReg(0, c.in);
        ASSERT_TRUE(after->Call(Entry(c.program), 2000).returned);
        EXPECT_EQ(after->Reg(0), c.out);
        EXPECT_EQ(after->Read32(BlockWord(3, 28)), Word(BlockWord(3, 28))) << "the patch no longer runs";
    }
}

// The work files of a patch compilation lie in the facade's private folder: two facades (or two programs)
// compiling patches at once never share "patch.sym".
TEST_F(PatchTarget, PatchWorkFilesLieInTheFacadesOwnFolder)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 3);
    ASSERT_TRUE(trigger);
    const std::wstring folder = manager->GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    for (int file = 1; file <= 4; ++file)
        EXPECT_EQ(std::filesystem::path(trigger->GetFileName(file)).parent_path(), std::filesystem::path(folder));
    TestPrjManager other;
    EXPECT_NE(other.GetPrivateTempFolder(), folder);
}

// A breakpoint calls the run-time's routine with its id and its address, and does not wait for an enable
// byte.
TEST_F(PatchTarget, BreakpointCallsTheRuntimeRoutine)
{
    for (const Program* program : {&Arm32Program(), &Thumb2Program()}) {
        LoadProgram(*program);
        std::unique_ptr<CRealDebug> breakpoint = NewTrigger(program->processorCode, 2);
        ASSERT_TRUE(breakpoint);
        ASSERT_TRUE(breakpoint->AddBreakpoint()) << breakpoint->GetLastMessage();
        auto machine = MachineOfTarget(program->exec);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
        machine->AddRoutine(kBreakRoutine, [&](armexec::Machine& m) { calls.emplace_back(m.Reg(0), m.Reg(1)); });
        machine->SetReg(0, 35);
        const armexec::Machine::Result run = machine->Call(Entry(*program), 2000);
        ASSERT_TRUE(run.returned) << run.error;
        EXPECT_EQ(machine->Reg(0), 42u);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, 2u);
        EXPECT_EQ(calls[0].second, kProgram);
    }
}

TEST_F(PatchTarget, CountersWriteTheirWordsAndRecompileOnlyWhenTheTextChanges)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 0);
    ASSERT_TRUE(trigger);
    auto x = Var(L"x", L"DINT", kX);
    ASSERT_TRUE(trigger->AddVar(x.get(), L"x"));
    const auto writes = [&] {
        std::vector<std::string> lines;
        for (const qe::sim::SimAccess& access : engine->GetAccessLog())
            if (access.Text().rfind("write", 0) == 0)
                lines.push_back(access.Text());
        return lines;
    };
    const auto downloaded = [&] {
        const std::vector<std::string> lines = writes();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind(fmt::format("write 0x{:08X}", SlotOf(0)), 0) == 0;
        });
    };
    bool decr = false, incr = false;

    engine->ClearAccessLog();
    ASSERT_TRUE(trigger->SetCounters(0, 5));
    EXPECT_EQ(Word(trigger->GetDecrAddr()), 5u);
    EXPECT_TRUE(downloaded()) << "the decremental counter's code is compiled in";
    EXPECT_NE(trigger->GetProgramText().find(L"contatore decrementale"), std::wstring::npos);
    trigger->GetCounters(decr, incr);
    EXPECT_TRUE(decr);
    EXPECT_FALSE(incr);

    ASSERT_TRUE(engine->Poke(trigger->GetExeStateAddr(), {9, 0, 0, 0}));
    engine->ClearAccessLog();
    ASSERT_TRUE(trigger->SetCounters(0, 7));
    EXPECT_EQ(Word(trigger->GetDecrAddr()), 7u);
    EXPECT_FALSE(downloaded()) << "same counters: the hook only comes out and back";
    EXPECT_EQ(Word(trigger->GetExeStateAddr()), 0u);
    EXPECT_TRUE(trigger->IsInstalled());

    ASSERT_TRUE(trigger->SetCounters(3, 0));
    EXPECT_EQ(Word(trigger->GetIncrAddr()), 0xFFFFFFFDu);
    EXPECT_NE(trigger->GetProgramText().find(L"contatore incrementale"), std::wstring::npos);
    EXPECT_EQ(trigger->GetProgramText().find(L"contatore decrementale"), std::wstring::npos);

    engine->ClearAccessLog();
    EXPECT_FALSE(trigger->SetCounters(2, 4));
    EXPECT_TRUE(writes().empty());
    trigger->GetCounters(decr, incr);
    EXPECT_TRUE(incr);

    ASSERT_TRUE(engine->Poke(trigger->GetDecrAddr(), {1, 2, 3, 4}));
    engine->ClearAccessLog();
    ASSERT_TRUE(trigger->SetCounters(0, 0));
    const std::vector<std::string> lines = writes();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fmt::format("write 0x{:08X} 8", trigger->GetIncrAddr())), 1);
    EXPECT_EQ(Word(trigger->GetIncrAddr()), 0u);
    EXPECT_EQ(Word(trigger->GetDecrAddr()), 0u);

    // Run: skipping nothing, taking everything.
    auto machine = MachineOfTarget(armexec::Core::Arm32);
    const std::uint8_t one = 1;
    machine->Write(trigger->GetEnableAddr(), &one, 1);
    machine->SetReg(0, 35);
    ASSERT_TRUE(machine->Call(Entry(Arm32Program()), 2000).returned);
    EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), 1u);
}

// Hit counters as the patch runs them: skip 2 hits, then take 2.
TEST_F(PatchTarget, CountersSkipAndTakeHits)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 0);
    ASSERT_TRUE(trigger);
    auto x = Var(L"x", L"DINT", kX);
    ASSERT_TRUE(trigger->AddVar(x.get(), L"x"));
    const auto hits = [&](int runs) {
        auto machine = MachineOfTarget(armexec::Core::Arm32);
        const std::uint8_t one = 1;
        machine->Write(trigger->GetEnableAddr(), &one, 1);
        for (int i = 0; i < runs; ++i) {
            machine->SetReg(0, 35);
            EXPECT_TRUE(machine->Call(Entry(Arm32Program()), 2000).returned);
            EXPECT_EQ(machine->Reg(0), 42u);
        }
        return machine->Read32(trigger->GetExeStateAddr());
    };
    ASSERT_TRUE(trigger->SetCounters(2, 0));
    EXPECT_EQ(hits(5), 3u);
    ASSERT_TRUE(trigger->SetCounters(0, 2));
    EXPECT_EQ(hits(5), 2u);
}

TEST_F(PatchTarget, DataBlockWordsOfTheCapturedVariables)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 0);
    ASSERT_TRUE(trigger);
    std::vector<std::unique_ptr<CPlcVar>> vars;
    for (int i = 0; i < 27; ++i) {
        vars.push_back(Var(fmt::format(L"v{}", i).c_str(), L"DINT", kX));
        ASSERT_TRUE(trigger->AddVar(vars.back().get(), fmt::format(L"v{}", i))) << i;
        EXPECT_EQ(vars.back()->GetAddr().GetAbsoluteAddress(), BlockWord(0, i));
    }
    EXPECT_EQ(trigger->CountInstdVars(), 27);
    auto last = Var(L"v27", L"DINT", kX);
    EXPECT_FALSE(trigger->AddVar(last.get(), L"v27"));
    EXPECT_EQ(trigger->GetLastMessage(), 0) << "no word left: no message";
    EXPECT_EQ(trigger->CountInstdVars(), 27);

    // An LREAL takes two free words, never a used one: with word 1 free between used words it goes behind.
    ASSERT_TRUE(trigger->RemoveVar(L"v1"));
    ASSERT_TRUE(trigger->RemoveVar(L"v5"));
    ASSERT_TRUE(trigger->RemoveVar(L"v6"));
    EXPECT_EQ(trigger->CountInstdVars(), 24);
    auto wide = Var(L"big", L"LREAL", kY);
    ASSERT_TRUE(trigger->AddVar(wide.get(), L"big")) << qe::Utf8FromWide(trigger->GetProgramText());
    EXPECT_EQ(wide->GetAddr().GetAbsoluteAddress(), BlockWord(0, 5));
    EXPECT_EQ(trigger->CountInstdVars(), 25);
    {
        // The patch copies all eight bytes of the LREAL into its two words.
        auto machine = MachineOfTarget(armexec::Core::Arm32);
        const std::uint8_t one = 1;
        machine->Write(trigger->GetEnableAddr(), &one, 1);
        const double value = -1234.5625;
        machine->Write(kY, &value, 8);
        machine->SetReg(0, 35);
        ASSERT_TRUE(machine->Call(Entry(Arm32Program()), 4000).returned);
        double copied = 0;
        machine->Read(BlockWord(0, 5), &copied, 8);
        EXPECT_EQ(copied, value);
        EXPECT_EQ(machine->Read32(BlockWord(0, 7)), machine->Read32(kX)) << "v7 behind it keeps its word";
    }
    auto second = Var(L"big2", L"LREAL", kY);
    EXPECT_FALSE(trigger->AddVar(second.get(), L"big2")) << "only word 1 is free";
    EXPECT_TRUE(trigger->RemoveVar(L"big"));
    EXPECT_FALSE(trigger->RemoveVar(L"big"));

    // The accumulator of a line that holds none takes no word.
    trigger->SetResultType(TYVAR_UNDEFINED);
    CPlcVar accumulator(CAbstractRealDebug::kAccumulator, L"DWORD");
    EXPECT_TRUE(trigger->AddVar(&accumulator, CAbstractRealDebug::kAccumulator));
    EXPECT_EQ(trigger->CountInstdVars(), 24);
}

TEST_F(PatchTarget, WithoutTargetNothingIsCompiled)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 0);
    ASSERT_TRUE(trigger);
    trigger->SetComm(nullptr);
    auto x = Var(L"x", L"DINT", kX);
    EXPECT_FALSE(trigger->AddVar(x.get(), L"x"));
    EXPECT_EQ(trigger->GetLastMessage(), CRealDebug::kNoCommForVar);
    EXPECT_FALSE(trigger->DefineCondition(L"LD x\nGT 3", false));
    EXPECT_EQ(trigger->GetLastMessage(), CRealDebug::kNoCommForCompile);
    EXPECT_FALSE(trigger->AddBreakpoint());
    EXPECT_EQ(trigger->GetLastMessage(), CRealDebug::kNoCommForVar);
}

// A condition that holds only for some values of x: the copy and the counter follow it.
TEST_F(PatchTarget, ConditionGuardsTheBody)
{
    LoadProgram(Thumb2Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(7, 0);
    ASSERT_TRUE(trigger);
    auto x = Var(L"x", L"DINT", kX);
    ASSERT_TRUE(trigger->AddVar(x.get(), L"x"));
    ASSERT_TRUE(trigger->DefineCondition(L"LD x\nGT 2000\n", false)) << trigger->GetLastMessage();
    EXPECT_NE(trigger->GetProgramText().find(
                  L"(* Codice di condizione utente *)\n\nLD x\nGT 2000\n\tJMPCN\t\tendofpatch_0\n"),
              std::wstring::npos);
    for (const auto& [value, counted] : {std::pair{1234u, 0u}, std::pair{2001u, 1u}}) {
        auto machine = MachineOfTarget(armexec::Core::Thumb2);
        const std::uint8_t one = 1;
        machine->Write(trigger->GetEnableAddr(), &one, 1);
        machine->Write32(kX, value);
        machine->SetReg(0, 35);
        ASSERT_TRUE(machine->Call(Entry(Thumb2Program()), 2000).returned);
        EXPECT_EQ(machine->Reg(0), 42u);
        EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), counted) << value;
    }
}

// The debug manager places patches by the listing in the slots of the target's debug area.
TEST_F(PatchTarget, ManagerPlacesTriggersAndBreakpoints)
{
    LoadProgram(Arm32Program());
    UseProcessor(L"ARM32");
    CRealDebug* first = debug->AddTrigger(1, nullptr, L"main");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(first->GetPatchAddr(), kProgram);
    EXPECT_EQ(first->GetImage()->GetTargetInfo().t.addrCode, SlotOf(0));
    EXPECT_EQ(first->GetModuleName(), L"MAIN");
    EXPECT_EQ(first->GetComm(), comm);
    EXPECT_TRUE(debug->TriggerExistAt(1, L"main"));
    EXPECT_EQ(debug->GetTrigger(1, L"MAIN"), first);
    // The same line again: refused, and no id is used up.
    EXPECT_EQ(debug->AddTrigger(1, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->GetTriggerNum(), 1);
    // A line without code, a line and a label together.
    EXPECT_EQ(debug->AddTrigger(9, nullptr, L"MAIN"), nullptr);
    const unsigned before = qe::ProgramErrorCount();
    EXPECT_EQ(debug->AddTrigger(5, L"L1", L"MAIN"), nullptr);
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);

    // Nor may another kind of patch hook the same code.
    RecordingMessages messages;
    manager->SetMessagesWindow(&messages);
    EXPECT_EQ(debug->AddBreakpoint(1, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->AddGraphTrigger(1, L"MAIN"), nullptr);
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& [text, flags] : messages.shown)
        EXPECT_EQ(text, qe::store::LoadString(CRealDebManager::kLineBusy));
    manager->SetMessagesWindow(nullptr);
    EXPECT_EQ(debug->GetBreakpointNum(), 0);
    EXPECT_EQ(debug->GetGraphTrigger(), nullptr);

    CRealDebug* breakpoint = debug->AddBreakpoint(2, nullptr, L"MAIN");
    ASSERT_NE(breakpoint, nullptr);
    EXPECT_EQ(breakpoint->GetId(), 1);
    EXPECT_TRUE(breakpoint->IsInstalled());
    EXPECT_EQ(debug->GetBreakpointById(1), breakpoint);
    std::vector<std::uint16_t> lines;
    EXPECT_TRUE(debug->GetLineBreakpointOnModule(L"main", lines));
    EXPECT_EQ(lines, std::vector<std::uint16_t>{2});

    // A breakpoint whose hook cannot be taken out stays, with its slot.
    comm->GetTargetComm()->SetCommandTiming(50, 1);
    engine->InjectFault({qe::sim::FaultKind::FailBlock, std::nullopt, 1, 0});
    EXPECT_FALSE(debug->RemoveBreakpoint(breakpoint));
    EXPECT_EQ(debug->GetBreakpointNum(), 1);
    CRealDebug* next = debug->AddTrigger(3, nullptr, L"MAIN");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetId(), 2);
    EXPECT_TRUE(debug->RemoveBreakpoint(breakpoint));
    EXPECT_EQ(At(kProgram + 4, 4), Arm32Program().code[2].bytes);
    // A target that lost its patches gets them again.
    auto x = Var(L"x", L"DINT", kX);
    ASSERT_TRUE(first->AddVar(x.get(), L"x"));
    const std::vector<std::uint8_t> lost(64, 0);
    ASSERT_TRUE(engine->Poke(SlotOf(0), lost));
    EXPECT_TRUE(debug->ReinstallTrigger());
    EXPECT_NE(At(SlotOf(0), 64), lost);
    EXPECT_EQ(first->GetEntryAddr(), SlotOf(0));
    EXPECT_TRUE(first->IsInstalled());

    EXPECT_TRUE(debug->RemoveTrigger(first));
    EXPECT_FALSE(debug->TriggerExistAt(1, L"MAIN"));
}

} // namespace
} // namespace patchtest

namespace patchtest {
namespace {

// A hooked line whose accumulator is a REAL, on an ARM32-with-VFP image: the patch keeps and restores it
// with core registers only (the run-time does not save a VFP context for patches), and copies the REAL.
TEST_F(PatchTarget, PatchOfAVfpImageUsesNoVfp)
{
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(10, 1);
    ASSERT_TRUE(trigger);
    trigger->SetResultType(TYVAR_REAL);
    auto y = Var(L"y", L"REAL", kY);
    ASSERT_TRUE(trigger->AddVar(y.get(), L"y"));
    EXPECT_NE(trigger->GetProgramText().find(L"\tLD\t\ty\n\tST\t\t%MR9990.0\n"), std::wstring::npos);
    const std::vector<std::string> code = Disassemble(At(SlotOf(1), 896), SlotOf(1), false);
    ASSERT_GT(code.size(), 8u);
    for (const std::string& line : code) {
        EXPECT_NE(line.rfind("v", 0), 0u) << line;
        EXPECT_EQ(line.find("fst"), std::string::npos) << line;
    }
    auto machine = MachineOfTarget(armexec::Core::Arm32);
    const std::uint8_t one = 1;
    machine->Write(trigger->GetEnableAddr(), &one, 1);
    machine->SetReg(0, 35);
    ASSERT_TRUE(machine->Call(Entry(Arm32Program()), 2000).returned);
    EXPECT_EQ(machine->Reg(0), 42u);
    EXPECT_EQ(machine->Read32(y->GetAddr().GetAbsoluteAddress()), 0x40280000u);
    EXPECT_EQ(machine->Read32(BlockWord(1, 27)), 35u) << "the saved accumulator";
}

// A label of the listing names the line; failures reach the message window.
TEST_F(PatchTarget, LabelPositionsAndMessages)
{
    LoadProgram(Arm32Program());
    UseProcessor(L"ARM32");
    const std::wstring label = CPPlcPragma::MkPragmaLineRef(3);
    CRealDebug* trigger = debug->AddTrigger(-1, label.c_str(), L"MAIN");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetPatchAddr(), kProgram + 8);
    EXPECT_EQ(trigger->GetLineCode(), 3);
    EXPECT_EQ(trigger->GetRef(), label);
    EXPECT_EQ(trigger->GetCodePosString(), L"MAIN#3") << "a label that names a line shows the line";
    EXPECT_EQ(debug->GetTrigger(label, L"main"), trigger);
    EXPECT_EQ(debug->AddTrigger(-1, L"__LINE_9", L"MAIN"), nullptr);

    RecordingMessages messages;
    trigger->SetMsgWindow(&messages);
    trigger->SetComm(nullptr);
    auto x = Var(L"x", L"DINT", kX);
    EXPECT_FALSE(trigger->AddVar(x.get(), L"x"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, qe::store::LoadString(CRealDebug::kNoCommForVar));
    EXPECT_EQ(messages.shown[0].second, 0x10u);
}

// Halts reported one change at a time, departures first; the first status after a resume is ignored.
TEST_F(PatchTarget, BreakStatesAndResume)
{
    debug->UpdateStatus(0b0101);
    int id = -1;
    bool reached = false;
    while (debug->GetBreakStateChange(id, reached)) {
    }
    debug->UpdateStatus(0b0110);
    ASSERT_TRUE(debug->GetBreakStateChange(id, reached));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(reached);
    ASSERT_TRUE(debug->GetBreakStateChange(id, reached));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(reached);
    EXPECT_FALSE(debug->GetBreakStateChange(id, reached));

    EXPECT_TRUE(debug->IsHalted());
    ASSERT_TRUE(debug->TargetRun());
    EXPECT_TRUE(debug->IsHalted()) << "until the target's status is read again";
    debug->UpdateStatus(0b1);
    EXPECT_EQ(debug->GetBreakMask(), 0u);
    debug->UpdateStatus(0b1);
    EXPECT_EQ(debug->GetBreakMask(), 0b1u);
}

} // namespace
} // namespace patchtest

namespace patchtest {
namespace {

// Without a debug area the slots lie between the end of the project's code ($$CODESIZE$$) and the end of
// the code area ($$CODEEND$$) that the debug symbols give.
TEST_F(PatchTarget, ManagerPlacesByTheCodeSymbols)
{
    std::ifstream in(commtest::SimulatorImage());
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string flag : {"debugArea=", "traceArea="}) {
        const std::size_t at = image.find(flag + "\"true\"");
        ASSERT_NE(at, std::string::npos);
        image.replace(at, flag.size() + 6, flag + "\"false\"");
    }
    dir.Write("plain.imgx", image);
    manager->GetWorkspace().SetImageFile(dir("plain.imgx").c_str());
    LoadProgram(Arm32Program());
    UseProcessor(L"ARM32");
    RecordingMessages messages;
    manager->SetMessagesWindow(&messages);

    EXPECT_EQ(debug->AddTrigger(0, nullptr, L"MAIN"), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u) << "no code symbols";
    EXPECT_EQ(messages.shown[0].first, qe::store::LoadString(CRealDebManager::kNoCodeSymbols));

    const std::uint32_t bottom = 0x00500000, top = bottom + 5000;
    for (const auto& [name, address] : {std::pair{L"$$CODESTART$$", 0x00400000u}, std::pair{L"$$CODESIZE$$", bottom},
                                        std::pair{L"$$CODEEND$$", top}}) {
        CSymbol symbol;
        symbol.path = name;
        symbol.type = L"DWORD";
        symbol.typeCode = 10;
        symbol.address = address;
        symbol.size = 4;
        symbolTable.AddTail(symbol);
    }
    for (int line = 0; line < 4; ++line) {
        CRealDebug* trigger = debug->AddTrigger(line, nullptr, L"MAIN");
        ASSERT_NE(trigger, nullptr) << line;
        EXPECT_EQ(trigger->GetImage()->GetTargetInfo().t.addrCode, top - 1024 * std::uint32_t(line + 1));
        EXPECT_EQ(trigger->GetImage()->GetCodeAreaAddress(), top - 1024 * std::uint32_t(line + 1));
        EXPECT_EQ(trigger->GetOrigCodeAreaAddress(), 0x00400000u);
    }
    messages.shown.clear();
    EXPECT_EQ(debug->AddTrigger(4, nullptr, L"MAIN"), nullptr) << "5000 bytes hold 4 slots";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, qe::store::LoadString(CRealDebManager::kNoSlot));
    EXPECT_EQ(debug->GetTriggerNum(), 4);
    // The graphic trigger would have to go below the four slots.
    EXPECT_EQ(debug->AddGraphTrigger(4, L"MAIN"), nullptr);
    EXPECT_EQ(messages.shown.back().first, qe::store::LoadString(CRealDebManager::kGraphDoesNotFit));
    EXPECT_EQ(debug->GetGraphTrigger(), nullptr);
    manager->SetMessagesWindow(nullptr);
}

// The module object of a position is the POU before the "/" of an action.
TEST_F(PatchTarget, PositionsFindTheirPou)
{
    auto module = std::make_unique<CPlcModule>(L"APP");
    auto* program = new CPlcProgram(L"MAIN");
    module->AddObject(program);
    manager->SetMainModule(std::move(module));
    LoadProgram(Arm32Program());
    std::unique_ptr<CRealDebug> trigger = NewTrigger(0, 0);
    ASSERT_TRUE(trigger);
    trigger->SetCodePos(1, L"MAIN/ACT");
    EXPECT_EQ(trigger->GetDebugModule(), program);
    trigger->SetCodePos(1, L"OTHER");
    EXPECT_EQ(trigger->GetDebugModule(), nullptr);
}

} // namespace
} // namespace patchtest

namespace patchtest {
namespace {

// Lines of one 16-bit instruction each: a Thumb-2 hook takes its line's instruction and the next line's.
const Program& ShortLinesThumb2Program()
{
    static const Program p{7,
                           armexec::Core::Thumb2,
                           {{0, L"push {lr}", {0x00, 0xB5}},
                            {1, L"adds r0, #1", {0x01, 0x30}},
                            {2, L"adds r0, #2", {0x02, 0x30}},
                            {3, L"adds r0, #4", {0x04, 0x30}},
                            {4, L"adds r0, #8", {0x08, 0x30}},
                            {5, L"pop {pc}", {0x00, 0xBD}}}};
    return p;
}

// A hook that reaches into the next line's code makes that line busy too: a second hook there would break
// the first one's branch. The hooks read back from the target decode (llvm-objdump) to branches into their
// slots.
TEST_F(PatchTarget, HooksNeverOverlap)
{
    LoadProgram(ShortLinesThumb2Program());
    UseProcessor(L"THUMB2");
    RecordingMessages messages;
    manager->SetMessagesWindow(&messages);
    const auto branchTo = [&](std::uint32_t at, std::uint32_t entry) {
        const std::vector<std::string> code = Disassemble(At(at, 4), at, true);
        ASSERT_EQ(code.size(), 1u);
        EXPECT_EQ(code[0].rfind(fmt::format("b.w\t0x{:x}", entry & ~1u), 0), 0u) << code[0];
    };

    CRealDebug* first = debug->AddBreakpoint(1, nullptr, L"MAIN");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPatchAddr(), kProgram);
    EXPECT_EQ(first->GetDisplacedBytes().size(), 4u) << "lines 1 and 2";
    branchTo(kProgram, first->GetEntryAddr());
    EXPECT_EQ(debug->AddBreakpoint(2, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->AddTrigger(2, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->AddGraphTrigger(2, L"MAIN"), nullptr);
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const auto& [text, flags] : messages.shown)
        EXPECT_EQ(text, qe::store::LoadString(CRealDebManager::kLineBusy));
    branchTo(kProgram, first->GetEntryAddr());

    // Line 3 and the line behind it are free.
    CRealDebug* third = debug->AddBreakpoint(3, nullptr, L"MAIN");
    ASSERT_NE(third, nullptr);
    branchTo(kProgram + 4, third->GetEntryAddr());
    branchTo(kProgram, first->GetEntryAddr());

    // The other way round: a hook placed first at line 2 makes line 1 busy, whose hook would reach into it.
    ASSERT_TRUE(debug->RemoveBreakpoint(first));
    ASSERT_TRUE(debug->RemoveBreakpoint(third));
    EXPECT_EQ(At(kProgram, 6), (std::vector<std::uint8_t>{0x01, 0x30, 0x02, 0x30, 0x04, 0x30}));
    CRealDebug* second = debug->AddBreakpoint(2, nullptr, L"MAIN");
    ASSERT_NE(second, nullptr);
    branchTo(kProgram + 2, second->GetEntryAddr());
    messages.shown.clear();
    EXPECT_EQ(debug->AddTrigger(1, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->AddTrigger(3, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(messages.shown.size(), 2u);
    branchTo(kProgram + 2, second->GetEntryAddr());
    manager->SetMessagesWindow(nullptr);
}

// Ids go from 0 to 30: with 31 patches a further one gets none, and the user is told nothing.
TEST_F(PatchTarget, ThirtyOnePatchesAtMost)
{
    static const Program program = [] {
        Program p{0, armexec::Core::Arm32, {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}}}};
        for (int line = 1; line <= 32; ++line)
            p.code.push_back({line, L"add r0, r0, #1", {0x01, 0x00, 0x80, 0xE2}});
        p.code.push_back({33, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}});
        return p;
    }();
    LoadProgram(program);
    UseProcessor(L"ARM32");
    RecordingMessages messages;
    manager->SetMessagesWindow(&messages);
    for (int line = 1; line <= 31; ++line) {
        CRealDebug* trigger = debug->AddTrigger(line, nullptr, L"MAIN");
        ASSERT_NE(trigger, nullptr) << line;
        EXPECT_EQ(trigger->GetId(), line - 1);
    }
    EXPECT_EQ(debug->AddTrigger(32, nullptr, L"MAIN"), nullptr);
    EXPECT_EQ(debug->AddBreakpoint(32, nullptr, L"MAIN"), nullptr);
    EXPECT_TRUE(messages.shown.empty()) << qe::Utf8FromWide(messages.shown.front().first);
    EXPECT_EQ(debug->GetTriggerNum(), 31);
    // A freed id is handed out again.
    ASSERT_TRUE(debug->RemoveTrigger(debug->GetTrigger(5, L"MAIN")));
    CRealDebug* again = debug->AddTrigger(32, nullptr, L"MAIN");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), 4);
    manager->SetMessagesWindow(nullptr);
}

// A hooked line that loads a literal relative to pc: the patch runs the load from the hooked address's pc, so
// the value is the literal's, on both cores (the Thumb-2 line lies at an address that is not a multiple of 4,
// where the load aligns pc down).
TEST_F(PatchTarget, DisplacedLiteralLoadReadsTheLiteral)
{
    static const Program arm{0,
                             armexec::Core::Arm32,
                             {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                              {1, L"ldr r1, [pc, #4]", {0x04, 0x10, 0x9F, 0xE5}},
                              {2, L"add r0, r0, r1", {0x01, 0x00, 0x80, 0xE0}},
                              {3, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    static const Program thumb{7,
                               armexec::Core::Thumb2,
                               {{0, L"push {lr}", {0x00, 0xB5}},
                                {1, L"adds r0, #1", {0x01, 0x30}},
                                {2, L"ldr r1, [pc, #4]", {0x01, 0x49}},
                                {3, L"adds r0, r0, r1", {0x40, 0x18}},
                                {4, L"pop {pc}", {0x00, 0xBD}}}};
    struct Case {
        const Program& program;
        const wchar_t* processor;
        int line;
        std::uint32_t literal; // where the load finds it
        std::uint32_t out;     // for 35 in
    };
    const Case cases[] = {
        {arm, L"ARM32", 1, kProgram + 12, 35 + 0x11},
        {thumb, L"THUMB2", 2, kProgram + 8, 35 + 1 + 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qe::Utf8FromWide(c.processor));
        CRealDebug* trigger = nullptr;
        auto machine = EnabledTrigger(c.program, c.processor, c.line, 35, trigger, c.literal);
        ASSERT_NE(machine, nullptr);
        const armexec::Machine::Result run = machine->Call(Entry(c.program), 2000);
        ASSERT_TRUE(run.returned) << run.error;
        EXPECT_EQ(machine->Reg(0), c.out);
        EXPECT_EQ(machine->Reg(1), 0x11u);
        EXPECT_EQ(machine->Reg(13), armexec::Machine::kStackTop);
        EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), 1u);
    }
}

// Hooked lines that read pc while r1 to r3 hold values the code goes on with (here from the caller): the
// patch runs the displaced reader with the pc of its place and leaves every register it does not write as
// it was. The readers: a literal load, a pc read into a register (Thumb-2 at an address that is not a
// multiple of 4, where pc is not rounded down), and an addition whose destination is also its source.
TEST_F(PatchTarget, DisplacedPcReadersKeepTheOtherRegisters)
{
    static const Program armLoad{0,
                                 armexec::Core::Arm32,
                                 {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                                  {1, L"ldr r12, [pc, #8]", {0x08, 0xC0, 0x9F, 0xE5}},
                                  {2, L"add r0, r0, r12", {0x0C, 0x00, 0x80, 0xE0}},
                                  {3, L"add r0, r0, r3", {0x03, 0x00, 0x80, 0xE0}},
                                  {4, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    static const Program armAdd{0,
                                armexec::Core::Arm32,
                                {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                                 {1, L"add r0, r0, pc", {0x0F, 0x00, 0x80, 0xE0}},
                                 {2, L"add r0, r0, r3", {0x03, 0x00, 0x80, 0xE0}},
                                 {3, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    static const Program thumbLoad{7,
                                   armexec::Core::Thumb2,
                                   {{0, L"push {lr}", {0x00, 0xB5}},
                                    {1, L"ldr r7, [pc, #4]", {0x01, 0x4F}},
                                    {2, L"adds r0, r0, r7", {0xC0, 0x19}},
                                    {3, L"adds r0, r0, r3", {0xC0, 0x18}},
                                    {4, L"pop {pc}", {0x00, 0xBD}}}};
    static const Program thumbMove{7,
                                   armexec::Core::Thumb2,
                                   {{0, L"push {lr}", {0x00, 0xB5}},
                                    {1, L"adds r0, #1", {0x01, 0x30}},
                                    {2, L"mov r7, pc", {0x7F, 0x46}},
                                    {3, L"adds r0, r0, r7", {0xC0, 0x19}},
                                    {4, L"adds r0, r0, r3", {0xC0, 0x18}},
                                    {5, L"pop {pc}", {0x00, 0xBD}}}};
    static const Program thumbAdd{7,
                                  armexec::Core::Thumb2,
                                  {{0, L"push {lr}", {0x00, 0xB5}},
                                   {1, L"adds r0, #1", {0x01, 0x30}},
                                   {2, L"add r0, pc", {0x78, 0x44}},
                                   {3, L"adds r0, r0, r3", {0xC0, 0x18}},
                                   {4, L"pop {pc}", {0x00, 0xBD}}}};
    struct Case {
        const char* name;
        const Program& program;
        const wchar_t* processor;
        int line;
        std::uint32_t literal; // where the load finds 0x11 (0: no load)
        std::uint32_t out;     // for 35 in and r3 = 0x300
    };
    const Case cases[] = {
        {"ARM32 literal load", armLoad, L"ARM32", 1, kProgram + 16, 35 + 0x11 + 0x300},
        {"ARM32 addition of pc", armAdd, L"ARM32", 1, 0, 35 + kProgram + 8 + 0x300},
        {"Thumb-2 literal load", thumbLoad, L"THUMB2", 1, kProgram + 8, 35 + 0x11 + 0x300},
        {"Thumb-2 pc into a register", thumbMove, L"THUMB2", 2, 0, 35 + 1 + kProgram + 2 + 4 + 0x300},
        {"Thumb-2 addition of pc", thumbAdd, L"THUMB2", 2, 0, 35 + 1 + kProgram + 2 + 4 + 0x300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRealDebug* trigger = nullptr;
        auto machine = EnabledTrigger(c.program, c.processor, c.line, 35, trigger, c.literal);
        ASSERT_NE(machine, nullptr);
        machine->SetReg(1, 0x100);
        machine->SetReg(2, 0x200);
        machine->SetReg(3, 0x300);
        const armexec::Machine::Result run = machine->Call(Entry(c.program), 2000);
        ASSERT_TRUE(run.returned) << run.error;
        EXPECT_EQ(machine->Reg(0), c.out);
        EXPECT_EQ(machine->Reg(1), 0x100u);
        EXPECT_EQ(machine->Reg(2), 0x200u);
        EXPECT_EQ(machine->Reg(3), 0x300u);
        EXPECT_EQ(machine->Reg(13), armexec::Machine::kStackTop);
        EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), 1u);
    }
}

// A line that starts with an LREAL in r0 and r1 is never hooked: the patch could not keep the accumulator's
// high word, which its own code is free to change. The compilation fails and the code stays as it was.
TEST_F(PatchTarget, LineHoldingAnLRealIsNotHooked)
{
    static const Program arm{0,
                             armexec::Core::Arm32,
                             {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                              {1, L"add r0, r0, #1", {0x01, 0x00, 0x80, 0xE2}, L"LREAL"},
                              {2, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    static const Program thumb{7,
                               armexec::Core::Thumb2,
                               {{0, L"push {lr}", {0x00, 0xB5}},
                                {1, L"adds r0, #1", {0x01, 0x30}, L"LREAL"},
                                {1, L"adds r0, #2", {0x02, 0x30}, L"LREAL"},
                                {2, L"pop {pc}", {0x00, 0xBD}}}};
    for (const auto& [program, processor] : {std::pair{&arm, L"ARM32"}, std::pair{&thumb, L"THUMB2"}}) {
        SCOPED_TRACE(qe::Utf8FromWide(processor));
        debug->Reset();
        LoadProgram(*program);
        UseProcessor(processor);
        const std::vector<std::uint8_t> original = At(kProgram, 8);
        CRealDebug* trigger = debug->AddTrigger(1, nullptr, L"MAIN");
        ASSERT_NE(trigger, nullptr);
        auto x = Var(L"x", L"DINT", kX);
        EXPECT_FALSE(trigger->AddVar(x.get(), L"x"));
        EXPECT_FALSE(trigger->IsInstalled());
        EXPECT_EQ(At(kProgram, 8), original);
    }
}

// Hooked lines with branches: an ARM32 JMP line, and a Thumb-2 line whose code (all of it displaced) holds a
// conditional branch whose target lies beyond its reach from the patch slot. The patch, 8 MiB below the
// code, goes where the branch went from the hooked place.
TEST_F(PatchTarget, DisplacedBranchesKeepTheirTargets)
{
    static const Program arm{0,
                             armexec::Core::Arm32,
                             {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                              {1, L"b #0x000004", {0x01, 0x00, 0x00, 0xEA}},
                              {2, L"add r0, r0, #1", {0x01, 0x00, 0x80, 0xE2}},
                              {2, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}},
                              {3, L"add r0, r0, #100", {0x64, 0x00, 0x80, 0xE2}},
                              {4, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    static const Program thumb{7,
                               armexec::Core::Thumb2,
                               {{0, L"push {lr}", {0x00, 0xB5}},
                                {1, L"cmp r0, #0", {0x00, 0x28}},
                                {1, L"beq.w #4", {0x00, 0xF0, 0x02, 0x80}},
                                {2, L"adds r0, #1", {0x01, 0x30}},
                                {2, L"pop {pc}", {0x00, 0xBD}},
                                {3, L"adds r0, #100", {0x64, 0x30}},
                                {4, L"pop {pc}", {0x00, 0xBD}}}};
    struct Case {
        const char* name;
        const Program& program;
        const wchar_t* processor;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {"ARM32 jump", arm, L"ARM32", 5, 105},
        {"Thumb-2 branch taken", thumb, L"THUMB2", 0, 100},
        {"Thumb-2 branch not taken", thumb, L"THUMB2", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRealDebug* trigger = nullptr;
        auto machine = EnabledTrigger(c.program, c.processor, 1, c.in, trigger);
        ASSERT_NE(machine, nullptr);
        const armexec::Machine::Result run = machine->Call(Entry(c.program), 2000);
        ASSERT_TRUE(run.returned) << run.error;
        EXPECT_EQ(machine->Reg(0), c.out);
        EXPECT_EQ(machine->Reg(13), armexec::Machine::kStackTop);
        EXPECT_EQ(machine->Read32(trigger->GetExeStateAddr()), 1u);
    }
}

} // namespace
} // namespace patchtest
