#pragma once
// A check box ("CheckBoxList"). For now a control shell (PageCodeCtrlShell.h): base fields and name only.
#include "QeHmiModel/PageCodeCtrlShell.h"

class CPageCodeCheckBox : public CPageCodeCtrlShell<CPageCodeCheckBox, PAGEOBJ_CHECKBOX> {
public:
    // The control version of the class, set by the page manager from the target definition.
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
