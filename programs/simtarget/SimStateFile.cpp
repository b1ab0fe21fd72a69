/*
 * Stores a record as one checked block: 8 magic bytes, a field count, the fields, a byte length,
 * the bytes and a 64-bit check over all that precedes it. Numbers are written low byte first,
 * whatever the host's order. The writer builds the whole image in memory before touching the disk,
 * and the reader verifies the check before it trusts any count or length.
 */
#include "simtarget/SimStateFile.h"

#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace qe::sim {
namespace {

constexpr char kMagic[8] = {'Q', 'E', 'S', 'I', 'M', 'S', 'T', '1'};
constexpr std::uint32_t kMaxFields = 64;

// The 64-bit FNV-1a hash, which reveals accidental damage.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    // The top byte is widened first, because shifting it as a signed int could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool WriteStateFile(const std::filesystem::path& file, const StateRecord& record)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 8);
    Put32(out, std::uint32_t(record.fields.size()));
    for (std::uint32_t field : record.fields)
        Put32(out, field);
    Put32(out, std::uint32_t(record.bytes.size()));
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
    std::uint64_t check = Fnv1a(out);
    Put32(out, std::uint32_t(check));
    Put32(out, std::uint32_t(check >> 32));

    std::filesystem::path temporary = file;
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the old file in one step.
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    bool written = WriteAll(fd, out) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself must reach the disk before the commit counts.
    int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReadStateFile(const std::filesystem::path& file, StateRecord& record)
{
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(file, ec);
    // An empty record takes 24 bytes: 8 magic, 4 count, 4 length and 8 check.
    if (ec || size < 24 || size > kMaxStateBytes + 24 + 4 * kMaxFields)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return false;
    if (std::memcmp(bytes.data(), kMagic, 8) != 0)
        return false;
    std::vector<std::uint8_t> body(bytes.begin(), bytes.end() - 8);
    std::uint64_t check = Get32(bytes.data() + size - 8) | (std::uint64_t(Get32(bytes.data() + size - 4)) << 32);
    if (Fnv1a(body) != check)
        return false;
    std::uint32_t numFields = Get32(body.data() + 8);
    std::uint64_t pos = 12;
    // Makes sure the fields and the length word lie inside the body. With two fields, they fill
    // offsets 12 to 19, the length is at 20 and the bytes start at 24.
    if (numFields > kMaxFields || pos + 4ull * numFields + 4 > body.size())
        return false;
    StateRecord parsed;
    for (std::uint32_t i = 0; i < numFields; ++i, pos += 4)
        parsed.fields.push_back(Get32(body.data() + pos));
    std::uint32_t length = Get32(body.data() + pos);
    pos += 4;
    // The length must match exactly, so extra bytes at the end are refused too.
    if (pos + length != body.size())
        return false;
    parsed.bytes.assign(body.begin() + std::ptrdiff_t(pos), body.end());
    record = std::move(parsed);
    return true;
}

} // namespace qe::sim
