/*
 * Dialogs that collect a name and a few settings and pass them to the newobj functions, which
 * create or rename the object and report a message number on refusal. CDlgNewPou builds its own
 * layout and CDlgNewMethod reuses it; the smaller dialogs derive from CDlgNewObjectBase, create
 * their controls and then call Finish to lay them out. In both families OK runs Confirm: a refusal
 * keeps the dialog open with the number in m_lastMessage, a success stores the object in m_created
 * and ends the modal loop. A static hook per family can stand in for ShowModal, and then no
 * message box appears either.
 */
#include "Dravonix/tree/gui/NewObjectDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/panel.h>

#include "Dravonix/tree/core/NewObjects.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"
#include "QeBase/gui/ResizeDialogHelper.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcProgram.h"

std::function<int(CDlgNewPou&)> CDlgNewPou::s_modalHook;

namespace {
wxString Caption(int kind)
{
    switch (kind) {
    case PLCOBJ_FUNCTION: return newobj::Text(newobj::str::kNewFunction);
    case PLCOBJ_FUNCTIONBLOCK: return "New Function Block";
    case PLCOBJ_METHOD: return newobj::Text(newobj::str::kNewMethod);
    default: return newobj::Text(newobj::str::kNewProgram);
    }
}
} // namespace

// The kind decides which rows exist: a task for programs, Extends and Implements for function
// blocks when the workspace is object oriented. Confirm tests the pointers of these optional
// controls and passes an empty string for a missing one.
CDlgNewPou::CDlgNewPou(wxWindow* parent, CPrjManager& manager, int kind, bool embeddedAllowed,
                       CPlcFunctionBlock* owner)
    : wxDialog(parent, kind == PLCOBJ_FUNCTIONBLOCK ? 1419 : kind == PLCOBJ_METHOD ? 1432 : 1337, Caption(kind),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "newPou"),
      m_manager(manager), m_kind(kind), m_owner(owner)
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "&Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_name = new wxTextCtrl(this, 454, "", wxDefaultPosition, wxSize(FromDIP(260), -1));
    nameRow->Add(m_name, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, FromDIP(12));

    auto* languages = new wxStaticBoxSizer(wxHORIZONTAL, this, "Language");
    // The stored language is only a wish: InitialLanguage weighs it against the kind and
    // embeddedAllowed before a button is preselected.
    const int initial = newobj::InitialLanguage(
        int(qe::Profile::Application().GetInt(L"Settings", L"LastLanguage", 0)), kind, embeddedAllowed);
    bool first = true;
    for (int index : newobj::ShownLanguages(kind, embeddedAllowed)) {
        const newobj::Language& language = newobj::Languages()[std::size_t(index)];
        // Only the first button carries wxRB_GROUP, which makes all that follow it one exclusive
        // group.
        auto* radio = new wxRadioButton(languages->GetStaticBox(), language.radioId, language.text, wxDefaultPosition,
                                        wxDefaultSize, first ? wxRB_GROUP : 0);
        first = false;
        radio->SetValue(index == initial);
        languages->Add(radio, 1, wxALL, FromDIP(4));
        // The index into Languages() is kept with its button because the shown list may have gaps.
        // If indexes 0 and 3 were shown, the second button would have to yield 3, not 1.
        m_languages.emplace_back(index, radio);
    }
    top->Add(languages, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(12));

    if (kind == PLCOBJ_PROGRAM) {
        auto* taskRow = new wxStaticBoxSizer(wxHORIZONTAL, this, "Task");
        m_task = new wxChoice(taskRow->GetStaticBox(), 601);
        for (const std::wstring& task : newobj::TaskChoices(manager))
            m_task->Append(task);
        m_task->SetSelection(0);
        taskRow->Add(m_task, 1, wxALL, FromDIP(4));
        top->Add(taskRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    }
    if (kind == PLCOBJ_FUNCTIONBLOCK && manager.GetWorkspace().GetUseObjectOriented()) {
        // Builds one row of edit field and browse button, and stores the field in the member
        // passed as edit. The lambda may capture locals by reference because it runs only inside
        // this constructor.
        auto browseRow = [&](const char* label, int editId, int buttonId, unsigned browseKind, wxTextCtrl*& edit) {
            auto* row = new wxStaticBoxSizer(wxHORIZONTAL, this, label);
            edit = new wxTextCtrl(row->GetStaticBox(), editId);
            row->Add(edit, 1, wxALL, FromDIP(4));
            auto* browse = new wxButton(row->GetStaticBox(), buttonId, "Browse...");
            row->Add(browse, 0, wxALL, FromDIP(4));
            top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
            // This handler outlives the constructor, so it copies browseKind and editId and
            // reaches the fields through this instead of through the reference edit.
            browse->Bind(wxEVT_BUTTON, [this, browseKind, editId](wxCommandEvent&) {
                CDlgObjBrowser browser(this, &m_manager, BROWSE_PICK, browseKind, browseKind);
                if (browser.DoModal() != wxID_OK || !browser.SelectedObject)
                    return;
                const std::wstring name = browser.SelectedObject->GetName();
                // A picked base block replaces the Extends text, while a picked interface is
                // merged into the existing Implements text by AddImplemented.
                if (editId == 1304)
                    m_extends->ChangeValue(name);
                else
                    m_implements->ChangeValue(newobj::AddImplemented(m_implements->GetValue().ToStdWstring(), name));
            });
        };
        browseRow("Extends", 1304, 1420, BROWSE_FUNCTION_BLOCKS, m_extends);
        browseRow("Implements", 1305, 1421, BROWSE_INTERFACES, m_implements);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(top);
    // The handler does not skip the event, so the default OK handling of wxDialog does not close
    // the window; only a successful Confirm does.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    m_name->SetFocus();
}

// Returns an index into Languages(), or 0 if no button is set.
int CDlgNewPou::ChosenLanguage() const
{
    for (const auto& [index, radio] : m_languages)
        if (radio->GetValue())
            return index;
    return 0;
}

void CDlgNewPou::Confirm()
{
    qe::Profile& profile = qe::Profile::Application();
    newobj::Outcome outcome;
    if (m_kind == PLCOBJ_FUNCTIONBLOCK)
        outcome = newobj::CreateBlock(m_manager, profile,
                                      {m_name->GetValue().ToStdWstring(), ChosenLanguage(),
                                       m_extends ? m_extends->GetValue().ToStdWstring() : std::wstring(),
                                       m_implements ? m_implements->GetValue().ToStdWstring() : std::wstring()});
    else
        outcome = newobj::CreatePou(m_manager, profile,
                                    {m_name->GetValue().ToStdWstring(), m_kind, ChosenLanguage(),
                                     m_task ? m_task->GetStringSelection().ToStdWstring() : std::wstring()},
                                    m_owner);
    // Stored on success too, so a 0 clears the number of an earlier refused attempt.
    m_lastMessage = outcome.message;
    if (outcome.message) {
        if (!s_modalHook)
            wxMessageBox(newobj::Text(outcome.message), GetTitle(), wxOK | wxICON_ERROR, this);
        m_name->SetFocus();
        return;
    }
    m_created = outcome.object;
    // Under the hook the dialog was never shown modally, and EndModal is valid only in a modal
    // loop.
    if (IsModal())
        EndModal(wxID_OK);
}

int CDlgNewPou::DoModal()
{
    CentreOnParent();
    // The hook receives the dialog itself and its return value becomes the result of DoModal.
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}

CDlgNewMethod::CDlgNewMethod(wxWindow* parent, const wxString& caption, const wxString& proposedName,
                             CPlcFunctionBlock* owner, CPrjManager& manager)
    : CDlgNewPou(parent, manager, PLCOBJ_METHOD, false, owner)
{
    // Replaces the caption the base class chose for methods. The proposed name is selected so that
    // typing overwrites it.
    SetTitle(caption);
    NameBox()->ChangeValue(proposedName);
    NameBox()->SelectAll();
}

// ---- the small naming dialogs

std::function<int(CDlgNewObjectBase&)> CDlgNewObjectBase::s_modalHook;

// Creates no controls: a derived constructor must set m_name and its other fields first and call
// Finish after that.
CDlgNewObjectBase::CDlgNewObjectBase(wxWindow* parent, int id, const wxString& title, const wxString& name,
                                     bool resizable)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (resizable ? wxRESIZE_BORDER : 0), name),
      m_templateId(id), m_resizable(resizable)
{
}

