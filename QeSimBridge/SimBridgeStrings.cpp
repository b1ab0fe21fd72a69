/*
 * Holds the simulation dialog texts in a numbered table and loads one by number, passing
 * LoadResString the handle of the library that contains the table.
 */
#include "QeSimBridge/SimBridgeStrings.h"

#include <dlfcn.h>

#include "QeBase/ResourceString.h"

namespace {
// The file filter alternates label and pattern between bars and ends with a double bar.
const qe::ResourceStringEntry kTexts[] = {
    {IDS_SIM_ASK_DELETE, L"Are you sure you wanto to delete\n%s ?"},
    {IDS_SIM_COLUMN_WORKSPACE, L"Workspace"},
    {IDS_SIM_COLUMN_TARGET, L"Target"},
    {IDS_SIM_INVALID_PATH, L"Invalid path specified"},
    {IDS_SIM_DELETE_FAILED, L"Error deleting file\n%s"},
    {IDS_SIM_WORKSPACE_MISSING, L"Workspace %s\nnot found, will be removed from the list"},
    {IDS_SIM_WORKSPACE_EXISTS, L"Workspace %s\nalready exists!"},
    {IDS_SIM_WORKSPACE_FILTER, L"Workspaces (*.WKSX)|*.WKSX|All files (*.*)|*.*||"},
    {IDS_SIM_NO_WORKSPACE, L"-- No workspace --"},
    {IDS_SIM_TARGET_WILL_BE_FIXED, L"Simulation target will be fixed in order to match with the project target."},
};
QE_RESOURCE_STRINGS(kTexts);
} // namespace

void* SimBridgeModule()
{
    // The initializer runs once, on the first call, even with several threads; a null from a
    // failed lookup is kept too and not retried. The address of kTexts serves dladdr because the
    // table lies in this very library.
    static void* module = [] {
        Dl_info info{};
        if (!::dladdr(reinterpret_cast<const void*>(&kTexts), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // The handle of this library, already loaded; the reference it adds is kept for the process's life.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

std::wstring SimBridgeString(unsigned number)
{
    return LoadResString(number, SimBridgeModule());
}
