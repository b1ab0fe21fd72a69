#pragma once
// The numbered texts of the designer's value dialogs (its string table part for names, variables, procedures,
// strings, formats, control kinds, tracks and the pages properties), filed under this library's module. Callers
// read them through ResourceText, which passes them through the dictionary ("DICTIONARY") when one is loaded.
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace skevora {

enum ResourcesString : unsigned {
    IDS_ID_COLUMN = 5002,              // "ID"
    IDS_CONTENT_COLUMN = 5004,         // "Content"
    IDS_PAGE_LOCALS = 5005,            // "Page locals"
    IDS_TARGET = 5006,                 // "Target"
    IDS_PLC_APPLICATION = 5007,        // "PLC application"
    IDS_VALUE_VARIABLE = 5008,         // "Variable"
    IDS_VALUE_NONE = 5009,             // "None"
    IDS_XAXIS_DATA = 5013,             // "X-axis data"
    IDS_PROPERTY_DEFINITION = 5014,    // "Property definition"
    IDS_VALUE_TRUE = 5015,             // "True"
    IDS_VALUE_FALSE = 5016,            // "False"
    IDS_YMIN_YMAX_BOTH = 5049,         // "'Y Min' and 'Y Max' must be both specified"
    IDS_EXPRESSION_ID = 5055,          // "Expression ID"
    IDS_EXPRESSION_COLUMN = 5056,      // "Expression"
    IDS_RESULT_TYPE = 5057,            // "Result data type"
    IDS_VALUE_EXPRESSION = 5058,       // "Expression"
    IDS_VARIABLE_SELECTION = 5059,     // "Variable Selection"
    IDS_EXPRESSION_SELECTION = 5060,   // "Expression Selection"
    IDS_NO_EXPRESSION = 5061,          // "No expression selected"
    IDS_BASE_LANGUAGE_KEPT = 5072,     // "Base language can not be removed"
    IDS_PARAMETERS = 5084,             // "Parameters"
    IDS_NO_MESSAGE_ID_FREE = 5092,     // "No more Message IDs free"
    IDS_BASE_LANGUAGE = 5128,          // "BaseLanguage"
    IDS_NO_VARIABLE = 5151,            // "No variable selected"
    IDS_NEW_MESSAGE_PAGE = 5161,       // "New message page"
    IDS_INVALID_VARIABLE_NAME = 5219,  // "Invalid variable name."
    IDS_ALL = 5262,                    // "All"
    IDS_GLOBAL_VARIABLES = 5290,       // "Global variables"
    IDS_GLOBAL_PROCEDURES = 5329,      // "Global procedures"
    IDS_LOCAL_PROCEDURES = 5330,       // "Local procedures"
    IDS_PAGE_NAME_EXISTS = 5334,       // "This page name already exists"
    IDS_MESSAGE_ID_ZERO = 5346,        // "Message ID must be greater than zero"
    IDS_MESSAGE_ID_EXISTS = 5347,      // "This Message ID already exists"
    IDS_INVALID_DECIMALS = 5348,       // "Invalid decimal value: %d"
    IDS_INVALID_INTEGERS = 5349,       // "Invalid integer value: %d"
    IDS_MESSAGE_ID_TOO_LARGE = 5350,   // "Message ID must not be greater than 64999"
    IDS_VARIABLE_EXISTS = 5351,        // "A variable already exists with the same name"
    IDS_ACTIVE_LANGUAGE_KEPT = 5354,   // "Cannot remove the active language"
    IDS_DELETE_LANGUAGE = 5356,        // "This will delete the %s language. ..."
    IDS_VALUE_ON_PRESS = 5357,         // "On press"
    IDS_TEXT_FILES_FILTER = 5363,      // "Text files (*.txt)|*.txt|All Files (*.*)|*.*||"
    IDS_INVALID_DESTINATION = 5364,    // "Invalid destination file name"
    IDS_INVALID_FILE_NAME = 5365,      // "Invalid file name"
    IDS_ERROR_CAPTION = 5389,          // "Error "
    IDS_ILLEGAL_SIZE = 5391,           // "Illegal size of variable!"
    IDS_VARIABLE_NAME_MISSING = 5399,  // "Variable name must be specified"
    IDS_VARIABLE_TYPE_MISSING = 5400,  // "Variable type is not indicated"
    IDS_INVALID_PROCEDURE_NAME = 5401, // "Error on typing the name of new procedure. ..."
    IDS_INVALID_PAGE_NAME = 5402,      // "Invalid Page Name : Invalid Character"
    IDS_PLC_LIBRARIES = 5412,          // "PLC libraries"
};

// This library's module handle for the resource look-ups.
void* ResourcesModule();
// The text of that id, translated when the dictionary has a translation; empty for an unknown id.
std::wstring ResourceText(unsigned id);
// The text used as a printf format ("%s" takes wide strings); the text itself when the arguments do not fit.
template <typename... Args> std::wstring FormatResourceText(unsigned id, const Args&... args)
{
    const std::wstring format = ResourceText(id);
    try {
        return fmt::sprintf(std::wstring_view(format), args...);
    } catch (const std::exception&) {
        return format;
    }
}

} // namespace skevora
