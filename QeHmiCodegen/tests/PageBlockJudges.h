#pragma once
// The outside judges of generated page blocks: the balance script (tests/tools/balance_judge.py) over the
// whole text, and the compiler's Structured Text parser (with the WAITING extension) over every block's
// body.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/Utf8.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/st/StParser.h"

namespace gentest {

// "" when the parser reads the statements with no message, else one line per message.
inline std::string StMessages(const std::wstring& body)
{
    CStParser parser;
    StParseOptions options;
    options.pouKind = StPouKind::FunctionBlock;
    options.waitExtension = true;
    std::string text;
    for (const st::Message& message : parser.Parse(body, options).messages)
        text += std::string(1, char(message.letter)) + std::to_string(message.number) + " line " +
                std::to_string(message.span.line) + "\n";
    return text;
}

// Every "{CODE:ST}" ... "END_FUNCTION_BLOCK" body of the text through the parser; "" when all read clean.
inline std::string BodyMessages(const std::wstring& text)
{
    std::string out;
    for (std::size_t at = text.find(L"{CODE:ST}"); at != std::wstring::npos; at = text.find(L"{CODE:ST}", at + 1)) {
        const std::size_t end = text.find(L"END_FUNCTION_BLOCK", at);
        const std::size_t start = text.rfind(L"FUNCTION_BLOCK ", at);
        const std::wstring name = text.substr(start + 15, text.find(L'\n', start) - start - 15);
        const std::wstring body = text.substr(at + 9, end == std::wstring::npos ? std::wstring::npos : end - at - 9);
        if (const std::string messages = StMessages(body); !messages.empty())
            out += Narrow(name) + ":\n" + messages;
    }
    return out;
}

// What the balance script prints for the text; its exit status 0 when every block balances.
inline std::pair<int, std::string> Balance(const std::wstring& text)
{
    TempFolder temp;
    const std::filesystem::path file = temp.path() / "blocks.st";
    std::ofstream(file, std::ios::binary) << WideToUtf8String(text);
    return RunTool(Python() + " " + (std::filesystem::path(QE_TEST_DATA) / "../tools/balance_judge.py").string() +
                   " " + file.string());
}

} // namespace gentest
