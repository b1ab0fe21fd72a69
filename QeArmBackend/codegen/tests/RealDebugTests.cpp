// The ARM debug patches: hook branches judged by llvm-mc for entries above and below the patch address,
// the restore of displaced instructions, and the patches the plug-in's exports make per processor code.
#include <gtest/gtest.h>

#include <memory>

#include <fmt/format.h>

#include "ArmExec.h"
#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeArmBackend/codegen/ARMRealDebug.h"
#include "QeBase/ProgramError.h"
#include "QeArmBackend/codegen/QeArmBackend.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Library.h"

namespace {

using qe::arm::Core;

TEST(ArmPatchHook, BranchToTheEntryInBothDirections)
{
    struct Case {
        Core core;
        std::uint32_t patch;
        std::uint32_t entry;
        const wchar_t* line; // null: out of reach
        // Counted from the pc as the branch sees it, 8 bytes ahead in ARM state and 4 in Thumb:
        // 0x8000 - 0x1000 - 8 is 0x6FF8. The ARM line spells a negative distance as its 32-bit
        // pattern, so -0x7008 reads 0xFFFF8FF8.
        long long distance;
    };
    // The rows probe the limits of the branches. ARM reaches forward to 0x1FFFFFC, which patch 0
    // and entry 0x2000004 just meet, while entry 0x2000008 would need 0x2000000. The Thumb-2 wide
    // branch ends at 0xFFFFFE, so a distance of 0x1000000 is too far.
    const Case cases[] = {
        {Core::Arm32, 0x1000, 0x8000, L"b #0x006FF8", 0x6FF8},
        {Core::Arm32, 0x8000, 0x1000, L"b #0xFFFF8FF8", -0x7008},
        {Core::Arm32, 0x21C00, 0x21C00, L"b #0xFFFFFFF8", -8},
        {Core::Arm32, 0x0, 0x2000004, L"b #0x1FFFFFC", 0x1FFFFFC},
        {Core::Arm32, 0x0, 0x2000008, nullptr, 0},
        {Core::Arm32, 0x2000008, 0x4, nullptr, 0},
        {Core::Thumb2, 0x1000, 0x8000, L"b.w #28668", 0x6FFC},
        {Core::Thumb2, 0x8000, 0x1000, L"b.w #-28676", -0x7004},
        {Core::Thumb2, 0x8002, 0x8000, L"b.w #-6", -6},
        {Core::Thumb2, 0x0, 0x1000004, nullptr, 0},
    };
    std::vector<std::string> arm, thumb;
    std::vector<std::vector<std::uint8_t>> armBytes, thumbBytes;
    for (const Case& c : cases) {
        const std::wstring line = qe::arm::HookLine(c.core, c.patch, c.entry);
        if (c.line == nullptr) {
            EXPECT_TRUE(line.empty()) << c.patch << " -> " << c.entry;
            continue;
        }
        EXPECT_EQ(line, c.line);
        const std::vector<std::uint8_t> bytes = qe::arm::AssembleAt(c.core, c.patch, line);
        EXPECT_EQ(bytes.size(), 4u) << "Thumb-2 hooks are always the wide branch";
        if (c.core == Core::Arm32) {
            arm.push_back(fmt::format("b #{}", c.distance));
            armBytes.push_back(bytes);
        } else {
            thumb.push_back(fmt::format("b.w #{}", c.distance));
            thumbBytes.push_back(bytes);
        }
    }
    // The skip comes after the loop, so the text, the size and the out-of-reach cases are checked
    // even where llvm-mc is missing.
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc not found";
    const auto judge = [](const std::vector<std::string>& lines, const std::vector<std::vector<std::uint8_t>>& ours,
                          const char* triple) {
        const armtest::LlvmResult llvm = armtest::LlvmAssemble(lines, triple, "");
        // The results match the lines by index. A failed ASSERT leaves just the lambda, so a
        // rejected ARM line does not stop the Thumb-2 group.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(llvm.bytes[i].has_value()) << lines[i] << ": " << llvm.errors[i];
            EXPECT_EQ(armtest::Hex(ours[i]), armtest::Hex(*llvm.bytes[i])) << lines[i];
        }
    };
    judge(arm, armBytes, "armv7");
    judge(thumb, thumbBytes, "thumbv7");
}

