// The object commands over a project manager with a small module and a recording frame: delete (an empty group
// without a question), duplicate (the source's own name does nothing), copy and paste (a definition leaves the
// slot), new variable groups, deleting a method implementation; the enabling rules as tables; the library and
// refactoring texts.
#include "Dravonix/shell/core/ObjectCommands.h"

#include <gtest/gtest.h>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

using namespace objcmd;

namespace {

// Builds an open project in memory: the module is put in place and the open flag set directly, so
// no project file is read.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe")
    {
        // Set on the class and not on one object, so it holds for the whole test process and is
        // done before the first object is named.
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        module->AddObject(new CPlcFunctionBlock(L"Pump", TYSRC_ST));
        module->AddObject(new CPlcProgram(L"Main", TYSRC_ST));
        module->AddObject(new CPlcStruct(L"Point"));
        SetMainModule(std::move(module));
        m_open = true;
    }
};

// Stands in for the user and the tree. Questions are answered from the fields below, and calls
// with a visible effect are written to the log, so a test can check which ones came and in what
// order.
struct Host : ObjectCommandHost {
    std::vector<std::wstring> boxes, log;
    // The reply to a box that offers a choice; a box with just an OK button ignores it.
    int answer = kIdYes;
    std::wstring newName; // empty: Cancel
    CPlcObject* block = nullptr;
    // With 1 a paste goes ahead; a test sets 2 to have the place refused.
    int addAction = 1;
    int Box(const std::wstring& text, unsigned type) override
    {
        boxes.push_back(text);
        // The low four bits of the type hold the button set. Masking them out keeps an icon flag
        // from hiding that the box has only an OK button.
        return (type & 0xF) == kMbOk ? kIdOk : answer;
    }
    bool AskNewName(CPlcObject& object) override
    {
        if (newName.empty())
            return false;
        // The new name is written into the object passed in; the return value tells only whether
        // one was given.
        object.SetName(newName);
        return true;
    }
    void CloseDocumentOf(CPlcObject& object) override { log.push_back(L"close " + object.GetName()); }
    bool DeleteSfcCode(CPlcObject&) override { return false; }
    bool DuplicateSfcCode(CPlcObject&, CPlcObject&) override { return false; }
    void RedrawTree() override { log.push_back(L"redraw"); }
    void RefreshItem(CPlcObject& object) override { log.push_back(L"refresh " + object.GetName()); }
    CPlcObject* CurrentFunctionBlock() override { return block; }
    int AddActionFor(CPlcObject&) override { return addAction; }
    void FocusTree() override { log.push_back(L"focus"); }
};

struct ObjectCommandsFixture : ::testing::Test {
    // The commands are built from the manager and the host, so both must be declared before them:
    // members are constructed in this order and destroyed in reverse.
    Manager manager;
    Host host;
    CObjectCommands commands{manager, host};
    CPlcModule& Main() { return *manager.GetMainModule(); }
    // With all bits of the second argument set, one lookup finds function blocks, programs and
    // structures alike.
    CPlcObject* Find(const wchar_t* name) { return Main().FindObject(name, 0xFFFFFFFF); }
};

