// The sets and variables documents over the HMI example: layouts, cell rules, type changes, drops, cell-button
// formats; the variables' cells, duplicates refused (name cell, insert), pasted names made unique, payloads as
// handles, and the sort.
#include "EditorTestSupport.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/SetsDoc.h"
#include "SkevoraStudio/resources/editors/core/VarDialogs.h"
#include "SkevoraStudio/resources/editors/core/VarsDoc.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora::test {
namespace {

// ---- sets

class Sets : public EditorTest {
protected:
    // The base set-up has to come first, because pm is read right after it. A failed ASSERT here
    // ends the set-up and googletest then skips the test body, so the tests can use motors without
    // a null check of their own.
    void SetUp() override
    {
        EditorTest::SetUp();
        motors = pm->GetPageCode().m_sets.GetSet(L"Motors");
        ASSERT_NE(motors, nullptr);
        ASSERT_TRUE(doc.OnOpenDocument(host.PathOf(motors, RESKIND_SET)));
    }
    CPlcVar* Global(const wchar_t* name) { return pm->GetGlobalVar(name); }

    // Built with the fixture, before SetUp runs, so it starts unopened. The host it refers to
    // belongs to the base class and therefore outlives it.
    CSetsDoc doc{host};
    CPageSet* motors = nullptr;
};

// Column 2 is the text alignment, an enumerated cell that can be set by its text or by its number.
// The test goes through both ways on the same cell and watches the modified flag in between.
TEST_F(Sets, AVariantSetShowsSevenColumnsAndTypingTheSameTextInAnotherCaseChangesNothing)
{
    EXPECT_EQ(doc.GetTitle(), L"Sets - [Motors] ");
    EXPECT_EQ(doc.Layout(), SetLayoutKind::Variant);
    EXPECT_EQ(doc.ColumnCount(), 7);
    std::wstring text;
    ASSERT_EQ(doc.GetElemS(0, 0, text), 1);
    EXPECT_EQ(text, L"Speed1");
    // The answer 1 means the text was acceptable, not that something changed: the cell already
    // holds this alignment in another case, so the document must stay unmodified.
    ASSERT_EQ(doc.SetElemS(0, 2, L"right", 0), 1);
    EXPECT_FALSE(doc.IsModified());
    // By number the cell takes a different value, 1 being Left, and this time the document becomes
    // modified.
    ASSERT_EQ(doc.SetElemI(0, 2, 1, 0), 1);
    EXPECT_EQ(motors->GetElement(0)->GetAlign(), L"Left");
    EXPECT_TRUE(doc.IsModified());
}

// Changing the type empties the set, which is why the document asks first. Cancel must leave both
// the type and the two elements as they were, and the same call made again and not cancelled must
// drop them.
TEST_F(Sets, CancellingTheTypeChangeKeepsTypeAndElements)
{
    host.answers = {kIdCancel};
    EXPECT_FALSE(doc.ChangeType(L"STRINGS"));
    EXPECT_EQ(motors->GetType(), L"VARIANT");
    EXPECT_EQ(motors->GetElemNum(), 2u);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"Changing the set type will delete its contents. Continue?");
    // The listener is attached after the cancelled attempt, so the list holds the hints of the
    // accepted change alone.
    std::vector<int> hints;
    doc.onUpdate = [&](EditorHint hint, int) { hints.push_back(int(hint)); };
    EXPECT_TRUE(doc.ChangeType(L"STRINGS"));
    EXPECT_EQ(motors->GetElemNum(), 0u);
    EXPECT_EQ(doc.ColumnCount(), 2);
    // The comparison is one of order too: 13 has to arrive before 12, and no third hint may
    // follow.
    EXPECT_EQ(hints, (std::vector<int>{13, 12}));
}

