/*
 * Keeps the list of recently used project paths, newest first, and moves it between memory and the
 * numbered "File" keys of a profile section. Paths are normalised before they are stored or
 * compared, so two spellings such as "a/./b" and "a/b" make one entry. Changes by Add and Remove
 * stay in memory until Save.
 */
#include "Dravonix/shell/core/RecentProjects.h"

#include <algorithm>
#include <filesystem>

#include "os/Profile.h"
#include "os/Utf8.h"

std::wstring CRecentProjects::Normal(const std::wstring& path)
{
    // Purely textual: the disk isn't touched, so entries whose file is gone are kept, and symbolic
    // links aren't resolved.
    return qe::PathFromWide(path).lexically_normal().wstring();
}

void CRecentProjects::Load(qe::Profile& profile)
{
    m_entries.clear();
    for (std::size_t i = 1; i <= kMaxEntries; ++i) {
        const std::wstring path = profile.GetString(kSection, L"File" + std::to_wstring(i));
        // A gap in the numbering is skipped, not taken as the end; the next Save closes it.
        if (path.empty())
            continue;
        const std::wstring normal = Normal(path);
        if (std::find(m_entries.begin(), m_entries.end(), normal) == m_entries.end())
            m_entries.push_back(normal);
    }
}

bool CRecentProjects::Save(qe::Profile& profile) const
{
    return profile.Update([this](qe::IniFile& ini) {
        // Without this, a list that has become shorter would leave its old higher-numbered keys
        // behind.
        ini.DeleteSection(kSection);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            ini.SetValue(kSection, L"File" + std::to_wstring(i + 1), m_entries[i]);
        return true;
    });
}

void CRecentProjects::Add(const std::wstring& path)
{
    if (path.empty())
        return;
    const std::wstring normal = Normal(path);
    // Removing an equal entry first makes a repeated Add move the path to the front.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), normal), m_entries.end());
    m_entries.insert(m_entries.begin(), normal);
    if (m_entries.size() > kMaxEntries)
        m_entries.resize(kMaxEntries);
}

bool CRecentProjects::Remove(const std::wstring& path)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), Normal(path));
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

std::wstring CRecentProjects::Caption(std::size_t index, const std::wstring& path)
{
    const std::filesystem::path file = qe::PathFromWide(path);
    std::wstring name = file.filename().wstring(), folder = file.parent_path().wstring();
    // A caption's "&" marks its mnemonic: the path's own ones are doubled.
    auto escape = [](std::wstring text) {
        // The step of 2 passes the inserted "&" and the original: "A&B" becomes "A&&B" and the
        // search resumes at "B".
        for (std::size_t at = text.find(L'&'); at != std::wstring::npos; at = text.find(L'&', at + 2))
            text.insert(at, 1, L'&');
        return text;
    };
    // Only one digit can be a mnemonic: index 8 gives "&9", index 9 a plain "10".
    const std::wstring number = index < 9 ? L"&" + std::to_wstring(index + 1) : std::to_wstring(index + 1);
    return number + L" " + escape(name) + (folder.empty() ? L"" : L"  (" + escape(folder) + L")");
}
