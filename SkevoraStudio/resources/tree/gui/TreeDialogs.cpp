/*
 * Shows the project tree's modal dialogs with wxWidgets and leaves the rules to toolkit-free
 * models and functions. The small dialogs check their input in TransferDataFromWindow, which runs
 * on OK and keeps the dialog open by answering false; callers read the result members afterwards.
 * The bitmap import passes a chosen file to its model, then redraws two image panes and the fields
 * from that model. The object browser and the template list refill their rows after a change,
 * because rows, stored entries and button states must agree. Messages go through one function, and
 * the dialogs register their help number the same way.
 */
#include "SkevoraStudio/resources/tree/gui/TreeDialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeAssist/HelpMng.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/PageTemplate.h"
#include "SkevoraStudio/resources/DesignerDialogs.h"
#include "QeShell/core/ExtensionHost.h"
#include "SkevoraStudio/resources/tree/core/TreeHelp.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {

// Answers false when there is no application, no host, or the host does not show the topic. The
// checks run left to right, so the dialogs also work where no application object exists.
bool ShowTreeHelp(std::uint32_t helpId)
{
    CPageBuilderAppBase* app = TheApp();
    return app && app->Host() && app->Host()->ShowHelp(kHelpCommandTopic, helpId);
}

// Gives a window its help number in two ways: as help text, the number in decimal, and as a
// handler for help events. A top-level window gets a key handler as well. The number is captured
// by value, so the handlers do not depend on the caller's variables.
void InstallTreeHelp(wxWindow& window, std::uint32_t helpId)
{
    // The frame's F1 finds the help number of the focused window's ancestors; a dialog answers F1 itself, since a
    // modal dialog keeps the frame's keys from it.
    window.SetHelpText(wxString::Format("%u", helpId));
    // Help events travel up from child windows, so one handler on a dialog also answers for its
    // controls. It does not skip the event, which ends the search here.
    window.Bind(wxEVT_HELP, [helpId](wxHelpEvent&) { ShowTreeHelp(helpId); });
    if (!window.IsTopLevel())
        return;
    window.Bind(wxEVT_CHAR_HOOK, [helpId](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE) {
            ShowTreeHelp(helpId);
            return;
        }
        // Other keys must be passed on. The hook sees keys before the controls do, so without this
        // typing, Tab, Enter and Escape would stop working in the dialog.
        event.Skip();
    });
}

// Asks through the application when there is one, otherwise through a plain wxWidgets box. Both
// paths answer with the same kId values, so callers such as the overwrite question can compare
// with kIdYes in either case.
int TreeMessageBox(const std::wstring& text, unsigned flags)
{
    if (CPageBuilderAppBase* app = TheApp())
        return app->MessageBox(text, flags);
    // The low four bits of the flags choose the buttons; the rest is masked off before comparing.
    // Thus kMbYesNo | kMbIconQuestion still gives Yes and No, and a button set not named here
    // falls back to OK alone. The icon flags have no effect on this path.
    long style = (flags & 0xF) == kMbYesNo ? wxYES_NO : (flags & 0xF) == kMbOkCancel ? wxOK | wxCANCEL : wxOK;
    const int answer = wxMessageBox(wxString(text), "Skevora", style);
    // Translates the wxWidgets answer back to the kId values; whatever is not Yes, No or Cancel
    // counts as OK.
    return answer == wxYES ? kIdYes : answer == wxNO ? kIdNo : answer == wxCANCEL ? kIdCancel : kIdOk;
}

// ---- Rename page

CDlgRenPage::CDlgRenPage(wxWindow* parent, const std::wstring& name, const std::wstring& title)
    : wxDialog(parent, wxID_ANY, title.empty() ? wxString("Rename page") : wxString(title), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "renamePage"),
      m_name(name)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Insert the new name of the page"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_edit = new wxTextCtrl(this, IDC_PAGE_NAME, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(260), -1));
    sizer->Add(m_edit, 0, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_RENAME_PAGE));
    CentreOnParent();
}

