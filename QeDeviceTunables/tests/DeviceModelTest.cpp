// The device model: name rules, protocol addresses, the type mapping, lookups and ChangeDeviceInfo.
#include <gtest/gtest.h>

#include <stdexcept>

#include "QeDeviceTunables/DeviceContainer.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {

// Files a device with only the given fields set and returns the container's pointer to it. The
// name passes through SetDevName, so it may be filed under a corrected form.
CDeviceParam* AddNamed(CDeviceContainer& devices, const std::wstring& name, int id, const std::wstring& local = {})
{
    auto device = std::make_unique<CDeviceParam>();
    device->SetDevName(name);
    device->SetDevId(id);
    device->SetLocalFilename(local);
    // Ownership moves to the container. A device already filed under the same name is replaced.
    return devices.AddDevice(std::move(device));
}

// The setters take any protocol number and any address text; only the later check or the reading
// of the value tells whether they fit.
CDeviceParam WithAddress(COMM_PROTOCOL protocol, const std::wstring& address)
{
    CDeviceParam device;
    device.SetCommDeviceProtocolId(protocol);
    device.SetCommDeviceProtocolAddress(address);
    return device;
}

} // namespace

// Sends each text through both setters, since the two rules differ: a dot and a lower-case type
// name are treated differently.
TEST(DeviceModel, NamesAreCorrectedByTheirRules)
{
    // Each character that is not allowed becomes one "_", and a name that starts with a digit or
    // is a reserved word gets a "_" in front. "3 way" turns into "3_way" and then "_3_way";
    // "Speed-%" ends in two underscores for its two characters.
    struct Row {
        const char* why;
        std::wstring given;
        std::wstring deviceName;    // through CDeviceParam::SetDevName
        std::wstring parameterName; // through CParameter::SetName
    } rows[] = {
        {"empty", L"", L"EMPTY_VAR_NAME", L"EMPTY_VAR_NAME"},
        {"digit, blank, letters", L"3 way", L"_3_way", L"_3_way"},
        {"a type name", L"INT", L"_INT", L"_INT"},
        {"a type name in lower case: a valid identifier under the case-sensitive rule, a type name to the "
         "type reader",
         L"real", L"real", L"_real"},
        {"a keyword", L"IF", L"_IF", L"_IF"},
        {"dots stay in parameter names only", L"a.b", L"a_b", L"a.b"},
        {"valid as it stands", L"Drive1", L"Drive1", L"Drive1"},
        {"other characters", L"Speed-%", L"Speed__", L"Speed__"},
    };
    for (const Row& row : rows) {
        CDeviceParam device;
        device.SetDevName(row.given);
        CParameter param;
        param.SetName(row.given);
        EXPECT_EQ(device.GetDevName(), row.deviceName) << row.why;
        EXPECT_EQ(param.GetName(), row.parameterName) << row.why;
    }
    // The static correction follows the device rule, so the dot is replaced although CParameter
    // offers it.
    EXPECT_EQ(CParameter::ForcePlcVarNameChange(L"a.b"), L"a_b");
    // CheckParName only judges a name, and by the parameter rule, where dots may stay.
    EXPECT_TRUE(CParameter::CheckParName(L"Group.Speed"));
    EXPECT_FALSE(CParameter::CheckParName(L"1st"));
}

