// The program options' own pages driven as a user does (sizes, theme question, merge rules, the reset of the bar
// layout; screenshots options-general.png and options-merge.png), the project dialogs translated through the
// dictionary (the import dialog not), and the import dialog's buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/gui/ProgramOptionsPages.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTargets/DeviceMng.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"

namespace fs = std::filesystem;

namespace {
// Searches the window tree below parent. The result is null when the name is missing and also when
// the window found is not a T.
template <class T>
T* Named(wxWindow* parent, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
}

// SetSelection sends no event in wxWidgets, so the event a user's pick would cause is built by
// hand. ProcessEvent runs the handlers before it returns, so callers can check the effects
// straight away.
void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Sends the event only and does not toggle anything. For a check box the caller sets the new value
// first, and the event then carries that state.
void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        event.SetInt(box->GetValue());
    control->GetEventHandler()->ProcessEvent(event);
}

// Crops the picture out of the root window by the window's screen rectangle, so the window has to
// be on the screen and painted before the call.
void Screenshot(wxWindow* window, const std::string& name)
{
    const wxRect rect = window->GetScreenRect();
    qetest::RunPumping("import -window root -crop " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                       "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y) + " '" + std::string(QE_BIN_DIR) +
                       "/../testhome/" + name + "'");
}

// Answers the option sheet's questions in place of message boxes and keeps their texts in order.
// The hook is static and captures this object, so the destructor must clear it, and two recorders
// must not be alive together.
struct AskRecorder {
    std::vector<wxString> asked;
    int answer = wxNO;
    AskRecorder()
    {
        CPSOption::s_askHook = [this](const wxString& text, long) {
            asked.push_back(text);
            // The restart notice gets OK whatever the test has set, so answer steers only the real
            // questions.
            return text.StartsWith("You have to restart") ? wxOK : answer;
        };
    }
    ~AskRecorder() { CPSOption::s_askHook = nullptr; }
};
} // namespace

