/*
 * Turns file operations into small byte requests on the device's file channel. A request starts
 * with a two-byte code, then carries its numbers low byte first and any path with a closing zero.
 * Send is the single way out, and the functions above it build the request and judge the answer.
 * Both copies follow the same course: check the path, open a handle on the target, move blocks
 * until the source runs dry, then close the handle even when a block failed.
 */
#include "QeTargets/DeviceFiles.h"

#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

#include "QeTargets/DeviceRequest.h"

namespace qe::targets {
namespace {

// Open's one failure value: a request that failed, an answer of the wrong size and a target that
// answers four 0xFF bytes all look the same to the callers.
constexpr std::uint32_t kHandleFailed = 0xFFFFFFFFu;
constexpr std::uint16_t kOpenRead = 5;
constexpr std::uint16_t kOpenWrite = 0x11;

void PutU16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    PutU16(out, static_cast<std::uint16_t>(v));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Low byte first, the inverse of PutU32: bytes 86 01 00 00 give 0x186 = 390. The top byte is
// widened to unsigned before its shift, because a shift by 24 could reach the sign bit of an int.
std::uint32_t U32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::vector<unsigned char> Code(char letter)
{
    return {0x40, static_cast<unsigned char>(letter)};
}

// A zero byte inside the path is refused because PutPath ends the path with one, so the target
// would see a shorter name.
bool PathFits(const std::string& path)
{
    return !path.empty() && path.size() <= kMaxDevicePathBytes && path.find('\0') == std::string::npos;
}

void PutPath(std::vector<unsigned char>& out, const std::string& path)
{
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(0);
}

// One request; the answer is never taken longer than the buffer given.
bool Send(IDeviceRequest& device, const std::vector<unsigned char>& request, std::vector<unsigned char>& answer,
          unsigned long capacity)
{
    answer.assign(capacity, 0);
    // Goes in as the room in the answer buffer and comes back as the bytes filled, which then
    // becomes the size of the vector.
    unsigned long length = capacity;
    if (qe::Failed(device.Request(kDeviceFileChannel, request.data(), static_cast<unsigned long>(request.size()),
                                  answer.data(), &length)) ||
        length > capacity)
        return false;
    answer.resize(length);
    return true;
}

// Path "a" with kOpenRead is sent as 40 4F 05 00 61 00: code, mode, path, closing zero.
std::uint32_t Open(IDeviceRequest& device, const std::string& path, std::uint16_t mode)
{
    std::vector<unsigned char> request = Code('O'), answer;
    PutU16(request, mode);
    PutPath(request, path);
    if (!Send(device, request, answer, 4) || answer.size() != 4)
        return kHandleFailed;
    return U32(answer.data());
}

bool Close(IDeviceRequest& device, std::uint32_t handle)
{
    std::vector<unsigned char> request = Code('C'), answer;
    PutU32(request, handle);
    return Send(device, request, answer, 4);
}

bool PathRequest(IDeviceRequest& device, char letter, const std::string& path)
{
    if (!PathFits(path))
        return false;
    std::vector<unsigned char> request = Code(letter), answer;
    PutPath(request, path);
    return Send(device, request, answer, 4);
}

} // namespace

bool CopyFileFromDevice(IDeviceRequest& device, const std::string& devicePath, const std::filesystem::path& local)
{
    if (!PathFits(devicePath))
        return false;
    const std::uint32_t handle = Open(device, devicePath, kOpenRead);
    if (handle == kHandleFailed)
        return false;
    std::filesystem::path temporary = local;
    temporary += ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    bool ok = static_cast<bool>(out);
    while (ok) {
        std::vector<unsigned char> request = Code('R'), answer;
        PutU32(request, handle);
        PutU32(request, kDeviceFileBlock);
        if (!Send(device, request, answer, kDeviceFileBlock)) {
            ok = false; // a failed read is no end of file
            break;
        }
        // Only an empty answer ends the file. A short block does not, so the loop asks once more
        // after it.
        if (answer.empty())
            break;
        ok = static_cast<bool>(out.write(reinterpret_cast<const char*>(answer.data()), std::streamsize(answer.size())));
    }
    out.close();
    // Close stands first so that it runs even after a failed copy; behind ok it would be skipped
    // and the handle left open on the target. The stream is closed before this test because its
    // last buffered bytes may fail only then.
    ok = Close(device, handle) && ok && !out.fail();
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temporary, local, ec);
    if (!ok || ec)
        std::filesystem::remove(temporary, ec);
    return ok && !ec;
}

bool CopyFileToDevice(IDeviceRequest& device, const std::filesystem::path& local, const std::string& devicePath)
{
    if (!PathFits(devicePath))
        return false;
    std::ifstream in(local, std::ios::binary);
    if (!in)
        return false;
    const std::uint32_t handle = Open(device, devicePath, kOpenWrite);
    if (handle == kHandleFailed)
        return false;
    bool ok = true;
    char block[kDeviceFileBlock];
    while (ok) {
        in.read(block, sizeof block);
        const std::streamsize got = in.gcount();
        // The last short block sets eof but still has bytes to send, so the end shows one round
        // later: 1000 bytes go as 390, 390 and 220, then got is 0 with eof set.
        if (got <= 0) {
            ok = in.eof(); // a local read error fails the copy
            break;
        }
        std::vector<unsigned char> request = Code('W'), answer;
        PutU32(request, handle);
        request.insert(request.end(), block, block + got);
        // The target answers with the number of bytes it took; a smaller count fails the copy
        // rather than leaving a gap.
        ok = Send(device, request, answer, 4) && answer.size() == 4 && U32(answer.data()) == std::uint32_t(got);
    }
    return Close(device, handle) && ok;
}

bool CreateDeviceDirectory(IDeviceRequest& device, const std::string& devicePath)
{
    // The case of the letter matters: 'd' makes a directory, 'D' deletes a file.
    return PathRequest(device, 'd', devicePath);
}

bool DeleteDeviceFile(IDeviceRequest& device, const std::string& devicePath)
{
    return PathRequest(device, 'D', devicePath);
}

} // namespace qe::targets
