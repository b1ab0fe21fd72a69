// The declaration text a user types for a POU's variables, parsed into the variables data. Checks that every
// row afterwards points at a variable of the POU and reads, and that the text is stored whatever it holds.
#include <cstdint>
#include <string>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::wstring text = qe::WideFromUtf8(qefuzz::Bytes(data, size));
    CPlcFunctionBlock block(L"Fb", TYSRC_ST);
    block.AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_INPUT);
    block.AddVariable(new CPlcVar(L"b", L"BOOL"), PLCVARLIST_OUTPUT);
    block.AddVariable(new CPlcVar(L"c", L"DINT"), PLCVARLIST_LOCAL);
    CPLCVarsDocument doc(nullptr, nullptr);
    if (!doc.LoadFromPOU(&block, true))
        return 0;
    std::wstring error;
    const bool parsed = doc.ParseDeclarationText(text, error);
    QEFUZZ_CHECK(parsed == error.empty(), "an error text beside a parsed text, or none beside a failure");
    QEFUZZ_CHECK(block.GetIECDeclaration().GetIECDeclarationString() == text, "the text is not stored");
    const CPlcObjList all = block.GetVariableList(true);
    for (int row = 0; row < doc.GetRowCount(); ++row) {
        QEFUZZ_CHECK(all.IndexOf(doc.GetRows()[row].var) >= 0, "a row points at no variable of the POU");
        for (int col = 0; col < 8; ++col) {
            std::wstring cell;
            QEFUZZ_CHECK(doc.GetElemS(row, col, cell) == 1, "a row's cell does not read");
        }
    }
    std::wstring regenerated;
    doc.RegenerateDeclarationText(regenerated);
    return 0;
}
