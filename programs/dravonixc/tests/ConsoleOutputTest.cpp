// The console of a run: whole lines on stdout, the status line on stderr, what a terminal never gets.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "DravonixcCore/ConsoleOutput.h"

namespace {
using dravonixc::CConsoleOutput;

// A pipe whose read end collects what was written.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe()
    {
        EXPECT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int Write() const { return fds[1]; }
    std::string Read()
    {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
};

TEST(ConsoleOutput, LinesArriveWholeAndWithoutControlCharacters)
{
    Pipe out, err;
    CConsoleOutput console(out.Write(), err.Write(), false);
    console.AddText(L"Writing file a.cod...");
    EXPECT_EQ(out.Read(), ""); // waits for its line end
    console.AddText(L" done.\r\nCode memory: used 1484\n");
    EXPECT_EQ(out.Read(), "Writing file a.cod... done.\nCode memory: used 1484\n");
    console.AddText(L"\x1b[31mred\x1b[0m\rover\x07\n");
    EXPECT_EQ(out.Read(), "?[31mred?[0mover?\n");
    console.AddText(L"Temperatur \u00b0C \u6e29\u5ea6\tpart");
    console.Line(L"own line"); // never continues the project manager's piece
    EXPECT_EQ(out.Read(), "Temperatur \xc2\xb0" "C \xe6\xb8\xa9\xe5\xba\xa6\tpart\nown line\n");
    console.AddText(L"rest");
    console.Finish();
    EXPECT_EQ(out.Read(), "rest\n");
    console.Status(L"building 1.0 s");
    EXPECT_EQ(err.Read(), ""); // no status line asked for
}

TEST(ConsoleOutput, StatusLineIsRateLimitedCutAndErasedBeforeLines)
{
    Pipe out, err;
    CConsoleOutput console(out.Write(), err.Write(), true);
    for (int i = 0; i < 50; ++i)
        console.Status(L"building " + std::to_wstring(i));
    EXPECT_EQ(console.Redraws(), 1); // ten a second at most
    EXPECT_EQ(err.Read(), "\rbuilding 0\x1b[K");
    console.AddText(L"a line\n");
    EXPECT_EQ(err.Read(), "\r\x1b[K"); // erased before the line
    EXPECT_EQ(out.Read(), "a line\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    console.Status(std::wstring(300, L'x') + L"\n\x1b");
    const std::string drawn = err.Read();
    // A pipe has no width: 80 columns, the last one left free.
    EXPECT_EQ(drawn, "\r" + std::string(79, 'x') + "\x1b[K");
    console.Finish();
    EXPECT_EQ(err.Read(), "\r\x1b[K");
}

TEST(ConsoleOutput, StatusLineOnlyForAKnownTerminal)
{
    Pipe pipe;
    EXPECT_FALSE(CConsoleOutput::StatusLineWanted(pipe.Write(), "xterm")); // not a terminal
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    EXPECT_TRUE(CConsoleOutput::StatusLineWanted(terminal, "xterm"));
    EXPECT_FALSE(CConsoleOutput::StatusLineWanted(terminal, "dumb"));
    EXPECT_FALSE(CConsoleOutput::StatusLineWanted(terminal, ""));
    EXPECT_FALSE(CConsoleOutput::StatusLineWanted(terminal, nullptr));
    ::close(terminal);
}
} // namespace
