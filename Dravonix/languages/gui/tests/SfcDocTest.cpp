// The SFC document without the IDE: the shell's services are stood in for (object table, variables part, save
// question, frame messages), nested code documents are small fakes in a code template of the chart.
#include <filesystem>

#include <gtest/gtest.h>

#include <wx/docview.h>
#include <wx/frame.h>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/languages/gui/SFCDocManager.h"
#include "Dravonix/languages/gui/SFCView.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Overrides the document's hooks so that no dialog or frame is needed. A test sets the public
// fields before the call and reads the recorded ones after it. The pointers are borrowed: the
// fixture or the test owns what they point to.
class TestSFCDoc : public CSFCDoc {
public:
    CObjectDocPaths* paths = nullptr;
    std::vector<std::wstring> errors;
    std::vector<std::pair<unsigned, std::intptr_t>> messages;
    CPlcProgram* varsPou = nullptr;
    CPlcProgram* backup = nullptr;
    int answer = qe::shell::kIdYes;
    int asked = 0;
    // The new code dialog's answer: a name and a language, or nothing (Cancel).
    std::wstring newName;
    int newLanguage = kNoLanguage;
    std::vector<std::wstring> projectSymbols;
    CPrjManager* manager = nullptr;

    CPrjManager* GetPrjManager() override { return manager; }
    // The fixture deletes the document, not its last view going.
    void OnChangedViewList() override {}

protected:
    // Null means the path names no live object. The plain-file test relies on that answer to have
    // the path read from disk instead.
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths ? paths->Resolve(path) : nullptr; }
    std::wstring CodePath(CPlcObject* code) const override
    {
        return paths ? paths->Path(L"/work/conveyor/", code) : std::wstring();
    }
    CWorkspaceObjIntf* ProjectTree() const override { return nullptr; }
    bool IsProjectSymbol(const std::wstring& name) const override
    {
        // The comparison is exact, case included, whatever rule the object model uses for names.
        return std::find(projectSymbols.begin(), projectSymbols.end(), name) != projectSymbols.end();
    }
    // The answer is written into the code object that was passed in. For Cancel the object is left
    // untouched, so the document has to notice by itself that nothing was filled in.
    void AskNewCode(CPlcProgram* code, bool) override
    {
        if (newLanguage != kNoLanguage) {
            code->SetName(newName);
            code->SetLanguage(newLanguage);
        }
    }
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    // Each question is counted, so a test can prove that the user is asked once and not again
    // along the way.
    int AskSaveChanges(const std::wstring&, bool) override
    {
        ++asked;
        return answer;
    }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    // Swaps the variables part over to the backup: from here on VarsPou() returns that object. The
    // test that answers No compares the document's and the engine's POU with it by address.
    bool StoreVarsWorkingCopy() override
    {
        varsPou = backup;
        return true;
    }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".plcprj"; }
    // Keeps the message and its lParam in order of sending; the wParam is dropped because no test
    // looks at it.
    void SendFrameMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        messages.emplace_back(message, lParam);
    }
};

// A nested code document: opens any path; its save and its save question answer as the test says.
class FakeCodeDoc : public CPOUDocument {
public:
    // The switches and the log are static because the template creates the documents from their
    // class info, so a test cannot prepare an instance beforehand. They outlive a test, and
    // NestedFixture resets them each time.
    static inline bool saveWorks = true;
    static inline bool refuseQuestion = false;
    static inline std::vector<std::wstring> log;
    // Takes the name without touching the disk, so made-up paths open too.
    bool OnOpenDocument(const wxString& path) override
    {
        SetFilename(path, true);
        return true;
    }
    // The attempt is logged even when it fails. The modified flag is cleared only on success, so a
    // failed save leaves the document modified, as a real one would be.
    bool Save() override
    {
        log.push_back(L"save " + GetFilename().ToStdWstring());
        if (saveWorks)
            CPseudoDocument::Modify(false);
        return saveWorks;
    }
    // An unmodified document agrees even while refuseQuestion is set; only a modified one can
    // refuse. With two documents open and the second one modified, the first answers true and the
    // second false.
    bool OnSaveModified() override { return !IsModified() || !refuseQuestion; }
    // The qualified call skips any override further down, so only the flag changes. The test then
    // decides itself when the chart hears of it, by calling PropagateCodeModified.
    void MarkModified() { CPseudoDocument::Modify(true); }

private:
    // Needed for CLASSINFO and for creation through the default constructor, which is how the
    // template makes its documents.
    wxDECLARE_DYNAMIC_CLASS(FakeCodeDoc);
};
wxIMPLEMENT_DYNAMIC_CLASS(FakeCodeDoc, CPOUDocument);

