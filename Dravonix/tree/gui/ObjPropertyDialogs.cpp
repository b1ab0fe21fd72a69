/*
 * Builds the property windows from a model, shows them, and tells the caller whether anything
 * changed. EditObjectProperties chooses the dialog by the object's type, hands it the object and
 * manager, and calls DoModal, which builds the controls and the model before the window runs.
 * Text, HTML and generation fields travel from model to controls at the start and back on OK,
 * where the model checks them and either refuses with a message number or lets the dialog close.
 * Icons, pictures and the read-only switch do not wait for OK: their handlers act at once and
 * update the model directly. Each dialog class has a static hook that replaces ShowModal and
 * silences the message boxes, so results are kept in members and not taken from the modal loop.
 */
#include "Dravonix/tree/gui/ObjPropertyDialogs.h"

#include <filesystem>
#include <string_view>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeBase/gui/ResizeDialogHelper.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Window ids of the controls. The method dialog reuses the name, title and description ids of the
// object dialog.
constexpr int kIdName = 476, kIdTitle = 478, kIdVersion = 482, kIdReadOnly = 1952, kIdHtml = 1315,
              kIdDescription = 480, kIdIcon = 484, kIdIconBrowse = 1321, kIdIconRemove = 1323, kIdPictures = 1056,
              kIdPictureAdd = 1319, kIdPictureRemove = 1320, kIdCrypt = 1954, kIdPassword = 790, kIdHidden = 1955,
              kIdExtends = 1304, kIdExtendsBrowse = 1420, kIdImplements = 1305, kIdImplementsBrowse = 1421;

wxTextCtrl* DescriptionEdit(wxWindow* parent, int id)
{
    // Tab inserts a tab character (wxTE_PROCESS_TAB) instead of moving the focus.
    return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(-1, parent->FromDIP(110)),
                          wxTE_MULTILINE | wxTE_PROCESS_TAB);
}

// The dialog's title and controls in the user's language (the dictionary of the program, when one is loaded).
void TranslateDialog(wxWindow* dialog)
{
    // With no dictionary loaded the English texts given at construction stay.
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}

void SetEditable(wxTextCtrl* box, bool editable)
{
    if (box)
        box->SetEditable(editable);
}
} // namespace

