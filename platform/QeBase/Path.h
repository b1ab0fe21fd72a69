#pragma once
// A path split into drive, folder, name and extension. Both "\" and "/" are accepted; every text given
// out uses "/". A drive letter ("C:") is kept as text, since stored projects carry Windows paths; on this
// system such a path is not absolute, it is only carried along. "." segments and repeated separators are
// removed and ".." is resolved against the segment before it, lexically.
//
//   CPath p(L"C:\\prj\\sub\\..\\main.pro");
//   p.Drive() == L"C:"  p.Path() == L"/prj/"  p.DrivePath() == L"C:/prj/"  p.Name() == L"main"
//   p.Ext() == L".pro"  p.FileName() == L"main.pro"  p.PathName() == L"C:/prj/main.pro"
#include <string>
#include <vector>

class CPath {
public:
    CPath() = default;
    // isFolder: the whole text names a folder (no file part), as does a text ending in a separator.
    // makeAbsolute: a relative path without a drive is taken relative to the current directory.
    explicit CPath(const std::wstring& path, bool isFolder = false, bool makeAbsolute = false);

    void SetPath(const std::wstring& path, bool isFolder = false, bool makeAbsolute = false);

    // "C:" or empty.
    std::wstring Drive() const { return m_drive; }
    // The folder, ending in "/" when there is one: "/prj/", "sub/" for a relative path, "" for a bare name.
    std::wstring Path() const;
    // Drive followed by Path.
    std::wstring DrivePath() const { return m_drive + Path(); }
    // The whole path in normal form.
    std::wstring PathName() const { return DrivePath() + FileName(); }
    // File name without extension ("main"); a name that only has an extension (".bashrc") gives "".
    std::wstring Name() const { return m_name; }
    // Extension with its dot (".pro"), or "".
    std::wstring Ext() const { return m_ext; }
    std::wstring FileName() const { return m_name + m_ext; }

    bool IsEmpty() const { return PathName().empty(); }
    // Rooted ("/..." or "//server/...") whether or not a drive precedes it.
    bool IsRooted() const { return !m_root.empty(); }
    // The path relative to the folder (CFileManager::GetRelativeFilename); the path itself when there is
    // no relative form (another drive, or one of them relative).
    std::wstring BasedPath(const std::wstring& folder) const;
    // True when the folder of this path is the process's current directory.
    bool IsActualPath() const;
    // Whether a file or folder of this name exists.
    bool Exists() const;

    // Folder segments, without the root and the file name (for callers that walk a path).
    const std::vector<std::wstring>& Folders() const { return m_dirs; }
    std::wstring Root() const { return m_root; }

private:
    std::wstring m_drive;
    std::wstring m_root; // "", "/" or "//"
    std::vector<std::wstring> m_dirs;
    std::wstring m_name;
    std::wstring m_ext;
};
