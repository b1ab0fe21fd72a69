#pragma once
// The choices before a new object: "Insert object" (the kind of control a dropped variable becomes), "Button
// foreground" (a button's text, resource string or bitmap) and "New page" (also as "New message page"). Thin windows
// over the models of SkevoraStudio/resources/core, translated when they open.
#include <wx/dialog.h>

#include "SkevoraStudio/resources/core/BtnForeSelModel.h"
#include "SkevoraStudio/resources/core/InsertObjectModel.h"
#include "SkevoraStudio/resources/core/NewPageModel.h"

class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

namespace skevora {

class CDlgInsertObject : public wxDialog {
public:
    // typeCode: the dropped item's PLC type code; parameter: a device parameter.
    CDlgInsertObject(wxWindow* parent, int typeCode, bool parameter);
    // After OK: the kind code of the control to create (0: none, OK was disabled).
    unsigned KindCode() const { return m_model.KindCode(); }
    wxRadioButton* Radio(int control) const;

private:
    void ShowModel();

    CInsertObjectModel m_model;
};

class CDlgBtnForeSel : public wxDialog {
public:
    CDlgBtnForeSel(wxWindow* parent, CPageManager* manager, const std::wstring& value);
    // After OK: the text, the string id or the bitmap name.
    const std::wstring& Value() const { return m_model.value; }
    wxRadioButton* Radio(CBtnForeSelModel::Kind kind) const;
    bool TransferDataFromWindow() override;

private:
    void Read();
    void ShowModel();

    CBtnForeSelModel m_model;
    wxTextCtrl* m_text = nullptr;
    wxListBox* m_strings = nullptr;
    wxListBox* m_bitmaps = nullptr;
};

class CDlgNewPage : public wxDialog {
public:
    // pages: the project's pages for the duplicate checks; messagePage: "New message page".
    CDlgNewPage(wxWindow* parent, CPageCode* pages, bool messagePage);
    CNewPageModel& Model() { return m_model; }
    wxTextCtrl* NameEdit() const { return m_name; }
    bool TransferDataFromWindow() override;

private:
    CNewPageModel m_model;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_messageId = nullptr;
    wxCheckBox* m_popup = nullptr;
};

} // namespace skevora
