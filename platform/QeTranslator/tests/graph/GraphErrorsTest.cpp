// Messages of the FBD, LD and LD2 compilers through the module preprocessor: each number once, filed at
// its element, and the dispatch itself (registration, unreadable bodies, repeated builds).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "../TestSupport.h"
#include "GraphLoweringSupport.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace {

using namespace graphtest;

// The cases rely on what is declared here and on what is not: neither nosuch nor an instance T1
// exists, a is a number and x a BOOL. Other is an ST program whose nested argument makes its
// compiler use temporaries, and Split has a second output besides its result.
const wchar_t* const g_decls = LR"(
VAR_GLOBAL
	a, b, sum : INT;
	x, y : BOOL;
END_VAR
PROGRAM Main
VAR t : INT; END_VAR
{CODE:ST}
;
END_PROGRAM
PROGRAM Other
{CODE:ST}
sum := MAX(a, b + 1);
END_PROGRAM
FUNCTION Split : INT
VAR_INPUT v : INT; END_VAR
VAR_OUTPUT rest : INT; END_VAR
{CODE:ST}
Split := v / 2;
rest := v MOD 2;
END_FUNCTION
)";

// A module read from ST text, whose program Main can then be given a graphic body and built, as
// often as a test likes. All messages, from reading and from each build, collect in errors;
// nothing here clears them between builds.
struct Built {
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    bool read = false;
    bool ok = false;
    explicit Built(const wchar_t* text = g_decls)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        read = reader.PreProcessModule(text, L"main");
        // Main can be looked up only after a successful read, so tests check read before they go
        // on. The name set here is the middle part of the links expected below, as in
        // PRG:main:Main^3$O:1.
        if (read)
            Main()->SetModuleName(L"main"); // as the project loader names the module of its objects
    }
    CPlcProgram* Main() { return static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main")); }
    bool Execute(int language, const std::wstring& body)
    {
        Main()->SetLanguage(language);
        Main()->SetSourceText(body);
        // The build runs over the whole module, so Other is compiled again as well each time.
        CPlcModulePreprocessor pre(&module, &errors, {});
        ok = pre.Execute();
        for (double ms : pre.GetTimers())
            EXPECT_GE(ms, 0.0);
        return ok;
    }
};

// The build's first message is the number, filed under the link.
void ExpectFirst(Built& b, int number, const std::wstring& link)
{
    // Rewinds the list first, so the check doesn't depend on what was read from it before. A
    // failed ASSERT leaves only this helper, not the calling test.
    b.errors.GoTop();
    PLCERRREC* rec = b.errors.GetNext();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->number, number) << ErrorsOf(b.errors);
    EXPECT_EQ(rec->link, link);
}

CPlcFBDNetwork* Network3(CPlcFBDCode& code, bool ladder)
{
    CPlcFBDNetwork* n = ladder ? new CPlcLDNetwork : new CPlcFBDNetwork;
    // Order 3 on the only network of the body shows that links use the network's order and not its
    // position, which would give 1.
    n->SetOrder(3);
    code.AddNetwork(n);
    return n;
}

CPlcFBDVariable* Var(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& name, bool written, int x = 0)
{
    auto* v = Box<CPlcFBDVariable>(n, id, name, x, 0);
    // Direction 2 is a written variable, 1 a read one.
    v->SetDirection(written ? 2 : 1);
    return v;
}

CPlcFBDElement* Op(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& name, int x = 5)
{
    return Box<CPlcFBDOperator>(n, id, name, x, 0);
}

// rail -> contact -> coil, named as given.
void Rung(CPlcFBDNetwork* n, const std::wstring& contact, const std::wstring& coil, bool railWired = true)
{
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    auto* c = Box<CPlcLDContact>(n, L"CN:1", contact, 2, 0);
    auto* q = Box<CPlcLDCoil>(n, L"CL:1", coil, 8, 0);
    // Without this wire the contact still feeds the coil but gets no power itself.
    if (railWired)
        Connect(n, rail, L"out", c, L"in");
    Connect(n, c, L"out", q, L"in");
}

