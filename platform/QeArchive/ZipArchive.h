#pragma once
// Password-protected zip archives: previous project versions, custom archives, debug-symbol packages.
//
// Entries are addressed by index in the order they were added. A password protects every entry written
// after it is set with the traditional PKWARE cipher, so Info-ZIP's "unzip -P" can check the archives;
// reading uses it for every encrypted entry. Entry names are stored as UTF-8 with '/' separators.
//
// Errors: Open and Close raise CZipException (the callers wrap archive work in one try block); every other
// operation answers false, except ReadFile, which raises on damaged data or a wrong password discovered
// while reading, so a caller never takes broken bytes for the content. Writing happens at Close: until
// then the archive file on disk is untouched, and an archive that is abandoned (Close in after-exception
// mode, or destroyed without Close) leaves it so.
//
// Extraction never writes outside the target folder: absolute names, drive letters and ".." segments are
// refused, as are existing symbolic links along the way; a file is written under a temporary name and
// renamed when its data has checked out, so a failed extraction leaves an existing file as it was.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

class CZipException : public std::runtime_error {
public:
    enum ErrorCode {
        generic = 1,
        notFound,    // the archive file does not exist
        badZipFile,  // not a zip archive, or damaged
        badPassword, // wrong or missing password
        badCrc,      // data does not check out
        writeError,  // the archive could not be written
        badState,    // an operation that the archive's mode or state does not allow
    };
    CZipException(ErrorCode cause, const std::wstring& archivePath, const std::wstring& text);
    ErrorCode GetCause() const { return m_cause; }
    const std::wstring& GetFilePath() const { return m_path; }
    const std::wstring& GetErrorDescription() const { return m_text; }

private:
    ErrorCode m_cause;
    std::wstring m_path;
    std::wstring m_text;
};

// What an entry's local header says.
class CZipFileHeader {
public:
    CZipFileHeader() = default;
    explicit CZipFileHeader(const std::wstring& name) : m_name(name) {}
    void SetFileName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetFileName() const { return m_name; }
    uint64_t GetUncomprSize() const { return m_uncompressedSize; }
    uint64_t GetComprSize() const { return m_compressedSize; }
    uint32_t GetCrc() const { return m_crc; }
    // Modification time of the entry (now, for entries written from memory).
    std::time_t GetTime() const { return m_time; }
    void SetTime(std::time_t time) { m_time = time; }
    bool IsEncrypted() const { return m_encrypted; }
    bool IsDirectory() const { return !m_name.empty() && m_name.back() == L'/'; }
    // 0 stored, 8 deflated.
    uint16_t GetCompressionMethod() const { return m_method; }

private:
    friend class CZipArchive;
    std::wstring m_name;
    uint64_t m_uncompressedSize = 0;
    uint64_t m_compressedSize = 0;
    uint32_t m_crc = 0;
    std::time_t m_time = 0;
    bool m_encrypted = false;
    uint16_t m_method = 0;
};

