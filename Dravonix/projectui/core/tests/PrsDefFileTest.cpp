/*
 * Checks the device catalogue at both ends: answering queries about device templates, and turning
 * old target definitions into such templates. `Init` names the catalogue folder, `Load` reads it,
 * and `FindDevice` then turns an id into the device number that the other queries take.
 * `ConvertOldTargetDefs` writes templates and copied target files into the same catalogue, so its
 * result is checked on disk and through a following `Load`. If the catalogue was loaded before the
 * conversion, `ResetCache` has to come first. Some tests share a fixed catalogue, others build
 * their own in a `TempFolder`.
 */
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/core/DbDefPrj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTest/TempFolder.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"

namespace {
std::wstring Fixture()
{
    return qe::WideFromUtf8(QE_CATALOG_FIXTURE);
}

// The length check has to come first: with a tail longer than the text the subtraction would wrap
// around and `compare` would throw. Tests compare path ends because the leading folders depend on
// the machine.
bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class PrsDefFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
    // catalogue.
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Init(Fixture()));
        ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    }
    CPrsDefFile catalogue;
};
} // namespace

TEST(PrsDefFile, WithoutAListEveryQueryAnswersEmpty)
{
    CPrsDefFile catalogue;
    // Starts filled to prove that a query without a catalogue empties the caller's vector and does
    // not merely return 0.
    std::vector<std::wstring> files{L"stale"};
    EXPECT_EQ(catalogue.GetDeviceCount(), 0);
    EXPECT_EQ(catalogue.FindDevice(L"PLC_A"), -1);
    EXPECT_EQ(catalogue.GetFiles(0, files), 0);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(catalogue.GetTargetFile(0), L"");
    EXPECT_FALSE(catalogue.IsVisible(0));
    // The largest `int`, so a device without an order sorts behind every smaller order value.
    EXPECT_EQ(catalogue.GetOrderInNewPrj(0), 2147483647);
    CNewProjectData data;
    EXPECT_FALSE(catalogue.FillNewProjectData(L"PLC_A", data));
    // Load before Init: the server is missing.
    EXPECT_EQ(catalogue.Load(), CPrsDefFile::LoadFailed);
}

TEST(PrsDefFile, MissingFolderFailsTheLoad)
{
    TempFolder temp;
    CPrsDefFile catalogue;
    // `Init` accepts a folder that does not exist; the failure is reported by `Load`.
    ASSERT_TRUE(catalogue.Init(temp("missing")));
    EXPECT_EQ(catalogue.Load(), CPrsDefFile::LoadFailed);
}

TEST_F(PrsDefFileTest, DevicesOfTheFixture)
{
    // A lower bound, so that devices can be added to the fixture without breaking this test.
    EXPECT_GE(catalogue.GetDeviceCount(), 2);
    // A device without "deviceid" named "X 1", version 2.0.
    const int x1 = catalogue.FindDevice(L"X1_2p0");
    ASSERT_GE(x1, 0);
    EXPECT_EQ(catalogue.GetCaption(x1), L"X one (new series)");
    EXPECT_FALSE(catalogue.IsVisible(x1));
    EXPECT_EQ(catalogue.GetAlternativeTargetID(x1), L"PLC_A");
    EXPECT_TRUE(EndsWith(catalogue.GetTargetFile(x1), L"/Plc/Targets/B.tgt"))
        << qe::Utf8FromWide(catalogue.GetTargetFile(x1));
    std::vector<std::wstring> files, libraries, optional;
    // Has to be fatal, since both elements are accessed below and a shorter list would be read
    // past its end.
    ASSERT_EQ(catalogue.GetFiles(x1, files), 2);
    EXPECT_TRUE(EndsWith(files[0], L"/Plc/Targets/B_io.xml"));
    // "%APPLPATH%\" is the program folder, without the template folder.
    std::wstring program = qe::WideFromPath(qe::GetProgramFolder());
    // The folder may come with or without a closing slash; a second one would make the comparison
    // fail.
    if (program.back() != L'/')
        program += L'/';
    EXPECT_EQ(files[1], program + L"Common/io.lib");
    EXPECT_EQ(catalogue.GetLibraries(x1, libraries), 2);
    EXPECT_EQ(catalogue.GetOptionalLibraries(x1, optional), 1);
    EXPECT_EQ(catalogue.FindDevice(L"x1_2p0"), -1); // ids compare with case
    // The project manager asks through the interface.
    CCatalogQueryIntf& query = catalogue;
    EXPECT_EQ(query.FindDevice(L"X1_2p0"), x1);
    std::vector<std::wstring> throughInterface;
    EXPECT_EQ(query.GetLibraries(x1, throughInterface), 2);
    EXPECT_EQ(throughInterface, libraries);
}

