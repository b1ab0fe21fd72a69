/*
 * Drives a unicorn ARM engine through hooks that steer the program counter. Call and Resume start
 * the engine with lr at a sentinel page and take arrival there as the end of the run. Hooks at
 * routine addresses run a C++ function and send the code back to lr; a block hook counts
 * instructions and ends a slice once its budget is spent. A stop or pause parks the code at the
 * sentinel and keeps the real address in Impl, from which Resume puts pc back. The bit band must
 * be mapped before the first run, since EnsureHooks installs its hooks once.
 */
#include "ArmExec.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include <unicorn/unicorn.h>

#include "QeEmitter/ImgFile.h"

namespace armexec {

namespace {

constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kThumbBit = 0x20; // CPSR.T

// Indexed by core register number, so SetReg and Reg must be given 0 to 15.
const uc_arm_reg kRegs[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                              UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                              UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                              UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};

using CodeFn = void (*)(uc_engine*, std::uint64_t, std::uint32_t, void*);

} // namespace

// State shared by the methods and the emulator's callbacks, which receive the Machine pointer as
// their user data.
struct Machine::Impl {
    uc_engine* uc = nullptr;
    // Ranges never overlap, because Map refuses one that shares a page with an earlier one. The
    // 64-bit ends allow a mapping up to the top of the address space, whose end is 0x100000000.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mapped; // [begin, end)
    std::map<std::uint32_t, std::function<void(Machine&)>> routines;
    // An address is in routines or in forbidden, not in both. Keys of the two maps have bit 0
    // cleared, so a Thumb address finds the same entry.
    std::map<std::uint32_t, std::string> forbidden;
    std::map<std::uint32_t, uc_hook> routineHooks;
    std::map<std::uint32_t, std::function<void(Machine&)>> probes;
    std::uint32_t bitBase = 0, bitSize = 0;
    // Empty means that nothing failed; the run's outcome is decided by this test.
    std::string failure;
    bool stopRequested = false;
    std::optional<std::uint32_t> returnTo; // where a stopped routine returns to, or a paused slice goes on
    bool paused = false;
    bool vfpEnabled = false;
    std::optional<std::uint32_t> faultAddress;
    // Where the next slice starts (bit 0: Thumb state), when known better than from pc and CPSR.T.
    std::optional<std::uint32_t> resumeAt;
    uc_hook blockHook = 0, readHook = 0, writeHook = 0;
    bool hooked = false;
    // Instructions per translated block, by (address, size).
    std::unordered_map<std::uint64_t, std::uint32_t> blockCounts;
    std::uint64_t instructions = 0;
    std::uint64_t sliceEnd = ~0ull; // Instructions() at which the running slice pauses
};

Machine::Machine(Core core) : m_impl(new Impl), m_core(core)
{
    uc_open(UC_ARCH_ARM, core == Core::Thumb2 ? UC_MODE_THUMB : UC_MODE_ARM, &m_impl->uc);
    // An ARMv7-A core with VFP and with the Thumb-2 divide instructions.
    uc_ctl_set_cpu_model(m_impl->uc, UC_CPU_ARM_CORTEX_A15);
    // The CPU model has to be chosen before these calls, as unicorn fixes it when the engine is
    // first used. The stack covers 0x7FFE0000 up to but not including kStackTop: sp starts one
    // past the end, and a push decrements it before storing.
    Map(kStackTop - kStackSize, kStackSize);
    Map(kScratch, kScratchSize);
    Map(kSentinel, kPage);
}

void Machine::EnableVfp()
{
    // Once: writing the coprocessor access register flushes the emulator's TLB.
    if (m_core != Core::Arm32Vfp || m_impl->vfpEnabled)
        return;
    m_impl->vfpEnabled = true;
    // Two bits for each coprocessor, 20-21 for cp10 and 22-23 for cp11, both set to 3.
    std::uint32_t cpacr = 0xF00000; // full access to cp10 and cp11
    uc_reg_write(m_impl->uc, UC_ARM_REG_C1_C0_2, &cpacr);
    std::uint32_t fpexc = 0x40000000; // EN
    uc_reg_write(m_impl->uc, UC_ARM_REG_FPEXC, &fpexc);
}

Machine::~Machine()
{
    uc_close(m_impl->uc);
    delete m_impl;
}

bool Machine::Map(std::uint32_t base, std::uint32_t size)
{
    // Rounds outwards to whole pages: base 0x20000010 with size 0x1000 gives 0x20000000 to
    // 0x20002000. The sum is made in 64 bits, so a range ending at 4 GiB does not wrap to 0.
    const std::uint64_t begin = base & ~std::uint64_t(kPage - 1);
    const std::uint64_t end = (std::uint64_t(base) + size + kPage - 1) & ~std::uint64_t(kPage - 1);
    for (const auto& [b, e] : m_impl->mapped)
        if (begin < e && b < end)
            return false;
    // A size of 0 on a page boundary leaves an empty range, which is refused. The range is
    // recorded only after the engine accepted it, so IsMapped agrees with the engine.
    if (end <= begin || uc_mem_map(m_impl->uc, begin, end - begin, UC_PROT_ALL) != UC_ERR_OK)
        return false;
    m_impl->mapped.emplace_back(begin, end);
    return true;
}

bool Machine::IsMapped(std::uint32_t address, std::uint32_t size) const
{
    std::uint64_t at = address;
    const std::uint64_t end = std::uint64_t(address) + size;
    // Steps from the end of one mapping into the next, so an access that spans two adjacent
    // mappings counts as mapped. A size of 0 yields true without a lookup.
    while (at < end) {
        auto it = std::find_if(m_impl->mapped.begin(), m_impl->mapped.end(),
                               [&](const auto& range) { return range.first <= at && at < range.second; });
        if (it == m_impl->mapped.end())
            return false;
        at = it->second;
    }
    return true;
}

bool Machine::MapImage(const CImgFile& image)
{
    const _TARGETADDRS& t = image.GetTargetInfo().t;
    bool ok = Map(image.GetCodeAreaAddress(), t.dimCode);
    // Map stands to the left of && so that it runs even after an earlier area failed; the
    // remaining areas are mapped and the failure is still reported.
    ok = Map(t.addrAutoVar, t.dimData) && ok;
    if (t.dimRitData != 0)
        ok = Map(t.addrRitVar, t.dimRitData) && ok;
    if (t.dimDataBit != 0) {
        ok = Map(t.addrBitVar, t.dimDataBit) && ok;
        if (image.GetBitAreaSize() != 0)
            ok = MapBitBand(t.addrBitVar, image.GetBitAreaSize()) && ok;
    }
    for (const auto& f : image.GetFunctionRecs()) {
        // The result is ignored because Map returns false for a page that is already there.
        // AddForbidden maps the address itself if it is still missing.
        Map(f.address, 4); // may share a page with another routine
        if (!m_impl->routines.count(f.address))
            AddForbidden(f.address, "firmware routine without an answer called");
    }
    return ok;
}

bool Machine::Write(std::uint32_t address, const void* bytes, std::size_t size)
{
    return uc_mem_write(m_impl->uc, address, bytes, size) == UC_ERR_OK;
}

bool Machine::Read(std::uint32_t address, void* bytes, std::size_t size) const
{
    return uc_mem_read(m_impl->uc, address, bytes, size) == UC_ERR_OK;
}

std::uint32_t Machine::Read32(std::uint32_t address) const
{
    // Stays 0 when the read fails, so the result alone does not tell unmapped memory from a stored
    // zero.
    std::uint32_t v = 0;
    Read(address, &v, 4);
    return v;
}

void Machine::Invalidate(std::uint32_t address, std::uint32_t size)
{
    if (size == 0)
        return;
    uc_ctl_remove_cache(m_impl->uc, address, std::uint64_t(address) + size);
    // Blocks may end anywhere: their counts are made again.
    m_impl->blockCounts.clear();
}

void Machine::SetReg(int reg, std::uint32_t value)
{
    uc_reg_write(m_impl->uc, kRegs[reg], &value);
}

std::uint32_t Machine::Reg(int reg) const
{
    std::uint32_t v = 0;
    uc_reg_read(m_impl->uc, kRegs[reg], &v);
    return v;
}

namespace {

// Firmware routines and forbidden addresses: the C++ effect, then back to lr in the caller's state.
void RoutineHook(uc_engine* engine, std::uint64_t address, std::uint32_t, void* user)
{
    auto* self = static_cast<Machine*>(user);
    self->RunRoutineAt(std::uint32_t(address) & ~1u, engine);
}

} // namespace

void Machine::AddRoutine(std::uint32_t address, std::function<void(Machine&)> routine)
{
    address &= ~1u;
    // The page must exist, or the jump to the address would fault on the fetch before the hook
    // could answer.
    if (!IsMapped(address, 4))
        Map(address, 4);
    // RunRoutineAt looks in forbidden first, so an entry left there would hide the new routine.
    m_impl->forbidden.erase(address);
    m_impl->routines[address] = std::move(routine);
    InstallRoutineHook(address);
}

void Machine::AddForbidden(std::uint32_t address, std::string why)
{
    address &= ~1u;
    if (!IsMapped(address, 4))
        Map(address, 4);
    m_impl->routines.erase(address);
    m_impl->forbidden[address] = std::move(why);
    InstallRoutineHook(address);
}

void Machine::InstallRoutineHook(std::uint32_t address)
{
    // One hook per address serves both maps. A second hook would run the routine's effect twice
    // for one call; replacing the entry in the map is enough, since RunRoutineAt looks it up on
    // each hit.
    if (m_impl->routineHooks.contains(address))
        return;
    uc_hook hook = 0;
    uc_hook_add(m_impl->uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(static_cast<CodeFn>(RoutineHook)), this,
                address, address);
    m_impl->routineHooks[address] = hook;
    // A block already translated there would miss the hook.
    Invalidate(address, 4);
}

void Machine::RunRoutineAt(std::uint32_t at, void* engine)
{
    auto* uc = static_cast<uc_engine*>(engine);
    // Failure ends the run through uc_emu_stop, which makes uc_emu_start return without an error
    // code; Call and Resume therefore test the failure text as well.
    if (auto f = m_impl->forbidden.find(at); f != m_impl->forbidden.end()) {
        m_impl->failure = f->second;
        uc_emu_stop(uc);
        return;
    }
    auto it = m_impl->routines.find(at);
    if (it == m_impl->routines.end())
        return;
    it->second(*this);
    if (!m_impl->failure.empty()) {
        uc_emu_stop(uc);
        return;
    }
    // Read after the routine ran, so a routine that sets r14 also chooses where the code goes on.
    std::uint32_t lr = Reg(14);
    if (m_impl->stopRequested) {
        // The slice ends here: the code goes to the sentinel, where the emulator stops with every register in
        // place (a stop requested from a hook may leave pc behind), and on at lr with the next slice.
        m_impl->returnTo = lr;
        std::uint32_t sentinel = kSentinel;
        uc_reg_write(uc, UC_ARM_REG_PC, &sentinel);
        return;
    }
    // Bit 0 of lr selects ARM or Thumb state for the code that follows, as with a BX instruction.
    uc_reg_write(uc, UC_ARM_REG_PC, &lr);
}

void Machine::AddProbe(std::uint32_t address, std::function<void(Machine&)> probe)
{
    address &= ~1u;
    // An address probed before keeps its hook and only gets the new function; the callback finds
    // the function by address at each hit.
    const bool hooked = m_impl->probes.contains(address);
    m_impl->probes[address] = std::move(probe);
    if (hooked)
        return;
    auto code = [](uc_engine*, std::uint64_t at, std::uint32_t, void* user) {
        auto* self = static_cast<Machine*>(user);
        if (auto it = self->m_impl->probes.find(std::uint32_t(at) & ~1u); it != self->m_impl->probes.end())
            it->second(*self);
    };
    uc_hook hook = 0;
    uc_hook_add(m_impl->uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(static_cast<CodeFn>(code)), this, address,
                address);
    Invalidate(address, 4);
}

bool Machine::MapBitBand(std::uint32_t base, std::uint32_t size)
{
    // Each byte takes 32 alias bytes, one word per bit: base 0x20000100 gives alias 0x22002000,
    // and 16 bytes of bits take 512 bytes there. The base must not be below 0x20000000.
    const std::uint32_t alias = kBitBandAlias + (base - 0x20000000u) * 32u;
    if (!Map(alias, size * 32u))
        return false;
    // One band is remembered. EnsureHooks reads these two values at the first Call or Resume, so a
    // band mapped later gets no access hooks.
    m_impl->bitBase = base;
    m_impl->bitSize = size;
    return true;
}

std::uint32_t Machine::CountBlock(std::uint64_t address, std::uint32_t size)
{
    // Counts at least one, so that the budget of a slice still runs down.
    if (size == 0)
        return 1;
    // ARM instructions are four bytes each; only Thumb-2 code has to be read to be counted.
    if (m_core != Core::Thumb2)
        return (size + 3) / 4;
    // Keys differ for different blocks as long as a block is shorter than 64 KiB. The size is part
    // of the key because blocks of different lengths can start at one address.
    const std::uint64_t key = (address << 16) ^ size;
    if (auto it = m_impl->blockCounts.find(key); it != m_impl->blockCounts.end())
        return it->second;
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t count = 0;
    if (!Read(std::uint32_t(address), bytes.data(), size)) {
        // Without the bytes, three per instruction is assumed, midway between the two lengths: 12
        // bytes count as 4.
        count = (size + 2) / 3;
    } else {
        // A Thumb-2 instruction is 32 bits long when its first halfword begins with 0b11101, 0b11110 or 0b11111.
        for (std::uint32_t i = 0; i + 1 < size; ++count) {
            // Halfwords are little-endian. Bytes 00 F0 make 0xF000, whose top five bits are 0x1E,
            // so four bytes are skipped; 0x2001 gives 4 and is a two-byte instruction.
            const unsigned first = bytes[i] | (bytes[i + 1] << 8);
            i += (first >> 11) >= 0x1D ? 4 : 2;
        }
    }
    m_impl->blockCounts[key] = count;
    return count;
}

void Machine::EnsureHooks()
{
    Impl& d = *m_impl;
    if (d.hooked)
        return;
    d.hooked = true;
    auto block = [](uc_engine* engine, std::uint64_t address, std::uint32_t size, void* user) {
        auto* self = static_cast<Machine*>(user);
        Impl& impl = *self->m_impl;
        // A return address that is already set belongs to a stop or pause in this slice and must
        // not be overwritten by a further block callback.
        if (impl.instructions >= impl.sliceEnd && !impl.returnTo) {
            // The budget is spent: the block has not run yet. The code goes to the sentinel (a clean stop, see
            // RunRoutineAt) and the next slice starts with this block.
            std::uint32_t cpsr = 0;
            uc_reg_read(engine, UC_ARM_REG_CPSR, &cpsr);
            impl.returnTo = std::uint32_t(address) | ((cpsr & kThumbBit) ? 1u : 0u);
            impl.paused = true;
            std::uint32_t sentinel = kSentinel;
            uc_reg_write(engine, UC_ARM_REG_PC, &sentinel);
            return;
        }
        // A block is charged in full when it starts, so one that is left early through a routine
        // hook still counts whole.
        impl.instructions += self->CountBlock(address, size);
    };
    // A begin above the end (1, 0) makes unicorn call the hook for every address.
    uc_hook_add(d.uc, &d.blockHook, UC_HOOK_BLOCK, reinterpret_cast<void*>(static_cast<CodeFn>(block)), this, 1, 0);
    // The address of an access outside memory, for the error text.
    auto unmapped = [](uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user) -> bool {
        // Resume clears this before each slice and adds it to the error text. Returning false
        // leaves the access unhandled, so the run ends with unicorn's error.
        static_cast<Machine*>(user)->m_impl->faultAddress = std::uint32_t(address);
        return false;
    };
    using UnmappedFn = bool (*)(uc_engine*, uc_mem_type, std::uint64_t, int, std::int64_t, void*);
    uc_hook fault = 0;
    uc_hook_add(d.uc, &fault, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(static_cast<UnmappedFn>(unmapped)), this,
                1, 0);
    if (d.bitSize != 0) {
        const std::uint64_t alias = kBitBandAlias + std::uint64_t(d.bitBase - 0x20000000u) * 32u;
        auto access = [](uc_engine* engine, uc_mem_type type, std::uint64_t address, int, std::int64_t value,
                         void* user) {
            auto* self = static_cast<Machine*>(user);
            // Worked out again here because a lambda with captures cannot become a plain function
            // pointer.
            const std::uint64_t base = kBitBandAlias + std::uint64_t(self->m_impl->bitBase - 0x20000000u) * 32u;
            // With the band at 0x20000100, alias address 0x22002028 is offset 0x28, word 10, and
            // so bit 2 of byte 0x20000101.
            const std::uint64_t word = (address - base) / 4;
            const std::uint32_t byteAddress = self->m_impl->bitBase + std::uint32_t(word / 8);
            const int bit = int(word % 8);
            std::uint8_t byte = 0;
            uc_mem_read(engine, byteAddress, &byte, 1);
            if (type == UC_MEM_WRITE) {
                // Only bit 0 of the stored value matters; the other seven bits of the byte are
                // kept.
                byte = std::uint8_t((value & 1) ? byte | (1u << bit) : byte & ~(1u << bit));
                uc_mem_write(engine, byteAddress, &byte, 1);
            } else {
                // The hook runs before the load takes place, so the bit is placed in the alias
                // word for the load to pick up. The byte in the bit area holds the real state.
                const std::uint32_t v = (byte >> bit) & 1u;
                uc_mem_write(engine, address & ~3ull, &v, 4);
            }
        };
        using AccessFn = void (*)(uc_engine*, uc_mem_type, std::uint64_t, int, std::int64_t, void*);
        auto fn = reinterpret_cast<void*>(static_cast<AccessFn>(access));
        // Unicorn's end address is inclusive, hence the -1.
        uc_hook_add(d.uc, &d.readHook, UC_HOOK_MEM_READ, fn, this, alias, alias + std::uint64_t(d.bitSize) * 32 - 1);
        uc_hook_add(d.uc, &d.writeHook, UC_HOOK_MEM_WRITE, fn, this, alias, alias + std::uint64_t(d.bitSize) * 32 - 1);
    }
}

Machine::Result Machine::Call(std::uint32_t entry, std::uint64_t maxInstructions)
{
    Impl& d = *m_impl;
    EnsureHooks();
    d.failure.clear();
    d.stopRequested = false;
    // No budget applies to a Call; its limit is the count handed to uc_emu_start. Registers of a
    // halted sliced call are overwritten here, so they must be saved first.
    d.sliceEnd = ~0ull;
    EnableVfp();
    const bool thumb = m_core == Core::Thumb2;
    SetReg(13, kStackTop);
    SetReg(14, kSentinel | (thumb ? 1u : 0u));
    Result result;
    const std::uint64_t before = d.instructions;
    const uc_err err = uc_emu_start(d.uc, entry | (thumb ? 1u : 0u), kSentinel, 0, maxInstructions);
    result.steps = d.instructions - before;
    const std::uint32_t pc = Reg(15);
    // An error code, a failure text and a pc away from the sentinel each rule out a return. When
    // only the pc is wrong, the instruction count ran out.
    result.returned = err == UC_ERR_OK && d.failure.empty() && pc == kSentinel;
    if (err != UC_ERR_OK)
        result.error = uc_strerror(err);
    else if (!d.failure.empty())
        result.error = d.failure;
    else if (!result.returned)
        result.error = "instruction limit reached";
    return result;
}

void Machine::Begin(std::uint32_t entry, std::uint32_t stackTop)
{
    EnableVfp();
    const bool thumb = m_core == Core::Thumb2;
    // The caller picks the stack, so several halted calls can each keep their own.
    SetReg(13, stackTop);
    SetReg(14, kSentinel | (thumb ? 1u : 0u));
    std::uint32_t cpsr = 0;
    uc_reg_read(m_impl->uc, UC_ARM_REG_CPSR, &cpsr);
    // Only when it changes: a CPSR write flushes the emulator's TLB.
    if (((cpsr & kThumbBit) != 0) != thumb) {
        cpsr = thumb ? cpsr | kThumbBit : cpsr & ~kThumbBit;
        uc_reg_write(m_impl->uc, UC_ARM_REG_CPSR, &cpsr);
    }
    SetReg(15, entry & ~1u);
    // The emulator takes the state from the start address's bit 0, not from a written CPSR.T.
    m_impl->resumeAt = (entry & ~1u) | (thumb ? 1u : 0u);
}

std::uint32_t Machine::ResumePoint() const
{
    // The stored point wins over the registers. It is not part of SaveContext, so whoever switches
    // between calls has to keep it beside the context and set it again with SetResumePoint.
    return m_impl->resumeAt ? *m_impl->resumeAt : ResumeAddress();
}

void Machine::SetResumePoint(std::uint32_t address)
{
    m_impl->resumeAt = address;
}

std::uint32_t Machine::ResumeAddress() const
{
    std::uint32_t cpsr = 0;
    uc_reg_read(m_impl->uc, UC_ARM_REG_CPSR, &cpsr);
    return Reg(15) | ((cpsr & kThumbBit) ? 1u : 0u);
}

Machine::Slice Machine::Resume(std::uint64_t budget)
{
    Impl& d = *m_impl;
    EnsureHooks();
    d.failure.clear();
    d.stopRequested = false;
    Slice slice;
    const std::uint64_t before = d.instructions;
    // At least 1, or the first block would pause before running and the call would never advance.
    // With 1000 counted and a budget of 50 the limit is 1050: a block of 10 starting at 1048 still
    // runs, and the pause comes at 1058.
    d.sliceEnd = before + std::max<std::uint64_t>(budget, 1);
    d.returnTo.reset();
    d.paused = false;
    d.faultAddress.reset();
    const std::uint32_t start = ResumePoint();
    d.resumeAt.reset();
    // Count 0 sets no limit in the engine; the block hook does the pausing.
    const uc_err err = uc_emu_start(d.uc, start, kSentinel, 0, 0);
    d.sliceEnd = ~0ull;
    const bool diverted = d.returnTo.has_value() && err == UC_ERR_OK && d.failure.empty();
    // Undoes the detour to the sentinel: pc and the Thumb bit get the address where the code
    // really goes on, so that registers read or saved between slices show it.
    if (diverted) {
        std::uint32_t cpsr = 0;
        uc_reg_read(d.uc, UC_ARM_REG_CPSR, &cpsr);
        cpsr = (*d.returnTo & 1u) ? cpsr | kThumbBit : cpsr & ~kThumbBit;
        uc_reg_write(d.uc, UC_ARM_REG_CPSR, &cpsr);
        SetReg(15, *d.returnTo & ~1u);
        d.resumeAt = *d.returnTo;
    }
    d.returnTo.reset();
    slice.instructions = d.instructions - before;
    // Read after the detour is undone; before that, a stopped or paused slice would look like a
    // return.
    const std::uint32_t pc = Reg(15) & ~1u;
    // The order matters: an emulator error comes before a routine's failure text, and both come
    // before a stop, a pause or a return.
    if (err != UC_ERR_OK) {
        char text[64];
        if (d.faultAddress)
            std::snprintf(text, sizeof text, " (address 0x%08X)", *d.faultAddress);
        else
            std::snprintf(text, sizeof text, " (pc 0x%08X)", pc);
        slice.error = std::string(uc_strerror(err)) + text;
        slice.end = Slice::End::Failed;
    } else if (!d.failure.empty()) {
        slice.error = d.failure;
        slice.end = Slice::End::Failed;
    } else if (diverted && d.stopRequested) {
        slice.end = Slice::End::Stopped;
    } else if (diverted && d.paused) {
        slice.end = Slice::End::Paused;
    } else if (pc == kSentinel) {
        slice.end = Slice::End::Returned;
    } else {
        slice.error = "the emulator stopped outside the code";
        slice.end = Slice::End::Failed;
    }
    d.paused = false;
    d.stopRequested = false;
    return slice;
}

void Machine::RequestStop()
{
    // Only a mark: RunRoutineAt acts on it once the routine has returned. Call and Resume clear it
    // when they start, so a request made between runs has no effect.
    m_impl->stopRequested = true;
}

void Machine::Fail(std::string why)
{
    // An empty text would read as success, so it is replaced.
    m_impl->failure = why.empty() ? "failed" : std::move(why);
}

std::uint64_t Machine::Instructions() const
{
    return m_impl->instructions;
}

std::shared_ptr<void> Machine::SaveContext() const
{
    uc_context* context = nullptr;
    // Null when no context could be allocated; RestoreContext then leaves the registers as they
    // are. Memory is not saved, only registers.
    if (uc_context_alloc(m_impl->uc, &context) != UC_ERR_OK)
        return nullptr;
    uc_context_save(m_impl->uc, context);
    return std::shared_ptr<void>(context, [](void* p) { uc_context_free(static_cast<uc_context*>(p)); });
}

void Machine::RestoreContext(const std::shared_ptr<void>& context)
{
    if (context)
        uc_context_restore(m_impl->uc, static_cast<uc_context*>(context.get()));
}

} // namespace armexec
