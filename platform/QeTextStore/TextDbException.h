#pragma once
// Thrown (as a pointer, which the catcher deletes) by CTextDb::Load when a file was opened but its
// contents do not fit the registered record types.
#include <string>

class CTextDbException {
public:
    enum Cause {
        formatError = 1, // a line of a registered keyword is malformed
        readError = 2,   // the file opened but could not be read to its end
    };

    CTextDbException(Cause cause, std::wstring fileName, int line, std::wstring detail)
        : m_cause(cause), m_fileName(std::move(fileName)), m_line(line), m_detail(std::move(detail))
    {}
    virtual ~CTextDbException() = default;

    Cause GetCause() const { return m_cause; }
    const std::wstring& GetFileName() const { return m_fileName; }
    int GetLine() const { return m_line; } // 1-based; 0 when not tied to a line
    const std::wstring& GetDetail() const { return m_detail; }
    // "<file>(<line>): <detail>", for logs and message boxes.
    std::wstring GetErrorMessage() const;

private:
    Cause m_cause;
    std::wstring m_fileName;
    int m_line;
    std::wstring m_detail;
};
