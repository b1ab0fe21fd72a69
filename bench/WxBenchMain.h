#pragma once
// The main of the benchmarks that need a display (xvfb-run -a build/test/bin/bench_<name>): wx is started
// without running its loop, a loop is made active so that a benchmark can pump events itself, and the
// benchmarks run. `beforeCleanup` releases what the benchmarks kept before wx goes.
#include <cstdio>
#include <functional>

#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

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
