// Listing positions of graphic bodies: each network and each call block starts a position of its own,
// found by its identity ("3$", "3$FB:T1") after a generation with the tiny back end.
#include <gtest/gtest.h>

#include <string>

#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"
#include "TinyFixtures.h"

namespace {

// Each program declares its variables here and gets a one-instruction IL body as a placeholder.
// The test later swaps that body for a graphic one, which may use just these names. Acc keeps its
// IL body, so the call of T1 has real code to reach.
const wchar_t* const g_source = LR"(
FUNCTION_BLOCK Acc
VAR_INPUT in : INT; END_VAR
VAR_OUTPUT q : INT; END_VAR
{CODE:IL}
	LD	q
	ADD	in
	ST	q
END_FUNCTION_BLOCK

PROGRAM FbdMain
VAR a, sum : INT; x, y : BOOL; T1 : Acc; END_VAR
{CODE:IL}
	LD	a
END_PROGRAM
PROGRAM LdMain
VAR a, sum : INT; x, y : BOOL; T1 : Acc; END_VAR
{CODE:IL}
	LD	a
END_PROGRAM
PROGRAM Ld2Main
VAR a, sum : INT; x, y : BOOL; T1 : Acc; END_VAR
{CODE:IL}
	LD	a
END_PROGRAM
)";

// Creates the element, fills it in and hands the raw pointer to the network. The returned pointer
// is for wiring only, and no caller deletes it. Elements lie on row 0, with x growing from left to
// right.
template <class T> T* Add(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& text, int x)
{
    auto* e = new T;
    e->SetIdentity(id);
    e->SetText(text);
    e->SetPosition(x, 0);
    n->AddNetworkObject(e);
    return e;
}

void Connect(CPlcFBDNetwork* n, CPlcFBDElement* from, const std::wstring& fromPin, CPlcFBDElement* to,
             const std::wstring& toPin)
{
    n->Connect(from, fromPin, to, toPin);
}

// Direction 2 marks a variable that the network writes and 1 one that it reads. In network 2, "a"
// is added with direction 1 and "sum" with 2.
CPlcFBDVariable* Var(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& name, bool written, int x)
{
    auto* v = Add<CPlcFBDVariable>(n, id, name, x);
    v->SetDirection(written ? 2 : 1);
    return v;
}

// Network 1 a rung (LD) or a copy (FBD), 2 an ADD, 3 the call of T1.
std::wstring FbdBody(bool ladder)
{
    CPlcFBDCode code;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // The ladder flag chooses the network class here and is passed to Serialize below, so the
        // text fits the language under which the test compiles it.
        CPlcFBDNetwork* n = ladder ? new CPlcLDNetwork : new CPlcFBDNetwork;
        n->SetOrder(k);
        code.AddNetwork(n);
        // The rung runs from the rail through contact x to coil y. The FBD variant below copies x
        // to y without a rail.
        if (k == 1 && ladder) {
            auto* rail = Add<CPlcLDPowerRail>(n, L"PR:1", L"", 0);
            auto* c = Add<CPlcLDContact>(n, L"CN:1", L"x", 2);
            Connect(n, rail, L"out", c, L"in");
            Connect(n, c, L"out", Add<CPlcLDCoil>(n, L"CL:1", L"y", 6), L"in");
        } else if (k == 1) {
            Connect(n, Var(n, L"V:1", L"x", false, 0), L"", Var(n, L"V:2", L"y", true, 5), L"");
        } else if (k == 2) {
            // The operator's pins go by number: "0" and "1" take the operands and "2" gives the
            // result, so this network computes sum := a + 1. Variables and constants have a single
            // unnamed pin, hence the empty pin names.
            auto* add = Add<CPlcFBDOperator>(n, L"O:1", L"ADD", 3);
            Connect(n, Var(n, L"V:1", L"a", false, 0), L"", add, L"0");
            Connect(n, Add<CPlcFBDConst>(n, L"C:1", L"1", 0), L"", add, L"1");
            Connect(n, add, L"2", Var(n, L"V:2", L"sum", true, 6), L"");
        } else {
            // The text is the block type and SetInstance names the variable that is called. The
            // identity "FB:T1" behind the network's "3$" gives the "3$FB:T1" that the test looks
            // up, so changing it here breaks that lookup.
            auto* fb = Add<CPlcFBDFunctionBlock>(n, L"FB:T1", L"Acc", 3);
            fb->SetInstance(L"T1");
            Connect(n, Var(n, L"V:1", L"a", false, 0), L"", fb, L"in");
            Connect(n, fb, L"q", Var(n, L"V:2", L"sum", true, 6), L"");
        }
    }
    return code.Serialize(false, ladder);
}

// Networks 1 and 2 are the same rung from x to y, and only network 3 differs by calling T1. Three
// networks and the identity "FB:T1" must match FbdBody, because one set of checks runs over all
// three programs.
std::wstring Ld2Body()
{
    CPlcLD2Code code;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        auto* n = new CPlcLD2Network;
        n->SetOrder(k);
        code.AddNetwork(n);
        auto* a = new CPlcLD2Assignment;
        if (k < 3) {
            a->SetInput(new CPlcLD2Contact(L"x"));
            a->AddOutput(new CPlcLD2Coil(L"y"));
        } else {
            auto* fb = new CPlcLD2FunctionBlock;
            fb->SetID(L"FB:T1");
            fb->SetTypeName(L"Acc");
            fb->SetInstanceName(L"T1");
            // The pins are named after the parameters of Acc: "a" feeds in and q goes to "sum".
            // The block is also the input of the assignment, so it drives coil y as well.
            fb->AddInputPin(L"in", false)->Connect(new CPlcLD2Variable(L"a"));
            fb->AddPin(L"q", LD2PinDirection::Output, false)->Connect(new CPlcLD2Variable(L"sum"));
            a->SetInput(fb);
            a->AddOutput(new CPlcLD2Coil(L"y"));
        }
        n->AddAssignment(a);
    }
    return code.XMLSerialize();
}

