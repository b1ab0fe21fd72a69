#pragma once
// The "Text Editors" page of the designer's program options: the font of the procedure editors, chosen among the
// desktop's fixed-pitch fonts and the sizes 8 to 16 points, kept in the application profile ("Settings":
// "TxtFontName", "TxtFontDim" in tenths of a point). A size the list lacks (110) shows the first entry but is kept
// unless another is chosen.
#include <string>
#include <vector>

namespace skevora {

class CEditOptionPage {
public:
    // The fixed sizes of the size list.
    static const std::vector<int>& Sizes();

    // Reads the profile: the font and size entries to select (the first when the profile's is not listed).
    void Open(std::vector<std::wstring> fonts);
    const std::vector<std::wstring>& Fonts() const { return m_fonts; }
    int FontIndex() const { return m_fontIndex; }
    int SizeIndex() const { return m_sizeIndex; }
    // The page's size in points.
    int Size() const { return m_size; }
    void ChooseFont(int index);
    void ChooseSize(int index);
    // Writes the chosen font and the size (x 10) into the profile; false when the profile could not be written.
    bool Ok();

private:
    std::vector<std::wstring> m_fonts;
    int m_fontIndex = -1;
    int m_sizeIndex = 0;
    int m_size = 10;
};

} // namespace skevora
