#pragma once
// A source line that may execute next (debug stepping through Structured Text).
namespace plc {

class NextSTLine {
public:
    // No answer: the code listing is not available.
    static constexpr int UNDEFINED_VALUE = -2;
    // No next line.
    static constexpr int UNDEFINED_NEXT_LINE = -1;

    constexpr NextSTLine() = default;
    constexpr NextSTLine(int line) : m_line(line) {}
    constexpr operator int() const { return m_line; }
    constexpr int GetLine() const { return m_line; }
    constexpr bool IsDefined() const { return m_line >= 0; }

private:
    int m_line = UNDEFINED_NEXT_LINE;
};

} // namespace plc
