#pragma once
// The simulated target's file area: a folder of the host that device file requests (PROTOCOL.md, "Device
// requests") read and write. Paths come from the client and are confined to the folder: absolute paths,
// ".." and symbolic links that lead out of it are refused, as are paths of 256 bytes or more. Handles belong
// to the connection that opened them and are closed when it ends.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qe::sim {

inline constexpr std::uint16_t kFileChannel = 3;
inline constexpr std::size_t kMaxDevicePath = 255; // bytes, without the terminating zero
inline constexpr std::size_t kMaxFileHandles = 32; // open at once per connection
inline constexpr std::uint32_t kFileOpenRead = 5;  // open modes
inline constexpr std::uint32_t kFileOpenWrite = 0x11;
inline constexpr std::uint32_t kFileHandleFailed = 0xFFFFFFFFu;

// The handles of one connection; destroying it closes them.
class SimFileHandles {
public:
    SimFileHandles() = default;
    ~SimFileHandles();
    SimFileHandles(const SimFileHandles&) = delete;
    SimFileHandles& operator=(const SimFileHandles&) = delete;
    void CloseAll();
    std::size_t Count() const { return m_files.size(); }

private:
    friend class SimFileArea;
    struct File {
        int fd;
        std::uint64_t position;
    };
    std::map<std::uint32_t, File> m_files;
    std::uint32_t m_next = 1;
};

class SimFileArea {
public:
    SimFileArea() = default;
    ~SimFileArea();
    SimFileArea(const SimFileArea&) = delete;
    SimFileArea& operator=(const SimFileArea&) = delete;

    // Opens the folder (it must exist). False with a reason.
    bool Open(const std::string& folder, std::string& error);
    bool IsOpen() const { return m_folder >= 0; }

    // Whether a read or write of `length` bytes at `position` of a file must fail (a fault of the tests).
    using FailCheck = std::function<bool(std::uint64_t position, std::uint32_t length)>;

    // One request ("@O", "@R", "@W", "@C", "@D", "@d"); the answer is never longer than `capacity`. False:
    // the request is refused (malformed, unknown handle, the file system failed, the fault struck). An open
    // that fails answers the handle -1. `logged` gets the request's letter and its data count (read, write).
    bool Request(SimFileHandles& handles, const std::vector<std::uint8_t>& request, std::uint32_t capacity,
                 std::vector<std::uint8_t>& response, const FailCheck& fail, char& letter, std::uint32_t& count);

private:
    // A descriptor of the path's parent folder inside the area and the last component; -1 when the path is
    // refused.
    int OpenParent(const std::string& path, std::string& leaf) const;
    int OpenBeneath(const std::string& path, int flags, unsigned mode) const;

    int m_folder = -1;
};

// The path of an open, delete or make-directory request: the bytes up to the single terminating zero that
// ends the request. False for a missing terminator, an inner zero, an empty path or one of 256 bytes or more.
bool DevicePathOf(const std::uint8_t* bytes, std::size_t size, std::string& path);

} // namespace qe::sim
