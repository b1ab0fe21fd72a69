/*
 * Runs the window and menu translation on real wxWidgets controls, with the German dictionary from
 * the test data folder. Each test loads the language first, except the last, which checks that all
 * captions stay when none is loaded. Calls go through CDictionaryMng and the installed adapter,
 * apart from the tab test, which calls the library function directly.
 */
#include "QeLexicon/gui/TranslateWindows.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/wx.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeTest/GuiTest.h"

namespace {
// The dialog under translation; every text it shows is in the fixture dictionary.
struct Dialog {
    // Declared first because members are initialised in declaration order and the controls below
    // take it as their parent.
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Settings");
    wxStaticText* label = new wxStaticText(dialog, wxID_ANY, "&Name:");
    wxButton* cancel = new wxButton(dialog, wxID_CANCEL, "Cancel");
    wxButton* apply = new wxButton(dialog, wxID_APPLY, "&Apply");
    wxCheckBox* check = new wxCheckBox(dialog, wxID_ANY, "Enabled");
    wxRadioButton* radio = new wxRadioButton(dialog, wxID_ANY, "Automatic");
    wxStaticBox* group = new wxStaticBox(dialog, wxID_ANY, "Options");
    wxRadioBox* modes;
    // The same word as the cancel button's label, so the dictionary does hold a translation and an
    // unchanged value shows that the control was skipped.
    wxTextCtrl* edit = new wxTextCtrl(dialog, wxID_ANY, "Cancel");
    wxComboBox* combo;
    wxListCtrl* list = new wxListCtrl(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    Dialog()
    {
        // One array feeds both controls: "Fast" has to become "Schnell" in the radio box and stay
        // "Fast" in the combo box.
        const wxString choices[] = {"Fast", "Value"};
        modes = new wxRadioBox(dialog, wxID_ANY, "Mode", wxDefaultPosition, wxDefaultSize, 2, choices);
        combo = new wxComboBox(dialog, wxID_ANY, "Value", wxDefaultPosition, wxDefaultSize, 2, choices);
        list->InsertColumn(0, "Column");
        list->InsertColumn(1, "Value");
        // The row repeats the header text "Value"; the header has to turn into "Wert" while the
        // row stays.
        list->InsertItem(0, "Value");
    }
    // Deleting a wxWindow deletes its children too, so the controls need no cleanup of their own.
    ~Dialog() { delete dialog; }
    // Reads the header back from the control, with the mask set so that GetColumn fills in the
    // text.
    wxString Header(int i) const
    {
        wxListItem col;
        col.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(i, col);
        return col.GetText();
    }
};

class TranslateWindowsTest : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so a language loaded in one is not carried
    // into the next.
    CDictionaryMng dictionary{QE_TEST_DATA};
};
} // namespace

TEST_F(TranslateWindowsTest, DialogLabelsAreTranslatedUserDataIsNot)
{
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    Dialog d;
    // The cast to wxObject* comes before the conversion to void*, because the adapter casts back
    // to exactly that type.
    dictionary.TranslateDlg(static_cast<wxObject*>(d.dialog));
    EXPECT_EQ(d.dialog->GetTitle(), "Einstellungen");
    EXPECT_EQ(d.label->GetLabel(), "&Name:");
    EXPECT_EQ(d.cancel->GetLabel(), "Abbrechen");
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Cb" would
    // be read as one escape.
    EXPECT_EQ(d.apply->GetLabel(), wxString::FromUTF8("&\xC3\x9C"
                                                      "bernehmen"));
    EXPECT_EQ(d.check->GetLabel(), "Aktiviert");
    EXPECT_EQ(d.radio->GetLabel(), "Automatisch");
    EXPECT_EQ(d.group->GetLabel(), "Optionen");
    EXPECT_EQ(d.modes->GetLabel(), "Modus");
    EXPECT_EQ(d.modes->GetString(0), "Schnell");
    EXPECT_EQ(d.Header(0), "Spalte");
    EXPECT_EQ(d.Header(1), "Wert");
    EXPECT_EQ(d.edit->GetValue(), "Cancel") << "edit contents are the user's";
    EXPECT_EQ(d.combo->GetValue(), "Value");
    EXPECT_EQ(d.combo->GetString(0), "Fast");
    EXPECT_EQ(d.list->GetItemText(0), "Value") << "list contents are the user's";
}

TEST_F(TranslateWindowsTest, MenusKeepTheirAccelerators)
{
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menus");
    auto* bar = new wxMenuBar();
    auto* file = new wxMenu();
    file->Append(wxID_OPEN, "&Open...\tCtrl+O");
    auto* recent = new wxMenu();
    recent->Append(wxID_EXIT, "E&xit\tAlt+F4");
    // This item has no tab, so its whole label is the lookup key.
    file->AppendSubMenu(recent, "Recent");
    bar->Append(file, "&File");
    // The frame now owns the bar, the bar its menu and that menu the submenu; deleting the frame
    // frees them all.
    frame->SetMenuBar(bar);
    dictionary.TranslateMenu(static_cast<wxObject*>(bar));
    EXPECT_EQ(bar->GetMenuLabel(0), "&Datei");
    EXPECT_EQ(file->FindItem(wxID_OPEN)->GetItemLabel(), wxString::FromUTF8("&\xC3\x96"
                                                                            "ffnen...\tCtrl+O"));
    // "E&xit" is looked up with its mnemonic, and the translation brings its own in another
    // position.
    EXPECT_EQ(recent->FindItem(wxID_EXIT)->GetItemLabel(), "&Beenden\tAlt+F4");
    EXPECT_EQ(file->FindItemByPosition(1)->GetItemLabel(), wxString::FromUTF8("Zuletzt ge\xC3\xB6"
                                                                              "ffnet"));
    delete frame;
}

TEST_F(TranslateWindowsTest, TabCaptionsAreCutAt99Characters)
{
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs");
    auto* book = new wxNotebook(frame, wxID_ANY);
    book->AddPage(new wxPanel(book), "General");
    book->AddPage(new wxPanel(book), "Long");
    // The source caption "Long" has four characters, so the limit of 99 is met by the translation
    // alone. The number is written out below, so a changed constant makes the test fail.
    qe::TranslateTabCaptions(dictionary, book);
    EXPECT_EQ(book->GetPageText(0), "Allgemein");
    EXPECT_EQ(book->GetPageText(1).length(), 99u);
    EXPECT_TRUE(book->GetPageText(1).StartsWith("Eine sehr lange"));
    delete frame;
}

TEST_F(TranslateWindowsTest, WithoutADictionaryNothingChanges)
{
    Dialog d;
    dictionary.TranslateDlg(static_cast<wxObject*>(d.dialog));
    EXPECT_EQ(d.dialog->GetTitle(), "Settings");
    EXPECT_EQ(d.cancel->GetLabel(), "Cancel");
    EXPECT_EQ(d.Header(0), "Column");
    // Belongs to no menu bar, so it can live on the stack, and it takes the branch for a single
    // wxMenu.
    wxMenu menu;
    menu.Append(wxID_OPEN, "&Open...\tCtrl+O");
    dictionary.TranslateMenu(static_cast<wxObject*>(&menu));
    EXPECT_EQ(menu.FindItem(wxID_OPEN)->GetItemLabel(), "&Open...\tCtrl+O");
}