class FakeCodeView : public wxView {
public:
    // Reports success without making a window, so nested documents can open with no frame around
    // them.
    bool OnCreate(wxDocument*, long) override { return true; }
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(FakeCodeView);
};
wxIMPLEMENT_DYNAMIC_CLASS(FakeCodeView, wxView);

// Holds one POU being edited and one saved copy with the same chart text. They are separate
// objects, so a test can tell by address which one the document works on. The document is deleted
// in the destructor body, before the members it points to are destroyed.
struct Fixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_SFC};
    CPlcProgram saved{L"Main", TYSRC_SFC};
    TestSFCDoc* doc = new TestSFCDoc;
    explicit Fixture(const std::wstring& body = sfctest::FixtureBody(true))
    {
        pou.SetSourceText(body);
        // Only the edited POU gets this variable. The name check must find it as taken, and the
        // tip test looks it up by name.
        pou.GetVarList(PLCVARLIST_LOCAL).AddTail(new CPlcVar(L"Level", L"INT"));
        saved.SetSourceText(body);
        doc->paths = &paths;
        doc->varsPou = &pou;
        doc->backup = &saved;
    }
    // The pointer may already be null, since NestedFixture deletes the document earlier; deleting
    // null does nothing.
    ~Fixture() { delete doc; }
    // The path comes from the same table that ObjectOfPath resolves with, so opening it leads back
    // to the POU object and not to a file.
    bool Open() { return doc->OnOpenDocument(paths.Path(L"/work/conveyor/", &pou)); }
};
} // namespace

TEST(SfcDoc, OpensThePouWithItsCodeAndWritesTheSameChartBack)
{
    Fixture f;
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(f.doc->GetOpenedAs(), CSFCDoc::OpenedAs::Pou);
    EXPECT_TRUE(f.doc->LoadedObjects());
    EXPECT_FALSE(f.doc->IsModified());
    ASSERT_NE(f.doc->GetActions(), nullptr);
    EXPECT_GE(f.doc->GetActions()->GetCount(), 2u);
    for (CPlcObject* code : *f.doc->GetActions())
        EXPECT_EQ(code->GetOwner(), &f.pou);
    // Undo right after opening changes nothing.
    const int blocks = f.doc->GetEngine()->GetBlockCount(f.doc->GetEngine()->GetNetworkAt(0));
    f.doc->UndoRedo(true);
    EXPECT_EQ(f.doc->GetEngine()->GetBlockCount(f.doc->GetEngine()->GetNetworkAt(0)), blocks);
    // A modified chart saves the text it was opened from (the model's own form).
    f.doc->SetModifiedFlag(true);
    // The source is blanked first, so the comparison below can only succeed if the save really
    // wrote the chart text.
    f.pou.SetSourceText(L"");
    ASSERT_TRUE(f.doc->SaveBodyToObject());
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(f.pou.GetSourceText(), sfctest::FixtureBody(true));
}

TEST(SfcDoc, CheckCodeNameAnswersByTheRulesOrder)
{
    Fixture f;
    ASSERT_TRUE(f.Open());
    f.doc->projectSymbols = {L"beltSpeed"};
    const std::wstring firstAction = f.doc->GetActions()->GetHead()->GetName();
    // One row for each source of a clash: the POU itself, an action, a local variable and a
    // project symbol all give 1. A malformed name gives 2, and a free one gives 0.
    for (auto [name, expected] : std::vector<std::pair<std::wstring, int>>{{L"1abc", 2},
                                                                           {L"Main", 1},
                                                                           {firstAction, 1},
                                                                           {L"Level", 1},
                                                                           {L"beltSpeed", 1},
                                                                           {L"FreshName", 0}})
        EXPECT_EQ(f.doc->CheckCodeName(name, true), expected) << WideToUtf8String(name);
    // The same name that gave 1 above is free once the POU's own name is no longer refused.
    EXPECT_EQ(f.doc->CheckCodeName(L"Main", false), 0);
}

