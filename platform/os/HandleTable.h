#pragma once
// 32-bit handles for in-process objects. Stored forms, clipboard blocks and 32-bit VARIANT values cannot carry
// a 64-bit address, so objects travel as handles from this table. Each handle is tagged with the module that
// registered it and the kind of object, and with a per-process salt: a handle of another module, another kind
// or another process is refused instead of being taken for an address.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qe {
using Handle32 = std::uint32_t;

class HandleTable {
public:
    static HandleTable& Process();

    // A handle for the object (never 0). The same object, module and kind registered again gets the same
    // handle; each registration needs its own Unregister.
    Handle32 Register(void* object, std::wstring_view module, std::wstring_view kind);
    // Drops one registration; false when the handle is not registered.
    bool Unregister(Handle32 handle);
    // The object when the handle is live and was registered with this module and kind; null otherwise.
    void* Resolve(Handle32 handle, std::wstring_view module, std::wstring_view kind) const;
    template <class T> T* ResolveAs(Handle32 handle, std::wstring_view module, std::wstring_view kind) const
    {
        return static_cast<T*>(Resolve(handle, module, kind));
    }
    // Whether the handle was made by this process's table (live or not).
    bool IsOwnHandle(Handle32 handle) const;
    size_t LiveCount() const;

    HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

private:
    struct Slot {
        void* object = nullptr;
        std::wstring module;
        std::wstring kind;
        std::uint32_t registrations = 0;
        std::uint8_t generation = 0;
    };
    static constexpr unsigned kSlotBits = 20;
    static constexpr unsigned kGenerationBits = 4;
    Handle32 MakeHandle(std::uint32_t slot, std::uint8_t generation) const;
    bool Split(Handle32 handle, std::uint32_t& slot) const;

    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::map<std::pair<void*, std::wstring>, std::uint32_t> m_byObject; // (object, module + '\n' + kind) -> slot
    std::uint8_t m_salt;
};
} // namespace qe
