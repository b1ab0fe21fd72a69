// The LD2 view under a display, on a rung of three series contacts driving a set coil: letter keys, Shift+Tab and
// the kind commands through the view's handlers, undo, the parallel contact on part of a series group, paste at
// the first assignment, a drag moving and copying a contact (and one whose delete is refused), live values through
// a fake watch (a negated contact on while its variable is FALSE, an expression's TRUE drawn red, force value),
// comments by Shift+M, the method list of function block types and interfaces, block properties, pin paths, the
// hovered junction as insertion point and the scroll extent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include <wx/frame.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/graph/gui/NetworkWindows.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/LD2ViewRules.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/gui/LD2View.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/LD2Fixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/RecordingDC.h"

using ld2test::Dump;
using ld2test::Text;

namespace {
using ViewDoc = graphdoctest::PathsDoc<CLD2Doc>;

constexpr const wchar_t* kRung =
    L"<LD2>\n<network order=\"N:1\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n"
    L"<assignment><input><series id=\"1\"><contact id=\"2\" name=\"a\"/><contact id=\"3\" name=\"b\" kind=\"1\"/>"
    L"<contact id=\"4\" name=\"c\"/></series></input><outputs><coil id=\"5\" name=\"q\" kind=\"5\"/></outputs>"
    L"</assignment>\n</network>\n</LD2>\n";

class FakeWatch : public CGraphWatchIntf {
public:
    struct Item {
        std::wstring name;
        void* owner;
    };
    std::vector<Item> items;
    std::map<std::wstring, std::wstring> values;
    bool AddItem(const std::wstring& name, const std::wstring&, void* owner, bool) override
    {
        items.push_back({name, owner});
        return true;
    }
    int FindItem(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].owner == owner)
                return int(i);
        return -1;
    }
    void RemoveItem(int index) override { items.erase(items.begin() + index); }
    int GetItemCount() const override { return int(items.size()); }
    bool IsMine(int) const override { return true; }
    void* GetOwner(int index) const override { return items[std::size_t(index)].owner; }
    std::wstring GetVarText(int index) override
    {
        auto it = values.find(items[std::size_t(index)].name);
        return it == values.end() ? L"" : it->second;
    }
    void Pause() override {}
    void Resume() override {}
    void Forget() override { items.clear(); }
};

// The object dialogs as the view opens them: the answers set beforehand, the questions written down.
class FakeDialogs : public CGraphObjectDialogs {
public:
    // Comment: the new text (false: Cancel); the text the dialog was shown.
    bool commentOk = true;
    std::wstring comment, commentShown;
    int commentCalls = 0;
    // Method list: the method chosen (null: the type itself; false: Cancel) and what it was asked.
    bool methodOk = true;
    CPlcObject* method = nullptr;
    int methodCalls = 0;
    bool offeredType = false;
    std::wstring instanceSeen;
    // Block properties: what OK does to the block (none: Cancel).
    std::function<void(CGraphBlock*)> properties;
    std::vector<unsigned> messages;

    bool EditConstant(wxWindow*, CGraphDoc*, CGraphConst*) override { return false; }
    bool EditComment(wxWindow*, CGraphComment* block) override
    {
        ++commentCalls;
        commentShown = block->GetTextLF();
        if (!commentOk)
            return false;
        block->SetText(comment);
        return block->GetTextLF() != commentShown;
    }
    bool EditExpression(wxWindow*, CGraphDoc*, std::wstring&) override { return false; }
    bool EditJumpTarget(wxWindow*, CGraphDoc*, CGraphJmp*) override { return false; }
    bool EditNetworkLabel(wxWindow*, std::wstring&) override { return false; }
    bool EditInstanceName(wxWindow*, CGraphDoc*, const std::wstring&, std::wstring&, int, int) override
    {
        return false;
    }
    bool EditBlockProperties(wxWindow*, CGraphDoc*, CGraphBlock* block) override
    {
        if (!properties)
            return false;
        properties(block);
        return true;
    }
    bool EditVariable(wxWindow*, CGraphDoc*, CGraphVar*) override { return false; }
    int AskVariableKind(wxWindow*, int, int, int) override { return -1; }
    bool ChooseMethod(wxWindow*, CPlcObject*, bool offerType, bool, const std::wstring& instance,
                      CPlcObject*& chosen) override
    {
        ++methodCalls;
        offeredType = offerType;
        instanceSeen = instance;
        chosen = method;
        return methodOk;
    }
    std::wstring ChooseEnumElement(wxWindow*, CPlcObject*) override { return {}; }
    void ShowMessage(wxWindow*, unsigned text, bool) override { messages.push_back(text); }
};

struct Dialogs {
    CGraphObjectDialogs* before = GetGraphObjectDialogs();
    FakeDialogs fake;
    Dialogs() { SetGraphObjectDialogs(&fake); }
    ~Dialogs() { SetGraphObjectDialogs(before); }
};

