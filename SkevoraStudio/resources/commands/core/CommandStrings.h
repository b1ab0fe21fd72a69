#pragma once
// The numbered texts of the designer's project commands and their dialogs (new project, save as, target, archive,
// documentation, devices, PLC libraries), filed under this library's module. The frame reads them translated
// through CPageBuilderAppBase::LoadTranslatedString(id, CommandsModule()); the toolkit-free forms read them as
// stored (CommandText).
#include <string>

namespace skevora {

enum CommandString : unsigned {
    IDS_CMD_ID_COLUMN = 5002,       // "ID"
    IDS_CMD_DB_MODE_COLUMN = 5011,  // "DB address mode"
    IDS_CMD_NAME_COLUMN = 5012,     // "Name"
    IDS_CMD_FONTS_REPLACED = 5045,  // "%i occurrences of the specified font have been replaced"
    IDS_CMD_LIB_COPY_ERROR = 5050,  // "ERROR copying library to project folder: %s\n"
    IDS_CMD_LIB_COPIED = 5051,      // "External library '%s' has been copied to project folder\n"
    IDS_CMD_PROTOCOL_COLUMN = 5065, // "Device protocol"
    IDS_CMD_ADDRESS_COLUMN = 5066,  // "Device network address"
    IDS_CMD_DEVICE_ADDED = 5067,    // "Device '%s' added to network from file:\n'%s'"
    IDS_CMD_BAD_RTU_ADDRESS = 5068,
    IDS_CMD_BAD_TCP_ADDRESS = 5069,
    IDS_CMD_BAD_CANOPEN_ADDRESS = 5070,
    IDS_CMD_BAD_ADDRESS = 5071,
    IDS_CMD_NO_TARGETS = 5082, // "No targets defined!"
    IDS_CMD_PARAMETER_FILTER = 5085,
    IDS_CMD_BAD_PARAMETER_FILENAME = 5086,
    IDS_CMD_BAD_PARAMETER_FILE = 5087, // "Invalid parameter file %s."
    IDS_CMD_DOC_FAILED = 5119,         // "Impossible to generate documentation."
    IDS_CMD_REFRESH_PARAMETERS_DONE = 5121,
    IDS_CMD_CHANGE_TARGET_QUESTION = 5133,
    IDS_CMD_REMOTE_PARAMETERS_WARNING = 5135,
    IDS_CMD_TARGET_NOT_FOUND = 5143,    // "Error: current target '%s' not found in catalog!"
    IDS_CMD_BAD_ID_RANGE = 5155,        // "Invalid ID entered: must be between 0 and 254"
    IDS_CMD_IDE_PATH = 5157,            // "dravonix.exe": the IDE beside the designer
    IDS_CMD_NEW_PROJECT_TITLE = 5172,   // "New project"
    IDS_CMD_PARAMETERS_TITLE = 5208,    // "Parameters management"
    IDS_CMD_SELECT_TARGET_TITLE = 5225, // "Select target"
    IDS_CMD_SAME_ID = 5236,             // "Cannot use the same id for more devices"
    IDS_CMD_BAD_DEVICE_NAME = 5237,     // "Invalid device name"
    IDS_CMD_BAD_NUMBER = 5238,          // "Invalid number"
    IDS_CMD_SAME_NAME = 5239,           // "Cannot use the same name for more devices"
    IDS_CMD_EMPTY_PASSWORD = 5241,
    IDS_CMD_PASSWORD_MISMATCH = 5242,
    IDS_CMD_PASSWORD_TOO_SHORT = 5243, // "Invalid password. Need at least %d chars"
    IDS_CMD_LIB_NAME_COLUMN = 5279,    // "Name"
    IDS_CMD_REMOVE_PAGE_QUESTION = 5292, // "Remove the selected page ?"
    IDS_CMD_REMOVE_PROCEDURE_ERROR = 5302, // "Error on remove the current procedure"
    IDS_CMD_BROWSE_TITLE = 5285,       // "Select new project directory"
    IDS_CMD_INSERT_NAME = 5286,
    IDS_CMD_INSERT_DIRECTORY = 5287,
    IDS_CMD_LIB_PATH_COLUMN = 5310, // "Path"
    IDS_CMD_EXP_VARS_NAME = 5320,   // "Invalide exported variables file name"
    IDS_CMD_EXP_VARS_FILTER = 5321,
    IDS_CMD_EXP_VARS_ERROR = 5322, // "Error on select the exported variables file"
    IDS_CMD_LANGUAGE_FILTER = 5363,
    IDS_CMD_BAD_DESTINATION = 5364, // "Invalid destination file name"
    IDS_CMD_BAD_FILE_NAME = 5365,   // "Invalid file name"
    IDS_CMD_LIB_FILTER = 5311,
    IDS_CMD_NO_TARGET_FILE = 5325,    // "The targets definitions file is invalid or not exist"
    IDS_CMD_LIBRARIES_TITLE = 5411,   // "PLC library management"
    IDS_CMD_SAVE_AS_TITLE = 5696,     // "Save as ..."
    IDS_CMD_PASSWORD_TITLE = 5697,    // "Get password"
    IDS_CMD_RSM_TITLE = 5698,         // "Generate redistributable source module"
    IDS_CMD_PROTOCOL_0 = 5710,        // " ", then 5711 ... 5714 by protocol id
    IDS_CMD_WORD_ORDER_COLUMN = 5715, // "Modbus 32bit words order"
    IDS_CMD_NO_WORD_ORDER = 5716,     // " ", then 5717 ... 5720 by word order
    IDS_CMD_NEW_PAGE_ERROR = 5740,    // "Error on inserting the new page '%s'" (a number of ours)
};

// This library's module (its dlopen handle), for LoadTranslatedString.
void* CommandsModule();
// The text as stored; empty for a number the table lacks.
std::wstring CommandText(unsigned id);

} // namespace skevora
