// Every output of a full build ("/A /c", cross reference on) kept the same as the fixtures say: the example project
// and a generated project of 1 000 programs (bench/GeneratedProject.h, 500 IL and 500 ST). Plain files compare byte
// for byte; the packages (password-protected zip archives behind the target's header) compare entry for entry after unzip unpacked
// them, since their compressed bytes, entry times and header may change with the compression.
// Fixtures: tests/data/outputs/<case>/MANIFEST lists "<sha256>  <size>  <name>" of every file (and "<package>!
// <entry>" of every package entry, in the archive's order); for the example, files/ also holds every compared
// file, so that a change shows as a diff. QE_UPDATE_OUTPUT_FIXTURES=1 writes the fixtures from the build as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "../../../bench/GeneratedProject.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quote(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// A zip archive ends with its end-of-central-directory record (22 bytes plus a comment).
bool IsZip(const std::string& bytes)
{
    const std::size_t from = bytes.size() > 65557 ? bytes.size() - 65557 : 0;
    return bytes.find(std::string("PK\x05\x06", 4), from) != std::string::npos;
}

std::string Sha256(const fs::path& file)
{
    const std::string out = RunCommand("sha256sum " + Quote(file));
    return out.substr(0, out.find(' '));
}

struct Output {
    std::string name; // relative to the project folder; "<package>!<entry>" for a package entry
    fs::path file;    // where its bytes are (a package's entries unpacked beside the build)
};

// Every output the build wrote (the files the copied project brought along left out), packages unpacked.
std::vector<Output> Outputs(const fs::path& project, const fs::path& unpacked, const std::vector<std::string>& inputs)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(project))
        if (entry.is_regular_file()) {
            const std::string name = fs::relative(entry.path(), project).generic_string();
            if (std::find(inputs.begin(), inputs.end(), name) == inputs.end())
                names.push_back(name);
        }
    std::sort(names.begin(), names.end());
    std::vector<Output> outputs;
    for (const std::string& name : names) {
        const fs::path file = project / name;
        if (!IsZip(ReadAll(file))) {
            outputs.push_back({name, file});
            continue;
        }
        const fs::path into = unpacked / name;
        fs::create_directories(into);
        // unzip warns (exit code 1) about the target's header before the archive.
        const std::string password = qe::Utf8FromWide(CCustomOption::GetCustomID());
        const auto [status, listing] = RunTool("unzip -Z1 " + Quote(file));
        const auto [unpackStatus, said] =
            RunTool("unzip -qq -o -P '" + password + "' " + Quote(file) + " -d " + Quote(into));
        EXPECT_TRUE(WIFEXITED(unpackStatus) && WEXITSTATUS(unpackStatus) <= 1) << name << ": " << said;
        std::istringstream lines(listing);
        for (std::string entry; std::getline(lines, entry);)
            if (!entry.empty() && entry.find("warning") == std::string::npos &&
                entry.find("extra bytes") == std::string::npos && entry.find("attempting") == std::string::npos)
                outputs.push_back({name + "!" + entry, into / entry});
    }
    return outputs;
}

std::string Manifest(const std::vector<Output>& outputs)
{
    std::string text;
    for (const Output& output : outputs)
        text += Sha256(output.file) + "  " + std::to_string(fs::file_size(output.file)) + "  " + output.name + "\n";
    return text;
}

std::string FixtureName(const std::string& name)
{
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::replace(flat.begin(), flat.end(), '!', '@');
    return flat;
}

// The first line where two texts part, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const std::size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = line == std::string::npos ? 0 : line + 1;
    return "at byte " + std::to_string(at) + ", expected \"" + expected.substr(start, 160) + "\"\n   actual \"" +
           actual.substr(start, 160) + "\"";
}

