// The object dialogs under a display, opened from the graphic view as the user opens them (double click or
// Enter on a block, a header double click, the properties command), and block insertion through the view's
// operations. The dialogs answer through CFBDDialog::s_modalHook, which acts on them as a user would.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"
#include "Dravonix/languages/gui/FBDDialogs.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/languages/tests/LD2Fixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "Dravonix/tree/gui/ObjectChoosers.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace fbddlg;

namespace {
using DialogDoc = graphdoctest::PathsDoc<CFBDDoc>;

// The edited POU is a program in a document without variables data unless the test asks for others.
template <class Pou = CPlcProgram, class Doc = DialogDoc>
struct FixtureOf {
    // The document keeps plain pointers to paths and pou. As members they are destroyed after the
    // destructor body has run, so they are still there while the networks, frame and view are
    // taken down.
    CObjectDocPaths paths;
    Pou pou{L"Main", TYSRC_FBD};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "dialogs", wxDefaultPosition, wxSize(700, 500));
    Doc* doc = new Doc;
    CGraphView* view = new CGraphView;
    std::vector<std::wstring> messages;
    FixtureOf()
    {
        RegisterObjectDialogs();
        // The body reaches the document as the POU's source text, so it has to be set before
        // OnOpenDocument below. The blocks the tests look up, such as the constant T#5s or the
        // timer T1, come from this body.
        pou.SetSourceText(fbdtest::EveryKindBody(false)->Serialize(false, false));
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        // Messages are collected instead of shown, so a refusal does not stop the run and a test
        // can compare the exact texts. The lambda holds this, which is why the destructor must
        // clear the hook.
        CFBDDialog::s_messageHook = [this](const std::wstring& text, const std::wstring&) {
            messages.push_back(text);
        };
    }
    ~FixtureOf()
    {
        // The hooks are static and outlive the fixture, and their lambdas refer to this fixture
        // and to locals of the test. Left set, they would be called with dangling references by
        // the next test that opens a dialog.
        CFBDDialog::s_modalHook = nullptr;
        CFBDDialog::s_messageHook = nullptr;
        CDlgMethodsList::s_modalHook = nullptr;
        // The networks go while the document, view and frame all still exist; the frame and then
        // the view follow.
        doc->GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        // wxWidgets defers the deletion of a destroyed top-level window to idle time. Processing
        // idle here completes it before the view is deleted, and leaves no frame behind for the
        // next test.
        wxTheApp->ProcessIdle();
        delete view;
    }
    CGraphManager* Engine() const { return doc->GetEngine(); }
    // The index counts from 0. In the fixture's body network 0 holds the blocks most tests edit,
    // and network 1 is the one labelled "Done:".
    CNetworkWnd* Network(int i) const { return Engine()->GetNetworkAt(i); }
    // The first block of that type in network i.
    template <class T = CGraphBlock> T* Block(int i, int type, const std::wstring& text = {}) const
    {
        // An empty text matches any block of the type; otherwise the stored text must be equal,
        // case included. The search ends at the first match, so a block that is not a T gives null
        // even if a later one would fit.
        for (CGraphBlock* block : Engine()->GetBlockList(Network(i))->Items())
            if (block->GetType() == type && (text.empty() || block->GetText() == text))
                return dynamic_cast<T*>(block);
        return nullptr;
    }
    void Select(CGraphBlock* block)
    {
        // Clearing first leaves the block as the single selection, which Enter and the properties
        // command then act on. Its network is made active before the block is selected.
        Engine()->ClearSelection();
        doc->SetActiveNetwork(block->GetNetwork());
        view->SelectObject(block, true);
    }
    // The dialog the next RunModal shows: its template checked, the action run, the answer given.
    template <class D> void Answer(int templateId, int answer, std::function<void(D&)> act)
    {
        // Captured by value, so act, templateId and answer live on in the hook after Answer
        // returns. The hook stays until it is replaced or the fixture ends, so one Answer serves
        // several dialogs in a row; what act itself captured by reference must live that long too.
        CFBDDialog::s_modalHook = [=](CFBDDialog& dialog) {
            EXPECT_EQ(dialog.GetTemplateId(), templateId);
            // A dialog of another class fails the test but still gets the answer, so the run goes
            // on instead of waiting for a user.
            if (auto* typed = dynamic_cast<D*>(&dialog))
                act(*typed);
            else
                ADD_FAILURE() << "another dialog opened: " << dialog.GetTemplateId();
            return answer;
        };
    }
};
using Fixture = FixtureOf<>;
} // namespace

