#include <gtest/gtest.h>

#include <thread>

#include "QeBase/ProgramError.h"

TEST(ProgramError, ReachesInstalledReporterFromAnyThread)
{
    std::vector<qe::ProgramErrorInfo> seen;
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& i) { seen.push_back(i); });
    unsigned before = qe::ProgramErrorCount();
    ProgramError("a.cpp", 12);
    std::thread([] { ProgramError("b.cpp", 34, L"bad state"); }).join();
    qe::SetProgramErrorReporter(previous);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].sourceName, "a.cpp");
    EXPECT_EQ(seen[0].line, 12);
    EXPECT_TRUE(seen[0].text.empty());
    EXPECT_EQ(seen[1].text, L"bad state");
    EXPECT_EQ(qe::ProgramErrorCount() - before, 2u);
}
