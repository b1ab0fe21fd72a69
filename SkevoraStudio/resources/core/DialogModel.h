#pragma once
// What the value dialogs' rules share: the user who answers their message boxes, and the state of the controls
// that the rules decide (enabled, shown), by the controls' ids. Each dialog of this folder keeps its rules in a
// model class without a toolkit; the window of gui/ copies its controls into the model, calls the model's step and
// shows the model's values and control states again.
#include <map>
#include <string>

#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {

// Answers the dialogs' message boxes (the window's boxes; tests script them).
class CDialogUser {
public:
    virtual ~CDialogUser() = default;
    // Shows the text with the flags' buttons and icon (kMbOk, kMbIconError ...) and an optional caption (empty:
    // the program's); answers the button chosen (kIdOk, kIdCancel, ...).
    virtual int MessageBox(const std::wstring& text, unsigned flags, const std::wstring& caption = {}) = 0;
};

// The enabled and shown state of controls by id; an id that no rule has set is enabled and shown.
class CControlStates {
public:
    void Enable(int id, bool on) { m_enabled[id] = on; }
    void Show(int id, bool on) { m_shown[id] = on; }
    bool IsEnabled(int id) const
    {
        const auto it = m_enabled.find(id);
        return it == m_enabled.end() || it->second;
    }
    bool IsShown(int id) const
    {
        const auto it = m_shown.find(id);
        return it == m_shown.end() || it->second;
    }
    const std::map<int, bool>& Enabled() const { return m_enabled; }
    const std::map<int, bool>& Shown() const { return m_shown; }

private:
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_shown;
};

} // namespace skevora