struct LD2ViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_LD2};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ld2", wxDefaultPosition, wxSize(800, 300));
    ViewDoc* doc;
    CLD2View* view = new CLD2View;
    CLD2Manager* engine = nullptr;
    FakeWatch* watch = nullptr;
    explicit LD2ViewFixture(const std::wstring& body = kRung, ViewDoc* given = nullptr)
        : doc(given ? given : new ViewDoc)
    {
        CGraphView::s_watchFactory = [this](CGraphView&) {
            auto fake = std::make_unique<FakeWatch>();
            watch = fake.get();
            return std::unique_ptr<CGraphWatchIntf>(std::move(fake));
        };
        // The project the live switch asks: open, compiled and connected.
        CGraphView::s_projectFactory = [] { return std::unique_ptr<CGraphLiveProject>(new CGraphLiveProjectState); };
        pou.SetSourceText(body);
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        engine = doc->GetLD2Engine();
        Pump();
    }
    ~LD2ViewFixture()
    {
        CGraphView::s_watchFactory = nullptr;
        CGraphView::s_projectFactory = nullptr;
        CGraphView::s_popupHook = nullptr;
        CLD2View::s_forceHook = nullptr;
        CLD2View::s_objectDialogHook = nullptr;
        CLD2View::s_instanceHook = nullptr;
        CLD2View::s_pinPathHook = nullptr;
        engine->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
    }
    void Pump()
    {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    }
    std::string Rung() { return Text(Dump(doc->GetCode()->GetNetworks().front())); }
    CGraphBlock* Named(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        for (CGraphBlock* block : *engine->GetBlockList(engine->GetNetworkAt(0)))
            if (block->GetType() == type && block->GetText() == name)
                return block;
        return nullptr;
    }
    void Select(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        engine->ClearSelection();
        doc->SetActiveNetwork(engine->GetNetworkAt(0));
        CGraphBlock* block = Named(name, type);
        ASSERT_NE(block, nullptr) << Text(name);
        ASSERT_TRUE(engine->AddToSelection(block));
    }
    bool Enabled(unsigned id)
    {
        wxUpdateUIEvent update{int(id)};
        view->ProcessEvent(update);
        return update.GetEnabled();
    }
    void Run(unsigned id)
    {
        wxCommandEvent command(wxEVT_MENU, int(id));
        view->ProcessEvent(command);
        Pump();
    }
    int Kind(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        auto* leaf = dynamic_cast<CPlcLD2Leaf*>(LD2ModelOf(Named(name, type)));
        return leaf ? leaf->GetKind() : -1;
    }
};
} // namespace

TEST(LD2View, KeysKindsAndUndoThroughTheViewsHandlers)
{
    LD2ViewFixture f;
    ASSERT_EQ(f.Rung(), "[S(C:a C:b C:c) => L:q]");
    EXPECT_FALSE(f.doc->IsModified());
    // Shift+C on b: a series contact after it, selected.
    f.Select(L"b");
    EXPECT_TRUE(f.view->OnViewKey('C', false, true));
    f.Pump();
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:? C:c) => L:q]");
    EXPECT_TRUE(f.doc->IsModified());
    ASSERT_EQ(f.engine->GetSelectionCount(), 1);
    EXPECT_EQ(f.engine->GetSelected(0)->GetText(), L"?");
    // Set and Reset on a contact change nothing (S and R are disabled there); N makes it a falling edge.
    f.Select(L"a");
    EXPECT_FALSE(f.Enabled(ld2view::kSet));
    f.view->OnViewKey('S', false, false);
    EXPECT_EQ(f.Kind(L"a"), 0);
    f.view->OnViewKey('N', false, false);
    EXPECT_EQ(f.Kind(L"a"), 3);
    // Shift+Tab: contact 3 -> 0, coil 5 -> 0.
    f.view->OnViewKey(WXK_TAB, false, true);
    EXPECT_EQ(f.Kind(L"a"), 0);
    f.Select(L"q", FBDOBJ_COIL);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 5);
    f.view->OnViewKey(WXK_TAB, false, true);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 0);
    // Undo through the command: the coil set again; redo: plain.
    ASSERT_TRUE(f.Enabled(ld2view::kUndo));
    f.Run(ld2view::kUndo);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 5);
    ASSERT_TRUE(f.Enabled(ld2view::kRedo));
    f.Run(ld2view::kRedo);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 0);
    // Shift+O: a coil; Space toggles nothing (no connection mode in LD2).
    f.Select(L"c");
    f.view->OnViewKey('O', false, true);
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:? C:c) => L:q L:?]");
    EXPECT_TRUE(f.view->OnViewChar(' '));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    // Watch mode is disabled without a connection.
    EXPECT_FALSE(f.Enabled(ld2view::kWatchMode));
}

TEST(LD2View, ParallelContactOnTwoOfThreeAndOnAllThree)
{
    {
        LD2ViewFixture f;
        f.Select(L"a");
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
        ASSERT_EQ(f.engine->GetSelectionCount(), 2);
        const std::wstring oldId = f.engine->GetCommonGroup()->GetID();
        ASSERT_TRUE(f.Enabled(ld2view::kParallelAfter));
        f.Run(ld2view::kParallelAfter);
        EXPECT_EQ(f.Rung(), "[S(P(S(C:a C:b)|C:?) C:c) => L:q]");
        auto* outer = static_cast<CPlcLD2Group*>(f.doc->GetCode()->GetNetworks().front()->GetAssignments().front()->GetInput());
        EXPECT_NE(outer->GetID(), oldId) << "the old series group got a new identity";
    }
    {
        LD2ViewFixture f;
        f.Select(L"a");
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"c")));
        ASSERT_EQ(f.engine->GetSelectionCount(), 3);
        f.Run(ld2view::kParallelAfter);
        EXPECT_EQ(f.Rung(), "[P(S(C:a C:b C:c)|C:?) => L:q]");
    }
}

