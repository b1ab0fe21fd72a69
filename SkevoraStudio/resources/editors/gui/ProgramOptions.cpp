/*
 * Runs a modal sheet whose font list and size choice are thin views over a local CEditOptionPage.
 * The fonts are listed first, the names go to the model, and the model's indices then set the
 * selections. After that each choice the user makes goes straight back to the model. Only OK
 * reaches model.Ok(), whose result is returned; any other ending drops the model with its choices.
 */
#include "SkevoraStudio/resources/editors/gui/ProgramOptions.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "SkevoraStudio/resources/editors/core/EditOptionPage.h"
#include "SkevoraStudio/shell/gui/FixedPitchFonts.h"

namespace skevora {

bool RunProgramOptions(wxWindow* parent)
{
    wxDialog sheet(parent, wxID_ANY, "Program options", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* tabs = new wxNotebook(&sheet, wxID_ANY);
    auto* page = new wxPanel(tabs, 5483);
    tabs->AddPage(page, "Text Editors", true);

    auto* fonts = new wxListBox(page, 5486, wxDefaultPosition, wxSize(260, 200), 0, nullptr, wxLB_SORT | wxLB_SINGLE);
    FillFixedPitchFonts(fonts);
    auto* sizes = new wxChoice(page, 5478);
    for (int size : CEditOptionPage::Sizes())
        sizes->Append(wxString::Format("%d", size));

    CEditOptionPage model;
    std::vector<std::wstring> names;
    // The names are read back from the list box because wxLB_SORT settles their order, so a row
    // number in the list is also the model's font index.
    for (unsigned i = 0; i < fonts->GetCount(); ++i)
        names.push_back(fonts->GetString(i).ToStdWstring());
    model.Open(names);
    if (model.FontIndex() >= 0)
        fonts->SetSelection(model.FontIndex());
    sizes->SetSelection(model.SizeIndex());
    // Both handlers capture locals by reference, which holds because the sheet runs modally inside
    // this function.
    sizes->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { model.ChooseSize(sizes->GetSelection()); });
    fonts->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { model.ChooseFont(fonts->GetSelection()); });

    auto* grid = new wxFlexGridSizer(2, 2, 6, 16);
    grid->Add(new wxStaticText(page, wxID_ANY, "Font names"));
    grid->Add(new wxStaticText(page, wxID_ANY, "Font dimension"));
    grid->Add(fonts, 1, wxEXPAND);
    grid->Add(sizes, 0, wxALIGN_TOP);
    grid->AddGrowableRow(1);
    grid->AddGrowableCol(0);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    pageSizer->Add(grid, 1, wxEXPAND | wxALL, 12);
    page->SetSizer(pageSizer);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(tabs, 1, wxEXPAND | wxALL, 8);
    all->Add(sheet.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    sheet.SetSizerAndFit(all);
    // Enter accepts the sheet from any of its controls (the size list does not pass it to the default button).
    sheet.Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        // Other keys must be skipped here, or the lists would never receive them.
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            sheet.EndModal(wxID_OK);
        else
            event.Skip();
    });
    fonts->SetFocus();
    if (sheet.ShowModal() != wxID_OK)
        return false;
    return model.Ok();
}

} // namespace skevora
