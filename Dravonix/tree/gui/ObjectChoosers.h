#pragma once
// The two small object choosers the graphic editors ask: "Method invocation" (1435), the methods of a function
// block (with those it inherits) or the method prototypes of an interface, optionally after the block itself
// or the interface variable; and "Enum value list" (1396), the elements of an enumeration with their initial
// values and descriptions. Chosen by a double click or OK. The entries are the toolkit-free rules'
// (Dravonix/tree/core/ObjProperty.h).
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/tree/core/ObjProperty.h"

class CPlcEnum;
class CPlcObject;
class CPlcVar;
class CPrjManager;
class wxListBox;
class wxListCtrl;

class CDlgMethodsList : public wxDialog {
public:
    // type: a function block or an interface; withType: the block itself is the first choice ("THIS" in
    // thisMode, else the instance's or the block's name); variable: an interface variable offered first. With
    // a manager the methods come from the project's symbols, inherited ones marked "  [ <owner> ]".
    CDlgMethodsList(wxWindow* parent, CPlcObject* type, bool withType, bool thisMode = false,
                    const std::wstring& instance = {}, CPrjManager* manager = nullptr,
                    const CPlcVar* variable = nullptr);
    // wxID_OK with a choice; wxID_CANCEL (also when the object is no block or interface).
    int DoModal();
    // After OK: the chosen method, null for the type itself or the variable.
    CPlcObject* GetMethod() const { return m_chosen; }
    wxListBox* List() const { return m_list; }
    const std::vector<objprop::MethodEntry>& Entries() const { return m_entries; }
    static inline std::function<int(CDlgMethodsList&)> s_modalHook;

private:
    bool TakeChoice();
    std::vector<objprop::MethodEntry> m_entries;
    bool m_valid = true;
    CPlcObject* m_chosen = nullptr;
    wxListBox* m_list = nullptr;
};

class CDlgSelectEnumElement : public wxDialog {
public:
    explicit CDlgSelectEnumElement(wxWindow* parent);
    void SetEnum(CPlcEnum* type);
    int DoModal();
    // After OK: the chosen element, null when none was.
    CPlcVar* GetElement() const { return m_chosen; }
    wxListCtrl* List() const { return m_list; }
    static inline std::function<int(CDlgSelectEnumElement&)> s_modalHook;

private:
    bool TakeChoice();
    CPlcEnum* m_type = nullptr;
    CPlcVar* m_chosen = nullptr;
    std::vector<objprop::EnumRow> m_rows;
    wxListCtrl* m_list = nullptr;
};

// The methods a function block or an interface declares itself, in declaration order.
std::vector<CPlcObject*> MethodsOf(CPlcObject* type);
