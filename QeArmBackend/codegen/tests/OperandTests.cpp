// Operand access (LD, LDN, ST, STN, MOVE, ADDR) for each core: the lines written for the cases that
// matter, and their bytes as llvm-mc assembles the same lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcVar.h"

namespace {

using armtest::Core;

// Variables and operands of one case, kept alive while the generator uses them.
struct Scene {
    explicit Scene(Core c) : rig(c) {}

    // The unique_ptr keeps the object in place when the vector grows, so the returned pointer
    // stays valid after further calls to Var or Constant. The Scene owns the variable; the caller
    // only borrows it.
    CPlcVar* Var(const wchar_t* name, const wchar_t* type, std::uint32_t address)
    {
        vars.push_back(std::make_unique<CPlcVar>(name, type));
        vars.back()->GetAddr().SetAbsoluteAddress(address);
        return vars.back().get();
    }
    // A constant operand is an ordinary variable with the constant attribute and its value at
    // index 0 of the initial data. Unlike Var, this sets no address.
    CPlcVar* Constant(const wchar_t* type, double value)
    {
        vars.push_back(std::make_unique<CPlcVar>(L"c", type));
        vars.back()->SetAttribute(ATTVAR_CONSTANT);
        vars.back()->GetInit().SetInitValue(0, value);
        return vars.back().get();
    }
    // The operand takes the variable's own name as its text. A case that needs a subscript adds it
    // afterwards with AddIndex.
    CPlcOprRef* Opr(CPlcVar* var)
    {
        oprs.push_back(std::make_unique<CPlcOprRef>(var, var->GetName()));
        return oprs.back().get();
    }
    // Makes an instruction current (messages name it).
    void Instr(const wchar_t* text, int code, bool negate = false)
    {
        // The generator gets only a raw pointer, so the Scene has to hold the instruction for as
        // long as code is being written.
        instr = std::make_unique<CPlcInstr>(text, code, negate);
        rig.generator->SetCurrentInstr(instr.get());
    }
    // Copies the texts and leaves rig.lines untouched, so the test can still take the same lines
    // for llvm-mc after the check.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& line : rig.lines)
            texts.push_back(line.text);
        return texts;
    }

    // The order of these members matters. C++ destroys them in reverse, so the instruction goes
    // first, then the operands, then the variables they refer to, and the rig with its generator
    // last.
    armtest::Rig rig;
    std::vector<std::unique_ptr<CPlcVar>> vars;
    std::vector<std::unique_ptr<CPlcOprRef>> oprs;
    std::unique_ptr<CPlcInstr> instr;
};

// Compares whole lines, so a fragment such as "blx" alone is not found.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The newline after each text lets a check look for several lines at once: finding "a\nb\n" proves
// that b directly follows a.
std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const auto& t : texts)
        all += t + "\n";
    return all;
}

struct Case {
    const char* what;
    std::vector<Core> cores;
    // Emits the case; false when it should fail (the error is checked then).
    std::function<bool(Scene&)> emit;
    bool succeeds;
    int error; // the message of a failing case
    // Checks of the lines written (per core).
    std::function<void(Scene&, const std::vector<std::string>&)> check;
};

