/*
 * Exercises the bridge between the process clipboard and the desktop clipboard in both directions.
 * Outward, a test hands a DataObject to Clipboard::Process(), lets pending events run and reads
 * the desktop side back through xclip. Inward, Inject makes xclip the owner of some bytes and
 * ImportDesktopClipboard brings them into the process clipboard. The fixture installs the bridge
 * before each test and removes it afterwards, since the clipboard is shared by the whole process.
 */
#include "os/gui/ClipboardBridge.h"

#include <gtest/gtest.h>

#include "QeTest/GuiTest.h"
#include "os/ClipboardTransfer.h"
#include "os/HandleTable.h"

using namespace qe;

namespace {
using qetest::Xclip;

// Puts bytes on the desktop clipboard under the type from another program (xclip serves them).
void Inject(const std::string& type, const std::vector<std::uint8_t>& bytes)
{
    // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(qetest::XclipInject(type, bytes));
}

// Exports the data as if the process with the given token had copied it, so one test process can
// play both itself and a stranger. Empty when the type is not among the exported entries.
std::vector<std::uint8_t> BlockOf(const DataObject& data, const std::string& type, std::uint64_t token)
{
    for (const DesktopEntry& e : ExportDataObject(data, token))
        if (e.mimeType == type)
            return e.bytes;
    return {};
}

class ClipboardBridgeTest : public testing::Test {
protected:
    void SetUp() override { InstallClipboardBridge(); }
    void TearDown() override
    {
        // The bridge goes first, so emptying the process clipboard for the next test happens with
        // no bridge installed.
        RemoveClipboardBridge();
        Clipboard::Process().Empty();
    }
};
} // namespace

TEST_F(ClipboardBridgeTest, CopyOffersTextBlockAndOriginToTheDesktop)
{
    const ClipFormat fbd = RegisterClipboardFormat(L"ClpFBDObj");
    auto data = std::make_shared<DataObject>();
    data->SetData(fbd, {0xAB, 0xCD});
    data->SetText(CF_UNICODETEXT, L"Netz \u00C4\u20AC");
    Clipboard::Process().SetDataObject(data);
    qetest::Pump();

    const std::string targets = Xclip("-o -t TARGETS");
    EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
    // The registered format name is the tail of the desktop type: ClpFBDObj becomes
    // application/x-qe-ClpFBDObj.
    EXPECT_NE(targets.find("application/x-qe-ClpFBDObj"), std::string::npos) << targets;
    EXPECT_NE(targets.find("application/x-qe-origin"), std::string::npos) << targets;
    EXPECT_EQ(Xclip("-o -t UTF8_STRING"), "Netz \xC3\x84\xE2\x82\xAC");

    // Our own copy is used as it stands: the same data object, not an imported one.
    EXPECT_TRUE(ImportDesktopClipboard());
    EXPECT_EQ(Clipboard::Process().GetDataObject(), data);
}

TEST_F(ClipboardBridgeTest, HandleBlocksOfAnotherInstanceAreLeftOutTheirCompanionArrives)
{
    const ClipFormat plc = RegisterClipboardFormat(L"ClpPlcObj");
    const ClipFormat xml = RegisterClipboardFormat(L"ClpPlcObjXML");
    // XOR with a nonzero constant changes the token whatever its value, so this one can't equal
    // our own.
    const std::uint64_t other = ProcessOriginToken() ^ 0x5555;
    DataObject theirs;
    theirs.SetHandle(plc, 0x00100001);
    theirs.SetText(xml, L"<pou name=\"Main\"/>");

    Inject("application/x-qe-ClpPlcObj", BlockOf(theirs, "application/x-qe-ClpPlcObj", other));
    ImportDesktopClipboard();
    // Either outcome will do: no data object at all, or one without the handle format.
    auto pasted = Clipboard::Process().GetDataObject();
    EXPECT_TRUE(!pasted || !pasted->HasFormat(plc));

    // The companion carries the same foreign token but holds text instead of a handle, so it is
    // taken.
    Inject("application/x-qe-ClpPlcObjXML", BlockOf(theirs, "application/x-qe-ClpPlcObjXML", other));
    ASSERT_TRUE(ImportDesktopClipboard());
    EXPECT_EQ(Clipboard::Process().GetDataObject()->GetText(xml), L"<pou name=\"Main\"/>");
}

TEST_F(ClipboardBridgeTest, OurTokenWithAnUnregisteredHandleResolvesToNull)
{
    const ClipFormat plc = RegisterClipboardFormat(L"ClpPlcObj");
    DataObject ours;
    // The test registers no object for this handle. Our own token lets the number through the
    // import, and the lookup in the handle table must then give null.
    ours.SetHandle(plc, 0x00FFFFF1);
    Inject("application/x-qe-ClpPlcObj", BlockOf(ours, "application/x-qe-ClpPlcObj", ProcessOriginToken()));
    ASSERT_TRUE(ImportDesktopClipboard());
    auto handle = Clipboard::Process().GetDataObject()->GetHandle(plc);
    ASSERT_TRUE(handle.has_value());
    EXPECT_EQ(HandleTable::Process().Resolve(*handle, L"QeProjectCore", L"PlcObject"), nullptr);
}

TEST_F(ClipboardBridgeTest, TextFromAnotherProgramArrivesAsUnicodeText)
{
    // The literal is split because a hex escape takes in every hex digit after it: the two letters
    // f would otherwise become part of \xB6.
    const std::string text = "Ventil \xC3\xB6"
                             "ffnen";
    Inject("UTF8_STRING", std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(ImportDesktopClipboard());
    EXPECT_EQ(Clipboard::Process().GetDataObject()->GetText(CF_UNICODETEXT), L"Ventil \u00F6ffnen");
    EXPECT_EQ(Xclip("-o -t UTF8_STRING"), text) << "importing does not take the desktop's clipboard over";
}

TEST_F(ClipboardBridgeTest, DroppingEveryDataObjectLeavesTheDesktopContent)
{
    {
        // The block ends the test's own reference, so Empty below isn't held back by a local
        // pointer.
        auto data = std::make_shared<DataObject>();
        data->SetText(CF_UNICODETEXT, L"keep me");
        Clipboard::Process().SetDataObject(data);
    }
    qetest::Pump();
    Clipboard::Process().Empty();
    qetest::Pump();
    EXPECT_EQ(Xclip("-o -t UTF8_STRING"), "keep me");
}

TEST_F(ClipboardBridgeTest, CopiesFromWorkerThreadsAreMirroredOnTheUiThread)
{
    // The join guarantees that the copy was made before the check, but the mirroring waits for
    // this thread's events, hence the polling below.
    std::thread([] {
        auto data = std::make_shared<DataObject>();
        data->SetText(CF_UNICODETEXT, L"from a worker");
        Clipboard::Process().SetDataObject(data);
    }).join();
    EXPECT_TRUE(qetest::PumpUntil([] { return Xclip("-o -t UTF8_STRING") == "from a worker"; }));
}
