#pragma once
// The target side of the extension configuration file "DRExtConfig.xml":
//
//   <DravonixConfiguration version="2">
//     <TargetExt>
//       <target name="SIM" dll="QeSimTarget.dll" init="1" desc="Simulated PLC" hasSourcecodeDownload="true"
//               simtarget="SIM"/>
//     </TargetExt>
//     <Simulator defaulttarget="SIM"/>
//   </DravonixConfiguration>
//
// The file is read once, at construction (at most kMaxConfigBytes; a larger, missing or malformed file
// leaves the loader disabled and every request fails). A plug-in is loaded and initialised once per target
// name (two targets naming one file initialise it twice); only a successful Init is remembered. Failures go
// to the communication manager's output window: 20140 for a target that is not configured, 20139 for a
// plug-in file that is not named, cannot be loaded, has no Init or whose Init fails. A missing optional
// export is a trace line only. Trace levels: 0x200 configuration, 0x2000 loading and calls.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"

namespace qe {
class Library;
}
class CCommManager;
class CTargetBinaryGenerator;
class CTargetComm;

class CTargetExtLoader {
public:
    static constexpr std::uintmax_t kMaxConfigBytes = 4u << 20;

    CTargetExtLoader(CCommManager* comm, const std::wstring& configPath);
    ~CTargetExtLoader();
    CTargetExtLoader(const CTargetExtLoader&) = delete;
    CTargetExtLoader& operator=(const CTargetExtLoader&) = delete;

    bool IsLoaded() const { return m_loaded; }
    // The root's "version" (1 when absent).
    int GetFileVersion() const { return m_version; }

    // The plug-in of the target, loaded and initialised; null on any failure. init receives the element's
    // "init" number (0 when absent or not a number).
    qe::Library* LoadExtension(const std::wstring& targetName, int& init);
    CTargetComm* AllocateTargetComm(const std::wstring& targetName);
    CTargetBinaryGenerator* AllocateTargetBinaryGenerator(const std::wstring& targetName);
    // True when the plug-in delivered its options (copied into sourceDownloadImposed).
    bool GetCustomerViewOptions(const std::wstring& targetName, bool& sourceDownloadImposed);
    // Target name to description of the targets offered for source import (with file version 2 and above
    // only those marked hasSourcecodeDownload="true"), in document order.
    void GetSourceDownloadTargets(std::map<std::wstring, std::wstring>& targets) const;
    // The target to use in simulation: the target's "simtarget", else the simulator's "defaulttarget",
    // else empty.
    std::wstring GetSimulatorTarget(const std::wstring& targetName) const;

private:
    pugi::xml_node FindTarget(const std::wstring& targetName) const;
    void Report(unsigned message, const std::wstring& argument) const;
    void* Export(const std::wstring& targetName, const char* exportName, int& init);

    CCommManager* m_comm;
    CXmlDocument m_document;
    bool m_loaded = false;
    int m_version = 1;
    std::map<std::wstring, std::unique_ptr<qe::Library>> m_libraries; // by target name
};