// A file read and compressed ahead of being added to an archive (CZipArchive::AddPrepared), so that the entries
// of one archive can be compressed at the same time, each on a thread of its own. The archive then holds what
// AddNewFile would have written for the file: the same compressed bytes, headers and encryption. Preparing
// touches no archive, so any thread may prepare a file while another adds or writes.
class CZipPreparedFile {
public:
    // Reads the file and compresses it as AddNewFile(path, level, fullPath) would (0 stores, 1 to 9 deflate, -1 the
    // default level), under the same entry name and within the same limits (a regular file of at most
    // CZipArchive::MaxWholeEntryBytes; a folder, which AddNewFile adds as a directory entry, is refused). False when
    // it cannot, with the reason in GetLastError. The file is read in chunks, never held whole.
    bool Prepare(const std::wstring& path, int level = -1, bool fullPath = true);
    // The same for bytes that come a piece at a time, as a file is being written: Begin names the entry as Prepare
    // would for `path` (the file is not read), Append compresses each piece in turn, Finish ends the entry with its
    // time (the file's modification time once written, for the same entry as Prepare's). The entry is the one
    // Prepare makes of the file holding those bytes, however they were cut. False when it cannot (a failed step
    // leaves the file unprepared and the next steps false), with the reason in GetLastError.
    bool Begin(const std::wstring& path, int level = -1, bool fullPath = true);
    bool Append(const void* data, std::size_t size);
    // Append for a piece whose CRC-32 (PieceCrc) was computed already, on the thread that wrote it for example: the
    // thread that compresses then only compresses.
    bool Append(const void* data, std::size_t size, uint32_t pieceCrc);
    static uint32_t PieceCrc(const void* data, std::size_t size);
    bool Finish(std::time_t time);
    // Bytes held whole (a file's text just written, for example), for the entry Begin(path, level, fullPath) names,
    // dated `time`, compressed in blocks of BlockBytes on up to `threads` threads at once (0: as many as the
    // processors this program may run on). The entry holds the same bytes, name, size and checksum as Prepare's of a
    // file holding them, but its compressed bytes differ: each block is compressed apart (primed with the 32 KiB
    // before it, so that little is lost) and ends on a byte. They depend on the bytes and the level alone, not on
    // the threads. False when it cannot, with the reason in GetLastError.
    bool PrepareBytes(const std::wstring& path, std::string_view bytes, std::time_t time, int level = -1,
                      bool fullPath = true, unsigned threads = 0);
    // Begin for an entry whose bytes then come a piece at a time (Append, Finish) and are compressed as PrepareBytes
    // compresses them, each block on a helper thread as soon as the bytes after it come: the entry PrepareBytes makes
    // of the bytes, however they were cut.
    bool BeginInBlocks(const std::wstring& path, int level = -1, bool fullPath = true, unsigned threads = 0);
    static constexpr std::size_t BlockBytes = std::size_t(1) << 20;
    bool IsPrepared() const { return m_prepared; }
    const std::wstring& GetFileName() const { return m_name; }
    uint64_t GetUncomprSize() const { return m_size; }
    uint64_t GetComprSize() const { return m_data.size(); }
    uint32_t GetCrc() const { return m_crc; }
    const std::wstring& GetLastError() const { return m_lastError; }

    CZipPreparedFile();
    CZipPreparedFile(CZipPreparedFile&&) noexcept;
    CZipPreparedFile& operator=(CZipPreparedFile&&) noexcept;
    ~CZipPreparedFile();

private:
    friend class CZipArchive;
    struct Deflater;
    struct Blocks;
    bool Fail(const std::wstring& text);
    // The checks of Append: true when a piece of `size` bytes may follow.
    bool Accepts(std::size_t size);
    // Keeps or compresses the piece.
    bool Take(const uint8_t* bytes, std::size_t size);
    // Compresses `size` bytes, or ends the stream when `end`.
    bool Deflate(const uint8_t* data, std::size_t size, bool end);

    bool m_prepared = false;
    // Between Begin and Finish: bytes are being taken.
    bool m_open = false;
    std::unique_ptr<Deflater> m_deflater;
    std::unique_ptr<Blocks> m_blocks; // between BeginInBlocks and Finish
    std::wstring m_name;
    std::wstring m_lastError;
    int m_level = -1;
    std::time_t m_time = 0;
    uint64_t m_size = 0;
    uint32_t m_crc = 0;
    // Deflated; a stored entry's bytes as they are.
    std::vector<uint8_t> m_data;
};

// Progress of adding or extracting a file: bytes done and in all; false cancels.
using ZipActionCallback = bool (*)(uint64_t done, uint64_t total, void* context);

class CZipArchive {
public:
    enum OpenMode { zipOpen = 0, zipOpenReadOnly = 1, zipCreate = 2 };
    enum CloseMode { afterNone = 0, afterException = 1 };

    CZipArchive() = default;
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;
    // An archive still open is abandoned: changes not written.
    ~CZipArchive();

    // zipOpen: an existing archive to read and add to; zipOpenReadOnly: to read; zipCreate: a new archive,
    // replacing an existing file when closed. Spanned volumes are not supported (volumeSize is ignored).
    // Raises CZipException when the file is missing, is no archive or the folder cannot take it.
    void Open(const std::wstring& path, int mode = zipOpen, int volumeSize = 0);
    bool IsClosed() const { return m_zip == nullptr; }
    const std::wstring& GetArchivePath() const { return m_path; }

    // Password for entries written from now on and for reading; empty for none. False while an entry is
    // open (the password of an entry cannot change halfway).
    bool SetPassword(const std::wstring& password = {});
    const std::wstring& GetPassword() const { return m_password; }

    int GetCount() const;
    bool GetFileInfo(CZipFileHeader& header, int index) const;
    // Index of the entry with that name, -1 when there is none.
    int FindFile(const std::wstring& name, bool caseSensitive = true) const;

