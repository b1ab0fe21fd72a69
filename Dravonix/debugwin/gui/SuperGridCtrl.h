#pragma once
// CSuperGridCtrl: the tree grid window over CTreeGridModel. A wxHeaderCtrl names the columns (dragging a
// divider resizes, a double click on it fits the column to its texts); below it the rows are painted through
// the platform's drawing context into a back buffer (GridPainter), with scroll bars (the header follows the
// horizontal one). Mouse: a click on a sign box toggles the node, a click on the selected row's focus cell edits
// it, a double click toggles a node. Keys: arrows, Home, End, Page Up/Down move; Left and Right the focus column;
// Enter and F2 edit; Delete asks the owner; + - * expand, collapse and expand all. With a value column (the
// watch list), Enter, F2, typing and a double click on a row without children edit that column's cell. The owner
// hears the model's notifications through SetNotify.
#include <functional>
#include <memory>

#include <wx/headerctrl.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include "Dravonix/debugwin/core/GridPainter.h"
#include "Dravonix/debugwin/core/TreeGrid.h"
#include "os/Gdi.h"

namespace qe {
class CBackBuffer;
}
class CListEditCtrl;

class CSuperGridCtrl : public wxPanel, public CTreeGridModel {
public:
    using NotifyHandler = std::function<std::intptr_t(int offset, CTreeItem* node, std::intptr_t value)>;

    CSuperGridCtrl(wxWindow* parent, wxWindowID id);
    ~CSuperGridCtrl() override;

    void SetNotify(NotifyHandler handler) { m_notify = std::move(handler); }
    // Appends a column to the model and the header.
    void AddColumn(const GridColumn& column);
    void SetColours(qe::COLORREF background, qe::COLORREF text);
    void SetDark(bool dark);
    // A font of the profile (face, tenths of a point); empty face keeps the system's.
    void SetGridFont(const std::wstring& face, int pointTenths);
    const GridLook& Look() const { return m_look; }
    // Rows window (painting, mouse and keys).
    wxWindow* RowsWindow() const;
    // The open in-place edit, or null.
    CListEditCtrl* GetEdit() const { return m_edit; }
    // Opens the in-place edit of a cell with its text, or with `typed` in place of it; nothing while an edit is
    // open.
    void EditCell(int row, int column, const std::wstring* typed = nullptr);
    // The pixels of the last paint (tests).
    const qe::PixelImage* Pixels() const;
    // Repaints a row; only its image and one cell (values refreshed by the watch thread).
    void RefreshRow(int row);
    void RefreshImageAndCell(int row, int column);

protected:
    std::intptr_t Notify(int offset, CTreeItem* node, std::intptr_t value) override;
    void RowsChanged(int first) override;
    void RowChanged(int row) override;

private:
    class Rows;
    class Header;
    void UpdateScrollBar();
    // Scrolls horizontally to x (clamped); the header follows.
    void ScrollToX(int x);
    void EnsureColumnVisible(int column);
    void OnRowsPaint();
    void OnRowsSize();
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void StartRequestedEdit();
public:
    void FitColumn(int column);
    // A cell's rectangle in the rows window (a combo box placed over a cell takes it).
    wxRect CellRect(int row, int column) const;

private:

    Header* m_header = nullptr;
    Rows* m_rows = nullptr;
    wxScrollBar* m_scroll = nullptr;
    wxScrollBar* m_hscroll = nullptr;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
    GridLook m_look;
    qe::CFont m_font;
    NotifyHandler m_notify;
    CListEditCtrl* m_edit = nullptr;
    bool m_dark = false;
};
