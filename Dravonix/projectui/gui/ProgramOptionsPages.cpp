/*
 * Builds two pages of the options sheet and writes their values to the application profile when
 * the sheet is confirmed. Each constructor loads the stored values, creates the controls and
 * preselects items. TransferDataFromWindow later reads the controls back and stores them. Some
 * state goes its own way: font sizes and the colour theme are tracked by event handlers, and the
 * theme is left for the sheet to save. Resetting the bars acts at once, so cancelling the sheet
 * does not undo it. The merge page stores nothing unless it was marked as visited.
 */
#include "Dravonix/projectui/gui/ProgramOptionsPages.h"

#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/fontenum.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeBase/ResourceString.h"
#include "QeShell/core/BarLayout.h"
#include "QeShell/gui/MainFrame.h"
#include "os/Profile.h"

namespace {
// Customisation texts of the program options: 2007 "true" offers the dark colour theme.
const qe::ResourceStringEntry kProgramOptionStrings[] = {
    {2007, L"true"},
};
// Constructed during static initialisation, so text 2007 is registered before a page asks for it
// with GetResourceString.
struct Registrar {
    Registrar() { qe::RegisterResourceStrings(nullptr, kProgramOptionStrings, std::size(kProgramOptionStrings)); }
} const kRegistrar;

// Display text only. It sits at index 0 of the tool faces and is stored as an empty name, so its
// wording can change without touching saved settings.
constexpr const wchar_t* kSystemFont = L"- Use system font -";

// Returns the installed faces sorted without regard to case. Names beginning with '@' are dropped;
// on Windows these are the variants for vertical writing.
std::vector<std::wstring> Faces(bool fixedWidthOnly)
{
    wxArrayString names = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, fixedWidthOnly);
    names.Sort([](const wxString& a, const wxString& b) { return a.CmpNoCase(b); });
    std::vector<std::wstring> faces;
    for (const wxString& name : names)
        if (!name.empty() && name[0] != '@')
            faces.push_back(name.ToStdWstring());
    return faces;
}

// Item n stands for kFontSizes[n], and the selection handlers rely on that. A size without an item
// shows the first entry, but this is display only: the stored number changes when the user picks
// an item.
wxChoice* SizeChoice(wxWindow* parent, const wxString& name, int points)
{
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, name);
    for (int size : prgopt::kFontSizes)
        choice->Append(wxString::Format("%d", size));
    const int item = prgopt::SizeItem(points);
    choice->SetSelection(item < 0 ? 0 : item);
    return choice;
}

// Items follow the order of the faces vector, so a selection can index that vector directly. A
// stored face that is not found shows the first item; with no faces at all nothing is selected and
// GetSelection gives -1.
wxChoice* FaceChoice(wxWindow* parent, const wxString& name, const std::vector<std::wstring>& faces,
                     const std::wstring& stored)
{
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(220, -1), 0, nullptr, 0,
                                wxDefaultValidator, name);
    for (const std::wstring& face : faces)
        choice->Append(face);
    const int item = prgopt::FaceItem(faces, stored);
    if (!faces.empty())
        choice->SetSelection(item < 0 ? 0 : item);
    return choice;
}

// A group of the page: its caption framed around the rows.
wxStaticBoxSizer* Group(wxWindow* parent, const wxString& caption)
{
    return new wxStaticBoxSizer(wxVERTICAL, parent, caption);
}

// A "label  control" row of a two-column grid.
void Row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* control)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
}
} // namespace

// ---- General

