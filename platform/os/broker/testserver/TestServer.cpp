// The broker tests' server program. As a server it publishes a class of test objects (multiple-use, or
// single-use with --single) and ends on SIGTERM, or, started with "-Embedding", when its last outside
// reference goes. --rot NAME also registers an object in the running-object table; --no-register starts
// without publishing anything and ends after a second; --late MS publishes only after MS milliseconds;
// --pid-file PATH writes the pid there first. As a client (--client PROGID N) it creates N objects,
// prints the server's pid and waits to be killed; --rot-call NAME MEMBER [ARG...] calls a member of an object
// of the running-object table and prints the result.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "os/ClassRegistry.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"
#include "os/broker/RunningObjectTable.h"
#include "TestCounter.h"

namespace {
using namespace qe;

const Guid kMultiClass = GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E01}");
const Guid kSingleClass = GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E02}");
// A dispatch interface of the test object, answered with its IDispatch.
const Guid kTestDocIid = GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E10}");

std::atomic<int> g_live{0};
std::thread::id g_loopThread; // the server loop's thread, where every call of ours should run

class TestObject : public DispatchImpl<TestObject>, public brokertest::ICounter {
public:
    static const Member kMembers[];
    TestObject();
    ~TestObject() override { --g_live; }

    // One reference count for both faces.
    HRESULT QueryInterface(const Guid& iid, void** out) override { return DispatchImpl::QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return DispatchImpl::AddRef(); }
    std::uint32_t Release() override { return DispatchImpl::Release(); }
    int Next() override { return ++m_next; }

    HRESULT Add(DispatchCall& c)
    {
        if (c.ArgCount() != 2)
            return DISP_E_BADPARAMCOUNT;
        if (c.Arg(0).IsIntegerType() && c.Arg(1).IsIntegerType()) {
            c.SetResult(Variant::FromInt(VT_I4, c.Arg(0).GetInt() + c.Arg(1).GetInt()));
            return S_OK;
        }
        Variant a, b;
        if (Failed(VariantChangeType(a, c.Arg(0), VT_R8)) || Failed(VariantChangeType(b, c.Arg(1), VT_R8)))
            return DISP_E_TYPEMISMATCH;
        c.SetResult(Variant(a.GetReal() + b.GetReal()));
        return S_OK;
    }
    HRESULT Echo(DispatchCall& c)
    {
        c.SetResult(c.Arg(0));
        return S_OK;
    }
    HRESULT TypeOf(DispatchCall& c)
    {
        c.SetResult(Variant::FromInt(VT_I4, c.Arg(0).Type()));
        return S_OK;
    }
    // Call(object, name, argument): calls back into the object while this call is running.
    HRESULT Call(DispatchCall& c)
    {
        IDispatch* target = c.Arg(0).GetDispatch();
        if (!target)
            return c.Fail(L"No object.");
        std::wstring name = c.Arg(1).GetText();
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = target->GetIDsOfNames(std::span(&name, 1), &id);
        if (Failed(hr))
            return hr;
        Variant arg = c.Arg(2), result;
        hr = target->Invoke(id, DISPATCH_METHOD, std::span(&arg, 1), &result, nullptr);
        c.SetResult(result);
        return hr;
    }
    HRESULT Child(DispatchCall& c)
    {
        auto child = MakeRef<TestObject>();
        child->m_value = c.Arg(0);
        c.SetResult(Variant::FromDispatch(child.Get()));
        return S_OK;
    }
    HRESULT Fail(DispatchCall& c) { return c.Fail(c.Arg(0).GetText()); }
    // Repeat(text, count): the text `count` times, for results of a given size.
    HRESULT Repeat(DispatchCall& c)
    {
        std::wstring unit = c.Arg(0).GetText(), out;
        int count = VariantToInt(c.Arg(1), 0);
        out.reserve(unit.size() * static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            out += unit;
        c.SetResult(Variant(std::move(out)));
        return S_OK;
    }
    HRESULT Sleep(DispatchCall& c)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(VariantToInt(c.Arg(0), 0)));
        return S_OK;
    }
    HRESULT Pid(DispatchCall& c)
    {
        c.SetResult(Variant::FromInt(VT_I4, ::getpid()));
        return S_OK;
    }
    HRESULT Count(DispatchCall& c)
    {
        c.SetResult(Variant::FromInt(VT_I4, g_live.load()));
        return S_OK;
    }
    HRESULT Value(DispatchCall& c)
    {
        if (c.Flags() & DISPATCH_PROPERTYPUT)
            m_value = c.Arg(0);
        else
            c.SetResult(m_value);
        return S_OK;
    }
    HRESULT OnServerLoop(DispatchCall& c)
    {
        c.SetResult(std::this_thread::get_id() == g_loopThread);
        return S_OK;
    }
    HRESULT IsMine(DispatchCall& c)
    {
        c.SetResult(dynamic_cast<TestObject*>(c.Arg(0).GetDispatch()) != nullptr);
        return S_OK;
    }

protected:
    std::wstring SourceName() const override { return L"QeBrokerTest"; }
    void* QueryExtraInterface(const Guid& iid) override
    {
        if (iid == kTestDocIid)
            return static_cast<IDispatch*>(this);
        if (iid == brokertest::kCounterIid || iid == brokertest::kPlainIid)
            return static_cast<brokertest::ICounter*>(this);
        return nullptr;
    }

private:
    Variant m_value;
    std::atomic<int> m_next{0};
};

