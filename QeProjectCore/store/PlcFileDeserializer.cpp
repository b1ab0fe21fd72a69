/*
 * Gives sequential and positioned reads over one open file, plus a running byte sum. Open measures
 * the file once, and seeks and reads then move a position kept beside the handle, so a request can
 * be compared with what is left before memory is reserved. After a failed Open or a Close the
 * length and position are 0 and the reads fail.
 */
#include "QeProjectCore/store/PlcFileDeserializer.h"

#include <sys/stat.h>

#include "QeBase/FileManager.h"

namespace qe::store {

bool CBoundedFileReader::Open(const std::wstring& path, std::uint64_t maxBytes)
{
    Close();
    std::FILE* f = std::fopen(CFileManager::ToNativePath(path).c_str(), "rb");
    if (!f)
        return false;
    struct stat st {};
    // The open handle is measured, not the path, so the length belongs to the file that will be
    // read.
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > maxBytes) {
        std::fclose(f);
        return false;
    }
    m_file = f;
    m_length = std::uint64_t(st.st_size);
    m_pos = 0;
    return true;
}

void CBoundedFileReader::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_length = 0;
    m_pos = 0;
}

bool CBoundedFileReader::Seek(std::uint64_t pos)
{
    // A position equal to the length is accepted; reads there find nothing left.
    if (!m_file || pos > m_length || ::fseeko(m_file, off_t(pos), SEEK_SET) != 0)
        return false;
    m_pos = pos;
    return true;
}

bool CBoundedFileReader::Read(void* dst, std::uint64_t size)
{
    if (!m_file || size > Remaining())
        return false;
    return ReadSome(dst, size) == size;
}

bool CBoundedFileReader::ReadVector(std::vector<unsigned char>& dst, std::uint64_t size)
{
    if (!m_file || size > Remaining())
        return false;
    dst.resize(std::size_t(size));
    return ReadSome(dst.data(), size) == size;
}

std::uint64_t CBoundedFileReader::ReadSome(void* dst, std::uint64_t size)
{
    if (!m_file || size == 0)
        return 0;
    std::size_t got = std::fread(dst, 1, std::size_t(size), m_file);
    m_pos += got;
    return got;
}

bool CBoundedFileReader::Peek16(std::uint16_t& value)
{
    unsigned char b[2];
    // Read advances the position, so it is put back afterwards; with one byte left, Read fails
    // before moving.
    std::uint64_t at = m_pos;
    if (!Read(b, 2) || !Seek(at))
        return false;
    value = std::uint16_t(b[0] | (b[1] << 8));
    return true;
}

std::uint32_t ByteSum(const void* data, std::size_t size, std::uint32_t start)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t sum = start;
    for (std::size_t i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

} // namespace qe::store
