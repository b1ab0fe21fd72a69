// SFC bodies: networks and code blocks round-trip in both forms, code keeps its comments and strings,
// paste texts and snapshots read, live names keep their promises.
#include <gtest/gtest.h>

#include <set>

#include "GraphFixtures.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/graph/PlcUtils.h"
#include "TestSupport.h"

using namespace graphtest;

namespace {

// Takes an SFC chart through CPlcSFCCode's writers and readers and compares what returns, by
// string and by field. Read() wraps Deserialize() and turns a null result into a failure that
// shows the message, the position and the text, while its callers still assert the pointer before
// using it. Code() then fetches one action or transition by name from the parsed result. Other
// tests use the same two helpers on snapshots, paste texts and lone code blocks; the last ones ask
// whether a body holds expressions and whether generated variable names can clash.
std::unique_ptr<CPlcSFCParsingResult> Read(const std::wstring& text, CPlcProgram* owner = nullptr)
{
    std::wstring error;
    int position = -1;
    std::unique_ptr<CPlcSFCParsingResult> r(CPlcSFCCode::Deserialize(text, owner, nullptr, &position, &error));
    EXPECT_TRUE(r) << WideToUtf8String(error) << " at " << position << "\n" << WideToUtf8String(text);
    return r;
}

// Actions and transitions are kept in separate lists, so the flag decides where the name is looked
// up.
CPlcProgram* Code(CPlcSFCParsingResult& r, bool transition, const std::wstring& name)
{
    return static_cast<CPlcProgram*>((transition ? r.GetTransitions() : r.GetActions()).FindEl(name));
}

} // namespace

TEST(SfcCode, WriteReadWriteIsIdenticalInBothForms)
{
    auto sfc = MakeSfc();
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "text");
        std::wstring first = CPlcSFCCode::SerializeSFC(*sfc, xml);
        auto back = Read(first);
        ASSERT_TRUE(back);
        EXPECT_EQ(CPlcSFCCode::SerializeSFC(*back, xml), first);
        // Starting from the text form, this goes text, objects, XML, objects, text, and the last
        // must equal the first. A detail that one form cannot hold would be lost on the way.
        auto other = Read(CPlcSFCCode::SerializeSFC(*back, !xml));
        ASSERT_TRUE(other);
        EXPECT_EQ(CPlcSFCCode::SerializeSFC(*other, xml), first);
        if (xml) {
            EXPECT_EQ(XmlLint(first), 0) << WideToUtf8String(first);
        }
        // Code bodies come back unchanged, whatever their comments and strings hold.
        for (const wchar_t* name : {L"Init", L"Fill", L"FillP", L"Sub", L"Later"})
            EXPECT_EQ(Code(*back, false, name)->GetSourceText(), Code(*sfc, false, name)->GetSourceText())
                << WideToUtf8String(name);
        EXPECT_EQ(Code(*back, false, L"Sub")->GetLanguage(), TYSRC_SFC);
        EXPECT_EQ(Code(*back, false, L"Later")->GetLanguage(), TYSRC_EXTERNAL);
        CPlcProgram* tr = Code(*back, true, L"TrFull");
        ASSERT_TRUE(tr);
        // After reading, the transition's code has a BOOL variable under the transition's own
        // name, which is what its body assigns to: TrFull := level > 10.
        CPlcVar* result = tr->FindVariable(L"TrFull");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetDescription(), L"Transition result");
        EXPECT_EQ(result->GetType().GetTypeClass(), TYVAR_BOOL);
    }
    std::wstring text = CPlcSFCCode::SerializeSFC(*sfc, false);
    EXPECT_NE(text.find(L"\nINITIAL_STEP Init :\n{CODE:IL}\n"), std::wstring::npos);
    // Code objects read for a POU belong to it.
    CPlcProgram pou(L"Main", TYSRC_SFC);
    // pou is declared before owned, so it is destroyed after the code objects that refer to it.
    auto owned = Read(text, &pou);
    ASSERT_TRUE(owned);
    EXPECT_TRUE(Code(*owned, false, L"Fill")->HasSFCParent());
    EXPECT_EQ(Code(*owned, false, L"Fill")->GetFullObjPath(), L"Main/Fill");
    EXPECT_NE(text.find(L"\nTRANSITION TrFull :\n{CODE:ST}\nTrFull := level > 10;\nEND_TRANSITION\n"),
              std::wstring::npos);
}

