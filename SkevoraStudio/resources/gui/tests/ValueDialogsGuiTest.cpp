// The value dialogs under Xvfb over the fixture project, translated through a test dictionary and driven by keys and
// clicks: a new variable switched to STRING and back, a new procedure's name refused then taken, the variable
// selection with a variable added on the way, an integer format of five digits with zeroes, the format dialogs'
// heights without custom formats, the pages properties' "Download only used characters" and a timer procedure made
// by the procedure chooser's Add. Each dialog's picture is checked for ink and kept in QE_SAVE_SHOTS when that
// names a folder.
#include <cstdlib>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "QeHmiTest/ControlVersions.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"
#include "QeTest/GuiTest.h"
#include "SkevoraStudio/resources/core/tests/DialogFixture.h"
#include "SkevoraStudio/resources/core/tests/TrackDocument.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeScreenWidgets/PageChart.h"
#include "SkevoraStudio/resources/gui/KindDialogs.h"
#include "SkevoraStudio/resources/gui/PagesPropertiesDlg.h"
#include "SkevoraStudio/resources/gui/TrackDefDlg.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"

using namespace skevora;

namespace {
// Without QE_SAVE_SHOTS set nothing is written, so Picture's checks run the same either way. The
// name comes without folder or extension; both are added here.
void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// The text goes onto the xdotool command line as it is, so one call can chain several of its
// commands, and quoting is up to the caller. The keys reach whichever window holds the keyboard,
// not a given control, so the tests set the focus first and then wait with PumpUntil for the
// effect.
void Keys(const std::string& keys)
{
    qetest::RunPumping("xdotool " + keys);
}

// SetFocus is a request that may take effect only after further events. Keys sent before that
// would land in another control, so the wait comes before any typing.
void Focus(wxWindow* control)
{
    control->SetFocus();
    EXPECT_TRUE(qetest::PumpUntil([&] { return control->HasFocus(); })) << "the control never got the keyboard";
}

// Aims at most 8 pixels in from the left edge and halfway down, which hits the square of a check
// box instead of the empty space after its label. A client area of 200 by 20 gives the point (8,
// 10), one 10 wide gives x = 5. The real pointer is moved, so the window has to be on screen and
// uncovered.
void Click(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    const wxPoint at = window->ClientToScreen(wxPoint(std::min(size.x / 2, 8), size.y / 2));
    Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// Types the text over the edit's whole content.
void Retype(wxTextCtrl* edit, const std::string& text)
{
    Focus(edit);
    // Ctrl+A selects the old content, so the first character typed replaces it. The single quotes
    // keep a text with spaces in one piece, which means the text itself must not hold a single
    // quote.
    Keys("key ctrl+a type --delay 20 '" + text + "'");
    // The characters arrive one event at a time. Going on before the whole text is there would let
    // a following Return act on half a value.
    EXPECT_TRUE(qetest::PumpUntil([&] { return edit->GetValue() == text; })) << text;
}

// Waits for the dialog to leave its modal loop. When the keys did not close it, it is ended with
// wxID_CANCEL, since otherwise ShowModal would block the whole run; a test that expects wxID_OK
// then fails on that result.
bool EndedByKeys(wxDialog& dialog)
{
    const bool ended = qetest::PumpUntil([&] { return !dialog.IsModal(); }, 5000);
    if (!ended)
        dialog.CallAfter([&dialog] { dialog.EndModal(wxID_CANCEL); });
    return ended;
}

// Brings the dialog to the front, takes screenshots until something is drawn, then checks how far
// the drawing reaches. The picture is kept only after it was found not to be empty.
void Picture(wxDialog& dialog, const std::string& name)
{
    dialog.Raise();
    qe::PixelImage shot;
    // The first shots may be empty or of one colour because the window has not painted yet. The
    // top left pixel counts as the background, and anything that differs from it is ink. The
    // emptiness test has to come first, as pixels[0] does not exist in an empty shot.
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(&dialog);
        return !shot.pixels.empty() && !qetest::InkBox(shot, shot.pixels[0]).IsRectEmpty();
    });
    // A failed ASSERT leaves this function only; the calling test goes on with its next step.
    ASSERT_FALSE(shot.pixels.empty()) << name;
    const qe::CRect ink = qetest::InkBox(shot, shot.pixels[0]);
    // The ink must span more than half the width and more than a third of the height: a shot of
    // 400 by 300 needs over 200 by 100. A window where just one corner was drawn fails.
    EXPECT_GT(ink.Width(), shot.width / 2) << name;
    EXPECT_GT(ink.Height(), shot.height / 3) << name;
    Keep(shot, name);
}

