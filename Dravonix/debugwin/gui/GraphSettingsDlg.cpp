/*
 * Edits the settings of an oscilloscope's graph: one row per track, plus general values such as
 * scale and buffer size. The base class owns the controls, the filling and the Apply logic, while
 * the two derived dialogs supply the general part through GeneralChanged, ApplyGeneral and
 * FillGeneral. Texts are read from the model into the controls, compared with it on each edit to
 * switch Apply on or off, and written back by OnApply, which then reads them again. A derived
 * constructor must call BuildCommon, then BuildRows, and Finish last, because Finish fills
 * controls that the earlier steps create.
 */
#include "Dravonix/debugwin/gui/GraphSettingsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/debugwin/gui/GraphicView.h"
#include "QeDrawing/GraphModel.h"
#include "QeDrawing/Track.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/watch/WatchManager.h"

// ---- the common part

CDlgGraphSettings::CDlgGraphSettings(wxWindow* parent, const wxString& title, const wxString& name,
                                     CGraphModel& graph, CGraphicView& view, bool sync)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, name),
      m_graph(graph), m_view(view), m_rules(graph, sync)
{
}

// Makes a fixed number of rows, whatever the graph holds. They start disabled, and FillRows
// enables those that have a track, so spare rows stay empty and cannot be edited.
void CDlgGraphSettings::BuildRows(wxSizer* sizer, int rows)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Tracks");
    // The controls are children of the static box itself, the parent wxWidgets expects for windows
    // placed in a wxStaticBoxSizer.
    wxWindow* parent = box->GetStaticBox();
    // Five columns, one for each header below; every row must add exactly five cells, or the
    // following rows shift sideways.
    auto* grid = new wxFlexGridSizer(5, FromDIP(4), FromDIP(8));
    grid->AddGrowableCol(0, 1);
    for (const char* header : {"Name", "Unit", "Value/div", "Offset", "Hide"})
        grid->Add(new wxStaticText(parent, wxID_ANY, header), 0, wxALIGN_CENTER_VERTICAL);
    const wxSize edit(FromDIP(70), -1);
    for (int i = 0; i < rows; ++i) {
        Row row;
        row.name = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(150), -1),
                                    wxST_ELLIPSIZE_END);
        row.unit = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, edit, 0, wxDefaultValidator,
                                  wxString::Format("unit%d", i));
        row.scale = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, edit, 0, wxDefaultValidator,
                                   wxString::Format("scale%d", i));
        row.offset = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, edit, 0, wxDefaultValidator,
                                    wxString::Format("offset%d", i));
        row.hide = new wxCheckBox(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                  wxString::Format("hide%d", i));
        grid->Add(row.name, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
        for (wxWindow* control : {static_cast<wxWindow*>(row.unit), static_cast<wxWindow*>(row.scale),
                                  static_cast<wxWindow*>(row.offset)}) {
            grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
            control->Disable();
            control->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Evaluate(); });
        }
        grid->Add(row.hide, 0, wxALIGN_CENTER);
        row.hide->Disable();
        row.hide->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Evaluate(); });
        m_rows.push_back(row);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, FromDIP(6));
    sizer->Add(box, 0, wxEXPAND | wxALL, FromDIP(8));
}

// Creates the common controls but returns only the check boxes in a sizer. m_hscale and m_buffer
// are left for the caller to place, since the two dialogs show them with different units and
// neighbours.
wxSizer* CDlgGraphSettings::BuildCommon(wxWindow* parent)
{
    auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
    m_grid = new wxCheckBox(parent, 646, "Show &grid");
    m_timeBar = new wxCheckBox(parent, 648, "Show &time bar");
    m_list = new wxCheckBox(parent, 650, "Show tracks &list");
    for (wxCheckBox* box : {m_grid, m_timeBar, m_list}) {
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Evaluate(); });
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        // The grid has two columns; this empty cell fills the second one, so the next check box
        // starts a new line.
        grid->AddSpacer(0);
    }
    m_hscale = new wxTextCtrl(parent, 998, "", wxDefaultPosition, wxSize(FromDIP(80), -1), 0, wxDefaultValidator,
                              "hscale");
    m_buffer = new wxTextCtrl(parent, 1000, "", wxDefaultPosition, wxSize(FromDIP(80), -1), 0, wxDefaultValidator,
                              "buffer");
    for (wxTextCtrl* text : {m_hscale, m_buffer})
        text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Evaluate(); });
    return grid;
}

