#pragma once
// One property of a page object: its row (key, group, value and editor type, value list, display name) and
// the field of the page object that holds its value. The value travels as text; the field is read and
// written at its own width, the row's value type only picks the conversion (a VT_UI2 row over a 32-bit
// position keeps the position's sign and range).
#include <cstdint>
#include <string>
#include <variant>

#include "QeHmiModel/PropProtocol.h"
#include "os/Variant.h"

namespace skevora {
class CPageObj;
struct OBJ_PROP;

// The field a property is bound to.
using PropField = std::variant<std::monostate, std::int8_t*, std::uint8_t*, std::int16_t*, std::uint16_t*,
                               std::int32_t*, std::uint32_t*, float*, double*, std::wstring*>;

class CPageObjProp {
public:
    // From fields 1, 2, 3, 4, 6 and 7 of the row; the name is one that outlives the property (its table's).
    CPageObjProp(const OBJ_PROP& row, const std::wstring& sharedName);

    const std::wstring& GetName() const { return *m_sharedName; }
    int GetGroup() const { return m_group; }
    // The editor kind of the row.
    int GetType() const { return m_kind; }
    qe::VARENUM GetValueType() const { return m_valueType; }
    bool IsDropTarget() const { return m_dropTarget; }
    // The display name: the string of the row's id through the dictionary; the key without an id (or when
    // the library has no such string).
    std::wstring GetTranslatedName() const;
    // The value as text; empty when no field is bound or the value type has no text form.
    std::wstring GetValueString() const;
    // Kinds 2 and 4: "%d,%s|" per entry, from the row's own list, else from the property interface; empty
    // otherwise.
    std::wstring GetValuesList() const;
    // Converts a text (VT_BSTR) by the value type into the field, then the owner's Update; false, and nothing
    // stored, when no field is bound, the value is no text, or the value type cannot be stored.
    bool SetValue(const qe::Variant& value);
    // Binds the field once; false when one is bound already or the pointer is null.
    bool SetValuePtr(PropField field);
    bool SetPageObj(CPageObj* owner);
    void SetPropIntf(CPropIntf* values) { m_values = values; }
    // The owner writes itself back into its model object.
    void UpdateValue();

private:
    const std::wstring* m_sharedName;
    int m_group = 0;
    qe::VARENUM m_valueType = qe::VT_EMPTY;
    int m_kind = 1;
    int m_listCount = 0;
    std::uint32_t m_nameId = 0;
    const PROP_VAL* m_list = nullptr;
    PropField m_field;
    CPageObj* m_owner = nullptr;
    CPropIntf* m_values = nullptr;
    bool m_dropTarget = false;
};

// The C conversion of a typed number: leading blanks, a sign, decimal digits; 0 when none.
long long LeadingInteger(const std::wstring& text);

} // namespace skevora