// Runs each protocol at and beyond its limits and checks that the validity test and the value
// reader agree.
TEST(DeviceModel, AddressesAreCheckedByProtocol)
{
    // RTU takes 1 to 247, CANopen accepts 127 but not 128, and TCP needs four numbers of at most
    // 255. Each of the three has its own error code. Numbers follow the C prefixes, so "0x10" is
    // 16 and "010" is 8. 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits.
    struct Row {
        const char* why;
        COMM_PROTOCOL protocol;
        std::wstring address;
        bool valid;
        int code;       // after the check, starting from 0
        unsigned value; // GetCommDeviceProtocolAddressAsValue when valid
    } rows[] = {
        {"RTU 0", COMM_PROTOCOL_MODBUS_RTU, L"0", false, 2832, 0},
        {"RTU 248", COMM_PROTOCOL_MODBUS_RTU, L"248", false, 2832, 0},
        {"RTU 247", COMM_PROTOCOL_MODBUS_RTU, L"247", true, 0, 247},
        {"RTU hexadecimal", COMM_PROTOCOL_MODBUS_RTU, L"0x10", true, 0, 16},
        {"RTU octal", COMM_PROTOCOL_MODBUS_RTU, L"010", true, 0, 8},
        {"RTU trailing letters ignored", COMM_PROTOCOL_MODBUS_RTU, L"12abc", true, 0, 12},
        {"RTU leading blanks", COMM_PROTOCOL_MODBUS_RTU, L"  5", true, 0, 5},
        {"RTU negative", COMM_PROTOCOL_MODBUS_RTU, L"-5", false, 2832, 0},
        {"RTU beyond 32 bits", COMM_PROTOCOL_MODBUS_RTU, L"4294967297", false, 2832, 0},
        {"RTU empty", COMM_PROTOCOL_MODBUS_RTU, L"", false, 2832, 0},
        {"TCP four numbers", COMM_PROTOCOL_MODBUS_TCP, L"192.168.0.1", true, 0, 0xC0A80001u},
        {"TCP text after the fourth", COMM_PROTOCOL_MODBUS_TCP, L"10.0.0.7:502", true, 0, 0x0A000007u},
        {"TCP three numbers", COMM_PROTOCOL_MODBUS_TCP, L"192.168.0", false, 2833, 0},
        {"TCP 256", COMM_PROTOCOL_MODBUS_TCP, L"192.168.0.256", false, 2833, 0},
        {"TCP negative", COMM_PROTOCOL_MODBUS_TCP, L"1.2.3.-4", false, 2833, 0},
        {"CANopen 127", COMM_PROTOCOL_CANOPEN, L"127", true, 0, 127},
        {"CANopen 128", COMM_PROTOCOL_CANOPEN, L"128", false, 2834, 0},
        {"local", COMM_PROTOCOL_LOCAL, L"anything", true, 0, 0},
        {"not specified has no value", COMM_PROTOCOL_NOT_SPECIFIED, L"", true, 0, 0},
        {"protocol 7", COMM_PROTOCOL(7), L"1", false, 0, 0},
    };
    for (const Row& row : rows) {
        const CDeviceParam device = WithAddress(row.protocol, row.address);
        // Starts at 0 to show that a valid address leaves the code alone. Protocol 7 is refused
        // and still leaves 0, so callers must go by the returned bool and not by the code.
        int code = 0;
        EXPECT_EQ(device.HasValidAddress(code), row.valid) << row.why;
        EXPECT_EQ(code, row.code) << row.why;
        // A value that no row expects, so a failed read that wrote to it would be noticed.
        unsigned value = 12345;
        const bool hasValue = device.GetCommDeviceProtocolAddressAsValue(value);
        // COMM_PROTOCOL_NOT_SPECIFIED is the one case that is valid and yet has no value.
        EXPECT_EQ(hasValue, row.valid && row.protocol != COMM_PROTOCOL_NOT_SPECIFIED) << row.why;
        EXPECT_EQ(value, hasValue ? row.value : 12345u) << row.why;
    }
    EXPECT_EQ(WithAddress(COMM_PROTOCOL_CANOPEN, L"1").GetCommDeviceProtocolConstString(), L"kCOMM_PROTO_ID_CANOPEN");
    // A number outside the known protocols falls back to the constant of the unspecified one.
    EXPECT_EQ(WithAddress(COMM_PROTOCOL(7), L"1").GetCommDeviceProtocolConstString(), L"kCOMM_PROTO_ID_NOT_SPECIFIED");
}

TEST(DeviceModel, TcpAddressPacksAsTheNetworkOrderReaderDoes)
{
    // Python's own reading of a dotted address, in network byte order.
    const std::string judged = RunCommand(
        Python() + " -c \"import socket,struct;print(struct.unpack('>I', socket.inet_aton('192.168.0.1'))[0])\"");
    unsigned value = 0;
    ASSERT_TRUE(WithAddress(COMM_PROTOCOL_MODBUS_TCP, L"192.168.0.1").GetCommDeviceProtocolAddressAsValue(value));
    // Python's print ends its line, so the newline is added on this side.
    EXPECT_EQ(std::to_string(value) + "\n", judged);
}

// Names match exactly and with case: "Int" gets 19, the same code as an empty type. Several names
// share a code, as float and double do with 15.
TEST(DeviceModel, TargetTypesMapToPlcTypes)
{
    struct Row {
        std::wstring type;
        int code;
    } rows[] = {{L"char", 2},          {L"unsignedChar", 3},
                {L"short", 5},         {L"unsignedShort", 6},
                {L"int", 9},           {L"unsignedInt", 10},
                {L"boolean", 1},       {L"digitalInput", 1},
                {L"double", 15},       {L"float", 15},
                {L"digitalOutput", 1}, {L"string", 17},
                {L"Int", 19},          {L"", 19}};
    for (const Row& row : rows) {
        CParameter param;
        param.SetTypeTarg(row.type);
        // The type is narrowed for the failure message only, which works because the names are
        // ASCII.
        EXPECT_EQ(param.GetPlcTypeTarg(), row.code) << std::string(row.type.begin(), row.type.end());
    }
}

