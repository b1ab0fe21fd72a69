#pragma once
// "Variable" (5183): declares a new HMI variable (name, type, array size or string length, attribute) while the
// user chooses a variable for a page object. The main frame runs it for WM_HMI_NEW_VARIABLE and hands a copy of
// the variable back.
#include <array>
#include <memory>
#include <string>

#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/DialogModel.h"

namespace skevora {

class CNewVarModel {
public:
    enum ControlId {
        IDC_NAME = 5430,
        IDC_TYPE = 5432,
        IDC_TYPE_BROWSE = 5428,
        IDC_SIZE_LABEL = 5554,
        IDC_LENGTH = 5438,
        IDC_ARRAY = 5556,
        IDC_ELEMENTS_LABEL = 5552,
        IDC_ELEMENTS = 5435,
        IDC_ATTRIBUTE = 5464,
    };
    struct Attribute {
        const wchar_t* text;
        int code;
    };
    static constexpr std::array<Attribute, 3> kAttributes{{{L"...", 0}, {L"CONSTANT", 2}, {L"RETAIN", 1}}};

    CNewVarModel();

    // The fields from the variable, the type applied, the first attribute chosen.
    void Open();
    // The type text changed (typed, or chosen through the types dialog): STRING asks for a length, any other type
    // for an optional array size.
    void ApplyType();
    // The array check box clicked.
    void ApplyArray();
    // Checks and takes the fields; false (after the box) keeps the dialog open. The name and type are set on the
    // variable before its size is tried.
    bool Ok(CDialogUser& user);

    const CPlcVar& Variable() const { return m_variable; }
    // A copy of the declared variable for the caller.
    std::unique_ptr<CPlcVar> TakeCopy() const { return std::make_unique<CPlcVar>(m_variable); }
    // "Array" or "Length".
    const std::wstring& SizeLabel() const { return m_sizeLabel; }
    const CControlStates& States() const { return m_states; }
    bool IsStringType() const;

    std::wstring name;
    std::wstring type;
    std::wstring elements;
    std::wstring length;
    bool array = false;
    int attribute = -1; // index into kAttributes; -1 for none

private:
    CPlcVar m_variable;
    std::wstring m_sizeLabel = L"Array";
    CControlStates m_states;
};

} // namespace skevora