TEST(SfcCode, ChartContentAndReferences)
{
    auto sfc = MakeSfc();
    auto back = Read(CPlcSFCCode::SerializeSFC(*sfc, false));
    ASSERT_TRUE(back);
    CPlcSFCNetwork* n = back->GetSFCCode()->GetNetwork(0);
    EXPECT_EQ(n->GetFlag(), 3);
    EXPECT_EQ(n->GetSteps().GetCount(), 3u);
    EXPECT_EQ(n->GetTransitions().GetCount(), 2u);
    EXPECT_TRUE(n->ResolveReferences());
    auto* jump = static_cast<CPlcSFCJump*>(n->GetJumps()[0]);
    EXPECT_EQ(jump->GetReferencedObject(), n->FindStep(L"Init"));
    auto* wire = static_cast<CPlcSFCConnection*>(n->GetConnections()[0]);
    // One stored point value packs both coordinates; the negative numbers check that the sign
    // survives packing and writing.
    EXPECT_EQ(CPlcFBDConnection::PointX(wire->GetPoints()[0]), -2);
    EXPECT_EQ(CPlcFBDConnection::PointY(wire->GetPoints()[0]), -1);
    EXPECT_EQ(wire->GetDestination().object, n->FindByIdentity(L"TR:12"));
    // Identities as the editor looks them up.
    EXPECT_TRUE(n->FindByIdentity(L"ACT:Fill"));
    // An identity is a type prefix, a colon and the ID or name; without the prefix or without the
    // colon nothing is found.
    EXPECT_FALSE(n->FindByIdentity(L":12"));
    EXPECT_FALSE(n->FindByIdentity(L"TR12"));
    EXPECT_EQ(CPlcSFCObject::GetObjectTypeFromID(CPlcSFCObject::GetObjectTypeID(FBDOBJ_SFCTRANSITION)),
              FBDOBJ_SFCTRANSITION);
    // A jump to a step that is not there makes the network invalid.
    jump->SetReferencedObject(nullptr);
    EXPECT_FALSE(n->ResolveReferences());
}