TEST(FBDDialogs, DoubleClickOnAConstantEditsItsValue)
{
    Fixture f;
    auto* constant = f.Block(0, FBDOBJ_CONST, L"T#5s");
    ASSERT_NE(constant, nullptr);
    bool opened = false;
    // The checks run inside EditObject, while the dialog is up. The opened flag proves that they
    // ran at all: without it a double click that opened nothing would skip them unnoticed.
    f.Answer<CFBDDlgConstValue>(337, wxID_OK, [&](CFBDDlgConstValue& d) {
        opened = true;
        // T#5s (upper case) opens as Boolean with False; the bool group is enabled.
        EXPECT_EQ(d.GetChosenType(), ConstType::Boolean);
        EXPECT_TRUE(d.IsBoolGroupEnabled());
        // Choosing a type rewrites the edit field with that type's prefix, here "2#", and switches
        // the bool group off.
        d.ChooseType(ConstType::Binary);
        EXPECT_EQ(d.ValueEdit()->GetValue(), "2#");
        EXPECT_FALSE(d.IsBoolGroupEnabled());
        // The text wins over the chosen type: with Binary still chosen, "16#FF" is accepted and
        // stored as typed.
        d.ValueEdit()->ChangeValue("16#FF");
    });
    // Checked before the edit, so that the modified flag seen afterwards can come from nothing but
    // the edit.
    EXPECT_FALSE(f.doc->IsModified());
    f.view->EditObject(constant, {});
    EXPECT_TRUE(opened);
    EXPECT_EQ(constant->GetText(), L"16#FF");
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(FBDDialogs, AnEmptyOrInvalidConstantIsRefusedAndChangesNothing)
{
    Fixture f;
    auto* constant = f.Block(0, FBDOBJ_CONST, L"100");
    ASSERT_NE(constant, nullptr);
    // Two ways to have no value: nothing at all, and a base prefix without digits after it.
    for (const wchar_t* text : {L"", L"16#"}) {
        f.messages.clear();
        f.Answer<CFBDDlgConstValue>(337, wxID_OK, [&](CFBDDlgConstValue& d) { d.ValueEdit()->ChangeValue(text); });
        f.view->EditObject(constant, {});
        // Exactly one message for each refused OK. The list is cleared on every pass, so a message
        // left from the first text cannot stand in for the second.
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0], L"Invalid constant value");
        EXPECT_EQ(constant->GetText(), L"100");
    }
    EXPECT_FALSE(f.doc->IsModified());
    // Boolean chosen with neither bool radio: TRUE and True.
    f.Answer<CFBDDlgConstValue>(337, wxID_OK, [&](CFBDDlgConstValue& d) {
        // The dialog derives the starting type from the text: the refused edits left "100", which
        // opens as Decimal.
        EXPECT_EQ(d.GetChosenType(), ConstType::Decimal);
        d.ChooseType(ConstType::Boolean);
        EXPECT_EQ(d.ValueEdit()->GetValue(), "TRUE");
    });
    // The same block takes a valid value after two refusals, so a refusal leaves nothing behind
    // that blocks the next edit.
    f.view->EditObject(constant, {});
    EXPECT_EQ(constant->GetText(), L"TRUE");
}

TEST(FBDDialogs, EnterOnAJumpOpensTheLabelList)
{
    Fixture f;
    auto* jump = f.Block<CGraphJmp>(0, FBDOBJ_JUMP);
    ASSERT_NE(jump, nullptr);
    // The key goes to the view and not to a block, so the jump must be the selection for Enter to
    // open its dialog.
    f.Select(jump);
    bool opened = false;
    f.Answer<CFBDDlgLabelList>(303, wxID_OK, [&](CFBDDlgLabelList& d) {
        opened = true;
        ASSERT_EQ(d.List()->GetCount(), 2u);
        EXPECT_EQ(d.List()->GetString(0), "Done");
        EXPECT_EQ(d.List()->GetString(1), "Start");
        // "Done" is the jump's label: its entry is chosen.
        EXPECT_EQ(d.List()->GetSelection(), 0);
        EXPECT_FALSE(d.NegateBox()->GetValue());
        // Choosing an entry copies it into the edit field, and the label is taken from there on
        // OK. This is why the later part of the test can type a label that is not in the list.
        d.SelectEntry(1);
        EXPECT_EQ(d.LabelEdit()->GetValue(), "Start");
        d.NegateBox()->SetValue(true);
    });
    EXPECT_TRUE(f.view->OnViewKey(WXK_RETURN, false, false));
    EXPECT_TRUE(opened);
    EXPECT_EQ(jump->GetText(), L"Start");
    // The negate box is kept in no field of the jump's text: it becomes the kind of the jump's
    // first pin.
    EXPECT_EQ(jump->GetPin(0)->GetKind(), PINKIND_NEGATED);
    EXPECT_TRUE(f.doc->IsModified());
    // A label that is no name is refused ("Invalid character") and the jump keeps its own.
    f.messages.clear();
    f.Answer<CFBDDlgLabelList>(303, wxID_OK, [](CFBDDlgLabelList& d) { d.LabelEdit()->ChangeValue("a b"); });
    // The jump is still selected from before, so a second Enter opens the same dialog again
    // without another Select.
    f.view->OnViewKey(WXK_RETURN, false, false);
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"Invalid character"}));
    EXPECT_EQ(jump->GetText(), L"Start");
}