// Runs the whole chain: read the source, compile the IL, replace the three program bodies by
// lowered graphics, generate code, then query the listing. The instruction checks in the first
// loop need no generated code, while the address checks in the second do.
TEST(GraphPositions, NetworksAndCallBlocksAreFoundByIdentity)
{
    CPlcModule module(L"graph");
    CPlcResource resource;
    CPlcErrors errors;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessModule(g_source, L"graph.plc")) << tinytest::ErrorText(errors);
    // Runs while each body is still IL. The programs change their language only in the loop below.
    tinytest::CompileIl(module);
    struct Pou {
        const wchar_t* name;
        int language;
        std::wstring body;
    };
    const Pou pous[] = {{L"FbdMain", TYSRC_FBD, FbdBody(false)},
                        {L"LdMain", TYSRC_LD, FbdBody(true)},
                        {L"Ld2Main", TYSRC_LD2, Ld2Body()}};
    for (const Pou& p : pous) {
        // A cast of a null pointer stays null, so the assertion after it still catches a name that
        // was not found.
        auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(p.name));
        ASSERT_NE(pou, nullptr);
        pou->SetLanguage(p.language);
        pou->SetSourceText(p.body);
        // LD2 has a lowering of its own. FBD and LD share one, told apart by the last argument.
        bool ok = p.language == TYSRC_LD2
                      ? graphlower::CompileLd2Body(pou, &module, {}, &errors)
                      : graphlower::CompileFbdBody(pou, &module, {}, &errors, p.language == TYSRC_LD);
        ASSERT_TRUE(ok) << tinytest::ErrorText(errors);
        // Network n's first instruction carries its descriptor; every instruction points at its element.
        int network = 0;
        for (CPlcObject* o : pou->GetInstrList()) {
            auto* instr = static_cast<CPlcInstr*>(o);
            EXPECT_TRUE(instr->GetSourceRef().IsCodeRefMode());
            const std::wstring& pragma = instr->GetPragma();
            // A network descriptor ends in '$', as in "2$", while the identity of a call block
            // such as "3$FB:T1" does not and is passed over. The increment inside the check makes
            // the descriptors appear as 1, 2, 3 without a gap or a repeat.
            if (!pragma.empty() && pragma.back() == L'$') {
                EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(pragma), ++network) << pragma;
            }
        }
        EXPECT_EQ(network, 3);
    }

    CImgFile image = tinytest::TinyImage(0x4000, 0x1000);
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    ASSERT_TRUE(generator.GenerateCode(CCompilerOptions())) << tinytest::ErrorText(errors);
    // The listing is a single shared instance, so it is read after GenerateCode has succeeded.
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    for (const Pou& p : pous) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(p.name)));
        auto* pou = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(p.name));
        // Positions must rise strictly from identity to identity. This proves that "3$FB:T1" has a
        // position of its own behind "3$" and does not share it; starting at 0 also demands that
        // the first is at least 1.
        int previous = 0;
        for (const wchar_t* identity : {L"1$", L"2$", L"3$", L"3$FB:T1"}) {
            int line = fast.GetSharpNumber(pou->GetName(), identity);
            EXPECT_GT(line, previous) << testing::PrintToString(std::wstring(identity));
            previous = line;
            // Seek sets the place from which GetNextBlock reads, so the two belong together in
            // this order.
            ASSERT_TRUE(fast.Seek(pou->GetName(), line));
            codegen::CFastCodeGenerationBlock block;
            ASSERT_TRUE(fast.GetNextBlock(block));
            EXPECT_EQ(block.GetCodeRef(), identity);
            // The block starts with the element's first instruction.
            for (CPlcObject* o : pou->GetInstrList()) {
                // The first instruction with this identity decides, and the break keeps later ones
                // of the same element from being compared with the start address.
                auto* instr = static_cast<CPlcInstr*>(o);
                if (instr->GetPragma() == identity) {
                    EXPECT_EQ(block.GetStartAddress(), instr->GetCodeAddress());
                    break;
                }
            }
        }
        // Seeks again by identity instead of relying on where the loop left the listing. The
        // block's IL texts are joined with line ends, so "CAL" cannot arise from the end of one
        // text and the start of the next.
        codegen::CFastCodeGenerationBlock call;
        ASSERT_TRUE(fast.Seek(pou->GetName(), fast.GetSharpNumber(pou->GetName(), L"3$FB:T1")));
        ASSERT_TRUE(fast.GetNextBlock(call));
        std::wstring texts;
        for (const std::wstring& text : call.GetILTexts())
            texts += text + L"\n";
        EXPECT_NE(texts.find(L"CAL"), std::wstring::npos) << testing::PrintToString(texts);
    }
}

} // namespace
