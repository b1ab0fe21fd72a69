#pragma once
// Runs generated ARM code in an emulator (Debian's unicorn) so that tests can compare its results with the
// host's arithmetic. A machine maps the image's code, data, retained and bit areas and a stack, calls code
// from an entry with lr at a sentinel and an instruction limit (it never hangs), runs Thumb-2 code in
// Thumb state, enables VFP for ARM32+VFP, answers firmware routines with C++ functions hooked at their
// addresses (they return to lr), and maps the bit-band alias words onto the bit area.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CImgFile;

namespace armexec {

enum class Core { Arm32, Arm32Vfp, Thumb2 };

class Machine {
public:
    static constexpr std::uint32_t kStackTop = 0x7FFF0000;
    static constexpr std::uint32_t kStackSize = 0x10000;
    static constexpr std::uint32_t kSentinel = 0x7FFFF000;
    static constexpr std::uint32_t kBitBandAlias = 0x22000000;

    explicit Machine(Core core);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Maps zeroed memory (rounded out to 4 KiB pages); false when it overlaps a mapping.
    bool Map(std::uint32_t base, std::uint32_t size);
    // The image's code, data, retained and bit data areas, and its firmware routines as hooks that
    // fail the run unless a routine is given for them.
    bool MapImage(const CImgFile& image);
    bool Write(std::uint32_t address, const void* bytes, std::size_t size);
    bool Read(std::uint32_t address, void* bytes, std::size_t size) const;
    std::uint32_t Read32(std::uint32_t address) const;
    void Write32(std::uint32_t address, std::uint32_t value) { Write(address, &value, 4); }

    // Core registers 0..15 (13 sp, 14 lr, 15 pc).
    void SetReg(int reg, std::uint32_t value);
    std::uint32_t Reg(int reg) const;

    // A firmware routine at the address: the function applies its effect to the registers and memory,
    // then the code goes on at lr.
    void AddRoutine(std::uint32_t address, std::function<void(Machine&)> routine);
    // A probe at a code address: the function sees the registers and memory whenever the code reaches the
    // address, and the code goes on there unchanged.
    void AddProbe(std::uint32_t address, std::function<void(Machine&)> probe);
    // Alias words 0x22000000 + 32 * (byte - 0x20000000) + 4 * bit read and write one bit of the bytes
    // [base, base + size).
    bool MapBitBand(std::uint32_t base, std::uint32_t size);

    struct Result {
        bool returned = false; // reached the sentinel through lr
        std::uint64_t steps = 0;
        std::string error;
    };
    // Runs from the entry (registers other than sp, lr and pc as set before) until the code returns to
    // the sentinel, fails, or has run maxInstructions.
    Result Call(std::uint32_t entry, std::uint64_t maxInstructions = 100000);

private:
    struct Impl;
    Impl* m_impl;
    Core m_core;
};

} // namespace armexec
