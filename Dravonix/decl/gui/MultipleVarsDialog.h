#pragma once
// CDlgCreateMultipleVars (1372 "Create multiple variables"): prefix, suffix, type, attribute and the counter
// From, To, Step with the example line; the checks and the series are CMultipleVarsModel's. The caller creates
// the variables after OK from GetNames, the type name and the attribute.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Dravonix/decl/core/MultipleVarsModel.h"

class CPLCVarsDocument;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CDlgCreateMultipleVars : public wxDialog {
public:
    // data: the calling view's variables (the attribute choice and the name checks); may be null.
    CDlgCreateMultipleVars(wxWindow* parent, CPLCVarsDocument* data);
    bool GetNames(std::vector<std::wstring>& names) const { return m_model.GetNames(names); }
    const CMultipleVarsModel& Model() const { return m_model; }
    wxTextCtrl* PrefixEdit() const { return m_prefix; }
    wxStaticText* Example() const { return m_example; }

private:
    void Read();
    void OnChange(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    CPLCVarsDocument* m_data;
    CMultipleVarsModel m_model;
    wxTextCtrl* m_prefix = nullptr;
    wxTextCtrl* m_suffix = nullptr;
    wxTextCtrl* m_type = nullptr;
    wxTextCtrl* m_from = nullptr;
    wxTextCtrl* m_to = nullptr;
    wxTextCtrl* m_step = nullptr;
    wxChoice* m_attribute = nullptr;
    wxStaticText* m_example = nullptr;
    std::vector<int> m_attributeValues;
};
