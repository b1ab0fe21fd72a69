// The graphic document with stand-ins for the shell and the variables part: snapshots and the modified
// message, the save question, saving into the POU, undo steps, the wiring helpers; and the editors' clipboard
// formats as the desktop sees them (xclip).
#include <gtest/gtest.h>

#include <wx/docview.h>

#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/tests/GraphFixtures.h"
#include "QeBase/Utf8.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"
#include "os/ClipboardTransfer.h"
#include "os/gui/ClipboardBridge.h"

using namespace graphtest;

namespace {
// An engine whose body write can be made to fail.
class DocEngine : public TestEngine {
public:
    using TestEngine::TestEngine;
    bool failSave = false;
    bool SaveBody(std::wstring& text) override { return !failSave && TestEngine::SaveBody(text); }
};

// The document with the shell and the variables part stood in for.
class TestDoc : public CGraphDoc {
public:
    std::vector<int> answers;     // scripted answers of the save question
    std::vector<bool> cancelOffered;
    std::vector<std::pair<unsigned, std::intptr_t>> frameMessages;
    std::vector<std::wstring> shownErrors;
    bool projectReadOnly = false;
    std::wstring ext = L".prj";
    CPlcProgram* varsPou = nullptr;
    int taken = 0, stored = 0;

    int Count(unsigned message) const
    {
        return static_cast<int>(std::count_if(frameMessages.begin(), frameMessages.end(),
                                              [&](const auto& m) { return m.first == message; }));
    }
    void SendFrameMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        frameMessages.emplace_back(message, lParam);
    }
    // The fixture deletes the document itself.
    void OnChangedViewList() override {}

protected:
    int AskSaveChanges(const std::wstring&, bool cancelAllowed) override
    {
        cancelOffered.push_back(cancelAllowed);
        const int answer = answers.empty() ? qe::shell::kIdCancel : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }
    bool IsProjectReadOnly() const override { return projectReadOnly; }
    std::wstring ProjectExt() const override { return ext; }
    void ShowError(const std::wstring& text) override { shownErrors.push_back(text); }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return ++taken, true; }
    bool StoreVarsWorkingCopy() override { return ++stored, true; }
};

// A view that writes down the hints it gets.
class HintView : public wxView {
public:
    std::vector<int> hints;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView*, wxObject* hint) override
    {
        if (auto* h = dynamic_cast<CDocHint*>(hint))
            hints.push_back(h->hint);
    }
};

struct DocFixture {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    FakeView view;
    CPlcProgram pou{L"Main", TYSRC_FBD};
    TestDoc* doc = new TestDoc;
    DocEngine* engine = nullptr;
    HintView* hints = new HintView;

    DocFixture()
    {
        auto owned = std::make_unique<DocEngine>(&profile);
        engine = owned.get();
        engine->SetViewCallback(&view);
        engine->SetPlcProgram(&pou);
        doc->SetEngine(std::move(owned));
        doc->varsPou = &pou;
        pou.SetSourceText(L"$N:1^ 20,6\n$E\n");
        hints->SetDocument(doc);
    }
    ~DocFixture()
    {
        doc->RemoveView(hints);
        delete hints;
        delete doc;
    }
};
} // namespace

TEST(GraphDoc, EveryChangePushesASnapshotTheFrameHearsOnce)
{
    DocFixture f;
    f.engine->LoadBody(L"$N:1^ 20,6\n$E\n", &f.view);
    f.doc->SetModifiedFlag(true);
    f.doc->SetModifiedFlag(true);
    EXPECT_EQ(f.engine->GetUndoList().GetCount(), 2);
    EXPECT_EQ(f.doc->Count(WM_DOC_MODIFIED), 1);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_TRUE(f.doc->CanSave());

    // Undo: hint 3, still modified, no snapshot pushed; at the oldest nothing changes.
    f.engine->GetNetworkAt(0)->SetLabel(L"changed");
    f.doc->SetModifiedFlag(true);
    ASSERT_EQ(f.engine->GetUndoList().GetCount(), 3);
    EXPECT_TRUE(f.doc->ApplyUndo(true, true));
    EXPECT_EQ(f.hints->hints, std::vector<int>{graphhint::kUndoApplied});
    EXPECT_EQ(f.engine->GetUndoList().GetCount(), 3);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_TRUE(f.doc->ApplyUndo(true, true));
    EXPECT_FALSE(f.doc->ApplyUndo(true, true));
    EXPECT_EQ(f.hints->hints.size(), 2u);
}

