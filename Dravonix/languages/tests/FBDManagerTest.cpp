// The FBD engine: a body of every kind through load and save, its compiled form, the selection envelope on
// the clipboard (xmllint and a Python reader), pasting at a grid point with renumbering, copied networks, and
// the wires the model finds invalid.
#include <gtest/gtest.h>

#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/FBDManager.h"
#include "EngineFixture.h"
#include "FBDFixtures.h"
#include "QeBase/Utf8.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "os/Clipboard.h"
#include "os/Profile.h"

using namespace fbdtest;

namespace {
// The tests build FBD models in memory, most of them serialize the model to text and load it into
// a CFBDManager, and then check the blocks, wires and networks the engine made from it.
// EngineFixture ties the engine to the document callback below, which chooses between the two text
// forms and records the instances the engine declares while pasting. Saving goes through the
// fixture's Save(), which numbers the networks first, so a saved text can be compared with the one
// loaded. The clipboard belongs to the whole process, so the tests that copy empty it as their
// last step.
struct Doc : CGraphManagerDocIntf {
    // Must be set before LoadBody and Save, and must match the flag given to Serialize, or the
    // loaded and saved texts are in different forms.
    bool xml = false;
    bool IsXmlProject() const override { return xml; }
    // Type and instance name of each declaration, in call order; the paste tests read the engine's
    // chosen names from here.
    std::vector<std::pair<std::wstring, std::wstring>> declared;
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    // Only records the call: duplicates are kept and no name is refused, so the names seen are
    // entirely the engine's choice.
    void DeclareInstance(const std::wstring& type, const std::wstring& name) override
    {
        declared.emplace_back(type, name);
    }
};

using Engine = graphtest::EngineFixture<CFBDManager, Doc>;

// Writes the text as UTF-8 to a temporary file and returns xmllint's exit status. The arguments go
// on the command line as given, so an XPath with parentheses has to bring its own quotes. The
// output is handed back only when a string is passed for it.
int XmlLint(const std::wstring& xml, const std::string& args, std::string* output = nullptr)
{
    // Lives to the end of the function, so the file is still there while xmllint reads it.
    TempFolder folder;
    folder.Write("x.xml", WideToUtf8String(xml));
    auto [status, out] = RunTool("xmllint " + args + " '" + (folder.path() / "x.xml").string() + "'");
    if (output)
        *output = out;
    return status;
}

// Reads the clipboard in the engine's own format. An empty string means that the paste gave
// nothing, and a find in it answers npos just like a text without a match.
std::wstring ClipboardText(CFBDManager& engine)
{
    CClipboardData data(engine.GetFormatName(), L"");
    return data.PasteFromClipboard() ? data.m_payload : std::wstring();
}
} // namespace

TEST(FBDManager, EveryKindLoadsAndSavesToTheSameText)
{
    // Both forms run through the same checks, each with a fresh engine.
    for (bool xml : {false, true}) {
        Engine f;
        f.doc.xml = xml; // bodies of single-file XML projects are written in the XML form
        // The model is a temporary that is gone after this statement; only its text stays, as
        // input for the load and as the expected result of the save.
        const std::wstring body = EveryKindBody(true)->Serialize(xml, false);
        ASSERT_TRUE(f.engine.LoadBody(body, nullptr));
        ASSERT_EQ(f.engine.GetNetworkCount(), 3);
        CNetworkWnd* first = f.engine.GetNetworkAt(0);
        // 13 elements and the network's label block; the junction and 11 wires.
        EXPECT_EQ(f.engine.GetBlockCount(first), 14);
        // The label block comes first, so the elements start at index 1; the copied-networks test
        // relies on this.
        EXPECT_EQ(f.engine.GetBlock(first, 0)->GetType(), GRAPHOBJ_LABEL);
        EXPECT_EQ(f.engine.GetConnectionCount(first), 11);
        // The third network's only wire starts at V:0 and has an empty destination, which makes
        // the whole network invalid.
        EXPECT_FALSE(f.engine.GetNetworkAt(2)->IsValid());
        // Save() numbers the networks 1, 2, 3, the same orders the body was built with; other
        // numbers would make the texts differ.
        const std::wstring saved = f.Save();
        std::string out;
        // Only the XML form can be parsed by xmllint; the other one writes attributes without
        // quotes, such as x=5.
        if (xml)
            EXPECT_EQ(XmlLint(saved, "--noout", &out), 0) << out;
        EXPECT_EQ(saved, body);
    }
}

