#pragma once
// The processor side of the extension configuration file "DRExtConfig.xml" (program folder):
//
//   <DravonixConfiguration version="1">
//     <ProcExt><processor name="ARM" dll="QeArmBackend.dll" init="10"/></ProcExt>
//     <TargetExt>...</TargetExt>
//     <Simulator proc="..." defaulttarget="..."/>
//   </DravonixConfiguration>
//
// The file is read once, at construction (at most kMaxConfigBytes; a larger, missing or malformed file
// leaves the loader disabled and every request fails with a trace line). A plug-in file is loaded at its
// first request and initialised once; only a successful Init is remembered, so a plug-in whose Init fails
// is tried again at the next request. Two processors naming the same file share one loaded library.
// Trace levels: 0x200 loading, 0x2000 calls.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeProjectCore/manager/ProcExtExports.h"

namespace qe {
class Library;
}

class CProcExtLoader {
public:
    static constexpr std::uintmax_t kMaxConfigBytes = 4u << 20;

    explicit CProcExtLoader(const std::wstring& configPath);
    ~CProcExtLoader();
    CProcExtLoader(const CProcExtLoader&) = delete;
    CProcExtLoader& operator=(const CProcExtLoader&) = delete;

    bool IsLoaded() const { return m_loaded; }
    // The plug-in of the processor, loaded and initialised; null on any failure. init and xml receive the
    // element's "init" number (0 when absent or not a number) and its XML text.
    qe::Library* LoadExtension(const std::wstring& processor, int& init, std::wstring& xml);
    void* GetExtensionFunction(const std::wstring& processor, const char* exportName, int& init, std::wstring& xml);
    // How many plug-in files are loaded and initialised.
    std::size_t LoadedCount() const { return m_libraries.size(); }

    CCodeGenerator* AllocateCodeGen(const std::wstring& processor, CAddressGen* addressGen, CPlcModule* module,
                                    CImgFile* image);
    CAddressGen* AllocateAddressGen(const std::wstring& processor);
    CRealDebug* AllocateRealDebugger(const std::wstring& processor, CRealDebManager* manager, CImgFile* image);
    CGraphRealDebug* AllocateGraphRealDebugger(const std::wstring& processor, CRealDebManager* manager,
                                               CImgFile* image);
    CFwHeaderGenerator* AllocateFwHeaderGenerator(const std::wstring& processor);
    // The processor used in simulation; empty when the file names none.
    std::wstring GetSimulatorProcessor() const;

    // An "init" text as a number: a decimal integer (blanks around it allowed), else 0.
    static int ParseInit(const std::wstring& text);

private:
    template <typename Fn, typename Call>
    auto Invoke(const std::wstring& processor, const char* exportName, const Call& call)
        -> decltype(call(Fn(), 0, std::wstring()));
    pugi::xml_node FindProcessor(const std::wstring& processor) const;

    CXmlDocument m_document;
    bool m_loaded = false;
    std::map<std::wstring, std::unique_ptr<qe::Library>> m_libraries; // by the "dll" text
};
