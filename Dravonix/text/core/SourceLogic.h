#pragma once
// What the POU text editors do without a window: the keyword check run before a body is stored into its PLC
// object, the ST expression under a position (for live values), the word at a point, the debug marks and the
// execution line on the view's buffer, and the trigger hint's line.
#include <cstdint>
#include <string>

class CCrystalTextBuffer;
class CCrystalTextView;

// Source language codes of the documents.
inline constexpr int kSourceIL = 0, kSourceST = 3, kSourcePlain = 7;

// Line flags of the debug marks by mark type (1 trigger, 2 graphic trigger, 4 breakpoint, 8 execution).
inline constexpr std::uint32_t kFlagTrigger = 0x1000, kFlagGraphTrigger = 0x2000, kFlagBreakpoint = 0x20000,
                               kFlagExecution = 0x10000;
std::uint32_t DebugMarkFlag(int markType);

// Results of CheckSourceKeywords.
enum class SourceCheck { Ok = 0, IllegalKeyword = 1, UnbalancedComment = 2, LineCommentRefused = 3 };
struct SourceCheckResult {
    SourceCheck result = SourceCheck::Ok;
    std::wstring word; // the refused keyword
    int line = 0;      // its line, from 1
};
// xmlProject: the project file is an XML project, where "//" starts a comment in ST.
SourceCheckResult CheckSourceKeywords(const std::wstring& text, int sourceLanguage, bool xmlProject);
// The message box text of a refusal (empty for Ok).
std::wstring SourceCheckMessage(const SourceCheckResult& check);

// The ST expression (a.b[i].c) whose token covers the index; false on a separator, a keyword of the
// compiler's "not a symbol" list or nothing.
bool GetSTExpressionAt(const std::wstring& line, int index, std::wstring& expression);

// The word (0-9, A-Z, a-z, "_") at index: [start, end); empty when the character is no word character.
std::wstring WordAt(const std::wstring& line, int index, int* start = nullptr, int* end = nullptr);

// The buffer's lines joined with LF between them: a body read by LoadFromString comes back unchanged (the
// buffer's GetAllText ends every line but an empty last one, as files want).
std::wstring JoinSourceLines(const CCrystalTextBuffer& buffer);

// The 1-based line of a trigger hint "POU:12"; -1 without ":" or nothing after it.
int LineOfTriggerHint(const std::wstring& hint);

// Debug marks and the execution line of a source view.
class CSourceMarks {
public:
    explicit CSourceMarks(CCrystalTextView& view) : m_view(view) {}
    void SetDebugMark(int line, int markType);
    void ClearMark(int line, std::uint32_t flag);
    void ClearAllDebugMarks();
    void ClearAllExecutionMarks();
    void SetExecutionLine(int line);
    void ClearExecutionLine(int line);
    void MoveExecutionLine(int line);
    int GetExecutionLine() const { return m_executionLine; }

private:
    void ChangeFlag(int line, std::uint32_t flag, bool set);
    CCrystalTextView& m_view;
    int m_executionLine = -1;
};