CPPGeneralOption::CPPGeneralOption(wxWindow* parent, bool dark)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "generalOptions")
{
    m_values = prgopt::LoadGeneral(qe::Profile::Application());
    m_toolFaces = Faces(false);
    // Inserted after sorting so that it stays at index 0. TransferDataFromWindow treats index 0 as
    // the system font, and the list is never empty.
    m_toolFaces.insert(m_toolFaces.begin(), kSystemFont);
    m_outFaces = Faces(true);

    auto* top = new wxBoxSizer(wxVERTICAL);
    // Autosave, ports, editors.
    auto* general = new wxFlexGridSizer(2, 6, 12);
    m_autosave = new wxCheckBox(this, 682, "&Autosave", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "autosave");
    m_autosave->SetValue(m_values.autosave);
    m_interval = new wxTextCtrl(this, 685, m_values.autosaveTime, wxDefaultPosition, wxSize(60, -1), 0,
                                wxDefaultValidator, "autosaveInterval");
    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(new wxStaticText(this, wxID_ANY, "&Interval (min)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    intervalRow->Add(m_interval);
    general->Add(m_autosave, 0, wxALIGN_CENTER_VERTICAL);
    general->Add(intervalRow);
    m_versions = new wxTextCtrl(this, 689, m_values.maxPrevious, wxDefaultPosition, wxSize(60, -1), 0,
                                wxDefaultValidator, "maxPreviousVersions");
    Row(this, general, "Max &previous versions to keep:", m_versions);
    top->Add(general, 0, wxALL, 8);
    m_useLastPort = new wxCheckBox(this, 1051, "Use &last port", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "useLastPort");
    m_useLastPort->SetValue(m_values.useLastPort);
    m_tooltip = new wxCheckBox(this, 1055, "Enable &tooltip on editors", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "enableTooltip");
    m_tooltip->SetValue(m_values.tooltip);
    m_autoDeclare = new wxCheckBox(this, 1330, "ST - LD: Auto &declaration of variables", wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "autoDeclaration");
    m_autoDeclare->SetValue(m_values.autoDeclare);
    for (wxCheckBox* box : {m_useLastPort, m_tooltip, m_autoDeclare})
        top->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // The fonts of the tool windows and of the output window, side by side.
    auto* fonts = new wxBoxSizer(wxHORIZONTAL);
    // The controls of a group are created as children of its static box, not of the page, which is
    // how wxWidgets wants windows inside a wxStaticBoxSizer to be parented.
    wxStaticBoxSizer* toolGroup = Group(this, " Tool windows ");
    wxStaticBoxSizer* outGroup = Group(this, " Output window ");
    m_toolFont = FaceChoice(toolGroup->GetStaticBox(), "toolFontName", m_toolFaces, m_values.toolFont);
    m_toolSize = SizeChoice(toolGroup->GetStaticBox(), "toolFontSize", m_values.toolSize);
    m_outFont = FaceChoice(outGroup->GetStaticBox(), "outputFontName", m_outFaces, m_values.outFont);
    m_outSize = SizeChoice(outGroup->GetStaticBox(), "outputFontSize", m_values.outSize);
    // Both groups get the same two rows, and proportion 1 shares the width equally between them.
    for (auto [group, face, size] : {std::tuple{toolGroup, m_toolFont, m_toolSize},
                                     std::tuple{outGroup, m_outFont, m_outSize}}) {
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        Row(group->GetStaticBox(), grid, "Font name", face);
        Row(group->GetStaticBox(), grid, "Font size", size);
        group->Add(grid, 0, wxALL, 6);
        fonts->Add(group, 1, wxRIGHT, 8);
    }
    top->Add(fonts, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // A size chosen is kept in points; a stored size without an item stays until the user picks one.
    m_toolSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // SetSelection in SizeChoice sends no event, so this runs for a user's choice alone and a
        // stored size that is not in the list survives an untouched page.
        m_values.toolSize = prgopt::kFontSizes[std::size_t(m_toolSize->GetSelection())];
    });
    m_outSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_values.outSize = prgopt::kFontSizes[std::size_t(m_outSize->GetSelection())];
    });

    // Theme and bar layout.
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_theme = new wxChoice(this, 1960, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                           "colorTheme");
    m_theme->Append("Standard");
    if (prgopt::DarkThemeOffered(GetResourceString(nullptr, 2007)))
        m_theme->Append("Dark");
    // The theme counts as dark only if the list has the second entry. With a stored dark theme but
    // no "Dark" item the count is 1, both members become 0, ThemeChanged stays false and the
    // stored setting is left alone.
    m_initialTheme = m_heldTheme = dark && m_theme->GetCount() > 1 ? 1 : 0;
    m_theme->SetSelection(m_heldTheme);
    m_theme->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnTheme(); });
    bottom->Add(new wxStaticText(this, wxID_ANY, "Color t&heme:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    bottom->Add(m_theme, 0, wxRIGHT, 24);
    auto* reset = new wxButton(this, 1115, "&Reset bars positions", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "resetBars");
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetBars(); });
    bottom->Add(reset);
    top->Add(bottom, 0, wxALL, 8);
    SetSizerAndFit(top);
}

