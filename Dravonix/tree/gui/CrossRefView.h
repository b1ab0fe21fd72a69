#pragma once
// The "Cross Reference" pane (59434): where a symbol of the project is declared, read and written, per
// context. A toolbar with the auto-find toggle (33108), the symbol combo (1264) and the context combo (1267)
// over a list of the references (Location, Access, Reference); a double click opens the source. The rows
// are the model's (Dravonix/tree/core/CrossRefModel.h); the list is virtual, so a symbol with tens of
// thousands of references shows at once. CPrjPPCrossRef is the project options' page "Cross Reference".
#include <cstdint>
#include <memory>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "Dravonix/tree/core/CrossRefModel.h"

class CPrjManager;
class CTreeImageList;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxToolBar;

class CCrossRefList;

class CCrossRefView : public wxPanel {
public:
    static constexpr int kAutoFindCommand = 33108, kAutoFindMenu = 1290, kSymbolCombo = 1264, kContextCombo = 1267,
                         kListId = 113;
    explicit CCrossRefView(wxWindow* parent);
    ~CCrossRefView() override;

    void SetPrjManager(CPrjManager* manager);
    // A source other than the project manager (tests, benchmarks); not owned.
    void SetSource(ICrossRefSource* source);
    void FillSymbolList(bool clearOnly);
    void ClearList();
    void ClearContexts();
    // An editor's request (WM_SHOW_XREF): shows the symbol's references in the context.
    void ShowReferences(const std::wstring& name, const std::wstring& context);
    bool GetAutoFind() const { return m_autoFind; }
    void ToggleAutoFind();
    void ApplyDarkTheme(bool dark);

    CCrossRefModel& Model() { return m_model; }
    wxListCtrl* List() const;
    wxComboBox* SymbolCombo() const { return m_symbols; }
    wxComboBox* ContextCombo() const { return m_contexts; }
    // The row's link to the source (the list's double click).
    bool OpenRow(long row);
    // Enter in the symbol field: the typed name's references (the field keeps the name).
    void FindTyped();
    // The text the pane shows while it has no rows (empty while it lists some).
    wxString HintText() const;

private:
    void ShowSymbols();
    void ShowContexts();
    void ShowRows();
    void OnSymbolChosen();
    void OnContextChosen();

    CCrossRefModel m_model;
    std::unique_ptr<CPrjCrossRefSource> m_prjSource;
    wxToolBar* m_bar = nullptr;
    wxComboBox* m_symbols = nullptr;
    wxComboBox* m_contexts = nullptr;
    wxStaticText* m_labels[2] = {nullptr, nullptr};
    CCrossRefList* m_list = nullptr;
    wxStaticText* m_hint = nullptr;
    CPrjManager* m_prj = nullptr;
    std::shared_ptr<CTreeImageList> m_images;
    bool m_autoFind = false;
    bool m_dark = false;
};

// The project options' page "Cross Reference": "Generate cross-reference" and the trace options.
class CPrjPPCrossRef : public wxPanel {
public:
    CPrjPPCrossRef(wxWindow* parent, bool generate, std::uint32_t options);
    bool Generate() const { return m_generate; }
    std::uint32_t Options() const { return m_options; }
    bool IsModified() const { return m_modified; }

private:
    void Update();
    wxCheckBox* m_generateBox = nullptr;
    std::vector<std::pair<wxCheckBox*, std::uint32_t>> m_boxes;
    bool m_generate;
    std::uint32_t m_options;
    bool m_modified = false;
};