TEST_F(ObjectCommandsFixture, DeleteAsksExceptForAnEmptyGroup)
{
    CPlcVarGroup* empty = nullptr;
    // NewVarGroup reports success with 0 and hands the group back through the pointer, which the
    // test then uses to fill or delete it.
    ASSERT_EQ(manager.NewVarGroup(L"Spare", -2, &empty, 0), 0);
    CPlcVarGroup* full = nullptr;
    ASSERT_EQ(manager.NewVarGroup(L"Drives", -2, &full, 0), 0);
    auto* var = new CPlcVar(L"Speed", L"INT");
    ASSERT_TRUE(full->AddVar(var));

    EXPECT_TRUE(commands.DeleteObject(empty));
    EXPECT_TRUE(host.boxes.empty()) << "an empty group goes without a question";

    // A group with a variable brings up the question about child elements, and Cancel must leave
    // the group in the module.
    host.answer = kIdCancel;
    EXPECT_FALSE(commands.DeleteObject(full));
    EXPECT_EQ(host.boxes, (std::vector<std::wstring>{L"This will delete all child elements. Continue?"}));
    EXPECT_NE(Main().GetGlobalVars().GetGroup(L"Drives"), nullptr);

    host.boxes.clear();
    // Another kind of object gets a different text with its type and name. No refuses here just as
    // Cancel does for the group.
    host.answer = kIdNo;
    CPlcObject* pump = Find(L"Pump");
    EXPECT_FALSE(commands.DeleteObject(pump));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], L"Delete the selected PLC Object ?\n\nType  - " + pump->TypeName() + L"\nName - Pump");
    EXPECT_NE(Find(L"Pump"), nullptr);

    host.answer = kIdYes;
    // Clearing the log leaves only this deletion's calls in it; the earlier deletion of the empty
    // group went through the same host.
    host.log.clear();
    // The program is looked up again inside the call, so the test holds no pointer to it once it
    // has been deleted.
    EXPECT_TRUE(commands.DeleteObject(Find(L"Main")));
    EXPECT_EQ(Find(L"Main"), nullptr);
    EXPECT_EQ(host.log, (std::vector<std::wstring>{L"close Main", L"redraw", L"focus"}))
        << "the editor closes first; a program redraws the tree";
}

TEST_F(ObjectCommandsFixture, DuplicateAndItsRefusals)
{
    // The cases build on each other: the third adds Pump2, and the fourth is refused only because
    // that block is now there. Reordering them would change the expected results.
    CPlcObject* pump = Find(L"Pump");
    struct Case {
        const wchar_t* name;
        bool added;
        std::size_t boxes;
    } cases[] = {
        {L"", false, 0},         // Cancel
        {L"Pump", false, 0},     // the source's own name: nothing, silently
        {L"Pump2", true, 0},     // a clone under the new name
        {L"Pump2", false, 1},    // the name is taken: string 1683
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the count belongs to that case alone. The last case's box
        // stays for the check after the loop.
        host.boxes.clear();
        host.newName = c.name;
        EXPECT_EQ(commands.DuplicateObject(pump), c.added);
        EXPECT_EQ(host.boxes.size(), c.boxes);
    }
    // The message names the source, Pump, and not the name that was refused, Pump2.
    EXPECT_EQ(host.boxes.back(), L"Error creating a copy with name 'Pump'");
    ASSERT_NE(Find(L"Pump2"), nullptr);
    EXPECT_EQ(Find(L"Pump2")->GetObjType(), PLCOBJ_FUNCTIONBLOCK);
    // A definition too.
    host.newName = L"Point3D";
    EXPECT_TRUE(commands.DuplicateObject(Find(L"Point")));
    EXPECT_NE(Find(L"Point3D"), nullptr);
}

TEST_F(ObjectCommandsFixture, CopyAndPaste)
{
    EXPECT_FALSE(commands.PasteObject()) << "an empty slot pastes nothing";
    ASSERT_TRUE(commands.CopyObject(Find(L"Pump")));
    ASSERT_NE(manager.GetCopyObject(), nullptr);
    // The pointer is kept to prove that the slot still holds the very same object later, not
    // merely an equal one.
    CPlcObject* slot = manager.GetCopyObject();
    EXPECT_FALSE(commands.CopyObject(Find(L"Point"))) << "a definition is not copied";
    EXPECT_EQ(manager.GetCopyObject(), slot) << "and the slot keeps its object";

    // An empty name makes the host answer as if cancelled, so nothing is pasted and the slot stays
    // filled for the next attempt.
    host.newName = L"";
    EXPECT_FALSE(commands.PasteObject());
    host.newName = L"PumpCopy";
    EXPECT_TRUE(commands.PasteObject());
    EXPECT_NE(Find(L"PumpCopy"), nullptr);
    EXPECT_EQ(manager.GetCopyObject(), slot) << "the slot can be pasted again";
    // The name is free and the slot is full, so the host's answer about the place is the one thing
    // left that can stop this paste.
    host.addAction = 2;
    host.newName = L"PumpOther";
    EXPECT_FALSE(commands.PasteObject()) << "the tree refused the place";
    EXPECT_EQ(Find(L"PumpOther"), nullptr);
}