// The common ground of the tests below: the project from DialogProject, an Italian dictionary
// written for the run, a frame as the dialogs' parent, and message boxes that are recorded instead
// of shown.
class ValueDialogsGui : public DialogProject {
protected:
    std::unique_ptr<CDictionaryMng> dictionary;
    wxFrame* frame = nullptr;
    // The texts of the message boxes in the order they came up. Tests wait for its size to reach 1
    // to know that an input was refused, and check that it is empty when nothing should have been.
    std::vector<std::wstring> boxes;

    void SetUp() override
    {
        qe::InstallTranslateAdapter();
        // Opened as binary so that the line ends and the UTF-8 bytes reach the file exactly as
        // written below.
        std::ofstream dict(std::filesystem::path(app()) / "lang-it.dict", std::ios::binary);
        // The first line names the language; each further one is the source text, a tab and the
        // translation. The bytes C3 A0 are an "à" in UTF-8. A hex escape in C++ swallows all hex
        // digits after it, so what follows \xA0 must not begin with 0-9 or a-f; here it is a space
        // or a line end.
        dict << "#language\tItaliano\n"
                "Variable\tVariabile\n"
                "Name\tNome\n"
                "Length\tLunghezza\n"
                "New procedure\tNuova procedura\n"
                "Variable Selection\tSelezione variabile\n"
                "Property definition\tDefinizione propriet\xC3\xA0\n"
                "&Add variable\t&Aggiungi variabile\n"
                "Integer format\tFormato intero\n"
                "Fill with &zeroes\tRiempi con &zeri\n"
                "Pages properties\tPropriet\xC3\xA0 pagine\n"
                "General\tGenerale\n"
                "Download only used characters\tScarica solo i caratteri usati\n"
                "Insert object\tInserisci oggetto\n"
                "Progress control\tControllo avanzamento\n"
                "New message page\tNuova pagina messaggio\n"
                "Track properties\tPropriet\xC3\xA0 traccia\n"
                "Variable types\tTipi di variabile\n"
                "Add language\tAggiungi lingua\n"
                "Procedure selection\tSelezione procedura\n"
                "Resource string selection\tSelezione stringa\n"
                "Button foreground\tPrimo piano del pulsante\n"
                "String format\tFormato stringa\n"
                "Real format\tFormato reale\n"
                "X label format\tFormato etichette X\n";
        // Closing flushes the buffered text to disk. It has to happen before LoadLanguage below,
        // which could otherwise find a file that is cut short.
        dict.close();
        dictionary = std::make_unique<CDictionaryMng>(std::filesystem::path(app()));
        ASSERT_TRUE(dictionary->LoadLanguage(L"it"));
        frame = new wxFrame(nullptr, wxID_ANY, "designer", wxPoint(20, 20), wxSize(500, 400));
        frame->Show();
        // Each box is noted and answered with OK at once, so no native box opens a modal loop that
        // the test's keys would have to close. The function holds this fixture's pointer.
        CWxDialogUser::s_answer = [this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return kIdOk;
        };
    }
    void TearDown() override
    {
        // s_answer is static and outlives the fixture, so it is cleared here; left set, it would
        // point into a destroyed object.
        CWxDialogUser::s_answer = nullptr;
        // wxWidgets deletes a destroyed top-level window later, from the event loop. The pump
        // gives it the chance to do so while the dictionary still exists, which is why the
        // dictionary is released last.
        frame->Destroy();
        qetest::Pump();
        dictionary.reset();
    }
};
} // namespace

TEST_F(ValueDialogsGui, NewVariableSwitchedToStringAndBackByKeys)
{
    CDlgNewVar dialog(frame, &pm);
    // ShowModal blocks until the dialog ends, so the steps are queued before it and run inside its
    // loop. The tests below that show a dialog work the same way: queued steps, keys that close
    // it, then checks on the values left behind.
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), "Variabile");
        Retype(dialog.NameEdit(), "Speed");
        Retype(dialog.TypeEdit(), "string");
        auto* length = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewVarModel::IDC_LENGTH));
        ASSERT_NE(length, nullptr);
        // The type was typed in small letters and still counts as STRING: the length field
        // appears, already filled with 31, while the array box goes away.
        EXPECT_TRUE(qetest::PumpUntil([&] { return length->IsShown() && length->GetValue() == "31"; }));
        EXPECT_FALSE(dialog.ArrayBox()->IsShown());
        Picture(dialog, "skevora_new_variable");
        // Back to a type without a length. The fields must swap again, and the array box has to
        // come back unchecked instead of with some leftover state.
        Retype(dialog.TypeEdit(), "INT");
        EXPECT_TRUE(qetest::PumpUntil([&] { return !length->IsShown() && dialog.ArrayBox()->IsShown(); }));
        EXPECT_FALSE(dialog.ArrayBox()->GetValue());
        Keys("key Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // The dialog lives on the stack and so is still there after ShowModal returned; its model
    // hands out a copy that the test owns.
    const std::unique_ptr<CPlcVar> variable = dialog.TakeVariable();
    EXPECT_EQ(variable->GetName(), L"Speed");
    EXPECT_EQ(variable->GetTypeName(), L"INT");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ValueDialogsGui, NewProcedureNameRefusedThenTaken)
{
    CDlgNewEvent dialog(frame);
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), "Nuova procedura");
        // A name that starts with a digit. The refusal is one message box, answered by the
        // fixture, after which the dialog must still be modal so that the name can be typed again.
        Retype(dialog.NameEdit(), "1st");
        Keys("key Return");
        EXPECT_TRUE(qetest::PumpUntil([&] { return boxes.size() == 1; })) << "a name the compiler refuses";
        EXPECT_TRUE(dialog.IsModal());
        Retype(dialog.NameEdit(), "OnAlarm");
        Keys("key Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.Name(), L"OnAlarm");
}

