/*
 * Builds one dialog in four layouts and turns its input into a new data type in the project. IdsOf
 * decides which fields a kind has, and the constructor, Read and the button handlers go through
 * those ids. For a type definition the buttons also collect type, dimensions and initial value in
 * m_working, because text fields alone cannot carry them. OK calls Apply, which reads the fields,
 * runs the creation function for the kind and either stores the created object or shows the
 * refusal.
 */
#include "Dravonix/decl/gui/NewTypeDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "Dravonix/decl/gui/TypeGridView.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Control ids of the four dialogs.
struct Ids {
    // An id of 0 means that the kind has no such field; Field then returns null and Read yields
    // empty text.
    int name, title, description, version, type, minimum, maximum, init, array;
};
Ids IdsOf(TypeEditorKind kind)
{
    switch (kind) {
    case TypeEditorKind::Enum:
        return {1026, 1165, 1028, 0, 0, 0, 0, 0, 0};
    case TypeEditorKind::Struct:
        return {1023, 1027, 1024, 1316, 0, 0, 0, 0, 0};
    case TypeEditorKind::Subrange:
        return {1029, 1168, 1032, 0, 1030, 1031, 542, 0, 0};
    default:
        return {1022, 551, 428, 0, 1021, 0, 0, 539, 543};
    }
}
// Unlike the field ids these do not depend on the kind, so the constructor can bind all the
// buttons unconditionally; a button that was not created simply sends no event.
constexpr int kTypeButton = 536, kInitButton = 548, kArrayButton = 546;

unsigned CaptionOf(TypeEditorKind kind)
{
    switch (kind) {
    case TypeEditorKind::Enum:
        return typestr::kNewEnum;
    case TypeEditorKind::Struct:
        return typestr::kNewStruct;
    case TypeEditorKind::Subrange:
        return typestr::kNewSubrange;
    default:
        return typestr::kNewTypedef;
    }
}
} // namespace