// In the array layout column 0 is the variable, column 1 the offset and column 2 the number of
// elements. An offset of 3 is taken while -1 is refused, and a size of 0 is refused as well.
TEST_F(Sets, AnArraySetRefusesANegativeOffsetAndAZeroSizeAndTakesAnArrayDrop)
{
    ASSERT_TRUE(doc.ToggleArray());
    ASSERT_EQ(doc.Layout(), SetLayoutKind::Array);
    EXPECT_EQ(doc.SetElemS(0, 1, L"-1", 0), 0);
    EXPECT_EQ(doc.SetElemS(0, 2, L"0", 0), 0);
    EXPECT_EQ(doc.SetElemS(0, 1, L"3", 0), 1);
    EXPECT_EQ(motors->GetOffsetOfArray(), 3);

    // A variable of the test's own, not one of the project: the drop reads what it needs from the
    // object it is given. Its dimension of 10 must come back as the set's element count, so the
    // drop fills the size column along with the name.
    CPlcVar ten(L"Ten", L"INT");
    ten.SetDims(CVarDims(10));
    int cursor = -1;
    ASSERT_TRUE(doc.DropVariable(ten, -1, cursor));
    EXPECT_EQ(motors->GetElemNum(), 1u);
    EXPECT_EQ(motors->GetElement(0)->GetName(), L"Ten");
    EXPECT_EQ(motors->GetNumElemOfArray(), 10);

    // Counter is a scalar, so an array set cannot take it. The refusal is reported twice, by the
    // false result and by a warning box that names the variable.
    EXPECT_FALSE(doc.DropVariable(*Global(L"Counter"), -1, cursor));
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().first, L"The set is ARRAY, Counter variable is not valid.");
    EXPECT_EQ(host.boxes.back().second, kMbOk | kMbIconWarning);
}

// The second argument is the selected row and cursor receives the row the new element got. With -1
// the element goes to row 0, with 0 selected it goes to row 1.
TEST_F(Sets, DropsAndInsertsGoAfterTheSelectionOrFirstWithFormatsByType)
{
    int cursor = -1;
    // No selection: position 0.
    ASSERT_TRUE(doc.DropVariable(*Global(L"Level"), -1, cursor));
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(motors->GetElement(0)->GetName(), L"Level");
    EXPECT_EQ(motors->GetElement(0)->GetFormat(), L"%d");
    // The format and the alignment come from the variable's type: a STRING gives %s and Left,
    // where the drop before it gave %d.
    CPlcVar text(L"Message", L"STRING");
    ASSERT_TRUE(doc.DropVariable(text, 0, cursor));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(motors->GetElement(1)->GetFormat(), L"%s");
    EXPECT_EQ(motors->GetElement(1)->GetAlign(), L"Left");
    // An insert without a selection also goes first, so the empty element takes row 0 and pushes
    // Level to row 1 and Message to row 2.
    ASSERT_TRUE(doc.Insert(-1));
    EXPECT_EQ(motors->GetElement(0)->GetName(), L"");

    // The target may have no default real format, as a null pointer or as an empty text, and %f
    // stands in for both. The pointer is tested before it is read.
    const wchar_t* real = pm->GetTargetDef().GetDefaultRealFormat();
    EXPECT_EQ(doc.DefaultFormat(L"REAL"), real && *real ? real : L"%f");
    EXPECT_EQ(doc.DefaultFormat(L"STRING"), L"%s");
    EXPECT_EQ(doc.DefaultFormat(L"INT"), L"%d");
    // Choosing a name for the empty element writes three cells at once: the name, the format %d
    // and the alignment Right. A plain edit of the name cell would not show this coupling.
    ASSERT_TRUE(doc.ApplyChosenName(0, 0, L"Counter"));
    EXPECT_EQ(motors->GetElement(0)->GetName(), L"Counter");
    EXPECT_EQ(motors->GetElement(0)->GetFormat(), L"%d");
    EXPECT_EQ(motors->GetElement(0)->GetAlign(), L"Right");
}

// The message for a STRINGS set names the variable's type, INT, whereas the one for an ARRAY set
// names the variable itself.
TEST_F(Sets, AStringsSetRefusesAVariableDropWithItsType)
{
    ASSERT_TRUE(doc.ChangeType(L"STRINGS"));
    int cursor = -1;
    EXPECT_FALSE(doc.DropVariable(*Global(L"Level"), -1, cursor));
    EXPECT_EQ(host.boxes.back().first, L"The set is STRINGS, INT variable is not valid.");
}

