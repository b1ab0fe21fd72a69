/*
 * Splits path text in SetPath into drive, root, folder segments, name and extension; the other
 * methods join these parts again or ask the file system about the result. The splitting is
 * lexical: symbolic links are not followed and the path need not exist. IsActualPath and Exists
 * pass their text through CFileManager::ToNativePath before using the disk.
 */
#include "QeBase/Path.h"

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"

#include <filesystem>

#include <unistd.h>

namespace {
bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::wstring CurrentDirectory()
{
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::wstring() : qe::Utf8ToWide(cwd.string());
}
} // namespace

CPath::CPath(const std::wstring& path, bool isFolder, bool makeAbsolute)
{
    SetPath(path, isFolder, makeAbsolute);
}

void CPath::SetPath(const std::wstring& input, bool isFolder, bool makeAbsolute)
{
    // The object may already hold a path, and the code below sets just the parts it finds.
    m_drive.clear();
    m_root.clear();
    m_dirs.clear();
    m_name.clear();
    m_ext.clear();

    std::wstring s = input;
    for (auto& c : s)
        if (c == L'\\')
            c = L'/';
    if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == L':') {
        m_drive = s.substr(0, 2);
        s.erase(0, 2);
    }
    // A path with a drive is left as it is, even "C:sub". When the current directory cannot be
    // read, the path stays relative.
    if (makeAbsolute && m_drive.empty() && (s.empty() || s[0] != L'/')) {
        std::wstring cwd = CurrentDirectory();
        if (!cwd.empty())
            s = cwd + L"/" + s;
    }
    // Exactly two leading slashes give the root "//"; three or more give "/", as does any number
    // after a drive.
    if (s.rfind(L"//", 0) == 0 && m_drive.empty() && (s.size() == 2 || s[2] != L'/'))
        m_root = L"//";
    else if (!s.empty() && s[0] == L'/')
        m_root = L"/";
    // Noted before the split, because empty segments are dropped there and the trailing slash
    // would leave no sign.
    if (!s.empty() && s.back() == L'/')
        isFolder = true;

    std::vector<std::wstring> segments;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t next = s.find(L'/', pos);
        if (next == std::wstring::npos)
            next = s.size();
        std::wstring seg = s.substr(pos, next - pos);
        pos = next + 1;
        if (seg.empty() || seg == L".")
            continue;
        if (seg == L"..") {
            // "a/../../b" drops "a", keeps the second ".." and becomes "../b"; "/../b" becomes
            // "/b". A kept ".." is not removed by a following one, so "../.." stays two levels up.
            if (!segments.empty() && segments.back() != L"..")
                segments.pop_back();
            else if (m_root.empty())
                segments.push_back(seg); // a relative path may climb above its start
            continue;                    // the parent of a root is the root
        }
        segments.push_back(seg);
    }
    // A trailing ".." or "." names a folder too.
    std::wstring last = s.substr(s.find_last_of(L'/') == std::wstring::npos ? 0 : s.find_last_of(L'/') + 1);
    if (last == L".." || last == L".")
        isFolder = true;

    // The last dot divides the file name: "a.tar.gz" gives the name "a.tar" and the extension
    // ".gz".
    if (!isFolder && !segments.empty()) {
        std::wstring file = segments.back();
        segments.pop_back();
        std::size_t dot = file.rfind(L'.');
        if (dot == std::wstring::npos) {
            m_name = file;
        } else {
            m_name = file.substr(0, dot);
            m_ext = file.substr(dot);
        }
    }
    m_dirs = std::move(segments);
}

std::wstring CPath::Path() const
{
    std::wstring out = m_root;
    for (const auto& d : m_dirs) {
        out += d;
        out += L'/';
    }
    return out;
}

std::wstring CPath::BasedPath(const std::wstring& folder) const
{
    return CFileManager::GetRelativeFilename(PathName(), folder);
}

bool CPath::IsActualPath() const
{
    std::wstring folder = DrivePath();
    if (folder.empty())
        return true; // a bare name is relative to the current directory by definition
    std::error_code ec;
    // weakly_canonical accepts a folder that does not exist; the equivalent call below then fails
    // and the answer is false. Since equivalent compares the folders themselves, a symbolic link
    // to the current directory counts as that directory.
    auto wanted = std::filesystem::weakly_canonical(CFileManager::ToNativePath(folder), ec);
    if (ec)
        return false;
    auto cwd = std::filesystem::current_path(ec);
    if (ec)
        return false;
    return std::filesystem::equivalent(wanted, cwd, ec) && !ec;
}

bool CPath::Exists() const
{
    // With the error code overload a failed query does not throw but counts as not existing.
    std::error_code ec;
    return !IsEmpty() && std::filesystem::exists(CFileManager::ToNativePath(PathName()), ec);
}
