/*
 * Checks the online commands through tables and scripted runs: what the status panes show, which
 * way a download goes, which target control commands are enabled, and how a source module is
 * named. The status tests turn a StatusInput into state numbers with PanesOf, then into texts and
 * colours with LookOf and TextOf. The download tests run BeginDownload and ContinueDownload
 * against ScriptedHost, whose fields fix the answers and whose log keeps the order of the effects.
 * Each run needs a fresh host, because scripted answers are used up and the after-build flag stays
 * set.
 */
#include "Dravonix/shell/core/OnlineCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dravonix/shell/core/ShellStrings.h"

using namespace online;

namespace {

// Every status 0 to 6, clean and with a modified project, onto the connection and code panes and their texts.
TEST(StatusPanes, ConnectionStatusTable)
{
    // Status numbers and pane states count differently: status 1 is connection state 2, status 2
    // is connection state 1, and the code state falls from 4 to 1 as the status climbs from 2 to
    // 5. A modified project turns status 2 from code state 4 into 3, the same look as status 3,
    // while status 4 keeps code state 2 either way.
    const struct {
        int status;
        bool modified;
        int connection, code;
        const wchar_t *connText, *codeText;
    } rows[] = {
        {0, false, 0, 0, L"NOT CONNECTED", L" ---- "},
        {1, false, 2, 0, L"ERROR", L" ---- "},
        {2, false, 1, 4, L"CONNECTED", L"SOURCE OK"},
        {2, true, 1, 3, L"CONNECTED", L"DIFF. CODE (SYM)"},
        {3, false, 1, 3, L"CONNECTED", L"DIFF. CODE (SYM)"},
        {4, false, 1, 2, L"CONNECTED", L"DIFF. CODE"},
        {4, true, 1, 2, L"CONNECTED", L"DIFF. CODE"},
        {5, false, 1, 1, L"CONNECTED", L"NO CODE"},
        {6, false, 1, 5, L"CONNECTED", L"NOT RUNNING"},
    };
    for (const auto& r : rows) {
        StatusInput in;
        in.connectionStatus = r.status;
        in.modified = r.modified;
        const PaneStates p = PanesOf(in);
        EXPECT_EQ(p.connection, r.connection) << r.status;
        EXPECT_EQ(p.code, r.code) << r.status;
        // The dereference needs a state that LookOf knows; for one outside its table, such as -1,
        // the result is empty.
        EXPECT_EQ(TextOf(*LookOf(Pane::Connection, p.connection)), r.connText) << r.status;
        EXPECT_EQ(TextOf(*LookOf(Pane::Code, p.code)), r.codeText) << r.status;
        EXPECT_EQ(LeavesDebugMode(r.status), r.status == 4 || r.status == 6);
    }
    StatusInput bad;
    // 7 is the first status past the table. It yields connection state -1, for which LookOf has no
    // look and CStatusPanes::Set reports no change.
    bad.connectionStatus = 7;
    EXPECT_EQ(PanesOf(bad).connection, -1);
}

TEST(StatusPanes, ModeTable)
{
    // The rows fix which flag wins when several are set: halted beats debug, and debug beats
    // readOnly. idDiffers turns debug's state 1 into 4. The state numbers are no ranking, since 3
    // wins over 1 and 1 wins over 2.
    const struct {
        bool halted, debug, idDiffers, readOnly;
        int mode;
        const wchar_t* text;
        std::uint32_t textRgb;
    } rows[] = {
        {false, false, false, false, 0, L"EDIT MODE", 0x000000},
        {false, true, false, true, 1, L"DEBUG MODE", 0x0000FF},
        {false, true, true, true, 4, L"DEBUG ERROR", 0xFF0000},
        {false, false, false, true, 2, L"READ ONLY", 0xFF0000},
        {true, true, false, true, 3, L"HALTED", 0xFF0000},
    };
    for (const auto& r : rows) {
        // The members are filled by position, so the four flags must keep this order in
        // StatusInput; swapping two of them there would still compile and mix up the inputs.
        StatusInput in{r.halted, r.debug, r.idDiffers, r.readOnly, 0, false};
        const PaneStates p = PanesOf(in);
        EXPECT_EQ(p.mode, r.mode);
        EXPECT_EQ(TextOf(*LookOf(Pane::Mode, p.mode)), r.text);
        EXPECT_EQ(LookOf(Pane::Mode, p.mode)->textRgb, r.textRgb);
    }
}

TEST(StatusPanes, ColoursOfTheStates)
{
    EXPECT_TRUE(LookOf(Pane::Connection, 0)->buttonFace);
    EXPECT_EQ(LookOf(Pane::Connection, 1)->backRgb, 0x008C00u);
    EXPECT_EQ(LookOf(Pane::Connection, 1)->textRgb, 0xFFFFFFu);
    EXPECT_EQ(LookOf(Pane::Connection, 2)->backRgb, 0xC80000u);
    // Connection state 3 has a look of its own although none of the statuses 0 to 6 in the table
    // above leads to it.
    EXPECT_EQ(LookOf(Pane::Connection, 3)->backRgb, 0xFF8000u);
    EXPECT_EQ(LookOf(Pane::Code, 3)->backRgb, 0xFFFF00u);
    EXPECT_EQ(LookOf(Pane::Code, 2)->backRgb, 0xFFD200u);
    EXPECT_EQ(LookOf(Pane::Mode, 1)->backRgb, 0xFFFFFFu);
    for (Pane pane : {Pane::Connection, Pane::Code, Pane::Mode}) {
        EXPECT_FALSE(LookOf(pane, -1));
        // One bound serves the three panes because the highest state used by any of them is 5, a
        // code state.
        EXPECT_FALSE(LookOf(pane, 6));
    }
}

// An unchanged tick repaints nothing; a state outside the tables leaves the bar as it is.
TEST(StatusPanes, RepaintOnlyOnChange)
{
    CStatusPanes panes;
    // A new CStatusPanes already counts as showing {0, 0, 0}, so setting just that is no change.
    EXPECT_FALSE(panes.Set({0, 0, 0}));
    EXPECT_TRUE(panes.Set({1, 4, 0}));
    EXPECT_FALSE(panes.Set({1, 4, 0}));
    EXPECT_FALSE(panes.Set({1, 4, 9}));
    EXPECT_FALSE(panes.Set({-1, -1, 0}));
    // The refused values were not stored, so the next Set is again compared with {1, 4, 0}.
    EXPECT_EQ(panes.Shown(), (PaneStates{1, 4, 0}));
}

// ---- download road against a scripted project manager

struct ScriptedHost : CDownloadHost {
    // The defaults describe an interactive run with nothing in its way: compiled, no code on the
    // target yet, symbols up to date, code compatible, CanDownload 0. A test therefore sets just
    // the fields that make its case differ.
    bool compiling = false, runtimeOk = true, compiled = true, batch = false, batchDownload = false;
    bool afterBuild = false, codeThere = false, symOk = true, symUpToDate = true, compatOk = true,
         compatible = true, iec = false, downloadOk = true;
    std::uint16_t canDownload = 0;
    std::vector<int> answers; // the boxes' answers in turn (kIdYes when none left)
    // Holds the effects and the compatibility check in call order. The other queries leave no
    // entry, and SetDownloadAfterBuild shows in afterBuild instead.
    std::vector<std::string> log;

