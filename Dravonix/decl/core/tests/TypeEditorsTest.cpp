// The type editors' data on a copy of the example project with a structure, an enumeration, a subrange and a
// type definition; the method prototypes on prototypes made here.
#include <gtest/gtest.h>

#include "TypeTestSupport.h"

namespace {
using namespace typetest;

// Rows selected 5 then 2 (click order) delete exactly those two, in every editor with several rows.
TEST_F(TypeEditorsTest, DeleteSelectedRowsInAnyClickOrder)
{
    auto s = Struct();
    auto e = Enum();
    CMethodPrototypeData p(ide->manager.get(), frame.get());
    p.SetOwner(owner.get());
    CPlcMethodPrototype proto(L"Run");
    ASSERT_TRUE(p.TakeWorkingCopy(&proto));
    for (int i = 0; i < 4; ++i) {
        s->InsertRow();
        e->InsertRow();
    }
    for (int i = 0; i < 6; ++i)
        p.InsertRow();
    struct Case {
        CTypeGridData* data;
        int col;
    };
    for (const Case& c : {Case{s.get(), 0}, Case{e.get(), 0}, Case{&p, CMethodPrototypeData::COL_NAME}}) {
        const int rows = c.data->GetRowCount();
        const std::wstring five = Cell(*c.data, 5, c.col), two = Cell(*c.data, 2, c.col);
        Select(*c.data, {5, 2, 5});
        bool skipped = false;
        EXPECT_EQ(c.data->DeleteSelectedRows(skipped), 2);
        EXPECT_FALSE(skipped);
        EXPECT_EQ(c.data->GetRowCount(), rows - 2);
        const std::wstring left = Column(*c.data, c.data->GetRowCount(), c.col);
        EXPECT_EQ(left.find(five), std::wstring::npos) << left;
        EXPECT_EQ(left.find(two + L" "), std::wstring::npos) << left;
    }
}

// Each header click flips the kind's direction (the first sorts ascending), whatever the column.
TEST_F(TypeEditorsTest, HeaderClicksFlipTheDirection)
{
    auto s = Struct();
    ASSERT_TRUE(s->SortByColumn(CStructDocument::COL_NAME));
    EXPECT_EQ(Column(*s, 3, 0), L"label pos speed");
    ASSERT_TRUE(s->SortByColumn(CStructDocument::COL_NAME));
    EXPECT_EQ(Column(*s, 3, 0), L"speed pos label");
    ASSERT_TRUE(s->SortByColumn(CStructDocument::COL_POS)); // another column: ascending again
    EXPECT_EQ(Column(*s, 3, 0), L"pos speed label");
    auto e = Enum();
    e->SortByColumn(CEnumDocument::COL_NAME);
    EXPECT_EQ(Column(*e, 3, 0), L"Blue Green Red");
    // The prototype: the same column reverses, another keeps the direction.
    CMethodPrototypeData p(ide->manager.get(), frame.get());
    p.SetOwner(owner.get());
    CPlcMethodPrototype proto(L"Run");
    p.TakeWorkingCopy(&proto);
    p.InsertRow();
    p.InsertRow();
    int column = 0;
    bool descending = true;
    for (auto [col, want] : {std::pair{2, false}, std::pair{2, true}, std::pair{3, true}}) {
        p.SortByColumn(col);
        CMethodPrototypeData::GetSortState(column, descending);
        EXPECT_EQ(column, col);
        EXPECT_EQ(descending, want);
    }
}

TEST_F(TypeEditorsTest, StructureMembers)
{
    auto s = Struct();
    EXPECT_EQ(Column(*s, 3, CStructDocument::COL_POS), L"0 1 2");
    EXPECT_EQ(Cell(*s, 2, CStructDocument::COL_ARRAY), L"No");
    // "a" beside "pos", "speed": a case variant of another member is refused.
    EXPECT_EQ(s->SetElemS(0, 0, L"A", 0), 1);
    EXPECT_EQ(s->SetElemS(1, 0, L"a", 0), 0);
    EXPECT_EQ(owner->Last(), TYPEHINT_NAME_EXISTS);
    EXPECT_EQ(TypeHintMessage(TypeEditorKind::Struct, owner->Last()), L"Exists another field with this name");
    EXPECT_EQ(s->SetElemS(1, 0, L"1x", 0), 0);
    EXPECT_EQ(owner->Last(), TYPEHINT_INVALID_NAME);
    // A STRING typed in the Type cell gets its default length.
    EXPECT_EQ(s->SetElemS(0, CStructDocument::COL_TYPE, L"STRING", 0), 1);
    EXPECT_EQ(s->GetRows()[0].member->GetDims().GetStringLen(), CPlcType::DefaultLen());
    EXPECT_EQ(s->SetElemS(0, CStructDocument::COL_TYPE, L"1NT", 0), 0);
    EXPECT_EQ(owner->Last(), TYPEHINT_INVALID_TYPE);
    // A browsed type empties the initial value.
    ASSERT_EQ(Cell(*s, 1, CStructDocument::COL_INIT), L"5");
    EXPECT_TRUE(s->SetMemberType(1, L"DINT"));
    EXPECT_EQ(Cell(*s, 1, CStructDocument::COL_INIT), L"");
    EXPECT_EQ(s->SetElemS(1, CStructDocument::COL_INIT, L"(((", 0), 1);
    EXPECT_EQ(owner->Last(), TYPEHINT_INVALID_INIT);
    // Sorted by name, saved: the structure keeps the Pos. order.
    s->SortByColumn(CStructDocument::COL_NAME);
    EXPECT_EQ(Column(*s, 3, 0), L"A label speed");
    ASSERT_TRUE(s->Save());
    auto* rec = Find<CPlcStruct>(L"Rec", PLCOBJ_STRUCT);
    EXPECT_EQ(Members(rec->GetMembers()), L"A speed label");
    EXPECT_EQ(rec->GetMember(1)->GetTypeName(), L"DINT");
    // Deleting Pos. 1 of three moves Pos. 2 down.
    auto fresh = Struct();
    Select(*fresh, {1});
    bool skipped = false;
    EXPECT_EQ(fresh->DeleteSelectedRows(skipped), 1);
    EXPECT_EQ(Column(*fresh, 2, 0) + L" / " + Column(*fresh, 2, CStructDocument::COL_POS), L"A label / 0 1");
}

// The holding list gives handles (kind = format name) that die with the editor; the clipboard's data is left
// alone, so a paste after the copying editor closed adds nothing.
TEST_F(TypeEditorsTest, ClipboardHandlesDieWithTheEditor)
{
    auto target = Struct();
    EXPECT_EQ(target->PasteFromClipboard(), 0); // empty clipboard
    {
        auto source = Struct();
        Select(*source, {0});
        auto data = source->BuildCopyData();
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->HasFormat(qe::RegisterClipboardFormat(L"ClpPlcStructObj")));
        EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT).value_or(L""), L"pos");
        qe::Clipboard::Process().SetDataObject(data);
        EXPECT_TRUE(target->CanPaste(false));
        // A pasted member named like an existing one arrives under a unique name, twice.
        EXPECT_EQ(target->PasteFromClipboard(), 1);
        EXPECT_EQ(target->PasteFromClipboard(), 1);
        EXPECT_EQ(Column(*target, 5, 0), L"pos speed label pos1 pos2");
        Select(*source, {0, 1});
        qe::Clipboard::Process().SetDataObject(source->BuildCopyData());
        EXPECT_EQ(target->PasteFromClipboard(), 2);
    }
    EXPECT_TRUE(qe::Clipboard::Process().GetDataObject());
    EXPECT_EQ(target->PasteFromClipboard(), 0);
    EXPECT_EQ(target->GetRowCount(), 7);
    // An enumeration does not take a structure's rows.
    auto e = Enum();
    Select(*target, {0});
    qe::Clipboard::Process().SetDataObject(target->BuildCopyData());
    EXPECT_FALSE(e->CanPaste(false));
    EXPECT_EQ(e->PasteFromClipboard(), 0);
}

