// The editors' windows that need a toolkit: the variables editor's cell-button dialogs as a user leaves them
// (their controls' states follow the choices, OK writes the variable, a refusal keeps the dialog) and the
// procedure's printed listing, through the PostScript printer into a PDF read back by pdftotext.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/gui/EditorWindows.h"
#include "SkevoraStudio/resources/editors/gui/VarDialogWindows.h"
#include "os/gui/PrintToPdf.h"
#include "text/core/TextBuffer.h"
#include "text/gui/ListingPrintout.h"
#include "text/model/ILPrintManager.h"

namespace skevora::test {
namespace {

// Gives null both when no child has the id and when the child is of another class, so a wrong type
// shows up as a null pointer.
template <class T>
T* Child(wxWindow& dialog, int id)
{
    return dynamic_cast<T*>(dialog.FindWindow(id));
}

// SetValue() sends no event, so the one a user's click would cause is sent by hand; without it the
// dialog's handler would not run and the fields would keep their old enabling.
void Click(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue());
    box->GetEventHandler()->ProcessEvent(event);
}

// Setting a radio clears the others of its group. The event matters to the size dialog, which
// reacts to it; the address dialog reads its radios only at OK.
void Choose(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    radio->GetEventHandler()->ProcessEvent(event);
}

// A failed ASSERT_NE leaves only this helper, so the calling test runs on after the failure is
// recorded.
void Press(wxWindow& dialog, int id)
{
    auto* button = Child<wxButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

TEST(VarDialogWindows, AddressFieldsFollowTheCheckBoxAndOkWritesThem)
{
    CPlcVar v(L"Out", L"DINT");
    // The four numbers are kind, size class, data block and index: 2 selects the second location
    // radio (output) and 3 the fourth size radio (double word).
    v.GetLocation().Set(2, 3, 5, 7);
    auto* dialog = new CDlgVarAddr(nullptr, v);
    auto* automatic = dialog->AutomaticBox();
    EXPECT_FALSE(automatic->GetValue());
    EXPECT_TRUE(Child<wxRadioButton>(*dialog, 5454)->GetValue()) << "output";
    EXPECT_TRUE(Child<wxRadioButton>(*dialog, 5450)->GetValue()) << "double word";
    EXPECT_EQ(Child<wxTextCtrl>(*dialog, 5458)->GetValue(), "5");
    EXPECT_TRUE(Child<wxTextCtrl>(*dialog, 5459)->IsEnabled());
    Click(automatic);
    EXPECT_FALSE(Child<wxTextCtrl>(*dialog, 5459)->IsEnabled()) << "automatic: the fields wait";
    EXPECT_FALSE(Child<wxRadioButton>(*dialog, 5451)->IsEnabled());
    Click(automatic);
    Choose(Child<wxRadioButton>(*dialog, 5456));
    Choose(Child<wxRadioButton>(*dialog, 5448));
    // Only the index is edited; the data block keeps its 5, which the checks below expect back.
    Child<wxTextCtrl>(*dialog, 5459)->ChangeValue("12");
    // The dialog is never shown: the test calls the step that OK would run, and destroys the
    // window itself.
    ASSERT_TRUE(dialog->TransferDataFromWindow());
    // Memory is the third location radio, counted from 1, hence 3; word is the third size radio,
    // counted from 0, hence 2.
    EXPECT_EQ(v.GetLocation().GetKind(), 3);
    EXPECT_EQ(v.GetLocation().GetSize(), 2);
    EXPECT_EQ(v.GetLocation().GetDataBlock(), 5);
    EXPECT_EQ(v.GetLocation().GetIndex(), 12);
    dialog->Destroy();

    auto* fixed = new CDlgVarAddr(nullptr, v, false);
    EXPECT_FALSE(fixed->AutomaticBox()->IsEnabled()) << "automatic addresses not allowed";
    fixed->Destroy();
}

TEST(VarDialogWindows, SizeOfAStringAndAnIllegalSizeKeepsTheDialog)
{
    CPlcVar text(L"Name", L"STRING");
    // A string's dimension is shown less one: 21 here appears as "20" in the edit.
    text.SetDims(CVarDims(21));
    text.GetDims().SetString(true);
    auto* dialog = new CDlgVarSize(nullptr, text);
    EXPECT_FALSE(Child<wxRadioButton>(*dialog, 5647)->IsEnabled()) << "a string is no scalar";
    EXPECT_EQ(Child<wxRadioButton>(*dialog, 5650)->GetLabel(), "String");
    EXPECT_EQ(Child<wxTextCtrl>(*dialog, 5461)->GetValue(), "20");
    dialog->Destroy();

    CPlcVar v(L"Level", L"INT");
    dialog = new CDlgVarSize(nullptr, v);
    EXPECT_FALSE(Child<wxTextCtrl>(*dialog, 5461)->IsEnabled()) << "a scalar: the number waits";
    Choose(Child<wxRadioButton>(*dialog, 5650));
    EXPECT_TRUE(Child<wxTextCtrl>(*dialog, 5461)->IsEnabled());
    // The refused text must leave the variable at one element, and the same dialog must then
    // accept "5", which shows that a refusal does no lasting harm.
    Child<wxTextCtrl>(*dialog, 5461)->ChangeValue("x, y");
    EXPECT_FALSE(dialog->TransferDataFromWindow()) << "an illegal size keeps the dialog open";
    EXPECT_EQ(v.GetNumElems(), 1);
    Child<wxTextCtrl>(*dialog, 5461)->ChangeValue("5");
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(v.GetNumElems(), 5);
    dialog->Destroy();
}

TEST(VarDialogWindows, InitValueStoresWhatTheParserTakes)
{
    CPlcVar v(L"Speed", L"INT");
    auto* dialog = new CDlgVarInit(nullptr, v);
    EXPECT_EQ(dialog->GetTitle(), "Init values for: Speed (INT)");
    // ChangeValue() sets the text without sending an event; that is enough here, as the dialog
    // reads the edit only at OK.
    Child<wxTextCtrl>(*dialog, 5705)->ChangeValue("7");
    ASSERT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(v.GetInit().GetInitString(), L"7");
    dialog->Destroy();
}

TEST(VarDialogWindows, GroupsAddedOnceAndRemoved)
{
    CEnum groups;
    // The group with the empty name is not listed: the dialog opens on "Motors", and after
    // "Drives" is added the list holds two rows, not three.
    groups.Add(0, L"");
    groups.Add(1, L"Motors");
    auto* dialog = new CDlgVarGroup(nullptr, groups);
    auto* name = Child<wxTextCtrl>(*dialog, 5480);
    auto* list = Child<wxListBox>(*dialog, 5479);
    EXPECT_EQ(name->GetValue(), "Motors") << "the first group selected at opening";
    name->ChangeValue("Drives");
    Press(*dialog, 5481);
    name->ChangeValue("Motors");
    Press(*dialog, 5481);
    ASSERT_EQ(list->GetCount(), 2u) << "a name held already is not added again";
    EXPECT_EQ(list->GetString(0), "Drives") << "the list is sorted";
    // The new group takes the value after the highest one held: with 0 and 1 present, "Drives"
    // gets 2.
    EXPECT_EQ(dialog->Groups().GetVal(dialog->Groups().FindString(L"Drives")), 2);
    // No event follows SetSelection(), so the edit does not change, but removal goes by the list's
    // selection. "Drives" goes first, which leaves "Motors" in row 0 for the second press.
    list->SetSelection(0);
    Press(*dialog, 5482);
    list->SetSelection(0);
    Press(*dialog, 5482);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(name->GetValue(), "") << "removing the last group clears the edit";
    // The dialog works on its own list, so both removals leave the caller's enumeration as it was.
    EXPECT_EQ(groups.FindString(L"Motors") >= 0, true) << "the caller's list is untouched until OK";
    dialog->Destroy();
}

TEST(ProcedurePrint, TheListingPrintsTitleAndLines)
{
    TempFolder folder;
    CCrystalTextBuffer buffer;
    buffer.LoadFromString(L"Counter := Counter + 1;\r\nTicks := Ticks + 1;\r\n");
    CListingPrintout printout(ProcedureListing(buffer, L"CountUp - [Main]", L"counter"), "CountUp - [Main]");
    const std::filesystem::path pdf = folder.path() / "countup.pdf";
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    // The -layout option keeps text that stands side by side on one output line, so a line number
    // and its code can be matched together; the final "-" sends the text to standard output.
    const std::string text = qetest::RunPumping("pdftotext -layout '" + pdf.string() + "' -").output;
    // The title (PostScript's hyphen reads back as a minus sign).
    EXPECT_NE(text.find("CountUp"), std::string::npos) << text;
    EXPECT_NE(text.find("[Main]"), std::string::npos) << text;
    EXPECT_NE(text.find("1 Counter := Counter + 1;"), std::string::npos) << text;
    EXPECT_NE(text.find("Ticks := Ticks + 1;"), std::string::npos) << text;
    // Two short lines fit on one page, so the page count must be 1 as well.
    EXPECT_NE(text.find("Page:1 of 1"), std::string::npos) << text;
    // The header names the page project and the kind.
    EXPECT_NE(text.find("Project : counter"), std::string::npos) << text;
    EXPECT_NE(text.find("PROCEDURE"), std::string::npos) << text;
}

} // namespace
} // namespace skevora::test