// Lays out the label and control pairs in two columns, adds the buttons and connects OK. The row
// with index growRow takes the spare height and has its label at the top. CDlgNewIntf passes 1,
// for example: row 0 (name) stays one line high with a centred label, row 1 (description) grows.
void CDlgNewObjectBase::Finish(const std::vector<std::pair<wxString, wxWindow*>>& rows, int growRow)
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [label, control] = rows[i];
        if (label.empty()) {
            // Fills the label cell; without it the control would slide into the first column and
            // shift all later rows.
            grid->AddSpacer(0);
        } else {
            grid->Add(new wxStaticText(this, wxID_ANY, label), 0,
                      (int(i) == growRow ? wxALIGN_TOP | wxTOP : wxALIGN_CENTER_VERTICAL), FromDIP(4));
        }
        grid->Add(control, 1, wxEXPAND);
        if (int(i) == growRow)
            grid->AddGrowableRow(i, 1);
    }
    top->Add(grid, 1, wxEXPAND | wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    // The fitted size becomes the minimum before the stored size is read below. In the reverse
    // order a large stored size would become the minimum.
    SetMinSize(GetSize());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    if (m_resizable) {
        // The size the user gave it is kept in the profile.
        m_resize = std::make_unique<CGFResizeDialogHelper>();
        m_resize->Init(this, m_templateId);
        m_resize->ReadWriteToINI(true);
    }
    if (m_name)
        m_name->SetFocus();
}

