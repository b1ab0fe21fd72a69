#pragma once
// The code file (".cod"): the compiled application of a project for one target, in the form downloaded
// to it.
//
//   0    10       "WPLC", version 2, 0, offset of the first auxiliary code area (0: none)
//   10   124      the target's addresses and capabilities (_TARGETADDRS_EX)
//   134  200      the task control bits
//   334  ...      download area: image header (plain or extended), task records, optional information
//                 and data headers, code bytes, checksum word (unless the extended header carries the
//                 byte sum), optional embedded source package followed by 32 zero bytes; then the
//                 auxiliary code areas ("XPLC", load address, size, next offset, code bytes)
//
// Writing builds the whole file in memory and replaces the old file through a temporary file beside it:
// any failure returns false and leaves the previous file as it was. With tracing on, "CODEFILETRACE.log"
// beside the code file lists every field with its offset.
//
// Limits on reading: a code file is at most kMaxFileBytes long; every size read from it (code size,
// package size, auxiliary load size) must fit in what the file still holds, checked before allocating;
// at most kMaxAuxAreas auxiliary areas, each further into the file than the one before (a broken chain
// ends at the last good area).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/TargetStruct.h"
#include "QeProjectCore/store/PlcFileDeserializer.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"

class CPlcModule;
class CSymbolTable;
struct CPlcCodeBuffer;
class CCodeFileBuilder; // PlcFile.cpp: the file under construction, with its trace
struct _CIMG_HEAD_EX;

// The main code area read back from a code file.
class CPlcCodeSerializer : public CPlcFileDeserializer {
public:
    // Parses the download area at the reader's position; flags is the target's capability word.
    bool Read(qe::store::CBoundedFileReader& reader, std::uint32_t flags);

    void GetLittleEndianData(std::vector<unsigned char>& data) const override { Build(data, false); }
    void GetBigEndianData(std::vector<unsigned char>& data) const override { Build(data, true); }

    bool HasExtendedHeader() const { return m_extendedHeader; }
    bool HasChecksumWord() const { return m_hasChecksum; }
    std::uint32_t GetByteSum() const { return m_byteSum; }
    const std::vector<unsigned char>& GetCode() const { return m_code; }

private:
    void Build(std::vector<unsigned char>& data, bool bigEndian) const;

    bool m_extendedHeader = false;
    bool m_task48 = false;
    CCImgHeader m_head;
    std::vector<CCImgTaskHeader> m_tasks;
    CCImgExtendedHeader m_headEx;
    std::vector<CCImgExtendedTaskHeader> m_tasksEx;
    std::vector<CCImgExtendedTaskHeader_1> m_tasksEx1;
    bool m_hasInfo = false;
    CCImgInfoHeader m_info;
    bool m_hasData = false;
    CCImgDataHeader m_data;
    std::vector<unsigned char> m_code; // with the checksum word, when there is one
    bool m_hasChecksum = false;
    std::uint32_t m_byteSum = 0;
    bool m_hasSource = false;
    CPlcSourceCodeSerializer m_source;
};

// One auxiliary code area read back: its stream is its code bytes in either byte order.
class CPlcAuxCodeSerializer : public CPlcFileDeserializer {
public:
    CPlcAuxCodeSerializer(std::uint32_t loadAddress, std::vector<unsigned char> code)
        : m_loadAddress(loadAddress), m_code(std::move(code))
    {}
    void GetLittleEndianData(std::vector<unsigned char>& data) const override { data = m_code; }
    void GetBigEndianData(std::vector<unsigned char>& data) const override { data = m_code; }
    std::uint32_t GetLoadAddress() const { return m_loadAddress; }
    std::uint32_t GetLoadSize() const { return std::uint32_t(m_code.size()); }

private:
    std::uint32_t m_loadAddress;
    std::vector<unsigned char> m_code;
};

class CPlcFile : public CEndiannessAgnosticSerializable {
public:
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;
    static constexpr int kMaxAuxAreas = 4096;
    static constexpr std::uint32_t kNonDownloadSize = 334;
    static constexpr std::uint32_t kFixedChecksum = 0x3317827;
    // Capability bits of the target (the flag word of _TARGETEXT).
    static constexpr std::uint32_t kFlagByteSum = 0x80;
    static constexpr std::uint32_t kFlagRetainSignature = 0x20000;
    static constexpr std::uint32_t kFlagRetainInit = 0x80000;
    static constexpr std::uint32_t kFlagVTableInit = 0x800000;

    explicit CPlcFile(const wchar_t* path = nullptr);
    ~CPlcFile() override;
    CPlcFile(const CPlcFile&) = delete;
    CPlcFile& operator=(const CPlcFile&) = delete;

