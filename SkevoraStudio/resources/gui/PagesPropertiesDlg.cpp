/*
 * Shows the project-wide page settings as a property sheet with five tabs over one model. The
 * constructor opens the model, lets one method per tab build its controls from it, then translates
 * and lays out the sheet. The language and resource tabs hand each action to the model at once and
 * redraw from it, whereas the general, option and timer tabs keep their edits in the controls
 * until TransferDataFromWindow collects them and calls the model's Ok. When the model needs a
 * file, a language name or a procedure, it asks through the callbacks made by MakeHost, which open
 * child dialogs.
 */
#include "SkevoraStudio/resources/gui/PagesPropertiesDlg.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeInspector/gui/QeColorPicker.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"

namespace skevora {
namespace {
constexpr int kBorder = 10;
constexpr int kGap = 6;
// Room around a tab's caption in the notebook's tab row (GTK's padding and the tab's border).
constexpr int kTabPadding = 40;

// Selects an entry only if the index lies within the texts: with three texts, 2 selects the last
// one, while -1 and 3 select nothing.
wxListBox* NewList(wxWindow* parent, int id, const std::vector<std::wstring>& texts, int selected)
{
    auto* list = new wxListBox(parent, id, wxDefaultPosition, wxSize(parent->FromDIP(260), parent->FromDIP(200)));
    for (const std::wstring& text : texts)
        list->Append(wxString(text));
    if (selected >= 0 && selected < int(texts.size()))
        list->SetSelection(selected);
    return list;
}

// The wx file dialog's filter from the resource's ("Text files (*.txt)|*.txt|All Files (*.*)|*.*||").
wxString FileFilter(const std::wstring& filter)
{
    // wxWidgets expects plain pairs of description and pattern, without the closing bars. The
    // example above loses its two last bars and leaves four fields, which make two pairs. An empty
    // filter passes through unchanged.
    wxString text(filter);
    while (text.EndsWith("|"))
        text.RemoveLast();
    return text;
}
} // namespace

// MakeHost runs while the members are still being initialised. That works because its callbacks
// capture just the this pointer and read m_manager and m_selection when they are called, not when
// they are made.
CPSPageProp::CPSPageProp(wxWindow* parent, CPageManager* manager, SelectionHost selection)
    : m_manager(manager), m_model(manager, MakeHost()), m_selection(std::move(selection))
{
    // The window is created in a second step, after the members are set up. The notebook comes
    // into being here, so GetBookCtrl has to follow.
    Create(parent, wxID_ANY, "Pages properties", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           "pagesProperties");
    // The tab builders below read lists, selections and colours straight from the model, so it has
    // to be opened before them.
    m_model.Open();
    wxBookCtrlBase* book = GetBookCtrl();
    // Every tab is built now, not on first display. TransferDataFromWindow relies on this, since
    // it reads controls of tabs the user may never have opened.
    book->AddPage(GeneralPage(book), "General", true);
    book->AddPage(OptionsPage(book), "System options");
    book->AddPage(LanguagesPage(book), "Language selection");
    book->AddPage(TimerPage(book), "Global OnTimer");
    book->AddPage(ResourcesPage(book), "Resources");
    CreateButtons(wxOK | wxCANCEL);
    SetEscapeId(wxID_CANCEL);
    // Has to precede the measuring below, as translated captions can be longer or shorter than the
    // English ones.
    TranslateValueDialog(*this);
    // Every tab readable at once: the tab row no wider than the sheet, whatever the dictionary made of the captions.
    int tabs = 0;
    // Adds up caption widths and padding. At 100 % scaling, five captions of 60 pixels each need 5
    // * (60 + 40) = 500 pixels.
    for (std::size_t i = 0; i < book->GetPageCount(); ++i)
        tabs += book->GetTextExtent(book->GetPageText(i)).x + FromDIP(kTabPadding);
    // Set before LayoutDialog so that the sheet is sized with this minimum; -1 leaves the height
    // to the tabs' contents.
    book->SetMinSize(wxSize(tabs, -1));
    LayoutDialog();
    CentreOnParent();
}

// Makes the callbacks through which the model asks the user something. An empty optional means the
// user cancelled, which keeps it apart from an empty text that was accepted. The callbacks hold a
// plain pointer to this sheet, so they must not be called after it is destroyed.
PagesPropertiesHost CPSPageProp::MakeHost()
{
    PagesPropertiesHost host;
    host.askNewLanguage = [this]() -> std::optional<std::wstring> {
        CDlgNewLang dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.Name();
    };
    // The file dialog itself asks before an existing file is chosen for overwriting, so a returned
    // path has already been confirmed.
    host.askSaveFile = [this](const std::wstring& proposed, const std::wstring& filter) -> std::optional<std::wstring> {
        wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, wxString(proposed), FileFilter(filter),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPath().ToStdWstring();
    };
    // Accepts only a file that exists at the time of choosing; it can still vanish or be
    // unreadable by the time it is opened.
    host.askOpenFile = [this](const std::wstring& filter) -> std::optional<std::wstring> {
        wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, FileFilter(filter),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPath().ToStdWstring();
    };
    // The chooser starts from the current procedure and gets the sheet's m_selection, which the
    // caller supplied for the chooser's requests to the main frame.
    host.chooseGlobalProcedure = [this](const std::wstring& current) -> std::optional<std::wstring> {
        CDlgSelEvent dialog(
            this, std::make_unique<CSelEventModel>(m_manager, L"", true, current), m_selection);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.Procedure();
    };
    return host;
}

// Rows are inserted in the order of the model's pages, so a row number is also the page index that
// TransferDataFromWindow stores. Sorting this list would break that link.
wxWindow* CPSPageProp::GeneralPage(wxWindow* book)
{
    using M = CPagePropGenModel;
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* pages = new wxStaticBoxSizer(wxVERTICAL, page, " Initial page selection ");
    // A report list with one headerless column, limited to one selected row because there is a
    // single initial page.
    m_pages = new wxListView(pages->GetStaticBox(), M::IDC_PAGES, wxDefaultPosition,
                             wxSize(FromDIP(260), FromDIP(200)), wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pages->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, FromDIP(240));
    for (const std::wstring& name : m_model.general.Pages())
        m_pages->InsertItem(m_pages->GetItemCount(), wxString(name));
    // A negative index means no initial page is chosen. Otherwise the row is also scrolled into
    // view, since it may lie below the visible part.
    if (m_model.general.selected >= 0) {
        m_pages->Select(m_model.general.selected);
        m_pages->EnsureVisible(m_model.general.selected);
    }
    pages->Add(m_pages, 1, wxEXPAND | wxALL, kGap);
    sizer->Add(pages, 1, wxEXPAND | wxALL, kBorder);
    auto* models = new wxStaticBoxSizer(wxHORIZONTAL, page, " Page model ");
    // Opens the radio group that the flat button joins. Model 1 checks the flat button and any
    // other value the hierarchical one.
    m_hierarchical = new wxRadioButton(models->GetStaticBox(), M::IDC_HIERARCHICAL, "Hierachical",
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_flat = new wxRadioButton(models->GetStaticBox(), M::IDC_FLAT, "Flat");
    (m_model.general.model == 1 ? m_flat : m_hierarchical)->SetValue(true);
    models->Add(m_hierarchical, 0, wxALL, kGap);
    models->Add(m_flat, 0, wxALL, kGap);
    sizer->Add(models, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    page->SetSizer(sizer);
    return page;
}

// Font names keep the model's order, so the selected index can be stored back as it is. The two
// pickers hold their colours themselves until OK, which is why nothing is bound to them here.
wxWindow* CPSPageProp::OptionsPage(wxWindow* book)
{
    using M = CPageSysOptionsModel;
    auto* page = new wxPanel(book);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, " Window title bar ");
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(kBorder, kGap));
    m_font = new wxChoice(box, M::IDC_FONT);
    for (const std::wstring& font : m_model.options.Fonts())
        m_font->Append(wxString(font));
    m_font->SetSelection(m_model.options.selectedFont);
    grid->Add(new wxStaticText(box, wxID_ANY, "Font"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_font, 1, wxEXPAND);
    const wxRect button(0, 0, FromDIP(60), FromDIP(22));
    m_textColour = new CQeColorPicker(box, M::IDC_TEXT_COLOUR, button, m_model.options.TextPicker());
    m_backColour = new CQeColorPicker(box, M::IDC_BACK_COLOUR, button, m_model.options.BackPicker());
    grid->Add(new wxStaticText(box, wxID_ANY, "Text color"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_textColour);
    grid->Add(new wxStaticText(box, wxID_ANY, "Back color"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_backColour);
    group->Add(grid, 0, wxEXPAND | wxALL, kGap);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxEXPAND | wxALL, kBorder);
    page->SetSizer(sizer);
    return page;
}

// Builds the controls empty and lets ShowLanguages fill them at the end, so the first display and
// every later refresh take the same path.
wxWindow* CPSPageProp::LanguagesPage(wxWindow* book)
{
    using M = CPageLangSelModel;
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(page, wxID_ANY, "Available languages:"), 0, wxBOTTOM, kGap);
    m_languages = NewList(page, M::IDC_LANGUAGES, {}, -1);
    left->Add(m_languages, 1, wxEXPAND);
    auto* idRow = new wxBoxSizer(wxHORIZONTAL);
    idRow->Add(new wxStaticText(page, wxID_ANY, "sysLangID Value:"), 0, wxRIGHT, kGap);
    m_languageId = new wxStaticText(page, M::IDC_LANGUAGE_ID, wxEmptyString, wxDefaultPosition,
                                    wxSize(FromDIP(60), -1));
    idRow->Add(m_languageId);
    left->Add(idRow, 0, wxTOP, kGap);
    sizer->Add(left, 1, wxEXPAND | wxALL, kBorder);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(page, wxID_ANY, "Current language:"));
    m_current = new wxStaticText(page, M::IDC_CURRENT, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(120), -1));
    right->Add(m_current, 0, wxBOTTOM, kBorder);
    struct Button {
        int id;
        const char* label;
    };
    for (const Button& b : {Button{M::IDC_SELECT, "&Select"}, Button{M::IDC_REMOVE, "&Remove"},
                            Button{M::IDC_ADD, "&Add ..."}, Button{M::IDC_EXPORT, "&Export ..."},
                            Button{M::IDC_IMPORT, "&Import ..."}}) {
        auto* button = new wxButton(page, b.id, b.label);
        right->Add(button, 0, wxEXPAND | wxBOTTOM, kGap);
        // The handler copies the button's id because b ends with the loop. All five buttons share
        // it and differ only in the model call.
        button->Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) {
            CWxDialogUser user(this);
            CPageLangSelModel& languages = m_model.languages;
            // Brings the model's selection in line with the list before acting, so the command
            // applies to the entry highlighted now. With nothing highlighted it passes -1.
            languages.Pick(m_languages->GetSelection());
            switch (id) {
            case M::IDC_SELECT: languages.Select(); break;
            case M::IDC_REMOVE: languages.Remove(user); break;
            case M::IDC_ADD: languages.Add(); break;
            case M::IDC_EXPORT: languages.Export(user); break;
            case M::IDC_IMPORT: languages.Import(user); break;
            default: break;
            }
            // Runs after every command, whatever its outcome, because names, selection and current
            // language may all have changed.
            ShowLanguages();
        });
    }
    sizer->Add(right, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, kBorder);
    // Moving through the list changes only the shown id, so that label alone is updated and the
    // list isn't rebuilt under the user's click.
    m_languages->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        m_model.languages.Pick(event.GetSelection());
        m_languageId->SetLabel(wxString(m_model.languages.IdText()));
    });
    page->SetSizer(sizer);
    ShowLanguages();
    return page;
}

