#pragma once
// The declaration text tab of a variables table without a window: the identifier path under the caret, the
// line of a character offset, the wheel step, and the rules for switching between the grid, text and target
// tabs (CVarsTabLogic), with the hand-over of the text to the variables. The view answers the questions and
// shows the messages through the hooks. Toolkit-free.
#include <functional>
#include <string>

class CPLCVarsDocument;

namespace decltext {
// The identifier path ("a.b[i].c") of the token under the column of the line: false when the column is on no
// token, on a separator or on a keyword, or when the line does not split.
bool SymbolPathAt(const std::wstring& line, int column, std::wstring& path);
// The line holding the character offset when every line break counts one character; -1 past the text.
int LineOfOffset(int lineCount, const std::function<int(int line)>& lineLength, int offset);
// The first visible line after one wheel notch (delta < 0 scrolls down), kept within 0..lineCount-1.
int WheelTopLine(int topLine, int linesPerNotch, int delta, int lineCount);
} // namespace decltext

// The tabs of a variables view, by index.
enum VarsTab : int { VARSTAB_GRID = 0, VARSTAB_TEXT = 1, VARSTAB_TARGET = 2 };

class CVarsTabLogic {
public:
    struct Hooks {
        // The project is an XML project with user folders (the text tab is offered only there).
        std::function<bool()> textTabAllowed;
        // The target is connected (the target tab is offered only then).
        std::function<bool()> connected;
        // A Yes/No question (warning icon); true for Yes.
        std::function<bool(const std::wstring&)> confirm;
        // An error message (error icon).
        std::function<void(const std::wstring&)> error;
        // The text the user edits (the text view's buffer).
        std::function<std::wstring()> text;
        // The rows were loaded again: the grid follows and the owner's tree item is refreshed.
        std::function<void()> rowsReloaded;
    };
    CVarsTabLogic(CPLCVarsDocument& data, Hooks hooks) : m_data(data), m_hooks(std::move(hooks)) {}

    // Whether the view may go from one tab to the other; fills or applies the text on the way.
    bool CanLeaveTab(int from, int to);
    // The edited text into the variables. With compare, a text equal to the stored declaration is taken as
    // applied and a syntax error is not shown (leaving the text by focus); without, the error is shown. The
    // answer is whether the text parsed.
    bool ApplyDeclarationText(bool compare);
    // The declaration text rebuilt from the variables into the buffer.
    bool LoadRegeneratedText();

private:
    bool LeaveTextForGrid();

    CPLCVarsDocument& m_data;
    Hooks m_hooks;
};
