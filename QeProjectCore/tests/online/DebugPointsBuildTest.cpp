// Debug points and stepping through the facade on projects really built: the next Structured Text lines
// come from the code listing the last build stored in the project folder.
#include <ctime>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "OnlineTestSupport.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTest/RunCommand.h"
#include "QeTest/SimTargetDaemon.h"
#include "QeTranslator/PPlcPragma.h"

namespace onlinetest {
namespace {

const wchar_t* const kStMain = LR"(CONFIGURATION Conveyor
	RESOURCE Cpu1 ON ArmCortex
	END_RESOURCE
END_CONFIGURATION
PROGRAM Main WITH Fast;
VAR_GLOBAL
	speed : INT := 5;
END_VAR
PROGRAM Main
VAR
	n : INT;
END_VAR
{CODE:ST}
n := speed;
IF n > 3 THEN
	n := 1;
ELSE
	n := 2;
END_IF;
speed := n;
END_PROGRAM
)";

// An IF line may go on in either branch: two lines; a plain statement: one.
TEST_F(OnlineTest, NextLinesOfAnIfLineAreBothBranches)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    StartIde();
    ASSERT_TRUE(OpenAndBuild());
    const int none = plc::NextSTLine::UNDEFINED_NEXT_LINE;
    const struct {
        int line, first, second;
    } cases[] = {
        {2, 3, 5},    // IF: the THEN branch, the ELSE branch
        {1, 2, none}, // a statement: the IF
        {3, 7, none}, // the end of the THEN branch: the statement after END_IF
    };
    for (const auto& c : cases) {
        std::pair<plc::NextSTLine, plc::NextSTLine> next;
        ide->Ui([&] { next = M().GetNextLines(CPPlcPragma::MkPragmaLineRef(c.line), L"Main"); });
        EXPECT_EQ(next.first.GetLine(), c.first) << "line " << c.line;
        EXPECT_EQ(next.second.GetLine(), c.second) << "line " << c.line;
    }
}

} // namespace
} // namespace onlinetest

namespace onlinetest {
namespace {

// The project built by the ARM plug-in ("ArmCortex" mapped to it) and downloaded to the simulated target.
class ArmDebug : public OnlineTest {
protected:
    std::vector<unsigned char> ReadMemory(std::uint32_t address, std::uint32_t length)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(address, length, bytes));
        return {bytes.begin(), bytes.end()};
    }
    // The plug-in's core: 0 ARM32, 7 Thumb-2.
    void StartArmIde(int core = 0)
    {
        programs.Write("DRExtConfig.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<DravonixConfiguration version="2">
	<ProcExt>
		<processor name="ArmCortex" dll="QeArmBackend.dll" init=")" +
                                              std::to_string(core) + R"("/>
	</ProcExt>
	<TargetExt>
		<target name="Cpu1" dll="QeTargetSim.dll" init="1" desc="Simulated PLC" hasSourcecodeDownload="true"/>
	</TargetExt>
</DravonixConfiguration>
)");
        ide = std::make_unique<HeadlessIde>(programs());
        ide->manager->GetPing()->SetPeriod(20);
        std::lock_guard hold(Log().lock);
        Log().comm = ide->manager->GetComm();
    }
    // Starts the target and the ARM plug-in's facade, builds the open test project and downloads it.
    ::testing::AssertionResult StartBuildAndDownload(int core = 0)
    {
        // The ARM plug-in's code runs, on the core it was generated for.
        qe::sim::SimOptions options;
        if (core == 7)
            options.core = qe::sim::SimOptions::Core::Thumb2;
        StartTarget(options);
        StartArmIde(core);
        if (!OpenAndBuild())
            return ::testing::AssertionFailure() << "the build failed: " << Narrow(ide->output.Text());
        if (!Connect())
            return ::testing::AssertionFailure() << "no connection";
        if (const int result = DownloadAndWait(); result != 0)
            return ::testing::AssertionFailure()
                   << "the download ended with " << result << ": " << Narrow(ide->output.Text());
        return ::testing::AssertionSuccess();
    }
    TempFolder programs;
};