CDlgNewObjectBase::~CDlgNewObjectBase() = default;

// Writes the size before closing. Cancel of a modal dialog also comes through here, so the size is
// kept whatever the answer was.
void CDlgNewObjectBase::EndModal(int code)
{
    if (m_resize)
        m_resize->ReadWriteToINI(false);
    wxDialog::EndModal(code);
}

int CDlgNewObjectBase::DoModal()
{
    CentreOnParent();
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}

// True means the input was rejected and the caller must leave the dialog open; 0 is the number for
// success.
bool CDlgNewObjectBase::Refused(unsigned message)
{
    m_lastMessage = message;
    if (!message)
        return false;
    if (!s_modalHook)
        wxMessageBox(newobj::Text(message), GetTitle(), wxOK | wxICON_ERROR, this);
    if (m_name)
        m_name->SetFocus();
    return true;
}

// Stores the result first, so it is in place when DoModal returns. Without a modal loop, as under
// the hook, only the object is recorded.
void CDlgNewObjectBase::Done(CPlcObject* object)
{
    m_created = object;
    if (IsModal())
        EndModal(wxID_OK);
}

CDlgNewIntf::CDlgNewIntf(wxWindow* parent, CPrjManager& manager)
    : CDlgNewObjectBase(parent, 1422, "New Interface", "newInterface", true), m_manager(manager)
{
    m_name = new wxTextCtrl(this, 1309, "", wxDefaultPosition, wxSize(FromDIP(280), -1));
    m_description = new wxTextCtrl(this, 1308, "", wxDefaultPosition, wxSize(-1, FromDIP(90)), wxTE_MULTILINE);
    // The controls must exist before this call, since Finish puts them in the grid and focuses
    // m_name.
    Finish({{"&Name", m_name}, {"&Description", m_description}}, 1);
}

