// CPageManager::ConfigComm with the device link's real settings dialog (QeTargetsGui registers the link
// component's class): the default string offered, Cancel gives nothing, OK the edited string.
#include <functional>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "QeHmiTest/HmiFakes.h"
#include "QeScreenHub/PageManager.h"
#include "QeTargets/gui/CommStringDialog.h"
#include "QeTest/TempFolder.h"

using namespace qe::targets;

namespace {
// Runs CPageManager::ConfigComm against the real settings dialog without a user. wxTEST_DIALOG
// evaluates the call with an ExpectSettings hook in place; when the modal CCommStringDialog would
// show, OnInvoked hands it to the test's lambda, whose return value becomes the dialog's result.
// The lambda captures by reference, so it can note the offered string and put in an edited model
// before it answers.
class ExpectSettings : public wxExpectModalBase<CCommStringDialog, ExpectSettings> {
public:
    explicit ExpectSettings(std::function<int(CCommStringDialog&)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(CCommStringDialog* dialog) const override { return m_act(*dialog); }

private:
    std::function<int(CCommStringDialog&)> m_act;
};
} // namespace

TEST(ConfigCommDialog, TheRealDialogAnswersTheEditedString)
{
    TempFolder app;
    FakeUserInteraction user;
    CPageManager pm(app(), nullptr, &user, L"dravonixc");
    // The starting text of answer differs from both expected results, so the empty string after
    // Cancel must have come from ConfigComm.
    std::wstring offered, answer = L"unchanged";
    wxTEST_DIALOG(answer = pm.ConfigComm(), ExpectSettings([&](CCommStringDialog& dialog) {
                      dialog.GetModel().Format(offered);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(offered, L"Modbus:1,1000,M#COM:1,38400,N,8,1,H");
    EXPECT_EQ(answer, L"");

    const std::wstring edited = L"SIM:target=plc7#UNIX:/tmp/plc7.sock";
    pm.SetCommConfStr(L"Modbus:1,1000,M#LOOP:plc1", false);
    wxTEST_DIALOG(answer = pm.ConfigComm(), ExpectSettings([&](CCommStringDialog& dialog) {
                      dialog.GetModel().Format(offered);
                      CommStringModel model;
                      // The edited string goes in as a parsed model, so the answer compared below
                      // has passed through both Load and Format.
                      model.Load(edited);
                      dialog.SetModel(model);
                      return wxID_OK;
                  }));
    EXPECT_EQ(offered, L"Modbus:1,1000,M#LOOP:plc1") << "the project's string is offered";
    EXPECT_EQ(answer, edited);
    EXPECT_EQ(pm.GetCommConfStr(), L"Modbus:1,1000,M#LOOP:plc1") << "the setting itself does not change";
}