    // ---- reading one entry
    bool OpenFile(int index);
    // Up to size bytes of the open entry; 0 at its end. Raises CZipException on damaged data or a wrong
    // password (the CRC at the end of the entry is checked before the last bytes are given).
    unsigned ReadFile(void* buffer, unsigned size);
    bool CloseFile();
    // Largest entry read into memory whole, unless the caller names a smaller limit. Entries are checked
    // against their header's size before reading and while reading, so that a small archive cannot inflate
    // into gigabytes.
    static constexpr uint64_t MaxWholeEntryBytes = 256u << 20;
    // The whole entry; false on any error, and for an entry larger than maxBytes.
    bool ReadWholeFile(int index, std::vector<uint8_t>& data, uint64_t maxBytes = MaxWholeEntryBytes);
    // Extracts the entry into the folder: under its stored path (fullPath) or its name alone, or under
    // newName (a name relative to the folder) when given. A directory entry creates the directory.
    bool ExtractFile(int index, const std::wstring& folder, bool fullPath = true, const wchar_t* newName = nullptr,
                     ZipActionCallback callback = nullptr, void* context = nullptr, unsigned bufferSize = 65536);
    // Extracts the entry to a file path chosen by the caller (not checked against any folder).
    bool ExtractFileTo(int index, const std::wstring& destination);

    // ---- writing, in the archive's write modes
    // Starts an entry named by the header; level 0 stores, 1 to 9 deflate (-1 the default level).
    bool OpenNewFile(CZipFileHeader& header, int level = -1);
    bool WriteNewFile(const void* data, unsigned size);
    // Adds the entry written since OpenNewFile; in after-exception mode drops it.
    bool CloseNewFile(bool afterException = false);
    // Adds a file from disk, read now: named by its file name, or with fullPath by its path without root.
    // A folder adds a directory entry. bufferSize is the read chunk (progress steps).
    bool AddNewFile(const std::wstring& path, int level = -1, bool fullPath = true,
                    ZipActionCallback callback = nullptr, void* context = nullptr, unsigned long bufferSize = 65536);
    // Files added from disk are regular files of at most MaxWholeEntryBytes (they are held in memory until the
    // archive is written); a device, a FIFO or a larger file is refused.
    // Adds a file from disk under the given entry name.
    bool AddNewFileAs(const std::wstring& path, const std::wstring& entryName, int level = -1);
    // Adds a file prepared beforehand (taken: the archive keeps its bytes until it is written or abandoned).
    bool AddPrepared(CZipPreparedFile&& file);

    // A new archive at `path` (replaced) of the prepared files in their order, encrypted with the traditional
    // PKWARE scheme when `password` is given: the archive a new CZipArchive of them writes (the same headers, data
    // descriptors and central directory), written in one pass of its own. libzip's encryption took a call of the
    // checksum function for each byte, the most of a large package's writing. False when it cannot, with the reason
    // in `error` (the file may then be left half written).
    static bool WritePrepared(const std::wstring& path, std::vector<CZipPreparedFile>& files,
                              const std::wstring& password, std::wstring& error);

    // Writes the archive (in a write mode) and closes it. Raises CZipException when it cannot be written;
    // the file on disk then keeps its earlier state. afterException: abandon without writing, never raises.
    void Close(int mode = afterNone);

    // Why the last operation that answered false failed.
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    bool Fail(const std::wstring& text);
    bool AddBuffer(const std::wstring& entryName, std::vector<uint8_t>&& data, int level, std::time_t time);
    // Adds the bytes (taken: the file's, or deflated at level from a file of size bytes with that checksum) as the
    // named entry, compressed at level, encrypted with the password, dated time.
    bool AddSource(const std::string& name, std::vector<uint8_t>&& data, bool deflated, uint64_t size, uint32_t crc,
                   int level, std::time_t time);
    bool CanWrite();
    bool ExtractToPath(int index, const std::string& nativeTarget, ZipActionCallback callback, void* context,
                       unsigned bufferSize);

    zip* m_zip = nullptr;
    struct zip_file* m_readEntry = nullptr;
    uint64_t m_readSize = 0;
    uint64_t m_readDone = 0;
    bool m_writing = false;
    int m_mode = zipOpen;
    std::wstring m_path;
    std::wstring m_password;
    std::wstring m_lastError;
    // The entry between OpenNewFile and CloseNewFile.
    bool m_newOpen = false;
    CZipFileHeader m_newHeader;
    int m_newLevel = -1;
    std::vector<uint8_t> m_newData;
};
