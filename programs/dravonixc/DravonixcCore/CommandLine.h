#pragma once
// The command line of Dravonixc, the command-line compiler: the project, the switches and their values.
//
// Switches start with "/", compare without letter case and by their whole name ("/RX" is unknown). A word
// that starts with "/" but names no switch and holds a further "/" is an absolute path ("/w/p.plcprj"), not a
// switch. The first word that is no switch is the project. Callers such as the HMI page manager put values in without
// quotes, so a value with a blank arrives as several words: a later word that is no switch continues the
// value of the switch before it, joined with one blank ("/F:SIM:target=a" "b" gives "SIM:target=a b").
#include <optional>
#include <string>
#include <vector>

namespace dravonixc {

// What a command line asks for (the switch of each field in its comment).
struct CCommandLine {
    std::wstring project;
    bool build = false;         // /R
    bool rebuildAll = false;    // /A
    bool downloadAfterBuild = false; // /DR
    bool downloadLast = false;  // /D
    bool progress = false;      // /PERC
    bool verifyIdentity = false; // /WRU
    bool skipImageUpdate = false; // /x
    bool compileOnly = false;   // /c: no connection at all
    bool simulation = false;    // /SIMUL
    bool noReload = false;      // /NORELOADPLC
    bool useLastPort = false;   // /USELASTPORT
    std::optional<std::wstring> targetId;      // /ID:
    std::optional<std::wstring> processor;     // /uP:
    std::optional<std::wstring> targetName;    // /T:
    std::optional<std::wstring> commString;    // /F:
    bool archive = false;       // /M[:file[,password]]
    std::wstring archiveFile;   // empty: the project's base name + ".rsm" in the project folder
    std::wstring archivePassword;

    // Whether the run builds: /R, /A, or /DR without /D.
    bool Builds() const { return build || rebuildAll || (downloadAfterBuild && !downloadLast); }
    // Whether the run downloads: /DR or /D.
    bool Downloads() const { return downloadAfterBuild || downloadLast; }
};

enum class ParseKind {
    Run,   // a project and known switches
    Help,  // "/?" or "--help": usage on stdout, exit 0
    Usage, // an unknown switch or word, or no project: the reason and the usage on stderr, exit 64
};

struct ParseResult {
    ParseKind kind = ParseKind::Usage;
    std::wstring error; // with Usage: what was wrong
};

// Reads the words after the program name. Fills `line` as far as it got.
ParseResult ParseCommandLine(const std::vector<std::wstring>& words, CCommandLine& line);

// The usage text with the switches and the exit codes, ending with a line feed.
std::wstring UsageText();

} // namespace dravonixc
