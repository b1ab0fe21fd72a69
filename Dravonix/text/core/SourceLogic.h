#pragma once
// What the POU text editors do without a window: the keyword check run before a body is stored into its PLC
// object, the ST expression under a position (for live values), the word at a point, the debug marks and the
// execution line on the view's buffer, and the trigger hint's line.
#include <cstdint>
#include <string>

class CCrystalTextBuffer;
class CCrystalTextView;
class CPlcMacroProcess;
class CPlcProgram;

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
// xmlProject: the project file is an XML project, where "//" starts a comment in ST. With macros (the processor
// that expanded the text), a refused token's line is that of the macro call it came from.
SourceCheckResult CheckSourceKeywords(const std::wstring& text, int sourceLanguage, bool xmlProject,
                                      const CPlcMacroProcess* macros = nullptr);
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

// ---- live values of a source view

// What SetLiveDebug does: nothing, only reset the document's instance path (forced off while off), switch the
// values off, or switch them on. on: asked; current: the view's flag; debugCapable: the document's object is a
// program or a function block; hidden: the view's frame is not the one shown (tabbed children) or minimised.
enum class LiveSwitch { Stop, ResetInstancePath, TurnOff, TurnOn };
LiveSwitch DecideLiveDebug(bool on, bool force, bool current, bool debugCapable, bool hidden);

// The string number of the error that keeps live values off once switched on: 1553 without debug symbols, 1874
// when the target is not connected and the symbols' code is not what it runs (code 0); 0 when they may run.
inline constexpr int kStrNoSymbols = 1553, kStrDeviceDisconnected = 1874;
int LiveDebugRefusal(bool hasSymbols, std::uint32_t symbolsCodeId, bool connected, std::uint32_t currentCodeId);

// A watch item a source view asks for: the expression in the scope of the document's root object; in a function
// block (also a method, for the data tip) opened for an instance, the instance's variable path is put in front
// and the instance's owner becomes the scope, without asking the user for an instance.
struct SourceWatchRequest {
    std::wstring expression;
    std::wstring scope;
    bool chooseInstance = true;
};
SourceWatchRequest MakeSourceWatchRequest(const std::wstring& expression, const std::wstring& rootName,
                                          int objectKind, const std::wstring& instanceVariable,
                                          const std::wstring& instanceOwner, bool methodsToo);

// Where a found position goes (lines from 1 as search results give them): answer 0 places nothing; otherwise
// the caret goes to the start of line (from 0) and, with selectLine, the whole line is selected.
struct FoundPlace {
    int answer = 0;
    int line = 0;
    bool selectLine = false;
};
FoundPlace PlaceFoundPosition(bool hasText, int firstLine, int line, bool columnsSet);

// The top line after a wheel notch (towards the user: down) of step lines, kept inside the text.
int WheelTopLine(int topLine, int step, bool towardsUser, int lineCount);

// Whether more than one step of the SFC chart runs the action (as its N or P action): a trigger in the action's
// code could not tell which step it stands for. False for a chart that does not read.
bool IsSfcActionOfMultipleSteps(const CPlcProgram& chart, const std::wstring& action);
