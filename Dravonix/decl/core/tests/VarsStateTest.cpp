// Snapshot and restore, reloading, the declaration text, sorting and the pins.
#include <regex>

#include "VarsTestSupport.h"
#include "QeBase/ProgramError.h"

namespace varstest {

TEST_F(VarsTest, StoreWorkingCopyPutsThePOUBackAndTheRowsReadTheCopy)
{
    CPlcProgram* original = POU(L"Motor");
    auto block = Doc(original);
    const int name = Col(*block, ColumnKind::Name);
    ASSERT_EQ(block->SetElemS(0, name, L"counter", 0), 1);
    // Row 3 is target; without it gain moves from pin 2 to 1, so the restore has to bring back a
    // name, a row and a pin number.
    ASSERT_TRUE(block->DeleteRow(3, true));
    ASSERT_EQ(Rows(*block), L"counter:0:0 acc:3:0 run:1:0 gain:1:1 busy:2:0 speed:4:0");
    ASSERT_TRUE(block->StoreWorkingCopy());
    // StoreWorkingCopy swaps the edited POU for another object with the state it had at load, so
    // the POU is looked up again by name. original is only compared from here on, not read.
    CPlcProgram* restored = POU(L"Motor");
    EXPECT_NE(restored, original);
    EXPECT_EQ(block->GetPOU(), restored);
    // The rows now point into the restored POU: every cell reads (under ASan a stale row would show).
    EXPECT_EQ(Rows(*block), L"count:0:0 acc:3:0 run:1:0 target:1:1 gain:1:2 busy:2:0 speed:4:0");
    for (int row = 0; row < block->GetRowCount(); ++row) {
        EXPECT_EQ(block->GetRows()[row].var->GetOwner(), restored);
        for (int col = 0; col < 8; ++col) {
            std::wstring text;
            EXPECT_EQ(block->GetElemS(row, col, text), 1);
        }
    }
    EXPECT_EQ(Names(restored->GetInputVars()), L"run target gain");
    // A second discard restores the same state again.
    ASSERT_EQ(block->SetElemS(0, name, L"again", 0), 1);
    // The first restore must not use the saved state up: the rename to again made in between is
    // undone from the same state.
    ASSERT_TRUE(block->StoreWorkingCopy());
    EXPECT_EQ(Cell(*block, 0, ColumnKind::Name), L"count");
}

TEST_F(VarsTest, StoreWorkingCopyRestoresTheListAndAGroup)
{
    auto list = ListDoc();
    ASSERT_TRUE(list->DeleteRow(0, true));
    ASSERT_EQ(list->SetElemS(0, Col(*list, ColumnKind::Name), L"lvl", 0), 1);
    const int refreshed = frame->refreshed;
    ASSERT_TRUE(list->StoreWorkingCopy());
    EXPECT_GT(frame->refreshed, refreshed);
    EXPECT_EQ(Names(Main().GetGlobalVars()), L"speed level maxv");
    EXPECT_EQ(Rows(*list), L"speed:0:0 level:0:0 maxv:0:0");
    EXPECT_EQ(Cell(*list, 1, ColumnKind::Address), L"%MB60000.0");

    CPlcVarGroup* group = nullptr;
    ide->Ui([&] { ide->manager->NewVarGroup(L"Drives", -2, &group, CPrjManager::ADDOBJ_SILENT); });
    ASSERT_NE(group, nullptr);
    // The two variables go in before LoadFromGroup, because what the group holds at load is what
    // comes back on restore; the declaration text is changed after the load and so reverts.
    ASSERT_TRUE(group->AddVar(new CPlcVar(L"axis1", L"INT")));
    ASSERT_TRUE(group->AddVar(new CPlcVar(L"axis2", L"INT")));
    auto doc = std::make_unique<CPLCVarsDocument>(ide->manager.get(), frame.get());
    doc->SetOwner(&owner);
    ASSERT_TRUE(doc->LoadFromGroup(group, true));
    group->GetIECDeclaration().SetIECDeclarationString(L"changed");
    ASSERT_TRUE(doc->DeleteRow(0, true));
    ASSERT_EQ(doc->NewVariable(nullptr, false, true), 1);
    ASSERT_TRUE(doc->StoreWorkingCopy());
    // Unlike the POU, the group is refilled in place: the same pointer is read after the restore
    // and is the one named in the last change notice.
    EXPECT_EQ(Names(group->GetVarList()), L"axis1 axis2");
    EXPECT_EQ(Rows(*doc), L"axis1:0:0 axis2:0:0");
    EXPECT_EQ(group->GetIECDeclaration().GetIECDeclarationString(), L"");
    EXPECT_EQ(frame->changed.back(), group);
    EXPECT_NE(Main().GetGlobalVars().FindVar(L"axis1"), nullptr) << "back in the global list too";
}

TEST_F(VarsTest, ALoadedDocumentReloads)
{
    auto doc = Doc(POU(L"Main"));
    EXPECT_TRUE(doc->LoadFromPOU(POU(L"Motor"), true));
    EXPECT_EQ(doc->GetLayout(), Layout::Section);
    EXPECT_EQ(doc->GetRowCount(), 7);
    EXPECT_TRUE(doc->LoadFromList(&Main().GetGlobalVars(), false));
    EXPECT_EQ(doc->GetPOU(), nullptr);
    EXPECT_EQ(Rows(*doc), L"speed:0:0 level:0:0 maxv:0:0");
    EXPECT_FALSE(doc->LoadFromPOU(nullptr, true));
    EXPECT_FALSE(doc->LoadFromGroup(nullptr, true));
    // Another group marks the document modified.
    CPlcVarGroup *one = nullptr, *two = nullptr;
    ide->Ui([&] {
        ide->manager->NewVarGroup(L"One", -2, &one, CPrjManager::ADDOBJ_SILENT);
        ide->manager->NewVarGroup(L"Two", -2, &two, CPrjManager::ADDOBJ_SILENT);
    });
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(doc->LoadFromGroup(one, true));
    // Arriving at One from a list leaves the owner unmodified; it is the change from One to Two
    // that counts as an edit.
    EXPECT_FALSE(owner.modified);
    EXPECT_TRUE(doc->LoadFromGroup(two, true));
    EXPECT_TRUE(owner.modified);
}

TEST_F(VarsTest, DeclarationTextRoundTripAndSyntaxError)
{
    auto block = Doc(POU(L"Motor"));
    std::wstring text;
    ASSERT_TRUE(block->RegenerateDeclarationText(text));
    EXPECT_NE(text.find(L"VAR_INPUT"), std::wstring::npos);
    // The text is written from the variables and read back, so rows, sections and pins must come
    // through the trip unchanged, including the order of the inputs that sets their pins.
    const std::wstring before = Rows(*block);
    std::wstring error;
    ASSERT_TRUE(block->ParseDeclarationText(text, error)) << qe::Utf8FromWide(error) << "\n" << qe::Utf8FromWide(text);
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"run target gain");
    EXPECT_EQ(Rows(*block), before);
    EXPECT_FALSE(POU(L"Motor")->GetIECDeclaration().GetIECDeclarationHasErrors());