TEST_F(ValueDialogsGui, VariableChosenAfterOneWasAdded)
{
    FillProject();
    SelectionHost host;
    int asked = 0;
    // Takes the place of the main window's new-variable dialog and hands over a finished INT
    // variable. The counter shows at the end that one click on Add asked exactly once.
    host.newVariable = [&]() {
        ++asked;
        auto variable = std::make_unique<CPlcVar>(L"Speed", L"INT");
        variable->SetSize(L"1");
        return variable;
    };
    CDlgSelVar dialog(frame, std::make_unique<CSelVarModel>(L"", SelVarOptions{}, std::vector<int>{5}, nullptr, &pm),
                      host);
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("Definizione propriet\xC3\xA0"));
        // A new edit's value is "True" at first: "Variable" (the first kind) by the keyboard, then the globals,
        // the filter's second entry.
        EXPECT_FALSE(dialog.Variables()->IsEnabled());
        // Home picks the first entry of the choice whatever was selected before. That kind takes a
        // variable, so the list, disabled until now, must become usable.
        Focus(dialog.ValueKinds());
        Keys("key Home");
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Variables()->IsEnabled(); }));
        Focus(dialog.Filter());
        // Home and then Down reaches entry 1 from any starting selection, which a single Down
        // would not.
        Keys("key Home Down");
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Filter()->GetSelection() == 1; }));
        EXPECT_EQ(dialog.Filter()->GetStringSelection(), "Global variables");
        auto* add = dialog.FindWindow(CSelVarModel::IDC_ADD_VARIABLE);
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(add->IsEnabled());
        Click(add);
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Variables()->FindString("Speed") != wxNOT_FOUND; }));
        EXPECT_TRUE(pm.IsModified()) << "the variable is declared at once";
        Picture(dialog, "skevora_select_variable");
        Focus(dialog.Variables());
        Keys("key Home");
        // Home moves to the first variable, Counter. The result checked at the end must therefore
        // be this later choice and not Speed, which had just been added.
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Variables()->GetStringSelection() == "Counter"; }));
        Keys("key Return");
        // Return pressed in a list may or may not reach the default button. If the dialog closed
        // within this shorter wait the steps are done; if not, the keyboard is moved on with Tab
        // and Return is pressed again.
        if (qetest::PumpUntil([&] { return !dialog.IsModal(); }, 1500))
            return;
        // A list that keeps Return for itself: the dialog's OK by its mnemonic-free default, Alt+O not needed.
        Keys("key Tab Tab Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.Result(), L"Counter");
}

