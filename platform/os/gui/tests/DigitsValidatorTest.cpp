// The digits-only validator driven by xdotool in a modal dialog: letters typed are refused, digits taken, and
// Alt+letter reaches the dialog's mnemonic while the box has the keyboard.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "QeTest/GuiTest.h"
#include "os/gui/DigitsValidator.h"

using qe::CDigitsValidator;

TEST(DigitsValidator, TextsOfDigitsOnly)
{
    struct Case {
        const char* text;
        bool digits;
    } cases[] = {{"", true}, {"0123456789", true}, {"12a", false}, {"-1", false}, {" 1", false}, {"1.5", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CDigitsValidator::DigitsOnly(c.text), c.digits) << c.text;
    // The limits are compared from text because the last two values don't fit in 64 bits.
    // 18446744073709551616 is 2^64, which would wrap to 0 and wrongly pass as within the maximum;
    // leading zeros must not count as length either.
    struct Limit {
        const char* digits;
        unsigned long long maximum;
        bool within;
    } limits[] = {{"", 0, true},
                  {"2147483647", 2147483647ULL, true},
                  {"2147483648", 2147483647ULL, false},
                  {"0002147483647", 2147483647ULL, true},
                  {"18446744073709551615", ~0ULL, true},
                  {"18446744073709551616", ~0ULL, false},
                  {"99999999999999999999999", ~0ULL, false}};
    for (const Limit& l : limits)
        EXPECT_EQ(CDigitsValidator::AtMost(l.digits, l.maximum), l.within) << l.digits << " <= " << l.maximum;
}

TEST(DigitsValidator, LettersAreRefusedAndAltLetterReachesTheMnemonic)
{
    wxDialog dialog(nullptr, wxID_ANY, "digits", wxPoint(40, 40), wxDefaultSize);
    // The dialog lives on the stack and, as parent, destroys the controls made with new.
    auto* text = new wxTextCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                CDigitsValidator());
    auto* box = new wxCheckBox(&dialog, wxID_ANY, "Fill with &zeroes");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 8);
    sizer->Add(box, 0, wxALL, 8);
    dialog.SetSizerAndFit(sizer);
    // This switch is global to the toolkit, so it is turned back off at the end of the test.
    wxValidator::SuppressBellOnError(true);
    // ShowModal blocks, so the steps are queued beforehand and run inside its event loop. They use
    // EXPECT throughout: an ASSERT would return before EndModal and leave the dialog open for
    // good.
    dialog.CallAfter([&] {
        dialog.Raise();
        // xdotool's keys go to whichever window has the keyboard, so activation and focus are
        // awaited before typing.
        EXPECT_TRUE(qetest::PumpUntil([&] { return dialog.IsActive(); }));
        text->SetFocus();
        EXPECT_TRUE(qetest::PumpUntil([&] { return wxWindow::FindFocus() == text; }));
        qetest::RunPumping("xdotool type 1a2");
        EXPECT_TRUE(qetest::PumpUntil([&] { return text->GetValue() == "12"; })) << text->GetValue();
        qetest::RunPumping("xdotool key alt+z");
        EXPECT_TRUE(qetest::PumpUntil([&] { return box->GetValue(); }));
        // The z must have gone to the check box alone and left no trace in the text.
        EXPECT_EQ(text->GetValue(), "12");
        EXPECT_TRUE(dialog.Validate());
        dialog.EndModal(wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    wxValidator::SuppressBellOnError(false);
}
