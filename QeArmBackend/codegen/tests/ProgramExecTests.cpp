// An IEC application compiled for each image fixture and run in the ARM emulator with the firmware routines
// it calls answered in C++: after a cycle of its program the data memory holds what the IL says, values
// converted as the host's C++ casts convert them, with sp back where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <regex>

#include "ArmExec.h"
#include "ArmRig.h"
#include "ExecApp.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

using armtest::Core;
using namespace exectest;

// The v globals are inputs set from the host, the c ones receive plain copies, the t ones
// conversions, and the rest take results of subscripts, block calls and functions. The tests read
// structures and instances by byte offset, so a member inserted in Pair or Keep moves those behind
// it.
const wchar_t* const kApplication = LR"(
TYPE Pair :
STRUCT
	a : INT;
	b : DINT;
	r : REAL;
END_STRUCT;
END_TYPE

VAR_GLOBAL
	vD : DINT; vI : INT; vS : SINT; vUS : USINT; vUI : UINT; vUD : UDINT; vB : BOOL; vBy : BYTE; vR : REAL;
	cD : DINT; cI : INT; cS : SINT; cUS : USINT; cUI : UINT; cUD : UDINT; cB : BOOL; cBy : BYTE; cR : REAL;
	tI : INT; tS : SINT; tBy : BYTE; tR : REAL; tD : DINT; tUD : UDINT; tR2 : REAL; tB : BOOL; tW : WORD;
	arr : ARRAY[0..4] OF INT; k : INT; fromArr : INT; big : ARRAY[0..4, 0..3] OF DINT; j : INT; fromBig : DINT;
	p1 : Pair; p2 : Pair;
	s1 : STRING[20]; sOut : STRING[20];
	inst : Keep; inst2 : Keep; calcFlag : BOOL; got : DINT; gotC : DINT; gotCN : DINT;
	bump : Bump; target : DINT; three : ARRAY[0..3] OF INT; third : INT;
	outerRes : DINT; innerRes : DINT; addr : DWORD; lr1 : LREAL; lr2 : LREAL;
END_VAR

FUNCTION_BLOCK Keep
VAR_INPUT
	inp : DINT;
END_VAR
VAR_OUTPUT
	out : DINT;
	prev : DINT;
END_VAR
{CODE:IL}
	LD	out
	ST	prev
	LD	inp
	ST	out
	RET
END_FUNCTION_BLOCK

FUNCTION_BLOCK Bump
VAR_IN_OUT
	io : DINT;
END_VAR
VAR_INPUT
	by : DINT;
END_VAR
{CODE:IL}
	LD	by
	ST	io
	RET
END_FUNCTION_BLOCK

FUNCTION Third : INT
VAR_INPUT
	k : DINT;
	a : ARRAY[0..3] OF INT;
END_VAR
{CODE:IL}
	LD	a[2]
	ST	Third
	RET
END_FUNCTION

FUNCTION Inner : DINT
VAR_INPUT
	x : DINT;
	y : DINT;
END_VAR
{CODE:IL}
	LD	y
	ST	Inner
	RET
END_FUNCTION

FUNCTION Outer : DINT
VAR_INPUT
	a : DINT;
END_VAR
VAR
	junk : DINT;
	r : REAL;
END_VAR
{CODE:IL}
	LD	a
	ST	Outer
	LD	5
	Inner	7
	ST	junk
	LD	a
	TO_REAL
	ST	r
	RET
END_FUNCTION

FUNCTION Wide : LREAL
VAR_INPUT
	n : DINT;
	w : LREAL;
END_VAR
{CODE:IL}
	LD	w
	ST	Wide
	RET
END_FUNCTION

FUNCTION Pick : STRING[20]
VAR_INPUT
	s : STRING[80];
	n : DINT;
END_VAR
{CODE:IL}
	LD	s
	ST	Pick
	RET
END_FUNCTION