TEST(FBDDialogs, HeaderDoubleClickEditsTheNetworkLabel)
{
    Fixture f;
    CNetworkWnd* second = f.Network(1);
    f.Answer<CFBDDlgNetLabel>(215, wxID_OK, [](CFBDDlgNetLabel& d) {
        // The dialog shows the label without its colon, and the network stores it with one: "Done"
        // is edited to "Finish" and read back as "Finish:".
        EXPECT_EQ(d.LabelEdit()->GetValue(), "Done");
        d.LabelEdit()->ChangeValue("Finish");
    });
    f.view->OnHeaderDblClick(second, {});
    EXPECT_EQ(second->GetLabel(), L"Finish:");
    EXPECT_TRUE(f.doc->IsModified());
    // An empty label is accepted and removes it; a bad one is refused.
    f.Answer<CFBDDlgNetLabel>(215, wxID_OK, [](CFBDDlgNetLabel& d) { d.LabelEdit()->ChangeValue(""); });
    f.view->OnHeaderDblClick(second, {});
    // Removing the label leaves an empty string and not a lone colon.
    EXPECT_EQ(second->GetLabel(), L"");
    f.Answer<CFBDDlgNetLabel>(215, wxID_OK, [](CFBDDlgNetLabel& d) { d.LabelEdit()->ChangeValue("9 x"); });
    f.view->OnHeaderDblClick(second, {});
    // The list was not cleared in this test, so a single entry also shows that the two accepted
    // edits before it raised no message.
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"Invalid name"}));
    EXPECT_EQ(second->GetLabel(), L"");
}

TEST(FBDDialogs, CommentAndExpressionAreStoredOnlyWhenChanged)
{
    Fixture f;
    auto* expression = f.Block(0, FBDOBJ_EXPRESSION);
    ASSERT_NE(expression, nullptr);
    // Unchanged: not modified.
    f.Answer<CDlgEditExpression>(1394, wxID_OK, [](CDlgEditExpression& d) {
        EXPECT_EQ(d.TextEdit()->GetValue(), "a + b");
    });
    // OK with the text untouched must not mark the document modified, or looking at an expression
    // would ask the user to save.
    f.view->EditObject(expression, {});
    EXPECT_FALSE(f.doc->IsModified());
    // Empty: refused with "Invalid expression value".
    f.Answer<CDlgEditExpression>(1394, wxID_OK, [](CDlgEditExpression& d) { d.TextEdit()->ChangeValue(""); });
    f.view->EditObject(expression, {});
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"Invalid expression value"}));
    EXPECT_EQ(expression->GetText(), L"a + b");
    f.Answer<CDlgEditExpression>(1394, wxID_OK, [](CDlgEditExpression& d) { d.TextEdit()->ChangeValue("a * b"); });
    f.view->EditObject(expression, {});
    EXPECT_EQ(expression->GetText(), L"a * b");
    EXPECT_TRUE(f.doc->IsModified());

    auto* comment = f.Block<CGraphComment>(0, FBDOBJ_COMMENT);
    ASSERT_NE(comment, nullptr);
    f.Answer<CFBDDlgEditComment>(335, wxID_OK, [](CFBDDlgEditComment& d) {
        // The edit field gets its line ends as CR LF, while GetTextLF gives the block's text with
        // LF alone. Compare each side in its own form.
        EXPECT_EQ(d.TextEdit()->GetValue(), "starts the timer\r\nand limits the sum");
        d.TextEdit()->ChangeValue("one line");
    });
    f.view->EditObject(comment, {});
    EXPECT_EQ(comment->GetTextLF(), L"one line");
    // Cancel never changes a block.
    f.Answer<CFBDDlgEditComment>(335, wxID_CANCEL, [](CFBDDlgEditComment& d) { d.TextEdit()->ChangeValue("x"); });
    // The field was changed to "x" before Cancel, so the check that follows shows that the typed
    // text is dropped and not written to the block as it is entered.
    f.view->EditObject(comment, {});
    EXPECT_EQ(comment->GetTextLF(), L"one line");
}

