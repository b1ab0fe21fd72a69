// How many threads a large piece of work takes, from the processors and the system's load.
#include <gtest/gtest.h>

#include "QeTranslator/ParallelRuns.h"

TEST(IdleThreads, TheLoadOfOthersLeavesFewerThreads)
{
    struct Case {
        const char* what;
        int processors;
        double minuteLoad;
        int runnableNow;
        unsigned most, expected;
    };
    // Both figures must show load before threads are given up: an average of 6.8 with one runnable
    // task still allows 8, and so does 0.4 with nine; 6.2 with seven leaves 3. A count of -1
    // leaves the average to decide, so 3.0 gives 6. At least one thread remains.
    const Case cases[] = {
        {"an idle machine", 8, 0.0, 1, 8, 8},
        {"at most as asked", 8, 0.1, 1, 4, 4},
        {"this program's own work of the last minute, nothing else running now", 8, 6.8, 1, 8, 8},
        {"others' lasting work", 8, 6.2, 7, 8, 3},
        {"others just started (the minute's average has not seen them yet)", 8, 0.4, 9, 8, 8},
        {"more work than processors", 8, 12.0, 14, 8, 1},
        {"the tasks running now not known", 8, 3.0, -1, 8, 6},
        {"one processor", 1, 0.0, 1, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plc::parallel::IdleThreadsFor(c.processors, c.minuteLoad, c.runnableNow, c.most), c.expected)
            << c.what;
}
