#pragma once
// CColorWnd: a small palette window of coloured cells (6 to a row), created hidden as a popup of its owner; a
// click or double click on a cell selects it. The owner reads the selection; the window does not notify it.
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/popupwin.h>

namespace qe {
class CBackBuffer;
}

namespace skevora {

class CColorWnd;

// One cell: its index and colour, whether it is selected and whether it shows a transparent colour.
class CColorStatic : public wxWindow {
public:
    CColorStatic(CColorWnd* owner, wxWindowID id, unsigned index, std::uint32_t colour);
    ~CColorStatic() override;
    unsigned Index() const { return m_index; }
    std::uint32_t Colour() const { return m_colour; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected);
    void SetShowTransparent(bool show);

private:
    void OnPaint();

    CColorWnd* m_owner;
    unsigned m_index;
    std::uint32_t m_colour;
    bool m_selected = false;
    bool m_showTransparent = false;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
};

class CColorWnd : public wxPopupWindow {
public:
    static constexpr int kCellIdBase = 200;

    CColorWnd();
    ~CColorWnd() override;
    // Keeps the owner and creates the window hidden, with an empty rectangle.
    bool Create(wxWindow* owner, unsigned id);
    // Adds a cell (control id index + 200) and lays the cells out again; a cell that cannot be made is not added.
    void AddColor(unsigned index, std::uint32_t colour);
    // The size the cells need.
    void GetDimension(long& width, long& height) const;
    // Transparent colours show (with a "T") only while this is set; a missing cell is a program error.
    void DisplayTransparentColor(bool show);
    std::uint32_t GetSelectedColor() const { return m_selectedColour; }
    unsigned GetSelectedColorIdx() const { return m_selectedIndex; }
    void SetSelectedColor(std::uint32_t colour) { m_selectedColour = colour; }
    void SetSelectedColorIdx(unsigned index) { m_selectedIndex = index; }
    // Destroys every cell.
    void Reset();

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    const std::vector<CColorStatic*>& Cells() const { return m_cells; }
    wxWindow* Owner() const { return m_owner; }

    // A cell was released on (or double-clicked): the selection moves to it.
    void OnColorSelect(CColorStatic* cell);

private:
    void CalculateRects();
    void OnPaint();

    std::vector<CColorStatic*> m_cells; // child windows, destroyed by Reset or with the window
    int m_rows = 1;
    int m_columns = 1;
    long m_width = 0;
    long m_height = 0;
    CColorStatic* m_selected = nullptr;
    unsigned m_selectedIndex = 0;
    std::uint32_t m_selectedColour = 0;
    wxWindow* m_owner = nullptr;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
};

} // namespace skevora
