#pragma once
// "Pages properties" (the project tree's "Properties", message 0x2B19): five pages over the page manager, the rules
// in CPagesPropertiesModel. "General", "System options", "Global OnTimer" and "Resources" write on OK; the buttons
// of "Language selection" act on the project at once, also when the sheet is cancelled afterwards.
#include <wx/propdlg.h>

#include "SkevoraStudio/resources/core/PagePropModels.h"
#include "SkevoraStudio/resources/core/SelVarModel.h"

class wxCheckBox;
class wxChoice;
class wxListBox;
class wxListView;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace skevora {

class CQeColorPicker;

class CPSPageProp : public wxPropertySheetDialog {
public:
    // selection: what the global procedure chooser's "Add" asks of the main frame (empty: "Add" stays disabled).
    CPSPageProp(wxWindow* parent, CPageManager* manager, SelectionHost selection = {});
    CPagesPropertiesModel& Model() { return m_model; }
    wxCheckBox* ResourceBox(int id) const;
    wxListBox* Languages() const { return m_languages; }
    wxListView* Pages() const { return m_pages; }

    bool TransferDataFromWindow() override;

private:
    PagesPropertiesHost MakeHost();
    wxWindow* GeneralPage(wxWindow* book);
    wxWindow* OptionsPage(wxWindow* book);
    wxWindow* LanguagesPage(wxWindow* book);
    wxWindow* TimerPage(wxWindow* book);
    wxWindow* ResourcesPage(wxWindow* book);
    void ShowLanguages();
    void ShowResources();

    CPageManager* m_manager;
    CPagesPropertiesModel m_model;
    SelectionHost m_selection;
    // A list view, not a list box: GTK's list box selects its first row when it gets the focus, and OK would then
    // make that page the start page of a project that has none.
    wxListView* m_pages = nullptr;
    wxRadioButton* m_flat = nullptr;
    wxRadioButton* m_hierarchical = nullptr;
    wxChoice* m_font = nullptr;
    CQeColorPicker* m_textColour = nullptr;
    CQeColorPicker* m_backColour = nullptr;
    wxListBox* m_languages = nullptr;
    wxStaticText* m_current = nullptr;
    wxStaticText* m_languageId = nullptr;
    wxTextCtrl* m_timer = nullptr;
    wxWindow* m_resources = nullptr;
};

} // namespace skevora
