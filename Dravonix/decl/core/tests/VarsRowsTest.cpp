// Adding, deleting and copying rows: Insert, Paste (one and a list), drops, deletion of selections, and the
// clipboard data with its handles.
#include "VarsTestSupport.h"

#include "Dravonix/tree/core/ImportMergeRules.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "os/Profile.h"

namespace varstest {

// In the strings compared here a row reads name:section:pin, where 0 is VAR, 1 input, 2 output, 3
// in-out, 4 external and 5 the result. The second argument of NewVariable chooses between
// inserting (false) and pasting from the clipboard (true).
TEST_F(VarsTest, InsertNamesNONAMEMadeUnique)
{
    auto program = Doc(POU(L"Main"));
    EXPECT_EQ(program->NewVariable(nullptr, false, true), 1);
    EXPECT_EQ(program->NewVariable(nullptr, false, true), 1);
    const std::wstring name = L"custom";
    // A name passed in is used as it is, without the numbering that turned the second NONAME into
    // NONAME1; a clash therefore refuses the row instead of renaming it.
    EXPECT_EQ(program->NewVariable(nullptr, false, true, &name), 1);
    EXPECT_EQ(Rows(*program), L"m:0:0 a:0:0 b:0:0 c:0:0 s:0:0 d:0:0 e:0:0 NONAME:0:0 NONAME1:0:0 custom:0:0");
    EXPECT_EQ(Names(POU(L"Main")->GetLocalVars()), L"m a b c s d e NONAME NONAME1 custom");
    EXPECT_EQ(program->NewVariable(nullptr, false, true, &name), 0) << "a given name is checked";
    EXPECT_EQ(owner.Count(HINT_DUPLICATE_NAME), 1);
    EXPECT_EQ(program->GetRowCount(), 10) << "the refused row is gone";
    // The global list: into the default group.
    auto list = ListDoc();
    EXPECT_EQ(list->NewVariable(nullptr, false, true), 1);
    EXPECT_NE(Main().GetGlobalVars().FindVar(L"NONAME"), nullptr);
}

TEST_F(VarsTest, PastedListStopsAtTheResultAndNotifiesOnce)
{
    auto function = Doc(POU(L"Twice"));
    // x, x, the result, x: the third is refused.
    Select(*function, {0, 0, 1, 0});
    std::shared_ptr<const qe::DataObject> data = function->BuildCopyData();
    ASSERT_NE(data, nullptr);
    qe::Clipboard::Process().SetDataObject(data);
    auto program = Doc(POU(L"Main"));
    owner.hints.clear();
    frame->changed.clear();
    // The first x keeps its name, the second becomes x1, and the result entry ends the paste, so
    // the x after it is not added: 2 rows. In a program the input loses its section and lands in
    // VAR.
    EXPECT_EQ(program->NewVariable(nullptr, true, true), 2);
    EXPECT_EQ(Rows(*program), L"m:0:0 a:0:0 b:0:0 c:0:0 s:0:0 d:0:0 e:0:0 x:0:0 x1:0:0");
    EXPECT_EQ(owner.Count(HINT_ROWS_CHANGED), 1);
    EXPECT_EQ(frame->changed.size(), 1u);
    // One variable: the block pasted twice gets unique names; into a block an input keeps its section and gets the
    // next pin.
    Select(*function, {0});
    qe::Clipboard::Process().SetDataObject(function->BuildCopyData());
    auto block = Doc(POU(L"Motor"));
    EXPECT_EQ(block->NewVariable(nullptr, true, true), 1);
    // run, target and gain hold pins 0 to 2, so the pasted x takes 3.
    EXPECT_EQ(Rows(*block), L"count:0:0 acc:3:0 run:1:0 target:1:1 gain:1:2 busy:2:0 speed:4:0 x:1:3");
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"run target gain x");
    // The clipboard is reached by a static call and not through the fixture, so data left in it
    // could outlive this test.
    qe::Clipboard::Process().Empty();
}

