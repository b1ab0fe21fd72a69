#pragma once
// One field device of a page project (CDeviceParam), its parameters (CParameter) and a parameter's address
// under one communication protocol (CParProtocol). The device container (DeviceContainer.h) owns devices;
// the page manager, the designer's device dialogs, the page widgets and the HMI code generator read them.
// Names and texts compare exactly (with case). Invalid device and parameter names are corrected, never
// reported.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

// How the controller reaches a device.
enum COMM_PROTOCOL : int {
    COMM_PROTOCOL_NOT_SPECIFIED = 0,
    COMM_PROTOCOL_LOCAL = 1,
    COMM_PROTOCOL_MODBUS_RTU = 2,
    COMM_PROTOCOL_MODBUS_TCP = 3,
    COMM_PROTOCOL_CANOPEN = 4,
};

// Modbus word order chosen in the designer; stored and written, never interpreted here. -1: not set.
using MB_WORDSORDER = int;
constexpr MB_WORDSORDER MB_WORDSORDER_NOT_SET = -1;

// Numbered messages (class 'P') of the HMI error table that HasValidAddress gives.
enum DeviceAddressError : int {
    DEVADDR_ERR_MODBUS_RTU = 2832, // "Invalid Modbus RTU device address specified. Allowed range: [1..247]"
    DEVADDR_ERR_MODBUS_TCP = 2833, // "... Allowed syntax: 'n.n.n.n', n = [0..255]"
    DEVADDR_ERR_CANOPEN = 2834,    // "Invalid CANopen device address specified. Allowed range: [1..127]"
};

// The address of one parameter under one protocol (description file: "protocol" with "name", "commaddr",
// "commsubindex").
class CParProtocol {
public:
    CParProtocol() = default;
    CParProtocol(std::wstring name, std::wstring address, std::wstring subIndex)
        : m_name(std::move(name)), m_address(std::move(address)), m_subIndex(std::move(subIndex))
    {}
    const std::wstring& GetProtocolName() const { return m_name; }
    const std::wstring& GetAddress() const { return m_address; }
    const std::wstring& GetSubIndex() const { return m_subIndex; }
    void SetProtocolName(const std::wstring& name) { m_name = name; }
    void SetAddress(const std::wstring& address) { m_address = address; }
    void SetSubIndex(const std::wstring& subIndex) { m_subIndex = subIndex; }

private:
    std::wstring m_name;
    std::wstring m_address;
    std::wstring m_subIndex;
};

// One device parameter. Copies copy every field and the protocol entries.
class CParameter {
public:
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetFormat() const { return m_format; }
    const std::wstring& GetMinValue() const { return m_min; }
    const std::wstring& GetMaxValue() const { return m_max; }
    const std::wstring& GetDescription() const { return m_description; }
    const std::wstring& GetIpa() const { return m_ipa; }
    const std::wstring& GetUnitMeasure() const { return m_unit; }
    // The target type text ("int", "float", "string", ...).
    const std::wstring& GetTypeTarg() const { return m_typeTarg; }
    int GetParentDeviceId() const { return m_parentId; }
    // -1 when not given.
    int GetStrSize() const { return m_strSize; }
    int GetNumProtocols() const { return int(m_protocols.size()); }

    // The entry at the index; throws std::out_of_range outside 0..GetNumProtocols()-1.
    const CParProtocol& GetProtocol(int index) const;
    // A copy of the first entry of exactly that protocol name into out; false (out untouched) when none.
    bool GetProtocol(const std::wstring& protocolName, CParProtocol& out) const;
    bool ExistsProtocol(const std::wstring& protocolName) const;
    // Address and sub-index under the protocol: true with both when the name is not empty and an entry of
    // that name exists; otherwise false and both outputs untouched.
    bool GetParAddrString(const std::wstring& protocolName, std::wstring& address, std::wstring& subIndex) const;
    // The PLC type code (_TYVAR) of the target type; 19 (TYVAR_UNDEFINED) for an unknown one.
    int GetPlcTypeTarg() const;

    // Stores the name when CheckParName accepts it, else ForceParNameChange of it.
    void SetName(const std::wstring& name);
    void SetFormat(const std::wstring& format) { m_format = format; }
    void SetMinValue(const std::wstring& value) { m_min = value; }
    void SetMaxValue(const std::wstring& value) { m_max = value; }
    void SetDescription(const std::wstring& text) { m_description = text; }
    void SetIpa(const std::wstring& ipa) { m_ipa = ipa; }
    void SetUnitMeasure(const std::wstring& unit) { m_unit = unit; }
    void SetTypeTarg(const std::wstring& type) { m_typeTarg = type; }
    void SetParentDeviceId(int id) { m_parentId = id; }
    void SetStrSize(int size) { m_strSize = size; }
    void AddProtocol(const CParProtocol& protocol) { m_protocols.push_back(protocol); }

