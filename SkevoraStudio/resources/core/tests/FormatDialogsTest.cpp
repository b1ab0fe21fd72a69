// The display format dialogs: the texts built from the controls and read back into the same controls, the
// refusals, the enabling rules' edge cases; every plain real format applied to 3.14 by glibc's snprintf and by
// Python's "%" operator, which must print the same text with the intended width and decimals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "DialogFixture.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/resources/core/FormatModel.h"
#include "os/Utf8.h"

using namespace skevora;
using F = CFormatModel;

namespace {
// Drives the format models without a window, as a user would: a model is opened on a text, boxes
// and digit fields are set, OK is pressed, and the resulting text is compared. Open comes before
// the clicks because it derives the controls from the text. The main table also opens the built
// text in a second model to see the same controls return, and the last test prints a number with
// the built texts. The enumerators select the model that Make constructs.
enum class Dialog { Integer, Real, XLabel };

// An empty custom list hides the custom format controls and shortens the dialog. The integer model
// gets false for the ordinary variant; true gives the combo box variant tried in EnablingRules.
std::unique_ptr<CFormatModel> Make(Dialog dialog, std::vector<std::wstring> custom = {})
{
    switch (dialog) {
    case Dialog::Integer:
        return std::make_unique<CIntFormatModel>(false, std::vector<std::wstring>{L"Colours"}, std::move(custom));
    case Dialog::Real:
        return std::make_unique<CRealFormatModel>(std::move(custom));
    case Dialog::XLabel:
        return std::make_unique<CXLabelFormatModel>(std::move(custom));
    }
    // Reached just for a value outside the three enumerators. Callers dereference the result
    // untested, so a new enumerator needs its own case.
    return nullptr;
}

// The check boxes that are set, as their ids.
std::set<int> CheckedBoxes(const CFormatModel& model)
{
    // The same ids are asked of all three models, so the integer dialog has to answer false for
    // IDC_TIME, or its reopened set would not match. A box missing from this list would escape the
    // comparison.
    std::set<int> on;
    for (int id : {F::IDC_INTEGERS, F::IDC_DECIMALS, F::IDC_HEX_UPPER, F::IDC_HEX_LOWER, F::IDC_ZEROES, F::IDC_SIGN,
                   F::IDC_PASSWORD, F::IDC_METRIC, F::IDC_CUSTOM, F::IDC_ENUMERATIVE, F::IDC_AUTO_DECIMALS, F::IDC_TIME})
        if (model.Checked(id))
            on.insert(id);
    return on;
}

// Digits left out of a case stay at 1 and are still written to the model; the expected "%@d" for
// the password alone shows that digits without their box are ignored.
struct Controls {
    std::set<int> checks;
    int integers = 1;
    int decimals = 1;
};

// Sets the controls on a dialog opened on an empty text, clicking each box as a user does, and presses OK.
bool Build(CFormatModel& model, const Controls& controls, ScriptedUser& user)
{
    model.format.clear();
    model.Open();
    // The set yields ids in ascending order, not in the order written in the case. SetChecked
    // changes the mark, and Click lets the model react to it.
    for (int id : controls.checks) {
        model.SetChecked(id, true);
        model.Click(id);
    }
    // Set after the clicks, so that nothing a click does to the digits can replace the numbers of
    // the case.
    model.integerDigits = controls.integers;
    model.decimalDigits = controls.decimals;
    return model.Ok(user);
}
} // namespace

