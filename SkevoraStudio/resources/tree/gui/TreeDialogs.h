#pragma once
// The project tree's dialogs on wxWidgets:
//   CDlgRenPage (5699 "Rename page"): a page name, checked as an identifier on OK;
//   CDlgShow (5213): a text, read-only unless editable (the overwrite question of the variables import, the page's
//     "Description");
//   CDlgImportBmp (5192 "Import bitmap into project"): an image file beside its conversion to the target's colours,
//     the bitmap's name and its transparency colour picked on the converted image (core/BitmapImport.h);
//   CDlgObjBrowser (5212 "Object browser"): a template's pages by a name filter, copied into the project;
//   CDlgTemplatesList (5214 "Template list"): the project's templates added from files, removed, exported, edited.
// Each works on plain values its caller sets before ShowModal and reads after OK; input errors are message boxes that
// keep the dialog open. Each passes through the dictionary when it opens.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "SkevoraStudio/resources/tree/core/BitmapImport.h"
#include "SkevoraStudio/resources/tree/core/TemplateDialogs.h"

class CPageManager;
class CTemplatePage;
class wxComboBox;
class wxListBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

namespace skevora {

enum TreeDialogControl : int {
    IDC_PAGE_NAME = 5420,
    IDC_LANGUAGE_LIST = 5523,
    IDC_FIND_FONT = 5635,
    IDC_REPLACE_FONT = 5637,
    IDC_SHOW_TEXT = 5595,
    IDC_SHOW_OK = 5596,
    IDC_BMP_BROWSE = 5425,
    IDC_BMP_SOURCE = 5515,
    IDC_BMP_CONVERTED = 5517,
    IDC_BMP_NAME = 5518,
    IDC_BMP_SWATCH = 5564,
    IDC_BMP_RESET = 5565,
    IDC_BMP_HEIGHT = 5574,
    IDC_BMP_WIDTH = 5577,
    IDC_BMP_RED = 5579,
    IDC_BMP_GREEN = 5582,
    IDC_BMP_BLUE = 5583,
    IDC_BMP_TRANSPARENCY = 5722,
    IDC_BROWSER_LIST = 5593,
    IDC_BROWSER_FILTER = 5676,
    IDC_BROWSER_IMPORT = 5681,
    IDC_BROWSER_DELETE = 5682,
    IDC_TEMPLATES_LIST = 5462,
    IDC_TEMPLATES_REMOVE = 5463,
    IDC_TEMPLATES_ADD = 5471,
    IDC_TEMPLATES_REMOVE_ALL = 5472,
    IDC_TEMPLATES_EXPORT = 5474,
    IDC_TEMPLATES_EDIT = 5476,
};

class CDlgRenPage : public wxDialog {
public:
    // title: the window's title when not empty ("Page name" for template pages).
    CDlgRenPage(wxWindow* parent, const std::wstring& name, const std::wstring& title = {});
    std::wstring m_name;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_edit = nullptr;
};

// "Replace font" (5258): the font to find (an editable box) and its replacement (a list), both sorted.
class CDlgReplaceFont : public wxDialog {
public:
    CDlgReplaceFont(wxWindow* parent, CPageManager& manager);
    std::wstring m_find;
    std::wstring m_replacement;
    bool TransferDataFromWindow() override;

private:
    wxComboBox* m_findBox = nullptr;
    wxComboBox* m_replaceBox = nullptr;
};

// The language list (5256): one language of the map chosen; OK without a choice does nothing.
class CLangListDlg : public wxDialog {
public:
    // languages: name to identifier (not owned); title: the window's title.
    CLangListDlg(wxWindow* parent, const std::unordered_map<std::wstring, std::int32_t>& languages,
                 const std::wstring& title);
    std::wstring m_name;
    std::int32_t m_id = -1;
    bool TransferDataFromWindow() override;

private:
    wxListBox* m_list = nullptr;
    std::vector<std::pair<std::wstring, std::int32_t>> m_entries;
};

class CDlgShow : public wxDialog {
public:
    CDlgShow(wxWindow* parent, const std::wstring& title, const std::wstring& text, bool editable);
    std::wstring GetText() const;

private:
    wxTextCtrl* m_edit = nullptr;
};

// An image of the bitmap import dialog, drawn shrunk to the window (never grown).
class CWndBitmap : public wxPanel {
public:
    CWndBitmap(wxWindow* parent, int id, const wxString& name);
    void SetImage(const CBitmapImage* image);
    // The image point under a window point; false outside the drawn image.
    bool ImagePoint(const wxPoint& point, int& x, int& y) const;

private:
    void OnPaint(wxPaintEvent& event);
    const CBitmapImage* m_image = nullptr;
    wxBitmap m_bitmap;
};

class CDlgImportBmp : public wxDialog {
public:
    CDlgImportBmp(wxWindow* parent, CPageManager* manager);
    CBitmapImportModel& Model() { return m_model; }
    // Loads a file as Browse does after its file dialog.
    bool LoadFile(const std::wstring& path);

private:
    void OnBrowse(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnPick(wxMouseEvent& event);
    void ShowFields();

    CBitmapImportModel m_model;
    wxTextCtrl* m_name = nullptr;
    CWndBitmap* m_source = nullptr;
    CWndBitmap* m_converted = nullptr;
    wxPanel* m_swatch = nullptr;
    wxStaticText* m_transparencyLabel = nullptr;
    wxTextCtrl* m_height = nullptr;
    wxTextCtrl* m_width = nullptr;
    wxTextCtrl* m_red = nullptr;
    wxTextCtrl* m_green = nullptr;
    wxTextCtrl* m_blue = nullptr;
    wxWindow* m_reset = nullptr;
    std::vector<wxWindow*> m_colourControls;
};

class CDlgObjBrowser : public wxDialog {
public:
    CDlgObjBrowser(wxWindow* parent, CPageManager& manager, CTemplatePage& templatePage, bool allowDelete,
                   bool allowImport);
    bool Modified() const { return m_modified; }
    // Called for every page copied into the project (the tree refills).
    std::function<void()> onPageAdded;

private:
    void Fill();
    void UpdateButtons();
    void OnImport(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);

    CPageManager& m_manager;
    CTemplatePage& m_template;
    bool m_allowDelete;
    bool m_allowImport;
    bool m_modified = false;
    wxTextCtrl* m_filter = nullptr;
    wxListCtrl* m_list = nullptr;
    std::vector<BrowserEntry> m_entries;
};

class CDlgTemplatesList : public wxDialog {
public:
    CDlgTemplatesList(wxWindow* parent, CPageManager& manager);
    bool Modified() const { return m_model.Modified(); }

private:
    void Fill();
    void UpdateButtons();
    std::vector<std::wstring> SelectedNames() const;

    CPageManager& m_manager;
    CTemplatesListModel m_model;
    wxListCtrl* m_list = nullptr;
};

// A message box of the designer (the application's service; a plain box without one).
int TreeMessageBox(const std::wstring& text, unsigned flags);

// The manual at the help number (core/TreeHelp.h), through the application's help; false without one.
bool ShowTreeHelp(std::uint32_t helpId);
// F1 and the context help of the window (a dialog, or a window of the frame) open the manual at the help number.
void InstallTreeHelp(wxWindow& window, std::uint32_t helpId);

} // namespace skevora
