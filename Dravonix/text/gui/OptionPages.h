#pragma once
// The option pages of the text editors: "Text Editors" (CILPPOption: the fonts of the code and variables editors,
// the colours of the text editors) and "Language" (CLangPPOption: the language of the user interface, in effect at
// the next start). Both take their values on OK (TransferDataFromWindow) and change nothing on Cancel.
#include <functional>

#include <wx/panel.h>

#include "text/model/EditorOptions.h"

class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxListBox;

class CILPPOption : public wxPanel {
public:
    // notify: called after OK stored the options (the frame broadcasts WM_APP_APPLYTEXTOPTIONS).
    CILPPOption(wxWindow* parent, std::function<void()> notify);
    bool TransferDataFromWindow() override;
    CTextEditorOptions& Options() { return m_options; }

private:
    void OnColorRow(wxCommandEvent& event);
    void OnColor(wxColourPickerEvent& event);
    CTextEditorOptions m_options;
    std::function<void()> m_notify;
    wxListBox* m_codeFonts = nullptr;
    wxChoice* m_codeSize = nullptr;
    wxListBox* m_varFonts = nullptr;
    wxChoice* m_varSize = nullptr;
    wxListBox* m_colors = nullptr;
    wxColourPickerCtrl* m_picker = nullptr;
    bool m_codeSizeChanged = false, m_varSizeChanged = false;
};

class CLangPPOption : public wxPanel {
public:
    explicit CLangPPOption(wxWindow* parent);
    CLanguageOptions& Options() { return m_options; }
    // "&Select" or a double click: the chosen code into the profile.
    void SelectLanguage();

private:
    CLanguageOptions m_options;
    wxListBox* m_list = nullptr;
};
