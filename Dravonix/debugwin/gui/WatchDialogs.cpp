/*
 * Builds the watch pane's four modal dialogs and turns what the user enters into values for the
 * caller. The constructors lay out the controls, hand the finished dialog to the global dictionary
 * for translation and choose where the keyboard starts. On OK the format and index dialogs pass
 * the input to the watchdlg rules and stay open with an error box until it is accepted; the
 * instance dialog stays open while no row is selected. The caller reads the result once the modal
 * loop has ended, through a getter or through the return of Choose() and Ask().
 */
#include "Dravonix/debugwin/gui/WatchDialogs.h"

#include <cwctype>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeTranslator/PlcObject.h"

using watchdlg::FormatButton;

namespace {
constexpr int kDecimalsId = 576;
constexpr int kCaptionId = 572;
constexpr int kListId = 450;
constexpr int kIndexTextId = 1034;
constexpr int kIndexEditId = 791;
constexpr int kExpressionId = 1033;
constexpr int kSymbolId = 941;
constexpr int kLocationId = 807;

// Without a global dictionary the dialog keeps the English texts it was built with.
void Translate(wxWindow* dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}

// OK and Cancel in the desktop's order.
wxSizer* Buttons(wxDialog* dialog)
{
    return dialog->CreateSeparatedButtonSizer(wxOK | wxCANCEL);
}

// Names are folded to upper case when the PLC objects are not case sensitive, so Motor1 and MOTOR1
// come out the same; otherwise the text is returned as typed.
std::wstring UpperIfInsensitive(std::wstring text)
{
    if (!CPlcObject::GetCaseSensitivity())
        for (wchar_t& c : text)
            c = wchar_t(std::towupper(c));
    return text;
}

std::wstring Trimmed(const wxString& text)
{
    wxString copy = text;
    copy.Trim(true).Trim(false);
    return copy.ToStdWstring();
}
} // namespace

// ---- value format

CDlgWatchFormat::CDlgWatchFormat(wxWindow* parent, int itemIndex, const std::wstring& format, int type)
    : wxDialog(parent, wxID_ANY, "Value format", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "valueFormat"),
      m_itemIndex(itemIndex), m_state(watchdlg::OpenFormat(type, format))
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Format");
    const std::pair<FormatButton, const char*> rows[] = {
        {FormatButton::Signed, "&Signed"},      {FormatButton::Unsigned, "&Unsigned"},
        {FormatButton::Float, "&Float"},        {FormatButton::Hexadecimal, "&Hexadecimal"},
        {FormatButton::Binary, "&Binary"},      {FormatButton::Octal, "Oc&tal"}, // O is OK's
        {FormatButton::Ascii, "&ASCII string"}, {FormatButton::Utf8, "UTF-&8 string"},
    };
    bool first = true;
    for (const auto& [button, label] : rows) {
        auto* radio = new wxRadioButton(box->GetStaticBox(), int(button), label, wxDefaultPosition, wxDefaultSize,
                                        first ? wxRB_GROUP : 0);
        first = false;
        radio->Enable(watchdlg::IsButtonEnabled(type, button));
        radio->Bind(wxEVT_RADIOBUTTON, [this, button = button](wxCommandEvent&) {
            // The typed decimals go into the state before the click is applied: ShowState() writes
            // the state's text back into the box and would otherwise replace what the user just
            // typed with the older value.
            m_state.decimals = m_decimals->GetValue().ToStdWstring();
            watchdlg::ClickFormat(m_state, button);
            ShowState(m_state);
        });
        m_buttons.emplace_back(button, radio);
        if (button == FormatButton::Float) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(radio, 0, wxALIGN_CENTER_VERTICAL);
            row->AddSpacer(12);
            row->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "&Number of decimals"), 0,
                     wxALIGN_CENTER_VERTICAL);
            // Created in the Float row alone. ShowState() and OnOk() use m_decimals without a null
            // test, so that row has to stay in the table.
            m_decimals = new wxTextCtrl(box->GetStaticBox(), kDecimalsId, "", wxDefaultPosition, wxSize(60, -1));
            row->Add(m_decimals, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
            box->Add(row, 0, wxALL, 4);
        } else {
            box->Add(radio, 0, wxALL, 4);
        }
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 10);
    sizer->Add(Buttons(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // The event is not skipped, so wxDialog's own OK handling does not run and OK closes the
    // dialog only through OnOk().
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    ShowState(m_state);
    Translate(this);
    // The keyboard starts on the chosen format (the button row put it on OK), else on the first one offered.
    wxRadioButton* start = Button(m_state.checked);
    // The checked format may have no button, or one disabled for this type. If no button is
    // enabled, the focus is left where it is.
    if (!start || !start->IsThisEnabled()) {
        start = nullptr;
        for (const auto& [id, radio] : m_buttons)
            if (radio->IsThisEnabled()) {
                start = radio;
                break;
            }
    }
    if (start)
        start->SetFocus();
    CentreOnParent();
}

wxRadioButton* CDlgWatchFormat::Button(FormatButton button) const
{
    for (const auto& [id, radio] : m_buttons)
        if (id == button)
            return radio;
    return nullptr;
}

void CDlgWatchFormat::ShowState(const watchdlg::FormatState& state)
{
    for (const auto& [id, radio] : m_buttons)
        radio->SetValue(id == state.checked);
    m_decimals->ChangeValue(state.decimals);
    m_decimals->Enable(state.decimalsEnabled);
}

// A refused entry keeps the dialog open with the decimals selected, ready to be typed over;
// GetFormat() is meant to be read after an accepted one.
void CDlgWatchFormat::OnOk()
{
    m_state.decimals = m_decimals->GetValue().ToStdWstring();
    std::wstring message;
    if (!watchdlg::AcceptFormat(m_state, message)) {
        wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
        m_decimals->SetFocus();
        m_decimals->SelectAll();
        return;
    }
    EndModal(wxID_OK);
}

// ---- instance choice

CSelWatchDlg::CSelWatchDlg(wxWindow* parent, const std::vector<std::wstring>& candidates,
                           const std::wstring& expression)
    : wxDialog(parent, wxID_ANY, "Select variable instance", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "selectInstance"),
      m_candidates(candidates)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kCaptionId, wxString::Format("Instances of : %s", expression)), 0,
               wxALL, 10);
    m_list = new wxListBox(this, kListId, wxDefaultPosition, wxSize(320, 200), 0, nullptr, wxLB_SINGLE | wxLB_SORT);
    // The list box sorts its rows, so a row number is not a candidate number. Append() returns the
    // row's sorted position, and the candidate's index is stored there as client data: with
    // candidates B, A the row A stands at 0 but holds 1.
    for (size_t i = 0; i < candidates.size(); ++i)
        m_list->SetClientData(m_list->Append(wxString(candidates[i])), reinterpret_cast<void*>(i));
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Take(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Take(); }, wxID_OK);
    Translate(this);
    m_resize.Init(this, 161);
    m_resize.ReadWriteToINI(true);
    // This is the first row as sorted, not necessarily the first candidate. An empty list has no
    // row 0 to select.
    if (!candidates.empty())
        m_list->SetSelection(0);
    m_list->SetFocus();
    CentreOnParent();
}

