/*
 * Checks how the catalogue is found and loaded at start-up, from the text of a resource string to
 * a device's image file. ResolveCatalogFolder turns the text into a folder, and InitCatalog loads
 * from that folder and reports errors through a callback. The fixture's Run joins the two with a
 * private registry hive and collects the messages. The string registration, the environment and
 * the working folder belong to the whole process, so tests that change them put them back.
 */
#include "Dravonix/shell/core/CatalogSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/shell/core/BatchProject.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ResourceString.h"
#include "QeTest/TempFolder.h"
#include "os/Environment.h"
#include "os/Registry.h"
#include "os/Utf8.h"

namespace {
// The installation folder of a build tree: two levels below the sources, as build/<name>/ is.
std::wstring BuildInstallFolder()
{
    // The text ..\..\Catalog climbs out of anything and build, so it ends at Catalog directly
    // under the source root.
    return qe::WideFromUtf8(QE_SOURCE_ROOT) + L"/build/anything/";
}

// Replaces string 169 for one test.
struct CatalogString {
    explicit CatalogString(const wchar_t* text)
    {
        // The text is read while InitCatalog runs, so the object has to exist before Run is called
        // and stay in scope until it returns.
        entry[0] = {shellstr::kCatalogFolder, text};
        qe::RegisterResourceStrings(nullptr, entry, 1);
    }
    ~CatalogString()
    {
        // Puts the usual relative text back; a later test in the same process that looks for the
        // example device depends on it.
        entry[0] = {shellstr::kCatalogFolder, L"..\\..\\Catalog"};
        qe::RegisterResourceStrings(nullptr, entry, 1);
    }
    qe::ResourceStringEntry entry[1];
};

// The set-up with an empty registry hive, recording the errors it shows.
class CatalogSetupRun : public ::testing::Test {
protected:
    CatalogSetupResult Run(const std::wstring& installFolder)
    {
        return InitCatalog(catalogue, installFolder, qe::WideFromUtf8(QE_BIN_DIR), hive,
                           [this](const std::wstring& text) { shown.push_back(text); });
    }
    // Declared before hive, whose initialiser takes its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the hive.
    TempFolder temp;
    qe::RegistryHive hive{temp.path() / "registry.ini"};
    CPrsDefFile catalogue;
    std::vector<std::wstring> shown;
};
} // namespace

TEST(CatalogSetup, FolderTexts)
{
    TempFolder temp;
    qe::RegistryHive hive(temp.path() / "registry.ini");
    hive.SetString(qe::RegRoot::LocalMachine, L"SOFTWARE\\Vormexa\\Catalog", L"", L"/opt/vormexa/catalog");
    qe::SetEnvVar(L"QE_TEST_CATALOG_ROOT", L"/srv/catalogs");
    const struct {
        const char* name;
        std::wstring text;
        // Backslashes come out as slashes and the .. parts stay unresolved: /inst/dravonix/ with
        // ..\..\Catalog gives /inst/dravonix/../../Catalog.
        std::wstring folder;
    } cases[] = {
        {"relative to the installation folder", L"..\\..\\Catalog", L"/inst/dravonix/../../Catalog"},
        {"empty is the default relative text", L"", L"/inst/dravonix/../../Catalog"},
        {"environment variables", L"%QE_TEST_CATALOG_ROOT%/devices", L"/srv/catalogs/devices"},
        {"registry key", L"REG:SOFTWARE\\Vormexa\\Catalog", L"/opt/vormexa/catalog"},
        {"missing registry key", L"REG:SOFTWARE\\Nobody\\Catalog", L""},
        {"the REG: prefix compares with case", L"reg:x", L"/inst/dravonix/reg:x"},
    };
    // EXPECT does not leave the function, so one bad row neither hides the others nor skips the
    // removal of the variable below.
    for (const auto& row : cases)
        EXPECT_EQ(ResolveCatalogFolder(row.text, L"/inst/dravonix/", hive), row.folder) << row.name;
    qe::UnsetEnvVar(L"QE_TEST_CATALOG_ROOT");
}