TEST(FBDDialogs, PropertiesCommandOnAFunctionBlockTogglesEnEnoRows)
{
    Fixture f;
    auto* timer = f.Block(0, FBDOBJ_FUNCTIONBLOCK);
    ASSERT_NE(timer, nullptr);
    f.Select(timer);
    // Taken before the dialog opens, so the row counts inside it are measured against the block as
    // it was: one row for each pin, then two more once EN and ENO are shown.
    const int pins = timer->GetPinCount();
    bool opened = false;
    f.Answer<CFBDDlgProp>(220, wxID_OK, [&](CFBDDlgProp& d) {
        opened = true;
        EXPECT_EQ(d.InstanceEdit()->GetValue(), "T1");
        EXPECT_EQ(d.GetRowCount(), pins);
        d.SetEnEno(true);
        EXPECT_EQ(d.GetRowCount(), pins + 2);
        std::wstring text;
        // The grid is read by row and column: column 1 is the negation, 2 the pin name, 3 its data
        // type and 4 its description. EN and ENO take rows 0 and 1, ahead of the block's own pins.
        d.GetElemS(0, 2, text);
        EXPECT_EQ(text, L"EN");
        d.GetElemS(1, 4, text);
        EXPECT_EQ(text, L"Enable output");
        int neg = -1;
        // The negation cell of EN reads 2, neither the 0 of a plain pin nor the 1 of a negated
        // one, and AllowEdit returns 0 for it: the enable pins cannot be negated here.
        d.GetElemI(0, 1, neg);
        EXPECT_EQ(neg, 2);
        EXPECT_EQ(d.AllowEdit(0, 1), 0);
        d.InstanceEdit()->ChangeValue("T2");
    });
    // Command 32804 as the frame passes it to the view.
    wxCommandEvent command(wxEVT_MENU, 32804);
    f.view->ProcessEvent(command);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(timer->IsEnEnoShown());
    EXPECT_EQ(timer->GetDisplayText(), L"T2");
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(FBDDialogs, PinGridKeepsNegationWhenEnEnoGoes)
{
    Fixture f;
    auto* timer = f.Block(0, FBDOBJ_FUNCTIONBLOCK);
    ASSERT_NE(timer, nullptr);
    // The type is built by hand and passed to the dialog, which takes the pins' data types from
    // it; the BOOL type of IN is what the grid shows below.
    CPlcFunctionBlock ton(L"TON", TYSRC_ST);
    ton.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT);
    ton.AddVariable(new CPlcVar(L"PT", L"TIME"), PLCVARLIST_INPUT);
    ton.AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT);
    ton.AddVariable(new CPlcVar(L"ET", L"TIME"), PLCVARLIST_OUTPUT);
    // Built directly and not run modally, so no hook is involved: the test plays the grid with
    // SetElemI and the OK button with TryOk.
    CFBDDlgProp dialog(f.frame, timer, nullptr, f.doc, false, &ton);
    int in = -1;
    // The row of IN is looked up by name, so the test does not depend on the order in which the
    // pins are listed.
    for (int row = 0; row < dialog.GetRowCount(); ++row) {
        std::wstring name;
        dialog.GetElemS(row, 2, name);
        if (name == L"IN")
            in = row;
    }
    ASSERT_GE(in, 0);
    EXPECT_TRUE(dialog.IsRowNegatable(in));
    std::wstring type;
    dialog.GetElemS(in, 3, type);
    EXPECT_EQ(type, L"BOOL");
    EXPECT_EQ(dialog.AllowEdit(in, 1), 1);
    EXPECT_EQ(dialog.SetElemI(in, 1, 1, 0), 1);
    dialog.SetEnEno(true);
    // The two enable rows go in at the top and push the pins down by two: with IN in row 0, its
    // negation must be found in row 2, and in row 0 again once they are gone. A negation kept by
    // row number would end up on another pin.
    EXPECT_TRUE(dialog.IsRowNegated(in + 2));
    dialog.SetEnEno(false);
    EXPECT_TRUE(dialog.IsRowNegated(in));
    // Until here the negation lived in the dialog; TryOk is what writes it to the pin.
    EXPECT_TRUE(dialog.TryOk());
    EXPECT_EQ(timer->PinByName(L"IN")->GetKind(), PINKIND_NEGATED);
    // An empty instance name: "Instance name not defined", the block keeps its name.
    CFBDDlgProp empty(f.frame, timer, nullptr, f.doc, false, &ton);
    empty.InstanceEdit()->ChangeValue("");
    EXPECT_FALSE(empty.TryOk());
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"Instance name not defined"}));
    EXPECT_EQ(timer->GetDisplayText(), L"T1");
}

TEST(FBDDialogs, AVariableNameWithMembersOffersAutomaticDeclarationOfItsBase)
{
    Fixture f;
    auto* variable = f.Block<CGraphVar>(0, FBDOBJ_VARIABLE, L"start");
    ASSERT_NE(variable, nullptr);
    CFBDDlgVarName dialog(f.frame, &f.pou, nullptr, true, variable);
    std::wstring asked;
    // The three hooks stand in for the project: automatic declaration is on, no variable is
    // visible, and the name to declare is recorded. With a visible variable there would be nothing
    // to declare.
    dialog.UseAutoDecl = [] { return true; };
    dialog.IsVisibleVariable = [](const std::wstring&) { return false; };
    dialog.DeclareAutomatically = [&](const std::wstring& name) {
        asked = name;
        return name;
    };
    EXPECT_TRUE(dialog.IsInput());
    dialog.NameEdit()->ChangeValue("A.B[1]");
    dialog.SetInput(false);
    EXPECT_TRUE(dialog.TryOk());
    // The member and index part is cut off for the declaration, since a variable can be declared
    // as A but not as A.B[1]. The block keeps the full reference.
    EXPECT_EQ(asked, L"A");
    EXPECT_EQ(variable->GetText(), L"A.B[1]");
    // SetInput(false) on the dialog turns the block, which began as an input, into one that is
    // written.
    EXPECT_FALSE(variable->IsRead());
    // A bad reference is refused with "Invalid name".
    dialog.NameEdit()->ChangeValue("A..B");
    EXPECT_FALSE(dialog.TryOk());
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"Invalid name"}));
}

