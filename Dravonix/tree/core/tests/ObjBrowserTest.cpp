// The object browser's logic: the rows of each kind over a project with two libraries and a target, the filters
// and exclusions, the settings kept per mode and kinds (read back as an INI file by python's configparser), the
// result kinds, sorting, and the manage mode's deletion; and the icon lookups of its rows.
#include "Dravonix/tree/core/ObjBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "Dravonix/tree/core/ObjectIcons.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"

using namespace objbrowse;

namespace {

// Gives the tests a switch for the base class's debug state, which the deletion test needs; the
// project's contents come from Project below.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe") {}
    void SetDebug(bool on) { m_debugMode = on; }
};

// Returns a new variable that the callers pass straight on to AddVar. Without a third argument it
// belongs to the group Main.
CPlcVar* Var(const std::wstring& name, const std::wstring& type, const std::wstring& group = L"Main")
{
    auto* var = new CPlcVar(name, type);
    var->SetGroupName(group);
    return var;
}

// The project: programs, blocks, functions (one a system function), globals in two groups (one of a structure,
// one of a block type), a structure, an interface; two libraries and a target with a block each; operators with
// RET and JMP; embedded functions and types.
struct Project {
    Manager manager;
    CPlcVarGroup* io = nullptr;
    Project()
    {
        // The setting is static and holds for the whole process, so it is made before the first
        // object is named.
        CPlcObject::SetCaseSensitivity(true);
        auto main = std::make_unique<CPlcModule>(L"MAIN");
        main->AddObject(new CPlcProgram(L"Main"));
        main->AddObject(new CPlcProgram(L"Aux"));
        main->AddObject(new CPlcFunctionBlock(L"Pump"));
        main->AddObject(new CPlcFunctionBlock(L"PumpBase"));
        auto* fn = new CPlcFunction(L"Scale");
        fn->SetDescription(L"scales a value");
        main->AddObject(fn);
        auto* system = new CPlcFunction(L"SysHelper");
        // The flag decides which check shows this function: Functions leaves it out, Standard
        // functions lists it.
        system->SetSystemFunction(true);
        main->AddObject(system);
        main->AddObject(new CPlcStruct(L"Recipe"));
        main->AddObject(new CPlcInterface(L"IRun"));
        // The reference leads into the module itself, so it is filled here, before the module is
        // handed to the manager.
        CPlcGlobalVars& globals = main->GetGlobalVars();
        globals.AddVar(Var(L"speed", L"INT"));
        // The type names of this variable and the next match the structure Recipe and the block
        // Pump above. The icon test relies on that match to find the kind behind each type name.
        globals.AddVar(Var(L"recipe", L"Recipe"));
        globals.AddVar(Var(L"pump1", L"Pump"));
        globals.AddVar(Var(L"hidden", L"INT"));
        // Flags the last variable of the first group, so it must directly follow the line that
        // adds "hidden"; a variable added in between would be hidden instead.
        static_cast<CPlcVar*>(globals.GetGroup(0)->GetVarList().GetTail())->SetHidden(true);
        globals.AddVar(Var(L"start", L"BOOL", L"IO"));
        io = globals.GetGroup(L"IO");
        manager.SetMainModule(std::move(main));
        // The libraries are added with util first, against the alphabet, so that the sorted
        // Library box can be told from the load order.
        for (const wchar_t* name : {L"util.plclib", L"motion.plclib"}) {
            auto library = std::make_unique<CPlcModule>(name);
            library->AddObject(new CPlcFunctionBlock(std::wstring(name) == L"util.plclib" ? L"Ton" : L"Axis"));
            manager.AddLibModule(std::move(library));
            // Each library is entered twice, as a loaded module and as an entry of the workspace's
            // library list.
            manager.GetWorkspace().AppendLibrary({std::wstring(L"/libs/") + name, L"", false});
        }
        auto target = std::make_unique<CPlcModule>(L"TARGET");
        target->AddObject(new CPlcFunctionBlock(L"Hw"));
        manager.SetTargetModule(std::move(target));
        manager.GetStdOperators().AddTail(new CPlcOperator(L"ADD", OPT_ADD, 2));
        manager.GetStdOperators().AddTail(new CPlcOperator(L"RET", OPT_RET));
        manager.GetStdOperators().AddTail(new CPlcOperator(L"JMP", OPT_JMP));
        manager.GetEmbeddedFunctions().AddTail(new CPlcFunction(L"SIN"));
        // The type is built from its code and then named by hand, because the rows are listed and
        // compared by name.
        auto* intType = new CPlcType(TYVAR_INT);
        intType->SetName(L"INT");
        auto* realType = new CPlcType(TYVAR_REAL);
        realType->SetName(L"REAL");
        manager.GetEmbeddedTypes().AddTail(intType);
        manager.GetEmbeddedTypes().AddTail(realType);
        // Interfaces count as a kind to browse only while this is on; the settings test switches
        // it off to see them drop out.
        manager.GetWorkspace().SetUseObjectOriented(true);
    }
};

