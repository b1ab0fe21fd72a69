// The LD2 document: a POU's body opened through the object table (a stale number opens a file), networks
// inserted in the code's order, deletion choosing the next object, saving (a model that cannot write keeps the
// edits and says so), undo, the output line, and a saved body that the compiler builds.
#include <gtest/gtest.h>

#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/tests/LD2Fixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeTest/GuiTest.h"
#include "os/gui/ClipboardBridge.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

using ld2test::Dump;
using ld2test::Text;

namespace {

class TestLD2Doc : public CLD2Doc {
public:
    CObjectDocPaths* paths = nullptr;
    CPlcProgram* varsPou = nullptr;
    std::vector<std::wstring> plainReads, errors, loadErrors;
    std::vector<unsigned> frameMessages;
    std::vector<LD2ChangeHint> changes;
    int rebuilds = 0;

    using CLD2Doc::SaveBody;

protected:
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths ? paths->Resolve(path) : nullptr; }
    bool ReadPlainFile(const std::wstring& path, std::wstring& text) const override
    {
        const_cast<TestLD2Doc*>(this)->plainReads.push_back(path);
        return CLD2Doc::ReadPlainFile(path, text);
    }
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    void ShowLoadError(const std::wstring& text) override { loadErrors.push_back(text); }
    void PostRebuild() override { ++rebuilds; }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    bool StoreVarsWorkingCopy() override { return true; }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".prj"; }
    void SendFrameMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        frameMessages.push_back(message);
    }
    void NetworkChanged(CNetworkWnd* window, CPlcLD2Object* select) override
    {
        changes.push_back({window, select});
        CLD2Doc::NetworkChanged(window, select);
        // What the view does with hint 97.
        GetLD2Engine()->LayoutNetwork(window);
    }
};

// The engine whose model cannot write the body.
class ThrowingEngine : public CLD2Manager {
protected:
    std::wstring SerializeCode(const CPlcLD2Code&) override { throw std::runtime_error("disk full"); }
};

constexpr const wchar_t* kBody = L"<LD2>\n<network order=\"N:1\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n"
                                 L"<assignment><input><series><contact id=\"2\" name=\"a\"/><contact id=\"3\" "
                                 L"name=\"b\" kind=\"1\"/></series></input><outputs><coil id=\"4\" name=\"q\"/>"
                                 L"</outputs></assignment>\n</network>\n</LD2>\n";

struct Opened {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_LD2};
    ld2test::RecordingView view;
    TestLD2Doc* doc = new TestLD2Doc;
    explicit Opened(const std::wstring& body = kBody, std::unique_ptr<CLD2Manager> engine = nullptr)
    {
        pou.SetSourceText(body);
        doc->paths = &paths;
        doc->varsPou = &pou;
        if (engine)
            doc->SetEngine(std::move(engine));
        doc->GetLD2Engine()->SetViewCallback(&view);
        doc->GetLD2Engine()->SetMeasureContext(&view.dc);
        EXPECT_TRUE(doc->OnOpenDocument(paths.Path(L"/work/conveyor/", &pou)));
    }
    ~Opened() { delete doc; }
    CLD2Manager& Engine() { return *doc->GetLD2Engine(); }
    CNetworkWnd* Window(int i) { return Engine().GetNetworkAt(i); }
    CPlcLD2Network* Model(int i) { return doc->GetCode()->GetNetworks()[std::size_t(i)]; }
};

std::wstring CompileMessages(const std::wstring& body, bool* built)
{
    CPlcErrors errors;
    CPlcResource resource;
    CPlcModule module{L"main"};
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    EXPECT_TRUE(reader.PreProcessModule(L"PROGRAM Main\nVAR\n a : BOOL;\n b : BOOL;\n q : BOOL;\nEND_VAR\n"
                                        L"END_PROGRAM\n",
                                        L"main"));
    auto* main = static_cast<CPlcProgram*>(module.GetPrograms().FindElNoCase(L"Main"));
    EXPECT_TRUE(main);
    main->SetModuleName(L"main");
    main->SetLanguage(TYSRC_LD2);
    main->SetSourceText(body);
    CPlcModulePreprocessorEnv env;
    CPlcModulePreprocessor pre(&module, &errors, env);
    *built = pre.Execute();
    std::wstring all;
    errors.GoTop();
    while (PLCERRREC* rec = errors.GetNext())
        all += std::to_wstring(rec->number) + L" " + rec->link + L" " + rec->message + L"\n";
    if (*built && main->GetInstrList().IsEmpty())
        all += L"no instructions\n";
    return all;
}

} // namespace

