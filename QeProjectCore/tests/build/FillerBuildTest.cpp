// Builds of the fixture project "filler" (tests/data/build): as the command-line compiler runs them (a facade
// in command-line mode, events through the message callback), in the IDE where warnings count, and with the
// ARM processor plug-in. Outside judges: the independent reader of the target files
// (tests/tools/targetfiles.py), xmllint, unzip and cmp; the listing is checked byte by byte against the code
// file.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <algorithm>
#include <cwctype>
#include <regex>
#include <sstream>
#include <thread>

#include "BuildTestSupport.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Environment.h"

namespace {
using namespace buildtest;
using idetest::fs::path;

std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The names an archive holds, as unzip lists them (-l: length, date, time, name).
std::vector<std::string> ArchiveNames(const std::string& zip, const std::string& password)
{
    const std::string listing = Capture("unzip -P " + Quoted(password) + " -l " + Quoted(zip));
    std::vector<std::string> names;
    const std::regex row(R"(^\s*\d+\s+\S+\s+\S+\s+(\S.*)$)");
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::smatch m;
        const std::string line = listing.substr(start, end - start);
        if (std::regex_match(line, m, row) && m[1] != "files")
            names.push_back(m[1]);
        start = end + 1;
    }
    return names;
}

// An attribute of the symbol file, as xmllint reads it.
std::string SymbolFileValue(const std::string& file, const std::string& xpath)
{
    return Capture("xmllint --xpath 'string(" + xpath + ")' " + Quoted(file));
}

unsigned long Hex(const std::string& text)
{
    return text.empty() ? 0 : std::stoul(text, nullptr, 16);
}

// The main code area of a code file, where the reader's summary of it says.
std::string CodeBytes(const std::string& codeFile, const std::string& summary)
{
    const long long offset = SummaryNumber(summary, "codeOffs"), size = SummaryNumber(summary, "codeSize");
    const std::string all = ReadAll(codeFile);
    const std::size_t at = 334 + std::size_t(offset);
    if (offset < 0 || size < 0 || at + std::size_t(size) > all.size())
        return {};
    return all.substr(at, std::size_t(size));
}

// The four bytes of a little-endian word.
std::string WordBytes(unsigned long word)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((word >> (8 * i)) & 0xFF);
    return bytes;
}

struct ListingCheck {
    std::size_t lines = 0; // listing lines with code bytes
    std::size_t bytes = 0; // bytes compared
    std::vector<std::string> mismatches;
};

// Compares every byte a listing line shows ("AAAAAAAA  HEX\t\t...") with the code at that address. With
// wordLines, a field of eight digits is one 32-bit word of little-endian code (the ARM plug-in lists
// instructions and pool entries so); otherwise, and for the data directives "DB", "DW" and "DD", the
// digits are the bytes in memory order. Alignment bytes are not listed.
ListingCheck CompareListingWithCode(const std::string& listing, const std::string& code, unsigned long codeBase,
                                    bool wordLines)
{
    ListingCheck check;
    static const std::regex row(R"(^([0-9A-F]{8})  ([0-9A-F]+)\t\t(D[BWD] )?.*)");
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        const unsigned long address = std::stoul(m[1].str(), nullptr, 16);
        const std::string digits = m[2].str();
        std::string bytes;
        if (wordLines && digits.size() == 8 && !m[3].matched) {
            bytes = WordBytes(std::stoul(digits, nullptr, 16));
        } else {
            for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
                bytes += char(std::stoul(digits.substr(i, 2), nullptr, 16));
        }
        ++check.lines;
        check.bytes += bytes.size();
        if (address < codeBase || address - codeBase + bytes.size() > code.size() ||
            code.compare(address - codeBase, bytes.size(), bytes) != 0)
            check.mismatches.push_back(line);
    }
    return check;
}

// The lines of an error list text that carry the number.
int ErrorCount(const std::wstring& all, const std::wstring& number)
{
    const std::wregex pattern(L"(^|[^0-9])0*" + number + L"([^0-9]|$)");
    int n = 0;
    std::wistringstream in(all);
    for (std::wstring line; std::getline(in, line);)
        n += std::regex_search(line, pattern) ? 1 : 0;
    return n;
}

class FillerBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCase = CPlcObject::GetCaseSensitivity();
        project = CopyFixture(dir);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(savedCase); }
    std::string Out(const char* extension) const { return (dir.path() / "filler" / "filler").string() + extension; }
    std::string Download(const char* name) const { return (dir.path() / "filler" / "Download" / name).string(); }

    TempFolder dir;
    std::wstring project;
    bool savedCase = false;
};

TEST_F(FillerBuild, CommandLineBuildWritesWhatOutsideReadersAccept)
{
    CmdLineFacade ide;
    ASSERT_TRUE(ide.Open(project)) << Narrow(ide.output.Text());

    // The current folder, watched from another thread for the whole build.
    const path folderBefore = fs::current_path();
    std::atomic<bool> watching{true};
    std::atomic<int> samples{0}, moved{0};
    std::thread watcher([&] {
        while (watching.load()) {
            if (fs::current_path() != folderBefore)
                moved.fetch_add(1);
            samples.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool built = ide.Build();
    watching.store(false);
    watcher.join();
    ASSERT_TRUE(built) << Narrow(ide.output.Text());
    EXPECT_GT(samples.load(), 1);
    EXPECT_EQ(moved.load(), 0);
    EXPECT_EQ(fs::current_path(), folderBefore);

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(EventLog::Get().Count(prj::PRJEVT_BUILD_END), 1);
    EXPECT_EQ(ide.manager->GetErrorNum(), 0) << Narrow(ide.output.Text());
    for (const char* extension : {".cod", ".sym.xml", ".lst", "_dyn.lst", ".crf", ".tsc", ".tds"})
        EXPECT_TRUE(fs::is_regular_file(Out(extension))) << extension;
    for (const char* copy : {"filler.bin", "filler_source.bin", "filler_debug.bin"}) {
        EXPECT_TRUE(fs::is_regular_file(Download(copy))) << copy;
        EXPECT_NE(ide.output.Text().find(qe::store::FormatString(20171, qe::WideFromUtf8(Download(copy)))),
                  std::wstring::npos)
            << copy << Narrow(ide.output.Text());
    }

    // The reader accepts the code file and both packages and rebuilds their download streams as the
    // target plug-in's generator writes them: big-endian.
    const auto stream = [&](const char* kind) { return (dir.path() / (std::string(kind) + ".be")).string(); };
    const std::string code = ReadTargetFile("cod", Out(".cod"), "be", stream("cod"));
    const std::string source = ReadTargetFile("tsc", Out(".tsc"), "be", stream("tsc"));
    const std::string debug = ReadTargetFile("tds", Out(".tds"), "be", stream("tds"));
    ASSERT_FALSE(code.empty());
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(debug.empty());
    const long long modId = SummaryNumber(code, "modId");
    EXPECT_NE(modId, 0);
    EXPECT_EQ(SummaryNumber(source, "app"), modId);
    EXPECT_EQ(SummaryNumber(debug, "app"), modId);
    const std::string symbolCodeId =
        Capture("xmllint --xpath 'string(/symbolTable/application/@codeId)' " + Quoted(Out(".sym.xml")));
    ASSERT_FALSE(symbolCodeId.empty());
    EXPECT_EQ(std::stoll(symbolCodeId, nullptr, 16), modId) << symbolCodeId;

    // Every byte this build's listing shows is the code file's byte at that address.
    const std::string bytes = CodeBytes(Out(".cod"), code);
    const unsigned long base = Hex(SymbolFileValue(Out(".sym.xml"), "/symbolTable/areas/area[@letter=\"C\"]/@base"));
    const ListingCheck listed = CompareListingWithCode(ReadAll(Out(".lst")), bytes, base, false);
    EXPECT_GT(listed.lines, 50u);
    EXPECT_GT(listed.bytes, bytes.size() * 9 / 10);
    EXPECT_TRUE(listed.mismatches.empty()) << listed.mismatches.front();

    // XML outputs: well formed; the symbol file names its stylesheet without folder (the build puts it beside).
    EXPECT_EQ(Shell("xmllint --noout " + Quoted(Out(".sym.xml"))), 0);
    EXPECT_EQ(Shell("xmllint --noout " + Quoted(Out(".crf"))), 0);
    EXPECT_NE(ReadAll(Out(".crf")).find("name=\"SPEED\""), std::string::npos);
    const std::string stylesheet =
        Capture("xmllint --xpath 'string(/processing-instruction(\"xml-stylesheet\"))' " + Quoted(Out(".sym.xml")));
    EXPECT_NE(stylesheet.find("href=\"DRSymTab.xsl\""), std::string::npos)
        << stylesheet;

    // The packages' contents: archives under the customer id.
    const std::string password = Narrow(CCustomOption::GetCustomID());
    CPlcTargetDebugSymbolsFile package;
    ASSERT_TRUE(package.Load(qe::WideFromUtf8(Out(".tds")).c_str()));
    const std::string symbolsZip = (dir.path() / "tds.zip").string();
    ASSERT_TRUE(package.SaveContentsOnly(qe::WideFromUtf8(symbolsZip).c_str()));
    EXPECT_EQ(ArchiveNames(symbolsZip, password), (std::vector<std::string>{"filler.sym.xml", "filler.lst"}));
    EXPECT_EQ(Shell("unzip -P " + Quoted(password) + " -t " + Quoted(symbolsZip) + " > /dev/null"), 0);
    const std::string sourceZip = (dir.path() / "tsc.zip").string();
    ASSERT_EQ(Shell("tail -c +33 " + Quoted(Out(".tsc")) + " > " + Quoted(sourceZip)), 0);
    EXPECT_EQ(Shell("unzip -P " + Quoted(password) + " -t " + Quoted(sourceZip) + " > /dev/null"), 0);
    EXPECT_EQ(ArchiveNames(sourceZip, password), (std::vector<std::string>{"filler.plcprj"}));

    // The download copies: the binary is the code file's download stream, the package copies are their
    // serialisations.
    EXPECT_EQ(Shell("cmp -s " + Quoted(Download("filler.bin")) + " " + Quoted(stream("cod"))), 0);
    EXPECT_EQ(Shell("cmp -s " + Quoted(Download("filler_source.bin")) + " " + Quoted(stream("tsc"))), 0);
    EXPECT_EQ(Shell("cmp -s " + Quoted(Download("filler_debug.bin")) + " " + Quoted(stream("tds"))), 0);
    const std::string binary = ReadAll(Download("filler.bin"));
    ASSERT_GE(binary.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(binary[0]), 0x57);
    EXPECT_EQ(static_cast<unsigned char>(binary[1]), 0x51);
}

TEST_F(FillerBuild, AGlobalTheTargetDoesNotInitialiseKeepsItsValueButGetsNoInitCode)
{
    // "level" lies in data block 60000, which the target does not initialise at a restart. Built in the
    // IDE: command-line builds record no warnings.
    idetest::HeadlessIde ide(FixtureProgramFolder());
    ASSERT_TRUE(ide.UiOpen(project));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    ide.ClearEvents();
    ide.Ui([&] { EXPECT_TRUE(ide.manager->Compile()); });
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
    ide.Ui([&] {
        ASSERT_EQ(ide.manager->GetErrorNum(), 0) << Narrow(ide.output.Text());
        EXPECT_EQ(ErrorCount(ide.manager->GetCompilerErrString(), L"66"), 1)
            << Narrow(ide.manager->GetCompilerErrString());
        auto* level = dynamic_cast<CPlcVar*>(ide.manager->GetMainModule()->GetGlobalVars().FindVar(L"level"));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetInit().GetInitString(), L"42");
    });
    const std::string symbols = Out(".sym.xml");
    const unsigned long levelAddress = Hex(SymbolFileValue(symbols, "/symbolTable/symbols/var[@path=\"LEVEL\"]/@addr"));
    const unsigned long speedAddress = Hex(SymbolFileValue(symbols, "/symbolTable/symbols/var[@path=\"SPEED\"]/@addr"));
    EXPECT_EQ(levelAddress, 0x20030000u);
    const std::string code = CodeBytes(Out(".cod"), ReadTargetFile("cod", Out(".cod")));
    ASSERT_FALSE(code.empty());
    // No program touches either global: only init code would name their addresses.
    EXPECT_NE(code.find(WordBytes(speedAddress)), std::string::npos);
    EXPECT_EQ(code.find(WordBytes(levelAddress)), std::string::npos);
}

TEST_F(FillerBuild, TheArmPlugInBuildsTheFixture)
{
    CmdLineFacade ide(FixtureProgramFolder("arm"));
    ASSERT_TRUE(ide.Open(project)) << Narrow(ide.output.Text());
    ASSERT_TRUE(ide.Build()) << Narrow(ide.output.Text());
    EXPECT_EQ(ide.manager->GetErrorNum(), 0) << Narrow(ide.output.Text());
    const std::string summary = ReadTargetFile("cod", Out(".cod"));
    ASSERT_FALSE(summary.empty());
    const long long modId = SummaryNumber(summary, "modId");
    EXPECT_EQ(SummaryNumber(ReadTargetFile("tsc", Out(".tsc")), "app"), modId);
    EXPECT_EQ(SummaryNumber(ReadTargetFile("tds", Out(".tds")), "app"), modId);
    EXPECT_EQ(SummaryNumber(summary, "numTask"), 2);
    const std::string symbolCodeId = SymbolFileValue(Out(".sym.xml"), "/symbolTable/application/@codeId");
    EXPECT_EQ(static_cast<long long>(Hex(symbolCodeId)), modId) << symbolCodeId;

    // Every byte the listing shows is the code file's byte at that address.
    const std::string code = CodeBytes(Out(".cod"), summary);
    const unsigned long base = Hex(SymbolFileValue(Out(".sym.xml"), "/symbolTable/areas/area[@letter=\"C\"]/@base"));
    const ListingCheck check = CompareListingWithCode(ReadAll(Out(".lst")), code, base, true);
    EXPECT_GT(check.lines, 100u);
    EXPECT_GT(check.bytes, code.size() * 9 / 10);
    EXPECT_TRUE(check.mismatches.empty()) << check.mismatches.front();

    // The global the target does not initialise gets no init code here either.
    EXPECT_EQ(code.find(WordBytes(0x20030000)), std::string::npos);
    EXPECT_NE(code.find(WordBytes(0x20000000)), std::string::npos);
}

} // namespace

namespace {
// Builds a copy of the fixture in the IDE (warnings are recorded there); the output text and the error list.
struct IdeBuild {
    std::wstring output, errors;
    int errorCount = -1;
};
IdeBuild BuildInIde(const std::wstring& project)
{
    IdeBuild result;
    idetest::HeadlessIde ide(FixtureProgramFolder());
    if (!ide.UiOpen(project) || !ide.WaitFor(prj::PRJEVT_PREPROCESS_END))
        return result;
    ide.ClearEvents();
    bool started = false;
    ide.Ui([&] { started = ide.manager->Compile(); });
    if (!started || !ide.WaitFor(prj::PRJEVT_BUILD_END))
        return result;
    ide.Ui([&] {
        result.output = ide.output.Text();
        result.errors = ide.manager->GetCompilerErrString();
        result.errorCount = ide.manager->GetErrorNum();
    });
    return result;
}

// Applies a sed expression to a file of the fixture copy.
void Edit(const TempFolder& dir, const std::string& file, const std::string& expression)
{
    ASSERT_EQ(Shell("sed -i " + Quoted(expression) + " " + Quoted((dir.path() / "filler" / file).string())), 0);
}

// The ARM plug-in refuses its embedded lists without an image description (it throws): the end of the
// preprocessing must still reach a command-line host (its dispatcher thread used to die there), and the
// dispatcher must still hand over the ends of later tasks.
TEST_F(FillerBuild, AProjectWithoutItsImageDescriptionStillEndsItsPreprocessing)
{
    fs::rename(dir.path() / "filler" / "arm32.imgx", dir.path() / "arm32.imgx");
    CmdLineFacade ide(FixtureProgramFolder("arm"));
    ASSERT_TRUE(ide.manager->Open(project, true, false, CPrjManager::RESTORE_NEVER)) << Narrow(ide.output.Text());
    EXPECT_TRUE(EventLog::Get().WaitFor(prj::PRJEVT_PREPROCESS_END, 10000)) << Narrow(ide.output.Text());
    EXPECT_FALSE(ide.manager->Compile()); // refused without the image description

    fs::rename(dir.path() / "arm32.imgx", dir.path() / "filler" / "arm32.imgx");
    ide.manager->Close(false);
    EventLog::Get().Clear();
    ASSERT_TRUE(ide.Open(project)) << Narrow(ide.output.Text());
    ASSERT_TRUE(ide.Build()) << Narrow(ide.output.Text());
    EXPECT_TRUE(fs::exists(Out(".cod")));
}

TEST_F(FillerBuild, TaskUnknownToTheTargetStopsTheBuild)
{
    Edit(dir, "filler.plcprj", R"(s/<task name="Slow" id="2">/<task name="Nope" id="2">/)");
    const IdeBuild build = BuildInIde(project);
    EXPECT_EQ(build.errorCount, 1) << Narrow(build.output);
    EXPECT_EQ(ErrorCount(build.errors, L"2067"), 1) << Narrow(build.errors);
    EXPECT_NE(build.errors.find(L"Nope"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(Out(".cod")));
    EXPECT_FALSE(fs::exists(Out(".sym.xml")));
}

TEST_F(FillerBuild, MemoryReportOfTheTargetsAreas)
{
    // How much of the code area the fixture takes: the area's size less what the report calls free.
    const IdeBuild plain = BuildInIde(project);
    ASSERT_EQ(plain.errorCount, 0) << Narrow(plain.output);
    std::wsmatch m;
    ASSERT_TRUE(std::regex_search(plain.output, m, std::wregex(L"Code memory: used \\d+ .*, free (\\d+) ")));
    const unsigned long taken = 0x40000 - std::stoul(m[1].str());
    const unsigned long nearlyFull = taken * 100 / 95 + 1; // 95 % used

    struct Case {
        const char* what;
        std::string imageEdit; // sed expression on arm32.imgx
        std::vector<std::wstring> warnings, shown, notShown;
    } cases[] = {
        {"code area 95 % used",
         "s/dimCode=\"0x00040000\"/dimCode=\"" + std::to_string(nearlyFull) + "\"/",
         {L"2063"},
         {L"Code memory: used"},
         {}},
        {"retained area full",
         R"(s/dimRitData="0x00002000"/dimRitData="0x00000004"/)",
         {L"2065"},
         {L"Retained data: used 4 (0 kByte), free 0"},
         {}},
        {"data area size given by the application",
         R"(s/relocatableLayout="false"/relocatableLayout="true"/)",
         {},
         {L"Code size:", L"Data used:"},
         {L"Code memory", L"Data memory", L"Bit data", L"Retained data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::wstring copy = CopyFixture(folder);
        Edit(folder, "arm32.imgx", c.imageEdit);
        const IdeBuild build = BuildInIde(copy);
        EXPECT_EQ(build.errorCount, 0) << Narrow(build.output);
        for (const wchar_t* number : {L"2063", L"2064", L"2065", L"2066", L"2075"}) {
            const bool expected = std::find(c.warnings.begin(), c.warnings.end(), number) != c.warnings.end();
            EXPECT_EQ(ErrorCount(build.errors, number), expected ? 1 : 0) << Narrow(number) << Narrow(build.errors);
        }
        for (const std::wstring& text : c.shown)
            EXPECT_NE(build.output.find(text), std::wstring::npos) << Narrow(text) << Narrow(build.output);
        for (const std::wstring& text : c.notShown)
            EXPECT_EQ(build.output.find(text), std::wstring::npos) << Narrow(text) << Narrow(build.output);
    }
}
} // namespace

namespace {
TEST_F(FillerBuild, TargetTasksWithoutProgramsBecomeDummyTasksWhenAllTasksGoIntoTheCode)
{
    // Three target tasks, one used: with every task in the code the other two are "$$DUMMYTASK".
    Edit(dir, "filler.plcprj",
         R"(s/\(TASK Slow(ID := 2, PERIOD := 100000);\)/\1\n\t\tTASK Idle(ID := 3, PERIOD := 200000);/)");
    Edit(dir, "filler.plcprj", R"(/<task name="Slow"/,/<\/task>/d)");
    Edit(dir, "arm32.imgx", R"(s/allTasksInCode="false"/allTasksInCode="true"/)");
    const IdeBuild build = BuildInIde(project);
    ASSERT_EQ(build.errorCount, 0) << Narrow(build.output);
    EXPECT_EQ(SummaryNumber(ReadTargetFile("cod", Out(".cod")), "numTask"), 3);
    const std::string listing = ReadAll(Out(".lst"));
    int dummies = 0;
    for (std::size_t at = 0; (at = listing.find("; TASK $$DUMMYTASK\n", at)) != std::string::npos; ++at)
        ++dummies;
    EXPECT_EQ(dummies, 2) << listing;
}
} // namespace

namespace {
TEST_F(FillerBuild, FailedCodeGenerationKeepsThePreviousOutputsAndRunsNoPostBuildCommand)
{
    Edit(dir, "filler.plcprj", R"(s#<postbuild></postbuild>#<postbuild>echo post-build-ran</postbuild>#)");
    IdeBuild build = BuildInIde(project);
    ASSERT_EQ(build.errorCount, 0) << Narrow(build.output);
    EXPECT_NE(build.output.find(L"post-build-ran"), std::wstring::npos) << Narrow(build.output);
    const std::string saved = (dir.path() / "saved.cod").string();
    fs::copy_file(Out(".cod"), saved);
    const std::string savedSymbols = ReadAll(Out(".sym.xml"));

    // A code area of 16 bytes cannot take the code: the generator fails.
    Edit(dir, "arm32.imgx", R"(s/dimCode="0x00040000"/dimCode="0x00000010"/)");
    build = BuildInIde(project);
    EXPECT_GT(build.errorCount, 0) << Narrow(build.output);
    const std::wstring failed = qe::store::LoadString(20011);
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = build.output.find(failed, at)) != std::wstring::npos; at += failed.size())
        ++shown;
    EXPECT_EQ(shown, 1u) << Narrow(build.output);
    EXPECT_EQ(build.output.find(L"post-build-ran"), std::wstring::npos) << Narrow(build.output);
    EXPECT_EQ(Shell("cmp -s " + Quoted(Out(".cod")) + " " + Quoted(saved)), 0);
    EXPECT_EQ(ReadAll(Out(".sym.xml")), savedSymbols);
}
} // namespace

namespace {
TEST_F(FillerBuild, ProjectTaskPeriodsAreCheckedAgainstTheTargetsRules)
{
    // The target description: "Slow" must run at a multiple of "Fast" (1 ms) and at most every 200 ms.
    const std::string description =
        R"(<targetXML><target id="ArmCortex"><resources><resource name="FillerPlc" processor="ArmCortex">)"
        R"(<task name="Fast" id="1" period="1000"/><task name="Slow" id="2" period="100000">)"
        R"(<constraints multipleOfTask="1" maxPeriod="200000"/></task></resource></resources></target></targetXML>)";
    struct Case {
        const char* what;
        const char* period; // the project's period of "Slow", microseconds
        bool builds;
        const wchar_t* shown;
    } cases[] = {
        {"a multiple within the maximum", "150000", true, L"Task SLOW's execution period set to 150 [ms]"},
        {"not a multiple of the other task", "1500", false, nullptr},
        {"beyond the maximum", "300000", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::wstring copy = CopyFixture(folder);
        Edit(folder, "filler.plcprj", "s#]]></target>#&" + description + "#");
        Edit(folder, "filler.plcprj",
             std::string(R"(s#<task name="Slow" id="2">#<task name="Slow" id="2" period=")") + c.period + "\">#");
        const IdeBuild build = BuildInIde(copy);
        EXPECT_EQ(ErrorCount(build.errors, L"2083"), c.builds ? 0 : 1) << Narrow(build.output);
        EXPECT_EQ(build.errorCount, c.builds ? 0 : 1) << Narrow(build.output);
        if (!c.builds) {
            EXPECT_NE(build.errors.find(L"Slow"), std::wstring::npos) << Narrow(build.errors);
        }
        if (c.shown) {
            EXPECT_NE(build.output.find(c.shown), std::wstring::npos) << Narrow(build.output);
        }
    }
}

TEST_F(FillerBuild, AProgramAssignedToTwoTasksBelongsToTheLaterOne)
{
    Edit(dir, "filler.plcprj", R"(s#<task name="Slow" id="2">#&<program name="Fill"></program>#)");
    idetest::HeadlessIde ide(FixtureProgramFolder());
    ASSERT_TRUE(ide.UiOpen(project));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    ide.Ui([&] { EXPECT_TRUE(ide.manager->Compile()); });
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
    ide.Ui([&] {
        EXPECT_EQ(ide.manager->GetErrorNum(), 0) << Narrow(ide.output.Text());
        auto* fill = dynamic_cast<CPlcProgram*>(ide.manager->GetMainModule()->FindObject(L"Fill", PLCOBJ_PROGRAM));
        ASSERT_NE(fill, nullptr);
        std::wstring owner = fill->GetTaskName();
        for (wchar_t& c : owner)
            c = wchar_t(std::towupper(wint_t(c)));
        EXPECT_EQ(owner, L"SLOW");
    });
}
} // namespace