TEST(FBDManager, OnlyFbdNetworksAreImportedAndALabelOnlyNetworkExportsNoObjects)
{
    Engine f;
    CPlcLDNetwork ladder;
    // A ladder network is refused by returning null, not by converting it.
    EXPECT_EQ(f.engine.ImportNetwork(&ladder, nullptr, 0, GRAPHINSERT_END), nullptr);
    CPlcFBDNetwork model;
    model.SetOrder(4);
    model.SetLabel(L"Loop");
    model.SetSize(30, 7);
    CNetworkWnd* network = f.engine.ImportNetwork(&model, nullptr, 0, GRAPHINSERT_END);
    ASSERT_TRUE(network);
    // Save() would give this only network number 1, so it is set by hand here to match the model's
    // order of 4.
    network->SetNumber(4);
    EXPECT_EQ(f.engine.GetBlockCount(network), 1); // its label
    // The caller owns the model that is returned, hence the unique_ptr.
    std::unique_ptr<CPlcFBDNetwork> back(f.engine.BuildNetworkModel(network));
    EXPECT_EQ(back->GetOrder(), 4u);
    EXPECT_EQ(back->GetLabel(), L"Loop");
    EXPECT_EQ(back->GetWidth(), 30);
    EXPECT_EQ(back->GetHeight(), 7);
    // The label is a block in the engine but an attribute of the network in the model, so one
    // block becomes zero objects.
    EXPECT_TRUE(back->GetObjects().IsEmpty());
}

TEST(FBDManager, TheSavedBodyCompiles)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody(false)->Serialize(false, false), nullptr));
    // The text compiled is the one the engine saved, not the one the fixture serialized, so the
    // test covers the engine's output.
    const std::wstring body = f.Save();

    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    // The declarations come first because the body needs them: TON, the global variables, and Main
    // with its local T1, the instance that block FB:T1 names.
    ASSERT_TRUE(reader.PreProcessModule(EveryKindDeclarations(), L"main"));
    auto* main = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    ASSERT_TRUE(main);
    main->SetModuleName(L"main");
    // Main was declared with an empty ST statement as its body; language and source are swapped
    // for the FBD text before the preprocessor runs.
    main->SetLanguage(TYSRC_FBD);
    main->SetSourceText(body);
    CPlcModulePreprocessor pre(&module, &errors, {});
    const bool built = pre.Execute();
    // Gathers every error into one string, so that a failed build prints its reasons; GoTop puts
    // the list at its start before GetNext walks it to null.
    std::wstring all;
    errors.GoTop();
    while (PLCERRREC* rec = errors.GetNext())
        all += std::to_wstring(rec->number) + L" " + rec->link + L" " + rec->message + L"\n";
    EXPECT_TRUE(built) << WideToUtf8String(all);
    // Success alone could also mean that nothing was translated; a filled instruction list shows
    // that the body produced code.
    EXPECT_FALSE(main->GetInstrList().IsEmpty());
}

