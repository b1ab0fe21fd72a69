#pragma once
// What the automatic declaration's dialog ("New variable") decides, without a toolkit: the scope, class or
// group, attribute and address lists, the proposed type (the last one confirmed), the checks of OK and the
// variable it adds to the POU or to a global group.
#include <string>
#include <vector>

class CPlcObject;
class CPrjManager;

class CNewVarAutoModel {
public:
    struct Entry {
        std::wstring text;
        int data = 0;                 // the class, attribute or scope number
        CPlcObject* object = nullptr; // a group
    };

    CNewVarAutoModel(CPrjManager* manager, std::wstring name, CPlcObject* pou, std::wstring proposedType,
                     bool typeFixed, bool nameFixed);

    // Fills the lists as the dialog starts; false (an internal fault) without a loaded project.
    bool Start();
    void SetGlobal(bool global);
    bool IsGlobal() const { return !m_local; }
    // The address edit and its button are usable (globals and a program's locals).
    bool AddressEnabled() const;
    void SetAddress(const std::wstring& address);
    void RefillAttributes();

    const std::vector<Entry>& Classes() const { return m_classes; } // classes (Local) or groups (Global)
    const std::vector<Entry>& Attributes() const { return m_attributes; }
    bool ClassesEnabled() const { return !m_classes.empty(); }
    int classSelection = 0, attributeSelection = 0;

    std::wstring name, type, initialValue, description, address = L"Auto";
    bool TypeFixed() const { return m_typeFixed; }
    bool NameFixed() const { return m_nameFixed; }
    // The string length the type gives (STRING: 33 with its terminator, STRING[n]: n + 1); 0 for other types.
    int StringDimension() const;

    // OK: the message of the first refused check (empty: the variable was added and the type remembered).
    std::wstring Confirm();
    CPlcObject* Created() const { return m_created; }

    static std::wstring LastSelectedType();

private:
    CPrjManager* m_manager;
    CPlcObject* m_pou;
    bool m_typeFixed, m_nameFixed;
    bool m_local = true;
    std::vector<Entry> m_classes, m_attributes;
    CPlcObject* m_created = nullptr;
};