TEST_F(TypeEditorsTest, EnumerationNumbering)
{
    auto empty = Data<CEnumDocument>();
    CPlcEnum none(L"None");
    empty->TakeWorkingCopy(&none);
    EXPECT_EQ(empty->InsertRow(), 1);
    EXPECT_EQ(empty->InsertRow(), 1);
    EXPECT_EQ(Column(*empty, 2, 0) + L" / " + Column(*empty, 2, 1), L"NEW_ELEM NEW_ELEM1 / 0 1");

    // Red (0), Green := 5, Blue (6): a new element gets 7, whatever the display order.
    auto e = Enum();
    e->SortByColumn(CEnumDocument::COL_NAME);
    EXPECT_EQ(e->NextValue(), 7);
    e->InsertRow();
    EXPECT_EQ(Cell(*e, 3, 1), L"7");
    // A pasted element under a taken name gets the smallest free number and the next value.
    Select(*e, {2}); // Red
    qe::Clipboard::Process().SetDataObject(e->BuildCopyData());
    EXPECT_EQ(e->PasteFromClipboard(), 1);
    EXPECT_EQ(Cell(*e, 4, 0) + L"=" + Cell(*e, 4, 1), L"Red1=8");

    // Values: a leading zero is refused silently, a used value (also one the model counts) with hint 26.
    owner->hints.clear();
    EXPECT_EQ(e->SetElemS(0, 1, L"07", 0), 0);
    EXPECT_TRUE(owner->hints.empty());
    for (const wchar_t* text : {L"+7", L" 7", L"-0", L"7a", L""})
        EXPECT_FALSE(CEnumDocument::IsCanonicalInteger(text)) << text;
    EXPECT_TRUE(CEnumDocument::IsCanonicalInteger(L"-12"));
    EXPECT_EQ(e->SetElemS(0, 1, L"8", 0), 0);
    EXPECT_EQ(TypeHintMessage(TypeEditorKind::Enum, owner->Last()), L"Number just used. Select another one.");
    // An empty name is refused (the model would drop the element on save).
    EXPECT_EQ(e->SetElemS(0, 0, L"", 0), 0);
    EXPECT_EQ(owner->Last(), TYPEHINT_INVALID_NAME);
    EXPECT_EQ(e->SetElemS(0, 0, L"red", 0), 0);
    EXPECT_EQ(owner->Last(), TYPEHINT_NAME_EXISTS);
}

