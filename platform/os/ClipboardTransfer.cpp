/*
 * Turns a data object into typed byte blocks for the desktop and rebuilds one from such blocks.
 * Export walks the object's formats, writes text as UTF-8 and puts a header before the block of
 * each registered format. Import checks count, size, type and header before it takes a block, and
 * leaves out what does not fit instead of failing the whole transfer. The token in the header
 * decides whether a handle block may be taken back.
 */
#include "os/ClipboardTransfer.h"

#include <cstring>
#include <random>

#include "os/NoCase.h"
#include "os/Utf8.h"

namespace qe {
namespace {
constexpr char kMagic[4] = {'Q', 'E', 'C', 'B'};
constexpr std::size_t kHeaderSize = 13;
constexpr std::uint8_t kKindBytes = 0;
constexpr std::uint8_t kKindHandle = 1;
constexpr const char* kPrivatePrefix = "application/x-qe-";

// Token 0x0102 is written as 02 01 and six zero bytes at offsets 4 to 11, the kind lands at 12 and
// the block starts at 13. ImportDesktopEntries reads at these fixed offsets, so the two must
// change together.
std::vector<std::uint8_t> WithHeader(const std::vector<std::uint8_t>& block, std::uint64_t token, std::uint8_t kind)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(token >> (8 * i)));
    out.push_back(kind);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}
} // namespace

std::uint64_t ProcessOriginToken()
{
    static const std::uint64_t token = [] {
        std::random_device device;
        std::uint64_t t = 0;
        // Zero is drawn again because OriginFromBytes answers 0 for bytes it cannot read.
        while (t == 0)
            t = (std::uint64_t(device()) << 32) ^ device();
        return t;
    }();
    return token;
}

std::vector<std::uint8_t> OriginBytes(std::uint64_t token)
{
    static const char* kHex = "0123456789abcdef";
    std::vector<std::uint8_t> out;
    // Starts at the highest digit (a shift by 60) and keeps leading zeros, so token 0x2a becomes
    // fourteen zeros and "2a", the fixed length OriginFromBytes insists on.
    for (int i = 15; i >= 0; --i)
        out.push_back(std::uint8_t(kHex[(token >> (4 * i)) & 0xF]));
    return out;
}

std::uint64_t OriginFromBytes(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != 16)
        return 0;
    std::uint64_t token = 0;
    for (std::uint8_t c : bytes) {
        // Takes lower-case digits only, as OriginBytes writes them.
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            return 0;
        token = (token << 4) | std::uint64_t(v);
    }
    return token;
}

bool IsDesktopTextType(const std::string& type)
{
    return type == kTextMimeType || type == "UTF8_STRING" || type == "text/plain;charset=UTF-8" ||
           type == "text/plain" || type == "STRING" || type == "TEXT";
}

ClipFormat FormatOfMimeType(const std::string& type)
{
    // The origin type starts with the private prefix too; without the second test a format
    // registered as "origin" would claim it.
    if (type.rfind(kPrivatePrefix, 0) != 0 || type == kOriginMimeType)
        return 0;
    const std::wstring name = WideFromUtf8(type.substr(std::strlen(kPrivatePrefix)));
    // Only names this process registered: the desktop does not get to fill our format table.
    for (ClipFormat format : RegisteredClipboardFormats())
        if (EqualsNoCase(GetClipboardFormatName(format), name))
            return format;
    return 0;
}

std::vector<DesktopEntry> ExportDataObject(const DataObject& data, std::uint64_t token)
{
    std::vector<DesktopEntry> out;
    for (ClipFormat format : data.Formats()) {
        if (format == CF_UNICODETEXT) {
            if (auto text = data.GetText(CF_UNICODETEXT)) {
                const std::string utf8 = Utf8FromWide(*text);
                out.push_back({kTextMimeType, std::vector<std::uint8_t>(utf8.begin(), utf8.end())});
            }
            continue;
        }
        const std::wstring name = GetClipboardFormatName(format);
        if (name.empty())
            continue; // standard formats other than text stay in the process
        // GetData cannot answer null here, since the format comes from the object's own list.
        out.push_back({kPrivatePrefix + Utf8FromWide(name),
                       WithHeader(*data.GetData(format), token, data.IsHandle(format) ? kKindHandle : kKindBytes)});
    }
    out.push_back({kOriginMimeType, OriginBytes(token)});
    return out;
}

std::shared_ptr<DataObject> ImportDesktopEntries(const std::vector<DesktopEntry>& entries, std::uint64_t ourToken)
{
    auto data = std::make_shared<DataObject>();
    std::size_t n = 0;
    for (const DesktopEntry& e : entries) {
        // Skipped entries count as well: the 257th ends the loop whatever the earlier ones held.
        if (++n > kMaxDesktopEntries)
            break;
        // The header allowance lets a block of exactly 64 MiB through; the test comes before
        // anything is decoded or copied.
        if (e.bytes.size() > kMaxDesktopBlock + kHeaderSize)
            continue;
        if (IsDesktopTextType(e.mimeType)) {
            if (data->HasFormat(CF_UNICODETEXT))
                continue; // the first text type offered wins
            data->SetText(CF_UNICODETEXT, WideFromUtf8(std::string_view(reinterpret_cast<const char*>(e.bytes.data()),
                                                                        e.bytes.size())));
            continue;
        }
        const ClipFormat format = FormatOfMimeType(e.mimeType);
        // The size test must come before memcmp and the reads at offsets 4 to 12, which would
        // otherwise run past a short entry.
        if (format == 0 || e.bytes.size() < kHeaderSize || std::memcmp(e.bytes.data(), kMagic, 4) != 0)
            continue;
        std::uint64_t token = 0;
        for (int i = 0; i < 8; ++i)
            token |= std::uint64_t(e.bytes[4 + i]) << (8 * i);
        const std::uint8_t kind = e.bytes[12];
        std::vector<std::uint8_t> block(e.bytes.begin() + kHeaderSize, e.bytes.end());
        // Byte blocks are taken under any token. An unknown kind, a foreign token or a handle of
        // the wrong size matches neither branch, so that entry adds nothing.
        if (kind == kKindBytes) {
            data->SetData(format, std::move(block));
        } else if (kind == kKindHandle && token == ourToken && block.size() == sizeof(Handle32)) {
            Handle32 h;
            std::memcpy(&h, block.data(), sizeof h);
            data->SetHandle(format, h);
        }
    }
    return data;
}
} // namespace qe