TEST(LD2View, PasteGoesToTheFirstAssignmentAndADragMovesOrCopies)
{
    LD2ViewFixture f;
    // Copy a, nothing selected: the paste goes to the first assignment (after its logic).
    f.Select(L"a");
    ASSERT_TRUE(f.view->CopySelection());
    f.engine->ClearSelection();
    ASSERT_TRUE(f.Enabled(ld2view::kPaste));
    ASSERT_TRUE(f.view->Paste());
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a) => L:q]");
    // Several selected and no junction: no insertion point, nothing pasted.
    f.Select(L"a");
    ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
    EXPECT_FALSE(f.view->Paste());
    // A drag of c released over b: moved after b; with Ctrl a copy stays.
    f.Select(L"c");
    CGraphBlock* target = f.Named(L"b");
    const qe::CRect rect = target->GetRectInNetwork();
    ASSERT_TRUE(f.view->HitTestDropTarget(f.engine->GetNetworkAt(0), {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
    EXPECT_EQ(f.view->GetDropTarget(), target);
    ASSERT_TRUE(f.view->DropSelection(f.engine->GetNetworkAt(0), false));
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a) => L:q]") << "c moved right behind b";
    f.Select(L"a");
    target = f.Named(L"c");
    const qe::CRect at = target->GetRectInNetwork();
    ASSERT_TRUE(f.view->HitTestDropTarget(f.engine->GetNetworkAt(0), {(at.left + at.right) / 2, (at.top + at.bottom) / 2}));
    ASSERT_TRUE(f.view->DropSelection(f.engine->GetNetworkAt(0), true));
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a C:a) => L:q]");
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(LD2View, LiveValuesOfContactsAndCoils)
{
    LD2ViewFixture f;
    f.view->SwitchLiveValues(true, false);
    ASSERT_TRUE(f.view->IsLiveDebug());
    ASSERT_NE(f.watch, nullptr);
    std::vector<std::wstring> names;
    for (const auto& item : f.watch->items)
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"c", L"q"}));
    f.watch->values = {{L"a", L"TRUE"}, {L"b", L"FALSE"}, {L"c", L"FALSE"}, {L"q", L"TRUE"}};
    f.view->OnWatchRefresh();
    auto state = [&](const std::wstring& name, int type = FBDOBJ_CONTACT) {
        auto* live = dynamic_cast<CLD2LiveState*>(f.Named(name, type));
        return live ? live->GetLiveState() : -2;
    };
    EXPECT_EQ(state(L"a"), 1);
    EXPECT_EQ(state(L"b"), 1) << "a negated contact is on while its variable is FALSE";
    EXPECT_EQ(state(L"c"), 0);
    EXPECT_EQ(state(L"q", FBDOBJ_COIL), 1);
    f.view->SetLiveDebug(false);
    EXPECT_EQ(state(L"a"), -1);
}

namespace {
const CPlcLD2Object* ModelNamed(LD2ViewFixture& f, const std::wstring& name, int type = FBDOBJ_CONTACT)
{
    return LD2ModelOf(f.Named(name, type));
}

std::vector<CGraphBlock*> CommentsOf(LD2ViewFixture& f, const void* owner)
{
    std::vector<CGraphBlock*> found;
    for (CGraphBlock* block : *f.engine->GetBlockList(f.engine->GetNetworkAt(0)))
        if (block->GetType() == FBDOBJ_COMMENT && block->GetModelLink() == owner)
            found.push_back(block);
    return found;
}
} // namespace

