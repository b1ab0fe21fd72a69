#pragma once
// What the program leaves behind when it crashes.
//
// Core dumps: written by the kernel; the dump type decides how large they may get:
//   dumpMini (0): the core size limit the program was started with (often 0, i.e. no core at all);
//   dumpFull (any other value, profile "Debug"/"FullDump" non-zero): the soft limit raised to the hard
//   limit, so that a full core is written where the system allows it.
// The core's place and name are the system's (kernel.core_pattern).
//
// Crash report: once the main window is set (SetMainWnd with a window, i.e. an interactive program has
// started), a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes "Dravonix crashed: signal N"
// and a back trace to the trace destination (and to stderr when that is a file), then the signal takes
// its ordinary course, so the core dump is still written.
class CMiniDumper {
public:
    enum DumpType { dumpMini = 0, dumpFull = 1 };

    // Sets the core size limit for the type; false when the system refused.
    static bool SetDumpType(int type);
    static int GetDumpType();
    // The main window, kept for the crash report's owner; a window installs the crash report.
    static void SetMainWnd(void* window);
    static void* GetMainWnd();
    // Installs the crash report without a window (command-line programs); repeated calls do nothing.
    static void InstallCrashReport();
};
