/*
 * Hands out 32-bit handles that stand for object pointers registered under a module and kind. A
 * handle packs the process salt, a slot generation and a slot index; Resolve and Unregister decode
 * it through Split, which turns down foreign, released and outdated handles. Registering the same
 * object again shares its slot and raises a count, and the slot is recycled when that count
 * returns to zero.
 */
#include "os/HandleTable.h"

#include <unistd.h>

#include <chrono>
#include <random>

namespace qe {
HandleTable& HandleTable::Process()
{
    static HandleTable table;
    return table;
}

HandleTable::HandleTable()
{
    // The salt tells this process's handles from another's; it is never 0, so no handle is 0.
    std::seed_seq seed{static_cast<unsigned>(getpid()), static_cast<unsigned>(std::random_device{}()),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::mt19937 engine(seed);
    // The remainder is 0 to 254, so the salt is 1 to 255 and fits its byte.
    m_salt = static_cast<std::uint8_t>(1 + engine() % 255);
}

Handle32 HandleTable::MakeHandle(std::uint32_t slot, std::uint8_t generation) const
{
    return (static_cast<Handle32>(m_salt) << 24) |
           (static_cast<Handle32>(generation & ((1u << kGenerationBits) - 1)) << kSlotBits) | slot;
}

// Reads m_slots, so the caller must already hold m_lock.
bool HandleTable::Split(Handle32 handle, std::uint32_t& slot) const
{
    if ((handle >> 24) != m_salt)
        return false;
    slot = handle & ((1u << kSlotBits) - 1);
    if (slot >= m_slots.size())
        return false;
    const Slot& s = m_slots[slot];
    // A free slot already carries its next generation, so the count must be tested as well;
    // rebuilding the handle then exposes an outdated generation.
    return s.registrations > 0 && MakeHandle(slot, s.generation) == handle;
}

Handle32 HandleTable::Register(void* object, std::wstring_view module, std::wstring_view kind)
{
    if (!object)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    // The newline keeps module "ab" with kind "c" apart from "a" with "bc".
    auto key = std::make_pair(object, std::wstring(module) + L'\n' + std::wstring(kind));
    if (auto it = m_byObject.find(key); it != m_byObject.end()) {
        Slot& s = m_slots[it->second];
        // The same handle is returned, and it needs one Unregister for each Register.
        ++s.registrations;
        return MakeHandle(it->second, s.generation);
    }
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        if (m_slots.size() >= (1u << kSlotBits) - 1)
            return 0; // table full: the caller reports it like a failed allocation
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& s = m_slots[index];
    s.object = object;
    s.module = module;
    s.kind = kind;
    s.registrations = 1;
    m_byObject.emplace(std::move(key), index);
    return MakeHandle(index, s.generation);
}

bool HandleTable::Unregister(Handle32 handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::uint32_t index;
    if (!Split(handle, index))
        return false;
    Slot& s = m_slots[index];
    if (--s.registrations == 0) {
        // The key is rebuilt from the slot's own fields, so this must come before they are
        // cleared.
        m_byObject.erase(std::make_pair(s.object, s.module + L'\n' + s.kind));
        s.object = nullptr;
        s.module.clear();
        s.kind.clear();
        // Advancing the generation makes handles to the old object fail in Split once the slot is
        // reused.
        s.generation = static_cast<std::uint8_t>((s.generation + 1) & ((1u << kGenerationBits) - 1));
        m_free.push_back(index);
    }
    return true;
}

void* HandleTable::Resolve(Handle32 handle, std::wstring_view module, std::wstring_view kind) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::uint32_t index;
    if (!Split(handle, index))
        return nullptr;
    const Slot& s = m_slots[index];
    if (s.module != module || s.kind != kind)
        return nullptr;
    // The lock covers only the lookup; the table does not keep the object alive for the caller.
    return s.object;
}

bool HandleTable::IsOwnHandle(Handle32 handle) const
{
    return (handle >> 24) == m_salt;
}

size_t HandleTable::LiveCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Counts occupied slots, so an object registered twice under one module and kind counts once.
    return m_slots.size() - m_free.size();
}
} // namespace qe