TEST_F(ValueDialogsGui, IntegerFormatOfFiveDigitsWithZeroes)
{
    // The false means that not only enumerations are offered. The first list holds the
    // enumerations, the second the target's custom formats.
    auto model = std::make_unique<CIntFormatModel>(false, std::vector<std::wstring>{L"Colours"},
                                                   std::vector<std::wstring>{L"Temp", L"Press"});
    // The start format is set before the model moves into the dialog; after the move this pointer
    // is empty.
    model->format = L"%d";
    CDlgFormat dialog(frame, std::move(model));
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), "Formato intero");
        // The translation keeps its "&", so the box has a mnemonic in Italian as well.
        EXPECT_EQ(dialog.Box(CFormatModel::IDC_ZEROES)->GetLabel(), "Riempi con &zeri");
        Click(dialog.Box(CFormatModel::IDC_INTEGERS));
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Integers()->IsEnabled(); }));
        // Digits beyond an int are too large, not cut into a width that fits.
        Retype(dialog.Integers(), "99999999999");
        Keys("key Return");
        EXPECT_TRUE(qetest::PumpUntil([&] { return boxes.size() == 1; }));
        // The message shows the limit and not the typed digits: 99999999999 does not fit a 32-bit
        // int, whose largest value is 2147483647, and TypedNumber makes it kMaxTypedNumber,
        // 1000000. The test for an empty list keeps boxes[0] from being read when the wait above
        // failed.
        EXPECT_EQ(boxes.empty() ? L"" : boxes[0], L"Invalid integer value: 1000000");
        EXPECT_TRUE(dialog.IsModal());
        Retype(dialog.Integers(), "5");
        Click(dialog.Box(CFormatModel::IDC_ZEROES));
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Box(CFormatModel::IDC_ZEROES)->GetValue(); }));
        EXPECT_FALSE(dialog.Box(CFormatModel::IDC_PASSWORD)->IsEnabled()) << "no password with integer digits";
        Picture(dialog, "skevora_integer_format");
        // The last click was on the zeroes box. The keyboard goes back to the digits edit, so
        // Return is pressed from there and closes the dialog.
        Focus(dialog.Integers());
        Keys("key Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // Integers of 5 digits, filled with zeroes, turn the initial %d into %05d.
    EXPECT_EQ(dialog.Format(), L"%05d");
}

TEST_F(ValueDialogsGui, FormatDialogsAreShorterWithoutCustomFormats)
{
    struct Case {
        const char* why;
        // Builds the model from the custom formats passed in, so that one entry can produce the
        // dialog both with and without them.
        std::function<std::unique_ptr<CFormatModel>(std::vector<std::wstring>)> make;
        int shorter;
    };
    const Case cases[] = {
        {"integer",
         [](std::vector<std::wstring> custom) {
             return std::make_unique<CIntFormatModel>(false, std::vector<std::wstring>{}, std::move(custom));
         },
         113},
        {"real", [](std::vector<std::wstring> custom) { return std::make_unique<CRealFormatModel>(std::move(custom)); },
         103},
        {"X label",
         [](std::vector<std::wstring> custom) { return std::make_unique<CXLabelFormatModel>(std::move(custom)); }, 103},
    };
    for (const Case& c : cases) {
        CDlgFormat with(frame, c.make({L"Temp"}));
        CDlgFormat without(frame, c.make({}));
        // Both dialogs are the same but for the custom formats, so everything else in their
        // heights cancels out and the difference is the hidden block alone: 113 for the integer
        // format, 103 for the other two.
        EXPECT_EQ(with.GetSize().y - without.GetSize().y, c.shorter) << c.why;
        EXPECT_EQ(without.Box(CFormatModel::IDC_CUSTOM)->IsShownOnScreen(), false) << c.why;
    }
}

namespace {
// The mnemonic letter of a label ("Fill with &zeroes": z), 0 without one.
wchar_t Mnemonic(const wxString& label)
{
    // Stops one short of the end because label[i + 1] is read; an "&" at the very end or an empty
    // label gives 0.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        // "&&" is a plain ampersand on screen and no mnemonic, so both characters are skipped. In
        // "A && &B" the pair is passed over and the result is b. Small letters are returned so
        // that "&Z" and "&z" count as the same key.
        if (label[i + 1] != '&')
            return wchar_t(wxTolower(label[i + 1]));
        ++i;
    }
    return 0;
}

// Walks the whole tree below the parent, since boxes may sit inside a panel and not directly in
// the dialog. The pointers collected remain owned by their parent windows.
void LabelledControls(wxWindow* parent, std::vector<wxWindow*>& found)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxButton*>(child))
            found.push_back(child);
        LabelledControls(child, found);
    }
}
} // namespace

