// Description files and "device" elements: parameters read from files, project copies, saving and loading
// devices (judged by xmllint), reloading.
#include <gtest/gtest.h>

#include <filesystem>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeTest/ProgramErrors.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace {

// A std::string, so that a file name can be appended with "+".
const std::string kData = QE_TEST_DATA;

// Turns each byte into one wide character without decoding UTF-8, so it holds for ASCII text only.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A project folder (trailing "/") and a folder of description files beside it.
struct DeviceFolders {
    // Must stay declared before project, whose initializer calls root(): members are initialized
    // in declaration order.
    TempFolder root;
    std::wstring project = root() + L"/prj/";
    DeviceFolders()
    {
        // Both folders must exist before the copies are made. copy_file throws when a data file is
        // missing, so a test stops here and not later with a misleading result.
        std::filesystem::create_directories(root.path() / "prj");
        std::filesystem::create_directories(root.path() / "dev");
        std::filesystem::copy_file(kData + "/drive.xml", root.path() / "dev/drive.xml");
        std::filesystem::copy_file(kData + "/flat.xml", root.path() / "dev/flat.xml");
    }
    // Gives an absolute path outside the project folder. Seen from the project it is "../dev/"
    // plus the name, which is the form the saved path links take.
    std::wstring Description(const std::string& name) const { return root("dev/" + name); }
};

// Writes the devices as "device" elements under "devices" into the file and gives its path.
std::string SaveDevices(const CDeviceContainer& devices, const TempFolder& folder, const std::string& file,
                        bool wordOrder, const std::wstring& project)
{
    CXmlDocument document;
    // The root's name is part of the XPath expressions used below, such as /devices/device[1].
    pugi::xml_node root = document.CreateWithRoot(L"devices");
    devices.SaveParametersToXml(root, wordOrder, project);
    const std::string path = (folder.path() / file).string();
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(document.SaveFile(Wide(path)));
    return path;
}

// The expression stands between double quotes in the shell command, so it must not hold any
// itself, and the file name must not hold a single quote. Error output is dropped, so a query that
// fails shows up as an unexpected result text. Expected texts end in the newline that xmllint
// prints.
std::string XPath(const std::string& file, const std::string& expression)
{
    return RunCommand("xmllint --xpath \"" + expression + "\" '" + file + "' 2>/dev/null");
}

// Every field of two devices and their parameters, as one comparable text.
std::wstring Describe(const CDeviceParam& device)
{
    // The word order comes last on the device's line, directly before the newline of the first
    // parameter. SavedDevicesAreValidXmlAndLoadAgain relies on this place when it swaps the value.
    std::wstring text = device.GetDevName() + L"|" + std::to_wstring(device.GetDevId()) + L"|" +
                        device.GetDefProtocol() + L"|" + std::to_wstring(device.GetCommDeviceProtocolId()) + L"|" +
                        device.GetCommDeviceProtocolAddress() + L"|" + device.GetPathLink() + L"|" +
                        device.GetLocalFilename() + L"|" + std::to_wstring(device.GetModbusOrderId());
    // Parameters and their protocols are written in stored order, so two devices that differ only
    // in that order compare as different.
    for (int i = 0; i < device.GetNumParams(); ++i) {
        const CParameter& p = device.GetParam(i);
        text += L"\n" + p.GetName() + L"|" + p.GetFormat() + L"|" + p.GetMinValue() + L"|" + p.GetMaxValue() + L"|" +
                p.GetDescription() + L"|" + p.GetIpa() + L"|" + p.GetUnitMeasure() + L"|" + p.GetTypeTarg() + L"|" +
                std::to_wstring(p.GetParentDeviceId()) + L"|" + std::to_wstring(p.GetStrSize());
        for (int k = 0; k < p.GetNumProtocols(); ++k)
            text += L"|" + p.GetProtocol(k).GetProtocolName() + L"=" + p.GetProtocol(k).GetAddress() + L"/" +
                    p.GetProtocol(k).GetSubIndex();
    }
    return text;
}

} // namespace

