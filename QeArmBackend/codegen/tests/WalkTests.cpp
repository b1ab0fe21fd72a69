// IEC text compiled by the compiler core and generated through the framework's walk for ARM32, ARM32+VFP
// and Thumb-2: the code disassembles to the listed lines, every path keeps the stack balanced, and the
// entry and exit code runs in the emulator with sp and the preserved registers intact; a task's cycle
// runs its programs in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "ArmExec.h"
#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"
#include "QeTest/TempFolder.h"

namespace {

using armtest::Core;

// Three kinds of POU with different frames, and jumps that split on the accumulator. With TRUE,
// Main jumps to skip and leaves at RETC, and Scale leaves at its first RET. With FALSE, Main
// passes RETC and goes on to fin, and Scale goes through second and last.
const wchar_t* const kApplication = LR"(
FUNCTION_BLOCK Counter
VAR_INPUT
	step : INT;
END_VAR
VAR_OUTPUT
	count : DINT;
END_VAR
VAR_TEMP
	scratch : ARRAY[0..9] OF DINT;
	flag : BOOL;
END_VAR
{CODE:IL}
	JMP	done
done:
	RET
END_FUNCTION_BLOCK

FUNCTION Scale : DINT
VAR_INPUT
	a : INT;
	b : INT;
	c : INT;
END_VAR
VAR
	x : DINT;
	y : DINT;
	wide : LREAL;
	table : ARRAY[0..3] OF INT;
END_VAR
{CODE:IL}
	JMPCN	second
	RET
second:
	JMP	last
last:
	RET
END_FUNCTION

PROGRAM Main
VAR
	c1 : Counter;
	n : INT;
END_VAR
{CODE:IL}
	JMPC	skip
	JMP	skip
skip:
	RETC
	JMP	fin
fin:
	RET
END_PROGRAM
)";

// Drops the upper part of each character, so it suits the ASCII names of the POUs and nothing
// wider.
std::string Narrow(const wchar_t* text)
{
    const std::wstring wide(text);
    return std::string(wide.begin(), wide.end());
}

// Counts the commas between the braces and adds one: {r4, r5, lr} has two commas and gives 3. Each
// register has to be written out, as a range would count as one. Without braces the result is 0.
int RegisterCount(const std::string& operands)
{
    const auto open = operands.find('{');
    const auto close = operands.find('}');
    if (open == std::string::npos || close == std::string::npos)
        return 0;
    return int(std::count(operands.begin() + long(open), operands.begin() + long(close), ',')) + 1;
}

