/*
 * Reads, extracts and writes ZIP archives through libzip, and has a second writer that lays out
 * the format itself. Entries of an open archive are read one at a time, or added as sources held
 * in memory; additions reach the disk only when Close runs without afterException.
 * CZipPreparedFile compresses a file apart from any archive, in one stream or in blocks on helper
 * threads, and the result then moves into an open archive (AddPrepared) or goes out with others in
 * one pass (WritePrepared). Most operations return false and leave a text, while Open, ReadFile
 * and Close throw CZipException.
 */
#include "QeArchive/ZipArchive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/System.h"
#include "QeBase/Utf8.h"
#include "QeLogging/AltTrace.h"

namespace fs = std::filesystem;

namespace {

// A null pointer counts as an empty text, so a name or message from a C call can be passed on
// unchecked.
std::wstring Wide(const char* utf8)
{
    return qe::Utf8ToWide(utf8 ? utf8 : "");
}

std::wstring ZipErrorText(zip_error_t* error)
{
    return Wide(zip_error_strerror(error));
}

// For a bare code, as zip_open reports it. The message may belong to the zip_error_t, so it is
// converted to a wide string before zip_error_fini releases it.
std::wstring ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::wstring text = ZipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// Folds libzip's many codes into the few causes a caller can act on. Methods libzip cannot handle
// count as a bad file, and a missing password counts the same as a wrong one. A code not listed,
// such as ZIP_ER_READ, becomes generic, which is why Close treats that one by itself.
CZipException::ErrorCode CauseOf(int zipError)
{
    switch (zipError) {
    case ZIP_ER_NOENT:
        return CZipException::notFound;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return CZipException::badZipFile;
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
        return CZipException::badPassword;
    case ZIP_ER_CRC:
        return CZipException::badCrc;
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
        return CZipException::writeError;
    default:
        return CZipException::generic;
    }
}

// The entry name as a path below the extraction folder; empty when it would leave the folder.
fs::path SafeRelativePath(std::string name, bool keepFolders)
{
    // Backslashes are turned first, so that the tests below see one kind of separator: "..\x" is
    // refused just like "../x".
    std::replace(name.begin(), name.end(), '\\', '/');
    // An absolute name or one with a drive ("/etc/x", "C:x") is refused outright, because
    // appending an absolute path to the folder with operator/ would replace the folder.
    if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
        return {};
    fs::path out;
    size_t start = 0;
    // The bound is inclusive because a trailing slash leaves start equal to the size; that last,
    // empty part is skipped below. "a//./b" gives a/b, or just b without folders, while "a/../b"
    // is refused even though it would stay inside.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return {};
        // Without keepFolders each part replaces the one before it, so the last real part remains.
        // The ".." test above still runs over every part, whether or not the folders are kept.
        if (!part.empty() && part != ".")
            out = keepFolders ? out / part : fs::path(part);
        start = end + 1;
    }
    return out;
}

// Whether any existing part of the way from the folder to the target is a symbolic link, which could lead
// the write elsewhere.
bool PassesSymlink(const fs::path& folder, const fs::path& relative)
{
    fs::path at = folder;
    std::error_code ec;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        // The last part is not tested. For a file, ExtractToPath renames a finished temporary over
        // it, and rename replaces a link instead of following it.
        if (std::next(it) == relative.end())
            break;
        at /= *it;
        // symlink_status looks at the link itself, not at what it points to. A part that does not
        // exist yet is no link, so folders still to be created pass.
        if (fs::is_symlink(fs::symlink_status(at, ec)))
            return true;
    }
    return false;
}

// Entry name for a file added with its path: the path without root or drive, '/' separated.
std::wstring StoredPath(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', L'/');
    // Only a letter followed by a colon is taken for a drive: "C:\a\b" becomes "a/b". Leading
    // slashes go next, so "/a/b/" becomes "a/b/", with its trailing slash kept.
    if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]))
        path.erase(0, 2);
    const size_t first = path.find_first_not_of(L'/');
    return first == std::wstring::npos ? std::wstring() : path.substr(first);
}

// Entry name for a file added from disk: its path without root (fullPath), or its file name.
std::wstring EntryName(const std::wstring& path, bool fullPath)
{
    if (fullPath)
        return StoredPath(path);
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'\\', L'/');
    // Trailing slashes go first, so that "/a/b/" yields "b" and not an empty name. A path of
    // slashes only still ends up empty, which the callers check for.
    while (!p.empty() && p.back() == L'/')
        p.pop_back();
    return p.substr(p.find_last_of(L'/') == std::wstring::npos ? 0 : p.find_last_of(L'/') + 1);
}

// The zlib level libzip deflates an entry at for the level the caller names: its default (-1, and any level out
// of range) is the best compression.
int DeflateLevel(int level)
{
    // Level 0 also lands on the best compression here. Storing is decided by the callers, which
    // test for level 0 themselves before the deflate level matters.
    return level >= 1 && level <= 9 ? level : Z_BEST_COMPRESSION;
}

// An entry's bytes as a libzip source, which owns them until libzip frees it: the file's bytes as they are (libzip
// computes the checksum and compresses them when the archive is written), or a prepared file's deflated bytes, as
// libzip's own deflate layer would hand them on, with the size, checksum and header flags it would report.
// Dated as the entry: the encryption header's check byte is taken from the source's time, and a reader (Info-ZIP,
// libzip) compares it with the entry's time, so that any other time makes the right password look wrong.
class EntrySource {
public:
    // The new object belongs to libzip once the source exists and is deleted through
    // ZIP_SOURCE_FREE. If the source cannot be made, that command will not come, so it is deleted
    // here; the caller's bytes have been moved in and are gone either way.
    static zip_source_t* Create(std::vector<uint8_t>&& data, bool deflated, uint64_t size, uint32_t crc, int level,
                                std::time_t time, zip_error_t* error)
    {
        auto* self = new EntrySource(std::move(data), deflated, size, crc, level, time);
        zip_source_t* source = zip_source_function_create(&EntrySource::Call, self, error);
        if (!source)
            delete self;
        return source;
    }

private:
    EntrySource(std::vector<uint8_t>&& data, bool deflated, uint64_t size, uint32_t crc, int level, std::time_t time)
        : m_data(std::move(data)), m_deflated(deflated), m_size(size), m_crc(crc), m_level(level), m_time(time)
    {
        zip_error_init(&m_error);
    }
    ~EntrySource() { zip_error_fini(&m_error); }