TEST(FBDDialogs, PositionedDialogsAreKeptOnTheScreen)
{
    Fixture f;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // Asked for 5 pixels left of the right edge, the dialog would hang off the screen. The checks
    // want its right edge inside and its left edge moved further left than asked.
    CFBDDlgInstanceName dialog(L"", L"TON", f.doc, f.frame, screen.GetRight() - 5, 10);
    const wxRect at = dialog.GetRect();
    EXPECT_LE(at.GetRight(), screen.GetRight());
    EXPECT_LT(at.x, screen.GetRight() - 5);
    // The same for the bottom edge, with the position 2 pixels above it. The second argument, 0,
    // is the preset that GetInput returns.
    CFBDDlgVarType kind(nullptr, 0, 10, screen.GetBottom() - 2);
    EXPECT_LE(kind.GetRect().GetBottom(), screen.GetBottom());
    EXPECT_EQ(kind.GetInput(), 0);
    // A name that is a local of the same type is accepted, of another type refused.
    dialog.IsLocalOfOtherType = [](const std::wstring& name, const std::wstring&) { return name == L"busy"; };
    // The hook reports a clash for "busy" alone, so T9 passes and "busy" is refused by the same
    // dialog.
    dialog.NameEdit()->ChangeValue("T9");
    EXPECT_TRUE(dialog.TryOk());
    dialog.NameEdit()->ChangeValue("busy");
    EXPECT_FALSE(dialog.TryOk());
    EXPECT_EQ(f.messages.back(), L"New instance name is already in use.\n\nPlease enter another name.");
}

// ---- insertion

TEST(FBDDialogs, VariablesInsertAsAskedOrAsTheDropSays)
{
    Fixture f;
    CNetworkWnd* network = f.Network(1);
    f.doc->SetActiveNetwork(network);
    CPlcVar variable(L"total", L"DINT");
    // Kind given (a drop with Shift: input, with Ctrl: output): no question.
    auto* input = dynamic_cast<CGraphVar*>(f.view->InsertPlcObject(20, 2, &variable, 1));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsRead());
    auto* output = dynamic_cast<CGraphVar*>(f.view->InsertPlcObject(30, 2, &variable, 0));
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->IsRead());
    // No kind: "Var type" asks, preset with the last answer (first Input), and remembers the answer.
    f.Answer<CFBDDlgVarType>(150, wxID_OK, [](CFBDDlgVarType& d) {
        EXPECT_EQ(d.GetInput(), 1);
        d.SetInput(0);
    });
    auto* asked = dynamic_cast<CGraphVar*>(f.view->InsertPlcObject(20, 5, &variable, -1));
    ASSERT_NE(asked, nullptr);
    EXPECT_FALSE(asked->IsRead());
    f.Answer<CFBDDlgVarType>(150, wxID_CANCEL, [](CFBDDlgVarType& d) { EXPECT_EQ(d.GetInput(), 0); });
    // Cancel inserts nothing and gives null, and the remembered kind stays at the 0 of the answer
    // before it.
    EXPECT_EQ(f.view->InsertPlcObject(20, 7, &variable, -1), nullptr);
    EXPECT_EQ(f.view->InsertState().lastVariableKind, 0);
}

// In a function block's body, a variable block for a variable the block does not declare (a global dropped on
// it) declares it, as external; a declared name and the placeholder "?" add nothing, nor does a program's body.
// The variables data the IDE's main frame gives every POU document.
struct VarsDialogDoc : DialogDoc {
    // Null until a test fills it, so a test must set vars before it inserts; the document owns the
    // data from then on.
    std::unique_ptr<CPLCVarsDocument> vars;
    CPLCVarsDocument* GetVarsData() const override { return vars.get(); }
};

