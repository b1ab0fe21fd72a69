#pragma once
// What a table editor hands to the grid control: the column records, the data interface its document
// implements (every shown cell is read through it, every edit written through it) and the view interface
// its view implements (the notifications). Every default answers 0.
#include <memory>
#include <string>
#include <vector>

#include "QeBase/Enum.h"
#include "os/Clipboard.h"
#include "os/Gdi.h"

// Cell types.
enum EG_TYC : int {
    EG_TYC_ENUM = 0,    // choice from a CEnum, exchanged as the list index
    EG_TYC_TEXT = 1,    // free text
    EG_TYC_TEXTBTN = 3, // text with a cell button
    EG_TYC_BTN = 4,     // value changed only through the cell button
    EG_TYC_PERCELL = 8, // asked per cell through GetColType (3 or 4)
    EG_TYC_SUGGEST = 9, // text with suggestions from GetEnum
    EG_TYC_PERCELL_KIND = 10, // asked per cell through GetColType: 0 a choice (GetEnum), otherwise free text
};

struct EG_COLUMN {
    int width = 0;    // pixels; 0 hides the column
    int maxChars = 0; // longest text the editor takes (0: no limit)
    int flagA = 0;    // set on the method-prototype class column
    int flagB = 0;    // set on position columns (Pin, Pos)
    EG_TYC type = EG_TYC_TEXT;
    unsigned captionId = 0;       // string resource of the caption, 0 none
    const wchar_t* caption = L""; // caption when the resource gives none
};

class CEditGridDataIntf {
public:
    virtual ~CEditGridDataIntf() = default;
    virtual void ReleaseDataSource() {}
    // Data for copy and drag of the selected rows, or null.
    virtual std::shared_ptr<const qe::DataObject> GetDataSource(int /*row*/, int /*col*/) { return nullptr; }
    // For columns of type 8: 3 or 4.
    virtual int GetColType(int /*row*/, int /*col*/) { return 0; }
    virtual const CEnum* GetEnum(int /*row*/, int /*col*/) { return nullptr; }
    virtual int GetMarginS(int /*row*/, std::wstring& /*text*/) { return 0; }
    // Setters answer 0 to refuse the value. flag is 0 for an edit by the user.
    virtual int SetElemS(int /*row*/, int /*col*/, const std::wstring& /*text*/, int /*flag*/) { return 0; }
    virtual int SetElemI(int /*row*/, int /*col*/, int /*index*/, int /*flag*/) { return 0; }
    // Getters answer 0 for a cell they do not serve.
    virtual int GetElemI(int /*row*/, int /*col*/, int& /*value*/) { return 0; }
    virtual int GetElemS(int /*row*/, int /*col*/, std::wstring& /*text*/) { return 0; }
    virtual int AllowEdit(int /*row*/, int /*col*/) { return 0; }
    virtual int GetRecordNum() { return 0; }

    // The selected document rows in selection order, refilled by the grid; documents read and consume them.
    void ResetRowSelection() { m_selectedRows.clear(); }
    void AddRowSelection(int row) { m_selectedRows.push_back(row); }
    int GetSelectedCount() const { return static_cast<int>(m_selectedRows.size()); }
    const std::vector<int>& GetSelectedRows() const { return m_selectedRows; }

private:
    std::vector<int> m_selectedRows;
};

class CEditGridViewIntf {
public:
    virtual ~CEditGridViewIntf() = default;
    // True to draw the cell's text in colour.
    virtual int GetCellTextColor(int /*row*/, int /*col*/, qe::COLORREF& /*colour*/) { return 0; }
    virtual int OnGridClicked() { return 0; }
    virtual int OnCellDblClick(int /*row*/, int /*col*/) { return 0; }
    virtual int OnHeaderClick(int /*col*/) { return 0; }
    // True when the value changed (the grid reads the row again).
    virtual int OnCellButton(int /*row*/, int /*col*/) { return 0; }
    virtual int OnCellRightClick(int /*row*/, int /*col*/) { return 0; }
    // Context menu at a screen point; raised after OnCellRightClick for the same click.
    virtual int OnContextMenu(int /*x*/, int /*y*/) { return 0; }
    virtual int OnEditModeChanged(int /*editing*/) { return 0; }
    virtual int OnCursorRowChanged(int /*row*/) { return 0; }
    virtual int OnSelectionChanged(int /*row*/) { return 0; }
    virtual int OnCursorColChanged(int /*col*/) { return 0; }
    virtual int OnColumnResized(int /*col*/, int /*width*/) { return 0; }
    virtual int OnScrolled(int /*firstRow*/) { return 0; }
};
