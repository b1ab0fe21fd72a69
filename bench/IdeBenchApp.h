#pragma once
// The IDE's application in a benchmark process that builds the main frame itself (bench/ide_open,
// bench/st_editor): the framework application named as the program names it, no splash, every message box
// answered No.
#include <cstdint>
#include <string>

#include "QeShell/gui/FrameworkApp.h"

class BenchApp : public qe::shell::CQeFrameworkApp {
public:
    BenchApp()
    {
        qe::shell::FrameworkParameters p;
        p.applicationName = L"Dravonix";
        p.showSplash = false;
        SetParameters(p);
    }
    int MessageBox(const std::wstring&, const std::wstring&, std::uint32_t) override { return qe::shell::kIdNo; }
};