TEST(FormatDialogs, BuiltTextsReadBackIntoTheSameControls)
{
    struct Case {
        const char* why;
        Dialog dialog;
        Controls controls;
        const wchar_t* text; // the text built; empty: refused with the message
        const wchar_t* message;
    };
    // The width counts the integer digits, the decimals with their point, and the sign: 5 + (2 +
    // 1) + 1 = 9 gives "%+09.2d". The cases put the limit between 31 and 32: a real with 31
    // integers alone is accepted, while 31 plus the sign, or 29 + 3, makes 32 and is refused with
    // the integer digits named in the message. Integers 0 and decimals 0 or 8 are refused as well.
    // Automatic decimals leave a bare point that adds nothing to the width, as in "%6.f".
    const Case cases[] = {
        {"integers 5, decimals 2, sign and zeroes", Dialog::Integer,
         {{F::IDC_INTEGERS, F::IDC_DECIMALS, F::IDC_SIGN, F::IDC_ZEROES}, 5, 2}, L"%+09.2d", L""},
        {"password alone", Dialog::Integer, {{F::IDC_PASSWORD}}, L"%@d", L""},
        {"metric with integers 3", Dialog::Integer, {{F::IDC_METRIC, F::IDC_INTEGERS}, 3}, L"[%3d]um", L""},
        {"hexadecimal upper case, integers 4, zeroes", Dialog::Integer,
         {{F::IDC_HEX_UPPER, F::IDC_INTEGERS, F::IDC_ZEROES}, 4}, L"%04X", L""},
        {"hexadecimal lower case", Dialog::Integer, {{F::IDC_HEX_LOWER, F::IDC_INTEGERS}, 8}, L"%8x", L""},
        {"integers 31 with decimals 1: width 33", Dialog::Integer, {{F::IDC_INTEGERS, F::IDC_DECIMALS}, 31, 1}, L"",
         L"Invalid integer value: 31"},
        {"integer decimals 8", Dialog::Integer, {{F::IDC_DECIMALS}, 1, 8}, L"", L"Invalid decimal value: 8"},
        {"integer decimals 0", Dialog::Integer, {{F::IDC_DECIMALS}, 1, 0}, L"", L"Invalid decimal value: 0"},
        {"real integers 31 alone", Dialog::Real, {{F::IDC_INTEGERS}, 31}, L"%31f", L""},
        {"real integers 31 with the sign: width 32", Dialog::Real, {{F::IDC_INTEGERS, F::IDC_SIGN}, 31}, L"",
         L"Invalid integer value: 31"},
        {"real 4 and 2", Dialog::Real, {{F::IDC_INTEGERS, F::IDC_DECIMALS}, 4, 2}, L"%7.2f", L""},
        {"real 4 and 2 with the sign", Dialog::Real, {{F::IDC_INTEGERS, F::IDC_DECIMALS, F::IDC_SIGN}, 4, 2},
         L"%+8.2f", L""},
        {"real 29 and 2: width 32", Dialog::Real, {{F::IDC_INTEGERS, F::IDC_DECIMALS}, 29, 2}, L"",
         L"Invalid integer value: 29"},
        {"real decimals 8", Dialog::Real, {{F::IDC_DECIMALS}, 1, 8}, L"", L"Invalid decimal value: 8"},
        {"real integers 0", Dialog::Real, {{F::IDC_INTEGERS}, 0}, L"", L"Invalid integer value: 0"},
        {"real password alone", Dialog::Real, {{F::IDC_PASSWORD}}, L"%@f", L""},
        {"real metric", Dialog::Real, {{F::IDC_METRIC, F::IDC_INTEGERS, F::IDC_DECIMALS}, 3, 1}, L"[%5.1f]um", L""},
        {"automatic decimals, integers 6", Dialog::Real, {{F::IDC_AUTO_DECIMALS, F::IDC_INTEGERS}, 6}, L"%6.f", L""},
        {"automatic decimals alone", Dialog::Real, {{F::IDC_AUTO_DECIMALS}}, L"%.f", L""},
        {"X label 2 and 1 with zeroes", Dialog::XLabel, {{F::IDC_INTEGERS, F::IDC_DECIMALS, F::IDC_ZEROES}, 2, 1},
         L"%04.1f", L""},
        {"X label metric", Dialog::XLabel, {{F::IDC_METRIC}}, L"[%f]um", L""},
    };
    for (const Case& c : cases) {
        ScriptedUser user;
        std::unique_ptr<CFormatModel> model = Make(c.dialog);
        const bool built = Build(*model, c.controls, user);
        const std::wstring message = c.message;
        EXPECT_EQ(built, message.empty()) << c.why;
        if (!message.empty()) {
            ASSERT_EQ(user.boxes.size(), 1u) << c.why;
            EXPECT_EQ(user.boxes[0].text, message) << c.why;
            EXPECT_EQ(user.boxes[0].flags, kMbOk | kMbIconWarning) << c.why;
            continue;
        }
        EXPECT_EQ(model->format, c.text) << c.why;
        EXPECT_TRUE(user.boxes.empty()) << c.why;

        // Just the text passes to the second model, so a control that comes back must have been
        // encoded in it: "%+09.2d" has to yield 9 - 1 - 3 = 5 integers again.
        std::unique_ptr<CFormatModel> reopened = Make(c.dialog);
        reopened->format = model->format;
        reopened->Open();
        EXPECT_EQ(CheckedBoxes(*reopened), c.controls.checks) << c.why << ": reopened";
        // A text without a width or precision cannot carry the digits, so they are compared where
        // the box was checked.
        if (c.controls.checks.count(F::IDC_INTEGERS)) {
            EXPECT_EQ(reopened->integerDigits, c.controls.integers) << c.why;
        }
        if (c.controls.checks.count(F::IDC_DECIMALS)) {
            EXPECT_EQ(reopened->decimalDigits, c.controls.decimals) << c.why;
        }
        // OK without a change gives the text again.
        EXPECT_TRUE(reopened->Ok(user)) << c.why;
        EXPECT_EQ(reopened->format, c.text) << c.why;
    }
}

