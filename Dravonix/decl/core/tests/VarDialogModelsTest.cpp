// The checks of the variable dialogs: initial value, address, size, group list, and the New variable dialog on
// a copy of the example project (names used anywhere refused, the STRING length, the custom-workspace group
// checked before anything is added).
#include <string>

#include <gtest/gtest.h>

#include "Dravonix/decl/core/VarDialogModels.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInit.h"
#include "VarsTestSupport.h"

using namespace varstest;
using namespace vardlg;

// One variable goes through all three results, so each step starts from the value the one before
// left: 7, then 12, then empty.
TEST(VarDialogs, InitialValue)
{
    CPlcVar var(L"v", L"INT");
    var.GetInit().SetInitString(L"7");
    std::wstring question;
    EXPECT_EQ(ApplyInitText(var, L"(((", false, question), InitResult::Invalid);
    // Only the start is compared; the rest of the question is left open.
    EXPECT_TRUE(question.starts_with(L"Invalid init value definition:")) << qe::Utf8FromWide(question);
    EXPECT_EQ(var.GetInit().GetInitString(), L"7") << "Cancel keeps the old value";
    EXPECT_EQ(ApplyInitText(var, L"12", false, question), InitResult::Applied);
    EXPECT_EQ(var.GetInit().GetInitString(), L"12");
    // An empty text has a result of its own, so a caller can tell emptying the value from setting
    // one.
    EXPECT_EQ(ApplyInitText(var, L"", false, question), InitResult::Cleared);
    EXPECT_EQ(var.GetInit().GetInitString(), L"");
    EXPECT_EQ(InitDialogTitle(var), L"Init values for: v (INT)");
}

TEST(VarDialogs, SizeAndAddress)
{
    CPlcVar text(L"s", L"STRING");
    text.GetDims().SetStringLen(20);
    SizeFields size = ReadSize(text);
    // A STRING counts as an array here although it has no dimensions: the size text carries its
    // length, and the scalar choice is disabled.
    EXPECT_TRUE(size.stringLength && size.array && !size.scalarEnabled);
    EXPECT_EQ(size.text, L"20");
    size.text = L"40";
    EXPECT_TRUE(WriteSize(text, size).ok);
    EXPECT_EQ(text.GetDims().GetStringLen(), 40);
    EXPECT_EQ(ArrayText(text), L"40");

    CPlcVar number(L"n", L"INT");
    size = ReadSize(number);
    EXPECT_FALSE(size.array);
    EXPECT_EQ(ArrayText(number), L"No");
    size = {L"3, 4", true};
    EXPECT_TRUE(WriteSize(number, size).ok);
    EXPECT_EQ(ReadSize(number).text, L"3, 4");
    // The array flag is still set from the step before, so the text alone causes the refusal.
    size.text = L"x";
    const Check refused = WriteSize(number, size);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, L"Illegal size of variable");
    EXPECT_EQ(ReadSize(number).text, L"3, 4") << "a refused size changes nothing";
    // An empty text with the flag off is no error: it turns the 3, 4 array back into a scalar.
    size = {L"", false};
    EXPECT_TRUE(WriteSize(number, size).ok);
    EXPECT_FALSE(number.IsArray());

    CPlcVar mapped(L"m", L"BYTE");
    // The arguments come back below as location, size 1, data block 60000 and index 4. The
    // location field is a position in a list, not the LOCVAR value itself: 2 reads as memory, and
    // writing 0 gives LOCVAR_INPUT.
    mapped.GetLocation().Set(LOCVAR_MEMORY, 1, 60000, 4);
    AddressFields fields;
    ASSERT_TRUE(ReadAddress(mapped, fields));
    EXPECT_EQ(fields.location, 2);
    EXPECT_EQ(fields.size, 1);
    EXPECT_EQ(fields.dataBlock, 60000);
    EXPECT_EQ(fields.index, 4);
    EXPECT_FALSE(fields.automatic);
    fields.location = 0;
    WriteAddress(mapped, fields);
    EXPECT_EQ(mapped.GetLocation().GetKind(), LOCVAR_INPUT);
    fields.automatic = true;
    WriteAddress(mapped, fields);
    EXPECT_TRUE(mapped.GetLocation().IsAutomatic());
    // The location written last was 0, so the 2 read back is a default and not a leftover: an
    // automatic address does not bring back the earlier choice.
    ASSERT_TRUE(ReadAddress(mapped, fields));
    EXPECT_TRUE(fields.automatic);
    EXPECT_EQ(fields.location, 2) << "Memory and Bit by default";
}

TEST(VarDialogs, GroupList)
{
    CEnum groups;
    // The entry with value 0 and no name stays out of Names() but counts in GetSize(), hence size
    // 2 beside a single name.
    groups.Add(0, L"");
    groups.Add(3, L"Drives");
    CGroupListModel model(groups);
    EXPECT_EQ(model.Names(), std::vector<std::wstring>{L"Drives"});
    EXPECT_EQ(model.Add(L"Drives").message, L"Variables group already exist");
    EXPECT_EQ(model.Add(L"1st").message, L"Invalid name");
    EXPECT_EQ(model.Result().GetSize(), 2) << "nothing added";
    EXPECT_TRUE(model.Add(L"Pumps").ok);
    // The values were 0 and 3, so the new one is 4, one above the highest and not the gap at 1;
    // FindVal answers its position, 2.
    EXPECT_EQ(model.Result().FindVal(4), 2) << "the next free value";
    // Remove answers the name to show next, here the one group that remains.
    EXPECT_EQ(model.Remove(L"Drives"), L"Pumps");
    EXPECT_EQ(model.Remove(L"Pumps"), L"") << "removing the last group empties the edit";
    EXPECT_EQ(groups.GetSize(), 2) << "the caller's list is changed only by taking the result";
}

