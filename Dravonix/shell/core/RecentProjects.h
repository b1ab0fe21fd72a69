#pragma once
// The recent projects of File > Recent projects: the projects opened or saved last, the latest first, kept in the
// profile's section "Recent File List" ("File1", "File2", ... as the system's recent-file list keeps them). Paths
// compare after normalising ("a/./b" and "a/b" are one project), so a project is listed once.
#include <cstddef>
#include <string>
#include <vector>

namespace qe {
class Profile;
}

class CRecentProjects {
public:
    static constexpr std::size_t kMaxEntries = 8;
    static constexpr const wchar_t* kSection = L"Recent File List";

    // The list as the profile holds it (entries past kMaxEntries, empty and repeated ones dropped).
    void Load(qe::Profile& profile);
    // Writes the list back (the section replaced). False when the profile could not be written.
    bool Save(qe::Profile& profile) const;

    // The path goes to the top (moved there when listed); the last entry drops off past kMaxEntries.
    void Add(const std::wstring& path);
    // Takes the path off the list (a project that is gone); false when it was not listed.
    bool Remove(const std::wstring& path);
    const std::vector<std::wstring>& Entries() const { return m_entries; }

    // The menu caption of entry `index` (0 the latest): "&1 name  (folder)"; the number marks it.
    static std::wstring Caption(std::size_t index, const std::wstring& path);

private:
    static std::wstring Normal(const std::wstring& path);
    std::vector<std::wstring> m_entries;
};
