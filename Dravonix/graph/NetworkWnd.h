#pragma once
// One network (rung) of a diagram body as the engine keeps it, without a toolkit: its number and label, grid
// size, header and focus state, validity and debug marks, and the three object lists the engine made for it.
// The network window on screen derives from this class and does the drawing in the virtual hooks; the engine
// makes networks through a CNetworkFactory, so that the view decides which class it gets (the plain class
// serves tests and engines without a view).
#include <memory>
#include <string>

#include "os/DrawContext.h"
#include "os/Gdi.h"

class CConnectionList;
class CCrossConnectionList;
class CGraphBlock;
class CGraphBlockList;
class CGraphObj;
class CGraphManager;
class CGraphViewIntf;

class CNetworkWnd {
public:
    static constexpr int kWindowId = 100;

    CNetworkWnd() = default;
    CNetworkWnd(const CNetworkWnd&) = delete;
    CNetworkWnd& operator=(const CNetworkWnd&) = delete;
    virtual ~CNetworkWnd();

    // Takes the engine, its view interface, the grid size and the engine's three lists of this network and
    // creates the window (the screen's network window creates its own as a child of `parent`, shown when
    // `visible`). False when the window cannot be made.
    virtual bool Create(void* parent, CGraphViewIntf* viewIntf, CGraphManager* engine, int column, int row, int columns,
                        int rows, int id, bool visible, bool headerShown);
    // The window goes away; the engine deletes the object afterwards.
    virtual void DestroyWindow() {}
    // The header is painted again and shown.
    virtual void RepaintHeader() {}
    // The header and the grid's rectangle (pixels of the grid; null: all of it) are drawn again.
    virtual void InvalidateArea(const qe::CRect* gridRect) { (void)gridRect; }

    // The grid pane the blocks' hit windows lie in; null without a window (tests, engines without a view).
    virtual class CGraphPaneIntf* GetGridPane() { return nullptr; }
    // Rows are raised to 2 in an LD2 editor and to 5 otherwise.
    virtual void SetGridSize(int columns, int rows);
    qe::CSize GetGridSize() const { return {m_columns, m_rows}; }

    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::wstring& GetLabel() const { return m_label; }
    void SetLabel(std::wstring label) { m_label = std::move(label); }
    bool IsHeaderShown() const { return m_headerShown; }
    bool IsVisible() const { return m_visible; }
    bool IsHeaderSelected() const { return m_headerSelected; }
    void SetHeaderSelected(bool selected) { m_headerSelected = selected; }
    // The network with the focus frame (the engine's active network).
    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool current) { m_current = current; }
    // Cleared while a compiler message points into the network (its error mark).
    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    bool IsResizable() const { return m_resizable; }
    void SetResizable(bool resizable) { m_resizable = resizable; }
    std::uint32_t GetMarks() const { return m_marks; }
    int GetMarkNumber() const { return m_markNumber; }
    void SetMark(std::uint32_t bits, int number)
    {
        m_marks = bits;
        m_markNumber = number;
    }
    // When the value changes: the header selection takes it, the network becomes current, the header is
    // painted again.
    void SetActive(bool selected);

    // --- geometry and searches (grid points are the objects' top-left grid points) ---
    // The grid node a client pixel of the grid snaps to by the cell's quarters (a point half-way goes to the
    // right or lower node; a negative x to column 0). (-1, -1) without a view interface.
    qe::CPoint ClientToGrid(qe::CPoint client) const;
    static qe::CPoint SnapToGrid(qe::CPoint client, qe::CSize cell);
    // Rows a network needs so that grid row `row` with `margin` rows fits (the columns stay); false when the
    // current size already fits.
    bool GetSizeToFit(int row, int margin, qe::CSize& size) const;
    // The rows the contents need (largest block bottom and wire end + 1) when that is not below `rows`; a
    // negative column count becomes 0.
    void GetContentsExtent(int& columns, int& rows) const;
    // The rows grow to the contents; whether the size changed.
    bool FitToContents();
    // The block's pixel rectangle overlaps no other block by more than 1 pixel of width and no junction dot
    // by more than 3.
    bool IsAreaFree(CGraphBlock* block) const;
    CGraphBlock* FindBlockAt(int column, int row) const;
    // The first block in reading order within the visible rows (not a label, not at (0, 0)).
    CGraphBlock* FindFirstObject(int visibleRows) const;
    // The next block from the object's position: direction 0 left, 1 up, 2 right, 3 down.
    CGraphBlock* FindNeighbourObject(CGraphObj* object, int direction, int visibleRows) const;
    // The largest right column over the blocks and wires (0 for an empty network).
    int GetRightmostColumn() const;
    // "3$" for network 3.
    std::wstring GetIdentity() const;
    // The offset that brings every object back to non-negative grid positions.
    qe::CSize GetObjectsShift() const;
    // Every object except labels moves by the offset.
    void ShiftObjects(int columns, int rows);
    // The header's width in pixels for the cell width and the width of "A": six characters, up to whole cells.
    static int HeaderWidth(int charWidth, int cellWidth);
    // The header into the rectangle (its own pixels): background, frame, number, mark circle.
    void PaintHeader(qe::CDC* dc, const qe::CRect& rect) const;
    // The grid's client area: background (grid dots when the grid view is on), blocks (a selected one last),
    // wires, junctions.
    void DrawGrid(qe::CDC* dc, const qe::CRect& client) const;

    CGraphManager* GetEngine() const { return m_engine; }
    CGraphViewIntf* GetViewIntf() const { return m_viewIntf; }
    CGraphBlockList* GetBlockList() const { return m_blocks; }
    CConnectionList* GetConnectionList() const { return m_wires; }
    CCrossConnectionList* GetCrossConnectionList() const { return m_junctions; }

protected:
    CGraphViewIntf* m_viewIntf = nullptr;
    CGraphManager* m_engine = nullptr;
    CGraphBlockList* m_blocks = nullptr;
    CConnectionList* m_wires = nullptr;
    CCrossConnectionList* m_junctions = nullptr;
    int m_columns = 0;
    int m_rows = 0;
    int m_number = 0;
    std::wstring m_label;
    bool m_headerShown = true;
    bool m_visible = false;
    bool m_headerSelected = false;
    bool m_current = false;
    bool m_valid = true;
    bool m_resizable = true;
    std::uint32_t m_marks = 0;
    int m_markNumber = 0;
};

// Makes the network objects of an engine (the view installs the one that makes its windows).
class CNetworkFactory {
public:
    virtual ~CNetworkFactory() = default;
    virtual std::unique_ptr<CNetworkWnd> NewNetwork() = 0;
};
