#pragma once
// Code completion without a toolkit. A host (a text view or a single-line edit) implements
// CAutoCompleteInterface; CCompletionList is what the popup list knows: the candidates of a running completion
// (resolved through the project's symbol lookup), the rows in name order with their icons, the typed word, the
// keys while the list is open, where the list and its tip go, and the call tip's text ("<b>" marks the current
// parameter).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeProjectCore/symbols/PrjSymbols.h"

class CPlcObject;
class CPlcObjList;
class CPrjManager;

// Completion kinds.
enum : int { kComplSymbols = 1, kComplMembers = 2, kComplCall = 4, kComplEnum = 8 };
// The object kinds a list offers by default: variables, functions, operators, macros, enumerations, methods and
// method prototypes.
inline constexpr std::uint32_t kDefaultCompletionKinds = 0xA1A82;

// The key code of the period key as text views pass it from a key-down.
inline constexpr int kPeriodKeyCode = 190;

// The completion kind a character opens (0: none) under a host's mask of allowed kinds.
int GetCompletionTrigger(int character, bool ctrl, bool shift, unsigned mask);

// Scans text backwards from pos for the expression that completion of the kind belongs to. False: no
// completion at all (the caret stands right after "]"). paramIndex counts the commas of a call.
bool ExtractCompletionContext(const std::wstring& text, int pos, int kind, std::wstring& expression, int& paramIndex);

// The start of the word being typed before pos (identifier characters and "@").
int CompletionWordStart(const std::wstring& text, int pos);

class CAutoCompleteInterface {
public:
    virtual ~CAutoCompleteInterface() = default;
    virtual void InsertCompletion(const std::wstring& text, int typedLength) = 0;
    virtual CPlcObject* GetScopeObject() = 0;
    virtual CPlcObject* GetEditedObject() = 0;
    virtual void ShowCompletion(int kind) = 0;
    virtual void DeleteCharBefore() = 0;
    int GetCompletionTrigger(int character, bool ctrl, bool shift) const
    {
        return ::GetCompletionTrigger(character, ctrl, shift, triggerMask);
    }
    std::uint16_t triggerMask = 0xFFFF;
};

// Icon index of a candidate (0-11).
int GetCompletionIcon(const CPlcObject* object);
// Type name, four blanks, description.
std::wstring FormatVariableTip(const CPlcObject* variable);
// "RET name( TYPE a, <b>TYPE b</b> )" of a function, method, method prototype or macro; empty otherwise.
std::wstring FormatCallTip(const CPlcObject* object, const CPlcObjList* parameters, int current);

// Where a list goes: its rectangle in the parent and the y of the call tip.
struct CompletionPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    int rows = 0;
    int horizontalExtent = 0; // 0: no horizontal scrolling
    bool above = false;
    int tipY = 0;
};
CompletionPlacement PlaceCompletionList(int x, int y, int longestName, int rowCount, int charWidth, int rowHeight,
                                        int parentWidth, int parentHeight);

class CCompletionList {
public:
    struct Row {
        std::wstring name;
        int candidate = 0; // index in the candidate list
        int icon = 0;
    };
    // What a typed character does while the list is open.
    enum class KeyAction { Swallow, Forward, CloseNoInsert, CloseInsert, CloseInsertForward };

    explicit CCompletionList(CPrjManager* manager);
    ~CCompletionList();

    std::uint32_t allowedKinds = kDefaultCompletionKinds;

    // Starts a completion; -1 a call tip was built (CallTip()), 0 nothing found, else the number of rows.
    int Open(CAutoCompleteInterface& host, const std::wstring& expression, std::wstring word, int kind, int paramIndex);
    void Close();

    const std::vector<Row>& Rows() const { return m_rows; }
    int Selection() const { return m_selection; }
    void Select(int row) { m_selection = row >= 0 && row < int(m_rows.size()) ? row : -1; }
    const std::wstring& TypedWord() const { return m_word; }
    int TypedCount() const { return m_typedCount; }
    int Kind() const { return m_kind; }
    const std::wstring& CallTip() const { return m_callTip; }
    int LongestName() const { return m_longest; }
    CPlcObject* Candidate(int row) const;
    // The tip of the selected row (its first line), empty when none.
    std::wstring SelectedTip() const;
    // A typed character while the list is open; the selection follows the typed word.
    KeyAction OnChar(wchar_t c);
    // The text that closing with insert puts in (empty: nothing selected).
    std::wstring InsertText() const { return m_selection >= 0 ? m_rows[m_selection].name : std::wstring(); }

    // The candidates of an expression (null: nothing); callTip tells that they are a call's parameters of
    // callObject.
    std::unique_ptr<CPlcObjList> Resolve(CAutoCompleteInterface& host, const std::wstring& expression,
                                         const std::wstring& word, int kind, bool& callTip, CPlcObject*& callObject);

private:
    void SelectTyped();

    CPrjSymbols m_symbols;
    std::wstring m_word, m_expression, m_callTip;
    int m_kind = 0, m_typedCount = 0, m_longest = 0, m_selection = -1;
    std::unique_ptr<CPlcObjList> m_candidates;
    std::vector<Row> m_rows;
};

// The parts of a tip text: plain and bold, in order. The first "<b>" and the first "</b>" (after it) mark the bold
// run; a text without both shows its tags as written, and later tags stay visible.
std::vector<std::pair<std::wstring, bool>> SplitTipMarkup(const std::wstring& text);
