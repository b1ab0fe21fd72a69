// Register loads, conversions, firmware calls and standard functions: what each writes, with the lines
// judged by llvm-mc where the encoding matters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

using armtest::Core;

std::string Joined(const std::vector<armtest::Line>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l.text + "\n";
    return all;
}

// A call of a standard function with the accumulator of the type (and further operands).
struct Call {
    Call(armtest::Rig& rig, const wchar_t* name, int accType, std::vector<CPlcVar*> operands = {})
        : function(name, TYSRC_EMBEDDED), instr(name, OPT_FUNCALL)
    {
        function.SetSystemFunction(true);
        instr.AddOperand(new CPlcOprRef(&function, name));
        for (CPlcVar* v : operands)
            instr.AddOperand(new CPlcOprRef(v, v->GetName()));
        rig.generator->SetCurrentInstr(&instr);
        rig.generator->SetAccumulatorType(accType);
    }
    CPlcFunction function;
    CPlcInstr instr;
};

} // namespace

TEST(Loads, UnresolvedAddressCarriesItsBytesAndImmediatesSplit)
{
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    for (Core core : {Core::Arm32, Core::Thumb2}) {
        armtest::Rig rig(core);
        ASSERT_TRUE(rig.generator->LoadUnresolvedAddressInReg(0, 0x12345678));
        const auto lines = rig.Take();
        // A fixed length: four words on ARM32, movw and movt on Thumb-2, whatever the value.
        ASSERT_EQ(lines.size(), core == Core::Thumb2 ? 2u : 4u) << Joined(lines);
        std::string input;
        for (const auto& l : lines)
            input += armtest::Hex(l.bytes) + "\n";
        // The immediates llvm-mc reads back from the bytes.
        std::string out =
            armtest::RunCommand(std::string("printf '") +
                                [&] {
                                    std::string bytes;
                                    for (const auto& l : lines)
                                        for (auto b : l.bytes) {
                                            char x[8];
                                            std::snprintf(x, sizeof x, "0x%02x ", b);
                                            bytes += x;
                                        }
                                    return bytes;
                                }() +
                                "' | llvm-mc --disassemble -triple=" + (core == Core::Thumb2 ? "thumbv7" : "armv7"));
        // "#v" or "#v, #rotation" (rotated right), as values.
        std::vector<std::uint32_t> immediates;
        static const std::regex immediate(R"(#(\d+)(?:, #(\d+))?)");
        for (std::sregex_iterator it(out.begin(), out.end(), immediate), end; it != end; ++it) {
            const auto v = std::uint32_t(std::stoul((*it)[1].str()));
            const unsigned rot = (*it)[2].matched ? unsigned(std::stoul((*it)[2].str())) : 0;
            immediates.push_back(rot == 0 ? v : (v >> rot) | (v << (32 - rot)));
        }
        const std::vector<std::uint32_t> expected =
            core == Core::Thumb2 ? std::vector<std::uint32_t>{0x5678, 0x1234}
                                 : std::vector<std::uint32_t>{0x78, 0x5600, 0x340000, 0x12000000};
        EXPECT_EQ(immediates, expected) << out;
        EXPECT_EQ(armtest::ExpectLlvmAgrees(core, lines), int(lines.size()));
    }
    int b1, r1, b2, r2;
    for (std::uint32_t yes : {0xFFu, 0xFF00FFu, 0x3FCu, 0u, 0xFF000000u})
        EXPECT_TRUE(CARMCodeGen::IsImmediateInt(yes, b1, r1, b2, r2)) << std::hex << yes;
    EXPECT_TRUE(CARMCodeGen::IsImmediateInt(0x3FC, b1, r1, b2, r2));
    EXPECT_EQ(b1, 0xFF);
    EXPECT_EQ(r1, 15); // 0xFF rotated right by 30
    EXPECT_FALSE(CARMCodeGen::IsImmediateInt(0x10101, b1, r1, b2, r2));
    EXPECT_FALSE(CARMCodeGen::IsImmediateInt(0x12345678, b1, r1, b2, r2));
}