TEST(LD2Doc, OpensByHandleAStaleNumberAsAFileAnotherLanguageWithAReport)
{
    Opened f;
    EXPECT_TRUE(f.doc->plainReads.empty());
    EXPECT_EQ(f.Engine().GetPlcProgram(), &f.pou);
    ASSERT_EQ(f.Engine().GetNetworkCount(), 1);
    EXPECT_EQ(Text(Dump(f.Model(0))), "[S(C:a C:b) => L:q]");
    EXPECT_EQ(f.doc->GetObjectPath(), f.pou.GetFullObjPath());
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_FALSE(f.doc->UndoRedo(true)) << "nothing to undo after opening";

    // A number that names nothing: the plain-file road (the file is not there: refused).
    auto* stale = new TestLD2Doc;
    stale->paths = &f.paths;
    EXPECT_FALSE(stale->OnOpenDocument(L"/nowhere/987654.$$LD2$$"));
    EXPECT_EQ(stale->plainReads.size(), 1u);
    delete stale;

    // An LD POU opened as LD2: a program error, and the body loads all the same.
    CPlcProgram other(L"Other", TYSRC_LD);
    other.SetSourceText(kBody);
    const unsigned before = qe::ProgramErrorCount();
    auto* doc = new TestLD2Doc;
    doc->paths = &f.paths;
    doc->GetLD2Engine()->SetViewCallback(&f.view);
    doc->GetLD2Engine()->SetMeasureContext(&f.view.dc);
    EXPECT_TRUE(doc->OnOpenDocument(f.paths.Path(L"/work/conveyor/", &other, CLD2Doc::kSuffix)));
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    EXPECT_EQ(doc->GetLD2Engine()->GetNetworkCount(), 1);
    delete doc;

    // A body the model cannot read: the schema message, and the document does not open.
    CPlcProgram broken(L"Broken", TYSRC_LD2);
    broken.SetSourceText(L"<LD2><network order=\"N:1\"><assignment><input><rocket/></input></assignment></network></LD2>");
    auto* bad = new TestLD2Doc;
    bad->paths = &f.paths;
    EXPECT_FALSE(bad->OnOpenDocument(f.paths.Path(L"/work/conveyor/", &broken)));
    ASSERT_EQ(bad->loadErrors.size(), 1u);
    EXPECT_TRUE(bad->loadErrors[0].starts_with(L"Error loading LD2 schema:\n\n")) << Text(bad->loadErrors[0]);
    EXPECT_GT(bad->loadErrors[0].size(), std::wstring(L"Error loading LD2 schema:\n\n").size());
    delete bad;
}

TEST(LD2Doc, NetworksGoWhereAskedAndReadContactToCoil)
{
    Opened f(L"");
    // An empty body shows one rung to start from, not a change.
    ASSERT_EQ(f.Engine().GetNetworkCount(), 1);
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(Text(Dump(f.Model(0))), "[C:? => L:?]");
    CPlcLD2Network* start = f.Model(0);
    f.Engine().SetActiveNetwork(nullptr);
    // Without an active network: 1 puts it first, 2 last.
    CNetworkWnd* first = f.doc->InsertNetwork(nullptr, GRAPHINSERT_BEFORE_ACTIVE, nullptr);
    f.Engine().SetActiveNetwork(nullptr);
    CNetworkWnd* last = f.doc->InsertNetwork(nullptr, GRAPHINSERT_AFTER_ACTIVE, nullptr);
    ASSERT_TRUE(first && last);
    ASSERT_EQ(f.doc->GetCode()->GetNetworks().size(), 3u);
    EXPECT_EQ(f.Model(0), f.Engine().GetModelNetwork(first));
    EXPECT_EQ(f.Model(1), start);
    EXPECT_EQ(f.Model(2), f.Engine().GetModelNetwork(last));
    EXPECT_EQ(f.Engine().GetNetworkAt(0), first);
    EXPECT_EQ(f.Engine().GetNetworkAt(2), last);
    EXPECT_EQ(Text(Dump(f.Model(0))), "[C:? => L:?]");
    EXPECT_GE(first->GetGridSize().cy, 2);
    EXPECT_TRUE(f.doc->IsModified());
    // Undo takes the last insertion back as a whole body.
    ASSERT_TRUE(f.doc->UndoRedo(true));
    EXPECT_EQ(f.doc->GetCode()->GetNetworks().size(), 2u);
    EXPECT_EQ(f.Engine().GetNetworkCount(), 2);
    ASSERT_TRUE(f.doc->UndoRedo(false));
    EXPECT_EQ(f.doc->GetCode()->GetNetworks().size(), 3u);
}

TEST(LD2Doc, DeletingSelectsTheNeighbour)
{
    Opened f;
    CLD2Manager& e = f.Engine();
    CNetworkWnd* w = f.Window(0);
    CPlcLD2Network* n = f.Model(0);
    // A second coil below q, then: deleting contact a selects b (to its right).
    ASSERT_TRUE(f.doc->InsertCoil(w, n->Search(L"4"), L"r"));
    CPlcLD2Object* r = f.doc->changes.back().select;
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"2"))));
    ASSERT_TRUE(f.doc->DeleteSelection(false));
    EXPECT_EQ(f.doc->changes.back().select, n->Search(L"3"));
    // The last contact b has nothing to its right on its row: the next object in reading order (the coil q).
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"3"))));
    ASSERT_TRUE(f.doc->DeleteSelection(false));
    EXPECT_EQ(f.doc->changes.back().select, n->Search(L"4"));
    // Coil r: the one above (q); then q: nothing above, the one below... none left, so nothing.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, r)));
    ASSERT_TRUE(f.doc->DeleteSelection(false));
    EXPECT_EQ(f.doc->changes.back().select, n->Search(L"4"));
    EXPECT_EQ(Text(Dump(n)), "[- => L:q]");
}