// (A := 5, B) saved keeps B = 6: elements go by their values and keep them.
TEST_F(TypeEditorsTest, EnumerationSaveKeepsEveryValue)
{
    auto e = Data<CEnumDocument>();
    auto* target = Find<CPlcEnum>(L"Color", PLCOBJ_ENUM);
    CPlcEnum work(L"Work");
    work.AddElement(new CPlcVar(L"A"));
    work.GetElement(0)->GetInit().SetInitString(L"5");
    work.AddElement(new CPlcVar(L"B"));
    work.AddElement(new CPlcVar(L"C"));
    work.GetElement(2)->GetInit().SetInitString(L"1");
    work.AddElement(new CPlcVar(L"D"));
    *target = work;
    ASSERT_TRUE(e->TakeWorkingCopy(target));
    e->SortByColumn(CEnumDocument::COL_NAME);
    ASSERT_TRUE(e->Save());
    std::wstring saved;
    for (std::size_t i = 0; i < target->GetElemCount(); ++i)
        saved += target->GetElement(i)->GetName() + L"=" + std::to_wstring(target->GetElementValue(i)) + L" ";
    EXPECT_EQ(saved, L"C=1 D=2 A=5 B=6 ");
    auto again = Data<CEnumDocument>();
    again->TakeWorkingCopy(target);
    EXPECT_EQ(again->NextValue(), 7);
}

