// The live display end to end: a copy of the example project with its SFC program Stepper in the task Slow,
// built by dravonixc for the ARM target ("/A /c"), downloaded to a simulated target in this process over its
// link; the chart's steps watched by the names the build gave them (the symbol table's addresses), read and
// written through the link as the IDE's watch does. A latch written TRUE on the target shows its step; the
// display writes it back FALSE, the target reads FALSE and the mark goes after 500 ms. Then the target's own
// cycle: the initial step, active for that one cycle, shows for 500 ms beside the step active since.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCLiveDisplay.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeTargets/Endpoint.h"
#include "QeTest/SimTargetLink.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "simtarget/SimEngine.h"

using namespace sfctest;
namespace fs = std::filesystem;

namespace {
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The IDE's watch as the display sees it: an item is a name the symbol table knows, its value the byte at its
// address, read and written through the link.
class LinkWatch : public CSfcWatchIntf {
public:
    LinkWatch(CDeviceMng& link, std::map<std::string, std::uint32_t> addresses)
        : m_link(link), m_addresses(std::move(addresses))
    {}
    bool AddItem(const std::wstring& name, const std::wstring&) override
    {
        if (!Address(name))
            return false;
        m_names.push_back(name);
        return true;
    }
    int GetItemCount() const override { return static_cast<int>(m_names.size()); }
    bool IsMine(int) const override { return true; }
    std::wstring GetName(int index) const override { return m_names[index]; }
    bool GetVarState(int index) override { return Read(m_names[index]); }
    bool SetVarState(int index, bool value) override { return Write(m_names[index], value); }

    std::uint32_t Address(const std::wstring& name) const
    {
        const auto found = m_addresses.find(Upper(WideToUtf8String(name)));
        return found == m_addresses.end() ? 0 : found->second;
    }
    bool Read(const std::wstring& name)
    {
        unsigned char byte = 0xFF;
        EXPECT_TRUE(m_link.ReadBlock(Address(name), &byte, 1)) << WideToUtf8String(name);
        return byte != 0;
    }
    bool Write(const std::wstring& name, bool value)
    {
        const unsigned char byte = value ? 1 : 0;
        return m_link.WriteBlock(Address(name), &byte, 1);
    }

private:
    CDeviceMng& m_link;
    std::map<std::string, std::uint32_t> m_addresses;
    std::vector<std::wstring> m_names;
};

struct BuiltExample {
    TempFolder temp;
    fs::path project = temp.path() / "conveyor" / "conveyor.plcprj";
    std::string error;
    std::wstring body;                              // Stepper's chart
    std::map<std::string, std::uint32_t> addresses; // the symbol table's variables

