#pragma once
// The instance data of one control: the input values of its runtime function block as texts, under the
// input names of that block in the block's order. Written either as the initialisation list of the
// instance's declaration or as one assignment per input in the initialisation code.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiModel/PageCodeObj.h"

class CPlcCodeGenerator;

class CPlcGeneratorData {
public:
    // No input table, count 0, no generator.
    CPlcGeneratorData() = default;
    // An input table of the kind (a fixed array of names shared by every object of that kind).
    CPlcGeneratorData(const wchar_t* const* inputNames, std::int32_t count, CPlcCodeGenerator* generator,
                      CPageCodeObj* control = nullptr, CPageCodeWnd* page = nullptr);

    // The input table of a control kind (charts and trends share one of 247 names); none for other kinds.
    CPlcGeneratorData(PAGEObjType kind, CPlcCodeGenerator* generator, CPageCodeObj* control = nullptr,
                      CPageCodeWnd* page = nullptr);
    static std::pair<const wchar_t* const*, std::int32_t> InputTable(PAGEObjType kind);

    // The name at the index; empty without a table or outside 0 .. count - 1.
    std::wstring GetFieldName(std::int32_t index) const;
    std::int32_t GetFieldCount() const { return m_count; }
    // The stored text, empty when unset.
    std::wstring GetFieldValue(const std::wstring& name) const;
    // The text of the input at the index (table order), empty when unset or outside 0 .. count - 1.
    const std::wstring& GetFieldValueAt(std::int32_t index) const;

    void SetValue(const std::wstring& name, const std::wstring& value);
    void SetValue(const std::wstring& name, int value);
    void SetValue(const std::wstring& name, unsigned value);

    // A variable reference into an address input and a type input (chart reference rule): empty or "*"
    // stores the defaults (each only with its input named); otherwise resolved on the control's page: the
    // address input gets "?" + name (a numeric constant, where allowed, as it is), the type input the HMI type. False,
    // after a 'V' error with the given code, when it does not resolve.
    bool SetVariable(const std::wstring& text, const std::wstring& addressInput, const std::wstring& typeInput,
                     bool constantsAllowed, int errorCode, const std::wstring& defaultAddress,
                     const std::wstring& defaultType);

    // " := (name:=value, ...)" over the inputs in table order whose name and value hold none of "[]',." (nor the value a "$")
    // and are no run-time font; empty when none qualifies.
    std::wstring GetInitList() const;

    const std::wstring& GetInstanceName() const { return m_instanceName; }
    void SetInstanceName(const std::wstring& name) { m_instanceName = name; }
    CPageCodeObj* GetControl() const { return m_control; }
    void SetControl(CPageCodeObj* control) { m_control = control; }
    CPageCodeWnd* GetPage() const { return m_page; }
    void SetPage(CPageCodeWnd* page) { m_page = page; }

private:
    const wchar_t* const* m_inputNames = nullptr;
    std::int32_t m_count = 0;
    std::wstring m_instanceName;
    CPlcCodeGenerator* m_generator = nullptr;
    CPageCodeObj* m_control = nullptr;
    CPageCodeWnd* m_page = nullptr;
    // The values of the table's inputs by position; names outside the table are kept apart (never written).
    std::vector<std::wstring> m_slots;
    std::map<std::wstring, std::wstring> m_values;
};