// Must run last in a derived constructor: it fits the window to the finished layout and calls the
// derived FillGeneral, which writes to controls that have to exist by then.
void CDlgGraphSettings::Finish(wxSizer* top)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    m_apply = new wxButton(this, wxID_APPLY, "&Apply");
    m_apply->SetId(wxID_APPLY);
    buttons->AddButton(m_apply);
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(top);
    m_apply->Disable();
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); });
    // OK applies first and then skips the event, so the standard handling of wxDialog still closes
    // the window.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        OnApply();
        e.Skip();
    }, wxID_OK);
    FillRows();
    FillGeneral();
    // The controls now show the model's own values, so there is nothing to apply yet.
    m_apply->Disable();
    CentreOnParent();
}

void CDlgGraphSettings::FillRows()
{
    // While this flag is set Evaluate returns at once, so half-filled rows are never compared with
    // the tracks.
    m_filling = true;
    // Bounded by both the tracks and the rows built: with 3 tracks and 8 rows only the first 3 are
    // filled, and tracks beyond the last row are not shown.
    for (int i = 0; i < m_rules.Rows() && i < RowCount(); ++i) {
        const CTrack* track = m_rules.Track(i);
        if (!track)
            continue;
        const scope::RowTexts texts = scope::RowFromTrack(*track);
        Row& row = m_rows[std::size_t(i)];
        row.name->SetLabel(wxString(track->Name()));
        // ChangeValue sends no text event, unlike SetValue on a text control.
        row.unit->ChangeValue(wxString(texts.unit));
        row.scale->ChangeValue(wxString(texts.scale));
        row.offset->ChangeValue(wxString(texts.offset));
        row.hide->SetValue(texts.hide);
        for (wxWindow* control : {static_cast<wxWindow*>(row.unit), static_cast<wxWindow*>(row.scale),
                                  static_cast<wxWindow*>(row.offset), static_cast<wxWindow*>(row.hide)})
            control->Enable();
    }
    m_filling = false;
}

// Returns the texts as typed. Nothing is parsed here; m_rules gets them in this form both for
// comparing and for applying.
scope::RowTexts CDlgGraphSettings::RowTexts(int i) const
{
    const Row& row = m_rows[std::size_t(i)];
    return {row.unit->GetValue().ToStdWstring(), row.scale->GetValue().ToStdWstring(),
            row.offset->GetValue().ToStdWstring(), row.hide->GetValue()};
}

// Reads only the controls both dialogs share; the polling text is added by CDlgAsynGraph.
scope::GeneralTexts CDlgGraphSettings::CommonTexts() const
{
    scope::GeneralTexts t;
    t.grid = m_grid->GetValue();
    t.timeBar = m_timeBar->GetValue();
    t.list = m_list->GetValue();
    t.hscale = m_hscale->GetValue().ToStdWstring();
    t.buffer = m_buffer->GetValue().ToStdWstring();
    return t;
}

// Clears m_filling on the way out, so a caller with more controls to fill has to set it again.
void CDlgGraphSettings::ShowCommon(const scope::GeneralTexts& t)
{
    m_filling = true;
    m_grid->SetValue(t.grid);
    m_timeBar->SetValue(t.timeBar);
    m_list->SetValue(t.list);
    m_hscale->ChangeValue(wxString(t.hscale));
    m_buffer->ChangeValue(wxString(t.buffer));
    m_filling = false;
}

// Works out the state afresh on every edit instead of keeping a changed mark, so typing an old
// value back can grey Apply again. m_apply is null until Finish creates it, and events that come
// earlier are ignored.
void CDlgGraphSettings::Evaluate()
{
    if (m_filling || !m_apply)
        return;
    bool changed = GeneralChanged();
    // The loop stops at the first difference, as one is enough to enable Apply.
    for (int i = 0; i < m_rules.Rows() && i < RowCount() && !changed; ++i)
        changed = m_rules.RowChanged(i, RowTexts(i));
    m_apply->Enable(changed);
}

// Used by both Apply and OK. All shown rows are handed over together, changed or not, and the
// general part is written only when it differs from the model.
void CDlgGraphSettings::OnApply()
{
    std::vector<scope::RowTexts> rows;
    for (int i = 0; i < m_rules.Rows() && i < RowCount(); ++i)
        rows.push_back(RowTexts(i));
    m_rules.ApplyRows(rows);
    // Reading the rows back shows what the tracks hold now, which need not be the text that was
    // typed.
    FillRows();
    if (GeneralChanged()) {
        ApplyGeneral();
        FillGeneral();
    }
    // Comes after both parts are written, so the view's scale texts are made from the new values.
    m_view.UpdateScaleTexts();
    if (m_apply)
        m_apply->Disable();
}