    bool IsCompiling() override { return compiling; }
    bool CheckTargetRuntimeInfo() override { return runtimeOk; }
    void Disconnect() override { log.push_back("disconnect"); }
    bool IsCompiled() override { return compiled; }
    // A batch download counts as a batch as well, so a test needs to set batchDownload alone.
    bool IsBatch() override { return batch || batchDownload; }
    bool IsBatchDownload() override { return batchDownload; }
    bool DownloadAfterBuild() override { return afterBuild; }
    void SetDownloadAfterBuild() override { afterBuild = true; }
    void StartBuild() override { log.push_back("build"); }
    int Box(unsigned id, unsigned flags) override
    {
        log.push_back("box " + std::to_string(id) + " " + std::to_string(flags));
        if (answers.empty())
            return kIdYes;
        // Answers go by turn and not by box id: a new box early in the road would take the answer
        // meant for a later one.
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool VerifyCodeID() override { return codeThere; }
    // Two results come back: the return value says whether the check itself worked, upToDate what
    // it found. CheckCodeCompatibility below follows the same pattern, and both fill the reference
    // even when they return false.
    bool VerifyTargetSymTabCodeID(bool& upToDate) override
    {
        upToDate = symUpToDate;
        return symOk;
    }
    bool SwapCodeArea() override
    {
        log.push_back("swap");
        return true;
    }
    bool CheckCodeCompatibility(bool& c) override
    {
        log.push_back("compat");
        c = compatible;
        return compatOk;
    }
    std::uint16_t CanDownload() override { return canDownload; }
    bool HasIECRestartSupport() override { return iec; }
    bool Download(bool all) override
    {
        log.push_back(all ? "download all" : "download");
        return downloadOk;
    }
    void ShowTransferProgress() override { log.push_back("progress"); }

    // Plays both halves of the road in one call. ContinueDownload runs only after BeginDownload
    // returned Wait; any other first step is already the result.
    RoadStep Run()
    {
        const RoadStep first = BeginDownload(*this);
        return first == RoadStep::Wait ? ContinueDownload(*this, true) : first;
    }
};

// Every answer of CanDownload, interactive (boxes answered Yes, then No) and in a batch download.
TEST(DownloadRoad, CanDownloadAnswers)
{
    // Rows with flags 52 are real questions, where Yes downloads and No stops. The boxes with
    // flags 48, 16 or 0 only inform, and the road stops whatever was answered. Answer 2 picks its
    // box by the IEC restart support, 1773 without and 1924 with it.
    const struct {
        std::uint16_t answer;
        bool iec;
        const char* interactiveBox; // null: none
        bool downloadsOnYes, downloadsOnNo, batchDownloads;
    } rows[] = {
        {0, false, nullptr, true, true, true},
        {8, false, nullptr, true, true, true},
        {1, false, "box 1772 48", false, false, false},
        {2, false, "box 1773 52", true, false, true},
        {2, true, "box 1924 52", true, false, true},
        {3, false, "box 1925 16", false, false, false},
        {4, false, "box 1925 16", false, false, false},
        {5, false, "box 1778 0", false, false, false},
        {6, false, "box 1774 0", false, false, false},
        {7, false, "box 1922 52", true, false, true},
        {9, false, "box 1925 16", false, false, false},
    };
    for (const auto& r : rows) {
        // Rows without a box get both answers too; there the answer stays unused and the download
        // goes ahead each time.
        for (int answer : {kIdYes, kIdNo}) {
            ScriptedHost h;
            h.canDownload = r.answer;
            h.iec = r.iec;
            h.answers = {answer};
            const RoadStep step = h.Run();
            const bool downloads = answer == kIdYes ? r.downloadsOnYes : r.downloadsOnNo;
            EXPECT_EQ(step, downloads ? RoadStep::Downloading : RoadStep::Stopped) << r.answer;
            if (r.interactiveBox) {
                // Entry 0 is "compat" and entry 1 the box; a shorter log must end the test here,
                // before the index runs past its end.
                ASSERT_GE(h.log.size(), 2u);
                EXPECT_EQ(h.log[1], r.interactiveBox) << r.answer; // after the compatibility check
            }
            if (downloads) {
                EXPECT_EQ(h.log.back(), "progress") << r.answer;
            }
        }
        ScriptedHost b;
        b.batchDownload = true;
        b.canDownload = r.answer;
        b.iec = r.iec;
        // In a batch download answers 2 and 7 go on as if Yes had been chosen, without a box in
        // the log, while the refusals still stop the road.
        EXPECT_EQ(b.Run(), r.batchDownloads ? RoadStep::Downloading : RoadStep::Stopped) << r.answer;
        if (r.batchDownloads) {
            // The batch log differs from the interactive one at both ends: the code area is
            // swapped before the compatibility check, and no progress is shown after the download.
            EXPECT_EQ(b.log, (std::vector<std::string>{"swap", "compat", "download all"})) << r.answer;
        }
    }
}

TEST(DownloadRoad, NotCompiled)
{
    // No answer is scripted, so the box gets kIdYes. The road then ends with the build started,
    // and the raised after-build flag marks that a download is to follow.
    ScriptedHost yes;
    yes.compiled = false;
    EXPECT_EQ(yes.Run(), RoadStep::BuildStarted);
    EXPECT_EQ(yes.log, (std::vector<std::string>{"box 1523 35", "build"}));
    EXPECT_TRUE(yes.afterBuild);

    ScriptedHost no; // the old code after the checks
    no.compiled = false;
    no.answers = {kIdNo};
    EXPECT_EQ(no.Run(), RoadStep::Downloading);
    EXPECT_EQ(no.log, (std::vector<std::string>{"box 1523 35", "compat", "download all", "progress"}));

    ScriptedHost cancel;
    cancel.compiled = false;
    cancel.answers = {kIdCancel};
    EXPECT_EQ(cancel.Run(), RoadStep::Stopped);
    // The single entry is the box itself: Cancel ends the road before any build or compatibility
    // check.
    EXPECT_EQ(cancel.log.size(), 1u);

    ScriptedHost batch; // no question
    batch.compiled = false;
    batch.batchDownload = true;
    EXPECT_EQ(batch.Run(), RoadStep::BuildStarted);
    EXPECT_EQ(batch.log, (std::vector<std::string>{"build"}));
}

TEST(DownloadRoad, ChecksBeforeTheDownload)
{
    ScriptedHost there; // code already on the target, answered No
    there.codeThere = true;
    there.answers = {kIdNo};
    EXPECT_EQ(there.Run(), RoadStep::Stopped);
    EXPECT_EQ(there.log, (std::vector<std::string>{"box 1775 36"}));

    ScriptedHost batchThere; // a batch run does not ask
    batchThere.batchDownload = true;
    batchThere.codeThere = true;
    EXPECT_EQ(batchThere.Run(), RoadStep::Downloading);

    // Outdated symbols start a build without a question. This is decided before the compatibility
    // check, hence no "compat" in the log.
    ScriptedHost symbols;
    symbols.symUpToDate = false;
    EXPECT_EQ(symbols.Run(), RoadStep::BuildStarted);
    EXPECT_TRUE(symbols.afterBuild);
    EXPECT_EQ(symbols.log, (std::vector<std::string>{"build"}));

    // A symbol check that fails outright stops the road; only a check that worked and found old
    // symbols leads to a build.
    ScriptedHost symbolFail;
    symbolFail.symOk = false;
    EXPECT_EQ(symbolFail.Run(), RoadStep::Stopped);
    EXPECT_TRUE(symbolFail.log.empty());

    ScriptedHost incompatible;
    incompatible.compatible = false;
    EXPECT_EQ(incompatible.Run(), RoadStep::BuildStarted);
    EXPECT_EQ(incompatible.log, (std::vector<std::string>{"compat", "build"}));

    // codeThere and compatible hold values that would otherwise bring a box and a second build.
    // Skipping both checks keeps a download after a build from starting yet another build.
    ScriptedHost afterBuild; // the download after its build skips the identity checks
    afterBuild.afterBuild = true;
    afterBuild.codeThere = true;
    afterBuild.compatible = false;
    EXPECT_EQ(afterBuild.Run(), RoadStep::Downloading);
    EXPECT_EQ(afterBuild.log, (std::vector<std::string>{"download all", "progress"}));

    ScriptedHost noRuntime;
    noRuntime.runtimeOk = false;
    EXPECT_EQ(noRuntime.Run(), RoadStep::Stopped);
    EXPECT_EQ(noRuntime.log, (std::vector<std::string>{"disconnect"}));

    ScriptedHost building;
    building.compiling = true;
    EXPECT_EQ(building.Run(), RoadStep::Stopped);
    EXPECT_TRUE(building.log.empty());

    // A failed download comes back as Stopped, and "download all" stays the last entry because
    // progress is shown only after success.
    ScriptedHost refused;
    refused.downloadOk = false;
    EXPECT_EQ(refused.Run(), RoadStep::Stopped);
    EXPECT_EQ(refused.log.back(), "download all");
}

} // namespace

namespace {

TEST(TargetControl, EnablingTable)
{
    using C = Control;
    // open, connected, monitor, iec, debug, running -> hot, warm, cold, halt, reboot
    const struct {
        ControlState s;
        bool hot, warm, cold, halt, reboot;
    } rows[] = {
        {{true, true, true, true, false, false}, true, true, true, false, true},
        {{true, true, true, true, false, true}, false, false, false, true, true}, // running: restarts off, halt on
        {{true, true, true, false, false, false}, false, true, false, false, false}, // no IEC restart support
        {{true, true, true, true, true, false}, false, false, false, false, false},  // debug mode
        {{true, true, false, true, false, false}, false, false, false, false, false}, // no run-time monitor
        {{true, false, true, true, false, false}, false, false, false, false, false},
        {{false, true, true, true, false, false}, false, false, false, false, false},
    };
    // Every command needs an open, connected target with the monitor and no debug mode. The
    // restarts also need it stopped and Halt needs it running, while Reboot takes both. Warm
    // restart alone does without IEC restart support.
    for (const auto& r : rows) {
        EXPECT_EQ(ControlEnabled(C::HotRestart, r.s), r.hot);
        EXPECT_EQ(ControlEnabled(C::WarmRestart, r.s), r.warm);
        EXPECT_EQ(ControlEnabled(C::ColdRestart, r.s), r.cold);
        EXPECT_EQ(ControlEnabled(C::Halt, r.s), r.halt);
        EXPECT_EQ(ControlEnabled(C::Reboot, r.s), r.reboot);
    }
    // The second argument changes the mode of a warm restart, 257 against 262, so passing the
    // wrong one asks for a different start.
    EXPECT_EQ(StartModeOf(C::WarmRestart, false), 257);
    EXPECT_EQ(StartModeOf(C::WarmRestart, true), 262);
    EXPECT_EQ(StartModeOf(C::HotRestart, true), 263);
    EXPECT_EQ(StartModeOf(C::ColdRestart, true), 261);
    EXPECT_EQ(RowOf(C::Halt).error, 1905u);
    // The row holds a string id and not a text, so this also proves that the id resolves to a
    // message.
    EXPECT_EQ(LoadTranslatedString(RowOf(C::Reboot).error), L"Cannot transfer the REBOOT command to the target device");
}

} // namespace

namespace {
TEST(SourceModule, NameFollowsTheDateAndTime)
{
    std::tm t{};
    // std::tm counts months from 0 and years from 1900, so month 0 gives 01 and year 126 gives
    // 2026. The name joins day, month, year, hour, minute and second, each short part padded to
    // two digits.
    t.tm_mday = 3, t.tm_mon = 0, t.tm_year = 126, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
    EXPECT_EQ(SourceModuleName(L"conveyor", t, L".rsm"), L"conveyor_03012026090507.rsm");
    // Year, minute and second carry over from above. Month 2 becomes 03, and hour 14 shows that
    // the clock runs over 24 hours.
    t.tm_mday = 9, t.tm_mon = 2, t.tm_hour = 14;
    EXPECT_EQ(SourceModuleName(L"Plant", t, L".rsm"), L"Plant_09032026140507.rsm");
}
} // namespace
