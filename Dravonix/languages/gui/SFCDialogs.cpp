/*
 * Modal property dialogs for SFC steps, transitions, jumps and code types, plus a picker for a
 * shared action's step. Callers construct a dialog, set its public object pointers and call
 * DoModal, which runs InitControls to build and load a model from them and fill the controls.
 * Event handlers move values between controls and model, and OK ends in the model's Apply, whose
 * answer Finish turns into closing or staying open. The step picker has no model and works on a
 * borrowed list of names. The two free functions at the end choose and prepare the right dialog
 * for the SFC view.
 */
#include "Dravonix/languages/gui/SFCDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/languages/sfc/SFCDocIntf.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"
#include "text/gui/CompletionList.h"

// Both hooks are static, so one setting serves all dialogs in the process until it is emptied. An
// empty std::function tests false, which selects the real modal loop and the real message box.
std::function<int(CSFCDialogBase&)> CSFCDialogBase::s_modalHook;
std::function<void(const std::wstring&)> CSFCDialogBase::s_messageHook;

namespace {
// Control ids of the dialogs.
constexpr int kStepName = 900, kStepComment = 902, kStepPCode = 1035, kStepNCode = 604;
constexpr int kRadioTrue = 719, kRadioFalse = 726, kRadioVariable = 732, kRadioExpression = 739, kRadioCode = 736;
// 604 is also the step dialog's N list. The two never meet, because a control id needs to be
// unique only within its own dialog.
constexpr int kVariableEdit = 426, kBrowse = 906, kExpressionEdit = 429, kCodeList = 604, kVisible = 939;
constexpr int kJumpList = 471, kAssocList = 913;
constexpr int kRadioIL = 718, kRadioFBD = 725, kRadioLD = 731, kRadioST = 735, kRadioSFC = 738, kCodeName = 789;
// Object browser: variables and local variables.
constexpr unsigned kBrowseVariables = 136;
// Completion: variables and functions.
constexpr std::uint32_t kCompletionKinds = 130;

// A selection outside the list shows the first item instead: with three items, both -1 and 3 show
// item 0. The model is not changed here, but handlers that later read the control back will store
// that 0.
void FillChoice(wxChoice* choice, const sfcdlg::CodeList& list, int selection)
{
    choice->Clear();
    for (const std::wstring& item : list.items)
        choice->Append(wxString(item));
    choice->SetSelection(selection >= 0 && selection < int(list.items.size()) ? selection : 0);
}
} // namespace

// --- base ---

CSFCDialogBase::CSFCDialogBase(wxWindow* parent, int id, const wxString& caption, const wxString& name)
    : wxDialog(parent, id, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, name)
{
}

// The hook receives a dialog that is filled and laid out but not modal, which is why Finish and
// OnCancel distinguish the two cases. When InitControls refuses, nothing is shown and the hook is
// not called either.
int CSFCDialogBase::DoModal()
{
    if (!InitControls())
        return wxID_CANCEL;
    // The constructors fitted the window to the untranslated, empty controls. Translation and
    // filling may have changed the sizes needed, so the minimum size is computed again before
    // centring.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    CentreOnParent();
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}

bool CSFCDialogBase::ProjectIsXml(CSFCDocIntf* doc)
{
    // A missing document or project manager counts as "not an XML project", so callers may pass
    // null.
    CPrjManager* manager = doc ? doc->GetPrjManager() : nullptr;
    return manager && manager->GetWorkspace().IsPlcPrjFilePrj();
}

bool CSFCDialogBase::ProjectUsesLD2(CSFCDocIntf* doc)
{
    CPrjManager* manager = doc ? doc->GetPrjManager() : nullptr;
    return manager && manager->GetWorkspace().GetUseLD2();
}

// Needs the child controls to exist, so it is called from InitControls rather than the base
// constructor. Without a global dictionary the texts given in the constructors stay.
void CSFCDialogBase::Translate()
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
}