// ---- CDlgAsynGraph

CDlgAsynGraph::CDlgAsynGraph(wxWindow* parent, CGraphModel& graph, CGraphicView& view, CWatchManager* watch)
    : CDlgGraphSettings(parent, "Oscilloscope settings", "oscilloscopeSettings", graph, view, false), m_watch(watch)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* general = new wxStaticBoxSizer(wxVERTICAL, this, "General");
    wxWindow* box = general->GetStaticBox();
    // Has to come before the calls of add below, which place the m_hscale and m_buffer created
    // here.
    wxSizer* grid = BuildCommon(box);
    auto* values = new wxFlexGridSizer(3, FromDIP(6), FromDIP(8));
    m_polling = new wxTextCtrl(box, 995, "", wxDefaultPosition, wxSize(FromDIP(80), -1), 0, wxDefaultValidator,
                               "polling");
    m_polling->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Evaluate(); });
    m_rate = new wxStaticText(box, 1001, "0.00", wxDefaultPosition, wxSize(FromDIP(80), -1), 0, "realRate");
    // Adds one line of three cells, label, control and unit, to match the three columns of the
    // grid.
    const auto add = [&](const char* label, wxWindow* control, const char* unit) {
        values->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        values->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        values->Add(new wxStaticText(box, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
    };
    add("&Horizontal scale", m_hscale, "ms/div");
    add("Sample &polling rate", m_polling, "ms");
    add("&Buffer size", m_buffer, "samples");
    add("Real rate", m_rate, "ms");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(grid, 0, wxALL, FromDIP(6));
    row->AddSpacer(FromDIP(24));
    row->Add(values, 0, wxALL, FromDIP(6));
    general->Add(row);
    top->Add(general, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    BuildRows(top, scope::kAsyncRows);
    Finish(top);
    // The id 1 given to the timer is the one the handler is bound to; a different id would leave
    // the rate at 0.00.
    m_timer.SetOwner(this, 1);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_rate->SetLabel(wxString::Format("%.2f", m_view.AveragePeriod()));
    }, 1);
    // Twice a second the measured average period is shown. It is display only and takes no part in
    // Evaluate or OnApply.
    m_timer.Start(500);
}

// Without a watch manager the rate counts as 0, both when the dialog is filled and when it is
// compared.
unsigned CDlgAsynGraph::RefreshRate() const
{
    return m_watch ? m_watch->GetRefreshRate() : 0;
}

scope::GeneralTexts CDlgAsynGraph::Texts() const
{
    scope::GeneralTexts t = CommonTexts();
    t.polling = m_polling->GetValue().ToStdWstring();
    return t;
}

bool CDlgAsynGraph::GeneralChanged() const
{
    return scope::AsyncGeneralChanged(Texts(), m_graph, RefreshRate());
}

// The graph is updated in any case. The watch manager gets a new refresh rate only when the call
// returns one and a manager exists.
void CDlgAsynGraph::ApplyGeneral()
{
    if (const auto rate = scope::ApplyAsyncGeneral(Texts(), m_graph); rate && m_watch)
        m_watch->SetRefreshRate(std::uint16_t(*rate));
}

void CDlgAsynGraph::FillGeneral()
{
    const scope::GeneralTexts t = scope::AsyncGeneral(m_graph, RefreshRate());
    ShowCommon(t);
    // Set again because ShowCommon has already cleared it.
    m_filling = true;
    m_polling->ChangeValue(wxString(t.polling));
    m_filling = false;
}

// ---- CDlgSynGraph

