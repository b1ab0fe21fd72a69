#pragma once
// The designer's value dialogs on wxWidgets: "Variable" (a new variable), "Variable types", "New procedure",
// "Variable Selection" and the integer format. Each window is thin: its controls are copied into the model of
// SkevoraStudio/resources/core, the model's step runs, and the window shows the model's values and control states
// (enabled, shown) again. Each passes through the dictionary ("DICTIONARY") when it opens. Message boxes go through
// CWxDialogUser. The dialog service (DialogService.h) runs them; tests open them directly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "SkevoraStudio/resources/core/DialogModel.h"
#include "SkevoraStudio/resources/core/FormatModel.h"
#include "SkevoraStudio/resources/core/NewPageModel.h"
#include "SkevoraStudio/resources/core/NewVarModel.h"
#include "SkevoraStudio/resources/core/SelEventModel.h"
#include "SkevoraStudio/resources/core/SelVarModel.h"
#include "SkevoraStudio/resources/core/TextWidths.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxListView;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace skevora {

// The dialogs' message boxes as native boxes over the dialog.
class CWxDialogUser : public CDialogUser {
public:
    explicit CWxDialogUser(wxWindow* parent) : m_parent(parent) {}
    int MessageBox(const std::wstring& text, unsigned flags, const std::wstring& caption = {}) override;
    // Answers the boxes in place of the native box while set (the windowed checks record the texts).
    static inline std::function<int(const std::wstring& text, unsigned flags)> s_answer;

private:
    wxWindow* m_parent;
};

// The window's title and texts through the dictionary, when there is one.
void TranslateValueDialog(wxDialog& dialog);
// Enables and shows the dialog's controls by id as the model's states say.
void ApplyControlStates(wxWindow& dialog, const CControlStates& states);
// The whole number typed into a digits-only edit, at most kMaxTypedNumber (a longer run of digits is that, which
// every rule refuses as too large); `otherwise` when the edit holds no number.
inline constexpr int kMaxTypedNumber = 1000000;
int TypedNumber(const wxTextCtrl* edit, int otherwise);
// Fills a list box with the texts (replacing what it held) and selects the entry (-1: none).
void FillListBox(wxListBox* list, const std::vector<std::wstring>& texts, int selected);

// "Variable" (5183): a new HMI variable. Closing the window (Escape) cancels.
class CDlgNewVar : public wxDialog {
public:
    // manager: for the types dialog behind "..." (null: it lists nothing).
    CDlgNewVar(wxWindow* parent, CPageManager* manager);
    // After OK: a copy of the declared variable.
    std::unique_ptr<CPlcVar> TakeVariable() const { return m_model.TakeCopy(); }
    CNewVarModel& Model() { return m_model; }
    wxTextCtrl* NameEdit() const { return m_name; }
    wxTextCtrl* TypeEdit() const { return m_type; }
    wxCheckBox* ArrayBox() const { return m_array; }

    bool TransferDataFromWindow() override;

private:
    void Read();
    void ShowFields();
    void OnBrowseType();

    CPageManager* m_manager;
    CNewVarModel m_model;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_type = nullptr;
    wxStaticText* m_sizeLabel = nullptr;
    wxTextCtrl* m_length = nullptr;
    wxCheckBox* m_array = nullptr;
    wxTextCtrl* m_elements = nullptr;
    wxChoice* m_attribute = nullptr;
};

// "Variable types" (5174): one of the target's embedded types.
class CDlgVarTypes : public wxDialog {
public:
    CDlgVarTypes(wxWindow* parent, CPageManager* manager, const std::wstring& type);
    // After OK: the type chosen (empty without a selection).
    const std::wstring& Type() const { return m_model.Type(); }
    wxListBox* List() const { return m_list; }
    bool TransferDataFromWindow() override;

private:
    CVarTypesModel m_model;
    wxListBox* m_list = nullptr;
};

// "New procedure" (5176): the name of a new event procedure.
class CDlgNewEvent : public wxDialog {
public:
    explicit CDlgNewEvent(wxWindow* parent);
    const std::wstring& Name() const { return m_model.name; }
    wxTextCtrl* NameEdit() const { return m_name; }
    bool TransferDataFromWindow() override;

private:
    CNewEventModel m_model;
    wxTextCtrl* m_name = nullptr;
};

