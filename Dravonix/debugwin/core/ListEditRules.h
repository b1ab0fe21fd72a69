#pragma once
// The rules of the in-place cell edit of lists (CListEditCtrl in gui/): which keys it keeps from the window's
// accelerators, how far it grows while the text outgrows it, and the single end of an edit (the typed text, or
// none when Escape cancelled it).
#include <optional>
#include <string>

namespace listedit {

enum class Key { Enter, Escape, Delete, Other };

// Enter, Escape and Delete, and every key while Ctrl is held, belong to the edit, not to accelerators.
bool TakesKeyDirectly(Key key, bool ctrlDown);

// The width after a change of the text: the text's width plus the margin when the edit is narrower, never
// beyond the parent's right edge (clientWidth) seen from the edit's left, and never narrower than now.
int GrownWidth(int currentWidth, int textWidth, int left, int clientWidth, int margin = 5);

struct EndOfEdit {
    int item = 0;
    int column = 0;
    std::optional<std::wstring> text; // none when cancelled
};

// One edit of one cell: Escape cancels, the end is reported once.
class Session {
public:
    Session(int item, int column, std::wstring initialText)
        : m_item(item), m_column(column), m_initial(std::move(initialText))
    {
    }
    int Item() const { return m_item; }
    int Column() const { return m_column; }
    const std::wstring& InitialText() const { return m_initial; }
    void Cancel() { m_cancelled = true; }
    bool IsCancelled() const { return m_cancelled; }
    bool IsEnded() const { return m_ended; }
    // The notification of the end with the edit's current text; none after the first call.
    std::optional<EndOfEdit> End(const std::wstring& currentText);

private:
    int m_item;
    int m_column;
    std::wstring m_initial;
    bool m_cancelled = false;
    bool m_ended = false;
};

} // namespace listedit