// Reads drive.xml once and compares its parameters with a table in file order, then checks what
// the device itself took from the file and from its name.
TEST(DeviceFiles, ParametersAreReadByTheirRules)
{
    DeviceFolders folders;
    CDeviceContainer devices;
    // The last argument is an id to avoid when a new one is chosen; -1 avoids none.
    CDeviceParam* device = devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"Drive1",
                                                                   folders.project, L"%.2f", -1);
    ASSERT_NE(device, nullptr);
    // An expected string size of -1 means unset: it stands for types other than string and for
    // strings whose size is missing or unusable, as with NoSize, Negative and Letters.
    struct Row {
        std::wstring name;
        std::wstring type;
        std::wstring format;
        int strSize;
    } rows[] = {
        {L"Speed", L"float", L"%.2f", -1},         // typehmi wins over typetarg; the default real format
        {L"Count", L"unsignedShort", L"%.3d", -1}, // "%.<n>D" turns to lower case
        {L"Mask", L"unsignedInt", L"%.3X", -1},    // other forms as written
        {L"Plain", L"short", L"3D", -1},           {L"Ratio", L"double", L"%.2f", -1},
        {L"Label", L"string", L"%s", 20},          {L"NoSize", L"string", L"%s", -1},
        {L"Negative", L"string", L"%s", -1},       {L"Letters", L"string", L"%s", -1},
        {L"Mode", L"enumeration", L"", -1}, // an unknown type has no default format
        {L"Group.Level", L"boolean", L"%d", -1},   {L"_INT", L"char", L"%d", -1}, // a type name is corrected
    };
    // Must stop the test on a mismatch, since the loop uses the parameter index to reach into
    // rows.
    ASSERT_EQ(device->GetNumParams(), int(std::size(rows))) << "only the pars of deviceconfig/parameters";
    for (int i = 0; i < device->GetNumParams(); ++i) {
        const CParameter& param = device->GetParam(i);
        const Row& row = rows[i];
        EXPECT_EQ(param.GetName(), row.name);
        EXPECT_EQ(param.GetTypeTarg(), row.type) << i;
        EXPECT_EQ(param.GetFormat(), row.format) << i;
        EXPECT_EQ(param.GetStrSize(), row.strSize) << i;
        // The first device of an empty container gets id 0, and its parameters carry that id as
        // their parent.
        EXPECT_EQ(param.GetParentDeviceId(), 0) << i;
    }
    const CParameter& speed = device->GetParam(0);
    EXPECT_EQ(speed.GetIpa() + L"|" + speed.GetDescription() + L"|" + speed.GetMinValue() + L"|" + speed.GetMaxValue() +
                  L"|" + speed.GetUnitMeasure(),
              L"1|Motor speed|0|3000|rpm");
    // Both protocol entries are kept, though only the first one of the file becomes the device's
    // default.
    EXPECT_EQ(speed.GetNumProtocols(), 2);
    EXPECT_EQ(device->GetDefProtocol(), L"ModbusRTU") << "the first protocol of the file";
    // The copy is named after the device and not after its source: "Drive1" plus the extension of
    // drive.xml. The path link goes on naming the source, which is what a reload reads.
    EXPECT_EQ(device->GetLocalFilename(), L"Drive1.xml");
    EXPECT_EQ(device->GetPathLink(), folders.Description("drive.xml"));
    EXPECT_EQ(folders.root.Read("prj/Drive1.xml"), folders.root.Read("dev/drive.xml")) << "the project copy";

    // Without a default real format float parameters get "%f".
    CDeviceParam* again =
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"Drive2", folders.project, L"", -1);
    EXPECT_EQ(again->GetParam(0).GetFormat(), L"%f");
}