// Where the unconditional branch in `bytes` at `address` goes, as llvm-mc disassembles it (the offset counts
// from the address + 8 in ARM state, + 4 in Thumb state); nullopt when it is no such branch.
std::optional<std::uint32_t> BranchTarget(const std::string& triple, std::uint32_t address,
                                          const std::vector<unsigned char>& bytes, std::string& text)
{
    std::string input;
    for (unsigned char b : bytes)
        input += fmt::format("0x{:02x} ", b);
    text = RunCommand("echo '" + input + "' | llvm-mc --disassemble -triple=" + triple + " 2>&1");
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(\n\s*b(?:\.w)?\s+#(-?\d+)\s*\n)")))
        return std::nullopt;
    const std::uint32_t ahead = triple.starts_with("thumb") ? 4 : 8;
    return std::uint32_t(address + ahead + std::uint32_t(std::stol(match[1])));
}

// Whether the code at `address` calls `routine` as llvm-mc disassembles it: a pc-relative load of a literal
// that holds the routine's address, then a call through that register ("mov pc" or "blx").
bool CallsThrough(const std::string& triple, std::uint32_t address, const std::vector<unsigned char>& code,
                  std::uint32_t routine, std::string& text)
{
    std::string input;
    for (unsigned char b : code)
        input += fmt::format("0x{:02x} ", b);
    text = RunCommand("echo '" + input + "' | llvm-mc --disassemble -show-encoding -triple=" + triple + " 2>/dev/null");
    const bool thumb = triple.starts_with("thumb");
    const std::regex line(R"(^\s+(\S+)\s+([^@]*?)\s*@ encoding: \[([^\]]*)\])");
    const std::regex load(R"((r\d+), \[pc, #(-?\d+)\])");
    std::uint32_t at = address;
    std::string loaded;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        std::smatch m, operands;
        if (!std::regex_search(row, m, line))
            continue;
        const std::string mnemonic = m[1], args = m[2];
        if ((mnemonic == "ldr" || mnemonic == "ldr.w") && std::regex_search(args, operands, load)) {
            const std::uint32_t pc = thumb ? ((at + 4) & ~3u) : at + 8;
            const std::uint32_t literal = pc + std::uint32_t(std::stol(operands[2]));
            if (literal >= address && literal + 4 <= address + code.size()) {
                const std::size_t o = literal - address;
                const std::uint32_t word =
                    code[o] | code[o + 1] << 8 | code[o + 2] << 16 | std::uint32_t(code[o + 3]) << 24;
                if (word == routine)
                    loaded = operands[1];
            }
        } else if (!loaded.empty() &&
                   ((mnemonic == "mov" && args == "pc, " + loaded) || (mnemonic == "blx" && args == loaded))) {
            return true;
        }
        at += std::uint32_t(std::count(m[3].first, m[3].second, ',') + 1);
    }
    return false;
}

struct Messages : CMsgWindow {
    void ShowText(const std::wstring& text, unsigned) override { shown += text + L"\n"; }
    std::wstring shown;
};