// Follows every path from the entry: the stack pointer must be back at its entry value wherever the code
// returns. Empty when it is; otherwise what went wrong.
std::string CheckStackBalance(const std::map<std::uint32_t, armtest::Insn>& code, std::uint32_t entry)
{
    // Maps an address to the sp offset at the first arrival there. Offsets are in bytes relative
    // to the entry, negative while something is on the stack.
    std::map<std::uint32_t, int> seen;
    // Branch targets still to be followed, each with the offset that holds on arrival.
    std::vector<std::pair<std::uint32_t, int>> work{{entry, 0}};
    char where[64];
    while (!work.empty()) {
        auto [address, delta] = work.back();
        work.pop_back();
        for (;;) {
            std::snprintf(where, sizeof where, " at %08X", address);
            // An address reached again with the same offset ends the path, which also makes loops
            // terminate. A different offset means that two paths meet with unequal stacks.
            if (auto it = seen.find(address); it != seen.end()) {
                if (it->second != delta)
                    return std::string("sp differs between paths") + where;
                break;
            }
            seen[address] = delta;
            auto it = code.find(address);
            // The path has run outside the disassembled code, for example past the last
            // instruction without a return.
            if (it == code.end())
                return std::string("no instruction") + where;
            const armtest::Insn& insn = it->second;
            std::string m = insn.mnemonic;
            // The width suffix goes first, so that push.w is handled as push, and beq.w has the
            // three letters the branch test below looks for.
            if (m.size() > 2 && m.compare(m.size() - 2, 2, ".w") == 0)
                m.resize(m.size() - 2);
            const std::string& ops = insn.operands;
            // Taken from the bytes, because a Thumb-2 instruction is two or four bytes long.
            const std::uint32_t next = address + std::uint32_t(insn.bytes.size());
            // Base 0 lets stoi read both decimal and 0x numbers: "sp, sp, #0x28" gives 40.
            auto immediate = [&ops]() { return std::stoi(ops.substr(ops.find('#') + 1), nullptr, 0); };
            bool returns = false;
            // Four bytes for each register: push {r4, r5, lr} moves the offset from 0 to -12.
            if (m == "push" || (m == "stmdb" && ops.rfind("sp!", 0) == 0)) {
                delta -= 4 * RegisterCount(ops);
            } else if (m == "pop" || ((m == "ldm" || m == "ldmia") && ops.rfind("sp!", 0) == 0)) {
                // The registers are counted before the return is judged, so a pop that loads pc
                // must itself bring the offset back to 0.
                delta += 4 * RegisterCount(ops);
                returns = ops.find("pc") != std::string::npos;
            } else if ((m == "sub" || m == "subw") && (ops.rfind("sp, sp, #", 0) == 0 || ops.rfind("sp, #", 0) == 0)) {
                delta -= immediate();
            } else if ((m == "add" || m == "addw") && (ops.rfind("sp, sp, #", 0) == 0 || ops.rfind("sp, #", 0) == 0)) {
                // This and the tests before it must precede the next one, which rejects what is
                // left with sp as its first operand, because the effect on the offset is not
                // known.
                delta += immediate();
            } else if (ops.rfind("sp,", 0) == 0 || ops.rfind("sp!", 0) == 0) {
                return "sp written by " + m + " " + ops + where;
            }
            // Returns that do not touch the stack; a pop into pc was noted above.
            returns = returns || (m == "bx" && ops == "lr") || (m == "mov" && ops == "pc, lr");
            if (returns) {
                if (delta != 0)
                    return "returns with sp moved by " + std::to_string(delta) + where;
                break;
            }
            // Matches b and three-letter conditional forms such as beq and bne. A bl has two
            // letters and counts as a plain instruction: the walk goes on behind the call and
            // takes it that the callee leaves sp as it was.
            const bool branch = m == "b" || (m.size() == 3 && m[0] == 'b' && m != "blx" && m != "bic");
            if (branch) {
                const std::uint32_t target = std::uint32_t(std::stoul(ops, nullptr, 16));
                // After an unconditional branch nothing falls through, so the walk moves to the
                // target instead of queueing it.
                if (m == "b") {
                    address = target;
                    continue;
                }
                // A conditional branch has two successors with the same offset: the target waits
                // in the list while this path goes on with the next instruction.
                work.push_back({target, delta});
            }
            address = next;
        }
    }
    return {};
}

// The register numbers that must hold their old values after a program or a function returns. The
// sets differ by core, and a function's set differs from a program's: r11 is checked for programs
// on ARM32 but not for functions.
struct WalkCase {
    Core core;
    std::set<int> programPreserved, functionPreserved;
};

const WalkCase kCores[] = {
    {Core::Arm32, {4, 5, 6, 7, 8, 9, 10, 11}, {4, 5, 6, 7, 8, 9, 10}},
    {Core::Arm32Vfp, {4, 5, 6, 7, 8, 9, 10, 11}, {4, 5, 6, 7, 8, 9, 10}},
    {Core::Thumb2, {4, 5, 6, 7, 8, 10, 11}, {4, 6, 9, 10, 11, 12}},
};

