// The application's automation object in the running-object table, as another process reaches it (the
// broker's test program as the client): published by InitInstance, gone after a clean end.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <unistd.h>

#include "QeTest/RunCommand.h"
#include "QeShellTest/ShellTestApp.h"

using namespace qe;
using namespace qe::shell;
using namespace qe::shell::test;

namespace {
// What the other process prints for a call of the object published under the application's name.
std::string FromOtherProcess(const std::string& call)
{
    int status = 0;
    std::string name = "Dravonix.QeCOMInterface:" + std::to_string(::getpid());
    std::string out =
        RunCommand(std::string(QE_BIN_DIR) + "/qe_broker_testserver --rot-call '" + name + "' " + call, status);
    return out.empty() ? out : out.substr(0, out.size() - 1);
}
} // namespace

TEST(FrameworkAppAutomation, AnotherProcessReachesTheAutomationObjectUntilACleanEnd)
{
    {
        TestApp app;
        EXPECT_EQ(FromOtherProcess("GetValue '$$STATION$$'"), "error 800401E3") << "not before InitInstance";
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(app.IsComInterfaceRegistered());
        ASSERT_TRUE(app.GetExtensionMng().SetValue(L"$$STATION$$", Variant(L"Press 4 \u00e4")));
        EXPECT_EQ(FromOtherProcess("GetValue '$$STATION$$'"), "Press 4 \xc3\xa4");
        EXPECT_EQ(FromOtherProcess("SetValue '$$FROM_OUTSIDE$$' yes"), "true");
        EXPECT_EQ(app.GetExtensionMng().GetValue(L"$$FROM_OUTSIDE$$"), Variant(L"yes"));
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_FALSE(app.IsComInterfaceRegistered());
        EXPECT_EQ(FromOtherProcess("GetValue '$$STATION$$'"), "error 800401E3");
    }
    // An application that ends without ExitInstance revokes its entry as it is destroyed.
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(FromOtherProcess("GetValue '$$NOTHING$$'"), "");
    }
    EXPECT_EQ(FromOtherProcess("GetValue '$$NOTHING$$'"), "error 800401E3");
}

TEST(FrameworkAppAutomation, CallsFromAnotherProcessRunOnTheUserInterfaceThread)
{
    TestApp app;
    MessageLoop window([&](UINT m, WPARAM w, LPARAM l) {
        LRESULT r = 0;
        app.HandleMainWindowMessage(m, w, l, r);
        return r;
    });
    app.GetExtensionMng().SetUiThread(&window);
    ASSERT_TRUE(app.InitInstance());
    auto other = std::async(std::launch::async, [] { return FromOtherProcess("SetValue '$$FROM_OUTSIDE$$' yes"); });
    // While this thread does not pump its messages, the call waits for it.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    EXPECT_TRUE(app.GetExtensionMng().GetValue(L"$$FROM_OUTSIDE$$").IsEmpty());
    EXPECT_TRUE(window.RunUntil([&] { return other.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(other.get(), "true");
    EXPECT_EQ(app.GetExtensionMng().GetValue(L"$$FROM_OUTSIDE$$"), Variant(L"yes"));
    EXPECT_EQ(app.ExitInstance(), 0);
    app.GetExtensionMng().SetUiThread(nullptr);
}
