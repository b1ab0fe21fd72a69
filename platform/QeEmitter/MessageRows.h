#pragma once
// Adds message rows to an error list's table without dropping the rows it already has: the project's
// table, the processor's rows and the framework's rows all live in one list.
#include <cstddef>

#include "QeTranslator/PlcErrors.h"

namespace qe::emitter {
// Rows already present (same number and letter) keep their text. The merged table lives for the process.
void AddMessageRows(CPlcErrors& errors, const PLCERR_TAB* rows, std::size_t count);
} // namespace qe::emitter
