/*
 * Resolves a target name to its plug-in library and calls that library's exports, and answers
 * queries about targets straight from the configuration. The factory and options calls go through
 * Export to LoadExtension, which reads the init number, loads and initialises the library when
 * needed and keeps it in m_libraries. The queries for simulation and source download only read the
 * XML and load no plug-in. Plug-in problems are traced and, when a communication manager with an
 * output window exists, also shown to the user through Report.
 */
#include "QeProjectCore/manager/TargetExtLoader.h"

#include <filesystem>

#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/manager/ProcExtLoader.h"
#include "QeProjectCore/manager/TargetExtExports.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "os/Library.h"

namespace {
constexpr std::uint32_t kTraceConfig = 0x200;
constexpr std::uint32_t kTraceCall = 0x2000;
constexpr unsigned kMsgPluginFailed = 20139;
constexpr unsigned kMsgTargetMissing = 20140;
} // namespace

CTargetExtLoader::CTargetExtLoader(CCommManager* comm, const std::wstring& configPath) : m_comm(comm)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(qe::PathFromWide(configPath), ec);
    if (!ec && size <= kMaxConfigBytes && m_document.LoadFile(configPath) && m_document.DocumentElement()) {
        m_loaded = true;
        AltTraceInN(kTraceConfig, L"Dravonix extensions configuration file %s succesfully loaded", configPath);
        // An absent version keeps the default of 1, while text that is not a number becomes 0.
        // Both count as the old format in GetSourceDownloadTargets, which tests for a version
        // above 1.
        const std::wstring version = qe::xml::GetAttribute(m_document.DocumentElement(), L"version");
        if (!version.empty())
            m_version = CProcExtLoader::ParseInit(version);
    } else {
        m_document.reset();
        AltTraceInN(kTraceConfig, L"Can't load Dravonix extensions configuration file %s", configPath);
    }
}

CTargetExtLoader::~CTargetExtLoader()
{
    // The map is keyed by target name, so the file name for the trace has to be asked of the
    // library before it is released. Objects obtained from the plug-ins must be gone by then,
    // since their code lives in these libraries.
    for (auto& [name, library] : m_libraries) {
        AltTraceInN(kTraceCall, L"Unloading %s", qe::WideFromPath(library->File()));
        library.reset();
    }
}

pugi::xml_node CTargetExtLoader::FindTarget(const std::wstring& targetName) const
{
    // Compared directly rather than through a query text with the name in it, so that quotes or brackets in
    // a name cannot change the query.
    const std::string name = qe::xml::ToUtf8(targetName);
    pugi::xml_node root = m_document.DocumentElement();
    if (!root || std::string_view(root.name()) != "DravonixConfiguration")
        return {};
    // All TargetExt sections are searched in document order and the first element with exactly
    // this name wins.
    for (pugi::xml_node ext : root.children("TargetExt"))
        for (pugi::xml_node element : ext.children("target"))
            if (name == element.attribute("name").value())
                return element;
    return {};
}

void CTargetExtLoader::Report(unsigned message, const std::wstring& argument) const
{
    // The loader also works without a communication manager or without an output window; the
    // message is then dropped and the trace lines written by LoadExtension remain.
    if (m_comm == nullptr)
        return;
    if (COutWindow* window = m_comm->GetOutputWindow())
        window->AddText(qe::store::FormatString(message, argument) + L"\n");
}

qe::Library* CTargetExtLoader::LoadExtension(const std::wstring& targetName, int& init)
{
    // Set first so that init is 0 on the early returns. A disabled loader leaves here without a
    // message to the user.
    init = 0;
    if (!m_loaded)
        return nullptr;
    pugi::xml_node element = FindTarget(targetName);
    if (!element) {
        Report(kMsgTargetMissing, targetName);
        AltTraceInN(kTraceConfig, L"Target extension for %s not found", targetName);
        return nullptr;
    }
    // Taken from the element before the cache lookup, because a cached library does not carry the
    // number and every call to an export needs it.
    init = CProcExtLoader::ParseInit(qe::xml::GetAttribute(element, L"init"));
    const std::wstring dll = qe::xml::GetAttribute(element, L"dll");
    if (dll.empty()) {
        Report(kMsgPluginFailed, dll);
        AltTraceInN(kTraceConfig, L"Target extension DLL for %s not specified", targetName);
        return nullptr;
    }
    // Keyed by target name rather than by file: if targets A and B both name one dll, the first
    // request for B misses the entry of A and runs Init again for B.
    if (auto it = m_libraries.find(targetName); it != m_libraries.end())
        return it->second.get();
    AltTraceInN(kTraceCall, L"Loading %s", dll);
    std::unique_ptr<qe::Library> library = qe::Library::Load(dll);
    if (!library) {
        Report(kMsgPluginFailed, dll);
        AltTraceInN(kTraceCall, L"Failed to load %s", dll);
        return nullptr;
    }
    auto initFn = reinterpret_cast<prj::TargetInitFn>(library->GetProcAddress("Init"));
    if (!initFn) {
        Report(kMsgPluginFailed, dll);
        AltTraceInN(kTraceCall, L"Function Init() not found in %s", dll);
        return nullptr;
    }
    // Init receives the project manager, or null when the loader was built without a communication
    // manager. It must succeed before the library enters the map; on failure the local pointer
    // gives the library up and the next request starts over.
    if (initFn(qe::store::CoreStringsModule(), m_comm ? m_comm->GetPrjManager() : nullptr) == 0) {
        Report(kMsgPluginFailed, dll);
        AltTraceInN(kTraceCall, L"Failed to initialize %s", dll);
        return nullptr;
    }
    // Ownership passes to the map, so callers get a borrowed pointer that lasts as long as the
    // loader.
    return m_libraries.emplace(targetName, std::move(library)).first->second.get();
}