TEST(FBDManager, SelectionEnvelopeOnTheClipboard)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody(false)->Serialize(false, false), nullptr));
    CNetworkWnd* n = f.engine.GetNetworkAt(0);
    auto& clipboard = qe::Clipboard::Process();

    // An empty selection leaves the clipboard as it was.
    const auto before = clipboard.SequenceNumber();
    // Copying nothing still answers true, so the unchanged sequence number is what proves that the
    // clipboard was not written.
    EXPECT_TRUE(f.engine.CopySelection(false));
    EXPECT_EQ(clipboard.SequenceNumber(), before);

    // The operator with its inputs and the wires between them.
    for (int number : {2, 6, 10})
        f.engine.AddToSelection(f.Block(n, number == 2 ? FBDOBJ_OPERATOR : number == 6 ? FBDOBJ_EXPRESSION : FBDOBJ_VARIABLE,
                                        number));
    // The fixture makes wires 1 to 5 before these, so C:6 runs from the expression X:6 to the
    // operator and C:7 from the variable V:10. The operator's output wire stays unselected.
    for (int i = 0; i < f.engine.GetConnectionCount(n); ++i)
        if (CConnection* wire = f.engine.GetConnection(n, i);
            wire->GetFirstEnd() && wire->GetSecondEnd() &&
            (wire->GetIdentity() == L"C:6" || wire->GetIdentity() == L"C:7"))
            f.engine.AddToSelection(wire);
    // Three blocks and two wires; a wire with another number than expected is noticed here, before
    // the copy.
    ASSERT_EQ(f.engine.GetSelectionCount(), 5);
    ASSERT_TRUE(f.engine.CopySelection(false));
    const std::wstring text = ClipboardText(f.engine);
    TempFolder folder;
    folder.Write("clip.xml", WideToUtf8String(text));
    const std::string clip = (folder.path() / "clip.xml").string();
    std::string count;
    EXPECT_EQ(XmlLint(text, "--xpath 'count(//network)'", &count), 0);
    // Cuts the trailing newline: for "1\n" the last other character is at index 0, so one
    // character is kept. With no such character npos + 1 wraps to 0 and the result is empty.
    EXPECT_EQ(count.substr(0, count.find_last_not_of("\n") + 1), "1");
    // The script prints the attributes in document order, so their sequence is checked too, while
    // the child tags are sorted and their order in the file does not matter.
    folder.Write("check.py", "import sys, xml.etree.ElementTree as ET\n"
                             "root = ET.parse(sys.argv[1]).getroot()\n"
                             "assert root.tag == 'FBD', root.tag\n"
                             "nets = list(root)\n"
                             "assert len(nets) == 1 and nets[0].tag == 'network'\n"
                             "print(list(nets[0].attrib.items()))\n"
                             "print(sorted(child.tag for child in nets[0]))\n");
    int status = 0;
    // Standard error is merged into the output, so a failed Python assertion shows up in the
    // message of the status check.
    const std::string out =
        RunCommand(Python() + " '" + (folder.path() / "check.py").string() + "' '" + clip + "' 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // The envelope has a header of its own: the source network has order 1, size 60 by 24 and the
    // label "Start", and none of these is carried over.
    EXPECT_EQ(out, "[('order', 'N:0'), ('width', '200'), ('height', '10'), ('error', 'false'), ('label', '')]\n"
                   "['connection', 'connection', 'expression', 'operator', 'variable']\n");
    clipboard.Empty();
}

TEST(FBDManager, AWireWithOneFreeEndIsCopiedOnlyWithDistinctEndPoints)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody(true)->Serialize(false, false), nullptr));
    CNetworkWnd* n = f.engine.GetNetworkAt(2);
    CConnection* wire = f.engine.GetConnection(n, 0);
    // The destination was built empty, so only the source end is attached; the end points (8, 3)
    // and (14, 3) are distinct.
    ASSERT_TRUE(wire->IsDangling());
    f.engine.AddToSelection(wire);
    ASSERT_TRUE(f.engine.CopySelection(false));
    EXPECT_NE(ClipboardText(f.engine).find(L"<connection"), std::wstring::npos);
    // The same wire with both end points on one spot is left out.
    wire->Destination().point = wire->Source().point;
    // The wire is still selected, so this repeats the same copy with only the geometry changed; it
    // still answers true.
    ASSERT_TRUE(f.engine.CopySelection(false));
    EXPECT_EQ(ClipboardText(f.engine).find(L"<connection"), std::wstring::npos);
    qe::Clipboard::Process().Empty();
}

