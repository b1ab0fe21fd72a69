#pragma once
// What the two LD object dialogs decide, without a toolkit: the kind radios of "LD object properties" (687),
// the name typed for a contact or coil, the boolean check of a browsed variable, and which controls "LD object
// type" (697) enables. The dialogs (gui/LDDialogs.h) show what these answer.
#include <functional>
#include <string>
#include <vector>

class CPlcVar;

namespace lddlg {

inline constexpr unsigned kInvalidName = 1646;  // "Invalid name"
inline constexpr unsigned kSelectBoolean = 1718; // "Select only a boolean variable"
// Registers the English texts (idempotent).
void RegisterStrings();

// Controls of dialog 687.
inline constexpr int kName = 690, kBrowse = 694, kContactGroup = 1070, kCoilGroup = 1071;
inline constexpr int kContactNormal = 701, kContactNegate = 704, kContactPositive = 711, kContactNegative = 715;
inline constexpr int kCoilNormal = 716, kCoilNegate = 737, kCoilSet = 745, kCoilReset = 750, kCoilPositive = 754,
                     kCoilNegative = 758;
// Controls of dialog 697.
inline constexpr int kLdObject = 774, kVariable = 776, kContact = 747, kCoil = 752, kTypeNormal = 716,
                     kTypeNegate = 737, kTypePositive = 754, kTypeNegative = 758, kTypeSet = 763, kTypeReset = 765,
                     kInput = 436, kOutput = 438;

// The kind a radio of either dialog stands for; -1 for another control.
int KindOfRadio(int id);
// The radio checked for an element's kind (contact: 701..715; coil: 716..758); any other kind is "Normal".
int RadioOfKind(bool coil, int kind);
// The radios dialog 687 enables for the element: the contact's or the coil's group.
std::vector<int> EnabledKindRadios(bool coil);

// The name typed for the element, blanks removed; `declare` is asked for the root name (text up to "[" and
// then up to ".") when automatic declaration is on and no variable of that name is visible, and its answer
// (empty: cancelled) replaces the name when not empty.
struct NameResult {
    bool accepted = false; // the dialog may close
    unsigned message = 0;   // the refusal to show (0: none, e.g. an empty name keeps the dialog open silently)
    std::wstring name;
};
NameResult CheckElementName(const std::wstring& typed, bool autoDeclare,
                            const std::function<bool(const std::wstring& root)>& isVisible,
                            const std::function<std::wstring(const std::wstring& root)>& declare);

// A browsed variable may name a contact or coil: BOOL, or a derived type that resolves to BOOL (through the
// type definitions: `resolve` answers the final type class of a type name, following aliases, -1 when
// unknown); never an array. 0 or 1718.
unsigned CheckBrowsedVariable(const CPlcVar& var, const std::function<int(const std::wstring& typeName)>& resolve);

// Which radios of dialog 697 are enabled for the object kind (0 LD object, 1 variable).
struct VarTypeEnables {
    bool elementAndKinds;
    bool directions;
};
VarTypeEnables EnablesForObjectKind(int objectKind);

} // namespace lddlg