// One faulty network and its expected first message. codeRef is the part of the link after the
// caret: the network's order, a dollar sign and the element's identity, or nothing after the sign
// if the message concerns the whole network.
struct ErrorCase {
    const char* what;
    int number;
    wchar_t letter;
    const wchar_t* codeRef;
    int language;
    std::function<void(CPlcFBDNetwork*)> build;
};

std::wstring BodyOf(const ErrorCase& c)
{
    CPlcFBDCode code;
    CPlcFBDNetwork* n = Network3(code, c.language == TYSRC_LD);
    c.build(n);
    // The network goes through its stored form, so each fault must survive saving and reading
    // before the compiler can report it.
    return code.Serialize(false, c.language == TYSRC_LD);
}

TEST(GraphErrors, EachNumberAtItsElement)
{
    const ErrorCase cases[] = {
        {"network marked invalid", 1025, L'F', L"3$", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             // The network itself is wired correctly, so the mark alone has to cause the message.
             n->SetValid(false);
             Connect(n, Var(n, L"V:1", L"a", false), L"", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"operator input open", 1026, L'F', L"3$O:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* add = Op(n, L"O:1", L"ADD");
             // Creates input 1 without a wire; the box then has two inputs and only input 0 has a
             // source.
             Pin(add, FBDPinDirection::Input, L"1");
             Connect(n, Var(n, L"V:1", L"a", false), L"", add, L"0");
             Connect(n, add, L"2", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"two sources on one FBD input", 1027, L'F', L"3$V:3", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* sum = Var(n, L"V:3", L"sum", true, 9);
             // Both wires end at the same box, and the message is filed there and not at either
             // source. In a ladder, several wires into one input are a parallel connection
             // instead.
             Connect(n, Var(n, L"V:1", L"a", false), L"", sum, L"");
             Connect(n, Var(n, L"V:2", L"b", false), L"", sum, L"");
         }},
        {"one identity for two elements", 1028, L'F', L"3$V:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             // This first box is wired to nothing; sharing its identity with the one below is
             // enough for the message.
             Var(n, L"V:1", L"a", false);
             Connect(n, Var(n, L"V:1", L"b", false), L"", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"feedback loop", 1029, L'F', L"3$O:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* a = Op(n, L"O:1", L"ADD", 5);
             auto* b = Op(n, L"O:2", L"ADD", 7);
             Connect(n, Var(n, L"V:1", L"a", false), L"", a, L"1");
             Connect(n, Var(n, L"V:2", L"b", false), L"", b, L"1");
             // These two wires close the loop, each ADD feeding input 0 of the other. Inputs 1
             // have proper sources, so an open input can't be reported first.
             Connect(n, a, L"2", b, L"0");
             Connect(n, b, L"2", a, L"0");
             Connect(n, b, L"2", Var(n, L"V:3", L"sum", true, 9), L"");
         }},
        {"expression whose type nothing decides", 1030, L'F', L"3$E:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* add = Op(n, L"O:1", L"ADD");
             // Both operands are expressions, so neither gives the other a type, and the first of
             // them is named. An expression next to a variable does compile, as the body in
             // DispatchAndRepeatedBuilds shows.
             Connect(n, Box<CPlcFBDExpression>(n, L"E:1", L"a + 1", 0, 0), L"", add, L"0");
             Connect(n, Box<CPlcFBDExpression>(n, L"E:2", L"b", 0, 1), L"", add, L"1");
             Connect(n, add, L"2", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"instance that does not exist", 1031, L'F', L"3$FB:T1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* fb = Box<CPlcFBDFunctionBlock>(n, L"FB:T1", L"TON", 5, 0);
             // Main declares no T1. The identity of a block box contains its instance name, hence
             // FB:T1 in the link.
             fb->SetInstance(L"T1");
             Connect(n, Var(n, L"V:1", L"x", false), L"", fb, L"IN");
         }},
        {"power rail on a variable", 1032, L'F', L"3$V:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) {
             // The rail supplies power, not a value, so it can't feed a variable box directly.
             Connect(n, Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0), L"out", Var(n, L"V:1", L"x", true, 9), L"");
         }},
        {"negated ADR input", 1033, L'F', L"3$O:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* adr = Op(n, L"O:1", L"ADR");
             Connect(n, Var(n, L"V:1", L"a", false), L"", adr, L"0");
             // The pin can be looked up only after it has been wired. With a single input numbered
             // 0, the result of ADR is pin 1.
             adr->FindPin(FBDPinDirection::Input, L"0")->SetNegated(true);
             Connect(n, adr, L"1", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"negated SIZEOF input", 1034, L'F', L"3$O:1", TYSRC_FBD,
         [](CPlcFBDNetwork* n) {
             auto* size = Op(n, L"O:1", L"SIZEOF");
             Connect(n, Var(n, L"V:1", L"a", false), L"", size, L"0");
             // The same layout as the ADR case, but with a number of its own.
             size->FindPin(FBDPinDirection::Input, L"0")->SetNegated(true);
             Connect(n, size, L"1", Var(n, L"V:2", L"sum", true, 9), L"");
         }},
        {"contact without power", 1153, L'L', L"3$CN:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) { Rung(n, L"x", L"y", false); }},
        {"jump to no label", 1154, L'L', L"3$J:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) {
             // In a ladder the jump takes its power at a pin named in, whereas the FBD jump in the
             // behaviour tests is wired to a pin with an empty name.
             Connect(n, Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0), L"out",
                     Box<CPlcFBDJump>(n, L"J:1", L"Nowhere", 5, 0), L"in");
         }},
        {"contact on a number", 1155, L'L', L"3$CN:1", TYSRC_LD, [](CPlcFBDNetwork* n) { Rung(n, L"a", L"y"); }},
        {"contact on no variable", 1156, L'L', L"3$CN:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) { Rung(n, L"nosuch", L"y"); }},
        {"variable box of no variable", 1157, L'L', L"3$V:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) {
             auto* add = Op(n, L"O:1", L"ADD");
             // An undeclared name in a variable box gets 1157, on a contact 1156 and on a coil
             // 1159, so the number tells the kind of element.
             Connect(n, Var(n, L"V:1", L"nosuch", false), L"", add, L"0");
             Connect(n, Var(n, L"V:2", L"b", false), L"", add, L"1");
             Connect(n, add, L"2", Var(n, L"V:3", L"sum", true, 9), L"");
         }},
        {"constant that is none", 1158, L'L', L"3$C:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) {
             auto* add = Op(n, L"O:1", L"ADD");
             Connect(n, Var(n, L"V:1", L"a", false), L"", add, L"0");
             // Starts with digits but isn't a number as a whole, so reading only the leading 12
             // would miss the error.
             Connect(n, Box<CPlcFBDConst>(n, L"C:1", L"12abc", 0, 0), L"", add, L"1");
             Connect(n, add, L"2", Var(n, L"V:3", L"sum", true, 9), L"");
         }},
        {"coil on no variable", 1159, L'L', L"3$CL:1", TYSRC_LD, [](CPlcFBDNetwork* n) { Rung(n, L"x", L"nosuch"); }},
        {"jump without destination", 1160, L'L', L"3$J:1", TYSRC_LD,
         [](CPlcFBDNetwork* n) {
             // An empty destination is told apart from a label that doesn't exist, which gives
             // 1154.
             Connect(n, Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0), L"out", Box<CPlcFBDJump>(n, L"J:1", L"", 5, 0),
                     L"in");
         }},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a module of its own, so its first message can't come from the case
        // before.
        Built b;
        ASSERT_TRUE(b.read) << ErrorsOf(b.errors);
        EXPECT_FALSE(b.Execute(c.language, BodyOf(c)));
        b.errors.GoTop();
        // Only the first message is compared; later ones that follow from the same fault are
        // allowed.
        PLCERRREC* rec = b.errors.GetNext();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->number, c.number) << ErrorsOf(b.errors);
        EXPECT_EQ(rec->letter, c.letter);
        EXPECT_EQ(rec->link, std::wstring(L"PRG:main:Main^") + c.codeRef) << ErrorsOf(b.errors);
        enuPLCObjType kind;
        std::wstring module, second, name;
        // The link has to split back into its parts: for 3$O:1 the second part is ^3$O:1, from
        // which the network number 3 is read again.
        ASSERT_TRUE(CPlcObject::GetSIDInfo(rec->link, kind, module, second, name));
        EXPECT_EQ(second, std::wstring(L"^") + c.codeRef);
        EXPECT_EQ(name, L"Main");
        EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(second), 3);
        EXPECT_TRUE(b.Main()->GetInstrList().IsEmpty()) << "an erroneous body keeps no code";
    }
}

