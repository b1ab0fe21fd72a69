#pragma once
// A record of the menus a user opens and of the menu commands run, read by the command tour of the GUI checks
// (Dravonix/tests): with DRAVONIX_MENU_LOG=<file> in the environment, every menu shown (a menu of the menu bar,
// a submenu or a popup) writes its items with their states once its update handlers have run, the item the
// keyboard or the mouse highlights is written, every menu or tool bar command writes its id and label, the first
// idle time after a command writes whether a modal dialog holds the program, and idle times write the editors
// open when they changed. Without the variable nothing is
// installed and nothing is written.
//
// Lines (UTF-8, fields separated by tabs):
//   open <serial> <title>                             a menu is shown ("popup" for a popup menu)
//   item <serial> <index> <id> <flags> <label>        its items; flags: e enabled, s separator, m submenu, c check
//   highlight <id>                                    the highlighted item
//   focus <class> <window title>                      a window took the keyboard focus (its class, the title of
//                                                     its top-level window)
//   run <id> <label>                                  a menu command (or "tool <label>") is handed to its handler
//   modal <id>                                        the command runs a modal loop (a dialog waits for the user)
//   idle <id>                                         the program is idle again in its main loop after the command
//   loop modal|main                                   idle time came in a modal loop (a dialog) or back in the
//                                                     main loop, when that changed
//   editors <count> <title>                           the editors open and the active one's title, when changed
//   bar <title>...                                    the menu bar's titles with their mnemonics ("&File"), when
//                                                     changed
namespace dravonix {
// Installs the record when the environment asks for it; answers whether it did. Called once at start-up.
bool InstallMenuTourLog();
} // namespace dravonix
