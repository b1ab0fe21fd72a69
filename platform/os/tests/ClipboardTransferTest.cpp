/*
 * Checks the translation between a DataObject and the MIME-typed entries a desktop clipboard
 * carries. Export writes text as UTF-8, wraps registered formats in a header with the origin token
 * of the exporting process, and adds that token as an entry of its own. Import reads the entries
 * back and compares the token with the reader's own, because a handle means something only in the
 * process that made it. Entries that are malformed or of unknown type are left out without failing
 * the rest.
 */
#include "os/ClipboardTransfer.h"

#include <gtest/gtest.h>

#include "os/HandleTable.h"

using namespace qe;

namespace {
// Returns a pointer into the given vector, or null when the type is missing; it holds only while
// the vector is left unchanged.
const DesktopEntry* Find(const std::vector<DesktopEntry>& entries, const std::string& type)
{
    for (const auto& e : entries)
        if (e.mimeType == type)
            return &e;
    return nullptr;
}
} // namespace

TEST(ClipboardTransfer, ExportCarriesTextBlocksAndTheOrigin)
{
    const ClipFormat fbd = RegisterClipboardFormat(L"ClpXferFBD");
    DataObject data;
    data.SetText(CF_UNICODETEXT, L"Netz \u00C4\u20AC");
    data.SetData(fbd, {1, 2, 3});
    data.SetData(CF_BITMAP, {9}); // stays in the process
    const auto entries = ExportDataObject(data, 0x1122334455667788ull);
    // The text, the registered format and the origin; the bitmap adds no entry.
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_NE(Find(entries, kTextMimeType), nullptr);
    // The two letters outside ASCII take 2 and 3 bytes. Comparing whole strings also shows that
    // the terminator kept in memory is not exported.
    EXPECT_EQ(std::string(Find(entries, kTextMimeType)->bytes.begin(), Find(entries, kTextMimeType)->bytes.end()),
              "Netz \xC3\x84\xE2\x82\xAC");
    const DesktopEntry* block = Find(entries, "application/x-qe-ClpXferFBD");
    ASSERT_NE(block, nullptr);
    // Four magic bytes, the token in eight bytes with the lowest first, one kind byte (0 for a
    // byte block, 1 for a handle), then the data: 13 + 3 = 16 bytes.
    EXPECT_EQ(block->bytes, (std::vector<std::uint8_t>{'Q', 'E', 'C', 'B', 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22,
                                                       0x11, 0, 1, 2, 3}));
    EXPECT_EQ(OriginFromBytes(Find(entries, kOriginMimeType)->bytes), 0x1122334455667788ull);
}

TEST(ClipboardTransfer, ImportTakesHandlesOnlyUnderOurToken)
{
    const ClipFormat plc = RegisterClipboardFormat(L"ClpXferPlc");
    const ClipFormat xml = RegisterClipboardFormat(L"ClpXferPlcXML");
    DataObject data;
    data.SetHandle(plc, 0x01020304);
    data.SetText(xml, L"<pou/>");
    const auto entries = ExportDataObject(data, 42);

    auto same = ImportDesktopEntries(entries, 42);
    EXPECT_EQ(same->GetHandle(plc), 0x01020304u);
    EXPECT_TRUE(same->IsHandle(plc));
    EXPECT_EQ(same->GetText(xml), L"<pou/>");

    // Only the reader's token differs from the case above, so it alone decides that the handle is
    // dropped.
    auto other = ImportDesktopEntries(entries, 43);
    EXPECT_FALSE(other->HasFormat(plc)) << "a handle of another process is left out";
    EXPECT_EQ(other->GetText(xml), L"<pou/>") << "its companion arrives";
}

TEST(ClipboardTransfer, ImportLeavesOutWhatItCannotTrust)
{
    // Registered beforehand, so that rows with this name are judged by their header and not
    // refused for an unknown name.
    const ClipFormat fmt = RegisterClipboardFormat(L"ClpXferBad");
    const std::vector<std::uint8_t> hello{'h', 'i'};
    struct Row {
        const char* name;
        DesktopEntry entry;
        bool taken;
    };
    const Row rows[] = {
        {"no header", {"application/x-qe-ClpXferBad", {1, 2, 3}}, false},
        {"wrong magic", {"application/x-qe-ClpXferBad", {'X', 'E', 'C', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}, false},
        {"unknown kind", {"application/x-qe-ClpXferBad", {'Q', 'E', 'C', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 9, 7}}, false},
        {"handle of the wrong size",
         {"application/x-qe-ClpXferBad", {'Q', 'E', 'C', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 1, 7}},
         false},
        {"a name we never registered",
         {"application/x-qe-NeverHeardOf", {'Q', 'E', 'C', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         false},
        {"a byte block under any token",
         {"application/x-qe-ClpXferBad", {'Q', 'E', 'C', 'B', 5, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
         true},
    };
    for (const Row& r : rows) {
        // The reader's token is 1 while the last row carries 5: a byte block is taken all the
        // same, as its content does not depend on the process.
        auto data = ImportDesktopEntries({r.entry}, 1);
        EXPECT_EQ(data->HasFormat(fmt), r.taken) << r.name;
        // Counting all formats also catches an entry taken under some other format, which the
        // check for fmt alone would miss.
        EXPECT_EQ(data->Formats().size(), r.taken ? 1u : 0u) << r.name;
    }
    auto text = ImportDesktopEntries({{"UTF8_STRING", hello}, {"text/plain", {'x'}}}, 1);
    EXPECT_EQ(text->GetText(CF_UNICODETEXT), L"hi") << "the first text type wins";
    // One byte is too short for a token and gives 0, so 0 stands for no origin and the process's
    // own token must differ from it.
    EXPECT_EQ(OriginFromBytes({'x'}), 0u);
    EXPECT_NE(ProcessOriginToken(), 0u);
}