TEST_F(TypeEditorsTest, SubrangeEditsTheProjectAtOnce)
{
    auto* small = Find<CPlcSubrange>(L"Small", PLCOBJ_SUBRANGE);
    ASSERT_TRUE(small);
    auto s = Data<CSubrangeDocument>();
    ASSERT_TRUE(s->Attach(small));
    EXPECT_EQ(Column(*s, 1, 0) + L"|" + Cell(*s, 0, 1) + L"|" + Cell(*s, 0, 2) + L"|" + Cell(*s, 0, 3), L"Small|INT|0|9");
    struct Edit {
        int col;
        const wchar_t* text;
        int answer;
        int hint; // 0: none
    };
    const Edit edits[] = {
        {CSubrangeDocument::COL_TYPE, L"REAL", 0, TYPEHINT_SUBRANGE_TYPE},
        {CSubrangeDocument::COL_TYPE, L"DINT", 1, 0},
        {CSubrangeDocument::COL_MIN, L"nothing", 0, TYPEHINT_SUBRANGE_LIMIT},
        {CSubrangeDocument::COL_MAX, L"1.5", 0, TYPEHINT_SUBRANGE_LIMIT},
        {CSubrangeDocument::COL_MIN, L"20", 1, 0}, // above the maximum: accepted
        {CSubrangeDocument::COL_NAME, L"Main", 0, TYPEHINT_NAME_EXISTS},
        {CSubrangeDocument::COL_NAME, L"speed", 0, TYPEHINT_NAME_EXISTS},
        {CSubrangeDocument::COL_NAME, L"Tiny", 1, 0},
    };
    for (const Edit& edit : edits) {
        owner->hints.clear();
        EXPECT_EQ(s->SetElemS(0, edit.col, edit.text, 0), edit.answer) << edit.text;
        EXPECT_EQ(owner->Last(), edit.hint) << edit.text;
    }
    EXPECT_EQ(TypeHintMessage(TypeEditorKind::Subrange, TYPEHINT_SUBRANGE_TYPE), L"Invalid subrange data type.");
    EXPECT_EQ(TypeHintMessage(TypeEditorKind::Subrange, TYPEHINT_NAME_EXISTS), L"Object name already exist");
    EXPECT_EQ(small->GetName(), L"Tiny");
    EXPECT_EQ(small->GetMinValue(), 20);
    EXPECT_TRUE(owner->modified);
    EXPECT_FALSE(frame->changed.empty());
    // No: the last save comes back into the project.
    s->Discard();
    EXPECT_FALSE(owner->modified);
    auto* restored = Find<CPlcSubrange>(L"Small", PLCOBJ_SUBRANGE);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored, s->GetObject());
    EXPECT_EQ(restored->GetMaxValue(), 9);
    EXPECT_EQ(restored->GetBaseType().GetTypeClass(), TYVAR_INT);
    EXPECT_FALSE(Find<CPlcSubrange>(L"Tiny", PLCOBJ_SUBRANGE));
}

TEST_F(TypeEditorsTest, TypeDefinitionCells)
{
    auto* label = Find<CPlcTypeDef>(L"Label", PLCOBJ_TYPEDEF);
    ASSERT_TRUE(label);
    auto t = Data<CTypeDefDocument>();
    ASSERT_TRUE(t->Attach(label));
    EXPECT_EQ(t->Caption(), label->GetBaseType().GetBaseTypeName() + L" Label");
    // A case-only rename changes nothing in a project without letter case.
    CPlcObject::SetCaseSensitivity(false);
    EXPECT_EQ(t->SetElemS(0, CTypeDefDocument::COL_NAME, L"LABEL", 0), 1);
    EXPECT_EQ(label->GetName(), L"Label");
    EXPECT_FALSE(owner->modified);
    // A typed type keeps the initial value, a browsed one empties it.
    EXPECT_EQ(t->SetElemS(0, CTypeDefDocument::COL_INIT, L"'ab'", 0), 1);
    EXPECT_EQ(t->SetElemS(0, CTypeDefDocument::COL_TYPE, L"STRING[12]", 0), 1);
    EXPECT_FALSE(label->GetInit().IsEmpty());
    EXPECT_TRUE(t->SetBaseType(L"INT"));
    EXPECT_TRUE(label->GetInit().IsEmpty());
    EXPECT_EQ(t->SetElemS(0, CTypeDefDocument::COL_TYPE, L"1bad", 0), 0);
    EXPECT_EQ(TypeHintMessage(TypeEditorKind::TypeDef, owner->Last()), L"Invalid type name");
    EXPECT_TRUE(owner->modified);
    ASSERT_TRUE(t->Save());
    EXPECT_EQ(static_cast<const CPlcTypeDef*>(t->GetBackup())->GetTypeName(), L"INT");
    owner->readOnly = true;
    EXPECT_EQ(t->AllowEdit(0, CTypeDefDocument::COL_NAME), 0);
}

