#pragma once
// The identity of a connected target: its system-information text, read from target memory through the
// protocol object and parsed as XML (root of any name; children "id", "proc", "comm", "qeplc",
// "sysinfo"), compared with the project's target id, processor and communication name.
#include <string>

class CTargetComm;
class CUserInteraction;

class CTargetInfoCheck {
public:
    explicit CTargetInfoCheck(CTargetComm* comm) : m_comm(comm) {}
    CTargetInfoCheck(const CTargetInfoCheck&) = default;
    CTargetInfoCheck& operator=(const CTargetInfoCheck&) = default;
    virtual ~CTargetInfoCheck() = default;

    void ResetInfo();
    // Empties the fields, reads the text from the target and parses it.
    bool GetTargetXmlInfoStream();
    // False when the text does not parse or has no root element; a missing child gives an empty field.
    bool LoadXML(const wchar_t* text);

    // Exact, case-sensitive comparisons.
    bool CheckTargetID(const std::wstring& id) const { return id == m_targetId; }
    bool CheckProcessorName(const std::wstring& name) const { return name == m_processor; }
    bool CheckTargetCommunication(const std::wstring& name) const { return name == m_communication; }
    const std::wstring& GetTargetID() const { return m_targetId; }
    const std::wstring& GetProcessorName() const { return m_processor; }
    const std::wstring& GetTargetCommunication() const { return m_communication; }
    const std::wstring& GetTargetInfoQeplc() const { return m_runtime; }
    const std::wstring& GetSysInfo() const { return m_sysInfo; }

    // Prints what the target reported: its id and processor (or the processor alone), the run-time, the
    // system information when there is one, and a blank line.
    void PrintTargetRuntimeInfo(CUserInteraction* user) const;

private:
    CTargetComm* m_comm;
    std::wstring m_targetId;
    std::wstring m_processor;
    std::wstring m_communication;
    std::wstring m_runtime;
    std::wstring m_sysInfo;
};