void CDlgNewIntf::Confirm()
{
    newobj::Outcome outcome = newobj::CreateInterface(m_manager, m_name->GetValue().ToStdWstring(),
                                                      m_description->GetValue().ToStdWstring());
    if (!Refused(outcome.message))
        Done(outcome.object);
}

CDlgNewMetodProt::CDlgNewMetodProt(wxWindow* parent, CPrjManager&, CPlcInterface* itf)
    : CDlgNewObjectBase(parent, 1425, "New Method Prototype", "newPrototype", true), m_interface(itf)
{
    // A null interface gives an empty label here, but m_interface is still handed to
    // CreatePrototype unchanged.
    auto* owner = new wxStaticText(this, 1428, itf ? wxString(itf->GetName()) : wxString());
    owner->SetFont(owner->GetFont().Bold());
    m_name = new wxTextCtrl(this, 1427, "", wxDefaultPosition, wxSize(FromDIP(280), -1));
    m_description = new wxTextCtrl(this, 1426, "", wxDefaultPosition, wxSize(-1, FromDIP(90)), wxTE_MULTILINE);
    Finish({{"Interface:", owner}, {"&Name", m_name}, {"&Description", m_description}}, 2);
}

void CDlgNewMetodProt::Confirm()
{
    newobj::Outcome outcome = newobj::CreatePrototype(m_interface, m_name->GetValue().ToStdWstring(),
                                                      m_description->GetValue().ToStdWstring());
    // Unlike the other dialogs this one also requires an object: with neither message nor object
    // it simply stays open.
    if (!Refused(outcome.message) && outcome.object)
        Done(outcome.object);
}

CDlgNewMacro::CDlgNewMacro(wxWindow* parent, CPrjManager& manager)
    : CDlgNewObjectBase(parent, 940, "New macro", "newMacro", false), m_manager(manager)
{
    m_name = new wxTextCtrl(this, 789, "", wxDefaultPosition, wxSize(FromDIP(240), -1));
    auto* languages = new wxBoxSizer(wxHORIZONTAL);
    // The panel bundles both radio buttons into one control, because a row of Finish holds exactly
    // one window.
    auto* panel = new wxPanel(this);
    m_il = new wxRadioButton(panel, 720, "&IL", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_st = new wxRadioButton(panel, 727, "&ST");
    m_il->SetValue(true);
    languages->Add(m_il, 0, wxRIGHT, FromDIP(16));
    languages->Add(m_st);
    panel->SetSizer(languages);
    Finish({{"&Name", m_name}, {"Language", panel}});
}

int CDlgNewMacro::Language() const
{
    // IL is the answer whenever ST is not selected, which matches the preselection.
    return m_st->GetValue() ? TYSRC_ST : TYSRC_IL;
}

void CDlgNewMacro::Confirm()
{
    newobj::Outcome outcome = newobj::CreateMacro(m_manager, m_name->GetValue().ToStdWstring(), Language());
    if (!Refused(outcome.message))
        Done(outcome.object);
}

CDlgNewObjName::CDlgNewObjName(wxWindow* parent, CPlcObject* object)
    : CDlgNewObjectBase(parent, 662, "New object name", "newObjectName", false)
{
    // The object to rename is set as the result from the start, so m_created is filled even after
    // Cancel. Only the return code of DoModal tells whether the rename was accepted.
    m_created = object;
    m_name = new wxTextCtrl(this, 640, object ? wxString(object->GetName()) : wxString(), wxDefaultPosition,
                            wxSize(FromDIP(240), -1));
    Finish({{"&Name", m_name}});
    m_name->SelectAll();
}

void CDlgNewObjName::Confirm()
{
    // RenameObject returns the message number directly, so its result goes straight into Refused.
    if (!Refused(newobj::RenameObject(m_created, m_name->GetValue().ToStdWstring())))
        Done(m_created);
}
