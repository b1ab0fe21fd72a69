// The SFC dialogs under Xvfb, translated through a dictionary fixture and driven by keys and clicks: a step
// renamed (a used name refused first), a transition switched to a variable condition by a click on its radio, a
// jump's target chosen in its list, a new code's type with the remembered language and Cancel. Each dialog's
// picture is checked for ink and kept in QE_SAVE_SHOTS when that names a folder.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Dravonix/languages/gui/SFCDialogs.h"
#include "Dravonix/languages/sfc/tests/SfcDocDouble.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeTest/GuiTest.h"
#include "QeTest/RunCommand.h"
#include "text/gui/CompletionList.h"

using namespace sfctest;

namespace {
// Pictures are written only on request; an ordinary run leaves no files behind.
void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Sends real input through the X server, so typed keys reach whatever control has the focus and
// not a control named here. Callers therefore call Focus first. Events are pumped while xdotool
// runs, so the dialog can react meanwhile.
void Keys(const std::string& keys)
{
    qetest::RunPumping("xdotool " + keys);
}

// Gives the control the keyboard and waits until it has it: keys sent before the dialog holds the X focus would
// go elsewhere.
void Focus(wxWindow* control)
{
    control->SetFocus();
    EXPECT_TRUE(qetest::PumpUntil([&] { return control->HasFocus(); })) << "the control never got the keyboard";
}

// Waits until the keys sent have ended the dialog: xdotool is gone once they are sent, but on a loaded machine
// the X server may hand them over later. A dialog still open after that is cancelled so that the test goes on.
// Answers whether the keys ended it.
bool EndedByKeys(wxDialog& dialog)
{
    const bool ended = qetest::PumpUntil([&] { return !dialog.IsModal(); });
    // The cancel is queued instead of done at once, so the caller's lambda finishes its checks
    // before the modal loop ends.
    if (!ended)
        dialog.CallAfter([&dialog] { dialog.EndModal(wxID_CANCEL); });
    return ended;
}

// Moves the real pointer to the middle of the window and clicks. A client area of 100 by 20 is hit
// at (50, 10), converted to screen coordinates because xdotool counts from the screen's corner.
void Click(wxWindow* window)
{
    const wxPoint at = window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
    Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// The dialog's picture has text and controls on it.
void Picture(wxDialog& dialog, const std::string& name)
{
    dialog.Raise();
    qe::PixelImage shot;
    // The shot is repeated until some pixel differs from the top left one, which is taken as the
    // background.
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(&dialog);
        return !shot.pixels.empty() && !qetest::InkBox(shot, shot.pixels[0]).IsRectEmpty();
    });
    // Has to stop here on failure, because the next line reads the first pixel.
    ASSERT_FALSE(shot.pixels.empty()) << name;
    const qe::CRect ink = qetest::InkBox(shot, shot.pixels[0]);
    // The ink must span more than half the picture each way: at a width of 400 pixels at least
    // 201. A dialog that shows only one small control fails.
    EXPECT_GT(ink.Width(), shot.width / 2) << name;
    EXPECT_GT(ink.Height(), shot.height / 2) << name;
    Keep(shot, name);
}

// A German dictionary of the dialogs' texts.
class SfcDialogsGui : public testing::Test {
protected:
    // The folder is declared before the dictionary read from it, so it also outlives it.
    TempFolder folder;
    std::unique_ptr<CDictionaryMng> dictionary;
    wxFrame* frame = nullptr;
    std::vector<std::wstring> messages;