TEST_F(ObjectCommandsFixture, NewGroupsGetFreeNames)
{
    // Taken first because the module may already have groups. The two new ones are then found at
    // the indexes before and before + 1.
    const std::size_t before = Main().GetGlobalVars().GetGroupCount();
    EXPECT_TRUE(commands.NewGlobalGroup());
    EXPECT_TRUE(commands.NewGlobalGroup());
    EXPECT_EQ(Main().GetGlobalVars().GetGroupCount(), before + 2);
    // The names are compared with each other and not with a fixed text, so the test does not
    // depend on how a free name is spelled.
    EXPECT_NE(Main().GetGlobalVars().GetGroup(before)->GetName(), Main().GetGlobalVars().GetGroup(before + 1)->GetName());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(manager.IsModified());
}

TEST_F(ObjectCommandsFixture, DeleteMethodImplementation)
{
    // Find returns the base type. The cast is valid because the manager's constructor created Pump
    // as a function block.
    auto* pump = static_cast<CPlcFunctionBlock*>(Find(L"Pump"));
    auto* method = new CPlcMethod(L"Run");
    ASSERT_TRUE(manager.AddMethod(method, pump));
    // With No the method must stay in the block, which also lets the same pointer be used for the
    // second attempt.
    host.answer = kIdNo;
    EXPECT_FALSE(commands.DeleteMethodImplementation(pump, method));
    EXPECT_EQ(pump->GetMethods().GetCount(), 1u);
    host.answer = kIdYes;
    host.log.clear();
    EXPECT_TRUE(commands.DeleteMethodImplementation(pump, method));
    EXPECT_EQ(pump->GetMethods().GetCount(), 0u);
    // The editor closes before the block's item is refreshed. Unlike the deletion of a program,
    // this redraws one item and not the whole tree.
    EXPECT_EQ(host.log, (std::vector<std::wstring>{L"close Run", L"refresh Pump"}));
    // The block is passed where a method is expected. The deleted method is not touched again, as
    // its pointer may no longer be valid.
    EXPECT_FALSE(commands.DeleteMethodImplementation(pump, pump)) << "only a method";
}

// A library's function block and its methods are read-only in the project: deleting such an implementation
// is not offered and, asked for, neither questions the user nor closes the method's editor.
TEST_F(ObjectCommandsFixture, ALibraryBlocksMethodImplementationIsNotDeleted)
{
    auto* pump = static_cast<CPlcFunctionBlock*>(Find(L"Pump"));
    auto* method = new CPlcMethod(L"Run");
    ASSERT_TRUE(manager.AddMethod(method, pump));
    // Before any library flag is set the rule accepts the pair, so the refusals in the loop come
    // from the flags.
    EXPECT_TRUE(IsProjectMethodImplementation(pump, method));
    EXPECT_FALSE(IsProjectMethodImplementation(nullptr, method));
    EXPECT_FALSE(IsProjectMethodImplementation(pump, pump));
    // Each pass marks exactly one of the two: first the block, then the method. Either mark alone
    // has to be enough to refuse.
    for (bool blockFromLibrary : {true, false}) {
        pump->SetLibrary(blockFromLibrary);
        method->SetLibrary(!blockFromLibrary);
        EXPECT_FALSE(IsProjectMethodImplementation(pump, method)) << blockFromLibrary;
        host.boxes.clear();
        host.log.clear();
        // The host would answer Yes by default, so a question would not have saved the method; the
        // refusal has to come before any box is shown.
        EXPECT_FALSE(commands.DeleteMethodImplementation(pump, method));
        EXPECT_TRUE(host.boxes.empty()) << "no question";
        EXPECT_TRUE(host.log.empty()) << "no editor closed";
        EXPECT_EQ(pump->GetMethods().GetCount(), 1u);
    }
    pump->SetLibrary(false);
    method->SetLibrary(false);
}