// Only stores its arguments: the object and the manager arrive later through their setters, so the
// controls and the model are made in Build.
CDlgObjProperty::CDlgObjProperty(wxWindow* parent, int dialogId, pugi::xml_node element)
    : wxDialog(parent, dialogId, "Object properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "objectProperties"),
      m_dialogId(dialogId), m_element(element)
{
}

// Defined here because the header only forward-declares CGFResizeDialogHelper, and the unique_ptr
// member needs the complete type to delete it.
CDlgObjProperty::~CDlgObjProperty() = default;

// Creates the model, then the controls the dialog id calls for, then fills them. Controls a form
// does not have keep their null pointers, which the other methods test before use. Returns false,
// with nothing built, when the object or manager is missing or the object does not fit the form.
bool CDlgObjProperty::Build()
{
    // Tested before the model is made, because the model is constructed from both dereferenced
    // pointers.
    if (!m_object || !m_manager) {
        ProgramError("DlgObjProperty.cpp", m_dialogId == 1418 ? 611 : m_dialogId == 1436 ? 988 : 149);
        return false;
    }
    // The interface form accepts nothing but an interface object.
    if (m_dialogId == 1436 && m_object->GetObjType() != PLCOBJ_INTERFACE) {
        ProgramError("DlgObjProperty.cpp", 989);
        return false;
    }
    m_model = std::make_unique<objprop::CObjPropertyModel>(*m_manager, *m_object, m_dialogId, m_element);
    // Looks at the dialog's own SendEvent at the moment of the event, so a handler assigned after
    // this point still works and an unset one is ignored.
    m_model->SendEvent = [this](int event, CPlcObject* object) {
        if (SendEvent)
            SendEvent(event, object);
    };
    SetTitle(m_model->Caption());
    const int gap = FromDIP(6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Object properties");
    wxWindow* area = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    // Fills the left cell of a row. The grid has two columns and places items in the order added,
    // so each label must be followed by exactly one item for the right cell; a row of several
    // controls goes in as one sizer.
    auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(area, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Name:");
    NameBox = new wxTextCtrl(area, kIdName, "", wxDefaultPosition, wxSize(FromDIP(300), -1));
    grid->Add(NameBox, 1, wxEXPAND);
    label("Title:");
    TitleBox = new wxTextCtrl(area, kIdTitle);
    grid->Add(TitleBox, 1, wxEXPAND);
    label("Version:");
    auto* versionRow = new wxBoxSizer(wxHORIZONTAL);
    VersionBox = new wxTextCtrl(area, kIdVersion, "", wxDefaultPosition, wxSize(FromDIP(90), -1));
    versionRow->Add(VersionBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    // The interface form has no read-only box, and further down no icon, pictures or generation
    // options either.
    if (m_dialogId != 1436) {
        ReadOnlyBox = new wxCheckBox(area, kIdReadOnly, "Read Only");
        versionRow->Add(ReadOnlyBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    }
    HtmlBox = new wxCheckBox(area, kIdHtml, "Use HTML syntax");
    versionRow->Add(HtmlBox, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(versionRow, 1, wxEXPAND);
    grid->Add(new wxStaticText(area, wxID_ANY, "Description:"), 0, wxALIGN_TOP | wxTOP, FromDIP(4));
    DescriptionBox = DescriptionEdit(area, kIdDescription);
    grid->Add(DescriptionBox, 1, wxEXPAND);
    // Rows count from 0: Name 0, Title 1, Version 2, Description 3. The description takes the
    // extra height, so a row inserted above it must move this index.
    grid->AddGrowableRow(3, 1);
    if (m_dialogId == 1418 || m_dialogId == 1436) {
        label("Extends:");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        ExtendsBox = new wxTextCtrl(area, kIdExtends);
        ExtendsBrowse = new wxButton(area, kIdExtendsBrowse, "Browse...");
        row->Add(ExtendsBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        row->Add(ExtendsBrowse, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row, 1, wxEXPAND);
    }
    if (m_dialogId == 1418) {
        label("Implements:");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        ImplementsBox = new wxTextCtrl(area, kIdImplements);
        ImplementsBrowse = new wxButton(area, kIdImplementsBrowse, "Browse...");
        row->Add(ImplementsBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        row->Add(ImplementsBrowse, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row, 1, wxEXPAND);
    }
    if (m_dialogId != 1436) {
        label("Icon:");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        IconBox = new wxTextCtrl(area, kIdIcon, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        IconBrowse = new wxButton(area, kIdIconBrowse, "Browse...");
        IconBrowse->SetBitmap(wxArtProvider::GetBitmapBundle(wxART_FILE_OPEN, wxART_BUTTON));
        IconRemove = new wxButton(area, kIdIconRemove, "Remove");
        IconRemove->SetBitmap(wxArtProvider::GetBitmapBundle(wxART_DELETE, wxART_BUTTON));
        row->Add(IconBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        row->Add(IconBrowse, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        row->Add(IconRemove, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row, 1, wxEXPAND);
        grid->Add(new wxStaticText(area, wxID_ANY, "Images:"), 0, wxALIGN_TOP | wxTOP, FromDIP(4));
        auto* pictures = new wxBoxSizer(wxHORIZONTAL);
        PictureList = new wxListBox(area, kIdPictures, wxDefaultPosition, wxSize(-1, FromDIP(70)));
        auto* pictureButtons = new wxBoxSizer(wxVERTICAL);
        PictureAdd = new wxButton(area, kIdPictureAdd, "+", wxDefaultPosition, wxSize(FromDIP(48), -1));
        PictureRemove = new wxButton(area, kIdPictureRemove, "-", wxDefaultPosition, wxSize(FromDIP(48), -1));
        pictureButtons->Add(PictureAdd, 0, wxBOTTOM, gap);
        pictureButtons->Add(PictureRemove);
        pictures->Add(PictureList, 1, wxEXPAND | wxRIGHT, gap);
        pictures->Add(pictureButtons);
        grid->Add(pictures, 1, wxEXPAND);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, gap);
    top->Add(box, 1, wxEXPAND | wxALL, FromDIP(10));
    if (m_dialogId != 1436) {
        auto* generation = new wxStaticBoxSizer(wxHORIZONTAL, this, "Library generation options");
        wxWindow* g = generation->GetStaticBox();
        CryptBox = new wxCheckBox(g, kIdCrypt, "Crypt with password:");
        // Display only: the box cannot be edited, and FromControls does not read it back.
        PasswordBox = new wxTextCtrl(g, kIdPassword, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxTE_PASSWORD);
        HiddenBox = new wxCheckBox(g, kIdHidden, "Generate as hidden");
        generation->Add(CryptBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
        generation->Add(PasswordBox, 1, wxALIGN_CENTER_VERTICAL | wxALL, gap);
        generation->Add(HiddenBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
        top->Add(generation, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    }
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "&Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
    // Translated before the layout so that the dialog fits the translated texts.
    TranslateDialog(this);
    SetSizerAndFit(top);
    // The fitted size becomes the smallest one, so shrinking the window cannot cut off controls.
    SetMinSize(GetSize());

    // This handler does not call Skip, so the default closing on OK does not run and a refused
    // entry leaves the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    if (ReadOnlyBox)
        ReadOnlyBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ToggleReadOnly(); });
    // The icon and picture buttons are created together, so testing one pointer covers all four.
    if (IconBrowse) {
        IconBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseIcon(); });
        IconRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveIcon(); });
        PictureAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // With the list already full the file dialog is not opened at all; the empty path then
            // ends the click without a message.
            const std::wstring path = m_model->pictures.size() < objprop::kMaxPictures ? AskImageFile() : L"";
            if (!path.empty())
                AddPicture(path);
        });
        PictureRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemovePicture(); });
    }
    if (ExtendsBrowse)
        ExtendsBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseExtends(); });
    if (ImplementsBrowse)
        ImplementsBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseImplements(); });

    // Needs the model and all controls in place, since it fills them and sets their states.
    ToControls();
    m_resize = std::make_unique<CGFResizeDialogHelper>();
    m_resize->Init(this, m_dialogId);
    // Called with true when the dialog opens and with false when it closes. It comes after the
    // fit, which would otherwise override the size.
    m_resize->ReadWriteToINI(true);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { e.Skip(); });
    NameBox->SetFocus();
    return true;
}

