/*
 * Holds the wording of the numbered dialog texts and the two functions that read it. The table
 * belongs to this shared library's own module, so a look-up has to name that module:
 * ResourcesModule finds its handle from the address of the table, and ResourceText passes the
 * handle on with the id. The dialog models ask for captions, filter names and messages by id and
 * hold almost no wording themselves.
 */
#include "SkevoraStudio/resources/core/ResourcesStrings.h"

#include <dlfcn.h>

#include "QeBase/ResourceString.h"
#include "QeLexicon/ResString.h"

namespace skevora {
namespace {
// Some entries are printf formats for FormatResourceText, which returns the raw text when the
// arguments do not fit. IDS_DELETE_LANGUAGE takes one wide string and the two invalid-value texts
// one integer each, so a placeholder and its callers have to change together.
const qe::ResourceStringEntry kTexts[] = {
    {IDS_ID_COLUMN, L"ID"},
    {IDS_CONTENT_COLUMN, L"Content"},
    {IDS_PAGE_LOCALS, L"Page locals"},
    {IDS_TARGET, L"Target"},
    {IDS_PLC_APPLICATION, L"PLC application"},
    {IDS_VALUE_VARIABLE, L"Variable"},
    {IDS_VALUE_NONE, L"None"},
    {IDS_XAXIS_DATA, L"X-axis data"},
    {IDS_PROPERTY_DEFINITION, L"Property definition"},
    {IDS_VALUE_TRUE, L"True"},
    {IDS_VALUE_FALSE, L"False"},
    {IDS_YMIN_YMAX_BOTH, L"'Y Min' and 'Y Max' must be both specified"},
    {IDS_EXPRESSION_ID, L"Expression ID"},
    {IDS_EXPRESSION_COLUMN, L"Expression"},
    {IDS_RESULT_TYPE, L"Result data type"},
    {IDS_VALUE_EXPRESSION, L"Expression"},
    {IDS_VARIABLE_SELECTION, L"Variable Selection"},
    {IDS_EXPRESSION_SELECTION, L"Expression Selection"},
    {IDS_NO_EXPRESSION, L"No expression selected"},
    {IDS_BASE_LANGUAGE_KEPT, L"Base language can not be removed"},
    {IDS_PARAMETERS, L"Parameters"},
    {IDS_NO_MESSAGE_ID_FREE, L"No more Message IDs free"},
    {IDS_BASE_LANGUAGE, L"BaseLanguage"},
    {IDS_NO_VARIABLE, L"No variable selected"},
    {IDS_NEW_MESSAGE_PAGE, L"New message page"},
    {IDS_INVALID_VARIABLE_NAME, L"Invalid variable name."},
    {IDS_ALL, L"All"},
    {IDS_GLOBAL_VARIABLES, L"Global variables"},
    {IDS_GLOBAL_PROCEDURES, L"Global procedures"},
    {IDS_LOCAL_PROCEDURES, L"Local procedures"},
    {IDS_PAGE_NAME_EXISTS, L"This page name already exists"},
    {IDS_MESSAGE_ID_ZERO, L"Message ID must be greater than zero"},
    {IDS_MESSAGE_ID_EXISTS, L"This Message ID already exists"},
    {IDS_INVALID_DECIMALS, L"Invalid decimal value: %d"},
    {IDS_INVALID_INTEGERS, L"Invalid integer value: %d"},
    {IDS_MESSAGE_ID_TOO_LARGE, L"Message ID must not be greater than 64999"},
    {IDS_VARIABLE_EXISTS, L"A variable already exists with the same name"},
    {IDS_ACTIVE_LANGUAGE_KEPT, L"Cannot remove the active language"},
    {IDS_DELETE_LANGUAGE, L"This will delete the %s language. This action cannot be undone\nContinue?"},
    {IDS_VALUE_ON_PRESS, L"On press"},
    {IDS_TEXT_FILES_FILTER, L"Text files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {IDS_INVALID_DESTINATION, L"Invalid destination file name"},
    {IDS_INVALID_FILE_NAME, L"Invalid file name"},
    {IDS_ERROR_CAPTION, L"Error "},
    {IDS_ILLEGAL_SIZE, L"Illegal size of variable!"},
    {IDS_VARIABLE_NAME_MISSING, L"Variable name must be specified"},
    {IDS_VARIABLE_TYPE_MISSING, L"Variable type is not indicated"},
    {IDS_INVALID_PROCEDURE_NAME,
     L"Error on typing the name of new procedure. Invalid characters or keyword name specified."},
    {IDS_INVALID_PAGE_NAME, L"Invalid Page Name : Invalid Character"},
    {IDS_PLC_LIBRARIES, L"PLC libraries"},
};
QE_RESOURCE_STRINGS(kTexts);
} // namespace

void* ResourcesModule()
{
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. A null result is kept too, so a failed look-up is not tried again.
    static void* module = [] {
        // dladdr names the loaded object that contains an address. The table serves as that
        // address because it is defined in this library; an address from elsewhere would lead to
        // another module.
        Dl_info info{};
        if (!::dladdr(static_cast<const void*>(&kTexts), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // The handle of this library, already loaded; the reference it adds is kept for the process's life.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

std::wstring ResourceText(unsigned id)
{
    return LoadResString(id, ResourcesModule());
}

} // namespace skevora