// The text read, compiled and generated with a listing, without errors.
armexec::Core ExecCore(Core core)
{
    // The emulator has its own Core enumeration, so the value is translated; what is neither
    // Thumb2 nor Arm32 becomes Arm32Vfp.
    return core == Core::Thumb2  ? armexec::Core::Thumb2
           : core == Core::Arm32 ? armexec::Core::Arm32
                                 : armexec::Core::Arm32Vfp;
}

} // namespace

TEST(Walk, IecTextGeneratesCheckedCodeForEveryCore)
{
    const bool haveLlvm = armtest::LlvmMcAvailable();
    for (const WalkCase& c : kCores) {
        SCOPED_TRACE(armtest::CoreName(c.core));
        armtest::Rig rig(c.core);
        ASSERT_TRUE(armtest::Generate(rig, kApplication));

        const std::uint32_t base = rig.addressGen->GetCodeAreaAddress();
        const std::vector<std::uint8_t>& code = rig.addressGen->GetCode();
        ASSERT_FALSE(code.empty());
        // The lines as they stand in the code area, and as llvm-mc reads their text.
        std::map<std::uint32_t, const armtest::Line*> byAddress;
        for (const armtest::Line& line : rig.all) {
            // The map holds pointers into rig.all, so nothing more may be generated with this rig
            // while it is in use.
            byAddress[std::uint32_t(line.address)] = &line;
            // Must be a fatal check ahead of the comparison, which would otherwise read beyond the
            // end of the code.
            ASSERT_LE(line.address - base + line.bytes.size(), code.size());
            EXPECT_TRUE(std::equal(line.bytes.begin(), line.bytes.end(), code.begin() + long(line.address - base)))
                << line.text;
        }
        // Without llvm-mc the rest is left out for this core, the emulator run included; the
        // comparison of the lines with the code area has been done by then.
        if (!haveLlvm)
            continue;
        EXPECT_GT(armtest::ExpectLlvmAgrees(c.core, rig.all), 25);

        // Every instruction llvm-objdump finds is a listed line at its address, byte for byte.
        const auto disassembly = armtest::Disassemble(code, base, c.core == Core::Thumb2);
        std::wstring listing;
        for (const std::wstring& line : rig.generator->GetListing().GetLines())
            listing += line + L"\n";
        int matched = 0;
        for (const auto& [address, insn] : disassembly) {
            auto it = byAddress.find(address);
            if (it == byAddress.end()) {
                // Padding in front of the subroutines.
                EXPECT_TRUE(std::all_of(insn.bytes.begin(), insn.bytes.end(), [](std::uint8_t b) { return b == 0; }))
                    << std::hex << address << " " << insn.mnemonic;
                // Zero bytes between listed lines are accepted and not counted as matched.
                continue;
            }
            EXPECT_EQ(armtest::Hex(insn.bytes), armtest::Hex(it->second->bytes)) << it->second->text;
            wchar_t head[16];
            // Eight hexadecimal digits and two spaces, as a listing line begins; with the final
            // null that is 11 of the 16 characters.
            std::swprintf(head, 16, L"%08X  ", address);
            EXPECT_NE(listing.find(head), std::wstring::npos) << it->second->text;
            ++matched;
        }
        // Closes the comparison in the other direction: a listed line at whose address the
        // disassembly has no instruction leaves the count short.
        EXPECT_EQ(matched, int(byAddress.size()));

        // Every path of every POU leaves the stack as it found it.
        for (const wchar_t* pou : {L"Main", L"Scale", L"Counter"}) {
            // The walk looks this address up among the instructions, so it has to be the plain
            // address without a Thumb bit.
            const long entry = rig.generator->GetPOUAddress(pou);
            ASSERT_GE(entry, 0);
            EXPECT_EQ(CheckStackBalance(disassembly, std::uint32_t(entry)), "") << Narrow(pou);
        }

        // Entry and exit code run: sp and the preserved registers come back.
        armexec::Machine machine(ExecCore(c.core));
        ASSERT_TRUE(machine.MapImage(rig.image));
        // Written after the image is mapped, since the generated code is not part of the image
        // file.
        machine.Write(base, code.data(), code.size());
        const std::uint32_t data = rig.image.GetTargetInfo().t.addrAutoVar;
        auto run = [&](const wchar_t* pou, std::uint32_t acc, const std::set<int>& preserved) {
            SCOPED_TRACE(testing::Message() << Narrow(pou) << " r0=" << acc);
            std::uint32_t before[13];
            // A different value in each register, such as 0x40A5 in r4 and 0x50A5 in r5, so
            // registers restored in the wrong order are noticed too.
            for (int r = 1; r <= 12; ++r)
                before[r] = 0x1000u * std::uint32_t(r) + 0xA5;
            // Replaces the pattern before the registers are loaded, so the comparison after the
            // call expects this address and not the pattern.
            before[rig.generator->GetIdxReg()] = data; // the instance of a function block
            for (int r = 1; r <= 12; ++r)
                machine.SetReg(r, before[r]);
            // r0 carries the accumulator into the POU and is not among the registers compared
            // afterwards.
            machine.SetReg(0, acc);
            const auto result = machine.Call(std::uint32_t(rig.generator->GetPOUAddress(pou)));
            EXPECT_TRUE(result.returned) << result.error;
            EXPECT_EQ(machine.Reg(13), armexec::Machine::kStackTop);
            for (int r : preserved)
                EXPECT_EQ(machine.Reg(r), before[r]) << "r" << r;
        };
        // Both values are needed to run both sides of the conditional jumps and returns.
        for (std::uint32_t acc : {0u, 1u}) {
            run(L"Main", acc, c.programPreserved);
            run(L"Scale", acc, c.functionPreserved);
            // For the function block the frame pointer is the one register compared, besides sp.
            run(L"Counter", acc, {rig.generator->GetFpReg()});
        }
    }
}