TEST(GraphDoc, SaveQuestion)
{
    // No: the working copy goes back, the document is not modified, the body is untouched.
    {
        DocFixture f;
        f.doc->SetModifiedFlag(true);
        f.doc->answers = {qe::shell::kIdNo};
        EXPECT_TRUE(f.doc->OnSaveModified());
        EXPECT_EQ(f.doc->stored, 1);
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_EQ(f.pou.GetSourceText(), L"$N:1^ 20,6\n$E\n");
        EXPECT_EQ(f.doc->Count(WM_POU_SAVED), 0);
    }
    // Cancel keeps the document open and modified (the close is refused).
    {
        DocFixture f;
        f.doc->SetModifiedFlag(true);
        f.doc->answers = {qe::shell::kIdCancel};
        EXPECT_FALSE(f.doc->Close());
        EXPECT_TRUE(f.doc->IsModified());
        EXPECT_EQ(f.doc->cancelOffered, std::vector<bool>{true});
        EXPECT_EQ(f.doc->Count(WM_DOC_CLOSING), 0);
        // Where the close cannot be stopped only Yes and No are offered.
        f.doc->SetCloseCannotAbort(true);
        f.doc->answers = {qe::shell::kIdNo};
        EXPECT_TRUE(f.doc->OnSaveModified());
        EXPECT_EQ(f.doc->cancelOffered, (std::vector<bool>{true, false}));
    }
    // Yes: the body is written, the frame hears of the saved POU, the working copy is taken again.
    {
        DocFixture f;
        ASSERT_TRUE(f.engine->LoadBody(L"$N:1^ 20,6 label=\"A\"\n$E\n", &f.view));
        f.engine->GetNetworkAt(0)->SetNumber(1);
        f.doc->SetModifiedFlag(true);
        f.doc->answers = {qe::shell::kIdYes};
        EXPECT_TRUE(f.doc->OnSaveModified());
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_NE(f.pou.GetSourceText().find(L"label=\"A\""), std::wstring::npos);
        EXPECT_EQ(f.doc->Count(WM_POU_SAVED), 1);
        EXPECT_EQ(f.doc->taken, 1);
        EXPECT_EQ(f.hints->hints, std::vector<int>{graphhint::kBodySaved});
    }
    // A read-only or debugging project is not asked, and Save is not offered.
    {
        DocFixture f;
        f.doc->SetModifiedFlag(true);
        f.doc->projectReadOnly = true;
        EXPECT_TRUE(f.doc->OnSaveModified());
        EXPECT_TRUE(f.doc->cancelOffered.empty());
        EXPECT_FALSE(f.doc->CanSave());
        EXPECT_FALSE(f.doc->Save());
    }
}

TEST(GraphDoc, AFailedSaveChangesNothingElse)
{
    DocFixture f;
    f.doc->SetModifiedFlag(true);
    f.engine->failSave = true;
    EXPECT_FALSE(f.doc->SaveBodyToPou());
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.doc->Count(WM_POU_SAVED), 0);
    EXPECT_EQ(f.doc->taken, 0);
    EXPECT_EQ(f.pou.GetLastModifiedDate(), 0);
    EXPECT_EQ(f.pou.GetSourceText(), L"$N:1^ 20,6\n$E\n");
    EXPECT_EQ(f.doc->shownErrors.size(), 1u);
    // Through the question too: Yes with a failing save keeps the document open.
    f.doc->answers = {qe::shell::kIdYes};
    EXPECT_FALSE(f.doc->OnSaveModified());
    EXPECT_TRUE(f.doc->IsModified());
    // Once it works: saved, dated.
    f.engine->failSave = false;
    EXPECT_TRUE(f.doc->Save());
    EXPECT_NE(f.pou.GetLastModifiedDate(), 0);
}

