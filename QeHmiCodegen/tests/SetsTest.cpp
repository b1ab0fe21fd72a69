// Sets in the generated code: the checks of sets and of their references (one message each), the counts,
// offsets and scroll pages of a page, the item a reference stands for on a scroll page (nothing past the
// last one), parameter items as addresses, and the four questions on constant attributes.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTranslator/PlcObjList.h"

using namespace gentest;

namespace {

// Project variables v0 .. v9 and the array V of 20 elements; the drive's devices; no sets yet.
struct SetProject : Project {
    CPageSetManager sets;
    // The names v0 to v9 match the order of set S below, so an expected item v7 also shows that
    // index 7 was reached.
    CPlcObjList vars{false, L"project"};
    DriveDevices drive;
    CDeviceContainer& devices = drive.devices;
    SetProject()
    {
        for (int i = 0; i < 10; ++i)
            vars.AddTail(new CPlcVar(L"v" + std::to_wstring(i), L"INT"));
        auto* array = new CPlcVar(L"V", L"INT");
        // Twenty elements put the limit inside the tests: ten entries from offset 10 end exactly
        // at 20 and pass, while ten from offset 15 would need 25.
        array->SetDims(CVarDims(20));
        vars.AddTail(array);
        Gen().AssignPlcVars(&vars);
        // The generator gets the address while the manager is still empty. Each test adds its sets
        // afterwards, and the generator sees them through this pointer.
        Gen().AssignSets(&sets);
        Gen().SetParametersManager(&devices);
    }
    // A nonzero arrayEntries makes an array set: its single element names an array, and item n is
    // that array's element offset + n. With 0 the set is a plain list of its elements.
    CPageSet* Set(const std::wstring& name, const std::wstring& type, std::vector<std::wstring> elements,
                  int arrayEntries = 0, int offset = 0)
    {
        CPageSet* set = sets.AddSet(name, type, arrayEntries, offset, false);
        for (const std::wstring& element : elements)
            set->AddElem(element, -1);
        return set;
    }
    // The name comes from the number of edits already on the page, so the first is E0 and the next
    // E1. The expected messages below quote these names, so a changed order of Edit calls changes
    // them.
    void Edit(CPageCodeWnd* page, const std::wstring& variable)
    {
        Control<CPageCodeEdit>(page, L"E" + std::to_wstring(page->m_editList.GetCount()))->m_variable = variable;
    }
};

} // namespace

