#pragma once
// An IEC application built for one image fixture and loaded into the ARM emulator, with the firmware
// routines it may call answered in C++ (conversions, string copies, integer and real arithmetic; "_plcerror"
// records its arguments), and access to its global variables by name.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ArmExec.h"
#include "ArmRig.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace exectest {

using armtest::Core;

inline armexec::Core ExecCore(Core core)
{
    return core == Core::Thumb2  ? armexec::Core::Thumb2
           : core == Core::Arm32 ? armexec::Core::Arm32
                                 : armexec::Core::Arm32Vfp;
}

inline std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

inline float Float(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The cast a C compiler gives, saturated where C++ leaves it undefined (the firmware's choice).
inline std::int32_t ToInt(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (f < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(f);
}

inline std::uint32_t ToUInt(float f)
{
    if (std::isnan(f) || f <= 0.0f)
        return 0;
    if (f >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return std::uint32_t(f);
}

inline std::int32_t SDiv(std::uint32_t a, std::uint32_t b)
{
    const auto x = std::int64_t(std::int32_t(a)), y = std::int64_t(std::int32_t(b));
    return y == 0 ? 0 : std::int32_t(std::uint32_t(std::uint64_t(x / y)));
}

inline double Double(std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t bits = (std::uint64_t(high) << 32) | low;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline void SetDouble(armexec::Machine& m, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    m.SetReg(0, std::uint32_t(bits));
    m.SetReg(1, std::uint32_t(bits >> 32));
}

template <typename F> std::function<void(armexec::Machine&)> Real2(F f)
{
    return [f](armexec::Machine& m) { m.SetReg(0, Bits(f(Float(m.Reg(0)), Float(m.Reg(1))))); };
}

template <typename F> std::function<void(armexec::Machine&)> LReal2(F f)
{
    return [f](armexec::Machine& m) { SetDouble(m, f(Double(m.Reg(0), m.Reg(1)), Double(m.Reg(2), m.Reg(3)))); };
}

template <typename F> std::function<void(armexec::Machine&)> RealTest(F f)
{
    return [f](armexec::Machine& m) { m.SetReg(0, f(Float(m.Reg(0)), Float(m.Reg(1))) ? 1 : 0); };
}

template <typename F> std::function<void(armexec::Machine&)> LRealTest(F f)
{
    return [f](armexec::Machine& m) { m.SetReg(0, f(Double(m.Reg(0), m.Reg(1)), Double(m.Reg(2), m.Reg(3))) ? 1 : 0); };
}

// The application with its firmware answered: the routines it may call, at addresses of their own when the
// image has none.
struct App {
    explicit App(Core c) : rig(c), machine(ExecCore(c))
    {
        const std::pair<const char*, std::function<void(armexec::Machine&)>> routines[] = {
            {"_i_to_float", [](armexec::Machine& m) { m.SetReg(0, Bits(float(std::int32_t(m.Reg(0))))); }},
            {"_ui_to_float", [](armexec::Machine& m) { m.SetReg(0, Bits(float(m.Reg(0)))); }},
            {"_float_to_int", [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(ToInt(Float(m.Reg(0))))); }},
            {"_float_to_uint", [](armexec::Machine& m) { m.SetReg(0, ToUInt(Float(m.Reg(0)))); }},
            {"DINT_TO_REAL", [](armexec::Machine& m) { m.SetReg(0, Bits(float(std::int32_t(m.Reg(0))))); }},
            {"UDINT_TO_REAL", [](armexec::Machine& m) { m.SetReg(0, Bits(float(m.Reg(0)))); }},
            {"REAL_TO_DINT", [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(ToInt(Float(m.Reg(0))))); }},
            {"REAL_TO_UDINT", [](armexec::Machine& m) { m.SetReg(0, ToUInt(Float(m.Reg(0)))); }},
            // strncpy (r0 destination, r1 source, r2 count) and the string module's copy (r0 source, r1
            // destination, r2 declared length, terminated).
            {"STRNCPY",
             [](armexec::Machine& m) {
                 const std::uint32_t d = m.Reg(0), s = m.Reg(1), n = m.Reg(2);
                 bool ended = false;
                 for (std::uint32_t i = 0; i < n; ++i) {
                     std::uint8_t c = 0;
                     if (!ended)
                         m.Read(s + i, &c, 1);
                     ended = ended || c == 0;
                     m.Write(d + i, &c, 1);
                 }
             }},
            {"MOVE_STRING",
             [](armexec::Machine& m) {
                 const std::uint32_t s = m.Reg(0), d = m.Reg(1), n = m.Reg(2);
                 std::uint32_t i = 0;
                 for (std::uint8_t c = 1; i < n; ++i) {
                     m.Read(s + i, &c, 1);
                     if (c == 0)
                         break;
                     m.Write(d + i, &c, 1);
                 }
                 const std::uint8_t zero = 0;
                 m.Write(d + i, &zero, 1);
             }},
            // Integer division and remainder (0 for a zero divisor; the most negative value divided by -1
            // stays itself, as the hardware division does).
            {"_do_int_div", [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(SDiv(m.Reg(0), m.Reg(1)))); }},
            {"_do_uint_div", [](armexec::Machine& m) { m.SetReg(0, m.Reg(1) == 0 ? 0 : m.Reg(0) / m.Reg(1)); }},
            {"_plcerror",
             [this](armexec::Machine& m) {
                 std::uint32_t line = 0;
                 m.Read(m.Reg(13), &line, 4);
                 plcErrors.push_back({m.Reg(0), m.Reg(1), m.Reg(2), m.Reg(3), line});
             }},
            // REAL (r0 op r1) and LREAL (r0:r1 op r2:r3) routines, under both families of names.
            {"_fadd", Real2([](float a, float b) { return a + b; })},
            {"ADD_REAL", Real2([](float a, float b) { return a + b; })},
            {"_fsub", Real2([](float a, float b) { return a - b; })},
            {"SUB_REAL", Real2([](float a, float b) { return a - b; })},
            {"_fmul", Real2([](float a, float b) { return a * b; })},
            {"MUL_REAL", Real2([](float a, float b) { return a * b; })},
            {"_do_float_div", Real2([](float a, float b) { return a / b; })},
            {"DIV_REAL", Real2([](float a, float b) { return a / b; })},
            {"_do_float_abs", [](armexec::Machine& m) { m.SetReg(0, m.Reg(0) & 0x7FFFFFFFu); }},
            {"ABS_REAL", [](armexec::Machine& m) { m.SetReg(0, m.Reg(0) & 0x7FFFFFFFu); }},
            {"ABS_LREAL", [](armexec::Machine& m) { m.SetReg(1, m.Reg(1) & 0x7FFFFFFFu); }},
            {"ADD_LREAL", LReal2([](double a, double b) { return a + b; })},
            {"SUB_LREAL", LReal2([](double a, double b) { return a - b; })},
            {"MUL_LREAL", LReal2([](double a, double b) { return a * b; })},
            {"DIV_LREAL", LReal2([](double a, double b) { return a / b; })},
            {"_do_float_gt", RealTest([](float a, float b) { return a > b; })},
            {"GT_REAL", RealTest([](float a, float b) { return a > b; })},
            {"_do_float_ge", RealTest([](float a, float b) { return a >= b; })},
            {"GE_REAL", RealTest([](float a, float b) { return a >= b; })},
            {"_do_float_eq", RealTest([](float a, float b) { return a == b; })},
            {"EQ_REAL", RealTest([](float a, float b) { return a == b; })},
            {"_do_float_ne", RealTest([](float a, float b) { return a != b; })},
            {"NE_REAL", RealTest([](float a, float b) { return a != b; })},
            {"_do_float_le", RealTest([](float a, float b) { return a <= b; })},
            {"LE_REAL", RealTest([](float a, float b) { return a <= b; })},
            {"_do_float_lt", RealTest([](float a, float b) { return a < b; })},
            {"LT_REAL", RealTest([](float a, float b) { return a < b; })},
            {"GT_LREAL", LRealTest([](double a, double b) { return a > b; })},
            {"GE_LREAL", LRealTest([](double a, double b) { return a >= b; })},
            {"EQ_LREAL", LRealTest([](double a, double b) { return a == b; })},
            {"NE_LREAL", LRealTest([](double a, double b) { return a != b; })},
            {"LE_LREAL", LRealTest([](double a, double b) { return a <= b; })},
            {"LT_LREAL", LRealTest([](double a, double b) { return a < b; })},
            {"_ret_min_limit", Real2([](float a, float b) { return a < b ? b : a; })},
            {"_ret_max_limit", Real2([](float a, float b) { return a > b ? b : a; })},
            {"_ret_min_val", Real2([](float a, float b) { return b < a ? b : a; })},
            {"_ret_max_val", Real2([](float a, float b) { return b > a ? b : a; })},
            {"_ret_min_limit_lreal", LReal2([](double a, double b) { return a < b ? b : a; })},
            {"_ret_max_limit_lreal", LReal2([](double a, double b) { return a > b ? b : a; })},
            {"_ret_min_val_lreal", LReal2([](double a, double b) { return b < a ? b : a; })},
            {"_ret_max_val_lreal", LReal2([](double a, double b) { return b > a ? b : a; })},
            {"DINT_TO_LREAL", [](armexec::Machine& m) { SetDouble(m, double(std::int32_t(m.Reg(0)))); }},
            {"UDINT_TO_LREAL", [](armexec::Machine& m) { SetDouble(m, double(m.Reg(0))); }},
            {"REAL_TO_LREAL", [](armexec::Machine& m) { SetDouble(m, double(Float(m.Reg(0)))); }},
            {"_MEMCOPY",
             [](armexec::Machine& m) {
                 std::vector<std::uint8_t> bytes(m.Reg(2));
                 m.Read(m.Reg(1), bytes.data(), bytes.size());
                 m.Write(m.Reg(0), bytes.data(), bytes.size());
             }},
        };
        std::uint32_t next = 0x3000;
        for (const auto& [name, routine] : routines) {
            long address = rig.addressGen->GetTargetFunction(std::wstring(name, name + std::strlen(name)));
            if (address == -1) {
                rig.AddFirmware(name, next);
                address = long(next);
                next += 0x40;
            }
            machine.AddRoutine(std::uint32_t(address), routine);
        }
    }

    testing::AssertionResult Build(const wchar_t* text, const CCompilerOptions* options = nullptr)
    {
        auto built = armtest::Generate(rig, text, options);
        if (!built)
            return built;
        if (!armtest::LoadInto(rig, machine))
            return testing::AssertionFailure() << "image not mapped";
        return testing::AssertionSuccess();
    }

    const CPlcVar& Global(const wchar_t* name) const
    {
        auto* var = dynamic_cast<CPlcVar*>(rig.module.GetGlobalVars().FindEl(name));
        EXPECT_NE(var, nullptr) << std::string(name, name + std::wcslen(name));
        return *var;
    }
    std::uint32_t Address(const wchar_t* name) const { return Global(name).GetAddr().GetAbsoluteAddress(); }
    template <typename T> void Set(const wchar_t* name, T value, std::uint32_t offset = 0)
    {
        machine.Write(Address(name) + offset, &value, sizeof value);
    }
    template <typename T> T Get(const wchar_t* name, std::uint32_t offset = 0) const
    {
        T value{};
        machine.Read(Address(name) + offset, &value, sizeof value);
        return value;
    }
    // A BOOL: a byte, or one bit of the bit area (Thumb-2).
    void SetBool(const wchar_t* name, bool value)
    {
        const CPlcAddr& a = Global(name).GetAddr();
        if (!a.IsBitAddress())
            return Set(name, std::uint8_t(value));
        std::uint8_t byte = 0;
        machine.Read(a.GetAbsoluteAddress(), &byte, 1);
        byte = std::uint8_t(value ? byte | (1u << a.GetBitIndex()) : byte & ~(1u << a.GetBitIndex()));
        machine.Write(a.GetAbsoluteAddress(), &byte, 1);
    }
    std::uint8_t GetBool(const wchar_t* name) const
    {
        const CPlcAddr& a = Global(name).GetAddr();
        const auto byte = Get<std::uint8_t>(name);
        return a.IsBitAddress() ? (byte >> a.GetBitIndex()) & 1 : byte;
    }
    std::string String(const wchar_t* name) const
    {
        char text[32] = {};
        machine.Read(Address(name), text, 21);
        return text;
    }
    void Cycle()
    {
        const long entry = rig.generator->GetPOUAddress(L"Main");
        ASSERT_GE(entry, 0);
        for (int r = 0; r <= 12; ++r)
            machine.SetReg(r, 0x1000u * std::uint32_t(r) + 0xA5);
        const auto result = machine.Call(std::uint32_t(entry), 200000);
        ASSERT_TRUE(result.returned) << result.error;
        EXPECT_EQ(machine.Reg(13), armexec::Machine::kStackTop);
    }

    armtest::Rig rig;
    armexec::Machine machine;
    // Each "_plcerror" call: r0 to r3 and the word on top of the stack.
    std::vector<std::array<std::uint32_t, 5>> plcErrors;
};

} // namespace exectest