// Restoring a Thumb-2 hook assembles every displaced line: two 16-bit instructions come back whole.
TEST(ArmPatchHook, DisplacedLinesAssembledWhole)
{
    const std::vector<std::uint8_t> two = qe::arm::AssembleAt(Core::Thumb2, 0x8000, L"movs r0, #1\nmovs r1, #2");
    // Thumb instructions are stored low byte first, so 0x2001 and 0x2102 appear as 01 20 02 21.
    EXPECT_EQ(armtest::Hex(two), "01200221");
    EXPECT_EQ(qe::arm::AssembleAt(Core::Arm32, 0x1000, L"mov r0, r1").size(), 4u);
    // One bad line voids the whole result; a partial one could end up written back as half of the
    // displaced code.
    EXPECT_TRUE(qe::arm::AssembleAt(Core::Thumb2, 0x8000, L"movs r0, #1\nnot an instruction").empty());
}

TEST(ArmPatchHook, ExportsPerProcessorCode)
{
    std::wstring error;
    // The library is declared ahead of the objects made through it and has to outlive them, since
    // their destructors run code of the loaded module.
    auto library = qe::Library::Load(L"QeArmBackend.dll", &error);
    ASSERT_TRUE(library) << std::string(error.begin(), error.end());
    using RealFn = CRealDebug* (*)(CRealDebManager*, CImgFile*, int);
    using GraphFn = CGraphRealDebug* (*)(CRealDebManager*, CImgFile*, int);
    auto real = reinterpret_cast<RealFn>(library->GetProcAddress("AllocateRealDebugger"));
    auto graph = reinterpret_cast<GraphFn>(library->GetProcAddress("AllocateGraphRealDebugger"));
    ASSERT_TRUE(real && graph);
    struct Case {
        int code;
        bool thumb;
        bool firstLineOnly;
        unsigned patchSize;
    };
    for (const Case& c : {Case{0, false, true, 0}, Case{7, true, false, 4}, Case{10, false, true, 0}}) {
        CImgFile image;
        // The caller owns what the exports return. The image is declared first, so it still exists
        // when the objects that point to it are destroyed.
        std::unique_ptr<CRealDebug> trigger(real(nullptr, &image, c.code));
        std::unique_ptr<CGraphRealDebug> scope(graph(nullptr, &image, c.code));
        ASSERT_TRUE(trigger && scope) << c.code;
        EXPECT_EQ(trigger->GetKind(), CRealDebug::Trigger);
        EXPECT_EQ(trigger->GetFirstListingLineOnly(), c.firstLineOnly) << c.code;
        // The graph patch keeps to the first listing line for all three codes, while the trigger
        // does so for 0 and 10 but not for 7.
        EXPECT_TRUE(scope->GetFirstListingLineOnly()) << c.code;
        EXPECT_EQ(trigger->GetPatchSize(), c.patchSize) << c.code;
        EXPECT_EQ(scope->GetPatchSize(), c.patchSize) << c.code;
        EXPECT_EQ(trigger->GetImage(), &image);
        // Nothing hooked: removal succeeds without a target.
        EXPECT_TRUE(trigger->UninstallPatch());
    }
    // An unknown core is a program error, and the patches are ARM32 ones.
    for (int code : {3, 12}) {
        CImgFile image;
        // Earlier tests may have raised the counter, so the increase is compared: the two
        // allocations must add two errors.
        const unsigned before = qe::ProgramErrorCount();
        std::unique_ptr<CRealDebug> trigger(real(nullptr, &image, code));
        std::unique_ptr<CGraphRealDebug> scope(graph(nullptr, &image, code));
        EXPECT_NE(dynamic_cast<CARM32RealDebug*>(trigger.get()), nullptr) << code;
        EXPECT_NE(dynamic_cast<CARM32GraphRealDebug*>(scope.get()), nullptr) << code;
        EXPECT_EQ(qe::ProgramErrorCount(), before + 2) << code;
    }
}