// Each format dialog opens on its first choice that can be changed (not on OK), so that a key changes it at once;
// every check box and button has a mnemonic, none twice in one dialog; Return is OK, Escape cancels.
TEST_F(ValueDialogsGui, FormatDialogsOpenOnTheirFirstChoiceWithOneMnemonicEach)
{
    using F = CFormatModel;
    struct Case {
        const char* why;
        std::function<std::unique_ptr<CFormatModel>()> make;
        std::wstring format;
        int first;       // the control holding the keyboard on opening
        const char* end; // the key that closes the dialog
        int result;
        std::wstring after; // the format then (by keys: Integers of 2 digits, Fill with zeroes)
    };
    // The makers below capture these lists by reference, so they must stay alive as long as the
    // cases do.
    const std::vector<std::wstring> enums{L"Colours", L"Sizes"}, custom{L"Temp", L"Press"};
    // The start format decides where the keyboard is: a plain one opens on the Integers box,
    // "CF:Press" on the custom formats and "Sizes" on the enumerations. The "real" case changes
    // its boxes and then presses Escape, so its unchanged %f shows that cancelling drops the
    // changes.
    const Case cases[] = {
        {"integer", [&] { return std::make_unique<CIntFormatModel>(false, enums, custom); }, L"%d", F::IDC_INTEGERS,
         "Return", wxID_OK, L"%02d"},
        {"integer, a custom format", [&] { return std::make_unique<CIntFormatModel>(false, enums, custom); },
         L"CF:Press", F::IDC_CUSTOM, "Escape", wxID_CANCEL, L"CF:Press"},
        {"integer, enumerations only", [&] { return std::make_unique<CIntFormatModel>(true, enums, custom); },
         L"Sizes", F::IDC_ENUM_LIST, "Escape", wxID_CANCEL, L"Sizes"},
        {"real", [&] { return std::make_unique<CRealFormatModel>(custom); }, L"%f", F::IDC_INTEGERS, "Escape",
         wxID_CANCEL, L"%f"},
        {"X label", [&] { return std::make_unique<CXLabelFormatModel>(custom); }, L"", F::IDC_INTEGERS, "Return",
         wxID_OK, L"%02f"},
    };
    for (const Case& c : cases) {
        auto model = c.make();
        model->format = c.format;
        CDlgFormat dialog(frame, std::move(model));
        std::vector<wxWindow*> labelled;
        LabelledControls(&dialog, labelled);
        std::map<wchar_t, wxString> letters;
        for (wxWindow* control : labelled) {
            const wxString label = control->GetLabel();
            const wchar_t letter = Mnemonic(label);
            EXPECT_NE(letter, 0) << c.why << ": " << label;
            // emplace does not overwrite: for a letter already taken it returns the earlier entry,
            // which lets the message name both labels. A label without a mnemonic was reported
            // above, so 0 is let through here.
            const auto [at, added] = letters.emplace(letter, label);
            EXPECT_TRUE(added || !letter) << c.why << ": " << label << " and " << at->second;
        }
        dialog.CallAfter([&] {
            // The keys go to the dialog (with no window manager the pointer's window would have them).
            dialog.Raise();
            EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.IsActive(); })) << c.why;
            wxWindow* first = dialog.FindWindow(c.first);
            ASSERT_NE(first, nullptr) << c.why;
            EXPECT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == first; })) << c.why;
            // In two of the cases the first control is a list and not a check box; the cast then
            // gives null and Space is not pressed.
            if (auto* box = dynamic_cast<wxCheckBox*>(first)) {
                // Space changes the focused choice.
                const bool was = box->GetValue();
                Keys("key space");
                EXPECT_TRUE(qetest::PumpUntil([&] { return box->GetValue() != was; })) << c.why;
            }
            if (c.first == F::IDC_INTEGERS) {
                // Tab goes on to the digits, which take digits only; from there Alt+Z, the mnemonic of "Fill with
                // zeroes", checks that box.
                Keys("key Tab");
                // A disabled edit cannot take the keyboard, so Tab arrives here only because Space
                // has just checked Integers.
                EXPECT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == dialog.Integers(); })) << c.why;
                // Types "x2" over the content. The x must be refused and the 2 kept, which leaves
                // exactly "2".
                Keys("key ctrl+a type x2");
                EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Integers()->GetValue() == "2"; })) << c.why;
                Keys("key alt+z");
                EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Box(F::IDC_ZEROES)->GetValue(); })) << c.why;
            }
            Keys(std::string("key ") + c.end);
            EndedByKeys(dialog);
        });
        // EXPECT and not ASSERT, so that one failing case does not keep the remaining ones from
        // running.
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.why;
        EXPECT_EQ(dialog.Format(), c.after) << c.why;
        qetest::Pump();
    }
}

// The string format dialog by the keys alone: Alt+P changes the password box, Return is OK.
TEST_F(ValueDialogsGui, StringFormatByTheKeys)
{
    // One start value for each direction: %s must become %@s, and %@s must become %s again.
    for (const wchar_t* format : {L"%s", L"%@s"}) {
        CDlgStringFormat dialog(frame, format);
        dialog.CallAfter([&] {
            dialog.Raise();
            EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.IsActive(); }));
            auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CStringFormatModel::IDC_PASSWORD));
            ASSERT_NE(box, nullptr);
            const bool was = box->GetValue();
            Keys("key alt+p");
            EXPECT_TRUE(qetest::PumpUntil([&] { return box->GetValue() != was; }));
            Keys("key Return");
            EndedByKeys(dialog);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.Format(), std::wstring(format) == L"%s" ? L"%@s" : L"%s");
        qetest::Pump();
    }
}