// The programs are declared as First, Second but attached to the task as Second, First, so calls
// made in the order of declaration would fail the test.
const wchar_t* const kTaskApplication = LR"(
PROGRAM First
VAR
	n : DINT;
END_VAR
{CODE:IL}
	JMP	done
done:
	RET
END_PROGRAM

PROGRAM Second
{CODE:IL}
	RET
END_PROGRAM

CONFIGURATION Plant
	TASK Cycle (ID := 1, INTERVAL := T#10ms);
	PROGRAM Second WITH Cycle : Second;
	PROGRAM First WITH Cycle : First;
END_CONFIGURATION
)";

// A task's cycle calls its programs in the task's order: the calls assemble as llvm-mc reads them, and the
// cycle run in the emulator enters each program once, from the cycle, with the same stack, and comes back
// with sp and the preserved registers intact.
TEST(Walk, TaskCycleCallsItsProgramsInOrder)
{
    for (const WalkCase& c : kCores) {
        SCOPED_TRACE(armtest::CoreName(c.core));
        armtest::Rig rig(c.core);
        ASSERT_TRUE(armtest::Generate(rig, kTaskApplication));
        // Only this comparison depends on llvm-mc; the emulator part below runs without it.
        if (armtest::LlvmMcAvailable()) {
            EXPECT_GT(armtest::ExpectLlvmAgrees(c.core, rig.all), 10);
        }

        const std::uint32_t base = rig.addressGen->GetCodeAreaAddress();
        const std::vector<std::uint8_t>& code = rig.addressGen->GetCode();
        const CPlcTask* task = rig.module.FindTask(L"Cycle");
        ASSERT_NE(task, nullptr);
        const std::uint32_t cycle = base + task->GetCompiled().offTask;
        // The offset of the initialisation code serves as the upper bound of the cycle code.
        const std::uint32_t cycleEnd = base + task->GetCompiled().offInit;

        armexec::Machine machine(ExecCore(c.core));
        ASSERT_TRUE(machine.MapImage(rig.image));
        machine.Write(base, code.data(), code.size());
        struct Entry {
            std::string program;
            std::uint32_t sp, lr;
        };
        std::vector<Entry> entered;
        for (const wchar_t* program : {L"First", L"Second"}) {
            const long entry = rig.generator->GetPOUAddress(program);
            ASSERT_GE(entry, 0);
            // The probe notes the state at the program's first instruction, before its entry code
            // moves sp. It keeps a reference to entered, which therefore has to outlive the calls,
            // and its own copy of the name. Bit 0 of lr is cleared because it marks Thumb state
            // and is not part of the address.
            machine.AddProbe(std::uint32_t(entry), [&entered, name = Narrow(program)](armexec::Machine& m) {
                entered.push_back({name, m.Reg(13), m.Reg(14) & ~1u});
            });
        }
        // Two cycles: each runs Second, then First.
        for (int round = 0; round < 2; ++round) {
            std::uint32_t before[13];
            for (int r = 0; r <= 12; ++r) {
                before[r] = 0x1000u * std::uint32_t(r) + 0xA5;
                machine.SetReg(r, before[r]);
            }
            const auto result = machine.Call(cycle);
            ASSERT_TRUE(result.returned) << result.error;
            EXPECT_EQ(machine.Reg(13), armexec::Machine::kStackTop);
            for (int r : c.programPreserved)
                EXPECT_EQ(machine.Reg(r), before[r]) << "r" << r;
        }
        // Two rounds of two programs. Fatal, because the loop below relies on the alternation and
        // reads entered[0].
        ASSERT_EQ(entered.size(), 4u);
        std::uint32_t lastReturn = 0;
        for (std::size_t i = 0; i < entered.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(entered[i].program, i % 2 == 0 ? "Second" : "First");
            // Called from inside the cycle, in its order, below the cycle's own saved registers.
            EXPECT_GT(entered[i].lr, cycle);
            EXPECT_LT(entered[i].lr, cycleEnd);
            // Entries 1 and 3 are the second call of their round, so they must return to a higher
            // address than the call before. Entries 0 and 2 begin a round and have nothing to
            // compare with.
            if (i % 2 == 1) {
                EXPECT_GT(entered[i].lr, lastReturn);
            }
            lastReturn = entered[i].lr;
            EXPECT_LT(entered[i].sp, armexec::Machine::kStackTop);
            // An equal sp at all four entries shows that neither a call nor a whole round leaves
            // anything on the stack.
            EXPECT_EQ(entered[i].sp, entered[0].sp);
        }
    }
}