const TestObject::Member TestObject::kMembers[] = {
    {L"Add", 1, DISPATCH_METHOD, &TestObject::Add},
    {L"Echo", 2, DISPATCH_METHOD, &TestObject::Echo},
    {L"TypeOf", 3, DISPATCH_METHOD, &TestObject::TypeOf},
    {L"Call", 4, DISPATCH_METHOD, &TestObject::Call},
    {L"Child", 5, DISPATCH_METHOD, &TestObject::Child},
    {L"Fail", 6, DISPATCH_METHOD, &TestObject::Fail},
    {L"Sleep", 7, DISPATCH_METHOD, &TestObject::Sleep},
    {L"Pid", 8, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &TestObject::Pid},
    {L"Count", 9, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &TestObject::Count},
    {L"Value", 10, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, &TestObject::Value},
    {L"IsMine", 11, DISPATCH_METHOD, &TestObject::IsMine},
    {L"Repeat", 12, DISPATCH_METHOD, &TestObject::Repeat},
    {L"OnServerLoop", 13, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &TestObject::OnServerLoop},
};
TestObject::TestObject() : DispatchImpl(kMembers)
{
    ++g_live;
}

// Finds the object registered under `name` and calls `member` (method or property get) with an optional text
// argument; prints the result as text.
int RunRotCall(const std::wstring& name, const std::wstring& member, const std::vector<std::wstring>& args)
{
    RefPtr<IDispatch> object;
    HRESULT hr = broker::RunningObjectTable::Process().GetObject(name, object);
    DISPID id = DISPID_UNKNOWN;
    if (Succeeded(hr))
        hr = object->GetIDsOfNames(std::span(&member, 1), &id);
    Variant result;
    std::vector<Variant> values(args.begin(), args.end());
    if (Succeeded(hr))
        hr = object->Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, values, &result, nullptr);
    if (Failed(hr)) {
        std::printf("error %08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s\n", Utf8FromWide(VariantToText(result)).c_str());
    return 0;
}

int RunClient(const std::wstring& progId, int count)
{
    broker::Broker::Process().InstallActivator();
    std::vector<RefPtr<IDispatch>> held;
    for (int i = 0; i < count; ++i) {
        HRESULT hr = S_OK;
        auto object = ClassRegistry::Process().CreateObject(progId, &hr);
        if (!object) {
            std::printf("error %08X\n", static_cast<unsigned>(hr));
            return 1;
        }
        held.push_back(object);
    }
    Variant pid;
    DISPID id = 8;
    held.front()->Invoke(id, DISPATCH_PROPERTYGET, {}, &pid, nullptr);
    std::printf("%lld\n", static_cast<long long>(pid.GetInt()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
} // namespace

int main(int argc, char** argv)
{
    bool single = false, embedding = false, noRegister = false;
    int lateMs = 0;
    std::string rotName, pidFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--single")
            single = true;
        else if (a == "-Embedding" || a == "/Embedding")
            embedding = true;
        else if (a == "--no-register")
            noRegister = true;
        else if (a == "--rot" && i + 1 < argc)
            rotName = argv[++i];
        else if (a == "--late" && i + 1 < argc)
            lateMs = std::atoi(argv[++i]);
        else if (a == "--pid-file" && i + 1 < argc)
            pidFile = argv[++i];
        else if (a == "--rot-call" && i + 2 < argc) {
            std::vector<std::wstring> rest;
            for (int k = i + 3; k < argc; ++k)
                rest.push_back(WideFromUtf8(argv[k]));
            return RunRotCall(WideFromUtf8(argv[i + 1]), WideFromUtf8(argv[i + 2]), rest);
        } else if (a == "--client" && i + 2 < argc)
            return RunClient(WideFromUtf8(argv[i + 1]), std::atoi(argv[i + 2]));
    }
    if (!pidFile.empty()) {
        if (FILE* f = std::fopen(pidFile.c_str(), "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
            std::fclose(f);
        }
    }
    if (noRegister) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return 0;
    }

    broker::ServerLoop loop;
    g_loopThread = std::this_thread::get_id();
    auto& broker = broker::Broker::Process();
    broker.RegisterMarshaller(brokertest::kCounterIid, brokertest::CounterMarshaller());
    std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
    if (embedding)
        broker.SetOnNoExternalReferences([&] { loop.Stop(); });
    std::uint32_t cookie = broker.RegisterClassObject(
        single ? kSingleClass : kMultiClass,
        [] { return static_cast<IUnknown*>(static_cast<IDispatch*>(MakeRef<TestObject>().Detach())); },
        single ? broker::ClassUse::SingleUse : broker::ClassUse::MultipleUse, loop.Target());
    if (!cookie) {
        std::fprintf(stderr, "qe_broker_testserver: cannot publish the class\n");
        return 1;
    }
    RefPtr<IDispatch> named;
    std::uint32_t rotCookie = 0;
    if (!rotName.empty()) {
        named = MakeRef<TestObject>();
        broker::RunningObjectTable::Process().Register(WideFromUtf8(rotName), named.Get(), rotCookie, loop.Target());
    }
    if (!embedding) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    loop.Run();
    broker::RunningObjectTable::Process().RevokeAll();
    broker.RevokeClassObject(cookie);
    broker::RemoveListeningSocket();
    std::fflush(stdout);
    std::_Exit(0); // broker threads may still block in reads; nothing is left to save
}
