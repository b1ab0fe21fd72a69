// Debug points and stepping through the facade on projects really built: the next Structured Text lines
// come from the code listing the last build stored in the project folder.
#include <ctime>

#include "OnlineTestSupport.h"
#include "QeTranslator/PPlcPragma.h"

namespace onlinetest {
namespace {

const wchar_t* const kStMain = LR"(CONFIGURATION Conveyor
	RESOURCE Cpu1 ON ArmCortex
	END_RESOURCE
END_CONFIGURATION
PROGRAM Main WITH Fast;
VAR_GLOBAL
	speed : INT := 5;
END_VAR
PROGRAM Main
VAR
	n : INT;
END_VAR
{CODE:ST}
n := speed;
IF n > 3 THEN
	n := 1;
ELSE
	n := 2;
END_IF;
speed := n;
END_PROGRAM
)";

// An IF line may go on in either branch: two lines; a plain statement: one.
TEST_F(OnlineTest, NextLinesOfAnIfLineAreBothBranches)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    StartIde();
    ASSERT_TRUE(OpenAndBuild());
    const int none = plc::NextSTLine::UNDEFINED_NEXT_LINE;
    const struct {
        int line, first, second;
    } cases[] = {
        {2, 3, 5},    // IF: the THEN branch, the ELSE branch
        {1, 2, none}, // a statement: the IF
        {3, 7, none}, // the end of the THEN branch: the statement after END_IF
    };
    for (const auto& c : cases) {
        std::pair<plc::NextSTLine, plc::NextSTLine> next;
        ide->Ui([&] { next = M().GetNextLines(CPPlcPragma::MkPragmaLineRef(c.line), L"Main"); });
        EXPECT_EQ(next.first.GetLine(), c.first) << "line " << c.line;
        EXPECT_EQ(next.second.GetLine(), c.second) << "line " << c.line;
    }
}

} // namespace
} // namespace onlinetest

namespace onlinetest {
namespace {

// The project built by the ARM plug-in ("ArmCortex" mapped to it) and downloaded to the simulated target.
class ArmDebug : public OnlineTest {
protected:
    std::vector<unsigned char> ReadMemory(std::uint32_t address, std::uint32_t length)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(address, length, bytes));
        return {bytes.begin(), bytes.end()};
    }
    void StartArmIde()
    {
        programs.Write("DRExtConfig.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<DravonixConfiguration version="2">
	<ProcExt>
		<processor name="ArmCortex" dll="QeArmBackend.dll" init="0"/>
	</ProcExt>
	<TargetExt>
		<target name="Cpu1" dll="QeTargetSim.dll" init="1" desc="Simulated PLC" hasSourcecodeDownload="true"/>
	</TargetExt>
</DravonixConfiguration>
)");
        ide = std::make_unique<HeadlessIde>(programs());
        ide->manager->GetPing()->SetPeriod(20);
        std::lock_guard hold(Log().lock);
        Log().comm = ide->manager->GetComm();
    }
    TempFolder programs;
};