    void SetUp() override
    {
        std::ofstream dict(folder.path() / "lang-de.dict", std::ios::binary);
        // The ampersands of the keyboard shortcuts are part of the texts on both sides of the tab:
        // the entry for "&True" does not serve a label written "True".
        dict << "#language\tDeutsch\n"
                "SFC Action Properties\tSFC-Schritteigenschaften\n"
                "&Comment\t&Kommentar\n"
                "[No code]\t[Kein Code]\n"
                "SFC Transition Properties\tSFC-Transitionseigenschaften\n"
                "Condition\tBedingung\n"
                "&True\t&Wahr\n"
                "&False\t&Falsch\n"
                "&Expression\t&Ausdruck\n"
                "V&isible\tS&ichtbar\n"
                "SFC Jump properties\tSFC-Sprungeigenschaften\n"
                "&Target step\t&Zielschritt\n"
                "SFC code type\tSFC-Codeart\n"
                "Languages\tSprachen\n"
                "Associations code\tCode-Zuordnungen\n"
                "The block name is already used\tDer Blockname ist schon vergeben\n";
        // Closed before loading, since text still in the stream's buffer would be missing from the
        // file.
        dict.close();
        dictionary = std::make_unique<CDictionaryMng>(folder.path());
        ASSERT_TRUE(dictionary->LoadLanguage(L"de"));
        frame = new wxFrame(nullptr, wxID_ANY, "SFC", wxPoint(20, 20), wxSize(500, 400));
        frame->Show();
        // The hook is static and captures this fixture, so TearDown has to clear it. While it is
        // set, refusals end up in messages and no box takes the keyboard.
        CSFCDialogBase::s_messageHook = [this](const std::wstring& text) { messages.push_back(text); };
    }
    void TearDown() override
    {
        CSFCDialogBase::s_messageHook = nullptr;
        CSFCDialogBase::s_modalHook = nullptr;
        frame->Destroy();
        // Destroy only queues the frame for deletion; pumping lets it happen while the dictionary
        // is still loaded.
        qetest::Pump();
        dictionary.reset();
    }
};
} // namespace

TEST_F(SfcDialogsGui, StepRenamedByKeysAfterAUsedNameWasRefused)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    DocDouble doc(e.engine);
    auto* step = dynamic_cast<CSFCGraphAction*>(e.Block(L"ACT:Fill"));
    int result = -1;
    {
        CDlgSFCActionProp dialog(frame);
        dialog.m_step = step;
        dialog.m_doc = &doc;
        // DoModal does not return until the dialog ends, so the user's part is queued beforehand
        // and runs inside the modal loop. The checks after DoModal then see the finished result.
        dialog.CallAfter([&] {
            EXPECT_EQ(dialog.GetTitle(), "SFC-Schritteigenschaften");
            EXPECT_EQ(dialog.NCodeList()->GetString(0), wxString::FromUTF8("[Kein Code]"));
            EXPECT_EQ(dialog.NCodeList()->GetStringSelection(), "FillAct");
            EXPECT_EQ(dialog.PCodeList()->GetSelection(), 0);
            Picture(dialog, "sfc_step_dialog");
            Focus(dialog.NameEdit());
            dialog.NameEdit()->SelectAll();
            // The whole name was selected, so the typed "A" replaces it. That name is taken in the
            // fixture's body and must be refused.
            Keys("type --delay 20 A");
            Keys("key Return");
            // The wait is for the message, not for the dialog to close; only then is it certain
            // that Return was handled and the dialog stayed open on purpose.
            qetest::PumpUntil([&] { return !messages.empty(); });
            EXPECT_TRUE(dialog.IsModal()) << "a refused name keeps the dialog open";
            Focus(dialog.NameEdit());
            dialog.NameEdit()->SelectAll();
            Keys("type --delay 20 Filler");
            Keys("key Return");
            EXPECT_TRUE(EndedByKeys(dialog)) << "Return confirms the free name";
        });
        result = dialog.DoModal();
    }
    // Exactly one message: the second name, "Filler", was accepted without any.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Der Blockname ist schon vergeben");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(step->GetName(), L"Filler");
    EXPECT_EQ(step->GetCode(), L"FillAct");
}

TEST_F(SfcDialogsGui, TransitionSwitchedToAVariableByAClick)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    DocDouble doc(e.engine);
    auto* convergence = dynamic_cast<CSFCGraphTransition*>(e.Block(L"TR:3"));
    CSFCTransitionCode* condition = convergence->GetCondition(0);
    int result = -1;
    {
        CDlgSFCBlockProp dialog(frame);
        // The dialog works on objects lent through its fields, which must be set before DoModal.
        // The condition is changed in place, so the checks at the end read it directly.
        dialog.m_transition = convergence;
        dialog.m_code = condition;
        dialog.m_doc = &doc;
        dialog.m_localVars = doc.MakeLocalVarList();
        dialog.CallAfter([&] {
            EXPECT_EQ(dialog.GetTitle(), "SFC-Transitionseigenschaften");
            // The condition starts as a code association, so the code list is enabled and shows
            // "Cond1"; after the click the variable's edit takes over and the list is disabled.
            EXPECT_TRUE(dialog.Radio(5)->GetValue());
            EXPECT_EQ(dialog.CodeList()->GetStringSelection(), "Cond1");
            EXPECT_FALSE(dialog.Radio(4)->IsEnabled()) << "not a single-file XML project";
            EXPECT_TRUE(dialog.VisibleBox()->IsEnabled()) << "an alternative convergence";
            EXPECT_EQ(dialog.ExpressionEdit()->allowedKinds, 130u);
            EXPECT_EQ(dialog.Radio(1)->GetLabel(), "&Wahr");
            Picture(dialog, "sfc_transition_dialog");
            Click(dialog.Radio(3));
            // The click arrives through the X server and may be handled a little later, so the
            // test waits for its effect before it checks the controls.
            qetest::PumpUntil([&] { return dialog.VariableEdit()->IsEnabled(); });
            EXPECT_TRUE(dialog.VariableEdit()->IsEnabled());
            EXPECT_TRUE(dialog.BrowseButton()->IsEnabled());
            EXPECT_FALSE(dialog.CodeList()->IsEnabled());
            Focus(dialog.VariableEdit());
            Keys("type --delay 20 Ready");
            Keys("key Return");
            EXPECT_TRUE(EndedByKeys(dialog)) << "Return confirms the condition";
        });
        result = dialog.DoModal();
    }
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(condition->m_kind, SFCCOND_VARIABLE);
    EXPECT_EQ(condition->GetConditionText(), L"Ready");
}