TEST(SfcCode, ReadersTakeSnapshotsAndPasteTexts)
{
    auto sfc = MakeSfc();
    CPlcSFCNetwork* n = sfc->GetSFCCode()->GetNetwork(0);
    // SetXML() is a static switch that XMLSerializeToString() obeys, so it outlasts the objects
    // here; it is set before each pair of calls and put back to false afterwards.
    CPlcGraphCode::SetXML(false);
    std::wstring textSnapshot = n->XMLSerializeToString() + n->XMLSerializeToString();
    CPlcGraphCode::SetXML(true);
    std::wstring xmlSnapshot = n->XMLSerializeToString() + n->XMLSerializeToString();
    CPlcGraphCode::SetXML(false);
    // The editor's paste text: a selection envelope, the elements, then the code blocks.
    std::wstring paste = L"$N:0^ 200,10\n" + static_cast<CPlcSFCAction*>(n->GetSteps()[1])->Serialize() + L"$E" +
                         CPlcSFCCode::CodeBlock(*Code(*sfc, false, L"Fill"), false, false) +
                         CPlcSFCCode::CodeBlock(*Code(*sfc, true, L"TrFull"), true, false);
    struct Case {
        const char* name;
        std::wstring text;
        std::size_t networks, actions, transitions;
        std::uint32_t order;
    };
    const Case cases[] = {
        {"body, text", CPlcSFCCode::SerializeSFC(*sfc, false), 1, 5, 1, 1},
        {"body, XML", CPlcSFCCode::SerializeSFC(*sfc, true), 1, 5, 1, 1},
        {"snapshot, text", textSnapshot, 2, 0, 0, 1},
        {"snapshot, XML", xmlSnapshot, 2, 0, 0, 1},
        {"paste text", paste, 1, 1, 1, 0},
        {"empty body", L"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Read(c.text);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->GetSFCCode()->GetNetworks().GetCount(), c.networks);
        EXPECT_EQ(r->GetActions().GetCount(), c.actions);
        EXPECT_EQ(r->GetTransitions().GetCount(), c.transitions);
        if (c.networks) {
            EXPECT_EQ(r->GetSFCCode()->GetNetwork(0)->GetNumber(), c.order);
        }
    }
    // The paste text re-serialises identically.
    auto pasted = Read(paste);
    ASSERT_TRUE(pasted);
    // The paste held one step, so it is at index 0 here though it was at index 1 in the source
    // chart.
    std::wstring again = L"$N:0^ 200,10\n" +
                         static_cast<CPlcSFCAction*>(pasted->GetSFCCode()->GetNetwork(0)->GetSteps()[0])->Serialize() +
                         L"$E" + CPlcSFCCode::CodeBlock(*Code(*pasted, false, L"Fill"), false, false) +
                         CPlcSFCCode::CodeBlock(*Code(*pasted, true, L"TrFull"), true, false);
    EXPECT_EQ(again, paste);
}

TEST(SfcCode, CodeBlocksEndOnlyAtTheirOwnEndLine)
{
    // A body without a final line feed, an end word in comments and strings, nested SFC code.
    struct Case {
        const char* name;
        int language;
        const wchar_t* body;
    };
    // END_STEPX and END_PROGRAM_x begin with an end word but are longer identifiers, and the lone
    // apostrophe must not open a string that hides the real end. The first and the sixth body
    // differ only in their last line feed, so neither may gain or lose one.
    const Case cases[] = {
        {"no final line feed", TYSRC_ST, L"x := 1;"},
        {"end word in a block comment", TYSRC_ST, L"(*\nEND_STEP\n*)"},
        {"end word in a C comment", TYSRC_ST, L"/*\nEND_STEP */ y := 2;"},
        {"end word after a line comment", TYSRC_ST, L"// END_STEP\nEND_STEPX := 1;"},
        {"end word in a string", TYSRC_IL, L"LD 'END_STEP'"},
        {"body ending in a line feed", TYSRC_ST, L"x := 1;\n"},
        {"apostrophe in a comment", TYSRC_ST, L"(* it's *)\nEND_PROGRAM_x := 0;"},
        {"carriage returns, a control character, CDATA end", TYSRC_ST, L"x := 1;\r\ny := 2; (* \x01 ]]> *)"},
    };
    for (const Case& c : cases)
        for (bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (xml ? ", XML" : ", text"));
            CPlcSFCParseResult r;
            CPlcProgram* code = CPlcSFCCode::NewCodeObject(nullptr, L"A", false, c.language);
            code->SetSourceText(c.body);
            r.GetActions().AddTail(code);
            // The last body is hard on XML: parsers turn a carriage return and line feed into one
            // line feed, character 1 is not allowed in XML 1.0, and ]]> ends a CDATA section. The
            // writer has to encode these in another way for the body to match and the lint to
            // pass.
            std::wstring text = CPlcSFCCode::SerializeSFC(r, xml);
            if (xml) {
                EXPECT_EQ(XmlLint(text), 0);
            }
            auto back = Read(text);
            ASSERT_TRUE(back);
            ASSERT_EQ(back->GetActions().GetCount(), 1u);
            EXPECT_EQ(Code(*back, false, L"A")->GetSourceText(), c.body);
        }
}

