#pragma once
// Creatable classes by ProgID and CLSID. Libraries register their creatable classes while they load (a static
// ClassRegistrar) and take them back when they unload, so a factory never outlives its code.
//
// Classes not registered in the process are looked up in the registry hive: "<ProgID>\CLSID" gives the CLSID,
// "CLSID\{...}\InprocServer32" names a library ("QeCatalogHost4.dll") that is loaded on first use and stays
// loaded until the process ends, and "CLSID\{...}\LocalServer32" (the program path) goes to the local-server
// activator, when one is installed. Nothing here throws.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os/Dispatch.h"
#include "os/Unknown.h"

namespace qe {
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);

class RegistryHive;

class ClassRegistry {
public:
    // Makes a new object and answers it with one reference, or null.
    using Factory = std::function<IUnknown*()>;
    // Starts or reaches a local server: the class, the "LocalServer32" default value (the program path, maybe
    // with arguments), the interface asked for and where the interface goes.
    using LocalActivator =
        std::function<HRESULT(const Guid& clsid, const std::wstring& serverCommand, const Guid& iid, void** out)>;

    static ClassRegistry& Process();

    // False when the CLSID or the ProgID is taken already (the first registration stays).
    bool Register(std::wstring progId, const Guid& clsid, Factory factory);
    void Unregister(const Guid& clsid);

    // The hive consulted for classes not registered in the process (RegistryHive::Process() unless set; null
    // for none). Answers the one used before. The hive must outlive its use.
    RegistryHive* SetHive(RegistryHive* hive);
    // Installed by the object broker; without one, local servers answer REGDB_E_CLASSNOTREG.
    void SetLocalActivator(LocalActivator activator);

    // ProgIDs compare without case: the process's classes first, then "<ProgID>\CLSID" of the hive.
    // CO_E_CLASSSTRING when unknown.
    HRESULT CLSIDFromProgID(std::wstring_view progId, Guid& clsid) const;
    // Creates the object and asks it for `iid`. REGDB_E_CLASSNOTREG for a class neither registered nor in the
    // hive, for a server library that registers no such class and for a local server without activator;
    // CO_E_DLLNOTFOUND when the server library does not load; E_OUTOFMEMORY when the factory made nothing;
    // E_NOINTERFACE when the object does not offer the interface.
    HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** out) const;
    // By ProgID or "{CLSID}" text, as IDispatch; null on any failure (*result says why when given).
    RefPtr<IDispatch> CreateObject(std::wstring_view progIdOrClsid, HRESULT* result = nullptr) const;

private:
    struct Entry {
        std::wstring progId;
        Factory factory;
    };
    HRESULT CreateRegistered(const Guid& clsid, const Guid& iid, void** out) const;
    RegistryHive* Hive() const;
    // Loads a server library for good; false when it does not load.
    bool LoadServer(const std::wstring& storedName) const;

    mutable std::mutex m_lock;
    std::map<Guid, Entry> m_classes;
    bool m_hiveSet = false;
    RegistryHive* m_hive = nullptr;
    LocalActivator m_activator;
    mutable std::mutex m_loadLock; // one server library loads at a time (its registrar takes m_lock)
};

// Registers a class for the lifetime of the object: static ClassRegistrar reg(L"Vendor.Class.1", clsid, factory);
class ClassRegistrar {
public:
    ClassRegistrar(std::wstring progId, const Guid& clsid, ClassRegistry::Factory factory) : m_clsid(clsid)
    {
        m_registered = ClassRegistry::Process().Register(std::move(progId), clsid, std::move(factory));
    }
    ~ClassRegistrar()
    {
        if (m_registered)
            ClassRegistry::Process().Unregister(m_clsid);
    }
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

private:
    Guid m_clsid;
    bool m_registered;
};
} // namespace qe
