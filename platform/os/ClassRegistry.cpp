/*
 * Maps class ids and ProgIDs to object factories and creates COM-style objects from them. Creation
 * tries the in-process table first, then the registry hive, which can name a library to load or a
 * command for the local activator. A loaded library is expected to have registered its class by
 * the time the table is searched again. The table, hive and activator share m_lock, which is not
 * recursive, so it is released before Hive(), a factory or the activator is called.
 */
#include "os/ClassRegistry.h"
#include "os/NoCase.h"

#include <cwctype>
#include <memory>
#include <vector>

#include "os/Library.h"
#include "os/Registry.h"

namespace qe {
ClassRegistry& ClassRegistry::Process()
{
    static ClassRegistry registry;
    return registry;
}

bool ClassRegistry::Register(std::wstring progId, const Guid& clsid, Factory factory)
{
    if (!factory || clsid.IsNull())
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // A class id is never replaced: a second registration fails and the first factory stays.
    if (m_classes.count(clsid))
        return false;
    // ProgIDs are unique regardless of case, but any number of classes may have an empty one,
    // reachable by class id only.
    for (const auto& [id, entry] : m_classes)
        if (!progId.empty() && EqualsNoCase(entry.progId, progId))
            return false;
    m_classes.emplace(clsid, Entry{std::move(progId), std::move(factory)});
    return true;
}

void ClassRegistry::Unregister(const Guid& clsid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_classes.erase(clsid);
}

RegistryHive* ClassRegistry::SetHive(RegistryHive* hive)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // m_hiveSet tells "never set" from "set to null": the first falls back to the process hive,
    // the second turns registry lookups off.
    RegistryHive* previous = m_hiveSet ? m_hive : &RegistryHive::Process();
    m_hive = hive;
    m_hiveSet = true;
    return previous;
}

void ClassRegistry::SetLocalActivator(LocalActivator activator)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_activator = std::move(activator);
}

RegistryHive* ClassRegistry::Hive() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hiveSet ? m_hive : &RegistryHive::Process();
}

HRESULT ClassRegistry::CLSIDFromProgID(std::wstring_view progId, Guid& clsid) const
{
    if (progId.empty())
        return CO_E_CLASSSTRING;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [id, entry] : m_classes) {
            if (EqualsNoCase(entry.progId, progId)) {
                clsid = id;
                return S_OK;
            }
        }
    }
    // A ProgID is a single key name; one holding '\' would reach into another key.
    if (progId.find(L'\\') != std::wstring_view::npos)
        return CO_E_CLASSSTRING;
    if (RegistryHive* hive = Hive()) {
        auto text = hive->GetString(RegRoot::ClassesRoot, std::wstring(progId) + L"\\CLSID");
        // A missing or malformed CLSID value ends as CO_E_CLASSSTRING, with clsid left untouched.
        if (auto parsed = text ? Guid::Parse(*text) : std::nullopt) {
            clsid = *parsed;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT ClassRegistry::CreateRegistered(const Guid& clsid, const Guid& iid, void** out) const
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_classes.find(clsid);
        if (it == m_classes.end())
            return REGDB_E_CLASSNOTREG;
        factory = it->second.factory;
    }
    // The factory runs outside the lock: it may create further objects of ours.
    IUnknown* object = factory();
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(iid, out);
    // Drops the factory's reference. On success the caller keeps the one QueryInterface added; on
    // failure this frees an object nobody else holds.
    object->Release();
    return hr;
}

bool ClassRegistry::LoadServer(const std::wstring& storedName) const
{
    // A lock of its own, so that code run by the load can still call Register, which takes m_lock.
    std::lock_guard<std::mutex> lock(m_loadLock);
    // Server libraries stay loaded until the process ends: objects they made may live anywhere, and their
    // registrars take their classes back as the process ends.
    static auto* loaded = new std::vector<std::unique_ptr<Library>>();
    // Compares resolved paths, so two stored names for one file load it once.
    for (const auto& library : *loaded)
        if (library->File() == ResolveLibraryPath(storedName))
            return true;
    auto library = Library::Load(storedName);
    if (!library)
        return false;
    loaded->push_back(std::move(library));
    return true;
}

HRESULT ClassRegistry::CreateInstance(const Guid& clsid, const Guid& iid, void** out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only "not registered" leads on to the hive; a registered class that lacks the interface
    // returns its own error.
    HRESULT hr = CreateRegistered(clsid, iid, out);
    if (hr != REGDB_E_CLASSNOTREG)
        return hr;
    RegistryHive* hive = Hive();
    if (!hive)
        return REGDB_E_CLASSNOTREG;
    std::wstring key = L"CLSID\\" + clsid.ToString();
    // An InprocServer32 entry decides the outcome: if its library fails to load, LocalServer32 is
    // not tried.
    if (auto library = hive->GetString(RegRoot::ClassesRoot, key + L"\\InprocServer32")) {
        if (library->empty() || !LoadServer(*library))
            return CO_E_DLLNOTFOUND;
        return CreateRegistered(clsid, iid, out);
    }
    if (auto command = hive->GetString(RegRoot::ClassesRoot, key + L"\\LocalServer32")) {
        LocalActivator activator;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            activator = m_activator;
        }
        if (!activator)
            return REGDB_E_CLASSNOTREG;
        hr = activator(clsid, *command, iid, out);
        if (Failed(hr))
            *out = nullptr;
        return hr;
    }
    return REGDB_E_CLASSNOTREG;
}

RefPtr<IDispatch> ClassRegistry::CreateObject(std::wstring_view progIdOrClsid, HRESULT* result) const
{
    HRESULT hr = S_OK;
    Guid clsid;
    // Text that parses as a class id is never looked up as a ProgID.
    if (auto parsed = Guid::Parse(progIdOrClsid))
        clsid = *parsed;
    else
        hr = CLSIDFromProgID(progIdOrClsid, clsid);
    void* out = nullptr;
    if (Succeeded(hr))
        hr = CreateInstance(clsid, IID_IDispatch, &out);
    if (result)
        *result = hr;
    // Adopt takes over the reference CreateInstance handed out, so none is added here.
    return Succeeded(hr) && out ? RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(out)) : RefPtr<IDispatch>();
}
} // namespace qe
