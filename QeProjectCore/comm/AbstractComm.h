#pragma once
// A protocol over the device link: the link's configuration string (with a default while none is set),
// its opening and closing on Connect, its settings dialog and its address and time-out. Protocol classes
// of target plug-ins derive from it and supply the target-specific operations left pure here.
#include "QeProjectCore/comm/TargetComm.h"

class CAbstractComm : public CTargetComm {
public:
    explicit CAbstractComm(const std::wstring& defaultConfig) : m_defaultConfig(defaultConfig) {}
    ~CAbstractComm() override;

    std::wstring GetConfigString() override { return GetConfigString(nullptr); }
    void SetConfigString(std::wstring text) override { SetConfigString(std::move(text), nullptr); }
    bool GetTargetInfo(_TARGETADDRS_EX& info) override = 0;
    bool PrepareDownload(CPlcFile* codeFile) override = 0;
    bool GetCodeId(unsigned long& id) override = 0;
    unsigned short DownloadRequest() override = 0;
    bool Reset() override = 0;
    bool Connect(bool on) override;
    bool Config() override;
    int GetDeviceAddr() override;
    short GetTimeOut() override;
    void SetTimeOut(short milliseconds) override;
    bool WriteCode(CPlcFile& codeFile) override = 0;
    bool WriteMemory(const void* data, unsigned long address, unsigned long length) override = 0;
    bool ReadMemory(void* data, unsigned long address, unsigned long length) override = 0;
    unsigned long GetDownloadAddress() override = 0;

    // The configuration string; while it is empty it first becomes the default one.
    virtual std::wstring GetConfigString(CDeviceMng* link);
    virtual void SetConfigString(std::wstring text, CDeviceMng* link);

protected:
    // Shows a numbered message through the message window (style 16, the stop style).
    void ShowMessage(const std::wstring& text);

    std::wstring m_defaultConfig;
};
