// Cell writes: names (one and several rows), types, initial values, descriptions, sections and attributes.
#include "VarsTestSupport.h"

namespace varstest {

TEST_F(VarsTest, MultiSetNumbersTheNameAndAClashStopsOnlyItsRow)
{
    auto program = Doc(POU(L"Main"));
    const int name = Col(*program, ColumnKind::Name);
    ASSERT_EQ(program->SetElemS(6, name, L"v2", 0), 1) << "e becomes v2";
    // Rows c, a, b picked in this order: c gets v1, a would get v2 (taken) and keeps its name, b gets v3.
    Select(*program, {3, 1, 2});
    program->SetMultiSet(true);
    owner.hints.clear();
    EXPECT_EQ(program->SetElemS(3, name, L"v", 0), 1);
    EXPECT_FALSE(program->IsMultiSet()) << "one write only";
    EXPECT_EQ(Rows(*program), L"m:0:0 a:0:0 v3:0:0 v1:0:0 s:0:0 d:0:0 v2:0:0");
    EXPECT_EQ(owner.Count(HINT_DUPLICATE_NAME), 1);
    EXPECT_TRUE(owner.modified);
    EXPECT_NE(POU(L"Main")->FindVariable(L"v1"), nullptr) << "the list's name index follows";
    // Invalid and taken names are refused with their hints; the same name in another spelling is no clash.
    EXPECT_EQ(program->SetElemS(1, name, L"1x", 0), 0);
    EXPECT_EQ(owner.Count(HINT_INVALID_NAME), 1);
    EXPECT_EQ(program->SetElemS(1, name, L"b", 0), 1) << "b is free again";
    EXPECT_EQ(program->SetElemS(1, name, L"m", 0), 0);
    EXPECT_EQ(program->SetElemS(1, name, L"B", 0), 1);
    EXPECT_EQ(Cell(*program, 1, ColumnKind::Name), L"B");
}

TEST_F(VarsTest, TypesInitialValuesAndDescriptions)
{
    auto program = Doc(POU(L"Main"));
    const int type = Col(*program, ColumnKind::Type), init = Col(*program, ColumnKind::Init),
              descr = Col(*program, ColumnKind::Description);
    EXPECT_EQ(program->SetElemS(1, type, L"NoSuchType", 0), 0);
    EXPECT_EQ(owner.Count(HINT_INVALID_TYPE), 1);
    EXPECT_EQ(Cell(*program, 1, ColumnKind::Type), L"INT");
    // A string that becomes an INT loses its value and its length.
    ASSERT_EQ(Cell(*program, 4, ColumnKind::Array), L"20");
    ASSERT_EQ(Cell(*program, 4, ColumnKind::Init), L"'abc'");
    EXPECT_EQ(program->SetElemS(4, type, L"INT", 0), 1);
    EXPECT_EQ(Cell(*program, 4, ColumnKind::Init), L"");
    EXPECT_EQ(Cell(*program, 4, ColumnKind::Array), L"No");
    EXPECT_GE(owner.Count(HINT_ROWS_CHANGED), 1);
    // ... and back: the default length, no value.
    EXPECT_EQ(program->SetElemS(4, type, L"STRING", 0), 1);
    EXPECT_EQ(program->GetRows()[4].var->GetStringLen(), CPlcType::DefaultLen());
    // A block type empties the value.
    EXPECT_EQ(program->SetElemS(1, init, L"7", 0), 1);
    EXPECT_EQ(program->SetElemS(1, type, L"Motor", 0), 1);
    EXPECT_EQ(Cell(*program, 1, ColumnKind::Init), L"");
    EXPECT_EQ(program->SetElemS(2, init, L"[1,,", 0), 0);
    EXPECT_EQ(owner.Count(HINT_INVALID_INIT), 1);
    EXPECT_EQ(program->SetElemS(2, init, L" 12 ", 0), 1);
    EXPECT_EQ(Cell(*program, 2, ColumnKind::Init), L"12");
    EXPECT_EQ(program->SetElemS(2, descr, L"  a;b;  ", 0), 1);
    EXPECT_EQ(Cell(*program, 2, ColumnKind::Description), L"a b");
    EXPECT_FALSE(frame->changed.empty()) << "the owner is told";
}

TEST_F(VarsTest, AnInputBecomingAnOutputIsRenumbered)
{
    auto block = Doc(POU(L"Motor"));
    const int cls = Col(*block, ColumnKind::Class);
    // target (input pin 1) -> VAR_OUTPUT: the last output; gain closes the gap.
    EXPECT_EQ(block->SetElemI(3, cls, VARSEC_OUTPUT, 0), 1);
    EXPECT_EQ(Rows(*block), L"count:0:0 acc:3:0 run:1:0 target:2:1 gain:1:1 busy:2:0 speed:4:0");
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"run gain");
    EXPECT_EQ(Names(POU(L"Motor")->GetOutputVars()), L"busy target");
    EXPECT_EQ(owner.Count(HINT_ROWS_CHANGED), 1);
    EXPECT_EQ(block->SetElemI(3, cls, VARSEC_OUTPUT, 0), 1) << "unchanged";
    // Leaving VAR_EXTERNAL clears the address.
    block->GetRows()[6].var->GetLocation().FromString(L"%MW1.2");
    EXPECT_EQ(block->SetElemI(6, cls, VARSEC_VAR, 0), 1);
    EXPECT_EQ(Cell(*block, 6, ColumnKind::Pin), L"");
    EXPECT_TRUE(block->GetRows()[6].var->GetLocation().IsAutomatic());
    EXPECT_EQ(Names(POU(L"Motor")->GetLocalVars()), L"count speed");
}

