/*
 * Builds source packages, reads them back in pieces or whole, and extracts their content. The
 * package file object shares one reader among its methods, so those that need the header seek to
 * the front first, whatever was read before. Asking for the id, the size or a serialiser opens the
 * package when needed, whereas ReadData and ReadFile require an earlier Open. The serialiser keeps
 * its own copy of header and content, so it does not depend on the reader afterwards.
 */
#include "QeProjectCore/store/PlcTargetSourceFile.h"

#include <cstring>

#include "QeBase/FileManager.h"

using qe::store::CBoundedFileReader;

bool CPlcSourceCodeSerializer::Read(CBoundedFileReader& reader)
{
    m_header = CCImgSourceHeader();
    m_content.clear();
    _CIMG_SOURCE_HEAD head{};
    std::vector<unsigned char> content;
    std::uint16_t id = 0;
    // Peeking first leaves the reader where it was when something other than a package follows.
    // The size test precedes the subtraction, which would wrap for sizes below 32. Members are set
    // only once header and content are both complete.
    if (!reader.Peek16(id) || id != CIMG_SOURCE_HEAD_ID || !reader.ReadRecord(head) ||
        head.size < sizeof(_CIMG_SOURCE_HEAD) || !reader.ReadVector(content, head.size - sizeof(head)))
        return false;
    m_header.SetData(head);
    m_content = std::move(content);
    return true;
}

void CPlcSourceCodeSerializer::GetLittleEndianData(std::vector<unsigned char>& data) const
{
    m_header.GetLittleEndianData(data);
    data.insert(data.end(), m_content.begin(), m_content.end());
}

void CPlcSourceCodeSerializer::GetBigEndianData(std::vector<unsigned char>& data) const
{
    m_header.GetBigEndianData(data);
    data.insert(data.end(), m_content.begin(), m_content.end());
}

CPlcTargetSourceFile::CPlcTargetSourceFile(const wchar_t* path)
{
    SetFileName(path);
}

CPlcTargetSourceFile::~CPlcTargetSourceFile() = default;

void CPlcTargetSourceFile::SetFileName(const wchar_t* path)
{
    // A null path keeps the earlier name. A package already open stays open under the old name
    // until it is closed.
    if (path)
        m_path = path;
}

bool CPlcTargetSourceFile::WriteFile(const wchar_t* contentPath)
{
    if (!contentPath)
        return false;
    CBoundedFileReader content;
    std::vector<unsigned char> bytes;
    if (!content.Open(contentPath, kMaxPackageBytes - sizeof(_CIMG_SOURCE_HEAD)) ||
        !content.ReadVector(bytes, content.Length()))
        return false;
    _CIMG_SOURCE_HEAD head{};
    head.Id = CIMG_SOURCE_HEAD_ID;
    head.appId = std::uint32_t(m_sourceId);
    head.size = std::uint32_t(bytes.size() + sizeof(head));
    head.chksum = qe::store::PackageChecksum(head, bytes);
    return WriteFile(head, bytes);
}

bool CPlcTargetSourceFile::WriteFile(const _CIMG_SOURCE_HEAD& header, const std::vector<unsigned char>& content)
{
    if (m_path.empty())
        return false;
    // Drops any handle on the previous package, so later reads must open the new one.
    Close();
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(content.data()), content.size());
    return CFileManager::WriteBytesAtomically(m_path, bytes);
}

bool CPlcTargetSourceFile::Open()
{
    return !m_path.empty() && m_reader.Open(m_path, kMaxPackageBytes);
}

unsigned long CPlcTargetSourceFile::GetApplicationID()
{
    if (!IsOpen() && !Open())
        return 0;
    _CIMG_SOURCE_HEAD head{};
    // Leaves the position just behind the header, so a caller reading on must give its own
    // position.
    if (!m_reader.Seek(0) || !m_reader.ReadRecord(head))
        return 0;
    return head.appId;
}

unsigned long CPlcTargetSourceFile::GetDownloadSize()
{
    if (!IsOpen() && !Open())
        return 0;
    unsigned long size = static_cast<unsigned long>(m_reader.Length());
    // Closes even a package the caller had opened; Open must be called again before ReadData or
    // ReadFile.
    Close();
    return size;
}

bool CPlcTargetSourceFile::ReadData(unsigned char* dst, unsigned long& len, unsigned long pos)
{
    // A position exactly at the end still succeeds, with len 0; only one beyond it fails.
    if (!IsOpen() || !m_reader.Seek(pos)) {
        len = 0;
        return false;
    }
    // With a 100-byte package, pos 90 and len 32, len becomes 10.
    len = static_cast<unsigned long>(m_reader.ReadSome(dst, len));
    return true;
}

bool CPlcTargetSourceFile::ReadFile(const wchar_t* outputPath)
{
    if (!outputPath || !IsOpen() || !m_reader.Seek(0))
        return false;
    // The header is taken as raw bytes because its byte order is not known until the identifier
    // has been tried both ways.
    unsigned char raw[sizeof(_CIMG_SOURCE_HEAD)];
    CCImgSourceHeader header;
    if (!m_reader.Read(raw, sizeof(raw)) || !qe::store::ReadPackageHeader(raw, CIMG_SOURCE_HEAD_ID, header))
        return false;
    std::uint32_t total = header.GetData().size;
    std::vector<unsigned char> content;
    // A total of exactly 32 is refused too, so a package without content produces no output file.
    if (total <= sizeof(_CIMG_SOURCE_HEAD) || !m_reader.ReadVector(content, total - sizeof(_CIMG_SOURCE_HEAD)))
        return false;
    return CFileManager::WriteBytesAtomically(
        outputPath, std::string(reinterpret_cast<const char*>(content.data()), content.size()));
}

CEndiannessAgnosticSerializable* CPlcTargetSourceFile::CreateEndiannessAgnosticSerializable()
{
    auto* serializer = new CPlcSourceCodeSerializer();
    // The result of Read can be ignored, because a failed read leaves the serialiser empty and the
    // caller still receives an object.
    if ((IsOpen() || Open()) && m_reader.Seek(0))
        serializer->Read(m_reader);
    return serializer;
}