// Names are unique in the container but ids are not, so a lookup by id depends on the order in
// which devices were filed.
TEST(DeviceModel, LookupsFollowTheFilingOrder)
{
    CDeviceContainer devices;
    // An empty container answers with -1, null or an empty name and does not fail.
    EXPECT_EQ(devices.GetHighestDeviceID(), -1);
    EXPECT_EQ(devices.GetDeviceByPosIndex(0), nullptr);
    EXPECT_EQ(devices.GetDeviceNameById(0), L"");

    AddNamed(devices, L"A", 4);
    AddNamed(devices, L"B", 9);
    // Shares id 4 with A on purpose, so the lookup by id has two candidates.
    AddNamed(devices, L"C", 4);
    // The entry shows that GetDevicesName appends to the vector; callers that reuse one must clear
    // it, as is done further down.
    std::vector<std::wstring> names{L"before"};
    devices.GetDevicesName(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"before", L"A", L"B", L"C"}));
    // A was filed before C, so it is the one found for id 4.
    EXPECT_EQ(devices.GetDeviceNameById(4), L"A");
    EXPECT_EQ(devices.GetHighestDeviceID(), 9);
    EXPECT_EQ(devices.GetDeviceByPosIndex(2)->GetDevName(), L"C");
    // Positions run from 0 to 2; both sides beyond that give null.
    EXPECT_EQ(devices.GetDeviceByPosIndex(3), nullptr);
    EXPECT_EQ(devices.GetDeviceByPosIndex(-1), nullptr);
    EXPECT_FALSE(devices.ExistsDevice(L"a")) << "names compare with case";

    // Removing an unknown name does nothing.
    devices.RemoveDevice(L"absent");
    EXPECT_EQ(devices.GetNumDevices(), 3);
    devices.SetDeviceId(L"B", 2);
    EXPECT_TRUE(devices.ExistsId(2));
    AddNamed(devices, L"A", 7); // replaces the first A, filed at the end
    names.clear();
    devices.GetDevicesName(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"C", L"A"}));
    // The id shows that the new A is the one kept, not the old one with id 4.
    EXPECT_EQ(devices.GetDeviceByName(L"A")->GetDevId(), 7);
    devices.RemoveAllDevices();
    EXPECT_EQ(devices.GetNumDevices(), 0);
}

// Covers the two ways to reach a parameter, then the address lookup and the gathering of protocol
// names over all parameters.
TEST(DeviceModel, ParametersAndProtocolsByIndexAndName)
{
    CDeviceParam device;
    CParameter speed;
    speed.SetName(L"Speed");
    speed.AddProtocol(CParProtocol(L"Modbus", L"100", L"0"));
    speed.AddProtocol(CParProtocol(L"CAN", L"0x2000", L"1"));
    CParameter torque;
    torque.SetName(L"Torque");
    torque.AddProtocol(CParProtocol(L"Modbus", L"101", L"0"));
    torque.AddProtocol(CParProtocol(L"Local", L"", L""));
    device.AddParam(speed);
    device.AddParam(torque);
    // Set after both parameters were added, so they must be updated in place and not only when
    // they are added.
    device.SetDevId(12);
    EXPECT_EQ(device.GetParam(1).GetParentDeviceId(), 12) << "SetDevId reaches the parameters";
    // An index out of range throws here, unlike GetDeviceByPosIndex of the container, which
    // returns null.
    EXPECT_THROW(device.GetParam(2), std::out_of_range);
    EXPECT_THROW(device.GetParam(0).GetProtocol(-1), std::out_of_range);
    // A lookup by name gives null when nothing matches, and case counts.
    EXPECT_EQ(device.GetParam(L"speed"), nullptr);

    std::wstring address = L"kept", subIndex = L"kept";
    EXPECT_FALSE(device.GetParam(L"Speed")->GetParAddrString(L"", address, subIndex));
    // Only Torque has "Local", so this fails for Speed. A failed lookup leaves both output texts
    // as they were.
    EXPECT_FALSE(device.GetParam(L"Speed")->GetParAddrString(L"Local", address, subIndex));
    EXPECT_EQ(address + subIndex, L"keptkept");
    EXPECT_TRUE(device.GetParam(L"Speed")->GetParAddrString(L"CAN", address, subIndex));
    EXPECT_EQ(address + L"/" + subIndex, L"0x2000/1");

    // "CAN" is there beforehand and must not be added again. Speed then gives Modbus, and Torque,
    // whose Modbus is known by now, gives Local.
    std::vector<std::wstring> protocols{L"CAN"};
    device.GetDistinctDBAccessProtocols(protocols);
    EXPECT_EQ(protocols, (std::vector<std::wstring>{L"CAN", L"Modbus", L"Local"}));
}

