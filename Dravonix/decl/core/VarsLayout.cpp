/*
 * Carries column widths, the first visible row and the pane height between a variables table and
 * its workspace status record. StoredColumns starts from the document's own columns and lays a
 * matching record over them; StoreLayout writes the grid's state back. Both find the record
 * through RecordName and use it only when its isGroup flag agrees with the table, so naming, width
 * limits and Group column handling must stay the same in the two.
 */
#include "Dravonix/decl/core/VarsLayout.h"

#include <algorithm>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"

namespace varslayout {
namespace {
int GroupColumn(const CPLCVarsDocument& data, int count)
{
    // The column is searched by kind because its position depends on the layout. The -1 for a
    // table without one equals no loop index, so the callers' comparisons simply never match.
    for (int col = 0; col < count; ++col)
        if (data.GetColumnKind(col) == int(ColumnKind::Group))
            return col;
    return -1;
}
} // namespace

std::wstring RecordName(const CPLCVarsDocument& data)
{
    if (const CPlcProgram* pou = data.GetPOU())
        return pou->GetFullPOUName();
    if (const CPlcVarGroup* group = data.GetGroup())
        return group->GetName();
    return {};
}

std::vector<EG_COLUMN> StoredColumns(const CPLCVarsDocument& data, CWorkspaceStatus* status, bool userFolders,
                                     int& firstVisibleRow, int& paneHeight)
{
    std::vector<EG_COLUMN> columns = data.GetColumns();
    firstVisibleRow = 0;
    paneHeight = -1;
    const int groupColumn = GroupColumn(data, int(columns.size()));
    const std::wstring name = RecordName(data);
    const CPouStatus* record = status && !name.empty() ? status->GetPouStatus(name) : nullptr;
    const bool group = data.GetPOU() == nullptr;
    if (record && record->isGroup == group) {
        const int stored = std::min<int>(int(columns.size()), group ? kGroupWidths : kPouWidths);
        // A stored 0 leaves an ordinary column at its table width. The Group column takes it as it
        // is, because the block after the record settles its width.
        for (int col = 0; col < stored; ++col)
            if (record->columnWidths[col] > 0 || col == groupColumn)
                columns[size_t(col)].width = record->columnWidths[col];
        firstVisibleRow = std::max(0, record->firstVisibleRow);
        paneHeight = group ? -1 : record->paneHeight;
    }
    if (groupColumn >= 0) {
        EG_COLUMN& column = columns[size_t(groupColumn)];
        if (userFolders)
            column.width = 0;
        else if (column.width == 0)
            column.width = kGroupColumnWidth;
    }
    return columns;
}

void StoreLayout(const CPLCVarsDocument& data, CWorkspaceStatus* status, bool userFolders,
                 const std::vector<EG_COLUMN>& columns, int firstVisibleRow, int paneHeight)
{
    const std::wstring name = RecordName(data);
    if (!status || name.empty())
        return;
    const bool group = data.GetPOU() == nullptr;
    CPouStatus* record = status->GetPouStatus(name);
    if (!record || record->isGroup != group)
        record = group ? status->AddGlobalVarGroupStatus(name) : status->AddPouStatus(name);
    if (!record)
        return;
    const int groupColumn = GroupColumn(data, int(columns.size()));
    const int stored = std::min<int>(int(columns.size()), group ? kGroupWidths : kPouWidths);
    for (int col = 0; col < stored; ++col) {
        int width = columns[size_t(col)].width;
        if (col == groupColumn)
            width = userFolders ? 0 : (width > 0 ? width : kGroupColumnWidth);
        // The clamp keeps the 16-bit field from wrapping: 70000 is stored as 65535, not 4464.
        record->columnWidths[col] = std::uint16_t(std::clamp(width, 0, 0xFFFF));
    }
    record->firstVisibleRow = std::max(0, firstVisibleRow);
    // A negative height means there is none to store, so the record keeps its earlier value.
    if (!group && paneHeight >= 0)
        record->paneHeight = paneHeight;
    record->changed = true;
}
} // namespace varslayout