PROGRAM Main
{CODE:IL}
	LD	vD
	ST	cD
	LD	vI
	ST	cI
	LD	vS
	ST	cS
	LD	vUS
	ST	cUS
	LD	vUI
	ST	cUI
	LD	vUD
	ST	cUD
	LD	vB
	ST	cB
	LD	vBy
	ST	cBy
	LD	vR
	ST	cR
	LD	vD
	TO_INT
	ST	tI
	LD	vUS
	TO_SINT
	ST	tS
	LD	vD
	TO_BYTE
	ST	tBy
	LD	vI
	TO_REAL
	ST	tR
	LD	vR
	TO_DINT
	ST	tD
	LD	vR
	TO_UDINT
	ST	tUD
	LD	vUD
	TO_REAL
	ST	tR2
	LD	vD
	TO_BOOL
	ST	tB
	LDN	vUI
	ST	tW
	LD	vI
	ST	arr[k]
	LD	arr[k]
	ST	fromArr
	LD	vD
	ST	big[k, j]
	LD	big[k, j]
	ST	fromBig
	LD	vI
	ST	p1.a
	LD	vD
	ST	p1.b
	LD	vR
	ST	p1.r
	MOVE	p1, p2
	LD	vD
	ST	inst.inp
	CAL	inst
	LD	inst.out
	ST	got
	LD	vD
	ST	inst2.inp
	LD	calcFlag
	CALC	inst2
	LD	inst2.out
	ST	gotC
	LD	calcFlag
	CALCN	inst2
	LD	inst2.out
	ST	gotCN
	LD	s1
	Pick	vD
	ST	sOut
	LD	vD
	Outer
	ST	outerRes
	LD	5
	Inner	7
	ST	innerRes
	ADDR	p2.b
	ST	addr
	LD	vD
	Wide	lr1
	ST	lr2
	CAL	bump(io := target, by := vD)
	LD	vD
	Third	three
	ST	third
	RET
END_PROGRAM
)";

// One value for each v global: d goes to vD, ud to vUD and so on. b holds 0 or 1, as it is
// compared with GetBool directly.
struct Inputs {
    std::int32_t d;
    std::int16_t i;
    std::int8_t s;
    std::uint8_t us;
    std::uint16_t ui;
    std::uint32_t ud;
    std::uint8_t b;
    std::uint8_t by;
    float r;
};

// The rows cover zero, all bits set, the signed limits and values with the top bit set, so that a
// wrong sign or zero extension shows: 0xFF in vUS must become -1 in tS but stay 255 in cUS.
const Inputs kInputs[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0.0f},
    {-1, -1, -1, 0xFF, 0xFFFF, 0xFFFFFFFF, 1, 0xFF, -1.0f},
    {std::numeric_limits<std::int32_t>::max(), 32767, 127, 0x7F, 0x7FFF, 0x80000000u, 1, 0x80, 123456.75f},
    {std::numeric_limits<std::int32_t>::min(), -32768, -128, 0x80, 0x8000, 12345u, 0, 1, -2.5e9f},
    {0x12345678, 0x1234, 0x12, 200, 40000, 3000000000u, 1, 0x5A, 3.9e9f},
    {-300, -300, -3, 0x81, 1, 1, 1, 2, 0.5f},
};

const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

} // namespace