// ---- variables

class Variables : public EditorTest {
protected:
    // The sort state is static and so outlives each document. Without the reset, a direction left
    // by an earlier test would decide the order in the sort test, and the result would hang on the
    // order in which the tests run.
    void SetUp() override
    {
        EditorTest::SetUp();
        CVarsDoc::ResetSortState();
        globals = pm->GetProcManager().GetGlobVarsList();
        ASSERT_TRUE(doc.OnOpenDocument(host.PathOf(globals, DOCKIND_GLOBALVARS)));
    }
    // Looks the column up by its kind instead of a fixed number, since the columns shown depend on
    // the list: a local list has five of them.
    std::wstring Cell(int row, VarColumnKind kind)
    {
        std::wstring text;
        doc.GetElemS(row, doc.ColumnOf(kind), text);
        return text;
    }
    // Appends straight to the project's list, past the document's name check and the frame's
    // dialog. The document finds the new row at once because it reads the same list.
    CPlcVar* Add(const std::wstring& name, const std::wstring& type)
    {
        auto* v = new CPlcVar(name, type);
        globals->AddTail(v);
        return v;
    }
    // Reads the names from the list and not from the document's cells, so a sort counts only if it
    // has reordered the project's own list.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        for (CPlcObject* object : *globals)
            names.push_back(object->GetName());
        return names;
    }

    CVarsDoc doc{host};
    CPlcObjList* globals = nullptr;
};

// Sizes are shown as index ranges, so the dimensions 10 and 4 read 0..9 and 0..3. A string shows
// its length instead, and a scalar shows No.
TEST_F(Variables, SizesAddressesAndAttributes)
{
    EXPECT_EQ(doc.GetTitle(), L"Global variables");
    CPlcVar* matrix = Add(L"Matrix", L"INT");
    matrix->SetDims(CVarDims(10, 4));
    CPlcVar* text = Add(L"Text", L"STRING");
    text->GetDims().SetStringLen(20);
    CPlcVar* fixed = Add(L"Fixed", L"INT");
    fixed->SetAttribute(ATTVAR_CONSTANT);
    const int m = doc.RowOf(L"Matrix"), t = doc.RowOf(L"Text"), f = doc.RowOf(L"Fixed");
    EXPECT_EQ(Cell(m, VarColumnKind::Size), L"[0..9, 0..3]");
    EXPECT_EQ(Cell(t, VarColumnKind::Size), L"[20]");
    EXPECT_EQ(Cell(doc.RowOf(L"Counter"), VarColumnKind::Size), L"No");
    // A constant has no address to choose, so its address cell cannot be edited, while that of an
    // ordinary variable can.
    EXPECT_EQ(doc.AllowEdit(f, doc.ColumnOf(VarColumnKind::Address)), 0);
    EXPECT_EQ(doc.AllowEdit(m, doc.ColumnOf(VarColumnKind::Address)), 1);
    int attribute = -1;
    // The cell gives a number. Its meaning comes from the enumeration of the same cell, so the two
    // calls have to be used together.
    ASSERT_EQ(doc.GetElemI(f, doc.ColumnOf(VarColumnKind::Attribute), attribute), 1);
    EXPECT_EQ(doc.GetEnum(f, doc.ColumnOf(VarColumnKind::Attribute))->GetString(attribute), L"CONSTANT");
    EXPECT_EQ(doc.GetColType(0, doc.ColumnOf(VarColumnKind::InitValue)), 3);
    EXPECT_EQ(doc.GetColType(0, doc.ColumnOf(VarColumnKind::Name)), 1);
}

// The page's name is handed over after the opening and shows in the title at once. The second
// document asks for a number that was never registered, which must fail the opening and not give
// an empty list.
TEST_F(Variables, LocalVariablesAreTitledByTheirPage)
{
    CVarsDoc local(host);
    CPlcObjList* list = &pm->GetProcManager().GetPagePLCModule(L"Main")->GetVarsList();
    ASSERT_TRUE(local.OnOpenDocument(host.PathOf(list, DOCKIND_LOCALVARS)));
    local.SetPageName(L"Main");
    EXPECT_EQ(local.GetTitle(), L"Local variables - [Main]");
    EXPECT_EQ(local.Columns().size(), 5u);
    CVarsDoc wrong(host);
    EXPECT_FALSE(wrong.OnOpenDocument(host.folder + L"12.$$GLOBVARS$$")) << "a number the table never gave";
}