TEST(Sets, CountsOffsetsScrollPagesAndItems)
{
    SetProject p;
    p.Set(L"S", L"VARIANT", {L"v0", L"v1", L"v2", L"v3", L"v4", L"v5", L"v6", L"v7", L"v8", L"v9"});
    // Ten items of V starting at 5, so item 1 is V[6].
    p.Set(L"A", L"VARIANT", {L"V"}, 10, 5);
    // The middle element cannot be resolved. Its neighbours are read first without an error, and
    // it is asked for separately at the end.
    p.Set(L"P", L"VARIANT", {L"@0.1.2:INT", L"@Drive.Nope", L"@Drive.Speed"});
    CPageCodeWnd* page = p.Page(L"Main");
    p.Edit(page, L"#S(3)");
    p.Edit(page, L"#S(4)");
    CPlcCodeGenerator& g = p.Gen();

    std::map<std::wstring, int> counts, offsets;
    g.GetSetOccurrences(page, counts);
    g.GetSetOffset(page, offsets);
    // The count is the number of references to the set on the page, here #S(3) and #S(4). The
    // offset is the lowest index among them, 3.
    EXPECT_EQ(counts, (std::map<std::wstring, int>{{L"S", 2}}));
    EXPECT_EQ(offsets, (std::map<std::wstring, int>{{L"S", 3}}));
    // Integer division: seven elements remain from index 3, two are shown at a time, and 7 / 2
    // gives 3. A page without set references answers -1 instead of 0.
    EXPECT_EQ(g.GetNumPagesOfSet(page), 3) << "(10 - 3) / 2";
    EXPECT_TRUE(g.PageUsesSet(page));
    CPageCodeWnd* empty = p.Page(L"Empty");
    EXPECT_EQ(g.GetNumPagesOfSet(empty), -1);
    EXPECT_FALSE(g.PageUsesSet(empty));
    CPageCodeWnd* unknownFirst = p.Page(L"Unknown");
    p.Edit(unknownFirst, L"#Nope(0)");
    // This valid reference comes second on purpose: a count that merely skipped the unknown name
    // would still find S and answer true.
    p.Edit(unknownFirst, L"#S(0)");
    EXPECT_FALSE(g.PageUsesSet(unknownFirst)) << "a reference to an unknown set ends the count";

    // The expected index is the reference's own number plus pageNumber times the map's value for
    // that set. For #S(4) with 3 in the map, page 1 gives 4 + 3 = 7 and page 2 gives 4 + 6 = 10,
    // one past v9. For #A(1) with 4, page 3 gives 1 + 12 = 13. The index is reported even when it
    // lies past the end and no element is returned.
    struct Row {
        const wchar_t* reference;
        std::map<std::wstring, int> offsets;
        int pageNumber;
        const wchar_t* item; // empty: no element
        int index;
        bool parameter;
    } rows[] = {
        {L"#S(4)", {{L"S", 3}}, 1, L"v7", 7, false},
        {L"#S(4)", {{L"S", 3}}, 2, L"", 10, false}, // past the last element
        {L"#S(0)", {}, 5, L"v0", 0, false},         // a set missing from the map counts as offset 0
        {L"#A(1)", {{L"A", 0}}, 2, L"V[6]", 1, false},
        {L"#A(1)", {{L"A", 4}}, 3, L"", 13, false}, // past the array's ten items
        {L"#P(0)", {}, 0, L"16#00000102", 0, true},
        {L"#P(2)", {}, 0, L"16#03000500", 2, true},
        {L"#Nope(0)", {}, 0, L"", -7, false},
        {L"plain", {}, 0, L"", -7, false},
    };
    for (const Row& row : rows) {
        // -7 is a value no lookup computes, so rows that expect it show that index stays unwritten
        // for an unknown set or for text that is no reference.
        int index = -7;
        CPageSetElem* element = g.GetSetElementFromName(row.reference, &row.offsets, row.pageNumber, index);
        EXPECT_EQ(index, row.index) << Narrow(row.reference) << " page " << row.pageNumber;
        EXPECT_EQ(element != nullptr, *row.item != 0) << Narrow(row.reference) << " page " << row.pageNumber;
        // Starting from the opposite of the expected answer catches a call that leaves the flag
        // alone. The flag is compared only for rows that have an item.
        bool parameter = !row.parameter;
        EXPECT_EQ(g.GetVariableParameterFromSet(row.reference, &row.offsets, row.pageNumber, parameter), row.item)
            << Narrow(row.reference);
        if (*row.item) {
            EXPECT_EQ(parameter, row.parameter) << Narrow(row.reference);
        }
    }
    // Checked before the unresolvable parameter is asked for, because errors accumulate: items
    // past the end, unknown sets and plain text must all have stayed silent.
    EXPECT_TRUE(p.Errors().empty());
    bool parameter = false;
    // A null map is accepted. The item exists but has no address, so the text is empty, the flag
    // still says parameter, and one error is recorded.
    EXPECT_EQ(g.GetVariableParameterFromSet(L"#P(1)", nullptr, 0, parameter), L"");
    EXPECT_TRUE(parameter);
    EXPECT_EQ(p.Errors(), std::vector<std::string>{"V2350 @Drive.Nope"});
}