TEST(FBDDialogs, AVariableTheFunctionBlockLacksIsDeclared)
{
    CPlcVar global(L"beltSpeed", L"INT");
    global.SetGroupName(L"Belt");
    global.SetClass(VARCLASS_GLOBAL);
    CPlcVar placeholder(L"?");
    {
        // The inner scope ends this fixture before the program's one is built. Its destructor
        // clears the static hooks, and run later it would take away those of the second fixture.
        FixtureOf<CPlcFunctionBlock, VarsDialogDoc> f;
        f.doc->vars = std::make_unique<CPLCVarsDocument>(nullptr, nullptr);
        ASSERT_TRUE(f.doc->vars->LoadFromPOU(&f.pou, true));
        f.doc->SetActiveNetwork(f.Network(1));
        CPLCVarsDocument* vars = f.doc->GetVarsData();
        ASSERT_FALSE(vars->SymbolExists(L"beltSpeed"));
        ASSERT_NE(f.view->InsertPlcObject(20, 2, &global, 1), nullptr);
        ASSERT_TRUE(vars->SymbolExists(L"beltSpeed"));
        // Counted after the first insertion, with beltSpeed already in. Inserting it again, now as
        // an output, and then the placeholder must both leave this count as it is.
        const int rows = vars->GetRowCount();
        ASSERT_NE(f.view->InsertPlcObject(20, 5, &global, 0), nullptr);
        EXPECT_EQ(vars->GetRowCount(), rows) << "declared once";
        ASSERT_NE(f.view->InsertPlcObject(20, 8, &placeholder, 1), nullptr);
        EXPECT_EQ(vars->GetRowCount(), rows);
        EXPECT_FALSE(vars->SymbolExists(L"?"));
    }
    FixtureOf<CPlcProgram, VarsDialogDoc> f;
    f.doc->vars = std::make_unique<CPLCVarsDocument>(nullptr, nullptr);
    ASSERT_TRUE(f.doc->vars->LoadFromPOU(&f.pou, true));
    f.doc->SetActiveNetwork(f.Network(1));
    ASSERT_NE(f.view->InsertPlcObject(20, 2, &global, 1), nullptr);
    // The same insertion as above, with a program as the edited POU: the block is made, but no
    // declaration is added.
    EXPECT_FALSE(f.doc->vars->SymbolExists(L"beltSpeed")) << "a program uses the global as it is";
}

TEST(FBDDialogs, FunctionBlockInstancesAreNamedOncePerNetwork)
{
    Fixture f;
    CPlcFunctionBlock ton(L"TON", TYSRC_ST);
    ton.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT);
    ton.AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT);
    f.doc->SetActiveNetwork(f.Network(1));
    // This answer stays in place for the next three insertions, so each of them offers the name T5
    // and the outcome depends on the network alone.
    f.Answer<CFBDDlgInstanceName>(152, wxID_OK, [](CFBDDlgInstanceName& d) { d.NameEdit()->ChangeValue("T5"); });
    CGraphBlock* first = f.view->InsertPlcObject(20, 2, &ton, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), FBDOBJ_FUNCTIONBLOCK);
    EXPECT_EQ(first->GetDisplayText(), L"T5");
    // The same name again in this network: 1871; in the first network it is accepted.
    EXPECT_EQ(f.view->InsertPlcObject(20, 8, &ton, 0), nullptr);
    EXPECT_EQ(f.messages, (std::vector<std::wstring>{L"An instance of the object already exist on this network"}));
    f.doc->SetActiveNetwork(f.Network(0));
    // T5 exists in network 1 and is accepted here in network 0, as the check looks at one network
    // at a time.
    EXPECT_NE(f.view->InsertPlcObject(45, 20, &ton, -1), nullptr);
    // Cancelled: nothing.
    f.Answer<CFBDDlgInstanceName>(152, wxID_CANCEL, [](CFBDDlgInstanceName&) {});
    EXPECT_EQ(f.view->InsertPlcObject(45, 2, &ton, -1), nullptr);
}

TEST(FBDDialogs, AFunctionBlockInsertedIntoItsOwnMethodIsThis)
{
    // Declared before the fixture, so the block and its method outlive the document that is
    // pointed at the method below.
    CPlcFunctionBlock block(L"Motor", TYSRC_ST);
    auto* method = new CPlcMethod(L"Start", TYSRC_FBD);
    ASSERT_TRUE(block.AddMethod(method));
    Fixture f;
    // The edited POU is the method: the view asks no instance name, and the method list offers THIS.
    f.doc->SetPLCObject(method);
    f.doc->SetActiveNetwork(f.Network(1));
    bool listed = false;
    CDlgMethodsList::s_modalHook = [&](CDlgMethodsList& d) {
        listed = true;
        EXPECT_EQ(d.List()->GetString(0), "THIS");
        d.List()->SetSelection(0);
        return wxID_OK;
    };
    // Any other dialog, the one for the instance name included, fails the test; the method list
    // has its own hook and does not come through here.
    CFBDDialog::s_modalHook = [](CFBDDialog& d) {
        ADD_FAILURE() << "dialog " << d.GetTemplateId() << " opened";
        return wxID_CANCEL;
    };
    CGraphBlock* self = f.view->InsertPlcObject(20, 2, &block, -1);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(listed);
    EXPECT_EQ(self->GetDisplayText(), L"THIS");
    // The fixture's own POU is put back before the teardown.
    f.doc->SetPLCObject(&f.pou);
}

