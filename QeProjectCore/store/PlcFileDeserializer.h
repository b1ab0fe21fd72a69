#pragma once
// Shared pieces of the target files (code file, source package, debug-symbol package): the base of the
// objects that give a file's download stream in either byte order, a bounded reader over an open file and
// the package checksum.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "QeEmitter/EndiannessAgnostic.h"

// Holds what was read back from a target file and serves its download stream.
class CPlcFileDeserializer : public CEndiannessAgnosticSerializable {
public:
    ~CPlcFileDeserializer() override = default;
};

namespace qe::store {

// Reads a file front to back without trusting any size found in it: a read longer than what the file still
// holds fails before anything is allocated for it.
class CBoundedFileReader {
public:
    CBoundedFileReader() = default;
    ~CBoundedFileReader() { Close(); }
    CBoundedFileReader(const CBoundedFileReader&) = delete;
    CBoundedFileReader& operator=(const CBoundedFileReader&) = delete;

    // Opens for reading; false when the file cannot be opened, is not a regular file or is longer than
    // maxBytes.
    bool Open(const std::wstring& path, std::uint64_t maxBytes);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    std::uint64_t Length() const { return m_length; }
    std::uint64_t Position() const { return m_pos; }
    std::uint64_t Remaining() const { return m_pos < m_length ? m_length - m_pos : 0; }
    bool Seek(std::uint64_t pos);
    // Exactly size bytes, or false (the position is then undefined).
    bool Read(void* dst, std::uint64_t size);
    bool ReadVector(std::vector<unsigned char>& dst, std::uint64_t size);
    // Up to size bytes; returns how many were read.
    std::uint64_t ReadSome(void* dst, std::uint64_t size);
    // The next little-endian 16-bit value, without consuming it.
    bool Peek16(std::uint16_t& value);
    template <typename T> bool ReadRecord(T& record) { return Read(&record, sizeof(T)); }

private:
    std::FILE* m_file = nullptr;
    std::uint64_t m_length = 0;
    std::uint64_t m_pos = 0;
};

// Sum of the bytes modulo 2^32, continued from start.
std::uint32_t ByteSum(const void* data, std::size_t size, std::uint32_t start = 0);

// Checksum of a package: its 32-byte header taken with the checksum field 0, plus every content byte.
template <typename Head> std::uint32_t PackageChecksum(const Head& header, const std::vector<unsigned char>& content)
{
    Head copy = header;
    copy.chksum = 0;
    return ByteSum(content.data(), content.size(), ByteSum(&copy, sizeof(copy)));
}

// A little-endian package header from the front of a vector; a big-endian one when its identifier reads
// in that order. False when neither order gives the identifier.
template <typename Wrapper> bool ReadPackageHeader(const unsigned char* bytes, std::uint16_t id, Wrapper& header)
{
    std::vector<unsigned char> raw(bytes, bytes + 32);
    header.SetLittleEndianData(raw);
    if (header.GetData().Id == id)
        return true;
    header.SetBigEndianData(raw);
    return header.GetData().Id == id;
}

} // namespace qe::store
