#pragma once
// The protocol of targets with the second-generation PLC run-time. A target plug-in constructs it (or a
// class derived from it) with the numbers of the target parameters it uses and the block movers that move
// memory over the device link; everything else is a command of the command protocol (command word,
// response word) with the words of RuntimeV2Command.
//
// Acknowledgement: before the capability query of Connect any change of the command word acknowledges;
// afterwards, with the extended acknowledgement the target offers (capability bit 0 of command 4032), an
// acknowledgement has bit 12 and (word & 0xCFFF) == command, a refusal bit 13; without it 0 acknowledges
// and 255 refuses.
//
// Transfers: every block is tried twice. Debug symbols move directly into their area or, buffered, through
// one target buffer block by block (each block announced before 811 / 812).
//
// Limits on what a target reports: an uploaded source archive is at most the source area (command 769), a
// debug-symbol archive at most the debug-symbol area (command 808), and neither more than kMaxPackageBytes
// (256 MiB); larger sizes in a header are refused before anything is read, and what is read grows with the
// blocks that actually arrive.
#include <memory>

#include "QeProjectCore/comm/AbstractComm.h"

class CTargetInfoCheck;

// Writes memory blocks of at most GetBlockSize bytes.
class CDownloader {
public:
    virtual unsigned int GetBlockSize() = 0;
    virtual bool WriteBlock(CDeviceMng* link, const unsigned char* data, unsigned long address,
                            unsigned long length) = 0;
    virtual ~CDownloader() = default;
};

// Reads memory blocks of at most GetBlockSize bytes.
class CUploader {
public:
    virtual unsigned int GetBlockSize() = 0;
    virtual bool ReadBlock(CDeviceMng* link, unsigned char* data, unsigned long address, unsigned long length) = 0;
    virtual ~CUploader() = default;
};

// Block movers over the device link's own block access.
class CLinkDownloader : public CDownloader {
public:
    explicit CLinkDownloader(unsigned int blockSize) : m_blockSize(blockSize ? blockSize : 1) {}
    unsigned int GetBlockSize() override { return m_blockSize; }
    bool WriteBlock(CDeviceMng* link, const unsigned char* data, unsigned long address, unsigned long length) override;

private:
    unsigned int m_blockSize;
};

class CLinkUploader : public CUploader {
public:
    explicit CLinkUploader(unsigned int blockSize) : m_blockSize(blockSize ? blockSize : 1) {}
    unsigned int GetBlockSize() override { return m_blockSize; }
    bool ReadBlock(CDeviceMng* link, unsigned char* data, unsigned long address, unsigned long length) override;

private:
    unsigned int m_blockSize;
};

enum RuntimeV2Command : unsigned short {
    RTV2_RESET = 85,
    RTV2_DOWNLOAD_REQUEST = 187,
    RTV2_PREPARE_DOWNLOAD = 204,
    RTV2_RUN_STATE_ADDRESS = 265,
    RTV2_SWAP_CODE_AREA = 272,
    RTV2_DYNAMIC_ADDRESSES = 512,
    RTV2_SOURCE_AREA_ADDRESS = 768,
    RTV2_SOURCE_AREA_SIZE = 769,
    RTV2_SOURCE_ID = 770,
    RTV2_SOURCE_END = 771,
    RTV2_SOURCE_BEGIN = 772,
    RTV2_SOURCE_SIZE = 773,
    RTV2_SYMBOLS_ID = 800,
    RTV2_SYMBOLS_HEADER_ADDRESS = 801,
    RTV2_SYMBOLS_MAY_BEGIN = 802,
    RTV2_SYMBOLS_BEGIN = 803,
    RTV2_SYMBOLS_END = 804,
    RTV2_SYMBOLS_UPLOAD_BEGIN = 805,
    RTV2_SYMBOLS_UPLOAD_END = 806,
    RTV2_SYMBOLS_AREA_ADDRESS = 807,
    RTV2_SYMBOLS_AREA_SIZE = 808,
    RTV2_SYMBOLS_BUFFER_ADDRESS = 809,
    RTV2_SYMBOLS_BUFFER_SIZE = 810,
    RTV2_SYMBOLS_TAKE_BLOCK = 811,
    RTV2_SYMBOLS_FILL_BLOCK = 812,
    RTV2_PLUGIN_TABLE_MASK = 1024,
    RTV2_PLUGIN_DATA_BLOCK_COUNT = 1152,
    RTV2_PLUGIN_DATA_BLOCK_TABLE = 1184,
    RTV2_PLUGIN_FUNCTION_COUNT = 1216,
    RTV2_PLUGIN_FUNCTION_TABLE = 1248,
    RTV2_SYSINFO_ADDRESS = 1280,
    RTV2_SYSINFO_SIZE = 1281,
    RTV2_REMOTE_LOG_NEXT = 1296,
    RTV2_REMOTE_LOG_REWIND = 1297,
    RTV2_PATCH_END = 1536,
    RTV2_BREAKPOINT_ADDRESS = 1552,
    RTV2_BREAKPOINT_MASK_ADDRESS = 1553,
    RTV2_BREAKPOINT_RESUME = 1554,
    RTV2_CAPABILITIES = 4032,
    RTV2_DISCONNECT = 4033,
    RTV2_APPLICATION_OK = 33026,
    RTV2_APPLICATION_ERROR = 33027,
    RTV2_RUN_STATE = 33028,
};