// The cases run in order on one row, and boxes is the running total, not the count of one case.
// The row is called Level until the new name turns it into Height, and the duplicate name alone
// shows a message; the other refusals are silent.
TEST_F(Variables, CellRulesAndTheirMessages)
{
    const int row = doc.RowOf(L"Level");
    struct Case {
        const char* why;
        VarColumnKind kind;
        const wchar_t* text;
        int accepted;
        std::size_t boxes;
    } cases[] = {
        {"the same name", VarColumnKind::Name, L"Level", 1, 0},
        {"an empty name", VarColumnKind::Name, L"", 0, 0},
        {"no identifier", VarColumnKind::Name, L"3D", 0, 0},
        {"a name the list holds, refused with its message", VarColumnKind::Name, L"Counter", 0, 1},
        {"a new name", VarColumnKind::Name, L"Height", 1, 1},
        {"an init value", VarColumnKind::InitValue, L"7", 1, 1},
        {"an init value the parser refuses", VarColumnKind::InitValue, L"7 +* (", 0, 1},
        {"a description", VarColumnKind::Description, L"Tank level", 1, 1},
        {"the address text is accepted without a change", VarColumnKind::Address, L"%MW1", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.SetElemS(row, doc.ColumnOf(c.kind), c.text, 0), c.accepted) << c.why;
        EXPECT_EQ(host.boxes.size(), c.boxes) << c.why;
    }
    EXPECT_EQ(host.boxes[0].first, L"A variable named 'Counter' already exists.");
    // Finding the same object under the new name shows that a rename changes the variable in place
    // and does not replace it.
    EXPECT_EQ(globals->FindEl(L"Height"), doc.Variable(row));
    // The refused init text came after the accepted one, so the cell still reads 7.
    EXPECT_EQ(Cell(row, VarColumnKind::InitValue), L"7");
    EXPECT_EQ(Cell(row, VarColumnKind::Address), L"");
    // Three cases change the variable, the new name, the init value and the description, and each
    // of them must have asked the frame for a refresh.
    EXPECT_GE(host.Posted(WM_HMI_REFRESH_VARIABLES), 3);
}

TEST_F(Variables, InsertTakesTheFramesVariableAndRefusesANameTheListHolds)
{
    std::wstring next = L"Counter";
    // Plays the main frame's part. It writes its answer through lParam, 1 for a variable given and
    // 2 for none, and returns the new variable as the message's result. The name is captured by
    // reference, so assigning next later changes the following answer.
    host.frameAnswer = [&](qe::UINT message, qe::WPARAM, qe::LPARAM lParam) -> qe::LRESULT {
        if (message != WM_HMI_NEW_VARIABLE)
            return 0;
        *reinterpret_cast<int*>(lParam) = next.empty() ? 2 : 1;
        return next.empty() ? 0 : reinterpret_cast<qe::LRESULT>(new CPlcVar(next, L"INT"));
    };
    const int before = doc.GetRecordNum();
    EXPECT_FALSE(doc.Insert());
    EXPECT_EQ(doc.GetRecordNum(), before);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"A variable named 'Counter' already exists.");
    next = L"Speed";
    EXPECT_TRUE(doc.Insert());
    // The insert appends: the new row's index equals the number of records before it.
    EXPECT_EQ(doc.RowOf(L"Speed"), before);
    // No group chosen: the default one, as the project reads the variable back, and a choice of the group list.
    int group = -1;
    ASSERT_EQ(doc.GetElemI(before, doc.ColumnOf(VarColumnKind::Group), group), 1);
    EXPECT_EQ(doc.GetEnum(before, doc.ColumnOf(VarColumnKind::Group))->GetString(group), L"Ungrouped_vars");
    next.clear();
    // An empty name makes the frame answer 2 with no variable. That must not count as an error, so
    // the number of boxes stays at the one from the duplicate.
    EXPECT_FALSE(doc.Insert()) << "a cancelled dialog does nothing";
    EXPECT_EQ(host.boxes.size(), 1u);
}

