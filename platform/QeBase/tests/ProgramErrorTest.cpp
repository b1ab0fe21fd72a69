/*
 * Checks that ProgramError hands source, line and text to the installed reporter, adds to a
 * counter and writes to the trace. Reporter, trace target and mask are shared by the whole
 * process, so each test saves what it replaces and puts it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "QeTest/TempFolder.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"

TEST(ProgramError, ReachesInstalledReporterFromAnyThread)
{
    std::vector<qe::ProgramErrorInfo> seen;
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& i) { seen.push_back(i); });
    // Other tests in the same process may have raised errors already, so only the difference is
    // compared.
    unsigned before = qe::ProgramErrorCount();
    ProgramError("a.cpp", 12);
    // Joining at once keeps the two threads from touching the vector at the same time.
    std::thread([] { ProgramError("b.cpp", 34, L"bad state"); }).join();
    qe::SetProgramErrorReporter(previous);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].sourceName, "a.cpp");
    EXPECT_EQ(seen[0].line, 12);
    EXPECT_TRUE(seen[0].text.empty());
    EXPECT_EQ(seen[1].text, L"bad state");
    EXPECT_EQ(qe::ProgramErrorCount() - before, 2u);
}

TEST(ProgramError, AlsoGoesToTheTrace)
{
    TempFolder temp;
    auto file = temp.path() / "trace.log";
    std::uint32_t oldMask = qe::trace::GetMask();
    ASSERT_TRUE(qe::trace::SetOutputFile(file));
    qe::trace::SetMask(0x100);
    // The reporter throws the error away, so the line found in the file can only have come from
    // the trace.
    auto previous = qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
    ProgramError("PlcCodeGenerator", 712, L"no instance data");
    qe::SetProgramErrorReporter(previous);
    qe::trace::SetOutputToStderr();
    qe::trace::SetMask(oldMask);

    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(content.find("Program error in PlcCodeGenerator(712): no instance data"), std::string::npos) << content;
}
