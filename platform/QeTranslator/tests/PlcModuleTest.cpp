/*
 * Exercises the containers that hold a PLC project's objects: global variables with their groups,
 * modules with their lists by kind, symbol lookup across modules, and tasks of a resource, along
 * with a cleaner for library XML. A thread running through the tests is ownership: an add that
 * succeeds hands the object over, while a refused one leaves it with the caller, who deletes it or
 * keeps it on the stack. Global variables are reachable both from the project's list and from
 * their group, and the tests check that the two views agree after adding, moving, renaming and
 * removing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>

#include <pugixml.hpp>

#include "QeTranslator/LibGeneratorUtils.h"
#include "QeTranslator/NameHash.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcModuleSymbols.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcStruct.h"
#include "TestSupport.h"

TEST(PlcGlobalVars, GroupsAcceptRefuseAndListClashes)
{
    CPlcGlobalVars globals;
    auto* inputs = new CPlcVarGroup(L"Inputs");
    inputs->AddVar(new CPlcVar(L"start", L"BOOL"));
    inputs->AddVar(new CPlcVar(L"stop", L"BOOL"));
    // Accepting the group brings its variables into the project's list too, which is why FindVar
    // sees stop without a separate add.
    ASSERT_EQ(globals.AddGroup(inputs), CPlcGlobalVars::GroupAccepted);
    EXPECT_EQ(globals.FindVar(L"stop")->GetGroupName(), L"Inputs");
    EXPECT_EQ(globals.FindVar(L"stop")->GetOwner(), nullptr);

    // This group can live on the stack because the list refuses it and so does not take it over.
    // It has no variables, so the name alone causes the refusal.
    CPlcVarGroup sameName(L"Inputs");
    EXPECT_EQ(globals.AddGroup(&sameName), CPlcGlobalVars::GroupNameExists);

    CPlcVarGroup clashing(L"Outputs");
    clashing.AddVar(new CPlcVar(L"lamp", L"BOOL"));
    clashing.AddVar(new CPlcVar(L"stop", L"BOOL"));
    EXPECT_EQ(globals.AddGroup(&clashing), CPlcGlobalVars::GroupVarsClash);
    // The group keeps the list of its variables that caused the refusal: stop, but not lamp, which
    // was free.
    ASSERT_EQ(clashing.GetClashingVars().GetCount(), 1u);
    EXPECT_EQ(clashing.GetClashingVars()[0]->GetName(), L"stop");
    EXPECT_EQ(globals.FindVar(L"lamp"), nullptr); // refused groups add nothing

    // Once in the list, a group refuses names any group holds.
    auto* dup = new CPlcVar(L"start");
    EXPECT_FALSE(inputs->AddVar(dup));
    delete dup;

    // From here two groups may both be called Inputs, so the test tells them apart by pointer.
    // Variable names still have to be unique over the groups.
    globals.SetAllowDuplicateGroups(true);
    auto* second = new CPlcVarGroup(L"Inputs");
    second->AddVar(new CPlcVar(L"reset", L"BOOL"));
    EXPECT_EQ(globals.AddGroup(second), CPlcGlobalVars::GroupAccepted);
    EXPECT_EQ(globals.GetGroupCount(), 2u);

    CPlcVar* start = globals.FindVar(L"start");
    // Moving keeps the same object, so pointers to it stay good and the project's list still finds
    // it.
    EXPECT_TRUE(CPlcVarGroup::ChangeGroup(inputs, start, second));
    EXPECT_EQ(second->FindEl(L"start"), start);
    EXPECT_EQ(inputs->FindEl(L"start"), nullptr);
    EXPECT_EQ(globals.FindVar(L"start"), start);
    EXPECT_FALSE(CPlcVarGroup::ChangeGroup(inputs, start, second)); // no longer in the old group

    // Removing a group takes its variables out of the project's list as well. The second group
    // held reset and the moved start, which leaves stop as the one variable.
    EXPECT_TRUE(globals.RemoveGroup(second));
    EXPECT_EQ(globals.FindVar(L"start"), nullptr);
    EXPECT_EQ(globals.GetCount(), 1u);

    // The copy holds new variable objects in a group structure of its own, so the two lists share
    // no variable.
    CPlcGlobalVars copy(globals);
    EXPECT_NE(copy.FindVar(L"stop"), globals.FindVar(L"stop"));
    EXPECT_EQ(copy.GetGroupCount(), 1u);
}

namespace {
// Two groups added to a project's list: the first (of the name given) with the variables v0 .. v<count - 1>, and
// "Other", empty.
std::pair<CPlcVarGroup*, CPlcVarGroup*> AddTwoGroups(CPlcGlobalVars& globals, const wchar_t* first, int count)
{
    // The group joins the list while still empty, so each later AddVar is checked against the
    // names of the whole project and not just the group's own.
    auto* group = new CPlcVarGroup(first);
    EXPECT_EQ(globals.AddGroup(group), CPlcGlobalVars::GroupAccepted);
    auto* other = new CPlcVarGroup(L"Other");
    EXPECT_EQ(globals.AddGroup(other), CPlcGlobalVars::GroupAccepted);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(group->AddVar(new CPlcVar(L"v" + std::to_wstring(i), L"INT")));
    return {group, other};
}
} // namespace

// A large group in a project's list (more names than a list scans without an index), its variables renamed
// after being added: the group refuses exactly the names the project's globals hold.
TEST(PlcGlobalVars, ALargeGroupInTheListRefusesTheNamesItsVariablesHoldNow)
{
    CPlcGlobalVars globals;
    auto [group, other] = AddTwoGroups(globals, L"Many", 60);
    ASSERT_TRUE(other->AddVar(new CPlcVar(L"w", L"INT")));
    for (const wchar_t* taken : {L"v0", L"v37", L"v59", L"w"}) {
        // A stack variable will do, since both groups must refuse it: the group that holds the
        // name and the one that doesn't.
        CPlcVar again(taken, L"INT");
        EXPECT_FALSE(group->AddVar(&again)) << taken;
        EXPECT_FALSE(other->AddVar(&again)) << taken;
    }
    // The rename goes straight to the variable, without a call to the group or the list. Lookups
    // must therefore compare current names; an index that kept the old one would still refuse v37
    // and let renamed in twice.
    group->FindEl(L"v37")->SetName(L"renamed");
    CPlcVar renamed(L"renamed", L"INT");
    EXPECT_FALSE(other->AddVar(&renamed));
    EXPECT_FALSE(group->AddVar(&renamed));
    EXPECT_TRUE(group->AddVar(new CPlcVar(L"v37", L"INT"))); // the old name is free again
    // The group has its first 60 variables, one of them renamed, plus the new v37. The project's
    // list adds w from the other group, which makes 62.
    EXPECT_EQ(group->GetCount(), 61u);
    EXPECT_EQ(globals.GetCount(), 62u);
    EXPECT_EQ(group->FindEl(L"v37"), globals.FindVar(L"v37"));
}

TEST(PlcVarGroup, IecGroupNames)
{
    // A valid name comes back unchanged. Otherwise each character not allowed becomes one
    // underscore, so the space and bracket in "My inputs (old)" give two in a row; a leading digit
    // gets an underscore before it, and a reserved word one after it. An empty name stays empty.
    EXPECT_EQ(CPlcVarGroup::GetIECGroupName(L"Inputs_1"), L"Inputs_1");
    EXPECT_EQ(CPlcVarGroup::GetIECGroupName(L"My inputs (old)"), L"My_inputs__old_");
    EXPECT_EQ(CPlcVarGroup::GetIECGroupName(L"3 phase"), L"_3_phase");
    EXPECT_EQ(CPlcVarGroup::GetIECGroupName(L"VAR"), L"VAR_");
    EXPECT_EQ(CPlcVarGroup::GetIECGroupName(L""), L"");
    // The exact result is left open here; what matters is that a name without one usable character
    // still becomes a valid identifier.
    EXPECT_TRUE(CPlcObject::CheckName(CPlcVarGroup::GetIECGroupName(L"--")));
}

TEST(PlcModule, ObjectsByKindTasksAndMerge)
{
    CPlcModule main(L"MAIN");
    EXPECT_TRUE(main.AddObject(new CPlcProgram(L"Main")));
    EXPECT_TRUE(main.AddObject(new CPlcFunctionBlock(L"Motor")));
    auto* dup = new CPlcProgram(L"Main");
    EXPECT_FALSE(main.AddObject(dup));
    delete dup;
    auto* g = new CPlcVar(L"gCount", L"DINT");
    // No group called Counters exists yet. Adding the variable to the module creates it, and the
    // variable lands there and not in a module list of its own.
    g->SetGroupName(L"Counters");
    EXPECT_TRUE(main.AddObject(g));
    EXPECT_EQ(main.GetGlobalVars().GetGroup(L"Counters")->FindEl(L"gCount"), g);
    EXPECT_EQ(main.FindObject(L"Motor"), main.GetFunctionBlocks()[0]);
    EXPECT_EQ(main.FindObject(L"Motor", PLCOBJ_PROGRAM), nullptr);
    EXPECT_EQ(main.FindObject(L"gCount", PLCOBJ_VAR), g);

    main.GetTasks().AddTail(new CPlcTask(L"Fast", 1));
    EXPECT_TRUE(main.AddProgramToTask(L"Main", L"Fast"));
    // Tasks hold program names, not pointers: the module has no program Other, yet the name is
    // accepted. Refused are a name the task already has and a task that doesn't exist.
    EXPECT_TRUE(main.AddProgramToTask(L"Other", L"Fast"));
    EXPECT_FALSE(main.AddProgramToTask(L"Main", L"Fast"));
    EXPECT_FALSE(main.AddProgramToTask(L"Main", L"Slow"));
    EXPECT_TRUE(main.IsProgramAssociated(L"Main"));
    // With true the program moves one place towards the front, so the order Main, Other becomes
    // Other, Main.
    CPlcTask* moved = main.MoveTaskProgram(L"Other", L"Fast", true);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetPrograms().front(), L"Other");
    main.RenameProgramInTasks(L"Main", L"Main2");
    CPlcTask* from = nullptr;
    EXPECT_TRUE(main.RemoveProgramFromTask(L"Main2", L"Fast", &from));
    EXPECT_EQ(from, main.FindTask(L"Fast"));
    EXPECT_FALSE(main.IsProgramAssociated(L"Main2"));

    CPlcModule lib(L"LIB");
    lib.AddObject(new CPlcFunction(L"Add3"));
    lib.AddObject(new CPlcProgram(L"Main")); // taken here already: stays behind
    auto* lv = new CPlcVar(L"libVar", L"INT");
    lv->SetGroupName(L"Counters");
    lib.AddObject(lv);
    // The count is of objects moved: Add3 and libVar. Moved objects leave the source module, and
    // libVar joins the Counters group already here, while the clashing Main remains in lib.
    EXPECT_EQ(main.Merge(lib), 2u);
    EXPECT_NE(main.FindObject(L"Add3"), nullptr);
    EXPECT_EQ(main.GetGlobalVars().GetGroup(L"Counters")->GetCount(), 2u);
    EXPECT_EQ(lib.GetPrograms().GetCount(), 1u);
    EXPECT_EQ(lib.GetGlobalVars().GetCount(), 0u);

    // The flag reaches objects that came in by the merge and global variables as well as the
    // module's own POUs.
    main.SetAllReadOnly(true);
    EXPECT_TRUE(main.FindObject(L"Add3")->IsReadOnly());
    EXPECT_TRUE(g->IsReadOnly());
}

// FindObject asks the lists of the kinds in the mask, lowest kind bit first (kinds past the variable groups are
// no lists); AddObject refuses a name its list holds, small or indexed, and leaves the object to the caller.
TEST(PlcModule, FindObjectAsksTheKindsInOrderAndAddObjectRefusesTakenNames)
{
    CPlcModule m(L"M");
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(m.AddObject(new CPlcProgram(L"P" + std::to_wstring(i))));
        ASSERT_TRUE(m.AddObject(new CPlcFunction(L"F" + std::to_wstring(i))));
    }
    // AddObject looks for clashes in the list of the object's own kind, so a block may share a
    // program's name. That gives FindObject two candidates for P7, and the mask decides between
    // them.
    auto* block = new CPlcFunctionBlock(L"P7"); // a program's name in another kind's list
    ASSERT_TRUE(m.AddObject(block));
    CPlcObject* program7 = m.GetPrograms()[7];
    CPlcObject* function39 = m.GetFunctions()[39];
    struct Row {
        const char* why;
        const wchar_t* name;
        std::uint32_t mask;
        CPlcObject* expected;
    };
    // In the row for kinds that are no lists, 2 * PLCOBJ_VARGROUP - 1 covers the group bit and all
    // bits below it, so its complement leaves just the higher bits and nothing is searched.
    const Row rows[] = {
        {"programs come before function blocks", L"P7", PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK, program7},
        {"only the kind asked for", L"P7", PLCOBJ_FUNCTIONBLOCK, block},
        {"every kind", L"F39", 0xFFFFFFFFu, function39},
        {"a kind without the name", L"F39", PLCOBJ_PROGRAM | PLCOBJ_MACRO, nullptr},
        {"no kind", L"P7", 0, nullptr},
        {"kinds that are no lists", L"P7", ~std::uint32_t(2 * PLCOBJ_VARGROUP - 1), nullptr},
        {"a name nobody has", L"P40", 0xFFFFFFFFu, nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(m.FindObject(r.name, r.mask), r.expected) << r.why;
    // P39 is refused by a list of 40 programs and P7 by a list holding a single block, which
    // covers both the indexed and the scanned check.
    for (CPlcObject* taken : std::initializer_list<CPlcObject*>{new CPlcProgram(L"P39"), new CPlcFunctionBlock(L"P7")}) {
        EXPECT_FALSE(m.AddObject(taken)) << std::string(taken->GetName().begin(), taken->GetName().end());
        delete taken;
    }
    EXPECT_EQ(m.GetPrograms().GetCount(), 40u);
    EXPECT_EQ(m.GetFunctionBlocks().GetCount(), 1u);
    // The tail is still the first P39, so the refused object left no trace in the list or its
    // index.
    EXPECT_EQ(m.FindObject(L"P39", PLCOBJ_PROGRAM), m.GetPrograms().GetTail());
}

TEST(PlcModule, CodeBuffersAfterGeneration)
{
    CPlcModule m(L"Build");
    EXPECT_EQ(m.GetMainCodeBuffer(false), nullptr);
    CPlcCodeBuffer code;
    code.bytes = {1, 2, 3};
    code.relocTableOffset = 2;
    // The flag selects one of two separate main buffers: filling the one for false leaves the one
    // for true unset, and an unset buffer reads as null.
    m.SetMainCodeBuffer(false, code);
    ASSERT_NE(m.GetMainCodeBuffer(false), nullptr);
    EXPECT_EQ(m.GetMainCodeBuffer(false)->GetSize(), 3u);
    EXPECT_EQ(m.GetMainCodeBuffer(true), nullptr);
    CPlcCodeBuffer aux;
    aux.loadAddress = 0x1000;
    m.AddAuxiliaryCodeBuffer(aux);
    EXPECT_EQ(m.GetNumAuxiliaryCodeBuffers(), 1u);
    EXPECT_EQ(m.GetAuxiliaryCodeBuffer(0, false)->loadAddress, 0x1000u);
    // An index past the last auxiliary buffer gives null, so callers can test the pointer instead
    // of checking the count first.
    EXPECT_EQ(m.GetAuxiliaryCodeBuffer(1, false), nullptr);
    m.SetRealloc(true, false);
    // Both start as the opposite of the value expected, so the getter has to write each of them
    // for the checks to hold.
    bool c = false, d = true;
    m.GetRealloc(c, d);
    EXPECT_TRUE(c);
    EXPECT_FALSE(d);
}

TEST(PlcModuleSymbols, GlobalSearchAndMemberPaths)
{
    CaseRuleGuard insensitive(false);
    CPlcModule main(L"MAIN"), lib(L"LIB");
    auto* point = new CPlcStruct(L"Point");
    point->AddMember(new CPlcVar(L"x", L"REAL"));
    lib.AddObject(point);
    auto* motor = new CPlcFunctionBlock(L"Motor");
    motor->AddVariable(new CPlcVar(L"pos", L"Point"), PLCVARLIST_LOCAL);
    main.AddObject(motor);
    auto* prg = new CPlcProgram(L"Main");
    prg->AddVariable(new CPlcVar(L"m1", L"Motor"), PLCVARLIST_LOCAL);
    prg->SetSourceText(L"");
    main.AddObject(prg);
    auto* table = new CPlcVar(L"table", L"Point");
    table->SetSize(L"10");
    main.AddObject(table);

    CPlcModuleSymbols symbols(&main);
    // Point is defined in lib alone, so the paths below that go through a Point can resolve only
    // once this module is added to the search.
    symbols.Add(&lib);
    EXPECT_EQ(symbols.GlobalSearch(L"m1", prg), prg->FindVariable(L"m1"));
    EXPECT_EQ(symbols.GlobalSearch(L"m1"), nullptr);  // not outside its POU
    EXPECT_EQ(symbols.GlobalSearch(L"POINT"), point); // case rule of the project
    // The path is followed type by type: m1 in the program is a Motor, found in main; its pos is a
    // Point, found in lib; x is a member there. The result is the member object of the structure
    // definition itself, not something made for this path.
    CPlcObject* x = symbols.GetTopBaseObject(L"m1.pos.x", prg);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x, point->FindMember(L"x"));
    // An index selects an element without changing its type, so table[3].x ends at the same
    // member. The unclosed bracket further down gives null, as does an unknown member.
    EXPECT_EQ(symbols.GetTopBaseObject(L"table[3].x"), point->FindMember(L"x"));
    EXPECT_EQ(symbols.GetTopBaseObject(L"m1.nothing", prg), nullptr);
    EXPECT_EQ(symbols.GetTopBaseObject(L"table[3.x"), nullptr);
}

TEST(PlcResource, TasksByNameAndId)
{
    CPlcResource res(L"Target1", L"ARM7");
    EXPECT_TRUE(res.AddTask(new CPlcTask(L"Fast", 1)));
    // The name is new, so the ID alone causes the refusal. The task stays with the test, which
    // deletes it.
    auto* sameId = new CPlcTask(L"Other", 1);
    EXPECT_FALSE(res.AddTask(sameId));
    delete sameId;
    EXPECT_EQ(res.FindTaskByID(1)->GetName(), L"Fast");
    CPlcTask* t = res.FindTask(L"Fast");
    t->SetMinPeriod(1000);
    t->SetMaxPeriod(100000);
    t->SetValidPeriods({1000, 5000});
    EXPECT_TRUE(t->IsPeriodAllowed(5000));
    // 2000 lies between the minimum and maximum but is not in the list of valid periods, which
    // therefore decides. Zero is accepted although it is below the minimum.
    EXPECT_FALSE(t->IsPeriodAllowed(2000));
    EXPECT_TRUE(t->IsPeriodAllowed(0));
}

TEST(LibGeneratorUtils, CleanXmlKeepsNameIdAndChildren)
{
    pugi::xml_document doc;
    doc.load_string(
        R"(<function name="Add3" id="7" libGenStamp="1"><libGenInfo v="2"/><vars><var name="a" libGenMark="x"/></vars></function>)");
    pugi::xml_node fn = doc.child("function");
    // The three removals are the libGenStamp attribute, the libGenInfo element and the libGenMark
    // attribute on the nested var. The cleaning thus goes down into children, and a removed
    // element counts once, whatever attributes it has.
    EXPECT_EQ(CLibGeneratorUtils::CleanXML(fn), 3);
    EXPECT_STREQ(fn.attribute("name").value(), "Add3");
    EXPECT_STREQ(fn.attribute("id").value(), "7");
    EXPECT_FALSE(fn.attribute("libGenStamp"));
    EXPECT_FALSE(fn.child("libGenInfo"));
    EXPECT_STREQ(fn.child("vars").child("var").attribute("name").value(), "a");
}

TEST(PlcGlobalVars, AppendedVariablesGoIntoTheirGroupAndRemovalKeepsThem)
{
    CPlcGlobalVars globals;
    auto* v = new CPlcVar(L"speed", L"INT");
    globals.AddTail(v); // no group name: the default group owns it
    CPlcVarGroup* group = globals.GetGroup(CPlcGlobalVars::DefaultGroupName);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->FindEl(L"speed"), v);
    EXPECT_EQ(globals.FindVar(L"speed"), v);
    // Removing through the group also takes the variable out of the project's list. The caller
    // owns it afterwards, which is why it can still be read and must be deleted here.
    ASSERT_TRUE(group->RemoveVar(v)); // removed, not deleted
    EXPECT_EQ(globals.FindVar(L"speed"), nullptr);
    EXPECT_EQ(v->GetName(), L"speed");
    delete v;

    CPlcObjList source;
    source.AddTail(new CPlcVar(L"a", L"BOOL"));
    // CopyIn adds copies, so the source list keeps its own variable.
    globals.CopyIn(source);
    EXPECT_NE(globals.FindVar(L"a"), source[0]);

    // Upper-casing the list keeps groups and their variables in step.
    CPlcObjList& asList = globals;
    // The call is made through the base list type, where groups are not visible, and must still
    // leave them consistent.
    asList.MakeUpper();
    CPlcVar* a = globals.FindVar(L"A");
    ASSERT_NE(a, nullptr);
    // The group is looked up by the name the variable now carries, so the check holds whether or
    // not upper-casing changed the group's name.
    CPlcVarGroup* upperGroup = globals.GetGroup(a->GetGroupName());
    ASSERT_NE(upperGroup, nullptr);
    EXPECT_EQ(upperGroup->FindEl(L"A"), a);
}

namespace {
// Counts the objects of a test destroyed, whichever thread destroys them.
std::atomic<int> g_destroyed{0};
// Stands in for a real class and inherits its constructors. Marking the destructor override
// compiles only if the base destructor is virtual, so deleting through a base pointer is sure to
// reach the counter. A leak makes the total too low, a double delete too high.
template <class Pou> struct Counted : Pou {
    using Pou::Pou;
    ~Counted() override { ++g_destroyed; }
};

} // namespace

// A large module whose objects were made on several threads is destroyed on several threads when processors are
// idle, others on the destroying one: every POU, its variables and every global variable once; the groups and the
// small lists go with the module.
TEST(PlcModule, ALargeModuleDestroysEachObjectOnce)
{
    for (auto [pous, madeOnThreads] : {std::pair{10, true}, {3000, false}, {3000, true}}) {
        g_destroyed = 0;
        int made = 0;
        {
            // The module lives in an inner block so that its destructor has finished, on whatever
            // threads it used, before the counter is read.
            CPlcModule module(L"M");
            // This only tells the module how its objects were made; the loops below create them on
            // the test's own thread in each run.
            module.SetMadeOnThreads(madeOnThreads);
            for (int p = 0; p < pous; ++p) {
                const std::wstring name = L"P" + std::to_wstring(p);
                // Odd numbers make function blocks, even ones programs. The cast gives both
                // branches of the conditional the common type CPlcProgram*.
                CPlcProgram* pou = p % 2 ? static_cast<CPlcProgram*>(new Counted<CPlcFunctionBlock>(name, TYSRC_ST))
                                         : new Counted<CPlcProgram>(name, TYSRC_ST);
                pou->AddVariable(new Counted<CPlcVar>(L"v", L"INT"), PLCVARLIST_LOCAL);
                ASSERT_TRUE(module.AddObject(pou));
                made += 2;
            }
            for (int g = 0; g < pous; ++g) {
                auto* var = new Counted<CPlcVar>(L"g" + std::to_wstring(g), L"INT");
                // Seven group names are used in turn, so both 10 and 3000 variables give seven
                // groups. Groups are not counted in made: 10 POUs expect 10 * 2 + 10 = 30 objects
                // destroyed.
                var->SetGroupName(L"G" + std::to_wstring(g % 7));
                module.GetGlobalVars().AddVar(var);
                ++made;
            }
            EXPECT_EQ(module.GetGlobalVars().GetGroupCount(), std::size_t(std::min(pous, 7)));
        }
        EXPECT_EQ(g_destroyed.load(), made) << pous << " POUs, made on threads: " << madeOnThreads;
    }
}

// AddObjectUnique with the name's hash answers each row as FindObject and then AddObject do on a module alike,
// whose lists end alike: names taken in the object's own list (indexed or short), in another kind's, outside the
// mask, by a global variable; variables go to the global list.
TEST(PlcModule, AddObjectUniqueAnswersAsFindObjectThenAddObject)
{
    enum class Kind { Program, Function, Block, Struct, Var };
    // The return type is spelled out because the branches return pointers to different classes,
    // from which a lambda can't deduce one type.
    auto make = [](Kind kind, const std::wstring& name) -> CPlcObject* {
        switch (kind) {
        case Kind::Program: return new CPlcProgram(name);
        case Kind::Function: return new CPlcFunction(name);
        case Kind::Block: return new CPlcFunctionBlock(name);
        case Kind::Struct: return new CPlcStruct(name);
        case Kind::Var: return new CPlcVar(name, L"INT");
        }
        return nullptr;
    };
    auto fill = [&make](CPlcModule& m) {
        for (int i = 0; i < 40; ++i) // more than a list scans: indexed
            ASSERT_TRUE(m.AddObject(make(Kind::Program, L"P" + std::to_wstring(i))));
        for (int i = 0; i < 3; ++i) // a short list, scanned
            ASSERT_TRUE(m.AddObject(make(Kind::Function, L"F" + std::to_wstring(i))));
        ASSERT_TRUE(m.AddObject(make(Kind::Struct, L"S")));
        ASSERT_TRUE(m.AddObject(make(Kind::Var, L"g")));
    };
    CPlcModule byFind(L"A"), byUnique(L"B");
    fill(byFind);
    fill(byUnique);
    const std::uint32_t reader = PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS;
    struct Row {
        const char* why;
        Kind kind;
        const wchar_t* name;
        std::uint32_t mask;
        bool taken;
    };
    // The rows run in order on the same two modules, so earlier ones matter: P40 is new once and
    // taken the next time. Where the mask leaves out the kind holding the name, as for P9, the
    // object's own list still decides, and the function is added.
    const Row rows[] = {
        {"its own indexed list holds the name", Kind::Program, L"P7", reader, true},
        {"its own short list holds the name", Kind::Function, L"F2", reader, true},
        {"a new name", Kind::Program, L"P40", reader, false},
        {"the name added just before", Kind::Program, L"P40", reader, true},
        {"a function holds the name", Kind::Program, L"F1", reader, true},
        {"a program holds a structure's name", Kind::Struct, L"P3", reader, true},
        {"its own kind outside the mask: the add refuses", Kind::Program, L"P8", PLCOBJ_MASK_DEFINITIONS, true},
        {"the kind holding it outside the mask", Kind::Function, L"P9", PLCOBJ_FUNCTION, false},
        {"a global's name is no POU's", Kind::Function, L"g", reader, false},
        {"a global variable's name taken", Kind::Var, L"g", 0xFFFFFFFFu, true},
        {"a global variable, new", Kind::Var, L"h", reader, false},
        {"no kind asked", Kind::Block, L"P10", 0, false},
    };
    for (const Row& r : rows) {
        const std::size_t hash = plc::HashName(r.name);
        // The lookups are compared before either add, since the adds change both modules.
        EXPECT_EQ(byUnique.FindObject(r.name, hash, r.mask) != nullptr, byFind.FindObject(r.name, r.mask) != nullptr)
            << r.why;
        CPlcObject* first = make(r.kind, r.name);
        // AddObject runs only if the lookup found nothing, which is the pair of steps
        // AddObjectUnique has to match in one call. Each module needs an object of its own because
        // an accepted one now belongs to it.
        const bool firstTaken = byFind.FindObject(r.name, r.mask) || !byFind.AddObject(first);
        CPlcObject* second = make(r.kind, r.name);
        const bool secondTaken = !byUnique.AddObjectUnique(second, hash, r.mask);
        EXPECT_EQ(firstTaken, r.taken) << r.why;
        EXPECT_EQ(secondTaken, r.taken) << r.why;
        if (firstTaken)
            delete first;
        if (secondTaken)
            delete second;
    }
    // Writes the names in list order with a bar after each list, so an object in the wrong list or
    // at another position makes the strings differ.
    auto names = [](CPlcModule& m) {
        std::wstring all;
        for (CPlcObjList* list : {&m.GetPrograms(), &m.GetFunctions(), &m.GetFunctionBlocks(), &m.GetStructs()}) {
            for (CPlcObject* o : *list)
                all += o->GetName() + L" ";
            all += L"| ";
        }
        for (CPlcObject* v : m.GetGlobalVars())
            all += v->GetName() + L" ";
        return all;
    };
    EXPECT_EQ(names(byUnique), names(byFind));
    EXPECT_EQ(byUnique.GetPrograms().GetTail()->GetName(), L"P40");
}

// A variable MakeGlobal prepared is added by AddGlobal as AddVar adds it: refused when the name is taken in the
// project's list or the group's own, or empty; taken with no owner, the global class and the group's name.
TEST(PlcGlobalVars, AddGlobalTakesAPreparedVariableAsAddVarDoes)
{
    CPlcGlobalVars globals;
    auto [io, other] = AddTwoGroups(globals, L"Io", 40);
    CPlcVarGroup loose(L"Loose"); // in no list: checks its own names
    CPlcProgram pou(L"P");
    auto add = [&pou](CPlcVarGroup& group, const std::wstring& name) {
        auto* var = new CPlcVar(name, L"INT");
        var->SetOwner(&pou);
        // The variable is prepared first, with the name of the group it is meant for; AddGlobal
        // then gets the hash of the variable's own name. The owner set just before shows that
        // preparing and adding leave none behind.
        CPlcVarGroup::MakeGlobal(*var, group.GetName());
        const bool taken = group.AddGlobal(var, plc::HashName(name));
        if (!taken)
            delete var;
        return taken;
    };
    EXPECT_FALSE(add(*other, L"v39")); // another group's
    EXPECT_FALSE(add(*io, L""));
    EXPECT_TRUE(add(*other, L"w"));
    EXPECT_FALSE(add(*io, L"w"));
    // The project already has a w in Other, but a group outside the list does not look there. The
    // second w is refused by the group's own names.
    EXPECT_TRUE(add(loose, L"w"));
    EXPECT_FALSE(add(loose, L"w"));
    CPlcVar* w = globals.FindVar(L"w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(other->GetVarList().GetTail(), w);
    EXPECT_EQ(other->FindEl(L"w"), w);
    auto* byAddVar = new CPlcVar(L"x", L"INT");
    byAddVar->SetOwner(&pou);
    ASSERT_TRUE(other->AddVar(byAddVar));
    // One variable came by AddGlobal and the other by AddVar; both must end in the same state.
    for (const CPlcVar* var : {w, byAddVar}) {
        EXPECT_EQ(var->GetGroupName(), L"Other");
        EXPECT_EQ(var->GetClass(), std::uint32_t(VARCLASS_GLOBAL));
        EXPECT_EQ(var->GetOwner(), nullptr);
    }
    // The 40 variables of Io plus w and x; the w in the loose group is not part of the project.
    EXPECT_EQ(globals.GetCount(), 42u);
}