// Rebuilds the list from the model. Clear also drops the selection, so it is set again afterwards,
// provided the model's index still lies within the new list; with two languages left, index 2
// selects nothing.
void CPSPageProp::ShowLanguages()
{
    const CPageLangSelModel& languages = m_model.languages;
    m_languages->Clear();
    for (const std::wstring& name : languages.Languages())
        m_languages->Append(wxString(name));
    if (languages.Selected() >= 0 && languages.Selected() < int(m_languages->GetCount()))
        m_languages->SetSelection(languages.Selected());
    m_current->SetLabel(wxString(languages.CurrentText()));
    m_languageId->SetLabel(wxString(languages.IdText()));
}

wxWindow* CPSPageProp::TimerPage(wxWindow* book)
{
    using M = CPageAlarmProcModel;
    auto* page = new wxPanel(book);
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, page, "Global OnTimer event for all pages");
    m_timer = new wxTextCtrl(group->GetStaticBox(), M::IDC_PROCEDURE, wxString(m_model.timer.procedure));
    auto* browse = new wxButton(group->GetStaticBox(), M::IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    group->Add(m_timer, 1, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    group->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxRIGHT | wxBOTTOM, kGap);
    // Typed text goes into the model first, so that Browse starts from it and the write-back below
    // doesn't replace it with an older name.
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model.timer.procedure = m_timer->GetValue().ToStdWstring();
        m_model.timer.Browse();
        m_timer->ChangeValue(wxString(m_model.timer.procedure));
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxEXPAND | wxALL, kBorder);
    page->SetSizer(sizer);
    return page;
}