TEST(GraphDoc, WiringHelpersOnASmallNetwork)
{
    DocFixture f;
    CNetworkWnd* n = f.doc->AddNetwork(&f.view, GRAPHINSERT_END, 40, 10);
    ASSERT_NE(n, nullptr);
    auto block = [&](int x, int y, std::vector<std::pair<const wchar_t*, int>> pins) {
        auto* b = new TestBlock(FBDOBJ_FUNCTION, 2);
        for (auto [name, dir] : pins)
            b->Pin(name, dir);
        f.engine->AddBlock(n, b, true);
        b->Place(f.engine, x, y);
        return b;
    };
    TestBlock* a = block(2, 2, {{L"OUT", PINDIR_OUTPUT}}); // output at (4, 2)
    TestBlock* b = block(4, 2, {{L"IN", PINDIR_INPUT}});   // input at (4, 2): touching
    bool made = false;
    EXPECT_TRUE(f.doc->ConnectTouchingPins(a, b, made));
    EXPECT_TRUE(made);
    ASSERT_EQ(f.engine->GetConnectionCount(n), 1);
    EXPECT_EQ(a->GetPin(0)->GetConnection(), b->GetPin(0)->GetConnection());

    // A dangling wire ending where a new block's input lands gets attached.
    auto* wire = new CConnection;
    wire->SetOwner(f.engine);
    wire->AddSegment(true, 10, 6, 14, 6);
    wire->Destination().point = {14, 6};
    wire->Source().point = {10, 6};
    ASSERT_TRUE(f.doc->AddConnection(n, wire, 0));
    TestBlock* c = block(14, 6, {{L"IN", PINDIR_INPUT}});
    EXPECT_TRUE(f.doc->AutoConnectBlock(n, c));
    EXPECT_EQ(c->GetPin(0)->GetConnection(), wire);
    EXPECT_EQ(wire->GetSecondEnd(), c->GetPin(0));
    EXPECT_FALSE(f.doc->AttachPinToWireEnd(c->GetPin(0), wire)); // the pin is taken

    // The wire's other end is open: it is broken, and DeleteBrokenWires takes it, marking the document.
    wire->Validate();
    EXPECT_TRUE(wire->HasError());
    EXPECT_TRUE(f.doc->DeleteBrokenWires(n, true));
    EXPECT_EQ(f.engine->GetConnectionCount(n), 1);
    EXPECT_EQ(c->GetPin(0)->GetConnection(), nullptr);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_FALSE(f.doc->DeleteBrokenWires(n, true)); // nothing left to take
}

TEST(GraphDoc, LocalSymbolsOfAMethodAndTheProjectForm)
{
    DocFixture f;
    CPlcFunctionBlock block(L"Motor");
    block.GetLocalVars().AddTail(new CPlcVar(L"speed", L"INT"));
    block.GetInputVars().AddTail(new CPlcVar(L"enable", L"BOOL"));
    auto* method = new CPlcMethod(L"Run", TYSRC_FBD);
    ASSERT_TRUE(block.AddMethod(method));
    f.doc->SetPLCObject(method);
    std::unique_ptr<CPlcObjList> plain(f.doc->GetLocalSymbols(false));
    EXPECT_EQ(plain->GetCount(), 0u);
    std::unique_ptr<CPlcObjList> symbols(f.doc->GetLocalSymbols(true));
    EXPECT_NE(symbols->FindEl(L"speed"), nullptr);
    EXPECT_NE(symbols->FindEl(L"enable"), nullptr);
    // A function block's own variables, each once.
    f.doc->SetPLCObject(&block);
    std::unique_ptr<CPlcObjList> own(f.doc->GetLocalSymbols(true));
    EXPECT_EQ(own->GetCount(), 2u);
    f.doc->SetPLCObject(nullptr);

    EXPECT_TRUE(CGraphDoc::IsXmlProjectExt(L".PLCPRJ", L".plcprj"));
    EXPECT_TRUE(CGraphDoc::IsXmlProjectExt(L".plcprj", L".PlcPrj"));
    EXPECT_FALSE(CGraphDoc::IsXmlProjectExt(L".prj", L".plcprj"));
    EXPECT_FALSE(CGraphDoc::IsXmlProjectExt(L"", L""));
}