TEST_F(SfcDialogsGui, JumpTargetChosenInTheListAsTheViewOpensIt)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    DocDouble doc(e.engine);
    auto* jump = dynamic_cast<CSFCGraphJump*>(e.Block(L"J:1"));
    // The view's own function creates the dialog, so the test can reach it only through this hook.
    // The hook queues the user's part and then really shows the dialog.
    CSFCDialogBase::s_modalHook = [&](CSFCDialogBase& base) {
        auto* dialog = dynamic_cast<CDlgSFCJmpProp*>(&base);
        EXPECT_TRUE(dialog);
        // A gtest assertion cannot return from a lambda that gives a value, so a wrong dialog type
        // is reported above and answered with Cancel here.
        if (!dialog)
            return int(wxID_CANCEL);
        dialog->CallAfter([&, dialog] {
            EXPECT_EQ(dialog->GetTitle(), "SFC-Sprungeigenschaften");
            EXPECT_EQ(dialog->StepList()->GetStringSelection(), "Init");
            EXPECT_EQ(dialog->StepList()->GetCount(), 7u);
            Picture(*dialog, "sfc_jump_dialog");
            Focus(dialog->StepList());
            // One key press up leads from "Init" to "Fill", the line directly above it in the
            // list.
            Keys("key Up");
            qetest::PumpUntil([&] { return dialog->StepList()->GetStringSelection() == "Fill"; });
            // A double click on the chosen row confirms it.
            wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, dialog->StepList()->GetId());
            twice.SetEventObject(dialog->StepList());
            twice.SetInt(dialog->StepList()->GetSelection());
            dialog->StepList()->GetEventHandler()->ProcessEvent(twice);
            EXPECT_TRUE(EndedByKeys(*dialog)) << "the double click confirms the step";
        });
        return dialog->ShowModal();
    };
    EXPECT_TRUE(EditSfcObjectProperties(frame, jump, &doc));
    EXPECT_EQ(jump->GetName(), L"Fill");
}

