// Fuzz entry: a registry hive file as read beside the program, walked key by key from every root.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/Registry.h"

namespace {
void Walk(qe::RegistryHive& hive, qe::RegRoot root, const std::wstring& path, int depth)
{
    if (depth > 8)
        return;
    if (auto value = hive.GetString(root, path); value && value->size() > qe::kRegMaxValueChars)
        __builtin_trap();
    for (const auto& name : hive.SubKeys(root, path)) {
        std::wstring below = path.empty() ? name : path + L"\\" + name;
        if (!hive.KeyExists(root, below))
            __builtin_trap(); // a listed key must exist
        Walk(hive, root, below, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto hive = qe::RegistryHive::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (auto root : {qe::RegRoot::ClassesRoot, qe::RegRoot::LocalMachine, qe::RegRoot::CurrentUser})
        Walk(*hive, root, L"", 0);
    return 0;
}
