// The pages properties sheet over the fixture project, its effects read back from the page manager.
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "SkevoraStudio/resources/core/PagePropModels.h"

using namespace skevora;
using Res = CPagePropResModel;

namespace {
using Names = std::vector<std::wstring>;

// Fixture whose host answers the sheet's questions from plain fields. A test sets the field, calls
// the model's method, then reads what the model proposed and what reached the page manager.
class PagesProperties : public DialogProject {
protected:
    PagesProperties()
    {
        FillProject();
        // The callbacks capture the fixture and read the fields when called, so a test can change
        // an answer after the sheet has been built.
        host.askNewLanguage = [this] { return newLanguage; };
        // The file callbacks and the procedure callback record into the same lists, so a test
        // looks at the last entry for the latest question.
        host.askSaveFile = [this](const std::wstring& proposed, const std::wstring& filter) {
            proposals.push_back(proposed);
            filters.push_back(filter);
            return savePath;
        };
        host.askOpenFile = [this](const std::wstring& filter) {
            filters.push_back(filter);
            return openPath;
        };
        host.chooseGlobalProcedure = [this](const std::wstring& current) {
            proposals.push_back(current);
            return procedure;
        };
    }
    // Returns void because the ASSERT macros need it; a failing one leaves only this helper, not
    // the test. The ids are 0, 1 and 2, with english current, and the project ends up unmodified.
    void Languages()
    {
        ASSERT_TRUE(pm.AddLanguage(0, L"BaseLanguage"));
        ASSERT_TRUE(pm.AddLanguage(1, L"english"));
        ASSERT_TRUE(pm.AddLanguage(2, L"it"));
        ASSERT_TRUE(pm.SetCurrLang(L"english"));
        pm.SetString(0, L"Hello", L"Hello");
        pm.SetString(1, L"Hello", L"Hello");
        pm.SetModifiedFlag(false);
    }
    // Gives the position in the sorted list, which is what Pick takes, not the language id. The
    // two drift apart as languages come and go. -1 means the name is not listed.
    int Index(const CPageLangSelModel& page, const std::wstring& name)
    {
        const auto& names = page.Languages();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int(it - names.begin());
    }

    PagesPropertiesHost host;
    // An empty optional is a cancelled question. An optional holding an empty string is a
    // confirmed one with an empty answer, which Export and Import report as an error.
    std::optional<std::wstring> newLanguage, savePath, openPath, procedure;
    Names proposals, filters;
};
} // namespace

TEST_F(PagesProperties, GeneralListsPagesNotOpenedByMessages)
{
    pm.SetFirstPage(L"Popup");
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    EXPECT_EQ(sheet.general.Pages(), (Names{L"Main", L"Popup"})) << "Alarm opens by message";
    EXPECT_EQ(sheet.general.selected, 1);
    sheet.general.selected = 0;
    // 1 is the choice that Ok stores as PAGEMODEL_FLAT.
    sheet.general.model = 1;
    sheet.Ok();
    EXPECT_EQ(pm.GetFirstPage(), L"Main");
    EXPECT_EQ(pm.GetPageModel(), PAGEMODEL_FLAT);
}

TEST_F(PagesProperties, AnEmptyFirstPageStaysEmpty)
{
    // The case depends on the fixture leaving the first page unset, so that is checked before the
    // sheet opens.
    ASSERT_EQ(pm.GetFirstPage(), L"");
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    // Falling back to entry 0 instead would make Ok silently turn Main into the first page.
    EXPECT_EQ(sheet.general.selected, -1) << "an empty name selects no page";
    sheet.Ok();
    EXPECT_EQ(pm.GetFirstPage(), L"");

    // Every page opened by a message: an empty list, and OK sets an empty first page.
    pm.GetPage(L"Main")->m_messageId = 5;
    // Alarm already has a message id, so giving one to Main and Popup leaves no page for the list.
    pm.GetPage(L"Popup")->m_messageId = 6;
    pm.SetFirstPage(L"Main");
    CPagesPropertiesModel messages(&pm, host);
    messages.Open();
    // The stored first page, Main, can no longer be selected, and Ok replaces it with an empty
    // name instead of keeping it.
    EXPECT_TRUE(messages.general.Pages().empty());
    messages.Ok();
    EXPECT_EQ(pm.GetFirstPage(), L"");
}

