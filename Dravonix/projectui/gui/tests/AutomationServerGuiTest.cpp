// The automation server's window side: the "extfunct." window functions on handles (never addresses), and the
// class published in the process.
#include "Dravonix/projectui/gui/AutomationServer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeTest/GuiTest.h"
#include "os/ClassRegistry.h"
#include "os/HandleTable.h"
#include "os/Library.h"
#include "os/Utf8.h"

using qe::Variant;

namespace {
Variant CallExport(const wchar_t* name, std::vector<Variant> args)
{
    Variant result;
    EXPECT_TRUE(qe::ExportTable::Program().Call(name, args, result)) << qe::Utf8FromWide(name);
    return result;
}
} // namespace

TEST(AutomationServerGui, WindowFunctionsTakeHandlesOnly)
{
    CPrsDefFile catalogue;
    CAutomationServer server;
    ASSERT_TRUE(server.Start(false, catalogue, qe::WideFromUtf8(QE_BIN_DIR), {}, [] {}));
    // The class is creatable in the process.
    EXPECT_NE(qe::ClassRegistry::Process().CreateObject(L"QePlc.QeCommand"), nullptr);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "extension's window");
    frame->Show();
    qetest::Pump();
    const qe::Handle32 handle = qe::HandleTable::Process().Register(frame, L"QeShell", L"wxWindow");
    const Variant h = Variant::FromUInt(qe::VT_UINT, handle);
    EXPECT_FALSE(CallExport(L"IsWindowIconic", {h}).GetBool());
    EXPECT_TRUE(CallExport(L"ShowWindowCmd", {h, std::int32_t(0)}).GetBool()); // it was visible; now hidden
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(CallExport(L"ShowWindowCmd", {h, std::int32_t(5)}).GetBool()); // it was hidden; now shown
    EXPECT_TRUE(frame->IsShown());
    // A number that is no live handle of a window names nothing: false, and the window is left alone.
    const Variant forged = Variant::FromUInt(qe::VT_UINT, reinterpret_cast<std::uintptr_t>(frame) & 0xFFFFFFFFu);
    EXPECT_FALSE(CallExport(L"ShowWindowCmd", {forged, std::int32_t(0)}).GetBool());
    EXPECT_TRUE(frame->IsShown());
    qe::HandleTable::Process().Unregister(handle);
    EXPECT_FALSE(CallExport(L"ShowWindowCmd", {h, std::int32_t(0)}).GetBool()); // stale now
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
    qetest::Pump();
    server.Stop();
    EXPECT_EQ(qe::ClassRegistry::Process().CreateObject(L"QePlc.QeCommand"), nullptr);
}