TEST(Conversions, RegisterConversionsPickTheRoutineOrInstruction)
{
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_INT, TYVAR_REAL), L"fsitos");
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_REAL, TYVAR_UDINT), L"ftouis");
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_LREAL, TYVAR_DINT), L"ftosid");
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_REAL, TYVAR_LREAL), L"fcvtds");
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_WORD, TYVAR_LREAL), L"fuitod");
    EXPECT_EQ(CARMCodeGen::ComputeVfpFunctionName(TYVAR_INT, TYVAR_DINT), L"");
    {
        // USINT to SINT sign-extends; DINT to BYTE only relabels.
        armtest::Rig rig(Core::Arm32);
        CARMCodeGen& g = *rig.generator;
        g.SetAccumulatorType(TYVAR_USINT);
        ASSERT_TRUE(g.RegTypeConv(g.GetAccumulator(), g.GetSecondAcc(), TYVAR_SINT));
        EXPECT_EQ(Joined(rig.Take()), "mov r0, r0, lsl #24\nmov r0, r0, asr #24\n");
        g.SetAccumulatorType(TYVAR_DINT);
        ASSERT_TRUE(g.RegTypeConv(g.GetAccumulator(), g.GetSecondAcc(), TYVAR_BYTE));
        EXPECT_TRUE(rig.Take().empty());
        EXPECT_EQ(g.GetAccumulatorType(), TYVAR_BYTE);
    }
    {
        // REAL to UDINT on a firmware without the unsigned routine: the signed one.
        armtest::Rig rig(Core::Arm32);
        rig.AddFirmware("_float_to_int", 0x3000);
        rig.generator->SetAccumulatorType(TYVAR_REAL);
        ASSERT_TRUE(rig.generator->RegTypeConv(rig.generator->GetAccumulator(), nullptr, TYVAR_UDINT));
        rig.AddFirmware("_float_to_uint", 0x3040);
        rig.generator->SetAccumulatorType(TYVAR_REAL);
        ASSERT_TRUE(rig.generator->RegTypeConv(rig.generator->GetAccumulator(), nullptr, TYVAR_UDINT));
        const auto& refs = rig.generator->GetRefTable();
        EXPECT_TRUE(refs.Has(0x3000) && refs.Has(0x3040)) << "both routines called, the signed one first";
    }
    {
        // INT to LREAL: an internal error without the real module, "DINT_TO_LREAL" (r0 in, r0/r1 out) with it.
        armtest::Rig without(Core::Arm32);
        without.generator->SetAccumulatorType(TYVAR_INT);
        EXPECT_FALSE(without.generator->RegTypeConv(without.generator->GetAccumulator(),
                                                    without.generator->GetSecondAcc(), TYVAR_LREAL));
        armtest::Rig with(Core::Arm32Vfp);
        with.generator->SetUseVfpInstructions(false);
        with.AddFirmware("DINT_TO_LREAL", 0x3000);
        with.generator->SetAccumulatorType(TYVAR_INT);
        ASSERT_TRUE(
            with.generator->RegTypeConv(with.generator->GetAccumulator(), with.generator->GetSecondAcc(), TYVAR_LREAL))
            << with.Messages();
        const std::string all = Joined(with.Take());
        EXPECT_EQ(all.find("r1, [sp]"), std::string::npos) << "r0 and r1 are the routine's own:\n" << all;
        EXPECT_EQ(with.generator->GetAccumulatorType(), TYVAR_LREAL);
        // With VFP: the instruction.
        armtest::Rig vfp(Core::Arm32Vfp);
        vfp.generator->SetAccumulatorType(TYVAR_INT);
        ASSERT_TRUE(
            vfp.generator->RegTypeConv(vfp.generator->GetAccumulator(), vfp.generator->GetSecondAcc(), TYVAR_LREAL));
        EXPECT_EQ(Joined(vfp.Take()), "fmsr s0, r0\nfsitod d0, s0\nfmrrd r0, r1, d0\n");
    }
}