wxWindow* CPSPageProp::ResourcesPage(wxWindow* book)
{
    using M = CPagePropResModel;
    auto* page = new wxPanel(book);
    // Must be set before ShowResources at the end of this method, which finds the check boxes
    // through it and dereferences it to apply the control states.
    m_resources = page;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    struct Box {
        int id;
        const char* label;
    };
    for (const Box& b : {Box{M::IDC_STRINGS, "Strings and enums on target"}, Box{M::IDC_BITMAPS, "Bitmaps on target"},
                         Box{M::IDC_CHANGED_BITMAPS, "Detect and download modified bitmaps"},
                         Box{M::IDC_USED_BITMAPS, "Download only bitmaps used in controls"},
                         Box{M::IDC_FONTS, "Fonts on target"},
                         Box{M::IDC_USED_CHARS, "Download only used characters"}}) {
        auto* check = new wxCheckBox(page, b.id, b.label);
        sizer->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
        // The new tick is stored before Click, so that the model handles the click with the box's
        // present value. All boxes are then redrawn, since one click may affect the others.
        check->Bind(wxEVT_CHECKBOX, [this, id = b.id](wxCommandEvent& event) {
            m_model.resources.SetChecked(id, event.IsChecked());
            m_model.resources.Click(id);
            ShowResources();
        });
    }
    page->SetSizer(sizer);
    ShowResources();
    return page;
}

