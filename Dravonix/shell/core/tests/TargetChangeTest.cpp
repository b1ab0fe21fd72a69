// Select target's change and Refresh target over a scripted catalogue and project: what is asked, saved,
// switched and reopened, as the steps a host records.
#include "Dravonix/shell/core/TargetChange.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QeProjectCore/store/WorkspaceFileSystem.h"

using namespace targetchange;

namespace {

struct Device {
    std::wstring id, targetFile;
    bool resources = true;
    std::wstring resourcesClass, allowed; // the class and the allowed classes (compared as the catalogue does)
};

// A catalogue of three devices and a project on "A"; each step the commands take is written to the log.
struct ScriptedTarget : CTargetHost {
    // The project starts on A, whose class is panel. B has another class but allows panel, C
    // neither shares nor allows it, and NOFILE shares the class so that only its empty target file
    // can stop the change.
    std::vector<Device> devices{{L"A", L"a.tgt", true, L"panel", L""},
                                {L"B", L"b.tgt", true, L"other", L" panel , x "},
                                {L"C", L"c.tgt", true, L"wide", L""},
                                {L"NOFILE", L"", true, L"panel", L""}};
    // Within the commands only a successful Switch moves this, so it shows afterwards whether the
    // change went through.
    std::wstring current = L"A";
    bool projectResources = true, saves = true, veto = false, switches = true;
    std::map<unsigned, int> answers; // unlisted questions: Yes
    // Steps are appended in call order and compared whole, so a step too many, missing or out of
    // order fails the test.
    std::vector<std::string> log;

    // Narrows character by character, which keeps the text only for plain ASCII ids such as those
    // used here.
    static std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    int FindDevice(const std::wstring& id) override
    {
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].id == id)
                return int(i);
        // The other methods index the list with this number unchecked, so the commands have to
        // stop at -1 before they ask for anything else of the device.
        return -1;
    }
    std::wstring TargetFile(int d) override { return devices[std::size_t(d)].targetFile; }
    void FillRecord(int d, const std::wstring& id, bool withResources, CNewProjectData& record) override
    {
        record.m_targetId = id;
        record.m_targetFile = devices[std::size_t(d)].targetFile;
        // The mark tells the two commands apart: a change to another device fills the record with
        // resources, a refresh without.
        log.push_back(std::string("fill ") + N(id) + (withResources ? " +resources" : ""));
    }
    bool DeviceHasResources(int d) override { return devices[std::size_t(d)].resources; }
    bool ResourcesCompatible(int n, int c) override
    {
        // The new device comes first and the current one second; from A to B the classes panel and
        // other differ, and panel is then found inside B's allowed text.
        const Device& to = devices[std::size_t(n)];
        const Device& from = devices[std::size_t(c)];
        if (to.resourcesClass == from.resourcesClass)
            return true;
        // The allowed list with its blanks: the catalogue trims them (CPrsDefFile::CanChangeTarget).
        return to.allowed.find(from.resourcesClass) != std::wstring::npos;
    }
    void RetemplateResources(int n, int c) override { log.push_back("retemplate " + N(devices[std::size_t(c)].id) + ">" + N(devices[std::size_t(n)].id)); }
    std::wstring CurrentTargetId() override { return current; }
    bool ProjectHasResources() override { return projectResources; }
    int SaveProject() override
    {
        log.push_back(saves ? "save" : "save refused");
        // A refused save answers 2 instead of kIdYes, and the commands then go no further.
        return saves ? kIdYes : 2;
    }
    void Backup() override { log.push_back("backup"); }
    bool Vetoed(const std::wstring&) override
    {
        // Being asked is logged also when nobody objects, which pins the question to its place
        // before the switch.
        log.push_back(veto ? "veto" : "extensions");
        return veto;
    }
    bool Switch(const CNewProjectData& record, bool replace) override
    {
        log.push_back(std::string(switches ? "switch " : "switch refused ") + N(record.m_targetId) +
                      (replace ? " replace" : " keep"));
        if (switches)
            current = record.m_targetId;
        return switches;
    }
    void Reopen() override { log.push_back("reopen"); }
    void TakeBack(bool reopen) override { log.push_back(reopen ? "take back, reopen" : "take back"); }
    int Ask(unsigned id, unsigned) override
    {
        // Logged before the answer is looked up, so a question answered No still appears as the
        // last step.
        log.push_back("ask " + std::to_string(id));
        const auto it = answers.find(id);
        return it == answers.end() ? kIdYes : it->second;
    }
    void Error(unsigned id, const std::wstring& argument) override
    {
        log.push_back("error " + std::to_string(id) + (argument.empty() ? "" : " " + N(argument)));
    }
};

using Log = std::vector<std::string>;