TEST(ObjectCommandRules, CreationTable)
{
    // Only the open flag is set; the other fields keep their defaults, and that already allows
    // both new objects and new variables.
    CreationState writable;
    writable.open = true;
    struct Case {
        const char* what;
        CreationState state;
        bool object, variable;
    };
    // Copies the writable state, applies one change and returns the copy, so a row differs from
    // the first one only in the fields its lambda names.
    auto with = [&](auto change) {
        CreationState s = writable;
        change(s);
        return s;
    };
    // Building, downloading or a locked item stops new objects but not new variables. With user
    // folders the selection decides: item kinds 29 and 1 take objects, while a variable needs a
    // selected group, a group count above zero and no declaration errors in that group.
    const Case cases[] = {
        {"a writable project", writable, true, true},
        {"closed", with([](CreationState& s) { s.open = false; }), false, false},
        {"read-only", with([](CreationState& s) { s.readOnly = true; }), false, false},
        {"debugging", with([](CreationState& s) { s.debug = true; }), false, false},
        {"building", with([](CreationState& s) { s.building = true; }), false, true},
        {"downloading", with([](CreationState& s) { s.downloading = true; }), false, true},
        {"a locked item, no user folders", with([](CreationState& s) { s.selectionLocked = true; }), false, true},
        {"user folders, a folder", with([](CreationState& s) { s.userFolders = true; s.selectedItemKind = 29; }), true,
         false},
        {"user folders, the root", with([](CreationState& s) { s.userFolders = true; s.selectedItemKind = 1; }), true,
         false},
        {"user folders, a locked folder",
         with([](CreationState& s) { s.userFolders = true; s.selectedItemKind = 29; s.selectionLocked = true; }), false,
         false},
        {"user folders, a group",
         with([](CreationState& s) { s.userFolders = true; s.groupCount = 1; s.selectedIsGroup = true; }), false, true},
        {"user folders, a group with declaration errors",
         with([](CreationState& s) {
             s.userFolders = true;
             s.groupCount = 1;
             s.selectedIsGroup = true;
             s.groupHasDeclarationErrors = true;
         }),
         false, false},
        {"user folders, no group at all", with([](CreationState& s) { s.userFolders = true; s.selectedIsGroup = true; }),
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CanCreateObject(c.state), c.object);
        EXPECT_EQ(CanCreateVariable(c.state), c.variable);
    }
}

TEST(ObjectCommandRules, AddMethodPrototypeNeedsAnInterfaceOfAFolderProject)
{
    CreationState ready;
    // These four flags are set together so that each refusal below can take away one condition
    // from a state that is otherwise accepted.
    ready.open = ready.userFolders = ready.objectOriented = ready.selectedIsProjectInterface = true;
    ready.selectedItemKind = 41; // the interface itself, no folder: the other new objects are refused here
    EXPECT_FALSE(CanCreateObject(ready));
    EXPECT_TRUE(CanAddMethodPrototype(ready));
    // The lambdas capture nothing, so they convert to plain function pointers and fit in one
    // table.
    const std::pair<const char*, void (*)(CreationState&)> refusals[] = {
        {"closed", [](CreationState& s) { s.open = false; }},
        {"read-only", [](CreationState& s) { s.readOnly = true; }},
        {"debugging", [](CreationState& s) { s.debug = true; }},
        {"building", [](CreationState& s) { s.building = true; }},
        {"downloading", [](CreationState& s) { s.downloading = true; }},
        {"no user folders", [](CreationState& s) { s.userFolders = false; }},
        {"no object-oriented extensions", [](CreationState& s) { s.objectOriented = false; }},
        {"no interface of the project selected", [](CreationState& s) { s.selectedIsProjectInterface = false; }},
    };
    for (const auto& [what, change] : refusals) {
        // A fresh copy for each row keeps one refusal from carrying over into the next.
        CreationState state = ready;
        change(state);
        EXPECT_FALSE(CanAddMethodPrototype(state)) << what;
    }
}