// Shared by OK and a double click. Without a selection the dialog stays open, so with an empty
// candidate list Cancel is the way out.
void CSelWatchDlg::Take()
{
    const int selection = m_list->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    m_chosen = int(reinterpret_cast<std::uintptr_t>(m_list->GetClientData(unsigned(selection))));
    EndModal(wxID_OK);
}

int CSelWatchDlg::Choose()
{
    m_chosen = -1;
    const int result = ShowModal();
    // Comes before the result is looked at, so the dialog's layout is stored after Cancel too.
    m_resize.ReadWriteToINI(false);
    return result == wxID_OK ? m_chosen : -1;
}

// ---- indexes

CSelIndexDlg::CSelIndexDlg(wxWindow* parent, const std::vector<std::wstring>& names, const std::wstring& expression)
    : wxDialog(parent, wxID_ANY, "Select array index(es)", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "selectIndexes"),
      m_count(names.size())
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kExpressionId, wxString(expression)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(new wxStaticText(this, kIndexTextId, wxString(watchdlg::IndexPromptText(names))), 0, wxALL, 10);
    // wxTE_PROCESS_ENTER makes Enter arrive as wxEVT_TEXT_ENTER instead of pressing the default
    // button, which is why the same check is bound to both events below.
    m_edit = new wxTextCtrl(this, kIndexEditId, "", wxDefaultPosition, wxSize(280, -1), wxTE_PROCESS_ENTER);
    sizer->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    auto ok = [this](wxCommandEvent&) {
        if (Validate())
            EndModal(wxID_OK);
    };
    Bind(wxEVT_BUTTON, ok, wxID_OK);
    m_edit->Bind(wxEVT_TEXT_ENTER, ok);
    Translate(this);
    m_edit->SetFocus();
    CentreOnParent();
}

// The parser gets the number of unresolved indexes along with the text and fills m_values, which
// Ask() copies to the caller after OK. After Cancel the caller's vector is left as it was.
bool CSelIndexDlg::Validate()
{
    if (watchdlg::ParseIndexValues(m_edit->GetValue().ToStdWstring(), m_count, m_values))
        return true;
    m_lastError = watchdlg::IndexErrorText(m_count);
    wxMessageBox(m_lastError, GetTitle(), wxOK | wxICON_ERROR, this);
    m_edit->SetFocus();
    return false;
}

int CSelIndexDlg::Ask(std::vector<std::wstring>& values)
{
    if (ShowModal() != wxID_OK)
        return -1;
    values = m_values;
    return 1;
}

// ---- add item

CAddWatchDlg::CAddWatchDlg(wxWindow* parent, CPrjManager* manager, const std::wstring& location)
    : wxDialog(parent, wxID_ANY, "Add item to watch window", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "addWatch"),
      m_manager(manager)
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Symbol"), 0, wxALIGN_CENTER_VERTICAL);
    m_symbol = new wxTextCtrl(this, kSymbolId, "", wxDefaultPosition, wxSize(280, -1));
    grid->Add(m_symbol, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Location"), 0, wxALIGN_CENTER_VERTICAL);
    m_location = new wxTextCtrl(this, kLocationId, wxString(location), wxDefaultPosition, wxSize(280, -1));
    // The hint is shown while the box is empty and is not part of its value: Location() then
    // returns an empty string, not the word global.
    m_location->SetHint("global");
    grid->Add(m_location, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    sizer->Add(Buttons(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(this);
    m_symbol->SetFocus();
    CentreOnParent();
}

// Reads the text box at the time of the call, so the dialog must still exist. With blanks around
// it, motor1 becomes MOTOR1 if names are not case sensitive, else motor1.
std::wstring CAddWatchDlg::Symbol() const
{
    return UpperIfInsensitive(Trimmed(m_symbol->GetValue()));
}

std::wstring CAddWatchDlg::Location() const
{
    return UpperIfInsensitive(Trimmed(m_location->GetValue()));
}
