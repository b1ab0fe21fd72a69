#pragma once
// The PLC type codes by which the selection dialogs filter variables and device parameters (1 BOOL, 2 SINT,
// 3 USINT, 4 BYTE, 5 INT, 6 UINT, 7 WORD, 9 DINT, 10 UDINT, 11 DWORD, 15 REAL, 17 STRING), and the seven fixed
// sets the page document hands to the variable selection.
#include <vector>

namespace skevora {

enum class TypeSetKind { AllElementary, NumericAndBoolean, Numeric, IntegerAndBoolean, Integer, String, Boolean };

// The codes of the set, in ascending order.
const std::vector<int>& TypeSet(TypeSetKind kind);

} // namespace skevora