TEST_F(SfcDialogsGui, CodeTypeRemembersTheLanguageAndCancelAddsNoCode)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    DocDouble doc(e.engine);
    qe::Profile& profile = qe::Profile::Application();
    // Sets the remembered language before the dialog opens, so the result does not depend on what
    // an earlier run left in the profile.
    profile.WriteInt(L"Settings", L"LastSFCLanguage", 4);
    const std::size_t before = e.engine.GetActions().GetCount();
    // A transition code: SFC is not offered, the remembered SFC falls back to ST; the name typed, Return.
    CPlcProgram* added = doc.NewAction([&](CPlcProgram* code) {
        CDlgSFCSource dialog(frame);
        dialog.m_code = code;
        dialog.m_doc = &doc;
        dialog.m_sfcAllowed = false;
        dialog.CallAfter([&] {
            EXPECT_EQ(dialog.GetTitle(), "SFC-Codeart");
            EXPECT_TRUE(dialog.Radio(3)->GetValue());
            EXPECT_FALSE(dialog.Radio(4)->IsEnabled());
            Picture(dialog, "sfc_code_type_dialog");
            Click(dialog.Radio(0));
            qetest::PumpUntil([&] { return dialog.Radio(0)->GetValue(); });
            Focus(dialog.NameEdit());
            Keys("type --delay 20 Flush");
            Keys("key Return");
            EXPECT_TRUE(EndedByKeys(dialog)) << "Return confirms the code type";
        });
        EXPECT_EQ(dialog.DoModal(), wxID_OK);
    });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetName(), L"Flush");
    EXPECT_EQ(added->GetLanguage(), 0);
    // The profile file is read by another program, which shows that the choice reached the disk
    // and is not just held in memory.
    const std::string read = RunCommand(Python() +
                                        " -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                        "c.read(sys.argv[1]); print(c['Settings']['LastSFCLanguage'])\" '" +
                                        profile.File().string() + "'");
    // The stored index is not the radio's number: IL is radio 0 and language 0, but the profile
    // holds 1.
    EXPECT_EQ(read, "1\n") << "the index of IL";
    // Escape in the dialog the view opens for a new transition code: no language, no code.
    bool escaped = false;
    CSFCDialogBase::s_modalHook = [&](CSFCDialogBase& base) {
        auto* dialog = dynamic_cast<CDlgSFCSource*>(&base);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return int(wxID_CANCEL);
        dialog->CallAfter([&, dialog] {
            EXPECT_TRUE(dialog->Radio(0)->GetValue()) << "IL remembered";
            EXPECT_FALSE(dialog->Radio(4)->IsEnabled()) << "no SFC for a transition code";
            Focus(dialog->NameEdit());
            Keys("type --delay 20 Other");
            Keys("key Escape");
            escaped = EndedByKeys(*dialog);
        });
        return dialog->ShowModal();
    };
    EXPECT_EQ(doc.NewAction([&](CPlcProgram* code) {
        EXPECT_EQ(AskSfcCodeType(frame, code, &doc, true), wxID_CANCEL);
        // Escape leaves the code at 7, the value that stands for no chosen language, and NewAction
        // then answers null although a name had been typed.
        EXPECT_EQ(code->GetLanguage(), 7);
    }),
              nullptr);
    EXPECT_TRUE(escaped) << "Escape ends the dialog";
    // Only "Flush" was added; the cancelled code leaves the count alone.
    EXPECT_EQ(e.engine.GetActions().GetCount(), before + 1);
}

TEST_F(SfcDialogsGui, SharedActionStepChosenByKeysOrNoneWithoutSelection)
{
    const std::vector<std::wstring> steps{L"Fill", L"", L"Drain", L"Rinse"};
    struct Run {
        std::string keys;
        int answer;
        std::wstring chosen;
    };
    // End: the last listed step ("" is not listed); OK with no line selected keeps nothing (no keys: the selection
    // taken away, then OK); Escape cancels.
    const Run runs[] = {{"key End Return", wxID_OK, L"Rinse"}, {"", wxID_OK, L""},
                        {"key Down Escape", wxID_CANCEL, L""}};
    // The dialog looks the same in each run, so one picture is enough.
    bool pictured = false;
    for (const Run& run : runs) {
        CSFCDlgMulAssoc dialog(frame);
        dialog.m_steps = &steps;
        dialog.CallAfter([&] {
            EXPECT_EQ(dialog.GetTitle(), "Code-Zuordnungen");
            ASSERT_EQ(dialog.StepList()->GetCount(), 3u);
            EXPECT_EQ(dialog.StepList()->GetString(2), "Rinse");
            if (!pictured) {
                Picture(dialog, "sfc_assoc_dialog");
                pictured = true;
            }
            if (run.keys.empty()) {
                dialog.StepList()->SetSelection(wxNOT_FOUND);
                // With no line selected, OK is sent straight to the dialog, since a key press in
                // the list could select a line again.
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(&dialog);
                dialog.ProcessWindowEvent(ok);
                return;
            }
            dialog.StepList()->SetFocus();
            Keys(run.keys);
            // If the keys did not end the dialog, it is closed with an answer that no run expects,
            // so the test fails instead of hanging.
            if (dialog.IsModal())
                dialog.CallAfter([&] { dialog.EndModal(wxID_ABORT); });
        });
        EXPECT_EQ(dialog.DoModal(), run.answer) << run.keys;
        EXPECT_EQ(dialog.m_chosen, run.chosen) << run.keys;
    }
    // Nothing is queued to close this dialog: without a list of steps DoModal has to answer Cancel
    // by itself.
    CSFCDlgMulAssoc lent(frame);
    EXPECT_EQ(lent.DoModal(), wxID_CANCEL) << "no names lent";
}