void CSFCDialogBase::ShowMessage(unsigned id)
{
    // Recorded before the text goes to the hook or the box, so LastMessage is already right while
    // either runs. It is not reset later, so it tells the last message of the dialog's whole life.
    m_lastMessage = id;
    const std::wstring text = sfcdlg::Text(id);
    if (s_messageHook)
        s_messageHook(text);
    else
        wxMessageBox(wxString(text), GetTitle(), wxOK | wxICON_STOP, this);
}

// A positive answer is a message number, a negative one leaves the dialog open without a message,
// and 0 accepts.
void CSFCDialogBase::Finish(int answer)
{
    if (answer > 0) {
        ShowMessage(static_cast<unsigned>(answer));
        return;
    }
    if (answer < 0)
        return;
    // EndModal may be called only inside a modal loop. Under the modal hook there is none, so just
    // the return code is set, for the hook to read.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

// --- step ---

CDlgSFCActionProp::CDlgSFCActionProp(wxWindow* parent)
    : CSFCDialogBase(parent, 1346, "SFC Action Properties", "sfcActionProp")
{
    const int gap = FromDIP(8);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    // Row 1 is the multi-line comment, the one row that gains from extra height; column 1 holds
    // the edits and lists.
    grid->AddGrowableRow(1);
    auto label = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("&Name");
    m_name = new wxTextCtrl(this, kStepName, "", wxDefaultPosition, wxSize(FromDIP(260), -1), wxTE_PROCESS_ENTER);
    // Return in the name confirms, as the OK button does.
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOk(); });
    grid->Add(m_name, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Comment"), 0, wxALIGN_TOP | wxTOP, FromDIP(4));
    m_comment = new wxTextCtrl(this, kStepComment, "", wxDefaultPosition, wxSize(FromDIP(260), FromDIP(72)),
                               wxTE_MULTILINE);
    grid->Add(m_comment, 1, wxEXPAND);
    label("Code &P");
    m_pCode = new wxChoice(this, kStepPCode);
    grid->Add(m_pCode, 1, wxEXPAND);
    label("Code &N");
    m_nCode = new wxChoice(this, kStepNCode);
    grid->Add(m_nCode, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    // The handler does not skip the event, so wxDialog's own OK handling, which would close the
    // window, does not run and Finish decides. Cancel is not bound and keeps the standard
    // behaviour.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_pCode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // The model exists only from InitControls on, so a handler running earlier has nothing to
        // update.
        if (m_model)
            m_model->pCode = m_pCode->GetSelection();
    });
    m_nCode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (m_model)
            m_model->nCode = m_nCode->GetSelection();
    });
}

// m_step and m_doc must be set before this runs, as the model takes both here. Each call makes a
// new model, so edits left from an earlier run are dropped.
bool CDlgSFCActionProp::InitControls()
{
    Translate();
    m_model = std::make_unique<sfcdlg::CStepProps>(m_step, m_doc);
    if (!m_model->Load())
        return false;
    FillChoice(m_pCode, m_model->codes, m_model->pCode);
    FillChoice(m_nCode, m_model->codes, m_model->nCode);
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing.
    m_name->ChangeValue(wxString(m_model->name));
    m_comment->ChangeValue(wxString(m_model->comment));
    m_name->SetFocus();
    m_name->SelectAll();
    return true;
}

void CDlgSFCActionProp::OnOk()
{
    if (!m_model)
        return;
    // All four values are taken over before Apply judges them. After a refusal the controls keep
    // what was entered, and the next OK reads them afresh.
    m_model->name = m_name->GetValue().ToStdWstring();
    m_model->comment = m_comment->GetValue().ToStdWstring();
    m_model->pCode = m_pCode->GetSelection();
    m_model->nCode = m_nCode->GetSelection();
    Finish(m_model->Apply());
    if (m_lastMessage && IsModal())
        m_name->SetFocus();
}

// --- transition ---