TEST_F(TypeEditorsTest, MethodPrototypeRows)
{
    CPlcMethodPrototype proto(L"Run");
    CMethodPrototypeData p(ide->manager.get(), frame.get());
    p.SetOwner(owner.get());
    ASSERT_TRUE(p.TakeWorkingCopy(&proto));
    ASSERT_EQ(p.GetRowCount(), 1);
    EXPECT_EQ(Cell(p, 0, CMethodPrototypeData::COL_NAME), L"Run");
    EXPECT_EQ(Cell(p, 0, CMethodPrototypeData::COL_DESCRIPTION), L"Method result");
    // Three inserts: NONAME1..3 on pins 0..2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.InsertRow(), 1);
    EXPECT_EQ(Column(p, 4, CMethodPrototypeData::COL_NAME), L"Run NONAME1 NONAME2 NONAME3");
    EXPECT_EQ(Column(p, 4, CMethodPrototypeData::COL_PIN), L" 0 1 2");
    // Only Type, and Array for a STRING, are editable on the result row.
    EXPECT_EQ(p.AllowEdit(0, CMethodPrototypeData::COL_NAME), 0);
    EXPECT_EQ(p.AllowEdit(0, CMethodPrototypeData::COL_ARRAY), 0);
    EXPECT_EQ(p.SetElemS(0, CMethodPrototypeData::COL_TYPE, L"STRING", 0), 1);
    EXPECT_EQ(p.AllowEdit(0, CMethodPrototypeData::COL_ARRAY), 1);
    // Pin 0 made RESULT: the others move to pins 0 and 1; after a sort by Name the old result row comes last,
    // and still the row made RESULT last is the result.
    EXPECT_EQ(p.SetElemS(1, CMethodPrototypeData::COL_NAME, L"zeta", 0), 1);
    EXPECT_EQ(p.SetElemI(1, CMethodPrototypeData::COL_CLASS, 0, 0), 1); // RESULT
    int shown = -1;
    EXPECT_EQ(p.GetElemI(0, CMethodPrototypeData::COL_CLASS, shown), 1);
    EXPECT_EQ(p.GetEnum(0, CMethodPrototypeData::COL_CLASS)->GetString(shown), L"RESULT");
    EXPECT_EQ(Column(p, 4, CMethodPrototypeData::COL_PIN), L"  0 1");
    p.SortByColumn(CMethodPrototypeData::COL_NAME);
    EXPECT_EQ(Column(p, 4, CMethodPrototypeData::COL_NAME), L"NONAME2 NONAME3 Run zeta");
    ASSERT_TRUE(p.Save());
    ASSERT_TRUE(proto.GetResultVar());
    EXPECT_EQ(proto.GetResultVar()->GetTypeName(), L"BOOL"); // zeta's type, not the STRING of the old result
    EXPECT_EQ(Members(proto.GetInputVars()), L"NONAME2 NONAME3");
    // Deleting the result with inputs removes the inputs and reports the result.
    p.TakeWorkingCopy(&proto);
    Select(p, {0, 1});
    bool skipped = false;
    EXPECT_EQ(p.DeleteSelectedRows(skipped), 1);
    EXPECT_TRUE(skipped);
    EXPECT_EQ(Column(p, 2, CMethodPrototypeData::COL_NAME) + L"/" + Column(p, 2, CMethodPrototypeData::COL_PIN),
              L"Run NONAME3/ 0");
    // A function block on the clipboard is no parameter.
    CPlcFunctionBlock block(L"Motor");
    auto data = std::make_shared<qe::DataObject>();
    const qe::Handle32 handle = qe::HandleTable::Process().Register(&block, kHandleModule, kClpPlcObj);
    data->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), handle);
    qe::Clipboard::Process().SetDataObject(data);
    EXPECT_EQ(p.PasteFromClipboard(), 0);
    qe::HandleTable::Process().Unregister(handle);
    // Renaming the prototype renames the result row and marks the editor modified.
    owner->modified = false;
    proto.SetName(L"Go");
    EXPECT_TRUE(p.OnDefinitionRenamed(&proto));
    EXPECT_EQ(Cell(p, 0, CMethodPrototypeData::COL_NAME), L"Go");
    EXPECT_TRUE(owner->modified);
}

