#pragma once
// Runs ARM code in an emulator (Debian's unicorn): the simulated target runs downloaded programs on it, and
// tests compare generated code's results with the host's arithmetic. A machine maps memory (the image's code,
// data, retained and bit areas, stacks), calls code from an entry with lr at a sentinel, runs Thumb-2 code in
// Thumb state, enables VFP for ARM32+VFP, answers firmware routines with C++ functions hooked at their
// addresses (they return to lr), and maps the bit-band alias words onto the bit area.
//
// Instructions are counted per translated block (the number of instructions the block holds), so that a
// run-time can measure time in instructions and run code in slices of a budget (Begin, Resume).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CImgFile;

namespace armexec {

enum class Core { Arm32, Arm32Vfp, Thumb2 };

class Machine {
public:
    static constexpr std::uint32_t kStackTop = 0x7FFF0000;
    static constexpr std::uint32_t kStackSize = 0x10000;
    // Result buffers of the firmware's string routines.
    static constexpr std::uint32_t kScratch = 0x7FFF4000;
    static constexpr std::uint32_t kScratchSize = 0x2000;
    static constexpr std::uint32_t kSentinel = 0x7FFFF000;
    static constexpr std::uint32_t kBitBandAlias = 0x22000000;

    explicit Machine(Core core);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Core GetCore() const { return m_core; }
    // Maps zeroed memory (rounded out to 4 KiB pages); false when it overlaps a mapping.
    bool Map(std::uint32_t base, std::uint32_t size);
    // Whether [address, address + size) lies in mapped memory.
    bool IsMapped(std::uint32_t address, std::uint32_t size) const;
    // The image's code, data, retained and bit data areas, and its firmware routines as hooks that
    // fail the run unless a routine is given for them.
    bool MapImage(const CImgFile& image);
    bool Write(std::uint32_t address, const void* bytes, std::size_t size);
    bool Read(std::uint32_t address, void* bytes, std::size_t size) const;
    std::uint32_t Read32(std::uint32_t address) const;
    void Write32(std::uint32_t address, std::uint32_t value) { Write(address, &value, 4); }
    // Code changed behind the emulator's back: translated blocks of the range are dropped.
    void Invalidate(std::uint32_t address, std::uint32_t size);

    // Core registers 0..15 (13 sp, 14 lr, 15 pc).
    void SetReg(int reg, std::uint32_t value);
    std::uint32_t Reg(int reg) const;

    // A firmware routine at the address: the function applies its effect to the registers and memory,
    // then the code goes on at lr.
    void AddRoutine(std::uint32_t address, std::function<void(Machine&)> routine);
    // An address the code must never call: a call stops the run with the text as its error.
    void AddForbidden(std::uint32_t address, std::string why);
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

    // A call run in slices: Begin sets sp, lr (the sentinel) and the entry; each Resume runs on from where
    // the last slice ended, for about `budget` instructions (a slice ends at a block boundary).
    struct Slice {
        enum class End { Returned, Paused, Stopped, Failed } end = End::Failed;
        std::uint64_t instructions = 0;
        std::string error;
    };
    void Begin(std::uint32_t entry, std::uint32_t stackTop);
    Slice Resume(std::uint64_t budget);
    // From a routine: the slice ends once the routine returned (End::Stopped); Resume goes on at lr.
    void RequestStop();
    // From a routine: the run fails with the text.
    void Fail(std::string why);
    // Where the next Resume starts (bit 0 set for Thumb state); kept with a saved context.
    std::uint32_t ResumePoint() const;
    void SetResumePoint(std::uint32_t address);
    // Instructions counted since the machine was made.
    std::uint64_t Instructions() const;

    // The core registers (VFP included) of a halted call, to go on with it after other calls ran.
    std::shared_ptr<void> SaveContext() const;
    void RestoreContext(const std::shared_ptr<void>& context);

    // Called by the emulator's hooks (not by users of the machine).
    void RunRoutineAt(std::uint32_t address, void* engine);
    std::uint32_t CountBlock(std::uint64_t address, std::uint32_t size);

private:
    struct Impl;
    void EnsureHooks();
    void InstallRoutineHook(std::uint32_t address);
    void EnableVfp();
    std::uint32_t ResumeAddress() const;
    Impl* m_impl;
    Core m_core;
};

} // namespace armexec
