#pragma once
// Reference-counted objects reached through interfaces, with result codes in the Windows HRESULT numbering
// (callers compare against these numbers and store them).
#include <atomic>
#include <cstdint>
#include <utility>

#include "os/Guid.h"

namespace qe {
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

inline constexpr bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}
inline constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}

class IUnknown {
public:
    // On success *out holds the interface with one reference added for the caller.
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    // Objects go away through Release only.
    virtual ~IUnknown() = default;
};

// Owning interface pointer: AddRef on copy, Release on reset.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    RefPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U> RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.Get())) {}
    ~RefPtr() { Reset(); }
    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    // Adopts a reference the caller already owns (as handed out by QueryInterface or a factory).
    static RefPtr Adopt(T* p)
    {
        RefPtr r;
        r.m_p = p;
        return r;
    }
    void Reset()
    {
        if (auto* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(m_p, nullptr); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }

    // Asks for another interface of the same object; null when the object does not offer it.
    template <class U> RefPtr<U> Query(const Guid& iid) const
    {
        void* out = nullptr;
        if (m_p && Succeeded(m_p->QueryInterface(iid, &out)) && out)
            return RefPtr<U>::Adopt(static_cast<U*>(out));
        return {};
    }

private:
    T* m_p = nullptr;
};

// Thread-safe reference count for implementations; the last Release deletes the object.
class RefCount {
public:
    std::uint32_t Add() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Returns the count left; 0 means the caller must delete the object.
    std::uint32_t Drop() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    std::uint32_t Get() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> m_count{0};
};
} // namespace qe
