/*
 * Keeps the editors' texts in one static table and finds them by number through the module that
 * contains it. EditorText hands the handle from EditorModule to the resource lookup, so the table
 * has to be linked into the same library that the lookup is asked about.
 */
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"

#include <dlfcn.h>

#include "QeBase/ResourceString.h"

namespace skevora {
namespace {
// The rows are not in numeric order: 5052 stands before 5039. A caller that formats a text must
// pass its arguments in placeholder order, for IDS_RESERVED_KEYWORD a string and then an integer.
const qe::ResourceStringEntry kStrings[] = {
    {IDS_EXPRESSIONS_TITLE, L"Expressions"},
    {IDS_REMOVE_EXPRESSION, L"Remove the selected expression?"},
    {IDS_FONT_STYLES_TITLE, L"Font styles"},
    {IDS_REMOVE_FONT_STYLE, L"Remove the selected font style?"},
    {IDS_ADD_LANGUAGE, L"Add language"},
    {IDS_REMOVE_LANGUAGE, L"Remove language"},
    {IDS_SETS_TITLE, L"Sets"},
    {IDS_INSERT_RECORD_ERROR, L"Error inserting record."},
    {IDS_SET_VARIABLE_INVALID, L"The set is %s, %s variable is not valid."},
    {IDS_SET_TYPE_CHANGE, L"Changing the set type will delete its contents. Continue?"},
    {IDS_INVALID_VARIABLE_NAME, L"Invalid variable name."},
    {IDS_STRING_TABLE_TITLE, L"String table"},
    {IDS_GLOBAL_VARIABLES_TITLE, L"Global variables"},
    {IDS_REMOVE_VARIABLE_ERROR, L"Error on remove the current variable"},
    {IDS_INSERT_STRING_ERROR, L"Error on insert a new string"},
    {IDS_REMOVE_STRING_ERROR, L"Error on remove the selected string"},
    {IDS_ENUMERATIVES_TITLE, L"Enumeratives"},
    {IDS_LOCAL_VARIABLES_TITLE, L"Local variables"},
    {IDS_INSERT_ENUM_ERROR, L"Error on inserting a new enumerative"},
    {IDS_IMAGE_LISTS_TITLE, L"Image lists"},
    {IDS_INSERT_IMAGE_RECORD_ERROR, L"Error on inserting a new record"},
    {IDS_REMOVE_IMAGE_RECORD_ERROR, L"Error on removing the selected record"},
    {IDS_STPROC_SUFFIX, L".$$STPROC$$"},
    {IDS_VARIABLE_EXISTS, L"A variable named '%s' already exists."},
    {IDS_RESERVED_KEYWORD, L"Illegal keyword: '%s' at line %d"},
    {IDS_SAVE_PROCEDURE, L"Keep the changes of the procedure '%s'?"},
};
QE_RESOURCE_STRINGS(kStrings);
} // namespace

void* EditorModule()
{
    // The initialiser runs once, on the first call; a null from a failed lookup is kept too and is
    // not retried.
    static void* module = [] {
        Dl_info info{};
        // The table's own address identifies the library that holds it; dladdr returns 0 when no
        // loaded object contains the address.
        if (!::dladdr(static_cast<const void*>(&kStrings), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // RTLD_NOLOAD gives a handle only to a library already in memory. The handle is not closed
        // here, so its reference stays held.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

std::wstring EditorText(unsigned id)
{
    return GetResourceString(EditorModule(), id);
}

} // namespace skevora