    // A parameter name: not empty, no leading digit, only a-z A-Z 0-9 "_" ".", naming no type of the PLC
    // model and no keyword.
    static bool CheckParName(const std::wstring& name);
    // ForceParNameChange with "." replaced too: a valid PLC identifier for a device name ("a.b" gives a_b).
    static std::wstring ForcePlcVarNameChange(const std::wstring& name);

private:
    // "" gives EMPTY_VAR_NAME; a leading digit gets "_" in front; other characters than a-z A-Z 0-9 "_" "."
    // become "_"; a type name, then a keyword, gets "_" in front.
    static std::wstring ForceParNameChange(const std::wstring& name, bool keepDots = true);

    std::wstring m_name;
    std::wstring m_format;
    std::wstring m_min;
    std::wstring m_max;
    std::wstring m_description;
    std::wstring m_ipa;
    std::wstring m_unit;
    std::wstring m_typeTarg;
    int m_parentId = 0;
    int m_strSize = -1;
    std::vector<CParProtocol> m_protocols;
};

// One field device.
class CDeviceParam {
public:
    int GetDevId() const { return m_id; }
    const std::wstring& GetDevName() const { return m_name; }
    // The protocol whose addresses symbolic parameter references use.
    const std::wstring& GetDefProtocol() const { return m_defProtocol; }
    COMM_PROTOCOL GetCommDeviceProtocolId() const { return m_protocol; }
    const std::wstring& GetCommDeviceProtocolAddress() const { return m_address; }
    // Full path of the description file the device came from.
    const std::wstring& GetPathLink() const { return m_pathLink; }
    // File name (no folder) of the description file's copy in the project folder.
    const std::wstring& GetLocalFilename() const { return m_localFilename; }
    MB_WORDSORDER GetModbusOrderId() const { return m_wordOrder; }
    int GetNumParams() const { return int(m_params.size()); }

    // The parameter at the index; throws std::out_of_range outside 0..GetNumParams()-1.
    CParameter& GetParam(int index);
    const CParameter& GetParam(int index) const;
    // The first parameter of exactly that name, or null.
    CParameter* GetParam(const std::wstring& name);
    const CParameter* GetParam(const std::wstring& name) const;

    // Also sets the parent device id of every parameter.
    void SetDevId(int id);
    // Stores the name when it is a valid PLC identifier, else CParameter::ForcePlcVarNameChange of it.
    void SetDevName(const std::wstring& name);
    void SetDefProtocol(const std::wstring& name) { m_defProtocol = name; }
    void SetCommDeviceProtocolId(COMM_PROTOCOL protocol) { m_protocol = protocol; }
    void SetCommDeviceProtocolAddress(const std::wstring& address) { m_address = address; }
    void SetPathLink(const std::wstring& path) { m_pathLink = path; }
    void SetLocalFilename(const std::wstring& name) { m_localFilename = name; }
    void SetModbusOrder(MB_WORDSORDER order) { m_wordOrder = order; }
    void AddParam(const CParameter& param) { m_params.push_back(param); }
    void RemoveAllParams() { m_params.clear(); }

    // Whether the address suits the protocol: local and not specified always; Modbus RTU 1..247 (else
    // code 2832), Modbus TCP "n.n.n.n" with n in 0..255 (else 2833), CANopen 1..127 (else 2834). Any other
    // protocol value: false with code untouched.
    bool HasValidAddress(int& code) const;
    // The address as a number: local 0; Modbus RTU and CANopen the number's low byte; Modbus TCP a.b.c.d as
    // (a << 24) | (b << 16) | (c << 8) | d. False (value untouched) for an invalid address and for
    // "not specified".
    bool GetCommDeviceProtocolAddressAsValue(unsigned int& value) const;
    // The generated code's constant of the protocol ("kCOMM_PROTO_ID_MODBUS_RTU", ...).
    std::wstring GetCommDeviceProtocolConstString() const;
    // Appends to the list every protocol name of the parameters not in it yet (parameters and their entries
    // in order). The list is not cleared first.
    void GetDistinctDBAccessProtocols(std::vector<std::wstring>& protocols) const;

    // Replaces the parameters by the "par" elements of a description root ("deviceconfig/parameters/par",
    // else "par" below the root itself); the first protocol read becomes the default protocol when that is
    // still empty. realFormat: the format of float and double parameters without "form" (empty: "%f").
    void LoadParametersFromXml(pugi::xml_node root, const std::wstring& realFormat);

private:
    int m_id = 0;
    std::wstring m_name;
    std::wstring m_defProtocol;
    COMM_PROTOCOL m_protocol = COMM_PROTOCOL_NOT_SPECIFIED;
    std::wstring m_address;
    std::vector<CParameter> m_params;
    std::wstring m_pathLink;
    std::wstring m_localFilename;
    MB_WORDSORDER m_wordOrder = MB_WORDSORDER_NOT_SET;
};
