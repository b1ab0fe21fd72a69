#include "os/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>

#include "os/Environment.h"
#include "os/Utf8.h"

namespace qe {
namespace {
std::string PercentEncode(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.' ||
                     b == '_' || b == '-';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    // "." and ".." are no file names of their own.
    if (out == "." || out == "..")
        out = "%2E" + out.substr(1);
    return out;
}

std::uint64_t Fnv1a64(std::string_view bytes)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}
} // namespace

std::filesystem::path NamedMutex::LockFolder()
{
    std::filesystem::path base;
    if (auto run = GetEnvVar(L"XDG_RUNTIME_DIR"); run && !run->empty() && PathFromWide(*run).is_absolute())
        base = PathFromWide(*run) / "qe";
    else
        base = PathFromWide(GetTempFolder()) / ("qe-" + std::to_string(::getuid()));
    return base / "locks";
}

std::filesystem::path NamedMutex::LockFileFor(std::wstring_view name)
{
    std::string utf8 = Utf8FromWide(name);
    std::string encoded = PercentEncode(utf8);
    constexpr size_t kMaxName = 200; // well below NAME_MAX (255)
    if (encoded.size() > kMaxName) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "~%016llX", static_cast<unsigned long long>(Fnv1a64(utf8)));
        size_t cut = kMaxName - 17;
        while (cut > 0 && encoded[cut - 1] == '%')
            --cut; // do not split an escape
        if (cut > 1 && encoded[cut - 2] == '%')
            cut -= 2;
        encoded = encoded.substr(0, cut) + hash;
    }
    return LockFolder() / encoded;
}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::wstring_view name, Status* status)
{
    auto report = [&](Status s) {
        if (status)
            *status = s;
    };
    if (name.empty()) {
        report(Status::Failed);
        return nullptr;
    }
    std::filesystem::path file = LockFileFor(name);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // In a shared temporary folder another user could have made the folder first: use only a real folder of
    // our own, never one reached through a link.
    struct stat folder {};
    if (::lstat(file.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid()) {
        report(Status::Failed);
        return nullptr;
    }
    ::chmod(file.parent_path().c_str(), 0700);
    // The holder removes the file when it lets go, so a lock may be taken on a file that has just been unlinked;
    // such a lock protects nothing and is retried on the file now at the path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            report(Status::Failed);
            return nullptr;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            if (!busy) {
                report(Status::Failed);
                return nullptr;
            }
            report(Status::AlreadyExists);
            return std::unique_ptr<NamedMutex>(new NamedMutex(std::wstring(name), file, -1));
        }
        struct stat held {
        }, atPath{};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &atPath) == 0 && held.st_dev == atPath.st_dev &&
            held.st_ino == atPath.st_ino) {
            report(Status::Created);
            return std::unique_ptr<NamedMutex>(new NamedMutex(std::wstring(name), file, fd));
        }
        ::close(fd);
    }
    report(Status::Failed);
    return nullptr;
}

NamedMutex::~NamedMutex()
{
    if (m_fd >= 0) {
        // Unlink while still holding the lock: a creator that opened the old file re-checks and retries.
        ::unlink(m_file.c_str());
        ::close(m_fd);
    }
}
} // namespace qe
