/*
 * Checks the project manager's message table and three things the manager does with its error
 * list. The table is first tested row by row as plain data, then through the error manager of a
 * fresh manager object, which must hold that same table. The other tests fill that error list by
 * hand and compare what reaches a recording pane or the recorded links with exact text. The last
 * one leaves the error list aside and checks a written listing against the manager's code id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "ManagerTestSupport.h"
#include "QeProjectCore/manager/MessageTable.h"
#include "QeTranslator/FastCodeGenerationListing.h"

namespace {

TEST(MessageTable, RowsAreWellFormedAndUnique)
{
    std::size_t count = 0;
    const PLCERR_TAB* table = GetPrjErrTab(count);
    ASSERT_EQ(count, 200u);
    std::set<std::pair<int, wchar_t>> seen;
    for (std::size_t i = 0; i < count; ++i) {
        // A row's number and letter are both unpacked from its code; bits 8 to 15 belong to
        // neither use here and have to stay zero.
        EXPECT_EQ(table[i].code & 0xFF00u, 0u) << i;
        // A code without a letter fails too: the searched string holds seven letters and no
        // terminator, so a zero character is not found in it.
        EXPECT_NE(std::wstring(L"PCGTFSL").find(PlcErrLetter(table[i].code)), std::wstring::npos) << i;
        EXPECT_TRUE(table[i].text && *table[i].text) << i;
        // The key is number and letter together, because a number may serve several letters: 8193
        // stands in the table once with G and once with T, as the lookups below show.
        EXPECT_TRUE(seen.emplace(PlcErrNumber(table[i].code), PlcErrLetter(table[i].code)).second)
            << PlcErrNumber(table[i].code);
    }
    TestPrjManager manager;
    CPlcErrors& errors = *manager.GetErrorManager();
    std::size_t installed = 0;
    // Pointers are compared, so the error manager must use the table itself and not a copy with
    // equal rows.
    EXPECT_EQ(errors.GetErrTab(installed), table);
    EXPECT_EQ(installed, 200u);
    EXPECT_EQ(std::wstring(errors.FindMessageText(8193, L'G')), L"Type definition of unknown data type");
    EXPECT_EQ(std::wstring(errors.FindMessageText(8193, L'T')), L"Communication timeout");
    EXPECT_EQ(std::wstring(errors.FindMessageText(2085, L'P')), L"Missing external aux source");
}

TEST(MessageTable, ShowErrorsCases)
{
    struct Case {
        const char* what;
        std::function<void(CPlcErrors&)> fill;
        bool debugInfo;
        bool succeeded, summary, debugOnly;
        std::wstring expected;
    };
    // A null fill leaves the error list empty. The summary of a failed build shows one error even
    // when the list has none: a single warning gives "1 warning(s), 1 error(s)".
    const Case cases[] = {
        {"a failed build without entries counts one error", nullptr, false, false, true, false,
         L"0 warning(s), 1 error(s)\n"},
        {"a failed build with one warning", [](CPlcErrors& e) { e.AddWarning(2063, L'P'); }, false, false, true, false,
         L"\n<entry>\n1 warning(s), 1 error(s)\n"},
        {"a succeeded build without entries", nullptr, false, true, true, false, L"0 warning(s), 0 error(s)\n"},
        {"debug-only output with debug information off and no entries", nullptr, false, true, false, true, L""},
        {"debug-only output with debug information off keeps the opening line",
         [](CPlcErrors& e) { e.AddError(2054, L'P'); }, false, true, false, true, L"\n"},
        {"no summary", nullptr, false, true, false, false, L"\n"},
        {"debug information on", nullptr, true, true, true, true,
         L"0 warning(s), 0 error(s)\nDebug mode active\nListing:      ON\nSymbols maps: OFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPane output;
        // Each row gets its own manager and pane, so no entry or text of an earlier row is counted
        // again.
        TestPrjManager manager;
        manager.SetOutputWindow(&output);
        manager.GetWorkspace().GetCompilerOptions().SetDebugInfo(c.debugInfo);
        manager.GetWorkspace().GetCompilerOptions().SetGenerateListing(true);
        manager.GetWorkspace().GetCompilerOptions().SetUseMaps(false);
        if (c.fill)
            c.fill(*manager.GetErrorManager());
        manager.ShowErrors(c.succeeded, c.summary, c.debugOnly);
        std::wstring text = output.Text();
        // How an entry is printed is the error list's business.
        if (const PLCERRREC* first = manager.GetErrorManager()->FindIndex(0);
            first && c.expected.find(L"<entry>") != std::wstring::npos) {
            // The check on the position comes first because replacing at npos would throw. Rows
            // whose expected text lacks the placeholder keep their output as it is, so an entry
            // printed there by mistake makes the comparison fail.
            const auto at = text.find(first->message);
            ASSERT_NE(at, std::wstring::npos);
            text.replace(at, first->message.size(), L"<entry>");
        }
        EXPECT_EQ(text, c.expected);
    }
}

TEST(MessageTable, OutputSelectionFollowsTheSelectedLine)
{
    RecordingPane output;
    TestPrjManager manager;
    manager.SetOutputWindow(&output);
    CPlcErrors& errors = *manager.GetErrorManager();
    errors.AddError(2054, L'P', nullptr, L"main.plc");
    errors.AddError(2071, L'P', nullptr, L"aux.plc");
    // Only the second entry gets a link; the first stays without one for the negative case further
    // down.
    errors.FindIndex(1)->link = L"PRG::MAIN#12";
    const std::wstring linked = errors.FindIndex(1)->message;
    const std::wstring unlinked = errors.FindIndex(0)->message;
    // With an empty message the selected line below would be blanks alone and would prove nothing
    // about matching.
    ASSERT_FALSE(linked.empty());

    // The blanks in front and the line end behind must not keep the line from matching its entry.
    output.selected = L"  " + linked + L"\r\n";
    manager.OutputSelection(OUTWND_OUTPUT);
    EXPECT_EQ(manager.links, std::vector<std::wstring>{L"PRG::MAIN#12"});

    manager.links.clear();
    output.selected = unlinked; // an entry without link
    manager.OutputSelection(OUTWND_OUTPUT);
    output.selected = L"no such line";
    manager.OutputSelection(OUTWND_OUTPUT);
    output.selected = linked;
    manager.OutputSelection(OUTWND_FIND); // no find pane
    manager.OutputSelection(7);
    EXPECT_TRUE(manager.links.empty());

    EXPECT_EQ(manager.GetCompilerErrString(), unlinked + L"\n" + linked + L"\n");
    manager.ClearOutputWnd();
    EXPECT_EQ(output.Text(), L"");
}

TEST(MessageTable, ListingCheckComparesTheApplicationIds)
{
    TempFolder folder;
    const std::filesystem::path workingDir = std::filesystem::current_path();
    TestPrjManager manager;
    EXPECT_FALSE(manager.CheckListingFile()); // no project, no listing

    manager.GetWorkspace().Init(folder("demo.plcprj"));
    codegen::CFastCodeGenerationListing& listing = codegen::CFastCodeGenerationListingUtils::GetInstance();
    // Each pair is a code id and whether it agrees with the manager's, which is 0 here: id 0
    // matches, 0x1234 does not.
    for (const auto& [codeId, matches] : {std::pair{0u, true}, std::pair{0x1234u, false}}) {
        listing.Reset(manager.GetWorkspace().GetPrjPath());
        // No image description beside the project: its ids read 0, as the facade's current code id.
        listing.SetApplicationInfo(codeId, 0, 0);
        ASSERT_TRUE(listing.Serialize());
        EXPECT_EQ(manager.CheckListingFile(), matches) << codeId;
    }
    // The working directory belongs to the whole process, so tests that run later get back the one
    // noted at the start.
    std::filesystem::current_path(workingDir);
}

} // namespace