TEST_F(PagesProperties, SystemOptionsFontsAndTheTargetsColours)
{
    CPagesPropertiesModel bare(&pm, host);
    bare.Open();
    EXPECT_TRUE(bare.options.Fonts().empty());
    // Set after Open on purpose: the name survives only if Ok leaves the font alone, not because
    // Ok writes back a value it read earlier.
    pm.SetTitleBarFont(L"Kept");
    bare.Ok();
    EXPECT_EQ(pm.GetTitleBarFont(), L"Kept") << "no font listed: the title bar font stays";

    pm.GetFontInfo()[L"Small"] = std::make_unique<CPageObjFont>(L"Small", false);
    pm.GetFontInfo()[L"Big"] = std::make_unique<CPageObjFont>(L"Big", false);
    // A font style is offered in the same list as the fonts, under its own name and not that of
    // the font it uses.
    pm.GetPageCode().m_fontStyles.AddItem(L"Heading", L"Big");
    // The stored name differs in case from the listed "Small" and must still select it, at
    // position 2 after Big and Heading.
    pm.SetTitleBarFont(L"small");
    pm.SetTitleBarColor(0x0000FF);
    pm.SetTitleBarBackColor(0x00FF00);
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    EXPECT_EQ(sheet.options.Fonts(), (Names{L"Big", L"Heading", L"Small"}));
    EXPECT_EQ(sheet.options.selectedFont, 2);
    EXPECT_EQ(sheet.options.textColour, 0x0000FFu);
    const PickerSettings& picker = sheet.options.TextPicker();
    // Guards the access to the third button below.
    ASSERT_EQ(picker.buttons.size(), 16u) << "the target's sixteen colours";
    EXPECT_EQ(picker.buttons[2].colour, 0x0000FFu);
    EXPECT_EQ(kPickButtonColumns, 8);
    EXPECT_TRUE(picker.style & kPickerNoFirstCell);
    EXPECT_TRUE(picker.style & kPickerFlat);
    EXPECT_TRUE(picker.style & kPickerExtendedColours) << "sixteen colours allow extended ones";
    EXPECT_EQ(picker.colour, 0x0000FFu);
    // Entry 1 is Heading. Ok stores the style's name as it stands and does not resolve it to Big.
    sheet.options.selectedFont = 1;
    sheet.options.backColour = 0x808080;
    sheet.Ok();
    EXPECT_EQ(pm.GetTitleBarFont(), L"Heading");
    EXPECT_EQ(pm.GetTitleBarBackColor(), 0x808080u);

    // A target without a colour set: any colour, no pick buttons.
    app.Write("mono.def", "SCREEN 240 128\n");
    // This definition replaces the one the earlier sheets used, so a new sheet is opened to pick
    // up the change.
    ASSERT_EQ(pm.GetTargetDef().Open(app("mono.def")), CTargetDef::openOk);
    CPagesPropertiesModel mono(&pm, host);
    mono.Open();
    EXPECT_TRUE(mono.options.TextPicker().buttons.empty());
}

