/*
 * Makes a uniquely named folder in the constructor and deletes it with its whole content in the
 * destructor, while the helpers between them resolve relative names against that one path.
 */
#pragma once
// A fresh folder per test, removed afterwards (made writable first, so tests may leave read-only files).
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "os/Utf8.h"

class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        m_path = made ? made : tmpl;
    }
    ~TempFolder()
    {
        // The error-code overloads do not throw, which a destructor must not do. Deleting entries
        // needs write permission on the folder holding them, so the top folder gets it back first.
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    // Two copies would both delete the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Wide path of an entry, "/" separated, as the system's callers pass paths.
    std::wstring operator()(const std::string& relative = "") const
    {
        return qe::WideFromUtf8((relative.empty() ? m_path : m_path / relative).string());
    }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        auto p = m_path / relative;
        // Missing parent folders are made here, so "a/b.txt" works in an empty folder; an existing
        // file is replaced.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const
    {
        // A file that cannot be opened reads as an empty string; use Exists to tell the two apart.
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }

private:
    std::filesystem::path m_path;
};