// Follows the choice of ids over three new devices, then reloads the first one from another file
// and tries a file that does not exist.
TEST(DeviceFiles, ParametersWithoutTheConfigurationPathAndIds)
{
    DeviceFolders folders;
    CDeviceContainer devices;
    CDeviceParam* first =
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"T0", folders.project, L"", -1);
    ASSERT_NE(first, nullptr);
    // flat.xml has no deviceconfig/parameters path, and its parameters are found all the same.
    EXPECT_EQ(first->GetNumParams(), 2);
    EXPECT_EQ(first->GetParam(1).GetFormat(), L"%d");
    EXPECT_EQ(first->GetDefProtocol(), L"") << "no protocol entries";
    EXPECT_EQ(first->GetDevId(), 0);
    devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"T1", folders.project, L"", -1);
    // The lowest free id is taken: T0 got 0 and T1 got 1, so 2 would be next. Passing 2 as the id
    // to avoid moves the choice on to 3.
    CDeviceParam* third =
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"T3", folders.project, L"", 2);
    EXPECT_EQ(third->GetDevId(), 3) << "0 and 1 used, 2 avoided";

    // Reloading keeps the device's other fields, its default protocol included.
    first->SetDefProtocol(L"ModbusTCP");
    // An id that automatic choice would not give here, so the parent id checked after the reload
    // can only come from the device's kept id.
    first->SetDevId(40);
    // The known name T0 selects a reload, which returns the same object, so pointers held by
    // callers stay valid.
    EXPECT_EQ(
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"T0", folders.project, L"", -1),
        first);
    EXPECT_EQ(first->GetDefProtocol(), L"ModbusTCP");
    // The 2 parameters of flat.xml are replaced by the 12 of drive.xml; appending would give 14.
    EXPECT_EQ(first->GetNumParams(), 12);
    EXPECT_EQ(first->GetParam(3).GetParentDeviceId(), 40);

    // An unreadable file for a new name gives null and files nothing, so the count stays at T0, T1
    // and T3.
    EXPECT_EQ(
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("absent.xml"), L"X", folders.project, L"", -1),
        nullptr);
    EXPECT_EQ(devices.GetNumDevices(), 3);
}

// Fills every id from 0 to MaxDeviceIds - 1, so that a new device finds none free.
TEST(DeviceFiles, ExhaustedIdsGiveNoDevice)
{
    DeviceFolders folders;
    CDeviceContainer devices;
    for (int id = 0; id < CDeviceContainer::MaxDeviceIds; ++id) {
        auto device = std::make_unique<CDeviceParam>();
        // Each name must differ, because AddDevice replaces a device of the same name and the
        // container would never fill up.
        device->SetDevName(L"D" + std::to_wstring(id));
        device->SetDevId(id);
        devices.AddDevice(std::move(device));
    }
    // Has to exist before the call below, so that the report lands in its texts.
    ProgramErrorCatcher errors;
    // flat.xml itself is readable, as the test before shows, so the null result comes from the
    // lack of an id.
    EXPECT_EQ(
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"New", folders.project, L"", -1),
        nullptr);
    // The failure is reported once, and the container is left as it was.
    EXPECT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(devices.GetNumDevices(), CDeviceContainer::MaxDeviceIds);
}

