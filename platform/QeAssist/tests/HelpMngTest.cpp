#include "QeAssist/HelpMng.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "QeTest/TempFolder.h"
#include "os/Environment.h"
#include "os/Shell.h"
#include "os/Utf8.h"

using qe::WideFromUtf8;

namespace {
const std::filesystem::path kDocs = std::filesystem::path(QE_TEST_DATA) / "help" / "Docs";

std::wstring Manual(const char* relative)
{
    return L"file://" + WideFromUtf8((kDocs / relative).string());
}

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and so compiles only in a void
// function. A failed load is reported here while the calling test runs on with the manager.
CHelpMng Loaded(const wchar_t* language)
{
    CHelpMng help(WideFromUtf8(kDocs.string()), L"DRManual.pdf", language, L"Dravonix Help");
    EXPECT_TRUE(help.LoadHelpItems(WideFromUtf8((kDocs / "help.xml").string())));
    return help;
}
} // namespace

TEST(HelpMng, TopicsOpenTheManualAtTheirPageThroughTheLauncher)
{
    CHelpMng english = Loaded(L"en");
    EXPECT_EQ(english.ItemCount(), 7u) << "items breaking the rules are skipped";
    CHelpMng italian = Loaded(L"it");
    // Has no such folder and no items loaded; a topic that opens elsewhere must return false here.
    CHelpMng nowhere(L"/no/such/Docs", L"DRManual.pdf", L"en", L"Dravonix Help");

    // Topic and language decide the address together: TriggerDlg is page 42 in the common manual
    // but page 45 in the Italian one, while GraphicTriggerDlg falls back to the common page number
    // 47, still inside it/DRManual.pdf.
    struct Case {
        CHelpMng* help;
        std::wstring topic;
        bool opened;
        std::wstring address;
        const char* why;
    } cases[] = {
        {&english, L"1200", true, Manual("DRManual.pdf") + L"#page=42", "a topic number"},
        {&english, L"", true, Manual("DRManual.pdf"), "the start page"},
        {&english, L":lib.object", true, Manual("DRManual.pdf") + L"#page=310", "a keyword, without case"},
        {&english, L"TriggerDlg", true, Manual("DRManual.pdf") + L"#page=42", "no English manual: the common one"},
        {&english, L"Watch", true, Manual("DRManual.pdf") + L"#nameddest=debug.watch", "an anchor"},
        {&english, L"4711", true, Manual("DRManual.pdf"), "an unknown topic opens the start page"},
        {&italian, L"TriggerDlg", true, Manual("it/DRManual.pdf") + L"#page=45", "the language's own page"},
        {&italian, L"GraphicTriggerDlg", true, Manual("it/DRManual.pdf") + L"#page=47", "else the common page"},
        {&nowhere, L"1200", false, L"", "no manual: nothing opens"},
    };
    for (const auto& c : cases) {
        qe::ShellRecorder recorder;
        EXPECT_EQ(c.help->OpenHelp(c.topic), c.opened) << c.why;
        std::vector<qe::ShellRequest> expected;
        // When nothing should open, expected stays empty, so the comparison below also proves that
        // no request was sent.
        if (c.opened)
            expected.push_back({L"open", c.address, L"", L""});
        EXPECT_EQ(recorder.Requests(), expected) << c.why;
    }
}

// An HTML manual: a topic names one of its pages and an anchor there; an anchor alone is one of the start page,
// and page numbers mean nothing in it. Items naming a page outside the manual's folder or not an HTML page are
// skipped; a page the manual lacks opens its start.
TEST(HelpMng, TopicsOfAnHtmlManualOpenTheirPageAndAnchor)
{
    const std::filesystem::path docs = std::filesystem::path(QE_TEST_DATA) / "help" / "HtmlDocs";
    auto page = [&](const char* relative) { return L"file://" + WideFromUtf8((docs / relative).string()); };
    CHelpMng help(WideFromUtf8(docs.string()), L"index.html", L"en", L"Dravonix Help");
    ASSERT_TRUE(help.LoadHelpItems(WideFromUtf8((docs / "items.xml").string())));
    EXPECT_EQ(help.ItemCount(), 5u) << "outside, absolute, not HTML, file and page, bad anchor are skipped";
    // Same folder and same items as help; only the language differs, so a different address can
    // come from nothing else.
    CHelpMng italian(WideFromUtf8(docs.string()), L"index.html", L"it", L"Dravonix Help");
    ASSERT_TRUE(italian.LoadHelpItems(WideFromUtf8((docs / "items.xml").string())));
    struct Case {
        CHelpMng* help;
        std::wstring topic;
        std::wstring address;
        const char* why;
    } cases[] = {
        {&help, L"steditor", page("editors/st.html"), "a page of the manual, the keyword without case"},
        {&help, L"Completion", page("editors/st.html") + L"#completion", "a page and an anchor on it"},
        {&help, L"Start", page("index.html") + L"#start", "an anchor of the start page"},
        {&help, L"Printed", page("index.html"), "a page number means nothing in HTML"},
        {&help, L"Gone", page("index.html"), "a page the manual lacks: its start"},
        {&help, L"Outside", page("index.html"), "skipped: an unknown topic"},
        {&help, L"", page("index.html"), "the start page"},
        {&italian, L"Start", page("it/index.html") + L"#start", "the language's manual"},
        {&italian, L"STEditor", page("it/index.html"), "a page the language's manual lacks: its start"},
    };
    for (const auto& c : cases) {
        qe::ShellRecorder recorder;
        EXPECT_TRUE(c.help->OpenHelp(c.topic)) << c.why;
        EXPECT_EQ(recorder.Requests(), (std::vector<qe::ShellRequest>{{L"open", c.address, L"", L""}})) << c.why;
    }
    EXPECT_TRUE(help.HasTopic(L"STEDITOR"));
    EXPECT_FALSE(help.HasTopic(L"Outside"));
    // OpenHelp takes the empty topic for the start page, yet it does not count as a topic.
    EXPECT_FALSE(help.HasTopic(L""));
}