TEST(ObjectCommandRules, InterfacesAndMethodsNeedTheObjectOrientedExtensions)
{
    // New interface: the rule of every new object, and the extensions.
    CreationState folder;
    folder.open = folder.userFolders = folder.objectOriented = true;
    folder.selectedItemKind = 29;
    EXPECT_TRUE(CanCreateObject(folder));
    EXPECT_TRUE(CanCreateInterface(folder));
    // Same folder, but without the extensions: an ordinary object may still be created, so the
    // refused interface is due to that flag alone.
    CreationState plain = folder;
    plain.objectOriented = false;
    EXPECT_TRUE(CanCreateObject(plain));
    EXPECT_FALSE(CanCreateInterface(plain));
    CreationState onBlock = folder;
    onBlock.selectedItemKind = 4; // a function block item: no folder, so no new interface
    EXPECT_FALSE(CanCreateInterface(onBlock));

    // New method: the selected function block of a writable project with the extensions; no folder needed.
    CreationState ready;
    ready.open = ready.userFolders = ready.objectOriented = ready.selectedIsFunctionBlock = true;
    ready.selectedItemKind = 4;
    EXPECT_FALSE(CanCreateObject(ready));
    EXPECT_TRUE(CanCreateMethod(ready));
    // User folders make no difference to a method, whereas a method prototype is refused without
    // them.
    CreationState flat = ready;
    flat.userFolders = false;
    EXPECT_TRUE(CanCreateMethod(flat));
    const std::pair<const char*, void (*)(CreationState&)> refusals[] = {
        {"closed", [](CreationState& s) { s.open = false; }},
        {"read-only", [](CreationState& s) { s.readOnly = true; }},
        {"no object-oriented extensions", [](CreationState& s) { s.objectOriented = false; }},
        {"no function block selected", [](CreationState& s) { s.selectedIsFunctionBlock = false; }},
        {"locked selection", [](CreationState& s) { s.selectionLocked = true; }},
    };
    for (const auto& [what, change] : refusals) {
        CreationState state = ready;
        change(state);
        EXPECT_FALSE(CanCreateMethod(state)) << what;
    }
}

TEST(ObjectCommandRules, LibraryAndRefactoringTexts)
{
    // Each library name is followed by a line break, the last one included, so two names give two
    // lines below the heading.
    EXPECT_EQ(RefreshFailureText({L"Motion"}), L"Error on load library files:\nMotion\n");
    EXPECT_EQ(RefreshFailureText({L"A", L"B"}), L"Error on load library files:\nA\nB\n");
    // The XML flag follows the extension: a ".plclib" is an XML library.
    EXPECT_TRUE(IsXmlLibraryPath(L"/tmp/out/Lib.plclib", L".plclib"));
    // The extension matches in either case and may be given with or without its dot.
    EXPECT_TRUE(IsXmlLibraryPath(L"/tmp/out/Lib.PLCLIB", L"plclib"));
    EXPECT_FALSE(IsXmlLibraryPath(L"/tmp/out/Lib.pll", L".plclib"));
    // The extension must end the file name; a folder called a.plclib does not make the file Lib an
    // XML library.
    EXPECT_FALSE(IsXmlLibraryPath(L"/tmp/a.plclib/Lib", L".plclib"));
    // Only the last extension is cut off, so the inner dot of My.Lib stays.
    EXPECT_EQ(LibraryNameOfPath(L"/tmp/out/My.Lib.plclib"), L"My.Lib");
    EXPECT_EQ(LibraryNameOfPath(L"Plain"), L"Plain");
    // The first argument picks the text: 1 uses the name, 2 uses the count, and 0 gives no text
    // even with a count of 7.
    EXPECT_EQ(RefactoringMessage(1, L"Pump", 0), L"No occurrences found for name Pump");
    EXPECT_EQ(RefactoringMessage(2, L"Pump", 7), L"Successfully refactored 7 occurrences");
    EXPECT_EQ(RefactoringMessage(0, L"Pump", 7), L"");
}

} // namespace
