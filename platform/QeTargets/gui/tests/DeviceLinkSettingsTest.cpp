/*
 * Tests the settings dialog through the dispatch manager, through CDeviceMng::Config and on its
 * own. In the first two, wxTEST_DIALOG intercepts ShowModal, so no window waits for a user: an
 * ExpectSettings callback reads or fills the controls and returns the button to report. The last
 * test skips ShowModal and calls TransferDataFromWindow directly, because the intercepted path
 * does not run it.
 */
#include "QeTargets/gui/DeviceLinkSettings.h"

#include <functional>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "QeTargets/DeviceLinkMng.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/gui/CommStringDialog.h"
#include "QeTest/GuiTest.h"
#include "os/ClassRegistry.h"

using namespace qe;
using namespace qe::targets;

namespace {
// The dialog is answered by `act`, which sees (and may set) its model and gives ShowModal's result.
class ExpectSettings : public wxExpectModalBase<CCommStringDialog, ExpectSettings> {
public:
    explicit ExpectSettings(std::function<int(CCommStringDialog&)> act) : m_act(std::move(act)) {}

protected:
    // The returned id becomes ShowModal's result; EditCommString takes wxID_OK as acceptance and
    // anything else as cancel.
    int OnInvoked(CCommStringDialog* dialog) const override { return m_act(*dialog); }

private:
    std::function<int(CCommStringDialog&)> m_act;
};

const std::wstring kEdited = L"SIM:target=plc7#UNIX:/tmp/plc7.sock";

// Plays a user who replaces all four fields and presses OK. The controls have to be filled, since
// EditCommString formats them and not this model.
int AcceptEdited(CCommStringDialog& dialog)
{
    CommStringModel model;
    model.Load(kEdited);
    dialog.SetModel(model);
    return wxID_OK;
}

HRESULT Call(qe::IDispatch* object, const wchar_t* name, std::vector<Variant> args, Variant* result)
{
    // Looks the member up by name first and then invokes its number, as a late-bound caller does;
    // an unknown name ends with the lookup's error.
    std::wstring member = name;
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames({&member, 1}, &id);
    if (hr != S_OK)
        return hr;
    return object->Invoke(id, DISPATCH_METHOD, args, result, nullptr);
}
} // namespace

TEST(DeviceLinkSettings, ManagerByProgIdOffersTheDefaultAndAnswersOkCancelDistinctly)
{
    HRESULT created = E_FAIL;
    RefPtr<qe::IDispatch> manager = ClassRegistry::Process().CreateObject(kDeviceLinkMngProgId, &created);
    ASSERT_TRUE(manager) << std::hex << created;
    Variant result;
    ASSERT_EQ(Call(manager.Get(), L"PutCommString", {Variant(std::wstring())}, nullptr), S_OK);

    std::wstring offered;
    HRESULT hr = S_OK;
    // Cancels after recording what the dialog offered. The stored string must stay empty although
    // the default was on show.
    wxTEST_DIALOG(hr = Call(manager.Get(), L"ShowSettings", {}, &result), ExpectSettings([&](CCommStringDialog& d) {
                      std::wstring shown;
                      d.GetModel().Format(shown);
                      offered = shown;
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(offered, kDefaultCommString) << "an empty project string offers the default";
    EXPECT_EQ(hr, kSettingsCancelled);
    EXPECT_EQ(VariantToText(result), L"");
    Call(manager.Get(), L"GetCommString", {}, &result);
    EXPECT_EQ(VariantToText(result), L"") << "cancel keeps the string";

    // The same manager now accepts an edit, and the device created afterwards must report the new
    // string.
    wxTEST_DIALOG(hr = Call(manager.Get(), L"ShowSettings", {}, &result), ExpectSettings(&AcceptEdited));
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(VariantToText(result), kEdited);
    Variant device;
    ASSERT_EQ(Call(manager.Get(), L"GetDevice", {}, &device), S_OK);
    ASSERT_EQ(device.Type(), VT_DISPATCH);
    ASSERT_EQ(Call(device.GetDispatch(), L"GetCommString", {}, &result), S_OK);
    EXPECT_EQ(VariantToText(result), kEdited);
    // Numbers the callers know.
    std::wstring names[] = {L"ShowSettings"};
    DISPID id = 0;
    manager->GetIDsOfNames(names, &id);
    EXPECT_EQ(id, kDispShowSettings);

    // A stored string that does not parse cannot be shown: failure, not acceptance.
    Call(manager.Get(), L"PutCommString", {Variant(std::wstring(L"garbage"))}, nullptr);
    // No dialog is expected here: Load fails before one is created.
    EXPECT_EQ(Call(manager.Get(), L"ShowSettings", {}, &result), E_FAIL);
    Call(manager.Get(), L"GetCommString", {}, &result);
    EXPECT_EQ(VariantToText(result), L"garbage");
}

TEST(DeviceLinkSettings, ConfigShowsTheDialogForTheDeviceLink)
{
    CDeviceMng link(false);
    link.SetConfString(L"");
    bool accepted = false;
    wxTEST_DIALOG(accepted = link.Config(true), ExpectSettings(&AcceptEdited));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(link.GetConfString(), kEdited);
    // Cancelling the second time must leave the string accepted the first time.
    wxTEST_DIALOG(accepted = link.Config(true), ExpectSettings([](CCommStringDialog&) { return wxID_CANCEL; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(link.GetConfString(), kEdited);
}

TEST(DeviceLinkSettings, OkIsRefusedWhileThePartsMakeNoString)
{
    CommStringModel model;
    model.Load(L"");
    CCommStringDialog dialog(nullptr, model);
    model.transport = L"no such transport";
    dialog.SetModel(model);
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    model.transport = L"LOOP";
    model.transportParams = L"plc1";
    dialog.SetModel(model);
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    // The protocol part is still the default that Load took for the empty string; only the part
    // after # was replaced, by LOOP and plc1.
    EXPECT_EQ(dialog.GetCommString(), L"Modbus:1,1000,M#LOOP:plc1");
}