TEST(FBDManager, OffsetMovesEveryElementAndDecodesSignedPoints)
{
    CPlcFBDNetwork n;
    CPlcFBDElement* k = Add(&n, FBDOBJ_CONST, L"K:1", 1, 2, L"5");
    CPlcFBDElement* m = Add(&n, FBDOBJ_METHOD, L"M:2", 6, 2, L"Motor.Start");
    CPlcFBDElement* v = Variable(&n, L"V:3", 10, 1, L"x", true);
    CPlcFBDElement* cross = Add(&n, FBDOBJ_CROSS, L"I:1", 4, 2, L"");
    auto* wire = static_cast<CPlcFBDConnection*>(NewFBDElement(FBDOBJ_CONNECTION));
    n.AddNetworkObject(wire);
    Points(wire, {{-2, -1}, {4, 2}});
    // Adds 3 to x and 4 to y of every element and every wire point. The wire's first point goes
    // from (-2, -1) to (1, 3), which comes out right only if packed coordinates are read as
    // signed.
    CFBDManager::OffsetModelObjects(&n, 3, 4);
    EXPECT_EQ(std::pair(k->GetX(), k->GetY()), std::pair(4, 6));
    EXPECT_EQ(std::pair(m->GetX(), m->GetY()), std::pair(9, 6));
    EXPECT_EQ(std::pair(v->GetX(), v->GetY()), std::pair(13, 5));
    EXPECT_EQ(std::pair(cross->GetX(), cross->GetY()), std::pair(7, 6));
    EXPECT_EQ(CPlcFBDConnection::PointX(wire->GetPoints()[0]), 1);
    EXPECT_EQ(CPlcFBDConnection::PointY(wire->GetPoints()[0]), 3);
    // Now the other way across zero: the second point was at (7, 6) after the first move and ends
    // at (2, -3).
    CFBDManager::OffsetModelObjects(&n, -5, -9);
    EXPECT_EQ(CPlcFBDConnection::PointX(wire->GetPoints()[1]), 2);
    EXPECT_EQ(CPlcFBDConnection::PointY(wire->GetPoints()[1]), -3);
}

TEST(FBDManager, PastedObjectsMoveAndNumberAboveTheTarget)
{
    Engine f;
    // The target: highest block number 5, three wires, highest junction number 1.
    CPlcFBDCode target;
    auto* t = new CPlcFBDNetwork;
    t->SetOrder(1);
    t->SetSize(60, 20);
    target.AddNetwork(t);
    CPlcFBDElement* a = Variable(t, L"V:1", 4, 2, L"a", false);
    CPlcFBDElement* b = Variable(t, L"V:5", 12, 2, L"b", true);
    CPlcFBDElement* c = Variable(t, L"V:4", 12, 6, L"c", true);
    CPlcFBDElement* d = Variable(t, L"V:2", 12, 9, L"d", true);
    // Connected to nothing; it is here only to make 1 the highest junction number.
    auto* cross = static_cast<CPlcFBDCross*>(Add(t, FBDOBJ_CROSS, L"I:1", 8, 2, L""));
    (void)cross;
    Points(t->Connect(a, L"", b, L""), {{4, 2}, {12, 2}});
    Points(t->Connect(a, L"", c, L""), {{4, 2}, {4, 6}, {12, 6}});
    Points(t->Connect(a, L"", d, L""), {{4, 2}, {4, 9}, {12, 9}});
    ASSERT_TRUE(f.engine.LoadBody(target.Serialize(false, false), nullptr));
    CNetworkWnd* n = f.engine.GetNetworkAt(0);
    // The highest number is neither the count of blocks, which is four, nor the number of the last
    // one added, so a shortcut through either would fail here.
    ASSERT_EQ(f.engine.GetMaxBlockNumber(n), 5);
    ASSERT_EQ(f.engine.GetMaxConnectionNumber(n), 3);
    ASSERT_EQ(f.engine.GetMaxCrossConnectionNumber(n), 1);

    // A copied selection: a constant into a method call, a junction, a function block; origin at (0, 0).
    CPlcFBDNetwork selection;
    selection.SetSize(200, 10);
    CPlcFBDElement* fb = Add(&selection, FBDOBJ_FUNCTIONBLOCK, L"FB:T1", 4, 6, L"TON", 5);
    fb->SetInstance(L"T1");
    CPlcFBDElement* k = Add(&selection, FBDOBJ_CONST, L"K:0", 2, 2, L"5");
    CPlcFBDElement* m = Add(&selection, FBDOBJ_METHOD, L"M:1", 6, 2, L"Motor.Start", 5);
    m->SetSecondName(L"M1");
    Add(&selection, FBDOBJ_CROSS, L"I:0", 0, 0, L"");
    Points(selection.Connect(k, L"", m, L"speed"), {{2, 2}, {6, 2}});
    // The origin of the selection lands on grid point (3, 4), so every pasted position is shifted
    // by that much.
    ASSERT_TRUE(f.engine.PasteObjects(n, &selection, 3, 4));

    // Block numbers continue above the target's highest, 5: K:0 becomes 0 + 5 + 1 = 6 and M:1
    // becomes 7. The constant moves from (2, 2) to (5, 6).
    CGraphBlock* constant = f.Block(n, FBDOBJ_CONST, 6);
    CGraphBlock* method = f.Block(n, FBDOBJ_METHOD, 7);
    ASSERT_TRUE(constant && method);
    EXPECT_EQ(constant->GetGridPos(), qe::CPoint(5, 6));
    EXPECT_EQ(method->GetGridPos(), qe::CPoint(9, 6));
    // The target's own wires take indexes 0 to 2, so index 3 is the pasted one, numbered 3 + 1 =
    // 4; it must still be attached to the renumbered blocks at both ends.
    EXPECT_EQ(f.engine.GetConnection(n, 3)->GetNumber(), 4);
    EXPECT_FALSE(f.engine.GetConnection(n, 3)->IsDangling());
    // Junctions are counted separately from blocks: I:0 becomes 1 + 1 = 2.
    EXPECT_EQ(f.engine.GetCrossConnection(n, 1)->GetNumber(), 2);
    EXPECT_EQ(f.engine.GetCrossConnection(n, 1)->GetGridPos(), qe::CPoint(3, 4));
    // The function block got a fresh instance name (a copy) and was declared under it.
    ASSERT_EQ(f.doc.declared.size(), 1u);
    EXPECT_EQ(f.doc.declared[0].first, L"TON");
    EXPECT_NE(f.doc.declared[0].second, L"T1");
    EXPECT_TRUE(f.engine.IsNameUsed(f.doc.declared[0].second, false, n));
    std::wstring saved = f.Save();
    // The new number and position must also reach the saved text, where the identity is built from
    // the kind and the number.
    EXPECT_NE(saved.find(L"id=\"K:6\" x=5 y=6"), std::wstring::npos) << WideToUtf8String(saved);
}