TEST(FormatDialogs, TextAroundARealConversionSurvivesAndAnIntegerStartsAfresh)
{
    ScriptedUser user;
    CRealFormatModel real({});
    // Width 5 less one decimal and the point gives 3 integers. With 2 decimals the width is
    // recomputed as 3 + 1 + 2 = 6, and the text on both sides stays.
    real.format = L"T=%5.1f C";
    real.Open();
    EXPECT_EQ(real.integerDigits, 3);
    real.decimalDigits = 2;
    ASSERT_TRUE(real.Ok(user));
    EXPECT_EQ(real.format, L"T=%6.2f C");

    CIntFormatModel integer(false, {}, {});
    integer.format = L"N=%5d pcs";
    integer.Open();
    ASSERT_TRUE(integer.Ok(user));
    EXPECT_EQ(integer.format, L"%5d");
}

TEST(FormatDialogs, CustomFormatsAndTheShorterDialog)
{
    ScriptedUser user;
    for (Dialog dialog : {Dialog::Integer, Dialog::Real, Dialog::XLabel}) {
        std::unique_ptr<CFormatModel> model = Make(dialog, {L"Temp", L"Press"});
        // A custom format is stored as "CF:" and its name; the selection is the name's index in
        // the list given to the constructor.
        model->format = L"CF:Press";
        model->Open();
        EXPECT_TRUE(model->Checked(F::IDC_CUSTOM));
        EXPECT_EQ(model->selectedCustom, 1);
        EXPECT_EQ(model->ShrinkHeight(), 0);
        EXPECT_TRUE(model->States().IsEnabled(F::IDC_CUSTOM_LIST));
        EXPECT_FALSE(model->States().IsEnabled(F::IDC_INTEGERS));
        ASSERT_TRUE(model->Ok(user));
        EXPECT_EQ(model->format, L"CF:Press");

        // A click on "Target custom format" chooses the first name.
        std::unique_ptr<CFormatModel> plain = Make(dialog, {L"Temp", L"Press"});
        plain->Open();
        plain->SetChecked(F::IDC_CUSTOM, true);
        plain->Click(F::IDC_CUSTOM);
        ASSERT_TRUE(plain->Ok(user));
        EXPECT_EQ(plain->format, L"CF:Temp");

        // Without custom formats the controls are hidden; a custom text disables everything and OK empties it.
        std::unique_ptr<CFormatModel> none = Make(dialog);
        // Read before Open, so the amount depends on the dialog and its empty custom list, not on
        // the text.
        EXPECT_EQ(none->ShrinkHeight(), dialog == Dialog::Integer ? 113 : 103);
        none->format = L"CF:Temp";
        none->Open();
        EXPECT_FALSE(none->States().IsShown(F::IDC_CUSTOM));
        EXPECT_FALSE(none->States().IsShown(F::IDC_CUSTOM_LIST));
        for (int id : {F::IDC_INTEGERS, F::IDC_DECIMALS, F::IDC_SIGN, F::IDC_ZEROES, F::IDC_METRIC})
            EXPECT_FALSE(none->States().IsEnabled(id)) << id;
        ASSERT_TRUE(none->Ok(user));
        EXPECT_EQ(none->format, L"");
    }
    EXPECT_TRUE(user.boxes.empty());
}