TEST_F(VarsTest, RetainOnAMappedVariableAsksFirst)
{
    auto list = ListDoc();
    const int attr = Col(*list, ColumnKind::Attribute);
    CPlcVar* level = list->GetRows()[1].var;
    owner.answer = kAnswerNo;
    EXPECT_EQ(list->SetElemI(1, attr, 2, 0), 1);
    EXPECT_EQ(owner.hints.back(), ide->manager->HasIECRestartSupport() ? HINT_ASK_MAPPED : HINT_ASK_NO_RESTART);
    EXPECT_EQ(level->GetAttribute(), ATTVAR_NONE);
    EXPECT_EQ(level->StrAddress(), L"%MB60000.0");
    EXPECT_FALSE(owner.modified);
    owner.answer = 6;
    EXPECT_EQ(list->SetElemI(1, attr, 2, 0), 1);
    EXPECT_EQ(level->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(level->StrAddress(), L"");
    int value = -1;
    list->GetElemI(1, attr, value);
    EXPECT_EQ(value, 2);
    // In a POU a constant moves to the constants list and back.
    auto program = Doc(POU(L"Main"));
    const int pattr = Col(*program, ColumnKind::Attribute);
    EXPECT_EQ(program->SetElemI(1, pattr, 1, 0), 1);
    EXPECT_EQ(Names(POU(L"Main")->GetConstantVars()), L"a");
    EXPECT_EQ(program->SetElemI(1, pattr, 0, 0), 1);
    EXPECT_EQ(Names(POU(L"Main")->GetConstantVars()), L"");
    EXPECT_EQ(Names(POU(L"Main")->GetLocalVars()), L"m b c s d e a");
}

TEST_F(VarsTest, GroupColumnMovesTheVariable)
{
    CPlcVarGroup* created = nullptr;
    ide->Ui([&] { ide->manager->NewVarGroup(L"Drives", -2, &created, CPrjManager::ADDOBJ_SILENT); });
    ASSERT_NE(created, nullptr);
    auto list = ListDoc();
    const int groupCol = Col(*list, ColumnKind::Group);
    const int value = list->GroupEnum().Add(7, L"Drives") >= 0 ? 7 : -1;
    EXPECT_EQ(list->SetElemI(2, groupCol, value, 0), 1);
    EXPECT_EQ(created->FindEl(L"maxv") ? 1 : created->GetVarList().FindElNoCase(L"maxv") ? 1 : 0, 1);
    EXPECT_EQ(list->SetElemI(2, groupCol, 99, 0), 0) << "a value the list lacks";
    auto program = Doc(POU(L"Main"));
    EXPECT_EQ(program->SetElemI(0, 99, 0, 0), 0) << "no column";
}
} // namespace varstest