// One build serves all rows of a core, so data memory carries over from row to row. The checks
// hold regardless, because Main rewrites the checked globals in each cycle from the inputs set
// just before.
TEST(ExecutedProgram, EveryTypeMovesAndConvertsAsTheHostDoes)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kApplication));
        const bool vfp = core == Core::Arm32Vfp;
        for (const Inputs& in : kInputs) {
            SCOPED_TRACE(testing::Message() << "DINT " << in.d << ", REAL " << in.r);
            app.Set(L"vD", in.d);
            app.Set(L"vI", in.i);
            app.Set(L"vS", in.s);
            app.Set(L"vUS", in.us);
            app.Set(L"vUI", in.ui);
            app.Set(L"vUD", in.ud);
            // A BOOL has its own accessors because it can be a single bit on Thumb-2, where a
            // plain byte write would change its neighbours.
            app.SetBool(L"vB", in.b != 0);
            app.Set(L"vBy", in.by);
            app.Set(L"vR", in.r);
            // The remainders keep the subscripts inside arr[0..4] and big[0..4, 0..3]. The last
            // row has us 0x81 = 129 and by 2, which gives k = 4 and j = 2.
            app.Set(L"k", std::int16_t(in.us % 5));
            app.Set(L"j", std::int16_t(in.by % 4));
            app.Cycle();
            EXPECT_EQ(app.Get<std::int32_t>(L"cD"), in.d);
            EXPECT_EQ(app.Get<std::int16_t>(L"cI"), in.i);
            EXPECT_EQ(app.Get<std::int8_t>(L"cS"), in.s);
            EXPECT_EQ(app.Get<std::uint8_t>(L"cUS"), in.us);
            EXPECT_EQ(app.Get<std::uint16_t>(L"cUI"), in.ui);
            EXPECT_EQ(app.Get<std::uint32_t>(L"cUD"), in.ud);
            EXPECT_EQ(app.GetBool(L"cB"), in.b);
            EXPECT_EQ(app.Get<std::uint8_t>(L"cBy"), in.by);
            EXPECT_EQ(app.Get<std::uint32_t>(L"cR"), Bits(in.r));
            // Conversions, against the host's casts.
            EXPECT_EQ(app.Get<std::int16_t>(L"tI"), std::int16_t(in.d));
            EXPECT_EQ(app.Get<std::int8_t>(L"tS"), std::int8_t(in.us));
            EXPECT_EQ(app.Get<std::uint8_t>(L"tBy"), std::uint8_t(in.d));
            EXPECT_EQ(app.Get<float>(L"tR"), float(in.i));
            // The rows with -2.5e9 and 3.9e9 lie outside the DINT range, where a plain C++ cast of
            // a float is undefined, so the expected value comes from ToInt.
            EXPECT_EQ(app.Get<std::int32_t>(L"tD"), ToInt(in.r));
            // Without an unsigned routine a negative REAL goes through the signed one; VFP saturates.
            if (in.r >= 0 || vfp) {
                EXPECT_EQ(app.Get<std::uint32_t>(L"tUD"), ToUInt(in.r));
            }
            EXPECT_EQ(app.Get<float>(L"tR2"), float(in.ud));
            EXPECT_EQ(app.GetBool(L"tB"), in.d != 0 ? 1 : 0);
            // LDN inverts all 16 bits of the UINT, so 40000 (0x9C40) gives 0x63BF. The cast drops
            // the upper bits that integer promotion adds to ~in.ui.
            EXPECT_EQ(app.Get<std::uint16_t>(L"tW"), std::uint16_t(~in.ui));
            // Elements by a variable subscript, members of a structure, a structure copied whole.
            EXPECT_EQ(app.Get<std::int16_t>(L"arr", 2 * (in.us % 5)), in.i);
            EXPECT_EQ(app.Get<std::int16_t>(L"fromArr"), in.i);
            // big is laid out row by row with four DINTs to a row, so element [k, j] lies 4 * (4 *
            // k + j) bytes in. With k = 4 and j = 2 that is byte 72.
            EXPECT_EQ(app.Get<std::int32_t>(L"big", 4 * (4 * (in.us % 5) + in.by % 4)), in.d);
            EXPECT_EQ(app.Get<std::int32_t>(L"fromBig"), in.d);
            // Pair places a at 0, b at 4 and r at 8, as the DINT is aligned to four bytes. Reading
            // p2 instead of p1 checks the member stores and the MOVE together.
            EXPECT_EQ(app.Get<std::int16_t>(L"p2", 0), in.i);
            EXPECT_EQ(app.Get<std::int32_t>(L"p2", 4), in.d);
            EXPECT_EQ(app.Get<std::uint32_t>(L"p2", 8), Bits(in.r));
            EXPECT_EQ(app.Get<std::uint32_t>(L"addr"), app.Address(L"p2") + 4);
        }
    }
}

