// Prints the state of the platform layer: where the program runs from and how it is configured.
#include <cstdio>

#include "QeLogging/AltTrace.h"
#include "os/ProgramFolder.h"

int main()
{
    std::printf("program folder : %s\n", qe::GetProgramFolder().c_str());
    std::printf("trace mask     : 0x%08X\n", qe::trace::GetMask());
    return 0;
}