    BuiltExample()
    {
        fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "conveyor",
                 fs::copy_options::recursive);
        std::string text;
        {
            std::ifstream in(project, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string slow = "<program name=\"Starter\"></program>";
        const std::size_t at = text.find(slow);
        if (at == std::string::npos) {
            error = "no task entry of Starter in the example";
            return;
        }
        text.insert(at + slow.size(), "<program name=\"Stepper\"></program>");
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
        const fs::path log = temp.path() / "build.out";
        const std::string command = "cd '" + std::string(QE_BIN_DIR) + "' && ./dravonixc '" + project.string() +
                                    "' /A /c >'" + log.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::ifstream in(log);
            error = "dravonixc failed: " + std::string(std::istreambuf_iterator<char>(in), {});
            return;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_cdata)) {
            error = "the project does not read";
            return;
        }
        body = qe::xml::GetText(doc.select_node("//program[@name='Stepper' and @language='SFC']").node().child("body"));
        pugi::xml_document symbols;
        if (!symbols.load_file((temp.path() / "conveyor" / "conveyor.sym.xml").c_str())) {
            error = "no symbol table";
            return;
        }
        for (pugi::xpath_node var : symbols.select_nodes("//var"))
            addresses[Upper(var.node().attribute("path").value())] =
                static_cast<std::uint32_t>(std::stoul(var.node().attribute("addr").value(), nullptr, 16));
    }
    std::vector<std::uint8_t> Code() const
    {
        std::ifstream in(temp.path() / "conveyor" / "conveyor.cod", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::wstring Image() const { return qe::WideFromUtf8((temp.path() / "conveyor" / "conveyor.imgx").string()); }
};
} // namespace

TEST(SfcLiveTarget, ALatchWrittenTrueOnTheTargetShowsTheStepAndReadsBackFalse)
{
    BuiltExample built;
    ASSERT_TRUE(built.error.empty()) << built.error;
    // The example downloaded to the simulated target, reached through its link as the IDE reaches it.
    qe::sim::CSimEngine target;
    std::string error;
    ASSERT_TRUE(target.Load(built.Image(), qe::sim::SimOptions{}, error)) << error;
    qe::targets::RegisterLoopEndpoint(L"sfc-live", &target);
    struct Unregister {
        ~Unregister() { qe::targets::UnregisterLoopEndpoint(L"sfc-live"); }
    } unregister;
    CDeviceMng link{false};
    ASSERT_TRUE(link.Open(L"SIM:target=plc1#LOOP:sfc-live"));
    ASSERT_TRUE(Download(link, built.Code()));
    ASSERT_TRUE(target.RunView().loaded) << target.RunView().errorText;

    // The chart as the SFC view holds it; its steps and branches watched by the names the view registers.
    Engine e;
    e.engine.SetXmlProject(true);
    ASSERT_TRUE(e.engine.OpenBody(built.body, nullptr)) << WideToUtf8String(e.engine.GetLastError());
    const std::wstring pou = L"Stepper";
    auto watched = [&](const std::wstring& name) { return pou + L"." + name; };
    std::vector<SfcLiveTarget> targets;
    std::map<std::wstring, CSFCGraphAction*> steps;
    for (CGraphBlock* block : *e.engine.GetBlockList(e.engine.GetNetworkAt(0))) {
        if (auto* step = dynamic_cast<CSFCGraphAction*>(block)) {
            step->PrepareDebugNames(pou);
            targets.push_back({step, nullptr, watched(step->GetCodeVarName()), watched(step->GetDebugVarName())});
            steps[step->GetDisplayText()] = step;
        }
    }
    ASSERT_TRUE(steps.count(L"Init") && steps.count(L"Fill"));
    LinkWatch watch(link, built.addresses);
    std::int64_t now = 1000;
    CSfcLiveDisplay display(watch, [&] { return now; });
    const std::wstring flag = watched(SFCGet_ActiveScheme_VarName(pou));
    ASSERT_TRUE(display.Register(flag, targets, L""));
    // Every name the view registers is a variable of the build.
    ASSERT_EQ(watch.GetItemCount(), 1 + 2 * static_cast<int>(targets.size()));

    CSFCGraphAction* fill = steps[L"Fill"];
    const std::wstring fillState = watched(fill->GetCodeVarName()), fillLatch = watched(fill->GetDebugVarName());
    display.Refresh();
    ASSERT_FALSE(watch.Read(fillState));
    EXPECT_FALSE(fill->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B)) << "Fill has not run";

    // The latch written TRUE on the target: the step shows, and once the edge lies behind the display it reads
    // back FALSE there while the mark stays for 500 ms.
    ASSERT_TRUE(watch.Write(fillLatch, true));
    ASSERT_TRUE(watch.Read(fillLatch));
    now += 100;
    const std::vector<CSFCGraphBlock*> changed = display.Refresh();
    EXPECT_NE(std::find(changed.begin(), changed.end(), fill), changed.end());
    EXPECT_TRUE(fill->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B));
    now += 100;
    display.Refresh();
    EXPECT_FALSE(watch.Read(fillLatch)) << "the display writes the latch back FALSE on the target";
    EXPECT_TRUE(fill->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B)) << "shown for 500 ms";
    now += CSfcLiveDisplay::kLatchShownMs;
    display.Refresh();
    EXPECT_FALSE(fill->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B));
    EXPECT_FALSE(watch.Read(fillLatch));

    // The target's own cycle (task Slow once): the program sets the latches and the scheme flag itself.
    target.StepClock(100);
    ASSERT_EQ(target.RunView().errorCode, 0) << target.RunView().errorText;
    now += 100;
    display.Refresh();
    EXPECT_TRUE(display.IsSchemeRunning());
    auto shown = [&] {
        std::wstring names;
        for (const auto& [name, step] : steps)
            if (step->GetState() & GRAPHSTATE_LIVE_A)
                names += name + L" ";
        return names;
    };
    // Init was active for the first cycle only (its latch), Fill is active now (its state).
    EXPECT_EQ(shown(), L"Fill Init ");
    now += 100;
    display.Refresh();
    EXPECT_FALSE(watch.Read(watched(steps[L"Init"]->GetDebugVarName()))) << "Init's latch written back FALSE";
    now += CSfcLiveDisplay::kLatchShownMs;
    display.Refresh();
    EXPECT_EQ(shown(), L"Fill ") << "Init's single cycle showed for 500 ms";
}