// Copies the model into the controls. ChangeValue, unlike SetValue on a text control, sends no
// text event, so filling the boxes does not look like typing.
void CDlgObjProperty::ToControls()
{
    const objprop::CObjPropertyModel& m = *m_model;
    NameBox->ChangeValue(m.name);
    TitleBox->ChangeValue(m.title);
    VersionBox->ChangeValue(m.version);
    DescriptionBox->ChangeValue(m.description);
    HtmlBox->SetValue(m.useHtml);
    if (ReadOnlyBox)
        ReadOnlyBox->SetValue(m.readOnly);
    if (ExtendsBox)
        ExtendsBox->ChangeValue(m.extends);
    if (ImplementsBox)
        ImplementsBox->ChangeValue(m.implements);
    if (IconBox) {
        IconBox->ChangeValue(m.icon);
        PictureList->Clear();
        for (const std::wstring& picture : m.pictures)
            PictureList->Append(picture);
    }
    // The three generation controls exist together or not at all.
    if (CryptBox) {
        CryptBox->SetValue(m.crypt);
        HiddenBox->SetValue(m.hidden);
        PasswordBox->ChangeValue(m.generationPassword);
    }
    ApplyStates();
}

// Sets what the user may edit from the flags of the model. It runs after the first fill and again
// after a read-only switch, which can change those flags.
void CDlgObjProperty::ApplyStates()
{
    const objprop::CObjPropertyModel& m = *m_model;
    // Text boxes are made non-editable and not disabled, so their content can still be selected
    // and copied.
    SetEditable(NameBox, !m.nameReadOnly);
    SetEditable(TitleBox, !m.titleReadOnly);
    SetEditable(VersionBox, !m.textReadOnly);
    SetEditable(DescriptionBox, !m.textReadOnly);
    HtmlBox->Enable(!m.readOnly);
    if (ReadOnlyBox)
        ReadOnlyBox->Enable(m.readOnlyEnabled);
    // The casts give the list one element type, which the differing control pointers would not.
    // Both conditions must hold: with inheritance enabled but the object read-only, all four
    // controls are disabled.
    for (wxWindow* control : {static_cast<wxWindow*>(ExtendsBox), static_cast<wxWindow*>(ExtendsBrowse),
                              static_cast<wxWindow*>(ImplementsBox), static_cast<wxWindow*>(ImplementsBrowse)})
        if (control)
            control->Enable(m.inheritanceEnabled && !m.readOnly);
    for (wxWindow* control : {static_cast<wxWindow*>(IconBrowse), static_cast<wxWindow*>(IconRemove),
                              static_cast<wxWindow*>(PictureAdd), static_cast<wxWindow*>(PictureRemove),
                              static_cast<wxWindow*>(PictureList)})
        if (control)
            control->Enable(m.picturesEnabled);
    if (CryptBox) {
        CryptBox->Enable(m.cryptEnabled);
        HiddenBox->Enable(m.hiddenEnabled);
    }
}

