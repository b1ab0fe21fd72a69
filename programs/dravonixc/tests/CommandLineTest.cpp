// The command lines callers write, split as a console process start splits them, and what Dravonixc reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DravonixcCore/CommandLine.h"
#include "QeBase/ConsoleIO.h"
#include "os/Utf8.h"

namespace {
using namespace dravonixc;

// Every field in one text, so a failing row shows all differences at once.
std::wstring Fields(const CCommandLine& l)
{
    // A set switch adds its name and a blank, an unset one adds nothing, so an expected text names
    // only what is on: build and progress alone give "R PERC ".
    const auto flag = [](const wchar_t* name, bool on) { return on ? std::wstring(name) + L" " : std::wstring(); };
    // An absent value and an empty one must stay apart: no "/F:" adds nothing, while "/F:" with
    // nothing after the colon gives "F[] ".
    const auto value = [](const wchar_t* name, const std::optional<std::wstring>& v) {
        return v ? std::wstring(name) + L"[" + *v + L"] " : std::wstring();
    };
    std::wstring text = L"project[" + l.project + L"] ";
    // The order is fixed here, not taken from the command line: the lower-case row writes "/r /a"
    // last and still expects "R A DR ...". A field left out of this text is one no row can check.
    text += flag(L"R", l.build) + flag(L"A", l.rebuildAll) + flag(L"DR", l.downloadAfterBuild) +
            flag(L"D", l.downloadLast) + flag(L"PERC", l.progress) + flag(L"WRU", l.verifyIdentity) +
            flag(L"x", l.skipImageUpdate) + flag(L"c", l.compileOnly) + flag(L"SIMUL", l.simulation) +
            flag(L"NORELOADPLC", l.noReload) + flag(L"USELASTPORT", l.useLastPort);
    text += value(L"ID", l.targetId) + value(L"uP", l.processor) + value(L"T", l.targetName) +
            value(L"F", l.commString);
    // The archive part comes last and, unlike the others, has no blank after it. The bar parts
    // file from password, so "/M" alone reads "M[|]".
    if (l.archive)
        text += L"M[" + l.archiveFile + L"|" + l.archivePassword + L"]";
    return text;
}

// The arguments after the program, as the page manager's runner hands its command line to the process.
ParseResult Parse(const std::wstring& arguments, CCommandLine& line)
{
    // The split works on a whole command line, so a program path without blanks goes in front and
    // is dropped again below, as main() skips argv[0]. It also means there is a word to erase when
    // the arguments are empty.
    std::vector<std::wstring> words =
        CConsoleIO::SplitCommandLine(L"/opt/dravonix/dravonixc/dravonixc " + arguments);
    words.erase(words.begin());
    return ParseCommandLine(words, line);
}

// Each row passes through the split and the parse together, so the expected fields show what both
// make of the blanks and quotes.
TEST(CommandLine, CallersLinesAsTheyArrive)
{
    const std::wstring sock = L"SIM:target=plc1#UNIX:/tmp/qe/plc1.sock";
    struct Case {
        const char* why;
        std::wstring arguments;
        ParseKind kind;
        // Help and Usage rows leave this empty, since their fields are not compared.
        std::wstring fields; // Fields() of the result when kind is Run
    };
    // A value with blanks arrives as several words and is joined with one blank each, up to the
    // next switch: "/tmp/my  dir/s.sock" comes back as "/tmp/my dir/s.sock". A leading slash alone
    // does not make a switch: "/w/hmi.plcprj" is taken as the project, "/RX" is refused.
    const Case cases[] = {
        {"compile: two blanks before the switch, a quoted project with a blank", L"\"/w/my prj/hmi.plcprj\"  /R /PERC",
         ParseKind::Run, L"project[/w/my prj/hmi.plcprj] R PERC "},
        {"compile and download in simulation without a communication string",
         L"\"/w/hmi.plcprj\"  /A /DR /PERC /SIMUL", ParseKind::Run, L"project[/w/hmi.plcprj] A DR PERC SIMUL "},
        {"/F: last", L"\"/w/hmi.plcprj\"  /R /PERC /F:" + sock, ParseKind::Run,
         L"project[/w/hmi.plcprj] R PERC F[" + sock + L"] "},
        {"/NORELOADPLC after /F:", L"\"/w/hmi.plcprj\"  /A /DR /PERC /F:" + sock + L" /NORELOADPLC", ParseKind::Run,
         L"project[/w/hmi.plcprj] A DR PERC NORELOADPLC F[" + sock + L"] "},
        {"a communication string with unquoted blanks is taken back whole",
         L"\"/w/hmi.plcprj\"  /A /DR /PERC /F:SIM:target=plc 1#UNIX:/tmp/my  dir/s.sock /NORELOADPLC /USELASTPORT",
         ParseKind::Run,
         L"project[/w/hmi.plcprj] A DR PERC NORELOADPLC USELASTPORT F[SIM:target=plc 1#UNIX:/tmp/my dir/s.sock] "},
        {"download alone with identity check; values with blanks",
         L"\"/w/hmi.plcprj\" /DR /D /WRU /uP:ARM Cortex /T:Cpu1 /ID:Plant 7 /PERC /x /SIMUL /F:" + sock +
             L" /USELASTPORT",
         ParseKind::Run,
         L"project[/w/hmi.plcprj] DR D PERC WRU x SIMUL USELASTPORT ID[Plant 7] uP[ARM Cortex] T[Cpu1] F[" + sock +
             L"] "},
        {"command-line compile: /x and /c", L"\"/w/hmi.plcprj\"  /R /PERC /x /c", ParseKind::Run,
         L"project[/w/hmi.plcprj] R PERC x c "},
        {"lower-case switches", L"/w/hmi.plcprj /dr /d /wru /up:arm /t:cpu1 /id:t /perc /X /C /simul /f:a#b "
                                L"/noreloadplc /uselastport /r /a",
         ParseKind::Run,
         L"project[/w/hmi.plcprj] R A DR D PERC WRU x c SIMUL NORELOADPLC USELASTPORT ID[t] uP[arm] T[cpu1] F[a#b] "},
        {"archive: /M alone inside the quotes", L"\"/w/hmi.plcprj\" \"/M\"", ParseKind::Run,
         L"project[/w/hmi.plcprj] M[|]"},
        {"archive: a file without password", L"\"/w/hmi.plcprj\" \"/M:/out/my file.rsm\"", ParseKind::Run,
         L"project[/w/hmi.plcprj] M[/out/my file.rsm|]"},
        {"archive: file and password, split at the first comma", L"\"/w/hmi.plcprj\" \"/M:/out/x.rsm,pass,word\"",
         ParseKind::Run, L"project[/w/hmi.plcprj] M[/out/x.rsm|pass,word]"},
        {"archive written without quotes: the join rule takes the file back",
         L"/w/hmi.plcprj /m:/out/my file.rsm,pw 2", ParseKind::Run, L"project[/w/hmi.plcprj] M[/out/my file.rsm|pw 2]"},
        {"a switch value may be empty", L"/w/hmi.plcprj /F: /R", ParseKind::Run, L"project[/w/hmi.plcprj] R F[] "},
        {"the project after the switches", L"/R /PERC /w/hmi.plcprj", ParseKind::Run,
         L"project[/w/hmi.plcprj] R PERC "},
        {"/RX is no switch (whole names only)", L"\"/w/hmi.plcprj\" /RX", ParseKind::Usage, L""},
        {"/F without its colon is unknown", L"\"/w/hmi.plcprj\" /F " + sock, ParseKind::Usage, L""},
        {"/M alone takes no value", L"\"/w/hmi.plcprj\" /M out.rsm", ParseKind::Usage, L""},
        {"a second word after the project", L"\"/w/hmi.plcprj\" other.plcprj /R", ParseKind::Usage, L""},
        {"no project", L"/R /PERC /F:" + sock, ParseKind::Usage, L""},
        {"nothing at all", L"", ParseKind::Usage, L""},
        {"help wins over everything", L"/RX /?", ParseKind::Help, L""},
        {"--help", L"\"/w/hmi.plcprj\" --help", ParseKind::Help, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CCommandLine line;
        const ParseResult result = Parse(c.arguments, line);
        // The parser's own error is printed on a mismatch, so a row refused by mistake tells why.
        EXPECT_EQ(result.kind, c.kind) << qe::Utf8FromWide(result.error);
        if (c.kind == ParseKind::Run) {
            EXPECT_EQ(qe::Utf8FromWide(Fields(line)), qe::Utf8FromWide(c.fields));
        }
        // main() prints this error ahead of the usage text, so a refusal must bring one; its
        // wording is left open here.
        if (c.kind == ParseKind::Usage) {
            EXPECT_FALSE(result.error.empty());
        }
    }
}

// "/DR" implies a build unless "/D" is given too, while "/R" or "/A" asks for one outright: "/DR
// /D" only downloads, "/R /D" does both.
TEST(CommandLine, WhatARunDoes)
{
    struct Case {
        const char* why;
        std::wstring arguments;
        bool builds, downloads;
    };
    const Case cases[] = {
        {"/R builds", L"p /R", true, false},
        {"/A builds", L"p /A", true, false},
        {"/DR alone builds and downloads", L"p /DR", true, true},
        {"/DR /D downloads the last code file", L"p /DR /D", false, true},
        {"/D downloads the last code file", L"p /D", false, true},
        {"/R /D builds, then downloads", L"p /R /D", true, true},
        {"the project alone neither builds nor downloads", L"p", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new object for each row keeps the switches of one row out of the next.
        CCommandLine line;
        // Without a Run result the two answers below mean nothing, so the test stops here instead
        // of going on to the next row.
        ASSERT_EQ(Parse(c.arguments, line).kind, ParseKind::Run);
        EXPECT_EQ(line.Builds(), c.builds);
        EXPECT_EQ(line.Downloads(), c.downloads);
    }
}

TEST(CommandLine, UsageNamesEverySwitchAndExitCode)
{
    const std::wstring usage = UsageText();
    // The blank after a short name keeps it from being found inside a longer one: "/D" would match
    // in "/DR", "/D " does not. The blanks around the exit codes do the same for numbers: "  7 "
    // is not found in "  17 ".
    for (const wchar_t* word : {L"/R ", L"/A ", L"/DR ", L"/D ", L"/PERC", L"/WRU", L"/uP:", L"/T:", L"/ID:", L"/x ",
                                L"/c ", L"/SIMUL", L"/F:", L"/NORELOADPLC", L"/USELASTPORT", L"/M[", L"  64 ",
                                L"  130 ", L"  7 ", L"  6 "})
        EXPECT_NE(usage.find(word), std::wstring::npos) << qe::Utf8FromWide(word);
}
} // namespace