// The listing the build stores describes the code it downloaded, so debug points can be set through the
// facade: no message 20166, the trigger placed at the line, and its removal told by event 29.
TEST_F(ArmDebug, DebugPointsOnTheDownloadedBuild)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload());
    bool listing = false;
    CRealDebug* trigger = nullptr;
    std::vector<std::uint16_t> lines;
    ide->Ui([&] {
        listing = M().CheckListingFile();
        trigger = M().SetTrigger(3, L"Main");
        if (trigger)
            M().GetLineTriggerOnModule(L"Main", lines);
    });
    EXPECT_TRUE(listing);
    EXPECT_TRUE(ide->boxes.empty()) << Narrow(ide->boxes.front());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(lines, std::vector<std::uint16_t>{3});
    ClearEvents();
    bool removed = false;
    ide->Ui([&] {
        EXPECT_EQ(M().GetTrigger(0), trigger);
        EXPECT_TRUE(M().TriggerExistAt(3, L"Main"));
        removed = M().RemoveTrigger(3, L"Main");
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(Count(prj::PRJEVT_DEBUG_POINT_REMOVED), 1);
    EXPECT_EQ(LastValue(prj::PRJEVT_DEBUG_POINT_REMOVED), 0);

    // A breakpoint on the same build: its program calls the run-time's breakpoint routine at the address the
    // target reports (command 1552). A target that refuses to tell gets no patch, and the user is told.
    engine->InjectFault({qe::sim::FaultKind::Nack, 1552, 0});
    Messages messages;
    CRealDebug* breakpoint = nullptr;
    ide->Ui([&] {
        M().SetMessagesWindow(&messages);
        breakpoint = M().SetBreakpoint(3, L"Main");
        CPlcErrors& errors = *M().GetErrorManager();
        errors.GoTop();
        for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
            messages.shown += line + L"\n";
    });
    EXPECT_EQ(breakpoint, nullptr);
    // The one refusal is the missing routine; the processor's generic functions are no part of a patch module.
    EXPECT_NE(messages.shown.find(L"A4108: _PLCBREAKPOINT"), std::wstring::npos) << Narrow(messages.shown);
    EXPECT_EQ(messages.shown.find(L"A4109"), std::wstring::npos) << Narrow(messages.shown);
    EXPECT_NE(messages.shown.find(L"Generating the patch code failed"), std::wstring::npos) << Narrow(messages.shown);
    ide->Ui([&] { M().SetMessagesWindow(nullptr); });
}

// The hooks of a trigger and of a breakpoint on the downloaded build, read back from the target and judged by
// llvm-mc: a branch over the first instruction of the line to the patch's entry in its slot, nothing else of
// the program changed; removing the points puts the code back as it was downloaded. The patch slots lie in
// the debug area, or without one below the end of the code area; the hooks are written directly or, when the
// image says so, by the run-time from the patch descriptor at the start of the debug area.
TEST_F(ArmDebug, HooksBranchToTheirPatchesAndRemovalRestoresTheProgram)
{
    const struct {
        int core;
        const char* triple;
        bool debugArea;
        bool descriptor;
    } cases[] = {{0, "armv7", true, false}, {7, "thumbv7", false, false}, {0, "armv7", true, true}};
    for (const auto& c : cases) {
        const std::string sub = std::string("hook") + c.triple + (c.descriptor ? "d" : "");
        SCOPED_TRACE(sub);
        path = MakeProject(dir, kStMain, sub);
        ASSERT_FALSE(path.empty());
        // The project's image and the target's, the same file in two folders.
        for (const std::string& image : {Narrow(dir(sub + "/conveyor.imgx")), ImagePath()}) {
            std::ifstream in(image);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            for (auto [flag, on] : {std::pair{std::string("debugArea"), c.debugArea},
                                    std::pair{std::string("patchDescriptor"), c.descriptor}}) {
                const std::string from = flag + (on ? R"(="false")" : R"(="true")");
                if (const std::size_t at = text.find(from); at != std::string::npos)
                    text.replace(at, from.size(), flag + (on ? R"(="true")" : R"(="false")"));
            }
            std::ofstream(image, std::ios::trunc) << text;
        }
        ClearEvents();
        ASSERT_TRUE(StartBuildAndDownload(c.core));
        const qe::sim::SimArea* codeArea = engine->Memory().Area(qe::sim::AreaKind::Code);
        ASSERT_NE(codeArea, nullptr);
        const std::uint32_t base = codeArea->base;
        const std::uint32_t length = engine->GetState().programLength;
        const std::vector<unsigned char> downloaded = ReadMemory(base, length);

        Messages messages;
        CRealDebug* trigger = nullptr;
        CRealDebug* breakpoint = nullptr;
        bool compiled = false;
        ide->Ui([&] {
            M().SetMessagesWindow(&messages);
            trigger = M().SetTrigger(3, L"Main");
            if (trigger != nullptr)
                compiled = trigger->DefineCondition(L"", true);
            breakpoint = M().SetBreakpoint(5, L"Main");
        });
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(compiled) << Narrow(messages.shown);
        ASSERT_NE(breakpoint, nullptr) << Narrow(messages.shown);
        EXPECT_TRUE(messages.shown.empty()) << Narrow(messages.shown);

        // Each hook: 4 bytes at the line's first instruction, a branch into its own slot.
        std::vector<unsigned char> expected = downloaded;
        for (CRealDebug* point : {trigger, breakpoint}) {
            const std::uint32_t at = point->GetPatchAddr();
            ASSERT_GE(at, base);
            ASSERT_LE(at + 4, base + length);
            const std::vector<unsigned char> hook = ReadMemory(at, 4);
            std::string text;
            const std::optional<std::uint32_t> target = BranchTarget(c.triple, at, hook, text);
            ASSERT_TRUE(target.has_value()) << text;
            EXPECT_EQ(*target, point->GetEntryAddr()) << text;
            const qe::sim::SimArea* slot = engine->Memory().Find(*target, 4);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->kind, c.debugArea ? qe::sim::AreaKind::Debug : qe::sim::AreaKind::Code);
            EXPECT_GE(*target, base + length) << "patch code lies behind the program";
            EXPECT_NE(ReadMemory(*target, 4), std::vector<unsigned char>(4, 0)) << "patch code was downloaded";
            std::copy(hook.begin(), hook.end(), expected.begin() + (at - base));
        }
        EXPECT_EQ(ReadMemory(base, length), expected) << "only the hooks changed the program";
        EXPECT_EQ(engine->GetState().patches, c.descriptor ? 2u : 0u) << "command 1536 only for the descriptor";

        // The breakpoint's program calls the routine the target reported (command 1552).
        std::string text;
        unsigned long routine = 0;
        ide->Ui([&] { EXPECT_TRUE(Comm().GetPlcBreakpointAddress(routine)); });
        EXPECT_NE(routine, 0u);
        EXPECT_TRUE(CallsThrough(c.triple, breakpoint->GetEntryAddr(), ReadMemory(breakpoint->GetEntryAddr(), 128),
                                 std::uint32_t(routine), text))
            << std::hex << "routine 0x" << routine << "\n"
            << text;

        const std::uint32_t hooks[] = {trigger->GetPatchAddr() - base, breakpoint->GetPatchAddr() - base};
        bool removedTrigger = false, removedBreakpoint = false;
        ide->Ui([&] {
            removedBreakpoint = M().RemoveBreakpoint(5, L"Main");
            removedTrigger = M().RemoveTrigger(3, L"Main");
            M().SetMessagesWindow(nullptr);
        });
        EXPECT_TRUE(removedBreakpoint);
        EXPECT_TRUE(removedTrigger);
        EXPECT_TRUE(messages.shown.empty()) << Narrow(messages.shown);
        // The restore puts back each displaced instruction as the build compiled it: the code file's code at
        // the listed address (the code starts at offset 334 + codeOffs of the file, the listing's addresses at
        // the code area's start). The simulated target keeps the download stream where a real run-time runs
        // the code, so there the restore only has to match the code file.
        const std::vector<unsigned char> cod = ReadAll(Narrow(dir(sub + "/conveyor.cod")));
        ASSERT_GT(cod.size(), 334u + 64u);
        const auto le32 = [&](std::size_t at) {
            return std::uint32_t(cod[at] | cod[at + 1] << 8 | cod[at + 2] << 16 | std::uint32_t(cod[at + 3]) << 24);
        };
        ASSERT_EQ(cod[334] | cod[335] << 8, 0x5751) << "extended image header";
        const std::size_t codeStart = 334 + le32(334 + 24);
        const std::uint32_t codeSize = le32(334 + 20);
        ASSERT_LE(codeStart + codeSize, cod.size());
        const std::vector<unsigned char> restored = ReadMemory(base, length);
        for (const std::uint32_t at : hooks) {
            ASSERT_LE(at + 4, codeSize);
            EXPECT_EQ(std::vector<unsigned char>(restored.begin() + at, restored.begin() + at + 4),
                      std::vector<unsigned char>(cod.begin() + std::ptrdiff_t(codeStart + at),
                                                 cod.begin() + std::ptrdiff_t(codeStart + at + 4)))
                << "the hooked instruction back in memory order at 0x" << std::hex << base + at;
        }
        for (std::uint32_t i = 0; i < length; ++i) {
            if (restored[i] == downloaded[i])
                continue;
            const bool displaced = (i >= hooks[0] && i < hooks[0] + 16) || (i >= hooks[1] && i < hooks[1] + 16);
            EXPECT_TRUE(displaced && i < codeSize && restored[i] == cod[codeStart + i])
                << std::hex << "at 0x" << base + i << ": 0x" << int(restored[i]);
        }
        ide.reset();
    }
}

