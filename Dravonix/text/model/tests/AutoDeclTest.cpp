// Automatic declaration headless: the ST line scanner with a recording proposer, and the declaration
// dialog's rules (lists, checks, where the variable goes, the remembered type).
#include <gtest/gtest.h>

#include <memory>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"
#include "text/model/NewVarAutoModel.h"
#include "text/model/STVarGenerator.h"

namespace {

// Builds a fresh small project for each test: a program with one variable, a function block, an
// enumeration and two global groups. The case rule and the application profile outlive a test, so
// SetUp fixes them and TearDown puts them back to a neutral state.
class AutoDeclTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldCase = CPlcObject::GetCaseSensitivity();
        // Lets the tests write "known" and "running" for KNOWN and RUNNING.
        CPlcObject::SetCaseSensitivity(false);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        auto* mode = new CPlcEnum(L"BELTMODE");
        mode->AddElement(L"RUNNING", 1);
        module->AddObject(mode);
        program = new CPlcProgram(L"BELTCONTROL");
        program->AddVariable(new CPlcVar(L"KNOWN", L"INT"), PLCVARLIST_LOCAL);
        module->AddObject(program);
        block = new CPlcFunctionBlock(L"RAMP");
        module->AddObject(block);
        // Added against alphabetical order, so that a sorted group list can be told from one in
        // insertion order.
        module->GetGlobalVars().AddGroup(new CPlcVarGroup(L"MOTORS"));
        module->GetGlobalVars().AddGroup(new CPlcVarGroup(L"AXES"));
        manager.SetMainModule(std::move(module));
        generator.SetPOU(program);
        generator.SetProposer([this](const std::wstring& name, CPlcObject* pou) {
            proposed.push_back(name);
            EXPECT_EQ(pou, program);
        });
        SetOption(true);
        // A type remembered by an earlier test would otherwise replace the proposed one in Start.
        qe::Profile::Application().WriteString(L"CDlgNewVarAutoMode", L"lastSelectedType", L"");
    }
    void TearDown() override
    {
        SetOption(false);
        qe::Profile::Application().WriteString(L"CDlgNewVarAutoMode", L"lastSelectedType", L"");
        CPlcObject::SetCaseSensitivity(m_oldCase);
    }
    static void SetOption(bool on) { qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", on); }
    // Answers only the names of this one scan, since the recording is emptied first; CheckLine's
    // own result is not looked at.
    std::vector<std::wstring> Scan(const std::wstring& line, bool inComment = false)
    {
        proposed.clear();
        generator.CheckLine(line, inComment);
        return proposed;
    }

    // Must stay above the generator, which takes its address on construction and is destroyed
    // before it.
    CPrjManager manager{L"/opt/dravonix", L"/tmp/qe"};
    STVarGenerator generator{&manager};
    CPlcProgram* program = nullptr;
    CPlcFunctionBlock* block = nullptr;
    std::vector<std::wstring> proposed;
    bool m_oldCase = false;
};

using Names = std::vector<std::wstring>;