// A name that exists gets the base (the name less its last character) and the smallest number no variable's tail
// reads; a one-letter name or a shorter listed name never gives a number alone or a negative count.
TEST_F(Variables, PastedNamesAreMadeUnique)
{
    // For Motor1 the base is Motor, the listed tails read 1 and 2, and the smallest number left is
    // 0, hence Motor0. For MotorA the tails 0 and A both read 0, so the first free number is 1,
    // hence Motor1.
    struct Case {
        const char* why;
        std::vector<std::wstring> list;
        const wchar_t* pasted;
        const wchar_t* expected;
    } cases[] = {
        {"a free name is kept", {L"Motor1"}, L"Pump", L"Pump"},
        {"stem1 with stem1 and stem2 listed gives stem0", {L"Motor1", L"Motor2"}, L"Motor1", L"Motor0"},
        {"a last letter is dropped for the first free number", {L"Motor0", L"MotorA"}, L"MotorA", L"Motor1"},
        {"a one-letter name keeps its letter (X itself reads 0)", {L"X"}, L"X", L"X1"},
        {"a shorter listed name counts as 0", {L"Speed", L"S"}, L"Speed", L"Spee1"},
    };
    for (const Case& c : cases) {
        CPlcObjList list;
        for (const auto& name : c.list)
            list.AddTail(new CPlcVar(name, L"INT"));
        CVarsDoc local(host);
        ASSERT_TRUE(local.OnOpenDocument(host.PathOf(&list, DOCKIND_LOCALVARS))) << c.why;
        EXPECT_EQ(local.UniqueName(c.pasted), c.expected) << c.why;
        // Taken out of the table while the list still exists. The next case's list may well stand
        // at the same address, and an entry left behind would then speak for the wrong list.
        host.paths.Drop(&list);
    }
}

// A copied variable travels as a registered number plus its name as text, not as a pointer. That
// lets a paste notice that the variable is gone or that the number belongs to something else.
TEST_F(Variables, CopiesTravelAsHandlesAndAStaleOrForeignOneIsRefused)
{
    const int row = doc.RowOf(L"Speed1");
    auto data = doc.GetDataSource(row, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsHandle(qe::RegisterClipboardFormat(kClpPlcObj)));
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT).value_or(L""), L"Speed1");
    EXPECT_EQ(CVarsDoc::VariableOfData(*data), doc.Variable(row));
    ASSERT_TRUE(doc.Paste(*data));
    // The tails of Speed1 and Speed2 read 1 and 2, those of the other globals ("er" of Counter ...) 0.
    EXPECT_NE(doc.RowOf(L"Speed3"), -1);

    // Foreign: a handle of another kind, and a number never given.
    qe::DataObject foreign;
    // The very same object is registered under the parameter kind, so the refusal can rest on
    // nothing but the kind of the handle.
    const qe::Handle32 param = qe::HandleTable::Process().Register(doc.Variable(row), kHandleModule, kClpParam);
    foreign.SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), param);
    EXPECT_FALSE(doc.Paste(foreign));
    qe::HandleTable::Process().Unregister(param);
    qe::DataObject madeUp;
    madeUp.SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), 0x12345);
    EXPECT_FALSE(doc.Paste(madeUp));

    // Stale: the variable removed since.
    ASSERT_TRUE(doc.Remove(row));
    // The data object outlives the variable it was made from. Since it holds a number, the lookup
    // can answer null where a stored pointer would reach a deleted object.
    EXPECT_EQ(CVarsDoc::VariableOfData(*data), nullptr);
    EXPECT_FALSE(doc.Paste(*data));
}