// The facade deleted with the project still open (a close refused by a failed save leaves it so) and a
// trigger set: the trigger and the symbol tables' address generators are the processor plug-in's objects,
// and go before its library does.
TEST_F(ArmDebug, DeletingTheFacadeWithTheProjectOpenAndATriggerSet)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload());
    CRealDebug* trigger = nullptr;
    bool open = false;
    ide->Ui([&] {
        trigger = M().SetTrigger(3, L"Main");
        open = M().IsOpen();
        ide->manager.reset();
    });
    EXPECT_NE(trigger, nullptr);
    EXPECT_TRUE(open);
    EXPECT_EQ(ide->manager, nullptr);
}

// Debug mode on the downloaded build binds the target: the time is written at "$$DEBUGID$$" (its address
// read from the symbol file by xmllint); off releases it with 0.
TEST_F(ArmDebug, DebugModeWritesTheDebugIdOnTheTarget)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    FILE* pipe = popen(
        ("xmllint --xpath 'string(//*[@path=\"$$DEBUGID$$\"]/@addr)' '" + Narrow(dir("st/conveyor.sym.xml")) + "'")
            .c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    char text[64] = {};
    const std::size_t read = fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    ASSERT_GT(read, 0u) << "no $$DEBUGID$$ in the symbol file";
    const std::uint32_t address = std::uint32_t(std::stoul(text, nullptr, 16));
    const auto word = [&] {
        const std::vector<unsigned char> bytes = ReadMemory(address, 4);
        return bytes.size() == 4
                   ? std::uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24)
                   : 0xDEADBEEFu;
    };

    ClearEvents();
    bool on = false, can = false;
    const std::uint32_t before = std::uint32_t(std::time(nullptr));
    ide->Ui([&] {
        can = M().CanEnableDebug();
        on = M().SetDebugState(true);
    });
    const std::uint32_t after = std::uint32_t(std::time(nullptr));
    EXPECT_TRUE(can);
    ASSERT_TRUE(on);
    EXPECT_EQ(LastValue(prj::PRJEVT_READ_ONLY), 1);
    const std::uint32_t id = word();
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);

    bool off = false;
    ide->Ui([&] { off = M().SetDebugState(false); });
    EXPECT_TRUE(off);
    EXPECT_EQ(word(), 0u);
    EXPECT_EQ(LastValue(prj::PRJEVT_READ_ONLY), 0);
}

} // namespace
} // namespace onlinetest