// A hook that cannot be written reports the trigger's install message: no target, or an entry out of reach.
TEST(ArmPatchHook, HookFailuresReportTheirMessage)
{
    CImgFile image;
    for (std::uint32_t entry : {0x8000u, 0x2000000u}) {
        // Neither probe has a manager, and so no target. The second entry is also out of reach:
        // 0x2000000 - 0x1000 - 4 = 0x1FFEFFC exceeds the 0xFFFFFE of the wide branch.
        CARMThumb2RealDebug probe(CRealDebug::Trigger, nullptr, &image);
        probe.SetTrigger(0x1000, L"movs r0, #1\nadds r0, r0, r1", L"");
        probe.SetEntryAddr(entry);
        EXPECT_FALSE(probe.InstallHook()) << entry;
        EXPECT_FALSE(probe.IsInstalled());
        EXPECT_EQ(probe.GetLastMessage(), qe::arm::kTriggerHookNotInstalled) << entry;
    }
}

// A hooked line runs through its patch and on behind the hook, for a patch above and below the code: the
// patch counts in r5, runs the displaced instructions and branches back with the same hook branch.
TEST(ArmPatchHook, HookedCodeRunsThroughThePatch)
{
    struct Case {
        Core core;
        armexec::Core exec;
        std::wstring displaced; // the first 4 bytes of the program
        std::wstring rest;
        std::wstring count;
    };
    // With r1 at 41 the ARM program copies it to r0 and adds 1, giving 42; the Thumb-2 one
    // computes 5 + 41 + 1 = 47. The displaced Thumb code is two 16-bit instructions, which
    // together fill the 4 bytes of the hook.
    const Case cases[] = {
        {Core::Arm32, armexec::Core::Arm32, L"mov r0, r1", L"add r0, r0, #1\nmov pc, lr", L"add r5, r5, #1"},
        {Core::Thumb2, armexec::Core::Thumb2, L"movs r0, #5\nadds r0, r0, r1", L"adds r0, #1\nbx lr", L"adds r5, #1"},
    };
    for (const Case& c : cases) {
        for (const auto& [program, patch] : {std::pair{0x8000u, 0x10000u}, std::pair{0x10000u, 0x8000u}}) {
            armexec::Machine machine(c.exec);
            // The range 0x8000 to 0x17FFF holds both the program and the patch in either layout.
            ASSERT_TRUE(machine.Map(0x8000, 0x10000));
            const std::vector<std::uint8_t> original =
                qe::arm::AssembleAt(c.core, program, c.displaced + L"\n" + c.rest);
            ASSERT_FALSE(original.empty());
            ASSERT_TRUE(machine.Write(program, original.data(), original.size()));
            // The patch: count, the displaced code, back behind the hook.
            std::vector<std::uint8_t> body = qe::arm::AssembleAt(c.core, patch, c.count + L"\n" + c.displaced);
            ASSERT_FALSE(body.empty());
            // The branch is relative, so it has to be assembled for the place where it will stand,
            // right behind the body: patch + 8 for ARM and patch + 6 for Thumb-2. It aims at
            // program + 4, the first instruction the hook leaves intact.
            const std::uint32_t back = patch + std::uint32_t(body.size());
            const std::vector<std::uint8_t> ret =
                qe::arm::AssembleAt(c.core, back, qe::arm::HookLine(c.core, back, program + 4));
            ASSERT_EQ(ret.size(), 4u);
            body.insert(body.end(), ret.begin(), ret.end());
            ASSERT_TRUE(machine.Write(patch, body.data(), body.size()));
            const std::vector<std::uint8_t> hook =
                qe::arm::AssembleAt(c.core, program, qe::arm::HookLine(c.core, program, patch));
            ASSERT_EQ(hook.size(), 4u);
            ASSERT_TRUE(machine.Write(program, hook.data(), hook.size()));

            const std::string where = fmt::format("core {} program {:X} patch {:X}", int(c.core), program, patch);
            // Cleared once for both passes, so the patch must run exactly twice to leave 2. The
            // value in r0 shows in addition that the displaced code ran inside the patch.
            machine.SetReg(5, 0);
            for (int pass = 0; pass < 2; ++pass) {
                machine.SetReg(1, 41);
                const armexec::Machine::Result run = machine.Call(program, 1000);
                ASSERT_TRUE(run.returned) << where << ": " << run.error;
                EXPECT_EQ(machine.Reg(0), c.core == Core::Arm32 ? 42u : 47u) << where;
                EXPECT_EQ(machine.Reg(13), armexec::Machine::kStackTop) << where;
            }
            EXPECT_EQ(machine.Reg(5), 2u) << where;

            // Removed: the displaced bytes come back and the code no longer passes the patch (run in a fresh
            // machine, as the emulator keeps the code it translated before).
            const std::vector<std::uint8_t> restored = qe::arm::AssembleAt(c.core, program, c.displaced);
            ASSERT_TRUE(machine.Write(program, restored.data(), restored.size()));
            // The whole range is copied, so the fresh machine holds the patch as well. If the
            // restored code still went there, r5 would rise above the 2 it is set to below.
            std::vector<std::uint8_t> memory(0x10000);
            ASSERT_TRUE(machine.Read(0x8000, memory.data(), memory.size()));
            armexec::Machine after(c.exec);
            ASSERT_TRUE(after.Map(0x8000, 0x10000));
            ASSERT_TRUE(after.Write(0x8000, memory.data(), memory.size()));
            // The full program is compared, not just the 4 restored bytes, so damage behind the
            // hook would show as well.
            EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + (program - 0x8000),
                                                memory.begin() + (program - 0x8000) + original.size()),
                      original)
                << where;
            after.SetReg(1, 41);
            after.SetReg(5, 2);
            ASSERT_TRUE(after.Call(program, 1000).returned) << where;
            EXPECT_EQ(after.Reg(5), 2u) << where;
            EXPECT_EQ(after.Reg(0), c.core == Core::Arm32 ? 42u : 47u) << where;
        }
    }
}

} // namespace