TEST_F(PagesProperties, LanguagesActAtOnce)
{
    Languages();
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    CPageLangSelModel& page = sheet.languages;
    // The order ignores case. Positions and ids happen to agree at this point; once Deutsch is
    // added they no longer do.
    EXPECT_EQ(page.Languages(), (Names{L"BaseLanguage", L"english", L"it"}));
    EXPECT_EQ(page.CurrentText(), L"english");
    EXPECT_EQ(page.IdText(), L"1");
    EXPECT_EQ(page.Languages()[std::size_t(page.Selected())], L"english");

    // Remove: the base and the current language are refused.
    ScriptedUser& user = this->user;
    // Pick only moves the selection. The current language stays english, which is why removing
    // english is refused next.
    page.Pick(Index(page, L"BaseLanguage"));
    EXPECT_EQ(page.IdText(), L"0");
    page.Remove(user);
    page.Pick(Index(page, L"english"));
    page.Remove(user);
    // Both refusals come at once, with no confirmation asked first.
    EXPECT_EQ(user.Take(), (Names{L"Base language can not be removed", L"Cannot remove the active language"}));
    EXPECT_EQ(pm.GetLangID(L"BaseLanguage"), 0);

    // Export proposes Res<base>_<ENG>.txt.
    pm.SetBaseName(L"Line1");
    // The suffix is made of the first three letters of the picked language in capitals: english,
    // still picked from the refused removal, gives ENG.
    EXPECT_EQ(page.ProposedExportName(), L"ResLine1_ENG.txt");
    page.Pick(Index(page, L"it"));
    EXPECT_EQ(page.ProposedExportName(), L"ResLine1_IT.txt") << "two letters give two";
    // The export has to happen while english exists, because the import further down reads this
    // file to bring the language back.
    savePath = app("export.txt");
    page.Pick(Index(page, L"english"));
    page.Export(user);
    EXPECT_TRUE(app.Exists("export.txt"));
    EXPECT_EQ(filters.back(), L"Text files (*.txt)|*.txt|All Files (*.*)|*.*||");
    // An empty name is a confirmed answer, so it is told as an error and not passed over like a
    // cancelled question.
    savePath = L"";
    page.Export(user);
    EXPECT_EQ(user.Take(), Names{L"Invalid destination file name"});

    // Select, Remove (confirmed), Add and Import change the project before the sheet ends.
    page.Pick(Index(page, L"it"));
    // Making "it" current frees english for removal; as the active language it was refused above.
    page.Select();
    EXPECT_EQ(pm.GetCurrLang(), L"it");
    EXPECT_EQ(page.CurrentText(), L"it");
    page.Pick(Index(page, L"english"));
    // Scripts a single answer, Cancel, for the confirmation that follows.
    user.answers = {kIdCancel};
    page.Remove(user);
    EXPECT_EQ(pm.GetLangID(L"english"), 1) << "not confirmed";
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, L"This will delete the english language. This action cannot be undone\nContinue?");
    EXPECT_EQ(user.boxes[0].flags, kMbOkCancel | kMbIconWarning);
    // Empties the record so that the next count covers the second question only.
    user.Take();
    // No answer is scripted this time, and the user then counts as having confirmed.
    page.Remove(user);
    EXPECT_EQ(user.Take().size(), 1u) << "asked again, confirmed";
    EXPECT_EQ(pm.GetLangID(L"english"), -1);
    EXPECT_EQ(page.Languages(), (Names{L"BaseLanguage", L"it"}));

    newLanguage = L"Deutsch";
    page.Add();
    EXPECT_NE(pm.GetLangID(L"Deutsch"), -1);
    newLanguage = L"it";
    // Add has no user to tell, so a name that already exists is dropped silently.
    page.Add();
    EXPECT_EQ(page.Languages(), (Names{L"BaseLanguage", L"Deutsch", L"it"})) << "an existing name adds nothing";

    openPath = app("export.txt"); // english, written above
    // The file name does not mention the language, so english can only come from the file's
    // content.
    page.Import(user);
    EXPECT_EQ(page.Languages(), (Names{L"BaseLanguage", L"Deutsch", L"english", L"it"}));
    openPath = L"";
    page.Import(user);
    EXPECT_EQ(user.Take(), Names{L"Invalid file name"});
    // Cancelling the sheet undoes none of it: the page manager holds it already.
    EXPECT_NE(pm.GetLangID(L"english"), -1);
    EXPECT_EQ(pm.GetCurrLang(), L"it");
}

TEST_F(PagesProperties, WithoutACurrentLanguageTheFirstBecomesCurrent)
{
    // Zulu comes first in the project but last in the sorted list, so the two possible meanings of
    // "first" give different results.
    ASSERT_TRUE(pm.AddLanguage(3, L"Zulu"));
    ASSERT_TRUE(pm.AddLanguage(5, L"Alpha"));
    // -1 stands for no current language, whatever adding the two has set.
    pm.GetPageCode().m_pagesInfo.m_currentLanguage = -1;
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    EXPECT_EQ(sheet.languages.CurrentText(), L"Zulu") << "the first in the project's order";
    EXPECT_EQ(sheet.languages.IdText(), L"3");
}

TEST_F(PagesProperties, GlobalTimerProcedure)
{
    pm.SetGlobalTimerProc(L"Tick");
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    EXPECT_EQ(sheet.timer.procedure, L"Tick");
    // The chooser is given the present name as its starting point, and its answer replaces it in
    // the model. The project is not written before Ok.
    procedure = L"Tock";
    sheet.timer.Browse();
    EXPECT_EQ(proposals.back(), L"Tick");
    EXPECT_EQ(sheet.timer.procedure, L"Tock");
    // An empty optional is a cancelled choice, which must keep Tock and not clear the procedure.
    procedure.reset();
    sheet.timer.Browse();
    EXPECT_EQ(sheet.timer.procedure, L"Tock") << "cancelled";
    // Cleared so that the flag read below can only come from Ok.
    pm.SetModifiedFlag(false);
    sheet.Ok();
    EXPECT_EQ(pm.GetGlobalTimerProc(), L"Tock");
    EXPECT_TRUE(pm.IsModified());
}