// The sort direction is shared by the columns: a second click on the address reverses it, and the
// click on the name that follows stays descending.
TEST_F(Variables, SortingByAddressTwiceReversesAndByNameKeepsTheDirection)
{
    globals->RemoveAll();
    struct Row {
        const wchar_t* name;
        int kind, block, index;
    } rows[] = {{L"b", 0, 0, 0}, {L"A", 3, 0, 4}, {L"c", 3, 0, 2}, {L"D", 1, 0, 0}};
    for (const Row& r : rows) {
        CPlcVar* v = Add(r.name, L"INT");
        v->GetLocation().Set(r.kind, 1, r.block, r.index);
    }
    const int address = doc.ColumnOf(VarColumnKind::Address), name = doc.ColumnOf(VarColumnKind::Name);
    ASSERT_TRUE(doc.SortByColumn(address));
    // Kind 0, the automatic address, goes last although its number is the smallest. The rest go by
    // kind and then by index: D has kind 1, and of the two with kind 3, c with index 2 comes
    // before A with index 4.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"D", L"c", L"A", L"b"}));
    ASSERT_TRUE(doc.SortByColumn(address));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"b", L"A", L"c", L"D"}));
    ASSERT_TRUE(doc.SortByColumn(name));
    // Descending and regardless of case. A comparison by character code would give c, b, D, A,
    // because the capitals come before the small letters.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"D", L"c", L"b", L"A"}));
    // Not every column can be sorted by; the description is refused.
    EXPECT_FALSE(doc.SortByColumn(doc.ColumnOf(VarColumnKind::Description)));
}

} // namespace
} // namespace skevora::test

// ---- the variables' small dialogs

