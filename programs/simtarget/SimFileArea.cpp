/*
 * Answers file requests against one folder, confining every path to it. Request takes a marker
 * byte, a letter and a body, and dispatches on the letter; paths are checked as text first and
 * then resolved by the kernel relative to the folder descriptor that Open stores. Until Open
 * succeeds, every path lookup fails. Open files live in the caller's SimFileHandles, which maps
 * handle numbers to descriptors and positions and closes what is left when it is destroyed.
 */
#include "simtarget/SimFileArea.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qe::sim {
namespace {

std::uint32_t U32(const std::uint8_t* p)
{
    // The top byte is widened first: promoted to int, a value of 0x80 or more would not fit after
    // a shift by 24.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Replaces the old contents, so the answer is exactly four bytes, lowest first: 0x0201 becomes
    // 01 02 00 00.
    out = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// No absolute path and no ".." component: refused before the file system is asked.
bool PlainRelative(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::size_t start = 0;
    // Checks one component per pass: "a/../b" gives "a", then ".." at offset 2 and is refused,
    // while "..a" passes because its length is 3.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool DevicePathOf(const std::uint8_t* bytes, std::size_t size, std::string& path)
{
    // The size counts the closing zero, so a lone zero byte is refused and an accepted path is
    // never empty.
    if (size < 2 || bytes[size - 1] != 0 || size - 1 > kMaxDevicePath)
        return false;
    // An inner zero would make the system calls, which stop at it, see a shorter path than the
    // checks did.
    if (std::find(bytes, bytes + size - 1, std::uint8_t(0)) != bytes + size - 1)
        return false;
    path.assign(reinterpret_cast<const char*>(bytes), size - 1);
    return true;
}

SimFileHandles::~SimFileHandles()
{
    CloseAll();
}

void SimFileHandles::CloseAll()
{
    for (auto& [handle, file] : m_files)
        ::close(file.fd);
    m_files.clear();
}

SimFileArea::~SimFileArea()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool SimFileArea::Open(const std::string& folder, std::string& error)
{
    // The old folder is let go before the new one is tried, so a failed Open leaves no folder at
    // all.
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        error = "cannot open the file area " + folder + ": " + std::strerror(errno);
    return m_folder >= 0;
}

int SimFileArea::OpenBeneath(const std::string& path, int flags, unsigned mode) const
{
    if (m_folder < 0 || !PlainRelative(path))
        return -1;
    // The kernel resolves the path within the folder: a symbolic link that leads out of it fails.
    open_how how{};
    how.flags = std::uint64_t(flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode when the flags do not create a file.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do
        fd = ::syscall(SYS_openat2, m_folder, path.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    return int(fd);
}

// Splits off the last name and opens the folder holding it: "a/b/c" gives leaf "c" and folder
// "a/b/", plain "c" gives ".", and "a/" fails for its empty leaf. The caller closes the returned
// descriptor.
int SimFileArea::OpenParent(const std::string& path, std::string& leaf) const
{
    std::size_t slash = path.find_last_of('/');
    leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == ".." || !PlainRelative(path))
        return -1;
    return OpenBeneath(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1), O_PATH | O_DIRECTORY,
                       0);
}

bool SimFileArea::Request(SimFileHandles& handles, const std::vector<std::uint8_t>& request, std::uint32_t capacity,
                          std::vector<std::uint8_t>& response, const FailCheck& fail, char& letter,
                          std::uint32_t& count)
{
    response.clear();
    // Set before any check, so the caller has defined values even for a refused request.
    letter = '?';
    count = 0;
    if (request.size() < 2 || request[0] != 0x40)
        return false;
    letter = char(request[1]);
    const std::uint8_t* body = request.data() + 2;
    const std::size_t size = request.size() - 2;
    auto handleOf = [&](SimFileHandles::File*& file) {
        if (size < 4)
            return false;
        auto found = handles.m_files.find(U32(body));
        file = found == handles.m_files.end() ? nullptr : &found->second;
        return file != nullptr;
    };
    SimFileHandles::File* file = nullptr;
    std::string path;
    switch (letter) {
    case 'O': {
        // The body is a two-byte mode, then the path. A malformed request returns false, but a
        // file that cannot be opened is a successful request answered with kFileHandleFailed.
        if (capacity < 4 || size < 2 || !DevicePathOf(body + 2, size - 2, path))
            return false;
        const std::uint32_t mode = body[0] | (body[1] << 8);
        int fd = -1;
        if (handles.m_files.size() < kMaxFileHandles && mode == kFileOpenRead)
            fd = OpenBeneath(path, O_RDONLY | O_NONBLOCK, 0);
        else if (handles.m_files.size() < kMaxFileHandles && mode == kFileOpenWrite)
            fd = OpenBeneath(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0644);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd); // folders, devices and FIFOs are no files of the area (a FIFO is not waited for)
            fd = -1;
        }
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::uint32_t handle = kFileHandleFailed;
        if (fd >= 0) {
            // The counter can wrap, so numbers still in use and the two reserved values are
            // skipped.
            while (handles.m_files.count(handles.m_next) || handles.m_next == 0 || handles.m_next == kFileHandleFailed)
                ++handles.m_next;
            handle = handles.m_next++;
            handles.m_files[handle] = {fd, 0};
        }
        PutU32(response, handle);
        return true;
    }
    case 'R': {
        if (size != 8 || !handleOf(file))
            return false;
        // Asking for 100000 bytes with a capacity of 4096 reads at most 4096.
        const std::uint32_t wanted = std::min({U32(body + 4), capacity, std::uint32_t(65536)});
        // Asked before any byte moves; the position is tracked here alongside the descriptor's own
        // offset.
        if (fail && fail(file->position, wanted))
            return false;
        response.resize(wanted);
        std::size_t done = 0;
        while (done < wanted) {
            ssize_t n = ::read(file->fd, response.data() + done, wanted - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            done += std::size_t(n);
        }
        // A short file shortens the answer: 64 bytes wanted from a 10-byte file return 10, and the
        // next read succeeds with none.
        response.resize(done);
        file->position += done;
        count = std::uint32_t(done);
        return true;
    }
    case 'W': {
        if (capacity < 4 || !handleOf(file))
            return false;
        // handleOf has already ensured four bytes, so this cannot underflow.
        const std::uint32_t length = std::uint32_t(size - 4);
        count = length;
        if (fail && fail(file->position, length))
            return false;
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = ::write(file->fd, body + 4 + done, length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        file->position += done;
        PutU32(response, length);
        return true;
    }
    case 'C': {
        if (size != 4 || !handleOf(file))
            return false;
        const bool closed = ::close(file->fd) == 0;
        // The handle goes even when close reports an error, since Linux has released the
        // descriptor by then and its number may be reused.
        handles.m_files.erase(U32(body));
        PutU32(response, 0);
        response.resize(std::min<std::size_t>(4, capacity));
        return closed;
    }
    case 'D':
    case 'd': {
        if (!DevicePathOf(body, size, path))
            return false;
        std::string leaf;
        int parent = OpenParent(path, leaf);
        if (parent < 0)
            return false;
        // Both calls take a single name relative to the opened parent, so no further folders are
        // resolved. With flags 0, unlinkat removes files but not folders.
        const int done = letter == 'D' ? ::unlinkat(parent, leaf.c_str(), 0) : ::mkdirat(parent, leaf.c_str(), 0755);
        ::close(parent);
        PutU32(response, 0);
        response.resize(std::min<std::size_t>(4, capacity));
        return done == 0;
    }
    default:
        return false;
    }
}

} // namespace qe::sim
