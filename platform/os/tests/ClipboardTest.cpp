/*
 * Exercises the process-wide clipboard and the handle table that lets an object travel as a 32-bit
 * number. A DataObject holds one block per format, is put on the clipboard as a shared object and
 * can be handed to a drag session as well. Handles are resolved by number, module and kind
 * together. Both stores outlive a single test, so listeners, drag sessions and handles are
 * released again at the end.
 */
#include "os/Clipboard.h"

#include <gtest/gtest.h>

#include "os/HandleTable.h"

using namespace qe;

TEST(Clipboard, RegisteredNamesGetOneStableNumberFrom0xC000)
{
    ClipFormat a = RegisterClipboardFormat(L"ClpTestObjA");
    // The formats used here have names of their own, since registrations last as long as the
    // process.
    ClipFormat b = RegisterClipboardFormat(L"ClpTestObjB");
    EXPECT_GE(a, 0xC000);
    EXPECT_GE(b, 0xC000);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterClipboardFormat(L"ClpTestObjA"), a);
    EXPECT_EQ(RegisterClipboardFormat(L"CLPTESTOBJA"), a) << "names compare without regard to case";
    EXPECT_EQ(GetClipboardFormatName(a), L"ClpTestObjA");
    EXPECT_EQ(RegisterClipboardFormat(L""), 0);
    // A predefined format has a number but was never registered by name, so there is no name to
    // return.
    EXPECT_EQ(GetClipboardFormatName(CF_UNICODETEXT), L"");
}

TEST(Clipboard, OneDataObjectCarriesSeveralFormats)
{
    ClipFormat obj = RegisterClipboardFormat(L"ClpTestPlcObj");
    ClipFormat xml = RegisterClipboardFormat(L"ClpTestXML");
    auto data = std::make_shared<DataObject>();
    data->SetText(CF_UNICODETEXT, L"Motor_1");
    data->SetText(xml, L"<var name=\"Motor_1\"/>");
    data->SetHandle(obj, 0x12345678u);
    const auto* block = data->GetData(CF_UNICODETEXT);
    ASSERT_NE(block, nullptr);
    // "Motor_1" has 7 characters; with the terminator the block is 8 wide characters long.
    EXPECT_EQ(block->size(), 8 * sizeof(wchar_t)) << "text blocks carry their terminator";

    std::uint32_t before = Clipboard::Process().SequenceNumber();
    int notified = 0;
    int id = Clipboard::Process().AddListener([&] { ++notified; });
    Clipboard::Process().SetDataObject(data);
    EXPECT_EQ(notified, 1);
    EXPECT_GT(Clipboard::Process().SequenceNumber(), before);
    EXPECT_TRUE(Clipboard::Process().IsFormatAvailable(xml));
    auto got = Clipboard::Process().GetDataObject();
    EXPECT_EQ(got->GetText(CF_UNICODETEXT), L"Motor_1");
    EXPECT_EQ(got->GetText(xml), L"<var name=\"Motor_1\"/>");
    EXPECT_EQ(got->GetHandle(obj), 0x12345678u);
    // The XML text is also just a block, so its size is what keeps it from being read as a handle.
    EXPECT_EQ(got->GetHandle(xml), std::nullopt) << "a block that is not 4 bytes is no handle";
    EXPECT_EQ(got->Formats().size(), 3u);

    // Emptying counts as a change and notifies listeners. The second Empty comes after
    // RemoveListener, so the count ends at 2: one for setting the data, one for this call.
    Clipboard::Process().Empty();
    EXPECT_FALSE(Clipboard::Process().IsFormatAvailable(xml));
    EXPECT_EQ(got->GetText(CF_UNICODETEXT), L"Motor_1") << "a reader keeps the object it took";
    Clipboard::Process().RemoveListener(id);
    Clipboard::Process().Empty();
    EXPECT_EQ(notified, 2);

    DragSession::Begin(data); // dragging shares the very object
    EXPECT_EQ(DragSession::Current()->GetHandle(obj), 0x12345678u);
    DragSession::End();
    EXPECT_EQ(DragSession::Current(), nullptr);

    EXPECT_EQ(ClipboardMimeType(CF_UNICODETEXT), L"text/plain;charset=utf-8");
    EXPECT_EQ(ClipboardMimeType(xml), L"application/x-qe-ClpTestXML");
    EXPECT_EQ(ClipboardMimeType(CF_BITMAP), L"");
}

TEST(HandleTable, HandlesResolveOnlyForTheirModuleAndKind)
{
    HandleTable& table = HandleTable::Process();
    int plcObject = 0, param = 0;
    Handle32 h = table.Register(&plcObject, L"Dravonix", L"CPlcObject");
    ASSERT_NE(h, 0u);
    // Registering the same object again returns the same handle but counts once more, so it takes
    // two Unregister calls to free it.
    EXPECT_EQ(table.Register(&plcObject, L"Dravonix", L"CPlcObject"), h) << "same object, same handle";
    Handle32 p = table.Register(&param, L"SkevoraStudio", L"CParam");
    EXPECT_NE(p, h);

    EXPECT_EQ(table.ResolveAs<int>(h, L"Dravonix", L"CPlcObject"), &plcObject);
    EXPECT_EQ(table.Resolve(h, L"SkevoraStudio", L"CPlcObject"), nullptr) << "another module's object";
    EXPECT_EQ(table.Resolve(h, L"Dravonix", L"CPlcObjList"), nullptr) << "another kind of object";
    EXPECT_EQ(table.Resolve(0, L"Dravonix", L"CPlcObject"), nullptr);
    // Flips only the top eight bits; the lower 24 still match a live entry, yet the handle must be
    // refused.
    EXPECT_EQ(table.Resolve(h ^ 0xFF000000u, L"Dravonix", L"CPlcObject"), nullptr) << "another process's handle";
    EXPECT_FALSE(table.IsOwnHandle(h ^ 0xFF000000u));

    EXPECT_TRUE(table.Unregister(h));
    EXPECT_EQ(table.Resolve(h, L"Dravonix", L"CPlcObject"), &plcObject) << "registered twice, released once";
    EXPECT_TRUE(table.Unregister(h));
    EXPECT_EQ(table.Resolve(h, L"Dravonix", L"CPlcObject"), nullptr);
    // A handle already freed is reported as such, and the count does not go below zero.
    EXPECT_FALSE(table.Unregister(h));

    // A slot used again gets a new generation: the stale handle stays dead.
    int other = 0;
    // Registered right after the slot was freed, when a reused number would be most likely to
    // bring the old handle back to life.
    Handle32 again = table.Register(&other, L"Dravonix", L"CPlcObject");
    EXPECT_NE(again, h);
    EXPECT_EQ(table.Resolve(h, L"Dravonix", L"CPlcObject"), nullptr);
    // The table belongs to the process and holds addresses of local variables, so both remaining
    // handles are released before these go out of scope.
    table.Unregister(again);
    table.Unregister(p);
}
