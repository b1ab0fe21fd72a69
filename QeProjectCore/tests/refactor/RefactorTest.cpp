/*
 * Checks the rename engine and its helpers on small projects built in memory and on a fixture
 * project read from disk. Most tests pick an object out of the project, pass it to RenamePlcObject
 * with a new name, and compare the POU bodies, the declaration texts and the object names with the
 * expected ones. Lower-level tests drive the occurrence bank, the token utilities and the text
 * search directly, without a rename. The case sensitivity of names is static state of CPlcObject,
 * so the fixtures save it in SetUp and put it back in TearDown. The last test writes each renamed
 * project as IEC text, compares it with a golden file and reads it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../manager/ManagerTestSupport.h"
#include "GraphElements.h"
#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeProjectCore/refactor/OccurrenceFinderUtils.h"
#include "QeProjectCore/refactor/Rename.h"
#include "QeProjectCore/refactor/ValidateNewName.h"
#include "QeSyntax/Parser.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTranslator/st/StParser.h"

using namespace prj;

namespace {

// Returns a raw heap object. Each caller here hands it straight to a group, structure, POU or list
// and none deletes it, so a variable made and not handed on would leak.
CPlcVar* Var(const std::wstring& name, const std::wstring& type = L"INT")
{
    return new CPlcVar(name, type);
}

// Builds a POU whose declaration exists only as text: nothing here turns that text into variables.
// A caller that wants variable objects as well adds them with AddVariable, and has to keep both in
// step by hand. With an empty declaration argument the declaration is neither set nor activated.
template <class Pou>
Pou* MakePou(const std::wstring& name, int language, const std::wstring& body, const std::wstring& declaration = {})
{
    auto* pou = new Pou(name, language);
    pou->SetSourceText(body);
    if (!declaration.empty()) {
        pou->GetIECDeclaration().SetIECDeclarationString(declaration);
        pou->GetIECDeclaration().SetIECDeclarationActive(true);
    }
    return pou;
}

// A project of ST and IL POUs: globals g and count in group G; structures S (b : S2, m) and S2 (m);
// Motor (in, out) used by Main and by the block User; the method Go declared by IRun, implemented by
// Base and overridden by Derived.
struct Project {
    // All of these are plain pointers into the module, which the project manager owns once
    // FillProject has handed it over. They stay usable only while the manager keeps that module,
    // and the tests must not delete them.
    CPlcModule* module = nullptr;
    CPlcProgram* main = nullptr;
    CPlcProgram* other = nullptr;
    CPlcFunctionBlock* motor = nullptr;
    CPlcFunctionBlock* user = nullptr;
    CPlcFunctionBlock* base = nullptr;
    CPlcFunctionBlock* derived = nullptr;
    CPlcInterface* irun = nullptr;
    CPlcVarGroup* group = nullptr;
    CPlcStruct* s = nullptr;
    CPlcStruct* s2 = nullptr;
};

// Builds the whole module first and moves it into the manager last. The pointers in the returned
// Project remain valid because the move passes on the unique_ptr and not the module itself. Tests
// compare whole bodies and declaration strings, so changing a text below means changing the
// expectations too.
Project FillProject(CPrjManager& manager)
{
    Project p;
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    // Taken before the move at the end: after it the local unique_ptr is null and could no longer
    // supply the address.
    p.module = module.get();
    p.group = new CPlcVarGroup(L"G");
    module->GetGlobalVars().AddGroup(p.group);
    p.group->AddVar(Var(L"g"));
    p.group->AddVar(Var(L"count"));
    // The declaration text repeats the variables just added to the group. A rename has to change
    // both the variable object and this text, and tests check the text to see that it did.
    p.group->GetIECDeclaration().SetIECDeclarationString(L"VAR_GLOBAL\n  g : INT;\n  count : INT;\nEND_VAR\n");

    // Both structures have a member m, so the name alone does not say which one is meant. In Main,
    // a.b.m leads through b to S2 while a.m stops at S; a rename of one must leave the other as it
    // is.
    p.s2 = new CPlcStruct(L"S2");
    p.s2->AddMember(Var(L"m"));
    p.s = new CPlcStruct(L"S");
    p.s->AddMember(Var(L"b", L"S2"));
    p.s->AddMember(Var(L"m"));
    module->AddObject(p.s2);
    module->AddObject(p.s);

    p.motor = MakePou<CPlcFunctionBlock>(L"Motor", TYSRC_ST, L"out := in AND g > 0;\n",
                                         L"VAR_INPUT\n  in : BOOL;\nEND_VAR\nVAR_OUTPUT\n  out : BOOL;\nEND_VAR\n");
    p.motor->AddVariable(Var(L"in", L"BOOL"), PLCVARLIST_INPUT);
    p.motor->AddVariable(Var(L"out", L"BOOL"), PLCVARLIST_OUTPUT);
    module->AddObject(p.motor);

    // The call has the formal name in on the left and the global g on the right. A rename of
    // Motor's input changes the first, a rename of the global the second, so this one line serves
    // both tests.
    p.user = MakePou<CPlcFunctionBlock>(L"User", TYSRC_ST, L"m2(in := g);\n", L"VAR\n  m2 : Motor;\nEND_VAR\n");
    p.user->AddVariable(Var(L"m2", L"Motor"), PLCVARLIST_LOCAL);
    module->AddObject(p.user);

    p.irun = new CPlcInterface(L"IRun");
    // The prototype has its own speed variable, separate from those of the two implementations
    // below. Renaming the input of one method therefore has to visit three variable objects.
    auto* proto = new CPlcMethodPrototype(L"Go");
    proto->GetInputVars().AddTail(Var(L"speed"));
    p.irun->AddPrototype(proto);
    module->AddObject(p.irun);
    p.base = MakePou<CPlcFunctionBlock>(L"Base", TYSRC_ST, L"");
    p.base->AddInterfaceName(L"IRun");
    auto* baseGo = MakePou<CPlcMethod>(L"Go", TYSRC_ST, L"g := speed;\n");
    baseGo->AddVariable(Var(L"speed"), PLCVARLIST_INPUT);
    p.base->AddMethod(baseGo);
    p.derived = MakePou<CPlcFunctionBlock>(L"Derived", TYSRC_ST, L"");
    p.derived->SetBaseName(L"Base");
    // In SUPER.Go(speed := speed * 2) the left speed is the formal of the inherited method and the
    // right one is this method's own input. A rename of the method touches neither, while a rename
    // of the input must change both.
    auto* derivedGo = MakePou<CPlcMethod>(L"Go", TYSRC_ST, L"SUPER.Go(speed := speed * 2);\nTHIS.Go(speed := 0);\n");
    derivedGo->AddVariable(Var(L"speed"), PLCVARLIST_INPUT);
    p.derived->AddMethod(derivedGo);
    module->AddObject(p.base);
    module->AddObject(p.derived);

    // Each line sets a trap for a rename: in as formal and as member access, g as a global, count
    // hidden by a local of the same name, m reached through two structure types, speed as a formal
    // only, and 'g' inside a string literal, which must never change.
    p.main = MakePou<CPlcProgram>(L"Main", TYSRC_ST,
                                  L"inst(in := x);\nx := inst.in;\ng := g + 1;\ncount := count + 1;\n"
                                  L"a.b.m := a.m;\nd.Go(speed := g);\nb.Go(speed := 2);\ns := 'g';\n",
                                  L"VAR\n  inst : Motor;\n  x : BOOL;\n  a : S;\n  count : INT;\n"
                                  L"  d : Derived;\n  b : Base;\n  s : STRING;\nEND_VAR\n");
    // The same seven variables as in the declaration text, now as objects. The expected results
    // depend on their types: inst must be a Motor for inst.in to count as its input, and the local
    // count is what hides the global one.
    for (auto [name, type] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"inst", L"Motor"},
                                                                                    {L"x", L"BOOL"},
                                                                                    {L"a", L"S"},
                                                                                    {L"count", L"INT"},
                                                                                    {L"d", L"Derived"},
                                                                                    {L"b", L"Base"},
                                                                                    {L"s", L"STRING"}})
        p.main->AddVariable(Var(name, type), PLCVARLIST_LOCAL);
    module->AddObject(p.main);
    // An IL body that uses the global g, so that a rename is seen to reach a language other than
    // ST.
    p.other = MakePou<CPlcProgram>(L"Other", TYSRC_IL, L"LD g\nADD 1\nST g\n");
    module->AddObject(p.other);

    manager.SetMainModule(std::move(module));
    manager.SetTargetModule(std::make_unique<CPlcModule>(L"TARGET"));
    return p;
}

// Every ST body of the module parses without an error message.
void ExpectStBodiesParse(CPlcModule& module)
{
    // Parses a body according to the kind of POU it belongs to. Bodies in other languages are
    // passed over, so this says nothing about IL or graphic code. The body is copied into a local
    // first, which keeps the text alive while the tree is examined.
    auto check = [](CPlcProgram* pou, StPouKind kind) {
        if (pou->GetLanguage() != TYSRC_ST)
            return;
        CStParser parser;
        StParseOptions options;
        options.pouKind = kind;
        options.caseSensitive = true;
        const std::wstring body = pou->GetSourceText();
        const CStTree& tree = parser.Parse(body, options);
        EXPECT_TRUE(tree.messages.empty()) << "body of " << utils::ToStdString(pou->GetName());
    };
    for (CPlcObject* object : module.GetPrograms())
        check(static_cast<CPlcProgram*>(object), StPouKind::Program);
    for (CPlcObject* object : module.GetFunctionBlocks()) {
        check(static_cast<CPlcProgram*>(object), StPouKind::FunctionBlock);
        for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(object)->GetMethods())
            check(static_cast<CPlcProgram*>(method), StPouKind::Method);
    }
}

// The module as IEC text; the module writer leaves LD2 programs to the project store, so they follow
// in the form of the POU writer.
std::wstring WriteProject(CPlcModule& module)
{
    // The result is meant to be read back as well as compared: the round trip test feeds this text
    // to the front end. The order is therefore fixed, with the module first and then the LD2
    // programs in module order.
    CPlcSource source(true);
    source.SaveModule(module, nullptr);
    std::wstring text = source.GetSourceText();
    for (CPlcObject* object : module.GetPrograms())
        if (static_cast<CPlcProgram*>(object)->GetLanguage() == TYSRC_LD2) {
            source.SaveProgram(static_cast<CPlcProgram*>(object), true, true, 0, true);
            text += L"\n" + source.GetSourceText();
        }
    return text;
}

class RefactorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before it is changed, since the setting is shared by all tests of the process.
        // Without the restore in TearDown, later tests would inherit the case-sensitive comparison
        // from here.
        m_oldSensitivity = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        // The project's blocks use globals without external declarations, as its option allows.
        m_manager.GetWorkspace().GetCompilerOptions().SetBExtCheck(false);
        // Runs for each test, so every test starts with an unrenamed project and may change it
        // freely.
        p = FillProject(m_manager);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_oldSensitivity); }

    // Some callers dereference the result at once and so need a name that is in the list; others
    // only test it against null to see whether a renamed variable has arrived.
    static CPlcVar* Find(const CPlcObjList& list, const wchar_t* name)
    {
        return static_cast<CPlcVar*>(list.FindEl(name));
    }
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument, and the call with a module would not compile.
    void ExpectStBodiesParse() { ::ExpectStBodiesParse(*p.module); }

    TestPrjManager m_manager;
    Project p;
    bool m_oldSensitivity = true;
};

// ---- bank ----

// An occurrence that records when it is replaced, and fails on request.
struct Recording : CPlcObjectOccurrence {
    Recording(const std::wstring& name, CPlcObject* parent, std::vector<int>& log, int id, bool fail = false)
        : CPlcObjectOccurrence(name, parent), log(log), id(id), fail(fail)
    {}
    void Replace(const std::wstring&) override
    {
        // Throws before the id is logged, so an entry that fails never shows up in the log. That
        // lets a test tell the entries already replaced from the one that stopped the run.
        if (fail)
            throw CPlcObjectOccurrenceFinderException(std::string("Could not find '.' in method call"));
        log.push_back(id);
    }
    // A reference to the test's own vector: all entries of one test write to the same log, which
    // must still exist whenever Replace runs.
    std::vector<int>& log;
    int id;
    bool fail;
};

// Ranges are character positions with both ends included. In "a:=a+1;" the name stands at 0 and 3.
// Replacing 3 first gives "a:=abc+1;" and then 0 gives "abc:=abc+1;". Starting from the left would
// move the second name from 3 to 5 and make its stored range wrong.
TEST(OccurrenceBankTest, TextualRangesReplaceFromTheRightWhateverTheStoringOrder)
{
    const std::wstring name = L"a";
    for (bool reversed : {false, true}) {
        CPlcProgram pou(L"P", TYSRC_ST);
        pou.SetSourceText(L"a:=a+1;");
        CPlcObjectOccurrenceBank bank;
        std::vector<int> log;
        bank.StoreOccurrence(new Recording(name, &pou, log, 1)); // a non-textual entry is passed over
        // Stores the same two ranges once from right to left and once from left to right. The
        // result must be the same, so the bank has to order the ranges itself instead of relying
        // on the caller.
        for (int first : reversed ? std::vector<int>{3, 0} : std::vector<int>{0, 3})
            bank.StoreOccurrence(new CPlcObjectOccurrenceVarInTextualProgram(name, &pou, first, first));
        bank.ReplaceOccurrences(L"abc");
        EXPECT_EQ(pou.GetSourceText(), L"abc:=abc+1;") << reversed;
        EXPECT_EQ(log, std::vector<int>{1});
    }
    // A copy shares the occurrences and keeps its own order.
    CPlcProgram pou(L"P", TYSRC_ST);
    pou.SetSourceText(L"a+a+a");
    CPlcObjectOccurrenceBank first;
    first.StoreOccurrence(new CPlcObjectOccurrenceVarInTextualProgram(name, &pou, 4, 4));
    // The first bank holds 4 and 0, and the copy then gets 2 as well. Only the copy grows, which
    // the size check on the first bank shows. The copy replaces at 4, 2 and 0 and so turns all
    // three names of "a+a+a" into "bb".
    first.StoreOccurrence(new CPlcObjectOccurrenceVarInTextualProgram(name, &pou, 0, 0));
    CPlcObjectOccurrenceBank copy(first);
    copy.StoreOccurrence(new CPlcObjectOccurrenceVarInTextualProgram(name, &pou, 2, 2));
    EXPECT_EQ(first.GetOccurrences().size(), 2u);
    copy.ReplaceOccurrences(L"bb");
    EXPECT_EQ(pou.GetSourceText(), L"bb+bb+bb");
    // With nothing stored, replacing is a harmless no-op: no exception and no entry created.
    CPlcObjectOccurrenceBank empty;
    empty.ReplaceOccurrences(L"x");
    EXPECT_TRUE(empty.GetOccurrences().empty());
}

// Entries without a text range are replaced in the reverse of the storing order: 4, then 3, then
// 2, which throws. Entry 1 is never reached and the log ends as {4, 3}. Nothing is rolled back,
// and the exception passes through ReplaceOccurrences to the caller.
TEST(OccurrenceBankTest, ReverseOrderAndFailureInTheMiddle)
{
    const std::wstring name = L"M";
    CPlcProgram pou(L"P");
    CPlcObjectOccurrenceBank bank;
    std::vector<int> log;
    bank.StoreOccurrence(new Recording(name, &pou, log, 1)); // a definition: stored first, replaced last
    bank.StoreOccurrence(new Recording(name, &pou, log, 2, true));
    bank.StoreOccurrence(new Recording(name, &pou, log, 3));
    bank.StoreOccurrence(new Recording(name, &pou, log, 4));
    try {
        bank.ReplaceOccurrences(L"N");
        FAIL() << "no exception";
    } catch (const CPlcObjectOccurrenceFinderException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "Could not find '.' in method call");
    }
    EXPECT_EQ(log, (std::vector<int>{4, 3}));
}

TEST(OccurrenceBankTest, ConstructionChecks)
{
    const std::wstring name = L"abc";
    CPlcProgram pou(L"P");
    // Returns the message of the exception thrown while the occurrence is built, or an empty
    // string when construction succeeds. In that case the object is deleted at once, so a check
    // that unexpectedly passes does not leak.
    auto message = [](auto make) {
        try {
            delete make();
        } catch (const CPlcObjectOccurrenceFinderException& e) {
            return e.GetErrorMessage();
        }
        return std::string();
    };
    // Positions 4 to 5 cover two characters while "abc" has three, and the program has no text at
    // all. The next case has a range of the right length, 0 to 2, so that only the null program is
    // left to complain about.
    EXPECT_EQ(message([&] { return new CPlcObjectOccurrenceVarInTextualProgram(name, &pou, 4, 5); }),
              "Error finding abc in P");
    EXPECT_EQ(message([&] { return new CPlcObjectOccurrenceVarInTextualProgram(name, nullptr, 0, 2); }),
              "Null pointer detected");
    // An occurrence in a function result needs a function, and a program is refused. For a real
    // function the result variable must also bear the searched name: here it is F and not abc,
    // which gives the second message.
    EXPECT_EQ(message([&] { return new CPlcObjectOccurrenceInFunctionResult(name, &pou); }),
              "Unexpected object type for P");
    CPlcFunction function(L"F");
    function.SetResultVar(Var(L"F"));
    EXPECT_EQ(message([&] { return new CPlcObjectOccurrenceInFunctionResult(name, &function); }),
              "Function F result name F differs from abc");
}

// ---- token and designator cases ----

TEST(OccurrenceUtilsTest, TokenOperations)
{
    using U = CPlcObjectOccurrenceFinderUtils;
    // The parts are changed in place: "@p^" loses its address and dereference signs and "x[3]" its
    // index, leaving p and x, whose last part matches. A single part gives false even though it
    // equals the name, as there is nothing in front of it to be a member of.
    std::vector<std::wstring> parts{L"@p^", L"x[3]"};
    EXPECT_TRUE(U::FindMatchAndStripTokens(L"x", parts));
    EXPECT_EQ(parts, (std::vector<std::wstring>{L"p", L"x"}));
    std::vector<std::wstring> single{L"x"};
    EXPECT_FALSE(U::FindMatchAndStripTokens(L"x", single));

    // The second argument is the token after the name. One dot followed by an opening bracket
    // counts as a method call; two dots do not, nor does an assignment after the name.
    EXPECT_FALSE(U::IsMethodCall(L"a.b.M", L"("));
    EXPECT_TRUE(U::IsMethodCall(L"inst.M", L"("));
    EXPECT_FALSE(U::IsMethodCall(L"inst.M", L":="));

    std::vector<std::wstring> split;
    // Only dots outside the brackets separate the parts. The dot in b[j.k] belongs to the index,
    // so the result has three parts and not four.
    U::SplitStringAroundArrayIndexes(L"a[i].b[j.k].c", L".", split);
    EXPECT_EQ(split, (std::vector<std::wstring>{L"a[i]", L"b[j.k]", L"c"}));

    EXPECT_EQ(U::FindObjectOfMethodCall(L"@obj.M"), L"obj");
    EXPECT_EQ(U::FindObjectOfMethodCall(L"p^.M"), L"p");
    EXPECT_EQ(U::FindObjectOfMethodCall(L"M"), L"");
    EXPECT_TRUE(U::ContainsUnbalancedBrackets(L"a[1]]"));
    EXPECT_FALSE(U::ContainsUnbalancedBrackets(L"a[1]"));

    // In both cases the given token lies inside a longer designator, and the whole designator is
    // expected, including what stands to the right of the token. The expected start is a character
    // position: in "x := a[1].b[2].c;" the a stands at 5.
    struct Case {
        const wchar_t* text;
        int token;
        const wchar_t* designator;
        int start;
    } cases[] = {{L"a[1].b", 4, L"a[1].b", 0}, {L"x := a[1].b[2].c;", 10, L"a[1].b[2].c", 5}};
    for (const Case& c : cases) {
        CParser parser = MakeParser(TextKind::ST);
        ASSERT_TRUE(parser.Parse(std::wstring(c.text)));
        std::wstring text;
        // Starts at an impossible position, so a start that AdjustToken does not set cannot pass
        // for 0, which is the right answer in the first case.
        int start = -1;
        U::AdjustToken(parser, c.token, text, start);
        EXPECT_EQ(text, c.designator);
        EXPECT_EQ(start, c.start);
    }
}

// The ranges the text search finds for a name in one ST text, with an optional filter type.
class TextSearchTest : public RefactorTest {
protected:
    std::vector<std::pair<int, int>> Ranges(const std::wstring& name, const std::wstring& text,
                                            ObjectVector filter = {})
    {
        // Runs the search alone: the bank is never asked to replace anything, and Main serves only
        // as the scope in which names are resolved. The ranges refer to the text passed in, not to
        // Main's own body.
        CPlcCodeFactory factory;
        CPlcObjectOccurrenceBank bank(factory);
        CPlcObjectOccurrenceFinderTextUtils search(p.module, &bank);
        CPlcObjectOccurrenceFinderTypeUtils types(p.module, p.module->GetGlobalVars(), &bank);
        CPlcObjectOccurrenceFinderOOUtils oo(p.module, &bank);
        // The text search and the type search need each other, so neither can get the other in its
        // constructor. Both must be initialised before the first search.
        search.Initialize(&types);
        types.Initialize(&search, &oo);
        CParser parser = MakeParser(TextKind::ST);
        std::vector<std::pair<int, int>> out;
        search.FindOccurrencesInText(name, p.main, filter, text, parser, [&](int first, int last) {
            out.emplace_back(first, last);
            return new CPlcObjectOccurrenceVarInTextualProgram(name, p.main, first, last);
        });
        return out;
    }
};

TEST_F(TextSearchTest, SimpleAndMemberCases)
{
    using R = std::vector<std::pair<int, int>>;
    // An empty filter looks for a plain variable, a filter with S2 for a member of that structure.
    // In "g := g^ + @g + g.x;" the name stands at 0, 5, 11 and 15, and the signs ^ and @ are not
    // part of the range. In "inst(m := m);" only the m at 10 counts.
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        bool memberOfS2;
        R expected;
    } cases[] = {
        {L"g", L"g := g^ + @g + g.x;", false, R{{0, 0}, {5, 5}, {11, 11}, {15, 15}}},
        {L"g", L"s := 'g'; gg := g1;", false, R{}},
        {L"m", L"inst(m := m);", false, R{{10, 10}}}, // the formal m is not the caller's m
        {L"m", L"a.b.m := a.m;", true, R{{4, 4}}},    // a.m is a member of S, not of S2
        {L"m", L"x.m := 1;", true, R{}},              // x is a BOOL
    };
    for (const Case& c : cases) {
        ObjectVector filter;
        if (c.memberOfS2)
            filter.push_back(p.s2);
        EXPECT_EQ(Ranges(c.name, c.text, filter), c.expected) << utils::ToStdString(c.text);
    }
}

TEST_F(TextSearchTest, InstanceCallsAndBrokenDesignators)
{
    using R = std::vector<std::pair<int, int>>;
    // in := in: only the formal of the call on the Motor instance; x.in names no Motor member.
    EXPECT_EQ(Ranges(L"in", L"inst(in := in, out => x);", {p.motor}), (R{{5, 6}}));
    // In "x := inst.in;" the member name takes the characters 10 and 11, so the range leaves out
    // the instance name and the dot and a replacement keeps both.
    EXPECT_EQ(Ranges(L"in", L"x := inst.in;", {p.motor}), (R{{10, 11}}));
    // Both variables are added to Main for the designator below, whose index contains a dot
    // itself. The search must then end with an exception instead of returning ranges, and the
    // message is compared letter for letter.
    p.main->AddVariable(Var(L"arr", L"S2"), PLCVARLIST_LOCAL);
    p.main->AddVariable(Var(L"i", L"S2"), PLCVARLIST_LOCAL);
    try {
        Ranges(L"m", L"arr[i.j].m := 1;", {p.s2});
        FAIL() << "no exception";
    } catch (const CPlcObjectOccurrenceFinderException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "String coparison failed");
    }
}

// ---- renames through the whole sequence ----

TEST_F(RefactorTest, RenameGlobalSkipsShadowingLocalsAndReachesEveryBody)
{
    // The pointer stays valid through the rename, because the variable object keeps its identity
    // and only its name changes. The next test relies on this when it renames the same object
    // twice.
    CPlcVar* g = p.module->GetGlobalVars().FindVar(L"g");
    RenameResult result = RenamePlcObject(m_manager, *g, L"speedRef");
    ASSERT_TRUE(result.renamed) << result.error;
    // Of Main's body only the uses of the global change: both sides of the addition and the
    // argument of d.Go. The string 'g' stays, and so does every count.
    EXPECT_EQ(p.main->GetSourceText(), L"inst(in := x);\nx := inst.in;\nspeedRef := speedRef + 1;\n"
                                       L"count := count + 1;\na.b.m := a.m;\nd.Go(speed := speedRef);\n"
                                       L"b.Go(speed := 2);\ns := 'g';\n");
    EXPECT_EQ(p.other->GetSourceText(), L"LD speedRef\nADD 1\nST speedRef\n");
    EXPECT_EQ(p.user->GetSourceText(), L"m2(in := speedRef);\n");
    EXPECT_EQ(p.motor->GetSourceText(), L"out := in AND speedRef > 0;\n");
    EXPECT_EQ(p.group->GetIECDeclaration().GetIECDeclarationString(),
              L"VAR_GLOBAL\n  speedRef : INT;\n  count : INT;\nEND_VAR\n");
    EXPECT_TRUE(m_manager.IsModified());
    ExpectStBodiesParse();

    // count is shadowed by Main's local: only the declaration changes.
    CPlcVar* count = p.module->GetGlobalVars().FindVar(L"count");
    ASSERT_TRUE(RenamePlcObject(m_manager, *count, L"total").renamed);
    EXPECT_NE(p.main->GetSourceText().find(L"count := count + 1;"), std::wstring::npos);
    EXPECT_NE(p.group->GetIECDeclaration().GetIECDeclarationString().find(L"total : INT;"), std::wstring::npos);
}

// Without an explicit flag the project's compiler option decides whether a block may use a global without an
// external declaration: Motor uses g without one.
TEST_F(RefactorTest, RenameTakesTheExternalDeclarationOptionOfTheProject)
{
    // Turns the check back on that SetUp switched off. Motor has no external declaration for g, so
    // its g no longer counts as the global and stays, while the IL program Other is still changed.
    m_manager.GetWorkspace().GetCompilerOptions().SetBExtCheck(true);
    CPlcVar* g = p.module->GetGlobalVars().FindVar(L"g");
    ASSERT_TRUE(RenamePlcObject(m_manager, *g, L"speedRef").renamed);
    EXPECT_EQ(p.motor->GetSourceText(), L"out := in AND g > 0;\n") << "not the global: Motor declares no external";
    EXPECT_EQ(p.other->GetSourceText(), L"LD speedRef\nADD 1\nST speedRef\n");
    // The global is now called speedRef, and the explicit false overrides the project's option.
    // Only Other is checked here: Motor still says g, which is no longer the name of this global.
    ASSERT_TRUE(RenamePlcObject(m_manager, *g, L"g2", false).renamed) << "the caller's flag wins";
    EXPECT_EQ(p.other->GetSourceText(), L"LD g2\nADD 1\nST g2\n");
}

TEST_F(RefactorTest, RenameBlockInputReachesInstanceUsesInProgramsAndBlocks)
{
    RenameResult result = RenamePlcObject(m_manager, *Find(p.motor->GetInputVars(), L"in"), L"enable");
    ASSERT_TRUE(result.renamed) << result.error;
    // The 39 characters are the first line with 19, the second with 18, line ends included, and
    // the "g " that opens the third. This shows that the text after the two changed lines follows
    // on undamaged.
    EXPECT_EQ(p.main->GetSourceText().substr(0, 39), L"inst(enable := x);\nx := inst.enable;\ng ");
    EXPECT_EQ(p.user->GetSourceText(), L"m2(enable := g);\n");
    EXPECT_EQ(p.motor->GetSourceText(), L"out := enable AND g > 0;\n");
    EXPECT_EQ(p.motor->GetIECDeclaration().GetIECDeclarationString(),
              L"VAR_INPUT\n  enable : BOOL;\nEND_VAR\nVAR_OUTPUT\n  out : BOOL;\nEND_VAR\n");
    ExpectStBodiesParse();
}

TEST_F(RefactorTest, RenameStructureMemberByTypeOfTheDesignator)
{
    // Member 0 of S2 is its m. In the same statement a.b.m changes and a.m does not, since the
    // search follows the types of the designator: a is an S, and its b is an S2.
    ASSERT_TRUE(RenamePlcObject(m_manager, *p.s2->GetMember(0), L"level").renamed);
    EXPECT_NE(p.main->GetSourceText().find(L"a.b.level := a.m;"), std::wstring::npos);
    EXPECT_EQ(p.s2->GetMember(0)->GetName(), L"level");
}

TEST_F(RefactorTest, RenameMethodAcrossExtendsAndImplements)
{
    // Starts from the overriding method at the lower end of the hierarchy. The rename must climb
    // to Base and to the interface IRun, or Derived would no longer override or implement
    // anything. The calls on d and b, and those through SUPER and THIS, follow.
    auto* derivedGo = static_cast<CPlcMethod*>(p.derived->GetMethods()[0]);
    RenameResult result = RenamePlcObject(m_manager, *derivedGo, L"Start");
    ASSERT_TRUE(result.renamed) << result.error;
    EXPECT_EQ(p.base->GetMethods()[0]->GetName(), L"Start");
    EXPECT_EQ(p.irun->GetPrototypes()[0]->GetName(), L"Start");
    EXPECT_NE(p.main->GetSourceText().find(L"d.Start(speed := g);\nb.Start(speed := 2);"), std::wstring::npos);
    EXPECT_EQ(derivedGo->GetSourceText(), L"SUPER.Start(speed := speed * 2);\nTHIS.Start(speed := 0);\n");
    ExpectStBodiesParse();
}

TEST_F(RefactorTest, RenameMethodInputRenamesEveryImplementationAndPrototype)
{
    // Starts from Base, in the middle of the hierarchy, and must go down to Derived and up to the
    // prototype. In Derived's body speed changes as formal and as the method's own input:
    // SUPER.Go(speed := speed * 2) becomes SUPER.Go(rate := rate * 2).
    auto* baseGo = static_cast<CPlcMethod*>(p.base->GetMethods()[0]);
    ASSERT_TRUE(RenamePlcObject(m_manager, *Find(baseGo->GetInputVars(), L"speed"), L"rate").renamed);
    auto* derivedGo = static_cast<CPlcMethod*>(p.derived->GetMethods()[0]);
    EXPECT_EQ(baseGo->GetSourceText(), L"g := rate;\n");
    EXPECT_EQ(derivedGo->GetSourceText(), L"SUPER.Go(rate := rate * 2);\nTHIS.Go(rate := 0);\n");
    EXPECT_TRUE(Find(derivedGo->GetInputVars(), L"rate"));
    auto* proto = static_cast<CPlcMethodPrototype*>(p.irun->GetPrototypes()[0]);
    EXPECT_TRUE(Find(proto->GetInputVars(), L"rate"));
}

TEST_F(RefactorTest, RenameBlockTypeInDeclarationsAndVariables)
{
    ASSERT_TRUE(RenamePlcObject(m_manager, *p.motor, L"Drive").renamed);
    // The type name is held twice, in the declaration text and in the type of each variable
    // object. Both have to change, or the text and the objects would disagree about the type of m2
    // and inst.
    EXPECT_EQ(p.user->GetIECDeclaration().GetIECDeclarationString(), L"VAR\n  m2 : Drive;\nEND_VAR\n");
    EXPECT_EQ(Find(p.main->GetLocalVars(), L"inst")->GetType().GetBaseTypeName(), L"Drive");
    EXPECT_NE(p.main->GetIECDeclaration().GetIECDeclarationString().find(L"inst : Drive;"), std::wstring::npos);
}

TEST_F(RefactorTest, CyclicExtendsEnds)
{
    auto* a = MakePou<CPlcFunctionBlock>(L"CycA", TYSRC_ST, L"");
    auto* b = MakePou<CPlcFunctionBlock>(L"CycB", TYSRC_ST, L"");
    // The two blocks extend each other, so a walk along the base names never reaches an end by
    // itself. The collection must stop on its own and list each block once: for CycA first b,
    // which extends it, then a, which extends b.
    a->SetBaseName(L"CycB");
    b->SetBaseName(L"CycA");
    a->AddMethod(MakePou<CPlcMethod>(L"Run", TYSRC_ST, L""));
    p.module->AddObject(a);
    p.module->AddObject(b);
    CPlcCodeFactory factory;
    CPlcObjectOccurrenceBank bank(factory);
    CPlcObjectOccurrenceFinderOOUtils oo(p.module, &bank);
    ObjectVector children;
    oo.CollectFBChildren(L"CycA", children);
    EXPECT_EQ(children, (ObjectVector{b, a}));
    EXPECT_EQ(oo.FindTopmostVarFBContainer(L"none", a), nullptr);
    // The same cycle through the whole rename, which has to come back with success instead of
    // running forever.
    ASSERT_TRUE(RenamePlcObject(m_manager, *a->GetMethods()[0], L"Walk").renamed);
}

// An SFC program: a transition with the variable condition c1 and the expression condition c2 (or a
// transition code object named c2 when codeCondition), an ST action "Fill" with the body action.
CPlcProgram* AddSfcProgram(Project& p, const wchar_t* c1, const wchar_t* c2, const wchar_t* action,
                           bool codeCondition = false)
{
    CPlcSFCParseResult result;
    auto* n = new CPlcSFCNetwork;
    result.GetSFCCode()->AddNetwork(n);
    n->SetNumber(1);
    auto* step = new CPlcSFCAction;
    // The step, its action and the code object made below all bear the name Fill.
    step->SetObjectName(L"Fill");
    step->SetInitial(true);
    step->SetActionN(L"Fill");
    step->AddPin(false, L"O0")->SetReference(1);
    n->AddNetworkObject(step);
    auto* tr = new CPlcSFCTransition;
    tr->SetObjectName(L"1");
    tr->AddPin(true, L"I0")->AddCondition(c1)->variable = true;
    CPlcSFCCondition* second = tr->AddPin(false, L"O0")->AddCondition(c2);
    (codeCondition ? second->code : second->expression) = true;
    n->AddNetworkObject(tr);
    CPlcProgram* code = CPlcSFCCode::NewCodeObject(nullptr, L"Fill", false, TYSRC_ST);
    code->SetSourceText(action);
    result.GetActions().AddTail(code);
    // The chart is stored only as serialised text, and the objects built above go away with the
    // local result. A test that wants to see conditions or actions after a rename must deserialise
    // the body again.
    auto* pou = MakePou<CPlcProgram>(L"Chart", TYSRC_SFC, CPlcSFCCode::SerializeSFC(result, false));
    p.module->AddObject(pou);
    return pou;
}

TEST_F(RefactorTest, RenameReachesSfcConditionsAndActions)
{
    CPlcProgram* chart = AddSfcProgram(p, L"g", L"g > 3 AND gg", L"g := g + 1;\n");
    ASSERT_EQ(RenamePlcObject(m_manager, *p.module->GetGlobalVars().FindVar(L"g"), L"level").error, "");
    std::wstring error;
    // Gives null when the text cannot be read, with the reason in error. Reading back also proves
    // that the renamed chart is still a valid body. In the expression condition gg must survive,
    // since only whole names are replaced.
    std::unique_ptr<CPlcSFCParsingResult> back(
        CPlcSFCCode::Deserialize(chart->GetSourceText(), chart, nullptr, nullptr, &error));
    ASSERT_TRUE(back) << utils::ToStdString(error);
    auto* tr = static_cast<CPlcSFCTransition*>(back->GetSFCCode()->GetNetwork(0)->GetTransitions()[0]);
    EXPECT_EQ(static_cast<CPlcSFCPin*>(tr->GetInputs()[0])->GetConditions()[0]->text, L"level");
    EXPECT_EQ(static_cast<CPlcSFCPin*>(tr->GetOutputs()[0])->GetConditions()[0]->text, L"level > 3 AND gg");
    ASSERT_EQ(back->GetActions().GetCount(), 1u);
    EXPECT_EQ(static_cast<CPlcProgram*>(back->GetActions()[0])->GetSourceText(), L"level := level + 1;\n");
}

TEST_F(RefactorTest, RefusalsChangeNothing)
{
    // Compared after the refused rename of g, which Main uses three times: a refusal must come
    // before the first replacement, not halfway through.
    const std::wstring before = p.main->GetSourceText();
    CPlcTask task(L"T1");
    struct Case {
        CPlcObject* object;
        const char* message;
    } cases[] = {
        {p.main, "Refactoring of programs not supported yet"},
        {&task, "Refactoring of task not supported yet"},
        {p.group, "Refactoring of var group is not supported yet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenamePlcObject(m_manager, *c.object, L"Other2").error, c.message);
    // With the code flag set, the chart's second condition names a transition code object called
    // g. That blocks the rename of the global g as a whole, for all the other bodies too.
    CPlcProgram* chart = AddSfcProgram(p, L"x", L"g", L"", true);
    CPlcVar* g = p.module->GetGlobalVars().FindVar(L"g");
    RenameResult result = RenamePlcObject(m_manager, *g, L"h");
    EXPECT_EQ(result.error,
              "Refactoring of 'g' implies refactoring of an SFC transition, which is currently not supported.");
    EXPECT_FALSE(result.renamed);
    EXPECT_EQ(p.main->GetSourceText(), before);
    chart->SetSourceText(L"@bogus");
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The reader's own details after it may vary.
    EXPECT_EQ(RenamePlcObject(m_manager, *g, L"h").error.rfind("Could not deserialize SFC program Chart", 0), 0u);
    // Makes the chart an empty ST program, so that it no longer stops the rename. Otherwise the
    // next check would see the SFC error again and never get to the invalid declaration of the
    // group.
    chart->SetLanguage(TYSRC_ST);
    chart->SetSourceText(L"");
    p.group->GetIECDeclaration().SetIECDeclarationValid(false);
    EXPECT_EQ(RenamePlcObject(m_manager, *g, L"h").error, "Error in IEC declaration");
    EXPECT_FALSE(m_manager.IsModified());
}

// ---- FBD and LD bodies ----

// An FBD program: g drives inst.in (inst a Motor), the expression "g + gg" and a call of Scale;
// an LD program: contact g, coil x, a Motor box inst2.
void AddGraphicPrograms(Project& p, CPlcProgram*& fbd, CPlcProgram*& ld)
{
    // Both programs are kept as serialised text, but in different forms: the FBD body in the text
    // form, the LD body in XML. The test later checks that a rename writes each body back in the
    // form it had.
    CPlcFBDCode fbdCode;
    auto* network = new CPlcFBDNetwork;
    CPlcFBDElement* inst = Element(*network, FBDOBJ_FUNCTIONBLOCK, L"1", L"Motor", L"inst");
    inst->AddPin(FBDPinDirection::Input, L"in");
    inst->AddPin(FBDPinDirection::Output, L"out");
    CPlcFBDElement* var = Element(*network, FBDOBJ_VARIABLE, L"2", L"g");
    var->AddPin(FBDPinDirection::Output, L"");
    Element(*network, FBDOBJ_EXPRESSION, L"3", L"g + gg");
    CPlcFBDElement* call = Element(*network, FBDOBJ_FUNCTION, L"4", L"Scale");
    call->AddPin(FBDPinDirection::Output, L"Scale")->SetKind(1);
    fbdCode.AddNetwork(network);
    fbd = MakePou<CPlcProgram>(L"Chart", TYSRC_FBD, fbdCode.Serialize(false, false));
    fbd->AddVariable(Var(L"inst", L"Motor"), PLCVARLIST_LOCAL);
    p.module->AddObject(fbd);

    CPlcFBDCode ldCode;
    auto* rung = new CPlcLDNetwork;
    Element(*rung, FBDOBJ_CONTACT, L"1", L"g");
    Element(*rung, FBDOBJ_COIL, L"2", L"x");
    Element(*rung, FBDOBJ_FUNCTIONBLOCK, L"3", L"Motor", L"inst2")->AddPin(FBDPinDirection::Input, L"in");
    ldCode.AddNetwork(rung);
    ld = MakePou<CPlcProgram>(L"Ladder", TYSRC_LD, ldCode.Serialize(true, true));
    ld->AddVariable(Var(L"inst2", L"Motor"), PLCVARLIST_LOCAL);
    ld->AddVariable(Var(L"x", L"BOOL"), PLCVARLIST_LOCAL);
    p.module->AddObject(ld);
}

// The texts of the FBD or LD body's elements and pins, read back from the body.
std::vector<std::wstring> Texts(CPlcProgram* pou)
{
    // Gives one string per element: its text, then a slash and the instance name if there is one,
    // then a colon and the name for each named pin, inputs first. The Motor box reads
    // "Motor/inst:in:out", while the variable g is just "g" because its only pin has no name.
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(pou->GetLanguage() == TYSRC_LD
                                          ? CPlcFBDCode::DeserializeLD(pou->GetSourceText(), &error)
                                          : CPlcFBDCode::DeserializeFBD(pou->GetSourceText(), &error));
    EXPECT_TRUE(code) << utils::ToStdString(error);
    std::vector<std::wstring> out;
    // The failure is already recorded by the check above; the empty list keeps the loop from
    // dereferencing a null code object.
    if (!code)
        return out;
    for (CPlcObject* network : code->GetNetworks())
        for (CPlcObject* object : static_cast<CPlcFBDNetwork*>(network)->GetObjects()) {
            auto* element = static_cast<CPlcFBDElement*>(object);
            std::wstring text = element->GetText();
            if (!element->GetInstance().empty())
                text += L"/" + element->GetInstance();
            for (const CPlcObjList* pins : {&element->GetInputs(), &element->GetOutputs()})
                for (CPlcObject* pin : *pins)
                    if (!static_cast<CPlcFBDPin*>(pin)->GetPinName().empty())
                        text += L":" + static_cast<CPlcFBDPin*>(pin)->GetPinName();
            out.push_back(text);
        }
    return out;
}

TEST_F(RefactorTest, RenamesReachFbdAndLdBodies)
{
    CPlcProgram *fbd = nullptr, *ld = nullptr;
    AddGraphicPrograms(p, fbd, ld);
    using T = std::vector<std::wstring>;
    // The renames below build on each other: g, the input in, the type Motor and the instance
    // inst2 change in turn, so each expectation contains the earlier new names. Moving or dropping
    // a step changes all that follow.
    ASSERT_EQ(Texts(fbd), (T{L"Motor/inst:in:out", L"g", L"g + gg", L"Scale:Scale"}));

    ASSERT_EQ(RenamePlcObject(m_manager, *p.module->GetGlobalVars().FindVar(L"g"), L"speedRef").error, "");
    EXPECT_EQ(Texts(fbd), (T{L"Motor/inst:in:out", L"speedRef", L"speedRef + gg", L"Scale:Scale"}));
    EXPECT_EQ(Texts(ld), (T{L"speedRef", L"x", L"Motor/inst2:in"}));
    EXPECT_EQ(fbd->GetSourceText().find(L"<"), std::wstring::npos); // kept in the text form
    EXPECT_EQ(ld->GetSourceText().find(L"<"), 0u);                  // kept in XML

    ASSERT_EQ(RenamePlcObject(m_manager, *Find(p.motor->GetInputVars(), L"in"), L"enable").error, "");
    EXPECT_EQ(Texts(fbd)[0], L"Motor/inst:enable:out");
    EXPECT_EQ(Texts(ld)[2], L"Motor/inst2:enable");

    ASSERT_EQ(RenamePlcObject(m_manager, *p.motor, L"Drive").error, "");
    EXPECT_EQ(Texts(fbd)[0], L"Drive/inst:enable:out");
    EXPECT_EQ(Texts(ld)[2], L"Drive/inst2:enable");

    // The local variable belongs to the LD program, and its name is the instance name of the box
    // there. Only the part after the slash changes: Drive/inst2 becomes Drive/pump.
    ASSERT_EQ(RenamePlcObject(m_manager, *Find(ld->GetLocalVars(), L"inst2"), L"pump").error, "");
    EXPECT_EQ(Texts(ld)[2], L"Drive/pump:enable");

    fbd->SetSourceText(L"@network broken");
    EXPECT_EQ(RenamePlcObject(m_manager, *p.module->GetGlobalVars().FindVar(L"speedRef"), L"h")
                  .error.rfind("Could not deserialize FBD program Chart", 0),
              0u);
}

// An LD2 program: contact g in series with a Motor box inst3 (pin in driven by g + 1) into coil x, and
// the method box d.Go.
CPlcProgram* AddLd2Program(Project& p)
{
    // Each element in the series takes its id from the network, which hands out the next number.
    // The pieces are joined by raw pointers, and what remains at the end is the XML text stored in
    // the program.
    CPlcLD2Code code;
    auto* n = new CPlcLD2Network;
    code.AddNetwork(n);
    auto* a = new CPlcLD2Assignment;
    n->AddAssignment(a);
    auto* series = new CPlcLD2And;
    series->SetID(n->GetNextID());
    a->SetInput(series);
    auto* contact = new CPlcLD2Contact(L"g");
    contact->SetID(n->GetNextID());
    series->AddOperand(contact);
    auto* fb = new CPlcLD2FunctionBlock;
    fb->SetID(n->GetNextID());
    fb->SetTypeName(L"Motor");
    fb->SetInstanceName(L"inst3");
    fb->AddInputPin(L"in", true)->Connect(new CPlcLD2Expression(L"g + 1"));
    fb->AddPin(L"out", LD2PinDirection::Output, true)->SetOutputLine(true);
    series->AddOperand(fb);
    auto* method = new CPlcLD2Method;
    method->SetID(n->GetNextID());
    method->SetInstanceName(L"d.Go");
    series->AddOperand(method);
    auto* coil = new CPlcLD2Coil(L"x");
    coil->SetID(n->GetNextID());
    a->AddOutput(coil);
    auto* pou = MakePou<CPlcProgram>(L"Rungs", TYSRC_LD2, code.XMLSerialize());
    pou->AddVariable(Var(L"inst3", L"Motor"), PLCVARLIST_LOCAL);
    pou->AddVariable(Var(L"d", L"Derived"), PLCVARLIST_LOCAL);
    pou->AddVariable(Var(L"x", L"BOOL"), PLCVARLIST_LOCAL);
    p.module->AddObject(pou);
    return pou;
}

TEST_F(RefactorTest, RenamesReachLd2Bodies)
{
    CPlcProgram* pou = AddLd2Program(p);
    const std::wstring before = pou->GetSourceText();
    // Reads the program's text anew on each call, because every rename replaces it. The search
    // texts include the quotes, so "speedRef" matches a complete value and is not satisfied by
    // "speedRef + 1".
    auto body = [&] { return pou->GetSourceText(); };
    auto has = [&](const std::wstring& text) { return body().find(text) != std::wstring::npos; };
    ASSERT_TRUE(has(L"\"g + 1\"") && has(L"\"inst3\"") && has(L"\"d.Go\"")) << utils::ToStdString(before);

    ASSERT_EQ(RenamePlcObject(m_manager, *p.module->GetGlobalVars().FindVar(L"g"), L"speedRef").error, "");
    EXPECT_TRUE(has(L"\"speedRef + 1\"") && has(L"\"speedRef\"")) << utils::ToStdString(body());
    ASSERT_EQ(RenamePlcObject(m_manager, *Find(p.motor->GetInputVars(), L"in"), L"enable").error, "");
    EXPECT_TRUE(has(L"\"enable\"")) << utils::ToStdString(body());
    ASSERT_EQ(RenamePlcObject(m_manager, *p.motor, L"Drive").error, "");
    EXPECT_TRUE(has(L"\"Drive\"") && !has(L"\"Motor\"")) << utils::ToStdString(body());
    ASSERT_EQ(RenamePlcObject(m_manager, *Find(pou->GetLocalVars(), L"inst3"), L"pump").error, "");
    EXPECT_TRUE(has(L"\"pump\"") && !has(L"\"inst3\""));
    // The method box stores instance and method in one string, d.Go. Only the part after the dot
    // may change, and that d is a Derived links it to the renamed method.
    ASSERT_EQ(RenamePlcObject(m_manager, *p.derived->GetMethods()[0], L"Start").error, "");
    EXPECT_TRUE(has(L"\"d.Start\""));
    CPlcLD2Code back;
    back.XMLDeserialize(body()); // still a readable body

    // Well-formed XML with an element the LD2 reader does not know. The rename must report this as
    // an error naming the program instead of skipping the body.
    pou->SetSourceText(L"<LD2><network order=\"N:1\"><rocket/></network></LD2>");
    EXPECT_EQ(RenamePlcObject(m_manager, *p.module->GetGlobalVars().FindVar(L"speedRef"), L"h")
                  .error.rfind("Could not deserialize LD2 program Rungs", 0),
              0u);
}

// ---- new-name validation ----

TEST_F(RefactorTest, NewNameValidationMessages)
{
    auto* function = MakePou<CPlcFunction>(L"Scale", TYSRC_ST, L"");
    p.module->AddObject(function);
    auto* derivedGo = p.derived->GetMethods()[0];
    auto* stop = MakePou<CPlcMethod>(L"Stop", TYSRC_ST, L"");
    // Stop exists only in Base. Renaming Derived's Go to Stop must still be refused, because it
    // would make an override of the inherited method out of it.
    p.base->AddMethod(stop);
    struct Case {
        CPlcObject* object;
        const wchar_t* newName;
        const char* message; // empty: accepted
    } cases[] = {
        {function, L"Main", "There is already a program with name 'Main'"},
        {function, L"Motor", "There is already a function block with name 'Motor'"},
        {p.s, L"S2", "There is already a struct with name 'S2'"},
        {p.irun, L"Main", ""}, // an interface name is checked against the type lists only
        {Find(p.motor->GetInputVars(), L"in"), L"out", "There is already a local variable with name 'out'"},
        {Find(p.motor->GetInputVars(), L"in"), L"g", ""},
        {p.s->GetMember(1), L"b", "There is already an attribute with name b"},
        {p.module->GetGlobalVars().FindVar(L"g"), L"count", "There is already a global variable with name 'count'"},
        {derivedGo, L"Stop", "There is already a method with name 'Stop'"}, // inherited from Base
        {derivedGo, L"MOTOR", ""},
    };
    // The validator is a visitor: the object's Accept leads to the check for its kind, and a clash
    // is thrown as an exception. No exception leaves the message empty, which stands for an
    // accepted name. So an input may be called g although a global has that name, as it just hides
    // it.
    for (const Case& c : cases) {
        std::string message;
        try {
            CPlcObjectValidateNewName validator(m_manager, c.newName);
            c.object->Accept(validator);
        } catch (const CPlcObjectValidateNewNameException& e) {
            message = e.GetErrorMessage();
        }
        EXPECT_EQ(message, c.message) << utils::ToStdString(c.newName);
    }
    // Where case does not count, "MOTOR" clashes with "Motor".
    CPlcObject::SetCaseSensitivity(false);
    // The same name was accepted in the table above, where case counts. The message quotes the
    // wanted name MOTOR and not the existing Motor. TearDown puts the sensitivity back.
    CPlcObjectValidateNewName validator(m_manager, L"MOTOR");
    try {
        derivedGo->Accept(validator);
        FAIL() << "no clash";
    } catch (const CPlcObjectValidateNewNameException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "There is already a function block with name 'MOTOR'");
    }
}

} // namespace

// ---- golden round trip ----

// The fixture project (ST, IL, FBD, LD, LD2 and SFC bodies) is read by the front end; each rename runs
// on a fresh copy, the project is written as IEC text, compared by `diff` with its golden text, read back
// without errors (writing it again gives the same text), its IL bodies compile and its ST bodies parse.
// QE_REGEN_GOLDEN=1 writes the golden texts instead (review them with `diff project.iec <golden>`).
class RenameRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldSensitivity = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        // The fixture's blocks use globals without external declarations, as its option allows.
        m_manager.GetWorkspace().GetCompilerOptions().SetBExtCheck(false);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_oldSensitivity); }

    static std::string Errors(CPlcErrors& errors)
    {
        // Joins all messages with one per line for the test output. The list is read through a
        // cursor, hence one call per counted error.
        std::string out;
        for (std::size_t i = 0; i < errors.GetCount(); ++i)
            out += WideToUtf8String(errors.GetNextErrorString()) + "\n";
        return out;
    }
    // Reads the text into the module: no error allowed.
    static void Read(const std::wstring& text, CPlcModule& module)
    {
        // Checks both the reader's result and the error count, since a message may be recorded
        // without the reading as a whole failing.
        CPlcErrors errors;
        CPPlcModule reader(&module, nullptr, nullptr, &errors);
        EXPECT_TRUE(reader.PreProcessModule(text, L"project.iec")) << Errors(errors);
        EXPECT_EQ(errors.GetCount(), 0u) << Errors(errors);
    }
    // The IL bodies compile and the ST bodies parse.
    static void ExpectBodiesCompile(CPlcModule& module)
    {
        // Two front ends are needed here: ParseCode covers the lists of programs, function blocks
        // and functions, and the separate ST check then goes through the ST bodies, those of
        // methods included.
        CPlcErrors errors;
        CPPlcModule front(&module, nullptr, nullptr, &errors);
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            EXPECT_TRUE(front.ParseCode(*list)) << Errors(errors);
        ExpectStBodiesParse(module);
    }

    TestPrjManager m_manager;
    bool m_oldSensitivity = true;
};

TEST_F(RenameRoundTripTest, EachRenameChangesExactlyItsGoldenLines)
{
    using Locate = std::function<CPlcObject*(CPlcModule&)>;
    // The cases hold functions that find the object, not the object itself, because each case
    // reads a module of its own. The names are captured by value, as the parameters are gone by
    // the time the function runs.
    auto global = [](const wchar_t* name) -> Locate {
        return [=](CPlcModule& m) -> CPlcObject* { return m.GetGlobalVars().FindVar(name); };
    };
    auto local = [](const wchar_t* pou, const wchar_t* name) -> Locate {
        return [=](CPlcModule& m) -> CPlcObject* {
            auto* program = static_cast<CPlcProgram*>(m.FindObject(pou));
            return program ? program->GetLocalVars().FindEl(name) : nullptr;
        };
    };
    struct Case {
        // Names both the expected file in the data folder and the copy written to the temporary
        // folder, so it has to be unique among the cases.
        const char* golden;
        Locate locate;
        const wchar_t* newName;
    } cases[] = {
        {"local_x.iec", local(L"Main", L"x"), L"ready"},
        {"local_in.iec", local(L"User", L"in"), L"start"},
        {"global_count.iec", global(L"count"), L"total"},
        {"global_g.iec", global(L"g"), L"level"},
        {"input_in.iec",
         [](CPlcModule& m) -> CPlcObject* {
             return static_cast<CPlcProgram*>(m.FindObject(L"Motor"))->GetInputVars().FindEl(L"in");
         },
         L"enable"},
        {"method_go.iec",
         [](CPlcModule& m) -> CPlcObject* {
             // Methods and members are picked by position, so their order in the fixture project
             // matters: Go must come first in Derived, and m must be member 0 of S2 but member 1
             // of S.
             return static_cast<CPlcFunctionBlock*>(m.FindObject(L"Derived"))->GetMethods()[0];
         },
         L"Start"},
        {"member_m.iec",
         [](CPlcModule& m) -> CPlcObject* { return static_cast<CPlcStruct*>(m.FindObject(L"S2"))->GetMember(0); },
         L"level"},
        {"member_s_m.iec",
         [](CPlcModule& m) -> CPlcObject* { return static_cast<CPlcStruct*>(m.FindObject(L"S"))->GetMember(1); },
         L"limit"},
        {"type_s2.iec", [](CPlcModule& m) -> CPlcObject* { return m.FindObject(L"S2"); }, L"Inner"},
        {"method_input.iec",
         [](CPlcModule& m) -> CPlcObject* {
             auto* base = static_cast<CPlcFunctionBlock*>(m.FindObject(L"Base"));
             return static_cast<CPlcProgram*>(base->GetMethods()[0])->GetInputVars().FindEl(L"speed");
         },
         L"rate"},
        {"prototype_input.iec",
         [](CPlcModule& m) -> CPlcObject* {
             auto* itf = static_cast<CPlcInterface*>(m.FindObject(L"IRun"));
             return static_cast<CPlcMethodPrototype*>(itf->GetPrototypes()[0])->GetInputVars().FindEl(L"speed");
         },
         L"rate"},
        {"type_motor.iec", [](CPlcModule& m) -> CPlcObject* { return m.FindObject(L"Motor"); }, L"Drive"},
    };
    const std::filesystem::path data = std::filesystem::path(QE_TEST_DATA) / "refactor";
    std::wstring fixture;
    ASSERT_TRUE(CFileManager::ReadFullFile(qe::Utf8ToWide((data / "project.iec").string()), fixture));
    // Only the presence of the variable counts: any value, even 0, switches to writing the golden
    // files.
    const bool regenerate = std::getenv("QE_REGEN_GOLDEN") != nullptr;
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        Read(fixture, *module);
        // Kept before the module moves into the manager, which then owns it. The module of the
        // next case takes its place, so neither this pointer nor the object found through it may
        // outlive the pass.
        CPlcModule* project = module.get();
        m_manager.SetMainModule(std::move(module));
        m_manager.SetTargetModule(std::make_unique<CPlcModule>(L"TARGET"));
        CPlcObject* object = c.locate(*project);
        ASSERT_NE(object, nullptr);
        RenameResult result = RenamePlcObject(m_manager, *object, c.newName);
        // The error text is compared before the flag, so a failure shows the reason. An ASSERT
        // ends the whole test, and the remaining cases do not run.
        ASSERT_EQ(result.error, "");
        ASSERT_TRUE(result.renamed);

        const std::wstring written = WriteProject(*project);
        const std::filesystem::path golden = data / c.golden;
        // Written before the comparison below, so when regenerating the diff finds two equal files
        // and passes. The read-back checks still run on the new text.
        if (regenerate)
            std::ofstream(golden, std::ios::binary) << WideToUtf8String(written);
        folder.Write(c.golden, WideToUtf8String(written));
        int status = 0;
        // diff ends with 0 only for equal files, and its unified output becomes the failure
        // message. As this is an EXPECT, the other cases still run and all differing golden files
        // show up in one go.
        const std::string diff =
            RunCommand("diff -u '" + golden.string() + "' '" + (folder.path() / c.golden).string() + "'", status);
        EXPECT_EQ(status, 0) << diff;

        // A separate module read from the written text alone. Writing it again must give the same
        // text, which shows that reader and writer agree on the renamed project. The bodies are
        // checked on this copy, so what counts is the text and not objects left over from the
        // rename.
        CPlcModule back(L"MAIN");
        Read(written, back);
        EXPECT_EQ(WriteProject(back), written);
        ExpectBodiesCompile(back);
    }
}