TEST_F(VarsTest, ResultRowIsNeverDeletedAndSelectionsDeleteExactlyTheirRows)
{
    auto function = Doc(POU(L"Twice"));
    Select(*function, {1, 0});
    bool skipped = false;
    // The result row is picked first and skipped, yet the deletion goes on to x: 1 row deleted and
    // skipped set. Afterwards the result is row 0, and DeleteRow refuses it there too.
    EXPECT_EQ(function->DeleteSelectedRows(skipped), 1);
    EXPECT_TRUE(skipped);
    EXPECT_EQ(Rows(*function), L"Twice:5:0");
    EXPECT_FALSE(function->DeleteRow(0, true));

    // Rows picked 5 then 2 (and 5 again): s and b go, nothing else.
    auto program = Doc(POU(L"Main"));
    Select(*program, {5, 2, 5});
    // Row numbers refer to the table before the deletion: row 5 is d and row 2 is b. Were b
    // removed first without allowing for the shift, 5 would hit e. The repeated 5 counts once,
    // giving 2.
    EXPECT_EQ(program->DeleteSelectedRows(skipped), 2);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(Rows(*program), L"m:0:0 a:0:0 c:0:0 s:0:0 e:0:0");
    EXPECT_EQ(Names(POU(L"Main")->GetLocalVars()), L"m a c s e");
    // Deleting a pin closes the gap.
    auto block = Doc(POU(L"Motor"));
    // The name is matched without regard to case. With run gone, target and gain move from pins 1
    // and 2 to 0 and 1.
    EXPECT_TRUE(block->DeleteVariable(L"RUN"));
    EXPECT_EQ(Rows(*block), L"count:0:0 acc:3:0 target:1:0 gain:1:1 busy:2:0 speed:4:0");
    // The global list refreshes the tree once; without a tree that is an internal error.
    auto list = ListDoc();
    const int refreshed = frame->refreshed;
    Select(*list, {2, 0});
    EXPECT_EQ(list->DeleteSelectedRows(skipped), 2);
    EXPECT_EQ(frame->refreshed, refreshed + 1);
    EXPECT_EQ(Names(Main().GetGlobalVars()), L"level");
}

TEST_F(VarsTest, DropsOfGlobalsBlocksAndTypes)
{
    CPlcVar* maxv = Main().GetGlobalVars().FindVar(L"maxv");
    ASSERT_NE(maxv, nullptr);
    auto block = Doc(POU(L"Motor"));
    EXPECT_TRUE(block->CanDropObject(maxv));
    // Dropped on a block, a global is declared as VAR_EXTERNAL and joins speed in the externals; a
    // program refuses the same variable in both CanDropObject and NewVariable.
    EXPECT_EQ(block->NewVariable(maxv, false, true), 1);
    EXPECT_EQ(block->GetRows().back().section, VARSEC_EXTERNAL);
    EXPECT_EQ(Names(POU(L"Motor")->GetExternalVars()), L"speed maxv");
    auto program = Doc(POU(L"Main"));
    EXPECT_FALSE(program->CanDropObject(maxv));
    EXPECT_EQ(program->NewVariable(maxv, false, true), 0) << "a global on a program";
    // A block dropped: an instance named NONAME.
    EXPECT_TRUE(program->CanDropObject(POU(L"Motor")));
    EXPECT_EQ(program->NewVariable(POU(L"Motor"), false, true), 1);
    EXPECT_EQ(Cell(*program, program->GetRowCount() - 1, ColumnKind::Name), L"NONAME");
    EXPECT_EQ(Cell(*program, program->GetRowCount() - 1, ColumnKind::Type), L"Motor");
    EXPECT_FALSE(program->CanDropObject(POU(L"Main")));
}

TEST_F(VarsTest, ClipboardDataAndStaleHandles)
{
    auto program = Doc(POU(L"Main"));
    Select(*program, {1});
    // GetDataSource also puts the table in its drag state, which blocks NewVariable until
    // ReleaseDataSource is called. The shared pointer keeps the data readable after that release.
    std::shared_ptr<const qe::DataObject> one = program->GetDataSource(1, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(program->IsDragSource()) << "built by the grid: a drag";
    EXPECT_EQ(program->NewVariable(nullptr, false, true), 0) << "no Insert while dragging";
    program->ReleaseDataSource();
    EXPECT_FALSE(program->IsDragSource());
    EXPECT_EQ(one->GetText(qe::CF_UNICODETEXT).value_or(L""), L"a");
    EXPECT_TRUE(one->IsHandle(qe::RegisterClipboardFormat(kClpPlcObj)));
    // The grid's next copy empties its list: the first data's handle names nothing any more.
    Select(*program, {2, 3});
    std::shared_ptr<const qe::DataObject> two = program->GetDataSource(2, 0);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->HasFormat(qe::RegisterClipboardFormat(kClpPlcObjList)));
    program->ReleaseDataSource();
    qe::Clipboard::Process().SetDataObject(one);
    auto block = Doc(POU(L"Motor"));
    // The data still carries the single-variable format, but its handle was dropped when the
    // second copy was built, so the paste adds nothing and the block stays at 7 rows.
    EXPECT_EQ(block->NewVariable(nullptr, true, true), 0);
    EXPECT_EQ(block->GetRowCount(), 7);
    qe::Clipboard::Process().SetDataObject(two);
    EXPECT_EQ(block->NewVariable(nullptr, true, true), 2);
    qe::Clipboard::Process().Empty();
    EXPECT_EQ(block->NewVariable(nullptr, true, true), 0) << "neither format";
    // No selection: nothing built.
    program->ResetRowSelection();
    EXPECT_EQ(program->BuildCopyData(), nullptr);
}