    void SetFileName(const wchar_t* path);
    const std::wstring& GetFileName() const { return m_path; }

    // ---- writing
    void SetTargetInformation(const _TARGETADDRS_EX& info);
    void SetCodeId(unsigned long id) { m_codeId = std::uint32_t(id); }
    void SetRetDataSignature(unsigned long signature) { m_retDataSignature = std::uint32_t(signature); }
    void SetInfoHeader(bool present, const wchar_t* application, unsigned short ver1, unsigned short ver2,
                       unsigned long value);
    // The size is taken only when present is true.
    void SetDataAreaSize(bool present, unsigned long size);
    // A null or empty path embeds nothing.
    void EmbedSourceFile(const wchar_t* path);
    // Not supported: reports a program error and embeds nothing.
    void EmbedDebugSymbolsFile(const std::wstring& path);
    // Size of the download headers for that many tasks (information header counted when set).
    unsigned long GetHeadersSize(unsigned short numTasks, bool withDataHeader) const;
    bool WriteFile(CPlcModule* module, bool trace, CSymbolTable* symbols);
    // What the last WriteFile found worth showing: the file and the task control bits report.
    const std::wstring& GetGenerationInfo() const { return m_generationInfo; }

    // ---- reading
    bool OpenForRead();
    bool IsOpen() const { return m_reader.IsOpen(); }
    void Close();
    // File length minus the non-download area; 0 when the file is not open.
    unsigned long GetDownloadSize() const;
    bool GetTargetInformation(_TARGETADDRS_EX& info);
    bool GetTaskInformation(_TASKCTRLBITS& bits);

    // The download stream of the main code area; untouched before OpenForRead.
    void GetLittleEndianData(std::vector<unsigned char>& data) const override;
    void GetBigEndianData(std::vector<unsigned char>& data) const override;
    // Index -1 the main code area, 0 .. GetNumAuxAreas() - 1 an auxiliary area; other indexes change nothing.
    void GetLittleEndianData(int index, std::vector<unsigned char>& data) const;
    void GetBigEndianData(int index, std::vector<unsigned char>& data) const;

    // Up to len bytes of the little-endian stream from pos; len becomes the count. At or beyond the end:
    // false with len 0 (main area) or len unchanged (auxiliary area, also for a bad index).
    bool ReadCode(unsigned char* dst, unsigned long& len, unsigned long pos);
    bool ReadAuxCode(int index, unsigned char* dst, unsigned long& len, unsigned long pos);

    int GetNumAuxAreas() const { return int(m_aux.size()); }
    unsigned long GetAuxAreaBaseAddress(int index) const;
    unsigned long GetAuxAreaCodeSize(int index) const;

private:
    // The steps of WriteFile: the target's record and the task control bits; the main code area (image header,
    // task records, information and data headers, code, checksum, embedded source package) and its trace; the
    // auxiliary code areas chained one to the next (answers the first one's offset, 0 without any).
    void AppendTargetAndTaskBits(CCodeFileBuilder& out, CPlcModule* module, CSymbolTable* symbols);
    void AppendMainArea(CCodeFileBuilder& out, CPlcModule* module, const CPlcCodeBuffer& main);
    void TraceMainHeaders(CCodeFileBuilder& out, std::size_t headerAt, const _CIMG_HEAD_EX& headEx,
                          std::size_t tasksAt, std::size_t taskCount, std::size_t recordSize);
    std::size_t AppendAuxiliaryAreas(CCodeFileBuilder& out, CPlcModule* module);

    const CPlcFileDeserializer* Stream(int index) const;
    bool Cache(int index);
    bool ReadAt(std::uint64_t pos, void* dst, std::size_t size);

    std::wstring m_generationInfo;
    bool m_extendedHeader = false;
    bool m_extendedTasks = false;
    bool m_infoHeader = false;
    std::uint32_t m_codeId = 0;
    std::uint32_t m_retDataSignature = 0;
    std::wstring m_path;
    _TARGETADDRS_EX m_target{};
    std::wstring m_application;
    std::uint16_t m_ver1 = 0;
    std::uint16_t m_ver2 = 0;
    std::uint32_t m_infoValue = 0;
    bool m_dataHeader = false;
    std::uint32_t m_dataAreaSize = 0xFFFFFFFFu;
    std::wstring m_embeddedSource;

    qe::store::CBoundedFileReader m_reader;
    std::vector<unsigned char> m_cache;
    std::unique_ptr<CPlcCodeSerializer> m_code;
    std::vector<std::unique_ptr<CPlcAuxCodeSerializer>> m_aux;
    int m_cacheIndex = -2; // -2: nothing cached
};