TEST(FormatDialogs, EnablingRules)
{
    // An enumeration and a custom format are supplied so that their boxes, when found disabled
    // below, are closed by the hexadecimal box and not by an empty list.
    CIntFormatModel integer(false, {L"Colours"}, {L"Temp"});
    integer.Open();
    EXPECT_TRUE(integer.States().IsEnabled(F::IDC_ENUMERATIVE));
    integer.SetChecked(F::IDC_HEX_UPPER, true);
    integer.Click(F::IDC_HEX_UPPER);
    for (int id : {F::IDC_DECIMALS, F::IDC_SIGN, F::IDC_HEX_LOWER, F::IDC_PASSWORD, F::IDC_ENUMERATIVE, F::IDC_CUSTOM})
        EXPECT_FALSE(integer.States().IsEnabled(id)) << id;
    EXPECT_TRUE(integer.States().IsEnabled(F::IDC_ZEROES));

    CIntFormatModel enumerations(false, {L"Colours", L"Modes"}, {});
    enumerations.Open();
    enumerations.SetChecked(F::IDC_ENUMERATIVE, true);
    enumerations.Click(F::IDC_ENUMERATIVE);
    EXPECT_EQ(enumerations.selectedEnumeration, 0) << "the click chooses the first enumeration";
    EXPECT_TRUE(enumerations.States().IsEnabled(F::IDC_ENUM_LIST));
    EXPECT_FALSE(enumerations.States().IsEnabled(F::IDC_INTEGERS));

    // Combo boxes: enumerations only, "Enumerative" checked and fixed; OK without a selection gives nothing.
    ScriptedUser user;
    CIntFormatModel combo(true, {L"Colours"}, {});
    // "%d" names no enumeration, so the fixed box has no entry selected, and OK still succeeds but
    // drops the old text.
    combo.format = L"%d";
    combo.Open();
    EXPECT_TRUE(combo.Checked(F::IDC_ENUMERATIVE));
    EXPECT_FALSE(combo.States().IsEnabled(F::IDC_ENUMERATIVE));
    ASSERT_TRUE(combo.Ok(user));
    EXPECT_EQ(combo.format, L"");
    combo.format = L"Colours";
    combo.Open();
    EXPECT_EQ(combo.selectedEnumeration, 0);
    ASSERT_TRUE(combo.Ok(user));
    EXPECT_EQ(combo.format, L"Colours");

    // A text the parser refuses: nothing checked, everything enabled.
    for (Dialog dialog : {Dialog::Integer, Dialog::Real, Dialog::XLabel}) {
        std::unique_ptr<CFormatModel> model = Make(dialog);
        // The brackets and "um" have the shape of a metric format, but the wrapping alone must not
        // check the metric box when the conversion inside is unknown.
        model->format = L"[%q]um";
        model->Open();
        EXPECT_TRUE(CheckedBoxes(*model).empty());
        for (int id : {F::IDC_INTEGERS, F::IDC_INTEGER_DIGITS, F::IDC_DECIMAL_DIGITS, F::IDC_PASSWORD, F::IDC_SIGN})
            EXPECT_TRUE(model->States().IsEnabled(id)) << id;
    }

    // Reals: the password excludes sign, zeroes, metric and automatic decimals, and they exclude it.
    CRealFormatModel real({});
    real.Open();
    real.SetChecked(F::IDC_AUTO_DECIMALS, true);
    real.Click(F::IDC_AUTO_DECIMALS);
    EXPECT_FALSE(real.States().IsEnabled(F::IDC_PASSWORD));
    EXPECT_FALSE(real.States().IsEnabled(F::IDC_DECIMALS));
    real.SetChecked(F::IDC_AUTO_DECIMALS, false);
    real.SetChecked(F::IDC_PASSWORD, true);
    real.Click(F::IDC_PASSWORD);
    // The integers box is closed too, since a password format such as "%@f" has no width.
    for (int id : {F::IDC_INTEGERS, F::IDC_SIGN, F::IDC_ZEROES, F::IDC_METRIC, F::IDC_AUTO_DECIMALS})
        EXPECT_FALSE(real.States().IsEnabled(id)) << id;
}