TEST(Calls, FirmwareNamesParametersAndStandardFunctions)
{
    {
        // A parameter far up the frame goes through r3 (r2 when the value is in r3), 8 more for the push.
        armtest::Rig rig(Core::Arm32);
        ASSERT_TRUE(rig.generator->PushParameter(0, -1, 5000));
        ASSERT_TRUE(rig.generator->PushParameter(3, -1, 5000));
        EXPECT_TRUE(rig.generator->GetRefTable().Has(5008));
        const std::string all = Joined(rig.Take());
        EXPECT_NE(all.find("str r3, [sp]\nldr r3, [pc, #+0]\nstr r0, [sp, +r3]\nldr r3, [sp]\nadd sp, sp, #8\n"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find("str r2, [sp]\nldr r2, [pc, #+0]\nstr r3, [sp, +r2]\n"), std::string::npos) << all;
        ASSERT_TRUE(rig.generator->WritePointerTable());
    }
    {
        // Names are upper-cased before the lookup when the project ignores case.
        armtest::Rig rig(Core::Arm32);
        rig.generator->ActivateAssemblerListing(true);
        rig.AddFirmware("_DO_INT_DIV", 0x3000);
        CPlcObject::SetCaseSensitivity(false);
        const bool called = rig.generator->CallCFunction(L"_do_int_div");
        CPlcObject::SetCaseSensitivity(true);
        EXPECT_TRUE(called) << rig.Messages();
        std::wstring listing;
        for (const auto& l : rig.generator->GetListing().GetLines())
            listing += l;
        EXPECT_NE(listing.find(L"_DO_INT_DIV AT 0x3000"), std::wstring::npos);
    }
    {
        // SQRT of an INT: warning 15, the value converted, "_do_sqrt" without the math module.
        armtest::Rig rig(Core::Arm32);
        rig.AddFirmware("_i_to_float", 0x3000);
        rig.AddFirmware("_do_sqrt", 0x3040);
        Call call(rig, L"SQRT", TYVAR_INT);
        ASSERT_TRUE(rig.generator->OpFCall()) << rig.Messages();
        EXPECT_TRUE(rig.HasError(CODEGEN_WARN_REAL_CONVERSION));
        EXPECT_TRUE(rig.generator->GetRefTable().Has(0x3000) && rig.generator->GetRefTable().Has(0x3040));
        EXPECT_EQ(rig.generator->GetAccumulatorType(), TYVAR_REAL);
    }
    for (const auto& [type, routine] : {std::pair{TYVAR_REAL, "SQRT"}, std::pair{TYVAR_LREAL, "SQRT_LREAL"}}) {
        // With the math module: the module's routine, by the accumulator's precision.
        // (this image reaches its firmware through the function access table).
        armtest::Rig rig(Core::Arm32Vfp);
        rig.AddFirmware("SQRT", 0x3080);
        rig.AddFirmware("SQRT_LREAL", 0x30C0);
        Call call(rig, L"SQRT", type);
        ASSERT_TRUE(rig.generator->OpFCall()) << rig.Messages();
        const long slot =
            rig.addressGen->GetAbsFunctionTableAddress(std::wstring(routine, routine + std::strlen(routine)));
        EXPECT_TRUE(rig.generator->GetRefTable().Has(std::uint32_t(slot))) << routine;
    }
    for (const auto& [a, b, routine] :
         {std::tuple{TYVAR_UINT, TYVAR_UDINT, 0x30C0u}, std::tuple{TYVAR_INT, TYVAR_UINT, 0x3080u}}) {
        // MOD: the unsigned routine for two unsigned values, else the signed one.
        armtest::Rig rig(Core::Arm32);
        rig.AddFirmware("_do_mod", 0x3080);
        rig.AddFirmware("_do_uint_mod", 0x30C0);
        CPlcVar divisor(L"d", CPlcType::GetTypeName(b));
        divisor.GetAddr().SetAbsoluteAddress(0x20000000);
        Call call(rig, L"MOD", a, {&divisor});
        ASSERT_TRUE(rig.generator->OpFCall()) << rig.Messages();
        EXPECT_TRUE(rig.generator->GetRefTable().Has(routine)) << std::hex << routine;
    }
    {
        // TO_STRING of a DINT: INT_TO_STRING (value, USINT type code 9, the default format); of a STRING: 33.
        armtest::Rig rig(Core::Arm32);
        rig.AddFirmware("INT_TO_STRING", 0x3100);
        Call call(rig, L"TO_STRING", TYVAR_DINT);
        ASSERT_TRUE(rig.generator->OpFCall()) << rig.Messages();
        const std::string all = Joined(rig.Take());
        EXPECT_NE(all.find("mov r2, #0, 0\nmov r1, #9\n"), std::string::npos) << all;
        EXPECT_TRUE(rig.generator->GetRefTable().Has(0x3100));
        EXPECT_EQ(rig.generator->GetAccumulatorType(), TYVAR_STRING);
        Call ofString(rig, L"TO_STRING", TYVAR_STRING);
        EXPECT_FALSE(rig.generator->OpFCall());
        EXPECT_TRUE(rig.HasError(CODEGEN_ERR_NO_STRING_CONVERSION));
    }
    {
        // A STRING result waiting on the stack: LD is refused (1806), ST takes it.
        armtest::Rig rig(Core::Arm32);
        CPlcVar text(L"text", L"STRING");
        text.GetDims().SetStringLen(20);
        text.GetAddr().SetAbsoluteAddress(0x20000000);
        CPlcInstr ld(L"LD text", OPT_LD);
        ld.AddOperand(new CPlcOprRef(&text, L"text"));
        CPlcInstr st(L"ST text", OPT_ST);
        st.AddOperand(new CPlcOprRef(&text, L"text"));
        rig.generator->SetAccumulatorType(TYVAR_STRING);
        rig.generator->SetPendingStringBytes(24);
        EXPECT_FALSE(rig.generator->GenerateInstruction(&ld));
        EXPECT_TRUE(rig.HasError(ARMGEN_ERR_STRING_RESULT));
        rig.Take();
        rig.generator->StoreVar(st.GetOperand(0), false);
        EXPECT_EQ(rig.generator->GetPendingStringBytes(), 0);
        const std::string released = Joined(rig.Take());
        // 24 bytes back: 6 rotated right by 30.
        EXPECT_NE(released.find("add sp, sp, #6, 15"), std::string::npos) << released;
    }
}
