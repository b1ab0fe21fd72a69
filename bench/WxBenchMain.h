#pragma once
// The main of the benchmarks that need a display (xvfb-run -a build/test/bin/bench_<name>): wx is started
// without running its loop, a loop is made active so that a benchmark can pump events itself, and the
// benchmarks run. `beforeCleanup` releases what the benchmarks kept before wx goes.
#include <chrono>
#include <cstdio>
#include <functional>

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

// One turn of the event loop, as the toolkit's loop makes it (one toolkit event or timer, then the queued calls,
// then idle time); answers how long it took in milliseconds: the time the user-interface thread could not answer
// input.
inline double WxLoopTurn()
{
    const auto start = std::chrono::steady_clock::now();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending())
        loop->Dispatch();
    if (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lets a shown window settle (layout, first paint) before a measurement.
inline void WxSettle()
{
    for (int i = 0; i < 200; ++i)
        WxLoopTurn();
}

// Turns of the event loop until a window has not painted for five rounds of 4 ms (the toolkit paints a scroll's
// bars a frame later); `paints` counts the window's paint events.
inline void WxSettlePaints(const int& paints)
{
    for (int quiet = 0; quiet < 5;) {
        const int before = paints;
        for (int i = 0; i < 20; ++i)
            WxLoopTurn();
        wxMilliSleep(4);
        for (int i = 0; i < 20; ++i)
            WxLoopTurn();
        quiet = paints == before ? quiet + 1 : 0;
    }
}

inline int RunWxBenchmarks(int argc, char** argv, const std::function<void()>& beforeCleanup = {})
{
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) {
        std::fprintf(stderr, "wx could not start: run under xvfb-run -a\n");
        return 2;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (beforeCleanup)
            beforeCleanup();
    }
    wxEntryCleanup();
    return 0;
}
