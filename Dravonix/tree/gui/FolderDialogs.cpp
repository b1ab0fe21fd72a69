/*
 * Edits a copy of a folder's properties in a dialog that DoModal builds on the stack, and writes
 * the copy to the element only after an accepted OK. A click on the read-only box changes the copy
 * at once, after its password step; the other controls are read when OK is pressed and then
 * checked by CheckFolderProperties. The event handlers share the copy and the controls by
 * reference, which holds because the dialog ends with DoModal. Hooks can replace the user, the
 * password prompt and the error box, and their answers run through the same handlers.
 */
#include "Dravonix/tree/gui/FolderDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/tree/core/FolderDoc.h"
#include "QeBase/ResourceString.h"
#include "QeLexicon/DictionaryMng.h"

namespace {
// kBadVersion and kShortPassword are also compared with the result of CheckFolderProperties, so
// they must keep the values it returns.
constexpr unsigned kSetReadOnly = 146, kSetWritable = 150, kWrongPassword = 124, kBadVersion = 186,
                   kShortPassword = 188, kShortReadOnlyPassword = 40660;
const qe::ResourceStringEntry kStrings[] = {
    {kWrongPassword, L"Wrong password."},
    {kSetReadOnly, L"Set RO"},
    {kSetWritable, L"Set RW"},
    {kBadVersion, L"Wrong version format.\nMust be X.Y.Z or empty."},
    {kShortPassword, L"Password is too short.\nMust be at least 4 characters."},
    {kShortReadOnlyPassword, L"Password is too short.\nMust be at least 5 characters."},
};
// Registers the strings during static initialization, before any dialog can ask for them.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

// Looks the string up by its id and translates it through the global dictionary; without a
// dictionary or a matching entry the resource text itself is returned.
wxString Text(unsigned id)
{
    (void)kRegistered;
    std::wstring text = GetResourceString(nullptr, id);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        std::wstring translated;
        if (dictionary->Translate(text, translated))
            return translated;
    }
    return text;
}

// The read-only key is four characters: a password for setting needs one more.
constexpr std::size_t kMinReadOnlyPassword = 5;
} // namespace

// Setting the protection uses the prompt's confirm mode, clearing it uses mode 0. False means
// Cancel, and password is then left untouched by the prompt. A hook replaces the prompt
// completely.
bool CDlgFolderPropertyEdit::AskPassword(bool setting, std::wstring& password)
{
    if (m_askPassword)
        return m_askPassword(setting, password);
    CDlgPwd dialog(m_parent);
    dialog.m_caption = Text(setting ? kSetReadOnly : kSetWritable).ToStdWstring();
    dialog.m_mode = setting ? CDlgPwd::kModeConfirm : 0;
    if (dialog.DoModal() != kDlgOk)
        return false;
    password = dialog.m_password;
    return true;
}

void CDlgFolderPropertyEdit::Error(wxWindow* dialog, const wxString& text)
{
    if (m_message)
        m_message(text.ToStdWstring());
    else
        wxMessageBox(text, "Folder Properties", wxOK | wxICON_ERROR, dialog);
}

