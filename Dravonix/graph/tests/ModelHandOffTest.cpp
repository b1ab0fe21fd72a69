// The engine's hand-off to the PLC model: bodies through LoadBody and SaveBody, wire ends bound by identity,
// comments and labels, snapshots and clipboard texts, and the identities build messages and finds carry.
#include <gtest/gtest.h>

#include "Dravonix/graph/GraphHints.h"
#include "GraphFixtures.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "QeTranslator/PPlcModule.h"

using namespace graphtest;

namespace {
CPlcFBDElement* Add(CPlcFBDNetwork* n, int type, const wchar_t* id, int x, int y, const wchar_t* text = L"")
{
    CPlcFBDElement* e = NewFBDElement(type);
    e->SetIdentity(id);
    e->SetPosition(x, y);
    e->SetText(text);
    n->AddNetworkObject(e);
    return e;
}

CPlcFBDConnection* Wire(CPlcFBDNetwork* n, std::uint32_t number, std::vector<std::pair<int, int>> points,
                        CPlcFBDConnection::End from, CPlcFBDConnection::End to)
{
    auto* w = static_cast<CPlcFBDConnection*>(NewFBDElement(FBDOBJ_CONNECTION));
    w->SetNumber(number);
    w->SetIdentity(L"C:" + std::to_wstring(number));
    for (auto [x, y] : points)
        w->GetPoints().push_back(CPlcFBDConnection::PackPoint(x, y));
    w->SetPosition(points.front().first, points.front().second);
    w->GetSource() = std::move(from);
    w->GetDestination() = std::move(to);
    n->AddNetworkObject(w);
    return w;
}

using End = CPlcFBDConnection::End;
constexpr int kIn = int(FBDEndKind::InputPin), kOut = int(FBDEndKind::OutputPin), kSide = int(FBDEndKind::CrossSide);

// Network 1: a read from "a" into T1.IN, T1.Q to a junction feeding two written variables; two comments.
// The elements stand in the order the engine writes them (function blocks, variables, comments, junctions,
// wires), so that the saved text equals this one.
std::wstring SampleBody(const wchar_t* instance = L"T1", const wchar_t* wireEnd = L"FB:T1", bool xml = false)
{
    CPlcFBDCode code;
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(1);
    n->SetSize(60, 14);
    n->SetLabel(L"Start");
    code.AddNetwork(n);
    CPlcFBDElement* fb = Add(n, FBDOBJ_FUNCTIONBLOCK, (std::wstring(L"FB:") + instance).c_str(), 10, 2, L"TON");
    fb->SetInstance(instance);
    fb->SetWidth(5); // the width the block stored
    fb->AddPin(FBDPinDirection::Input, L"IN")->SetWire(1);
    fb->FindPin(FBDPinDirection::Input, L"IN")->SetWireType(7);
    fb->AddPin(FBDPinDirection::Input, L"PT");
    fb->AddPin(FBDPinDirection::Output, L"Q")->SetWire(2);
    fb->FindPin(FBDPinDirection::Output, L"Q")->SetWireType(7);
    auto variable = [&](const wchar_t* id, int x, int y, const wchar_t* name, bool written, std::uint32_t wire) {
        auto* v = static_cast<CPlcFBDVariable*>(Add(n, FBDOBJ_VARIABLE, id, x, y, name));
        v->SetDirection(written ? 2 : 1);
        CPlcFBDPin* pin = v->AddPin(written ? FBDPinDirection::Input : FBDPinDirection::Output, L"");
        pin->SetWire(wire);
        pin->SetWireType(7);
    };
    variable(L"V:0", 2, 2, L"a", false, 1);
    variable(L"V:1", 20, 2, L"b", true, 3);
    variable(L"V:2", 20, 6, L"c", true, 4);
    Add(n, FBDOBJ_COMMENT, L"CO:3", 2, 9, L"starts the timer");
    auto* cross = static_cast<CPlcFBDCross*>(Add(n, FBDOBJ_CROSS, L"I:0", 17, 2));
    cross->SetSideWire(CPlcFBDCross::Left, 2);
    cross->SetSideWire(CPlcFBDCross::Right, 3);
    cross->SetSideWire(CPlcFBDCross::Bottom, 4);
    Wire(n, 1, {{4, 2}, {10, 2}}, End{L"V:0", kOut, L""}, End{wireEnd, kIn, L"IN"});
    Wire(n, 2, {{14, 2}, {17, 2}}, End{L"FB:T1", kOut, L"Q"}, End{L"I:0", kSide, L"left"});
    Wire(n, 3, {{17, 2}, {20, 2}}, End{L"I:0", kSide, L"right"}, End{L"V:1", kIn, L""});
    Wire(n, 4, {{17, 2}, {17, 6}, {20, 6}}, End{L"I:0", kSide, L"bottom"}, End{L"V:2", kIn, L""});
    return code.Serialize(xml, false);
}

struct HandOff : EngineFixture {
    std::vector<std::wstring> errors;
    qe::ProgramErrorReporter previous;
    HandOff()
    {
        previous = qe::SetProgramErrorReporter([this](const qe::ProgramErrorInfo& info) {
            errors.push_back(qe::Utf8ToWide(info.sourceName) + L": " + info.text);
        });
    }
    ~HandOff() { qe::SetProgramErrorReporter(previous); }
    std::wstring Saved()
    {
        std::wstring text;
        EXPECT_TRUE(engine.SaveBody(text));
        return text;
    }
};
} // namespace