    // libzip drives the source through this one callback: it asks for STAT and the attributes,
    // then opens, reads until 0 bytes come back, and closes. On failure the reason is stored in
    // m_error and -1 returned, and libzip fetches the reason with ZIP_SOURCE_ERROR.
    static zip_int64_t Call(void* context, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<EntrySource*>(context);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Every open starts from the first byte again, so the source can be read through more
            // than once.
            self->m_read = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // m_read does not pass the size of m_data, so the difference cannot wrap. At the end n
            // is 0, which tells libzip that the data is over; the guard below then keeps memcpy
            // from being called with an empty vector's pointer.
            const std::size_t n = std::size_t(std::min<zip_uint64_t>(length, self->m_data.size() - self->m_read));
            if (n > 0)
                std::memcpy(data, self->m_data.data() + self->m_read, n);
            self->m_read += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&self->m_error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->mtime = self->m_time;
            // For deflated bytes the plain size has to come from the preparation, since m_data
            // holds only the compressed form. For stored bytes both sizes are the same.
            st->size = self->m_deflated ? self->m_size : self->m_data.size();
            st->comp_size = self->m_data.size();
            st->comp_method = self->m_deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
            st->encryption_method = ZIP_EM_NONE;
            st->crc = self->m_crc;
            // The checksum is declared valid only for deflated data. For plain bytes m_crc is just
            // the 0 that AddBuffer passes, and libzip works out the real one while it writes.
            st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                        ZIP_STAT_ENCRYPTION_METHOD | (self->m_deflated ? ZIP_STAT_CRC : 0);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            if (length < sizeof(zip_file_attributes_t)) {
                zip_error_set(&self->m_error, ZIP_ER_INVAL, 0);
                return -1;
            }
            // Deflated, as libzip's deflate layer: version 2.0, and the level's speed bits (1-2 fastest, 8-9 best).
            auto* attributes = static_cast<zip_file_attributes_t*>(data);
            if (self->m_deflated) {
                attributes->valid |=
                    ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
                attributes->version_needed = 20;
                attributes->general_purpose_bit_mask = kGeneralPurposeBitsOfSource;
                // Two header bits hint at the compression effort: 4 for levels 1 and 2, 2 for
                // levels 8 and 9, and 0 between. The level has been through DeflateLevel, so the
                // default of -1 arrives here as 9 and gives 2.
                attributes->general_purpose_bit_flags = self->m_level <= 2 ? 4 : self->m_level >= 8 ? 2 : 0;
            }
            return sizeof(zip_file_attributes_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->m_error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // libzip calls only what is announced here, so a command added to the switch has to be
            // added to this list too. The -1 ends the argument list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                                  -1);
        default:
            zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // The header bits a source may set (libzip's own list).
    static constexpr zip_uint16_t kGeneralPurposeBitsOfSource = 0x0836;

    // The entry's bytes as they go into the archive: deflated if m_deflated is set, else plain.
    // m_size and m_crc describe the plain bytes and are used only in the deflated case.
    std::vector<uint8_t> m_data;
    bool m_deflated;
    uint64_t m_size;
    uint32_t m_crc;
    int m_level;
    std::time_t m_time;
    std::size_t m_read = 0;
    zip_error_t m_error;
};

std::string Native(const std::wstring& path)
{
    return CFileManager::ToNativePath(path);
}

// An archive without entries: libzip writes none at all, but an archive the caller created must exist.
constexpr unsigned char kEmptyArchive[22] = {0x50, 0x4B, 0x05, 0x06};

} // namespace

// what() carries the path and the text together as UTF-8, while the wide text is kept apart, so
// that callers can put it into messages of their own without the path.
CZipException::CZipException(ErrorCode cause, const std::wstring& archivePath, const std::wstring& text)
    : std::runtime_error(WideToUtf8String(archivePath + L": " + text)), m_cause(cause), m_path(archivePath),
      m_text(text)
{}

// A destructor must not throw, so it takes the one way through Close that abandons the changes.
// Whoever wants additions on disk has to call Close before the object goes.
CZipArchive::~CZipArchive()
{
    Close(afterException);
}

// Returns false so that a caller can record, trace and leave in one statement. Open clears the
// recorded text again.
bool CZipArchive::Fail(const std::wstring& text)
{
    m_lastError = text;
    AltTraceInN(0x200, L"ZIP %ls: %ls", m_path.c_str(), text.c_str());
    return false;
}

// The members are set only after zip_open has succeeded, so a failed Open leaves the object closed
// and it can be tried again.
void CZipArchive::Open(const std::wstring& path, int mode, int /*volumeSize*/)
{
    if (m_zip)
        throw CZipException(CZipException::badState, m_path, L"the archive is already open");
    int flags = 0;
    switch (mode) {
    case zipOpen:
        break;
    case zipOpenReadOnly:
        flags = ZIP_RDONLY;
        break;
    case zipCreate:
        flags = ZIP_CREATE | ZIP_TRUNCATE;
        break;
    default:
        throw CZipException(CZipException::badState, path, fmt::sprintf(L"unknown open mode %d", mode));
    }
    const std::string native = Native(path);
    if (mode == zipCreate) {
        // Fail now, not at Close, when the folder cannot take the archive.
        const fs::path folder = fs::path(native).parent_path();
        // An archive named without a folder has an empty parent path, which stands for the current
        // directory.
        if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
            throw CZipException(CZipException::writeError, path,
                                fmt::sprintf(L"cannot create the archive: %ls", Wide(std::strerror(errno))));
    }
    if (mode != zipCreate) {
        // A device or FIFO in the archive's place is no archive (and reading it might never end).
        struct stat st {};
        // When stat itself fails, as for a path that does not exist, nothing is thrown here;
        // zip_open then reports the proper cause, such as notFound.
        if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw CZipException(CZipException::badZipFile, path, L"no regular file");
    }
    int error = 0;
    zip_t* z = zip_open(native.c_str(), flags, &error);
    if (!z)
        throw CZipException(CauseOf(error), path, ZipErrorText(error));
    m_zip = z;
    m_mode = mode;
    m_path = path;
    m_lastError.clear();
    // A password set before Open was only stored and takes effect now. It serves as the default
    // for reading; AddSource sets the encryption of new entries one by one.
    if (!m_password.empty())
        zip_set_default_password(m_zip, WideToUtf8String(m_password).c_str());
}

// The password counts from the moment it is set: each entry added later is encrypted with the one
// current at that time, so entries of one archive can differ. An empty text removes the default
// again.
bool CZipArchive::SetPassword(const std::wstring& password)
{
    if (m_newOpen || m_readEntry)
        return Fail(L"the password cannot change while an entry is open");
    m_password = password;
    if (m_zip)
        zip_set_default_password(m_zip, password.empty() ? nullptr : WideToUtf8String(password).c_str());
    return true;
}

int CZipArchive::GetCount() const
{
    // Flag 0 counts the archive in its present state, with entries added since Open that are not
    // on disk yet.
    return m_zip ? int(zip_get_num_entries(m_zip, 0)) : 0;
}

bool CZipArchive::GetFileInfo(CZipFileHeader& header, int index) const
{
    if (!m_zip || index < 0 || index >= GetCount())
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in st.valid which fields it could fill. The others must not be read as facts,
    // so each is replaced below by a neutral value: an empty name or 0.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return false;
    header.m_name = (st.valid & ZIP_STAT_NAME) ? Wide(st.name) : std::wstring();
    header.m_uncompressedSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    header.m_compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    header.m_crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    header.m_time = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    header.m_encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    header.m_method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
    return true;
}

// Returns the index, or -1 when no entry has the name or no archive is open, so an index of 0 is a
// hit.
int CZipArchive::FindFile(const std::wstring& name, bool caseSensitive) const
{
    if (!m_zip)
        return -1;
    const zip_int64_t i = zip_name_locate(m_zip, WideToUtf8String(name).c_str(), caseSensitive ? 0 : ZIP_FL_NOCASE);
    return i < 0 ? -1 : int(i);
}

// Only one entry can be open at a time, whether for reading or as a new one. Success must be
// paired with CloseFile, since CanWrite, SetPassword and the next OpenFile refuse while
// m_readEntry is set.
bool CZipArchive::OpenFile(int index)
{
    if (!m_zip || m_readEntry || m_newOpen)
        return Fail(L"no archive open, or an entry is open already");
    CZipFileHeader header;
    if (!GetFileInfo(header, index))
        return Fail(fmt::sprintf(L"no entry %d", index));
    // Methods this build cannot decode are refused before the entry is opened: libzip loses memory when
    // opening fails on them.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return Fail(fmt::sprintf(L"no entry %d", index));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0))
        return Fail(fmt::sprintf(L"entry %d: encryption method %d is not supported", index, int(st.encryption_method)));
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
        return Fail(fmt::sprintf(L"entry %d: compression method %d is not supported", index, int(st.comp_method)));
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f)
        return Fail(fmt::sprintf(L"entry %d: %ls", index, ZipErrorText(zip_get_error(m_zip))));
    m_readEntry = f;
    // The size the header claims, not a measured one. ReadFile uses it to know when the end is
    // due, and the whole-entry readers compare it with what really came.
    m_readSize = header.GetUncomprSize();
    m_readDone = 0;
    return true;
}