TEST(Sets, ValidationMessages)
{
    // Each build function fills a fresh project and its page Main. The message is compared as a
    // whole, so a case also proves that no second complaint is added.
    struct Case {
        const char* what;
        std::function<void(SetProject&, CPageCodeWnd*)> build;
        std::wstring message; // empty: valid
    };
    const std::vector<Case> cases = {
        {"array set of two elements",
         [](SetProject& p, CPageCodeWnd*) {
             // Neither x nor y is a project variable, yet only the element count is reported: that
             // check comes before the lookup of names.
             p.Set(L"A", L"VARIANT", {L"x", L"y"}, 3);
         },
         L"A set has more than one element\n"},
        {"set without elements", [](SetProject& p, CPageCodeWnd*) { p.Set(L"E", L"VARIANT", {}); },
         L"E set has no elements\n"},
        {"strings set of any names",
         [](SetProject& p, CPageCodeWnd*) {
             // Elements of a STRINGS set are texts, so neither the unknown name nor the one that
             // looks like a parameter is looked up.
             p.Set(L"T", L"STRINGS", {L"?", L"@x.y"});
         },
         L""},
        {"unresolved parameter", [](SetProject& p, CPageCodeWnd*) { p.Set(L"P", L"VARIANT", {L"@Drive.Nope"}); },
         L"Invalid parameter @Drive.Nope of set P\n"},
        {"unknown variable",
         [](SetProject& p, CPageCodeWnd*) {
             // v1 resolves, so the message has to name the second element.
             p.Set(L"S", L"VARIANT", {L"v1", L"nope"});
         },
         L"Variable nope of set S not found\n"},
        {"array too short", [](SetProject& p, CPageCodeWnd*) { p.Set(L"A", L"VARIANT", {L"V"}, 10, 15); },
         L"Variable V of set A does not have 25 elements\n"},
        {"array that fits", [](SetProject& p, CPageCodeWnd*) { p.Set(L"A", L"VARIANT", {L"V"}, 10, 10); }, L""},
        {"edits on 0 and 2",
         [](SetProject& p, CPageCodeWnd* page) {
             // The indices used by one kind of control must run from 0 without a gap. Here 1 is
             // missing, and the blame falls on E1, the control that uses the index after the gap.
             p.Set(L"S", L"VARIANT", {L"v0", L"v1", L"v2"});
             p.Edit(page, L"#S(0)");
             p.Edit(page, L"#S(2)");
         },
         L"Error declaring sets in page Main: E1 uses #S(2) without #S(1) in a control of its kind\n"},
        {"static texts on 1 without 0 (edits on 0 do not count)",
         [](SetProject& p, CPageCodeWnd* page) {
             p.Set(L"Texts", L"STRINGS", {L"IDS_A", L"IDS_B"});
             // This edit uses index 0, but indices are collected per kind of control, so it does
             // not fill the gap of the static text on index 1.
             p.Edit(page, L"#Texts(0)");
             p.Control<CPageCodeString>(page, L"Field2")->m_text = L"#Texts(1)";
         },
         L"Error declaring sets in page Main: Field2 uses #Texts(1) without #Texts(0) in a control of its kind\n"},
        {"two edits on one index",
         [](SetProject& p, CPageCodeWnd* page) {
             p.Set(L"S", L"VARIANT", {L"v0", L"v1"});
             // The edits become E0, E1 and E2. The message names both the repeating control, E2,
             // and the earlier user of the index, E1.
             p.Edit(page, L"#S(0)");
             p.Edit(page, L"#S(1)");
             p.Edit(page, L"#S(1)");
         },
         L"Error declaring sets in page Main: E2 uses #S(1) again (after E1)\n"},
        {"edits on 1 and 0, a progress bar on 0",
         [](SetProject& p, CPageCodeWnd* page) {
             p.Set(L"S", L"VARIANT", {L"v0", L"v1", L"v2"});
             // The order of the controls is free as long as the indices are complete. The progress
             // bar may reuse index 0 because it is another kind of control.
             p.Edit(page, L"#S(1)");
             p.Edit(page, L"#S(0)");
             p.Control<CPageCodeProgress>(page, L"Bar")->m_variable = L"#S(0)";
         },
         L""},
        {"a reference past the set",
         [](SetProject& p, CPageCodeWnd* page) {
             // With a single element only index 0 exists, so #S(1) is reported as no item rather
             // than as a gap.
             p.Set(L"S", L"VARIANT", {L"v0"});
             p.Control<CPageCodeCheckBox>(page, L"Box")->m_variable = L"#S(1)";
         },
         L"Error declaring sets in page Main: Box refers to #S(1), which is no item of a set\n"},
    };
    for (const Case& c : cases) {
        // A new project for each case keeps sets from piling up and lets the edit names start
        // again at E0.
        SetProject p;
        CPageCodeWnd* page = p.Page(L"Main");
        c.build(p, page);
        std::wstring message;
        EXPECT_EQ(p.Gen().ValidateSets(message), c.message.empty()) << c.what;
        EXPECT_EQ(Narrow(message), Narrow(c.message)) << c.what;
    }
    // A valid project records the sets its pages use.
    SetProject p;
    p.Set(L"Used", L"VARIANT", {L"v0"});
    p.Set(L"Idle", L"VARIANT", {L"v1"});
    // The reference is in lower case, while the set is called Used: set names are matched without
    // regard to case.
    p.Control<CPageCodeString>(p.Page(L"Main"), L"Label")->m_text = L"#used(0)";
    // Recorded before the validation, to show that ValidateSets starts its record afresh and an
    // earlier entry no longer counts as used.
    p.Gen().AddProjectSetUse(L"Stale");
    std::wstring message;
    ASSERT_TRUE(p.Gen().ValidateSets(message));
    EXPECT_TRUE(p.Gen().IsUsedSet(L"Used"));
    EXPECT_FALSE(p.Gen().IsUsedSet(L"Idle"));
    EXPECT_FALSE(p.Gen().IsUsedSet(L"Stale"));
}

