// A second program for the project lock tests: opens the project given (without preprocessing) with a
// project manager of its own and exits with 0 when Open succeeded, 1 when it failed; the message box of a
// refusal goes to standard output.
#include <string>

#include "QeProjectCore/manager/PrjManager.h"
#include "os/Utf8.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    CPrjManager manager(qe::WideFromUtf8(argv[1]), L"");
    const bool opened = manager.Open(qe::WideFromUtf8(argv[2]), false, false, CPrjManager::RESTORE_NEVER);
    manager.Close(false);
    return opened ? 0 : 1;
}