// The listing the build stores describes the code it downloaded, so debug points can be set through the
// facade: no message 20166, the trigger placed at the line, and its removal told by event 29.
TEST_F(ArmDebug, DebugPointsOnTheDownloadedBuild)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    StartTarget();
    StartArmIde();
    ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
    ASSERT_TRUE(Connect());
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    bool listing = false;
    CRealDebug* trigger = nullptr;
    std::vector<std::uint16_t> lines;
    ide->Ui([&] {
        listing = M().CheckListingFile();
        trigger = M().SetTrigger(3, L"Main");
        if (trigger)
            M().GetLineTriggerOnModule(L"Main", lines);
    });
    EXPECT_TRUE(listing);
    EXPECT_TRUE(ide->boxes.empty()) << Narrow(ide->boxes.front());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(lines, std::vector<std::uint16_t>{3});
    ClearEvents();
    bool removed = false;
    ide->Ui([&] {
        EXPECT_EQ(M().GetTrigger(0), trigger);
        EXPECT_TRUE(M().TriggerExistAt(3, L"Main"));
        removed = M().RemoveTrigger(3, L"Main");
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(Count(prj::PRJEVT_DEBUG_POINT_REMOVED), 1);
    EXPECT_EQ(LastValue(prj::PRJEVT_DEBUG_POINT_REMOVED), 0);

    // A breakpoint on the same build: its program calls the run-time's breakpoint routine at the address the
    // target reports (command 1552). This target reports none, so the patch is refused, and the user is told.
    struct Messages : CMsgWindow {
        void ShowText(const std::wstring& text, unsigned) override { shown += text + L"\n"; }
        std::wstring shown;
    } messages;
    CRealDebug* breakpoint = nullptr;
    ide->Ui([&] {
        M().SetMessagesWindow(&messages);
        breakpoint = M().SetBreakpoint(3, L"Main");
        CPlcErrors& errors = *M().GetErrorManager();
        errors.GoTop();
        for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
            messages.shown += line + L"\n";
    });
    EXPECT_EQ(breakpoint, nullptr);
    // The one refusal is the missing routine; the processor's generic functions are no part of a patch module.
    EXPECT_NE(messages.shown.find(L"A4108: _PLCBREAKPOINT"), std::wstring::npos) << Narrow(messages.shown);
    EXPECT_EQ(messages.shown.find(L"A4109"), std::wstring::npos) << Narrow(messages.shown);
    EXPECT_NE(messages.shown.find(L"Generating the patch code failed"), std::wstring::npos) << Narrow(messages.shown);
    ide->Ui([&] { M().SetMessagesWindow(nullptr); });
}

// The facade deleted with the project still open (a close refused by a failed save leaves it so) and a
// trigger set: the trigger and the symbol tables' address generators are the processor plug-in's objects,
// and go before its library does.
TEST_F(ArmDebug, DeletingTheFacadeWithTheProjectOpenAndATriggerSet)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    StartTarget();
    StartArmIde();
    ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
    ASSERT_TRUE(Connect());
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    CRealDebug* trigger = nullptr;
    bool open = false;
    ide->Ui([&] {
        trigger = M().SetTrigger(3, L"Main");
        open = M().IsOpen();
        ide->manager.reset();
    });
    EXPECT_NE(trigger, nullptr);
    EXPECT_TRUE(open);
    EXPECT_EQ(ide->manager, nullptr);
}

// Debug mode on the downloaded build binds the target: the time is written at "$$DEBUGID$$" (its address
// read from the symbol file by xmllint); off releases it with 0.
TEST_F(ArmDebug, DebugModeWritesTheDebugIdOnTheTarget)
{
    path = MakeProject(dir, kStMain, "st");
    ASSERT_FALSE(path.empty());
    StartTarget();
    StartArmIde();
    ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
    ASSERT_TRUE(Connect());
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT));
    FILE* pipe = popen(
        ("xmllint --xpath 'string(//*[@path=\"$$DEBUGID$$\"]/@addr)' '" + Narrow(dir("st/conveyor.sym.xml")) + "'")
            .c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    char text[64] = {};
    const std::size_t read = fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    ASSERT_GT(read, 0u) << "no $$DEBUGID$$ in the symbol file";
    const std::uint32_t address = std::uint32_t(std::stoul(text, nullptr, 16));
    const auto word = [&] {
        const std::vector<unsigned char> bytes = ReadMemory(address, 4);
        return bytes.size() == 4
                   ? std::uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24)
                   : 0xDEADBEEFu;
    };

    ClearEvents();
    bool on = false, can = false;
    const std::uint32_t before = std::uint32_t(std::time(nullptr));
    ide->Ui([&] {
        can = M().CanEnableDebug();
        on = M().SetDebugState(true);
    });
    const std::uint32_t after = std::uint32_t(std::time(nullptr));
    EXPECT_TRUE(can);
    ASSERT_TRUE(on);
    EXPECT_EQ(LastValue(prj::PRJEVT_READ_ONLY), 1);
    const std::uint32_t id = word();
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);

    bool off = false;
    ide->Ui([&] { off = M().SetDebugState(false); });
    EXPECT_TRUE(off);
    EXPECT_EQ(word(), 0u);
    EXPECT_EQ(LastValue(prj::PRJEVT_READ_ONLY), 0);
}

} // namespace
} // namespace onlinetest