// The bool before the project folder selects the direction: true finds the device by id and
// changes the rest, false finds it by name and changes its id.
TEST(DeviceModel, ChangeDeviceInfoRenamesMovesTheCopyAndRefiles)
{
    TempFolder folder;
    const std::wstring project = folder() + L"/";
    folder.Write("Drive1.xml", "<device/>");
    CDeviceContainer devices;
    AddNamed(devices, L"Drive1", 3, L"Drive1.xml");
    AddNamed(devices, L"Other", 4);

    // Same name: only protocol, address and word order change; no file moves.
    ASSERT_TRUE(devices.ChangeDeviceInfo(3, L"Drive1", L"Modbus", COMM_PROTOCOL_MODBUS_RTU, L"7", 2, true, project));
    // Fetched by name again after each change and not carried over, since a rename files the
    // device anew.
    const CDeviceParam* device = devices.GetDeviceByName(L"Drive1");
    EXPECT_EQ(device->GetDefProtocol() + L"|" + device->GetCommDeviceProtocolAddress(), L"Modbus|7");
    EXPECT_EQ(device->GetModbusOrderId(), 2);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Drive1.xml"));

    // The raw name "Pump 2" is used for the file, which keeps the old extension, while the device
    // is filed under the corrected name Pump_2.
    ASSERT_TRUE(devices.ChangeDeviceInfo(3, L"Pump 2", L"CAN", COMM_PROTOCOL_CANOPEN, L"5", -1, true, project));
    EXPECT_EQ(devices.GetDeviceByName(L"Drive1"), nullptr);
    device = devices.GetDeviceByName(L"Pump_2");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetLocalFilename(), L"Pump 2.xml");
    // The file was moved and not copied: the old name is gone and the content is found under the
    // new one.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Drive1.xml"));
    EXPECT_EQ(folder.Read("Pump 2.xml"), "<device/>");
    EXPECT_EQ(device->GetCommDeviceProtocolId(), COMM_PROTOCOL_CANOPEN);

    // By name: only the id changes.
    ASSERT_TRUE(devices.ChangeDeviceInfo(8, L"Other", L"x", COMM_PROTOCOL_LOCAL, L"y", 1, false, project));
    EXPECT_EQ(devices.GetDeviceByName(L"Other")->GetDevId(), 8);
    // The protocol "x" passed in this call was ignored, so the field is still empty.
    EXPECT_EQ(devices.GetDeviceByName(L"Other")->GetDefProtocol(), L"");
}

// A rename onto a name in use would replace that device, so such calls must fail before anything
// is changed.
TEST(DeviceModel, ChangeDeviceInfoRefusesNamesThatWouldLoseADevice)
{
    TempFolder folder;
    const std::wstring project = folder() + L"/";
    CDeviceContainer devices;
    AddNamed(devices, L"A", 1);
    AddNamed(devices, L"B", 2);
    // C and D share id 5, so a change by that id concerns both.
    AddNamed(devices, L"C", 5);
    AddNamed(devices, L"D", 5);

    EXPECT_FALSE(devices.ChangeDeviceInfo(1, L"B", L"p", COMM_PROTOCOL_LOCAL, L"", -1, true, project))
        << "the name belongs to another device";
    // The first device would become E, and the second, renamed to E as well, would replace it.
    EXPECT_FALSE(devices.ChangeDeviceInfo(5, L"E", L"p", COMM_PROTOCOL_LOCAL, L"", -1, true, project))
        << "two devices of one id cannot both take the name";
    // For C alone this would be no rename at all; D makes it a refusal.
    EXPECT_FALSE(devices.ChangeDeviceInfo(5, L"C", L"p", COMM_PROTOCOL_LOCAL, L"", -1, true, project))
        << "D of the same id would take C's name";
    EXPECT_EQ(devices.GetNumDevices(), 4);
    // The refused calls all passed protocol "p", so an empty default protocol shows that none was
    // applied in part.
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
        EXPECT_EQ(devices.GetDeviceByName(name)->GetDefProtocol(), L"") << "a refusal changes nothing";

    // A name that only differs before the name rule is the device's own.
    AddNamed(devices, L"_3_way", 9);
    // "3 way" is corrected to "_3_way" before the comparison, so the device keeps its name and
    // only its other fields change.
    EXPECT_TRUE(devices.ChangeDeviceInfo(9, L"3 way", L"p", COMM_PROTOCOL_LOCAL, L"", -1, true, project));
    EXPECT_EQ(devices.GetDeviceByName(L"_3_way")->GetDefProtocol(), L"p");
    // The four devices from before and this one: nothing was replaced.
    EXPECT_EQ(devices.GetNumDevices(), 5);
}
