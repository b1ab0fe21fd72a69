#pragma once
// The oscilloscopes' settings dialogs: per track unit, value per division, offset and visibility, and the
// general settings: CDlgAsynGraph ("Oscilloscope settings": grid, time bar, track list, horizontal scale,
// the watch polling rate, the buffer size and the measured rate) and CDlgSynGraph ("Syncronous oscilloscope
// settings": the same display settings, the graphic trigger's sample count and its condition). Apply is
// enabled exactly while something differs from the graph. The rules are Dravonix/debugwin/core/GraphRules.h.
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/GraphRules.h"

class CGraphModel;
class CGraphicView;
class CGraphRealDebug;
class CWatchManager;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CDlgGraphSettings : public wxDialog {
public:
    struct Row {
        wxStaticText* name = nullptr;
        wxTextCtrl* unit = nullptr;
        wxTextCtrl* scale = nullptr;
        wxTextCtrl* offset = nullptr;
        wxCheckBox* hide = nullptr;
    };
    static constexpr int kApply = 880;

    int RowsInUse() const { return m_rules.Rows(); }
    const Row& GetRow(int i) const { return m_rows[std::size_t(i)]; }
    int RowCount() const { return int(m_rows.size()); }
    wxButton* ApplyButton() const { return m_apply; }
    wxCheckBox* Grid() const { return m_grid; }
    wxTextCtrl* HScale() const { return m_hscale; }
    wxTextCtrl* Buffer() const { return m_buffer; }
    void OnApply();
    // Re-evaluates Apply (what every change of a control does).
    void Evaluate();

protected:
    CDlgGraphSettings(wxWindow* parent, const wxString& title, const wxString& name, CGraphModel& graph,
                      CGraphicView& view, bool sync);
    // Builds the rows and the common general controls; the derived dialog adds its own and calls Finish.
    void BuildRows(wxSizer* sizer, int rows);
    wxSizer* BuildCommon(wxWindow* parent);
    void Finish(wxSizer* top);
    void FillRows();
    scope::RowTexts RowTexts(int row) const;
    scope::GeneralTexts CommonTexts() const;
    void ShowCommon(const scope::GeneralTexts& texts);
    virtual bool GeneralChanged() const = 0;
    virtual void ApplyGeneral() = 0;
    virtual void FillGeneral() = 0;

    CGraphModel& m_graph;
    CGraphicView& m_view;
    scope::CSettingsRules m_rules;
    std::vector<Row> m_rows;
    wxCheckBox* m_grid = nullptr;
    wxCheckBox* m_timeBar = nullptr;
    wxCheckBox* m_list = nullptr;
    wxTextCtrl* m_hscale = nullptr;
    wxTextCtrl* m_buffer = nullptr;
    wxButton* m_apply = nullptr;
    bool m_filling = false;
};

class CDlgAsynGraph : public CDlgGraphSettings {
public:
    CDlgAsynGraph(wxWindow* parent, CGraphModel& graph, CGraphicView& view, CWatchManager* watch);
    wxTextCtrl* Polling() const { return m_polling; }
    wxStaticText* RealRate() const { return m_rate; }

private:
    bool GeneralChanged() const override;
    void ApplyGeneral() override;
    void FillGeneral() override;
    scope::GeneralTexts Texts() const;
    unsigned RefreshRate() const;
    CWatchManager* m_watch;
    wxTextCtrl* m_polling = nullptr;
    wxStaticText* m_rate = nullptr;
    wxTimer m_timer;
};

class CDlgSynGraph : public CDlgGraphSettings {
public:
    CDlgSynGraph(wxWindow* parent, CGraphRealDebug* trigger, CGraphModel& graph, CGraphicView& view,
                 std::uint32_t maximum);
    wxStaticText* Condition() const { return m_condition; }
    void OnCondition();

private:
    bool GeneralChanged() const override;
    void ApplyGeneral() override;
    void FillGeneral() override;
    scope::GeneralTexts Texts() const;
    std::uint32_t Counter() const;
    CGraphRealDebug* m_trigger;
    std::uint32_t m_maximum;
    wxStaticText* m_condition = nullptr;
};