TEST(LD2View, ShiftMMakesOrEditsTheCommentOfTheNetworkOrOfTheSelectedObject)
{
    LD2ViewFixture f;
    Dialogs d;
    CPlcLD2Network* model = f.doc->GetCode()->GetNetworks().front();
    // Nothing selected: the network's comment, made for the dialog (empty), drawn once it has a text.
    f.engine->ClearSelection();
    f.doc->SetActiveNetwork(f.engine->GetNetworkAt(0));
    ASSERT_TRUE(f.Enabled(ld2view::kComment));
    d.fake.comment = L"starts the pump";
    EXPECT_TRUE(f.view->OnViewKey('M', false, true));
    f.Pump();
    EXPECT_EQ(d.fake.commentShown, L"");
    EXPECT_EQ(model->GetComment(), L"starts the pump");
    EXPECT_TRUE(f.doc->IsModified());
    ASSERT_EQ(CommentsOf(f, model).size(), 1u);
    // Again: the same comment offered and changed, still one.
    d.fake.comment = L"starts and stops";
    f.view->OnViewKey('M', false, true);
    EXPECT_EQ(d.fake.commentShown, L"starts the pump");
    EXPECT_EQ(model->GetComment(), L"starts and stops");
    EXPECT_EQ(CommentsOf(f, model).size(), 1u);
    // Object comments hidden: no comment for a selected contact.
    f.Select(L"b");
    EXPECT_FALSE(f.Enabled(ld2view::kComment));
    // Shown: Cancel on b's new comment leaves nothing behind; OK gives b its comment, b stays selected.
    f.engine->SetShowComments(true);
    f.view->RebuildAll();
    f.Select(L"b");
    ASSERT_TRUE(f.Enabled(ld2view::kComment));
    d.fake.commentOk = false;
    const int calls = d.fake.commentCalls;
    f.Run(ld2view::kComment);
    EXPECT_EQ(d.fake.commentCalls, calls + 1);
    EXPECT_EQ(ModelNamed(f, L"b")->GetComment(), L"");
    EXPECT_TRUE(CommentsOf(f, ModelNamed(f, L"b")).empty());
    d.fake.commentOk = true;
    d.fake.comment = L"end switch";
    f.Run(ld2view::kComment);
    EXPECT_EQ(ModelNamed(f, L"b")->GetComment(), L"end switch");
    ASSERT_EQ(f.engine->GetSelectionCount(), 1);
    EXPECT_EQ(f.engine->GetSelected(0)->GetText(), L"b");
    // A double click on the drawn comment edits it; the body saves both texts.
    const auto notes = CommentsOf(f, ModelNamed(f, L"b"));
    ASSERT_EQ(notes.size(), 1u);
    d.fake.comment = L"limit switch";
    f.view->EditObject(notes.front(), {0, 0});
    EXPECT_EQ(ModelNamed(f, L"b")->GetComment(), L"limit switch");
    std::wstring body;
    ASSERT_TRUE(f.engine->SaveBody(body));
    EXPECT_NE(body.find(L"limit switch"), std::wstring::npos);
    EXPECT_NE(body.find(L"starts and stops"), std::wstring::npos);
}

TEST(LD2View, PropertiesOnLineForceTheVariableOfAContactOrCoil)
{
    LD2ViewFixture f;
    std::vector<std::tuple<std::wstring, std::wstring, int>> forced;
    CLD2View::s_forceHook = [&](const std::wstring& name, const std::wstring& value, int item) {
        forced.emplace_back(name, value, item);
    };
    int objectDialogs = 0;
    CLD2View::s_objectDialogHook = [&](std::wstring&, int&) {
        ++objectDialogs;
        return false;
    };
    // Off line "Properties" is the LD object dialog; a "?" contact for later.
    f.Select(L"b");
    f.Run(ld2view::kProperties);
    EXPECT_EQ(objectDialogs, 1);
    f.view->OnViewKey('C', false, true);
    f.Pump();
    ASSERT_NE(f.Named(L"?"), nullptr);
    f.view->SwitchLiveValues(true, false);
    f.watch->values = {{L"b", L"FALSE"}, {L"q", L"TRUE"}};
    f.view->OnWatchRefresh();
    // b is negated: drawn on, but the dialog writes the variable and shows its value.
    f.Select(L"b");
    EXPECT_EQ(dynamic_cast<CLD2LiveState*>(f.Named(L"b"))->GetLiveState(), 1);
    f.Run(ld2view::kProperties);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0], std::make_tuple(std::wstring(L"b"), std::wstring(L"FALSE"), f.watch->FindItem(f.Named(L"b"))));
    // A double click on the coil.
    f.view->EditObject(f.Named(L"q", FBDOBJ_COIL), {0, 0});
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_EQ(std::get<0>(forced[1]), L"q");
    EXPECT_EQ(std::get<1>(forced[1]), L"TRUE");
    // The "?" contact watches nothing: neither dialog opens.
    f.Select(L"?");
    f.Run(ld2view::kProperties);
    EXPECT_EQ(forced.size(), 2u);
    EXPECT_EQ(objectDialogs, 1);
}

TEST(LD2View, AnExpressionsLiveTrueIsDrawnRed)
{
    LD2ViewFixture f;
    CPlcLD2Network* n = f.doc->GetCode()->GetNetworks().front();
    auto* series = static_cast<CPlcLD2Group*>(n->GetAssignments().front()->GetInput());
    auto* box = ld2test::Give(n, new CPlcLD2Operator(L"AND", 2, true, false));
    ASSERT_TRUE(series->AddOperand(box));
    auto* expression = ld2test::Give(n, new CPlcLD2Expression(L"level > 3"));
    ASSERT_TRUE(box->AddInputPin(L"IN3", true)->Connect(expression));
    CNetworkWnd* network = f.engine->GetNetworkAt(0);
    f.view->RebuildNetwork(network, nullptr);
    CGraphBlock* shown = f.engine->FindBlockOfModel(network, expression);
    ASSERT_NE(shown, nullptr);
    f.view->SwitchLiveValues(true, false);
    std::wstring name;
    for (const auto& item : f.watch->items)
        if (item.owner == shown)
            name = item.name;
    ASSERT_EQ(name, expression->GetResultName());
    f.watch->values = {{name, L"TRUE"}};
    f.view->OnWatchRefresh();
    // The network drawn as its window paints it.
    qe::CRecordingDC dc;
    network->DrawGrid(&dc, qe::CRect(0, 0, 4000, 2000));
    std::string drawn;
    for (const std::string& record : dc.Records())
        if (record.rfind("text", 0) == 0 && record.find("\"TRUE\"") != std::string::npos)
            drawn = record;
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn.find("#FF0000"), std::string::npos) << drawn;
}