namespace {
using qetest::Xclip;
void Inject(const std::string& type, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(qetest::XclipInject(type, bytes));
}
// A block header of another instance ("QECB", its origin, kind 0) before the bytes.
std::vector<std::uint8_t> FromOtherInstance(const std::vector<std::uint8_t>& archive)
{
    std::vector<std::uint8_t> out = {'Q', 'E', 'C', 'B'};
    const std::uint64_t token = qe::ProcessOriginToken() ^ 0x5A5A;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
    out.push_back(0);
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}
} // namespace

TEST(GraphClipboardDesktop, FormatsOnTheDesktopAndForeignArchives)
{
    qe::InstallClipboardBridge();
    CClipboardData ld(L"ClpLDObj", L"ClpFBDObj");
    CClipboardData fbd(L"ClpFBDObj", L"");
    ld.m_payload = L"$N:1^ 20,6\n$E\n";
    ASSERT_TRUE(ld.CopyToClipboard(1));
    qetest::Pump();
    const std::string targets = Xclip("-o -t TARGETS");
    EXPECT_NE(targets.find("application/x-qe-ClpLDObj"), std::string::npos) << targets;
    EXPECT_NE(targets.find("application/x-qe-ClpFBDObj"), std::string::npos) << targets;
    qe::ImportDesktopClipboard();
    ASSERT_TRUE(fbd.PasteFromClipboard());
    EXPECT_EQ(fbd.m_payload, ld.m_payload);

    // Another program's archives: a sound one pastes, a truncated or over-long one gives no payload.
    const auto good = graphclip::WriteArchive(0, L"<FBD/>");
    Inject("application/x-qe-ClpFBDObj", FromOtherInstance(good));
    ASSERT_TRUE(qe::ImportDesktopClipboard());
    ASSERT_TRUE(ld.PasteFromClipboard()); // the LD carrier reads "ClpFBDObj" when "ClpLDObj" is absent
    EXPECT_EQ(ld.m_payload, L"<FBD/>");
    EXPECT_EQ(ld.m_wholeNetwork, 0);

    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    auto overLong = good;
    overLong[7] = 0xFF, overLong.insert(overLong.begin() + 8, {0xF0, 0xFF}); // 0xFFF0 code units promised
    for (const auto& bad : {truncated, overLong}) {
        Inject("application/x-qe-ClpFBDObj", FromOtherInstance(bad));
        qe::ImportDesktopClipboard();
        fbd.m_payload = L"before";
        EXPECT_FALSE(fbd.PasteFromClipboard());
        EXPECT_EQ(fbd.m_payload, L"before");
    }
    qe::RemoveClipboardBridge();
    qe::Clipboard::Process().Empty();
}

TEST(GraphDoc, NestedSfcDocumentsAskTheirChartAndLiteralsAreConstants)
{
    DocFixture f;
    struct Chart : CSfcParentIntf {
        void ListActionSteps(const std::wstring& action, std::vector<std::wstring>& steps) override
        {
            steps.push_back(action + L"@S1");
            steps.push_back(action + L"@S2");
        }
        std::wstring ChooseStep(const std::vector<std::wstring>& steps) override { return steps.back(); }
    } chart;
    std::vector<std::wstring> steps{L"left over"};
    f.doc->ListActionSteps(L"Fill", steps);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(f.doc->ChooseStep({L"S1"}), L"");
    f.doc->SetSfcParent(&chart);
    f.doc->ListActionSteps(L"Fill", steps);
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"Fill@S1", L"Fill@S2"}));
    EXPECT_EQ(f.doc->ChooseStep(steps), L"Fill@S2");

    for (const wchar_t* literal : {L"12", L"16#FF", L"TRUE", L"T#1s", L"'text'", L"2.5"})
        EXPECT_TRUE(CGraphDoc::IsConstant(literal)) << WideToUtf8String(literal);
    for (const wchar_t* other : {L"", L"Motor1", L"a + 1"})
        EXPECT_FALSE(CGraphDoc::IsConstant(other)) << WideToUtf8String(other);
}
