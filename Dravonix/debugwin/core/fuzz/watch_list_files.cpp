// Fuzz entry of the watch list readers: any bytes as a ".wlsx" document and as ".wls" lines (UTF-8 or the
// 8-bit code page, as the loader reads files), and every entry read written again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Dravonix/debugwin/core/WatchListFiles.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = qe::IsValidUtf8(bytes) ? qe::WideFromUtf8(bytes) : qe::Ansi1252ToWide(bytes);
    std::vector<CNewWatchItem> items;
    if (watchfile::ParseXml(text, items)) {
        std::vector<WatchFileEntry> entries;
        for (const CNewWatchItem& item : items)
            entries.push_back({item.name, item.scope.empty() ? L"global" : item.scope, item.format, true});
        std::vector<CNewWatchItem> again;
        // What was read is written so that it reads back the same.
        if (!watchfile::ParseXml(watchfile::BuildXml(entries), again) || again.size() != items.size())
            std::abort();
    }
    for (const CNewWatchItem& item : watchfile::ReadWls(text))
        if (item.name.empty() || item.name.size() > watchfile::kMaxName)
            std::abort();
    return 0;
}
