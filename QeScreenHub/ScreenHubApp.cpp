/*
 * Defines the library's single application object, which holds no state.
 */
#include "QeScreenHub/ScreenHubApp.h"

CQeScreenHubApp theScreenHubApp;