namespace {
class RefusingEngine : public CLD2Manager {
public:
    bool DeleteSelection() override { return false; }
};
class RefusingDoc : public ViewDoc {
public:
    RefusingDoc() { SetEngine(std::make_unique<RefusingEngine>()); }
};
constexpr const wchar_t* kTwoRungs =
    L"<LD2>\n<network order=\"N:1\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n"
    L"<assignment><input><series id=\"1\"><contact id=\"2\" name=\"a\"/><contact id=\"3\" name=\"b\"/>"
    L"<contact id=\"4\" name=\"c\"/></series></input><outputs><coil id=\"5\" name=\"q\"/></outputs>"
    L"</assignment>\n</network>\n"
    L"<network order=\"N:2\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n"
    L"<assignment><input><contact id=\"1\" name=\"x\"/></input><outputs><coil id=\"2\" name=\"y\"/></outputs>"
    L"</assignment>\n</network>\n</LD2>\n";
} // namespace

TEST(LD2View, ADragWhoseDeleteIsRefusedKeepsItsCopyAsAChangeInBothNetworks)
{
    LD2ViewFixture f(kTwoRungs, new RefusingDoc);
    ASSERT_EQ(f.engine->GetNetworkCount(), 2);
    EXPECT_FALSE(f.doc->IsModified());
    CNetworkWnd* second = f.engine->GetNetworkAt(1);
    // c of the first network dragged onto x of the second.
    f.Select(L"c");
    CGraphBlock* x = nullptr;
    for (CGraphBlock* block : *f.engine->GetBlockList(second))
        if (block->GetText() == L"x")
            x = block;
    ASSERT_NE(x, nullptr);
    const qe::CRect rect = x->GetRectInNetwork();
    ASSERT_TRUE(f.view->HitTestDropTarget(second, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
    ASSERT_TRUE(f.view->DropSelection(second, false));
    // The copy is in, the original stays (its delete was refused): a change, both networks laid out again.
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c) => L:q]");
    EXPECT_EQ(Text(Dump(f.doc->GetCode()->GetNetworks()[1])), "[S(C:x C:c) => L:y]");
    EXPECT_TRUE(f.doc->IsModified());
    int shownInSecond = 0;
    for (CGraphBlock* block : *f.engine->GetBlockList(second))
        shownInSecond += block->GetType() == FBDOBJ_CONTACT ? 1 : 0;
    EXPECT_EQ(shownInSecond, 2) << "the second network's graphics show the copy";
    ASSERT_NE(f.Named(L"c"), nullptr);
    EXPECT_FALSE(f.Named(L"c")->IsSelected());
}

TEST(LD2View, FunctionBlockTypesAndInterfacesWithMethodsAskTheMethodList)
{
    LD2ViewFixture f;
    Dialogs d;
    CPlcFunctionBlock motor(L"Motor", TYSRC_ST);
    ASSERT_TRUE(motor.AddVariable(new CPlcVar(L"enable", L"BOOL"), PLCVARLIST_INPUT));
    ASSERT_TRUE(motor.AddVariable(new CPlcVar(L"on", L"BOOL"), PLCVARLIST_OUTPUT));
    auto* start = new CPlcMethod(L"Start");
    ASSERT_TRUE(start->AddVariable(new CPlcVar(L"go", L"BOOL"), PLCVARLIST_INPUT));
    ASSERT_TRUE(start->AddVariable(new CPlcVar(L"running", L"BOOL"), PLCVARLIST_OUTPUT));
    ASSERT_TRUE(motor.AddMethod(start));
    CLD2View::s_instanceHook = [](const std::wstring&, std::wstring& name) {
        name = L"m1";
        return true;
    };
    CNetworkWnd* network = f.engine->GetNetworkAt(0);
    auto boxes = [&](int type) {
        std::vector<const CPlcLD2ExeObject*> found;
        for (CGraphBlock* block : *f.engine->GetBlockList(network))
            if (block->GetType() == type)
                found.push_back(dynamic_cast<const CPlcLD2ExeObject*>(LD2ModelOf(block)));
        return found;
    };
    // The list offers the type itself and the instance's name; Start chosen: a method box called on m1.
    f.Select(L"c");
    d.fake.method = start;
    ASSERT_TRUE(f.view->InsertProjectObject(network, &motor));
    EXPECT_EQ(d.fake.methodCalls, 1);
    EXPECT_TRUE(d.fake.offeredType);
    EXPECT_EQ(d.fake.instanceSeen, L"m1");
    auto methods = boxes(FBDOBJ_METHOD);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->GetTypeName(), L"Start");
    EXPECT_EQ(methods[0]->GetInstanceName(), L"m1");
    // Cancel in the list: nothing inserted.
    const std::string before = f.Rung();
    d.fake.methodOk = false;
    f.Select(L"a");
    EXPECT_FALSE(f.view->InsertProjectObject(network, &motor));
    EXPECT_EQ(f.Rung(), before);
    // The type itself: a function block box.
    d.fake.methodOk = true;
    d.fake.method = nullptr;
    CLD2View::s_instanceHook = [](const std::wstring&, std::wstring& name) {
        name = L"m2";
        return true;
    };
    f.Select(L"a");
    ASSERT_TRUE(f.view->InsertProjectObject(network, &motor));
    ASSERT_EQ(boxes(FBDOBJ_FUNCTIONBLOCK).size(), 1u);
    EXPECT_EQ(boxes(FBDOBJ_FUNCTIONBLOCK)[0]->GetInstanceName(), L"m2");
    // An interface variable: its method called on the variable; the type itself is not offered.
    CPlcInterface running(L"IRun");
    auto* run = new CPlcMethodPrototype(L"Run");
    ASSERT_TRUE(run->AddInput(new CPlcVar(L"on", L"BOOL")));
    run->SetReturnType(L"BOOL");
    ASSERT_TRUE(running.AddPrototype(run));
    CPlcVar runner(L"runner");
    runner.SetBaseObject(&running);
    d.fake.method = run;
    f.Select(L"b");
    ASSERT_TRUE(f.view->InsertProjectObject(network, &runner));
    EXPECT_FALSE(d.fake.offeredType);
    EXPECT_EQ(d.fake.instanceSeen, L"runner");
    methods = boxes(FBDOBJ_METHOD);
    ASSERT_EQ(methods.size(), 2u);
    const CPlcLD2ExeObject* called = methods[0]->GetTypeName() == L"Run" ? methods[0] : methods[1];
    EXPECT_EQ(called->GetTypeName(), L"Run");
    EXPECT_EQ(called->GetInstanceName(), L"runner");
    ASSERT_EQ(called->GetInputPins().size(), 1u);
    EXPECT_EQ(called->GetInputPins()[0]->GetPinName(), L"on");
    ASSERT_EQ(called->GetOutputPins().size(), 1u);
    EXPECT_TRUE(called->GetOutputPins()[0]->HasOutputLine());
}

