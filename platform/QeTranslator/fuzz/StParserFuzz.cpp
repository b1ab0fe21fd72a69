// libFuzzer entry for the Structured Text parser: any bytes as a body (one character per byte), the
// first byte choosing the options. Besides crashes and sanitizer reports it checks that a body that
// parses without a message prints as text that parses back into the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "QeTranslator/st/StParser.h"
#include "QeTranslator/st/StPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    StParseOptions options;
    options.waitExtension = (data[0] & 1) != 0;
    options.caseSensitive = (data[0] & 2) != 0;
    options.pouKind = static_cast<StPouKind>((data[0] >> 2) & 3);
    const std::wstring body(data + 1, data + size);

    static CStParser parser;
    static CStParser again;
    const CStTree& tree = parser.Parse(body, options);
    for (const st::Message& message : tree.messages)
        if (message.span.start < 0 || message.span.end > static_cast<int>(body.size()) || message.span.line < 1)
            std::abort();
    if (tree.messages.empty()) {
        const std::wstring printed = st::PrintSt(tree.body);
        const CStTree& back = again.Parse(printed, options);
        // The printer's parentheses may nest a text near the bound beyond it: that one message is fine.
        const bool nestedBeyond = back.messages.size() == 1 && back.messages[0].number == 1282;
        if (!nestedBeyond && (!back.messages.empty() || st::DumpSt(back.body) != st::DumpSt(tree.body)))
            std::abort();
    }
    return 0;
}
