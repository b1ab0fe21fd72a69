#pragma once
// A syntax error of a declaration text: the message and where it starts (line and column from 1).
#include <stdexcept>
#include <string>

namespace parser {

class CParserException : public std::runtime_error {
public:
    CParserException(int number, std::wstring message, int line, int column)
        : std::runtime_error("declaration text error"), m_number(number), m_message(std::move(message)), m_line(line),
          m_column(column)
    {}
    int GetNumber() const { return m_number; }
    const std::wstring& GetMessage() const { return m_message; }
    int GetLineStart() const { return m_line; }
    int GetColStart() const { return m_column; }

private:
    int m_number;
    std::wstring m_message;
    int m_line;
    int m_column;
};

} // namespace parser
