/*
 * Finds a processor's entry in the extension configuration, brings up the plug-in library it names
 * and calls that library's factory exports. A request passes from an Allocate method through
 * Invoke and GetExtensionFunction to LoadExtension, which finds the XML element, takes the library
 * from m_libraries or loads it, and hands the element's init number and XML text back up. The
 * document stays as the constructor left it, while m_libraries gains an entry at each first
 * successful load. An export that cannot be reached ends in a trace line and a null result.
 */
#include "QeProjectCore/manager/ProcExtLoader.h"

#include <charconv>
#include <climits>
#include <filesystem>

#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "os/Library.h"

namespace {
constexpr std::uint32_t kTraceLoad = 0x200;
constexpr std::uint32_t kTraceCall = 0x2000;
} // namespace

CProcExtLoader::CProcExtLoader(const std::wstring& configPath)
{
    // With an error_code a missing file sets ec instead of throwing, and the && chain below then
    // stops before anything is parsed. A file of exactly 4 << 20 = 4194304 bytes is still
    // accepted.
    std::error_code ec;
    const auto size = std::filesystem::file_size(qe::PathFromWide(configPath), ec);
    if (!ec && size <= kMaxConfigBytes && m_document.LoadFile(configPath) && m_document.DocumentElement()) {
        m_loaded = true;
        AltTraceInN(kTraceLoad, L"Dravonix extensions configuration file %s succesfully loaded", configPath);
    } else {
        // FindProcessor does not look at m_loaded, so the document is emptied to keep a partly
        // read or oversized configuration from being searched.
        m_document.reset();
        AltTraceInN(kTraceLoad, L"Can't load Dravonix extensions configuration file %s", configPath);
    }
}

CProcExtLoader::~CProcExtLoader()
{
    // Each library is released by hand so that its trace line comes before the release. Objects
    // made by a plug-in run code from its library, so they must be deleted before the loader ends.
    for (auto& [path, library] : m_libraries) {
        AltTraceInN(kTraceLoad, L"Unloading %s", path);
        library.reset();
    }
}

int CProcExtLoader::ParseInit(const std::wstring& text)
{
    // For " +10 " begin is 1 and end is 3, which keeps the three characters "+10". Blank or empty
    // text gives npos and answers 0.
    std::size_t begin = text.find_first_not_of(L" \t\r\n");
    std::size_t end = text.find_last_not_of(L" \t\r\n");
    if (begin == std::wstring::npos)
        return 0;
    const std::string digits = WideToUtf8String(text.substr(begin, end - begin + 1));
    long long value = 0;
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over. Blank text
    // has already returned, so digits[0] exists.
    const char* first = digits.data() + (digits[0] == '+' ? 1 : 0);
    const auto [ptr, err] = std::from_chars(first, digits.data() + digits.size(), value);
    // The number must use up the whole text: "10x" stops at the x and gives 0. Reading into a long
    // long lets 3000000000 be parsed and then refused by the range test.
    if (err != std::errc() || ptr != digits.data() + digits.size() || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

pugi::xml_node CProcExtLoader::FindProcessor(const std::wstring& processor) const
{
    // The elements are compared directly rather than through an XPath text with the name in it, so that a
    // name with quotes or brackets cannot change the query.
    const std::string name = qe::xml::ToUtf8(processor);
    // An emptied document gives a null root whose name is an empty string, so the name test below
    // also covers a disabled loader.
    pugi::xml_node root = m_document.DocumentElement();
    if (std::string_view(root.name()) != "DravonixConfiguration")
        return {};
    // There may be several ProcExt sections; the first match in document order wins. The
    // comparison is exact, so upper and lower case differ.
    for (pugi::xml_node ext : root.children("ProcExt"))
        for (pugi::xml_node element : ext.children("processor"))
            if (name == element.attribute("name").value())
                return element;
    return {};
}

qe::Library* CProcExtLoader::LoadExtension(const std::wstring& processor, int& init, std::wstring& xml)
{
    // Cleared before the first return, so a failed request does not leave the caller with values
    // from an earlier one.
    init = 0;
    xml.clear();
    if (!m_loaded) {
        AltTraceIn0(kTraceLoad, L"Processor extension loader not enabled");
        return nullptr;
    }
    pugi::xml_node element = FindProcessor(processor);
    if (!element) {
        AltTraceInN(kTraceLoad, L"Processor extension for %s not found", processor);
        return nullptr;
    }
    const std::wstring dll = qe::xml::GetAttribute(element, L"dll");
    if (dll.empty()) {
        AltTraceInN(kTraceLoad, L"Processor extension DLL for %s not specified", processor);
        return nullptr;
    }
    // Read at every request, before the cache is consulted, because processors sharing a library
    // can differ here. With init 10 and 11 on one file, Init runs once, yet the factories receive
    // 10 or 11 according to the processor.
    init = ParseInit(qe::xml::GetAttribute(element, L"init"));
    xml = qe::xml::OuterXml(element);
    // The key is the dll text exactly as written, so two spellings of one path are loaded and
    // initialised separately.
    if (auto it = m_libraries.find(dll); it != m_libraries.end()) {
        AltTraceInN(kTraceLoad, L"Processor extension DLL %s already loaded", dll);
        return it->second.get();
    }
    AltTraceInN(kTraceLoad, L"Loading %s", dll);
    std::wstring reason;
    std::unique_ptr<qe::Library> library = qe::Library::Load(dll, &reason);
    if (!library) {
        AltTraceInN(kTraceLoad, L"Failed to load %s", dll);
        return nullptr;
    }
    // Until the emplace below, the local pointer owns the library. A missing or failing Init
    // therefore drops it on return and leaves m_libraries as it was.
    auto initFn = reinterpret_cast<prj::ProcInitFn>(library->GetProcAddress("Init"));
    if (!initFn) {
        AltTraceInN(kTraceLoad, L"Function Init() not found in %s", dll);
        return nullptr;
    }
    if (initFn(qe::store::CoreStringsModule()) == 0) {
        AltTraceInN(kTraceLoad, L"Failed to initialize %s", dll);
        return nullptr;
    }
    // The map keeps ownership and std::map does not move its elements, so the returned pointer
    // stays good until the loader is destroyed.
    return m_libraries.emplace(dll, std::move(library)).first->second.get();
}

void* CProcExtLoader::GetExtensionFunction(const std::wstring& processor, const char* exportName, int& init,
                                           std::wstring& xml)
{
    if (!m_loaded) {
        AltTraceIn0(kTraceLoad, L"Processor extension loader not enabled");
        return nullptr;
    }
    qe::Library* library = LoadExtension(processor, init, xml);
    if (!library)
        return nullptr;
    void* function = library->GetProcAddress(exportName);
    if (!function)
        AltTraceInN(kTraceCall, L"Function %s() not found in %s", qe::Utf8ToWide(exportName), processor);
    return function;
}

// Looks the export up and, when present, traces the call and makes it with the element's init number and
// XML text; null when the export cannot be reached.
template <typename Fn, typename Call>
auto CProcExtLoader::Invoke(const std::wstring& processor, const char* exportName, const Call& call)
    -> decltype(call(Fn(), 0, std::wstring()))
{
    int init = 0;
    std::wstring xml;
    // GetProcAddress yields an untyped address, so Fn must be the type that ProcExtExports.h
    // declares for this very export name.
    auto fn = reinterpret_cast<Fn>(GetExtensionFunction(processor, exportName, init, xml));
    if (!fn)
        return nullptr;
    return call(fn, init, xml);
}

namespace {
void TraceRun(const char* exportName, const std::wstring& processor)
{
    AltTraceInN(kTraceCall, L"Running %s() of %s", qe::Utf8ToWide(exportName), processor);
}
} // namespace

CCodeGenerator* CProcExtLoader::AllocateCodeGen(const std::wstring& processor, CAddressGen* addressGen,
                                                CPlcModule* module, CImgFile* image)
{
    return Invoke<prj::AllocateCodeGenFn>(
        processor, "AllocateCodeGen", [&](prj::AllocateCodeGenFn fn, int init, const std::wstring& xml) {
            AltTraceInN(kTraceCall, L"Running AllocateCodeGen(%08X,%08X,%08X) of %s",
                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(addressGen)),
                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(module)),
                        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(image)), processor);
            // The text pointer refers to the local string in Invoke, which ends with this request;
            // a plug-in that needs the XML later has to copy it.
            return fn(addressGen, module, image, init, xml.c_str());
        });
}

