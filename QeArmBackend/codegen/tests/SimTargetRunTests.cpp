// Small applications compiled by the ARM back end for each core and run on the simulated target (the engine
// of qesimtarget, in process, on the core's image fixture): the download stream is made of the generated code
// with one task calling Main every 10 ms, the target runs N stepped cycles, and the globals hold what the host
// computes for the same N cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "ArmRig.h"
#include "ExecApp.h"
#include "QeTargets/Endpoint.h"
#include "QeTest/SimTargetLink.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/st/StCompiler.h"
#include "simtarget/SimEngine.h"

namespace {

using armtest::Core;
using namespace exectest;

constexpr unsigned kCycles = 25;

const wchar_t* const kApplication = LR"(
VAR_GLOBAL
	n : DINT; acc : DINT; q : DINT; m : DINT; u : UDINT; uq : UDINT;
	r : REAL; lr : LREAL; rTrunc : DINT;
	sel : INT; fsum : DINT; evens : DINT;
	inst1 : Counter; inst2 : Counter; t1 : DINT; t2 : DINT;
END_VAR

FUNCTION_BLOCK Counter
VAR_INPUT
	step : DINT;
END_VAR
VAR_OUTPUT
	total : DINT;
END_VAR
{CODE:ST}
total := total + step;
END_FUNCTION_BLOCK

FUNCTION Twice : DINT
VAR_INPUT
	x : DINT;
END_VAR
{CODE:ST}
Twice := x + x;
END_FUNCTION

PROGRAM Main
VAR
	i : DINT;
END_VAR
{CODE:ST}
n := n + 1;
acc := acc * 3 + n - 40;
q := acc / (n + 2);
m := acc MOD (n + 2);
u := u * 7 + 13;
uq := u / TO_UDINT(n);
r := r * 1.5 + 0.25;
lr := lr * 1.25 + TO_LREAL(n);
rTrunc := TO_DINT(r);
CASE n MOD 3 OF
	0: sel := 10;
	1: sel := 20;
ELSE
	sel := 30;
END_CASE;
fsum := 0;
FOR i := 1 TO 10 DO
	fsum := fsum + i * n;
	IF i MOD 2 = 0 THEN
		evens := evens + 1;
	END_IF;
END_FOR;
inst1(step := 1);
inst2(step := Twice(n));
t1 := inst1.total;
t2 := inst2.total;
END_PROGRAM
)";

// The host's computation of the same N cycles.
struct Host {
    std::int32_t n = 0, acc = 0, q = 0, m = 0, rTrunc = 0, sel = 0, fsum = 0, evens = 0, t1 = 0, t2 = 0;
    std::uint32_t u = 0, uq = 0;
    float r = 0;
    double lr = 0;
    void Cycle()
    {
        n += 1;
        acc = std::int32_t(std::uint32_t(acc) * 3u + std::uint32_t(n) - 40u);
        q = acc / (n + 2);
        m = acc % (n + 2);
        u = u * 7u + 13u;
        uq = u / std::uint32_t(n);
        r = r * 1.5f + 0.25f;
        lr = lr * 1.25 + double(n);
        rTrunc = std::int32_t(r);
        sel = n % 3 == 0 ? 10 : n % 3 == 1 ? 20 : 30;
        fsum = 0;
        for (int i = 1; i <= 10; ++i) {
            fsum += i * n;
            evens += i % 2 == 0 ? 1 : 0;
        }
        t1 += 1;
        t2 += n + n;
    }
};

testing::AssertionResult Compile(App& app, const wchar_t* text = kApplication, const CCompilerOptions& given = {},
                                 bool strings = false)
{
    CARMCodeGen& gen = *app.rig.generator;
    gen.EmbeddedModule_Select(true, strings || gen.IsStringOptModSupported(), gen.IsMathOptModSupported(), false);
    if (auto compiled = armtest::CompileBodies(app.rig, text); !compiled)
        return compiled;
    CCompilerOptions options = given;
    if (!gen.GenerateCode(options) || app.rig.errors.NumErrors() != 0)
        return testing::AssertionFailure() << app.rig.Messages();
    return testing::AssertionSuccess();
}