TEST(FBDManager, CopiedNetworksGetUniqueLabelsAndInstances)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody(false)->Serialize(false, false), nullptr));
    CNetworkWnd* first = f.engine.GetNetworkAt(0);
    ASSERT_TRUE(f.engine.CopyNetwork(first, false));
    ASSERT_TRUE(f.engine.PasteNetwork(nullptr));
    // Pasting with a null network puts the copy at the end, so it is the last one.
    CNetworkWnd* copy = f.engine.GetNetworkAt(f.engine.GetNetworkCount() - 1);
    EXPECT_NE(copy->GetLabel(), L"Start");
    EXPECT_FALSE(copy->GetLabel().empty());
    // Index 0 is the label and index 1 the first element. Looking its number up again with the
    // type makes the result null if that element is not a function block.
    CGraphBlock* fb = f.Block(copy, FBDOBJ_FUNCTIONBLOCK, f.engine.GetBlockList(copy)->GetAt(1)->GetNumber());
    ASSERT_TRUE(fb);
    EXPECT_NE(fb->GetDisplayText(), L"T1");
    ASSERT_FALSE(f.doc.declared.empty());
    // The instance shown in the block and the one declared to the document must be the same name,
    // or the block would refer to an undeclared instance.
    EXPECT_EQ(f.doc.declared.back(), std::pair(std::wstring(L"TON"), fb->GetDisplayText()));
    // After a cut the names stay.
    ASSERT_TRUE(f.engine.CopyNetwork(first, true));
    ASSERT_TRUE(f.engine.PasteNetwork(nullptr));
    CNetworkWnd* moved = f.engine.GetNetworkAt(f.engine.GetNetworkCount() - 1);
    EXPECT_EQ(f.engine.GetBlockList(moved)->GetAt(1)->GetDisplayText(), L"T1");
    qe::Clipboard::Process().Empty();
}

