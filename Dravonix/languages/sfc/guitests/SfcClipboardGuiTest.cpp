// A chart's copy on the desktop clipboard: another program sees the SFC format, and a second engine pastes
// the selection back from it.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeTest/GuiTest.h"
#include "os/Clipboard.h"
#include "os/ClipboardTransfer.h"
#include "os/gui/ClipboardBridge.h"

using namespace sfctest;

TEST(SfcClipboardDesktop, ACopyIsOfferedAndPastesIntoASecondEngine)
{
    qe::InstallClipboardBridge();
    Engine source;
    ASSERT_TRUE(source.engine.OpenBody(FixtureBody(false), nullptr));
    source.engine.ClearSelection();
    for (const wchar_t* id : {L"TR:2", L"ACT:A", L"ACT:B"}) {
        CGraphBlock* block = source.Block(id);
        block->Select(1);
        source.engine.AddToSelection(block);
    }
    for (CConnection* wire : *source.engine.GetConnectionList(source.Network()))
        if (wire->GetNumber() == 4 || wire->GetNumber() == 5) {
            wire->Select(1);
            source.engine.AddToSelection(wire);
        }
    ASSERT_TRUE(source.engine.CopySelection(false));
    qetest::Pump();
    const std::string targets = qetest::Xclip("-o -t TARGETS");
    EXPECT_NE(targets.find("application/x-qe-ClpSFCObj"), std::string::npos) << targets;

    // What the desktop serves under the format is the engine's archive; handed back as another program's
    // copy, a second engine reads it from the desktop.
    const std::string served = qetest::Xclip("-o -t application/x-qe-ClpSFCObj");
    EXPECT_FALSE(served.empty());
    const auto archive = graphclip::WriteArchive(0, source.engine.GetClipboardData().m_payload);
    std::vector<std::uint8_t> block = {'Q', 'E', 'C', 'B'};
    const std::uint64_t token = qe::ProcessOriginToken() ^ 0x5A5A;
    for (int i = 0; i < 8; ++i)
        block.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
    block.push_back(0);
    block.insert(block.end(), archive.begin(), archive.end());
    qe::Clipboard::Process().Empty();
    ASSERT_TRUE(qetest::XclipInject("application/x-qe-ClpSFCObj", block));
    ASSERT_TRUE(qe::ImportDesktopClipboard());
    Engine target;
    CNetworkWnd* net = target.engine.AddNetwork(nullptr, GRAPHINSERT_END, 60, 40, 0, true);
    ASSERT_TRUE(target.engine.CanPaste());
    ASSERT_TRUE(target.engine.PasteAt(net, 5, 2));
    EXPECT_EQ(target.engine.GetBlockCount(net), 3);
    EXPECT_EQ(target.engine.GetConnectionCount(net), 2);
    EXPECT_EQ(target.engine.GetSelectionCount(), 5);
    auto* branch = dynamic_cast<CSFCGraphTransition*>(target.engine.FindObjectByRef(net, L"TR:1"));
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->GetBranchKind(), 1);
    EXPECT_EQ(branch->GetGridPos(), qe::CPoint(5, 2));
    for (CConnection* wire : *target.engine.GetConnectionList(net))
        EXPECT_FALSE(wire->IsDangling());
    // The wire into the branch was left out: its pin names no wire.
    EXPECT_EQ(branch->GetPin(0)->GetConnection(), nullptr);
    qe::RemoveClipboardBridge();
    qe::Clipboard::Process().Empty();
}