// A mapped variable pasted with the automatic reallocation rule: moved to free space of its block, or refused with
// the "no free space" message when the block is full.
TEST_F(VarsTest, MappedPasteMovesToFreeSpaceOrIsRefused)
{
    qe::Profile& profile = qe::Profile::Application();
    // The test writes to the application's own settings, so the present values are read first and
    // put back at the end.
    const std::wstring enabled = profile.GetString(L"Import merge", L"enabled", L"");
    const std::wstring action = profile.GetString(L"Import merge", L"pasted_mapped_var", L"");
    ASSERT_TRUE(profile.WriteInt(L"Import merge", L"enabled", 1));
    ASSERT_TRUE(profile.WriteString(L"Import merge", L"pasted_mapped_var", L"autorealloc"));
    CImportMergeRules rules;
    rules.Load();
    EXPECT_TRUE(rules.IsEnabled());
    EXPECT_EQ(rules.pastedMappedVar, CImportMergeRules::AutoRealloc);
    EXPECT_EQ(CImportMergeRules::ActionFromName(L"nonsense"), CImportMergeRules::Ask);
    EXPECT_EQ(CImportMergeRules::ActionName(9), L"");

    // The target declares block 60000 of 4 bytes; level takes byte 0.
    ide->Ui([&] {
        auto* block = new CPlcVar(L"sysBytes", L"BYTE");
        block->GetDims().Set(0, 4);
        block->GetLocation().FromString(L"%MB60000.0");
        block->SetDataBlock(true);
        block->SetDescription(L"Bytes");
        ASSERT_TRUE(ide->manager->GetTargetModule()->GetGlobalVars().AddVar(block));
    });
    auto list = ListDoc();
    Select(*list, {1});
    qe::Clipboard::Process().SetDataObject(list->BuildCopyData());
    // The copied level sits at byte 0, so the three pastes take bytes 1, 2 and 3 and the fourth
    // finds none of the 4 left. The clipboard is set once, as a paste does not use its data up.
    EXPECT_EQ(list->NewVariable(nullptr, true, true), 1);
    EXPECT_EQ(Cell(*list, 3, ColumnKind::Name), L"level1");
    EXPECT_EQ(Cell(*list, 3, ColumnKind::Address), L"%MB60000.1");
    EXPECT_EQ(list->NewVariable(nullptr, true, true), 1);
    EXPECT_EQ(list->NewVariable(nullptr, true, true), 1);
    EXPECT_EQ(list->NewVariable(nullptr, true, true), 0) << "the block is full";
    EXPECT_EQ(list->TakePasteMessage(), declstr::kNoFreeSpace);
    EXPECT_EQ(DeclString(declstr::kNoFreeSpace), L"Can not paste on this datablock: no free space available");
    qe::Clipboard::Process().Empty();

    profile.WriteString(L"Import merge", L"enabled", enabled);
    profile.WriteString(L"Import merge", L"pasted_mapped_var", action);
    if (enabled.empty())
        profile.DeleteKey(L"Import merge", L"enabled");
    if (action.empty())
        profile.DeleteKey(L"Import merge", L"pasted_mapped_var");
}

TEST_F(VarsTest, AddVariableCopiesWithADescription)
{
    auto program = Doc(POU(L"Main"));
    CPlcVar model(L"step1", L"INT");
    const std::wstring description = L"made by the command";
    // model lives on the stack, so the program has to own a separate object: the returned pointer
    // differs from &model and has Main as its owner.
    CPlcVar* added = program->AddVariable(&model, &description, true);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &model);
    EXPECT_EQ(added->GetOwner(), POU(L"Main"));
    EXPECT_EQ(Cell(*program, program->GetRowCount() - 1, ColumnKind::Description), description);
    EXPECT_EQ(program->AddVariable(&model, nullptr, true), nullptr) << "the name is taken now";
    EXPECT_EQ(owner.Count(HINT_ROWS_CHANGED), 1);
    auto block = Doc(POU(L"Motor"));
    CPlcVar probe(L"p", L"INT");
    probe.SetClass(VARCLASS_INPUT);
    // probe is not in the table; its input class makes the search run over the inputs, whose pins
    // 0 to 2 are taken. For run itself only target (1) and gain (2) remain, which leaves 0.
    EXPECT_EQ(block->NextPinIndex(&probe), 3);
    EXPECT_EQ(block->NextPinIndex(block->GetRows()[2].var), 0) << "run's own pin is not counted";
}
} // namespace varstest