// Fills the buffer as far as the data goes, so a result below size means that the entry has ended
// and 0 means that nothing was left. Damage, a wrong password or a read error throws; the entry
// then stays open, and the caller still has to call CloseFile.
unsigned CZipArchive::ReadFile(void* buffer, unsigned size)
{
    if (!m_readEntry)
        throw CZipException(CZipException::badState, m_path, L"no entry open for reading");
    auto raise = [this]() {
        zip_error_t* error = zip_file_get_error(m_readEntry);
        throw CZipException(CauseOf(zip_error_code_zip(error)), m_path, ZipErrorText(error));
    };
    unsigned done = 0;
    while (done < size) {
        // zip_fread may return less than was asked for, so it is called until the buffer is full
        // or 0 marks the end.
        const zip_int64_t n = zip_fread(m_readEntry, static_cast<char*>(buffer) + done, size - done);
        if (n < 0)
            raise();
        if (n == 0)
            break;
        done += unsigned(n);
    }
    m_readDone += done;
    // The checksum is tested when the data ends: ask once more before handing over the last bytes.
    if (done > 0 && m_readDone >= m_readSize) {
        char probe;
        if (zip_fread(m_readEntry, &probe, 1) < 0)
            raise();
    }
    return done;
}

bool CZipArchive::CloseFile()
{
    if (!m_readEntry)
        return false;
    const bool ok = zip_fclose(m_readEntry) == 0;
    m_readEntry = nullptr;
    return ok;
}

// The caller's vector is replaced only on full success; on failure it keeps its old contents. The
// entry is closed on every way out.
bool CZipArchive::ReadWholeFile(int index, std::vector<uint8_t>& data, uint64_t maxBytes)
{
    if (!OpenFile(index))
        return false;
    if (m_readSize > maxBytes) {
        CloseFile();
        return Fail(fmt::sprintf(L"entry %d is larger than %llu bytes", index, (unsigned long long)maxBytes));
    }
    // Grown as the data comes: a damaged or crafted header that claims gigabytes costs nothing until the
    // bytes are really there.
    std::vector<uint8_t> out;
    try {
        // At most 16 MiB are reserved on the strength of the header alone. An entry claiming 3 GiB
        // starts with 16 MiB and grows only as data arrives.
        out.reserve(static_cast<size_t>(std::min<uint64_t>(m_readSize, 1u << 24)));
        std::vector<uint8_t> chunk(65536);
        while (const unsigned n = ReadFile(chunk.data(), unsigned(chunk.size()))) {
            // Data beyond what the header claims is damage; the claim itself is within the limit.
            if (out.size() + n > m_readSize) {
                CloseFile();
                return Fail(fmt::sprintf(L"entry %d is not as long as its header says", index));
            }
            out.insert(out.end(), chunk.begin(), chunk.begin() + n);
        }
    } catch (const CZipException& e) {
        CloseFile();
        return Fail(fmt::sprintf(L"entry %d: %ls", index, e.GetErrorDescription()));
    } catch (const std::bad_alloc&) {
        CloseFile();
        return Fail(fmt::sprintf(L"entry %d is too large to read into memory", index));
    }
    CloseFile();
    // The loop has caught data that runs too long; this catches data that ends too early.
    if (out.size() != m_readSize)
        return Fail(fmt::sprintf(L"entry %d is not as long as its header says", index));
    data = std::move(out);
    return true;
}

// Resolves the name to a path below the folder, refuses names that lead out of it or through a
// link, creates the folders and leaves the writing to ExtractToPath.
bool CZipArchive::ExtractFile(int index, const std::wstring& folder, bool fullPath, const wchar_t* newName,
                              ZipActionCallback callback, void* context, unsigned bufferSize)
{
    CZipFileHeader header;
    if (!GetFileInfo(header, index))
        return Fail(fmt::sprintf(L"no entry %d", index));
    const std::wstring name = newName ? std::wstring(newName) : header.GetFileName();
    // A name given by the caller keeps its folders even without fullPath, and it passes the same
    // checks as a name from the archive.
    const fs::path relative = SafeRelativePath(WideToUtf8String(name), fullPath || newName);
    if (relative.empty())
        return Fail(fmt::sprintf(L"entry name \"%ls\" would leave the folder; not extracted", name));
    // The links are looked for before any folder is created, as create_directories would follow
    // one and make folders at the other end.
    const fs::path root = Native(folder);
    if (PassesSymlink(root, relative))
        return Fail(fmt::sprintf(L"\"%ls\" leads through a symbolic link; not extracted", name));
    const fs::path target = root / relative;
    std::error_code ec;
    // A directory entry has no data to write, so creating the folder is all there is to do. If the
    // caller gave a new name, the entry is written as a file instead.
    if (header.IsDirectory() && !newName) {
        fs::create_directories(target, ec);
        return ec ? Fail(Wide(ec.message().c_str())) : true;
    }
    // create_directories does not report an error for folders that are there already, so ec stays
    // clear in the usual case.
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec);
    if (ec)
        return Fail(fmt::sprintf(L"cannot create the folder for \"%ls\": %ls", name, Wide(ec.message().c_str())));
    return ExtractToPath(index, target.string(), callback, context, bufferSize);
}

bool CZipArchive::ExtractFileTo(int index, const std::wstring& destination)
{
    return ExtractToPath(index, Native(destination), nullptr, nullptr, 65536);
}

// Writes the entry to a temporary file beside the target and renames it only when everything came
// through, so an existing target keeps its old contents if extraction fails or is cancelled. An
// empty entry yields an empty file, without a call to the callback.
bool CZipArchive::ExtractToPath(int index, const std::string& target, ZipActionCallback callback, void* context,
                                unsigned bufferSize)
{
    static std::atomic<unsigned> counter{0};
    if (!OpenFile(index))
        return false;
    // The process id and a counter shared by all archives keep parallel extractions apart: "a.txt"
    // is first written as something like "a.txt.~4242_0.part". Lying in the same folder, the
    // temporary can be renamed without copying.
    const std::string temp = target + fmt::format(".~{}_{}.part", ::getpid(), counter++);
    // O_EXCL makes open fail if the name exists, even as a link, so nothing already there is
    // written to or followed.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        CloseFile();
        return Fail(fmt::sprintf(L"cannot write \"%ls\": %ls", Wide(target.c_str()), Wide(std::strerror(errno))));
    }
    std::vector<char> buffer(std::max(bufferSize, 4096u));
    const uint64_t total = m_readSize;
    uint64_t done = 0;
    // Holds the first thing that went wrong. Each later step runs only while it is empty, and any
    // text in it leads to the temporary being removed.
    std::wstring failure;
    try {
        for (;;) {
            const unsigned n = ReadFile(buffer.data(), unsigned(buffer.size()));
            if (n == 0)
                break;
            if (::write(fd, buffer.data(), n) != ssize_t(n)) {
                failure = fmt::sprintf(L"cannot write \"%ls\": %ls", Wide(target.c_str()), Wide(std::strerror(errno)));
                break;
            }
            done += n;
            // A callback that returns false cancels, and it is asked after each chunk, including
            // the last one.
            if (callback && !callback(done, total, context)) {
                failure = L"cancelled";
                break;
            }
        }
    } catch (const CZipException& e) {
        // Caught here rather than passed on, because the descriptor and the temporary file still
        // have to be dealt with below.
        failure = fmt::sprintf(L"entry %d: %ls", index, e.GetErrorDescription());
    }
    CloseFile();
    // Closed before the rename, since an error in writing may show only at close; a target that is
    // in place is then complete as far as the system reported.
    if (::close(fd) != 0 && failure.empty())
        failure = Wide(std::strerror(errno));
    if (failure.empty() && done != total)
        failure = fmt::sprintf(L"entry %d is not as long as its header says", index);
    if (failure.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        failure = fmt::sprintf(L"cannot write \"%ls\": %ls", Wide(target.c_str()), Wide(std::strerror(errno)));
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return Fail(failure);
    }
    return true;
}

