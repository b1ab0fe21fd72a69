/*
 * Makes the folder with mkdtemp under the system's temporary path, hands out paths inside it, and
 * deletes it with its contents when the object goes.
 */
#pragma once
// A folder of its own for one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qeemitter-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        // If mkdtemp fails the path stays empty, and the destructor then removes nothing.
        m_path = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::wstring File(const std::string& name) const { return (m_path / name).wstring(); }

private:
    std::filesystem::path m_path;
};