TEST(FBDDialogs, TheTemporaryConstantHasOneOwner)
{
    Fixture f;
    CGraphInsertState& state = f.view->InsertState();
    f.doc->SetActiveNetwork(f.Network(1));
    // Placed: a constant block, the temporary released once.
    state.SetOwnedPending(std::make_unique<CPlcVar>());
    CGraphBlock* block = f.view->InsertBlockAt(25, 4, true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetType(), FBDOBJ_CONST);
    EXPECT_EQ(state.ReleasedCount(), 1);
    EXPECT_EQ(state.GetPending(), nullptr);
    // A failed insertion (the document read-only) keeps it pending; the next start releases it exactly once.
    state.SetOwnedPending(std::make_unique<CPlcVar>());
    f.doc->SetReadOnly(true);
    EXPECT_EQ(f.view->InsertBlockAt(25, 6, true), nullptr);
    f.doc->SetReadOnly(false);
    // Still 1: the read-only document refused the block and the pending constant was kept for
    // another try.
    EXPECT_EQ(state.ReleasedCount(), 1);
    state.SetOwnedPending(std::make_unique<CPlcVar>());
    EXPECT_EQ(state.ReleasedCount(), 2);
    // A refused placement (no block results) releases it too, and nothing is left to release twice.
    CPlcVar named(L"x");
    // named is a local of the test, so the state must not delete it. Setting it does release the
    // owned constant still pending, which takes the count from 2 to 3.
    state.SetPending(&named);
    EXPECT_EQ(state.ReleasedCount(), 3);
    f.Answer<CFBDDlgVarType>(150, wxID_CANCEL, [](CFBDDlgVarType&) {});
    EXPECT_EQ(f.view->InsertBlockAt(25, 6, true), nullptr);
    EXPECT_EQ(state.GetPending(), nullptr);
    // The cancelled placement clears the pending pointer without adding to the count, because the
    // variable given up was not owned.
    EXPECT_EQ(state.ReleasedCount(), 3);
}

TEST(FBDDialogs, EveryDialogTranslatesItselfThroughTheDictionary)
{
    Fixture f;
    TempFolder folder;
    {
        // The stream lives in its own scope, so that the file is flushed and closed before
        // LoadLanguage reads it. The name carries the language code that is passed there, xx.
        std::ofstream dict(folder.path() / "lang-xx.dict");
        dict << "#language\tTest\n"
             << "Constant value\tKonstante\nEdit comment\tKommentar\nFunction block instance\tInstanz\n"
             << "Label list\tMarken\nNetwork label\tNetzwerkmarke\nFBD object properties\tEigenschaften\n"
             << "Variable property\tVariable\nVar type\tVariablenart\nExpression\tAusdruck\n"
             << "Negate\tNegieren\nExadecimal\tHexadezimal\n";
    }
    // The adapter and the dictionary must be in place before the dialogs are constructed, since
    // their titles and labels are checked right after construction.
    qe::InstallTranslateAdapter();
    CDictionaryMng dictionary(folder.path());
    ASSERT_TRUE(dictionary.LoadLanguage(L"xx"));
    CFBDDlgConstValue constant(f.frame, f.doc, f.Block<CGraphConst>(0, FBDOBJ_CONST, L"0"));
    EXPECT_EQ(constant.GetTitle(), "Konstante");
    // The lookup goes by the exact source text, so the key in the dictionary has to be spelled as
    // the dialog spells its label, "Exadecimal". Correcting one without the other would leave the
    // label untranslated.
    EXPECT_EQ(wxWindow::FindWindowById(518, &constant)->GetLabel(), "Hexadezimal");
    CFBDDlgEditComment comment(f.frame, f.Block<CGraphComment>(0, FBDOBJ_COMMENT));
    EXPECT_EQ(comment.GetTitle(), "Kommentar");
    CFBDDlgInstanceName instance(L"", L"TON", f.doc, f.frame);
    EXPECT_EQ(instance.GetTitle(), "Instanz");
    CFBDDlgLabelList labels(f.frame, f.Block<CGraphJmp>(0, FBDOBJ_JUMP), {L"Start"});
    EXPECT_EQ(labels.GetTitle(), "Marken");
    EXPECT_EQ(labels.NegateBox()->GetLabel(), "Negieren");
    CFBDDlgNetLabel net(nullptr);
    EXPECT_EQ(net.GetTitle(), "Netzwerkmarke");
    CFBDDlgProp prop(f.frame, f.Block(0, FBDOBJ_FUNCTIONBLOCK), nullptr, f.doc, false);
    EXPECT_EQ(prop.GetTitle(), "Eigenschaften");
    CFBDDlgVarName var(f.frame, &f.pou, nullptr, false, f.Block<CGraphVar>(0, FBDOBJ_VARIABLE));
    EXPECT_EQ(var.GetTitle(), "Variable");
    CFBDDlgVarType kind(nullptr, 1, 0, 0);
    EXPECT_EQ(kind.GetTitle(), "Variablenart");
    CDlgEditExpression expression(f.frame, f.doc, L"a");
    EXPECT_EQ(expression.GetTitle(), "Ausdruck");
    // Unloaded at the end, since other tests compare the English texts.
    dictionary.Unload();
}

