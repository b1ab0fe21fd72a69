#pragma once
// A custom control ("CustomControlList"). For now a control shell (PageCodeCtrlShell.h): base fields and name only.
#include "QeHmiModel/PageCodeCtrlShell.h"

class CPageCodeCustomCtrl : public CPageCodeCtrlShell<CPageCodeCustomCtrl, PAGEOBJ_CUSTOM> {
public:
    // The control version of the class, set by the page manager from the target definition.
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
