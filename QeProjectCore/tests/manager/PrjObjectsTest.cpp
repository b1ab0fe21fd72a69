// Object operations on an opened example project: events, refusals, searches, unique names and copies.
#include <gtest/gtest.h>

#include "IdeTestSupport.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/manager/RemovedGlobals.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
using namespace idetest;

// Opens the example project in a new IDE for each test. The tests delete or change Main, Motor and
// "speed", so none of them may build on what another left behind.
class PrjObjects : public ExampleProjectTest {
protected:
    void SetUp() override
    {
        ExampleProjectTest::SetUp();
        OpenPreprocessed(ide, path);
    }
    TestPrjManager& M() { return *ide.manager; }
    // Looks a name up in the whole project: no object is left out and no scope is given, so a
    // global is found and not a member of the same name. Gives null if nothing matches.
    CPlcObject* Find(const wchar_t* name, std::uint32_t kinds = PLCOBJ_MASK_NAMECLASH)
    {
        return M().FindObj(name, nullptr, nullptr, kinds, false);
    }

    HeadlessIde ide;
};

TEST_F(PrjObjects, InsertionsAndRemovalsAnnounceThemselves)
{
    // One operation together with the exact list of events it must send, in order. An empty list
    // means that it has to stay silent.
    struct Step {
        const char* what;
        std::function<bool()> run;
        std::vector<unsigned> events;
    };
    // Filled by the first two steps when they run, not when the table is built. A later step
    // deletes the first variable through this pointer, so the order of the steps matters.
    CPlcVar* silent = nullptr;
    CPlcVar* shown = nullptr;
    // Action 0 adds without an event, while 1 and 2 announce the object. A deleted variable sends
    // DELETING, whereas a deleted program sends DELETED and DELETE_DONE, or only the latter when
    // removed quietly.
    std::vector<Step> steps = {
        {"variable, action 0",
         [&] { return M().AddObject(silent = new CPlcVar(L"quiet", L"INT"), nullptr, 0, 4); },
         {}},
        {"variable, action 1",
         [&] { return M().AddObject(shown = new CPlcVar(L"loud", L"INT"), nullptr, 1, 7); },
         {prj::PRJEVT_OBJECT_ADDED}},
        {"program, action 2",
         [&] { return M().AddObject(new CPlcProgram(L"Extra"), nullptr, 2, 3); },
         {prj::PRJEVT_OBJECT_ADDED}},
        {"variable deleted", [&] { return M().DelObject(silent, true, true); }, {prj::PRJEVT_OBJECT_DELETING}},
        {"program deleted",
         [&] { return M().DelObject(Find(L"Extra"), true, true); },
         {prj::PRJEVT_OBJECT_DELETED, prj::PRJEVT_OBJECT_DELETE_DONE}},
        {"program deleted quietly",
         [&] { return M().DelObject(Find(L"Main"), false, false); },
         {prj::PRJEVT_OBJECT_DELETE_DONE}},
        {"null", [&] { return M().DelObject(nullptr, true, true); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ide.ClearEvents();
        bool result = false;
        ide.Ui([&] {
            // Reset before each step, so that the check below sees the change made by this step
            // and not by an earlier one.
            M().SetModifiedFlag(false);
            result = step.run();
        });
        // Holds for the last step as well: deleting null counts as success, although it does
        // nothing and sends nothing.
        EXPECT_TRUE(result);
        EXPECT_EQ(ide.Codes(), step.events);
        if (std::string(step.what) != "null") {
            EXPECT_TRUE(M().IsModified());
        }
    }
    // The removed variable is out of the project; the manager keeps it (a view may still show it) until the
    // model goes.
    EXPECT_EQ(M().GetMainModule()->GetGlobalVars().FindVar(L"quiet"), nullptr);
    EXPECT_EQ(prj::RemovedGlobalCount(M()), 1u);
    EXPECT_EQ(silent->GetName(), L"quiet");
    ide.ClearEvents();
    ide.Ui([&] { EXPECT_TRUE(M().AddObject(new CPlcVar(L"more", L"INT"), nullptr, 1, 9)); });
    const std::vector<Event> events = ide.Events();
    ASSERT_EQ(events.size(), 1u);
    // The last argument of AddObject comes back as the event's position, and action 1 as its open
    // flag.
    EXPECT_EQ(events[0].position, 9);
    EXPECT_EQ(events[0].open, 1);
    // A name in use, a group with something else than a variable: refused.
    ide.Ui([&] {
        // A refused object stays with the caller, so the unique_ptr keeps it and only a bare
        // pointer is passed. After a successful call the project owns the object.
        auto clash = std::make_unique<CPlcVar>(L"speed", L"INT");
        EXPECT_FALSE(M().AddObject(clash.get(), nullptr, 0, 0));
        CPlcVarGroup group(L"G");
        auto program = std::make_unique<CPlcProgram>(L"Lonely");
        EXPECT_FALSE(M().AddObject(program.get(), &group, 0, 0));
        EXPECT_EQ(shown->GetName(), L"loud");
    });
}

TEST_F(PrjObjects, VariableOfAGroupWhoseTextCannotBeRewrittenStaysInIt)
{
    ide.Ui([&] {
        CPlcVarGroup* group = nullptr;
        ASSERT_EQ(M().NewVarGroup(L"Drives", -1, &group, 0), CPrjManager::NEWOBJ_OK);
        ASSERT_NE(group, nullptr);
        // Allocated without a smart pointer because the group and the project take the variable
        // over once AddObject succeeds.
        auto* var = new CPlcVar(L"torque", L"INT");
        ASSERT_TRUE(M().AddObject(var, group, 0, 0));
        // A declaration text kept by the user in which the variable's declaration cannot be found.
        const std::wstring broken = L"VAR_GLOBAL\n\ttorq ue INT\n\t: : ;;\nEND_VAR garbage (*";
        // With an active text of its own, the group needs that text rewritten when a variable
        // leaves. "torq ue" does not match "torque", so the rewriting has to fail.
        group->GetIECDeclaration().SetIECDeclarationString(broken);
        group->GetIECDeclaration().SetIECDeclarationActive(true);
        ide.ClearEvents();
        // The refusal must leave nothing half done: the variable is still in the group and among
        // the globals, and the text is unchanged to the letter.
        EXPECT_FALSE(M().DelObject(var, true, true));
        EXPECT_EQ(group->FindEl(L"torque"), var);
        EXPECT_EQ(M().GetMainModule()->GetGlobalVars().FindVar(L"torque"), var);
        EXPECT_EQ(group->GetIECDeclaration().GetIECDeclarationString(), broken);
        // A text with errors also refuses insertions.
        group->GetIECDeclaration().SetIECDeclarationValid(false);
        auto refused = std::make_unique<CPlcVar>(L"force", L"INT");
        EXPECT_FALSE(M().AddObject(refused.get(), group, 0, 0));
        // Still one variable, "torque": the refused insertion added nothing to the group.
        EXPECT_EQ(group->GetCount(), 1u);
    });
    // Neither the failed deletion nor the refused insertion may announce anything, as a view would
    // otherwise show a change that did not take place.
    EXPECT_TRUE(ide.Codes().empty());
}

TEST_F(PrjObjects, SearchesDeletionRightsAndCreation)
{
    ide.Ui([&] {
        CPlcObject* program = Find(L"Main");
        ASSERT_NE(program, nullptr);
        // With a scope, the member wins over the global of the same name; without one, the global.
        CPlcObject* local = M().FindObj(L"speed", nullptr, program, PLCOBJ_VAR, false);
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->GetOwner(), program);
        CPlcObject* global = M().FindObj(L"speed", nullptr, nullptr, PLCOBJ_VAR, false);
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->GetOwner(), nullptr);
        // The second argument names an object to leave out. With the global itself excluded no
        // other global "speed" remains, as needed when a name is checked for clashes with others.
        EXPECT_EQ(M().FindObj(L"speed", global, nullptr, PLCOBJ_VAR, false), nullptr);

        CPlcMethod* start = M().FindFBMethod(L"Motor.Start", false);
        ASSERT_NE(start, nullptr);
        // The name must have the form block.method. A block alone gives null, and so does a method
        // that the block lacks.
        EXPECT_EQ(M().FindFBMethod(L"Motor", false), nullptr);
        EXPECT_EQ(M().FindFBMethod(L"Motor.Stop", false), nullptr);
        EXPECT_EQ(M().FindSymbol(L"speed", program), local);
        EXPECT_EQ(M().GetObjectFromSID(L"PRG::Main"), program);

        CPlcVarGroup* group = M().GetMainModule()->GetGlobalVars().GetGroup(std::size_t(0));
        ASSERT_NE(group, nullptr);
        // A program that was never added to the project, so the right to delete must depend on
        // membership and not just on the kind of object.
        CPlcProgram outside(L"Outside");
        CPlcObject* target = M().GetTargetModule()->GetGlobalVars().GetHead();
        // Only the program and the global variable of the project may go. Null, a method, a group,
        // a program from outside and a program's local variable are all refused.
        const std::pair<CPlcObject*, bool> deletable[] = {
            {nullptr, false}, {program, true},   {global, true}, {start, false},
            {group, false},   {&outside, false}, {local, false},
        };
        for (const auto& [object, expected] : deletable)
            EXPECT_EQ(M().CanDelObject(object), expected) << (object ? qe::Utf8FromWide(object->GetName()) : "null");
        // Read-only alone turns the answer for the same program from true to false. The flag is
        // taken back because the program is used again further on.
        program->SetReadOnly(true);
        EXPECT_FALSE(M().CanDelObject(program));
        program->SetReadOnly(false);
        // The target module may have no global variables. The check is then left out instead of
        // failing.
        if (target) {
            EXPECT_FALSE(M().CanDelObject(target));
        }

        // Creation results.
        CPlcProgram* created = nullptr;
        // Each refusal has its own result: a name starting with a digit is invalid, one in use
        // exists already, and a task is a kind that NewPOU does not create.
        EXPECT_EQ(M().NewPOU(L"9lives", PLCOBJ_PROGRAM, TYSRC_IL, 0, &created), CPrjManager::NEWOBJ_INVALID_NAME);
        EXPECT_EQ(M().NewPOU(L"Motor", PLCOBJ_PROGRAM, TYSRC_IL, 0, &created), CPrjManager::NEWOBJ_NAME_EXISTS);
        EXPECT_EQ(M().NewPOU(L"Belt", PLCOBJ_TASK, TYSRC_IL, 0, &created), CPrjManager::NEWOBJ_FAILED);
        EXPECT_EQ(M().NewPOU(L"Twice", PLCOBJ_FUNCTION, TYSRC_ST, 0, &created), CPrjManager::NEWOBJ_OK);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetLanguage(), TYSRC_ST);
        // The address 1 is a marker that is never dereferenced. It shows whether a refused call
        // writes to its output: NewVarGroup sets it to null.
        CPlcVarGroup* group2 = reinterpret_cast<CPlcVarGroup*>(1);
        EXPECT_EQ(M().NewVarGroup(L"", 0, &group2, 0), CPrjManager::NEWOBJ_INVALID_NAME);
        EXPECT_EQ(group2, nullptr);
        CPlcMethod* method = reinterpret_cast<CPlcMethod*>(1);
        auto* motor = static_cast<CPlcFunctionBlock*>(Find(L"Motor"));
        // An empty method name gives OK without creating anything and leaves the output untouched.
        // OK alone therefore does not tell a caller that the pointer was set.
        EXPECT_EQ(M().NewMethod(L"", TYSRC_ST, motor, 0, &method), CPrjManager::NEWOBJ_OK);
        EXPECT_EQ(method, reinterpret_cast<CPlcMethod*>(1));
        EXPECT_EQ(M().NewMethod(L"Start", TYSRC_ST, motor, 0, &method), CPrjManager::NEWOBJ_NAME_EXISTS);
        EXPECT_EQ(M().NewMethod(L"9x", TYSRC_ST, motor, 0, &method), CPrjManager::NEWOBJ_METHOD_INVALID_NAME);
        EXPECT_EQ(M().NewMethod(L"Stop", TYSRC_ST, nullptr, 0, &method), CPrjManager::NEWOBJ_FAILED);
        ide.ClearEvents();
        EXPECT_EQ(M().NewMethod(L"Stop", TYSRC_ST, motor, CPlcMethod::Private, &method), CPrjManager::NEWOBJ_OK);
        EXPECT_EQ(method->GetOwner(), motor);
        EXPECT_EQ(M().FindFBMethod(L"Motor.Stop", false), method);
        // CanDelObject says no for a method, yet DelObject removes it. The question and the
        // deletion are separate, so asking first is up to the caller.
        EXPECT_FALSE(M().CanDelObject(method));
        EXPECT_TRUE(M().DelObject(method, false, false));
        EXPECT_EQ(M().FindFBMethod(L"Motor.Stop", false), nullptr);
    });
    const std::vector<Event> events = ide.Events();
    // Only the first event after the clearing is checked, the one for the new method "Stop". The
    // deletion that follows may add events of its own.
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].code, prj::PRJEVT_OBJECT_ADDED);
    EXPECT_EQ(events[0].position, -1);
    EXPECT_EQ(events[0].open, 0);
}