void* CTargetExtLoader::Export(const std::wstring& targetName, const char* exportName, int& init)
{
    // init is filled by this call even when the export turns out to be missing, so it may be used
    // only after the returned address has been checked.
    qe::Library* library = LoadExtension(targetName, init);
    if (library == nullptr)
        return nullptr;
    void* function = library->GetProcAddress(exportName);
    if (function == nullptr)
        AltTraceInN(kTraceCall, L"Function %s() not found for %s", qe::Utf8ToWide(exportName), targetName);
    else
        AltTraceInN(kTraceCall, L"Running %s(%d) for %s", qe::Utf8ToWide(exportName), init, targetName);
    return function;
}

CTargetComm* CTargetExtLoader::AllocateTargetComm(const std::wstring& targetName)
{
    int init = 0;
    auto fn = reinterpret_cast<prj::AllocateTargetCommFn>(Export(targetName, "AllocateTargetComm", init));
    return fn ? fn(init) : nullptr;
}

CTargetBinaryGenerator* CTargetExtLoader::AllocateTargetBinaryGenerator(const std::wstring& targetName)
{
    int init = 0;
    auto fn = reinterpret_cast<prj::AllocateTargetBinaryGeneratorFn>(
        Export(targetName, "AllocateTargetBinaryGenerator", init));
    return fn ? fn(init) : nullptr;
}

bool CTargetExtLoader::GetCustomerViewOptions(const std::wstring& targetName, bool& sourceDownloadImposed)
{
    int init = 0;
    auto fn = reinterpret_cast<prj::GetCustomerViewOptionsFn>(Export(targetName, "GetCustomerViewOptions", init));
    if (fn == nullptr)
        return false;
    // The options stay the property of the plug-in: the one flag needed is copied out and nothing
    // is deleted. On each path that returns false, sourceDownloadImposed keeps the value the
    // caller gave it.
    const CCustomerViewOptions* options = fn(init);
    if (options == nullptr)
        return false;
    sourceDownloadImposed = options->IsSourceDownloadImposed();
    return true;
}

void CTargetExtLoader::GetSourceDownloadTargets(std::map<std::wstring, std::wstring>& targets) const
{
    if (!m_loaded)
        return;
    pugi::xml_node root = m_document.DocumentElement();
    if (std::string_view(root.name()) != "DravonixConfiguration")
        return;
    for (pugi::xml_node ext : root.children("TargetExt"))
        for (pugi::xml_node element : ext.children("target")) {
            // With version 1 every target is listed. From version 2 the attribute must be exactly
            // "true", so an absent attribute, "1" or "True" leaves the target out.
            if (m_version > 1 && std::string_view(element.attribute("hasSourcecodeDownload").value()) != "true")
                continue;
            // Entries already in the caller's map are kept, but a repeated name takes the
            // description of the later element.
            targets[qe::xml::GetAttribute(element, L"name")] = qe::xml::GetAttribute(element, L"desc");
        }
}

std::wstring CTargetExtLoader::GetSimulatorTarget(const std::wstring& targetName) const
{
    if (!m_loaded)
        return {};
    // The presence of simtarget decides, not its content: an empty simtarget returns empty text
    // and does not fall back to the default. An unknown target and one without the attribute both
    // go on to defaulttarget.
    if (pugi::xml_node element = FindTarget(targetName); element && element.attribute("simtarget"))
        return qe::xml::GetAttribute(element, L"simtarget");
    AltTraceInN(kTraceConfig, L"Target extension of %s for Simulator not found", targetName);
    pugi::xml_node root = m_document.DocumentElement();
    if (std::string_view(root.name()) == "DravonixConfiguration")
        if (pugi::xml_attribute fallback = root.child("Simulator").attribute("defaulttarget"))
            return qe::xml::ToWide(fallback.value());
    AltTraceIn0(kTraceConfig, L"Default Target extension for Simulator not found");
    return {};
}