// The download stream as the code file carries it for the image: header, one task record, the code area's
// bytes, the byte sum where the image keeps it.
std::vector<std::uint8_t> Stream(const App& app, std::uint32_t mainOffset)
{
    const CImgFile& image = app.rig.image;
    const CPlcCodeBuffer* buffer = app.rig.module.GetMainCodeBuffer(false);
    const std::vector<std::uint8_t> code = buffer ? buffer->bytes : std::vector<std::uint8_t>();
    const bool extendedTasks = image.HasTargetFlag(CImgFile::TF_EXTENDED_TASKS);
    const std::size_t record = extendedTasks ? sizeof(_CIMG_TASK_EX_1) : sizeof(_CIMG_TASK_EX);
    const std::uint32_t headers = std::uint32_t(sizeof(_CIMG_HEAD_EX) + record);
    _CIMG_HEAD_EX header{};
    header.Id = CIMG_HEAD_EX_ID;
    header.numTask = 1;
    header.memoId = image.GetExeMemoID();
    header.modId = 0x5E5E0001;
    header.codeOffs = headers;
    header.codeSize = std::uint32_t(code.size());
    header.fileSize = headers + header.codeSize;
    header.initCodeOffs = app.rig.module.GetInitOffset();
    _CIMG_TASK_EX_1 task{};
    task.Id = extendedTasks ? CIMG_TASK_EX_1_ID : CIMG_TASK_ID;
    task.taskId = 2;
    task.offTask = mainOffset;
    task.exePeriod = 10000;
    std::vector<std::uint8_t> out(headers);
    std::memcpy(out.data() + sizeof header, &task, record);
    out.insert(out.end(), code.begin(), code.end());
    const bool inHeader = (image.GetValidExtendedFlags() & CImgFile::XF_HEADER_CHECKSUM) != 0;
    std::memcpy(out.data(), &header, sizeof header);
    std::uint32_t sum = 0;
    for (std::uint8_t b : out)
        sum += b;
    if (inHeader) {
        header.chksum = sum;
        std::memcpy(out.data(), &header, sizeof header);
    } else {
        const std::uint32_t word = 0u - sum;
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(word >> (8 * i)));
    }
    return out;
}

// The engine on the rig's image, the application downloaded with Main as the cycle of a 10 ms task.
testing::AssertionResult LoadAndDownload(App& app, Core core, qe::sim::CSimEngine& engine, std::uint32_t mainOffset)
{
    qe::sim::SimOptions options;
    options.core = core == Core::Thumb2   ? qe::sim::SimOptions::Core::Thumb2
                   : core == Core::Arm32 ? qe::sim::SimOptions::Core::Arm32
                                         : qe::sim::SimOptions::Core::Arm32Vfp;
    // The firmware records the rig added outgrow the fixture's function table: the target keeps it elsewhere.
    CImgFile image = app.rig.image;
    _TARGETADDRS_EX info = image.GetTargetInfo();
    info.t.addrFunctionTab = 0x7D000000;
    image.SetTargetInfo(info);
    // The records in the order the code was linked against (the function access table's order).
    image.SetFunctionRecs(app.rig.addressGen->GetFunctionRecs());
    std::string error;
    if (!engine.Load(image, options, error))
        return testing::AssertionFailure() << error;
    qe::targets::RegisterLoopEndpoint(L"sim-target-run", &engine);
    CDeviceMng link{false};
    const bool downloaded =
        link.Open(L"SIM:target=plc1#LOOP:sim-target-run") && Download(link, Stream(app, mainOffset));
    link.Close();
    qe::targets::UnregisterLoopEndpoint(L"sim-target-run");
    if (!downloaded)
        return testing::AssertionFailure() << "the download failed";
    return testing::AssertionSuccess();
}

class SimTargetRun : public testing::TestWithParam<Core> {};