// The gate in front of every operation that adds an entry: it demands an open, writable archive
// with no entry in progress.
bool CZipArchive::CanWrite()
{
    if (!m_zip)
        return Fail(L"no archive open");
    if (m_mode == zipOpenReadOnly)
        return Fail(L"the archive is open read-only");
    if (m_newOpen || m_readEntry)
        return Fail(L"an entry is open");
    return true;
}

// Starts an entry whose bytes come through WriteNewFile. Nothing reaches libzip before
// CloseNewFile; until then header, level and bytes are only kept in the object.
bool CZipArchive::OpenNewFile(CZipFileHeader& header, int level)
{
    if (!CanWrite())
        return false;
    if (header.GetFileName().empty())
        return Fail(L"an entry needs a name");
    m_newHeader = header;
    // A time of 0 means that none was given, and the present time takes its place.
    if (m_newHeader.GetTime() == 0)
        m_newHeader.SetTime(std::time(nullptr));
    m_newLevel = level;
    m_newData.clear();
    m_newOpen = true;
    return true;
}

bool CZipArchive::WriteNewFile(const void* data, unsigned size)
{
    if (!m_newOpen)
        return Fail(L"no new entry open");
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_newData.insert(m_newData.end(), bytes, bytes + size);
    return true;
}

bool CZipArchive::CloseNewFile(bool afterException)
{
    if (!m_newOpen)
        return false;
    // The flag and the buffer are cleared before anything can fail, so the archive is ready for
    // another entry even when adding this one goes wrong. After an exception the bytes are simply
    // dropped, and that counts as success.
    m_newOpen = false;
    std::vector<uint8_t> data;
    data.swap(m_newData);
    if (afterException)
        return true;
    return AddBuffer(m_newHeader.GetFileName(), std::move(data), m_newLevel, m_newHeader.GetTime());
}

// Takes plain bytes, which libzip compresses when the archive is written. A name that is already
// there is refused here, not replaced; the comparison is case-sensitive.
bool CZipArchive::AddBuffer(const std::wstring& entryName, std::vector<uint8_t>&& data, int level, std::time_t time)
{
    const std::string name = WideToUtf8String(entryName);
    if (zip_name_locate(m_zip, name.c_str(), 0) >= 0)
        return Fail(fmt::sprintf(L"an entry \"%ls\" exists already", entryName));
    return AddSource(name, std::move(data), false, 0, 0, level, time);
}

// Wraps the bytes in a source, adds them under the name and then sets method, encryption and time.
// Names are not compared here, so callers look for duplicates first.
bool CZipArchive::AddSource(const std::string& name, std::vector<uint8_t>&& data, bool deflated, uint64_t size,
                            uint32_t crc, int level, std::time_t time)
{
    // The archive keeps the bytes (not a copy) until it is written or abandoned.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        EntrySource::Create(std::move(data), deflated, size, crc, DeflateLevel(level), time, &error);
    const std::wstring text = source ? std::wstring() : ZipErrorText(&error);
    zip_error_fini(&error);
    if (!source)
        return Fail(text);
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A failed zip_file_add leaves the source with the caller, so it is freed here, and the
        // bytes with it. After a successful add the archive owns the source, and freeing it as
        // well would release it twice.
        zip_source_free(source);
        return Fail(ZipErrorText(zip_get_error(m_zip)));
    }
    // A prepared source already reports deflate, so asking for deflate here lets libzip take its
    // bytes as they are. Out-of-range levels are passed as 0, which in libzip means the method's
    // default.
    const bool ok = (level == 0 ? zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_STORE, 0)
                                : zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                                           zip_uint32_t(level < 0 || level > 9 ? 0 : level))) == 0 &&
                    (m_password.empty() || zip_file_set_encryption(m_zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                                                   WideToUtf8String(m_password).c_str()) == 0) &&
                    zip_file_set_mtime(m_zip, zip_uint64_t(index), time, 0) == 0;
    if (!ok) {
        const std::wstring text = ZipErrorText(zip_get_error(m_zip));
        // An entry that could not be set up in full must not stay, or Close would write it without
        // its encryption or time. The message is taken first, since it describes the step that
        // failed.
        zip_delete(m_zip, zip_uint64_t(index));
        return Fail(text);
    }
    return true;
}

// Uses the prepared file up: once the archive can be written, m_prepared is cleared, and a second
// call fails even if this one did too. Before that point a refusal leaves the file intact, so it
// can be offered again.
bool CZipArchive::AddPrepared(CZipPreparedFile&& file)
{
    if (!file.m_prepared)
        return Fail(L"the file was not prepared");
    if (!CanWrite())
        return false;
    file.m_prepared = false;
    // Level 0 left the plain bytes in m_data, so they go the ordinary way and libzip computes
    // their checksum again.
    if (file.m_level == 0)
        return AddBuffer(file.m_name, std::move(file.m_data), 0, file.m_time);
    const std::string name = WideToUtf8String(file.m_name);
    if (zip_name_locate(m_zip, name.c_str(), 0) >= 0)
        return Fail(fmt::sprintf(L"an entry \"%ls\" exists already", file.m_name));
    return AddSource(name, std::move(file.m_data), true, file.m_size, file.m_crc, file.m_level, file.m_time);
}

// The deflate stream of a file being prepared: the one libzip's deflate layer makes (raw deflate, the largest window
// and memory level, the default strategy); zlib's output does not depend on how the input is cut.
struct CZipPreparedFile::Deflater {
    // zlib's state points back to its z_stream, so the struct must not change its address. It
    // lives on the heap behind a pointer, and moving a CZipPreparedFile moves only that pointer.
    z_stream stream{};
    // Set once deflateInit2 has succeeded, so that deflateEnd is called only on a stream that was
    // started.
    bool started = false;
    std::unique_ptr<uint8_t[]> out;
    static constexpr std::size_t kOut = 1 << 18;
    ~Deflater()
    {
        if (started)
            deflateEnd(&stream);
    }
};

