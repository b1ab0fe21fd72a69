/*
 * Holds one symbol package in memory as header and content, and moves it between files, byte
 * vectors and its two byte orders. Building from a content file fills the header and its checksum;
 * Load goes the other way and keeps only a package whose checksum agrees. Load and SetData both
 * clear the object first, so input they refuse leaves it empty, not holding the earlier package.
 * Only the header depends on byte order; the content is copied unchanged.
 */
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"

#include <filesystem>
#include <system_error>

#include "QeBase/FileManager.h"
#include "QeProjectCore/store/PlcFileDeserializer.h"

using qe::store::CBoundedFileReader;

// Takes the header as given: size and checksum are not recomputed, so they must already describe
// the content.
CPlcTargetDebugSymbolsFile::CPlcTargetDebugSymbolsFile(const _CIMG_DEBUG_SYMBOLS_HEAD& header,
                                                       std::vector<unsigned char> content)
    : m_header(header), m_content(std::move(content))
{}

CPlcTargetDebugSymbolsFile::CPlcTargetDebugSymbolsFile(unsigned long codeId, const std::wstring& contentPath)
{
    CBoundedFileReader reader;
    // Leaves room for the 32 header bytes, so the finished package still fits the limit that Load
    // applies.
    if (!reader.Open(contentPath, kMaxPackageBytes - 32) || !reader.ReadVector(m_content, reader.Length()))
        throw std::filesystem::filesystem_error("cannot read the debug symbols",
                                                CFileManager::ToNativePath(contentPath),
                                                std::make_error_code(std::errc::io_error));
    _CIMG_DEBUG_SYMBOLS_HEAD head{};
    head.Id = CIMG_DEBUG_SYMBOLS_HEAD_ID;
    head.appId = std::uint32_t(codeId);
    head.size = std::uint32_t(m_content.size() + sizeof(head));
    // Must come after the other fields are set, since they are part of the sum. With 100 content
    // bytes, size is 132 and the sum runs over all 132 bytes.
    head.chksum = qe::store::PackageChecksum(head, m_content);
    m_header.SetData(head);
}

void CPlcTargetDebugSymbolsFile::Clear()
{
    m_header = CCImgDebugSymbolsHeader();
    m_content.clear();
}

bool CPlcTargetDebugSymbolsFile::CheckFileIntegrity() const
{
    return qe::store::PackageChecksum(m_header.GetData(), m_content) == m_header.GetData().chksum;
}

bool CPlcTargetDebugSymbolsFile::Load(const wchar_t* path)
{
    Clear();
    if (path == nullptr)
        return false;
    CBoundedFileReader reader;
    _CIMG_DEBUG_SYMBOLS_HEAD head{};
    std::vector<unsigned char> content;
    // The lower bound on size must be tested before the subtraction: a size of 20 would wrap to a
    // huge unsigned length. Exactly 32 is valid and gives empty content.
    if (!reader.Open(path, kMaxPackageBytes) || !reader.ReadRecord(head) || head.Id != CIMG_DEBUG_SYMBOLS_HEAD_ID ||
        head.size < sizeof(head) || !reader.ReadVector(content, head.size - sizeof(head)))
        return false;
    m_header.SetData(head);
    m_content = std::move(content);
    // The check works on the members, so they are filled first and emptied again on a mismatch.
    if (!CheckFileIntegrity()) {
        Clear();
        return false;
    }
    return true;
}

bool CPlcTargetDebugSymbolsFile::Save(const wchar_t* path) const
{
    if (path == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    GetLittleEndianData(bytes);
    return CFileManager::WriteBytesAtomically(path, std::string(bytes.begin(), bytes.end()));
}

bool CPlcTargetDebugSymbolsFile::SaveContentsOnly(const wchar_t* path) const
{
    return path != nullptr && CFileManager::WriteBytesAtomically(path, std::string(m_content.begin(), m_content.end()));
}

void CPlcTargetDebugSymbolsFile::GetLittleEndianData(std::vector<unsigned char>& data) const
{
    m_header.GetLittleEndianData(data);
    data.insert(data.end(), m_content.begin(), m_content.end());
}

void CPlcTargetDebugSymbolsFile::GetBigEndianData(std::vector<unsigned char>& data) const
{
    m_header.GetBigEndianData(data);
    data.insert(data.end(), m_content.begin(), m_content.end());
}

void CPlcTargetDebugSymbolsFile::SetData(const std::vector<unsigned char>& data, bool bigEndian)
{
    Clear();
    if (data.size() < sizeof(_CIMG_DEBUG_SYMBOLS_HEAD))
        return;
    CCImgDebugSymbolsHeader header;
    if (bigEndian)
        header.SetBigEndianData(data);
    else
        header.SetLittleEndianData(data);
    const std::uint32_t total = header.GetData().size;
    if (total < sizeof(_CIMG_DEBUG_SYMBOLS_HEAD) || total > data.size())
        return; // a size the bytes do not hold is not taken on trust
    m_header = header;
    // Bytes after the declared total are ignored: a total of 132 in a 140-byte vector takes bytes
    // 32 to 131.
    m_content.assign(data.begin() + sizeof(_CIMG_DEBUG_SYMBOLS_HEAD), data.begin() + total);
}
