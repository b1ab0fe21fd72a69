#pragma once
// The source package (".tsc"): the project's sources for the target, behind a 32-byte header
//   Id 0x5352, 2 zero bytes, application id, total size (content + 32), checksum, 16 zero bytes
// written little-endian by this system; a package converted for a big-endian target carries its header in
// that order and reads the same.
//
// Limits: a package is at most kMaxPackageBytes long; a total size larger than what the package holds, or
// not above 32, is refused before anything is allocated for it. Extraction and writing go through a
// temporary file beside the output, so a failure leaves the output path as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/TargetStruct.h"
#include "QeProjectCore/store/PlcFileDeserializer.h"

// A package read back: its header and content, in either byte order.
class CPlcSourceCodeSerializer : public CPlcFileDeserializer {
public:
    CPlcSourceCodeSerializer() = default;
    CPlcSourceCodeSerializer(const _CIMG_SOURCE_HEAD& header, std::vector<unsigned char> content)
        : m_header(header), m_content(std::move(content))
    {}
    // Reads the package at the reader's front; false (and empty) on a wrong identifier or a short read.
    bool Read(qe::store::CBoundedFileReader& reader);
    bool IsEmpty() const { return m_header.GetData().Id == 0; }
    const _CIMG_SOURCE_HEAD& GetHeader() const { return m_header.GetData(); }
    const std::vector<unsigned char>& GetContent() const { return m_content; }

    void GetLittleEndianData(std::vector<unsigned char>& data) const override;
    void GetBigEndianData(std::vector<unsigned char>& data) const override;

private:
    CCImgSourceHeader m_header;
    std::vector<unsigned char> m_content;
};

class CPlcTargetSourceFile {
public:
    static constexpr std::uint64_t kMaxPackageBytes = 256u << 20;

    explicit CPlcTargetSourceFile(const wchar_t* path = nullptr);
    ~CPlcTargetSourceFile();
    CPlcTargetSourceFile(const CPlcTargetSourceFile&) = delete;
    CPlcTargetSourceFile& operator=(const CPlcTargetSourceFile&) = delete;

    void SetFileName(const wchar_t* path);
    const std::wstring& GetFileName() const { return m_path; }
    void SetSourceId(unsigned long id) { m_sourceId = id; }

    // Builds the package from a content file; false when the content cannot be read or the package not
    // written (the previous package then stays).
    bool WriteFile(const wchar_t* contentPath);
    bool WriteFile(const _CIMG_SOURCE_HEAD& header, const std::vector<unsigned char>& content);

    bool Open();
    bool IsOpen() const { return m_reader.IsOpen(); }
    void Close() { m_reader.Close(); }
    // The header's application id (the package stays open); 0 when there is no full header.
    unsigned long GetApplicationID();
    // The package length; closes the package. 0 when it cannot be opened.
    unsigned long GetDownloadSize();
    // Up to len bytes from pos; len becomes the count read. False when pos lies beyond the end.
    bool ReadData(unsigned char* dst, unsigned long& len, unsigned long pos);
    // Extracts the content of the open package into the output path.
    bool ReadFile(const wchar_t* outputPath);
    // A new serialiser read from the package (empty when it is not a package); the caller deletes it.
    CEndiannessAgnosticSerializable* CreateEndiannessAgnosticSerializable();

private:
    std::wstring m_path;
    unsigned long m_sourceId = 0;
    qe::store::CBoundedFileReader m_reader;
};
