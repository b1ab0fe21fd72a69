// The project dialogs' checks: the new project's target order, the OK checks in order, the password rules and
// the target selection's list.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "Dravonix/projectui/core/ProjectDialogRules.h"
#include "QeProjectCore/manager/CatalogQueryIntf.h"
#include "QeTest/TempFolder.h"

using namespace prjdlg;

namespace {

// The tests fill this by position, so the member order is part of every device list below. The
// defaults describe a visible device without an order: `INT_MAX` puts it behind any ordered one,
// and a case spells out just the fields it is about.
struct Device {
    std::wstring id, caption;
    int order = INT_MAX;
    bool visible = true, isDefault = false;
};

// Answers the catalogue interface from a vector, where a device's number is its position in the
// list given to the constructor. Queries that the dialog rules are not tested on return fixed
// empty answers. Device numbers are not range checked, so a caller has to stay below
// `GetDeviceCount()`.
class FakeCatalogue : public CCatalogQueryIntf {
public:
    explicit FakeCatalogue(std::vector<Device> devices) : m_devices(std::move(devices)) {}
    int GetFiles(int, std::vector<std::wstring>&) override { return 0; }
    int GetLibraries(int, std::vector<std::wstring>&) override { return 0; }
    int GetOptionalLibraries(int, std::vector<std::wstring>&) override { return 0; }
    int GetDeviceCount() const override { return int(m_devices.size()); }
    std::wstring GetDeviceID(int d) const override { return m_devices[std::size_t(d)].id; }
    std::wstring GetCaption(int d) const override { return m_devices[std::size_t(d)].caption; }
    std::wstring GetTargetFile(int) const override { return {}; }
    std::wstring GetTargetXMLFile(int) const override { return {}; }
    std::wstring GetImageFile(int) const override { return {}; }
    std::wstring GetTemplateProject(int) const override { return {}; }
    std::wstring GetResourcesFile(int) const override { return {}; }
    bool IsDefaultInNewPrj(int d) const override { return m_devices[std::size_t(d)].isDefault; }
    std::wstring GetTemplatePath(int, bool) const override { return {}; }
    bool CanChangeTarget(int, int) const override { return true; }
    // Returns -1 even for ids the list holds. The selections expected below therefore have to come
    // from comparing the ids of the listed devices, not from this lookup.
    int FindDevice(const std::wstring&) override { return -1; }
    bool IsVisible(int d) const override { return m_devices[std::size_t(d)].visible; }
    int GetOrderInNewPrj(int d) const override { return m_devices[std::size_t(d)].order; }
    std::wstring GetSimTarget(int) const override { return {}; }
    int GetCompatibleTargets(int, std::vector<std::wstring>&) const override { return 0; }
    std::wstring GetAlternativeTargetID(int) const override { return {}; }

private:
    std::vector<Device> m_devices;
};

// Reduces a list to its ids in list order, so one comparison covers the sorting as well as the
// devices left out.
std::vector<std::wstring> Ids(const CTargetList& list)
{
    std::vector<std::wstring> ids;
    for (const ORDERREC& entry : list.entries)
        ids.push_back(entry.id);
    return ids;
}

} // namespace

TEST(ProjectDialogRules, NewProjectTargetOrderAndSelection)
{
    // Ordered devices first by order value, then the unordered ones by caption; invisible ones are left out.
    FakeCatalogue catalogue({{L"z", L"Zeta"},
                             {L"b", L"Beta", 20},
                             {L"hidden", L"Hidden", 1, false},
                             {L"a", L"Alpha"},
                             {L"c", L"Gamma", 10}});
    // Gamma (10) comes before Beta (20), then Alpha and Zeta follow by caption. The hidden device
    // has order 1 and would lead the list if visibility were ignored.
    CTargetList list = NewProjectTargets(&catalogue, L"a");
    EXPECT_EQ(Ids(list), (std::vector<std::wstring>{L"c", L"b", L"a", L"z"}));
    // An entry keeps its catalogue number after sorting: "c" is listed first but was given fifth,
    // so its device is 4.
    EXPECT_EQ(list.entries[0].device, 4);
    // `selected` is a position in the sorted entries, not a device number. Here it is 2, while "a"
    // is device 3 in the catalogue.
    EXPECT_EQ(list.entries[list.selected].id, L"a"); // the preselected id
    // With no id, or one that is not in the list, the first entry is selected, not -1.
    EXPECT_EQ(NewProjectTargets(&catalogue, L"").selected, 0);
    EXPECT_EQ(NewProjectTargets(&catalogue, L"unknown").selected, 0);

    // A device marked default wins over the preselected id; the last one marked wins.
    FakeCatalogue defaults({{L"a", L"Alpha", INT_MAX, true, true}, {L"b", L"Beta"}, {L"c", L"Gamma", INT_MAX, true, true}});
    // "a" and "c" are both marked. The sorted list is a, b, c, so position 2 is expected although
    // "b" was asked for.
    list = NewProjectTargets(&defaults, L"b");
    EXPECT_EQ(list.entries[list.selected].id, L"c");
    EXPECT_TRUE(NewProjectTargets(nullptr, L"a").entries.empty());
}