TEST_F(VarsTest, NewVariableChecks)
{
    CNewVarModel model(ide->manager.get(), ATTVAR_CONSTANT, nullptr);
    ASSERT_TRUE(model.Start());
    EXPECT_EQ(model.AttributeText(), L"CONSTANT");
    ASSERT_FALSE(model.Groups().empty());
    EXPECT_EQ(model.Groups()[0].group, nullptr) << "the global variables without a group";
    EXPECT_EQ(model.SelectedGroup(), 0);
    // An attribute value the model does not accept makes Start fail, so its result has to be
    // checked before the model is used.
    EXPECT_EQ(CNewVarModel(ide->manager.get(), 7, nullptr).Start(), false);

    // Stays null through all the refusals, which the loop checks after each one.
    CPlcVar* added = nullptr;
    // The rows follow the fields of the dialog: taken names, a malformed name, a missing and an
    // unknown type, then a bad value. Each "fresh" row has a valid name, so the message comes from
    // the later field. The same name is accepted further down, which also shows that no refusal
    // left a variable behind.
    struct Case {
        const wchar_t *name, *type, *init, *message;
    } refused[] = {
        {L"speed", L"INT", L"", L"Object name already exist"}, // a global
        {L"Motor", L"INT", L"", L"Object name already exist"}, // a function block
        {L"Main", L"INT", L"", L"Object name already exist"},  // a program
        {L"1st", L"INT", L"", L"Variable name is undefined"},
        {L"fresh", L"", L"", L"Variable type is undefined"},
        {L"fresh", L"NoSuchType", L"", L"Invalid type name"},
        {L"fresh", L"INT", L"abc", L"Invalid constant value"},
    };
    for (const Case& c : refused) {
        const Check check = model.Commit({c.name, c.type, c.init, L""}, added);
        EXPECT_FALSE(check.ok) << qe::Utf8FromWide(c.name);
        EXPECT_EQ(check.message, c.message) << qe::Utf8FromWide(c.name);
        EXPECT_EQ(added, nullptr);
    }
    // A plain INT has no dimensions, so there are no elements to give initial values to.
    model.OnTypeChanged(L"INT");
    EXPECT_EQ(model.CanEditInitArray().message, L"No array selected. \nPlease select one.");

    model.OnTypeChanged(L"STRING");
    EXPECT_EQ(ArrayText(model.Var()), L"32") << "a STRING shows its length";
    // The quotes do not count towards the length: 32 characters between them fit the default
    // length of 32, one more is refused.
    const std::wstring chars32(32, L'x');
    EXPECT_EQ(model.Commit({L"fresh", L"STRING", L"'" + chars32 + L"x'", L""}, added).message,
              L"Initialization exceeding string length");
    const Check ok = model.Commit({L"fresh", L"STRING", L"'" + chars32 + L"'", L"a note", 0}, added);
    ASSERT_TRUE(ok.ok) << qe::Utf8FromWide(ok.message);
    ASSERT_NE(added, nullptr);
    CPlcVar* found = Main().GetGlobalVars().FindVar(L"fresh");
    // The pointer handed back is the variable in the project itself, not a copy of it.
    ASSERT_EQ(found, added);
    EXPECT_TRUE(found->IsConstant());
    EXPECT_EQ(found->GetDescription(), L"a note");
    EXPECT_EQ(found->GetInit().GetInitString(), L"'" + chars32 + L"'");
}

TEST_F(VarsTest, NewVariableInACustomWorkspaceNeedsAGroupBeforeAdding)
{
    CPlcVarGroup* group = nullptr;
    // The group pointer is filled inside the call and used right after it, so the call has to be
    // finished when Ui returns.
    ide->Ui([&] { ide->manager->NewVarGroup(L"Drives", -2, &group, CPrjManager::ADDOBJ_SILENT); });
    ASSERT_NE(group, nullptr);
    // Set before the model is built, since the list of groups depends on it: the entry without a
    // group, first in the test above, is gone and position 0 is Drives.
    ide->manager->GetWorkspace().SetIsUsingCustomWorkspace(true);
    CNewVarModel model(ide->manager.get(), ATTVAR_RETAIN, group);
    ASSERT_TRUE(model.Start());
    ASSERT_EQ(model.Groups().size(), 1u) << "no entry without a group";
    EXPECT_EQ(model.SelectedGroup(), 0);
    CPlcVar* added = nullptr;
    // The last field is the position in Groups(), and -1 means none is selected. Name and type are
    // valid, so the missing group is the only reason to refuse.
    EXPECT_EQ(model.Commit({L"axis", L"INT", L"", L"", -1}, added).message, L"Cannot insert object");
    EXPECT_EQ(Main().GetGlobalVars().FindVar(L"axis"), nullptr) << "nothing added before the refusal";
    // The next OK with the group is not refused as an existing name.
    ASSERT_TRUE(model.Commit({L"axis", L"INT", L"", L"", 0}, added).ok);
    // The variable is looked up in the group's own list, which shows that position 0 led to
    // Drives.
    EXPECT_EQ(group->GetVarList().FindEl(L"axis"), added);
    EXPECT_TRUE(added->IsRetain());

    group->GetIECDeclaration().SetIECDeclarationValid(false);
    // A new name is used because axis now exists and would be refused for that instead.
    EXPECT_EQ(model.Commit({L"axis2", L"INT", L"", L"", 0}, added).message,
              L"Drives has an invalid IEC declaration.\nCan not create a new variable.");
    ide->manager->GetWorkspace().SetIsUsingCustomWorkspace(false);
}