// Copies the editable fields back to the model. The read-only flag, icon and pictures are left out
// on purpose, because their handlers already keep the model up to date.
void CDlgObjProperty::FromControls()
{
    objprop::CObjPropertyModel& m = *m_model;
    m.name = NameBox->GetValue().ToStdWstring();
    m.title = TitleBox->GetValue().ToStdWstring();
    m.version = VersionBox->GetValue().ToStdWstring();
    m.description = DescriptionBox->GetValue().ToStdWstring();
    m.useHtml = HtmlBox->GetValue();
    if (ExtendsBox)
        m.extends = ExtendsBox->GetValue().ToStdWstring();
    if (ImplementsBox)
        m.implements = ImplementsBox->GetValue().ToStdWstring();
    if (CryptBox) {
        m.crypt = CryptBox->GetValue();
        m.hidden = HiddenBox->GetValue();
    }
}

// Records the message number for LastMessage, and shows the text only when no hook is set.
void CDlgObjProperty::Refuse(unsigned message)
{
    m_lastMessage = message;
    if (!s_modalHook)
        wxMessageBox(objprop::Text(message), GetTitle(), wxOK | wxICON_STOP, this);
}

void CDlgObjProperty::Confirm()
{
    // Cleared first, so a message from an earlier attempt is not reported for this one.
    m_lastMessage = 0;
    FromControls();
    // Zero means accepted. Any other value is the message number, and returning here keeps the
    // dialog open with the entries intact.
    if (const unsigned refused = m_model->Confirm()) {
        Refuse(refused);
        return;
    }
    if (m_resize)
        m_resize->ReadWriteToINI(false);
    // EndModal is valid only inside a modal loop, and under a hook there is none. OK with nothing
    // changed ends like Cancel, so the caller has no update to make.
    if (IsModal())
        EndModal(m_model->Changed() ? wxID_OK : wxID_CANCEL);
}

void CDlgObjProperty::ToggleReadOnly()
{
    // The event arrives after the box has flipped, so this is the state the user asks for, while
    // the model still holds the old one.
    const bool checked = ReadOnlyBox->GetValue();
    std::wstring password;
    // Without an XML element no password is requested; it stays empty and the box goes back to its
    // old state below.
    if (m_model && m_element) {
        if (s_passwordHook) {
            password = s_passwordHook(checked);
        } else {
            CDlgPwd dialog(this);
            dialog.m_caption = objprop::Text(checked ? objprop::str::kSetRO : objprop::str::kSetRW);
            dialog.m_mode = checked ? CDlgPwd::kModeConfirm : 0;
            if (dialog.DoModal() == kDlgOk)
                password = dialog.m_password;
        }
    }
    // An empty password counts as a cancelled switch, whether the dialog was dismissed or nothing
    // was entered.
    if (password.empty()) {
        ReadOnlyBox->SetValue(m_model->readOnly);
        return;
    }
    if (const unsigned refused = m_model->ToggleReadOnly(checked, password))
        Refuse(refused);
    // Read back from the model whether it accepted or refused, so the box shows the real state.
    // SetValue sends no checkbox event, so this does not call the method again.
    ReadOnlyBox->SetValue(m_model->readOnly);
    ApplyStates();
}

