#pragma once
// The ladder editor's dialogs on wx (on the object dialogs' base, FBDDialogs.h): "LD object properties" (687),
// the variable name and kind of a contact or coil, and "LD object type" (697), what a boolean variable dropped
// on a ladder network becomes. Both translate themselves through the dictionary; their decisions are
// lddlg:: (LDDialogRules.h).
#include <functional>
#include <memory>
#include <string>

#include "Dravonix/languages/gui/FBDDialogs.h"

class CLDGraphBlock;
class CPlcObjList;
class CPlcVar;
class wxRadioButton;

// 687 "LD object properties".
class CLDDlgObjProp : public CFBDDialog {
public:
    // A program error (and nothing filled in) without project manager or owner document.
    CLDDlgObjProp(wxWindow* parent, CPlcObject* pou, CPrjManager* manager, void* ownerDoc, CLDGraphBlock* element,
                  CPlcObjList* localVariables = nullptr);
    ~CLDDlgObjProp() override;
    // Blanks go; an empty name keeps the dialog open; an invalid one shows 1646; automatic declaration of the
    // root name with "BOOL"; the element takes the name.
    bool TryOk() override;
    // The "..." button: the object browser; a chosen variable that is no boolean shows 1718.
    void Browse();
    // What the browser chose, as Browse takes it (tests call it directly).
    void TakeBrowsed(CPlcObject* chosen);
    int GetKind() const { return m_kind; }
    wxTextCtrl* NameEdit() const;
    wxRadioButton* Radio(int id) const;

    std::function<bool(const std::wstring& root)> IsVisibleVariable;
    std::function<std::wstring(const std::wstring& root)> DeclareAutomatically;
    std::function<bool()> UseAutoDecl;
    // The final type class of a type name (aliases followed), -1 when unknown.
    std::function<int(const std::wstring& typeName)> ResolveType;

private:
    CPlcObject* m_pou;
    CPrjManager* m_manager;
    CLDGraphBlock* m_element;
    std::unique_ptr<CPlcObjList> m_locals;
    CAutoCompleteEdit* m_name = nullptr;
    int m_kind = 0;
};

// 697 "LD object type".
class CLDDlgVarType : public CFBDDialog {
public:
    explicit CLDDlgVarType(wxWindow* parent = nullptr);
    // 0 LD object, 1 variable; the enabled radios follow.
    void SetObjectKind(int kind);
    wxRadioButton* Radio(int id) const;

    int m_objectKind = 0; // 0 LD object, 1 variable
    int m_element = 0;    // 0 contact, 1 coil
    int m_kind = 0;
    int m_direction = 0; // 0 input, 1 output
};

// The graphic view's editor of contacts and coils: dialog 687, then the chosen kind.
void RegisterLadderDialogs();
