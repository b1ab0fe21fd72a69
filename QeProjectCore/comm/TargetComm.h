#pragma once
// The protocol object of one connection, made by a target plug-in. The base answers for a protocol that
// says nothing special: little-endian, global initialisation supported, target files only on request,
// source password used.
#include <atomic>
#include <cstdint>
#include <string>

class COutWindow;

class CTargetComm {
public:
    CTargetComm() = default;
    virtual ~CTargetComm() = default;
    CTargetComm(const CTargetComm&) = delete;
    CTargetComm& operator=(const CTargetComm&) = delete;

    virtual bool IsBigEndian() const { return m_bigEndian; }
    virtual bool IsGlobalInitSupported() const { return true; }
    virtual bool IsAlwaysGenerateTargetFiles() const { return false; }
    virtual bool UseSourcePassword() const { return true; }

    void SetOutputWindow(COutWindow* window) { m_outWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    void SetTargetName(const std::wstring& name) { m_targetName = name; }
    const std::wstring& GetTargetName() const { return m_targetName; }
    // Progress of the running transfer and size of the target's source (bytes).
    std::uint32_t GetTransferredBytes() const { return m_transferred.load(); }
    std::uint32_t GetSourceSize() const { return m_sourceSize.load(); }

protected:
    bool m_bigEndian = false;
    COutWindow* m_outWindow = nullptr;
    std::wstring m_targetName;
    std::atomic<std::uint32_t> m_transferred{0};
    std::atomic<std::uint32_t> m_sourceSize{0};
};
