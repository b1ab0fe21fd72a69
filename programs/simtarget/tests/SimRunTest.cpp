// The run-time of the simulated target: programs written word by word in ARM32 run on the emulator on the
// example's image; breakpoints halt one task, "_plcerror" and the watchdog stop the program with their
// errors, forced values and inputs reach the program, and the daemon answers while a long cycle runs and
// comes back with the program and its retained data after a kill.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "QeTest/SimTargetDaemon.h"
#include "QeTest/SimTargetLink.h"
#include "QeTest/TempFolder.h"
#include "simtarget/SimEngine.h"

using namespace qe::sim;

namespace {

constexpr std::uint32_t kExampleMemo = 0x4A320001;
constexpr std::uint32_t kWordA = 0x20008000; // data words the test programs count in
constexpr std::uint32_t kWordB = 0x20008004;
constexpr std::uint32_t kWordC = 0x20008008;
constexpr std::uint32_t kRetainedWord = 0x20021000;

std::string ExampleImage()
{
    return std::string(QE_TEST_DATA) + "/../../../../examples/conveyor/conveyor.imgx";
}

// A cycle in ARM32: pushes lr, the instructions, pops pc; literals follow the code.
class Cycle {
public:
    Cycle() { m_code.push_back(0xE52DE004); } // str lr, [sp, #-4]!
    Cycle& Word(std::uint32_t word)
    {
        m_code.push_back(word);
        return *this;
    }
    Cycle& Load(int reg, std::uint32_t value) // ldr reg, [pc, #literal]
    {
        m_loads.push_back({m_code.size(), value});
        return Word(0xE59F0000 | std::uint32_t(reg) << 12);
    }
    Cycle& Increment(std::uint32_t address)
    {
        return Load(1, address).Word(0xE5912000).Word(0xE2822001).Word(0xE5812000); // ldr, add #1, str
    }
    Cycle& Call(std::uint32_t routine) { return Load(12, routine).Word(0xE12FFF3C); } // blx r12
    std::vector<std::uint32_t> Done() const
    {
        std::vector<std::uint32_t> code = m_code;
        code.push_back(0xE49DF004); // ldr pc, [sp], #4
        for (const auto& [at, value] : m_loads) {
            const std::size_t literal = code.size();
            code.push_back(value);
            code[at] |= std::uint32_t(literal * 4 - (at * 4 + 8));
        }
        return code;
    }

private:
    std::vector<std::uint32_t> m_code;
    std::vector<std::pair<std::size_t, std::uint32_t>> m_loads;
};

class SimRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(engine.Load(qe::WideFromUtf8(ExampleImage()), SimOptions{}, error)) << error;
        qe::targets::RegisterLoopEndpoint(L"run-test", &engine);
        link.SetTimeOut(500);
        ASSERT_TRUE(link.Open(L"SIM:target=plc1#LOOP:run-test"));
    }
    void TearDown() override
    {
        link.Close();
        qe::targets::UnregisterLoopEndpoint(L"run-test");
    }
    std::uint32_t Routine(const char* name) const
    {
        for (const _PLCIEC_FCNREC& f : engine.Image().GetFunctionRecs())
            if (std::strcmp(f.name, name) == 0)
                return f.address;
        ADD_FAILURE() << name << " is not in the image";
        return 0;
    }
    std::uint32_t Read(std::uint32_t address)
    {
        std::vector<std::uint8_t> b;
        EXPECT_TRUE(engine.Peek(address, 4, b));
        return b.size() == 4 ? b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24) : 0;
    }
    unsigned long Answer(unsigned short command, long argument = -1)
    {
        unsigned long answer = 0;
        EXPECT_TRUE(Ask(link, command, &answer, argument)) << "command " << command;
        return answer;
    }
    void Run(const std::vector<SimTaskDef>& tasks, const std::vector<std::vector<std::uint32_t>>& cycles)
    {
        ASSERT_TRUE(Download(link, MakeArmProgram(0xC0DE0000 + ++m_programs, kExampleMemo, tasks, cycles)));
        ASSERT_TRUE(engine.RunView().loaded) << engine.RunView().errorText;
    }

    CSimEngine engine;
    CDeviceMng link{false};
    unsigned m_programs = 0;
};