CDlgSFCBlockProp::CDlgSFCBlockProp(wxWindow* parent)
    : CSFCDialogBase(parent, 910, "SFC Transition Properties", "sfcTransitionProp")
{
    const int gap = FromDIP(6);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Condition");
    wxWindow* inBox = box->GetStaticBox();
    auto* grid = new wxGridBagSizer(gap, gap);
    // The order fixes the kinds: row i is kind i + 1, so 1 is true, 2 false, 3 variable, 4
    // expression and 5 code. OnRadio, ShowModel and Radio depend on it, as do the grid rows 2, 3
    // and 4 of the fields beside the last three.
    const int ids[5] = {kRadioTrue, kRadioFalse, kRadioVariable, kRadioExpression, kRadioCode};
    const char* texts[5] = {"&True", "&False", "&Variable", "&Expression", "C&ode"};
    for (int i = 0; i < 5; ++i) {
        // Only the first radio starts a group; the other four join it, which makes them exclude
        // one another.
        m_radios[i] = new wxRadioButton(inBox, ids[i], texts[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        grid->Add(m_radios[i], wxGBPosition(i, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnRadio(i + 1); });
    }
    m_variable = new wxTextCtrl(inBox, kVariableEdit, "", wxDefaultPosition, wxSize(FromDIP(220), -1), wxTE_PROCESS_ENTER);
    m_variable->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOk(); });
    grid->Add(m_variable, wxGBPosition(2, 1), wxDefaultSpan, wxEXPAND);
    m_browse = new wxButton(inBox, kBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    grid->Add(m_browse, wxGBPosition(2, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    m_expression = new CAutoCompleteEdit(inBox, kExpressionEdit, "", nullptr, wxSize(FromDIP(220), -1));
    grid->Add(m_expression, wxGBPosition(3, 1), wxGBSpan(1, 2), wxEXPAND);
    m_codeList = new wxChoice(inBox, kCodeList);
    grid->Add(m_codeList, wxGBPosition(4, 1), wxGBSpan(1, 2), wxEXPAND);
    grid->AddGrowableCol(1);
    box->Add(grid, 1, wxEXPAND | wxALL, gap);
    m_visible = new wxCheckBox(this, kVisible, "V&isible");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    top->Add(m_visible, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_codeList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnList(); });
}

CDlgSFCBlockProp::~CDlgSFCBlockProp()
{
    // The list must come from new and belong to this dialog alone. It lives as long as the dialog
    // because each browser opened by OnBrowse is given the same pointer; null is fine when the
    // caller set none.
    delete m_localVars;
}

bool CDlgSFCBlockProp::InitControls()
{
    Translate();
    if (!m_code)
        m_code = sfcdlg::CTransitionProps::EditedCondition(m_transition);
    // m_code is settled first because the model is built on one particular condition, which stays
    // the edited one until the dialog closes.
    m_model = std::make_unique<sfcdlg::CTransitionProps>(m_transition, m_code, m_doc);
    if (!m_model->Load(ProjectIsXml(m_doc)))
        return false;
    FillChoice(m_codeList, m_model->codes, m_model->codes.selection);
    m_variable->ChangeValue(wxString(m_model->variable));
    m_expression->ChangeValue(wxString(m_model->expression));
    // The completion field was created before the document was known, so its kinds, its context
    // and the project are supplied now.
    m_expression->allowedKinds = kCompletionKinds;
    m_expression->contextObject = m_doc->GetPou();
    m_expression->SetPrjManager(m_doc->GetPrjManager());
    // Comes after FillChoice because ShowModel selects a line, which must already be in the list.
    ShowModel();
    return true;
}

// Carries the model's state to the controls: which are enabled, the checked radio, the visible box
// and the chosen code. The two text fields are only enabled or disabled, so their text stays as
// typed.
void CDlgSFCBlockProp::ShowModel()
{
    const sfcdlg::TransitionControls& on = m_model->enabled;
    const bool radios[5] = {on.trueRadio, on.falseRadio, on.variableRadio, on.expressionRadio, on.codeRadio};
    for (int i = 0; i < 5; ++i)
        m_radios[i]->Enable(radios[i]);
    // The checked kind counts from 1 and the array from 0: kind 4 checks m_radios[3], the
    // expression. The value must therefore lie in 1 to 5. SetValue sends no radio event, so this
    // does not re-enter OnRadio.
    m_radios[m_model->checked - 1]->SetValue(true);
    m_variable->Enable(on.variableEdit);
    m_browse->Enable(on.browse);
    m_expression->Enable(on.expressionEdit);
    m_codeList->Enable(on.list);
    m_visible->Enable(on.visible);
    m_visible->SetValue(m_model->visible);
    // With -1 the list keeps the line it shows, which after InitControls is the first one.
    if (m_model->codes.selection >= 0)
        m_codeList->SetSelection(m_model->codes.selection);
}

// The reverse of ShowModel, apart from the radios: the chosen kind reaches the model through
// ChooseKind in OnRadio. The list yields -1 when no line is selected.
void CDlgSFCBlockProp::ReadControls()
{
    m_model->variable = m_variable->GetValue().ToStdWstring();
    m_model->expression = m_expression->GetValue().ToStdWstring();
    m_model->visible = m_visible->GetValue();
    m_model->codes.selection = m_codeList->GetSelection();
}

void CDlgSFCBlockProp::OnRadio(int kind)
{
    if (!m_model)
        return;
    // Must precede ShowModel, which sets the visible box from the model; without this read a tick
    // made since the last read would be undone by switching the kind.
    ReadControls();
    m_model->ChooseKind(kind);
    ShowModel();
    // Focus moves only after ShowModel, since a field that is still disabled cannot take it.
    if (kind == 3)
        m_variable->SetFocus();
    else if (kind == 4)
        m_expression->SetFocus();
}

void CDlgSFCBlockProp::OnList()
{
    if (!m_model)
        return;
    // This also stores the newly picked line in codes.selection, the value passed on to
    // ChooseCode.
    ReadControls();
    m_model->ChooseCode(m_model->codes.selection);
    ShowModel();
}

void CDlgSFCBlockProp::OnBrowse()
{
    CPrjManager* manager = m_doc ? m_doc->GetPrjManager() : nullptr;
    if (!m_model || !manager)
        return;
    CDlgObjBrowser browser(this, manager, BROWSE_PICK, kBrowseVariables, kBrowseVariables);
    browser.LocalVariables = m_localVars;
    // Anything but a confirmed variable is ignored without a message and leaves the dialog as it
    // was.
    if (browser.DoModal() != wxID_OK || !browser.SelectedObject || browser.SelectedObject->GetObjType() != PLCOBJ_VAR)
        return;
    // The name is copied into the field while the browser still exists. As ChangeValue sends no
    // event, the model learns of it through ReadControls below.
    m_variable->ChangeValue(wxString(browser.SelectedObject->GetName()));
    ReadControls();
    ShowModel();
}

void CDlgSFCBlockProp::OnOk()
{
    if (!m_model)
        return;
    ReadControls();
    Finish(m_model->Apply());
}

// --- jump ---

CDlgSFCJmpProp::CDlgSFCJmpProp(wxWindow* parent) : CSFCDialogBase(parent, 914, "SFC Jump properties", "sfcJumpProp")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "&Target step"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    m_list = new wxListBox(this, kJumpList, wxDefaultPosition, wxSize(FromDIP(240), FromDIP(200)), 0, nullptr,
                           wxLB_SINGLE);
    top->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    // A double click chooses the step.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(this);
        // The event is queued, not handled at once, so the list's double click handler has
        // returned before OnOk may end the dialog. It takes the same route as the OK button.
        wxPostEvent(this, ok);
    });
}