TEST(LD2View, ADoubleClickedBlockTakesItsPropertiesIntoTheModel)
{
    LD2ViewFixture f;
    Dialogs d;
    CPlcFunctionBlock timer(L"Pulse", TYSRC_ST);
    ASSERT_TRUE(timer.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT));
    ASSERT_TRUE(timer.AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT));
    CLD2View::s_instanceHook = [](const std::wstring&, std::wstring& name) {
        name = L"p1";
        return true;
    };
    CNetworkWnd* network = f.engine->GetNetworkAt(0);
    f.Select(L"c");
    ASSERT_TRUE(f.view->InsertProjectObject(network, &timer));
    auto pulse = [&]() -> CGraphBlock* {
        for (CGraphBlock* block : *f.engine->GetBlockList(network))
            if (block->GetType() == FBDOBJ_FUNCTIONBLOCK)
                return block;
        return nullptr;
    };
    ASSERT_NE(pulse(), nullptr);
    auto* model = dynamic_cast<CPlcLD2ExeObject*>(LD2ModelOf(pulse()));
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->HasEnablePins());
    // Cancel: nothing; OK with a new name and EN/ENO: into the model, laid out again, still selected.
    f.view->EditObject(pulse(), {0, 0});
    EXPECT_EQ(model->GetInstanceName(), L"p1");
    d.fake.properties = [](CGraphBlock* block) {
        block->SetSecondText(L"pulse2");
        block->ShowEnEno(true);
    };
    f.view->EditObject(pulse(), {0, 0});
    EXPECT_EQ(model->GetInstanceName(), L"pulse2");
    EXPECT_TRUE(model->HasEnablePins());
    ASSERT_EQ(f.engine->GetSelectionCount(), 1);
    EXPECT_EQ(LD2ModelOf(f.engine->GetSelected(0)), model);
    EXPECT_EQ(pulse()->GetDisplayText(), L"pulse2");
    // The block menu's Properties (the command of the selected block) opens the same dialog.
    d.fake.properties = [](CGraphBlock* block) { block->SetSecondText(L"pulse3"); };
    f.Run(graphmsg::kCmdObjectProperties);
    EXPECT_EQ(model->GetInstanceName(), L"pulse3");
}

