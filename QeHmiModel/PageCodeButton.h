#pragma once
// Buttons ("ButtonList"): the control version chooses the class, CPageCodeButton00_03 below 4 and
// CPageCodeButton04 from 4 on. For now both are control shells (PageCodeCtrlShell.h): base fields and name
// only.
#include "QeHmiModel/PageCodeCtrlShell.h"

class CPageCodeButton : public CPageCodeObj {
public:
    CPageCodeButton() { m_kind = PAGEOBJ_BUTTON; }
    // The control version of the buttons, set by the page manager from the target definition (0 until then,
    // which makes the factory build the old button).
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};

class CPageCodeButton00_03 : public CPageCodeCtrlShell<CPageCodeButton00_03, PAGEOBJ_BUTTON, CPageCodeButton> {};

class CPageCodeButton04 : public CPageCodeCtrlShell<CPageCodeButton04, PAGEOBJ_BUTTON, CPageCodeButton> {};
