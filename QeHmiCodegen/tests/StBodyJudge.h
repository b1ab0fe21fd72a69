#pragma once
// The compiler's Structured Text parser as a judge of generated blocks: its messages for every "{CODE:ST}"
// body of a text (up to the end keyword of its unit), each with the body it was found in; the waiting
// statement is enabled.
#include <string>

#include "GeneratorFixture.h"
#include "QeTranslator/st/StParser.h"

namespace gentest {

inline std::string StBodyMessages(const std::wstring& text, StPouKind kind, const wchar_t* endKeyword)
{
    std::string messages;
    CStParser parser;
    StParseOptions options;
    options.pouKind = kind;
    options.waitExtension = true;
    for (std::size_t at = text.find(L"{CODE:ST}"); at != std::wstring::npos; at = text.find(L"{CODE:ST}", at + 1)) {
        const std::size_t start = at + 9;
        const std::size_t end = text.find(endKeyword, start);
        const std::wstring body = text.substr(start, end - start);
        for (const st::Message& message : parser.Parse(body, options).messages)
            messages += std::string(1, char(message.letter)) + std::to_string(message.number) + " line " +
                        std::to_string(message.span.line) + " in " + Narrow(body) + "\n";
    }
    return messages;
}

} // namespace gentest
