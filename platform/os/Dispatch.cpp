/*
 * Serves late-bound calls by scanning the member table that a derived class supplies through
 * EntryCount, GetEntry and CallEntry. A name becomes a dispid in GetIDsOfNames, and Invoke uses
 * the dispid and the call flags to pick the row whose handler runs. The handler sees the call
 * through a DispatchCall, which also carries failure text back to Invoke for the caller's
 * ExcepInfo.
 */
#include "os/Dispatch.h"
#include "os/NoCase.h"

#include <cwctype>

namespace qe {
namespace {

const Variant& MissingArgument()
{
    static const Variant missing = Variant::Missing();
    return missing;
}
} // namespace

const Variant& DispatchCall::Arg(size_t i) const
{
    return i < m_args.size() ? m_args[i] : MissingArgument();
}

HRESULT DispatchCall::Fail(std::wstring description, HRESULT scode)
{
    // Only records the failure; the handler must return the value given here, because Invoke
    // passes the text on only when it sees DISP_E_EXCEPTION.
    m_failure = std::move(description);
    m_failureCode = scode;
    return DISP_E_EXCEPTION;
}

HRESULT DispatchBase::QueryInterface(const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown)
        *out = static_cast<IUnknown*>(this);
    else if (iid == IID_IDispatch)
        *out = static_cast<IDispatch*>(this);
    else
        *out = QueryExtraInterface(iid);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

std::uint32_t DispatchBase::Release()
{
    // The count is kept in a local because no member may be read after the delete.
    std::uint32_t left = m_refs.Drop();
    if (left == 0)
        delete this;
    return left;
}

HRESULT DispatchBase::GetIDsOfNames(std::span<const std::wstring> names, DISPID* ids)
{
    if (!ids && !names.empty())
        return E_POINTER;
    // One unknown name does not stop the scan: for a known name with dispid 1 and an unknown one,
    // ids becomes {1, -1}.
    HRESULT hr = S_OK;
    for (size_t n = 0; n < names.size(); ++n) {
        ids[n] = DISPID_UNKNOWN;
        for (size_t i = 0, count = EntryCount(); i < count; ++i) {
            Entry e = GetEntry(i);
            if (EqualsNoCase(e.name, names[n])) {
                ids[n] = e.id;
                break;
            }
        }
        if (ids[n] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchBase::Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                             ExcepInfo* excep)
{
    for (size_t i = 0, count = EntryCount(); i < count; ++i) {
        Entry e = GetEntry(i);
        if (e.id != id)
            continue;
        // A property's get and put rows share a dispid, so the search goes on past a row of the
        // wrong kind. A put (0x4) skips a get row (0x2), while METHOD|PROPERTYGET (0x3) accepts
        // it.
        if ((e.kinds & flags) == 0)
            continue;
        if (result)
            result->Clear();
        DispatchCall call(flags, args, result);
        HRESULT hr;
        try {
            hr = CallEntry(i, call);
        } catch (const std::exception& ex) {
            // Exceptions never leave the object; the caller sees an automation exception.
            std::string what = ex.what();
            hr = call.Fail(std::wstring(what.begin(), what.end()), E_UNEXPECTED);
        } catch (...) {
            hr = call.Fail(L"unexpected failure", E_UNEXPECTED);
        }
        // Other failure codes leave the caller's ExcepInfo untouched.
        if (hr == DISP_E_EXCEPTION && excep) {
            *excep = ExcepInfo{};
            excep->source = SourceName();
            excep->description = call.FailureText();
            excep->scode = call.FailureCode();
        }
        return hr;
    }
    // No such member, or none that serves this kind of call.
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT DispatchBase::InvokeByName(std::wstring_view name, std::uint16_t flags, std::span<const Variant> args,
                                   Variant* result, ExcepInfo* excep)
{
    std::wstring n(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = GetIDsOfNames(std::span<const std::wstring>(&n, 1), &id);
    if (Failed(hr))
        return hr;
    return Invoke(id, flags, args, result, excep);
}
} // namespace qe
