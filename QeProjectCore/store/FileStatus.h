#pragma once
// The status of a file as the project manager compares it with its build outputs.
#include <cstdint>
#include <ctime>
#include <string>

struct CFileStatus {
    std::time_t m_ctime = 0; // creation (birth) time where the file system keeps one, else last status change
    std::time_t m_mtime = 0; // last modification
    std::time_t m_atime = 0; // last access
    std::uint64_t m_size = 0;
    // 0x01 read-only, 0x10 folder (as the stored attributes count).
    unsigned m_attribute = 0;
    std::wstring m_szFullName;

    // False when the file is missing or cannot be queried; the status is then left as it was.
    static bool GetStatus(const std::wstring& path, CFileStatus& status);
};