TEST_F(SimRun, ABreakpointHaltsItsTaskTheOtherGoesOnAndResumeFinishesTheCycle)
{
    const std::uint32_t breakpoint = engine.BreakpointRoutineAddress();
    ASSERT_NE(breakpoint, 0u);
    Run({{2, 10}, {3, 10}},
        {Cycle().Increment(kWordA).Word(0xE3A00003).Call(breakpoint).Increment(kWordB).Done(), // r0 = id 3
         Cycle().Increment(kWordC).Done()});
    const unsigned long mask = Answer(CMD_BREAKPOINT_MASK_ADDRESS);
    const unsigned long count = Answer(0x4300 + 2);
    engine.StepClock(10);
    EXPECT_EQ(Read(kWordA), 1u);
    EXPECT_EQ(Read(kWordB), 0u) << "halted before the rest of its cycle";
    EXPECT_EQ(Read(mask), 1u << 3) << "the breakpoint's bit";
    engine.StepClock(50);
    EXPECT_EQ(Read(kWordA), 1u) << "its cycle no longer runs";
    EXPECT_EQ(Read(kWordC), 6u) << "the other task goes on" << engine.RunView().errorText;
    EXPECT_EQ(Read(count), 0u) << "the halted cycle is not complete";
    EXPECT_TRUE(engine.RunView().tasks[0].halted);

    EXPECT_EQ(Answer(CMD_BREAKPOINT_RESUME, 1 << 3), 1u << 3) << "the argument stays as the answer";
    EXPECT_EQ(Read(mask), 0u);
    engine.StepClock(1);
    EXPECT_EQ(Read(kWordB), 1u) << "the rest of the halted cycle";
    EXPECT_EQ(Read(count), 1u);
    engine.StepClock(10);
    EXPECT_EQ(Read(kWordA), 2u) << "the next cycle halts again";
    EXPECT_EQ(Read(mask), 1u << 3);
}

