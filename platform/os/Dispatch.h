#pragma once
// Late-bound calls on objects: members found by name or by number (dispid) and invoked with Variant arguments.
// Objects of ours publish a compiled-in member table through DispatchImpl.
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/Unknown.h"
#include "os/Variant.h"

namespace qe {
using DISPID = std::int32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;

// Invoke kinds; callers may combine them (METHOD|PROPERTYGET: "call it or read it").
inline constexpr std::uint16_t DISPATCH_METHOD = 0x1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

// Details of a failure answered with DISP_E_EXCEPTION.
struct ExcepInfo {
    std::uint16_t code = 0;
    std::wstring source;
    std::wstring description;
    std::wstring helpFile;
    std::uint32_t helpContext = 0;
    HRESULT scode = S_OK;
};

class IDispatch : public IUnknown {
public:
    // One dispid per name (names compare without regard to case); unknown names get DISPID_UNKNOWN and the
    // call answers DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(std::span<const std::wstring> names, DISPID* ids) = 0;
    // Arguments in their natural order (first argument first); for a property put the new value is the last.
    // `result` and `excep` may be null.
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                           ExcepInfo* excep) = 0;
};

// Creates an object of ours and hands out the first reference.
template <class T, class... Args> RefPtr<T> MakeRef(Args&&... args)
{
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

// What a member handler sees of one call.
class DispatchCall {
public:
    DispatchCall(std::uint16_t flags, std::span<const Variant> args, Variant* result)
        : m_flags(flags), m_args(args), m_result(result)
    {}
    std::uint16_t Flags() const { return m_flags; }
    size_t ArgCount() const { return m_args.size(); }
    // Argument i, or an omitted-argument marker past the end, so optional arguments read naturally.
    const Variant& Arg(size_t i) const;
    std::span<const Variant> Args() const { return m_args; }
    void SetResult(Variant value)
    {
        if (m_result)
            *m_result = std::move(value);
    }
    // Makes the call fail with an automation exception carrying this text.
    HRESULT Fail(std::wstring description, HRESULT scode = E_FAIL);
    const std::wstring& FailureText() const { return m_failure; }
    HRESULT FailureCode() const { return m_failureCode; }

private:
    std::uint16_t m_flags;
    std::span<const Variant> m_args;
    Variant* m_result;
    std::wstring m_failure;
    HRESULT m_failureCode = S_OK;
};

// Reference counting, QueryInterface for IUnknown/IDispatch, and dispatch over a member table.
class DispatchBase : public IDispatch {
public:
    struct Entry {
        std::wstring_view name;
        DISPID id;
        std::uint16_t kinds; // the invoke kinds this entry serves
    };

    HRESULT QueryInterface(const Guid& iid, void** out) override;
    std::uint32_t AddRef() override { return m_refs.Add(); }
    std::uint32_t Release() override;
    HRESULT GetIDsOfNames(std::span<const std::wstring> names, DISPID* ids) override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                   ExcepInfo* excep) override;

    // Convenience for callers of ours: invoke by name.
    HRESULT InvokeByName(std::wstring_view name, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                         ExcepInfo* excep = nullptr);

protected:
    DispatchBase() = default;
    // Source name put into automation exceptions.
    virtual std::wstring SourceName() const { return L"qe"; }
    // Further interfaces of the derived object (custom IIDs): return the interface's own pointer
    // (static_cast<IFoo*>(this)), null when not offered. QueryInterface adds the reference.
    virtual void* QueryExtraInterface(const Guid& iid) { return nullptr; }

    virtual size_t EntryCount() const = 0;
    virtual Entry GetEntry(size_t index) const = 0;
    virtual HRESULT CallEntry(size_t index, DispatchCall& call) = 0;

private:
    RefCount m_refs;
};

// Base for objects with a compiled-in table:
//   class Calc : public DispatchImpl<Calc> { ... static const Member kMembers[]; HRESULT Add(DispatchCall&); };
//   const Calc::Member Calc::kMembers[] = {{L"Add", 1, DISPATCH_METHOD, &Calc::Add}};
//   Calc::Calc() : DispatchImpl(kMembers) {}   // after the table, where its size is known
// A property with get and put is two rows with the same name and dispid.
template <class Derived> class DispatchImpl : public DispatchBase {
public:
    struct Member {
        const wchar_t* name;
        DISPID id;
        std::uint16_t kinds;
        HRESULT (Derived::*handler)(DispatchCall&);
    };

protected:
    explicit DispatchImpl(std::span<const Member> members) : m_members(members) {}

    size_t EntryCount() const override { return m_members.size(); }
    Entry GetEntry(size_t index) const override
    {
        const Member& m = m_members[index];
        return {m.name, m.id, m.kinds};
    }
    HRESULT CallEntry(size_t index, DispatchCall& call) override
    {
        return (static_cast<Derived*>(this)->*m_members[index].handler)(call);
    }

private:
    std::span<const Member> m_members;
};
} // namespace qe
