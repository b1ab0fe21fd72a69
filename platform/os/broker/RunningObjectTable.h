#pragma once
// The running-object table: objects published by name for other processes, one file per registration in
// "<runtime>/rot/" (written through a temporary file and a rename). Entries of processes that are gone, whose
// pid now belongs to a process started at another time, or whose socket refuses are dropped when met.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "os/Dispatch.h"
#include "os/MessageTarget.h"

namespace qe::broker {
struct RotEntry {
    std::wstring name;
    std::filesystem::path socket;
    int pid = 0;
    std::uint64_t startTime = 0;
    std::uint64_t objectId = 0;
    std::uint64_t sequence = 0;
    std::filesystem::path file;
};

// Limits of an entry file (anything larger or malformed is dropped as stale).
inline constexpr size_t kRotMaxEntryBytes = 8192;

class RunningObjectTable {
public:
    static RunningObjectTable& Process();

    // Publishes the object under the name; cookie 0 on failure (E_FAIL, or E_INVALIDARG for an empty name or
    // one holding a line break). Calls from other processes run on `target` (null: the broker's own loop).
    HRESULT Register(const std::wstring& name, IDispatch* object, std::uint32_t& cookie,
                     MessageTarget* target = nullptr);
    HRESULT Revoke(std::uint32_t cookie);
    // Every live entry, in registration order.
    std::vector<RotEntry> Enumerate();
    // The object registered under the name (exactly): a proxy, or the object itself for our own entries.
    HRESULT GetObject(const std::wstring& name, RefPtr<IDispatch>& out);
    // Revokes every entry of this process (a clean end).
    void RevokeAll();

    // Reads one entry file; false when it is malformed.
    static bool ParseEntry(const std::string& text, RotEntry& entry);

private:
    struct Own {
        std::filesystem::path file;
        std::uint64_t objectId;
    };
    std::mutex m_lock;
    std::uint32_t m_nextCookie = 1;
    std::vector<std::pair<std::uint32_t, Own>> m_own;
};
} // namespace qe::broker