// Saves two devices with and without the word order, lets xmllint judge the result, then loads
// both files into fresh containers and compares field by field.
TEST(DeviceFiles, SavedDevicesAreValidXmlAndLoadAgain)
{
    DeviceFolders folders;
    CDeviceContainer devices;
    CDeviceParam* drive =
        devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"Drive1", folders.project, L"", -1);
    // Gives Drive1 a value in each optional field, so that each attribute has something to lose in
    // saving. Probe keeps its defaults and covers the other case.
    drive->SetCommDeviceProtocolId(COMM_PROTOCOL_MODBUS_RTU);
    drive->SetCommDeviceProtocolAddress(L"12");
    drive->SetModbusOrder(1);
    devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"Probe", folders.project, L"", -1);

    const std::string plain = SaveDevices(devices, folders.root, "plain.xml", false, folders.project);
    const std::string ordered = SaveDevices(devices, folders.root, "ordered.xml", true, folders.project);
    // With --noout xmllint prints only its complaints, so the output serves as the failure
    // message.
    const auto [status, output] = RunTool("xmllint --noout " + ordered);
    EXPECT_EQ(status, 0) << output;
    // The attributes in their order, the path link relative to the project folder.
    EXPECT_EQ(XPath(ordered, "/devices/device[1]/@*"),
              " name=\"Drive1\"\n id=\"0\"\n defproto=\"ModbusRTU\"\n commprotoid=\"2\"\n commprotoaddr=\"12\"\n"
              " localFilename=\"Drive1.xml\"\n modbusWordOrder=\"1\"\n pathlink=\"../dev/drive.xml\"\n");
    // Drive1 has word order 1 at this point, so the zero count shows that the flag alone leaves
    // the attribute out.
    EXPECT_EQ(XPath(plain, "count(//@modbusWordOrder)"), "0\n");

    // Loaded into a fresh container (word order read only when asked): the same devices.
    for (bool withOrder : {true, false}) {
        CXmlDocument document;
        ASSERT_TRUE(document.LoadFile(Wide(withOrder ? ordered : plain)));
        CDeviceContainer loaded;
        ASSERT_TRUE(loaded.LoadDevices(document.document_element(), folders.project, L"", withOrder));
        // Stops before the loop, which takes both devices for granted.
        ASSERT_EQ(loaded.GetNumDevices(), 2);
        for (int n = 0; n < 2; ++n) {
            const CDeviceParam* original = devices.GetDeviceByPosIndex(n);
            // Looked up by name, so the comparison does not depend on the order in which the
            // devices were loaded.
            const CDeviceParam* again = loaded.GetDeviceByName(original->GetDevName());
            ASSERT_NE(again, nullptr);
            std::wstring expected = Describe(*original);
            // The plain file holds no word order, so Drive1 comes back with -1 where the original
            // has 1. The first "|1\n" in the text is the end of the device's line, since no
            // newline comes before it; it becomes "|-1\n". Probe is at -1 already and needs no
            // change.
            if (!withOrder && original->GetModbusOrderId() != -1)
                expected = Describe(*original).replace(expected.find(L"|1\n"), 3, L"|-1\n");
            // With the order asked for, Probe must come back with -1 although an absent attribute
            // reads as 0, so its -1 has to be present in the ordered file.
            EXPECT_EQ(Describe(*again), expected);
        }
    }
}