    // The colon is missing after target, on the third line of the text, which is the line the
    // message must name; the column is left open in the pattern.
    const std::wstring broken = L"VAR_INPUT\n\trun : BOOL;\n\ttarget INT;\nEND_VAR\n";
    EXPECT_FALSE(block->ParseDeclarationText(broken, error));
    EXPECT_TRUE(std::regex_search(qe::Utf8FromWide(error), std::regex(", near line 3, column [0-9]+$")))
        << qe::Utf8FromWide(error);
    // A failed parse still stores the text and flags it as having errors, so the declaration text
    // and the variables may disagree from here on.
    EXPECT_EQ(POU(L"Motor")->GetIECDeclaration().GetIECDeclarationString(), broken);
    EXPECT_TRUE(POU(L"Motor")->GetIECDeclaration().GetIECDeclarationHasErrors());
    EXPECT_EQ(Rows(*block), before) << "the variables of the last valid text stay";

    // The buffer: a change marks the declaration active and the owner modified.
    block->LoadDeclarationText();
    // Filling the buffer from the stored declaration does not count as an edit; the buffer's
    // modified flag has to be set for the text to become active.
    EXPECT_EQ(block->GetDeclarationText(), broken);
    EXPECT_FALSE(block->IsDeclarationTextActive());
    block->GetTextBuffer().SetModified(true);
    EXPECT_TRUE(block->IsDeclarationTextActive());
    EXPECT_TRUE(owner.modified);

    auto list = ListDoc();
    // A list has no declaration text to offer: the call fails and empties text, which still held
    // the block's declaration.
    EXPECT_FALSE(list->RegenerateDeclarationText(text));
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(list->SetDeclarationTextActive(true));
}

