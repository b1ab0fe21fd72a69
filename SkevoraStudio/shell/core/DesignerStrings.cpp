/*
 * Keeps the designer's texts in one table of ids and strings and looks them up by id. The table
 * also serves as a landmark: its address tells DesignerModule() which loaded library this code
 * belongs to, and DesignerText() passes that library's handle with the id to the general resource
 * lookup. The handle is worked out on the first request and kept for all later ones.
 */
#include "SkevoraStudio/shell/core/DesignerStrings.h"

#include <dlfcn.h>

#include <iterator>

#include "QeBase/ResourceString.h"

namespace skevora {
namespace {
// Some rows have a form that their users depend on, so it must survive a change of wording.
// Placeholders such as %s and %d must go on matching the values given to them. The open filter
// alternates description and pattern between bars and ends with two bars: "Page projects file
// (*.pajx)" is followed by "*.pajx". Spaces and line breaks at the end of a text, as in "Current
// profile: ", are part of it.
const qe::ResourceStringEntry kStrings[] = {
    {IDS_NO_TEMPLATES, L"No templates"},
    {IDS_COMPILER_PATH, L"..\\Dravonix5\\Dravonixc.exe"},
    {IDS_CREATE_PROJECT_ERROR, L"Error while creating new project"},
    {IDS_MAIN_BAR, L"Main"},
    {IDS_PAGE_BAR, L"Page"},
    {IDS_TEMPLATES_PANE, L"Templates"},
    {IDS_NEW_PROJECT_CREATED, L"New project created in %s\n"},
    {IDS_HMI_PROJECT_BAR, L"HMI Project"},
    {IDS_HMI_PAGE_BAR, L"HMI Page"},
    {IDS_DOC_TAB, L"Doc"},
    {IDS_HMI_PROFILES_BAR, L"HMI Profiles"},
    {IDS_CURRENT_PROFILE, L"Current profile: "},
    {IDS_CONFIGURE_PROFILES, L"Configure profiles"},
    {IDS_BASE_LANGUAGE, L"BaseLanguage"},
    {IDS_NO_SIM_TARGET, L"No target definition file for simulator (TGSX) found.\nUnable to run simulator"},
    {IDS_CHANGE_TARGET_FAILED, L"Fail to change target file."},
    {IDS_SIMULATOR_PATH, L"..\\Kalvani\\Kalvani.exe"},
    {IDS_BUILD_EVENTS_TITLE, L"Build/Download Events"},
    {IDS_DOCUMENTATION_TITLE, L"Documentation"},
    {IDS_PROJECT_BAR, L"Project"},
    {IDS_FIX_SCRIPT_TITLE, L"Fix script errors"},
    {IDS_PROPERTIES_TAB, L"Properties"},
    {IDS_EVENTS_TAB, L"Events"},
    {IDS_ALL_TAB, L"All"},
    {IDS_PROJECT_PANE, L"Project"},
    {IDS_OPEN_FAILED, L"Unable to open the project"},
    {IDS_SAVE_QUESTION, L"Save the current project ?"},
    {IDS_ACTIONS_PANE, L"Actions"},
    {IDS_PARAMETERS_PANE, L"Target vars and parameters"},
    {IDS_TARGET_VARS_TAB, L"Target vars"},
    {IDS_OUTPUT_PANE, L"Output"},
    {IDS_NEW_PROCEDURE_ERROR, L"Error on inserting a new procedure"},
    {IDS_SAVE_ERROR, L"Error on save the project. (Code error: %d)"},
    {IDS_REMOVE_PROCEDURE_QUESTION, L"Remove the current procedure ?"},
    {IDS_LOCAL_ACTIONS_TAB, L"Local actions"},
    {IDS_GLOBAL_ACTIONS_TAB, L"Global actions"},
    {IDS_OPEN_FILTER, L"Page projects file (*.pajx)|*.pajx|Old page projects file (*.paj)|*.paj||"},
    {IDS_PLC_VARS_TAB, L"PLC vars"},
    {IDS_REMOVE_EVENT_ERROR, L"Error on deleting the selected event"},
    {IDS_PROCEDURE_EXISTS, L"A procedure already exists with the same name"},
    {IDS_SIMULATION_FAILED, L"Unable to run simulation"},
    {IDS_SIMULATOR_IN_USE,
     L"Another program instance is already connected to the simulator\nFurther connections aren't allowed."},
    {IDS_OPERATION_IN_PROGRESS, L"Please wait, operation in progress"},
    {IDS_NOT_COMPILED, L"Project is not compiled\nDo you want to compile ?"},
    {IDS_PROJECT_LOCKED,
     L"Cannot open project:\n\n'%s'\n\nThis project is already opened by another Skevora instance.\n"},
    {IDS_PROFILES_TITLE, L"HMI Project profiles"},
    // The commands' texts: the status bar's description, a line break, the tooltip.
    {36008, L"Open an existing page project\nOpen project"},
    {36010, L"Create a new page project\nNew project"},
    {36011, L"Save the page project\nSave project"},
    {36012, L"Insert a new page into the project\nInsert page"},
    {36013, L"Remove the selected page\nRemove page"},
    {36032, L"Insert a new global procedure\nInsert procedure"},
    {36033, L"Remove the selected global procedure\nRemove procedure"},
    {36041, L"Copy the selected output text\nCopy"},
    {36052, L"Insert a new action\nInsert action"},
    {36053, L"Remove the selected action\nRemove action"},
    {36071, L"Download the generated project to the target\nDownload project"},
    {36076, L"Set the communication parameters of the target\nCommunication settings"},
    {36079, L"Insert a new message page into the project\nInsert message page"},
    {36100, L"Run the page project on the simulator\nSimulation mode"},
    {36104, L"Generate the IEC code of the pages and compile it\nGenerate code"},
    {36106, L"Edit the commands run around code generation, build and download\nBuild/Download Events"},
    {36118, L"Generate the redistributable source module of the project\nGenerate RSM"},
    {36123, L"Manage the field devices and their parameters\nParameters management"},
    {36131, L"Choose another HMI target for the project\nSelect target"},
    {36155, L"Read the parameters of every device again\nRefresh parameters"},
    {36163, L"Choose which HMI project profiles are active\nConfigure profiles"},
    {57666, L"Show the help index\nHelp"},
    {IDS_WELCOME_TITLE, L"Welcome"},
    {IDS_WELCOME_PAGE, L"templates\\welcome.html"},
    {IDS_CATALOG_LOAD_ERROR, L"Error loading catalog from\n"},
    {IDS_CONVERT_DEFS_ERROR, L"Error converting old DEF files"},
    {IDS_CATALOG_PROGID, L"QeCatalogHost4.CatalogInterface"},
    {IDS_CATALOG_QUERY_ERROR, L"Error querying target definitions from catalog!"},
    {IDS_CATALOG_NOT_INSTALLED, L"Catalog Manager not correctly installed !\nYou can not create new projects without "
                                L"it.\n\nPlease reinstall the application to solve this problem"},
    {IDS_PAGE_SUFFIX, L".$$PAG$$"},
};
// The table is local to this source, so this line is what offers its rows to the lookup.
// DesignerText() never reads kStrings directly.
QE_RESOURCE_STRINGS(kStrings);
} // namespace

void* DesignerModule()
{
    // The initialiser of a local static runs once, even when several threads arrive together. A
    // failure is remembered too: a null result is not tried again. dladdr yields the library's
    // file name from an address inside it, and dlopen turns that name into a handle. RTLD_NOLOAD
    // makes it answer only for a library already in the process, so a second copy is never loaded.
    static void* module = [] {
        Dl_info info{};
        if (!::dladdr(static_cast<const void*>(&kStrings), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // This library's handle; the reference dlopen adds is kept while the process lives.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    // This can be null, when dladdr finds no library name or dlopen gives no handle.
    return module;
}

std::wstring DesignerText(unsigned id)
{
    // The text comes back as the lookup gives it, with placeholders unfilled: IDS_SAVE_ERROR still
    // contains "%d", and the caller has to format the number in. A null module is passed on as it
    // is, so GetResourceString decides what that yields.
    return GetResourceString(DesignerModule(), id);
}

} // namespace skevora
