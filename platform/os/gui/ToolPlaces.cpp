#include "os/gui/ToolPlaces.h"

#include <wx/toolbar.h>

#if defined(__WXGTK3__)
#include <dlfcn.h>
#endif

namespace qe {

wxRect ToolScreenRect(const wxToolBar& bar, int id)
{
    const int position = bar.GetToolPos(id);
    if (position == wxNOT_FOUND)
        return {};
#if defined(__WXGTK3__)
    // Each tool, separators too, is one of its items in the bar's
    // order. The toolkit library is already loaded by wx: its functions are looked up there (no headers needed).
    struct Allocation {
        int x, y, width, height;
    };
    using NthItem = void* (*)(void*, int);
    using GetAllocation = void (*)(void*, Allocation*);
    using GetWindow = void* (*)(void*);
    using GetOrigin = int (*)(void*, int*, int*);
    using GetType = unsigned long (*)();
    using IsInstanceOf = int (*)(void*, unsigned long);
    static const auto nthItem = reinterpret_cast<NthItem>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
    static const auto allocation = reinterpret_cast<GetAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static const auto window = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto origin = reinterpret_cast<GetOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    static const auto toolbarType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_type"));
    static const auto isInstanceOf = reinterpret_cast<IsInstanceOf>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    using BinChild = void* (*)(void*);
    static const auto binChild = reinterpret_cast<BinChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static const auto binType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_bin_get_type"));
    if (!nthItem || !allocation || !window || !origin || !toolbarType || !isInstanceOf || !binChild || !binType)
        return {};
    // The toolkit's toolbar, or the box wx wraps it in.
    void* handle = bar.GetHandle();
    if (handle && !isInstanceOf(handle, toolbarType()) && isInstanceOf(handle, binType()))
        handle = binChild(handle);
    if (!handle || !isInstanceOf(handle, toolbarType()))
        return {};
    void* item = nthItem(handle, position);
    if (!item)
        return {};
    Allocation area{};
    allocation(item, &area);
    // The item's allocation is in the coordinates of the window it draws on (its parent's when it has none).
    void* drawn = window(item);
    int x = 0, y = 0;
    if (!drawn || area.width <= 1 || area.height <= 1)
        return {};
    origin(drawn, &x, &y);
    return {x + area.x, y + area.y, area.width, area.height};
#else
    return {};
#endif
}

} // namespace qe