TEST(ProjectDialogRules, OkChecksInOrder)
{
    TempFolder folder;
    // The tables below store pointers from `base.c_str()` and `missing.c_str()`, so both strings
    // must outlive the loops and stay unchanged.
    const std::wstring base = folder.path().wstring();
    std::filesystem::create_directory(folder.path() / "Plant");
    const std::wstring missing = base + L"/missing";
    // A row may fail several checks, and the message tells which one comes first: row one has
    // nothing filled in and still reports the name. A name or folder of blanks counts as empty.
    // Two devices without a selection give the same message as no devices, and blanks around "
    // Plant " do no harm.
    const struct {
        const wchar_t *name, *folder;
        int devices, selection;
        const wchar_t* message;
    } newProject[] = {
        {L"", L"", 0, -1, L"Insert project name"},
        {L"  ", base.c_str(), 1, 0, L"Insert project name"},
        {L"Plant", L" ", 1, 0, L"Insert project directory"},
        {L"Plant", missing.c_str(), 1, 0, L"Destination directory invalid or not found"},
        {L"Plant", base.c_str(), 0, -1, L"No targets defined."},
        {L"Plant", base.c_str(), 2, -1, L"No targets defined."},
        {L" Plant ", base.c_str(), 2, 1, L""},
    };
    for (const auto& c : newProject)
        EXPECT_EQ(NewProjectError(c.name, c.folder, c.devices, c.selection), c.message) << c.message;
    // "Plant" was created above, so saving under that name is refused, while "New" in the same
    // folder passes.
    const struct {
        const wchar_t *name, *folder, *message;
    } saveAs[] = {
        {L"", base.c_str(), L"Insert project name"},
        {L"New", L"", L"Insert project directory"},
        {L"New", missing.c_str(), L"Destination directory invalid or not found"},
        {L"Plant", base.c_str(), L"Error: specified path already exists"},
        {L"New", base.c_str(), L""},
    };
    for (const auto& c : saveAs)
        EXPECT_EQ(SaveAsError(c.name, c.folder), c.message) << c.message;
}

TEST(ProjectDialogRules, PasswordRules)
{
    // An empty confirmation is reported as an empty password, not as a mismatch. The length
    // message carries the minimum of its row: "abc" has 3 characters where 4 are needed. Without
    // `confirm` the second text is ignored, so "x" passes with a minimum of 1.
    const struct {
        const wchar_t *password, *confirmation;
        bool confirm;
        int minimum;
        const wchar_t* message;
    } cases[] = {
        {L"", L"", false, 1, L"Invalid empty password"},
        {L"abcd", L"", true, 4, L"Invalid empty password"},
        {L"abcd", L"abce", true, 4, L"Passwords don't match"},
        {L"abc", L"abc", true, 4, L"Invalid password length. Need at least 4 chars"},
        {L"abcd", L"abcd", true, 4, L""},
        {L"x", L"", false, 1, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordError(c.password, c.confirmation, c.confirm, c.minimum), c.message) << c.message;
    // Blanks only are trimmed to an empty password.
    EXPECT_EQ(PasswordError(Trim(L"    "), Trim(L"    "), true, 4), L"Invalid empty password");
    // Blanks and tabs go at both ends; the blank inside stays.
    EXPECT_EQ(Trim(L"  a b \t"), L"a b");
}

TEST(ProjectDialogRules, SelectTargetList)
{
    FakeCatalogue catalogue({{L"a", L"Alpha"}, {L"old", L"Old", INT_MAX, false}, {L"b", L""}});
    // "old" is invisible but is the current target, so it is listed all the same. The list keeps
    // the catalogue's order, unlike that for a new project.
    CSelTargetList list = SelectTargetList(&catalogue, L"old");
    EXPECT_EQ(list.devices, (std::vector<int>{0, 1, 2}));
    // A device without a caption is shown by its id, here "b".
    EXPECT_EQ(list.captions, (std::vector<std::wstring>{L"Alpha", L"Old", L"b"}));
    EXPECT_EQ(list.selected, 1);
    list = SelectTargetList(&catalogue, L"a");
    // Once a device is left out, list positions and device numbers differ: position 1 is now
    // device 2, so a choice has to be translated through `devices`.
    EXPECT_EQ(list.devices, (std::vector<int>{0, 2})); // an invisible device that is not the current one stays out
    EXPECT_EQ(list.selected, 0);
    // An unknown current target selects nothing, whereas `NewProjectTargets` falls back to the
    // first entry.
    EXPECT_EQ(SelectTargetList(&catalogue, L"none").selected, -1);
    EXPECT_FALSE(CanChangeTo(L"a", L"a"));
    EXPECT_FALSE(CanChangeTo(L"", L"a"));
    EXPECT_TRUE(CanChangeTo(L"b", L"a"));
}