TEST(FormatDialogs, ChartTimeFormatsAndStrings)
{
    ScriptedUser user;
    CXLabelFormatModel label({});
    // This is also the beginning of "hh:mm:ss", so the selection must rest on the whole text:
    // index 1, not 2.
    label.format = L"hh:mm";
    label.Open();
    EXPECT_TRUE(label.Checked(F::IDC_TIME));
    ASSERT_EQ(label.TimeFormats(), (std::vector<std::wstring>{L"mm:ss", L"hh:mm", L"hh:mm:ss"}));
    // Parallel to TimeFormats: index 1 is "hh:mm" with type 4. selectedTime holds the index, not
    // the type.
    EXPECT_EQ(label.TimeTypes(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(label.selectedTime, 1);
    EXPECT_FALSE(label.States().IsEnabled(F::IDC_INTEGERS));
    ASSERT_TRUE(label.Ok(user));
    EXPECT_EQ(label.format, L"hh:mm");

    // An empty text is no time format (the list's search for a beginning would take the first entry).
    CXLabelFormatModel empty({});
    empty.Open();
    EXPECT_FALSE(empty.Checked(F::IDC_TIME));
    empty.SetChecked(F::IDC_TIME, true);
    empty.Click(F::IDC_TIME);
    EXPECT_EQ(empty.selectedTime, 0);
    ASSERT_TRUE(empty.Ok(user));
    EXPECT_EQ(empty.format, L"mm:ss");

    // Ok takes no user here, as the text follows from the password flag alone. It may be called
    // again without a new Open and writes the text for the current flag.
    CStringFormatModel text;
    text.format = L"%@s";
    text.Open();
    EXPECT_TRUE(text.password);
    text.password = false;
    text.Ok();
    EXPECT_EQ(text.format, L"%s");
    text.password = true;
    text.Ok();
    EXPECT_EQ(text.format, L"%@s");
}

// Every plain real format the dialog builds (integers 1..10 or none, decimals 1..7 or none, sign, zeroes) printed
// with glibc and with Python: the same text, the width asked for and the decimals asked for.
TEST(FormatDialogs, PlainRealFormatsPrintAsGlibcAndPythonPrintThem)
{
    struct Built {
        std::string format;
        int width; // -1: none
        int decimals;
        bool sign;
    };
    std::vector<Built> built;
    ScriptedUser user;
    for (int integers = 0; integers <= 10; ++integers)
        for (int decimals = 0; decimals <= 7; ++decimals)
            for (int flags = 0; flags < 4; ++flags) {
                Controls controls;
                if (integers)
                    controls.checks.insert(F::IDC_INTEGERS), controls.integers = integers;
                if (decimals)
                    controls.checks.insert(F::IDC_DECIMALS), controls.decimals = decimals;
                if (flags & 1)
                    controls.checks.insert(F::IDC_SIGN);
                if (flags & 2)
                    controls.checks.insert(F::IDC_ZEROES);
                CRealFormatModel model({});
                ASSERT_TRUE(Build(model, controls, user));
                // Integers, point with decimals, and sign: 4, 2 and the sign give 4 + 3 + 1 = 8.
                // Zeroes fill the field and add nothing. The largest width is 10 + 8 + 1 = 19,
                // below the 32 at which OK refuses, so Build must succeed for all combinations.
                const int width = integers ? integers + (decimals ? decimals + 1 : 0) + (flags & 1) : -1;
                // Without a precision printf writes six decimals, which is what a clear decimals
                // box must lead to.
                built.push_back({qe::Utf8FromWide(model.format), width, decimals ? decimals : 6, (flags & 1) != 0});
            }
    ASSERT_EQ(built.size(), 11u * 8u * 4u);

    TempFolder folder;
    std::string lines;
    for (const Built& b : built)
        lines += b.format + "\n";
    folder.Write("formats.txt", lines);
    int status = 0;
    // The script strips the line end before it applies the format, so each format prints one line
    // and the results can be paired by order.
    const std::string python = RunCommand(Python() + " -c \"import sys\nfor line in open(sys.argv[1]):\n    "
                                                      "print(line.rstrip('\\n') % 3.14)\" '" +
                                              folder.path().string() + "/formats.txt'",
                                          status);
    ASSERT_EQ(status, 0);
    std::istringstream printed(python);
    for (const Built& b : built) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, b.format.c_str(), 3.14);
        std::string byPython;
        ASSERT_TRUE(std::getline(printed, byPython)) << b.format;
        EXPECT_EQ(byPython, buffer) << b.format;
        const std::string text = buffer;
        // "3." and the decimals, with the sign when asked; a wider field is filled to its width.
        const int natural = 2 + b.decimals + (b.sign ? 1 : 0);
        // A width is a minimum: "%3f" still prints the 8 characters of "3.140000", while "%+8.2f"
        // fills 5 characters up to 8. The -1 for no width loses to the natural length.
        EXPECT_EQ(int(text.size()), std::max(b.width, natural)) << b.format;
        EXPECT_EQ(text.find('+') != std::string::npos, b.sign) << b.format;
        const std::size_t point = text.find('.');
        // Asserted before the subtraction, which would be meaningless with npos. Filling goes to
        // the left, so in "+0003.14" the point is at 5 and 8 - 5 - 1 = 2 decimals follow.
        ASSERT_NE(point, std::string::npos) << b.format;
        EXPECT_EQ(int(text.size() - point - 1), b.decimals) << b.format;
    }
    // A fixed sample independent of the loop's arithmetic; the search then proves that this
    // format, from integers 4, decimals 2, sign and zeroes, was among those built.
    char sample[32];
    std::snprintf(sample, sizeof sample, "%+08.2f", 3.14);
    EXPECT_STREQ(sample, "+0003.14");
    EXPECT_NE(std::find_if(built.begin(), built.end(), [](const Built& b) { return b.format == "%+08.2f"; }),
              built.end());
}