namespace onlinetest {
namespace {

const wchar_t* const kTwoTasks = LR"(CONFIGURATION Conveyor
	RESOURCE Cpu1 ON ArmCortex
		TASK Fast(ID := 2, PERIOD := 10000);
		TASK Slow(ID := 3, PERIOD := 100000);
	END_RESOURCE
END_CONFIGURATION
PROGRAM Main WITH Fast;
PROGRAM Other WITH Slow;
VAR_GLOBAL
	a : DINT;
	b : DINT;
	c : DINT;
END_VAR
PROGRAM Main
{CODE:ST}
a := a + 1;
b := b + 1;
END_PROGRAM
PROGRAM Other
{CODE:ST}
c := c + 1;
END_PROGRAM
)";

class ArmRun : public ArmDebug {
protected:
    std::uint32_t Value(const wchar_t* name)
    {
        std::uint32_t address = 0;
        ide->Ui([&] {
            const auto found = M().GetDebugSymbolTable()->FindSymbol(name, L"");
            if (!found.empty())
                address = found.front().address;
        });
        EXPECT_NE(address, 0u) << Narrow(name);
        const std::vector<unsigned char> bytes = ReadMemory(address, 4);
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    }
    template <class F> bool Until(F done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
};

// A breakpoint set through the facade on the downloaded build halts its task on the simulated target (the
// stepped clock): the task's cycle no longer runs while the other task's does, the watcher sees the halt,
// and continuing runs the rest of the halted cycle.
TEST_F(ArmRun, ABreakpointHaltsItsTaskTheWatcherSeesItAndContinueResumes)
{
    path = MakeProject(dir, kTwoTasks, "run");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    bool debugging = false;
    ide->Ui([&] { debugging = M().SetDebugState(true); });
    ASSERT_TRUE(debugging);
    engine->StepClock(100);
    EXPECT_EQ(Value(L"A"), 10u) << "the program runs: ten cycles of 10 ms";
    EXPECT_EQ(Value(L"C"), 1u);

    Messages messages;
    CRealDebug* breakpoint = nullptr;
    ide->Ui([&] {
        M().SetMessagesWindow(&messages);
        breakpoint = M().SetBreakpoint(2, L"Main");
    });
    ASSERT_NE(breakpoint, nullptr) << Narrow(messages.shown);
    engine->StepClock(10);
    EXPECT_EQ(Value(L"A"), 11u);
    EXPECT_EQ(Value(L"B"), 10u) << "halted at line 2";
    EXPECT_TRUE(Until([&] {
        bool halted = false;
        ide->Ui([&] {
            M().UpdateDebugStatus();
            halted = M().IsHalted();
        });
        return halted;
    })) << "the watcher reads the breakpoint mask";
    engine->StepClock(300);
    EXPECT_EQ(Value(L"A"), 11u) << "the halted task's cycle no longer runs";
    EXPECT_EQ(Value(L"C"), 4u) << "the other task goes on (100 ms)";
    EXPECT_TRUE(engine->RunView().tasks.at(0).halted);

    // A trigger on the other program counts its hits as the program runs.
    CRealDebug* trigger = nullptr;
    bool compiled = false;
    ide->Ui([&] {
        trigger = M().SetTrigger(1, L"Other");
        if (trigger != nullptr)
            compiled = trigger->DefineCondition(L"", true);
    });
    ASSERT_NE(trigger, nullptr) << Narrow(messages.shown);
    ASSERT_TRUE(compiled) << Narrow(messages.shown);
    ASSERT_TRUE(engine->Poke(trigger->GetEnableAddr(), {1}));
    const std::vector<unsigned char> before = ReadMemory(trigger->GetExeStateAddr(), 4);
    engine->StepClock(300);
    const std::vector<unsigned char> after = ReadMemory(trigger->GetExeStateAddr(), 4);
    EXPECT_EQ(std::int32_t(after[0] - before[0]), 3) << "three cycles of the 100 ms task passed the trigger";
    EXPECT_EQ(Value(L"C"), 7u);

    bool resumed = false;
    ide->Ui([&] { resumed = M().TargetRun(); });
    EXPECT_TRUE(resumed);
    engine->StepClock(1);
    EXPECT_EQ(Value(L"B"), 11u) << "the rest of the halted cycle";
    engine->StepClock(10);
    EXPECT_EQ(Value(L"A"), 12u) << "the next cycle reaches the breakpoint again";
    EXPECT_EQ(Value(L"B"), 11u);
    EXPECT_TRUE(Until([&] {
        bool halted = false;
        ide->Ui([&] {
            M().UpdateDebugStatus();
            halted = M().GetDebugManager()->GetBreakMask() != 0 && M().GetDebugManager()->GetBreakMask() != 0xFFFFFFFFu;
        });
        return halted;
    }));

    bool removed = false;
    ide->Ui([&] {
        EXPECT_TRUE(M().RemoveTrigger(1, L"Other"));
        removed = M().RemoveBreakpoint(2, L"Main");
        M().UpdateDebugStatus();
        resumed = M().TargetRun();
        M().SetMessagesWindow(nullptr);
        M().SetDebugState(false);
    });
    EXPECT_TRUE(removed);
    EXPECT_TRUE(resumed);
    engine->StepClock(30);
    EXPECT_GE(Value(L"B"), 14u) << "without the breakpoint the task runs freely";
    EXPECT_EQ(Value(L"A"), Value(L"B"));
}

// The graphic trigger set through the facade on the downloaded build: its patch runs in the task's cycle on
// the simulated target (stepped clock) and fills the sample buffer of the variable with the value it has at
// the line, one sample a cycle, its index counting the samples.
class GraphRun : public ArmRun, public ::testing::WithParamInterface<int> {};

TEST_P(GraphRun, TheGraphicTriggerFillsItsSampleBufferAsTheProgramRuns)
{
    path = MakeProject(dir, kTwoTasks, "graph");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload(GetParam()));
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    bool debugging = false;
    ide->Ui([&] { debugging = M().SetDebugState(true); });
    ASSERT_TRUE(debugging);
    engine->StepClock(100);
    ASSERT_EQ(Value(L"A"), 10u);