TEST_F(PrsDefFileTest, ChangeTargetByResourcesClass)
{
    const int b = catalogue.FindDevice(L"X1_2p0");
    const int a = catalogue.FindDevice(L"PLC_A");
    ASSERT_GE(b, 0);
    ASSERT_GE(a, 0);
    EXPECT_TRUE(catalogue.CanChangeTarget(b, b));  // equal classes
    EXPECT_TRUE(catalogue.CanChangeTarget(b, a));  // B lists "A, B": class A may change to it
    // The relation is not symmetric. The list of the first device is searched for the class of the
    // second, so swapping the arguments can change the answer.
    EXPECT_FALSE(catalogue.CanChangeTarget(a, b)); // A lists nothing
    EXPECT_FALSE(catalogue.CanChangeTarget(-1, a));
    EXPECT_TRUE(catalogue.IsVisible(a)); // no "visible" attribute
    EXPECT_TRUE(catalogue.IsDefaultInNewPrj(a));
    EXPECT_EQ(catalogue.GetOrderInNewPrj(a), 1);
    std::vector<std::wstring> compatible;
    // The same relation seen from the other side: for A it returns the devices whose list names
    // class A. That is X1_2p0, and A itself is not included.
    EXPECT_EQ(catalogue.GetCompatibleTargets(a, compatible), 1);
    EXPECT_EQ(compatible, std::vector<std::wstring>{L"X1_2p0"});
    EXPECT_TRUE(EndsWith(catalogue.GetSimTarget(a), L"/Plc/Targets/A.tgsx"));
}

TEST_F(PrsDefFileTest, FillNewProjectData)
{
    CNewProjectData data;
    ASSERT_TRUE(catalogue.FillNewProjectData(L"X1_2p0", data));
    EXPECT_EQ(data.m_targetId, L"X1_2p0");
    EXPECT_TRUE(EndsWith(data.m_targetFile, L"/Targets/B.tgt"));
    EXPECT_TRUE(EndsWith(data.m_imageFile, L"/Targets/B.imgx"));
    EXPECT_TRUE(EndsWith(data.m_resourcesFile, L"/Targets/B.pcn"));
    // The counts match `GetFiles` and `GetLibraries` for this device. Its one optional library is
    // not added to `m_libraries`.
    EXPECT_EQ(data.m_extraFiles.size(), 2u);
    EXPECT_EQ(data.m_libraries.size(), 2u);
    EXPECT_FALSE(catalogue.FillNewProjectData(L"NoSuchDevice", data));
}