// Returns an empty string on Cancel, which the callers take as no choice.
std::wstring CDlgObjProperty::AskImageFile()
{
    wxFileDialog dialog(this, "Open", "", "", "Images file  (*.jpg)(*.jpeg)(*.bmp)(*.png)(*.gif)|*.jpg;*.jpeg;*.bmp;*.png;*.gif",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().ToStdWstring() : std::wstring();
}

void CDlgObjProperty::BrowseIcon()
{
    const std::wstring path = AskImageFile();
    if (path.empty())
        return;
    // The image goes into the workspace under the object's SID right away, before OK. The last
    // argument is true for the icon and false for a picture.
    switch (m_manager->GetWorkspace().LoadBlockImage(path, m_object->GetObjectSID(), true)) {
    case CPlcImage::LoadOk:
        // Only the file name is kept, without its folder: img/pump.png is stored and shown as
        // pump.png.
        m_model->icon = std::filesystem::path(path).filename().wstring();
        m_model->MarkChanged();
        IconBox->ChangeValue(m_model->icon);
        break;
    case CPlcImage::LoadFailed:
        Refuse(objprop::str::kLoadImageError);
        break;
    case CPlcImage::IconTooLarge:
        Refuse(objprop::str::kIconTooLarge);
        break;
    default:
        break;
    }
}

void CDlgObjProperty::RemoveIcon()
{
    // When the removal fails, the model and the box keep the old icon.
    if (!m_manager->RemoveBlockIcon(m_object))
        return;
    m_model->icon.clear();
    m_model->MarkChanged();
    IconBox->ChangeValue("");
}

void CDlgObjProperty::AddPicture(const std::wstring& path)
{
    // Checked here as well as in the button handler, because this method is public and can be
    // called directly.
    if (m_model->pictures.size() >= objprop::kMaxPictures)
        return;
    switch (m_manager->GetWorkspace().LoadBlockImage(path, m_object->GetObjectSID(), false)) {
    case CPlcImage::LoadOk: {
        const std::wstring name = std::filesystem::path(path).filename().wstring();
        // The vector and the list box grow in the same order. RemovePicture uses one index for
        // both, so the list must stay unsorted.
        m_model->pictures.push_back(name);
        PictureList->Append(name);
        m_model->MarkChanged();
        break;
    }
    case CPlcImage::FileTooLarge:
        // Handled apart from Refuse, because this text takes the limit as an argument and Refuse
        // shows texts without any.
        m_lastMessage = objprop::str::kFileTooLarge;
        if (!s_modalHook)
            wxMessageBox(objprop::Format(objprop::str::kFileTooLarge, {L"30000"}), GetTitle(), wxOK | wxICON_STOP,
                         this);
        break;
    default:
        break;
    }
}

void CDlgObjProperty::RemovePicture()
{
    const int selected = PictureList->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    // Read before the list entry is deleted. The workspace goes first, so a failed deletion leaves
    // both the list and the model untouched.
    const std::wstring name = PictureList->GetString(selected).ToStdWstring();
    if (!m_manager->GetWorkspace().DeleteBlockImage(m_object, name, false))
        return;
    PictureList->Delete(selected);
    m_model->pictures.erase(m_model->pictures.begin() + selected);
    m_model->MarkChanged();
}

void CDlgObjProperty::BrowseExtends()
{
    // The interface form browses with the same mask as BrowseImplements, the function block form
    // with 2.
    const unsigned kinds = m_dialogId == 1436 ? 0x200u : 2u;
    CDlgObjBrowser browser(this, m_manager, BROWSE_PICK, kinds, kinds);
    // Keeps the object itself out of the choice, so it cannot be picked as its own base.
    browser.ExcludedObjects.AddTail(m_object);
    if (browser.DoModal() == wxID_OK && browser.SelectedObject)
        ExtendsBox->ChangeValue(browser.SelectedObject->GetName());
}

void CDlgObjProperty::BrowseImplements()
{
    // Brings the text typed so far into the model, so the choice is combined with what the box
    // shows now and not with the value from opening.
    FromControls();
    CDlgObjBrowser browser(this, m_manager, BROWSE_PICK, 0x200, 0x200);
    if (browser.DoModal() != wxID_OK || !browser.SelectedObject)
        return;
    const std::wstring chosen = browser.SelectedObject->GetName();
    std::wstring text = m_model->implements;
    if (wxString(text).IsSameAs(chosen, false))
        return;
    if (text.empty()) {
        text = chosen;
    } else {
        bool present = false;
        wxStringTokenizer parts(text, ",");
        while (parts.HasMoreTokens())
            present = present || CPlcObject::CompareName(parts.GetNextToken().Trim().Trim(false).ToStdWstring(), chosen);
        if (!present)
            text += L", " + chosen;
    }
    ImplementsBox->ChangeValue(text);
}

// Builds and runs the dialog once. The result comes from the model and not from the button used.
int CDlgObjProperty::DoModal()
{
    if (!Build())
        return wxID_CANCEL;
    CentreOnParent();
    if (s_modalHook) {
        // The hook's return value is ignored; the model decides here too.
        s_modalHook(*this);
        return m_model->Changed() ? wxID_OK : wxID_CANCEL;
    }
    const int answer = ShowModal();
    // Confirm has already saved the size when the answer is OK; this covers the other ways of
    // closing.
    if (answer != wxID_OK && m_resize)
        m_resize->ReadWriteToINI(false);
    // Pictures were written at once: they count as a change whatever the end.
    return m_model->Changed() ? wxID_OK : wxID_CANCEL;
}

// ---- method properties

CDlgMethodProperty::CDlgMethodProperty(wxWindow* parent)
    : wxDialog(parent, 1398, "Method properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "methodProperties")
{
}

CDlgMethodProperty::~CDlgMethodProperty() = default;

void CDlgMethodProperty::Confirm()
{
    m_lastMessage = 0;
    // The model and the controls exist only once DoModal has built them.
    if (!m_model)
        return;
    m_model->name = NameBox->GetValue().ToStdWstring();
    m_model->title = TitleBox->GetValue().ToStdWstring();
    m_model->description = DescriptionBox->GetValue().ToStdWstring();
    bool changed = false;
    if (const unsigned refused = m_model->Confirm(changed)) {
        m_lastMessage = refused;
        if (!s_modalHook)
            wxMessageBox(objprop::Text(refused), GetTitle(), wxOK | wxICON_ERROR, this);
        return;
    }
    // Kept in a member because a hook run has no modal loop to return a code. It starts as
    // wxID_CANCEL, so closing without an accepted OK reports no change.
    m_result = changed ? wxID_OK : wxID_CANCEL;
    if (m_resize)
        m_resize->ReadWriteToINI(false);
    if (IsModal())
        EndModal(m_result);
}

// Builds the controls here and not in the constructor, because the method, manager and read-only
// flag are public members the caller sets after construction.
int CDlgMethodProperty::DoModal()
{
    if (!m_manager || !m_method) {
        ProgramError("DlgMethodProperty", __LINE__);
        return wxID_CANCEL;
    }
    m_model = std::make_unique<objprop::CMethodPropertyModel>(*m_manager, *m_method, m_readOnly);
    const int gap = FromDIP(6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    NameBox = new wxTextCtrl(this, kIdName, m_model->name, wxDefaultPosition, wxSize(FromDIP(300), -1));
    grid->Add(NameBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Title:"), 0, wxALIGN_CENTER_VERTICAL);
    TitleBox = new wxTextCtrl(this, kIdTitle, m_model->title);
    grid->Add(TitleBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxALIGN_TOP | wxTOP, FromDIP(4));
    DescriptionBox = DescriptionEdit(this, kIdDescription);
    DescriptionBox->ChangeValue(m_model->description);
    grid->Add(DescriptionBox, 1, wxEXPAND);
    // Row 2 is the description, after Name 0 and Title 1.
    grid->AddGrowableRow(2, 1);
    top->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "&Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    // Translated before the layout so that the dialog fits the translated texts.
    TranslateDialog(this);
    SetSizerAndFit(top);
    SetMinSize(GetSize());
    NameBox->SetEditable(!m_model->nameReadOnly);
    TitleBox->SetEditable(!m_model->titleReadOnly);
    DescriptionBox->SetEditable(!m_model->textReadOnly);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    m_resize = std::make_unique<CGFResizeDialogHelper>();
    m_resize->Init(this, 1398);
    m_resize->ReadWriteToINI(true);
    CentreOnParent();
    NameBox->SetFocus();
    if (s_modalHook) {
        s_modalHook(*this);
        return m_result;
    }
    // The modal code is not needed: Confirm has stored the outcome in m_result.
    ShowModal();
    return m_result;
}

// ---- the frame's command

bool EditObjectProperties(wxWindow* parent, CPrjManager& manager, CPlcObject& object,
                          const std::function<void(int, CPlcObject*)>& sendEvent, bool& renamed,
                          bool& inheritanceChanged, int elementId)
{
    // Both outputs are set before any return, so the caller can read them even after Cancel.
    renamed = inheritanceChanged = false;
    // A copy of the name, since the dialog may change it in the object.
    const std::wstring before = object.GetName();
    if (object.GetObjType() == PLCOBJ_METHOD) {
        CDlgMethodProperty dialog(parent);
        dialog.m_method = static_cast<CPlcMethod*>(&object);
        dialog.m_manager = &manager;
        // A method is locked by the project, by itself or by its owner; any one of them is enough.
        dialog.m_readOnly = manager.IsReadOnly() || object.IsReadOnly() ||
                            (object.GetOwner() && object.GetOwner()->IsReadOnly());
        const bool ok = dialog.DoModal() == wxID_OK;
        renamed = ok && object.GetName() != before;
        return ok;
    }
    // The object's element of the user-folder XML, when the project keeps one: the element of the tree item's
    // id (an object's name may stand in several elements, a stale one or one of another kind).
    pugi::xml_node element;
    // Ids start at 1, so the default of -1 skips the lookup and leaves the element empty.
    if (elementId >= 1 && manager.GetWorkspace().IsUsingCustomWorkspace())
        if (auto dom = manager.GetWorkspace().GetWksDOM()) {
            // The id is bound as a numeric XPath variable, so the attribute is compared as a
            // number: for elementId 7, an element with id="7" matches. No match gives an empty
            // node.
            pugi::xpath_variable_set vars;
            vars.add("id", pugi::xpath_type_number);
            vars.set("id", double(elementId));
            element = dom->select_node("//*[@id = $id]", &vars).node();
            // A folder can carry the id as well, but it is not an object's element, so it is
            // dropped.
            if (element && std::string_view(element.name()) == "folder")
                element = {};
        }
    std::unique_ptr<CDlgObjProperty> dialog;
    if (object.GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        dialog = std::make_unique<CDlgObjPropertyFunctionBlock>(parent, element);
    else if (object.GetObjType() == PLCOBJ_INTERFACE)
        dialog = std::make_unique<CDlgObjPropertyInterface>(parent);
    else
        dialog = std::make_unique<CDlgObjProperty>(parent, 351, element);
    // The object and the manager must be set before DoModal, because Build refuses to run without
    // them.
    dialog->SetObject(&object);
    dialog->SetPrjManager(&manager);
    dialog->SendEvent = sendEvent;
    const bool ok = dialog->DoModal() == wxID_OK;
    // OK alone does not mean a new name: if just the title was edited, ok is true while the names
    // are equal, and renamed stays false.
    renamed = ok && object.GetName() != before;
    inheritanceChanged = ok && dialog->IsInheritanceChanged();
    return ok;
}
