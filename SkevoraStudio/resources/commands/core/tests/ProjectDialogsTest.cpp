// The project dialogs' rules: new project, target selection, save as, the archive's name and password.
#include <gtest/gtest.h>

#include "SkevoraStudio/resources/commands/core/ProjectDialogs.h"

namespace skevora {
namespace {

// The last separator goes together with what follows it. In the last row nothing follows, so just
// the trailing slash is lost and the folder stays the same.
TEST(ProjectDialogs, LastNewProjectFolderCutsAtEitherSeparator)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* expected;
    } rows[] = {
        {L"C:\\Work\\Line1", L"C:\\Work"}, // a Windows path read from a stored project
        {L"/srv/w/Line1", L"/srv/w"},
        {L"Line1", L""}, // no separator: empty
        {L"/srv/w/", L"/srv/w"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LastNewProjectFolder(row.folder), row.expected) << row.folder;
}

TEST(ProjectDialogs, NewProjectFolderFollowsNameAndDirectory)
{
    CNewProjectForm form;
    // Without a name the folder is the directory plus a separator, ready for the name to be
    // appended.
    form.Open(L"C:\\Work", {});
    EXPECT_EQ(form.FolderText(), L"C:\\Work\\");
    form.SetName(L"Line1");
    EXPECT_EQ(form.FolderText(), L"C:\\Work\\Line1");

    // With a folder typed by hand, the name takes the place of its last part: Cell gives way to
    // P2, and D:\Plant stays.
    CNewProjectForm typed;
    typed.Open(L"", {});
    typed.SetFolderText(L"D:\\Plant\\Cell");
    typed.SetName(L"P2");
    EXPECT_EQ(typed.FolderText(), L"D:\\Plant\\P2");

    // The separator follows the style of the path, not the platform: a directory with slashes gets
    // a slash, the one with backslashes above got a backslash.
    CNewProjectForm linux;
    linux.Open(L"/srv/w", {});
    linux.SetName(L"Line1");
    EXPECT_EQ(linux.FolderText(), L"/srv/w/Line1");
    // Browsing changes the directory and keeps the name entered before.
    linux.Browsed(L"/home/u/Projects");
    EXPECT_EQ(linux.FolderText(), L"/home/u/Projects/Line1");
    linux.SetFolderText(L"/tmp/x");
    linux.Browsed(L"/HOME/u/projects"); // the same folder as the last browse, in another case: nothing
    EXPECT_EQ(linux.FolderText(), L"/tmp/x");
}

TEST(ProjectDialogs, NewProjectOffersVisibleTargetsWithACaption)
{
    // Each row holds the id, the display text and the visibility attribute.
    const std::vector<CatalogTarget> targets = {
        {L"A", L"Alpha 1.0", L"False"}, // hidden in any letter case
        {L"B", L"Beta 2.0", L""},       // no attribute: offered
        {L"C", L"", L"true"},           // no display text: not offered
        {L"D", L"Delta 1.1", L"YES"},
    };
    CNewProjectForm form;
    form.Open(L"/w", targets);
    EXPECT_EQ(form.Entries(), (std::vector<std::wstring>{L"Beta 2.0", L"Delta 1.1"}));
    // The result is an index into the catalogue, not into the offered entries: entry 0 is target 1
    // and entry 1 is target 3, because A and C are left out. Open selects the first entry by
    // itself.
    EXPECT_EQ(form.SelectedTarget(), 1);
    form.Select(1);
    EXPECT_EQ(form.SelectedTarget(), 3);
}

TEST(ProjectDialogs, NewProjectOkChecksInOrder)
{
    CNewProjectForm form;
    form.Open(L"/w", {{L"B", L"Beta 2.0", L""}});
    // A selection of -1 stands for no target, which makes two faults at once: no name and no
    // target.
    form.Select(-1);
    EXPECT_EQ(form.Validate(true, true), kMsgInsertName) << "the empty name comes before the missing target";
    form.SetName(L"P");
    EXPECT_EQ(form.Validate(true, true), kMsgNoTargets);
    form.Select(0);
    EXPECT_EQ(form.Validate(true, true), kFormOk);
    // Name and target are still valid here, so the directory is the one thing left to complain
    // about.
    form.SetFolderText(L"");
    EXPECT_EQ(form.Validate(true, true), kMsgInsertDirectory);
    // The folder is still empty, so these calls also show that missing targets are reported before
    // a missing directory. The repeat shows that a failed check leaves the answer unchanged.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.Validate(false, true), kMsgNoTargets) << "a catalogue without targets, every time";
    EXPECT_EQ(form.Validate(true, false), kMsgNoTargets);
}

TEST(ProjectDialogs, SelectTargetListsHiddenCurrentAndPreselectsTheLast)
{
    // Z with the attribute 0 is hidden but listed as the project's current target. An unknown word
    // such as maybe hides a target, while an empty attribute shows it.
    const std::vector<CatalogTarget> targets = {
        {L"X", L"X 1", L"false"}, {L"Y", L"Y 1", L"no"},  {L"Z", L"Z 1", L"0"}, {L"W", L"W 1", L"maybe"},
        {L"V", L"V 1", L"True"},  {L"", L"Empty 1", L""}, {L"Z", L"Z 2", L""},
    };
    CSelectTargetForm form;
    form.Open(targets, L"Z");
    EXPECT_EQ(form.Entries(), (std::vector<std::wstring>{L"Z 1", L"V 1", L"Empty 1", L"Z 2"}));
    EXPECT_EQ(form.Selected(), 3) << "the later of two entries with the project's id";
    EXPECT_FALSE(form.CanChange()) << "the current target";
    form.Select(2);
    EXPECT_FALSE(form.CanChange()) << "a target without an id";
    // List position 1 is V 1, which is at index 4 of the catalogue; Change has to give back the
    // catalogue index and the id.
    form.Select(1);
    ASSERT_TRUE(form.CanChange());
    int index = -1;
    std::wstring id;
    ASSERT_TRUE(form.Change(index, id));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(id, L"V");

    CSelectTargetForm none;
    // An id that the catalogue doesn't hold leaves the list without a selection.
    none.Open(targets, L"Q");
    EXPECT_EQ(none.Selected(), -1);
}

TEST(ProjectDialogs, SaveAsAndPasswordChecks)
{
    // With both fields empty the name is reported first.
    EXPECT_EQ(ValidateSaveAs(L"", L""), kMsgInsertName);
    EXPECT_EQ(ValidateSaveAs(L"P", L""), kMsgInsertDirectory);
    EXPECT_EQ(ValidateSaveAs(L"P", L"/w"), kFormOk);

    // The minimum length is 4 in all rows. A confirmation of blanks counts as empty even beside a
    // good password, and the emptiness check comes before the comparison.
    const struct {
        const wchar_t* password;
        const wchar_t* confirmation;
        bool confirm;
        unsigned expected;
    } rows[] = {
        {L"", L"", true, kMsgEmptyPassword},
        {L"abcd", L"  ", true, kMsgEmptyPassword},
        {L"abcd", L"ABCD", true, kMsgPasswordMismatch}, // case-sensitive
        {L"abc", L"abc", true, kMsgPasswordTooShort},
        {L"  abcd ", L"abcd", true, kFormOk}, // trimmed
        {L"abc", L"", false, kMsgPasswordTooShort},
        {L"abcd", L"", false, kFormOk}, // no confirmation asked: emptiness and length only
    };
    for (const auto& row : rows) {
        // ValidatePassword takes both strings by reference and trims them, so each row needs its
        // own copies.
        std::wstring password = row.password, confirmation = row.confirmation;
        EXPECT_EQ(ValidatePassword(password, confirmation, row.confirm, 4), row.expected) << row.password;
    }
    // The trimmed text has to come back through the arguments; the password dialog writes it into
    // its fields and keeps it as the result.
    std::wstring password = L" abcd ", confirmation = L"abcd ";
    ValidatePassword(password, confirmation, true, 4);
    EXPECT_EQ(password, L"abcd");
}

TEST(ProjectDialogs, RsmNameAtAFixedClock)
{
    // A tm counts years from 1900 and months from 0, so month 2 is March. The name carries day,
    // month, year, hour, minute and second, here 05 03 2024 14 07 09.
    std::tm march{};
    march.tm_year = 2024 - 1900, march.tm_mon = 2, march.tm_mday = 5;
    march.tm_hour = 14, march.tm_min = 7, march.tm_sec = 9;
    EXPECT_EQ(RsmArchiveName(L"Line1", march), L"Line1_05032024140709.rsm");
    std::tm newYear{};
    // Month and hour stay zero from the initialization, which means January and midnight; the
    // expected name shows that single digits are padded, as in 01012025000503.
    newYear.tm_year = 2025 - 1900, newYear.tm_mday = 1, newYear.tm_min = 5, newYear.tm_sec = 3;
    EXPECT_EQ(RsmArchiveName(L"P", newYear), L"P_01012025000503.rsm");
}

TEST(ProjectDialogs, RsmPasswordOnlyWhileTheBoxIsSet)
{
    CRsmForm form(L"P_01012025000503.rsm");
    auto confirm = [](std::wstring& password) {
        password = L"abcd";
        return true;
    };
    // Toggle returns the new state of the box, and the callback's answer decides whether it may be
    // set.
    auto cancel = [](std::wstring&) { return false; };
    EXPECT_FALSE(form.Toggle(cancel)) << "Cancel in the password dialog clears the box again";
    EXPECT_EQ(form.Password(), L"");
    EXPECT_TRUE(form.Toggle(confirm));
    EXPECT_EQ(form.Password(), L"abcd");
    // The box is set at this point, so this call clears it, although confirm would supply a
    // password again.
    EXPECT_FALSE(form.Toggle(confirm));
    EXPECT_EQ(form.Password(), L"") << "a box cleared after the password was confirmed hands on none";
}

} // namespace
} // namespace skevora