TEST(ProgramOptionsGui, GeneralAndMergePagesTakeTheirValuesOnOk)
{
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteInt(L"Settings", L"ToolFontDim", 95);
    profile.WriteInt(L"Settings", L"OutWFontDim", 75);
    profile.WriteInt(L"Import merge", L"enabled", 1);
    // An action the page does not know. It also shows whether OK wrote the section: it must
    // survive until "Merge" has been opened.
    profile.WriteString(L"Import merge", L"variable_exists", L"bogus");
    profile.WriteInt(L"GraphicSettings", L"DarkTheme", 0);
    AskRecorder ask;

    auto* sheet = new CPSOption(nullptr, "Options");
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    ASSERT_GE(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetPageText(0), "General");
    EXPECT_EQ(book->GetPageText(book->GetPageCount() - 1), "Merge");
    CPPGeneralOption* general = sheet->GeneralPage();
    // Stored 95 shows "9", stored 75 the first item ("8"), the page keeps 7.
    EXPECT_EQ(Named<wxChoice>(general, "toolFontSize")->GetStringSelection(), "9");
    EXPECT_EQ(Named<wxChoice>(general, "outputFontSize")->GetSelection(), 0);
    EXPECT_EQ(general->ToolFaces().front(), L"- Use system font -");
    // The theme: No to the question puts "Standard" back and asks again next time.
    wxChoice* theme = Named<wxChoice>(general, "colorTheme");
    ASSERT_EQ(theme->GetCount(), 2u);
    // The recorder starts with wxNO, and the handler has already put item 0 back when Choose
    // returns.
    Choose(theme, 1);
    EXPECT_EQ(theme->GetSelection(), 0);
    ASSERT_EQ(ask.asked.size(), 1u);
    EXPECT_EQ(ask.asked[0], "Any customization on color scheme will be lost.\nContinue?");
    sheet->Show();
    // The screenshot reads the screen itself, so the sheet must really be visible first; the wait
    // gives up after 3 seconds.
    ASSERT_TRUE(qetest::PumpUntil([&] { return sheet->IsShownOnScreen(); }, 3000));
    qetest::Pump();
    Screenshot(sheet, "options-general.png");
    // OK without opening "Merge": the general keys written (95 -> 90, 75 -> 70), the merge section untouched.
    ASSERT_TRUE(sheet->Validate());
    // Validate and the transfer do the work of OK without closing the sheet, which lets the same
    // sheet be stored a second time below.
    ASSERT_TRUE(sheet->TransferDataFromWindow());
    EXPECT_EQ(profile.GetInt(L"Settings", L"ToolFontDim", 0), 90);
    EXPECT_EQ(profile.GetInt(L"Settings", L"OutWFontDim", 0), 70);
    EXPECT_EQ(profile.GetString(L"Import merge", L"variable_exists"), L"bogus");
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(profile.GetInt(L"GraphicSettings", L"DarkTheme", -1), 0); // No wrote nothing
    // "Merge" opened: the unknown action shows as "Ask for action"; unchecking disables the combos, OK writes
    // all five actions and "enabled" 0.
    book->SetSelection(book->GetPageCount() - 1);
    qetest::Pump();
    CPrjPPMerge* merge = sheet->MergePage();
    EXPECT_TRUE(merge->Visited());
    EXPECT_EQ(Named<wxChoice>(merge, "variableExists")->GetStringSelection(), "Ask for action");
    EXPECT_TRUE(Named<wxChoice>(merge, "variableOverlaps")->IsEnabled());
    Screenshot(sheet, "options-merge.png");
    auto* enabled = Named<wxCheckBox>(merge, "enableMerge");
    enabled->SetValue(false);
    // SetValue alone would not notify the page, so the combos would stay enabled.
    Click(enabled, wxEVT_CHECKBOX);
    EXPECT_FALSE(Named<wxChoice>(merge, "variableOverlaps")->IsEnabled());
    // The combos are disabled by now, but a pick sent by hand still reaches the page, and OK
    // stores it as "autorealloc" below.
    Choose(Named<wxChoice>(merge, "pastedMappedVar"), 0); // "Automatic realloc"
    // The theme again, Yes this time: OK stores the dark theme with the graphic settings.
    ask.answer = wxYES;
    Choose(theme, 1);
    // The page only holds the choice for now; the profile gets it with the next transfer.
    EXPECT_EQ(general->HeldTheme(), 1);
    EXPECT_EQ(ask.asked.back(), "You have to restart the IDE before change will take effect");
    // Item 5 is 14 points and is stored in tenths, so 140 is expected below.
    Choose(Named<wxChoice>(general, "outputFontSize"), 5); // 14
    ASSERT_TRUE(sheet->TransferDataFromWindow());
    EXPECT_EQ(profile.GetInt(L"Import merge", L"enabled", -1), 0);
    // The visited page replaces "bogus" with the action it showed.
    EXPECT_EQ(profile.GetString(L"Import merge", L"variable_exists"), L"ask");
    EXPECT_EQ(profile.GetString(L"Import merge", L"pasted_mapped_var"), L"autorealloc");
    EXPECT_EQ(profile.GetString(L"Import merge", L"diff_type_obj_exists"), L"ask");
    EXPECT_EQ(profile.GetInt(L"Settings", L"OutWFontDim", 0), 140);
    // Read back through the graphic settings' own loader, which proves that the page wrote the key
    // this class reads.
    CGraphicSettings graphics;
    graphics.Load(profile);
    EXPECT_TRUE(graphics.m_darkTheme);
    sheet->Destroy();
    // The later tests of the run find the program's defaults again.
    profile.WriteInt(L"GraphicSettings", L"DarkTheme", 0);
    profile.DeleteSection(L"Import merge");
    for (const wchar_t* key : {L"AutosaveTime", L"EnableAutosave", L"ToolFontName", L"ToolFontDim", L"OutWFontName",
                               L"OutWFontDim", L"UseLastPort", L"EnableTooltip", L"MaxPreviousVersions",
                               L"AutoDeclarationOfVars"})
        profile.DeleteKey(L"Settings", key);
}

