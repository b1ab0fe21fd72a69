#pragma once
// "Insert object" (5180): the kind of control a variable or device parameter dropped on a page becomes. Only the
// kinds the target offers (control version not negative) and that suit the dropped item's type can be picked.
//
// The dialog opens on the first kind that can be picked, in its radio order; a target that offers none for the
// item leaves no kind chosen and OK disabled, so the drop creates nothing (a disabled choice checked by default
// would create a control the target lacks).
#include <array>

#include "SkevoraStudio/resources/core/DialogModel.h"

namespace skevora {

class CInsertObjectModel {
public:
    // The radio buttons, top to bottom, with the kind codes (the page widgets' type bits) they return.
    enum ControlId {
        IDC_KIND_EDIT = 5439,
        IDC_KIND_BUTTON = 5441,
        IDC_KIND_STATIC = 5444,
        IDC_KIND_PROGRESS = 5446,
        IDC_KIND_TEXTBOX = 5449,
        IDC_KIND_ANIMATION = 5453,
        IDC_KIND_CHECKBOX = 5455,
        IDC_KIND_COMBOBOX = 5457,
        IDC_OK = 1,
    };
    struct Kind {
        int control;
        unsigned code;
    };
    static constexpr std::array<Kind, 8> kKinds{{{IDC_KIND_EDIT, 2048},
                                                 {IDC_KIND_BUTTON, 1024},
                                                 {IDC_KIND_STATIC, 4096},
                                                 {IDC_KIND_PROGRESS, 32},
                                                 {IDC_KIND_TEXTBOX, 16},
                                                 {IDC_KIND_ANIMATION, 512},
                                                 {IDC_KIND_CHECKBOX, 16384},
                                                 {IDC_KIND_COMBOBOX, 32768}}};

    // typeCode: the PLC type code of the dropped item (1 BOOL, 17 STRING, others numeric); parameter: a device
    // parameter rather than a variable.
    CInsertObjectModel(int typeCode, bool parameter) : m_type(typeCode), m_parameter(parameter) {}

    // Enables the kinds from the control versions the page manager set and checks the first enabled one.
    void Open();
    // A click on a radio button: its kind, when it is enabled.
    void Choose(int control);

    // The chosen kind code; 0 when none can be chosen.
    unsigned KindCode() const { return m_kind; }
    // The radio button of the chosen kind; 0 for none.
    int CheckedControl() const;
    bool CanPick(int control) const { return m_states.IsEnabled(control); }
    const CControlStates& States() const { return m_states; }

private:
    bool Allowed(int control) const;

    int m_type;
    bool m_parameter;
    unsigned m_kind = 0;
    CControlStates m_states;
};

} // namespace skevora
