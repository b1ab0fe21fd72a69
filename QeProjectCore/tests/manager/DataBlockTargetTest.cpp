// The address checks on a project as it lies on disk: its target source declares the data blocks, and
// opening the project marks them, so that the checks find the blocks with no help.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "IdeTestSupport.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTranslator/PlcVar.h"

namespace {
using namespace idetest;

// Answers every question with one answer and counts them.
class ScriptedUser : public CUserInteraction {
public:
    explicit ScriptedUser(int answer) : m_answer(answer) {}
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned) override
    {
        questions.push_back(text);
        return m_answer;
    }
    void Print(const std::wstring&) override {}
    bool IsInteractive() override { return true; }

    std::vector<std::wstring> questions;

private:
    int m_answer;
};

class DataBlockTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_case = CPlcObject::GetCaseSensitivity();
        // The example's images beside the fixture's project file.
        const fs::path folder = dir.path() / "prj";
        fs::create_directories(folder);
        fs::copy(ExampleFolder(), folder, fs::copy_options::recursive);
        fs::copy_file(fs::path(QE_TEST_DATA) / "datablocks" / "datablocks.plcprj", folder / "datablocks.plcprj");
        ASSERT_TRUE(ide.UiOpen(qe::WideFromUtf8((folder / "datablocks.plcprj").string())));
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_case); }

    CPrjManager& M() { return *ide.manager; }
    CPlcVar* TargetVar(const wchar_t* name) { return M().GetTargetModule()->GetGlobalVars().FindVar(name); }
    CPlcVar* Block(int kind, int number)
    {
        CDataBlockAllocator allocator;
        EXPECT_TRUE(allocator.Init(&M()));
        return allocator.GetIOTargetVar(kind, number);
    }
    // The project variable that a probe "AT location : type" overlaps, or "" for none.
    std::wstring Overlapped(const wchar_t* location, const wchar_t* type)
    {
        CPlcVar probe(L"probe", type);
        CLocVar at;
        EXPECT_TRUE(at.FromString(location));
        probe.SetLocation(at);
        CPlcVar* found = nullptr;
        ide.Ui([&] { found = M().VarIsOverlapped(&probe); });
        return found ? found->GetName() : L"";
    }

    // The checks on the project, which declares globals in blocks 60000 to 60002 and 60005 of its own.
    void ExpectTheBlocksFound()
    {
        const struct {
            const wchar_t* name;
            bool block;
        } declared[] = {{L"sysTick", false},
                        {L"sysBytes", true},
                        {L"sysWords", true},
                        {L"sysInputs", true},
                        {L"sysRetained", true}};
        for (const auto& row : declared) {
            ASSERT_NE(TargetVar(row.name), nullptr) << qe::Utf8FromWide(row.name);
            EXPECT_EQ(TargetVar(row.name)->IsDataBlock(), row.block) << qe::Utf8FromWide(row.name);
        }
        // The retained block, not the scalar declared in it before.
        EXPECT_EQ(Block(LOCVAR_MEMORY, 60002), TargetVar(L"sysRetained"));
        EXPECT_EQ(Block(LOCVAR_INPUT, 0), TargetVar(L"sysInputs"));
        EXPECT_EQ(Block(LOCVAR_MEMORY, 60005), nullptr) << "the target declares no such block";

        const struct {
            const wchar_t *location, *type, *overlapped;
        } probes[] = {
            {L"%MB60000.2", L"INT", L"speed"}, {L"%MB60000.4", L"DINT", L"level"}, {L"%MB60000.6", L"INT", L""},
            {L"%MW60001.0", L"INT", L"count"}, {L"%MW60001.1", L"INT", L""},       {L"%MD60002.0", L"DINT", L"total"},
            {L"%MB60005.0", L"DINT", L""}, // loose lies there, but in no block of the target
        };
        for (const auto& probe : probes)
            EXPECT_EQ(Overlapped(probe.location, probe.type), probe.overlapped) << qe::Utf8FromWide(probe.location);
    }

    TempFolder dir;
    HeadlessIde ide;

private:
    bool m_case = false;
};

TEST_F(DataBlockTarget, OpeningMarksTheTargetsBlocksForTheChecks)
{
    ExpectTheBlocksFound();

    // A taken place: the free place after speed and level is proposed and taken.
    CPlcVar probe(L"probe", L"INT");
    probe.GetLocation().FromString(L"%MB60000.2");
    ScriptedUser yes(prj::IDYES);
    bool kept = false;
    ide.Ui([&] { kept = M().CheckDataBlockAllocation(&probe, yes); });
    EXPECT_TRUE(kept);
    ASSERT_EQ(yes.questions.size(), 1u);
    EXPECT_NE(yes.questions[0].find(L"speed"), std::wstring::npos) << qe::Utf8FromWide(yes.questions[0]);
    EXPECT_EQ(probe.GetLocation().ToString(), L"%MW60000.6");
    EXPECT_TRUE(probe.IsDataBlock()) << "the block's mark";

    // Outside the target's blocks nothing is asked.
    CPlcVar loose(L"probe", L"DINT");
    loose.GetLocation().FromString(L"%MB60005.0");
    ScriptedUser never(prj::IDCANCEL);
    ide.Ui([&] { kept = M().CheckDataBlockAllocation(&loose, never); });
    EXPECT_TRUE(kept);
    EXPECT_TRUE(never.questions.empty());
    EXPECT_EQ(loose.GetLocation().ToString(), L"%MB60005.0");
}

// The mark is the reader's: saving writes the target source as it came, and opening again marks anew.
TEST_F(DataBlockTarget, SavingKeepsTheTargetSourceAndReopeningMarksAgain)
{
    const fs::path project = dir.path() / "prj" / "datablocks.plcprj";
    auto targetText = [](const fs::path& file) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(file.c_str()));
        return std::string(doc.child("plcProject").child("sources").child("target").text().get());
    };
    const std::string stored = targetText(fs::path(QE_TEST_DATA) / "datablocks" / "datablocks.plcprj");
    ASSERT_NE(stored.find("sysBytes AT %MB60000.0"), std::string::npos);
    bool saved = false;
    ide.Ui([&] { saved = M().SaveProject() && M().Close(false); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(targetText(project), stored);

    ide.ClearEvents();
    ASSERT_TRUE(ide.UiOpen(qe::WideFromUtf8(project.string())));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    ExpectTheBlocksFound();
}

} // namespace