TEST(Walk, MethodsAreRefusedWith47)
{
    // Both bodies are a bare RET, which leaves the METHOD itself as the thing to be refused.
    armtest::Rig rig(Core::Arm32);
    EXPECT_FALSE(armtest::Generate(rig, LR"(
FUNCTION_BLOCK Motor
VAR
	speed : INT;
END_VAR
METHOD Stop
{CODE:IL}
	RET
END_METHOD
{CODE:IL}
	RET
END_FUNCTION_BLOCK
)"));
    EXPECT_TRUE(rig.HasError(CODEGEN_ERR_UNSUPPORTED)) << rig.Messages();
}

TEST(Walk, UnknownOperatorGives48AndNoCode)
{
    for (Core core : {Core::Arm32, Core::Thumb2}) {
        armtest::Rig rig(core);
        // The instructions go straight to the generator, without the compiler core; the codes of
        // LD and ADD are expected to be refused here just like 23 and 24.
        for (int code : {23, 24, int(OPT_LD), int(OPT_ADD)}) {
            CPlcInstr instr(L"X", code);
            // Measured anew for each code, so a refused instruction that had already written part
            // of its code would be noticed.
            const int before = rig.Asm().GetCodeLength();
            EXPECT_FALSE(rig.generator->GenerateInstruction(&instr)) << code;
            EXPECT_EQ(rig.Asm().GetCodeLength(), before);
        }
        EXPECT_TRUE(rig.HasError(CODEGEN_ERR_UNKNOWN_OPERATOR));
    }
}