TEST_F(ValueDialogsGui, PagesPropertiesUsedCharactersClearTheTwoBoxes)
{
    FillProject();
    // Both settings are switched on first; otherwise finding the boxes clear after the click would
    // prove nothing.
    pm.SetUseStringsEnumsOnTarget(true);
    pm.SetUseFontsOnTarget(true);
    CPSPageProp sheet(frame, &pm);
    sheet.CallAfter([&] {
        EXPECT_EQ(sheet.GetTitle(), wxString::FromUTF8("Propriet\xC3\xA0 pagine"));
        EXPECT_EQ(sheet.GetBookCtrl()->GetPageText(0), "Generale");
        // Controls on a page of the book that is not selected are not on screen and cannot be
        // clicked, so the page is chosen first and the test waits until the box is visible.
        sheet.GetBookCtrl()->SetSelection(4);
        wxCheckBox* used = sheet.ResourceBox(CPagePropResModel::IDC_USED_CHARS);
        ASSERT_NE(used, nullptr);
        EXPECT_TRUE(qetest::PumpUntil([&] { return used->IsShownOnScreen(); }));
        EXPECT_EQ(used->GetLabel(), "Scarica solo i caratteri usati");
        EXPECT_TRUE(sheet.ResourceBox(CPagePropResModel::IDC_STRINGS)->GetValue());
        EXPECT_TRUE(sheet.ResourceBox(CPagePropResModel::IDC_FONTS)->GetValue());
        Click(used);
        EXPECT_TRUE(qetest::PumpUntil([&] {
            return used->GetValue() && !sheet.ResourceBox(CPagePropResModel::IDC_STRINGS)->GetValue() &&
                   !sheet.ResourceBox(CPagePropResModel::IDC_FONTS)->GetValue();
        }));
        Picture(sheet, "skevora_pages_properties");
        sheet.GetBookCtrl()->SetSelection(0);
        EXPECT_TRUE(qetest::PumpUntil([&] { return sheet.Pages()->IsShownOnScreen(); }));
        EXPECT_EQ(sheet.Pages()->GetFirstSelected(), -1) << "a project without a start page: none selected";
        // The list with the keyboard, as Tab gives it: still nothing chosen.
        Focus(sheet.Pages());
        // Lets everything that follows from the focus change run. If taking the keyboard selected
        // the first row, it would show in the next check, and OK could then give the project a
        // start page nobody chose.
        qetest::Pump();
        EXPECT_EQ(sheet.Pages()->GetFirstSelected(), -1);
        Picture(sheet, "skevora_pages_properties_general");
        sheet.GetBookCtrl()->SetSelection(2);
        EXPECT_TRUE(qetest::PumpUntil([&] { return sheet.Languages()->IsShownOnScreen(); }));
        Picture(sheet, "skevora_pages_properties_languages");
        Keys("key Return");
        EndedByKeys(sheet);
    });
    ASSERT_EQ(sheet.ShowModal(), wxID_OK);
    EXPECT_EQ(pm.GetFirstPage(), L"") << "OK keeps the project without a start page";
    EXPECT_TRUE(pm.GetDownloadUsedChars());
    EXPECT_FALSE(pm.GetUseStringsEnumsOnTarget());
    EXPECT_FALSE(pm.GetUseFontsOnTarget());
}