// Runs when the dialog is initialised for showing. The old name is selected as a whole, so typing
// replaces it, and ChangeValue sets it without raising a text event.
bool CDlgRenPage::TransferDataToWindow()
{
    m_edit->ChangeValue(wxString(m_name));
    m_edit->SelectAll();
    m_edit->SetFocus();
    return true;
}

// Runs on OK. A refused name shows the message and answers false, which leaves the dialog open
// with the text still in the box. m_name changes after the check has passed, so a caller that sees
// wxID_OK can use it as a valid page name.
bool CDlgRenPage::TransferDataFromWindow()
{
    const std::wstring name = m_edit->GetValue().ToStdWstring();
    if (!IsValidPageName(name)) {
        TreeMessageBox(kInvalidPageName, kMbOk | kMbIconError);
        return false;
    }
    m_name = name;
    return true;
}

// ---- Replace font

CDlgReplaceFont::CDlgReplaceFont(wxWindow* parent, CPageManager& manager)
    : wxDialog(parent, wxID_ANY, "Replace font", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "replaceFont")
{
    // One list serves both boxes, so a font offered for finding is offered as a replacement too.
    wxArrayString names;
    for (const std::wstring& name : ReplaceFontChoices(manager))
        names.Add(wxString(name));
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Find font:"), 0, wxALIGN_CENTER_VERTICAL);
    // This box is editable: a font that is not among the offered names can be typed in.
    m_findBox = new wxComboBox(this, IDC_FIND_FONT, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(200), -1), names,
                               wxCB_SORT);
    grid->Add(m_findBox, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Replace with:"), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only, so the replacement can be picked from the offered names but not typed. It starts
    // empty, and CanReplaceFont refuses OK until something is chosen.
    m_replaceBox = new wxComboBox(this, IDC_REPLACE_FONT, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(200), -1),
                                  names, wxCB_SORT | wxCB_READONLY);
    grid->Add(m_replaceBox, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_REPLACE_FONT));
    CentreOnParent();
}

// Stores the pair after the check has passed, so m_find and m_replacement are set together or keep
// their earlier values.
bool CDlgReplaceFont::TransferDataFromWindow()
{
    const std::wstring find = m_findBox->GetValue().ToStdWstring();
    const std::wstring replacement = m_replaceBox->GetValue().ToStdWstring();
    // Both given and different, or OK does nothing (no message).
    if (!CanReplaceFont(find, replacement))
        return false;
    m_find = find;
    m_replacement = replacement;
    return true;
}

// ---- Language list

CLangListDlg::CLangListDlg(wxWindow* parent, const std::unordered_map<std::wstring, std::int32_t>& languages,
                           const std::wstring& title)
    : wxDialog(parent, wxID_ANY, wxString(title.empty() ? L"Dialog" : title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "languageList"),
      m_entries(languages.begin(), languages.end())
{
    // The map has no defined order, so the copied pairs are sorted by name. The list box is
    // created without a sort style and filled in this order, which makes row i the entry
    // m_entries[i]; TransferDataFromWindow relies on that.
    std::sort(m_entries.begin(), m_entries.end());
    m_list = new wxListBox(this, IDC_LANGUAGE_LIST, wxDefaultPosition, FromDIP(wxSize(220, 160)));
    for (const auto& [name, id] : m_entries)
        m_list->Append(wxString(name));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_LANGUAGE_LIST));
    CentreOnParent();
}

// With no row selected OK does nothing and the dialog stays open. Otherwise the row number indexes
// the sorted entries, giving the name and its id from the same pair.
bool CLangListDlg::TransferDataFromWindow()
{
    const int selected = m_list->GetSelection();
    if (selected == wxNOT_FOUND)
        return false;
    m_name = m_entries.at(static_cast<std::size_t>(selected)).first;
    m_id = m_entries.at(static_cast<std::size_t>(selected)).second;
    return true;
}