TEST(ModelHandOff, BodyGoesThroughLoadAndSaveUnchanged)
{
    HandOff f;
    const std::wstring body = SampleBody();
    ASSERT_TRUE(f.engine.LoadBody(body, &f.view));
    ASSERT_EQ(f.engine.GetNetworkCount(), 1);
    CNetworkWnd* n = f.engine.GetNetworkAt(0);
    EXPECT_EQ(n->GetLabel(), L"Start");
    EXPECT_EQ(f.engine.GetBlockCount(n), 5);
    EXPECT_EQ(f.engine.GetConnectionCount(n), 4);
    ASSERT_EQ(f.engine.GetCrossConnectionCount(n), 1);
    EXPECT_TRUE(f.engine.GetCrossConnection(n, 0)->IsValid());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(f.engine.GetConnection(n, i)->IsDangling()) << i;
    // The networks are numbered by the view; the saved order comes from the network number.
    n->SetNumber(1);
    EXPECT_EQ(f.Saved(), body);
    EXPECT_TRUE(f.errors.empty()) << WideToUtf8String(f.errors.front());

    // What the engine wrote is what the model itself accepts.
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(f.Saved(), &error));
    ASSERT_TRUE(code) << WideToUtf8String(error);
    EXPECT_TRUE(code->GetNetwork(0)->ResolveReferences());

    // A second load into the same engine appends; the XML form loads the same.
    ASSERT_TRUE(f.engine.LoadBody(SampleBody(L"T1", L"FB:T1", true), &f.view));
    EXPECT_EQ(f.engine.GetNetworkCount(), 2);
}

TEST(ModelHandOff, EmptyAndUnreadableBodies)
{
    HandOff f;
    EXPECT_FALSE(f.engine.LoadBody(L"", &f.view));
    EXPECT_FALSE(f.engine.LoadBody(L"$N:x^ 1,1\n", &f.view));
    EXPECT_EQ(f.engine.GetNetworkCount(), 0);
    // No networks: what the model writes for empty code, in either project form.
    EXPECT_EQ(f.Saved(), CPlcFBDCode().Serialize(false, false));
    struct XmlDoc : CGraphManagerDocIntf {
        void SetModifiedFlag(bool) override {}
        bool IsReadOnly() const override { return false; }
        bool IsXmlProject() const override { return true; }
        std::vector<std::wstring> reported;
        void ReportParseError(const std::wstring& text) override { reported.push_back(text); }
    } doc;
    f.engine.SetDocCallback(&doc);
    EXPECT_EQ(f.Saved(), CPlcFBDCode().Serialize(true, false));
    // A parse with report hands the parser's error to the document.
    EXPECT_EQ(f.engine.ParseBody(L"$N:x^ 1,1\n", true), nullptr);
    ASSERT_EQ(doc.reported.size(), 1u);
    EXPECT_FALSE(doc.reported[0].empty());
    f.engine.SetDocCallback(nullptr);
}

