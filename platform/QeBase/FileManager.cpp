/*
 * Carries out file work with std::filesystem and POSIX calls, reporting failures through
 * std::error_code or errno. Text paths enter through ToNativePath and found paths leave through
 * Wide. A text read loads all bytes with ReadFileBytes, then picks a decoder by mark or content. A
 * text write encodes in memory first, then WriteBytesAtomically resolves links, fills a temporary
 * file beside the target and lets CommitTemp rename it into place. The functions share no state,
 * but CreateTempBeside has to come before CommitTemp, which takes over its open file.
 */
#include "QeBase/FileManager.h"

#include "QeBase/Path.h"
#include "QeBase/Utf8.h"
#include "os/NoCase.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
mode_t ProcessUmask()
{
    // Reading the mask through umask() would change it for a moment for every thread; /proc gives it as is.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // Used when /proc cannot be read or has no such line; a new file then gets 0666 & ~022 = 0644.
    return 022;
}

fs::path Native(const std::wstring& path)
{
    return fs::path(CFileManager::ToNativePath(path));
}

std::wstring Wide(const fs::path& p)
{
    return qe::Utf8ToWide(p.string());
}

// FNM_PERIOD makes a leading dot match only a dot written in the pattern: "*" passes over
// ".profile", ".*" finds it.
bool Matches(const std::string& pattern, const std::string& name)
{
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// Characters above U+FFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper ten
// bits 0x3D give D83D, the lower ten 0x200 give DE00, stored as 3D D8 00 DE.
void AppendUtf16Le(std::string& out, const std::wstring& text)
{
    auto put = [&out](unsigned unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        // Lone surrogates and values beyond Unicode have no valid UTF-16 form, so U+FFFD takes
        // their place.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 | (c >> 10));
            put(0xDC00 | (c & 0x3FF));
        } else {
            put(c);
        }
    }
}

std::wstring FromUtf16(std::string_view bytes, bool bigEndian)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    // Offset of the low byte within a unit; the high byte sits at 1 - low. Big endian 00 41 reads
    // bytes[1] as low and bytes[0] as high, giving 0x41.
    const std::size_t low = bigEndian ? 1 : 0;
    auto unit = [&bytes, low](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[i + low])) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1 - low])) << 8);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        unsigned u = unit(i);
        // The i + 3 test makes sure that a whole second unit follows before it is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses the split: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Skips the second half of the pair; the loop step skips the first.
                i += 2;
                continue;
            }
        }
        // Half a pair on its own becomes U+FFFD, and the unit after it is still decoded by itself.
        out += (u >= 0xD800 && u <= 0xDFFF) ? static_cast<wchar_t>(0xFFFD) : static_cast<wchar_t>(u);
    }
    if (i < bytes.size())
        out += static_cast<wchar_t>(0xFFFD); // a lone last byte
    return out;
}

// Compares whole path components, so "/a/bc" is not inside "/a/b" as a text prefix test would say.
// A folder counts as inside itself. weakly_canonical resolves links in the existing part of a
// path, so a destination that is still to be created can be tested too.
bool IsInside(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty())
            continue; // trailing separator
        if (ai == a.end() || *ai != *bi)
            return false;
    }
    return true;
}

bool EqualSegments(const std::wstring& a, const std::wstring& b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    return qe::EqualsNoCase(a, b);
}

// A relative name whose first segment reads as a drive ("b:", a valid file name here) is written "./b:", so
// that reading it back does not take it for a path on drive B.
std::wstring KeepRelative(std::wstring relative)
{
    const bool driveLike = relative.size() >= 2 && relative[1] == L':' &&
                           ((relative[0] >= L'A' && relative[0] <= L'Z') || (relative[0] >= L'a' && relative[0] <= L'z'));
    return driveLike ? L"./" + relative : relative;
}
} // namespace

// Replacing bytes after the conversion is sound because UTF-8 never uses the byte of a backslash
// inside a longer sequence.
std::string CFileManager::ToNativePath(const std::wstring& path)
{
    std::string out = WideToUtf8String(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// The temporary file shares the target's folder because rename cannot cross file systems.
// "/prj/a.xml" gives "/prj/.a.xml.tmp" plus six characters chosen by mkstemp; the leading dot
// keeps it out of a FindFiles search for "*". The caller must hand the result to CommitTemp, or
// close and unlink it.
std::FILE* CFileManager::CreateTempBeside(const fs::path& target, std::string& tempPath)
{
    fs::path folder = target.parent_path();
    std::string name =
        (folder.empty() ? std::string() : folder.string() + "/") + "." + target.filename().string() + ".tmpXXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return nullptr;
    tempPath = buffer.data();
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tempPath.c_str());
    }
    return f;
}

