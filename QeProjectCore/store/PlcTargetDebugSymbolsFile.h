#pragma once
// The debug-symbol package (".tds"): the symbol archive of a build for the target, behind a 32-byte header
//   Id 0x4442, 2 zero bytes, code id, total size (content + 32), checksum, 16 zero bytes
// The checksum is the sum of the header bytes (checksum field 0) and every content byte, modulo 2^32.
//
// Limits: a package file is at most kMaxPackageBytes long; a total size below 32 or beyond the bytes at
// hand (file or vector) leaves an empty package, as does a checksum that does not match. Saving goes
// through a temporary file beside the target.
#include <cstdint>
#include <string>
#include <vector>

#include "QeEmitter/TargetStruct.h"

class CPlcTargetDebugSymbolsFile : public CEndiannessAgnosticObject {
public:
    static constexpr std::uint64_t kMaxPackageBytes = 256u << 20;

    CPlcTargetDebugSymbolsFile() = default;
    CPlcTargetDebugSymbolsFile(const _CIMG_DEBUG_SYMBOLS_HEAD& header, std::vector<unsigned char> content);
    // Packs the content file under the code id; throws std::filesystem::filesystem_error when it cannot be
    // read.
    CPlcTargetDebugSymbolsFile(unsigned long codeId, const std::wstring& contentPath);
    CPlcTargetDebugSymbolsFile(const CPlcTargetDebugSymbolsFile&) = default;
    CPlcTargetDebugSymbolsFile& operator=(const CPlcTargetDebugSymbolsFile&) = default;
    ~CPlcTargetDebugSymbolsFile() override = default;

    bool Load(const wchar_t* path);
    bool Save(const wchar_t* path) const;
    bool SaveContentsOnly(const wchar_t* path) const;
    unsigned long GetDownloadSize() const { return static_cast<unsigned long>(m_content.size() + 32); }
    unsigned long GetApplicationID() const { return m_header.GetData().appId; }
    const _CIMG_DEBUG_SYMBOLS_HEAD& GetHeader() const { return m_header.GetData(); }
    const std::vector<unsigned char>& GetContent() const { return m_content; }
    // The stored checksum matches the header and content.
    bool CheckFileIntegrity() const;

    void GetLittleEndianData(std::vector<unsigned char>& data) const override;
    void GetBigEndianData(std::vector<unsigned char>& data) const override;
    void SetLittleEndianData(const std::vector<unsigned char>& data) override { SetData(data, false); }
    void SetBigEndianData(const std::vector<unsigned char>& data) override { SetData(data, true); }

private:
    void Clear();
    void SetData(const std::vector<unsigned char>& data, bool bigEndian);

    CCImgDebugSymbolsHeader m_header;
    std::vector<unsigned char> m_content;
};