TEST(ModelHandOff, WireEndsNamingWhatIsNotThere)
{
    // The function block loads as T9 while the wire names FB:T1: the end stays open, the wire is broken.
    {
        HandOff f;
        ASSERT_TRUE(f.engine.LoadBody(SampleBody(L"T9", L"FB:T9"), &f.view));
        CNetworkWnd* n = f.engine.GetNetworkAt(0);
        CConnection* q = f.engine.GetConnection(n, 1); // from FB:T1.Q
        EXPECT_EQ(q->GetFirstEnd(), nullptr);
        EXPECT_FALSE(q->IsValid());
        EXPECT_TRUE(f.engine.GetConnection(n, 0)->IsValid());
    }
    // An end naming an element the network does not hold at all: a program error, the wire stays.
    {
        HandOff f;
        ASSERT_TRUE(f.engine.LoadBody(SampleBody(L"T1", L"FB:Nowhere"), &f.view));
        CNetworkWnd* n = f.engine.GetNetworkAt(0);
        EXPECT_EQ(f.engine.GetConnectionCount(n), 4);
        EXPECT_EQ(f.engine.GetConnection(n, 0)->GetSecondEnd(), nullptr);
        EXPECT_FALSE(f.engine.GetConnection(n, 0)->IsValid());
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_NE(f.errors[0].find(L"GraphManager: wire 1 names a missing element: FB:Nowhere"), std::wstring::npos)
            << WideToUtf8String(f.errors[0]);
    }
}

TEST(ModelHandOff, LabelsAndComments)
{
    HandOff f;
    ASSERT_TRUE(f.engine.LoadBody(SampleBody(), &f.view));
    CNetworkWnd* n = f.engine.GetNetworkAt(0);
    // A network holding a label block keeps that one when it is filled again.
    auto* label = new TestBlock(GRAPHOBJ_LABEL);
    ASSERT_TRUE(f.engine.AddBlock(n, label, false));
    std::unique_ptr<CPlcFBDCode> code(f.engine.ParseBody(SampleBody(), false));
    f.engine.FillNetworkFromModel(n, code->GetNetwork(0));
    int labels = 0;
    for (CGraphBlock* b : *f.engine.GetBlockList(n))
        labels += b->GetType() == GRAPHOBJ_LABEL;
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(f.engine.GetBlock(n, 0), label);
    EXPECT_EQ(n->GetLabel(), L"Start");

    CGraphBlock* empty = f.engine.CreateComment(n, 30, 8, L"", 10, 3, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetText(), L"Comment");
    CGraphBlock* given = f.engine.CreateComment(n, 30, 12, L"note", 10, 3, nullptr);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetText(), L"note");
    EXPECT_EQ(given->GetNetwork(), n);
    // The loaded comment kept its text.
    EXPECT_NE(f.Saved().find(L"starts the timer"), std::wstring::npos);
}