// Loads hand-written elements of three kinds: one with every attribute, one that carries its
// description inside, and one that repeats an earlier name.
TEST(DeviceFiles, DeviceElementsOfAProject)
{
    DeviceFolders folders;
    // Has to be there before loading, since both Copy elements name it as their localFilename and
    // a missing copy stops the loading.
    folders.root.Write("prj/Copy.xml", folders.root.Read("dev/flat.xml"));
    const std::string project = R"(<parameters>
        <device name="Copy" id="7" defproto="P" commprotoid="3" commprotoaddr="10.0.0.1" localFilename="Copy.xml"
                modbusWordOrder="2" pathlink="..\dev\flat.xml"/>
        <device name="Embedded 1" id="8" pathlink="C:\vendor\emb.devx">
            <par name="Inside" typetarg="int"><protocol name="Local" commaddr="5" commsubindex="0"/></par>
        </device>
        <device name="Copy" id="9" localFilename="Copy.xml"/>
    </parameters>)";
    CXmlDocument document;
    ASSERT_TRUE(document.LoadText(Wide(project)));
    CDeviceContainer devices;
    // Elements are taken in document order, which is why the second Copy, with id 9, is the one
    // left.
    ASSERT_TRUE(devices.LoadDevices(document.document_element(), folders.project, L"", true));
    ASSERT_EQ(devices.GetNumDevices(), 2) << "the second Copy replaces the first";
    const CDeviceParam* copy = devices.GetDeviceByName(L"Copy");
    EXPECT_EQ(copy->GetDevId(), 9);
    EXPECT_EQ(copy->GetModbusOrderId(), 0) << "read when asked, absent gives 0";
    // The device name is corrected by the name rule, so the blank turns into "_". The file below
    // keeps the blank: it is built from the name as written in the element plus the extension of
    // the path link, ".devx".
    const CDeviceParam* embedded = devices.GetDeviceByName(L"Embedded_1");
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->GetLocalFilename(), L"Embedded 1.devx");
    EXPECT_EQ(embedded->GetPathLink(), L"C:\\vendor\\emb.devx") << "a rooted path link stays as written";
    // The element has no defproto, so the first protocol of the embedded parameters is used.
    EXPECT_EQ(embedded->GetDefProtocol(), L"Local");
    EXPECT_EQ(embedded->GetParam(0).GetName(), L"Inside");
    // The embedded description was written as the project copy.
    const std::string written = (folders.root.path() / "prj/Embedded 1.devx").string();
    // The written copy has the "device" element as its root, with the parameters directly under
    // it.
    EXPECT_EQ(XPath(written, "string(/device/par/@name)"), "Inside\n");

    // The stored relative path link is made absolute against the project folder.
    CXmlDocument first;
    // Only one Copy this time, so its path link is not lost to a later element.
    ASSERT_TRUE(first.LoadText(
        Wide(R"(<p><device name="Copy" id="7" localFilename="Copy.xml" pathlink="..\dev\flat.xml"/></p>)")));
    CDeviceContainer one;
    ASSERT_TRUE(one.LoadDevices(first.document_element(), folders.project, L"", false));
    // "..\dev\flat.xml" is read with backslashes as separators and resolved from prj, which leads
    // to dev/flat.xml beside it.
    EXPECT_EQ(one.GetDeviceByName(L"Copy")->GetPathLink(), folders.Description("flat.xml"));
    // Not asked for, the word order stays unset at -1; asked for and absent, it was 0 above.
    EXPECT_EQ(one.GetDeviceByName(L"Copy")->GetModbusOrderId(), -1);
}

// A description in the project folder named like a drive ("b:", a valid file name here) is linked as "./b:":
// read back, it is the same file, not a path on drive B.
TEST(DeviceFiles, ALinkNamedLikeADriveSurvivesSaveAndReopen)
{
    DeviceFolders folders;
    folders.root.Write("prj/b:", folders.root.Read("dev/flat.xml"));
    CDeviceContainer devices;
    // The source lies directly in the project folder, so its relative link would be the bare name
    // without the "./" in front.
    ASSERT_NE(devices.CreateOrLoadDeviceParamFromFile(folders.project + L"b:", L"Probe", folders.project, L"", -1),
              nullptr);
    const std::string saved = SaveDevices(devices, folders.root, "saved.xml", false, folders.project);
    EXPECT_EQ(XPath(saved, "string(/devices/device/@pathlink)"), "./b:\n");
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFile(Wide(saved)));
    CDeviceContainer again;
    ASSERT_TRUE(again.LoadDevices(document.document_element(), folders.project, L"", false));
    ASSERT_EQ(again.GetNumDevices(), 1);
    // The "./" serves only the stored form and is gone again from the absolute path.
    EXPECT_EQ(again.GetDeviceByName(L"Probe")->GetPathLink(), folders.project + L"b:");
    std::wstring errors;
    // The reload opens the file through the restored link, so the link has to work and not just
    // look right.
    EXPECT_TRUE(again.ReloadAllDevices(errors, folders.project, L"")) << qe::Utf8FromWide(errors);
}

