// The fixture HMI target of testsupport/QeHmiTest/hmitarget: its definition reads as the page manager reads
// it, its runtime library holds every routine of the generated page code (a script checks the list and is
// shown to catch a missing routine and a wrong input), and its template project with the runtime library
// builds with the command-line compiler from scratch, with no error or warning line.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "DravonixcJudge.h"
#include "QeScreenHub/TargetDef.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTarget = fs::path(QE_TEST_DATA) / "../../../testsupport/QeHmiTest/hmitarget";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(HmiTarget, DefinitionReadsAsThePageManagerReadsIt)
{
    CTargetDef def;
    ASSERT_EQ(def.Open((kTarget / "hmi.def").wstring()), CTargetDef::openOk);
    EXPECT_EQ(def.GetCompilerVersion(), 2);
    EXPECT_TRUE(def.UseWaiting());
    EXPECT_EQ(def.GetPPJXTemplate(), L"hmi.ppjx");
    EXPECT_EQ(def.GetCtrlVersion(L"Button"), 5);
    EXPECT_EQ(def.GetScreenDim().cx, 320);
    for (const char* file : {"hmi.ppjx", "hmi.tgt", "hmi.imgx", "Main.plc", "HmiRuntime.plc"})
        EXPECT_TRUE(fs::exists(kTarget / file)) << file;
    EXPECT_NE(ReadText(kTarget / "hmi.ppjx").find("caseSensitive=\"false\""), std::string::npos);
    const std::string tasks = ReadText(kTarget / "hmi.tgt");
    for (const char* task : {"TASK Draw(", "TASK Refresh(", "TASK Trend("})
        EXPECT_NE(tasks.find(task), std::string::npos) << task;
}

TEST(HmiTarget, RuntimeLibraryHoldsEveryRoutine)
{
    const std::string script = (kTarget / "check_runtime.py").string();
    const auto [status, output] = RunTool(Python() + " " + script);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "");

    // The check finds a routine that is gone, one whose inputs differ and a block without accMode.
    TempFolder temp;
    std::string library = ReadText(kTarget / "HmiRuntime.plc");
    library = std::regex_replace(library, std::regex("FUNCTION Video_Sleep : USINT"), "FUNCTION Video_Nap : USINT");
    library =
        std::regex_replace(library, std::regex("(FUNCTION Video_Lock : USINT\\s*VAR_INPUT\\s*arg1 : )USINT"), "$1BOOL");
    library = std::regex_replace(library, std::regex("(FUNCTION_BLOCK TextBox[^$]*?)accMode : USINT;"), "$1");
    const fs::path broken = temp.path() / "broken.plc";
    std::ofstream(broken, std::ios::binary) << library;
    const auto [brokenStatus, faults] = RunTool(Python() + " " + script + " " + broken.string());
    EXPECT_NE(brokenStatus, 0);
    EXPECT_EQ(faults, "Video_Lock takes (BOOL), not (USINT)\nVideo_Sleep missing\nblock TextBox has no accMode\n");
}

TEST(HmiTarget, TemplateProjectBuildsWithTheRuntimeLibrary)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    TempFolder temp;
    fs::copy(kTarget, temp.path() / "hmi", fs::copy_options::recursive);
    const fs::path project = temp.path() / "hmi" / "hmi.ppjx";
    const auto [status, output] = RunTool(judge::Dravonixc().string() + " " + project.string() + " /A /c");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << output;
    EXPECT_NE(output.find("Preprocessing module HmiRuntime.plc"), std::string::npos) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
}
