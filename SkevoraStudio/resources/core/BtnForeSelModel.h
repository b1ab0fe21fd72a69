#pragma once
// "Button foreground" (5695): what a button shows in its "Text/img" or "Selection text/img" property, a typed
// text, a resource string of the project or one of its bitmaps. Bitmaps need button control version 1.
#include <string>
#include <vector>

#include "SkevoraStudio/resources/core/DialogModel.h"

class CPageManager;

namespace skevora {

class CBtnForeSelModel {
public:
    enum ControlId {
        IDC_TEXT = 5575,
        IDC_STRINGS = 5540,
        IDC_BITMAPS = 5544,
        IDC_KIND_TEXT = 5576,
        IDC_KIND_STRING = 5578,
        IDC_KIND_BITMAP = 5581,
    };
    enum Kind { KindNone = -1, KindText = 0, KindString = 1, KindBitmap = 2 };

    // manager: the page manager of the main frame; null is an internal error and leaves the lists empty.
    CBtnForeSelModel(CPageManager* manager, const std::wstring& initial) : value(initial), m_manager(manager) {}

    // Lists the project's strings and bitmaps and opens on the kind the value names.
    void Open();
    // A click on a kind's radio button (the fields read before): applied when the kind changed.
    void ChooseKind(Kind kind);
    // The value from the kind: the typed text, the chosen string id or the chosen bitmap name (empty without a
    // selection).
    void Ok();

    Kind GetKind() const { return m_kind; }
    const std::vector<std::wstring>& Strings() const { return m_strings; }
    const std::vector<std::wstring>& Bitmaps() const { return m_bitmaps; }
    const CControlStates& States() const { return m_states; }

    // The fields the window shows and reads back.
    std::wstring value;
    std::wstring text;
    int selectedString = -1;
    int selectedBitmap = -1;

private:
    void Apply(Kind kind);

    CPageManager* m_manager;
    Kind m_kind = KindNone;
    std::vector<std::wstring> m_strings;
    std::vector<std::wstring> m_bitmaps;
    CControlStates m_states;
};

} // namespace skevora