// Puts one broken element between two good ones and expects the loading to end there, with the
// device before it kept.
TEST(DeviceFiles, BrokenDeviceElementsStopLoadingAndKeepWhatWasRead)
{
    DeviceFolders folders;
    folders.root.Write("prj/Good.xml", folders.root.Read("dev/flat.xml"));
    // A readable description one level above the project folder, so its row can fail only because
    // of where the file lies.
    folders.root.Write("secret.xml", folders.root.Read("dev/flat.xml"));
    // The three id rows name the existing Good.xml, which leaves the id as the one reason to fail.
    // 99999999999 is well above 2147483647, the largest 32-bit int.
    struct Row {
        const char* why;
        std::string element;
    } rows[] = {
        {"missing copy", R"(<device name="Gone" id="2" localFilename="Gone.xml"/>)"},
        {"id not a number", R"(<device name="Bad" id="x" localFilename="Good.xml"/>)"},
        {"no id", R"(<device name="Bad" localFilename="Good.xml"/>)"},
        {"id beyond int", R"(<device name="Bad" id="99999999999" localFilename="Good.xml"/>)"},
        {"copy outside the project folder", R"(<device name="Bad" id="3" localFilename="../secret.xml"/>)"},
    };
    for (const Row& row : rows) {
        CXmlDocument document;
        // Later comes after the broken element and is valid on its own, so its absence shows that
        // loading stopped and did not skip.
        ASSERT_TRUE(document.LoadText(Wide(R"(<p><device name="Good" id="1" localFilename="Good.xml"/>)" + row.element +
                                           R"(<device name="Later" id="4" localFilename="Good.xml"/></p>)")));
        CDeviceContainer devices;
        EXPECT_FALSE(devices.LoadDevices(document.document_element(), folders.project, L"", false)) << row.why;
        std::vector<std::wstring> names;
        devices.GetDevicesName(names);
        // Neither the broken device nor Later was filed.
        EXPECT_EQ(names, std::vector<std::wstring>{L"Good"}) << row.why;
    }
}

// Reloads four devices of which two have lost their source, then repeats it with only the good
// ones.
TEST(DeviceFiles, ReloadAllDevicesReportsEachFailureAndKeepsOwnSources)
{
    DeviceFolders folders;
    CDeviceContainer devices;
    devices.CreateOrLoadDeviceParamFromFile(folders.Description("flat.xml"), L"Flat", folders.project, L"", -1);
    devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"Lost1", folders.project, L"", -1);
    devices.CreateOrLoadDeviceParamFromFile(folders.Description("drive.xml"), L"Lost2", folders.project, L"", -1);
    // A device whose description is its own project copy.
    folders.root.Write("prj/Own.xml", folders.root.Read("dev/drive.xml"));
    // Source and project copy are the same file here. Copying it onto itself could empty it before
    // it is read.
    devices.CreateOrLoadDeviceParamFromFile(folders.root("prj/Own.xml"), L"Own", folders.project, L"", -1);
    // The links are changed only after loading, so both devices exist with parameters and fail in
    // the reload alone.
    devices.GetDeviceByName(L"Lost1")->SetPathLink(folders.Description("gone1.xml"));
    devices.GetDeviceByName(L"Lost2")->SetPathLink(folders.Description("gone2.xml"));

    // Text already present must survive, since messages are appended.
    std::wstring errors = L"earlier\n";
    EXPECT_FALSE(devices.ReloadAllDevices(errors, folders.project, L""));
    // One line per lost device, in filing order. Lost2 being named shows that the pass goes on
    // after the first failure.
    EXPECT_EQ(errors, L"earlier\nCannot refresh device Lost1 ( " + folders.Description("gone1.xml") +
                          L" )\nCannot refresh device Lost2 ( " + folders.Description("gone2.xml") + L" )\n");
    EXPECT_EQ(folders.root.Read("prj/Own.xml"), folders.root.Read("dev/drive.xml")) << "not truncated";
    EXPECT_EQ(devices.GetDeviceByName(L"Own")->GetNumParams(), 12);
    // A device that cannot be refreshed stays in the container.
    EXPECT_EQ(devices.GetNumDevices(), 4);

    devices.RemoveDevice(L"Lost1");
    devices.RemoveDevice(L"Lost2");
    std::wstring none;
    // With the lost devices removed, the reload succeeds and adds no text.
    EXPECT_TRUE(devices.ReloadAllDevices(none, folders.project, L""));
    EXPECT_EQ(none, L"");
}