namespace {
// One block of an entry compressed in blocks: a raw deflate stream of its own that starts with the window the bytes
// before it leave (up to 32 KiB of them) and ends on a byte (a sync flush), or, the last block, ends the stream. Laid
// end to end the blocks are one deflate stream. False when zlib refuses.
bool CompressBlock(std::string_view window, std::string_view block, bool last, int level, std::vector<uint8_t>& out)
{
    z_stream stream{};
    // Negative window bits ask for raw deflate without zlib's header and trailer, which is what a
    // ZIP entry holds and what allows blocks to be joined end to end.
    if (deflateInit2(&stream, DeflateLevel(level), Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    // The dictionary lets matches reach back into the previous block, as they would in one
    // continuous stream. It must be the exact plain bytes before this block, because a reader has
    // those in its window at this point.
    bool ok = window.empty() ||
              deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(window.data()), uInt(window.size())) == Z_OK;
    // A sync flush adds an empty stored block (five bytes) to what the bound allows for the end of a stream.
    out.resize(deflateBound(&stream, uLong(block.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = uInt(block.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = ok ? deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    // The buffer is sized for a single call, so anything else is a failure. Room must be left
    // over: with a sync flush, a full output buffer can mean that part of the flush is still
    // pending.
    ok = (last ? result == Z_STREAM_END : result == Z_OK) && stream.avail_in == 0 && stream.avail_out > 0;
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return ok;
}
} // namespace

// The blocks of an entry compressed in blocks (BeginInBlocks): the bytes taken fill a block; a full block is handed
// to the helper threads once a byte beyond it comes (until then it may be the last), with the window before it. At
// most twice as many blocks as helpers wait or are compressed, so that a writer faster than the compression waits
// instead of holding the whole file.
struct CZipPreparedFile::Blocks {
    struct Job {
        std::size_t index = 0;
        std::string window;
        std::string bytes;
        bool last = false;
    };
    // How the threads share this: current, window and handed belong to the thread that appends and
    // are used without the lock. jobs, busy, outputs, failed and ending are guarded by mutex as
    // long as helpers run.
    int level = -1;
    // The most blocks that may wait or be in work at once, twice the helpers: 4 helpers give 8.
    std::size_t limit = 2;
    std::string current; // the block being filled
    std::string window;  // the bytes before it, up to 32 KiB
    std::size_t handed = 0;
    std::mutex mutex;
    std::condition_variable ready; // a job waits, or the end
    std::condition_variable space; // a job was done
    std::deque<Job> jobs;
    std::size_t busy = 0;
    // One slot per block, by index. Helpers finish in any order, and the slots bring the results
    // back into the order of the file.
    std::vector<std::vector<uint8_t>> outputs;
    bool failed = false;
    bool ending = false;
    std::vector<std::thread> helpers;

    unsigned threads = 0; // 0: as many as the processors this program may run on
    bool started = false;

    Blocks(int deflateLevel, unsigned threadCount) : level(deflateLevel), threads(threadCount) {}
    // The helpers, when a second block shows that there is more than one: a file of one block is compressed by the
    // thread that ends it.
    void StartHelpers()
    {
        started = true;
        const unsigned count = std::max(1u, threads != 0 ? threads : unsigned(CSystem::UsableProcessors()));
        limit = 2 * std::size_t(count);
        for (unsigned i = 0; i < count; ++i) {
            // When the system gives no more threads, the work goes on with those that started.
            // With none at all, Hand compresses each block itself.
            try {
                helpers.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~Blocks()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Helpers leave only when no job is waiting, so dropping an unfinished preparation
            // still compresses the blocks already queued. They capture this object, so they must
            // be joined before its members go.
            ending = true;
            ready.notify_all();
        }
        for (std::thread& helper : helpers)
            helper.join();
    }
    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ready.wait(lock, [this] { return !jobs.empty() || ending; });
            if (jobs.empty())
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // Counted as busy while the lock is still held. Otherwise End could find the queue
            // empty and nobody busy while this block is still being compressed.
            ++busy;
            lock.unlock();
            std::vector<uint8_t> out;
            const bool ok = CompressBlock(job.window, job.bytes, job.last, level, out);
            lock.lock();
            --busy;
            // A later block may finish first: when block 3 comes in before block 1, the list grows
            // to four slots, and the ones between stay empty until their helpers fill them.
            if (outputs.size() <= job.index)
                outputs.resize(job.index + 1);
            outputs[job.index] = std::move(out);
            failed = failed || !ok;
            space.notify_all();
        }
    }
    // Hands on the current block; without helpers it is compressed here.
    void Hand(bool last)
    {
        // Only a block that is not the last starts the helpers, so a file of a single block, or an
        // empty one, is compressed without any thread being created.
        if (!last && !started)
            StartHelpers();
        Job job{handed++, window, std::move(current), last};
        constexpr std::size_t kWindow = std::size_t(1) << MAX_WBITS;
        const std::string& bytes = job.bytes;
        // The window for the next block is the last 32 KiB of everything so far. A block at least
        // that long supplies it alone; otherwise the old window fills up: 20000 old and 20000 new
        // bytes give 40000, and the last 32768 of them stay.
        window = bytes.size() >= kWindow ? bytes.substr(bytes.size() - kWindow)
                                         : (window + bytes).substr((window + bytes).size() -
                                                                   std::min(kWindow, window.size() + bytes.size()));
        current.clear();
        if (helpers.empty()) {
            std::vector<uint8_t> out;
            failed = failed || !CompressBlock(job.window, job.bytes, job.last, level, out);
            outputs.resize(job.index + 1);
            outputs[job.index] = std::move(out);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Here a fast writer waits: with 4 helpers, a ninth block is not queued until one of the
        // eight before it is done.
        space.wait(lock, [this] { return jobs.size() + busy < limit; });
        jobs.push_back(std::move(job));
        ready.notify_one();
    }
    void Take(const uint8_t* bytes, std::size_t size)
    {
        while (size > 0) {
            // A full block goes once a byte beyond it comes.
            if (current.size() == BlockBytes)
                Hand(false);
            const std::size_t part = std::min(size, BlockBytes - current.size());
            // Hand moved the old buffer away with the job, so each block needs new room, reserved
            // once instead of growing with every append.
            if (current.capacity() < BlockBytes)
                current.reserve(BlockBytes);
            current.append(reinterpret_cast<const char*>(bytes), part);
            bytes += part;
            size -= part;
        }
    }
    // The last block, and every block's bytes in order; false when one could not be compressed.
    bool End(std::vector<uint8_t>& data)
    {
        // There is always a last block, even an empty one, because it alone carries the mark that
        // ends the deflate stream.
        Hand(true);
        std::unique_lock<std::mutex> lock(mutex);
        // All blocks have been handed over, so an empty queue with nobody busy means that every
        // output is in its slot.
        space.wait(lock, [this] { return jobs.empty() && busy == 0; });
        if (failed || outputs.size() != handed)
            return false;
        std::size_t total = 0;
        for (const std::vector<uint8_t>& out : outputs)
            total += out.size();
        // The total is known before copying, so the vector is allocated just once.
        data.reserve(total);
        for (const std::vector<uint8_t>& out : outputs)
            data.insert(data.end(), out.begin(), out.end());
        return true;
    }
    static constexpr std::size_t BlockBytes = CZipPreparedFile::BlockBytes;
};

// These are defined here because destroying or moving the owning pointers needs Deflater and
// Blocks to be complete types, and they become so only above.
CZipPreparedFile::CZipPreparedFile() = default;
CZipPreparedFile::CZipPreparedFile(CZipPreparedFile&&) noexcept = default;
CZipPreparedFile& CZipPreparedFile::operator=(CZipPreparedFile&&) noexcept = default;
CZipPreparedFile::~CZipPreparedFile() = default;

// Ends the preparation for good: compressor, helpers and collected bytes are released at once, not
// just cleared. Only a new Begin makes the object usable again. Code in Deflate must not touch its
// stream after this call, since the stream is gone.
bool CZipPreparedFile::Fail(const std::wstring& text)
{
    m_lastError = text;
    m_prepared = false;
    m_open = false;
    m_deflater.reset();
    m_blocks.reset();
    std::vector<uint8_t>().swap(m_data);
    return false;
}

// Resets everything, so an object can be used for one file after another. The order is Begin or
// BeginInBlocks, any number of Append, then Finish; the path only supplies the entry name and is
// not opened.
bool CZipPreparedFile::Begin(const std::wstring& path, int level, bool fullPath)
{
    m_prepared = false;
    m_open = false;
    m_lastError.clear();
    m_data.clear();
    m_deflater.reset();
    m_blocks.reset();
    m_name = EntryName(path, fullPath);
    m_level = level;
    m_time = 0;
    m_size = 0;
    m_crc = uint32_t(crc32(0, nullptr, 0));
    if (m_name.empty())
        return Fail(fmt::sprintf(L"\"%ls\" has no file name", path));
    if (level != 0) {
        auto deflater = std::make_unique<Deflater>();
        if (deflateInit2(&deflater->stream, DeflateLevel(level), Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return Fail(L"cannot start the compression");
        deflater->started = true;
        deflater->out.reset(new uint8_t[Deflater::kOut]);
        m_deflater = std::move(deflater);
    }
    m_open = true;
    return true;
}

bool CZipPreparedFile::BeginInBlocks(const std::wstring& path, int level, bool fullPath, unsigned threads)
{
    if (!Begin(path, level, fullPath))
        return false;
    if (level == 0)
        return true; // stored as it comes
    // Begin has set up a single stream, which the blocks replace. Take asks for m_blocks first,
    // and Finish would otherwise end a stream that received nothing.
    m_deflater.reset();
    try {
        m_blocks = std::make_unique<Blocks>(level, threads);
    } catch (const std::bad_alloc&) {
        return Fail(L"cannot start the compression");
    }
    return true;
}

// Appends to m_data whatever zlib gives out for this piece. Without end, zlib may hold bytes back
// until later input; Finish calls it with no data and end set, which runs the outer loop once and
// draws out the rest.
bool CZipPreparedFile::Deflate(const uint8_t* data, std::size_t size, bool end)
{
    z_stream& stream = m_deflater->stream;
    uint8_t* const out = m_deflater->out.get();
    // zlib counts input in uInt: a larger piece goes in parts.
    constexpr std::size_t kMaxIn = 1u << 30;
    do {
        const std::size_t part = std::min(size, kMaxIn);
        stream.next_in = const_cast<uint8_t*>(data);
        stream.avail_in = uInt(part);
        data += part;
        size -= part;
        // Only the last part of the last piece finishes the stream. A piece of 2.5 GiB would go in
        // parts of 1, 1 and 0.5 GiB, with nothing flushed between them.
        const int flush = end && size == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = out;
            stream.avail_out = uInt(Deflater::kOut);
            result = deflate(&stream, flush);
            // Only a stream error counts. A buffer error is harmless: when the output filled up
            // exactly, the inner loop calls once more and zlib has nothing left to do.
            if (result == Z_STREAM_ERROR)
                return Fail(L"compression failed");
            m_data.insert(m_data.end(), out, out + (Deflater::kOut - stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && result != Z_STREAM_END)
            return Fail(L"compression failed");
    } while (size > 0);
    return true;
}

bool CZipPreparedFile::Accepts(std::size_t size)
{
    // After a failure the first error text is kept, not overwritten by this one. A call after
    // Finish has no earlier text, so it goes through Fail and drops the prepared bytes.
    if (!m_open)
        return m_lastError.empty() ? Fail(L"the file was not begun") : false;
    // Written as a subtraction so that a huge size cannot overflow the sum. m_size grows only
    // after this test, so it stays within the limit.
    if (size > CZipArchive::MaxWholeEntryBytes - m_size)
        return Fail(fmt::sprintf(L"\"%ls\" is larger than %llu bytes", m_name,
                                 (unsigned long long)CZipArchive::MaxWholeEntryBytes));
    return true;
}

// Computes a checksum from the start value and touches no member, so it can run apart from the
// preparation. Its result is meant for the Append that takes a pieceCrc.
uint32_t CZipPreparedFile::PieceCrc(const void* data, std::size_t size)
{
    return uint32_t(crc32_z(crc32_z(0, nullptr, 0), static_cast<const uint8_t*>(data), size));
}

bool CZipPreparedFile::Append(const void* data, std::size_t size)
{
    if (!Accepts(size))
        return false;
    if (size == 0)
        return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_crc = uint32_t(crc32_z(m_crc, bytes, size));
    return Take(bytes, size);
}

bool CZipPreparedFile::Append(const void* data, std::size_t size, uint32_t pieceCrc)
{
    if (!Accepts(size))
        return false;
    if (size == 0)
        return true;
    // Joins the two checksums from the length of the piece without reading its bytes again. The
    // value must be PieceCrc of exactly these bytes; a wrong one is not noticed here and ends up
    // in the archive.
    m_crc = uint32_t(crc32_combine(m_crc, pieceCrc, z_off_t(size)));
    return Take(static_cast<const uint8_t*>(data), size);
}

// Sends the bytes one of three ways: into blocks, straight into m_data for level 0, or through the
// single stream. A compression failure inside a block shows only in Finish.
bool CZipPreparedFile::Take(const uint8_t* bytes, std::size_t size)
{
    m_size += size;
    if (m_blocks) {
        m_blocks->Take(bytes, size);
        return true;
    }
    if (!m_deflater) {
        m_data.insert(m_data.end(), bytes, bytes + size);
        return true;
    }
    return Deflate(bytes, size, false);
}

// Completes the stream and marks the file as prepared. From here on m_data holds the entry's final
// bytes, and only AddPrepared or WritePrepared should use them.
bool CZipPreparedFile::Finish(std::time_t time)
{
    if (!m_open)
        return m_lastError.empty() ? Fail(L"the file was not begun") : false;
    if (m_deflater && !Deflate(nullptr, 0, true))
        return false;
    if (m_blocks && !m_blocks->End(m_data))
        return Fail(L"compression failed");
    m_deflater.reset();
    m_blocks.reset();
    m_open = false;
    m_time = time;
    m_prepared = true;
    return true;
}

bool CZipPreparedFile::PrepareBytes(const std::wstring& path, std::string_view bytes, std::time_t time, int level,
                                    bool fullPath, unsigned threads)
{
    if (!BeginInBlocks(path, level, fullPath, threads))
        return false;
    if (bytes.size() > CZipArchive::MaxWholeEntryBytes)
        return Fail(fmt::sprintf(L"\"%ls\" is larger than %llu bytes", m_name,
                                 (unsigned long long)CZipArchive::MaxWholeEntryBytes));
    return Append(bytes.data(), bytes.size()) && Finish(time);
}

// Reads the file from disk through the single-stream way, and dates the entry by the file's own
// modification time.
bool CZipPreparedFile::Prepare(const std::wstring& path, int level, bool fullPath)
{
    if (!Begin(path, level, fullPath))
        return false;
    m_open = false; // until the file is known to be one that can be read
    // As AddNewFile: regular files within the entry limit only (a FIFO is not even opened: that could wait forever).
    const std::string native = Native(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(fmt::sprintf(L"\"%ls\" is no regular file", path));
    // The path may have changed since stat looked at it. O_NONBLOCK keeps open from waiting should
    // it lead to a FIFO by now, and fstat repeats the test on the file that is really open.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Fail(fmt::sprintf(L"cannot open \"%ls\": %ls", path, Wide(std::strerror(errno))));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(fmt::sprintf(L"\"%ls\" is no regular file", path));
    if (uint64_t(st.st_size) > CZipArchive::MaxWholeEntryBytes)
        return Fail(fmt::sprintf(L"\"%ls\" is larger than %llu bytes", path,
                                 (unsigned long long)CZipArchive::MaxWholeEntryBytes));
    m_open = true;

    // Read a chunk at a time and compressed as it comes: the file is never held whole.
    constexpr std::size_t kChunk = 1 << 20;
    const std::unique_ptr<uint8_t[]> in(new uint8_t[kChunk]);
    // A first guess of a quarter of the file plus 4 KiB when compressing; a file of 1 MiB reserves
    // 266240 bytes. The vector still grows if the data packs less well.
    m_data.reserve(std::size_t(level == 0 ? st.st_size : st.st_size / 4 + 4096));
    for (;;) {
        const ssize_t n = ::read(fd, in.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(fmt::sprintf(L"cannot read \"%ls\": %ls", path, Wide(std::strerror(errno))));
        }
        if (n == 0)
            return Finish(st.st_mtime);
        // Append checks the limit for each chunk again, so a file that grows while it is read is
        // stopped as well.
        if (!Append(in.get(), std::size_t(n)))
            return false;
    }
}

namespace {
// The traditional PKWARE encryption (APPNOTE 6.1): three keys stirred by each plain byte through the CRC-32 table.
class PkwareCipher {
public:
    explicit PkwareCipher(std::string_view password)
    {
        // Mixing the password into the keys is the whole key setup. The keys then move on with
        // each plain byte, so every entry needs a cipher object of its own.
        for (char c : password)
            Update(uint8_t(c));
    }
    uint8_t Encrypt(uint8_t plain)
    {
        const uint32_t t = (m_keys[2] | 2) & 0xFFFF;
        const uint8_t cipher = uint8_t(plain ^ uint8_t((t * (t ^ 1)) >> 8));
        Update(plain);
        return cipher;
    }
    // The keys are held in locals for the loop and stored back at the end, so a second call
    // continues where the first stopped. WritePrepared relies on this to encrypt header and data
    // as one run.
    void Encrypt(const uint8_t* plain, std::size_t size, uint8_t* out)
    {
        uint32_t k0 = m_keys[0], k1 = m_keys[1], k2 = m_keys[2];
        const uint32_t* table = Table();
        for (std::size_t i = 0; i < size; ++i) {
            // With 16 bits in t the product is at most 65535 * 65534, which still fits into 32
            // bits.
            const uint32_t t = (k2 | 2) & 0xFFFF;
            const uint8_t p = plain[i];
            out[i] = uint8_t(p ^ uint8_t((t * (t ^ 1)) >> 8));
            // The keys advance with the plain byte, not the encrypted one. These three steps must
            // stay the same as those in Update, which the password goes through.
            k0 = table[(k0 ^ p) & 0xFF] ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
            k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
        }
        m_keys[0] = k0;
        m_keys[1] = k1;
        m_keys[2] = k2;
    }

private:
    static const uint32_t* Table()
    {
        // Built on first use and shared from then on; the initialization of a local static is
        // thread-safe in C++.
        static const auto table = [] {
            std::array<uint32_t, 256> t{};
            for (uint32_t n = 0; n < 256; ++n) {
                uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        return table.data();
    }
    void Update(uint8_t c)
    {
        const uint32_t* table = Table();
        m_keys[0] = table[(m_keys[0] ^ c) & 0xFF] ^ (m_keys[0] >> 8);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF] ^ (m_keys[2] >> 8);
    }
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// A time as the DOS date and time an entry records, in local time as libzip takes it.
void DosTime(std::time_t time, uint16_t& dosDate, uint16_t& dosTime)
{
    std::tm local{};
    localtime_r(&time, &local);
    // DOS dates begin in 1980, and an earlier year would make the shifted value negative. Only the
    // year is raised; month and day stay.
    if (local.tm_year < 80)
        local.tm_year = 80;
    // Seconds are kept in steps of two. 15 March 2024, 13:45:30 gives the date (44 << 9) + (3 <<
    // 5) + 15 = 22639 and the time (13 << 11) + (45 << 5) + 15 = 28079.
    dosDate = uint16_t(((local.tm_year + 1900 - 1980) << 9) + ((local.tm_mon + 1) << 5) + local.tm_mday);
    dosTime = uint16_t((local.tm_hour << 11) + (local.tm_min << 5) + (local.tm_sec >> 1));
}

// Low byte first, as ZIP records store numbers, whatever the byte order of the machine. Put32
// builds on it: 0x06054B50 comes out as 50 4B 05 06, the bytes that also begin kEmptyArchive.
void Put16(std::string& out, uint32_t value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
} // namespace

// Writes a whole archive front to back without libzip: for each file a local header and its data,
// then the directory and the end record. Each file's bytes are released as soon as they are
// written, so the files cannot be used again afterwards, even if a later step fails.
bool CZipArchive::WritePrepared(const std::wstring& path, std::vector<CZipPreparedFile>& files,
                                const std::wstring& password, std::wstring& error)
{
    const bool encrypted = !password.empty();
    const std::string key = WideToUtf8String(password);
    // What the directory at the end repeats about each entry; it is kept apart because the
    // prepared file has already given up its bytes by then.
    struct Written {
        std::string name;
        uint16_t flags = 0, version = 0, method = 0, date = 0, time = 0;
        uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
    };
    std::vector<Written> written;
    std::FILE* out = std::fopen(Native(path).c_str(), "wb");
    if (!out) {
        error = fmt::sprintf(L"cannot create \"%ls\": %ls", path, Wide(std::strerror(errno)));
        return false;
    }
    bool ok = true;
    uint64_t offset = 0;
    // After the first failure nothing more is written, but the calls go on harmlessly, so the code
    // below needs no test after each one. ok is looked at once at the end.
    const auto write = [&](const void* bytes, std::size_t size) {
        if (ok && size > 0 && std::fwrite(bytes, 1, size, out) != size)
            ok = false;
        offset += size;
    };
    std::vector<uint8_t> cipher;
    for (CZipPreparedFile& file : files) {
        if (!file.m_prepared) {
            std::fclose(out);
            error = L"the file was not prepared";
            return false;
        }
        Written entry;
        entry.name = WideToUtf8String(file.m_name);
        const bool ascii = std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return uint8_t(c) < 0x80; });
        entry.method = file.m_level == 0 ? 0 : 8;
        // 0x0009 marks encryption and a data descriptor behind the data; 0x0800 marks a name in
        // UTF-8 and is set only when the name is not plain ASCII. An encrypted entry with an
        // umlaut in its name gets 0x0809.
        entry.flags = uint16_t((encrypted ? 0x0009 : 0) | (ascii ? 0 : 0x0800));
        entry.version = entry.method == 8 || encrypted ? 20 : 10;
        DosTime(file.m_time, entry.date, entry.time);
        entry.crc = file.m_crc;
        entry.size = uint32_t(file.m_size);
        // The 12-byte encryption header counts as part of the compressed data: 100 bytes of data
        // are recorded as 112.
        entry.compressed = uint32_t(file.m_data.size() + (encrypted ? 12 : 0));
        // Sizes and offsets have 32-bit fields here, and larger values would be cut off silently.
        // The cut values set above are not used, since ok turns the rest of the writing off.
        if (offset > 0xFFFFFFFFu || file.m_size > 0xFFFFFFFFu || file.m_data.size() + 12 > 0xFFFFFFFFu) {
            ok = false;
            break;
        }
        entry.offset = uint32_t(offset);
        std::string header;
        Put32(header, 0x04034B50);
        Put16(header, entry.version);
        Put16(header, entry.flags);
        Put16(header, entry.method);
        Put16(header, entry.time);
        Put16(header, entry.date);
        Put32(header, entry.crc);
        Put32(header, entry.compressed);
        Put32(header, entry.size);
        Put16(header, uint32_t(entry.name.size()));
        Put16(header, 0);
        header += entry.name;
        write(header.data(), header.size());
        if (encrypted) {
            // Eleven random bytes, then the check byte a reader compares: the high byte of the time, as for an entry
            // with a data descriptor.
            uint8_t head[12];
            if (::getrandom(head, 11, 0) != 11) {
                std::random_device random;
                for (int i = 0; i < 11; ++i)
                    head[i] = uint8_t(random());
            }
            // With the time 28079 (0x6DAF) from a quarter to two in the afternoon, this byte is
            // 0x6D. It must come from the same entry.time that the headers carry.
            head[11] = uint8_t(entry.time >> 8);
            PkwareCipher cipherKeys(key);
            cipher.resize(12 + file.m_data.size());
            // Header first, then data, with the same cipher: the keys for the data depend on the
            // twelve bytes before it.
            cipherKeys.Encrypt(head, 12, cipher.data());
            cipherKeys.Encrypt(file.m_data.data(), file.m_data.size(), cipher.data() + 12);
            write(cipher.data(), cipher.size());
            std::string descriptor;
            Put32(descriptor, 0x08074B50);
            Put32(descriptor, entry.crc);
            Put32(descriptor, entry.compressed);
            Put32(descriptor, entry.size);
            write(descriptor.data(), descriptor.size());
        } else {
            write(file.m_data.data(), file.m_data.size());
        }
        file.m_prepared = false;
        std::vector<uint8_t>().swap(file.m_data);
        written.push_back(std::move(entry));
    }
    const uint64_t directoryStart = offset;
    std::string directory;
    for (const Written& entry : written) {
        Put32(directory, 0x02014B50);
        Put16(directory, 0x033F); // made on Unix, by version 6.3
        Put16(directory, entry.version);
        Put16(directory, entry.flags);
        Put16(directory, entry.method);
        Put16(directory, entry.time);
        Put16(directory, entry.date);
        Put32(directory, entry.crc);
        Put32(directory, entry.compressed);
        Put32(directory, entry.size);
        Put16(directory, uint32_t(entry.name.size()));
        Put16(directory, 0); // extra field
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        // The upper half of the external attributes holds the Unix mode, here a regular file that
        // everyone may read and write, before a umask applies.
        Put32(directory, 0100666u << 16);
        Put32(directory, entry.offset);
        directory += entry.name;
    }
    write(directory.data(), directory.size());
    std::string end;
    Put32(end, 0x06054B50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, uint32_t(written.size()));
    Put16(end, uint32_t(written.size()));
    Put32(end, uint32_t(directory.size()));
    Put32(end, uint32_t(directoryStart));
    Put16(end, 0);
    write(end.data(), end.size());
    // Buffered bytes may be written only now, so a full disk can still show up at this point and
    // has to count as a failure.
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok)
        error = fmt::sprintf(L"cannot write \"%ls\"", path);
    return ok;
}

// Adds a file or an empty folder entry from disk. The contents are read into memory now, so later
// changes to the file do not affect the archive.
bool CZipArchive::AddNewFile(const std::wstring& path, int level, bool fullPath, ZipActionCallback callback,
                             void* context, unsigned long bufferSize)
{
    std::wstring name = EntryName(path, fullPath);
    if (!CanWrite())
        return false;
    const fs::path native = Native(path);
    std::error_code ec;
    if (fs::is_directory(native, ec)) {
        // With fullPath the name can still end in slashes; they are removed because zip_dir_add
        // puts the closing one on by itself.
        while (!name.empty() && name.back() == L'/')
            name.pop_back();
        if (name.empty() || zip_dir_add(m_zip, WideToUtf8String(name).c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return Fail(fmt::sprintf(L"cannot add the folder \"%ls\"", path));
        return true;
    }
    if (name.empty())
        return Fail(fmt::sprintf(L"\"%ls\" has no file name", path));
    // Entries are held in memory until the archive is written: only regular files within the entry limit.
    if (!fs::is_regular_file(native, ec))
        return Fail(fmt::sprintf(L"\"%ls\" is no regular file", path));
    if (fs::file_size(native, ec) > MaxWholeEntryBytes)
        return Fail(fmt::sprintf(L"\"%ls\" is larger than %llu bytes", path, (unsigned long long)MaxWholeEntryBytes));
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return Fail(fmt::sprintf(L"cannot open \"%ls\": %ls", path, Wide(std::strerror(errno))));
    const uint64_t total = fs::file_size(native, ec);
    std::vector<uint8_t> data;
    data.reserve(ec ? 0 : size_t(total));
    // Keeps the chunk between 512 bytes and 1 MiB, whatever the caller asks for, so a size of 0
    // still makes progress.
    const std::size_t chunk = std::clamp<unsigned long>(bufferSize, 512, 1 << 20);
    while (in) {
        // A chunk at a time, read straight behind what the entry holds so far; past the size the file had a moment
        // ago (it may have grown, or be read to its end) through a small buffer, the entry's room kept as reserved.
        const std::size_t held = data.size();
        // For a 1000-byte file and chunks of 512, the passes have room for 512 and then 488 bytes.
        // The second pass has 24 bytes of its chunk left, tries them through the small buffer and
        // so meets the end of the file.
        const std::size_t room = held < total ? std::min<std::size_t>(chunk, std::size_t(total) - held) : 0;
        data.resize(held + room);
        if (room > 0)
            in.read(reinterpret_cast<char*>(data.data() + held), std::streamsize(room));
        // Cut back to what was really read, as the file may have become shorter. gcount is used
        // only if a read took place in this pass.
        data.resize(held + (room > 0 ? std::size_t(in.gcount()) : 0));
        char more[4096];
        while (in && data.size() - held < chunk) {
            in.read(more, std::streamsize(std::min(sizeof more, chunk - (data.size() - held))));
            data.insert(data.end(), more, more + in.gcount());
        }
        if (data.size() > MaxWholeEntryBytes)
            return Fail(
                fmt::sprintf(L"\"%ls\" is larger than %llu bytes", path, (unsigned long long)MaxWholeEntryBytes));
        if (callback && !callback(data.size(), total, context))
            return Fail(L"cancelled");
    }
    // Reaching the end of the file also puts the stream into a failed state, so only bad() tells a
    // true read error from a normal end.
    if (in.bad())
        return Fail(fmt::sprintf(L"cannot read \"%ls\"", path));
    struct stat st {};
    const std::time_t time = ::stat(native.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    return AddBuffer(name, std::move(data), level, time);
}

// Stores the file under the entry name exactly as given, without deriving it from the path.
bool CZipArchive::AddNewFileAs(const std::wstring& path, const std::wstring& entryName, int level)
{
    if (!CanWrite())
        return false;
    const fs::path native = Native(path);
    std::string bytes;
    std::wstring why;
    if (!CFileManager::ReadFileBytes(path, bytes, MaxWholeEntryBytes, &why))
        return Fail(fmt::sprintf(L"cannot read \"%ls\": %ls", path, why));
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    struct stat st {};
    const std::time_t time = ::stat(native.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    return AddBuffer(entryName, std::move(data), level, time);
}

// Writes the additions, or drops them after an exception or for a read-only archive. An entry
// begun with OpenNewFile and not yet closed is dropped in both cases, so CloseNewFile has to come
// first.
void CZipArchive::Close(int mode)
{
    if (!m_zip)
        return;
    if (m_readEntry)
        CloseFile();
    m_newOpen = false;
    m_newData.clear();
    zip_t* z = m_zip;
    // Cleared before anything can throw, so the object counts as closed however this ends, and the
    // destructor does not touch the handle again.
    m_zip = nullptr;
    // The entries' bytes (their sources') go once the library is done with them, however Close ends.
    if (mode == afterException || m_mode == zipOpenReadOnly) {
        zip_discard(z);
        return;
    }
    if (zip_get_num_entries(z, 0) == 0) {
        // libzip would remove the file; the caller asked for an (empty) archive.
        zip_discard(z);
        const std::string native = Native(m_path);
        // Written beside the archive and renamed over it, so the archive's name leads either to
        // what was there before or to the complete empty archive.
        const std::string temp = native + ".~empty";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(kEmptyArchive), sizeof kEmptyArchive);
        out.close();
        if (!out || ::rename(temp.c_str(), native.c_str()) != 0) {
            ::unlink(temp.c_str());
            throw CZipException(CZipException::writeError, m_path, L"cannot write the archive");
        }
        return;
    }
    // On success zip_close has freed the handle. On failure it is still alive, so it has to be
    // discarded, but only after the message has been copied out of it.
    if (zip_close(z) != 0) {
        const zip_error_t* error = zip_get_error(z);
        const int code = zip_error_code_zip(error);
        const std::wstring text = ZipErrorText(zip_get_error(z));
        zip_discard(z);
        // A read error here arose while the new archive was being put together, so for the caller
        // it is a failure to write and not a generic one.
        throw CZipException(code == ZIP_ER_READ ? CZipException::writeError : CauseOf(code), m_path,
                            fmt::sprintf(L"cannot write the archive: %ls", text));
    }
}