TEST_F(SimRun, RunTimeErrorsStopTheProgramWithTheirCodeAndLine)
{
    struct Case {
        const char* what;
        Cycle cycle;
        std::uint16_t code;
        std::int32_t line;
    };
    // "_plcerror" as the division check calls it: r0 1, r1 0, r2 and r3 no texts, the line word on the stack.
    Cycle division;
    division.Word(0xE3A00001).Word(0xE3A01000).Word(0xE3A02000).Word(0xE3A03000); // r0 1, r1-r3 0
    division.Word(0xE3A0402A).Word(0xE52D4004);                                 // push line 42
    division.Call(Routine("_PLCERROR")).Word(0xE28DD004).Increment(kWordB);      // add sp, sp, #4
    Cycle endless;
    endless.Increment(kWordB).Word(0xEAFFFFFE); // b .
    Cycle fault;
    fault.Load(1, 0x90000000).Word(0xE5912000); // a read outside every area
    const Case cases[] = {
        {"division by zero", division, 0x0101, 42}, // "EXEC ERR 257"
        {"endless loop", endless, kErrorWatchdog, -1},
        {"memory fault", fault, kErrorCpuFault, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.Poke(kWordB, {0, 0, 0, 0});
        Run({{2, 10}}, {c.cycle.Done()});
        engine.StepClock(10);
        const SimRunView view = engine.RunView();
        EXPECT_FALSE(view.running);
        EXPECT_EQ(view.errorCode, c.code) << view.errorText;
        EXPECT_EQ(view.errorLine, c.line);
        EXPECT_EQ(Answer(CMD_APPLICATION_ERROR), c.code);
        EXPECT_EQ(Answer(CMD_RUN_STATE) & RUNSTATE_RUNNING, 0u);
        EXPECT_EQ(Read(kWordB), c.code == kErrorWatchdog ? 1u : 0u) << "the task stopped where it failed";
        // The remote log's error record: kind 0, the code as its type, the line.
        const unsigned long record = Answer(CMD_REMOTE_LOG_NEXT);
        EXPECT_EQ(Read(std::uint32_t(record)) & 0xFFFF, 0u);
        EXPECT_EQ(Read(std::uint32_t(record) + 4), c.code);
        EXPECT_EQ(std::int32_t(Read(std::uint32_t(record) + 12)), c.line);
        engine.StepClock(50);
        EXPECT_EQ(Read(kWordB), c.code == kErrorWatchdog ? 1u : 0u) << "nothing runs after the error";
        // A start runs the program again.
        EXPECT_EQ(Answer(CMD_START), 0u);
        EXPECT_TRUE(engine.RunView().running);
        EXPECT_EQ(Answer(CMD_APPLICATION_ERROR), 0u);
    }
}

TEST_F(SimRun, ForcedValuesInputsAndWritesReachTheProgram)
{
    Run({{2, 10}}, {Cycle().Increment(kWordA).Done()});
    engine.StepClock(30);
    EXPECT_EQ(Read(kWordA), 3u);
    ASSERT_TRUE(engine.Force(kWordA, {100, 0, 0, 0}));
    engine.StepClock(20);
    EXPECT_EQ(Read(kWordA), 101u) << "forced at the start of every cycle, then counted once";
    engine.Unforce(kWordA);
    engine.StepClock(20);
    EXPECT_EQ(Read(kWordA), 103u);
    // A write of a client (the watch manager's) lands in the program's memory.
    ASSERT_TRUE(link.WriteBlock(kWordA, std::vector<std::uint8_t>{7, 0, 0, 0}.data(), 4));
    engine.StepClock(10);
    EXPECT_EQ(Read(kWordA), 8u);
    EXPECT_FALSE(engine.Force(engine.Memory().Area(AreaKind::Code)->base, {1})) << "code cannot be forced";
    EXPECT_TRUE(engine.SetInput(3, {0x5A}));
    EXPECT_EQ(Read(0x40000000) >> 24, 0x5Au) << "byte 3 of the input block";
    EXPECT_FALSE(engine.SetInput(64, {1})) << "past the input block";
}

TEST_F(SimRun, StopStartAndTheColdStartClearWhatTheyShould)
{
    Run({{2, 10}}, {Cycle().Increment(kWordA).Increment(kRetainedWord).Done()});
    engine.StepClock(30);
    EXPECT_EQ(Answer(CMD_STOP), 0u);
    engine.StepClock(30);
    EXPECT_EQ(Read(kWordA), 3u) << "stopped";
    EXPECT_EQ(Answer(CMD_START), 0u);
    engine.StepClock(10);
    EXPECT_EQ(Read(kWordA), 4u) << "a plain start goes on";
    EXPECT_EQ(Answer(CMD_START_WARM), 0u);
    EXPECT_EQ(Read(kWordA), 0u) << "a warm start clears the data";
    EXPECT_EQ(Read(kRetainedWord), 4u) << "and keeps the retained area";
    EXPECT_EQ(Answer(CMD_START_COLD), 0u);
    EXPECT_EQ(Read(kRetainedWord), 0u) << "a cold start clears it too";
}

TEST_F(SimRun, ARefusedOrBrokenDownloadLeavesTheRunningProgramRunning)
{
    Run({{2, 10}}, {Cycle().Increment(kWordA).Done()});
    engine.StepClock(30);
    // A stream whose byte sum is wrong is refused at its commit; one never committed is dropped with its
    // connection.
    std::vector<std::uint8_t> broken = MakeArmProgram(0xBAD00001, kExampleMemo, {{2, 10}}, {Cycle().Done()});
    broken.back() ^= 0xFF;
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, broken));
    EXPECT_EQ(Command(link, CMD_RESET), 255);
    engine.StepClock(30);
    EXPECT_EQ(Read(kWordA), 6u) << "the old program ran on";
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, MakeArmProgram(0xBAD00002, kExampleMemo, {{2, 10}}, {Cycle().Done()})));
    link.Close();
    ASSERT_TRUE(link.Open(L"SIM:target=plc1#LOOP:run-test"));
    engine.StepClock(30);
    EXPECT_EQ(Read(kWordA), 9u) << "and runs on after a download broken off";
    EXPECT_EQ(engine.GetState().codeId, 0xC0DE0001u);
}

