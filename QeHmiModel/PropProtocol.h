#pragma once
// The property protocol between a page object and the property grid.
//
// A page object (the page widgets) implements `CPropDataIntf`; the property grid (QeInspector) knows the object
// only through it: names, display names, value texts, value lists and the text typed back. The designer's page
// document implements `CPropIntf`, which supplies the drop-down entries of a property whose own table has none.
// `PROP_VAL` is one such entry. The header lives with the HMI model so that both sides build against one copy
// without depending on each other.
//
// Groups: 0 all properties, 1 "Properties", 2 "Events", 3 the description. Values travel as texts: integers in
// decimal, reals with "%f", booleans "True"/"False". The grid calls these on the user-interface thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/Variant.h"

namespace skevora {

// One entry of a value list: a 32-bit value and a name of at most 25 characters, terminator included in the 26.
// 56 bytes a record, as the tables of the control kinds lay them out.
struct PROP_VAL {
    std::int32_t value;
    char16_t name[26];
};
static_assert(sizeof(PROP_VAL) == 56, "PROP_VAL is a 32-bit value and 26 UTF-16 units");
static_assert(offsetof(PROP_VAL, name) == 4);

// The name of a record as a wide text (stops at the terminator or after 26 units).
inline std::wstring PropValName(const PROP_VAL& entry)
{
    std::wstring text;
    for (char16_t unit : entry.name) {
        if (unit == 0)
            break;
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

// Fills a record's name from a text: cut at 25 units so that the terminator always fits; characters outside
// the 16-bit range become '?'.
inline void SetPropValName(PROP_VAL& entry, std::wstring_view text)
{
    std::size_t n = 0;
    for (; n < text.size() && n + 1 < std::size(entry.name); ++n) {
        wchar_t c = text[n];
        entry.name[n] = c > 0xFFFF ? u'?' : static_cast<char16_t>(c);
    }
    for (; n < std::size(entry.name); ++n)
        entry.name[n] = 0;
}

// The value lists of the designer: the allowed values of a property whose own table lists none.
class CPropIntf {
public:
    // The records for the property `name` and their number in `count`; null or a count of 0 means none.
    // The records belong to the implementer and stay valid until its next call.
    virtual const PROP_VAL* GetPropertyValues(const wchar_t* name, int& count) = 0;

    virtual ~CPropIntf() = default;
};

// The property protocol the property grid calls, fourteen operations in this order. Keys are English words and
// compared ignoring letter case; an unknown group, position or key gives an empty text, 0 or the type 1.
class CPropDataIntf {
public:
    // Number of properties in the group; 0 for a group the object does not have.
    virtual int GetPropertiesNum(int group) = 0;
    // Editor kind of the property: 1 edit, 2 editable list, 4 fixed list, 8 colour, 64 edit with a browse
    // button, 128 colour that may be transparent; 1 out of range.
    virtual int GetPropertyType(int group, int index) = 0;
    // The key, which names the property in every other call; empty out of range.
    virtual std::wstring GetPropertyName(int group, int index) = 0;
    // The display name in the user's language.
    virtual std::wstring GetTranslatedPropertyName(int group, int index) = 0;
    // Value text of the property of that key among all the object's properties (group 0).
    virtual std::wstring GetPropertyValue(const std::wstring& name) = 0;
    // Value text by group and position.
    virtual std::wstring GetPropertyValue(int group, int index) = 0;
    // For kinds 2 and 4: the allowed values, each written "%d,%s|" (value, text); empty otherwise.
    virtual std::wstring GetPropertyValuesList(const std::wstring& name) = 0;
    // Converts and stores the value into the property and the linked model object; false when refused, and
    // then nothing changed.
    virtual bool SetPropertyValue(const std::wstring& name, const std::wstring& value) = 0;
    // Lets the user pick a value in a dialog of the designer; true and the value when confirmed, false when
    // cancelled or when the object is not on a page.
    virtual bool BrowseValue(const std::wstring& name, std::wstring& value) = 0;
    // True when dropped text (a variable, a label, an event) may land on this property.
    virtual bool IsDropTarget(const std::wstring& name) = 0;
    // Whether the property may be changed now.
    virtual bool CanEditProperty(const std::wstring& name) = 0;
    // Whether a browse edit may also be typed into.
    virtual bool CanEditWhenBrowse(const std::wstring& name) = 0;
    // Help keyword of the object's kind: "PropertiesWnd" and the kind's word.
    virtual std::wstring GetContextHelpString() = 0;
    // Value type of the property (8 text, 18 unsigned 16-bit, 19 unsigned 32-bit, ...); VT_NULL out of range.
    virtual qe::VARENUM GetPropertyValueType(int group, int index) = 0;

    // Expires when the object is destroyed: a holder of the object's address (the property grid) tests it before
    // each use, so that an object deleted behind its back is never called. A copy has a token of its own.
    std::weak_ptr<const void> LifeToken() const { return m_life; }

    CPropDataIntf() = default;
    CPropDataIntf(const CPropDataIntf&) : m_life(std::make_shared<char>()) {}
    CPropDataIntf& operator=(const CPropDataIntf&) { return *this; }
    virtual ~CPropDataIntf() = default;

private:
    std::shared_ptr<const void> m_life = std::make_shared<char>();
};

} // namespace skevora
