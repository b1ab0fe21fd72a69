/*
 * Builds two settings panels, one for the fonts, sizes and colours of the editors, the other for
 * the program language. The first loads its options from the application profile, edits its own
 * copy, and writes that back in TransferDataFromWindow before it calls notify. The second has no
 * transfer step: it passes the chosen row on as soon as the button is pressed or a row is
 * double-clicked. The colour, size and language lists are filled in the order of their data, so a
 * row number serves as an index.
 */
#include "text/gui/OptionPages.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "QeLexicon/DictionaryMng.h"
#include "os/Profile.h"

namespace {
// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255. Bits above the low 24
// are ignored.
wxColour ToColour(std::uint32_t bgr)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
// The reverse of ToColour. The top byte stays 0, so an alpha value is dropped.
std::uint32_t FromColour(const wxColour& c)
{
    return std::uint32_t(c.Red()) | (std::uint32_t(c.Green()) << 8) | (std::uint32_t(c.Blue()) << 16);
}
// Selects the stored face. A face this desktop does not have (the profile of another machine, or the default
// "Arial" where the desktop substitutes it) is listed first and selected: OK then keeps it, where selecting the
// first installed face would silently change the editors' font.
void SelectName(wxListBox* list, const std::wstring& name)
{
    // Case is ignored, so a stored "arial" selects "Arial", and OK then stores the spelling of the
    // list.
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (list->GetString(i).IsSameAs(name, false)) {
            list->SetSelection(int(i));
            list->EnsureVisible(int(i));
            return;
        }
    // Without a stored name nothing is selected, and TransferDataFromWindow leaves the option
    // alone unless the user picks a face.
    if (name.empty())
        return;
    list->Insert(wxString(name), 0);
    list->SetSelection(0);
}
wxChoice* SizeChoice(wxWindow* parent, int id, int points)
{
    auto* choice = new wxChoice(parent, id);
    // The rows follow Sizes(), because TransferDataFromWindow uses the selected row as an index
    // into it.
    for (int size : CTextEditorOptions::Sizes())
        choice->Append(wxString::Format("%d", size));
    choice->SetSelection(CTextEditorOptions::SizeRow(points));
    return choice;
}
} // namespace

CILPPOption::CILPPOption(wxWindow* parent, std::function<void()> notify)
    : wxPanel(parent, 636), m_notify(std::move(notify))
{
    SetName("textEditorsPage");
    m_options.Load(qe::Profile::Application());
    // The argument true asks for fixed-width faces only, for the code editors; the variables
    // editor is offered all faces.
    wxArrayString fixed = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    wxArrayString all = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
    fixed.Sort();
    all.Sort();
    m_codeFonts = new wxListBox(this, 896, wxDefaultPosition, wxSize(200, 110), fixed);
    m_varFonts = new wxListBox(this, 898, wxDefaultPosition, wxSize(200, 110), all);
    SelectName(m_codeFonts, m_options.codeFont);
    SelectName(m_varFonts, m_options.varFont);
    m_codeSize = SizeChoice(this, 600, m_options.codeSize);
    m_varSize = SizeChoice(this, 605, m_options.varSize);
    m_colors = new wxListBox(this, 1961, wxDefaultPosition, wxSize(200, 120));
    for (const auto& row : m_options.colors)
        m_colors->Append(row.text);
    m_colors->SetSelection(0);
    // Starts with the colour of the row selected above, or with black when there are no colours.
    m_picker = new wxColourPickerCtrl(this, 1962, ToColour(m_options.colors.empty() ? 0 : m_options.colors[0].color));

    auto* fonts = new wxFlexGridSizer(3, wxSize(10, 4));
    fonts->AddGrowableCol(0);
    fonts->AddGrowableCol(1);
    fonts->Add(new wxStaticText(this, wxID_ANY, "Code editors font"));
    fonts->Add(new wxStaticText(this, wxID_ANY, "Variables editor font"));
    // The grid fills its three columns row by row, so a spacer has to take the third cell; without
    // it the next row's first control would move up.
    fonts->AddSpacer(1);
    fonts->Add(m_codeFonts, 1, wxEXPAND);
    fonts->Add(m_varFonts, 1, wxEXPAND);
    fonts->AddSpacer(1);
    auto* sizes = new wxBoxSizer(wxHORIZONTAL);
    sizes->Add(new wxStaticText(this, wxID_ANY, "Size"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    sizes->Add(m_codeSize);
    auto* varSizes = new wxBoxSizer(wxHORIZONTAL);
    varSizes->Add(new wxStaticText(this, wxID_ANY, "Size"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    varSizes->Add(m_varSize);
    fonts->Add(sizes);
    fonts->Add(varSizes);
    fonts->AddSpacer(1);
    auto* colors = new wxBoxSizer(wxHORIZONTAL);
    colors->Add(m_colors, 1, wxEXPAND | wxRIGHT, 10);
    colors->Add(m_picker, 0, wxALIGN_TOP);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(fonts, 1, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "Text editor colors"), 0, wxLEFT | wxRIGHT, 10);
    top->Add(colors, 1, wxEXPAND | wxALL, 10);
    SetSizer(top);

    // Setting a selection in code sends no event, so these flags become true only when the user
    // picks a size.
    m_codeSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_codeSizeChanged = true; });
    m_varSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_varSizeChanged = true; });
    m_colors->Bind(wxEVT_LISTBOX, &CILPPOption::OnColorRow, this);
    m_picker->Bind(wxEVT_COLOURPICKER_CHANGED, &CILPPOption::OnColor, this);
}