TEST_F(VarsTest, SortingIsSharedAndKeepsItsFixedKeys)
{
    auto program = Doc(POU(L"Main"));
    const int name = Col(*program, ColumnKind::Name);
    ASSERT_EQ(program->SetElemS(1, name, L"Zed", 0), 1);
    ASSERT_TRUE(program->SortByColumn(name));
    // Zed comes after s although a capital Z has a lower character code than the small letters, so
    // names compare without regard to case.
    EXPECT_EQ(Rows(*program), L"b:0:0 c:0:0 d:0:0 e:0:0 m:0:0 s:0:0 Zed:0:0");
    ASSERT_TRUE(program->SortByColumn(name));
    EXPECT_EQ(Rows(*program), L"Zed:0:0 s:0:0 m:0:0 e:0:0 d:0:0 c:0:0 b:0:0");
    EXPECT_FALSE(program->SortByColumn(Col(*program, ColumnKind::Init))) << "no sort on values";
    // Another table's first click on the same column continues the shared direction.
    auto list = ListDoc();
    // The sort state is static and shared by the tables: program left Name descending, so this
    // click turns it to ascending.
    ASSERT_TRUE(list->SortByColumn(Col(*list, ColumnKind::Name)));
    int kind = 0;
    bool descending = false;
    CPLCVarsDocument::GetSortState(kind, descending);
    EXPECT_EQ(kind, int(ColumnKind::Name));
    EXPECT_FALSE(descending);
    EXPECT_EQ(Rows(*list), L"level:0:0 maxv:0:0 speed:0:0");
    // Address: mapped rows first in both directions.
    const int address = Col(*list, ColumnKind::Address);
    ASSERT_TRUE(list->SortByColumn(address));
    EXPECT_EQ(Rows(*list), L"level:0:0 maxv:0:0 speed:0:0");
    ASSERT_TRUE(list->SortByColumn(address));
    EXPECT_EQ(Rows(*list), L"level:0:0 speed:0:0 maxv:0:0");
    // Pin: the sections stay in order, the pins reverse.
    auto block = Doc(POU(L"Motor"));
    const int pin = Col(*block, ColumnKind::Pin);
    ASSERT_TRUE(block->SortByColumn(pin));
    EXPECT_EQ(Rows(*block), L"count:0:0 run:1:0 target:1:1 gain:1:2 busy:2:0 acc:3:0 speed:4:0");
    ASSERT_TRUE(block->SortByColumn(pin));
    EXPECT_EQ(Rows(*block), L"count:0:0 gain:1:2 target:1:1 run:1:0 busy:2:0 acc:3:0 speed:4:0");
    // Class: sections reverse, the pins inside them do not.
    ASSERT_TRUE(block->SortByColumn(Col(*block, ColumnKind::Class)));
    ASSERT_TRUE(block->SortByColumn(Col(*block, ColumnKind::Class)));
    EXPECT_EQ(Rows(*block), L"speed:4:0 acc:3:0 busy:2:0 run:1:0 target:1:1 gain:1:2 count:0:0");
}

TEST_F(VarsTest, ReorderPinsTakesOnlyAWholeSet)
{
    auto block = Doc(POU(L"Motor"));
    // Inputs run, target, gain get pins 2, 0, 1.
    block->Rows()[2].pin = 2;
    block->Rows()[3].pin = 0;
    block->Rows()[4].pin = 1;
    // Writing pin changes the row alone; the POU's input list is rearranged when ReorderPins runs.
    // target has 0, gain 1 and run 2, hence the order target gain run.
    ASSERT_TRUE(block->ReorderPins());
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"target gain run");
    EXPECT_TRUE(owner.modified);
    // Two pins 0 in the inputs: reported, and no list changes (nothing lost).
    const unsigned errors = qe::ProgramErrorCount();
    block->Rows()[4].pin = 0;
    // Three inputs need pins 0, 1 and 2 once each. A second 0 leaves a number unfilled, and 7 lies
    // beyond 2, so both calls refuse and leave the lists as they were; placing variables
    // regardless would drop one.
    EXPECT_FALSE(block->ReorderPins());
    EXPECT_GT(qe::ProgramErrorCount(), errors);
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"target gain run");
    EXPECT_EQ(Names(POU(L"Motor")->GetOutputVars()), L"busy");
    block->Rows()[4].pin = 7;
    EXPECT_FALSE(block->ReorderPins()) << "outside the list";
    EXPECT_EQ(POU(L"Motor")->GetInputVars().GetCount(), 3u);
}
} // namespace varstest