// ---- Text dialog

CDlgShow::CDlgShow(wxWindow* parent, const std::wstring& title, const std::wstring& text, bool editable)
    : wxDialog(parent, wxID_ANY, wxString(title.empty() ? L"Dialog" : title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "showText")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The text control holds the only copy of the text that this dialog keeps; when editable is
    // false it can still be selected and scrolled, but not changed.
    m_edit = new wxTextCtrl(this, IDC_SHOW_TEXT, wxString(text), wxDefaultPosition, FromDIP(wxSize(380, 180)),
                            wxTE_MULTILINE | wxHSCROLL | (editable ? 0 : wxTE_READONLY));
    sizer->Add(m_edit, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_SHOW_TEXT));
    CentreOnParent();
}

// Reads the control itself, so call it while the dialog object still exists. Edits are returned
// whichever button closed the dialog; the caller must check the ShowModal result before using
// them.
std::wstring CDlgShow::GetText() const
{
    return m_edit->GetValue().ToStdWstring();
}

// ---- Bitmap import

CWndBitmap::CWndBitmap(wxWindow* parent, int id, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, parent->FromDIP(wxSize(180, 140)), wxBORDER_THEME, name)
{
    // Tells wxWidgets that the paint handler draws the whole background, so nothing is erased
    // beforehand. OnPaint must therefore clear the area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CWndBitmap::OnPaint, this);
    // The scale depends on the pane's size, so a resize repaints the whole pane, not just the
    // newly exposed strip. Skipping the event keeps the default size handling.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

// Keeps the pointer without owning the image, so the image must outlive its use here. The pixels
// are copied into m_bitmap at this moment; if the image changes later, SetImage must be called
// again. A null pointer or a null image empties the pane.
void CWndBitmap::SetImage(const CBitmapImage* image)
{
    m_image = image && !image->IsNull() ? image : nullptr;
    m_bitmap = wxBitmap();
    if (m_image) {
        wxImage picture(m_image->Width(), m_image->Height());
        const bool alpha = m_image->AlphaMode();
        // The alpha plane has to exist before SetAlpha is used below, and it is created just for
        // images in alpha mode; others stay opaque.
        if (alpha)
            picture.InitAlpha();
        for (int y = 0; y < m_image->Height(); ++y)
            for (int x = 0; x < m_image->Width(); ++x) {
                // Pixels lie row by row, with red in the lowest byte, then green, blue and alpha.
                // For example 0x80FF0000 is red 0, green 0, blue 255 and alpha 128.
                const std::uint32_t value = m_image->Pixels()[static_cast<std::size_t>(y) * m_image->Width() + x];
                picture.SetRGB(x, y, value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
                if (alpha)
                    picture.SetAlpha(x, y, static_cast<unsigned char>(value >> 24));
            }
        m_bitmap = wxBitmap(picture);
    }
    Refresh();
}

// Turns a position in the pane into a pixel of the image, reversing the scaling done by OnPaint.
// Answers false, leaving x and y untouched, when there is no image or the point lies outside the
// drawn part. Both methods must work out the drawn size in the same way, or a click would pick a
// pixel other than the one under the cursor.
bool CWndBitmap::ImagePoint(const wxPoint& point, int& x, int& y) const
{
    if (!m_image)
        return false;
    const wxSize client = GetClientSize();
    // An image is shrunk to the pane but not enlarged, and each axis is handled by itself. A 360 x
    // 70 image in a 180 x 140 pane covers 180 x 70.
    const int width = std::min(client.x, m_image->Width()), height = std::min(client.y, m_image->Height());
    if (point.x < 0 || point.y < 0 || point.x >= width || point.y >= height || width <= 0 || height <= 0)
        return false;
    // In that case the point (90, 50) gives x = 90 * 360 / 180 = 180 and y = 50. Multiplying first
    // matters, since the integer division 90 / 180 would give 0. The point is already known to be
    // below the client size, so the result stays below the image size and the divisor is not zero.
    x = client.x < m_image->Width() ? point.x * m_image->Width() / client.x : point.x;
    y = client.y < m_image->Height() ? point.y * m_image->Height() / client.y : point.y;
    return true;
}

void CWndBitmap::OnPaint(wxPaintEvent&)
{
    // The paint DC must be created in a paint handler even when there is nothing to draw, so it
    // comes before the early return.
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (!m_bitmap.IsOk())
        return;
    const wxSize client = GetClientSize();
    const int width = std::min(client.x, m_bitmap.GetWidth()), height = std::min(client.y, m_bitmap.GetHeight());
    // An image that fits is drawn unscaled at the top left corner, which keeps its pixels exact.
    if (width == m_bitmap.GetWidth() && height == m_bitmap.GetHeight()) {
        dc.DrawBitmap(m_bitmap, 0, 0, true);
        return;
    }
    // Scale needs a positive size, and a pane squeezed to nothing would give 0; hence the lower
    // limit of 1.
    wxImage scaled = m_bitmap.ConvertToImage().Scale(std::max(1, width), std::max(1, height), wxIMAGE_QUALITY_HIGH);
    dc.DrawBitmap(wxBitmap(scaled), 0, 0, true);
}

CDlgImportBmp::CDlgImportBmp(wxWindow* parent, CPageManager* manager)
    : wxDialog(parent, wxID_ANY, "Import bitmap into project", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "importBitmap"),
      m_model(manager)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* images = new wxBoxSizer(wxHORIZONTAL);
    auto* sourceBox = new wxStaticBoxSizer(wxVERTICAL, this, "Source bitmap");
    m_source = new CWndBitmap(sourceBox->GetStaticBox(), IDC_BMP_SOURCE, "Original");
    sourceBox->Add(m_source, 1, wxEXPAND | wxALL, 4);
    auto* convertedBox = new wxStaticBoxSizer(wxVERTICAL, this, "Converted bitmap");
    m_converted = new CWndBitmap(convertedBox->GetStaticBox(), IDC_BMP_CONVERTED, "Converted");
    convertedBox->Add(m_converted, 1, wxEXPAND | wxALL, 4);
    images->Add(sourceBox, 1, wxEXPAND | wxRIGHT, 6);
    images->Add(convertedBox, 1, wxEXPAND);
    sizer->Add(images, 1, wxEXPAND | wxALL, 10);

    auto* fields = new wxFlexGridSizer(4, wxSize(8, 6));
    auto readOnly = [this](int id) {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(70), -1), wxTE_READONLY);
    };
    fields->Add(new wxStaticText(this, wxID_ANY, "Bmp Name"), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, IDC_BMP_NAME, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(160), -1));
    fields->Add(m_name, 0, wxEXPAND);
    fields->Add(new wxButton(this, IDC_BMP_BROWSE, "&Browse"));
    fields->AddSpacer(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "H:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_height = readOnly(IDC_BMP_HEIGHT));
    fields->Add(new wxStaticText(this, wxID_ANY, "W:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_width = readOnly(IDC_BMP_WIDTH));
    sizer->Add(fields, 0, wxLEFT | wxRIGHT, 10);

    auto* transparency = new wxBoxSizer(wxHORIZONTAL);
    m_transparencyLabel = new wxStaticText(this, IDC_BMP_TRANSPARENCY, "Transparency color:");
    transparency->Add(m_transparencyLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_swatch = new wxPanel(this, IDC_BMP_SWATCH, wxDefaultPosition, FromDIP(wxSize(22, 22)), wxBORDER_THEME);
    m_swatch->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    transparency->Add(m_swatch, 0, wxRIGHT, 6);
    // The table holds the addresses of the member pointers, so the loop creates the three edits
    // and stores each in its own member. The first letter of the label also selects the control
    // id.
    const std::pair<const char*, wxTextCtrl**> channels[] = {{"R:", &m_red}, {"G:", &m_green}, {"B:", &m_blue}};
    for (const auto& [label, edit] : channels) {
        auto* text = new wxStaticText(this, wxID_ANY, label);
        transparency->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
        *edit = readOnly(wxID_ANY);
        (*edit)->SetId(label[0] == 'R' ? IDC_BMP_RED : label[0] == 'G' ? IDC_BMP_GREEN : IDC_BMP_BLUE);
        transparency->Add(*edit, 0, wxRIGHT, 6);
        // m_colourControls gathers what ShowFields hides for an image with an alpha channel. The
        // label in front is left out because it stays visible and changes its text instead.
        m_colourControls.push_back(text);
        m_colourControls.push_back(*edit);
    }
    m_reset = new wxButton(this, IDC_BMP_RESET, "Reset Transp.");
    transparency->Add(m_reset);
    m_colourControls.push_back(m_swatch);
    m_colourControls.push_back(m_reset);
    sizer->Add(transparency, 0, wxALL, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "&Import"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CDlgImportBmp::OnBrowse, this, IDC_BMP_BROWSE);
    Bind(wxEVT_BUTTON, &CDlgImportBmp::OnReset, this, IDC_BMP_RESET);
    // Handles the OK id in place of the dialog's own handler. OnImport does not skip the event, so
    // a refused import leaves the dialog open.
    Bind(wxEVT_BUTTON, &CDlgImportBmp::OnImport, this, wxID_OK);
    // Mouse events do not travel up to the parent, so the dialog binds to the converted pane
    // directly.
    m_converted->Bind(wxEVT_LEFT_DOWN, &CDlgImportBmp::OnPick, this);
    m_converted->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        int x = 0, y = 0;
        // The cross cursor marks the places where a colour can be picked: the model shows a
        // transparency colour and the pointer is over the drawn image, not the empty rest of the
        // pane.
        const bool over = m_model.ShowsTransparencyColour() && m_converted->ImagePoint(event.GetPosition(), x, y);
        m_converted->SetCursor(over ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
        event.Skip();
    });
    // Needs the controls and m_colourControls to be complete. It comes after the fit, so the
    // initial size was measured with the colour controls visible.
    ShowFields();
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_IMPORT_BMP));
    CentreOnParent();
}