// A case runs once for each core it lists, with a new Scene each time. Failing cases give the
// expected error and a null check, because their lines are not looked at.
const Case kCases[] = {
    {"LD of the register it is in emits nothing",
     {Core::Arm32, Core::Arm32Vfp, Core::Thumb2},
     [](Scene& s) {
         CPlcVar* r0 = s.Var(L"acc", L"INT", 0);
         r0->GetAddr().SetInRegister(true);
         r0->GetAddr().SetRegister(0);
         s.Instr(L"LD acc", OPT_LD);
         return s.rig.generator->LoadVar(s.Opr(r0), false);
     },
     true,
     0,
     [](Scene& s, const std::vector<std::string>& t) {
         // No line is needed as the value is already in r0, but the accumulator type must still
         // change to INT, or a following store would work with a stale type.
         EXPECT_TRUE(t.empty()) << Joined(t);
         EXPECT_EQ(s.rig.generator->GetAccumulatorType(), TYVAR_INT);
     }},
    {"LD 255 is one move",
     {Core::Arm32, Core::Arm32Vfp, Core::Thumb2},
     [](Scene& s) {
         s.Instr(L"LD 255", OPT_LD);
         return s.rig.generator->LoadVar(s.Opr(s.Constant(L"INT", 255)), false);
     },
     true,
     0,
     [](Scene& s, const std::vector<std::string>& t) {
         ASSERT_EQ(t.size(), 1u) << Joined(t);
         // The optional tail accepts both spellings of the immediate: one with a rotation field,
         // as in "mov r9, #2, 0" of the ARM MOVE case below, and one without.
         EXPECT_TRUE(std::regex_match(t[0], std::regex("mov r0, #255(, 0)?"))) << t[0];
         EXPECT_TRUE(s.rig.generator->IsImmediateConst());
     }},
    {"LD of an INT element by a variable subscript",
     {Core::Arm32, Core::Arm32Vfp, Core::Thumb2},
     [](Scene& s) {
         CPlcVar* arr = s.Var(L"arr", L"INT", 0x20000100);
         arr->SetDims(CVarDims(10));
         CPlcVar* i = s.Var(L"i", L"INT", 0x20000000);
         CPlcOprRef* opr = s.Opr(arr);
         // The last argument is the element size in bytes, 2 for INT here and 4 for DINT in the
         // ADDR case.
         opr->AddIndex(new CPlcIndexRef(i, L"i", 10, 1, 2));
         s.Instr(L"LD arr[i]", OPT_LD);
         return s.rig.generator->LoadVar(opr, false);
     },
     true,
     0,
     [](Scene& s, const std::vector<std::string>& t) {
         const bool thumb = s.rig.core == Core::Thumb2;
         // The shift by 1 multiplies the subscript by the element size 2, so i = 3 adds 6 to the
         // array's address. The load is the signed halfword form because INT is signed.
         EXPECT_TRUE(Contains(t, thumb ? "add r7, r7, r5, lsl #1" : "add r11, r11, r9, lsl #1")) << Joined(t);
         EXPECT_EQ(t.back(), thumb ? "ldrsh r0, [r7]" : "ldrsh r0, [r11]");
     }},
    {"ST of a DINT into a BOOL converts to 0/1 and restores r0",
     {Core::Arm32, Core::Thumb2},
     [](Scene& s) {
         s.rig.generator->SetAccumulatorType(TYVAR_DINT);
         s.Instr(L"ST b", OPT_ST);
         return s.rig.generator->StoreVar(s.Opr(s.Var(L"b", L"BOOL", 0x20000004)), false);
     },
     true,
     0,
     [](Scene& s, const std::vector<std::string>& t) {
         const std::string all = Joined(t);
         const std::string tmp = s.rig.core == Core::Thumb2 ? "r7" : "r11";
         // The conversion overwrites r0, so the value is saved on the stack first and reloaded
         // after the byte store. With 7 in r0, the BOOL receives 1 and r0 ends as 7 again, which
         // is why the accumulator type checked below is still DINT.
         EXPECT_NE(all.find("str r0, [sp]\ncmp r0, #0\nnemov r0, #1\neqmov r0, #0\nstrb r0, [" + tmp +
                            "]\nldr r0, [sp]\nadd sp, sp, #8\n"),
                   std::string::npos)
             << all;
         EXPECT_EQ(s.rig.generator->GetAccumulatorType(), TYVAR_DINT);
     }},
    {"ST of an LREAL into a %MR variable writes both words",
     {Core::Arm32Vfp},
     [](Scene& s) {
         s.rig.generator->SetAccumulatorType(TYVAR_LREAL);
         s.Instr(L"ST %MR", OPT_ST);
         // The variable's type is REAL, as in the next case; only the name starting with %MR makes
         // the store keep both words of the LREAL instead of converting it.
         return s.rig.generator->StoreVar(s.Opr(s.Var(L"%MR20.1", L"REAL", 0x20000008)), false);
     },
     true,
     0,
     [](Scene&, const std::vector<std::string>& t) { EXPECT_EQ(t.back(), "stm r11, {r0, r1}") << Joined(t); }},
    {"ST of an LREAL into another REAL converts to single precision",
     {Core::Arm32Vfp},
     [](Scene& s) {
         s.rig.generator->SetAccumulatorType(TYVAR_LREAL);
         s.Instr(L"ST r", OPT_ST);
         return s.rig.generator->StoreVar(s.Opr(s.Var(L"r", L"REAL", 0x20000008)), false);
     },
     true,
     0,
     [](Scene&, const std::vector<std::string>& t) {
         // The double in d0 is narrowed to s0 before the store, so only one word is written to the
         // 4-byte REAL.
         EXPECT_TRUE(Contains(t, "fcvtsd s0, d0")) << Joined(t);
         EXPECT_EQ(t.back(), "fsts s0, [r11]");
     }},
    {"ST of a STRING without string module copies with strncpy (r2 length, r1 source, r0 destination)",
     {Core::Thumb2},
     [](Scene& s) {
         s.rig.AddFirmware("strncpy", 0x08001000);
         s.rig.generator->SetAccumulatorType(TYVAR_STRING);
         CPlcVar* text = s.Var(L"text", L"STRING", 0x20000010);
         text->GetDims().SetStringLen(20);
         s.Instr(L"ST text", OPT_ST);
         return s.rig.generator->StoreVar(s.Opr(text), false);
     },
     true,
     0,
     [](Scene&, const std::vector<std::string>& t) {
         const std::string all = Joined(t);
         // The order is essential: r0 holds the source string on entry, so it must be copied to r1
         // before r0 is loaded with the destination. The length 20 is the one set by SetStringLen.
         EXPECT_NE(all.find("movw r2, #20\nmov r1, r0\nldr r0, [pc, #+0]\n"), std::string::npos) << all;
         EXPECT_NE(all.find("blx r4"), std::string::npos) << all;
     }},
    {"STN of a REAL is refused",
     {Core::Arm32, Core::Thumb2},
     [](Scene& s) {
         s.rig.generator->SetAccumulatorType(TYVAR_REAL);
         // The negation is given twice, in the instruction and as StoreVar's second argument; the
         // latter is what the call under test receives.
         s.Instr(L"STN r", OPT_ST, true);
         return s.rig.generator->StoreVar(s.Opr(s.Var(L"r", L"REAL", 0x20000008)), true);
     },
     false,
     ARMGEN_ERR_STRING_OR_REAL,
     nullptr},
    {"LDN of a REAL is refused",
     {Core::Arm32, Core::Thumb2},
     [](Scene& s) {
         // Loading and storing a negated REAL report different errors, so this case cannot share
         // the code expected by the STN case.
         s.Instr(L"LDN r", OPT_LD, true);
         return s.rig.generator->LoadVar(s.Opr(s.Var(L"r", L"REAL", 0x20000008)), true);
     },
     false,
     ARMGEN_ERR_REAL_OPERATION,
     nullptr},
    {"a variable accessed by bit is refused",
     {Core::Arm32, Core::Thumb2},
     [](Scene& s) {
         CPlcVar* w = s.Var(L"w", L"WORD", 0x20000008);
         w->SetBitAccessIndex(true);
         s.Instr(L"LD w.3", OPT_LD);
         return s.rig.generator->LoadVar(s.Opr(w), false);
     },
     false,
     CODEGEN_ERR_INTERNAL,
     nullptr},
    {"MOVE of 12 bytes between word-aligned variables copies 3 words counted down from 2",
     {Core::Arm32, Core::Arm32Vfp},
     [](Scene& s) {
         CPlcVar* a = s.Var(L"a", L"DINT", 0x20000020);
         CPlcVar* b = s.Var(L"b", L"DINT", 0x20000040);
         a->SetDims(CVarDims(3));
         b->SetDims(CVarDims(3));
         s.Instr(L"MOVE a, b", OPT_MOVE);
         return s.rig.generator->MoveVars(s.Opr(a), s.Opr(b), CGEN_MOVE_BLOCK);
     },
     true,
     0,
     [](Scene&, const std::vector<std::string>& t) {
         const std::string all = Joined(t);
         // The counter runs 2, 1, 0 and the loop repeats while it is not negative, which gives 3
         // passes of 4 bytes, 12 in all. The offset 0xFFFFFFEC is -20: in ARM state pc reads 8
         // bytes ahead, so the branch lands 12 bytes back, on the load.
         EXPECT_NE(
             all.find("mov r9, #2, 0\nxldr r11, [r0], #4\nxstr r11, [r12], #4\nsubs r9, r9, #1\nbge #0xFFFFFFEC\n"),
             std::string::npos)
             << all;
     }},
    {"MOVE without a copy loop calls _memcopy with destination, source and size",
     {Core::Thumb2},
     [](Scene& s) {
         // The firmware function has to be registered before MoveVars, which is expected to call
         // it through r4.
         s.rig.AddFirmware("_memcopy", 0x08001100);
         CPlcVar* a = s.Var(L"a", L"DINT", 0x20000020);
         CPlcVar* b = s.Var(L"b", L"DINT", 0x20000040);
         a->SetDims(CVarDims(3));
         b->SetDims(CVarDims(3));
         s.Instr(L"MOVE a, b", OPT_MOVE);
         return s.rig.generator->MoveVars(s.Opr(a), s.Opr(b), CGEN_MOVE_BLOCK);
     },
     true,
     0,
     [](Scene&, const std::vector<std::string>& t) { EXPECT_TRUE(Contains(t, "blx r4")) << Joined(t); }},
    {"ADDR of an element gives its address as DWORD",
     {Core::Arm32, Core::Thumb2},
     [](Scene& s) {
         CPlcVar* arr = s.Var(L"arr", L"DINT", 0x20000100);
         arr->SetDims(CVarDims(10));
         CPlcOprRef* opr = s.Opr(arr);
         opr->AddIndex(new CPlcIndexRef(s.Constant(L"INT", 3), L"3", 10, 1, 4));
         s.Instr(L"ADDR arr[3]", OPT_ADDR);
         return s.rig.generator->LoadAddr(opr, nullptr);
     },
     true,
     0,
     [](Scene& s, const std::vector<std::string>& t) {
         ASSERT_EQ(t.size(), 1u) << Joined(t);
         EXPECT_EQ(t[0], "ldr r0, [pc, #+0]");
         // The subscript is constant, so the address is worked out while generating: 0x20000100 +
         // 3 * 4 = 0x2000010C. It goes into the reference table and one pc-relative load fetches
         // it, with no add at run time.
         EXPECT_TRUE(s.rig.generator->GetRefTable().Has(0x2000010C));
         EXPECT_EQ(s.rig.generator->GetAccumulatorType(), TYVAR_DWORD);
     }},
};

} // namespace