TEST(LD2View, WatchModePathsHoveredJunctionsAndTheScrollExtent)
{
    LD2ViewFixture f;
    std::vector<std::wstring> paths;
    CLD2View::s_pinPathHook = [&](const std::wstring& path) { paths.push_back(path); };
    f.view->SendPinPath(f.Named(L"a"), nullptr);
    f.view->SendPinPath(f.Named(L"q", FBDOBJ_COIL), nullptr);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"a", L"q"}));
    // A parallel branch on a: its junctions carry the group.
    f.Select(L"a");
    f.Run(ld2view::kParallelAfter);
    ASSERT_EQ(f.Rung(), "[S(P(C:a|C:?) C:b C:c) => L:q]");
    CNetworkWnd* network = f.engine->GetNetworkAt(0);
    const qe::CSize cell = f.engine->GetGridCellSize();
    CCrossConnection* left = nullptr;
    CCrossConnection* right = nullptr;
    for (int i = 0; i < f.engine->GetCrossConnectionCount(network); ++i) {
        CCrossConnection* junction = f.engine->GetCrossConnection(network, i);
        if (!LD2ModelOf(junction))
            continue;
        if (!left || junction->GetGridPos().x < left->GetGridPos().x)
            left = junction;
        if (!right || junction->GetGridPos().x > right->GetGridPos().x)
            right = junction;
    }
    ASSERT_TRUE(left && right && left != right);
    auto over = [&](CCrossConnection* junction) {
        return qe::CPoint{junction->GetGridPos().x * cell.cx + 2, junction->GetGridPos().y * cell.cy - 2};
    };
    // Hovering a junction highlights it and keeps the selection; moving off keeps the highlight.
    f.Select(L"b");
    f.view->OnGridMouseMove(network, nullptr, over(right));
    EXPECT_EQ(f.view->GetHighlightedJunction(), right);
    EXPECT_EQ(f.engine->GetSelectionCount(), 1);
    f.view->OnGridMouseMove(network, nullptr, {cell.cx * 40, cell.cy / 3});
    EXPECT_EQ(f.view->GetHighlightedJunction(), right);
    // With nothing selected the hovered junction is the insertion point: at the group's left end "before".
    f.view->OnGridMouseMove(network, nullptr, over(left));
    EXPECT_EQ(f.view->GetHighlightedJunction(), left);
    EXPECT_FALSE(right->IsSelected());
    f.engine->ClearSelection();
    EXPECT_FALSE(f.Enabled(ld2view::kSeriesAfter));
    ASSERT_TRUE(f.Enabled(ld2view::kSeriesBefore));
    f.Run(ld2view::kSeriesBefore);
    EXPECT_EQ(f.Rung(), "[S(C:? P(C:a|C:?) C:b C:c) => L:q]");
    // The scroll extent: as wide as the widest network window, the heights and 10 pixels high.
    int widest = 0, height = 0;
    for (CNetworkWnd* each : f.engine->GetNetworkList()) {
        widest = std::max(widest, static_cast<CScreenNetwork*>(each)->GetPixelSize().cx);
        height += static_cast<CScreenNetwork*>(each)->GetPixelSize().cy;
    }
    EXPECT_EQ(f.view->GetCanvas()->GetExtent(), wxSize(widest, height + 10));
}