TEST_F(PrjObjects, UniqueNames)
{
    ide.Ui([&] {
        // Occupies Var12, so that counting on from Var11 has to skip it and arrive at Var13.
        ASSERT_TRUE(M().AddObject(new CPlcVar(L"Var12", L"INT"), nullptr, 0, 0));
        // An empty base name takes its default from this string resource. The expectation loads it
        // too and does not fix the wording.
        const std::wstring group = qe::store::LoadString(20237);
        // Digits at the end are counted up until the name is free, and a base without any starts
        // at 1. "7" consists of digits only and gets a 1 appended, "Var007" loses its zeros and
        // becomes Var8, and the long rows go beyond 32 and 64 bits, so the number must not
        // overflow.
        const struct {
            enuPLCObjType kind;
            std::wstring base, expected;
        } cases[] = {
            {PLCOBJ_VAR, L"Var10", L"Var11"},
            {PLCOBJ_VAR, L"Var11", L"Var13"},
            {PLCOBJ_VAR, L"Var", L"Var1"},
            {PLCOBJ_VAR, L"A", L"A1"},
            {PLCOBJ_VAR, L"7", L"71"},
            {PLCOBJ_VAR, L"speed", L"speed1"},
            {PLCOBJ_PROGRAM, L"Motor", L"Motor1"},
            {PLCOBJ_VAR, L"Var007", L"Var8"},
            {PLCOBJ_VAR, L"Var99999999999", L"Var100000000000"},
            {PLCOBJ_VAR, L"V99999999999999999999999", L"V100000000000000000000000"},
            {PLCOBJ_VARGROUP, L"", group + L"1"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(M().GetUniqueNameForObject(c.kind, c.base), c.expected) << qe::Utf8FromWide(c.base);
    });
}

TEST_F(PrjObjects, CloneOutlivesItsOriginal)
{
    ide.Ui([&] {
        CPlcObject* motor = Find(L"Motor");
        ASSERT_NE(motor, nullptr);
        // The caller owns the copy. The unique_ptr frees it unless it is released to the copy
        // buffer further down.
        std::unique_ptr<CPlcObject> copy(M().CloneObject(motor));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(M().CloneObject(nullptr), nullptr);
        // The original goes away before the copy is looked at, so a variable or method shared by
        // both would come to light here.
        EXPECT_TRUE(M().DelObject(motor, false, false));
        auto* block = static_cast<CPlcFunctionBlock*>(copy.get());
        CPlcVar* run = block->FindVariable(L"run");
        ASSERT_NE(run, nullptr);
        // The members must point to the copy as their owner. A pointer still leading to the
        // deleted block would be left dangling.
        EXPECT_EQ(run->GetOwner(), copy.get());
        // Neither the copy nor its variable keeps a source file name, so nothing ties them to the
        // file of the original.
        EXPECT_TRUE(run->GetSourceFileName().empty());
        EXPECT_TRUE(copy->GetSourceFileName().empty());
        ASSERT_EQ(block->GetMethods().GetCount(), 1u);
        EXPECT_EQ(block->GetMethods().GetHead()->GetName(), L"Start");
        EXPECT_EQ(block->GetMethods().GetHead()->GetOwner(), copy.get());
        // The copy buffer owns what it is given.
        M().SetCopyObject(copy.release());
        EXPECT_EQ(M().GetCopyObject()->GetName(), L"Motor");
        // Replaces the first copy, which the buffer owns by then, so the test holds no pointer to
        // it any more.
        M().SetCopyObject(M().CloneObject(Find(L"Main")));
        EXPECT_EQ(M().GetCopyObject()->GetName(), L"Main");
    });
}

TEST_F(PrjObjects, LocatedVariablesAndDataBlocks)
{
    ide.Ui([&] {
        // Only with this switch on do the data blocks count. The last check turns it off, and the
        // same memory location that was refused before is initialised.
        M().SetIecRestart(true);
        // Two blocks that differ in the reset flag: memory block 60000 lacks it, input block 0 has
        // it. The location in memory 60000 is thus left alone, while an output location without
        // any block is initialised.
        M().DataBlocks() = {
            {0, DBKIND_MEMORY, 60000, 0, 16, 1, 0, 0},
            {0, DBKIND_INPUT, 0, 0, 16, 1, 0, DBFLAG_RESET_ON_RESTART},
        };
        const std::pair<CLocVar, bool> cases[] = {
            {CLocVar(), true},                            // automatic
            {CLocVar(LOCVAR_MEMORY, 1, 60000, 0), false}, // block without the flag
            {CLocVar(LOCVAR_INPUT, 1, 0, 0), true},       // block with the flag
            {CLocVar(LOCVAR_OUTPUT, 1, 0, 0), true},      // no such block
        };
        for (const auto& [location, expected] : cases)
            EXPECT_EQ(M().ShouldInitVar(location), expected) << qe::Utf8FromWide(location.ToString());
        M().SetIecRestart(false);
        EXPECT_TRUE(M().ShouldInitVar(CLocVar(LOCVAR_MEMORY, 1, 60000, 0)));
    });
}

TEST_F(PrjObjects, EmbeddedListsRefreshThroughTheProcessorPlugIn)
{
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(dir("prj/conveyor.imgx")));
    ide.Ui([&] {
        M().RefreshEmbeddedFunctions(image);
        M().RefreshEmbeddedTypes(image);
    });
    // Two lists are refreshed but one event is expected in all, so the refresh of only one of them
    // announces itself.
    EXPECT_EQ(ide.Codes(), std::vector<unsigned>{prj::PRJEVT_EMBEDDED_REFRESHED});

    // Without a processor (no project): the lists stay and nothing is announced.
    HeadlessIde bare;
    bare.Ui([&] {
        // With an entry put in by hand, a refresh that emptied the list before finding no
        // processor would be noticed by the count.
        bare.manager->GetEmbeddedFunctions().AddTail(new CPlcFunction(L"KEPT"));
        bare.manager->RefreshEmbeddedFunctions(image);
        EXPECT_EQ(bare.manager->GetEmbeddedFunctions().GetCount(), 1u);
    });
    EXPECT_TRUE(bare.Codes().empty());
}
// A global variable read from the project file and deleted lives on with the manager until the project closes,
// and is freed then (it leaked before: nobody took it over).
TEST_F(PrjObjects, ADeletedGlobalVariableIsFreedWhenTheProjectCloses)
{
    ide.Ui([&] {
        // Taken from the opened project and not created by the test, so this covers the ownership
        // of variables that came from the file.
        CPlcObject* var = M().GetMainModule()->GetGlobalVars().FindVar(L"speed");
        ASSERT_NE(var, nullptr);
        ASSERT_TRUE(M().DelObject(var, true, true));
        EXPECT_EQ(prj::RemovedGlobalCount(M()), 1u);
        // Reading the name after the deletion is allowed only because the manager still holds the
        // variable. After Reset() the pointer is dead and must not be used.
        EXPECT_EQ(var->GetName(), L"speed");
        M().Reset();
        EXPECT_EQ(prj::RemovedGlobalCount(M()), 0u);
    });
}

} // namespace