TEST(SfcDoc, NewCodeCancelledLeavesNothingAndATransitionCodeDeclaresItsResult)
{
    Fixture f;
    ASSERT_TRUE(f.Open());
    const auto actions = f.doc->GetActions()->GetCount();
    // newLanguage is still kNoLanguage here, so AskNewCode leaves the new object unfilled and the
    // document must drop it without becoming modified.
    f.doc->NewAction(); // cancelled
    EXPECT_EQ(f.doc->GetActions()->GetCount(), actions);
    EXPECT_FALSE(f.doc->IsModified());

    f.doc->newName = L"Done";
    f.doc->newLanguage = TYSRC_ST;
    f.doc->NewTransition();
    ASSERT_TRUE(f.doc->GetTransitions()->FindEl(L"Done"));
    EXPECT_TRUE(f.doc->IsModified());
    // The result variable carries the code's own name and goes into the POU's local variables, so
    // a transition code needs both entries.
    auto* var = dynamic_cast<CPlcVar*>(f.pou.GetVarList(PLCVARLIST_LOCAL).FindEl(L"Done"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->GetDescription(), L"Transition result");
    EXPECT_EQ(var->GetTypeName(), L"BOOL");
}

TEST(SfcDoc, NextStepNameSkipsTakenNames)
{
    Fixture f;
    ASSERT_TRUE(f.Open());
    CSFCManager* engine = f.doc->GetSFCEngine();
    CNetworkWnd* network = engine->GetNetworkAt(0);
    // Puts Step0 and Step1 into the first network, on different rows, so that the first two
    // candidates are taken.
    for (int i : {0, 1}) {
        auto* step = new CSFCGraphAction;
        step->SetOwner(engine);
        ASSERT_TRUE(step->CreateAt(40, 10 * i, nullptr, nullptr, 0));
        step->SetName(L"Step" + std::to_wstring(i));
        ASSERT_TRUE(engine->AddBlockToNetwork(network, step, false));
    }
    int counter = 0;
    EXPECT_EQ(f.doc->NextStepName(counter), L"Step2");
    // From 0 the search passes Step0 and Step1 and returns Step2. The counter is left one past the
    // number used, so a further call with it does not try the same names again.
    EXPECT_EQ(counter, 3);
}

TEST(SfcDoc, NoToTheSaveQuestionPutsTheSavedPouBack)
{
    Fixture f;
    ASSERT_TRUE(f.Open());
    f.doc->SetModifiedFlag(true);
    f.doc->answer = qe::shell::kIdNo;
    EXPECT_TRUE(f.doc->OnSaveModified());
    EXPECT_EQ(f.doc->asked, 1);
    EXPECT_FALSE(f.doc->IsModified());
    // The engine and the document must both move to the saved object. If one of them kept the
    // edited POU, they would work on different objects.
    EXPECT_EQ(f.doc->GetSFCEngine()->GetPlcProgram(), &f.saved);
    EXPECT_EQ(f.doc->GetPLCObject(), &f.saved);
}

namespace {
struct NestedFixture : Fixture {
    // A derived class's members are destroyed before the base destructor runs, so ~Fixture would
    // delete the document too late for this manager. That is why this class has its own
    // destructor.
    wxDocManager manager{0, false};
    CSFCDocTemplate* codeTemplate = nullptr;
    NestedFixture()
    {
        FakeCodeDoc::saveWorks = true;
        FakeCodeDoc::refuseQuestion = false;
        FakeCodeDoc::log.clear();
        // The chart's code documents take over the template; codeTemplate is only a borrowed
        // pointer for comparing, valid as long as the chart lives.
        auto made = std::make_unique<CSFCDocTemplate>(&manager, 230, "STCode", "$$ST$$", CLASSINFO(FakeCodeDoc),
                                                      CLASSINFO(FakeCodeView));
        made->SetOwner(doc);
        codeTemplate = made.get();
        doc->CodeDocuments().AddDocTemplate(std::move(made));
    }
    // The chart and its nested documents go before the document manager they activate through.
    ~NestedFixture()
    {
        delete doc;
        // Keeps ~Fixture, which runs next, from deleting the document a second time.
        doc = nullptr;
    }
    // The index must be below the number of actions, as std::next does not check it; the tests use
    // 0 and 1. The result is null when nothing opened or the document is of another class, so
    // callers assert it first.
    FakeCodeDoc* OpenCode(int index)
    {
        auto* code = static_cast<CPlcProgram*>(*std::next(doc->GetActions()->begin(), index));
        code->SetLanguage(TYSRC_ST);
        return dynamic_cast<FakeCodeDoc*>(doc->OpenCodeDocument(code, 0));
    }
};
} // namespace

TEST(SfcDoc, NestedCodeStaysOffTheApplicationsListAndIsReusedWhenOpenedAgain)
{
    NestedFixture f;
    ASSERT_TRUE(f.Open());
    FakeCodeDoc* code = f.OpenCode(0);
    ASSERT_NE(code, nullptr);
    // Opening the same action again must give back the same document, not a second one over the
    // same code.
    EXPECT_EQ(f.doc->OpenCodeDocument(static_cast<CPlcProgram*>(f.doc->GetActions()->GetHead()), 0), code);
    EXPECT_EQ(f.doc->CodeDocuments().GetOpenDocumentCount(), 1);
    // The template was built with this manager, yet the nested document must not show up in its
    // list; only the chart's own collection counts it.
    EXPECT_TRUE(f.manager.GetDocumentsVector().empty());
    EXPECT_EQ(code->GetDocumentTemplate(), f.codeTemplate);
    EXPECT_TRUE(f.doc->FindCodeDocument(static_cast<CPlcProgram*>(f.doc->GetActions()->GetHead())));
    std::vector<wxDocument*> documents;
    f.doc->CollectCodeDocuments(documents);
    EXPECT_EQ(documents, std::vector<wxDocument*>{code});
}

TEST(SfcDoc, ModifiedNestedCodeMarksTheChartOnceAndIsSavedBeforeIt)
{
    NestedFixture f;
    ASSERT_TRUE(f.Open());
    FakeCodeDoc* code = f.OpenCode(0);
    ASSERT_NE(code, nullptr);
    code->MarkModified();
    // Messages sent while opening are dropped, so the count below covers only the propagation.
    f.doc->messages.clear();
    EXPECT_TRUE(f.doc->PropagateCodeModified());
    EXPECT_TRUE(f.doc->IsModified());
    // Repeated calls still answer true while the code is modified, but only the change from
    // unmodified to modified may send WM_DOC_MODIFIED: three calls, one message.
    EXPECT_TRUE(f.doc->PropagateCodeModified());
    EXPECT_TRUE(f.doc->PropagateCodeModified());
    EXPECT_EQ(std::count_if(f.doc->messages.begin(), f.doc->messages.end(),
                            [](const auto& m) { return m.first == WM_DOC_MODIFIED; }),
              1);
    f.pou.SetSourceText(L"");
    ASSERT_TRUE(f.doc->SaveBodyToObject());
    EXPECT_EQ(FakeCodeDoc::log.size(), 1u);
    EXPECT_FALSE(code->IsModified());
    EXPECT_FALSE(f.doc->IsModified());
    // The text was blanked before the save, so a filled one shows that the chart was written as
    // well as its nested code.
    EXPECT_FALSE(f.pou.GetSourceText().empty());
}

TEST(SfcDoc, AFailedNestedSaveKeepsTheChartModifiedAndOpen)
{
    NestedFixture f;
    ASSERT_TRUE(f.Open());
    FakeCodeDoc* code = f.OpenCode(0);
    ASSERT_NE(code, nullptr);
    code->MarkModified();
    FakeCodeDoc::saveWorks = false;
    const std::wstring before = f.pou.GetSourceText();
    f.doc->answer = qe::shell::kIdYes;
    // Yes, but the nested code could not be written: the chart is not written either and stays modified,
    // so the close stops.
    EXPECT_FALSE(f.doc->OnSaveModified());
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.pou.GetSourceText(), before);
}

