#include "os/ClassRegistry.h"
#include "os/NoCase.h"

#include <cwctype>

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
    if (m_classes.count(clsid))
        return false;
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

HRESULT ClassRegistry::CLSIDFromProgID(std::wstring_view progId, Guid& clsid) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& [id, entry] : m_classes) {
        if (!progId.empty() && EqualsNoCase(entry.progId, progId)) {
            clsid = id;
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT ClassRegistry::CreateInstance(const Guid& clsid, const Guid& iid, void** out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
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
    object->Release();
    return hr;
}

RefPtr<IDispatch> ClassRegistry::CreateObject(std::wstring_view progIdOrClsid, HRESULT* result) const
{
    HRESULT hr = S_OK;
    Guid clsid;
    if (auto parsed = Guid::Parse(progIdOrClsid))
        clsid = *parsed;
    else
        hr = CLSIDFromProgID(progIdOrClsid, clsid);
    void* out = nullptr;
    if (Succeeded(hr))
        hr = CreateInstance(clsid, IID_IDispatch, &out);
    if (result)
        *result = hr;
    return Succeeded(hr) ? RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(out)) : RefPtr<IDispatch>();
}
} // namespace qe