// Builds the project in `folder` with Dravonixc and compares (or, when asked, writes) the fixtures of `caseName`.
void CompareOutputs(const fs::path& folder, const std::string& caseName, bool keepFiles)
{
    std::vector<std::string> inputs;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            inputs.push_back(fs::relative(entry.path(), folder).generic_string());
    // The cross reference is written only when the project asks for it.
    const fs::path project = folder / "conveyor.plcprj";
    std::string text = ReadAll(project);
    const std::string off = "crossReference=\"false\"";
    const std::size_t at = text.find(off);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, off.size(), "crossReference=\"true\"");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;

    // The code file records the build time: a fixed one makes it comparable.
    const auto [status, out] = RunTool(std::string("SOURCE_DATE_EPOCH=1767225600 '") + QE_BIN_DIR + "/dravonixc' " + Quote(project) + " /A /c");
    ASSERT_EQ(status, 0) << out;
    TempFolder unpacked;
    const std::vector<Output> outputs = Outputs(folder, unpacked.path(), inputs);
    const std::string manifest = Manifest(outputs);
    EXPECT_NE(manifest.find(" conveyor.crf\n"), std::string::npos) << manifest;

    const fs::path fixtures = fs::path(QE_TEST_DATA) / "outputs" / caseName;
    if (std::getenv("QE_UPDATE_OUTPUT_FIXTURES") != nullptr) {
        fs::remove_all(fixtures);
        fs::create_directories(fixtures);
        std::ofstream(fixtures / "MANIFEST", std::ios::binary) << manifest;
        if (keepFiles) {
            fs::create_directories(fixtures / "files");
            for (const Output& output : outputs)
                fs::copy_file(output.file, fixtures / "files" / FixtureName(output.name));
        }
        return;
    }
    EXPECT_EQ(ReadAll(fixtures / "MANIFEST"), manifest);
    if (keepFiles)
        for (const Output& output : outputs) {
            const std::string expected = ReadAll(fixtures / "files" / FixtureName(output.name));
            const std::string actual = ReadAll(output.file);
            EXPECT_TRUE(expected == actual) << output.name << " " << FirstDifference(expected, actual);
        }
}

TEST(BuildOutputs, ExampleProjectAsBefore)
{
    TempFolder folder;
    fs::copy(RepoFolder() / "examples" / "conveyor", folder.path() / "conveyor", fs::copy_options::recursive);
    CompareOutputs(folder.path() / "conveyor", "conveyor", true);
}

// The backup an IDE's session left (its edits, should it have ended unexpectedly) stays as it was through a build:
// the compiler edits nothing, so it writes no backup of its own, nor removes the folder when it closes the project.
TEST(BuildOutputs, BackupOfAnEditingSessionKept)
{
    TempFolder folder;
    const fs::path project = folder.path() / "conveyor";
    fs::copy(RepoFolder() / "examples" / "conveyor", project, fs::copy_options::recursive);
    fs::create_directories(project / "Backup");
    const std::string edits = ReadAll(project / "conveyor.plcprj") + "<!-- edited, not saved -->\n";
    std::ofstream(project / "Backup" / "conveyor.plcprj$", std::ios::binary) << edits;

    const auto [status, out] = RunTool("'" + std::string(QE_BIN_DIR) + "/dravonixc' " +
                                       Quote(project / "conveyor.plcprj") + " /A /c");
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(fs::exists(project / "conveyor.cod")) << out;
    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(project / "Backup"))
        backups.push_back(entry.path().filename().string());
    EXPECT_EQ(backups, std::vector<std::string>{"conveyor.plcprj$"});
    EXPECT_TRUE(ReadAll(project / "Backup" / "conveyor.plcprj$") == edits);
}

TEST(BuildOutputs, ThousandProgramsAsBefore)
{
    TempFolder folder;
    fs::path project;
    ASSERT_TRUE(WriteGeneratedProject(folder.path() / "generated", 1000, project));
    CompareOutputs(folder.path() / "generated", "generated1000", false);
}
} // namespace