bool CDlgSFCJmpProp::InitControls()
{
    Translate();
    m_model = std::make_unique<sfcdlg::CJumpProps>(m_jump, m_doc);
    if (!m_model->Load())
        return false;
    m_list->Clear();
    for (const std::wstring& step : m_model->steps)
        m_list->Append(wxString(step));
    // A negative selection leaves the list with no line marked; otherwise the current target is
    // scrolled into view.
    if (m_model->selection >= 0) {
        m_list->SetSelection(m_model->selection);
        m_list->EnsureVisible(m_model->selection);
    }
    m_list->SetFocus();
    return true;
}

void CDlgSFCJmpProp::OnOk()
{
    if (!m_model)
        return;
    m_model->selection = m_list->GetSelection();
    // This model answers with a bool, so failure is translated into the program error code that
    // Finish expects. The selection may be -1 here when no line is marked, and Apply has to judge
    // that.
    Finish(m_model->Apply() ? 0 : sfcdlg::kProgramError);
}

// --- shared action's step ---

CSFCDlgMulAssoc::CSFCDlgMulAssoc(wxWindow* parent) : CSFCDialogBase(parent, 920, "Associations code", "sfcMulAssoc")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "&Step"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    m_list = new wxListBox(this, kAssocList, wxDefaultPosition, wxSize(FromDIP(240), FromDIP(160)), 0, nullptr,
                           wxLB_SINGLE);
    top->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(this);
        // Queued for the same reason as in the jump dialog: the list finishes its double click
        // before the dialog can close.
        wxPostEvent(this, ok);
    });
}