// A rung of two undeclared contacts in series and an undeclared coil: each is reported at its element in one
// build, not only the first.
TEST(GraphErrors, EveryUndeclaredLadderOperandReported)
{
    CPlcFBDCode code;
    CPlcFBDNetwork* n = Network3(code, true);
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    auto* first = Box<CPlcLDContact>(n, L"CN:1", L"guardClosed", 2, 0);
    // A declared BOOL between the two unknown names; it must not appear among the messages, and
    // the compiler has to get past it to reach the third contact.
    auto* second = Box<CPlcLDContact>(n, L"CN:2", L"x", 5, 0);
    auto* third = Box<CPlcLDContact>(n, L"CN:3", L"doorShut", 8, 0);
    auto* coil = Box<CPlcLDCoil>(n, L"CL:1", L"lampOn", 11, 0);
    Connect(n, rail, L"out", first, L"in");
    Connect(n, first, L"out", second, L"in");
    Connect(n, second, L"out", third, L"in");
    Connect(n, third, L"out", coil, L"in");
    Built b;
    ASSERT_TRUE(b.read) << ErrorsOf(b.errors);
    EXPECT_FALSE(b.Execute(TYSRC_LD, code.Serialize(false, true)));
    std::vector<std::pair<int, std::wstring>> seen;
    b.errors.GoTop();
    while (PLCERRREC* rec = b.errors.GetNext())
        seen.emplace_back(rec->number, rec->link);
    // The whole list is compared, so a missing, additional or repeated message fails as well. The
    // order is the path of the power: the contacts from left to right, then the coil.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {1156, L"PRG:main:Main^3$CN:1"}, {1156, L"PRG:main:Main^3$CN:3"}, {1159, L"PRG:main:Main^3$CL:1"}};
    EXPECT_EQ(seen, expected) << ErrorsOf(b.errors);
}

