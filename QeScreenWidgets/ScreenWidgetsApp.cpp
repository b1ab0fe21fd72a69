/*
 * Supplies the display texts of the control properties and the route by which page objects put
 * messages before the user. Texts are looked up by id in the string table of the library that
 * contains this code, so the module handle is worked out first and then kept. Messages go to one
 * process-wide callback guarded by a mutex; with none installed they end in the trace. Installing
 * a callback and showing a message may happen on different threads.
 */
#include "QeScreenWidgets/ScreenWidgetsApp.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

#include "QeBase/ResourceString.h"
#include "QeLexicon/ResString.h"
#include "QeLogging/AltTrace.h"

namespace skevora {
namespace {
// The display names of the controls' properties, and the edit box's message 19048.
const qe::ResourceStringEntry kTexts[] = {
    {19000, L"CharDimX"},
    {19001, L"CharDimY"},
    {19002, L"Font"},
    {19003, L"Background color"},
    {19004, L"Text color"},
    {19005, L"Title bar"},
    {19006, L"Page border"},
    {19007, L"Caption"},
    {19008, L"System menu"},
    {19009, L"Appearance"},
    {19010, L"OnLoad"},
    {19011, L"OnUnload"},
    {19012, L"OnActivate"},
    {19013, L"OnDeactivate"},
    {19014, L"OnBeforeDraw"},
    {19015, L"OnTimer"},
    {19016, L"Description"},
    {19017, L"XPos"},
    {19018, L"YPos"},
    {19019, L"XDim"},
    {19020, L"YDim"},
    {19021, L"Name"},
    {19022, L"X label format"},
    {19023, L"Border points"},
    {19024, L"Border color"},
    {19025, L"Bar color"},
    {19026, L"Background color"},
    {19027, L"Visible"},
    {19028, L"Refresh trigger"},
    {19029, L"Progress variable"},
    {19030, L"Data type"},
    {19031, L"Low limit"},
    {19032, L"High limit"},
    {19033, L"Orientation"},
    {19034, L"BeforeUpdate"},
    {19035, L"AfterUpdate"},
    {19036, L"X2Pos"},
    {19037, L"Y2Pos"},
    {19038, L"RightDim"},
    {19039, L"BottomDim"},
    {19040, L"LeftDim"},
    {19041, L"TopDim"},
    {19042, L"Modal"},
    {19043, L"Msg ID"},
    {19044, L"Text in selection"},
    {19045, L"Text"},
    {19046, L"Sel. background"},
    {19047, L"Sel. foreground"},
    {19048, L"Assign a variable before selecting the format."},
    {19049, L"Selection border"},
    {19050, L"Text color in selection"},
    {19051, L"Text alignment"},
    {19052, L"Bitmap"},
    {19053, L"Background image"},
    {19054, L"Number of chars"},
    {19055, L"Number of rows"},
    {19056, L"Show line number"},
    {19057, L"Access"},
    {19058, L"Color"},
    {19059, L"Selection order"},
    {19060, L"Selection text/img"},
    {19061, L"Text/img"},
    {19062, L"Transparent"},
    {19063, L"Press variable"},
    {19064, L"Selection variable"},
    {19065, L"Type"},
    {19066, L"Action"},
    {19067, L"Action par"},
    {19068, L"Onpress"},
    {19069, L"OnAction"},
    {19070, L"OnRelease"},
    {19071, L"Alignment"},
    {19072, L"Refresh"},
    {19073, L"Select"},
    {19074, L"Bitmap in selection"},
    {19075, L"Image alignment"},
    {19076, L"Border style"},
    {19077, L"Control id"},
    {19078, L"Track 1"},
    {19079, L"Track 2"},
    {19080, L"Track 3"},
    {19081, L"Track 4"},
    {19082, L"Track 5"},
    {19083, L"Track 6"},
    {19084, L"Track 7"},
    {19085, L"Track 8"},
    {19086, L"Track Left"},
    {19087, L"Track Right"},
    {19088, L"Track Left format"},
    {19089, L"Track Right format"},
    {19090, L"X label step"},
    {19091, L"X scale (0 for auto)"},
    {19092, L"Num samples per track"},
    {19093, L"X offset"},
    {19094, L"Grid show"},
    {19095, L"Grid X divisions"},
    {19096, L"Grid Y divisions"},
    {19097, L"X data"},
    {19098, L"X label color"},
    {19099, L"Grid dot step"},
    {19100, L"Max samples buffer size"},
    {19101, L"Grid color"},
    {19102, L"Grid border color"},
    {19103, L"Vertical bar 1"},
    {19104, L"Color bar 1"},
    {19105, L"Vertical bar 2"},
    {19106, L"Color bar 2"},
    {19107, L"Vertical bar 3"},
    {19108, L"Color bar 3"},
    {19109, L"Clear data"},
    {19110, L"Ruler X big marks"},
    {19111, L"Sampling time"},
    {19112, L"Variable"},
    {19113, L"Selectable"},
    {19114, L"OnClick"},
    {19115, L"Format"},
    {19116, L"OnChange"},
    {19117, L"Label"},
    {19118, L"OnEnter"},
    {19119, L"Description"},
    {19120, L"Thickness points"},
    {19121, L"String variable"},
    {19122, L"OnGotFocus"},
    {19123, L"OnLostFocus"},
    {19124, L"Format time"},
    {19125, L"Ruler X small marks"},
    {19126, L"Ruler Y big marks"},
    {19127, L"Ruler Y small marks"},
    {19128, L"Show acquisitions"},
    {19129, L"X Min value"},
    {19130, L"X Max value"},
    {19131, L"X Axis mode"},
    {19132, L"Redraw data"},
    {19133, L"OnAfterDraw"},
};
QE_RESOURCE_STRINGS(kTexts);
} // namespace

// Finds the library through the address of its own text table: dladdr names the file that contains
// the address, and dlopen turns that name into a handle. This works wherever the library is
// installed and whatever its file is called.
void* ScreenWidgetsModule()
{
    // The lambda runs once, on the first call, and C++ makes other threads wait until it has
    // finished. A null result is kept as well, so a failed look-up is not tried again.
    static void* module = [] {
        Dl_info info{};
        if (!::dladdr(reinterpret_cast<const void*>(&kTexts), &info) || !info.dli_fname)
            return static_cast<void*>(nullptr);
        // The handle of this library, already loaded; the reference it adds is kept for the process's life.
        return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    // Callers must not close this handle, as later calls hand out the same one.
    return module;
}

// Passes this library's handle along, so that the id is looked up in its table and not in that of
// the calling program.
std::wstring LoadTranslatedString(unsigned id)
{
    return LoadResString(id, ScreenWidgetsModule());
}

namespace {
// Guards g_message alone and is held just long enough to swap or copy it.
std::mutex g_messageLock;
MessageCallback g_message;
} // namespace

// The previous callback is handed back so that a caller can put it in again later, for instance
// after replacing it for a short time.
MessageCallback SetMessageCallback(MessageCallback callback)
{
    std::lock_guard<std::mutex> guard(g_messageLock);
    // Swaps in one step under the lock, so no other thread sees a half-assigned callback and the
    // old one is moved out, not destroyed here.
    return std::exchange(g_message, std::move(callback));
}

// Returns the callback's own answer, or 0 when none is installed; a caller that asks a question
// must therefore be ready for 0.
int ShowMessage(const std::wstring& text, MessageIcon icon)
{
    // The callback is copied under the lock and called after it is released. A dialog can stay
    // open for long, and the callback may itself show a message or install another callback, which
    // would deadlock on this non-recursive mutex. A callback replaced in the meantime can still
    // finish a call that had already copied it, so what it captures must live that long.
    MessageCallback callback;
    {
        std::lock_guard<std::mutex> guard(g_messageLock);
        callback = g_message;
    }
    // Calling an empty std::function would throw, so this case is answered here.
    if (!callback) {
        AltTraceIn0(0x100, L"page widgets: " + text);
        return 0;
    }
    return callback(text, icon);
}

} // namespace skevora
