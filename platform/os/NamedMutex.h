#pragma once
// Named locks visible to every process of the user ("DRAVONIXPRJ.C:/PRJ/A.PRJ.MTX"). A lock is a file under
// $XDG_RUNTIME_DIR/qe/locks/ (or the temporary folder) held with flock. Creating one never waits: the creator
// either holds the name or learns that it already exists, here or in another process. Every Create opens its
// own descriptor, so two handles of one name conflict within one process too. Closing the handle, or the end of
// the process however it ends, releases the name.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qe {
class NamedMutex {
public:
    enum class Status {
        Created,       // this handle holds the name
        AlreadyExists, // another handle holds it; this handle holds nothing and should be closed
        Failed,        // no lock could be made (folder not writable, empty name)
    };

    // Creates the lock "not owned" in the Windows sense: holding the name is the point, nobody waits on it.
    static std::unique_ptr<NamedMutex> Create(std::wstring_view name, Status* status = nullptr);
    ~NamedMutex(); // releases the name if this handle holds it

    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool HoldsName() const { return m_fd >= 0; }
    const std::wstring& Name() const { return m_name; }

    // The folder of the lock files and the file for a name (names are percent-encoded; overlong names are cut
    // and completed with a hash of the whole name).
    static std::filesystem::path LockFolder();
    static std::filesystem::path LockFileFor(std::wstring_view name);

private:
    NamedMutex(std::wstring name, std::filesystem::path file, int fd)
        : m_name(std::move(name)), m_file(std::move(file)), m_fd(fd)
    {}
    std::wstring m_name;
    std::filesystem::path m_file;
    int m_fd;
};
} // namespace qe