TEST(OperandAccess, CasesWriteTheIntendedLinesAndLlvmAgrees)
{
    const bool llvm = armtest::LlvmMcAvailable();
    for (Core core : {Core::Arm32, Core::Arm32Vfp, Core::Thumb2}) {
        std::vector<armtest::Line> lines;
        // Runs parallel to lines: entry n names the case that wrote line n, so a mismatch with
        // llvm-mc can be traced to its case.
        std::vector<std::string> origin;
        for (const Case& c : kCases) {
            if (std::find(c.cores.begin(), c.cores.end(), core) == c.cores.end())
                continue;
            SCOPED_TRACE(testing::Message() << armtest::CoreName(core) << ": " << c.what);
            Scene scene(core);
            EXPECT_EQ(c.emit(scene), c.succeeds) << scene.rig.Messages();
            if (!c.succeeds) {
                EXPECT_TRUE(scene.rig.HasError(c.error)) << scene.rig.Messages();
                continue;
            }
            // The check must run before the pointer table is written. Several cases look at the
            // last line, and the literals would otherwise come after it.
            if (c.check)
                c.check(scene, scene.Texts());
            // Literals the lines wait for are written so that every load is complete.
            EXPECT_TRUE(scene.rig.generator->WritePointerTable());
            for (auto& line : scene.rig.Take()) {
                lines.push_back(line);
                origin.push_back(c.what);
            }
        }
        if (llvm) {
            // Demanding more than 5 keeps the comparison from passing when hardly anything was
            // compared.
            EXPECT_GT(armtest::ExpectLlvmAgrees(core, lines, origin), 5) << armtest::CoreName(core);
        }
    }
}