TEST(FBDDialogs, DroppedObjectsBecomeBlocksAtTheDropPoint)
{
    Fixture f;
    CNetworkWnd* network = f.Network(1);
    CPlcVar variable(L"total", L"DINT");
    // Counted before the drop, so that exactly one new block can be shown whatever the fixture's
    // body holds.
    const int blocks = static_cast<int>(f.Engine()->GetBlockList(network)->Items().size());
    // Shift: an input variable box at the grid point, without a question.
    CFBDDialog::s_modalHook = [](CFBDDialog& d) {
        ADD_FAILURE() << "dialog " << d.GetTemplateId() << " opened";
        return wxID_CANCEL;
    };
    ASSERT_TRUE(f.view->InsertDroppedObject(network, {24, 4}, &variable, 1));
    // A dropped object ends up as the single selection, and that is how the test gets hold of the
    // new block.
    auto* dropped = dynamic_cast<CGraphVar*>(f.view->GetSingleSelection());
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->IsRead());
    EXPECT_EQ(dropped->GetGridPos(), qe::CPoint(24, 4));
    EXPECT_EQ(static_cast<int>(f.Engine()->GetBlockList(network)->Items().size()), blocks + 1);
    EXPECT_TRUE(f.doc->IsModified());
    // A function block type dropped with Shift: the kind does not matter, the instance name is asked.
    CPlcFunctionBlock ton(L"TON", TYSRC_ST);
    ton.AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT);
    bool asked = false;
    f.Answer<CFBDDlgInstanceName>(152, wxID_OK, [&](CFBDDlgInstanceName& d) {
        asked = true;
        d.NameEdit()->ChangeValue("T7");
    });
    EXPECT_TRUE(f.view->InsertDroppedObject(network, {30, 2}, &ton, 1));
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.view->InsertState().GetPending(), nullptr);
    // The kind given by the drop applies to that one insertion. Back at -1, the next variable
    // placed by hand is asked for again and does not inherit the Shift of an earlier drop.
    EXPECT_EQ(f.view->InsertState().variableKind, -1);
}

TEST(FBDDialogs, AnLD2BoxKeepsItsEnEnoWhileItsEnablePinsCannotGo)
{
    // start -> TON T1 (EN, IN, PT) -> q in one rung; EN and IN free first, then each taken by a contact of its own.
    ld2test::Ld2Engine e;
    auto* network = new CPlcLD2Network;
    auto* rung = new CPlcLD2Assignment;
    network->AddAssignment(rung);
    auto* series = ld2test::Give(network, new CPlcLD2And);
    rung->SetInput(series);
    series->AddOperand(ld2test::Give(network, new CPlcLD2Contact(L"start")));
    auto* timer = ld2test::Give(network, new CPlcLD2FunctionBlock);
    timer->SetTypeName(L"TON");
    timer->SetInstanceName(L"T1");
    timer->AddInputPin(L"IN", true);
    timer->AddInputPin(L"PT", false)->Connect(new CPlcLD2Constant(L"T#5s"));
    // Q is the output line, which carries the rung on from the timer to the coil q.
    timer->AddPin(L"Q", LD2PinDirection::Output, true)->SetOutputLine(true);
    timer->AddEnablePins();
    series->AddOperand(timer);
    rung->AddOutput(ld2test::Give(network, new CPlcLD2Coil(L"q")));
    CNetworkWnd* window = e.Show(network);
    auto enEnoEnabled = [&] {
        // The block is looked up from its model at every call, so no block pointer is held across
        // the LayoutNetwork further down.
        CGraphBlock* block = e.engine.FindBlockOfModel(window, timer);
        EXPECT_NE(block, nullptr);
        if (!block)
            return false;
        EXPECT_EQ(block->GetModelLink(), static_cast<void*>(timer));
        EXPECT_TRUE(block->GetOwner() && block->GetOwner()->GetEditorKind() == GRAPHEDITOR_LD2);
        EXPECT_TRUE(block->IsEnEnoShown());
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ld2");
        // No type and no document are passed: whether the box can be used must follow from the
        // block and its model alone.
        CFBDDlgProp dialog(frame, block, nullptr, nullptr, false);
        const bool enabled = dialog.EnEnoBox()->IsEnabled();
        frame->Destroy();
        return enabled;
    };
    // The model's own answer is asserted first, so a failure tells whether the rung is built
    // wrongly or the dialog does not follow it.
    ASSERT_TRUE(timer->CanRemoveEnablePins());
    EXPECT_TRUE(enEnoEnabled());
    // A contact on EN and one on IN: the flow on EN has nowhere to go.
    timer->GetInputPins()[0]->Connect(ld2test::Give(network, new CPlcLD2Contact(L"en")));
    timer->GetInputPins()[1]->Connect(ld2test::Give(network, new CPlcLD2Contact(L"in")));
    // The connections were made in the model, so the network is laid out again before its block is
    // opened in a dialog.
    e.engine.LayoutNetwork(window);
    ASSERT_FALSE(timer->CanRemoveEnablePins());
    EXPECT_FALSE(enEnoEnabled());
}
