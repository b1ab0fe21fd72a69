/*
 * Builds a modal form over one chart track and keeps its controls and a CTrackDefModel in step.
 * The constructor loads the model from the track record, creates the controls, shows the model in
 * them and binds the handlers last. From then on a handler that needs the typed state calls Read,
 * lets the model apply its rules, then calls ShowModel or ShowLists to put the result back. The
 * two list boxes differ: their clicks go straight to the model as positions. OK runs through
 * TransferDataFromWindow and changes the model, not the track record passed in.
 */
#include "SkevoraStudio/resources/gui/TrackDefDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeInspector/gui/QeColorPicker.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"
#include "os/gui/DigitsValidator.h"

namespace skevora {
namespace {
constexpr int kBorder = 10;
constexpr int kGap = 6;
using M = CTrackDefModel;

std::wstring Value(const wxTextCtrl* edit)
{
    return edit->GetValue().ToStdWstring();
}
} // namespace

CDlgTrackDef::CDlgTrackDef(wxWindow* parent, const TChartTrack& track, CPageObj* object, CPageCodeObj* page,
                           CPageObjIntf* document, CPageManager* manager)
    : wxDialog(parent, wxID_ANY, "Track properties", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "trackProperties"),
      m_model(object, page, document, manager)
{
    // The model must be loaded and opened before a control is made: the filter entries, the colour
    // pickers and the first ShowLists and ShowModel take their contents from it.
    m_model.FromTrack(track);
    m_model.Open();
    // Both filter choices get the entries of Filters() in the same order, so a position in a
    // choice can be handed to the model as its filter index without translation.
    auto filter = [this](wxWindow* box, int id) {
        auto* choice = new wxChoice(box, id);
        for (const auto& entry : m_model.Filters())
            choice->Append(wxString(entry.text));
        return choice;
    };
    auto filterRow = [](wxWindow* box, wxChoice* choice) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(box, wxID_ANY, "F&ilter:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        row->Add(choice, 1, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    const wxSize listSize(FromDIP(230), FromDIP(150));

    // Data source.
    auto* data = new wxStaticBoxSizer(wxVERTICAL, this, "Data source");
    // Controls in a group are children of its static box, not of the dialog. Lookups by id still
    // reach them because FindWindow searches the window tree downwards.
    wxWindow* dataBox = data->GetStaticBox();
    m_data = new wxListBox(dataBox, M::IDC_DATA_LIST, wxDefaultPosition, listSize);
    m_dataFilter = filter(dataBox, M::IDC_DATA_FILTER);
    data->Add(m_data, 1, wxEXPAND | wxALL, kGap);
    data->Add(filterRow(dataBox, m_dataFilter), 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
    auto* indexRow = new wxBoxSizer(wxHORIZONTAL);
    m_indexed = new wxCheckBox(dataBox, M::IDC_INDEX, "Index");
    indexRow->Add(m_indexed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    // No member holds this edit or the other text fields. Read and ShowModel find them by id
    // through Edit, so an id must be used once in the dialog.
    indexRow->Add(new wxTextCtrl(dataBox, M::IDC_INDEX_TEXT), 1, wxALIGN_CENTER_VERTICAL);
    data->Add(indexRow, 0, wxEXPAND | wxALL, kGap);

    // Visibility conditions.
    auto* visibility = new wxStaticBoxSizer(wxVERTICAL, this, "Visibility conditions");
    wxWindow* visibilityBox = visibility->GetStaticBox();
    m_visibility = new wxListBox(visibilityBox, M::IDC_VISIBILITY_LIST, wxDefaultPosition, listSize);
    m_visibilityFilter = filter(visibilityBox, M::IDC_VISIBILITY_FILTER);
    visibility->Add(m_visibility, 1, wxEXPAND | wxALL, kGap);
    visibility->Add(filterRow(visibilityBox, m_visibilityFilter), 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
    auto* visibleRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a set and the next radio button joins it. The axis mode buttons further
    // down carry the style again, which keeps the two pairs independent.
    m_visibleVariable = new wxRadioButton(visibilityBox, M::IDC_VISIBLE_VARIABLE, "&Variable ", wxDefaultPosition,
                                          wxDefaultSize, wxRB_GROUP);
    m_visibleTrue = new wxRadioButton(visibilityBox, M::IDC_VISIBLE_TRUE, "&TRUE");
    visibleRow->Add(m_visibleVariable, 0, wxRIGHT, kBorder);
    visibleRow->Add(m_visibleTrue);
    visibility->Add(visibleRow, 0, wxALL, kGap);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(data, 1, wxEXPAND | wxRIGHT, kBorder);
    lists->Add(visibility, 1, wxEXPAND);

    // Track appearance and Y axis.
    const wxRect colourButton(0, 0, FromDIP(50), FromDIP(22));
    auto* appearance = new wxStaticBoxSizer(wxHORIZONTAL, this, "Track appearance");
    wxWindow* appearanceBox = appearance->GetStaticBox();
    // Slot 0 is the track's colour; the bars take slots 1 to 3, bar i at i + 1. Read relies on
    // this numbering.
    m_colours[0] = new CQeColorPicker(appearanceBox, M::IDC_COLOUR, colourButton, m_model.Picker(M::IDC_COLOUR));
    appearance->Add(m_colours[0], 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    appearance->Add(new wxStaticText(appearanceBox, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    // Read does not depend on the validator alone: it goes through TypedNumber, which also copes
    // with an empty field.
    appearance->Add(new wxTextCtrl(appearanceBox, M::IDC_WIDTH, wxEmptyString, wxDefaultPosition,
                                   wxSize(FromDIP(48), -1), 0, qe::CDigitsValidator()),
                    0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);

    auto* axis = new wxStaticBoxSizer(wxVERTICAL, this, "Y Axis");
    wxWindow* axisBox = axis->GetStaticBox();
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    m_scaleOffset = new wxRadioButton(axisBox, M::IDC_SCALE_OFFSET, "Scale/offset", wxDefaultPosition, wxDefaultSize,
                                      wxRB_GROUP);
    m_minMax = new wxRadioButton(axisBox, M::IDC_MIN_MAX, "Min/max");
    modes->Add(m_scaleOffset, 0, wxRIGHT, kBorder);
    modes->Add(m_minMax);
    axis->Add(modes, 0, wxALL, kGap);
    // The minimum and maximum rows take the scale and offset rows' places: only one pair shows.
    auto* grid = new wxFlexGridSizer(3, wxSize(kGap, kGap));
    grid->AddGrowableCol(1, 1);
    struct AxisRow {
        int label, edit, browse;
        const char* text;
    };
    // Label, edit and button carry ids so that ApplyControlStates can hide a row through the
    // model's States. A flex grid gives no height to a row whose cells are all hidden, so the
    // three must be hidden together.
    for (const AxisRow& row : {AxisRow{M::IDC_SCALE_LABEL, M::IDC_SCALE, M::IDC_SCALE_BROWSE, "Y Scale (0 for auto)"},
                               AxisRow{M::IDC_OFFSET_LABEL, M::IDC_OFFSET, M::IDC_OFFSET_BROWSE, "Y Offset"},
                               AxisRow{M::IDC_MIN_LABEL, M::IDC_MIN, M::IDC_MIN_BROWSE, "Y Min value"},
                               AxisRow{M::IDC_MAX_LABEL, M::IDC_MAX, M::IDC_MAX_BROWSE, "Y Max value"}}) {
        grid->Add(new wxStaticText(axisBox, row.label, row.text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(axisBox, row.edit, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(90), -1)), 1,
                  wxEXPAND);
        grid->Add(new wxButton(axisBox, row.browse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    }
    grid->Add(new wxStaticText(axisBox, wxID_ANY, "Y Label step"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(axisBox, M::IDC_LABEL_STEP, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(48), -1), 0,
                             qe::CDigitsValidator()));
    // Fills the browse column, which this row has no button for, so that the grid keeps three
    // cells to a row.
    grid->AddSpacer(0);
    axis->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(appearance, 0, wxALIGN_TOP | wxRIGHT, kBorder);
    middle->Add(axis, 1, wxEXPAND);

    // Horizontal bars.
    auto* bars = new wxStaticBoxSizer(wxVERTICAL, this, "Horizontal Bars");
    wxWindow* barsBox = bars->GetStaticBox();
    auto* barGrid = new wxFlexGridSizer(6, wxSize(kGap, kGap));
    barGrid->AddGrowableCol(1, 1);
    barGrid->AddGrowableCol(3, 1);
    // The id arrays run in parallel: position i in kBarNames, kBarValues, kBarBrowse and
    // kBarColours belongs to the same bar. A further bar would also need a larger m_colours, which
    // has four slots.
    for (std::size_t i = 0; i < M::kBarNames.size(); ++i) {
        barGrid->Add(new wxStaticText(barsBox, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
        barGrid->Add(new wxTextCtrl(barsBox, M::kBarNames[i]), 1, wxEXPAND);
        barGrid->Add(new wxStaticText(barsBox, wxID_ANY, "Value"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
        barGrid->Add(new wxTextCtrl(barsBox, M::kBarValues[i]), 1, wxEXPAND);
        barGrid->Add(new wxButton(barsBox, M::kBarBrowse[i], "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
        auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
        colourRow->Add(new wxStaticText(barsBox, wxID_ANY, "Color"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        m_colours[i + 1] = new CQeColorPicker(barsBox, M::kBarColours[i], colourButton,
                                              m_model.Picker(M::kBarColours[i]));
        colourRow->Add(m_colours[i + 1]);
        barGrid->Add(colourRow, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
    }
    bars->Add(barGrid, 0, wxEXPAND | wxALL, kGap);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(bars, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    SetEscapeId(wxID_CANCEL);
    m_dataFilter->SetSelection(m_model.DataFilter());
    m_visibilityFilter->SetSelection(m_model.VisibilityFilter());
    // Lists and fields are filled before the size is taken, so that the fitted dialog allows for
    // the rows that show and not for hidden ones. No handler is bound yet, so filling cannot feed
    // back into the model.
    ShowLists();
    ShowModel();
    sizer->SetSizeHints(this);

    // Read runs first so that the model has the fields as typed when the filter changes. Just the
    // lists are refilled; the edits keep their text and caret.
    m_dataFilter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        Read();
        m_model.ChooseDataFilter(event.GetSelection());
        ShowLists();
    });
    m_visibilityFilter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        Read();
        m_model.ChooseVisibilityFilter(event.GetSelection());
        ShowLists();
    });
    // The position counts in the list as DataNames last filled it. If the list were not refilled
    // after a filter change, the same position could mean another name to the model.
    m_data->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { m_model.PickData(event.GetSelection()); });
    m_visibility->Bind(wxEVT_LISTBOX,
                       [this](wxCommandEvent& event) { m_model.PickVisibility(event.GetSelection()); });
    // Both buttons share one handler, which asks for the state of the pair instead of the sender.
    // ShowModel then applies the control states that go with the new choice.
    for (wxRadioButton* radio : {m_visibleVariable, m_visibleTrue})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            Read();
            m_model.ChooseVisibility(m_visibleVariable->GetValue());
            ShowModel();
        });
    // Mode 1 is minimum and maximum, mode 0 scale and offset, the same coding as in Read and
    // ShowModel. The switch can swap rows of the grid, hence the Layout afterwards.
    for (wxRadioButton* radio : {m_scaleOffset, m_minMax})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            Read();
            m_model.ChooseYMode(m_minMax->GetValue() ? 1 : 0);
            ShowModel();
            Layout();
        });
    // An id in this list needs a button created above, as the result of FindWindow is used without
    // a test.
    std::vector<int> browse{M::IDC_SCALE_BROWSE, M::IDC_OFFSET_BROWSE, M::IDC_MIN_BROWSE, M::IDC_MAX_BROWSE};
    browse.insert(browse.end(), M::kBarBrowse.begin(), M::kBarBrowse.end());
    for (int id : browse)
        FindWindow(id)->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
            // ShowModel rewrites every text field, so without this Read a successful Browse would
            // put back the old text of fields typed in since. When Browse returns false the screen
            // is left as it is.
            Read();
            if (m_model.Browse(id))
                ShowModel();
        });
    TranslateValueDialog(*this);
    CentreOnParent();
}

// Finds a text field by its id anywhere below the dialog. The result is null for an unknown id or
// a control of another kind; Read and ShowModel use it untested, so the ids they pass must belong
// to text fields made in the constructor.
wxTextCtrl* CDlgTrackDef::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

// Refills both lists from the model. A selected position outside the names, such as -1, leaves
// that list without a selection.
void CDlgTrackDef::ShowLists()
{
    FillListBox(m_data, m_model.DataNames(), m_model.SelectedData());
    FillListBox(m_visibility, m_model.VisibilityNames(), m_model.SelectedVisibility());
}

// Copies the form into the model's values. List selections and filters are not part of this: their
// own events hand them over.
void CDlgTrackDef::Read()
{
    M::Values& v = m_model.values;
    v.indexed = m_indexed->GetValue();
    v.index = Value(Edit(M::IDC_INDEX_TEXT));
    v.visibleAlways = m_visibleTrue->GetValue();
    // A field left empty keeps the former number: with a width of 3 in the model, a cleared edit
    // reads back as 3, not 0.
    v.width = TypedNumber(Edit(M::IDC_WIDTH), v.width);
    v.labelStep = TypedNumber(Edit(M::IDC_LABEL_STEP), v.labelStep);
    v.yScale = Value(Edit(M::IDC_SCALE));
    v.yOffset = Value(Edit(M::IDC_OFFSET));
    v.yMin = Value(Edit(M::IDC_MIN));
    v.yMax = Value(Edit(M::IDC_MAX));
    v.yMode = m_minMax->GetValue() ? 1 : 0;
    v.colour = m_colours[0]->GetColour();
    for (std::size_t i = 0; i < v.bars.size(); ++i) {
        v.bars[i].name = Value(Edit(M::kBarNames[i]));
        v.bars[i].value = Value(Edit(M::kBarValues[i]));
        v.bars[i].colour = m_colours[i + 1]->GetColour();
    }
}

// The reverse of Read, except for the colours: the pickers were set up from the model in the
// constructor and are not written again here. ChangeValue raises no text event.
void CDlgTrackDef::ShowModel()
{
    const M::Values& v = m_model.values;
    m_indexed->SetValue(v.indexed);
    Edit(M::IDC_INDEX_TEXT)->ChangeValue(wxString(v.index));
    (v.visibleAlways ? m_visibleTrue : m_visibleVariable)->SetValue(true);
    Edit(M::IDC_WIDTH)->ChangeValue(wxString::Format("%d", v.width));
    Edit(M::IDC_LABEL_STEP)->ChangeValue(wxString::Format("%d", v.labelStep));
    Edit(M::IDC_SCALE)->ChangeValue(wxString(v.yScale));
    Edit(M::IDC_OFFSET)->ChangeValue(wxString(v.yOffset));
    Edit(M::IDC_MIN)->ChangeValue(wxString(v.yMin));
    Edit(M::IDC_MAX)->ChangeValue(wxString(v.yMax));
    (v.yMode == 1 ? m_minMax : m_scaleOffset)->SetValue(true);
    for (std::size_t i = 0; i < v.bars.size(); ++i) {
        Edit(M::kBarNames[i])->ChangeValue(wxString(v.bars[i].name));
        Edit(M::kBarValues[i])->ChangeValue(wxString(v.bars[i].value));
    }
    ApplyControlStates(*this, m_model.States());
}

// The dialog calls this when OK is pressed, and false keeps it open. The model can put its
// questions and messages through CWxDialogUser, with this dialog as parent. After an accepted OK
// the values stay in the model, where ToTrack picks them up.
bool CDlgTrackDef::TransferDataFromWindow()
{
    Read();
    CWxDialogUser user(this);
    return m_model.Ok(user);
}

} // namespace skevora
