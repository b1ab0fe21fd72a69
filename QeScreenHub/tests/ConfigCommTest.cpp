// The device-link settings: the page manager hands the project's string to the link component created by its
// ProgID, runs its dialog and reads the answer back. A recording stand-in is registered under the ProgID (the
// real class lives in the link settings' GUI library, which this test does not load).
#include <gtest/gtest.h>

#include "PageManagerFixture.h"
#include "QeScreenHub/DeviceLinkConfig.h"
#include "QeTargets/DeviceLinkMng.h"
#include "os/ClassRegistry.h"
#include "os/Dispatch.h"

using namespace qe;

namespace {

struct Script {
    std::vector<std::wstring> calls;
    // What the dialog call returns; the edited text replaces the link's own text only when this is
    // S_OK.
    HRESULT answer = S_OK;
    std::wstring edited = L"TCP:10.0.0.7:502";
    bool device = true;
};
Script* g_script = nullptr;

class FakeDevice : public DispatchImpl<FakeDevice> {
public:
    static const Member kMembers[];
    explicit FakeDevice(std::wstring text);
    HRESULT GetValue16(DispatchCall& call)
    {
        g_script->calls.push_back(L"device.value");
        call.SetResult(Variant(std::int32_t(0x1234)));
        return S_OK;
    }
    HRESULT GetCommString(DispatchCall& call)
    {
        g_script->calls.push_back(L"device.string");
        call.SetResult(Variant(L"DEVICE#" + m_text));
        return S_OK;
    }

private:
    std::wstring m_text;
};
const FakeDevice::Member FakeDevice::kMembers[] = {
    {L"GetValue16", targets::kDispDeviceGetValue16, DISPATCH_METHOD, &FakeDevice::GetValue16},
    {L"GetCommString", targets::kDispDeviceGetCommString, DISPATCH_METHOD, &FakeDevice::GetCommString},
};
FakeDevice::FakeDevice(std::wstring text) : DispatchImpl(kMembers), m_text(std::move(text)) {}

class FakeLink : public DispatchImpl<FakeLink> {
public:
    static const Member kMembers[];
    FakeLink();
    HRESULT Put(DispatchCall& call)
    {
        m_text = VariantToText(call.Arg(0));
        g_script->calls.push_back(L"put:" + m_text);
        return S_OK;
    }
    HRESULT Show(DispatchCall&)
    {
        g_script->calls.push_back(L"show");
        if (g_script->answer == S_OK)
            m_text = g_script->edited;
        return g_script->answer;
    }
    HRESULT Get(DispatchCall& call)
    {
        g_script->calls.push_back(L"get");
        call.SetResult(Variant(m_text));
        return S_OK;
    }
    HRESULT Device(DispatchCall& call)
    {
        g_script->calls.push_back(L"device");
        // The call is logged before it fails, so a row without a device still lists "device", and
        // the expected result is then the string from "get".
        if (!g_script->device)
            return E_FAIL;
        // The device takes a copy of the link's text at this moment; asked for after an accepted
        // dialog, it carries the edited string and not the one put in.
        RefPtr<FakeDevice> device = MakeRef<FakeDevice>(m_text);
        call.SetResult(Variant::FromDispatch(device.Get()));
        return S_OK;
    }

private:
    std::wstring m_text;
};
const FakeLink::Member FakeLink::kMembers[] = {
    {L"GetDevice", targets::kDispGetDevice, DISPATCH_METHOD, &FakeLink::Device},
    {L"ShowSettings", targets::kDispShowSettings, DISPATCH_METHOD, &FakeLink::Show},
    {L"GetCommString", targets::kDispGetCommString, DISPATCH_METHOD, &FakeLink::Get},
    {L"PutCommString", targets::kDispPutCommString, DISPATCH_METHOD, &FakeLink::Put},
};
FakeLink::FakeLink() : DispatchImpl(kMembers) {}

class ConfigComm : public PageManagerTest {
protected:
    // The address stays good for the whole test, because rows assign new contents to the member
    // and never replace the object.
    ConfigComm() { g_script = &script; }
    ~ConfigComm() override { g_script = nullptr; }
    Script script;
};

} // namespace

TEST_F(ConfigComm, AnswersByTheDialogsOutcome)
{
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    // No class under the ProgID: no component, the dialog counts as cancelled.
    EXPECT_EQ(pm.ConfigComm(), L"");
    EXPECT_FALSE(qe::hmi::CDeviceMng().GetCreated());

    // Registered only after the checks above, which need the ProgID to be unknown. The factory
    // returns a raw pointer, so it adds the reference that the caller receives.
    ClassRegistrar fake(targets::kDeviceLinkMngProgId, targets::kDeviceLinkMngClsid, [] {
        IUnknown* object = new FakeLink;
        object->AddRef();
        return object;
    });
    // The call lists are compared whole, so an extra, missing or reordered call fails a row. In
    // the first row the empty project string makes the manager put its default text, yet
    // cancelling still returns an empty string.
    const struct {
        const char* name;
        std::wstring project;
        HRESULT answer;
        bool device;
        std::wstring result;
        std::vector<std::wstring> calls;
    } rows[] = {
        {"cancel, the default offered", L"", targets::kSettingsCancelled, true, L"",
         {L"put:Modbus:1,1000,M#COM:1,38400,N,8,1,H", L"show"}},
        {"OK: the device object's string", L"TCP:10.0.0.1", S_OK, true, L"DEVICE#TCP:10.0.0.7:502",
         {L"put:TCP:10.0.0.1", L"show", L"device", L"get", L"device.value", L"device.string"}},
        {"OK without a device object: the component's string", L"TCP:10.0.0.1", S_OK, false, L"TCP:10.0.0.7:502",
         {L"put:TCP:10.0.0.1", L"show", L"device", L"get"}},
        {"another failure: accepted, the input", L"TCP:10.0.0.1", E_FAIL, true, L"TCP:10.0.0.1",
         {L"put:TCP:10.0.0.1", L"show"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the calls of the previous row and restores the defaults, so it has to come before
        // the row's own answer and device flag are set.
        script = Script{};
        script.answer = row.answer;
        script.device = row.device;
        pm.SetCommConfStr(row.project, false);
        EXPECT_EQ(pm.ConfigComm(), row.result);
        EXPECT_EQ(script.calls, row.calls);
        EXPECT_EQ(pm.GetCommConfStr(), row.project) << "the setting does not change";
    }
    qe::hmi::CDeviceMng holder;
    EXPECT_TRUE(holder.GetCreated());
    holder.SetCommString(L"x");
    // The last row left E_FAIL as the answer; the reset makes the dialog succeed and a device
    // available for the value read below.
    script = Script{};
    EXPECT_TRUE(holder.RunDialog());
    EXPECT_EQ(holder.GetValue(), 0x1234);
}
