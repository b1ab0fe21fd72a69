#include "os/gui/Scrollbars.h"

#include <wx/window.h>

#if defined(__WXGTK__)
#include <dlfcn.h>
#endif

namespace qe {

bool ShowStandingScrollbars(wxWindow& window)
{
#if defined(__WXGTK3__)
    // The toolkit's scrolled window is the window's handle; its overlay scrolling is switched off. The toolkit
    // library is already loaded by wx; its functions are looked up there (no headers of it are needed here).
    using SetOverlayScrolling = void (*)(void*, int);
    using GetType = unsigned long (*)();
    using IsInstanceOf = int (*)(void*, unsigned long);
    static const auto setOverlay =
        reinterpret_cast<SetOverlayScrolling>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
    static const auto scrolledType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
    static const auto isInstanceOf = reinterpret_cast<IsInstanceOf>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    void* handle = window.GetHandle();
    if (!setOverlay || !scrolledType || !isInstanceOf || !handle || !isInstanceOf(handle, scrolledType()))
        return false;
    setOverlay(handle, 0);
    return true;
#else
    (void)window;
    return false;
#endif
}

} // namespace qe
