/*
 * Executes ARM or Thumb-2 machine code on the host inside a unicorn engine and tells whether it
 * came back to its caller. Tests map memory or a whole image into a Machine, register routines and
 * probes, set argument registers and start the code with Call. Unicorn hooks lead from the
 * emulated code into the C++ functions, which receive the Machine and work on its registers and
 * memory. The hooks share the state in Impl through their user pointer. The first Call fixes the
 * ranges of the routine and bit-band hooks, so routines, image and bit band are set up before it.
 */
#include "ArmExec.h"

#include <algorithm>

#include <unicorn/unicorn.h>

#include "QeEmitter/ImgFile.h"

namespace armexec {

namespace {

// Unicorn maps whole 4 KiB pages only, so Map rounds every range to this size.
constexpr std::uint32_t kPage = 0x1000;

// Indexed by the ARM register number. SetReg and Reg do not check the index, so it must lie in
// 0..15.
const uc_arm_reg kRegs[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                              UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                              UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                              UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};

} // namespace

struct Machine::Impl {
    uc_engine* uc = nullptr;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mapped; // [begin, end)
    std::map<std::uint32_t, std::function<void(Machine&)>> routines;
    std::map<std::uint32_t, std::function<void(Machine&)>> probes;
    std::vector<std::uint32_t> unanswered; // firmware addresses without a routine
    std::uint32_t bitBase = 0, bitSize = 0;
    // Set inside the routine hook, which has no return value; Call clears it before a run and
    // reads it afterwards.
    std::string failure;
    uc_hook codeHook = 0, readHook = 0, writeHook = 0;
    bool hooked = false;
};

Machine::Machine(Core core) : m_impl(new Impl), m_core(core)
{
    // The CPU model has to be chosen before the first Map: unicorn sets up the CPU on first use
    // and refuses a model after that.
    uc_open(UC_ARCH_ARM, core == Core::Thumb2 ? UC_MODE_THUMB : UC_MODE_ARM, &m_impl->uc);
    // An ARMv7-A core with VFP and with the Thumb-2 divide instructions.
    uc_ctl_set_cpu_model(m_impl->uc, UC_CPU_ARM_CORTEX_A15);
    Map(kStackTop - kStackSize, kStackSize);
    // lr points here during a run, so the page is mapped; it lies above the stack, whose range
    // ends at kStackTop.
    Map(kSentinel, kPage);
}

Machine::~Machine()
{
    uc_close(m_impl->uc);
    delete m_impl;
}

bool Machine::Map(std::uint32_t base, std::uint32_t size)
{
    // Rounds the start down and the end up: base 0x1234 with size 0x10 gives [0x1000, 0x2000). The
    // sums are 64 bits wide so that a range ending at the top of the address space does not wrap
    // to 0.
    const std::uint64_t begin = base & ~std::uint64_t(kPage - 1);
    const std::uint64_t end = (std::uint64_t(base) + size + kPage - 1) & ~std::uint64_t(kPage - 1);
    for (const auto& [b, e] : m_impl->mapped)
        if (begin < e && b < end)
            return false;
    if (end <= begin || uc_mem_map(m_impl->uc, begin, end - begin, UC_PROT_ALL) != UC_ERR_OK)
        return false;
    m_impl->mapped.emplace_back(begin, end);
    return true;
}

bool Machine::MapImage(const CImgFile& image)
{
    const _TARGETADDRS& t = image.GetTargetInfo().t;
    // Map stands before "&& ok" in the lines below, so a failed area does not keep the later ones
    // from being mapped.
    bool ok = Map(image.GetCodeAreaAddress(), t.dimCode);
    ok = Map(t.addrAutoVar, t.dimData) && ok;
    if (t.dimRitData != 0)
        ok = Map(t.addrRitVar, t.dimRitData) && ok;
    if (t.dimDataBit != 0) {
        ok = Map(t.addrBitVar, t.dimDataBit) && ok;
        if (image.GetBitAreaSize() != 0)
            ok = MapBitBand(t.addrBitVar, image.GetBitAreaSize()) && ok;
    }
    // A routine may be added before or after the image: one already present is not listed as
    // unanswered, and AddRoutine takes a later one off the list.
    for (const auto& f : image.GetFunctionRecs()) {
        Map(f.address, 4); // may share a page with another routine
        if (!m_impl->routines.count(f.address))
            m_impl->unanswered.push_back(f.address);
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
    // A failed read gives 0, which looks the same as a stored 0; Read tells the two apart.
    std::uint32_t v = 0;
    Read(address, &v, 4);
    return v;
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

void Machine::AddRoutine(std::uint32_t address, std::function<void(Machine&)> routine)
{
    // The result is ignored because the page is often mapped already. The hook looks routines up
    // with bit 0 cleared, so the address is given even, also for Thumb code.
    Map(address, 4);
    std::erase(m_impl->unanswered, address);
    m_impl->routines[address] = std::move(routine);
}

void Machine::AddProbe(std::uint32_t address, std::function<void(Machine&)> probe)
{
    // Bit 0 of a Thumb address marks the state and is not part of the location, so 0x8001 and
    // 0x8000 name the same probe.
    address &= ~1u;
    const bool hooked = m_impl->probes.contains(address);
    m_impl->probes[address] = std::move(probe);
    // The hook finds the function through the map, so a replaced probe needs no second hook; one
    // more would run it twice per arrival.
    if (hooked)
        return;
    auto code = [](uc_engine*, std::uint64_t at, std::uint32_t, void* user) {
        auto* self = static_cast<Machine*>(user);
        if (auto it = self->m_impl->probes.find(std::uint32_t(at) & ~1u); it != self->m_impl->probes.end())
            it->second(*self);
    };
    using CodeFn = void (*)(uc_engine*, std::uint64_t, std::uint32_t, void*);
    uc_hook hook = 0;
    uc_hook_add(m_impl->uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(static_cast<CodeFn>(code)), this, address,
                address);
}

bool Machine::MapBitBand(std::uint32_t base, std::uint32_t size)
{
    // Each byte takes 32 alias bytes, one word per bit: base 0x20000100 starts at alias
    // 0x22002000.
    const std::uint32_t alias = kBitBandAlias + (base - 0x20000000u) * 32u;
    if (!Map(alias, size * 32u))
        return false;
    // One range is held; the hooks in Call compute bit positions from it.
    m_impl->bitBase = base;
    m_impl->bitSize = size;
    return true;
}

Machine::Result Machine::Call(std::uint32_t entry, std::uint64_t maxInstructions)
{
    Impl& d = *m_impl;
    uc_engine* uc = d.uc;
    d.failure.clear();
    // Hooks stay in the engine between runs, so they are installed once; installing them per Call
    // would run each routine several times.
    if (!d.hooked) {
        d.hooked = true;
        // Firmware routines: the C++ effect, then back to lr in the caller's state.
        auto code = [](uc_engine* engine, std::uint64_t address, std::uint32_t, void* user) {
            auto* self = static_cast<Machine*>(user);
            const std::uint32_t at = std::uint32_t(address) & ~1u;
            auto it = self->m_impl->routines.find(at);
            if (it == self->m_impl->routines.end()) {
                // The hook range also spans ordinary code between the routines, so an address in
                // neither list simply executes.
                if (std::find(self->m_impl->unanswered.begin(), self->m_impl->unanswered.end(), at) !=
                    self->m_impl->unanswered.end()) {
                    self->m_impl->failure = "firmware routine without an answer called";
                    uc_emu_stop(engine);
                }
                return;
            }
            it->second(*self);
            // Read after the routine has run, so a routine that changes lr changes where the code
            // goes on.
            std::uint32_t lr = self->Reg(14);
            uc_reg_write(engine, UC_ARM_REG_PC, &lr);
        };
        using CodeFn = void (*)(uc_engine*, std::uint64_t, std::uint32_t, void*);
        // With neither routines nor unanswered addresses, lowest stays above highest and no hook
        // is added.
        std::uint64_t lowest = ~0ull, highest = 0;
        for (const auto& [a, _] : d.routines) {
            lowest = std::min<std::uint64_t>(lowest, a);
            highest = std::max<std::uint64_t>(highest, a);
        }
        for (std::uint32_t a : d.unanswered) {
            lowest = std::min<std::uint64_t>(lowest, a);
            highest = std::max<std::uint64_t>(highest, a);
        }
        if (lowest <= highest)
            uc_hook_add(uc, &d.codeHook, UC_HOOK_CODE, reinterpret_cast<void*>(static_cast<CodeFn>(code)), this, lowest,
                        highest + 1);
        if (d.bitSize != 0) {
            const std::uint64_t alias = kBitBandAlias + std::uint64_t(d.bitBase - 0x20000000u) * 32u;
            // Runs before the access itself. Example with bitBase 0x20000000: alias 0x22000028 is
            // word 10, hence byte 0x20000001, bit 2.
            auto access = [](uc_engine* engine, uc_mem_type type, std::uint64_t address, int, std::int64_t value,
                             void* user) {
                auto* self = static_cast<Machine*>(user);
                const std::uint64_t base = kBitBandAlias + std::uint64_t(self->m_impl->bitBase - 0x20000000u) * 32u;
                const std::uint64_t word = (address - base) / 4;
                const std::uint32_t byteAddress = self->m_impl->bitBase + std::uint32_t(word / 8);
                const int bit = int(word % 8);
                std::uint8_t byte = 0;
                uc_mem_read(engine, byteAddress, &byte, 1);
                if (type == UC_MEM_WRITE) {
                    // Only bit 0 of the written value counts, and the other seven bits of the byte
                    // are kept.
                    byte = std::uint8_t((value & 1) ? byte | (1u << bit) : byte & ~(1u << bit));
                    uc_mem_write(engine, byteAddress, &byte, 1);
                } else {
                    // The current bit is put into the alias word just before the load fetches it,
                    // so a read also sees changes made through the byte itself.
                    const std::uint32_t v = (byte >> bit) & 1u;
                    uc_mem_write(engine, address & ~3ull, &v, 4);
                }
            };
            using AccessFn = void (*)(uc_engine*, uc_mem_type, std::uint64_t, int, std::int64_t, void*);
            auto fn = reinterpret_cast<void*>(static_cast<AccessFn>(access));
            uc_hook_add(uc, &d.readHook, UC_HOOK_MEM_READ, fn, this, alias, alias + std::uint64_t(d.bitSize) * 32 - 1);
            uc_hook_add(uc, &d.writeHook, UC_HOOK_MEM_WRITE, fn, this, alias,
                        alias + std::uint64_t(d.bitSize) * 32 - 1);
        }
    }
    if (m_core == Core::Arm32Vfp) {
        std::uint32_t cpacr = 0xF00000; // full access to cp10 and cp11
        uc_reg_write(uc, UC_ARM_REG_C1_C0_2, &cpacr);
        std::uint32_t fpexc = 0x40000000; // EN
        uc_reg_write(uc, UC_ARM_REG_FPEXC, &fpexc);
    }
    const bool thumb = m_core == Core::Thumb2;
    // The stack grows down from its end, so the first push lands at kStackTop - 4; kStackTop
    // itself is not mapped.
    SetReg(13, kStackTop);
    SetReg(14, kSentinel | (thumb ? 1u : 0u));
    Result result;
    const uc_err err = uc_emu_start(uc, entry | (thumb ? 1u : 0u), kSentinel, 0, maxInstructions);
    const std::uint32_t pc = Reg(15);
    // Unicorn also reports success when the instruction count runs out or a hook stops the run, so
    // the failure text and pc are needed to recognise a real return.
    result.returned = err == UC_ERR_OK && d.failure.empty() && pc == kSentinel;
    if (err != UC_ERR_OK)
        result.error = uc_strerror(err);
    else if (!d.failure.empty())
        result.error = d.failure;
    else if (!result.returned)
        result.error = "instruction limit reached";
    return result;
}

} // namespace armexec
