// libFuzzer entry of the symbol file reader: bytes taken as a symbol file. A file the table accepts must
// write, load again and write to the same bytes; anything else must end in exactly one error of its own.
// The same bytes also go through the watch-expression parser.
// Run with scripts/fuzz; CI replays the seeds and regressions as a plain test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QeBase/Utf8.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CSymbolTable table;
    if (table.LoadString(text)) {
        Check(table.IsValid());
        const std::string first = table.WriteString(table.GetStylesheet());
        CSymbolTable again;
        Check(again.LoadString(first));
        Check(again.WriteString(again.GetStylesheet()) == first);
    } else {
        Check(!table.IsValid() && table.GetCount() == 0 && table.GetErrors().NumErrors() == 1);
    }
    if (size <= CVarParser::MaxLength * 4) {
        CVarParser parser(qe::Utf8ToWide(text));
        if (parser.GetMainError() != VARPARSER_SYNTAX)
            Check(CVarParser(parser.GetParsedString()).GetParsedString() == parser.GetParsedString());
    }
    return 0;
}
