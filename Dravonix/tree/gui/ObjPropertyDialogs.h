#pragma once
// The object properties dialogs: "Object properties" for every kind (351), its function block form (1418, with
// Extends and Implements) and its interface form (1436, with Extends), and "Method properties" (1398). The
// fields, the editable states and OK's checks and writes are the toolkit-free models'
// (Dravonix/tree/core/ObjProperty.h); these windows show them. Each keeps its size in the profile.
#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>
#include <wx/dialog.h>

#include "Dravonix/tree/core/ObjProperty.h"

class CGFResizeDialogHelper;
class CPlcMethod;
class CPlcObject;
class CPrjManager;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxTextCtrl;

// The description edit: Tab inserts a tab character instead of moving the focus.
class CDescEdit;

class CDlgObjProperty : public wxDialog {
public:
    CDlgObjProperty(wxWindow* parent, int dialogId, pugi::xml_node element = {});
    ~CDlgObjProperty() override;
    void SetObject(CPlcObject* object) { m_object = object; }
    void SetPrjManager(CPrjManager* manager) { m_manager = manager; }
    // IDOK (wxID_OK) when OK wrote anything (pictures count), else IDCANCEL.
    int DoModal();
    virtual bool IsInheritanceChanged() const { return m_model && m_model->IsInheritanceChanged(); }

    // Events for the main window (44 object updated, 54 inheritance changed).
    std::function<void(int event, CPlcObject* object)> SendEvent;
    // Tests: runs instead of ShowModal; messages are recorded, not shown. The password dialog's answer.
    static inline std::function<int(CDlgObjProperty&)> s_modalHook;
    static inline std::function<std::wstring(bool setting)> s_passwordHook;
    unsigned LastMessage() const { return m_lastMessage; }
    objprop::CObjPropertyModel* Model() const { return m_model.get(); }
    void Confirm();
    void ToggleReadOnly();
    void AddPicture(const std::wstring& path);

    wxTextCtrl *NameBox = nullptr, *TitleBox = nullptr, *VersionBox = nullptr, *DescriptionBox = nullptr,
               *IconBox = nullptr, *ExtendsBox = nullptr, *ImplementsBox = nullptr, *PasswordBox = nullptr;
    wxCheckBox *ReadOnlyBox = nullptr, *HtmlBox = nullptr, *CryptBox = nullptr, *HiddenBox = nullptr;
    wxListBox* PictureList = nullptr;
    wxButton *IconBrowse = nullptr, *IconRemove = nullptr, *PictureAdd = nullptr, *PictureRemove = nullptr,
             *ExtendsBrowse = nullptr, *ImplementsBrowse = nullptr;

private:
    bool Build();
    void ToControls();
    void FromControls();
    void ApplyStates();
    void Refuse(unsigned message);
    void BrowseIcon();
    void RemoveIcon();
    void RemovePicture();
    void BrowseExtends();
    void BrowseImplements();
    std::wstring AskImageFile();

    int m_dialogId;
    pugi::xml_node m_element;
    CPlcObject* m_object = nullptr;
    CPrjManager* m_manager = nullptr;
    std::unique_ptr<objprop::CObjPropertyModel> m_model;
    std::unique_ptr<CGFResizeDialogHelper> m_resize;
    unsigned m_lastMessage = 0;
};

class CDlgObjPropertyFunctionBlock : public CDlgObjProperty {
public:
    explicit CDlgObjPropertyFunctionBlock(wxWindow* parent, pugi::xml_node element = {})
        : CDlgObjProperty(parent, 1418, element)
    {
    }
};

class CDlgObjPropertyInterface : public CDlgObjProperty {
public:
    explicit CDlgObjPropertyInterface(wxWindow* parent) : CDlgObjProperty(parent, 1436) {}
};

class CDlgMethodProperty : public wxDialog {
public:
    explicit CDlgMethodProperty(wxWindow* parent = nullptr);
    ~CDlgMethodProperty() override;
    CPlcMethod* m_method = nullptr;
    CPrjManager* m_manager = nullptr;
    bool m_readOnly = false;
    // IDOK when something changed in the method.
    int DoModal();
    void Confirm();
    unsigned LastMessage() const { return m_lastMessage; }
    static inline std::function<int(CDlgMethodProperty&)> s_modalHook;
    wxTextCtrl *NameBox = nullptr, *TitleBox = nullptr, *DescriptionBox = nullptr;

private:
    std::unique_ptr<objprop::CMethodPropertyModel> m_model;
    std::unique_ptr<CGFResizeDialogHelper> m_resize;
    unsigned m_lastMessage = 0;
    int m_result = wxID_CANCEL;
};

// The main frame's properties command: the dialog of the object's kind (1418 function block, 1436 interface,
// 1398 method, 351 others) over the object's element of the user-folder XML (when the project keeps one): the
// element whose id is elementId, the id of the object's item in the user-folder tree (-1: no element).
// True after IDOK; renamed tells whether the name changed.
bool EditObjectProperties(wxWindow* parent, CPrjManager& manager, CPlcObject& object,
                          const std::function<void(int, CPlcObject*)>& sendEvent, bool& renamed,
                          bool& inheritanceChanged, int elementId = -1);