// Needs a folder node that belongs to a document; an empty node counts as Cancel and no dialog
// appears.
int CDlgFolderPropertyEdit::DoModal()
{
    if (!m_folder || !m_folder.root())
        return kDlgCancel;
    // From here on the handlers change only this copy, so Cancel has nothing to undo in the
    // element.
    folders::FolderProperties properties = folders::ReadFolderProperties(m_folder);

    wxDialog dialog(m_parent, wxID_ANY, "Folder Properties", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                    "folderProperties");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* readOnly = new wxCheckBox(&dialog, wxID_ANY, "&Read Only", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "readOnly");
    top->Add(readOnly, 0, wxALL, 10);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Library generation");
    wxWindow* boxParent = box->GetStaticBox();
    auto* enable = new wxCheckBox(boxParent, wxID_ANY, "&Enable", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "enable");
    box->Add(enable, 0, wxALL, 6);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1, 1);
    auto* version = new wxTextCtrl(boxParent, wxID_ANY, properties.version, wxDefaultPosition, wxSize(260, -1), 0,
                                   wxDefaultValidator, "version");
    auto* description = new wxTextCtrl(boxParent, wxID_ANY, properties.description, wxDefaultPosition,
                                       wxSize(260, 70), wxTE_MULTILINE, wxDefaultValidator, "description");
    auto* password = new wxTextCtrl(boxParent, wxID_ANY, properties.password, wxDefaultPosition, wxSize(260, -1),
                                    wxTE_PASSWORD, wxDefaultValidator, "password");
    grid->Add(new wxStaticText(boxParent, wxID_ANY, "&Version:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(version, 1, wxEXPAND);
    grid->Add(new wxStaticText(boxParent, wxID_ANY, "&Description:"), 0, wxALIGN_TOP | wxTOP, 4);
    grid->Add(description, 1, wxEXPAND);
    grid->Add(new wxStaticText(boxParent, wxID_ANY, "&Password for encryption:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(password, 1, wxEXPAND);
    box->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* cryptAll = new wxCheckBox(boxParent, wxID_ANY, "&Crypt all contents", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "cryptAll");
    box->Add(cryptAll, 0, wxALL, 6);
    top->Add(box, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(top);

    readOnly->SetValue(properties.readOnly);
    enable->SetValue(properties.enable);
    cryptAll->SetValue(properties.cryptAll);
    // Applies two levels of enabling: Enable itself needs a writable top-level folder, and the
    // four options also need Enable ticked. A nested folder therefore has all five controls
    // disabled, whatever its stored values are. The disabled controls keep their values, and OK
    // still reads them.
    auto update = [&] {
        const bool writable = !properties.readOnly;
        enable->Enable(writable && properties.topLevel);
        const bool options = writable && properties.topLevel && enable->GetValue();
        for (wxWindow* control : {static_cast<wxWindow*>(version), static_cast<wxWindow*>(description),
                                  static_cast<wxWindow*>(password), static_cast<wxWindow*>(cryptAll)})
            control->Enable(options);
    };
    // Events fire only on later clicks, so the first state has to be set by hand.
    update();
    enable->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) { update(); });
    // The box has already flipped when this runs, so each refusal must set it back. SetValue sends
    // no event, so setting it back does not ask for the password again.
    readOnly->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) {
        const bool setting = readOnly->GetValue();
        std::wstring typed;
        if (!AskPassword(setting, typed)) {
            readOnly->SetValue(!setting);
            return;
        }
        // The length counts only for setting: "abcd" is refused and "abcde" accepted.
        if (setting && typed.size() < kMinReadOnlyPassword) {
            Error(&dialog, Text(kShortReadOnlyPassword));
            readOnly->SetValue(false);
            return;
        }
        // An empty result means the password could not be encoded; the box returns to its former
        // state without a message.
        const std::wstring encoded = folders::EncodeReadOnlyPassword(typed);
        if (encoded.empty()) {
            readOnly->SetValue(!setting);
            return;
        }
        // A missing attribute reads as an empty string in pugixml, so the comparison runs only for
        // a folder that has a stored read-only password.
        const std::string stored = m_folder.attribute("ROPassword").value();
        if (!setting && !stored.empty() && !folders::ReadOnlyPasswordMatches(typed, properties.readOnlyStamp)) {
            Error(&dialog, Text(kWrongPassword));
            readOnly->SetValue(true);
            return;
        }
        properties.readOnly = setting;
        // Clearing keeps the stamp the folder had: OK removes that stamp from the elements below.
        if (setting)
            properties.readOnlyStamp = encoded;
        // The accepted read-only state decides which of the other controls are usable, so they are
        // refreshed last.
        update();
    });
    bool passed = false; // OK passed the checks
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent& event) {
            // Reads into a second copy, so that a refused OK leaves properties as they were. It
            // starts from properties to carry along the read-only state and stamp, which no
            // control holds.
            folders::FolderProperties read = properties;
            read.enable = enable->GetValue();
            read.version = version->GetValue().ToStdWstring();
            read.description = description->GetValue().ToStdWstring();
            read.password = password->GetValue().ToStdWstring();
            read.cryptAll = cryptAll->GetValue();
            const int refused = folders::CheckFolderProperties(read);
            // These two refusals have a message and a field to return to.
            if (refused == kBadVersion || refused == kShortPassword) {
                Error(&dialog, Text(refused));
                (refused == kBadVersion ? version : password)->SetFocus();
                return; // stays open
            }
            // Any other non-zero code also keeps the dialog open, because the event is not
            // skipped.
            if (refused)
                return;
            properties = read;
            passed = true;
            // Skipping passes the event on to wxDialog's own OK handler, which closes the dialog.
            event.Skip();
        },
        wxID_OK);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&dialog));
    dialog.CentreOnParent();
    readOnly->SetFocus();
    int answer = kDlgCancel;
    // With a hook the dialog is shown without a modal loop, and the hook's return value takes the
    // place of the pressed button.
    if (m_run) {
        dialog.Show();
        answer = m_run(dialog);
        dialog.Hide();
        // A hook's OK passes through the same checks as the button.
        if (answer == kDlgOk) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog.FindWindow(wxID_OK));
            // ProcessEvent runs the handler before it returns, so passed is already up to date in
            // the next test. A refused check turns the hook's OK into Cancel.
            dialog.GetEventHandler()->ProcessEvent(ok);
            if (!passed)
                answer = kDlgCancel;
        }
    } else {
        answer = dialog.ShowModal() == wxID_OK ? kDlgOk : kDlgCancel;
    }
    if (answer != kDlgOk)
        return kDlgCancel;
    // The only place where the element is written.
    folders::WriteFolderProperties(m_folder, properties);
    return kDlgOk;
}
