#pragma once
// The debug patch tests' project: a project manager whose extension configuration names the simulated
// target's plug-in and the ARM plug-in (processors "ARM32", "THUMB2", "ARM32VFP"), connected to a simulated
// target of the simulator image; a hand-made program at kProgram with its listing lines; the ARM plug-in's
// patch exports loaded by name; and the unicorn harness running what the target's memory holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../comm/CommTestSupport.h"
#include "ArmExec.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/debug/RealDebManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"
#include "os/Library.h"

namespace patchtest {

// The hooked program lies in the data area: the simulated target takes code only through a download.
constexpr std::uint32_t kProgram = 0x01000100;
constexpr std::uint32_t kX = 0x01000040;     // a DINT of the project the triggers capture
constexpr std::uint32_t kY = 0x01000044;     // a REAL of the project
constexpr std::uint32_t kSlot0 = 0x007FFC00; // slot of id 0 at the top of the debug area
constexpr std::uint32_t kBreakRoutine = 0x00001040;

// One instruction of the hand-made program: its source line, text and encoding, and the type of the
// accumulator where it starts.
struct Instr {
    int line;
    const wchar_t* text;
    std::vector<std::uint8_t> bytes;
    const wchar_t* type = L"DINT";
};

// The program of a core: r0 in, r0 + 7 out; line 1 is hooked and starts at kProgram. Like generated code,
// the program keeps lr on the stack (line 0), so that a patch may call routines.
struct Program {
    int processorCode;
    armexec::Core exec;
    std::vector<Instr> code;
};

inline const Program& Arm32Program()
{
    static const Program p{0,
                           armexec::Core::Arm32,
                           {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                            {1, L"add r0, r0, #1", {0x01, 0x00, 0x80, 0xE2}},
                            {2, L"add r0, r0, #2", {0x02, 0x00, 0x80, 0xE2}},
                            {3, L"add r0, r0, #4", {0x04, 0x00, 0x80, 0xE2}},
                            {4, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    return p;
}

inline const Program& Thumb2Program()
{
    // Line 1 has two 16-bit instructions: the wide hook takes both.
    static const Program p{7,
                           armexec::Core::Thumb2,
                           {{0, L"push {lr}", {0x00, 0xB5}},
                            {1, L"adds r0, #1", {0x01, 0x30}},
                            {1, L"adds r0, #2", {0x02, 0x30}},
                            {3, L"adds r0, #4", {0x04, 0x30}},
                            {4, L"pop {pc}", {0x00, 0xBD}}}};
    return p;
}

// A line whose displaced instruction reads pc: r0 = address of the line + 8, then + 2.
inline const Program& Arm32PcProgram()
{
    static const Program p{0,
                           armexec::Core::Arm32,
                           {{0, L"str lr, [sp, #-4]!", {0x04, 0xE0, 0x2D, 0xE5}},
                            {1, L"add r0, pc, #0", {0x00, 0x00, 0x8F, 0xE2}},
                            {2, L"add r0, r0, #2", {0x02, 0x00, 0x80, 0xE2}},
                            {4, L"ldr pc, [sp], #4", {0x04, 0xF0, 0x9D, 0xE4}}}};
    return p;
}

// Where the program is called (line 0, in front of kProgram; Thumb-2 with the state bit).
inline std::uint32_t Entry(const Program& program)
{
    const std::uint32_t entry = kProgram - std::uint32_t(program.code.front().bytes.size());
    return program.exec == armexec::Core::Thumb2 ? entry | 1u : entry;
}

class PatchTarget : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program in the target's memory and the listing the debug manager places patches by.
    void LoadProgram(const Program& program);
    // The project's processor (for the manager's patches).
    void UseProcessor(const wchar_t* name);
    // A patch of the plug-in for the processor code, placed at line 1 in slot `id` of the debug area.
    std::unique_ptr<CRealDebug> NewTrigger(int processorCode, int id);
    // A project variable of the type at the address.
    static std::unique_ptr<CPlcVar> Var(const wchar_t* name, const wchar_t* type, std::uint32_t address);

    std::vector<std::uint8_t> At(std::uint32_t address, std::uint32_t length) const;
    std::uint32_t Word(std::uint32_t address) const;
    // Loads the program page, the debug area and the data the tests use from the target into a fresh
    // machine (the emulator keeps code it translated, so every run after a change gets a new one).
    std::unique_ptr<armexec::Machine> MachineOfTarget(armexec::Core core) const;
    // Loads `program` afresh (0x11 in the word at `literal` unless it is 0), hooks an enabled trigger that
    // captures x at `line` and returns the target as a machine with r0 = `in`; null, with the failure
    // recorded, when the trigger is not installed.
    std::unique_ptr<armexec::Machine> EnabledTrigger(const Program& program, const wchar_t* processor, int line,
                                                     std::uint32_t in, CRealDebug*& trigger, std::uint32_t literal = 0);

    TempFolder dir;
    std::unique_ptr<TestPrjManager> manager;
    CCommManager* comm = nullptr;
    CRealDebManager* debug = nullptr;
    std::unique_ptr<qe::sim::CSimEngine> engine;
    std::unique_ptr<qe::Library> arm;
    CRealDebug* (*allocate)(CRealDebManager*, CImgFile*, int) = nullptr;
    CGraphRealDebug* (*allocateGraph)(CRealDebManager*, CImgFile*, int) = nullptr;
    CSymbolTable symbolTable;
    std::unique_ptr<CDebugSymbolTable> debugSymbols;
    codegen::CFastCodeGenerationListing listing;
    bool caseSensitive = false;
    std::vector<std::unique_ptr<CPlcVar>> captured; // the variables of EnabledTrigger's triggers
};

// Disassembly by llvm-objdump: one "mnemonic operands" per instruction.
std::vector<std::string> Disassemble(const std::vector<std::uint8_t>& code, std::uint32_t base, bool thumb);

} // namespace patchtest