TEST(TargetChange, SelectTargetAsTheCasesGo)
{
    // One row is one change from A: setUp alters the default host where it is not null, and log is
    // the complete list of steps expected, empty where the change is turned down before any step.
    const struct Case {
        const char* what;
        std::wstring to;
        bool quiet;
        std::function<void(ScriptedTarget&)> setUp;
        bool result;
        Log log;
    } cases[] = {
        {"the same id does nothing", L"A", false, nullptr, false, {}},
        {"an id the catalogue does not know", L"Z", false, nullptr, false, {}},
        {"a device without target definition file", L"NOFILE", false, nullptr, false, {}},
        {"the save question answered No", L"B", false, [](ScriptedTarget& t) { t.answers[str::kSaveFirst] = 7; },
         false, {"ask 1699"}},
        {"an allowed class named between blanks keeps the resources", L"B", false, nullptr, true,
         {"ask 1699", "fill B +resources", "save", "backup", "retemplate A>B", "extensions", "switch B keep", "reopen"}},
        {"incompatible resources are asked about", L"C", false, nullptr, true,
         {"ask 1699", "fill C +resources", "save", "backup", "ask 1892", "extensions", "switch C replace", "reopen"}},
        {"the resources question answered No", L"C", false, [](ScriptedTarget& t) { t.answers[str::kResourcesLost] = 7; },
         false, {"ask 1699", "fill C +resources", "save", "backup", "ask 1892"}},
        {"a quiet change replaces incompatible resources without a question", L"C", true, nullptr, true,
         {"fill C +resources", "save", "backup", "extensions", "switch C replace", "reopen"}},
        {"a project without resources never asks", L"C", false, [](ScriptedTarget& t) { t.projectResources = false; },
         true, {"ask 1699", "fill C +resources", "save", "backup", "extensions", "switch C replace", "reopen"}},
        {"a failed save stops before the backup", L"B", false, [](ScriptedTarget& t) { t.saves = false; }, false,
         {"ask 1699", "fill B +resources", "save refused"}},
        {"an extension's veto changes nothing", L"B", false, [](ScriptedTarget& t) { t.veto = true; }, false,
         {"ask 1699", "fill B +resources", "save", "backup", "retemplate A>B", "veto"}},
        {"a refused switch takes the project back from its file", L"C", false,
         [](ScriptedTarget& t) { t.switches = false; }, false,
         {"ask 1699", "fill C +resources", "save", "backup", "ask 1892", "extensions", "switch refused C replace",
          "take back, reopen", "error 1700"}},
        {"a quiet refused switch closes without saving and says nothing", L"C", true,
         [](ScriptedTarget& t) { t.switches = false; }, false,
         {"fill C +resources", "save", "backup", "extensions", "switch refused C replace", "take back"}},
    };
    for (const Case& c : cases) {
        // A fresh host for each row, since a change moves the current id and the flags set by one
        // row must not reach the next.
        ScriptedTarget target;
        if (c.setUp)
            c.setUp(target);
        // The last argument allows reopening, yet the quiet refused switch in the table is taken
        // back without it.
        EXPECT_EQ(ChangeTarget(target, c.to, c.quiet, true), c.result) << c.what;
        EXPECT_EQ(target.log, c.log) << c.what;
        // Every row that returns false must leave the project on A, also where the save and the
        // backup were already done.
        EXPECT_EQ(target.current, c.result ? c.to : L"A") << c.what;
    }
}

TEST(TargetChange, RefreshTakesTheOwnDeviceAgainAndKeepsTheResources)
{
    ScriptedTarget target;
    // Not silent, and with reopening. The record is filled without resources, and since the device
    // stays the same there is no question about them and no retemplate step.
    EXPECT_TRUE(RefreshTarget(target, false, true));
    EXPECT_EQ(target.log, (Log{"ask 1699", "fill A", "save", "backup", "extensions", "switch A keep", "reopen"}));

    // Silent and without reopening: the batch change to the same target.
    target.log.clear();
    EXPECT_TRUE(RefreshTarget(target, true, false));
    EXPECT_EQ(target.log, (Log{"fill A", "save", "backup", "extensions", "switch A keep"}));

    // A target missing from the catalogue is said only when not silent.
    target.current = L"GONE";
    target.log.clear();
    EXPECT_FALSE(RefreshTarget(target, false, true));
    // The lookup comes before the save question: the error is the one step logged.
    EXPECT_EQ(target.log, (Log{"error 205 GONE"}));
    target.log.clear();
    EXPECT_FALSE(RefreshTarget(target, true, false));
    EXPECT_TRUE(target.log.empty());

    // A refused switch is taken back; a failed save stops.
    target.current = L"A";
    target.switches = false;
    target.log.clear();
    EXPECT_FALSE(RefreshTarget(target, true, false));
    // Silent and without reopening, so neither a reopen nor an error follows the take back.
    EXPECT_EQ(target.log, (Log{"fill A", "save", "backup", "extensions", "switch refused A keep", "take back"}));
    // Switches is still false here, but the refused save ends the command before a switch is
    // tried.
    target.saves = false;
    target.log.clear();
    EXPECT_FALSE(RefreshTarget(target, false, true));
    EXPECT_EQ(target.log, (Log{"ask 1699", "fill A", "save refused"}));
}

} // namespace
