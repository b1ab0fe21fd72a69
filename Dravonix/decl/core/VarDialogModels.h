#pragma once
// The checks of the variable dialogs without their windows: the initial value, the address, the size or
// array dimensions, the list of variable groups, and the New variable dialog that declares one global
// variable. Each model works on the CPlcVar it is given (the group list on a copy of the caller's list) and
// answers what the dialog shows; the dialogs in Dravonix/decl/gui show them. Toolkit-free.
#include <string>
#include <vector>

#include "QeBase/Enum.h"
#include "QeTranslator/PlcVar.h"

class CPlcObject;
class CPlcVarGroup;
class CPrjManager;

namespace vardlg {
// The outcome of an OK check: accepted, or refused with a message (the dialog stays open).
struct Check {
    bool ok = true;
    std::wstring message;
    enum Icon { Error, Warning, Exclamation } icon = Error;
    bool closes = false; // the dialog closes after the message (a failed add)
    static Check Refused(std::wstring text, Icon icon = Error) { return {false, std::move(text), icon}; }
};

// ---- initial value
enum class InitResult { Applied, Cleared, Invalid };
// An empty text clears the initial value; otherwise the normalised text must parse (the error text then holds
// the question with the parser's message) and becomes the initial value.
InitResult ApplyInitText(CPlcVar& var, const std::wstring& text, bool structured, std::wstring& question);
// "Init values for: name (type)".
std::wstring InitDialogTitle(const CPlcVar& var);

// ---- address
struct AddressFields {
    int location = 2; // 0 Input, 1 Output, 2 Memory
    int size = 0;     // 0 bit, 1 byte, 2 word, 3 double word
    int dataBlock = 0;
    int index = 0;
    bool automatic = true;
};
// The fields of the variable's address; false (an internal error) for a location or size out of range.
bool ReadAddress(const CPlcVar& var, AddressFields& fields);
void WriteAddress(CPlcVar& var, const AddressFields& fields);

// ---- size
struct SizeFields {
    std::wstring text;
    bool array = false;
    bool scalarEnabled = true;
    bool stringLength = false; // the array choice reads "String": the text is the string's length
};
SizeFields ReadSize(const CPlcVar& var);
// The text (or "1" for the scalar choice) into the variable; refused with "Illegal size of variable".
Check WriteSize(CPlcVar& var, const SizeFields& fields);
// The array text of the New variable dialog: the dimensions, "No" without any.
std::wstring ArrayText(const CPlcVar& var);

// ---- group list
class CGroupListModel {
public:
    explicit CGroupListModel(const CEnum& groups);
    // The names listed (entries with a name), in order.
    std::vector<std::wstring> Names() const;
    Check Add(const std::wstring& name);
    // Removes the name; the answer is the text the edit shows afterwards (the first remaining name, or empty).
    std::wstring Remove(const std::wstring& name);
    const CEnum& Result() const { return m_copy; }

private:
    CEnum m_copy;
    int m_next = 0;
};

// ---- New variable
class CNewVarModel {
public:
    struct GroupEntry {
        std::wstring name;
        CPlcVarGroup* group = nullptr; // null: the global variables without a group
    };
    // attribute: 0 AUTO, 1 RETAIN, 2 CONSTANT; group: the group to preselect (may be null).
    CNewVarModel(CPrjManager* manager, int attribute, CPlcObject* group);

    // The start: false (an internal error) without a project or with an unknown attribute.
    bool Start();
    std::wstring AttributeText() const;
    const std::vector<GroupEntry>& Groups() const { return m_groups; }
    int SelectedGroup() const { return m_selected; }
    CPlcVar& Var() { return m_var; }
    bool UsesCustomWorkspace() const { return m_custom; }

    // The type text edited: the variable takes the parsed type when its class changes (STRING: 32 characters).
    void OnTypeChanged(const std::wstring& typeText);
    // The initial value edit is read-only for an array of a type other than STRING.
    bool InitTextEditable() const;
    // The Init values button: refused with "No array selected" unless the variable is an array.
    Check CanEditInitArray() const;

    struct Input {
        std::wstring name, typeText, initText, description;
        int group = -1; // index into Groups(), -1 none
    };
    // The OK checks, then the variable added to the project; added receives it.
    Check Commit(const Input& input, CPlcVar*& added);

private:
    Check CheckInit(const std::wstring& text);

    CPrjManager* m_manager;
    int m_attribute;
    CPlcObject* m_preselected;
    bool m_custom = false;
    std::vector<GroupEntry> m_groups;
    int m_selected = -1;
    CPlcVar m_var;
};
} // namespace vardlg
