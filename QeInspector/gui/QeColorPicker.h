#pragma once
// CQeColorPicker: a flat colour button that opens a popup of colours: an optional first cell ("Transparent", or
// the automatic colour), the target's palette as pick buttons in columns, and "More colours..." for any colour
// when extended colours are allowed. A choice is reported to the parent as a wxEVT_QE_COLOR_PICKED command event
// (its id the picker's, GetInt() kColourChosen or kTransparentChosen, the event object the picker).
//
// The designer's dialogs fill pickers of their own from the page manager with GetPickButtonColors.
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/popupwin.h>
#include <wx/window.h>

#include "QeInspector/ColorChoice.h"

namespace qe {
class CBackBuffer;
}

namespace skevora {

wxDECLARE_EVENT(wxEVT_QE_COLOR_PICKED, wxCommandEvent);

class CQeColorPopup;

class CQeColorPicker : public wxWindow {
public:
    static constexpr int kColourChosen = 10028;
    static constexpr int kTransparentChosen = 10030;

    CQeColorPicker() = default;
    CQeColorPicker(wxWindow* parent, wxWindowID id, const wxRect& rect, const PickerSettings& settings);
    ~CQeColorPicker() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect, const PickerSettings& settings);

    // Refills the list from the host: the palette without its transparent colours, each with its "#RRGGBB"
    // tooltip. A missing list or host is a program error and changes nothing.
    static void GetPickButtonColors(CPickButtonsList* list, CPropGridIntf* host);

    void SetSettings(const PickerSettings& settings);
    const PickerSettings& Settings() const { return m_settings; }
    std::uint32_t GetColour() const { return m_settings.colour; }
    void SetColour(std::uint32_t colour);

    // Opens the popup below the picker (the popup request).
    void ShowPopup();
    CQeColorPopup* Popup() const { return m_popup; }
    // What a choice in the popup does: keeps the colour and tells the parent.
    void Choose(std::uint32_t colour, bool transparent);

private:
    friend class CQeColorPopup;
    void OnPaint();

    PickerSettings m_settings;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
    CQeColorPopup* m_popup = nullptr;
};

// The popup of a picker: cells laid out from the picker's settings.
class CQeColorPopup : public wxPopupTransientWindow {
public:
    static constexpr int kCell = 18;
    static constexpr int kGap = 3;
    static constexpr int kRowHeight = 22; // first cell and "More colours..."

    CQeColorPopup(CQeColorPicker* picker);
    ~CQeColorPopup() override;

    enum class CellKind { First, Palette, More };
    struct Cell {
        CellKind kind;
        wxRect rect;
        std::uint32_t colour;
        std::wstring text; // caption or tooltip
        bool selected;
    };
    const std::vector<Cell>& Cells() const { return m_cells; }
    // Chooses the cell (as a click on it does).
    void Activate(std::size_t cell);
    // The picker is going: the popup no longer reports to it.
    void Forget() { m_picker = nullptr; }

private:
    void OnPaint();
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    int CellAt(const wxPoint& point) const;
    void OnDismiss() override;

    CQeColorPicker* m_picker;
    std::vector<Cell> m_cells;
    std::optional<PopupFirstCell> m_first;
    int m_hot = -1;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
};

} // namespace skevora
