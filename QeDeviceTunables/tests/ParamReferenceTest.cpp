// Parameter references: both forms, the number rule and packed ids (judged by Python's struct).
#include <gtest/gtest.h>

#include <sstream>

#include "QeDeviceTunables/DeviceContainer.h"
#include "QeTest/RunCommand.h"

namespace {

// Devices "Drive1" (id 1, default protocol ModbusRTU) and "Big" (id 300).
struct References : ::testing::Test {
    // GoogleTest builds a new fixture object for every TEST_F, so each test fills its own
    // container and no change carries over to the next.
    CDeviceContainer devices;
    void SetUp() override
    {
        // "Speed" packs to 0x01010003: device 1 in the top byte, address 0x100 in the middle two
        // bytes, sub-index 3 in the lowest. The empty sub-index of "Group.Speed" counts as 0,
        // which gives 0x01000700. "CanOnly" has no entry for the default protocol and "BadAddr"
        // has an address that is no number; the first still packs, with address and sub-index 0,
        // the second does not resolve.
        Add(L"Drive1", 1, L"ModbusRTU",
            {{L"Speed", L"ModbusRTU", L"0x100", L"3"},
             {L"Group.Speed", L"ModbusRTU", L"7", L""},
             {L"CanOnly", L"CANopen", L"9", L"1"},
             {L"BadAddr", L"ModbusRTU", L"12z", L"0"}});
        // Each number is too big for its field: 300 keeps 0x2C, 70000 (0x11170) keeps 0x1170 and
        // 258 keeps 2, so the packed id is 0x2C117002.
        Add(L"Big", 300, L"P", {{L"Level", L"P", L"70000", L"258"}});
    }
    struct Par {
        std::wstring name, protocol, address, subIndex;
    };
    void Add(const std::wstring& name, int id, const std::wstring& protocol, std::initializer_list<Par> params)
    {
        auto device = std::make_unique<CDeviceParam>();
        for (const Par& par : params) {
            CParameter param;
            param.SetName(par.name);
            param.AddProtocol(CParProtocol(par.protocol, par.address, par.subIndex));
            device->AddParam(param);
        }
        // The id is set after the parameters are in, yet ExplicitPartsAndLookups expects the
        // device to be found from one of its parameters, so that link has to hold in this order
        // too.
        device->SetDevId(id);
        device->SetDefProtocol(protocol);
        device->SetDevName(name);
        // The container takes over the device and the local pointer is empty afterwards, so all
        // setup through it has to come before.
        devices.AddDevice(std::move(device));
    }
};

} // namespace

TEST_F(References, FormsAndPackedIds)
{
    constexpr std::uint32_t kNone = CDeviceContainer::UnresolvedParam;
    struct Row {
        const char* why;
        std::wstring text;
        // The two flags judge the form of the text alone, while the packed id also needs the names
        // or numbers to resolve: "@1x.2.3:INT" is explicit and still ends as kNone.
        bool isExplicit;
        bool isSymbolic;
        std::uint32_t packed;
    } rows[] = {
        {"symbolic", L"@Drive1.Speed", false, true, 0x01010003u},
        {"dotted parameter name", L"@Drive1.Group.Speed", false, true, 0x01000700u},
        {"explicit", L"@1.2.3:INT", true, false, 0x01000203u},
        {"hexadecimal numbers", L"@0x10.0x100.3:UINT", true, false, 0x10010003u},
        {"leading zero is decimal", L"@010.2.3:INT", true, false, 0x0A000203u},
        {"two parts only: symbolic", L"@1.2", false, true, kNone},
        {"numbers that fail", L"@1x.2.3:INT", true, false, kNone},
        {"no type word", L"@1.2.3:", false, false, kNone},
        {"blank after the type", L"@1.2.3:INT ", false, false, kNone},
        {"empty", L"", false, false, kNone},
        {"no @", L"Drive1.Speed", false, false, kNone},
        {"text before the @", L"x := @Drive1.Speed", false, true, 0x01010003u},
        {"judged from the last @", L"@1.2.3:INT@Drive1.Speed", false, true, 0x01010003u},
        {"last @ spoils it", L"@Drive1.Speed@", false, false, kNone},
        {"case of names", L"@drive1.Speed", false, true, kNone},
        {"unknown parameter", L"@Drive1.Torque", false, true, kNone},
        {"no address for the default protocol", L"@Drive1.CanOnly", false, true, 0x01000000u},
        {"address not a number", L"@Drive1.BadAddr", false, true, kNone},
        {"device id 300 packs 44, address and sub-index cut", L"@Big.Level", false, true, 0x2C117002u},
        {"decimal beyond 32 bits saturates", L"@4294967296.0.0:X", true, false, 0xFF000000u},
        {"0xFFFFFFFF device id", L"@4294967295.65535.255:X", true, false, 0xFFFFFFFFu},
        {"bare 0x is no number", L"@0x.1.1:X", true, false, kNone},
        {"sub-index 0", L"@1.1.0:BOOL", true, false, 0x01000100u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CDeviceContainer::IsExplicitNameOfParam(row.text), row.isExplicit) << row.why;
        EXPECT_EQ(CDeviceContainer::IsSymbolicNameOfParam(row.text), row.isSymbolic) << row.why;
        EXPECT_EQ(CDeviceContainer::IsNameOfParam(row.text), row.isExplicit || row.isSymbolic) << row.why;
        EXPECT_EQ(devices.GetParamValueFromUrl(row.text), row.packed) << row.why;
    }
}