// The rows run in order on the same machine, and previous and lastC mirror what the instances
// remember between them. A row takes three cycles, so checks that depend on the preceding row must
// follow the first of them.
TEST(ExecutedProgram, BlocksAndFunctionsPassParametersAndResults)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kApplication));
        std::int32_t previous = 0;
        // The value inst2.out holds when CALC is skipped. CALCN writes the same output, so this
        // works because the flag alternates: a FALSE row either follows a TRUE row or is the
        // first, with out still 0. After two FALSE rows in succession gotC would show the earlier
        // row's value instead.
        std::int32_t lastC = 0;
        int round = 0;
        for (const Inputs& in : kInputs) {
            SCOPED_TRACE(testing::Message() << "DINT " << in.d);
            // The flag takes the old value of round and the text below the new one, so the first
            // row runs with FALSE and "text1", the second with TRUE and "text2".
            const bool flag = round++ % 2 == 1;
            app.Set(L"vD", in.d);
            app.SetBool(L"calcFlag", flag);
            const std::string text = "text" + std::to_string(round);
            char s1[21] = {};
            std::memcpy(s1, text.c_str(), text.size());
            app.machine.Write(app.Address(L"s1"), s1, sizeof s1);
            app.Cycle();
            // CAL: the instance keeps its outputs from call to call.
            EXPECT_EQ(app.Get<std::int32_t>(L"got"), in.d);
            // Keep holds inp at 0, out at 4 and prev at 8. It copies out to prev before it takes
            // the new inp, so prev shows the vD of the preceding row; another cycle would replace
            // it with the current one.
            EXPECT_EQ(app.Get<std::int32_t>(L"inst", 8), previous) << "prev of the instance";
            previous = in.d;
            // CALC calls only on TRUE, CALCN only on FALSE: one of them ran.
            if (flag)
                lastC = in.d;
            EXPECT_EQ(app.Get<std::int32_t>(L"gotC"), lastC);
            // This holds for both flag values: on FALSE the CALCN has just run, on TRUE the CALC
            // before it has left the same vD in inst2.out.
            EXPECT_EQ(app.Get<std::int32_t>(L"gotCN"), in.d);
            // A STRING parameter and a STRING result.
            EXPECT_EQ(app.String(L"sOut"), text);
            // A function that calls another keeps its result (_ADRCALL) over the call.
            EXPECT_EQ(app.Get<std::int32_t>(L"outerRes"), in.d);
            EXPECT_EQ(app.Get<std::int32_t>(L"innerRes"), 7);
            // A VAR_IN_OUT writes the caller's variable through its address.
            EXPECT_EQ(app.Get<std::int32_t>(L"target"), in.d);
            // An array parameter arrives as a copy in the callee's frame.
            app.Set(L"three", std::int16_t(in.d), 4);
            app.Cycle();
            EXPECT_EQ(app.Get<std::int16_t>(L"third"), std::int16_t(in.d));
            // An LREAL parameter and result, both words.
            const double wide = double(in.d) * 1.5e-300;
            app.Set(L"lr1", wide);
            app.Cycle();
            EXPECT_EQ(app.Get<double>(L"lr2"), wide);
        }
    }
}