TEST_F(CatalogSetupRun, EmptyFolderShowsError136)
{
    CatalogString missing(L"REG:SOFTWARE\\Nobody\\Catalog");
    const CatalogSetupResult result = Run(BuildInstallFolder());
    EXPECT_FALSE(result.initialised);
    ASSERT_EQ(shown.size(), 1u);
    // With no folder resolved, the message falls back to the unresolved text, REG: prefix
    // included.
    EXPECT_EQ(shown[0], L"Error loading catalog from\nREG:SOFTWARE\\Nobody\\Catalog");
}

TEST_F(CatalogSetupRun, FolderWithoutCatalogueShowsError136WithTheFolder)
{
    CatalogString missing(L"no-such-catalogue");
    const CatalogSetupResult result = Run(temp());
    // True although nothing was loaded: a folder could be resolved, and loadCode tells separately
    // how the loading went.
    EXPECT_TRUE(result.initialised);
    EXPECT_EQ(result.loadCode, CPrsDefFile::LoadFailed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"Error loading catalog from\n" + temp() + L"/no-such-catalogue");
}

TEST_F(CatalogSetupRun, TheExampleDeviceIsFoundThroughString169)
{
    const CatalogSetupResult result = Run(BuildInstallFolder());
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : qe::Utf8FromWide(shown[0]));
    EXPECT_EQ(result.loadCode, CPrsDefFile::LoadOk);
    const int device = catalogue.FindDevice(L"ArmCortex");
    // A negative index means not found, so the test stops here before the index is used.
    ASSERT_GE(device, 0);
    // Compares only from the last slash on, because the folder in front depends on where the
    // sources lie.
    EXPECT_EQ(catalogue.GetImageFile(device).substr(catalogue.GetImageFile(device).rfind(L'/')), L"/arm32.imgx");
}

TEST_F(CatalogSetupRun, BatchCreationWritesAProjectDravonixcBuilds)
{
    InitCustomisationStrings(); // the XML project kind, as the IDE starts
    Run(BuildInstallFolder());
    // Creating a project may leave the process in another working folder, which later tests would
    // inherit.
    const std::wstring before = qe::GetCurrentFolder();

    std::wstring error;
    EXPECT_FALSE(CreateProjectBatch(catalogue, qe::WideFromUtf8(QE_BIN_DIR) + L"/", L"Belt", temp("Unknown"),
                                    L"NoSuchDevice", false, &error));
    EXPECT_NE(error.find(L"NoSuchDevice"), std::wstring::npos);
    EXPECT_FALSE(temp.Exists("Unknown"));
    EXPECT_EQ(BatchExitCode(false), 1);

    ASSERT_TRUE(CreateProjectBatch(catalogue, qe::WideFromUtf8(QE_BIN_DIR) + L"/", L"Belt", temp("Belt"), L"ArmCortex",
                                   false, &error))
        << qe::Utf8FromWide(error);
    qe::SetCurrentFolder(before);
    // The file is named after the project and the folder after the destination; both are Belt
    // here.
    ASSERT_TRUE(temp.Exists("Belt/Belt.plcprj"));
    // Checks well-formed XML only. xmllint has to be on the path, as a shell that cannot find it
    // also returns non-zero.
    EXPECT_EQ(std::system(("xmllint --noout " + temp.path().string() + "/Belt/Belt.plcprj").c_str()), 0);
    // The command-line compiler builds the new, empty project for the example's target.
    const std::string command = std::string(QE_BIN_DIR) + "/dravonixc " + temp.path().string() +
                                "/Belt/Belt.plcprj /R > " + temp.path().string() + "/build.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << temp.Read("build.out");
    // A folder that exists already is refused: nothing is overwritten.
    EXPECT_FALSE(
        CreateProjectBatch(catalogue, qe::WideFromUtf8(QE_BIN_DIR) + L"/", L"Belt", temp("Belt"), L"ArmCortex", false));
    qe::SetCurrentFolder(before);
}