// Joins the row names with blanks in row order, so that one comparison checks both which rows
// there are and how they are sorted. No rows give an empty text.
std::wstring Names(const std::vector<Row>& rows)
{
    std::wstring text;
    for (const Row& row : rows)
        text += (text.empty() ? L"" : L" ") + row.object->GetName();
    return text;
}

// Returns the index of the first row with this name, or -1 if there is none. An index holds only
// until the rows are filled or sorted again, so the tests look it up anew after such a step.
int RowOf(const CObjBrowserModel& model, const std::wstring& name)
{
    for (std::size_t i = 0; i < model.Rows().size(); ++i)
        if (model.Rows()[i].object->GetName() == name)
            return int(i);
    return -1;
}

std::wstring Utf(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

TEST(ObjBrowser, RowsByKindLocationLibraryAndExclusions)
{
    Project p;
    // A row sets either the location or the library: with a library index other than 0 the
    // location is not applied.
    struct Case {
        const char* what;
        unsigned checks;
        int location; // index in the Location box
        int library;  // index in the Library box (0 All)
        const wchar_t* pattern;
        const wchar_t* rows;
    } cases[] = {
        {"programs", BROWSE_PROGRAMS, 0, 0, L"*", L"Aux Main"},
        {"blocks everywhere", BROWSE_FUNCTION_BLOCKS, 0, 0, L"*", L"Axis Hw Pump PumpBase Ton"},
        {"blocks of the project", BROWSE_FUNCTION_BLOCKS, 1, 0, L"*", L"Pump PumpBase"},
        {"blocks of the target", BROWSE_FUNCTION_BLOCKS, 2, 0, L"*", L"Hw"},
        {"blocks of one library", BROWSE_FUNCTION_BLOCKS, 0, 2, L"*", L"Ton"},
        {"pattern", BROWSE_FUNCTION_BLOCKS, 0, 0, L"Pu*", L"Pump PumpBase"},
        {"functions leave system functions out", BROWSE_FUNCTIONS, 1, 0, L"*", L"Scale"},
        {"standard functions keep them, and the embedded ones", BROWSE_STANDARD_FUNCTIONS, 0, 0, L"S*",
         L"Scale SIN SysHelper"},
        {"Project hides standard functions and operators", BROWSE_STANDARD_FUNCTIONS | BROWSE_OPERATORS, 1, 0, L"*",
         L""},
        {"operators", BROWSE_OPERATORS, 0, 0, L"*", L"ADD JMP RET"},
        {"variables leave hidden ones out", BROWSE_VARIABLES, 1, 0, L"*", L"pump1 recipe speed start"},
        {"user types and interfaces", BROWSE_USER_TYPES | BROWSE_INTERFACES, 1, 0, L"*", L"IRun Recipe"},
        {"basic types", BROWSE_BASIC_TYPES, 0, 0, L"*", L"INT REAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so no filter is carried over from the one before.
        CObjBrowserModel model(&p.manager, BROWSE_PICK, 0x37F, c.checks);
        model.SetKindChecks(true, true);
        // The pattern must be set before the call below, because that call fills the rows and no
        // further Fill follows.
        model.Pattern = c.pattern;
        if (c.library)
            model.LibraryChanged(c.library);
        else
            model.LocationChanged(c.location);
        EXPECT_EQ(Names(model.Rows()), c.rows);
    }
    // Choosing a library sets the query's location to Library while the Location box stays at All.
    CObjBrowserModel model(&p.manager, BROWSE_PICK, 0x37F, BROWSE_FUNCTION_BLOCKS);
    model.SetKindChecks(true, true);
    // Index 0 is All and the libraries follow by name, so 1 is motion.plclib with Axis and 2 is
    // util.plclib with Ton, as in the case "blocks of one library".
    model.LibraryChanged(1);
    EXPECT_EQ(model.LibraryItems()[1].text, L"motion.plclib"); // sorted by name
    EXPECT_EQ(model.Query()->GetFiltSymLoc(), SYMLOC_LIBRARY);
    EXPECT_EQ(model.LocationIndex, 0);
    EXPECT_EQ(Names(model.Rows()), L"Axis");
    // The edited object is left out; another kind's object of the same name stays.
    CObjBrowserModel excluding(&p.manager, BROWSE_PICK, 0x30F, 0x30F);
    excluding.SetKindChecks(true, true);
    excluding.LocationChanged(1);
    // A variable with the name of the block Pump: if exclusion went by name alone, the block would
    // vanish from the rows.
    CPlcVar sameName(L"Pump", L"INT");
    excluding.ExcludedObjects.AddTail(p.manager.GetMainModule()->FindObject(L"PumpBase"));
    excluding.ExcludedObjects.AddTail(&sameName);
    // The exclusions were added after LocationChanged had filled the rows, so they take effect
    // with this refill.
    excluding.Fill(false);
    EXPECT_EQ(RowOf(excluding, L"PumpBase"), -1);
    EXPECT_GE(RowOf(excluding, L"Pump"), 0);
    // Checked kinds outside the allowed ones leave every box unchecked.
    CObjBrowserModel find(&p.manager, BROWSE_PICK_MANY, 7, 0x10);
    find.SetKindChecks(true, true);
    EXPECT_EQ(find.Checks, 0u);
    EXPECT_TRUE(find.Fill(false).empty());
}

TEST(ObjBrowser, VariableGroupsLocalVariablesAndIcons)
{
    Project p;
    CObjBrowserModel model(&p.manager, BROWSE_PICK, BROWSE_VARIABLES | BROWSE_LOCAL_VARIABLES, BROWSE_VARIABLES);
    // This list takes the address of a variable on the stack, so it must not delete its elements.
    // The model keeps a pointer to the list, which therefore has to stay alive while the model is
    // filled.
    CPlcObjList locals(true);
    CPlcVar local(L"counter", L"DINT");
    locals.AddTail(&local);
    model.LocalVariables = &locals;
    model.SetKindChecks(true, false);
    model.Fill(true);
    // The three items are the one for all groups at index 0, then IO and Main by name.
    ASSERT_EQ(model.GroupItems().size(), 3u);
    EXPECT_EQ(model.GroupItems()[1].text, L"IO");
    // The local variable is sorted in among the globals by name, and the variable "hidden" is
    // missing.
    EXPECT_EQ(Names(model.Rows()), L"counter pump1 recipe speed start");
    model.GroupIndex = 1;
    model.Fill(false);
    EXPECT_EQ(Names(model.Rows()), L"start"); // the local variable is in no group: left out
    // Back to all groups, because the icon checks look up rows such as pump1 and counter that the
    // IO group does not have.
    model.GroupIndex = 0;
    model.Fill(false);
    // A variable of a block type shows the block variable's icon, of a structure the structure variable's.
    const auto icon = [&](const wchar_t* name) { return model.Rows()[std::size_t(RowOf(model, name))].icon; };
    // A row's icon is an index into this table, and the table gives the icon's id. Index 86, for
    // example, leads to id 991.
    const auto ids = objicon::ObjectIconIds();
    EXPECT_EQ(icon(L"pump1"), 91);
    EXPECT_EQ(icon(L"recipe"), 86);
    // The same id that GetTypeIcon gives for a structure. GetObjectIcon on such a variable finds
    // no icon, as the next test shows, so the browser must first look up the type by its name in
    // the project.
    EXPECT_EQ(ids[std::size_t(icon(L"recipe"))], 991);
    EXPECT_EQ(ids[std::size_t(icon(L"speed"))], 194);
    EXPECT_EQ(ids[std::size_t(icon(L"counter"))], 196);
    // The icon step restores the query's filters.
    EXPECT_EQ(model.Query()->GetFiltObjType(), std::uint32_t(PLCOBJ_VAR));
}

// The objects stand alone without a project, so each result comes from the object itself. That is
// why a variable of type Recipe has no icon here, while the structure Recipe has one.
TEST(ObjectIcons, LookupTable)
{
    CPlcFunction mod(L"MOD"), lowerMod(L"mod"), toInt(L"TO_INT"), fabs(L"FABS"), find(L"FIND"), mine(L"Mine");
    CPlcVar boolPointer(L"p", L"POINTER TO BOOL"), real(L"r", L"REAL"), lint(L"l", L"LINT"), st(L"s", L"Recipe");
    CPlcOperator ret(L"RET", OPT_RET), call(L"CAL", OPT_CAL);
    CPlcStruct recipe(L"Recipe");
    CPlcType boolType(TYVAR_BOOL), timeType(TYVAR_TIME);
    boolType.SetName(L"BOOL");
    timeType.SetName(L"TIME");
    CPlcFunctionBlock block(L"B");
    CPlcProgram program(L"P");
    // The functions return a valid index even when nothing fits, or for null: its id is 1370. The
    // table can therefore be read without a check for a missing icon.
    const auto id = [](int index) { return objicon::ObjectIconIds()[std::size_t(index)]; };
    struct Case {
        const char* what;
        int index;
        int iconId;
    } cases[] = {
        {"MOD", objicon::GetObjectIcon(&mod), 269},
        {"mod in lower case is another function", objicon::GetObjectIcon(&lowerMod), 227},
        {"conversion", objicon::GetObjectIcon(&toInt), 291},
        {"FABS", objicon::GetObjectIcon(&fabs), 785},
        {"FIND", objicon::GetObjectIcon(&find), 1358},
        {"own function", objicon::GetObjectIcon(&mine), 227},
        {"pointer to BOOL", objicon::GetObjectIcon(&boolPointer), 138},
        {"REAL", objicon::GetObjectIcon(&real), 259},
        {"LINT has none", objicon::GetObjectIcon(&lint), 1370},
        {"structure variable by its object", objicon::GetObjectIcon(&st), 1370},
        {"structure variable by its type", objicon::GetTypeIcon(&recipe), 991},
        {"RET", objicon::GetObjectIcon(&ret), 305},
        {"CAL has none", objicon::GetObjectIcon(&call), 1370},
        {"basic type BOOL", objicon::GetObjectIcon(&boolType), 138},
        {"basic type TIME", objicon::GetObjectIcon(&timeType), 1370},
        {"structure", objicon::GetObjectIcon(&recipe), 974},
        {"block", objicon::GetObjectIcon(&block), 225},
        {"program", objicon::GetObjectIcon(&program), 987},
        {"none", objicon::GetObjectIcon(nullptr), 1370},
        {"type of another kind", objicon::GetTypeIcon(&program), 1370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(id(c.index), c.iconId);
    }
    // Id 138 occurs more than once in the table, so the id check above cannot tell the copies
    // apart; this one fixes the index.
    EXPECT_EQ(objicon::GetObjectIcon(&boolPointer), 78); // the second BOOL copy
    // The valid indexes are 0 to 92. The tests also name 78, 86 and 91 directly, so an icon
    // inserted before these would shift them.
    EXPECT_EQ(objicon::ObjectIconIds().size(), 93u);
}

TEST(ObjBrowser, SettingsPerModeAndKinds)
{
    Project p;
    TempFolder folder;
    const auto file = folder.path() / "Dravonix.ini";
    {
        // The inner block ends the life of the profile before python opens the same file, so no
        // setting can still be waiting to be written.
        qe::Profile profile(file);
        CObjBrowserModel manage(&p.manager, BROWSE_MANAGE, 0x30F, 0x30F);
        // The key is a hexadecimal number with the kinds in the low bits and the mode above them:
        // mode 4 shifted by 16 bits plus 0x30F gives 4030F. Mode 0 adds nothing, which is why
        // kinds 7 in pick mode use plain DlgObjBrowser_7.
        EXPECT_EQ(manage.ProfileSection(), L"DlgObjBrowser_4030F");
        manage.SetKindChecks(true, true);
        manage.Checks = BROWSE_PROGRAMS | BROWSE_INTERFACES;
        manage.Pattern = L"Pu*";
        // Set directly, as just the saving matters here; the rows of this model are not read.
        manage.LocationIndex = 1;
        manage.SaveSettings(profile);
        // The last argument sets the top bit of the key, so 1 becomes 80000001. Such a browser
        // keeps its settings apart from the ordinary one with the same mode and kinds.
        CObjBrowserModel fixed(&p.manager, BROWSE_PICK, 1, 1, nullptr, true);
        EXPECT_EQ(fixed.ProfileSection(), L"DlgObjBrowser_80000001");
        CObjBrowserModel fixedManage(&p.manager, BROWSE_MANAGE, 0x30F, 0x30F, nullptr, true);
        EXPECT_EQ(fixedManage.ProfileSection(), L"DlgObjBrowser_8004030F");
        fixedManage.SetKindChecks(true, true);
        fixedManage.SaveSettings(profile);
        // Mode 2 without object-oriented features: the interfaces drop out of the kinds and the key.
        p.manager.GetWorkspace().SetUseObjectOriented(false);
        // The model must be created while the flag is off. Interfaces are the bit 0x200, so 0x30F
        // becomes 0x10F, and mode 2 in front gives 2010F.
        CObjBrowserModel import(&p.manager, BROWSE_IMPORT, 0x30F, 0x30F);
        EXPECT_EQ(import.ProfileSection(), L"DlgObjBrowser_2010F");
        // Needed again for the model that loads the settings below: without interfaces its key
        // would be 4010F, a section nobody has written.
        p.manager.GetWorkspace().SetUseObjectOriented(true);
        // Stored checks all 0 keep the constructor's.
        profile.WriteInt(L"DlgObjBrowser_7", L"Programs", 0);
        // Mode 0 with kinds 7 reads the section written just above, which holds no checked kind.
        // An empty choice is not taken over, so the 2 passed here stays.
        CObjBrowserModel zero(&p.manager, BROWSE_PICK, 7, 2);
        zero.SetKindChecks(true, true);
        zero.LoadSettings(profile);
        EXPECT_EQ(zero.Checks, 2u);
        // The stored settings come back.
        CObjBrowserModel again(&p.manager, BROWSE_MANAGE, 0x30F, 0x30F);
        again.SetKindChecks(true, true);
        again.LoadSettings(profile);
        EXPECT_EQ(again.Checks, unsigned(BROWSE_PROGRAMS | BROWSE_INTERFACES));
        EXPECT_EQ(again.Pattern, L"Pu*");
        EXPECT_EQ(again.LocationIndex, 1);
        // Loading also applies the settings: the stored index 1 has reached the query as the
        // project location.
        EXPECT_EQ(again.Query()->GetFiltSymLoc(), SYMLOC_PROJECT);
        // The blocks Pump and PumpBase would match the pattern, but their kind is not checked.
        // Main, Aux and IRun are of the checked kinds and do not match.
        EXPECT_EQ(Names(again.Rows()), L""); // no program matches Pu*, no interface either
    }
    // Read back by a reader we did not write.
    const std::string script = "import configparser,sys\n"
                               "c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                               "s=c['DlgObjBrowser_4030F']\n"
                               "print(list(s.keys()))\n"
                               "print(s['Programs'],s['Interfaces'],s['Functions'],s['Name'],s['Location'])\n"
                               "f=c['DlgObjBrowser_8004030F']\n"
                               "print('Programs' in f, f['Name'])\n";
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before python runs it.
    std::ofstream(folder.path() / "read.py") << script;
    // The output goes through a file because std::system returns a status and no text.
    const std::string command =
        "python3 " + (folder.path() / "read.py").string() + " " + file.string() + " > " + (folder.path() / "out").string();
    // A missing section or key makes the script fail with a status other than 0, and the test
    // stops here instead of comparing empty lines.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(folder.path() / "out");
    std::string keys, values, fixed;
    std::getline(in, keys);
    std::getline(in, values);
    std::getline(in, fixed);
    // This fixes the spelling and the order of the keys. The script keeps upper and lower case
    // through optionxform, as configparser would otherwise turn the keys into lower case.
    EXPECT_EQ(keys, "['Location', 'Variable', 'Library', 'VarGroup', 'Programs', 'Function Blocks', 'Functions', "
                    "'Variables', 'User types', 'Operators', 'Interfaces', 'Standard functions', 'Local variables', "
                    "'Basic types', 'Name']");
    // In the order printed: Programs 1, Interfaces 1, Functions 0, then the pattern and the
    // location index.
    EXPECT_EQ(values, "1 1 0 Pu* 1");
    // With fixed kinds no check is stored, but the pattern is; it is still the untouched "*".
    EXPECT_EQ(fixed, "False *");
}

TEST(ObjBrowser, ResultKindsSortingAndManyChoices)
{
    Project p;
    CObjBrowserModel model(&p.manager, BROWSE_PICK, 0x6E, 0x6E);
    model.SetKindChecks(true, true);
    model.Fill(false);
    // Accept takes row indexes and sets SelectedObject and ResultKind from them. CorrectResultKind
    // must come after it, since it works on that choice: it tells RET and JMP from ordinary
    // operators such as ADD.
    model.Accept({RowOf(model, L"RET")});
    model.CorrectResultKind();
    EXPECT_EQ(model.ResultKind, BROWSE_RESULT_RETURN);
    model.Accept({RowOf(model, L"JMP")});
    model.CorrectResultKind();
    EXPECT_EQ(model.ResultKind, BROWSE_RESULT_JUMP);
    model.Accept({RowOf(model, L"ADD")});
    model.CorrectResultKind();
    EXPECT_EQ(model.ResultKind, BROWSE_RESULT_OPERATOR);
    model.Accept({RowOf(model, L"Pump")});
    EXPECT_EQ(model.ResultKind, BROWSE_RESULT_FB);
    model.Accept({RowOf(model, L"speed")});
    EXPECT_EQ(model.ResultKind, BROWSE_RESULT_VARIABLE);
    // An empty choice has to clear the object left from the call before, here the variable speed.
    model.Accept({});
    EXPECT_EQ(model.SelectedObject, nullptr);
    // Sorting: names ascending, the first header click descending, further clicks reverse.
    CObjBrowserModel blocks(&p.manager, BROWSE_PICK_MANY, 2, 2);
    blocks.SetKindChecks(true, true);
    blocks.LocationChanged(1);
    EXPECT_EQ(Names(blocks.Rows()), L"Pump PumpBase");
    // The rows start in ascending order, so the first click on the name column already turns them
    // round.
    blocks.HeaderClick(0);
    EXPECT_EQ(Names(blocks.Rows()), L"PumpBase Pump");
    blocks.HeaderClick(2);
    EXPECT_EQ(Names(blocks.Rows()), L"Pump PumpBase");
    // Mode 1 leaves the chosen objects in reverse row order.
    CObjBrowserModel many(&p.manager, BROWSE_PICK_MANY, 1 | 2, 1 | 2);
    CPlcObjList chosen(true);
    many.ChosenObjects = &chosen;
    many.SetKindChecks(true, true);
    many.LocationChanged(1);
    ASSERT_EQ(Names(many.Rows()), L"Aux Main Pump PumpBase");
    // Rows 0, 1 and 2 are Aux, Main and Pump, so the list reads Pump, Main, Aux. PumpBase in row 3
    // was not chosen.
    many.Accept({0, 1, 2});
    ASSERT_EQ(chosen.GetCount(), 3u);
    EXPECT_EQ(chosen[0]->GetName(), L"Pump");
    EXPECT_EQ(chosen[2]->GetName(), L"Aux");
}

TEST(ObjBrowser, DeleteAsksOnceAndRefills)
{
    Project p;
    CObjBrowserModel model(&p.manager, BROWSE_MANAGE, 0x30F, 0x30F);
    model.SetKindChecks(true, true);
    model.LocationChanged(0);
    std::vector<std::wstring> asked, closed;
    // The callback below captures this by reference, so a later assignment changes what the same
    // callback answers.
    int answer = prj::IDNO;
    auto ask = [&](const std::wstring& text, unsigned) {
        asked.push_back(text);
        return answer;
    };
    // Reads the object's name, so DeleteObjects has to call it while the object still exists.
    auto close = [&](CPlcObject* object) { closed.push_back(object->GetName()); };
    // The indexes belong to the current rows. They can be used for both calls because the first
    // one is answered with No and leaves the rows alone; after the second they are out of date.
    const std::vector<int> two = {RowOf(model, L"Aux"), RowOf(model, L"Scale")};
    EXPECT_FALSE(model.DeleteObjects(two, ask, close));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"Delete all 2 selected PLC Objects?\n\nAux\nScale\n");
    EXPECT_GE(RowOf(model, L"Aux"), 0);
    answer = prj::IDYES;
    EXPECT_TRUE(model.DeleteObjects(two, ask, close));
    // Two in total, one for each call, although each call covers two objects.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(RowOf(model, L"Aux"), -1);
    EXPECT_EQ(RowOf(model, L"Scale"), -1);
    EXPECT_EQ(p.manager.GetMainModule()->FindObject(L"Aux"), nullptr);
    // Two names and not four: the call answered with No closed nothing.
    EXPECT_EQ(closed, (std::vector<std::wstring>{L"Aux", L"Scale"}));
    // One row: the kind and the name; a library block cannot be deleted: only the notice.
    asked.clear();
    // The answer is still Yes, yet the block stays out of reach: the text is a notice, and the
    // call returns false.
    EXPECT_FALSE(model.DeleteObjects({RowOf(model, L"Ton")}, ask, close));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"The selected PLC Objects cannot be deleted because of their type "
                                                L"or location."}));
    asked.clear();
    // No keeps Pump in the project, as it is one of the six rows used next.
    answer = prj::IDNO;
    model.DeleteObjects({RowOf(model, L"Pump")}, ask, close);
    EXPECT_EQ(asked[0], L"Delete the selected PLC Object ?\n\nType  - Function block\nName - Pump");
    // Six deletable rows list five names and "...".
    asked.clear();
    for (int i = 0; i < 4; ++i)
        p.manager.GetMainModule()->AddObject(new CPlcProgram(L"P" + std::to_wstring(i)));
    // The programs were added straight to the module, behind the model's back, so the rows must be
    // filled again before RowOf can find them.
    model.Fill(false);
    std::vector<int> six;
    for (const wchar_t* name : {L"Main", L"Pump", L"P0", L"P1", L"P2", L"P3"})
        six.push_back(RowOf(model, name));
    // The names above are not in row order; sorting gives the ascending indexes that a selection
    // in a list would have.
    std::sort(six.begin(), six.end());
    model.DeleteObjects(six, ask, close);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"Delete all 6 selected"), std::wstring::npos);
    // The last four characters are a line break and three dots, which stand for the sixth name.
    EXPECT_EQ(asked[0].substr(asked[0].size() - 4), L"\n...");
    // Read-only or debugging projects delete nothing and ask nothing.
    asked.clear();
    p.manager.SetDebug(true);
    // The indexes are still valid, since the question before was answered with No. The empty list
    // of questions shows that the debug state is checked before anything is asked.
    EXPECT_FALSE(model.DeleteObjects(six, ask, close));
    EXPECT_TRUE(asked.empty());
    // Open source: library blocks and system... are refused; project objects open.
    int refused = 0;
    // Returns the objects that may be opened and counts the others in refused: of the two rows
    // Main is returned and Ton is counted.
    const auto open = model.OpenableObjects({RowOf(model, L"Main"), RowOf(model, L"Ton")}, refused);
    EXPECT_EQ(open.size(), 1u);
    EXPECT_EQ(refused, 1);
}

} // namespace