// LD2: a branch that reads its temporary before the assignment writing it, and messages at LD2 objects.
TEST(GraphErrors, Ld2BranchBeforeItsWriter)
{
    CPlcLD2Code code;
    auto* n = new CPlcLD2Network;
    code.AddNetwork(n);
    n->SetOrder(3);
    auto* branch = new CPlcLD2Assignment;
    branch->SetID(L"7");
    // Names the temporary that the second assignment writes; since assignments run in the order
    // they are added, the value would not exist yet at this point.
    branch->SetBranchSource(L"9");
    branch->SetInput(new CPlcLD2Contact(L"x"));
    branch->AddOutput(new CPlcLD2Coil(L"y"));
    n->AddAssignment(branch);
    auto* writer = new CPlcLD2Assignment;
    writer->SetInput(new CPlcLD2Contact(L"x"));
    auto* tmp = new CPlcLD2TmpVar;
    tmp->SetID(L"9");
    writer->AddOutput(tmp);
    // Added after the branch on purpose; the other way round is the valid order.
    n->AddAssignment(writer);
    Built b;
    EXPECT_FALSE(b.Execute(TYSRC_LD2, code.XMLSerialize()));
    // LD2 objects appear in the link with their bare identity, here the 7 of the branch, without a
    // kind such as CN: in front.
    ExpectFirst(b, 1155, L"PRG:main:Main^3$7");
}

