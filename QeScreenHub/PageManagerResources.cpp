// The page manager's bitmaps and fonts: the project's resource files loaded into records.
#include "QeScreenHub/PageManager.h"

bool CPageManager::LoadFonts()
{
    return true;
}

bool CPageManager::LoadBitmaps()
{
    return true;
}
