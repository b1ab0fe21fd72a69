// The new-object dialogs' rules: the language buttons from "LastLanguage", the codes under the new LD editor, the
// outcome of the project manager's answers, the Implements text, and the creation of each kind with its refusals.
#include "Dravonix/tree/core/NewObjects.h"

#include <gtest/gtest.h>

#include <memory>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"
#include "os/Profile.h"

using namespace newobj;

namespace {

// Builds a small open project in its constructor: a MAIN module with two tasks, the block PumpBase
// and the interface IRun. Each test makes its own instance and finds these objects by name, so
// renaming one here breaks the lookups below.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe")
    {
        // This is a static setting shared by the whole process, so it outlives the fixture and is
        // made before the first object gets its name.
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        auto* fast = new CPlcTask(L"Fast");
        auto* hidden = new CPlcTask(L"System");
        // With this flag the task is kept out of the choices: TaskChoices below lists "-" and Fast
        // but not System.
        hidden->SetTargetFlags(1);
        module->AddObject(fast);
        module->AddObject(hidden);
        module->AddObject(new CPlcFunctionBlock(L"PumpBase"));
        module->AddObject(new CPlcInterface(L"IRun"));
        // The module must be complete by now, since the move leaves the local pointer empty.
        SetMainModule(std::move(module));
        m_open = true;
    }
};

TEST(NewObjects, LanguageButtons)
{
    // One row: the stored language number, the kind to be created, whether Embedded is allowed,
    // and the button expected to start pressed. A stored number that does not fit the kind falls
    // back to 0, which is ST.
    struct Case {
        const char* what;
        int last, kind;
        bool embedded;
        int start;
    } cases[] = {
        {"5 opens the POU dialog on ST", 5, PLCOBJ_PROGRAM, true, 0},
        {"5 opens the block dialog on Embedded", 5, PLCOBJ_FUNCTIONBLOCK, true, 5},
        {"Embedded not allowed: ST", 5, PLCOBJ_FUNCTIONBLOCK, false, 0},
        {"SFC is not offered for functions", 4, PLCOBJ_FUNCTION, true, 0},
        {"nor for methods", 4, PLCOBJ_METHOD, false, 0},
        {"SFC for programs", 4, PLCOBJ_PROGRAM, false, 4},
        {"FBD", 2, PLCOBJ_FUNCTION, false, 2},
        {"out of range", 9, PLCOBJ_PROGRAM, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InitialLanguage(c.last, c.kind, c.embedded), c.start);
    }
    // The numbers stand in display order, so ST (0) follows LD (3). The last place depends on the
    // kind: a function gets Embedded (5), a program gets SFC (4) even with Embedded allowed.
    EXPECT_EQ(ShownLanguages(PLCOBJ_FUNCTION, true), (std::vector<int>{1, 2, 3, 0, 5}));
    EXPECT_EQ(ShownLanguages(PLCOBJ_PROGRAM, true), (std::vector<int>{1, 2, 3, 0, 4}));
    // Number 3 is the one whose code changes with the flag; 0 and 5 give their usual codes with
    // the flag set.
    EXPECT_EQ(LanguageCode(3, false), TYSRC_LD);
    EXPECT_EQ(LanguageCode(3, true), TYSRC_LD2);
    EXPECT_EQ(LanguageCode(5, true), TYSRC_EMBEDDED);
    EXPECT_EQ(LanguageCode(0, true), TYSRC_ST);
}

