// Texts of the stack discipline and the checks of the variable initialisation block.
#include <gtest/gtest.h>

#include "ArmRig.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"

// An odd register count gives one register an 8-byte slot of its own, half unused, and one stmdb
// takes the even rest, so sp moves by a multiple of 8; the pop undoes these steps in reverse.
TEST(Blocks, PushesKeepTheStackAlignedTo8)
{
    struct Case {
        std::vector<int> regs;
        std::vector<std::string> push, pop;
    };
    // Registers {2, 0, 1} take 8 + 2 * 4 = 16 bytes, with the first listed, r2, in the slot. {9,
    // 0} is written in ascending order, as stmdb stores by register number.
    const Case cases[] = {
        {{0}, {"sub sp, sp, #8", "str r0, [sp]"}, {"ldr r0, [sp]", "add sp, sp, #8"}},
        {{9, 0}, {"stmdb sp!, { r0, r9 }"}, {"ldmia sp!, { r0, r9 }"}},
        {{2, 0, 1},
         {"sub sp, sp, #8", "str r2, [sp]", "stmdb sp!, { r0, r1 }"},
         {"ldmia sp!, { r0, r1 }", "ldr r2, [sp]", "add sp, sp, #8"}},
    };
    for (const Case& c : cases) {
        armtest::Rig rig(armtest::Core::Arm32);
        ASSERT_TRUE(rig.generator->PushMultipleRegisters(c.regs));
        std::vector<std::string> texts;
        for (const auto& line : rig.Take())
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.push);
        ASSERT_TRUE(rig.generator->PopMultipleRegisters(c.regs));
        texts.clear();
        // The earlier Take removed the push lines, so only the pop is compared.
        for (const auto& line : rig.Take())
            texts.push_back(line.text);
        EXPECT_EQ(texts, c.pop);
    }
}

TEST(Blocks, ExchangeVariablesSharingAHandleWarn)
{
    armtest::Rig rig(armtest::Core::Arm32);
    auto* program = new CPlcProgram(L"Main");
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        auto* var = new CPlcVar(name, L"DINT");
        var->SetFunctionAccess(true);
        // a and b share handle 1, c alone has 2.
        var->GetLocation().Set(0, 0, 10, name == std::wstring(L"c") ? 2 : 1, 0);
        program->AddVariable(var, PLCVARLIST_LOCAL);
    }
    CPlcObjList objects;
    objects.AddTail(program);
    ASSERT_TRUE(rig.generator->InitVarInitialize(rig.Asm().GetAddr(), &objects));
    EXPECT_TRUE(rig.HasError(ARMGEN_WARN_SAME_HANDLE));
    EXPECT_NE(rig.Messages().find("a, b"), std::string::npos) << rig.Messages();
    // This searches the whole text, so a message worded with any lowercase c fails too.
    EXPECT_EQ(rig.Messages().find("c"), std::string::npos) << rig.Messages();
    EXPECT_TRUE(rig.generator->EndVarInitialize(rig.Asm().GetAddr()));
    // HasError finds the warning, but it must not count as an error.
    EXPECT_EQ(rig.errors.NumErrors(), 0);
}