class CRuntimeV2Comm : public CAbstractComm {
public:
    CRuntimeV2Comm(unsigned short codeIdPar, unsigned short targetInfoAddrPar, unsigned short exeMemoIdPar,
                   unsigned short fullMemoIdPar, unsigned short downloadAddrPar, unsigned short downloadAnswerPar,
                   unsigned short commandPar, unsigned short responsePar, const std::wstring& defaultConfig,
                   CDownloader* code, CDownloader* source, CDownloader* symbols, CUploader* sourceUp,
                   CUploader* symbolsUp);
    ~CRuntimeV2Comm() override;

    bool VerifyTargetIdentity(const std::wstring& targetId, const std::wstring& processor,
                              const std::wstring& communication, bool always, CUserInteraction* user) override;
    bool SwapCodeArea(CPlcFile& codeFile) override;
    bool GetTargetInfo(_TARGETADDRS_EX& info) override;
    bool PrepareDownload(CPlcFile* codeFile) override;
    bool InitSourceCodeDownload(CPlcTargetSourceFile* file) override;
    bool DownloadSourceCode(CPlcTargetSourceFile* file) override;
    bool EndSourceCodeDownload() override;
    bool UploadSourceCode(CPlcTargetSourceFile& file) override;
    bool InitDebugSymbolsDownload(bool buffered, CPlcTargetDebugSymbolsFile* file) override;
    bool DownloadDebugSymbols(bool buffered, CPlcTargetDebugSymbolsFile* file) override;
    bool EndDebugSymbolsDownload(bool buffered) override;
    bool InitDebugSymbolsUpload(bool buffered) override;
    CPlcTargetDebugSymbolsFile* UploadDebugSymbols(bool buffered) override;
    bool EndDebugSymbolsUpload(bool buffered) override;
    bool GetCodeId(unsigned long& id) override;
    bool GetSourceCodeID(unsigned long& id) override;
    bool GetDebugSymbolsID(unsigned long& id) override;
    bool GetExeMemoId(unsigned long& id) override;
    bool GetFullMemoId(unsigned long& id) override;
    unsigned short DownloadRequest() override;
    bool Reset() override;
    bool EndPatchDownload(bool withCheck) override;
    bool Connect(bool on) override;
    bool WriteCode(CPlcFile& codeFile) override;
    bool GetPlcBreakpointAddress(unsigned long& address) override;
    bool GetBreakpointMask(unsigned long& mask) override;
    bool TargetRun() override;
    unsigned long GetDownloadAddress() override;
    bool GetSourceAreaSize(unsigned long& size) override;
    bool GetSourceAreaAddress(unsigned long& address) override;
    bool TestTarget(const wchar_t* protocolName) override;
    bool IsPlcApplicationOk(bool& ok) override;
    bool IsPlcApplicationRunning(bool& running, bool& logsPending, bool enabled) override;
    bool GetPlcApplicationErrorCode(unsigned short& code) override;
    bool GetRemoteLog(_PLCREMOTELOG* record) override;
    bool RewindRemoteLogs() override;
    bool WriteMemory(const void* data, unsigned long address, unsigned long length) override = 0;
    bool ReadMemory(void* data, unsigned long address, unsigned long length) override = 0;

    virtual bool GetParameter(unsigned long& value, long index);
    virtual bool CheckProcessorName(const std::wstring& name);
    virtual std::wstring GetProcessorName();
    virtual bool CheckTargetCommunication(const std::wstring& name);
    virtual std::wstring GetTargetCommunication();
    virtual bool CheckTargetID(const std::wstring& id);
    virtual std::wstring GetTargetID();
    virtual void PrintTargetRuntimeInfo(CUserInteraction* user);

    bool IsExtendedAck() const { return m_extendedAck; }
    bool IsProtocolConnected() const { return m_connected; }

protected:
    unsigned short GetCommandIPA() override { return m_commandPar; }
    unsigned short GetCommandResponseIPA() override { return m_responsePar; }
    bool AckReceived(unsigned short command, unsigned short word) override;
    bool NackReceived(unsigned short command, unsigned short word) override;
    bool UploadTables(CImgFile& image) override;

    // A command and its 32-bit answer; an argument, when given, is written to the response first.
    bool Ask(unsigned short command, unsigned long& answer);
    bool Tell(unsigned short command, unsigned long argument);
    bool DownloadWithRetry(const unsigned char* data, unsigned long length, CDownloader& downloader,
                           unsigned long address);
    bool UploadWithRetry(std::vector<unsigned char>& bytes, unsigned long length, CUploader& uploader,
                         unsigned long address);
    bool BufferedDownload(const std::vector<unsigned char>& bytes, CDownloader& downloader, unsigned long bufferAddress,
                          unsigned long bufferSize);
    bool BufferedUpload(std::vector<unsigned char>& bytes, unsigned long length, CUploader& uploader,
                        unsigned long bufferAddress, unsigned long bufferSize);

private:
    bool m_connected = false;
    bool m_extendedAck = false;
    std::unique_ptr<CTargetInfoCheck> m_identity;
    unsigned long m_breakpointMaskAddress = kUnknownAddress;
    unsigned long m_runStateAddress = kUnknownAddress;
    unsigned short m_codeIdPar;
    unsigned short m_exeMemoIdPar;
    unsigned short m_fullMemoIdPar;
    unsigned short m_downloadAddrPar;
    unsigned short m_downloadAnswerPar;
    unsigned short m_targetInfoAddrPar;
    unsigned short m_commandPar;
    unsigned short m_responsePar;
    std::unique_ptr<CDownloader> m_codeDownloader;
    std::unique_ptr<CDownloader> m_sourceDownloader;
    std::unique_ptr<CDownloader> m_symbolsDownloader;
    std::unique_ptr<CUploader> m_sourceUploader;
    std::unique_ptr<CUploader> m_symbolsUploader;
};