TEST(SfcDoc, ARefusedNestedQuestionStopsCloseAllBeforeAnyCloseButTheChartsCloseClosesEveryOne)
{
    NestedFixture f;
    ASSERT_TRUE(f.Open());
    FakeCodeDoc* first = f.OpenCode(0);
    FakeCodeDoc* second = f.OpenCode(1);
    ASSERT_TRUE(first && second && first != second);
    // Only the second document can refuse. The count staying at 2 shows that the first, which
    // would have agreed, was not closed before the second was asked.
    second->MarkModified();
    FakeCodeDoc::refuseQuestion = true;
    EXPECT_FALSE(f.doc->CodeDocuments().CloseAllDocuments(false));
    EXPECT_EQ(f.doc->CodeDocuments().GetOpenDocumentCount(), 2);
    // The chart's close cannot leave them behind.
    f.doc->CodeDocuments().CloseAllDocuments(true);
    EXPECT_EQ(f.doc->CodeDocuments().GetOpenDocumentCount(), 0);
}

TEST(SfcDoc, ANumberOfNoLiveObjectReadsThePathAsAPlainFile)
{
    Fixture f;
    TempFolder folder;
    // A made-up number: the object table names nothing, the file holds a chart.
    folder.Write("424242.$$SFC$$", WideToUtf8String(sfctest::FixtureBody(true)));
    const std::wstring path = qe::Utf8ToWide((folder.path() / "424242.$$SFC$$").string());
    ASSERT_TRUE(f.doc->OnOpenDocument(path));
    EXPECT_EQ(f.doc->GetOpenedAs(), CSFCDoc::OpenedAs::PlainFile);
    EXPECT_EQ(f.doc->GetPLCObject(), nullptr);
    EXPECT_EQ(f.doc->GetEngine()->GetNetworkCount(), 1);
    // A path that is no file, or a directory, opens nothing.
    EXPECT_FALSE(f.doc->OnOpenDocument(qe::Utf8ToWide((folder.path() / "7.$$SFC$$").string())));
    EXPECT_FALSE(f.doc->OnOpenDocument(qe::Utf8ToWide(folder.path().string())));
}