namespace skevora::test {
namespace {

// The location is set as kind 2, size 3, block 5 and index 7. Applying the automatic state writes
// kind 0 and nothing else, so the other three survive. Reading it back shows default choices for
// an automatic variable, and not the size of 3 that is still stored.
TEST(VarDialogs, AddressOpensWithTheLocationAndAutomaticKeepsTheRest)
{
    CPlcVar v(L"Out", L"DINT");
    v.GetLocation().Set(2, 3, 5, 7);
    VarAddress state = VarAddress::Of(v);
    EXPECT_FALSE(state.automatic);
    EXPECT_EQ(state.location, 2);
    EXPECT_EQ(state.sizeClass, 3);
    state.automatic = true;
    ASSERT_TRUE(state.ApplyTo(v));
    EXPECT_EQ(v.GetLocation().GetKind(), 0);
    EXPECT_EQ(v.GetLocation().GetSize(), 3);
    EXPECT_EQ(v.GetLocation().GetDataBlock(), 5);
    EXPECT_EQ(v.GetLocation().GetIndex(), 7);
    const VarAddress automatic = VarAddress::Of(v);
    EXPECT_TRUE(automatic.automatic);
    EXPECT_EQ(automatic.location, 3) << "memory";
    EXPECT_EQ(automatic.sizeClass, 0) << "bit";
}

// The two flags of the address are whether it is automatic and whether automatic may be chosen at
// all. The fields wait only on the first, the box only on the second.
TEST(VarDialogs, ControlStatesFollowTheChoices)
{
    struct Case {
        const char* why;
        VarAddress address;
        bool fields, automaticBox;
    } addresses[] = {
        {"automatic: the fields wait", {true, true}, false, true},
        {"an address of the user's", {false, true}, true, true},
        {"automatic not allowed", {false, false}, true, false},
    };
    for (const Case& c : addresses) {
        EXPECT_EQ(c.address.FieldsEnabled(), c.fields) << c.why;
        EXPECT_EQ(c.address.AutomaticEnabled(), c.automaticBox) << c.why;
    }
    struct SizeCase {
        const char* why;
        const wchar_t* type;
        CVarDims dims;
        bool scalar, edit;
        const wchar_t* caption;
    } sizes[] = {
        {"a string: no scalar, the length typed", L"STRING", CVarDims(21), false, true, L"String"},
        {"a scalar: the edit waits", L"INT", CVarDims(1), true, false, L"Array / Matrix"},
        {"an array", L"INT", CVarDims(4), true, true, L"Array / Matrix"},
    };
    for (const SizeCase& c : sizes) {
        CPlcVar v(L"V", c.type);
        v.SetDims(c.dims);
        // The string flag is part of the dimensions, so it is set after SetDims has put them in
        // place.
        if (std::wstring(c.type) == L"STRING")
            v.GetDims().SetString(true);
        const VarSize state = VarSize::Of(v);
        EXPECT_EQ(state.ScalarEnabled(), c.scalar) << c.why;
        EXPECT_EQ(state.EditEnabled(), c.edit) << c.why;
        EXPECT_EQ(std::wstring(state.ArrayCaption()), c.caption) << c.why;
    }
}

// A string's dimension is one more than its length: 21 reads 20. Array dimensions are shown as
// they are, and a scalar has no text at all.
TEST(VarDialogs, SizeTexts)
{
    struct Case {
        const char* why;
        const wchar_t* type;
        CVarDims dims;
        bool isString, array;
        const wchar_t* text;
    } cases[] = {
        {"a string of length 20", L"STRING", CVarDims(21), true, true, L"20"},
        {"an array of 3 by 4", L"INT", CVarDims(3, 4), false, true, L"3, 4"},
        {"an array of 2 by 3 by 4", L"INT", CVarDims(2, 3, 4), false, true, L"2, 3, 4"},
        {"ten elements", L"INT", CVarDims(10), false, true, L"10"},
        {"a scalar", L"INT", CVarDims(1), false, false, L""},
    };
    for (const Case& c : cases) {
        CPlcVar v(L"V", c.type);
        v.SetDims(c.dims);
        if (c.isString)
            v.GetDims().SetString(true);
        const VarSize state = VarSize::Of(v);
        EXPECT_EQ(state.isString, c.isString) << c.why;
        EXPECT_EQ(state.array, c.array) << c.why;
        EXPECT_EQ(state.text, c.text) << c.why;
    }
    CPlcVar v(L"V", L"INT");
    // A text that holds no numbers must be refused, and the same state with a good text must then
    // work, so the refusal leaves nothing behind in it.
    VarSize state{false, true, L"x, y"};
    EXPECT_FALSE(state.ApplyTo(v)) << "an illegal size is refused";
    state.text = L"5";
    EXPECT_TRUE(state.ApplyTo(v));
    EXPECT_EQ(v.GetNumElems(), 5);
}

// For the init value the result 0 means accepted. A refused text leaves the stored one alone,
// while an empty text is legal and clears it.
TEST(VarDialogs, InitValuesAndGroups)
{
    CPlcVar v(L"V", L"INT");
    std::wstring error;
    EXPECT_EQ(ApplyInitValue(v, L"7", error), 0);
    EXPECT_EQ(v.GetInit().GetInitString(), L"7");
    EXPECT_NE(ApplyInitValue(v, L"7 +* (", error), 0);
    EXPECT_EQ(v.GetInit().GetInitString(), L"7") << "a refused text keeps the former value";
    EXPECT_EQ(ApplyInitValue(v, L"", error), 0);
    EXPECT_EQ(v.GetInit().GetInitString(), L"");

    // The entry with the empty name stands for no group and is not offered: the first name is
    // Motors, and the list counts as empty once the named groups are gone. New numbers follow the
    // largest value, so Valves gets 5 after 4 and not the next position, 2.
    CEnum groups;
    groups.Add(0, L"");
    groups.Add(4, L"Motors");
    CVarGroups dialog(groups);
    EXPECT_FALSE(dialog.Add(L"Motors", error));
    EXPECT_EQ(error, L"Variables group already exist");
    EXPECT_TRUE(dialog.Add(L"Valves", error));
    EXPECT_EQ(dialog.Groups().GetVal(dialog.Groups().FindString(L"Valves")), 5) << "one above the largest value";
    EXPECT_EQ(dialog.FirstName(), L"Motors") << "the edit shows the first group";
    EXPECT_TRUE(dialog.Remove(L"Motors"));
    EXPECT_EQ(dialog.FirstName(), L"Valves") << "after a removal, the first remaining one";
    EXPECT_TRUE(dialog.Remove(L"Valves"));
    EXPECT_FALSE(dialog.Remove(L"Valves")) << "a name no longer listed";
    EXPECT_TRUE(dialog.Names().empty());
    EXPECT_EQ(dialog.FirstName(), L"") << "removing the last group clears the edit";
}

} // namespace
} // namespace skevora::test