// Copies the model's state into the controls, and is called after the model has changed.
// ChangeValue raises no text events, so refreshing the fields does not look like typing.
void CDlgImportBmp::ShowFields()
{
    m_name->ChangeValue(wxString(m_model.name));
    m_height->ChangeValue(wxString::Format("%d", m_model.Source().Height()));
    m_width->ChangeValue(wxString::Format("%d", m_model.Source().Width()));
    m_red->ChangeValue(wxString(m_model.RedText()));
    m_green->ChangeValue(wxString(m_model.GreenText()));
    m_blue->ChangeValue(wxString(m_model.BlueText()));
    const std::uint32_t colour = m_model.Transparency();
    // The low byte is red, the next green, the third blue: 0x00FF00 paints the swatch green. A
    // value of 0 shows the dialog's face colour, the same as the swatch has at the start.
    m_swatch->SetBackgroundColour(colour ? wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_swatch->Refresh();
    const bool colours = m_model.ShowsTransparencyColour();
    m_transparencyLabel->SetLabel(colours ? "Transparency color:" : "Alpha channel transparency");
    for (wxWindow* control : m_colourControls)
        control->Show(colours);
    // Hidden controls give up their place in the sizer, so the row must be laid out again after
    // showing or hiding them.
    Layout();
}

// When the model refuses the file, the panes and fields are left as they are. Otherwise both panes
// are given their image again, since they draw from copies made in SetImage. The pointers lead
// into m_model, which belongs to the dialog like the panes do.
bool CDlgImportBmp::LoadFile(const std::wstring& path)
{
    if (!m_model.LoadFile(path))
        return false;
    m_source->SetImage(&m_model.Source());
    m_converted->SetImage(&m_model.Converted());
    ShowFields();
    return true;
}

void CDlgImportBmp::OnBrowse(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Import bitmap", wxEmptyString, wxEmptyString,
                        "All image files (*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.tga)|*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.tga|"
                        "All Files (*.*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        LoadFile(dialog.GetPath().ToStdWstring());
}

void CDlgImportBmp::OnReset(wxCommandEvent&)
{
    m_model.ResetTransparency();
    ShowFields();
}

// The order of the two tests matters: x and y are meaningful only after ImagePoint has accepted
// the click. The fields are refreshed when the model has taken the colour of that pixel.
void CDlgImportBmp::OnPick(wxMouseEvent& event)
{
    int x = 0, y = 0;
    if (m_converted->ImagePoint(event.GetPosition(), x, y) && m_model.PickAt(x, y))
        ShowFields();
}

// The typed name goes into the model before Import, which reads it there. Success alone closes the
// dialog; the other results leave it open, so the name or file can be changed and tried again.
void CDlgImportBmp::OnImport(wxCommandEvent&)
{
    m_model.name = m_name->GetValue().ToStdWstring();
    switch (m_model.Import()) {
    case BitmapImportResult::Imported:
        EndModal(wxID_OK);
        return;
    case BitmapImportResult::EmptyName:
        TreeMessageBox(L"Invalid or empty bitmap symbol name", kMbOk | kMbIconError);
        return;
    case BitmapImportResult::InvalidName:
        TreeMessageBox(L"Invalid or empty bitmap symbol name", kMbOk | kMbIconWarning);
        return;
    case BitmapImportResult::NoImage:
        TreeMessageBox(L"Choose an image with Browse first", kMbOk | kMbIconWarning);
        return;
    case BitmapImportResult::Refused:
        TreeMessageBox(L"Error importing bitmap (existing symbol name or .PLB file)", kMbOk | kMbIconWarning);
        return;
    default:
        return;
    }
}

// ---- Object browser

CDlgObjBrowser::CDlgObjBrowser(wxWindow* parent, CPageManager& manager, CTemplatePage& templatePage, bool allowDelete,
                               bool allowImport)
    : wxDialog(parent, wxID_ANY, "Object browser", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "objectBrowser"),
      m_manager(manager), m_template(templatePage), m_allowDelete(allowDelete), m_allowImport(allowImport)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* filter = new wxBoxSizer(wxHORIZONTAL);
    filter->Add(new wxStaticText(this, wxID_ANY, "Filter:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_filter = new wxTextCtrl(this, IDC_BROWSER_FILTER, "*");
    filter->Add(m_filter, 1);
    sizer->Add(filter, 0, wxEXPAND | wxALL, 10);
    auto* tabs = new wxNotebook(this, 5674);
    // Without the single-selection style several pages can be marked, and OnImport goes through
    // all of them.
    m_list = new wxListCtrl(tabs, IDC_BROWSER_LIST, wxDefaultPosition, FromDIP(wxSize(320, 200)), wxLC_LIST);
    auto* images = new wxImageList(16, 16);
    // The order of the pictures is the meaning of BrowserEntry::icon: index 0 is a page, 1 a
    // message page, 2 a pop-up. Reordering them would show wrong icons.
    for (const char* art : {wxART_NORMAL_FILE, wxART_INFORMATION, wxART_COPY})
        images->Add(wxArtProvider::GetBitmap(art, wxART_LIST, wxSize(16, 16)));
    // AssignImageList hands the image list to the control, which deletes it; it must not be
    // deleted here.
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    tabs->AddPage(m_list, "Pages", true);
    sizer->Add(tabs, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_BROWSER_IMPORT, "Import page into project"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_BROWSER_DELETE, "Delete page"), 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    // Refills the list at each change of the filter text. The first fill is called explicitly
    // below, once the buttons that UpdateButtons looks up have been created.
    m_filter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Fill(); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    Bind(wxEVT_BUTTON, &CDlgObjBrowser::OnImport, this, IDC_BROWSER_IMPORT);
    Bind(wxEVT_BUTTON, &CDlgObjBrowser::OnDelete, this, IDC_BROWSER_DELETE);
    Fill();
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_OBJ_BROWSER));
    CentreOnParent();
}