TEST(ExecutedProgram, FunctionsKeepTheirResultRegisterAndStringParametersTheirLimit)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kApplication));
        // The lines of each POU, by the POUs' code addresses.
        std::map<long, std::string> starts;
        // Lines of a POU that is not listed here, such as Bump, count towards the listed POU with
        // the next lower address.
        for (const wchar_t* pou : {L"Main", L"Outer", L"Inner", L"Pick", L"Keep"})
            starts[app.rig.generator->GetPOUAddress(pou)] = std::string(pou, pou + std::wcslen(pou));
        std::map<std::string, std::string> text;
        for (const auto& line : app.rig.all) {
            // upper_bound finds the first POU that starts behind the line, so the one before it
            // owns the line. With starts at 0x100 and 0x140, a line at 0x13C belongs to the first
            // and one at 0x140 to the second. Lines below the lowest start are dropped.
            auto it = starts.upper_bound(long(line.address));
            if (it != starts.begin())
                text[std::prev(it)->second] += line.text + "\n";
        }
        // _ADRCALL (r8, r4) waits in the function's frame during its calls; a program has none to keep.
        const std::regex save(core == Core::Thumb2 ? R"(str r4, \[r6, #-\d+\])" : R"(str r8, \[r10, #-\d+\])");
        EXPECT_TRUE(std::regex_search(text["Outer"], save)) << text["Outer"];
        EXPECT_FALSE(std::regex_search(text["Main"], save)) << text["Main"];
        // A STRING[80] parameter: 80 for the string module's copy (it takes the declared length), else 79.
        EXPECT_NE(text["Main"].find(core == Core::Thumb2 ? "movw r2, #79" : "mov r2, #80"), std::string::npos)
            << text["Main"];
    }
}

