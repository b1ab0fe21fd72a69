#pragma once
// In-process classes by ProgID and CLSID. Libraries register their creatable classes while they load (a static
// ClassRegistrar) and take them back when they unload, so a factory never outlives its code.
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

class ClassRegistry {
public:
    // Makes a new object and answers it with one reference, or null.
    using Factory = std::function<IUnknown*()>;

    static ClassRegistry& Process();

    // False when the CLSID or the ProgID is taken already (the first registration stays).
    bool Register(std::wstring progId, const Guid& clsid, Factory factory);
    void Unregister(const Guid& clsid);

    // ProgIDs compare without case. CO_E_CLASSSTRING when unknown.
    HRESULT CLSIDFromProgID(std::wstring_view progId, Guid& clsid) const;
    // Creates the object and asks it for `iid`; REGDB_E_CLASSNOTREG for an unknown class, E_OUTOFMEMORY when the
    // factory made nothing, E_NOINTERFACE when the object does not offer the interface.
    HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** out) const;
    // By ProgID or "{CLSID}" text, as IDispatch; null on any failure (*result says why when given).
    RefPtr<IDispatch> CreateObject(std::wstring_view progIdOrClsid, HRESULT* result = nullptr) const;

private:
    struct Entry {
        std::wstring progId;
        Factory factory;
    };
    mutable std::mutex m_lock;
    std::map<Guid, Entry> m_classes;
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