TEST(FBDManager, AConstantsEditIsAcceptedOnlyAsALiteral)
{
    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(EveryKindBody(false)->Serialize(false, false), nullptr));
    auto* constant = static_cast<CGraphConst*>(f.Block(f.engine.GetNetworkAt(0), FBDOBJ_CONST, 5));
    ASSERT_TRUE(constant);
    constant->EditInPlace(true);
    constant->EditText() = L"T#1s + ";
    // A literal followed by an operator is refused, and the edit stays open, so the next text can
    // be set without starting a new edit.
    EXPECT_FALSE(constant->CommitEdit());
    EXPECT_TRUE(constant->IsEditing());
    constant->EditText() = L"16#FF";
    EXPECT_TRUE(constant->CommitEdit());
    EXPECT_EQ(constant->GetText(), L"16#FF");
}

TEST(FBDManager, ValidateMarksTheWiresTheModelFindsInvalid)
{
    // Two read variables feed one junction: every wire ends on a pin or a junction side (the wires' own rule
    // is content), but the net has two sources, so the model finds all three wires invalid.
    CPlcFBDCode code;
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(1);
    n->SetSize(40, 10);
    code.AddNetwork(n);
    CPlcFBDElement* a = Variable(n, L"V:0", 4, 2, L"a", false);
    CPlcFBDElement* b = Variable(n, L"V:1", 4, 6, L"b", false);
    CPlcFBDElement* c = Variable(n, L"V:2", 14, 2, L"c", true);
    auto* cross = static_cast<CPlcFBDCross*>(Add(n, FBDOBJ_CROSS, L"I:0", 8, 2, L""));
    const int out = int(FBDEndKind::OutputPin), in = int(FBDEndKind::InputPin), side = int(FBDEndKind::CrossSide);
    // Enters one wire number in three places, the element's pin, the junction's side and the wire
    // itself, which have to agree for the net to hang together.
    auto wire = [&](std::uint32_t number, CPlcFBDElement* element, CPlcFBDPin* pin, CPlcFBDConnection::End from,
                    CPlcFBDConnection::End to, std::initializer_list<std::pair<int, int>> points, int crossSide) {
        (void)element;
        pin->SetWire(number);
        pin->SetWireType(7);
        cross->SetSideWire(crossSide, number);
        Wire(n, number, from, to, points);
    };
    wire(1, a, a->AddPin(FBDPinDirection::Output, L""), {L"V:0", out, L""}, {L"I:0", side, L"left"}, {{4, 2}, {8, 2}},
         CPlcFBDCross::Left);
    wire(2, b, b->AddPin(FBDPinDirection::Output, L""), {L"V:1", out, L""}, {L"I:0", side, L"bottom"},
         {{4, 6}, {8, 6}, {8, 2}}, CPlcFBDCross::Bottom);
    wire(3, c, c->AddPin(FBDPinDirection::Input, L""), {L"I:0", side, L"right"}, {L"V:2", in, L""}, {{8, 2}, {14, 2}},
         CPlcFBDCross::Right);

    Engine f;
    ASSERT_TRUE(f.engine.LoadBody(code.Serialize(false, false), nullptr));
    CNetworkWnd* network = f.engine.GetNetworkAt(0);
    ASSERT_EQ(f.engine.GetConnectionCount(network), 3);
    for (int i = 0; i < 3; ++i) {
        CConnection* w = f.engine.GetConnection(network, i);
        // Being attached at both ends and being valid are separate answers: these wires are
        // attached and still invalid.
        EXPECT_FALSE(w->IsDangling()) << i;
        EXPECT_FALSE(w->IsValid()) << i;
    }
    EXPECT_FALSE(f.engine.GetCrossConnection(network, 0)->IsValid());
    // Fed from one source only, the wires are whole again.
    CGraphBlock* second = f.Block(network, FBDOBJ_VARIABLE, 1);
    // The second source goes together with its wire, which is at index 1 in loading order; a and c
    // remain joined through the junction.
    f.engine.RemoveBlock(network, second, false);
    f.engine.RemoveConnection(network, f.engine.GetConnection(network, 1), 0);
    // Validation is run explicitly after the edits, and the check after it reads the mark it
    // leaves on the first wire.
    ASSERT_TRUE(f.engine.ValidateNetwork(network));
    EXPECT_TRUE(f.engine.GetConnection(network, 0)->IsValid());
}