    Messages messages;
    CGraphRealDebug* graph = nullptr;
    std::uint32_t addressA = 0;
    bool added = false, started = false;
    auto sampled = std::make_unique<CPlcVar>(L"a", L"DINT");
    ide->Ui([&] {
        M().SetMessagesWindow(&messages);
        addressA = M().GetDebugSymbolTable()->FindSymbol(L"A", L"").front().address;
        sampled->GetAddr().SetAbsoluteAddress(addressA);
        graph = M().SetGraphTrigger(2, L"Main");
        if (graph == nullptr)
            return;
        added = graph->AddVar(sampled.get(), L"a");
        started = added && graph->BeginAcquisition();
    });
    ASSERT_NE(graph, nullptr) << Narrow(messages.shown);
    ASSERT_TRUE(added) << graph->GetLastMessage() << " " << Narrow(messages.shown);
    ASSERT_TRUE(started) << graph->GetLastMessage() << " " << Narrow(messages.shown);
    const std::uint32_t buffer = std::uint32_t(graph->GetDbgAddrFromRealAddr(addressA));
    const std::uint32_t index = std::uint32_t(graph->GetIdxVarAddr());
    ASSERT_NE(buffer, 0xFFFFFFFFu);

    auto word = [&](std::uint32_t address) {
        const std::vector<unsigned char> b = ReadMemory(address, 4);
        return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
    };
    EXPECT_EQ(word(index), 0u) << "nothing sampled before the next cycle";
    engine->StepClock(50);
    EXPECT_EQ(Value(L"A"), 15u) << "the program runs on with the hook in it";
    EXPECT_EQ(Value(L"B"), 15u);
    ASSERT_EQ(word(index), 5u) << "one sample a cycle";
    // At line 2 the cycle has counted a already: the samples are 11 ... 15.
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(word(buffer + 4 * i), 11 + i) << "sample " << i;
    EXPECT_EQ(engine->RunView().errorCode, 0) << engine->RunView().errorText;

