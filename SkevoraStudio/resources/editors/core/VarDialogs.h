#pragma once
// What the variables editor's small dialogs do to a variable, without a toolkit: its address (automatic, or a
// location, size class, data block and index), its size (scalar, array or string length), its initial value text
// and the project's variable groups. A dialog window shows the state these give and hands the user's choices back.
#include <string>

#include "QeBase/Enum.h"

class CPlcVar;

namespace skevora {

// "Variable address": location 1 input, 2 output, 3 memory; size class 0 bit ... 3 double word.
struct VarAddress {
    bool automatic = true;
    bool automaticAllowed = true;
    int location = 3;
    int sizeClass = 0;
    int dataBlock = 0;
    int index = 0;

    // The dialog's state at opening: an automatic variable shows memory, bit and zeros.
    static VarAddress Of(const CPlcVar& variable);
    // OK: automatic sets only the location to none; otherwise all four fields. False (nothing changed) for a
    // location or size class outside the dialog's radio groups.
    bool ApplyTo(CPlcVar& variable) const;
    // The two edits and the seven radios take input only for an address of the user's; the check box only where
    // an automatic address is allowed.
    bool FieldsEnabled() const { return !automatic; }
    bool AutomaticEnabled() const { return automaticAllowed; }
};

// "Size of Variable": "Scalar" or "Array / Matrix" ("String" for a STRING, whose scalar choice is disabled) and the
// number text.
struct VarSize {
    bool isString = false;
    bool array = false;
    std::wstring text;

    static VarSize Of(const CPlcVar& variable);
    // OK: "1" for a scalar, else the text, through CPlcVar::SetSize; false (nothing changed) when it refuses.
    bool ApplyTo(CPlcVar& variable) const;
    // A STRING cannot be a scalar; the number is typed only for an array (or a string's length).
    bool ScalarEnabled() const { return !isString; }
    bool EditEnabled() const { return array; }
    // The second radio's text.
    const wchar_t* ArrayCaption() const { return isString ? L"String" : L"Array / Matrix"; }
};

// "Init values": the text normalised and parsed; an empty text clears the value. Answers 0 when stored, else the
// parser's error text in `error` and nonzero (the dialog offers Retry).
int ApplyInitValue(CPlcVar& variable, const std::wstring& text, std::wstring& error);

// "Variables groups": a copy of the group list; names once each.
class CVarGroups {
public:
    explicit CVarGroups(const CEnum& groups);
    const CEnum& Groups() const { return m_groups; }
    // The listed names (not empty), in list order.
    std::vector<std::wstring> Names() const;
    // False for an empty name, and (with "Variables group already exist") for one held already.
    bool Add(const std::wstring& name, std::wstring& error);
    // Removes the first group of the name; false when none has it.
    bool Remove(const std::wstring& name);
    // The name the dialog's edit shows after opening or a removal: the first listed group, or empty.
    std::wstring FirstName() const;

private:
    CEnum m_groups;
    int m_next = 1;
};

} // namespace skevora
