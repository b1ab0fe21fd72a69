/*
 * Builds PLC program units and data types in memory, copies or changes them, and checks what the
 * original and the copy hold afterwards. Much of it turns on ownership: containers take over the
 * variables and methods they accept, refuse duplicate names, and a copy must own its children
 * rather than point back into its source. Visitor dispatch is checked with one recording visitor,
 * and the remaining tests cover enumeration values, subrange limits, macro parameters and lists
 * made on demand. Tests share no fixture state; objects are created locally, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcObjectVisitor.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {
// Fills one block with a variable in three different lists, a method with its own input and
// result, declaration text, body text and an interface name, so that a copy which drops or shares
// one of these can be noticed. The raw pointers handed to AddVariable and AddMethod are not
// deleted here, because the block owns them once they are accepted.
std::unique_ptr<CPlcFunctionBlock> MakeBlock()
{
    auto fb = std::make_unique<CPlcFunctionBlock>(L"Motor", TYSRC_ST);
    fb->AddVariable(new CPlcVar(L"start", L"BOOL"), PLCVARLIST_INPUT);
    fb->AddVariable(new CPlcVar(L"speed", L"INT"), PLCVARLIST_OUTPUT);
    fb->AddVariable(new CPlcVar(L"state", L"DINT"), PLCVARLIST_LOCAL);
    auto* method = new CPlcMethod(L"Reset");
    method->AddVariable(new CPlcVar(L"hard", L"BOOL"), PLCVARLIST_INPUT);
    method->SetReturnType(L"BOOL");
    fb->AddMethod(method);
    fb->GetIECDeclaration().SetIECDeclarationString(L"VAR_INPUT\n  start : BOOL; (* go *)\nEND_VAR\n");
    fb->GetIECDeclaration().SetIECDeclarationActive(true);
    fb->SetSourceText(L"speed := 1;");
    fb->AddInterfaceName(L"IRun");
    return fb;
}
} // namespace

TEST(PlcProgram, CreateCopyIsDeepAndOwnersPointInsideTheCopy)
{
    auto original = MakeBlock();
    // CreateCopy returns a base pointer to a new object that the caller must delete, hence the
    // downcast straight into a unique_ptr.
    std::unique_ptr<CPlcFunctionBlock> copy(static_cast<CPlcFunctionBlock*>(original->CreateCopy()));

    // Finding the variable by name is not enough: a shallow copy would find it too. The pointer
    // must differ from the original's, and its owner must be the copy, or it would dangle once the
    // original is gone.
    CPlcVar* start = copy->FindVariable(L"start");
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start, original->FindVariable(L"start"));
    EXPECT_EQ(start->GetOwner(), copy.get());
    CPlcMethod* method = copy->FindMethod(L"Reset");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->GetOwner(), copy.get());
    // The full name joins the owning block's name and the method's own, Motor and Reset.
    EXPECT_EQ(method->GetFullPOUName(), L"Motor.Reset");
    EXPECT_EQ(method->FindVariable(L"hard")->GetOwner(), method);
    // The result variable is checked separately from the inputs because it refers to its method
    // and also to itself. Both references have to be redirected to the new objects; copying the
    // old pointers would tie the copy to the original.
    EXPECT_EQ(method->GetResultVar()->GetOwner(), method);
    EXPECT_EQ(method->GetResultVar()->GetSelfRef(), method->GetResultVar());

    // Changing the copy leaves the original intact.
    start->SetName(L"go");
    start->SetType(L"INT");
    method->FindVariable(L"hard")->SetName(L"soft");
    copy->GetIECDeclaration().SetIECDeclarationString(L"changed");
    copy->SetSourceText(L"speed := 2;");
    // Emptying the copy's input list after renaming its variable tests the list as well as its
    // elements: the original must still find start under its old name and type.
    copy->GetInputVars().Reset();
    EXPECT_NE(original->FindVariable(L"start"), nullptr);
    EXPECT_EQ(original->FindVariable(L"start")->GetTypeName(), L"BOOL");
    EXPECT_NE(original->FindMethod(L"Reset")->FindVariable(L"hard"), nullptr);
    EXPECT_EQ(original->GetIECDeclaration().GetIECDeclarationString(),
              L"VAR_INPUT\n  start : BOOL; (* go *)\nEND_VAR\n");
    EXPECT_TRUE(original->GetIECDeclaration().GetIECDeclarationActive());
    EXPECT_EQ(original->GetSourceText(), L"speed := 1;");
    EXPECT_EQ(original->FindVariable(L"start")->GetOwner(), original.get());
    EXPECT_TRUE(copy->ImplementsInterface(L"IRun"));
}

TEST(PlcProgram, VariablesAreUniquePerPou)
{
    CPlcFunction fun(L"Add3");
    EXPECT_TRUE(fun.AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_INPUT));
    // A name is unique across all lists of a POU, so a second variable a is refused even though it
    // is meant for another list. After a refusal the caller still owns the object and has to
    // delete it.
    auto* dup = new CPlcVar(L"a", L"INT");
    EXPECT_FALSE(fun.AddVariable(dup, PLCVARLIST_LOCAL));
    delete dup;
    fun.SetReturnType(L"INT");
    EXPECT_EQ(fun.GetReturnType().GetTypeClass(), TYVAR_INT);
    // The result variable answers to the function's own name. Passing true to GetVariableList
    // counts it along with the input, giving 2; passing false leaves just the input, giving 1.
    EXPECT_EQ(fun.FindVariable(L"Add3"), fun.GetResultVar());
    EXPECT_EQ(fun.GetVariableList(true).GetCount(), 2u);
    EXPECT_EQ(fun.GetVariableList(false).GetCount(), 1u);
    // The variable was created without a class; it gets VARCLASS_INPUT from the list it was added
    // to.
    EXPECT_EQ(fun.FindVariable(L"a")->GetClass(), std::uint32_t(VARCLASS_INPUT));
    CPlcProgram patch(L"LD x\nST y\n", L"PATCH1", L"Fast", L"dbgSavedAcc", TYVAR_INT, 9990, 27, 0, -1, 3, 3);
    ASSERT_TRUE(patch.IsPatch());
    // The patch data and the task name must survive CreateCopy, including the negative setting,
    // which is read back as -1 at index 1.
    std::unique_ptr<CPlcProgram> patchCopy(static_cast<CPlcProgram*>(patch.CreateCopy()));
    EXPECT_EQ(patchCopy->GetPatchInfo()->savedAccName, L"dbgSavedAcc");
    EXPECT_EQ(patchCopy->GetPatchInfo()->settings[1], -1);
    EXPECT_EQ(patchCopy->GetTaskName(), L"Fast");
    EXPECT_FALSE(fun.IsPatch());
    CPlcProgram embedded(L"E", TYSRC_EMBEDDED);
    EXPECT_TRUE(embedded.IsEmbedded());
    EXPECT_FALSE(embedded.HasBody());
}

TEST(PlcProgram, MethodFromPrototypeMatchesTheSignature)
{
    CPlcInterface itf(L"IRun");
    auto* proto = new CPlcMethodPrototype(L"Run");
    proto->AddInput(new CPlcVar(L"speed", L"INT"));
    proto->SetReturnType(L"BOOL");
    ASSERT_TRUE(itf.AddPrototype(proto));
    EXPECT_EQ(proto->GetInterface(), &itf);
    // Starts without a name, so the name, return type and input seen below can only have come from
    // the prototype.
    CPlcMethod method;
    method.CopyFromPrototype(*proto);
    EXPECT_EQ(method.GetName(), L"Run");
    EXPECT_EQ(method.GetReturnType().GetTypeClass(), TYVAR_BOOL);
    EXPECT_EQ(method.GetInputVars().GetCount(), 1u);

    CPlcMethodPrototype same(*proto);
    EXPECT_TRUE(same == *proto);
    // Equality covers parameter types, not just names and counts: changing speed from INT to DINT
    // is enough to make the prototypes differ. The change also shows that the copied prototype has
    // its own parameter, since a shared one would have changed on both sides and still compared
    // equal. The cast is needed because the list hands out its elements by base type.
    static_cast<CPlcVar*>(same.GetInputVars()[0])->SetType(L"DINT");
    EXPECT_FALSE(same == *proto);
}

namespace {
// Records the slots in the order they are reached.
struct Recorder : plc::CPlcObjectVisitor {
    std::vector<std::wstring> seen;
    void Visit(CPlcVarGroup*) override { seen.push_back(L"group"); }
    void Visit(CPlcVar*) override { seen.push_back(L"var"); }
    void Visit(CPlcEnum*) override { seen.push_back(L"enum"); }
    void Visit(CPlcType*) override { seen.push_back(L"type"); }
    void Visit(CPlcTask*) override { seen.push_back(L"task"); }
    void Visit(CPlcSubrange*) override { seen.push_back(L"subrange"); }
    void Visit(CPlcStruct*) override { seen.push_back(L"struct"); }
    void Visit(CPlcMethodPrototype*) override { seen.push_back(L"prototype"); }
    void Visit(CPlcFunction*) override { seen.push_back(L"function"); }
    // The name is appended because several classes end up in this handler; without it the test
    // could not tell which object arrived.
    void Visit(CPlcProgram* p) override { seen.push_back(L"program:" + p->GetName()); }
    void Visit(CPlcOperator*) override { seen.push_back(L"operator"); }
    void Visit(CPlcMacro*) override { seen.push_back(L"macro"); }
    void Visit(CPlcLabel*) override { seen.push_back(L"label"); }
    void Visit(CPlcInterface*) override { seen.push_back(L"interface"); }
    void Visit(CPlcTypeDef*) override { seen.push_back(L"typedef"); }
};
} // namespace

TEST(PlcObjectVisitor, AcceptCallsTheOverloadOfTheClass)
{
    CPlcVarGroup group(L"g");
    CPlcVar var(L"v");
    CPlcEnum en(L"e");
    CPlcType type(L"INT");
    CPlcTask task(L"t");
    CPlcSubrange sub(L"s");
    CPlcStruct st(L"st");
    CPlcFunctionBlock fb(L"FB");
    CPlcMethodPrototype proto(L"p");
    CPlcMethod method(L"M");
    CPlcFunction fun(L"F");
    CPlcProgram prg(L"P");
    CPlcOperator op(L"ADD", OPT_ADD);
    CPlcMacro macro(L"m");
    CPlcLabel label(L"l");
    CPlcInterface itf(L"i");
    CPlcTypeDef td(L"td");
    Recorder r;
    // Calls go through the base pointer, so the overload is picked by the object's dynamic class.
    // The order here must match the expected list entry for entry; a class added to one needs its
    // place in the other.
    for (CPlcObject* o : std::initializer_list<CPlcObject*>{&group, &var, &en, &type, &task, &sub, &st, &fb, &proto,
                                                            &method, &fun, &prg, &op, &macro, &label, &itf, &td})
        o->Accept(r);
    // Blocks and methods without their own handler arrive as programs.
    const std::vector<std::wstring> expected = {L"group",     L"var",       L"enum",       L"type",      L"task",
                                                L"subrange",  L"struct",    L"program:FB", L"prototype", L"program:M",
                                                L"function",  L"program:P", L"operator",   L"macro",     L"label",
                                                L"interface", L"typedef"};
    EXPECT_EQ(r.seen, expected);
}

TEST(PlcDataTypes, EnumerationValuesAndLookups)
{
    // An element without a value continues from its predecessor: Red 0, Green 1, Blue 10, Cyan 11.
    // GetElementValue takes a position, so index 3 gives 11, while FindElement with a number
    // searches by value and yields null for 5, which falls in the gap.
    CPlcEnum colors(L"Colors");
    colors.AddElement(L"Red", 0);
    colors.AddElement(new CPlcVar(L"Green")); // no value: one more than Red
    colors.AddElement(L"Blue", 10);
    colors.AddElement(new CPlcVar(L"Cyan"));
    EXPECT_FALSE(colors.AddElement(new CPlcVar(L"Red")));
    EXPECT_EQ(colors.GetElemCount(), 4u);
    EXPECT_EQ(colors.GetElementValue(1), 1);
    EXPECT_EQ(colors.GetElementValue(3), 11);
    EXPECT_EQ(colors.FindElement(11)->GetName(), L"Cyan");
    EXPECT_EQ(colors.FindElement(5), nullptr);
    EXPECT_EQ(colors.GetElementFullName(colors.FindElement(L"Blue")), L"Colors#Blue");
    CPlcEnum copy = colors;
    // Clearing the copy must leave the source's four elements alone.
    copy.RemoveAllElements();
    EXPECT_EQ(colors.GetElemCount(), 4u);
}

TEST(PlcDataTypes, SubrangeTypeDefAndStruct)
{
    // The base type must be an integer type, and so must the limits: REAL and 1.5 are refused.
    // Limits may be written in based notation, so 16#FF reads as 255; the upper limit is
    // inclusive, which is why 255 fits and 256 does not.
    CPlcSubrange small(L"Small");
    EXPECT_FALSE(small.SetBaseType(CPlcType(L"REAL")));
    EXPECT_TRUE(small.SetBaseType(CPlcType(L"INT")));
    EXPECT_FALSE(small.SetMin(CPlcInit(L"1.5")));
    EXPECT_TRUE(small.SetMin(CPlcInit(L"-10")));
    EXPECT_TRUE(small.SetMax(CPlcInit(L"16#FF")));
    EXPECT_TRUE(small.Contains(255));
    EXPECT_FALSE(small.Contains(256));

    CPlcVar work(L"work", L"INT");
    work.SetSize(L"10");
    // The repetition 10(1) stands for ten values of 1, so the initialiser counts 10 entries,
    // matching the array size.
    work.GetInit().SetInitString(L"[10(1)]");
    CPlcTypeDef alias(L"Table");
    // Assigning a variable takes over its dimensions and initial value, but the alias keeps its
    // own name and object kind.
    alias = work;
    EXPECT_EQ(alias.GetObjType(), PLCOBJ_TYPEDEF);
    EXPECT_EQ(alias.GetName(), L"Table");
    EXPECT_EQ(alias.GetNumElems(), 10);
    EXPECT_EQ(alias.GetInit().GetCount(), 10u);

    CPlcStruct point(L"Point");
    EXPECT_TRUE(point.AddMember(new CPlcVar(L"x", L"REAL")));
    auto* dup = new CPlcVar(L"x", L"REAL");
    EXPECT_FALSE(point.AddMember(dup));
    delete dup;
    point.SetMemberOffset(0, 4);
    CPlcStruct copy(point);
    // Copied members must be owned by the new struct, and offsets set by hand travel with them.
    EXPECT_EQ(copy.GetMember(0)->GetOwner(), &copy);
    EXPECT_EQ(copy.GetMemberOffset(0), 4);
}

TEST(PlcMacro, ProcessFindsParameterUses)
{
    CPlcMacro macro(L"INC", TYSRC_IL);
    macro.AddParameter(new CPlcVar(L"x"));
    macro.SetSourceText(L"LD x (* x here is a comment *)\nADD 1\nST x\n");
    ASSERT_TRUE(macro.ProcessMacro());
    // Two uses are counted, in LD x and ST x; the x inside the comment is skipped. Source text
    // made only of blanks makes ProcessMacro fail.
    EXPECT_EQ(macro.GetParameterUses(0).size(), 2u);
    EXPECT_EQ(macro.GetSourceTypeString(), L"IL");
    macro.SetSourceText(L"  ");
    EXPECT_FALSE(macro.ProcessMacro());
    EXPECT_EQ(CPlcOperator::GetRetObj()->GetOperatorCode(), OPT_RET);
    EXPECT_EQ(CPlcOperator::GetJmpObj()->GetName(), L"JMP");
}

// A POU makes its lists when they are first asked for through a non-const accessor; a const POU reads a list it
// does not have as an empty one with the list's name. Copies make only the lists that hold something.
TEST(PlcProgram, ListsAreMadeOnFirstUseAndCopiedWhenTheyHoldSomething)
{
    CPlcProgram pou(L"Main");
    // The const reference selects the const accessors, which must not create lists. The loop over
    // all kinds confirms that the reads before it left none behind.
    const CPlcProgram& view = pou;
    EXPECT_TRUE(view.GetVarList(PLCVARLIST_OUTPUT).IsEmpty());
    EXPECT_EQ(view.GetVarList(PLCVARLIST_OUTPUT).GetName(), L"VAR_OUTPUT");
    EXPECT_EQ(view.GetVarList(PLCVARLIST_CONSTANT).GetName(), L"VAR CONSTANT");
    EXPECT_TRUE(view.GetInstrList().IsEmpty());
    EXPECT_TRUE(view.GetLabelList().IsEmpty());
    EXPECT_EQ(view.FindVariable(L"a"), nullptr);
    EXPECT_EQ(view.GetVariableCount(), 0u);
    for (int k = 0; k < PLCVARLIST_COUNT; ++k)
        EXPECT_EQ(view.FindVarList(PlcVarListKind(k)), nullptr) << k;

    // Asked for writing, a list is made once, also by several threads at once, and stays where it is.
    CPlcObjList* made[8] = {};
    std::vector<std::thread> askers;
    // Each thread writes its own slot of made, and the slots are read only after the joins, so the
    // list creation inside pou is the only thing the threads compete for.
    for (int t = 0; t < 8; ++t)
        askers.emplace_back([&pou, &made, t] { made[t] = &pou.GetInputVars(); });
    for (auto& a : askers)
        a.join();
    for (CPlcObjList* list : made)
        EXPECT_EQ(list, made[0]);
    CPlcObjList& inputs = pou.GetInputVars();
    EXPECT_EQ(&inputs, made[0]);
    EXPECT_EQ(view.FindVarList(PLCVARLIST_INPUT), &inputs);
    EXPECT_EQ(inputs.GetName(), L"VAR_INPUT");
    ASSERT_TRUE(pou.AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_INPUT));
    ASSERT_TRUE(pou.AddVariable(new CPlcVar(L"b", L"INT"), PLCVARLIST_LOCAL));
    // A stack object can be passed here because the call is refused and ownership stays with the
    // caller; an accepted one would be owned by pou.
    CPlcVar again(L"a", L"INT");
    EXPECT_FALSE(pou.AddVariable(&again, PLCVARLIST_TEMP)); // refused before the list is made
    EXPECT_EQ(view.FindVarList(PLCVARLIST_TEMP), nullptr);
    EXPECT_EQ(&view.GetVarList(PLCVARLIST_INPUT), &inputs);
    EXPECT_EQ(inputs.GetCount(), 1u);
    EXPECT_EQ(view.FindVarList(PLCVARLIST_OUTPUT), nullptr);
    CPlcObjList all = pou.GetVariableList();
    ASSERT_EQ(all.GetCount(), 2u); // lists in header order: VAR before VAR_INPUT
    EXPECT_EQ(all[0]->GetName(), L"b");
    EXPECT_EQ(all[1]->GetName(), L"a");
    EXPECT_EQ(all.GetName(), L"Variables");

    // A copy has the lists that hold something, with copies owned by the copy.
    pou.GetOutputVars(); // made, left empty
    CPlcProgram copy(pou);
    EXPECT_NE(copy.FindVarList(PLCVARLIST_INPUT), nullptr);
    EXPECT_NE(copy.FindVarList(PLCVARLIST_LOCAL), nullptr);
    EXPECT_EQ(copy.FindVarList(PLCVARLIST_OUTPUT), nullptr);
    EXPECT_EQ(copy.FindVarList(PLCVARLIST_TEMP), nullptr);
    ASSERT_NE(copy.FindVariable(L"a"), nullptr);
    EXPECT_NE(copy.FindVariable(L"a"), pou.FindVariable(L"a"));
    EXPECT_EQ(copy.FindVariable(L"a")->GetOwner(), &copy);
    EXPECT_EQ(copy.GetVarList(PLCVARLIST_INPUT).GetName(), L"VAR_INPUT");

    // Assigning a POU without lists empties the lists of the target; assigning one with lists fills a POU
    // that had none.
    CPlcProgram bare(L"Bare");
    copy = bare;
    EXPECT_EQ(copy.GetVariableCount(), 0u);
    EXPECT_EQ(copy.FindVariable(L"a"), nullptr);
    // Adding a again succeeds only if the assignment also freed the old name, not just the count.
    EXPECT_TRUE(copy.AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_OUTPUT));
    bare = pou;
    EXPECT_EQ(bare.GetVariableCount(), 2u);
    EXPECT_EQ(bare.FindVariable(L"b")->GetOwner(), &bare);
    EXPECT_EQ(pou.FindVariable(L"b")->GetOwner(), &pou);
    // Removal goes by object, not by name: bare has its own a, yet pou's a is refused. Removing
    // bare's own then lowers its count from 2 to 1, while pou keeps both.
    EXPECT_FALSE(bare.RemoveVariable(pou.FindVariable(L"a")));
    EXPECT_TRUE(bare.RemoveVariable(bare.FindVariable(L"a")));
    EXPECT_EQ(bare.GetVariableCount(), 1u);
    EXPECT_EQ(pou.GetVariableCount(), 2u);
}
