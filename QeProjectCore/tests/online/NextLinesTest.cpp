// Step support through the facade: the next Structured Text lines come from the code listing the last
// build wrote into the project folder.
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