// The block and variable menus carry the frame's watch, debug window, refactoring and go-to-symbol commands and
// the graphic views' open-source and PLC-object-properties commands, in their order, enabled as the frame's
// update handlers say; "Add to watch" reaches the frame's F8 with the selection's name.
TEST(LD2View, BlockAndVariableMenusHandTheirSymbolCommandsToTheFrame)
{
    // The program's command ids lie above wx's own range; everything else wx checks is reported.
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            if (!cond.Contains("itemid < 0x7fff"))
                ADD_FAILURE() << "wx check failed: " << file << "(" << line << ") " << func << ": " << cond << " "
                              << msg;
        });
    struct Restore {
        wxAssertHandler_t handler;
        ~Restore() { wxSetAssertHandler(handler); }
    } restore{previous};
    LD2ViewFixture f;
    Dialogs d;
    CPlcFunctionBlock timer(L"Pulse", TYSRC_ST);
    ASSERT_TRUE(timer.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT));
    ASSERT_TRUE(timer.AddVariable(new CPlcVar(L"PT", L"TIME"), PLCVARLIST_INPUT));
    ASSERT_TRUE(timer.AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT));
    CLD2View::s_instanceHook = [](const std::wstring&, std::wstring& name) {
        name = L"p1";
        return true;
    };
    CNetworkWnd* network = f.engine->GetNetworkAt(0);
    f.Select(L"c");
    ASSERT_TRUE(f.view->InsertProjectObject(network, &timer));
    auto first = [&](int type) -> CGraphBlock* {
        for (CGraphBlock* block : *f.engine->GetBlockList(network))
            if (block->GetType() == type)
                return block;
        return nullptr;
    };
    CGraphBlock* pulse = first(FBDOBJ_FUNCTIONBLOCK);
    ASSERT_NE(pulse, nullptr);
    CLD2GraphPin* pt = nullptr;
    for (int i = 0; i < pulse->GetPinCount(); ++i)
        if (pulse->GetPin(i)->GetName() == L"PT")
            pt = dynamic_cast<CLD2GraphPin*>(pulse->GetPin(i));
    ASSERT_NE(pt, nullptr);
    ASSERT_TRUE(f.doc->InsertVariable(network, pt->GetModelPin(), L"t1"));
    // The network's objects were made anew.
    pulse = first(FBDOBJ_FUNCTIONBLOCK);
    ASSERT_NE(pulse, nullptr);

    // The frame: its F8 and F10 ask the focused editor for the selected name and its POU as the main frame
    // does; go to symbol it disables at first and then asks the focused canvas for the symbol, refactoring it does
    // not answer at first.
    wxTheApp->SetTopWindow(f.frame);
    bool connected = true;
    std::vector<std::pair<int, std::wstring>> reached;
    auto ask = [&](unsigned message) {
        std::wstring text;
        auto* canvas = dynamic_cast<IFrameMessageWindow*>(f.view->GetCanvas());
        if (canvas)
            canvas->OnFrameMessage(message, 0, reinterpret_cast<std::intptr_t>(&text));
        return text;
    };
    for (int id : {32959, 32975}) {
        f.frame->Bind(wxEVT_MENU, [&, id](wxCommandEvent&) {
            reached.push_back({id, ask(0x8005) + L"@" + ask(graphmsg::WM_APP_GETSELCONTEXT)});
        }, id);
        f.frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) { e.Enable(connected); }, id);
    }
    bool goToEnabled = false;
    f.frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) { e.Enable(goToEnabled); }, 33374);
    auto symbolAtCanvas = [&]() {
        std::wstring name, expression;
        CPlcObject* scope = nullptr;
        auto* canvas = dynamic_cast<ISymbolAtFocus*>(f.view->GetCanvas());
        if (!canvas || !canvas->GetSymbolAtCaret(name, scope, expression))
            return std::wstring(L"-");
        return name + L"@" + (scope ? scope->GetName() : std::wstring(L"project"));
    };
    f.frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { reached.push_back({33374, symbolAtCanvas()}); }, 33374);

    struct Item {
        int id;
        std::string label;
        bool enabled;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> shown;
    int choose = wxID_NONE;
    CGraphView::s_popupHook = [&](wxMenu& menu) {
        shown.clear();
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.push_back(item->IsSeparator() ? Item{0, "", false}
                                                : Item{item->GetId(), item->GetItemLabel().ToStdString(),
                                                       item->IsEnabled()});
        return choose;
    };
    choose = 33384;
    f.view->OnObjectContextMenu(pulse, {0, 0});
    ASSERT_EQ(shown.size(), 22u);
    // The items before ours are the block menu's editing commands (cut ... set output line and a separator).
    EXPECT_EQ(shown[10].id, 33077);
    EXPECT_EQ(shown[11].id, 0);
    EXPECT_EQ((std::vector<Item>(shown.begin() + 12, shown.end())),
              (std::vector<Item>{{33384, "Add to watch\tF8", true},
                                 {33379, "Add to debug window\tF10", true},
                                 {0, "", false},
                                 {33119, "Refactoring", false},
                                 {0, "", false},
                                 {33374, "Go to symbol\tShift+F12", false},
                                 {0, "", false},
                                 {32820, "&Open object source", true},
                                 {33060, "View PLC Object &properties", true},
                                 {int(graphmsg::kCmdObjectProperties), "&Properties", true}}));
    EXPECT_EQ(reached, (std::vector<std::pair<int, std::wstring>>{{32959, L"p1@Main"}}));

    CGraphBlock* variable = first(FBDOBJ_VARIABLE);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->GetText(), L"t1");
    reached.clear();
    choose = 33379;
    f.view->OnObjectContextMenu(variable, {0, 0});
    EXPECT_EQ(shown, (std::vector<Item>{{33384, "Add to watch\tF8", true},
                                        {33379, "Add to debug window\tF10", true},
                                        {0, "", false},
                                        {33119, "Refactoring", false},
                                        {0, "", false},
                                        {33374, "Go to symbol\tShift+F12", false}}));
    EXPECT_EQ(reached, (std::vector<std::pair<int, std::wstring>>{{32975, L"t1@Main"}}));
    // Without a connection the frame disables watch and debug window, and the view's items follow it.
    connected = false;
    choose = wxID_NONE;
    f.view->OnObjectContextMenu(variable, {0, 0});
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_FALSE(shown[0].enabled);
    EXPECT_FALSE(shown[1].enabled);
    // The canvas names the selected variable in the POU for the frame's go to symbol and refactoring, which
    // follow the frame's enabling while it names one.
    EXPECT_EQ(symbolAtCanvas(), L"t1@Main");
    f.frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, 33119);
    goToEnabled = true;
    reached.clear();
    choose = 33374;
    f.view->OnObjectContextMenu(variable, {0, 0});
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[3], (Item{33119, "Refactoring", true}));
    EXPECT_EQ(shown[5], (Item{33374, "Go to symbol\tShift+F12", true}));
    EXPECT_EQ(reached, (std::vector<std::pair<int, std::wstring>>{{33374, L"t1@Main"}}));
    // A call block by its instance.
    f.engine->ClearSelection();
    ASSERT_TRUE(f.engine->AddToSelection(first(FBDOBJ_FUNCTIONBLOCK)));
    EXPECT_EQ(symbolAtCanvas(), L"p1@Main");
    EXPECT_TRUE(f.Enabled(33374));
    // Nothing selected names nothing: the frame would take the project tree's object for refactoring, so both
    // stay off.
    f.engine->ClearSelection();
    EXPECT_EQ(symbolAtCanvas(), L"-");
    EXPECT_FALSE(f.Enabled(33119));
    EXPECT_FALSE(f.Enabled(33374));
    ASSERT_TRUE(f.engine->AddToSelection(variable));
    // Open source is for calls only.
    EXPECT_FALSE(f.Enabled(32820));
    EXPECT_TRUE(f.Enabled(33060));
}