CAddressGen* CProcExtLoader::AllocateAddressGen(const std::wstring& processor)
{
    const char* name = "AllocateAddressGen";
    return Invoke<prj::AllocateAddressGenFn>(processor, name, [&](auto fn, int init, const std::wstring&) {
        TraceRun(name, processor);
        return fn(init);
    });
}

CRealDebug* CProcExtLoader::AllocateRealDebugger(const std::wstring& processor, CRealDebManager* manager,
                                                 CImgFile* image)
{
    const char* name = "AllocateRealDebugger";
    return Invoke<prj::AllocateRealDebuggerFn>(processor, name, [&](auto fn, int init, const std::wstring&) {
        TraceRun(name, processor);
        return fn(manager, image, init);
    });
}

CGraphRealDebug* CProcExtLoader::AllocateGraphRealDebugger(const std::wstring& processor, CRealDebManager* manager,
                                                           CImgFile* image)
{
    const char* name = "AllocateGraphRealDebugger";
    return Invoke<prj::AllocateGraphRealDebuggerFn>(processor, name, [&](auto fn, int init, const std::wstring&) {
        TraceRun(name, processor);
        return fn(manager, image, init);
    });
}

CFwHeaderGenerator* CProcExtLoader::AllocateFwHeaderGenerator(const std::wstring& processor)
{
    const char* name = "AllocateFwHeaderGenerator";
    return Invoke<prj::AllocateFwHeaderGeneratorFn>(processor, name, [&](auto fn, int init, const std::wstring&) {
        TraceRun(name, processor);
        return fn(init);
    });
}

std::wstring CProcExtLoader::GetSimulatorProcessor() const
{
    pugi::xml_node root = m_document.DocumentElement();
    pugi::xml_attribute proc;
    // proc stays a null attribute unless the loader is enabled and the root name matches. A proc
    // attribute that is present but empty passes the test below and returns empty text without a
    // trace line.
    if (m_loaded && std::string_view(root.name()) == "DravonixConfiguration")
        proc = root.child("Simulator").attribute("proc");
    if (!proc) {
        AltTraceIn0(kTraceLoad, L"Processor extension for Simulator not found");
        return {};
    }
    return qe::xml::ToWide(proc.value());
}