TEST(ModelHandOff, UndoSnapshotsAndClipboardTexts)
{
    HandOff f;
    ASSERT_TRUE(f.engine.LoadBody(SampleBody(), &f.view));
    f.engine.GetNetworkAt(0)->SetNumber(1);
    ASSERT_TRUE(f.engine.PushUndoSnapshot());
    // The FBD snapshot is the XML document of all networks.
    EXPECT_EQ(f.engine.GetUndoList().GetAt(0), SampleBody(L"T1", L"FB:T1", true));
    f.engine.DeleteNetwork(f.engine.GetNetworkAt(0));
    ASSERT_TRUE(f.engine.PushUndoSnapshot());
    EXPECT_EQ(f.engine.TakeUndoSnapshot(false, true), nullptr); // nothing newer
    std::unique_ptr<CPlcFBDCode> code(f.engine.TakeUndoSnapshot(true, true));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->GetNetworks().GetCount(), 1u);
    EXPECT_EQ(f.engine.TakeUndoSnapshot(true, true), nullptr); // nothing older

    // A whole network on the clipboard, flag 1; pasted back as a new network with a fresh label and instance.
    ASSERT_TRUE(f.engine.LoadBody(SampleBody(), &f.view));
    CNetworkWnd* n = f.engine.GetNetworkAt(0);
    ASSERT_TRUE(f.engine.CopyNetwork(n, false));
    EXPECT_TRUE(f.engine.CanPaste());
    EXPECT_TRUE(f.engine.ClipboardHoldsNetwork());
    ASSERT_TRUE(f.engine.PasteNetwork(&f.view));
    ASSERT_EQ(f.engine.GetNetworkCount(), 2);
    CNetworkWnd* pasted = f.engine.GetNetworkAt(1);
    EXPECT_EQ(pasted->GetLabel(), L"Start_0");
    EXPECT_EQ(f.engine.FindObjectByRef(pasted, L"FB:T1"), nullptr);
    EXPECT_NE(f.engine.FindObjectByRef(pasted, L"FB:T1_0"), nullptr);
    // A cut keeps the instance names.
    ASSERT_TRUE(f.engine.CopyNetwork(n, true));
    ASSERT_TRUE(f.engine.PasteNetwork(&f.view));
    EXPECT_NE(f.engine.FindObjectByRef(f.engine.GetNetworkAt(2), L"FB:T1"), nullptr);
    EXPECT_EQ(f.engine.GetNetworkAt(2)->GetLabel(), L"Start_1");

    // A selection: flag 0, the envelope numbered 0 holding only the selected elements.
    f.engine.AddToSelection(f.engine.FindObjectByRef(n, L"V:0"));
    ASSERT_TRUE(f.engine.CopySelection(false));
    EXPECT_FALSE(f.engine.ClipboardHoldsNetwork());
    const std::wstring& payload = f.engine.GetClipboardData().m_payload;
    EXPECT_EQ(payload.rfind(L"<FBD>\n<network order=\"N:0\"", 0), 0u) << WideToUtf8String(payload);
    EXPECT_NE(payload.find(L"V:0"), std::wstring::npos);
    EXPECT_EQ(payload.find(L"FB:T1"), std::wstring::npos);
    std::unique_ptr<CPlcFBDCode> selection(f.engine.ParseBody(payload, false));
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->GetNetwork(0)->GetOrder(), 0u);
    // The first selected object's text, once a POU is set.
    EXPECT_EQ(f.engine.GetFirstSelectedText(), L"");
    CPlcProgram pou(L"Main", TYSRC_FBD);
    f.engine.SetPlcProgram(&pou);
    EXPECT_EQ(f.engine.GetFirstSelectedText(), L"a");
    f.engine.SetPlcProgram(nullptr);
    // An empty selection copies nothing and leaves the clipboard as it was.
    f.engine.ClearSelection();
    const std::uint32_t before = qe::Clipboard::Process().SequenceNumber();
    EXPECT_TRUE(f.engine.CopySelection(false));
    EXPECT_EQ(qe::Clipboard::Process().SequenceNumber(), before);
    qe::Clipboard::Process().Empty();
}

// What the engine saves, built: an undeclared instance is reported at "1$FB:T1" (the find names the same place,
// see the find tests of the project core).
TEST(ModelHandOff, BuildMessageNamesTheSavedIdentity)
{
    HandOff f;
    ASSERT_TRUE(f.engine.LoadBody(SampleBody(), &f.view));
    f.engine.GetNetworkAt(0)->SetNumber(1);
    const std::wstring body = f.Saved();

    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessModule(
        L"VAR_GLOBAL\n a, b, c : BOOL;\nEND_VAR\nPROGRAM Main\n{CODE:ST}\n;\nEND_PROGRAM\n", L"main"));
    auto* main = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    main->SetModuleName(L"main");
    main->SetLanguage(TYSRC_FBD);
    main->SetSourceText(body);
    CPlcModulePreprocessor pre(&module, &errors, {});
    EXPECT_FALSE(pre.Execute());
    errors.GoTop();
    bool found = false;
    std::wstring all;
    while (PLCERRREC* rec = errors.GetNext()) {
        found = found || (rec->number == 1031 && rec->link == L"PRG:main:Main^1$FB:T1");
        all += std::to_wstring(rec->number) + L" " + rec->link + L"\n";
    }
    EXPECT_TRUE(found) << WideToUtf8String(all);
}