// The dispatch: an unreadable body gives 1025 at the POU; without a registered compiler a graphic body
// gets the preprocessor's own message; a second build gives the same code and adds no members.
TEST(GraphErrors, DispatchAndRepeatedBuilds)
{
    // The same body is given to all three compilers and is unreadable for each; the letter is F
    // even for the ladder languages.
    for (int language : {TYSRC_FBD, TYSRC_LD, TYSRC_LD2}) {
        SCOPED_TRACE(language);
        Built b;
        EXPECT_FALSE(b.Execute(language, L"<FBD><network order=\"N:1\"><bogus/></network></FBD>$N:"));
        b.errors.GoTop();
        PLCERRREC* rec = b.errors.GetNext();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->number, 1025);
        EXPECT_EQ(rec->letter, L'F');
        // No network could be read, so the link ends in #0 at the program instead of naming a
        // network after a caret.
        EXPECT_EQ(rec->link, L"PRG:main:Main#0");
        enuPLCObjType kind;
        std::wstring module, second, name;
        EXPECT_TRUE(CPlcObject::GetSIDInfo(rec->link, kind, module, second, name));
    }
    {
        // An empty function takes the place of the FBD compiler. The registration is shared by the
        // whole process, so it affects every later build until it is restored.
        CPlcModulePreprocessor::RegisterBodyCompiler(TYSRC_FBD, {});
        Built b;
        EXPECT_FALSE(b.Execute(TYSRC_FBD, L"$N:1^ 1,1\n$E\n"));
        // Restored before the first ASSERT of this block, since an early return there would leave
        // the following tests without an FBD compiler.
        graphlower::RegisterLadderAndFbd();
        b.errors.GoTop();
        PLCERRREC* rec = b.errors.GetNext();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->number, 1);
        EXPECT_EQ(rec->letter, L'P');
    }
    // An LD body with an edge contact, an expression and a block call: hidden members once, same code.
    CPlcFBDCode code;
    CPlcFBDNetwork* n = Network3(code, true);
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    auto* c = Box<CPlcLDContact>(n, L"CN:1", L"x", 2, 0);
    // Kind 2 is a rising edge, which needs a hidden member to remember the contact's last value
    // between cycles.
    c->SetKind(2);
    auto* q = Box<CPlcLDCoil>(n, L"CL:1", L"y", 8, 0);
    Connect(n, rail, L"out", c, L"in");
    Connect(n, c, L"out", q, L"in");
    CPlcFBDNetwork* n2 = new CPlcLDNetwork;
    // A second network, so that hidden members from both have to be found again on the second
    // build.
    n2->SetOrder(4);
    code.AddNetwork(n2);
    auto* add = Box<CPlcFBDOperator>(n2, L"O:1", L"ADD", 4, 0);
    add->FindPin(FBDPinDirection::Input, L"EN");
    Connect(n2, Box<CPlcFBDExpression>(n2, L"E:1", L"a * 2 + b MOD 3", 0, 0), L"", add, L"0");
    Connect(n2, Var(n2, L"V:1", L"b", false), L"", add, L"1");
    // With EN wired the box may be skipped in a cycle, and its result then has to be kept in a
    // member.
    Connect(n2, Var(n2, L"V:2", L"x", false), L"", add, L"EN");
    Connect(n2, add, L"2", Var(n2, L"V:3", L"sum", true, 9), L"");
    for (bool sensitive : {true, false}) {
        SCOPED_TRACE(sensitive ? "case-sensitive" : "upper-cased");
        // Set before the module is read, so that declarations and graphic body are handled under
        // the same rule.
        CaseRuleGuard rule(sensitive);
        Built b;
        ASSERT_TRUE(b.Execute(TYSRC_LD, code.Serialize(true, true))) << ErrorsOf(b.errors);
        std::wstring first = StModule::Listing(*b.Main());
        // Counted after the first build, when the hidden members already exist. The second build
        // has to find them again and not add new ones, or the program would grow with each build.
        std::size_t members = b.Main()->GetVariableCount();
        // Other wasn't changed, but each build compiles it too, so its count shows whether ST
        // temporaries pile up.
        auto* other = static_cast<CPlcProgram*>(b.module.GetPrograms().FindElNoCase(L"Other"));
        std::size_t otherMembers = other->GetVariableCount();
        ASSERT_TRUE(b.Execute(TYSRC_LD, code.Serialize(true, true))) << ErrorsOf(b.errors);
        EXPECT_EQ(StModule::Listing(*b.Main()), first);
        EXPECT_EQ(b.Main()->GetVariableCount(), members);
        EXPECT_EQ(other->GetVariableCount(), otherMembers) << "an ST body's temporaries too";
        int hidden = 0;
        for (CPlcObject* o : b.Main()->GetInternalVars())
            hidden += o->GetName().rfind(L"$$", 0) == 0;
        EXPECT_GE(hidden, 3) << "edge memory, pulse and the kept output";
        // Hidden members belong to the compiled program only; if they were saved with the
        // declarations, the next read would find them as if the user had written them.
        CPlcSource source;
        source.SavePOUSections(b.Main(), true);
        EXPECT_EQ(source.GetSourceText().find(L"$$"), std::wstring::npos) << "hidden members are never written";
        // ANDN is the IL operator for and-not.
        EXPECT_NE(first.find(L"ANDN"), std::wstring::npos) << testing::PrintToString(first);
    }
}

