// A small plug-in of the plain-export kind, loaded by tests and by qeinfo through its "QeOsTestPlugin.dll" name.
// Its exports follow the plug-in conventions: Variants by value, a wrong argument type answers VT_BOOL FALSE,
// nothing throws across the boundary.
#include "os/ClassRegistry.h"
#include "os/Dispatch.h"
#include "os/Variant.h"

using qe::Variant;

namespace {
class Counter : public qe::DispatchImpl<Counter> {
public:
    Counter();

    qe::HRESULT Add(qe::DispatchCall& call)
    {
        if (call.Arg(0).Type() != qe::VT_I4)
            return qe::DISP_E_TYPEMISMATCH;
        m_value += static_cast<std::int32_t>(call.Arg(0).GetInt());
        call.SetResult(Variant(m_value));
        return qe::S_OK;
    }
    qe::HRESULT GetValue(qe::DispatchCall& call)
    {
        call.SetResult(Variant(m_value));
        return qe::S_OK;
    }
    qe::HRESULT PutValue(qe::DispatchCall& call)
    {
        m_value = qe::VariantToInt(call.Arg(call.ArgCount() - 1), 0);
        return qe::S_OK;
    }

    static const Member kMembers[];

private:
    std::int32_t m_value = 0;
};

const Counter::Member Counter::kMembers[] = {
    {L"Add", 1, qe::DISPATCH_METHOD, &Counter::Add},
    {L"Value", 2, qe::DISPATCH_PROPERTYGET, &Counter::GetValue},
    {L"Value", 2, qe::DISPATCH_PROPERTYPUT, &Counter::PutValue},
};

Counter::Counter() : DispatchImpl(kMembers) {}

// Creatable by ProgID while the plug-in is loaded.
const qe::ClassRegistrar g_counterClass(L"QeOsTest.Counter.1",
                                        qe::GuidLiteral(L"{0D6C3F1E-5B2A-4E7D-8C91-3F2A6B7C8D90}"), [] {
                                            qe::IUnknown* object = new Counter;
                                            object->AddRef();
                                            return object;
                                        });
} // namespace

extern "C" {
__attribute__((visibility("default"))) int Init()
{
    return 1;
}

// VT_BSTR with the plug-in's name.
__attribute__((visibility("default"))) Variant GetPluginName()
{
    return Variant(L"QeOs test plug-in");
}

// VT_I4 in, VT_I4 twice the value out; any other type: VT_BOOL FALSE.
__attribute__((visibility("default"))) Variant Twice(Variant value)
{
    if (value.Type() != qe::VT_I4)
        return Variant::FromBool(false);
    return Variant(static_cast<std::int32_t>(value.GetInt() * 2));
}

// BSTR text and I4 count in, the text repeated count times out; wrong types: VT_BOOL FALSE.
__attribute__((visibility("default"))) Variant Repeat(Variant text, Variant count)
{
    if (text.Type() != qe::VT_BSTR || count.Type() != qe::VT_I4 || count.GetInt() < 0 || count.GetInt() > 1000)
        return Variant::FromBool(false);
    std::wstring out;
    for (std::int64_t i = 0; i < count.GetInt(); ++i)
        out += text.GetText();
    return Variant(out);
}

// VT_DISPATCH of a new counter object (members "Add" 1, "Value" 2).
__attribute__((visibility("default"))) Variant CreateCounter()
{
    auto counter = qe::MakeRef<Counter>();
    return Variant::FromDispatch(counter.Get());
}
}