TEST(NewObjects, ResultsAndImplements)
{
    // 0 means success and has no message. Answers 2 and 4 share 1646, the number bad names get
    // below, and 3 gives 1545, the one for names already taken.
    EXPECT_EQ(ResultMessage(0), 0u);
    EXPECT_EQ(ResultMessage(2), 1646u);
    EXPECT_EQ(ResultMessage(4), 1646u);
    EXPECT_EQ(ResultMessage(3), 1545u);
    EXPECT_EQ(ResultMessage(5), 1534u);
    EXPECT_EQ(ResultMessage(1), 1534u) << "an unknown answer is a failure, never a silent OK";
    EXPECT_EQ(ResultMessage(17), 1534u);
    EXPECT_EQ(SplitNames(L"A B,C"), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_EQ(AddImplemented(L"PumpBase", L"Pump"), L"PumpBase, Pump") << "whole names, not a substring";
    EXPECT_EQ(AddImplemented(L"PumpBase, Pump", L"Pump"), L"PumpBase, Pump");
    // The name is trimmed, and an empty list gets no leading comma.
    EXPECT_EQ(AddImplemented(L"", L" IRun "), L"IRun");
}

TEST(NewObjects, CreateEachKind)
{
    // The steps below share this project and build on each other: Lift is created first and later
    // serves as the duplicate, and the method goes into the block Pump. Reordering them changes
    // the expected messages.
    Manager manager;
    TempFolder folder;
    qe::Profile profile(folder.path() / "Dravonix.ini");
    // A program into a task, "-" leaves it in none; the language is written back.
    Outcome program = CreatePou(manager, profile, {L"Lift", PLCOBJ_PROGRAM, 4, L"Fast"});
    ASSERT_TRUE(program.ok());
    // The default of -1 would show that nothing was written, as it is no language number.
    EXPECT_EQ(profile.GetInt(L"Settings", L"LastLanguage", -1), 4);
    EXPECT_NE(program.object->GetCreationDate(), 0);
    auto* fast = static_cast<CPlcTask*>(manager.GetMainModule()->FindTask(L"Fast"));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->GetPrograms(), (std::vector<std::wstring>{L"Lift"}));
    EXPECT_EQ(TaskChoices(manager), (std::vector<std::wstring>{L"-", L"Fast"}));
    Outcome other = CreatePou(manager, profile, {L"Other", PLCOBJ_PROGRAM, 0, L"-"});
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(fast->GetPrograms().size(), 1u) << "task - assigns none";
    EXPECT_EQ(CreatePou(manager, profile, {L"Lift", PLCOBJ_PROGRAM, 0, L""}).message, 1545u);
    EXPECT_EQ(CreatePou(manager, profile, {L"1bad", PLCOBJ_FUNCTION, 0, L""}).message, 1646u);
    // LD under the new LD editor.
    manager.GetWorkspace().SetUseLD2(true);
    // Number 3 becomes LD2 because the workspace flag is now set. The request names no return
    // type, and the function gets BOOL.
    Outcome ld = CreatePou(manager, profile, {L"Ladder", PLCOBJ_FUNCTION, 3, L""});
    ASSERT_TRUE(ld.ok());
    EXPECT_EQ(static_cast<CPlcProgram*>(ld.object)->GetLanguage(), TYSRC_LD2);
    EXPECT_EQ(static_cast<CPlcFunction*>(ld.object)->GetReturnType().GetTypeClass(), TYVAR_BOOL);
    // A block implementing three interfaces; one that extends itself is refused.
    Outcome block = CreateBlock(manager, profile, {L"Pump", 5, L"PumpBase", L"A B,C"});
    ASSERT_TRUE(block.ok());
    auto* pump = static_cast<CPlcFunctionBlock*>(block.object);
    EXPECT_EQ(pump->GetInterfaceNames(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_EQ(pump->GetBaseName(), L"PumpBase");
    EXPECT_EQ(pump->GetLanguage(), TYSRC_EMBEDDED);
    EXPECT_EQ(CreateBlock(manager, profile, {L"Self", 0, L"Self", L""}).message, 405u);
    // The refusal must leave nothing behind in the module.
    EXPECT_EQ(manager.GetMainModule()->FindObject(L"Self"), nullptr);
    // A method of the block.
    Outcome method = CreatePou(manager, profile, {L"Run", PLCOBJ_METHOD, 0, L""}, pump);
    ASSERT_TRUE(method.ok());
    EXPECT_EQ(CreatePou(manager, profile, {L"Run", PLCOBJ_METHOD, 0, L""}, pump).message, 1545u);
    // Interfaces, prototypes and macros with their duplicates.
    ASSERT_TRUE(CreateInterface(manager, L"IStop", L"stops").ok());
    EXPECT_EQ(CreateInterface(manager, L"IStop", L"").message, 1545u);
    // Lift is a program, so the name check for an interface covers other kinds too.
    EXPECT_EQ(CreateInterface(manager, L"Lift", L"").message, 1545u) << "any kind of the project";
    EXPECT_EQ(CreateInterface(manager, L"a b", L"").message, 1646u);
    auto* itf = static_cast<CPlcInterface*>(manager.GetMainModule()->FindObject(L"IRun"));
    ASSERT_TRUE(CreatePrototype(itf, L"Go", L"starts").ok());
    EXPECT_EQ(CreatePrototype(itf, L"Go", L"").message, 1545u) << "the interface declares it already";
    EXPECT_EQ(itf->GetPrototypes().GetCount(), 1u);
    EXPECT_EQ(CreatePrototype(itf, L"", L"").message, 1646u);
    ASSERT_TRUE(CreateMacro(manager, L"M1", TYSRC_ST).ok());
    // Macros have their own numbers, 1811 for a duplicate and 1812 for a bad name. Another
    // language does not make the name free again.
    EXPECT_EQ(CreateMacro(manager, L"M1", TYSRC_IL).message, 1811u);
    EXPECT_EQ(CreateMacro(manager, L"9", TYSRC_IL).message, 1812u);
    // Naming a copy: a refused name leaves the object as it was.
    CPlcProgram copy(L"Copy");
    // RenameObject gets no manager, so it can judge the name alone; a clash with the project shows
    // up in AddDuplicate.
    EXPECT_EQ(RenameObject(&copy, L"no good"), 1646u);
    EXPECT_EQ(copy.GetName(), L"Copy");
    EXPECT_EQ(RenameObject(&copy, L"Copy2"), 0u);
    EXPECT_EQ(copy.GetName(), L"Copy2");
}

TEST(NewObjects, DuplicateJoinsUnderItsNewName)
{
    Manager manager;
    CPlcObject* source = manager.GetMainModule()->FindObject(L"PumpBase");
    ASSERT_TRUE(source);
    std::unique_ptr<CPlcObject> copy(source->CreateCopy());
    EXPECT_EQ(AddDuplicate(manager, copy.get()), 1545u) << "under the source's name nothing is added";
    EXPECT_EQ(RenameObject(copy.get(), L"PumpCopy"), 0u);
    ASSERT_EQ(AddDuplicate(manager, copy.get()), 0u);
    // The module holds the copy after the successful add, so the unique_ptr must let go of it or
    // it would be deleted twice. Until then the pointer owns it, also after the refused first
    // attempt.
    CPlcObject* added = copy.release();
    EXPECT_EQ(manager.GetMainModule()->FindObject(L"PumpCopy"), added);
    EXPECT_NE(added->GetCreationDate(), 0);
    EXPECT_EQ(manager.GetMainModule()->FindObject(L"PumpBase"), source) << "the source stays";
    // Kinds the project does not take this way, and protected objects.
    CPlcTask task(L"T2");
    EXPECT_FALSE(CanDuplicate(&task));
    // The refused task lives on the stack, so a refusal must not take it over.
    EXPECT_EQ(AddDuplicate(manager, &task), 1534u);
    CPlcProgram locked(L"Locked");
    locked.setEncoded(true);
    EXPECT_FALSE(CanDuplicate(&locked));
    EXPECT_FALSE(CanDuplicate(nullptr));
    auto* itf = manager.GetMainModule()->FindObject(L"IRun");
    EXPECT_TRUE(CanDuplicate(itf));
}

} // namespace