// A rung of thousands of alternating series and parallel stages compiles without deep recursion, and
// still computes its value.
TEST(GraphErrors, DeepLadderStaysBounded)
{
    CPlcFBDCode code;
    CPlcFBDNetwork* n = Network3(code, true);
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    // The output pins that feed the next stage: at first the rail alone, afterwards both contacts
    // of the stage before.
    std::vector<std::pair<CPlcFBDElement*, std::wstring>> from = {{rail, L"out"}};
    constexpr int Stages = 3000;
    for (int i = 0; i < Stages; ++i) {
        auto* a = Box<CPlcLDContact>(n, L"CN:a" + std::to_wstring(i), L"x", 2 * i + 1, 0);
        auto* b = Box<CPlcLDContact>(n, L"CN:b" + std::to_wstring(i), L"y", 2 * i + 1, 1);
        // Several wires into one contact are joined as OR, so stage by stage the power is
        // (previous AND x) OR y. Over 3000 stages this nests 3000 deep, yet its value is simply x
        // OR y, which the checks below rely on.
        for (auto& [e, pin] : from)
            Connect(n, e, pin, a, L"in");
        Connect(n, rail, L"out", b, L"in");
        // Replaced only after the loop above has wired the old entries.
        from = {{a, L"out"}, {b, L"out"}};
    }
    // Column 6002, to the right of the last contacts at 5999.
    auto* coil = Box<CPlcLDCoil>(n, L"CL:1", L"b", 2 * Stages + 2, 0);
    for (auto& [e, pin] : from)
        Connect(n, e, pin, coil, L"in");
    // Declarations of its own, because b has to be a BOOL for the coil; in g_decls it is an INT.
    const wchar_t* decls = L"VAR_GLOBAL\n x, y, b : BOOL;\nEND_VAR\nPROGRAM Main\n{CODE:ST}\n;\nEND_PROGRAM\n";
    StModule m(decls);
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    ASSERT_TRUE(CompileGraphic(m, L"Main", TYSRC_LD, code.Serialize(false, true))) << m.Text();
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"Main"));
    // With y at 0 the only way to the coil is through the whole chain of x contacts, so this
    // covers the full depth.
    for (int x : {0, 1}) {
        run.SetInt(L"x", x);
        run.SetInt(L"y", 0);
        ASSERT_TRUE(run.RunCycle()) << run.GetFault();
        EXPECT_EQ(run.GetInt(L"b"), x);
    }
    // Now the chain is broken at every stage and only the last y contact, fed straight from the
    // rail, can bring power to the coil.
    run.SetInt(L"x", 0);
    run.SetInt(L"y", 1);
    ASSERT_TRUE(run.RunCycle()) << run.GetFault();
    EXPECT_EQ(run.GetInt(L"b"), 1);
}

