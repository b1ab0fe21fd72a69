/*
 * Keeps the table in memory and notes each read or write before deciding on its answer, so refused
 * and out-of-range calls show up in the counters too. A choice cell is read by index through
 * GetElemI and its list comes from GetEnum; GetElemS answers 0 for it.
 */
#pragma once
// A document for grid tests: a table of texts, one choice column served as list indexes, answers and
// call counts that the tests set and read.
#include <string>
#include <vector>

#include "QeCellGrid/EditGridIntf.h"

namespace qetest {
class FakeGridData : public CEditGridDataIntf {
public:
    std::vector<std::vector<std::wstring>> cells; // [row][col]; an enum column holds the index as text
    int enumCol = -1;
    CEnum choices;
    // Returned by both setters; 0 refuses the write and leaves the cell unchanged.
    int setAnswer = 1;
    int allowEdit = 1;
    int perCellType = 3;
    int setS = 0, setI = 0, getS = 0, getI = 0, dataSource = 0, released = 0;
    int lastRow = -1, lastCol = -1, lastFlag = -1;
    int minRowAsked = 1 << 30, maxRowAsked = -1;
    std::wstring lastText;

    int GetColType(int, int) override { return perCellType; }
    const CEnum* GetEnum(int, int col) override { return col == enumCol ? &choices : nullptr; }
    int GetMarginS(int row, std::wstring& text) override
    {
        text = std::to_wstring(row + 1);
        return 1;
    }
    int SetElemS(int row, int col, const std::wstring& text, int flag) override
    {
        ++setS;
        lastRow = row, lastCol = col, lastText = text, lastFlag = flag;
        if (setAnswer && Valid(row, col))
            cells[size_t(row)][size_t(col)] = text;
        return setAnswer;
    }
    // Stores the index as text, 1 becoming "1", and leaves lastText alone.
    int SetElemI(int row, int col, int index, int flag) override
    {
        ++setI;
        lastRow = row, lastCol = col, lastFlag = flag;
        if (setAnswer && Valid(row, col))
            cells[size_t(row)][size_t(col)] = std::to_wstring(index);
        return setAnswer;
    }
    int GetElemI(int row, int col, int& value) override
    {
        ++getI;
        if (!Valid(row, col) || col != enumCol)
            return 0;
        // Throws if the cell holds no number, so tests must fill the choice column with indexes.
        value = std::stoi(cells[size_t(row)][size_t(col)]);
        return 1;
    }
    int GetElemS(int row, int col, std::wstring& text) override
    {
        ++getS;
        // The range widens even for rows that do not exist, so a stray request is noticed.
        minRowAsked = std::min(minRowAsked, row);
        maxRowAsked = std::max(maxRowAsked, row);
        if (!Valid(row, col) || col == enumCol)
            return 0;
        text = cells[size_t(row)][size_t(col)];
        return 1;
    }
    int AllowEdit(int, int) override { return allowEdit; }
    int GetRecordNum() override { return static_cast<int>(cells.size()); }
    std::shared_ptr<const qe::DataObject> GetDataSource(int, int) override
    {
        ++dataSource;
        auto data = std::make_shared<qe::DataObject>();
        data->SetText(qe::CF_UNICODETEXT, L"rows");
        return data;
    }
    void ReleaseDataSource() override { ++released; }

private:
    bool Valid(int row, int col) const
    {
        // The row is checked before it is used as an index, and the column against that row's own
        // length.
        return row >= 0 && row < int(cells.size()) && col >= 0 && col < int(cells[size_t(row)].size());
    }
};
} // namespace qetest