// Rebuilds m_entries and the rows together in one order, so that row i is m_entries[i]; the import
// and delete handlers index by row, so the list must not be sorted. Refilling drops the selection,
// which is why the buttons are updated at the end.
void CDlgObjBrowser::Fill()
{
    m_list->DeleteAllItems();
    m_entries = BrowserEntries(m_template, m_filter->GetValue().ToStdWstring());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_list->InsertItem(static_cast<long>(i), wxString(m_entries[i].name), m_entries[i].icon);
    UpdateButtons();
}

// A button needs both a selected row and the permission given to the constructor. FindWindow's
// result is used unchecked, so both buttons must exist before the first call.
void CDlgObjBrowser::UpdateButtons()
{
    const bool selected = m_list->GetSelectedItemCount() > 0;
    FindWindow(IDC_BROWSER_IMPORT)->Enable(selected && m_allowImport);
    FindWindow(IDC_BROWSER_DELETE)->Enable(selected && m_allowDelete);
}

// Goes through the selected pages and asks for a name for each. Cancelling the name or declining
// the overwrite passes over that page and goes on with the next. The list is not refilled in the
// loop, so the row numbers stay valid.
void CDlgObjBrowser::OnImport(wxCommandEvent&)
{
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const BrowserEntry& entry = m_entries.at(static_cast<std::size_t>(item));
        CDlgRenPage name(this, entry.name, L"Page name");
        if (name.ShowModal() != wxID_OK)
            continue;
        // The question appears only if the project already has a page of the name just entered,
        // which may differ from the name in the template.
        if (m_manager.GetPageCode().GetPage(name.m_name) &&
            TreeMessageBox(L"Page " + name.m_name + L" already exists in project.\nOverwrite ?",
                           kMbYesNo | kMbIconQuestion) != kIdYes)
            continue;
        // Adding replaces a page of the same name, so the overwrite question has to come first.
        // The optional callback runs once per added page, not once for the whole selection.
        if (AddPageFromTemplate(m_manager, m_template, *entry.page, name.m_name)) {
            m_modified = true;
            if (onPageAdded)
                onPageAdded();
        }
    }
}