// Sets the ticks and then the control states from the model. SetValue on a check box sends no
// event, so this doesn't call the click handler again.
void CPSPageProp::ShowResources()
{
    for (int id : CPagePropResModel::kBoxes)
        if (wxCheckBox* check = ResourceBox(id))
            check->SetValue(m_model.resources.Checked(id));
    ApplyControlStates(*m_resources, m_model.resources.States());
}

// Searches below the resources panel, not the whole sheet, so a control with the same id on
// another tab can't be found by mistake. Gives null before that panel exists, for an unknown id,
// or for a window that isn't a check box.
wxCheckBox* CPSPageProp::ResourceBox(int id) const
{
    return m_resources ? dynamic_cast<wxCheckBox*>(m_resources->FindWindow(id)) : nullptr;
}

// Gathers the edits of the general, option and timer tabs; languages and resources are absent
// because their handlers have already updated the model. Ok has to come last, as it works on the
// values assigned here. A control added to one of the three tabs needs its own line before that
// call, or its edit is dropped.
bool CPSPageProp::TransferDataFromWindow()
{
    // GetFirstSelected gives -1 when no row is selected, the same negative mark GeneralPage treats
    // as no initial page.
    m_model.general.selected = int(m_pages->GetFirstSelected());
    m_model.general.model = m_flat->GetValue() ? 1 : 0;
    m_model.options.selectedFont = m_font->GetSelection();
    m_model.options.textColour = m_textColour->GetColour();
    m_model.options.backColour = m_backColour->GetColour();
    m_model.timer.procedure = m_timer->GetValue().ToStdWstring();
    m_model.Ok();
    return true;
}

} // namespace skevora
