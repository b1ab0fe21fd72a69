#pragma once
// The "Graphic Editor" options page without a toolkit: the diagram font (face and size), the grid width and the
// seventeen diagram colours of the graphic settings record that the page offers. The page (gui/GraphOptionsPage.h)
// shows this state and hands the user's choices to it; Store writes the record on OK.
//
// Every other field of the record (the flags, the colours the page does not list, the text editors' colours)
// passes through Store unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphicSettings.h"

namespace graphopt {

// One colour entry of the page's list: its string number, its English text and the record's field.
struct ColorEntry {
    unsigned stringId;
    const wchar_t* text;
    std::uint32_t CGraphicSettings::*member;
};
inline constexpr std::size_t kColorEntries = 17;
const ColorEntry& ColorEntryAt(std::size_t index);

// The font sizes offered, in points: 5 .. 26.
const std::vector<int>& FontSizes();

// The faces as the face list shows them: sorted without regard to case, each name once.
std::vector<std::wstring> SortedFaces(std::vector<std::wstring> faces);

class CGraphOptionsState {
public:
    // Opening: the faces of the screen (sorted and made unique here) and the record's values. The face shown is
    // the record's face found without regard to case (entry 0 when the screen lacks it, the record's name kept);
    // the size shown is the entry of FontDim / 10 (entry 0 when none, FontDim kept).
    CGraphOptionsState(const CGraphicSettings& settings, std::vector<std::wstring> faces);

    const std::vector<std::wstring>& Faces() const { return m_faces; }
    int FaceSelection() const { return m_faceSelection; }
    int SizeSelection() const { return m_sizeSelection; }
    const std::wstring& FaceName() const { return m_faceName; }
    int FontDim() const { return m_fontDim; }
    // The user picked a face or a size entry (out-of-range indexes change nothing).
    void ChooseFace(int index);
    void ChooseSize(int index);

    // The grid width as shown, and the edit's text taken back: digits only, at least 1; whether it was taken.
    int GridWidth() const { return m_gridWidth; }
    bool SetGridWidthText(const std::wstring& text);

    // The colour list: the selected entry (-1 none, the picker disabled), each entry's colour.
    int SelectedColor() const { return m_selectedColor; }
    bool IsPickerEnabled() const { return m_selectedColor >= 0; }
    void SelectColor(int entry);
    std::uint32_t ColorOf(std::size_t entry) const { return m_colors[entry]; }
    // A colour chosen in the picker goes to the selected entry; with none selected nothing happens.
    void PickColor(std::uint32_t color);

    // OK: FontDim, face name, grid width and the seventeen colours into the record.
    void Store(CGraphicSettings& record) const;

private:
    std::vector<std::wstring> m_faces;
    int m_faceSelection = 0;
    int m_sizeSelection = 0;
    std::wstring m_faceName;
    int m_fontDim = 80;
    int m_gridWidth = CGraphicSettings::kDefaultGridWidth;
    int m_selectedColor = -1;
    std::uint32_t m_colors[kColorEntries] = {};
};

} // namespace graphopt
