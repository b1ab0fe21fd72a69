#pragma once
// What the program leaves behind when it crashes. On this system that is a core dump, written by the
// kernel; the dump type decides how large it may get:
//   dumpMini (0): the core size limit the program was started with (often 0, i.e. no core at all);
//   dumpFull (any other value, profile "Debug"/"FullDump" non-zero): the soft limit raised to the hard
//   limit, so that a full core is written where the system allows it.
// The core's place and name are the system's (kernel.core_pattern).
class CMiniDumper {
public:
    enum DumpType { dumpMini = 0, dumpFull = 1 };

    // Sets the core size limit for the type; false when the system refused.
    static bool SetDumpType(int type);
    static int GetDumpType();
    // The main window, kept for the crash report's owner; may be null.
    static void SetMainWnd(void* window);
    static void* GetMainWnd();
};
