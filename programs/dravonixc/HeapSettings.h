#pragma once
// The heap settings Dravonixc runs with, shared by the program and the small starter that gives them to it. Only
// the C library is used here: the starter loads nothing else.
//
// A build allocates hundreds of megabytes in small pieces, and where the first write to each 4 KiB page is dear (a
// virtual machine takes a fault per page) that first touch was a quarter of its processor time: the heap is better
// served by huge pages and one arena for all threads (the build runs on its own thread). glibc takes its
// allocator's settings only from the environment the program starts with, so the starter `dravonixc` sets them
// (the caller's settings come after ours and win) and starts the program proper, which gives the environment the
// caller set back at once, for the commands it runs. The program started by itself starts itself once more with
// them. Under a memory checker that brings its own allocator (AddressSanitizer, valgrind) the settings mean nothing
// and the run goes on as started.
// Blocks of 4 MiB and more (the packages' and the outputs' buffers) are mapped apart and go back to the system when
// freed: with glibc's moving threshold they stayed in the heap once freed and raised the build's peak by a tenth.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dravonixc::heap {

inline constexpr char kTunables[] =
    "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=4194304";
// Set for the program started with the settings: "=" and the caller's GLIBC_TUNABLES, or "-" when the caller set none.
inline constexpr char kCallersTunables[] = "DRAVONIXC_CALLERS_TUNABLES";

inline bool UnderMemoryChecker()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// Whether this process was started with the settings (by the starter or by itself).
inline bool StartedWithSettings()
{
    return std::getenv(kCallersTunables) != nullptr;
}

// Gives the environment back as the caller set it.
inline void RestoreCallersTunables()
{
    const char* given = std::getenv(kCallersTunables);
    if (given == nullptr)
        return;
    if (given[0] == '=')
        ::setenv("GLIBC_TUNABLES", given + 1, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
    ::unsetenv(kCallersTunables);
}

// Puts the settings into the environment for the program about to be started; false (the environment as it was)
// when they mean nothing here or were given already.
inline bool SetForNextStart()
{
    if (UnderMemoryChecker() || StartedWithSettings())
        return false;
    const char* caller = std::getenv("GLIBC_TUNABLES");
    const std::size_t callerLength = caller ? std::strlen(caller) : 0;
    char* mark = static_cast<char*>(std::malloc(callerLength + 2));
    char* tunables = static_cast<char*>(std::malloc(sizeof kTunables + callerLength + 1));
    bool ok = mark != nullptr && tunables != nullptr;
    if (ok) {
        std::snprintf(mark, callerLength + 2, "%s%s", caller ? "=" : "-", caller ? caller : "");
        std::snprintf(tunables, sizeof kTunables + callerLength + 1, "%s%s%s", kTunables, callerLength ? ":" : "",
                      caller ? caller : "");
        ok = ::setenv(kCallersTunables, mark, 1) == 0;
        if (ok && ::setenv("GLIBC_TUNABLES", tunables, 1) != 0) {
            RestoreCallersTunables();
            ok = false;
        }
    }
    std::free(mark);
    std::free(tunables);
    return ok;
}

} // namespace dravonixc::heap