TEST(Sets, IndexUsesAreCheckedAndEmptied)
{
    SetProject p;
    p.Set(L"S", L"VARIANT", {L"v0", L"v1", L"v2"});
    // The indices of a set pass when they are 0 to n - 1, each once, in any order. {0, 2} has a
    // gap, {0, 0} a duplicate and {1} no start, while an empty list has nothing to violate.
    struct Row {
        std::vector<int> indices;
        bool ok;
    } rows[] = {{{1, 0, 2}, true}, {{0, 2}, false}, {{0, 0}, false}, {{1}, false}, {{}, true}};
    for (const Row& row : rows) {
        // T sorts after S in the map and is valid by its indices, so the result depends on S
        // alone. The map must come back empty even when S is refused, with T not left behind.
        std::map<std::wstring, std::vector<int>> uses{{L"T", {0}}, {L"S", row.indices}};
        EXPECT_EQ(p.Gen().VerifyAndClearSetIndexUses(uses), row.ok) << row.indices.size();
        EXPECT_TRUE(uses.empty());
    }
    std::map<std::wstring, std::vector<int>> uses;
    // Only the first two count. #s(0) is filed under the set's own spelling S, and an unknown set,
    // an index past the three elements and a name without # add nothing. The indices keep the
    // order of the references, hence {2, 0}.
    for (const wchar_t* reference : {L"#S(2)", L"#s(0)", L"#Nope(0)", L"#S(7)", L"S"})
        p.Gen().AddSetUse(reference, uses);
    EXPECT_EQ(uses, (std::map<std::wstring, std::vector<int>>{{L"S", {2, 0}}}));
}

TEST(Sets, ConstantAttributes)
{
    SetProject p;
    std::vector<CStringTablePair> first{{L"Hello", L"Hallo"}, {L"Bye", L"Tschuess"}};
    std::vector<std::vector<CStringTablePair>> strings{first};
    p.Gen().AssignResStrings(&strings);
    // Pointers into the manager last until it changes: the sets are made first.
    p.Set(L"Flags", L"VARIANT", {L"v0", L"v1"});
    p.Set(L"Vars", L"VARIANT", {L"v0", L"v1"});
    p.Set(L"Params", L"VARIANT", {L"@Drive.Speed"});
    // The same parameter twice still counts as constant, unlike the plain variables v0 and v1 of
    // Flags.
    p.Set(L"Two", L"VARIANT", {L"@Drive.Speed", L"@Drive.Speed"});
    p.Set(L"Texts", L"STRINGS", {L"Hello", L"Bye"});
    // One text outside the resource strings is enough to turn the resource answer to false.
    p.Set(L"Mixed", L"RESOURCES", {L"Hello", L"Other"});
    // Without elements the visibility and resource questions hold trivially, while the selectable
    // and variable ones are still answered with false.
    p.Set(L"None", L"STRINGS", {});
    CPageSet* vars = p.sets.GetSet(L"Vars");
    // Vars differs from Flags only by this call and the next, and both answers turn to false. A
    // variable name does it for visibility; for selectability the explicit text "true" on one
    // element is enough.
    vars->GetElement(1)->SetVisible(L"bShow");
    vars->GetElement(0)->SetSelectable(L"true");
    const CPageSet *flags = p.sets.GetSet(L"Flags"), *params = p.sets.GetSet(L"Params"), *two = p.sets.GetSet(L"Two"),
                   *texts = p.sets.GetSet(L"Texts"), *mixed = p.sets.GetSet(L"Mixed"), *none = p.sets.GetSet(L"None");
    struct Row {
        const char* what;
        const CPageSet* set;
        bool visible, selectable, variables, resources;
    } rows[] = {
        {"constant flags", flags, true, true, false, false},
        {"variable flags", vars, false, false, false, false},
        {"one parameter", params, true, true, true, false},
        {"two parameters of a list, no index suffix", two, true, true, true, false},
        {"resource strings", texts, true, false, false, true},
        {"a text that is no resource", mixed, true, false, false, false},
        {"no elements", none, true, false, false, true},
        {"no set", nullptr, false, false, false, false},
    };
    // All four questions are put to every set, including the null one, which must be accepted and
    // answered with false each time.
    for (const Row& row : rows) {
        EXPECT_EQ(p.Gen().SetHasAllVisVarConstant(row.set), row.visible) << row.what;
        EXPECT_EQ(p.Gen().SetHasAllSelVarConstant(row.set), row.selectable) << row.what;
        EXPECT_EQ(p.Gen().SetHasAllVarConstant(row.set), row.variables) << row.what;
        EXPECT_EQ(p.Gen().SetHasOnlyResourceStrings(row.set), row.resources) << row.what;
    }
}
