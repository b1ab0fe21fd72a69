// Fuzz entry: the extension list beside the program, as the extension manager parses it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QeShell/core/ExtensionMng.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<qe::shell::ExtensionListEntry> entries;
    std::wstring error;
    bool ok =
        qe::shell::ParseExtensionList(std::string_view(reinterpret_cast<const char*>(data), size), entries, error);
    if (ok != error.empty() || (!ok && !entries.empty()) || entries.size() > qe::shell::kExtensionListMaxEntries)
        __builtin_trap();
    for (const auto& e : entries)
        if (e.extension.empty() || e.args.size() > qe::kMaxVariantArgs)
            __builtin_trap();
    return 0;
}