TEST(ProgramOptionsGui, ResetBarsDeletesTheStoredLayoutOnlyWhenConfirmed)
{
    qe::Profile& profile = qe::Profile::Application();
    // Three sections share the exported layout's prefix and one has another, since the reset has
    // to remove each section with "_CommandBars-" in its name.
    for (const wchar_t* section : {L"BarState_CommandBars-Summary", L"BarState_CommandBars-Bar",
                                   L"BarState_CommandBars-DockBar", L"Other_CommandBars-Bar"})
        profile.WriteString(section, L"Bar0", L"name=x");
    // A setting outside the bar layout, which the reset must leave alone.
    profile.WriteInt(L"Settings", L"EnableAutosave", 1);
    const fs::path exported(qe::shell::CMainFrameBase::GetBarStateFileName("BarState").ToStdWstring());
    fs::create_directories(exported.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reset looks for it.
    std::ofstream(exported) << "<layout/>";
    AskRecorder ask;
    CPSOption sheet(nullptr, "Options");
    ask.answer = wxCANCEL;
    // Cancel must leave both the exported file and the stored sections in place.
    sheet.GeneralPage()->OnResetBars();
    EXPECT_TRUE(fs::exists(exported));
    EXPECT_TRUE(profile.HasKey(L"BarState_CommandBars-Bar", L"Bar0"));
    ask.answer = wxOK;
    sheet.GeneralPage()->OnResetBars();
    EXPECT_EQ(ask.asked.back(), "Are you sure you want to reset the layout of the dock bars?\n\nYou will have to "
                                "restart the IDE to take effect.");
    EXPECT_FALSE(fs::exists(exported));
    for (const std::wstring& section : profile.SectionNames())
        EXPECT_EQ(section.find(L"_CommandBars-"), std::wstring::npos) << std::string(section.begin(), section.end());
    EXPECT_EQ(profile.GetInt(L"Settings", L"EnableAutosave", 0), 1);
}

TEST(ProgramOptionsGui, ProjectDialogsTranslateButNotTheImportDialog)
{
    TempFolder folder;
    {
        // The inner block closes the file, so its text is on disk before LoadLanguage reads it.
        // Each entry is the source text, a tab and the translation.
        std::ofstream dict(folder.path() / "lang-xx.dict");
        dict << "#language\tTest\n"
             << "Get password\tKennwort holen\nGenerate redistributable source module\tQuellmodul erzeugen\n"
             << "&Protect with password\tMit &Kennwort schützen\nImport project from target\tImport vom Ziel\n";
    }
    qe::InstallTranslateAdapter();
    CDictionaryMng dictionary(folder.path());
    ASSERT_TRUE(dictionary.LoadLanguage(L"xx"));
    wxString title, protect;
    CDlgPwd password;
    // The hook runs while the dialog exists, so the title is copied out here for the check after
    // DoModal.
    password.m_run = [&](wxDialog& dialog) {
        title = dialog.GetTitle();
        return kDlgCancel;
    };
    password.DoModal();
    EXPECT_EQ(title, wxString::FromUTF8("Kennwort holen"));
    CDlgRsm rsm;
    rsm.m_run = [&](wxDialog& dialog) {
        title = dialog.GetTitle();
        protect = Named<wxCheckBox>(&dialog, "protect")->GetLabel();
        return kDlgCancel;
    };
    rsm.DoModal();
    EXPECT_EQ(title, "Quellmodul erzeugen");
    EXPECT_EQ(protect, wxString::FromUTF8("Mit &Kennwort schützen"));
    // The dictionary does hold this dialog's title, so an unchanged title means the dialog was not
    // translated, not that an entry was lacking.
    CDlgTargetSource import;
    import.m_run = [&](wxDialog& dialog) {
        title = dialog.GetTitle();
        return kDlgOk;
    };
    EXPECT_EQ(import.DoModal(), kDlgCancel); // no plug-in, no connection: "Upload Sources" stays disabled
    EXPECT_EQ(title, "Import project from target");
    dictionary.Unload();
}

TEST(ProgramOptionsGui, ImportDialogWithoutRowsOffersNoStep)
{
    // Without a communication manager the list is empty: no configuration, verification or upload.
    CDlgTargetSource import;
    bool checked = false;
    import.m_run = [&](wxDialog& dialog) {
        auto* list = Named<wxListCtrl>(&dialog, "targets");
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetColumnCount(), 1); // the description only: the plug-ins' names are no column
        EXPECT_FALSE(Named<wxButton>(&dialog, "configure")->IsEnabled());
        EXPECT_FALSE(Named<wxButton>(&dialog, "verify")->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_FALSE(Named<wxWindow>(&dialog, "connection")->IsShown());
        // Proves that the hook ran; without it the test would pass with none of the checks above
        // reached.
        checked = true;
        return kDlgCancel;
    };
    EXPECT_EQ(import.DoModal(), kDlgCancel);
    EXPECT_TRUE(checked);
}

TEST(ProgramOptionsGui, SourceModuleProtectionCancelledUnchecksTheBox)
{
    // Checking "Protect with password" asks twice; Cancel there unchecks the box and the module has no password,
    // OK keeps the typed one.
    for (const bool confirm : {false, true}) {
        CDlgRsm rsm;
        rsm.m_moduleName = L"Plant_09032026140507.rsm";
        int asked = 0;
        // Starts as the opposite of the expected state, so the check at the end fails if the
        // dialog's hook never runs.
        bool checkedAfter = !confirm;
        rsm.m_passwordRun = [&](wxDialog& dialog) {
            // Counts password dialogs, not fields: both entries are made in one dialog, so 1 is
            // expected.
            ++asked;
            if (!confirm)
                return kDlgCancel;
            for (const char* name : {"password", "passwordAgain"})
                if (auto* edit = Named<wxTextCtrl>(&dialog, name))
                    edit->SetValue("abcd");
            return kDlgOk;
        };
        rsm.m_run = [&](wxDialog& dialog) {
            EXPECT_EQ(Named<wxTextCtrl>(&dialog, "moduleName")->GetValue(), "Plant_09032026140507.rsm");
            auto* protect = Named<wxCheckBox>(&dialog, "protect");
            protect->SetValue(true);
            // The password dialog opens and closes inside this call, so the box already has its
            // final state on the next line.
            Click(protect, wxEVT_CHECKBOX);
            checkedAfter = protect->GetValue();
            return kDlgOk;
        };
        EXPECT_EQ(rsm.DoModal(), kDlgOk);
        EXPECT_EQ(asked, 1) << confirm;
        EXPECT_EQ(checkedAfter, confirm);
        EXPECT_EQ(rsm.m_password, confirm ? L"abcd" : L"") << confirm;
    }
}

// The tasks dialog on the example: OK asks the extensions with the periods in microseconds; a veto keeps the
// dialog open and the project unmodified.
TEST(ProgramOptionsGui, TasksDialogStaysOpenWhenAnExtensionVetoes)
{
    TempFolder temp;
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    // Works on a copy, so the example in the source tree stays as it is.
    fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
    auto mng = std::make_shared<CAutomationMng>();
    ASSERT_TRUE(mng->CreateOwnPrjManager());
    ASSERT_TRUE(mng->Open(qe::WideFromUtf8((temp.path() / "prj" / "conveyor.plcprj").string()), true));
    CPrjManager* project = mng->GetPrjManager();
    // Waits at most 3000 times 10 ms, about 30 seconds, for the compilation to end.
    for (int i = 0; i < 3000 && project->IsCompiling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Opening may already have marked the project as modified, so the flag is compared with this
    // value and not with false.
    const bool modifiedBefore = project->IsModified();
    CDlgTasksConf tasks(nullptr, project);
    std::vector<std::int32_t> asked;
    tasks.m_fireValidateTasks = [&](std::span<const std::int32_t> periods) {
        // The periods are copied because the span only views the caller's data. A 10 ms task
        // arrives here as 10000.
        asked.assign(periods.begin(), periods.end());
        return -1;
    };
    bool shownAfterOk = false;
    tasks.m_run = [&](wxDialog& dialog) {
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        EXPECT_NE(ok, nullptr);
        if (ok)
            Click(ok);
        // Still shown because the veto made Apply fail, so the OK handler did not end the dialog.
        shownAfterOk = dialog.IsShown();
        // An OK answer would make DoModal call Apply once more; Cancel leaves the click as the
        // only attempt.
        return kDlgCancel;
    };
    EXPECT_EQ(tasks.DoModal(), kDlgCancel);
    EXPECT_TRUE(shownAfterOk);
    // The example's target runs a 10 ms and a 100 ms task.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{10000, 100000}));
    EXPECT_EQ(project->IsModified(), modifiedBefore);
}
