#pragma once
// Parser of initial value texts: 5, [1, 2, 3], [3(0), 1], (x := 1, y := 'a'), ADR(v), RED,
// and the binary-file form { INIT: "file+offset" }.
#include <string>
#include <vector>

#include "QeTranslator/PlcInit.h"

namespace plc {

enum : int {
    PLCINIT_OK = 0,
    PLCINIT_ERR_INVALID = 16385,
    PLCINIT_EMPTY = 16386, // accepted: no initial value
    PLCINIT_ERR_MEMBER = 16387,
    PLCINIT_ERR_REPETITION = 4108,
    PLCINIT_ERR_FILE = 4110,
};

class CPPlcInitValues {
public:
    // Largest element count a repetition may produce.
    static constexpr std::size_t MaxElements = 1u << 20;

    // 0 or 16386 when accepted (values appended to the output when given), otherwise an error code
    // with a message in errorText.
    static int ParseInitString(const std::wstring& text, CPlcInitValues* values, std::wstring& errorText);
    static int ParseInitString(const std::wstring& text, std::wstring& errorText)
    {
        return ParseInitString(text, nullptr, errorText);
    }
};

} // namespace plc