bool CSFCDlgMulAssoc::InitControls()
{
    if (!m_steps)
        return false;
    Translate();
    // Clears the result of an earlier run, so a name left in m_chosen after OK comes from this
    // one.
    m_chosen.clear();
    m_list->Clear();
    for (const std::wstring& step : *m_steps)
        if (!step.empty())
            m_list->Append(wxString(step));
    m_list->SetFocus();
    return true;
}

void CSFCDlgMulAssoc::OnOk()
{
    // The name is read from the list itself because its line number is no index into m_steps. OK
    // without a marked line still returns wxID_OK, so the caller has to check m_chosen for empty.
    const int selection = m_list->GetSelection();
    if (selection != wxNOT_FOUND)
        m_chosen = m_list->GetString(unsigned(selection)).ToStdWstring();
    Finish(0);
}

// --- code type ---

CDlgSFCSource::CDlgSFCSource(wxWindow* parent) : CSFCDialogBase(parent, 907, "SFC code type", "sfcCodeType")
{
    auto* languages = new wxStaticBoxSizer(wxHORIZONTAL, this, " Languages ");
    wxWindow* inBox = languages->GetStaticBox();
    struct Entry {
        int language;
        int id;
        const char* text;
    };
    // The first number is the language code and also the index in m_radios, so the codes must stay
    // within 0 to 4.
    const Entry entries[] = {{0, kRadioIL, "IL"}, {1, kRadioFBD, "FBD"}, {2, kRadioLD, "LD"}, {3, kRadioST, "ST"},
                             {4, kRadioSFC, "SFC"}};
    bool first = true;
    for (const Entry& e : entries) {
        auto* radio = new wxRadioButton(inBox, e.id, e.text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        first = false;
        m_radios[e.language] = radio;
        languages->Add(radio, 1, wxALL, FromDIP(6));
        // Copied so that the handler captures a plain value; the entries are local to the
        // constructor and gone when a radio is clicked.
        const int language = e.language;
        radio->Bind(wxEVT_RADIOBUTTON, [this, language](wxCommandEvent&) {
            if (m_model)
                m_model->Choose(language);
        });
    }
    auto* nameBox = new wxStaticBoxSizer(wxVERTICAL, this, " Name ");
    m_name = new wxTextCtrl(nameBox->GetStaticBox(), kCodeName, "", wxDefaultPosition, wxSize(FromDIP(300), -1),
                            wxTE_PROCESS_ENTER);
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOk(); });
    nameBox->Add(m_name, 0, wxEXPAND | wxALL, FromDIP(6));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(languages, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    top->Add(nameBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    // Cancel is bound here, unlike in the other dialogs, because giving up must also be recorded
    // on the code object.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
}

// Codes outside 0 to 4 give null, so the result needs a check. The transition dialog's Radio
// counts from 1 and has no such range test.
wxRadioButton* CDlgSFCSource::Radio(int language) const
{
    return language >= 0 && language < 5 ? m_radios[language] : nullptr;
}

bool CDlgSFCSource::InitControls()
{
    Translate();
    m_model = std::make_unique<sfcdlg::CCodeType>(m_code, m_doc);
    // Both flags are handed over before Load runs, so that the model has them when it picks the
    // language to check.
    m_model->sfcAllowed = m_sfcAllowed;
    m_model->ldMeansLd2 = m_ldMeansLd2;
    m_model->Load(qe::Profile::Application());
    m_radios[4]->Enable(m_sfcAllowed);
    // Here checked is the language code itself, counted from 0: 3 checks ST. The name field is not
    // filled and starts empty.
    m_radios[m_model->checked]->SetValue(true);
    m_name->SetFocus();
    return true;
}

void CDlgSFCSource::OnOk()
{
    if (!m_model)
        return;
    // Only the name is read, as each radio click has already told the model the language through
    // Choose.
    m_model->name = m_name->GetValue().ToStdWstring();
    const int answer = m_model->Apply(qe::Profile::Application());
    Finish(answer);
    // Tests this call's own answer, so only a refusal with a message brings the focus back. The
    // whole name is selected, and typing replaces it.
    if (answer > 0 && IsModal()) {
        m_name->SetFocus();
        m_name->SelectAll();
    }
}

void CDlgSFCSource::OnCancel()
{
    // Before InitControls has run there is no model to cancel, so the code object is marked as
    // having no language directly.
    if (m_model)
        m_model->Cancel();
    else if (m_code)
        m_code->SetLanguage(sfcdlg::kLanguageNone);
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        SetReturnCode(wxID_CANCEL);
}

// --- what the SFC view opens ---

bool EditSfcObjectProperties(wxWindow* parent, CSFCGraphBlock* object, CSFCDocIntf* doc)
{
    // Each cast yields null for another type and for a null object, so such calls fall through to
    // the final false. The caller cannot tell that from a cancelled dialog.
    if (auto* step = dynamic_cast<CSFCGraphAction*>(object)) {
        CDlgSFCActionProp dialog(parent);
        dialog.m_step = step;
        dialog.m_doc = doc;
        return dialog.DoModal() == wxID_OK;
    }
    if (auto* transition = dynamic_cast<CSFCGraphTransition*>(object)) {
        CDlgSFCBlockProp dialog(parent);
        dialog.m_transition = transition;
        dialog.m_doc = doc;
        // Ownership of the new list passes to the dialog, whose destructor frees it on leaving
        // this block, whatever the answer.
        dialog.m_localVars = doc ? doc->MakeLocalVarList() : nullptr;
        return dialog.DoModal() == wxID_OK;
    }
    if (auto* jump = dynamic_cast<CSFCGraphJump*>(object)) {
        CDlgSFCJmpProp dialog(parent);
        dialog.m_jump = jump;
        dialog.m_doc = doc;
        return dialog.DoModal() == wxID_OK;
    }
    return false;
}

// Returns the dialog's wxID_OK or wxID_CANCEL, not a bool: both are non-zero, so the result must
// be compared.
int AskSfcCodeType(wxWindow* parent, CPlcProgram* code, CSFCDocIntf* doc, bool transition)
{
    CDlgSFCSource dialog(parent);
    dialog.m_code = code;
    dialog.m_doc = doc;
    dialog.m_sfcAllowed = !transition;
    dialog.m_ldMeansLd2 = CSFCDialogBase::ProjectUsesLD2(doc);
    return dialog.DoModal();
}