TEST(LD2Doc, SavingWritesOnlyWhatChangedAndKeepsEditsTheModelCannotWrite)
{
    {
        Opened f;
        f.Engine().SetShowComments(true);
        f.pou.SetSourceText(L"untouched");
        EXPECT_TRUE(f.doc->SaveBody());
        EXPECT_EQ(f.pou.GetSourceText(), L"untouched") << "not modified: nothing written";
        EXPECT_TRUE(f.doc->frameMessages.empty());
        EXPECT_EQ(f.doc->rebuilds, 1) << "the views rebuild for fresh comments all the same";
        // An edit is written, and the saved body compiles.
        ASSERT_TRUE(f.doc->InsertSeriesContact(f.Window(0), nullptr, 1, L"a"));
        EXPECT_TRUE(f.doc->SaveBody());
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_NE(f.pou.GetSourceText(), L"untouched");
        ASSERT_FALSE(f.doc->frameMessages.empty());
        EXPECT_EQ(f.doc->frameMessages.back(), graphmsg::WM_POU_SAVED);
        bool built = false;
        const std::wstring messages = CompileMessages(f.pou.GetSourceText(), &built);
        EXPECT_TRUE(built) << Text(messages);
        EXPECT_EQ(messages, L"");
    }
    {
        Opened f(kBody, std::make_unique<ThrowingEngine>());
        ASSERT_TRUE(f.doc->InsertSeriesContact(f.Window(0), nullptr, 1, L"x"));
        f.doc->frameMessages.clear();
        EXPECT_FALSE(f.doc->SaveBody());
        EXPECT_EQ(f.pou.GetSourceText(), kBody);
        EXPECT_TRUE(f.doc->IsModified()) << "the edits are not lost";
        EXPECT_EQ(f.doc->errors.size(), 1u);
        EXPECT_TRUE(f.doc->frameMessages.empty()) << "no POU-saved message";
    }
}

TEST(LD2Doc, OutputLineOnlyOnABoolOutput)
{
    Opened f;
    CNetworkWnd* w = f.Window(0);
    CPlcOperator op(L"AND", OPT_AND, 2);
    // After the last contact: the whole series goes into its power input and the box is the root.
    ASSERT_TRUE(f.doc->InsertOperator(w, f.Model(0)->Search(L"3"), 1, &op));
    auto* box = static_cast<CPlcLD2ExeObject*>(f.doc->changes.back().select);
    const std::size_t changes = f.doc->changes.size();
    EXPECT_FALSE(f.doc->SetOutputLine(w, box, box->GetInputPins()[0])) << "an input";
    std::unique_ptr<CPlcLD2Operator> sum(new CPlcLD2Operator(L"ADD", 2, false, false));
    EXPECT_FALSE(f.doc->SetOutputLine(w, sum.get(), sum->GetOutputPins()[0])) << "not BOOL";
    EXPECT_EQ(f.doc->changes.size(), changes);
    EXPECT_TRUE(f.doc->SetOutputLine(w, box, box->GetOutputPins()[0]));
    // S and R are no boxes in a structured rung; RET goes to the outputs.
    CPlcOperator set(L"S", OPT_S, 1);
    EXPECT_FALSE(f.doc->InsertOperator(w, box, 1, &set));
    CPlcOperator ret(L"RET", OPT_RET, 0);
    EXPECT_TRUE(f.doc->InsertOperator(w, box, 1, &ret));
    EXPECT_EQ(Text(Dump(f.Model(0))), "[B:AND[IN1=S(C:a C:b),IN2=C:?] => L:q RET]");
}

TEST(LD2ClipboardDesktop, ACopyIsOfferedAsClpLD2Obj)
{
    qe::InstallClipboardBridge();
    Opened f;
    CLD2Manager& e = f.Engine();
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(f.Window(0), f.Model(0)->Search(L"2"))));
    ASSERT_TRUE(e.CopySelection(false));
    qetest::Pump();
    const std::string targets = qetest::Xclip("-o -t TARGETS");
    EXPECT_NE(targets.find("application/x-qe-ClpLD2Obj"), std::string::npos) << targets;
    // Pasted after b, the copy of a stands last in the series.
    EXPECT_TRUE(e.CanPaste());
    e.ClearSelection();
    ASSERT_TRUE(e.PasteObjectsAt(f.Window(0), f.Model(0)->Search(L"3"), 1));
    EXPECT_EQ(Text(Dump(f.Model(0))), "[S(C:a C:b C:a) => L:q]");
}