CDlgNewType::CDlgNewType(wxWindow* parent, CPrjManager* manager, TypeEditorKind kind)
    : wxDialog(parent, wxID_ANY, TypeString(CaptionOf(kind)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_manager(manager), m_kind(kind), m_working(std::make_unique<CPlcVar>())
{
    SetName("newTypeDialog");
    const Ids ids = IdsOf(kind);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1, 1);
    AddField(this, grid, ids.name, "&Name:");
    if (ids.type)
        AddField(this, grid, ids.type, "&Type:", 0, kTypeButton);
    if (kind == TypeEditorKind::Subrange) {
        AddField(this, grid, ids.minimum, "M&in. Value:");
        AddField(this, grid, ids.maximum, "M&ax. Value:");
    }
    if (kind == TypeEditorKind::TypeDef) {
        AddField(this, grid, ids.init, "&Init. Value:", 0, kInitButton);
        AddField(this, grid, ids.array, "&Array:", wxTE_READONLY, kArrayButton);
    }
    wxTextCtrl* title = AddField(this, grid, ids.title, "T&itle:");
    // Of the four kinds just the structure has a version id, and its field starts at 1.0.0.
    if (ids.version)
        AddField(this, grid, ids.version, "&Version:")->ChangeValue("1.0.0");
    wxTextCtrl* description = AddField(this, grid, ids.description, "&Description:", wxTE_MULTILINE);
    description->SetMinSize(wxSize(-1, 80));
    // The description was added last, so the last row takes the extra height. For an enumeration
    // the rows are name, title and description, which makes it row 2.
    grid->AddGrowableRow(grid->GetEffectiveRowsCount() - 1, 1);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Widens the fitted size to at least 420 and then makes it the minimum, so that resizing
    // cannot squeeze the fields below their layout.
    SetSize(wxSize(std::max(GetSize().x, 420), GetSize().y));
    SetMinSize(GetSize());
    // Titles belong to XML project files only.
    if (!m_manager || !NewTypeTitleEditable(*m_manager))
        title->SetEditable(false);
    // Needs the array field to exist already; it fills it with the text for "no array", as
    // m_working has no dimensions yet.
    ShowArray();
    Bind(wxEVT_BUTTON, &CDlgNewType::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDlgNewType::OnTypeButton, this, kTypeButton);
    Bind(wxEVT_BUTTON, &CDlgNewType::OnArrayButton, this, kArrayButton);
    Bind(wxEVT_BUTTON, &CDlgNewType::OnInitButton, this, kInitButton);
    Field(ids.name)->SetFocus();
}

CDlgNewType::~CDlgNewType() = default;

// Adds one row of the three-column grid: label, edit field, and a "..." button when buttonId is
// not 0.
wxTextCtrl* CDlgNewType::AddField(wxWindow* box, wxFlexGridSizer* grid, int id, const wxString& label, long style,
                                  int buttonId)
{
    grid->Add(new wxStaticText(box, wxID_ANY, label), 0, (style & wxTE_MULTILINE) ? int(wxTOP) : int(wxALIGN_CENTER_VERTICAL), 4);
    auto* edit = new wxTextCtrl(box, id, "", wxDefaultPosition, wxSize(240, -1), style);
    grid->Add(edit, 1, wxEXPAND);
    if (buttonId) {
        auto* button = new wxButton(box, buttonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // Remembered because the type and array handlers switch it on and off; it stays null for
        // the kinds without an initial value.
        if (buttonId == kInitButton)
            m_initButton = button;
        grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    } else {
        // Fills the third column, otherwise the next label would slip into this row.
        grid->AddSpacer(0);
    }
    return edit;
}

wxTextCtrl* CDlgNewType::Field(int id) const
{
    return id ? dynamic_cast<wxTextCtrl*>(FindWindow(id)) : nullptr;
}

NewTypeFields CDlgNewType::Read() const
{
    const Ids ids = IdsOf(m_kind);
    auto text = [this](int id) { return Field(id) ? Field(id)->GetValue().ToStdWstring() : std::wstring(); };
    NewTypeFields fields;
    fields.name = text(ids.name);
    fields.title = text(ids.title);
    fields.description = text(ids.description);
    // Without a version field the default of NewTypeFields is kept instead of being overwritten
    // with empty text.
    if (ids.version)
        fields.version = text(ids.version);
    fields.type = text(ids.type);
    fields.minText = text(ids.minimum);
    fields.maxText = text(ids.maximum);
    fields.initText = text(ids.init);
    return fields;
}

void CDlgNewType::Message(unsigned id, bool exclamation)
{
    const std::wstring text = TypeString(id);
    // The hook suppresses the message box only by returning true; on false the box still appears.
    if (s_messageHook && s_messageHook(text))
        return;
    wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                 wxOK | (exclamation ? wxICON_EXCLAMATION : wxICON_ERROR), this);
}

bool CDlgNewType::Apply()
{
    if (!m_manager)
        return false;
    const NewTypeFields fields = Read();
    NewTypeResult result;
    switch (m_kind) {
    case TypeEditorKind::Enum:
        result = CreateNewEnum(*m_manager, fields);
        break;
    case TypeEditorKind::Struct:
        result = CreateNewStruct(*m_manager, fields);
        break;
    case TypeEditorKind::Subrange:
        result = CreateNewSubrange(*m_manager, fields);
        break;
    default: {
        // The working variable stays the dialog's: a refusal keeps what the buttons collected.
        CPlcVar working(*m_working);
        // Creation works on the copy, so whatever it does to the variable is not carried into the
        // next attempt.
        result = CreateNewTypedef(*m_manager, fields, working);
        break;
    }
    }
    if (!result) {
        Message(result.message, result.exclamation);
        return false;
    }
    // Set after success only, so GetCreated stays null while the input is being refused.
    m_created = result.object;
    return true;
}

void CDlgNewType::OnOk(wxCommandEvent&)
{
    if (Apply())
        EndModal(wxID_OK);
}

void CDlgNewType::ShowArray()
{
    const Ids ids = IdsOf(m_kind);
    // Just the type definition has this field; for the other kinds the pointer is null and nothing
    // happens.
    if (wxTextCtrl* array = Field(ids.array)) {
        const std::wstring dims = m_working->StrDimensions();
        array->ChangeValue(dims.empty() ? LoadTranslatedString(declstr::kNo) : dims);
    }
}

void CDlgNewType::OnTypeButton(wxCommandEvent&)
{
    const Ids ids = IdsOf(m_kind);
    std::wstring chosen = Field(ids.type)->GetValue().ToStdWstring();
    // A subrange may be built on base types alone, while a type definition may also name
    // structures, enumerations, subranges, other definitions and function blocks.
    unsigned kinds = PLCOBJ_BASETYPE;
    if (m_kind == TypeEditorKind::TypeDef)
        kinds |= PLCOBJ_STRUCT | PLCOBJ_ENUM | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF | PLCOBJ_FUNCTIONBLOCK;
    // Cancelling leaves both the field and m_working as they were.
    if (!ChooseTypeName(this, m_manager, kinds, chosen))
        return;
    Field(ids.type)->ChangeValue(chosen);
    if (m_kind == TypeEditorKind::TypeDef) {
        m_working->SetType(chosen);
        // The button is disabled for an array of strings: STRING with 3 elements switches it off,
        // INT with 3 elements leaves it on. OnArrayButton applies the same rule, so the two must
        // be changed together.
        if (m_initButton)
            m_initButton->Enable(!(m_working->GetType().IsString() && m_working->GetDims().GetNumElems() > 1));
    }
}

void CDlgNewType::OnArrayButton(wxCommandEvent&)
{
    const Ids ids = IdsOf(m_kind);
    // The type may have been typed without using the button, so it is taken over before the
    // dimensions and the string test depend on it. An empty field keeps the earlier type.
    if (!Field(ids.type)->GetValue().empty())
        m_working->SetType(Field(ids.type)->GetValue().ToStdWstring());
    std::wstring text = m_working->StrDimensions();
    // A set hook replaces the entry dialog: it edits text in place and returns false to cancel.
    if (CTypeGridView::s_choiceHook) {
        if (!CTypeGridView::s_choiceHook(L"Variable Size", text))
            return;
    } else {
        wxTextEntryDialog dialog(this, "Array sizes (for example 10, or 2, 3; empty for none):", "Variable Size", text);
        if (dialog.ShowModal() != wxID_OK)
            return;
        text = dialog.GetValue().ToStdWstring();
    }
    CVarDims dims;
    // Parses into a separate object, so text that is refused leaves the dimensions of m_working
    // unchanged.
    if (!ParseDimensions(text, m_working->GetDims(), dims)) {
        Message(232, true);
        return;
    }
    m_working->SetDims(dims);
    ShowArray();
    // An array here means more than one element: "2, 3" gives 6 and counts, a single element does
    // not.
    const bool array = dims.GetNumElems() > 1;
    const bool isString = m_working->GetType().IsString();
    Field(ids.init)->ChangeValue(m_working->GetInit().GetInitString());
    // The field becomes read-only for an array of another type than string, whose values are
    // entered through the button. For an array of strings it is the reverse: the field is editable
    // and the button is off.
    Field(ids.init)->SetEditable(!(array && !isString));
    if (m_initButton)
        m_initButton->Enable(!(array && isString));
}

void CDlgNewType::OnInitButton(wxCommandEvent&)
{
    const Ids ids = IdsOf(m_kind);
    // The same limit as in OnArrayButton: with fewer than two elements there is no list to enter,
    // and the user gets a message instead.
    if (m_working->GetDims().GetNumElems() < 2) {
        Message(typestr::kNoArray, true);
        return;
    }
    std::wstring text = Field(ids.init)->GetValue().ToStdWstring();
    if (CTypeGridView::s_choiceHook) {
        if (!CTypeGridView::s_choiceHook(L"Init value", text))
            return;
    } else {
        wxTextEntryDialog dialog(this, "Initial values of the array (for example [1, 2, 3]):",
                                 TypeString(declstr::kColInit), text);
        if (dialog.ShowModal() != wxID_OK)
            return;
        text = dialog.GetValue().ToStdWstring();
    }
    // The value goes to both places: OnArrayButton refills the field from m_working, and Read
    // takes the initial value from the field.
    m_working->GetInit().SetInitString(text);
    Field(ids.init)->ChangeValue(text);
}