TEST(HelpMng, HelpCommandsMapAsTheFrameSendsThem)
{
    CHelpMng help = Loaded(L"en");
    // data carries a topic number or a pointer to a wide string, depending on the command; the
    // start page command ignores it, and a null keyword opens the start page. An empty address
    // marks a command that must return false and send nothing.
    struct Case {
        std::uint32_t command;
        std::uintptr_t data;
        std::wstring address;
    } cases[] = {
        {kHelpCommandTopic, 1200, Manual("DRManual.pdf") + L"#page=42"},
        {kHelpCommandStartPage, 1200, Manual("DRManual.pdf")},
        {kHelpCommandKeyword, reinterpret_cast<std::uintptr_t>(L"GraphicTriggerDlg"),
         Manual("DRManual.pdf") + L"#page=47"},
        {kHelpCommandKeyword, 0, Manual("DRManual.pdf")},
        {2, 1200, L""},
        {257, 0, L""},
    };
    for (const auto& c : cases) {
        qe::ShellRecorder recorder;
        EXPECT_EQ(RunHelpCommand(&help, c.command, c.data), !c.address.empty()) << c.command;
        auto requests = recorder.Requests();
        EXPECT_EQ(requests.size(), c.address.empty() ? 0u : 1u) << c.command;
        // A failed EXPECT_EQ does not stop the test, so the first request is read only if there is
        // one.
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].target, c.address) << c.command;
        }
    }
    EXPECT_FALSE(RunHelpCommand(nullptr, kHelpCommandStartPage, 0));
}

TEST(HelpMng, ItemFilesPastTheirLimitsAreRefused)
{
    CHelpMng help(WideFromUtf8(kDocs.string()), L"DRManual.pdf", L"../..", L"t");
    EXPECT_FALSE(help.LoadHelpItemsText("<helpitems><item topic='1' page='1'>", L"cut"));
    EXPECT_FALSE(help.LoadHelpItemsText("<other><item topic='1' page='1'/></other>", L"root"));
    EXPECT_FALSE(help.LoadHelpItemsText(std::string(kHelpMaxFileBytes + 1, ' '), L"big"));
    EXPECT_FALSE(help.LoadHelpItems(L"/no/such/help.xml"));
    // One character over the key limit: the file still loads, but its item is dropped.
    std::string huge = "<helpitems><item topic='" + std::string(kHelpMaxKeyChars + 1, 'k') + "' page='1'/></helpitems>";
    EXPECT_TRUE(help.LoadHelpItemsText(huge, L"long key"));
    EXPECT_EQ(help.ItemCount(), 0u);
    std::string many = "<helpitems>";
    // The <= writes one item more than the limit, with topics 0 to kHelpMaxItems.
    for (std::size_t i = 0; i <= kHelpMaxItems; ++i)
        many += "<item topic='" + std::to_string(i) + "' page='1'/>";
    EXPECT_TRUE(help.LoadHelpItemsText(many + "</helpitems>", L"many"));
    EXPECT_EQ(help.ItemCount(), kHelpMaxItems) << "items past the limit are not kept";
    qe::ShellRecorder recorder;
    EXPECT_TRUE(help.OpenHelp(L"")) << "a language leaving the folder is dropped: the common manual";
    // at() throws when nothing was recorded, which fails the test instead of reading past an empty
    // list.
    EXPECT_EQ(recorder.Requests().at(0).target, Manual("DRManual.pdf"));
}

TEST(HelpMng, TheDesktopOpenerReceivesTheAddress)
{
    TempFolder temp;
    auto out = temp.path() / "opened.txt";
    {
        // The stream lives in its own block so that the script is flushed and closed before it is
        // run.
        std::ofstream stub(temp.path() / "xdg-open");
        // The script writes to a .part file and renames it, so the wait below cannot see
        // opened.txt before its line is complete.
        stub << "#!/bin/sh\necho \"$1\" > \"" << out.string() << ".part\" && mv \"" << out.string() << ".part\" \""
             << out.string() << "\"\n";
    }
    ::chmod((temp.path() / "xdg-open").c_str(), 0755);
    std::wstring path = qe::GetEnvVar(L"PATH").value_or(L"");
    // The old path stays behind the temporary folder, because the stub itself needs mv.
    qe::SetEnvVar(L"PATH", WideFromUtf8(temp.path().string()) + L":" + path);
    CHelpMng help = Loaded(L"en");
    bool opened = help.OpenHelp(L":LIB.Object");
    // Put back before the assertion, which would otherwise leave the test early with the changed
    // PATH still set for later tests.
    qe::SetEnvVar(L"PATH", path);
    ASSERT_TRUE(opened);
    // The script may finish after OpenHelp returns, so wait up to 500 times 10 ms, about five
    // seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(temp.Read("opened.txt"), qe::Utf8FromWide(Manual("DRManual.pdf")) + "#page=310\n");
}
