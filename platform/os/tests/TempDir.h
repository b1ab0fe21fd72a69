#pragma once
// The tests' temporary folder under the name these tests use: `dir.path` is the folder.
#include <filesystem>

#include "QeTest/TempFolder.h"

struct TempDir {
    TempFolder folder;
    const std::filesystem::path& path = folder.path();
};