// A function is called for its result only (as IL and ST call it): a pin on another output of it would
// read the result in its place, so it is refused.
TEST(GraphErrors, FunctionOutputsOtherThanTheResultAreRefused)
{
    CPlcFBDCode code;
    CPlcFBDNetwork* n = Network3(code, false);
    auto* f = Box<CPlcFBDFunction>(n, L"F:1", L"Split", 5, 0);
    Connect(n, Var(n, L"V:1", L"a", false), L"", f, L"v");
    // The result pin would be called Split, like the function; rest is its declared second output,
    // so the name is valid but can't be read from a call.
    Connect(n, f, L"rest", Var(n, L"V:2", L"sum", true, 9), L"");
    Built b;
    EXPECT_FALSE(b.Execute(TYSRC_FBD, code.Serialize(false, false)));
    // The message is filed at the function box, not at the variable that was to receive the value.
    ExpectFirst(b, 1031, L"PRG:main:Main^3$F:1");

    CPlcLD2Code ld2;
    auto* net = new CPlcLD2Network;
    net->SetOrder(3);
    ld2.AddNetwork(net);
    // The same call as an LD2 box, which has to be refused with the same number; its link carries
    // the bare identity 4.
    auto* box = new CPlcLD2Function;
    box->SetID(L"4");
    box->SetTypeName(L"Split");
    box->AddInputPin(L"v", false)->Connect(new CPlcLD2Variable(L"a"));
    box->AddPin(L"rest", LD2PinDirection::Output, false)->Connect(new CPlcLD2Variable(L"sum"));
    auto* a = new CPlcLD2Assignment;
    // The box alone is the input of the assignment, and no coil is needed, since its pins name
    // their own variables.
    a->SetInput(box);
    net->AddAssignment(a);
    Built b2;
    EXPECT_FALSE(b2.Execute(TYSRC_LD2, ld2.XMLSerialize()));
    ExpectFirst(b2, 1031, L"PRG:main:Main^3$4");
}

// A function block's pins are named as the editors name them; with names not case-sensitive (the compiler's
// setting) its members may be declared in another case.
TEST(GraphErrors, FunctionBlockPinsFindTheirMembers)
{
    // The rule is static and shared by all tests, so the old value is kept and put back at the
    // end.
    const bool sensitive = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(false);
    // The members are declared in capitals, while the boxes below use target and value in small
    // letters, so the pins match only if case is ignored.
    const std::wstring decls = std::wstring(g_decls) + LR"(
FUNCTION_BLOCK Ramp
VAR_INPUT TARGET : INT; END_VAR
VAR_OUTPUT VALUE : INT; DONE : BOOL; END_VAR
{CODE:ST}
VALUE := TARGET;
DONE := TRUE;
END_FUNCTION_BLOCK
)";
    const std::wstring withInstance = [&] {
        std::wstring text = decls;
        // Adds the instance r1 to Main by replacing exactly 20 characters, the length of the text
        // searched for. If that line in g_decls changes, find gives npos and replace throws, so
        // both places have to change together.
        text.replace(text.find(L"VAR t : INT; END_VAR"), 20, L"VAR t : INT; r1 : Ramp; END_VAR");
        return text;
    }();
    // The same box is built once as FBD and once as a ladder, since both have to resolve the pins
    // in the same way.
    for (const bool ladder : {false, true}) {
        CPlcFBDCode code;
        CPlcFBDNetwork* n = Network3(code, ladder);
        auto* fb = Box<CPlcFBDFunctionBlock>(n, L"FB:r1", L"Ramp", 5, 0);
        fb->SetInstance(L"r1");
        Connect(n, Var(n, L"V:1", L"a", false), L"", fb, L"target");
        // DONE stays unwired, and the build has to accept that: an output of a block need not be
        // used.
        Connect(n, fb, L"value", Var(n, L"V:2", L"sum", true, 9), L"");
        Built b(withInstance.c_str());
        ASSERT_TRUE(b.read) << ErrorsOf(b.errors);
        EXPECT_TRUE(b.Execute(ladder ? TYSRC_LD : TYSRC_FBD, code.Serialize(false, ladder))) << ErrorsOf(b.errors);
    }
    CPlcObject::SetCaseSensitivity(sensitive);
}

} // namespace
