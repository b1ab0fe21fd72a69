#pragma once
// Buttons ("ButtonList"): the abstract CPageCodeButton and its two layouts, CPageCodeButton00_03 for button
// control versions below 4 and CPageCodeButton04 from 4 on.
#include "QeHmiModel/PageCodeButton00_03.h"
#include "QeHmiModel/PageCodeButton04.h"
#include "QeHmiModel/PageCodeButtonBase.h"