void CILPPOption::OnColorRow(wxCommandEvent&)
{
    const int row = m_colors->GetSelection();
    // GetSelection gives -1 when no row is selected; the picker then keeps its colour.
    if (row >= 0 && row < int(m_options.colors.size()))
        m_picker->SetColour(ToColour(m_options.colors[std::size_t(row)].color));
}

void CILPPOption::OnColor(wxColourPickerEvent& event)
{
    const int row = m_colors->GetSelection();
    // Changes only the page's own copy, so a colour survives moving between rows but reaches the
    // profile only through TransferDataFromWindow.
    if (row >= 0 && row < int(m_options.colors.size()))
        m_options.colors[std::size_t(row)].color = FromColour(event.GetColour());
}

bool CILPPOption::TransferDataFromWindow()
{
    // A list without a selection keeps the stored face instead of overwriting it with an empty
    // name.
    if (m_codeFonts->GetSelection() != wxNOT_FOUND)
        m_options.codeFont = m_codeFonts->GetStringSelection().ToStdWstring();
    if (m_varFonts->GetSelection() != wxNOT_FOUND)
        m_options.varFont = m_varFonts->GetStringSelection().ToStdWstring();
    // A size is taken only when the user chose one: a stored size the combo does not offer stays.
    if (m_codeSizeChanged)
        m_options.codeSize = CTextEditorOptions::Sizes()[std::size_t(m_codeSize->GetSelection())];
    if (m_varSizeChanged)
        m_options.varSize = CTextEditorOptions::Sizes()[std::size_t(m_varSize->GetSelection())];
    // Stored before the notification, so that whoever is notified can already read the new values
    // from the profile.
    m_options.Store(qe::Profile::Application());
    if (m_notify)
        m_notify();
    return true;
}

CLangPPOption::CLangPPOption(wxWindow* parent) : wxPanel(parent, 638)
{
    SetName("languagePage");
    const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal();
    // Stands in when there is no global dictionary. It must outlive source, which may refer to it.
    CDictionaryMng fallback;
    const CDictionaryMng& source = dictionary ? *dictionary : fallback;
    m_options.Fill(source.GetLanguagesList(), source.GetLang());
    m_list = new wxListBox(this, 612, wxDefaultPosition, wxSize(260, 140));
    for (const auto& row : m_options.Rows())
        m_list->Append(row.text);
    m_list->SetSelection(m_options.selection);
    auto* select = new wxButton(this, 614, "&Select");
    // Without a loaded language list there is nothing to choose, so the button is disabled.
    select->Enable(m_options.Loaded());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "Select the program language\n\nYou need to restart the program for the change to take "
                              "effect"),
             0, wxALL, 10);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(select, 0, wxALL, 10);
    SetSizer(top);
    select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectLanguage(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { SelectLanguage(); });
}

void CLangPPOption::SelectLanguage()
{
    // Needed although the button is disabled in this case: a double click in the list gets here as
    // well.
    if (!m_options.Loaded())
        return;
    m_options.selection = m_list->GetSelection();
    std::wstring section, key;
    const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal();
    // As in the constructor, a default dictionary supplies the profile section and key when there
    // is no global one.
    CDictionaryMng fallback;
    (dictionary ? *dictionary : fallback).GetINILocation(section, key);
    m_options.Select(qe::Profile::Application(), section, key);
}
