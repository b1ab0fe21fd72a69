// dravonixc: starts the command-line compiler, "dravonixc-main" of the same folder, with its heap settings (see
// HeapSettings.h). glibc reads them only when a program starts; set here, where nothing but the C library is
// loaded, they cost the program proper no second start with its libraries. The process stays the same (its id,
// signals, exit code); the program takes back the name it was started by.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "HeapSettings.h"

int main(int, char** argv)
{
    char path[PATH_MAX];
    const char name[] = "dravonixc-main";
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    char* slash = length > 0 && length < ssize_t(sizeof path) ? static_cast<char*>(::memrchr(path, '/', length))
                                                               : nullptr;
    if (slash == nullptr || std::size_t(slash + 1 - path) + sizeof name > sizeof path) {
        std::fprintf(stderr, "dravonixc: the program's folder is not known\n");
        return 127;
    }
    std::memcpy(slash + 1, name, sizeof name);
    dravonixc::heap::SetForNextStart();
    ::execv(path, argv);
    const int error = errno;
    std::fprintf(stderr, "dravonixc: %s cannot be started: %s\n", path, std::strerror(error));
    return 127;
}