// Closes the file in every case; afterwards the temporary name is either renamed to the target or
// unlinked. Once a step fails, the later ones are skipped, so incomplete data never reaches the
// target's name.
bool CFileManager::CommitTemp(std::FILE* file, const std::string& tempPath, const fs::path& target)
{
    // Moves the stdio buffer to the kernel first; fsync below sees only what has arrived there.
    bool ok = std::fflush(file) == 0;
    int fd = ::fileno(file);
    struct stat st {};
    // mkstemp creates files readable by their owner alone, so the mode has to be set: that of the
    // file being replaced, or the usual one for a new file.
    mode_t mode = (::stat(target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~ProcessUmask());
    ok = ok && ::fchmod(fd, mode) == 0;
    // Data goes to disk before the rename, so that a system crash does not leave the target's name
    // on a file whose contents were never stored.
    ok = ok && ::fsync(fd) == 0;
    // fclose stands first in the expression so that it runs even after an earlier failure.
    ok = (std::fclose(file) == 0) && ok;
    // The rename swaps the name in one step: another process opening the target gets the old
    // contents or the new, not a mixture.
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

fs::path CFileManager::ResolveWriteTarget(const std::wstring& path)
{
    // Writing through a symbolic link changes the file it points to, not the link.
    fs::path target = Native(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

bool CFileManager::WriteBytesAtomically(const std::wstring& path, const std::string& bytes)
{
    // Resolved before anything else, since renaming over a symbolic link would replace the link
    // itself.
    fs::path target = ResolveWriteTarget(path);
    // The rename would replace a read-only file as easily as any other; a file marked read-only is kept.
    if (IsReadOnlyFile(Wide(target)))
        return false;
    std::string temp;
    std::FILE* f = CreateTempBeside(target, temp);
    if (!f)
        return false;
    // The target is still untouched here, so after a short write it is enough to discard the
    // temporary file.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fclose(f);
        ::unlink(temp.c_str());
        return false;
    }
    return CommitTemp(f, temp, target);
}

bool CFileManager::ReadFileBytes(const std::wstring& path, std::string& bytes, std::uintmax_t maxBytes,
                                 std::wstring* error)
{
    auto fail = [error](const std::wstring& why) {
        if (error)
            *error = why;
        return false;
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on the open file.
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(qe::Utf8ToWide(std::strerror(errno)));
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(qe::Utf8ToWide(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? L"is a folder" : L"is no regular file");
    // Refuses by the reported size before any memory is reserved; the loop checks again because
    // the file may grow meanwhile.
    if (std::uintmax_t(st.st_size) > maxBytes)
        return fail(L"is larger than " + std::to_wstring(maxBytes) + L" bytes");
    std::string out;
    out.reserve(std::size_t(st.st_size));
    char buffer[65536];
    // Reads until end of file and does not rely on st_size, which can be out of date and is 0 for
    // many files under /proc.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before any data arrived; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(qe::Utf8ToWide(std::strerror(errno)));
        if (n == 0)
            break;
        // Tested before appending, so out never holds more than maxBytes; a file of exactly
        // maxBytes is accepted.
        if (out.size() + std::size_t(n) > maxBytes)
            return fail(L"is larger than " + std::to_wstring(maxBytes) + L" bytes");
        out.append(buffer, std::size_t(n));
    }
    // Handed over only after a complete read, which keeps the caller's bytes unchanged on failure.
    bytes = std::move(out);
    return true;
}

bool CFileManager::ReadFullFile(const std::wstring& path, std::wstring& text, int* fileType, std::wstring* error)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes, MaxReadFileBytes, error))
        return false;
    std::string_view view(bytes);
    int type;
    // Marks are tested before validity: EF BB BF is itself valid UTF-8, and the mark would
    // otherwise end up in the text.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        type = typeUtf8Bom;
        text = qe::Utf8ToWide(view.substr(3));
    } else if (view.substr(0, 2) == "\xFF\xFE") {
        type = typeUtf16Le;
        text = FromUtf16(view.substr(2), false);
    } else if (view.substr(0, 2) == "\xFE\xFF") {
        // Big endian is no write form of ours, but read as 1252 it would be garbage that a save makes
        // permanent; written back it becomes little endian, with the same text.
        type = typeUtf16Le;
        text = FromUtf16(view.substr(2), true);
    } else if (qe::IsValidUtf8(view)) {
        // Plain ASCII reads the same either way; call it ANSI so that writing it back changes nothing.
        bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
        type = ascii ? typeAnsi : typeUtf8;
        text = qe::Utf8ToWide(view);
    } else {
        // Reached when some byte sequence is not UTF-8, such as a single E9 between ASCII letters,
        // which Windows-1252 reads as an accented e.
        type = typeAnsi;
        text = qe::Ansi1252ToWide(view);
    }
    if (fileType)
        *fileType = type;
    return true;
}

