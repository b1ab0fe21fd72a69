#pragma once
// "Track properties" (5694): one track of a chart or trend, the rules in CTrackDefModel. The page document fills
// the model from the object's track record before ShowModal and writes it back after OK.
#include <array>

#include <wx/dialog.h>

#include "SkevoraStudio/resources/core/TrackDefModel.h"

class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

namespace skevora {

class CQeColorPicker;

class CDlgTrackDef : public wxDialog {
public:
    // track: the record shown; the other arguments as CTrackDefModel takes them.
    CDlgTrackDef(wxWindow* parent, const TChartTrack& track, CPageObj* object, CPageCodeObj* page,
                 CPageObjIntf* document, CPageManager* manager);
    // After OK: the values into the record.
    void ToTrack(TChartTrack& track) const { m_model.ToTrack(track); }
    CTrackDefModel& Model() { return m_model; }
    wxListBox* DataList() const { return m_data; }
    wxTextCtrl* Edit(int id) const;
    bool TransferDataFromWindow() override;

private:
    void Read();
    void ShowModel();
    void ShowLists();

    CTrackDefModel m_model;
    wxListBox* m_data = nullptr;
    wxChoice* m_dataFilter = nullptr;
    wxCheckBox* m_indexed = nullptr;
    wxListBox* m_visibility = nullptr;
    wxChoice* m_visibilityFilter = nullptr;
    wxRadioButton* m_visibleVariable = nullptr;
    wxRadioButton* m_visibleTrue = nullptr;
    wxRadioButton* m_scaleOffset = nullptr;
    wxRadioButton* m_minMax = nullptr;
    std::array<CQeColorPicker*, 4> m_colours{}; // the track's, then the three bars'
};

} // namespace skevora
