// File > Options shows the text editors' pages: "Text Editors" and "Language" (screenshot options-text.png);
// Cancel changes nothing, OK writes the fonts (a stored size the combo does not offer stays, and so does a stored
// face the desktop lacks).
#include <gtest/gtest.h>

#include <wx/bookctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeTest/GuiTest.h"
#include "os/Profile.h"
#include "text/gui/OptionPages.h"
#include "text/gui/source/SourceEditors.h"

TEST(TextOptionsGui, PagesInTheOptionsSheet)
{
    RegisterSourceEditors();
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteInt(L"Settings", L"TxtFontDim", 130);
    profile.WriteString(L"Settings", L"VarFontName", L"Arial");
    // A face this desktop lacks stays the stored one through OK (the first installed face was taken before).
    profile.WriteString(L"Settings", L"TxtFontName", L"No Such Mono");
    {
        // Cancel: the sheet closes without taking the pages' values.
        CPSOption sheet(nullptr, "Options");
        sheet.Show();
        qetest::Pump();
        sheet.Hide();
    }
    EXPECT_EQ(profile.GetInt(L"Settings", L"TxtFontDim", 0), 130);

    auto* sheet = new CPSOption(nullptr, "Options");
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    // After the sheet's own "General" page.
    ASSERT_GE(book->GetPageCount(), 3u);
    EXPECT_EQ(book->GetPageText(1), "Text Editors");
    EXPECT_EQ(book->GetPageText(2), "Language");
    auto* page = dynamic_cast<CILPPOption*>(book->GetPage(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Options().codeSize, 13);
    book->SetSelection(1);
    sheet->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return sheet->IsShownOnScreen(); }, 3000));
    qetest::Pump();
    const wxRect rect = sheet->GetScreenRect();
    qetest::RunPumping("import -window root -crop " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                       "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y) + " '" + std::string(QE_BIN_DIR) +
                       "/../testhome/options-text.png'");
    // OK: what the dialog's OK does with its pages.
    ASSERT_TRUE(sheet->Validate());
    ASSERT_TRUE(sheet->TransferDataFromWindow());
    EXPECT_EQ(profile.GetInt(L"Settings", L"TxtFontDim", 0), 130); // unchanged size written back as it was
    EXPECT_EQ(profile.GetString(L"Settings", L"VarFontName", L""), L"Arial");
    EXPECT_EQ(profile.GetString(L"Settings", L"TxtFontName", L""), L"No Such Mono");
    auto* language = dynamic_cast<CLangPPOption*>(book->GetPage(2));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->Options().Rows().front().text, L"Default [ English ]");
    sheet->Destroy();
    qetest::Pump();
    profile.WriteInt(L"Settings", L"TxtFontDim", 100);
}