TEST(PrsDefFile, OldDefinitionsBecomeDeviceTemplates)
{
    TempFolder temp;
    // The record mixes six files that exist with three names that cannot be copied: one missing,
    // one leading to the parent folder and one absolute path. The good files must be converted in
    // spite of the others.
    temp.Write("prog/old.def",
               "; old target definitions\n"
               "PARVER \"Parameters\" 3\n"
               "TARGVER \"PLC 32/B 2.1\" \"plc32.tgt\" \"plc32.img\" \"io.pcn\" \"std.pll\" \"tmpl.ppjx\" "
               "\"extra.txt\" \"missing.bin\" \"..\\secret.txt\" \"/etc/hostname\"\n"
               "LANG \"IL\" \"il.dll\" \"il.err\"\n");
    // This file really exists, so its refusal below is due to the path and not to a missing
    // source.
    temp.Write("prog/secret.txt", "outside the source folder");
    temp.Write("prog/empty.def", "PARVER \"Parameters\" 3\n");
    temp.Write("prog/broken.def", "TARGVER \"only a name\"\n");
    // Each file contains its own name, which lets the copy be recognised by its content further
    // down.
    for (const char* file : {"plc32.tgt", "plc32.img", "io.pcn", "std.pll", "tmpl.ppjx", "extra.txt"})
        temp.Write(std::string("prog/Targets/") + file, file);
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(temp("catalog")));
    // False means that at least one problem was noted, not that nothing was converted; the checks
    // below find a complete template.
    EXPECT_FALSE(catalogue.ConvertOldTargetDefs(temp("prog"), temp("prog/Targets")));
    // Every problem is one line; the conversion went on past each.
    EXPECT_EQ(catalogue.GetErrorText(), temp("prog/broken.def") + L" - Invalid file format\n" +
                                            L"missing.bin - Can not copy file\n" +
                                            L"..\\secret.txt - Can not copy file\n/etc/hostname - Can not copy file\n");
    // A definition that could not be read keeps its name, while the converted ones get ".BAK" and
    // no longer end in ".def".
    EXPECT_TRUE(temp.Exists("prog/broken.def"));
    EXPECT_TRUE(temp.Exists("prog/old.def.BAK"));
    EXPECT_TRUE(temp.Exists("prog/empty.def.BAK")); // no TARGVER record, still renamed
    EXPECT_TRUE(temp.Exists("prog/Targets/plc32.tgt.BAK"));
    EXPECT_TRUE(temp.Exists("prog/Targets/std.pll")); // libraries stay
    EXPECT_TRUE(temp.Exists("catalog/ConvertedTargetDefs/ConvertedTargetDefs.pcc"));
    // The record name "PLC 32/B 2.1" splits into name and version, joined by "_". The slash cannot
    // stand in a file name and becomes "_", while the blank and the dot stay, giving "PLC
    // 32_B_2.1".
    const std::string pct = temp.path().string() + "/catalog/ConvertedTargetDefs/PLC 32_B_2.1.PCT";
    ASSERT_TRUE(std::filesystem::exists(pct));
    // xmllint has to be installed, as the result is 0 only if it ran and found the file well
    // formed. The quotes are needed for the blank in the file name.
    EXPECT_EQ(std::system(("xmllint --noout '" + pct + "'").c_str()), 0);

    // This is the first `Load` of this object, so no earlier device list has to be reset.
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    // The id follows stricter rules than the file name: the blank is dropped and the dot becomes
    // "p", so "PLC 32/B 2.1" gives "PLC32_B_2p1".
    const int device = catalogue.FindDevice(L"PLC32_B_2p1");
    ASSERT_GE(device, 0);
    EXPECT_EQ(catalogue.GetCaption(device), L"PLC 32/B 2.1");
    EXPECT_TRUE(EndsWith(catalogue.GetTargetFile(device), L"/ConvertedTargetDefs/Targets/plc32.tgt"));
    EXPECT_TRUE(EndsWith(catalogue.GetImageFile(device), L"/Targets/plc32.img"));
    EXPECT_TRUE(EndsWith(catalogue.GetResourcesFile(device), L"/Targets/io.pcn"));
    EXPECT_TRUE(EndsWith(catalogue.GetTemplateProject(device), L"/Targets/tmpl.ppjx"));
    std::vector<std::wstring> files, libraries;
    // Just extra.txt is listed; the three names that could not be copied did not get into the
    // template.
    EXPECT_EQ(catalogue.GetFiles(device, files), 1);
    EXPECT_EQ(catalogue.GetLibraries(device, libraries), 1);
    EXPECT_EQ(temp.Read("catalog/ConvertedTargetDefs/Targets/plc32.tgt"), "plc32.tgt");
    EXPECT_TRUE(temp.Exists("prog/secret.txt"));
    EXPECT_FALSE(temp.Exists("catalog/ConvertedTargetDefs/secret.txt"));

    // Nothing left to convert: true, and the earlier errors are gone.
    EXPECT_TRUE(catalogue.ConvertOldTargetDefs(temp("nothing"), temp("prog/Targets")));
    EXPECT_EQ(catalogue.GetErrorText(), L"");
}

// Two records naming one target file both convert (the source is renamed only after both); a name with a folder
// part is refused; the server lists the converted devices once its cache was reset.
TEST(PrsDefFile, TwoRecordsShareOneTargetFile)
{
    TempFolder temp;
    temp.Write("prog/two.def", "TARGVER \"Alpha 1.0\" \"shared.tgt\" \"a.img\"\n"
                               "TARGVER \"Beta 2.0\" \"shared.tgt\" \"../x.tgt\" \"sub/y.tgt\"\n");
    temp.Write("prog/Targets/shared.tgt", "shared");
    temp.Write("prog/Targets/a.img", "image");
    // Both refused names point to files that exist, so the errors expected below come from the
    // folder part in the name.
    temp.Write("prog/x.tgt", "outside");
    temp.Write("prog/Targets/sub/y.tgt", "below");
    // Creates the catalogue folder. Without it the first `Load` would fail instead of finding zero
    // devices.
    temp.Write("catalog/readme.txt", "no templates yet");
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(temp("catalog")));
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    EXPECT_EQ(catalogue.GetDeviceCount(), 0);
    // False because of the two refused names, although both records still become devices.
    EXPECT_FALSE(catalogue.ConvertOldTargetDefs(temp("prog"), temp("prog/Targets")));
    EXPECT_EQ(catalogue.GetErrorText(), L"../x.tgt - Can not copy file\nsub/y.tgt - Can not copy file\n");
    EXPECT_TRUE(temp.Exists("prog/Targets/shared.tgt.BAK"));
    EXPECT_FALSE(temp.Exists("prog/Targets/shared.tgt"));
    EXPECT_TRUE(temp.Exists("prog/x.tgt"));
    EXPECT_TRUE(temp.Exists("prog/Targets/sub/y.tgt"));
    for (const char* pct : {"Alpha_1.0.PCT", "Beta_2.0.PCT"}) {
        const std::string path = temp.path().string() + "/catalog/ConvertedTargetDefs/" + pct;
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << pct;
    }
    // The earlier `Load` found an empty catalogue and that result is cached; without the reset the
    // two new devices would not appear.
    ASSERT_TRUE(catalogue.ResetCache());
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    ASSERT_EQ(catalogue.GetDeviceCount(), 2);
    for (const wchar_t* id : {L"Alpha_1p0", L"Beta_2p0"}) {
        const int device = catalogue.FindDevice(id);
        ASSERT_GE(device, 0) << id;
        // Both devices refer to the single copy of the shared file.
        EXPECT_TRUE(EndsWith(catalogue.GetTargetFile(device), L"/ConvertedTargetDefs/Targets/shared.tgt"));
    }
}