TEST(SfcDoc, ViewTipsShowTheCodeOrTheVariableOfTheBranch)
{
    // The example ignores case (opening it sets the model's rule); the keywords must not depend on that, so
    // the table runs with case-sensitive names, and the rule is put back whatever happens.
    struct CaseRule {
        // A failed ASSERT returns from the test at once; the destructor still restores the global
        // setting for the tests that follow.
        bool was = CPlcObject::GetCaseSensitivity();
        ~CaseRule() { CPlcObject::SetCaseSensitivity(was); }
    } caseRule;
    // The project outlives the chart, which asks it for names until it is gone.
    TempFolder temp;
    // Works on a copy in the temporary folder, so the example in the source tree is not touched.
    std::filesystem::copy(std::filesystem::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj",
                          std::filesystem::copy_options::recursive);
    CPrjManager manager{temp.path().wstring(), temp.path().wstring()};
    Fixture f;
    ASSERT_TRUE(manager.Open((temp.path() / "prj" / "conveyor.plcprj").wstring(), true, true, 0));
    // Has to come after the project is opened, because opening sets the rule itself and would undo
    // this.
    CPlcObject::SetCaseSensitivity(true);
    f.doc->manager = &manager;
    ASSERT_TRUE(f.Open());
    // Transition codes beside the chart's own Cond1 (ST): IL, a protected ST one, and a name taken by a
    // variable.
    CPlcObjList& codes = f.doc->GetSFCEngine()->GetTransitions();
    auto* il = new CPlcProgram(L"IlCode", TYSRC_IL);
    il->SetSourceText(L"LD Level\nGT 3");
    codes.AddTail(il);
    auto* locked = new CPlcProgram(L"Locked", TYSRC_ST);
    locked->SetSourceText(L"Locked := TRUE;");
    // For a protected code the tip stops after the heading line; its source must not appear.
    locked->setEncoded(true);
    codes.AddTail(locked);
    // A variable in the list of codes is found by name but is no program, so the tip expected for
    // it is empty.
    codes.AddTail(new CPlcVar(L"NotCode", L"BOOL"));
    auto view = std::make_unique<CSFCView>();
    view->SetDocument(f.doc);
    CSFCManager* engine = f.doc->GetSFCEngine();
    auto* transition = dynamic_cast<CSFCGraphTransition*>(
        engine->FindObjectByRef(engine->GetNetworkList().front(), L"TR:3"));
    ASSERT_NE(transition, nullptr);
    CSFCTransitionCode* branch = transition->GetCondition(0);
    ASSERT_NE(branch, nullptr);
    // Level is local and is looked up with the POU as its scope; beltSpeed below is found with no
    // POU given.
    CPlcObject* level = manager.FindObj(L"Level", nullptr, &f.pou, 0xFFEFFEFF, false);
    ASSERT_NE(level, nullptr);
    CPlcObject* speed = manager.FindObj(L"beltSpeed", nullptr, nullptr, 0xFFEFFEFF, false);
    ASSERT_NE(speed, nullptr);

    // Each row sets the branch's kind and text and gives the tip expected. A code that is not
    // found still shows its heading, without a language, and an unknown variable shows its bare
    // name. The words true and False give no tip even as variables and in mixed case.
    struct Case {
        int kind;
        const wchar_t* text;
        std::wstring tip;
    } cases[] = {
        {SFCCOND_CODE, L"Cond1", L"Code: Cond1 (ST)\nCond1 := Level > 10;"},
        {SFCCOND_CODE, L"IlCode", L"Code: IlCode (IL)\nLD Level\nGT 3"},
        {SFCCOND_CODE, L"Locked", L"Code: Locked (ST)\n"},
        {SFCCOND_CODE, L"Missing", L"Code: Missing"},
        {SFCCOND_CODE, L"NotCode", L""},
        {SFCCOND_TRUE, L"TRUE", L""},
        {SFCCOND_FALSE, L"FALSE", L""},
        {SFCCOND_VARIABLE, L"true", L""},
        {SFCCOND_VARIABLE, L"False", L""},
        {SFCCOND_VARIABLE, L"Nowhere", L"Nowhere"},
        {SFCCOND_EXPRESSION, L"a > b", L"a > b"},
        {SFCCOND_VARIABLE, L"Level", level->GetTooltipInfo()},
        {SFCCOND_VARIABLE, L"beltSpeed", speed->GetTooltipInfo()},
        {SFCCOND_VARIABLE, L"Clamp", L""},
    };
    // All rows reuse one branch of one transition, so the tip must be worked out anew on each call
    // and not remembered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        branch->m_kind = c.kind;
        branch->m_text = c.text;
        EXPECT_EQ(view->GetDataTipText(transition), c.tip);
    }
    // Guards the table: if both tooltips were empty, the Level and beltSpeed rows would pass
    // without proving anything.
    EXPECT_FALSE(level->GetTooltipInfo().empty());
    EXPECT_FALSE(speed->GetTooltipInfo().empty());
    // The branch last pointed at speaks, not the first.
    branch->m_kind = SFCCOND_VARIABLE;
    branch->m_text = L"Level";
    CSFCTransitionCode* second = transition->GetCondition(1);
    ASSERT_NE(second, nullptr);
    // The first branch holds Level, which has a tip of its own, so getting Nowhere proves that the
    // current mark decides.
    second->m_current = true;
    second->m_kind = SFCCOND_VARIABLE;
    second->m_text = L"Nowhere";
    EXPECT_EQ(view->GetDataTipText(transition), L"Nowhere");
    // A view takes itself off its document's list when destroyed, so it goes while the document
    // still exists. The empty OnChangedViewList keeps the document from deleting itself at that
    // point.
    view.reset();
}

// The frame offers go to symbol (Shift+F12) only where the focused window looks symbols up: a chart's canvas
// names none, the canvas of the other graphic views does.
TEST(SfcDoc, TheChartsCanvasOffersTheFrameNoSymbolLookup)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "canvases");
    CSFCView chart;
    CFBDView diagram;
    // The canvases are children of the frame and are destroyed with it, while the two views are
    // locals that the canvases only point to.
    auto* chartCanvas = new CGraphCanvas(top, &chart);
    auto* diagramCanvas = new CGraphCanvas(top, &diagram);
    const ISymbolAtFocus* fromChart = chartCanvas;
    const ISymbolAtFocus* fromDiagram = diagramCanvas;
    EXPECT_FALSE(fromChart->OffersSymbols());
    EXPECT_TRUE(fromDiagram->OffersSymbols());
    top->Destroy();
    // Destroy only queues a top-level window for deletion. Running the idle step here deletes the
    // frame and its canvases before the views go out of scope.
    wxTheApp->ProcessIdle();
}