TEST_P(SimTargetRun, TheTargetComputesWhatTheHostComputesCycleByCycle)
{
    const Core core = GetParam();
    App app(core);
    // Routines the fixture lacks and the application needs; the target answers them by name.
    app.rig.AddFirmware("_do_mod", 0x3F00);
    app.rig.AddFirmware("_do_uint_mod", 0x3F40);
    ASSERT_TRUE(Compile(app));
    const long main = app.rig.generator->GetPOUAddress(L"Main");
    ASSERT_GE(main, 0);
    const std::uint32_t codeBase = app.rig.image.GetCodeAreaAddress();

    qe::sim::CSimEngine engine;
    ASSERT_TRUE(LoadAndDownload(app, core, engine, std::uint32_t(main) - codeBase));

    Host host;
    for (unsigned cycle = 1; cycle <= kCycles; ++cycle) {
        engine.StepClock(10);
        host.Cycle();
        const qe::sim::SimRunView view = engine.RunView();
        ASSERT_EQ(view.errorCode, 0) << view.errorText;
        auto get = [&](const wchar_t* name, std::size_t size) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(engine.Peek(app.Address(name), std::uint32_t(size), bytes));
            std::uint64_t v = 0;
            std::memcpy(&v, bytes.data(), std::min(size, bytes.size()));
            return v;
        };
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        EXPECT_EQ(std::int32_t(get(L"n", 4)), host.n);
        EXPECT_EQ(std::int32_t(get(L"acc", 4)), host.acc);
        EXPECT_EQ(std::int32_t(get(L"q", 4)), host.q);
        EXPECT_EQ(std::int32_t(get(L"m", 4)), host.m);
        EXPECT_EQ(std::uint32_t(get(L"u", 4)), host.u);
        EXPECT_EQ(std::uint32_t(get(L"uq", 4)), host.uq);
        EXPECT_EQ(Float(std::uint32_t(get(L"r", 4))), host.r);
        const std::uint64_t bits = get(L"lr", 8);
        EXPECT_EQ(Double(std::uint32_t(bits), std::uint32_t(bits >> 32)), host.lr);
        EXPECT_EQ(std::int32_t(get(L"rTrunc", 4)), host.rTrunc);
        EXPECT_EQ(std::int16_t(get(L"sel", 2)), host.sel);
        EXPECT_EQ(std::int32_t(get(L"fsum", 4)), host.fsum);
        EXPECT_EQ(std::int32_t(get(L"evens", 4)), host.evens);
        EXPECT_EQ(std::int32_t(get(L"t1", 4)), host.t1);
        EXPECT_EQ(std::int32_t(get(L"t2", 4)), host.t2);
        if (HasFailure())
            break;
    }
    EXPECT_EQ(engine.RunView().tasks.at(0).count, kCycles);
}

// Strings on the target: literals from the code area, assignment, comparisons of two variables and of a
// variable with a literal, CONCAT into a shorter string (cut at its length: "onetwoze"), LEN, strings chosen in CASE
// and IF; the values carry from cycle to cycle. The string routines are the target's own firmware, found by name.
const wchar_t* const kStrings = LR"(
VAR_GLOBAL
	n : DINT; s : STRING[20]; prev : STRING[20]; joined : STRING[40]; tail : STRING[8]; kind : STRING[20];
	lenJ : UINT; same : BOOL; less : BOOL; notTwo : BOOL;
END_VAR

PROGRAM Main
{CODE:ST}
n := n + 1;
prev := s;
CASE n MOD 4 OF
	0: s := 'zero';
	1: s := 'one';
	2: s := 'two';
ELSE
	s := '';
END_CASE;
same := s = prev;
less := s < prev;
notTwo := s <> 'two';
joined := CONCAT(s, '-');
joined := CONCAT(joined, prev);
lenJ := LEN(joined);
tail := CONCAT(tail, s);
IF s = '' AND LEN(tail) >= 8 THEN
	tail := '';
END_IF;
IF s = 'one' THEN
	kind := 'odd';
ELSIF s < 'u' AND s <> '' THEN
	kind := 'early';
ELSE
	kind := CONCAT(kind, '+');
END_IF;
END_PROGRAM
)";

struct HostStrings {
    std::int32_t n = 0;
    std::string s, prev, joined, tail, kind;
    std::uint16_t lenJ = 0;
    bool same = false, less = false, notTwo = false;
    // An assignment keeps what fits the variable's declared length.
    static std::string Fit(const std::string& text, std::size_t length) { return text.substr(0, length); }
    void Cycle()
    {
        n += 1;
        prev = s;
        const char* const words[] = {"zero", "one", "two", ""};
        s = words[n % 4];
        same = s == prev;
        less = s < prev;
        notTwo = s != "two";
        joined = Fit(s + "-", 40);
        joined = Fit(joined + prev, 40);
        lenJ = std::uint16_t(joined.size());
        tail = Fit(tail + s, 8);
        if (s.empty() && tail.size() >= 8)
            tail.clear();
        if (s == "one")
            kind = "odd";
        else if (s < "u" && !s.empty())
            kind = "early";
        else
            kind = Fit(kind + "+", 20);
    }
};