TEST_F(TypeEditorsTest, NewDataTypes)
{
    CPrjManager& m = *ide->manager;
    struct Case {
        const wchar_t* kind;
        NewTypeFields fields;
        unsigned message;
    };
    NewTypeFields base;
    auto with = [&](auto change) {
        NewTypeFields f = base;
        change(f);
        return f;
    };
    const Case cases[] = {
        {L"enum", with([](auto& f) { f.name = L""; }), 1546},
        {L"enum", with([](auto& f) { f.name = L"1a"; }), 1546},
        {L"enum", with([](auto& f) { f.name = L"Main"; }), 1545},
        {L"struct", with([](auto& f) { f.name = L"S1", f.version = L"1.2"; }), typestr::kWrongVersion},
        {L"struct", with([](auto& f) { f.name = L"S1", f.version = L"1.2.3.4"; }), typestr::kWrongVersion},
        {L"subrange", with([](auto& f) { f.name = L"R1"; }), 1629},
        {L"subrange", with([](auto& f) { f.name = L"R1", f.type = L"REAL", f.minText = L"0", f.maxText = L"5"; }),
         typestr::kIntegerNotValid},
        {L"subrange", with([](auto& f) { f.name = L"R1", f.type = L"INT", f.minText = L"x", f.maxText = L"5"; }),
         typestr::kSubrangeLimit},
        {L"typedef", with([](auto& f) { f.name = L"speed"; f.type = L"INT"; }), 1545},
        {L"typedef", with([](auto& f) { f.name = L""; f.type = L"INT"; }), typestr::kTypedefNameUndefined},
        {L"typedef", with([](auto& f) { f.name = L"T1", f.type = L"STRING[4]", f.initText = L"'abcde'"; }),
         typestr::kInitTooLong},
        {L"typedef", with([](auto& f) { f.name = L"T1", f.type = L"INT", f.initText = L"abc"; }), 1488},
    };
    auto create = [&](const std::wstring& kind, const NewTypeFields& f) {
        CPlcVar working;
        return kind == L"enum"       ? CreateNewEnum(m, f)
               : kind == L"struct"   ? CreateNewStruct(m, f)
               : kind == L"subrange" ? CreateNewSubrange(m, f)
                                     : CreateNewTypedef(m, f, working);
    };
    for (const Case& c : cases) {
        const NewTypeResult result = create(c.kind, c.fields);
        EXPECT_EQ(result.message, c.message) << c.kind << L" " << c.fields.name;
        EXPECT_FALSE(result.object);
    }
    EXPECT_EQ(TypeString(typestr::kIntegerNotValid), L"Integer not valid.");
    ide->ClearEvents();
    EXPECT_TRUE(create(L"struct", with([](auto& f) { f.name = L"S1", f.version = L"1.2.3"; })));
    EXPECT_TRUE(create(L"enum", with([](auto& f) { f.name = L"E1"; })));
    EXPECT_TRUE(create(L"subrange", with([](auto& f) { f.name = L"R1", f.type = L"INT", f.minText = L"9", f.maxText = L"2"; })));
    EXPECT_TRUE(create(L"typedef", with([](auto& f) { f.name = L"T1", f.type = L"STRING[4]", f.initText = L"'abcd'"; })));
    EXPECT_TRUE(ide->WaitFor(prj::PRJEVT_OBJECT_ADDED));
    EXPECT_EQ(Find<CPlcStruct>(L"S1", PLCOBJ_STRUCT)->GetVersion(), L"1.2.3");
    EXPECT_TRUE(Find<CPlcEnum>(L"E1", PLCOBJ_ENUM));
    EXPECT_EQ(Find<CPlcSubrange>(L"R1", PLCOBJ_SUBRANGE)->GetMinValue(), 9);
    auto* t1 = Find<CPlcTypeDef>(L"T1", PLCOBJ_TYPEDEF);
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->GetInit().GetInitString(), L"'abcd'");
    // The example is an XML project: its titles are editable.
    EXPECT_TRUE(NewTypeTitleEditable(m));
}
} // namespace
