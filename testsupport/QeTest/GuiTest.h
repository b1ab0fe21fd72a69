#pragma once
// Helpers of the GUI test executables. Their main (GuiTestMain.cpp) starts wx without running its event
// loop: a test pumps events itself while it waits, and runs outside tools (xclip, xdotool, import) through
// RunPumping so that this process keeps answering the X server (we own the selection and the windows).
// The executables run under xvfb-run (a 1280x1024x24 screen at 96 dpi) started by ctest.
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "os/Gdi.h"

namespace qetest {
// Handles every event waiting now (toolkit events, queued wx events), then idle time.
inline void Pump()
{
    for (int round = 0; round < 50; ++round) {
        bool any = false;
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop && loop->Pending()) {
            loop->Dispatch();
            any = true;
        }
        if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        if (!any)
            break;
    }
    // Idle handlers and windows waiting for deletion (Destroy).
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}

// Pumps until done() holds or the time is up; answers done(). The default time is only ever used up by a wait
// that fails: a loaded machine can keep the display's answer (a focus, a size, a key) back for seconds.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output
};

// Runs a shell command and answers its exit code and standard output; pumps nothing, so it is the form for a
// thread of a test's own (RunPumping is the form for the test's thread).
inline CommandResult Run(const std::string& command)
{
    CommandResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        r.output.append(buf, n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Runs a shell command while pumping events; its standard input is `input` when given.
inline CommandResult RunPumping(const std::string& command, const std::string* input = nullptr, int timeoutMs = 10000)
{
    std::string cmd = command;
    std::string inFile;
    if (input) {
        char tmpl[] = "/tmp/qe-gui-in-XXXXXX";
        int fd = ::mkstemp(tmpl);
        if (fd >= 0) {
            (void)!::write(fd, input->data(), input->size());
            ::close(fd);
            inFile = tmpl;
            cmd = "(" + command + ") < " + inFile;
        }
    }
    auto job = std::async(std::launch::async, [cmd] { return Run(cmd); });
    PumpUntil([&] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
    CommandResult r = job.get();
    if (!inFile.empty())
        std::remove(inFile.c_str());
    return r;
}

// Opens a popup menu with xdotool (`open`: its arguments, "mousemove X Y click 3") and, once the toolkit has
// put the menu on the screen, calls whileOpen() on another thread: a popup menu runs a loop of its own until it
// closes, so whatever chooses from it (Run("xdotool key Down Return")) or photographs it must come from beside
// that loop. whileOpen() has to close the menu. Answers whether a menu opened; when none did within the time (the
// click made three times), whileOpen() is not called and Escape is typed in case one opens late.
inline bool WhileMenuOpen(const std::string& open, const std::function<void()>& whileOpen, int timeoutMs = 15000)
{
    struct MenuOpened : wxEventFilter {
        std::atomic<bool> seen{false};
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_MENU_OPEN)
                seen = true;
            return Event_Skip;
        }
    } filter;
    wxEvtHandler::AddFilter(&filter);
    auto job = std::async(std::launch::async, [&] {
        // A click that comes while the last popup is still going away opens none: it is made again, at most twice.
        for (int attempt = 0; attempt < 3 && !filter.seen; ++attempt) {
            Run("xdotool " + open);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs / 3);
            while (!filter.seen && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (filter.seen)
            whileOpen();
        else
            Run("xdotool key Escape");
    });
    PumpUntil([&] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs * 3);
    job.wait();
    wxEvtHandler::RemoveFilter(&filter);
    Pump();
    return filter.seen;
}

// Moves the pointer to (x, y) with xdotool (a button held or not) and waits until done() holds. Now and then a
// motion never reaches the window (the page window's drag test saw it in about one run in ten on an idle machine:
// the object stayed where the move before had left it); the pointer is then moved a pixel off and back, as a hand
// would, up to five times. What xdotool said is printed with each retry.
inline bool MovePointerUntil(int x, int y, const std::function<bool()>& done)
{
    const std::string to = std::to_string(x) + " " + std::to_string(y);
    const std::string off = std::to_string(x + 1) + " " + std::to_string(y);
    CommandResult said = RunPumping("xdotool mousemove " + to + " 2>&1");
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (PumpUntil(done, 3000))
            return true;
        std::fprintf(stderr, "the pointer's move to %s was not seen (xdotool: exit %d, \"%s\"); moved again\n",
                     to.c_str(), said.exitCode, said.output.c_str());
        said = RunPumping("xdotool mousemove " + off + " mousemove " + to + " 2>&1");
    }
    return PumpUntil(done, 3000);
}

// Types into the next dialog of this program from beside its modal loop: made before the dialog opens, it runs
// script() on another thread once a dialog is shown and its window is on the screen with the keyboard's focus
// (xdotool waits for both), so that the script's keys reach the dialog however long it takes to come up. The
// destructor waits for the script. Ran() says whether a dialog came up within the time; when none did, script()
// is not called. (The toolkit says when it shows a dialog; without a window manager it tells nothing of the focus.)
class DialogScript {
public:
    explicit DialogScript(std::function<void()> script, int timeoutMs = 15000)
    {
        wxEvtHandler::AddFilter(&m_filter);
        m_job = std::async(std::launch::async, [this, script = std::move(script), timeoutMs] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (!m_filter.shown && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!m_filter.shown)
                return;
            std::string title;
            {
                std::lock_guard<std::mutex> guard(m_filter.lock);
                title = m_filter.title;
            }
            // The title as a pattern of its own letters; timeout ends a search that never finds it.
            std::string pattern;
            for (char c : title)
                pattern += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string(".");
            // (A search that meets a window going away ends at the X error: it is made again.)
            const std::string search = "timeout " + std::to_string(timeoutMs / 1000 + 1) +
                                       " xdotool search --sync --onlyvisible --name '^" + pattern +
                                       "$' windowfocus --sync >/dev/null 2>&1";
            const auto searchEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (Run(search).exitCode != 0 && std::chrono::steady_clock::now() < searchEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_ran = true;
            script();
        });
    }
    ~DialogScript()
    {
        PumpUntil([&] { return m_job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
        m_job.wait();
        wxEvtHandler::RemoveFilter(&m_filter);
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    bool Ran() const { return m_ran; }

private:
    struct Shown : wxEventFilter {
        std::atomic<bool> shown{false};
        std::mutex lock;
        std::string title;
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown() && !shown)
                if (auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog)) {
                    std::lock_guard<std::mutex> guard(lock);
                    title = dialog->GetTitle().utf8_string();
                    shown = true;
                }
            return Event_Skip;
        }
    } m_filter;
    std::atomic<bool> m_ran{false};
    std::future<void> m_job;
};

// What a user does in the dialog about to run, as commands for the shell known only once the dialog has laid itself
// out (Does, from the dialog's first turn: a CallAfter on it), run when its window is on the screen (DialogScript).
struct DialogUser {
    std::mutex lock;
    std::string commands;
    std::atomic<bool> known{false};
    DialogScript script{[this] {
        for (int i = 0; i < 3000 && !known; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> guard(lock);
        Run(commands);
    }};
    void Does(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        commands = text;
        known = true;
    }
};

// The desktop clipboard as xclip reads it ("-o -t TARGETS", "-o -t <type>").
inline std::string Xclip(const std::string& args)
{
    return RunPumping("xclip -selection clipboard " + args).output;
}

// Puts bytes on the desktop clipboard under the type from another program (xclip serves them) and waits until
// the type is offered. False when xclip could not take them.
inline bool XclipInject(const std::string& type, const std::vector<std::uint8_t>& bytes)
{
    const std::string input(bytes.begin(), bytes.end());
    if (RunPumping("xclip -selection clipboard -i -t '" + type + "' >/dev/null 2>&1", &input).exitCode != 0)
        return false;
    return PumpUntil([&] { return Xclip("-o -t TARGETS").find(type) != std::string::npos; });
}

// Writes pixels as raw RGB bytes, the form ImageMagick reads with "-size WxH -depth 8 rgb:<file>".
inline void WriteRgb(const qe::PixelImage& image, const std::string& file)
{
    std::string bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (std::uint32_t p : image.pixels) {
        bytes += char((p >> 16) & 0xFF);
        bytes += char((p >> 8) & 0xFF);
        bytes += char(p & 0xFF);
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Raw RGB bytes (ImageMagick's "-depth 8 rgb:-") as pixels of the given size; empty when the bytes are too few
// or too many.
inline qe::PixelImage RgbImage(const std::string& bytes, int width, int height)
{
    qe::PixelImage image(width, height, 0);
    if (bytes.size() != image.pixels.size() * 3)
        return {};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (std::uint32_t(std::uint8_t(bytes[3 * i])) << 16) |
                          (std::uint32_t(std::uint8_t(bytes[3 * i + 1])) << 8) | std::uint8_t(bytes[3 * i + 2]);
    return image;
}

// The whole screen as pixels, taken without pumping: the form for a thread of a test's own (a menu open beside it).
inline qe::PixelImage RootShot()
{
    return RgbImage(Run("import -window root -depth 8 rgb:-").output, 1280, 1024);
}

// Whole-screen pictures, taken without pumping, until one shows what is wanted (a menu drawn, not only opened) or
// the time is up: the last one.
inline qe::PixelImage RootShotUntil(const std::function<bool(const qe::PixelImage&)>& shows, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    qe::PixelImage shot;
    do
        shot = RootShot();
    while (!shows(shot) && std::chrono::steady_clock::now() < end);
    return shot;
}

// The screen's pixels under the window's client area (after pumping, so the window is painted).
inline qe::PixelImage Screenshot(wxWindow* window)
{
    Pump();
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    const std::string geometry =
        std::to_string(size.x) + "x" + std::to_string(size.y) + "+" + std::to_string(at.x) + "+" + std::to_string(at.y);
    return RgbImage(RunPumping("import -window root -crop " + geometry + " +repage -depth 8 rgb:-").output, size.x,
                    size.y);
}

// ImageMagick's count of differing pixels ("compare -metric AE -fuzz 10%"); -1 when compare fails.
inline long ImageDifference(const qe::PixelImage& a, const qe::PixelImage& b, const std::string& fuzz = "10%")
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    char ta[] = "/tmp/qe-gui-a-XXXXXX", tb[] = "/tmp/qe-gui-b-XXXXXX";
    ::close(::mkstemp(ta));
    ::close(::mkstemp(tb));
    WriteRgb(a, ta);
    WriteRgb(b, tb);
    const std::string size = "-size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " -depth 8 ";
    // compare prints the metric on standard error and exits 1 when the images differ.
    CommandResult r = RunPumping("compare -metric AE -fuzz " + fuzz + " " + size + "rgb:" + ta + " " + size +
                                 "rgb:" + tb + " null: 2>&1");
    std::remove(ta);
    std::remove(tb);
    try {
        return std::stol(r.output);
    } catch (...) {
        return -1;
    }
}

// An image file (PNG, any format ImageMagick reads) as pixels of the expected size; empty when it cannot be
// read or has another size.
inline qe::PixelImage ReadImage(const std::string& file, int width, int height)
{
    return RgbImage(RunPumping("convert '" + file + "' -depth 8 rgb:-").output, width, height);
}

// Writes the pixels as an image file of the type its name gives (a reference PNG).
inline void WriteImage(const qe::PixelImage& image, const std::string& file)
{
    char raw[] = "/tmp/qe-gui-shot-XXXXXX";
    ::close(::mkstemp(raw));
    WriteRgb(image, raw);
    RunPumping("convert -size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " -depth 8 rgb:" + raw + " '" + file + "'");
    std::remove(raw);
}

// The bounding box of the pixels that differ from the background colour; empty when none does.
inline qe::CRect InkBox(const qe::PixelImage& image, std::uint32_t background)
{
    qe::CRect box(image.width, image.height, 0, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != background)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box.IsRectEmpty() ? qe::CRect() : box;
}
} // namespace qetest