TEST(ExecutedProgram, ExchangeVariablesGoThroughTheirHandles)
{
    // Variables of a handle block ('d') are read and written by firmware routines with their handle.
    App app(Core::Arm32);
    for (const auto& block : app.rig.image.GetDataBlocks())
        app.rig.addressGen->AddDataBlockRec(block, true);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> values; // (handle, element) -> value
    std::map<std::string, int> calls;
    for (const char* name : {"_getexchI8", "_getexchI16", "_getexchI32", "_getexchR", "_putexchI8", "_putexchI16",
                             "_putexchI32", "_putexchR"}) {
        // calls.size() is read before the entry for this name is added, so the eight routines get
        // 0x3800, 0x3840 and on to 0x39C0.
        const std::uint32_t address = 0x3800 + 0x40 * std::uint32_t(calls.size());
        calls[name] = 0;
        app.rig.AddFirmware(name, address);
        const bool put = std::string(name).rfind("_put", 0) == 0;
        app.machine.AddRoutine(address, [&values, &calls, name = std::string(name), put](armexec::Machine& m) {
            ++calls[name];
            // A put passes handle, element and value in r0 to r2; a get passes the first two and
            // takes the value back in r0. The map keeps all 32 bits whatever the type, and a pair
            // not yet written reads as 0.
            if (put)
                values[{m.Reg(0), m.Reg(1)}] = m.Reg(2);
            else
                m.SetReg(0, values[{m.Reg(0), m.Reg(1)}]);
        });
    }
    ASSERT_TRUE(app.Build(LR"(
VAR_GLOBAL
	xv AT %MD10.2 : DINT;
	xw AT %MD10.3 : INT;
	vD : DINT; vW : INT; back : DINT; backW : INT;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	vD
	ST	xv
	LD	vW
	ST	xw
	LD	xv
	ST	back
	LD	xw
	ST	backW
	RET
END_PROGRAM
)"));
    // The handles as the initialisation code leaves them.
    auto* xv = dynamic_cast<CPlcVar*>(app.rig.module.GetGlobalVars().FindEl(L"xv"));
    auto* xw = dynamic_cast<CPlcVar*>(app.rig.module.GetGlobalVars().FindEl(L"xw"));
    ASSERT_TRUE(xv != nullptr && xw != nullptr);
    const CPlcVar* hv = app.rig.generator->FindHandleVar(xv);
    const CPlcVar* hw = app.rig.generator->FindHandleVar(xw);
    ASSERT_TRUE(hv != nullptr && hw != nullptr);
    // The two handles differ so that a mix-up of xv and xw would put a value under the wrong key.
    // They are written after Build because their addresses come from it.
    app.machine.Write32(hv->GetAddr().GetAbsoluteAddress(), 101);
    app.machine.Write32(hw->GetAddr().GetAbsoluteAddress(), 102);
    for (std::int32_t d : {0, -1, 0x12345678, std::numeric_limits<std::int32_t>::min()}) {
        app.Set(L"vD", d);
        app.Set(L"vW", std::int16_t(d));
        app.Cycle();
        EXPECT_EQ(values[std::pair(101u, 0u)], std::uint32_t(d));
        EXPECT_EQ(std::int16_t(values[std::pair(102u, 0u)]), std::int16_t(d));
        EXPECT_EQ(app.Get<std::int32_t>(L"back"), d);
        EXPECT_EQ(app.Get<std::int16_t>(L"backW"), std::int16_t(d));
    }
    // Four values run one cycle each, and a cycle loads and stores each variable once. A higher
    // count would mean a repeated access.
    EXPECT_EQ(calls["_putexchI32"], 4);
    EXPECT_EQ(calls["_putexchI16"], 4);
    EXPECT_EQ(calls["_getexchI32"], 4);
    EXPECT_EQ(calls["_getexchI16"], 4);
}

TEST(ExecutedProgram, StringModuleRoutinesTakeTheirParametersInRegisters)
{
    // LEN, CONCAT and TO_STRING of the string module: the accumulator in r0, the operands in r1 and up; a
    // STRING result is the address of the routine's text, copied by the store.
    App app(Core::Arm32);
    // The result text lives apart from the variables the program declares. CONCAT and
    // INT_TO_STRING share this buffer, so the program has to store one result before it asks for
    // the next.
    const std::uint32_t buffer = app.rig.image.GetTargetInfo().t.addrAutoVar + 0xF000;
    auto text = [](armexec::Machine& m, std::uint32_t address) {
        std::string s;
        for (char c = 1; c != 0 && s.size() < 256; ++address) {
            m.Read(address, &c, 1);
            if (c != 0)
                s += c;
        }
        return s;
    };
    auto result = [buffer](armexec::Machine& m, const std::string& s) {
        m.Write(buffer, s.c_str(), s.size() + 1);
        m.SetReg(0, buffer);
    };
    // Set by the INT_TO_STRING routine during the cycle and checked at the end, which also shows
    // that TO_STRING of a DINT reaches that routine.
    std::uint32_t typeCode = 0;
    const std::pair<const char*, std::function<void(armexec::Machine&)>> routines[] = {
        {"LEN", [&](armexec::Machine& m) { m.SetReg(0, std::uint32_t(text(m, m.Reg(0)).size())); }},
        {"CONCAT", [&](armexec::Machine& m) { result(m, text(m, m.Reg(0)) + text(m, m.Reg(1))); }},
        {"INT_TO_STRING",
         [&](armexec::Machine& m) {
             typeCode = m.Reg(1);
             EXPECT_EQ(m.Reg(2), 0u) << "the default format";
             result(m, std::to_string(std::int32_t(m.Reg(0))));
         }},
    };
    std::uint32_t next = 0x3C00;
    for (const auto& [name, routine] : routines) {
        app.rig.AddFirmware(name, next);
        app.machine.AddRoutine(next, routine);
        next += 0x40;
    }
    ASSERT_TRUE(app.Build(LR"(
VAR_GLOBAL
	a : STRING[20]; b : STRING[20]; both : STRING[40]; n : UINT; d : DINT; digits : STRING[20];
END_VAR
PROGRAM Main
{CODE:IL}
	LD	a
	LEN
	ST	n
	LD	a
	CONCAT	b
	ST	both
	LD	d
	TO_STRING
	ST	digits
	RET
END_PROGRAM
)"));
    app.machine.Write(app.Address(L"a"), "left", 5);
    app.machine.Write(app.Address(L"b"), "right", 6);
    app.Set(L"d", std::int32_t(-1234567));
    app.Cycle();
    EXPECT_EQ(app.Get<std::uint16_t>(L"n"), 4u);
    char both[41] = {};
    app.machine.Read(app.Address(L"both"), both, 40);
    EXPECT_STREQ(both, "leftright");
    EXPECT_EQ(app.String(L"digits"), "-1234567");
    EXPECT_EQ(typeCode, std::uint32_t(TYVAR_DINT));
}