    bool removed = false;
    ide->Ui([&] {
        removed = M().RemoveGraphTrigger();
        M().SetMessagesWindow(nullptr);
        M().SetDebugState(false);
    });
    EXPECT_TRUE(removed) << Narrow(messages.shown);
    engine->StepClock(30);
    EXPECT_EQ(word(index), 5u) << "no sampling once the hook is out";
    EXPECT_EQ(Value(L"A"), 18u);
}

// The plug-in's cores: 0 ARM32, 7 Thumb-2.
INSTANTIATE_TEST_SUITE_P(Cores, GraphRun, ::testing::Values(0, 7), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 7 ? "Thumb2" : "Arm32";
});

// Deleting the facade while a trigger is set whose hook can no longer be written: the patch's destructor
// shows nothing in the messages window (which the program may have closed already: a window deleted before
// the facade ended in a call of a pure virtual function) and the process goes on.
TEST_F(ArmRun, DeletingTheFacadeWithAHookThatCannotBeRemovedShowsNothingAndLivesOn)
{
    path = MakeProject(dir, kTwoTasks, "unhook");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(StartBuildAndDownload());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    // A window that fails the test when it is used after the program closed it.
    struct ClosingWindow : CMsgWindow {
        void ShowText(const std::wstring& text, unsigned) override
        {
            if (closed)
                ADD_FAILURE() << "shown after the window closed: " << Narrow(text);
            shown += text + L"\n";
        }
        bool closed = false;
        std::wstring shown;
    } window;
    bool debugging = false, compiled = false;
    CRealDebug* trigger = nullptr;
    ide->Ui([&] {
        debugging = M().SetDebugState(true);
        M().SetMessagesWindow(&window);
        trigger = M().SetTrigger(1, L"Other");
        if (trigger != nullptr)
            compiled = trigger->DefineCondition(L"", true);
    });
    ASSERT_TRUE(debugging);
    ASSERT_NE(trigger, nullptr) << Narrow(window.shown);
    ASSERT_TRUE(compiled) << Narrow(window.shown);
    ASSERT_TRUE(trigger->IsInstalled());
    engine->InjectFault({qe::sim::FaultKind::FailBlock, std::nullopt, 0});
    window.closed = true;
    ide.reset();
    engine->ClearFaults();
    EXPECT_EQ(ide, nullptr);
}

