#pragma once
// Splits a text into tokens at any of a set of separator characters. Runs of separators count as one
// and leading or trailing separators give no empty tokens (the classic strtok behaviour the callers
// expect: "a,, b" with " ," gives "a" and "b").
#include <string>
#include <vector>

class CTokString {
public:
    // Blanks, tabs and line ends.
    static constexpr const wchar_t* kDefaultSeparators = L" \t\r\n";

    CTokString() = default;
    explicit CTokString(const std::wstring& text, const std::wstring& separators = kDefaultSeparators);

    void SetString(const std::wstring& text, const std::wstring& separators = kDefaultSeparators);

    int GetTokenCount() const { return static_cast<int>(m_tokens.size()); }
    // The token at the index, or "" past the end.
    std::wstring GetToken(int index) const;
    const std::vector<std::wstring>& GetTokens() const { return m_tokens; }
    // Walks the tokens in order: true and the next token, false at the end.
    bool NextToken(std::wstring& token);
    void Rewind() { m_next = 0; }

private:
    std::vector<std::wstring> m_tokens;
    std::size_t m_next = 0;
};
