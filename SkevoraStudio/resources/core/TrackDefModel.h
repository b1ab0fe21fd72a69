#pragma once
// "Track properties" (5694): one of the eight tracks of a chart or trend. The variable that feeds it (with an
// optional index), when it is visible (always, or while a BOOL variable is set), its colour and line width, the Y
// axis by scale and offset or by minimum and maximum, the label step and three horizontal bars. The page document
// fills it from the object's track record and writes it back after OK.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "QeInspector/ColorChoice.h"
#include "SkevoraStudio/resources/core/DialogModel.h"

struct TChartTrack;
class CPageCodeObj;
class CPageManager;
class CPlcObjList;

namespace skevora {

class CPageObj;
class CPageObjIntf;

class CTrackDefModel {
public:
    enum ControlId {
        IDC_DATA_LIST = 5437,
        IDC_DATA_FILTER = 5499,
        IDC_INDEX = 5586,
        IDC_INDEX_TEXT = 5561,
        IDC_VISIBILITY_LIST = 5440,
        IDC_VISIBILITY_FILTER = 5511,
        IDC_VISIBLE_VARIABLE = 5507,
        IDC_VISIBLE_TRUE = 5503,
        IDC_COLOUR = 5524,
        IDC_WIDTH = 5638,
        IDC_SCALE_OFFSET = 5639,
        IDC_MIN_MAX = 5640,
        IDC_SCALE_LABEL = 5641,
        IDC_SCALE = 5546,
        IDC_SCALE_BROWSE = 5612,
        IDC_OFFSET_LABEL = 5642,
        IDC_OFFSET = 5548,
        IDC_OFFSET_BROWSE = 5614,
        IDC_MIN_LABEL = 5643,
        IDC_MIN = 5562,
        IDC_MIN_BROWSE = 5615,
        IDC_MAX_LABEL = 5644,
        IDC_MAX = 5563,
        IDC_MAX_BROWSE = 5617,
        IDC_LABEL_STEP = 5553,
    };
    static constexpr std::array<int, 3> kBarNames{5550, 5555, 5557};
    static constexpr std::array<int, 3> kBarValues{5558, 5559, 5560};
    static constexpr std::array<int, 3> kBarBrowse{5603, 5606, 5608};
    static constexpr std::array<int, 3> kBarColours{5529, 5532, 5535};

    struct Bar {
        std::wstring name;
        std::wstring value;
        std::uint32_t colour = 0;
    };
    // The dialog's values.
    struct Values {
        std::wstring variable; // the data variable, empty for none
        bool indexed = false;
        std::wstring index;
        std::uint32_t colour = 0;
        int labelStep = 1;
        std::array<Bar, 3> bars;
        std::wstring yScale;
        std::wstring yOffset;
        bool visibleAlways = true; // "&TRUE"; else "&Variable "
        std::wstring visibleVariable;
        int width = 2;
        std::wstring yMin;
        std::wstring yMax;
        int yMode = 0; // 0 scale and offset, 1 minimum and maximum
    };
    struct FilterEntry {
        std::wstring text;
        unsigned bits;
    };

    // object: the chart or trend; page: the page it lies on (the document's working object); document: the page
    // document's services (variable lists, types, the value browser); manager: the main frame's page manager.
    CTrackDefModel(CPageObj* object, CPageCodeObj* page, CPageObjIntf* document, CPageManager* manager);

    // The values of a track record: the variable split at "[" and "]", the visibility a variable when the
    // document knows its type.
    void FromTrack(const TChartTrack& track);
    // The values into the record: "*" for no variable, "name[index]" with the index, "TRUE" for always visible.
    void ToTrack(TChartTrack& track) const;

    void Open();
    void ChooseDataFilter(int index);
    void ChooseVisibilityFilter(int index);
    void PickData(int index);
    void PickVisibility(int index);
    // The visibility radio buttons (true: "&Variable ").
    void ChooseVisibility(bool variable);
    // The Y axis radio buttons: the other mode's values are cleared.
    void ChooseYMode(int mode);
    // A "..." button: the document's value browser on the field; true when it changed the field.
    bool Browse(int button);
    // False (after the box) keeps the dialog open.
    bool Ok(CDialogUser& user);

    const std::vector<FilterEntry>& Filters() const { return m_filters; }
    int DataFilter() const { return m_dataFilter; }
    int VisibilityFilter() const { return m_visibilityFilter; }
    const std::vector<std::wstring>& DataNames() const { return m_dataShown; }
    const std::vector<std::wstring>& VisibilityNames() const { return m_visibilityShown; }
    int SelectedData() const;
    int SelectedVisibility() const;
    const CControlStates& States() const { return m_states; }
    // The picker of a colour button (IDC_COLOUR or one of kBarColours).
    const PickerSettings& Picker(int control) const;
    // The chart's own Y axis controls: width and mode apply (a chart of control version 2 or more).
    bool HasChartAxis() const { return m_chartAxis; }

    Values values;

private:
    enum Kind { Locals = 0, Globals = 1, Target = 2, PlcApplication = 3 };
    void FillLists();
    void ShowData();
    void ShowVisibility();
    void ShowYMode();

    CPageObj* m_object;
    CPageCodeObj* m_page;
    CPageObjIntf* m_document;
    CPageManager* m_manager;
    std::array<std::vector<std::wstring>, 4> m_data;
    std::array<std::vector<std::wstring>, 4> m_visibility;
    std::vector<FilterEntry> m_filters;
    int m_dataFilter = 0;
    int m_visibilityFilter = 0;
    std::vector<std::wstring> m_dataShown;
    std::vector<std::wstring> m_visibilityShown;
    CControlStates m_states;
    std::array<PickerSettings, 4> m_pickers;
    bool m_chartAxis = false;
};

} // namespace skevora
