#pragma once
// File and folder operations on paths given as text ("\" or "/" separators). Every operation reports
// failure by its result and never throws.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class CFileManager {
public:
    // Encodings of whole text files.
    enum FileType {
        typeAnsi = 0,    // Windows-1252, no mark
        typeUtf8Bom = 1, // EF BB BF, then UTF-8
        typeUtf16Le = 2, // FF FE, then UTF-16 little endian
        typeUtf8 = 3,    // UTF-8 without mark (what ReadFullFile reports for valid UTF-8 without a mark)
    };

    // Largest file the whole-file readers take (text, XML, pictures, archives read into memory): far above any
    // real project, so that a wrong name (a device, a huge log) is refused instead of filling the memory.
    static constexpr std::uintmax_t MaxReadFileBytes = 128u << 20;

    // Reads a whole regular file into bytes. A device, FIFO or folder is refused without being opened for a
    // blocking read, as is a file larger than maxBytes (also one that grows past it while being read).
    // False with the reason in *error (optional) on any failure; bytes is then unchanged.
    static bool ReadFileBytes(const std::wstring& path, std::string& bytes, std::uintmax_t maxBytes = MaxReadFileBytes,
                              std::wstring* error = nullptr);
    // Reads a whole text file (a regular file of at most MaxReadFileBytes). A UTF-8 or UTF-16LE mark decides the
    // encoding (a UTF-16BE mark is read too and reported as typeUtf16Le); without a mark, bytes that are valid UTF-8
    // are read as UTF-8 and anything else as Windows-1252. The mark is not part of the text; line ends are kept as they
    // are. fileType (optional) receives the encoding found.
    static bool ReadFullFile(const std::wstring& path, std::wstring& text, int* fileType = nullptr,
                             std::wstring* error = nullptr);
    // Writes a whole text file in one of the FileType forms (any other value is typeAnsi), to a temporary
    // name beside it that is then renamed over it: a failed write leaves the old file intact. In
    // Windows-1252 a character the code page lacks is written as '?'. An existing file keeps its permissions;
    // a read-only one is not written (false).
    static bool WriteFullFile(const std::wstring& path, const std::wstring& text, int fileType = typeAnsi);

    // A folder that exists and in which files can be created.
    static bool IsWritableDir(const std::wstring& folder);
    // A file that exists and cannot be written.
    static bool IsReadOnlyFile(const std::wstring& path);
    // Deletes the folder with everything in it; true when it is gone afterwards (also when it never was).
    static bool DeleteDirectory(const std::wstring& folder);
    // Deletes the files of the folder; with recursive, also those of its sub-folders, and with
    // removeSubfolders the sub-folders themselves. True when everything meant to go is gone (a missing
    // folder is empty).
    static bool EmptyDirectory(const std::wstring& folder, bool recursive = true, bool removeSubfolders = true);
    // Counts (and lists, sorted, as full paths) the entries of the folder whose names match the pattern
    // ("*" and "?", letters compared without case as stored projects expect). Mode bits: 1 files only
    // (else folders too), 2 search sub-folders too. A missing folder gives 0.
    static int FindFiles(const std::wstring& folder, const std::wstring& pattern, int mode = 1,
                         std::vector<std::wstring>* found = nullptr);
    // Creates the folder and its missing parents; true when it exists afterwards.
    static bool CreateDirectoryRecursive(const std::wstring& folder);
    // Copies the files of src into dst (with recursive, the sub-folders too). failIfExists: an existing
    // file in dst is an error (otherwise it is overwritten). createDestination: dst and missing parents
    // are created. A destination inside the source is refused (it would copy itself without end); a
    // symbolic link to a folder is copied as a link.
    static bool CopyDirectory(const std::wstring& src, const std::wstring& dst, bool recursive = true,
                              bool failIfExists = false, bool createDestination = true);
    // Renames or moves a file or folder; false when the new name is taken by another entry.
    static bool RenameFile(const std::wstring& oldName, const std::wstring& newName);
    // Deletes the files matching a path whose last part may hold "*" and "?" ("/prj/old.*"); true when
    // every matching file was deleted (also when none matched).
    static bool DeleteFiles(const std::wstring& pattern);
    // The temporary folder ($TMPDIR, else /tmp), ending in "/".
    static std::wstring GetTemporaryPath();
    // Creates a new empty file with a unique name in the temporary folder and returns its path; empty on
    // failure.
    static std::wstring GetTemporaryFileName(const std::wstring& prefix = L"qe");
    // The name with every character that a file name may not hold on Windows or Linux (\ / : * ? " < > |
    // and control characters) replaced by the replacement; trailing dots and blanks, which Windows drops,
    // are replaced too, as are the names "." and "..". An empty name gives one replacement character.
    static std::wstring MakeValidFileName(const std::wstring& name, wchar_t replacement = L'_');
    // The path relative to the folder, "/" separated ("../dev/x.xml"); joining the folder and the result
    // and normalising (CPath) gives the path again. Segments compare with case when both are Unix paths
    // and without case when they carry a drive letter. A path that is relative already, or on another
    // drive or root than the folder, comes back unchanged (normalised). A relative result whose first segment
    // reads as a drive ("b:", a file of the folder) is written "./b:".
    static std::wstring GetRelativeFilename(const std::wstring& path, const std::wstring& folder);
    // The inverse: a relative path joined to the folder and normalised; a rooted path or one with a drive
    // comes back normalised. GetFullFilename(GetRelativeFilename(p, f), f) names p again.
    static std::wstring GetFullFilename(const std::wstring& path, const std::wstring& folder);

    // The path as this system's file functions take it (UTF-8, "/" separators).
    static std::string ToNativePath(const std::wstring& path);
    // The path absolute (against the current folder), its links and ".." resolved as far as the path exists,
    // with "/" separators: one spelling for every way of naming a file ("d/../a.pajx", a symbolic link).
    // "\\" counts as a separator. When the current folder cannot be read, the path with "/" separators.
    static std::wstring GetCanonicalFilename(const std::wstring& path);
    // Temporary-file-and-rename helpers shared with the other writers of this library: opens a new file
    // beside the target and, on commit, flushes, syncs and renames it over the target (removing it on
    // failure).
    static std::FILE* CreateTempBeside(const std::filesystem::path& target, std::string& tempPath);
    static bool CommitTemp(std::FILE* file, const std::string& tempPath, const std::filesystem::path& target);
    static bool WriteBytesAtomically(const std::wstring& path, const std::string& bytes);
    // The file a write to the path changes: the path, or the file a symbolic link there points to.
    static std::filesystem::path ResolveWriteTarget(const std::wstring& path);
};
