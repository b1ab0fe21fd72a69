/*
 * Looks up the framework's texts by id in the library selected on the calling thread, falling back
 * to the library that holds this code.
 */
#include "QeShell/gui/ShellResources.h"

#include <dlfcn.h>

#include "QeBase/ResourceString.h"

namespace qe::shell {
namespace {
const ResourceStringEntry kStrings[] = {
    {kStrAboutCaption, L"About"},
    {kStrAboutProduct, L"Dravonix"},
    {kStrAboutOk, L"OK"},
    {kStrLayoutReset, L"The bar layout was reset; it is stored again after the next start."},
    {kStrStartPage, L"Start Page"},
    {kStrSplashCaption, L"Splash"},
};
QE_RESOURCE_STRINGS(kStrings);

// Null until a ResourceSelection is alive on this thread; other threads never see the selection.
thread_local void* t_selected = nullptr;
} // namespace

void* FrameworkModule()
{
    // The address of the table above identifies the library; the lookup runs once, so a null from
    // a failure is kept too.
    static void* module = [] {
        Dl_info info{};
        if (!::dladdr(reinterpret_cast<const void*>(&kStrings), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // The handle of a library already loaded; the reference it adds is kept for the process's life.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return module;
}

ResourceSelection::ResourceSelection() : m_previous(t_selected)
{
    t_selected = FrameworkModule();
}

ResourceSelection::~ResourceSelection()
{
    // Selections nest only if destroyed in reverse order, on the thread that made them.
    t_selected = m_previous;
}

void* ResourceSelection::Current()
{
    return t_selected;
}

std::wstring LoadFrameworkString(unsigned id)
{
    std::wstring text = GetResourceString(ResourceSelection::Current(), id);
    // Skipped when the first lookup already asked the framework.
    if (text.empty() && ResourceSelection::Current() != FrameworkModule())
        text = GetResourceString(FrameworkModule(), id);
    return text;
}
} // namespace qe::shell
