#pragma once
// One network (rung) of a diagram body as the engine keeps it, without a toolkit: its number and label, grid
// size, header and focus state, validity and debug marks, and the three object lists the engine made for it.
// The network window on screen derives from this class and does the drawing in the virtual hooks; the engine
// makes networks through a CNetworkFactory, so that the view decides which class it gets (the plain class
// serves tests and engines without a view).
#include <memory>
#include <string>

#include "os/Gdi.h"

class CConnectionList;
class CCrossConnectionList;
class CGraphBlockList;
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
