/*
 * Checks symbol lookup over one small project that is built anew for each test: pattern queries
 * with filters, lookup of a single name, and the walk through base blocks and interfaces. The
 * fixture runs its tests once with and once without case sensitivity. In the second run the
 * project is upper-cased as a whole, and expected names go through the same conversion. The case
 * rule is shared by the whole process, so it has to be set before the project is built and put
 * back afterwards. The tests at the end work without the fixture, on a bare module or on no
 * project at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../manager/ManagerTestSupport.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Makes a new INT variable for the caller to put into a list; nothing in these tests deletes it.
CPlcVar* Var(const std::wstring& name, int attribute = ATTVAR_NONE)
{
    auto* var = new CPlcVar(name, L"INT");
    var->SetAttribute(attribute);
    return var;
}

CPlcMethod* Method(const std::wstring& name)
{
    return new CPlcMethod(name);
}

// A small project: globals of each attribute, a block hierarchy with methods, an interface and its
// implementation, a program with a local variable; operators, functions and types of the project level.
void FillProject(CPrjManager& manager)
{
    // Filled through this pointer and moved into the manager as the last step. The query cases
    // compare lists element by element, so the order of the additions below matters.
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    CPlcGlobalVars& globals = module->GetGlobalVars();
    // The names are picked for the pattern cases: alpha and alpine share a prefix, aba is shorter
    // than the two parts of ab*ba together, and ADD is also the name of an operator.
    globals.AddVar(Var(L"alpha"));
    globals.AddVar(Var(L"alpine"));
    globals.AddVar(Var(L"beta", ATTVAR_RETAIN));
    globals.AddVar(Var(L"aba", ATTVAR_CONSTANT));
    globals.AddVar(Var(L"ab"));
    globals.AddVar(Var(L"ADD"));

    auto* base = new CPlcFunctionBlock(L"Base");
    base->AddMethod(Method(L"Run"));
    base->AddMethod(Method(L"Stop"));
    base->AddVariable(Var(L"speed"), PLCVARLIST_INPUT);
    auto* derived = new CPlcFunctionBlock(L"Derived");
    // The base is given by name only, so the link has to be resolved by a search. Run exists in
    // both blocks and Stop only in the base, which shows whether an overridden method is listed
    // twice.
    derived->SetBaseName(L"Base");
    derived->AddMethod(Method(L"Run"));
    derived->AddVariable(Var(L"done"), PLCVARLIST_OUTPUT);
    auto* impl = new CPlcFunctionBlock(L"Impl");
    // Go is declared by the interface and implemented here, the pair that the prototype search has
    // to bring together.
    impl->AddInterfaceName(L"IRun");
    impl->AddMethod(Method(L"Go"));
    auto* itf = new CPlcInterface(L"IRun");
    itf->AddPrototype(new CPlcMethodPrototype(L"Go"));
    auto* program = new CPlcProgram(L"Main");
    program->AddVariable(Var(L"count"), PLCVARLIST_LOCAL);
    module->AddObject(base);
    module->AddObject(derived);
    module->AddObject(impl);
    module->AddObject(itf);
    module->AddObject(program);
    module->AddObject(new CPlcFunction(L"MyFun"));

    manager.GetStdOperators().AddTail(new CPlcOperator(L"ADD", 1, 2));
    manager.GetStdOperators().AddTail(new CPlcOperator(L"AND", 2, 2));
    manager.GetEmbeddedFunctions().AddTail(new CPlcFunction(L"SIN"));
    auto* intType = new CPlcType(TYVAR_INT);
    intType->SetName(L"INT");
    auto* realType = new CPlcType(TYVAR_REAL);
    realType->SetName(L"REAL");
    manager.GetEmbeddedTypes().AddTail(intType);
    manager.GetEmbeddedTypes().AddTail(realType);
    // Without case sensitivity the names are kept in upper case, in the module and in the
    // manager's own lists alike. It has to happen before the module is moved away, as the pointer
    // is null after that.
    if (!CPlcObject::GetCaseSensitivity()) {
        module->MakeUpper();
        manager.GetStdOperators().MakeUpper();
        manager.GetEmbeddedFunctions().MakeUpper();
        manager.GetEmbeddedTypes().MakeUpper();
    }
    manager.SetMainModule(std::move(module));
}

std::wstring Upper(std::wstring text)
{
    CPlcObject::ToUpperAscii(text);
    return text;
}

// The parameter is the case rule: true for case-sensitive.
class PrjSymbolsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_oldSensitivity = CPlcObject::GetCaseSensitivity();
        // Comes before FillProject, which reads the rule to decide whether to upper-case the
        // names.
        CPlcObject::SetCaseSensitivity(GetParam());
        FillProject(m_manager);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_oldSensitivity); }

    // Names as the project keeps them.
    std::vector<std::wstring> Names(std::initializer_list<const wchar_t*> names) const
    {
        std::vector<std::wstring> out;
        for (const wchar_t* name : names)
            out.push_back(GetParam() ? name : Upper(name));
        return out;
    }
    static std::vector<std::wstring> NamesOf(const CPlcObjList& list)
    {
        std::vector<std::wstring> out;
        for (CPlcObject* object : list)
            out.push_back(object->GetName());
        return out;
    }
    // Uses a search object of its own, so the filters of the calling test stay as they are. The
    // name can be given in mixed case under both rules, because Find ignores case when the project
    // does.
    CPlcObject* Object(const wchar_t* name, std::uint32_t kind)
    {
        CPrjSymbols symbols(&m_manager);
        symbols.SetFiltObjType(kind);
        return symbols.Find(name);
    }

    TestPrjManager m_manager;
    bool m_oldSensitivity = true;
};

TEST_P(PrjSymbolsTest, QueryCases)
{
    // One query and the names it must give, in order. In the attribute column 3 accepts any
    // variable and 2 only constants. Without a scope the search is not tied to a block.
    struct Case {
        const char* what;
        std::wstring pattern;
        std::uint32_t kinds;
        int location;
        int attribute;
        const wchar_t* scope; // a function block, by name
        std::vector<std::wstring> expected;
    };
    // Only the first star splits a pattern, into a start and an end that are tested separately. So
    // ab*ba accepts aba, whose b serves both parts, while a*l* looks for names ending in the
    // literal text l* and finds none. A dot separates a block pattern from a method pattern:
    // Der*.R* gives the Run of Derived but not that of Base. In a derived block, methods list the
    // block's own first, and variables the inherited first. With no kind set, the local and target
    // rows still list operators and types, but not the function SIN.
    const Case cases[] = {
        {"prefix", L"al*", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, Names({L"alpha", L"alpine"})},
        {"prefix in the other letter case", L"AL*", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr,
         GetParam() ? std::vector<std::wstring>{} : Names({L"alpha", L"alpine"})},
        {"letters inside a name are no prefix", L"lph*", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, {}},
        {"suffix", L"*ha", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, Names({L"alpha"})},
        {"inner star", L"a*a", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, Names({L"alpha", L"aba"})},
        {"overlapping parts", L"ab*ba", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, Names({L"aba"})},
        {"a second star is a letter", L"a*l*", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, {}},
        {"no star: the whole name", L"ab", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr, Names({L"ab"})},
        {"constants only", L"", PLCOBJ_VAR, SYMLOC_ANY, 2, nullptr, Names({L"aba"})},
        {"any attribute", L"*", PLCOBJ_VAR, SYMLOC_ANY, 3, nullptr,
         Names({L"alpha", L"alpine", L"beta", L"aba", L"ab", L"ADD"})},
        {"project functions only", L"", PLCOBJ_FUNCTION, SYMLOC_BUILTIN, 3, nullptr, Names({L"SIN"})},
        {"all functions", L"", PLCOBJ_FUNCTION, SYMLOC_ANY, 3, nullptr, Names({L"SIN", L"MyFun"})},
        {"local context without scope", L"", 0, SYMLOC_LOCAL, 3, nullptr, Names({L"ADD", L"AND", L"INT", L"REAL"})},
        {"methods of a derived block, each once", L"", PLCOBJ_METHOD, SYMLOC_LOCAL, 3, L"Derived",
         Names({L"Run", L"Stop"})},
        {"variables of a derived block with the inherited first", L"", PLCOBJ_VAR, SYMLOC_LOCAL, 3, L"Derived",
         Names({L"speed", L"done"})},
        {"methods by block and method pattern", L"Der*.R*", PLCOBJ_METHOD, SYMLOC_ANY, 3, nullptr, Names({L"Run"})},
        {"methods of every block", L"Run", PLCOBJ_METHOD, SYMLOC_ANY, 3, nullptr, Names({L"Run", L"Run"})},
        {"interfaces and blocks", L"I*", PLCOBJ_FUNCTIONBLOCK | PLCOBJ_INTERFACE, SYMLOC_ANY, 3, nullptr,
         Names({L"Impl", L"IRun"})},
        {"target module only: there is none", L"", 0, SYMLOC_TARGET, 3, nullptr,
         Names({L"ADD", L"AND", L"INT", L"REAL"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no filter or scope carries over from the one before.
        CPrjSymbols symbols(&m_manager);
        symbols.SetFiltObjType(c.kinds);
        symbols.SetFiltSymLoc(c.location);
        symbols.SetFiltVarAttr(c.attribute);
        if (c.scope)
            symbols.m_scopeObject = Object(c.scope, PLCOBJ_FUNCTIONBLOCK);
        // The caller owns the returned list. Deleting it must leave the objects alone, as the next
        // cases search the same project.
        std::unique_ptr<CPlcObjList> found(symbols.Query(c.pattern, L"Symbols"));
        EXPECT_EQ(found->GetName(), L"Symbols");
        EXPECT_TRUE(found->IsReference());
        EXPECT_EQ(NamesOf(*found), c.expected);
    }
}

TEST_P(PrjSymbolsTest, MostDerivedMethodWins)
{
    CPrjSymbols symbols(&m_manager);
    symbols.SetFiltObjType(PLCOBJ_METHOD);
    symbols.SetFiltSymLoc(SYMLOC_LOCAL);
    CPlcObject* derived = Object(L"Derived", PLCOBJ_FUNCTIONBLOCK);
    symbols.m_scopeObject = derived;
    std::unique_ptr<CPlcObjList> found(symbols.Query(L"", L""));
    ASSERT_EQ(found->GetCount(), 2u);
    // Both blocks have a method with this name, so only the owner shows which one was taken. The
    // second entry is Stop, inherited from Base.
    EXPECT_EQ(found->GetAt(0)->GetOwner(), derived);
    EXPECT_NE(found->GetAt(1)->GetOwner(), derived);
}

TEST_P(PrjSymbolsTest, FindCases)
{
    // The same object serves the whole test, so filters add up until ResetFilters.
    CPrjSymbols symbols(&m_manager);
    CPlcObject* lower = symbols.Find(L"add");
    if (GetParam())
        EXPECT_EQ(lower, nullptr);
    else
        ASSERT_TRUE(lower && lower->GetObjType() == PLCOBJ_OPERATOR);
    CPlcObject* upper = symbols.Find(L"ADD");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetObjType(), PLCOBJ_OPERATOR); // before the global of that name
    symbols.SetFiltObjType(PLCOBJ_VAR);
    EXPECT_EQ(symbols.Find(L"ADD")->GetObjType(), PLCOBJ_VAR);
    // The kind filter from above still holds. The variable alpha has no attribute and drops out,
    // while beta is retained and stays.
    symbols.SetFiltVarAttr(ATTVAR_RETAIN);
    EXPECT_EQ(symbols.Find(GetParam() ? L"alpha" : L"ALPHA"), nullptr);
    EXPECT_NE(symbols.Find(GetParam() ? L"beta" : L"BETA"), nullptr);
    // Needed before the next search, because Go is a method and the variable filter would hide it.
    symbols.ResetFilters();
    EXPECT_NE(symbols.Find(GetParam() ? L"Go" : L"go"), nullptr);
    EXPECT_EQ(symbols.Find(L"nothing"), nullptr);
}

TEST_P(PrjSymbolsTest, MethodPrototypesAndInheritance)
{
    CPrjSymbols symbols(&m_manager);
    auto* derived = static_cast<CPlcFunctionBlock*>(Object(L"Derived", PLCOBJ_FUNCTIONBLOCK));
    auto* impl = static_cast<CPlcFunctionBlock*>(Object(L"Impl", PLCOBJ_FUNCTIONBLOCK));
    ASSERT_TRUE(derived && impl);
    // Derived names no interface, so its Run has no prototype. FindMethod is given the name in the
    // form the project keeps.
    EXPECT_EQ(symbols.FindMethodPrototype(derived->FindMethod(GetParam() ? L"Run" : L"RUN")), nullptr);
    CPlcMethodPrototype* go = symbols.FindMethodPrototype(impl->FindMethod(GetParam() ? L"Go" : L"GO"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetOwner(), Object(L"IRun", PLCOBJ_INTERFACE));

    CPlcObjList bases(true), interfaces(true);
    symbols.FindOOInheritances(derived, bases, &interfaces);
    EXPECT_EQ(NamesOf(bases), Names({L"Base"}));
    // Goes into the same two lists. Derived has no interface, so IRun can only come from this
    // call.
    symbols.FindOOInheritances(impl, bases, &interfaces);
    EXPECT_EQ(NamesOf(interfaces), Names({L"IRun"}));
}

// Makes Base extend Derived, which already extends Base. The main point is that both walks come to
// an end; a walk without a stop would hang here.
TEST_P(PrjSymbolsTest, CyclicExtendsEnds)
{
    auto* base = static_cast<CPlcFunctionBlock*>(Object(L"Base", PLCOBJ_FUNCTIONBLOCK));
    base->SetBaseName(GetParam() ? L"Derived" : L"DERIVED");
    CPrjSymbols symbols(&m_manager);
    symbols.SetFiltObjType(PLCOBJ_METHOD);
    symbols.SetFiltSymLoc(SYMLOC_LOCAL);
    symbols.m_scopeObject = Object(L"Derived", PLCOBJ_FUNCTIONBLOCK);
    std::unique_ptr<CPlcObjList> found(symbols.Query(L"", L""));
    EXPECT_FALSE(found->IsEmpty());
    CPlcObjList bases(true);
    symbols.FindOOInheritances(symbols.m_scopeObject, bases, nullptr);
    // Two blocks form the cycle, so a longer list would mean that one was entered twice.
    EXPECT_LE(bases.GetCount(), 2u);
}

// Runs every fixture test under both case rules, with the rule in the test name.
INSTANTIATE_TEST_SUITE_P(CaseRule, PrjSymbolsTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "CaseSensitive" : "CaseInsensitive"; });

// A search can also work on a single module without a manager. The second half covers what happens
// without either.
TEST(PrjSymbols, ModuleModeAndMisuse)
{
    CPlcModule module(L"LIB");
    module.GetGlobalVars().AddVar(Var(L"x1"));
    module.GetGlobalVars().AddVar(Var(L"x2"));
    CPrjSymbols symbols(&module);
    EXPECT_EQ(symbols.GetPlcModule(), &module);
    EXPECT_EQ(symbols.GetPrjManager(), nullptr);
    // The pattern accepts x1 and x2, and the predicate then removes x2.
    std::unique_ptr<CPlcObjList> found(
        symbols.Query(L"x*", L"Symbols", [](CPlcObject* o) { return o->GetName() != L"x2"; }));
    EXPECT_EQ(found->GetCount(), 1u);
    // An empty predicate is called like any other and throws; it does not mean "accept
    // everything".
    EXPECT_THROW(symbols.Query(L"", L"", CPrjSymbols::Predicate()), std::bad_function_call);
    EXPECT_FALSE(CPrjSymbols::FilterName(L"*", nullptr));

    // The error counter is shared by the whole process, so only the difference counts.
    const unsigned before = qe::ProgramErrorCount();
    // The cast picks the constructor, as a bare nullptr would fit both the module and the manager.
    // The object reports one program error and then answers every search with nothing.
    CPrjSymbols orphan(static_cast<CPrjManager*>(nullptr));
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    EXPECT_EQ(orphan.Find(L"x1"), nullptr);
    std::unique_ptr<CPlcObjList> none(orphan.Query(L"", L""));
    EXPECT_TRUE(none->IsEmpty());
}

// A case-insensitive project's objects as its editors keep them, in mixed case (only a build upper-cases its
// own copy): Find takes any spelling, a case-sensitive project only the exact one.
TEST(PrjSymbols, FindMixedCaseNamesAsWritten)
{
    // There is no fixture here to restore the rule, so it is saved by hand and put back after the
    // loop.
    const bool old = CPlcObject::GetCaseSensitivity();
    for (const bool sensitive : {false, true}) {
        CPlcObject::SetCaseSensitivity(sensitive);
        // Created after the rule is set, and left in mixed case, unlike the fixture's project.
        CPlcModule module(L"MAIN");
        module.GetGlobalVars().AddVar(Var(L"beltAxis"));
        module.AddObject(new CPlcFunctionBlock(L"AxisCtrl"));
        CPrjSymbols symbols(&module);
        for (const wchar_t* name : {L"beltAxis", L"BELTAXIS", L"beltaxis", L"BeltAxis"}) {
            CPlcObject* found = symbols.Find(name);
            const bool exact = std::wstring(name) == L"beltAxis";
            // Under the insensitive rule all four spellings hit; under the sensitive one only the
            // first does. A hit returns the name as written, not as searched.
            EXPECT_EQ(found != nullptr, !sensitive || exact) << (sensitive ? "sensitive " : "insensitive ") << name;
            if (found)
                EXPECT_EQ(found->GetName(), L"beltAxis");
        }
        // The block is AxisCtrl, so this spelling is found exactly when the rule is insensitive.
        EXPECT_NE(symbols.Find(L"AXISCTRL") != nullptr, sensitive);
    }
    CPlcObject::SetCaseSensitivity(old);
}

} // namespace