// Deletes the page of the first selected row. The entries hold plain pointers to the template's
// pages, so Fill must follow the removal to drop the entry of the removed page.
void CDlgObjBrowser::OnDelete(wxCommandEvent&)
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0 || !m_allowDelete)
        return;
    m_template.RemovePage(m_entries.at(static_cast<std::size_t>(item)).name);
    m_modified = true;
    Fill();
}

// ---- Template list

CDlgTemplatesList::CDlgTemplatesList(wxWindow* parent, CPageManager& manager)
    : wxDialog(parent, wxID_ANY, "Template list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "templateList"),
      m_manager(manager), m_model(manager.GetTemplates(), TreeMessageBox)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The control sorts its rows by text, so a row number need not match the template's index. The
    // handlers therefore work with names read back from the rows.
    m_list = new wxListCtrl(this, IDC_TEMPLATES_LIST, wxDefaultPosition, FromDIP(wxSize(260, 220)),
                            wxLC_LIST | wxLC_SORT_ASCENDING);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> rows[] = {
        {IDC_TEMPLATES_ADD, "&Add"},  {IDC_TEMPLATES_REMOVE, "&Remove"},         {IDC_TEMPLATES_EXPORT, "Re-Export"},
        {IDC_TEMPLATES_EDIT, "Edit"}, {IDC_TEMPLATES_REMOVE_ALL, "R&emove all"}, {wxID_CANCEL, "Close"}};
    for (const auto& [id, label] : rows)
        buttons->Add(new wxButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 6);
    sizer->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            wxFileDialog dialog(this, "Add templates", wxEmptyString, wxEmptyString,
                                "Page Template files (*.petx)|*.petx|All Files (*.*)|*", wxFD_OPEN | wxFD_MULTIPLE);
            if (dialog.ShowModal() != wxID_OK)
                return;
            wxArrayString paths;
            dialog.GetPaths(paths);
            std::vector<std::wstring> files;
            for (const wxString& path : paths)
                files.push_back(path.ToStdWstring());
            // AddFiles may stop partway through the files, so the list is refilled whatever the
            // count: those added before the stop must appear.
            m_model.AddFiles(files);
            Fill();
        },
        IDC_TEMPLATES_ADD);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_model.Remove(SelectedNames());
            Fill();
        },
        IDC_TEMPLATES_REMOVE);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_model.RemoveAll();
            Fill();
        },
        IDC_TEMPLATES_REMOVE_ALL);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::vector<std::wstring> names = SelectedNames();
            if (names.empty())
                return;
            // Exports the first selected template and suggests its name as the file name; a
            // template "Menu" is offered as "Menu.petx". The file dialog itself asks before
            // overwriting.
            wxFileDialog dialog(this, "Export template", wxEmptyString, wxString(names[0]) + ".petx",
                                "Page Template files (*.petx)|*.petx|All Files (*.*)|*",
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            if (dialog.ShowModal() == wxID_OK)
                m_model.Export(names[0], dialog.GetPath().ToStdWstring());
        },
        IDC_TEMPLATES_EXPORT);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::vector<std::wstring> names = SelectedNames();
            // Nothing selected and a name that finds no template both end as a null pointer, so
            // one test covers both.
            CTemplatePage* page = names.empty() ? nullptr : m_manager.GetTemplates().GetPageTemplate(names[0]);
            if (!page)
                return;
            CDlgObjBrowser browser(this, m_manager, *page, true, true);
            browser.ShowModal();
            // The browser changes the template and the project directly, past m_model, so the
            // change has to be reported here. Its flag is set by importing a page as well as by
            // deleting one.
            if (browser.Modified())
                m_model.SetModified();
        },
        IDC_TEMPLATES_EDIT);
    Fill();
    TranslateDialog(*this);
    InstallTreeHelp(*this, DialogHelpId(IDD_TEMPLATES_LIST));
    CentreOnParent();
}

// Run after each change to the templates made by this dialog's buttons. New rows are inserted at
// the end and the control's sort style settles their place; the selection is lost, so the buttons
// are updated too.
void CDlgTemplatesList::Fill()
{
    m_list->DeleteAllItems();
    for (const std::wstring& name : m_model.Names())
        m_list->InsertItem(m_list->GetItemCount(), wxString(name));
    UpdateButtons();
}

// Remove, Re-Export and Edit act on a selection and are disabled without one; the remaining
// buttons are not touched. The three must exist before the first Fill.
void CDlgTemplatesList::UpdateButtons()
{
    const bool selected = m_list->GetSelectedItemCount() > 0;
    for (int id : {IDC_TEMPLATES_REMOVE, IDC_TEMPLATES_EXPORT, IDC_TEMPLATES_EDIT})
        FindWindow(id)->Enable(selected);
}

// The search starts from -1 and continues after the last row found until -1 comes back. The result
// is a copy of the names, empty when nothing is selected, and stays usable after the list is
// refilled.
std::vector<std::wstring> CDlgTemplatesList::SelectedNames() const
{
    std::vector<std::wstring> names;
    for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        names.push_back(m_list->GetItemText(item).ToStdWstring());
    return names;
}

} // namespace skevora
