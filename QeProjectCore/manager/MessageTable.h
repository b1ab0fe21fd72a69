#pragma once
// The message table the project manager installs in its compiler error list.
#include <cstddef>

#include "QeTranslator/PlcErrors.h"

inline constexpr std::size_t kPrjErrTabRows = 200;

// The table (static, never freed) and its row count.
const PLCERR_TAB* GetPrjErrTab(std::size_t& count);