TEST_F(References, ExplicitPartsAndLookups)
{
    // The placeholders make a write visible: the joined text stays "----" only if the failed call
    // left all four strings alone.
    std::wstring id = L"-", address = L"-", subIndex = L"-", type = L"-";
    EXPECT_FALSE(CDeviceContainer::GetValuesFromExplicitParameters(L"@Drive1.Speed", id, address, subIndex, type));
    EXPECT_EQ(id + address + subIndex + type, L"----") << "untouched";
    // A caller has to go by the return value, since a filled string does not mean that the part is
    // a usable number.
    EXPECT_FALSE(CDeviceContainer::GetValuesFromExplicitParameters(L"@1x.2.3:INT", id, address, subIndex, type));
    EXPECT_EQ(id + L"|" + address + L"|" + subIndex + L"|" + type, L"1x|2|3|INT") << "filled though the numbers fail";
    EXPECT_TRUE(CDeviceContainer::GetValuesFromExplicitParameters(L"@0x10.0x100.3:UINT", id, address, subIndex, type));
    EXPECT_EQ(id + L"|" + address + L"|" + subIndex + L"|" + type, L"0x10|0x100|3|UINT");

    // Only the device part has to exist here, as Drive1 has no parameter called "Anything".
    EXPECT_EQ(devices.GetDeviceFromUrl(L"@Drive1.Anything"), devices.GetDeviceByName(L"Drive1"));
    // The device name ends at the first dot, so "Group.Speed" is looked up whole; it was added
    // second, hence index 1. Comparing addresses demands the stored parameter itself and not a
    // copy.
    EXPECT_EQ(devices.GetParamFromUrl(L"@Drive1.Group.Speed"), &devices.GetDeviceByName(L"Drive1")->GetParam(1));
    EXPECT_EQ(devices.GetParamFromUrl(L"@Nobody.Speed"), nullptr);
    // Drive1 does have id 1, but a reference in the explicit form is not turned into a device by
    // its id.
    EXPECT_EQ(devices.GetDeviceFromUrl(L"@1.2.3:INT"), nullptr);
    auto one = std::make_unique<CDeviceParam>();
    one->SetDevName(L"1");
    EXPECT_EQ(one->GetDevName(), L"_1") << "no device is named 1, so @1.2 never resolves";

    const CParameter* speed = devices.GetParamFromUrl(L"@Drive1.Speed");
    EXPECT_EQ(devices.GetParamNameWithDevice(speed), L"@Drive1.Speed");
    CParameter orphan;
    orphan.SetName(L"Lost");
    // No device in the container has id 99, so the device part of the name stays empty while the
    // parameter name is still written.
    orphan.SetParentDeviceId(99);
    EXPECT_EQ(devices.GetParamNameWithDevice(&orphan), L"@.Lost");
}

// Plain digits are decimal even after a leading zero, while a 0x prefix or hex letters as in "ab"
// make the number hexadecimal. Too large a value stops at 0xFFFFFFFF instead of wrapping. Empty
// text is a valid 0, which is why a parameter without a sub-index can be packed.
TEST(ParamNumbers, TheNumberRule)
{
    struct Row {
        std::wstring text;
        bool isNumber;
        std::uint32_t value;
    } rows[] = {
        {L"", true, 0},
        {L"12", true, 12},
        {L"0x1F", true, 31},
        {L"0X10", true, 16},
        {L"ab", true, 0xAB},
        {L"010", true, 10},
        {L"0x", false, 0},
        {L"1x", false, 0},
        {L" 1", false, 0},
        {L"-1", false, 0},
        {L"99999999999", true, 0xFFFFFFFFu},
        {L"0x1FFFFFFFF", true, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        std::uint32_t value = 0;
        EXPECT_EQ(CDeviceContainer::ReadParamNumber(row.text, value), row.isNumber)
            << std::string(row.text.begin(), row.text.end());
        // The value is compared for accepted texts only; what a rejected text leaves in it is not
        // fixed by this test.
        if (row.isNumber) {
            EXPECT_EQ(value, row.value) << std::string(row.text.begin(), row.text.end());
        }
    }
}

TEST(ParamNumbers, PackedIdsMatchPythonStruct)
{
    struct Row {
        std::uint32_t device, address, subIndex;
    } rows[] = {{1, 2, 3}, {16, 256, 3}, {300, 70000, 258}, {255, 65535, 255}, {0, 0, 0}, {44, 0x1170, 2}};
    std::ostringstream script;
    script << "import struct\n";
    std::string expected;
    for (const Row& row : rows) {
        // The three fields laid out big-endian as the id's bytes, read back as one word.
        script << "print(struct.unpack('>I', struct.pack('>BHB', " << (row.device & 0xFF) << ", "
               << (row.address & 0xFFFF) << ", " << (row.subIndex & 0xFF) << "))[0])\n";
        // PackParamId gets the raw numbers while the script gets them masked, because struct.pack
        // raises an error for a value outside its field. Equal results therefore show that
        // PackParamId cuts the high bits itself: {300, 70000, 258} and {44, 0x1170, 2} give the
        // same id.
        expected += std::to_string(CDeviceContainer::PackParamId(row.device, row.address, row.subIndex)) + "\n";
    }
    // The script contains single quotes only, so it can stand between double quotes on the command
    // line. Python's print ends each id with the line feed that the expected text carries.
    EXPECT_EQ(RunCommand(Python() + " -c \"" + script.str() + "\""), expected);
}