// Passing the type that ReadFullFile reported keeps a file's encoding. The bytes are complete in
// memory before the disk is touched.
bool CFileManager::WriteFullFile(const std::wstring& path, const std::wstring& text, int fileType)
{
    std::string bytes;
    switch (fileType) {
    case typeUtf8Bom:
        bytes = "\xEF\xBB\xBF" + WideToUtf8String(text);
        break;
    case typeUtf16Le:
        bytes = "\xFF\xFE";
        AppendUtf16Le(bytes, text);
        break;
    case typeUtf8:
        bytes = WideToUtf8String(text);
        break;
    default:
        bytes = qe::WideToAnsi1252(text);
        break;
    }
    return WriteBytesAtomically(path, bytes);
}

bool CFileManager::IsWritableDir(const std::wstring& folder)
{
    std::error_code ec;
    fs::path p = Native(folder);
    // Creating an entry in a folder takes both write and search permission on it.
    return fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

bool CFileManager::IsReadOnlyFile(const std::wstring& path)
{
    fs::path p = Native(path);
    struct stat st {};
    // A missing file is not read-only; WriteBytesAtomically depends on this to create new files.
    if (::stat(p.c_str(), &st) != 0)
        return false;
    // The mode bits count too: a privileged user may write anything, yet a file marked read-only is one.
    return ::access(p.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

bool CFileManager::DeleteDirectory(const std::wstring& folder)
{
    std::error_code ec;
    fs::path p = Native(folder);
    fs::remove_all(p, ec);
    // Judged by what is left and not by the error of remove_all, so a folder that never existed
    // counts as deleted. symlink_status looks at the entry itself, so even a dangling link left
    // behind is noticed.
    return !fs::exists(fs::symlink_status(p, ec));
}

// A failed deletion does not end the loop: the remaining entries are still tried and the result is
// false.
bool CFileManager::EmptyDirectory(const std::wstring& folder, bool recursive, bool removeSubfolders)
{
    std::error_code ec;
    fs::path p = Native(folder);
    if (!fs::exists(p, ec))
        return true;
    if (!fs::is_directory(p, ec))
        return false;
    bool ok = true;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        const fs::path& entry = it->path();
        // is_directory follows links, hence the second test: a link to a folder goes to the else
        // branch, where the link is removed and the folder it points to stays.
        if (it->is_directory(e2) && !it->is_symlink(e2)) {
            if (!recursive)
                continue;
            if (removeSubfolders) {
                fs::remove_all(entry, e2);
                ok = ok && !e2;
            } else {
                // Empties the sub-folder but keeps it, leaving a tree of empty folders. The call
                // stands before "&& ok" so that it runs even after an earlier failure.
                ok = EmptyDirectory(Wide(entry), true, false) && ok;
            }
        } else {
            fs::remove(entry, e2);
            ok = ok && !e2;
        }
    }
    return ok && !ec;
}

int CFileManager::FindFiles(const std::wstring& folder, const std::wstring& pattern, int mode,
                            std::vector<std::wstring>* found)
{
    std::error_code ec;
    fs::path root = Native(folder);
    std::string pat = ToNativePath(pattern);
    std::vector<std::wstring> results;
    auto consider = [&](const fs::directory_entry& entry) {
        std::error_code e2;
        // is_regular_file follows links, so a link to a file counts as a file.
        if ((mode & 1) && !entry.is_regular_file(e2))
            return;
        if (Matches(pat, entry.path().filename().string()))
            results.push_back(Wide(entry.path()));
    };
    if (mode & 2) {
        // By default this iterator does not descend into linked folders, so a link back up the
        // tree cannot make the search endless.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    } else {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(results.begin(), results.end());
    if (found)
        *found = results;
    return static_cast<int>(results.size());
}

bool CFileManager::CreateDirectoryRecursive(const std::wstring& folder)
{
    std::error_code ec;
    fs::path p = Native(folder);
    fs::create_directories(p, ec);
    // create_directories returns false for a folder that already exists, so the outcome is tested
    // instead.
    return fs::is_directory(p, ec);
}

bool CFileManager::CopyDirectory(const std::wstring& src, const std::wstring& dst, bool recursive, bool failIfExists,
                                 bool createDestination)
{
    std::error_code ec;
    fs::path from = Native(src);
    fs::path to = Native(dst);
    if (!fs::is_directory(from, ec))
        return false;
    // Checked before the destination is created, as a new folder inside the source would become
    // part of what is copied. Without recursive no sub-folder is entered, so the case cannot
    // arise.
    if (recursive && IsInside(to, from))
        return false;
    if (createDestination)
        fs::create_directories(to, ec);
    if (!fs::is_directory(to, ec))
        return false;
    bool ok = true;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        fs::path target = to / it->path().filename();
        // Must come before the plain folder test, which a linked folder would pass as well. These
        // links are copied even without recursive.
        if (it->is_symlink(e2) && it->is_directory(e2)) {
            // A linked folder is copied as the link: followed, a link back up the tree ("..") would copy
            // the tree into itself level after level.
            if (fs::exists(fs::symlink_status(target, e2))) {
                // Only an existing link may be replaced, and only when overwriting is allowed; a
                // real file or folder of that name stays and makes the result false.
                if (failIfExists || !fs::is_symlink(fs::symlink_status(target, e2)) || !fs::remove(target, e2)) {
                    ok = false;
                    continue;
                }
            }
            fs::copy_symlink(it->path(), target, e2);
            ok = ok && !e2;
            continue;
        }
        if (it->is_directory(e2)) {
            // createDestination is passed as true because the matching sub-folder may not exist in
            // dst yet.
            if (recursive)
                ok = CopyDirectory(Wide(it->path()), Wide(target), true, failIfExists, true) && ok;
            continue;
        }
        auto options = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
        // copy_file follows a link to a file, so the copy holds the contents and not the link.
        if (!fs::copy_file(it->path(), target, options, e2) || e2)
            ok = false;
    }
    return ok && !ec;
}

bool CFileManager::RenameFile(const std::wstring& oldName, const std::wstring& newName)
{
    std::error_code ec;
    fs::path from = Native(oldName);
    fs::path to = Native(newName);
    // Looks at the entry itself, so a link whose target is gone can still be renamed.
    if (!fs::exists(fs::symlink_status(from, ec)))
        return false;
    // rename would silently replace an existing file. The equivalent test lets through two
    // spellings of one entry, such as "a.txt" to "A.txt" on a file system that ignores case.
    if (fs::exists(fs::symlink_status(to, ec)) && !fs::equivalent(from, to, ec))
        return false;
    fs::rename(from, to, ec);
    // A rename cannot move data to another file system, so it is copied, and the source is removed
    // only if the whole copy succeeded.
    if (ec && ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy(from, to, fs::copy_options::recursive, ec);
        if (!ec)
            fs::remove_all(from, ec);
    }
    return !ec;
}

bool CFileManager::DeleteFiles(const std::wstring& pattern)
{
    CPath p(pattern);
    std::vector<std::wstring> matches;
    std::wstring folder = p.DrivePath();
    // A pattern without a folder searches the current one. Mode 1 restricts the matches to files
    // directly in the folder.
    FindFiles(folder.empty() ? L"." : folder, p.FileName(), 1, &matches);
    bool ok = true;
    for (const auto& file : matches) {
        std::error_code ec;
        // remove stands first so that each match is tried even after a failure.
        ok = fs::remove(Native(file), ec) && !ec && ok;
    }
    return ok;
}

std::wstring CFileManager::GetTemporaryPath()
{
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    std::wstring out = ec ? L"/tmp" : Wide(p);
    // The closing slash lets callers append a name directly, as GetTemporaryFileName does.
    if (out.empty() || out.back() != L'/')
        out += L'/';
    return out;
}

std::wstring CFileManager::GetTemporaryFileName(const std::wstring& prefix)
{
    // Cleaning the prefix keeps the file in the temporary folder: "a/b" becomes "a_b". The X
    // characters that mkstemp needs are added afterwards.
    std::string name = ToNativePath(GetTemporaryPath() + MakeValidFileName(prefix.empty() ? L"qe" : prefix)) + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp creates the file along with the name, which reserves it; the caller has to delete
    // the file when done.
    int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return qe::Utf8ToWide(buffer.data());
}

std::wstring CFileManager::MakeValidFileName(const std::wstring& name, wchar_t replacement)
{
    static const std::wstring forbidden = L"\\/:*?\"<>|";
    if (name.empty())
        return std::wstring(1, replacement);
    std::wstring out = name;
    for (auto& c : out)
        if (c < 0x20 || c == 0x7F || forbidden.find(c) != std::wstring::npos)
            c = replacement;
    // Runs back from the end to the first other character: "a. ." becomes "a___" and ".." becomes
    // "__", while a leading dot as in ".x" stays.
    for (auto it = out.rbegin(); it != out.rend() && (*it == L'.' || *it == L' '); ++it)
        *it = replacement;
    return out;
}

// Drops the leading segments both paths share, then climbs with "../" and descends. For
// "/prj/dev/x.xml" and the folder "/prj/lib/a" one segment is shared, two folders remain to climb,
// and the result is "../../dev/x.xml".
std::wstring CFileManager::GetRelativeFilename(const std::wstring& path, const std::wstring& folder)
{
    CPath file(path);
    CPath base(folder, true);
    std::wstring full = file.PathName();
    if (!file.IsRooted() && file.Drive().empty())
        return KeepRelative(full);
    if (!file.IsRooted() || !base.IsRooted() || file.Root() != base.Root())
        return full;
    // One drive letter on either side is enough to compare segments without case.
    bool ignoreCase = !file.Drive().empty() || !base.Drive().empty();
    if (!EqualSegments(file.Drive(), base.Drive(), true))
        return full;

    // The file's own segments: its folders, then its file name.
    std::vector<std::wstring> target = file.Folders();
    if (!file.FileName().empty())
        target.push_back(file.FileName());
    const auto& from = base.Folders();
    std::size_t common = 0;
    while (common < from.size() && common < target.size() && EqualSegments(from[common], target[common], ignoreCase))
        ++common;
    // The first two segments after "//" are server and share. "//srv/a/x" against "//srv/b" shares
    // only one, and "../" cannot lead from one share to another.
    if (file.Root() == L"//" && common < 2 && !(target.empty() && from.empty()))
        return full; // different server or share: no relative form

    std::wstring out;
    for (std::size_t i = common; i < from.size(); ++i)
        out += L"../";
    for (std::size_t i = common; i < target.size(); ++i) {
        out += target[i];
        // The file name gets no slash, but a path that names a folder keeps its final one:
        // "/prj/dev/" relative to "/prj" is "dev/".
        if (i + 1 < target.size() || (file.FileName().empty()))
            out += L'/';
    }
    // Path and folder are the same; an empty result would not name anything.
    if (out.empty())
        out = L".";
    return KeepRelative(out);
}

std::wstring CFileManager::GetFullFilename(const std::wstring& path, const std::wstring& folder)
{
    CPath p(path);
    if (p.IsRooted() || !p.Drive().empty() || folder.empty())
        return p.PathName();
    // The path is appended as it stands, so the folder's PathName has to end in a separator. The
    // outer CPath folds the "..": "/prj/lib/" and "../dev/x.xml" give "/prj/dev/x.xml".
    return CPath(CPath(folder, true).PathName() + path).PathName();
}

std::wstring CFileManager::GetCanonicalFilename(const std::wstring& path)
{
    std::wstring slashes = path;
    for (wchar_t& c : slashes)
        if (c == L'\\')
            c = L'/';
    std::error_code ec;
    // Made absolute first, because weakly_canonical may leave a relative path relative when its
    // beginning does not exist.
    const std::filesystem::path absolute = std::filesystem::absolute(qe::PathFromWide(slashes), ec);
    if (ec)
        return slashes;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    // If resolving fails, as with links that form a loop, "." and ".." are folded by text alone,
    // without following links.
    return qe::WideFromUtf8((ec ? absolute.lexically_normal() : canonical).string());
}