TEST(SfcCode, ContainsExpressions)
{
    auto sfc = MakeSfc();
    auto fbd = FbdFixture();
    // A second chart is altered so that sfc keeps its expression for the case that expects one.
    auto noExpressionSfc = MakeSfc();
    auto* tr = static_cast<CPlcSFCTransition*>(noExpressionSfc->GetSFCCode()->GetNetwork(0)->GetTransitions()[0]);
    static_cast<CPlcSFCPin*>(tr->GetOutputs()[0])->GetConditions()[0]->expression = false;
    auto ld = LdFixture();
    struct Case {
        const char* name;
        std::wstring body;
        // As the cases use it, 1 asks about FBD and LD bodies and 0 about SFC; 2 matches neither
        // and gives false.
        int kind;
        bool expected;
    };
    const Case cases[] = {
        {"FBD with an expression box", fbd->Serialize(false, false), 1, true},
        {"FBD XML with an expression box", fbd->Serialize(true, false), 1, true},
        {"LD without", ld->Serialize(false, true), 1, false},
        {"SFC with an expression condition", CPlcSFCCode::SerializeSFC(*sfc, false), 0, true},
        {"SFC without", CPlcSFCCode::SerializeSFC(*noExpressionSfc, true), 0, false},
        {"FBD asked as SFC", fbd->Serialize(false, false), 0, false},
        {"other kind", fbd->Serialize(false, false), 2, false},
        {"broken body", L"$N:1^ 1,1\n@nonsense\n$E\n", 1, false},
    };
    for (const Case& c : cases) {
        CPlcProgram pou(L"P");
        pou.SetSourceText(c.body);
        EXPECT_EQ(utils::CPlcUtils::ContainsExpressions(&pou, c.kind), c.expected) << c.name;
    }
    EXPECT_FALSE(utils::CPlcUtils::ContainsExpressions(nullptr, 1));
}

TEST(SfcCode, LiveNamesAreDistinctIdentifiersThatKeepTheCaseRule)
{
    using Maker = std::wstring (*)(const std::wstring&, const std::wstring&);
    const Maker two[] = {&SFCGet_ActionN_VarName, &SFCGet_Action_DebugVarName, &SFCGet_Transition_DebugVarName};
    // Some paths and steps differ only in a separator, in letter case or in where a digit stands,
    // so a name made by plain joining or by dropping characters could come out twice.
    const std::wstring paths[] = {L"Main", L"Main/A1", L"MainA1", L"Main.A1", L"main"};
    const std::wstring steps[] = {L"S1", L"s1", L"S_1", L"S11", L"1S"};
    std::set<std::wstring> seen;
    std::size_t made = 0;
    for (Maker f : two)
        for (const std::wstring& p : paths)
            for (const std::wstring& s : steps) {
                std::wstring name = f(p, s);
                EXPECT_TRUE(CPlcObject::CheckName(name)) << WideToUtf8String(name);
                seen.insert(name);
                ++made;
                // The guard is made after the name was built and checked, so it covers only this
                // comparison: transforming the finished name must equal building it from
                // transformed parts.
                CaseRuleGuard rule(false);
                EXPECT_EQ(CPlcObject::CaseTransformString(name),
                          f(CPlcObject::CaseTransformString(p), CPlcObject::CaseTransformString(s)));
            }
    for (const std::wstring& p : paths) {
        seen.insert(SFCGet_ActiveScheme_VarName(p));
        seen.insert(SFCGet_Expr_VarName(p, L"12", L"O1"));
        seen.insert(SFCGet_Expr_DebugVarName(p, L"12", L"O1"));
        // Joined without a separator, 1 and 2O1 would give the same 12O1 as 12 and O1 above.
        seen.insert(SFCGet_Expr_VarName(p, L"1", L"2O1"));
        made += 4;
    }
    // The set drops repeats, so a clash leaves it smaller than the count: 3 makers * 5 paths * 5
    // steps = 75, plus 4 names for each of 5 paths, is 95.
    EXPECT_EQ(seen.size(), made);
}