// m_heldTheme is the last choice the user confirmed, while m_initialTheme never moves after
// construction. Going from 0 to 1 and back to 0 asks twice, yet ends with ThemeChanged false, so
// the sheet writes no theme.
void CPPGeneralOption::OnTheme()
{
    const int chosen = m_theme->GetSelection();
    if (chosen == m_heldTheme)
        return;
    if (CPSOption::Ask(this, "Any customization on color scheme will be lost.\nContinue?",
                       wxYES_NO | wxICON_WARNING) != wxYES) {
        // Puts the list back to the confirmed entry. SetSelection sends no choice event, so the
        // question is not asked again.
        m_theme->SetSelection(m_heldTheme);
        return;
    }
    m_heldTheme = chosen;
    CPSOption::Ask(this, "You have to restart the IDE before change will take effect", wxOK | wxICON_EXCLAMATION);
}

void CPPGeneralOption::OnResetBars()
{
    if (CPSOption::Ask(this,
                       "Are you sure you want to reset the layout of the dock bars?\n\nYou will have to restart the "
                       "IDE to take effect.",
                       wxOK | wxCANCEL | wxICON_WARNING) != wxOK)
        return;
    // The layout's exported copies, the stored layout in the profile, and no saving of it before the restart.
    const std::filesystem::path pattern(qe::shell::CMainFrameBase::GetBarStateFileName("*").ToStdWstring());
    // With an error code a missing folder gives an empty iteration instead of an exception, and a
    // file that cannot be removed does not stop the others.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pattern.parent_path(), error))
        if (entry.is_regular_file(error) && wxMatchWild(pattern.filename().wstring(), entry.path().filename().wstring()))
            std::filesystem::remove(entry.path(), error);
    // The lambda returns true only if at least one layout section was deleted.
    qe::Profile::Application().Update([](qe::IniFile& ini) { return qe::shell::DeleteBarLayoutSections(ini) > 0; });
    // The cast gives null when there is no application, no top window or a top window of another
    // type; the files and profile sections are then still deleted.
    if (auto* frame = dynamic_cast<qe::shell::CMainFrameBase*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
        frame->SetBarLayoutReset();
}

// Font sizes are missing here because their handlers already keep m_values current, and the theme
// because CPSOption writes it after all pages. The interval and the version count are passed on as
// typed.
bool CPPGeneralOption::TransferDataFromWindow()
{
    m_values.autosave = m_autosave->GetValue();
    m_values.autosaveTime = m_interval->GetValue().ToStdWstring();
    m_values.maxPrevious = m_versions->GetValue().ToStdWstring();
    m_values.useLastPort = m_useLastPort->GetValue();
    m_values.tooltip = m_tooltip->GetValue();
    m_values.autoDeclare = m_autoDeclare->GetValue();
    // The first tool item is the system font: stored as an empty name.
    const int tool = m_toolFont->GetSelection();
    // Item 0 and "nothing selected" both give the empty name. Selection 3 gives m_toolFaces[3],
    // the third real face, since the system font entry shifts the list by one.
    m_values.toolFont = tool <= 0 ? std::wstring() : m_toolFaces[std::size_t(tool)];
    const int out = m_outFont->GetSelection();
    // This list has no system font entry, so item 0 is a real face and only -1, the empty list,
    // stores an empty name.
    m_values.outFont = out < 0 ? std::wstring() : m_outFaces[std::size_t(out)];
    prgopt::StoreGeneral(qe::Profile::Application(), m_values);
    return true;
}

// ---- Merge

CPrjPPMerge::CPrjPPMerge(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "mergeOptions")
{
    m_loaded = prgopt::LoadMerge(qe::Profile::Application());
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_enabled = new wxCheckBox(this, 1262, "&Enable Merge", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                               "enableMerge");
    m_enabled->SetValue(m_loaded.enabled);
    m_enabled->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableCombos(); });
    top->Add(m_enabled, 0, wxALL, 8);
    // Ids, names, MergeCombos(), m_combos and the stored actions share one index from 0 to 4. A
    // change of order has to be made in all of them.
    static const int kIds[5] = {1147, 1149, 1148, 1151, 1263};
    static const char* kNames[5] = {"diffTypeObjExists", "otherPlcObjExists", "variableExists", "variableOverlaps",
                                    "pastedMappedVar"};
    // The object rows, the address check in its group, then the pasted mapped variable (in tab order).
    auto* objects = new wxFlexGridSizer(2, 6, 12);
    wxStaticBoxSizer* address = nullptr;
    auto* addressGrid = new wxFlexGridSizer(2, 6, 12);
    auto* pasted = new wxFlexGridSizer(2, 6, 12);
    for (std::size_t i = 0; i < 5; ++i) {
        const prgopt::CMergeCombo& combo = prgopt::MergeCombos()[i];
        // The address group is created only when its combo is due, after the first three, because
        // the tab order follows the order of creation.
        if (i == 3)
            address = Group(this, "Check address");
        wxWindow* parent = i == 3 ? static_cast<wxWindow*>(address->GetStaticBox()) : this;
        m_combos[i] = new wxChoice(parent, kIds[i], wxDefaultPosition, wxSize(200, -1), 0, nullptr, 0,
                                   wxDefaultValidator, kNames[i]);
        // The stored action selects the item just appended: if it is the second choice, the count
        // is 2 and item 1 is selected. If no choice matches, the combo stays without a selection,
        // which TransferDataFromWindow recognises.
        for (int action : combo.choices) {
            m_combos[i]->Append(prgopt::ActionText(action));
            if (action == m_loaded.actions[i])
                m_combos[i]->SetSelection(int(m_combos[i]->GetCount()) - 1);
        }
        Row(parent, i < 3 ? objects : i == 3 ? addressGrid : pasted, combo.caption, m_combos[i]);
    }
    top->Add(objects, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    address->Add(addressGrid, 0, wxALL, 6);
    top->Add(address, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(pasted, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
    EnableCombos();
}

// Needs all five combos to exist, so the constructor calls it last. A disabled combo keeps its
// selection, and its action is still stored.
void CPrjPPMerge::EnableCombos()
{
    for (wxChoice* combo : m_combos)
        combo->Enable(m_enabled->GetValue());
}

bool CPrjPPMerge::TransferDataFromWindow()
{
    // Leaves the profile untouched when the page was never opened, so confirming the sheet for
    // another page does not write merge rules.
    if (!m_visited)
        return true;
    prgopt::CMergeValues values;
    values.enabled = m_enabled->GetValue();
    for (std::size_t i = 0; i < 5; ++i) {
        // A stored action this combo does not offer (none selected) is kept as it was.
        const int item = m_combos[i]->GetSelection();
        // The items carry no data, so the action is found again from its text. Texts within one
        // combo must therefore differ from each other.
        values.actions[i] = item < 0 ? m_loaded.actions[i]
                                     : prgopt::ActionOfText(m_combos[i]->GetString(unsigned(item)).ToStdWstring());
    }
    prgopt::StoreMerge(qe::Profile::Application(), values);
    return true;
}