// The same against the daemon on its real clock, through the facade's Unix-socket connection: the
// breakpoint's task stops counting while the other goes on, the watcher sees the halt, continue resumes.
TEST_F(ArmRun, ABreakpointHaltsItsTaskOnTheDaemon)
{
    path = MakeProject(dir, kTwoTasks, "daemon");
    ASSERT_FALSE(path.empty());
    SimTargetDaemon daemon(dir("daemon-target"), Narrow(dir("daemon/conveyor.imgx")),
                           {"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
    std::filesystem::create_directories(dir("daemon-target"));
    ASSERT_TRUE(daemon.Start());
    StartArmIde();
    ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
    bool connected = false;
    ide->Ui([&] {
        connected = M().Connect(true, daemon.CommString().c_str(), nullptr);
        if (connected)
            Comm().GetTargetComm()->SetCommandTiming(300, 1);
    });
    ASSERT_TRUE(connected);
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    // The count of a task: "task<id>=<period>/<count>/..." in the control socket's "run" line.
    const auto count = [&](int id) {
        const std::string line = daemon.Control("run");
        const std::string key = " task" + std::to_string(id) + "=";
        const std::size_t at = line.find(key);
        if (at == std::string::npos)
            return -1L;
        const std::size_t slash = line.find('/', at);
        return std::stol(line.substr(slash + 1));
    };
    const auto halted = [&] {
        bool h = false;
        ide->Ui([&] {
            M().UpdateDebugStatus();
            h = M().GetDebugManager()->GetBreakMask() != 0 && M().GetDebugManager()->GetBreakMask() != 0xFFFFFFFFu;
        });
        return h;
    };
    EXPECT_TRUE(Until([&] { return count(2) > 5; })) << daemon.Control("run");

    bool debugging = false;
    CRealDebug* breakpoint = nullptr;
    Messages messages;
    ide->Ui([&] {
        debugging = M().SetDebugState(true);
        M().SetMessagesWindow(&messages);
        breakpoint = M().SetBreakpoint(2, L"Main");
    });
    ASSERT_TRUE(debugging);
    ASSERT_NE(breakpoint, nullptr) << Narrow(messages.shown);
    EXPECT_TRUE(Until(halted)) << daemon.Control("run");
    const long stopped = count(2), other = count(3);
    EXPECT_TRUE(Until([&] { return count(3) >= other + 2; })) << "the other task goes on";
    EXPECT_EQ(count(2), stopped) << "the halted task's cycles do not complete";
    EXPECT_NE(daemon.Control("run").find("/halted"), std::string::npos);

    bool removed = false, resumed = false;
    ide->Ui([&] {
        removed = M().RemoveBreakpoint(2, L"Main");
        resumed = M().TargetRun();
        M().SetMessagesWindow(nullptr);
    });
    EXPECT_TRUE(removed);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(Until([&] { return count(2) > stopped + 5; })) << daemon.Control("run");
    ide->Ui([&] { M().SetDebugState(false); });
}

} // namespace
} // namespace onlinetest