CDlgSynGraph::CDlgSynGraph(wxWindow* parent, CGraphRealDebug* trigger, CGraphModel& graph, CGraphicView& view,
                           std::uint32_t maximum)
    : CDlgGraphSettings(parent, "Syncronous oscilloscope settings", "graphicTriggerSettings", graph, view, true),
      m_trigger(trigger), m_maximum(maximum)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* general = new wxStaticBoxSizer(wxVERTICAL, this, "General");
    wxWindow* box = general->GetStaticBox();
    wxSizer* grid = BuildCommon(box);
    auto* values = new wxFlexGridSizer(3, FromDIP(6), FromDIP(8));
    values->Add(new wxStaticText(box, wxID_ANY, "&Horizontal scale"), 0, wxALIGN_CENTER_VERTICAL);
    values->Add(m_hscale, 0, wxALIGN_CENTER_VERTICAL);
    values->Add(new wxStaticText(box, wxID_ANY, "samples/div"), 0, wxALIGN_CENTER_VERTICAL);
    values->Add(new wxStaticText(box, wxID_ANY, "&Buffer size"), 0, wxALIGN_CENTER_VERTICAL);
    values->Add(m_buffer, 0, wxALIGN_CENTER_VERTICAL);
    // This only tells the user the limit; the same maximum is passed on with the texts in
    // ApplyGeneral.
    values->Add(new wxStaticText(box, 1002, wxString::Format("samples (max. %d)", int(maximum))), 0,
                wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(grid, 0, wxALL, FromDIP(6));
    row->AddSpacer(FromDIP(24));
    row->Add(values, 0, wxALL, FromDIP(6));
    general->Add(row);
    auto* condition = new wxBoxSizer(wxHORIZONTAL);
    condition->Add(new wxStaticText(box, wxID_ANY, "Condition:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    m_condition = new wxStaticText(box, 864, "", wxDefaultPosition, wxSize(FromDIP(300), -1),
                                   wxST_ELLIPSIZE_END | wxBORDER_SUNKEN, "condition");
    condition->Add(m_condition, 1, wxALIGN_CENTER_VERTICAL);
    // Exact fit: the theme pads a text button wider than these 32 pixels (its label was drawn nowhere and GTK
    // warned). Exact fit drops the vertical padding too: the height stays that of an ordinary button.
    auto* probe = new wxButton(box, wxID_ANY, "...");
    // The probe button exists only to be measured. It is destroyed before the real one is made, so
    // it never enters a sizer.
    const int height = probe->GetBestSize().y;
    probe->Destroy();
    auto* edit = new wxButton(box, 867, "...", wxDefaultPosition, wxSize(FromDIP(32), height), wxBU_EXACTFIT);
    edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCondition(); });
    condition->Add(edit, 0, wxLEFT, FromDIP(6));
    general->Add(condition, 0, wxEXPAND | wxALL, FromDIP(6));
    top->Add(general, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    BuildRows(top, scope::kSyncRows);
    // m_condition must exist by now, because FillGeneral, called from Finish, sets its label.
    Finish(top);
}

std::uint32_t CDlgSynGraph::Counter() const
{
    return m_trigger ? std::uint32_t(m_trigger->GetCounter()) : 0;
}

scope::GeneralTexts CDlgSynGraph::Texts() const
{
    return CommonTexts();
}

// The trigger's counter is used only when it has installed variables; otherwise 0 is passed.
// FillGeneral makes the same choice, so filling and comparing start from the same number.
bool CDlgSynGraph::GeneralChanged() const
{
    const bool copies = m_trigger && m_trigger->CountInstdVars() > 0;
    return scope::SyncGeneralChanged(Texts(), m_graph, copies ? Counter() : 0);
}

// The texts go to the graph together with the maximum, also without a trigger. A returned count is
// then stored as the trigger's counter.
void CDlgSynGraph::ApplyGeneral()
{
    if (const auto count = scope::ApplySyncGeneral(Texts(), m_graph, m_maximum); count && m_trigger)
        m_trigger->SetCounter(*count);
}

// Shows the condition in its inline form as the trigger holds it now; without a trigger the label
// stays empty.
void CDlgSynGraph::FillGeneral()
{
    const bool copies = m_trigger && m_trigger->CountInstdVars() > 0;
    ShowCommon(scope::SyncGeneral(m_graph, copies, copies ? Counter() : 0));
    if (m_trigger)
        m_condition->SetLabel(wxString(CAbstractRealDebug::InlineCondition(m_trigger->GetCondition())));
}

// A new condition goes to the trigger as soon as the inner dialog is confirmed, without waiting
// for Apply, so cancelling the settings afterwards does not take it back.
void CDlgSynGraph::OnCondition()
{
    if (!m_trigger)
        return;
    CDlgTriggerCond dialog(this, m_trigger->GetCondition());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring text = dialog.GetText();
    m_condition->SetLabel(wxString(CAbstractRealDebug::InlineCondition(text)));
    m_trigger->CompileBody(text, false);
    // Reads the trigger again after CompileBody, so the label ends up with the condition the
    // trigger really holds.
    FillGeneral();
}