// "Global OnTimer" > "...": the procedure chooser's Add makes a global procedure through the main frame, and the new
// procedure is the one chosen; OK gives it to the sheet, whose OK makes it the project's timer procedure.
TEST_F(ValueDialogsGui, GlobalTimerProcedureAddedInTheChooserIsChosen)
{
    FillProject();
    // A procedure that exists beforehand, so OnTick has to be selected for being new and not for
    // being the only entry.
    pm.CreateEventW(nullptr, L"AfterAll");
    SelectionHost host;
    int inserted = 0;
    // Stands in for the main frame: it creates the global procedure and returns nothing, so the
    // chooser has to find the new one by itself.
    host.insertGlobalProcedure = [&] {
        ++inserted;
        pm.CreateEventW(nullptr, L"OnTick");
    };
    CPSPageProp sheet(frame, &pm, host);
    // The chooser is modal inside the browse button's click: it is driven from a timer that finds it open.
    wxDialog* chooser = nullptr;
    bool chosen = false;
    wxTimer finder;
    finder.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Looks for the window by its name, which stays the same whatever language the title is
        // shown in. The check on chooser keeps a later tick from queueing the steps a second time.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->GetName() == "procedureSelection" && window->IsShown() && !chooser) {
                chooser = static_cast<wxDialog*>(window);
                finder.Stop();
                // Queued instead of run here, so the timer's handler can return first and the
                // steps run in the chooser's own modal loop.
                chooser->CallAfter([&] {
                    auto* list = dynamic_cast<wxListBox*>(chooser->FindWindow(CSelEventModel::IDC_PROCEDURES));
                    wxWindow* add = chooser->FindWindow(CSelEventModel::IDC_ADD);
                    ASSERT_TRUE(list && add);
                    EXPECT_TRUE(add->IsEnabled()) << "global procedures only, and a frame to make them";
                    Click(add);
                    EXPECT_TRUE(qetest::PumpUntil([&] { return list->GetStringSelection() == "OnTick"; }))
                        << "the new procedure is chosen";
                    Picture(*chooser, "skevora_procedure_selection_added");
                    chosen = true;
                    Click(chooser->FindWindow(wxID_OK));
                    EndedByKeys(*chooser);
                });
            }
    });
    sheet.CallAfter([&] {
        sheet.GetBookCtrl()->SetSelection(3);
        wxWindow* browse = sheet.FindWindow(CPageAlarmProcModel::IDC_BROWSE);
        auto* timer = dynamic_cast<wxTextCtrl*>(sheet.FindWindow(CPageAlarmProcModel::IDC_PROCEDURE));
        ASSERT_TRUE(browse && timer);
        EXPECT_TRUE(qetest::PumpUntil([&] { return browse->IsShownOnScreen(); }));
        // Started before the click, because the click can enter the chooser's modal loop before
        // Click returns; a timer started afterwards might then never find it.
        finder.Start(50);
        Click(browse);
        // Waits for both: the chooser's steps have run and its OK has brought the name into the
        // sheet's field. Clicking the sheet's OK earlier could store the old value.
        EXPECT_TRUE(qetest::PumpUntil([&] { return chosen && timer->GetValue() == "OnTick"; }));
        Click(sheet.FindWindow(wxID_OK));
        EndedByKeys(sheet);
    });
    ASSERT_EQ(sheet.ShowModal(), wxID_OK);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(pm.GetGlobalTimerProc(), L"OnTick");
}

TEST_F(ValueDialogsGui, InsertObjectOffersOnlyTheTargetsKinds)
{
    // A target without an edit box: an INT variable dropped opens on the progress bar, the first kind it offers;
    // a click on the disabled edit box changes nothing.
    ControlVersions versions;
    // The -1 is what takes the edit box away from the target; the other kinds are present. Set
    // before the dialogs are built and kept for both of them.
    versions.Edit(-1).Button(1).Static(1).TextBox(1).ComboBox(1).Progress(1).Animation(1).CheckBox(1);
    {
        CDlgInsertObject dialog(frame, 5, false);
        dialog.CallAfter([&] {
            EXPECT_EQ(dialog.GetTitle(), "Inserisci oggetto");
            wxRadioButton* progress = dialog.Radio(CInsertObjectModel::IDC_KIND_PROGRESS);
            EXPECT_EQ(progress->GetLabel(), "Controllo avanzamento");
            EXPECT_TRUE(progress->GetValue());
            EXPECT_FALSE(dialog.Radio(CInsertObjectModel::IDC_KIND_EDIT)->IsEnabled());
            Click(dialog.Radio(CInsertObjectModel::IDC_KIND_EDIT));
            Click(dialog.Radio(CInsertObjectModel::IDC_KIND_ANIMATION));
            // The click on the disabled edit box comes first, so the animation's code, 512, must
            // result from the second click alone.
            EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.KindCode() == 512; }));
            Picture(dialog, "skevora_insert_object");
            Keys("key Return");
            EndedByKeys(dialog);
        });
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.KindCode(), 512u) << "the animation";
    }
    // A STRING parameter on that target: nothing to create, OK disabled.
    CDlgInsertObject none(frame, 17, true);
    // This dialog is not shown at all: the state is already settled by its constructor. A code of
    // 0 means that no kind is selected.
    EXPECT_EQ(none.KindCode(), 0u);
    EXPECT_FALSE(none.FindWindow(wxID_OK)->IsEnabled());
}

TEST_F(ValueDialogsGui, NewMessagePageProposesTheFirstFreeId)
{
    // The ids 1, 2 and 4 are taken, so the proposal must be 3, the gap, and not 5, the number
    // after the largest.
    AddPage(L"One", false, 1);
    AddPage(L"Two", false, 2);
    AddPage(L"Four", false, 4);
    CDlgNewPage dialog(frame, &pm.GetPageCode(), true);
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), "Nuova pagina messaggio");
        auto* id = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewPageModel::IDC_MESSAGE_ID));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->GetValue(), "3");
        // The name of a page that exists. The box appears and the dialog stays open, so the next
        // name can be typed over it.
        Retype(dialog.NameEdit(), "Two");
        Keys("key Return");
        EXPECT_TRUE(qetest::PumpUntil([&] { return boxes.size() == 1; })) << "a name taken";
        Retype(dialog.NameEdit(), "Three");
        Keys("key Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.Model().name, L"Three");
    EXPECT_EQ(dialog.Model().messageId, 3);
    EXPECT_TRUE(dialog.Model().popup);
}