namespace {

// Patch programs reach their data blocks' words as located variables. A target whose blocks stay where the
// image puts them (no data-block patching) gets their fixed addresses, no link, and runs them.
TEST(ArmPatchCode, LocatedWordsWithoutDataBlockPatching)
{
    for (armtest::Core core : {armtest::Core::Arm32, armtest::Core::Thumb2}) {
        armtest::Rig rig(core, armtest::ImageFixture("arm32.imgx")); // the image with block 60001
        for (const auto& block : rig.image.GetDataBlocks())
            rig.addressGen->AddDataBlockRec(block, true);
        ASSERT_TRUE(armtest::Generate(rig, LR"(
VAR_GLOBAL
	w AT %MW60001.3 : INT;
	x : INT;
END_VAR

PROGRAM Main
{CODE:IL}
	LD	x
	ADD	1
	ST	w
	RET
END_PROGRAM
)")) << rig.Messages();
        const CPlcCodeBuffer* buffer = rig.module.GetMainCodeBuffer(false);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->relocTableOffset, 0u) << "no link for the target to fill in";
        const bool thumb = core == armtest::Core::Thumb2;
        armexec::Machine machine(thumb ? armexec::Core::Thumb2 : armexec::Core::Arm32);
        ASSERT_TRUE(armtest::LoadInto(rig, machine));
        auto* main = dynamic_cast<CPlcProgram*>(rig.module.GetPrograms().GetHead());
        ASSERT_NE(main, nullptr);
        // Index 1 is x, as the globals are listed in the order of their declaration and w comes
        // first.
        auto* x = dynamic_cast<CPlcVar*>(rig.module.GetGlobalVars().GetAt(1));
        ASSERT_NE(x, nullptr);
        const std::int16_t value = 41;
        machine.Write(x->GetAddr().GetAbsoluteAddress(), &value, 2);
        const std::uint32_t entry = std::uint32_t(rig.addressGen->GetCodeAreaAddress() + main->GetCodeOffset());
        // 0 stands for not found, and the ASSERT after the loop stops the test before a wrong page
        // gets mapped.
        std::uint32_t block = 0;
        for (const _DATABLOCKREC_EXT& record : rig.image.GetDataBlocks())
            if (record.id == 60001)
                block = record.address;
        ASSERT_NE(block, 0u);
        // The mask rounds the block's address down to its 4 KB page, as 0x12345 would become
        // 0x12000. The word at offset 6 has to lie in that same page.
        ASSERT_TRUE(machine.Map(block & ~0xFFFu, 0x1000));
        // Bit 0 selects Thumb state for the call and is not part of the code's address.
        const armexec::Machine::Result run = machine.Call(thumb ? entry | 1u : entry, 10000);
        ASSERT_TRUE(run.returned) << run.error;
        std::int16_t stored = 0;
        // %MW60001.3 is word 3 of the block at 2 bytes a word, so it starts at byte 6. Main stores
        // x + 1 there, hence 42 from 41.
        machine.Read(block + 6, &stored, 2);
        EXPECT_EQ(stored, 42);
    }
}

} // namespace