TEST_P(SimTargetRun, StringsComputeWhatTheHostComputesCycleByCycle)
{
    const Core core = GetParam();
    App app(core);
    // The string routines the compiler links; the fixtures list none of them (addresses of their own).
    std::uint32_t next = 0x3C00;
    app.rig.AddFirmware("_do_mod", 0x3F00);
    for (const char* name :
         {"EQ_STRING", "NE_STRING", "LT_STRING", "GT_STRING", "LE_STRING", "GE_STRING", "LEN", "CONCAT"}) {
        app.rig.AddFirmware(name, next);
        next += 0x40;
    }
    ASSERT_TRUE(Compile(app, kStrings, {}, true));
    const long main = app.rig.generator->GetPOUAddress(L"Main");
    ASSERT_GE(main, 0);
    qe::sim::CSimEngine engine;
    ASSERT_TRUE(LoadAndDownload(app, core, engine, std::uint32_t(main) - app.rig.image.GetCodeAreaAddress()));

    HostStrings host;
    for (unsigned cycle = 1; cycle <= kCycles; ++cycle) {
        engine.StepClock(10);
        host.Cycle();
        const qe::sim::SimRunView view = engine.RunView();
        ASSERT_EQ(view.errorCode, 0) << view.errorText;
        auto bytes = [&](const wchar_t* name, std::uint32_t size) {
            std::vector<std::uint8_t> out;
            EXPECT_TRUE(engine.Peek(app.Address(name), size, out));
            out.resize(size);
            return out;
        };
        // The text up to its end byte; one byte past the declared length must be that end byte.
        auto text = [&](const wchar_t* name, std::uint32_t length) {
            const std::vector<std::uint8_t> b = bytes(name, length + 1);
            EXPECT_EQ(b[length], 0) << "the end byte behind " << length << " characters";
            return std::string(reinterpret_cast<const char*>(b.data()));
        };
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        EXPECT_EQ(text(L"s", 20), host.s);
        EXPECT_EQ(text(L"prev", 20), host.prev);
        EXPECT_EQ(text(L"joined", 40), host.joined);
        EXPECT_EQ(text(L"tail", 8), host.tail);
        EXPECT_EQ(text(L"kind", 20), host.kind);
        const std::vector<std::uint8_t> len = bytes(L"lenJ", 2);
        EXPECT_EQ(std::uint16_t(len[0] | len[1] << 8), host.lenJ);
        // A BOOL is a byte, or one bit of the bit area (Thumb-2).
        auto flag = [&](const wchar_t* name) {
            const CPlcAddr& a = app.Global(name).GetAddr();
            const std::uint8_t byte = bytes(name, 1)[0];
            return (a.IsBitAddress() ? (byte >> a.GetBitIndex()) & 1 : byte) != 0;
        };
        EXPECT_EQ(flag(L"same"), host.same);
        EXPECT_EQ(flag(L"less"), host.less);
        EXPECT_EQ(flag(L"notTwo"), host.notTwo);
        if (HasFailure())
            break;
    }
    EXPECT_EQ(engine.RunView().tasks.at(0).count, kCycles);
}

// The division check of the generated code calls "_plcerror": the target stops the program with error 1 and
// the line the code passed, and the rest of the cycle does not run.
TEST_P(SimTargetRun, ADivisionByZeroStopsTheProgramWithItsErrorAndLine)
{
    const Core core = GetParam();
    App app(core);
    app.rig.AddFirmware("_plcerror", 0x3F80);
    CCompilerOptions options;
    options.SetCheckDivisionByZero(true);
    ASSERT_TRUE(Compile(app, LR"(
VAR_GLOBAL
	k : DINT; z : DINT; q : DINT; after : DINT;
END_VAR

PROGRAM Main
{CODE:ST}
k := k + 1;
IF k = 3 THEN
	q := 100 / z;
END_IF;
after := after + 1;
END_PROGRAM
)",
                        options));
    qe::sim::CSimEngine engine;
    ASSERT_TRUE(LoadAndDownload(app, core, engine,
                                std::uint32_t(app.rig.generator->GetPOUAddress(L"Main")) -
                                    app.rig.image.GetCodeAreaAddress()));
    engine.StepClock(100);
    const qe::sim::SimRunView view = engine.RunView();
    EXPECT_FALSE(view.running);
    EXPECT_EQ(view.errorCode, 0x0101) << view.errorText; // the program's own error 1, division by zero
    EXPECT_EQ(view.errorLine, 3) << "the body's line of the division";
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(engine.Peek(app.Address(L"after"), 4, after));
    EXPECT_EQ(after[0], 2) << "the third cycle stopped at the division";
    EXPECT_EQ(view.tasks.at(0).count, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cores, SimTargetRun, testing::Values(Core::Arm32, Core::Arm32Vfp, Core::Thumb2),
                         [](const testing::TestParamInfo<Core>& info) {
                             return info.param == Core::Arm32 ? "Arm32" : info.param == Core::Thumb2 ? "Thumb2" : "Arm32Vfp";
                         });

} // namespace