TEST_F(ValueDialogsGui, TrackMinMaxNeedsBothAndIsWrittenBack)
{
    FillProject();
    ControlVersions versions;
    versions.Chart(2);
    CPageCodeChart chart;
    CPageChart object;
    object.SetCodeObjData(&chart);
    TrackDocument document(pm);
    TChartTrack track;
    // The dialog splits this into the variable Samples and the index 3, and must join them to the
    // same text again when writing back.
    track.m_variable = L"Samples[3]";
    // A scale is given so that its clearing shows: min/max and scale exclude each other, and the
    // written track must have an empty one.
    track.m_scaleY = L"2";
    CDlgTrackDef dialog(frame, track, &object, pm.GetPage(L"Main"), &document, &pm);
    dialog.CallAfter([&] {
        EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("Propriet\xC3\xA0 traccia"));
        EXPECT_EQ(dialog.DataList()->GetStringSelection(), "Samples");
        EXPECT_EQ(dialog.Edit(CTrackDefModel::IDC_INDEX_TEXT)->GetValue(), "3");
        EXPECT_FALSE(dialog.Edit(CTrackDefModel::IDC_MIN)->IsShown());
        Click(dialog.FindWindow(CTrackDefModel::IDC_MIN_MAX));
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.Edit(CTrackDefModel::IDC_MIN)->IsShown(); }));
        EXPECT_FALSE(dialog.Edit(CTrackDefModel::IDC_SCALE)->IsShown());
        Retype(dialog.Edit(CTrackDefModel::IDC_MIN), "0");
        Picture(dialog, "skevora_track_properties");
        Keys("key Return");
        EXPECT_TRUE(qetest::PumpUntil([&] { return boxes.size() == 1; })) << "a minimum alone";
        EXPECT_TRUE(dialog.IsModal());
        Retype(dialog.Edit(CTrackDefModel::IDC_MAX), "100");
        Keys("key Return");
        EndedByKeys(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // A fresh track, so that the values checked below come from ToTrack and not from the one the
    // dialog was opened with.
    TChartTrack written;
    dialog.ToTrack(written);
    EXPECT_EQ(written.m_variable, L"Samples[3]");
    EXPECT_EQ(written.m_yAxisMode, 1);
    EXPECT_EQ(written.m_scaleY, L"") << "switching to min/max cleared the scale";
    EXPECT_EQ(written.m_yMin, L"0");
    EXPECT_EQ(written.m_yMax, L"100");
}

TEST_F(ValueDialogsGui, TheOtherDialogsOpenTranslatedAndEscapeCancels)
{
    FillProject();
    struct Case {
        const char* title; // as the test dictionary gives it
        // Returns a dialog made with new; the loop below owns it and ends it with Destroy.
        std::function<wxDialog*()> make;
    };
    const Case cases[] = {
        {"Tipi di variabile", [&] { return new CDlgVarTypes(frame, &pm, L"INT"); }},
        {"Aggiungi lingua", [&] { return new CDlgNewLang(frame); }},
        {"Selezione procedura",
         [&] {
             // The empty host has no functions to add a procedure. The chooser must open all the
             // same.
             return new CDlgSelEvent(frame, std::make_unique<CSelEventModel>(&pm, L"Main", false, L""), {});
         }},
        {"Selezione stringa", [&] { return new CDlgResStringSel(frame, &pm); }},
        {"Primo piano del pulsante", [&] { return new CDlgBtnForeSel(frame, &pm, L"Start"); }},
        {"Formato stringa", [&] { return new CDlgStringFormat(frame, L"%@s"); }},
        {"Formato reale",
         [&] { return new CDlgFormat(frame, std::make_unique<CRealFormatModel>(std::vector<std::wstring>{})); }},
        {"Formato etichette X",
         [&] { return new CDlgFormat(frame, std::make_unique<CXLabelFormatModel>(std::vector<std::wstring>{})); }},
    };
    for (const Case& c : cases) {
        wxDialog* dialog = c.make();
        dialog->CallAfter([&] {
            EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8(c.title));
            // The picture is named after the window's own name and not its translated title, so
            // the file names do not depend on the dictionary.
            Picture(*dialog, std::string("skevora_") + dialog->GetName().ToStdString());
            Keys("key Escape");
            EndedByKeys(*dialog);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << c.title;
        // Heap windows in wxWidgets are released with Destroy and not delete. The pump afterwards
        // lets the pending deletion happen before the next dialog opens.
        dialog->Destroy();
        qetest::Pump();
    }
}
