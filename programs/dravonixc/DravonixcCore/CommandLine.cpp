/*
 * Turns the words of the command line into a CCommandLine and a result that says run, show help or
 * report a usage error. ParseCommandLine looks for a help word first, then goes through the words
 * once, trying each "/" word as a flag, as the archive switch, as a switch with a value and last
 * as a path. The first plain word is the project; later ones can only continue an open value. Two
 * tables tie switch names to members, so the parsing loops need no change for a new row.
 */
#include "DravonixcCore/CommandLine.h"

#include <array>

#include "os/NoCase.h"

namespace dravonixc {
namespace {

// The member pointer lets one loop set whichever flag a row names.
struct FlagSwitch {
    const wchar_t* name;
    bool CCommandLine::*field;
};
// Names are compared as whole words, so "/D" cannot swallow "/DR" and the order of the rows does
// not matter.
constexpr std::array kFlags{
    FlagSwitch{L"/R", &CCommandLine::build},
    FlagSwitch{L"/A", &CCommandLine::rebuildAll},
    FlagSwitch{L"/DR", &CCommandLine::downloadAfterBuild},
    FlagSwitch{L"/D", &CCommandLine::downloadLast},
    FlagSwitch{L"/PERC", &CCommandLine::progress},
    FlagSwitch{L"/WRU", &CCommandLine::verifyIdentity},
    FlagSwitch{L"/x", &CCommandLine::skipImageUpdate},
    FlagSwitch{L"/c", &CCommandLine::compileOnly},
    FlagSwitch{L"/SIMUL", &CCommandLine::simulation},
    FlagSwitch{L"/NORELOADPLC", &CCommandLine::noReload},
    FlagSwitch{L"/USELASTPORT", &CCommandLine::useLastPort},
};

// Switches with a value after the colon (the name includes the colon).
struct ValueSwitch {
    const wchar_t* name;
    // Optional, so that a switch given without text, "/T:", which stores an empty string, differs
    // from one not given.
    std::optional<std::wstring> CCommandLine::*field;
};
constexpr std::array kValues{
    ValueSwitch{L"/ID:", &CCommandLine::targetId},
    ValueSwitch{L"/uP:", &CCommandLine::processor},
    ValueSwitch{L"/T:", &CCommandLine::targetName},
    ValueSwitch{L"/F:", &CCommandLine::commString},
};

// Kept out of both tables because it is accepted bare as well as with a colon and a value.
constexpr std::wstring_view kArchive = L"/M";

// An absolute path starts with "/" too; it has a further "/" where a switch has none ("/RX" is a switch,
// "/home/x.plcprj" a path).
bool IsAbsolutePath(const std::wstring& word)
{
    // The search starts at index 1 to pass over the leading slash.
    return word.find(L'/', 1) != std::wstring::npos;
}

bool IsHelp(const std::wstring& word)
{
    return word == L"/?" || word == L"--help";
}

// Sets a flag switch named by the whole word; false when the word names none.
bool SetFlag(const std::wstring& word, CCommandLine& line)
{
    for (const FlagSwitch& flag : kFlags) {
        if (qe::EqualsNoCase(word, flag.name)) {
            // Reads as line.*(flag.field): the member pointer is taken from the row, then applied
            // to the line.
            line.*flag.field = true;
            return true;
        }
    }
    return false;
}

// The value a switch with a colon opens for the words that follow; null when the word names no such switch.
std::wstring* SetValue(const std::wstring& word, CCommandLine& line, std::wstring& archiveSpec)
{
    // Only the first colon separates, so "/F:SIM:target=plc1" gives the name "/F:" and the value
    // "SIM:target=plc1".
    const std::size_t colon = word.find(L':');
    if (colon == std::wstring::npos)
        return nullptr;
    const std::wstring_view name = std::wstring_view(word).substr(0, colon + 1);
    const std::wstring value = word.substr(colon + 1);
    if (qe::EqualsNoCase(name, std::wstring(kArchive) + L":")) {
        // The text goes to the caller's archiveSpec instead of the line, because following words
        // may still extend it before it is split.
        line.archive = true;
        archiveSpec = value;
        return &archiveSpec;
    }
    for (const ValueSwitch& option : kValues) {
        if (qe::EqualsNoCase(name, option.name)) {
            // A repeated switch replaces the earlier value, including words added to it.
            line.*option.field = value;
            // Points at the string inside the caller's line, so that later words can be appended
            // in place.
            return &*(line.*option.field);
        }
    }
    return nullptr;
}

// "file[,password]", split at the first comma.
void SplitArchive(const std::wstring& spec, CCommandLine& line)
{
    // Further commas belong to the password: "a.rsm,x,y" gives the file "a.rsm" and the password
    // "x,y". Without a comma the whole text is the file name and the password is empty.
    const std::size_t comma = spec.find(L',');
    line.archiveFile = spec.substr(0, comma);
    line.archivePassword = comma == std::wstring::npos ? std::wstring() : spec.substr(comma + 1);
}

} // namespace

// Fills the line in place without resetting it first, so the caller passes a fresh one. After a
// usage error it holds whatever was read up to the faulty word.
ParseResult ParseCommandLine(const std::vector<std::wstring>& words, CCommandLine& line)
{
    // Help wins wherever it stands, even after an unknown switch, so this pass runs before
    // anything is stored.
    for (const std::wstring& word : words)
        if (IsHelp(word))
            return {ParseKind::Help, {}};

    std::wstring archiveSpec;
    std::wstring* open = nullptr; // the value a following plain word continues
    for (const std::wstring& word : words) {
        if (word.empty())
            continue; // an empty quoted word carries nothing
        if (word.front() == L'/') {
            if (SetFlag(word, line)) {
                // A flag ends the open value: in "p.plcprj /T:My /R Target" the last word is
                // reported as unexpected.
                open = nullptr;
                continue;
            }
            if (qe::EqualsNoCase(word, kArchive)) {
                line.archive = true;
                // A bare switch drops the file named by an earlier "/M:file" and takes no
                // following word as its file.
                archiveSpec.clear();
                open = nullptr;
                continue;
            }
            if (std::wstring* value = SetValue(word, line, archiveSpec)) {
                open = value;
                continue;
            }
            // Tested only after the switches, since a value may contain slashes too: "/F:/dev/x"
            // has already been taken by SetValue.
            if (!IsAbsolutePath(word))
                return {ParseKind::Usage, L"unknown switch \"" + word + L"\""};
        }
        // The project takes the first plain word even when a value is open, so values continue
        // only after it: "p.plcprj /T:My Target" gives the target "My Target".
        if (line.project.empty()) {
            line.project = word;
            open = nullptr;
        } else if (open) {
            // A value put in without quotes: the word is the rest of it after a blank.
            *open += open->empty() ? word : L" " + word;
        } else {
            return {ParseKind::Usage, L"unexpected word \"" + word + L"\""};
        }
    }
    // Split only now, when the words that continue the value have been joined: "/M:my file.rsm,pw"
    // without quotes arrives as two words.
    if (line.archive)
        SplitArchive(archiveSpec, line);
    if (line.project.empty())
        return {ParseKind::Usage, L"no project given"};
    return {ParseKind::Run, {}};
}

// The text is written by hand and not built from the tables, so a new switch needs its line here
// as well.
std::wstring UsageText()
{
    return LR"(usage: dravonixc <project> [switches]

Builds, downloads or archives a PLC project. Switches compare without letter case; a word after a switch
with a value continues that value after one blank.
  /R                 build the project
  /A                 build everything again (no incremental build)
  /DR                download after the build (builds when /D is not given)
  /D                 download the last code file without building
  /PERC              progress lines of the download
  /WRU               check the target's identity before the download
  /uP:<processor>    processor the identity check expects (default: the project's)
  /T:<target>        target (communication plug-in) for the connection and the identity check
  /ID:<target id>    target id the identity check expects (default: the project's)
  /x                 keep the image description; do not refresh it from the target
  /c                 compile only: no connection to the target
  /SIMUL             simulation mode
  /F:<string>        communication string (default: the project's)
  /NORELOADPLC       do not reset the target after the download
  /USELASTPORT       use the last port of the device link
  /M[:file[,pw]]     write the project as a source-module archive (default: <project>.rsm beside it),
                     with a password entry when pw is given; nothing else runs
  /? or --help       this text

Exit codes:
  0    done (warnings allowed)
  1    the project does not open
  2    the build failed
  3    no connection to the target
  4    the download failed or was refused
  6    the target's identity check failed
  7    the archive was not written
  64   usage: an unknown switch or word, or no project
  130  interrupted (SIGINT or SIGTERM; a second one ends at once)
)";
}

} // namespace dravonixc