// An empty "visible" attribute lists the device like a missing one; "No" and "0" hide it.
TEST(PrsDefFile, AnEmptyVisibleAttributeListsTheDevice)
{
    TempFolder temp;
    const struct {
        const char *id, *visible;
        bool listed;
    } cases[] = {{"EMPTY", "visible=\"\"", true}, {"NONE", "", true},        {"NO", "visible=\"No\"", false},
                 {"ZERO", "visible=\"0\"", false}, {"YES", "visible=\"true\"", true}};
    // Writes one template per case, differing in id and "visible" attribute. For "NONE" the
    // inserted text is empty, which leaves just a blank inside the tag and is still valid XML.
    for (const auto& c : cases)
        temp.Write(std::string("catalog/Plc/") + c.id + ".pct",
                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devicetemplate><deviceinfo deviceid=\"") +
                       c.id + "\" name=\"" + c.id + "\" version=\"1.0\" caption=\"" + c.id + "\"><targetdef " +
                       c.visible + "><target>Targets\\t.tgt</target></targetdef></deviceinfo></devicetemplate>\n");
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(temp("catalog")));
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    for (const auto& c : cases) {
        const int device = catalogue.FindDevice(qe::WideFromUtf8(c.id));
        // Hidden devices are found by id as well; visibility is a separate question, asked on the
        // next line.
        ASSERT_GE(device, 0) << c.id;
        EXPECT_EQ(catalogue.IsVisible(device), c.listed) << c.id;
    }
}

// A definition of display targets is the HMI designer's: the IDE neither converts nor renames it, and makes no
// category for it. What a file names decides its owner.
TEST(PrsDefFile, DisplayDefinitionsAreLeftToTheDesigner)
{
    struct Row {
        const char* why;
        const char* text;
        DefFileOwner owner;
    };
    // The deciding name may stand in different places: the display definition and the font come in
    // later fields, the bitmap in the target field itself. "undef" shows that the ending counts
    // only with its dot.
    const Row rows[] = {
        {"a display definition file", "TARGVER \"Panel 3.1\" \"panel.tgt\" \"PANEL.DEF\"\n", DefFileOwner::HmiDesigner},
        {"a font", "TARGVER \"Panel 3.1\" \"panel.tgt\" \"\" \"sans.plf\"\n", DefFileOwner::HmiDesigner},
        {"a bitmap as the target field", "TARGVER \"Panel 3.1\" \"logo.plb\" \"\"\n", DefFileOwner::HmiDesigner},
        {"a PLC target", "TARGVER \"PLC 2.1\" \"plc.tgt\" \"plc.img\" \"std.pll\"\n", DefFileOwner::Ide},
        {"no target at all", "PARVER \"Parameters\" 3\n", DefFileOwner::Ide},
        {"a name ending in def without a dot", "TARGVER \"PLC 2.1\" \"undef\" \"\"\n", DefFileOwner::Ide},
    };
    for (const Row& row : rows) {
        // A fresh database for each row, so records of an earlier row cannot influence the owner.
        CDbDefPrj database;
        ASSERT_NE(database.LoadFromText(qe::WideFromUtf8(row.text), L"row.def"), 0) << row.why;
        EXPECT_EQ(OwnerOf(database), row.owner) << row.why;
    }

    TempFolder temp;
    // Uses the definition from the first row, so the conversion is tested on a text already known
    // to belong to the designer.
    temp.Write("prog/panel.def", rows[0].text);
    temp.Write("prog/Targets/panel.tgt", "target");
    temp.Write("prog/Targets/PANEL.DEF", "display");
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(temp("catalog")));
    // Skipping a display definition is not a problem, so the result is true even though nothing
    // was converted. The checks below confirm that neither the definition nor its target file was
    // renamed.
    EXPECT_TRUE(catalogue.ConvertOldTargetDefs(temp("prog"), temp("prog/Targets")));
    EXPECT_TRUE(temp.Exists("prog/panel.def"));
    EXPECT_TRUE(temp.Exists("prog/Targets/panel.tgt"));
    EXPECT_FALSE(temp.Exists("catalog/ConvertedTargetDefs"));
}