// "Add language" (5413): a name that is not empty.
class CDlgNewLang : public wxDialog {
public:
    explicit CDlgNewLang(wxWindow* parent);
    const std::wstring& Name() const { return m_model.name; }
    bool TransferDataFromWindow() override;

private:
    CNewLangModel m_model;
    wxTextCtrl* m_name = nullptr;
};

// "Procedure selection" (5485): an event procedure of the page or a global one.
class CDlgSelEvent : public wxDialog {
public:
    // host: what "Add" runs (a missing function leaves "Add" disabled for that filter).
    CDlgSelEvent(wxWindow* parent, std::unique_ptr<CSelEventModel> model, SelectionHost host);
    // After OK: the procedure chosen.
    const std::wstring& Procedure() const { return m_model->Procedure(); }
    wxListBox* Procedures() const { return m_list; }
    bool TransferDataFromWindow() override;

private:
    void ShowList();

    std::unique_ptr<CSelEventModel> m_model;
    SelectionHost m_host;
    wxChoice* m_filter = nullptr;
    wxListBox* m_list = nullptr;
};

// "Resource string selection" (5693): a string id of the current language.
class CDlgResStringSel : public wxDialog {
public:
    CDlgResStringSel(wxWindow* parent, CPageManager* manager);
    // After OK: the id chosen. OK without a selected row keeps the dialog open.
    const std::wstring& StringId() const { return m_model.StringId(); }
    wxListView* List() const { return m_list; }
    bool TransferDataFromWindow() override;

private:
    CResStringSelModel m_model;
    wxListView* m_list = nullptr;
};

// "Variable Selection" (5178): a value for a variable-like property of a page object.
class CDlgSelVar : public wxDialog {
public:
    // host: how "&Add variable" declares a new variable (the main window's new-variable dialog).
    CDlgSelVar(wxWindow* parent, std::unique_ptr<CSelVarModel> model, SelectionHost host);
    // After OK: the value chosen.
    const std::wstring& Result() const { return m_model->Result(); }
    CSelVarModel& Model() { return *m_model; }
    wxChoice* Filter() const { return m_filter; }
    wxListBox* Variables() const { return m_variables; }
    wxChoice* ValueKinds() const { return m_values; }
    bool TransferDataFromWindow() override;

private:
    void ShowVariables();
    void ShowStates();

    std::unique_ptr<CSelVarModel> m_model;
    SelectionHost m_host;
    // The list font's character widths; the model measures with it again whenever it lists anew.
    std::unique_ptr<CTextWidths> m_widths;
    wxChoice* m_filter = nullptr;
    wxListBox* m_variables = nullptr;
    wxListView* m_expressions = nullptr;
    wxChoice* m_values = nullptr;
};

// The display format dialogs: "Integer format" (5700), "Real format" (5701) and "X label format" (5414) share
// their window: digit counts and check boxes, the target's custom formats (hidden, the dialog shorter by the model's
// height, when the target has none), and the enumerations (integer) or the chart time formats (X label).
class CDlgFormat : public wxDialog {
public:
    // The model's kind (CIntFormatModel, CRealFormatModel, CXLabelFormatModel) decides the controls.
    CDlgFormat(wxWindow* parent, std::unique_ptr<CFormatModel> model);
    // After OK: the format text built.
    const std::wstring& Format() const { return m_model->format; }
    CFormatModel& Model() { return *m_model; }
    wxCheckBox* Box(int id) const;
    wxTextCtrl* Integers() const { return m_integers; }
    wxTextCtrl* Decimals() const { return m_decimals; }
    bool TransferDataFromWindow() override;

private:
    wxCheckBox* AddBox(wxWindow* parent, int id, const char* label);
    void Read();
    void ShowModel();

    std::unique_ptr<CFormatModel> m_model;
    std::vector<wxCheckBox*> m_boxes;
    wxTextCtrl* m_integers = nullptr;
    wxTextCtrl* m_decimals = nullptr;
    wxWindow* m_customBlock = nullptr;
    wxListBox* m_custom = nullptr;
    wxListBox* m_choices = nullptr; // the enumerations or the time formats
};

// "String format" (5227): shown plainly or masked.
class CDlgStringFormat : public wxDialog {
public:
    CDlgStringFormat(wxWindow* parent, const std::wstring& format);
    const std::wstring& Format() const { return m_model.format; }
    bool TransferDataFromWindow() override;

private:
    CStringFormatModel m_model;
    wxCheckBox* m_password = nullptr;
};

} // namespace skevora
