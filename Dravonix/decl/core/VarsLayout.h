#pragma once
// The column layout of a variables table kept in the workspace status: a POU's record (named by its full POU
// name) keeps up to 7 column widths, the first visible row and the pane height; a group's record (named by the
// group) 8 widths and the first visible row. The Group column is hidden in user-folder projects and gets its
// table width back when a record holds 0 for it otherwise. The whole global list keeps no record.
// Toolkit-free.
#include <string>
#include <vector>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeCellGrid/EditGridIntf.h"

class CPLCVarsDocument;
class CWorkspaceStatus;
struct CPouStatus;

namespace varslayout {
inline constexpr int kPouWidths = 7, kGroupWidths = 8, kGroupColumnWidth = 90;

// The record's name for the table ("" for the global list).
std::wstring RecordName(const CPLCVarsDocument& data);
// The table's columns with the stored widths; firstVisibleRow and paneHeight from the record (0 and -1 without).
std::vector<EG_COLUMN> StoredColumns(const CPLCVarsDocument& data, CWorkspaceStatus* status, bool userFolders,
                                     int& firstVisibleRow, int& paneHeight);
// The grid's current columns and scroll state into the table's record (made when missing, marked changed).
void StoreLayout(const CPLCVarsDocument& data, CWorkspaceStatus* status, bool userFolders,
                 const std::vector<EG_COLUMN>& columns, int firstVisibleRow, int paneHeight);
} // namespace varslayout
