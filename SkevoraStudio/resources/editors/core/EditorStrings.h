#pragma once
// The numbered texts of the resource editors and the procedure editor: titles, messages and column captions. The
// editors read them through CEditorHost::Text, which translates them through the designer's dictionary.
#include <string>

namespace skevora {

enum EditorString : unsigned {
    IDS_EXPRESSIONS_TITLE = 5052,         // "Expressions"
    IDS_REMOVE_EXPRESSION = 5054,         // "Remove the selected expression?"
    IDS_FONT_STYLES_TITLE = 5039,         // "Font styles"
    IDS_REMOVE_FONT_STYLE = 5042,         // "Remove the selected font style?"
    IDS_ADD_LANGUAGE = 5043,              // "Add language"
    IDS_REMOVE_LANGUAGE = 5044,           // "Remove language"
    IDS_SETS_TITLE = 5093,                // "Sets"
    IDS_INSERT_RECORD_ERROR = 5095,       // "Error inserting record."
    IDS_SET_VARIABLE_INVALID = 5099,      // "The set is %s, %s variable is not valid."
    IDS_SET_TYPE_CHANGE = 5107,           // "Changing the set type will delete its contents. Continue?"
    IDS_INVALID_VARIABLE_NAME = 5219,     // "Invalid variable name."
    IDS_STRING_TABLE_TITLE = 5266,        // "String table"
    IDS_GLOBAL_VARIABLES_TITLE = 5290,    // "Global variables"
    IDS_REMOVE_VARIABLE_ERROR = 5306,     // "Error on remove the current variable"
    IDS_INSERT_STRING_ERROR = 5307,       // "Error on insert a new string"
    IDS_REMOVE_STRING_ERROR = 5324,       // "Error on remove the selected string"
    IDS_ENUMERATIVES_TITLE = 5326,        // "Enumeratives"
    IDS_LOCAL_VARIABLES_TITLE = 5331,     // "Local variables"
    IDS_INSERT_ENUM_ERROR = 5337,         // "Error on inserting a new enumerative"
    IDS_IMAGE_LISTS_TITLE = 5366,         // "Image lists"
    IDS_INSERT_IMAGE_RECORD_ERROR = 5368, // "Error on inserting a new record"
    IDS_REMOVE_IMAGE_RECORD_ERROR = 5370, // "Error on removing the selected record"
    IDS_STPROC_SUFFIX = 5319,             // ".$$STPROC$$"
    IDS_VARIABLE_EXISTS = 5732,           // "A variable named '%s' already exists."
    IDS_RESERVED_KEYWORD = 5733,          // "Illegal keyword: '%s' at line %d"
    IDS_SAVE_PROCEDURE = 5734,            // "Keep the changes of the procedure '%s'?" (a number of ours)
};

// The text as the editors' table holds it (untranslated); empty for a number it lacks.
std::wstring EditorText(unsigned id);
// The module the table is filed under (this library's), for CPageBuilderAppBase::LoadTranslatedString.
void* EditorModule();

} // namespace skevora
