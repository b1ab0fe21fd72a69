#pragma once
// The two small object choosers the graphic editors ask: "Method invocation" (1435), the methods of a function
// block or interface (optionally with the type itself as the first choice), and "Enum value list" (1396), the
// elements of an enumeration. A plain list each, chosen by a double click or OK.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class CPlcEnum;
class CPlcObject;
class CPlcVar;
class wxListBox;

class CDlgMethodsList : public wxDialog {
public:
    // type: a function block or an interface; withType: the type itself is the first choice ("THIS" mode
    // shows "THIS" in its place).
    CDlgMethodsList(wxWindow* parent, CPlcObject* type, bool withType, bool thisMode = false,
                    const std::wstring& instance = {});
    int DoModal();
    // After OK: the chosen method, null for the type itself.
    CPlcObject* GetMethod() const { return m_chosen; }
    wxListBox* List() const { return m_list; }
    // The methods the list offers (in list order, after the type when it is offered).
    const std::vector<CPlcObject*>& Methods() const { return m_methods; }
    static inline std::function<int(CDlgMethodsList&)> s_modalHook;

private:
    bool TakeChoice();
    std::vector<CPlcObject*> m_methods;
    bool m_withType;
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
    wxListBox* List() const { return m_list; }
    static inline std::function<int(CDlgSelectEnumElement&)> s_modalHook;

private:
    CPlcEnum* m_type = nullptr;
    CPlcVar* m_chosen = nullptr;
    wxListBox* m_list = nullptr;
};

// The methods a function block (with those it inherits through the manager's lookups left out) or an interface
// declares, in declaration order.
std::vector<CPlcObject*> MethodsOf(CPlcObject* type);