TEST_F(PagesProperties, ResourcesInterlocksAndTargetAbilities)
{
    // Everything is switched on although the target holds no bitmaps, so the test can tell what
    // the page masks from what the project had stored.
    pm.SetUseStringsEnumsOnTarget(true);
    pm.SetUseFontsOnTarget(true);
    pm.SetUseBitmapsOnTarget(true);
    pm.SetDownloadChangedBitmaps(true);
    pm.SetDownloadOnlyUsedBitmaps(true);
    CPagesPropertiesModel sheet(&pm, host);
    sheet.Open();
    Res& page = sheet.resources;
    EXPECT_TRUE(page.Checked(Res::IDC_STRINGS));
    EXPECT_TRUE(page.Checked(Res::IDC_FONTS));
    EXPECT_FALSE(page.Checked(Res::IDC_BITMAPS)) << "the target holds no bitmaps";
    EXPECT_FALSE(page.States().IsEnabled(Res::IDC_BITMAPS));
    EXPECT_FALSE(page.States().IsEnabled(Res::IDC_CHANGED_BITMAPS));

    // Setting the box only changes its state; Click then runs the interlock, as a mouse click
    // would. Used characters excludes both strings and fonts on the target.
    page.SetChecked(Res::IDC_USED_CHARS, true);
    page.Click(Res::IDC_USED_CHARS);
    EXPECT_FALSE(page.Checked(Res::IDC_STRINGS));
    EXPECT_FALSE(page.Checked(Res::IDC_FONTS));
    page.SetChecked(Res::IDC_FONTS, true);
    page.Click(Res::IDC_FONTS);
    // The exclusion works in both directions. Strings were cleared before and do not come back,
    // which the values after Ok confirm.
    EXPECT_FALSE(page.Checked(Res::IDC_USED_CHARS));

    pm.SetModifiedFlag(false);
    sheet.Ok();
    EXPECT_FALSE(pm.GetUseBitmapsOnTarget()) << "written off on a target without bitmaps";
    // This option depends on bitmaps on target and is cleared along with it, while the used
    // bitmaps option is independent and stays on.
    EXPECT_FALSE(pm.GetDownloadChangedBitmaps());
    EXPECT_FALSE(pm.GetUseStringsEnumsOnTarget());
    EXPECT_TRUE(pm.GetUseFontsOnTarget());
    EXPECT_TRUE(pm.GetDownloadOnlyUsedBitmaps());
    EXPECT_TRUE(pm.IsModified());

    // A target with bitmaps: "modified bitmaps" follows "Bitmaps on target".
    app.Write("bmp.def", "SCREEN 240 128\nBMPS_ON_TARGET 1\n");
    // The new definition names bitmaps but no strings, so the enabled boxes swap. The earlier Ok
    // left the project's bitmap option off, which is why the dependent box starts disabled.
    ASSERT_EQ(pm.GetTargetDef().Open(app("bmp.def")), CTargetDef::openOk);
    CPagesPropertiesModel bitmaps(&pm, host);
    bitmaps.Open();
    EXPECT_FALSE(bitmaps.resources.States().IsEnabled(Res::IDC_STRINGS)) << "no strings on this target";
    EXPECT_FALSE(bitmaps.resources.States().IsEnabled(Res::IDC_CHANGED_BITMAPS));
    bitmaps.resources.SetChecked(Res::IDC_BITMAPS, true);
    bitmaps.resources.Click(Res::IDC_BITMAPS);
    EXPECT_TRUE(bitmaps.resources.States().IsEnabled(Res::IDC_CHANGED_BITMAPS));
}

TEST(PagesPropertiesWithoutManager, InternalErrorsAndNothingWritten)
{
    // Has to exist before the sheet is opened in order to collect its reports.
    InternalErrors errors;
    // The host is empty as well, so Open and Ok must get by without asking it anything.
    CPagesPropertiesModel sheet(nullptr, {});
    sheet.Open();
    sheet.Ok();
    // The whole list is compared in order: a page that stayed silent, reported twice or ran at
    // another time would fail here.
    EXPECT_EQ(errors.reports, (std::vector<std::string>{"PPPagePropGen.cpp:63", "PPPagePropRes.cpp:81",
                                                        "PPPagePropGen.cpp:110", "PPPageSysOptions.cpp:198",
                                                        "PPPagePropRes.cpp:130", "PPPAlarmProc.cpp:97"}));
}
