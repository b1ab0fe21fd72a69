#pragma once
// An IEC application built for one image fixture and loaded into the ARM emulator, with the firmware
// routines it may call answered by the simulated target's own routines (conversions, string copies, integer
// and real arithmetic; "_plcerror" records its arguments), and access to its global variables by name.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ArmExec.h"
#include "Firmware.h"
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

// The application with its firmware answered: the routines it may call, at addresses of their own when the
// image has none.
struct App {
    explicit App(Core c) : rig(c), machine(ExecCore(c))
    {
        // The simulated target's own routines (programs/simtarget/exec/Firmware.h); "_plcerror" records its
        // arguments instead of stopping.
        const char* const names[] = {
            "_i_to_float", "_ui_to_float", "_float_to_int", "_float_to_uint", "DINT_TO_REAL", "UDINT_TO_REAL",
            "REAL_TO_DINT", "REAL_TO_UDINT", "STRNCPY", "MOVE_STRING", "_do_int_div", "_do_uint_div", "_plcerror",
            "_fadd", "ADD_REAL", "_fsub", "SUB_REAL", "_fmul", "MUL_REAL", "_do_float_div", "DIV_REAL",
            "_do_float_abs", "ABS_REAL", "ABS_LREAL", "ADD_LREAL", "SUB_LREAL", "MUL_LREAL", "DIV_LREAL",
            "_do_float_gt", "GT_REAL", "_do_float_ge", "GE_REAL", "_do_float_eq", "EQ_REAL", "_do_float_ne",
            "NE_REAL", "_do_float_le", "LE_REAL", "_do_float_lt", "LT_REAL", "GT_LREAL", "GE_LREAL", "EQ_LREAL",
            "NE_LREAL", "LE_LREAL", "LT_LREAL", "_ret_min_limit", "_ret_max_limit", "_ret_min_val", "_ret_max_val",
            "_ret_min_limit_lreal", "_ret_max_limit_lreal", "_ret_min_val_lreal", "_ret_max_val_lreal",
            "DINT_TO_LREAL", "UDINT_TO_LREAL", "REAL_TO_LREAL", "_MEMCOPY",
        };
        std::vector<std::pair<const char*, std::function<void(armexec::Machine&)>>> routines;
        for (const char* name : names)
            routines.emplace_back(name, std::string(name) == "_plcerror"
                                            ? std::function<void(armexec::Machine&)>([this](armexec::Machine& m) {
                                                  std::uint32_t line = 0;
                                                  m.Read(m.Reg(13), &line, 4);
                                                  plcErrors.push_back({m.Reg(0), m.Reg(1), m.Reg(2), m.Reg(3), line});
                                              })
                                            : armexec::FirmwareRoutine(name, nullptr));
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
    // The zero-terminated text at an address of the target (at most 80 bytes).
    std::string Text(std::uint32_t address) const
    {
        char text[81] = {};
        machine.Read(address, text, 80);
        return text;
    }
    // Runs the module's initialisation code once, as the target does before the first cycle.
    void Initialise()
    {
        const auto result = machine.Call(rig.addressGen->GetCodeAreaAddress() + rig.module.GetInitOffset(), 100000);
        ASSERT_TRUE(result.returned) << result.error;
    }
    void Cycle(const wchar_t* program = L"Main")
    {
        const long entry = rig.generator->GetPOUAddress(program);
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

// The C string at an address of the emulator's memory.
inline std::string TextAt(armexec::Machine& m, std::uint32_t address)
{
    std::string s;
    for (char c = 1; s.size() < 256; ++address) {
        m.Read(address, &c, 1);
        if (c == 0)
            break;
        s += c;
    }
    return s;
}

// The string module's routines: comparisons (r0 and r1 the texts) and CONCAT/LEN, a STRING result as
// the address of the routine's buffer (255 characters at most, as the firmware's).
inline void AddStringRoutines(App& app)
{
    // The routines' result buffer: the top of the data area, far from the variables.
    const auto& addresses = app.rig.image.GetTargetInfo().t;
    const std::uint32_t buffer = addresses.addrAutoVar + addresses.dimData - 0x100;
    auto compare = [](auto test) {
        return [test](armexec::Machine& m) {
            const int c = TextAt(m, m.Reg(0)).compare(TextAt(m, m.Reg(1)));
            m.SetReg(0, test(c) ? 1 : 0);
        };
    };
    const std::pair<const char*, std::function<void(armexec::Machine&)>> routines[] = {
        {"EQ_STRING", compare([](int c) { return c == 0; })},
        {"NE_STRING", compare([](int c) { return c != 0; })},
        {"GT_STRING", compare([](int c) { return c > 0; })},
        {"GE_STRING", compare([](int c) { return c >= 0; })},
        {"LT_STRING", compare([](int c) { return c < 0; })},
        {"LE_STRING", compare([](int c) { return c <= 0; })},
        {"LEN", [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(TextAt(m, m.Reg(0)).size())); }},
        {"CONCAT",
         [buffer](armexec::Machine& m) {
             const std::string s = (TextAt(m, m.Reg(0)) + TextAt(m, m.Reg(1))).substr(0, 255);
             m.Write(buffer, s.c_str(), s.size() + 1);
             m.SetReg(0, buffer);
         }},
    };
    std::uint32_t next = 0x3C00;
    for (const auto& [name, routine] : routines) {
        app.rig.AddFirmware(name, next);
        app.machine.AddRoutine(next, routine);
        next += 0x40;
    }
}

} // namespace exectest