TEST_F(AutoDeclTest, LineScanTable)
{
    // Each row aims at one filter: y vanishes with the parentheses in the second, the fourth has
    // no comment end, the fifth mixes keywords, a member access and literals, and the sixth holds
    // only a declared variable and an enumeration value.
    struct Row {
        const wchar_t* line;
        bool inComment;
        Names expected;
    } rows[] = {
        {L"x := y + 1;", false, {L"x", L"y"}},
        {L"x := f(y);", false, {L"x", L"f"}},
        {L"old comment *) z := 1;", true, {L"z"}},
        {L"all inside a comment", true, {}},
        {L"IF x THEN this.a := 16#FF + T#1s + 2.5E3; end_if", false, {L"x"}},
        {L"known := running + Known.member;", false, {}},
        {L"q := 'text';", false, {L"q"}},
        {L"", false, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Scan(row.line, row.inComment), row.expected) << std::wstring(row.line);
    // The line that gave x and y in the first row now gives nothing, because CheckLine returns
    // before it tokenises.
    SetOption(false);
    EXPECT_EQ(Scan(L"x := y + 1;"), Names{});
    // An enumeration is an object of the project but no POU, so it is refused as a scope.
    EXPECT_FALSE(generator.SetPOU(manager.GetMainModule()->FindObject(L"BELTMODE")));
}

TEST_F(AutoDeclTest, DialogListsAndChecks)
{
    CNewVarAutoModel local(&manager, L"x", program, L"INT", false, true);
    ASSERT_TRUE(local.Start());
    EXPECT_FALSE(local.ClassesEnabled()); // a program has no classes to choose
    EXPECT_TRUE(local.AddressEnabled());
    ASSERT_EQ(local.Attributes().size(), 2u); // AUTO, CONSTANT: no RETAIN for a local
    local.SetGlobal(true);
    ASSERT_EQ(local.Classes().size(), 2u);
    // AXES comes first although MOTORS was added before it.
    EXPECT_EQ(local.Classes()[0].text, L"AXES");
    EXPECT_EQ(local.Attributes().size(), 3u);
    local.SetAddress(L"%MW10");
    EXPECT_EQ(local.Attributes().size(), 1u); // RETAIN only with the address "Auto"
    // The word is recognised in any case, which brings CONSTANT and RETAIN back.
    local.SetAddress(L"auto");
    EXPECT_EQ(local.Attributes().size(), 3u);

    CNewVarAutoModel fb(&manager, L"x", block, L"INT", false, true);
    fb.Start();
    // A function block offers VAR, VAR_INPUT, VAR_OUTPUT and VAR_IN_OUT.
    EXPECT_EQ(fb.Classes().size(), 4u);
    EXPECT_FALSE(fb.AddressEnabled());

    // A STRING initial value of 32 characters is accepted, 33 refused.
    CNewVarAutoModel text(&manager, L"name", program, L"STRING", true, true);
    text.Start();
    // Plain STRING has dimension 33 with its terminator, so 32 is the longest value that fits.
    text.initialValue = std::wstring(33, L'a');
    EXPECT_EQ(text.Confirm(), L"Initialization exceeding string length");
    text.initialValue = std::wstring(32, L'a');
    EXPECT_EQ(text.Confirm(), L"");
    EXPECT_NE(program->GetLocalVars().FindElNoCase(L"NAME"), nullptr);

    // Start is not called, so the type stays as passed. The checks run in a fixed order, and each
    // step below repairs the field just refused to reach the next message.
    CNewVarAutoModel bad(&manager, L"1x", program, L"INT", false, true);
    EXPECT_EQ(bad.Confirm(), L"Variable name is undefined");
    // Clashes with the program's KNOWN under the case rule set in SetUp.
    bad.name = L"known";
    EXPECT_EQ(bad.Confirm(), L"Object name already exist");
    bad.name = L"fresh";
    bad.type = L"NoSuchType";
    EXPECT_EQ(bad.Confirm(), L"Invalid type name");
    bad.type = L"INT";
    bad.initialValue = L"abc";
    EXPECT_EQ(bad.Confirm(), L"Invalid constant value");
}

TEST_F(AutoDeclTest, ConfirmedTypeIsProposedAgain)
{
    CNewVarAutoModel first(&manager, L"speed", program, L"INT", false, true);
    first.Start();
    // SetUp emptied the remembered type, so the proposed one stands.
    EXPECT_EQ(first.type, L"INT");
    first.type = L"REAL";
    EXPECT_EQ(first.Confirm(), L"");
    CNewVarAutoModel next(&manager, L"other", program, L"INT", false, true);
    next.Start();
    // REAL was stored by the successful Confirm above and wins over the proposed INT.
    EXPECT_EQ(next.type, L"REAL");
    CNewVarAutoModel fixed(&manager, L"other", program, L"BOOL", true, true);
    fixed.Start();
    // With the type fixed the remembered REAL is ignored.
    EXPECT_EQ(fixed.type, L"BOOL");
}

} // namespace
