#include "QeLexicon/ResString.h"

#include <dlfcn.h>

#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeBase/Utf8.h"
#include "QeLexicon/DictionaryMng.h"
#include "os/Library.h"

namespace {
// The name of the default variable group is stored in projects; a translated name would split them.
constexpr unsigned kUntranslated = 20237;
} // namespace

void* LoadResourceModule(const std::wstring& storedName, std::wstring* error)
{
    std::unique_ptr<qe::Library> library = qe::Library::Load(storedName, error);
    if (!library)
        return nullptr;
    // The module handle is the loader's handle of that file; taking our own reference keeps the module
    // loaded after the Library object is gone.
    void* handle = ::dlopen(library->File().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle && error) {
        const char* why = ::dlerror(); // a second call would answer null
        *error = qe::Utf8ToWide(why ? why : "module not loaded");
    }
    return handle;
}

void FreeResourceModule(void* module)
{
    if (module)
        ::dlclose(module);
}

std::wstring LoadResString(unsigned number, void* module)
{
    if (!module)
        return {};
    std::wstring text = GetResourceString(module, number);
    if (text.empty() || number == kUntranslated)
        return text;
    if (CDictionaryMng* dictionary = CDictionaryMng::GetGlobal()) {
        std::wstring translated;
        if (dictionary->Translate(text, translated))
            return translated;
    }
    return text;
}

namespace qe::detail {
void ReportResFormatError(unsigned number, const std::wstring& format, const char* what)
{
    ProgramError(__FILE__, __LINE__,
                 L"message " + std::to_wstring(number) + L" \"" + format + L"\" does not fit its arguments: " +
                     qe::Utf8ToWide(what ? what : ""));
}
} // namespace qe::detail
