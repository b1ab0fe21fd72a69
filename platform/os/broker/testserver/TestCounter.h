#pragma once
// A plain interface (no dispatch interface) of the broker tests' object, carried across by a marshaller that
// the server and the test process both register: the server turns the interface into a dispatch object with
// "Next" (dispid 1), the test process turns the proxy of that object back into the interface.
#include <atomic>

#include "os/Dispatch.h"
#include "os/broker/Broker.h"

namespace brokertest {
inline const qe::Guid kCounterIid = qe::GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E20}");
// Another plain interface the test object answers, for which no process has a marshaller.
inline const qe::Guid kPlainIid = qe::GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E21}");

class ICounter : public qe::IUnknown {
public:
    // 1 on the first call, then one more on each; -1 when the call failed.
    virtual int Next() = 0;
};

// Serving side: the counter's dispatch object.
class CounterStub : public qe::DispatchImpl<CounterStub> {
public:
    static const Member kMembers[];
    explicit CounterStub(ICounter* counter);
    qe::HRESULT Next(qe::DispatchCall& c)
    {
        c.SetResult(qe::Variant::FromInt(qe::VT_I4, m_counter->Next()));
        return qe::S_OK;
    }

private:
    qe::RefPtr<ICounter> m_counter;
};
inline const CounterStub::Member CounterStub::kMembers[] = {{L"Next", 1, qe::DISPATCH_METHOD, &CounterStub::Next}};
inline CounterStub::CounterStub(ICounter* counter) : DispatchImpl(kMembers), m_counter(counter) {}

// Calling side: the interface over the proxy.
class CounterProxy final : public ICounter {
public:
    explicit CounterProxy(qe::IDispatch* proxy) : m_proxy(proxy) {}
    qe::HRESULT QueryInterface(const qe::Guid& iid, void** out) override
    {
        *out = iid == qe::IID_IUnknown || iid == kCounterIid ? this : nullptr;
        if (!*out)
            return qe::E_NOINTERFACE;
        AddRef();
        return qe::S_OK;
    }
    std::uint32_t AddRef() override { return m_refs.Add(); }
    std::uint32_t Release() override
    {
        std::uint32_t left = m_refs.Drop();
        if (left == 0)
            delete this;
        return left;
    }
    int Next() override
    {
        qe::Variant result;
        return qe::Succeeded(m_proxy->Invoke(1, qe::DISPATCH_METHOD, {}, &result, nullptr))
                   ? static_cast<int>(result.GetInt())
                   : -1;
    }

private:
    qe::RefCount m_refs;
    qe::RefPtr<qe::IDispatch> m_proxy;
};

inline qe::broker::InterfaceMarshaller CounterMarshaller()
{
    return {[](qe::IUnknown* iface) -> qe::RefPtr<qe::IDispatch> {
                return qe::MakeRef<CounterStub>(static_cast<ICounter*>(iface));
            },
            [](qe::IDispatch* proxy) -> void* {
                auto* counter = new CounterProxy(proxy);
                counter->AddRef();
                return static_cast<ICounter*>(counter);
            }};
}
} // namespace brokertest
