/*
 * Keeps the texts of the designer's commands in one table and looks them up by number. CommandText
 * asks the resource lookup for an id within the module that CommandsModule returns, and that is
 * the loaded binary which contains this very table. The handle is found on the first request and
 * kept for the rest of the process. Texts are handed on as the lookup gives them, with
 * placeholders such as %s still in place.
 */
#include "SkevoraStudio/resources/commands/core/CommandStrings.h"

#include <dlfcn.h>

#include "QeBase/ResourceString.h"

namespace skevora {
namespace {
// Texts with %i, %d or %s are formats, so the number, kind and order of their placeholders must
// agree with the arguments they are used with. File filters are pairs of description and pattern
// separated by bars and closed by two, and several patterns in one pair are separated by
// semicolons, as in "*.parx;*.pct". Some entries are keyed by bare numbers, 5710 to 5714 and 5716
// to 5720; a new id must not collide with these.
const qe::ResourceStringEntry kStrings[] = {
    {IDS_CMD_ID_COLUMN, L"ID"},
    {IDS_CMD_DB_MODE_COLUMN, L"DB address mode"},
    {IDS_CMD_NAME_COLUMN, L"Name"},
    {IDS_CMD_FONTS_REPLACED, L"%i occurrences of the specified font have been replaced"},
    {IDS_CMD_LIB_COPY_ERROR, L"ERROR copying library to project folder: %s\n"},
    {IDS_CMD_LIB_COPIED, L"External library '%s' has been copied to project folder\n"},
    {IDS_CMD_PROTOCOL_COLUMN, L"Device protocol"},
    {IDS_CMD_ADDRESS_COLUMN, L"Device network address"},
    {IDS_CMD_DEVICE_ADDED, L"Device '%s' added to network from file:\n'%s'"},
    {IDS_CMD_BAD_RTU_ADDRESS, L"Invalid Modbus RTU device address specified. Allowed range: [1..247]"},
    {IDS_CMD_BAD_TCP_ADDRESS, L"Invalid Modbus TCP device address specified. Allowed syntax: 'n.n.n.n', n = [0..255]"},
    {IDS_CMD_BAD_CANOPEN_ADDRESS, L"Invalid CANopen device address specified. Allowed range: [1..127]"},
    {IDS_CMD_BAD_ADDRESS, L"Invalid device address specified"},
    {IDS_CMD_NO_TARGETS, L"No targets defined!"},
    {IDS_CMD_PARAMETER_FILTER,
     L"Parameter files (*.parx), Device descriptor file (*.pct)|*.parx;*.pct|All Files (*.*)|*.*||"},
    {IDS_CMD_BAD_PARAMETER_FILENAME, L"Invalid parameter filename"},
    {IDS_CMD_BAD_PARAMETER_FILE, L"Invalid parameter file %s."},
    {IDS_CMD_DOC_FAILED, L"Impossible to generate documentation."},
    {IDS_CMD_REFRESH_PARAMETERS_DONE, L"Refresh parameters completed.\n"},
    {IDS_CMD_CHANGE_TARGET_QUESTION, L"This operation requires to save the project.\nContinue the operation ?"},
    {IDS_CMD_REMOTE_PARAMETERS_WARNING,
     L"WARNING: remote parameters will not work correctly on remote pages.\nContinue anyway?"},
    {IDS_CMD_TARGET_NOT_FOUND, L"Error: current target '%s' not found in catalog!"},
    {IDS_CMD_BAD_ID_RANGE, L"Invalid ID entered: must be between 0 and 254"},
    {IDS_CMD_IDE_PATH, L"dravonix.exe"}, // the IDE beside the designer (bin/dravonix)
    {IDS_CMD_NEW_PROJECT_TITLE, L"New project"},
    {IDS_CMD_PARAMETERS_TITLE, L"Parameters management"},
    {IDS_CMD_SELECT_TARGET_TITLE, L"Select target"},
    {IDS_CMD_SAME_ID, L"Cannot use the same id for more devices"},
    {IDS_CMD_BAD_DEVICE_NAME, L"Invalid device name"},
    {IDS_CMD_BAD_NUMBER, L"Invalid number"},
    {IDS_CMD_SAME_NAME, L"Cannot use the same name for more devices"},
    {IDS_CMD_EMPTY_PASSWORD, L"Invalid empty password"},
    {IDS_CMD_PASSWORD_MISMATCH, L"passwords don't match"},
    {IDS_CMD_PASSWORD_TOO_SHORT, L"Invalid password. Need at least %d chars"},
    {IDS_CMD_LIB_NAME_COLUMN, L"Name"},
    {IDS_CMD_REMOVE_PAGE_QUESTION, L"Remove the selected page ?"},
    {IDS_CMD_REMOVE_PROCEDURE_ERROR, L"Error on remove the current procedure"},
    {IDS_CMD_BROWSE_TITLE, L"Select new project directory"},
    {IDS_CMD_INSERT_NAME, L"Insert project name"},
    {IDS_CMD_INSERT_DIRECTORY, L"Insert project directory"},
    {IDS_CMD_LIB_PATH_COLUMN, L"Path"},
    {IDS_CMD_EXP_VARS_NAME, L"Invalide exported variables file name"},
    {IDS_CMD_EXP_VARS_FILTER, L"All page import files (*.pagimp;*.exp)|*.pagimp;*.exp|Page import scripts "
                              L"(*.pagimp)|*.pagimp|Exported PLC variables (*.exp)|*.exp|All Files (*.*)|*.*||"},
    {IDS_CMD_EXP_VARS_ERROR, L"Error on select the exported variables file"},
    {IDS_CMD_LANGUAGE_FILTER, L"Text files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {IDS_CMD_BAD_DESTINATION, L"Invalid destination file name"},
    {IDS_CMD_BAD_FILE_NAME, L"Invalid file name"},
    {IDS_CMD_LIB_FILTER, L"PLC Library files (*.pll)|*.pll|All Files (*.*)|*.*||"},
    {IDS_CMD_NO_TARGET_FILE, L"The targets definitions file is invalid or not exist"},
    {IDS_CMD_LIBRARIES_TITLE, L"PLC library management"},
    {IDS_CMD_SAVE_AS_TITLE, L"Save as ..."},
    {IDS_CMD_PASSWORD_TITLE, L"Get password"},
    {IDS_CMD_RSM_TITLE, L"Generate redistributable source module"},
    {5710, L" "},
    {5711, L"Local device"},
    {5712, L"Remote ModbusRTU node"},
    {5713, L"Remote ModbusTCP node"},
    {5714, L"Remote CANopen slave"},
    {IDS_CMD_WORD_ORDER_COLUMN, L"Modbus 32bit words order"},
    {5716, L" "},
    {5717, L"Words NOT swapped"},
    {5718, L"Words swapped for DWORD only"},
    {5719, L"Words swapped for REAL only"},
    {5720, L"Words swapped for DWORD and REAL"},
    {IDS_CMD_NEW_PAGE_ERROR, L"Error on inserting the new page '%s'"},
};
// Has to follow the table, since it names it.
QE_RESOURCE_STRINGS(kStrings);
} // namespace

void* CommandsModule()
{
    // A static local is initialised once, even when several threads arrive together. A null from a
    // failed attempt is kept as well, so the search is not repeated.
    static void* module = [] {
        // The address of the table leads dladdr to the binary this code was linked into, so no
        // library name has to be written here and renaming the file does no harm. The cast on the
        // null gives both returns of the lambda the same type.
        Dl_info info{};
        if (!::dladdr(static_cast<const void*>(&kStrings), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // RTLD_NOLOAD gives a handle only to something already in memory and never loads a second
        // copy. The handle is not closed here, so it stays valid for later lookups.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

std::wstring CommandText(unsigned id)
{
    // A null module is passed on unchanged; there is no check for it here.
    return GetResourceString(CommandsModule(), id);
}

} // namespace skevora
