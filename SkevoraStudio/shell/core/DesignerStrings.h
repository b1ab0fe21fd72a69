#pragma once
// The designer's numbered texts (its string table), filed under the module of this library: the messages of the
// start-up and the target catalogue, the catalogue's ProgID, the page suffix and the welcome page. Callers read
// them through CPageBuilderAppBase::LoadTranslatedString, which translates them through the dictionary.
#include <string>

namespace skevora {

enum DesignerString : unsigned {
    IDS_NO_TEMPLATES = 5038,           // "No templates"
    IDS_COMPILER_PATH = 5075,          // "..\\Dravonix5\\Dravonixc.exe"
    IDS_CREATE_PROJECT_ERROR = 5100,   // "Error while creating new project"
    IDS_MAIN_BAR = 5103,               // "Main"
    IDS_PAGE_BAR = 5105,               // "Page"
    IDS_TEMPLATES_PANE = 5108,         // "Templates"
    IDS_NEW_PROJECT_CREATED = 5109,    // "New project created in %s\n"
    IDS_HMI_PROJECT_BAR = 5111,        // "HMI Project"
    IDS_HMI_PAGE_BAR = 5113,           // "HMI Page"
    IDS_DOC_TAB = 5114,                // "Doc"
    IDS_HMI_PROFILES_BAR = 5115,       // "HMI Profiles"
    IDS_CURRENT_PROFILE = 5118,        // "Current profile: "
    IDS_CONFIGURE_PROFILES = 5120,     // "Configure profiles"
    IDS_BASE_LANGUAGE = 5128,          // "BaseLanguage"
    IDS_NO_SIM_TARGET = 5130,          // "No target definition file for simulator (TGSX) found.\nUnable to run simulator"
    IDS_CHANGE_TARGET_FAILED = 5136,   // "Fail to change target file."
    IDS_SIMULATOR_PATH = 5145,         // "..\\Kalvani\\Kalvani.exe"
    IDS_PROJECT_BAR = 5223,            // "Project"
    IDS_PROPERTIES_TAB = 5259,         // "Properties"
    IDS_EVENTS_TAB = 5261,             // "Events"
    IDS_ALL_TAB = 5262,                // "All"
    IDS_PROJECT_PANE = 5264,           // "Project"
    IDS_OPEN_FAILED = 5269,            // "Unable to open the project"
    IDS_SAVE_QUESTION = 5270,          // "Save the current project ?"
    IDS_ACTIONS_PANE = 5272,           // "Actions"
    IDS_PARAMETERS_PANE = 5275,        // "Target vars and parameters"
    IDS_TARGET_VARS_TAB = 5276,        // "Target vars"
    IDS_OUTPUT_PANE = 5284,            // "Output"
    IDS_NEW_PROCEDURE_ERROR = 5293,    // "Error on inserting a new procedure"
    IDS_SAVE_ERROR = 5301,             // "Error on save the project. (Code error: %d)"
    IDS_REMOVE_PROCEDURE_QUESTION = 5303, // "Remove the current procedure ?"
    IDS_LOCAL_ACTIONS_TAB = 5314,      // "Local actions"
    IDS_GLOBAL_ACTIONS_TAB = 5315,     // "Global actions"
    IDS_OPEN_FILTER = 5317,            // "Page projects file (*.pajx)|*.pajx|..."
    IDS_PLC_VARS_TAB = 5323,           // "PLC vars"
    IDS_REMOVE_EVENT_ERROR = 5336,     // "Error on deleting the selected event"
    IDS_PROCEDURE_EXISTS = 5362,       // "A procedure already exists with the same name"
    IDS_SIMULATION_FAILED = 5395,      // "Unable to run simulation"
    IDS_SIMULATOR_IN_USE = 5396,       // "Another program instance is already connected to the simulator..."
    IDS_OPERATION_IN_PROGRESS = 5403,  // "Please wait, operation in progress"
    IDS_NOT_COMPILED = 5404,           // "Project is not compiled\nDo you want to compile ?"
    IDS_PROJECT_LOCKED = 5405,         // "Cannot open project:\n\n'%s'\n\nThis project is already opened by ..."
    IDS_BUILD_EVENTS_TITLE = 5194,     // "Build/Download Events"
    IDS_DOCUMENTATION_TITLE = 5218,    // "Documentation"
    IDS_FIX_SCRIPT_TITLE = 5228,       // "Fix script errors"
    IDS_PROFILES_TITLE = 5708,         // "HMI Project profiles"
    IDS_WELCOME_TITLE = 5139,          // "Welcome"
    IDS_WELCOME_PAGE = 5141,           // "templates\\welcome.html"
    IDS_CATALOG_LOAD_ERROR = 5195,     // "Error loading catalog from\n"
    IDS_CONVERT_DEFS_ERROR = 5196,     // "Error converting old DEF files"
    IDS_CATALOG_PROGID = 5197,         // "QeCatalogHost4.CatalogInterface"
    IDS_CATALOG_QUERY_ERROR = 5198,    // "Error querying target definitions from catalog!"
    IDS_CATALOG_NOT_INSTALLED = 5199,  // "Catalog Manager not correctly installed !..."
    IDS_PAGE_SUFFIX = 5316,            // ".$$PAG$$"
};

// The module handle the strings are filed under (this library's), for GetResourceString.
void* DesignerModule();
// The text as the string table holds it (untranslated); empty for a number it lacks.
std::wstring DesignerText(unsigned id);

} // namespace skevora