// The daemon with its real clock.
class SimRunDaemon : public testing::Test {
protected:
    void Connect()
    {
        link.Close();
        link.SetTimeOut(2000);
        ASSERT_TRUE(link.Open(daemon.CommString()));
    }
    std::uint32_t Read(std::uint32_t address)
    {
        std::uint8_t b[4] = {};
        EXPECT_TRUE(link.ReadBlock(address, b, 4));
        return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    }
    template <class F> bool WaitFor(F done, int ms = 10000)
    {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            if (done())
                return true;
        return done();
    }

    TempFolder folder;
    SimTargetDaemon daemon{folder.path(), ExampleImage()};
    CDeviceMng link{false};
};

TEST_F(SimRunDaemon, AnEndlessLoopTripsTheWatchdogWhileTheDaemonAnswers)
{
    ASSERT_TRUE(daemon.Start());
    Connect();
    // Task 3 loops for ever (period 500 ms: its watchdog is 2 s); task 2 counts meanwhile.
    Cycle endless;
    endless.Word(0xEAFFFFFE);
    ASSERT_TRUE(Download(link, MakeArmProgram(0xC0DE1000, kExampleMemo, {{2, 10}, {3, 500}},
                                              {Cycle().Increment(kWordA).Done(), endless.Done()})));
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // task 3 is in its cycle now
    // Without slices every answer would wait for the watchdog (2 s). The median keeps a busy test machine,
    // whose scheduler may hold the daemon back now and then, from failing a target that answers in time.
    std::vector<long> answers;
    for (int i = 0; i < 20; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_NE(Read(kWordA), 0xFFFFFFFFu);
        answers.push_back(long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count()));
    }
    std::sort(answers.begin(), answers.end());
    EXPECT_LT(answers[answers.size() / 2], 100)
        << "the daemon answers within 100 ms while a cycle runs (slowest " << answers.back() << " ms)";
    EXPECT_TRUE(WaitFor([&] {
        unsigned long code = 0;
        return Ask(link, CMD_APPLICATION_ERROR, &code) && code == kErrorWatchdog;
    })) << daemon.Control("run");
    unsigned long state = 1;
    EXPECT_TRUE(Ask(link, CMD_RUN_STATE, &state));
    EXPECT_EQ(state & RUNSTATE_RUNNING, 0u);
}

TEST_F(SimRunDaemon, KilledInTheMiddleOfACycleTheProgramAndItsRetainedDataComeBack)
{
    ASSERT_TRUE(daemon.Start());
    Connect();
    // Each cycle counts in the retained area and then spins for about 2 ms of emulated time.
    Cycle busy;
    busy.Increment(kRetainedWord).Load(0, 100000).Word(0xE2500001).Word(0x1AFFFFFD); // subs, bne
    ASSERT_TRUE(Download(link, MakeArmProgram(0xC0DE2000, kExampleMemo, {{2, 10}}, {busy.Done()})));
    ASSERT_TRUE(WaitFor([&] { return Read(kRetainedWord) > 100; })) << daemon.Control("run");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // a save of the retained area passed
    const std::uint32_t before = Read(kRetainedWord);
    daemon.Kill(SIGKILL);
    ASSERT_TRUE(daemon.Start()) << "the state folder loads";
    Connect();
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xC0DE2000u);
    const std::uint32_t after = Read(kRetainedWord);
    EXPECT_GT(after, 0u) << "the retained data came back";
    EXPECT_LE(after, before + 200u) << "not more than was counted";
    EXPECT_TRUE(WaitFor([&] { return Read(kRetainedWord) > after + 10; })) << "and the program runs on";
    for (const auto& entry : std::filesystem::directory_iterator(daemon.StateFolder()))
        EXPECT_EQ(entry.path().extension(), ".state") << "no temporary file left: " << entry.path();
}

} // namespace
